// In-game overlays: the draws the frame's overlay pass calls in order, the pause overlay,
// the menus' panels, and the bytes that control them.
#pragma once
#include <cstdint>

// The panel of every record in the menus' panel list: bordered, or plain with its flag; the
// fill index with a solid panel, else the see-through panel colour. A record without a panel
// takes the text highlight away.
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
// Set or clear the pause-overlay flag and run the option action of the code (a menu action
// code, up to 0x104); the menus' last replayed key is cleared.
void PauseOverlayDraw(uint16_t code);
void PauseOverlayOff(uint16_t code);

// The world frame's overlay steps: the text-screen overlay inside a frame-buffer lock; the
// map view's markers (in the map view only, inside a frame-buffer lock). The text-screen
// overlay draws nothing yet; the map view's are cockpit/mapview.h. The status line's pick and
// ScreenIdSet are the status line's (cockpit/statusline.h).
void TextScreenFrameDraw(void);
void TextScreenOverlayDraw(void);
void MapOverlayDraw(void);

struct OverlayStateRec {
    uint8_t suppress;            // while set the overlay pass draws nothing
    int8_t pauseOverlayKind;     // the calibration page the overlay pass runs again, 0 none
    uint8_t pauseOverlayOn;      // the pause-overlay flag
    int16_t messageLineCountdown;  // moves one step toward 1 each in-flight frame
};
extern OverlayStateRec g_overlayState;
