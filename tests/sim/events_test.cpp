// Crash, kill and hit events: the message lines and their names, the kill bookkeeping with its
// calls, the statistics and their mode, the flak bursts; the wingman's orders and refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cockpit/keycommand.h"
#include "cockpit/statusline.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "sim/cheats.h"
#include "sim/delaycalls.h"
#include "sim/events.h"
#include "sim/mobj.h"
#include "sim/pod.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/test_support.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

// The hook installed in SetUp is a lambda without captures, so it cannot reach a fixture member
// and records here instead. SetUp empties the list, and a test clears it again before each further
// report whose lines it counts.
std::vector<std::string> s_lines;

// Replaces the mission data with a small buffer and the message line with a recorder, then sets
// the simulation's globals to a known start. Globals replaced in SetUp outlive a test, so whatever
// is saved there must be put back in TearDown.
class Events : public ObjectTableFixture {
protected:
    // Zero-filled mission data that holds the names. WorldDataFiles keeps raw pointers into it, so
    // it must not be resized once SetUp has run.
    std::vector<uint8_t> image = std::vector<uint8_t>(512);
    // Offset of the next free byte in the image. It starts above 0 because a record whose varName
    // stays 0 counts as having no name.
    uint32_t textEnd = 16;
    std::string dir;
    WorldDataFilesRec savedFiles{};
    MissionHooks savedHooks{};

