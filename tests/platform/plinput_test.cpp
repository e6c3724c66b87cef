// Platform input: keys, mouse and joystick into the event ring, the keyboard buffer's
// overflow, the ring's capacity, the joystick list (absent, failing, capped buttons,
// selection bounds, restarts) and the event-type names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/plcore.h"
#include "platform/plinput.h"
#include "shim/dinput7/dinput7_testctl.h"
#include "tests/support/test_support.h"

namespace {

// Feeds key, mouse and joystick changes into the DirectInput test shim and checks which events
// come out of the platform ring, with what data and in what order. A test starts input, changes a
// device through the DiTest calls and then reads with PlEventGet, which also polls the devices.
// The enable words, the joystick list, the ring and the shim are shared by the whole process, so
// set-up brings them back to rest. Failure paths are checked through the debug log.
struct PlInputFixture : ::testing::Test {
    std::string logFile;
    void SetUp() override
    {
        unsetenv("ZR4_INPUT");
        PlInputStop();
        DiTestSetLiveDevices(false);
        DiTestReset();
        PlEventQueueReset();
        // An earlier test may have left one of these at 0, since a failing ASSERT returns before
        // the line that restores it.
        PlInputEnableKeyboard = PlInputEnableJoystick = PlInputEnableMouse = 1;
        logFile = TestTempDir("plinput") + "/PlDebug.txt";
        PlDebugSetFile(logFile.c_str());
        PlDebugSetMask(0xFFFFFFFFu);
        PlDebugSetFlags(2);
        // The last button states persist across starts by design; begin every test from rest.
        PlInputStart(20, 0);
        // Uses up the release events of buttons still held from the test before, so they can't
        // turn up in the next one.
        Drain();
        PlInputStop();
        memset(&g_plJoysticks.state, 0, sizeof g_plJoysticks.state);
        memset(g_plJoysticks.lastButtons, 0, sizeof g_plJoysticks.lastButtons);
        // DirectInput reports a centred hat as 0xFFFFFFFF, while 0 means pushed north. Zeroed
        // entries would make a centred hat look like a change.
        for (uint32_t &p : g_plJoysticks.lastPov)
            p = 0xFFFFFFFF;
    }
    void TearDown() override
    {
        PlInputStop();
        DiTestReset();
        PlDebugSetFlags(0);
        PlDebugSetFile("");
    }
    // Reads until PlEventGet stops returning 0, so it ends on an empty ring. Tests also call it
    // just for its poll and throw the result away.
    std::vector<PlEvent> Drain()
    {
        std::vector<PlEvent> out;
        PlEvent e;
        while (PlEventGet(&e) == 0)
            out.push_back(e);
        return out;
    }
    std::string Log() { return TestReadFile(logFile); }
};

// Press and release both happen before the first read, so sampling the current key state would
// miss key 0x11. Both must come through as separate events, oldest first.
TEST_F(PlInputFixture, KeyPressAndReleaseInOnePollComeInOrder)
{
    ASSERT_EQ(PlInputStart(20, 0), 0);
    DiTestKey(0x11, true);
    DiTestKey(0x11, false);
    DiTestKey(0xC8, true);
    PlEvent e;
    ASSERT_EQ(PlEventGet(&e), 0);
    EXPECT_EQ(e.type, PL_EV_KEYDOWN);
    EXPECT_EQ(e.data1, 0x11);
    EXPECT_EQ(e.data2, 0);
    auto rest = Drain();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].type, PL_EV_KEYUP);
    EXPECT_EQ(rest[0].data1, 0x11);
    EXPECT_EQ(rest[1].type, PL_EV_KEYDOWN);
    EXPECT_EQ(rest[1].data1, 0xC8);
    EXPECT_EQ(PlKeyIsDown(0x11), 0);
    EXPECT_EQ(PlKeyIsDown(0xC8), 1);
    // A new start clears the key-down map.
    PlInputStart(20, 0);
    EXPECT_EQ(PlKeyIsDown(0xC8), 0);
}

// Nine presses, 0x10 to 0x18, wait for one poll. The first eight arrive in order, 0x18 is lost,
// and the log is where the loss shows.
TEST_F(PlInputFixture, NineKeysInOnePollReportTheOverflowAndDeliverEight)
{
    ASSERT_EQ(PlInputStart(20, 0), 0);
    for (int i = 0; i < 9; i++)
        DiTestKey((uint8_t)(0x10 + i), true);
    auto got = Drain();
    ASSERT_EQ(got.size(), 8u);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(got[i].data1, 0x10 + i);
    EXPECT_NE(Log().find("PlDiKbdAddEvents(): buffer overflow!\n"), std::string::npos);
}

