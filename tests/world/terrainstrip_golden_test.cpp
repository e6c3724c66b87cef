// The terrain strips drawn from the real sample world through the Direct3D stand-in, in this
// process: the simulator's own start-up and frame set-up (view, sky colours, region window,
// geo windows, terrain parameters) with a frame routine that, after the world frame, hands
// every cell of the loaded regions to DrawTerrain, far to near, and presents the frame. Three
// views: the bay and the airfield of KSFO_01R from 1,500 ft over the water at noon, with geo
// textures and then with the generic textures only, and Lake Tahoe from 10,000 ft. Each is
// checked against its committed picture (tests/world/data/terrain_*.tga, a quarter of the
// screen's width and height; ZR4_UPDATE_GOLDEN=1 writes them anew) and for what a person sees
// below the horizon: many colours, no black.
//
// The test calls WinMain, so it runs alone in its process, as ctest runs every test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/rendstart.h"
#include "app/shell.h"
#include "app/startup.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvsoft.h"
#include "gfx/drvvect.h"
#include "gfx/viewparams.h"
#include "platform/plcore.h"
#include "render/scene.h"
#include "render/worldrender.h"
#include "tests/support/test_support.h"
#include "world/geotex.h"
#include "world/region.h"
#include "world/streaming.h"
#include "world/terraincell.h"
#include "world/terrainview.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

struct View {
    const char *name;
    double lat, lon, altFt;
    // Degrees of the head's angles: pitch positive looking down, heading counted as the head
    // heading counts, anticlockwise from north (98: a little north of west).
    double pitch, heading;
    int noGeo;
    int32_t hour;           // local time
};
const View kViews[] = {
    {"terrain_ksfo_geo", 37.612, -122.300, 1500, 4, 98, 0, 12},
    {"terrain_ksfo_generic", 37.612, -122.300, 1500, 4, 98, 1, 12},
    {"terrain_tahoe", 38.92, -120.03, 10000, 6, 15, 0, 9},
};
constexpr int kFramesPerView = 40;
constexpr int kViewCount = 3;
int s_frame;

int32_t Angle(double degrees)
{
    int32_t a = (int32_t)(degrees * 80.0) % 28800;
    return a < 0 ? a + 28800 : a;
}

void PlaceView(const View &v)
{
    uint8_t zoneX, zoneZ;
    int32_t x, z;
    LatitudeDegToZone(v.lat, &zoneZ, &z);
    LongitudeDegToZone(v.lon, &zoneX, &x);
    g_viewCore.eyeEwZone = zoneX;
    g_viewCore.eyeNsZone = zoneZ;
    g_viewCore.eyeEwOffset = x;
    g_viewCore.eyeNsOffset = z;
    g_viewCore.eyeAltitude = FeetToUnits((int32_t)v.altFt);
    g_viewParams.headPitch = (uint16_t)Angle(v.pitch);
    g_viewParams.headHeading = (uint16_t)Angle(v.heading);
}

struct CellItem {
    double distance;
    RegionRecord *region;
    int32_t column, row;
};

// Every cell of the loaded regions of the window, far to near.
void DrawLoadedTerrain(void)
{
    const ViewCoreParams &e = g_viewCore;
    const int64_t eyeX = (int64_t)e.eyeEwZone * 360 * 0x400000 + (uint32_t)e.eyeEwOffset;
    const int64_t eyeZ = (int64_t)e.eyeNsZone * 360 * 0x400000 + (uint32_t)e.eyeNsOffset;
    std::vector<CellItem> cells;
    for (int32_t s = 0; s < RegionWindow.usedSlots && s < REGION_TABLE_SLOTS; s++) {
        RegionRecord &r = regionTable[s];
        if (!(r.stateFlags.load() & REGION_LOADED) || !r.terrainMesh) continue;
        for (int32_t row = 0; row < 8; row++)
            for (int32_t column = 0; column < 8; column++) {
                const double cx = (double)(((int64_t)r.regionX * 8 + column) * 0x400000 + 0x200000 - eyeX);
                const double cz = (double)(((int64_t)r.regionZ * 8 + row) * 0x400000 + 0x200000 - eyeZ);
                cells.push_back({std::hypot(cx * e.ewScaleF, cz), &r, column, row});
            }
    }
    std::sort(cells.begin(), cells.end(), [](const CellItem &a, const CellItem &b) { return a.distance > b.distance; });
    for (const CellItem &c : cells) {
        RegionRecord &r = *c.region;
        const int64_t columnAll = (int64_t)r.regionX * 8 + c.column, rowAll = (int64_t)r.regionZ * 8 + c.row;
        const int32_t cellX = (int32_t)(columnAll * 0x400000 - eyeX);
        const int32_t cellZ = (int32_t)(rowAll * 0x400000 - eyeZ);
        DrawTerrain(&r, RegionMeshCell(r.terrainMesh, c.row * 8 + c.column), cellX, cellZ,
                    (int32_t)columnAll - GeoTex.eyeColumnX, (int32_t)rowAll - GeoTex.eyeColumnZ, r.regionX, r.regionZ,
                    c.column, c.row);
    }
}

