// The air-to-ground sample flown in-process: the mission file of the game tree loaded as the
// mission image, started, and the simulation pass repeated over the fake world until the
// controller ends the mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/disptables.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/worldpos.h"
#include "core/debuglog.h"
#include "core/scaledtables.h"
#include "sim/simconst.h"
#include "sim/simswitches.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "mission/mission.h"
#include "mission/misnobj.h"
#include "sim/ainav.h"
#include "sim/cheats.h"
#include "sim/delaycalls.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/sites.h"
#include "sim/storemodels.h"
#include "sim/think.h"
#include "tests/support/mission_fixture.h"
#include "tests/world/model_fixture.h"
#include "render/modelslot.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "tests/support/test_support.h"
#include "tests/support/world_fake.h"
#include "tools/mkworld/mkw_mission.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

std::vector<std::string> s_lines;

// The scene's first draw of a placed record gives it its model slot, through which the collision
// scan and the rounds find its faces. The run draws nothing, so each pass gives the records placed
// since their slots as the draw would: from the mission's own list for an id with bit 30.
enum : int { FIRST_TEST_SLOT = MODEL_SLOTS - 20 };
void PlacedRecordsBind(void)
{
    for (int i = 0; i < 20 && StaticObjectList[i]; i++) {
        MissionObjectRecord *r = StaticObjectList[i];
        if (r->flags & MREC_F_SLOT_VALID) continue;
        ModelSlot &entry = ModelSlotTable.slots[FIRST_TEST_SLOT + i].variants[0];
        ModelRefList *list = (r->flags & MREC_F_MODEL_BY_ID) ? WorldDataFiles.genModelList : GenericModelList;
        entry.model = LookupModelRef(r->typeIdCopy, list, &entry, 0, 0);
        r->modelSlot = (uint16_t)(FIRST_TEST_SLOT + i);
        r->flags |= MREC_F_SLOT_VALID;
    }
}
void PlacedRecordsUnbind(void)
{
    for (int i = 0; i < 20; i++) ModelSlotTable.slots[FIRST_TEST_SLOT + i].variants[0] = ModelSlot{};
}

// The game tree's models, so every type the sample names is found with its control data.
class AirToGroundSample : public GameTreeModelTest {
protected:
    const char *Tag() const override { return "groundsample"; }
    void TearDown() override
    {
        FlightKind = 0;
        CarrierObject = nullptr;
        GameTreeModelTest::TearDown();
    }
};

