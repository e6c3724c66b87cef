// Game-flow state machine: GameFlowState, the flow variables, GameFrame and the start-up
// states.
#include "core/app/gameflow.h"

#include "core/base/debuglog.h"

GameFlowStateFn GameFlowState;
int8_t FlowWaitFrames;
int8_t FlowSecondsLeft;
int16_t FlowSecondsLeftLong = -1;
int8_t FlowSecondsRunning;
uint8_t FlowMode;
uint16_t FlightKind;
int16_t FlowStartChoice;
int8_t FlowKey = -1;
uint8_t ScreenHold;
uint8_t FlowOneFrameRestart;
uint8_t FlowNetHold;
uint8_t MissionLoaded;

void prestart(void) { DebugMsg(1, 0, "prestart()\n"); }
void GameFrame(void)
{
    if (GameFlowState) GameFlowState();
}
void FlowResetToStart(void) {}
