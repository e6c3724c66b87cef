// The script interpreter over missions the sample writer lays out and over small images built
// here: the command loop and its stops, the paused rule, the variables and what their writes
// do, the jumps and waits, DELAY on a set clock, CK BOUNDS, and hostile scripts refused. The
// image block is exactly the image, so a read past its end shows under the sanitizers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/script.h"
#include "mission/scriptops.h"
#include "net/netgame.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/mission/image_fixture.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"
#include "world/worlddata.h"

namespace {

constexpr uint32_t kF22 = 0x1C0004, kMig25 = 0x1C0005, kDestroyer = 0x130051;
constexpr uint32_t kPlaced = 0x100001;  // a record-only object's type
constexpr uint32_t Dynamic(uint32_t id) { return 0xA0000000u | id; }
// Free variables of the record the scripts below use: a marker written when a script gets
// past a command, and a test variable.
constexpr uint16_t kMark = 0xD8, kVar = 0xD4, kArea = 0xEC;

int32_t Arc(double degrees) { return (int32_t)(degrees * 3600.0 * 1000.0 + (degrees < 0 ? -0.5 : 0.5)); }

int32_t Var(int id, uint32_t offset)
{
    int32_t v;
    std::memcpy(&v, MissionObjectRecordAt(id) + offset, 4);
    return v;
}

MkwCommand Objvar(int16_t id, uint16_t offset, int64_t value) { return TestObjvar(id, offset, value); }
MkwScript Script(int32_t id, uint32_t type, std::vector<MkwCommand> rest = {}) { return TestScript(id, type, std::move(rest)); }

MkwMission Mission(std::vector<MkwCommand> player = {})
{
    MkwMission m;
    m.header.missionNumber = 3;
    m.header.vehicle = kF22;
    m.header.fuel = 9000;
    m.scripts = {Script(0, kF22, player)};
    return m;
}

class ScriptTest : public ::testing::Test {
protected:
    std::string dir;
    TestMission mission;
    void SetUp() override
    {
        dir = TestTempDir("script");
        TestMission::StartState(dir);
        SimClock.simTimeMs = 0;
        SimPaused = 0;
        NetFlowFlags.client = 0;
        WatchedMissionObject = -1;
    }
    void TearDown() override
    {
        mission.Remove();
        FlightKind = 0;
        SimExitCode = 0;
        SimPaused = 0;
        NetFlowFlags.client = 0;
        CarrierObject = nullptr;
        WatchedMissionObject = -1;
        FatalMessagesClear();
        SimLogSetOutputs(0);
    }
    // Installs the mission in a block of exactly its size and starts it (the start runs the
    // scripts twice).
    void Start(const MkwMission &m, const std::function<void(std::vector<uint8_t> &)> &patch = nullptr)
    {
        ASSERT_TRUE(mission.Install(dir, m, patch, 0));
        ASSERT_EQ(MissionInit(), 0) << TestReadFile(dir + "/debug.txt");
    }
    // The script position of the list entry of `id`.
    static uint32_t Position(int id) { return TestScriptPositionOf(id); }
    static void PositionSet(int id, uint32_t position) { TestScriptPositionSet(id, position); }
    static uint32_t CommandAt(int id, int k) { return TestScriptCommandAt(id, k); }
    static MOBJ *ObjectOf(int id) { return SimObjectSlot(MissionRefSlot(MissionRecord(id)->objectRef)); }
    // One script step at a mission time; answers the internal errors it counted.
    static uint32_t Step(int32_t ms)
    {
        SimClock.simTimeMs = ms;
        uint32_t before = DebugInternalErrors();
        MissionScriptStep();
        return DebugInternalErrors() - before;
    }
};

TEST_F(ScriptTest, DelayWaitsFiveSecondsOnTheMissionClock)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced,
                               {Objvar(1, kVar, 5), MkwCmd(OP_SETPOS, 1, {Arc(37.6), Arc(-122.4), 500}),
                                MkwCmd(OP_DELAY, 1, {50}), Objvar(1, kMark, 1)}));
    Start(m);
    // The first call ran the two variables and the placement and started the delay.
    EXPECT_EQ(Var(1, kVar), 5);
    EXPECT_EQ(Position(1), CommandAt(1, 3));
    EXPECT_TRUE(MissionRecord(1)->flags & MREC_F_DELAY);
    EXPECT_EQ(MissionRecord(1)->delayDeadline, 5000);

    WatchedMissionObject = 1;
    EXPECT_EQ(Step(4999), 0u);
    EXPECT_EQ(Position(1), CommandAt(1, 3));
    EXPECT_EQ(WatchedMissionOpcode, OP_DELAY);
    EXPECT_EQ(MissionRecord(1)->opcode, OP_DELAY);

    // A network client and a non-zero exit code run nothing, however late it is.
    NetFlowFlags.client = 1;
    Step(6000);
    NetFlowFlags.client = 0;
    SimExitCode = -1;
    Step(6000);
    SimExitCode = 0;
    EXPECT_EQ(Position(1), CommandAt(1, 3));

    // The deadline passed: the delay completes and the next command runs in the same call.
    Step(6000);
    EXPECT_EQ(Var(1, kMark), 1);
    EXPECT_EQ(Position(1), CommandAt(1, 5));
    EXPECT_FALSE(MissionRecord(1)->flags & MREC_F_DELAY);
}

