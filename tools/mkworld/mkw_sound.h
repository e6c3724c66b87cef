// Sound writer of the sample-world builder: synthesises every wave the sound manager plays
// into the sound pack "simdata/simsound.lib", the eject warning beside the program and the
// music stream "MdData/mission.mp3" (a WAV under that name).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkworld/mkw_pack.h"

// The pack's members: canonical 44-byte-header WAV files, 16-bit mono.
std::vector<MkwPackMember> MkwSoundMembers(void);
// The music stream's bytes.
std::vector<uint8_t> MkwSoundMusic(void);
// Writes the pack, "meject.wav" and the music into the game tree; 0 on success.
int MkwSoundWrite(const std::string &root);
