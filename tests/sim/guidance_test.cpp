// Missile, bomb and shell guidance: the missile's phases, the missile warning, the cruise-speed
// ratchet and the flight start that undoes it, decoy homing with a bad link, the timed
// removal, the launch countdown's hand-over, radio call and bay doors, the bomb's and the
// seat's fall, and the angle of attack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/disptables.h"
#include "core/clockfactor.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "sim/controls.h"
#include "sim/eject.h"
#include "sim/guidance.h"
#include "sim/mobj.h"
#include "sim/projectiles.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/weapons.h"
#include "tests/support/objtable_fixture.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

// What the recording steps saw since the last reset. The counters begin at 0 and the captured
// countdown and linger values at -1, so a call that never came can be told from one made when the
// countdown stood at 0.
struct Recorded {
    int hostCalls = 0, radioCalls = 0, bayCloses = 0, damagedMarks = 0, removed = 0, seatSteps = 0;
    int parachuteSteps = 0, steered = 0, steerGain = 0, blastIntensity = 0;
    int32_t radioAt = -1, bayAt = -1, hostAt = -1, deathLinger = -1;
    std::vector<int> events;  // event * 16 + value
    MOBJ *wingman = nullptr, *bayClosed = nullptr;
};
// The recording lambdas capture nothing, so they can reach only objects with static storage; that
// is why their results collect here and SetUp has to blank them before each test.
Recorded rec;
const MOBJ *s_counted = nullptr;  // the object whose countdown the calls record

// The table begins as a copy of the owners' own steps, so an entry that is not replaced below
// still runs the real code. A test that must not touch sound, network or parts needs its entry
// replaced here first.
const GuidanceOps kRecordingOps = [] {
    GuidanceOps ops = GuidanceOpsOfOwners;
    // Besides noting the countdown at the call, this marks the missile as reported here, a change
    // the countdown step meets on its later runs; the countdown test expects a single host call
    // over 100 steps.
    ops.NetHostCall = [](MOBJ *w) {
        rec.hostCalls++, rec.hostAt = w->throttleCommand;
        w->Flags8 |= FLAGS8_REPORTED_HERE;
    };
    // Event and value share one integer: event 1 with two flares is stored as 18, event 2 with
    // three chaff as 35. A value of 16 or more would run into the event's part.
    ops.NetSendEntityEvent = [](MOBJ *, int event, int value) { rec.events.push_back(event * 16 + value); };
    // Clearing FriendlyLaunch belongs to the call: the countdown test expects no radio call while
    // it is null, and exactly one when it named the missile at the start.
    ops.LaunchRadioCall = [](MOBJ *w) {
        rec.radioCalls++, rec.radioAt = w->throttleCommand;
        FriendlyLaunch = nullptr;
    };
    // The argument is the launcher, whose own throttleCommand says nothing of the countdown, so
    // the value is read from the missile the test left in s_counted.
    ops.PartPairACloseIfOpen = [](MOBJ *launcher) {
        rec.bayCloses++, rec.bayClosed = launcher;
        if (s_counted) rec.bayAt = s_counted->throttleCommand;
    };
    ops.ObjectMarkDamagedAi = [](MOBJ *) { rec.damagedMarks++; };
    ops.DeathViewStart = [](MOBJ *, int32_t linger) { rec.deathLinger = linger; };
    // Null after a reset, so no aircraft counts as the marked wingman unless a test names one.
    ops.FindMarkedMissionObject = [] { return rec.wingman; };
    ops.AiSteerToDestination = [](MOBJ *, int gain) { rec.steered++, rec.steerGain = gain; };
    ops.EjectionSeatStep = [](MOBJ *) { rec.seatSteps++; };
    ops.ParachuteStep = [](MOBJ *) { rec.parachuteSteps++; };
    ops.ObjectRemove = [](MOBJ *) { rec.removed++; };
    ops.BlastSoundCueSet = [](int32_t intensity, int32_t) { rec.blastIntensity = intensity; };
    return ops;
}();

