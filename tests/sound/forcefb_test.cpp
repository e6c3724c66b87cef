// Force-feedback events on the stand-in's force-feedback test joystick: the strength scaling
// by the force level, every event's effect and log line, the stick force's rule toward the
// deflected side, the timed list, and start and stop with their log lines and the pause.
#include <string>

#include "tests/sound/ffb_fixture.h"

namespace {

using ForceFeedback = FfbFixture;

// Level 0 doubles the strength, 1 keeps it, 2 takes off a quarter, 3 halves it, and 4 or more
// gives 0. The cap of 100 applies after the scaling: 70 at level 0 becomes 140 and ends at 100,
// and 150 at level 1 ends at 100 too. A negative strength comes out as 0 even at level 0, where
// doubling would push it further down.
TEST(FFStrengthScale, ByLevelCappedAndNeverNegative)
{
    struct Case {
        int32_t s, level, expected;
    } cases[] = {
        {40, 0, 80},  {100, 0, 100}, {70, 0, 100}, {40, 1, 40},  {150, 1, 100},
        {40, 2, 30},  {100, 2, 75},  {40, 3, 20},  {100, 3, 50}, {40, 4, 0},
        {100, 9, 0},  {-20, 1, 0},   {-20, 0, 0},  {-1, 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FFStrengthScale(c.s, 100, c.level, 2), c.expected) << c.s << " at level " << c.level;
}

TEST_F(ForceFeedback, StartContinuesStopPausesAndBothLog)
{
    // The stick is attached before the platform's joystick start, so that the start finds it.
    // Nothing has called ForceFeedbackStart yet, which is the state the first stop is tried in.
    joy = DiTestJoystickAttach({"FF Stick", 4, 8, 1, true, DI_FAIL_NONE});
    ASSERT_EQ(PlDiJoystickStart(), 0);
    ForceFeedbackStop();  // not started: the device is paused, nothing is logged
    EXPECT_TRUE(DiTestJoystickPaused(joy));
    EXPECT_FALSE(Logged("Shutting down force feedback"));

    ForceFeedbackStart();
    EXPECT_FALSE(DiTestJoystickPaused(joy));
    EXPECT_EQ(g_forceFeedback.enabled, 1);
    std::string log = Log();
    size_t check = log.find("Checking force feedback configuration\n");
    ASSERT_NE(check, std::string::npos);
    EXPECT_GT(log.find("Starting up force feedback\n"), check);

    ForceFeedbackStop();
    EXPECT_TRUE(DiTestJoystickPaused(joy));
    EXPECT_EQ(g_forceFeedback.enabled, 0);
    EXPECT_TRUE(Logged("Shutting down force feedback\n"));
}

// Each event at level 2, where a strength s becomes s - s / 4 (rounded down).
TEST_F(ForceFeedback, JoltsCarryTheirScaledStrengthDirectionLengthAndLogLine)
{
    // The device values are the logged ones in finer units: percent and degrees times 100,
    // milliseconds times 1000. A gun jolt of 60 becomes 60 - 15 = 45, so the line says 45 and the
    // effect gets 4500, and its 150 ms become 150000. The missile hit differs: its effect runs 750
    // ms while its line says 150, so duration and text have to be checked apart.
    StartStick();
    g_settingsRecord.forceLevel = 2;
    struct Case {
        // A plain function pointer holds both kinds of event; the lambda without captures converts
        // to it and supplies the strength that FFJoltGun needs.
        void (*event)(void);
        LONG magnitude, direction;
        DWORD microseconds;
        const char *line;
    } cases[] = {
        {[] { FFJoltGun(60); }, 4500, 0, 150000, "Jolt(45, 0, 150) - GP\n"},
        {FFJoltMissileHit, 7500, 0, 750000, "Jolt(75, 0, 150) - Hit by missile\n"},
        {FFJoltGearDoors, 6000, 18000, 50000, "Jolt(60, 180, 50) - Gear doors\n"},
        {FFJoltWheelsHit, 7500, 0, 80000, "Jolt(75, 0, 80) - Wheels hit srf\n"},
    };
    for (const Case &c : cases) {
        // The events share one jolt slot whose start count keeps growing, so each case compares
        // with the count taken just before its own event.
        int starts = Slot(PL_FX_JOLT).starts;
        c.event();
        DiTestEffectInfo j = Slot(PL_FX_JOLT);
        EXPECT_EQ(j.starts, starts + 1) << c.line;
        EXPECT_EQ(j.constant.lMagnitude, c.magnitude) << c.line;
        EXPECT_EQ(j.direction[0], c.direction) << c.line;
        EXPECT_EQ(j.duration, c.microseconds) << c.line;
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
}

TEST_F(ForceFeedback, ArmedWeaponsBindAReflexJoltToTheTriggerAndLogIt)
{
    // At level 2 the bomb's 50 becomes 50 - 12 = 38, as the quarter is rounded down before it is
    // taken off, and the other three weapons' 100 becomes 75.
    StartStick();
    g_settingsRecord.forceLevel = 2;
    struct Case {
        void (*event)(void);
        DWORD magnitude;
        const char *line;
    } cases[] = {
        {FFArmedJoltSW, 7500, "ButtonReflexJolt(0, 75, 0, 2500) - armed SW\n"},
        {FFArmedJoltAM, 7500, "ButtonReflexJolt(0, 75, 0, 2500) - armed AM\n"},
        {FFArmedJoltMAV, 7500, "ButtonReflexJolt(0, 75, 0, 2500) - armed MAV\n"},
        {FFArmedJoltBomb, 3800, "ButtonReflexJolt(0, 38, 0, 2500) - armed bomb\n"},
    };
    for (const Case &c : cases) {
        c.event();
        // One reflex effect on button 0, in the first slot after the standard four.
        DiTestEffectInfo r = Slot(4);
        // The checks after this one read the effect's fields, which mean something only if the
        // effect exists.
        ASSERT_TRUE(r.exists) << c.line;
        EXPECT_EQ(r.triggerButton, (DWORD)DIJOFS_BUTTON(0));
        EXPECT_EQ(r.periodic.dwMagnitude, c.magnitude) << c.line;
        EXPECT_EQ(r.periodic.dwPeriod, 2000000u);  // 2.5 s to whole seconds, halves to even
        // Arming the next weapon replaces the reflex effect instead of adding one: slot 5 must
        // still be empty after each of the four.
        EXPECT_FALSE(Slot(5).exists);
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
    // The stop removes the effect from its slot, where the vibration stops below leave theirs in
    // place and just end the playing.
    FFButtonJoltStop();
    EXPECT_FALSE(Slot(4).exists);
}

TEST_F(ForceFeedback, VibrationsAndBuffetingPlayAndStop)
{
    StartStick();
    FFGunVibration();
    // This is a snapshot of the slot, so it has to be fetched again after each call that changes
    // the effect.
    DiTestEffectInfo v = Slot(PL_FX_YVIBRATION);
    EXPECT_TRUE(v.playing);
    EXPECT_EQ(v.periodic.dwMagnitude, 4000u);
    // The attack level equals the magnitude, so the gun vibration is at full strength from its
    // first moment, unlike the launch vibration below.
    EXPECT_EQ(v.envelope.dwAttackLevel, 4000u);
    EXPECT_EQ(v.periodic.dwPeriod, 66667u);  // 15 Hz
    // Gun and launch vibration share this slot. The gun's must be stopped first, or the playing
    // check after the launch call would prove nothing.
    FFGunVibrationStop();
    EXPECT_FALSE(Slot(PL_FX_YVIBRATION).playing);

    FFLaunchVibration();
    v = Slot(PL_FX_YVIBRATION);
    EXPECT_TRUE(v.playing);
    EXPECT_EQ(v.periodic.dwMagnitude, 5000u);
    EXPECT_EQ(v.envelope.dwAttackLevel, 0u);  // it grows from nothing
    EXPECT_EQ(v.periodic.dwPeriod, 50000u);   // 20 Hz
    EXPECT_EQ(FFLaunchVibrationStop(), 0);
    EXPECT_FALSE(Slot(PL_FX_YVIBRATION).playing);

    FFBuffetStart();
    EXPECT_TRUE(Slot(PL_FX_BUFFETING).playing);
    EXPECT_EQ(Slot(PL_FX_BUFFETING).periodic.dwMagnitude, 4500u);
    // The level calls set the strength of the buffeting that already plays: 14 percent is sent as
    // 1400 and 20 percent as 2000.
    FFBuffetLevel(14);
    EXPECT_EQ(Slot(PL_FX_BUFFETING).periodic.dwMagnitude, 1400u);
    FFBuffetLevelA(20);
    EXPECT_EQ(Slot(PL_FX_BUFFETING).periodic.dwMagnitude, 2000u);
    FFBuffetStop();
    EXPECT_FALSE(Slot(PL_FX_BUFFETING).playing);
}

TEST_F(ForceFeedback, LevelZeroDoublesUpToTheCapAndLevelFourSilencesEverything)
{
    StartStick();
    // The force level is read when an event runs, so changing it in the middle of a test acts on
    // the next event.
    g_settingsRecord.forceLevel = 0;
    FFGunVibration();
    // The gun vibration's 40 percent doubles to 80. The missile hit's 100 would double to 200 and
    // is capped at 100, and the buffeting's 45 becomes 90.
    EXPECT_EQ(Slot(PL_FX_YVIBRATION).periodic.dwMagnitude, 8000u);
    FFJoltMissileHit();
    EXPECT_EQ(Slot(PL_FX_JOLT).constant.lMagnitude, 10000);
    EXPECT_TRUE(Logged("Jolt(100, 0, 150) - Hit by missile\n"));
    FFBuffetStart();
    EXPECT_EQ(Slot(PL_FX_BUFFETING).periodic.dwMagnitude, 9000u);

    // At level 4 every strength is 0: what plays stops, a jolt or a force does not start.
    g_settingsRecord.forceLevel = 4;
    // The vibration and the buffeting still play from the level 0 part, so the calls below must
    // stop them. Jolts and stick forces are judged by their start counts, which must not move.
    int jolts = Slot(PL_FX_JOLT).starts, forces = Slot(PL_FX_VECTORFORCE).starts;
    FFGunVibration();
    FFBuffetStart();
    FFJoltGun(100);
    FFStickForce(100, 180);
    FFArmedJoltSW();
    EXPECT_FALSE(Slot(PL_FX_YVIBRATION).playing);
    EXPECT_FALSE(Slot(PL_FX_BUFFETING).playing);
    EXPECT_EQ(Slot(PL_FX_JOLT).starts, jolts);
    EXPECT_EQ(Slot(PL_FX_VECTORFORCE).starts, forces);
    EXPECT_EQ(Slot(4).periodic.dwMagnitude, 0u);
    // A jolt scaled to 0 is not started, but its line is still written, with the scaled strength
    // and not the one passed in.
    EXPECT_TRUE(Logged("Jolt(0, 0, 150) - GP\n"));
    EXPECT_TRUE(Logged("ButtonReflexJolt(0, 0, 0, 2500) - armed SW\n"));

    // A negative strength is none, at any level.
    g_settingsRecord.forceLevel = 0;
    FFJoltGun(-40);
    EXPECT_EQ(Slot(PL_FX_JOLT).starts, jolts);
    EXPECT_TRUE(Logged("Jolt(0, 0, 150) - GP\n"));
    // The strength must be brought up to 0 before the line is written, not just before the device
    // is called.
    EXPECT_EQ(Log().find("Jolt(-"), std::string::npos);
}

TEST_F(ForceFeedback, StickForceTowardTheDeflectedSideIsSentAtZero)
{
    // The kept value carries the direction in its sign: 60 toward 0 is kept as -60, and toward 180
    // as 60. Direction 0 is refused as soon as pitch is above 0 and direction 180 as soon as it is
    // below 0, hence the cases at 1 and -1. A centred stick takes both.
    StartStick();
    struct Case {
        int16_t pitch;
        int32_t direction;
        bool plays;
        int32_t kept;
    } cases[] = {
        {0, 0, true, -60},       {-300, 0, true, -60},  {1, 0, false, 0},
        {300, 180, true, 60},    {0, 180, true, 60},    {-1, 180, false, 0},
    };
    for (const Case &c : cases) {
        JoyControls.pitch = c.pitch;
        FFStickForce(-999, 180);  // strength 0: the kept value is reset, the device untouched
        // Counted after the reset call, so that the difference belongs to the force under test
        // alone.
        int starts = Slot(PL_FX_VECTORFORCE).starts;
        FFStickForce(60, c.direction);
        DiTestEffectInfo f = Slot(PL_FX_VECTORFORCE);
        EXPECT_EQ(f.starts, starts + (c.plays ? 1 : 0)) << c.pitch << " " << c.direction;
        // When nothing was started, the slot still holds what an earlier case sent, so its values
        // are compared just for the cases that play.
        if (c.plays) {
            EXPECT_EQ(f.constant.lMagnitude, 6000);
            EXPECT_EQ(f.direction[0], c.direction * 100);
        }
        EXPECT_EQ(g_forceFeedback.stickForce, c.kept) << c.pitch << " " << c.direction;
    }
}

TEST_F(ForceFeedback, NotStartedNothingReachesTheDeviceButJoltsStillLog)
{
    joy = DiTestJoystickAttach({"FF Stick", 4, 8, 1, true, DI_FAIL_NONE});
    // This brings up the platform's joystick with its four standard effects, but
    // ForceFeedbackStart is left out, so the events must stop short of the device.
    ASSERT_EQ(PlDiJoystickStart(), 0);
    FFGunVibration();
    FFBuffetStart();
    FFJoltWheelsHit();
    FFStickForce(50, 180);
    FFArmedJoltBomb();
    FFTimedArm(FF_TIMED_BUFFET, 30);
    ForceFeedbackTimedRun();
    for (int slot : {PL_FX_BUFFETING, PL_FX_YVIBRATION, PL_FX_JOLT, PL_FX_VECTORFORCE})
        EXPECT_EQ(Slot(slot).starts, 0) << slot;
    EXPECT_FALSE(Slot(4).exists);
    // The count stays at the standard four: arming the bomb created no reflex effect.
    EXPECT_EQ(DiTestJoystickEffectCount(joy), 4);
    EXPECT_EQ(FFTimedList[FF_TIMED_BUFFET].active, 30);  // waits for the start
    EXPECT_TRUE(Logged("Jolt(100, 0, 80) - Wheels hit srf\n"));
    EXPECT_TRUE(Logged("ButtonReflexJolt(0, 50, 0, 2500) - armed bomb\n"));
}

TEST_F(ForceFeedback, TheCatapultsVibrationStopRunsOnceAtTheNextRenderedFrame)
{
    StartStick();
    FFLaunchVibration();
    FFTimedArm(FF_TIMED_LAUNCH_VIBRATION_STOP);
    EXPECT_TRUE(Slot(PL_FX_YVIBRATION).playing);
    // A run carries out the armed entry and sets it back to 0, which is what makes an entry act
    // once.
    ForceFeedbackTimedRun();
    EXPECT_FALSE(Slot(PL_FX_YVIBRATION).playing);
    EXPECT_EQ(FFTimedList[FF_TIMED_LAUNCH_VIBRATION_STOP].active, 0);
    FFGunVibration();
    ForceFeedbackTimedRun();  // disarmed: the new vibration goes on
    EXPECT_TRUE(Slot(PL_FX_YVIBRATION).playing);

    // The buffet stop of a lift-off; the buffet entry plays at the level it is armed with.
    FFBuffetStart();
    FFTimedArm(FF_TIMED_BUFFET_STOP);
    ForceFeedbackTimedRun();
    EXPECT_FALSE(Slot(PL_FX_BUFFETING).playing);
    FFTimedArm(FF_TIMED_BUFFET, 30);
    ForceFeedbackTimedRun();
    EXPECT_TRUE(Slot(PL_FX_BUFFETING).playing);
    EXPECT_EQ(Slot(PL_FX_BUFFETING).periodic.dwMagnitude, 3000u);
    EXPECT_EQ(FFTimedList[FF_TIMED_BUFFET].active, 0);

    // The end mark cannot be armed into the list, nor an entry past it.
    FFTimedArm(FF_TIMED_BUFFET, -1);
    FFTimedArm(FF_TIMED_ENTRIES, 1);
    // An entry's active value of -1 marks the end of the list. Stored in the buffet entry it would
    // end the list early, so arming with -1 must leave the 0 that was there.
    EXPECT_EQ(FFTimedList[FF_TIMED_BUFFET].active, 0);
    // The array has one element past the real entries to hold the end mark. Had arming by that
    // index worked, the 1 would have replaced the mark.
    EXPECT_EQ(FFTimedList[FF_TIMED_ENTRIES].active, -1);
}

}  // namespace
