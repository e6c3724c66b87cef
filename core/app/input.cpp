// Input events. Not built yet: the event manager starts with no devices.
#include "core/app/input.h"

int EventManagerStart(int) { return 0; }
uint8_t EventManagerStarted;
void EventQueueFlush(void) {}
int EventManagerShutdown(void) { return 0; }
void KeyInputFrame(void) {}