constexpr int32_t kX = 0x1000000, kAlt = 0x2000, kZ = 0x2000000;

// Runs the guidance steps on the fixture's object table with the recording steps installed. The
// frame factor, scaled tables, clock, run results and network flags are globals of the whole
// process, so SetUp saves what it overwrites and TearDown puts it back; otherwise a raised cruise
// speed or a stopped flight would leak into the next test.
class Guidance : public ObjectTableFixture {
protected:
    FrameScaledTables savedFrame{};
    WorldScaleTables savedWorld{};
    RunResultBlock savedResults{};
    NetFlowFlagsRec savedNet{};
    SimClockState savedClock{};
    int32_t savedFactor = 0;
    uint8_t savedBits = 0;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedFrame = g_frameScaledTables;
        savedWorld = g_worldScaleTables;
        savedResults = g_runResultBlock;
        savedNet = NetFlowFlags;
        savedClock = SimClock;
        savedFactor = FrameFactor16;
        savedBits = FlightBits;
        // 65536 is 1.0 in 16.16, a frame of 1/15 second, so the per-frame steps checked below come
        // out at their full size. The factors are set before the tables are rebuilt.
        FrameFactor16 = 65536;
        g_frameScaledTables.smoothedFactor = 65536;
        // The base constants are written before the tables are scaled from them. The cruise
        // ratchet test repeats this call and DetailTablesScale in the same order to undo a raised
        // speed.
        SimScaledConstantsInit();
        FrameScaledTablesUpdate();
        DetailTablesScale();
        g_runResultBlock = RunResultBlock{};
        NetFlowFlags = NetFlowFlagsRec{};
        // The warning box shrinks in some seconds of the clock, so a fixed second keeps its size
        // the same from run to run.
        SimClock.realSeconds = 0;
        FlightBits = FLIGHT_BIT_RUNNING;
        FriendlyLaunch = nullptr;
        rec = Recorded{};
        s_counted = nullptr;
        // A fatal failure here skips the test body but still runs TearDown, so the saves all stand
        // above this line; restoring from an unsaved copy would wipe the globals.
        ASSERT_EQ(GuidanceOpsInstall(&kRecordingOps), 0);
        ProjectilesClear();
    }
    void TearDown() override
    {
        ProjectilesClear();
        GuidanceOpsInstall(nullptr);
        FriendlyLaunch = nullptr;
        g_frameScaledTables = savedFrame;
        g_worldScaleTables = savedWorld;
        g_runResultBlock = savedResults;
        NetFlowFlags = savedNet;
        SimClock = savedClock;
        FrameFactor16 = savedFactor;
        FlightBits = savedBits;
        ObjectTableFixture::TearDown();
    }

    // Writes the world coordinates alone. The zone and fraction fields keep their values, which
    // leaves positionX free for the warning test's own use.
    static void Place(MOBJ *obj, int32_t x, int32_t alt, int32_t z)
    {
        obj->worldX = x, obj->worldAltitude = alt, obj->worldZ = z;
    }
    // An AI aircraft in slot 2 at the test point, fast, linked to mission record 5 of the skill.
    MOBJ *Target(int skill, int32_t aiMode = 0)
    {
        *Slot(2) = MOBJ{};
        // Type 0x203 has 2 as its second byte, the aircraft category. The slot is blanked first so
        // that a request or flag from an earlier case cannot pass for a new reaction.
        MOBJ *t = Aircraft(2, 0x203);
        Place(t, kX, kAlt, kZ);
        // Fast enough to react: at 439 the warning test gets no countermeasures.
        t->airspeed = 500;
        // Not zero, so that a reaction, which sets the timer to 0, can be seen.
        t->shotTimer = 40;
        MissionObjectRecord *r = (MissionObjectRecord *)Link(t, 5);
        r->skill = (uint8_t)skill;
        r->varAiMode = aiMode;
        return t;
    }
    // A guided missile in slot 3 of the type, `dx` units east of the target point, aimed at slot 2.
    static MOBJ *Missile(int32_t dx, uint32_t type = 0, int16_t lifetime = 20)
    {
        *Slot(3) = MOBJ{};
        // Slot 3 is used again on every call, so a new missile replaces the one before it and an
        // older pointer shows the new missile's state.
        MOBJ *m = Aircraft(3, type);
        Place(m, kX + dx, kAlt, kZ);
        m->target = TargetOfSlot(2);
        m->lifetime = lifetime;
        // Names the aircraft in slot 1 as the launcher, the one whose bay the countdown closes.
        m->ownerRef = 1;
        return m;
    }
};

