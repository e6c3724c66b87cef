// Simulation loop: the world step, the object loop and the end-of-flight decision, the
// power request and the viewed object's readouts of the simulation pass, and the camera
// sweep. The later steps the loop runs are reached through g_simLoopOps (sim/loopops.h), the
// frame's view step through g_simHooks. Not built yet here: the projectile steps, the timed
// callbacks and the pod's aim point do nothing. The flight start, the player's starts and the
// mission statistics are sim/flightstart.cpp's.
#include "sim/simloop.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "cockpit/hudopts.h"
#include "cockpit/panel.h"
#include "cockpit/radar.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netreplay.h"
#include "render/camera.h"
#include "render/worldrender.h"
#include "sim/delaycalls.h"
#include "sim/collresp.h"
#include "sim/dynamics.h"
#include "sim/ground.h"
#include "sim/simconst.h"
#include "sim/loopops.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/pod.h"
#include "sim/simhooks.h"
#include "sim/throttle.h"
#include "sim/weapons.h"
#include "world/world.h"
#include "world/worlddata.h"

uint32_t WorldStepCounter;
MOBJ *CurrentObject;
uint32_t CurrentSlotOffset;
SituationRecord *CurrentSituation;
MOBJ *CarrierObject;
MOBJ *CollisionFocusObject;
uint32_t ObjectsSimulatedCount;
uint32_t ObjectsThoughtCount;
uint8_t AttackerRecountLatch;
uint8_t FireByCommandLatch;
uint8_t EndByEventFlag;
int8_t PowerRequest;
ViewedReadoutsRec ViewedReadouts;
// Latched while the player's folded pitch rate stays at the over-load level.
static uint8_t s_overloadLatch;

enum : int32_t {
    OVERLOAD_LEVEL = 76,
    OVERLOAD_WARNING_CODE = 8,
    REST_AIRSPEED = 11,          // at or below it a riding or rolling player comes to rest
    REST_POWER_PERCENT = 5,      // the power request of a player that came to rest
    PLACED_REST_LIFETIME = 5,    // seconds, given once when a placed player comes to rest
    DESIGNATED_ALTITUDE_LIFT = 28,
    SWEEP_ROUNDS = 10,
    SWEEP_ELEVATION_LOW = 14400,
    SWEEP_ELEVATION_PIN = 23200,
    SWEEP_DISTANCE_STEP = 128,   // per frame at 15 frames a second
    END_SEQUENCE_KIND = 3,
    END_SEQUENCE_DELAY = 4,
    START_RUNWAY_CARRIER = -1,
};

static bool IsActive(const MOBJ *obj) { return obj && (obj->Flags0 & FLAGS0_ACTIVE); }
static bool IsRemote(const MOBJ *obj) { return (obj->Flags8 & FLAGS8_REMOTE) != 0; }
static bool FlightRuns(void) { return (FlightBits & FLIGHT_BIT_RUNNING) != 0; }
static bool PartSettledUp(const PartRecord &part)
{
    return (part.state & PART_STATE_SETTLED) && !(part.state & PART_STATE_DOWN);
}

// The object's mission-object record as the record, or null (ObjectMissionRecord checks it).
static MissionObjectRecord *ObjectRecord(const MOBJ *obj)
{
    return reinterpret_cast<MissionObjectRecord *>(ObjectMissionRecord(obj));
}

// An event of the player's mission object; a player without its record is an internal error.
static void PlayerRecordEvent(const MOBJ *player, uint32_t bit)
{
    MissionObjectRecord *rec = ObjectRecord(player);
    if (!rec) {
        DebugTrap();
        return;
    }
    rec->varDestruction |= bit;
}

// ---- The simulation pass -----------------------------------------------------------------

