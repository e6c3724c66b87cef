// Flight start and the player's start positions: the per-flight reset, the statistics record,
// the player's aircraft set-up, its starts on a runway, at a latitude and longitude and in the
// air, the respawn after a rest on the deck, and the resettling of objects on new terrain.
#include "sim/flightstart.h"

#include <cstring>

#include "cockpit/hud.h"
#include "cockpit/panel.h"
#include "cockpit/screens.h"
#include "cockpit/views.h"
#include "core/angles.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/disramp.h"
#include "gfx/viewparams.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "render/modelformat.h"
#include "render/particles.h"
#include "render/trails.h"
#include "render/camera.h"
#include "render/view.h"
#include "render/worldrender.h"
#include "sim/camerapoint.h"
#include "sim/collscan.h"
#include "sim/eject.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simconst.h"
#include "sim/simhooks.h"
#include "sim/simworld.h"
#include "sim/storemodels.h"
#include "sim/throttle.h"
#include "sim/weapons.h"
#include "world/airports.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/worlddata.h"

// Brings the player's aircraft, held in object slot 0, into a known state and place for a flight,
// and books the flight's statistics when it ends. An air start records its mode, runs PlayerReset,
// which branches on that mode, and then shifts StartPoint. The runway and latitude-longitude
// starts compute StartPoint themselves and leave the reset to their caller. PlayerPlaceAtStart
// finally copies StartPoint into the object, so the mode must be set before the reset and the
// point before the placement. Calls into other modules go mostly through g_startOps and
// g_simWorldOps, whose entries are called without a null test.
const SimStartOps SimStartOpsOfOwners = {SIM_START_OPS(SIM_OPS_FILL)};
SimStartOps g_startOps = {SIM_START_OPS(SIM_OPS_FILL)};
int SimStartOpsInstall(const SimStartOps *ops) { return SimOpsInstall(g_startOps, ops, SimStartOpsOfOwners); }

StartPointRec StartPoint;
AirStartRecordRec AirStartRecord;
int16_t FlowStartHeading;
SkillLevelsRec SkillLevels;
uint8_t *CurrentStatsRecord = MissionStatsRecord;
CameraPointOffsetRec CameraPointOffset;
StartDisplayBytesRec StartDisplayBytes;
uint8_t FlowViewMode;
LatLongRecord FlowStartLatLong;
uint8_t MissionStatsRecord[MISSION_STATS_BYTES];
MissionSummaryRec MissionSummary;

enum : int32_t {
    PLAYER_TYPE_DEFAULT = 0x203,
    // A zone spans 45 of these, 1,509,949,440 in all, which still fits a signed 32-bit integer;
    // the region sums in PlayerStartAtRunway rely on that.
    HALF_DEGREE_FRACTION = 33554432,    // 2^25: half a degree of zone fraction
    REGIONS_PER_ZONE = 45,              // half-degree regions in a 22.5-degree zone
    RUNWAY_START_LIFT = 900,            // altitude units above the sampled runway
    LATLONG_START_ALTITUDE = 843776,    // about 4,600 feet
    LATLONG_START_HEADING = 480,
    AIR_START_SPEED = 480,
    ALTITUDE_LIMIT = 0x7FFF0000,
    THROTTLE_IDLE_COMMAND = 2048,       // 8 percent in 8.8
    THROTTLE_IDLE_PERCENT = 8,
    MAP_SECTOR_NONE = 0xFF,
    SEAT_LINK_START = 5120,
    MISSION_CONTROL_BYTE = 13,
    RESETTLE_BELOW = -4593,             // about 25 feet under the new ground
    RESETTLE_LOW_ALTITUDE = 3675,       // about 20 feet
    RESETTLE_GROUND_COUNTDOWN = 10,
    DECK_SPOT_DEFAULT = 1,
};

