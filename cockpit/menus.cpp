// Menu engine and the pause menu. The menus are records of the menu table, each a list of
// items that are text screens; the open bits along the current items form the path from the
// pause menu to MenuCurrent, and that path is what the screen queue holds while the menu is up
// (each menu registered once in the panel list, which the engine's reset empties). Moves
// change the current item and bring the queue's entries up to date; a reset of the engine is
// followed by a rebuild of the whole path, so the open pages stay on screen over a live scene.
// Key sequences are replayed through the action list by the menu flow state.
#include "cockpit/menus.h"

#include <cstring>
#include <initializer_list>

#include "cockpit/hud.h"
#include "cockpit/optionpages.h"
#include "cockpit/panel.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/keystate.h"
#include "core/simclock.h"
#include "gfx/drvvect.h"
#include "gfx/palette.h"
#include "gfx/tfdfont.h"
#include "net/netgame.h"
#include "sim/simloop.h"
#include "sound/cues.h"
#include "sound/effects.h"

MenuStateRec g_menuState = {-1, 0, 0, 0, 0};
MenuFlowBytesRec g_menuFlow;
MenuActionListRec g_menuActions;
MenuRecord *MenuCurrent;
MenuRecord *MenuPanels[MENU_PANEL_SLOTS];

enum : uint8_t { KEY_ENTER = 0x1C, KEY_DOWN = 0x50, KEY_RIGHT = 0x4D };
enum : int { MENU_ROWS_MAX = 8, CLICK_OPEN = 0x1000, CLICK_QUIET = 0x4000, CLICK_FULL = 0x7FFF };

// ---- The pause menu's tree ----------------------------------------------------------------

