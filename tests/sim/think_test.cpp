// Object think and AI tasking: which threat slots qualify, the evasion for lack of missiles,
// code 2's pass-over, the task taken back when the threats leave, free flight, the think
// ticks, the engagement geometry, the engagement call's window, the crash dive, a threat whose
// slot another object took, the cruise speeds and the category dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/disptables.h"
#include "core/clockfactor.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "sim/flightstart.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/think.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/unitframe.h"

namespace {

struct Calls {
    std::vector<std::string> log;
    int bandit = 0, ship = 0, ground = 0, rejoin = 0, rejoinNoOrdnance = 0, sams = 0;
};
Calls calls;

const ThinkOps kRecordingOps = [] {
    ThinkOps ops = ThinkOpsOfOwners;
    ops.AirMissileThink = [](MOBJ *) { calls.log.push_back("missile"); };
    ops.BombThink = [](MOBJ *) { calls.log.push_back("bomb"); };
    ops.ShellThink = [](MOBJ *) { calls.log.push_back("shell"); };
    ops.TimedObjectThink = [](MOBJ *) { calls.log.push_back("timed"); };
    ops.ExplosionNearEyeCue = [](MOBJ *) { calls.log.push_back("cue"); };
    ops.ObjectEjectStep = [](MOBJ *) { calls.log.push_back("eject"); };
    ops.SiteGunBurstStep = [](MissionObjectRecord *) { calls.log.push_back("burst"); };
    ops.SiteLaunchSam = [](MOBJ *, MissionObjectRecord *, MOBJ *) { calls.sams++; };
    ops.AiNavigateAndSelectWeapon = [](MOBJ *) { calls.log.push_back("navigate"); };
    ops.WingmanRejoin = [] { calls.rejoin++; };
    ops.WingmanRejoinNoOrdnance = [] { calls.rejoinNoOrdnance++; };
    ops.TimeCompressionCancel = [](int32_t) {};
    ops.RadioShipdet = [] { calls.ship++; };
    ops.RadioBndtdet = [] { calls.bandit++; };
    ops.RadioTargdet = [] { calls.ground++; };
    return ops;
}();

std::string Joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &e : v) s += (s.empty() ? "" : " ") + e;
    return s;
}

constexpr int32_t kX = 0x1000000, kAlt = 0x2000, kZ = 0x2000000;
constexpr int kAi = 1, kAiRecord = 10, kThreat = 5, kThreatRecord = 20;

class Think : public ObjectTableFixture {
protected:
    UnitFrameScale unitFrame;
    SimClockState savedClock{};
    uint8_t savedBits = 0, savedSkill = 0;
    uint16_t savedKind = 0;
    SituationRecord *savedCurrent = nullptr;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedClock = SimClock;
        savedBits = FlightBits;
        savedKind = FlightKind;
        savedCurrent = CurrentSituation;
        savedSkill = SkillLevels.current;
        unitFrame.Set();
        SimClock.simSeconds = 100;
        FlightBits = FLIGHT_BIT_RUNNING;
        FlightKind = 11;
        WorldStepCounter = 0;
        EngageCallNextSecond = 0;
        ThinkScratch = ThinkScratchRec{};
        std::memset(static_cast<void *>(SituationRecords), 0, sizeof SituationRecords);
        std::memset(ObjectSlotUses, 0, sizeof ObjectSlotUses);
        calls = Calls{};
        ASSERT_EQ(ThinkOpsInstall(&kRecordingOps), 0);
    }
    void TearDown() override
    {
        ThinkOpsInstall(nullptr);
        std::memset(static_cast<void *>(SituationRecords), 0, sizeof SituationRecords);
        ThinkScratch = ThinkScratchRec{};
        unitFrame.Restore();
        SimClock = savedClock;
        FlightBits = savedBits;
        FlightKind = savedKind;
        CurrentSituation = savedCurrent;
        SkillLevels.current = savedSkill;
        ObjectTableFixture::TearDown();
    }

    static void Place(MOBJ *obj, int32_t dx, int32_t dz)
    {
        obj->worldX = kX + dx, obj->worldAltitude = kAlt, obj->worldZ = kZ + dz;
    }
    // Nose along +z (heading 0) or along another unit direction of the x-z plane (2.14).
    static void Nose(MOBJ *obj, int32_t x, int32_t z)
    {
        std::memset(obj->orientation, 0, sizeof obj->orientation);
        obj->orientation[2] = x, obj->orientation[8] = z;
        obj->orientation[4] = 16384;
        obj->orientation[0] = z, obj->orientation[6] = -x;
    }
    // The AI aircraft in slot 1, flying, with two AIM-9s, record 10.
    MOBJ *Ai(uint32_t type = 0x203)
    {
        *Slot(kAi) = MOBJ{};
        *Rec(kAiRecord) = MissionObjectRecord{};
        MOBJ *obj = Aircraft(kAi, type);
        obj->speed = obj->commandedSpeed = 3000;
        obj->aim9Count = 2;
        obj->target = TARGET_NONE;
        obj->destination[0] = 11, obj->destination[1] = 12, obj->destination[2] = 13;
        obj->aimPoint[0] = 21, obj->aimPoint[1] = 22, obj->aimPoint[2] = 23;
        Place(obj, 0, 0);
        Nose(obj, 0, 16384);
        Link(obj, kAiRecord);
        return obj;
    }
    static MissionObjectRecord *Rec(int index) { return MissionRecord(index); }
    static SituationRecord &Sit() { return SituationRecords[kAiRecord]; }
    // An enemy aircraft in the slot, with its record, `dx` east of the AI.
    MOBJ *Enemy(int slot = kThreat, int record = kThreatRecord, int32_t dx = 20000, uint32_t type = 0x204)
    {
        *Slot(slot) = MOBJ{};
        *Rec(record) = MissionObjectRecord{};
        MOBJ *t = Aircraft(slot, type);
        Place(t, dx, 0);
        Nose(t, 0, 16384);
        Link(t, record);
        return t;
    }
    static void Fill(int threatSlot, const MOBJ *t, uint32_t distance)
    {
        Sit().threats[threatSlot] = {distance, ThreatHandleOfObject(t)};
    }
    static void React(int threatSlot, int32_t code, int32_t miles)
    {
        Rec(kAiRecord)->varReaction[threatSlot] = code;
        Rec(kAiRecord)->varEngageRange[threatSlot] = miles;
    }
    void EmptyAll()
    {
        for (SituationThreat &t : Sit().threats) t = {SITUATION_EMPTY, 0};
    }
    void Task(MOBJ *obj) { AiTaskingStep(obj, Rec(kAiRecord), &Sit()); }
};

