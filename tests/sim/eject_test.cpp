// Ejection and parachute: the aircraft's stages in time with their retries, the types whose
// canopy has no model, the seat's rocket and when its pilot separates, the parachute's canopy
// parts, the pilot held to its seat's fall, the landing that ends the player's flight with the
// bail-out exit modes, and the seat handles that name a removed seat as gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/gameflow.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "net/netgame.h"
#include "sim/eject.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/storemodels.h"
#include "sim/weapons.h"
#include "tests/support/objtable_fixture.h"
#include "world/world.h"

namespace {

// Holds what the replaced calls in kRecordingOps leave behind, so a test can count cues, sounds
// and launches after stepping. Two fields run the other way: water and netLandedAnswer are answers
// a test sets before the step and the ejection code then receives. refreshedSlot stays at -1 until
// a refresh is asked for, because 0 is a real slot.
struct Recorded {
    std::vector<uint32_t> launched;  // the types of the objects launched
    int toneCues = 0, radioCalls = 0, canopySounds = 0, rocketSounds = 0, parachuteSounds = 0;
    int gunStops = 0, effectsStops = 0, hostCalls = 0, ejectViews = 0, instrumentsOff = 0;
    int water = 0, netLanded = 0, netLandedAnswer = 1, refreshedSlot = -1;
    std::vector<int> commands;
    std::vector<MOBJ *> weaponViews, pilotViews;
};
Recorded rec;

// Begins as a copy of the owners' table, so an entry not replaced here still runs its real
// function. Each replacement writes to rec, which SetUp resets before each test.
const EjectOps kRecordingOps = [] {
    EjectOps ops = EjectOpsOfOwners;
    ops.WeaponFire = [](MOBJ *obj, int key) {
        // The real launch still runs, so objects do appear in the table. Only a launch that
        // returned an object is recorded, which is why a launched list that stays empty proves
        // every attempt failed.
        MOBJ *w = WeaponFire(obj, key);
        if (w) rec.launched.push_back(w->type);
        return w;
    };
    ops.ToneCue02 = [] { rec.toneCues++; };
    ops.RadioEjectng = [] { rec.radioCalls++; };
    ops.SoundCanopy = [](int) { rec.canopySounds++; };
    ops.SoundRocket = [](int) { rec.rocketSounds++; };
    ops.SoundParachute = [](int) { rec.parachuteSounds++; };
    ops.SoundGunStop = [] { rec.gunStops++; };
    ops.ObjectEffectsStop = [](MOBJ *) { rec.effectsStops++; };
    ops.ViewEjectionStart = [] { rec.ejectViews++; };
    ops.ViewFollowWeapon = [](MOBJ *o) { rec.weaponViews.push_back(o); };
    ops.ViewFollowPilot = [](MOBJ *o) { rec.pilotViews.push_back(o); };
    ops.CockpitInstrumentsOff = [] { rec.instrumentsOff++; };
    ops.NetHostCall = [](MOBJ *) { rec.hostCalls++; };
    ops.NetSendEntityCommand = [](MOBJ *, int c) { rec.commands.push_back(c); };
    ops.EjectGroundIsWater = [](MOBJ *) { return rec.water; };
    // The comma expression counts the question first and then gives the answer the test chose.
    ops.EjectedPilotNetLanded = [](MOBJ *) { return rec.netLanded++, rec.netLandedAnswer; };
    ops.WeaponSelectionRefresh = [](int slot) { rec.refreshedSlot = slot; };
    return ops;
}();

class Eject : public ObjectTableFixture {
protected:
    StoreModelRow savedModels[STORE_MODEL_ROWS];
    int32_t savedFactor = 0;
    static inline uint8_t model[256] = {};  // model handles outlive a test

