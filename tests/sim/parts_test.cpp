// Aircraft moving parts: the part-kind table, the group runs and their instant forms, the
// driven tables (damage halving, the near distance, the clamp of a far input), the bay cues,
// the wingtip vapour and the effect points. The other modules' services are a recorder.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "sim/mobj.h"
#include "sim/parts.h"
#include "tests/support/objtable_fixture.h"

namespace {

// Each test stages aircraft records in the shared object table, calls the parts functions on them
// directly and reads back states, angles and flag bits. Calls that leave the parts code go through
// an installed table of functions, which append a word to s_calls, so both the choice and the
// order of services can be checked. The fixture puts the frame factor, the view and the extension
// records in a known state before a test and restores the saved globals after it. Within one test
// the steps build on each other, since states, angles and s_calls carry over.
std::vector<std::string> s_calls;
// Zero makes the missile query answer 0; another value is handed out as the hardpoint together
// with the answer 1.
int s_readyHardpoint = 0;

// The entries are plain function pointers, so the lambdas cannot capture and must keep what they
// record in file-level variables.
const SimPartOps RecordingPartOps = {
    .FFJoltGearDoors = [] { s_calls.emplace_back("jolt"); },
    .SoundBayOpen = [](int) { s_calls.emplace_back("bayopen"); },
    .SoundBayClose = [](int) { s_calls.emplace_back("bayclose"); },
    .ParticleStartPartPair = [](MOBJ *) { s_calls.emplace_back("vapour on"); },
    .ParticleStopPartPair = [](MOBJ *) { s_calls.emplace_back("vapour off"); },
    .ParticleStartPartEffect = [](MOBJ *, const uint8_t *) { s_calls.emplace_back("effect on"); },
    .ParticlesOffForParent = [](const MOBJ *, const uint8_t *) { s_calls.emplace_back("effect off"); },
    .FirstMissileReady =
        [](const MOBJ *, int *hardpoint) {
            *hardpoint = s_readyHardpoint;
            return s_readyHardpoint != 0 ? 1 : 0;
        },
    .NetPartsInterpolate = [](MOBJ *) { s_calls.emplace_back("net parts"); },
};

}  // namespace

class PartsTest : public ObjectTableFixture {
protected:
    // These globals outlive a test, so the values found at the start are kept here and written
    // back in TearDown.
    int32_t savedFactor = 0, savedInverse = 0;
    ViewCoreParams savedView{};

    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so the object table is in place
        // for the whole life of this class's own settings.
        ObjectTableFixture::SetUp();
        ASSERT_EQ(SimPartOpsInstall(&RecordingPartOps), 0);
        s_calls.clear();
        s_readyHardpoint = 0;
        savedFactor = FrameFactor16;
        savedInverse = SimClock.inverseFrameFactor16;
        savedView = g_viewCore;
        // 65536 is 1.0 with sixteen fraction bits; setting both the factor and its inverse keeps
        // results independent of what an earlier test left.
        FrameFactor16 = 65536;
        SimClock.inverseFrameFactor16 = 65536;
        g_viewCore = {};
        // The far-distance test expects a crew angle of exactly 0, which only holds if nothing is
        // left over from another test.
        std::memset(ObjectExtRecords, 0, sizeof ObjectExtRecords);
    }
    void TearDown() override
    {
        SimPartOpsInstall(nullptr);
        FrameFactor16 = savedFactor;
        SimClock.inverseFrameFactor16 = savedInverse;
        g_viewCore = savedView;
        ObjectTableFixture::TearDown();
    }
};

// The lookup needs only a kind number, so this test runs without the fixture.
TEST(PartKindTable, RecordsAliasesCrewKindsAndKindsWithoutRecords)
{
    struct Case {
        int kind;
        // Byte offset of the part record, eight bytes a record: kind 141 gives 152, which is
        // parts[19], as the next test confirms. A kind without a record gives -1, because 0 is a
        // real offset.
        int32_t offset;
    } cases[] = {
        {0, 0},      {69, 552},   {140, 144},  {141, 152}, {154, 272}, {155, 280},
        {160, 288},  {150, 432},  {70, 0},     {111, 328}, {112, 0},   {134, 176},
        {0x9C, -1},  {0x9D, -1},  {161, -1},   {191, -1},  {0x424, -1}, {-1, -1},
    };
    for (const Case &c : cases) EXPECT_EQ(PartKindOffset(c.kind), c.offset) << "kind " << c.kind;
}

