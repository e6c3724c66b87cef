// Ground contact, landing and take-off. The touchdown tells a landing from a crash by the
// larger of the airspeed and the sink rate; the lift-off undoes the ground state and releases
// a catapult; the ground step keeps the airfield flag, the wire, the stop and the rolling cues
// and writes the player's landing record once per landing; the air step raises an AI
// aircraft's gear and flaps after take-off and gives the turbulence near the ground.
#include "sim/ground.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cockpit/keycommand.h"
#include "cockpit/optionpages.h"
#include "cockpit/statusline.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "render/effects.h"
#include "sim/cheats.h"
#include "sim/controls.h"
#include "sim/events.h"
#include "sim/guidance.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/stepsvc.h"
#include "sound/cues.h"
#include "sound/effects.h"
#include "sound/forcefb.h"
#include "sound/shakejolt.h"
#include "world/airports.h"
#include "world/world.h"
#include "world/worlddata.h"

// Takes an object from the air to the ground and back: contact sets FLAGS2_ON_GROUND and settles
// landing or crash, lift-off clears the flag, and two step functions do the recurring work in
// between. They hand state on through the object's flag bytes, GroundFlowMarks and the run result
// words. Contact must store a crash result before the ground step runs, because LandingRecord
// looks at it, and lift-off zeroes RES_LANDING_104 to reopen the landing record. The services
// listed in SIM_GROUND_OPS are called through g_groundOps, so a swapped table takes effect at
// once.
const SimGroundOps SimGroundOpsOfOwners = {SIM_GROUND_OPS(SIM_OPS_FILL)};
// The working table the steps call through; the constant one above keeps the owners' functions, so
// they can be put back after a swap.
SimGroundOps g_groundOps = {SIM_GROUND_OPS(SIM_OPS_FILL)};

int SimGroundOpsInstall(const SimGroundOps *ops)
{
    return SimOpsInstall(g_groundOps, ops, SimGroundOpsOfOwners);
}

GroundFlowMarksRec GroundFlowMarks;

enum : int32_t {
    COLLISION_GROUND_CRASH = 0x10,
    LOSS_GROUND_CRASH = 6,
    LOSS_HULL_CRASH = 7,
    RESULT_LANDED = 0,
    RESULT_DECK_LANDING = 1,
    RESULT_CRASHED = 7,
    TOUCHDOWN_STALL_DROP = 4,
    SCREECH_VOLUME = 0x3000,
    BELLY_HULL_POINTS = 3,
    WIRE_CONTACT_WORD = 10,
    BUFFET_MAX = 14,
    GAME_MODE_COUNTS_LANDINGS = 8,
    GEAR_UP_HEIGHT = 0x4700,        // about 100 feet
    FLAPS_UP_HEIGHT = 0x8F00,       // about 200 feet
    TOUCHED_DOWN_RESET_HEIGHT = 0xE00,
    TURBULENCE_HEIGHT = 0x16600,    // about 500 feet
    TURBULENCE_FAST_AIRSPEED = 2752,
    READOUT_FACTOR = 23814,         // |airspeed| x it >> 17: the airspeed readout
    // Roll and pitch divided by this give whole degrees, cut toward zero: 3600 becomes 45 and -100
    // becomes -1.
    ANGLE_TO_DEGREES = 80,
};

static bool Has(uint8_t flags, uint8_t bits) { return (flags & bits) != 0; }
static bool GearDownOf(const MOBJ *obj) { return Has(obj->parts[PART_GEAR].state, PART_STATE_DOWN); }
static bool IsViewed(const MOBJ *obj) { return g_viewCore.viewedObject == obj; }

static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    return reinterpret_cast<MissionObjectRecord *>(ObjectMissionRecord(obj));
}
static void RecordLanding(const MOBJ *obj, bool landed)
{
    MissionObjectRecord *rec = RecordOf(obj);
    if (!rec) return;
    if (landed) rec->landing |= MREC_L_LANDED;
    else rec->landing &= (uint8_t)~MREC_L_LANDED;
}

