// The sample world flown through as in a flight: the start's window loaded, then the loader
// thread on and loading asynchronous, a fixed frame time of 250 ms, frames paced a little in real time (at least
// 1 ms each, so the loader's progress does not hang on how fast frames are stepped), the eye
// from the threshold of KSFO_01R to that of KTVL_18 at Mach 1 and 1,000 ft above the ground.
// Every region's 2 x 2 block is loaded before the eye leaves it, the ground is answered under
// the eye all the way, memory stays flat, no error line is logged and the counters balance.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/debuglog.h"
#include "tests/support/test_support.h"
#include "tests/support/worldflight.h"

namespace {

constexpr auto kPace = std::chrono::milliseconds(1);  // the least real time of a frame

int32_t LiveBlocks() { return MemAllocCount.load() - MemFreeCount.load(); }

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
        worldflight::Stop();
        EXPECT_EQ(LiveBlocks(), liveBefore) << "the allocation counters balance at shut-down";
        g_simConfig = config, g_viewParams = view, g_viewCore = core, g_driverVect = driver, RegionWindow = window;
        g_driverSwitch.currentDriver = currentDriver;
        TerrainViewClock = clock;
        AppPathSet("");
        SimLogSetOutputs(0);
    }
};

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
    worldflight::Leg leg{};
    ASSERT_EQ(worldflight::Start("KSFO_01R", "KTVL_18", &leg), 0);
    const int32_t started = LiveBlocks() - liveBefore;
    int32_t unanswered = 0, requests = 0, crossings = 0, peakFirst = 0, peakSecond = 0, lastRegionX = -1,
            lastRegionZ = -1;
    bool blockSeen = true;
    for (int32_t f = 0; f <= leg.frames; f++) {
        const auto frameStart = std::chrono::steady_clock::now();
        if (!worldflight::Frame(&leg, f, &requests)) unanswered++;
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
        int32_t &half = f < leg.frames / 2 ? peakFirst : peakSecond;
        half = std::max(half, LiveBlocks() - liveBefore);
        std::this_thread::sleep_until(frameStart + kPace);
    }
    EXPECT_TRUE(blockSeen) << "the block at KTVL_18";
    EXPECT_EQ(lastRegionX, 480);
    EXPECT_EQ(lastRegionZ, 257) << "KTVL_18's region";
    EXPECT_GE(crossings, 5);
    EXPECT_EQ(unanswered, 0) << "the ground under the eye is answered along the whole path";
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
}

}  // namespace