TEST_F(ScriptTest, WhilePausedAnActiveObjectRunsOnlyItsPlacement)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, Dynamic(kMig25), {MkwCmd(OP_WAITVEC, 1, {kVar, 1}), Objvar(1, kMark, 1)}));
    m.scripts.push_back(Script(2, Dynamic(kMig25), {MkwCmd(OP_SETPOS, 2, {Arc(37.6), Arc(-122.4), 500}),
                                                    MkwCmd(OP_WAITVEC, 2, {kVar, 1}), Objvar(2, kMark, 1)}));
    Start(m);
    ASSERT_EQ(Position(1), CommandAt(1, 1));
    // Object 1 stands on a wait whose condition now holds, object 2 on its placement again.
    PositionSet(2, CommandAt(2, 1));
    MissionRecord(1)->varEndConditions = 1;
    MissionRecord(2)->varEndConditions = 1;
    ObjectOf(1)->Flags0 |= FLAGS0_ACTIVE;
    ObjectOf(2)->Flags0 |= FLAGS0_ACTIVE;
    SimPaused = 1;
    Step(100);
    EXPECT_EQ(Position(1), CommandAt(1, 1));
    EXPECT_EQ(Position(2), CommandAt(2, 2));  // past the placement, held at the wait
    EXPECT_EQ(Var(1, kMark), 0);

    SimPaused = 0;
    Step(200);
    EXPECT_EQ(Var(1, kMark), 1);
    EXPECT_EQ(Var(2, kMark), 1);
}

TEST_F(ScriptTest, AnUnknownOpcodeStopsEveryScriptForTheCall)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced, {Objvar(1, kMark, 1), Objvar(1, kVar, 1)}));
    m.scripts.push_back(Script(2, kPlaced, {Objvar(2, kMark, 1)}));
    // The third command of script 1 becomes opcode 50.
    Start(m, [](std::vector<uint8_t> &image) {
        ScriptListEntry e;
        MissionScriptEntryRead(MissionImageRef{image.data(), (uint32_t)image.size()}, 1, &e);
        image[e.position + 24] = 50;
    });
    EXPECT_EQ(Var(1, kMark), 1);
    EXPECT_EQ(Var(2, kMark), 0);  // later entries never ran
    for (int frame = 0; frame < 3; frame++) EXPECT_EQ(Step(100 * frame), 1u) << frame;
    EXPECT_EQ(Var(2, kMark), 0);
    const std::string log = TestReadFile(dir + "/debug.txt");
    const std::string line = "ERROR: Script opcode 50 of mission object 1 at position " +
                             std::to_string(CommandAt(1, 2)) + " is unknown";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once a mission";
}

