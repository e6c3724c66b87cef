// Simulation loop services. Not built yet: every step does nothing; start-up sets the
// player's vehicle type.
#include "sim/simloop.h"

#include <cstddef>

uint8_t FlightBits;
uint16_t PlayerVehicleType;
uint8_t WorldScaleShift;
uint8_t NetObjectFlag;

void SimFrame(void) {}
void PlayerAdjustRequestUpdate(void) {}
void TimedCallbacksStep(void) {}
void ObjectLoopStep(void) {}
void ProjectilesStep(void) {}
void PodAimPointUpdate(void) {}
void ProjectileHitsResolve(void) {}
void ProjectileTableTidy(void) {}
void SimDefaultsInit(void) { PlayerVehicleType = 0x203; }
void FlightStart(void) {}
void FlightStateReset(void) {}
void ObjectTablesClear(void) {}
void MissionStatsSnapshot(void) {}
void MissionStatsClear(void) {}
void MissionStatsFinish(void) {}
void ColourRampOffsetCopy(void) {}
int ViewedObjectCategory(void) { return -1; }
uint16_t ViewedObjectType(void) { return 0xFFFF; }
int8_t MissionOutcome;
int8_t EndRequest;
int8_t EndRequestDelay = -1;
int8_t OutcomeScreenDelay;
uint8_t PlayerStateByte;
void ViewCameraSweep(void) {}

uint8_t *ObjectTableBase;
MOBJ *SimObjectSlot(int slot)
{
    if (!ObjectTableBase || slot < 0 || slot >= OBJECT_TABLE_SLOTS) return nullptr;
    return reinterpret_cast<MOBJ *>(ObjectTableBase + (size_t)slot * 2048);
}
int ObjectsNoneGroundStarted(void) { return 1; }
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