TEST_F(PlInputFixture, LostKeyboardIsReacquiredOnTheNextPoll)
{
    ASSERT_EQ(PlInputStart(20, 0), 0);
    // Gives the keyboard up behind the input layer's back. The next poll logs that and yields
    // nothing, and the one after it delivers again without a new start.
    PlDiKbdAcquire(0);
    PlEvent e;
    EXPECT_EQ(PlEventGet(&e), -1);
    EXPECT_NE(Log().find("PlDiKbdAddEvents(): not acquired!\n"), std::string::npos);
    DiTestKey(0x1E, true);
    ASSERT_EQ(PlEventGet(&e), 0);
    EXPECT_EQ(e.data1, 0x1E);
}

// The two moves fold into one tick holding the sums, 2 + 5 = 7 and 3 - 1 = 2, which comes ahead of
// the wheel and the buttons. The wheel keeps its sign.
TEST_F(PlInputFixture, MouseMotionGivesOneSummedTickThenWheelAndButtons)
{
    ASSERT_EQ(PlInputStart(20, 0), 0);
    DiTestMouseMove(2, 3);
    DiTestMouseMove(5, -1);
    DiTestMouseWheel(-120);
    DiTestMouseButton(0, true);
    DiTestMouseButton(3, true);
    auto got = Drain();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].type, PL_EV_MOUSETICK);
    EXPECT_EQ(got[0].data1, 7);
    EXPECT_EQ(got[0].data2, 2);
    EXPECT_EQ(got[1].type, PL_EV_MOUSEWHEEL);
    EXPECT_EQ(got[1].data1, -120);
    EXPECT_EQ(got[2].type, PL_EV_LBTNDOWN);
    EXPECT_EQ(got[3].type, PL_EV_EBTNDOWN);
    DiTestMouseButton(0, false);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, PL_EV_LBTNUP);
}

// Events come from changes against the last stored state, so a held button stays silent. A hat
// sends its new position as data: 0 for north, -1 once centred.
TEST_F(PlInputFixture, JoystickButtonsAndHatGiveOneEventPerChange)
{
    int j = DiTestJoystickAttach({"Stick", 4, 8, 1, false, DI_FAIL_NONE});
    ASSERT_EQ(PlInputStart(20, 0), 0);
    ASSERT_EQ(g_plJoysticks.count, 1);
    ASSERT_NE(g_plJoysticks.current, nullptr);
    EXPECT_EQ(g_plJoysticks.current->buttonCount, 8);
    EXPECT_EQ(g_plJoysticks.current->forceFeedback, 0u);
    DiTestJoystickButton(j, 3, true);
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, PL_EV_JOYBTNDOWN);
    EXPECT_EQ(got[0].data1, 3);
    EXPECT_TRUE(Drain().empty());  // held: no repeat
    DiTestJoystickButton(j, 3, false);
    DiTestJoystickHat(j, 0, 0);
    got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, PL_EV_JOYBTNUP);
    EXPECT_EQ(got[1].type, PL_EV_JOYPOV1);
    EXPECT_EQ(got[1].data1, 0);
    DiTestJoystickHat(j, 0, 0xFFFFFFFF);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[1 - 1].data1, -1);
    // Axes are read from the state record here, not from an event. The drain is there for its
    // poll, which brings -300 into the record.
    DiTestJoystickAxis(j, 0, -300);
    Drain();
    EXPECT_EQ(PlDiJoystickGetState()->lX, -300);
}

TEST_F(PlInputFixture, UnpluggedJoystickIsReportedAndGivesNoEvents)
{
    int j = DiTestJoystickAttach({"Stick", 2, 4, 0, false, DI_FAIL_NONE});
    ASSERT_EQ(PlInputStart(20, 0), 0);
    DiTestJoystickButton(j, 1, true);
    DiTestJoystickUnplug(j);
    EXPECT_TRUE(Drain().empty());
    EXPECT_NE(Log().find("Cannot Poll Joystick!\n"), std::string::npos);
    EXPECT_TRUE(Drain().empty());
    EXPECT_NE(Log().find("Joystick Lost, cannot reacquire!\n"), std::string::npos);
}