TEST_F(PartsTest, AKindWithoutARecordIsNotMovedAndCountsOnceOnly)
{
    MOBJ *obj = Aircraft(1, 0x202);
    // The error counter is not reset between tests, so only its growth is compared.
    const uint32_t before = DebugInternalErrors();
    EXPECT_EQ(ObjectPart(obj, 0x9D), nullptr);
    EXPECT_EQ(ObjectPart(obj, 0x9D), nullptr);
    EXPECT_EQ(DebugInternalErrors(), before + 1);
    EXPECT_EQ(ObjectPart(obj, 72), nullptr) << "crew kinds live in the figure skeletons";
    EXPECT_EQ(ObjectPart(obj, 141), &obj->parts[19]);
}

TEST_F(PartsTest, GearRunsAreRefusedOnTheGroundWhileTheInstantFormsSetTheAngles)
{
    MOBJ *obj = Aircraft(0, 0x203);
    obj->Flags2 = FLAGS2_ON_GROUND;
    GearToggle(obj);
    GearDown(obj);
    EXPECT_EQ(obj->parts[0].state, 0);
    // A refused run must leave the changed bit alone as well as the state.
    EXPECT_EQ(obj->Flags9 & FLAGS9_STATE_CHANGED, 0);

    GearExtend(obj);
    for (int k : {0, 2, 4}) {
        EXPECT_EQ(obj->parts[k].state, PART_STATE_DOWN) << k;
        EXPECT_EQ(obj->parts[k].angle, 0) << k << ": 28,800 is kept as 0";
    }
    EXPECT_NE(obj->Flags9 & FLAGS9_STATE_CHANGED, 0);
    // The instant form works from the extended position just set; the 9200 it leaves in part 2 is
    // what the airborne toggle below must not touch.
    GearRetract(obj);
    EXPECT_EQ(obj->parts[0].angle, 20400);
    EXPECT_EQ(obj->parts[2].angle, 9200);
    EXPECT_EQ(obj->parts[4].state, 0);

    // In the air the run only sets the state, clears the settled bit and leaves the angles.
    obj->Flags2 = 0;
    // Settled without the down bit is a part at rest in its other position. The exact comparison
    // after the toggle fails if down is not set or if settled survives.
    obj->parts[2].state = PART_STATE_SETTLED;
    GearToggle(obj);
    EXPECT_EQ(obj->parts[2].state, PART_STATE_DOWN);
    EXPECT_EQ(obj->parts[2].angle, 9200);
    GearUp(obj);
    EXPECT_EQ(obj->parts[0].state, 0);
}

TEST_F(PartsTest, TheAirBrakeToggleOfType200GivesBothPartsTheStateFromKind20)
{
    MOBJ *obj = Aircraft(3, 0x200);
    obj->parts[36].state = PART_STATE_DOWN | PART_STATE_SETTLED;  // the second part disagrees
    // Part 20 goes from 0 to down and part 36 takes the same state; toggled by itself, part 36
    // would have gone from down to 0.
    PartSequenceEToggle(obj);
    EXPECT_EQ(obj->parts[20].state, PART_STATE_DOWN);
    EXPECT_EQ(obj->parts[36].state, PART_STATE_DOWN) << "its own state is not toggled";
    PartSequenceEToggle(obj);
    EXPECT_EQ(obj->parts[20].state, 0);
    EXPECT_EQ(obj->parts[36].state, 0);
    EXPECT_EQ(obj->parts[20].angle, 0) << "the runs leave the angles to the animation";

    PartGroupDSet(obj);
    // The two halves mirror each other around a full turn of 28800: 28800 - 24560 = 4240.
    EXPECT_EQ(obj->parts[20].angle, 24560);
    EXPECT_EQ(obj->parts[36].angle, 4240);
    PartGroupDClear(obj);
    EXPECT_EQ(obj->parts[20].angle, 0);
    EXPECT_EQ(obj->parts[36].angle, 0);
    // A type without an air brake is left alone.
    MOBJ *other = Aircraft(4, 0x20D);
    PartSequenceEToggle(other);
    EXPECT_EQ(other->parts[20].state, 0);
    EXPECT_EQ(other->Flags9 & FLAGS9_STATE_CHANGED, 0);
}

TEST_F(PartsTest, AWingDamageBitHalvesTheAileronOfItsSideOnly)
{
    MOBJ *obj = Aircraft(0, 0x203);
    obj->steeringWords[2] = 2048;  // full roll
    ObjectPartsUpdate(obj);
    EXPECT_EQ(obj->parts[30].angle, 2400);
    // A negative deflection is stored as its complement to a full turn, so -2400 reads 26400.
    EXPECT_EQ(obj->parts[31].angle, 28800 - 2400);
    obj->damageWord = 4;  // the left wing
    // The angle is worked out afresh from the stick on each update. Damage therefore gives 2400 /
    // 2 = 1200 at once, and repeated updates do not add up.
    ObjectPartsUpdate(obj);
    EXPECT_EQ(obj->parts[30].angle, 1200);
    EXPECT_EQ(obj->parts[31].angle, 28800 - 2400);
    obj->damageWord = 4 | 8;
    ObjectPartsUpdate(obj);
    EXPECT_EQ(obj->parts[31].angle, 28800 - 1200);
}