namespace {

struct Panel {
    int16_t x, y, width, height;
};
constexpr Panel kNoPanel = {-1, 0, 0, 0};

MenuItem I(uint16_t screen, uint16_t action = 0, uint16_t sub = 0) { return MenuItem{screen, sub, action}; }

void Def(MenuRecord *t, MenuId id, uint16_t flagsA, uint16_t flagsB, Panel p, std::initializer_list<uint16_t> titles,
         std::initializer_list<MenuItem> items)
{
    MenuRecord &m = t[id];
    m = MenuRecord{};
    m.fill = COLOR_STEEL_BLUE;
    for (uint8_t &c : m.frame) c = COLOR_LIGHT_GREY;
    m.lastIndex = -1;
    m.panelX = p.x, m.panelY = p.y, m.panelWidth = p.width, m.panelHeight = p.height;
    m.flagsA = flagsA;
    m.flagsB = flagsB;
    int n = 0;
    for (uint16_t s : titles)
        if (n < 3) m.titles[n++] = s;
    n = 0;
    for (const MenuItem &it : items)
        if (n < MENU_ITEM_SLOTS - 1) m.items[n++] = it;
    m.items[n] = MenuItem{MENU_ROW_END, 0, 0};
    for (++n; n < MENU_ITEM_SLOTS; ++n) m.items[n] = MenuItem{MENU_ROW_END, 0, 0};
}

// The tree. Screens are the built-in scripts; action codes are the flow's (Resume 4, Exit 2,
// Preview 10, the places 26 to 31, the Game page's 109 to 112) or the option pages'. The menus
// a key sequence walks through open at their first item, so a sequence ends on the same item
// whatever was chosen before.
void MenuTreeBuild(MenuRecord *t)
{
    Def(t, MENU_PAUSE, MENU_A_HORIZONTAL, 0, {6, 5, 258, 11}, {},
        {I(262, 0, MENU_GAME), I(263, 0, MENU_CONTROLS), I(264, 0, MENU_VIEW), I(265, 0, MENU_DISPLAY),
         I(266, 0, MENU_AVIONICS), I(267, 0, MENU_SOUND), I(268, 0, MENU_CHEATS), I(261, 0, MENU_INFO)});
    Def(t, MENU_GAME, MENU_A_FIRST_ITEM, 0, {16, 19, 88, 64}, {},
        {I(271, 111), I(272, 0, MENU_ORDERS), I(273, 0, MENU_AUTOLAND), I(274, 110), I(164, 0, MENU_FREEFLIGHT),
         I(270, 10), I(275, 112), I(169, 4), I(134, 2)});
    Def(t, MENU_ORDERS, MENU_A_SINGLE, MENU_B_SOLID, {25, 20, 270, 102}, {}, {I(20, 0xC8), I(20, 0xC9)});
    Def(t, MENU_AUTOLAND, MENU_A_MODAL, 0, {110, 59, 100, 34}, {144}, {I(145, 0xB4), I(151, 4)});
    Def(t, MENU_FREEFLIGHT, MENU_A_RESET | MENU_A_FIRST_ITEM, 0, {110, 42, 92, 71}, {161, 162, 163},
        {I(135, 0, MENU_AIRCRAFT), I(149, 0x47, MENU_TIME), I(140, 12, MENU_TAKEOFF), I(141, 13, MENU_LANDING),
         I(142, 109), I(204, 4)});
    Def(t, MENU_AIRCRAFT, MENU_A_MODAL | MENU_A_CLEAR_MARKS, 0, {110, 116, 50, 29}, {143},
        {I(136, 0x10), I(137, 0x11), I(138, 0x0E)});
    Def(t, MENU_TIME, 0, 0, kNoPanel, {203}, {I(202, 0x46)});
    Def(t, MENU_TAKEOFF, MENU_A_FIRST_ITEM, 0, {110, 116, 74, 43}, {150},
        {I(153, 26), I(154, 27), I(155, 28), I(156, 29), I(157, 30)});
    Def(t, MENU_LANDING, MENU_A_FIRST_ITEM, 0, {110, 116, 74, 43}, {152},
        {I(153, 26), I(154, 27), I(155, 28), I(156, 29), I(157, 30)});
    Def(t, MENU_CONTROLS, MENU_A_FIRST_ITEM, 0, {16, 19, 84, 58}, {284, 289},
        {I(285, 0x23), I(286, 0x96), I(287, 0x97), I(288, 0x33, MENU_CALIBRATION), I(290, 4)});
    Def(t, MENU_CALIBRATION, 0, 0, {110, 42, 54, 70}, {168},
        {I(174, 0x33, MENU_CAL_STICK), I(175, 0x2C), I(176, 0x2F), I(177, 0x30), I(178, 0x33, MENU_CAL_THROTTLE),
         I(179, 0x33, MENU_CAL_RUDDER), I(180, 0x34), I(221, 4)});
    Def(t, MENU_CAL_STICK, MENU_A_SINGLE, 0, kNoPanel, {}, {I(170, 0x25), I(171, 0x26), I(173, 0x27)});
    Def(t, MENU_CAL_THROTTLE, MENU_A_SINGLE, 0, kNoPanel, {}, {I(182, 0x36), I(183, 0x37), I(184, 0x39)});
    Def(t, MENU_CAL_RUDDER, MENU_A_SINGLE, 0, kNoPanel, {},
        {I(188, 0x3A), I(189, 0x3C), I(190, 0x3D), I(191, 0x3E)});
    Def(t, MENU_VIEW, MENU_A_MODAL, 0, {16, 19, 240, 122}, {311, 313},
        {I(291, 0xA0), I(292, 0xA1), I(293, 0xA2), I(294, 0xA3), I(295, 0xB2), I(296, 0xA4), I(297, 0xA5),
         I(298, 0xA6), I(299, 0xA7), I(300, 0xA9), I(301, 0xAA), I(302, 0xAB), I(303, 0xAC), I(304, 0xAD),
         I(305, 0xAE), I(306, 0xAF), I(308, 4)});
    Def(t, MENU_DISPLAY, 0, 0, {16, 19, 88, 94}, {321, 324, 325},
        {I(322, 0x71), I(323, 0x6F), I(328, 0x72), I(329, 0x73), I(330, 0x74), I(331, 0x75), I(332, 0x76),
         I(333, 4)});
    Def(t, MENU_AVIONICS, 0, 0, {16, 19, 104, 105}, {341, 353, 354},
        {I(342, 0x7A), I(343, 0x7B), I(344, 0x7C), I(345, 0x7D), I(346, 0x7E), I(347, 0x7F), I(348, 0x80),
         I(349, 0x81), I(350, 0x82), I(352, 4)});
    Def(t, MENU_SOUND, 0, 0, {16, 19, 84, 70}, {361},
        {I(362, 0x8C), I(363, 0x8D), I(365, 0x8F), I(366, 0x90), I(367, 0x91), I(368, 0x61), I(364, 0x8E),
         I(369, 4)});
    Def(t, MENU_CHEATS, 0, 0, {16, 19, 102, 126}, {373, 383, 385},
        {I(371, 0xB5), I(372, 0xB6), I(374, 0xB7), I(377, 0xBA), I(376, 0xB9), I(375, 0xB8), I(378, 0xBB),
         I(379, 0xBC), I(380, 0xBD), I(381, 0xBE), I(382, 4)});
    Def(t, MENU_INFO, 0, 0, {216, 19, 66, 16}, {}, {I(15, 0, MENU_HELP), I(148, 0, MENU_ABOUT)});
    Def(t, MENU_HELP, MENU_A_SINGLE, 0, kNoPanel, {}, {I(16), I(17)});
    Def(t, MENU_ABOUT, MENU_A_SINGLE, 0, kNoPanel, {}, {I(2, 0x104)});
}

MenuRecord *Root(void) { return &MenuTable[MENU_PAUSE]; }

}  // namespace

