// The mission start over missions the sample writer lays out: the player's vehicle and the
// dynamic objects of the script list in their slots, the failures that end the start with
// their texts, the header's fuel and the navigation points converted in place.
#include <gtest/gtest.h>

#include <string>

#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/flowstate.h"
#include "core/simglobals.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/script.h"
#include "sim/flightstart.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kF14 = 0x1C0001, kF22 = 0x1C0004, kMig25 = 0x1C0005;
constexpr uint32_t kDestroyer = 0x130051, kNimitz = 0x130032;
// A dynamic object's id as a script gives it: the dynamic bit and the selector bit 29.
constexpr uint32_t Dynamic(uint32_t id) { return 0xA0000000u | id; }

MkwScript Script(int32_t id, uint32_t type)
{
    MkwScript s;
    s.id = id;
    s.commands = {MkwCmd(OP_OBJVAR, (int16_t)id, {0xC0, (int64_t)type})};
    return s;
}

MkwMission Mission(uint32_t vehicle = kF22)
{
    MkwMission m;
    m.header.missionNumber = 3;
    m.header.vehicle = vehicle;
    m.header.fuel = 9000;
    m.header.startTime = 600;
    m.header.homeRunway = 104;
    m.scripts = {Script(0, vehicle)};
    return m;
}

class MissionInitTest : public ::testing::Test {
protected:
    std::string dir;
    TestMission mission;
    void SetUp() override
    {
        dir = TestTempDir("missioninit");
        TestMission::StartState(dir);
    }
    void TearDown() override
    {
        mission.Remove();
        FlightKind = 0;
        FlowSimMarks.chosenPlace = START_PLACE_UNCHOSEN;
        SimExitCode = 0;
        CarrierObject = nullptr;
        FatalMessagesClear();
        SimLogSetOutputs(0);
    }
    int Start(const MkwMission &m, const std::function<void(std::vector<uint8_t> &)> &patch = nullptr)
    {
        if (!mission.Install(dir, m, patch)) return 99;
        return MissionInit();
    }
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
    bool Logged(const std::string &text) { return Log().find(text) != std::string::npos; }
    static int SlotOfRecord(int id)
    {
        return MissionRefSlot(MissionRecord(id)->objectRef);
    }
};

TEST_F(MissionInitTest, NinetyDynamicObjectsStartAndTheNinetyFirstFails)
{
    for (int count : {90, 91}) {
        MkwMission m = Mission();
        for (int i = 1; i <= count; i++) m.scripts.push_back(Script(i, Dynamic(kMig25)));
        int r = Start(m);
        if (count == 90) {
            EXPECT_EQ(r, 0) << Log();
            EXPECT_EQ(SimExitCode, 0);
            EXPECT_EQ(g_missionInitCounters.dynamicObjects, 90);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(SimExitCode, -1);
            ExpectInOrder(Log(), {"TOO MANY DYNAMIC OBJECTS", "MISSION INITIALIZATION ERROR"});
        }
        mission.Remove();
    }
}

