// 2D drawing target: points the row table at the locked back buffer or at a locked texture,
// keeps the clip rectangle and the screen metrics of the display mode. Owns G2dRowTable,
// G2dClipRect, LfbLockState, ScreenMetrics and the display-mode table.
#include "gfx/g2dtarget.h"

#include <cstddef>

#include "core/framestate.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/palette.h"

G2dRowTable g_g2dRowTable;
G2dClipRect g_g2dClip;
G2dViewWindowSetFn g_g2dViewWindowSet = G2dClipRectFromWindow;
LfbLockState g_lfbLock;
ScreenMetricsRec ScreenMetrics;

// Mode 0x37 is the small 320 x 200 screen; its two taller forms can never be found by the
// lookup, so only the first is kept.
const DisplayModeRecord g_displayModeTable[] = {
    {0, 640, 480, 636, 178, 178},     {1, 800, 600, 796, 178, 178},
    {2, 920, 720, 916, 178, 178},     {3, 1024, 768, 1020, 178, 178},
    {4, 1152, 864, 1148, 178, 178},   {5, 1280, 960, 1276, 178, 178},
    {6, 1280, 1024, 1276, 178, 178},  {7, 1600, 1024, 1596, 178, 178},
    {8, 1600, 1200, 1596, 178, 178},  {0x37, 320, 200, 316, 178, 152},
    {0xFFFF, 0, 0, 0, 0, 0},
};

void G2dClipRectFromWindow(int width, int height, int left, int top) {
    if (width == 0 || height == 0) return;
    g_g2dClip.left = left;
    g_g2dClip.right = left + width - (g_driverSwitch.currentDriver == DRIVER_SOFTWARE ? 1 : 0);
    g_g2dClip.top = top;
    g_g2dClip.bottom = top + height - 1;
}

void ScreenRowTableFill(uint8_t *base, uint32_t pitch, int rows) {
    G2dRowTable &t = g_g2dRowTable;
    for (int i = 0; i <= G2D_GUARD_ROWS; ++i) t.rows[i] = base;
    if (rows > G2D_MAX_ROWS) rows = G2D_MAX_ROWS;
    for (int y = 1; y < rows; ++y) t.rows[G2D_GUARD_ROWS + y] = base ? base + (size_t)y * pitch : nullptr;
    t.pitch = pitch;
    t.rowCount = base && rows > 0 ? rows : 0;
}

void ScreenBaseStore(uint8_t *base, uint32_t pitch) {
    g_g2dRowTable.rows[G2D_GUARD_ROWS] = base;
    g_g2dRowTable.pitch = pitch;
}

void ScreenBaseSet(uint8_t *base, uint32_t pitch) { ScreenBaseStore(base, pitch); }
void ScreenRowTableSet(uint8_t *base, uint32_t pitch, int rows) { ScreenRowTableFill(base, pitch, rows); }

void FrameBufferLockFull(void) {
    g_driverVect.LfbLock();
    g_driverVect.LfbUnlockBackWrite();
    // With no hardware driver open there is no buffer yet: the table then holds no rows and
    // the 2D routines draw nothing.
    ScreenRowTableFill(g_lfbLock.writePtr, g_lfbLock.pitch, ScreenMetrics.height);
    g_g2dRowTable.width = ScreenMetrics.width;
    AvionicsPageByte = 0;
    if (g_lfbLock.kind == LFB_FRONT_READ) g_lfbLock.kind = LFB_NONE;
}

int G2dTargetSet(uint8_t *pixels, int width, int height, int pitch, int format, uint32_t flags) {
    (void)format;
    if (!pixels) return 1;
    if (flags & 0x80000000u)
        ScreenRowTableSet(pixels, (uint32_t)pitch, height);
    else
        ScreenBaseSet(pixels, (uint32_t)pitch);
    // Both forms describe the texture from here on, also for the routines that step rows
    // from row 0 and the pitch.
    g_g2dRowTable.width = width;
    g_g2dRowTable.rowCount = height < 0 ? 0 : height > G2D_MAX_ROWS ? G2D_MAX_ROWS : height;
    g_g2dViewWindowSet(width, height, 0, 0);
    g_g2dRowTable.bytesPerPixel = width > 0 ? (uint32_t)(pitch / width) : 0;
    return 0;
}

int DisplayKindPick(uint8_t *kind) {
    int mode = g_displayMode.requested;
    if (kind) *kind = mode == 0 ? SCREEN_KIND_640 : SCREEN_KIND_OTHER;
    return mode;
}

void DisplayModeApply(void) {
    for (const DisplayModeRecord *r = g_displayModeTable; r->mode != 0xFFFF; ++r) {
        if (r->mode != g_displayMode.current) continue;
        ScreenMetrics.width = r->width;
        ScreenMetrics.widthMinus1 = r->width - 1;
        ScreenMetrics.height = r->height;
        ScreenMetrics.heightMinus1 = r->height - 1;
        ScreenMetrics.zoomX = r->zoomX;
        ScreenMetrics.zoomY = r->zoomY;
        PalEffectsReset();
        return;
    }
}

void ApplyPendingDisplayMode(void) {
    if (!(g_displayMode.pendingCode & SCREEN_KIND_CHANGE)) return;
    DisplayModeApply();
    g_displayMode.pendingCode = g_displayMode.currentCode;
    PalReapplyRequest();
}
