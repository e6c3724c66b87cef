// The in-flight key dispatcher and the key actions: tables of key sequences under latches and
// states with the requests and the calls they leave, checked through recording fakes of the
// services the keys call; the option step; and every code of a KEYBRD command.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cockpit/editor.h"
#include "cockpit/hud.h"
#include "cockpit/keycommand.h"
#include "cockpit/mfd.h"
#include "cockpit/optionpages.h"
#include "cockpit/overlays.h"
#include "cockpit/panel.h"
#include "cockpit/radar.h"
#include "sim/aipilot.h"
#include "cockpit/viewcmds.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/keylatches.h"
#include "core/keystate.h"
#include "core/settingsrec.h"
#include "core/worldpos.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/drvvect.h"
#include "net/netchat.h"
#include "gfx/glidetex.h"
#include "gfx/cockpitdraw.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "render/camera.h"
#include "render/head.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/weapons.h"
#include "tests/support/objtable_fixture.h"
#include "world/world.h"

namespace {

// The log keeps calls in the order they were made, and RunCases compares it whole, so an extra,
// missing or reordered call fails a case just as a wrong argument does. It is a global because the
// fakes below capture nothing and have no fixture to write to.
std::vector<std::string> g_calls;
void Rec(const std::string &s) { g_calls.push_back(s); }

// The initialiser is positional: an entry must stand where its member stands in KeyCommandOps.
// Several entries share a signature, so two swapped ones would still compile and merely record the
// wrong name. Arguments become part of the recorded text, as in "nav -1" for a step back, and the
// returned values steer the code under test as a real service's would.
const KeyCommandOps kFakes = {
    [] { Rec("click"); },
    [] { Rec("softclick"); },
    [](uint16_t id) { Rec("status " + std::to_string(id)); },
    [] { Rec("stoploops"); },
    [](MOBJ *) { Rec("gear"); },
    [](MOBJ *) { Rec("eject"); return 0; },
    [] { Rec("viewtoggle"); },
    [](int step) { Rec("nav " + std::to_string(step)); },
    [](int air, int step) { Rec("weapon " + std::to_string(air) + " " + std::to_string(step)); },
    [] { Rec("screenshot"); },
    [] { Rec("enginesound"); },
    [] { Rec("musicresume"); },
    [] { Rec("musicpause"); },
    [](const char *name) { Rec(std::string("voice ") + name); },
    [](const char *name) { Rec(std::string("timevoice ") + name); },
    [](MOBJ *) { Rec("ejectlanded"); return 1; },
    [] { Rec("netlayer"); },
    [](MOBJ *o) {
        // The slot number identifies which object was chosen, so "hit 5" means the aircraft a case
        // placed in slot 5. A null object is recorded as -1 and answered with 0, and the
        // developer-key cases expect a "click" after that answer.
        Rec("hit " + std::to_string(o ? ObjectSlotOf(o) : -1));
        return o ? 1 : 0;
    },
};

// Puts the globals that the key code reads and writes into a known running flight, with the
// services faked. The key state lives in globals rather than in the fixture object, so a global
// that a test touches and SetUp does not list has to be put back by that test itself.
class KeyCommandTest : public ObjectTableFixture {
protected:
    // The aircraft in slot 0, made anew by each SetUp. RunCases gets this pointer by value before
    // its first reset and keeps using it afterwards, so the rebuilt aircraft has to come back at
    // the same address.
    MOBJ *player = nullptr;
    void SetUp() override
    {
        // The base fixture goes first because the next line needs its table. The fill then has to
        // come before the aircraft is made, or it would wipe the player's type and flags.
        ObjectTableFixture::SetUp();
        std::fill(table.begin(), table.end(), 0);
        player = Aircraft(0, 0x203);
        player->Flags1 |= FLAGS1_FLYING;
        // Tests that want the real services assign KeyCommandOpsOfOwners over this in their own
        // body; TearDown puts the owners' set back in any case.
        g_keyCommandOps = kFakes;
        g_calls.clear();
        KeyModifierLatches = {};
        KeyShiftPressLatch = 0;
        // A default KeyDispatch has keyboard flying on: the arrow cases pitch and roll without any
        // setup, and the cases that want it off write 0 themselves. The reset also turns the
        // developer switch off and zeroes the re-arm count.
        KeyDispatch = {};
        KeyRequests = {};
        // 1 is the counter's resting value, at which keys are handled normally. Zero would not do
        // here, since it is the value left while an event is still being dropped.
        KeySwallowCounter = 1;
        SimExitCode = 0;
        StartWaitFlag = 0;
        FlightStartedFlag = 0;
        GameMode = 0;
        ChatMode = 0;
        SimPaused = 0;
        PowerRequest = 0;
        NetFlowFlags = {};
        JoyControllerFlags = 0;
        // The running bit lets the fire keys work; a case clears it to show Space doing nothing
        // before the flight runs. Flow mode 1 keeps Esc to a plain menu request, whereas in flow
        // mode 4 it changes the game mode as well.
        FlightBits = FLIGHT_BIT_RUNNING;
        FlowMode = 1;
        CameraSelectors = {};
        // -1 lies outside the camera spots, which start at 0. Starting from 0 would make the case
        // for 0x67, which expects spot 0, pass even if the key did nothing.
        CameraOrbit.placementMode = -1;
        MapViewFlags = {};
        TimeAccelerationLevel = 0;
        g_runResultBlock.exitMode = 0;
        EndRequest = 0;
        FireKeyLatch = 0;
        g_viewState.lookDirection = 0;
        g_panelState.textPanelFlags = 0;
        g_viewState.podViewMode = 0;
        g_viewState.swingAzimuthAccel = 0;
        EditorSlewMode = 0;
        EditMode = 0;
        EditSlewRequests = {};
        HeadState.headOffsetX = 0;
        HeadState.towardTargetView = 0;
        KeyFrame = {};
        // The camera starts on the player. Several keys ask whether the viewed object is the
        // player, such as Shift+Space, Ctrl+Enter and the developer hit key, so cases that need it
        // elsewhere move it themselves.
        g_viewCore.viewedObject = player;
        NetworkKeyDeadline = 0;
        // The two clocks the timed cases are measured against. The ejection timers are in
        // milliseconds of simulation time: 9000 and 10000 count as passed, 10001 does not. The
        // network key deadline is compared with the real seconds: 105 is still ahead and 90 is
        // over. Changing either start value means changing those cases.
        SimClock.simTimeMs = 10000;
        SimClock.realSeconds = 100;
        PlayerLastWeapon = nullptr;
        RendererDisplaySwitch = 0;
        g_glideTexMem.replanRequest = 0;
        g_viewState.frontBufferDebug = 0;
        g_driverVect = g_driverNoopSet;  // the driver a flight always has (] and A+S+D call it)
    }
    void TearDown() override
    {
        // Puts back the state other tests in the program may meet: the owners' services, no pause,
        // no flight. The object pointers are cleared before the base TearDown, because they point
        // into the table that it owns.
        g_keyCommandOps = KeyCommandOpsOfOwners;
        g_viewCore.viewedObject = nullptr;
        PlayerLastWeapon = nullptr;
        g_driverVect = {};
        SimExitCode = 0;
        SimPaused = 0;
        FlightBits = 0;
        FlowMode = 0;
        ObjectTableFixture::TearDown();
    }
    // Feeds the codes one after another and resets nothing between calls, so a modifier pressed in
    // one call is still latched in the next unless its release code is sent or the latches are
    // cleared.
    void Keys(const std::vector<uint8_t> &codes)
    {
        for (uint8_t c : codes) KeyCommand(c);
    }
};

// One table row, filled by position. A null setup or check is skipped, but the calls are compared
// for each row, so an empty list is itself a claim that none of the faked services was called.
struct Case {
    const char *name;
    std::function<void(MOBJ *)> setup;
    // Keyboard scan codes. A release is the press code with the top bit set: 0x2A presses the left
    // Shift and 0xAA releases it, 0x50 presses Down and 0xD0 releases it.
    std::vector<uint8_t> keys;
    std::function<void(MOBJ *)> check;
    std::vector<std::string> calls;
};

// Runs each row from a fresh state: reset, empty log, setup, keys, check, then the comparison of
// the log. Setup has to follow the reset, which would undo it. The expectations do not stop the
// loop, so one failing row still lets the later ones run.
void RunCases(KeyCommandTest *t, MOBJ *player, const std::vector<Case> &cases,
              const std::function<void()> &reset)
{
    for (const Case &c : cases) {
        // Adds the row's name to a failure message; without it the failures of a whole table would
        // point at the same comparison line below.
        SCOPED_TRACE(c.name);
        reset();
        g_calls.clear();
        if (c.setup) c.setup(player);
        for (uint8_t k : c.keys) KeyCommand(k);
        if (c.check) c.check(player);
        EXPECT_EQ(g_calls, c.calls);
    }
    (void)t;
}

// The reset is a lambda written inside the test body because SetUp and TearDown are protected:
// RunCases, a free function, could not call them itself.
#define RESET [this] { TearDown(); SetUp(); }

// With Shift latched the vertical arrows stop being flight controls: Shift+Down sends "nav 1" and
// leaves controlRequest at 0, while Down alone sets the bit 0x20 and its release takes it away.
// Either Shift key will do, 0x2A or 0x36.
TEST_F(KeyCommandTest, ShiftLatchAndWaypointStep)
{
    RunCases(this, player, {
        {"Shift then Down steps to the next waypoint", nullptr, {0x2A, 0x50},
         [](MOBJ *p) {
             EXPECT_EQ(KeyModifierLatches.shiftLeft, 1);
             EXPECT_EQ(p->controlRequest, 0);
         }, {"nav 1"}},
        {"Shift then Up: the previous waypoint", nullptr, {0x36, 0x48}, nullptr, {"nav -1"}},
        {"releasing Shift clears the latch and nothing else", nullptr, {0x2A, 0xAA},
         [](MOBJ *p) {
             EXPECT_EQ(KeyModifierLatches.shiftLeft, 0);
             EXPECT_EQ(p->controlRequest, 0);
             EXPECT_EQ(PowerRequest, 0);
         }, {}},
        {"Down alone pitches (keyboard flying on)", nullptr, {0x50},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest, 0x20); }, {}},
        {"Down released: neutral", nullptr, {0x50, 0xD0},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest, 0); }, {}},
    }, RESET);
}

