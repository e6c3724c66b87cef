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
};

// A vertex after the texture coordinates were brought into texel units per w.
struct RasterIVert {
    float x, y, z, oow, sow, tow, r, g, b, a, fog;
};
