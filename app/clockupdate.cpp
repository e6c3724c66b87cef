// Simulator clock update: turns the platform's millisecond tick into the frame's clock, the
// simulation time and the time of day, and advances the counters derived from them.
#include "app/clockupdate.h"

#include <cmath>
#include <cstdint>

#include "app/gameflow.h"
#include "app/input.h"
#include "cockpit/keycommand.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/keylatches.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "net/netgame.h"
#include "platform/plcore.h"
#include "sim/simloop.h"

// Round to nearest under the current rounding mode, in 64 bits: the simulation microseconds
// pass the 32-bit range after 35 minutes.
static int64_t RoundToInt64(double v) { return (int64_t)std::nearbyint(v); }

void SimClockUpdate(void)
{
    SimClockState &c = SimClock;

    // 1-3: a frame of half a second or more (loading, a moved window, a debugger) adds
    // nothing, and the following frames drop the input that piled up meanwhile.
    c.tickNow = PlTimeNow();
    uint32_t d = c.tickNow - c.tickPrevious;
    if (d < (uint32_t)CLOCK_STALL_MS) {
        c.elapsedMs += d;
        if (c.stallCountdown > 0) {
            EventQueueFlush();
            KeyModifierLatches.ctrl = 0;
            KeyModifierLatches.alt = 0;
            KeyModifierLatches.shiftLeft = 0;
            c.stallCountdown--;
        }
    } else {
        c.stallCountdown = CLOCK_STALL_FRAMES;
    }
    c.tickPrevious = c.tickNow;

    // 4: the clock only grows; 64 bits leave no wrap to account for.
    c.elapsedUs = c.elapsedMs * 1000u;
    c.clockUs = (double)c.elapsedUs;

    // 5: wall-clock seconds drive the flow's countdowns (the running one only while not paused).
    int32_t real = (int32_t)RoundToInt64(c.clockUs / 1000000.0);
    if (real != c.realSeconds) {
        c.realSeconds = real;
        // Countdowns stay below zero once there instead of wrapping to a long wait.
        if (FlowSecondsLeft > INT8_MIN) FlowSecondsLeft--;
        if (FlowSecondsLeftLong > INT16_MIN) FlowSecondsLeftLong--;
        if (SimPaused == 0 && FlowSecondsRunning > INT8_MIN) FlowSecondsRunning--;
        // Seconds since the host's last join message; its handlers set it back to 0.
        if (NetFlowFlags.hostSilenceSeconds < INT32_MAX) NetFlowFlags.hostSilenceSeconds++;
    }

    // 6-8
    if (c.lastClockUs == 0.0) c.lastClockUs = c.clockUs;
    if (SimPaused != 0 || (WorldBehindScreens == 0 && SimExitCode != 0))
        c.frameDeltaUs = 0.0;
    else
        c.frameDeltaUs = c.clockUs - c.lastClockUs;
    c.lastClockUs = c.clockUs;
    c.frameDeltaUs *= (double)(TimeAccelerationLevel + 1);

    // 9
    if (c.simTimeUs < 0.0) {
        DebugErrorCount();
        c.simTimeUs = 0.0;
    }
    c.simTimeUs += c.frameDeltaUs;
    c.timeOfDayUs += c.frameDeltaUs;
    while (c.timeOfDayUs >= (double)CLOCK_US_PER_DAY) c.timeOfDayUs -= (double)CLOCK_US_PER_DAY;
    c.timeOfDaySeconds = (int32_t)RoundToInt64(c.timeOfDayUs / 1000000.0);
    TimeOfDaySeconds = (uint32_t)c.timeOfDaySeconds;
    FastTimeActive = FastTimeOfDayMode;

    // 10
    c.simTimeUsInt = RoundToInt64(c.simTimeUs);
    c.simTimeMs = (int32_t)RoundToInt64(c.simTimeUs / 1000.0);
    c.stampMs = c.simTimeMs - c.stampBaseMs;
    c.stamp60ths = (int32_t)((int64_t)c.stampMs * 60 / 1000);

    // 11: 60 Hz ticks; in the fast time-of-day mode a day passes in one minute of play.
    int32_t t60 = (int32_t)RoundToInt64(c.simTimeUs / (1000000.0 / 60.0));
    if (t60 != c.ticks60) {
        c.ticks60 = t60;
        for (int32_t &counter : c.tickCounters60) counter++;
        if (FastTimeOfDayMode && SimPaused == 0) {
            int32_t s = c.timeOfDaySeconds + 24;
            if (s >= 86400) s = 0;
            c.timeOfDaySeconds = s;
            TimeOfDaySeconds = (uint32_t)s;
            SimClockSetSeconds(s);
        }
    }

    // 12
    c.tenths = (int32_t)RoundToInt64(c.simTimeUs / 100000.0);
    c.fifths = (int32_t)RoundToInt64(c.simTimeUs / 200000.0);
    c.halves = (int32_t)RoundToInt64(c.simTimeUs / 500000.0);

    // 13
    if (c.tenthThreshold < c.simTimeUsInt) {
        c.tenthThreshold = c.simTimeUsInt + CLOCK_TENTH_US;
        c.tenthCount++;
    }

    // 14-15
    int32_t s = (int32_t)RoundToInt64(c.simTimeUs / 1000000.0);
    if (s != c.lastSimSecondSeen) {
        c.lastSimSecondSeen = s;
        c.secondCounters[0]++;
        c.secondCounters[1]++;
    }
    if (s != c.simSeconds) {
        c.simSeconds = s;
        if (FlightBits & FLIGHT_BIT_RUNNING) c.flightSeconds++;
        int32_t r = c.tenthCount % 10;
        c.tenthCount -= r;
        if (r >= 5) c.tenthCount += 10;
        c.onceASecond[0] = 1;
        c.onceASecond[1] = 1;
    }
}

void TimeConstantsInit(void)
{
    SimClock.keyOptionCopy = KeyOptionByte;
    SimClock.angleConstant = 954437;
}

void MeasureCpuSpeed(void)
{
    SimClock.tickCounters60[0] = 0;
    SimClock.measuredSpeed = 0;
    DetailLevelSet(1);
}
