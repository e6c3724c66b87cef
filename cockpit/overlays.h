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

struct OverlayStateRec {
    uint8_t suppress;            // while set the overlay pass draws nothing
    int8_t pauseOverlayKind;
    int16_t messageLineCountdown;  // moves one step toward 1 each in-flight frame
};
extern OverlayStateRec g_overlayState;
