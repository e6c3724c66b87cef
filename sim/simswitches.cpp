// Simulation switches and their defaults.
#include "sim/simswitches.h"

// Sets the switches' starting values and the writable copy the simulation uses; entries must
// follow the struct's field order, and one left out becomes 0.
const SimSwitchesRec SimSwitchesDefaults = {
    .noMotion = 0,
    .noMove = 0,
    .horizontalFreeze = 0,
    .groundPenetration = 0,
    .sinkReset = 0,
    .aiMotion = 1,
    .stall = 1,
    .turnCoordination = 1,
    .altitudePerformance = 1,
    .reverseThrust = 0,
    .aiSpeed = 1,
    .speedRequest = 0,
    .scriptedAttitude = 0,
    .steeringLimit = 0,
    .evasion = 1,
    .pitchHold = 0,
    .invertedCorrection = 0,
    .wingmanClose = 0,
    .deckLevel = 1,
};
// Must stay below the defaults, which are copied here at start-up.
SimSwitchesRec SimSwitches = SimSwitchesDefaults;
