// Glide polygons and points: the call by vertex count, the combine set-up skipped for
// polygons of one kind, the vertex values of the float path, the depth probe leaving the depth
// buffer as it was, and the screenshot of the front buffer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidepoly.h"
#include "gfx/glidestate.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "gfx/scenestate.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "shim/win32/win32_module.h"
#include "tests/gfx/glide_board_fixture.h"
#include "tests/gfx/glide_fake.h"
#include "tests/support/test_support.h"

namespace {

// A float polygon: count, 4 bytes, then 128-byte vertices.
struct FloatPoly {
    std::vector<uint8_t> bytes;
    explicit FloatPoly(int n) : bytes(8 + 128 * (size_t)n, 0) { std::memcpy(bytes.data(), &n, 4); }
    void Set(int i, int off, float v) { std::memcpy(bytes.data() + 8 + 128 * (size_t)i + off, &v, 4); }
    // Screen x, y, camera depth z and divisor w, colour and fog.
    void Vertex(int i, float x, float y, float z, float w, float fog = 0.5f) {
        Set(i, 12, x), Set(i, 16, y), Set(i, 20, z), Set(i, 24, w);
        Set(i, 40, 1.0f), Set(i, 44, 0.5f), Set(i, 48, 0.0f), Set(i, 68, 1.0f), Set(i, 72, fog);
    }
};

const float kWhite[3] = {1.0f, 1.0f, 1.0f};

class GlidePoly : public ::testing::Test {
protected:
    void SetUp() override {
        GlideFakeInstall();
        g_glideCombine = GlideCombineCache{-1, -1, -1, -1, 0, 0};
        g_polyDraw = PolyDrawState{};
        g_polyDraw.flatColour = kWhite;
        ScenePolyState = ScenePolyStateRec{};
    }
    void TearDown() override {
        g_polyDraw = PolyDrawState{};
        g_glideApi = GlideApi{};
    }
    void Draw(const FloatPoly &p, int mode) {
        g_polyDraw.floatPolygon = p.bytes.data();
        g_polyDraw.renderMode = mode;
        DrawPolygon_Glide();
    }
};

TEST_F(GlidePoly, VertexCountChoosesTheCallAndShortPolygonsDrawNothing) {
    FloatPoly tri(3), quad(4), two(2);
    for (int i = 0; i < 4; ++i) quad.Vertex(i, 10.0f * i, 5.0f, 50.0f, 100.0f);
    for (int i = 0; i < 3; ++i) tri.Vertex(i, 10.0f * i, 5.0f, 50.0f, 100.0f);
    Draw(tri, 1);
    EXPECT_EQ(g_glideFake.count("grDrawTriangle"), 1);
    Draw(quad, 2);
    EXPECT_TRUE(g_glideFake.has("grDrawPolygon 4"));
    GlideFakeInstall();
    Draw(two, 1);
    EXPECT_TRUE(g_glideFake.calls.empty());
}

// Both 3D point slots project the pipeline's working vertex themselves: camera x, y, z and w
// in elements 3 to 6 (bytes 12 to 24), about the viewport's screen centre.
TEST_F(GlidePoly, ThreeDPointsProjectTheWorkingVertexAboutTheScreenCentre) {
    g_viewParams.screenCentreX = 320, g_viewParams.screenCentreY = 240;
    g_viewParams.centreOffsetX = 0, g_viewParams.centreY = 0;
    FloatPoly p(1);
    p.Set(0, 0, -999.0f), p.Set(0, 4, -999.0f), p.Set(0, 8, 1.0f);  // not the camera point
    p.Set(0, 12, 50.0f), p.Set(0, 16, 20.0f), p.Set(0, 20, 200.0f), p.Set(0, 24, 0.5f);
    const Vertex3d *v = reinterpret_cast<const Vertex3d *>(p.bytes.data() + 8);
    PointDraw3dB_Glide(v);
    ASSERT_EQ(g_glideFake.count("grDrawPoint"), 1);
    EXPECT_EQ(g_glideFake.last[0].x, 420.0f);
    EXPECT_EQ(g_glideFake.last[0].y, 200.0f);
    EXPECT_EQ(g_glideFake.last[0].ooz, 200000.0f);  // 100,000 / w
    g_glideFake.last[0] = GrVertex{};
    PointDraw3dA_Glide(v);
    EXPECT_EQ(g_glideFake.last[0].x, 420.0f);
    EXPECT_EQ(g_glideFake.last[0].y, 200.0f);
}

TEST_F(GlidePoly, IntegerTrianglesOfSomeModesAreDrawnAsPolygons) {
    static RasterVertexList list;
    list.count = 3;
    for (int i = 0; i < 3; ++i) list.v[i] = RasterVertex{}, list.v[i].sx = 10 * i, list.v[i].sy = 7 * (i & 1), list.v[i].z = 64;
    struct Case { int mode; const char *call; };
    for (Case c : {Case{1, "grDrawPolygon 3"}, Case{2, "grDrawPolygon 3"}, Case{4, "grDrawPolygon 3"},
                   Case{3, "grDrawTriangle"}, Case{9, "grDrawPolygon 3"}}) {
        GlideFakeInstall();
        g_polyDraw.floatPolygon = nullptr;
        g_polyDraw.rasterList = list.v;
        g_polyDraw.renderMode = c.mode;
        DrawPolygon_Glide();
        EXPECT_TRUE(g_glideFake.has(c.call)) << c.mode;
        EXPECT_EQ(g_glideFake.count("grDrawPolygon") + g_glideFake.count("grDrawTriangle"), 1) << c.mode;
    }
}

TEST_F(GlidePoly, PolygonsOfOneKindSkipTheCombineSetUp) {
    FloatPoly tri(3);
    for (int i = 0; i < 3; ++i) tri.Vertex(i, 10.0f * i, 5.0f * (i & 1), 50.0f, 100.0f);
    Draw(tri, 1);
    Draw(tri, 1);
    EXPECT_EQ(g_glideFake.count("grAlphaCombine"), 1);  // one CombineReset_Glide
    Draw(tri, 3);
    GlideFakeInstall();
    Draw(tri, 1);
    EXPECT_EQ(g_glideFake.count("grAlphaCombine"), 1);  // the mode-3 polygon forced a new one
    // Flat float polygons carry no fog: alpha 0; the depth values follow the camera values.
    ASSERT_EQ(g_glideFake.lastCount, 3);
    EXPECT_FLOAT_EQ(g_glideFake.last[0].a, 0.0f);
    EXPECT_FLOAT_EQ(g_glideFake.last[0].r, 255.0f);
    EXPECT_FLOAT_EQ(g_glideFake.last[0].ooz, 1000.0f);
    EXPECT_FLOAT_EQ(g_glideFake.last[0].oow, 128.0f / 50.0f);
    // Every polygon states its texture again.
    g_polyDraw.textureNumberPlusOne = 4;
    Draw(tri, 1);
    EXPECT_EQ(g_polyDraw.textureNumberPlusOne, 0);
}

TEST_F(GlidePoly, ConstantColourModeSetsItsColourAndBlend) {
    FloatPoly tri(3);
    for (int i = 0; i < 3; ++i) tri.Vertex(i, 10.0f * i, 5.0f * (i & 1), 50.0f, 100.0f, 0.25f);
    g_polyDraw.constantColour = 0x11223344u;
    Draw(tri, 4);
    EXPECT_TRUE(g_glideFake.has("grConstantColorValue " + std::to_string(0x11223344u)));
    EXPECT_TRUE(g_glideFake.has("grAlphaBlendFunction 1 5 4 0"));
    EXPECT_FLOAT_EQ(g_glideFake.last[0].a, 0.25f * 255.0f);
    // Mode 8 clamps the scene's bias and restores depth writes.
    RenderStateCacheReset();
    ScenePolyState.noDepthWrite = 1;
    ScenePolyState.biasWord = 5000;
    GlideFakeInstall();
    Draw(tri, 8);
    EXPECT_TRUE(g_glideFake.has("grDepthBiasLevel 768"));
    EXPECT_TRUE(g_glideFake.has("grDepthMask 0"));
    EXPECT_EQ(g_glideFake.calls.back(), "grDepthMask 1");
}

// With the stand-in library: the probe draws into the depth buffer and restores it.
class GlideBoard : public GlideBoardFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(BoardOpen("glideboard")); }
    void TearDown() override { BoardClose(); }
    uint16_t DepthAt(int x, int y) {
        g_driverVect.LfbLockDepthRead();
        int d = g_driverVect.DepthRead(x, y);
        g_driverVect.LfbUnlockDepthRead();
        return (uint16_t)d;
    }
};

