// Per-object simulation step: ObjectSimulate in its steps, the position integration with its
// ceilings and zone wraps, the world-coordinate rebuild and the dying step. The other
// modules' steps are reached through g_simStepOps (sim/stepops.h), the ground and ray queries
// through g_simWorldOps (sim/simworld.h). Products of 32-bit values with 16.16 factors or
// 2.14 elements are formed in 64 bits, and position sums are signed 64-bit values until the
// zone wrap, so no step overflows.
#include "sim/objstep.h"

#include <algorithm>
#include <cstdlib>

#include "cockpit/keycommand.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/misnobj.h"
#include "net/netpacket.h"
#include "render/rays.h"
#include "sim/controls.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/simworld.h"
#include "sim/stepops.h"
#include "world/world.h"
#include "world/worlddata.h"

// Moves one object through a frame. ObjectSimulate clears the shared scratch ObjectStep, then runs
// the dying step, the pilot and probes, the parts, speed and position, and the collisions, where
// each stage returns the number of the step to go on from. The scratch carries results between
// stages: the velocity direction feeds the airspeed, the delta feeds the position, and a hull
// strike feeds the collision response. It describes one object at a time, so helpers that can be
// called for another object compare it with ObjectStep.object before writing. The end hooks run
// last, also after stages were skipped.
ObjectStepScratch ObjectStep;
PlayerFlightStatsRec PlayerFlightStats;
uint8_t CompressorStallLatch;
MOBJ ObstacleProbeMarker;
uint8_t ObjectStepCountdowns[2];

enum : int32_t {
    CEILING_ALTITUDE = 0xA83A68,      // 60,000 feet
    SLEW_STEP = 0x160000,
    SLEW_VERTICAL_UP = 3,
    SLEW_VERTICAL_DOWN = 1,
    SLEW_HORIZONTAL_FACTOR = 8,
    SCREEN_COMPRESSOR_STALL = 0x4060, // "HIGH ALTITUDE COMPRESSOR STALL", timed
    LINE_DISTANCE_CAP = 0x7FFF,
    NET_SEND_TICKS = 42,              // 60 Hz ticks between two reports
    // Compared with the airspeed word, at 0.18161359 knots a unit: 220 is about 40 knots and 825
    // about 150.
    HULL_STRIKE_LIMIT = 220,
    HULL_STRIKE_LIMIT_WATER = 825,    // over water within 400 units of level
    LEVEL_PITCH_BAND = 400,
    COLLISION_CODE_MAX = 0xC0,
    COLLISION_GROUND = 0x10,
    CONTACT_WORD_HOOKED = 3,
    CONTACT_WORD_FREE = 5,
    VELOCITY_DIRECTION_LENGTH = 0x4000,
    PROBE_BLEND = 148,                // / 256: each blend step leans the probe toward the nose
    MARKER_HIT_BIT = 0x40,
};

static bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }
static bool IsAttached(const MOBJ *obj) { return Has(obj->Flags7, FLAGS7_ATTACHED); }
static bool IsFlying(const MOBJ *obj) { return Has(obj->Flags1, FLAGS1_FLYING); }
static bool IsFalling(const MOBJ *obj) { return Has(obj->Flags1, FLAGS1_FALLING); }
static bool IsExploding(const MOBJ *obj) { return Has(obj->Flags1, FLAGS1_EXPLODING); }
static bool IsRetired(const MOBJ *obj) { return Has(obj->Flags9, FLAGS9_RETIRED); }
static uint16_t VehicleType(const MOBJ *obj) { return (uint16_t)obj->type; }
// Plain missiles and bombs are left out, so they get neither the obstacle probes nor the
// performance load in ObjectSimulate.
static bool IsFlyingCategory(int category)
{
    return category == OBJCAT_CRUISE_MISSILE || category == OBJCAT_AIRCRAFT ||
           category == OBJCAT_HELICOPTER;
}

// Saturates instead of wrapping, so an oversized 64-bit sum keeps its sign and ends at the limit.
static int32_t ClampToInt32(int64_t v)
{
    return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}
static int16_t ClampToInt16(int64_t v)
{
    return (int16_t)std::clamp<int64_t>(v, INT16_MIN, INT16_MAX);
}
// value x frame factor / 65536
static int64_t FrameScaled(int64_t value) { return value * FrameFactor16 / 65536; }

// ---- Zone wraps and world coordinates -------------------------------------------------------

