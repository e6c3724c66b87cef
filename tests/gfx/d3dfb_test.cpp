// Direct3D frame buffer on the stand-in: the lock counters and the once-per-run error, the
// refused lock that stops 2D writes, the two clears, the present, and the screenshots.
#include "tests/gfx/d3d_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "gfx/d3dops.h"
#include "gfx/viewparams.h"

namespace {

class D3dFbTest : public D3dScreenTest {};

TEST_F(D3dFbTest, LockCountersBalanceAndALockWhileHeldCountsOnce)
{
    g_d3dFb = D3dFbCountersRec{};
    DriverRunStats = DriverRunStatsRec{};
    g_lfbLock.numLfbLocks = 0;
    uint32_t errors = DebugInternalErrors();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_driverVect.LfbLock(), 0);
        EXPECT_EQ(g_lfbLock.kind, LFB_BACK_WRITE);
        g_driverVect.LfbUnlock();
        EXPECT_EQ(g_lfbLock.kind, LFB_NONE);
    }
    EXPECT_EQ(g_lfbLock.numLfbLocks, 3);
    EXPECT_EQ(DriverRunStats.testLfbLocks, 3);
    EXPECT_EQ(DriverRunStats.testUnLfbLocks, 3);
    EXPECT_EQ(DebugInternalErrors(), errors);
    // Locking twice releases the first lock; one internal error for the whole run.
    for (int i = 0; i < 3; ++i) g_driverVect.LfbLock();
    g_driverVect.LfbUnlock();
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(g_lfbLock.numLfbLocks, 6);
    EXPECT_EQ(DriverRunStats.testUnLfbLocks, 6);
    // No lock held: nothing; kind 1 (another part's texture lock) only resets the kind.
    g_driverVect.LfbUnlock();
    g_lfbLock.kind = LFB_FRONT_READ;
    g_driverVect.LfbUnlock();
    EXPECT_EQ(g_lfbLock.kind, LFB_NONE);
    EXPECT_EQ(DriverRunStats.testUnLfbLocks, 6);
    // The row table keeps the one back-buffer address of the run.
    EXPECT_EQ(G2dRowStart(0), g_lfbLock.writePtr);
}

TEST_F(D3dFbTest, RefusedLockSkipsTheTwoDWrites)
{
    G2dTextState.colour2d = 0xFFFF;
    D3d7StandInControls ctl = *D3d7StandInGetControls();
    ctl.failLock = true;
    D3d7StandInSetControls(&ctl);
    uint8_t *before = g_lfbLock.writePtr;
    EXPECT_NE(g_driverVect.LfbLock(), 0);
    EXPECT_EQ(g_lfbLock.writePtr, before);
    g_driverVect.PixelPut(10, 10);
    g_driverVect.LfbUnlock();
    D3d7StandInSetControls(nullptr);
    EXPECT_EQ(Pixel(10, 10), 0);
    ASSERT_EQ(g_driverVect.LfbLock(), 0);
    g_driverVect.PixelPut(10, 10);
    g_driverVect.LfbUnlock();
    EXPECT_EQ(Pixel(10, 10), 0xFFFF);
}

TEST_F(D3dFbTest, ClearsTouchOnlyTheirBufferAndTheSwapPresents)
{
    // A red quad drawn with depth writes leaves depth behind it.
    ClearBack(0xFF0000);
    EXPECT_EQ(Pixel(5, 5), 0xF800);
    g_driverVect.BufferClear();  // depth only
    EXPECT_EQ(Pixel(5, 5), 0xF800);
    g_driverVect.DepthClear();   // colour only
    EXPECT_EQ(Pixel(5, 5), 0);
    int64_t frames = D3d7StandInFrameCount();
    int32_t tot = g_d3dFb.totFrames;
    g_driverVect.BufferSwap();
    EXPECT_EQ(D3d7StandInFrameCount(), frames + 1);
    EXPECT_EQ(g_d3dFb.totFrames, tot + 1);
    D3d7StandInControls ctl = *D3d7StandInGetControls();
    ctl.failUpdateFrame = true;
    D3d7StandInSetControls(&ctl);
    g_driverVect.BufferSwap();  // refused: the box, still counted
    EXPECT_EQ(g_d3dFb.totFrames, tot + 2);
}