MenuRecord MenuTable[MENU_COUNT];
[[maybe_unused]] static const bool s_treeBuilt = (MenuTreeBuild(MenuTable), true);

// ---- Rows and items -----------------------------------------------------------------------------

static bool Rows(const MenuRecord *m) { return (m->flagsB & MENU_B_ROWS) != 0; }
static bool Horizontal(const MenuRecord *m) { return (m->flagsA & MENU_A_HORIZONTAL) != 0; }
static bool Single(const MenuRecord *m) { return (m->flagsA & MENU_A_SINGLE) != 0; }

// The first slot of row `row` and its length (slots before its row end, empty ones counted);
// null when the menu has no such row.
static MenuItem *RowAt(MenuRecord *m, int row, int *length)
{
    int i = 0;
    for (int r = 0; r < row; ++r) {
        while (i < MENU_ITEM_SLOTS && m->items[i].screen != MENU_ROW_END) ++i;
        if (i >= MENU_ITEM_SLOTS) return nullptr;
        ++i;  // past the row's end
        // A single-row menu ends at its first row end; a several-row one at an empty row.
        if (!Rows(m) || i >= MENU_ITEM_SLOTS || m->items[i].screen == MENU_ROW_END) return nullptr;
    }
    int n = 0;
    while (i + n < MENU_ITEM_SLOTS && m->items[i + n].screen != MENU_ROW_END) ++n;
    *length = n;
    return &m->items[i];
}
static int RowCount(MenuRecord *m)
{
    int n = 0, len;
    while (n < MENU_ROWS_MAX && RowAt(m, n, &len)) ++n;
    return n;
}
static int CurrentRow(MenuRecord *m)
{
    int row = (m->flagsB & MENU_B_ROW_MASK) >> MENU_B_ROW_SHIFT;
    int rows = RowCount(m);
    return row < rows ? row : 0;
}
static void RowSet(MenuRecord *m, int row)
{
    m->flagsB = (uint16_t)((m->flagsB & ~MENU_B_ROW_MASK) | ((row << MENU_B_ROW_SHIFT) & MENU_B_ROW_MASK));
}
static bool Filled(const MenuItem &it) { return it.screen != MENU_ITEM_EMPTY && it.screen != MENU_ROW_END; }

// The item at (row, index), or null for an empty slot or one past the row.
static MenuItem *ItemAt(MenuRecord *m, int row, int index)
{
    int len = 0;
    MenuItem *r = RowAt(m, row, &len);
    if (!r || index < 0 || index >= len || !Filled(r[index])) return nullptr;
    return &r[index];
}
static MenuItem *CurrentItem(MenuRecord *m) { return m ? ItemAt(m, CurrentRow(m), m->currentItem) : nullptr; }

static int ItemCount(MenuRecord *m)
{
    int n = 0, len;
    for (int r = 0; r < MENU_ROWS_MAX; ++r) {
        MenuItem *row = RowAt(m, r, &len);
        if (!row) break;
        for (int i = 0; i < len; ++i) n += Filled(row[i]);
    }
    return n;
}

// The sub-menu of an item; an index outside the table is an internal error and counts as none.
static MenuRecord *SubOf(const MenuItem *it)
{
    if (!it || it->sub == 0) return nullptr;
    if (it->sub >= MENU_COUNT) {
        DebugTrap();
        return nullptr;
    }
    return &MenuTable[it->sub];
}
static MenuRecord *OpenSubOf(MenuRecord *m)
{
    MenuRecord *s = SubOf(CurrentItem(m));
    return s && (s->flagsB & MENU_B_OPEN) && s != m ? s : nullptr;
}

