// Game flow: the state machine whose current state is one function pointer, GameFlowState,
// the per-frame flow work of GameFrame, the start-up states, the credits pass and the quit
// prompt. Owns the flow variables. A state moves the machine on only by storing another
// state; the new state runs from the next frame. The flow values the subsystems read are in
// core/flowstate.h.
#pragma once
#include <cstdint>

#include "core/flowstate.h"

typedef void (*GameFlowStateFn)(void);
extern GameFlowStateFn GameFlowState;

// Countdowns run below zero: a waiting state tests for a value below zero.
extern int8_t FlowWaitFrames;       // GameFrame decrements it once per frame
extern int8_t FlowSecondsLeft;      // the clock decrements it once per wall-clock second
extern int16_t FlowSecondsLeftLong; // decremented with FlowSecondsLeft; -1 = no wait
extern int8_t FlowSecondsRunning;   // the clock decrements it only while not paused
extern GameFlowStateFn FlowResumeState;
extern GameFlowStateFn FlowMenuReturnState;
extern GameFlowStateFn FlowMenuNextState;
extern uint8_t FlowMenuNextActive;
extern int16_t FlowStartChoice;
extern uint8_t FlowPendingKey;
extern uint8_t ScreenHold;          // 1 keeps the queued text screens
extern uint8_t QuitPromptSavedPause;
extern uint8_t QuitPromptSavedFlight;
extern uint8_t FlowOneFrameRestart; // set by the flow when a flight starts or restarts
extern uint8_t FlowNetHold;         // non-zero: the object simulation runs no net step
extern uint8_t CreditsFlag;         // set by cred1, cleared by FlowCreditsWait
extern uint8_t MenuFromFlight;
extern uint8_t FirstMenuMarker;
extern uint8_t FlowMenuStarted;
// Presentation bytes saved when the menu opens over a flight; closing the menu restores them.
struct FlowMenuSavedRec {
    uint8_t flightActive;
    int8_t viewSelector;
    uint8_t cameraSelector;
    int8_t sceneMode;
};
extern FlowMenuSavedRec FlowMenuSaved;

// Called once by the start-up: sets the first state.
void prestart(void);
// Once per frame from the frame step: the flow work, then the current state.
void GameFrame(void);
// From StartupSim: back to the start of the flow.
void FlowResetToStart(void);
// While the link state is 9: the join screens.
void GameLinking(void);
// Mouse buttons of this and the last frame.
int MouseButtonsSample(void);
int MouseButtonsRead(void);
void MouseButtonsRemember(void);
int MouseClickEdge(void);

// The states, by the flow's names.
void StartPath(void);
void gamstart(void);
void FlowQuit(void);
void FlowQuitPrompt(void);
void FlowQuitPromptWait(void);
void cred1(void);
void FlowCreditsWait(void);
void FlowCreditsHold(void);
void FlowCreditsDone(void);
void FlowMenuOpen(void);
void FlowMenuOpenWait(void);
void FlowMenuScreen(void);
void FlowMenuKeyWait(void);
void FlowMenuPageWait(void);
void FlowMenuTimeout(void);
void FlowPreviewOpen(void);
void FlowPreviewPage(void);
void FlowPreviewInputWait(void);
void FlowPreviewInput(void);
void redoselect(void);
void select1c(void);
void select1d(void);
void FlowHostListen(void);
void FlowHostSearch(void);
void FlowNetFail(void);
void FlowNetFailWait(void);
void FlowClientDataWait(void);
void FlowClientStartWait(void);
void FlowFadeWaitReselect(void);
void game0(void);
void game0a(void);
void game1(void);
void game1a(void);
void game1b(void);
void game2dd(void);
void game5(void);
void FlowBriefWaitA(void);
void FlowBriefWaitB(void);
void endzoom(void);
void game6(void);
void game6a(void);
void gamefadeIN(void);
void FlowClockStart(void);
void FlowGroundStartWait(void);
void FlowRunning(void);
void FlowIdle(void);
void FlowCrashLandWait(void);
void FlowCrashLandScreen(void);
void FlowBailoutWait(void);
void FlowBailoutScreen(void);
void FlowNetGameOver(void);
void FlowOutcomeWait(void);
void FlowOutcomeScreen(void);
void FlowOutcomeKeyWait(void);
void FlowOutcomeChoice(void);
void FlowAfterDeath(void);
void FlowRespawnWait(void);
void FlowDebriefWait(void);
void FlowDebriefKey(void);
void FlowDebriefDone(void);
void FlowEndFlight(void);
void FlowPauseWait(void);
void FlowPauseResume(void);

// Flow routines of the menu road.
void FlowMenuHandle(void);
void FlowMenuClose(void);
void FlowMenuMode(void);
void FlowMenuBackdrop(void);
void FlowMenuBackdropRender(void);
void FlowReturnToMenus(void);
void FlowKeyClear(void);
// The keyboard frame's key-consumed byte cleared (keys reach the commands again), and its
// any-key latch.
void FlowKeyConsumedClear(void);
int FlowAnyKeyLatch(void);
