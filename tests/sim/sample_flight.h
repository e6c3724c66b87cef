// A sample mission flown in-process: its file of the game tree loaded as the mission image,
// started as a flight starts, and the simulation pass repeated at frame factor 1.0 (66 ms a
// pass) over the fake world, the player invulnerable, for at most 6 simulated minutes or until
// a controller ends it. Shared by the sample tests of this folder.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/disptables.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/scaledtables.h"
#include "core/simclock.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "sim/ainav.h"
#include "sim/cheats.h"
#include "sim/delaycalls.h"
#include "sim/mobj.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/sites.h"
#include "sim/storemodels.h"
#include "sim/think.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/world_fake.h"
#include "tests/world/model_fixture.h"
#include "tools/mkworld/mkw_mission.h"
#include "world/world.h"
#include "world/worlddata.h"

// What a flight left: the log, the message lines and the passes flown; `skipped` when the
// sample world lacks the control data of the sample's aircraft (no flight then says anything).
struct SampleFlightLog {
    bool skipped = false;
    std::string log, lines, initLog;
    int passes = 0;
};

struct SampleFlightPlan {
    const char *tag;     // the temporary folder's name
    const char *folder;  // samples/missions/<folder>/ of the game tree
    MkwMission mission;
    WorldFakeSettings world;
    std::function<void()> eachPass;  // before each pass's steps (may be empty)
    std::function<void()> cleanUp;   // after the flight, before the tables are put back
};

inline std::vector<std::string> &SampleFlightLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// The game tree's models, so every type a sample names is found with its control data.
class SampleFlightTest : public GameTreeModelTest {
protected:
    void TearDown() override
    {
        FlightKind = 0;
        CarrierObject = nullptr;
        GameTreeModelTest::TearDown();
    }

    // Flies the plan; `atEnd` reads the flight's state before the mission is removed.
    void FlySample(const SampleFlightPlan &plan, SampleFlightLog *out, const std::function<void()> &atEnd = {})
    {
        SampleFlightLines().clear();
        const std::string dir = TestTempDir(plan.tag);
        TestMission::StartState(dir);
        SimLogSetOutputs(2);
        SimLogSetCategories(LOG_ALL);
        TestMission mission;
        const std::string file =
            TestReadFile(std::string(ZR4_GAME_DIR) + "/samples/missions/" + plan.folder + "/ZR4X10.DAT");
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(mission.Install(dir, plan.mission, [&](std::vector<uint8_t> &image) {
            image.assign(file.begin(), file.end());
        }));
        // The models are read from the application folder: the game tree's files beside the
        // mission's own.
        for (const auto &f : std::filesystem::directory_iterator(ZR4_GAME_DIR "/simdata")) {
            const std::filesystem::path to = dir + "/simdata/" + f.path().filename().string();
            if (!std::filesystem::exists(to)) std::filesystem::create_symlink(f.path(), to);
        }
        WorldFakeScope fake(plan.world);
        const MissionHooks savedHooks = g_missionHooks;
        g_missionHooks.MessageLineShow = [](const char *line) { SampleFlightLines().emplace_back(line); };
        FlowMode = 1;
        g_cheatFlags.invulnerable = 1;
        SimPaused = 0;
        // The flight's start lets the mission's AI objects move once the opening view is over.
        MissionScriptGate = 1;
        // Frame factor 1.0: the scaled tables of one frame of 1/15 s.
        const FrameScaledTables savedFrame = g_frameScaledTables;
        const WorldScaleTables savedWorld = g_worldScaleTables;
        FrameFactor16 = 65536;
        g_frameScaledTables.smoothedFactor = 65536;
        SimScaledConstantsInit();
        FrameScaledTablesUpdate();
        DetailTablesScale();
        SimSwitches = SimSwitchesDefaults;
        g_runResultBlock = RunResultBlock{};
        SimClock.simTimeMs = 0;
        SimClock.simSeconds = 0;
        SimClock.frameFactor = 1.0;
        MissionOutcome = 0;
        // A flight before this one in the same run may have ended with its end request pending,
        // which would keep the player from being started.
        EndRequest = EndRequestDelay = 0;
        ASSERT_EQ(MissionInit(), 0) << TestReadFile(dir + "/debug.txt");
        out->initLog = TestReadFile(dir + "/debug.txt");
        out->skipped = out->initLog.find("HAS NO CONTROL DATA") != std::string::npos;
        // The flight start binds the stores' models, which a launch copies into the weapon.
        StoreModelRow savedStoreModels[STORE_MODEL_ROWS];
        std::copy(std::begin(StoreModelTable), std::end(StoreModelTable), savedStoreModels);
        StoreModelsBind();
        // And starts the world step afresh, so every flight of a sample runs the same.
        WorldStepReset();
        EngageCallNextSecond = 0;
        LockAnnouncer = nullptr;
        FlakDeadline = 0;
        // The random generators, the real-time clock and the drawn-frame counter from fixed
        // start values: the decoys, the missile warnings and the gun spread read them. The
        // generators start at 0, as in the program's first flight by day (only a night sky's
        // star field reseeds them).
        RandomSeed = RandomSeedB = 0;
        SimClock.realSeconds = 0;
        OverlayFrameCounter = 0;
        // The east-west scale of the player's latitude, which the view sets before a flight's
        // first step: the mission's first script step places objects with it.
        if (MOBJ *player = SimObjectSlot(0)) EastWestScaleUpdateNoBlend((int32_t)player->positionZ, player->zoneZ);
        FlightBits |= FLIGHT_BIT_RUNNING;
        int pass = 0;
        for (; !out->skipped && pass < 6 * 60 * 1000 / 66 && MissionOutcome == 0; pass++) {
            SimClock.simTimeMs += 66;
            const int32_t seconds = SimClock.simTimeMs / 1000;
            if (seconds != SimClock.simSeconds) {
                SimClock.simSeconds = seconds;
                SimClock.onceASecond[0] = SimClock.onceASecond[1] = 1;
            }
            if (plan.eachPass) plan.eachPass();
            ProjectilesStep();
            SimFrame();
            PodAimPointUpdate();
            ProjectileHitsResolve();
            ProjectileTableTidy();
            DelayedCallsStep();
        }
        out->passes = pass;
        out->log = TestReadFile(dir + "/debug.txt");
        for (const std::string &l : SampleFlightLines()) out->lines += l + "\n";
        if (atEnd) atEnd();
        if (plan.cleanUp) plan.cleanUp();
        std::copy(std::begin(savedStoreModels), std::end(savedStoreModels), StoreModelTable);
        MissionScriptGate = 0;
        g_frameScaledTables = savedFrame;
        g_worldScaleTables = savedWorld;
        g_missionHooks = savedHooks;
        g_cheatFlags = CheatFlags{};
        FlightBits = 0;
        mission.Remove();
        SimLogSetOutputs(0);
        std::filesystem::remove_all(dir);
    }
};