// Closes a menu and every menu open below it along the current items.
static void CloseTree(MenuRecord *m)
{
    for (int depth = 0; m && depth < MENU_COUNT; ++depth) {
        MenuRecord *next = OpenSubOf(m);
        m->flagsB &= (uint16_t)~MENU_B_OPEN;
        m = next;
    }
}

// The deepest open menu along the current items from the pause menu.
static MenuRecord *Deepest(void)
{
    MenuRecord *m = Root();
    for (int depth = 0; depth < MENU_COUNT; ++depth) {
        MenuRecord *s = OpenSubOf(m);
        if (!s) break;
        s->parent = m;
        m = s;
    }
    return m;
}

static void PageOpenUpdate(void) { g_menuState.pageOpen = MenuCurrent && MenuCurrent != Root() ? 1 : 0; }

// ---- The panel list -------------------------------------------------------------------------

bool MenuPanelRegistered(const MenuRecord *m)
{
    for (MenuRecord *p : MenuPanels) {
        if (!p) return false;
        if (p == m) return true;
    }
    return false;
}

bool MenuPanelRegister(MenuRecord *m)
{
    for (MenuRecord *&p : MenuPanels) {
        if (p == m) return false;
        if (!p) {
            p = m;
            return true;
        }
    }
    DebugTrap();  // a 21st panel
    return false;
}

void MenuPanelsClear(void) { std::memset(MenuPanels, 0, sizeof MenuPanels); }

// ---- The action list ----------------------------------------------------------------------------

void MenuActionsClear(void)
{
    g_menuActions.count = 0;
    g_menuState.actionIndex = -1;
}

void MenuActionAdd(uint8_t key)
{
    MenuActionListRec &a = g_menuActions;
    if (a.count < 0 || a.count > MENU_ACTION_SLOTS) a.count = 0;
    if (a.count == MENU_ACTION_SLOTS) {
        DebugTrap();  // a 15th key: it takes the last slot
        a.keys[MENU_ACTION_SLOTS - 1] = key;
    } else {
        a.keys[a.count++] = key;
    }
    if (g_menuState.actionIndex < 0) g_menuState.actionIndex = 0;
}

int MenuQueueNext(void)
{
    MenuActionListRec &a = g_menuActions;
    int16_t &i = g_menuState.actionIndex;
    if (i < 0 || i >= a.count) {
        MenuActionsClear();
        a.scripted = 0;
        return 0;
    }
    uint8_t key = a.keys[i++];
    a.lastKey = key;
    if (i >= a.count) MenuActionsClear();  // the sequence ends once this key has been handled
    return key;
}

void MenuPauseItemReset(void)
{
    if (g_menuState.actionIndex < 0) g_menuActions.scripted = 0;
}

// ---- Queueing ---------------------------------------------------------------------------------

static uint16_t ItemId(MenuRecord *m, const MenuItem &it, bool selected)
{
    uint16_t id = it.screen;
    if (selected && ItemCount(m) > 1) id |= SCREEN_SELECTED;
    if (it.action & MENU_ACTION_MARK) id |= SCREEN_MARKED;
    return id;
}

int MenuQueue(MenuRecord *m)
{
    if (!m || MenuPanelRegistered(m)) return 0;
    ScreenRefreshFields();
    int row = CurrentRow(m), len = 0;
    RowAt(m, row, &len);
    m->lastIndex = (int8_t)(ItemCount(m) > 0 ? len - 1 : -1);
    MenuPanelRegister(m);
    for (uint16_t t : m->titles)
        if (t) ScreenQueueAdd(t);
    for (int r = 0; r < MENU_ROWS_MAX; ++r) {
        MenuItem *items = RowAt(m, r, &len);
        if (!items) break;
        for (int i = 0; i < len; ++i) {
            if (!Filled(items[i])) continue;
            bool current = r == row && i == m->currentItem;
            if (Single(m) && !current) continue;
            // A single-item view shows its item as a page, in the page's own colours.
            ScreenQueueAdd(ItemId(m, items[i], current && !Single(m)));
        }
    }
    ScreenQueue.show = 1;
    if (Single(m)) ScreenQueue.done = SCREEN_STATE_DONE;  // the flow builds it: its action runs
    return 1;
}