TEST_F(PartsTest, BeyondTheNearDistanceOnlyNozzlesAndWingsMove)
{
    MOBJ *obj = Aircraft(2, 0x200);
    // This comes to 92,160 world units.
    obj->worldX = 0x5A0000 / 64;  // far from the eye at the origin
    obj->throttlePosition = 110;  // half-way into the afterburner range
    obj->wingSweep = 4096;
    obj->steeringWords[0] = obj->steeringWords[2] = 2048;
    ObjectPartsUpdate(obj);
    // Midway between 1024 and -1664 is -320. The nozzle angle stays negative, unlike the wing
    // angle below, which is stored as 28800 - 3360 = 25440.
    EXPECT_EQ(obj->parts[10].angle, (1024 - 1664) / 2);
    EXPECT_EQ(obj->parts[11].angle, (1024 - 1664) / 2);
    EXPECT_EQ(obj->parts[21].angle, 28800 - 3360);
    EXPECT_EQ(obj->parts[22].angle, 3360);
    // Pitch and roll are both at full input, so zeros here show that the surfaces were skipped and
    // not merely centred.
    for (int k : {30, 31, 23, 24, 38}) EXPECT_EQ(obj->parts[k].angle, 0) << k;
    EXPECT_EQ(ObjectExtRecords[2].crewParts[0].angle, 0) << "no crew figure far away";

    // Near the eye the control surfaces and the crew figures follow as well; a remote aircraft
    // takes its surfaces from the network instead.
    obj->worldX = 100;
    ObjectPartsUpdate(obj);
    EXPECT_NE(obj->parts[30].angle, 0);
    EXPECT_NE(ObjectExtRecords[2].crewParts[2].angle, 0);
    EXPECT_TRUE(s_calls.empty());
    MOBJ *remote = Aircraft(3, 0x203);
    remote->Flags8 = FLAGS8_REMOTE;
    remote->steeringWords[2] = 2048;
    ObjectPartsUpdate(remote);
    // The recorder only notes the network call and writes no angle, so 0 proves that the local
    // roll input was not applied.
    EXPECT_EQ(remote->parts[30].angle, 0);
    EXPECT_EQ(s_calls, std::vector<std::string>{"net parts"});
}

TEST_F(PartsTest, DrivenRowsHoldTheirInputToTheRangeAndSkipHeldParts)
{
    MOBJ *obj = Aircraft(1, 0x203);
    // Rows name their input by its byte offset in the object, so this one field can drive all
    // three of them.
    const int32_t fuel = (int32_t)offsetof(MOBJ, fuel);
    const DrivenPartRow table[] = {
        {1, 100, -1, fuel, DRIVEN_DWORD, -1000, 1000, PART_MOTION_LINEAR, -3000, 3000},
        {3, 0, -1, fuel, DRIVEN_DWORD, 0, 100, PART_MOTION_ANGLE | (int32_t)DRIVEN_ADD, 0, 2000},
        {5, 0, -1, fuel, DRIVEN_DWORD, 0, 100, PART_MOTION_LINEAR, 0, 2000},
        {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    obj->parts[3].angle = 28000;
    obj->parts[5].state = PART_STATE_HELD;
    obj->parts[5].angle = 77;
    // The extreme value must be clamped before it is scaled: taking the lower bound of -1000 from
    // it would already overflow 32 bits. Held to 1000 it gives 3000, plus the base of 100.
    obj->fuel = 0x7FFFFFFF;
    DrivenPartsApply(table, obj, nullptr, 0);
    EXPECT_EQ(obj->parts[1].angle, 100 + 3000);
    EXPECT_EQ(obj->parts[3].angle, (28000 + 2000) % 28800) << "added to the present angle and wrapped";
    EXPECT_EQ(obj->parts[5].angle, 77);
    obj->fuel = INT32_MIN;
    DrivenPartsApply(table, obj, nullptr, 0);
    // The result is -2900 and is not wrapped, while the adding row above turned 30000 into 1200.
    EXPECT_EQ(obj->parts[1].angle, 100 - 3000);
}

TEST_F(PartsTest, TheBayCuesPlayOnlyOnAChangeAndTheOpenCueOnlyForTheViewedAircraft)
{
    MOBJ *obj = Aircraft(0, 0x203);
    PartPairAOpen(obj);
    EXPECT_EQ(obj->parts[18].state, PART_STATE_DOWN);
    EXPECT_TRUE(s_calls.empty()) << "not the viewed aircraft";
    // The second close finds the pair already closed and stays silent. The close cue sounds
    // although no aircraft is viewed.
    PartPairACloseIfOpen(obj);
    PartPairACloseIfOpen(obj);
    EXPECT_EQ(s_calls, std::vector<std::string>{"bayclose"});
    g_viewCore.viewedObject = obj;
    PartPairAOpen(obj);
    PartPairAOpen(obj);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"bayclose", "bayopen"}));
    PartPairAOpenSet(obj);
    EXPECT_EQ(obj->parts[18].angle, 8000);
    EXPECT_EQ(obj->parts[19].angle, 20800);
}

