// The cloud-layer ordered pass: its four sequences as a table through a recording driver, with
// stub projectile bands that queue a tracer of their own (h = T counts as the upper half, h = M
// as the lower half, h = B as below; queue 0 is drawn first, the eye's own band last, every
// band's tracer once); the flag, depth word and draw flags it sets; and three pictures through
// the Direct3D stand-in (640 x 480) for an eye below, inside and above the layer, matching the
// committed references (tests/render/data/cloudpass_*.txt; ZR4_UPDATE_GOLDEN=1 writes them
// anew).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/viewcore.h"
#include "core/worldpos.h"
#include "render/cloudpass.h"
#include "render/clouds.h"
#include "tests/gfx/d3d_fixture.h"
#include "tests/render/poly_recorder.h"

namespace {

using polyrec::calls;
using polyrec::Quad;

enum : int32_t { kBase = 1000000, kTop = 3000000, kMid = (kBase + kTop) / 2 };
enum : int32_t { TEX_QUEUE0 = 10, TEX_QUEUE1 = 11, TEX_QUEUE2 = 12, TEX_ABOVE = 101, TEX_INSIDE = 102, TEX_BELOW = 103 };

// What the stubs draw; the recording test only logs, the pictures draw.
struct StubShapes {
    bool draw = false;
};
StubShapes s_stubs;

// The band a stub was called for, by its limits.
int32_t BandTexture(int32_t upper, int32_t lower)
{
    if (upper == 0x7FFFFFFF && lower == kTop) return TEX_ABOVE;
    if (upper == kTop && lower == kBase) return TEX_INSIDE;
    if (upper == kBase && lower == -0x7FFFFFFF) return TEX_BELOW;
    return -1;
}

// A band queues its tracer in whichever queue is selected, as the projectiles' tracers do:
// a vertical translucent stripe of its own colour.
void StubBand(int32_t upper, int32_t lower, int mode)
{
    int32_t tex = BandTexture(upper, lower);
    calls.push_back("band " + std::to_string(tex) + (mode == 0 ? "" : " mode " + std::to_string(mode)));
    switch (tex) {
    case TEX_ABOVE: polyrec::FlatState(tex, 1.0f, 1.0f, 0.0f); Quad(210, 40, 240, 440); break;
    case TEX_INSIDE: polyrec::FlatState(tex, 1.0f, 0.0f, 1.0f); Quad(300, 40, 330, 440); break;
    case TEX_BELOW: polyrec::FlatState(tex, 0.0f, 1.0f, 1.0f); Quad(420, 40, 450, 440); break;
    default: return;
    }
    PolySubmitRecord(1);
}

// The deck and the puffs are drawn at once, as translucent polygons: a pale horizontal band
// across the view, and two grey puffs.
void StubDeck(void)
{
    calls.push_back("deck");
    if (!s_stubs.draw) return;
    polyrec::FlatState(22, 0.9f, 0.9f, 0.9f);
    ScenePolyState.translucentQueue = 1;
    Quad(0, 250, 640, 290);
    PolySubmitRecord(0);
    ScenePolyState.translucentQueue = 0;
}
void StubPuffs(void)
{
    calls.push_back("puffs");
    if (!s_stubs.draw) return;
    ScenePolyState.translucentQueue = 1;
    const float puffs[2][4] = {{340, 130, 560, 200}, {60, 320, 330, 390}};
    for (const auto &r : puffs) {
        polyrec::FlatState(24, 0.6f, 0.6f, 0.6f);
        Quad(r[0], r[1], r[2], r[3]);
        PolySubmitRecord(0);
    }
    ScenePolyState.translucentQueue = 0;
}

class CloudPassFixture {
protected:
    CloudPassCalls savedCalls = g_cloudPassCalls;
    int32_t savedAltitude = g_viewCore.eyeAltitude;

