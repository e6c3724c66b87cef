// Presenter: shows a finished RGB 565 frame in the SDL window behind a stand-in window handle,
// scaled to the window's size (nothing when there is no window), and writes every Nth
// presented frame as a TGA file when ZR4_CAPTURE=DIR (and ZR4_CAPTURE_EVERY=N, default 1)
// are set. Owns the SDL renderer and streaming texture.
#pragma once
#include <cstdint>

#include "shim/win32/win32_types.h"

// Presents one frame; pitchBytes is the distance between rows. Frames are counted from 1;
// frame k is captured as DIR/frame%05d.tga (k) when k is a multiple of N.
void PresenterShowFrame(HWND hwnd, const uint16_t *pixels, int width, int height, int pitchBytes);
// Frames presented so far.
int64_t PresenterFrameCount(void);
// Reads ZR4_CAPTURE and ZR4_CAPTURE_EVERY again and restarts the frame count (tests).
void PresenterCaptureReload(void);
// Drops the renderer and texture (the window is going away, or at shut-down).
void PresenterShutdown(void);
// Writes a 565 image as an uncompressed 24-bit TGA (rows bottom to top, blue green red).
bool PresenterWriteTga(const char *path, const uint16_t *pixels, int width, int height,
                       int pitchBytes);
