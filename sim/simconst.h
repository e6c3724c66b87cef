// Where the simulation's constants live in the scaled constant tables (core/scaledtables.h):
// each is named here once by its table and index, with its base value at scale level 1 (the
// world scale shift, WorldScaleShift, is 1 in this program). A routine reads its constant
// through these names, never as a literal and never from a copy; each part of the simulation
// that reads one adds its line here.
#pragma once
#include <cstdint>

#include "core/scaledtables.h"

// A word of the world-scale tables: base x 2^shift. Group 0..5 (42, 9, 11, 11, 11, 64 words).
struct SimConstWord {
    uint8_t group;
    uint8_t index;
};
// A dword of the frame-scaled table: base x 2^shift x smoothed frame factor >> 16 (0..23).
struct SimConstFrameDword {
    uint8_t index;
};
// A word of the frame-scaled tables: table 0..7, index 0..15.
struct SimConstFrameWord {
    uint8_t table;
    uint8_t index;
};

inline int16_t SimConst(SimConstWord c) { return g_worldScaleTables.words[c.group][c.index]; }
inline int32_t SimConst(SimConstFrameDword c) { return g_frameScaledTables.dwords[c.index]; }
inline int16_t SimConst(SimConstFrameWord c) { return g_frameScaledTables.words[c.table][c.index]; }

// The constants. The object table's own routines read none; the object loop, flight,
// weapons and guidance parts add theirs below, grouped by table.
