// Simulation loop services. Not built yet: every step does nothing; start-up sets the
// player's vehicle type. The viewed object's category and type are read from its record.
#include "sim/simloop.h"

#include <cstddef>

#include "core/flowstate.h"
#include "core/viewcore.h"
#include "sim/mobj.h"

uint8_t FlightBits;
uint16_t PlayerVehicleType;
uint8_t WorldScaleShift = 1;
uint8_t NetObjectFlag;

void SimFrame(void) {}
void PlayerAdjustRequestUpdate(void) {}
void TimedCallbacksStep(void) {}
void ObjectLoopStep(void) {}
void ProjectilesStep(void) {}
void PodAimPointUpdate(void) {}
void ProjectileHitsResolve(void) {}
void ProjectileTableTidy(void) {}
void ProjectilesClear(void) {}
void SimDefaultsInit(void) { PlayerVehicleType = 0x203; }
void FlightStart(void) {}
void FlightStateReset(void) {}
void MissionStatsSnapshot(void) {}
void MissionStatsClear(void) {}
void MissionStatsFinish(void) {}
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
void ViewCameraSweep(void) {}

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
void PlayerStartAir(void) {}
void PlayerStartAirDefault(void) {}
void PlayerReset(void) {}
void PlayerResetStub(void) {}
FlowSimMarksRec FlowSimMarks = {0, 0, 0, 0, -1, 9999, 0, 0};
uint8_t FlightBits2;
uint16_t FlightStatusWord;
uint8_t MissionStatsRecord[MISSION_STATS_BYTES];
static uint16_t s_missionDeaths;
void MissionStatsDeathAdd(void) { s_missionDeaths++; }
int MissionStatsDeaths(void) { return s_missionDeaths; }
