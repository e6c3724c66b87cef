// Keyboard frame: the remaps under the modifier latches, pause and resume refusals, the key
// ring and text entry, dispatch rules, the joystick default and custom bindings with their
// queue, releases during a stall, and the character table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/frame.h"
#include "app/gameflow.h"
#include "app/input.h"
#include "app/keyboard.h"
#include "cockpit/menus.h"
#include "core/framestate.h"
#include "core/keylatches.h"
#include "core/settingsrec.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "net/netgame.h"
#include "platform/plinput.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "world/world.h"

namespace {

struct KeyboardFixture : ::testing::Test {
    void SetUp() override
    {
        PlInputStop();
        PlEventQueueReset();
        KeyFrame = {};
        KeyRing = {};
        PlayerControlEnabled = 1;
        SimPaused = 0;
        FlowMode = 0;
        FlightBits = 0;
        CameraSelectors = {};
        KeyModifierLatches = {};
        KeyShiftPressLatch = 0;
        InFlightMenuActive = 0;
        LocalPlay = 0;
        NetFlowFlags = {};
        g_menuState = {-1, 0, 0, 0, 0};
        ScreenRefreshCount = 0;
        SimExitCode = 0;
        SimClock.stallCountdown = 0;
        g_simConfig.joyCustomBindings = 0;
        g_simConfig.mapPause = 0;
        memset(g_settingsRecord.buttonBindings, 0, sizeof g_settingsRecord.buttonBindings);
        InputEventState = {0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0};
    }
    void TearDown() override { SimExitCode = 0; }
    // One frame with one key event (0 = no event); returns the delivered FlowKey byte.
    uint8_t Frame(int32_t type = 0, int32_t data = 0)
    {
        if (type)
            PlEventPut(type, data, 0);
        KeyInputFrame();
        return (uint8_t)FlowKey;
    }
    uint8_t Press(uint8_t key) { return Frame(PL_EV_KEYDOWN, key); }
    uint8_t Release(uint8_t key) { return Frame(PL_EV_KEYUP, key); }
    void InFlight()
    {
        FlightBits = 0x40;
        FlowMode = 1;
    }
};

TEST_F(KeyboardFixture, ShiftPressRemapsInAnOutsideViewOnce)
{
    InFlight();
    CameraSelectors.outsideView = 1;
    KeyModifierLatches.shiftLeft = 1;
    KeyShiftPressLatch = 1;
    EXPECT_EQ(Press(0x11), 0x71);
    EXPECT_EQ(KeyShiftPressLatch, 0);
    EXPECT_EQ(Press(0x11), 0x11);  // Shift still held, its press already used
    struct Case {
        uint8_t key, code;
    } dirs[] = {{0x49, 0x60}, {0x4d, 0x61}, {0x51, 0x62}, {0x50, 0x63},
                {0x4f, 0x64}, {0x4b, 0x65}, {0x47, 0x66}, {0x48, 0x67}};
    for (const Case &c : dirs) {
        KeyShiftPressLatch = 1;
        EXPECT_EQ(Press(c.key), c.code) << (int)c.key;
    }
    // Inside the cockpit the Shift press does not turn W.
    CameraSelectors.outsideView = 0;
    KeyShiftPressLatch = 1;
    KeyModifierLatches.shiftLeft = 0;
    EXPECT_EQ(Press(0x11), 0x11);
}

TEST_F(KeyboardFixture, ShiftAndCtrlLatchRemaps)
{
    InFlight();
    KeyModifierLatches.shiftRight = 1;
    EXPECT_EQ(Press(0x1c), 0x74);
    EXPECT_EQ(Press(0x14), 0x75);
    EXPECT_EQ(Press(0x23), 0x72);
    EXPECT_EQ(KeyModifierLatches.shiftRight, 1);  // the Shift latch stays
    EXPECT_EQ(Release(0x1c), 0x9c);               // releases are never remapped
    KeyModifierLatches.shiftRight = 0;

    KeyModifierLatches.ctrl = 1;
    EXPECT_EQ(Press(0x12), 0x70);
    EXPECT_EQ(KeyModifierLatches.ctrl, 0);
    EXPECT_EQ(Press(0x12), 0x12);

    // Esc, P and the grave accent pass unchanged; so does everything outside a running flight.
    KeyModifierLatches.shiftLeft = 1;
    EXPECT_EQ(Press(0x01), 0x01);
    FlightBits = 0;
    EXPECT_EQ(Press(0x1c), 0x1c);
}

TEST_F(KeyboardFixture, PauseResumeAndItsRefusals)
{
    SimPaused = 1;
    InFlightMenuActive = 1;
    LocalPlay = 1;
    Press(0x19);  // P with the menu up in a local game: refused, nothing delivered
    EXPECT_EQ(FlowKey, -1);
    EXPECT_EQ(SimPaused, 1);
    EXPECT_EQ(Press(0x1c), 0x1c);  // Enter with the menu up is Enter, not a resume
    EXPECT_EQ(SimPaused, 1);
    InFlightMenuActive = 0;
    LocalPlay = 0;

    CameraSelectors.sceneMode = 2;
    g_simConfig.mapPause = 1;
    Press(0x19);
    EXPECT_EQ(SimPaused, 1);
    CameraSelectors.sceneMode = 0;

    NetFlowFlags.client = 1;
    Press(0x19);
    EXPECT_EQ(FlowKey, -1);
    EXPECT_EQ(SimPaused, 1);
    NetFlowFlags.client = 0;

    EXPECT_EQ(Press(0x1e), 0x1e);  // other keys are delivered while paused
    EXPECT_EQ(SimPaused, 1);

    NetFlowFlags.replayMode = 6;
    Press(0x1c);
    EXPECT_EQ(SimPaused, 0);
    EXPECT_EQ(FlowKey, -1);  // the resume key itself is not delivered
    EXPECT_EQ(ScreenRefreshCount, 3);
    EXPECT_EQ(NetFlowFlags.replayMode, 0);

    // A held pause (-1) delivers keys unchanged and is not resumed here.
    SimPaused = -1;
    EXPECT_EQ(Press(0x19), 0x19);
    EXPECT_EQ(SimPaused, -1);
}

TEST_F(KeyboardFixture, KeyRingStoresPressesAndShiftReleasesOnly)
{
    KeyRing.entryMode = 1;
    Press(0x1e);
    EXPECT_EQ(KeyFrame.anyKey, 1);
    EXPECT_EQ(KeyRing.entry[0], 'A');
    Release(0x1e);
    EXPECT_EQ(KeyFrame.anyKey, 0);
    Release(0x2a);  // left Shift released: stored, no latch
    EXPECT_EQ(KeyFrame.anyKey, 0);
    ASSERT_EQ(KeyRing.count, 2);
    EXPECT_EQ(KeyRing.codes[0], 0x1e);
    EXPECT_EQ(KeyRing.codes[1], 0xaa);

    // Full: the stored copy is dropped, the key still published and dispatched.
    KeyRing.count = KEY_RING_SIZE;
    KeyRing.writePos = 7;
    PlayerControlEnabled = 0;
    EXPECT_EQ(Press(0x01), 0x01);
    EXPECT_EQ(KeyRing.count, KEY_RING_SIZE);
    EXPECT_EQ(KeyRing.writePos, 7);
    EXPECT_EQ(SimExitCode, -1);

    // A write position at the end wraps to 0; an entry position past the buffer writes nothing.
    KeyRing.count = 0;
    KeyRing.writePos = KEY_RING_SIZE;
    KeyRing.entryPos = KEY_ENTRY_SIZE;
    KeyFrame.anyKey = 0;
    KeyRingStore(0x10);
    EXPECT_EQ(KeyRing.codes[0], 0x10);
    EXPECT_EQ(KeyRing.writePos, 1);
}

TEST_F(KeyboardFixture, ConsumedKeysArePublishedButOnlyListedOnesDispatched)
{
    PlayerControlEnabled = 0;  // only Esc acts: shows whether a key was dispatched
    KeyFrame.keyConsumed = 1;
    EXPECT_EQ(Press(0x01), 0x01);
    EXPECT_EQ(SimExitCode, -1);  // Esc is always dispatched
    SimExitCode = 0;
    EXPECT_EQ(Press(0x1e), 0x1e);
    EXPECT_EQ(KeyRing.count, 2);
    EXPECT_EQ(SimExitCode, 0);
    KeyFrame.keyConsumed = 0;
    Press(0x10);
    EXPECT_EQ(SimExitCode, 0);  // dispatched, but without player control only Esc acts
}

// The quit prompt opened from the pause menu, where the menu consumes keys: its yes key and R
// still reach the dispatcher, which answers quit (exit mode 4) or restart.
TEST_F(KeyboardFixture, QuitPromptAnswersReachTheDispatcherFromTheMenu)
{
    InFlight();
    KeyFrame.keyConsumed = 1;
    SimPaused = -1;
    SimExitCode = 2;
    Press(0x13);
    EXPECT_EQ(SimExitCode, 4);
    SimExitCode = 2;
    Press(0x22);  // G is not an answer and is consumed
    EXPECT_EQ(SimExitCode, 2);
    g_runResultBlock.exitMode = 0;
    Press(0x15);
    EXPECT_EQ(SimExitCode, -1);
    EXPECT_EQ(g_runResultBlock.exitMode, 4);
    // Without the prompt Y and R stay consumed.
    SimExitCode = 0;
    Press(0x15);
    Press(0x13);
    EXPECT_EQ(SimExitCode, 0);
}

// Only Ctrl+P freezes; any P then resumes through the pause step.
TEST_F(KeyboardFixture, CtrlPFreezesAndPResumes)
{
    InFlight();
    Press(0x19);
    EXPECT_EQ(SimPaused, 0);
    Press(0x1d);
    Press(0x19);
    EXPECT_EQ(SimPaused, 1);
    Release(0x1d);
    Press(0x19);
    EXPECT_EQ(SimPaused, 0);
}

TEST_F(KeyboardFixture, ReleaseDuringAStallStillReleases)
{
    SimClock.stallCountdown = 10;
    EXPECT_EQ(Press(0x39), 0xff);  // the press is lost (FlowKey -1)
    EXPECT_EQ(Release(0x39), 0xb9);
    // The joystick's fire button let go during the stall stops the fire.
    InFlight();
    InputEventState.joyButton = 1;
    KeyFrame.prevJoyButton = 1;
    EXPECT_EQ(Frame(PL_EV_JOYBTNUP, 0), 0xb9);
}

TEST_F(KeyboardFixture, DefaultJoystickMappingFiresOnOddButtonBytes)
{
    InFlight();
    EXPECT_EQ(Frame(PL_EV_JOYBTNDOWN, 0), 0x77);  // button 0: byte 1
    EXPECT_EQ(Frame(), 0xff);                     // held: nothing new
    EXPECT_EQ(Frame(PL_EV_JOYBTNUP, 0), 0xb9);
    EXPECT_EQ(Frame(PL_EV_JOYBTNDOWN, 1), 0xb9);  // button 1: byte 2, no fire
    EXPECT_EQ(Frame(PL_EV_JOYPOV1, 9000), 0x77);  // hat right: byte 13
    EXPECT_EQ(KeyFrame.joyKey, 0);
    EXPECT_EQ(KeyFrame.joyMapped, 0);
    // A key polled while the joystick yields a code is lost but for the last-key copy.
    PlEventPut(PL_EV_KEYDOWN, 0x1e, 0);
    InputEventState.joyButton = 0;
    KeyFrame.prevJoyButton = 0;
    KeyInputFrame();
    EXPECT_EQ((uint8_t)FlowKey, 0x1e);  // no joystick change: the key goes through
    InputEventState.joyButton = 1;
    PlEventPut(PL_EV_KEYDOWN, 0x20, 0);
    KeyInputFrame();
    EXPECT_EQ((uint8_t)FlowKey, 0x77);
    EXPECT_EQ(KeyFrame.lastKey, 0x20);
    // No joystick step outside a flight.
    FlowMode = 0;
    InputEventState.joyButton = 0;
    EXPECT_EQ(Frame(), 0xff);
}

TEST_F(KeyboardFixture, CustomBindingsQueueReleaseThenPress)
{
    // Paused without player control: the joystick step runs and FlowKey keeps each code
    // (a dispatched joystick-mapped code would take FlowKey back to -1).
    SimPaused = 1;
    PlayerControlEnabled = 0;
    g_simConfig.joyCustomBindings = 1;
    g_settingsRecord.buttonBindings[0] = 1;   // button 0: fire
    g_settingsRecord.buttonBindings[11] = 18; // hat up: V, released 0xaf
    g_settingsRecord.buttonBindings[12] = 4;  // hat right: T
    g_settingsRecord.buttonBindings[1] = 32;  // button 1: R with the Alt latch
    EXPECT_EQ(Frame(PL_EV_JOYBTNDOWN, 0), 0x77);
    EXPECT_EQ(KeyFrame.joyKey, 1);
    EXPECT_EQ(KeyFrame.joyMapped, 1);
    EXPECT_EQ(Frame(PL_EV_JOYBTNUP, 0), 0xb9);
    EXPECT_EQ(Frame(PL_EV_JOYPOV1, 0), 0x2f);
    EXPECT_EQ(Frame(PL_EV_JOYPOV1, 9000), 0xaf);  // up straight to right: release of up ...
    EXPECT_EQ(Frame(), 0x14);                     // ... then the press of right
    EXPECT_EQ(Frame(PL_EV_JOYPOV1, -1), 0xff);    // T has no release code
    EXPECT_EQ(Frame(PL_EV_JOYBTNDOWN, 1), 0x13);
    EXPECT_EQ(KeyModifierLatches.alt, 1);
    Frame(PL_EV_JOYBTNUP, 1);
    EXPECT_EQ(KeyModifierLatches.alt, 0);

    // A button above 15 has no binding slot: no code.
    EXPECT_EQ(Frame(PL_EV_JOYBTNDOWN, 20), 0xff);
    Frame(PL_EV_JOYBTNUP, 20);

    // An open menu page takes no joystick codes.
    InFlightMenuActive = 1;
    g_menuState.pageOpen = 1;
    EXPECT_EQ(Frame(PL_EV_JOYBTNDOWN, 0), 0xff);
    Frame(PL_EV_JOYBTNUP, 0);
}

TEST_F(KeyboardFixture, JoystickQueueHoldsSevenCodes)
{
    g_simConfig.joyCustomBindings = 1;
    for (int slot = 0; slot < 16; slot++)
        g_settingsRecord.buttonBindings[slot] = 1;  // each change queues a release and a press
    // Changes without taking codes (outside the joystick step) fill the queue.
    for (int b = 1; b <= 6; b++) {
        InputEventState.joyButton = (uint8_t)b;
        EXPECT_GE(JoyButtonStep(), 0);  // takes one per call
    }
    // Six changes queued 11 codes (the first has no release), six were taken: five wait.
    int waiting = 0;
    while (JoyButtonStep() >= 0)
        waiting++;
    EXPECT_EQ(waiting, 5);
    // A full queue (seven waiting) drops what a further change would add.
    KeyFrame.joyHead = KeyFrame.joyTail = 0;
    for (int i = 0; i < 7; i++) {
        KeyFrame.joyQueue[KeyFrame.joyTail] = (uint8_t)(0x40 + i);
        KeyFrame.joyTail = (uint8_t)((KeyFrame.joyTail + 1) % JOY_QUEUE_SLOTS);
    }
    InputEventState.joyButton = 9;  // a change: both codes are dropped, the queue is full
    std::vector<int> got;
    int c;
    while ((c = JoyButtonStep()) >= 0)
        got.push_back(c);
    std::vector<int> want = {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46};
    EXPECT_EQ(got, want);
}

TEST(KeyTables, CharactersListsAndNameSymbols)
{
    struct Case {
        int index;
        char c;
    } cases[] = {{0x02, '1'}, {0x0b, '0'}, {0x82, '!'}, {0x83, '@'}, {0x85, 0},    {0x86, '%'},
                 {0x89, '*'}, {0x8b, ')'}, {0x0c, '-'}, {0x8c, '_'}, {0x8d, '+'},  {0x0e, 8},
                 {0x8e, 8},   {0x10, 'Q'}, {0x99, 'P'}, {0x1a, '['}, {0x9b, '}'},  {0x1e, 'A'},
                 {0xa6, 'L'}, {0x27, 0},   {0xa7, ':'}, {0x28, '\''}, {0xa8, '"'}, {0x29, 0},
                 {0x2b, 0},   {0x1c, 0},   {0x9c, 0},   {0x2c, 'Z'}, {0xb2, 'M'},  {0x35, '/'},
                 {0xb5, '?'}, {0xb3, '<'}, {0x39, ' '}, {0xb9, ' '}, {0x3b, 0},    {0xff, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ScanCodeCharTable[c.index], c.c) << std::hex << c.index;
    EXPECT_TRUE(KeyIsNameSymbol('_'));
    EXPECT_FALSE(KeyIsNameSymbol('-'));
    const uint8_t list[] = {0x1d, 0x2a};
    EXPECT_TRUE(KeyInList(0x9d, list, 2));
    EXPECT_TRUE(KeyInList(0xaa, list, 2));
    EXPECT_FALSE(KeyInList(0x1e, list, 2));
}

}  // namespace
