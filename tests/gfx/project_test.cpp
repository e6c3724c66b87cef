// Point projection, markers, glows and symbol lines: the projection examples, the visibility
// cones, points behind the eye, the marker kinds and the one-pixel symbol line.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "gfx/clip.h"
#include "gfx/polydraw.h"
#include "gfx/project.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "gfx_test_target.h"

namespace {

struct Calls {
    int put, wide, big, lock, unlock, probe, testOff, testOn, argb, line, spans;
    int probeResult;
    int lx, ly, lx2, ly2;
};
Calls g_calls;

struct ProjectFixture : ::testing::Test {
    void SetUp() override {
        g_calls = {};
        g_driverVect = g_driverNoopSet;
        g_driverVect.PixelPut = [](int, int) { return ++g_calls.put, 0; };
        g_driverVect.PixelPutWideChecked = [](int, int *) { return ++g_calls.wide, 0; };
        g_driverVect.PixelPutBigChecked = [](int, int *y) { return ++*y, ++g_calls.big, 0; };
        g_driverVect.LfbLockDepthRead = [] { return ++g_calls.lock, 0; };
        g_driverVect.LfbUnlock = [] { return ++g_calls.unlock, 0; };
        g_driverVect.DepthProbe = [](int, int, int, int) { return ++g_calls.probe, g_calls.probeResult; };
        g_driverVect.DepthTestOff = [] { ++g_calls.testOff; };
        g_driverVect.DepthTestOn = [] { ++g_calls.testOn; };
        g_driverVect.ColorSetArgb = [] { ++g_calls.argb; };
        g_driverVect.DepthSpanCount = [](int, int, int) { ++g_calls.spans; };
        g_driverVect.G2dLineDrawFaded = [](int x, int y, int x2, int y2) {
            ++g_calls.line;
            g_calls.lx = x, g_calls.ly = y, g_calls.lx2 = x2, g_calls.ly2 = y2;
        };
        // 640 x 480 at (0, 0); the clipper's constants describe the same projection.
        ViewParams &p = g_viewParams;
        p = ViewParams{};
        p.width = 640, p.height = 480, p.left = 0, p.right = 640, p.top = 0, p.bottom = 479;
        p.aspect = (480 << 16) / 640;
        p.focal = 320, p.centreOffsetX = 0, p.centreY = 320, p.offsetY = 239;
        p.clipAspect = p.aspect;
        g_g2dClip = {0, 640, 0, 479};
        g_polyClipModes = {};
        g_polyDraw = PolyDrawState{};
        g_rasterLists.current = &g_rasterLists.lists[0];
        ViewDepthShift = 0;
        PolyShadeByte = 0;
        ModelScaleWord = 0;
        g_displayMode.current = 1;
    }
};

TEST_F(ProjectFixture, ProjectionExamples) {
    struct Case { int x, y, z, sx, sy; } cases[] = {
        {0, 0, 320, 320, 239},     // straight ahead: (left + W / 2, Yc)
        {100, 0, 320, 420, 239},
        {-100, 0, 320, 220, 239},
        {0, 100, 320, 320, 139},
        {1, 0, 640, 321, 239},     // q = 1: rounded away from zero
        {-1, 0, 640, 319, 239},
    };
    for (const Case &c : cases) {
        int16_t sx = 0, sy = 0;
        ASSERT_EQ(G2dPointProject(c.x, c.y, c.z, &sx, &sy), 1);
        EXPECT_EQ(sx, c.sx) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(sy, c.sy) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(ProjectedPoint.x, c.sx);
    }
    // The window's origin moves the point; Yc follows the top.
    g_viewParams.left = 80, g_viewParams.top = 60;
    int16_t sx, sy;
    G2dPointProject(0, 0, 320, &sx, &sy);
    EXPECT_EQ(sx, 400);
    EXPECT_EQ(sy, 299);
}

TEST_F(ProjectFixture, ConesOfTheEntries) {
    int16_t sx, sy;
    // x = 2z: outside the pyramid, inside the four-times cone.
    EXPECT_EQ(G2dPointProject(640, 0, 320, &sx, &sy), 1);
    EXPECT_EQ(sx, 320 + 640);
    EXPECT_EQ(G2dPointMarkerDraw(640, 0, 320, 0), 0);
    EXPECT_EQ(ProjectedPoint.x, -1);
    EXPECT_EQ(ProjectedPoint.y, -1);
    EXPECT_EQ(g_calls.put, 0);
    EXPECT_EQ(G2dPointProject(4 * 320, 0, 320, &sx, &sy), 0);
    EXPECT_EQ(sx, G2D_POINT_HIDDEN);
    EXPECT_EQ(sy, G2D_POINT_HIDDEN);
    // Behind the eye or at it: never visible.
    for (int z : {0, -1, -320}) {
        ProjectedPoint = {7, 7};
        EXPECT_EQ(G2dPointProject(0, 0, z, &sx, &sy), 0) << z;
        EXPECT_EQ(G2dPointMarkerProject(0, 0, z), 0) << z;
        EXPECT_EQ(ProjectedPoint.x, -1);
        ProjectedPoint = {7, 7};
        G2dGlowPointDraw(0, 0, z, 10);
        EXPECT_EQ(ProjectedPoint.x, 7);
    }
    EXPECT_EQ(g_calls.argb + g_calls.lock + g_calls.put, 0);
}

TEST_F(ProjectFixture, MarkersAreClampedAndDrawnByKind) {
    // Close to the right and bottom edges: clamped to right - 2 and bottom - 1.
    ASSERT_EQ(G2dPointMarkerProject(319 * 1000 / 320, -239 * 1000 / 320 * 480 / 480, 1000), 1);
    EXPECT_EQ(ProjectedPoint.x, 638);
    EXPECT_EQ(ProjectedPoint.y, 478);
    EXPECT_EQ(g_calls.put, 0);  // the first entry only projects
    const int z = 100000;
    struct Case { int16_t kind; int put, wide, big; } cases[] = {
        {0, 1, 0, 0}, {-5, 0, 0, 1}, {-4, 0, 0, 1}, {-3, 0, 0, 1}, {-2, 0, 1, 0}, {-6, 0, 0, 0}, {7, 1, 0, 0},
    };
    for (const Case &c : cases) {
        g_calls = {};
        EXPECT_EQ(G2dPointMarkerDraw(0, 0, z, c.kind), 1);
        EXPECT_EQ(g_calls.put, c.put) << c.kind;
        EXPECT_EQ(g_calls.wide, c.wide) << c.kind;
        EXPECT_EQ(g_calls.big, c.big) << c.kind;
    }
    RasterVertex &v = g_rasterLists.current->v[0];
    EXPECT_EQ(g_polyDraw.pointVertex, &v);
    EXPECT_EQ(v.sx, 320);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.invDepth, (int32_t)(((int64_t)320 * 32 << 32) / z));
    // The depth shift scales the depth; too near the eye (2 * 320 * 32 >= zs): no pixel.
    g_calls = {};
    ViewDepthShift = -4;
    EXPECT_EQ(G2dPointMarkerDraw(0, 0, 20000, 0), 1);
    EXPECT_EQ(g_calls.put, 0);
    ViewDepthShift = 2;
    EXPECT_EQ(G2dPointMarkerDraw(0, 0, 20000, 0), 1);
    EXPECT_EQ(g_calls.put, 1);
    EXPECT_EQ(v.z, 80000);
}

