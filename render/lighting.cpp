// Lighting: the global light state from the daylight level, the dynamic light table, the light
// terms, vertex lighting and the haze and far fade with its depth-write cache.
#include "render/lighting.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "core/approx.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "gfx/drvvect.h"
#include "gfx/palette.h"
#include "gfx/scenestate.h"
#include "gfx/simdrawbytes.h"
#include "render/models.h"
#include "render/polypipe.h"
#include "render/sky.h"
#include "world/sceneworld.h"

DynLightTable g_lightTable;
float LightLevel;
float HazeColour[3];
float FogColour[3];
float GlassShade[3];
// The depth cache starts unknown, so the first HazeFadeFactors call sends a depth-mask switch to
// the driver whichever state it needs.
LightPipeState g_lightPipe = {0.5f, 0.5f, LIGHT_TERM_BOTH, 0, 0.0f, 1.0f, HAZE_DEPTH_UNKNOWN};

constexpr int32_t kNormalOne = 16384;          // 1.0 of a 2.14 normal
constexpr double kFarFadeStart = 4000000.0;    // haze-scaled distance where objects start to fade
constexpr double kFarFadeRate = 1.2e-7;  // fade gone at about 12,333,333
// A surface turned slightly past edge-on (dot product down to -0.1) still gets a specular term;
// the diffuse term stops at 0.
constexpr float kBackFacingMargin = -0.1f;
constexpr float kNightLight = 0.2f;
constexpr float kHazeTint[3] = {0.99f, 0.4f, 0.45f};
constexpr float kShadeBase = 0.4f;
// The dynamic lights on a model vertex.
constexpr float kModelLightScale = 3.0f;

// The daylight level of this frame, 0 night to 65,535 full day.
static float DaylightFraction(void)
{
    // Capped before the division, so the fraction stays within 0 to 1 and 65,535 gives exactly
    // 1.0.
    uint32_t d = g_sceneSky.daylight > 0xFFFF ? 0xFFFF : g_sceneSky.daylight;
    return (float)d / 65535.0f;
}

// ---- the light table ----

void LightTableClear(void) { g_lightTable = DynLightTable{}; }

// Takes the first free entry of the table. Returns null while the simulation is paused or when the
// table is full, so a caller must expect no light. Kind and owner are not checked for duplicates.
DynLight *LightAdd(int32_t kind, int32_t owner, const int32_t position[3], int32_t radius, int32_t falloff,
                   const float colour[3])
{
    if (SimPaused) return nullptr;
    for (DynLight &l : g_lightTable.lights) {
        if (l.flags & DYN_LIGHT_ACTIVE) continue;
        // Resets the whole entry, because removal clears only the active flag and leaves the old
        // light's values behind.
        l = DynLight{};
        l.flags = DYN_LIGHT_ACTIVE;
        l.kind = kind;
        l.owner = owner;
        for (int i = 0; i < 3; i++) {
            l.position[i] = position[i];
            l.colour[i] = colour[i];
        }
        l.radius = radius;
        l.falloff = falloff;
        l.diffuseWeight = l.specularWeight = 0.5f;
        g_lightTable.count++;
        return &l;
    }
    return nullptr;
}

// Returns the first active match in table order. If two lights share a kind and owner, update and
// removal by owner reach only the earlier one.
static DynLight *LightFind(int32_t kind, int32_t owner)
{
    for (DynLight &l : g_lightTable.lights)
        if ((l.flags & DYN_LIGHT_ACTIVE) && l.kind == kind && l.owner == owner) return &l;
    return nullptr;
}

// Returns 0 when the light was found and moved, 1 when there is none. The falloff given to
// LightAdd stays as it was, while both weights go back to 0.5.
int LightUpdate(int32_t kind, int32_t owner, const int32_t position[3], int32_t radius, const float colour[3])
{
    DynLight *l = LightFind(kind, owner);
    if (!l) return 1;
    for (int i = 0; i < 3; i++) {
        l->position[i] = position[i];
        l->colour[i] = colour[i];
    }
    l->radius = radius;
    l->diffuseWeight = l->specularWeight = 0.5f;
    GatherPosts5x5(l->position);
    return 0;
}

int LightRemoveByOwner(int32_t kind, int32_t owner)
{
    DynLight *l = LightFind(kind, owner);
    return l ? LightRemove(l) : 1;
}