// The owners' step is the navigation page's request: N in navigation mode asks for the next
// point, Shift+N the previous, and the page's next pass applies it.
TEST_F(KeyCommandTest, WaypointStepReachesTheNavigationPage)
{
    g_keyCommandOps = KeyCommandOpsOfOwners;
    // N steps the waypoint only when the display is already in navigation mode; from another mode
    // the first press just selects it, as a row further down shows.
    HudState.mode = HUD_MODE_NAV;
    NavStepRequest = 0;
    KeyCommand(0x31);
    EXPECT_EQ(NavStepRequest, 1);
    // Nothing in this test consumes the request, so it is cleared by hand. The value read after
    // the second press then comes from that press alone.
    NavStepRequest = 0;
    Keys({0x2A, 0x31});
    EXPECT_EQ(NavStepRequest, -1);
    // SetUp does not reset this request, so a leftover step would stay for whichever test comes
    // next.
    NavStepRequest = 0;
}

// S+A engages the autopilot as its own step does: the route state the navigation flies, and
// again off; A with the autopilot on disengages it too.
TEST_F(KeyCommandTest, AutopilotKeysEngageTheRoute)
{
    player->Flags0 |= FLAGS0_ACTIVE;
    // Starting from state 0 makes the later AI_STATE_ROUTE proof that the key wrote it. The flag,
    // the aircraft's flag bit and the state are checked together because the key has to move all
    // three.
    player->aiState = 0;
    Keys({0x2A, 0x1E});
    EXPECT_EQ(KeyAutopilotFlag, 1);
    EXPECT_TRUE(player->Flags2 & FLAGS2_AUTOPILOT);
    EXPECT_EQ(player->aiState, AI_STATE_ROUTE);
    Keys({0x2A, 0x1E});
    EXPECT_EQ(KeyAutopilotFlag, 0);
    EXPECT_FALSE(player->Flags2 & FLAGS2_AUTOPILOT);
    // The engaged state is built again so that plain A can be tried on it. The second clearing of
    // the latches matters most: with Shift still latched, 0x1E would be Shift+A, which also
    // disengages, and the plain key's own path would go untested.
    KeyModifierLatches = {};
    Keys({0x2A, 0x1E});
    KeyModifierLatches = {};
    Keys({0x1E});
    EXPECT_EQ(KeyAutopilotFlag, 0);
    EXPECT_FALSE(player->Flags2 & FLAGS2_AUTOPILOT);
}