TEST_F(PartsTest, ResetZeroesTheAnglesAndReestablishesTheGroupsFromTheirStates)
{
    MOBJ *obj = Aircraft(0, 0x203);
    // A value that no group uses makes it visible which angles the reset really rewrote.
    for (PartRecord &p : obj->parts) p.angle = 1234;
    obj->parts[0].state = PART_STATE_DOWN;
    obj->parts[6].state = PART_STATE_DOWN;
    obj->parts[18].state = PART_STATE_DOWN;
    obj->selectedWeaponClass = 0x20;
    ObjectPartsReset(obj);
    EXPECT_EQ(obj->parts[30].angle, 0);
    EXPECT_EQ(obj->parts[2].angle, 0) << "the gear is down";
    EXPECT_EQ(obj->parts[6].angle, 4800);
    EXPECT_NE(obj->Flags3 & FLAGS3_HOOK_DOWN, 0);
    EXPECT_EQ(obj->parts[28].angle, 0);
    EXPECT_EQ(obj->selectedWeaponClass, 0);
    // Gear and part 6 keep their down state through the reset, but this pair is closed even though
    // it was down before.
    EXPECT_EQ(obj->parts[18].state & PART_STATE_DOWN, 0);
    EXPECT_EQ(obj->parts[19].angle, 0);
}

TEST_F(PartsTest, WingtipVapourStartsOnceInAHardPullAndStopsAfterIt)
{
    MOBJ *obj = Aircraft(1, 0x203);
    obj->airspeed = 551;
    obj->pitchRate = -251;
    ObjectPartsDeployCheck(obj);
    ObjectPartsDeployCheck(obj);
    EXPECT_NE(obj->Flags10 & FLAGS10_WINGTIP_VAPOUR, 0);
    // 551 starts the vapour and 550 ends it with the pitch rate unchanged, so the speed must be
    // above 550. The flag bit keeps the repeated calls from starting or stopping it again.
    obj->airspeed = 550;
    ObjectPartsDeployCheck(obj);
    ObjectPartsDeployCheck(obj);
    EXPECT_EQ(obj->Flags10 & FLAGS10_WINGTIP_VAPOUR, 0);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"vapour on", "vapour off"}));
}

TEST_F(PartsTest, EffectPointsDecideInsideTheirWindowAndSwitchOffAfterIt)
{
    MOBJ *obj = Aircraft(1, 0x203);
    obj->modelPointCount = 2;
    const uint32_t enabled = EFFECT_POINT_ENABLE;
    // The points are byte arrays, so the four-byte flags are copied in rather than written through
    // a cast pointer.
    std::memcpy(obj->modelPoints[0] + EFFECT_POINT_FLAGS, &enabled, 4);
    obj->modelPoints[0][EFFECT_POINT_KIND] = 6;  // needs 2,202
    obj->airspeed = 2203;
    // The steps add up in the point's state: 30, 60, then 120 and 184. The second one is still
    // inside the window but must not start the effect again.
    ObjectEffectPointsStep(obj, 30);
    ObjectEffectPointsStep(obj, 30);
    EXPECT_NE(obj->modelPoints[0][EFFECT_POINT_STATE] & EFFECT_POINT_WINDOW, 0);
    EXPECT_EQ(s_calls, std::vector<std::string>{"effect on"}) << "the second point is not enabled";
    ObjectEffectPointsStep(obj, 60);  // 120: past the window, no decision
    EXPECT_EQ(s_calls.size(), 1u);
    ObjectEffectPointsStep(obj, 64);  // 184: off
    EXPECT_EQ(obj->modelPoints[0][EFFECT_POINT_STATE] & EFFECT_POINT_WINDOW, 0);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"effect on", "effect off"}));
}