TEST_F(GlideBoard, DepthProbeAnswersAndRestoresTheDepthBuffer) {
    g_driverVect.BufferClear();
    DepthTestOn_Glide();
    // A near square (w 10: ooz 10000) over 100..200.
    FloatPoly quad(4);
    float xs[4] = {100, 200, 200, 100}, ys[4] = {100, 100, 200, 200};
    for (int i = 0; i < 4; ++i) quad.Vertex(i, xs[i], ys[i], 10.0f, 10.0f);
    g_polyDraw = PolyDrawState{};
    g_polyDraw.flatColour = kWhite;
    g_polyDraw.floatPolygon = quad.bytes.data();
    g_polyDraw.renderMode = 1;
    g_driverVect.DrawPolygon();
    uint16_t before = DepthAt(150, 150);
    EXPECT_EQ(before, 10000);
    FloatPoly point(1);
    point.Vertex(0, 0, 0, 100.0f, 100.0f);  // far: ooz 1000
    int32_t at = (150 << 16) | 150;
    EXPECT_EQ(g_driverVect.DepthTestedPointDraw(reinterpret_cast<const Vertex3d *>(point.bytes.data() + 8), at, 0), 1);
    EXPECT_EQ(DepthAt(150, 150), before);
    point.Vertex(0, 0, 0, 2.0f, 2.0f);  // near: ooz 50000, visible
    EXPECT_EQ(g_driverVect.DepthTestedPointDraw(reinterpret_cast<const Vertex3d *>(point.bytes.data() + 8), at, 0), 0);
    EXPECT_EQ(DepthAt(150, 150), before);
    // Outside the square the point over a clear buffer is visible.
    EXPECT_EQ(g_driverVect.DepthTestedPointDraw(reinterpret_cast<const Vertex3d *>(point.bytes.data() + 8),
                                                (20 << 16) | 20, 0), 0);
    EXPECT_EQ(DepthAt(20, 20), 0);
}

