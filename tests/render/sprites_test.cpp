// Sprite quads (size, extents, screen clipping by the texture coordinates, drawn or queued),
// the glow entries (projection, half size, pull toward the eye, depth bias around the quad),
// model lights and light strings by the light level and the blink timers (a fake clock), the
// screen sprites and their texture check, and the screen square of the 2D glow points.
#include "render/sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/simclock.h"
#include "gfx/g2dtext.h"
#include "gfx/imagelib.h"
#include "render/lighting.h"
#include "render/modelface.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/polypipe.h"
#include "gfx/d3dtex.h"
#include "gfx/g2dimage.h"
#include "gfx/glidetex.h"
#include "gfx/texslot.h"
#include "tests/render/driver_pictures.h"
#include "tests/render/poly_recorder.h"
#include "world/worldtexlists.h"

namespace {

using polyrec::calls;
using polyrec::drawn;

void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
void PutF(uint8_t *p, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(p, u);
}
uint32_t Rd32(const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
float RdF(const uint8_t *p)
{
    uint32_t u = Rd32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The recorder's 640 x 480 view with identity view matrix, the point slot recorded, the
// glow-sprite mode flag and the world-fixed mode clear, and night.
class Sprites : public ::testing::Test {
protected:
    polyrec::Recorder rec;
    std::vector<RasterVertex> points;
    float savedLight = LightLevel;
    ModelDrawContextRec savedDraw = g_modelDraw;
    void SetUp() override
    {
        g_driverVect.PointDraw3dA = [](const Vertex3d *) { calls.push_back("point"); };
        g_driverVect.FogOff = [] { calls.push_back("FogOff"); };
        Mat4f &m = g_viewParams.viewMatrixF;
        m = Mat4f{};
        m.e[0] = m.e[5] = m.e[10] = m.e[15] = 1.0f;
        GlowSpriteFlags = 0;
        g_faceDraw.worldFixed = 0;
        LightLevel = 0.2f;
    }
    void TearDown() override
    {
        LightLevel = savedLight;
        g_modelDraw = savedDraw;
        GlowSpriteFlags = 0;
    }
    // The camera point that projects onto the screen point (x, y) at depth z.
    static void CameraAt(float x, float y, float z, float out[4])
    {
        const ViewParams &p = g_viewParams;
        float w = z * p.depthConstant;
        out[0] = (x - (float)p.screenCentreX) * w;
        out[1] = ((float)p.screenCentreY - y) * w;
        out[2] = z;
        out[3] = w;
    }
};

const float kColour[4] = {0.9f, 0.5f, 0.25f, 0.75f};

TEST_F(Sprites, AQuadReachesItsHalfSizeAndIsCutAtTheViewByItsTextureCoordinates)
{
    const ViewParams &p = g_viewParams;
    const int32_t right = (int32_t)p.clipRight, bottom = (int32_t)p.clipBottom;
    struct Case {
        const char *name;
        int32_t cx, cy, half;
        float left, top, rightEdge, bottomEdge, u0, u1, v0, v1;
    } cases[] = {
        {"half size 0", 100, 80, 0, 98, 78, 101, 81, 0, 1, 0, 1},
        {"half size 1", 100, 80, 1, 98, 78, 101, 81, 0, 1, 0, 1},
        {"half size 6", 100, 80, 6, 94, 74, 106, 86, 0, 1, 0, 1},
        {"half outside the left edge", 0, 80, 4, 0, 76, 4, 84, 0.5f, 1, 0, 1},
        {"half outside the right edge", right, 80, 4, (float)right - 4, 76, (float)right, 84, 0, 0.5f, 0, 1},
        {"a quarter above the top", 100, 2, 4, 96, 0, 104, 6, 0, 1, 0.25f, 1},
        {"a quarter below the bottom", 100, bottom - 2, 4, 96, (float)bottom - 6, 104, (float)bottom, 0, 1, 0, 0.75f},
    };
    const float camera[4] = {1.0f, 2.0f, 300.0f, 0.9f};
    for (const Case &c : cases) {
        drawn.clear();
        SpriteQuadBuild(camera, c.cx, c.cy, SPRITE_MODE_GLOW, 33, 2, kColour, 0.6f, c.half);
        ASSERT_EQ(drawn.size(), 1u) << c.name;
        const polyrec::Drawn &d = drawn[0];
        ASSERT_EQ(d.count, 4u) << c.name;
        const float xs[4] = {c.left, c.rightEdge, c.rightEdge, c.left}, ys[4] = {c.top, c.top, c.bottomEdge, c.bottomEdge};
        const float us[4] = {c.u0, c.u1, c.u1, c.u0}, vs[4] = {c.v0, c.v0, c.v1, c.v1};
        for (int i = 0; i < 4; i++) {
            const float *e = d.v[i].e;
            EXPECT_FLOAT_EQ(e[V3D_X], xs[i]) << c.name << " vertex " << i;
            EXPECT_FLOAT_EQ(e[V3D_Y], ys[i]) << c.name << " vertex " << i;
            EXPECT_FLOAT_EQ(e[V3D_U], us[i]) << c.name << " vertex " << i;
            EXPECT_FLOAT_EQ(e[V3D_V], vs[i]) << c.name << " vertex " << i;
            EXPECT_EQ(e[V3D_Z], 300.0f);
            EXPECT_EQ(e[V3D_W], 0.9f);
            EXPECT_EQ(e[V3D_SHADE], 0.6f);
            // Mode 5's opacity for the Glide driver.
            EXPECT_EQ(e[V3D_FOG], 0.6f);
        }
        // Mode 5: the colour is the current colour, the texture number as given, blended.
        EXPECT_EQ(d.renderMode, SPRITE_MODE_GLOW);
        EXPECT_EQ(d.texture, 33);
        EXPECT_EQ(d.library, 2);
        EXPECT_EQ(d.blend, 1);
        EXPECT_EQ(std::memcmp(d.colour, kColour, sizeof kColour), 0) << c.name;
    }
    EXPECT_EQ(ScenePolyState.translucentQueue, 0);
    EXPECT_EQ(g_polyDraw.floatPolygon, nullptr);

    // Wholly outside: nothing.
    drawn.clear();
    SpriteQuadBuild(camera, -5, 80, SPRITE_MODE_GLOW, 33, 2, kColour, 1.0f, 4);
    SpriteQuadBuild(camera, 100, bottom + 5, SPRITE_MODE_GLOW, 33, 2, kColour, 1.0f, 4);
    EXPECT_TRUE(drawn.empty());

    // Another mode takes the colour into the vertices.
    SpriteQuadBuild(camera, 100, 80, 9, 4, 1, kColour, 1.0f, 3);
    ASSERT_EQ(drawn.size(), 1u);
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++) EXPECT_EQ(drawn[0].v[i].e[V3D_R + k], kColour[k]);
}

TEST_F(Sprites, InGlowSpriteModeAQuadIsQueuedUnlessTheViewedObjectIsDrawnFromInside)
{
    const float camera[4] = {0.0f, 0.0f, 500.0f, 1.5f};
    GlowSpriteFlags = GLOW_SPRITE_MODE;
    SpriteQuadBuild(camera, 100, 100, SPRITE_MODE_GLOW, 33, 2, kColour, 0.5f, 3);
    EXPECT_TRUE(drawn.empty());
    const PolyQueue &q = g_polyQueues.queues[0];
    ASSERT_EQ(q.count, 1);
    EXPECT_EQ(q.entries[0].blend, 1);
    EXPECT_EQ(q.entries[0].textureNumber, 33);
    EXPECT_EQ(q.entries[0].v[0].shade, 0.5f);
    EXPECT_EQ(std::memcmp(q.entries[0].colour, kColour, sizeof kColour), 0);
    EXPECT_EQ(ScenePolyState.translucentQueue, 0);

    g_faceDraw.worldFixed = 1;
    SpriteQuadBuild(camera, 100, 100, SPRITE_MODE_GLOW, 33, 2, kColour, 0.5f, 3);
    g_faceDraw.worldFixed = 0;
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_EQ(q.count, 1);
}

TEST_F(Sprites, AGlowIsProjectedSizedByItsDepthAndDrawnWithItsBias)
{
    // Straight ahead at depth 1000: the screen centre; size 5000 gives half size 5 + 1.
    const float ahead[3] = {0.0f, 0.0f, 1000.0f};
    GlowSpriteDraw(ahead, SPRITE_MODE_GLOW, 33, 2, 5000.0f, kColour, 1.0f, 0);
    ASSERT_EQ(drawn.size(), 1u);
    const ViewParams &p = g_viewParams;
    EXPECT_FLOAT_EQ(drawn[0].v[0].e[V3D_X], (float)(p.screenCentreX - 6));
    EXPECT_FLOAT_EQ(drawn[0].v[2].e[V3D_Y], (float)(p.screenCentreY + 6));
    EXPECT_FLOAT_EQ(drawn[0].v[0].e[V3D_Z], 1000.0f);
    EXPECT_EQ(drawn[0].depthBias, 0);

    // A positive bias pulls the point 2 % toward the eye and is set around the quad alone.
    drawn.clear(), calls.clear();
    GlowSpriteDraw(ahead, SPRITE_MODE_GLOW, 33, 2, 5000.0f, kColour, 1.0f, 10);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].v[0].e[V3D_Z], 980.0f);
    EXPECT_EQ(drawn[0].depthBias, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"DepthBias 10", "poly 33", "DepthBias 0"}));

    // Behind the eye, or far outside the view: nothing.
    drawn.clear();
    const float behind[3] = {0.0f, 0.0f, -1000.0f}, aside[3] = {100000.0f, 0.0f, 1000.0f};
    GlowSpriteDraw(behind, SPRITE_MODE_GLOW, 33, 2, 5000.0f, kColour, 1.0f, 0);
    GlowSpriteDraw(aside, SPRITE_MODE_GLOW, 33, 2, 5000.0f, kColour, 1.0f, 0);
    EXPECT_TRUE(drawn.empty());

    // The double twin places the same quad; drivers that read raster vertices get a full shade.
    const double aheadD[3] = {0.0, 0.0, 1000.0};
    RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = 0;
    GlowSpriteDrawD(aheadD, SPRITE_MODE_GLOW, 33, 2, 5000.0f, kColour, 0.25f, 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].v[0].e[V3D_X], (float)(p.screenCentreX - 6));
    EXPECT_EQ(drawn[0].v[0].e[V3D_SHADE], 8388607.0f);
    EXPECT_EQ(drawn[0].blend, 1);
}

