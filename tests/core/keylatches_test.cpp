// The Alt-or-Shift query over the modifier-key latches.
#include <gtest/gtest.h>

#include "core/keylatches.h"

// Sets the global latches one at a time and checks that AltOrShiftHeld answers nonzero for Alt or
// either Shift, and zero for Ctrl alone.
TEST(KeyLatches, AltOrShiftHeldIgnoresCtrl)
{
    KeyModifierLatches = {};
    EXPECT_EQ(AltOrShiftHeld(), 0);
    KeyModifierLatches.ctrl = 1;
    EXPECT_EQ(AltOrShiftHeld(), 0);
    const uint8_t KeyModifierLatchState::*held[] = {&KeyModifierLatchState::alt,
                                                    &KeyModifierLatchState::shiftLeft,
                                                    &KeyModifierLatchState::shiftRight};
    for (auto m : held) {
        KeyModifierLatches = {};
        // 0x80 has bit 0 clear, so an answer that tested only that bit would fail.
        const_cast<uint8_t &>(KeyModifierLatches.*m) = 0x80;
        EXPECT_NE(AltOrShiftHeld(), 0);
    }
    KeyModifierLatches = {};
}
