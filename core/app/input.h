// Input events: the frame's InputEventState taken from the platform event ring, and the
// event manager's start, stop and flush.
#pragma once
#include <cstdint>

int EventManagerStart(int queueSize);
// Empties the platform event ring.
void EventQueueFlush(void);
// Stops the event manager; EventManagerStarted is 1 between start and shut-down.
int EventManagerShutdown(void);
extern uint8_t EventManagerStarted;
// One input step per frame: at most one platform event, the joystick as flight controls, and
// the keys routed to the flow, the menus and the key commands.
void KeyInputFrame(void);