// The whole open path from the pause menu, on a reset engine. Over a picture that no scene
// redraws (the menu up with no flight drawn) the screen is filled black first: a page closed
// or left would otherwise stay in the held picture under the new one.
static int Rebuild(void)
{
    if (InFlightMenuActive && !FlightActive && g_driverVect.ScreenFillBlack) g_driverVect.ScreenFillBlack();
    ScreenStateReset();
    ScreenQueue.show = 1;
    ScreenSelectCurrentItem();
    MenuRecord *m = Root();
    int queued = MenuQueue(m);
    for (int depth = 0; depth < MENU_COUNT; ++depth) {
        MenuRecord *s = OpenSubOf(m);
        if (!s) break;
        s->parent = m;
        queued |= MenuQueue(s);
        m = s;
    }
    MenuCurrent = m;
    PageOpenUpdate();
    return queued;
}

int MenuFieldStep(void) { return Rebuild(); }

void MenuRedrawCurrent(void)
{
    Rebuild();
    ScreenQueue.done = SCREEN_STATE_PRINTING;
}

// The queue entry showing a screen (whatever its selected and marked flags), or -1.
static int QueueFind(uint16_t screen)
{
    for (int i = 0; i < SCREEN_QUEUE_IDS && ScreenQueue.ids[i]; ++i)
        if ((ScreenQueue.ids[i] & ~(SCREEN_SELECTED | SCREEN_MARKED)) == screen) return i;
    return -1;
}

// The menu's entries of the queue follow its current item and its marks; false when none of
// its items is queued.
static bool EntriesUpdate(MenuRecord *m)
{
    bool found = false;
    int row = CurrentRow(m), len;
    for (int r = 0; r < MENU_ROWS_MAX; ++r) {
        MenuItem *items = RowAt(m, r, &len);
        if (!items) break;
        for (int i = 0; i < len; ++i) {
            if (!Filled(items[i])) continue;
            int at = QueueFind(items[i].screen);
            if (at < 0) continue;
            ScreenQueue.ids[at] = ItemId(m, items[i], r == row && i == m->currentItem);
            found = true;
        }
    }
    return found;
}

void PauseMenuBuild(void)
{
    MenuCurrent = Deepest();
    PageOpenUpdate();
    g_menuFlow.needsDraw = 0;
    MenuRecord *m = MenuCurrent;
    if (Single(m)) {
        MenuItem *it = CurrentItem(m);
        if (!MenuPanelRegistered(m) || ScreenQueue.ids[0] == 0) Rebuild();
        if (!it) return;
        uint16_t code = it->action & MENU_ACTION_CODE;
        if (code) MenuAction(code);
        int last = -1;
        for (int i = 0; i < SCREEN_QUEUE_IDS && ScreenQueue.ids[i]; ++i) last = i;
        if (last >= 0) ScreenQueue.ids[last] = ItemId(m, *it, false);
        return;
    }
    if (!EntriesUpdate(m)) Rebuild();
}

// ---- Opening and closing --------------------------------------------------------------------

static bool Numbered(void) { return FlightKind >= 11 && FlightKind <= 135; }

// Codes that end or replace a numbered mission ask for a confirmation while one is under way.
static bool ConfirmFor(uint16_t code)
{
    if (!Numbered()) return false;
    return code == 2 || code == 10 || (code >= 26 && code <= 31) || (code >= 109 && code <= 112);
}

static bool CalibrationStep(const MenuRecord *m)
{
    return m == &MenuTable[MENU_CAL_STICK] || m == &MenuTable[MENU_CAL_THROTTLE] || m == &MenuTable[MENU_CAL_RUDDER];
}

static void MarksClear(MenuRecord *m)
{
    for (MenuItem &it : m->items)
        if (Filled(it)) it.action &= (uint16_t)~MENU_ACTION_MARK;
}

