// Software driver: the first operation set of the driver table, drawing 8-bit palette
// indices through the 2D row table; its pixel, line and disc routines, the deferred pixel and
// line-run lists, and the frame's present step. Owns SoftRasterState.
#pragma once
#include <cstdint>

enum : int {
    SOFT_DEFERRED_PIXELS = 600,
    SOFT_LINE_RUNS = 400,
    SOFT_DISC_MAX_RADIUS = 255,
};

struct SoftDeferredPixel {
    int16_t x, y;
    uint8_t colour;
    uint8_t wide;
};

// One visible run of a masked line: where it starts, how many pixels, and the line's
// Bresenham state at its first pixel.
struct SoftLineRun {
    int16_t x, y;
    uint16_t length;
    int32_t error;
    int32_t incNoStep, incStep;
    uint8_t colour;
    uint8_t xMajor;
    int8_t minorStep;  // +1 or -1 on the minor axis
};

struct SoftRasterState {
    SoftDeferredPixel deferred[SOFT_DEFERRED_PIXELS];
    int deferredCount;
    SoftLineRun runs[SOFT_LINE_RUNS];
    int runCount;
    uint8_t lineSuppress;      // non-zero: lines keep their runs for the frame flush
    uint8_t frozenFrame;       // bit 0 toggled by the frozen-frame key
    uint8_t frozenFrameLast;   // its value at the previous present
    uint32_t visibleSamples;   // cleared by the disc routine, counted by DepthSpanCount
};
extern SoftRasterState g_softRaster;

// Installs the software set over the whole table (first thing at start-up).
void VectProcdures_Vga(void);

// The software routines (slots of the set, also called directly by the avionics pages).
int PixelPut_Vga(int x, int y);
int PixelPutNoMaxY_Vga(int x, int y);
int PixelPutWide_Vga(int x, int y);
int PixelPutBig_Vga(int x, int *y);
int PixelPutMasked_Vga(int x, int y);
int PixelPutMaskedWide_Vga(int x, int y);
int PixelPutMaskedBig_Vga(int x, int *y);
int PixelPutChecked_Vga(int x, int *y);
int PixelPutWideChecked_Vga(int x, int *y);
int PixelPutBigChecked_Vga(int x, int *y);
int PixelPutWindow_Vga(int *x, int *y);
int PixelGet_Vga(int x, int y);
void G2dLineDraw_Vga(int x, int y, int x2, int y2);

// Sets the current colour index, then one pixel (a negative y on row 0).
void PixelPutIndex(int colour, int x, int y);
// Draws and empties the run list.
void LineRunsDraw(void);
// Before the frame's last 2D stretch: the runs, then the line-suppress byte cleared.
void LineFrameFlush(void);
// Inside LfbLock / LfbUnlock: draws and empties the deferred pixel list.
void PixelFrameFlush(void);
// The sun-visibility disc: its rows go to the driver's DepthSpanCount.
void DiscSpans(int cx, int cy, int radius);
// End of every frame, after SceneEnd.
void PresentFrame(void);
// Empties the deferred pixel and run lists (start-up).
void SoftRasterListsClear(void);
