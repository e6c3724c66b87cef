// In-flight keyboard commands. Not built yet: the state exists and no key does anything.
#include "cockpit/keycommand.h"

uint8_t TimeAccelerationLevel;
uint8_t FastTimeOfDayMode;
uint8_t KeyOptionByte;
uint8_t DetailLevel;

void KeyCommand(uint8_t) {}
void KeyCommandDone(void) {}
void DetailLevelSet(int level) { DetailLevel = (uint8_t)level; }
void PanelModeToggle(void) {}
int8_t KeyLastAnswer;
uint8_t EditorActive;