static MOBJ *Player(void) { return SimObjectSlot(0); }
// Mirrors a heading, as the full turn less the heading. A heading of 90 gives a full turn less 90;
// a heading of -90 first gives a full turn plus 90, which the last line brings back to 90.
static int16_t FacingOf(int32_t heading)
{
    // 0 stays 0; a full turn wraps to 0 as well.
    const int32_t h = heading == 0 ? 0 : kAngleFullTurn - heading;
    return (int16_t)(h >= kAngleFullTurn ? h - kAngleFullTurn : h);
}
// The side bit of the player's mission object (its side variable); side 0 without a record.
static uint8_t PlayerSideBit(const MOBJ *p)
{
    const uint8_t *rec = ObjectMissionRecord(p);
    if (!rec) return 0;
    return reinterpret_cast<const MissionObjectRecord *>(rec)->varSide ? FLAGS0_SIDE : 0;
}
static bool GameTypeThreeOrFour(void) { return FlowMode == 3 || FlowMode == 4; }
// The mode is held in two places, and both are written here so that they can't differ.
static void StartModeSet(uint8_t mode)
{
    FlowStartMode = mode;
    FlowSimMarks.startPosition = mode;
}
// The record is a plain byte array, so words are copied in and out with memcpy; a cast pointer
// would break the aliasing rules and could be misaligned.
static uint16_t StatsWord(int offset)
{
    uint16_t v;
    std::memcpy(&v, MissionStatsRecord + offset, sizeof v);
    return v;
}
static void StatsWordSet(int offset, uint16_t v) { std::memcpy(MissionStatsRecord + offset, &v, sizeof v); }

// ---- Start-up, flow reset and the flight start ---------------------------------------------

void SimDefaultsInit(void)
{
    EndRequest = 0;
    FlowSimMarks.crashReport = 0;
    FlowSimMarks.autoLandRequest = 0;
    StartDisplayBytes = {1, 1, 1};
    PlayerVehicleType = PLAYER_TYPE_DEFAULT;
    SimScaledConstantsInit();
}

// Unlike FlightStart, this points the view at the player's object in every case, even for a
// network client that is still looking for its host.
void FlightStateReset(void)
{
    CameraSelectors.outsideView = 0;
    ViewModesReset();
    CameraSelectors.viewSequence = -1;
    FlowSimMarks.firstFrames = 0;
    CurrentStatsRecord = MissionStatsRecord;
    g_viewCore.viewedObject = Player();
}

void FlightStart(void)
{
    // The g_simHooks entries are optional and tested before each call; the g_startOps entries are
    // not, so that table must be filled before a flight starts.
    if (g_simHooks.ViewWindowLetterbox) g_simHooks.ViewWindowLetterbox();
    g_startOps.StoreModelsBind();
    DisplayColourRampBuild(g_displayMode.current);
    // A client still looking for its host keeps the object it views now; everyone else starts on
    // their own aircraft.
    if (!(NetFlowFlags.client && LookingForHost)) g_viewCore.viewedObject = Player();
    PlayerLastWeapon = nullptr;
    if (g_simHooks.DetailTablesReset) g_simHooks.DetailTablesReset();
    CameraSelectors.cameraSelector[0] = 1;
    // The working level is taken afresh from the saved one, so a change made only to the current
    // level doesn't outlast the next flight start.
    SkillLevels.current = SkillLevels.saved;
    // The flow, view and HUD variables a flight starts from.
    FlightAltitudeLimit = ALTITUDE_LIMIT;
    AttitudeLossAltitudesSet();
    FlowSimMarks.startFailed = 0;
    PowerRequest = 0;
    g_startOps.ViewStateReset();
    WorldStepReset();
}

// ---- The statistics record -----------------------------------------------------------------

void MissionStatsSnapshot(void)
{
    // Only the low byte of the stored word counts: 0x0102 gives level 2. Both copies are set,
    // because FlightStart overwrites the current level with the saved one.
    const uint8_t skill = (uint8_t)StatsWord(MSTATS_AI_SKILL);
    SkillLevels.current = skill;
    SkillLevels.saved = skill;
}

void MissionStatsClear(void)
{
    std::memset(MissionStatsRecord, 0, sizeof MissionStatsRecord);
    StatsChangedLatch = 1;
}

// The count is a 16-bit word: after 65,535 it wraps to 0.
void MissionStatsDeathAdd(void) { StatsWordSet(MSTATS_DEATHS, (uint16_t)(StatsWord(MSTATS_DEATHS) + 1)); }
int MissionStatsDeaths(void) { return StatsWord(MSTATS_DEATHS); }