// A model of one header with its flags and deadlines, and a block of camera vertices.
struct LightModel {
    std::vector<uint8_t> model = std::vector<uint8_t>(MODEL_HDR_BYTES, 0);
    LightModel()
    {
        g_modelDraw.model = model.data();
        for (int i = 0; i < 8; i++) {
            CamVertex &c = g_camVertices[i];
            c = CamVertex{};
            c.x = 10.0f * (float)i, c.y = 5.0f, c.z = i == 3 ? -100.0f : 2000.0f;
            c.w = c.z * g_viewParams.depthConstant;
        }
    }
    uint32_t Flags() const { return Rd32(model.data() + MODEL_HDR_FLAGS); }
};

std::vector<uint8_t> LightList(const std::vector<std::pair<int, int32_t>> &lights)
{
    std::vector<uint8_t> b((lights.size() + 1) * MODEL_LIGHT_RECORD_BYTES, 0);
    for (size_t i = 0; i < lights.size(); i++) {
        uint8_t *r = &b[i * MODEL_LIGHT_RECORD_BYTES];
        Put32(r + MODEL_LIGHT_VERTEX, (uint32_t)lights[i].first << MODEL_VERTEX_SHIFT);
        Put32(r + MODEL_LIGHT_SIZE, (uint32_t)lights[i].second);
        for (int k = 0; k < 4; k++) PutF(r + MODEL_LIGHT_COLOUR + 4 * k, kColour[k]);
    }
    Put32(&b[lights.size() * MODEL_LIGHT_RECORD_BYTES], 0xFFFFFFFFu);
    return b;
}