// Takes the lifetime over its borders: 7 still guides, 6 coasts and -1 destroys the missile. A
// last missile with 20 left loses its target for another reason, the target's own end.
TEST_F(Guidance, PhasesByLifetime)
{
    MOBJ *t = Target(0);
    // The lead for this shot is the velocity divided by 16384: 49152 / 16384 = 3 units east of the
    // target.
    t->velocity[0] = 3 << 14;
    MOBJ *m = Missile(5000, 0, 7);
    AirMissileThink(m);
    EXPECT_EQ(m->Flags5 & (FLAGS5_LOST_TARGET | FLAGS5_LIFT_OFF), 0);
    EXPECT_EQ(m->destination[0], kX + 3) << "aimed ahead of the target by its velocity";
    EXPECT_EQ(m->destination[1], kAlt);
    EXPECT_FALSE(m->Flags1 & FLAGS1_DESTROYED);

    m = Missile(5000, 0, 6);
    m->throttleCommand = 0;
    AirMissileThink(m);
    EXPECT_EQ(m->Flags5 & (FLAGS5_LOST_TARGET | FLAGS5_LIFT_OFF), FLAGS5_LOST_TARGET | FLAGS5_LIFT_OFF);
    EXPECT_EQ(m->throttleCommand, LAUNCH_COUNTDOWN_COAST);
    EXPECT_EQ(m->destination[1], MISSILE_COAST_ALTITUDE);
    EXPECT_GT(m->commandedSpeed, 0) << "the coast still ramps the speed";

    m = Missile(5000, 0, -1);
    // Well above the dead speed, so that the slowing shows as a drop below 5000 after one step.
    m->commandedSpeed = 5000;
    AirMissileThink(m);
    EXPECT_TRUE(m->Flags1 & FLAGS1_DESTROYED);
    EXPECT_EQ(rec.deathLinger, MISSILE_END_LINGER);
    EXPECT_EQ(m->destination[1], 0);
    EXPECT_LT(m->commandedSpeed, 5000) << "slowing toward the dead speed";

    // A target that is gone: the missile flies on to altitude 0.
    m = Missile(5000, 0, 20);
    // The missile's target reference still names slot 2; just the slot's flags are cleared. With
    // 20 of lifetime left, the lost target can come from the inactive slot alone.
    t->Flags0 = 0;
    AirMissileThink(m);
    EXPECT_TRUE(m->Flags5 & FLAGS5_LOST_TARGET);
    EXPECT_EQ(m->destination[1], 0);
}