// The result is scaled by 256, as the caller scales its speed. Without hull contact, setting 0
// gives 2048 x 3 / 2 = 3072, setting 1 gives 2560 and other values give 2048; with hull contact
// the setting is ignored and the limit is 2688.
int32_t LandingCrashLimit(int easyLandings, bool hullContact)
{
    if (hullContact) return LANDING_CRASH_LIMIT_HULL * 256;
    const int32_t base = LANDING_CRASH_LIMIT * 256;
    if (easyLandings == 0) return base * 3 / 2;
    if (easyLandings == 1) return base * 5 / 4;
    return base;
}

// ---- Touchdown ------------------------------------------------------------------------------

static void TouchdownCrash(MOBJ *obj, bool player, bool hull)
{
    if (player) {
        // Written only while no end is requested, so a touchdown during a pending end leaves the
        // existing collision code alone.
        if (EndRequest == 0) ObjectStep.collisionCode = COLLISION_GROUND_CRASH;
    } else {
        obj->Flags1 |= FLAGS1_DESTROYED;
    }
    obj->Flags1 &= (uint8_t)~FLAGS1_EXPLODING;
    if (!player) return;
    KeyFlightRequests.verticalSlew = 0;
    // An object already marked damaged keeps the end cause and result stored earlier; this impact
    // does not replace them.
    if (IsNormalFlightMode() && !Has(obj->Flags5, FLAGS5_DAMAGED)) {
        RunResultWord(RES_END_CAUSE) = hull ? LOSS_HULL_CRASH : LOSS_GROUND_CRASH;
        RunResultWord(RES_RESULT_KIND) = RESULT_CRASHED;
    }
}

static void TouchdownLanding(MOBJ *obj, bool player, bool hull)
{
    // A zero speed is not copied, which leaves the earlier command in force.
    if (obj->speed != 0) obj->commandedSpeed = obj->speed;
    if (IsViewed(obj)) EngineSoundCommand = ENGINE_SOUND_RESTART;
    // Scraping needs a hull contact or a raised gear as well as enough speed, so a slow belly
    // contact throws no particles.
    if ((hull || !GearDownOf(obj)) && obj->speed >= CurrentPerformance.p[PERF_SCRAPE_SPEED] &&
        !ObjectIsRemote(obj))
        g_groundOps.ParticleStartScrape(obj);
    // FLAGS9_TOUCHED_DOWN limits the screech to the first contact. It stays set through low
    // bounces, because the air step clears it only at TOUCHED_DOWN_RESET_HEIGHT, about 20 feet on
    // the scale of the other heights.
    if (player && !hull && !Has(obj->Flags1, FLAGS1_EXPLODING | FLAGS1_DESTROYED) &&
        !Has(obj->Flags9, FLAGS9_TOUCHED_DOWN)) {
        obj->Flags9 |= FLAGS9_TOUCHED_DOWN;
        if (GearDownOf(obj)) g_groundOps.SoundScreech(SoundVolumeByEyeDistance(SCREECH_VOLUME, obj));
    }
}

void ObjectGroundContact(MOBJ *obj)
{
    if (!obj) return;
    const bool player = ObjectIsPlayer(obj);
    obj->Flags2 |= FLAGS2_ON_GROUND;
    // The player is left out here; the player's landing goes through LandingRecord in the ground
    // step instead.
    if (!player) RecordLanding(obj, true);

    // With this switch on, the crash test below sees a sink rate of 0, so the airspeed alone
    // decides.
    if (SimSwitches.sinkReset) obj->sinkRate = 0;
    obj->brakingRate = TOUCHDOWN_STALL_DROP;  // the stall drop rate
    std::memset(obj->turnIncrements, 0, sizeof obj->turnIncrements);
    obj->pitchRate = 0;
    obj->rollRate = 0;

    g_groundOps.FindGroundPolygon(obj);
    ShakeJolt18(obj);
    if (player) FFJoltWheelsHit();

    const bool hull = obj->hullContactCount != 0;
    const int32_t limit = LandingCrashLimit(g_cheatFlags.easyLandings, hull);
    const int32_t worst = std::max(std::abs((int32_t)obj->airspeed), std::abs((int32_t)obj->sinkRate));
    // Remote objects and ships take the landing branch at whatever speed they touch down.
    const bool exempt = ObjectIsRemote(obj) || ObjectCategoryOf(obj) == OBJCAT_SHIP;
    // Reaching the limit exactly is a crash. Airspeed 2500 with sink rate 300 and no hull contact
    // gives 2500 x 256 = 640000: below 655360 for setting 1, so a landing, but above 524288 for
    // setting 2, so a crash.
    if (!exempt && worst * 256 >= limit) TouchdownCrash(obj, player, hull);
    else TouchdownLanding(obj, player, hull);
}