TEST_F(Sprites, ModelLightsShowAtNightAsGlowsOrPoints)
{
    LightModel m;
    // Vertex 1 a glow of size 2 (x 50: half size 100 / 2000 rounds to 0, plus 1), vertex 2 a
    // point, vertex 3 behind the eye.
    std::vector<uint8_t> list = LightList({{1, 2}, {2, 0}, {3, 4}});
    LightLevel = 0.6f;
    EXPECT_EQ(ModelLightsDraw(list.data()), 0);
    EXPECT_TRUE(calls.empty());

    LightLevel = 0.5f;
    EXPECT_EQ(ModelLightsDraw(list.data()), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"DepthBias 3", "DepthMaskOff", "DepthBias 2", "DepthBias 0", "point",
                                               "DepthMaskOn", "DepthBias 0"}));
    // The glow is queued in glow-sprite mode: the smallest quad, about the light's screen point.
    EXPECT_NE(GlowSpriteFlags & GLOW_SPRITE_MODE, 0u);
    const PolyQueue &q = g_polyQueues.queues[0];
    ASSERT_EQ(q.count, 1);
    const PolyQueueEntry &e = q.entries[0];
    EXPECT_EQ(e.textureNumber, SPRITE_GLOW_TEXTURE);
    EXPECT_EQ(e.textureLibrary, SPRITE_GLOW_LIBRARY);
    EXPECT_EQ(e.depthBias, 2);
    const float x = (float)g_viewParams.screenCentreX + 10.0f / g_camVertices[1].w;
    EXPECT_FLOAT_EQ(e.v[0].sx, std::round(x) - 2);
    EXPECT_FLOAT_EQ(e.v[1].sx, std::round(x) + 1);
    EXPECT_EQ(e.v[0].shade, 1.0f);
}