// The values of SimExitCode seen here: 1 asks for the prompt, 2 is the prompt waiting for an
// answer, 3 continues, 4 restarts and -1 quits. The prompt rows write 2 directly, since no
// simulation step runs between the keys.
TEST_F(KeyCommandTest, StartWaitAndQuitPrompt)
{
    // The start wait holds the simulation with -1, where Ctrl+P freezes it with 1. During the wait
    // Ctrl+C goes straight to -1, with no prompt and no "stoploops", while the same keys in flight
    // give 1 and stop the loops.
    auto wait = [](MOBJ *) { StartWaitFlag = 1; SimPaused = -1; };
    auto prompt = [](MOBJ *) { SimExitCode = 2; };
    RunCases(this, player, {
        {"start wait: other keys do nothing", wait, {0x0B, 0x22, 0x01, 0x2E},
         [](MOBJ *) {
             EXPECT_EQ(StartWaitFlag, 1);
             EXPECT_EQ(PowerRequest, 0);
             EXPECT_EQ(SimExitCode, 0);
             // The row's keys include Esc and C. Esc must not ask for the menu during the wait,
             // and C without Ctrl must not quit.
             EXPECT_EQ(EndRequest, 0);
         }, {}},
        {"start wait: Enter starts", wait, {0x1C},
         [](MOBJ *) {
             EXPECT_EQ(StartWaitFlag, 0);
             EXPECT_EQ(SimPaused, 0);
         }, {}},
        {"start wait: Ctrl+C quits", wait, {0x1D, 0x2E},
         [](MOBJ *) { EXPECT_EQ(SimExitCode, -1); }, {}},
        {"prompt: R restarts in single player", prompt, {0x13},
         [](MOBJ *) { EXPECT_EQ(SimExitCode, 4); }, {}},
        {"prompt: R does nothing in a network game",
         [](MOBJ *) { SimExitCode = 2; NetFlowFlags.networkGame = 1; }, {0x13},
         [](MOBJ *) { EXPECT_EQ(SimExitCode, 2); }, {}},
        {"prompt: N continues and clears the latches",
         [](MOBJ *) { SimExitCode = 2; KeyModifierLatches.ctrl = 1; }, {0x31},
         [](MOBJ *) {
             EXPECT_EQ(SimExitCode, 3);
             // Ctrl may still be latched from the Ctrl+C that opened the prompt. If it survived
             // the answer, the next plain C would count as Ctrl+C and ask to quit again instead of
             // releasing chaff.
             EXPECT_EQ(KeyModifierLatches.ctrl, 0);
         }, {}},
        {"prompt: Esc continues", prompt, {0x01},
         [](MOBJ *) { EXPECT_EQ(SimExitCode, 3); EXPECT_EQ(EndRequest, 0); }, {}},
        {"prompt: the yes key quits with exit mode 4", prompt, {0x15},
         [](MOBJ *) {
             EXPECT_EQ(SimExitCode, -1);
             // SetUp left the exit mode at 0, so 4 can only come from this key. It is checked
             // along with the exit code because one ends the loop here and the other is what the
             // run result reports.
             EXPECT_EQ(g_runResultBlock.exitMode, 4);
         }, {}},
        {"prompt: other keys are ignored", prompt, {0x22, 0x0B, 0x19},
         [](MOBJ *) { EXPECT_EQ(SimExitCode, 2); EXPECT_EQ(PowerRequest, 0); }, {}},
        {"Ctrl+C asks to quit", nullptr, {0x1D, 0x2E},
         [](MOBJ *) { EXPECT_EQ(SimExitCode, 1); }, {"stoploops"}},
        {"Alt+X asks to quit", nullptr, {0x38, 0x2D},
         [](MOBJ *p) { EXPECT_EQ(SimExitCode, 1); EXPECT_EQ(p->controlRequest, 0); }, {"stoploops"}},
        {"Esc asks for the menu, with Shift -1", nullptr, {0x01},
         [](MOBJ *) { EXPECT_EQ(EndRequest, 1); }, {}},
        {"Shift+Esc", nullptr, {0x2A, 0x01}, [](MOBJ *) { EXPECT_EQ(EndRequest, -1); }, {}},
    }, RESET);
    // The prompt row above sends 0x15 as a literal. This check ties that literal to the code the
    // dispatcher accepts as yes, so a changed yes key shows up here as well as in the row.
    EXPECT_EQ(KeyQuitYesCode(), 0x15);  // "Exit ZEPHYRIDER IV . . . Y / N"
}

// PowerRequest is 0 when nothing is asked, so the request for 0 percent has to be -1. The digit
// codes run in keyboard order and the percentage is ten times the code less one: 0x06 gives 50 and
// 0x0B gives 100. With a joystick throttle these keys leave the request alone and give the soft
// click. The stall message does not cancel the request, which is still 100.
TEST_F(KeyCommandTest, PowerKeysAndTheSwallowCounter)
{
    auto joy = [](MOBJ *) { JoyControllerFlags = JOY_FLAG_THROTTLE; };
    RunCases(this, player, {
        {"0 sets 100 percent", nullptr, {0x0B}, [](MOBJ *) { EXPECT_EQ(PowerRequest, 100); }, {}},
        {"5 sets 50 percent", nullptr, {0x06}, [](MOBJ *) { EXPECT_EQ(PowerRequest, 50); }, {}},
        {"the grave accent 0 percent", nullptr, {0x29}, [](MOBJ *) { EXPECT_EQ(PowerRequest, -1); }, {}},
        {"backslash 120 percent", nullptr, {0x2B}, [](MOBJ *) { EXPECT_EQ(PowerRequest, 120); }, {}},
        {"0 with a joystick throttle: the soft click", joy, {0x0B},
         [](MOBJ *) { EXPECT_EQ(PowerRequest, 0); }, {"softclick"}},
        {"grave with a joystick throttle: the soft click", joy, {0x29},
         [](MOBJ *) { EXPECT_EQ(PowerRequest, 0); }, {"softclick"}},
        {"backslash with a joystick throttle: the soft click", joy, {0x2B},
         [](MOBJ *) { EXPECT_EQ(PowerRequest, 0); }, {"softclick"}},
        {"S+0 does nothing", nullptr, {0x2A, 0x0B}, [](MOBJ *) { EXPECT_EQ(PowerRequest, 0); }, {}},
        {"digits do nothing while ejecting", [](MOBJ *p) { p->ejectionState = 1; }, {0x0B},
         [](MOBJ *) { EXPECT_EQ(PowerRequest, 0); }, {}},
        {"above the ceiling: the compressor stall message", [](MOBJ *p) { p->Flags8 |= 0x01; }, {0x0B},
         [](MOBJ *) { EXPECT_EQ(PowerRequest, 100); }, {"status 16480"}},
        {"swallow -2: two events dropped, the third a press",
         [](MOBJ *) { KeySwallowCounter = -2; }, {0x0B, 0x06, 0x85},
         [](MOBJ *) {
             // The trace: the counter starts at -2, 0x0B takes it to -1 and 0x06 to 0, both
             // dropped. The third event is handled with its release bit stripped, so 0x85 becomes
             // 0x05 and asks for (5 - 1) * 10 = 40, and the counter is back at its resting 1.
             EXPECT_EQ(KeySwallowCounter, 1);
             EXPECT_EQ(PowerRequest, 40);  // 0x85 handled as 0x05, the 4 key
         }, {}},
        {"swallow -2: the second event still dropped",
         [](MOBJ *) { KeySwallowCounter = -2; }, {0x0B, 0x06},
         [](MOBJ *) { EXPECT_EQ(PowerRequest, 0); EXPECT_EQ(KeySwallowCounter, 0); }, {}},
        {"= while held: the throttle-key bit, release clears it", nullptr, {0x0D},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest & 3, 1); }, {}},
        {"- then its release", nullptr, {0x0C, 0x8C},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest & 3, 0); }, {}},
    }, RESET);
}

