// Airport lights and surface patches: the light strings of the current airport by distance
// class (glows near the eye, points farther out, every other light or fewer far away), their
// colours, the running light and its timer, and the surface patches of the patch table the
// airport pass chose. Main thread only; everything is drawn at once through the working
// polygon, the glow sprites and the point slot.
#include "render/airportlights.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/approx.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/viewparams.h"
#include "render/lighting.h"
#include "render/lines3d.h"
#include "render/models.h"
#include "render/polysubmit.h"
#include "render/projection.h"
#include "render/scene.h"
#include "render/sprites.h"
#include "render/workvert.h"
#include "world/airports.h"

AirportPlacementRec AirportPlacement = {nullptr, 0, 0, 1.0f, 1.0f, 0, 0, 10};
uint8_t LightStringBrightness;
LightStringTimerRec LightStringTimer;

namespace {

constexpr float kLightSize = 12000.0f;
constexpr float kRunnerSize = 7.0f;
constexpr float kLightHazeDensity = 7.0f;
constexpr int32_t kBiasMin = 2, kBiasMax = 15;
constexpr int32_t kBiasNumerator = 0x1000000;
constexpr int32_t kPatchLibrary = 1;
// A patch table has at most 40 entries and its end word; a longer walk is a corrupt table.
constexpr int32_t kPatchTableMost = 64;
// The colours of the glows drawn last: the sprite state keeps a pointer to them.
float s_lightColour[4], s_runnerColour[4];

// The eye altitude subtracted with the result held inside 32 bits.
int32_t BelowEye(int32_t altitude)
{
    return (int32_t)std::clamp<int64_t>((int64_t)altitude - g_viewCore.eyeAltitude, INT32_MIN, INT32_MAX);
}
int32_t Plus(int32_t a, int32_t b) { return (int32_t)std::clamp<int64_t>((int64_t)a + b, INT32_MIN, INT32_MAX); }
int32_t Mid(int32_t a, int32_t b) { return (int32_t)(((int64_t)a + b) >> 1); }

// A point of the current airport record relative to the eye, not rotated (view units).
void EyeRelative(const int32_t p[3], float out[3])
{
    const AirportPlacementRec &a = AirportPlacement;
    out[0] = (float)(((double)AirportLongitudeScale(p[0]) + a.offsetX) * a.xScale);
    out[1] = (float)BelowEye(p[1]);
    out[2] = (float)((double)p[2] + a.offsetZ);
}
// The same point in camera space (x, y, z, w).
void ToCamera(const int32_t p[3], float out[4])
{
    float v[3];
    EyeRelative(p, v);
    VecMulMat3(v, &g_viewParams.viewMatrixF, out);
}

void ColourFloats(uint32_t colour, float out[4])
{
    out[0] = (float)(colour >> 24 & 0xFF) / 256.0f;
    out[1] = (float)(colour >> 16 & 0xFF) / 256.0f;
    out[2] = (float)(colour >> 8 & 0xFF) / 256.0f;
    out[3] = 1.0f;
}

}  // namespace

void LightStringTimerStep(void)
{
    LightStringTimerRec &t = LightStringTimer;
    const uint32_t now = SimClock.tickNow;
    if (t.mark == 0) t.mark = now;
    t.subSteps = 0;
    const uint32_t elapsed = now - t.mark;
    if (elapsed > (uint32_t)LIGHT_STRING_MARK_MS) {
        t.subSteps = (int32_t)((uint64_t)elapsed * LIGHT_STRING_SUBSTEPS / LIGHT_STRING_MARK_MS);
        t.mark += LIGHT_STRING_MARK_MS * (elapsed / LIGHT_STRING_MARK_MS);
    }
}

float AirportLongitudeScale(int32_t x)
{
    const AirportRecord *a = AirportPlacement.airport;
    if (!a) return (float)x;
    const double mid = ((double)a->end1X + a->end2X) / 2.0;
    return (float)(mid + ((double)x - mid) * AirportPlacement.longitudeScale);
}