static ZoneFraction WrapZone(int64_t fraction, int zone, int lastZone)
{
    const int64_t width = kZoneWidth, zones = lastZone + 1;
    int64_t steps = 0;
    // Rounds the borrow up, so a fraction of -1 takes one whole step back and becomes width - 1 in
    // the zone before. Upward, a fraction of exactly one width stays where it is, and width + 1
    // becomes 1 in the next zone.
    if (fraction < 0) steps = -((-fraction + width - 1) / width);
    else if (fraction > width) steps = (fraction - 1) / width;
    fraction -= steps * width;
    int64_t z = zone;
    // The second modulo makes the C++ remainder non-negative: one step back from zone 0 gives -1,
    // which becomes the last zone.
    if (steps != 0) z = ((z + steps) % zones + zones) % zones;
    return {(uint32_t)fraction, (uint8_t)z};
}

ZoneFraction WrapZoneEastWest(int64_t fraction, int zone)
{
    return WrapZone(fraction, zone, kLastZoneEastWest);
}

ZoneFraction WrapZoneNorthSouth(int64_t fraction, int zone)
{
    return WrapZone(fraction, zone, kLastZoneNorthSouth);
}

static uint16_t GridCell(uint32_t fraction, uint8_t zone)
{
    // Cells are numbered on across zones, 360 to a zone, so zone 2 starts at cell 720.
    return (uint16_t)((fraction >> 22) + (uint32_t)zone * 360u);
}

static int32_t WorldCoordinate(uint32_t fraction, uint8_t zone)
{
    return ClampToInt32((int64_t)(fraction / 256) + (int64_t)zone * kZoneWorldWidth);
}

void ObjectUpdateGridCells(MOBJ *obj)
{
    if (!obj) return;
    obj->gridCellX = GridCell(obj->positionX, obj->zoneX);
    obj->gridCellZ = GridCell(obj->positionZ, obj->zoneZ);
}

void ObjectUpdateWorldCoords(MOBJ *obj)
{
    if (!obj) return;
    // The old cells must be read before the update below overwrites them, since the comparison
    // decides whether the object is linked to the terrain again.
    const uint16_t cellX = obj->gridCellX, cellZ = obj->gridCellZ;
    ObjectUpdateGridCells(obj);
    obj->worldX = WorldCoordinate(obj->positionX, obj->zoneX);
    obj->worldZ = WorldCoordinate(obj->positionZ, obj->zoneZ);
    obj->worldAltitude = obj->altitude >> 8;
    // The terrain is looked up again only when the object changed cell while the flight runs;
    // within a cell the earlier result stands.
    if (cellX == obj->gridCellX && cellZ == obj->gridCellZ) return;
    if (!FlightRunning()) return;
    const int found = g_simWorldOps.SetObjectOnTerrain(obj);
    // The scratch belongs to the object being stepped, so a call for another object must not
    // change its terrain result.
    if (obj == ObjectStep.object) ObjectStep.terrainFound = found != 0;
}

void ObjectUpdateWorldCoords_C(MOBJ *obj) { ObjectUpdateWorldCoords(obj); }

int ObjectStepGroundContact(MOBJ *obj)
{
    // The ground query reports a hull strike through this global. Clearing it first keeps an
    // earlier object's strike from being charged to this one. The scratch flag is set but not
    // cleared here, so one strike in several queries of a step is enough for CollisionsAndMotion.
    GroundContactHullStrike = 0;
    const int result = g_simWorldOps.CalcObjectGroundContact(obj);
    if (obj == ObjectStep.object && GroundContactHullStrike) ObjectStep.hullStrike = 1;
    return result;
}

// ---- The dying step -----------------------------------------------------------------------

bool ObjectRemovable(const MOBJ *obj)
{
    // Decides whether an expired explosion deletes the object. Weapons always go and category 9
    // always stays. Of the rest, small objects go, while a large one goes only once it is on the
    // ground, falling or no longer flying.
    switch (ObjectCategoryOf(obj)) {
    case OBJCAT_MISSILE: case OBJCAT_CRUISE_MISSILE: case OBJCAT_BOMB: case OBJCAT_GUIDED_BOMB:
        return true;
    case OBJCAT_GROUND:
        return false;
    default:
        if (!Has(obj->Flags0, FLAGS0_LARGE)) return true;
        return ObjectOnGround(obj) || IsFalling(obj) || !IsFlying(obj);
    }
}

// Returns true when the normal step must be skipped: the object was removed or lies on the ground.
// False lets ObjectSimulate carry on, so a burning aircraft keeps flying until its timer passes.
bool ObjectDyingStep(MOBJ *obj)
{
    obj->Flags9 &= (uint8_t)~FLAGS9_NET_COLLISION_PENDING;
    if ((int64_t)SimClock.simTimeMs > (int64_t)obj->timer) {
        // An object that may not be removed also loses both bits here and is no longer exploding
        // from the next step on.
        obj->Flags1 &= (uint8_t)~(FLAGS1_EXPLODING | FLAGS1_DESTROYED);
        if (ObjectRemovable(obj)) {
            ObjectRemove(obj);
            return true;
        }
    }
    if (ObjectOnGround(obj)) return true;
    obj->Flags1 &= (uint8_t)~FLAGS1_AI_WEAPON_CHOSEN;
    return false;
}

