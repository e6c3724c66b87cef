// In-flight pause menu: opening, closing and building it, one menu step, the key dispatch and
// the queue of chosen actions, the list of panels drawn over the scene, with the state bytes
// the game flow reads.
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
// Further menu bytes the game flow reads and writes.
struct MenuFlowBytesRec {
    uint8_t closeRequest;      // the menu asked to close
    uint8_t itemConfirm;       // the chosen item asks for a confirmation
    uint8_t fromConfirmation;  // the next key comes from an answered confirmation
    uint8_t needsDraw;         // the menu must be built and drawn again
    uint8_t panelMenu;         // the panel-menu byte
    uint8_t panelAction;       // the panel-action byte
};
extern MenuFlowBytesRec g_menuFlow;

// Closes the current menu level: 0 or more the next level; negative the chosen item's action
// code in the low 15 bits.
int MenuCloseCurrent(void);
// The current menu's flags word (bit 2 a row menu, bit 4 confirm every item, 0x20, 0x40 and
// 0x80 the font, 0x8000 dispatch until idle) and its current item's flags word (0x800 close
// the next level too); 1 when the current menu is modal.
uint16_t MenuCurrentFlags(void);
uint16_t MenuCurrentItemFlags(void);
int MenuCurrentIsModal(void);
void MenuNextItem(void);
void MenuPrevItem(void);
void MenuNextItemCore(void);
void MenuPrevItemCore(void);
// Selects the menu field of a letter key.
void MenuFieldSelect(int scanCode);
void MenuRedrawCurrent(void);
void MenuPauseItemReset(void);
// Writes byte 0 of the mission statistics record.
void MenuSetSelection(uint8_t selection);
void MenuLimitsCheck(void);
// The menu's refusal click with its input repeat timer.
void MenuSoundAndTimer(void);
// The value of the one to three digits typed into the screen engine's text entry when it lies
// within the bounds, else 0.
int ParseNumberField(int low, int high);

// Empties the list of menu panels drawn over the scene (the text-screen engine's reset).
void MenuPanelsClear(void);

// The menu sound at volume 0x7fff.
void MenuSoundPlay(void);
// The menu click and the input repeat timer.
void MenuClickFeedback(void);
