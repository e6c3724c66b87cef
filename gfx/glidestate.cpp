// Glide render-state operations: each cached setter tells Glide only when the shared cache
// byte changes and counts the change; the uncached ones reach Glide on every call.
#include "gfx/glidestate.h"

#include <cmath>

#include "core/settingsrec.h"
#include "gfx/d3dscene.h"
#include "gfx/glidedrv.h"
#include "gfx/rstate.h"

// Sets Glide's depth, fog, culling, colour-key, texture-sampling, colour-mask and gamma state. The
// cached setters pass one byte of RenderStateCache and a frame counter through CacheSet and call
// Glide only when it reports a change. The depth setters choose their buffer mode and compare from
// WBufferActive, because the Z and W buffers order depth in opposite ways, so that flag must be
// settled before they run.
int GlideDepthBufferMode(void) { return WBufferActive ? GR_DEPTHBUFFER_WBUFFER : GR_DEPTHBUFFER_ZBUFFER; }
// Glide's Z value grows toward the eye, the W value away from it.
int GlideDepthFuncNormal(void) { return WBufferActive ? GR_CMP_LESS : GR_CMP_GEQUAL; }
// The exact complement of the normal compare. At equal depth the Z buffer passes only the normal
// compare and the W buffer only the inverted one.
static int GlideDepthFuncInverted(void) { return WBufferActive ? GR_CMP_GEQUAL : GR_CMP_LESS; }


// True means the byte held another value and Glide has still to be told.
static bool CacheSet(uint8_t &byte, uint8_t value, int32_t &counter)
{
    return RenderStateChange(&byte, value, &counter);
}

void DepthWriteOnly_Glide(void)
{
    // Written directly, not through CacheSet: the compare below differs from the one
    // DepthTestOn_Glide sends, so both calls must go out even when the byte is already 1.
    RenderStateCache.depthTest = 1;
    g_glideApi.grDepthBufferMode(GlideDepthBufferMode());
    g_glideApi.grDepthBufferFunction(GR_CMP_ALWAYS);
    DepthMaskOn_Glide();
}

void DepthTestOn_Glide(void)
{
    if (CacheSet(RenderStateCache.depthTest, 1, FrameStatCounters[FSTAT_DEPTH_TEST])) {
        g_glideApi.grDepthBufferMode(GlideDepthBufferMode());
        g_glideApi.grDepthBufferFunction(GlideDepthFuncNormal());
    }
    // Outside the test because depth writes have their own cache byte: they may be off while the
    // depth test is already on.
    DepthMaskOn_Glide();
}

void DepthTestOff_Glide(void)
{
    // Only the mode is sent, as a compare has no effect while depth buffering is disabled.
    if (CacheSet(RenderStateCache.depthTest, 0, FrameStatCounters[FSTAT_DEPTH_TEST]))
        g_glideApi.grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    DepthMaskOff_Glide();
}

void DepthMaskOn_Glide(void)
{
    if (CacheSet(RenderStateCache.depthWrites, 1, FrameStatCounters[FSTAT_DEPTH_WRITES]))
        g_glideApi.grDepthMask(FXTRUE);
}

void DepthMaskOff_Glide(void)
{
    if (CacheSet(RenderStateCache.depthWrites, 0, FrameStatCounters[FSTAT_DEPTH_WRITES]))
        g_glideApi.grDepthMask(FXFALSE);
}

void DepthBias_Glide(int bias)
{
    g_d3dScene.currentDepthBias = bias;  // shared with the Direct3D driver
    // Glide takes a signed 16-bit level, so only the low half is sent: -1 stays -1, but 0x18000
    // would arrive as -32768.
    g_glideApi.grDepthBiasLevel((FxI16)(uint16_t)(bias & 0xFFFF));
}

void DepthFuncNormal_Glide(void)
{
    if (CacheSet(RenderStateCache.depthFuncInverted, 0, FrameStatCounters[FSTAT_DEPTH_FUNC]))
        g_glideApi.grDepthBufferFunction(GlideDepthFuncNormal());
}

void DepthFuncInvert_Glide(void)
{
    if (CacheSet(RenderStateCache.depthFuncInverted, 1, FrameStatCounters[FSTAT_DEPTH_FUNC]))
        g_glideApi.grDepthBufferFunction(GlideDepthFuncInverted());
}

// The vertex alpha carries the fog amount.
void FogOn_Glide(void)
{
    if (CacheSet(RenderStateCache.fog, 1, FrameStatCounters[FSTAT_FOG]))
        g_glideApi.grFogMode(GR_FOG_WITH_ITERATED_ALPHA);
}

