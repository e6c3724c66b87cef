// A Direct3D driver opened on the stand-in for the graphics tests: the log in a fresh folder,
// the configuration's defaults, the driver opened and installed at a display mode, the 2D row
// table over the back buffer, and helpers that read the log and the back buffer.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "gfx/d3ddrv.h"
#include "gfx/d3dfb.h"
#include "gfx/d3dpoly.h"
#include "gfx/d3dscene.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/imgformat.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "shim/d3d7/d3d7_testctl.h"
#include "tests/support/test_support.h"

class D3dTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = TestTempDir("d3d") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(dir.c_str());
        unsetenv("ZR4_NO_D3D");
        D3d7StandInSetControls(nullptr);
        g_simConfig.simNoQueryD3d = 1;
        g_simConfig.simD3dDriverId = -1;
        g_simConfig.kvD3dDriverId = -1;
        g_simConfig.fullScreenWanted = 0;
        g_switchFlags = SwitchFlagsStart();
        g_driverSwitch = DriverSwitchState{};
        g_driverVect = DriverVect{};
        g_d3dScene = D3dSceneRec{0, 0, 0, 0, 0, 1.0f, 0.0f, -1, -1, -1, {1, 1, 1}};
        g_d3dFb = D3dFbCountersRec{};
        g_lfbLock = LfbLockState{};
        g_polyDraw = PolyDrawState{};
        RenderStateCacheReset();
        WBufferActive = 0;
        ScreenPixelFormat = -1;
        DebugErrorLevelSet(0);
    }
    void TearDown() override
    {
        if (g_d3d.D3dContext) DriverClose_D3D();
        D3d7StandInSetControls(nullptr);
        SimLogSetOutputs(0);
    }
    // Opens and installs the driver at the mode, as the driver switch does.
    int Open(int mode = 1)
    {
        g_displayMode.current = (uint8_t)mode;
        int r = DriverOpen_D3D(mode);
        if (r != 0) return r;
        g_driverSwitch.driverOpen = 1;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        SwitchToD3D(mode);
        return 0;
    }
    // The 2D layer over the back buffer, as the frame-buffer preparation builds it.
    void Target2d(int width, int height)
    {
        ScreenMetrics.width = width;
        ScreenMetrics.widthMinus1 = width - 1;
        ScreenMetrics.height = height;
        ScreenMetrics.heightMinus1 = height - 1;
        G2dClipRectFromWindow(width, height, 0, 0);
        FrameBufferLockFull();
    }
    std::string Log() { return TestReadFile(dir + "debug.txt"); }
    // Position of `text` in the log after `from`, npos when absent.
    size_t Find(const std::string &text, size_t from = 0) { return Log().find(text, from); }
    uint16_t Pixel(int x, int y)
    {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof(d);
        if (g_d3d.D3dBackBuffer->Lock(nullptr, &d, 0, nullptr) != DD_OK) return 0xDEAD;
        uint16_t p;
        memcpy(&p, static_cast<uint8_t *>(d.lpSurface) + (size_t)y * d.lPitch + 2 * x, 2);
        g_d3d.D3dBackBuffer->Unlock(nullptr);
        return p;
    }
    void ClearBack(uint32_t argb = 0)
    {
        g_d3d.D3dContext->SetClearColor(argb);
        g_d3d.D3dContext->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    }
    DWORD RenderState(D3DRENDERSTATETYPE s)
    {
        DWORD v = 0;
        g_d3d.D3dDevice->GetRenderState(s, &v);
        return v;
    }
    DWORD StageState(D3DTEXTURESTAGESTATETYPE s)
    {
        DWORD v = 0;
        g_d3d.D3dDevice->GetTextureStageState(0, s, &v);
        return v;
    }
};

// The driver opened at mode 1 from inside the test's folder (screenshots land there) with the
// 2D row table over an 800 x 600 back buffer; the working folder is restored afterwards.
class D3dScreenTest : public D3dTest {
protected:
    std::string oldCwd;
    void SetUp() override
    {
        D3dTest::SetUp();
        char buf[4096];
        oldCwd = getcwd(buf, sizeof(buf)) ? buf : ".";
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(Open(1), 0);
        Target2d(800, 600);
    }
    void TearDown() override
    {
        if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE();
        D3dTest::TearDown();
    }
};
