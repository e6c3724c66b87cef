// Clouds: the layer set-up from the mission, the drifting deck and the puff fields.
#include "render/clouds.h"

#include <algorithm>
#include <cstring>

#include "core/approx.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/d3dscene.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/renderopts.h"
#include "gfx/rstate.h"
#include "gfx/scenestate.h"
#include "gfx/viewparams.h"
#include "mission/mission.h"
#include "render/earth.h"
#include "render/lighting.h"
#include "render/polysubmit.h"
#include "render/projection.h"
#include "render/scene.h"
#include "world/terrain.h"

// Turns the mission's cloud layer into one drawn frame. CloudLayerSetup fixes the puff grid and
// the two altitudes, which the deck and puff drawing then read. The deck lays tiles at CloudTop
// around the eye, while the puffs go from fields to single puffs to pairs of triangles. Both fill
// g_workPoly in eye-relative world units and hand it to PolySubmit with the translucent queue
// selected. CloudDrift is advanced by the deck drawing alone, and it slides the puff grid at the
// next set-up.
int32_t CloudBase;
int32_t CloudTop;
CloudDriftRec CloudDrift;
CloudGridOriginRec CloudGridOrigin;
CloudFrameRec g_cloudFrame;

// Each x and z lies between 0 and one field step (0x80000), so a field's puffs stay inside its own
// square and neighbouring fields tile without overlap. No real x is -1, which leaves that value
// free to end the list.
const CloudPuffRec CloudPuff[CLOUD_PUFFS + 1] = {
    {344064, 442368, 524288, 24},   {90112, 360448, -196608, 25},   {442368, 245760, 262144, 26},
    {163840, 32768, -458752, 27},   {65536, 458752, 393216, 28},    {262144, 327680, -65536, 24},
    {32768, 196608, 131072, 25},    {393216, 131072, -327680, 26},  {458752, 393216, 262144, 27},
    {196608, 425984, -393216, 28},  {196608, 196608, 458752, 24},   {458752, 65536, -327680, 25},
    {-1, 0, 0, 0},
};

// One and two steps of the puff grid; they must agree with CLOUD_FIELD_STEP, or the gridded fields
// would no longer line up when the origin jumps by a step.
enum : int32_t { F1 = 0x80000, F2 = 0x100000 };
const CloudPuffFieldRec CloudPuffField[CLOUD_PUFF_FIELDS + 1] = {
    // The four corners.
    {-F2, -F2, CloudPuff}, {F2, -F2, CloudPuff}, {-F2, F2, CloudPuff}, {F2, F2, CloudPuff},
    // The outer rows, then the outer columns.
    {-F1, -F2, CloudPuff}, {0, -F2, CloudPuff}, {F1, -F2, CloudPuff},
    {-F1, F2, CloudPuff}, {0, F2, CloudPuff}, {F1, F2, CloudPuff},
    {-F2, -F1, CloudPuff}, {-F2, 0, CloudPuff}, {-F2, F1, CloudPuff},
    {F2, -F1, CloudPuff}, {F2, 0, CloudPuff}, {F2, F1, CloudPuff},
    // The inner ring, then the centre.
    {-F1, -F1, CloudPuff}, {-F1, F1, CloudPuff}, {F1, F1, CloudPuff}, {F1, -F1, CloudPuff},
    {0, -F1, CloudPuff}, {0, F1, CloudPuff}, {-F1, 0, CloudPuff}, {F1, 0, CloudPuff},
    {0, 0, CloudPuff},
    {-1, 0, nullptr},
};

const CloudPuffCorner CloudPuffTemplate[4] = {
    {-1200000.0f, -750000.0f, 0.0f, 1.0f},
    {-1200000.0f, 750000.0f, 0.0f, 0.0f},
    {1200000.0f, 750000.0f, 1.0f, 0.0f},
    {1200000.0f, -750000.0f, 1.0f, 1.0f},
};

static bool CloudsHidden(void) { return MapViewFlags.mapView != 0 || g_renderOptions.clouds == 0; }
static bool CloudsBeyondVisibility(void) { return g_sceneDistances.hazeBase >= CLOUD_VISIBILITY_LIMIT; }

// ---- Layer ------------------------------------------------------------------------------------

static int32_t FeetToCloudUnits(uint16_t feet) { return (int32_t)(((int64_t)feet * 0xB7C2) >> 8); }

