// The sample world flown through as in a flight: the loader thread on and loading
// asynchronous, a fixed frame time, frames paced a little in real time, the eye from the
// threshold of KSFO_01R to that of KTVL_18 at Mach 1 and 1,000 ft above the ground. In every
// frame the eye's view is updated, the terrain view parameters and the region window follow
// it, the ground under the eye is asked for, and the geo tiles around it are requested within
// the frame's load budget as the strip drawer asks for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/imagelib.h"
#include "gfx/texslot.h"
#include "gfx/viewparams.h"
#include "render/scene.h"
#include "cockpit/views.h"
#include "tests/support/test_support.h"
#include "world/airports.h"
#include "world/geotex.h"
#include "world/loader.h"
#include "world/region.h"
#include "world/sceneworld.h"
#include "world/streaming.h"
#include "world/terrain.h"
#include "world/terrainview.h"
#include "world/world.h"

namespace {

int32_t LiveBlocks() { return MemAllocCount.load() - MemFreeCount.load(); }

// The driver's registration as Direct3D does it: the pixels given to it are its own.
int Register(int, int, int freeSource, G2dBitmap *image, const uint8_t *)
{
    if (freeSource == 1 && image && image->pixels) MemFreeAndNull(&image->pixels);
    return 0;
}
int Free(int, int) { return 0; }

// The flight's clock: the fixed frame time, in ms.
uint32_t s_clockMs = 1;
uint32_t FlightClock() { return s_clockMs; }

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 111120.0;
constexpr double kMach1 = 340.3;                   // m/s
constexpr uint32_t kFrameMs = 250;                 // the fixed frame time
constexpr auto kPace = std::chrono::milliseconds(1);  // the least real time of a frame

// A runway's end 1 in degrees, through the runway table.
struct LatLon {
    double lat, lon;
};
LatLon RunwayThreshold(const char *name)
{
    for (int32_t i = 0; i < RunwayCount(); i++) {
        const RunwayRecord *r = RunwayAt(i);
        if (std::string(r->name, strnlen(r->name, sizeof r->name)) == name)
            return {r->end1Lat / 3600000.0, r->end1Lon / 3600000.0};
    }
    ADD_FAILURE() << "no runway " << name;
    return {0, 0};
}

class StreamedFlightThread : public ::testing::Test {
protected:
    std::string dir;
    SimConfig config;
    ViewParams view;
    ViewCoreParams core;
    DriverVect driver;
    RegionWindowRec window;
    uint8_t currentDriver = 0;
    uint32_t (*clock)(void) = nullptr;
    int32_t liveBefore = 0;