TEST_F(MissionInitTest, SlotsCarrierAndTheCreatedObject)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, Dynamic(kMig25)));
    m.scripts.push_back(Script(2, Dynamic(kDestroyer)));
    m.scripts.push_back(Script(3, Dynamic(kNimitz)));
    m.scripts.push_back(Script(4, Dynamic(kMig25)));
    ASSERT_EQ(Start(m), 0) << Log();
    // Ships from the top, everything else from slot 1 up.
    EXPECT_EQ(SlotOfRecord(1), 1);
    EXPECT_EQ(SlotOfRecord(2), 127);
    EXPECT_EQ(SlotOfRecord(3), 126);
    EXPECT_EQ(SlotOfRecord(4), 2);
    EXPECT_EQ(CarrierObject, SimObjectSlot(126));
    const MOBJ *mig = SimObjectSlot(1);
    EXPECT_EQ(mig->type, 0x207u);
    EXPECT_EQ(mig->radarRangeExponent, 12);
    EXPECT_EQ(mig->mapViewCache[1], 0xFF);
    EXPECT_EQ(mig->ejectionState, 0);
    EXPECT_EQ(mig->target, TARGET_NONE);
    EXPECT_EQ(mig->fuel, FuelLimitOf(0x207) << 8);
    EXPECT_EQ(mig->missionRecordHandle, HandleOfIndex(1));
    EXPECT_NE(mig->modelHandle, 0u);
    // No object is active until its placement runs (the player's start places the player at
    // the header's runway 0); every slot has its side bit.
    for (int s = 1; s < OBJECT_TABLE_SLOTS; s++) {
        EXPECT_FALSE(SimObjectSlot(s)->Flags0 & FLAGS0_ACTIVE) << s;
        EXPECT_TRUE(SimObjectSlot(s)->Flags0 & FLAGS0_SIDE) << s;
    }
    EXPECT_TRUE(SimObjectSlot(0)->Flags0 & FLAGS0_ACTIVE);
    EXPECT_TRUE(Logged("Starting player at runway Id: 0\n"));
    // The start view ran at the first script pass (the cockpit, state 0).
    EXPECT_EQ(MissionSystemVar0, 0);
    EXPECT_EQ(FlowSimMarks.startPlaceIndex, 0);
    EXPECT_EQ(MissionLoaded, 1);
}

// The take-off and landing lists' place replaces the mission's start in a free flight only;
// without a carrier the carrier choice goes on at the home runway (104), or, as this world has
// no such runway, at runway 0.
TEST_F(MissionInitTest, AFreeFlightStartsAtTheChosenPlace)
{
    struct Case {
        uint16_t flightKind;
        int32_t chosen;
        int32_t startRunway;  // the runway the player was started at
        bool onDeck;          // the deck start was tried first
    };
    const Case cases[] = {
        {2, START_PLACE_UNCHOSEN, 0, false},  // the header's runway 0
        {2, 1, 1, false},
        {13, 1, 0, false},  // a numbered mission keeps its own start
        {2, -1, 0, true},
    };
    for (const Case &c : cases) {
        FlightKind = c.flightKind;
        FlowSimMarks.chosenPlace = c.chosen;
        FlowSimMarks.startPlaceIndex = START_RUNWAY_NONE;
        const size_t logged = Log().size();
        ASSERT_EQ(Start(Mission()), 0) << Log();
        EXPECT_EQ(FlowSimMarks.startPlaceIndex, c.startRunway) << c.chosen;
        const std::string log = Log().substr(logged);
        EXPECT_NE(log.find("Starting player at runway Id: " + std::to_string(c.startRunway) + "\n"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Starting player on carrier position:") != std::string::npos, c.onDeck) << log;
        // A numbered mission forgets the free flight's choice: turned practice, it restarts at
        // its own start.
        EXPECT_EQ(FlowSimMarks.chosenPlace, c.flightKind == 2 ? c.chosen : START_PLACE_UNCHOSEN);
        mission.Remove();
    }
}

TEST_F(MissionInitTest, ScriptsWithoutAnObjectDuplicatesAndBadIds)
{
    // A first command other than OBJVAR 0xC0 gives a record of the script only; a duplicate
    // id is created once and counted.
    MkwMission m = Mission();
    MkwScript other;
    other.id = 5;
    other.commands = {MkwCmd(OP_DELAY, 5, {100})};
    m.scripts.push_back(other);
    m.scripts.push_back(Script(6, Dynamic(kMig25)));
    m.scripts.push_back(Script(6, Dynamic(kMig25)));
    uint32_t errors = DebugInternalErrors();
    ASSERT_EQ(Start(m), 0) << Log();
    EXPECT_EQ(MissionRecord(5)->objectRef, MREC_OBJECT_NONE);
    EXPECT_EQ(MissionRecord(5)->id, 5);
    EXPECT_EQ(g_missionInitCounters.dynamicObjects, 1);
    EXPECT_GT(DebugInternalErrors(), errors);
    mission.Remove();

    struct Case {
        const char *what;
        MkwScript script;
        std::vector<std::string> lines;
        bool id1000 = false;  // the entry's id patched to 1000, past the records
    };
    MkwScript empty;
    empty.id = 7;  // the writer ends every script with -1: this one has nothing else
    const Case cases[] = {
        {"empty script", empty, {"MISSION INITIALIZATION ERROR"}},
        {"id 1000", Script(999, Dynamic(kMig25)), {"ERROR - SCRIPT LIST ID OUT OF RANGE:", "MISSION INITIALIZATION ERROR"}, true},
        {"out of range", Script(8, 0x80200000u), {"DYNAMIC OBJ OUT OF RANGE", "MISSION INITIALIZATION ERROR"}},
        {"no vehicle row", Script(9, Dynamic(0x1C0777)),
         {"ERROR - DYNAMIC OBJ XREF:", "             Object Category  =  0x1c0000",
          "             Object Id Number =  0xa0000777", "MISSION INITIALIZATION ERROR"}},
    };
    for (const Case &c : cases) {
        MkwMission bad = Mission();
        bad.scripts.push_back(c.script);
        SimExitCode = 0;
        auto patch = [&](std::vector<uint8_t> &image) {
            // The second entry of the script list is the added script's.
            uint32_t list;
            std::memcpy(&list, image.data() + MHDR_SCRIPT_LIST, 4);
            int32_t id = 1000;
            std::memcpy(image.data() + list + SCRIPT_ENTRY_BYTES, &id, 4);
        };
        EXPECT_EQ(Start(bad, c.id1000 ? std::function<void(std::vector<uint8_t> &)>(patch) : nullptr), -1) << c.what;
        EXPECT_EQ(SimExitCode, -1) << c.what;
        ExpectInOrder(Log(), c.lines);
        mission.Remove();
    }
}

// Without the model library every object takes the default box, which has no control data: each
// creation logs the type's name and its id lines, and the mission starts all the same.
TEST_F(MissionInitTest, AModelWithoutControlDataIsLoggedAndTheObjectCreated)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, Dynamic(kMig25)));
    ASSERT_EQ(Start(m), 0) << Log();
    ExpectInOrder(Log(), {"ERROR - DYNAMIC OBJECT MODEL HAS NO CONTROL DATA:   F22 \n",
                          "ERROR - DYNAMIC OBJECT MODEL HAS NO CONTROL DATA:   MIG25 \n",
                          "             Object Category  =  0x1c0000", "             Object Id Number =  0xa0000005"});
    EXPECT_EQ(SlotOfRecord(1), 1);
    EXPECT_EQ(g_missionInitCounters.dynamicObjects, 1);
}