// ---- Lift-off -------------------------------------------------------------------------------

static void WingmanFollowsIntoTheAir(void)
{
    MOBJ *wingman = FindMarkedMissionObject();
    // Only an undamaged marked object whose order is 4 is changed. Its order then becomes 2, so a
    // later lift-off of the player leaves it alone unless it has been given order 4 again.
    if (!wingman || Has(wingman->Flags5, FLAGS5_DAMAGED) || wingman->order != 4) return;
    wingman->order = 2;
    wingman->aiState = 3;
    wingman->savedAiState = 3;
}

// Runs from ObjectLiftOff while the hold flag is still set, and clearing that flag first keeps the
// release from being repeated. The carrier's catapult part is cleared last, and only if there is a
// carrier.
static void CatapultRelease(MOBJ *obj, bool player)
{
    obj->Flags4 &= (uint8_t)~FLAGS4_CATAPULT_HOLD;
    g_groundOps.CarrierDeckSpotRelease(obj);
    obj->brakingRate = 0;
    if (IsViewed(obj)) ShakeJolt15(obj);
    if (MissionObjectRecord *rec = RecordOf(obj)) {
        rec->takeOff = 1;
        rec->landing &= (uint8_t)~MREC_L_LANDED;
    }
    if (player) {
        FFTimedArm(FF_TIMED_LAUNCH_VIBRATION_STOP);
        if (!GroundFlowMarks.launchSoundOff) g_groundOps.SoundHitFull();
    }
    if (CarrierObject) g_groundOps.CatapultPartClear(CarrierObject, obj->catapultNumber);
}

void ObjectLiftOff(MOBJ *obj)
{
    if (!obj) return;
    const bool player = ObjectIsPlayer(obj);
    obj->Flags2 &= (uint8_t)~FLAGS2_ON_GROUND;
    obj->Flags4 &= (uint8_t)~FLAGS4_OVER_WATER;
    RecordLanding(obj, false);
    // The climb starts from zero vertical speed, so nothing is carried over from the ground
    // contact.
    obj->velocity[1] = 0;
    obj->pitchRate = 0;
    obj->rollRate = 0;
    if (player) {
        // The next landing is recorded again.
        RunResultWord(RES_LANDING_104) = 0;
        MissionSummary.touchdownAirspeed = 0;
        WingmanFollowsIntoTheAir();
    }
    obj->Flags5 &= (uint8_t)~FLAGS5_AT_REST;
    if (Has(obj->Flags4, FLAGS4_CATAPULT_HOLD)) CatapultRelease(obj, player);
    if (player) {
        obj->Flags6 |= FLAGS6_STARTED;  // airborne since the flight start
        obj->Flags3 &= (uint8_t)~FLAGS3_ATTACHMENT;
        // Together these two marks arm the next stop: it counts as the first one, and as one that
        // follows a flight.
        GroundFlowMarks.stoppedOnce = 0;
        GroundFlowMarks.flownSinceTakeOff = 1;
        GroundFlowMarks.flightBits |= GROUND_FLIGHT_TAKEN_OFF;
        FFTimedArm(FF_TIMED_BUFFET_STOP);
    }
}

// ---- On the ground --------------------------------------------------------------------------

static void StatsCounterAdd(int offset)
{
    uint16_t count;
    // The counter is copied out and back as bytes, so its place in the record needs no alignment.
    // It wraps from 65535 to 0.
    std::memcpy(&count, MissionStatsRecord + offset, sizeof count);
    ++count;
    std::memcpy(MissionStatsRecord + offset, &count, sizeof count);
}