int LightRemove(DynLight *light)
{
    // Only an active entry of the table is counted off: a light removed twice (a projectile and
    // its stale record) or a pointer from elsewhere changes nothing.
    for (DynLight &l : g_lightTable.lights) {
        // Only addresses are compared, so a pointer from outside the table is never read through.
        if (&l != light) continue;
        if (!(l.flags & DYN_LIGHT_ACTIVE)) return 1;
        // Flag and count change together, which keeps the count equal to the number of active
        // entries.
        l.flags &= ~DYN_LIGHT_ACTIVE;
        g_lightTable.count--;
        return 0;
    }
    return 1;
}

static bool WithinRadius(int32_t a, int32_t b, int shift, int32_t radius)
{
    // The difference is taken in 64 bits so that far-apart coordinates cannot overflow. Only the
    // difference is shifted, so the radius is compared in shifted units: with shift 4, a distance
    // of 1,000 becomes 62 and passes a radius of 63.
    int64_t d = ((int64_t)a - b) >> shift;
    return std::llabs(d) < radius;
}

// Tests a box rather than a sphere: each axis is compared on its own, so a point near a corner
// counts as near although its straight distance exceeds the radius.
int LightNearPoint(int32_t x, int32_t y, int32_t z, int shift)
{
    for (const DynLight &l : g_lightTable.lights) {
        if (!(l.flags & DYN_LIGHT_ACTIVE)) continue;
        if (WithinRadius(x, l.position[0], shift, l.radius) && WithinRadius(z, l.position[2], shift, l.radius) &&
            WithinRadius(y, l.position[1], shift, l.radius))
            return 1;
    }
    return 0;
}

// ---- the global light state ----

void SkyFogColorByTime(void)
{
    // The base is the level at zero daylight. Half daylight gives 0.8 x 0.5 + 0.2 = 0.6; in target
    // pod mode the base of 1.0 cancels the daylight term and the level is 1.0 at any hour.
    float base = TargetPodMode ? 1.0f : kNightLight;
    LightLevel = (1.0f - base) * DaylightFraction() + base;
    const float configured[3] = {g_simConfig.fogRed, g_simConfig.fogGrn, g_simConfig.fogBlu};
    // The scene tint pulls the fog toward its colour; its one weight serves as both its
    // strength and its amount, its 14-bit channels give the colour bytes the drivers draw it in.
    float strength = (float)(SceneTint.alpha & 0xFFFF) / 65536.0f;
    // The fourth power keeps weak tints faint and the half limits strong ones: strength 0.5 moves
    // the fog about 3 percent toward the tint, and full strength just under 50 percent.
    float f = strength * strength * strength * strength * 0.5f;
    const int32_t tint[3] = {SceneTint.red, SceneTint.green, SceneTint.blue};
    for (int i = 0; i < 3; i++) {
        HazeColour[i] = LightLevel * kHazeTint[i];
        FogColour[i] = LightLevel * configured[i];
        float tintColour = (float)((tint[i] >> 6) & 0xFF) / 256.0f;
        // The blend comes after the daylight scaling, so the tint colour itself is not dimmed at
        // night.
        FogColour[i] += (tintColour - FogColour[i]) * f;
    }
    if (g_driverVect.FogColorSetRgb) g_driverVect.FogColorSetRgb(FogColour);
}

void AmbientFromTimeOfDay(void)
{
    // Runs from 0.75 at night to 1.0 in full day, which puts the glass shade between 0.375 and
    // 0.5.
    float g = DaylightFraction() / 4.0f + 0.75f;
    GlassShade[0] = GlassShade[1] = GlassShade[2] = 0.5f * g;
    // The drivers' light colour update reads (ambient >> 2) + 0xC000: the same 0.75 .. 1.0 as g.
    SceneLightLevel = g_sceneSky.daylight > 0xFFFF ? 0xFFFF : g_sceneSky.daylight;
}

void LightMixWeightsSet(int32_t fraction)
{
    g_lightPipe.specularWeight = (float)fraction / 65536.0f;
    g_lightPipe.diffuseWeight = 1.0f - g_lightPipe.specularWeight;
}

// ---- light terms ----

static float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float LightDiffuseTerm(const float normal[3], const float light[3], float scale)
{
    // The light vector points the way the light travels, hence the minus: light straight down (0,
    // -1, 0) on an upward normal (0, 1, 0) gives 1.
    float d = -Dot(normal, light);
    return d > 0.0f ? d * scale : 0.0f;
}

