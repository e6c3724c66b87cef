// Recording Glide entry points for the driver tests.
#include "tests/gfx/glide_fake.h"

#include <cstdio>

// Stands in for the Glide library by filling g_glideApi with small functions that note how they
// were called and draw nothing. A driver call goes through the table into one of them, which
// passes its name and chosen number arguments to Rec, and Rec appends one line of text to
// g_glideFake.calls. The functions capture nothing, as plain function pointers require, so they
// share this one global for what they record and for the answers they give. A test installs the
// table first, then changes an answer such as texMax, then runs the driver and reads the log.
GlideFakeLog g_glideFake;

// Joins the name and the decimal arguments with single spaces, the form that count and has compare
// against; without arguments the entry is the bare name. Widening to long long keeps a 32-bit
// colour positive, so 0x808080FF is written as 2155905279.
static void Rec(const char *name, std::initializer_list<long long> args = {})
{
    std::string s = name;
    for (long long a : args) s += " " + std::to_string(a);
    g_glideFake.calls.push_back(s);
}

void GlideFakeInstall(void)
{
    // Replacing the whole log also puts winOpenResult and texMax back to their defaults, so a test
    // has to set them after this call.
    g_glideFake = GlideFakeLog{};
    GlideApi &a = g_glideApi;
    a.grGlideInit = [] { Rec("grGlideInit"); };
    a.grGlideShutdown = [] { Rec("grGlideShutdown"); };
    a.grGlideGetVersion = [](char *) { Rec("grGlideGetVersion"); };
    a.grDrawPolygonVertexList = [](int n, const GrVertex *) { Rec("grDrawPolygonVertexList", {n}); };
    a.grBufferClear = [](GrColor_t c, GrAlpha_t al, FxU16 d) { Rec("grBufferClear", {c, al, d}); };
    a.grFogColorValue = [](GrColor_t c) { Rec("grFogColorValue", {c}); };
    a.grFogMode = [](GrFogMode_t m) { Rec("grFogMode", {m}); };
    a.grFogTable = [](const GrFog_t *) { Rec("grFogTable"); };
    // The argument list holds integers only, so the float is kept in its own field and the entry
    // carries just the name.
    a.grGammaCorrectionValue = [](float v) { g_glideFake.gamma = v; Rec("grGammaCorrectionValue"); };
    a.grTexMinAddress = [](GrChipID_t) -> FxU32 { Rec("grTexMinAddress"); return 0; };
    a.grTexMaxAddress = [](GrChipID_t) -> FxU32 { Rec("grTexMaxAddress"); return g_glideFake.texMax; };
    a.grTexSource = [](GrChipID_t t, FxU32 s, FxU32 e, GrTexInfo *i) {
        Rec("grTexSource", {t, s, e, i->largeLod, i->format});
    };
    a.grTexClampMode = [](GrChipID_t t, GrTextureClampMode_t s, GrTextureClampMode_t u) { Rec("grTexClampMode", {t, s, u}); };
    a.grTexCombine = [](GrChipID_t, GrCombineFunction_t, GrCombineFactor_t, GrCombineFunction_t, GrCombineFactor_t,
                        FxBool, FxBool) { Rec("grTexCombine"); };
    a.grTexCombineFunction = [](GrChipID_t t, GrTextureCombineFnc_t f) { Rec("grTexCombineFunction", {t, f}); };
    a.grTexFilterMode = [](GrChipID_t t, GrTextureFilterMode_t mi, GrTextureFilterMode_t ma) { Rec("grTexFilterMode", {t, mi, ma}); };
    a.grTexDownloadMipMap = [](GrChipID_t t, FxU32 s, FxU32 e, GrTexInfo *i) {
        Rec("grTexDownloadMipMap", {t, s, e, i->largeLod, i->format});
    };
    a.grTexDownloadTable = [](GrChipID_t t, GrTexTable_t ty, void *) { Rec("grTexDownloadTable", {t, ty}); };
    // Records the size field as the driver filled it in before the call, then sets only the
    // pointer and the stride of the info.
    a.grLfbLock = [](GrLock_t ty, GrBuffer_t b, GrLfbWriteMode_t w, GrOriginLocation_t o, FxBool p, GrLfbInfo_t *i) -> FxBool {
        // Static, so a pointer the driver keeps after the unlock still points at storage. Each
        // buffer holds 4 x 4 pixels of 16 bits, hence the stride of 8 bytes.
        static uint16_t buffers[3][4 * 4];
        Rec("grLfbLock", {ty, b, w, o, p, i->size});
        i->lfbPtr = buffers[b < 0 || b > 2 ? 0 : b];
        i->strideInBytes = 8;
        return FXTRUE;
    };
    a.grLfbUnlock = [](GrLock_t ty, GrBuffer_t b) -> FxBool { Rec("grLfbUnlock", {ty, b}); return FXTRUE; };
    a.grSstWinOpen = [](void *, GrScreenResolution_t r, GrScreenRefresh_t f, GrColorFormat_t c, GrOriginLocation_t o,
                        int n, int x) -> FxBool {
        Rec("grSstWinOpen", {r, f, c, o, n, x});
        return g_glideFake.winOpenResult;
    };
    a.grSstWinClose = [] { Rec("grSstWinClose"); };
    a.grSstQueryHardware = [](GrHwConfiguration *) -> FxBool { Rec("grSstQueryHardware"); return FXTRUE; };
    a.grSstQueryBoards = [](GrHwConfiguration *) -> FxBool { Rec("grSstQueryBoards"); return FXTRUE; };
    a.grSstOrigin = [](GrOriginLocation_t o) { Rec("grSstOrigin", {o}); };
    a.grSstSelect = [](int w) { Rec("grSstSelect", {w}); };
    a.grChromakeyMode = [](GrChromakeyMode_t m) { Rec("grChromakeyMode", {m}); };
    a.grChromakeyValue = [](GrColor_t v) { Rec("grChromakeyValue", {v}); };
    a.grClipWindow = [](FxU32, FxU32, FxU32, FxU32) { Rec("grClipWindow"); };
    a.grColorCombine = [](GrCombineFunction_t f, GrCombineFactor_t fa, GrCombineLocal_t l, GrCombineOther_t o, FxBool i) {
        Rec("grColorCombine", {f, fa, l, o, i});
    };
    a.grColorMask = [](FxBool r, FxBool al) { Rec("grColorMask", {r, al}); };
    a.grAlphaBlendFunction = [](GrAlphaBlendFnc_t a1, GrAlphaBlendFnc_t a2, GrAlphaBlendFnc_t a3, GrAlphaBlendFnc_t a4) {
        Rec("grAlphaBlendFunction", {a1, a2, a3, a4});
    };
    a.grAlphaCombine = [](GrCombineFunction_t f, GrCombineFactor_t fa, GrCombineLocal_t l, GrCombineOther_t o, FxBool i) {
        Rec("grAlphaCombine", {f, fa, l, o, i});
    };
    a.grConstantColorValue = [](GrColor_t c) { Rec("grConstantColorValue", {c}); };
    a.grConstantColorValue4 = [](float, float, float, float) { Rec("grConstantColorValue4"); };
    a.grDepthBiasLevel = [](FxI16 l) { Rec("grDepthBiasLevel", {l}); };
    a.grDepthBufferFunction = [](GrCmpFnc_t f) { Rec("grDepthBufferFunction", {f}); };
    a.grDepthBufferMode = [](GrDepthBufferMode_t m) { Rec("grDepthBufferMode", {m}); };
    a.grDepthMask = [](FxBool e) { Rec("grDepthMask", {e}); };
    a.grBufferSwap = [](int i) { Rec("grBufferSwap", {i}); };
    a.grRenderBuffer = [](GrBuffer_t b) { Rec("grRenderBuffer", {b}); };
    a.grDrawLine = [](const GrVertex *, const GrVertex *) { Rec("grDrawLine"); };
    a.grDrawPoint = [](const GrVertex *v) {
        Rec("grDrawPoint");
        // Copied by value, because the vertex belongs to the caller and may be gone when the test
        // looks at it.
        g_glideFake.last[0] = *v;
        g_glideFake.lastCount = 1;
    };
    a.grDrawPolygon = [](int n, const int *idx, const GrVertex *v) {
        Rec("grDrawPolygon", {n});
        // The copy stops at the 16 places of last, while the entry keeps the true count: n = 20 is
        // recorded as "grDrawPolygon 20" with lastCount 16.
        g_glideFake.lastCount = n < 16 ? n : 16;
        // Goes through the index list, so last holds the vertices in drawing order, not in the
        // order of the caller's array.
        for (int i = 0; i < g_glideFake.lastCount; ++i) g_glideFake.last[i] = v[idx[i]];
    };
    a.grDrawTriangle = [](const GrVertex *x, const GrVertex *y, const GrVertex *z) {
        Rec("grDrawTriangle");
        g_glideFake.last[0] = *x, g_glideFake.last[1] = *y, g_glideFake.last[2] = *z;
        g_glideFake.lastCount = 3;
    };
    a.grLfbConstantDepth = [](FxU16 d) { Rec("grLfbConstantDepth", {d}); };
    a.grCullMode = [](GrCullMode_t m) { Rec("grCullMode", {m}); };
}