// A light-string list of one string of kind 2 over vertices 0 to 2 (and a string of another
// kind before it, which is not drawn).
struct StringList {
    std::vector<uint8_t> b = std::vector<uint8_t>(3 * MODEL_LIGHT_STRING_BYTES, 0);
    uint8_t *s = &b[MODEL_LIGHT_STRING_BYTES];
    StringList(int32_t timer, int32_t litMs, int32_t darkMs)
    {
        Put32(&b[0], 1);
        Put32(s + MODEL_STRING_KIND, MODEL_STRING_KIND_LIGHTS);
        Put32(s + MODEL_STRING_FIRST, 0);
        Put32(s + MODEL_STRING_LAST, 2);
        for (int k = 0; k < 4; k++) PutF(s + MODEL_STRING_COLOUR + 4 * k, kColour[k]);
        Put32(s + MODEL_STRING_SIZE, 40000);
        Put32(s + MODEL_STRING_CURRENT_SIZE, 1);
        Put32(s + MODEL_STRING_TIMER, (uint32_t)timer);
        Put32(s + MODEL_STRING_LIT_MS, (uint32_t)litMs);
        Put32(s + MODEL_STRING_DARK_MS, (uint32_t)darkMs);
        Put32(&b[2 * MODEL_LIGHT_STRING_BYTES], 0xFFFFFFFFu);
    }
    float Shade() const { return RdF(s + MODEL_STRING_SHADE); }
};

