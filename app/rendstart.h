// Renderer start and display-mode switching: the requested and current display-mode numbers
// (0..8, or 0x37 for the low-resolution mode) and their mode codes, the renderer's start, its
// per-frame check and the mode set with its fade gate, and the per-driver renderer
// parameters. The mode record itself (g_displayMode) sits in core/framestate.h, because
// the driver switch and the 2D layer read and restore it too; the display tables are in
// app/disptables.h.
#pragma once
#include <cstdint>

#include "core/framestate.h"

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
