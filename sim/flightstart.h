// Flight start and the player's start positions: the per-flight reset of the simulation's
// variables, the statistics record's snapshot, clearing and closing, the player's aircraft
// set-up and its starts on a runway, at a latitude and longitude or in the air behind a
// start point, the respawn, and the resettling of objects on newly loaded terrain. Owns the
// start point, the air-start record, the skill bytes and g_startOps. The entry points the
// game flow calls are declared in sim/simloop.h.
#pragma once
#include <cstdint>

#include "core/worldpos.h"
#include "sim/opstable.h"
#include "sim/simloop.h"

struct MOBJ;

// The services of other modules the flight start calls, in one table filled with the
// owners' functions (a test installs a recording set whole and puts the owners' back).
#define SIM_START_OPS(X)                                         \
    X(StoreModelsBind, void, (void))                            \
    X(GearExtend, void, (MOBJ * obj))                           \
    X(GearRetract, void, (MOBJ * obj))                          \
    X(PartGroupBSet, void, (MOBJ * obj))                        \
    X(PartGroupCSet, void, (MOBJ * obj))                        \
    X(PartGroupCClear, void, (MOBJ * obj))                      \
    X(ObjectCollisionInit, void, (MOBJ * obj))                  \
    X(ObjectTrailRelease, void, (MOBJ * obj))                   \
    X(ParticlesFreeAll, void, (void))                           \
    X(MissionResetPlayerFuel, void, (void))                     \
    X(MissionLoadPlayerStores, void, (void))                    \
    X(ScriptSetPosDeck, int, (MOBJ * obj, int spot))            \
    X(ScriptSetPosRunway, void, (MOBJ * obj, int32_t runway, int end, int32_t zOffset, int32_t xOffset, int32_t heading)) \
    X(LandingAidUpdate, void, (void))                           \
    X(ViewZoomReset, void, (void))                              \
    X(ViewStateReset, void, (void))                             \
    X(ScreenStateReset, void, (void))                           \
    X(PlayerModelFind, uint8_t *, (uint32_t vehicleType, MOBJ * obj))

struct SimStartOps {
    SIM_START_OPS(SIM_OPS_SLOT)
};
extern const SimStartOps SimStartOpsOfOwners;
extern SimStartOps g_startOps;
int SimStartOpsInstall(const SimStartOps *ops);

// The model of a vehicle type from the model lists (as the mission's objects find theirs);
// null when the type has none.
uint8_t *PlayerModelFind(uint32_t vehicleType, MOBJ *obj);

// A world position the start routines fill and PlayerPlaceAtStart copies into slot 0.
struct StartPointRec {
    uint32_t x;        // east-west zone fraction
    int32_t altitude;
    uint32_t z;        // north-south zone fraction
    uint8_t zoneX, zoneZ;
};
extern StartPointRec StartPoint;
// The reference of an air start: a position and its attitude (pitch and roll 0, the start
// heading); the start offset is turned by its angles.
struct AirStartRecordRec {
    StartPointRec position;
    int16_t pitch, heading, roll;
};
extern AirStartRecordRec AirStartRecord;
// The flow's start heading word (AngleUnits) that the air start faces, and its packed
// latitude and longitude of a start at a point.
extern int16_t FlowStartHeading;
extern LatLongRecord FlowStartLatLong;
// The cockpit's display bytes: the gear, the hook and the stores (1 at start-up; an air start
// raises them).
struct StartDisplayBytesRec {
    uint8_t gear, hook, stores;
};
extern StartDisplayBytesRec StartDisplayBytes;
// The flow's view mode byte: 3 after the player's reset or respawn.
enum : uint8_t { FLOW_VIEW_MODE_RESET = 3 };
extern uint8_t FlowViewMode;

// Start modes (FlowStartMode, core/flowstate.h) and start runway values
// (FlowSimMarks.startPlaceIndex).
enum : uint8_t { START_MODE_OTHER = 0, START_MODE_MISSION = 1, START_MODE_AIR = 2, START_MODE_AIR_DEFAULT = 3 };
enum : int32_t { START_RUNWAY_NONE = -2, START_RUNWAY_DECK = -1 };

// The AI skill level of the flight (0..3) and the copy the flight start puts back.
struct SkillLevelsRec {
    uint8_t current;
    uint8_t saved;
};
extern SkillLevelsRec SkillLevels;
// The flight start clears the player's last launched weapon (PlayerLastWeapon, sim/weapons.h).
// The statistics record the flow currently counts into (the mission statistics record).
extern uint8_t *CurrentStatsRecord;

// The air start's offset behind and above the start point (body axes: x, up, z).
enum : int32_t {
    AIR_START_OFFSET_X = 0x396CA0 >> 8,
    AIR_START_OFFSET_Y = 0x35D5D60 >> 8,
    AIR_START_OFFSET_Z = (int32_t)0xE263FD80 >> 8,
};
static_assert(AIR_START_OFFSET_X == 14700 && AIR_START_OFFSET_Y == 220509 && AIR_START_OFFSET_Z == -1940483);

// 0 on success; 1 for an index outside the runway table or a runway without its airport (the
// error line, and the flow's start marked failed).
int PlayerStartAtRunway(int32_t runway);
// The start point moved by the body offset turned by the air-start record's angles, with zone
// wrap; the record takes the new position.
void PlayerStartOffset(int32_t x, int32_t y, int32_t z);
// Slot 0 takes the start point and its attitude is applied again.
void PlayerPlaceAtStart(void);
// The three attitude words and their two copies, the attitude work words zeroed and the
// orientation matrices rebuilt.
void ObjectSetAttitude(MOBJ *obj, int16_t pitch, int16_t heading, int16_t roll);
// The player's type and model: 0, or -1 (an internal error) when the type has no model.
int PlayerModelInit(void);
void PlayerModelInitStub(void);
// The register-preserving entry of PlayerReset.
void PlayerReset_Regs(void);
// The two routines of the briefing map page; they do nothing.
void BriefingMapStepA(void);
void BriefingMapStepB(void);

// The player's offset from the camera point (x and z in zone fractions, the altitude / 256),
// kept for the view.
struct CameraPointOffsetRec {
    int32_t x, altitude, z;
};
extern CameraPointOffsetRec CameraPointOffset;
void CameraPointFromPlayer(void);

// Offsets of the statistics record that this module reads and writes.
enum : int {
    MSTATS_AI_SKILL = 2,     // 16-bit, 0..3
    MSTATS_DEATHS = 4,       // 16-bit count of the player's deaths
    MSTATS_FLIGHT_TIME = 8,  // 32-bit, seconds of flight accumulated
};