TEST_F(KeyCommandTest, PanelFreezeViewsAndTime)
{
    // Many of these keys have a second meaning that depends on the state, so rows come in pairs.
    // Keypad 7 steps the look direction in the cockpit but swings the camera outside, and its
    // release matters only for the swing. The look directions wrap: twice keypad 7 from 0 gives 2,
    // once keypad 9 from 0 gives 11. Modifiers stay latched through a row, so one 0x38 serves
    // three presses of T.
    RunCases(this, player, {
        {"P toggles the panel and does not freeze", nullptr, {0x19},
         [](MOBJ *) {
             // Plain P belongs to the panel while the flight runs and to the freeze while it is
             // frozen. The resume row also checks that this bit stays 0, so that one press does
             // not do both.
             EXPECT_EQ(g_panelState.textPanelFlags & 1, 1);
             EXPECT_EQ(SimPaused, 0);
         }, {}},
        {"Ctrl+P freezes", nullptr, {0x1D, 0x19}, [](MOBJ *) { EXPECT_EQ(SimPaused, 1); }, {"stoploops"}},
        {"P (or Ctrl+P) while frozen resumes", [](MOBJ *) { SimPaused = 1; }, {0x19},
         [](MOBJ *) { EXPECT_EQ(SimPaused, 0); EXPECT_EQ(g_panelState.textPanelFlags & 1, 0); }, {}},
        {"Ctrl+P on a network client does not", [](MOBJ *) { NetFlowFlags.client = 1; }, {0x1D, 0x19},
         [](MOBJ *) { EXPECT_EQ(SimPaused, 0); }, {"stoploops"}},
        {"Ctrl+W outside a network game: the click", [](MOBJ *) { PlayerStatsPage = {}; }, {0x1D, 0x11},
         [](MOBJ *) { EXPECT_EQ(PlayerStatsPage.on, 0); }, {"click"}},
        {"Ctrl+W: the statistics page on the own slot; Shift+W steps back round to 19",
         [](MOBJ *) { NetFlowFlags.networkGame = 1; NetOwnSlotIndex = 0; PlayerStatsPage = {0, 5, 1}; },
         {0x1D, 0x11, 0x9D, 0x2A, 0x11},
         [](MOBJ *) {
             // Ctrl+W moves the page to the own slot, 0, and Shift+W steps back from there,
             // wrapping to 19. Had the page kept its old slot 5, the step would have ended on 4.
             // The row releases Ctrl with 0x9D first, so that the second W carries Shift alone.
             EXPECT_EQ(PlayerStatsPage.on, 1);
             EXPECT_EQ(PlayerStatsPage.slot, 19);
             EXPECT_EQ(PlayerStatsPage.bound, 0);
             // The fixture resets neither the page nor the own slot number, so the row restores
             // both after its checks; otherwise they would carry over into later rows and tests.
             PlayerStatsPage = {};
             NetOwnSlotIndex = -1;
         }, {}},
        {"0x67 (S+keypad 8 outside): spot 0", [](MOBJ *) { CameraSelectors.outsideView = 1; }, {0x67},
         [](MOBJ *) { EXPECT_EQ(CameraOrbit.placementMode, 0); }, {}},
        {"0x63 (S+keypad 2 outside): spot 4", [](MOBJ *) { CameraSelectors.outsideView = 1; }, {0x63},
         [](MOBJ *) { EXPECT_EQ(CameraOrbit.placementMode, 4); }, {}},
        {"keypad 5 outside: spot 8", [](MOBJ *) { CameraSelectors.outsideView = 1; }, {0x4C},
         [](MOBJ *) { EXPECT_EQ(CameraOrbit.placementMode, 8); }, {}},
        {"keypad 7 in the cockpit: the next look direction", nullptr, {0x47, 0x47},
         [](MOBJ *) { EXPECT_EQ(g_viewState.lookDirection, 2); }, {}},
        {"keypad 9 from forward: direction 11", nullptr, {0x49},
         [](MOBJ *) { EXPECT_EQ(g_viewState.lookDirection, 11); }, {}},
        {"keypad 7 outside: the camera swings while held", [](MOBJ *) { CameraSelectors.outsideView = 1; }, {0x47},
         [](MOBJ *) { EXPECT_EQ(g_viewState.swingAzimuthAccel, 24); }, {}},
        {"keypad 7 released", [](MOBJ *) { CameraSelectors.outsideView = 1; }, {0x47, 0xC7},
         [](MOBJ *) { EXPECT_EQ(g_viewState.swingAzimuthAccel, 0); }, {}},
        {"pod mode: Up tilts the pod without keyboard flying",
         [](MOBJ *) { g_viewState.podViewMode = 1; KeyDispatch.keyboardFlying = 0; TargetPodMode = 0; }, {0x48},
         [](MOBJ *p) { EXPECT_EQ(TargetPodMode, 3); EXPECT_EQ(p->controlRequest, 0x10); }, {}},
        {"keypad -: the view toggle", nullptr, {0x4A}, nullptr, {"viewtoggle"}},
        {"keypad - in the map view ends it", [](MOBJ *) { MapViewFlags.mapView = 1; }, {0x4A},
         [](MOBJ *) { EXPECT_EQ(MapViewFlags.mapView, 0); }, {}},
        {"Ctrl+E (0x70) ejects", nullptr, {0x70}, nullptr, {"eject"}},
        {"Ctrl+E refused by flag 0x40 of flag byte 9", [](MOBJ *p) { p->Flags9 |= 0x40; }, {0x70},
         nullptr, {"click"}},
        {"Ctrl+E does nothing while frozen", [](MOBJ *) { SimPaused = 1; }, {0x70}, nullptr, {}},
        {"A+T steps time compression 1 with its voice", nullptr, {0x38, 0x14},
         [](MOBJ *) { EXPECT_EQ(TimeAccelerationLevel, 1); }, {"timevoice mtimcmp1.wav"}},
        {"A+T three times wraps", nullptr, {0x38, 0x14, 0x14, 0x14},
         [](MOBJ *) { EXPECT_EQ(TimeAccelerationLevel, 0); },
         {"timevoice mtimcmp1.wav", "timevoice mtimcmp3.wav", "timevoice mtimcmp0.wav"}},
        {"A+T in a network game stays 0", [](MOBJ *) { NetFlowFlags.networkGame = 1; }, {0x38, 0x14},
         [](MOBJ *) { EXPECT_EQ(TimeAccelerationLevel, 0); }, {}},
        {"G in the air toggles the gear", nullptr, {0x22}, nullptr, {"gear"}},
        {"G on the ground: the click", [](MOBJ *p) { p->Flags2 |= FLAGS2_ON_GROUND; }, {0x22}, nullptr, {"click"}},
        {"T: the next target with the click", nullptr, {0x14},
         [](MOBJ *) { EXPECT_EQ(KeyRequests.radarTarget, 1); }, {"click"}},
        {"C with chaff left: the request and the message", [](MOBJ *p) { p->chaffCount = 3; }, {0x2E},
         [](MOBJ *p) { EXPECT_EQ(p->countermeasureRequest, 0x01); }, {"status 16444"}},
        {"C with none: chaff exhausted", nullptr, {0x2E},
         [](MOBJ *p) { EXPECT_EQ(p->countermeasureRequest, 0); }, {"voice mchafout.wav", "status 16443"}},
        {"F with flares left", [](MOBJ *p) { p->flareCount = 1; }, {0x21},
         [](MOBJ *p) { EXPECT_EQ(p->countermeasureRequest, 0x10); }, {"status 16446"}},
        {"S+M re-arms, refused in a network game", [](MOBJ *) { NetFlowFlags.networkGame = 1; }, {0x2A, 0x32},
         [](MOBJ *) { EXPECT_EQ(KeyDispatch.rearmCount, 0u); }, {"click"}},
        {"N: navigation mode, again the waypoint step", [](MOBJ *p) { HudState.mode = HUD_MODE_ATA; p->selectedWeaponClass = 0x20; },
         {0x31},
         [](MOBJ *p) { EXPECT_EQ(HudState.mode, HUD_MODE_NAV); EXPECT_EQ(p->selectedWeaponClass, 0); }, {}},
        {"N in navigation mode steps the waypoint", [](MOBJ *) { HudState.mode = HUD_MODE_NAV; }, {0x2A, 0x31},
         nullptr, {"nav -1"}},
        {"J: the jammer on with its voice, again off", nullptr, {0x24, 0x24},
         [](MOBJ *p) { EXPECT_EQ(p->Flags6 & FLAGS6_ECM, 0); }, {"voice mjameron.wav", "voice mjamroff.wav"}},
        {"F6 writes the pending display key", nullptr, {0x40},
         [](MOBJ *) { EXPECT_EQ(PendingDisplayKey, 0x40); }, {}},
        {"Enter cycles the air-to-air weapon, S+Enter (0x74) back", nullptr, {0x1C, 0x74}, nullptr,
         {"weapon 1 1", "weapon 1 -1"}},
    }, RESET);
}

