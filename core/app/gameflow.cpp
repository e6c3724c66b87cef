// Game-flow state machine: GameFlowState, the flow variables, GameFrame and the start-up
// states.
#include "core/app/gameflow.h"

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

void prestart(void) {}
void GameFrame(void)
{
    if (GameFlowState) GameFlowState();
}
void FlowResetToStart(void) {}