// Combines a diffuse and a mirror term. The g_lightPipe weights apply only when the mode is
// LIGHT_TERM_BOTH; a single term comes back unweighted. Surfaces facing away beyond the margin
// give 0.
float LightTerm(const int32_t position[3], const float normal[3], const float light[3], uint8_t mode, float scale)
{
    float diffuse = 0.0f, specular = 0.0f;
    float d = -Dot(normal, light);
    if (d >= kBackFacingMargin) {
        if (d >= 0.0f && (mode & LIGHT_TERM_DIFFUSE)) diffuse = d * scale;
        if (mode & LIGHT_TERM_SPECULAR) {
            const ViewCoreParams &c = g_viewCore;
            // The direction from the eye to the point, subtracted in 64 bits so that distant
            // coordinates do not overflow before the conversion to float.
            Vec3f e = {(float)((int64_t)position[0] - c.eyeEwOffset), (float)((int64_t)position[1] - c.eyeAltitude),
                       (float)((int64_t)position[2] - c.eyeNsOffset)};
            Vec3fNormalize(&e);
            float r[3];
            ReflectVector(light, normal, r);
            // Positive when the reflected light heads back toward the eye. No exponent is applied,
            // so the highlight falls off with the plain cosine.
            float s = -(r[0] * e.x + r[1] * e.y + r[2] * e.z);
            if (s >= 0.0f) specular = s * scale;
        }
    }
    if (mode == LIGHT_TERM_BOTH) return diffuse * g_lightPipe.diffuseWeight + specular * g_lightPipe.specularWeight;
    if (!(mode & LIGHT_TERM_SPECULAR)) return diffuse;
    return specular;
}

float LightTermFixedNormal(const int32_t position[3], const int32_t normal[3], const float light[3], uint8_t mode,
                           float scale)
{
    const float n[3] = {(float)normal[0] / (float)kNormalOne, (float)normal[1] / (float)kNormalOne,
                         (float)normal[2] / (float)kNormalOne};
    return LightTerm(position, n, light, mode, scale);
}

// Mirrors v in the plane across the normal: v = (1, -1, 0) on normal (0, 1, 0) gives (1, 1, 0).
// The normal need not have unit length, since its squared length is divided out. All inputs are
// read before out is written, so out may be the same array as v.
void ReflectVector(const float v[3], const float normal[3], float out[3])
{
    // Pivot on the normal's largest component (x before z before y on equal magnitudes), so
    // the division is by the component least likely to be small.
    float ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
    int p, a, b;
    if (ax >= ay && ax >= az) {
        p = 0, a = 1, b = 2;
    } else if (az >= ay) {
        p = 2, a = 0, b = 1;
    } else {
        p = 1, a = 0, b = 2;
    }
    float np = normal[p], na = normal[a], nb = normal[b];
    float nn = np * np + na * na + nb * nb;
    // A zero normal has no plane to mirror in, so v is returned unchanged. Past this test the
    // pivot component is nonzero and the division by np is valid.
    if (nn == 0.0f) {
        out[0] = v[0], out[1] = v[1], out[2] = v[2];
        return;
    }
    float rp = ((na * na + nb * nb - np * np) * v[p] - 2.0f * np * (na * v[a] + nb * v[b])) / nn;
    // The multiple of the normal that carries v to its reflection, recovered from the pivot axis
    // and then applied to the other two.
    float t = (rp - v[p]) / np;
    float ra = v[a] + t * na, rb = v[b] + t * nb;
    out[p] = rp;
    out[a] = ra;
    out[b] = rb;
}

// Scales the three sums down so that the brightest reaches the clamp, when any reaches it.
static void ClampKeepingHue(float c[3], float clamp)
{
    // With a clamp of 1, (2, 1, 0.5) becomes (1, 0.5, 0.25); capping each channel separately would
    // shift the hue.
    if (c[0] < clamp && c[1] < clamp && c[2] < clamp) return;
    float largest = std::fabs(c[0]);
    if (std::fabs(c[1]) > largest) largest = std::fabs(c[1]);
    if (std::fabs(c[2]) > largest) largest = std::fabs(c[2]);
    // Multiplied before dividing, so the brightest channel lands on the clamp exactly.
    for (int i = 0; i < 3; i++) c[i] = c[i] * clamp / largest;
}

