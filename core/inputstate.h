// The frame's input state as the input events leave it (app/input.cpp takes the platform's
// events and joystick axes into it) and the subsystems read it, with the virtual-cockpit
// control's view of the stick and the joystick buttons, and the flight-control outputs and
// controller flags the joystick step (app/joystick.cpp) writes. Owns InputEventState,
// JoyControls and JoyControllerFlags.
#pragma once
#include <cstdint>

struct InputEventStateRec {
    uint8_t keyCode;       // scan code in bits 0-6, bit 7 for a release; 0 = no key this poll
    uint8_t keyState;      // 0 press, 1 release
    uint8_t mouseButtons;  // bit 0 left, bit 1 right, bit 2 centre
    int16_t mouseDx;       // of the last mouse tick; 0 at the start of every poll
    int16_t mouseDy;
    int32_t mouseWheel;    // of the last wheel event; 0 at the start of every poll
    uint8_t joyButton;     // 0 none; n + 1 while button n is down; 12..15 hat up, right, down, left
    int32_t hatDirection;  // 0 up, 1 right, 2 down, 3 left, -1 centred
    int32_t hatPrevious;
    int32_t stickX;        // accepted stick position, -1024..1024
    int32_t stickY;
    int32_t throttle;      // by throttleAxis
    int32_t rudder;        // signed, -1024..1024 under the default calibration
};
extern InputEventStateRec InputEventState;

// The stick deflections x and y of the virtual-cockpit control, -127..127 (the stick position
// times 127 / 1024), and its joystick button bits: bit 0 while button 1 is down (joyButton 1),
// bit 1 while button 2 is (joyButton 2); anyButton while a button is down (joyButton 1..11,
// the hat not counted).
enum : uint8_t { VC_BUTTON_1 = 0x01, VC_BUTTON_2 = 0x02 };
struct VirtualCockpitInputRec {
    int16_t x, y;
    uint8_t buttons;
    uint8_t anyButton;
};
VirtualCockpitInputRec VirtualCockpitInput(void);

// Control outputs, read by the simulation, the view code and force feedback.
struct JoyControlState {
    int16_t roll;      // smoothed stick x
    int16_t pitch;     // smoothed stick y
    int32_t throttle;  // -16..120
    int32_t rudder;    // 0..127
};
extern JoyControlState JoyControls;

// Bits 0-1 stick, 2 rudder, 3 throttle enable, as the joystick page last copied them.
enum : uint8_t { JOY_FLAG_STICK = 0x03, JOY_FLAG_RUDDER = 0x04, JOY_FLAG_THROTTLE = 0x08 };
extern uint8_t JoyControllerFlags;