// Closes the books of one flight. The flight's seconds are added to the running total in the
// record, so a second call for the same flight would count them twice. Without a player or a
// mission record the score is 0.
void MissionStatsFinish(void)
{
    StatsChangedLatch = 0;
    const int32_t seconds = SimClock.flightSeconds;
    RunResultWord(RES_END_CLOCK) = seconds;
    uint32_t total;
    std::memcpy(&total, MissionStatsRecord + MSTATS_FLIGHT_TIME, sizeof total);
    total += (uint32_t)seconds;
    std::memcpy(MissionStatsRecord + MSTATS_FLIGHT_TIME, &total, sizeof total);
    const MOBJ *player = Player();
    const uint8_t *rec = player ? ObjectMissionRecord(player) : nullptr;
    const int32_t score = rec ? MissionObjectScore(reinterpret_cast<const MissionObjectRecord *>(rec)) : 0;
    RunResultWord(RES_PLAYER_OBJECT_WORD) = score;
    MissionSummary.score = score;
    // More hits than shots can only come from a counting fault: kept in range and reported.
    for (const auto &pair : RunResultPairs) {
        int32_t &fired = RunResultWord(pair[0]);
        int32_t &hits = RunResultWord(pair[1]);
        if (hits > fired) {
            hits = fired;
            DebugTrap();
        }
    }
}

// ---- Placement -----------------------------------------------------------------------------

void ObjectSetAttitude(MOBJ *obj, int16_t pitch, int16_t heading, int16_t roll)
{
    if (!obj) return;
    obj->pitch = pitch;
    obj->heading = heading;
    obj->roll = roll;
    const int16_t angles[3] = {pitch, heading, roll};
    for (int i = 0; i < 3; i++) {
        obj->previousAttitude[i] = angles[i];
        obj->netAttitude[i] = angles[i];
        obj->turnIncrements[i] = 0;
    }
    ObjectSetOrientation(obj, pitch, heading, roll);
}

// Copies StartPoint into the player's object; the caller must have filled it. The world
// coordinates are updated once all five position fields are in place. The angles stay as they are,
// but setting them again clears the turn increments.
void PlayerPlaceAtStart(void)
{
    MOBJ *p = Player();
    if (!p) return;
    p->positionX = StartPoint.x;
    p->altitude = StartPoint.altitude;
    p->positionZ = StartPoint.z;
    p->zoneX = StartPoint.zoneX;
    p->zoneZ = StartPoint.zoneZ;
    ObjectUpdateWorldCoords(p);
    ObjectSetAttitude(p, p->pitch, p->heading, p->roll);
}

// Turns an offset given in the axes of the air-start attitude into world axes and adds it to the
// start position. The matrix has 14 fraction bits, so an element of 16,384 is 1.0 and carries an
// offset of 1,000 over unchanged. The products are 64-bit to avoid overflow. The moved position is
// stored back into AirStartRecord, so a second call moves it further.
void PlayerStartOffset(int32_t x, int32_t y, int32_t z)
{
    Mat32 m;
    MatrixFromAnglesFixedC(AirStartRecord.pitch, AirStartRecord.heading, AirStartRecord.roll, &m);
    const int64_t in[3] = {x, y, z};
    int64_t out[3];
    for (int i = 0; i < 3; i++)
        out[i] = (m.e[3 * i] * in[0] + m.e[3 * i + 1] * in[1] + m.e[3 * i + 2] * in[2]) >> 14;
    StartPointRec &pos = AirStartRecord.position;
    // Adding the offset can cross a zone border, so fraction and zone are wrapped together and
    // must be stored as a pair. The altitude has no zone and is simply added.
    const ZoneFraction ew = WrapZoneEastWest((int64_t)pos.x + out[0], pos.zoneX);
    const ZoneFraction ns = WrapZoneNorthSouth((int64_t)pos.z + out[2], pos.zoneZ);
    pos.x = ew.fraction;
    pos.zoneX = ew.zone;
    pos.z = ns.fraction;
    pos.zoneZ = ns.zone;
    pos.altitude = (int32_t)(pos.altitude + out[1]);
    StartPoint = pos;
}

