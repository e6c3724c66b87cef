// Simulation loop: the steps of the simulation pass that the frame step repeats, the world
// step with the mission scripts, the object loop and the end-of-flight decision, the
// once-a-second countdowns of all objects and the player's power request. Also the projectile
// post steps, flight start and reset, the mission statistics and the flight variables the
// core reads and writes. Owns the current-object convention of the per-object routines.
#pragma once
#include <cstdint>

struct MOBJ;
struct SituationRecord;

// ---- The simulation pass, in the order the frame step runs its steps --------------------
// The player's power request through the throttle-key bits (only while the flight runs, not
// paused, in flow modes 1, 2, 3, 4, 5, 10, 14 and 16).
void PlayerAdjustRequestUpdate(void);
// The viewed object's altitude and airspeed readouts (ViewedReadouts).
void ViewedObjectReadoutUpdate(void);
void TimedCallbacksStep(void);
void ProjectilesStep(void);
// The ground-detail step, the world step, the network's periodic tasks, then the camera.
void SimFrame(void);
// The targeting pod's per-pass upkeep of its aim point (sim/pod.cpp).
void PodAimPointUpdate(void);
// The projectile-table post steps after the simulation block.
void ProjectileHitsResolve(void);
void ProjectileTableTidy(void);
// Zeroes the projectile table (flight start, object-table clearing).
void ProjectilesClear(void);

// The displays' values of the viewed object: feet above sea level (above the ground when the
// altimeter is set to ground; never negative) and its airspeed in readout units.
struct ViewedReadoutsRec {
    int32_t altitudeFeet;
    int32_t airspeed;
};
extern ViewedReadoutsRec ViewedReadouts;

// ---- The world step ------------------------------------------------------------------------
// One world step: the counter, the attacker recount, the mission scripts, the designated
// object, the object loop; unless paused the ground sites and the end-of-flight decision.
void WorldStep(void);
// Counted once per world step (1 to 4 a frame); the AI's fire window and think ticks read it.
// The renderer's count of drawn frames is WorldFrameCounter (gfx/scenestate.h).
extern uint32_t WorldStepCounter;
// The designated point and the pod's aim point follow the designated object of the table.
void DesignatedObjectTrack(void);
// Once per qualifying second (the sim clock's whole seconds modulo 4 equal 1), every mission
// object's attacker count is counted again from 0.
void AttackerRecount(void);
extern uint8_t AttackerRecountLatch;
// The end of the flight for the player: the mission's verdict, a stop on the ground, at rest
// on the carrier or an airfield; writes MissionOutcome, OutcomeScreenDelay, the run result
// and the end sequence request. Only on a single-player machine or the host.
void EndOfFlightDecision(void);
// Set by a mission end that came from an event; the decision clears it while the flight runs.
extern uint8_t EndByEventFlag;
// The camera sweep of the outside views: up to 10 rounds of the camera update and the view
// step while the camera collides (EyeGroundFlags, world/world.h).
void ViewCameraSweep(void);

// ---- The object loop -------------------------------------------------------------------------
// Every active object thinks, fires and moves once: the carrier first, then the player, then
// slots 1..127. While paused only the moving parts and the world coordinates are refreshed.
void ObjectsSimulateAll(void);
// The current object of the per-object routines: its record, its byte offset in the table
// (slot x 2048; 0 for the player and while no loop runs) and its mission object's situation
// record (the first record for the player).
extern MOBJ *CurrentObject;
extern uint32_t CurrentSlotOffset;
extern SituationRecord *CurrentSituation;
// The aircraft carrier (the mission's first object of type 0x400), simulated before all
// others so that the aircraft on its deck move with it; null when there is none.
extern MOBJ *CarrierObject;
// The rotating cursor over the local aircraft and ships that the collision scan favours.
extern MOBJ *CollisionFocusObject;
// Zeroed at the start of every object loop: the player and the objects the think step counts,
// and the objects the AI thinks about.
extern uint32_t ObjectsSimulatedCount;
extern uint32_t ObjectsThoughtCount;
// Set when a fire was started by the player's fire key or the AI; the launch consumes it.
extern uint8_t FireByCommandLatch;
// Once a second: the lifetime countdown, then the placement grace countdown, of all 128 slots
// (they go below 0).
void ObjectsLifetimeTick(void);
void ObjectsGraceTick(void);
// The two timer words, the lifetime and the counter byte of every slot, and the two timer
// words of every wreck mark, become 0 (on the flight bits' counters-reset request).
void ObjectsCountersReset(void);
// The player's target is dropped once its object is no longer active.
void PlayerTargetLostCheck(void);
void PlayerTargetClear(void);
// The over-load warning (code 8) once per excursion of the player's folded pitch rate to 76.
void PlayerLoadCheck(void);
// The player's ejection step, then the explosion cue of a destroyed player.
void PlayerEjectAndDestroyStep(void);
// The over-load warning hook; empty.
void PlayerOverloadWarning(int code);
// Puts the world step's variables in their flight-start state (the flight start runs it).
void WorldStepReset(void);

// The power request in percent of the throttle (keys and the flight start set it; 0 none
// pending, a negative request means 0 percent); the power request step moves the throttle
// toward it and clears it on arrival.
extern int8_t PowerRequest;

