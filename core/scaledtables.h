// The scaled constant tables the simulation reads instead of literals: the world-scale tables
// (rescaled by the world scale shift when a flight starts) and the frame-scaled tables
// (rescaled every frame by the smoothed frame factor), each with its base copy. The flow's
// display tables rescale them (app/disptables.h); the simulation reads them here, by the
// rows and indices its constants header names.
#pragma once
#include <cstdint>

// World-scale tables: nine groups with base copies, rescaled by the world scale shift.
enum : int { WS_DWORD_A = 16, WS_DWORD_B = 16, WS_WORD3 = 3 };
extern const int WorldScaleWordTableSizes[6];  // 42, 9, 11, 11, 11, 64
struct WorldScaleTables {
    int32_t dwordA[WS_DWORD_A], dwordABase[WS_DWORD_A];  // shifted left by k
    int32_t dwordB[WS_DWORD_B], dwordBBase[WS_DWORD_B];  // shifted right by k
    int16_t word3[WS_WORD3], word3Base[WS_WORD3];         // shifted left by 2k
    int16_t words[6][64], wordsBase[6][64];               // shifted left by k
};
extern WorldScaleTables g_worldScaleTables;

// Frame-scaled tables: eight of 16 words and one of 24 dwords, with base copies.
struct FrameScaledTables {
    int16_t words[8][16], wordsBase[8][16];
    int32_t dwords[24], dwordsBase[24];
    int32_t smoothedFactor;    // starts at one nominal frame (65535), so nothing sticks at 0
};
extern FrameScaledTables g_frameScaledTables;
