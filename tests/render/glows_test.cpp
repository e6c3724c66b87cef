// Glows at world points (radius by depth, intensity floor, depth state around the glow), tracers
// (line, quad and glow by distance and flags; the light dropped once with lights off), the
// projectile lights, the terrain-point line by driver, and the editor's waypoint markers over a
// mission image built here (editor flags, skipped and unlabelled waypoints, the bias after).
#include "render/glows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cockpit/editor.h"
#include "cockpit/hud.h"
#include "cockpit/keycommand.h"
#include "core/approx.h"
#include "core/memory.h"
#include "core/viewcore.h"
#include "gfx/drvswitch.h"
#include "gfx/g2dtext.h"
#include "mission/missionimage.h"
#include "render/lighting.h"
#include "render/modelface.h"
#include "render/sprites.h"
#include "sim/projectiles.h"
#include "gfx/d3dtex.h"
#include "gfx/g2dimage.h"
#include "gfx/g2dtarget.h"
#include "gfx/imgformat.h"
#include "gfx/texslot.h"
#include "gfx/tfdfont.h"
#include "tests/render/driver_pictures.h"
#include "tests/render/poly_recorder.h"
#include "tests/support/region_fixture.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/world.h"
#include "tools/mkworld/mkw_image.h"
#include "tools/mkworld/mkw_tfdfont.h"
#include "world/worlddata.h"

namespace {

using polyrec::calls;
using polyrec::drawn;

// The screen ends of one recorded line and the colour of its first vertex; the colour of the
// second vertex is not kept, so the tests cannot see it.
struct Line {
    float x0, y0, x1, y1;
    float r, g, b;
};

// The recorder's 640 x 480 view with an identity view matrix, the eye at the origin of zones
// (0, 0) without east-west scaling, the depth-test slots, lines, frame-buffer locks and text
// recorded, the Direct3D driver's text path and full daylight.
class Glows : public ::testing::Test {
protected:
    // Declared first, so the recorder is built before the saved copies below are taken and
    // destroyed after them.
    polyrec::Recorder rec;
    // The driver hooks are lambdas that capture nothing, so what they record must be static. It
    // outlives a test, which is why SetUp clears it.
    static inline std::vector<Line> lines;
    static inline std::vector<std::string> texts;
    // The copies are taken when the fixture is constructed, before SetUp changes the globals, and
    // TearDown writes them back.
    ViewCoreParams savedCore = g_viewCore;
    DriverSwitchState savedSwitch = g_driverSwitch;
    G2dTextStateRec savedText = G2dTextState;
    float savedLight = LightLevel;
    const float colour[4] = {0.9f, 0.6f, 0.3f, 1.0f};

