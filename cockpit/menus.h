// In-flight pause menu: opening, closing and building it, one menu step, the key dispatch and
// the queue of chosen actions, with the state bytes the game flow reads.
#pragma once
#include <cstdint>

// Opens the pause menu (InFlightMenuActive becomes 1).
void PauseMenuOpen(void);
void PauseMenuClose(void);
void PauseMenuBuild(void);
// One menu step; the key result.
int MenuFieldStep(void);
// Non-zero while keys are pending.
int MenuKeyDispatch(void);
// The next pending menu action, or 0.
int MenuQueueNext(void);

struct MenuStateRec {
    int16_t actionIndex;   // negative: no pending action
    int16_t itemIndex;
    uint8_t pageOpen;
    uint8_t dispatchHold;  // the menu-dispatch hold byte the quit prompt clears
    uint8_t briefingPage;  // the briefing-page flag
};
extern MenuStateRec g_menuState;

// The menu sound at volume 0x7fff.
void MenuSoundPlay(void);
// The menu click and the input repeat timer.
void MenuClickFeedback(void);