void FogOff_Glide(void)
{
    if (CacheSet(RenderStateCache.fog, 0, FrameStatCounters[FSTAT_FOG]))
        g_glideApi.grFogMode(GR_FOG_DISABLE);
}

void FogColorSet_Glide(uint32_t packed) { g_glideApi.grFogColorValue(packed); }

// Packs three floats, 1.0 being full intensity, as 0xRRGGBBFF. {1.0, 0.5, 0.0} gives 255, 128
// (from 127.5) and 0, so 0xFF8000FF. A null pointer leaves the fog colour as it was.
void FogColorSetRgb_Glide(const float *rgb)
{
    if (!rgb)
        return;
    uint32_t packed = 0xFF;
    for (int i = 0; i < 3; ++i) {
        long v = std::lrint(rgb[i] * 255.0f);  // halves to even
        // Without the clamp a component above 1.0 would spill into its neighbour's byte, and a
        // negative one would set the higher bits.
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        packed |= (uint32_t)v << (24 - 8 * i);
    }
    g_glideApi.grFogColorValue(packed);
}

void CullPositive_Glide(void)
{
    if (CacheSet(RenderStateCache.cull, 1, FrameStatCounters[FSTAT_CULL]))
        g_glideApi.grCullMode(GR_CULL_POSITIVE);
}

void CullNegative_Glide(void)
{
    if (CacheSet(RenderStateCache.cull, 1, FrameStatCounters[FSTAT_CULL]))
        g_glideApi.grCullMode(GR_CULL_NEGATIVE);
}

void CullOff_Glide(void)
{
    if (CacheSet(RenderStateCache.cull, 0, FrameStatCounters[FSTAT_CULL]))
        g_glideApi.grCullMode(GR_CULL_DISABLE);
}

// The cache's eighth byte (named colourMask there) is the colour-key setting: the colour mask
// itself is not cached.
void ChromaKeyOn_Glide(void)
{
    if (CacheSet(RenderStateCache.colourMask, 1, FrameStatCounters[FSTAT_COLOUR_MASK]))
        g_glideApi.grChromakeyMode(GR_CHROMAKEY_ENABLE);
}

void ChromaKeyOff_Glide(void)
{
    if (CacheSet(RenderStateCache.colourMask, 0, FrameStatCounters[FSTAT_COLOUR_MASK]))
        g_glideApi.grChromakeyMode(GR_CHROMAKEY_DISABLE);
}

void TexFilterBilinear_Glide(void)
{
    if (CacheSet(RenderStateCache.filter, 1, FrameStatCounters[FSTAT_FILTER]))
        g_glideApi.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
}

void TexFilterPoint_Glide(void)
{
    if (CacheSet(RenderStateCache.filter, 0, FrameStatCounters[FSTAT_FILTER]))
        g_glideApi.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
}

void TexFilterModeA_Glide(void)
{
    // With the setting off the filter stays as it was; point sampling is not selected.
    if (g_settingsRecord.texFilterA)
        TexFilterBilinear_Glide();
}

void TexFilterModeB_Glide(void)
{
    if (g_settingsRecord.texFilterB)
        TexFilterBilinear_Glide();
}

void TexFilterModeC_Glide(void)
{
    if (g_settingsRecord.texFilterC)
        TexFilterBilinear_Glide();
}

void TexClamp_Glide(void)
{
    if (CacheSet(RenderStateCache.clamp, 1, FrameStatCounters[FSTAT_CLAMP]))
        g_glideApi.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
}

void TexWrap_Glide(void)
{
    if (CacheSet(RenderStateCache.clamp, 0, FrameStatCounters[FSTAT_CLAMP]))
        g_glideApi.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
}

// Nothing calls it; the index picks wrap or clamp for both axes, out-of-range indices wrap.
void TexClampMixed_Glide(int index)
{
    static const int modes[4] = {GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_WRAP,
                                 GR_TEXTURECLAMP_CLAMP};
    // The range test keeps an index such as -1 or 4 from reading outside the table.
    int mode = index >= 0 && index < 4 ? modes[index] : GR_TEXTURECLAMP_WRAP;
    g_glideApi.grTexClampMode(GR_TMU0, mode, mode);
}

// Alpha writes are off in both mask setters; only the colour half is switched.
void ColorMaskOn_Glide(void) { g_glideApi.grColorMask(FXTRUE, FXFALSE); }
void ColorMaskOff_Glide(void) { g_glideApi.grColorMask(FXFALSE, FXFALSE); }

// Divided in double, then narrowed: 0x18000 is 98304 / 65536 = 1.5.
void GammaSet_Glide(int32_t gamma) { g_glideApi.grGammaCorrectionValue((float)(gamma / 65536.0)); }
