// Frame-step, game-flow and display-mode values that the drawing subsystems read and set: the
// screen fade, the display mode numbers and codes, the in-flight byte and the tool mode. They
// sit here, below every subsystem, because the driver switch and the 2D layer take part in
// them; the frame step, the game flow and the renderer's mode set in app/ drive them.
#pragma once
#include <cstdint>

// Screen fade: FadeLevel moves toward FadeTarget, 0 picture shown, 0xFFFF fully faded.
enum : uint32_t { FADE_FULL = 0xFFFF };
extern uint32_t FadeLevel;
extern uint32_t FadeTarget;

// The display mode: mode numbers 0 .. 8 (640 x 480 .. 1600 x 1200) or 0x37 (320 x 200), and the
// mode codes (screen kinds) 0x52 for mode 0, 0x53 for the others, 0x10 for 0x37.
enum : uint8_t {
    SCREEN_KIND_SMALL = 0x10,
    SCREEN_KIND_640 = 0x52,
    SCREEN_KIND_OTHER = 0x53,
    SCREEN_KIND_CHANGE = 0x80,  // in the pending code: the 2D target must follow the mode
};
struct DisplayModeState {
    uint8_t requested;
    uint8_t current;
    uint8_t switchMode;      // the mode last applied by the mode set, restored by the driver switch
    uint8_t currentCode;     // the screen kind compared by the 2D routines
    uint8_t startCode;
    uint8_t pendingCode;     // a kind plus SCREEN_KIND_CHANGE while a 2D target switch waits
};
extern DisplayModeState g_displayMode;
// The head-up display's layout fields, in this order: name, axis (AX scaled by the screen width,
// AY by its height, AS a scale in 256ths, AN not scaled), the 640 x 480 value and the 800 x 600
// value. The 640 x 480 block also serves 640 x 350 and 640 x 400; the other modes scale the
// 800 x 600 block. Boxes are x1, x2, y1, y2.
#define HUD_LAYOUT_FIELDS(X)                                                                    \
    X(scaleX, AS, 204, 256) X(scaleY, AS, 204, 256)                                               \
    X(centreX, AX, 320, 400) X(centreY, AY, 249, 312)                                             \
    X(waterLeftX1, AX, 284, 364) X(waterLeftX2, AX, 290, 370)                                     \
    X(waterRightX1, AX, 350, 430) X(waterRightX2, AX, 356, 436)                                   \
    X(crossY1, AY, 233, 296) X(crossY2, AY, 241, 304) X(crossHorizY, AY, 237, 300)                 \
    X(crossX1, AX, 316, 396) X(crossX2, AX, 324, 404) X(podCrossY, AY, 249, 312)                   \
    X(hudX1, AX, 184, 230) X(hudX2, AX, 456, 570) X(hudY1, AY, 144, 180) X(hudY2, AY, 324, 402)     \
    X(sightX1, AX, 212, 258) X(sightX2, AX, 428, 542) X(sightY1, AY, 172, 208)                     \
    X(sightY2, AY, 356, 452)                                                                     \
    X(seekSmallX1, AX, 190, 236) X(seekSmallX2, AX, 450, 564) X(seekSmallY1, AY, 150, 186)         \
    X(seekSmallY2, AY, 378, 474)                                                                 \
    X(seekLargeX1, AX, 206, 252) X(seekLargeX2, AX, 434, 548) X(seekLargeY1, AY, 166, 202)         \
    X(seekLargeY2, AY, 362, 458)                                                                 \
    X(fpmX1, AX, 190, 236) X(fpmX2, AX, 450, 564) X(fpmY1, AY, 152, 188) X(fpmY2, AY, 376, 472)     \
    X(edgeX1, AN, 8, 8) X(edgeX2, AN, -8, -8) X(edgeY1, AN, 8, 8) X(edgeY2, AN, -8, -8)             \
    X(ktsX, AX, 214, 268) X(ktsY, AY, 254, 318)                                                   \
    X(ftX, AX, 406, 508) X(ftY, AY, 254, 318) X(altLetterX, AX, 430, 538)                          \
    X(altDigitsX, AX, 410, 512) X(altSmallY, AY, 237, 296) X(altBoxY, AY, 232, 290)                \
    X(headCaretY1, AY, 168, 210) X(headCaretY2, AY, 170, 212) X(headLabelY, AY, 148, 185)          \
    X(headLineY, AY, 164, 205)                                                                   \
    X(tapeCentreY, AY, 254, 318) X(tapeTopY, AY, 198, 248) X(tapeBottomY, AY, 300, 375)            \
    X(altTapeLabelX, AX, 416, 520) X(spdTapeLabelX, AX, 202, 252) X(tapeLabelRise, AY, 6, 8)       \
    X(spdPointerX, AX, 228, 285) X(altPointerX, AX, 410, 512)                                     \
    X(pointerTopY, AY, 194, 242) X(pointerBottomY, AY, 304, 380)                                  \
    X(tapeSpdLetterX, AX, 234, 292) X(tapeAltLetterX, AX, 400, 500) X(tapeLetterY, AY, 241, 301)   \
    X(tapeFrameY, AY, 252, 315) X(tapeAltFrameX1, AX, 398, 497) X(tapeAltFrameX2, AX, 406, 507)    \
    X(tapeSpdFrameX1, AX, 232, 290) X(tapeSpdFrameX2, AX, 240, 300)                               \
    X(ladderNumberShift, AN, 6, 6)