TEST_F(KeyCommandTest, SteeringFireAndViewReset)
{
    // The controls are bits of controlRequest: 0x10 and 0x20 pitch, 0x04 rolls right, 0x40 and
    // 0x80 yaw. Exact values are compared, so Right after Left must replace the roll bit and not
    // add to it. Keyboard flying gates the arrows but not the yaw keys, and the map view lifts
    // that gate. A pause writes 0 over a request already standing.
    RunCases(this, player, {
        {"keyboard flying off, map off: Up changes nothing",
         [](MOBJ *) { KeyDispatch.keyboardFlying = 0; }, {0x48, 0x4B},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest, 0); }, {}},
        {"keyboard flying off, map view on: Up pitches",
         [](MOBJ *) { KeyDispatch.keyboardFlying = 0; MapViewFlags.mapView = 1; }, {0x48},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest, 0x10); }, {}},
        {"Left then Right keep one roll bit", nullptr, {0x4B, 0x4D},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest, 0x04); }, {}},
        {"yaw keys act without keyboard flying",
         [](MOBJ *) { KeyDispatch.keyboardFlying = 0; }, {0x2C},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest, 0x40); }, {}},
        {"0x7E yaws right (it is Enter only for the flow)", nullptr, {0x7E},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest, 0x80); }, {}},
        {"a paused simulation writes neutral", [](MOBJ *p) { p->controlRequest = 0x40; SimPaused = -1; }, {0x2D},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest, 0); }, {}},
        {"Space with no weapon does nothing", nullptr, {0x39},
         [](MOBJ *p) {
             EXPECT_EQ(p->Flags3 & FLAGS3_GUN_TRIGGER, 0);
             EXPECT_EQ(p->Flags9 & FLAGS9_FIRE_REQUEST, 0);
             // The latch is checked as well as the two aircraft flags because Space takes one of
             // two paths: the gun sets the flags and a missile sets the latch. With no weapon
             // selected neither may happen.
             EXPECT_EQ(FireKeyLatch, 0);
         }, {}},
        {"Space with the gun fires the cannon",
         [](MOBJ *p) { p->selectedWeaponClass = WEAPON_KEY_GUN; }, {0x39},
         [](MOBJ *p) {
             // The trigger flag says the gun is held and the request flag says something changed.
             // The latch stays 0, since it belongs to the missile path.
             EXPECT_NE(p->Flags3 & FLAGS3_GUN_TRIGGER, 0);
             EXPECT_NE(p->Flags9 & FLAGS9_FIRE_REQUEST, 0);
             EXPECT_EQ(FireKeyLatch, 0);
         }, {}},
        {"Space released: the cannon flag clear, the change requested",
         [](MOBJ *p) { p->selectedWeaponClass = WEAPON_KEY_GUN; }, {0x39, 0xB9},
         [](MOBJ *p) {
             EXPECT_EQ(p->Flags3 & FLAGS3_GUN_TRIGGER, 0);
             // Releasing Space drops the trigger but not the request: the end of firing is a
             // change that has to be passed on too.
             EXPECT_NE(p->Flags9 & FLAGS9_FIRE_REQUEST, 0);
         }, {}},
        {"Space with a missile: the fire-key latch",
         [](MOBJ *p) { p->selectedWeaponClass = 0x20; }, {0x39},
         [](MOBJ *p) { EXPECT_EQ(FireKeyLatch, 1); EXPECT_EQ(p->Flags3 & FLAGS3_GUN_TRIGGER, 0); }, {}},
        {"the apostrophe fires the cannon whatever is selected",
         [](MOBJ *p) { p->selectedWeaponClass = 0x20; }, {0x28},
         [](MOBJ *p) { EXPECT_NE(p->Flags3 & FLAGS3_GUN_TRIGGER, 0); }, {}},
        {"before the flight runs Space does nothing",
         [](MOBJ *p) { p->selectedWeaponClass = WEAPON_KEY_GUN; FlightBits = 0; }, {0x39},
         [](MOBJ *p) { EXPECT_EQ(p->Flags3 & FLAGS3_GUN_TRIGGER, 0); }, {}},
        {"frozen: the apostrophe is not handled",
         [](MOBJ *p) { p->selectedWeaponClass = WEAPON_KEY_GUN; SimPaused = 1; }, {0x28},
         [](MOBJ *p) { EXPECT_EQ(p->Flags3 & FLAGS3_GUN_TRIGGER, 0); }, {}},
    }, RESET);

    // The reset is called directly from here on, without a key. It turns outside view 1 into -1
    // but leaves view 2 as it is, and the second call below checks that difference. The head
    // offset starts at 40 so that the 0 afterwards shows a write.
    CameraSelectors.outsideView = 1;
    HeadState.headOffsetX = 40;
    ViewStateResetA();
    EXPECT_EQ(CameraSelectors.outsideView, -1);  // observer view 1 becomes the chase view
    EXPECT_EQ(HeadState.headOffsetX, 0);
    EXPECT_EQ(HeadState.presetPitch, -80);
    CameraSelectors.outsideView = 2;
    ViewStateResetA();
    EXPECT_EQ(CameraSelectors.outsideView, 2);
}

