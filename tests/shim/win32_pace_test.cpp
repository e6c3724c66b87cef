// The frame pacer of the message loop, on a test clock: a limited run of N frames waits N / 60 s
// in all (never less), work inside a frame counts toward its period, a slow frame is not made up
// for by a burst, fixed-step runs wait only under ZR4_PACE (and then keep to the wall clock), and
// a present that really waited for the display is not held again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "shim/win32/win32_pace.h"
#include "shim/win32/win32_testctl.h"
#include "shim/win32/win32_window.h"

namespace {

int64_t g_now;     // the test clock, in microseconds
int64_t g_waited;  // the time the pacer asked it to wait

int64_t FakeNow(void) { return g_now; }
void FakeWaitUntil(int64_t deadline)
{
    if (deadline > g_now) {
        g_waited += deadline - g_now;
        g_now = deadline;
    }
}
const Win32PaceClock kFakeClock = {FakeNow, FakeWaitUntil};

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

struct PaceCase {
    const char *what;
    const char *frameMs;   // ZR4_FRAME_MS, or null
    const char *pace;      // ZR4_PACE, or null
    int frames;            // ZR4_FRAMES
    int64_t workMicros;    // time each frame takes
    int slowFrame;         // this frame (from 1) takes 100 ms instead; 0 none
    int64_t syncedMicros;  // > 0: each frame's present waits this long and says so
    int64_t waitMin, waitMax;  // what the pacer asks the clock to wait in all
};

void PrintTo(const PaceCase &c, std::ostream *os) { *os << c.what; }

class Win32Pace : public ::testing::TestWithParam<PaceCase> {
protected:
    void TearDown() override
    {
        Win32PaceClockSet(nullptr);
        unsetenv("ZR4_FRAMES");
        unsetenv("ZR4_FRAME_MS");
        unsetenv("ZR4_PACE");
        Win32TestControlsReload();
    }
};

// Runs a ZR4_FRAMES run through the message loop as the shell does: frames on idle passes
// until the close arrives. Returns the frames run.
int RunLimited(const PaceCase &c)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "win32 pace test";
    RegisterClassExA(&wc);
    HWND hwnd = CreateWindowExA(0, "win32 pace test", "pace", WS_OVERLAPPEDWINDOW, 0, 0, 808, 627,
                                nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    int frames = 0;
    MSG m;
    for (;;) {
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_USER + 1)
                break;
            continue;
        }
        frames++;
        g_now += frames == c.slowFrame ? 100000 : c.workMicros;
        if (c.syncedMicros > 0) {
            g_now += c.syncedMicros;
            Win32FramePresentedInSync();
        }
    }
    DestroyWindow(hwnd);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_QUIT) {
    }
    return frames;
}

TEST_P(Win32Pace, WaitsWhatTheScheduleAsks)
{
    const PaceCase &c = GetParam();
    setenv("ZR4_HEADLESS", "1", 1);
    setenv("ZR4_FRAMES", std::to_string(c.frames).c_str(), 1);
    if (c.frameMs) setenv("ZR4_FRAME_MS", c.frameMs, 1); else unsetenv("ZR4_FRAME_MS");
    if (c.pace) setenv("ZR4_PACE", c.pace, 1); else unsetenv("ZR4_PACE");
    Win32TestControlsReload();
    Win32FrameReset();
    Win32PaceClockSet(&kFakeClock);
    g_now = 5000000;
    g_waited = 0;
    EXPECT_EQ(RunLimited(c), c.frames);
    EXPECT_GE(g_waited, c.waitMin) << c.what;
    EXPECT_LE(g_waited, c.waitMax) << c.what;
}

// 100 frames at 60 a second are 1,666,666.7 us; the schedule rounds each start up.
INSTANTIATE_TEST_SUITE_P(
    Runs, Win32Pace,
    ::testing::Values(
        PaceCase{"a headless run waits N / 60 s in all", nullptr, nullptr, 100, 0, 0, 0, 1666667, 1666667},
        PaceCase{"the frames' own work counts toward their periods", nullptr, nullptr, 100, 5000, 0, 0,
                 1666667 - 100 * 5000, 1666667 - 100 * 5000},
        PaceCase{"frames slower than the period never wait", nullptr, nullptr, 50, 20000, 0, 0, 0, 0},
        // 100 ms lost in frame 10: the 90 frames after it are paced from then, not run early
        // to catch up, so their periods are waited as well as the 9 before it.
        PaceCase{"a slow frame is not made up for", nullptr, nullptr, 100, 0, 10, 0, 1650000, 1650000},
        PaceCase{"a fixed-step run is not paced", "10", nullptr, 100, 0, 0, 0, 0, 0},
        PaceCase{"ZR4_PACE=1 holds frame k to k x N ms", "10", "1", 100, 2000, 0, 0, 100 * 8000, 100 * 8000},
        // Under ZR4_PACE the 100 ms are made up: wall time must match the frame count.
        PaceCase{"ZR4_PACE keeps to the wall clock", "10", "1", 100, 0, 10, 0, 100 * 10000 - 100000,
                 100 * 10000 - 100000},
        PaceCase{"a present that waited for the display is not held", nullptr, nullptr, 100, 1000, 0, 15700, 0, 0},
        PaceCase{"a present that claims to wait and does not is paced", nullptr, nullptr, 100, 1000, 0, 500,
                 1666667 - 100 * 1500, 1666667 - 100 * 1500}),
    [](const ::testing::TestParamInfo<PaceCase> &i) { return "Case" + std::to_string(i.index); });

TEST(Win32PacePeriod, FollowsTheControls)
{
    setenv("ZR4_HEADLESS", "1", 1);
    unsetenv("ZR4_FRAME_MS");
    unsetenv("ZR4_PACE");
    Win32TestControlsReload();
    EXPECT_EQ(Win32PacePeriodMicros(), 16666);  // 60 a second without a display
    setenv("ZR4_FRAME_MS", "25", 1);
    Win32TestControlsReload();
    EXPECT_EQ(Win32PacePeriodMicros(), 0);
    setenv("ZR4_PACE", "1", 1);
    Win32TestControlsReload();
    EXPECT_EQ(Win32PacePeriodMicros(), 25000);
    unsetenv("ZR4_FRAME_MS");
    unsetenv("ZR4_PACE");
    Win32TestControlsReload();
}

}  // namespace