TEST_F(Guidance, MissileWarningMakesTheTargetDispense)
{
    // In the expected request the high four bits count flares and the low four chaff: 0x20 is two
    // flares, 0x30 three flares, 0x02 two chaff and 0x03 three. The distances straddle the edge of
    // each box, such as 4000 and 4100 for skill 3.
    struct Case {
        const char *what;
        int skill, aiMode;
        bool wingman;
        int32_t dx;
        // xFraction goes into the target's positionX, whose bit 1 picks three over two: 2 is
        // binary 10 and 6 is binary 110, so both rows with the bit set ask for three.
        uint32_t type, xFraction;
        int32_t realSeconds;
        uint8_t request;  // 0: no reaction
    } cases[] = {
        {"skill 0 never reacts", 0, 0, false, 10, 0, 0, 0, 0},
        {"skill 3 inside its box", 3, 0, false, 4000, 0, 0, 0, 0x20},
        {"skill 3 outside its box", 3, 0, false, 4100, 0, 0, 0, 0},
        {"skill 1 box is 1536", 1, 0, false, 1600, 0, 0, 0, 0},
        {"the box is a quarter two seconds of four", 3, 0, false, 2000, 0, 0, 2, 0},
        {"the marked wingman's box is doubled", 2, 1, true, 6000, 0, 0, 2, 0x20},
        {"a wingman without an AI mode is not", 2, 0, true, 6000, 0, 0, 0, 0},
        {"type 7 brings flares", 3, 0, false, 100, 7, 0, 0, 0x20},
        {"type 3 brings flares", 3, 0, false, 100, 3, 0, 0, 0x20},
        {"type 1 brings chaff", 3, 0, false, 100, 1, 0, 0, 0x02},
        {"x fraction bit 1 makes three", 3, 0, false, 100, 0, 2, 0, 0x30},
        {"three chaff", 3, 0, false, 100, 2, 6, 0, 0x03},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The reset has to come before the wingman is named below, since it clears that pointer
        // along with the events of the last case.
        rec = Recorded{};
        MOBJ *t = Target(c.skill, c.aiMode);
        t->positionX = c.xFraction;
        t->countermeasureRequest = 0;
        rec.wingman = c.wingman ? t : nullptr;
        SimClock.realSeconds = c.realSeconds;
        MOBJ *m = Missile(c.dx, c.type);
        AirMissileThink(m);
        EXPECT_EQ(t->countermeasureRequest, c.request);
        EXPECT_EQ((m->Flags8 & FLAGS8_MISSILE_WARNED) != 0, c.request != 0);
        // A reaction also puts the target's shot timer to 0; without one the 40 from Target must
        // survive.
        EXPECT_EQ(t->shotTimer, c.request ? 0 : 40);
        if (c.request) {
            // For 0x30 this gives three flares and the event 16 + 3 = 19; for 0x02 it gives no
            // flares, two chaff and the event 32 + 2 = 34.
            const int flares = c.request >> 4, chaff = c.request & 15;
            // Fatal on purpose: with no event the next check would read past the end of an empty
            // vector.
            ASSERT_EQ(rec.events.size(), 1u);
            EXPECT_EQ(rec.events[0], flares ? 16 + flares : 32 + chaff);
        } else {
            EXPECT_TRUE(rec.events.empty());
        }
    }
    // Warned once: a second look changes nothing; the player and slow targets never react.
    MOBJ *t = Target(3);
    MOBJ *m = Missile(100);
    AirMissileThink(m);
    // Cleared by hand between the two steps, so that a second reaction of the same missile would
    // show.
    t->countermeasureRequest = 0;
    AirMissileThink(m);
    EXPECT_EQ(t->countermeasureRequest, 0);
    // A new missile has not yet warned, so the target's airspeed of 439 is the one reason left for
    // the request staying 0.
    m = Missile(100);
    t->airspeed = 439;
    AirMissileThink(m);
    EXPECT_EQ(t->countermeasureRequest, 0);
}