// Opens `sub` from `parent` and makes it current. What happens only when it was not open
// before: the click, the first item, the marks of a mission, the engine's reset (true).
static bool Open(MenuRecord *parent, MenuRecord *sub)
{
    bool wasOpen = (sub->flagsB & MENU_B_OPEN) != 0;
    sub->parent = parent;
    sub->flagsB |= MENU_B_OPEN;
    MenuCurrent = sub;
    PageOpenUpdate();
    g_menuFlow.needsDraw = 1;
    if (wasOpen) return false;
    SoundClick(CLICK_OPEN);
    if (sub->flagsA & MENU_A_FIRST_ITEM) {
        RowSet(sub, 0);
        sub->currentItem = 0;
        int len = 0;
        MenuItem *row = RowAt(sub, 0, &len);
        for (int i = 0; row && i < len; ++i)
            if (Filled(row[i])) {
                sub->currentItem = (uint8_t)i;
                break;
            }
    }
    if ((sub->flagsA & MENU_A_CLEAR_MARKS) && FlightKind != 0 && FlightKind != 2) MarksClear(sub);
    if (sub->flagsA & MENU_A_RESET) {
        ScreenStateReset();
        return true;
    }
    return false;
}

int MenuEnterItem(void)
{
    MenuRecord *m = MenuCurrent;
    if (!m) return 0;
    ScreenClearSelection();
    g_menuFlow.itemConfirm = 0;
    bool reset = false;
    if (!g_menuActions.scripted) {
        bool kept = (m == Root() || CalibrationStep(m)) && ScreenLiveRedraw();
        if (!kept) {
            ScreenStateReset();
            reset = true;
            if (m == Root() && m->panelX < 0) ScreenClear();
        }
    }
    MenuItem *it = CurrentItem(m);
    MenuRecord *sub = SubOf(it);
    if (!it || !sub || ItemCount(sub) == 0) {
        if (reset) Rebuild();
        if (!it) return 0;
        g_menuFlow.itemConfirm = ConfirmFor(it->action & MENU_ACTION_CODE) ? 1 : 0;
        return (int)(0x80000000u | it->action);
    }
    if (sub == &MenuTable[MENU_FREEFLIGHT] && (NetFlowFlags.hosting || NetFlowFlags.client)) {
        MenuClickFeedback();  // refused in a network game
        if (reset) Rebuild();
        return 0;
    }
    if (Open(m, sub)) reset = true;
    if (reset) {
        Rebuild();
    } else {
        MenuQueue(m);
        MenuQueue(sub);
    }
    SoundFlagsReset();
    return it->action;
}
int MenuCloseCurrent(void) { return MenuEnterItem(); }

int MenuBack(void)
{
    MenuRecord *m = MenuCurrent;
    if (!m) {
        DebugTrap();
        return 0;
    }
    if (m == Root()) {
        Rebuild();  // at the top: a redraw only
        return 0;
    }
    MenuRecord *parent = m->parent ? m->parent : Root();
    CloseTree(m);
    MenuCurrent = parent;
    Rebuild();
    g_menuFlow.needsDraw = 1;
    if ((m->flagsA & MENU_A_BACK_TO_PARENT) && (m->flagsB & MENU_B_PARENT_FILL)) {
        ScreenEngine.highlightIndex = parent->fill;
        return -1;
    }
    return 1;
}

int MenuKeyDispatch(void)
{
    int r = 0;
    for (int guard = 0; guard < MENU_COUNT; ++guard) {
        MenuRecord *closing = MenuCurrent;
        r = MenuBack();
        if (r <= 0 || !closing || !(closing->flagsA & MENU_A_CLOSE_ALL)) break;
    }
    return r;
}

// ---- Moves -------------------------------------------------------------------------------------

// One step of the selection in the current row with wrap, skipping empty slots; in a
// several-row menu an empty slot moves to the same place in the neighbouring row.
static bool Step(MenuRecord *m, int dir)
{
    int row = CurrentRow(m), len = 0;
    if (!RowAt(m, row, &len) || len <= 0) return false;
    int rows = RowCount(m);
    int i = m->currentItem < len ? m->currentItem : 0;
    for (int n = 0; n < len; ++n) {
        i = (i + dir + len) % len;
        m->rowScratch = (uint8_t)row;
        if (ItemAt(m, row, i)) {
            m->currentItem = (uint8_t)i;
            return true;
        }
        if (Rows(m) && rows > 1) {
            int next = (row + dir + rows) % rows;
            m->rowScratch = (uint8_t)next;
            if (ItemAt(m, next, i)) {
                RowSet(m, next);
                m->currentItem = (uint8_t)i;
                return true;
            }
        }
    }
    return false;
}

