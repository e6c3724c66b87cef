// Input events: the frame's InputEventState taken from the platform event ring one event per
// poll, the joystick axis read, and the event manager's start, stop and flush.
#pragma once
#include <cstdint>

// The per-frame input step, KeyInputFrame, is the keyboard frame's.
#include "app/keyboard.h"
// The state itself is the core's, which the subsystems read.
#include "core/inputstate.h"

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
