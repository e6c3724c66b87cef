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
// The values of the current display mode's table that the subsystems read, copied with the
// working table whenever it is selected: the steps the cockpit head angles snap to, and the
// mode's horizontal scale.
struct DisplayModeParamsRec {
    int32_t headHeadingSnapStep;
    int32_t headPitchSnapStep;
    float horizontalScale = 1.0f;  // screen width / 800: the far-scene sprites' size
};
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
