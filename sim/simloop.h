// Simulation loop services: the steps of the simulation block the frame step repeats, the
// projectile post steps, flight start and reset, the mission statistics, and the flight
// variables the core reads and writes.
#pragma once
#include <cstdint>

// The steps of the simulation block, in the order the frame step runs them.
void SimFrame(void);
void PlayerAdjustRequestUpdate(void);
void TimedCallbacksStep(void);
void ObjectLoopStep(void);
void ProjectilesStep(void);
void PodAimPointUpdate(void);
// The projectile-table post steps after the simulation block.
void ProjectileHitsResolve(void);
void ProjectileTableTidy(void);
// Zeroes the projectile table (flight start, object-table clearing).
void ProjectilesClear(void);

// Start-up defaults of the simulation flags (player vehicle type 0x203).
void SimDefaultsInit(void);
void FlightStart(void);
void FlightStateReset(void);
// Zeroes the object table and its companion tables, the situation records and the wreck
// marks, then the projectile table and the trail records (sim/objtable.cpp).
void ObjectTablesClear(void);
void MissionStatsSnapshot(void);
void MissionStatsClear(void);
void MissionStatsFinish(void);
// Copies the cockpit colour ramp of the applied cockpit kind.
void ColourRampOffsetCopy(void);

// Flight bits: 0x40 the flight runs (the clock counts flight seconds), 0x10 a started flight.
enum : uint8_t { FLIGHT_BIT_STARTED = 0x10, FLIGHT_BIT_RUNNING = 0x40 };
extern uint8_t FlightBits;
// The player's vehicle type word (0x203 after SimDefaultsInit).
extern uint16_t PlayerVehicleType;
// 0..2: speeds, distances and the scaled constants are shifted left by it; 1 in this program.
extern uint8_t WorldScaleShift;
// 1 when the game is hosted or joined and the flow holds no net step (set by the frame step).
extern uint8_t NetObjectFlag;

// The viewed object's category and vehicle type word; -1 and 0xFFFF when no object is viewed.
int ViewedObjectCategory(void);
uint16_t ViewedObjectType(void);

// Non-zero while the flow runs a normal flight (flow mode 1, not a replay or a menu); it then
// also raises the results latch. Statistics, hit flags and kill credits are kept only then.
int IsNormalFlightMode(void);
// The results latch: 1 once the flight's statistics changed; the flow clears it when it
// closes the statistics.
extern uint8_t StatsChangedLatch;

// Requests of the world step to the flow: MissionOutcome -1 achieved, -2 lost, -3 landed
// after a loss, -4 landed, -18 belly landing, -19 water landing (the flow writes -16 and the
// acknowledged values); EndRequest 1/-1 menu, 2 bail-out ended, 3 outcome reached, acted on
// once EndRequestDelay is below 0; the outcome screen's delay in seconds.
extern int8_t MissionOutcome;
extern int8_t EndRequest;
extern int8_t EndRequestDelay;
extern int8_t OutcomeScreenDelay;
// Player-state byte: bit 0 set by the object step; bit 3 (8) a free flight from the menu.
extern uint8_t PlayerStateByte;
// Runs the external camera update while its sweep flag is set.
void ViewCameraSweep(void);

// ---- The object table and the flight services the game flow calls ----------------------
struct MOBJ;
enum : int { OBJECT_TABLE_SLOTS = 128 };
// The object table: 128 records of 2,048 bytes, null while no table exists.
extern uint8_t *ObjectTableBase;
// The object record of a table slot (0 = the player); null while no table exists or for a
// slot outside the table.
MOBJ *SimObjectSlot(int slot);
// 1 when no active object is still being placed on a deck or runway spot (wheel brakes on
// and not yet on the ground), else 0 (sim/objtable.cpp).
int ObjectsNoneGroundStarted(void);
// The player's starts: in the air (start modes 2 and 3), in the air near its mission start,
// reset on the ground (and its empty entry).
void PlayerStartAir(void);
void PlayerStartAirDefault(void);
void PlayerReset(void);
void PlayerResetStub(void);

// Bytes and words of the object simulation that the flow sets or tests.
struct FlowSimMarksRec {
    uint8_t crashReport;        // the crash-report marker
    uint8_t autoLandRequest;    // 1: fly the player home and land
    uint8_t firstFrames;        // first in-flight frames of the zone update
    int16_t startPosition;      // the player's start-position word
    int32_t startPlaceIndex;    // the player's start runway or deck; negative for none
    int32_t homeBaseDistance;   // to the home base (9999 when none)
    int32_t bailoutValue;       // the bail-out height value, compared with 0x3c000
    uint8_t bailoutResult;      // the bail-out result byte
};
extern FlowSimMarksRec FlowSimMarks;
// The second flight-bits byte (bit 0 cleared after a death) and the flight status word.
extern uint8_t FlightBits2;
extern uint16_t FlightStatusWord;

// The 404-byte mission statistics record and the offsets the flow writes.
enum : int {
    MISSION_STATS_BYTES = 404,
    MSTATS_SELECTION = 0,        // written by the menu
    MSTATS_LAST_MISSION = 6,     // the last mission completed
    MSTATS_LAST_RATING = 7,
    MSTATS_COUNTER12 = 12,       // cleared when an objective is achieved
    MSTATS_PER_MISSION = 0x12,   // one byte per mission number
    MSTATS_COMPLETED = 0x90,     // 16-bit count of completed missions
};
extern uint8_t MissionStatsRecord[MISSION_STATS_BYTES];
// Adds one death of the player to the record, and reads the count back.
void MissionStatsDeathAdd(void);
int MissionStatsDeaths(void);