// The cruise speed is a table entry shared by the missiles of a flight. At airspeed 8639 it stays
// 8400; at 8640, which is 240 over, it becomes 8640 + 2400 = 11040, and the coast speed follows at
// 11040 - 1800 = 9240.
TEST_F(Guidance, CruiseRatchetHoldsForTheFlightOnly)
{
    Target(0);
    const int32_t cruise = SimConst(SC_MISSILE_CRUISE);
    // The sums below start from these two bases, so a changed base stops the test here and not in
    // a confusing later check.
    ASSERT_EQ(cruise, 8400);
    ASSERT_EQ(SimConst(SC_MISSILE_COAST), 6000);
    MOBJ *m = Missile(50000);
    m->airspeed = (int16_t)(cruise + 240 - 1);
    AirMissileThink(m);
    EXPECT_EQ(SimConst(SC_MISSILE_CRUISE), 8400) << "below the margin nothing changes";
    m->airspeed = (int16_t)(cruise + 240);
    AirMissileThink(m);
    EXPECT_EQ(SimConst(SC_MISSILE_CRUISE), cruise + 240 + 2400);
    EXPECT_EQ(SimConst(SC_MISSILE_COAST), cruise + 240 + 2400 - 1800);

    // A later missile of the flight climbs past the old setting.
    MOBJ *later = Missile(50000);
    later->airspeed = 8400;
    later->commandedSpeed = 8400;
    // With bankSine at the acceleration cap, one step adds a sixteenth of the cap to the commanded
    // speed. At the old setting of 8400 the missile would already be at its cruise speed; the
    // raised 11040 leaves it room to climb.
    later->bankSine = MISSILE_ACCEL_CAP;
    AirMissileThink(later);
    EXPECT_EQ(later->commandedSpeed, 8400 + MISSILE_ACCEL_CAP / 16);
    EXPECT_EQ(later->speed, later->commandedSpeed);

    // The next flight start writes the bases and rescales the tables.
    SimScaledConstantsInit();
    DetailTablesScale();
    EXPECT_EQ(SimConst(SC_MISSILE_CRUISE), 8400);
    EXPECT_EQ(SimConst(SC_MISSILE_COAST), 6000);
}

// Follows a missile whose parentSlot links it to a dispensed decoy: the flight to the decoy, the
// effect on reaching it, the count in the run results, and a link that does not fit the table.
TEST_F(Guidance, DecoyHoming)
{
    MOBJ *t = Target(3);
    // A decoy record 100 units east of the missile, dispensed by the player (owner slot 0).
    auto decoy = [](int index, uint8_t kind) {
        ProjectileRecord &p = ProjectileTable[index];
        // Blanking the whole record also drops the counted mark, which lets the test dispense
        // record 9 a second time.
        p = ProjectileRecord{};
        p.flags[0] = PROJ_FLAGS0_ACTIVE;
        p.flags[1] = kind;
        // The table keeps a cell and a 24.8 offset inside it. For kX + 100 the column is 0x1000064
        // >> 14 = 0x400 and the rest is 100, stored as 25600.
        p.column = (uint16_t)((kX + 100) >> 14), p.localX = ((kX + 100) & 0x3FFF) << 8;
        p.row = (uint16_t)(kZ >> 14), p.localZ = (kZ & 0x3FFF) << 8;
        p.altitude = kAlt << 8;
        p.ownerWord = 0;
    };
    decoy(4, PROJ_FLAGS1_CHAFF);
    MOBJ *m = Missile(0, 1);
    // The link counts from 1, so record 4 is named by 5 and 0 means no decoy.
    m->parentSlot = 5;
    AirMissileThink(m);
    EXPECT_EQ(m->destination[0], kX + 100);
    EXPECT_EQ(m->destination[1], kAlt);
    EXPECT_EQ(m->destination[2], kZ);
    EXPECT_EQ(m->lifetime, 0) << "chaff ends the guidance";
    EXPECT_TRUE(m->Flags2 & FLAGS2_HIT_ALERT);
    EXPECT_EQ(rec.damagedMarks, 1);
    EXPECT_TRUE(ProjectileTable[4].flags[1] & PROJ_FLAGS1_DECOY_COUNTED);
    EXPECT_EQ(RunResultWord(RES_CHAFF_DECOYED), 1);
    AirMissileThink(m);
    EXPECT_TRUE(m->Flags5 & FLAGS5_LOST_TARGET) << "the next step coasts";

    // A second missile reaching the same decoy: the decoy is counted once.
    MOBJ *second = Aircraft(4, 1);
    Place(second, kX, kAlt, kZ);
    second->target = TargetOfSlot(2), second->lifetime = 20, second->parentSlot = 5;
    AirMissileThink(second);
    EXPECT_EQ(RunResultWord(RES_CHAFF_DECOYED), 1);
    // The decoy was marked as counted by the first missile, so reaching it again neither adds to
    // the results nor ends this missile's guidance.
    EXPECT_EQ(second->lifetime, 20);

    // A flare only takes the missile off its target.
    decoy(9, PROJ_FLAGS1_FLARE);
    m = Missile(0, 0);
    m->parentSlot = 10;
    AirMissileThink(m);
    EXPECT_EQ(m->lifetime, 20);
    EXPECT_EQ(m->destination[0], kX + 100);
    EXPECT_EQ(RunResultWord(RES_FLARES_DECOYED), 1);
    // The target has skill 3 and the missile is right on top of it, well within the 4000 units
    // that bring a warning elsewhere; the decoy link alone keeps it quiet.
    EXPECT_EQ(t->countermeasureRequest, 0) << "homing on a decoy gives no warning";

    // Out of reach: no reaction yet.
    decoy(9, PROJ_FLAGS1_FLARE);
    // The decoy is now 400 units off, against 100 in the cases that reacted, so the distance at
    // which it takes effect lies between the two.
    m = Missile(-300, 0);
    m->parentSlot = 10;
    AirMissileThink(m);
    EXPECT_FALSE(m->Flags2 & FLAGS2_HIT_ALERT);
    EXPECT_EQ(RunResultWord(RES_FLARES_DECOYED), 1);

    // A link past the table is dropped unread; the missile homes on its target again.
    m = Missile(5000, 0);
    // The last usable link is PROJECTILE_RECORDS, so this is the first one past the end. It must
    // be dropped before it serves as an index.
    m->parentSlot = PROJECTILE_RECORDS + 1;
    AirMissileThink(m);
    EXPECT_EQ(m->parentSlot, 0);
    // The target stands still here, so the aim has no lead and falls right on kX.
    EXPECT_EQ(m->destination[0], kX);
}

