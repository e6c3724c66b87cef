// Throttle keys, commanded speed and fuel burn: the speed half of an object's motion under its
// own power (the keys move the throttle command, the engine follows, thrust burns fuel and
// moves the commanded speed by the laws of the air, the ground, reverse thrust and coasting,
// then the ground holds), the speed lost to attitude and altitude, and the steering-limit step
// that bounds the AI's commanded rates. Owns g_speedOps, ThrottleKeyRepeat,
// PlayerWarningLatches and AttitudeLossAltitudes.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;

// The services of other modules the speed step calls, in one table filled with the owners'
// functions (a test installs a recording set whole and puts the owners' back).
#define SIM_SPEED_OPS(X)                                  \
    X(ThrottleStep, void, (MOBJ * obj))                  \
    X(ShakeJolt02, void, (void))                         \
    X(ViewSequenceEyeOffset, void, (const MOBJ *obj))    \
    X(CueMissileLaunch, void, (void))                    \
    X(FFLaunchVibration, void, (void))

struct SimSpeedOps {
    SIM_SPEED_OPS(SIM_OPS_SLOT)
};
extern const SimSpeedOps SimSpeedOpsOfOwners;
extern SimSpeedOps g_speedOps;
int SimSpeedOpsInstall(const SimSpeedOps *ops);

// Throttle-key bits of the control request byte: "more" and "less" (cleared by the step).
enum : uint8_t { THROTTLE_KEY_MORE = 0x01, THROTTLE_KEY_LESS = 0x02, THROTTLE_KEYS = 0x03 };

// The player's throttle-key repeat, 16.16: while the countdown is positive a held key does
// nothing; a fresh press loads it from the pending delay (the fine keys set 5.0).
struct ThrottleKeyRepeatRec {
    int32_t countdown;
    int32_t pendingDelay;
};
extern ThrottleKeyRepeatRec ThrottleKeyRepeat;

// The player's warning latches: bit 6 the overspeed warning was given this excursion.
enum : uint8_t { PLAYER_LATCH_OVERSPEED = 0x40 };
extern uint8_t PlayerWarningLatches;

// The altitudes of the attitude score's altitude term (the flight start sets them): below
// the middle one the loss is base - h, above it 2h, above the high one 3h.
struct AttitudeLossAltitudesRec {
    int32_t base;
    int32_t middle;
    int32_t high;
};
extern AttitudeLossAltitudesRec AttitudeLossAltitudes;
void AttitudeLossAltitudesSet(void);

// Throttle keys, engine, thrust, fuel and the commanded speed of one object, once a frame
// (the current-object values of the object loop set).
void SpeedAndFuelStep(MOBJ *obj);
// The braking rate moved toward the target in steps of a sixteenth down to a half of the gap.
void BrakeRateApproach(MOBJ *obj, int16_t target);
// The speed lost to attitude and altitude; 0 for a falling object.
int32_t ObjectAttitudeScore(MOBJ *obj);
// The same for an object of the slot: slot 0 (the player) has no altitude term while the
// altitude-performance switch is on.
int32_t AttitudeSpeedLoss(const MOBJ *obj, int slot);

// The steering-limit step: the AI's steering errors turned into bounded commanded rates, with
// flat turns for small errors, bank-to-turn for large ones and levelling when there is nothing
// to steer for. The four parts run on the gains the step chose last.
void SteeringLimitStep(MOBJ *obj);
int SteerLateralLimited(MOBJ *obj, int32_t absVertical, int32_t absLateral, int32_t lateral);
void SteerPitchLimited(MOBJ *obj, int32_t absVertical, int32_t vertical);
void SteerWingsLevel(MOBJ *obj, int32_t lateral);
void SteerNoseLevel(MOBJ *obj);

// The sky pass's angle warp: angles between 120 and 240 degrees pulled toward the window
// edges (a cubic), 180 degrees kept; others unchanged.
int32_t ViewFieldAngleFactor(int32_t angle);
