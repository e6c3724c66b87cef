// Menu engine and pause menu: the tree and its screens, the key sequences, the moves with wrap,
// empty slots and rows, the parent's orientation, the marks, queueing, the refusal of the free
// flight set-up in a network game, the pause menu's close, the lists' limits; and the flow's
// menu states run frame by frame on top of it (the preview and a mission, the free flight, the
// end and restart of a mission).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/flightmenu.h"
#include "app/gameflow.h"
#include "app/keyboard.h"
#include "cockpit/hud.h"
#include "cockpit/menus.h"
#include "cockpit/overlays.h"
#include "cockpit/panel.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/keystate.h"
#include "core/mobjfields.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "gfx/drvsoft.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "net/netgame.h"
#include "sim/simloop.h"
#include "world/world.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"

namespace {

enum : uint8_t { K_ENTER = 0x1C, K_DOWN = 0x50, K_UP = 0x48, K_LEFT = 0x4B, K_RIGHT = 0x4D, K_ESC = 0x01 };

int s_backBufferCalls;
void CountBackBuffer(void) { ++s_backBufferCalls; }

bool Queued(uint16_t id)
{
    for (int i = 0; i < SCREEN_QUEUE_IDS && ScreenQueue.ids[i]; ++i)
        if (ScreenQueue.ids[i] == id) return true;
    return false;
}
// The entry of a screen in the queue, whatever its flags; 0 when it is not queued.
uint16_t Entry(uint16_t screen)
{
    for (int i = 0; i < SCREEN_QUEUE_IDS && ScreenQueue.ids[i]; ++i)
        if ((ScreenQueue.ids[i] & SCREEN_NUMBER_MASK) == screen && !(ScreenQueue.ids[i] & 0x0C00)) return ScreenQueue.ids[i];
    return 0;
}
bool IsOpen(MenuId id) { return (MenuTable[id].flagsB & MENU_B_OPEN) != 0; }

class MenuTest : public ::testing::Test {
protected:
    MenuRecord saved[MENU_COUNT];
    void SetUp() override
    {
        std::memcpy(saved, MenuTable, sizeof saved);
        g_driverVect = g_driverNoopSet;
        g_driverVect.RenderBufferBack = CountBackBuffer;
        s_backBufferCalls = 0;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        ScreenMetrics.width = 800;
        ScreenMetrics.height = 600;
        WorldBehindScreens = 1;
        LocalPlay = 1;
        SimPaused = 1;
        FlightKind = 0;
        FlightActive = 0;
        FlowMode = 0;
        NetFlowFlags = NetFlowFlagsRec{};
        InFlightMenuActive = 0;
        MenuCurrent = nullptr;
        g_menuActions = MenuActionListRec{};
        MenuActionsClear();
        ScreenStateReset();
    }
    void TearDown() override
    {
        PauseMenuClose();
        std::memcpy(MenuTable, saved, sizeof saved);
        MenuCurrent = nullptr;
        ScreenStateReset();
        g_driverVect = DriverVect{};
        SimPaused = 0;
        WorldBehindScreens = LocalPlay = 0;
        FlightKind = 0;
        FlightActive = 0;
        NetFlowFlags = NetFlowFlagsRec{};
    }
    static void Open(void)
    {
        PauseMenuOpen();
        MenuFieldStep();
    }
    // The action list replayed as the menu flow state replays it.
    static void Replay(void)
    {
        for (int guard = 0; guard < 32 && g_menuState.actionIndex >= 0; ++guard) {
            switch (MenuQueueNext()) {
            case K_ENTER: MenuEnterItem(); break;
            case K_DOWN: MenuItemDown(); break;
            case K_UP: MenuItemUp(); break;
            case K_RIGHT: MenuItemRight(); break;
            case K_LEFT: MenuItemLeft(); break;
            default: break;
            }
        }
        MenuPauseItemReset();
    }
    // A menu of our own, outside the tree: items by screen (0 an empty slot, 0xFFFF a row end).
    static MenuRecord Local(std::initializer_list<uint16_t> screens, uint16_t flagsA = 0, uint16_t flagsB = 0)
    {
        MenuRecord m{};
        m.panelX = -1;
        m.flagsA = flagsA;
        m.flagsB = flagsB;
        int n = 0;
        for (uint16_t s : screens) m.items[n++] = MenuItem{s, 0, 0};
        while (n < MENU_ITEM_SLOTS) m.items[n++] = MenuItem{MENU_ROW_END, 0, 0};
        return m;
    }
};

TEST_F(MenuTest, TheTreeShowsBuiltInScreensAndCarriesTheFlowsCodes)
{
    for (int id = 0; id < MENU_COUNT; ++id) {
        const MenuRecord &m = MenuTable[id];
        for (uint16_t t : m.titles)
            if (t) {
                EXPECT_NE(ScreenBuiltinScript(t).start, nullptr) << "menu " << id << " title " << t;
            }
        int items = 0;
        for (const MenuItem &it : m.items) {
            if (it.screen == MENU_ROW_END) break;
            ++items;
            EXPECT_NE(ScreenBuiltinScript(it.screen).start, nullptr) << "menu " << id << " item " << it.screen;
            EXPECT_LT(it.sub, MENU_COUNT) << "menu " << id;
            EXPECT_EQ(it.action & MENU_ACTION_MARK, 0);
        }
        EXPECT_GT(items, 0) << "menu " << id;
    }
    // The eight tabs in order, and the Game page with the flow's action codes.
    const uint16_t tabs[] = {262, 263, 264, 265, 266, 267, 268, 261};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(MenuTable[MENU_PAUSE].items[i].screen, tabs[i]);
    struct Item { uint16_t screen, action, sub; };
    const Item game[] = {{271, 111, 0},   {272, 0, MENU_ORDERS}, {273, 0, MENU_AUTOLAND}, {274, 110, 0},
                         {164, 0, MENU_FREEFLIGHT}, {270, 10, 0}, {275, 112, 0}, {169, 4, 0}, {134, 2, 0}};
    for (int i = 0; i < 9; ++i) {
        const MenuItem &it = MenuTable[MENU_GAME].items[i];
        EXPECT_EQ(it.screen, game[i].screen) << i;
        EXPECT_EQ(it.action, game[i].action) << i;
        EXPECT_EQ(it.sub, game[i].sub) << i;
    }
    EXPECT_STREQ(ScreenBuiltinText(270), "Preview a Mission . . .");
    EXPECT_EQ(MenuTable[MENU_FREEFLIGHT].items[2].action, 12);
    EXPECT_EQ(MenuTable[MENU_FREEFLIGHT].items[3].action, 13);
    EXPECT_EQ(MenuTable[MENU_FREEFLIGHT].items[4].action, 109);
    for (MenuId list : {MENU_TAKEOFF, MENU_LANDING})
        for (int i = 0; i < 5; ++i) EXPECT_EQ(MenuTable[list].items[i].action, 26 + i);
    for (MenuId first : {MENU_GAME, MENU_FREEFLIGHT, MENU_TAKEOFF, MENU_LANDING, MENU_CONTROLS})
        EXPECT_NE(MenuTable[first].flagsA & MENU_A_FIRST_ITEM, 0) << first;
}

TEST_F(MenuTest, KeySequencesEndOnTheirItems)
{
    struct Case {
        int letter;
        MenuId menu;
        uint16_t selected;  // the screen the selection ends on
    } cases[] = {
        {0x21, MENU_FREEFLIGHT, 135},  // F: "Select Aircraft . . ." of the free-flight set-up
        {0x1E, MENU_AIRCRAFT, 136},    // A: the aircraft list
        {0x14, MENU_TIME, 202},        // T: the time of day
        {0x25, MENU_TAKEOFF, 153},     // K: the take-off list at the carrier
        {0x26, MENU_LANDING, 153},     // L: the landing list
        {0x24, MENU_CALIBRATION, 174}, // J: the calibration panel
    };
    for (const Case &c : cases) {
        Open();
        // Whatever was selected before: a page open, another tab and item chosen.
        MenuItemRight();
        MenuItemRight();
        MenuEnterItem();
        MenuItemDown();
        MenuFieldSelect(c.letter);
        EXPECT_GE(g_menuState.actionIndex, 0) << c.letter;
        EXPECT_EQ(MenuTable[MENU_PAUSE].currentItem, 0) << c.letter;
        MenuFieldStep();
        ScreenStateReset();
        Replay();
        ASSERT_EQ(MenuCurrent, &MenuTable[c.menu]) << c.letter;
        MenuItem *it = &MenuCurrent->items[MenuCurrent->currentItem];
        EXPECT_EQ(it->screen, c.selected) << c.letter;
        EXPECT_EQ(g_menuState.actionIndex, -1);
        EXPECT_EQ(g_menuActions.scripted, 0);
        PauseMenuClose();
        EXPECT_FALSE(IsOpen(c.menu));
    }
    // "J": Game to Controls, opened, down three items to "Calibrate", its panel opened.
    Open();
    MenuEnterItem();
    MenuFieldSelect(0x24);
    ScreenStateReset();
    Replay();
    EXPECT_EQ(MenuTable[MENU_PAUSE].currentItem, 1);
    EXPECT_TRUE(IsOpen(MENU_CONTROLS));
    EXPECT_FALSE(IsOpen(MENU_GAME));
    EXPECT_EQ(MenuTable[MENU_CONTROLS].currentItem, 3);
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_CALIBRATION]);
    EXPECT_TRUE(Queued(168)) << "CALIBRATE JOYSTICK:";
    EXPECT_TRUE(Queued(263 | SCREEN_SELECTED));
    EXPECT_TRUE(Queued(288 | SCREEN_SELECTED));
    EXPECT_TRUE(Queued(174 | SCREEN_SELECTED));
    EXPECT_NE(g_menuState.pageOpen, 0);
    // A letter without a sequence takes nothing.
    MenuFieldSelect(0x30);
    EXPECT_EQ(g_menuState.actionIndex, -1);
}

