// Display modes: the requested and the current display-mode number (0..8, or 0x37 for the
// low-resolution mode), the renderer's start and its per-frame check that sets a new mode,
// and the per-driver renderer parameters. The mode record itself (g_displayMode) sits in
// core/base/framestate.h, because the driver switch and the 2D layer read and restore it too.
#pragma once
#include <cstdint>

#include "core/base/framestate.h"

// The mode code (screen kind) of a mode number.
uint8_t DisplayModeCode(uint8_t mode);
// Once from SimStartup: the first mode set, which opens no driver.
void RendererStart(void);
// Once per frame: sets a changed mode request, then lets the driver switch run.
void RendererCheckMode(void);
void RendererSetMode(void);
// Whether the requested driver can use the mode; *replacement = 0 when it cannot.
int RendererModeValid(uint8_t mode, uint8_t *replacement);
// The scene renderer's range values for the current driver.
void RendererParamsApply(void);

// 1 only during RendererStart.
extern uint8_t RendererFirstStart;
// Set by a mode set: the frame end fades the picture in from black.
extern uint8_t ModeSwitchFadeIn;