// ---- Position integration -----------------------------------------------------------------

// The vertical step of step 3, slew included.
static int64_t VerticalStep(const MOBJ *obj)
{
    if (SimPaused != 0) return 0;
    int64_t v = ObjectIsRemote(obj) ? obj->netVelocity[1] : obj->velocity[1];
    int64_t slew = SLEW_STEP;
    // The shift is capped at 15, which gives about 4.7e10 for the slew step; that no longer fits
    // 32 bits, hence the 64-bit sum.
    if (EditorSlewMode) slew <<= std::min<int>(KeyFlightRequests.slewSpeedShift, 15);
    if (ObjectIsPlayer(obj)) {
        if (KeyFlightRequests.verticalSlew == SLEW_VERTICAL_UP) v += slew;
        else if (KeyFlightRequests.verticalSlew == SLEW_VERTICAL_DOWN) v -= slew;
    }
    return v;
}

// Above the service ceiling the player hears the compressor stall once; others lose power.
static void AboveCeilingStep(MOBJ *obj, int64_t altitude)
{
    const bool player = ObjectIsPlayer(obj);
    // An altitude equal to the ceiling counts as above it. Dropping below rearms the latch, so the
    // player's next climb through the ceiling gives the cues again.
    if (altitude < CurrentPerformance.p[PERF_SERVICE_CEILING]) {
        obj->Flags8 &= (uint8_t)~FLAGS8_ABOVE_CEILING;
        if (player) CompressorStallLatch = 0;
        return;
    }
    obj->Flags8 |= FLAGS8_ABOVE_CEILING;
    if (!player) {
        obj->throttleCommand = 0;
        obj->Flags2 &= (uint8_t)~FLAGS2_AFTERBURNER;
    } else if (!CompressorStallLatch && obj->throttleCommand != 0) {
        CompressorStallLatch = 1;
        g_simStepOps.ToneCue01();
        g_simStepOps.VoiceCmpstal();
        g_simStepOps.ScreenIdSet(SCREEN_COMPRESSOR_STALL);
    }
}

void ObjectPositionStep(MOBJ *obj)
{
    ObjectStepScratch &s = ObjectStep;
    const bool remote = ObjectIsRemote(obj), running = FlightRunning();
    // An object held on the catapult takes no part in the network position step.
    if (!Has(obj->Flags4, FLAGS4_CATAPULT_HOLD)) {
        if (remote || ObjectIsNetOwned(obj)) g_simStepOps.NetReportedPositionStep(obj);
        // The corrections are cleared after the network step, so a remote object is moved below by
        // its delta and network velocity without them, while an object reported from here keeps
        // its own.
        if (remote) s.correction[0] = s.correction[1] = s.correction[2] = 0;
    }
    const int64_t v = VerticalStep(obj);
    int64_t altitude = obj->altitude;
    if (!IsAttached(obj)) {
        // On the ground a downward step is dropped together with the vertical correction, which
        // keeps the object from sinking through the surface. An upward velocity still lifts it
        // off.
        const bool held = v < 0 && ObjectOnGround(obj) && !SimSwitches.groundPenetration;
        // A velocity of 0x160000 gives 5632 after the division by 256, and 2816 at a frame factor
        // of 32768, which is half of 65536.
        if (!held) altitude += FrameScaled(v / 256) + s.correction[1];
    }
    if (altitude > CEILING_ALTITUDE) {
        // A missile passing the ceiling is marked destroyed and keeps its altitude; one already
        // exploding is clamped like other objects, so it is not marked twice.
        if (ObjectCategoryOf(obj) == OBJCAT_MISSILE && !IsExploding(obj))
            obj->Flags1 |= FLAGS1_DESTROYED;
        else
            altitude = CEILING_ALTITUDE;
    }
    // Sea level is the floor only where no terrain was found; ground below zero altitude stays
    // reachable.
    if (!s.terrainFound && altitude < 0) altitude = 0;
    // This sees the altitude before the flight's own limit is applied, so a limit below the
    // service ceiling does not hide a climb through it.
    AboveCeilingStep(obj, altitude);
    altitude = std::min<int64_t>(altitude, FlightAltitudeLimit);
    obj->altitude = ClampToInt32(altitude);

    if (IsAttached(obj) && Has(obj->Flags7, FLAGS7_DECK_RIDING)) {
        DebugTrap();
        if (running) g_simStepOps.AttachedPositionFromParent(obj);
    }
    if (IsFlying(obj) && !SimSwitches.horizontalFreeze) {
        int64_t dx = (int64_t)s.delta[0] + s.correction[0];
        int64_t dz = (int64_t)s.delta[2] + s.correction[2];
        if (ObjectIsPlayer(obj) && EditorSlewMode) {
            dx *= SLEW_HORIZONTAL_FACTOR;
            dz *= SLEW_HORIZONTAL_FACTOR;
        }
        // Position and zone must be stored together: after a wrap the fraction means nothing
        // without its new zone.
        const ZoneFraction x = WrapZoneEastWest((int64_t)obj->positionX + dx, obj->zoneX);
        const ZoneFraction z = WrapZoneNorthSouth((int64_t)obj->positionZ + dz, obj->zoneZ);
        obj->positionX = x.fraction;
        obj->zoneX = x.zone;
        obj->positionZ = z.fraction;
        obj->zoneZ = z.zone;
    }
    if (ObjectIsNetOwned(obj)) g_simStepOps.NetPositionErrorCheck(obj);
    // Has to come last, because world coordinates, grid cells and the terrain link are all derived
    // from the final position and zone.
    ObjectUpdateWorldCoords(obj);
}

