// Glows, tracers, projectile lights and the editor's waypoint markers: glow sprites at world
// points, 3D lines between world points, the moving light and glow of a projectile, gun tracers
// drawn as a line, a camera-facing quad and a glow, and the waypoints of the current mission
// shown in the 3D view while the editor asks for them. Owns the shared tracer points that the
// projectile code fills before each TracerDraw. Main thread only, inside the frame.
#pragma once
#include <cstdint>

struct ProjectileRecord;

// Fixed values of the glows, tracers and projectile lights.
enum : int32_t {
    GLOW_WORLD_SIZE = 150000,      // GlowDrawAtWorld: radius in pixels = size / depth x 4
    GLOW_RADIUS_MIN = 6,
    GLOW_RADIUS_MAX = 24,
    GLOW_INT_SIZE = 50000,         // GlowDrawAtWorldInt
    GLOW_INT_BIAS = 4,
    TRACER_TEXTURE = 31,           // of the effects library, like the glow texture 33
    PROJ_LIGHT_KIND = 1,
    PROJ_LIGHT_AT_RADIUS = 5000,   // a light attached at a given point, inverse-cube fall-off
    PROJ_LIGHT_RADIUS = 20000,     // a light at the projectile itself, inverse-square fall-off
    PROJ_GLOW_SIZE = 75000,        // scaled by the view width / 640
    PROJ_GLOW_BIAS = 10,
    TRACER_GLOW_SIZE = 20000, TRACER_GLOW_SIZE_LARGE = 150000,
    TRACER_GLOW_BIAS = 10, TRACER_GLOW_BIAS_LARGE = 1210,
    TRACER_LINE_BEYOND = 0x10000, TRACER_LINE_BEYOND_GLOW = 0x8000,
    TRACER_QUAD_BELOW = 0x600000,
    TRACER_HALF_WIDTH_MIN = 96, TRACER_HALF_WIDTH_MAX = 5120,
    WAYPOINT_NAME_CHARS = 7,
    WAYPOINT_LINE_BIAS = 3,
};
// Line colours: the first (also the terrain-point line and waypoints of kind 1), the second
// (other waypoints) and the third (highlighted waypoints).
extern const float GlowLineColours[3][4];
// The projectile light's and glow's colour.
extern const float ProjectileLightColour[3];

// The tracer the projectile code hands over before each TracerDraw: its tail and head relative
// to the eye (east-west already scaled where the projectile code scales it) and its RGBA colour.
struct TracerPointsRec {
    int32_t tail[3];
    int32_t head[3];
    const float *colour;
};
extern TracerPointsRec TracerPoints;

// A glow of world size 150000 at a point: a world point (x, altitude, z zone fractions in the
// eye's zone; the fourth value unused) or, with inCamera set, a camera point (x, y, z, w).
// Nothing off screen. Drawn at once with depth test and depth writes off (each switched on again
// after when it was on), radius 150000 / depth x 4 clamped to 6..24 pixels, intensity the light
// level but at least 0.5.
void GlowDrawAtWorld(const float point[4], int inCamera, const float colour[4]);
// GlowSpriteAt of an integer point with size 50000, opacity 1 and bias 4.
void GlowDrawAtWorldInt(int32_t x, int32_t altitude, int32_t z);
// A queued glow sprite (GlowSpriteDraw) at a point of zone fractions in the eye's zone, in the
// glow colour (1.0, 0.5, 0.125).
void GlowSpriteAt(const float point[3], float size, float opacity, int32_t bias);
// The map view's destination: a glow at the point and, where the terrain cell under it is
// loaded, a line straight down to the ground height (to altitude 0 under the software driver).
void TerrainPointGlow(int32_t x, int32_t altitude, int32_t z);
// The 3D line between two points of zone fractions in the eye's zone (colour r, g, b used).
void Line3dWorld(const int32_t a[3], const int32_t b[3], const float colour[4]);

// The projectile's light (its record's light pointer; null when the table is full): kind 1,
// keyed by the record's index in ProjectileTable, radius 5000 with inverse-cube fall-off at the
// given point in the given colour.
void LightAttachToProjectile(ProjectileRecord *projectile, const int32_t position[3], const float colour[3]);
// The same at the projectile's position, radius 20000, inverse-square, ProjectileLightColour.
void LightAttachToProjectileAbs(ProjectileRecord *projectile);
// Moves that light with the projectile and draws the projectile's glow, of size 75000 x view
// width / 640.
void LightFollowProjectile(ProjectileRecord *projectile);
// A tracer from TracerPoints: with lightsOff 0, a lit tracer-glow projectile that is not a burst
// gets a glow at the head (large: size 150000 and bias 1210) and draws its line from 0x8000
// units on (others from 0x10000 on); every tracer nearer than 0x600000 gets its quad, of half
// width distance >> 7 clamped to 96..5120. With lightsOff non-zero nothing is drawn, and a
// projectile that does not glow has its light removed, once.
void TracerDraw(ProjectileRecord *projectile, int large, int lightsOff);
// The tracer's line in TracerPoints' colour, opacity 1.
void TracerLine(const float tail[3], const float head[3]);
// The camera-facing quad of texture 31 from tail to head, queued as a translucent polygon.
void TracerQuad(const float tail[3], const float head[3], float halfWidth, const float colour[4]);

// The waypoints of the mission image while the editor is active and its waypoint display is
// on: a glow and the 7-character name at each waypoint with a position, lines joining
// consecutive ones (depth bias 3); the depth bias is 0 afterwards.
void TargetMarkerDraw(void);
