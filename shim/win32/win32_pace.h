// Frame pacing of the message loop: the idle pass that starts a frame waits until that frame's
// time has come, so a run at the menu leaves its core mostly idle. Real-time runs are paced at
// the display's refresh rate (60 frames a second headless or when the rate is unknown), and a
// frame whose present already waited for the display is not held again; fixed-step test runs
// (ZR4_FRAME_MS) run unpaced unless ZR4_PACE=1, when frame k starts no earlier than k x N ms
// after the first. Owns the schedule and the clock it waits on.
#pragma once
#include <cstdint>

// The clock the pacer reads and waits on; tests put a fake one in its place.
struct Win32PaceClock {
    int64_t (*nowMicros)(void);                 // a monotonic time in microseconds
    void (*waitUntilMicros)(int64_t deadline);  // returns at the deadline (or on a signal)
};
// Null puts the real clock back. Either way the schedule starts again.
void Win32PaceClockSet(const Win32PaceClock *clock);

// Called by every idle pass of the message loop (the start of a frame, and the pass that
// closes a ZR4_FRAMES run): waits until the frame's start on the schedule. It never makes up
// for a slow frame by running the next ones early, except under ZR4_PACE, whose frames keep
// to the wall clock.
void Win32FramePace(void);
// The presenter tells that this frame's present waited for the display's refresh.
void Win32FramePresentedInSync(void);
// Starts the schedule again at the next idle pass (tests, and after a change of controls).
void Win32PaceReset(void);
// The frame period the pacer keeps now, in microseconds; 0 when it does not pace.
int64_t Win32PacePeriodMicros(void);
// The refresh rate of the display under the main window, 0 when unknown or headless
// (win32_window.cpp).
int Win32DisplayRefreshRate(void);
