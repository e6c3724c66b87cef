// Billboards: the quad's corners, state and depth writes, the puff's grid (flat at a bulge of 0,
// its middle pulled toward the eye otherwise), the axes of a point straight above the eye, the
// world-position conversion across a zone and across the east-west wrap, the glow sprite in the
// glow-sprite mode, and the far-scene sprite's colour buffer.
#include "render/billboards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/viewcore.h"
#include "render/modelface.h"
#include "render/sprites.h"
#include "tests/render/poly_recorder.h"

namespace {

using polyrec::calls;
using polyrec::drawn;

const float kColour[4] = {0.25f, 0.5f, 0.75f, 0.0f};

class Billboards : public ::testing::Test {
protected:
    polyrec::Recorder rec;
    ViewCoreParams savedView = g_viewCore;
    void SetUp() override
    {
        Mat4f &m = g_viewParams.viewMatrixF;
        m = Mat4f{};
        m.e[0] = m.e[5] = m.e[10] = m.e[15] = 1.0f;
        GlowSpriteFlags = 0;
        g_faceDraw.worldFixed = 0;
    }
    void TearDown() override
    {
        g_viewCore = savedView;
        GlowSpriteFlags = 0;
    }
    static float Sx(const Vertex3d &v) { return v.e[V3D_X]; }
    static float Sy(const Vertex3d &v) { return v.e[V3D_Y]; }
};

TEST_F(Billboards, AFlatQuadFacesTheEyeInTheBlendStateWithDepthWritesLeftOff)
{
    const float p[3] = {0.0f, 0.0f, 100000.0f};  // straight ahead
    BillboardDraw(p, 11, 19, 2, 50000.0f, kColour, 0.6f);
    ASSERT_EQ(drawn.size(), 1u);
    const polyrec::Drawn &d = drawn[0];
    EXPECT_EQ(d.renderMode, 11);
    EXPECT_EQ(d.texture, 19);
    EXPECT_EQ(d.library, 2);
    EXPECT_EQ(d.blend, 1) << "drawn at once with the blend flag";
    EXPECT_EQ(d.depthWrites, 0);
    EXPECT_EQ(ScenePolyState.translucentQueue, 0) << "the flag is cleared after";
    EXPECT_EQ(RenderStateCache.depthWrites, 0) << "and depth writes stay off";
    EXPECT_EQ(calls.front(), "DepthMaskOff");
    ASSERT_EQ(d.count, 4u);
    // The edge is size x 0.037 = 1850 units; every vertex has the colour and the opacity.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vertex3d &v : d.v) {
        minX = std::fmin(minX, Sx(v)), maxX = std::fmax(maxX, Sx(v));
        minY = std::fmin(minY, Sy(v)), maxY = std::fmax(maxY, Sy(v));
        EXPECT_FLOAT_EQ(v.e[V3D_R], 0.25f);
        EXPECT_FLOAT_EQ(v.e[V3D_B], 0.75f);
        EXPECT_FLOAT_EQ(v.e[V3D_SHADE], 0.6f);
    }
    EXPECT_NEAR(maxX - minX, maxY - minY, 0.5f) << "square on the screen";
    EXPECT_GT(maxX - minX, 5.0f);
    EXPECT_NEAR((maxX + minX) / 2, (float)g_viewParams.screenCentreX, 0.5f);

    // With depth writes already off nothing switches them.
    calls.clear();
    BillboardDraw(p, 11, 19, 2, 50000.0f, kColour, 0.6f);
    EXPECT_EQ(calls, std::vector<std::string>{"poly 19"});
}