void PlayerAdjustRequestUpdate(void)
{
    if (!FlightRuns() || SimPaused != 0) return;
    switch (FlowMode) {
    case 1: case 2: case 3: case 4: case 5: case 10: case 14: case 16: break;
    default: return;
    }
    MOBJ *player = SimObjectSlot(0);
    if (!IsActive(player)) return;
    int32_t wanted = 0;
    if (!(player->Flags8 & FLAGS8_ABOVE_CEILING)) {
        if (PowerRequest == 0) return;
        wanted = PowerRequest < 0 ? 0 : PowerRequest;
    }
    int32_t d = wanted - (player->throttleCommand >> 8);
    const int32_t frameStep = (int32_t)(((int64_t)2 * FrameFactor16) >> 16);
    if (d != 0 && std::abs(d) <= frameStep) {
        // Close enough for this frame: the throttle lands on the wanted power at once.
        player->throttleCommand = (int16_t)(wanted * 256);
        d = 0;
    }
    const int holdCount = player->counterByte & 0x0F;
    if (d == 0)
        PlayerAdjustCommandClear(player, &PowerRequest);
    else if (d < 0 && d >= -8 && holdCount >= 2)
        PlayerAdjustRequestClear(player);
    else if (d < 0)
        PlayerAdjustRequestDown(player, &PowerRequest, &PanelFlowVariables.powerReadout.redrawCount);
    else if (d <= 8 && holdCount >= 2)
        PlayerAdjustRequestClear(player);
    else
        PlayerAdjustRequestUp(player);
}

void ViewedObjectReadoutUpdate(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj) return;
    const bool aboveGround = g_hudOptions.altimeter != 0;
    int32_t units;
    if (ReplayViewpoint.active)
        units = aboveGround ? ReplayViewpoint.heightAboveGround : ReplayViewpoint.altitude;
    else
        units = aboveGround ? obj->heightAboveGround : obj->altitude;
    ViewedReadouts.altitudeFeet = units < 0 ? 0 : UnitsToFeet(units);
    const int64_t speed = std::abs((int32_t)obj->airspeed);
    ViewedReadouts.airspeed = (int32_t)((speed * 23814) >> (16 + WorldScaleShift));
}

void SimFrame(void)
{
    const MOBJ *player = SimObjectSlot(0);
    if (FlightRuns() && player &&
        (!(player->Flags7 & FLAGS7_DECK_RIDING) || (player->Flags6 & FLAGS6_STARTED) ||
         (player->Flags7 & FLAGS7_ATTACHED)))
        g_simLoopOps.GroundDetailUpdate();
    NetNode.frameStateChanged = 0;
    WorldStep();
    g_simLoopOps.NetPeriodicTasks();
    g_simLoopOps.NetHostFrameService();
    if (CameraSelectors.outsideView == 0) {
        if (g_simHooks.FirstFlightFrame) g_simHooks.FirstFlightFrame();
    } else {
        ViewCameraSweep();
    }
}

void ViewCameraSweep(void)
{
    // The rounds end at 10 even when the camera still collides.
    for (int round = 0; round < SWEEP_ROUNDS; round++) {
        g_simLoopOps.ViewCameraUpdate();
        if (g_simHooks.FirstFlightFrame) g_simHooks.FirstFlightFrame();
        if (!EyeGroundFlags.collided) return;
        CameraOrbit.placementMode = -1;
        const uint16_t elevation = CameraOrbit.cameraElevationTarget;
        if (elevation >= SWEEP_ELEVATION_LOW && elevation <= SWEEP_ELEVATION_PIN) {
            CameraOrbit.cameraElevationTarget = SWEEP_ELEVATION_PIN;
            const int64_t step = ((int64_t)SWEEP_DISTANCE_STEP * FrameFactor16) >> 16;
            CameraSelectors.cameraDistance = (int32_t)(CameraSelectors.cameraDistance + step);
        }
    }
}

// ---- The world step ----------------------------------------------------------------------

void WorldStep(void)
{
    WorldStepCounter++;
    AttackerRecount();
    g_simLoopOps.MissionScriptStep();
    DesignatedObjectTrack();
    ObjectsSimulateAll();
    if (SimPaused != 0) return;
    CountermeasureImmunityTick();
    g_simLoopOps.StaticSitesStep();
    EndOfFlightDecision();
}

void DesignatedObjectTrack(void)
{
    const MOBJ *obj = PodState.designatedObject;
    if (!obj || IsOutsideObjectPool(obj)) return;
    PodState.designatedPoint[0] = obj->worldX;
    PodState.designatedPoint[1] = obj->worldAltitude + DESIGNATED_ALTITUDE_LIFT;
    PodState.designatedPoint[2] = obj->worldZ;
    PodAimPointSet(obj->positionX, obj->altitude, obj->positionZ, obj->zoneX, obj->zoneZ);
}