TEST_F(MenuTest, MovesWrapAndFollowTheKeysOrientation)
{
    Open();
    EXPECT_TRUE(Queued(262 | SCREEN_SELECTED));
    EXPECT_TRUE(Queued(263));
    ASSERT_GE(MenuEnterItem(), 0);
    ASSERT_EQ(MenuCurrent, &MenuTable[MENU_GAME]);
    EXPECT_TRUE(Queued(271 | SCREEN_SELECTED));
    // Up from the first item selects the last; Down from the last the first.
    MenuItemUp();
    EXPECT_EQ(MenuTable[MENU_GAME].currentItem, 8);
    EXPECT_TRUE(Queued(134 | SCREEN_SELECTED));
    EXPECT_TRUE(Queued(271));
    MenuItemDown();
    EXPECT_EQ(MenuTable[MENU_GAME].currentItem, 0);
    EXPECT_EQ(MenuTable[MENU_GAME].previousItem, 8);
    MenuItemDown();
    EXPECT_EQ(MenuTable[MENU_GAME].currentItem, 1);
    // Left on a page: the tab selection moves (wrapping to "Info / Help") and its page opens.
    MenuItemLeft();
    EXPECT_EQ(MenuTable[MENU_PAUSE].currentItem, 7);
    EXPECT_FALSE(IsOpen(MENU_GAME));
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_INFO]);
    EXPECT_TRUE(Queued(261 | SCREEN_SELECTED));
    EXPECT_TRUE(Queued(15 | SCREEN_SELECTED));
    EXPECT_EQ(Entry(271), 0) << "the Game page left the queue";
    // Right comes back to "Game", opened at its first item.
    MenuItemRight();
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_GAME]);
    EXPECT_EQ(MenuTable[MENU_GAME].currentItem, 0);
    EXPECT_FALSE(IsOpen(MENU_INFO));
    // At the top a vertical key has no parent to go to; Left and Right move the tabs only.
    MenuBack();
    ASSERT_EQ(MenuCurrent, &MenuTable[MENU_PAUSE]);
    MenuItemDown();
    EXPECT_EQ(MenuTable[MENU_PAUSE].currentItem, 0);
    MenuItemLeft();
    EXPECT_EQ(MenuTable[MENU_PAUSE].currentItem, 7);
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_PAUSE]);
    EXPECT_FALSE(IsOpen(MENU_INFO));
}