// Sums the active lights in reach. The diffuse sum is added to the vertex colour, while the
// specular sum replaces the vertex's specular colour.
void AccumulateDynamicLights(const int32_t position[3], const float normal[3], Vertex3d *v, uint8_t mode, float scale,
                             float minDistance, float clamp)
{
    float diffuse[3] = {0.0f, 0.0f, 0.0f}, specular[3] = {0.0f, 0.0f, 0.0f};
    bool any = false;
    for (const DynLight &l : g_lightTable.lights) {
        if (!(l.flags & DYN_LIGHT_ACTIVE)) continue;
        const int64_t d[3] = {(int64_t)position[0] - l.position[0], (int64_t)position[1] - l.position[1],
                              (int64_t)position[2] - l.position[2]};
        // The integer box first: half the largest axis distance against the scaled radius.
        int64_t m = std::llabs(d[0]);
        if (std::llabs(d[1]) > m) m = std::llabs(d[1]);
        if (std::llabs(d[2]) > m) m = std::llabs(d[2]);
        // Halving the distance doubles the reach: at scale 3 and radius 100, a light counts up to
        // an axis distance of 599.
        if (!((float)(m >> 1) < (float)l.radius * scale)) continue;
        any = true;
        // Computed in double because the squares of full-range coordinate differences would
        // overflow 64-bit integers.
        double len = std::sqrt((double)d[0] * d[0] + (double)d[1] * d[1] + (double)d[2] * d[2]);
        float dist = (float)len;
        if (dist < minDistance) dist = minDistance;
        float t = dist / (float)l.radius + 1.0f;
        // At a distance of one radius t is 2, so the light falls to a quarter of the scale, or an
        // eighth with the cube falloff. On the light itself it is the full scale.
        float k = l.falloff == DYN_LIGHT_FALLOFF_CUBE ? scale / (t * t * t) : scale / (t * t);
        // The direction from the light to the point; a point on the light is lit from below.
        float u[3] = {0.0f, 1.0f, 0.0f};
        // Uses the true length, not the one raised to minDistance, so the minimum affects only the
        // falloff and the direction keeps unit length.
        if (len > 0.0)
            for (int i = 0; i < 3; i++) u[i] = (float)((double)d[i] / len);
        float intensity = LightTerm(position, normal, u, mode, k);
        for (int i = 0; i < 3; i++) {
            diffuse[i] += intensity * l.colour[i] * l.diffuseWeight;
            specular[i] += intensity * l.colour[i] * l.specularWeight;
        }
    }
    // With no light in reach the vertex is left untouched, including any specular colour it
    // already has.
    if (!any) return;
    // The clamp limits only the dynamic contribution; the sum with the vertex's own colour can
    // still pass it, and VertexLight caps that afterwards.
    ClampKeepingHue(diffuse, clamp);
    v->e[V3D_R] += diffuse[0];
    v->e[V3D_G] += diffuse[1];
    v->e[V3D_B] += diffuse[2];
    ClampKeepingHue(specular, clamp);
    v->e[V3D_SPEC_R] = specular[0];
    v->e[V3D_SPEC_G] = specular[1];
    v->e[V3D_SPEC_B] = specular[2];
}

// ---- vertex lighting and haze ----

static int32_t WrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }

