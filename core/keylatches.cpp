// Storage of the modifier-key latches and the Alt-or-Shift query.
#include "core/keylatches.h"

KeyModifierLatchState KeyModifierLatches;
uint8_t KeyShiftPressLatch;

int AltOrShiftHeld(void)
{
    return (KeyModifierLatches.alt | KeyModifierLatches.shiftLeft | KeyModifierLatches.shiftRight) != 0;
}
