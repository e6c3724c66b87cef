// Software rasteriser shared by the Direct3D and Glide stand-ins: one drawing context with a
// 16-bit RGB 565 colour buffer (front and back) at fixed addresses, a 16-bit and a float depth
// buffer, the render state both drivers set, texture objects and palettes, and the drawing of
// screen-space triangles, fans, lines and points. Owns every buffer and texture it hands out.
#pragma once
#include <cstdint>

struct RasterContext;
struct RasterTexture;
struct RasterPalette;

// One screen-space vertex. Pixel centres lie at .5 (the pixel (0, 0) covers 0..1 x 0..1).
struct RastVertex {
    float x, y;
    float z;        // depth in the selected buffer's units: float buffer 0 (near) .. 1 (far),
                    // 16-bit buffer 0 .. 65535 (the compare function decides which way is near)
    float oow;      // 1 / w, positive; drives perspective correction and the W depth
    float u, v;     // texture coordinates, read as RasterSetTexCoords says
    float r, g, b;  // colour 0 .. 255
    float a;        // alpha 0 .. 255 (255 opaque)
    float fog;      // 0 (none) .. 1 (fog colour only)
};

enum RasterBufferId { RASTER_BUFFER_BACK = 0, RASTER_BUFFER_FRONT = 1 };
// The depth buffer the depth test and the depth clears use.
enum RasterDepthBufferKind { RASTER_DEPTHBUF_U16 = 0, RASTER_DEPTHBUF_FLOAT = 1 };
// Z: the vertex z, interpolated linearly on the screen. W: w = 1 / oow, interpolated with
// perspective; the float buffer stores w x the W scale, the 16-bit buffer stores w as a 16-bit
// float (4-bit exponent, 12-bit mantissa: 0 below 1.0, 0xFFFF at 65,536 and beyond).
enum RasterDepthSource { RASTER_DEPTH_Z = 0, RASTER_DEPTH_W = 1 };
// A pixel passes when (new value OP stored value) holds.
enum RasterCompare {
    RASTER_CMP_NEVER = 0,
    RASTER_CMP_LESS,
    RASTER_CMP_EQUAL,
    RASTER_CMP_LEQUAL,
    RASTER_CMP_GREATER,
    RASTER_CMP_NOTEQUAL,
    RASTER_CMP_GEQUAL,
    RASTER_CMP_ALWAYS
};
// Winding as seen on the screen (y grows downward): CW culls clockwise triangles.
enum RasterCull { RASTER_CULL_NONE = 0, RASTER_CULL_CW = 1, RASTER_CULL_CCW = 2 };
enum RasterShade { RASTER_SHADE_GOURAUD = 0, RASTER_SHADE_FLAT = 1 };  // flat: first vertex
enum RasterBlend { RASTER_BLEND_OFF = 0, RASTER_BLEND_SRCALPHA = 1 };  // src a, 1 - src a
enum RasterFilter { RASTER_FILTER_POINT = 0, RASTER_FILTER_BILINEAR = 1 };
enum RasterAddress { RASTER_ADDRESS_WRAP = 0, RASTER_ADDRESS_CLAMP = 1 };
// Where colour and alpha come from: the vertex (diffuse), the texel, or their product.
// Without a texture both read the vertex.
enum RasterCombine {
    RASTER_COMBINE_DIFFUSE = 0,
    RASTER_COMBINE_TEXTURE = 1,
    RASTER_COMBINE_MODULATE = 2
};
// PLAIN: u, v as they are, corrected through oow here; PER_W: u and v already divided by w
// (multiplied by oow). Either way the coordinate x scale spans the texture once per 1.0.
enum RasterTexCoordForm { RASTER_TC_PLAIN = 0, RASTER_TC_PER_W = 1 };
enum RasterClearFlags { RASTER_CLEAR_COLOUR = 1, RASTER_CLEAR_DEPTH = 2 };

// Texture formats; every texture is width x height texels, both powers of two up to 2048.
enum RasterTexFormat {
    RASTER_TEX_A8 = 0,  // alpha; colour white
    RASTER_TEX_L8,      // luminance; alpha 255
    RASTER_TEX_P8,      // palette index into the texture's palette (0xAARRGGBB entries)
    RASTER_TEX_RGB555,  // 0RRRRRGG GGGBBBBB, alpha 255
    RASTER_TEX_RGB565,
    RASTER_TEX_ARGB1555,
    RASTER_TEX_ARGB4444,
    RASTER_TEX_XRGB8888,  // 0xXXRRGGBB, alpha 255
    RASTER_TEX_ARGB8888,
    RASTER_TEX_FORMAT_COUNT
};

// Context. The colour buffers and depth buffers are allocated once for maxWidth x maxHeight
// and keep their addresses and pitches for the context's life. Null on bad sizes.
RasterContext *RasterCreate(int maxWidth, int maxHeight);
void RasterDestroy(RasterContext *ctx);
// The drawn area (at most the maximum); resets the clip rectangle to all of it. False when
// the size does not fit.
bool RasterResize(RasterContext *ctx, int width, int height);
int RasterWidth(const RasterContext *ctx);
int RasterHeight(const RasterContext *ctx);
uint16_t *RasterColourBuffer(RasterContext *ctx, RasterBufferId which, int *pitchBytes);
// The depth buffers, to be read or written directly. Handing one out stops the dropping of
// primitives behind its coarse depth (see below) until the next clear of the whole buffer.
uint16_t *RasterDepth16Buffer(RasterContext *ctx, int *pitchBytes);
float *RasterDepthFloatBuffer(RasterContext *ctx, int *pitchBytes);
// Triangles and polygons dropped whole since the context was made because every pixel of
// them lay behind what the depth buffer held (a Z depth compared LESS or LEQUAL); they would
// have drawn nothing.
uint64_t RasterDroppedBehind(const RasterContext *ctx);
void RasterSetDrawBuffer(RasterContext *ctx, RasterBufferId which);
// Copies the back buffer's drawn area into the front buffer (a swap that keeps addresses).
void RasterCopyBackToFront(RasterContext *ctx);
// Clears the clip rectangle of the draw buffer and/or the selected depth buffer; the depth
// value is in that buffer's units (16-bit: rounded and clamped to 0..65535).
void RasterClear(RasterContext *ctx, unsigned flags, uint16_t colour565, float depth);

