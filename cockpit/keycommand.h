// In-flight keyboard command dispatcher and the state its commands set: time acceleration,
// the fast time-of-day mode, the keyboard-set option byte and the detail level.
#pragma once
#include <cstdint>

// 0 at normal speed; the simulation block repeats level + 1 times (at most 4).
extern uint8_t TimeAccelerationLevel;
// While set (and not paused) every 60 Hz tick adds 24 s to the time of day.
extern uint8_t FastTimeOfDayMode;
// The option byte the keyboard commands set; the clock keeps a simulation copy.
extern uint8_t KeyOptionByte;
// The autopilot key's flag (the key toggles it; the pilot's autopilot switch applies it).
extern uint8_t KeyAutopilotFlag;
// The detail level chosen by the detail command.
extern uint8_t DetailLevel;

// Dispatches one key code.
void KeyCommand(uint8_t key);
// The two weapon-group selections of the weapon keys. Not built yet: nothing is selected.
void WeaponGroupSelectionsClear(void);
// The mark-all flag: a full redraw of the panel's values is requested (the change gates draw).
extern uint8_t PanelMarkAll;
// The key swallow counter: while it is 0 or negative each key event adds 1 to it and is
// dropped (the text-screen engine sets 0 when Enter ends an input field). 1 at start.
extern int8_t KeySwallowCounter;
// The common exit of the dispatcher: clears the Shift-press latch, the for-this-key flags and
// the joystick flags of the keyboard frame (a joystick-mapped key also takes FlowKey back to
// -1, the input layer's "no key").
void KeyCommandDone(void);
// Selects a detail level (0..n).
void DetailLevelSet(int level);
// The text-panel mode switch, run every frame.
void PanelModeToggle(void);
// Applies the view the menu's preview chose (a scene mode: 0 the cockpit, 2 the backdrop's
// outside view) through the key command that shows it; the view toggle; the view-reset and
// view-restore actions of the menu.
void KeyScreenAction(int8_t sceneMode);
void KeyViewToggleA(void);
void KeyViewReset(void);
void KeyViewRestore(void);
// The quit-prompt answer the key handler keeps (3 no, 4 restart).
extern int8_t KeyLastAnswer;
// Non-zero while the scenery editor is active.
extern uint8_t EditorActive;

// The flight requests of the key commands that the object step reads: the player's vertical
// slew control (3 raises, 1 lowers, anything else neither), the editor's slew-speed shift (the
// slew step is shifted left by it in slew mode), the release control, held while the player
// lets go of the parent that carries its aircraft, and the sink-off control, held while the
// player's velocity keeps its height (no key sets it yet).
struct KeyFlightRequestsRec {
    uint8_t verticalSlew;
    uint8_t slewSpeedShift;
    uint8_t releaseHeld;
    uint8_t sinkOffHeld;
};
extern KeyFlightRequestsRec KeyFlightRequests;

struct MOBJ;

// ---- The dispatcher's state -------------------------------------------------------------------
// The Ctrl, Alt and Shift latches are KeyModifierLatches (core/keylatches.h; either Shift byte
// is the Shift latch); the rest lives here for the flight.
struct KeyDispatchRec {
    uint8_t lastKey;          // every event's code, stored first
    uint8_t shiftThisKey;     // set by a Shift press (or 0x71), cleared by KeyCommandDone
    uint8_t altThisKey;       // set by an Alt press, cleared by KeyCommandDone
    uint8_t altThisKeyInput;  // the input layer's Alt-for-this-key flag, cleared there too
    uint8_t keyboardFlying = 0xFF;  // 0xFF on: the pitch and roll setters write
    uint8_t scriptDebug;      // the mission script's debug display (S+O with simDevMode)
    uint8_t debugDigitState;  // 3 waiting for the tens digit, 2 for the units digit
    uint8_t debugTens;
    uint8_t hudColourSwitch;  // the HUD level, ladder, radar and range switches are g_hudOptions
    uint8_t targetFilter;     // 0 all, 1 hostiles, 2 non-hostiles
    uint8_t cmProgram;        // countermeasure program 0..2 (0..1 with the limit switch)
    uint8_t cmProgramLimit;
    uint8_t debugPage;        // 0..5: the developer overlays' DebugPage
    uint8_t editGridLevel;    // 0..3
    uint8_t traversalMode;    // the landscape traversal mode
    uint8_t dataMonitor;      // the data-area monitor switch (C+L)
    uint8_t devSwitch;        // the developer switch C+S+Y toggles
    uint8_t radarRange = 8;   // 8..15
    uint32_t rearmCount;
    uint32_t refuelCount;
    int32_t chosenObject = -1;  // the mission object last chosen with script debug on, -1 none
    uint8_t renderFront;        // ] draws into the front buffer (with the developer switch)
};
extern KeyDispatchRec KeyDispatch;

