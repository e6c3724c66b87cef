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

// Start-up defaults of the simulation flags (player vehicle type 0x203).
void SimDefaultsInit(void);
void FlightStart(void);
void FlightStateReset(void);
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
// 0..2, read by the world-scale tables.
extern uint8_t WorldScaleShift;
// 1 when the game is hosted or joined and the flow holds no net step (set by the frame step).
extern uint8_t NetObjectFlag;

// The viewed object's category and vehicle type word; -1 and 0xFFFF when no object is viewed.
int ViewedObjectCategory(void);
uint16_t ViewedObjectType(void);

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

struct MOBJ;
// The object record of a table slot (0 = the player); null while no table exists.
MOBJ *SimObjectSlot(int slot);
