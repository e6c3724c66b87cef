// The steps of other modules that the world step and the object loop run: one table of
// operations, filled with the owners' own functions, through which the loop calls them. A test
// installs a recording set whole and puts the owners' set back afterwards. Owns g_simLoopOps.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;

// Every slot in order: name, result, arguments (the owner's function of the same name).
#define SIM_LOOP_OPS(X)                                               \
    X(ObjectThink, void, (MOBJ * obj))                               \
    X(ObjectThinkReset, void, (void))                                \
    X(ObjectSimulate, void, (MOBJ * obj))                            \
    X(ObjectPartsUpdate, void, (MOBJ * obj))                         \
    X(ObjectUpdateWorldCoords, void, (MOBJ * obj))                   \
    X(PlayerFireStep, int, (MOBJ * player))                          \
    X(RemoteFireStep, int, (MOBJ * obj))                             \
    X(AiFireDecision, int, (MOBJ * obj))                             \
    X(AiFireStep, int, (MOBJ * obj))                                 \
    X(AiNavigateAndSelectWeapon, void, (MOBJ * obj))                 \
    X(PlayerControlStep, void, (MOBJ * player))                      \
    X(ObjectEjectStep, void, (MOBJ * obj))                           \
    X(ExplosionNearEyeCue, void, (MOBJ * obj))                       \
    X(DesignatedPointSlew, void, (MOBJ * player))                    \
    X(PlayerOverloadWarning, void, (int code))                       \
    X(MissionScriptStep, void, (void))                               \
    X(MissionCheckEnd, int, (void))                                  \
    X(StaticSitesStep, void, (void))                                 \
    X(PlayerRespawn, void, (void))                                   \
    X(ScreenTransition, void, (void))                                \
    X(NetPeriodicTasks, void, (void))                                \
    X(NetHostFrameService, void, (void))                             \
    X(GroundDetailUpdate, void, (void))                              \
    X(ViewCameraUpdate, void, (void))

struct SimLoopOps {
    SIM_LOOP_OPS(SIM_OPS_SLOT)
};

// The owners' own set, and the set the loop calls (the owners' from the start); a set is
// installed whole, by the rule of SimOpsInstall (null: the owners' own back).
extern const SimLoopOps SimLoopOpsOfOwners;
extern SimLoopOps g_simLoopOps;
int SimLoopOpsInstall(const SimLoopOps *ops);
