// The frame step: one simulator frame per idle pass of the message loop (clock, input, game
// flow, simulation and world drawing in flight, the 2D overlays and the present), with the
// frame start and heap check, the screen fade, the cockpit kind and pan, the view-window
// helpers and the overlay pass. Owns the fade state, the cockpit values and the frame's
// memory status words.
#pragma once
#include <cstdint>

#include "core/framestate.h"

// 0 go on, 1 stop.
int SimRunFrame(void);
void FrameBegin(void);
// A damaged heap block logs "SEVERE ERROR - HEAP MEMORY CORRUPTED" and sets exit code -9.
void HeapCheck(void);
// The simulation block: the chat step once, then these steps in order, repeated once per
// time-acceleration level plus one (at most four times). The object loop runs once a pass,
// inside the world step of SimFrame.
void SimUpdate(void);
enum : int { SIM_BLOCK_STEPS = 10 };
extern void (*SimBlockSteps[SIM_BLOCK_STEPS])(void);
void FirstFlightFrame(void);
void DrawOverlays(void);
// The overlay tint (sun glare, g-load, fade) blended over the view after the 3D scene, so that
// it reaches every screen; with a letterbox band the overlays draw it instead.
void OverlayTintDraw(void);

// Cockpit kind (1..4, CockpitKind in core/framestate.h) of the viewed or player vehicle, and
// the pan of the cockpit picture.
void SelectCockpitKind(void);
void CockpitKindApply(void);
void CockpitPanUpdate(void);
extern uint8_t CockpitKindApplied;
extern int32_t CockpitPanX;
extern int32_t CockpitPanY;
// Set by the mode set: the next in-flight pan update refreshes the panel.
extern uint8_t CockpitPanRecompute;
// The flow's cockpit hook, run last by CockpitKindApply (none when null).
extern void (*FlowCockpitHook)(void);

// View windows: the full screen, the letterbox, and any window less the panel band.
void ViewWindowFull(void);
void ViewWindowLetterbox(void);
void ViewWindowApply(int width, int height, int left, int top);
void PanelBandsRefresh(void);
// The panel mode (0..2) of the view window: how the text panel shares the screen.
extern uint8_t ViewPanelMode;

// Screen fade toward FadeTarget (core/framestate.h).
enum : uint8_t { FADE_STEP_STARTUP = 0, FADE_STEP_FRAME = 1, FADE_STEP_FROZEN = 0xFF };
void FadeStep(void);
void FadeFrameStep(void);
// Fades the screen out completely and waits for it.
void StartupFadeOut(void);
extern uint32_t FadeLastTarget;   // 0xFFFFFFFF = none
extern uint8_t FadeStepMode;
extern uint32_t FadeLastMicros;

// Set by the briefing pages and the mission start: 1 resets the palette effects, then 2
// starts the fade-in.
extern uint8_t PalEffectResetRequest;
// 0 until the first in-flight frame of the process has been set up.
extern uint8_t FirstFlightFrameDone;

struct MemoryStatusWords {
    uint32_t availPhys, totalPhys, availVirtual, totalVirtual;
};
extern MemoryStatusWords g_memoryStatus;

// Helpers of the world frame and the cockpit.
void RadarScopePass(void);
void PlayerTagsPass(void);
void G2dPolyListsFlush(void);
void PhaseAccumulatorStep(void);
void CockpitViewObjectDraw(void);
void CockpitPanelStep(void);
void TextPanelOverlayDraw(void);
extern uint32_t PhaseAccumulator;
// ScreenRefreshCount, the second band-repaint countdown the flow and the keyboard frame set,
// and the band fills are in core/framestate.h: the world frame steps them.