    void SetUp() override
    {
        lines.clear();
        texts.clear();
        DriverVect &d = g_driverVect;
        // The depth hooks also write the state cache, because the tests read the state left behind
        // from there, while the call list shows the order in which it was reached.
        d.DepthTestOn = [] {
            RenderStateCache.depthTest = 1;
            calls.push_back("DepthTestOn");
        };
        d.DepthTestOff = [] {
            RenderStateCache.depthTest = 0;
            calls.push_back("DepthTestOff");
        };
        d.Line3dDraw = [](const Vertex3d *v) {
            lines.push_back({v[0].e[V3D_X], v[0].e[V3D_Y], v[1].e[V3D_X], v[1].e[V3D_Y], v[0].e[V3D_R], v[0].e[V3D_G],
                             v[0].e[V3D_B]});
            calls.push_back("line");
            return 0;
        };
        d.LfbLock = [] { calls.push_back("LfbLock"); return 0; };
        d.LfbUnlock = [] { calls.push_back("LfbUnlock"); return 0; };
        d.G2dTextDraw = [](int, int, int, const char *text, const uint8_t *) {
            texts.push_back(text);
            calls.push_back("text");
        };
        RenderStateCache.depthTest = 1;
        Mat4f &m = g_viewParams.viewMatrixF;
        // With ones on the diagonal and the eye at 0, east, altitude and north become x, y and
        // depth unchanged, so the tests can write eye-relative points directly.
        m = Mat4f{};
        m.e[0] = m.e[5] = m.e[10] = m.e[15] = 1.0f;
        g_viewCore.eyeEwOffset = g_viewCore.eyeAltitude = g_viewCore.eyeNsOffset = 0;
        g_viewCore.eyeEwZone = g_viewCore.eyeNsZone = 0;
        g_viewCore.ewScaleF = 1.0f;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        G2dTextState.textRowTop = 0, G2dTextState.textRowBottom = 479;
        G2dTextState.Draw2dViaDriver = 0;
        GlowSpriteFlags = 0;
        LightLevel = 1.0f;
        TracerPoints = TracerPointsRec{};
        // The light tests compare the table's count with fixed numbers, so it must start empty.
        LightTableClear();
    }
    void TearDown() override
    {
        g_viewCore = savedCore;
        g_driverSwitch = savedSwitch;
        G2dTextState = savedText;
        LightLevel = savedLight;
        GlowSpriteFlags = 0;
        // Tests put the address of a local colour array into TracerPoints; clearing it keeps that
        // address from outliving the test.
        TracerPoints = TracerPointsRec{};
        LightTableClear();
    }
    static float Width(const polyrec::Drawn &d)
    {
        // The full width of the polygon in pixels, that is twice the half size the glow is
        // computed with.
        float lo = d.v[0].e[V3D_X], hi = lo;
        for (const Vertex3d &v : d.v) lo = std::fmin(lo, v.e[V3D_X]), hi = std::fmax(hi, v.e[V3D_X]);
        return hi - lo;
    }
    static int Count(const std::string &call)
    {
        int n = 0;
        for (const std::string &c : calls) n += c == call;
        return n;
    }
    // The screen point of an eye-relative point (identity view).
    static void Screen(float x, float y, float z, float out[2])
    {
        const float p[3] = {x, y, z};
        float c[4];
        int32_t s[2];
        VecMulMat3(p, &g_viewParams.viewMatrixF, c);
        // ProjectPoint gives whole pixels, so callers compare with a tolerance of one pixel. A
        // failed ASSERT leaves just this helper, with out unset, and the calling test goes on.
        ASSERT_EQ(ProjectPoint(c, s), 0);
        out[0] = (float)s[0], out[1] = (float)s[1];
    }
};

TEST_F(Glows, AWorldGlowIsSixToTwentyFourPixelsAtLeastHalfBrightWithTheDepthStateKept)
{
    // The half size is held between 6 and 24 pixels and width is twice that. Depth 100 gives
    // 150000 / 100 x 4 = 6000, held at 24, so 48 wide; depth 5.0e7 gives 0.012, raised to 6, so 12
    // wide. The shade is the light level but not below 0.5: 0.2 and 0.3 become 0.5, while 0.7
    // stays.
    struct Case {
        const char *name;
        float depth, light;
        uint8_t test, writes;
        float width, shade;
    } cases[] = {
        {"very near, by day", 100.0f, 1.0f, 1, 1, 48.0f, 1.0f},
        {"very far, at night", 5.0e7f, 0.2f, 1, 1, 12.0f, 0.5f},
        {"between, at dusk", 50000.0f, 0.7f, 0, 0, 24.0f, 0.7f},  // 150000 / 50000 x 4 = 12
        {"depth state unknown", 50000.0f, 0.3f, RSTATE_UNKNOWN, RSTATE_UNKNOWN, 24.0f, 0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drawn.clear();
        calls.clear();
        LightLevel = c.light;
        RenderStateCache.depthTest = c.test, RenderStateCache.depthWrites = c.writes;
        // The mode bit and the deferred state are set beforehand so that the checks below prove
        // the call clears them.
        GlowSpriteFlags = GLOW_SPRITE_MODE;
        g_polyDraw.deferredState = 1;
        const float camera[4] = {0.0f, 0.0f, c.depth, c.depth * g_viewParams.depthConstant};
        // A second argument of 1 passes a point already in eye coordinates with its projected
        // depth in the fourth element; the next test passes 0 with a world position, which the
        // call itself makes relative to the eye.
        GlowDrawAtWorld(camera, 1, colour);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].texture, SPRITE_GLOW_TEXTURE);
        EXPECT_EQ(drawn[0].library, SPRITE_GLOW_LIBRARY);
        EXPECT_EQ(drawn[0].renderMode, SPRITE_MODE_GLOW);
        EXPECT_EQ(drawn[0].depthWrites, 0);
        EXPECT_FLOAT_EQ(Width(drawn[0]), c.width);
        EXPECT_FLOAT_EQ(drawn[0].v[0].e[V3D_SHADE], c.shade);
        EXPECT_EQ(GlowSpriteFlags & GLOW_SPRITE_MODE, 0u);
        EXPECT_EQ(g_polyDraw.deferredState, 0);
        // Off before the glow, on again after only what was not off.
        ASSERT_GE(calls.size(), 3u);
        // Both states are switched off in each case, even where they were off already; what the
        // state was before matters just for switching them on again.
        EXPECT_EQ(calls[0], "DepthTestOff");
        EXPECT_EQ(calls[1], "DepthMaskOff");
        EXPECT_EQ(Count("DepthTestOn"), c.test != 0 ? 1 : 0);
        EXPECT_EQ(Count("DepthMaskOn"), c.writes != 0 ? 1 : 0);
        EXPECT_EQ(RenderStateCache.depthTest, c.test != 0 ? 1 : 0);
        EXPECT_EQ(RenderStateCache.depthWrites, c.writes != 0 ? 1 : 0);
    }
}

TEST_F(Glows, AWorldPointIsPlacedRelativeToTheEyeAndAPointAtTheEyeDrawsNothing)
{
    // Floats near 0x10000000 are 32 apart and near 0x20000000 they are 64 apart. 4000 is 125 x 32
    // and 102400 is 1600 x 64, so the sums below lose nothing when they are converted.
    g_viewCore.eyeEwOffset = 0x10000000, g_viewCore.eyeAltitude = 5000, g_viewCore.eyeNsOffset = 0x20000000;
    g_viewCore.ewScaleF = 0.5f;
    // 4000 east (2000 once scaled), 1000 above, 102400 north of the eye (all exact in floats).
    const float world[4] = {(float)(0x10000000 + 4000), 6000.0f, (float)(0x20000000 + 102400), 0.0f};
    GlowDrawAtWorld(world, 0, colour);
    ASSERT_EQ(drawn.size(), 1u);
    float expected[2];
    Screen(2000.0f, 1000.0f, 102400.0f, expected);
    float cx = 0, cy = 0;
    // Dividing by 4 gives the centre for a polygon with its four corners, so the glow has to lie
    // wholly inside the view; clipping would change the corners.
    for (const Vertex3d &v : drawn[0].v) cx += v.e[V3D_X] / 4, cy += v.e[V3D_Y] / 4;
    EXPECT_NEAR(cx, expected[0], 1.0f);
    EXPECT_NEAR(cy, expected[1], 1.0f);

    drawn.clear();
    calls.clear();
    // The difference to the eye is zero here, so there is no depth to divide by; the second point
    // has a negative depth. Both have to be turned away before the depth state is touched.
    const float atEye[4] = {(float)0x10000000, 5000.0f, (float)0x20000000, 0.0f};
    GlowDrawAtWorld(atEye, 0, colour);
    const float behind[4] = {0.0f, 0.0f, -100.0f, -1.0f};
    GlowDrawAtWorld(behind, 1, colour);
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(calls.empty()) << "the depth state is left alone";
}

