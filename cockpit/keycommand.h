// In-flight keyboard command dispatcher. Not built yet beyond its entry and common exit.
#pragma once
#include <cstdint>

// Dispatches one key code.
void KeyCommand(uint8_t key);
// The common exit of the dispatcher: clears the Shift-press latch and the joystick flags of
// the keyboard frame (a joystick-mapped key also takes FlowKey back to -1).
void KeyCommandDone(void);