void CloudLayerSetup(void)
{
    CloudGridOriginSet();
    uint16_t base = CLOUD_BASE_MIN_FT, top = CLOUD_TOP_MIN_FT;
    uint16_t missionBase, missionTop;
    // A nonzero result keeps the default layer and skips the write-back.
    if (MissionCloudLayers(&missionBase, &missionTop) == 0) {
        base = missionBase < CLOUD_BASE_MIN_FT ? (uint16_t)CLOUD_BASE_MIN_FT : missionBase;
        // A higher base would put the top beyond the 16-bit word.
        if (base > CLOUD_BASE_MAX_FT) base = CLOUD_BASE_MAX_FT;
        top = missionTop < CLOUD_TOP_MIN_FT ? (uint16_t)CLOUD_TOP_MIN_FT : missionTop;
        // The depth rule runs after both minimums. A mission layer of 8,000 to 12,000 ft first
        // gets top 15,840; since 18,000 is above that, the top becomes 18,000.
        if ((int32_t)base + CLOUD_DEPTH_MIN_FT >= top) top = (uint16_t)(base + CLOUD_DEPTH_MIN_FT);
        // The clamps leave an already clamped pair as it is, so the write-back stops once the
        // mission holds the corrected words.
        if (base != missionBase || top != missionTop) MissionCloudLayersSet(base, top);
    }
    // The factor is 0xB7C2 / 256, about 183.76 units per foot, so 4,000 ft gives 735,031. The
    // product is formed in 64 bits because 65,535 ft times the factor exceeds a signed 32-bit
    // integer.
    CloudBase = FeetToCloudUnits(base);
    CloudTop = FeetToCloudUnits(top);
    g_sceneSky.cloudDeckAltitude = CloudTop;
}

// The grid origin along one axis from the eye's offset and the drift of that axis.
static int32_t GridOriginOf(int32_t eyeOffset, float drift)
{
    // The eye's offset in 16-unit steps, cut to 22 bits; that span is a whole number of field
    // steps, so the cut does not disturb the grid.
    int32_t e = (int32_t)(((uint32_t)eyeOffset >> 4) & 0x3FFFFF);
    // Adding half a step before masking rounds to the nearest grid line: e = 0x50000 becomes
    // 0x90000, then 0x80000.
    int32_t nearestLine = (int32_t)((uint32_t)(0x40000 + e) & ~(uint32_t)(CLOUD_FIELD_STEP - 1));
    // Without drift the result runs from just above minus one step to 0, which puts the eye inside
    // the centre field. With e = 0x50000 it is 0x80000 - 0x50000 - 0x40000 = -0x10000. A drift of
    // 1 moves the grid exactly one step.
    return nearestLine - e - CLOUD_FIELD_STEP / 2 + (int32_t)((float)CLOUD_FIELD_STEP * drift);
}

void CloudGridOriginSet(void)
{
    CloudGridOrigin.x = GridOriginOf(g_viewCore.eyeEwOffset, CloudDrift.puffX);
    CloudGridOrigin.z = GridOriginOf(g_viewCore.eyeNsOffset, CloudDrift.puffZ);
}

float CloudShadeByTime(float c) { return c * (0.75f + 0.25f * (float)DaylightLevel / 65535.0f); }
// The clamp keeps a light level above 1 from brightening the clouds. With DaylightLevel 0 and
// LightLevel 0.2, an input of 0.99 gives 0.7425 and then 0.1485.
float CloudLitColour(float c) { return CloudShadeByTime(c) * std::clamp(LightLevel, 0.0f, 1.0f); }

// ---- Deck -------------------------------------------------------------------------------------

static void DriftStep(float *value, float rate)
{
    // Wrapping subtracts or adds exactly 1, a whole texture repeat for the deck and a whole field
    // step for the puffs, so the pattern meets itself and the wrap does not show as a jump.
    float v = *value + (float)SimClock.frameFactor * rate;
    if (v > 1.0f) v -= 1.0f;
    if (v < -1.0f) v += 1.0f;
    *value = v;
}

// v modulo 2^25 with v's sign.
static int32_t DeckModulo(int32_t v)
{
    // The magnitude is taken in 64 bits because the most negative 32-bit value has no positive
    // counterpart. As an example, -(2^25 + 5) gives -5.
    int64_t m = (v < 0 ? -(int64_t)v : (int64_t)v) & (CLOUD_DECK_TILE - 1);
    return (int32_t)(v < 0 ? -m : m);
}