struct HudLayoutRec {
#define HUD_LAYOUT_MEMBER(name, axis, v640, v800) int32_t name;
    HUD_LAYOUT_FIELDS(HUD_LAYOUT_MEMBER)
#undef HUD_LAYOUT_MEMBER
};
enum : int { HUD_LAYOUT_WORDS = (int)(sizeof(HudLayoutRec) / 4) };

// The working copy of the current display table's HUD layout.
extern HudLayoutRec g_hudLayout;


// The values of the current display mode's table that the subsystems read, copied with the
// working table whenever it is selected: the steps the cockpit head angles snap to, and the
// mode's horizontal scale.
struct DisplayModeParamsRec {
    int32_t headHeadingSnapStep;
    int32_t headPitchSnapStep;
    float horizontalScale = 1.0f;  // screen width / 800: the far-scene sprites' size
    // The on-screen radar: its rectangle, its "AUTO" label and its range number.
    int32_t radarLeft = 0, radarTop = 278, radarWidth = 120, radarHeight = 120;
    int32_t radarAutoX = 74, radarAutoY = 271, radarRangeX = 74, radarRangeY = 283;
    // The height of the band kept free at the bottom of the screen, 0 when none.
    int32_t letterboxBand = 0;
};

// The text anchors: 165 points of an 800 x 600 design, scaled to the screen (rounded) into
// g_overlayPositions whenever the display table changes. The head-up display's are named here;
// the overlays add theirs.
enum : int { TEXT_ANCHOR_COUNT = 165 };
enum TextAnchorId : int {
    // The flight overlays' texts (cockpit/overlays.h).
    TA_OV_THRUST_VALUE = 0, TA_OV_THRUST_PERCENT, TA_OV_THRUST_STAGE, TA_OV_SPEED_VALUE,
    TA_OV_SPEED_LABEL, TA_OV_HEADING_LABEL, TA_OV_HEADING_VALUE, TA_OV_ALTITUDE_VALUE,
    TA_OV_ALTITUDE_LABEL, TA_OV_ALTIMETER_LABEL, TA_OV_STATUS_LINE, TA_OV_VIEW_NAME,
    TA_OV_VIEW_NAME_CLEAR, TA_OV_AUTOPILOT, TA_OV_REPLAY_LABEL, TA_OV_REPLAY_CLOCK, TA_OV_PAUSED,
    TA_OV_TIME_COMPRESSION, TA_OV_ARM_TIME, TA_OV_ARM_LABEL, TA_OV_RESPAWN_TIME, TA_OV_LIVES_LABEL,
    TA_OV_LIVES_VALUE, TA_OV_KILLS_LABEL, TA_OV_KILLS_VALUE, TA_OV_SHOT_DOWN_LABEL,
    TA_OV_SHOT_DOWN_VALUE, TA_OV_CRASHES_LABEL, TA_OV_CRASHES_VALUE, TA_OV_TIME_LEFT,
    TA_OV_STATS_HEADING, TA_OV_LAST = TA_OV_STATS_HEADING,
    TA_HUD_THROTTLE_VALUE = 130, TA_HUD_THROTTLE_LABEL, TA_HUD_G_VALUE, TA_HUD_G_LABEL,
    TA_HUD_ECM, TA_HUD_GEAR, TA_HUD_HOOK, TA_HUD_FLAPS, TA_HUD_BRAKE, TA_HUD_IFF,
    TA_HUD_TARGET_NAME, TA_HUD_RANGE_VALUE, TA_HUD_RANGE_UNIT_AIR, TA_HUD_RANGE_UNIT_WAYPOINT,
    TA_HUD_CLOSURE_VALUE, TA_HUD_CLOSURE_LABEL, TA_HUD_IN_RANGE, TA_HUD_DESTROYED,
    TA_HUD_WEAPON, TA_HUD_MODE_NAME, TA_HUD_AOA_VALUE, TA_HUD_AOA_LABEL, TA_HUD_AIRSPEED_BOX,
    TA_HUD_WEAPON_OUTSIDE, TA_HUD_LAST = TA_HUD_WEAPON_OUTSIDE,
};
static_assert((int)TA_HUD_LAST < (int)TEXT_ANCHOR_COUNT);
static_assert((int)TA_OV_LAST < (int)TA_HUD_THROTTLE_VALUE);
struct OverlayPoint {
    int32_t x, y;
};
extern OverlayPoint g_overlayPositions[TEXT_ANCHOR_COUNT];
extern DisplayModeParamsRec g_displayModeParams;