TEST_F(MissionInitTest, PlayerVehicleFromTheHeaderOrTheFrontEnd)
{
    // Outside free flight the header's vehicle must be one of the player's.
    ASSERT_EQ(Start(Mission(0x1C0002)), -1);
    ExpectInOrder(Log(), {"ERROR - UNSUPPORTED PLAYER VEHICLE TYPE:   0x1c0002", "MISSION INITIALIZATION ERROR"});
    mission.Remove();

    // In free flight the front end's choice stands and the header is not checked.
    FlightKind = 2;
    PlayerVehicleType = 0x202;
    ASSERT_EQ(Start(Mission(0x1C0002)), 0) << Log();
    EXPECT_EQ(SimObjectSlot(0)->type, 0x202u);
    EXPECT_EQ(SimObjectSlot(0)->modelCode, 0x1C0003u);
    EXPECT_EQ(MissionRecord(0)->varType, 0x1C0003u);
    mission.Remove();

    // The header's fuel is cut to the vehicle's limit; an unlisted type takes the first row's.
    FlightKind = 13;
    MkwMission m = Mission(kF14);
    m.header.fuel = 20000;
    ASSERT_EQ(Start(m), 0) << Log();
    EXPECT_EQ(PlayerVehicleType, 0x200);
    MissionResetPlayerFuel();
    EXPECT_EQ(MissionRecord(0)->varFuel, 16200);
    EXPECT_EQ(SimObjectSlot(0)->fuel, 16200 << 8);
    SimObjectSlot(0)->type = 0x20C;
    MissionResetPlayerFuel();
    EXPECT_EQ(MissionRecord(0)->varFuel, FuelLimitTable[0].limit);
}