static int32_t CountActiveTargeting(uint16_t target, const MOBJ *sideOf)
{
    int32_t count = 0;
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        const MOBJ *o = SimObjectSlot(slot);
        if (!IsActive(o) || o->target != target) continue;
        if (sideOf && !((o->Flags0 ^ sideOf->Flags0) & FLAGS0_SIDE)) continue;
        count++;
    }
    return count;
}

void AttackerRecount(void)
{
    if (SimClock.simSeconds % 4 != 1) {
        AttackerRecountLatch = 0;
        return;
    }
    if (AttackerRecountLatch) return;
    AttackerRecountLatch = 1;
    if (!ObjectTableBase) return;
    // Placed record-only objects: every active object that targets the mission object's id.
    for (MissionObjectRecord *const *entry = StaticObjectList; *entry; entry++) {
        MissionObjectRecord *rec = *entry;
        if (rec->objectRef != MREC_OBJECT_PLACED) continue;
        if (rec->id < 0 || rec->id >= MISSION_OBJECT_RECORDS) continue;
        rec->targetedBy = CountActiveTargeting((uint16_t)rec->id, nullptr);
    }
    // Objects of the table: the active objects of the other side that target its slot.
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        const MOBJ *obj = SimObjectSlot(slot);
        if (!IsActive(obj)) continue;
        MissionObjectRecord *rec = ObjectRecord(obj);
        if (!rec) continue;
        rec->targetedBy = CountActiveTargeting(TargetOfSlot(slot), obj);
    }
}

// ---- The end of the flight ---------------------------------------------------------------

// The end state and the end screen's delay, and the game flow's end sequence is requested.
static void EndFlight(int8_t state, int8_t screenDelay)
{
    MissionOutcome = state;
    OutcomeScreenDelay = screenDelay;
    EndRequest = END_SEQUENCE_KIND;
    EndRequestDelay = END_SEQUENCE_DELAY;
}
static void EndWith(int8_t state, int32_t result, int8_t screenDelay)
{
    RunResultWord(RES_END_FLAG) = result;
    EndFlight(state, screenDelay);
}
void FlightEndSequence(int8_t state, int32_t result, int8_t screenDelay) { EndWith(state, result, screenDelay); }

// The player has come to rest: riding the carrier deck off the catapult (the deck
// conditions), at an airspeed of 11 or less. The first time it is marked at rest and its
// power goes back to 5 percent.
static bool PlayerAtRest(MOBJ *player, bool deckConditions)
{
    if (deckConditions &&
        (!(player->Flags7 & FLAGS7_DECK_RIDING) || (player->Flags4 & FLAGS4_CATAPULT_HOLD)))
        return false;
    if (player->Flags5 & FLAGS5_AT_REST) return true;
    if (std::abs((int32_t)player->airspeed) > REST_AIRSPEED) return false;
    player->Flags5 |= FLAGS5_AT_REST;
    PlayerRecordEvent(player, MREC_EVENT_AT_REST);
    if (player->throttleCommand >= REST_POWER_PERCENT * 256) PowerRequest = REST_POWER_PERCENT;
    return true;
}

// At rest after a free flight or a won mission: on the carrier it was started from, or on an
// airfield surface when it was started from a runway.
static bool FreeFlightRestTest(MOBJ *player)
{
    if (!(player->Flags2 & FLAGS2_ON_GROUND)) return false;
    const int32_t runway = FlowSimMarks.startPlaceIndex;
    if (runway == START_RUNWAY_CARRIER) return CarrierObject && PlayerAtRest(player, true);
    if (runway >= 0) return (player->Flags4 & FLAGS4_ON_SURFACE_POLYGON) && PlayerAtRest(player, false);
    return false;
}

