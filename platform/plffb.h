// Force-feedback effects of the current joystick: the four standard effects (buffeting, Y
// vibration, jolt, vector force), the reflex effects bound to trigger buttons, pause and
// continue, and the error texts. Strengths are percent, directions degrees, times seconds.
#pragma once
#include <cstdint>

#include "platform/plinput.h"

enum { PL_FX_BUFFETING = 0, PL_FX_YVIBRATION = 1, PL_FX_JOLT = 2, PL_FX_VECTORFORCE = 3, PL_FX_NO_SLOT = 10 };

// Creates the four standard effects on a joystick; stops at the first failure.
int PlESCreateEffects(PlJoystick *joystick);
int PlESCreateBuffeting(PlJoystick *joystick);
int PlESCreateYVibration(PlJoystick *joystick);
int PlESCreateJolt(PlJoystick *joystick);
int PlESCreateVectorForce(PlJoystick *joystick);

// The current joystick's effect in a slot, or null.
IDirectInputEffect *PlESGetEffect(int slot);

void PlESBuffeting(int32_t percent);
void PlESYVibration(int32_t startLevel, int32_t level, int32_t frequency);
void PlESJolt(int32_t strength, int32_t direction, double duration);
void PlESVectorForce(int32_t strength, int32_t direction);
void PlESBuffetingStop(void);
void PlESYVibrationStop(void);

// Binds a reflex jolt to a joystick button: 0, or -1.
int PlESButtonReflexJolt(int32_t button, int32_t strength, int32_t direction, double duration);
// Removes a button's reflex effect: its slot, else the first empty slot, else 10.
int PlESButtonReflexJoltStop(int32_t button);

void PlESPauseAll(void);
void PlESContinueAll(void);

// Logs the text of a DirectInput result and the function name; nothing for a null name.
void PlESErrorText(const char *function, HRESULT result);