// ---- Probes ahead -------------------------------------------------------------------------

// The probe runs every frame near the ground and every second, fourth or eighth frame higher
// up, the slots taking turns.
static bool ObstacleProbeDue(const MOBJ *obj)
{
    // A zero distance, as in a cleared record or with an obstacle right at the object, is probed
    // at once instead of waiting for its turn.
    if (obj->obstacleDistance == 0) return true;
    const int32_t h = obj->heightAboveGround / 65536;
    // The mask picks the steps that probe: at height 10 it is 3, one step in four. From 16 up it
    // is 7, where even slots probe when the counter is a multiple of 8 and odd slots four steps
    // later.
    const uint32_t mask = h < 4 ? 0 : h < 8 ? 1 : h < 16 ? 3 : 7;
    const uint32_t slot = (uint32_t)std::max(ObjectSlotOf(obj), 0);
    return (mask & (slot * 4 + WorldStepCounter)) == 0;
}

static int32_t ProbeComponent(int64_t a, int64_t nose)
{
    // Three blends shrink the sideways part far more than the nose part. With 2.14 values, a side
    // component of 16384 alone ends as 3165, while the nose direction ends as 18113, so each ray
    // leans roughly 10 degrees down and 10 degrees sideways.
    a = a * PROBE_BLEND / 256 + nose;
    a = a * PROBE_BLEND / 256 + nose;
    return (int32_t)(a * PROBE_BLEND / 256);
}

static int32_t LineDistance(int64_t distance)
{
    // Distances are stored in sixteenths to fit the 16-bit fields; from 524,272 units on they read
    // as the cap.
    return (int32_t)std::clamp<int64_t>(distance / 16, 0, LINE_DISTANCE_CAP);
}

// One ray from the object; the viewed object's rays also leave their hit in the marker.
static bool ProbeRay(MOBJ *obj, const int32_t *direction, int32_t *distance)
{
    // The two queries report in opposite senses: ObjectSegmentHit returns 0 for a hit,
    // ModelSegmentHit a non-zero value. Only the latter takes its direction from the global
    // RayDirection, so that must be filled first.
    if (obj == g_viewCore.viewedObject)
        return g_simWorldOps.ObjectSegmentHit(obj, direction, &ObstacleProbeMarker, distance) == 0;
    for (int i = 0; i < 3; i++) RayDirection[i] = direction[i];
    return g_simWorldOps.ModelSegmentHit(obj, distance) != 0;
}

// Two rays ahead, below and to either side of the nose, ignoring the roll; the nearer hit is
// the obstacle.
static void ObstacleProbe(MOBJ *obj)
{
    ObjectStepScratch &s = ObjectStep;
    Mat32 m;
    // Negates the angle within one turn; zero is kept as zero because a full turn minus zero would
    // leave the range.
    const int32_t p = obj->pitch ? kAngleFullTurn - obj->pitch : 0;
    const int32_t h = obj->heading ? kAngleFullTurn - obj->heading : 0;
    MatrixFromTwoAnglesFixed(p, h, &m);
    int32_t rays[2][3];
    for (int row = 0; row < 3; row++) {
        // A row holds one world component of the three body axes: e2 along the nose, minus e1
        // downward, and plus or minus e0 to either side.
        const int64_t e0 = m.e[3 * row], e1 = m.e[3 * row + 1], e2 = m.e[3 * row + 2];
        rays[0][row] = ProbeComponent(e2 - e1 + e0, e2);
        rays[1][row] = ProbeComponent(e2 - e1 - e0, e2);
    }
    int64_t nearest = RAY_MISS_DISTANCE;
    for (const int32_t *ray : rays) {
        int32_t distance = RAY_MISS_DISTANCE;
        // RayHit is shared, so a nearer hit is copied out before the second ray can overwrite it.
        if (!ProbeRay(obj, ray, &distance) || distance >= nearest) continue;
        nearest = distance;
        s.obstacleHit = 1;
        for (int i = 0; i < 3; i++) s.obstaclePoint[i] = RayHit.point[i];
        for (int i = 0; i < 4; i++) s.obstaclePlane[i] = RayHit.plane[i];
    }
    // Read before the new distance replaces it. It is stored in sixteenths, so 1000 stands for
    // 16000: a hit at 15800 becomes 15923 with the margin and counts as closing, one at 15900
    // becomes 16024 and does not. The margin of 1/128 keeps rounding and jitter from looking like
    // an approach.
    const int64_t previous = obj->obstacleDistance;
    obj->obstacleDistance = (uint16_t)LineDistance(nearest);
    s.obstacleClosing = nearest + nearest / 128 < 16 * previous;
}

