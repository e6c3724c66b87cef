// Ground contact, landing and take-off: the touchdown and lift-off decisions, the steps of an
// object on the ground, the automatic configuration of AI aircraft after take-off, and the
// player's landing record in the run result, the mission summary and the statistics record.
// Owns g_groundOps and GroundFlowMarks.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;

// The services of other modules the ground steps call, in one table filled with the owners'
// functions (a test installs a recording set whole and puts the owners' back).
#define SIM_GROUND_OPS(X)                                      \
    X(FindGroundPolygon, void, (MOBJ * obj))                  \
    X(GearRetract, void, (MOBJ * obj))                        \
    X(GearUp, void, (MOBJ * obj))                             \
    X(CatapultPartClear, void, (MOBJ * carrier, int number))  \
    X(CarrierDeckSpotRelease, void, (const MOBJ *obj))        \
    X(ScreenTransition, void, (void))                         \
    X(TimeOfDayIsDay, int, (void))                            \
    X(ParticleStartScrape, void, (MOBJ * obj))                \
    X(SoundScreech, void, (int volume))                       \
    X(SoundHitFull, void, (void))

struct SimGroundOps {
    SIM_GROUND_OPS(SIM_OPS_SLOT)
};
extern const SimGroundOps SimGroundOpsOfOwners;
extern SimGroundOps g_groundOps;
int SimGroundOpsInstall(const SimGroundOps *ops);

// The player's take-off and stop marks of the flight: flown since the last take-off (set at
// every lift-off, cleared at the first stop afterwards), stopped once (set at the first frame
// at rest, cleared when rolling again or at a lift-off), and the flight's take-off bits
// (GROUND_FLIGHT_TAKEN_OFF once the player has lifted off). The flight start clears them.
enum : uint8_t { GROUND_FLIGHT_TAKEN_OFF = 0x08 };
struct GroundFlowMarksRec {
    uint8_t flownSinceTakeOff;
    uint8_t stoppedOnce;
    uint8_t flightBits;
    uint8_t launchSoundOff;  // the catapult's thump is not played
};
extern GroundFlowMarksRec GroundFlowMarks;

// The landing limits: max(|airspeed|, |sink|) at or above them is a crash.
enum : int32_t {
    LANDING_CRASH_LIMIT = 2048,
    LANDING_CRASH_LIMIT_HULL = 2688,
};
// The crash limit (x 256) for the landing settings and hull contact.
int32_t LandingCrashLimit(int easyLandings, bool hullContact);

// The touchdown: on the ground from now, a landing or a crash by the speed and sink.
void ObjectGroundContact(MOBJ *obj);
// Leaving the ground (or the catapult).
void ObjectLiftOff(MOBJ *obj);
// Every frame on the ground: airfield surface, belly landing, wire, stop and roll, and the
// player's landing record once per landing.
void GroundStep(MOBJ *obj);
// Every frame in the air: the AI's gear and flaps after take-off, turbulence near the ground.
void AircraftAutoConfigStep(MOBJ *obj);
