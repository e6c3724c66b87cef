// Records shared by the rasteriser's own files (context, triangle set-up, spans, textures);
// nothing outside shim/raster includes this.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "shim/raster/raster.h"
#include "shim/raster/raster_span.h"

struct RasterPalette {
    uint32_t argb[256];
    std::atomic<uint32_t> version;  // advanced by every change, so textures notice it
    std::atomic<int> refs;          // the creator's reference plus one per texture using it
};

struct RasterTexture {
    RasterTexFormat format;
    int width, height;
    int widthLog2, heightLog2;
    std::vector<uint8_t> pixels;   // the texture in its own format, rows width x bytes apart
    std::vector<uint32_t> texels;  // the same as 0xAARRGGBB (+1 padding), rebuilt when stale
    // The bilinear block table (16 bytes per texel), made on the first bilinear draw for
    // textures of up to kRasterQuadTexels texels; empty otherwise.
    std::vector<uint8_t> quads;
    bool quadsWanted;
    RasterPalette *palette;
    uint32_t paletteVersion;  // of the palette when texels were built
    bool stale;
};

// Brings texels (and the block table, where wanted) up to date with the pixels and the palette.
void RasterTextureRefresh(RasterTexture *tex);
// The largest texture (in texels) that gets a bilinear block table: 256 x 256, 1 MB of blocks.
const int kRasterQuadTexels = 65536;
// The block table of a texture for bilinear spans: per texel (x, y), for each channel
// b, g, r, a, the bytes of (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1), neighbours wrapped.
// Made on the first call (filled by the next refresh); null for larger textures.
const uint8_t *RasterTextureQuads(RasterTexture *tex);

struct RasterState {
    int clipX0, clipY0, clipX1, clipY1;
    RasterDepthBufferKind depthBuffer;
    bool depthTest;
    RasterDepthSource depthSource;
    RasterCompare depthFunc;
    bool depthWrite;
    float depthBias;
    float wScale;
    bool colourWrite;
    RasterCull cull;
    RasterShade shade;
    RasterBlend blend;
    // Atomic (relaxed, plain moves) because a texture destroyed on the loader thread is
    // taken out of every context's state.
    std::atomic<RasterTexture *> texture;
    RasterFilter filter;
    RasterAddress address;
    RasterCombine colourCombine;
    RasterCombine alphaCombine;
    bool fog;
    uint32_t fogColour;
    bool chromaKey;
    uint32_t chromaColour;
    RasterTexCoordForm texCoordForm;
    float texCoordScale;
};

// The coarse depth of one depth buffer (raster_hiz.cpp): per tile of 8 x 8 pixels a bound
// above every depth stored in it, so that a primitive lying behind a whole tile is dropped
// without touching the buffer. A tile's state says how far its bound can be trusted.
const int kRasterHizTile = 8;
enum : uint8_t {
    RASTER_HIZ_EXACT = 0,    // the largest depth in the tile
    RASTER_HIZ_LOOSE = 1,    // above every depth (draws since only lowered them)
    RASTER_HIZ_UNKNOWN = 2,  // worked out again before it is used
};
struct RasterHiz {
    const float *depthFloat;    // the buffer: one of the two
    const uint16_t *depth16;
    int width, height, pitch;   // its current size and its elements per row
    int tilesX, tilesY;
    std::vector<float> bound;   // per tile, rows of tilesX
    std::vector<uint8_t> state;
    // The buffer was handed out (a lock): it may be written behind the rasteriser's back, so
    // nothing is dropped until a clear of the whole buffer.
    bool exposed;
    uint64_t dropped;  // primitives dropped behind the tiles
};

// What a draw call needs from the state: the span job without its planes, the routine, and
// the terms of vertex conversion and clipping. Kept in the context and rebuilt only when
// the state changed since the last draw (or a texture was dropped from it); the planes are
// filled in per primitive.
struct DrawSetup {
    RasterSpanJob job;
    RasterSpanFn span;
    RasterSpanFn spanRowConst;  // for triangles whose shading does not change along a row
    RasterSpanFn spanFogRow;    // for primitives whose fog alone does not change along a row
    // Untextured with fog: the routines for primitives whose fog is one value all over, which
    // is folded into their colour planes (null otherwise).
    RasterSpanFn spanNoFog, spanNoFogRowConst;
    RasterTexture *tex;  // sampled, so refreshed before each draw; null when untextured
    bool textured;
    bool flat;
    bool needZ;
    bool needOow;  // textured or W depth: the 1/w plane is read
    bool wDepth;   // the depth is worked out from 1/w
    bool needFog;
    float texScaleU, texScaleV;  // texture coordinate to texels
    bool perW;
    int clipX0, clipY0, clipX1, clipY1;
    RasterCull cull;
    // The coarse depth of the depth buffer in use (null without a depth test), whether a
    // primitive may be dropped by it (a Z depth compared LESS or LEQUAL) and how a draw that
    // writes depth leaves the tiles it covers (0 it writes none, else RASTER_HIZ_LOOSE or
    // RASTER_HIZ_UNKNOWN).
    RasterHiz *hiz;
    bool hizCull;
    uint8_t hizMark;
};

struct RasterContext {
    int maxWidth, maxHeight;
    int width, height;
    int pitch;  // elements per row of every buffer
    uint16_t *colour[2];
    uint16_t *depth16;
    float *depthFloat;
    RasterBufferId drawBuffer;
    RasterState state;
    uint32_t stateVersion;  // advanced by every change of state or draw buffer
    // The set-up of the last draw and what it was made from.
    DrawSetup setup;
    bool setupKnown;     // setup matches setupVersion, setupTexture and setupSpanMode
    bool setupDrawable;  // false: that state draws nothing
    uint32_t setupVersion;
    RasterTexture *setupTexture;
    int setupSpanMode;
    RasterHiz hiz[2];  // of the float and of the 16-bit depth buffer
};

// The coarse depth (raster_hiz.cpp). After a size change every tile is unknown.
void RasterHizResize(RasterContext *ctx);
// The depth buffer of kind (0 float, 1 16-bit) was cleared to value over [x0, x1) x [y0, y1).
void RasterHizCleared(RasterContext *ctx, int kind, int x0, int y0, int x1, int y1, float value);
// The depth buffer of kind was handed out to be written directly.
void RasterHizExpose(RasterContext *ctx, int kind);
// True when no pixel of rows [r0, r1) x columns [c0, c1) can pass the depth test of the
// set-up (d.hizCull) at a depth of zLow or more; the caller checks d.hiz and d.hizCull.
bool RasterHizHidden(const DrawSetup &d, double zLow, int r0, int r1, int c0, int c1);
// A primitive that writes depth (d.hizMark) may have changed rows [r0, r1) x [c0, c1).
void RasterHizMark(const DrawSetup &d, int r0, int r1, int c0, int c1);

// A vertex after the texture coordinates were brought into texel units per w.
struct RasterIVert {
    float x, y, z, oow, sow, tow, r, g, b, a, fog;
};
