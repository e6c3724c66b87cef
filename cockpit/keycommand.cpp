// In-flight keyboard commands. Not built yet: the state exists and every key only takes the
// common exit.
#include "cockpit/keycommand.h"

#include "core/flowstate.h"
#include "core/keylatches.h"
#include "core/keystate.h"

uint8_t TimeAccelerationLevel;
uint8_t FastTimeOfDayMode;
uint8_t KeyOptionByte;
uint8_t DetailLevel;

int8_t KeySwallowCounter = 1;
uint8_t PanelMarkAll;

void WeaponGroupSelectionsClear(void) {}

void KeyCommand(uint8_t)
{
    if (KeySwallowCounter <= 0) KeySwallowCounter++;  // the event is dropped
    KeyCommandDone();
}

void KeyCommandDone(void)
{
    KeyShiftPressLatch = 0;
    if (KeyFrame.joyMapped) {
        FlowKey = -1;
        KeyFrame.joyMapped = 0;
    }
    KeyFrame.joyKey = 0;
}
void DetailLevelSet(int level) { DetailLevel = (uint8_t)level; }
void PanelModeToggle(void) {}
void KeyScreenAction(int8_t) {}
void KeyViewToggleA(void) {}
void KeyViewReset(void) {}
void KeyViewRestore(void) {}
int8_t KeyLastAnswer;
uint8_t EditorActive;
KeyFlightRequestsRec KeyFlightRequests;
