// Simulator clock: stalls, pause, time acceleration, the time-of-day wrap, the frame factor
// and long runs, all on a fake time source.
#include <gtest/gtest.h>

#include "app/clockupdate.h"
#include "app/gameflow.h"
#include "cockpit/keycommand.h"
#include "core/framestate.h"
#include "core/keylatches.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "platform/plcore.h"
#include "sim/simloop.h"

// Drives the simulator clock from a millisecond counter that the tests advance by hand, so elapsed
// times are exact and hours pass in moments. Step is the usual path: it moves the fake time, runs
// SimClockUpdate and then FrameRateMeter, as one frame. The clock, the pause and exit flags and
// the flow counters are globals, so SetUp puts the ones that matter into a known state before a
// test changes them.
static uint32_t s_fakeMs;
static uint32_t FakeTime(void) { return s_fakeMs; }

class SimClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimClockInit();
        s_fakeMs = 1000;
        PlSetTimeFunc(FakeTime);
        SimPaused = 0;
        SimExitCode = 0;
        WorldBehindScreens = 0;
        TimeAccelerationLevel = 0;
        FastTimeOfDayMode = 0;
        FlightBits = 0;
        // Without this the first update would measure from a tick unrelated to the fake time.
        SimClock.tickPrevious = s_fakeMs;
        SimClockUpdate();  // the first updates only fix the start
        Step(10);
    }
    void TearDown() override
    {
        // The real time source comes back before the clock is set up again, so later tests do not
        // read the frozen counter.
        PlSetTimeFunc(nullptr);
        SimClockInit();
    }
    void Step(uint32_t ms, int frames = 1)
    {
        for (int i = 0; i < frames; i++) {
            s_fakeMs += ms;
            SimClockUpdate();
            FrameRateMeter();
        }
    }
};

TEST_F(SimClockTest, StallAddsNothingAndStartsRecovery)
{
    Step(100);
    double before = SimClock.simTimeUs;
    KeyModifierLatches.ctrl = 1;
    // 500 ms is the shortest frame taken as a stall; the 499 ms step at the end of the test still
    // counts in full.
    Step(500);
    EXPECT_EQ(SimClock.simTimeUs, before);
    EXPECT_EQ(SimClock.stallCountdown, CLOCK_STALL_FRAMES);
    Step(20);
    EXPECT_EQ(KeyModifierLatches.ctrl, 0);  // recovery clears the latches
    EXPECT_EQ(SimClock.stallCountdown, CLOCK_STALL_FRAMES - 1);
    EXPECT_DOUBLE_EQ(SimClock.simTimeUs, before + 20000.0);
    // With the step above this makes 21 frames of 20 ms, the factor in the last sum.
    Step(20, 20);
    EXPECT_EQ(SimClock.stallCountdown, 0);
    // 499 ms is still a frame.
    Step(499);
    EXPECT_DOUBLE_EQ(SimClock.simTimeUs, before + 20000.0 * 21 + 499000.0);
}

TEST_F(SimClockTest, PauseFreezesSimulationButNotTheFlowSeconds)
{
    Step(100, 10);
    SimPaused = 1;
    double sim = SimClock.simTimeUs, tod = SimClock.timeOfDayUs;
    int32_t halves = SimClock.halves;
    FlowSecondsLeft = 10;
    FlowSecondsRunning = 10;
    // 30 x 100 ms takes FlowSecondsLeft from 10 to 7, while FlowSecondsRunning stays at 10 because
    // it stops with the pause.
    Step(100, 30);  // three wall-clock seconds
    EXPECT_EQ(SimClock.simTimeUs, sim);
    EXPECT_EQ(SimClock.timeOfDayUs, tod);
    EXPECT_EQ(SimClock.halves, halves);
    EXPECT_EQ(FlowSecondsLeft, 7);
    EXPECT_EQ(FlowSecondsRunning, 10);
    SimPaused = 0;
    Step(100);
    // Only the new 100 ms frame is added; the three paused seconds are not caught up.
    EXPECT_DOUBLE_EQ(SimClock.simTimeUs, sim + 100000.0);
}

TEST_F(SimClockTest, ExitCodeStopsTimeOnlyWithoutWorldBehindScreens)
{
    Step(100);
    SimExitCode = 2;
    double sim = SimClock.simTimeUs;
    Step(100);
    EXPECT_EQ(SimClock.simTimeUs, sim);
    WorldBehindScreens = 1;
    Step(100);
    EXPECT_DOUBLE_EQ(SimClock.simTimeUs, sim + 100000.0);
}

TEST_F(SimClockTest, TimeAccelerationMultipliesTheDelta)
{
    TimeAccelerationLevel = 3;
    Step(50);
    // Level 3 multiplies by four: 50 ms becomes 200000 us, or two tenths. The total is the same
    // figure, so the steps in SetUp left simulation time at zero.
    EXPECT_DOUBLE_EQ(SimClock.frameDeltaUs, 200000.0);
    EXPECT_DOUBLE_EQ(SimClock.simTimeUs, 200000.0);
    EXPECT_EQ(SimClock.tenths, 2);
}

