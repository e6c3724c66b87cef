// The steps of other modules that the per-object simulation step runs: one table of
// operations, filled with the owners' own functions, through which the step calls them. A
// test installs a recording set whole and puts the owners' set back afterwards. Owns
// g_simStepOps.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;

// Every slot in order: name, result, arguments (the owner's function of the same name).
#define SIM_STEP_OPS(X)                                              \
    X(ObjectPerformanceLoad, void, (MOBJ * obj))                    \
    X(PodDesignateAtSightLine, void, (MOBJ * player))               \
    X(AiPilotStateStep, void, (MOBJ * obj))                         \
    X(AiSpeedSchedule, void, (MOBJ * obj))                          \
    X(ObjectPartsStep, void, (MOBJ * obj))                          \
    X(ModelPartsPose, void, (MOBJ * obj))                           \
    X(ThrottleStep, void, (MOBJ * obj))                             \
    X(SpeedAndFuelStep, void, (MOBJ * obj))                         \
    X(FuelStateCheck, void, (MOBJ * player))                        \
    X(GroundProximityCheck, int, (MOBJ * player))                   \
    X(FlightStateCheck, int, (MOBJ * obj))                          \
    X(VehicleSpeedLimit, void, (MOBJ * obj))                        \
    X(ObjectAttitudeScore, int32_t, (MOBJ * obj))                   \
    X(AttachedAttitudeFollow, void, (MOBJ * obj))                   \
    X(AttachedPlaceRigid, void, (MOBJ * obj))                       \
    X(DeckHeadingFollow, void, (MOBJ * obj, MOBJ * carrier))        \
    X(DeckPlace, void, (MOBJ * obj))                                \
    X(SpeedTermsStep, void, (MOBJ * obj))                           \
    X(GroundStep, void, (MOBJ * obj))                               \
    X(AircraftAutoConfigStep, void, (MOBJ * obj))                   \
    X(VelocityStep, void, (MOBJ * obj))                             \
    X(NetReportedPositionStep, void, (MOBJ * obj))                  \
    X(NetPositionErrorCheck, void, (MOBJ * obj))                    \
    X(AttachedPositionFromParent, void, (MOBJ * obj))               \
    X(CollisionScanObject, uint16_t, (MOBJ * obj, MOBJ * *partner)) \
    X(ObjectMotionStep, void, (MOBJ * obj))                         \
    X(CrashReport, void, (MOBJ * obj, int kind))                    \
    X(ObjectCollisionResponse, void, (MOBJ * obj))                  \
    X(ObjectInstanceUpdate, void, (MOBJ * obj))                     \
    X(ObjectPartsDeployCheck, void, (MOBJ * obj))                   \
    X(NetObjectCheckRef, void, (MOBJ * obj))                        \
    X(NetObjectUpdate, void, (MOBJ * obj))                          \
    X(ScreenIdSet, void, (uint16_t id))                             \
    X(ToneCue01, void, (void))                                      \
    X(VoiceCmpstal, void, (void))

struct SimStepOps {
    SIM_STEP_OPS(SIM_OPS_SLOT)
};

// The owners' own set, and the set the step calls (the owners' from the start); a set is
// installed whole, by the rule of SimOpsInstall (null: the owners' own back).
extern const SimStepOps SimStepOpsOfOwners;
extern SimStepOps g_simStepOps;
int SimStepOpsInstall(const SimStepOps *ops);
