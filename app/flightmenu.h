// The in-flight menu's game-flow side: the states that open the menu (with a free flight as
// its backdrop when no flight is under way), feed it keys, carry out the chosen item's action
// and close it; the mission preview pages; the free-flight start; the end-to-menus routine;
// the mouse as menu keys. Owns the menu flow variables and the mouse state.
#pragma once
#include <cstdint>

extern int16_t PreviewPage;         // 0..12
extern uint8_t MenuBackdropReady;   // the free-flight backdrop is prepared
extern uint8_t PendingViewAction;   // scene mode applied when the menu closes
extern uint8_t NetLeaveRequested;   // the player chose to leave the network game

// Carries out a menu action code.
void FlowMenuAction(uint16_t code);
void FlowMenuPump(void);
void FlowMenuQueueDrain(void);
void FlowMenuViewPreview(void);
void FlowNetLeaveNotice(void);
void FlowStartFreeFlight(void);
void FlowPendingEscSet(void);
// 2 (an action code 10 would become 11 with 0).
int FlowMenuStyleTwo(void);

// The mouse as menu keys: a key code or 0.
int MouseMenuKey(void);
struct MouseMenuStateRec {
    uint8_t buttons, buttonsLast;
    int32_t x, y;              // accumulated movement
    int32_t anchorX, anchorY;
    int32_t wheel, wheelLast;
    uint64_t repeatDeadline;   // milliseconds of the simulator clock
};
extern MouseMenuStateRec MouseMenuState;
enum : int { MOUSE_REPEAT_MS = 200 };