// The tail's depth m whose approximate length is exactly d.
int32_t TailDepthFor(int32_t d)
{
    // The search starts at d and goes up, so it relies on the approximation not exceeding the true
    // length along one axis. It stops at the first length that reaches d, and the EXPECT reports a
    // d that the approximation steps over.
    int32_t m = d;
    for (;; ++m) {
        const Vec3i v = {0, 0, m};
        const int32_t l = Vec3iApproxLength(&v);
        if (l >= d) {
            EXPECT_EQ(l, d) << "no tail gives the distance exactly";
            return m;
        }
    }
}

TEST_F(Glows, ATracerHasItsLineBeyondTheThresholdAndItsQuadNearerThan0x600000)
{
    // The half width is the distance divided by 128, held between 96 and 5120: 0x20000 gives
    // 0x400, 0xC000 gives 0x180, 80 << 7 gives 80 and is raised to 96, and 0x5FFFFF gives 49151
    // and is cut to 5120. A glow needs the lit and the tracer flag without the burst flag, and
    // glowing lowers the distance from which the line is drawn.
    struct Case {
        const char *name;
        int32_t distance;
        uint8_t flags0, flags1;
        int large;
        bool line, quad, glow;
        float halfWidth;
    } cases[] = {
        {"just nearer than 0x600000", 0x5FFFFF, 0, PROJ_FLAGS1_TRACER, 0, true, true, false, 5120},
        {"at 0x600000", 0x600000, 0, PROJ_FLAGS1_TRACER, 0, true, false, false, 0},
        {"80 << 7: the least half width", 80 << 7, 0, PROJ_FLAGS1_TRACER, 0, false, true, false, 96},
        {"0x20000: half width 0x400", 0x20000, 0, PROJ_FLAGS1_TRACER, 0, true, true, false, 0x400},
        {"0xC000 without a glow: no line", 0xC000, PROJ_FLAGS0_LIT, 0, 0, false, true, false, 0x180},
        {"0xC000 glowing: line from 0x8000", 0xC000, PROJ_FLAGS0_LIT, PROJ_FLAGS1_TRACER, 0, true, true, true,
         0x180},
        {"a burst does not glow", 0xC000, PROJ_FLAGS0_LIT, PROJ_FLAGS1_TRACER | PROJ_FLAGS1_BURST, 0, false, true,
         false, 0x180},
        {"not lit: no glow", 0xC000, 0, PROJ_FLAGS1_TRACER, 1, false, true, false, 0x180},
    };
    const float tracerColour[4] = {0.96f, 0.5f, 0.0f, 1.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drawn.clear();
        calls.clear();
        lines.clear();
        // The quad is queued rather than drawn, so queue 0 is emptied and selected for each case;
        // otherwise the entries of earlier cases would be counted too.
        PolyQueuesReset();
        PolyQueueSelect(0);
        // The first point of TracerPoints is the tail, and the distance is its approximate length.
        // Placing it straight ahead at this depth makes that length exactly the case's distance,
        // which the cases at a threshold need.
        const int32_t m = TailDepthFor(c.distance);
        // Moving sideways: the quad spans up and down.
        TracerPoints = {{0, 0, m}, {800, 0, m}, tracerColour};
        ProjectileRecord &p = ProjectileTable[7];
        p = ProjectileRecord{};
        p.flags[0] = c.flags0, p.flags[1] = c.flags1;
        TracerDraw(&p, c.large, 0);
        EXPECT_EQ(Count("line"), c.line ? 1 : 0);
        const PolyQueue &q = g_polyQueues.queues[0];
        ASSERT_EQ(q.count, c.quad ? 1 : 0);
        if (c.quad) {
            const PolyQueueEntry &e = q.entries[0];
            EXPECT_EQ(e.textureNumber, TRACER_TEXTURE);
            EXPECT_EQ(e.textureLibrary, SPRITE_GLOW_LIBRARY);
            EXPECT_EQ(e.renderMode, SPRITE_MODE_GLOW);
            EXPECT_EQ(e.blend, 1) << "translucent";
            EXPECT_FLOAT_EQ(e.colour[0], tracerColour[0]);
            float lo = e.v[0].sy, hi = lo;
            for (int k = 0; k < e.count; k++) lo = std::fmin(lo, e.v[k].sy), hi = std::fmax(hi, e.v[k].sy);
            // Multiplying by w undoes the perspective division and turns pixels back into world
            // units. Both ends of the tracer lie at the same depth, so the w of one vertex serves
            // for the whole quad; the 1 % allows for rounding.
            const float half = (hi - lo) / 2 * e.v[0].w;
            EXPECT_NEAR(half, c.halfWidth, c.halfWidth * 0.01f);
        }
        // The glow is drawn at once; its quad is the only polygon drawn.
        ASSERT_EQ(drawn.size(), c.glow ? 1u : 0u);
        if (c.glow) {
            EXPECT_EQ(drawn[0].texture, SPRITE_GLOW_TEXTURE);
        }
    }
}

TEST_F(Glows, ALargeTracerGlowIsBiggerAndBiasedFurther)
{
    const float tracerColour[4] = {0.96f, 0.687f, 0.0f, 1.0f};
    float widths[2];
    for (int large = 0; large < 2; large++) {
        drawn.clear();
        calls.clear();
        // At 4000 the tracer is nearer than the 0x8000 from which a glowing one has its line, and
        // its quad waits in the queue, so the glow is the one polygon in drawn.
        TracerPoints = {{0, 0, 4000}, {800, 0, 4000}, tracerColour};
        ProjectileRecord &p = ProjectileTable[3];
        p = ProjectileRecord{};
        p.flags[0] = PROJ_FLAGS0_LIT, p.flags[1] = PROJ_FLAGS1_TRACER;
        TracerDraw(&p, large, 0);
        ASSERT_EQ(drawn.size(), 1u);
        widths[large] = Width(drawn[0]);
        EXPECT_EQ(drawn[0].depthBias, large ? TRACER_GLOW_BIAS_LARGE : TRACER_GLOW_BIAS);
    }
    // Half sizes 20000 / z and 150000 / z plus one, the head pulled 2 % toward the eye.
    EXPECT_EQ(widths[0] / 2, std::lround(20000.0 / (4000 * 0.98)) + 1);
    // The depth is 4000 x 0.98 = 3920. 150000 / 3920 is 38.27, rounded to 38, plus one gives 39;
    // the small glow has 5.10, rounded to 5, plus one gives 6.
    EXPECT_EQ(widths[1] / 2, std::lround(150000.0 / (4000 * 0.98)) + 1);
}

