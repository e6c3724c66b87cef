// The object, store, scenery, sound, message and end commands over missions the sample writer
// lays out, the end check and its hit prompt, and the training and carrier samples' scripts
// run in-process up to their ends.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/apphooks.h"
#include "app/missionend.h"
#include "cockpit/screentable.h"
#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/keystate.h"
#include "core/settingsrec.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "core/worldpos.h"
#include "mission/endcheck.h"
#include "mission/mission.h"
#include "mission/script.h"
#include "mission/scriptops.h"
#include "net/netgame.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/weapons.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"
#include "world/worlddata.h"

namespace {

constexpr uint32_t kF22 = 0x1C0004, kMig25 = 0x1C0005, kDestroyer = 0x130051;
constexpr uint32_t kPlaced = 0x100001;  // a record-only object's type
// The high bits set here make a script's type one that gets an object in the object table, so
// ObjectOf works on it: Dynamic(0x1C0005) is 0xA01C0005. With kPlaced there is only the mission
// record, and the tests read that instead.
constexpr uint32_t Dynamic(uint32_t id) { return 0xA0000000u | id; }
constexpr uint16_t kMark = 0xF4;  // a free variable a script writes when it gets past a command

// Converts degrees to thousandths of an arc second. The cast truncates toward zero, so half a unit
// is added away from zero first to round to the nearest: 37.6 gives 135360000 and -122.4 gives
// -440640000.
int32_t Arc(double degrees) { return (int32_t)(degrees * 3600.0 * 1000.0 + (degrees < 0 ? -0.5 : 0.5)); }

// Reads a variable by its byte offset in the mission record, the same offset the script commands
// carry. The copy avoids an unaligned or wrongly typed access.
int32_t Var(int id, uint32_t offset)
{
    int32_t v;
    std::memcpy(&v, MissionObjectRecordAt(id) + offset, 4);
    return v;
}
// Takes an MkwValue rather than a number, so the same helper also writes text, such as an object's
// name at 0xE0.
MkwCommand Objvar(int16_t id, uint16_t offset, MkwValue value) { return MkwCmd(OP_OBJVAR, id, {offset, value}); }
MkwScript Script(int32_t id, uint32_t type, std::vector<MkwCommand> rest = {}) { return TestScript(id, type, std::move(rest)); }
// The player's script is assigned as entry 0, so tests append theirs afterwards with ids from 1,
// and an id is also the position in the list.
MkwMission Mission(std::vector<MkwCommand> player = {})
{
    MkwMission m;
    m.header.missionNumber = 3;
    m.header.vehicle = kF22;
    m.header.fuel = 9000;
    m.scripts = {Script(0, kF22, player)};
    return m;
}
// Puts any object at one fixed point. Tests place their objects first where the command under test
// needs a position, and leave this out to get an object that was never placed.
MkwCommand Place(int16_t id) { return MkwCmd(OP_SETPOS, id, {Arc(37.6), Arc(-122.4), 500}); }

class ScriptObjTest : public ::testing::Test {
protected:
    std::string dir;
    TestMission mission;
    void SetUp() override
    {
        dir = TestTempDir("scriptobj");
        TestMission::StartState(dir);
        AppHooksInstall();
        SimClock.simTimeMs = 0;
        // Message expiry counts in real seconds, not mission time, so this start value is what
        // makes a five-second message expire at 105.
        SimClock.realSeconds = 100;
        SimPaused = 0;
        NetFlowFlags.client = 0;
        FlowSimMarks.firstFrames = 0;
        // These are globals that outlive a test. They are cleared here and again in TearDown, so
        // an outcome left by one mission cannot satisfy or spoil the checks of the next.
        MissionOutcome = EndRequest = EndRequestDelay = OutcomeScreenDelay = 0;
        EndByEventFlag = 0;
        PlayerControlEnabled = 1;
    }
    void TearDown() override
    {
        mission.Remove();
        FlightKind = 0;
        SimExitCode = 0;
        FlightBits = 0;
        FlowSimMarks.firstFrames = 0;
        MissionOutcome = EndRequest = EndRequestDelay = OutcomeScreenDelay = 0;
        EndByEventFlag = 0;
        PlayerControlEnabled = 1;
        CarrierObject = nullptr;
        MessageLineBuffer = MessageLineRec{};
        g_settingsRecord.soundMode = 0;
        FatalMessagesClear();
        SimLogSetOutputs(0);
    }
    // Installs the mission, with `patch` free to change the image bytes first, and initialises it.
    // MissionInit already runs the scripts, so commands that nothing holds back have taken effect
    // when this returns. A test that must set state before a command runs puts a wait in front of
    // that command.
    void Start(const MkwMission &m, const std::function<void(std::vector<uint8_t> &)> &patch = nullptr)
    {
        ASSERT_TRUE(mission.Install(dir, m, patch, 0));
        ASSERT_EQ(MissionInit(), 0) << TestReadFile(dir + "/debug.txt");
    }
    static uint32_t Position(int id) { return TestScriptPositionOf(id); }
    // Index 0 is the command TestScript itself puts in front, so a script's own commands count
    // from 1.
    static uint32_t CommandAt(int id, int k) { return TestScriptCommandAt(id, k); }
    // Meant for objects of the table only: the slot comes from the record's object reference,
    // which for a record-only object does not name a slot.
    static MOBJ *ObjectOf(int id) { return SimObjectSlot(MissionRefSlot(MissionRecord(id)->objectRef)); }
    // Runs every script once at the given mission time. The error counter is a running total, so
    // the difference is returned: the errors of this call alone.
    static uint32_t Step(int32_t ms)
    {
        SimClock.simTimeMs = ms;
        uint32_t before = DebugInternalErrors();
        MissionScriptStep();
        return DebugInternalErrors() - before;
    }
    // Searches the whole log so far, so a line from an earlier mission would match too. A test
    // that expects a line to be absent has to begin with a fresh log.
    bool Logged(const std::string &line) { return TestReadFile(dir + "/debug.txt").find(line) != std::string::npos; }
    // Takes the full width of the line, trailing blanks included, which is why expected texts go
    // through Padded.
    static std::string Line() { return std::string(MessageLineBuffer.text, MESSAGE_LINE_CHARS); }
};

std::string Padded(std::string s)
{
    s.resize(MESSAGE_LINE_CHARS, ' ');
    return s;
}

TEST_F(ScriptObjTest, MessageShowsTheNameAndTextForFiveSeconds)
{
    const std::string text90(90, 'x');
    MkwMission m = Mission();
    // A DELAY of 50 lasts 5000 ms, so 600 is a minute. The last step here is at 300 ms, so script
    // 1 stays in its delay and never touches the line again.
    m.scripts.push_back(Script(1, kPlaced, {MkwCmd(OP_MESSAGE, 1, {MkwText("CLEARED TO LAND")}), MkwCmd(OP_DELAY, 1, {600})}));
    // The name is written at once, but the message stands behind a wait on kMark, so it cannot
    // replace the first one until the test sets the mark.
    m.scripts.push_back(Script(2, kPlaced, {Objvar(2, 0xE0, MkwText("AB")), MkwCmd(OP_WAITVEC, 2, {kMark, 1}),
                                            MkwCmd(OP_MESSAGE, 2, {MkwText(text90)})}));
    Start(m);
    EXPECT_EQ(Line(), Padded("NO NAME: CLEARED TO LAND"));
    EXPECT_EQ(MessageLineBuffer.kind, 1);
    EXPECT_EQ(MessageLineBuffer.drawCountdown, 3);
    EXPECT_EQ(MessageLineBuffer.expiry, 105);

    // A 2-character name and a 90-character text: 80 characters in all.
    std::memcpy(MissionObjectRecordAt(2) + kMark, "\1\0\0\0", 4);
    // The wait now holds, and the message after it runs in the same call.
    Step(100);
    EXPECT_EQ(Line(), "AB: " + text90.substr(0, 76));

    // The script step clears the line once the flight runs and the expiry has passed.
    FlightBits = FLIGHT_BIT_RUNNING;
    // At the expiry second itself the line stays; it goes only when the clock is past it, at 106.
    SimClock.realSeconds = 105;
    Step(200);
    EXPECT_EQ(MessageLineBuffer.kind, 1);
    SimClock.realSeconds = 106;
    Step(300);
    EXPECT_EQ(MessageLineBuffer.kind, 0);
    EXPECT_EQ(MessageLineBuffer.text[0], 0);
}

TEST_F(ScriptObjTest, SetOrdCapsAtTheStoresMaximumExceptOnShipsAndExemptTypes)
{
    const StoreRow *aim9 = StoreRowOf(2002);
    ASSERT_NE(aim9, nullptr);
    // Derived from the store table, so the value is over the limit whatever the table says. It
    // tells a capped count from an untouched one.
    const int16_t over = (int16_t)(aim9->maxCount + 12);
    struct Case {
        const char *what;
        uint32_t type;
        uint16_t count;  // expected in the slot
    };
    // Offset 0x158 is the record's stores[2]. The last row shows that being record-only is no
    // exemption by itself: the cap is lifted by the ship category and by the two exempt types
    // above it.
    const Case cases[] = {
        {"aircraft", Dynamic(kMig25), (uint16_t)aim9->maxCount},
        {"ship", Dynamic(kDestroyer), (uint16_t)over},
        {"exempt type", 0x14805A, (uint16_t)over},
        {"exempt category", 0x144001, (uint16_t)over},
        {"record-only", kPlaced, (uint16_t)aim9->maxCount},
    };
    MkwMission m = Mission();
    int16_t id = 1;
    for (const Case &c : cases) {
        m.scripts.push_back(Script(id, c.type, {Place(id), MkwCmd(OP_SETORD, id, {0x158, 2002, over}), Objvar(id, kMark, 1)}));
        id++;
    }
    // An unknown store code, and a slot offset not in the list, retry with an internal error.
    m.scripts.push_back(Script(id, kPlaced, {MkwCmd(OP_SETORD, id, {0x158, 2999, 3})}));
    // `id` has moved past the cases and is now the first of two refused scripts: this one has a
    // valid code but an offset between slots, the one before it a valid slot but an unknown code.
    m.scripts.push_back(Script(id + 1, kPlaced, {MkwCmd(OP_SETORD, (int16_t)(id + 1), {0x152, 2002, 3})}));
    Start(m);
    for (int i = 0; i < (int)(sizeof cases / sizeof cases[0]); i++) {
        const MissionObjectRecord *rec = MissionRecord(1 + i);
        EXPECT_EQ(rec->stores[2].code, 2002) << cases[i].what;
        EXPECT_EQ(rec->stores[2].count, cases[i].count) << cases[i].what;
        EXPECT_EQ(Var(1 + i, kMark), 1) << cases[i].what;
    }
    // The command also sets the count on the object in the table, which must agree with the
    // record, capped or not.
    EXPECT_EQ(ObjectOf(1)->aim9Count, aim9->maxCount);
    EXPECT_EQ(ObjectOf(2)->aim9Count, (uint8_t)over);
    // A refused command writes nothing and keeps its script on the same command, so each later
    // step tries it again and counts one more error per script.
    for (int k : {(int)id, id + 1}) {
        EXPECT_EQ(MissionRecord(k)->stores[2].code, 0);
        EXPECT_EQ(Position(k), CommandAt(k, 1));
    }
    EXPECT_EQ(Step(100), 2u);
}

TEST_F(ScriptObjTest, EndMissionSetsTheEndStateResultAndScreen)
{
    struct Case {
        int32_t outcome;
        uint16_t kind;
        uint8_t byEvent;
        int8_t state, screen;
        int32_t result;
    };
    // Outcome 0 depends on the flight kind: kind 13 gives state -1, or -4 when the event flag is
    // set, while kind 2 ignores it. Outcomes 1 and 3 give -4 and -3 under either kind. Outcome 2
    // gives -2 and is the only one with a screen delay. Outcome 7 is unknown and leaves the state
    // at 0. The result is 1 for states -1 and -4, otherwise 0.
    const Case cases[] = {
        {0, 13, 0, -1, 0, 1}, {0, 13, 1, -4, 0, 1}, {0, 2, 0, 0, 0, 0},
        {1, 13, 0, -4, 0, 1}, {1, 2, 0, -4, 0, 1},
        {2, 13, 0, -2, 8, 0}, {3, 13, 0, -3, 0, 0}, {3, 2, 0, -3, 0, 0}, {7, 13, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "outcome " << c.outcome << " kind " << c.kind << " event " << int(c.byEvent));
        MkwMission m = Mission();
        // The wait keeps END MISSION from running inside Start, before the flight kind and event
        // flag of the case are set.
        m.scripts.push_back(Script(1, kPlaced, {MkwCmd(OP_WAITVEC, 1, {0xF8, 1}), MkwCmd(OP_END_MISSION, 1, {c.outcome}),
                                                Objvar(1, kMark, 1)}));
        Start(m);
        FlightKind = c.kind;
        EndByEventFlag = c.byEvent;
        MissionOutcome = EndRequest = EndRequestDelay = OutcomeScreenDelay = 0;
        int length = 0;
        // The pointer leads into the screen field itself, so filling it with 'x' shows afterwards
        // whether the command blanked it.
        char *prompt = ScreenFieldText(SCREEN_FIELD_HIT_PROMPT, &length);
        ASSERT_EQ(length, HIT_PROMPT_CHARS);
        std::memset(prompt, 'x', (size_t)length);
        std::memcpy(MissionObjectRecordAt(1) + 0xF8, "\1\0\0\0", 4);
        Step(100);
        // END MISSION only files a request: the script goes on to its next command in the same
        // call.
        EXPECT_EQ(Var(1, kMark), 1);
        EXPECT_EQ(MissionOutcome, c.state);
        EXPECT_EQ(RunResultWord(RES_END_FLAG), c.result);
        EXPECT_EQ(OutcomeScreenDelay, c.screen);
        // The request and its delay are filed only along with a state, so an ignored outcome
        // leaves the flight running.
        EXPECT_EQ(EndRequest, c.state ? 3 : 0);
        EXPECT_EQ(EndRequestDelay, c.state ? 4 : 0);
        EXPECT_EQ(prompt[0], c.outcome == 2 ? ' ' : 'x');
        mission.Remove();
    }
    // The last case leaves the field full of 'x', so it is blanked for the tests that follow.
    MissionHitPromptBlank();
}

TEST_F(ScriptObjTest, RemoveAndDestructActOnTheRecordAndTheObject)
{
    MkwMission m = Mission();
    // The write to 0xF8 after REMOVE is the probe: it must stay 0, since a removed object's script
    // runs no further.
    m.scripts.push_back(Script(1, kPlaced, {Place(1), MkwCmd(OP_WAITVEC, 1, {kMark, 1}), MkwCmd(OP_REMOVE, 1),
                                            Objvar(1, 0xF8, 5)}));
    m.scripts.push_back(Script(2, kPlaced, {Place(2), MkwCmd(OP_DESTRUCT, 2), Objvar(2, kMark, 1)}));
    m.scripts.push_back(Script(3, Dynamic(kMig25), {Place(3), MkwCmd(OP_WAITVEC, 3, {kMark, 1}),
                                                    MkwCmd(OP_DESTRUCT, 3), MkwCmd(OP_REMOVE, 3)}));
    m.scripts.push_back(Script(4, kPlaced, {MkwCmd(OP_DESTRUCT, 4), MkwCmd(OP_CLEAR_DESTROYED, 4)}));
    Start(m);
    // A record-only object destroyed: bit 2 of its destruction flags, its marker and flag 0x4.
    const MissionObjectRecord *r2 = MissionRecord(2);
    EXPECT_TRUE(r2->varDestruction & MREC_DESTROYED_BIT);
    EXPECT_EQ(r2->destroyed, 1);
    EXPECT_TRUE(r2->flags & MREC_F_DESTROYED);
    EXPECT_EQ(Var(2, kMark), 1);
    // Opcode 47 clears them again on an object never placed.
    EXPECT_EQ(MissionRecord(4)->varDestruction, 0u);
    EXPECT_EQ(MissionRecord(4)->destroyed, 0);

    // REMOVE takes a placed object off the list and stops its script for good.
    MissionObjectRecord *r1 = MissionRecord(1);
    ASSERT_TRUE(StaticObjectListContains(r1));
    std::memcpy(MissionObjectRecordAt(1) + kMark, "\1\0\0\0", 4);
    Step(100);
    EXPECT_FALSE(StaticObjectListContains(r1));
    EXPECT_EQ(r1->objectRef, MREC_OBJECT_NONE);
    EXPECT_EQ(r1->invalid, MREC_INVALID_ALL);
    const uint32_t stopped = Position(1);
    // The position has moved past REMOVE to the write behind it. It is the record's invalid mark,
    // not the position, that keeps that write from running in later steps.
    EXPECT_EQ(stopped, CommandAt(1, 4));
    Step(200);
    EXPECT_EQ(Position(1), stopped);
    EXPECT_EQ(Var(1, 0xF8), 0);

    // An object of the table: destroyed once, then made inactive.
    MOBJ *obj = ObjectOf(3);
    ASSERT_NE(obj, nullptr);
    // Set beforehand so that DESTRUCT can be seen to clear it.
    obj->Flags6 |= 0x40;
    std::memcpy(MissionObjectRecordAt(3) + kMark, "\1\0\0\0", 4);
    // One call runs both DESTRUCT and REMOVE, so the checks below see the two effects together:
    // the damage and explosion marks from the first, the cleared active flag and the invalid
    // record from the second.
    Step(300);
    EXPECT_TRUE(obj->Flags1 & FLAGS1_EXPLODING);
    EXPECT_TRUE(obj->Flags5 & FLAGS5_DAMAGED);
    EXPECT_FALSE(obj->Flags6 & 0x40);
    EXPECT_EQ(obj->aiState, 2);
    EXPECT_EQ(obj->lifetime, 6);
    EXPECT_FALSE(obj->Flags0 & FLAGS0_ACTIVE);
    EXPECT_EQ(MissionRecord(3)->invalid, MREC_INVALID_ALL);
}

TEST_F(ScriptObjTest, SceneryWaitsFiresAndSounds)
{
    MkwMission m = Mission();
    // The last field is the state, so record 0 starts at 3 and record 1 at 0. Records are
    // addressed by index, and index 2 is the table's end marker.
    m.scenery = {SnRecord{Arc(37.6), Arc(-122.4), 7, 0, 3}, SnRecord{Arc(37.7), Arc(-122.4), 8, 0, 0}};
    // Each mark tells which wait was passed. The last one needs record 0 below 2 while it stays at
    // 3, so the script can get no further than mark 2.
    m.scripts.push_back(Script(1, kPlaced, {MkwCmd(OP_WAIT_SN_OBJ_EC, 1, {1, 5}), Objvar(1, kMark, 1),
                                            MkwCmd(OP_WAIT_SN_OBJ_GC, 1, {0, 2}), Objvar(1, kMark, 2),
                                            MkwCmd(OP_WAIT_SN_OBJ_LC, 1, {0, 2}), Objvar(1, kMark, 3)}));
    m.scripts.push_back(Script(2, kPlaced, {MkwCmd(OP_WAITVEC, 2, {kMark, 1}), MkwCmd(OP_SET_SN_STATE, 2, {1, 5}),
                                            MkwCmd(OP_SET_SN_STATE, 2, {2, 9}), Objvar(2, 0xF8, 1),
                                            MkwCmd(OP_START_A_FIRE, 2, {0, 0, 0, 0}), Objvar(2, 0xFC, 1)}));
    // Set before Start, so the waits are held during the script runs of the initialisation as
    // well.
    FlowSimMarks.firstFrames = 1;
    Start(m);
    // During the start of the flight the wait never completes, whatever the state.
    MissionImageRef img = MissionImage();
    SnRecord sn;
    ASSERT_EQ(MissionSnRecordRead(img, 1, &sn), MISSION_ENTRY);
    sn.state = 5;
    MissionSnRecordPut(img, 1, sn);
    Step(100);
    EXPECT_EQ(Var(1, kMark), 0);
    FlowSimMarks.firstFrames = 0;
    // The state is put back to 0 before the next step. Otherwise the first wait would complete on
    // the value the test wrote and not on the one SET SN STATE writes later.
    sn.state = 0;
    MissionSnRecordPut(img, 1, sn);
    Step(200);
    EXPECT_EQ(Var(1, kMark), 0);

    // SET SN STATE writes record 1; index 2 is the end marker: an internal error, no write,
    // and the command completes. START A FIRE with no ids at (0, 0) completes.
    std::memcpy(MissionObjectRecordAt(2) + kMark, "\1\0\0\0", 4);
    EXPECT_EQ(Step(300), 1u);
    ASSERT_EQ(MissionSnRecordRead(img, 1, &sn), MISSION_ENTRY);
    EXPECT_EQ(sn.state, 5);
    EXPECT_EQ(Var(2, 0xF8), 1);
    EXPECT_EQ(Var(2, 0xFC), 1);
    // The same call went on: record 1 is 5, record 0 (3) is above 2, not below it.
    EXPECT_EQ(Var(1, kMark), 0);
    // Script 1 comes before script 2 in the list, so in the last call it still saw the old state.
    // Now it passes the equal test (5 is 5) and the greater test (3 is above 2) in one call, and
    // mark 2 overwrites mark 1.
    Step(400);
    EXPECT_EQ(Var(1, kMark), 2);
    int32_t marker;  // the table's end marker was not written

    // Records are 20 bytes, so index 2 begins 40 bytes into the table.
    ASSERT_TRUE(MissionImageI32(img, MissionSnTableAt(img) + 2 * 20, &marker));
    EXPECT_EQ(marker, -1);
}

TEST_F(ScriptObjTest, PlaySoundPlaysOnceAndRefusesNamesOutsideTheFolder)
{
    g_settingsRecord.soundMode = 1;
    struct Case {
        const char *what;
        std::string name;
        int32_t loops;
        const char *line;
    };
    // The repeat count of 0 appears only in the case that plays, so the checks below use it to
    // tell that case from the refused ones. A count of 0 is logged as one loop.
    const Case cases[] = {
        {"repeat 0", "mradio.wav", 0, "mradio.wav, volume= "},
        {"climbing", "../x.wav", 1, "ERROR: object #1  PLAYSND"},
        {"absolute", "/etc/x.wav", 1, "ERROR: object #1  PLAYSND"},
        {"no name", "", 1, "WARNING: object #1  PLAYSND script command had NULL sound filename\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MkwMission m = Mission();
        m.scripts.push_back(Script(1, kPlaced, {MkwCmd(OP_PLAYSND, 1, {MkwText(c.name), c.loops}), Objvar(1, kMark, 1)}));
        Start(m);
        EXPECT_TRUE(Logged(c.line)) << TestReadFile(dir + "/debug.txt");
        if (c.loops == 0) {
            EXPECT_TRUE(Logged("#loops= 1,"));
        }
        EXPECT_EQ(Logged("Playing sound: "), c.loops == 0);
        // A refused or missing name still completes the command, so a bad sound does not hold up
        // the script.
        EXPECT_EQ(Var(1, kMark), 1);
        mission.Remove();
        // Later cases check that no "Playing sound: " line exists, which needs a log without the
        // one from the first case.
        TestMission::StartState(dir);
    }
    // A name that fills its field without a NUL is refused.
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced, {MkwCmd(OP_PLAYSND, 1, {MkwText("a.wav"), 1}), Objvar(1, kMark, 1)}));
    // Finds the name by its bytes, the closing NUL included, and fills its whole field with 'a'.
    // The image writer ends its names, so an unended one has to be made here. The loop bound keeps
    // each comparison inside the image.
    Start(m, [](std::vector<uint8_t> &img) {
        const uint8_t name[] = {'a', '.', 'w', 'a', 'v', 0};
        for (size_t i = 0; i + sizeof name <= img.size(); i++)
            if (std::memcmp(&img[i], name, sizeof name) == 0) std::memset(&img[i], 'a', SCRIPT_SOUND_NAME_CHARS);
    });
    EXPECT_TRUE(Logged("ERROR: object #1  PLAYSND"));
    EXPECT_FALSE(Logged("Playing sound: "));
}