// Stopped on the ground with the gear up ends the flight; at rest on the deck with the hook
// up the player starts again from the deck.
static void StoppedTest(MOBJ *player)
{
    if ((player->Flags2 & FLAGS2_ON_GROUND) && PartSettledUp(player->parts[PART_GEAR]) && player->speed == 0) {
        const bool water = (player->Flags4 & FLAGS4_OVER_WATER) != 0;
        g_runResultBlock.exitMode = water ? 3 : 2;
        EndFlight(water ? -19 : -18, 2);
        return;
    }
    if (!PlayerAtRest(player, true)) return;
    if (player->Flags1 & FLAGS1_PLACED) {
        player->lifetime = PLACED_REST_LIFETIME;
        player->Flags1 &= (uint8_t)~FLAGS1_PLACED;
    }
    if (PartSettledUp(player->parts[PART_TAIL_HOOK])) {
        g_simLoopOps.PlayerRespawn();
        g_simLoopOps.ScreenTransition();
    }
}

// Ended by an event: after a lost mission the flight ends lost, otherwise at rest.
static void EndByEvent(void)
{
    g_runResultBlock.exitMode = 6;
    if (MissionOutcome == 2) EndWith(-3, 0, 0);
    else EndWith(-4, 1, 0);
}

void EndOfFlightDecision(void)
{
    MOBJ *player = SimObjectSlot(0);
    if (!player || NetFlowFlags.client) return;
    if (NetFlowFlags.hosting && NetGamePhase != NET_PHASE_IN_PLAY) return;
    if (!FlightRuns() || player->ejectionState != 0 || !(player->Flags6 & FLAGS6_STARTED)) return;
    if (MissionOutcome <= -2) return;
    const bool freeFlight = FlightKind == 2;
    if (MissionOutcome == 0) {
        EndByEventFlag = 0;
        const int verdict = freeFlight ? 0 : g_simLoopOps.MissionCheckEnd();
        if (verdict < 0) {
            EndWith(-2, 0, 8);
            return;
        }
        if (verdict > 0) {
            if (EndByEventFlag) EndWith(-4, 1, 0);
            else EndWith(-1, 1, 8);
            return;
        }
    }
    if (ReplayViewpoint.active) return;
    bool restTest = freeFlight;
    if (!freeFlight && (MissionOutcome == -1 || MissionOutcome == 1 || MissionOutcome == 2)) {
        if (EndByEventFlag) {
            EndByEvent();
            return;
        }
        restTest = MissionOutcome != 2;
    }
    if (restTest && FreeFlightRestTest(player)) {
        EndWith(-4, 1, 0);
        return;
    }
    StoppedTest(player);
}

// ---- The object loop ---------------------------------------------------------------------

void ObjectsLifetimeTick(void)
{
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (obj) obj->lifetime = (int16_t)(obj->lifetime - 1);
    }
}

void ObjectsGraceTick(void)
{
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (obj) obj->groundContactCountdown = (int16_t)(obj->groundContactCountdown - 1);
    }
}

void ObjectsCountersReset(void)
{
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (!obj) break;
        obj->timer = 0;
        obj->secondTimer = 0;
        obj->lifetime = 0;
        obj->counterByte = 0;
    }
    // A wreck mark starts with a copy of the object's first bytes, its timer words among them.
    for (CrashSite &mark : WreckMarks) mark.expiryTime = mark.copied24 = 0;
}

void PlayerTargetClear(void)
{
    MOBJ *player = SimObjectSlot(0);
    if (player) player->target = TARGET_NONE;
    RadarTarget.displayedTarget = TARGET_NONE;
    RadarTarget.object = nullptr;
    RadarTarget.displayDirty = 1;
    if (PodState.viewRequest) {
        PodState.viewRequest = 0;
        PodState.slewVelocity[0] = 0;
        PodState.slewVelocity[1] = 0;
    }
}

void PlayerTargetLostCheck(void)
{
    const MOBJ *target = RadarTarget.object;
    if (target && (IsOutsideObjectPool(target) || !IsActive(target))) PlayerTargetClear();
}

void PlayerOverloadWarning(int) {}

void PlayerLoadCheck(void)
{
    const MOBJ *player = SimObjectSlot(0);
    if (!player) return;
    const int32_t rate = player->pitchRate;
    const int32_t folded = std::abs((rate + rate / 8 + AttitudeTurbulenceTerm) / 8);
    if (folded < OVERLOAD_LEVEL) {
        s_overloadLatch = 0;
    } else if (!s_overloadLatch) {
        s_overloadLatch = 1;
        g_simLoopOps.PlayerOverloadWarning(OVERLOAD_WARNING_CODE);
    }
}