TEST_F(Glows, WithLightsOffATracerLosesItsLightOnceAndDrawsNothing)
{
    const int32_t at[3] = {1000, 2000, 3000};
    const float rgb[3] = {0.96f, 0.5f, 0.0f};
    // The record has to be one of the table and not a local variable, since a light's owner is the
    // index of its projectile in ProjectileTable, as the test of the projectile light checks.
    ProjectileRecord &p = ProjectileTable[11];
    p = ProjectileRecord{};
    p.flags[1] = PROJ_FLAGS1_TRACER;  // not lit: it does not glow
    LightAttachToProjectile(&p, at, rgb);
    ASSERT_NE(p.light, nullptr);
    // Someone else's light takes the next entry.
    ASSERT_NE(LightAdd(2, 5, at, 100, 0, rgb), nullptr);
    ASSERT_EQ(g_lightTable.count, 2);
    TracerPoints = {{0, 0, 50000}, {800, 0, 50000}, nullptr};
    // The last argument of 1 is the lights-off case. The record's pointer is cleared and the
    // removal noted in its flags along with the table entry going, so nothing keeps pointing at an
    // entry that another light may take over.
    TracerDraw(&p, 0, 1);
    EXPECT_EQ(p.light, nullptr);
    EXPECT_TRUE(p.flags[2] & PROJ_FLAGS2_LIGHT_REMOVED);
    EXPECT_EQ(g_lightTable.count, 1);
    // A second removal would bring the count down to 0 and cost the other light its entry, so the
    // call must recognise that this record's light is already gone.
    TracerDraw(&p, 0, 1);
    EXPECT_EQ(g_lightTable.count, 1) << "the other light stays";
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(g_polyQueues.queues[0].count, 0);

    // A glowing tracer keeps its light.
    ProjectileRecord &q = ProjectileTable[12];
    q = ProjectileRecord{};
    q.flags[0] = PROJ_FLAGS0_LIT, q.flags[1] = PROJ_FLAGS1_TRACER;
    LightAttachToProjectile(&q, at, rgb);
    DynLight *kept = q.light;
    TracerDraw(&q, 0, 1);
    EXPECT_EQ(q.light, kept);
    // The two are the other light from above and the one the glowing tracer kept.
    EXPECT_EQ(g_lightTable.count, 2);
}

TEST_F(Glows, AProjectileLightIsAddedAtItsTilePositionAndFollowsIt)
{
    ProjectileRecord &p = ProjectileTable[20];
    p = ProjectileRecord{};
    p.tileX = 100, p.tileZ = 200;
    p.localX = 0x1234, p.altitude = 7000, p.localZ = 0x5678;
    LightAttachToProjectileAbs(&p);
    ASSERT_NE(p.light, nullptr);
    const DynLight &l = *p.light;
    EXPECT_EQ(l.kind, PROJ_LIGHT_KIND);
    EXPECT_EQ(l.owner, 20);
    // A tile is 1 << 22 = 4194304 units wide, so the position is 419430400 + 4660 = 419435060.
    // Tile numbers up to 511 stay within a signed 32-bit integer.
    EXPECT_EQ(l.position[0], (100 << 22) + 0x1234);
    EXPECT_EQ(l.position[1], 7000);
    EXPECT_EQ(l.position[2], (200 << 22) + 0x5678);
    EXPECT_EQ(l.radius, PROJ_LIGHT_RADIUS);
    EXPECT_EQ(l.falloff, 0);
    EXPECT_FLOAT_EQ(l.colour[1], 0.7f);

    // The eye 10000 south of it: the light moves along and the glow is queued after the faces.
    g_viewCore.eyeEwOffset = (100 << 22) + 0x1234;
    g_viewCore.eyeAltitude = 7000;
    g_viewCore.eyeNsOffset = (200 << 22) + 0x5678 - 10000;
    // The record moves after its light was attached, so the light's new position has to come from
    // the record's fields. The eye is now 10500 away, the depth that the glow's size is computed
    // from below.
    p.localZ += 500;
    PolyQueuesReset();
    LightFollowProjectile(&p);
    EXPECT_EQ(p.light->position[2], (200 << 22) + 0x5678 + 500);
    // The mode bit stays set here and the glow waits in the queue, whereas GlowDrawAtWorld draws
    // at once and clears the bit. The fixture therefore zeroes the flags around each test.
    EXPECT_EQ(GlowSpriteFlags & GLOW_SPRITE_MODE, GLOW_SPRITE_MODE);
    ASSERT_EQ(g_polyQueues.queues[0].count, 1);
    const PolyQueueEntry &e = g_polyQueues.queues[0].entries[0];
    EXPECT_EQ(e.depthBias, PROJ_GLOW_BIAS);
    // The expected half width is 8 pixels: 10500 x 0.98 = 10290, 75000 / 10290 is 7.29, rounded to
    // 7, plus one.
    float lo = e.v[0].sx, hi = lo;
    for (int k = 0; k < e.count; k++) lo = std::fmin(lo, e.v[k].sx), hi = std::fmax(hi, e.v[k].sx);
    // Size 75000 at 640 pixels wide, pulled 2 % toward the eye.
    EXPECT_EQ((hi - lo) / 2, std::lround(75000.0 / (10500 * 0.98)) + 1);

    // The point light of the muzzle: inverse-cube over 5000 units.
    const int32_t muzzle[3] = {1, 2, 3};
    const float rgb[3] = {0.96f, 0.5f, 0.0f};
    // The record still has its first light at this point; afterwards its pointer must lead to a
    // light with the muzzle's radius, falloff and position.
    LightAttachToProjectile(&p, muzzle, rgb);
    ASSERT_NE(p.light, nullptr);
    EXPECT_EQ(p.light->radius, PROJ_LIGHT_AT_RADIUS);
    EXPECT_EQ(p.light->falloff, DYN_LIGHT_FALLOFF_CUBE);
    EXPECT_EQ(p.light->position[2], 3);
}

