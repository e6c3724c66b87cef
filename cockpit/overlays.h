// In-game overlays: the draws the frame's overlay pass calls in order (the flight overlay
// texts: the outside-view readouts, the status line, the view name, the autopilot word, the
// status words, the scoreboard, the player-versus-player hit statistics and the message line),
// the pause overlay, the menus' panels, and the bytes that control them. Owns g_overlayState,
// OverlayTexts and PlayerStatsPage.
#pragma once
#include <cstdint>

#include "cockpit/statusline.h"

// The panel of every record in the menus' panel list: bordered, or plain with its flag; the
// fill index with a solid panel, else the see-through panel colour. A record without a panel
// takes the text highlight away.
void MenuOverlayDrawAll(void);
void OverlayViewNameDraw(void);
void PanelDrawAutopilot(void);
// The editor captions and the developer hooks (OverlayAiDebugDraw, OverlayEngineStatsDraw) are
// cockpit/devoverlays.cpp.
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

// ---- Flight overlay texts -------------------------------------------------------------------
// The outside-view group of the overlay pass (TextPanelReadoutsDraw) in an outside view with
// the pod off: the four readouts, the head-up display's weapon element and the status line; in
// the cockpit view the status line only (the pass draws the autopilot word next).
void ThrustReadoutDraw(void);
void OutsideSpeedDraw(void);
void OutsideAltitudeDraw(void);
void OutsideHeadingDraw(void);
void StatusLineDraw(void);
// The message line while its draw countdown runs (OverlayPlayerNameTags).
void MessageLineDraw(void);

struct OverlayTextsRec {
    uint8_t flightReadouts = 1;  // set at mission start, cleared when the player left the aircraft
    uint8_t scoreboardOn = 1;    // the scoreboard of a network game
    uint8_t statusBlankCount = 0;  // frames the status line still shows the blank record 0
    uint8_t statusShown = 0;       // the copied record is drawn
    uint16_t statusCopiedId = 0;   // the status id last copied
    StatusMessageRecord statusRecord{};
    int32_t lastCountdown = -1;  // the countdown tones' last seconds
    int32_t lastTimeLeft = -1;
};
extern OverlayTextsRec OverlayTexts;
// The mission start: readouts on, nothing copied, no countdown heard yet.
void OverlayTextsFlightStart(void);
// A radar lock blanks the status line for three frames.
void StatusLineBlankForce(void);

// The player-statistics page of a network game: shown, its selected slot (0 .. 19) and whether
// its rows are bound to the slots (cleared whenever the slot changes).
struct PlayerStatsPageRec {
    uint8_t on;
    uint8_t slot;
    uint8_t bound;
};
extern PlayerStatsPageRec PlayerStatsPage;
// Steps the selected slot by step (+1 forward, -1 backward), wrapping within 0 .. 19.
void PlayerStatsSlotStep(int step);

// The core's message line, reached through the application layer: one draw step (1 when the
// line is drawn this frame; the step sends a new local line itself) and its 80 characters.
struct OverlayHooks {
    int (*MessageLineDrawStep)(void);
    const char *(*MessageLineText)(void);
};
// Null or a table of nulls: the message line is never drawn.
void OverlayHooksInstall(const OverlayHooks *hooks);
