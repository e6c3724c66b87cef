// Sample-world palettes: the terrain, map and objects palettes (256 triples of 8-bit red,
// green, blue each) and the three palette files that carry them.
#pragma once
#include <array>
#include <cstdint>
#include <string>

typedef std::array<uint8_t, 768> MkwPalette;

// Terrain palette: sixteen ramps of sixteen shades, dark to light, one ramp per material.
enum MkwTerrainRamp : int {
    MKW_TER_GREY = 0, MKW_TER_GRASS, MKW_TER_FOREST, MKW_TER_FARM, MKW_TER_EARTH, MKW_TER_SAND,
    MKW_TER_ROCK, MKW_TER_SNOW, MKW_TER_WATER, MKW_TER_CONCRETE, MKW_TER_ASPHALT, MKW_TER_ROOF,
    MKW_TER_MARSH, MKW_TER_TAN, MKW_TER_SKY, MKW_TER_LIGHTS,
};
// Objects palette ramps, likewise sixteen shades each.
enum MkwObjectRamp : int {
    MKW_OBJ_GREY = 0, MKW_OBJ_NAVY, MKW_OBJ_CAMO_GREEN, MKW_OBJ_CAMO_BROWN, MKW_OBJ_TAN,
    MKW_OBJ_DECK, MKW_OBJ_RED, MKW_OBJ_YELLOW, MKW_OBJ_GLASS, MKW_OBJ_SKIN, MKW_OBJ_RUST,
    MKW_OBJ_OLIVE, MKW_OBJ_BLUE, MKW_OBJ_ORANGE, MKW_OBJ_WHITE, MKW_OBJ_FIRE,
};

const MkwPalette &MkwTerrainPalette(void);
const MkwPalette &MkwMapPalette(void);
const MkwPalette &MkwObjectPalette(void);
// Index of shade (0 dark .. 15 light) of a ramp.
inline int MkwRampIndex(int ramp, int shade) { return ramp * 16 + (shade < 0 ? 0 : shade > 15 ? 15 : shade); }

// Writes "simdata/TERPAL.PCX", "MAPPAL.PCX" and "OBJPAL.PCX"; 0 on success.
int MkwWritePalettes(const std::string &root);