TEST_F(ScriptTest, VariableWritesAndWhatTheyDo)
{
    MkwMission m = Mission({Objvar(0, 0x14C, 20000)});
    // Skill from 0..99 in four steps.
    const int32_t skills[][2] = {{99, 3}, {100, 3}, {-1, 3}, {24, 0}, {25, 1}};
    for (int i = 0; i < 5; i++) m.scripts.push_back(Script(1 + i, kPlaced, {Objvar((int16_t)(1 + i), 0xC4, skills[i][0])}));
    m.scripts.push_back(Script(6, kPlaced, {Objvar(6, kVar, 5), MkwCmd(OP_ADDVC, 6, {kVar, 2})}));
    // A navigation target of a special type; writing 0x184 clears 0x074; the side's copy.
    m.navPoints = {{1, 1, 7, 0, 0, 0, 0, 0, "", ""}};
    m.scripts.push_back(Script(7, 0x4014805A, {Objvar(7, 0x184, 3), Objvar(7, 0xCC, 0x102)}));
    // Objects of the table: the enemy side clears the side flag; the AI mode and the wingman.
    m.scripts.push_back(Script(8, Dynamic(kMig25), {Objvar(8, 0xCC, 2), Objvar(8, 0xFC, 1)}));
    m.scripts.push_back(Script(9, Dynamic(kMig25), {Objvar(9, 0xFC, 3), Objvar(9, 0xFC, 0)}));
    // The system variable: only number 0 is written; another counts and goes on.
    MkwCommand sysvar1 = MkwCmd(OP_SYSVAR, 1, {9}), sysvar0 = MkwCmd(OP_SYSVAR, 0, {7});
    m.scripts.push_back(Script(10, kPlaced, {sysvar1, sysvar0, Objvar(10, kMark, 1)}));
    Start(m);

    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(MissionRecord(1 + i)->skill, skills[i][1]) << skills[i][0];
        EXPECT_EQ(MissionRecord(1 + i)->varSkill, skills[i][0]);
    }
    EXPECT_EQ(Var(6, kVar), 7);
    const MissionObjectRecord *r7 = MissionRecord(7);
    EXPECT_TRUE(r7->markFlags & MREC_M_SPECIAL_TARGET);
    EXPECT_EQ(r7->sideCopy, 2);
    EXPECT_EQ(r7->varSide, 0x102);
    EXPECT_FALSE(ObjectOf(8)->Flags0 & FLAGS0_SIDE);
    EXPECT_EQ(ObjectOf(8)->order, 2);
    EXPECT_EQ(RunResultWord(RES_LOSS_CAUSE), 1);
    EXPECT_TRUE(ObjectOf(9)->Flags0 & FLAGS0_SIDE);
    EXPECT_EQ(ObjectOf(9)->order, 0);
    EXPECT_EQ(MissionSystemVar0, 7);
    EXPECT_EQ(Var(10, kMark), 1);

    // 0x074 cleared by the write of 0x184 once it is set again.
    MissionRecord(7)->samNextLaunch = 5;
    PositionSet(7, CommandAt(7, 1));
    Step(0);
    EXPECT_EQ(MissionRecord(7)->samNextLaunch, 0);

    // The player's fuel waits until the player is placed; the fuel is capped, the variable not.
    MOBJ *player = SimObjectSlot(0);
    const uint32_t fuelAt = Position(0);
    Step(0);
    EXPECT_EQ(Position(0), fuelAt);
    player->positionX = 1;
    Step(0);
    EXPECT_EQ(Position(0), fuelAt + 12);
    ASSERT_LT(FuelLimitOf((uint16_t)player->type), 20000);
    EXPECT_EQ(player->fuel, FuelLimitOf((uint16_t)player->type) << 8);
    EXPECT_EQ(MissionRecord(0)->varFuel, 20000);
}

