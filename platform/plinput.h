// Platform input devices: keyboard, mouse and joysticks through DirectInput, read into the
// event ring of PlEvent records.
#pragma once
#include <cstdint>

// Non-zero = start that device when input starts.
extern uint32_t PlInputEnableKeyboard;
extern uint32_t PlInputEnableMouse;
extern uint32_t PlInputEnableJoystick;

int PlDiKbdAcquire(void);
int PlDiMouseAcquire(void);
int PlDiJoystickAcquire(int acquire);