// The ground between the object and its destination, for an object steering to it.
static void DestinationLineProbe(MOBJ *obj)
{
    if (obj->target == TARGET_NONE || !Has(obj->Flags0, FLAGS0_TERRAIN_LOOKAHEAD)) {
        // Without a target or the look-ahead bit the line counts as clear, so no old obstacle
        // distance is left behind.
        obj->destinationLineDistance = LINE_DISTANCE_CAP;
        return;
    }
    // The ray runs to the steering destination, which need not be the target's own position.
    RayDirection[0] = ClampToInt32((int64_t)obj->destination[0] - obj->worldX);
    RayDirection[1] = ClampToInt32((int64_t)obj->destination[1] - obj->worldAltitude);
    RayDirection[2] = ClampToInt32((int64_t)obj->destination[2] - obj->worldZ);
    int32_t distance = RAY_MISS_DISTANCE;
    g_simWorldOps.ModelSegmentHit(obj, &distance);
    obj->destinationLineDistance = (uint16_t)LineDistance(distance);
}

// ---- The step -------------------------------------------------------------------------------

enum : int { STEP_PARTS = 13, STEP_COLLISIONS = 20, STEP_END = 23 };

static void ScratchStart(MOBJ *obj)
{
    // Starting from a zeroed scratch matters because stages can be skipped: a collision scan that
    // does not run then reads as code 0 with no partner.
    ObjectStep = ObjectStepScratch{};
    ObjectStep.object = obj;
    ObjectStep.terrainFound = g_simWorldOps.SetObjectOnTerrain(obj) != 0;
    ObjectStep.startX = obj->positionX;
    ObjectStep.startAltitude = obj->altitude;
    ObjectStep.startZ = obj->positionZ;
    // Sets the east-west scale for this object's latitude, which MotionDelta uses to turn x
    // distances into zone fractions.
    EastWestScaleUpdateNoBlend((int32_t)obj->positionZ, obj->zoneZ);
}

static void PlayerStatistics(const MOBJ *player)
{
    const MissionObjectRecord *rec = MissionRecord(0);
    const int64_t initial = rec ? rec->varFuel : 0;
    // Record 0 holds whole fuel and the object fuel times 256: 10,000 at the start and a fuel word
    // of 2,432,000, or 9,500, give 500 used.
    PlayerFlightStats.fuelUsed = ClampToInt32(initial - player->fuel / 256);
    PlayerFlightStats.maxAltitude = std::max(PlayerFlightStats.maxAltitude, player->altitude);
    PlayerFlightStats.maxAirspeed =
        std::max<int32_t>(PlayerFlightStats.maxAirspeed, player->airspeed);
    // The run-result file carries the two largest values for the debriefing.
    RunResultWord(RES_LARGEST_380) = PlayerFlightStats.maxAltitude;
    RunResultWord(RES_LARGEST_384) = PlayerFlightStats.maxAirspeed;
}