TEST_F(ScriptTest, JumpsAndWaitsOnAVariable)
{
    struct Case {
        int16_t opcode;
        int32_t v, c;
        bool passes;  // jumps, or the wait completes
    };
    const Case cases[] = {
        {OP_JVEC, 5, 5, true},       {OP_JVEC, 4, 5, false},     {OP_JVGC, 5, 5, false},
        {OP_JVGC, 6, 5, true},       {OP_JVGC, -1, 5, false},    {OP_JVLC, 4, 5, true},
        {OP_JVLC, 5, 5, false},      {OP_JVNC, 4, 5, true},      {OP_JVNC, 5, 5, false},
        {OP_WAITVEC, 5, 5, true},    {OP_WAITVEC, 4, 5, false},  {OP_WAITVGC, 6, 5, true},
        {OP_WAITVGC, 5, 5, false},   {OP_WAITVLC, -6, 5, true},  {OP_WAITVLC, 5, 5, false},
        {OP_WAITVNC, 4, 5, true},    {OP_WAITVNC, 5, 5, false},  {OP_WAIT_MASK_CLEAR, 6, 1, true},
        {OP_WAIT_MASK_CLEAR, 6, 2, false}, {OP_WAIT_MASK_SET, 6, 4, true}, {OP_WAIT_MASK_SET, 6, 1, false},
    };
    MkwMission m = Mission();
    const int n = (int)(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < n; i++) {
        const Case &c = cases[i];
        int16_t id = (int16_t)(1 + i);
        std::string hit = "hit" + std::to_string(id);
        std::vector<MkwCommand> cmds = {Objvar(id, kVar, c.v)};
        if (c.opcode <= OP_JVNC) {
            // Not jumping marks 1 and waits; the jump marks 2.
            cmds.push_back(MkwCmd(c.opcode, id, {kVar, c.c, MkwLabel(hit)}));
            cmds.push_back(Objvar(id, kMark, 1));
            cmds.push_back(MkwCmd(OP_WAITVEC, id, {kVar, 99}));
            cmds.push_back(MkwCmd(OP_OBJVAR, id, {kMark, 2}, hit));
        } else {
            cmds.push_back(MkwCmd(c.opcode, id, {kVar, c.c}));
            cmds.push_back(Objvar(id, kMark, 1));
        }
        m.scripts.push_back(Script(id, kPlaced, cmds));
    }
    // DELAY 0 completes on its first run.
    m.scripts.push_back(Script(n + 1, kPlaced, {MkwCmd(OP_DELAY, (int16_t)(n + 1), {0}), Objvar((int16_t)(n + 1), kMark, 1)}));
    Start(m);
    for (int i = 0; i < n; i++) {
        const Case &c = cases[i];
        int expected = c.opcode <= OP_JVNC ? (c.passes ? 2 : 1) : (c.passes ? 1 : 0);
        EXPECT_EQ(Var(1 + i, kMark), expected) << "opcode " << c.opcode << " v " << c.v << " c " << c.c;
    }
    EXPECT_EQ(Var(n + 1, kMark), 1);
}