TEST_F(Sprites, ASteadyStringLightsAtOnceAndReArmsAnHourLater)
{
    LightModel m;
    StringList list(1, 0, 0);
    SimClock.simTimeMs = 1000;
    ModelLightStringsDraw(list.b.data());
    EXPECT_EQ(list.Shade(), 1.0f);
    EXPECT_EQ(Rd32(list.s + MODEL_STRING_CURRENT_SIZE), 40000u);
    EXPECT_EQ(m.Flags(), MODEL_FLAG_TIMER_B_LIT);
    EXPECT_EQ(Rd32(m.model.data() + MODEL_HDR_TIMER_B), 1000u + LSTR_STEADY_MS);
    EXPECT_EQ(Rd32(m.model.data() + MODEL_HDR_TIMER_A), 0u);
    // Vertices 0 to 2 are in front: three glows of half size 40000 / 2000 + 1, queued, fog off.
    const PolyQueue &q = g_polyQueues.queues[0];
    ASSERT_EQ(q.count, 3);
    EXPECT_FLOAT_EQ(q.entries[0].v[1].sx - q.entries[0].v[0].sx, 42.0f);
    EXPECT_EQ(calls.front(), "FogOff");
    EXPECT_EQ(calls.back(), "DepthBias 0");

    SimClock.simTimeMs = 1000 + LSTR_STEADY_MS;
    ModelLightStringsDraw(list.b.data());
    EXPECT_EQ(Rd32(m.model.data() + MODEL_HDR_TIMER_B), 1000u + LSTR_STEADY_MS);
    SimClock.simTimeMs = 1001 + LSTR_STEADY_MS;
    ModelLightStringsDraw(list.b.data());
    EXPECT_EQ(Rd32(m.model.data() + MODEL_HDR_TIMER_B), 1001u + 2 * LSTR_STEADY_MS);
    EXPECT_EQ(list.Shade(), 1.0f);

    // By day nothing steps and nothing is drawn.
    LightLevel = 0.8f;
    SimClock.simTimeMs = 10 * LSTR_STEADY_MS;
    ModelLightStringsDraw(list.b.data());
    EXPECT_EQ(Rd32(m.model.data() + MODEL_HDR_TIMER_B), 1001u + 2 * LSTR_STEADY_MS);
    EXPECT_EQ(q.count, 9);
}

TEST_F(Sprites, ABlinkingStringAlternatesLitAndDarkPhases)
{
    LightModel m;
    StringList list(0, 500, 1500);
    // Drawn every 100 ms over 6 s: lit for 500 ms out of every 2000, starting lit; the dark
    // string is still submitted, with shade 0.
    std::string phases;
    for (int32_t t = 100; t <= 6000; t += 100) {
        SimClock.simTimeMs = t;
        PolyQueuesReset();
        ModelLightStringsDraw(list.b.data());
        const PolyQueue &q = g_polyQueues.queues[0];
        ASSERT_EQ(q.count, 3) << t;
        EXPECT_EQ(q.entries[0].v[0].shade, list.Shade()) << t;
        phases += list.Shade() == 1.0f ? 'L' : '.';
        EXPECT_EQ((m.Flags() & MODEL_FLAG_TIMER_A_LIT) != 0, list.Shade() == 1.0f) << t;
    }
    // Lit from 100 to 600, dark to 2200, lit from 2300 to 2800 and so on.
    const std::string lit(6, 'L'), dark(16, '.');
    EXPECT_EQ(phases, lit + dark + lit + dark + lit + std::string(10, '.'));
    EXPECT_EQ(m.Flags() & MODEL_FLAG_TIMER_B_LIT, 0u);
}