    void SetUp() override
    {
        dir = TestTempDir("streamedflight") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(ZR4_GAME_DIR "/");
        config = g_simConfig, view = g_viewParams, core = g_viewCore, driver = g_driverVect, window = RegionWindow;
        currentDriver = g_driverSwitch.currentDriver;
        clock = TerrainViewClock;
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        for (RegionRecord &r : retiredRegionTable) r = RegionRecord{};
        ImageBuffersAlloc();  // the image readers' buffers outlive the tests
        liveBefore = LiveBlocks();
    }
    void TearDown() override
    {
        if (SimTcpControl) TcpDestroy(SimTcpControl);
        SimTcpControl = nullptr;
        SceneryStreamingOn[0] = SceneryStreamingOn[1] = 0;
        FreeRegionMemory();
        FreeGeoMemory();
        DeAllocGenTextureLibs();
        FreeAllTexturesObjLists();
        RunwaysFree();
        EXPECT_EQ(LiveBlocks(), liveBefore) << "the allocation counters balance at shut-down";
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        g_simConfig = config, g_viewParams = view, g_viewCore = core, g_driverVect = driver, RegionWindow = window;
        g_driverSwitch.currentDriver = currentDriver;
        TerrainViewClock = clock;
        g_sceneState.active = 0;
        AppPathSet("");
        SimLogSetOutputs(0);
    }
};

// Asks for the tiles of each level's block window under and beside the eye, nearest first, as
// the strip drawer does for the quads it draws: no more in a frame than its load budget.
int32_t RequestTilesAroundEye(void)
{
    int32_t asked = 0;
    for (int32_t li = 0; li < 4 && asked < TerrainView.geoLoadBudget; li++) {
        const int32_t tileUnits = 1024 << (GEO_FIRST_LEVEL + li);
        const int32_t ex = g_viewParams.eyeGlobalX / tileUnits, ez = g_viewParams.eyeGlobalZ / tileUnits;
        for (int32_t ring = 0; ring <= 1 && asked < TerrainView.geoLoadBudget; ring++)
            for (int32_t dz = -ring; dz <= ring; dz++)
                for (int32_t dx = -ring; dx <= ring && asked < TerrainView.geoLoadBudget; dx++) {
                    if (std::max(std::abs(dx), std::abs(dz)) != ring) continue;
                    const int32_t tx = ex + dx, tz = ez + dz;
                    if (GeoTileFlags(GeoTileStateOf(tx, tz, li)) & (GEO_TILE_LOADED | GEO_TILE_REQUESTED)) continue;
                    const GeoWindowEntry *entry = nullptr;
                    for (int32_t k = 0; k < GeoTex.windowCount[li] && !entry; k++)
                        if (GeoTex.windows[li][k].blockX == tx / 4 && GeoTex.windows[li][k].blockZ == tz / 4)
                            entry = &GeoTex.windows[li][k];
                    if (!entry) continue;
                    // The quad at the tile's low corner names it.
                    const int32_t q = 1 << (GEO_FIRST_LEVEL + li), qx = tx * q, qz = tz * q;
                    RequestGeoTexture(nullptr, qx / 128, qz / 128, (qx % 128) / 16, (qz % 128) / 16, li, qx % 16,
                                      qz % 16, TEXLIB_GEO0 + li, (int32_t)entry->slot * 16 + (tx & 3) + 4 * (tz & 3));
                    asked++;
                }
    }
    return asked;
}

// Slots 0 to 3, the block that answers ground queries, are loaded and hold the eye's region.
bool BlockLoadedAroundEye(int32_t rx, int32_t rz)
{
    bool eye = false;
    for (int32_t s = 0; s < 4; s++) {
        if (!(regionTable[s].stateFlags.load() & REGION_LOADED)) return false;
        eye |= regionTable[s].regionX == rx && regionTable[s].regionZ == rz;
    }
    return eye;
}

TEST_F(StreamedFlightThread, SanFranciscoToLakeTahoeAtMachOne)
{
    // The world's start as a flight has it: the runway table, the geo memory and windows, the
    // loader thread, and the fade-in's switch to asynchronous loading.
    const std::string runways = TestReadFile(ZR4_GAME_DIR "/simdata/ZR4RWYS.DAT");
    ASSERT_FALSE(runways.empty());
    RunwaysBuild(reinterpret_cast<const uint8_t *>(runways.data()), (int32_t)runways.size());
    const LatLon from = RunwayThreshold("KSFO_01R"), to = RunwayThreshold("KTVL_18");
    g_simConfig.elevBlend = (1.086f - 1.0f) / 4.0f;
    UpdateElevScaleFactor();
    g_simConfig.simTerrainExtent = 1;
    g_simConfig.simMaxNumThreadCommands = 80;
    g_simConfig.simUseLoaderThread = 1;
    g_simConfig.simGeoTexThreadPriority = 3;  // the settings' normal priority
    g_simConfig.simGeoPreload = 0;
    g_simConfig.simNoGeoTexture = 0;
    TexLoadsPerMinute = 60.0f;
    SetRegionWindow(1);
    g_driverSwitch.currentDriver = DRIVER_D3D;
    g_driverVect.RegisterTexture = Register;
    g_driverVect.FreeTexture = Free;
    g_sceneState.active = 1;
    TerrainViewClock = FlightClock;
    s_clockMs = 1;
    ASSERT_EQ(AllocGeoMemory(), 0);
    const int32_t sides[5] = {3, 5, 5, 5, 5};
    GeoWindowListsClear();
    GeoTileBlockSidesSet(sides);
    SimTcpControl = TcpCreate(8);
    ASSERT_NE(SimTcpControl, nullptr);
    ASSERT_EQ(TcpStartThread(SimTcpControl), 0);
    SceneryStreamingOn[0] = SceneryStreamingOn[1] = 1;
    RegionWindowRefresh.countdown = 2;
    const int32_t started = LiveBlocks() - liveBefore;

    const double cosLat = std::cos((from.lat + to.lat) / 2 * kPi / 180);
    const double dn = (to.lat - from.lat) * kMetresPerDegree, de = (to.lon - from.lon) * kMetresPerDegree * cosLat;
    const double metres = std::sqrt(dn * dn + de * de);
    const int32_t frames = (int32_t)(metres / (kMach1 * kFrameMs / 1000.0)) + 1;
    int32_t ground = 0, unanswered = 0, requests = 0, crossings = 0, peakFirst = 0, peakSecond = 0,
            lastRegionX = -1, lastRegionZ = -1;
    bool blockSeen = true;
    for (int32_t f = 0; f <= frames; f++) {
        const auto frameStart = std::chrono::steady_clock::now();
        const double t = (double)f / frames;
        LatitudeDegToZone(from.lat + t * (to.lat - from.lat), &g_viewCore.eyeNsZone, &g_viewCore.eyeNsOffset);
        LongitudeDegToZone(from.lon + t * (to.lon - from.lon), &g_viewCore.eyeEwZone, &g_viewCore.eyeEwOffset);
        g_viewCore.eyeAltitude = ground + FeetToUnits(1000);
        ViewEyeUpdate();
        UpdateTerrainViewParams();
        UpdateSceneryStreaming();
        const float *plane = nullptr;
        const int32_t h = GetGroundHeight(g_viewCore.eyeEwOffset, g_viewCore.eyeNsOffset, g_viewCore.eyeEwZone,
                                          g_viewCore.eyeNsZone, &plane);
        if (plane) ground = h;
        else if (f >= 40) unanswered++;
        requests += RequestTilesAroundEye();
        StartGeoTextureCaches();  // the geo-cache step at the end of the scene
        s_clockMs += kFrameMs;

        // A region border crossed: the block around the eye's previous region was loaded
        // before it.
        const int32_t rx = g_viewParams.eyeColumnX / 8, rz = g_viewParams.eyeColumnZ / 8;
        if (rx != lastRegionX || rz != lastRegionZ) {
            if (lastRegionX >= 0) {
                crossings++;
                EXPECT_TRUE(blockSeen) << "frame " << f << ": left region " << lastRegionX << "," << lastRegionZ
                                       << " before its block was loaded";
            }
            lastRegionX = rx, lastRegionZ = rz, blockSeen = false;
        }
        if (!blockSeen) blockSeen = BlockLoadedAroundEye(rx, rz);
        int32_t &half = f < frames / 2 ? peakFirst : peakSecond;
        half = std::max(half, LiveBlocks() - liveBefore);
        std::this_thread::sleep_until(frameStart + kPace);
    }
    EXPECT_TRUE(blockSeen) << "the block at KTVL_18";
    EXPECT_EQ(lastRegionX, 480);
    EXPECT_EQ(lastRegionZ, 257) << "KTVL_18's region";
    EXPECT_GE(crossings, 5);
    EXPECT_EQ(unanswered, 0) << "the ground under the eye is answered after the first frames";
    EXPECT_GT(requests, 100);
    // Memory stays flat: what the window, the loads and the tile slots hold in the second half
    // of the flight is what they held in the first, and no more region records hold buffers
    // than the window's nine and one rearrangement's dropped five.
    EXPECT_LE(peakSecond, peakFirst + 2) << "blocks at the start " << started;
    TcpWaitIdle(SimTcpControl);
    ASSERT_EQ(RegionTableLockTakeBusy(), 0);
    int32_t holding = 0;
    for (RegionRecord *table : {regionTable, retiredRegionTable})
        for (int32_t s = 0; s < REGION_TABLE_SLOTS; s++) holding += RegionHoldsBuffers(&table[s]);
    RegionTableLockReleaseBusy();
    EXPECT_LE(holding, 9 + 5);
    const std::string log = TestReadFile(dir + "debug.txt");
    EXPECT_EQ(log.find("FILE READ ERROR:"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log.substr(0, 4000);
    TcpStopThread(SimTcpControl);
}

}  // namespace