void CloudDeckTileDraw(int32_t tx, int32_t tz)
{
    const float y = (float)((int64_t)CloudTop - g_viewCore.eyeAltitude);
    const float x0 = (float)(((int64_t)tx << CLOUD_DECK_TILE_SHIFT) - g_cloudFrame.deckEyeX);
    const float z0 = (float)(((int64_t)tz << CLOUD_DECK_TILE_SHIFT) - g_cloudFrame.deckEyeZ);
    const float x1 = x0 + (float)CLOUD_DECK_TILE, z1 = z0 + (float)CLOUD_DECK_TILE;
    const float du = CloudDrift.deckU, dv = CloudDrift.deckV, r = (float)CLOUD_DECK_REPEAT;
    // Every tile starts from the same u and v. Because a tile spans a whole number of repeats, the
    // texture still meets at the shared edges.
    const float corners[4][4] = {
        {x0, z0, du, dv}, {x1, z0, du + r, dv}, {x1, z1, du + r, dv + r}, {x0, z1, du, dv + r}};
    for (int k = 0; k < 4; ++k) {
        const float *c = corners[k];
        const float p[3] = {c[0], y, c[1]};
        TransformToVertexSlot(p, &g_viewParams.viewMatrixF, k);
        float *e = g_workPoly.v[k].e;
        e[V3D_U] = c[2];
        e[V3D_V] = c[3];
        std::memcpy(&e[V3D_R], g_cloudFrame.colour, sizeof g_cloudFrame.colour);
        const float planar[2] = {c[0], c[1]};
        const float d = Vec2fApproxLength(planar);
        // The shade is about 0.85 one tile away and reaches 0 at roughly 2.6 tiles; beyond that
        // the difference turns negative and is held at 0.
        const float shade = 1.0f - d * d * CLOUD_DECK_SHADE_FADE;
        e[V3D_SHADE] = shade > 0.0f ? shade : 0.0f;
        e[V3D_FOG] = 0.0f;
    }
    g_workPoly.count = 4;
    g_polyDraw.textureNumberPlusOne = CLOUD_DECK_TEXTURE;
    ScenePolyState.translucentQueue = 1;
    PolySubmit(&g_workPoly, CLOUD_DECK_TEXTURE, 0);
    ScenePolyState.translucentQueue = 0;
}

void CloudDeckDrawPass0(void) { CloudDeckDraw(0); }
void CloudDeckDrawPass1(void) { CloudDeckDraw(1); }