TEST_F(ScriptObjTest, SwitchesControlAndExit)
{
    MkwMission m = Mission();
    // The altitude 0x7FFFFFFF is far above the world's limit, so the record must end up with the
    // limit and the top bit set. The wait on 0xF8 lets the test see the switches on before the
    // second half turns them off.
    m.scripts.push_back(Script(1, Dynamic(kMig25), {Place(1), MkwCmd(OP_COLL_AVOID_ON, 1), MkwCmd(OP_TER_FOLLOW_ON, 1, {0x7FFFFFFF}),
                                                    Objvar(1, kMark, 1), MkwCmd(OP_WAITVEC, 1, {0xF8, 1}),
                                                    MkwCmd(OP_COLL_AVOID_OFF, 1), MkwCmd(OP_TER_FOLLOW_OFF, 1),
                                                    MkwCmd(OP_PLY_CTRL, 1, {0}), MkwCmd(OP_EXIT_PROGRAM, 1)}));
    // A record-only object has no switches: an internal error each call.
    m.scripts.push_back(Script(2, kPlaced, {Place(2), MkwCmd(OP_COLL_AVOID_ON, 2)}));
    Start(m);
    MOBJ *obj = ObjectOf(1);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Var(1, kMark), 1);
    EXPECT_TRUE(obj->Flags2 & 0x20);
    EXPECT_TRUE(obj->Flags2 & 0x04);
    EXPECT_EQ(MissionRecord(1)->altitudeWord, 0x80000000u | (uint32_t)kWorldMaxAltitude);
    EXPECT_EQ(Position(2), CommandAt(2, 2));
    std::memcpy(MissionObjectRecordAt(1) + 0xF8, "\1\0\0\0", 4);
    Step(100);
    EXPECT_FALSE(obj->Flags2 & (0x20 | 0x04 | 0x02));
    EXPECT_EQ(PlayerControlEnabled, 0);
    // EXIT PROGRAM works through the exit code. A non-zero code stops further script steps, so
    // TearDown must set it back to 0.
    EXPECT_EQ(SimExitCode, -1);
}