TEST_F(GlideBoard, ScreenshotIsTheFrontBufferAsTga) {
    ASSERT_EQ(g_driverVect.ScreenShot(1), 0);
    ASSERT_EQ(g_driverVect.ScreenShot(0), 0);
    std::string big = TestReadFile(dir + "dump0000.tga"), small = TestReadFile(dir + "dump0001.tga");
    ASSERT_EQ(big.size(), 18u + 800u * 600u * 3u);
    EXPECT_EQ(small.size(), 18u + 640u * 480u * 3u);
    EXPECT_EQ(big[2], 2);
    EXPECT_EQ((uint8_t)big[12] | (uint8_t)big[13] << 8, 800);
    EXPECT_EQ((uint8_t)big[14] | (uint8_t)big[15] << 8, 600);
    EXPECT_EQ(big[16], 24);
    // A file that cannot be created is logged and its number is not used up.
    ASSERT_EQ(mkdir((dir + "dump0002.tga").c_str(), 0755), 0);
    EXPECT_EQ(g_driverVect.ScreenShot(1), 0);
    EXPECT_NE(TestReadFile(dir + "debug.txt").find("ERROR: screenshot dump0002.tga could not be created"), std::string::npos);
    EXPECT_EQ(screenShotNumber, 2);
}

}  // namespace