// Not run yet: in-process the SAM site launches at the player as it passes (its stock goes down),
// but the striker is never placed (its SETPOSobj_rel waits for the player's terrain-lookahead
// bit, which the fake world's terrain query never sets) and the SAM does not leave its launcher,
// so the bunker stands, the timer's END MISSION 3 ends the run after 300 s (outcome -3), and the
// run's allocations do not balance by one (as in the air-to-air sample's run).
// The SAM site launches at an aircraft in its band, the striker's AGM-65 destroys the bunker
// and the controller ends the mission won.
TEST_F(AirToGroundSample, TheSamSiteFiresAndTheStrikerDestroysTheBunker)
{
    const std::string dir = TestTempDir("groundsample-run");
    TestMission::StartState(dir);
    SimLogSetOutputs(2);
    SimLogSetCategories(LOG_ALL);
    TestMission mission;
    const std::string file = TestReadFile(std::string(ZR4_GAME_DIR) + "/samples/missions/m05-ground/ZR4X10.DAT");
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(mission.Install(dir, MkwAirToGroundMission(), [&](std::vector<uint8_t> &image) {
        image.assign(file.begin(), file.end());
    }));
    // The models are read from the application folder: the game tree's files beside the
    // mission's own.
    for (const auto &f : std::filesystem::directory_iterator(ZR4_GAME_DIR "/simdata")) {
        const std::filesystem::path to = dir + "/simdata/" + f.path().filename().string();
        if (!std::filesystem::exists(to)) std::filesystem::create_symlink(f.path(), to);
    }
    WorldFakeSettings world;
    WorldFakeScope fake(world);
    const MissionHooks savedHooks = g_missionHooks;
    g_missionHooks.MessageLineShow = [](const char *line) { s_lines.emplace_back(line); };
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
    ASSERT_EQ(MissionInit(), 0) << TestReadFile(dir + "/debug.txt");
    // The flight needs the AI types' control data of the sample world; without it no aircraft of
    // the sample can fly and the run says nothing about the events.
    const std::string initLog = TestReadFile(dir + "/debug.txt");
    const bool noControlData = initLog.find("HAS NO CONTROL DATA") != std::string::npos;
    // The flight start binds the stores' models, which a launch copies into the weapon.
    StoreModelRow savedStoreModels[STORE_MODEL_ROWS];
    std::copy(std::begin(StoreModelTable), std::end(StoreModelTable), savedStoreModels);
    StoreModelsBind();
    // And starts the world step afresh, so every flight of the sample runs the same.
    WorldStepReset();
    EngageCallNextSecond = 0;
    LockAnnouncer = nullptr;
    FlakDeadline = 0;
    // The random generator, the real-time clock and the drawn-frame counter from fixed start
    // values: the decoys, the missile warnings and the gun spread read them.
    RandomSeed = RandomSeedB = 1;
    SimClock.realSeconds = 0;
    OverlayFrameCounter = 0;
    // The east-west scale of the player's latitude, which the view sets before a flight's first
    // step: the mission's first script step places objects with it.
    if (MOBJ *player = SimObjectSlot(0)) EastWestScaleUpdateNoBlend((int32_t)player->positionZ, player->zoneZ);
    FlightBits |= FLIGHT_BIT_RUNNING;
    int pass = 0;
    if (noControlData) pass = 1 << 30;
    for (; pass < 6 * 60 * 1000 / 66 && MissionOutcome == 0; pass++) {
        SimClock.simTimeMs += 66;
        const int32_t seconds = SimClock.simTimeMs / 1000;
        if (seconds != SimClock.simSeconds) {
            SimClock.simSeconds = seconds;
            SimClock.onceASecond[0] = SimClock.onceASecond[1] = 1;
        }
        PlacedRecordsBind();
        ProjectilesStep();
        SimFrame();
        PodAimPointUpdate();
        ProjectileHitsResolve();
        ProjectileTableTidy();
        DelayedCallsStep();
    }
    // Where the player, the striker and the first SAM got to.
    std::string where;
    for (int slot = 0; slot < 4; slot++)
        if (const MOBJ *o = SimObjectSlot(slot))
            where += "slot " + std::to_string(slot) + " type " + std::to_string(o->type) + " x " + std::to_string(o->worldX) +
                     " alt " + std::to_string(o->worldAltitude) + " z " + std::to_string(o->worldZ) + " speed " +
                     std::to_string(o->speed) + " flags0 " + std::to_string(o->Flags0) + "\n";
    auto cleanUp = [&] {
        PlacedRecordsUnbind();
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
    };
    if (noControlData) {
        cleanUp();
        GTEST_SKIP() << "the sample world has no control data for the sample's aircraft types" << initLog.substr(0, 3000);
    }
    const std::string log = TestReadFile(dir + "/debug.txt");
    std::string lines;
    for (const std::string &l : s_lines) lines += l + "\n";
    // The SAM site (record 2) launched at an aircraft in its band (its stock of 3 went down; its
    // count of SAMs comes down again as they are removed); the bunker (record 1) took the
    // striker's AGM-65 and is destroyed; the controller ended the mission won.
    EXPECT_LT(MissionRecord(2)->stores[0].count, 3) << where << log.substr(0, 20000);
    EXPECT_EQ(MissionRecord(1)->damage, 0x20) << where << log.substr(0, 20000);
    EXPECT_TRUE(MissionRecord(1)->flags & MREC_F_DESTROYED);
    EXPECT_NE(lines.find("TARGET DESTROYED"), std::string::npos) << lines;
    EXPECT_EQ(MissionOutcome, -1) << pass << "\n" << lines;
    EXPECT_EQ(RunResultWord(RES_END_FLAG), 1);
    cleanUp();
}

}  // namespace