// ---- The end check --------------------------------------------------------------------------

TEST_F(ScriptObjTest, TheEndCheckWeighsProtectDestroyDetectAndScriptGoals)
{
    enum State { UNPLACED, ALIVE, DESTROYED, DETECTED };
    struct Obj {
        // Bits that can be combined: 1 the object must survive, 2 it must be destroyed, 4 it must
        // be detected, 8 its script must have ended.
        uint32_t conditions;
        State state;
        bool scriptEnded;
    };
    struct Case {
        const char *what;
        std::vector<Obj> objects;  // ids 1.. as objects of the table
        int verdict;
    };
    // The verdict is -1 as soon as a protected object is lost, even with all goals met. It is 1
    // when every goal is met, and each bit of a combined goal counts: 2 + 8 needs both the loss
    // and the script's end. It is 0 while something is open, and also when there is nothing but
    // protection, since survival alone does not win.
    const Case cases[] = {
        {"conditions 0 and 1 only", {{0, DESTROYED, true}, {1, ALIVE, true}}, 0},
        {"a protected loss beats met goals", {{1, DESTROYED, true}, {2, DESTROYED, true}}, -1},
        {"a protected object not yet placed", {{1, UNPLACED, true}, {2, DESTROYED, true}}, 0},
        {"destroy goal met", {{1, ALIVE, true}, {2, DESTROYED, true}}, 1},
        {"destroy goal open", {{2, ALIVE, true}}, 0},
        {"destroy and script: destroyed, running", {{2 + 8, DESTROYED, false}}, 0},
        {"destroy and script: alive, ended", {{2 + 8, ALIVE, true}}, 0},
        {"destroy and script: both", {{2 + 8, DESTROYED, true}}, 1},
        {"detect", {{4, DETECTED, true}}, 1},
        {"not detected", {{4, ALIVE, true}}, 0},
    };
    FlightKind = 13;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MkwMission m = Mission();
        int16_t id = 1;
        for (const Obj &o : c.objects) {
            std::vector<MkwCommand> cmds;
            if (o.state != UNPLACED) cmds.push_back(Place(id));
            // Nothing sets kMark in this test, so the wait keeps the script from ever ending.
            if (!o.scriptEnded) cmds.push_back(MkwCmd(OP_WAITVEC, id, {kMark, 1}));
            m.scripts.push_back(Script(id, Dynamic(kMig25), cmds));
            id++;
        }
        Start(m);
        id = 1;
        for (const Obj &o : c.objects) {
            // Conditions and states are written straight into the record and the object after the
            // start, so the check is tested apart from the commands that normally set them.
            MissionRecord(id)->varEndConditions = o.conditions;
            MOBJ *obj = ObjectOf(id);
            ASSERT_NE(obj, nullptr);
            if (o.state == DESTROYED) obj->Flags5 |= FLAGS5_DAMAGED;
            if (o.state == DETECTED) obj->Flags5 |= FLAGS5_RADAR_SEEN;
            if (o.state == UNPLACED) {
                // A position of all zeros is how an object that was never placed looks to the
                // check.
                obj->positionX = obj->positionZ = 0;
                obj->altitude = 0;
            } else {
                obj->Flags0 |= FLAGS0_ACTIVE;
            }
            id++;
        }
        EXPECT_EQ(MissionCheckEnd(), c.verdict);
        // Under kind 2 each case must give 0, whatever its objects say. The kind is then set back
        // for the next case.
        FlightKind = 2;
        EXPECT_EQ(MissionCheckEnd(), 0);
        FlightKind = 13;
        mission.Remove();
    }
}