TEST_F(SimClockTest, TimeOfDayWrapsAtMidnight)
{
    SimClockSetSeconds(86399);
    Step(100, 4);
    EXPECT_EQ(SimClock.timeOfDaySeconds, 86399);
    // 0.4 s and then 0.6 s complete the last second of the day, so 86400 becomes 0 with almost
    // nothing left over.
    Step(100, 6);
    EXPECT_EQ(SimClock.timeOfDaySeconds, 0);
    EXPECT_LT(SimClock.timeOfDayUs, 1000.0);
    Step(100, 20);
    EXPECT_EQ(SimClock.timeOfDaySeconds, 2);
    SplitClockHms();
    EXPECT_EQ(SimClock.hours, 0);
    EXPECT_EQ(SimClock.seconds, 2);
    SimClockSetSeconds(13 * 3600 + 25 * 60 + 7);
    // Runs an update with no time elapsed, so the split sees exactly 13:25:07.
    Step(0);
    SplitClockHms();
    EXPECT_EQ(SimClock.hours, 13);
    EXPECT_EQ(SimClock.minutes, 25);
    EXPECT_EQ(SimClock.seconds, 7);
    EXPECT_EQ(SimClock.totalMinutes, 13 * 60 + 25);
}

TEST_F(SimClockTest, FrameFactorFollowsTheFrameRate)
{
    EXPECT_EQ(FrameFactor16, 65535);  // one nominal frame before any measure
    s_fakeMs += 1;                    // 15 frames a second: 66.67 ms a frame
    // Three frames take 66 + 66 + 67 = 199 ms, a mean of 66.33 ms. That is about 0.995 of a
    // nominal frame, inside both tolerances.
    for (int i = 0; i < 60; i++) Step(i % 3 == 2 ? 67 : 66);
    EXPECT_NEAR(SimClock.frameFactor, 1.0, 0.01);
    EXPECT_NEAR(FrameFactor16, 65535, 700);
    // 33 + 33 + 34 ms is 100 ms for three frames: half the nominal frame time and 3000 in
    // hundredths of a frame per second.
    for (int i = 0; i < 40; i++) Step(i % 3 == 2 ? 34 : 33);  // 30 frames a second
    EXPECT_NEAR(SimClock.frameFactor, 0.5, 0.01);
    EXPECT_NEAR(SimClock.framesPerSecond100, 3000, 50);
}

TEST_F(SimClockTest, ExactFifteenFramesGiveOneNominalFrame)
{
    Step(0);
    SimClockState &c = SimClock;
    // Feed the meter exact 66,666.67 us frames.
    for (int i = 0; i < 40; i++) {
        // The clock is advanced directly because the fake time source holds whole milliseconds and
        // cannot express a fifteenth of a second.
        c.clockUs += 1000000.0 / 15.0;
        FrameRateMeter();
    }
    EXPECT_EQ(FrameFactor16, 65535);
    EXPECT_EQ(c.inverseFrameFactor16, 65535);
}

TEST_F(SimClockTest, NoJumpAfterThreeHours)
{
    FlightBits = FLIGHT_BIT_RUNNING;
    // Three hours and a bit in 400 ms frames: past the 32-bit microsecond range.
    double lastClock = 0, lastSim = 0;
    int32_t lastTenths = 0;
    // 11400 s in 0.4 s frames is 28500 frames. A 32-bit microsecond count wraps after about 4295
    // s, so the run passes that point twice. 400 ms also stays below the stall limit.
    int frames = (3 * 3600 + 600) * 1000 / 400;
    for (int i = 0; i < frames; i++) {
        Step(400);
        ASSERT_GE(SimClock.clockUs, lastClock) << "frame " << i;
        ASSERT_GT(SimClock.simTimeUs, lastSim) << "frame " << i;
        ASSERT_GE(SimClock.tenths, lastTenths);
        lastClock = SimClock.clockUs;
        lastSim = SimClock.simTimeUs;
        lastTenths = SimClock.tenths;
    }
    EXPECT_EQ(SimClock.simSeconds, 3 * 3600 + 600);
    EXPECT_EQ(SimClock.flightSeconds, 3 * 3600 + 600);
    EXPECT_DOUBLE_EQ(SimClock.frameDeltaUs, 400000.0);
    EXPECT_NEAR(SimClock.framesPerSecond100, 250, 5);
}

TEST_F(SimClockTest, SecondsSetTheOnceASecondFlagsAndDeadlines)
{
    SimClock.onceASecond[0] = SimClock.onceASecond[1] = 0;
    Step(100, 6);
    EXPECT_EQ(SimClock.simSeconds, 1);  // 0.6 s rounds to 1
    EXPECT_EQ(SimClock.onceASecond[0], 1);
    EXPECT_EQ(SimClock.onceASecond[1], 1);
    EXPECT_EQ(ClockTimeoutIn4(), SimClock.halves + 4);
    EXPECT_EQ(ClockTimeoutIn(7), SimClock.halves + 7);
    int32_t out = 0;
    ClockSecondsPlus(&out, 5);
    // simSeconds is 1 here, and 1 + 5 = 6.
    EXPECT_EQ(out, 6);
    EXPECT_GT(SimClock.ticks60, 30);
    SimClockReset();
    EXPECT_EQ(SimClock.simSeconds, 0);
    EXPECT_EQ(SimClock.tenthThreshold, CLOCK_TENTH_US);
}

TEST_F(SimClockTest, FastTimeOfDayAddsTwentyFourSecondsATick)
{
    SimClockSetSeconds(1000);
    FastTimeOfDayMode = 1;
    Step(17);  // one 60 Hz tick
    EXPECT_EQ(SimClock.timeOfDaySeconds, 1024);
    SimClockSetSeconds(86390);
    Step(17);
    // 86390 + 24 would be 14 s past midnight, but the fast mode restarts the day at 0 and drops
    // the excess.
    EXPECT_EQ(SimClock.timeOfDaySeconds, 0);
}