// Returns 0 when the start point was set, and 1 when the runway or its airport wasn't found; then
// startFailed is -1 and the aircraft hasn't been moved. The place index is stored before the
// lookup, so it names the requested runway even after a failure.
int PlayerStartAtRunway(int32_t runway)
{
    FlowSimMarks.startPlaceIndex = runway;
    const RunwayRecord *rw = g_simWorldOps.RunwayAt(runway);
    if (rw) {
        // Centres the scenery on the runway's region, eight columns to a region: region 100 gives
        // column 804. The update comes before the airport lookup and the ground sample, which are
        // made for that area.
        g_viewParams.eyeColumnX = rw->regionColumn * 8 + 4;
        g_viewParams.eyeColumnZ = rw->regionRow * 8 + 4;
        g_simWorldOps.UpdateSceneryDbaseLocked();
    }
    const AirportRecord *airport = rw ? g_simWorldOps.RunwayAirport(runway) : nullptr;
    if (!airport) {
        DebugMsgInt(0, 0, "ERROR: CAN'T INITIALIZE AT RUNWAY: ", runway);
        FlowSimMarks.startFailed = -1;
        return 1;
    }
    // The quotient is the zone and the remainder the place inside it: region column 100 gives zone
    // 2 and remainder 10, so x starts at 10 * 2^25 = 335,544,320 before the threshold's offset is
    // added.
    StartPoint.zoneX = (uint8_t)(rw->regionColumn / REGIONS_PER_ZONE);
    StartPoint.zoneZ = (uint8_t)(rw->regionRow / REGIONS_PER_ZONE);
    // The threshold on the ground where its patches are drawn, not the record's east-west distance.
    StartPoint.x = (uint32_t)((rw->regionColumn % REGIONS_PER_ZONE) * HALF_DEGREE_FRACTION +
                              AirportEndOffsetX(airport, rw->regionRow, 0));
    StartPoint.z = (uint32_t)((rw->regionRow % REGIONS_PER_ZONE) * HALF_DEGREE_FRACTION + airport->end1Z);
    const int32_t ground = g_simWorldOps.GetGroundHeight((int32_t)StartPoint.x, (int32_t)StartPoint.z,
                                                         StartPoint.zoneX, StartPoint.zoneZ, nullptr);
    StartPoint.altitude = ground + RUNWAY_START_LIFT;
    PlayerPlaceAtStart();
    // Comes after the placement, which keeps the aircraft's old angles. Both calls accept a
    // missing player, so the function returns 0 in that case too.
    ObjectSetAttitude(Player(), 0, FacingOf(airport->heading), 0);
    return 0;
}

void PlayerStartAtLatLong(void)
{
    MOBJ *p = Player();
    if (!p) return;
    ObjectSetAttitude(p, 0, LATLONG_START_HEADING, 0);
    ZoneOffset ew, ns;
    LatLongRecordToZone(&FlowStartLatLong, &ew, &ns);
    StartPoint = {(uint32_t)ew.offset, LATLONG_START_ALTITUDE, (uint32_t)ns.offset, ew.zone, ns.zone};
    // The power is a percentage, stored whole in the position and in 8.8 in the command: 50
    // becomes 12,800 and 80 becomes 20,480.
    const int8_t power = p->type == PLAYER_TYPE_DEFAULT ? 50 : 80;
    p->throttleCommand = (int16_t)(power * 256);
    p->throttlePosition = power;
    PlayerPlaceAtStart();
}

