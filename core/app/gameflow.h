// Game flow: the state machine and the flow variables. Not built yet beyond the flow
// variables the keyboard frame reads and writes.
#pragma once
#include <cstdint>

extern uint8_t FlowMode;  // 1 while a flight is under way
extern int8_t FlowKey;    // last key for the flow and the menus; -1 none