// ---- The terrain point's line -------------------------------------------------------------------

class TerrainGlow : public Glows {
protected:
    // A zone is 45 regions wide: 476 is zone 10 with remainder 26, and 254 is zone 5 with
    // remainder 29. SetUp takes the zones from the quotient and Offset the position within the
    // zone from the remainder.
    const int32_t regionX = 476, regionZ = 254;
    void SetUp() override
    {
        Glows::SetUp();
        // The memory is freed while the region records still hold their contents; they are blanked
        // afterwards, and the one test region is placed into the empty table last.
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        DefaultTerrainCellInit();
        // The heights are the same everywhere in the region, so the ground under the point does
        // not depend on where in its cell it lies. The neighbouring regions stay empty, which the
        // case without a cell uses.
        TestPlaceRegion(1, regionX, regionZ, TestElpWithHeights([](int32_t, int32_t) { return 500.0f; }),
                        REGION_LOADED);
        g_viewCore.eyeEwZone = (uint8_t)(regionX / 45), g_viewCore.eyeNsZone = (uint8_t)(regionZ / 45);
    }
    void TearDown() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        Glows::TearDown();
    }
    int32_t Offset(int32_t region, int32_t cell) const
    {
        return (region % 45) * TERRAIN_REGION_OFFSET_UNITS + cell * TERRAIN_CELL_OFFSET_UNITS + 0x123456;
    }
};

TEST_F(TerrainGlow, TheLineGoesDownToTheGroundUnderHardwareAndToSeaLevelUnderSoftware)
{
    const int32_t x = Offset(regionX, 3), z = Offset(regionZ, 5), altitude = 150000;
    // The expected ground comes from the terrain query instead of a fixed number. The check below
    // keeps it well above 0, so that the two possible line ends can be told apart on the screen.
    const int32_t ground = GetGroundHeight(x, z, g_viewCore.eyeEwZone, g_viewCore.eyeNsZone, nullptr);
    ASSERT_GT(ground, 50000);
    // The eye is 300000 south of the point with the same east offset, so the line stands upright
    // in the middle of the view. Its top is 30000 above the eye, and sea level is 120000 below it.
    g_viewCore.eyeEwOffset = x, g_viewCore.eyeAltitude = 120000, g_viewCore.eyeNsOffset = z - 300000;
    struct Case {
        uint8_t driver;
        int32_t bottom;
    } cases[] = {{DRIVER_D3D, ground}, {DRIVER_GLIDE, ground}, {DRIVER_SOFTWARE, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.driver);
        lines.clear();
        PolyQueuesReset();
        g_driverSwitch.currentDriver = c.driver;
        TerrainPointGlow(x, altitude, z);
        EXPECT_EQ(g_polyQueues.queues[0].count, 1) << "the glow";
        ASSERT_EQ(lines.size(), 1u);
        float top[2], bottom[2];
        Screen(0.0f, (float)(altitude - 120000), 300000.0f, top);
        Screen(0.0f, (float)(c.bottom - 120000), 300000.0f, bottom);
        EXPECT_NEAR(lines[0].x0, top[0], 1.0f);
        EXPECT_NEAR(lines[0].y0, top[1], 1.0f);
        EXPECT_NEAR(lines[0].x1, bottom[0], 1.0f);
        EXPECT_NEAR(lines[0].y1, bottom[1], 1.0f);
    }
    // No cell under the point: the glow only.
    lines.clear();
    g_driverSwitch.currentDriver = DRIVER_D3D;
    // Region 477 lies in the same zone with remainder 27, next to the placed one, and has no
    // terrain data to take a ground height from.
    TerrainPointGlow(Offset(regionX + 1, 3), altitude, z);
    EXPECT_TRUE(lines.empty());
}

// ---- Waypoint markers -----------------------------------------------------------------------------

// A mission image of the header, the navigation table right behind it and the names after it.
struct Waypoint {
    uint16_t reference;  // NAV_REF_FIXED for a point with a position
    int32_t ew, altitude, ns;
    uint8_t flags, kind;
    const char *name;    // null: the name offset points past the image
};

std::vector<uint8_t> WaypointImage(const std::vector<Waypoint> &points, bool endMark)
{
    // The table has 32 bytes per point plus one more entry for the end mark, followed by 8 bytes
    // per name. For two points the names start 96 bytes after the table and the image ends 16
    // bytes later.
    const uint32_t table = MHDR_BYTES, names = table + 32 * (uint32_t)(points.size() + 1);
    std::vector<uint8_t> img(names + 8 * points.size(), 0);
    const int32_t at = (int32_t)table;
    // The header field holds the table's place as a byte offset from the start of the image, not
    // as a pointer; the name offsets count from the same start.
    std::memcpy(&img[MHDR_NAV_TABLE], &at, 4);
    for (size_t i = 0; i < points.size(); i++) {
        const Waypoint &w = points[i];
        NavPointRecord r{};
        r.number = (int32_t)i;
        r.reference = w.reference;
        r.b = w.ew, r.a = w.ns, r.altitude = w.altitude;
        r.flags = w.flags, r.kind = w.kind;
        r.nameOffset = w.name ? names + 8 * (uint32_t)i : 0x7FFFFFF0u;
        // The name is copied without a terminator. Shorter names are followed by the zeros the
        // image was filled with, but one of 8 characters, such as ALPHA12X, fills its slot
        // completely; a longer one would run into the next.
        if (w.name) std::memcpy(&img[names + 8 * i], w.name, std::strlen(w.name));
        std::memcpy(&img[table + 32 * i], &r, sizeof r);
    }
    // The end mark is a -1 in the first four bytes of the entry after the last point.
    if (endMark) {
        const int32_t end = -1;
        std::memcpy(&img[table + 32 * points.size()], &end, 4);
    } else {
        // This cuts off the names as well, so the name offsets then point past the image and those
        // waypoints count as unnamed.
        img.resize(table + 32 * points.size());  // the list runs to the image's end
    }
    return img;
}