// Start-up defaults of the simulation flags (player vehicle type 0x203) and the base values
// of the simulation's scaled constants.
void SimDefaultsInit(void);
// Prepares a flight; among the rest the world step's variables are reset (WorldStepReset).
void FlightStart(void);
void FlightStateReset(void);
// The player's aircraft record set up for a new flight (also after the mission created it);
// for start mode 1 (and above 3) also from its mission (sim/flightstart.cpp).
void PlayerAircraftInit(void);
// Zeroes the object table and its companion tables, the situation records and the wreck
// marks, then the projectile table and the trail records (sim/objtable.cpp).
void ObjectTablesClear(void);
void MissionStatsSnapshot(void);
void MissionStatsClear(void);
void MissionStatsFinish(void);
// Copies the cockpit colour ramp of the applied cockpit kind.
void ColourRampOffsetCopy(void);

// Flight bits: 0x40 the flight runs (the clock counts flight seconds), 0x10 a started flight,
// 0x02 a request that the object loop resets the objects' counters (ObjectsCountersReset).
enum : uint8_t { FLIGHT_BIT_COUNTERS_RESET = 0x02, FLIGHT_BIT_STARTED = 0x10, FLIGHT_BIT_RUNNING = 0x40 };
extern uint8_t FlightBits;
inline bool FlightRunning(void) { return (FlightBits & FLIGHT_BIT_RUNNING) != 0; }
// The highest altitude of the flight (altitude units); the flight start sets 0x7FFF0000.
extern int32_t FlightAltitudeLimit;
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

// Requests of the world step to the flow: MissionOutcome -1 won, -2 lost, -3 ended by an
// event after a loss, -4 ended at rest or by an event, -18 stopped on the ground, -19 stopped
// over water (the flow writes -16 and the acknowledged values 1, 2, 4); EndRequest 1/-1 menu,
// 2 bail-out ended, 3 outcome reached, acted on once EndRequestDelay is below 0; the outcome
// screen's delay in seconds (8, 2 or 0).
extern int8_t MissionOutcome;
extern int8_t EndRequest;
extern int8_t EndRequestDelay;
extern int8_t OutcomeScreenDelay;
// The world step's end sequence, also run by the mission's END MISSION: the run result's end
// flag (offset 8), the end state, the outcome screen's delay, and the end request 3 acted on
// after its delay.
void FlightEndSequence(int8_t state, int32_t result, int8_t screenDelay);
// Player-state byte: bit 0 set by the object step; bit 3 (8) a free flight from the menu.
extern uint8_t PlayerStateByte;
// Arms the delayed "re-armed" voice (sim/delaycalls.h) to play after countdown + 1 seconds.
void RearmedCallArm(int32_t countdown);

// ---- The object table and the flight services the game flow calls ----------------------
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
// At the flow's latitude and longitude, 4,600 feet up, heading 480.
void PlayerStartAtLatLong(void);
// Puts the player, at rest with the hook up, back on the carrier deck or at runway 0.
void PlayerRespawn(void);

enum : int32_t { START_PLACE_UNCHOSEN = -3 };
// Bytes and words of the object simulation that the flow sets or tests.
struct FlowSimMarksRec {
    uint8_t crashReport;        // the crash-report marker
    uint8_t autoLandRequest;    // 1: fly the player home and land
    uint8_t firstFrames;        // first in-flight frames of the zone update
    int16_t startPosition;      // the start mode of the player's last start (FlowStartMode)
    int32_t startPlaceIndex;    // the start runway: 0 and up a runway, -1 the carrier, -2 none
    int32_t homeBaseDistance;   // to the home base (9999 when none)
    int32_t bailoutValue;       // the bail-out height value, compared with 0x3c000
    uint8_t bailoutResult;      // the bail-out result byte
    int8_t startFailed;         // -1: the player could not be started at its runway
    // The free flight's start place chosen in the take-off or landing list (-1 the carrier, 0
    // and up a runway), START_PLACE_UNCHOSEN until one is and again after a numbered mission's
    // start: the free flight's start puts the player there in place of the mission's own.
    int32_t chosenPlace = START_PLACE_UNCHOSEN;
};
extern FlowSimMarksRec FlowSimMarks;
// The second flight-bits byte (bit 0 cleared after a death) and the flight status word.
extern uint8_t FlightBits2;
extern uint16_t FlightStatusWord;

// The 404-byte mission statistics record and the offsets the flow writes (the flight start's
// own offsets are in sim/flightstart.h).
enum : int {
    MISSION_STATS_BYTES = 404,
    MSTATS_SELECTION = 0,        // written by the menu
    MSTATS_LAST_MISSION = 6,     // the last mission completed
    MSTATS_LAST_RATING = 7,
    MSTATS_COUNTER12 = 12,       // cleared when an objective is achieved
    MSTATS_PER_MISSION = 0x12,   // one byte per mission number
    MSTATS_COMPLETED = 0x90,     // 16-bit count of completed missions
    MSTATS_DAY_LANDINGS = 0x100, // 16-bit counts of the player's landings by day and by night
    MSTATS_NIGHT_LANDINGS = 0x102,
};
extern uint8_t MissionStatsRecord[MISSION_STATS_BYTES];
// The mission summary of the player's flight: the last landing's mission time in minutes,
// touchdown airspeed readout (0: no landing recorded since the last lift-off), roll and pitch
// in degrees.
struct MissionSummaryRec {
    int16_t missionMinutes;
    int16_t touchdownAirspeed;
    int16_t touchdownRoll;
    int16_t touchdownPitch;
    int32_t score;  // the player's score at the end of the flight
};
extern MissionSummaryRec MissionSummary;
// Adds one death of the player to the record, and reads the count back.
void MissionStatsDeathAdd(void);
int MissionStatsDeaths(void);