    // The base fixture comes first, and both globals are saved before anything overwrites them. A
    // new global changed here needs the same pair of save and restore.
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedFiles = WorldDataFiles;
        WorldDataFiles.missionData = image.data();
        WorldDataFiles.missionDataSize = (int32_t)image.size();
        WorldDataFiles.missionDataEnd = image.data() + image.size();
        savedHooks = g_missionHooks;
        g_missionHooks.MessageLineShow = [](const char *line) { s_lines.emplace_back(line); };
        s_lines.clear();
        FlowMode = 1;
        g_runResultBlock = RunResultBlock{};
        g_cheatFlags = CheatFlags{};
        // -1 marks an idle entry, while 0 is already armed and fires at the next new second.
        // Starting all entries at -1 lets a test read any other value as armed by its own call.
        for (int i = 0; i < DELAYED_CALLS; i++) DelayedCallList[i].countdown = -1;
        PodState.designatedRecord = nullptr;
        dir = TestTempDir("events");
        SimLogSetFile((dir + "/debug.txt").c_str());
        SimLogSetOutputs(2);
        SimLogSetCategories(LOG_ALL);
    }
    // Logging is switched off before its directory is deleted, so that no later message goes to a
    // file there. The base fixture is torn down last, in reverse of SetUp.
    void TearDown() override
    {
        SimLogSetOutputs(0);
        std::filesystem::remove_all(dir);
        WorldDataFiles = savedFiles;
        g_missionHooks = savedHooks;
        ObjectTableFixture::TearDown();
    }
    // The object of the slot with record `slot` named `name` ("" without a name offset).
    MOBJ *Named(int slot, uint32_t type, const std::string &name, bool side = false)
    {
        MOBJ *obj = Aircraft(slot, type);
        if (side) obj->Flags0 |= FLAGS0_SIDE;
        // The object's owner is its own slot, as for something nobody launched. Tests that need a
        // launcher overwrite this field on the weapon.
        obj->ownerRef = (uint16_t)slot;
        Link(obj, slot);
        if (!name.empty()) {
            // The terminating null is copied too, and textEnd moves past it: "EAGLE" at 16 takes 6
            // bytes, so the next name starts at 22. The names of one test must together fit into
            // the 512 bytes.
            std::memcpy(image.data() + textEnd, name.c_str(), name.size() + 1);
            MissionRecord(slot)->varName = textEnd;
            textEnd += (uint32_t)name.size() + 1;
        }
        return obj;
    }
    // Reads the whole log file afresh at each call, so it holds what has reached the file by then.
    // A file that cannot be opened gives an empty string.
    std::string Log() const
    {
        std::ifstream in(dir + "/debug.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int32_t Countdown(int entry) { return DelayedCallList[entry].countdown; }
};

// Message lines arrive filled with blanks to 80 characters: the 25 of "EAGLE crashed into ground"
// are followed by 55 blanks. The text must not be longer than 80, since the unsigned subtraction
// would wrap to a huge count.
std::string Padded(const std::string &s) { return s + std::string(80 - s.size(), ' '); }

TEST_F(Events, CrashReportsOnlyFixedWingAircraft)
{
    struct Case { uint32_t type; int kind; const char *line; };
    // A null line means that no message may appear. Kind 7 has no wording of its own and falls
    // back to the ground line, as kind 0 does.
    const Case cases[] = {
        {0x300, 0, nullptr},  // a helicopter
        {0x400, 0, nullptr},  // a ship
        {0x200, 0, "EAGLE crashed into ground"},
        {0x203, 1, "EAGLE crashed into structure"},
        {0x203, 2, "EAGLE crashed into carrier"},
        {0x203, 7, "EAGLE crashed into ground"},
    };
    MOBJ *obj = Named(3, 0x200, "EAGLE");
    for (const Case &c : cases) {
        s_lines.clear();
        // One object serves all cases and only its type changes, so the type alone decides whether
        // a line appears.
        obj->type = c.type;
        CrashReport(obj, c.kind);
        if (!c.line) {
            EXPECT_TRUE(s_lines.empty()) << std::hex << c.type;
            continue;
        }
        ASSERT_EQ(s_lines.size(), 1u);
        EXPECT_EQ(s_lines[0], Padded(c.line));
    }
    // Already destroyed: nothing more.
    s_lines.clear();
    obj->Flags1 |= FLAGS1_DESTROYED;
    CrashReport(obj, 0);
    EXPECT_TRUE(s_lines.empty());
}

TEST_F(Events, NamesOfObjects)
{
    MOBJ *unnamed = Named(4, 0x200, "");
    EXPECT_EQ(ObjectEventName(unnamed), "- - - -");
    // Not passed through Link, so it has no mission record at all. That gives an empty name,
    // whereas a record without a name offset gives the dashes.
    MOBJ *bare = Aircraft(5, 0x200);
    EXPECT_EQ(ObjectEventName(bare), "");
    EXPECT_EQ(ObjectEventName(Named(6, 0x200, "VIPER 2")), "VIPER 2");
    // A network player's aircraft is named by its slot, mark or none; outside a network game
    // a slot left behind names nothing.
    ClientSlot &s = NetClientSlots[3];
    // Client slot 3 carries aircraft 4, the object slot of `unnamed`. The two numbers differ on
    // purpose: the match goes by the aircraft field and not by the client slot's index.
    s.flags = CLIENT_SLOT_IN_USE;
    s.aircraft = 4;
    std::snprintf(s.name, sizeof s.name, "Kilo");
    EXPECT_EQ(ObjectEventName(unnamed), "- - - -");
    NetFlowFlags.networkGame = 1;
    EXPECT_EQ(ObjectEventName(unnamed), "Kilo");
    EXPECT_EQ(ObjectEventName(bare), "") << "no record, no name";
    NetFlowFlags.networkGame = 0;
    // The client slots are global and this fixture does not save them, so the test clears its
    // entry itself.
    memset(&s, 0, sizeof s);
}

TEST_F(Events, MissileKillShowsTheLaunchersNameAndAnObjectKillOnlyLogs)
{
    MOBJ *launcher = Named(2, 0x200, "VIPER 2", true);
    MOBJ *victim = Named(7, 0x208, "BANDIT 1");
    // The missile has no name of its own; its ownerRef of 2 leads to the launcher, whose name the
    // line shows.
    MOBJ *missile = Aircraft(20, 0x000);
    missile->ownerRef = 2;
    // The missile given first: the two are swapped.
    KillReport(missile, victim);
    ASSERT_EQ(s_lines.size(), 1u);
    EXPECT_EQ(s_lines[0], Padded("BANDIT 1 killed by VIPER 2"));
    EXPECT_EQ(MissionRecord(7)->flags & MREC_F_DESTROYED, MREC_F_DESTROYED);
    EXPECT_GE(Countdown(12), 2);  // another's kill: "I got him"

    s_lines.clear();
    // The level starts from 0 so that the final check for at least 4 can only be met by what is
    // reported after this point.
    DebugErrorLevelSet(0);
    MOBJ *other = Named(8, 0x208, "BANDIT 2");
    // Neither object is a weapon, so there is no launcher to credit: the report goes to the log as
    // a collision and the message line stays silent.
    KillReport(other, launcher);
    EXPECT_TRUE(s_lines.empty());
    EXPECT_NE(Log().find("WARNING: air-to-air collision obj types:"), std::string::npos);
    EXPECT_GE(DebugErrorLevel(), 4);
}

TEST_F(Events, KillLinesStopAtEightyCharacters)
{
    const std::string forty(40, 'V'), fortyL(40, 'L'), long60(60, 'X');
    struct Case { std::string victim, launcher; };
    // " killed by " adds 11 characters, so the full lines would be 81, 91 and 131 long. The first
    // is one over the limit; in the last, 60 + 11 leaves room for just 9 characters of the
    // launcher's name.
    const Case cases[] = {{std::string(30, 'V'), std::string(40, 'L')}, {forty, fortyL}, {long60, long60}};
    int slot = 10;
    for (const Case &c : cases) {
        s_lines.clear();
        MOBJ *launcher = Named(slot++, 0x200, c.launcher, true);
        MOBJ *victim = Named(slot++, 0x208, c.victim);
        MOBJ *bomb = Aircraft(slot++, 0x600);
        // The bomb is given second here, after the victim, which is the order that needs no swap.
        bomb->ownerRef = (uint16_t)ObjectSlotOf(launcher);
        KillReport(victim, bomb);
        ASSERT_EQ(s_lines.size(), 1u);
        EXPECT_EQ(s_lines[0].size(), 80u);
        EXPECT_EQ(s_lines[0], (c.victim + " killed by " + c.launcher + std::string(80, ' ')).substr(0, 80));
    }
}

TEST_F(Events, PlayersHitsCountBelowTheFiredCountOnly)
{
    MOBJ *ship = Named(9, 0x402, "FRIGATE");
    // With one bomb dropped, exactly one hit can be counted. The second would make 2 hits of 1
    // dropped, so it is refused and raises the internal error count instead.
    RunResultWord(RES_HEAVY_BOMB_DROPPED) = 1;
    const uint32_t errors = DebugInternalErrors();
    HitStatsRecord(0x603, ship);  // the MK-84 of the second family
    EXPECT_EQ(RunResultWord(RES_HEAVY_BOMB_HITS), 1);
    EXPECT_EQ(RunResultWord(RES_KILLS_2), 1);
    EXPECT_EQ(DebugInternalErrors(), errors);
    // Type 0x601 shares the heavy bomb counter with 0x603. Without a victim only the weapon's hit
    // is at issue.
    HitStatsRecord(0x601, nullptr);  // a second hit of one bomb dropped
    EXPECT_EQ(RunResultWord(RES_HEAVY_BOMB_HITS), 1);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
}

TEST_F(Events, DestroyedVictimsCountByCategoryAndSide)
{
    struct Case { uint32_t type; uint8_t flags; int32_t offset; };
    // The offsets for victims of the player's side mirror the others from 288 on, 4 bytes per
    // category: category 5 lies at 288 + 5 * 4 = 308. An offset of -1 means that no counter may
    // move.
    const Case cases[] = {
        {0x208, 0, RES_KILLS_0}, {0x208, FLAGS0_LARGE, RES_KILLS_1}, {0x100, 0, RES_KILLS_0},
        {0x400, 0, RES_KILLS_2}, {0x900, 0, RES_KILLS_5}, {0x208, FLAGS0_SIDE, 288},
        {0x208, FLAGS0_SIDE | FLAGS0_LARGE, 292}, {0x400, FLAGS0_SIDE, 296}, {0x900, FLAGS0_SIDE, 308},
        {0x300, 0, -1},  // helicopters count nothing
    };
    for (const Case &c : cases) {
        g_runResultBlock = RunResultBlock{};
        MOBJ *v = Aircraft(30, c.type);
        v->Flags0 |= c.flags;
        HitStatsRecord(-1, v);
        int32_t sum = 0;
        // Adding up the whole range shows that no second counter moved along with the expected
        // one.
        for (int32_t at = RES_KILLS_0; at <= 308; at += 4) sum += RunResultWord(at);
        if (c.offset < 0) EXPECT_EQ(sum, 0) << std::hex << c.type;
        else EXPECT_TRUE(RunResultWord(c.offset) == 1 && sum == 1) << std::hex << c.type << " " << c.offset;
    }
}

TEST_F(Events, MissileHitsOnThePlayerSetTheirFlags)
{
    MissileHitPlayerRecord(0x003);
    EXPECT_EQ(RunResultWord(332), 1);
    EXPECT_EQ(RunResultWord(344), 1);
    EXPECT_EQ(RunResultWord(328), 0);
    EXPECT_EQ(RunResultWord(4), 2);
    MissileHitPlayerRecord(0x001);
    EXPECT_EQ(RunResultWord(328), 1);
    EXPECT_EQ(RunResultWord(340), 1);
    g_runResultBlock = RunResultBlock{};
    // The low byte is the same as in 0x003 above, but the high byte puts it in another family, so
    // nothing is recorded.
    MissileHitPlayerRecord(0x203);  // not a missile
    EXPECT_EQ(RunResultWord(4), 0);
}

TEST_F(Events, AReplayChangesNoStatistics)
{
    FlowMode = 2;
    // Two missiles fired leave room for a hit of type 0, so the fired limit is not what keeps the
    // hit out; the replay mode is. The word returns to 0 before the whole block is checked for
    // zeros.
    RunResultWord(RES_SRM_FIRED) = 2;
    MOBJ *v = Aircraft(30, 0x208);
    HitStatsRecord(0, v);
    MissileHitPlayerRecord(0x001);
    RunResultWord(RES_SRM_FIRED) = 0;
    for (int32_t at = 0; at < RES_BLOCK_BYTES; at += 4) EXPECT_EQ(RunResultWord(at), 0) << at;
}

TEST_F(Events, KillAccountArmsTheRadioCalls)
{
    MOBJ *player = Named(0, 0x203, "YOU", true);
    player->ownerRef = 0;
    MOBJ *friendShip = Named(40, 0x400, "CARRIER", true);
    MOBJ *enemyShip = Named(41, 0x402, "FRIGATE");
    MOBJ *wing = Named(42, 0x200, "VIPER 2", true);
    MOBJ *missile = Aircraft(43, 0x000);
    missile->ownerRef = 42;
    // The victim comes first, the killer second, and the last argument tells a collision from a
    // shot.
    KillAccount(player, enemyShip, 0);
    EXPECT_EQ(Countdown(7), 1);
    KillAccount(friendShip, enemyShip, 0);
    EXPECT_EQ(Countdown(11), 2);
    KillAccount(enemyShip, player, 1);  // by collision with the player
    EXPECT_EQ(Countdown(15), 1);
    // Order 3 is what WingmanAttackOrder sets. The kill reaches the wingman through the missile's
    // ownerRef of 42.
    wing->order = 3;
    KillAccount(enemyShip, missile, 0);  // the wingman's missile under its order
    EXPECT_EQ(Countdown(30), 2);
}

TEST_F(Events, FlakBurstsNeverRepeatASegmentAndHitTheirSide)
{
    MOBJ *player = Named(0, 0x203, "YOU", true);
    // -1 equals no segment, so the draw is taken as it comes. With 3 stored and 3 drawn, further
    // down, the segment moves on by one and wraps.
    FlakBurstState.lastSegment = -1;
    RandomSeed = 0x05;  // segment 1, r 0x50
    BurstEffectNearObject(player);
    EXPECT_EQ(FlakBurstState.lastSegment, 1);
    BurstEffectNearObject(player);
    EXPECT_EQ(FlakBurstState.lastSegment, 2);
    RandomSeed = 0x03;
    FlakBurstState.lastSegment = 3;
    BurstEffectNearObject(player);
    EXPECT_EQ(FlakBurstState.lastSegment, 0);  // 3 wraps to 0

    // A burst in the hit box (segment 1 at r 0x90): absorbed under the no-damage setting,
    // otherwise damage on its positive x side.
    FlakBurstState.lastSegment = -1;
    RandomSeed = 0x09;
    g_cheatFlags.noDamage = 1;
    BurstEffectNearObject(player);
    EXPECT_EQ(RunResultWord(RES_DAMAGE_BURSTS_372), 1);
    EXPECT_EQ(RunResultWord(RES_DAMAGE_BURSTS_336), 0);
    EXPECT_EQ(player->damageWord, 0);
    g_cheatFlags.noDamage = 0;
    // The burst before stored its segment. Without this reset, drawing the same one again would
    // shift to the next segment and miss the hit box.
    FlakBurstState.lastSegment = -1;
    StatusLineReset();
    BurstEffectNearObject(player);
    EXPECT_EQ(RunResultWord(RES_DAMAGE_BURSTS_336), 1);
    EXPECT_EQ(player->damageWord, 0x8);
    EXPECT_EQ(StatusLine.setId, 0xD07B);
    // A far burst (segment 0 at its start) changes nothing.
    FlakBurstState.lastSegment = -1;
    RandomSeed = 0xF0;
    BurstEffectNearObject(player);
    EXPECT_EQ(RunResultWord(RES_DAMAGE_BURSTS_336), 1);
}

// ---- Delayed calls and orders -------------------------------------------------------------------

class Calls : public Events {
protected:
    // One new second of the simulation clock, then the frame's step.
    static void Second()
    {
        // The step counts down only when this flag is set, and clears it, so it has to be set
        // again for each second.
        SimClock.onceASecond[1] = 1;
        DelayedCallsStep();
    }
    MOBJ *Wingman(int slot = 1)
    {
        MOBJ *w = Named(slot, 0x200, "VIPER 2", true);
        // Mode 1 in the mission record goes with the wingman's role; the four missiles let an
        // attack order on an aircraft pass the ordnance test.
        MissionRecord(slot)->varAiMode = 1;
        w->aim9Count = 4;
        return w;
    }
};

TEST_F(Calls, AnEntryArmedWithCFiresAfterCPlusOneSeconds)
{
    StatusLineReset();
    DelayedCallArm(27, 0);
    // Armed with 2, the entry reads 1, then 0, and fires in the third second, going back to -1.
    // Entry 27, armed with 0, fires in the first.
    DelayedCallArm(25, 2);
    DelayedCallsStep();  // no new second: nothing
    EXPECT_EQ(Countdown(27), 0);
    Second();
    EXPECT_EQ(Countdown(27), -1);
    EXPECT_EQ(StatusLine.setId, 0x406D);
    EXPECT_EQ(Countdown(25), 1);
    Second();
    EXPECT_EQ(Countdown(25), 0);
    StatusLineReset();
    Second();
    EXPECT_EQ(Countdown(25), -1);
    EXPECT_EQ(StatusLine.setId, 0x4065);
    StatusLineReset();
    Second();  // idle entries stay idle and show nothing
    EXPECT_EQ(Countdown(25), -1);
    EXPECT_EQ(StatusLine.setId, 0);
    EXPECT_EQ(SimClock.onceASecond[1], 0);
}

TEST_F(Calls, TheListHoldsItsScreens)
{
    const std::pair<int, int32_t> screens[] = {
        {13, 0x406E}, {14, 0x4076}, {15, 0x4050}, {16, 0x4070}, {20, 0x4063}, {24, 0x4064},
        {29, 0x4069}, {34, 0x4073}, {35, -1}, {38, -1}, {0, -1},
    };
    for (auto [entry, screen] : screens) EXPECT_EQ(DelayedCallList[entry].screenId, screen) << entry;
    // The list has one element beyond DELAYED_CALLS, whose null routine marks the end; the entries
    // before it must all have a routine.
    EXPECT_EQ(DelayedCallList[DELAYED_CALLS].routine, nullptr);
    for (int i = 0; i < DELAYED_CALLS; i++) EXPECT_NE(DelayedCallList[i].routine, nullptr) << i;
}

TEST_F(Calls, OrdersWithoutAWingmanOrAgainstTheRules)
{
    Named(0, 0x203, "YOU", true);
    WingmanFormUpOrder();
    EXPECT_EQ(Countdown(20), 0);
    // Back to idle, so that the next order has to arm the refusal itself.
    DelayedCallList[20].countdown = -1;
    WingmanHoldOrder();
    EXPECT_EQ(Countdown(20), 0);
    DelayedCallList[20].countdown = -1;
    WingmanRejoinNoOrdnance();  // nothing without a wingman
    EXPECT_EQ(Countdown(16), -1);
    EXPECT_EQ(Countdown(20), -1);

    MOBJ *w = Wingman();
    // Both flags are set, so the reply depends on which is tested first: entry 9 answers for the
    // destroyed wingman. The form-up order instead treats him like a missing one and arms entry
    // 20.
    w->Flags1 |= FLAGS1_DESTROYED;
    w->Flags2 |= FLAGS2_ON_GROUND;
    WingmanAttackOrder();  // the destroyed test first
    EXPECT_EQ(Countdown(9), 0);
    EXPECT_EQ(Countdown(20), -1);
    WingmanFormUpOrder();
    EXPECT_EQ(Countdown(20), 0);
}

TEST_F(Calls, AttackTwiceOnTheSameTarget)
{
    MOBJ *player = Named(0, 0x203, "YOU", true);
    MOBJ *w = Wingman();
    Named(9, 0x208, "BANDIT 1");
    player->target = TargetOfSlot(9);
    WingmanAttackOrder();
    EXPECT_EQ(Countdown(21), 0);
    EXPECT_EQ(w->order, 3);
    EXPECT_EQ(w->target, TargetOfSlot(9));
    EXPECT_EQ(w->Flags0 & (FLAGS0_AI_PILOTED | FLAGS0_ENGAGED), FLAGS0_AI_PILOTED | FLAGS0_ENGAGED);
    // Order and target are already the same, so entry 29 answers instead of a second
    // acknowledgement through 21.
    WingmanAttackOrder();
    EXPECT_EQ(Countdown(29), 0);
    // Its own slot, a friend and a target already hit.
    player->target = TargetOfSlot(1);
    WingmanAttackOrder();
    EXPECT_EQ(Countdown(28), 0);
    Named(10, 0x208, "FRIEND", true);
    player->target = TargetOfSlot(10);
    WingmanAttackOrder();
    EXPECT_EQ(Countdown(32), 0);
    Named(11, 0x402, "FRIGATE")->Flags1 |= FLAGS1_EXPLODING;
    player->target = TargetOfSlot(11);
    WingmanAttackOrder();
    EXPECT_EQ(Countdown(33), 0);
    player->target = TARGET_NONE;
    WingmanAttackOrder();
    EXPECT_EQ(Countdown(27), 0);
}

TEST_F(Calls, AWingmanWithoutMissilesRejoinsAndSaysSoAfterThreeSeconds)
{
    MOBJ *player = Named(0, 0x203, "YOU", true);
    MOBJ *w = Wingman();
    w->aim9Count = 0;
    w->agm65Count = 2;  // ground ordnance does not serve against an aircraft
    // Starts from the hold order, so that the 2 found afterwards can only come from the refused
    // attack.
    w->order = 4;
    Named(9, 0x208, "BANDIT 1");
    player->target = TargetOfSlot(9);
    StatusLineReset();
    WingmanAttackOrder();
    EXPECT_EQ(w->order, 2);
    EXPECT_EQ(w->target, TargetOfSlot(0));
    EXPECT_EQ(w->aiState, 3);
    // Screen 0x4070 belongs to entry 16. Nothing shows for two seconds and the line comes in the
    // third, which fits a countdown armed with 2.
    Second();
    Second();
    EXPECT_EQ(StatusLine.setId, 0);
    Second();
    EXPECT_EQ(StatusLine.setId, 0x4070);
}

TEST_F(Calls, HoldTwiceChangesNothingTheSecondTime)
{
    Named(0, 0x203, "YOU", true);
    MOBJ *w = Wingman();
    w->worldX = 1000;
    w->counterByte = 0x35;
    WingmanHoldOrder();
    EXPECT_EQ(w->order, 4);
    // The hold point lies 8192 along x from where the wingman is when ordered, here at 9192. The
    // counter byte loses its high four bits and keeps the low ones: 0x35 becomes 0x05.
    EXPECT_EQ(w->destination[0], 1000 + 8192);
    EXPECT_EQ(w->counterByte, 0x05);
    EXPECT_EQ(w->target, TARGET_NONE);
    EXPECT_EQ(w->aiState, 13);
    EXPECT_EQ(Countdown(23), 0);
    DelayedCallList[23].countdown = -1;
    StatusLineReset();
    const MOBJ before = *w;
    // The wingman is moved so that a recomputed hold point would show, as 13192 instead of 9192.
    // The repeated order puts its screen on the status line at once, with no delayed call.
    w->worldX = 5000;
    WingmanHoldOrder();
    EXPECT_EQ(StatusLine.setId, 0x406B);
    EXPECT_EQ(Countdown(23), -1);
    EXPECT_EQ(w->destination[0], before.destination[0]);
}

TEST_F(Calls, FormUpAnswersByTheDistance)
{
    Named(0, 0x203, "YOU", true);
    MOBJ *w = Wingman();
    // The first order changes the wingman's order to 2 and is acknowledged through entry 24.
    // Repeats find him already forming up and answer by distance: 1435 and above arms entry 26,
    // 1434 and below entry 25.
    WingmanFormUpOrder();
    EXPECT_EQ(w->order, 2);
    EXPECT_EQ(w->aiControlBits, 0x10);
    EXPECT_EQ(Countdown(24), 0);
    w->targetDistance = 1435;
    WingmanFormUpOrder();
    EXPECT_EQ(Countdown(26), 0);
    w->targetDistance = 1434;
    WingmanFormUpOrder();
    EXPECT_EQ(Countdown(25), 0);
}

TEST_F(Calls, TimeCompressionCancelArmsItsCall)
{
    // At level 0 there is nothing to cancel, so no call is armed. From level 2 the acceleration
    // drops straight to 0 and entry 19 is armed with 2, to fire in the third second.
    TimeAccelerationLevel = 0;
    TimeCompressionCancel(2);
    EXPECT_EQ(Countdown(19), -1);
    TimeAccelerationLevel = 2;
    TimeCompressionCancel(2);
    EXPECT_EQ(TimeAccelerationLevel, 0);
    EXPECT_EQ(Countdown(19), 2);
}

}  // namespace