TEST_F(ScriptTest, CkBoundsTestsAnObjectAgainstItsAreas)
{
    // A box of about 6 by 5 miles over the bay, and a point in its middle.
    const std::vector<std::array<int32_t, 2>> box = {
        {Arc(37.55), Arc(-122.35)}, {Arc(37.55), Arc(-122.25)}, {Arc(37.65), Arc(-122.25)}, {Arc(37.65), Arc(-122.35)}};
    std::vector<std::array<int32_t, 2>> many;  // 23 vertices around the same middle
    for (int k = 0; k < 23; k++) {
        double a = 2 * 3.14159265358979 * k / 23;
        many.push_back({Arc(37.6 + 0.04 * std::sin(a)), Arc(-122.3 + 0.04 * std::cos(a))});
    }
    struct Case {
        const char *what;
        uint16_t sense;
        std::vector<std::vector<std::array<int32_t, 2>>> areas;
        bool storeLength;
        bool inside;  // the object stands inside the box
        int32_t value;
        uint32_t errors;
    };
    const Case cases[] = {
        {"inside, sense 0", 0, {box}, false, true, 1, 0},
        {"inside, sense 1", 1, {box}, true, true, 0, 0},
        {"outside, sense 1", 1, {box}, true, false, 1, 0},
        {"another sense", 2, {box}, true, true, 0, 0},
        {"second polygon", 0, {{{Arc(38.0), Arc(-121.0)}, {Arc(38.0), Arc(-120.9)}, {Arc(38.1), Arc(-120.9)}}, box}, true, true, 1, 0},
        {"23 vertices", 0, {many}, true, true, 1, 1},
        {"2 vertices", 0, {{box[0], box[2]}}, true, true, 0, 1},
    };
    MkwMission m = Mission();
    const int n = (int)(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < n; i++) {
        int16_t id = (int16_t)(1 + i);
        m.scripts.push_back(Script(id, kPlaced,
                                   {MkwCkBounds(id, kArea, cases[i].sense, cases[i].areas, cases[i].storeLength),
                                    Objvar(id, kMark, 1)}));
    }
    // An object of the table is tested at its own position.
    m.scripts.push_back(Script(n + 1, Dynamic(kMig25),
                               {MkwCmd(OP_WAITVEC, (int16_t)(n + 1), {kVar, 1}),
                                MkwCkBounds((int16_t)(n + 1), kArea, 0, {box}, false)}));
    Start(m);

    ZoneOffset lat = LatitudeToZone(Arc(37.6)), lon = LongitudeToZone(Arc(-122.3));
    ZoneOffset far = LongitudeToZone(Arc(-121.0));
    const int32_t x = ZoneToWorld(lon.offset, lon.zone), z = ZoneToWorld(lat.offset, lat.zone);
    for (int i = 0; i < n; i++) {
        const Case &c = cases[i];
        MissionObjectRecord *rec = MissionRecord(1 + i);
        // Not placed yet: the command waits.
        EXPECT_EQ(Position(1 + i), CommandAt(1 + i, 1)) << c.what;
        rec->objectRef = MREC_OBJECT_PLACED;
        rec->worldX = c.inside ? x : ZoneToWorld(far.offset, far.zone);
        rec->worldZ = z;
        std::memset(reinterpret_cast<uint8_t *>(rec) + kArea, 0x55, 4);
        EXPECT_EQ(Step(0), c.errors) << c.what;
        EXPECT_EQ(Var(1 + i, kArea), c.value) << c.what;
        EXPECT_EQ(Var(1 + i, kMark), 1) << c.what;
        // A command stored with length 0 has the walked length written into it.
        uint32_t stored;
        MissionImageU32(MissionImage(), CommandAt(1 + i, 1) + CKB_LENGTH_AT, &stored);
        EXPECT_EQ(stored, ScriptCkBoundsWalk(MissionImage(), CommandAt(1 + i, 1))) << c.what;
    }
    MOBJ *obj = ObjectOf(n + 1);
    obj->worldX = x;
    obj->worldZ = z;
    MissionRecord(n + 1)->varEndConditions = 1;
    Step(0);
    EXPECT_EQ(Var(n + 1, kArea), 1);
}

