// Polygon pipeline records the drivers and the 2D layer draw from (the scene's polygon
// pipeline fills them): the raster vertex lists (two lists of 128-byte
// records with the vertex count in the word before the first record, and the current-list
// pointer), the pipeline's render-state word and gouraud byte, the integer path's texture
// tables, and the shade, depth-shift and model-scale values the 2D and marker code read.
#pragma once
#include <cstddef>
#include <cstdint>

// One vertex of the integer path. The drivers read it by offset, so the layout is fixed.
struct RasterVertex {
    int32_t x, y, z;          // view space; z is depth, positive in front of the eye
    int32_t sx, sy;           // screen pixels
    int32_t depth;            // depth word of the textured and shaded modes
    int32_t reserved24;
    int32_t u, v;             // texture coordinates, 17 fraction bits
    int32_t invDepth;         // inverse depth
    int32_t red, green, blue; // 0 .. 255
    int32_t shade;            // palette index in bits 16 .. 31, or an intensity
    int32_t alpha;            // 1.0 = 2^23
    uint8_t spare[128 - 60];
};
static_assert(sizeof(RasterVertex) == 128);
static_assert(offsetof(RasterVertex, z) == 8 && offsetof(RasterVertex, sx) == 12);
static_assert(offsetof(RasterVertex, sy) == 16 && offsetof(RasterVertex, depth) == 20);
static_assert(offsetof(RasterVertex, u) == 28 && offsetof(RasterVertex, v) == 32);
static_assert(offsetof(RasterVertex, invDepth) == 36 && offsetof(RasterVertex, red) == 40);
static_assert(offsetof(RasterVertex, shade) == 52 && offsetof(RasterVertex, alpha) == 56);

enum : int { RASTER_LIST_VERTICES = 64 };

// The count is the 16-bit word right before the first vertex, as the drivers expect.
struct alignas(8) RasterVertexList {
    uint16_t reserved[3];
    uint16_t count;
    RasterVertex v[RASTER_LIST_VERTICES];
};
static_assert(offsetof(RasterVertexList, v) == 8 && offsetof(RasterVertexList, count) == 6);

struct RasterVertexLists {
    RasterVertexList lists[2];
    RasterVertexList *current;  // the list being filled or drawn; clipping swaps it
};
extern RasterVertexLists g_rasterLists;

// The list that is not current (the clipper's output).
inline RasterVertexList *RasterListOther(void) {
    return g_rasterLists.current == &g_rasterLists.lists[0] ? &g_rasterLists.lists[1] : &g_rasterLists.lists[0];
}

// The pipeline's words for the polygon being drawn. The render mode itself is the driver's
// (PolyDrawState), which DrawPolygon and the software filler read.
enum : uint32_t { POLY_RENDER_STATE_ALT = 0x80000000u };
enum : int32_t { POLY_SHADE_FULL = 255 };
struct PolyPipelineState {
    uint32_t renderState;  // 0 untextured; else a texture number, the high bit the alternative table
    uint8_t gouraud;       // per-vertex palette colours (G2dPolyShaded) instead of flat
    uint32_t colour;       // current packed colour 0xRRGGBBAA
    int32_t vertexShade;   // shade given to the vertices a screen square builds
};
extern PolyPipelineState g_polyPipe;

// Textures of the integer path, by render-state number: square side and 8-bit texels.
enum : int { POLY_TEXTURE_SLOTS = 1024 };
struct PolyTexture {
    int32_t size;
    const uint8_t *pixels;
};
struct PolyTextureTables {
    PolyTexture main[POLY_TEXTURE_SLOTS];
    PolyTexture alt[POLY_TEXTURE_SLOTS];
};
extern PolyTextureTables g_polyTextures;
// The texture a render state names, or null for state 0 or an unknown texture.
const PolyTexture *PolyTextureFind(uint32_t renderState);

// Shade byte of the pipeline: a non-zero value colours the symbol lines.
extern uint8_t PolyShadeByte;
// The world scale's depth shift (signed) applied to marker depths.
extern int8_t ViewDepthShift;
// Set per drawn object; 0x7FFFFFFF makes the glow entry count depth samples instead.
extern int32_t ModelScaleWord;
enum : int32_t { MODEL_SCALE_COUNT_SAMPLES = 0x7FFFFFFF };
// Glows drawn this frame.
extern uint32_t GlowDrawCount;

// The screen-space working vertices the screen rectangles and glyph quads are handed over in:
// the float polygon of PolyDrawState (a 32-bit count, 4 bytes, then 128-byte vertices with
// 32-bit floats at these byte offsets).
enum : int {
    SCREEN_POLY_VERTICES = 4, SCREEN_VTX_STRIDE = 128, SCREEN_VTX_FIRST = 8,
    SCREEN_VTX_SX = 12, SCREEN_VTX_SY = 16, SCREEN_VTX_Z = 20, SCREEN_VTX_W = 24,
    SCREEN_VTX_U = 28, SCREEN_VTX_V = 32, SCREEN_VTX_SHADE = 68, SCREEN_VTX_FOG = 72,
};
struct ScreenPolygon {
    uint8_t bytes[SCREEN_VTX_FIRST + SCREEN_POLY_VERTICES * SCREEN_VTX_STRIDE];
};
// Stores a float field of vertex i.
void ScreenPolySet(ScreenPolygon *p, int i, int offset, float value);
// The depth, depth term, shade and fog every vertex of the next screen rectangle gets.
struct ScreenQuadVertexValues {
    float z, w, shade, fog;
};
extern ScreenQuadVertexValues g_screenQuadValues;
// A textured screen rectangle clipped to the 2D clip rectangle, its texture coordinates cut
// with it, drawn through the driver's DrawPolygon with the caller's render mode, texture and
// colour. Nothing is drawn when nothing is left.
void PolyDrawScreen(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1);
// A screen quad given corner by corner (top left, top right, bottom right, bottom left), with
// the vertex values above, drawn unclipped through the driver's DrawPolygon.
void PolyDrawScreenQuad(const float xs[4], const float ys[4], const float us[4], const float vs[4]);
