// Option pages: codes above 0x7F through the flow and the overlay, the HUD brightness with its
// "AUTO", the numeric fields held down, the typed mission number, the orders page's pouring,
// the aircraft choice and the refused cheat, the statistics page, the calibration pages'
// markers, rudder verdict and button list, and the place lists' start modes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/flightmenu.h"
#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/menus.h"
#include "cockpit/optionpages.h"
#include "cockpit/overlays.h"
#include "cockpit/screens.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/keylatches.h"
#include "core/keystate.h"
#include "core/settingsrec.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "cockpit/keycommand.h"
#include "gfx/renderopts.h"
#include "core/netgamedata.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "sim/cheats.h"
#include "render/modelformat.h"
#include "sim/flightstart.h"
#include "sim/mobj.h"
#include "sim/projectiles.h"
#include "sim/simloop.h"
#include "mission/missionimage.h"
#include "tools/mkworld/mkw_mission.h"
#include "world/airports.h"
#include "world/worlddata.h"

namespace {

std::string FieldText(ScreenFieldId id)
{
    int n = 0;
    const char *p = ScreenFieldText(id, &n);
    return p ? std::string(p, (size_t)n) : std::string();
}
// Text line `index` of a built-in screen behind its five code characters.
std::string LineText(int screen, int index)
{
    int n = 0;
    const char *p = ScreenBuiltinLine(screen, index, &n);
    return p && n >= 5 ? std::string(p + 5, (size_t)(n - 5)) : std::string();
}
std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class OptionPagesTest : public ::testing::Test {
protected:
    MenuRecord savedMenus[MENU_COUNT];
    SettingsRecord savedSettings;
    void SetUp() override
    {
        std::memcpy(savedMenus, MenuTable, sizeof savedMenus);
        savedSettings = g_settingsRecord;
        SimExitCode = 0;
        FlightKind = 0;
        FlightActive = 0;
        NetFlowFlags = NetFlowFlagsRec{};
        KeyModifierLatches = KeyModifierLatchState{};
        MenuCurrent = nullptr;
        OptionInputHooksInstall(nullptr);
    }
    void TearDown() override
    {
        std::memcpy(MenuTable, savedMenus, sizeof savedMenus);
        g_settingsRecord = savedSettings;
        MenuCurrent = nullptr;
        g_overlayState.pauseOverlayKind = 0;
        NumberField.field = NUMBER_NONE;
        FlightKind = 0;
        FlightActive = 0;
        NetFlowFlags = NetFlowFlagsRec{};
        KeyModifierLatches = KeyModifierLatchState{};
        WorldDataFiles.missionText = nullptr;
        WorldDataFiles.missionTextSize = 0;
        OptionInputHooksInstall(nullptr);
    }
};

TEST_F(OptionPagesTest, CodesAboveSevenFReachTheActionWhole)
{
    g_settingsRecord.effectsLevel = 0;
    g_cheatFlags.invulnerable = 0;
    FlightKind = 15;
    static char text[] = "MAP~1~2~3~Fly north.~Destroy the bridge.";
    WorldDataFiles.missionText = text;
    WorldDataFiles.missionTextSize = (int32_t)sizeof text - 1;
    FlowMenuAction(0x8D);  // through the flow's default branch
    EXPECT_NE(g_settingsRecord.effectsLevel, 0);
    PauseOverlayOff(0xB7);
    EXPECT_EQ(g_cheatFlags.invulnerable, 1);
    EXPECT_EQ(FieldText(SCREEN_FIELD_INVULNERABLE), "YES");
    PauseOverlayOff(0xC8);
    EXPECT_EQ(FieldText(SCREEN_FIELD_ORDERS_HEADING), " OBJECTIVE ");
    EXPECT_EQ(Trim(LineText(20, 1)), "Destroy the bridge.");
    PauseOverlayDraw(0xC9);
    EXPECT_EQ(FieldText(SCREEN_FIELD_ORDERS_HEADING), "  ORDERS   ");
    EXPECT_EQ(Trim(LineText(20, 1)), "Fly north.");
    EXPECT_EQ(Trim(LineText(20, 2)), "");
    g_cheatFlags.invulnerable = 0;
}

TEST_F(OptionPagesTest, HudBrightnessWrapsThroughAuto)
{
    OptionBytes.hudBrightness = 11;
    MenuAction(0x7A);
    EXPECT_EQ(FieldText(SCREEN_FIELD_HUD_BRIGHTNESS), "  0%");
    EXPECT_EQ(g_hudOptions.level, 0);
    KeyModifierLatches.shiftLeft = 1;  // Shift steps down
    MenuAction(0x7A);
    EXPECT_EQ(FieldText(SCREEN_FIELD_HUD_BRIGHTNESS), "AUTO");
    EXPECT_EQ(OptionBytes.hudBrightness, 11);
    EXPECT_EQ(g_hudOptions.level, 10);
    EXPECT_EQ(g_settingsRecord.hudLevel, 10);
}

TEST_F(OptionPagesTest, NumericFieldsHeldDown)
{
    struct Case {
        NumberFieldId field;
        int start;
        int key;
        uint32_t holdMs;
        int expect;
    };
    const Case cases[] = {
        {NUMBER_WIND_SPEED, 60, 0x0D, 4000, 140},    // "+" to the top, then it stays
        {NUMBER_WIND_SPEED, 60, 0x0D, 8000, 140},
        {NUMBER_DEAD_ZONE, 6, 0x4E, 12000, 400},     // keypad "+": the dead zone stops at 400
        {NUMBER_HIGH_LAYER, 30, 0x0C, 4000, 21},     // "-" to the bottom
        {NUMBER_TIME_MINUTES, 0, 0x4A, 1, 1439},     // minute mode wraps past 0 to 23:59
    };
    for (const Case &c : cases) {
        WeatherSettings.windSpeed = (uint16_t)c.start;
        WeatherSettings.highLayer = (uint16_t)c.start;
        g_settingsRecord.axes[AXIS_STICK_X].deadZone = c.start;
        TimeOfDaySeconds = (uint32_t)c.start * 60;
        const uint32_t t0 = 100000;
        NumberFieldBegin(c.field, t0);
        for (uint32_t t = t0; t < t0 + c.holdMs; t += 33) NumberFieldStep(t, c.key);
        EXPECT_EQ(NumberFieldValue(c.field), c.expect) << (int)c.field << " held " << c.holdMs;
        NumberFieldStep(t0 + c.holdMs + 33, 0x1C);  // another key ends the editing
        EXPECT_EQ(NumberField.field, NUMBER_NONE);
    }
    EXPECT_EQ(TimeOfDaySeconds, 1439u * 60);
    EXPECT_EQ(FieldText(SCREEN_FIELD_TIME_HOURS), "23");
    EXPECT_EQ(FieldText(SCREEN_FIELD_TIME_MINUTES), "59");
    // The first step comes at once; the repeats only after the hold.
    WeatherSettings.windSpeed = 10;
    NumberFieldBegin(NUMBER_WIND_SPEED, 0);
    NumberFieldStep(1000, 0x0D);
    NumberFieldStep(1400, 0x0D);
    EXPECT_EQ(WeatherSettings.windSpeed, 11);
    NumberFieldStep(1548, 0x0D);
    EXPECT_EQ(WeatherSettings.windSpeed, 13);  // at 1500 and 1548
    NumberField.field = NUMBER_NONE;
}

TEST_F(OptionPagesTest, TypedMissionNumber)
{
    struct Case {
        const char *typed;
        int expect;
    };
    const Case cases[] = {{"7", 7}, {"35", 0}, {"7x", 0}, {"x7", 0}, {"30", 30}, {"1234", 0}, {"", 0}};
    for (const Case &c : cases) {
        std::memset(KeyRing.entry, 0, sizeof KeyRing.entry);
        std::strncpy(KeyRing.entry, c.typed, sizeof KeyRing.entry - 1);
        FlightKind = 2;
        EXPECT_EQ(ParseNumberField(1, 30), c.expect) << c.typed;
        EXPECT_EQ(FlightKind, 2) << "the game mode is the flow's";
    }
    std::memset(KeyRing.entry, 0, sizeof KeyRing.entry);
}

TEST_F(OptionPagesTest, OrdersPourWholeWordsAndStopAtTheTextsEnd)
{
    // Words of 7 letters: eight fit a line of 58 with their blanks; a ninth starts the next.
    std::string text;
    for (int i = 0; i < 40; ++i) text += "Abcdef" + std::to_string(i % 10) + " ";
    text += "^1234Last";
    OrdersPagePour("  ORDERS   ", text.c_str(), (int)text.size());
    std::string poured;
    for (int line = 1; line <= 16; ++line) {
        std::string l = LineText(20, line);
        ASSERT_GE(l.size(), 58u);
        if (Trim(l).empty()) continue;
        EXPECT_NE(l[0], ' ') << "a line's leading blank is dropped, line " << line;
        std::istringstream words(l);
        for (std::string w; words >> w;) {
            EXPECT_TRUE(w == "Last" || (w.size() == 7 && w.rfind("Abcdef", 0) == 0)) << "split word " << w;
            poured += w + " ";
        }
    }
    EXPECT_NE(poured.find("Abcdef9 Last"), std::string::npos) << "the \"^\" code is skipped";
    // A "^" among the text's last four characters ends it there, and nothing past the text
    // is read (the buffer is exactly the text).
    const char tail[] = {'G', 'o', ' ', 'h', 'o', 'm', 'e', '^', 'A', 'B'};
    auto exact = std::make_unique<char[]>(sizeof tail);
    std::memcpy(exact.get(), tail, sizeof tail);
    OrdersPagePour(" OBJECTIVE ", exact.get(), (int)sizeof tail);
    EXPECT_EQ(Trim(LineText(20, 1)), "Go home");
    EXPECT_EQ(Trim(LineText(20, 2)), "");
    // The free flight's page.
    FlightKind = 2;
    MenuAction(0xC8);
    EXPECT_EQ(FieldText(SCREEN_FIELD_ORDERS_HEADING), "FREE FLIGHT");
    EXPECT_EQ(Trim(LineText(20, 1)), "Enjoy your flight!");
}

TEST_F(OptionPagesTest, OrdersTextLineEndsGoInAsBlanksAndLeaveThePageWhole)
{
    // The page's lines are written in place in the built-in screens: a line end or 0xFF poured
    // into one would end that line (or the screen) for every later pour.
    std::string text = "Fly\r\nnorth\xFFthen\rsouth";
    OrdersPagePour("  ORDERS   ", text.c_str(), (int)text.size());
    std::string first = LineText(20, 1);
    EXPECT_EQ(Trim(first), "Fly  north then south");
    for (int line = 1; line <= 16; ++line) EXPECT_GE(LineText(20, line).size(), 58u) << "line " << line;
    OrdersPagePour("  ORDERS   ", "Again", 5);
    EXPECT_EQ(Trim(LineText(20, 1)), "Again");
}

TEST_F(OptionPagesTest, AircraftChoiceAndRefusedCheat)
{
    FlightKind = 15;  // a mission under way
    PlayerVehicleType = 0x202;
    for (MenuItem &it : MenuTable[MENU_AIRCRAFT].items)
        if (it.screen != MENU_ROW_END) it.action |= MENU_ACTION_MARK;
    MenuAction(0x11);  // F-22N
    EXPECT_EQ(FlightKind, 2);
    EXPECT_EQ(OptionBytes.practiceNotice, 1);
    EXPECT_EQ(PlayerVehicleType, 0x203);
    const MenuItem *items = MenuTable[MENU_AIRCRAFT].items;
    EXPECT_EQ(items[0].action & MENU_ACTION_MARK, 0);
    EXPECT_NE(items[1].action & MENU_ACTION_MARK, 0);
    EXPECT_EQ(items[2].action & MENU_ACTION_MARK, 0);

    // A cheat on a network client: refused, with the click (the HUD hold deadline moves).
    NetFlowFlags.client = 1;
    FlightActive = 1;
    g_cheatFlags.noCrashes = 0;
    HudHoldDeadline = -100;
    MenuAction(0xB8);
    EXPECT_EQ(g_cheatFlags.noCrashes, 0);
    EXPECT_NE(HudHoldDeadline, -100);
    // The host may, but time compression is refused in any network game.
    NetFlowFlags.client = 0;
    NetFlowFlags.hosting = 1;
    MenuAction(0xB8);
    EXPECT_EQ(g_cheatFlags.noCrashes, 1);
    TimeAccelerationLevel = 0;
    MenuAction(0xBE);
    EXPECT_EQ(TimeAccelerationLevel, 0);
    g_cheatFlags.noCrashes = 0;
    PlayerVehicleType = 0;
}

// A new aircraft flies with nothing of the old: the projectiles in the air are gone, its parts
// are at rest, the cockpit kind is chosen again; without a model for the new type the old type
// stays and nothing is reset.
TEST_F(OptionPagesTest, TheAircraftChoiceResetsThePlayer)
{
    static uint8_t model[MODEL_HDR_BYTES];
    static bool modelKnown;
    static int cockpitSelects;
    std::vector<uint8_t> table((size_t)OBJECT_TABLE_SLOTS * sizeof(MOBJ));
    ObjectTableBase = table.data();
    SimStartOps ops = SimStartOpsOfOwners;
    ops.PlayerModelFind = [](uint32_t, MOBJ *) -> uint8_t * { return modelKnown ? model : nullptr; };
    ASSERT_EQ(SimStartOpsInstall(&ops), 0);
    OptionInputHooks hooks{};
    hooks.CockpitKindSelect = [] { ++cockpitSelects; };
    OptionInputHooksInstall(&hooks);
    for (bool known : {false, true}) {
        modelKnown = known;
        cockpitSelects = 0;
        PlayerVehicleType = 0x202;
        MOBJ *player = SimObjectSlot(0);
        player->type = 0x202;
        player->parts[5].angle = 1200;
        ProjectileTable[3] = ProjectileRecord{};
        ProjectileTable[3].flags[0] = PROJ_FLAGS0_ACTIVE;
        OptionBytes.playerReload = 0;
        MenuAction(0x0E);  // F-14D
        EXPECT_EQ(PlayerVehicleType, known ? 0x200 : 0x202) << known;
        EXPECT_EQ(player->type, known ? 0x200u : 0x202u) << known;
        EXPECT_EQ(player->parts[5].angle, known ? 0 : 1200) << known;
        EXPECT_EQ(ProjectileTable[3].flags[0] & PROJ_FLAGS0_ACTIVE, known ? 0 : PROJ_FLAGS0_ACTIVE) << known;
        EXPECT_EQ(cockpitSelects, known ? 1 : 0) << known;
        EXPECT_EQ(OptionBytes.playerReload, known ? 1 : 0) << known;
    }
    ProjectileTable[3] = ProjectileRecord{};
    SimStartOpsInstall(nullptr);
    ObjectTableBase = nullptr;
    PlayerVehicleType = 0;
}

TEST_F(OptionPagesTest, PlaceListsSetTheStartMode)
{
    FlowStartMode = 0;
    FlowSimMarks.chosenPlace = START_PLACE_UNCHOSEN;
    MenuCurrent = &MenuTable[MENU_TAKEOFF];
    MenuAction(0x1A);  // the carrier
    EXPECT_EQ(FlowStartMode, 1);
    EXPECT_EQ(FlowSimMarks.chosenPlace, START_RUNWAY_DECK);
    // A runway this world does not have is not chosen.
    ASSERT_LE(RunwayCount(), 0x68);
    MenuCurrent = &MenuTable[MENU_LANDING];
    MenuAction(0x1B);
    EXPECT_EQ(FlowStartMode, 2);
    EXPECT_EQ(FlowSimMarks.chosenPlace, START_RUNWAY_DECK);
    // Refused in a network game.
    FlowStartMode = 0;
    FlowSimMarks.chosenPlace = START_PLACE_UNCHOSEN;
    NetFlowFlags.hosting = 1;
    MenuAction(0x1A);
    EXPECT_EQ(FlowStartMode, 0);
    EXPECT_EQ(FlowSimMarks.chosenPlace, START_PLACE_UNCHOSEN);
}

TEST_F(OptionPagesTest, StatisticsPage)
{
    RunResultWord(164) = 10;  // cannon: more hits than rounds
    RunResultWord(168) = 15;
    RunResultWord(172) = 4;   // AIM-120: 1 of 4
    RunResultWord(176) = 1;
    RunResultWord(244) = 0;   // flares: decoys without a release
    RunResultWord(248) = 3;
    StatisticsPageFill();
    EXPECT_EQ(RunResultWord(168), 10);
    const std::string cannon = LineText(14, 9), aim120 = LineText(14, 4), flares = LineText(14, 12);
    // Offsets 28, 37 and 48 count the five code characters.
    EXPECT_EQ(cannon.substr(23, 5), "   10");
    EXPECT_EQ(cannon.substr(32, 4), "  10");
    EXPECT_EQ(cannon.substr(43, 4), "100%");
    EXPECT_EQ(aim120.substr(43, 4), " 25%");
    EXPECT_EQ(flares.substr(43, 4), "999%");
    for (int off : {164, 168, 172, 176, 244, 248}) RunResultWord(off) = 0;
    StatisticsPageFill();
    EXPECT_EQ(LineText(14, 12).substr(43, 4), "  0%");
}

int s_rudderAccepted;
int RudderVerdict(void) { return s_rudderAccepted; }

TEST_F(OptionPagesTest, CalibrationPages)
{
    // The markers stop at their panels' edges.
    EXPECT_EQ(CalMarkersFor(127, 0, 0, 0).stickX, 213);
    EXPECT_EQ(CalMarkersFor(-128, 0, 0, 0).stickX, 164);
    EXPECT_EQ(CalMarkersFor(0, 0, 0, 0).stickX, 190);
    EXPECT_EQ(CalMarkersFor(0, 127, 0, 0).stickY, 185);
    EXPECT_EQ(CalMarkersFor(0, 0, -16, 0).throttleY, 140);
    EXPECT_EQ(CalMarkersFor(0, 0, 120, 0).throttleY, 104);
    EXPECT_EQ(CalMarkersFor(0, 0, 0, 1024).rudderX, 215);

    // "Calibrate Rudder" with a failed centre reading: the rudder ends switched off.
    OptionInputHooks hooks{};
    hooks.RudderAccepted = RudderVerdict;
    OptionInputHooksInstall(&hooks);
    s_rudderAccepted = 0;
    g_simConfig.rudderEnable = 0;
    MenuAction(0x3A);
    EXPECT_EQ(g_simConfig.rudderEnable, 1);
    MenuAction(0x3C);
    MenuAction(0x3D);
    EXPECT_EQ(g_simConfig.rudderEnable, 0);
    EXPECT_EQ(FieldText(SCREEN_FIELD_RUDDER), "OFF");
    s_rudderAccepted = 1;
    MenuAction(0x3A);
    MenuAction(0x3C);
    MenuAction(0x3D);
    EXPECT_EQ(g_simConfig.rudderEnable, 1);
    EXPECT_EQ(FieldText(SCREEN_FIELD_RUDDER), " ON");
    g_simConfig.rudderEnable = 0;

    // The page selector of the live pages.
    MenuAction(0x34);
    EXPECT_EQ(g_overlayState.pauseOverlayKind, CAL_PAGE_BUTTONS);
    MenuAction(0x33);
    EXPECT_EQ(g_overlayState.pauseOverlayKind, CAL_PAGE_STICK_TEST);

    // The button list: a two-button stick shows fire and the virtual cockpit pan first.
    std::memset(g_settingsRecord.buttonBindings, 0, sizeof g_settingsRecord.buttonBindings);
    g_settingsRecord.buttonBindings[2] = 36;
    JoyButtonListFill(1);
    EXPECT_EQ(Trim(FieldText(SCREEN_FIELD_BUTTON_1)), "Fire selected weapon");
    EXPECT_EQ(Trim(FieldText(SCREEN_FIELD_BUTTON_2)), "Virtual Cockpit Pan Control");
    EXPECT_EQ(Trim(FieldText(SCREEN_FIELD_BUTTON_3)), "WINGMAN - Hold Position");
    EXPECT_EQ(Trim(FieldText(SCREEN_FIELD_BUTTON_4)), "  - - -     AB5");
    JoyButtonListFill(0);
    EXPECT_EQ(Trim(FieldText(SCREEN_FIELD_BUTTON_1)), "  - - -     AB5");
}

TEST_F(OptionPagesTest, FieldValuePastItsStringsWritesNothing)
{
    g_renderOptions.visDistance = 1;
    ScreenRefreshFields();
    EXPECT_EQ(FieldText(SCREEN_FIELD_VISIBILITY), " HAZY");
    g_renderOptions.visDistance = 3;  // one past "FOGGY"
    ScreenRefreshFields();
    EXPECT_EQ(FieldText(SCREEN_FIELD_VISIBILITY), " HAZY");
    g_renderOptions.visDistance = 0;
}

// The renderer has no smoother clouds than its one kind: "SMOOTH" is passed by both ways.
TEST_F(OptionPagesTest, CloudsPassSmoothBy)
{
    struct Case {
        uint8_t from;
        bool shift;
        uint8_t to;
        const char *shown;
    } cases[] = {{0, false, 1, "BASIC "}, {1, false, 0, " OFF  "}, {0, true, 1, "BASIC "}, {1, true, 0, " OFF  "}};
    for (const Case &c : cases) {
        g_renderOptions.clouds = c.from;
        KeyModifierLatches.shiftLeft = c.shift;
        MenuAction(0x71);
        EXPECT_EQ(g_renderOptions.clouds, c.to) << (int)c.from << c.shift;
        EXPECT_EQ(FieldText(SCREEN_FIELD_CLOUDS), c.shown) << (int)c.from << c.shift;
    }
    g_renderOptions.clouds = 1;
}

int s_netInitCalls;
int NetInitFails(int) { return ++s_netInitCalls, -1; }
int NetCreateNone(uint32_t, uint16_t) { return -1; }

// The network set-up: the link start, the game slot's name entry, the host start and the join
// with its name check; each refused with the click where it cannot run.
TEST_F(OptionPagesTest, NetworkSetUpActions)
{
    const NetChannelOpsRec savedOps = NetChannelOps;
    const NetGameData savedData = g_netGameData;
    const char savedKind = g_simConfig.netNodeKind;
    FlightActive = 1;
    auto Clicked = [](uint16_t code) {
        HudHoldDeadline = -100;
        MenuAction(code);
        return HudHoldDeadline != -100;
    };

    // The link: a socket layer that cannot start leaves it down ("NETWORK LINK NOT
    // ESTABLISHED"); a link already up is not started again.
    NetChannelOps = {NetInitFails, NetCreateNone};
    g_simConfig.netNodeKind = 'N';
    g_netGameData.nodeType = 0;
    s_netInitCalls = 0;
    NetLinkState = 0;
    EXPECT_TRUE(Clicked(0xDF));
    EXPECT_EQ(s_netInitCalls, 1);
    EXPECT_EQ(g_simConfig.netNodeKind, 'C');  // the link asked for is tried
    EXPECT_EQ(NetLinkState, 1);
    EXPECT_EQ(NetFlowFlags.networkUp, 0);
    // Without the link no game is chosen, hosted or joined.
    ScreenQueue.entryState = 0;
    for (uint16_t code : {0xF0, 0xFA, 0xFB}) EXPECT_TRUE(Clicked(code)) << code;
    EXPECT_EQ(ScreenQueue.entryState, 0);
    EXPECT_EQ(NetFlowFlags.hosting, 0);
    NetFlowFlags.networkUp = 1;
    NetLinkState = 0;
    EXPECT_FALSE(Clicked(0xE1));
    EXPECT_EQ(s_netInitCalls, 1);
    EXPECT_EQ(NetLinkState, 0);

    // Game 3: the name is typed afresh into the entry the flow opens.
    std::memcpy(NetNameEntryField, "Old", 4);
    EXPECT_FALSE(Clicked(0xF2));
    EXPECT_EQ(OptionBytes.netGameSlot, 2);
    EXPECT_EQ(ScreenQueue.entryState, 9);
    EXPECT_EQ(ScreenQueue.entryStyleData, NET_NAME_FIELD_BYTES - 1);
    EXPECT_EQ(std::string(NetNameEntryField), std::string(NET_NAME_FIELD_BYTES - 1, '_'));
    ScreenQueue.entryState = 0;

    // The join: a name a player holds is refused; another one becomes the game data's, and
    // the flow goes back to the selection as a client.
    std::memcpy(NetNameEntryField, "Kilo", 4);
    NetClientSlots[3] = ClientSlot{};
    NetClientSlots[3].flags = CLIENT_SLOT_IN_USE;
    std::snprintf(NetClientSlots[3].name, sizeof NetClientSlots[3].name, "Kilo");
    EXPECT_TRUE(Clicked(0xFB));
    EXPECT_EQ(NetLinkState, 12);
    std::snprintf(NetClientSlots[3].name, sizeof NetClientSlots[3].name, "Lima");
    g_netGameData.nodeType = 1;
    g_simConfig.netNodeKind = 'S';
    NetLinkState = 0;
    EXPECT_FALSE(Clicked(0xFB));
    EXPECT_EQ(NetLinkState, 17);
    EXPECT_STREQ(g_netGameData.playerName, "Kilo");
    EXPECT_EQ(g_netGameData.nodeType, 0);
    EXPECT_EQ(g_simConfig.netNodeKind, 'C');
    NetClientSlots[3] = ClientSlot{};

    // Hosting: refused on a client; then the host starts, also over a stale player's slot
    // (the host start's entity reset clears the client slots first). Joined or hosting, a
    // game slot or a join is refused.
    std::vector<uint8_t> table((size_t)OBJECT_TABLE_SLOTS * sizeof(MOBJ));
    ObjectTableBase = table.data();
    NetLinkState = 0;
    NetFlowFlags.client = 1;
    EXPECT_TRUE(Clicked(0xFA));
    EXPECT_EQ(NetLinkState, 0);
    EXPECT_TRUE(Clicked(0xF1));
    NetFlowFlags.client = 0;
    NetClientSlots[5] = ClientSlot{};
    NetClientSlots[5].flags = CLIENT_SLOT_IN_USE;
    NetClientSlots[5].aircraft = 0;
    std::memcpy(NetNameEntryField, "Host", 5);
    EXPECT_FALSE(Clicked(0xFA));
    EXPECT_EQ(NetFlowFlags.hosting, 1);
    EXPECT_EQ(NetLinkState, 11);  // "You are now a game SERVER"
    EXPECT_TRUE(Clicked(0xFB));
    EXPECT_TRUE(Clicked(0xF3));
    NetClearClientSlots();
    NetOwnSlotIndex = -1;
    ObjectTableBase = nullptr;

    NetLinkState = 0;
    NetChannelOps = savedOps;
    g_netGameData = savedData;
    g_simConfig.netNodeKind = savedKind;
    OptionBytes.netGameSlot = -1;
    std::memset(NetNameEntryField, 0, sizeof NetNameEntryField);
}

}  // namespace

namespace {

// Every sample mission carries its orders and its objective, so the orders page shows text.
TEST_F(OptionPagesTest, SampleMissionsHaveOrdersAndObjective)
{
    const MkwMission missions[] = {MkwFreeFlightMission(), MkwTrainingMission(), MkwCarrierStartMission()};
    for (const MkwMission &m : missions) {
        std::string text = MkwMissionText(m);
        WorldDataFiles.missionText = text.data();
        WorldDataFiles.missionTextSize = (int32_t)text.size();
        const std::string orders = MissionTextSection(MTEXT_ORDERS), objective = MissionTextSection(MTEXT_OBJECTIVE);
        EXPECT_GT(orders.size(), 10u) << MissionTextSection(MTEXT_MAP_NAME);
        EXPECT_GT(objective.size(), 10u) << MissionTextSection(MTEXT_MAP_NAME);
        FlightKind = 11;
        MenuAction(0xC9);
        EXPECT_NE(Trim(LineText(20, 1)), "");
    }
}

}  // namespace