void PlayerEjectAndDestroyStep(void)
{
    MOBJ *player = SimObjectSlot(0);
    if (!player) return;
    g_simLoopOps.ObjectEjectStep(player);
    if ((player->Flags1 & FLAGS1_DESTROYED) && !(player->Flags5 & FLAGS5_EXPLOSION_SHOWN))
        g_simLoopOps.ExplosionNearEyeCue(player);
}

static bool FocusCandidate(const MOBJ *obj)
{
    if (!IsActive(obj)) return false;
    const int category = ObjectCategoryOf(obj);
    if (category != OBJCAT_AIRCRAFT && category != OBJCAT_SHIP) return false;
    return !IsRemote(obj) || NetFlowFlags.hosting;
}

// The collision focus moves on to the next local aircraft or ship, round to slot 0.
static void CollisionFocusStep(void)
{
    if (NetFlowFlags.client || LookingForHost || !FlightRuns()) return;
    const int previous = CollisionFocusObject ? ObjectSlotOf(CollisionFocusObject) : -1;
    for (int i = 1; i <= OBJECT_TABLE_SLOTS; i++) {
        int slot = previous + i;
        if (slot >= OBJECT_TABLE_SLOTS) slot -= OBJECT_TABLE_SLOTS;
        if (slot < 0) continue;
        MOBJ *obj = SimObjectSlot(slot);
        if (FocusCandidate(obj)) {
            CollisionFocusObject = obj;
            return;
        }
    }
}

static void SetCurrent(MOBJ *obj, int slot)
{
    CurrentObject = obj;
    CurrentSlotOffset = (uint32_t)slot * (uint32_t)kMobjSize;
}

static void CarrierStep(void)
{
    MOBJ *carrier = CarrierObject;
    if (!IsActive(carrier)) return;
    const int slot = ObjectSlotOf(carrier);
    if (slot < 0) {
        DebugTrap();
        return;
    }
    SetCurrent(carrier, slot);
    CurrentSituation = ObjectSituation(carrier);
    if (!CurrentSituation) DebugTrap();
    g_simLoopOps.ObjectThink(carrier);
    g_simLoopOps.ObjectSimulate(carrier);
}

static void PlayerStep(void)
{
    MOBJ *player = SimObjectSlot(0);
    if (!IsActive(player)) return;
    SetCurrent(player, 0);
    if (FireKeyLatch) g_simLoopOps.PlayerFireStep(player);
    CurrentSituation = &SituationRecords[0];
    PlayerLoadCheck();
    g_simLoopOps.AiNavigateAndSelectWeapon(player);
    PlayerEjectAndDestroyStep();
    g_simLoopOps.DesignatedPointSlew(player);
    if (!IsRemote(player)) g_simLoopOps.PlayerControlStep(player);
    if (player->Flags9 & FLAGS9_FIRE_REQUEST) {
        // Only a remote player's fire request comes from the network.
        if (IsRemote(player)) g_simLoopOps.RemoteFireStep(player);
        else DebugTrap();
    }
    g_simLoopOps.ObjectPartsUpdate(player);
    g_simLoopOps.ObjectThinkReset();
    g_simLoopOps.ObjectSimulate(player);
    ObjectsSimulatedCount++;
    if (!NetFlowFlags.client && FlightRuns() && player->throttleCommand != 0 &&
        player->commandedSpeed != 0 && player->speed != 0)
        PlayerRecordEvent(player, MREC_EVENT_MOVED);
}

static int32_t ObjectMissionId(const MOBJ *obj)
{
    const MissionObjectRecord *rec = ObjectRecord(obj);
    return rec ? rec->id : -1;
}

