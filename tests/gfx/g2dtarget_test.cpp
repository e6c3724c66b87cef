// 2D drawing target: row tables with guard rows, texture targets, the frame-buffer lock and
// the display-mode step.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "gfx/cockpitdraw.h"
#include "gfx/g2dtarget.h"
#include "gfx_test_target.h"

namespace {

// Checks how the row table, the clip rectangle and the screen metrics are set from a buffer, a
// texture, a locked frame buffer or a display mode. Drawing code finds a row through the table, so
// the tests compare row addresses and the values around them. All of this is global state, so
// tests build a TestTarget or set the fields they depend on first, and some put them back at the
// end.
TEST(G2dTarget, RowTableFillSetsGuardRowsAndRows) {
    uint8_t buffer[64];
    ScreenRowTableFill(buffer, 20, 3);
    for (int y = -5; y <= 0; ++y) EXPECT_EQ(G2dRowStart(y), buffer) << y;
    EXPECT_EQ(G2dRowStart(1), buffer + 20);
    EXPECT_EQ(G2dRowStart(2), buffer + 40);
    EXPECT_EQ(g_g2dRowTable.pitch, 20u);
    // The lookup accepts rows from -5 up to G2D_MAX_ROWS - 1 and answers null on either side of
    // that.
    EXPECT_EQ(G2dRowStart(-6), nullptr);
    EXPECT_EQ(G2dRowStart(G2D_MAX_ROWS), nullptr);
    // Row 0 is written even for no rows.
    uint8_t other[4];
    ScreenRowTableFill(other, 20, 0);
    EXPECT_EQ(G2dRowStart(0), other);
    EXPECT_EQ(g_g2dRowTable.rowCount, 0);
}

TEST(G2dTarget, TextureTargetSetsBytesPerPixelAndClip) {
    TestTarget screen(32, 16);
    std::vector<uint8_t> texture(256 * 128);
    // 256 bytes of pitch over 128 columns gives two bytes per pixel.
    EXPECT_EQ(G2dTargetSet(texture.data(), 128, 128, 256, 0, 0x80000000u), 0);
    EXPECT_EQ(g_g2dRowTable.bytesPerPixel, 2u);
    EXPECT_EQ(G2dRowStart(127), texture.data() + 127 * 256);
    EXPECT_EQ(g_g2dClip.left, 0);
    EXPECT_EQ(g_g2dClip.top, 0);
    EXPECT_EQ(g_g2dClip.right, 127);  // inclusive with the software set
    EXPECT_EQ(g_g2dClip.bottom, 127);
    G2dClipRect before = g_g2dClip;
    // A null buffer returns 1 and leaves both the clip rectangle and the row table on the previous
    // target.
    EXPECT_EQ(G2dTargetSet(nullptr, 64, 64, 64, 0, 0x80000000u), 1);
    EXPECT_EQ(g_g2dClip.right, before.right);
    EXPECT_EQ(G2dRowStart(1), texture.data() + 256);
}

TEST(G2dTarget, HardwareClipRightIsOnePastTheLastColumn) {
    g_driverSwitch.currentDriver = DRIVER_D3D;
    G2dClipRectFromWindow(800, 600, 0, 0);
    EXPECT_EQ(g_g2dClip.right, 800);
    // Only the right bound differs; the bottom is still the last row.
    EXPECT_EQ(g_g2dClip.bottom, 599);
    g_driverSwitch.currentDriver = DRIVER_SOFTWARE;
}

// Holds just four rows of 640 bytes although the table gets 480, so the test may compare row
// addresses but must not draw through them.
uint8_t g_lockBuffer[640 * 4];
int LockForTest(void) {
    g_lfbLock.writePtr = g_lockBuffer;
    g_lfbLock.pitch = 640;
    return 0;
}

TEST(G2dTarget, FrameBufferLockFullBuildsTheTableFromTheLock) {
    TestTarget screen(16, 8);
    g_displayMode.current = 0;
    // LockForTest supplies only a pointer and a pitch; the 480 rows come from this display mode,
    // so it must be applied before the lock.
    DisplayModeApply();
    g_driverVect.LfbLock = LockForTest;
    // This byte and the lock kind start with other values than those expected, which makes their
    // reset by the lock visible.
    AvionicsPageByte = 1;
    g_lfbLock.kind = LFB_FRONT_READ;
    FrameBufferLockFull();
    EXPECT_EQ(G2dRowStart(0), g_lockBuffer);
    EXPECT_EQ(G2dRowStart(3), g_lockBuffer + 3 * 640);
    EXPECT_EQ(g_g2dRowTable.rowCount, 480);
    EXPECT_EQ(AvionicsPageByte, 0);
    EXPECT_EQ(g_lfbLock.kind, LFB_NONE);
    // With the software set the lock yields no buffer: no rows, and nothing is drawn.
    g_lfbLock.writePtr = nullptr;
    VectProcdures_Vga();
    FrameBufferLockFull();
    EXPECT_EQ(g_g2dRowTable.rowCount, 0);
    // Opens the clip rectangle so that pixel 1,1 lies inside it and only the empty row table can
    // stop the write.
    G2dClipRectFromWindow(640, 480, 0, 0);
    EXPECT_EQ(PixelPut_Vga(1, 1), 0);
    g_lfbLock = LfbLockState{};
}

TEST(G2dTarget, PendingDisplayModeAppliesOnlyWithTheChangeBit) {
    // Cleared so that a width of 0 proves that the first call applied nothing.
    ScreenMetrics = ScreenMetricsRec{};
    g_displayMode.current = 1;
    g_displayMode.currentCode = SCREEN_KIND_OTHER;
    g_displayMode.pendingCode = SCREEN_KIND_OTHER;
    ApplyPendingDisplayMode();
    EXPECT_EQ(ScreenMetrics.width, 0);
    g_displayMode.pendingCode = SCREEN_KIND_OTHER | SCREEN_KIND_CHANGE;
    ApplyPendingDisplayMode();
    EXPECT_EQ(ScreenMetrics.width, 800);
    EXPECT_EQ(ScreenMetrics.heightMinus1, 599);
    EXPECT_EQ(ScreenMetrics.zoomX, 178);
    // The change bit is removed once the mode is applied, so the next call does not apply it
    // again.
    EXPECT_EQ(g_displayMode.pendingCode, SCREEN_KIND_OTHER);
    // A mode missing from the table changes nothing.
    g_displayMode.current = 42;
    DisplayModeApply();
    EXPECT_EQ(ScreenMetrics.width, 800);
}

}  // namespace
