// In-flight keyboard commands. Not built yet: every key only takes the common exit.
#include "cockpit/keycommand.h"

#include "core/app/gameflow.h"
#include "core/app/keyboard.h"
#include "core/base/keylatches.h"

void KeyCommand(uint8_t) { KeyCommandDone(); }

void KeyCommandDone(void)
{
    KeyShiftPressLatch = 0;
    if (KeyFrame.joyMapped) {
        FlowKey = -1;
        KeyFrame.joyMapped = 0;
    }
    KeyFrame.joyKey = 0;
}
