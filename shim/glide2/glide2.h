// Glide 2 interface of the stand-in library libglide2x.so: the types, constants and the 47
// entry points the Glide driver binds at run time by their decorated names. The values the
// driver passes are fixed here; the library and the driver both read them from this header.
#pragma once
#include <cstdint>

// Gives the library and its callers one set of integer widths, constant values, struct layouts and
// function signatures. The enums are unnamed with a 32-bit base, so their constants convert to the
// Gr..._t typedefs without a cast. State setters take those codes by value, while vertices,
// texture descriptions, lock results and the board description travel through pointers to the
// structs. GLIDE_API_ENTRIES holds each signature once, and a user defines X to expand the rows in
// order into whatever it needs.
typedef uint32_t FxU32;
typedef int32_t FxI32;
typedef uint16_t FxU16;
typedef int16_t FxI16;
typedef uint8_t FxU8;
// A 32-bit integer and not the C++ bool, so function pointers built from the entry list need this
// exact type in their signatures.
typedef int32_t FxBool;
typedef FxU32 GrColor_t;  // 0xRRGGBBAA in the RGBA colour format
typedef FxU8 GrAlpha_t;
typedef FxI32 GrChipID_t;
typedef FxI32 GrCmpFnc_t;
typedef FxI32 GrCombineFunction_t;
typedef FxI32 GrCombineFactor_t;
typedef FxI32 GrCombineLocal_t;
typedef FxI32 GrCombineOther_t;
typedef FxI32 GrAlphaBlendFnc_t;
typedef FxI32 GrTextureFormat_t;
typedef FxI32 GrLOD_t;
typedef FxI32 GrAspectRatio_t;
typedef FxI32 GrLock_t;
typedef FxI32 GrBuffer_t;
typedef FxI32 GrLfbWriteMode_t;
typedef FxI32 GrOriginLocation_t;
typedef FxI32 GrScreenResolution_t;
typedef FxI32 GrScreenRefresh_t;
typedef FxI32 GrColorFormat_t;
typedef FxI32 GrFogMode_t;
typedef FxI32 GrCullMode_t;
typedef FxI32 GrChromakeyMode_t;
typedef FxI32 GrDepthBufferMode_t;
typedef FxI32 GrTextureFilterMode_t;
typedef FxI32 GrTextureClampMode_t;
typedef FxI32 GrTextureCombineFnc_t;
typedef FxI32 GrTexTable_t;
typedef FxU8 GrFog_t;

enum : FxI32 { FXFALSE = 0, FXTRUE = 1 };