TEST_F(ScriptTest, CkBoundsUsesAStoredLengthUnchanged)
{
    const std::vector<std::array<int32_t, 2>> box = {{0, 0}, {0, 1000}, {1000, 1000}};
    MkwMission m = Mission();
    // The stored length reaches over the next command, which is therefore never run.
    m.scripts.push_back(Script(1, kPlaced, {MkwCkBounds(1, kArea, 0, {box}, true), Objvar(1, kVar, 9), Objvar(1, kMark, 1)}));
    uint32_t at = 0;
    Start(m, [&](std::vector<uint8_t> &image) {
        ScriptListEntry e;
        MissionScriptEntryRead(MissionImageRef{image.data(), (uint32_t)image.size()}, 1, &e);
        at = e.position + 12 + CKB_LENGTH_AT;
        uint32_t length;
        std::memcpy(&length, image.data() + at, 4);
        length += 12;
        std::memcpy(image.data() + at, &length, 4);
    });
    MissionRecord(1)->objectRef = MREC_OBJECT_PLACED;
    Step(0);
    EXPECT_EQ(Var(1, kMark), 1);
    EXPECT_EQ(Var(1, kVar), 0);
    uint32_t stored;
    MissionImageU32(MissionImage(), at, &stored);
    EXPECT_EQ(stored, ScriptCkBoundsWalk(MissionImage(), at - CKB_LENGTH_AT) + 12);
}

TEST_F(ScriptTest, HostileScriptsAreRefusedAndRetried)
{
    MkwMission m = Mission();
    // A record offset past the record, written or read (the record's last word is still
    // one); a jump past the image end; a jump to itself, which only the command budget ends;
    // ids past the records; a script position outside the image.
    m.scripts.push_back(Script(1, kPlaced, {Objvar(1, 0x18A, 0x12345678)}));
    m.scripts.push_back(Script(2, kPlaced, {MkwCmd(OP_WAITVEC, 2, {0xFFFF, 0})}));
    m.scripts.push_back(Script(3, kPlaced, {MkwCmd(OP_JVEC, 3, {0x188, 1, 0}), Objvar(3, kMark, 1)}));
    m.scripts.push_back(Script(4, kPlaced, {MkwCmd(OP_JUMP, 4, {0x7FFFFFF0})}));
    m.scripts.push_back(Script(5, kPlaced, {MkwCmd(OP_JUMP, 5, {MkwLabel("self")}, "self")}));
    m.scripts.push_back(Script(6, kPlaced, {MkwCmd(OP_JVEC, 6, {kVar, 0, 0x7FFFFFF0})}));
    m.scripts.push_back(Script(7, kPlaced, {MkwCmd(OP_WAITVEC, 1000, {kVar, 0}), Objvar(7, kMark, 1)}));
    m.scripts.push_back(Script(8, kPlaced, {MkwCmd(OP_JVEC, 1000, {kVar, 0, 0}), Objvar(8, kMark, 1)}));
    m.scripts.push_back(Script(9, kPlaced));
    Start(m, [](std::vector<uint8_t> &image) {
        // Entry 9's position points past the image.
        uint32_t list, past = (uint32_t)image.size() - 2;
        std::memcpy(&list, image.data() + MHDR_SCRIPT_LIST, 4);
        std::memcpy(image.data() + list + 9 * SCRIPT_ENTRY_BYTES + 4, &past, 4);
    });
    // Scripts 1, 2, 4 to 7 and 9 each count one error a call and stay; script 8's test
    // counts one and goes on without jumping.
    EXPECT_EQ(Var(3, kMark), 1);
    EXPECT_EQ(Var(8, kMark), 1);
    std::vector<uint32_t> before;
    for (int id = 1; id <= 9; id++) before.push_back(Position(id));
    for (int frame = 0; frame < 2; frame++) EXPECT_EQ(Step(frame), 7u) << frame;
    for (int id = 1; id <= 9; id++) EXPECT_EQ(Position(id), before[id - 1]) << id;
    EXPECT_EQ(Var(7, kMark), 0);
    EXPECT_EQ(Position(5), CommandAt(5, 1));
    // Nothing was written past record 1 (the next record's first word is its object).
    EXPECT_EQ(MissionRecord(2)->objectRef, MREC_OBJECT_NONE);
}

