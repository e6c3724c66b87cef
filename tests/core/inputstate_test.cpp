// The virtual-cockpit control's view of the input state: the stick scaled to -127..127 and
// the two button bits, the hat not counted as a button.
#include <gtest/gtest.h>

#include "core/inputstate.h"

TEST(InputState, VirtualCockpitInputScalesTheStickAndMapsTheButtons)
{
    InputEventStateRec saved = InputEventState;
    struct Case {
        int32_t stickX, stickY;
        uint8_t joyButton;
        int16_t x, y;
        uint8_t buttons, any;
    };
    const Case cases[] = {
        {1024, -1024, 0, 127, -127, 0, 0},
        {512, -512, 1, 63, -63, VC_BUTTON_1, 1},
        {8, -9, 2, 0, -1, VC_BUTTON_2, 1},
        {0, 0, 3, 0, 0, 0, 1},    // a third button: down, but neither bit
        {0, 0, 11, 0, 0, 0, 1},
        {0, 0, 12, 0, 0, 0, 0},   // the hat
        {0, 0, 15, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        InputEventState.stickX = c.stickX;
        InputEventState.stickY = c.stickY;
        InputEventState.joyButton = c.joyButton;
        VirtualCockpitInputRec in = VirtualCockpitInput();
        EXPECT_EQ(in.x, c.x) << c.stickX;
        EXPECT_EQ(in.y, c.y) << c.stickY;
        EXPECT_EQ(in.buttons, c.buttons) << (int)c.joyButton;
        EXPECT_EQ(in.anyButton, c.any) << (int)c.joyButton;
    }
    InputEventState = saved;
}