TEST_F(ScriptObjTest, RecordOnlyGoalsAndTheHitPrompt)
{
    const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced, {Objvar(1, 0xE0, MkwText(name40)), Objvar(1, 0xD4, 1), Place(1)}));
    // Offset 0xD4 holds the end conditions, here destroy and detect together, so neither alone is
    // enough.
    m.scripts.push_back(Script(2, kPlaced, {Objvar(2, 0xD4, 2 + 4), Place(2)}));
    FlightKind = 13;
    Start(m);
    EXPECT_EQ(MissionCheckEnd(), 0);
    MissionRecord(2)->flags |= MREC_F_DESTROYED;
    EXPECT_EQ(MissionCheckEnd(), 0);  // not detected yet
    // For a record-only object this mark stands for detection, where an object of the table has
    // its radar-seen flag.
    MissionRecord(2)->markFlags |= MREC_M_SPECIAL_TARGET;
    EXPECT_EQ(MissionCheckEnd(), 1);
    // Removed records still count: the protected one lost gives -1 and the prompt.
    MissionRecord(1)->flags |= MREC_F_DESTROYED;
    MissionRecord(1)->invalid = MREC_INVALID_ALL;
    EXPECT_EQ(MissionCheckEnd(), -1);
    int length = 0;
    const char *prompt = ScreenFieldText(SCREEN_FIELD_HIT_PROMPT, &length);
    ASSERT_EQ(length, HIT_PROMPT_CHARS);
    // The field is 44 characters wide: one blank, 28 characters of the name, 14 of " HAS BEEN
    // HIT." and one blank. The 40-character name is therefore cut.
    EXPECT_EQ(std::string(prompt, 44), " " + name40.substr(0, 28) + " HAS BEEN HIT." + " ");
    // A record without a name is "NO NAME", centred.
    MissionHitPrompt(MissionRecord(2));
    // The text takes 21 of the 44 characters and leaves 23 blanks: 11 go in front, and the odd one
    // falls behind.
    EXPECT_EQ(std::string(prompt, 44), std::string(11, ' ') + "NO NAME HAS BEEN HIT." + std::string(12, ' '));
    MissionHitPromptBlank();
    EXPECT_EQ(std::string(prompt, 44), std::string(44, ' '));
}