// A CK BOUNDS whose area list has no end inside the image: the reader refuses it before the
// handler runs, so neither the variable nor the length is written.
TEST_F(ScriptTest, CkBoundsWithoutAnEndInTheImageIsRefused)
{
    // Stored 0, too short for the head, and reaching past the image: each is walked again.
    for (uint32_t stored : {0u, 8u, 0xFFFFFFF0u}) {
        TestImage img;
        const uint32_t cmd = (uint32_t)img.b.size() + 2 * SCRIPT_ENTRY_BYTES;
        img.AppendScriptList({1}, cmd);
        // Vertex words up to the image end, with no -1 among them.
        img.Append({OP_CK_BOUNDS | (1 << 16), kArea, stored, 1000, 1000, 2000, 2000, 3000});
        ASSERT_EQ(img.b.size(), cmd + 32u);
        LoadedImageScope scope(img);
        ASSERT_EQ(InitObjectsXrefs(), 0);
        MissionObjectRecord *rec = MissionRecord(1);
        rec->objectRef = MREC_OBJECT_PLACED;
        std::memset(reinterpret_cast<uint8_t *>(rec) + kArea, 0x55, 4);
        EXPECT_EQ(Step(0), 1u) << stored;
        EXPECT_EQ((uint32_t)Var(1, kArea), 0x55555555u) << stored;
        uint32_t length;
        MissionImageU32(img.Ref(), cmd + CKB_LENGTH_AT, &length);
        EXPECT_EQ(length, stored);
        EXPECT_EQ(Position(1), cmd);
    }
}

TEST_F(ScriptTest, AShipWhoseScriptEndsStopsAndAnAircraftFliesOn)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, Dynamic(kDestroyer)));
    m.scripts.push_back(Script(2, Dynamic(kMig25)));
    Start(m);
    for (int id : {1, 2}) {
        MOBJ *obj = ObjectOf(id);
        obj->Flags1 |= FLAGS1_FLYING;
        obj->commandedSpeed = obj->speed = obj->airspeed = 600;
    }
    Step(0);
    const MOBJ *ship = ObjectOf(1), *jet = ObjectOf(2);
    EXPECT_EQ(ObjectCategoryOf(ship), OBJCAT_SHIP);
    EXPECT_FALSE(ship->Flags1 & FLAGS1_FLYING);
    EXPECT_EQ(ship->commandedSpeed, 0);
    EXPECT_EQ(ship->speed, 0);
    EXPECT_EQ(ship->airspeed, 0);
    EXPECT_TRUE(jet->Flags1 & FLAGS1_FLYING);
    EXPECT_EQ(jet->commandedSpeed, 600);
    EXPECT_EQ(jet->airspeed, 600);
}

TEST(ScriptTables, HandlersRefuseAnotherOpcodeAndTheNamesArePadded)
{
    MissionObjectRecord rec{};
    ScriptListEntry entry{1, 0};
    ScriptCommand cmd{0, OP_JUMP, 1, 8};
    for (int op = 0; op <= SCRIPT_OPCODES; op++) {
        int16_t other = op == 0 ? OP_JUMP : 0;
        uint32_t before = DebugInternalErrors();
        EXPECT_EQ(ScriptHandlers[op](other, cmd, &rec, &entry), SCRIPT_NOT_DONE) << op;
        EXPECT_EQ(DebugInternalErrors() - before, 1u) << op;
    }
    struct Name {
        int op;
        const char *text;
    };
    for (const Name &n : {Name{1, " SYSVAR        "}, Name{9, " SETPOSobj_rel "}, Name{34, " COLL AVOID OFF"},
                          Name{46, " TARGET OBJECT "}}) {
        EXPECT_EQ(std::string(ScriptOpcodeNames.names[n.op - 1], SCRIPT_OPCODE_NAME_BYTES),
                  std::string(n.text) + '\0');
    }
    for (int op = 47; op <= 49; op++)
        EXPECT_EQ(std::string(ScriptOpcodeNames.names[op - 1], SCRIPT_OPCODE_NAME_BYTES),
                  std::string(SCRIPT_OPCODE_NAME_BYTES, '\0'));
}

}  // namespace
