// Direct3D scenes, render-state slots and texture selection.
#include "gfx/d3dscene.h"

#include <cmath>

#include "core/debuglog.h"
#include "core/vecmath.h"
#include "gfx/d3ddrv.h"
#include "gfx/d3dpoly.h"
#include "gfx/g2dtarget.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/simdrawbytes.h"
#include "gfx/texslot.h"
#include "gfx/tfdfont.h"
#include "gfx/vertexlists.h"

D3dSceneRec g_d3dScene = {0, 0, 0, 0, 0, 1.0f, 0.0f, -1, -1, -1, {1, 1, 1}};

static IDirect3DDevice7 *Dev(void) { return g_d3d.D3dDevice; }

static void RenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (Dev()) Dev()->SetRenderState(state, value);
}
// The states whose refusal the driver reports.
static void RenderStateChecked(D3DRENDERSTATETYPE state, DWORD value)
{
    if (!Dev()) return;
    HRESULT hr = Dev()->SetRenderState(state, value);
    if (hr != D3D_OK) D3dErrorBox(hr);
}
static void StageState(D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    if (Dev()) Dev()->SetTextureStageState(0, state, value);
}

// Opens a scene and returns 0, or returns 1 on failure. D3dSceneState is 1 while a scene is open
// and 2 after it was ended; a nested begin is refused without touching the device.
int D3dSceneBegin(void)
{
    D3dSceneRec &s = g_d3dScene;
    if (s.D3dSceneState == 1) {
        SimLog(LOG_ERROR, "ERROR: SceneBegin() called within scene!\n");
        DebugErrorCount();
        return 1;
    }
    // D3dDepthZ multiplies by this, so a scene must have been begun before depths are converted.
    s.D3dDepthRangeInv = 1.0f / ((float)D3D_FAR - (float)D3D_NEAR);
    D3dProjectionSet();
    HRESULT hr = Dev() ? Dev()->BeginScene() : D3DERR_SCENE_BEGIN_FAILED;
    // Counts attempts on the device, including failed ones, but not refused nested calls.
    ++s.totSceneBegins;
    if (hr == D3D_OK) {
        s.D3dSceneState = 1;
        return 0;
    }
    DebugErrorCount();
    SimLog(LOG_ERROR, "ERROR: SceneBegin() failed!\n");
    return 1;
}

// Returns 0 on success and 1 otherwise. Ending twice is logged as an error, while ending before
// any scene was begun returns 1 silently. If the device refuses, the state stays 1 and the scene
// still counts as open.
int D3dSceneEnd(void)
{
    D3dSceneRec &s = g_d3dScene;
    if (s.D3dSceneState == 2) {
        SimLog(LOG_ERROR, "ERROR: SceneEnd() called outside of scene!\n");
        DebugErrorCount();
        return 1;
    }
    if (s.D3dSceneState != 1) return 1;
    HRESULT hr = Dev() ? Dev()->EndScene() : D3DERR_SCENE_END_FAILED;
    ++s.totSceneEnds;
    if (hr == D3D_OK) {
        s.D3dSceneState = 2;
        return 0;
    }
    DebugErrorCount();
    SimLog(LOG_ERROR, "ERROR: SceneEnd() failed!\n");
    return 1;
}

void SceneBegin_D3D(void) { D3dSceneBegin(); }
void SceneEnd_D3D(void) { D3dSceneEnd(); }

// Builds a left-handed perspective matrix from the 2D clip rectangle. Pre-transformed vertices,
// which D3dFanDraw uses, do not pass through it.
void D3dProjectionSet(void)
{
    const float nearP = (float)D3D_NEAR, farP = (float)D3D_FAR;
    float width = (float)(g_g2dClip.right - g_g2dClip.left);
    float height = (float)(g_g2dClip.bottom - g_g2dClip.top + 1);
    // An empty or reversed clip rectangle would otherwise divide by zero or mirror the picture.
    if (width <= 0.0f) width = 1.0f;
    if (height <= 0.0f) height = 1.0f;
    // With this factor a point on the near plane gets depth 0 and one on the far plane gets 1
    // after the division by w.
    float q = farP / (farP - nearP);
    D3DMATRIX m = {};
    m.m[0][0] = 2.0f * nearP / width;
    m.m[1][1] = 2.0f * nearP / height;
    m.m[2][2] = q;
    m.m[2][3] = 1.0f;
    m.m[3][2] = -q * nearP;
    if (Dev()) Dev()->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m);
}