// Steps 6 to 12: the pilot's turn, the velocity direction and the probes ahead.
static int PilotAndProbes(MOBJ *obj, bool running, bool player)
{
    if (IsAttached(obj)) return STEP_PARTS;
    // An AI-flown object in state 0 has no steering to do, so it only gets the wing-level request
    // and skips the probes and the pilot.
    if (Has(obj->Flags3, FLAGS3_AI_FLOWN) && obj->aiState == 0) {
        obj->Flags2 |= FLAGS2_WING_LEVEL;
        return STEP_PARTS;
    }
    // A remote object gets the direction too, since AirspeedStep needs it, but is neither probed
    // nor steered here.
    ObjectStep.velocityDirection = VectorScaleToLength(obj->velocity[0], obj->velocity[1],
                                                       obj->velocity[2], VELOCITY_DIRECTION_LENGTH);
    if (ObjectIsRemote(obj) || !running) return STEP_PARTS;
    if (IsFlyingCategory(ObjectCategoryOf(obj)) && ObstacleProbeDue(obj)) {
        ObstacleProbe(obj);
        if (player && TargetPodMode == 6) {
            g_simStepOps.PodDesignateAtSightLine(obj);
            TargetPodMode = 7;
            PodState.viewRequest = 1;  // the hand-off to the pod view
        }
        DestinationLineProbe(obj);
    }
    // The pilot runs every step, also when no probe was due, and then works with the distances of
    // the last probe. The player's aircraft is steered here only under autopilot.
    if ((player && Has(obj->Flags2, FLAGS2_AUTOPILOT)) || !player) {
        g_simStepOps.AiPilotStateStep(obj);
        g_simStepOps.AiSpeedSchedule(obj);
    }
    return STEP_PARTS;
}

// Step 14: the speed step that suits the object, or the limits of step 15.
static void SpeedStepChoice(MOBJ *obj, bool running, bool player)
{
    bool limits = false;
    if (ObjectIsRemote(obj) && !IsAttached(obj)) {
        g_simStepOps.ThrottleStep(obj);
    } else if (IsAttached(obj)) {
        g_simStepOps.SpeedAndFuelStep(obj);
    } else if (!running) {
        limits = true;
    } else {
        bool warned = false;
        if (player) {
            g_simStepOps.FuelStateCheck(obj);
            warned = g_simStepOps.GroundProximityCheck(obj) != 0;
        }
        // A ground proximity warning short-circuits the flight state check; in either case the
        // object gets the limits below in place of the speed and fuel step.
        if (warned || !g_simStepOps.FlightStateCheck(obj)) limits = true;
        else g_simStepOps.SpeedAndFuelStep(obj);
    }
    if (!limits) return;
    const int category = ObjectCategoryOf(obj);
    if (category == OBJCAT_SHIP) {
        g_simStepOps.VehicleSpeedLimit(obj);
    } else if (category == OBJCAT_MISSILE) {
        // A missile pays for its attitude score in speed: a score of 5120 takes 10 off the
        // commanded speed. The loss is per step and not scaled by the frame factor.
        const int64_t loss = g_simStepOps.ObjectAttitudeScore(obj) / 512;
        obj->commandedSpeed = ClampToInt16(obj->commandedSpeed - loss);
    }
}

// Step 17: the speed along the velocity projected on the nose axis.
static void AirspeedStep(MOBJ *obj)
{
    const Vec3i &d = ObjectStep.velocityDirection;
    const int16_t direction[3] = {(int16_t)d.x, (int16_t)d.y, (int16_t)d.z};
    // Elements 2, 5 and 8 form the third column of the orientation, the nose axis. Both vectors
    // have length 0x4000 and so fit 16 bits.
    const int16_t nose[3] = {(int16_t)obj->orientation[2], (int16_t)obj->orientation[5],
                             (int16_t)obj->orientation[8]};
    const int64_t length = ApproxDistance3D(obj->velocity[0], obj->velocity[1], obj->velocity[2]);
    const int64_t cosine = SinCosFixed(VecAngleBetweenFixed(direction, nose)).cosine;
    // The absolute value makes motion tail first read as a positive airspeed.
    obj->airspeed = ClampToInt16(std::llabs(length * cosine / (int64_t{1} << 24)));
}

// Step 19's delta: velocity x frame factor / 65536 / 256, x to zone fractions at this latitude.
static void MotionDelta(const MOBJ *obj)
{
    const int32_t *v = ObjectIsRemote(obj) ? obj->netVelocity : obj->velocity;
    int64_t d[3];
    // At a frame factor of 65536 a velocity of 25600 gives 100. With an inverse scale of 98304,
    // which is 1.5, x becomes 150, rounded to the nearest with halves away from zero.
    for (int i = 0; i < 3; i++) d[i] = (int64_t)v[i] * FrameFactor16 / 65536 / 256;
    const int64_t x = d[0] * g_eastWestScale.inverse;
    d[0] = (x + (x >= 0 ? 32768 : -32768)) / 65536;
    for (int i = 0; i < 3; i++) ObjectStep.delta[i] = ClampToInt32(d[i]);
}

static void StopMotion(MOBJ *obj)
{
    obj->velocity[0] = obj->velocity[1] = obj->velocity[2] = 0;
    // The delta is cleared along with the velocity, or ObjectPositionStep would still apply it.
    ObjectStep.delta[0] = ObjectStep.delta[1] = ObjectStep.delta[2] = 0;
}

