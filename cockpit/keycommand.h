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
// The common exit of the dispatcher: clears the Shift-press latch and the joystick flags of
// the keyboard frame (a joystick-mapped key also takes FlowKey back to -1).
void KeyCommandDone(void);
// Selects a detail level (0..n).
void DetailLevelSet(int level);
// The text-panel mode switch, run every frame.
void PanelModeToggle(void);
// Applies a view action chosen in the menu (a scene mode); the view toggle; the view-reset
// and view-restore actions of the menu.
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