// A several-row menu's row moves by one, keeping the place of the selection (or its first item).
static bool RowStep(MenuRecord *m, int dir)
{
    int rows = RowCount(m);
    if (rows < 2) return false;
    int next = (CurrentRow(m) + dir + rows) % rows;
    int len = 0;
    MenuItem *r = RowAt(m, next, &len);
    if (!r) return false;
    int i = m->currentItem;
    if (!ItemAt(m, next, i)) {
        i = -1;
        for (int k = 0; k < len && i < 0; ++k)
            if (Filled(r[k])) i = k;
        if (i < 0) return false;
    }
    RowSet(m, next);
    m->currentItem = (uint8_t)i;
    return true;
}

static void Move(bool horizontalKey, int dir)
{
    MenuRecord *m = MenuCurrent;
    if (!m) return;
    if (Horizontal(m) == horizontalKey) {
        uint8_t before = m->currentItem;
        if (!Step(m, dir)) return;
        m->previousItem = before;
        g_menuFlow.needsDraw = 1;
        bool scripted = g_menuActions.scripted != 0;
        if ((m->flagsA & MENU_A_REQUEUE) || (ScreenLiveRedraw() && !horizontalKey && !scripted)) Rebuild();
        else if (!Single(m)) EntriesUpdate(m);
        return;
    }
    // The key goes to the parent: its selection or its row moves and its new item opens.
    MenuRecord *p = m->parent;
    if (!p) return;
    uint8_t before = p->currentItem;
    bool moved = Horizontal(p) == horizontalKey ? Step(p, dir) : Rows(p) && RowStep(p, dir);
    if (!moved) return;
    p->previousItem = before;
    CloseTree(m);
    MenuCurrent = p;
    MenuItem *it = CurrentItem(p);
    MenuRecord *sub = SubOf(it);
    if (sub && ItemCount(sub) > 0 && !(sub == &MenuTable[MENU_FREEFLIGHT] && (NetFlowFlags.hosting || NetFlowFlags.client))) {
        Open(p, sub);
        SoundFlagsReset();
    }
    g_menuFlow.needsDraw = 1;
    Rebuild();
}

void MenuItemUp(void) { Move(false, -1); }
void MenuItemDown(void) { Move(false, 1); }
void MenuItemLeft(void) { Move(true, -1); }
void MenuItemRight(void) { Move(true, 1); }
// By the key, whatever the names suggest: Up and PgUp, Down and PgDn, Left, Right.
void MenuNextItem(void) { MenuItemUp(); }
void MenuPrevItem(void) { MenuItemDown(); }
void MenuNextItemCore(void) { MenuItemLeft(); }
void MenuPrevItemCore(void) { MenuItemRight(); }

// ---- Marks -------------------------------------------------------------------------------------

static MenuItem *IndexItem(MenuRecord *m, int index) { return m ? ItemAt(m, CurrentRow(m), index) : nullptr; }

void MenuItemEnable(MenuRecord *m, int index)
{
    if (MenuItem *it = IndexItem(m, index)) it->action |= MENU_ACTION_MARK;
    g_menuFlow.needsDraw = 1;
}
void MenuItemEnableCur(void)
{
    if (MenuCurrent) MenuItemEnable(MenuCurrent, MenuCurrent->currentItem);
}

void MenuItemDisable(MenuRecord *m, int index)
{
    if (!m) return;
    MenuItem *chosen = IndexItem(m, index);
    for (MenuItem &it : m->items)
        if (Filled(it) && &it != chosen) it.action &= (uint16_t)~MENU_ACTION_MARK;
    if (chosen) chosen->action |= MENU_ACTION_MARK;
    ScreenQueue.done = SCREEN_STATE_DONE;
    g_menuFlow.needsDraw = 1;
}
void MenuItemDisableCur(void)
{
    if (MenuCurrent) MenuItemDisable(MenuCurrent, MenuCurrent->currentItem);
}

// ---- Key sequences ------------------------------------------------------------------------------

