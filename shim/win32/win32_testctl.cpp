// Test controls read from the environment, and the frame counter the fixed time step and the
// frame limit are measured in.
#include "shim/win32/win32_testctl.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Turns environment variables into one shared record and keeps an atomic frame count beside it.
// The getter fills the record once and hands out a pointer to it; a reload rewrites that record in
// place without a lock, so no other thread may be reading it then.
static Win32TestControls s_controls;
static std::once_flag s_once;
static std::atomic<int64_t> s_frames{0};

// Unset, malformed, zero and negative values all give 0: "60" gives 60, "60ms" and "-5" give 0.
static int64_t EnvInt(const char *name)
{
    const char *v = getenv(name);
    if (!v || !*v)
        return 0;
    char *end = nullptr;
    long long n = strtoll(v, &end, 10);
    return (end && *end == 0 && n > 0) ? (int64_t)n : 0;
}

// "X,Y" or "X,Y,W,H": X and Y any integers, W and H 1 to 8192.
static void WindowPlace(Win32TestControls *c)
{
    // Cleared first, so a reload drops an earlier placement when the variable is now unset or
    // malformed.
    c->windowPlaced = false;
    c->windowX = c->windowY = c->windowW = c->windowH = 0;
    const char *v = getenv("ZR4_WINDOW_POS");
    if (!v || !*v)
        return;
    long n[4] = {0, 0, 0, 0};
    int count = 0;
    const char *at = v;
    for (; count < 4; count++) {
        char *end = nullptr;
        n[count] = strtol(at, &end, 10);
        if (end == at || n[count] < -100000 || n[count] > 100000)
            break;
        at = end;
        if (*at != ',') {
            // The break skips the loop's own increment, so the last number is counted here:
            // "10,20" ends with 2.
            count++;
            break;
        }
        at++;
    }
    const bool sized = count == 4 && n[2] >= 1 && n[2] <= 8192 && n[3] >= 1 && n[3] <= 8192;
    if (*at != 0 || (count != 2 && !sized)) {
        fprintf(stderr, "win32: ZR4_WINDOW_POS=%s is not X,Y or X,Y,W,H; ignored\n", v);
        return;
    }
    c->windowPlaced = true;
    c->windowX = (int)n[0];
    c->windowY = (int)n[1];
    if (sized) {
        c->windowW = (int)n[2];
        c->windowH = (int)n[3];
    }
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
    WindowPlace(&s_controls);
}

const Win32TestControls *Win32GetTestControls(void)
{
    // An earlier direct reload does not use up the flag; the first get still reads the environment
    // again.
    std::call_once(s_once, Win32TestControlsReload);
    return &s_controls;
}

// Relaxed order keeps the count exact but orders no other memory between threads.
int64_t Win32FrameCount(void) { return s_frames.load(std::memory_order_relaxed); }
void Win32FrameAdvance(void) { s_frames.fetch_add(1, std::memory_order_relaxed); }
void Win32FrameReset(void) { s_frames.store(0, std::memory_order_relaxed); }