enum : FxI32 { GR_TMU0 = 0, GR_TMU1 = 1 };
// Depth compares: the new value OP the stored one.
enum : FxI32 {
    // The values work as bits: 1 passes less, 2 passes equal, 4 passes greater. LEQUAL is 1 + 2 =
    // 3, NOTEQUAL 1 + 4 = 5 and ALWAYS 1 + 2 + 4 = 7, so a compare can be tested by masking.
    GR_CMP_NEVER = 0, GR_CMP_LESS = 1, GR_CMP_EQUAL = 2, GR_CMP_LEQUAL = 3, GR_CMP_GREATER = 4,
    GR_CMP_NOTEQUAL = 5, GR_CMP_GEQUAL = 6, GR_CMP_ALWAYS = 7,
};
enum : FxI32 { GR_DEPTHBUFFER_DISABLE = 0, GR_DEPTHBUFFER_ZBUFFER = 1, GR_DEPTHBUFFER_WBUFFER = 2 };
// Codes for a mode, not sizes; the pixel dimensions have to be looked up from them.
enum : FxI32 { GR_RESOLUTION_640x480 = 7, GR_RESOLUTION_800x600 = 8 };
enum : FxI32 { GR_REFRESH_60Hz = 0 };
// Selects how a GrColor_t is packed. Opaque red is 0xFF0000FF as RGBA but 0xFFFF0000 as ARGB, so
// colour constants have to change together with the format given to grSstWinOpen.
enum : FxI32 { GR_COLORFORMAT_ARGB = 0, GR_COLORFORMAT_ABGR = 1, GR_COLORFORMAT_RGBA = 2, GR_COLORFORMAT_BGRA = 3 };
enum : FxI32 { GR_ORIGIN_UPPER_LEFT = 0, GR_ORIGIN_LOWER_LEFT = 1 };
enum : FxI32 { GR_FOG_DISABLE = 0, GR_FOG_WITH_ITERATED_ALPHA = 1 };
// Culling by the sign of the screen area: positive culls clockwise triangles (y downward).
enum : FxI32 { GR_CULL_DISABLE = 0, GR_CULL_NEGATIVE = 1, GR_CULL_POSITIVE = 2 };
enum : FxI32 { GR_CHROMAKEY_DISABLE = 0, GR_CHROMAKEY_ENABLE = 1 };
enum : FxI32 { GR_TEXTUREFILTER_POINT_SAMPLED = 0, GR_TEXTUREFILTER_BILINEAR = 1 };
enum : FxI32 { GR_TEXTURECLAMP_WRAP = 0, GR_TEXTURECLAMP_CLAMP = 1 };
enum : FxI32 { GR_TEXTURECOMBINE_ZERO = 0, GR_TEXTURECOMBINE_DECAL = 1 };
enum : FxI32 {
    // SCALE_OTHER yields factor times the "other" input. With the texture as other, factor ONE
    // shows the texture unchanged, and factor LOCAL with iterated local colour multiplies it by
    // the vertex colour.
    GR_COMBINE_FUNCTION_ZERO = 0, GR_COMBINE_FUNCTION_LOCAL = 1, GR_COMBINE_FUNCTION_LOCAL_ALPHA = 2,
    GR_COMBINE_FUNCTION_SCALE_OTHER = 3,
};
enum : FxI32 {
    // ZERO and NONE are the same value, so a switch can't have a case for both. The values also
    // jump from 3 to 8, which matters to a table indexed by factor.
    GR_COMBINE_FACTOR_ZERO = 0, GR_COMBINE_FACTOR_NONE = 0, GR_COMBINE_FACTOR_LOCAL = 1,
    GR_COMBINE_FACTOR_OTHER_ALPHA = 2, GR_COMBINE_FACTOR_LOCAL_ALPHA = 3,
    GR_COMBINE_FACTOR_ONE = 8,
};
enum : FxI32 { GR_COMBINE_LOCAL_ITERATED = 0, GR_COMBINE_LOCAL_CONSTANT = 1 };
enum : FxI32 { GR_COMBINE_OTHER_ITERATED = 0, GR_COMBINE_OTHER_TEXTURE = 1, GR_COMBINE_OTHER_CONSTANT = 2 };
enum : FxI32 {
    // The usual transparency pair is SRC_ALPHA for the source and ONE_MINUS_SRC_ALPHA for the
    // destination: at alpha 0.25 the result is a quarter new colour and three quarters old. Values
    // 2 and 3 have no name here.
    GR_BLEND_ZERO = 0, GR_BLEND_SRC_ALPHA = 1, GR_BLEND_ONE = 4, GR_BLEND_ONE_MINUS_SRC_ALPHA = 5,
};
// Texture formats: below 8 one byte per texel, from 8 on two.
enum : FxI32 {
    // The split at 8 gives the data size: a 256 x 256 level takes 65536 bytes in P_8 (5) and
    // 131072 in RGB_565 (0xA). A format added here must fall on the side that matches its texel
    // size.
    GR_TEXFMT_RGB_332 = 0, GR_TEXFMT_YIQ_422 = 1, GR_TEXFMT_ALPHA_8 = 2, GR_TEXFMT_INTENSITY_8 = 3,
    GR_TEXFMT_ALPHA_INTENSITY_44 = 4, GR_TEXFMT_P_8 = 5, GR_TEXFMT_ARGB_8332 = 8,
    GR_TEXFMT_AYIQ_8422 = 9, GR_TEXFMT_RGB_565 = 0xA, GR_TEXFMT_ARGB_1555 = 0xB,
    GR_TEXFMT_ARGB_4444 = 0xC, GR_TEXFMT_ALPHA_INTENSITY_88 = 0xD, GR_TEXFMT_AP_88 = 0xE,
};
// Level of detail: the larger side of the level, 256 texels (0) down to 1 (8).
enum : FxI32 {
    // The side is 256 >> value, so GR_LOD_32 (3) gives 256 >> 3 = 32. Numbers grow as levels
    // shrink, so a loop from the largest level to the smallest counts upward.
    GR_LOD_256 = 0, GR_LOD_128 = 1, GR_LOD_64 = 2, GR_LOD_32 = 3, GR_LOD_16 = 4, GR_LOD_8 = 5,
    GR_LOD_4 = 6, GR_LOD_2 = 7, GR_LOD_1 = 8,
};
// Square is the one shape named here, so a level's larger side is both its width and its height. A
// full square chain from 256 down to 1 holds 87381 texels.
enum : FxI32 { GR_ASPECT_1x1 = 3 };
// A bit mask: EVEN | ODD is 1 | 2 = 3, which is BOTH.
enum : FxI32 { GR_MIPMAPLEVELMASK_EVEN = 1, GR_MIPMAPLEVELMASK_ODD = 2, GR_MIPMAPLEVELMASK_BOTH = 3 };
enum : FxI32 { GR_TEXTABLE_PALETTE = 2 };
enum : FxI32 { GR_BUFFER_FRONTBUFFER = 0, GR_BUFFER_BACKBUFFER = 1, GR_BUFFER_AUXBUFFER = 2 };
enum : FxI32 { GR_LFB_READ_ONLY = 0, GR_LFB_WRITE_ONLY = 1 };
// The mode decides the pixel size of a locked buffer: two bytes for 565 and ZA16, four for 8888.
enum : FxI32 { GR_LFBWRITEMODE_565 = 0, GR_LFBWRITEMODE_8888 = 5, GR_LFBWRITEMODE_ZA16 = 15, GR_LFBWRITEMODE_ANY = 0xFF };