TEST_F(D3dFbTest, PointsAndLinesInTheirColour)
{
    const float p[2] = {20, 20}, q[2] = {30, 20}, white[3] = {1, 1, 1}, green[3] = {0, 1, 0};
    g_driverVect.DrawPoint(p, white);
    EXPECT_EQ(Pixel(20, 20), 0xFFFF);
    EXPECT_EQ(g_d3dScene.lastRenderMode, -1);
    const float a[2] = {20, 30};
    g_driverVect.DrawLine(a, q, green, 0, 0);
    EXPECT_EQ(Pixel(25, 25), 0x07E0);
    EXPECT_EQ(Pixel(20, 30), 0x07E0);
}

// The second 3D point slot projects the pipeline's working vertex itself: camera x, y, z and
// w in elements 3 to 6 (bytes 12 to 24), about the screen centre of the viewport.
TEST_F(D3dFbTest, ThreeDPointProjectsTheWorkingVertexAboutTheScreenCentre)
{
    ClearBack(0);
    g_driverVect.DepthTestOff();
    g_viewParams.screenCentreX = 400, g_viewParams.screenCentreY = 300;
    g_viewParams.centreOffsetX = 0, g_viewParams.centreY = 0;
    uint8_t v[128] = {};
    const float camera[4] = {50.0f, 20.0f, 200.0f, 0.5f};  // x, y, z, w
    const float decoy[3] = {-300.0f, -300.0f, 1.0f};      // where the camera point used to be read
    std::memcpy(v + 12, camera, sizeof camera);
    std::memcpy(v, decoy, sizeof decoy);
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(g_polyDraw.pointColour, red, sizeof red);
    g_driverVect.PointDraw3dB(reinterpret_cast<const Vertex3d *>(v));
    EXPECT_EQ(Pixel(500, 260), 0xF800);  // 50 / 0.5 + 400, -20 / 0.5 + 300
}

TEST_F(D3dFbTest, ScreenshotsAreNumberedFromZeroWithTheTgaLayout)
{
    ClearBack(0x0000FF);
    G2dTextState.colour2d = 0xF800;
    g_driverVect.LfbLock();
    g_driverVect.PixelPut(0, 599);  // bottom-left: the first pixel of the file
    g_driverVect.LfbUnlock();
    EXPECT_EQ(g_driverVect.ScreenShot(1), 0);
    EXPECT_EQ(g_driverVect.ScreenShot(9), 0);  // no such mode: nothing written
    EXPECT_EQ(g_driverVect.ScreenShot(1), 0);
    std::string first = TestReadFile(dir + "dump0000.tga");
    ASSERT_EQ(first.size(), 18u + 800u * 600u * 3u);
    EXPECT_EQ(first[2], 2);
    EXPECT_EQ((uint8_t)first[12] | (uint8_t)first[13] << 8, 800);
    EXPECT_EQ((uint8_t)first[14] | (uint8_t)first[15] << 8, 600);
    EXPECT_EQ(first[16], 24);
    EXPECT_EQ(first[17], 0);
    EXPECT_EQ((uint8_t)first[18 + 0], 0);     // blue
    EXPECT_EQ((uint8_t)first[18 + 2], 0xF8);  // red
    EXPECT_EQ((uint8_t)first[18 + 3], 0xF8);  // the next pixel: blue
    EXPECT_TRUE(TestFileExists(dir + "dump0001.tga"));
    EXPECT_FALSE(TestFileExists(dir + "dump0002.tga"));
    // A refused lock writes nothing and keeps the number.
    D3d7StandInControls ctl = *D3d7StandInGetControls();
    ctl.failLock = true;
    D3d7StandInSetControls(&ctl);
    EXPECT_EQ(D3dScreenShotWrite(800, 600), -1);
    EXPECT_EQ(g_d3dFb.D3dScreenShotNumber, 2);
    D3d7StandInSetControls(nullptr);
    // A file that cannot be written is logged as failed and keeps the number.
    ASSERT_EQ(mkdir((dir + "dump0002.tga").c_str(), 0755), 0);
    EXPECT_EQ(D3dScreenShotWrite(800, 600), -1);
    EXPECT_NE(Find("ERROR: screenshot dump0002.tga could not be written\n"), std::string::npos);
    EXPECT_EQ(g_d3dFb.D3dScreenShotNumber, 2);
}

}  // namespace