void CloudDeckDraw(int pass)
{
    if (CloudsHidden()) return;
    // The drift moves before the visibility test, so the clouds keep sliding while too much
    // visibility hides them. The puff drift is stepped here too, and nowhere else.
    if (SimPaused == 0) {
        DriftStep(&CloudDrift.deckU, CLOUD_DRIFT_DECK_U);
        DriftStep(&CloudDrift.deckV, CLOUD_DRIFT_DECK_V);
        DriftStep(&CloudDrift.puffX, CLOUD_DRIFT_PUFF_X);
        DriftStep(&CloudDrift.puffZ, CLOUD_DRIFT_PUFF_Z);
    }
    DriverVect &d = g_driverVect;
    d.TexFilterModeA();
    if (CloudsBeyondVisibility()) return;
    const float colour = CloudLitColour(0.99f), tint = CloudShadeByTime(0.7f);
    for (int i = 0; i < 3; ++i) {
        g_cloudFrame.colour[i] = colour;
        g_sceneSky.cloudColour[i] = tint;
        g_polyRender.colour[i] = colour;
    }
    g_polyDraw.renderMode = CLOUD_RENDER_MODE;
    g_polyDraw.textureLibrary = CLOUD_TEXTURE_LIBRARY;
    g_cloudFrame.deckEyeX = DeckModulo(g_viewCore.eyeEwOffset);
    g_cloudFrame.deckEyeZ = DeckModulo(g_viewCore.eyeNsOffset);

    // The deck compares less-or-equal, so that where its depth is pushed to the far end it
    // still draws over the cleared background, and its depth is scaled back behind what
    // lies nearer. An unknown depth-test byte counts as on.
    const bool depthWasOn = RenderStateCache.depthTest != 0;
    const uint8_t savedLessEqual = g_d3dScene.DepthLessEqual;
    const float savedScale = g_d3dScene.D3dDepthScale;
    g_d3dScene.DepthLessEqual = 1;
    g_d3dScene.D3dDepthScale = D3D_DECK_DEPTH_SCALE;
    // Pass 0 turns the test off only if it was on; in the other cases the deck is drawn with the
    // test on. Zeroing the cached byte makes the call a change from off to on even when the test
    // was already on, now that DepthLessEqual differs.
    if (depthWasOn && pass == 0) {
        d.DepthTestOff();
    } else {
        RenderStateCache.depthTest = 0;
        d.DepthTestOn();
    }
    const int32_t half = CLOUD_DECK_TILES / 2;
    // The extra tile goes to the side the eye leans towards. An offset of 0.25 tile draws columns
    // -3 to 2, and 0.75 tile draws -2 to 3, leaving 2.75 tiles on the shorter side both times.
    const int32_t hx = (g_viewCore.eyeEwOffset & (CLOUD_DECK_TILE - 1)) > CLOUD_DECK_TILE / 2 ? half - 1 : half;
    const int32_t hz = (g_viewCore.eyeNsOffset & (CLOUD_DECK_TILE - 1)) > CLOUD_DECK_TILE / 2 ? half - 1 : half;
    for (int32_t i = 0; i < CLOUD_DECK_TILES; ++i)
        for (int32_t j = 0; j < CLOUD_DECK_TILES; ++j) CloudDeckTileDraw(j - hx, i - hz);
    // The comparison and scale go back before the depth test is set again, so that call runs with
    // the caller's values in place.
    g_d3dScene.DepthLessEqual = savedLessEqual;
    g_d3dScene.D3dDepthScale = savedScale;
    if (depthWasOn) {
        RenderStateCache.depthTest = 0;
        d.DepthTestOn();
    } else {
        d.DepthTestOff();
    }
}

// ---- Puffs ------------------------------------------------------------------------------------

int32_t HeightAboveGround(int32_t x, int32_t z, int32_t altitude)
{
    const ViewCoreParams &c = g_viewCore;
    int32_t xOffset, zOffset;
    uint8_t zoneX, zoneZ;
    WrapZoneEastWestC(c.eyeEwZone, (int32_t)((int64_t)x * 16 + c.eyeEwOffset), &xOffset, &zoneX);
    WrapZoneNorthSouthC(c.eyeNsZone, (int32_t)((int64_t)z * 16 + c.eyeNsOffset), &zOffset, &zoneZ);
    // A terrain cell is 2^22 units wide and a zone has 360 of them: offset 5 x 2^22 in zone 2 is
    // column 725.
    int32_t column = (int32_t)((uint32_t)xOffset >> 22) + zoneX * 360;
    int32_t row = (int32_t)((uint32_t)zOffset >> 22) + zoneZ * 360;
    TerrainCell *cell = GetTerrainCellPtr(column, row);
    // CloudPuffDraw treats 0 as being at the ground, so no puff is drawn over a cell that is not
    // loaded.
    if (!cell) return 0;
    return altitude - GetCellGroundHeight(cell, xOffset & TERRAIN_CELL_MASK, zOffset & TERRAIN_CELL_MASK);
}

void CloudPuffsDraw(void)
{
    if (MapViewFlags.mapView != 0) return;
    g_driverVect.TexFilterModeA();
    ScenePolyState.translucentQueue = 1;
    CloudPuffFieldsDraw();
    ScenePolyState.translucentQueue = 0;
}

static int64_t Magnitude(int64_t v) { return v < 0 ? -v : v; }

void CloudPuffFieldsDraw(void)
{
    const int32_t eye = g_viewCore.eyeAltitude;
    // Reset before the early return, so the screen tint does not keep a puff from an earlier frame
    // when clouds are off or hidden by the visibility.
    g_sceneSky.nearestPuffDistance = CLOUD_NO_PUFF;
    g_sceneSky.puffFieldNearer = Magnitude((int64_t)CloudTop - eye) > Magnitude((int64_t)CloudBase - eye) ? 1 : 0;
    if (g_renderOptions.clouds == 0 || CloudsBeyondVisibility()) return;
    g_polyDraw.renderMode = CLOUD_RENDER_MODE;
    g_polyDraw.textureLibrary = CLOUD_TEXTURE_LIBRARY;
    g_cloudFrame.aboveBaseFade = eye > CloudBase ? (float)((int64_t)eye - CloudBase) * CLOUD_ABOVE_BASE_FADE : 0.0f;
    for (const CloudPuffFieldRec *f = CloudPuffField; f->x != -1; ++f)
        CloudPuffFieldDraw(f->x + CloudGridOrigin.x, f->z + CloudGridOrigin.z, f->puffs);
}

