// Test controls of the DirectInput stand-in: switch the live SDL devices off, feed keys, mouse
// and joystick changes by hand, attach test joysticks (with or without force feedback, or
// failing at one set-up step) and look at the effects a force-feedback test joystick holds.
// Read by tests and the stand-in only, never by the system's own code.
#pragma once
#include <cstdint>
#include <string>

#include "shim/dinput7/dinput7.h"

// Live SDL devices (window keys, mouse, joysticks, haptics) are on by default.
void DiTestSetLiveDevices(bool on);
// Drops the test joysticks, pending input and the mouse sums; reads ZR4_INPUT again.
void DiTestReset(void);
// The result DirectInputCreateEx gives (DI_OK = create as usual); DiTestReset restores DI_OK.
void DiTestSetCreateResult(HRESULT hr);

void DiTestKey(uint8_t key, bool down);
void DiTestMouseMove(int32_t dx, int32_t dy);
void DiTestMouseWheel(int32_t delta);
void DiTestMouseButton(int button, bool down);

// The step at which a test joystick's set-up fails.
enum DiTestFailStep {
    DI_FAIL_NONE = 0,
    DI_FAIL_CREATE,        // CreateDeviceEx
    DI_FAIL_FORMAT,        // SetDataFormat
    DI_FAIL_COOPERATIVE,   // SetCooperativeLevel
    DI_FAIL_CAPABILITIES,  // GetCapabilities
    DI_FAIL_ENUMOBJECTS,   // EnumObjects
    DI_FAIL_RANGE,         // SetProperty(DIPROP_RANGE)
};
struct DiTestJoystickDesc {
    const char *name;
    int axes;              // 0..8, in the order X, Y, Z, Rx, Ry, Rz, slider 0, slider 1
    int buttons;           // reported by the object enumeration; the state holds 32
    int povs;              // 0..4
    bool forceFeedback;
    DiTestFailStep failStep;
};
// Attaches a joystick for the next enumeration; returns its number.
int DiTestJoystickAttach(const DiTestJoystickDesc &desc);
// Axis value on the -1024..1024 scale (mapped onto the range the device was given).
void DiTestJoystickAxis(int joystick, int axis, int32_t value);
void DiTestJoystickButton(int joystick, int button, bool down);
// Hundredths of a degree, or 0xFFFFFFFF for centred.
void DiTestJoystickHat(int joystick, int hat, uint32_t value);

// Pulls a test joystick out: reads fail with DIERR_INPUTLOST, then DIERR_NOTACQUIRED.
void DiTestJoystickUnplug(int joystick);

// Force feedback on a test joystick.
struct DiTestEffectInfo {
    bool exists;
    bool sine;             // periodic sine, else constant force
    bool playing;
    int starts;            // Start calls and SetParameters with DIEP_START
    int downloads;
    DWORD flags, duration, gain, triggerButton, samplePeriod, startDelay, axes;
    LONG direction[2];
    DIPERIODIC periodic;
    DICONSTANTFORCE constant;
    bool hasEnvelope;
    DIENVELOPE envelope;
};
DiTestEffectInfo DiTestEffectQuery(IDirectInputEffect *effect);
// Effects a joystick holds now, CreateEffect calls it was asked, and its pause state.
int DiTestJoystickEffectCount(int joystick);
int DiTestJoystickCreateEffectCalls(int joystick);
bool DiTestJoystickPaused(int joystick);
