// Input events: the frame's InputEventState taken from the platform event ring one event per
// poll, the joystick axis read, and the event manager's start, stop and flush.
#pragma once
#include <cstdint>

// The per-frame input step, KeyInputFrame, is the keyboard frame's.
#include "app/keyboard.h"

struct InputEventStateRec {
    uint8_t keyCode;       // scan code in bits 0-6, bit 7 for a release; 0 = no key this poll
    uint8_t keyState;      // 0 press, 1 release
    uint8_t mouseButtons;  // bit 0 left, bit 1 right, bit 2 centre
    int16_t mouseDx;       // of the last mouse tick; 0 at the start of every poll
    int16_t mouseDy;
    int32_t mouseWheel;    // of the last wheel event; 0 at the start of every poll
    uint8_t joyButton;     // 0 none; n + 1 while button n is down; 12..15 hat up, right, down, left
    int32_t hatDirection;  // 0 up, 1 right, 2 down, 3 left, -1 centred
    int32_t hatPrevious;
    int32_t stickX;        // accepted stick position, -1024..1024
    int32_t stickY;
    int32_t throttle;      // by throttleAxis
    int32_t rudder;
};
extern InputEventStateRec InputEventState;

// 1 between EventManagerStart and EventManagerShutdown.
extern uint8_t EventManagerStarted;

// Starts the platform input (keyboard, mouse, joystick when present) and empties the ring.
int EventManagerStart(int mouseParam);
// Logs "Shutting down Event Manager" and stops the platform input.
int EventManagerShutdown(void);
// Empties the platform event ring; key and button releases stay, so nothing is left held.
void EventQueueFlush(void);
// Takes one event off the ring into InputEventState: 0 when it was a key (code and state
// written through the pointers), 1 otherwise.
int EventPoll(uint8_t *keyOut, uint8_t *stateOut);
// Reads the joystick axes into InputEventState; returns 0.
int JoystickReadFiltered(void);