TEST_F(Billboards, APuffOfBulgeZeroIsTheFlatQuadIn16SubQuadsAndABulgePullsItsMiddleNearer)
{
    const float p[3] = {3000.0f, -2000.0f, 100000.0f};
    BillboardDraw(p, 11, 37, 2, 60000.0f, kColour, 1.0f);
    ASSERT_EQ(drawn.size(), 1u);
    const std::vector<Vertex3d> flat = drawn[0].v;
    drawn.clear();
    BillboardPuffDraw(p, 11, 37, 2, 60000.0f, kColour, 1.0f, 0.0f);
    ASSERT_EQ(drawn.size(), 16u);
    for (const polyrec::Drawn &d : drawn) {
        EXPECT_EQ(d.texture, 37);
        EXPECT_EQ(d.blend, 1);
        EXPECT_EQ(d.count, 4u);
    }
    // Sub-quads row by row: the corners of the whole grid are the flat quad's corners.
    auto near = [](const Vertex3d &a, const Vertex3d &b) {
        return std::fabs(a.e[V3D_X] - b.e[V3D_X]) < 0.01f && std::fabs(a.e[V3D_Y] - b.e[V3D_Y]) < 0.01f &&
               std::fabs(a.e[V3D_Z] - b.e[V3D_Z]) < 0.01f;
    };
    EXPECT_TRUE(near(drawn[0].v[0], flat[0]));
    EXPECT_TRUE(near(drawn[12].v[1], flat[1]));
    EXPECT_TRUE(near(drawn[15].v[2], flat[2]));
    EXPECT_TRUE(near(drawn[3].v[3], flat[3]));
    EXPECT_FLOAT_EQ(drawn[5].v[0].e[V3D_U], 0.25f);
    EXPECT_FLOAT_EQ(drawn[5].v[0].e[V3D_V], 0.25f);
    EXPECT_FLOAT_EQ(drawn[15].v[2].e[V3D_U], 1.0f);
    // The middle grid point (corner 2 of sub-quad (1, 1)) lies in the flat quad's plane...
    const float flatMiddleZ = (flat[0].e[V3D_Z] + flat[2].e[V3D_Z]) / 2;
    EXPECT_NEAR(drawn[5].v[2].e[V3D_Z], flatMiddleZ, 0.05f);
    // ...and a bulge of 1 pulls it toward the eye, the corners away from it.
    drawn.clear();
    BillboardPuffDraw(p, 11, 37, 2, 60000.0f, kColour, 1.0f, 1.0f);
    ASSERT_EQ(drawn.size(), 16u);
    EXPECT_LT(drawn[5].v[2].e[V3D_Z], flatMiddleZ - 100.0f);
    EXPECT_GT(drawn[0].v[0].e[V3D_Z], flat[0].e[V3D_Z]);
}

TEST_F(Billboards, APointStraightAboveOrBelowTheEyeKeepsItsArea)
{
    for (float y : {50000.0f, -50000.0f}) {
        const float p[3] = {0.0f, y, 0.0f};
        float a[3], b[3];
        BillboardAxes(p, 100.0f, a, b);
        const float cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        EXPECT_NEAR(std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]), 10000.0f, 1.0f) << y;
        EXPECT_NEAR(std::fabs(a[0]), 100.0f, 1e-3f) << "the east axis";
    }
    // Elsewhere A is horizontal and across the line of sight, B across both.
    const float p[3] = {3000.0f, 4000.0f, 12000.0f};
    float a[3], b[3];
    BillboardAxes(p, 10.0f, a, b);
    EXPECT_FLOAT_EQ(a[1], 0.0f);
    EXPECT_NEAR(a[0] * p[0] + a[2] * p[2], 0.0f, 1e-2f);
    EXPECT_NEAR(b[0] * p[0] + b[1] * p[1] + b[2] * p[2], 0.0f, 1.0f);
    EXPECT_NEAR(std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]), 10.0f, 1e-3f);
}

