// Lighting of the scene: the light level and the haze, fog and glass colours from the daylight
// level, the table of 16 dynamic point lights that weapons switch on and move, the diffuse and
// specular light terms, the lighting of one model vertex and the haze and far fade of a drawn
// object with the depth-write state that follows the fade. Owns the light table, the global
// light state and the fade's depth-write cache. Everything is computed on the CPU into the
// colour, specular, shade and fog elements of the working vertex; the drivers only interpolate.
#pragma once
#include <cstdint>

#include "render/workvert.h"

// One dynamic point light; the table holds 16 of them.
struct DynLight {
    uint32_t flags;         // bit 0: active
    int32_t kind;           // the caller's light category; with the owner the key of the light
    int32_t owner;
    int32_t position[3];    // world units
    int32_t radius;         // world units
    int32_t falloff;        // 1 inverse cube, any other value inverse square
    float colour[3];
    float diffuseWeight;    // 0.5 when added or moved
    float specularWeight;
    uint8_t unused[12];
};
static_assert(sizeof(DynLight) == 64);

enum : int { DYN_LIGHTS = 16 };
enum : uint32_t { DYN_LIGHT_ACTIVE = 1 };
enum : int32_t { DYN_LIGHT_FALLOFF_CUBE = 1 };

// The light table and its active-light count (kept by LightAdd and the removals only; the
// lighting loops scan the active bits).
struct DynLightTable {
    DynLight lights[DYN_LIGHTS];
    int32_t count;
};
extern DynLightTable g_lightTable;

// The global light state, recomputed by SkyFogColorByTime (the glass shade by
// AmbientFromTimeOfDay): the overall brightness 0.2 .. 1.0, the colour hazed flat faces take,
// the colour handed to the driver's fog, and the flat colour of glass faces.
extern float LightLevel;
extern float HazeColour[3];
extern float FogColour[3];
extern float GlassShade[3];

// Modes of the light terms: bit 0 diffuse, bit 1 specular; both mixes them by the weights.
enum : uint8_t { LIGHT_TERM_DIFFUSE = 1, LIGHT_TERM_SPECULAR = 2, LIGHT_TERM_BOTH = 3 };
// The fade's depth-write cache: on, off, or not known (the scene passes forget it).
enum : uint8_t { HAZE_DEPTH_OFF = 0, HAZE_DEPTH_ON = 1, HAZE_DEPTH_UNKNOWN = 0xFF };

// The state the model drawer and the face lighting share with the light terms.
struct LightPipeState {
    float diffuseWeight;        // the mix of LIGHT_TERM_BOTH, 0.5 each until LightMixWeightsSet
    float specularWeight;
    uint8_t termMode;           // the light-term mode of VertexLight, set by the face lighting
    uint8_t modelNearLight;     // the object being drawn lies near a dynamic light
    float hazeAmount;           // the two results of the last HazeFadeFactors
    float farFade;
    uint8_t depthWriteCache;    // HAZE_DEPTH_*
};
extern LightPipeState g_lightPipe;

// The light table. LightAdd takes the first inactive light, fills it and counts it; null when
// all 16 are active or while the simulation is paused (the caller then keeps no light).
void LightTableClear(void);
DynLight *LightAdd(int32_t kind, int32_t owner, const int32_t position[3], int32_t radius, int32_t falloff,
                   const float colour[3]);
// Moves the active light of that kind and owner (fall-off kept, weights back to 0.5) and has
// the terrain mark its posts near the new position; 0, or 1 when there is no such light.
int LightUpdate(int32_t kind, int32_t owner, const int32_t position[3], int32_t radius, const float colour[3]);
// 0, or 1 when there is no such light.
int LightRemoveByOwner(int32_t kind, int32_t owner);
// 0; 1 and nothing changed for a light that is not an active entry of the table (removed
// already, or a stale pointer), so a second removal cannot miscount.
int LightRemove(DynLight *light);
// 1 when some active light lies within its radius of the point on each axis, the distances
// shifted right by `shift` (x, then z, then y); else 0.
int LightNearPoint(int32_t x, int32_t y, int32_t z, int shift);

// The light level, haze and fog colours from the daylight level, the pod view and the scene
// tint; the fog colour goes to the driver. Run by the sky colour update.
void SkyFogColorByTime(void);
// The glass shade and the scene's ambient word (SceneLightLevel) from the daylight level; run
// by the drivers' light colour update just before they read the word.
void AmbientFromTimeOfDay(void);
// Specular weight = fraction / 65536 (16.16), diffuse weight = 1 - that.
void LightMixWeightsSet(int32_t fraction);

// The light direction points the way the light travels: a surface faces the light when n . l
// is negative.
float LightDiffuseTerm(const float normal[3], const float light[3], float scale);
// Diffuse and specular terms of a world point with a unit normal (no specular exponent):
// nothing once the normal faces away by more than 0.1; mode LIGHT_TERM_*.
float LightTerm(const int32_t position[3], const float normal[3], const float light[3], uint8_t mode, float scale);
// LightTerm with a 2.14 normal.
float LightTermFixedNormal(const int32_t position[3], const int32_t normal[3], const float light[3], uint8_t mode,
                           float scale);
// out = v mirrored at the plane of the normal (v itself for a zero normal).
void ReflectVector(const float v[3], const float normal[3], float out[3]);
// Adds the dynamic lights' diffuse colour at a world point into the vertex colour and sets its
// specular colour; each sum is scaled down to `clamp` in its brightest channel, keeping its hue.
void AccumulateDynamicLights(const int32_t position[3], const float normal[3], Vertex3d *v, uint8_t mode, float scale,
                             float minDistance, float clamp);

// Face flags VertexLight reads.
enum : uint32_t {
    FACE_LIT_SUN = 0x40,         // lit by the sun
    FACE_LIT_DYNAMIC = 0x80,     // lit by the sun and the dynamic lights
    FACE_SHADE_INTENSITY = 0x40000,  // the shade keeps the light intensity
};
// Lights one vertex of a model face: side 0 as if facing up, 1 front, 2 back; the normal in
// 2.14 in the model's frame; the model vertex number indexes the integer vertex array (for a
// number outside it nothing is lit).
void VertexLight(uint32_t flags, const int32_t normal[3], int32_t vertexNumber, int side, Vertex3d *v);
// The haze amount of a camera-space point (also the far fade, which switches depth writes off
// while the object fades).
float HazeFadeFactors(const float p[3], float scale);
// Forgets the depth-write cache, so the next HazeFadeFactors sets depth writes either way.
void HazeFadeCacheInvalidate(void);
