// Polygon request shared by both hardware drivers: what the caller of DrawPolygon sets (render
// mode, texture, the float polygon or the raster list, colours), and the raster vertex record
// of integer screen vertices. Owns PolyDrawState and the drivers' own raster list.
#pragma once
#include <cstdint>

// A raster vertex: 128 bytes, read by offset. The 16-bit vertex count is the word just before
// the first vertex of a list.
struct PolyRasterVertex {
    int32_t pad0[3];
    int32_t x;         // 12
    int32_t y;         // 16
    int32_t depth;     // 20
    int32_t pad24;
    int32_t u, v;      // 28, 32: 2^25 per texture width
    int32_t recipDepth;  // 36
    int32_t red, green, blue;  // 40, 44, 48: 0 .. 255
    int32_t shade;     // 52: palette index in the upper 16 bits
    int32_t pad56[18];
};
static_assert(sizeof(PolyRasterVertex) == 128, "raster vertex is 128 bytes");

// A raster list: the count word, then up to 24 vertices.
enum : int { POLY_MAX_VERTICES = 24 };
struct PolyRasterList {
    uint16_t pad[3];
    uint16_t count;
    PolyRasterVertex v[POLY_MAX_VERTICES];
};

// Float polygon (the 3D pipeline's clipped polygon): a 32-bit count, 4 bytes, then vertices of
// 128 bytes; the fields the drivers read are 32-bit floats at these offsets.
enum : int {
    VTX_STRIDE = 128, VTX_FIRST = 8,
    VTX_SX = 12, VTX_SY = 16, VTX_Z = 20, VTX_W = 24, VTX_U = 28, VTX_V = 32,
    VTX_R = 40, VTX_G = 44, VTX_B = 48, VTX_A = 68, VTX_FOG = 72,
};
// Double polygon: vertices of 256 bytes, 64-bit fields at twice the offsets.
enum : int { VTXD_STRIDE = 256 };

struct PolyDrawStateRec {
    int32_t renderMode;
    int32_t texLib;
    int32_t texPlusOne;        // 0: untextured
    uint8_t texReload;
    uint8_t drawFlag;
    uint8_t colour2d;          // the Glide driver's 2D-colour flag
    const uint8_t *floatPoly;  // null: the polygon is the raster list
    const uint8_t *doublePoly;
    PolyRasterList *rasterList;        // the shade routines write colours into it
    const float *flatColour;   // red, green, blue 0 .. 1
    float pointColour[4];
    uint32_t constColour;      // 0xRRGGBBAA
    const PolyRasterVertex *pointRecord;  // the 2D faded lines walk it
};
extern PolyDrawStateRec PolyDrawState;

// The driver's own raster list (tint quads, 2D lines).
extern PolyRasterList DriverRasterList;