TEST_F(MenuTest, EmptySlotsAreSkippedOrLeadToTheNeighbouringRow)
{
    WorldBehindScreens = 0;  // the queue's entries are updated in place
    MenuRecord m = Local({291, 0, 292, 0});
    MenuCurrent = &m;
    MenuItemDown();
    EXPECT_EQ(m.currentItem, 2);
    MenuItemDown();
    EXPECT_EQ(m.currentItem, 0) << "the empty slots at the end and after the first";
    MenuItemUp();
    EXPECT_EQ(m.currentItem, 2);

    // Two rows: the empty slot of the first row leads to the same place in the second.
    MenuRecord rows = Local({291, 0, 293, MENU_ROW_END, 294, 295, 296, MENU_ROW_END, MENU_ROW_END}, 0, MENU_B_ROWS);
    MenuCurrent = &rows;
    MenuItemDown();
    EXPECT_EQ((rows.flagsB & MENU_B_ROW_MASK) >> MENU_B_ROW_SHIFT, 1);
    EXPECT_EQ(rows.currentItem, 1);
    MenuItemDown();
    EXPECT_EQ(rows.currentItem, 2);
    MenuQueue(&rows);
    EXPECT_TRUE(Queued(296 | SCREEN_SELECTED));
    EXPECT_TRUE(Queued(291));
    EXPECT_FALSE(Queued(291 | SCREEN_SELECTED));
    EXPECT_EQ(rows.lastIndex, 2);
    // A row of empty slots only does not move.
    MenuRecord none = Local({0, 0});
    MenuCurrent = &none;
    MenuItemDown();
    EXPECT_EQ(none.currentItem, 0);
    MenuQueue(&none);
    EXPECT_EQ(none.lastIndex, -1);
    MenuCurrent = nullptr;
}