// Steps 13 to 19: the parts, the speed, the airspeed, the contact word, the ground or air
// step, the velocity and the position.
static int PartsSpeedAndPosition(MOBJ *obj, bool running, bool player)
{
    if (running) g_simStepOps.ObjectPartsStep(obj);
    g_simStepOps.ModelPartsPose(obj);
    SpeedStepChoice(obj, running, player);

    const int category = ObjectCategoryOf(obj);
    const bool ballisticCategory = category == OBJCAT_EJECTION || category == OBJCAT_PILOT;
    bool speedSet = false;
    // A falling object outside the ejection and pilot categories takes the other branch: it keeps
    // its previous attitude words and flies at the commanded speed without the pitch term.
    if (ballisticCategory || !IsFalling(obj) || IsAttached(obj)) {
        obj->previousAttitude[0] = obj->pitch;
        obj->previousAttitude[1] = obj->heading;
        obj->previousAttitude[2] = obj->roll;
    } else {
        obj->speed = obj->commandedSpeed;
        speedSet = true;
    }
    if (!speedSet) {
        if (IsAttached(obj)) {
            // An attached object follows its parent and skips its own motion. The player's release
            // request clears the attachment and hold bits and falls through, so the freed object
            // moves in this same step.
            if (!(player && KeyFlightRequests.releaseHeld)) {
                g_simStepOps.AttachedAttitudeFollow(obj);
                g_simStepOps.AttachedPlaceRigid(obj);
                return STEP_COLLISIONS;
            }
            obj->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
            obj->Flags5 &= (uint8_t)~FLAGS5_HELD;
        }
        if (Has(obj->Flags7, FLAGS7_DECK_RIDING)) {
            g_simStepOps.DeckHeadingFollow(obj, CarrierObject);
            g_simStepOps.DeckPlace(obj);
        }
        // An object neither flying nor freshly placed has nothing to move, and its collisions are
        // skipped as well.
        if (!IsFlying(obj) && !Has(obj->Flags1, FLAGS1_PLACED)) return STEP_END;
        if (!ObjectIsRemote(obj)) {
            g_simStepOps.SpeedTermsStep(obj);
            obj->speed = ClampToInt16((int64_t)obj->commandedSpeed + obj->speedFromPitch);
        } else {
            obj->speed = obj->commandedSpeed;
        }
    }
    // Comes before VelocityStep, so the airspeed measures the velocity as it stood before this
    // step's update.
    AirspeedStep(obj);

    if (!ObjectOnGround(obj) || obj->speed != 0) {
        const bool hooked = Has(obj->Flags3, FLAGS3_HOOK_ENGAGED);
        obj->contactWord = hooked ? CONTACT_WORD_HOOKED : CONTACT_WORD_FREE;
    } else if (obj->contactWord < 0) {
        // Stopped on the ground the contact word keeps its value, except that a negative one is
        // raised to 0.
        obj->contactWord = 0;
    }

    if (!IsAttached(obj)) {
        if (ObjectOnGround(obj)) {
            g_simStepOps.GroundStep(obj);
        } else {
            obj->Flags4 &= (uint8_t)~FLAGS4_ON_SURFACE_POLYGON;
            g_simStepOps.AircraftAutoConfigStep(obj);
        }
    }
    // Until the script gate opens, everything but the player is held still.
    if (!IsFlying(obj) || (!player && !MissionScriptGate)) {
        StopMotion(obj);
    } else {
        bool fromVelocity = false;
        if (!player) {
            obj->Flags1 &= (uint8_t)~FLAGS1_PLACED;
            const uint16_t type = VehicleType(obj);
            const bool ballistic = category == OBJCAT_BOMB || category == OBJCAT_EJECTION ||
                                   (category == OBJCAT_PILOT && (type == 0xA00 || type >= 0xA04));
            // Bombs, ejection pieces and these pilot types keep the velocity already in the
            // record, so VelocityStep must not rebuild it from speed and attitude. Pilot types
            // 0xA01 to 0xA03 do go through it.
            if (ballistic && !IsFalling(obj)) fromVelocity = true;
            else if (ballisticCategory && IsFalling(obj)) return STEP_END;
        }
        if (!fromVelocity && running && !ObjectIsRemote(obj)) g_simStepOps.VelocityStep(obj);
        MotionDelta(obj);
    }
    if (running && !SimSwitches.noMove) ObjectPositionStep(obj);
    return STEP_COLLISIONS;
}

// A code or partner the scan should never give is an internal error and counts as none.
static void CollisionScan(MOBJ *obj)
{
    MOBJ *partner = nullptr;
    uint16_t code = g_simStepOps.CollisionScanObject(obj, &partner);
    if (code > COLLISION_CODE_MAX) {
        DebugTrap();
        code = 0;
    }
    // The response would act on the partner, so a pointer outside the pool or to an inactive slot
    // is dropped here while the code is kept.
    if (partner && (IsOutsideObjectPool(partner) || !(partner->Flags0 & FLAGS0_ACTIVE))) {
        DebugTrap();
        partner = nullptr;
    }
    ObjectStep.collisionCode = code;
    ObjectStep.collisionPartner = partner;
}