// The square root gives near depths a larger share of the device range while keeping their order.
// A depth of 10 gives g = 1000, and then 999 times the inverse range and the bias scale.
float D3dDepthZ(float d)
{
    float g = std::sqrt(d * 100000.0f);
    if (!(g >= 1.0f)) return 0.0f;  // also a negative or not-a-number depth
    // Everything past the far limit gets one depth, whatever the bias.
    if (g > (float)D3D_FAR) return 0.99f;
    float z = (g - 1.0f) * g_d3dScene.D3dDepthRangeInv * g_d3dScene.D3dDepthScale;
    // A negative bias scales beyond 1.0; the device z stays inside its range.
    return z > 1.0f ? 1.0f : z;
}

// Sets no device state: it changes the scale D3dDepthZ applies to vertices built afterwards. Bias
// 0 gives 1.0, 65536 gives 0.2 and pulls a polygon towards the viewer, -65536 gives 1.8 and pushes
// it away.
void DepthBias_D3D(int bias)
{
    if (bias < -65536) bias = -65536;
    if (bias > 65536) bias = 65536;
    g_d3dScene.currentDepthBias = bias;
    g_d3dScene.D3dDepthScale = 1.0f - (float)bias * (1.0f / 65536.0f) * 0.8f;
}

static DWORD ZEnableValue(void) { return WBufferActive == 1 ? D3DZB_USEW : D3DZB_TRUE; }
static DWORD ZFuncNormal(void) { return g_d3dScene.DepthLessEqual == 1 ? D3DCMP_LESSEQUAL : D3DCMP_LESS; }

void DepthMaskOn_D3D(void)
{
    // The device is called when RenderStateChange reports a change against the cached value; the
    // other cached switches below follow the same pattern.
    if (RenderStateChange(&RenderStateCache.depthWrites, 1, &FrameStatCounters[FSTAT_DEPTH_WRITES]))
        RenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
}

void DepthMaskOff_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.depthWrites, 0, &FrameStatCounters[FSTAT_DEPTH_WRITES]))
        RenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
}

// Depth writes follow the test: they come on here and go off in DepthTestOff_D3D. To test without
// writing, call DepthMaskOff_D3D after this, not before.
void DepthTestOn_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.depthTest, 1, &FrameStatCounters[FSTAT_DEPTH_TEST])) {
        RenderState(D3DRENDERSTATE_ZENABLE, ZEnableValue());
        RenderState(D3DRENDERSTATE_ZFUNC, ZFuncNormal());
    }
    // Outside the branch, so the writes come on even when the test was on already.
    DepthMaskOn_D3D();
}

void DepthTestOff_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.depthTest, 0, &FrameStatCounters[FSTAT_DEPTH_TEST]))
        RenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    DepthMaskOff_D3D();
}

void DepthWriteOnly_D3D(void)
{
    // The depth buffer stays enabled because Direct3D writes no depth while it is off; the compare
    // function below lets each pixel pass instead.
    RenderState(D3DRENDERSTATE_ZENABLE, ZEnableValue());
    RenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    DepthMaskOn_D3D();
    RenderStateCache.depthTest = 1;
}

void DepthFuncNormal_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.depthFuncInverted, 0, &FrameStatCounters[FSTAT_DEPTH_FUNC]))
        RenderState(D3DRENDERSTATE_ZFUNC, ZFuncNormal());
}