// The allowance for early removal shows where the clock has bit 8 set. At 0x1100 an object with
// 256 ms left is removed and one with 300 stays; at 0x1000 even 1 ms left keeps it. Once the time
// is reached it goes at either clock.
TEST_F(Guidance, TimedObjectRemovedUpTo256msEarlyNeverLate)
{
    struct Case {
        int32_t now, untilExpiry;
        bool removed;
    } cases[] = {
        {0x1000, 300, false}, {0x1100, 300, false}, {0x1100, 256, true}, {0x1100, 1, true},
        {0x1000, 255, false}, {0x1000, 1, false},   {0x1000, 0, true},   {0x1000, -40, true},
        {0x1100, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.now << " " << c.untilExpiry);
        rec = Recorded{};
        MOBJ *obj = Aircraft(6, 0x800);
        SimClock.simTimeMs = c.now;
        // secondTimer holds a moment on the simulation clock in milliseconds, not a time left.
        obj->secondTimer = c.now + c.untilExpiry;
        TimedObjectThink(obj);
        EXPECT_EQ(rec.removed, c.removed ? 1 : 0);
    }
}

// Steps one missile's countdown up to its top while lifting off, then down to 0, noting the value
// at which each of the three hand-overs is made.
TEST_F(Guidance, LaunchCountdown)
{
    MOBJ *launcher = Aircraft(1, 0x203);
    MOBJ *m = Missile(5000);
    const int32_t step = ControlRate(CRW_GUIDANCE);
    // The windows checked below are one step wide, so a rate of 0 would leave them empty.
    ASSERT_GT(step, 0);
    m->Flags5 |= FLAGS5_LIFT_OFF;
    // Half a step short of the top: without the limit the next step would end at 8192 + step / 2.
    m->throttleCommand = (int16_t)(8192 - step / 2);
    MissileLaunchCountdownStep(m);
    EXPECT_EQ(m->throttleCommand, 8192) << "rises to 8192, not past it";
    MissileLaunchCountdownStep(m);
    EXPECT_EQ(m->throttleCommand, 8192);

    // Falling from a launch: the radio call once at 6656, the bay at 6144, the host at 2048.
    m->Flags5 &= (uint8_t)~FLAGS5_LIFT_OFF;
    m->Flags3 |= FLAGS3_BAY_OPEN;
    FriendlyLaunch = m;
    NetFlowFlags.hosting = 1;
    // The bay call is handed the launcher, so the recorder needs to know whose countdown to read.
    s_counted = m;
    // More steps than the fall needs, so the run also shows that the countdown rests at 0 and that
    // no call repeats.
    for (int i = 0; i < 100; i++) MissileLaunchCountdownStep(m);
    EXPECT_EQ(m->throttleCommand, 0);
    EXPECT_EQ(rec.radioCalls, 1);
    EXPECT_LE(rec.radioAt, 6656);
    // The call comes on the first step at or below its mark. The step before was still above 6656,
    // so the value lies less than one step under it; the bay and host checks use the same window.
    EXPECT_GT(rec.radioAt, 6656 - step);
    EXPECT_EQ(rec.bayCloses, 1);
    EXPECT_EQ(rec.bayClosed, launcher);
    EXPECT_LE(rec.bayAt, 6144);
    EXPECT_GT(rec.bayAt, 6144 - step);
    EXPECT_FALSE(m->Flags3 & FLAGS3_BAY_OPEN);
    EXPECT_EQ(rec.hostCalls, 1);
    EXPECT_LE(rec.hostAt, 2048);
    EXPECT_GT(rec.hostAt, 2048 - step);

    // Another side's launch is not called.
    rec = Recorded{};
    FriendlyLaunch = nullptr;
    m->throttleCommand = 8192;
    for (int i = 0; i < 100; i++) MissileLaunchCountdownStep(m);
    EXPECT_EQ(rec.radioCalls, 0);
}