// Steps 20 to 22: the collision scan, the motion and the hull strike, then the response.
static void CollisionsAndMotion(MOBJ *obj, bool running)
{
    if (!IsRetired(obj) && !IsExploding(obj)) CollisionScan(obj);
    if (!SimSwitches.noMotion) g_simStepOps.ObjectMotionStep(obj);
    // Tested after the motion step, so a strike found by a ground contact query during the motion
    // still counts in this frame.
    if (ObjectStep.hullStrike && !ObjectIsRemote(obj)) {
        int32_t limit = HULL_STRIKE_LIMIT;
        const int32_t pitch = obj->pitch;
        // Pitch wraps at a full turn, so slightly nose up appears as a value just below it; both
        // ends of the range count as level.
        const bool level = (pitch >= 0 && pitch <= LEVEL_PITCH_BAND) ||
                           pitch >= kAngleFullTurn - LEVEL_PITCH_BAND;
        if (Has(obj->Flags4, FLAGS4_OVER_WATER) && level) limit = HULL_STRIKE_LIMIT_WATER;
        if (obj->airspeed >= limit && running) {
            g_simStepOps.CrashReport(obj, 0);
            // Replaces whatever the scan found, so the response treats the crash as ground contact
            // and not as a hit on a partner.
            ObjectStep.collisionCode = COLLISION_GROUND;
            ObjectStep.collisionPartner = nullptr;
        }
    }
    g_simStepOps.ObjectCollisionResponse(obj);
}

// Step 23: the renderer's and the network's hooks of an object still active.
static void EndHooks(MOBJ *obj)
{
    // The object may have been removed earlier in the step, and an inactive slot must not be drawn
    // or reported.
    if (!(obj->Flags0 & FLAGS0_ACTIVE)) return;
    if (MissionScriptGate) {
        g_simStepOps.ObjectInstanceUpdate(obj);
        if (ObjectCategoryOf(obj) == OBJCAT_AIRCRAFT) g_simStepOps.ObjectPartsDeployCheck(obj);
    }
    if (!ObjectIsNetOwned(obj) || NetNode.frameStateChanged || IsRetired(obj)) return;
    // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x20 is 48
    // ticks, which is past 42 and sends.
    const uint32_t sinceSend = (uint32_t)SimClock.ticks60 - (uint32_t)obj->lastSendTick;
    if (sinceSend > (uint32_t)NET_SEND_TICKS || Has(obj->Flags9, FLAGS9_FIRED_ON_COMMAND)) {
        obj->Flags9 &= (uint8_t)~FLAGS9_FIRED_ON_COMMAND;  // the send-now flag
        g_simStepOps.NetObjectCheckRef(obj);
    }
    if (Has(obj->Flags9, FLAGS9_STATE_CHANGED)) {
        // Cleared only when the update goes out; while the early return above applies, the change
        // stays pending.
        obj->Flags9 &= (uint8_t)~FLAGS9_STATE_CHANGED;
        g_simStepOps.NetObjectUpdate(obj);
    }
}

void ObjectSimulate(MOBJ *obj)
{
    if (!obj) return;
    const bool running = FlightRunning();
    if (!running && ObjectIsRemote(obj)) return;
    if (ObjectCategoryOf(obj) == OBJCAT_TIMED) return;
    // Done before the pause test, so a paused object still has its scratch and terrain link
    // refreshed.
    ScratchStart(obj);
    if (SimPaused != 0) return;
    const bool player = ObjectIsPlayer(obj);
    if (!ObjectIsRemote(obj)) {
        if (!player && IsFlyingCategory(ObjectCategoryOf(obj)))
            g_simStepOps.ObjectPerformanceLoad(obj);
        if (player) PlayerStatistics(obj);
    }
    int next = 0;
    // A retired object counts as dying only with its held bit set; an exploding one always does.
    const bool dying = (IsRetired(obj) && Has(obj->Flags5, FLAGS5_HELD)) || IsExploding(obj);
    // When the dying step ends the normal one, an attached object still runs its parts step so
    // that it stays with its parent; others go straight to the end hooks.
    if (dying && ObjectDyingStep(obj)) next = IsAttached(obj) ? STEP_PARTS : STEP_END;
    if (next == 0) next = PilotAndProbes(obj, running, player);
    if (next == STEP_PARTS) next = PartsSpeedAndPosition(obj, running, player);
    if (next == STEP_COLLISIONS) CollisionsAndMotion(obj, running);
    EndHooks(obj);
}