TEST_F(MenuTest, MarksAndQueueing)
{
    WorldBehindScreens = 0;
    MenuRecord m = Local({291, 292, 293, 294});
    MenuItemEnable(&m, 0);
    MenuItemEnable(&m, 3);
    ScreenQueue.done = 0;
    MenuItemDisable(&m, 2);
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
    for (int i = 0; i < 4; ++i) EXPECT_EQ((m.items[i].action & MENU_ACTION_MARK) != 0, i == 2) << i;
    m.currentItem = 1;
    EXPECT_EQ(MenuQueue(&m), 1);
    EXPECT_EQ(MenuQueue(&m), 0) << "registered: not queued twice";
    EXPECT_TRUE(Queued(292 | SCREEN_SELECTED));
    EXPECT_TRUE(Queued(293 | SCREEN_MARKED));
    EXPECT_TRUE(Queued(291));
    EXPECT_EQ(ScreenQueue.show, 1);
    // A single item is queued without the selected flag, behind the title.
    ScreenStateReset();
    EXPECT_EQ(MenuQueue(&MenuTable[MENU_TIME]), 1);
    EXPECT_EQ(ScreenQueue.ids[0], 203);
    EXPECT_EQ(ScreenQueue.ids[1], 202);
    EXPECT_EQ(ScreenQueue.ids[2], 0);

    // A list with flag 0x0200 opened during a mission loses its marks; in a free flight not.
    for (uint16_t kind : {15, 2}) {
        ScreenStateReset();
        MenuItemEnable(&MenuTable[MENU_AIRCRAFT], 1);
        FlightKind = kind;
        Open();
        MenuFieldSelect(0x1E);
        Replay();
        ASSERT_EQ(MenuCurrent, &MenuTable[MENU_AIRCRAFT]);
        bool marked = (MenuTable[MENU_AIRCRAFT].items[1].action & MENU_ACTION_MARK) != 0;
        EXPECT_EQ(marked, kind == 2) << kind;
        EXPECT_EQ(Queued(137 | SCREEN_MARKED), kind == 2) << kind;
        PauseMenuClose();
    }
}

TEST_F(MenuTest, SingleItemViewShowsItsCurrentItemOnly)
{
    Open();
    MenuItemLeft();  // the tabs to "Info / Help"
    MenuEnterItem();
    ASSERT_EQ(MenuCurrent, &MenuTable[MENU_INFO]);
    MenuEnterItem();  // "Keyboard Help . . ."
    ASSERT_EQ(MenuCurrent, &MenuTable[MENU_HELP]);
    EXPECT_TRUE(Queued(16));
    EXPECT_FALSE(Queued(17));
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE) << "built by the flow, which runs the item's action";
    MenuItemDown();
    EXPECT_NE(g_menuFlow.needsDraw, 0);
    PauseMenuBuild();
    EXPECT_EQ(g_menuFlow.needsDraw, 0);
    EXPECT_TRUE(Queued(17));
    EXPECT_FALSE(Queued(16));
    EXPECT_TRUE(Queued(15 | SCREEN_SELECTED)) << "the Info page stays";
}