TEST_F(Sprites, ScreenSpritesDrawOnlyTexturesTheLibraryHolds)
{
    static ImageLib lib;
    static uint8_t pixels[16];
    lib.count = 40;
    lib.entries[32].pixels = pixels;
    ImageLib *saved = WorldTexLibs[2];
    WorldTexLibs[2] = nullptr;
    SpriteDrawTexLib(200, 150, 8, 2, 33, SPRITE_MODE_GLOW, kColour, 1.0f);
    EXPECT_TRUE(drawn.empty()) << "no image table";
    WorldTexLibs[2] = &lib;
    SpriteDrawTexLib(200, 150, 8, 2, 34, SPRITE_MODE_GLOW, kColour, 1.0f);
    EXPECT_TRUE(drawn.empty()) << "an image not loaded";

    // Drawn at once at depth 1 with the drivers reading the quad, the flags as they were after.
    GlowSpriteFlags = GLOW_SPRITE_MODE;
    RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = 0;
    SpriteDrawTexLib(200, 150, 8, 2, 33, SPRITE_MODE_GLOW, kColour, 0.7f);
    WorldTexLibs[2] = saved;
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX], 0);
    EXPECT_EQ(GlowSpriteFlags & GLOW_SPRITE_MODE, 0u);
    const float *e = drawn[0].v[0].e;
    EXPECT_EQ(e[V3D_X], 192.0f);
    EXPECT_EQ(e[V3D_Z], 1.0f);
    EXPECT_EQ(e[V3D_W], 1.0f);
    EXPECT_EQ(e[V3D_SHADE], 0.7f);

    // The text routine's sprite: the glow texture from its top-left corner, only when the
    // whole square is inside the view.
    drawn.clear();
    const float rgb[3] = {0.5f, 0.6f, 0.7f};
    SpriteDrawScreen(40, 30, 8, 'A', rgb);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, SPRITE_GLOW_TEXTURE);
    EXPECT_EQ(drawn[0].library, SPRITE_GLOW_LIBRARY);
    EXPECT_EQ(drawn[0].v[0].e[V3D_X], 40.0f);
    EXPECT_EQ(drawn[0].v[2].e[V3D_Y], 38.0f);
    EXPECT_EQ(drawn[0].v[2].e[V3D_U], 1.0f);
    EXPECT_EQ(drawn[0].colour[2], 0.7f);
    drawn.clear();
    SpriteDrawScreen(0, 30, 8, 'A', rgb);
    SpriteDrawScreen(40, (int)g_viewParams.clipBottom - 8, 8, 'A', rgb);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(Sprites, AScreenSquareIsCutAtTheViewWindowWithItsTextureCoordinates)
{
    static RasterVertex copy[4];
    g_driverVect.DrawPolygon = [] {
        std::memcpy(copy, g_polyDraw.rasterList, sizeof copy);
        calls.push_back(g_polyDraw.floatPolygon ? "float" : "raster");
        return 0;
    };
    g_polyPipe.vertexShade = POLY_SHADE_FULL;
    G2dTextState.colour2d = 0x20406080u;
    const ViewParams &p = g_viewParams;
    ScreenSquareDraw(p.left, 100, 10, 0, 5000, 1234);
    ASSERT_EQ(calls, (std::vector<std::string>{"raster"}));
    const RasterVertex *seen = copy;
    EXPECT_EQ(seen[0].sx, p.left);
    EXPECT_EQ(seen[1].sx, p.left + 10);
    EXPECT_EQ(seen[0].sy, 90);
    EXPECT_EQ(seen[2].sy, 110);
    // The left half is cut: u starts in the texture's middle.
    EXPECT_EQ(seen[0].u, 1 << 24);
    EXPECT_EQ(seen[1].u, 1 << 25);
    EXPECT_EQ(seen[2].v, 1 << 25);
    EXPECT_EQ(seen[0].red, 0x20);
    EXPECT_EQ(seen[0].blue, 0x60);
    EXPECT_EQ(seen[0].z, 5000);
    EXPECT_EQ(seen[0].invDepth, 1234);
    EXPECT_EQ(seen[0].alpha, POLY_SHADE_FULL << 15);
    calls.clear();
    ScreenSquareDraw(p.left - 20, 100, 10, 0, 5000, 1234);
    EXPECT_TRUE(calls.empty());
}

