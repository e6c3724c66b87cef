// Stream decoders of the digital-audio stand-in: RIFF WAV (PCM 8/16 bits, 1/2 channels)
// read from the file as it plays, and MP3 through libmpg123. Both deliver 16-bit frames.
#pragma once
#include <cstdint>

struct MssDecoder;

// The file is recognised by its bytes ("RIFF....WAVE" or else MP3); null when it cannot be
// opened or holds no playable audio.
MssDecoder *MssDecoderOpen(const char *path);
void MssDecoderClose(MssDecoder *d);
int MssDecoderRate(const MssDecoder *d);
int MssDecoderChannels(const MssDecoder *d);
// Bytes of PCM in the file (WAV) or decoded (MP3, 0 when unknown).
int64_t MssDecoderLength(const MssDecoder *d);
// Up to maxFrames interleaved 16-bit frames; 0 at the end (or on a read error).
int MssDecoderRead(MssDecoder *d, int16_t *out, int maxFrames);
// Back to the first frame; 0 or -1.
int MssDecoderRewind(MssDecoder *d);
