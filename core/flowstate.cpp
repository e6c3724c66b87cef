// Storage of the game-flow values the subsystems read.
#include "core/flowstate.h"

uint8_t FlowMode;
uint16_t FlightKind;
uint8_t FlowStartMode;
int8_t FlowKey = FLOW_KEY_NONE;
uint8_t LookingForHost;
uint8_t MissionLoaded;
int8_t BriefingPage;
uint16_t MissionOptionWord;
uint8_t BriefingListFlag;
uint8_t StartWaitFlag;
int32_t NetworkKeyDeadline;
uint8_t FlightStartedFlag;
uint8_t GameMode;
uint8_t DeadPlayerRequest;