// Render state.
void RasterSetClip(RasterContext *ctx, int x0, int y0, int x1, int y1);  // [x0,x1) x [y0,y1)
void RasterSetDepthBuffer(RasterContext *ctx, RasterDepthBufferKind kind);
// Off: no depth test and no depth writes.
void RasterSetDepthTest(RasterContext *ctx, bool on);
void RasterSetDepthSource(RasterContext *ctx, RasterDepthSource source);
void RasterSetDepthFunc(RasterContext *ctx, RasterCompare func);
void RasterSetDepthWrite(RasterContext *ctx, bool on);
void RasterSetDepthBias(RasterContext *ctx, float bias);  // added to every depth value
void RasterSetWScale(RasterContext *ctx, float scale);    // float buffer W depth = w x scale
void RasterSetColourWrite(RasterContext *ctx, bool on);
void RasterSetCull(RasterContext *ctx, RasterCull cull);
void RasterSetShade(RasterContext *ctx, RasterShade shade);
void RasterSetBlend(RasterContext *ctx, RasterBlend blend);
void RasterSetTexture(RasterContext *ctx, RasterTexture *tex);  // null: untextured
void RasterSetFilter(RasterContext *ctx, RasterFilter filter);
void RasterSetAddress(RasterContext *ctx, RasterAddress address);
void RasterSetColourCombine(RasterContext *ctx, RasterCombine combine);
void RasterSetAlphaCombine(RasterContext *ctx, RasterCombine combine);
void RasterSetFog(RasterContext *ctx, bool on);
void RasterSetFogColour(RasterContext *ctx, uint32_t rgb);  // 0xRRGGBB
// While on, a texel whose colour equals the key (0xRRGGBB, after filtering) draws nothing.
void RasterSetChromaKey(RasterContext *ctx, bool on, uint32_t rgb);
void RasterSetTexCoords(RasterContext *ctx, RasterTexCoordForm form, float scale);

// Drawing. Primitives with a coordinate that is not finite are dropped; everything else is
// clipped to the clip rectangle, so nothing is written outside the buffers for any input.
// Filled primitives follow the top-left rule: a pixel is drawn when its centre lies inside,
// or on a top or left edge, so polygons that share an edge draw each pixel of it once.
void RasterDrawTriangle(RasterContext *ctx, const RastVertex *a, const RastVertex *b,
                        const RastVertex *c);
// A convex polygon as a fan around v[0]; count below 3 draws nothing.
void RasterDrawFan(RasterContext *ctx, const RastVertex *v, int count);
// A line from a to b without its last pixel, one pixel wide.
void RasterDrawLine(RasterContext *ctx, const RastVertex *a, const RastVertex *b);
void RasterDrawLineStrip(RasterContext *ctx, const RastVertex *v, int count);
// The pixel that contains (x, y).
void RasterDrawPoint(RasterContext *ctx, const RastVertex *v);

// Textures and palettes may be made, filled and destroyed on any thread (the loader thread
// registers textures); a context and the textures it draws are used by one thread at a time.
//
// Palettes: 256 entries 0xAARRGGBB. Textures of format P8 read the palette they are given;
// a palette change shows in every texture that uses it from the next draw on.
RasterPalette *RasterPaletteCreate(void);
void RasterPaletteDestroy(RasterPalette *pal);
void RasterPaletteSet(RasterPalette *pal, const uint32_t argb[256]);

// Textures. Null on a bad format or size. The pixels are kept in the texture's own format.
RasterTexture *RasterTextureCreate(RasterTexFormat format, int width, int height);
void RasterTextureDestroy(RasterTexture *tex);
// Copies width x height pixels from rows pitchBytes apart.
void RasterTextureUpload(RasterTexture *tex, const void *pixels, int pitchBytes);
// Direct access to the pixels; the changes count from RasterTextureUnlock on.
void *RasterTextureLock(RasterTexture *tex, int *pitchBytes);
void RasterTextureUnlock(RasterTexture *tex);
void RasterTextureSetPalette(RasterTexture *tex, RasterPalette *pal);
int RasterTextureWidth(const RasterTexture *tex);
int RasterTextureHeight(const RasterTexture *tex);
RasterTexFormat RasterTextureFormat(const RasterTexture *tex);
// Spans use the AVX-512 or the AVX2 build where the processor has one; false selects the
// portable spans (tests compare them). Returns whether vector spans are now in use.
bool RasterUseSimd(bool on);

// The 16-bit form of w that the 16-bit W depth stores (see RasterDepthSource).
uint16_t RasterEncodeW16(float w);

// Bytes per texel of a format (0 for an unknown one).
int RasterTexFormatBytes(int format);
