// Keyboard values the subsystems read and the input step writes: the keyboard frame with its
// joystick code queue, the player-control gate, the key ring with the screen engine's text
// entry, and the character table with the name-symbol test that the input step and the screen
// engine share. The input step itself is app/keyboard.h.
#pragma once
#include <cstdint>

enum { KEY_RING_SIZE = 50, KEY_ENTRY_SIZE = 50, JOY_QUEUE_SLOTS = 8, JOY_BINDING_SLOTS = 16 };

struct KeyFrameState {
    int8_t anyKey;                 // 1 once a press was stored this frame (0 at frame start)
    uint8_t lastKey;               // the polled key before the joystick and the remaps
    uint8_t keyConsumed;           // 1 = only always-dispatched keys and joystick codes reach KeyCommand
    uint8_t prevJoyButton;         // the joystick button byte as JoyButtonStep last saw it
    uint8_t joyQueue[JOY_QUEUE_SLOTS];
    uint8_t joyHead;               // empty when head == tail; full when tail + 1 == head (mod 8)
    uint8_t joyTail;
    uint8_t joyKey;                // set when custom bindings queued codes; KeyCommandDone clears it
    uint8_t joyMapped;             // set when the new binding has a press code
};
extern KeyFrameState KeyFrame;

// 1 at start; only while 1 do keys reach KeyCommand (the mission script sets it).
extern uint8_t PlayerControlEnabled;

// The key ring (written by the input step, read by the screen engine) and the screen engine's
// text entry.
struct KeyRingState {
    uint8_t codes[KEY_RING_SIZE];
    int32_t writePos;
    int32_t readPos;
    int32_t count;                  // 0..50
    char entry[KEY_ENTRY_SIZE];     // text-entry buffer
    int32_t entryPos;               // advanced by the screen engine
    int8_t entryMode;               // above 0 while an entry field takes characters
};
extern KeyRingState KeyRing;

// Characters by key code: 0x00-0x7f unshifted, 0x80 + key shifted; 0 = none.
extern const char ScanCodeCharTable[256];
// True when the code, or the code with bit 7 cleared, is in the list.
bool KeyInList(uint8_t code, const uint8_t *list, int count);
// True for the characters the name-symbol list holds (the underscore).
bool KeyIsNameSymbol(char c);
