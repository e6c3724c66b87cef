// Billboards: textured quads that face the eye, for the particles and a few sprites of the far
// scene. A flat billboard is one quad; a puff is 4 x 4 sub-quads whose inner points are pulled
// toward the eye, so that a big smoke puff looks rounded where it cuts into the terrain and into
// other puffs. They are drawn at once, with the blend flag set, in the order they are called
// (the particle draw list is sorted far to near for that), with depth writes left off. Points
// are eye-relative: (east-west difference x the east-west scale, altitude difference,
// north-south difference), not rotated into the view. Owns the corner scratch only.
#pragma once
#include <cstdint>

// The quad edge is size x 0.037.
constexpr float BILLBOARD_SIZE_FACTOR = 0.037f;
// The 5 x 5 grid of a puff, row by row: how far each grid point is pulled toward the eye.
extern const float BillboardBulgeTable[25];

// The two axes of a billboard at eye-relative point p with edge s: a = across the line of sight
// and horizontal (the east axis for a point straight above or below the eye), b = p x a, both
// normalised, then a x -s and b x s.
void BillboardAxes(const float p[3], float s, float a[3], float b[3]);

// One flat quad (texture coordinates (0, 0), (0, 1), (1, 1), (1, 0)), every vertex in the
// colour's red, green and blue with the opacity as its alpha.
void BillboardDraw(const float p[3], int32_t blend, int32_t texture, int32_t library, float size,
                   const float colour[4], float opacity);
// The bulged 4 x 4 quad; a bulge of 0 gives the flat quad's corners.
void BillboardPuffDraw(const float p[3], int32_t blend, int32_t texture, int32_t library, float size,
                       const float colour[4], float opacity, float bulge);
// A world position (zone bytes and the zone fractions and altitude as doubles) as an eye-relative
// point. The east-west zones are counted the short way round the wrap, in 64 bits.
void BillboardEyeRelative(uint8_t ewZone, uint8_t nsZone, const double position[3], float out[3]);
// The same at a world position; while the glow-sprite mode flag is set a glow sprite instead.
void BillboardDrawAtWorld(uint8_t ewZone, uint8_t nsZone, const double position[3], int32_t library,
                          int32_t texture, int32_t blend, float size, const float colour[4], float opacity);
void BillboardPuffAtWorld(uint8_t ewZone, uint8_t nsZone, const double position[3], int32_t library,
                          int32_t texture, int32_t blend, float size, const float colour[4], float opacity,
                          float bulge);

// A sprite of the far scene (the sun, the moon) at an eye-relative point, its size scaled by the
// display mode's horizontal scale. Mode 1: a billboard in the current render state (blend,
// texture and library of the polygon hand-over state) and the colour buffer as it is; any other
// mode fills the colour buffer from the packed colour (bits 24-31 red, 16-23 green, 8-15 blue,
// each / 265) and draws a glow sprite. Opacity 1.0 either way.
void SceneSpriteDraw(const int32_t p[3], float size, uint32_t packed, float colour[3], int32_t mode);
void SceneSpriteDrawD(const double p[3], float size, uint32_t packed, float colour[3], int32_t mode);