// The air start from PlayerReset on: shared by both entries.
static void AirStartFromReset(void)
{
    PlayerReset();
    g_startOps.LandingAidUpdate();
    MOBJ *p = Player();
    if (!p) return;
    AirStartRecord.position = StartPoint;
    AirStartRecord.pitch = 0;
    AirStartRecord.heading = FlowStartHeading;
    AirStartRecord.roll = 0;
    // The aircraft gets the mirrored heading, while the offset matrix in PlayerStartOffset uses
    // FlowStartHeading as it stands.
    p->heading = FacingOf(FlowStartHeading);
    PlayerStartOffset(AIR_START_OFFSET_X, AIR_START_OFFSET_Y, AIR_START_OFFSET_Z);
    p->altitude = StartPoint.altitude;
    // The scaled speed must fit 16 bits: a shift of 6 gives 30,720, and a larger one would
    // overflow. All three speed fields get the same value.
    const int16_t speed = (int16_t)(AIR_START_SPEED << WorldScaleShift);
    p->commandedSpeed = speed;
    p->speed = speed;
    p->airspeed = speed;
    p->pitch = 0;
    p->roll = 0;
    // Must run before the velocity is computed, because it rebuilds the orientation read there.
    // The shift by 6 leaves the velocity with 8 more fraction bits than the speed: an element of
    // 16,384 and a speed of 480 give 122,880, which is 480 * 256.
    ObjectSetAttitude(p, 0, p->heading, 0);
    // Along the nose: the body z axis is the third column of the orientation.
    for (int i = 0; i < 3; i++) p->velocity[i] = (int32_t)(((int64_t)speed * p->orientation[3 * i + 2]) >> 6);
    p->Flags2 &= (uint8_t)~FLAGS2_ON_GROUND;
    p->Flags4 &= (uint8_t)~(FLAGS4_CATAPULT_HOLD | FLAGS4_CONTACTS_FILLED | FLAGS4_PLACEMENT_MARK);
    p->Flags6 |= FLAGS6_STARTED;
    p->Flags6 &= (uint8_t)~FLAGS6_WHEEL_BRAKES;
    // PlayerReset has just extended the gear. Game types 3 and 4 retract it again; in the others
    // it stays down, and the hook is lowered as well if the last start place was the deck, the
    // type is one of three and the hook is still up.
    if (GameTypeThreeOrFour()) {
        g_startOps.GearRetract(p);
    } else {
        StartDisplayBytes.gear = 1;
        const bool hookAircraft = p->type == 0x200 || p->type == 0x202 || p->type == 0x203;
        const bool hookUp = !(p->parts[PART_TAIL_HOOK].state & PART_STATE_DOWN);
        if (FlowSimMarks.startPlaceIndex == START_RUNWAY_DECK && hookAircraft && hookUp) {
            g_startOps.PartGroupCSet(p);
            StartDisplayBytes.hook = 1;
        }
    }
    StartDisplayBytes.stores = 1;
    PlayerPlaceAtStart();
}

void PlayerStartAir(void)
{
    g_startOps.ParticlesFreeAll();
    StartModeSet(START_MODE_AIR);
    AirStartFromReset();
}

// Differs from PlayerStartAir in the recorded mode and in leaving the particles alone.
void PlayerStartAirDefault(void)
{
    StartModeSet(START_MODE_AIR_DEFAULT);
    AirStartFromReset();
}

// ---- The player's aircraft -----------------------------------------------------------------

void PlayerAircraftInit(void)
{
    MOBJ *p = Player();
    if (!p) return;
    g_startOps.ObjectCollisionInit(p);
    // Clears eleven bytes from Flags0 on, so it depends on the order of the members in MOBJ. The
    // flags the aircraft needs are set again further down and must stay after this line.
    std::memset(&p->Flags0, 0, 11);
    p->throttleCommand = 0;
    p->throttlePosition = 0;
    p->commandedSpeed = p->speed = p->airspeed = 0;
    std::memset(p->velocity, 0, sizeof p->velocity);
    p->sinkRate = 0;
    p->speedFromPitch = 0;
    p->pitchRate = p->yawRate = p->rollRate = 0;
    p->pitchCommand = p->yawCommand = p->rollCommand = 0;
    std::memset(p->steeringWords, 0, sizeof p->steeringWords);
    p->brakingRate = 0;
    p->dragAccumulator = 0;
    p->controlRequest = 0;
    p->lifetime = 0;
    p->timer = 0;
    p->secondTimer = 0;
    p->throttleCommand = THROTTLE_IDLE_COMMAND;
    p->throttlePosition = THROTTLE_IDLE_PERCENT;
    p->Flags1 &= (uint8_t)~FLAGS1_FALLING;
    std::memset(p->steeringVector, 0, sizeof p->steeringVector);
    p->mapViewCache[0] = MAP_SECTOR_NONE;
    p->seatLinkOrTurnLimit = SEAT_LINK_START;
    p->Flags0 |= FLAGS0_AI_PILOTED;
    p->Flags1 |= FLAGS1_FLYING;
    p->Flags9 |= FLAGS9_CREW_CONTROLLED;
    g_startOps.ObjectTrailRelease(p);
    PlayerTargetClear();
    // The air-start modes end here; the mission mode and any mode above START_MODE_AIR_DEFAULT go
    // on to the mission set-up.
    if (FlowStartMode != START_MODE_MISSION && FlowStartMode <= START_MODE_AIR_DEFAULT) return;
    // A mission start: the player as its mission gives it.
    g_startOps.MissionResetPlayerFuel();
    if (FlowMode != 4 && FlowMode != 8) g_startOps.MissionLoadPlayerStores();
    // A plain assignment, not an OR: every other bit of Flags0 and, on the next line, of Flags1 is
    // dropped. The side comes from the mission record.
    p->Flags0 = (uint8_t)(FLAGS0_ACTIVE | FLAGS0_AI_PILOTED | PlayerSideBit(p));
    p->Flags1 = FLAGS1_FLYING;
    p->Flags6 &= (uint8_t)~FLAGS6_STARTED;
    p->throttleCommand = THROTTLE_IDLE_COMMAND;
    p->selectedWeaponClass = 0;
    p->aiControlBits = MISSION_CONTROL_BYTE;
    p->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
}

