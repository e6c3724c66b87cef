// Game flow: the state machine whose current state is one function pointer, GameFlowState,
// the per-frame flow work of GameFrame, the start-up states and the quit prompt. Owns the
// flow variables.
#pragma once
#include <cstdint>

typedef void (*GameFlowStateFn)(void);
extern GameFlowStateFn GameFlowState;

// Countdowns run below zero: a waiting state tests for a value below zero.
extern int8_t FlowWaitFrames;       // GameFrame decrements it once per frame
extern int8_t FlowSecondsLeft;      // the clock decrements it once per wall-clock second
extern int16_t FlowSecondsLeftLong; // decremented with FlowSecondsLeft; -1 = no wait
extern int8_t FlowSecondsRunning;   // the clock decrements it only while not paused
extern uint8_t FlowMode;            // 1 while a flight is under way
extern uint16_t FlightKind;         // 0 none, 2 free flight, 11..135 mission, 12 after menus
extern int16_t FlowStartChoice;
extern int8_t FlowKey;              // last key for the flow and the menus; -1 none
extern uint8_t ScreenHold;          // 1 keeps the queued text screens
extern uint8_t FlowOneFrameRestart; // set by the flow when a flight starts or restarts
extern uint8_t FlowNetHold;         // non-zero: the object simulation runs no net step
extern uint8_t MissionLoaded;       // 1 once mission data is loaded

// Called once by the start-up: sets the first state.
void prestart(void);
// Once per frame from the frame step: the flow work, then the current state.
void GameFrame(void);
// From StartupSim: back to the start of the flow.
void FlowResetToStart(void);