// The sun's way: a double-precision glow of the effects library's glow texture, drawn under the
// Direct3D stand-in by its double-polygon routine and under the Glide stand-in as the same quad
// in single precision. Both pictures hold the same pixels.
class SpriteDrivers : public D3dTest {
protected:
    static constexpr int kWidth = 640, kHeight = 480, kSide = 64;
    std::vector<uint16_t> texels = std::vector<uint16_t>((size_t)kSide * kSide);
    std::vector<TexSlot> slots = std::vector<TexSlot>(41);
    G2dBitmap image = {};
    void SetUp() override
    {
        D3dTest::SetUp();
        // White, its alpha falling from the middle to 0 at the rim (4-4-4-4).
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                double r = std::hypot((x + 0.5) / kSide * 2 - 1, (y + 0.5) / kSide * 2 - 1);
                int a = (int)std::lround(15 * std::fmax(0.0, 1 - r));
                texels[(size_t)y * kSide + x] = (uint16_t)(a << 12 | 0xFFF);
            }
        image = G2dBitmap{kSide, kSide, 2 * kSide, IMG_ARGB_4444, 0, reinterpret_cast<uint8_t *>(texels.data()), 1, 0};
        TexSlotArraySet(SPRITE_GLOW_LIBRARY, slots.data(), 40);
    }
    void TearDown() override
    {
        TexSlotArraySet(SPRITE_GLOW_LIBRARY, nullptr, 0);
        D3dTest::TearDown();
    }
    // Two glows, one cut by the left edge, in the current driver's scene.
    void Draw(void)
    {
        g_viewParams.width = kWidth, g_viewParams.height = kHeight, g_viewParams.left = g_viewParams.top = 0;
        ViewportSetup();
        Mat4f &m = g_viewParams.viewMatrixF;
        m = Mat4f{};
        m.e[0] = m.e[5] = m.e[10] = m.e[15] = 1.0f;
        g_driverVect.SceneBegin();
        g_driverVect.DepthTestOff();
        g_driverVect.FogOff();
        g_driverVect.CullOff();
        const float colour[4] = {1.0f, 0.8f, 0.4f, 1.0f};
        const double far[3] = {-2.0e7, 1.0e7, 2.5e8}, edge[3] = {-2.4e8, -3.0e7, 2.5e8};
        GlowSpriteDrawD(far, SPRITE_MODE_GLOW, SPRITE_GLOW_TEXTURE, SPRITE_GLOW_LIBRARY, 5.0e9f, colour, 1.0f, 0);
        GlowSpriteDrawD(edge, SPRITE_MODE_GLOW, SPRITE_GLOW_TEXTURE, SPRITE_GLOW_LIBRARY, 7.5e9f, colour, 0.8f, 0);
        g_driverVect.SceneEnd();
    }
};

TEST_F(SpriteDrivers, ADoublePrecisionGlowDrawsTheSamePixelsUnderGlideAsUnderDirect3D)
{
    ASSERT_EQ(Open(0), 0);
    ASSERT_EQ(g_driverVect.RegisterTexture(SPRITE_GLOW_LIBRARY, SPRITE_GLOW_TEXTURE - 1, 0, &image, nullptr), 0);
    ClearBack(0);
    Draw();
    const std::vector<uint16_t> d3d = driverpic::ReadBackD3D(kWidth, kHeight);
    FreeTexture_D3D(SPRITE_GLOW_LIBRARY, SPRITE_GLOW_TEXTURE - 1);
    DriverClose_D3D();

    ASSERT_EQ(driverpic::OpenGlide(), 0);
    GlideTexDirEntry entries[SPRITE_GLOW_TEXTURE] = {};
    entries[SPRITE_GLOW_TEXTURE - 1] = {kSide, IMG_ARGB_4444, 0, texels.data(), kSide};
    const GlideTexDirectory directory = {GLIDE_DIR_LIST, SPRITE_GLOW_TEXTURE, entries};
    GlideTexDirectorySet(SPRITE_GLOW_LIBRARY, &directory);
    Draw();
    const std::vector<uint16_t> glide = driverpic::ReadBackGlide(kWidth, kHeight);
    GlideTexDirectorySet(SPRITE_GLOW_LIBRARY, nullptr);
    DriverClose_Glide();
    Win32ModuleFolderSet(nullptr);

    int lit = 0, off = 0;
    for (size_t i = 0; i < d3d.size(); ++i) {
        lit += d3d[i] != 0;
        const uint16_t a = d3d[i], b = glide[i];
        // The two stand-ins sample and round the texels apart by a step or two of 565.
        const int dr = std::abs((a >> 11) - (b >> 11)) * 8, dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) * 4,
                  db = std::abs((a & 31) - (b & 31)) * 8;
        if (dr > 16 || dg > 16 || db > 16) ++off;
    }
    // Half sizes 21 and 31 (the second cut by the left edge): two soft discs.
    EXPECT_GT(lit, 3000);
    EXPECT_EQ(off, 0) << "of " << lit << " lit pixels";
}