TEST_F(ProjectFixture, GlowsProbeDepthAndDrawASquare) {
    uint32_t glows = GlowDrawCount;
    g_calls.probeResult = 1;  // hidden
    G2dGlowPointDraw(0, 0, 100000, 20);
    EXPECT_EQ(g_calls.probe, 1);
    EXPECT_EQ(g_calls.testOff, 0);
    EXPECT_EQ(GlowDrawCount, glows);
    g_calls.probeResult = 0;
    G2dGlowPointDraw(0, 0, 100000, 20);
    EXPECT_EQ(GlowDrawCount, glows + 1);
    EXPECT_EQ(g_calls.testOff, 1);
    EXPECT_EQ(g_calls.testOn, 1);
    EXPECT_EQ(g_polyDraw.renderMode, 5);
    EXPECT_EQ(g_polyDraw.textureLibrary, 2);
    EXPECT_EQ(g_polyDraw.textureNumberPlusOne, 33);
    // Off the window (but inside the cone) the probe is skipped.
    g_calls.probe = 0;
    G2dGlowPointDraw(150000, 0, 100000, 20);
    EXPECT_EQ(g_calls.probe, 0);
    EXPECT_EQ(GlowDrawCount, glows + 2);
    // Counting mode: the disc's samples between a depth lock and the unlock.
    TestTarget t(640, 480, 0);
    g_driverVect.LfbLockDepthRead = [] { return ++g_calls.lock, 0; };
    g_driverVect.LfbUnlock = [] { return ++g_calls.unlock, 0; };
    g_driverVect.DepthSpanCount = [](int, int, int) { ++g_calls.spans; };
    g_g2dClip = {0, 639, 0, 479};
    ModelScaleWord = MODEL_SCALE_COUNT_SAMPLES;
    G2dGlowPointDraw(0, 0, 100000, 4);
    EXPECT_EQ(g_calls.lock, 1);
    EXPECT_EQ(g_calls.unlock, 1);
    EXPECT_EQ(g_calls.spans, 9);  // one span per disc row
    EXPECT_EQ(GlowDrawCount, glows + 2);
}

