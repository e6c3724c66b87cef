// Glows, tracers, projectile lights and the editor's waypoint markers: glow sprites at world
// points and in camera space, lines between world points, the light and glow a projectile
// carries, the three parts of a gun tracer and the waypoint overlay of the editor. Owns the
// shared tracer points. Every point is placed in the eye's zone; the waypoint names are read
// from the mission image only where they lie wholly inside it.
#include "render/glows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cockpit/editor.h"
#include "cockpit/hud.h"
#include "cockpit/keycommand.h"
#include "cockpit/panel.h"
#include "core/approx.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtext.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "gfx/scenestate.h"
#include "gfx/viewparams.h"
#include "mission/missionimage.h"
#include "render/lighting.h"
#include "render/lines3d.h"
#include "render/modelface.h"
#include "render/polysubmit.h"
#include "render/projection.h"
#include "render/sprites.h"
#include "render/workvert.h"
#include "sim/projectiles.h"
#include "world/terrain.h"

const float GlowLineColours[3][4] = {
    {0.5f, 0.5f, 0.0f, 1.0f},
    {0.2f, 0.8f, 0.02f, 1.0f},
    {0.9f, 0.2f, 0.02f, 1.0f},
};
const float ProjectileLightColour[3] = {1.0f, 0.7f, 0.25f};
TracerPointsRec TracerPoints;

namespace {

constexpr float kGlowSpriteColour[4] = {1.0f, 0.5f, 0.125f, 1.0f};
constexpr float kProjectileGlowColour[4] = {1.0f, 0.7f, 0.25f, 1.0f};
constexpr float kGlowIntensityMin = 0.5f;
constexpr int32_t kTileShift = 22, kCellLocalMask = 0x3FFFFF;
constexpr uint8_t kWaypointHighlighted = 0x04, kWaypointKindFirst = 1;

// A point of zone fractions relative to the eye, east-west scaled; the differences are taken
// in double so that far offsets lose nothing before the scaling.
void EyeRelative(double x, double altitude, double z, float out[3])
{
    const ViewCoreParams &e = g_viewCore;
    out[0] = (float)((x - (double)e.eyeEwOffset) * (double)e.ewScaleF);
    out[1] = (float)(altitude - (double)e.eyeAltitude);
    out[2] = (float)(z - (double)e.eyeNsOffset);
}
void EyeRelativeInt(const int32_t p[3], float out[3]) { EyeRelative(p[0], p[1], p[2], out); }

// A glow sprite queued after the faces, at an eye-relative point.
void GlowSpriteAtEye(const float rel[3], float size, const float colour[4], float opacity, int32_t bias)
{
    GlowSpriteFlags |= GLOW_SPRITE_MODE;
    GlowSpriteDraw(rel, SPRITE_MODE_GLOW, SPRITE_GLOW_TEXTURE, SPRITE_GLOW_LIBRARY, size, colour, opacity, bias);
}

// The projectile's light key and its position of zone fractions (tile << 22 + local).
int32_t ProjectileOwner(const ProjectileRecord *p)
{
    const ptrdiff_t i = p - ProjectileTable;
    return i >= 0 && i < PROJECTILE_RECORDS ? (int32_t)i : -1;
}
void ProjectilePosition(const ProjectileRecord *p, int32_t out[3])
{
    out[0] = (int32_t)(((uint32_t)p->tileX << kTileShift) + (uint32_t)p->localX);
    out[1] = p->altitude;
    out[2] = (int32_t)(((uint32_t)p->tileZ << kTileShift) + (uint32_t)p->localZ);
}

const float *WaypointLineColour(const NavPointRecord &n)
{
    if (n.flags & kWaypointHighlighted) return GlowLineColours[2];
    return n.kind == kWaypointKindFirst ? GlowLineColours[0] : GlowLineColours[1];
}

// The name at the waypoint's screen point, when the point is on screen and its seven characters
// lie inside the image.
void WaypointLabel(MissionImageRef img, const NavPointRecord &n, const int32_t p[3])
{
    float rel[3], camera[4];
    int32_t screen[2];
    EyeRelativeInt(p, rel);
    VecMulMat3(rel, &g_viewParams.viewMatrixF, camera);
    if (ProjectPoint(camera, screen) != 0) return;
    if (!MissionImageFits(img, n.nameOffset, WAYPOINT_NAME_CHARS)) return;
    char name[WAYPOINT_NAME_CHARS + 1] = {};
    std::memcpy(name, img.data + n.nameOffset, WAYPOINT_NAME_CHARS);
    DriverVect &d = g_driverVect;
    const bool depthTest = RenderStateCache.depthTest == 1;
    if (depthTest) d.DepthTestOff();
    d.LfbLock();
    G2dStringDrawC(screen[0], screen[1], name, WAYPOINT_NAME_CHARS, 0);
    d.LfbUnlock();
    if (depthTest) d.DepthTestOn();
}

}  // namespace

