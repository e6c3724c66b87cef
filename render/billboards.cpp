// Billboards: flat and bulged eye-facing quads at eye-relative points or world positions, and
// the far scene's sprites. Each is drawn at once with the blend flag set and depth writes off.
#include "render/billboards.h"

#include <cmath>
#include <cstring>

#include "core/framestate.h"
#include "core/viewcore.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "gfx/scenestate.h"
#include "gfx/viewparams.h"
#include "render/modelface.h"
#include "render/polysubmit.h"
#include "render/projection.h"
#include "render/sprites.h"
#include "render/workvert.h"

// Builds eye-facing quads around an eye-relative centre: two axes across the line of sight span
// the square, its corners go through the view matrix into the shared working polygon, and that
// polygon is submitted at once. World positions are first reduced to eye-relative floats and then
// take the same path. A puff lays a 5 x 5 grid over the same square and bends it with this table.
// Texture, library, mode, colour and blend flag are global hand-over state, so they must be set
// right before the submission that uses them.
const float BillboardBulgeTable[25] = {
    -0.25f,  0.0625f, 0.125f, 0.0625f, -0.25f,
    0.0625f, 0.3125f, 0.375f, 0.3125f, 0.0625f,
    0.125f,  0.375f,  0.5f,   0.375f,  0.125f,
    0.0625f, 0.3125f, 0.375f, 0.3125f, 0.0625f,
    -0.25f,  0.0625f, 0.125f, 0.0625f, -0.25f,
};

// The grid of a puff before and after the view transform.
static float s_grid[25][3];
static float s_gridCamera[25][4];

// A zone is 0x5A000000 units across.
static const int64_t kZoneUnits = 0x5A000000LL;

// A zero vector stays as it is, which avoids a division by zero. For a point at the eye itself b
// therefore stays zero and the quad collapses to a line.
static void Normalise(float v[3])
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f)
        for (int k = 0; k < 3; k++) v[k] /= len;
}

// For p = (0, 0, 100) a starts as (-1, 0, 0) and b as (0, -1, 0); the final scaling makes them (s,
// 0, 0) and (0, -s, 0). So a runs to the right and b downwards, which is what the corner order and
// the texture coordinates rely on.
void BillboardAxes(const float p[3], float s, float a[3], float b[3])
{
    a[0] = -p[2], a[1] = 0.0f, a[2] = p[0];
    // Straight above or below the eye the line of sight has no horizontal across: east is.
    if (a[0] == 0.0f && a[2] == 0.0f) a[0] = 1.0f;
    Normalise(a);
    b[0] = p[1] * a[2] - p[2] * a[1];
    b[1] = p[2] * a[0] - p[0] * a[2];
    b[2] = p[0] * a[1] - p[1] * a[0];
    Normalise(b);
    for (int k = 0; k < 3; k++) a[k] *= -s, b[k] *= s;
}

static void DepthWritesOff(void)
{
    if (RenderStateCache.depthWrites) g_driverVect.DepthMaskOff();
}

// The colour is copied because flatColour is a pointer: it must not refer to the caller's array,
// which in the scene sprites is a local.
static void RenderStateSet(int32_t blend, int32_t texture, int32_t library, const float colour[4])
{
    g_polyDraw.textureLibrary = library;
    g_polyDraw.textureNumberPlusOne = texture;
    g_polyDraw.renderMode = blend;
    std::memcpy(g_polyRender.colour, colour, sizeof g_polyRender.colour);
    g_polyDraw.flatColour = g_polyRender.colour;
}

static void VertexSet(int slot, const float camera[4], float u, float v, const float colour[4], float opacity)
{
    float *e = g_workPoly.v[slot].e;
    e[V3D_X] = camera[0], e[V3D_Y] = camera[1], e[V3D_Z] = camera[2], e[V3D_W] = camera[3];
    e[V3D_U] = u, e[V3D_V] = v;
    e[V3D_R] = colour[0], e[V3D_G] = colour[1], e[V3D_B] = colour[2];
    // The opacity travels in the shade slot; the fourth component of the colour is not used for
    // the vertex.
    e[V3D_SHADE] = opacity;
    e[V3D_FOG] = 0.0f;
}

