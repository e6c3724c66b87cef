// Screen library writer: "simdata\MT0.EXE", the library of the mission preview pages "T00" to
// "T12" and of one briefing entry "Mnnn" per sample mission, laid out from one table of
// entries: a 512-byte head, the directory from byte 512 ({name, 0, 16-bit offset from 512},
// ended by 0xFF) and the entries packed back to back. The scrambled form stores every byte
// rotated left by 3 and then exclusive-or 0xA7, its first byte being the stored 'S'; the plain
// form starts with 'P'.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MkwScreenEntry {
    std::string name;    // "T05", "M001"
    std::string script;  // the entry's screen script: lines in CR LF, each screen ended by 0xFF
};

// The game tree's entries: the thirteen preview pages, then the sample missions' briefings.
std::vector<MkwScreenEntry> MkwScreenLibraryEntries(void);
// The file's bytes; false with a reason when the entries break the format's limits (an entry of
// more than 2,092 bytes, one starting past 64 KB, a directory that leaves the first 2,092
// bytes, a name of more than four characters or outside plain ASCII letters and digits).
bool MkwScreenLibrary(const std::vector<MkwScreenEntry> &entries, bool scrambled, std::vector<uint8_t> *out,
                      std::string *error);
uint8_t MkwScreenScramble(uint8_t plain);