void GlowDrawAtWorld(const float point[4], int inCamera, const float colour[4])
{
    float camera[4];
    if (inCamera) {
        std::memcpy(camera, point, sizeof camera);
    } else {
        float rel[3];
        EyeRelative(point[0], point[1], point[2], rel);
        VecMulMat3(rel, &g_viewParams.viewMatrixF, camera);
    }
    int32_t screen[2];
    // Points behind or at the eye are off view, so the depth below is positive.
    if (ProjectPoint(camera, screen) != 0) return;
    const RenderStateCacheRec saved = RenderStateCache;
    DriverVect &d = g_driverVect;
    d.DepthTestOff();
    d.DepthMaskOff();
    const double radius = std::clamp((double)GLOW_WORLD_SIZE / (double)camera[2] * 4.0, (double)GLOW_RADIUS_MIN,
                                     (double)GLOW_RADIUS_MAX);
    const float intensity = std::max(LightLevel, kGlowIntensityMin);
    GlowSpriteFlags &= ~GLOW_SPRITE_MODE;
    SpriteQuadBuild(camera, screen[0], screen[1], SPRITE_MODE_GLOW, SPRITE_GLOW_TEXTURE, SPRITE_GLOW_LIBRARY, colour,
                    intensity, FloatToInt(radius));
    // An unknown state counts as on, the scene's usual state.
    if (saved.depthTest != 0) d.DepthTestOn();
    if (saved.depthWrites != 0) d.DepthMaskOn();
    g_polyDraw.deferredState = 0;
}

void GlowDrawAtWorldInt(int32_t x, int32_t altitude, int32_t z)
{
    const int32_t p[3] = {x, altitude, z};
    float rel[3];
    EyeRelativeInt(p, rel);
    GlowSpriteAtEye(rel, (float)GLOW_INT_SIZE, kGlowSpriteColour, 1.0f, GLOW_INT_BIAS);
}

void GlowSpriteAt(const float point[3], float size, float opacity, int32_t bias)
{
    float rel[3];
    EyeRelative(point[0], point[1], point[2], rel);
    GlowSpriteAtEye(rel, size, kGlowSpriteColour, opacity, bias);
}

void TerrainPointGlow(int32_t x, int32_t altitude, int32_t z)
{
    GlowDrawAtWorldInt(x, altitude, z);
    const ViewCoreParams &e = g_viewCore;
    TerrainCell *cell = GetTerrainCell(x, z, e.eyeEwZone, e.eyeNsZone);
    if (!cell) return;
    int32_t ground = 0;
    // The software driver draws the line to sea level.
    if (g_driverSwitch.currentDriver != DRIVER_SOFTWARE) {
        TerrainPost *quad = nullptr;
        int32_t fx, fz, side;
        const float *plane = nullptr;
        ground = CalcTerrainCellHeight(cell, &quad, &fx, &fz, &side, &plane, x & kCellLocalMask, z & kCellLocalMask);
    }
    const int32_t a[3] = {x, altitude, z}, b[3] = {x, ground, z};
    Line3dWorld(a, b, GlowLineColours[0]);
}

