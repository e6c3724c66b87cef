// Flight dynamics: the attitude step of every object. Ballistic objects turn along their path;
// the others follow a remote copy's report, a scripted attitude, the AI's levelling or the rate
// pipeline (servo rates, authority, lags), then the translate step: the ground contact, the
// lift-off and touchdown decisions, the composition of the attitude, the stall and the gimbal
// guard; a network-owned object predicts the attitude its peers see. Owns g_dynamicsOps, the
// prediction's table of last-sent orientations, the player's turn-coordination values and
// AttitudeTurbulenceTerm.
#pragma once
#include <cstdint>

#include "core/fixmat.h"
#include "sim/guidance.h"
#include "sim/opstable.h"

struct MOBJ;

// The services of other modules that the flight dynamics call, in one table filled with the
// owners' functions (a test installs a recording set whole and puts the owners' back).
#define SIM_DYNAMICS_OPS(X)                                      \
    X(ObjectLiftOff, void, (MOBJ * obj))                        \
    X(ObjectGroundContact, void, (MOBJ * obj))                  \
    X(SteeringLimitStep, void, (MOBJ * obj))                    \
    X(ObjectAngleOfAttack, AngleOfAttack, (const MOBJ *obj))    \
    X(ObjectEffectPointsStep, void, (MOBJ * obj, int step))     \
    X(FFBuffetStart, void, (void))                              \
    X(FFBuffetStop, void, (void))

struct SimDynamicsOps {
    SIM_DYNAMICS_OPS(SIM_OPS_SLOT)
};
extern const SimDynamicsOps SimDynamicsOpsOfOwners;
extern SimDynamicsOps g_dynamicsOps;
int SimDynamicsOpsInstall(const SimDynamicsOps *ops);

// The object's attitude step of the frame (the object step runs it after the collision scan).
void ObjectMotionStep(MOBJ *obj);
// Every object but the ballistic ones: the choice of the attitude path, then the prediction of
// a network-owned object.
void FlightDynamicsStep(MOBJ *obj);
// The rate pipeline of aircraft, helicopters and ground vehicles (while the flight runs): the
// servo rates follow the commands, the increments follow their targets, the stall warning.
void AttitudeRateStep(MOBJ *obj);
// The ground contact, lift-off and touchdown, then the attitude composed from the increments,
// with the stall and the gimbal guard. The quiet entry rebuilds only the attitude matrices.
void ObjectTranslateStep(MOBJ *obj, int32_t pitchIncrement, int32_t yawIncrement,
                         int32_t rollIncrement);
void ObjectTranslateStepQuiet(MOBJ *obj, int32_t pitchIncrement, int32_t yawIncrement,
                              int32_t rollIncrement);
// A banked aircraft's nose brought round: the pitch and heading increments of this roll
// (0 for a falling object); stores the bank sine and the smoothed turn words.
struct TurnIncrements {
    int32_t pitch;
    int32_t heading;
};
TurnIncrements TurnCoordinationStep(MOBJ *obj, int32_t roll);
// Lays the object on the plane of its deepest contact points: true when it rests there.
bool ContactPlaneStep(MOBJ *obj);
// Stores the attitude (not for an attached object), rebuilds the orientation and, when the
// ground-contact stage ran this call, the contact points.
void AttitudeStore(MOBJ *obj, int32_t pitch, int32_t heading, int32_t roll);

// The lag of an increment behind its target, k / 256 of the way (half the way when that share
// comes to 0 or -1), and its decay by k / 256 (to 0 when that share comes to 0 or -1).
int16_t IncrementLag(int32_t increment, int64_t target, int32_t k);
int16_t IncrementDecay(int32_t increment, int32_t k);

// The last-sent 16-bit orientation of every slot, as the peers compose it; an entry that is
// all zero (nothing composed yet) starts from the attitude at last send.
extern Mat16 NetSentOrientations[128];
// The player's turn coordination for the displays: the load before its cap, and the pitch and
// heading increments it added.
struct TurnCoordinationRec {
    int32_t load;
    int32_t pitch;
    int32_t heading;
};
extern TurnCoordinationRec PlayerTurnCoordination;
// The turbulence term the attitude step added to the player's pitch rate this frame; no step
// of the flight dynamics adds one, so it stays 0.
extern int32_t AttitudeTurbulenceTerm;
