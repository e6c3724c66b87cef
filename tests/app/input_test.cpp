// Input events: one platform event per poll into InputEventState, the hat sequence, stall
// drops, the joystick axis read by throttleAxis, the event manager, and a ZR4_INPUT script
// reaching EventPoll on the frames it names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/input.h"
#include "core/keylatches.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "platform/plinput.h"
#include "shim/dinput7/dinput7_testctl.h"
#include "shim/win32/win32_testctl.h"
#include "tests/support/test_support.h"

namespace {

// Feeds platform events through the ring into EventPoll and checks what lands in InputEventState,
// KeyModifierLatches and the returned key bytes. Most tests put events in the ring themselves. The
// axis test reads a test joystick through JoystickReadFiltered, and the last one lets a script
// file supply the events. The event state, the stall counter and the latches are globals, so SetUp
// puts them back to rest before each test.
struct InputFixture : ::testing::Test {
    void SetUp() override
    {
        // A script named in the environment of the test run would add its own events, so the
        // variable goes before anything starts.
        unsetenv("ZR4_INPUT");
        PlInputStop();
        DiTestSetLiveDevices(false);
        DiTestReset();
        PlEventQueueReset();
        // The values are assigned by position, so this list has to follow the record's field
        // order.
        InputEventState = {0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0};
        SimClock.stallCountdown = 0;
        KeyModifierLatches = {};
    }
    void TearDown() override
    {
        PlInputStop();
        unsetenv("ZR4_INPUT");
        DiTestReset();
    }
    // Polls one event already in the ring.
    int Poll(int32_t type, int32_t d1, int32_t d2, uint8_t *key, uint8_t *state)
    {
        // The poll takes the oldest event, so the ring must be empty here or the caller gets the
        // result of an earlier one.
        PlEventPut(type, d1, d2);
        return EventPoll(key, state);
    }
};

TEST_F(InputFixture, KeysGiveCodeAndStateOtherEventsUpdateTheState)
{
    // 0xEE is a marker: it shows that a poll without a key event leaves the caller's byte
    // untouched. Return 0 means a key was delivered, 1 that none was.
    uint8_t key = 0xEE, state = 0xEE;
    EXPECT_EQ(EventPoll(&key, &state), 1);  // empty ring
    EXPECT_EQ(key, 0xEE);
    EXPECT_EQ(Poll(PL_EV_KEYDOWN, 0xC8, 0, &key, &state), 0);
    EXPECT_EQ(key, 0x48);  // the extended bit is dropped
    EXPECT_EQ(state, 0);
    // A release sets the top bit of the code, 0x11 | 0x80 = 0x91, and gives state 1 where a press
    // gives 0.
    EXPECT_EQ(Poll(PL_EV_KEYUP, 0x11, 0, &key, &state), 0);
    EXPECT_EQ(key, 0x91);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(InputEventState.keyCode, 0x91);

    // The cases build on each other, so their order matters. Left is bit 1, right 2 and centre 4:
    // the presses add up to 7, the fourth button changes nothing, and the releases take off 2, 1
    // and 4 in turn.
    struct Case {
        int32_t type;
        uint8_t buttons;
    } buttons[] = {{PL_EV_LBTNDOWN, 1}, {PL_EV_RBTNDOWN, 3}, {PL_EV_CBTNDOWN, 7}, {PL_EV_EBTNDOWN, 7},
                   {PL_EV_RBTNUP, 5},   {PL_EV_LBTNUP, 4},   {PL_EV_CBTNUP, 0}};
    for (const Case &c : buttons) {
        EXPECT_EQ(Poll(c.type, 0, 0, &key, &state), 1);
        EXPECT_EQ(InputEventState.mouseButtons, c.buttons) << c.type;
    }
    // Deltas are cut to 16 bits, so 0x12345 arrives as 0x2345, while a small negative value keeps
    // its sign.
    EXPECT_EQ(Poll(PL_EV_MOUSETICK, 0x12345, -7, &key, &state), 1);
    EXPECT_EQ(InputEventState.mouseDx, 0x2345);
    EXPECT_EQ(InputEventState.mouseDy, -7);
    EXPECT_EQ(Poll(PL_EV_MOUSEWHEEL, 240, 0, &key, &state), 1);
    EXPECT_EQ(InputEventState.mouseWheel, 240);
    EXPECT_EQ(InputEventState.mouseDx, 0);  // deltas last one poll
    EXPECT_EQ(EventPoll(&key, &state), 1);
    EXPECT_EQ(InputEventState.mouseWheel, 0);
    EXPECT_EQ(Poll(PL_EV_ASCII, 65, 0, &key, &state), 1);
    EXPECT_EQ(Poll(PL_EV_JOYPOV2, 9000, 0, &key, &state), 1);
    EXPECT_EQ(InputEventState.joyButton, 0);
}

TEST_F(InputFixture, TwoTicksInOneFrameAreTakenOnePerPoll)
{
    PlEventPut(PL_EV_MOUSETICK, 3, 4);
    PlEventPut(PL_EV_MOUSETICK, 5, 6);
    // Both output pointers may be null when the caller wants only the state record.
    EventPoll(nullptr, nullptr);
    EXPECT_EQ(InputEventState.mouseDx, 3);
    EventPoll(nullptr, nullptr);
    EXPECT_EQ(InputEventState.mouseDx, 5);
    EXPECT_EQ(InputEventState.mouseDy, 6);
}

TEST_F(InputFixture, JoystickButtonsAndHatBecomeTheButtonByte)
{
    KeyModifierLatches.ctrl = KeyModifierLatches.alt = 1;
    // The byte holds the button number plus one, so 4 gives 5 and 0 can stand for no button. The
    // press leaves the latches alone; the release below clears both.
    Poll(PL_EV_JOYBTNDOWN, 4, 0, nullptr, nullptr);
    EXPECT_EQ(InputEventState.joyButton, 5);
    EXPECT_EQ(KeyModifierLatches.ctrl, 1);
    Poll(PL_EV_JOYBTNUP, 4, 0, nullptr, nullptr);
    EXPECT_EQ(InputEventState.joyButton, 0);
    EXPECT_EQ(KeyModifierLatches.ctrl, 0);
    EXPECT_EQ(KeyModifierLatches.alt, 0);

    // Hat angles are in hundredths of a degree, and the four main directions follow the buttons:
    // 12 + angle / 9000, so 27000 gives 15.
    Poll(PL_EV_JOYPOV1, 0, 0, nullptr, nullptr);
    EXPECT_EQ(InputEventState.joyButton, 12);
    KeyModifierLatches.alt = 1;
    // A direct change of direction also acts as a release of the old one, which is why the alt
    // latch set just above is cleared.
    Poll(PL_EV_JOYPOV1, 9000, 0, nullptr, nullptr);  // up to right without the centre
    EXPECT_EQ(InputEventState.joyButton, 13);
    EXPECT_EQ(KeyModifierLatches.alt, 0);
    Poll(PL_EV_JOYPOV1, 18000, 0, nullptr, nullptr);
    EXPECT_EQ(InputEventState.joyButton, 14);
    Poll(PL_EV_JOYPOV1, 27000, 0, nullptr, nullptr);
    EXPECT_EQ(InputEventState.joyButton, 15);
    EXPECT_EQ(InputEventState.hatDirection, 3);
    Poll(PL_EV_JOYPOV1, 4500, 0, nullptr, nullptr);  // a diagonal counts as centred
    EXPECT_EQ(InputEventState.joyButton, 0);
    EXPECT_EQ(InputEventState.hatPrevious, -1);
    // From centre, a button byte already set stays until the hat moves somewhere.
    Poll(PL_EV_JOYBTNDOWN, 0, 0, nullptr, nullptr);
    // The hat was already centred, so this report is no release and must not wipe the 1 that
    // button 0 has just set.
    Poll(PL_EV_JOYPOV1, -1, 0, nullptr, nullptr);
    EXPECT_EQ(InputEventState.joyButton, 1);
}

TEST_F(InputFixture, PressesDuringTheStallRecoveryAreLostReleasesAreNot)
{
    // Any count above zero marks the recovery; nothing in this test counts it down, so it holds
    // until it is set to 0 below.
    SimClock.stallCountdown = 3;
    uint8_t key = 0;
    EXPECT_EQ(Poll(PL_EV_KEYDOWN, 0x1E, 0, &key, nullptr), 1);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(Poll(PL_EV_KEYUP, 0x39, 0, &key, nullptr), 0);  // the held key is let go
    EXPECT_EQ(key, 0xB9);
    // Set by hand because a press would be dropped here; without it the release would have nothing
    // to clear.
    InputEventState.joyButton = 1;
    Poll(PL_EV_JOYBTNUP, 0, 0, nullptr, nullptr);
    EXPECT_EQ(InputEventState.joyButton, 0);
    Poll(PL_EV_JOYBTNDOWN, 0, 0, nullptr, nullptr);
    EXPECT_EQ(InputEventState.joyButton, 0);
    SimClock.stallCountdown = 0;
    EXPECT_EQ(EventPoll(&key, nullptr), 1);  // not delayed: gone

    // The flush of the recovery frames keeps the releases, in order.
    PlEventPut(PL_EV_KEYDOWN, 0x1E, 0);
    PlEventPut(PL_EV_KEYUP, 0x11, 0);
    PlEventPut(PL_EV_MOUSETICK, 1, 1);
    PlEventPut(PL_EV_JOYBTNUP, 2, 0);
    EventQueueFlush();
    EXPECT_EQ(EventPoll(&key, nullptr), 0);
    EXPECT_EQ(key, 0x91);
    InputEventState.joyButton = 3;
    EXPECT_EQ(EventPoll(&key, nullptr), 1);
    EXPECT_EQ(InputEventState.joyButton, 0);
    PlEvent e;
    EXPECT_EQ(PlEventGet(&e), -1);
}

TEST_F(InputFixture, AxisReadFollowsThrottleAxis)
{
    int j = DiTestJoystickAttach({"Stick", 8, 4, 0, false, DI_FAIL_NONE});
    ASSERT_EQ(EventManagerStart(20), 0);
    EXPECT_EQ(EventManagerStarted, 1);
    DiTestJoystickAxis(j, 0, 100);   // X
    DiTestJoystickAxis(j, 1, -200);  // Y
    DiTestJoystickAxis(j, 2, 300);   // Z
    DiTestJoystickAxis(j, 5, -400);  // Rz
    DiTestJoystickAxis(j, 6, 1024);  // slider 0: no range is set for it, so 0..65535
    // One poll serves all the cases: throttleAxis is applied in JoystickReadFiltered, so a changed
    // setting needs no new poll.
    EventPoll(nullptr, nullptr);
    struct Case {
        int32_t axis;
        int32_t throttle;
    } cases[] = {{0, 65835}, {1, 300}, {2, 65535}, {7, 65535}};
    for (const Case &c : cases) {
        g_simConfig.throttleAxis = c.axis;
        EXPECT_EQ(JoystickReadFiltered(), 0);
        EXPECT_EQ(InputEventState.throttle, c.throttle) << c.axis;
    }
    EXPECT_EQ(InputEventState.stickX, 100);
    EXPECT_EQ(InputEventState.stickY, -200);
    EXPECT_EQ(InputEventState.rudder, -400);
    // The fixture does not reset this setting, so it is put back here for the tests that follow.
    g_simConfig.throttleAxis = 0;
    EXPECT_EQ(EventManagerShutdown(), 0);
    EXPECT_EQ(EventManagerStarted, 0);
    EXPECT_EQ(g_plJoysticks.head, nullptr);
}

TEST_F(InputFixture, ScriptedKeysReachThePollOnTheirFrames)
{
    std::string path = TestTempDir("input_script") + "/keys.txt";
    ASSERT_TRUE(TestWriteFile(path, "3 key down 0x19\n3 key up 0x19\n5 button 0 down\n6 key down 0x1c\n"));
    // The variable has to be set before EventManagerStart, and the frame counter reset, so that
    // the script's frame numbers match the loop index.
    setenv("ZR4_INPUT", path.c_str(), 1);
    DiTestReset();
    Win32FrameReset();
    ASSERT_EQ(EventManagerStart(20), 0);
    std::vector<std::string> seen;
    for (int frame = 0; frame < 8; frame++) {
        uint8_t key = 0, state = 0;
        if (EventPoll(&key, &state) == 0)
            seen.push_back(std::to_string(frame) + ":" + std::to_string(key));
        else if (InputEventState.joyButton)
            seen.push_back(std::to_string(frame) + ":joy" + std::to_string(InputEventState.joyButton));
        // The script never releases button 0, so without this the byte would still be 1 on frame 7
        // and add a false "7:joy1".
        InputEventState.joyButton = 0;
        Win32FrameAdvance();
    }
    // One event per poll: the release waits for the next frame.
    std::vector<std::string> want = {"3:25", "4:153", "5:joy1", "6:28"};
    EXPECT_EQ(seen, want);
    EventManagerShutdown();
    Win32FrameReset();
}

}  // namespace