// The requests the keys leave for the owners of the state they change (the camera sweep and
// zoom keys write the camera's own swing accelerations and zoom direction, V the head's
// virtual-cockpit key).
struct KeyRequestsRec {
    int8_t radarTarget;       // 1 next, -1 previous, 2 / -2 closest, 3 / -3 most centred
};
extern KeyRequestsRec KeyRequests;

// The display key F5..F8 pressed (0x3F..0x42), 0 none; the displays' owner takes it.
extern uint8_t PendingDisplayKey;

// The services the key commands call, in one table a test can replace with recording fakes.
#define KEY_COMMAND_OPS(X)                                          \
    X(Click, void, (void))                                          \
    X(SoftClick, void, (void))                                      \
    X(StatusMessage, void, (uint16_t id))                           \
    X(StopLoops, void, (void))                                      \
    X(GearToggle, void, (MOBJ * player))                            \
    X(EjectStart, int, (MOBJ * player))                             \
    X(ViewToggle, void, (void))                                     \
    X(NavigationStep, void, (int step))                             \
    X(WeaponCycle, void, (int airToAir, int step))                  \
    X(ScreenShot, void, (void))                                     \
    X(EngineSoundStep, void, (void))                                \
    X(MusicResume, void, (void))                                    \
    X(MusicPause, void, (void))                                     \
    X(Voice, void, (const char *name))                              \
    X(TimeVoice, void, (const char *name))                          \
    X(EjectLanded, int, (MOBJ * aircraft))                          \
    X(NetLayerToggle, void, (void))                                 \
    X(DeveloperHit, int, (MOBJ * obj))

#define KEY_OPS_SLOT(name, ret, args) ret(*name) args;
struct KeyCommandOps {
    KEY_COMMAND_OPS(KEY_OPS_SLOT)
};
#undef KEY_OPS_SLOT
extern const KeyCommandOps KeyCommandOpsOfOwners;
extern KeyCommandOps g_keyCommandOps;

// The yes key of the quit prompt: the scan code of the character before " / N" in the prompt's
// text (built-in screen 0x3b), Y (0x15) when the text has none.
uint8_t KeyQuitYesCode(void);

// ---- Key action routines ----------------------------------------------------------------------
// Pitch (1 nose up, -1 nose down, 0 neutral) and roll (-1 left, 1 right, 0 neutral): only in
// the map view or with keyboard flying on; yaw (-1 left, 1 right, 0): always. A paused
// simulation writes neutral.
void KeyPitchSet(int dir);
void KeyRollSet(int dir);
void KeyYawSet(int dir);
// The fire action of Space (code 0x39), the apostrophe (0x28) or the joystick fire (0x77), and
// the fire release.
void KeyFireAction(uint8_t code);
void KeyFireRelease(void);
// Flips a byte between 0 and 1.
void KeyToggle(uint8_t *b);
// View state resets A and B (cockpit/viewcmds.h) together with the sweep setters and the first
// run's opening look (the mission reset), slew mode off, the view sweep setters, the view mode
// reset.
void KeyViewStateFullReset(void);
void KeySlewModeOff(void);
void KeyViewSweepH(void);
void KeyViewSweepV(void);
void KeyViewModeReset(void);
// Time compression off (with the view-window refresh), the cockpit pages' redraw request, the
// target snapshot of the info page, and whether a start runway index names a runway of the
// airport (-1 carrier and -2 none accepted).
void KeyTimeCompressionOff(void);
void KeyPageRedrawRequest(void);
// Esc in a flight being recorded: the recording's end mark written and the menu request -1
// (1), or 0 when no recording runs or fewer than 0x500 bytes of it are left.
int KeyRecordedStreamEnd(void);
void KeyTargetSnapshot(void);
bool KeyRunwayIndexValid(int index, int runwayCount);

// The weapon selection of a slot's aircraft refreshed after a network restart. Not built yet:
// the selection stays.
void WeaponSelectionRefresh(int slot);
