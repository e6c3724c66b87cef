// Geo-texture cache: the rings of geo-texture tiles kept around the eye per level, and the
// settings the configuration gives it.
#pragma once
#include <cstdint>

// The five ring sizes (tiles a side) of levels 0..4, the lowest level in use and the
// texture-load rate (loads per minute).
extern int32_t GeoTexRingSizes[5];
extern int32_t GeoTexLowestLevel;
extern float TexLoadsPerMinute;