TEST_F(Billboards, WorldPositionsAcrossAZoneAndAcrossTheWrap)
{
    const int32_t kZone = 0x5A000000;
    struct Case {
        uint8_t eyeEw, eyeNs, ew, ns;
        int32_t offset;  // of the position, east-west and north-south alike
        float east, north;
    } cases[] = {
        {3, 4, 3, 4, 0x1000100, 256.0f, 256.0f},                     // the same zones
        {3, 4, 4, 4, 0x1000100 - kZone, 256.0f, 256.0f - kZone},     // one zone east: the same point
        {15, 4, 0, 4, 0x1000100 - kZone, 256.0f, 256.0f - kZone},    // east across the wrap
        {0, 4, 15, 4, 0x1000100 + kZone / 2, 256.0f - kZone / 2, 256.0f + kZone / 2},  // west across it
        {3, 4, 3, 5, 0x1000100 - kZone, 256.0f - kZone, 256.0f},     // one zone north
    };
    for (const Case &c : cases) {
        g_viewCore.eyeEwZone = c.eyeEw, g_viewCore.eyeNsZone = c.eyeNs;
        g_viewCore.eyeEwOffset = g_viewCore.eyeNsOffset = 0x1000000;
        g_viewCore.eyeAltitude = 1000;
        g_viewCore.ewScaleF = 0.5f;
        const double at[3] = {(double)c.offset, 3000.0, (double)c.offset};
        float out[3];
        BillboardEyeRelative(c.ew, c.ns, at, out);
        EXPECT_FLOAT_EQ(out[0], c.east * 0.5f) << (int)c.eyeEw << " " << (int)c.ew;
        EXPECT_FLOAT_EQ(out[1], 2000.0f);
        EXPECT_FLOAT_EQ(out[2], c.north) << (int)c.eyeNs << " " << (int)c.ns;
    }
    // A puff one zone east, just ahead, is drawn in front of the eye (on the screen).
    g_viewCore.eyeEwZone = 15, g_viewCore.ewScaleF = 1.0f;
    const double ahead[3] = {(double)(0x1000000 - kZone), 1000.0, (double)(0x1000000 + 100000)};
    BillboardPuffAtWorld(0, 4, ahead, 2, 19, 11, 40000.0f, kColour, 1.0f, 1.0f);
    EXPECT_EQ(drawn.size(), 16u);
}

TEST_F(Billboards, TheGlowSpriteModeDrawsAGlowAndTheFarSceneSpriteUnpacksItsColour)
{
    g_viewCore = ViewCoreParams{};
    g_viewCore.ewScaleF = 1.0f;
    const double at[3] = {0.0, 0.0, 100000.0};
    GlowSpriteFlags |= GLOW_SPRITE_MODE;
    BillboardDrawAtWorld(0, 0, at, 2, 33, 5, 5000.0f, kColour, 1.0f);
    EXPECT_TRUE(drawn.empty()) << "a glow sprite is queued in this mode";
    EXPECT_EQ(g_polyQueues.queues[0].count, 1);
    GlowSpriteFlags = 0;

    const int32_t p[3] = {0, 0, 100000};
    float colour[3] = {0.1f, 0.2f, 0.3f};
    g_polyDraw.renderMode = 5, g_polyDraw.textureNumberPlusOne = 30, g_polyDraw.textureLibrary = 2;
    SceneSpriteDraw(p, 5000.0f, 0xFF804000u, colour, 2);
    EXPECT_NEAR(colour[0], 255.0f / 265.0f, 1e-5f);
    EXPECT_NEAR(colour[1], 128.0f / 265.0f, 1e-5f);
    EXPECT_NEAR(colour[2], 64.0f / 265.0f, 1e-5f);
    ASSERT_EQ(drawn.size(), 1u);
    // Mode 1: a billboard in the current state, the colour buffer as it was.
    drawn.clear();
    g_polyDraw.renderMode = 11, g_polyDraw.textureNumberPlusOne = 30, g_polyDraw.textureLibrary = 2;
    float kept[3] = {0.1f, 0.2f, 0.3f};
    SceneSpriteDraw(p, 5000.0f, 0xFF804000u, kept, 1);
    EXPECT_FLOAT_EQ(kept[0], 0.1f);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, 30);
    EXPECT_EQ(drawn[0].renderMode, 11);
    EXPECT_EQ(drawn[0].blend, 1);
}

}  // namespace
