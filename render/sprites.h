// Sprites, glow sprites, model lights and screen quads: screen-aligned textured squares centred
// on a projected point (single and double precision), the position and strobe lights of models
// drawn with them, the screen sprites of the 2D layer and the texture library image lookup.
// Every quad is built in screen coordinates in the working polygon and drawn through the
// driver's DrawPolygon, or queued while the glow-sprite mode flag (render/modelface.h) is set.
#pragma once
#include <cstdint>

struct G2dBitmap;

// The glow texture (number 33 of the effects library) and the render mode glows are drawn in
// (textured with a four-component colour).
enum : int32_t { SPRITE_GLOW_TEXTURE = 33, SPRITE_GLOW_LIBRARY = 2, SPRITE_MODE_GLOW = 5 };
// A steady string re-arms its timer every hour.
enum : int32_t { LSTR_STEADY_MS = 3600000 };

// A glow at a point relative to the eye (view units, not rotated): turned by the view matrix,
// pulled 2 % toward the eye when the bias is positive, projected, and drawn with the depth bias
// set around it. Its size is a size at the point: the half size in pixels is size / camera
// depth, rounded, plus 1 (a sprite quad's smallest is used below 2). With the drivers reading
// raster vertices the shade becomes full.
void GlowSpriteDraw(const float point[3], int32_t mode, int32_t texture, int32_t library, float size,
                    const float colour[4], float shade, int32_t bias);
// The same for a double-precision point (the sun and the moon).
void GlowSpriteDrawD(const double point[3], int32_t mode, int32_t texture, int32_t library, float size,
                     const float colour[4], float shade, int32_t bias);
// The same for a point already in camera space (x, y, z, w); no pull.
void GlowSpriteDrawCam(const float camera[4], int32_t mode, int32_t texture, int32_t library, float size,
                       const float colour[4], float shade, int32_t bias);
// One sprite quad of half size h (at least 2, reaching h left and up, h or 1 right and down)
// centred on the screen point, clipped to the view by moving its texture coordinates, at the
// camera point's z and w: drawn at once, or queued while the glow-sprite mode flag is set (never
// while the viewed object is drawn from inside, whose queue is not flushed again that frame).
void SpriteQuadBuild(const float camera[4], int32_t cx, int32_t cy, int32_t mode, int32_t texture, int32_t library,
                     const float colour[4], float shade, int32_t half);
// The same in the double working polygon, never queued: under Direct3D drawn by its
// double-polygon routine, under the other drivers as the same quad in single precision.
void SpriteQuadBuildD(const double camera[4], int32_t cx, int32_t cy, int32_t mode, int32_t texture, int32_t library,
                      const float colour[4], float shade, int32_t half);

// A model's light list at night (LightLevel at most 0.5) over the camera vertices: glows of
// size x 50, points for a size of 0 or less. 0.
int ModelLightsDraw(const uint8_t *lights);
// A model's light strings: each of kind 2 through ModelLightStringDraw.
void ModelLightStringsDraw(const uint8_t *strings);
// One string at night: steps its timer in the current model's header (g_modelDraw.model) by the
// simulation clock, writes its current size and shade into the record and draws its glows (a
// dark string too, with shade 0). Fog is left off.
void ModelLightStringDraw(uint8_t *string);

// Screen sprites: the glow-sprite mode flag cleared, drawn at depth 1 with the drivers reading
// the quad directly. A library-1 texture with its top-left corner at (x, y), white, mode 9.
void SpriteDrawTexCentered(int32_t x, int32_t y, int32_t size, int32_t texture);
// Texture `texture` (a texture number) of a library centred on (x, y). Nothing is drawn when the
// library's image table does not hold that texture.
void SpriteDrawTexLib(int32_t x, int32_t y, int32_t half, int32_t library, int32_t texture, int32_t mode,
                      const float colour[4], float shade);
// The glow texture with its top-left corner at (x, y) in a colour (three floats), drawn only
// when it lies wholly inside the view; the character code of the text routine is not used.
void SpriteDrawScreen(int x, int y, int size, int character, const float *colour);
// A textured screen square of half size h with the given texture coordinates, drawn only when
// it lies wholly inside the view.
void ScreenQuadDraw(int32_t cx, int32_t cy, int32_t mode, int32_t texture, int32_t library, const float colour[4],
                    float shade, int32_t half, float u0, float u1, float v0, float v1);

// Image `entry` of texture library `library` (TexLib ids), or null when that library is not
// loaded or has no such image.
G2dBitmap *TexLibEntryPtr(int32_t entry, int32_t library);