int GoldenFrame(void)
{
    if (SimInitFailed || s_frame >= kFramesPerView * kViewCount) return 1;
    FrameBegin();
    RendererCheckMode();
    if (SimExitCode < 0) return 1;
    const View &v = kViews[s_frame / kFramesPerView];
    g_driverVect.SceneBegin();
    s_frame++;
    SceneryStreamingOn[SCENERY_ASYNC_ALLOWED] = SceneryStreamingOn[SCENERY_ASYNC_ON] = 0;
    PlaceView(v);
    // A new place is a jump, as a flight start is: the region window is built anew.
    if (s_frame % kFramesPerView == 1) RegionWindowRefresh.recompute = 1;
    SimClockSetSeconds(v.hour * 3600);
    g_simConfig.simNoGeoTexture = v.noGeo;
    const bool eyeWasPlaced = g_viewParams.eyeValid != 0;
    FirstFlightFrame();
    if (eyeWasPlaced) ViewBufferFlags.flightStarted = 1;
    FlightActive = 1;
    InFlightMenuActive = 0;
    g_driverVect.DepthClear();
    // The world frame sets the frame up (view, light and fog, the region and geo windows, the
    // terrain parameters); what it draws is cleared, so the pictures show the terrain alone.
    RenderWorldFrame();
    g_driverVect.DepthClear();
    DrawLoadedTerrain();
    g_driverVect.SceneEnd();
    PresentFrame();
    return SimExitCode < 0 ? 1 : 0;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

// The captured frame box-averaged to a quarter of its width and height.
Picture Reduce(const std::string &tga)
{
    Picture p;
    if (tga.size() < 18) return p;
    const uint8_t *b = (const uint8_t *)tga.data();
    const int w = b[12] | b[13] << 8, h = b[14] | b[15] << 8;
    p.w = w / 4, p.h = h / 4;
    p.rgb.assign((size_t)p.w * p.h * 3, 0);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++)
            for (int c = 0; c < 3; c++) {
                int sum = 0;
                for (int j = 0; j < 4; j++)
                    for (int i = 0; i < 4; i++) {
                        const uint8_t *px = TestTgaPixel(tga, 4 * x + i, 4 * y + j);
                        sum += px ? px[2 - c] : 0;
                    }
                p.rgb[((size_t)y * p.w + x) * 3 + c] = (uint8_t)(sum / 16);
            }
    return p;
}

std::string TgaOf(const Picture &p)
{
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = (char)(p.w & 0xFF), out[13] = (char)(p.w >> 8);
    out[14] = (char)(p.h & 0xFF), out[15] = (char)(p.h >> 8);
    out[16] = 24;
    out[17] = 0x20;  // top row first
    for (size_t i = 0; i < p.rgb.size(); i += 3) {
        out += (char)p.rgb[i + 2];
        out += (char)p.rgb[i + 1];
        out += (char)p.rgb[i];
    }
    return out;
}

}  // namespace