uint32_t LightColourByElevation(const LightString *s)
{
    float a[3];
    EyeRelative(s->a, a);
    const float horizontal[2] = {a[0], a[2]};
    const float h = Vec2fApproxLength(horizontal);
    const float t = h > 0.0f ? std::fabs(a[1]) / h : 1.0f;
    if (t >= 1.0f) return LIGHT_COLOUR_HIGH;
    const double degrees = std::atan((double)t) * 180.0 / 3.14159265358979323846;
    if (degrees < 8.0) return LIGHT_COLOUR_LOW;
    if (degrees < 25.0) return LIGHT_COLOUR_ON_PATH;
    return LIGHT_COLOUR_HIGH;
}

void LightStringsDraw(LightString *s, int32_t parity)
{
    if (!s) return;
    const AirportPlacementRec &place = AirportPlacement;
    const uint32_t *lod = g_sceneDistances.lightLod;
    // 1. The distance of the string's middle (x not scaled); at least 1, so the bias below
    // never divides by 0 for a string centred at the eye.
    const Vec3i centre = {Plus(Mid(s->a[0], s->b[0]), place.offsetX), BelowEye(s->b[1]),
                          Plus(Mid(s->a[2], s->b[2]), place.offsetZ)};
    const int32_t d = std::max(Vec3iApproxLength(&centre), 1);
    // 2. The distance class.
    const uint32_t ud = (uint32_t)d;
    const int32_t cls = ud < lod[1] ? 0 : ud < lod[2] ? 1 : ud < lod[3] ? 2 : 3;
    if (cls > s->lodClass) return;
    // 3, 4.
    const bool running = (s->flags & LIGHT_STRING_RUNNING) && SimPaused == 0 && ud < lod[4];
    g_driverVect.DepthBias(std::clamp(kBiasNumerator / d, kBiasMin, kBiasMax));
    // 5. The colour; q is the alternation value (the parity for an elevation-coloured string).
    int32_t q = parity;
    uint32_t colour;
    if (s->flags & LIGHT_STRING_ELEVATION) {
        colour = LightColourByElevation(s);
    } else {
        if ((s->flags & LIGHT_STRING_ALTERNATE) && (s->flags & LIGHT_STRING_END2)) q ^= 1;
        colour = (s->flags & LIGHT_STRING_ALTERNATE) && (q & 1) ? s->colourB : s->colourA;
    }
    // 6. Both ends in camera space.
    float a[4], b[4];
    ToCamera(s->a, a);
    ToCamera(s->b, b);
    // 7, 8. The haze at B; far lights are points of the colour hazed toward the fog.
    const int32_t n = std::min<int32_t>(s->count, AIRPORT_STRING_LIGHTS_MOST);
    if (n <= 0) return;
    const float f = 1.0f - HazeFadeFactors(b, kLightHazeDensity);
    float *rgba = s_lightColour;
    ColourFloats(colour, rgba);
    if (cls >= 2)
        for (int i = 0; i < 3; i++) g_polyDraw.pointColour[i] = (1.0f - f) * FogColour[i] + rgba[i] * f;
    // 9. Far strings show every second, fourth or eighth light.
    const int32_t k = std::min({n >> 3, 3, cls});
    const int32_t lights = n >> k;
    float step[4];
    for (int i = 0; i < 4; i++) step[i] = (b[i] - a[i]) / (float)lights;
    // 10. The runner's light.
    int32_t runner = -1;
    if (running) {
        const int64_t cycle = (int64_t)LIGHT_STRING_SUBSTEPS * n;
        int64_t c = (int64_t)s->counter + LightStringTimer.subSteps;
        if (c >= cycle || c < 0) c = 0;
        s->counter = (int32_t)c;
        runner = s->counter >> (k + 4);
    }
    // 11, 12.
    const float runnerSize = kRunnerSize * std::clamp((float)(d >> 17), 1.0f, 5.0f) * kLightSize;
    const float runnerLevel = (q & 1) ? 0.75f : 0.999f;
    float *runnerColour = s_runnerColour;
    runnerColour[0] = runnerColour[1] = runnerColour[2] = runnerLevel;
    runnerColour[3] = 1.0f;
    float p[4] = {a[0], a[1], a[2], a[3]};
    for (int32_t i = 0; i <= lights; i++) {
        const bool isRunner = i == runner;
        if (cls <= 1 || isRunner) {
            GlowSpriteDrawCam(p, LIGHT_GLOW_MODE, LIGHT_GLOW_TEXTURE, LIGHT_GLOW_LIBRARY,
                              isRunner ? runnerSize : kLightSize, isRunner ? runnerColour : rgba, f, LIGHT_GLOW_BIAS);
        } else {
            float *e = g_workPoly.v[0].e;
            e[V3D_X] = p[0], e[V3D_Y] = p[1], e[V3D_Z] = p[2], e[V3D_W] = p[3];
            PointSubmit3dB();
        }
        for (int c = 0; c < 4; c++) p[c] += step[c];
    }
}

