// Direct3D driver open, device choice, mode set and close on the stand-in: the default open's
// log sequence, the screen format, a mode change that re-creates the context, the device
// choice by description words, the query log with W buffering, and the failures.
#include "tests/gfx/d3d_fixture.h"

#include "core/simglobals.h"

namespace {

// Open runs DriverOpen_D3D and then SwitchToD3D, and the steps below cover both halves. The mode
// set appears twice in the list, once inside the driver open and once more after the SwitchToD3D
// line.
TEST_F(D3dTest, DefaultOpenLogsItsStepsInOrderAndInstallsTheSet)
{
    ASSERT_EQ(Open(1), 0);
    std::string log = Log();
    const char *steps[] = {"D3DXInitialize\n", "SetMode_D3D() - start \n",
                           "D3DXCreateContextEx(deviceId= -1, hWnd= 0, width= 800)\n",
                           "D3DXCreateContextEx(ret= 0)\n\n", "SetG2dSurfaceScreen_D3D()\n",
                           "D3dSetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW)\n", "Z buffer mode: 1\n",
                           "SetMode_D3D() - complete \n", "SwitchToD3D\n", "SetMode_D3D() - start \n",
                           "SetMode_D3D() - complete \n", "VectProcdures_D3D\n"};
    size_t at = 0;
    for (const char *s : steps) {
        // Each search starts one character past the previous match, so the second "SetMode_D3D() -
        // start" cannot be satisfied by the first one. Other log lines may stand between two steps
        // without failing the test.
        size_t next = log.find(s, at);
        ASSERT_NE(next, std::string::npos) << "missing after " << at << ": " << s;
        at = next + 1;
    }
    // No listing by default, so W buffering stays off and the depth is plain Z.
    EXPECT_EQ(log.find("D3dQuery()"), std::string::npos);
    EXPECT_EQ(WBufferActive, 0);
    // The log line above names D3DZB_USEW, but the mode printed after it is 1, which is
    // D3DZB_TRUE. Reading the state back from the device shows which one took effect.
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ZENABLE), (DWORD)D3DZB_TRUE);
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ZFUNC), (DWORD)D3DCMP_LESS);
    EXPECT_EQ(RenderState(D3DRENDERSTATE_CULLMODE), (DWORD)D3DCULL_NONE);
    EXPECT_EQ(StageState(D3DTSS_MAGFILTER), (DWORD)D3DTFG_LINEAR);
    // The cached filter value has to agree with the linear filter just read from the device.
    EXPECT_EQ(RenderStateCache.filter, 1);
    EXPECT_EQ(ProjSnapOffset, 0.0f);
    // SetUp clears g_driverVect, so these pointers can only have been filled in by this open.
    EXPECT_EQ(g_driverVect.DrawPolygon, DrawPolygon_D3D);
    EXPECT_EQ(g_driverVect.BufferSwap, BufferSwap_D3D);
    // The texture formats the device offers are exactly the driver's own records.
    EXPECT_NE(log.find("IMG_RGB_565  : 1\n"), std::string::npos);
    EXPECT_NE(log.find("IMG_ARGB_4444: 1\n"), std::string::npos);
    EXPECT_NE(log.find("IMG_PAL_4    : 0\n"), std::string::npos);
    EXPECT_NE(log.find("      d3dPxlFmt[IMG_         ].dwFlags           = DDPF_RGB | DDPF_ALPHAPIXELS | ;\n"),
              std::string::npos);
}

TEST_F(D3dTest, ScreenFormatFollowsTheBackBuffer)
{
    ASSERT_EQ(Open(1), 0);
    EXPECT_EQ(ScreenPixelFormat, IMG_RGB_565);
    EXPECT_NE(Find("  bit depth: 16\n"), std::string::npos);
    EXPECT_NE(Find("  RED:   0x0000F800\n"), std::string::npos);
    DriverClose_D3D();
    // Only SetUp resets this record, so a test that opens the driver a second time clears it by
    // hand first.
    g_driverSwitch = DriverSwitchState{};

    struct Case {
        uint32_t bits, red;
        // ScreenPixelFormat is seeded with `before` ahead of the open. The two 8-bit rows show
        // that an unrecognised depth leaves the seed as it was: -1 stays -1 and IMG_RGB_565 stays
        // IMG_RGB_565. At 16 bits the red mask decides: 0x7C00 gives IMG_ARGB_1555, where the
        // default 0xF800 gave IMG_RGB_565.
        int32_t before, after;
    } cases[] = {{16, 0x7C00, -1, IMG_ARGB_1555}, {24, 0, -1, IMG_RGB_888},
                 {32, 0, -1, IMG_ARGB_8888}, {8, 0, -1, -1}, {8, 0, IMG_RGB_565, IMG_RGB_565}};
    for (const Case &c : cases) {
        D3d7StandInControls ctl = *D3d7StandInGetControls();
        ctl.screenBits = c.bits;
        ctl.screenRedMask = c.red;
        D3d7StandInSetControls(&ctl);
        ScreenPixelFormat = c.before;
        ASSERT_EQ(Open(1), 0);
        EXPECT_EQ(ScreenPixelFormat, c.after) << c.bits;
        DriverClose_D3D();
        g_driverSwitch = DriverSwitchState{};
    }
}