static void PlayerAtRest(MOBJ *obj)
{
    obj->brakingRate = 0;
    // GroundStep calls this on each frame at rest; the mark lets the jolt and the statistics below
    // run on the first of them only.
    if (GroundFlowMarks.stoppedOnce) return;
    ShakeJolt14(obj);
    // A player who stops without having lifted off gets the jolt but no statistics. The mark is
    // cleared before the gear and mode tests, so a stop that fails them uses up the flight as
    // well.
    if (GroundFlowMarks.flownSinceTakeOff) {
        GroundFlowMarks.flownSinceTakeOff = 0;
        if (Has(obj->Flags4, FLAGS4_ON_SURFACE_POLYGON)) g_groundOps.ScreenTransition();
        if (GearDownOf(obj) && FlightKind >= GAME_MODE_COUNTS_LANDINGS && IsNormalFlightMode()) {
            StatsCounterAdd(g_groundOps.TimeOfDayIsDay() == 1 ? MSTATS_DAY_LANDINGS : MSTATS_NIGHT_LANDINGS);
            StatsChangedLatch = 1;
        }
    }
    GroundFlowMarks.stoppedOnce = 1;
}

static void PlayerRolling(MOBJ *obj)
{
    // Either flag counts as a smooth surface: filled contacts, which LandingRecord takes for a
    // deck, or a surface polygon.
    const bool paved = Has(obj->Flags4, FLAGS4_CONTACTS_FILLED | FLAGS4_ON_SURFACE_POLYGON);
    if (IsViewed(obj) && !paved) {
        // The jolts come from the position, not from a random number: one falls where the low five
        // bits of X and Z agree. X = 37 and Z = 69 both end in 5 modulo 32, so that spot jolts.
        if (((obj->worldX ^ obj->worldZ) & 0x1F) == 0) ShakeJolt11(obj);
    } else if ((WorldStepCounter & 3) == 0 && (obj->lifetime & 1) == 0) {
        // The level grows with the airspeed up to the cap: 80 gives 10, and 112 or more gives 14.
        FFBuffetLevel(std::min(std::abs((int32_t)obj->airspeed) / 8, (int32_t)BUFFET_MAX));
    }
    obj->contactWord = WIRE_CONTACT_WORD;
    // The first rolling frame after a stop clears the mark, so the jolt and the warning come once
    // for each time the aircraft starts to move.
    if (GroundFlowMarks.stoppedOnce) {
        GroundFlowMarks.stoppedOnce = 0;
        ShakeJolt11(obj);
        CockpitWarningBits[1] |= COCKPIT_WARN_TOUCHDOWN;
    }
}

// The readout of the touchdown airspeed: 0 while falling.
static int32_t TouchdownReadout(const MOBJ *obj)
{
    if (Has(obj->Flags1, FLAGS1_FALLING)) return 0;
    // The shift by 17 divides by 131072, so an airspeed of 2048 reads 372.
    return (int32_t)(((int64_t)std::abs((int32_t)obj->airspeed) * READOUT_FACTOR) >> 17);
}

// Once per landing; a crash already in the run result is not turned into a landing.
static void LandingRecord(MOBJ *obj)
{
    // A nonzero readout in RES_LANDING_104 closes the record until ObjectLiftOff zeroes the word.
    // TouchdownCrash does not mark the player destroyed, so the crash result is what keeps a crash
    // from being recorded here.
    if (RunResultWord(RES_LANDING_104) != 0 || RunResultWord(RES_RESULT_KIND) == RESULT_CRASHED) return;
    const bool deck = Has(obj->Flags4, FLAGS4_CONTACTS_FILLED);
    RunResultWord(RES_RESULT_KIND) = deck ? RESULT_DECK_LANDING : RESULT_LANDED;
    RunResultWord(RES_LANDING_STATE) = deck ? -1 : 0;
    const int32_t readout = TouchdownReadout(obj);
    const int32_t roll = obj->roll / ANGLE_TO_DEGREES, pitch = obj->pitch / ANGLE_TO_DEGREES;
    MissionSummary.touchdownAirspeed = (int16_t)readout;
    MissionSummary.touchdownRoll = (int16_t)roll;
    MissionSummary.touchdownPitch = (int16_t)pitch;
    // Whole minutes only: 119 seconds are stored as 1.
    MissionSummary.missionMinutes = (int16_t)(SimClock.flightSeconds / 60);
    RunResultWord(RES_LANDING_104) = readout;
    RunResultWord(RES_LANDING_108) = roll;
    RunResultWord(RES_LANDING_112) = pitch;
    RunResultWord(RES_LANDING_100) = SimClock.flightSeconds;
    RunResultWord(RES_LANDING_124) = ObjectAngleOfAttack(obj).degrees;
    RunResultWord(RES_LANDING_128) = obj->wireCaught;
}