// Draws the working polygon of `count` vertices at once, with the blend flag set around it.
static void SubmitTranslucent(int32_t texture, uint32_t count)
{
    g_workPoly.count = count;
    // The flag is raised for this one submission and cleared right after, so that polygons
    // submitted later do not inherit it.
    ScenePolyState.translucentQueue = 1;
    PolySubmit(&g_workPoly, texture, 0);
    ScenePolyState.translucentQueue = 0;
}

void BillboardDraw(const float p[3], int32_t blend, int32_t texture, int32_t library, float size,
                   const float colour[4], float opacity)
{
    DepthWritesOff();
    float a[3], b[3];
    BillboardAxes(p, size * BILLBOARD_SIZE_FACTOR, a, b);
    float c[4][3];
    for (int k = 0; k < 3; k++) {
        // Half of both axes is taken off so that p is the centre. With p = (0, 0, 100) and size
        // 100 the edge is 3.7 and this corner is (-1.85, 1.85, 100), the top left one.
        c[0][k] = p[k] - (a[k] + b[k]) * 0.5f;
        c[1][k] = c[0][k] + b[k];
        c[2][k] = c[0][k] + a[k] + b[k];
        c[3][k] = c[0][k] + a[k];
    }
    static const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; i++) {
        float camera[4];
        VecMulMat3(c[i], &g_viewParams.viewMatrixF, camera);
        VertexSet(i, camera, uv[i][0], uv[i][1], colour, opacity);
    }
    RenderStateSet(blend, texture, library, colour);
    SubmitTranslucent(texture, 4);
}

void BillboardPuffDraw(const float p[3], int32_t blend, int32_t texture, int32_t library, float size,
                       const float colour[4], float opacity, float bulge)
{
    DepthWritesOff();
    const float s = size * BILLBOARD_SIZE_FACTOR;
    float a[3], b[3];
    BillboardAxes(p, s, a, b);
    float n[3] = {p[0], p[1], p[2]};
    Normalise(n);
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 5; c++) {
            const int i = r * 5 + c;
            // Positive table entries move a point toward the eye, negative ones away. With size
            // 100 and bulge 1 the middle comes 3.7 x 0.5 x 0.5 = 0.925 closer and the four outer
            // corners go back by 0.4625.
            const float pull = s * BillboardBulgeTable[i] * bulge * 0.5f;
            for (int k = 0; k < 3; k++)
                s_grid[i][k] = p[k] - (a[k] + b[k]) * 0.5f + c * a[k] * 0.25f + r * b[k] * 0.25f - n[k] * pull;
            // All 25 points are transformed once up front, since neighbouring sub-quads share
            // them.
            VecMulMat3(s_grid[i], &g_viewParams.viewMatrixF, s_gridCamera[i]);
        }
    RenderStateSet(blend, texture, library, colour);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            // Same winding as the flat quad: rows follow b and v, columns follow a and u. The
            // quarter steps spread the texture once over the whole grid.
            const int corner[4][2] = {{r, c}, {r + 1, c}, {r + 1, c + 1}, {r, c + 1}};
            for (int k = 0; k < 4; k++) {
                const int gr = corner[k][0], gc = corner[k][1];
                VertexSet(k, s_gridCamera[gr * 5 + gc], gc * 0.25f, gr * 0.25f, colour, opacity);
            }
            // Each submission clears the texture number: the state again for every sub-quad.
            RenderStateSet(blend, texture, library, colour);
            SubmitTranslucent(texture, 4);
        }
}

