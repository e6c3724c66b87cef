// The carrier-start sample over the real world step, in-process on the fake world's sea: the
// sample's own models (the carrier with its deck faces, the F-14 and the F/A-18), the mission
// start, then world steps at a fixed frame time: the player rides the deck of the moving
// carrier, the catapult launches it after its TAKEOFF, the stick pulled back (with full power)
// climbs it away and clear of the controller's box; the aircraft of spot 2 is placed and
// launches after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/flowstate.h"
#include "core/inputstate.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "render/modelformat.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/unitframe.h"
#include "tests/support/world_fake.h"
#include "tools/mkworld/mkw_modelshapes.h"
#include "world/modellib.h"
#include "world/modelref.h"

namespace {

// The generic list's entries of the sample's three models.
enum : int32_t { MODEL_F14 = 0, MODEL_F18 = 4, MODEL_CARRIER = 50 };
// The fixed frame: the unit frame factor is a fifteenth of a second.
constexpr int32_t kFrameMs = 1000 / 15;

class CarrierStartTest : public ::testing::Test {
protected:
    std::string dir;
    TestMission mission;
    UnitFrameScale scale;
    int32_t nowMs = 0;

    void SetUp() override
    {
        dir = TestTempDir("carrierstart");
        TestMission::StartState(dir);
        FlightKind = 16;
        SimPaused = 0;
        NetFlowFlags.client = 0;
        EndRequest = 0;
        SimClock.simTimeMs = SimClock.simSeconds = 0;
        scale.Set();
        WorldFakeSettings sea;
        sea.waterFromWorldX = INT32_MIN;  // sea everywhere, at height 0
        sea.extraHullPoints = 3;          // the carrier floats
        WorldFakeInstall(sea);
        for (int32_t i : {MODEL_F14, MODEL_F18, MODEL_CARRIER}) LoadModel(i);
    }
    void TearDown() override
    {
        JoyControls = JoyControlState{};
        JoyControllerFlags = 0;
        WorldFakeRestore();
        mission.Remove();
        for (int32_t i : {MODEL_F14, MODEL_F18, MODEL_CARRIER}) FreeModelRefModel(GenericModelList, i);
        scale.Restore();
        FlightKind = 0;
        FlightBits = 0;
        MissionScriptGate = 0;
        SimExitCode = 0;
        CarrierObject = nullptr;
        CarrierDeckSpotsClear();
        FatalMessagesClear();
        SimLogSetOutputs(0);
    }
    // The sample's model of a generic list entry, loaded there as the model library would.
    static void LoadModel(int32_t index)
    {
        const std::vector<uint8_t> bytes = MkwModelBytes(MkwGenericModel(index));
        uint8_t *block = static_cast<uint8_t *>(MemAlloc(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        GenericModelList->models[index].model.store(block);
        GenericModelList->models[index].size = (int32_t)bytes.size();
        ModelLibCounters.objectsCached.fetch_add(1);
    }
    // One world step of the fixed frame, with the clock's seconds.
    void Frame()
    {
        nowMs += kFrameMs;
        SimClock.simTimeMs = nowMs;
        if (SimClock.simSeconds != nowMs / 1000) {
            SimClock.simSeconds = nowMs / 1000;
            SimClock.onceASecond[0] = SimClock.onceASecond[1] = 1;
        }
        WorldStep();
    }
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
    // The variable of the player's record that the controller's bounds test writes (0xF0).
    static int32_t Outside()
    {
        int32_t v = 0;
        std::memcpy(&v, reinterpret_cast<const uint8_t *>(MissionRecord(0)) + 0xF0, sizeof v);
        return v;
    }
};

// A signed angle of AngleUnits, -14400 .. 14399.
int32_t Folded(int32_t a)
{
    a %= 28800;
    if (a < 0) a += 28800;
    return a >= 14400 ? a - 28800 : a;
}

// The pilot after the launch: full power with the afterburner, the nose 3.75 degrees up to 1,500
// feet and then level, and there a turn of 30 degrees of bank to the north, out of the box.
void Pilot(const MOBJ *p)
{
    JoyControllerFlags = JOY_FLAG_STICK | JOY_FLAG_THROTTLE;
    JoyControls.throttle = 120;
    const bool high = p->altitude > FeetToUnits(1500);
    const int32_t noseUp = -Folded(p->pitch), wanted = high ? 0 : 300;
    JoyControls.pitch = (int16_t)std::clamp((wanted - noseUp) / 8, -60, 60);
    const int32_t bank = high && std::abs(Folded(p->heading)) > 400 ? 2400 : 0;
    JoyControls.roll = (int16_t)std::clamp((bank - Folded(p->roll)) / 20, -60, 60);
}

TEST_F(CarrierStartTest, ThePlayerRidesTheDeckLeavesByTheCatapultAndFliesClear)
{
    ASSERT_TRUE(mission.Install(dir, MkwCarrierStartMission(), nullptr, 0));
    FlightBits = FLIGHT_BIT_RUNNING;
    MissionScriptGate = 1;
    ASSERT_EQ(MissionInit(), 0) << Log();
    MOBJ *p = SimObjectSlot(0), *carrier = CarrierObject;
    ASSERT_NE(carrier, nullptr);
    MOBJ *ai = SimObjectSlot(MissionRefSlot(MissionRecord(2)->objectRef));
    ASSERT_NE(ai, nullptr);
    // Each mission object owns itself, so none is in the player's group (which never meets it).
    EXPECT_EQ(carrier->ownerRef, ObjectSlotOf(carrier));
    EXPECT_EQ(ai->ownerRef, ObjectSlotOf(ai));
    // The first call placed the carrier; the player's start finds it at the next.
    Frame();
    EXPECT_NE(Log().find("Starting player on carrier position:  1\n"), std::string::npos);
    ASSERT_EQ(CarrierDeckSpotTable[1].onSpot, p);
    ASSERT_EQ(CarrierDeckSpotTable[2].onSpot, ai);
    ASSERT_TRUE(p->Flags4 & FLAGS4_CATAPULT_HOLD);
    const int32_t deck = p->altitude;

    // Two seconds on the deck: the carrier steams west and the player rides with it, held on
    // the catapult at the deck's height.
    const int32_t carrierX = carrier->worldX, offsetX = p->worldX - carrier->worldX;
    const int32_t offsetZ = p->worldZ - carrier->worldZ;
    for (int i = 0; i < 30; i++) Frame();
    EXPECT_LT(carrier->worldX, carrierX - 50) << "the carrier moves";
    EXPECT_NEAR(p->worldX - carrier->worldX, offsetX, 2);
    EXPECT_NEAR(p->worldZ - carrier->worldZ, offsetZ, 2);
    EXPECT_EQ(p->altitude, deck);
    EXPECT_EQ(p->speed, 0);
    EXPECT_TRUE(p->Flags4 & FLAGS4_CATAPULT_HOLD);
    EXPECT_TRUE(ObjectOnGround(p));

    // The TAKEOFF at three seconds fires the catapult; the player rolls off the deck's end and
    // flies, released from the catapult and its spot.
    int launched = -1, airborne = -1;
    for (int i = 0; i < 150 && airborne < 0; i++) {
        if (p->speed > 0) Pilot(p);
        Frame();
        if (launched < 0 && p->speed > 0) {
            launched = i;
            EXPECT_EQ(p->throttleCommand, 0x5A00) << "TAKEOFF sets 90 percent";
            EXPECT_TRUE(ai->Flags4 & FLAGS4_CATAPULT_HOLD) << "the aircraft of spot 2 waits";
        }
        if (launched >= 0 && !ObjectOnGround(p)) airborne = i;
    }
    ASSERT_GE(launched, 0) << "the catapult never fired";
    ASSERT_GE(airborne, 0) << "the player never left the deck";
    EXPECT_FALSE(p->Flags4 & FLAGS4_CATAPULT_HOLD);
    EXPECT_EQ(CarrierDeckSpotTable[1].heldBy, nullptr);
    EXPECT_GT(p->speed, 6 * 120) << "flying speed off the catapult";

    // The player climbs away, turns north and leaves the controller's box, still flying.
    int clear = -1;
    for (int i = 0; i < 2400 && clear < 0; i++) {
        Pilot(p);
        Frame();
        ASSERT_FALSE(p->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) << "frame " << i;
        if (Outside() != 0) clear = i;
    }
    ASSERT_GE(clear, 0) << "the player never left the box";
    EXPECT_GT(p->altitude, FeetToUnits(1000));
    EXPECT_FALSE(ObjectOnGround(p));

    // The aircraft of spot 2 took off after the player.
    EXPECT_FALSE(ai->Flags4 & FLAGS4_CATAPULT_HOLD);
    EXPECT_FALSE(ObjectOnGround(ai));
    EXPECT_GT(ai->altitude, deck);
}

}  // namespace