TEST_F(KeyCommandTest, DivertedKeys)
{
    // The slew keys build on the amounts already there, so each row starts with them cleared. One
    // row then plants 1,000,000 to reach the limit: a single step down takes off the maximum of
    // 50,000 and leaves 950,000.
    auto slew = [](MOBJ *) { EditorSlewMode = 1; EditSlewRequests = {}; };
    auto eject = [](MOBJ *p) { p->ejectionState = 2; };
    // Each of these states takes keys before the normal handling does. In slew the digit sets the
    // amount instead of adding to it: 3 gives 180,000, and with Alt doubling and Shift reversing,
    // the second 3 replaces that with -360,000. Up does add: 50 from zero, then 100 more with
    // Shift, making 150. Quit and view keys still get through, and the rows pin which others do.
    RunCases(this, player, {
        {"slew: W sets the forward axis, its release clears it", slew, {0x11},
         [](MOBJ *) { EXPECT_EQ(EditSlewRequests.forward, 1); }, {}},
        {"slew: W released", slew, {0x11, 0x91}, [](MOBJ *) { EXPECT_EQ(EditSlewRequests.forward, 0); }, {}},
        {"slew: Z yaws the camera, not the aircraft", slew, {0x2C},
         [](MOBJ *p) { EXPECT_EQ(EditSlewRequests.yawRate, -1); EXPECT_EQ(p->controlRequest, 0); }, {}},
        {"slew: 3 sets three times 60,000, A doubles, S backward", slew, {0x04, 0x38, 0x2A, 0x04},
         [](MOBJ *) { EXPECT_EQ(EditSlewRequests.forwardAmount, -360000); }, {}},
        {"slew: Up from 0 steps by the 50 minimum, S+Up by 32 of them", slew, {0x48, 0x2A, 0x48},
         [](MOBJ *) { EXPECT_EQ(EditSlewRequests.forwardAmount, 50 + 100); }, {}},
        {"slew: the step is at most 50,000",
         [](MOBJ *) { EditorSlewMode = 1; EditSlewRequests = {}; EditSlewRequests.verticalAmount = 1000000; },
         {0x51}, [](MOBJ *) { EXPECT_EQ(EditSlewRequests.verticalAmount, 950000); }, {}},
        {"slew: Ctrl+C still asks to quit", slew, {0x1D, 0x2E},
         [](MOBJ *) { EXPECT_EQ(SimExitCode, 1); EXPECT_EQ(EditSlewRequests.vertical, 0); }, {"stoploops"}},
        {"ejecting: G still acts, the throttle keys do not", eject, {0x22, 0x0D, 0x2B},
         [](MOBJ *p) { EXPECT_EQ(p->controlRequest, 0); EXPECT_EQ(PowerRequest, 0); }, {"gear"}},
        {"ejecting: C needs Shift or Alt", eject, {0x2E, 0x2A, 0x2E},
         [](MOBJ *) { EXPECT_EQ(KeyDispatch.cmProgram, 2); }, {}},
        {"ejecting: the view keys act", eject, {0x4A}, nullptr, {"viewtoggle"}},
        {"game mode 3: E and the view keys only", [](MOBJ *) { GameMode = 3; }, {0x22, 0x12, 0x4A},
         nullptr, {"enginesound", "viewtoggle"}},
        {"chat line open: keypad - acts, G does not, Enter toggles the view",
         [](MOBJ *) { ChatMode = 6; }, {0x22, 0x4A, 0x1C}, nullptr, {"viewtoggle", "viewtoggle"}},
        {"chat menus (mode 3): digits and A..K are swallowed", [](MOBJ *) { ChatMode = 3; }, {0x0B, 0x22, 0x4A},
         [](MOBJ *) { EXPECT_EQ(PowerRequest, 0); }, {"viewtoggle"}},
        {"A+S in free flight: traversal on, S off",
         [](MOBJ *) { GameMode = 2; }, {0x38, 0x1F, 0xB8, 0x1F},
         [](MOBJ *) { EXPECT_EQ(KeyDispatch.traversalMode, 0); },
         {"voice mltravon.wav", "status 97", "voice mltravof.wav", "status 16482"}},
        {"A+S in a mission: nothing", nullptr, {0x38, 0x1F},
         [](MOBJ *) { EXPECT_EQ(KeyDispatch.traversalMode, 0); }, {}},
        {"C+S toggles the sounds off and on",
         [](MOBJ *) { g_settingsRecord.soundMode = 1; }, {0x1D, 0x1F, 0x1F},
         [](MOBJ *) { EXPECT_EQ(g_settingsRecord.soundMode, 1); }, {"stoploops", "musicpause", "musicresume"}},
        {"Esc in flow mode 4 also sets game mode 0x7F", [](MOBJ *) { FlowMode = 4; }, {0x01},
         [](MOBJ *) { EXPECT_EQ(GameMode, 0x7F); EXPECT_EQ(EndRequest, 1); }, {}},
    }, RESET);
}

// K resets the chat to everyone and opens the line (Alt+K keeps the last destination), Ctrl+M
// opens the destination menu, Ctrl+Shift+G the games screen; where chat is not allowed (outside
// a network game's hosting or joining, or in a replay's playback) K and Ctrl+M click.
TEST_F(KeyCommandTest, TheChatKeysOpenTheLineTheMenuAndTheGamesScreen)
{
    auto game = [](MOBJ *) {
        // The chat reset has to come first, as the destination is set last and would be lost to
        // it. The fixture does not reset the chat itself, so this also removes what an earlier row
        // left open.
        NetChatReset();
        NetFlowFlags.networkGame = 1;
        NetFlowFlags.networkUp = 1;
        NetFlowFlags.client = 1;
        // A destination other than everyone is needed to tell the two keys apart: K must change it
        // to CHAT_TO_ALL, and Alt+K must leave it standing.
        NetChat.destKind = CHAT_TO_HOSTILES;
    };
    RunCases(this, player, {
        {"K: everyone, the line opens", game, {0x25},
         [](MOBJ *) { EXPECT_EQ(ChatMode, CHAT_OPENING); EXPECT_EQ(NetChat.destKind, CHAT_TO_ALL); }, {}},
        {"Alt+K keeps the destination", game, {0x38, 0x25},
         [](MOBJ *) { EXPECT_EQ(ChatMode, CHAT_OPENING); EXPECT_EQ(NetChat.destKind, CHAT_TO_HOSTILES); }, {}},
        {"Ctrl+M: the destination menu", game, {0x1D, 0x32},
         [](MOBJ *) { EXPECT_EQ(ChatMode, CHAT_DESTINATION); EXPECT_EQ(MapViewFlags.mapView, 0); }, {}},
        {"playback: K clicks", [&](MOBJ *p) { game(p); NetFlowFlags.replayMode = 5; }, {0x25},
         [](MOBJ *) { EXPECT_EQ(ChatMode, CHAT_IDLE); }, {"click"}},
        {"no network game: nothing", nullptr, {0x25, 0x1D, 0x32},
         [](MOBJ *) { EXPECT_EQ(ChatMode, CHAT_IDLE); }, {}},
        {"Ctrl+Shift+G: the games screen, its digits swallowed", game, {0x1D, 0x2A, 0x22, 0x04},
         [](MOBJ *) { EXPECT_EQ(NetChat.gamesScreen, 1); EXPECT_EQ(PowerRequest, 0); }, {}},
    }, RESET);
    // The last row leaves the games screen open, and that screen swallows digits. SetUp does not
    // close it, so without this the power keys of a later test could go missing.
    NetChatReset();
    NetFlowFlags = {};
}