TEST_F(Guidance, BombsAndSeatsFall)
{
    MOBJ *b = Aircraft(5, 0x600);
    // Velocities are 24.8 units a frame, so this is 1000 units. One step of drag takes 256000 /
    // 1024 = 250 and leaves 255750.
    b->velocity[0] = 1000 << 8;
    BombThink(b);
    EXPECT_EQ(b->velocity[1], SimConst(SC_GRAVITY_STEP));
    EXPECT_EQ(b->velocity[0], (1000 << 8) - (1000 << 8) / 1024) << "fast: 1/1024 of drag";
    EXPECT_EQ(rec.steered, 0);
    // Long enough for gravity and drag to balance; the bomb must then be within 4096, or 16 units
    // a frame, of the terminal speed.
    for (int i = 0; i < 3000; i++) BombThink(b);
    EXPECT_NEAR(b->velocity[1], SimConst(SC_BOMB_TERMINAL_SPEED), 4096);
    // The same bomb begins to steer as soon as this flag is set; the steps before it recorded no
    // steering.
    b->Flags0 |= FLAGS0_AI_PILOTED;
    BombThink(b);
    EXPECT_EQ(rec.steered, 1);
    EXPECT_EQ(rec.steerGain, g_simConfig.gbuAgility);

    struct Case {
        uint32_t type;
        int seat, parachute;
        bool falls;
    } cases[] = {{0x50B, 1, 0, true}, {0x500, 0, 0, true}, {0xA00, 0, 1, false}, {0xA02, 0, 0, false}};
    // Starts each shell at rest, so a vertical speed that is not 0 can come from the shell step
    // alone. The parachute of type 0xA00 does not fall because the recorded parachute step moves
    // nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        rec = Recorded{};
        MOBJ *s = Aircraft(6, c.type);
        s->velocity[1] = 0;
        ShellThink(s);
        EXPECT_EQ(rec.seatSteps, c.seat);
        EXPECT_EQ(rec.parachuteSteps, c.parachute);
        EXPECT_EQ(s->velocity[1] != 0, c.falls);
    }
    // Before the flight runs nothing moves.
    FlightBits = 0;
    MOBJ *s = Aircraft(6, 0x50B);
    s->velocity[1] = 0;
    ShellThink(s);
    EXPECT_EQ(s->velocity[1], 0);
}

