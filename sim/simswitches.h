// Simulation switches: every feature and debug switch that the simulation's steps test and
// that has no setting of its own in the configuration. One record with its defaults; tests
// set fields and put the defaults back, nothing reads them from a file. Owns SimSwitches.
#pragma once
#include <cstdint>

struct SimSwitchesRec {
    // Debug switches, all off in a flight.
    uint8_t noMotion;            // the object step skips the motion step (attitude, contact)
    uint8_t noMove;              // the object step skips the position integration
    uint8_t horizontalFreeze;    // the position integration leaves x and z as they are
    uint8_t groundPenetration;   // a sinking object on the ground still goes down
    uint8_t sinkReset;           // the ground step resets the sink rate
    // Feature switches.
    uint8_t aiMotion;            // on: AI attitudes follow their rates (off freezes them)
    uint8_t stall;               // on: the player stalls; off removes the sink and pitch speed term
    uint8_t turnCoordination;    // on: the player's banked turns bring the nose round
    uint8_t altitudePerformance; // on: the engine's response changes with altitude
    uint8_t reverseThrust;       // on: a negative throttle is allowed in the air
    uint8_t aiSpeed;             // on: the AI schedules its speed outside formation too
    uint8_t speedRequest;        // on: every AI aircraft takes the speed schedule
    uint8_t scriptedAttitude;    // on: a direct attitude from the AI pilot is flown as given
    uint8_t steeringLimit;       // on: the AI's steering-limit step runs
    uint8_t evasion;             // on: a damaged missile steers with less authority
    uint8_t pitchHold;           // on: wing levelling keeps a small commanded pitch rate
    uint8_t invertedCorrection;  // on: remote copies flying inverted have pitch and yaw negated
    uint8_t wingmanClose;        // on: the wingman keeps close formation
    uint8_t deckLevel;           // on: a deck rider ignores the carrier's pitch and roll
};

// The values of a flight: the debug switches off; AI motion, stall, turn coordination,
// altitude performance, AI speed, evasion and deck level on; the rest off.
extern const SimSwitchesRec SimSwitchesDefaults;
extern SimSwitchesRec SimSwitches;