class Waypoints : public Glows {
protected:
    WorldDataFilesRec savedFiles = WorldDataFiles;
    std::vector<uint8_t> image;
    void SetUp() override
    {
        Glows::SetUp();
        EditorActive = 1;
        EditWaypointDisplay = 1;
        EditMapView = 0;
    }
    void TearDown() override
    {
        // The globals point into the image member, so they are put back here, before the fixture
        // and its image are destroyed.
        WorldDataFiles = savedFiles;
        EditorActive = EditWaypointDisplay = EditMapView = 0;
        Glows::TearDown();
    }
    void Install(const std::vector<Waypoint> &points, bool endMark = true)
    {
        // WorldDataFiles gets just the address, so the image must stay in the member. Installing
        // again may move the bytes, which is why pointer and size are set anew each time.
        image = WaypointImage(points, endMark);
        WorldDataFiles.missionData = image.data();
        WorldDataFiles.missionDataSize = (int32_t)image.size();
    }
    static int Glowed() { return g_polyQueues.queues[0].count; }
};

TEST_F(Waypoints, NothingIsDrawnWithTheEditorOffOrItsDisplayOff)
{
    Install({{NAV_REF_FIXED, 0, 0, 100000, 0, 0, "ALPHA"}, {NAV_REF_FIXED, 5000, 0, 100000, 0, 0, "BRAVO"}});
    for (int editor = 0; editor < 2; editor++) {
        // The two passes are editor off with the display on, then editor on with the display off;
        // either one must be enough to suppress all output, including the closing bias call.
        EditorActive = (uint8_t)editor;
        EditWaypointDisplay = (uint8_t)!editor;
        calls.clear();
        TargetMarkerDraw();
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(Glowed(), 0);
    }
}

TEST_F(Waypoints, WaypointsWithAPositionAreGlowedNamedAndJoinedInOrder)
{
    HudTextColour = 0x1234;
    g_viewCore.eyeAltitude = 20000;
    Install({
        {NAV_REF_FIXED, -20000, 30000, 200000, 0, 1, "ALPHA12X"},  // 7 of the 8 characters shown
        {5, 0, 0, 0, 0, 0, "OBJECT"},                              // tied to an object: no position
        {NAV_REF_FIXED, 20000, 10000, 200000, 0x04, 0, "CHARLIE"},
        {NAV_REF_FIXED, 0, 20000, 250000, 0, 1, nullptr},           // its name lies past the image
        {NAV_REF_FIXED, 0, 50000, 250000, 0, 2, "ECHO"},
    });
    TargetMarkerDraw();
    // Four of the five points glow: the one tied to an object is passed over, while the one with
    // an unreadable name still gets its marker and its line.
    EXPECT_EQ(Glowed(), 4);
    EXPECT_EQ(texts, (std::vector<std::string>{"ALPHA12", "CHARLIE", "ECHO"}));
    EXPECT_EQ(G2dTextState.colour2d, 0x1234u);
    // The frame buffer is locked once for each name that is drawn, so the waypoint without a
    // readable name takes no lock.
    EXPECT_EQ(Count("LfbLock"), 3);
    EXPECT_EQ(Count("LfbUnlock"), 3);
    // The first and the third are joined directly, then the third, the fourth and the fifth.
    ASSERT_EQ(lines.size(), 3u);
    float a[2], c[2], d[2];
    // The altitudes are relative to the eye at 20000: ALPHA at 30000 is 10000 above it, CHARLIE at
    // 10000 is 10000 below, and the unnamed point is level with it.
    Screen(-20000.0f, 10000.0f, 200000.0f, a);
    Screen(20000.0f, -10000.0f, 200000.0f, c);
    Screen(0.0f, 0.0f, 250000.0f, d);
    EXPECT_NEAR(lines[0].x0, a[0], 1.0f);
    EXPECT_NEAR(lines[0].y0, a[1], 1.0f);
    EXPECT_NEAR(lines[0].x1, c[0], 1.0f);
    EXPECT_NEAR(lines[0].y1, c[1], 1.0f);
    EXPECT_NEAR(lines[1].x1, d[0], 1.0f);
    // Each line in the colour of the waypoint it goes to: highlighted, kind 1, another kind.
    const int colourOf[3] = {2, 0, 1};
    for (int k = 0; k < 3; k++) {
        const float *expected = GlowLineColours[colourOf[k]];
        EXPECT_FLOAT_EQ(lines[k].r, expected[0]);
        EXPECT_FLOAT_EQ(lines[k].g, expected[1]);
        EXPECT_FLOAT_EQ(lines[k].b, expected[2]);
    }
    // The depth test is off only around each name, the lines are biased by 3, and 0 is last.
    EXPECT_EQ(Count("DepthBias 3"), 3);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "DepthBias 0");
    EXPECT_EQ(RenderStateCache.depthTest, 1);
    for (size_t i = 0; i + 1 < calls.size(); i++)
        if (calls[i] == "LfbLock") {
            // Nothing may come between switching the test off and taking the lock.
            EXPECT_EQ(calls[i - 1], "DepthTestOff");
        }
}

TEST_F(Waypoints, TheMapViewPutsThemAtAltitudeZero)
{
    g_viewCore.eyeAltitude = 50000;
    EditMapView = 1;
    Install({{NAV_REF_FIXED, 0, 40000, 200000, 0, 0, "A"}, {NAV_REF_FIXED, 10000, 40000, 200000, 0, 0, "B"}});
    TargetMarkerDraw();
    ASSERT_EQ(lines.size(), 1u);
    float a[2];
    // The waypoint's own altitude of 40000 would place it 10000 below the eye; at altitude zero it
    // is 50000 below.
    Screen(0.0f, -50000.0f, 200000.0f, a);
    EXPECT_NEAR(lines[0].y0, a[1], 1.0f);
}