void BillboardEyeRelative(uint8_t ewZone, uint8_t nsZone, const double position[3], float out[3])
{
    const ViewCoreParams &e = g_viewCore;
    // The mask gives the difference modulo 16, then 8 to 15 become -8 to -1. From eye zone 15 to
    // zone 1 it is 2 zones east, not 14 west.
    int32_t zones = ((int32_t)ewZone - (int32_t)e.eyeEwZone) & 15;
    if (zones >= 8) zones -= 16;
    // The large terms are subtracted in double and narrowed to float last; single floats would
    // lose the low digits of such coordinates.
    const double ew = (double)(zones * kZoneUnits) + position[0] - (double)e.eyeEwOffset;
    const double ns = (double)(((int64_t)nsZone - (int64_t)e.eyeNsZone) * kZoneUnits) + position[2] -
                      (double)e.eyeNsOffset;
    out[0] = (float)(ew * e.ewScaleF);
    out[1] = (float)(position[1] - (double)e.eyeAltitude);
    out[2] = (float)ns;
}

// Library, texture and blend come in the opposite order to BillboardDraw's. All three are int32_t,
// so a swapped call still compiles.
void BillboardDrawAtWorld(uint8_t ewZone, uint8_t nsZone, const double position[3], int32_t library,
                          int32_t texture, int32_t blend, float size, const float colour[4], float opacity)
{
    float p[3];
    BillboardEyeRelative(ewZone, nsZone, position, p);
    if (GlowSpriteFlags & GLOW_SPRITE_MODE)
        GlowSpriteDraw(p, blend, texture, library, size, colour, opacity, 2);
    else
        BillboardDraw(p, blend, texture, library, size, colour, opacity);
}

// Unlike BillboardDrawAtWorld this does not look at the glow-sprite flag.
void BillboardPuffAtWorld(uint8_t ewZone, uint8_t nsZone, const double position[3], int32_t library,
                          int32_t texture, int32_t blend, float size, const float colour[4], float opacity,
                          float bulge)
{
    float p[3];
    BillboardEyeRelative(ewZone, nsZone, position, p);
    BillboardPuffDraw(p, blend, texture, library, size, colour, opacity, bulge);
}

// The packed colour into the buffer; the fourth component the glow reads is 0.
static void UnpackColour(uint32_t packed, float colour[3], float glow[4])
{
    // 1/265: a full byte of 255 becomes about 0.962. The lowest byte of the packed colour is
    // ignored.
    const float k = 0.003773585f;
    colour[0] = (float)((packed >> 24) & 0xFF) * k;
    colour[1] = (float)((packed >> 16) & 0xFF) * k;
    colour[2] = (float)((packed >> 8) & 0xFF) * k;
    glow[0] = colour[0], glow[1] = colour[1], glow[2] = colour[2], glow[3] = 0.0f;
}

void SceneSpriteDraw(const int32_t p[3], float size, uint32_t packed, float colour[3], int32_t mode)
{
    size *= g_displayModeParams.horizontalScale;
    const float point[3] = {(float)p[0], (float)p[1], (float)p[2]};
    const PolyDrawState &s = g_polyDraw;
    float c[4] = {colour[0], colour[1], colour[2], 0.0f};
    if (mode == 1) {
        BillboardDraw(point, s.renderMode, s.textureNumberPlusOne, s.textureLibrary, size, c, 1.0f);
        return;
    }
    // Writes the caller's buffer as well as the local copy, so a later mode 1 call with the same
    // buffer draws in this colour.
    UnpackColour(packed, colour, c);
    GlowSpriteDraw(point, s.renderMode, s.textureNumberPlusOne, s.textureLibrary, size, c, 1.0f, 10);
}

void SceneSpriteDrawD(const double p[3], float size, uint32_t packed, float colour[3], int32_t mode)
{
    size *= g_displayModeParams.horizontalScale;
    const PolyDrawState &s = g_polyDraw;
    float c[4] = {colour[0], colour[1], colour[2], 0.0f};
    if (mode == 1) {
        // Only the billboard narrows the point to float here; the glow sprite below receives the
        // doubles.
        const float point[3] = {(float)p[0], (float)p[1], (float)p[2]};
        BillboardDraw(point, s.renderMode, s.textureNumberPlusOne, s.textureLibrary, size, c, 1.0f);
        return;
    }
    UnpackColour(packed, colour, c);
    GlowSpriteDrawD(p, s.renderMode, s.textureNumberPlusOne, s.textureLibrary, size, c, 1.0f, 10);
}