TEST_F(PlInputFixture, NoJoystickGivesMinusOneAndZeroAxes)
{
    EXPECT_EQ(PlDiJoystickStart(), -1);
    EXPECT_EQ(g_plJoysticks.current, nullptr);
    EXPECT_EQ(PlDiJoystickSelect(0), -1);
    EXPECT_EQ(PlDiJoystickAcquire(1), 0);
    const DIJOYSTATE *s = PlDiJoystickGetState();
    EXPECT_EQ(s->lX, 0);
    EXPECT_EQ(s->lY, 0);
    EXPECT_EQ(s->lRz, 0);
    ASSERT_EQ(PlInputStart(20, 0), 0);
    EXPECT_EQ(g_plJoysticks.count, 0);
}

// Three joysticks fail at different stages of set-up and must neither enter the list nor stop the
// search, so the two good ones make a count of 2.
TEST_F(PlInputFixture, FailingJoysticksAreSkippedAndButtonsCappedAt32)
{
    DiTestJoystickAttach({"Bad format", 2, 4, 0, false, DI_FAIL_FORMAT});
    DiTestJoystickAttach({"Bad objects", 2, 4, 0, false, DI_FAIL_ENUMOBJECTS});
    DiTestJoystickAttach({"Bad range", 2, 4, 0, false, DI_FAIL_RANGE});
    int good = DiTestJoystickAttach({"Many buttons", 2, 40, 0, false, DI_FAIL_NONE});
    DiTestJoystickAttach({"Second", 2, 2, 0, false, DI_FAIL_NONE});
    ASSERT_EQ(PlDiJoystickStart(), 0);
    ASSERT_EQ(g_plJoysticks.count, 2);
    EXPECT_EQ(g_plJoysticks.current, g_plJoysticks.head);
    EXPECT_EQ(g_plJoysticks.head->buttonCount, 32);
    std::string log = Log();
    EXPECT_NE(log.find("IDirectInputDevice7::SetDataFormat FAILED\n"), std::string::npos);
    EXPECT_NE(log.find("PlDiInitJoystick()::EnumObjects FAILED\n"), std::string::npos);
    EXPECT_NE(log.find("PlDiEnumJoystickObjectsProc: X Axis FAILED\n"), std::string::npos);
    // The 40 buttons are numbered 0 to 39 and the scan runs through to the last, though the count
    // stops at 32.
    EXPECT_NE(log.find("PlDiEnumDeviceObjectsProc: found Button 39\n"), std::string::npos);

    // Button 31 is the last one the state record holds.
    DiTestJoystickButton(good, 31, true);
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data1, 31);

    // Selection stays inside the list; a second start does not hold a joystick twice.
    EXPECT_EQ(PlDiJoystickSelect(2), -1);
    EXPECT_EQ(PlDiJoystickSelect(-1), -1);
    EXPECT_EQ(PlDiJoystickSelect(1), 0);
    EXPECT_EQ(g_plJoysticks.current, g_plJoysticks.head->next);
    ASSERT_EQ(PlDiJoystickStart(), 0);
    EXPECT_EQ(g_plJoysticks.count, 2);
    EXPECT_EQ(g_plJoysticks.current, g_plJoysticks.head);
    PlDiJoystickStop();
    EXPECT_EQ(g_plJoysticks.head, nullptr);
    EXPECT_EQ(g_plJoysticks.count, 0);
}

// Input is stopped here, so events come from PlEventPut alone. The 40 puts exceed the ring; those
// that don't fit are dropped, and the ones read back start at 0 without a gap.
TEST_F(PlInputFixture, RingHoldsItsCapacityAndKeepsTheOldest)
{
    PlEvent e = {};
    e.data1 = 77;
    EXPECT_EQ(PlEventGet(&e), -1);
    EXPECT_EQ(e.type, PL_EV_NOEVENT);
    EXPECT_EQ(e.data1, 77);  // other fields as they were
    for (int i = 0; i < 40; i++)
        PlEventPut(PL_EV_KEYDOWN, i, 0);
    EXPECT_EQ(g_plEventRing.count, PL_EVENT_RING_SIZE);
    auto got = Drain();
    ASSERT_EQ(got.size(), (size_t)PL_EVENT_RING_SIZE);
    for (int i = 0; i < PL_EVENT_RING_SIZE; i++)
        EXPECT_EQ(got[i].data1, i);
    EXPECT_NE(Log().find("event ring full"), std::string::npos);
    // The indices wrap.
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 17; i++)
            PlEventPut(PL_EV_KEYUP, round * 100 + i, 5);
        got = Drain();
        ASSERT_EQ(got.size(), 17u);
        EXPECT_EQ(got[16].data1, round * 100 + 16);
        EXPECT_EQ(got[16].data2, 5);
    }
    PlEventPut(PL_EV_KEYUP, 1, 0);
    PlEventQueueReset();
    EXPECT_EQ(PlEventGet(&e), -1);
}

