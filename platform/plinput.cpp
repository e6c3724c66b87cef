// Platform input devices. Not built yet: no device is acquired.
#include "platform/plinput.h"

uint32_t PlInputEnableKeyboard = 0;
uint32_t PlInputEnableMouse = 0;
uint32_t PlInputEnableJoystick = 0;

int PlDiKbdAcquire(void) { return 0; }
int PlDiMouseAcquire(void) { return 0; }
int PlDiJoystickAcquire(int) { return 0; }
