// Keyboard frame and key routing: the one input step of every frame (one platform event,
// the joystick into controls and key codes, pause and resume keys, the modifier remaps), the
// key ring and text entry the screen engine reads, the character table and the list test
// (core/keystate.h), and the key lists.
#pragma once
#include <cstdint>

#include "core/keystate.h"

// Once per frame from the frame step, before the game flow.
void KeyInputFrame(void);
// Stores a key into the key ring and the text entry.
void KeyRingStore(uint8_t code);
// The joystick button byte into a key code: the code, or -1 for none.
int JoyButtonStep(void);