uint8_t *PlayerModelFind(uint32_t vehicleType, MOBJ *obj) { return FindObjectModel(vehicleType, 0, obj); }

void PlayerModelInitStub(void) {}

// Gives 0 on success and -1 without a player or a model. PlayerReset doesn't test the result and
// goes on after a failure. The size class is read from the model's own header, so it changes
// together with the handle.
int PlayerModelInit(void)
{
    MOBJ *p = Player();
    if (!p) return -1;
    p->type = PlayerVehicleType;
    uint8_t *model = g_startOps.PlayerModelFind(PlayerVehicleType, p);
    if (!model) {
        // The previous model stays.
        DebugTrap();
        return -1;
    }
    p->modelHandle = ModelHandleOf(model);
    p->sizeClass = model[MODEL_HDR_SCALE];
    return 0;
}

void PlayerReset(void)
{
    FlowViewMode = FLOW_VIEW_MODE_RESET;
    g_startOps.ViewZoomReset();
    FlightBits &= (uint8_t)~FLIGHT_BIT_RUNNING;
    // Must come before PlayerAircraftInit, which reads the mode: game types 3 and 4 therefore skip
    // its mission part, and a default air start becomes a plain one.
    if (GameTypeThreeOrFour()) StartModeSet(START_MODE_AIR);
    MissionSummary = {};
    CameraSelectors.viewSequence = -1;
    PlayerAircraftInit();
    PlayerModelInit();
    // The reset forgets the player's ejection seats.
    PlayerSeat = 0;
    PlayerSecondSeat = 0;
    MOBJ *p = Player();
    if (!p) return;
    // Replaces the idle throttle that PlayerAircraftInit set: 0 outside the air starts, 30 or 39
    // percent in them. Game types 3 and 4 add half again in whole numbers, giving 45 or 58. The
    // type is compared after PlayerModelInit, which sets it.
    int32_t power = 0;
    if (FlowStartMode == START_MODE_AIR || FlowStartMode == START_MODE_AIR_DEFAULT)
        power = p->type == PLAYER_TYPE_DEFAULT ? 30 : 39;
    if (GameTypeThreeOrFour()) power += power / 2;
    p->throttleCommand = (int16_t)(power * 256);
    p->throttlePosition = (int8_t)power;
    p->Flags0 = (uint8_t)((p->Flags0 & ~FLAGS0_SIDE) | FLAGS0_ACTIVE | FLAGS0_SMOKE_TRAIL |
                          PlayerSideBit(p));
    p->Flags1 &= (uint8_t)~(FLAGS1_DESTROYED | FLAGS1_EXPLODING);
    p->Flags3 &= (uint8_t)~(FLAGS3_HOOK_DOWN | FLAGS3_AI_FLOWN | FLAGS3_ATTACHMENT);
    p->Flags2 &= (uint8_t)~FLAGS2_AFTERBURNER;
    p->Flags4 &= (uint8_t)~(FLAGS4_OVER_WATER | FLAGS4_CATAPULT_HOLD | FLAGS4_CONTACTS_FILLED |
                            FLAGS4_PLACEMENT_MARK);
    p->Flags5 &= (uint8_t)~0x07;
    g_startOps.GearExtend(p);
    g_startOps.PartGroupBSet(p);
    PowerRequest = 0;
    g_startOps.ViewStateReset();
    PanelFlowVariables.redrawCount = 3;
    g_startOps.PartGroupCClear(p);
}

