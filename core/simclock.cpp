// Simulator clock record, the frame-rate meter and the deadline helpers.
#include "core/simclock.h"

#include <cstring>

#include "core/framestate.h"
#include "core/vecmath.h"

// Keeps one shared clock record and fills in its derived parts. Loading sets the start values, a
// flight start clears the simulation counters, and the meter turns the gap between two clockUs
// readings into a smoothed frame factor. Deadlines and the hours, minutes and seconds split work
// from counters already in the record, so those must be current before the calls.
SimClockState SimClock;

// The record's load state also applies to the static initialiser of a fresh process.
static const struct SimClockLoad {
    SimClockLoad() { SimClockInit(); }
} s_load;

void SimClockInit(void)
{
    std::memset(&SimClock, 0, sizeof SimClock);
    SimClock.tenthThreshold = CLOCK_TENTH_US;
    SimClock.frameFactor = 1.0;
    SimClock.inverseFrameFactor16 = 65535;
    FrameFactor16 = 65535;
}

void SimClockReset(void)
{
    SimClock.simTimeUsInt = 0;
    SimClock.simTimeMs = 0;
    SimClock.ticks60 = 0;
    SimClock.tenths = 0;
    SimClock.fifths = 0;
    SimClock.halves = 0;
    SimClock.simSeconds = 0;
    SimClock.tenthCount = 0;
    SimClock.tenthThreshold = CLOCK_TENTH_US;
}

void SimClockSetSeconds(int32_t seconds)
{
    SimClock.timeOfDayUs = (double)seconds * 1000000.0;
}

void FrameRateMeter(void)
{
    SimClockState &c = SimClock;
    c.meterFrames += 1.0;
    // Zero means no earlier reading, so this call only sets the starting point and frameFactor
    // keeps its value.
    if (c.meterLastClock == 0.0) {
        c.meterWindowStart = c.meterLastClock = c.clockUs;
        c.meterFrames = 0.0;
        return;
    }
    double dt = c.clockUs - c.meterLastClock;
    // Two calls on the same clock value would otherwise divide by zero below.
    if (dt == 0.0) dt = 10.0;
    double fps = 1000000.0 / dt;
    double raw = 15.0 / fps;
    // At 60 frames a second raw is 0.25, so a factor of 1.0 moves to 0.625 and then to 0.4375.
    c.frameFactor = (raw + c.frameFactor) / 2.0;
    FrameFactor16 = FloatToInt(c.frameFactor * 65535.0);
    c.inverseFrameFactor16 = FloatToInt((1.0 / c.frameFactor) * 65535.0);
    c.meterLastClock = c.clockUs;
    double window = c.clockUs - c.meterWindowStart;
    if (window >= 500000.0) {
        c.framesPerSecond100 = FloatToInt(c.meterFrames / window * 100000000.0);
        c.meterWindowStart = c.clockUs;
        c.meterFrames = 0.0;
    }
}

int32_t ClockTimeoutIn4(void)
{
    SimClock.pageDeadline = SimClock.halves + 4;
    return SimClock.pageDeadline;
}

int32_t ClockTimeoutIn(int32_t n)
{
    SimClock.cueDeadline = SimClock.halves + n;
    return SimClock.cueDeadline;
}

void ClockSecondsPlus(int32_t *out, int32_t n)
{
    if (out) *out = SimClock.simSeconds + n;
}

// Reads timeOfDaySeconds, which SimClockSetSeconds does not touch. 3,725 seconds gives 62 total
// minutes, split into 1 hour, 2 minutes and 5 seconds.
void SplitClockHms(void)
{
    int32_t s = SimClock.timeOfDaySeconds;
    if (s < 0) s = 0;
    int32_t total = s / 60;
    SimClock.totalMinutes = (uint16_t)total;
    SimClock.seconds = (uint16_t)(s % 60);
    SimClock.hours = (uint16_t)(total / 60);
    SimClock.minutes = (uint16_t)(total % 60);
    ClockHours = SimClock.hours;
}