void CloudPuffFieldDraw(int32_t fx, int32_t fz, const CloudPuffRec *puffs)
{
    for (const CloudPuffRec *p = puffs; p->x != -1; ++p) {
        const int32_t at[2] = {fx + p->x, fz + p->z};
        const int32_t d = Vec2iApproxLength(at);
        if (d >= CLOUD_PUFF_RANGE) continue;
        const int32_t altitude = CloudBase + p->altitudeOffset;
        CloudPuffDraw(at[0], at[1], (int32_t)(((int64_t)altitude - g_viewCore.eyeAltitude) >> 4), d, altitude, p->texture);
    }
    g_polyDraw.textureNumberPlusOne = 0;
}

void CloudPuffDraw(int32_t px, int32_t pz, int32_t y, int32_t d, int32_t altitude, int32_t texture)
{
    const int32_t h = HeightAboveGround(px, pz, altitude);
    if (h <= 0) return;
    const float x = (float)px * 16.0f, yy = (float)y * 16.0f, z = (float)pz * 16.0f;
    // The ground term is small, at most about 0.075 just above the ground; it adds to the distance
    // term below.
    float f = h > CLOUD_PUFF_GROUND_FADE ? 0.0f : (float)(CLOUD_PUFF_GROUND_FADE - h) * CLOUD_PUFF_GROUND_FADE_RATE;
    if (f > CLOUD_PUFF_GIVE_UP) return;
    // Squared in double, since d * d would overflow 32 bits. Away from the ground, the sum passes
    // the 0.8 limit at about 1,032,800 steps, well inside CLOUD_PUFF_RANGE.
    float g = (float)((double)d * (double)d * (double)CLOUD_PUFF_DISTANCE_FADE);
    if (g > 1.0f) g = 1.0f;
    f += g;
    if (f > CLOUD_PUFF_GIVE_UP) return;
    // Recorded before the in-front test, so a puff behind the eye can also be the nearest one.
    if (g_sceneSky.puffFieldNearer && d < g_sceneSky.nearestPuffDistance) {
        g_sceneSky.nearestPuffDistance = d;
        g_sceneSky.nearestPuffAltitude = altitude;
    }
    bool inFront = false;
    for (int k = 0; k < 4; ++k) {
        const CloudPuffCorner &c = CloudPuffTemplate[k];
        const float p[3] = {x + c.x, yy, z + c.z};
        TransformToVertexSlot(p, &g_viewParams.viewMatrixF, k);
        if (g_workPoly.v[k].e[V3D_Z] > 0.0f) inFront = true;
    }
    if (!inFront) return;
    const float colour = CloudLitColour(0.99f);
    // For d = 500,000, high above the ground and with the eye at the base, the distance term is
    // 0.1875 and the shade 0.8125.
    const float shade = 1.0f - (f + g_cloudFrame.aboveBaseFade);
    for (int i = 0; i < 3; ++i) g_polyRender.colour[i] = colour;
    Vertex3d corners[4];
    for (int k = 0; k < 4; ++k) {
        float *e = g_workPoly.v[k].e;
        e[V3D_U] = CloudPuffTemplate[k].u;
        e[V3D_V] = CloudPuffTemplate[k].v;
        e[V3D_R] = e[V3D_G] = e[V3D_B] = colour;
        e[V3D_SHADE] = shade;
        e[V3D_FOG] = 0.0f;
        corners[k] = g_workPoly.v[k];
    }
    // The submission projects the working polygon in place: each triangle starts from the
    // transformed corners.
    static const int kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto &t : kTriangles) {
        for (int k = 0; k < 3; ++k) g_workPoly.v[k] = corners[t[k]];
        g_workPoly.count = 3;
        g_polyDraw.textureNumberPlusOne = texture;
        PolySubmit(&g_workPoly, texture, 0);
    }
}