TEST_F(MenuTest, BackClosesOneLevelAndTheTopOnlyRedraws)
{
    Open();
    MenuFieldSelect(0x25);  // K: down to the take-off list
    Replay();
    ASSERT_EQ(MenuCurrent, &MenuTable[MENU_TAKEOFF]);
    EXPECT_EQ(MenuKeyDispatch(), 1);
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_FREEFLIGHT]);
    EXPECT_FALSE(IsOpen(MENU_TAKEOFF));
    EXPECT_EQ(Entry(153), 0);
    EXPECT_TRUE(Queued(140 | SCREEN_SELECTED));
    EXPECT_TRUE(Queued(262 | SCREEN_SELECTED)) << "the whole open path is queued again";
    EXPECT_EQ(MenuBack(), 1);
    EXPECT_EQ(MenuBack(), 1);
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_PAUSE]);
    EXPECT_EQ(MenuBack(), 0);
    EXPECT_TRUE(Queued(262 | SCREEN_SELECTED));
    // Without a current menu: an internal error and nothing else.
    MenuCurrent = nullptr;
    uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(MenuBack(), 0);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
}

TEST_F(MenuTest, FreeFlightSetUpRefusedInANetworkGame)
{
    FlightActive = 1;
    FlowMode = 1;
    SimClock.halves = 40;
    for (int net = 0; net < 3; ++net) {
        NetFlowFlags.hosting = net == 1;
        NetFlowFlags.client = net == 2;
        HudHoldDeadline = 0;
        Open();
        MenuEnterItem();
        for (int i = 0; i < 4; ++i) MenuItemDown();
        int r = MenuEnterItem();
        if (net == 0) {
            EXPECT_EQ(MenuCurrent, &MenuTable[MENU_FREEFLIGHT]);
            EXPECT_GE(r, 0);
            EXPECT_EQ(HudHoldDeadline, 0);
        } else {
            EXPECT_EQ(r, 0) << net;
            EXPECT_EQ(MenuCurrent, &MenuTable[MENU_GAME]) << net;
            EXPECT_FALSE(IsOpen(MENU_FREEFLIGHT)) << net;
            EXPECT_EQ(HudHoldDeadline, 42) << "the click feedback";
            EXPECT_TRUE(Queued(164 | SCREEN_SELECTED)) << "the Game page stays up";
        }
        PauseMenuClose();
    }
}

TEST_F(MenuTest, ChosenItemsAndTheirConfirmation)
{
    Open();
    MenuEnterItem();
    // End Mission: the action word with bit 31; a confirmation only while a numbered mission is
    // under way and the action ends it.
    int r = MenuEnterItem();
    EXPECT_LT(r, 0);
    EXPECT_EQ(r & 0x7FFF, 111);
    EXPECT_EQ(g_menuFlow.itemConfirm, 0);
    EXPECT_TRUE(Queued(271 | SCREEN_SELECTED)) << "the menu stays drawn";
    FlightKind = 15;
    MenuEnterItem();
    EXPECT_EQ(g_menuFlow.itemConfirm, 1);
    MenuItemDown();  // "Review Mission Orders" opens a page: nothing to confirm
    EXPECT_GE(MenuEnterItem(), 0);
    EXPECT_EQ(g_menuFlow.itemConfirm, 0);
    MenuBack();
    for (int i = 0; i < 6; ++i) MenuItemDown();  // "Resume Flight"
    EXPECT_EQ(MenuEnterItem() & 0x7FFF, 4);
    EXPECT_EQ(g_menuFlow.itemConfirm, 0);
}

TEST_F(MenuTest, PauseMenuCloseRequestsThePanelAndTheBackBuffer)
{
    Open();
    EXPECT_EQ(InFlightMenuActive, 1);
    EXPECT_EQ(SimPaused, 1) << "the pause byte is the flow's";
    MenuFieldSelect(0x24);
    Replay();
    MenuFieldSelect(0x21);
    PanelRefreshCount = 0;
    PauseMenuClose();
    EXPECT_EQ(PanelRefreshCount, 3);
    EXPECT_EQ(s_backBufferCalls, 1);
    EXPECT_EQ(InFlightMenuActive, 0);
    EXPECT_EQ(g_menuState.actionIndex, -1) << "the sequence ended";
    EXPECT_EQ(g_menuActions.scripted, 0);
    EXPECT_EQ(g_menuState.pageOpen, 0);
    for (int id = 1; id < MENU_COUNT; ++id) EXPECT_FALSE(IsOpen((MenuId)id)) << id;
    EXPECT_EQ(SimPaused, 1);
    // Opened again: only the tabs, at the tab last chosen.
    Open();
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_PAUSE]);
    EXPECT_EQ(Entry(271), 0);
}