// Glyph-like rectangles across each edge of the 2D clip rectangle keep their texture mapping:
// inside the clip every pixel is the one the rectangle drawn whole gives, outside nothing.
TEST_F(SpriteDrivers, AScreenRectangleCutAtEachEdgeKeepsItsTextureMapping)
{
    // A texture whose red rises along u and green along v, a step every 4 texels.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            texels[(size_t)y * kSide + x] = (uint16_t)(0xF000 | (x / 4) << 8 | (y / 4) << 4);
    ASSERT_EQ(Open(0), 0);
    ASSERT_EQ(g_driverVect.RegisterTexture(SPRITE_GLOW_LIBRARY, 20, 0, &image, nullptr), 0);
    const G2dClipRect clip = {100, 300, 100, 200};
    // A row of glyphs across the left and the right edge, one across the top, one across the
    // bottom, and one inside.
    struct Glyph {
        float x0, x1, y0, y1, u0, u1, v0, v1;
    } glyphs[] = {
        {90, 110, 140, 160, 0.05f, 0.52f, 0.25f, 0.75f},  {290, 312, 140, 160, 0.5f, 1.0f, 0.0f, 0.5f},
        {150, 170, 92, 108, 0.25f, 0.75f, 0.5f, 0.93f},  {200, 216, 190, 214, 0.0f, 1.0f, 0.0f, 1.0f},
        {240, 256, 150, 166, 0.125f, 0.375f, 0.6f, 0.9f},
    };
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    auto draw = [&](const G2dClipRect &c) {
        ClearBack(0);
        g_g2dClip = c;
        g_driverVect.SceneBegin();
        g_driverVect.DepthTestOff();
        g_driverVect.TexFilterPoint();
        g_polyDraw.renderMode = 6;
        g_polyDraw.flatColour = white;
        for (const Glyph &g : glyphs) {
            g_polyDraw.textureLibrary = SPRITE_GLOW_LIBRARY;
            g_polyDraw.textureNumberPlusOne = 21;
            PolyDrawScreen(g.x0, g.x1, g.y0, g.y1, g.u0, g.u1, g.v0, g.v1);
        }
        g_driverVect.SceneEnd();
        return driverpic::ReadBackD3D(kWidth, kHeight);
    };
    const G2dClipRect saved = g_g2dClip;
    const std::vector<uint16_t> cut = draw(clip), whole = draw({0, kWidth - 1, 0, kHeight - 1});
    g_g2dClip = saved;
    FreeTexture_D3D(SPRITE_GLOW_LIBRARY, 20);
    int inside = 0, differ = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = (size_t)y * kWidth + x;
            if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) {
                inside += cut[i] != 0;
                // Where a texel edge meets a pixel's sample point, rounding may take either
                // texel: one step of the texture apart; a mapping that slid would be many.
                const uint16_t a = cut[i], b = whole[i];
                const int dr = std::abs((a >> 11) - (b >> 11)) * 8, dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) * 4;
                differ += dr > 24 || dg > 24 || (a & 31) != (b & 31);
            } else {
                outside += cut[i] != 0;
            }
        }
    EXPECT_GT(inside, 800);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(outside, 0);
}
}  // namespace