    void InstallStubs(bool draw)
    {
        s_stubs.draw = draw;
        CloudPassCalls &c = g_cloudPassCalls;
        c.CloudLayerSetup = [] {
            CloudBase = kBase;
            CloudTop = kTop;
            calls.push_back("setup");
        };
        c.CloudPuffsDraw = StubPuffs;
        c.CloudDeckDrawPass1 = StubDeck;
        c.CloudLayerQuadHook = [] { calls.push_back("hook"); };
        c.ProjectilesDrawBand = StubBand;
    }
    void Restore()
    {
        g_cloudPassCalls = savedCalls;
        g_viewCore.eyeAltitude = savedAltitude;
    }
    // What the scene queued: one translucent square in each queue, red, green and blue,
    // overlapping down to the right; queue 1 is left selected, as a model draw may leave it.
    void QueueScene(void)
    {
        const float rgb[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int q = 0; q < 3; ++q) {
            PolyQueueSelect(q);
            polyrec::FlatState(TEX_QUEUE0 + q, rgb[q][0], rgb[q][1], rgb[q][2]);
            Quad(120.0f + 80 * q, 100.0f + 60 * q, 360.0f + 80 * q, 300.0f + 60 * q);
            ASSERT_EQ(PolySubmitRecord(1), 0);
        }
        PolyQueueSelect(1);
    }
};

class CloudPass : public ::testing::Test, protected CloudPassFixture {
protected:
    polyrec::Recorder recorder;
    void SetUp() override
    {
        InstallStubs(false);
        QueueScene();
        calls.clear();
    }
    void TearDown() override { Restore(); }
};

TEST_F(CloudPass, RunsTheSequenceOfTheEyesSideOfTheLayer) {
    struct Case {
        const char *name;
        int32_t h;
        uint8_t eyeAbove;
        std::vector<std::string> sequence;
    };
    const std::vector<std::string> aboveSeq = {
        "setup", "poly 10", "CombineReset", "band 103", "poly 103", "poly 11", "CombineReset", "band 102",
        "poly 102", "poly 12", "hook", "CombineReset", "band 101", "poly 101"};
    const std::vector<std::string> upperSeq = {
        "setup", "poly 10", "CombineReset", "band 101", "CombineReset", "band 103", "puffs", "poly 103",
        "poly 101", "poly 11", "deck", "poly 12", "hook", "CombineReset", "band 102", "poly 102"};
    const std::vector<std::string> lowerSeq = {
        "setup", "poly 10", "CombineReset", "band 101", "CombineReset", "band 103", "deck", "poly 103",
        "poly 101", "poly 11", "puffs", "poly 12", "hook", "CombineReset", "band 102", "poly 102"};
    const std::vector<std::string> belowSeq = {
        "setup", "poly 10", "CombineReset", "band 101", "deck", "poly 101", "poly 11", "CombineReset",
        "band 102", "puffs", "poly 102", "poly 12", "hook", "CombineReset", "band 103", "poly 103"};
    const Case cases[] = {
        {"far above", 0x7FFFFFFF, 1, aboveSeq},
        {"just above the top", kTop + 1, 1, aboveSeq},
        {"at the top", kTop, 0, upperSeq},
        {"just above the middle", kMid + 1, 0, upperSeq},
        {"at the middle", kMid, 0, lowerSeq},
        {"just above the bottom", kBase + 1, 0, lowerSeq},
        {"at the bottom", kBase, 0, belowSeq},
        {"far below", -0x7FFFFFFF, 0, belowSeq},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PolyQueuesReset();
        QueueScene();
        calls.clear();
        g_viewCore.eyeAltitude = c.h;
        g_cloudLayerSide.eyeAbove = c.eyeAbove ? 0 : 1;
        RenderStateCache.depthWrites = 0;  // as the world frame runs the pass
        SceneCloudLayeredPass();
        EXPECT_EQ(calls, c.sequence);
        EXPECT_EQ(g_cloudLayerSide.eyeAbove, c.eyeAbove);
        // Queue 0 first, every band's tracer exactly once, the eye's own band last.
        std::vector<std::string> polys;
        for (const std::string &s : calls)
            if (s.rfind("poly ", 0) == 0) polys.push_back(s);
        ASSERT_FALSE(polys.empty());
        EXPECT_EQ(polys.front(), "poly 10");
        for (int tex : {TEX_ABOVE, TEX_INSIDE, TEX_BELOW})
            EXPECT_EQ(std::count(polys.begin(), polys.end(), "poly " + std::to_string(tex)), 1) << tex;
        int32_t own = c.h > kTop ? TEX_ABOVE : c.h > kBase ? TEX_INSIDE : TEX_BELOW;
        EXPECT_EQ(polys.back(), "poly " + std::to_string(own));
    }
}

TEST_F(CloudPass, ClearsTheDepthWordAndDrawFlagsAndLeavesTheQueuesFilled) {
    g_sceneDrawBytes.drawDepthWord = 0x100000;
    g_sceneDrawBytes.polyDrawFlags = 0x82;
    g_viewCore.eyeAltitude = kBase - 5;
    SceneCloudLayeredPass();
    EXPECT_EQ(g_sceneDrawBytes.drawDepthWord, 0);
    EXPECT_EQ(g_sceneDrawBytes.polyDrawFlags, 0);
    // Depth writes off for the first queued polygon and left off for the world frame to restore.
    EXPECT_EQ(RenderStateCache.depthWrites, 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DepthMaskOn"), 0);
    EXPECT_EQ(g_polyQueues.queues[0].count, 1);
    EXPECT_EQ(g_polyQueues.queues[1].count, 2);  // the scene's square and the band above
    EXPECT_EQ(g_polyQueues.queues[2].count, 1);  // after the restart: the band below
}

TEST(CloudPassDefault, TheLeastLayerLiesBetween4000And15840Feet) {
    // The services not built yet keep the pass running: a layer from the least the mission can
    // give, nothing drawn by the clouds and projectiles.
    CloudLayerSetup();
    EXPECT_EQ(CloudBase, FeetToUnits(4000));
    EXPECT_EQ(CloudTop, FeetToUnits(15840));
}

// --- pictures ------------------------------------------------------------------------------

enum : int { kWidth = 640, kHeight = 480 };

std::vector<uint16_t> BackBuffer(void)
{
    std::vector<uint16_t> px((size_t)kWidth * kHeight, 0);
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    if (g_d3d.D3dBackBuffer->Lock(nullptr, &d, 0, nullptr) != DD_OK) {
        ADD_FAILURE() << "back buffer not locked";
        return px;
    }
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(&px[(size_t)y * kWidth], static_cast<uint8_t *>(d.lpSurface) + (size_t)y * d.lPitch, 2 * kWidth);
    g_d3d.D3dBackBuffer->Unlock(nullptr);
    return px;
}

// The picture as text: each row as runs "colour*length" (565 in hex), a row equal to the one
// before joined to its line as "y0-y1".
std::string PictureText(const std::string &name, const std::vector<uint16_t> &px)
{
    std::ostringstream s;
    s << "cloudpass " << name << " " << kWidth << " " << kHeight << "\n";
    std::string prev;
    int from = 0;
    auto flush = [&](int to) {
        if (!prev.empty()) s << from << "-" << to << ":" << prev << "\n";
    };
    for (int y = 0; y < kHeight; ++y) {
        std::string row;
        for (int x = 0; x < kWidth;) {
            uint16_t p = px[(size_t)y * kWidth + x];
            int n = 1;
            while (x + n < kWidth && px[(size_t)y * kWidth + x + n] == p) ++n;
            char run[24];
            snprintf(run, sizeof run, " %04x*%d", p, n);
            row += run;
            x += n;
        }
        if (row != prev) {
            flush(y - 1);
            prev = row;
            from = y;
        }
    }
    flush(kHeight - 1);
    return s.str();
}

// The picture for a person: a 24-bit TGA.
void WriteTga(const std::string &path, const std::vector<uint16_t> &px)
{
    std::string b(18, '\0');
    b[2] = 2;
    b[12] = (char)(kWidth & 0xFF), b[13] = (char)(kWidth >> 8);
    b[14] = (char)(kHeight & 0xFF), b[15] = (char)(kHeight >> 8);
    b[16] = 24, b[17] = 0x20;  // top-left origin
    for (uint16_t p : px) {
        b += (char)((p & 0x1F) << 3);
        b += (char)(((p >> 5) & 0x3F) << 2);
        b += (char)((p >> 11) << 3);
    }
    TestWriteFile(path, b);
}

class CloudPassPictures : public D3dTest, protected CloudPassFixture {
protected:
    void TearDown() override
    {
        Restore();
        PolyQueuesReset();
        PolyQueueSelect(0);
        D3dTest::TearDown();
    }
};

// The same queued scene, bands, deck and puffs for the three sides of the layer: the pictures
// differ only by the order the pass draws them in.
TEST_F(CloudPassPictures, ShowTheDrawingOrderOfEachSideOfTheLayer) {
    ASSERT_EQ(Open(0), 0);
    g_viewParams.width = kWidth, g_viewParams.height = kHeight, g_viewParams.left = g_viewParams.top = 0;
    ViewportSetup();
    ClipInitMasks();
    uint8_t savedDirect = RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX];
    RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = 1;
    g_polyRender = PolyRenderStateRec{};
    ScenePolyState = ScenePolyStateRec{};
    InstallStubs(true);
    struct Case {
        const char *name;
        int32_t h;
    };
    const Case cases[] = {{"below", kBase - 1000}, {"inside", kBase + 1000}, {"above", kTop + 1000}};
    const char *update = getenv("ZR4_UPDATE_GOLDEN");
    std::vector<std::string> texts;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearBack(0);
        g_driverVect.SceneBegin();
        g_driverVect.CullOff();
        g_driverVect.FogOff();
        g_driverVect.DepthTestOn();
        g_driverVect.DepthMaskOff();
        PolyQueuesReset();
        QueueScene();
        g_viewCore.eyeAltitude = c.h;
        SceneCloudLayeredPass();
        g_driverVect.DepthMaskOn();
        g_driverVect.SceneEnd();
        std::vector<uint16_t> px = BackBuffer();
        std::string text = PictureText(c.name, px);
        texts.push_back(text);
        WriteTga(dir + "cloudpass_" + c.name + ".tga", px);
        std::string golden = std::string(ZR4_SOURCE_DIR) + "/tests/render/data/cloudpass_" + c.name + ".txt";
        if (update && update[0] == '1') TestWriteFile(golden, text);
        EXPECT_TRUE(TestReadFile(golden) == text) << "differs from " << golden << "; see " << dir << "cloudpass_" << c.name << ".tga";
    }
    RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = savedDirect;
    // Three different pictures of the same shapes.
    ASSERT_EQ(texts.size(), 3u);
    auto body = [](const std::string &t) { return t.substr(t.find('\n')); };
    EXPECT_NE(body(texts[0]), body(texts[1]));
    EXPECT_NE(body(texts[1]), body(texts[2]));
    EXPECT_NE(body(texts[0]), body(texts[2]));
}

}  // namespace