// Lights one model vertex: turns its normal into world space, places the vertex in the world,
// applies the scene light and then nearby dynamic lights, and caps the results. A vertex number
// outside the table skips all lighting and leaves a raster shade of 0 unless direct vertices are
// on.
void VertexLight(uint32_t flags, const int32_t normal[3], int32_t vertexNumber, int side, Vertex3d *v)
{
    bool direct = RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] != 0;
    bool lit = vertexNumber >= 0 && vertexNumber < CAM_VERTEX_CAPACITY;
    float k = 0.0f;
    if (lit) {
        const ModelDrawContextRec &m = g_modelDraw;
        int32_t raw[3] = {normal[0], normal[1], normal[2]};
        // Side 0 ignores the given normal and uses straight up in model space, side 2 flips it for
        // the reverse face, and other values use it as given.
        if (side == 0) {
            raw[0] = 0, raw[1] = kNormalOne, raw[2] = 0;
        } else if (side == 2) {
            for (int32_t &c : raw) c = -c;
        }
        float n[3], world[3];
        for (int c = 0; c < 3; c++) n[c] = (float)raw[c] / (float)kNormalOne;
        for (int r = 0; r < 3; r++)
            world[r] = n[0] * m.orientation[r * 3] + n[1] * m.orientation[r * 3 + 1] + n[2] * m.orientation[r * 3 + 2];
        const int32_t *iv = g_intVertices[vertexNumber];
        // The position sum wraps in unsigned arithmetic, since signed overflow would be undefined.
        const int32_t p[3] = {
            WrapAdd(FloatToInt((double)iv[0] * m.modelScale * g_viewCore.ewScaleInverseF), m.objectPosition[0]),
            WrapAdd(FloatToInt((double)iv[1] * m.modelScale), m.objectPosition[1]),
            WrapAdd(FloatToInt((double)iv[2] * m.modelScale), m.objectPosition[2]),
        };
        float shade = 1.0f;
        if (flags & (FACE_LIT_SUN | FACE_LIT_DYNAMIC)) {
            float intensity = LightTerm(p, world, g_sceneLightVector.dir, g_lightPipe.termMode, 1.0f);
            // With intensity 0.7 and light level 0.6, the colours are scaled by (0.7 + 0.4) x 0.6
            // = 0.66. The stored shade is 0.42 with FACE_SHADE_INTENSITY and 0.66 without it.
            shade = (flags & FACE_SHADE_INTENSITY) ? intensity : kShadeBase + intensity;
            shade *= LightLevel;
            k = (intensity + kShadeBase) * LightLevel;
            v->e[V3D_R] *= k;
            v->e[V3D_G] *= k;
            v->e[V3D_B] *= k;
        }
        v->e[V3D_SHADE] = shade;
        if (g_lightPipe.modelNearLight) {
            if (flags & FACE_LIT_DYNAMIC)
                AccumulateDynamicLights(p, world, v, LIGHT_TERM_BOTH, kModelLightScale, 0.0f, 1.0f);
            if (!direct) k += v->e[V3D_RASTER_SHADE];
        }
    }
    // Capping waits until the scene light and dynamic lights are both in, so neither is cut short
    // before the sum.
    if (!direct && k > 1.0f) k = 1.0f;
    if (lit)
        for (int e : {V3D_SHADE, V3D_R, V3D_G, V3D_B})
            if (v->e[e] > 1.0f) v->e[e] = 1.0f;
    if (!direct) v->e[V3D_RASTER_SHADE] = k;
}

// Returns the haze amount and also stores it with the far fade in g_lightPipe. Height counts only
// 0.4 of its size in the distance, and a larger scaleZ lengthens it.
float HazeFadeFactors(const float p[3], float scale)
{
    Vec3f q = {p[0] * g_viewCore.ewScaleF, p[1] * 0.4f, p[2]};
    float len = Vec3fApproxLength(&q) * scale * (float)g_viewCore.scaleZ / 128.0f;
    const TerrainHazeRec &h = g_terrainHaze;
    float haze = (h.mode == TERRAIN_HAZE_LINEAR ? len : len * len) * h.density * 0.1f;
    if (haze > 1.0f) haze = 1.0f;
    float fade = 1.0f;
    if (len > kFarFadeStart) {
        // A scaled distance of 8,000,000 gives 1 - 4,000,000 x 1.2e-7 = 0.52.
        double f = 1.0 - ((double)len - kFarFadeStart) * kFarFadeRate;
        fade = f > 0.0 ? (float)f : 0.0f;
    }
    LightPipeState &s = g_lightPipe;
    s.hazeAmount = haze;
    s.farFade = fade;
    // Depth writes follow the fade, switched only when the cached state differs.
    if (fade < 1.0f) {
        // Any fade below 1 turns depth writes off, and the cache spares the driver a call for each
        // further faded item.
        if (s.depthWriteCache != HAZE_DEPTH_OFF) {
            s.depthWriteCache = HAZE_DEPTH_OFF;
            g_driverVect.DepthMaskOff();
        }
    } else if (s.depthWriteCache != HAZE_DEPTH_ON) {
        s.depthWriteCache = HAZE_DEPTH_ON;
        g_driverVect.DepthMaskOn();
    }
    return haze;
}

// Needed after other code changes the depth mask: the cache would otherwise match a stale state
// and HazeFadeFactors would skip the driver call.
void HazeFadeCacheInvalidate(void) { g_lightPipe.depthWriteCache = HAZE_DEPTH_UNKNOWN; }