TEST_F(MissionInitTest, NavigationPointsConvertedInPlace)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, Dynamic(kMig25)));
    m.navPoints = {
        {1, 0, NAV_REF_FIXED, 137000000, -441000000, 3000 | 0x40000000, 0, 0, "WP1", ""},
        {2, 0, NAV_REF_FIXED, 137000000, -441000000, 3000 | (int32_t)0x80000000, 0, 0, "WP2", ""},
        {3, 1, 1, 100, 200, 300, 0, 0, "ON1", ""},
    };
    ASSERT_EQ(Start(m), 0) << Log();
    MissionImageRef img = MissionImage();
    NavPointRecord n;
    ASSERT_EQ(MissionNavPointRead(img, 0, &n), MISSION_ENTRY);
    ZoneOffset lat = LatitudeToZone(137000000), lon = LongitudeToZone(-441000000);
    EXPECT_EQ(n.a, lat.offset);
    EXPECT_EQ(n.zoneZ, lat.zone);
    EXPECT_EQ(n.b, lon.offset);
    EXPECT_EQ(n.zoneX, lon.zone);
    EXPECT_EQ(n.radius, 35);
    EXPECT_EQ((uint32_t)n.altitude, (uint32_t)FeetToUnits(3000) | 0x80000000u);
    // Bit 31 of the file's value alone is not the above-ground bit.
    ASSERT_EQ(MissionNavPointRead(img, 1, &n), MISSION_ENTRY);
    EXPECT_EQ(n.altitude, FeetToUnits(3000));
    // A point on a mission object: offsets in units, the object marked as a navigation target.
    ASSERT_EQ(MissionNavPointRead(img, 2, &n), MISSION_ENTRY);
    EXPECT_EQ(n.a, FeetToUnits(100));
    EXPECT_EQ(n.b, FeetToUnits(200));
    EXPECT_EQ(n.altitude, FeetToUnits(300));
    EXPECT_TRUE(MissionRecord(1)->markFlags & MREC_M_NAV_TARGET);
    mission.Remove();

    for (MkwNavPoint bad : {MkwNavPoint{4, 0, NAV_REF_FIXED, 324000000, 0, 0, 0, 0, "N", ""},
                            MkwNavPoint{5, 1, 1000, 0, 0, 0, 0, 0, "R", ""}}) {
        MkwMission b = Mission();
        b.navPoints = {bad};
        SimExitCode = 0;
        EXPECT_EQ(Start(b), -1) << bad.number;
        EXPECT_TRUE(Logged("MISSION INITIALIZATION ERROR"));
        mission.Remove();
    }
}

TEST_F(MissionInitTest, FreeSlotSearchesSkipActiveAndReferencedSlots)
{
    ASSERT_EQ(Start(Mission()), 0) << Log();
    SimObjectSlot(1)->Flags0 |= FLAGS0_ACTIVE;
    EXPECT_EQ(FindFreeDynamicSlot(), SimObjectSlot(2));
    SimObjectSlot(127)->Flags0 |= FLAGS0_ACTIVE;
    EXPECT_EQ(FindFreeDynamicSlotTop(), SimObjectSlot(126));
    EXPECT_EQ(FindFreeObjectSlotFrom(SimObjectSlot(125)), SimObjectSlot(126));
    // Past the end the search starts again from slot 1.
    EXPECT_EQ(FindFreeObjectSlotFrom(SimObjectSlot(126)), SimObjectSlot(2));
    for (int s = 1; s < OBJECT_TABLE_SLOTS; s++) SimObjectSlot(s)->Flags0 |= FLAGS0_ACTIVE;
    EXPECT_EQ(FindFreeDynamicSlot(), nullptr);
    EXPECT_EQ(FindFreeDynamicSlotTop(), nullptr);
}