TEST_F(MenuTest, ListLimitsAndBadSubMenus)
{
    // The 21st panel is refused with an internal error.
    std::vector<MenuRecord> many(MENU_PANEL_SLOTS + 1, Local({291}));
    uint32_t errors = DebugInternalErrors();
    for (int i = 0; i < MENU_PANEL_SLOTS; ++i) EXPECT_TRUE(MenuPanelRegister(&many[i])) << i;
    EXPECT_FALSE(MenuPanelRegister(&many[MENU_PANEL_SLOTS]));
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_FALSE(MenuPanelRegistered(&many[MENU_PANEL_SLOTS]));
    EXPECT_EQ(MenuPanels[MENU_PANEL_SLOTS - 1], &many[MENU_PANEL_SLOTS - 1]);
    MenuPanelsClear();
    EXPECT_EQ(MenuPanels[0], nullptr);

    // The 15th action byte goes into the last slot, with an internal error.
    MenuActionsClear();
    for (int i = 0; i < MENU_ACTION_SLOTS; ++i) MenuActionAdd((uint8_t)(0x10 + i));
    errors = DebugInternalErrors();
    MenuActionAdd(0x7F);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(g_menuActions.count, MENU_ACTION_SLOTS);
    EXPECT_EQ(g_menuActions.keys[MENU_ACTION_SLOTS - 1], 0x7F);
    EXPECT_EQ(g_menuActions.keys[MENU_ACTION_SLOTS - 2], 0x10 + MENU_ACTION_SLOTS - 2);
    for (int i = 0; i < MENU_ACTION_SLOTS - 1; ++i) EXPECT_EQ(MenuQueueNext(), 0x10 + i);
    EXPECT_EQ(MenuQueueNext(), 0x7F);
    EXPECT_EQ(g_menuState.actionIndex, -1);
    EXPECT_EQ(MenuQueueNext(), 0);

    // A sub-menu index outside the table: an internal error, and the item acts as a leaf.
    MenuRecord bad = Local({291});
    bad.items[0].sub = MENU_COUNT + 3;
    bad.items[0].action = 0xA0;
    MenuCurrent = &bad;
    errors = DebugInternalErrors();
    int r = MenuEnterItem();
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_LT(r, 0);
    EXPECT_EQ(r & 0x7FFF, 0xA0);
    MenuCurrent = nullptr;
}

// ---- The flow's menu states on the engine, frame by frame --------------------------------------

class MenuFlowTest : public MenuTest {
protected:
    // A flight started from the menu runs the mission start over the sample free flight.
    TestMission mission;
    void SetUp() override
    {
        MenuTest::SetUp();
        ASSERT_TRUE(mission.Install(TestTempDir("menuflow"), MkwFreeFlightMission()));
        VectProcdures_Vga();
        g_driverVect.RenderBufferBack = CountBackBuffer;
        g_driverVect.ScreenTextDraw = g_driverNoopSet.ScreenTextDraw;
        g_driverVect.ScreenTextDrawFramed = g_driverNoopSet.ScreenTextDrawFramed;
        SimExitCode = 0;
        SimPaused = 0;
        ScreenHold = 0;
        NetLinkState = 0;
        FlowMode = 1;  // no backdrop flight to load: the menu opens over the frame as it is
        FlowMenuNextActive = 0;
        FlowMenuNextState = nullptr;
        FlowMenuReturnState = nullptr;
        FlowMenuStarted = 0;
        MissionOutcome = 0;
        EndRequest = 0;
        EndRequestDelay = -1;
        FlowPendingKey = 0;
        PreviewPage = 0;
        g_runResultBlock.exitMode = 0;
        std::memset(&KeyRing, 0, sizeof KeyRing);
        SimClock.halves = 100;
        HudHoldDeadline = 0;
    }
    void TearDown() override
    {
        mission.Remove();
        GameFlowState = nullptr;
        SimExitCode = 0;
        FlowMode = 0;
        FlowMenuStarted = 0;
        FlowMenuNextActive = 0;
        g_runResultBlock.exitMode = 0;
        ObjectTableBase = nullptr;
        MenuTest::TearDown();
    }
    // One frame: the key (or none) as the keyboard frame hands it on, the flow, the screens.
    static void Frame(int key = -1)
    {
        KeyFrame.anyKey = 0;
        if (key > 0) KeyRingStore((uint8_t)key);
        FlowKey = (int8_t)key;
        GameFrame();
        if (InFlightMenuActive && WorldBehindScreens) MenuOverlayDrawAll();
        ScreenScriptRun();
    }
    static void Keys(std::initializer_list<int> keys)
    {
        for (int k : keys) {
            Frame(k);
            Frame();
        }
    }
    static void OpenMenu(void)
    {
        GameFlowState = FlowMenuOpen;
        for (int i = 0; i < 4 && GameFlowState != FlowMenuScreen; ++i) Frame();
        ASSERT_EQ(GameFlowState, &FlowMenuScreen);
        Frame();
    }
};

