// Menu engine and the pause menu: trees of menu records whose items are text screens, the
// current menu, the open path turned into the screen queue, the moves, the sub-menus opened
// and closed, the item marks, the list of panels drawn over the scene, the short key
// sequences replayed through the action list, the menu sounds, and the bytes the game flow
// reads. Owns the menu table (the pause menu's tree), MenuCurrent, the panel list and the
// action list.
#pragma once
#include <cstdint>

// ---- Menu records ---------------------------------------------------------------------------

// An item: its screen, its sub-menu (an index in MenuTable, 0 none) and its action word (the
// action code in bits 0-14, bit 15 the mark). A screen of 0 is an empty slot, which still
// counts as an index; MENU_ROW_END ends a row, and in a several-row menu a second one in a row
// ends the list.
struct MenuItem {
    uint16_t screen;
    uint16_t sub;
    uint16_t action;
};
enum : uint16_t { MENU_ITEM_EMPTY = 0, MENU_ROW_END = 0xFFFF, MENU_ACTION_MARK = 0x8000, MENU_ACTION_CODE = 0x7FFF };
enum : int { MENU_ITEM_SLOTS = 24 };

// Flags A.
enum : uint16_t {
    MENU_A_HORIZONTAL = 0x0003,  // Left and Right move the selection (otherwise Up and Down)
    MENU_A_RESET = 0x0008,       // opening it resets the screen engine
    MENU_A_MODAL = 0x0010,       // choosing an item hands control to the flow's modal wait
    MENU_A_SINGLE = 0x0020,      // only the current item's screen is queued; its action runs when shown
    MENU_A_LINE6 = 0x0040,       // line heights the menu flow state applies
    MENU_A_LINE7 = 0x0080,
    MENU_A_CLEAR_MARKS = 0x0200, // opened during a mission (game mode neither 0 nor 2): marks cleared
    MENU_A_FIRST_ITEM = 0x0400,  // opened at its first item
    MENU_A_BACK_TO_PARENT = 0x0800,  // closing it makes the parent current and redraws only that
    MENU_A_PLAIN_PANEL = 0x1000, // a plain ("W") panel in place of the bordered ("B") one
    MENU_A_REQUEUE = 0x4000,     // queued again after a move
    MENU_A_CLOSE_ALL = 0x8000,   // closed together with its child by a close-all
};
// Flags B.
enum : uint16_t {
    MENU_B_OPEN = 0x0001,
    MENU_B_PARENT_FILL = 0x0002,  // closing it makes the parent's fill the text highlight
    MENU_B_ROWS = 0x0004,         // several rows of items
    MENU_B_SOLID = 0x0010,        // solid panel fill (otherwise see-through)
    MENU_B_ROW_MASK = 0x0700,     // the current row
    MENU_B_ROW_SHIFT = 8,
};

struct MenuRecord {
    MenuRecord *parent;   // the menu it was opened from; none for the pause menu
    uint8_t currentItem;  // the selected item's index in the current row, counting empty slots
    uint8_t rowScratch;   // the row of the item being examined while moving
    uint8_t previousItem; // the item selected before the last move
    int8_t lastIndex;     // the last item's index, set when queued; negative without items
    uint8_t fill;         // the panel fill colour index
    uint8_t frame[4];     // the panel frame colour indices
    int16_t panelX, panelY, panelWidth, panelHeight;  // virtual screen units; x < 0: no panel
    uint16_t flagsA, flagsB;
    uint16_t titles[3];   // screens queued before the items; 0 none
    MenuItem items[MENU_ITEM_SLOTS];
};

// The menu table: the pause menu and its tree, in this order. Writable: the marks, the current
// items and the open bits live in it.
enum MenuId : uint16_t {
    MENU_PAUSE,        // the bar of the eight tabs
    MENU_GAME,
    MENU_ORDERS,       // "Review Mission Orders": the orders page
    MENU_AUTOLAND,
    MENU_FREEFLIGHT,   // "FREE FLIGHT SETUP"
    MENU_AIRCRAFT,
    MENU_TIME,         // the time of day's value line
    MENU_TAKEOFF,
    MENU_LANDING,
    MENU_CONTROLS,
    MENU_CALIBRATION,  // "CALIBRATE JOYSTICK:"
    MENU_CAL_STICK,    // the calibration steps of the stick, the throttle and the rudder
    MENU_CAL_THROTTLE,
    MENU_CAL_RUDDER,
    MENU_VIEW,
    MENU_DISPLAY,
    MENU_AVIONICS,
    MENU_SOUND,
    MENU_CHEATS,
    MENU_INFO,         // "Info / Help"
    MENU_HELP,         // the keyboard help pages
    MENU_ABOUT,        // the title page
    MENU_COUNT
};
extern MenuRecord MenuTable[MENU_COUNT];
// The current menu: the deepest open one along the current items (none before the first menu).
extern MenuRecord *MenuCurrent;