// 0x400000 is 4194304 bytes, or 4 in the megabyte unit of tmuRam. The unsigned base type matches
// the texture addresses, so comparing the two doesn't mix signs.
enum : FxU32 { GLIDE_TEXTURE_MEMORY_BYTES = 0x400000 };  // texture unit 0

// One vertex: screen x and y, colour 0..255, ooz the Z-buffer value (larger nearer), oow = 1/w;
// per texture unit s/w and t/w (0..256 across the texture's larger side) and its own 1/w.
struct GrTmuVertex {
    // The coordinates are already divided by w, and dividing by oow restores them. With s = 128
    // and w = 4, sow is 32 and oow 0.25, and 32 / 0.25 gives 128 again.
    float sow, tow, oow;
};
struct GrVertex {
    float x, y, z;
    float r, g, b;
    float ooz;
    // Alpha comes after ooz and not next to r, g and b, so a positional initializer has to follow
    // x, y, z, r, g, b, ooz, a, oow.
    float a;
    float oow;
    // Indexed by texture unit, GR_TMU0 or GR_TMU1.
    GrTmuVertex tmuvtx[2];
};
// Nine floats plus two units of three make 15 floats, or 60 bytes without padding. Vertex arrays
// are stepped by this size, so vertex 2 starts at byte 120, and both sides must be built with the
// same layout.
static_assert(sizeof(GrVertex) == 60, "GrVertex is 60 bytes");

// Describes a range of mipmap levels for both grTexDownloadMipMap and grTexSource. Because level
// numbers grow as sizes shrink, smallLod is numerically the greater or equal of the two: a chain
// from 256 to 1 has largeLod 0 and smallLod 8.
struct GrTexInfo {
    GrLOD_t smallLod;
    GrLOD_t largeLod;
    GrAspectRatio_t aspectRatio;
    GrTextureFormat_t format;
    void *data;
};

// The struct holds a native pointer, so its size depends on the platform: a 64-bit build pads
// after the first field and reaches 32 bytes, against 20 with 32-bit pointers.
struct GrLfbInfo_t {
    FxI32 size;
    void *lfbPtr;
    // Row y starts y * strideInBytes bytes after lfbPtr. The step is in bytes, so the pointer has
    // to be advanced as a byte pointer, not as a pixel pointer.
    FxU32 strideInBytes;
    GrLfbWriteMode_t writeMode;
    GrOriginLocation_t origin;
};

struct GrTmuConfig_t {
    FxI32 tmuRev;
    FxI32 tmuRam;  // megabytes
};
struct GrSstConfig_t {
    FxI32 type;
    FxI32 fbRam;   // megabytes
    FxI32 fbiRev;
    FxI32 nTexelfx;
    FxI32 sliDetect;
    GrTmuConfig_t tmuConfig[2];
};
// All fields down through the nested structs are 32-bit integers, so the layout has no padding: 36
// bytes a board, and 4 + 4 * 36 = 148 in total. The array bounds the board count at four.
struct GrHwConfiguration {
    FxI32 num_sst;
    GrSstConfig_t SSTs[4];
};