void PlayerReset_Regs(void) { PlayerReset(); }
void PlayerResetStub(void) {}

// Tries the player's deck spot first and is done when that call returns 0. Otherwise it falls back
// on runway 0, and gives up if that start fails too. A missing record or a spot of 0 or less means
// spot 1.
void PlayerRespawn(void)
{
    g_startOps.ScreenStateReset();
    FlowViewMode = FLOW_VIEW_MODE_RESET;
    MOBJ *p = Player();
    if (!p) return;
    const uint8_t *rec = ObjectMissionRecord(p);
    int spot = rec ? reinterpret_cast<const MissionObjectRecord *>(rec)->deckSpot : 0;
    if (spot <= 0) spot = DECK_SPOT_DEFAULT;
    if (g_startOps.ScriptSetPosDeck(p, spot) == 0) return;
    FlowSimMarks.startPlaceIndex = 0;
    if (PlayerStartAtRunway(0) != 0) return;
    g_startOps.ScriptSetPosRunway(p, 0, 0, 0, 0, 0);
}

// ---- New terrain, the camera point and the briefing map ------------------------------------

void ObjectsReseatOnTerrain(void)
{
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (!obj || !(obj->Flags0 & FLAGS0_ACTIVE)) continue;
        // Saved before SetObjectOnTerrain, so that the correction and the low-altitude test below
        // work from the value before the call.
        const int32_t oldAltitude = obj->altitude;
        if (!g_simWorldOps.SetObjectOnTerrain(obj)) continue;
        // Only objects well under the new ground are lifted. With an old altitude of 1,000 and
        // ground at 11,000 the height is -10,000, and the formula gives 2,000 + 10,000 = 12,000:
        // the old 1,000 above the new ground. The doubling is done in 64 bits.
        if (obj->heightAboveGround > RESETTLE_BELOW) continue;
        // The old altitude now counts above the new ground.
        obj->altitude = (int32_t)(2 * (int64_t)oldAltitude - obj->heightAboveGround);
        // Objects that stood on the ground or were very low are made ready for contact again;
        // higher ones keep their gear as it is.
        if ((obj->Flags2 & FLAGS2_ON_GROUND) || oldAltitude <= RESETTLE_LOW_ALTITUDE) {
            g_startOps.GearExtend(obj);
            obj->groundContactCountdown = RESETTLE_GROUND_COUNTDOWN;
        }
    }
}

void CameraPointFromPlayer(void)
{
    const MOBJ *p = Player();
    if (!p) return;
    const CameraPointRecordRec &c = CameraPointRecord;
    // The zone difference is turned into fraction units before the fractions are subtracted, so
    // borders don't matter: a player at fraction 100, one zone beyond a camera point that lies 50
    // short of its zone's end, is 150 away. The sum is 64-bit but is stored in 32 bits, so the two
    // must be near each other.
    const int64_t dx = ((int64_t)p->zoneX - (int64_t)c.zoneX) * kZoneWidth + p->positionX - (int64_t)c.x;
    const int64_t dz = ((int64_t)p->zoneZ - (int64_t)c.zoneZ) * kZoneWidth + p->positionZ - (int64_t)c.z;
    CameraPointOffset.x = (int32_t)dx;
    // The altitude difference is divided by 256, rounding toward zero, while x and z keep their
    // full units.
    CameraPointOffset.altitude = (p->altitude - c.altitude) / 256;
    CameraPointOffset.z = (int32_t)dz;
}

void BriefingMapStepA(void) {}
void BriefingMapStepB(void) {}