// ---- The samples ------------------------------------------------------------------------------

void PlayerAt(double lat, double lon)
{
    MOBJ *p = SimObjectSlot(0);
    // Latitude becomes world z and longitude world x. Only the world coordinates are moved, which
    // is what the samples' area tests look at.
    ZoneOffset z = LatitudeToZone(Arc(lat)), x = LongitudeToZone(Arc(lon));
    p->worldX = ZoneToWorld(x.offset, x.zone);
    p->worldZ = ZoneToWorld(z.offset, z.zone);
}

TEST_F(ScriptObjTest, TheTrainingSampleLeadsThroughTheWaypointsToItsGoal)
{
    FlightKind = 13;
    Start(MkwTrainingMission());
    EXPECT_EQ(Line(), Padded("TOWER: TAKE OFF AND FLY TO WP1"));
    EXPECT_EQ(MissionCheckEnd(), 0);
    struct Leg {
        double lat, lon;
        const char *next;
    };
    const Leg legs[] = {{37.585, -122.200, "TOWER: FLY TO WP2"},
                        {37.800, -122.360, "TOWER: FLY TO WP3"},
                        {37.820, -122.478, "TOWER: RETURN TO KSFO AND LAND"}};
    int32_t ms = 1000;
    for (const Leg &leg : legs) {
        // Away from the point nothing changes, however long.
        PlayerAt(37.6188, -122.375);
        const std::string before = Line();
        // Three steps six seconds apart give any pending delay time to run out, so a line that
        // stays the same shows that the script is held by the position and not by the clock.
        for (int k = 0; k < 3; k++, ms += 6000) Step(ms);
        EXPECT_EQ(Line(), before);
        // Inside its square the next instruction follows within a delay.
        PlayerAt(leg.lat + 0.004, leg.lon - 0.004);
        Step(ms += 6000);
        EXPECT_EQ(Line(), Padded(leg.next));
        Step(ms += 6000);
    }
    // The tower's script has ended: the goal is met and the world step ends it won.
    EXPECT_EQ(MissionCheckEnd(), 1);
    MOBJ *p = SimObjectSlot(0);
    // Puts the player into the state of a normal flight under way, active, started and not
    // ejected, before the decision is asked for. It then turns the verdict 1 into the same
    // outcome, result and request as END MISSION 0 under kind 13.
    p->Flags0 |= FLAGS0_ACTIVE;
    p->Flags6 |= FLAGS6_STARTED;
    p->ejectionState = 0;
    FlightBits |= FLIGHT_BIT_RUNNING;
    EndOfFlightDecision();
    EXPECT_EQ(MissionOutcome, -1);
    EXPECT_EQ(RunResultWord(RES_END_FLAG), 1);
    EXPECT_EQ(EndRequest, 3);
}

TEST_F(ScriptObjTest, TheCarrierSampleEndsByItsEndMission)
{
    FlightKind = 16;
    Start(MkwCarrierStartMission());
    // Cleared so that the 1 checked below can only come from the script's END MISSION.
    RunResultWord(RES_END_FLAG) = 0;
    // Clear of the box around the carrier's track: the message, 30 seconds, END MISSION 0.
    PlayerAt(37.70, -121.9);
    int32_t ms = 1000;
    // Steps of 33 ms stand in for frames. The limit of 60 seconds makes a script that never ends
    // fail the checks instead of looping forever.
    for (; ms < 60000 && MissionOutcome == 0; ms += 33) Step(ms);
    EXPECT_EQ(MissionOutcome, -1);
    EXPECT_EQ(RunResultWord(RES_END_FLAG), 1);
    EXPECT_EQ(EndRequest, 3);
    EXPECT_EQ(EndRequestDelay, 4);
    // The lower bound shows that the 30-second delay was really waited out and END MISSION did not
    // run early.
    EXPECT_GE(ms, 30000);
}

}  // namespace
