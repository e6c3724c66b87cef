// 2D drawing target: the row table every 2D routine writes through, the clip rectangle of the
// 2D layer, the frame-buffer lock state shared by the hardware drivers, the display-mode table
// with the screen metrics, and the step that applies a pending mode to the 2D layer.
#pragma once
#include <cstdint>

enum : int {
    G2D_GUARD_ROWS = 5,
    G2D_MAX_ROWS = 2048,
};

struct G2dRowTable {
    // rows[0 .. 4] are the guard rows -5 .. -1 (always row 0's start); row y is rows[5 + y].
    uint8_t *rows[G2D_GUARD_ROWS + G2D_MAX_ROWS];
    uint32_t pitch;
    uint32_t bytesPerPixel;  // set only when a texture is made the target
    // Extent of the current target, so no routine writes outside it: the rows the table
    // holds for it and its width in pixels.
    int32_t rowCount;
    int32_t width;
};
extern G2dRowTable g_g2dRowTable;

// Start of row y (-5 .. 2047), or null outside the table.
inline uint8_t *G2dRowStart(int y) {
    if (y < -G2D_GUARD_ROWS || y >= G2D_MAX_ROWS) return nullptr;
    return g_g2dRowTable.rows[G2D_GUARD_ROWS + y];
}

// Clip rectangle of the 2D layer (set with the view window): the bottom bound is the last
// row; the right bound is the last column with the software set, one past it otherwise.
struct G2dClipRect {
    int32_t left, right, top, bottom;
};
extern G2dClipRect g_g2dClip;

// The view window set by G2dTargetSet; the core's view window installs its own routine here.
// By default only the clip rectangle follows the window.
typedef void (*G2dViewWindowSetFn)(int width, int height, int left, int top);
extern G2dViewWindowSetFn g_g2dViewWindowSet;
void G2dClipRectFromWindow(int width, int height, int left, int top);

// Frame-buffer lock state shared by both hardware drivers.
enum : uint8_t {
    LFB_NONE = 0, LFB_FRONT_READ = 1, LFB_BACK_READ = 2, LFB_DEPTH_READ = 3,
    LFB_DEPTH_WRITE = 4, LFB_BACK_WRITE = 5, LFB_FRONT_WRITE = 6,
};
struct LfbLockState {
    uint8_t kind;
    int32_t numLfbLocks;
    uint8_t *readPtr;
    uint8_t *writePtr;        // the row table is built from it
    uint8_t *depthReadPtr;
    uint8_t *depthWritePtr;
    uint32_t pitch;           // of the last lock
    uint8_t lockWhileHeldCounted;
};
extern LfbLockState g_lfbLock;

// Screen size and camera zoom (8.8) of the current display mode.
struct ScreenMetricsRec {
    int32_t width, widthMinus1, height, heightMinus1;
    int32_t zoomX, zoomY;
};
extern ScreenMetricsRec ScreenMetrics;

struct DisplayModeRecord {
    uint16_t mode, width, height, lineLength, zoomX, zoomY;
};
// Ended by a record whose mode is 0xFFFF.
extern const DisplayModeRecord g_displayModeTable[];

void ScreenRowTableFill(uint8_t *base, uint32_t pitch, int rows);
void ScreenBaseStore(uint8_t *base, uint32_t pitch);
void ScreenBaseSet(uint8_t *base, uint32_t pitch);
void ScreenRowTableSet(uint8_t *base, uint32_t pitch, int rows);
// Learns the back buffer's address through a lock and builds the row table over it.
void FrameBufferLockFull(void);
// Makes a locked block (a texture) the target; 1 when pixels is null, else 0.
int G2dTargetSet(uint8_t *pixels, int width, int height, int pitch, int format, uint32_t flags);
// The display mode to use (the requested one) and its screen kind.
int DisplayKindPick(uint8_t *kind);
void DisplayModeApply(void);
void ApplyPendingDisplayMode(void);
