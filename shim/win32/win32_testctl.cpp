// Test controls read from the environment, and the frame counter the fixed time step and the
// frame limit are measured in.
#include "shim/win32/win32_testctl.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

static Win32TestControls s_controls;
static std::once_flag s_once;
static std::atomic<int64_t> s_frames{0};

static int64_t EnvInt(const char *name)
{
    const char *v = getenv(name);
    if (!v || !*v)
        return 0;
    char *end = nullptr;
    long long n = strtoll(v, &end, 10);
    return (end && *end == 0 && n > 0) ? (int64_t)n : 0;
}

void Win32TestControlsReload(void)
{
    s_controls.frameLimit = EnvInt("ZR4_FRAMES");
    s_controls.frameMs = EnvInt("ZR4_FRAME_MS");
    const char *h = getenv("ZR4_HEADLESS");
    const char *x = getenv("DISPLAY");
    const char *w = getenv("WAYLAND_DISPLAY");
    bool noDisplay = (!x || !*x) && (!w || !*w);
    s_controls.headless = noDisplay || (h && strcmp(h, "1") == 0);
    const char *pace = getenv("ZR4_PACE");
    s_controls.pace = pace && strcmp(pace, "1") == 0;
}

const Win32TestControls *Win32GetTestControls(void)
{
    std::call_once(s_once, Win32TestControlsReload);
    return &s_controls;
}

int64_t Win32FrameCount(void) { return s_frames.load(std::memory_order_relaxed); }
void Win32FrameAdvance(void) { s_frames.fetch_add(1, std::memory_order_relaxed); }
void Win32FrameReset(void) { s_frames.store(0, std::memory_order_relaxed); }