TEST_F(KeyCommandTest, EjectionSpaceAndTheViewKeys)
{
    // The landed notice needs both conditions: the timer at or before the simulation time, 10000,
    // and no countdown left. The next rows break one at a time, with timer 10001 and with lifetime
    // 3, and get the click. The held-aircraft row sits on both limits, 10000 and 0, and still gets
    // the notice.
    auto ejected = [](MOBJ *p) { p->ejectionState = 5; p->timer = 9000; p->lifetime = -1; };
    // These helpers place their aircraft when the row's setup runs, after the reset has emptied
    // the table. Made any earlier, the aircraft would be wiped before the keys were sent.
    auto elsewhere = [this](MOBJ *) { g_viewCore.viewedObject = Aircraft(4, 0x203); };
    auto weapon = [this](MOBJ *) { PlayerLastWeapon = Aircraft(6, 0x203); };
    auto netDeadline = [](MOBJ *) { NetFlowFlags.client = 1; NetworkKeyDeadline = 105; };
    RunCases(this, player, {
        {"ejecting, the deadline passed, the countdown run out: the landed notice", ejected, {0x39},
         [](MOBJ *p) { EXPECT_EQ(p->Flags3 & FLAGS3_GUN_TRIGGER, 0); }, {"ejectlanded"}},
        {"ejecting before the deadline: the click",
         [&](MOBJ *p) { ejected(p); p->timer = 10001; }, {0x39}, nullptr, {"click"}},
        {"ejecting with the countdown still positive: the click",
         [&](MOBJ *p) { ejected(p); p->lifetime = 3; }, {0x39}, nullptr, {"click"}},
        {"held aircraft (flag 0x01 of flag byte 5): the landed notice instead of the gun",
         [](MOBJ *p) { p->Flags5 |= FLAGS5_HELD; p->timer = 10000; p->lifetime = 0; p->selectedWeaponClass = WEAPON_KEY_GUN; },
         {0x39}, [](MOBJ *p) { EXPECT_EQ(p->Flags3 & FLAGS3_GUN_TRIGGER, 0); }, {"ejectlanded"}},
        {"Shift+Space with the camera elsewhere: the view back on the player", elsewhere, {0x2A, 0x39},
         [this](MOBJ *) { EXPECT_EQ(g_viewCore.viewedObject, player); }, {}},
        {"Shift+Space does not fire",
         [](MOBJ *p) { p->selectedWeaponClass = WEAPON_KEY_GUN; }, {0x2A, 0x39},
         [](MOBJ *p) { EXPECT_EQ(p->Flags3 & FLAGS3_GUN_TRIGGER, 0); }, {}},
        {"F10: the view from the last weapon, again back to the player", weapon, {0x44},
         [](MOBJ *) {
             // The view goes to the weapon's object and switches to the chase view, since there is
             // no cockpit to look out of. The next row presses F10 again, which recognises that
             // view and returns to the player.
             EXPECT_EQ(g_viewCore.viewedObject, PlayerLastWeapon);
             EXPECT_EQ(CameraSelectors.outsideView, -1);
         }, {}},
        {"F10 twice", weapon, {0x44, 0x44},
         [this](MOBJ *) { EXPECT_EQ(g_viewCore.viewedObject, player); }, {}},
        {"F10 with no weapon fired: nothing", nullptr, {0x44},
         [this](MOBJ *) { EXPECT_EQ(g_viewCore.viewedObject, player); EXPECT_EQ(CameraSelectors.outsideView, 0); }, {}},
        {"Ctrl+Shift+N: the network layer started or stopped, not the waypoint step",
         [](MOBJ *) { HudState.mode = HUD_MODE_NAV; }, {0x1D, 0x2A, 0x31}, nullptr, {"netlayer"}},
        {"W with no wingman: no wingman view", nullptr, {0x11},
         [](MOBJ *) { EXPECT_EQ(HeadState.towardTargetView, 0); }, {}},
        {"Ctrl+Enter on the player: the renderer's display switch", nullptr, {0x1D, 0x1C},
         [](MOBJ *) { EXPECT_EQ(RendererDisplaySwitch, 1); }, {}},
        {"Ctrl+Enter elsewhere with nothing chosen: no switch, no weapon cycle", elsewhere, {0x1D, 0x1C},
         [](MOBJ *) { EXPECT_EQ(RendererDisplaySwitch, 0); }, {}},
        {"Alt+F9: the texture memory planned again", nullptr, {0x38, 0x43},
         [](MOBJ *) { EXPECT_EQ(g_glideTexMem.replanRequest, 1); EXPECT_EQ(HeadState.towardTargetView, 0); }, {}},
        {"] without the developer switch: nothing", nullptr, {0x1B},
         [](MOBJ *) { EXPECT_EQ(KeyDispatch.renderFront, 0); }, {}},
        {"] with it: the front buffer, again the back",
         [](MOBJ *) {
             KeyDispatch.devSwitch = 1;
             // Just these two driver entries are replaced, while the rest stay the no-op set. The
             // next reset puts the whole set back, so the recording does not leak into other rows.
             // One press must record "front" and the next "back", which shows the key keeps its
             // own state between presses.
             g_driverVect.RenderBufferFront = [] { Rec("front"); };
             g_driverVect.RenderBufferBack = [] { Rec("back"); };
         }, {0x1B, 0x1B}, nullptr, {"front", "back"}},
        {"S+] with it: the renderer's front-buffer request",
         [](MOBJ *) { KeyDispatch.devSwitch = 1; }, {0x2A, 0x1B},
         [](MOBJ *) { EXPECT_EQ(g_viewState.frontBufferDebug, 1); EXPECT_EQ(KeyDispatch.renderFront, 0); }, {}},
        {"network deadline ahead: keypad 9 does nothing, Esc only clears it", netDeadline, {0x49, 0x01},
         [](MOBJ *) {
             // Without the deadline keypad 9 would have given 11, so 0 shows the key was held
             // back. Esc is spent on clearing the deadline and does not reach the menu. The next
             // row shows the sequel: after that first Esc, keypad 3 gives 12 and a second Esc asks
             // for the menu.
             EXPECT_EQ(g_viewState.lookDirection, 0);
             EXPECT_EQ(NetworkKeyDeadline, 0);
             EXPECT_EQ(EndRequest, 0);
         }, {}},
        {"then keypad 3 and Esc act again", netDeadline, {0x01, 0x51, 0x01},
         [](MOBJ *) { EXPECT_EQ(g_viewState.lookDirection, 12); EXPECT_EQ(EndRequest, 1); }, {}},
        {"a deadline passed holds nothing",
         [](MOBJ *) { NetFlowFlags.client = 1; NetworkKeyDeadline = 90; }, {0x49},
         [](MOBJ *) { EXPECT_EQ(g_viewState.lookDirection, 11); }, {}},
    }, RESET);
}

// Ctrl+Alt+X with simDevMode hits the player's target, with Shift the viewed object unless it is
// the player; with neither the click. Without the setting it asks to quit as Alt+X.
TEST_F(KeyCommandTest, DeveloperHitKey)
{
    auto dev = [](MOBJ *) { g_simConfig.simDevMode = 1; };
    // The target goes into slot 5 and the viewed object below into slot 7, so the recorded number
    // tells which was picked. The Shift row sets up both and expects 7. When the player is the one
    // being viewed, Shift passes no object at all and does not fall back to the target.
    auto target = [this](MOBJ *p) {
        g_simConfig.simDevMode = 1;
        RadarTarget.object = Aircraft(5, 0x203);
        (void)p;
    };
    auto viewed = [this](MOBJ *) {
        g_simConfig.simDevMode = 1;
        g_viewCore.viewedObject = Aircraft(7, 0x203);
    };
    RunCases(this, player, {
        {"Ctrl+Alt+X: the target takes the hit", target, {0x1D, 0x38, 0x2D}, nullptr, {"hit 5"}},
        {"Ctrl+Alt+X with no target: the click", dev, {0x1D, 0x38, 0x2D}, nullptr, {"hit -1", "click"}},
        {"Ctrl+Alt+Shift+X: the viewed object, not the target", [&](MOBJ *p) { target(p); viewed(p); },
         {0x1D, 0x38, 0x2A, 0x2D}, nullptr, {"hit 7"}},
        {"Ctrl+Alt+Shift+X viewing the player: the click", target, {0x1D, 0x38, 0x2A, 0x2D}, nullptr,
         {"hit -1", "click"}},
        {"without simDevMode Ctrl+Alt+X asks to quit", nullptr, {0x1D, 0x38, 0x2D},
         [](MOBJ *) { EXPECT_EQ(SimExitCode, 1); }, {"stoploops"}},
        {"Alt+X still asks to quit with simDevMode", dev, {0x38, 0x2D},
         [](MOBJ *) { EXPECT_EQ(SimExitCode, 1); }, {"stoploops"}},
    }, [this] {
        // The common reset plus two globals that SetUp does not cover. A radar target left from
        // the row before would point into the rebuilt table, and the row without a target would no
        // longer be one.
        TearDown();
        SetUp();
        g_simConfig.simDevMode = 0;
        RadarTarget.object = nullptr;
    });
    // The last row leaves the developer setting on. It changes what Ctrl+Alt+X does, so it is
    // switched off again for whatever runs next.
    g_simConfig.simDevMode = 0;
    RadarTarget.object = nullptr;
}

