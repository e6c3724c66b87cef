// Shared state of the DirectInput stand-in's files: the input hub every source (SDL, the
// ZR4_INPUT script, the tests) feeds, and the joystick sources the devices read.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shim/dinput7/dinput7.h"

struct _SDL_Joystick;
struct _SDL_Haptic;

enum DiJoyKind { DI_JOY_TEST = 0, DI_JOY_SCRIPT = 1, DI_JOY_SDL = 2 };
enum { DI_AXIS_COUNT = 8 };

class DiEffect;

struct DiJoySource {
    DiJoyKind kind = DI_JOY_TEST;
    int number = 0;                  // index among the hub's sources, part of the GUID
    std::string name;
    int axes = 0;                    // present axes, in DIJOYSTATE order
    int buttons = 0;
    int povs = 0;
    bool forceFeedback = false;
    int failStep = 0;                // DiTestFailStep
    double axisPos[DI_AXIS_COUNT];   // 0 .. 1 over the range, 0.5 centred
    DWORD pov[4];
    BYTE button[32];
    _SDL_Joystick *sdl = nullptr;
    int32_t sdlId = -1;
    _SDL_Haptic *haptic = nullptr;
    bool paused = false;
    bool unplugged = false;          // test joysticks only
    int createEffectCalls = 0;
    std::vector<DiEffect *> effects;  // live effects created on this joystick
    DiJoySource();
};

struct DiHub {
    std::recursive_mutex mutex;
    std::atomic<bool> live{true};  // read by SDL's event watch without the lock
    bool sdlStarted = false;
    std::vector<std::unique_ptr<DiJoySource>> joysticks;
    std::vector<class DiDevice *> devices;  // every live device object
    int32_t mouseDx = 0, mouseDy = 0, mouseWheel = 0;
    BYTE mouseButtons[4] = {};
    uint32_t sequence = 0;
};
DiHub &DiHubGet(void);

// Sources push through these (the hub's mutex is taken inside).
void DiHubKey(uint8_t key, bool down);
void DiHubMouseMove(int32_t dx, int32_t dy);
void DiHubMouseWheel(int32_t delta);
void DiHubMouseButton(int button, bool down);

// Scripted input: read ZR4_INPUT (again), deliver what is due at the current frame, and
// whether the script drives a joystick.
void DiScriptLoad(void);
void DiScriptPump(void);
bool DiScriptHasJoystick(void);
// The scripted joystick source, created on first use.
DiJoySource *DiHubAddScriptJoystick(void);

// Effects (dinput7_effect.cpp).
HRESULT DiEffectCreate(DiJoySource *joy, REFGUID kind, const DIEFFECT *params, IDirectInputEffect **out);
void DiEffectsOrphan(DiJoySource *joy);
// A button press starts the effects that wait for it.
void DiEffectsTrigger(DiJoySource *joy, int button);
HRESULT DiJoyForceCommand(DiJoySource *joy, DWORD command);