TEST_F(Waypoints, AnEmptyListOrOneWithoutItsEndMarkEndsWithTheBiasAtZero)
{
    Install({});
    TargetMarkerDraw();
    // With no points at all, the closing bias call is still made and is the single call, so later
    // drawing does not inherit a bias.
    EXPECT_EQ(calls, (std::vector<std::string>{"DepthBias 0"}));

    calls.clear();
    // Without the end mark the image stops right after the second record, so the walk has to stop
    // by the image's size instead of reading on.
    Install({{NAV_REF_FIXED, 0, 0, 200000, 0, 0, "ONE"}, {NAV_REF_FIXED, 9000, 0, 200000, 0, 0, "TWO"}}, false);
    TargetMarkerDraw();
    EXPECT_EQ(Glowed(), 2);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(calls.back(), "DepthBias 0");
}

}  // namespace

// ---- Pictures -----------------------------------------------------------------------------------

namespace {

// A tracer (glow, line and quad) and three waypoint markers drawn by the Direct3D stand-in into
// the 640 x 480 view with the sample world's glow, tracer and HUD-font textures; the 160 x 120
// middle of each picture matches its reference (tests/render/data/glows_*.txt;
// ZR4_UPDATE_GOLDEN=1 writes them anew) and nothing is drawn outside it.
class GlowPictures : public D3dTest {
protected:
    // The cut-out is centred: (640 - 160) / 2 = 240 and (480 - 120) / 2 = 180.
    static constexpr int kWidth = 160, kHeight = 120, kLeft = 240, kTop = 180;
    std::vector<TexSlot> slots = std::vector<TexSlot>(41);
    std::vector<MkwImageFile> images = MkwEffectImages();
    std::vector<G2dBitmap> bitmaps;
    TfdFont *font = nullptr;
    ViewCoreParams savedCore = g_viewCore;
    G2dTextStateRec savedText = G2dTextState;
    WorldDataFilesRec savedFiles = WorldDataFiles;
    DriverSwitchState savedSwitch = g_driverSwitch;
    DriverVect savedDriver = g_driverVect;
    ViewParams savedView = g_viewParams;
    ScreenMetricsRec savedMetrics = ScreenMetrics;
    uint8_t savedDirect = RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX];
    std::vector<uint8_t> image;