TEST_F(MissionInitTest, StoresIntoTheRecordAndAReleasedPlayersScriptStartsOver)
{
    MkwMission m = Mission();
    m.header.stores[0] = 500;  // gun rounds
    m.header.stores[1] = 4;    // AIM-9L
    m.header.countermeasures[0] = 30;
    m.header.countermeasures[1] = 20;
    MkwScript wingman = Script(1, Dynamic(kMig25));
    wingman.commands.push_back(MkwCmd(OP_DELAY, 1, {100}));
    m.scripts.push_back(wingman);
    ASSERT_EQ(Start(m), 0) << Log();
    MissionLoadPlayerStores();
    const MissionObjectRecord *player = MissionRecord(0);
    struct Slot {
        int index;
        uint16_t code, count;
    };
    for (Slot s : {Slot{0, 1001, 500}, Slot{1, 2002, 4}, Slot{2, 2003, 0}, Slot{8, 6001, 30}, Slot{9, 6002, 20}}) {
        EXPECT_EQ(player->stores[s.index].code, s.code) << s.index;
        EXPECT_EQ(player->stores[s.index].count, s.count) << s.index;
    }
    // The player's aircraft carries them: its count fields and its AIM-9L stations.
    const MOBJ *jet = SimObjectSlot(0);
    EXPECT_EQ(jet->gunRounds, 500);
    EXPECT_EQ(jet->aim9Count, 4);
    EXPECT_EQ(jet->flareCount, 30);
    EXPECT_EQ(jet->chaffCount, 20);
    int aim9Stations = 0;
    for (uint8_t b : StationTable[0]) aim9Stations += b == 32;
    EXPECT_EQ(aim9Stations, 4);

    // A network player flew the wingman and left: its script starts over from its first command.
    MissionImageRef img = MissionImage();
    MissionObjectRecord *rec = MissionRecord(1);
    ScriptListEntry entry;
    ASSERT_EQ(MissionScriptEntryRead(img, 1, &entry), MISSION_ENTRY);
    // The start's script passes ran the type's OBJVAR; the DELAY waits.
    ASSERT_EQ(entry.position, rec->scriptStart + 12);
    rec->flags |= MREC_F_NET_PLAYER;
    MOBJ *obj = SimObjectSlot(SlotOfRecord(1));
    obj->ejectionState = 2;
    obj->Flags9 |= FLAGS9_CREW_CONTROLLED;
    MissionReleasePlayerObject(obj);
    ASSERT_EQ(MissionScriptEntryRead(img, 1, &entry), MISSION_ENTRY);
    EXPECT_EQ(entry.position, rec->scriptStart);
    EXPECT_FALSE(rec->flags & MREC_F_NET_PLAYER);
    EXPECT_EQ(obj->ejectionState, 0);
    EXPECT_FALSE(obj->Flags9 & FLAGS9_CREW_CONTROLLED);
}

TEST_F(MissionInitTest, ObjectIdValidSelectorBits)
{
    ASSERT_EQ(Start(Mission()), 0) << Log();
    MissionObjectRecord *rec = MissionRecord(10);
    struct Case {
        uint32_t id;
        int result;
        uint32_t stored;
        uint32_t flags;
    };
    const Case cases[] = {
        {0x20000777, 0, 0x777, MREC_F_ID_CHECKED},
        {0x40000777, 0, 0x777, MREC_F_ID_CHECKED | MREC_F_NO_BIT29 | MREC_F_MODEL_BY_ID},
        {0x01FFFFFF, 0, 0x01FFFFFF, MREC_F_ID_CHECKED | MREC_F_NO_BIT29},
        {0x02000000, 1, 0, MREC_F_ID_CHECKED | MREC_F_NO_BIT29},
    };
    for (const Case &c : cases) {
        rec->flags = MREC_F_NO_BIT29 | MREC_F_MODEL_BY_ID;
        EXPECT_EQ(ObjectIdValid(rec, c.id), c.result) << std::hex << c.id;
        EXPECT_EQ(rec->typeIdCopy, c.stored) << std::hex << c.id;
        EXPECT_EQ(rec->varType, c.stored) << std::hex << c.id;
        EXPECT_EQ(rec->flags, c.flags) << std::hex << c.id;
    }
}

}  // namespace