// The cockpit kind of the viewed or player vehicle (1 for types 0x201 and 0x202, 2 for 0x203,
// 3 for 0x200 and every other type, 4 for 0x210), chosen by the frame step; it picks the
// cockpit panel and the head's view presets.
extern uint8_t CockpitKind;

// 1 while the frame step runs the in-flight path.
extern uint8_t FlightActive;
// The tool mode of the configuration: 0 throughout a simulator run.
extern uint8_t ToolMode;
// Game-flow pause: 0 running, non-zero paused (-1 while a pause waits for its resume).
extern int8_t SimPaused;
// Set by the frame step while the shown picture is held: the present step only swaps.
extern uint8_t DisplayHold;

// The second band-repaint countdown: frames in which the world frame still schedules the top
// letterbox band for repainting (the flow and a few key commands set 3). The first countdown
// is RenderFullRedrawCount (gfx/scenestate.h).
extern uint8_t ScreenRefreshCount;
// Band fills still to run for the top and the bottom letterbox band; the view-window apply
// fills a band's rectangle and decrements its count while it is positive.
struct PanelBandFillsRec {
    uint8_t top;
    uint8_t bottom;
};
extern PanelBandFillsRec g_panelBandFills;
// Schedule both bands, or the top band only, for the next two view-window applications.
void PanelBandsRepaintRequest(void);
void PanelBandTopRepaintRequest(void);

// Computed by the frame step every frame with WorldBehindScreens (below): 1 only for a
// hardware driver without a network game.
extern uint8_t LocalPlay;

// 1 while the 2D path of the deferred pixel list and the polygon clipper is in use.
extern uint8_t G2dPathByte;

// Counters of the drivers and the renderer: 27 zeroed at every frame start (polygons,
// texture traffic, clipped and queued primitives), and the run totals logged at shut-down.
enum : int { FRAME_STAT_COUNTERS = 27 };
extern int32_t FrameStatCounters[FRAME_STAT_COUNTERS];
struct DriverRunStatsRec {
    int32_t testLfbLocks;
    int32_t testUnLfbLocks;
    int32_t totSceneBegins;
    int32_t totSceneEnds;
    int32_t totFrames;
};
extern DriverRunStatsRec DriverRunStats;
// The count of drawn frames: the frame step raises it once a frame after the overlays; the
// gun spread and other per-frame alternations read its low bits.
extern uint32_t OverlayFrameCounter;
// Hours of the time of day (0 .. 23), split from the clock once per frame.
extern uint16_t ClockHours;

// Game-flow values of the in-flight menu: 1 while it is open; 1 while the world is drawn
// behind the menu screens; the letter of the menu page shown.
extern uint8_t InFlightMenuActive;
extern uint8_t WorldBehindScreens;
extern char InFlightMenuPage;
// The clock's time of day in whole seconds and its fast-time byte (non-zero while fast time
// runs); the clock writes them every frame.
extern uint32_t TimeOfDaySeconds;
extern uint8_t FastTimeActive;