void DepthFuncInvert_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.depthFuncInverted, 1, &FrameStatCounters[FSTAT_DEPTH_FUNC]))
        RenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_GREATEREQUAL);
}

void CullPositive_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.cull, 1, &FrameStatCounters[FSTAT_CULL]))
        RenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
}
void CullNegative_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.cull, 1, &FrameStatCounters[FSTAT_CULL]))
        RenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
}
void CullOff_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.cull, 0, &FrameStatCounters[FSTAT_CULL]))
        RenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
}

// Writes the device without touching the filter cache; the bilinear and point routines update the
// cache and then call this.
void D3dTexFilterSet(int minLinear, int magLinear)
{
    StageState(D3DTSS_MINFILTER, minLinear ? D3DTFN_LINEAR : D3DTFN_POINT);
    StageState(D3DTSS_MAGFILTER, magLinear ? D3DTFG_LINEAR : D3DTFG_POINT);
}
void TexFilterBilinear_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.filter, 1, &FrameStatCounters[FSTAT_FILTER])) D3dTexFilterSet(1, 1);
}
void TexFilterPoint_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.filter, 0, &FrameStatCounters[FSTAT_FILTER])) D3dTexFilterSet(0, 0);
}
// A switch of 0 leaves the current filter as it is rather than choosing point filtering. Modes B
// and C work alike with their own switches.
void TexFilterModeA_D3D(void)
{
    if (g_d3dScene.TexFilterModeSwitch[0]) TexFilterBilinear_D3D();
}
void TexFilterModeB_D3D(void)
{
    if (g_d3dScene.TexFilterModeSwitch[1]) TexFilterBilinear_D3D();
}
void TexFilterModeC_D3D(void)
{
    if (g_d3dScene.TexFilterModeSwitch[2]) TexFilterBilinear_D3D();
}

// Like D3dTexFilterSet, this goes round the cache, unlike TexClamp_D3D and TexWrap_D3D.
void D3dTexAddressSet(int clamp) { StageState(D3DTSS_ADDRESS, clamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP); }
void TexClamp_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.clamp, 1, &FrameStatCounters[FSTAT_CLAMP]))
        StageState(D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
}
void TexWrap_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.clamp, 0, &FrameStatCounters[FSTAT_CLAMP]))
        StageState(D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
}

void FogOn_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.fog, 1, &FrameStatCounters[FSTAT_FOG])) {
        RenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
        RenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    }
}
void FogOff_D3D(void)
{
    if (RenderStateChange(&RenderStateCache.fog, 0, &FrameStatCounters[FSTAT_FOG]))
        RenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
}
// The colour is passed as it is, red in bits 16 to 23; the pod rule applies to the float form
// below.
void FogColorSet_D3D(uint32_t colour) { RenderStateChecked(D3DRENDERSTATE_FOGCOLOR, colour); }
void FogColorSetRgb_D3D(const float *rgb)
{
    if (!rgb) return;
    // Components must lie in 0 to 1. The mask wraps where D3dColourByte would clamp: 1.2 gives 306
    // and then 50.
    uint32_t r = (uint32_t)FloatToInt(rgb[0] * 255.0f) & 0xFF;
    uint32_t g = (uint32_t)FloatToInt(rgb[1] * 255.0f) & 0xFF;
    uint32_t b = (uint32_t)FloatToInt(rgb[2] * 255.0f) & 0xFF;
    // The same pod rule as for polygon colours: green alone, except while font glyphs are drawn.
    uint32_t colour = (TargetPodMode && !FontGlyphsDrawing) ? g << 8 : r << 16 | g << 8 | b;
    RenderStateChecked(D3DRENDERSTATE_FOGCOLOR, colour);
}