TEST(TerrainStripGolden, TheBayAndTheAirfieldWithAndWithoutGeoTexturesAndLakeTahoe)
{
    const std::string dir = TestTempDir("terrainstrip_golden") + "/";
    TestCopyGameTree(dir);
    ASSERT_TRUE(TestWriteFile(dir + "ZR4.INI",
                              "[Sim Modes]\nsimDebugOutput=1\nsimLoadNearbyTexImmediately=1\n"
                              "simMaxTexLoadsPerMinute=6000\n"));
    const std::string capture = dir + "capture";
    fs::create_directories(capture);
    setenv("ZR4_HEADLESS", "1", 1);
    setenv("ZR4_FRAME_MS", "100", 1);
    setenv("ZR4_CAPTURE", capture.c_str(), 1);
    setenv("ZR4_CAPTURE_EVERY", std::to_string(kFramesPerView).c_str(), 1);
    std::string program = dir + "zr4sim";
    char *argv[] = {program.data(), nullptr};
    PlSetArgs(1, argv);
    g_shellSteps.runFrame = GoldenFrame;
    char empty[1] = "";
    // The platform log goes to the working folder: the run's own.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    WinMain(nullptr, nullptr, empty, SW_SHOWDEFAULT);
    fs::current_path(cwd);
    unsetenv("ZR4_CAPTURE");
    unsetenv("ZR4_CAPTURE_EVERY");

    const std::string log = TestReadFile(dir + "debug.txt");
    EXPECT_EQ(log.find("ERROR: Terrain"), std::string::npos);
    EXPECT_EQ(log.find("WARNING: Fetching NULL"), std::string::npos);
    std::vector<std::string> frames;
    for (const auto &f : fs::directory_iterator(capture)) frames.push_back(f.path().string());
    std::sort(frames.begin(), frames.end());
    ASSERT_EQ(frames.size(), (size_t)kViewCount) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);

    const bool update = getenv("ZR4_UPDATE_GOLDEN") && getenv("ZR4_UPDATE_GOLDEN")[0] == '1';
    std::vector<Picture> pictures;
    for (int k = 0; k < kViewCount; k++) {
        const std::string tga = TestReadFile(frames[k]);
        const Picture p = Reduce(tga);
        ASSERT_GT(p.w, 0) << frames[k];
        pictures.push_back(p);
        // Below the horizon (the lower half of the view): the ground, never black, in many colours.
        std::set<uint32_t> colours;
        int black = 0;
        for (int y = p.h * 3 / 5; y < p.h; y++)
            for (int x = 0; x < p.w; x++) {
                const uint8_t *c = &p.rgb[((size_t)y * p.w + x) * 3];
                colours.insert((uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2]);
                black += c[0] + c[1] + c[2] < 12 ? 1 : 0;
            }
        EXPECT_EQ(black, 0) << kViews[k].name;
        EXPECT_GT(colours.size(), 40u) << kViews[k].name;

        const std::string golden = std::string(ZR4_SOURCE_DIR) + "/tests/world/data/" + kViews[k].name + ".tga";
        if (update) {
            fs::create_directories(fs::path(golden).parent_path());
            ASSERT_TRUE(TestWriteFile(golden, TgaOf(p)));
            continue;
        }
        const std::string want = TestReadFile(golden);
        ASSERT_FALSE(want.empty()) << golden;
        double diff = 0;
        int far = 0;
        for (int y = 0; y < p.h; y++)
            for (int x = 0; x < p.w; x++) {
                const uint8_t *g = TestTgaPixel(want, x, y);
                ASSERT_NE(g, nullptr) << golden;
                const uint8_t *c = &p.rgb[((size_t)y * p.w + x) * 3];
                const int d = std::abs(c[0] - g[2]) + std::abs(c[1] - g[1]) + std::abs(c[2] - g[0]);
                diff += d;
                far += d > 48 ? 1 : 0;
            }
        EXPECT_LT(diff / (p.w * p.h), 6.0) << kViews[k].name;
        EXPECT_LT(far, p.w * p.h / 100) << kViews[k].name;
    }
    // The generic textures give another picture of the same view.
    int differ = 0;
    for (size_t i = 0; i < pictures[0].rgb.size(); i++)
        differ += std::abs(pictures[0].rgb[i] - pictures[1].rgb[i]) > 24 ? 1 : 0;
    EXPECT_GT(differ, (int)pictures[0].rgb.size() / 20);
    if (!update) fs::remove_all(dir);
}