void Line3dWorld(const int32_t a[3], const int32_t b[3], const float colour[4])
{
    float ra[3], rb[3];
    EyeRelativeInt(a, ra);
    EyeRelativeInt(b, rb);
    TransformToVertexSlot(ra, &g_viewParams.viewMatrixF, 0);
    TransformToVertexSlot(rb, &g_viewParams.viewMatrixF, 1);
    Line3dSubmit(colour);
}

void LightAttachToProjectile(ProjectileRecord *projectile, const int32_t position[3], const float colour[3])
{
    if (!projectile) return;
    projectile->light = LightAdd(PROJ_LIGHT_KIND, ProjectileOwner(projectile), position, PROJ_LIGHT_AT_RADIUS,
                                 DYN_LIGHT_FALLOFF_CUBE, colour);
}

void LightAttachToProjectileAbs(ProjectileRecord *projectile)
{
    if (!projectile) return;
    int32_t p[3];
    ProjectilePosition(projectile, p);
    projectile->light = LightAdd(PROJ_LIGHT_KIND, ProjectileOwner(projectile), p, PROJ_LIGHT_RADIUS, 0,
                                 ProjectileLightColour);
}

void LightFollowProjectile(ProjectileRecord *projectile)
{
    if (!projectile) return;
    int32_t p[3];
    ProjectilePosition(projectile, p);
    LightUpdate(PROJ_LIGHT_KIND, ProjectileOwner(projectile), p, PROJ_LIGHT_RADIUS, ProjectileLightColour);
    float rel[3];
    EyeRelativeInt(p, rel);
    const float size = (float)PROJ_GLOW_SIZE * (float)g_viewParams.width / 640.0f;
    GlowSpriteAtEye(rel, size, kProjectileGlowColour, 1.0f, PROJ_GLOW_BIAS);
}

void TracerDraw(ProjectileRecord *projectile, int large, int lightsOff)
{
    if (!projectile) return;
    const bool glows = (projectile->flags[1] & PROJ_FLAGS1_TRACER) && !(projectile->flags[1] & PROJ_FLAGS1_BURST) &&
                       (projectile->flags[0] & PROJ_FLAGS0_LIT);
    if (lightsOff) {
        if (!glows && !(projectile->flags[2] & PROJ_FLAGS2_LIGHT_REMOVED)) {
            projectile->flags[2] |= PROJ_FLAGS2_LIGHT_REMOVED;
            if (projectile->light) LightRemove(projectile->light);
            projectile->light = nullptr;
        }
        return;
    }
    const float *colour = TracerPoints.colour;
    if (!colour) return;
    float tail[3], head[3];
    for (int k = 0; k < 3; k++) tail[k] = (float)TracerPoints.tail[k], head[k] = (float)TracerPoints.head[k];
    int32_t lineBeyond = TRACER_LINE_BEYOND;
    if (glows) {
        lineBeyond = TRACER_LINE_BEYOND_GLOW;
        GlowSpriteFlags &= ~GLOW_SPRITE_MODE;
        GlowSpriteDraw(head, SPRITE_MODE_GLOW, SPRITE_GLOW_TEXTURE, SPRITE_GLOW_LIBRARY,
                       (float)(large ? TRACER_GLOW_SIZE_LARGE : TRACER_GLOW_SIZE), colour, 1.0f,
                       large ? TRACER_GLOW_BIAS_LARGE : TRACER_GLOW_BIAS);
    }
    const Vec3i t = {TracerPoints.tail[0], TracerPoints.tail[1], TracerPoints.tail[2]};
    const int32_t d = Vec3iApproxLength(&t);
    if (d > lineBeyond) TracerLine(tail, head);
    if (d < TRACER_QUAD_BELOW)
        TracerQuad(tail, head, (float)std::clamp(d >> 7, (int32_t)TRACER_HALF_WIDTH_MIN, (int32_t)TRACER_HALF_WIDTH_MAX),
                   colour);
}

