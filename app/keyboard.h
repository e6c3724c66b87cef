// Keyboard frame and key routing: the one input step of every frame (one platform event,
// the joystick into controls and key codes, pause and resume keys, the modifier remaps), the
// key ring and text entry the screen engine reads (their records are core/keystate.h), the
// character table and the key lists.
#pragma once
#include <cstdint>

#include "core/keystate.h"

// Characters by key code: 0x00-0x7f unshifted, 0x80 + key shifted; 0 = none.
extern const char ScanCodeCharTable[256];

// Once per frame from the frame step, before the game flow.
void KeyInputFrame(void);
// True for the characters the name-symbol list holds (the underscore).
bool KeyIsNameSymbol(char c);
// True when the code, or the code with bit 7 cleared, is in the list.
bool KeyInList(uint8_t code, const uint8_t *list, int count);
// Stores a key into the key ring and the text entry.
void KeyRingStore(uint8_t code);
// The joystick button byte into a key code: the code, or -1 for none.
int JoyButtonStep(void);