TEST_F(KeyCommandTest, MenuViewActionAndViewStateResetB)
{
    KeyScreenAction(2);  // the backdrop's scene: out to the chase view at once
    EXPECT_EQ(CameraSelectors.outsideView, -1);
    KeyScreenAction(0);  // the cockpit, with the view mode reset
    EXPECT_EQ(CameraSelectors.outsideView, 0);
    // SetUp does not store 0xFF here, so the value shows that action 0 ran the view mode reset and
    // did not merely clear the outside view.
    EXPECT_EQ(KeyDispatch.keyboardFlying, 0xFF);
    // A negative action asks for no view; starting from the cockpit, the view has to stay there.
    KeyScreenAction(-1);
    EXPECT_EQ(CameraSelectors.outsideView, 0);

    // Each field gets a value the reset would not leave, so each check below proves a write. The
    // two pan states start on different sides of zero, -2 and 1, and both must end at 3.
    HeadState.headPanState = -2;
    HeadState.pitchPanState = 1;
    HeadState.headRepeatTime = HeadState.pitchRepeatTime = 777;
    HeadState.presetHeading = 100;
    SelectedDisplayId = 3;
    KeyViewReset();
    EXPECT_EQ(HeadState.headPanState, 3);
    EXPECT_EQ(HeadState.pitchPanState, 3);
    EXPECT_EQ(HeadState.headRepeatTime, 0u);
    EXPECT_EQ(HeadState.pitchRepeatTime, 0u);
    EXPECT_EQ(HeadState.presetHeading, 0);
    EXPECT_EQ(HeadState.presetPitch, -80);
    EXPECT_EQ(SelectedDisplayId, DISPLAY_ID_HUD);
}

TEST_F(KeyCommandTest, ForThisKeyFlagsAndTheCommonExit)
{
    // Two records of a modifier are compared: the latch, which lasts until the release code, and
    // the flag for this key, which the next ordinary key uses up. After 0x13 both flags are gone
    // while the Alt latch remains until 0xB8.
    KeyCommand(0x2A);
    EXPECT_EQ(KeyDispatch.shiftThisKey, 1);  // a modifier press keeps its flag for the next key
    KeyCommand(0x38);
    EXPECT_EQ(KeyDispatch.altThisKey, 1);
    KeyCommand(0x13);
    EXPECT_EQ(KeyDispatch.shiftThisKey, 0);
    EXPECT_EQ(KeyDispatch.altThisKey, 0);
    EXPECT_EQ(KeyModifierLatches.alt, 1);  // the latch stays until the release
    KeyCommand(0xB8);
    EXPECT_EQ(KeyModifierLatches.alt, 0);
    // A joystick-mapped key takes the flow's key back to none.
    KeyFrame.joyMapped = 1;
    KeyFrame.joyKey = 1;
    // A flow key is planted so that -1 afterwards shows it was taken back. Both joystick marks
    // must also be cleared on the way out, or the next key from the keyboard would be treated as a
    // mapped one.
    FlowKey = 0x19;
    KeyCommand(0x77);
    EXPECT_EQ(FlowKey, -1);
    EXPECT_EQ(KeyFrame.joyMapped, 0);
    EXPECT_EQ(KeyFrame.joyKey, 0);
}

TEST_F(KeyCommandTest, EveryKeybrdCodeStaysInsideTheKeyMap)
{
    // Under each latch combination and in the states that divert keys, every byte a mission
    // could hand in runs without a read outside the tables (AddressSanitizer watches).
    for (int latches = 0; latches < 8; latches++)
        for (int state = 0; state < 4; state++) {
            // A fresh state for each of the 32 combinations of latches and state, since 256
            // arbitrary keys leave views, modes and requests changed behind them.
            TearDown();
            SetUp();
            g_keyCommandOps = kFakes;
            // State 1 is the freeze, 2 the outside view, 3 the chat menus that swallow keys, and 0
            // the plain flight.
            SimPaused = state == 1 ? 1 : 0;
            CameraSelectors.outsideView = state == 2 ? 1 : 0;
            ChatMode = state == 3 ? 3 : 0;
            // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would
            // not end.
            for (int code = 0; code <= 0xFF; code++) {
                // The latches are written again before each code because the codes include the
                // modifier keys' own presses and releases, which would alter the combination under
                // test. Bit 0 is Ctrl, bit 1 Alt and bit 2 Shift, so 5 means Ctrl with Shift.
                KeyModifierLatches.ctrl = latches & 1;
                KeyModifierLatches.alt = (latches >> 1) & 1;
                KeyModifierLatches.shiftLeft = (latches >> 2) & 1;
                KeyCommand((uint8_t)code);
                SimExitCode = 0;  // keep the quit prompt from taking the rest
                StartWaitFlag = 0;
            }
        }
    KeyCommand(0xFF);
    // No result is compared in this test: getting here without a crash or a sanitizer report is
    // what passes it.
    SUCCEED();
}

TEST(StepOptionValue, WrapsBothWays)
{
    struct Row { uint8_t from; int max; int down; uint8_t to; };
    // The maximum is a valid value, so stepping up from 2 of 2 wraps to 0 and stepping down from 0
    // gives 2. A value of 200 with maximum 2 is first brought down to 2, after which up gives 0
    // and down gives 1.
    const Row rows[] = {
        {0, 2, 0, 1}, {2, 2, 0, 0}, {0, 2, 1, 2}, {1, 2, 1, 0}, {10, 10, 0, 0}, {0, 10, 1, 10},
        {200, 2, 0, 0},  // a value above the maximum steps from the maximum
        {200, 2, 1, 1},
    };
    for (const Row &r : rows) {
        // The step works in place through a pointer, so it gets a copy and the constant row keeps
        // its starting value for the message. The cast to int there prints a number, where a
        // uint8_t would print as a character.
        uint8_t v = r.from;
        StepOptionValue(&v, r.max, r.down);
        EXPECT_EQ(v, r.to) << (int)r.from << " " << r.max << " " << r.down;
    }
}

// The two special values -1 and -2 are accepted even with no runways listed. Other indexes must
// lie from 0 to the count less one: with three runways 2 is accepted and 3 is not, and -3 is below
// the special values.
TEST(KeyRunwayIndex, AcceptsCarrierNoneAndListedRunways)
{
    EXPECT_TRUE(KeyRunwayIndexValid(-1, 0));
    EXPECT_TRUE(KeyRunwayIndexValid(-2, 0));
    EXPECT_TRUE(KeyRunwayIndexValid(2, 3));
    EXPECT_FALSE(KeyRunwayIndexValid(3, 3));
    EXPECT_FALSE(KeyRunwayIndexValid(-3, 3));
}

}  // namespace