void TracerLine(const float tail[3], const float head[3])
{
    const float *colour = TracerPoints.colour;
    if (!colour) return;
    TransformToVertexSlot(tail, &g_viewParams.viewMatrixF, 0);
    TransformToVertexSlot(head, &g_viewParams.viewMatrixF, 1);
    g_workPoly.v[0].e[V3D_SHADE] = g_workPoly.v[1].e[V3D_SHADE] = 1.0f;
    Line3dSubmit(colour);
}

void TracerQuad(const float tail[3], const float head[3], float halfWidth, const float colour[4])
{
    // Across the tracer and across the line of sight to it: the quad faces the eye.
    const double d[3] = {(double)head[0] - tail[0], (double)head[1] - tail[1], (double)head[2] - tail[2]};
    double n[3] = {d[1] * tail[2] - d[2] * tail[1], d[2] * tail[0] - d[0] * tail[2], d[0] * tail[1] - d[1] * tail[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A tracer seen end on (or of no length) has no width to show.
    if (!(length > 0.0)) return;
    for (double &v : n) v *= (double)halfWidth / length;
    const double sign[4][2] = {{0, 1}, {0, -1}, {1, -1}, {1, 1}};  // tail + n, tail - n, head - n, head + n
    const float uv[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int c = 0; c < 4; c++) {
        const float *base = sign[c][0] != 0 ? head : tail;
        const float corner[3] = {(float)(base[0] + sign[c][1] * n[0]), (float)(base[1] + sign[c][1] * n[1]),
                                 (float)(base[2] + sign[c][1] * n[2])};
        Vertex3d &v = g_workPoly.v[c];
        v = Vertex3d{};
        TransformToVertexSlot(corner, &g_viewParams.viewMatrixF, c);
        v.e[V3D_U] = uv[c][0], v.e[V3D_V] = uv[c][1];
        v.e[V3D_R] = colour[0], v.e[V3D_G] = colour[1], v.e[V3D_B] = colour[2];
        // The Glide driver takes a glow mode's opacity from the fog element.
        v.e[V3D_SHADE] = v.e[V3D_FOG] = 1.0f;
    }
    g_workPoly.count = 4;
    GlowSpriteFlags |= GLOW_SPRITE_MODE;
    PolyDrawState &p = g_polyDraw;
    p.renderMode = SPRITE_MODE_GLOW;
    p.textureLibrary = SPRITE_GLOW_LIBRARY;
    p.textureNumberPlusOne = TRACER_TEXTURE;
    std::memcpy(g_polyRender.colour, colour, sizeof g_polyRender.colour);
    p.flatColour = g_polyRender.colour;
    // Translucent: the queue keeps the blend flag, and with it texture coordinates of 0 to 1.
    ScenePolyState.translucentQueue = 1;
    PolySubmitRecord(1);
    ScenePolyState.translucentQueue = 0;
}

void TargetMarkerDraw(void)
{
    if (!EditorActive || !EditWaypointDisplay) return;
    const MissionImageRef img = MissionImage();
    int32_t previous[3] = {};
    bool havePrevious = false;
    NavPointRecord n;
    // The walk ends at the end mark, or at the image's end where the mark is missing.
    for (int i = 0; MissionNavPointRead(img, i, &n) == MISSION_ENTRY; i++) {
        if (NavPointPosition(&n) != 0) continue;
        const WorldPosition &w = NavPointResult.position;
        const int32_t p[3] = {w.ewOffset, EditMapView ? 0 : w.altitude, w.nsOffset};
        GlowDrawAtWorldInt(p[0], p[1], p[2]);
        G2dTextState.colour2d = HudTextColour;
        g_polyDraw.colour2d = 1;
        const float *colour = WaypointLineColour(n);
        WaypointLabel(img, n, p);
        if (havePrevious) {
            g_driverVect.DepthBias(WAYPOINT_LINE_BIAS);
            Line3dWorld(previous, p, colour);
        }
        std::memcpy(previous, p, sizeof previous);
        havePrevious = true;
    }
    g_driverVect.DepthBias(0);
}