// Uses no fixture, so it saves and restores the frame factor itself. The checks are not fatal and
// do not leave the body early, so the last line is reached even when one fails.
TEST(ParachuteVerticalStep, ApproachesTerminalSpeedFromAboveAndBelow)
{
    const int32_t savedFactor = FrameFactor16;
    FrameFactor16 = 65536;
    const int32_t t = -563771;
    // At rest, rising, and sinking faster than the terminal speed, so the approach is tried from
    // both sides.
    for (int32_t start : {0, 100000, -3000000}) {
        SCOPED_TRACE(start);
        MOBJ obj{};
        obj.velocity[1] = start;
        int32_t previousGap = std::abs(start - t);
        for (int i = 0; i < 2000; i++) {
            ParachuteVerticalStep(&obj, t, -4096, 5, 16);
            if (i < 20) {
                // Early on the gap to the terminal speed may grow by no more than one gravity step
                // of 4096 a call.
                EXPECT_LE(std::abs(obj.velocity[1] - t), previousGap + 4096);
            }
            previousGap = std::abs(obj.velocity[1] - t);
        }
        EXPECT_NEAR(obj.velocity[1], t, 64);
        if (start == 0) {
            MOBJ first{};
            ParachuteVerticalStep(&first, t, -4096, 5, 16);
            EXPECT_EQ(first.velocity[1], -4096) << "at rest it takes the gravity step";
        }
    }
    FrameFactor16 = savedFactor;
}

TEST(ObjectAngleOfAttack, LevelAndTenDegreesBelowTheNose)
{
    MOBJ obj{};
    obj.orientation[0] = obj.orientation[4] = obj.orientation[8] = 16384;  // right x, up y, nose z
    obj.velocity[2] = 300000;
    AngleOfAttack a = ObjectAngleOfAttack(&obj);
    EXPECT_EQ(a.degrees, 0);
    // Two 2.14 values multiplied together: 16384 * 16384 = 1 << 28 stands for a velocity right
    // along the nose.
    EXPECT_NEAR(a.noseComponent, 1 << 28, 1 << 16);

    const double r = 10.0 * M_PI / 180.0;
    // At 10 degrees the speed of 300000 splits into about -52094 down and 295442 forward. The
    // motion lies below the nose, so the angle is positive.
    obj.velocity[1] = (int32_t)std::lround(-300000 * std::sin(r));
    obj.velocity[2] = (int32_t)std::lround(300000 * std::cos(r));
    a = ObjectAngleOfAttack(&obj);
    EXPECT_EQ(a.degrees, 10);
    EXPECT_NEAR(a.noseComponent, std::cos(r) * (1 << 28), 1 << 18);
    obj.velocity[1] = -obj.velocity[1];
    EXPECT_EQ(ObjectAngleOfAttack(&obj).degrees, -10) << "above the nose: negative";
}

TEST_F(Guidance, ExplosionNearEyeSchedulesTheBlast)
{
    MOBJ *obj = Aircraft(7, 0x203);
    // The sound recorder keeps the intensity, which was 0 after the reset, and the object's flag
    // shows that the explosion has been dealt with.
    ExplosionNearEyeCue(obj);
    EXPECT_TRUE(obj->Flags5 & FLAGS5_EXPLOSION_SHOWN);
    EXPECT_EQ(rec.blastIntensity, 0x100);
}

}  // namespace
