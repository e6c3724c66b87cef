// Test controls of the stand-ins (environment variables read here and never by the system's
// own code): frame limit, fixed frame time, headless mode, pacing of fixed-step runs, the main
// window's place. Also owns the frame counter that
// the message loop advances once per idle pass.
#pragma once
#include <cstdint>

struct Win32TestControls {
    int64_t frameLimit;   // ZR4_FRAMES: post WM_USER+1 after this frame; 0 = no limit
    int64_t frameMs;      // ZR4_FRAME_MS: fixed time step per frame; 0 = real time
    bool headless;        // no window: ZR4_HEADLESS=1 or no display at all
    bool pace;            // ZR4_PACE=1: a ZR4_FRAME_MS run keeps to the wall clock
    // ZR4_WINDOW_POS=X,Y[,W,H]: the main window's top left corner on the desktop and, with W
    // and H, its client area's size, so that several runs can sit side by side
    bool windowPlaced;
    int windowX, windowY, windowW, windowH;  // W and H 0: the size the program asks for
};

// Reads the environment on first use; tests may call Win32TestControlsReload after setenv.
const Win32TestControls *Win32GetTestControls(void);
void Win32TestControlsReload(void);

// Idle passes of the message loop so far (one per simulator frame).
int64_t Win32FrameCount(void);
void Win32FrameAdvance(void);
void Win32FrameReset(void);