void GroundStep(MOBJ *obj)
{
    if (!obj) return;
    const bool player = ObjectIsPlayer(obj);
    // The polygon search runs on one world step in eight, and then only if the object's lifetime
    // is even.
    if ((WorldStepCounter & 7) == 0 && (obj->lifetime & 1) == 0) {
        g_groundOps.FindGroundPolygon(obj);
        // At least three hull points touching off the surface polygons count as a belly landing.
        // The gear must still be down, so a retracted gear does not start this again.
        if (!Has(obj->Flags4, FLAGS4_ON_SURFACE_POLYGON) && obj->hullContactCount >= BELLY_HULL_POINTS &&
            GearDownOf(obj)) {
            g_groundOps.GearRetract(obj);
            if (player) {
                obj->Flags5 |= FLAGS5_HELD;
                if (MissionObjectRecord *rec = RecordOf(obj)) rec->landing |= MREC_L_DITCHED;
            }
        }
    }

    const int32_t release = ObjectCategoryOf(obj) == OBJCAT_SHIP ? CurrentPerformance.p[PERF_HOOK_RELEASE_SHIP]
                                                                : CurrentPerformance.p[PERF_SCRAPE_SPEED];
    // The attachment flag is worked out afresh on each call: it needs a handle, and either enough
    // speed or a flight that is not running.
    if (obj->attachmentHandle != 0 && (obj->speed >= release || !FlightRunning()))
        obj->Flags3 |= FLAGS3_ATTACHMENT;
    else
        obj->Flags3 &= (uint8_t)~FLAGS3_ATTACHMENT;

    if (!player || Has(obj->Flags1, FLAGS1_DESTROYED)) return;
    if (obj->speed == 0) PlayerAtRest(obj);
    else PlayerRolling(obj);
    LandingRecord(obj);
}

// ---- In the air -----------------------------------------------------------------------------

void AircraftAutoConfigStep(MOBJ *obj)
{
    if (!obj) return;
    // The player and remote aircraft keep their own gear and flaps; a standing aircraft is skipped
    // too.
    if (!ObjectIsPlayer(obj) && !ObjectIsRemote(obj) && ObjectCategoryOf(obj) == OBJCAT_AIRCRAFT &&
        obj->speed != 0) {
        if (GearDownOf(obj) && obj->heightAboveGround >= GEAR_UP_HEIGHT) {
            g_groundOps.GearUp(obj);
            // Clearing the bit here makes the test above fail on the next frame, so GearUp is not
            // called again.
            obj->parts[PART_GEAR].state &= (uint8_t)~PART_STATE_DOWN;
        }
        PartRecord *flaps = &obj->parts[PART_GROUP_B_FIRST];
        const uint8_t deployed = PART_STATE_DOWN | PART_STATE_SETTLED;
        // The first flap part speaks for the pair, and both bits must be set, so flaps still on
        // their way are left until they settle.
        if ((flaps->state & deployed) == deployed && obj->heightAboveGround >= FLAPS_UP_HEIGHT) {
            for (int i = 0; i < 2; ++i) {
                // The toggle raises a part only if it was down, so it relies on both flaps being
                // in the same state.
                flaps[i].state ^= PART_STATE_DOWN;
                flaps[i].state &= (uint8_t)~PART_STATE_SETTLED;
            }
        }
    }
    if (obj->heightAboveGround >= TOUCHED_DOWN_RESET_HEIGHT) obj->Flags9 &= (uint8_t)~FLAGS9_TOUCHED_DOWN;
    if (IsViewed(obj) && g_cheatFlags.noTurbulence && obj->heightAboveGround <= TURBULENCE_HEIGHT) {
        // The smaller mask makes jolts twice as frequent at high speed: one position in 32 against
        // one in 64.
        const int32_t mask = obj->airspeed >= TURBULENCE_FAST_AIRSPEED ? 0x1F : 0x3F;
        if (((obj->worldX ^ obj->worldZ) & mask) == 0) ShakeJolt11(obj);
    }
}
