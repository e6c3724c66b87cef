// The span interface inside the rasteriser: what one row of pixels needs and the routines
// that draw it (portable ones, and AVX2 ones where the processor has them). Standard library
// free, so that the AVX2 file shares no inline code with the rest of the program.
#pragma once
#include <cstdint>

#include "shim/raster/raster.h"

// An attribute over the screen: value at the pixel centre of (x, y) = base + dx x + dy y.
struct RasterPlane {
    float base, dx, dy;
};

// What a span needs: buffers, the state turned into span terms, and the attribute planes.
struct RasterSpanJob {
    uint16_t *colour;
    uint16_t *depth16;
    float *depthFloat;
    int pitch;
    RasterCompare depthFunc;
    bool depthWrite;
    bool colourWrite;
    bool chromaKey;
    bool wDepthFloat;  // W source: true when it goes to the float buffer
    float depthBias;
    float wScale;
    RasterCombine colourCombine;
    RasterCombine alphaCombine;
    uint32_t chromaColour;
    int fogR, fogG, fogB;
    const uint32_t *texels;
    // For bilinear filtering where the texture has them: per texel the 2 x 2 block it starts
    // (wrapped), 16 bytes, channel by channel (see RasterTextureQuads); null otherwise.
    const uint8_t *texQuads;
    int texWidthLog2;
    uint32_t texWidthMask, texHeightMask;
    float texWidth, texHeight;
    float texInvWidth, texInvHeight;
    bool texClamp;
    RasterPlane z, oow, sow, tow, r, g, b, a, fog;  // colours 0..255, fog 0..256
};

// One row of a primitive: the pixels [x0, x1) of row y, already clipped.
struct RasterSpanRow {
    int y, x0, x1;
};

// Draws rows of one primitive; a primitive's rows go in one call, so that what does not change
// from row to row is set up once.
typedef void (*RasterSpanFn)(const RasterSpanJob &job, const RasterSpanRow *rows, int count);

// The span routine for a depth kind (0 none, 1 16-bit z, 2 float z, 3 w), a texture filter
// (0 none, 1 point, 2 bilinear), blending, fog and the depth compare (the AVX2 spans have
// routines of their own for the common LESS and LEQUAL, and for the common textured settings
// of the job, whose span terms must be filled in already).
RasterSpanFn RasterSpanSelect(int depthKind, int texKind, bool blend, bool fog,
                              RasterCompare func, const RasterSpanJob &job);
// The same for triangles whose colour, alpha, fog and 1/w planes have a zero x step (their
// values are worked out once per row); null where the general routine is the one to use.
RasterSpanFn RasterSpanSelectRowConst(int depthKind, int texKind, bool blend, bool fog,
                                      RasterCompare func, const RasterSpanJob &job);
// The same for primitives whose fog plane alone has a zero x step (the fog is worked out once
// per row); null without fog or where the general routine is the one to use.
RasterSpanFn RasterSpanSelectFogRow(int depthKind, int texKind, bool blend, bool fog,
                                    RasterCompare func, const RasterSpanJob &job);

// The portable routines (the AVX2 ones fall back on them for the W depth).
RasterSpanFn RasterSpanSelectPortable(int depthKind, int texKind, bool blend, bool fog);
// The AVX2 routines for depth kinds 0 to 2; null for the W depth. RowsN by row kind: 0 the
// general routine, 1 the one for fog constant along rows (null without fog), 2 the one for
// shading constant along rows. The AVX-512 ones are the same source built for AVX-512
// (raster_span_avx512.cpp): the same pixels, faster.
#define RASTER_SPAN_SIMD_SELECT(name)                                                          \
    RasterSpanFn name(int depthKind, int texKind, bool blend, bool fog, RasterCompare func, \
                      const RasterSpanJob &job)
RASTER_SPAN_SIMD_SELECT(RasterSpanSelectAvx2Rows0);
RASTER_SPAN_SIMD_SELECT(RasterSpanSelectAvx2Rows1);
RASTER_SPAN_SIMD_SELECT(RasterSpanSelectAvx2Rows2);
RASTER_SPAN_SIMD_SELECT(RasterSpanSelectAvx512Rows0);
RASTER_SPAN_SIMD_SELECT(RasterSpanSelectAvx512Rows1);
RASTER_SPAN_SIMD_SELECT(RasterSpanSelectAvx512Rows2);
// Which span routines RasterSpanSelect picks now: 2 AVX-512, 1 AVX2, 0 portable.
int RasterSpanMode(void);
// Picks the span routines of a level (as RasterSpanMode), or the best below it that the
// processor has; returns the level now in use.
int RasterSpanUseLevel(int level);