void AirportPatchListDraw(AirportRecord *airport, const AirportPatchEntry *table)
{
    AirportPlacement.airport = airport;
    if (!airport || !table) return;
    for (int k = 0; k < 4; k++) {
        float *e = g_workPoly.v[k].e;
        e[V3D_R] = e[V3D_G] = e[V3D_B] = LightLevel;
    }
    int32_t n = 0;
    while (n < kPatchTableMost && table[n].l0 != -1) n++;
    DriverVect &d = g_driverVect;
    for (int32_t i = 0; i < n; i++) {
        d.TexClamp();
        AirportPatchDraw(&table[AirportPlacement.forward ? i : n - 1 - i]);
    }
    d.TexWrap();
}

void AirportPatchDraw(const AirportPatchEntry *entry)
{
    AirportRecord *airport = AirportPlacement.airport;
    if (!entry || !airport) return;
    // 1, 2. The far restriction, the hidden quads and the two threshold switches.
    if (AirportPlacement.kind2Only && entry->kind != 2) return;
    const AirportPatchQuad *quad = AirportQuadAt(airport, entry->quad);
    if (!quad || (quad->flags & AIRPORT_PATCH_HIDDEN)) return;
    if (entry->quad == 0x60 && airport->threshold1 == 0) return;
    if (entry->quad == 0x4D8 && airport->threshold2 == 0) return;
    // 3. The texture rectangle: the kind's, or the quad's alternative when the kind's id is
    // negative; an id of 0 draws nothing.
    if (entry->kind < 0 || entry->kind >= AIRPORT_KIND_TEXTURES) return;
    const AirportPatchTexture *t = &AirportKindTextures[entry->kind];
    if (t->textureId < 0) {
        if (quad->textureWord >= AIRPORT_SECOND_TEXTURES) return;
        t = &AirportSecondTextures[quad->textureWord];
    }
    if (t->textureId <= 0) return;
    // The rectangle's id is the texture's slot in library 1, the render state's number one more.
    const int32_t number = t->textureId + 1;
    g_polyDraw.textureLibrary = kPatchLibrary;
    g_polyDraw.textureNumberPlusOne = number;
    if (entry->kind <= 3) g_driverVect.TexWrap();
    const float vEnd = entry->kind == 2 ? airport->textureRepeat : t->v1;
    const float uv[4][2] = {{t->u0, t->v0}, {t->u1, t->v0}, {t->u1, vEnd}, {t->u0, vEnd}};
    // 4, 5. Full shade, fogged by the airport's brightness, the corners in camera space.
    const float fog = (float)LightStringBrightness / 256.0f;
    for (int k = 0; k < 4; k++) {
        float v[3];
        EyeRelative(quad->corners[k], v);
        TransformToVertexSlot(v, &g_viewParams.viewMatrixF, k);
        float *e = g_workPoly.v[k].e;
        e[V3D_U] = uv[k][0];
        e[V3D_V] = uv[k][1];
        e[V3D_SHADE] = 1.0f;
        e[V3D_FOG] = fog;
    }
    // 6. Drawn at once with the blend flag; a patch not drawn steps the draw context's depth
    // ladder on (its step is negative).
    g_polyDraw.renderMode = AirportPlacement.patchMode;
    g_workPoly.count = 4;
    // The patch is a decal on the terrain at the distance the pass gave the draw context (a
    // mode-10 polygon with neither decal byte set is not drawn at all under Direct3D).
    ScenePolyState.overlayDecal = 1;
    ScenePolyState.decalDistance = g_modelDraw.distance;
    ScenePolyState.translucentQueue = 1;
    if (PolySubmit(&g_workPoly, number, 0) != 0)
        g_modelDraw.biasLadder[BIAS_CURRENT] += g_modelDraw.biasLadder[BIAS_STEP];
    ScenePolyState.translucentQueue = 0;
    ScenePolyState.overlayDecal = 0;
}