TEST_F(PlInputFixture, EventsCarryTheTime)
{
    static uint32_t now = 1234;
    PlSetTimeFunc([]() -> uint32_t { return now; });
    PlEventPut(PL_EV_MOUSEWHEEL, 1, 0);
    now = 1300;
    PlEventPut(PL_EV_MOUSEWHEEL, 2, 0);
    // Both events are read when the clock says 1300, so the 1234 in the first shows that the time
    // is taken at the put.
    auto got = Drain();
    // Put back before the checks, as a failing ASSERT would leave the test clock in place for
    // later tests.
    PlSetTimeFunc(nullptr);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].time, 1234u);
    EXPECT_EQ(got[1].time, 1300u);
}

TEST_F(PlInputFixture, EnableWordsAndObjectFailure)
{
    PlInputEnableKeyboard = 0;
    ASSERT_EQ(PlInputStart(20, 0), 0);
    DiTestKey(0x1E, true);
    PlEvent e;
    EXPECT_EQ(PlEventGet(&e), -1);
    EXPECT_EQ(PlDiKbdAcquire(1), 0);  // not started: nothing
    PlInputStop();
    PlInputEnableKeyboard = 1;

    DiTestSetCreateResult(DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(PlDiKbdStart(), -1);
    std::string log = Log();
    EXPECT_NE(log.find("PlInitDiObject(): DirectInputCreate FAILED!\nPlInitDiObject(): old version!\n"),
              std::string::npos);
    EXPECT_NE(log.find("PlDiKbdStart()::PlInitDiObject FAILED\n"), std::string::npos);
    DiTestSetCreateResult(DI_OK);
    EXPECT_EQ(PlDiKbdStart(), 0);
    EXPECT_EQ(PlReleaseDiObject(), 0);  // the keyboard held the only use
    // PlReleaseDiObject returned the uses left. This takes one back, to stand in for the
    // keyboard's use that PlDiKbdStop gives up.
    PlInitDiObject();
    PlDiKbdStop();
}

TEST_F(PlInputFixture, RepeatedStartsKeepTheObjectUsesBalanced)
{
    DiTestJoystickAttach({"Stick", 2, 2, 0, false, DI_FAIL_NONE});
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(PlInputStart(20, 0), 0);
    EXPECT_EQ(g_plJoysticks.count, 1);
    // One use is taken and given back just to read the count. Three starts must still leave 3
    // uses, not 9.
    EXPECT_EQ(PlInitDiObject(), 0);
    EXPECT_EQ(PlReleaseDiObject(), 3);  // keyboard, mouse and the joystick list
    PlInputStop();
    EXPECT_EQ(PlInitDiObject(), 0);
    EXPECT_EQ(PlReleaseDiObject(), 0);
}

// EVENT_MAX at 29 is the last name in the table. 30 and above, and negative types, must give the
// error name instead of reading outside it.
TEST(PlEventNames, TableNamesAndError)
{
    struct Case {
        int32_t type;
        const char *name;
    } cases[] = {{0, "NOEVENT"},     {1, "NULL"},        {2, "KEYDOWN"},   {3, "KEYUP"},    {6, "LBTNDOWN"},
                 {16, "EBTNUP"},     {18, "MOUSEMOVE"},  {19, "MOUSEWHEEL"}, {20, "MOUSETICK"},
                 {21, "JOYBTNDOWN"}, {22, "JOYBTNUP"},   {23, "JOYPOV1"},  {26, "JOYPOV4"}, {27, "COMMAND"},
                 {28, "MENUITEM"},   {29, "EVENT_MAX"},  {30, "*ERROR*"},  {31, "*ERROR*"}, {-1, "*ERROR*"},
                 {1000, "*ERROR*"}};
    for (const Case &c : cases) {
        PlEvent e = {c.type, 0, 0, 0};
        EXPECT_STREQ(PlEventTypeName(&e), c.name) << c.type;
    }
}

}  // namespace
