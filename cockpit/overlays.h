// In-game overlays: the draws the frame's overlay pass calls in order, the pause overlay,
// the menu overlay, and the bytes that control them.
#pragma once
#include <cstdint>

void MenuOverlayDrawAll(void);
void OverlayViewNameDraw(void);
void PanelDrawAutopilot(void);
void OverlayEditorCaptionsDraw(void);
void OverlayScoreboardDraw(void);
void ViewOverlayStub(void);
void OverlayAiDebugDraw(void);
void OverlayMessageLine(void);
void OverlayMessageLineA(void);
void OverlayMessageLineB(void);
void OverlayScreenModeListDraw(void);
void OverlayEngineStatsDraw(void);
void OverlayStatusWordsDraw(void);
void OverlayPlayerStatsDraw(void);
void OverlayPlayerNameTags(void);
void TextPanelReadoutsDraw(void);
void PauseOverlayDraw(int8_t kind);
void PauseOverlayOff(int8_t kind);

// The world frame's overlay steps: the text-screen overlay inside a frame-buffer lock; the
// status or warning text screen picked from the flag bytes; the map view's markers (in the
// map view only, inside a frame-buffer lock). The text-screen overlay and the pick draw
// nothing yet, and the map view is never on.
void TextScreenFrameDraw(void);
void TextScreenOverlayDraw(void);
void ScreenStatusPick(void);
void MapOverlayDraw(void);
// Selects the in-game text screen by its id (kept in InGameScreenId until the text-screen
// engine shows it).
void ScreenIdSet(uint16_t id);
extern uint16_t InGameScreenId;

struct OverlayStateRec {
    uint8_t suppress;            // while set the overlay pass draws nothing
    int8_t pauseOverlayKind;
    int16_t messageLineCountdown;  // moves one step toward 1 each in-flight frame
};
extern OverlayStateRec g_overlayState;
