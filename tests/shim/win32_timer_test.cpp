// Windows stand-in timer: the local time, real or fixed by the fixed frame time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "shim/win32/win32_testctl.h"
#include "shim/win32/win32_timer.h"

namespace {

// Checks the local time in both modes: under a fixed frame time it must follow from the frame
// count alone, and otherwise it must agree with the C library's clock. A scope guard switches the
// fixed mode on and, on leaving, restores real time and replays the frame count it found, since
// that count is shared by the whole process.
struct FrameMs {
    // Initialized before the constructor body runs, so it holds the count from before the reset.
    int64_t frames = Win32FrameCount();
    explicit FrameMs(const char *ms)
    {
        setenv("ZR4_FRAME_MS", ms, 1);
        Win32TestControlsReload();
        Win32FrameReset();
    }
    ~FrameMs()
    {
        unsetenv("ZR4_FRAME_MS");
        Win32TestControlsReload();
        Win32FrameReset();
        for (int64_t i = 0; i < frames; i++) Win32FrameAdvance();
    }
};

TEST(Win32Timer, TheLocalTimeOfAFixedStepRunIsItsFixedStartPlusTheFrames)
{
    const struct {
        const char *frameMs;
        int frames;
        // Last row: 61 x 59999 ms = 3659939 ms, or 1 h 0 min 59.939 s after noon.
        WORD day, dayOfWeek, hour, minute, second, ms;
    } cases[] = {
        {"33", 0, 1, 5, 12, 0, 0, 0},          // a Friday noon
        {"33", 100, 1, 5, 12, 0, 3, 300},
        {"3600000", 12, 2, 6, 0, 0, 0, 0},     // past midnight: the next day
        {"59999", 61, 1, 5, 13, 0, 59, 939},
    };
    for (const auto &c : cases) {
        FrameMs fixed(c.frameMs);
        for (int i = 0; i < c.frames; i++) Win32FrameAdvance();
        SYSTEMTIME t{};
        GetLocalTime(&t);
        EXPECT_EQ(t.wYear, 2001);
        EXPECT_EQ(t.wMonth, 6);
        EXPECT_EQ(t.wDay, c.day) << c.frameMs << " x " << c.frames;
        EXPECT_EQ(t.wDayOfWeek, c.dayOfWeek);
        EXPECT_EQ(t.wHour, c.hour);
        EXPECT_EQ(t.wMinute, c.minute);
        EXPECT_EQ(t.wSecond, c.second);
        EXPECT_EQ(t.wMilliseconds, c.ms);
    }
}

TEST(Win32Timer, TheLocalTimeOfARealTimeRunIsTheClocks)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    EXPECT_EQ(t.wYear, local.tm_year + 1900);
    EXPECT_EQ(t.wMonth, local.tm_mon + 1);
    EXPECT_LT(t.wMilliseconds, 1000);
    // Within a minute of the other reading (both taken now).
    int a = t.wHour * 60 + t.wMinute, b = local.tm_hour * 60 + local.tm_min;
    // The remainder handles midnight between the readings: 23:59 against 0:00 differs by 1439
    // minutes, and 1439 % 1439 is 0.
    EXPECT_LE(std::abs(a - b) % (24 * 60 - 1), 1);
}

}  // namespace
