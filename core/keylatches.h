// The modifier-key latches of the keyboard-command layer: one byte each, non-zero while held.
// The in-flight key commands set them on the modifier keys; the clock's stall recovery, the
// input events, the menus and the keyboard frame clear them. They sit here, below every
// subsystem, because both the core and the cockpit take part in them.
#pragma once
#include <cstdint>

struct KeyModifierLatchState {
    uint8_t ctrl;
    uint8_t alt;
    uint8_t shiftLeft;
    uint8_t shiftRight;
};
extern KeyModifierLatchState KeyModifierLatches;
// Set with a Shift press for the next key only: the key commands' common exit and the
// keyboard frame's Shift remaps clear it.
extern uint8_t KeyShiftPressLatch;

// Non-zero while the Alt latch or either Shift latch is set (Ctrl is not included).
int AltOrShiftHeld(void);
