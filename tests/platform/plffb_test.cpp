// Force-feedback effects on a recording test joystick: the standard effects' parameters, what
// each play call sets, reflex jolts with slot reuse and the slot limit, pause and continue,
// a stick without force feedback, no joystick at all, and the error texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/plcore.h"
#include "platform/plffb.h"
#include "platform/plinput.h"
#include "shim/dinput7/dinput7_testctl.h"
#include "tests/support/test_support.h"

namespace {

// Shared set-up for the force-feedback tests. Input is stopped and the test joysticks are reset
// before and after each test, so no stick or effect carries over. A test then attaches its own
// sticks, usually through StartWith, makes PlES calls, and reads back what reached the test device
// through Slot and the DiTest counters.
struct PlFfbFixture : ::testing::Test {
    std::string logFile;
    int joy = -1;
    void SetUp() override
    {
        // A value inherited from the calling shell must not influence the run, so it is cleared
        // before input is touched.
        unsetenv("ZR4_INPUT");
        // Stopping comes before the reset, so that effects left on an earlier stick are released
        // while that stick still exists.
        PlInputStop();
        DiTestSetLiveDevices(false);
        DiTestReset();
        logFile = TestTempDir("plffb") + "/PlDebug.txt";
        PlDebugSetFile(logFile.c_str());
        PlDebugSetMask(0xFFFFFFFFu);
        PlDebugSetFlags(2);
    }
    void TearDown() override
    {
        PlInputStop();
        DiTestReset();
        PlDebugSetFlags(0);
        PlDebugSetFile("");
    }
    // The stick has to be attached before the start call, because starting is what picks the
    // joystick and creates its standard effects.
    void StartWith(bool forceFeedback)
    {
        joy = DiTestJoystickAttach({"FF Stick", 4, 8, 1, forceFeedback, DI_FAIL_NONE});
        ASSERT_EQ(PlDiJoystickStart(), 0);
    }
    // Gives a snapshot of the slot's effect at this moment. Tests call it again after a play call,
    // since a copy taken earlier does not follow later changes.
    DiTestEffectInfo Slot(int slot) { return DiTestEffectQuery(PlESGetEffect(slot)); }
    // Reads the whole file again on each call, so a search also finds lines logged earlier in the
    // same test.
    std::string Log() { return TestReadFile(logFile); }
};

TEST_F(PlFfbFixture, StandardEffectsAreCreatedWithTheirFixedParameters)
{
    StartWith(true);
    EXPECT_NE(Log().find("PlDiInitJoystickProc()::ForceFeedback device found.\n"), std::string::npos);
    // One effect for each of the four standard slots. Reflex jolts come on top of these.
    ASSERT_EQ(DiTestJoystickEffectCount(joy), 4);
    struct Case {
        int slot;
        bool sine;
        // Hundredths of a degree, as DirectInput counts them: 9000 is 90 degrees.
        LONG direction;
        // Microseconds, so 120000 is 0.12 s. The constant forces have no period, and their 0 is
        // not compared.
        DWORD period;
    } cases[] = {{PL_FX_BUFFETING, true, 9000, 120000},
                 {PL_FX_YVIBRATION, true, 0, 1000000},
                 {PL_FX_JOLT, false, 0, 0},
                 {PL_FX_VECTORFORCE, false, 0, 0}};
    for (const Case &c : cases) {
        DiTestEffectInfo i = Slot(c.slot);
        ASSERT_TRUE(i.exists) << c.slot;
        EXPECT_EQ(i.sine, c.sine);
        EXPECT_FALSE(i.playing);
        // Creating an effect downloads it once without starting it, so a later play call finds it
        // ready.
        EXPECT_EQ(i.downloads, 1);
        EXPECT_EQ(i.axes, 2u);
        EXPECT_TRUE(i.flags & DIEFF_POLAR);
        EXPECT_EQ(i.direction[0], c.direction);
        EXPECT_EQ(i.duration, INFINITE);
        EXPECT_EQ(i.gain, 10000u);
        EXPECT_EQ(i.triggerButton, DIEB_NOTRIGGER);
        EXPECT_EQ(i.samplePeriod, 0u);
        EXPECT_FALSE(i.hasEnvelope);
        // The wave type decides which parameter block is meaningful: periodic for a sine, constant
        // for a steady force.
        if (c.sine) {
            EXPECT_EQ(i.periodic.dwMagnitude, 10000u);
            EXPECT_EQ(i.periodic.dwPeriod, c.period);
        } else {
            EXPECT_EQ(i.constant.lMagnitude, 10000);
        }
    }
    // Reflex jolts use slots 4 to 9, which are empty until a button asks for one. Slot 10 is one
    // past the last and also gives null.
    EXPECT_EQ(PlESGetEffect(4), nullptr);
    EXPECT_EQ(PlESGetEffect(10), nullptr);
    EXPECT_EQ(PlESCreateBuffeting(g_plJoysticks.current), -1);  // slot occupied
}

TEST_F(PlFfbFixture, PlayCallsCarryTheirParameters)
{
    StartWith(true);
    // Strength is a percentage scaled by 100, so 45 becomes 4500 of DirectInput's 10000. The
    // period keeps its creation value.
    PlESBuffeting(45);
    DiTestEffectInfo b = Slot(PL_FX_BUFFETING);
    EXPECT_TRUE(b.playing);
    EXPECT_EQ(b.periodic.dwMagnitude, 4500u);
    EXPECT_EQ(b.periodic.dwPeriod, 120000u);
    // Strength 0 stops the effect instead of playing it at no force.
    PlESBuffeting(0);
    EXPECT_FALSE(Slot(PL_FX_BUFFETING).playing);

    // Start level, end level and frequency: 0 % gives attack level 0, 50 % gives magnitude and
    // fade level 5000, and 20 Hz gives a period of 1000000 / 20 = 50000 microseconds. The attack
    // time of 3000000 makes the rise last 3 s.
    PlESYVibration(0, 50, 20);
    DiTestEffectInfo v = Slot(PL_FX_YVIBRATION);
    EXPECT_TRUE(v.playing);
    EXPECT_EQ(v.periodic.dwMagnitude, 5000u);
    EXPECT_EQ(v.periodic.dwPeriod, 50000u);
    ASSERT_TRUE(v.hasEnvelope);
    EXPECT_EQ(v.envelope.dwAttackLevel, 0u);
    EXPECT_EQ(v.envelope.dwAttackTime, 3000000u);
    EXPECT_EQ(v.envelope.dwFadeLevel, 5000u);
    EXPECT_EQ(v.envelope.dwFadeTime, 0u);
    // 1000000 / 15 is 66666.67, so cutting off the fraction would give 66666 here.
    PlESYVibration(20, 40, 15);
    EXPECT_EQ(Slot(PL_FX_YVIBRATION).periodic.dwPeriod, 66667u);  // rounded to nearest
    PlESYVibration(20, 40, 0);  // no period: nothing changes
    EXPECT_EQ(Slot(PL_FX_YVIBRATION).periodic.dwPeriod, 66667u);
    // Both levels at 0 stop the vibration, even with a usable frequency.
    PlESYVibration(0, 0, 15);
    EXPECT_FALSE(Slot(PL_FX_YVIBRATION).playing);

    // Percent, degrees and seconds become device units: 100 to 10000, 180 to 18000, and 0.05 s to
    // 50000 microseconds.
    PlESJolt(100, 180, 0.05);
    DiTestEffectInfo jo = Slot(PL_FX_JOLT);
    EXPECT_TRUE(jo.playing);
    EXPECT_EQ(jo.constant.lMagnitude, 10000);
    EXPECT_EQ(jo.direction[0], 18000);
    EXPECT_EQ(jo.duration, 50000u);
    // The start count is kept because the playing flag cannot show whether the jolt was started a
    // second time.
    int starts = jo.starts;
    PlESJolt(0, 90, 1.0);
    EXPECT_EQ(Slot(PL_FX_JOLT).starts, starts);

    PlESVectorForce(60, 180);
    DiTestEffectInfo f = Slot(PL_FX_VECTORFORCE);
    EXPECT_TRUE(f.playing);
    EXPECT_EQ(f.constant.lMagnitude, 6000);
    EXPECT_EQ(f.direction[0], 18000);
    PlESVectorForce(0, 0);  // a running force goes on unchanged
    f = Slot(PL_FX_VECTORFORCE);
    EXPECT_TRUE(f.playing);
    EXPECT_EQ(f.constant.lMagnitude, 6000);

    // Pause and continue; plays while paused still change parameters.
    PlESPauseAll();
    EXPECT_TRUE(DiTestJoystickPaused(joy));
    PlESBuffeting(10);
    EXPECT_EQ(Slot(PL_FX_BUFFETING).periodic.dwMagnitude, 1000u);
    PlESContinueAll();
    EXPECT_FALSE(DiTestJoystickPaused(joy));
}

TEST_F(PlFfbFixture, ReflexJoltsReuseTheirSlotAndRunOutAfterSix)
{
    StartWith(true);
    // Button 2, 50 %, 90 degrees, 2.5 s. The first reflex jolt lands in slot 4, right after the
    // standard effects.
    ASSERT_EQ(PlESButtonReflexJolt(2, 50, 90, 2.5), 0);
    DiTestEffectInfo r = Slot(4);
    ASSERT_TRUE(r.exists);
    EXPECT_TRUE(r.sine);
    EXPECT_FALSE(r.playing);  // started by the trigger button
    EXPECT_EQ(r.periodic.dwMagnitude, 5000u);
    // The offset equals the magnitude, so the sine swings between 0 and 10000 and never pulls the
    // opposite way.
    EXPECT_EQ(r.periodic.lOffset, 5000);
    EXPECT_EQ(r.periodic.dwPeriod, 2000000u);  // 2.5 s rounds to even
    EXPECT_EQ(r.direction[0], 9000);
    // This is the button's byte offset in DirectInput's joystick state, where the buttons begin at
    // 48: 48 + 2 = 50. It matches the strength of 50 only by coincidence.
    EXPECT_EQ(r.triggerButton, 50u);
    EXPECT_EQ(r.duration, INFINITE);
    // The device itself starts the effect when the button goes down; no play call is involved.
    DiTestJoystickButton(joy, 2, true);
    EXPECT_TRUE(Slot(4).playing);

    ASSERT_EQ(PlESButtonReflexJolt(2, 30, 0, 3.5), 0);  // the same button: the same slot
    EXPECT_EQ(Slot(4).periodic.dwMagnitude, 3000u);
    // 3.5 s goes up to 4 while 2.5 s went down to 2, which tells rounding to even apart from
    // rounding halves up.
    EXPECT_EQ(Slot(4).periodic.dwPeriod, 4000000u);
    EXPECT_EQ(DiTestJoystickEffectCount(joy), 5);
    // Buttons 3 to 7 take slots 5 to 9, and with button 2 in slot 4 all six are in use.
    for (int b = 3; b <= 7; b++)
        EXPECT_EQ(PlESButtonReflexJolt(b, 20, 0, 1.0), 0) << b;
    EXPECT_EQ(PlESButtonReflexJolt(0, 20, 0, 1.0), -1);  // the seventh button: no slot
    EXPECT_EQ(PlESButtonReflexJolt(1, 20, 0, -0.5), -1);  // negative duration

    // The return value is the slot that was freed. Buttons 2, 3, 4 and 5 went into slots 4, 5, 6
    // and 7.
    EXPECT_EQ(PlESButtonReflexJoltStop(5), 7);
    EXPECT_EQ(PlESGetEffect(7), nullptr);
    EXPECT_EQ(PlESButtonReflexJoltStop(0), 7);  // none: the first empty slot
    EXPECT_EQ(PlESButtonReflexJolt(0, 20, 0, 1.0), 0);
    // Button 0 has just filled slot 7 again, so button 1 has neither a slot of its own nor an
    // empty one to report.
    EXPECT_EQ(PlESButtonReflexJoltStop(1), PL_FX_NO_SLOT);

    // Input stop releases every effect of the joystick.
    PlInputStop();
    EXPECT_EQ(DiTestJoystickEffectCount(joy), 0);
    // All slots are empty now, yet the first empty one is not reported, because no joystick is
    // loaded.
    EXPECT_EQ(PlESButtonReflexJoltStop(0), PL_FX_NO_SLOT);
}

TEST_F(PlFfbFixture, SelectingAnotherJoystickMovesTheEffects)
{
    int first = DiTestJoystickAttach({"One", 2, 4, 0, true, DI_FAIL_NONE});
    int second = DiTestJoystickAttach({"Two", 2, 4, 0, true, DI_FAIL_NONE});
    ASSERT_EQ(PlDiJoystickStart(), 0);
    // Goes to the first attached stick, which is current after the start: four standard effects
    // plus this one make five.
    PlESButtonReflexJolt(1, 20, 0, 1.0);
    EXPECT_EQ(DiTestJoystickEffectCount(first), 5);
    ASSERT_EQ(PlDiJoystickSelect(1), 0);
    EXPECT_EQ(DiTestJoystickEffectCount(first), 0);
    // The new stick gets its own four standard effects. The reflex jolt is released with the old
    // stick and is not carried over.
    EXPECT_EQ(DiTestJoystickEffectCount(second), 4);
}

TEST_F(PlFfbFixture, StickWithoutForceFeedbackIgnoresPlays)
{
    StartWith(false);
    EXPECT_EQ(DiTestJoystickEffectCount(joy), 0);
    PlESBuffeting(50);
    PlESYVibration(0, 50, 20);
    PlESJolt(100, 0, 0.1);
    PlESVectorForce(50, 0);
    PlESPauseAll();
    EXPECT_FALSE(DiTestJoystickPaused(joy));
    // Neither the start nor the play calls tried to create an effect on this stick.
    EXPECT_EQ(DiTestJoystickCreateEffectCalls(joy), 0);
    // Unlike the plays above, a reflex jolt creates its effect at the moment of the call, so the
    // request does reach the device.
    EXPECT_EQ(PlESButtonReflexJolt(1, 50, 0, 1.0), -1);
    EXPECT_EQ(DiTestJoystickCreateEffectCalls(joy), 1);  // asked, and refused
    EXPECT_NE(Log().find("Force Feedback Device Not Registered.  PlESButtonReflexJolt\r\n"), std::string::npos);
}

TEST_F(PlFfbFixture, NoJoystickAndErrorTexts)
{
    // No stick is attached in this test, so the call fails before any device is involved and logs
    // its own message.
    EXPECT_EQ(PlESButtonReflexJolt(1, 50, 0, 1.0), -1);
    EXPECT_NE(Log().find("No joystick loaded. PlESButtonReflexJolt()\n"), std::string::npos);
    EXPECT_EQ(PlESButtonReflexJoltStop(1), PL_FX_NO_SLOT);
    PlESBuffeting(50);  // nothing to play on
    EXPECT_EQ(PlESGetEffect(0), nullptr);

    struct Case {
        HRESULT hr;
        // Each text ends in two spaces, because the function name is appended directly to it.
        const char *text;
    } cases[] = {{DIERR_DEVICENOTREG, "Force Feedback Device Not Registered.  "},
                 {DIERR_DEVICEFULL, "Force Feedback Joystick Full.  "},
                 {DIERR_INCOMPLETEEFFECT, "Incomplete effect.  "},
                 {DIERR_EFFECTPLAYING, "Effect already playing.  "},
                 {DIERR_NOTINITIALIZED, "Parameters/Device not initialized.  "},
                 {DIERR_INPUTLOST, "Input device lost.  "},
                 {DIERR_INVALIDPARAM, "Invalid Parameters when creating effects.  "},
                 {DIERR_GENERIC, "Generic Error, undetermined.  "}};
    for (const Case &c : cases) {
        PlESErrorText("Fn", c.hr);
        EXPECT_NE(Log().find(std::string(c.text) + "Fn\r\n"), std::string::npos) << c.text;
    }
    std::string before = Log();
    // Without a function name nothing is logged at all, so the whole log has to stay the same.
    PlESErrorText(nullptr, DIERR_GENERIC);
    EXPECT_EQ(Log(), before);
}

}  // namespace