// The entry points in binding order, with the byte count of their arguments as the 32-bit
// library counted them: X(name, argument bytes, result, parameter list).
#define GLIDE_API_ENTRIES(X) \
    X(grGlideInit, 0, void, (void)) \
    X(grGlideShutdown, 0, void, (void)) \
    X(grGlideGetVersion, 4, void, (char version[80])) \
    X(grDrawPolygonVertexList, 8, void, (int nVerts, const GrVertex vlist[])) \
    X(grBufferClear, 12, void, (GrColor_t color, GrAlpha_t alpha, FxU16 depth)) \
    X(grFogColorValue, 4, void, (GrColor_t fogcolor)) \
    X(grFogMode, 4, void, (GrFogMode_t mode)) \
    X(grFogTable, 4, void, (const GrFog_t table[])) \
    X(grGammaCorrectionValue, 4, void, (float value)) \
    X(grTexMinAddress, 4, FxU32, (GrChipID_t tmu)) \
    X(grTexMaxAddress, 4, FxU32, (GrChipID_t tmu)) \
    X(grTexSource, 16, void, (GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo *info)) \
    X(grTexClampMode, 12, void, (GrChipID_t tmu, GrTextureClampMode_t s, GrTextureClampMode_t t)) \
    X(grTexCombine, 28, void, (GrChipID_t tmu, GrCombineFunction_t rgbFunction, GrCombineFactor_t rgbFactor, \
                               GrCombineFunction_t alphaFunction, GrCombineFactor_t alphaFactor, \
                               FxBool rgbInvert, FxBool alphaInvert)) \
    X(grTexCombineFunction, 8, void, (GrChipID_t tmu, GrTextureCombineFnc_t fnc)) \
    X(grTexFilterMode, 12, void, (GrChipID_t tmu, GrTextureFilterMode_t minFilter, GrTextureFilterMode_t magFilter)) \
    X(grTexDownloadMipMap, 16, void, (GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo *info)) \
    X(grTexDownloadTable, 12, void, (GrChipID_t tmu, GrTexTable_t type, void *data)) \
    X(grLfbLock, 24, FxBool, (GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, \
                              GrOriginLocation_t origin, FxBool pixelPipeline, GrLfbInfo_t *info)) \
    X(grLfbUnlock, 8, FxBool, (GrLock_t type, GrBuffer_t buffer)) \
    X(grSstWinOpen, 28, FxBool, (void *hWnd, GrScreenResolution_t resolution, GrScreenRefresh_t refresh, \
                                 GrColorFormat_t format, GrOriginLocation_t origin, int nColBuffers, int nAuxBuffers)) \
    X(grSstWinClose, 0, void, (void)) \
    X(grSstQueryHardware, 4, FxBool, (GrHwConfiguration *config)) \
    X(grSstQueryBoards, 4, FxBool, (GrHwConfiguration *config)) \
    X(grSstOrigin, 4, void, (GrOriginLocation_t origin)) \
    X(grSstSelect, 4, void, (int which)) \
    X(grChromakeyMode, 4, void, (GrChromakeyMode_t mode)) \
    X(grChromakeyValue, 4, void, (GrColor_t value)) \
    X(grClipWindow, 16, void, (FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy)) \
    X(grColorCombine, 20, void, (GrCombineFunction_t function, GrCombineFactor_t factor, \
                                 GrCombineLocal_t local, GrCombineOther_t other, FxBool invert)) \
    X(grColorMask, 8, void, (FxBool rgb, FxBool alpha)) \
    X(grAlphaBlendFunction, 16, void, (GrAlphaBlendFnc_t rgbSf, GrAlphaBlendFnc_t rgbDf, \
                                       GrAlphaBlendFnc_t alphaSf, GrAlphaBlendFnc_t alphaDf)) \
    X(grAlphaCombine, 20, void, (GrCombineFunction_t function, GrCombineFactor_t factor, \
                                 GrCombineLocal_t local, GrCombineOther_t other, FxBool invert)) \
    X(grConstantColorValue, 4, void, (GrColor_t value)) \
    X(grConstantColorValue4, 16, void, (float a, float r, float g, float b)) \
    X(grDepthBiasLevel, 4, void, (FxI16 level)) \
    X(grDepthBufferFunction, 4, void, (GrCmpFnc_t function)) \
    X(grDepthBufferMode, 4, void, (GrDepthBufferMode_t mode)) \
    X(grDepthMask, 4, void, (FxBool enable)) \
    X(grBufferSwap, 4, void, (int swapInterval)) \
    X(grRenderBuffer, 4, void, (GrBuffer_t buffer)) \
    X(grDrawLine, 8, void, (const GrVertex *a, const GrVertex *b)) \
    X(grDrawPoint, 4, void, (const GrVertex *p)) \
    X(grDrawPolygon, 12, void, (int nVerts, const int ilist[], const GrVertex vlist[])) \
    X(grDrawTriangle, 12, void, (const GrVertex *a, const GrVertex *b, const GrVertex *c)) \
    X(grLfbConstantDepth, 4, void, (FxU16 depth)) \
    X(grCullMode, 4, void, (GrCullMode_t mode))

// Kept by hand: adding or removing a row of GLIDE_API_ENTRIES means changing this number too. The
// byte counts in the rows belong to the decorated names and keep four bytes for a pointer or a
// narrow integer, even in a 64-bit build; grBufferClear therefore counts 12 for its three
// arguments.
enum : int { GLIDE_API_COUNT = 47 };