TEST_F(D3dTest, ModeChangeReCreatesTheContextAtTheNewSize)
{
    ASSERT_EQ(Open(1), 0);
    // The first open has already logged the same start and complete lines, so only text written
    // after this point is searched.
    size_t before = Log().size();
    g_driverSwitch.DriverReopen = 1;
    // The old context is closed inside the mode set, after its start line and before the new
    // context is created. StartD3D clears DriverReopen, which is why each later call below raises
    // it again.
    ASSERT_EQ(StartD3D(3), 0);
    std::string log = Log().substr(before);
    size_t start = log.find("SetMode_D3D() - start \n");
    size_t close = log.find("DriverClose_D3D()\n");
    size_t create = log.find("width= 1024");
    size_t done = log.find("SetMode_D3D() - complete \n");
    ASSERT_NE(close, std::string::npos);
    EXPECT_LT(start, close);
    EXPECT_LT(close, create);
    EXPECT_LT(create, done);
    EXPECT_EQ(g_driverSwitch.DriverReopen, 0);
    EXPECT_EQ(g_driverSwitch.DriverModeSet, 1);
    DDSURFACEDESC2 d = {};
    // DirectDraw checks dwSize and refuses a description whose size is not filled in.
    d.dwSize = sizeof(d);
    ASSERT_EQ(g_d3d.D3dBackBuffer->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 1024u);
    EXPECT_EQ(d.dwHeight, 768u);
    // Mode 2 is 920 wide; modes 0 and 1 stay in the window's client size.
    g_driverSwitch.DriverReopen = 1;
    ASSERT_EQ(StartD3D(2), 0);
    ASSERT_EQ(g_d3d.D3dBackBuffer->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 920u);
    g_driverSwitch.DriverReopen = 1;
    ASSERT_EQ(StartD3D(0), 0);
    ASSERT_EQ(g_d3d.D3dBackBuffer->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 800u);
    // The same mode 0 that gave the 800-wide client size in a window gives its own width of 640 in
    // full screen.
    g_simConfig.fullScreenWanted = 1;
    g_driverSwitch.DriverReopen = 1;
    ASSERT_EQ(StartD3D(0), 0);
    ASSERT_EQ(g_d3d.D3dBackBuffer->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 640u);
}

TEST_F(D3dTest, CloseReleasesEverythingTheModeSetsTook)
{
    // The count is compared with this starting value, not with zero, so objects alive before the
    // test do not matter.
    int live = D3d7StandInLiveObjects();
    ASSERT_EQ(Open(1), 0);
    g_driverSwitch.DriverReopen = 1;
    ASSERT_EQ(StartD3D(1), 0);
    // This sets the mode yet again on top of the re-created context, so references taken by
    // repeated mode sets must also be gone after one close.
    SwitchToD3D(1);
    DriverClose_D3D();
    EXPECT_EQ(D3d7StandInLiveObjects(), live);
    EXPECT_FALSE(D3d7StandInInitialized());
    EXPECT_NE(Find("DriverClose\n"), std::string::npos);
    EXPECT_NE(Find("D3DXUninitialize()\n"), std::string::npos);
}

TEST_F(D3dTest, DeviceChoiceByDescriptionWords)
{
    // No driver is opened here, so the library start and the device count that the open would
    // otherwise provide are set up directly.
    ASSERT_EQ(D3DXInitialize(), DD_OK);
    g_d3d.D3dDeviceCount = (int32_t)D3DXGetDeviceCount();
    struct Case {
        int adapter, emulation, fullIn;
        int device, fullOut;
    } cases[] = {
        {0, 0, 0, -1, 1},  // "Voo": no such device, and full screen is forced
        {1, 1, 0, 1, 1},   // "Pri" + "Emul", full screen forced
        {1, 0, 0, 0, 0},   // "Pri" + "Hard", the request kept
        {1, 0, 1, 0, 1},
    };
    for (const Case &c : cases) {
        // `full` is both input and output. The two "Hard" rows differ only in the request, 0 and
        // 1, and each comes back unchanged, which tells "kept" apart from "set to a fixed value".
        int32_t full = c.fullIn;
        EXPECT_EQ(D3dDevicePick(c.adapter, c.emulation, &full), c.device) << c.adapter << c.emulation;
        EXPECT_EQ(full, c.fullOut);
    }
    // TearDown closes the driver only when a context exists, and this test never creates one, so
    // it shuts the library down itself.
    D3DXUninitialize();
}

