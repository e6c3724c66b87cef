// The frame's input state, in its start state (no key, no button, the hat centred), and the
// virtual-cockpit control's view of it; the flight-control outputs and the controller flags.
#include "core/inputstate.h"

InputEventStateRec InputEventState = {0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0};
JoyControlState JoyControls;
uint8_t JoyControllerFlags;

VirtualCockpitInputRec VirtualCockpitInput(void)
{
    const InputEventStateRec &s = InputEventState;
    VirtualCockpitInputRec in{};
    in.x = (int16_t)(s.stickX * 127 / 1024);
    in.y = (int16_t)(s.stickY * 127 / 1024);
    if (s.joyButton == 1) in.buttons = VC_BUTTON_1;
    if (s.joyButton == 2) in.buttons = VC_BUTTON_2;
    in.anyButton = s.joyButton >= 1 && s.joyButton <= 11;
    return in;
}