    void SetUp() override
    {
        // The base fixture is set up first, since the clearing and the Slot calls that follow work
        // on its table.
        ObjectTableFixture::SetUp();
        std::fill(table.begin(), table.end(), 0);  // the table cases run one after another
        std::memset(StationTable, 0, sizeof StationTable);
        std::memset(ObjectExtRecords, 0, sizeof ObjectExtRecords);
        std::memcpy(savedModels, StoreModelTable, sizeof savedModels);
        // Every row gets the same non-null handle. The types 0x208 and 0x209 still launch no
        // canopy with the rows filled this way, as a test below shows.
        for (StoreModelRow &r : StoreModelTable) r.model = model;
        savedFactor = FrameFactor16;
        // Pinned so that the amounts moved per step, such as the seat's 2048 of fuel, do not
        // depend on a value left by earlier code.
        FrameFactor16 = 65536;
        SimClock.simTimeMs = 1000;
        rec = Recorded{};
        ASSERT_EQ(EjectOpsInstall(&kRecordingOps), 0);
        PlayerSeat = PlayerSecondSeat = 0;
        EndRequest = 0;
        // A start value of -1 cannot be mistaken for the delay of 4 that a landing sets.
        EndRequestDelay = -1;
        MissionOutcome = 0;
        PowerRequest = 0;
        NetFlowFlags.hosting = NetFlowFlags.client = 0;
        g_viewCore.viewedObject = nullptr;
    }
    void TearDown() override
    {
        EjectOpsInstall(nullptr);
        std::memcpy(StoreModelTable, savedModels, sizeof savedModels);
        FrameFactor16 = savedFactor;
        EndRequest = 0;
        EndRequestDelay = -1;
        MissionOutcome = 0;
        PowerRequest = 0;
        g_viewCore.viewedObject = nullptr;
        std::memset(StationTable, 0, sizeof StationTable);
        ObjectTableFixture::TearDown();
    }
    // An airborne aircraft of the type with its default crew, 10,000 feet above the ground.
    static MOBJ *Crewed(int slot, uint32_t type)
    {
        MOBJ *o = Slot(slot);
        *o = MOBJ{};
        o->Flags0 = FLAGS0_ACTIVE;
        o->type = type;
        o->ownerRef = (uint16_t)slot;
        o->target = TARGET_NONE;
        // Altitude counts 47043 units to the foot, so 10,000 feet is 470,430,000, which still fits
        // in 32 bits. The height above ground is kept in units 256 times larger, giving 1,837,617.
        o->altitude = 10000 * 47043;
        o->heightAboveGround = 10000 * 47043 / 256;
        // Elements 0, 4 and 8 are the diagonal of the 3 by 3 matrix. With 1 << 14 standing for
        // 1.0, the aircraft gets the identity orientation.
        for (int i = 0; i < 3; i++) o->orientation[i * 4] = 1 << 14;
        // Comes after the type is set, because the default load depends on the object. It fills
        // the crew stations that the ejection later empties: station 5, and station 6 in the
        // two-seater.
        ObjectWeaponsDefault(o);
        return o;
    }
    static int CountOf(uint32_t type)
    {
        int n = 0;
        for (uint32_t t : rec.launched) n += t == type;
        return n;
    }
    static MOBJ *FirstOfType(uint32_t type)
    {
        // The search starts at slot 1, leaving out slot 0, where these tests put the player's
        // aircraft. A freed slot may still hold its old type, so the active flag is checked as
        // well.
        for (int s = 1; s < OBJECT_TABLE_SLOTS; s++)
            if ((Slot(s)->Flags0 & FLAGS0_ACTIVE) && Slot(s)->type == type) return Slot(s);
        return nullptr;
    }
    static void StepAt(MOBJ *o, int32_t ms)
    {
        // The clock is set outright and one step runs. The stage code never sees the times between
        // two calls, so a test picks the exact millisecond on either side of a limit.
        SimClock.simTimeMs = ms;
        ObjectEjectStep(o);
    }
    // A seat of the player's aircraft, just fired.
    MOBJ *FiredSeat()
    {
        MOBJ *p = Crewed(0, 0x203);
        EXPECT_EQ(ObjectEjectStart(p), 0);
        StepAt(p, 1000);
        StepAt(p, 1500);
        MOBJ *seat = EjectSeatOf(PlayerSeat);
        // A fatal ASSERT cannot be used in a function that returns a value, so the null seat is
        // only reported here and callers must assert the pointer again before using it.
        EXPECT_NE(seat, nullptr);
        return seat;
    }
};

// Walks a single-seater, a two-seater and another single-seater through all stages, probing one
// millisecond before each limit and then the limit itself.
TEST_F(Eject, StagesFollowInTimeAndASecondStartChangesNothing)
{
    struct Case { uint32_t type; int seats; };
    for (const Case c : {Case{0x203, 1}, Case{0x200, 2}, Case{0x202, 1}}) {
        SCOPED_TRACE(c.type);
        // Each type needs a clean table, clock and record, so the fixture is set up and torn down
        // by hand around the loop body.
        SetUp();
        MOBJ *p = Crewed(0, c.type);
        p->Flags9 |= FLAGS9_CREW_CONTROLLED;
        g_viewCore.viewedObject = p;
        EXPECT_EQ(ObjectEjectStart(p), 0);
        // A start during an ejection returns 1 and leaves the stage as it is. The same call is
        // repeated below at EJECT_SEAT, to show that a later stage is not thrown back either.
        EXPECT_EQ(ObjectEjectStart(p), 1);
        EXPECT_EQ(p->ejectionState, EJECT_STARTED);

        StepAt(p, 1000);  // the canopy at once
        EXPECT_EQ(p->ejectionState, EJECT_SEAT);
        EXPECT_EQ(p->canopyGone, 1);
        EXPECT_EQ(p->lifetime, -1);
        EXPECT_EQ(CountOf(0x500), 1);
        EXPECT_EQ(rec.toneCues, 1);
        EXPECT_EQ(rec.ejectViews, 1);
        EXPECT_EQ(rec.radioCalls, 1);
        EXPECT_EQ(rec.canopySounds, 1);
        EXPECT_EQ(ObjectEjectStart(p), 1);
        EXPECT_EQ(p->ejectionState, EJECT_SEAT);

        // The canopy went at 1000, so the seat is due at 1500. One millisecond earlier nothing may
        // have left.
        StepAt(p, 1499);
        EXPECT_EQ(CountOf(0x50B), 0);
        StepAt(p, 1500);  // the seat 500 ms later
        EXPECT_EQ(CountOf(0x50B), 1);
        EXPECT_EQ(PowerRequest, -1);
        MOBJ *seat = EjectSeatOf(PlayerSeat);
        ASSERT_NE(seat, nullptr);
        EXPECT_EQ(seat->fuel, SEAT_THRUST_FULL);
        EXPECT_EQ(seat->lifetime, -1);
        EXPECT_EQ(seat->ejectionState, SEAT_LAUNCHED);
        EXPECT_EQ(seat->throttlePosition, 100);
        EXPECT_EQ(ObjectPart(seat, 10)->angle, -2048);
        // The pilot moved from the aircraft onto the seat.
        EXPECT_EQ(StationTable[ObjectSlotOf(seat)][5], WEAPON_KEY_PILOT);
        EXPECT_EQ(StationTable[0][5], 0);

        // The two-seater's second seat follows 500 ms after the first, at 2000, and has its own
        // handle. A single-seater reaches EJECT_DONE in the same step that fires its only seat.
        if (c.seats == 2) {
            EXPECT_EQ(p->ejectionState, EJECT_SECOND_SEAT);
            StepAt(p, 1999);
            EXPECT_EQ(CountOf(0x50B), 1);
            StepAt(p, 2000);
            EXPECT_EQ(CountOf(0x50B), 2);
            ASSERT_NE(EjectSeatOf(PlayerSecondSeat), nullptr);
            EXPECT_NE(EjectSeatOf(PlayerSecondSeat), seat);
            EXPECT_EQ(StationTable[0][6], 0);
        } else {
            EXPECT_EQ(PlayerSecondSeat, 0u);
        }
        EXPECT_EQ(p->ejectionState, EJECT_DONE);
        StepAt(p, 5000);
        // One canopy plus the seats: 2 launches for a single-seater and 3 for the two-seater. A
        // step long after the end adds none.
        EXPECT_EQ(rec.launched.size(), (size_t)(1 + c.seats));
        TearDown();
    }
    // The loop ended with a TearDown and the framework runs another after the body, so the fixture
    // is set up once more for it.
    SetUp();
}

TEST_F(Eject, AFailedCanopyIsTriedAgainAndTypesWithoutACanopyModelStayThere)
{
    MOBJ *p = Crewed(0, 0x203);
    // With every slot marked active the launch finds no room. The stage must then stay at
    // EJECT_CANOPY through both steps instead of moving on without a canopy.
    for (int s = 1; s < OBJECT_TABLE_SLOTS; s++) Slot(s)->Flags0 = FLAGS0_ACTIVE;
    ObjectEjectStart(p);
    StepAt(p, 1000);
    StepAt(p, 2000);
    EXPECT_EQ(p->ejectionState, EJECT_CANOPY);
    EXPECT_TRUE(rec.launched.empty());
    Slot(77)->Flags0 = 0;  // a slot comes free
    StepAt(p, 2100);
    EXPECT_EQ(p->ejectionState, EJECT_SEAT);
    EXPECT_EQ(rec.launched, std::vector<uint32_t>{0x500});

    for (uint32_t type : {0x208u, 0x209u}) {
        SCOPED_TRACE(type);
        SetUp();
        MOBJ *a = Crewed(0, type);
        ObjectEjectStart(a);
        // Forty steps, from 1000 to 4900. The stage never leaves EJECT_CANOPY, so no seat is fired
        // and the player's seat handle stays 0.
        for (int ms = 1000; ms < 5000; ms += 100) StepAt(a, ms);
        EXPECT_EQ(a->ejectionState, EJECT_CANOPY);
        EXPECT_TRUE(rec.launched.empty());
        EXPECT_EQ(PlayerSeat, 0u);
        TearDown();
    }
    SetUp();
}

// The crew-controlled flag on an object outside the player's slot is reported and removed, yet its
// ejection goes on. An unknown stage is counted as an internal error and reset to EJECT_NONE.
TEST_F(Eject, AnotherCrewControlledObjectIsAnErrorAndABadStateIsReset)
{
    MOBJ *ai = Crewed(5, 0x203);
    ai->Flags9 |= FLAGS9_CREW_CONTROLLED;
    ai->Flags0 |= FLAGS0_SIDE;  // not the player's side: no wingman call
    const int8_t level = DebugErrorLevel();
    // The level is lowered to 0 first, so a level of at least 2 afterwards can only come from this
    // ejection. The old level is put back below.
    DebugErrorLevelSet(0);
    ObjectEjectStart(ai);
    StepAt(ai, 1000);
    EXPECT_EQ(ai->Flags9 & FLAGS9_CREW_CONTROLLED, 0);
    EXPECT_GE(DebugErrorLevel(), 2);
    EXPECT_EQ(rec.ejectViews, 0);
    EXPECT_EQ(rec.radioCalls, 0);
    EXPECT_EQ(ai->ejectionState, EJECT_SEAT);
    StepAt(ai, 1500);
    EXPECT_EQ(PlayerSeat, 0u);  // an AI's seat is not the player's
    DebugErrorLevelSet(level);

    const uint8_t trap = g_debugTrapDisable;
    g_debugTrapDisable = 0;
    // 9 matches no ejection stage, so the step has to take its error path.
    ai->ejectionState = 9;
    const uint32_t errors = DebugInternalErrors();
    ObjectEjectStep(ai);
    EXPECT_EQ(ai->ejectionState, EJECT_NONE);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    g_debugTrapDisable = trap;
}

TEST_F(Eject, TheSeatsRocketBurnsOutAndItsCoastBegins)
{
    MOBJ *seat = FiredSeat();
    ASSERT_NE(seat, nullptr);
    // The first step after launch does several things at once: the seat starts coasting, its
    // lifetime changes from -1 to the coast time, the view moves to it and the rocket burns its
    // first 2048 of fuel.
    EjectionSeatStep(seat);
    EXPECT_EQ(seat->ejectionState, SEAT_COASTING);
    EXPECT_EQ(seat->lifetime, SEAT_COAST_SECONDS);
    EXPECT_EQ(rec.weaponViews, std::vector<MOBJ *>{seat});
    EXPECT_EQ(seat->fuel, SEAT_THRUST_FULL - 2048);
    // With the step above this makes 41 steps, enough to burn 83,968 units at 2048 each. Fuel must
    // stop at 0 rather than go negative, and the stop sound must come only once.
    for (int i = 0; i < 40; i++) EjectionSeatStep(seat);
    EXPECT_EQ(seat->fuel, 0);
    EXPECT_EQ(seat->throttlePosition, 0);
    EXPECT_EQ(rec.gunStops, 1);
    EXPECT_GT(rec.effectsStops, 0);
    EXPECT_EQ(rec.hostCalls, 0);  // not hosting
    EXPECT_EQ(seat->ejectionState, SEAT_COASTING);  // 10,000 feet up, still coasting
}

TEST_F(Eject, ThePilotSeparatesLowWithTheRocketOutOrBelowTheCeilingOnceTheCoastRanOut)
{
    struct Case { int32_t height, fuel; int16_t lifetime; bool separates; };
    // Each row sits on or next to a limit. In the fifth row the step burns 2048 of the 4096 fuel,
    // so the rocket is still lit and the pilot stays seated although the seat is low enough.
    const Case cases[] = {
        {SEAT_SEPARATE_HIGH + 1, 0, -1, false},     // above about 20,000 feet: never
        {SEAT_SEPARATE_HIGH, 0, -1, true},          // at it, the coast over
        {SEAT_SEPARATE_HIGH, 0, 2, false},          // still coasting
        {SEAT_SEPARATE_LOW - 1, 0, 3, true},        // low with the rocket out
        {SEAT_SEPARATE_LOW - 1, 4096, 3, false},    // low, the rocket still burning
        {SEAT_SEPARATE_LOW, 0, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        SetUp();
        MOBJ *seat = FiredSeat();
        ASSERT_NE(seat, nullptr);
        // Set by hand because a seat still in SEAT_LAUNCHED would get a fresh coast time in this
        // step, overwriting the lifetime the row asks for.
        seat->ejectionState = SEAT_COASTING;
        seat->heightAboveGround = c.height;
        seat->fuel = c.fuel;
        seat->lifetime = c.lifetime;
        EjectionSeatStep(seat);
        MOBJ *pilot = FirstOfType(0xA00);
        EXPECT_EQ(pilot != nullptr, c.separates);
        if (c.separates) {
            EXPECT_EQ(seat->ejectionState, SEAT_SEPARATED);
            // The pilot remembers its seat by slot number. ParachuteStep uses this link to hold
            // the pilot to the seat's fall until the canopy opens.
            EXPECT_EQ(pilot->seatLinkOrTurnLimit, ObjectSlotOf(seat));
            EXPECT_EQ(pilot->ejectionState, PILOT_UNFOLDING);
            EXPECT_EQ(pilot->timer, SimClock.simTimeMs + PARACHUTE_UNFOLD_MS);
            EXPECT_EQ(pilot->lifetime, PARACHUTE_LIFETIME);
            EXPECT_EQ(StationTable[ObjectSlotOf(pilot)][9], WEAPON_KEY_PARACHUTE);
            EXPECT_EQ(StationTable[ObjectSlotOf(seat)][5], 0);
            EXPECT_EQ(rec.commands, std::vector<int>{NET_ENTITY_SEPARATE});
            EXPECT_EQ(rec.pilotViews, std::vector<MOBJ *>{pilot});
            // A seat gives up its pilot once: a second separation is refused with 1, and a further
            // step launches no second pilot.
            EXPECT_EQ(SeatSeparate(seat), 1);
            EjectionSeatStep(seat);
            EXPECT_EQ(CountOf(0xA00), 1);
        }
        TearDown();
    }
    SetUp();

    // A network client leaves the separation to the host.
    MOBJ *seat = FiredSeat();
    ASSERT_NE(seat, nullptr);
    NetFlowFlags.client = 1;
    // Height 0 with the rocket out meets the low-altitude condition from the table above, yet the
    // client must launch no pilot.
    seat->heightAboveGround = 0;
    seat->fuel = 0;
    EjectionSeatStep(seat);
    NetFlowFlags.client = 0;
    EXPECT_EQ(FirstOfType(0xA00), nullptr);
}

TEST_F(Eject, TheCanopyPartsFollowTheirCurvesWithinTheirStepsAndSettle)
{
    MOBJ *pilot = Aircraft(9, 0xA00);
    ParachuteDeploy(pilot);
    PartRecord *fig = ObjectCrewFigure(pilot, 0);
    // The kind offsets are divided by 8 because pointer addition counts whole PartRecords.
    PartRecord *a = fig + PartKindOffset(PARACHUTE_PART_A) / 8, *b = fig + PartKindOffset(PARACHUTE_PART_B) / 8;
    const int32_t open = pilot->timer;
    // The expected angle of part A with r milliseconds left until the canopy is open. It runs from
    // -4096 at 2800 to 0 at 1067: with 1933 left, 866 * 256 / 1733 is 127, giving -2032. The
    // divisions truncate in this order, and the comparison is exact.
    auto f1 = [&](int32_t r) { return -4096 * (int32_t)((int64_t)std::max(0, r - 1067) * 256 / 1733) / 256; };
    // Part B starts when part A is done, from -4032 at 1067 left to 0 at 400. With 733 left, 333 *
    // 256 / 667 is 127, giving -2000.
    auto f2 = [&](int32_t r) { return -4032 * std::min(256, std::max(0, r - 400) * 256 / 667) / 256; };
    // Unfolding in 40 ms steps, slow enough for both parts to keep to their curves.
    for (int32_t r = 2800; r >= -200; r -= 40) {
        // In 40 ms part A's curve moves by about 95 and part B's by about 242, well under the step
        // limits of 1024 and 2048. Below r = 0 both curves stay at 0, so the parts can settle.
        SimClock.simTimeMs = open - r;
        ParachuteAnimate(pilot);
        EXPECT_EQ(a->angle, f1(r)) << r;
        EXPECT_EQ(b->angle, f2(r)) << r;
        EXPECT_EQ(pilot->ejectionState, PILOT_HANGING);
    }
    EXPECT_TRUE(a->state & PART_STATE_SETTLED);
    EXPECT_TRUE(b->state & PART_STATE_SETTLED);

    // Open at once: the parts jump on the first step only, then move by 1024 and 2048 a step.
    ParachuteDeploy(pilot);
    SimClock.simTimeMs = pilot->timer;
    // Marking the pilot as already hanging makes the next call an ordinary step, so the parts move
    // by their limits instead of jumping to the curve.
    pilot->ejectionState = PILOT_HANGING;
    ParachuteAnimate(pilot);
    EXPECT_EQ(a->angle, -4096 + 1024);
    EXPECT_EQ(b->angle, -4032 + 2048);
    EXPECT_FALSE(a->state & PART_STATE_SETTLED);
    // Part A needs four steps of 1024 in all to cover 4096. Part B goes from -1984 to 0 in its
    // second step, where the movement is cut short at the target.
    for (int i = 0; i < 3; i++) ParachuteAnimate(pilot);
    EXPECT_EQ(a->angle, 0);
    EXPECT_EQ(b->angle, 0);
    EXPECT_TRUE(a->state & PART_STATE_SETTLED);
}

TEST_F(Eject, BeforeTheCanopyOpensThePilotNeverFallsFasterThanItsSeat)
{
    MOBJ *seat = Aircraft(8, 0x50B);
    MOBJ *pilot = Aircraft(9, 0xA00);
    pilot->seatLinkOrTurnLimit = 8;
    // About 91,000 feet in the units used by Crewed, so the ground plays no part in these steps.
    pilot->heightAboveGround = 1 << 24;
    ParachuteDeploy(pilot);
    seat->velocity[1] = -100000;
    pilot->velocity[1] = -400000;
    ParachuteStep(pilot);
    // Negative is downward, so the pilot's fall of 400000 is cut to the seat's 100000.
    EXPECT_EQ(pilot->velocity[1], -100000);
    EXPECT_GT(pilot->speed, 0);

    // Each case breaks one condition of the hold, after which the pilot may fall faster than the
    // seat.
    struct Case { const char *what; void (*make)(MOBJ *seat, MOBJ *pilot); };
    const Case cases[] = {
        {"open", [](MOBJ *, MOBJ *p) { SimClock.simTimeMs = p->timer; }},
        {"seat removed", [](MOBJ *s, MOBJ *) { ObjectSlotFree(s); }},
        {"not a seat", [](MOBJ *s, MOBJ *) { s->type = 0x500; }},
        {"link outside the table", [](MOBJ *, MOBJ *p) { p->seatLinkOrTurnLimit = 4000; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases free the seat, change its type, break the link or move the clock, so all
        // of that is restored for each round.
        seat->Flags0 = FLAGS0_ACTIVE;
        seat->type = 0x50B;
        seat->velocity[1] = -100000;
        pilot->seatLinkOrTurnLimit = 8;
        SimClock.simTimeMs = 1000;
        ParachuteDeploy(pilot);
        // Runs after ParachuteDeploy because the first case reads the timer that the deployment
        // sets.
        c.make(seat, pilot);
        pilot->velocity[1] = -400000;
        ParachuteStep(pilot);
        EXPECT_LT(pilot->velocity[1], -100000);
    }
}

TEST_F(Eject, ThePlayersPilotLandingEndsTheFlightWithTheBailOutExitMode)
{
    struct Case { int water; int32_t vx; int32_t surface, mode; };
    // The expected mode is 8, plus 1 for water and plus 2 for the fast landing: slow on land is 8,
    // fast in water is 11. The surface is stored as 0 for water and 1 for land.
    const Case cases[] = {
        {1, 0x10000, 0, 9}, {0, 0x10000, 1, 8}, {1, 0x50000, 0, 11}, {0, 0x50000, 1, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        SetUp();
        MOBJ *p = Crewed(0, 0x203);
        p->ejectionState = EJECT_DONE;
        MOBJ *pilot = Aircraft(9, 0xA00);
        pilot->ownerRef = 0;
        ParachuteDeploy(pilot);
        SimClock.simTimeMs += 5000;
        pilot->Flags2 |= FLAGS2_ON_GROUND;
        // The flag starts out opposite to the answer about the ground, so the check below proves
        // that the landing step itself wrote it.
        pilot->Flags4 = c.water ? 0 : FLAGS4_OVER_WATER;
        pilot->velocity[0] = c.vx;
        pilot->velocity[1] = pilot->velocity[2] = 0;
        const Vec3i v{c.vx, 0, 0};
        const int32_t speed = Vec3iApproxLength(&v);
        rec.water = c.water;
        ParachuteStep(pilot);
        EXPECT_EQ(EndRequest, 2);
        EXPECT_EQ(EndRequestDelay, 4);
        EXPECT_EQ(EjectLandingSurface, c.surface);
        EXPECT_EQ(EjectLandingSpeed, speed);
        EXPECT_EQ((pilot->Flags4 & FLAGS4_OVER_WATER) != 0, c.water != 0);
        EXPECT_EQ(rec.instrumentsOff, 1);
        // Landed on every later step: while the end is pending, and once the flow took it up
        // (its bail-out screens then run), nothing changes.
        pilot->velocity[0] = 7;
        // If the landing were recorded again, the changed velocity would show up as a different
        // landing speed.
        ParachuteStep(pilot);
        EXPECT_EQ(EjectLandingSpeed, speed);
        EndRequest = 0;
        MissionOutcome = -16;
        ParachuteStep(pilot);
        EXPECT_EQ(EndRequest, 0);
        EXPECT_EQ(EjectLandingSpeed, speed);
        MissionOutcome = 0;

        // Cleared so that the mode checked below can only come from the bail-out screen, which
        // works it out from the stored surface and speed.
        g_runResultBlock.exitMode = 0;
        FlowSecondsLeftLong = 10;
        FlowBailoutScreen();
        EXPECT_EQ(g_runResultBlock.exitMode, c.mode);
        TearDown();
    }
    SetUp();

    // An AI's pilot coming down leaves the flight running; a crew-controlled pilot whose
    // lifetime ran out counts as landed at speed 0.
    MOBJ *ai = Crewed(4, 0x203);
    ai->ejectionState = EJECT_DONE;
    MOBJ *pilot = Aircraft(9, 0xA00);
    pilot->ownerRef = 4;
    pilot->Flags2 |= FLAGS2_ON_GROUND;
    ParachuteStep(pilot);
    EXPECT_EQ(EndRequest, 0);
    Crewed(0, 0x203)->ejectionState = EJECT_DONE;
    pilot->ownerRef = 0;
    pilot->Flags2 = 0;
    pilot->Flags9 |= FLAGS9_CREW_CONTROLLED;
    pilot->lifetime = 0;
    // The pilot is still moving and not on the ground, so a landing speed of 0 shows that the
    // expired lifetime caused the landing and no speed was measured.
    pilot->velocity[0] = 0x40000;
    ParachuteStep(pilot);
    EXPECT_EQ(EndRequest, 2);
    EXPECT_EQ(EjectLandingSpeed, 0);
}

TEST_F(Eject, InANetworkGameTheLandedPilotWaitsForTheNetworksRules)
{
    Crewed(0, 0x203)->ejectionState = EJECT_DONE;
    MOBJ *pilot = Aircraft(9, 0xA00);
    pilot->ownerRef = 0;
    ParachuteDeploy(pilot);
    pilot->Flags2 |= FLAGS2_ON_GROUND;
    // The order matters, since refreshedSlot is not reset between rounds: answer 1 must leave it
    // at -1 before answer 0 sets it to the player's slot 0. Neither answer may request the end of
    // the flight.
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        NetFlowFlags.client = 1;
        rec.netLandedAnswer = answer;
        // The previous step zeroed the velocity, so it is given again for each round.
        pilot->velocity[0] = pilot->velocity[1] = 0x20000;
        ParachuteStep(pilot);
        NetFlowFlags.client = 0;
        EXPECT_EQ(pilot->velocity[0], 0);
        EXPECT_EQ(pilot->velocity[1], 0);  // no fall after the landing
        EXPECT_EQ(EndRequest, 0);
        EXPECT_EQ(rec.refreshedSlot, answer ? -1 : 0);
    }
    EXPECT_EQ(rec.netLanded, 2);
}

TEST_F(Eject, ARemovedPlayerSeatIsGone)
{
    MOBJ *seat = FiredSeat();
    ASSERT_NE(seat, nullptr);
    const int slot = ObjectSlotOf(seat);
    ObjectSlotFree(seat);
    EXPECT_EQ(EjectSeatOf(PlayerSeat), nullptr);
    // Its slot taken by another seat: still not the player's.
    MOBJ *other = Aircraft(slot, 0x50B);
    // The new seat has the same slot and type as the old one, so the handle must tell them apart
    // by more than the slot number.
    EXPECT_EQ(EjectSeatOf(PlayerSeat), nullptr);
    other->ejectionState = SEAT_LAUNCHED;
    other->lifetime = -1;
    // Stepping the player's own fresh seat would move the view to it. No view change here shows
    // that this seat is not taken for the player's.
    EjectionSeatStep(other);
    EXPECT_TRUE(rec.weaponViews.empty());
}

}  // namespace