TEST_F(D3dTest, QueryListsDevicesAndTheLastOneDecidesWBuffering)
{
    g_simConfig.simNoQueryD3d = 0;
    // W buffering needs both the wish and the device listing, which SetUp switches off; with both
    // in place the depth state becomes D3DZB_USEW and the printed mode 2.
    g_switchFlags.wBufferWanted = 1;
    ASSERT_EQ(Open(1), 0);
    EXPECT_NE(Find("D3dQuery()\n"), std::string::npos);
    EXPECT_NE(Find("D3DX found 2 devices:\n"), std::string::npos);
    EXPECT_NE(Find("  [1] Primary Display Emulation"), std::string::npos);
    EXPECT_NE(Find("    dwMaxTextureSize        :(2048, 2048)\n"), std::string::npos);
    EXPECT_NE(Find("    wBuffer: Supported!\n"), std::string::npos);
    EXPECT_EQ(WBufferActive, 1);
    EXPECT_EQ(RenderState(D3DRENDERSTATE_ZENABLE), (DWORD)D3DZB_USEW);
    EXPECT_NE(Find("Z buffer mode: 2\n"), std::string::npos);
    DriverClose_D3D();
    g_driverSwitch = DriverSwitchState{};

    D3d7StandInControls ctl = *D3d7StandInGetControls();
    // The wish and the listing are still on for this second open, so the missing device support
    // alone turns W buffering off.
    ctl.noWBuffer = true;
    D3d7StandInSetControls(&ctl);
    ASSERT_EQ(Open(1), 0);
    EXPECT_NE(Find("    wBuffer: not supported!\n"), std::string::npos);
    EXPECT_EQ(WBufferActive, 0);
}

TEST_F(D3dTest, FailuresReturnTheirCodesAndLeaveNoContext)
{
    D3d7StandInControls ctl = *D3d7StandInGetControls();
    ctl.failInitialize = true;
    D3d7StandInSetControls(&ctl);
    EXPECT_EQ(DriverOpen_D3D(1), (int)D3DXERR_INITFAILED);
    // This looks through the whole log, so it has to come before the next case, which gets as far
    // as the mode set.
    EXPECT_EQ(Find("SetMode_D3D"), std::string::npos);

    ctl.failInitialize = false;
    ctl.failCreateContext = true;
    D3d7StandInSetControls(&ctl);
    // The open reports a failed mode set as plain -1, while SetMode_D3D called directly returns
    // the library's own error code.
    EXPECT_EQ(DriverOpen_D3D(1), -1);
    EXPECT_EQ(g_driverSwitch.DriverModeSet, 0);
    EXPECT_EQ(g_d3d.D3dContext, nullptr);
    EXPECT_EQ(SetMode_D3D(1, 0, 0, nullptr, 0), (int)D3DXERR_CONTEXTCREATIONFAILED);
    D3DXUninitialize();

    // Refused depth states show the error box and the mode set goes on.
    ctl.failCreateContext = false;
    ctl.failDepthStates = true;
    D3d7StandInSetControls(&ctl);
    EXPECT_EQ(Open(1), 0);
    EXPECT_NE(Find("SetMode_D3D() - complete \n"), std::string::npos);
}

TEST_F(D3dTest, NoDeviceMakesTheSwitchFallBackAndTheRunEnd)
{
    setenv("ZR4_NO_D3D", "1", 1);
    setenv("ZR4_NO_GLIDE", "1", 1);
    EXPECT_LT(DriverOpen_D3D(1), 0);
    // Through the switch: Direct3D fails, Glide (no library) fails too, and the run ends with
    // -3 on the software set.
    g_driverSwitch.changePending = 1;
    g_driverSwitch.openRequest = 1;
    g_driverSwitch.currentDriver = g_driverSwitch.requestedDriver = DRIVER_D3D;
    // Cleared first so that the -3 must come from this DriverStart, and cleared again afterwards
    // because the variable is global and outlives the test.
    SimExitCode = 0;
    DriverStart();
    EXPECT_EQ(g_driverSwitch.currentDriver, DRIVER_SOFTWARE);
    EXPECT_EQ(SimExitCode, -3);
    SimExitCode = 0;
    // SetUp removes only ZR4_NO_D3D, so ZR4_NO_GLIDE would stay set for later tests in the same
    // process.
    unsetenv("ZR4_NO_GLIDE");
    unsetenv("ZR4_NO_D3D");
}

}  // namespace