// Which slots a reaction is ever taken from: code 0 never, a range of 0 never, an empty slot
// never, slot 5 never; a threat inside its range is.
TEST_F(Think, OnlyACodedSlotInsideItsRangeIsActedOn)
{
    struct Case {
        const char *what;
        int slot;
        int32_t code, miles;
        uint32_t distance;
        bool empty, taken;
    } cases[] = {
        {"code 0 at distance 0", THREAT_AIRCRAFT, 0, 10, 0, false, false},
        {"range of 0 miles", THREAT_AIRCRAFT, 1, 0, 0, false, false},
        {"empty slot, widest range", THREAT_AIRCRAFT, 1, 0x7FFFFFFF, SITUATION_EMPTY, true, false},
        {"slot 5", THREAT_UNUSED, 1, 100, 0, false, false},
        {"just inside 10 miles", THREAT_AIRCRAFT, 1, 10, 10 * 3790 - 1, false, true},
        {"just outside 10 miles", THREAT_AIRCRAFT, 1, 10, 10 * 3790, false, false},
        {"large aircraft", THREAT_LARGE_AIRCRAFT, 1, 10, 5000, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MOBJ *obj = Ai();
        MOBJ *t = Enemy();
        EmptyAll();
        Sit().threats[c.slot] = {c.distance, c.empty ? 0u : ThreatHandleOfObject(t)};
        for (int s = 0; s < THREAT_SCRIPTED_SLOTS; s++) React(s, 0, 0);
        React(c.slot, c.code, c.miles);
        Task(obj);
        EXPECT_EQ(obj->targetKind == TARGET_KIND_ATTACK, c.taken);
        EXPECT_EQ((obj->Flags0 & FLAGS0_ENGAGED) != 0, c.taken);
        EXPECT_EQ(obj->target, c.taken ? TargetOfSlot(kThreat) : (uint16_t)TARGET_NONE);
        EXPECT_EQ(Rec(kAiRecord)->reactedTo, c.taken ? kThreatRecord : -1);
    }
    EXPECT_EQ(EngageRangeUnits(0x7FFFFFFF), 0x7FFFFFFFu);
    EXPECT_EQ(EngageRangeUnits(-3), 0u);
}

// The missile slot evades within 4 miles whatever the script set; an aircraft standing on the
// ground is handled with the ground-target code, which skips it for codes 0 and 1.
TEST_F(Think, MissileSlotAndGroundedAircraftRules)
{
    enum Outcome { NOTHING, EVADE, ATTACK };
    struct Case {
        const char *what;
        int slot;
        uint32_t distance;
        bool grounded;
        int32_t groundCode;
        Outcome outcome;
    } cases[] = {
        {"missile inside 4 miles", THREAT_MISSILE, 4 * 3790 - 1, false, 0, EVADE},
        {"missile at 4 miles", THREAT_MISSILE, 4 * 3790, false, 0, NOTHING},
        {"grounded, ground code 0", THREAT_AIRCRAFT, 5000, true, 0, NOTHING},
        {"grounded, ground code 1", THREAT_AIRCRAFT, 5000, true, 1, NOTHING},
        {"grounded, ground code 2", THREAT_AIRCRAFT, 5000, true, 2, ATTACK},
        {"grounded, ground code 3", THREAT_LARGE_AIRCRAFT, 5000, true, 3, EVADE},
        {"airborne, ground code 0", THREAT_AIRCRAFT, 5000, false, 0, ATTACK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MOBJ *obj = Ai();
        MOBJ *t = Enemy(kThreat, kThreatRecord, 5000, c.slot == THREAT_MISSILE ? 0x001 : 0x204);
        if (c.grounded) t->Flags2 |= FLAGS2_ON_GROUND;
        EmptyAll();
        Fill(c.slot, t, c.distance);
        if (c.slot != THREAT_MISSILE) React(c.slot, REACT_ATTACK, 5);
        React(THREAT_GROUND_TARGET, c.groundCode, 5);
        Task(obj);
        EXPECT_EQ(obj->targetKind, c.outcome == EVADE    ? TARGET_KIND_EVADE
                                   : c.outcome == ATTACK ? TARGET_KIND_ATTACK
                                                         : TARGET_KIND_NONE);
        if (c.outcome == EVADE) {
            EXPECT_EQ(Rec(kAiRecord)->evadeReason, EVADE_BY_ORDER);
        }
    }
}

// An engaged aircraft turns to a slot-0 aircraft inside 2 miles through the retarget: on the
// slow tick the geometry decides.
TEST_F(Think, EngagedAircraftRetargetsAnAircraftInsideTwoMiles)
{
    MOBJ *obj = Ai();
    MOBJ *first = Enemy(6, 21, 30000);
    EmptyAll();
    Fill(THREAT_LARGE_AIRCRAFT, first, 30000);
    React(THREAT_LARGE_AIRCRAFT, REACT_ATTACK, 10);
    React(THREAT_AIRCRAFT, REACT_ATTACK, 10);
    Task(obj);
    ASSERT_EQ(obj->target, TargetOfSlot(6));
    MOBJ *close = Enemy(kThreat, kThreatRecord, 3000);  // abeam, class 0
    Fill(THREAT_AIRCRAFT, close, 3000);
    ThinkScratch.slowTick = 1;
    Task(obj);
    EXPECT_EQ(obj->target, TargetOfSlot(kThreat));
    EXPECT_EQ(obj->targetKind, TARGET_KIND_ATTACK);
    EXPECT_EQ(ThinkScratch.engageClass, ENGAGE_OPEN);
    EXPECT_EQ(Rec(kAiRecord)->reactedTo, kThreatRecord);
    EXPECT_EQ(Rec(kThreatRecord)->resetWord, 0);  // the retarget does not claim it
    EXPECT_EQ(Sit().savedTarget, TARGET_NONE);    // the task saved at the first engagement stays
}

// Ordered to attack with no air-to-air missile left, the aircraft evades: to the side away
// from where the threat heads.
TEST_F(Think, AttackWithoutMissilesEvadesAwayFromTheThreat)
{
    for (int32_t heading : {+1, -1}) {
        SCOPED_TRACE(heading);
        MOBJ *obj = Ai();
        obj->aim9Count = 0;
        obj->agm65Count = 4;
        MOBJ *t = Enemy(kThreat, kThreatRecord, 1000);
        t->velocity[2] = heading * (500 << 16);  // heading north (+z) or south
        EmptyAll();
        Fill(THREAT_AIRCRAFT, t, 1000);
        React(THREAT_AIRCRAFT, REACT_ATTACK, 5);
        Task(obj);
        const MissionObjectRecord *r = Rec(kAiRecord);
        EXPECT_EQ(r->evadeMark, 3);
        EXPECT_EQ(r->evadeReason, 2);
        EXPECT_EQ(Rec(kThreatRecord)->resetWord, -1);  // reacted to, not attacked
        EXPECT_EQ(obj->targetKind, TARGET_KIND_EVADE);
        EXPECT_EQ(obj->aiState, 2);
        EXPECT_EQ(obj->target, 0);
        EXPECT_EQ(obj->lifetime, ENGAGE_LIFETIME);
        EXPECT_TRUE(obj->Flags0 & FLAGS0_ENGAGED);
        EXPECT_TRUE(obj->Flags0 & FLAGS0_AI_PILOTED);
        // A quarter turn off the line to the threat, on the other side from its heading.
        EXPECT_EQ(obj->destination[0], kX);
        EXPECT_EQ(obj->destination[2], kZ - heading * 1000);
        EXPECT_EQ(obj->destination[1], kAlt);
    }
}

// With missiles the same order attacks and claims the threat.
TEST_F(Think, AttackWithMissilesTakesTheThreatAsTarget)
{
    MOBJ *obj = Ai();
    MOBJ *t = Enemy();
    EmptyAll();
    Fill(THREAT_AIRCRAFT, t, 9000);
    React(THREAT_AIRCRAFT, REACT_ATTACK, 5);
    Task(obj);
    EXPECT_EQ(obj->target, TargetOfSlot(kThreat));
    EXPECT_EQ(obj->targetKind, TARGET_KIND_ATTACK);
    EXPECT_EQ(obj->aiState, 1);
    EXPECT_EQ(Rec(kThreatRecord)->resetWord, kAiRecord);
    EXPECT_EQ(Rec(kAiRecord)->evadeMark, 0);
    EXPECT_EQ(Sit().savedTarget, TARGET_NONE);  // the task before the engagement
    EXPECT_EQ(Sit().savedDestination[2], 13);
}

// Code 2 passes over a candidate others already attack (2 for slot 0, 1 for other slots),
// unless it is the current target.
TEST_F(Think, CodeTwoPassesOverACandidateOthersAttack)
{
    struct Case {
        int slot;
        int32_t attackers;
        bool current, taken;
    } cases[] = {
        {THREAT_AIRCRAFT, 1, false, true},  {THREAT_AIRCRAFT, 2, false, false},
        {THREAT_AIRCRAFT, 2, true, true},   {THREAT_SHIP, 0, false, true},
        {THREAT_SHIP, 1, false, false},     {THREAT_SHIP, 1, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " attackers " << c.attackers << " current " << c.current);
        MOBJ *obj = Ai();
        MOBJ *t = Enemy(kThreat, kThreatRecord, 20000, c.slot == THREAT_SHIP ? 0x403 : 0x204);
        Rec(kThreatRecord)->targetedBy = c.attackers;
        if (c.current) obj->target = TargetOfSlot(kThreat);
        EmptyAll();
        Fill(c.slot, t, 20000);
        for (int s = 0; s < THREAT_SCRIPTED_SLOTS; s++) React(s, 0, 0);
        React(c.slot, REACT_ATTACK_UNCLAIMED, 10);
        Task(obj);
        EXPECT_EQ(obj->targetKind == TARGET_KIND_ATTACK, c.taken);
    }
}

// Once no threat qualifies the engagement ends: the saved target and destinations come back,
// unless the saved target's slot now holds an object of another type or side.
TEST_F(Think, EngagementEndGivesTheSavedTaskBack)
{
    enum Change { NONE, TYPE, SIDE };
    for (Change change : {NONE, TYPE, SIDE}) {
        SCOPED_TRACE(change);
        MOBJ *leader = Aircraft(3, 0x203);
        MOBJ *obj = Ai();
        obj->target = TargetOfSlot(3);  // flying on the leader
        obj->throttleCommand = 0x5A00;
        obj->Flags2 = FLAGS2_AFTERBURNER;
        MOBJ *t = Enemy();
        EmptyAll();
        Fill(THREAT_AIRCRAFT, t, 9000);
        React(THREAT_AIRCRAFT, REACT_ATTACK, 5);
        Task(obj);
        ASSERT_EQ(obj->target, TargetOfSlot(kThreat));
        obj->destination[2] = 999, obj->aimPoint[2] = 998;
        obj->throttleCommand = 0x7800;
        obj->Flags2 = 0;
        obj->controlRequest = 3;
        obj->counterByte = 0x50;
        if (change == TYPE) leader->type = 0x205;
        if (change == SIDE) leader->Flags0 |= FLAGS0_SIDE;
        EmptyAll();  // the threat has gone
        Task(obj);
        EXPECT_FALSE(obj->Flags0 & FLAGS0_ENGAGED);
        EXPECT_EQ(obj->targetKind, TARGET_KIND_NONE);
        EXPECT_EQ(obj->throttleCommand, 0x5A00);
        EXPECT_TRUE(obj->Flags2 & FLAGS2_AFTERBURNER);
        EXPECT_EQ(obj->controlRequest, 0);
        EXPECT_EQ(obj->lifetime, 0);
        if (change == NONE) {
            EXPECT_EQ(obj->target, TargetOfSlot(3));
            EXPECT_EQ(obj->aimPoint[2], 23);
            EXPECT_EQ(obj->counterByte, 0);
            EXPECT_EQ(obj->aiState, 3);  // an aircraft of its own side
            EXPECT_EQ(obj->savedAiState, 3);
        } else {
            EXPECT_EQ(obj->target, TARGET_NONE);
            EXPECT_EQ(obj->destination[2], 999);
            EXPECT_EQ(obj->aimPoint[2], 998);
            EXPECT_EQ(obj->aiState, 4);
        }
    }
}

TEST_F(Think, FreeFlightReactsToNoThreat)
{
    FlightKind = 2;
    MOBJ *obj = Ai();
    MOBJ *t = Enemy();
    EmptyAll();
    Fill(THREAT_AIRCRAFT, t, 100);
    Fill(THREAT_MISSILE, t, 100);
    React(THREAT_AIRCRAFT, REACT_ATTACK, 5);
    Task(obj);
    EXPECT_EQ(obj->target, TARGET_NONE);
    EXPECT_EQ(obj->targetKind, TARGET_KIND_NONE);
    EXPECT_FALSE(obj->Flags0 & FLAGS0_ENGAGED);
    EXPECT_EQ(Rec(kAiRecord)->reactedTo, -1);
}

// The fast tick every 2nd, 4th or 8th step and the slow tick up to every 16th, by the target
// distance; none for a parked object.
TEST_F(Think, ThinkTicksFollowTheTargetDistance)
{
    struct Case {
        uint32_t distance, counter;
        bool parked;
        uint8_t fast, slow;
    } cases[] = {
        {0, 1, false, 0, 1},      {0, 2, false, 1, 1},        {600, 2, false, 0, 1},
        {600, 4, false, 1, 1},    {1000, 4, false, 0, 1},     {1000, 8, false, 1, 1},
        {2048, 1, false, 0, 0},   {2048, 2, false, 0, 1},     {40000, 8, false, 1, 0},
        {40000, 16, false, 1, 1}, {40000, 32, false, 1, 1},   {0, 0, true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " at step " << c.counter);
        MOBJ *obj = Ai();
        EmptyAll();
        obj->targetDistance = c.distance;
        obj->Flags6 = c.parked ? FLAGS6_WHEEL_BRAKES : 0;
        ThinkScratch = ThinkScratchRec{};
        WorldStepCounter = c.counter;
        ThinkRateUpdate(obj, Rec(kAiRecord), &Sit());
        EXPECT_EQ(ThinkScratch.fastTick, c.fast);
        EXPECT_EQ(ThinkScratch.slowTick, c.slow);
    }
}

// On this object's tail 0x12, head-on 3 and pointed at 2 defend; straight ahead 1 and on the
// threat's tail 0x11 keep going; otherwise class 0 attacks for codes 1 and 2 and defends for 3.
TEST_F(Think, EngagementGeometryClassifiesAndReacts)
{
    enum Outcome { KEEP, DEFEND, ATTACK };
    struct Case {
        const char *what;
        int32_t dx, dz, noseX, noseZ, code;
        uint8_t cls;
        Outcome outcome;
    } cases[] = {
        {"on our tail", 0, -3000, 0, 16384, 1, ENGAGE_ON_OUR_TAIL, DEFEND},
        {"head-on", 0, 3000, 0, -16384, 1, ENGAGE_HEAD_ON, DEFEND},
        {"pointed at from the side", 3000, 0, -16384, 0, 1, ENGAGE_POINTED_AT, DEFEND},
        {"on its tail", 0, 3000, 0, 16384, 1, ENGAGE_ON_ITS_TAIL, KEEP},
        {"ahead, crossing", 0, 3000, 16384, 0, 1, ENGAGE_AHEAD, KEEP},
        {"abeam, code 1", 3000, 0, 0, 16384, 1, ENGAGE_OPEN, ATTACK},
        {"abeam, code 2", 3000, 0, 0, 16384, 2, ENGAGE_OPEN, ATTACK},
        {"abeam, code 3", 3000, 0, 0, 16384, 3, ENGAGE_OPEN, DEFEND},
        {"behind, crossing", 0, -3000, 16384, 0, 1, ENGAGE_OPEN, ATTACK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MOBJ *obj = Ai();
        obj->target = TARGET_NONE;
        obj->targetKind = TARGET_KIND_NONE;
        obj->aiState = 7;
        MOBJ *t = Enemy();
        Place(t, c.dx, c.dz);
        Nose(t, c.noseX, c.noseZ);
        ThinkScratch.slowTick = 1;
        EngageGeometryReact(obj, t, c.code);
        EXPECT_EQ(ThinkScratch.engageClass, c.cls);
        switch (c.outcome) {
        case KEEP:
            EXPECT_EQ(obj->target, TARGET_NONE);
            EXPECT_EQ(obj->aiState, 7);
            break;
        case DEFEND:
            EXPECT_EQ(obj->targetKind, TARGET_KIND_EVADE);
            EXPECT_EQ(obj->target, 0);
            EXPECT_EQ(obj->aiState, 1);
            EXPECT_EQ(obj->lifetime, ENGAGE_LIFETIME);
            break;
        case ATTACK:
            EXPECT_EQ(obj->targetKind, TARGET_KIND_ATTACK);
            EXPECT_EQ(obj->target, TargetOfSlot(kThreat));
            EXPECT_EQ(obj->aiState, 1);
            break;
        }
    }
    // Without the slow tick nothing is classified; a hit-alert defends at once.
    MOBJ *obj = Ai();
    MOBJ *t = Enemy();
    ThinkScratch = ThinkScratchRec{};
    ThinkScratch.engageClass = 0x55;
    EngageGeometryReact(obj, t, 1);
    EXPECT_EQ(ThinkScratch.engageClass, 0x55);
    EXPECT_EQ(obj->target, TARGET_NONE);
    obj->Flags2 |= FLAGS2_HIT_ALERT;
    EngageGeometryReact(obj, t, 1);
    EXPECT_EQ(obj->targetKind, TARGET_KIND_EVADE);
}

// The engagement call: side-bit objects only, once in 7 whole seconds, by the threat's kind,
// and none while evading (the window still moves on).
TEST_F(Think, EngagementCallOnceInSevenSeconds)
{
    MOBJ *obj = Ai();
    MOBJ *t = Enemy();
    MissionObjectRecord *rec = Rec(kAiRecord);
    const ThreatRef bandit{t, nullptr}, site{nullptr, Rec(30)};
    AiEngageRadioCall(obj, rec, bandit);
    EXPECT_EQ(calls.bandit, 0);  // not of the player's side
    obj->Flags0 |= FLAGS0_SIDE;
    SimClock.simSeconds = 100;
    AiEngageRadioCall(obj, rec, bandit);
    SimClock.simSeconds = 106;
    AiEngageRadioCall(obj, rec, bandit);
    EXPECT_EQ(calls.bandit, 1);
    SimClock.simSeconds = 107;
    AiEngageRadioCall(obj, rec, site);
    EXPECT_EQ(calls.ground, 1);
    SimClock.simSeconds = 114;
    t->type = 0x403;
    AiEngageRadioCall(obj, rec, bandit);
    EXPECT_EQ(calls.ship, 1);
    rec->evadeMark = EVADE_MARK;
    SimClock.simSeconds = 121;
    AiEngageRadioCall(obj, rec, bandit);
    rec->evadeMark = 0;
    SimClock.simSeconds = 127;
    AiEngageRadioCall(obj, rec, bandit);
    EXPECT_EQ(calls.ship, 1);
    EXPECT_EQ(EngageCallNextSecond, 128);

    // Through the tasking: an evasion by order makes no call, an attack does.
    t->type = 0x204;
    SimClock.simSeconds = 200;
    EmptyAll();
    Fill(THREAT_AIRCRAFT, t, 9000);
    React(THREAT_AIRCRAFT, REACT_EVADE, 5);
    Task(obj);
    EXPECT_EQ(obj->targetKind, TARGET_KIND_EVADE);
    EXPECT_EQ(calls.bandit, 1);
    MOBJ *other = Ai();
    other->Flags0 = FLAGS0_ACTIVE | FLAGS0_SIDE;
    rec->evadeMark = 0;
    React(THREAT_AIRCRAFT, REACT_ATTACK, 5);
    SimClock.simSeconds = 207;
    Task(other);
    EXPECT_EQ(other->targetKind, TARGET_KIND_ATTACK);
    EXPECT_EQ(calls.bandit, 2);
}

// A damaged aircraft that still moves dives: target 0, a destination ahead and 1024 below,
// the commanded speed toward 1800 (450 for a helicopter).
TEST_F(Think, DamagedAircraftTakesTheCrashDive)
{
    struct Case {
        uint32_t type;
        int32_t crash;
    } cases[] = {{0x203, 1800}, {0x301, 450}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        MOBJ *obj = Ai(c.type);
        obj->Flags5 |= FLAGS5_DAMAGED;
        obj->Flags2 |= FLAGS2_AFTERBURNER;
        obj->positionX = 0x1000000, obj->zoneX = 3, obj->positionZ = 0x2000000, obj->zoneZ = 2;
        obj->altitude = kAlt << 8;
        obj->worldX = ZoneToWorld((int32_t)obj->positionX, obj->zoneX);
        obj->worldZ = ZoneToWorld((int32_t)obj->positionZ, obj->zoneZ);
        obj->orientation[0] = obj->orientation[4] = obj->orientation[8] = 16384;
        obj->target = TARGET_NONE;
        calls.log.clear();
        ObjectThink(obj);
        EXPECT_EQ(obj->target, 0);
        EXPECT_TRUE(obj->Flags0 & FLAGS0_AI_PILOTED);
        EXPECT_FALSE(obj->Flags2 & FLAGS2_AFTERBURNER);
        EXPECT_EQ(obj->destination[1], kAlt - 1024);
        EXPECT_EQ(obj->destination[2], obj->worldZ + (0x30000 >> 8));
        EXPECT_GT(obj->destination[0], obj->worldX);
        const int32_t step = SimConst(SC_SPEED_DECEL) / (c.crash == 450 ? 4 : 1);
        EXPECT_EQ(obj->commandedSpeed, 3000 - step);
        EXPECT_EQ(obj->speed, obj->commandedSpeed);
        for (int i = 0; i < 2000; i++) ObjectThink(obj);
        EXPECT_EQ(obj->commandedSpeed, c.crash);
        EXPECT_EQ(Joined(std::vector<std::string>(calls.log.begin(), calls.log.begin() + 2)), "eject navigate");
    }
}

// A threat slot met after its object was removed and the slot reused, or after it died, is
// emptied and not acted on; a later threat is.
TEST_F(Think, ThreatWhoseSlotWasReusedIsDropped)
{
    MOBJ *obj = Ai();
    MOBJ *t = Enemy();
    EmptyAll();
    Fill(THREAT_AIRCRAFT, t, 9000);
    ObjectSlotFree(t);
    MOBJ *again = Enemy();  // another object in the same slot, as the scan never saw it
    ASSERT_EQ(again, t);
    MOBJ *dead = Enemy(6, 21);
    dead->Flags1 |= FLAGS1_DESTROYED;
    Fill(THREAT_LARGE_AIRCRAFT, dead, 9000);
    MOBJ *ship = Enemy(7, 22, 30000, 0x403);
    Fill(THREAT_SHIP, ship, 30000);
    React(THREAT_AIRCRAFT, REACT_ATTACK, 5);
    React(THREAT_LARGE_AIRCRAFT, REACT_ATTACK, 5);
    React(THREAT_SHIP, REACT_ATTACK, 10);
    Task(obj);
    EXPECT_EQ(Sit().threats[THREAT_AIRCRAFT].distance, SITUATION_EMPTY);
    EXPECT_EQ(Sit().threats[THREAT_AIRCRAFT].handle, 0u);
    EXPECT_EQ(Sit().threats[THREAT_LARGE_AIRCRAFT].distance, SITUATION_EMPTY);
    EXPECT_EQ(obj->target, TargetOfSlot(7));
    EXPECT_EQ(Rec(kThreatRecord)->resetWord, 0);  // never reacted to
    EXPECT_EQ(ThreatHandleObject(ThreatHandleOfObject(again)), again);
    EXPECT_EQ(ThreatHandleRecord(ThreatHandleOfObject(again)), nullptr);
}

// A record-only site: attacked with an air-to-ground missile on board, at its own position.
TEST_F(Think, GroundSiteAttackedOnlyWithAnAirToGroundMissile)
{
    for (int agm : {0, 2}) {
        SCOPED_TRACE(agm);
        MOBJ *obj = Ai();
        obj->agm65Count = (uint8_t)agm;
        MissionObjectRecord *site = Rec(30);
        *site = MissionObjectRecord{};
        site->id = 30;
        site->worldX = kX + 5000, site->worldZ = kZ - 4000, site->origin[1] = 0x1000 << 8;
        EmptyAll();
        Sit().threats[THREAT_SAM_SITE] = {5000, ThreatHandleOfRecord(site)};
        React(THREAT_SAM_SITE, REACT_ATTACK, 3);
        Task(obj);
        EXPECT_EQ(Rec(kAiRecord)->reactedTo, 30);
        if (agm) {
            EXPECT_EQ(obj->target, 30);
            EXPECT_EQ(obj->targetKind, TARGET_KIND_ATTACK);
            EXPECT_EQ(site->resetWord, kAiRecord);
            EXPECT_EQ(obj->destination[0], kX + 5000);
            EXPECT_EQ(obj->aimPoint[1], 0x1000);
            EXPECT_EQ(obj->aimPoint[2], kZ - 4000);
        } else {
            EXPECT_EQ(obj->target, TARGET_NONE);
            EXPECT_EQ(site->resetWord, -1);
        }
    }
}

TEST_F(Think, CruiseSpeedByTypeAndSide)
{
    struct Case {
        uint32_t type;
        uint8_t flags;
        uint16_t target;
        uint8_t order;
        int32_t speed;
    } cases[] = {
        {0x100, 0, TARGET_NONE, 0, 4800},
        {0x102, FLAGS0_SIDE, TARGET_NONE, 0, 4800},
        {0x101, 0, TARGET_NONE, 0, 9600},
        {0x203, 0, TARGET_NONE, 0, 4608},
        {0x203, FLAGS0_SIDE, TARGET_NONE, 0, 3000},
        {0x203, FLAGS0_SIDE, TargetOfSlot(4), 3, 9000},
        {0x203, FLAGS0_SIDE, 12, 3, 3000},
        {0x203, 0, TargetOfSlot(4), 3, 4608},
    };
    for (const Case &c : cases) {
        MOBJ obj{};
        obj.type = c.type, obj.Flags0 = c.flags, obj.target = c.target, obj.order = c.order;
        EXPECT_EQ(AiCruiseSpeed(&obj), c.speed) << std::hex << c.type;
    }
}

// What each kind of object's think runs.
TEST_F(Think, DispatchByCategory)
{
    struct Case {
        const char *what;
        uint32_t type;
        int16_t speed;
        uint8_t flags8;
        bool running;
        const char *log;
    } cases[] = {
        {"missile", 0x001, 100, 0, true, "missile"},
        {"bomb", 0x601, 100, 0, true, "bomb"},
        {"guided bomb", 0x701, 100, 0, true, "bomb"},
        {"canopy", 0x500, 100, 0, true, "shell"},
        {"pilot", 0xA00, 100, 0, true, "shell"},
        {"timed", 0x800, 100, 0, true, "timed"},
        {"aircraft", 0x203, 100, 0, true, "eject navigate"},
        {"aircraft at rest", 0x203, 0, 0, true, "eject"},
        {"ship at rest", 0x403, 0, 0, true, "eject navigate"},
        {"remote aircraft", 0x203, 100, FLAGS8_REMOTE, true, "eject burst"},
        {"flight not running", 0x203, 100, 0, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MOBJ *obj = Ai(c.type);
        obj->speed = c.speed;
        obj->Flags8 = c.flags8;
        obj->target = 0;
        FlightBits = c.running ? FLIGHT_BIT_RUNNING : 0;
        Rec(kAiRecord)->skill = 2;
        EmptyAll();
        calls.log.clear();
        ObjectThink(obj);
        EXPECT_EQ(Joined(calls.log), c.log);
    }
    // The tasking ran with the object's situation and skill.
    EXPECT_EQ(CurrentSituation, &Sit());
    EXPECT_EQ(SkillLevels.current, 2);
    // The exploding object's cue, once.
    FlightBits = FLIGHT_BIT_RUNNING;
    MOBJ *m = Ai(0x001);
    m->Flags1 |= FLAGS1_EXPLODING;
    calls.log.clear();
    ObjectThink(m);
    m->Flags5 |= FLAGS5_EXPLOSION_SHOWN;
    ObjectThink(m);
    EXPECT_EQ(Joined(calls.log), "cue missile missile");
}

// An ordered attack retargets its slot target; without missiles the wingman rejoins.
TEST_F(Think, OrderedAttackWithoutMissilesRejoins)
{
    for (int aim : {2, 0}) {
        SCOPED_TRACE(aim);
        MOBJ *obj = Ai();
        MOBJ *t = Enemy();
        obj->aim9Count = (uint8_t)aim;
        obj->order = 3;
        obj->Flags0 |= FLAGS0_ENGAGED;
        obj->target = TargetOfSlot(kThreat);
        EmptyAll();
        calls.rejoinNoOrdnance = 0;
        Task(obj);
        EXPECT_EQ(calls.rejoinNoOrdnance, aim ? 0 : 1);
        EXPECT_EQ(Rec(kAiRecord)->reactedTo, kThreatRecord);
        EXPECT_EQ(ThinkScratch.target, t);  // the steering point follows it
        (void)t;
    }
}

}  // namespace