// These operations have no effect under Direct3D; callers must not count on a buffer switch,
// colour mask or gamma change.
void RenderBufferFront_D3D(void) {}
void RenderBufferBack_D3D(void) {}
void CombineReset_D3D(void) {}
void ColorMaskOn_D3D(void) {}
void ColorMaskOff_D3D(void) {}
void GammaSet_D3D(int32_t) {}
int TexPaletteLoad_D3D(const uint32_t *) { return 0; }
// Packs triples as 0x00RRGGBB, so 255, 128, 0 becomes 0x00FF8000. The table must hold 768 bytes;
// null gives 256 black entries. TexPaletteLoad_D3D ignores the result and returns 0.
int TexPaletteSet_D3D(const uint8_t *rgb768)
{
    uint32_t entries[256] = {};
    if (rgb768)
        for (int i = 0; i < 256; ++i)
            entries[i] = (uint32_t)rgb768[3 * i] << 16 | (uint32_t)rgb768[3 * i + 1] << 8 | rgb768[3 * i + 2];
    return TexPaletteLoad_D3D(entries);
}

// Goes to the device without consulting or updating RenderStateCache, and so does D3dZFuncSet.
void D3dZWriteSet(int on) { RenderStateChecked(D3DRENDERSTATE_ZWRITEENABLE, on ? TRUE : FALSE); }
// Codes count from 0 while Direct3D's compare functions count from 1: 0 is never, 3 is less or
// equal, 7 is always.
void D3dZFuncSet(int code) { RenderStateChecked(D3DRENDERSTATE_ZFUNC, (DWORD)(code + 1)); }

// No render mode is -1, so the next polygon sets its full state. Needed after device state was
// changed outside the mode routines.
void D3dRenderModeCacheReset(void) { g_d3dScene.lastRenderMode = -1; }

// Returns 0 on refusal too, so the result tells the caller nothing. A refused pair leaves the
// previous texture bound and current.
int SetTexture(int lib, int tex)
{
    // A pair outside the library's capacity is refused like a negative one.
    if (lib < 0 || tex < 0 || !TexIdValid(lib, tex)) {
        DebugErrorCount();
        SimLog(LOG_ERROR, "ERROR: SetTexture()  libId= %i, texId = %i\n", lib, tex);
        return 0;
    }
    TexSlot *slot = TexSlotGet(lib, tex);
    // Stamps a refreshing texture as used on its own frames, while the viewed object is drawn and
    // no vehicle is being selected. With mask 7 and phase 3 these are frames 3, 11, 19 and so on,
    // which spreads textures of different phase over the frames.
    if (slot && slot->refreshScheduled && VehicleSelectActive == 0 && DrawingViewedObject &&
        (WorldFrameCounter & (uint32_t)slot->refreshMask) == (uint32_t)slot->refreshPhase)
        slot->lastRefreshFrame = (int32_t)WorldFrameCounter;
    if (Dev()) {
        HRESULT hr = Dev()->SetTexture(0, TexSurfaceGet(lib, tex));
        if (hr != D3D_OK) D3dErrorBox(hr);
    }
    // Recorded even when the device refused or is absent, so polygons that follow with the same
    // pair do not try again.
    g_d3dScene.currentLib = lib;
    g_d3dScene.currentTex = tex;
    return 0;
}

// Selects the requested texture and draws the double polygon with it. Without a texture number, a
// surface or a double polygon nothing is drawn, but the request is cleared all the same.
void D3dSelectPolyTexture(void)
{
    PolyDrawState &p = g_polyDraw;
    if (p.textureNumberPlusOne != 0) {
        int tex = p.textureNumberPlusOne - 1;
        if (p.textureLibrary != g_d3dScene.currentLib || tex != g_d3dScene.currentTex) SetTexture(p.textureLibrary, tex);
        if (TexSurfaceGet(p.textureLibrary, tex) && p.doublePolygon) D3dPolyDoubleDraw(p.renderMode);
    }
    // Cleared after the draw, since D3dPolyDoubleDraw does not do it; a request left here would
    // carry over to the next polygon.
    p.textureNumberPlusOne = 0;
    p.textureReload = 0;
    p.drawFlag = 0;
    p.colour2d = 0;
}