void MenuFieldSelect(int scanCode)
{
    static const uint8_t kF[] = {KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER};
    static const uint8_t kA[] = {KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ENTER};
    static const uint8_t kT[] = {KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ENTER};
    static const uint8_t kK[] = {KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_DOWN,
                                 KEY_ENTER};
    static const uint8_t kL[] = {KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_DOWN,
                                 KEY_DOWN, KEY_ENTER};
    static const uint8_t kJ[] = {KEY_RIGHT, KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER};
    struct Sequence {
        int letter;
        const uint8_t *keys;
        int count;
    };
    static const Sequence kSequences[] = {
        {0x21, kF, (int)sizeof kF}, {0x1E, kA, (int)sizeof kA}, {0x14, kT, (int)sizeof kT},
        {0x25, kK, (int)sizeof kK}, {0x26, kL, (int)sizeof kL}, {0x24, kJ, (int)sizeof kJ},
    };
    const Sequence *s = nullptr;
    for (const Sequence &q : kSequences)
        if (q.letter == scanCode) s = &q;
    if (!s) return;
    // From the first tab with nothing open below the pause menu.
    MenuRecord *root = Root();
    for (int i = 0; i < MENU_COUNT; ++i)
        if (&MenuTable[i] != root) MenuTable[i].flagsB &= (uint16_t)~MENU_B_OPEN;
    root->flagsB |= MENU_B_OPEN;
    root->previousItem = root->currentItem;
    root->currentItem = 0;
    MenuCurrent = root;
    PageOpenUpdate();
    MenuActionsClear();
    for (int i = 0; i < s->count; ++i) MenuActionAdd(s->keys[i]);
    g_menuActions.scripted = 1;
}

// ---- The pause menu -------------------------------------------------------------------------

// The text highlight the menus change while their panels are up, given back when they close.
static uint8_t s_highlightKept = 0xFF;

void PauseMenuOpen(void)
{
    MenuRecord *root = Root();
    root->flagsB |= MENU_B_OPEN;
    InFlightMenuActive = 1;
    g_menuActions.lastKey = 0;
    MenuCurrent = Deepest();
    PageOpenUpdate();
    s_highlightKept = ScreenEngine.highlightIndex;
    if (!ScreenLiveRedraw() && g_driverVect.RenderBufferFront) g_driverVect.RenderBufferFront();
    if (g_driverVect.CombineReset) g_driverVect.CombineReset();
}

void PauseMenuClose(void)
{
    g_menuActions.scripted = 0;
    MenuActionsClear();
    g_menuActions.lastKey = 0;
    PanelRefreshCount = 3;
    MenuRecord *root = Root();
    if (MenuRecord *page = OpenSubOf(root)) CloseTree(page);
    MenuCurrent = root;
    g_menuState.pageOpen = 0;
    InFlightMenuActive = 0;
    if (s_highlightKept != 0xFF) ScreenEngine.highlightIndex = s_highlightKept;
    if (g_driverVect.RenderBufferBack) g_driverVect.RenderBufferBack();
}

// ---- Queries ----------------------------------------------------------------------------------

uint16_t MenuCurrentFlags(void) { return MenuCurrent ? MenuCurrent->flagsA : 0; }
uint16_t MenuCurrentItemFlags(void) { return MenuCurrent ? MenuCurrent->flagsB : 0; }
int MenuCurrentIsModal(void) { return MenuCurrent && (MenuCurrent->flagsA & MENU_A_MODAL) ? 1 : 0; }

void MenuSetSelection(uint8_t selection) { MissionStatsRecord[MSTATS_SELECTION] = selection; }
void MenuLimitsCheck(void) {}

int ParseNumberField(int low, int high)
{
    int value = 0, digits = 0;
    for (int i = 0; i < KEY_ENTRY_SIZE && KeyRing.entry[i]; i++) {
        char c = KeyRing.entry[i];
        if (c == ' ' && digits == 0) continue;
        if (c < '0' || c > '9' || digits == 3) return 0;
        value = value * 10 + (c - '0');
        digits++;
    }
    return digits > 0 && value >= low && value <= high ? value : 0;
}

// ---- Sounds ---------------------------------------------------------------------------------

void MenuSoundPlay(void) { SoundClick(CLICK_FULL); }
void MenuSoundAndTimer(void)
{
    SoundClick(CLICK_FULL);
    HudHoldDeadline = SimClock.halves + 2;
}
void MenuClickFeedback(void)
{
    if (!FlightActive) return;
    if ((g_panelState.textPanelFlags & PANEL_FLAG_TEXT) && FlowMode != 1) return;
    MenuSoundAndTimer();
}
void MenuClickQuiet(void) { SoundClick(CLICK_QUIET); }

void SoundFlagsReset(void)
{
    SoundFlagsB = 0xFF;
    SoundFlags |= 0xFC;  // bits 0 and 1 follow the sound levels
    SoundSelector.current = SoundSelector.saved;
}
void MenuClickRepeat(void) {}