    void SetUp() override
    {
        D3dTest::SetUp();
        TexSlotArraySet(SPRITE_GLOW_LIBRARY, slots.data(), 40);
        // Sized once here, so the bitmaps whose addresses Begin hands to the driver are not moved
        // by later growth.
        bitmaps.resize(images.size());
    }
    void TearDown() override
    {
        if (font) FontFree(font);
        FontState.font = nullptr;
        // The context is null when the driver could not be opened, and then there are no textures
        // to free. Otherwise they are freed while both the driver and the slot array are still in
        // place.
        if (g_d3d.D3dContext)
            for (int id : {13, 14, 15, TRACER_TEXTURE - 1, SPRITE_GLOW_TEXTURE - 1})
                FreeTexture_D3D(SPRITE_GLOW_LIBRARY, id);
        TexSlotArraySet(SPRITE_GLOW_LIBRARY, nullptr, 0);
        g_viewCore = savedCore;
        G2dTextState = savedText;
        WorldDataFiles = savedFiles;
        EditorActive = EditWaypointDisplay = 0;
        GlowSpriteFlags = 0;
        TracerPoints = TracerPointsRec{};
        D3dTest::TearDown();
        // The driver table and switch are put back after the base class has finished, so its own
        // clean-up still runs with the driver of the test.
        g_driverSwitch = savedSwitch;
        g_driverVect = savedDriver;
        g_viewParams = savedView;
        ScreenMetrics = savedMetrics;
        RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = savedDirect;
        PolyQueuesReset();
    }
    // The driver at display mode 0, the textures the pictures use registered, the HUD font
    // selected, the view and the eye at the origin looking north, and the buffer cleared.
    void Begin(void)
    {
        // A failed ASSERT leaves Begin but not the test that called it, so the callers check
        // HasFatalFailure before they draw.
        ASSERT_EQ(Open(0), 0);
        // Slot numbers count from 0 while the texture numbers on polygons count from 1, hence the
        // - 1.
        for (int id : {13, 14, 15, TRACER_TEXTURE - 1, SPRITE_GLOW_TEXTURE - 1}) {
            const MkwImageFile &f = images[(size_t)id];
            // The bytes per pixel follow from the amount of data: 8192 bytes for a side of 64 are
            // 2 per pixel, which makes a row of 128 bytes. This needs the data to hold exactly one
            // square image.
            const int32_t bytes = (int32_t)(f.pixels.size() / ((size_t)f.side * f.side));
            bitmaps[(size_t)id] = G2dBitmap{f.side, f.side, f.side * bytes, f.format, 0,
                                            const_cast<uint8_t *>(f.pixels.data()), 1, 0};
            ASSERT_EQ(g_driverVect.RegisterTexture(SPRITE_GLOW_LIBRARY, id, 0, &bitmaps[(size_t)id], nullptr), 0)
                << f.name;
        }
        const MkwTfdFontData &hud = MkwTfdFonts()[1];
        TestWriteFile(dir + "HUDFONT1.TFD", std::string(hud.tfd.begin(), hud.tfd.end()));
        int32_t sum = 0;
        font = FontLoadTfd((dir + "HUDFONT1.TFD").c_str(), 15, &sum);
        ASSERT_NE(font, nullptr);
        Target2d(640, 480);
        FontStateReset();
        FontSelect(font);
        G2dTextState.textRowTop = 0, G2dTextState.textRowBottom = 479;
        g_viewParams.width = 640, g_viewParams.height = 480, g_viewParams.left = g_viewParams.top = 0;
        // Both calls take no arguments and work from the global view, so the rectangle has to be
        // set before them.
        ViewportSetup();
        ClipInitMasks();
        Mat4f &m = g_viewParams.viewMatrixF;
        m = Mat4f{};
        m.e[0] = m.e[5] = m.e[10] = m.e[15] = 1.0f;
        g_viewCore.eyeEwOffset = g_viewCore.eyeAltitude = g_viewCore.eyeNsOffset = 0;
        g_viewCore.eyeEwZone = g_viewCore.eyeNsZone = 0;
        g_viewCore.ewScaleF = 1.0f;
        PolyQueuesReset();
        PolyQueueSelect(0);
        GlowSpriteFlags = 0;
        // End takes a pixel other than 0 as drawn, so the background must be exactly 0.
        ClearBack(0);
        // The scene stays open when Begin returns; End closes it, and everything a test draws has
        // to fall in between.
        g_driverVect.SceneBegin();
        g_driverVect.DepthTestOff();
        g_driverVect.FogOff();
        g_driverVect.CullOff();
    }
    // The queued glows and quads drawn, the scene ended, and the picture compared.
    void End(const std::string &name, int leastLit)
    {
        // Glows and quads that are still queued reach the picture here, so this has to come before
        // the scene is ended.
        PolyQueueFlush0();
        g_driverVect.SceneEnd();
        const std::vector<uint16_t> all = driverpic::ReadBackD3D(640, 480);
        std::vector<uint16_t> px((size_t)kWidth * kHeight);
        int lit = 0, outside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (all[(size_t)y * 640 + x] && (x < kLeft || x >= kLeft + kWidth || y < kTop || y >= kTop + kHeight))
                    ++outside;
        // The reference covers just the cut-out, so a stray pixel elsewhere would go unnoticed
        // without this count.
        EXPECT_EQ(outside, 0);
        std::string text = name + " " + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Pixel (0, 0) of the cut-out is pixel (240, 180) of the screen.
                const uint16_t p = px[(size_t)y * kWidth + x] = all[(size_t)(y + kTop) * 640 + x + kLeft];
                if (!p) continue;
                ++lit;
                char line[32];
                snprintf(line, sizeof line, "%d %d %04x\n", x, y, p);
                // The reference lists the lit pixels alone, one per row as x, y and the 16-bit
                // value in hex, after a first row with the name and size. Black pixels are implied
                // by their absence.
                text += line;
            }
        std::string tga(18, '\0');
        // An uncompressed true-colour TGA header with 24 bits per pixel and the first row at the
        // top. Width and height are written to their low bytes only, so neither may exceed 255.
        tga[2] = 2, tga[12] = (char)kWidth, tga[14] = (char)kHeight, tga[16] = 24, tga[17] = 0x20;
        // TGA stores blue, green, red. The 5-6-5 value is widened by shifting: 0x07E0 gives blue
        // 0, green 63 << 2 = 252 and red 0.
        for (uint16_t p : px) tga += (char)((p & 0x1F) << 3), tga += (char)(((p >> 5) & 0x3F) << 2), tga += (char)((p >> 11) << 3);
        TestWriteFile(dir + name + ".tga", tga);
        const std::string golden = std::string(ZR4_SOURCE_DIR) + "/tests/render/data/" + name + ".txt";
        const char *update = getenv("ZR4_UPDATE_GOLDEN");
        // When the reference is rewritten, the comparison that follows reads back the same text
        // and passes, so such a run says nothing about a change in the picture.
        if (update && update[0] == '1') TestWriteFile(golden, text);
        EXPECT_TRUE(TestReadFile(golden) == text) << "differs from " << golden << "; see " << dir << name << ".tga";
        // This holds in an updating run too, and keeps an empty or nearly black picture from
        // passing as a reference.
        EXPECT_GT(lit, leastLit);
    }
};

TEST_F(GlowPictures, ATracerWithItsGlowLineAndQuad)
{
    Begin();
    if (HasFatalFailure()) return;
    static const float orange[4] = {0.96f, 0.5f, 0.0f, 1.0f};
    // A glowing round crossing the view up and to the right at about 40000: its glow, its line
    // (beyond 0x8000) and its quad of half width 312.
    TracerPoints = {{-6000, -2000, 40000}, {5000, 1500, 36000}, orange};
    ProjectileRecord &p = ProjectileTable[0];
    p = ProjectileRecord{};
    p.flags[0] = PROJ_FLAGS0_LIT, p.flags[1] = PROJ_FLAGS1_TRACER;
    TracerDraw(&p, 0, 0);
    // The glow and the line have been drawn by now; the quad alone is waiting, and End flushes it.
    EXPECT_EQ(g_polyQueues.queues[0].count, 1) << "the quad";
    End("glows_tracer", 150);
}

TEST_F(GlowPictures, ThreeWaypointMarkersWithTheirNamesAndLines)
{
    Begin();
    if (HasFatalFailure()) return;
    HudTextColour = 0x07E0;
    // Seen from 40000 the markers lie 2500 below, 4000 above and 2000 below the eye, at depths of
    // 30000, 35000 and 25000, which keeps them and their names inside the compared middle of the
    // view.
    g_viewCore.eyeAltitude = 40000;
    image = WaypointImage({{NAV_REF_FIXED, -4500, 37500, 30000, 0, 1, "WP1"},
                           {NAV_REF_FIXED, 1000, 44000, 35000, 0x04, 0, "WP2"},
                           {NAV_REF_FIXED, 3000, 38000, 25000, 0, 0, "WP3"}},
                          true);
    WorldDataFiles.missionData = image.data();
    WorldDataFiles.missionDataSize = (int32_t)image.size();
    EditorActive = EditWaypointDisplay = 1;
    TargetMarkerDraw();
    EXPECT_EQ(g_polyQueues.queues[0].count, 3) << "the glows";
    End("glows_waypoints", 150);
}

}  // namespace