TEST_F(MenuFlowTest, LettersFromTheMenuScreenRunTheirSequences)
{
    OpenMenu();
    EXPECT_TRUE(Queued(262 | SCREEN_SELECTED));
    Keys({0x25});  // K
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_TAKEOFF]);
    EXPECT_TRUE(Queued(153 | SCREEN_SELECTED));
    EXPECT_TRUE(Queued(140 | SCREEN_SELECTED));
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    Keys({K_ESC});
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_FREEFLIGHT]);
    Keys({0x24});  // J from wherever the menu is
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_CALIBRATION]);
    EXPECT_TRUE(Queued(168));
    // Esc closes one level at a time, and at the top the menu.
    Keys({K_ESC, K_ESC});
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_PAUSE]);
    EXPECT_EQ(InFlightMenuActive, 1);
    Keys({K_ESC});
    EXPECT_EQ(InFlightMenuActive, 0);
}

TEST_F(MenuFlowTest, PreviewItemAndAMissionNumber)
{
    OpenMenu();
    Keys({K_ENTER, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN});
    EXPECT_TRUE(Queued(270 | SCREEN_SELECTED));
    Frame(K_ENTER);
    EXPECT_EQ(GameFlowState, &FlowPreviewOpen);
    for (int i = 0; i < 6; ++i) Frame();
    ASSERT_EQ(GameFlowState, &FlowPreviewInput);
    EXPECT_TRUE(Queued(0x54));
    EXPECT_TRUE(Queued(SCREEN_PAGE_T | 0));
    Keys({0x08, K_ENTER});  // "7", Enter
    for (int i = 0; i < 4 && GameFlowState != redoselect; ++i) Frame();
    EXPECT_EQ(GameFlowState, &redoselect);
    EXPECT_EQ(FlightKind, 17);
    EXPECT_EQ(InFlightMenuActive, 0);
}

TEST_F(MenuFlowTest, FreeFlightThenEndMissionAndRestartRefusedInANetworkGame)
{
    OpenMenu();
    // End Mission before a flight started from the menu does nothing.
    Keys({K_ENTER, K_ENTER});
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    // K, then Enter: the carrier; the free flight starts.
    Keys({0x25});
    Frame(K_ENTER);
    EXPECT_EQ(FlightKind, 2);
    EXPECT_EQ(FlowMenuStarted, 1);
    EXPECT_EQ(GameFlowState, &game5);
    EXPECT_EQ(InFlightMenuActive, 0);
    EXPECT_EQ(PanelRefreshCount, 3);
    // Back in the menu, End Mission now returns to the launcher's menus.
    OpenMenu();
    Keys({K_ENTER, K_ENTER});
    EXPECT_EQ(SimExitCode, -1);
    EXPECT_EQ(g_runResultBlock.exitMode, 5);

    // Restart Current Mission in a network game: the refusal click only.
    SimExitCode = 0;
    g_runResultBlock.exitMode = 0;
    PauseMenuClose();
    NetFlowFlags.networkGame = 1;
    FlightKind = 15;
    OpenMenu();
    Keys({K_ENTER, K_DOWN, K_DOWN, K_DOWN});
    Frame(K_ENTER);
    if (GameFlowState == FlowMenuPageWait) Frame(K_ENTER);  // a numbered mission asks first
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(HudHoldDeadline, SimClock.halves + 2);
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    EXPECT_EQ(FlightKind, 15);
}

}  // namespace