TEST_F(ProjectFixture, SymbolLines) {
    RasterVertexList *l = g_rasterLists.current;
    auto seg = [&](int x, int y, int z, int x2, int y2, int z2) {
        l = g_rasterLists.current;
        l->v[0] = RasterVertex{};
        l->v[1] = RasterVertex{};
        l->v[0].x = x, l->v[0].y = y, l->v[0].z = z;
        l->v[1].x = x2, l->v[1].y = y2, l->v[1].z = z2;
        l->count = 7;  // set to 2 by the entry
    };
    // Both ends on one pixel: a one-pixel line.
    seg(0, 0, 100000, 1, 1, 100000);
    ASSERT_EQ(G2dSymbolPolyDraw(), 1);
    EXPECT_EQ(g_calls.line, 1);
    EXPECT_EQ(g_calls.lx, 320);
    EXPECT_EQ(g_calls.lx2, 320);
    EXPECT_EQ(g_calls.ly, g_calls.ly2);
    EXPECT_EQ(g_polyDraw.pointVertex, &g_rasterLists.current->v[0]);
    EXPECT_EQ(g_polyDraw.lineDepth[0], g_rasterLists.current->v[0].invDepth);
    // A segment running out through the right plane ends on the right bound, in the shade
    // byte's colour.
    PolyShadeByte = 44;
    seg(0, 0, 100000, 300000, 0, 100000);
    ASSERT_EQ(G2dSymbolPolyDraw(), 1);
    EXPECT_EQ(G2dTextState.colourIndex, 44);
    EXPECT_EQ(std::max(g_calls.lx, g_calls.lx2), 640);
    EXPECT_EQ(std::min(g_calls.lx, g_calls.lx2), 320);
    // Wholly outside: rejected, the no-clip byte cleared.
    g_calls.line = 0;
    g_polyClipModes.noClip = 1;
    seg(300000, 0, 100000, 400000, 0, 100000);
    EXPECT_EQ(G2dSymbolPolyDraw(), 0);
    EXPECT_EQ(g_calls.line, 0);
    EXPECT_EQ(g_polyClipModes.noClip, 0);
    EXPECT_EQ(g_polyClipModes.projectOnly, 0);
}

TEST_F(ProjectFixture, PixelBigGoesThroughTheClippedBigSlot) {
    static int seenY;
    g_driverVect.PixelPutClipBig = [](int, int *y) { seenY = *y; return 0; };
    G2dPixelBig(5, 9);
    EXPECT_EQ(seenY, 9);
}

}  // namespace