static void SlotsStep(void)
{
    for (int slot = 1; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (!IsActive(obj) || obj == CarrierObject) continue;
        SetCurrent(obj, slot);
        CurrentSituation = ObjectSituation(obj);
        g_simLoopOps.ObjectThink(obj);
        if (obj->Flags9 & FLAGS9_FIRE_REQUEST) {
            const int32_t entity = NetGetEntityId(obj), mission = ObjectMissionId(obj);
            SimLog(LOG_STARTSTOP, "  Firing weapon from: %d %d\n", (int)entity, (int)mission);
            const int fired = g_simLoopOps.RemoteFireStep(obj);
            SimLog(LOG_STARTSTOP, fired ? "    Fired OK from: %d %d\n" : "    Did NOT fire from: %d %d\n",
                   (int)entity, (int)mission);
        } else if (!IsRemote(obj) && g_simLoopOps.AiFireDecision(obj)) {
            g_simLoopOps.AiFireStep(obj);
        }
        g_simLoopOps.ObjectPartsUpdate(obj);
        g_simLoopOps.ObjectSimulate(obj);
    }
}

void ObjectsSimulateAll(void)
{
    if (!ObjectTableBase) return;
    if (SimPaused != 0) {
        for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
            MOBJ *obj = SimObjectSlot(slot);
            if (!IsActive(obj)) continue;
            g_simLoopOps.ObjectPartsUpdate(obj);
            g_simLoopOps.ObjectUpdateWorldCoords(obj);
        }
        return;
    }
    if (FlightBits & FLIGHT_BIT_COUNTERS_RESET) {
        FlightBits &= (uint8_t)~FLIGHT_BIT_COUNTERS_RESET;
        ObjectsCountersReset();
    }
    for (uint8_t &countdown : ObjectStepCountdowns)
        if (countdown > 0) countdown--;
    PlayerTargetLostCheck();
    if (SimClock.onceASecond[0]) {
        SimClock.onceASecond[0] = 0;
        ObjectsLifetimeTick();
        ObjectsGraceTick();
    }
    ObjectsSimulatedCount = 0;
    ObjectsThoughtCount = 0;
    CollisionFocusStep();
    CarrierStep();
    PlayerStep();
    SlotsStep();
    // Between loops the convention names the player.
    SetCurrent(SimObjectSlot(0), 0);
    CurrentSituation = &SituationRecords[0];
}

void WorldStepReset(void)
{
    WorldStepCounter = 0;
    CurrentObject = nullptr;
    CurrentSlotOffset = 0;
    CurrentSituation = nullptr;
    CarrierObject = nullptr;
    CollisionFocusObject = nullptr;
    ObjectsSimulatedCount = 0;
    ObjectsThoughtCount = 0;
    AttackerRecountLatch = 0;
    FireByCommandLatch = 0;
    EndByEventFlag = 0;
    GroundFlowMarks = {};
    s_overloadLatch = 0;
}

// ---- Services not built yet, and the flight variables ------------------------------------

uint8_t FlightBits;
int32_t FlightAltitudeLimit = 0x7FFF0000;
uint16_t PlayerVehicleType;
uint8_t WorldScaleShift = 1;
uint8_t NetObjectFlag;

void TimedCallbacksStep(void) {}
void ColourRampOffsetCopy(void) {}
int ViewedObjectCategory(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    return obj ? ObjectCategoryOf(obj) : -1;
}
uint16_t ViewedObjectType(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    return obj ? (uint16_t)obj->type : 0xFFFF;
}
int8_t MissionOutcome;
int8_t EndRequest;
int8_t EndRequestDelay = -1;
int8_t OutcomeScreenDelay;
uint8_t PlayerStateByte;
void RearmedCallArm(int32_t countdown) { DelayedCallArm(38, countdown); }

uint8_t StatsChangedLatch;
int IsNormalFlightMode(void)
{
    if (FlowMode != 1) return 0;
    StatsChangedLatch = 1;
    return 1;
}

uint8_t *ObjectTableBase;
MOBJ *SimObjectSlot(int slot)
{
    if (!ObjectTableBase || slot < 0 || slot >= OBJECT_TABLE_SLOTS) return nullptr;
    return reinterpret_cast<MOBJ *>(ObjectTableBase + (size_t)slot * sizeof(MOBJ));
}
FlowSimMarksRec FlowSimMarks = {0, 0, 0, 0, -2, 9999, 0, 0, 0};
uint8_t FlightBits2;
uint16_t FlightStatusWord;

