// The same scene drawn through the Direct3D driver and through the Glide driver (both over the
// software rasteriser of their stand-ins) gives back buffers that agree within a small
// tolerance: flat and gouraud polygons, overlapping, at 800 x 600.
#include <cstdlib>
#include <vector>

#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidestate.h"
#include "shim/win32/win32_module.h"
#include "tests/gfx/d3d_fixture.h"

namespace {

// Draws four overlapping quads through two graphics drivers in turn and compares the results pixel
// by pixel. DrawScene turns each quad into a byte record with FloatPolygon, points the shared
// g_polyDraw at it and calls whichever driver g_driverVect holds. The Direct3D pixels are copied
// out before that driver closes, because Glide then takes over the same global driver state.
struct ScenePoly {
    int mode;
    float flat[3];
    float x[4], y[4];
    float rgb[4][3];
};

// Order matters: with the depth test off, later quads cover earlier ones. The first is a black
// quad over the full screen, so no pixel depends on what the buffer held before. Mode 1 takes its
// colour from flat, mode 2 from the corner colours.
const ScenePoly kScene[] = {
    {1, {0.0f, 0.0f, 0.0f}, {0, 800, 800, 0}, {0, 0, 600, 600}, {}},
    {1, {0.8f, 0.2f, 0.1f}, {100, 500, 450, 150}, {80, 120, 400, 350}, {}},
    {2, {0, 0, 0}, {300, 700, 650, 250}, {200, 150, 550, 500},
     {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}},
    {1, {0.1f, 0.6f, 0.9f}, {50, 200, 120, 0}, {400, 420, 590, 560}, {}},
};

// The record is an 8-byte header starting with the vertex count, then four 128-byte vertices, 520
// bytes in all. Offset 68 holds full vertex alpha and 72 zero haze.
std::vector<uint8_t> FloatPolygon(const ScenePoly &p)
{
    std::vector<uint8_t> b(8 + 128 * 4, 0);
    int32_t n = 4;
    std::memcpy(b.data(), &n, 4);
    for (int i = 0; i < 4; ++i) {
        uint8_t *v = b.data() + 8 + 128 * i;
        float f[] = {p.x[i], p.y[i], 50.0f, 50.0f};
        std::memcpy(v + 12, &f[0], 4), std::memcpy(v + 16, &f[1], 4);
        std::memcpy(v + 20, &f[2], 4), std::memcpy(v + 24, &f[3], 4);
        std::memcpy(v + 40, &p.rgb[i][0], 12);
        float one = 1.0f, zero = 0.0f;
        std::memcpy(v + 68, &one, 4);
        std::memcpy(v + 72, &zero, 4);
    }
    return b;
}

void DrawScene(void)
{
    g_driverVect.SceneBegin();
    g_driverVect.DepthTestOff();
    g_driverVect.FogOff();
    g_driverVect.CullOff();
    for (const ScenePoly &p : kScene) {
        std::vector<uint8_t> bytes = FloatPolygon(p);
        g_polyDraw = PolyDrawState{};
        g_polyDraw.floatPolygon = bytes.data();
        g_polyDraw.flatColour = p.flat;
        g_polyDraw.renderMode = p.mode;
        g_driverVect.DrawPolygon();
    }
    g_driverVect.SceneEnd();
}

class GlideScene : public D3dTest {};

TEST_F(GlideScene, DirectThreeDAndGlideDrawTheSameScene) {
    ASSERT_EQ(Open(1), 0);
    DrawScene();
    std::vector<uint16_t> d3d(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) d3d[y * 800 + x] = Pixel(x, y);
    DriverClose_D3D();

    Win32ModuleFolderSet(ZR4_GAME_DIR);
    g_driverSwitch = DriverSwitchState{};
    g_driverVect = DriverVect{};
    RenderStateCacheReset();
    ASSERT_EQ(DriverOpen_Glide(1), 0);
    SwitchToGlide(1);
    DrawScene();
    ASSERT_EQ(g_driverVect.LfbLockBackRead(), 0);
    const uint8_t *glide = g_lfbLock.readPtr;
    uint32_t pitch = g_lfbLock.pitch;
    g_driverVect.LfbUnlock();
    int off = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            uint16_t a = d3d[y * 800 + x], b;
            std::memcpy(&b, glide + (size_t)y * pitch + 2 * x, 2);
            // Differences are scaled to 8 bits: one red step counts 8 and passes, two count 16 and
            // fail; green passes up to three steps of 4.
            int dr = std::abs((a >> 11) - (b >> 11)) * 8, dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) * 4,
                db = std::abs((a & 31) - (b & 31)) * 8;
            if (dr > 12 || dg > 12 || db > 12) ++off;
        }
    // Edges may round differently; the areas must agree.
    EXPECT_LT(off, 800 * 600 / 200) << off << " pixels differ";
    // The scene is really there: the red quad's middle is red in both.
    uint16_t mid;
    // At column 200, row 250 the red quad is the topmost one.
    std::memcpy(&mid, glide + (size_t)250 * pitch + 2 * 200, 2);
    EXPECT_GT(mid >> 11, 20);
    EXPECT_EQ(d3d[250 * 800 + 200] >> 11, mid >> 11);
    DriverClose_Glide();
    Win32ModuleFolderSet(nullptr);
}

}  // namespace
