// Frame pacing: one schedule of frame starts, kept at the display's rate (or the fixed step of
// a paced test run), and a wait on the monotonic clock until each start. A frame that runs
// late starts the schedule again from now, so a slow frame is never followed by a burst of
// unpaced ones; only ZR4_PACE keeps its absolute schedule, because peers in a network test
// must see real time.
#include "shim/win32/win32_pace.h"

#include <ctime>

#include "shim/win32/win32_testctl.h"

static int64_t RealNowMicros(void)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

static void RealWaitUntilMicros(int64_t deadline)
{
    timespec ts;
    ts.tv_sec = (time_t)(deadline / 1000000);
    ts.tv_nsec = (long)(deadline % 1000000) * 1000;
    // A signal (SIGINT, SIGTERM) ends the wait early: the next pass posts the close at once.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

static const Win32PaceClock kRealClock = {RealNowMicros, RealWaitUntilMicros};

struct PaceState {
    Win32PaceClock clock = kRealClock;
    bool started = false;
    int64_t base = 0;        // start of frame 0 of the current schedule
    int64_t frames = 0;      // frames since the base
    int64_t periodNum = 0;   // the period is periodNum / periodDen microseconds
    int64_t periodDen = 1;
    int64_t lastPass = 0;    // time of the previous pass
    bool presentedInSync = false;
};
static PaceState s_pace;

enum : int { kDefaultRate = 60, kLowestRate = 20, kHighestRate = 500 };

// The period as a fraction of microseconds (1,000,000 / rate for a display rate), so that
// frame k's start is exact and never drifts early through rounding.
static void PeriodNow(int64_t *num, int64_t *den)
{
    const Win32TestControls *tc = Win32GetTestControls();
    if (tc->frameMs > 0) {
        *num = tc->pace ? tc->frameMs * 1000 : 0;
        *den = 1;
        return;
    }
    int rate = Win32DisplayRefreshRate();
    if (rate < kLowestRate || rate > kHighestRate)
        rate = kDefaultRate;
    *num = 1000000;
    *den = rate;
}

int64_t Win32PacePeriodMicros(void)
{
    int64_t num, den;
    PeriodNow(&num, &den);
    return num / den;
}

// Start of frame k of the schedule, rounded up to the microsecond.
static int64_t FrameStart(const PaceState &s, int64_t k)
{
    return s.base + (k * s.periodNum + s.periodDen - 1) / s.periodDen;
}

void Win32PaceReset(void)
{
    s_pace.started = false;
    s_pace.presentedInSync = false;
}

void Win32PaceClockSet(const Win32PaceClock *clock)
{
    s_pace.clock = clock ? *clock : kRealClock;
    Win32PaceReset();
}

void Win32FramePresentedInSync(void) { s_pace.presentedInSync = true; }

void Win32FramePace(void)
{
    PaceState &s = s_pace;
    int64_t num, den;
    PeriodNow(&num, &den);
    bool synced = s.presentedInSync;
    s.presentedInSync = false;
    int64_t now = s.clock.nowMicros();
    if (num <= 0) {
        s.started = false;
        return;
    }
    const bool absolute = Win32GetTestControls()->frameMs > 0;  // ZR4_PACE keeps wall time
    if (!s.started || num != s.periodNum || den != s.periodDen) {
        s.started = true;
        s.periodNum = num;
        s.periodDen = den;
        s.base = now;
        s.frames = 0;
        s.lastPass = now;
        return;
    }
    // A present that waited for the display has paced this frame already. Only a wait that
    // took most of a period counts as one: a driver that claims to wait and does not is
    // paced here like any other.
    if (synced && !absolute && (now - s.lastPass) * 4 * den >= 3 * num) {
        s.base = now;
        s.frames = 0;
        s.lastPass = now;
        return;
    }
    s.frames++;
    int64_t start = FrameStart(s, s.frames);
    if (now >= start) {
        // Late: a real-time schedule starts again from now once a whole period is lost.
        if (!absolute && now >= FrameStart(s, s.frames + 1)) {
            s.base = now;
            s.frames = 0;
        }
        s.lastPass = now;
        return;
    }
    s.clock.waitUntilMicros(start);
    s.lastPass = s.clock.nowMicros();
}