// The panels drawn over the scene: up to 20 records; the first empty slot ends the list.
enum : int { MENU_PANEL_SLOTS = 20 };
extern MenuRecord *MenuPanels[MENU_PANEL_SLOTS];
// Registers a record (false when it is registered already, or the list is full: an internal
// error). True while it is in the list.
bool MenuPanelRegister(MenuRecord *m);
bool MenuPanelRegistered(const MenuRecord *m);
// Empties the list of menu panels drawn over the scene (the text-screen engine's reset).
void MenuPanelsClear(void);

// The action list: up to 14 key codes replayed one per step; its read index is
// g_menuState.actionIndex (negative while empty). The scripted flag is set while a sequence
// runs and cleared once the list has run out; the last key replayed is kept.
enum : int { MENU_ACTION_SLOTS = 14 };
struct MenuActionListRec {
    uint8_t keys[MENU_ACTION_SLOTS];
    int8_t count;
    uint8_t scripted;
    uint8_t lastKey;
};
extern MenuActionListRec g_menuActions;
// Appends a key (a 15th key is an internal error and goes into the last slot).
void MenuActionAdd(uint8_t key);
void MenuActionsClear(void);

// ---- The bytes the game flow reads ----------------------------------------------------------

struct MenuStateRec {
    int16_t actionIndex;   // the action list's read index; negative: no pending action
    int16_t itemIndex;
    uint8_t pageOpen;      // non-zero while a page of the pause menu is open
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

// ---- The pause menu ---------------------------------------------------------------------------

// Opens the pause menu (InFlightMenuActive becomes 1; the pause byte is the flow's).
void PauseMenuOpen(void);
// Closes it: the sequence ended, the action list cleared, the panel refresh requested, the open
// pages closed, drawing back to the back buffer.
void PauseMenuClose(void);
// Makes the deepest open menu current and brings its entries of the screen queue up to date
// (a single-item view runs its item's action and shows it in the last entry).
void PauseMenuBuild(void);
// One redraw of the whole menu: the engine reset, the open path from the pause menu queued
// with its panels; non-zero when something was queued.
int MenuFieldStep(void);
// Queues a menu's titles and items behind the last entry of the screen queue and registers its
// panel; 0 (nothing queued) when it is registered already.
int MenuQueue(MenuRecord *m);

// Enter: negative, the current item's action word with bit 31 (the flow carries the action
// out); 0 or more, a sub-menu opened (its action word).
int MenuEnterItem(void);
// Esc inside the menu: closes the current menu. 1 while a level was closed and the menu stays
// (-1 when the closed menu asks for the parent's fill as highlight), 0 at the top.
int MenuBack(void);
// The flow's names: MenuCloseCurrent is MenuEnterItem; MenuKeyDispatch is MenuBack with the
// close-all (repeated while the closed menu closes together with its child).
int MenuCloseCurrent(void);
int MenuKeyDispatch(void);
// The next key of the action list, or 0 when it is empty.
int MenuQueueNext(void);

// The moves, by key: Up, Down (the vertical keys), Left, Right. In a menu of the key's
// orientation the selection moves with wrap, skipping empty slots; otherwise the key goes to
// the parent, whose selection (or row) moves and whose new item opens at once.
void MenuItemUp(void);
void MenuItemDown(void);
void MenuItemLeft(void);
void MenuItemRight(void);
// The flow calls them by these names: Up and PgUp, Down and PgDn, Left, Right.
void MenuNextItem(void);
void MenuPrevItem(void);
void MenuNextItemCore(void);
void MenuPrevItemCore(void);

// Marks: set bit 15 of an item's action word (drawn with "*" in front); the radio form marks
// the given item, clears the mark of every other item of the menu and sets the engine state to 1.
void MenuItemEnable(MenuRecord *m, int index);
void MenuItemEnableCur(void);
void MenuItemDisable(MenuRecord *m, int index);
void MenuItemDisableCur(void);

// Starts the key sequence of a letter (scan codes of F, A, T, K, L, J) from the first tab.
void MenuFieldSelect(int scanCode);
// Queues the current menu again (the whole open path) and sets the engine state to 0.
void MenuRedrawCurrent(void);
// Ends a sequence whose keys have all been replayed.
void MenuPauseItemReset(void);

// Queries: flag A of the current menu (0 when none), its flag B, whether it is modal.
uint16_t MenuCurrentFlags(void);
uint16_t MenuCurrentItemFlags(void);
int MenuCurrentIsModal(void);

// Writes byte 0 of the mission statistics record.
void MenuSetSelection(uint8_t selection);
void MenuLimitsCheck(void);
// The value of the one to three digits typed into the screen engine's text entry when it lies
// within the bounds, else 0.
int ParseNumberField(int low, int high);

// ---- Sounds ---------------------------------------------------------------------------------

// The menu click at volume 0x7fff.
void MenuSoundPlay(void);
// The click and the HUD hold deadline (the half-second clock + 2): the refusal click.
void MenuSoundAndTimer(void);
// The same, only in flight, and while the text panel is shown only in a flight under way.
void MenuClickFeedback(void);
// The click at volume 0x4000.
void MenuClickQuiet(void);
// Every bit of the second sound-enable byte and bits 2-7 of the first set, the saved sound
// selector back in the sound state.
void SoundFlagsReset(void);
// The menu click with its repeat delay (a refused shot). Not built yet: silent.
void MenuClickRepeat(void);
