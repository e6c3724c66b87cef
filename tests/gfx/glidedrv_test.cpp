// Glide driver life and render states: loading the stand-in library by name, the open and
// mode set with their log lines, a mode change, the fallback when the library is missing,
// and the cached state setters (recorded through a fake entry-point table).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debuglog.h"
#include "core/settingsrec.h"
#include "gfx/d3dscene.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/glidedrv.h"
#include "gfx/glidestate.h"
#include "gfx/glidetex.h"
#include "gfx/rstate.h"
#include "shim/win32/win32_module.h"
#include "tests/gfx/glide_fake.h"
#include "tests/support/test_support.h"

namespace {

int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class GlideDriver : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = TestTempDir("glidedrv") + "/";
        DebugLogStart(dir.c_str());
        Win32ModuleFolderSet(ZR4_GAME_DIR);
        // The environment belongs to the process and outlives a test, so a setting left over here
        // would make the next open fail.
        unsetenv("ZR4_NO_GLIDE");
        g_driverSwitch = DriverSwitchState{};
        g_driverVect = DriverVect{};
        g_lfbLock = LfbLockState{};
        RenderStateCacheReset();
        std::memset(FrameStatCounters, 0, sizeof FrameStatCounters);
        WBufferActive = 0;
    }
    void TearDown() override {
        // Tests that only use the recorders load no module and skip the close; the table is
        // cleared either way, so no recorder stays behind for the next test.
        if (g_glideDriver.module) DriverClose_Glide();
        g_glideApi = GlideApi{};
        Win32ModuleFolderSet(nullptr);
        unsetenv("ZR4_NO_GLIDE");
        SimLogSetOutputs(0);
    }
    // Reads the file anew on each call. A string taken earlier does not grow, so tests fetch the
    // log again after further driver calls.
    std::string Log() { return TestReadFile(dir + "debug.txt"); }
};

TEST_F(GlideDriver, OpenBindsEveryEntryPointAndOpensTheWindowOnce) {
    ASSERT_EQ(DriverOpen_Glide(0), 0) << Log();
    std::string log = Log();
    EXPECT_NE(log.find("LoadGlide()\n"), std::string::npos);
    // One success line per entry point, so this ties the names looked up to the size of the table.
    EXPECT_EQ(Count(log, ") success\n"), GLIDE_API_COUNT);
    // The names are in the stdcall form: an underscore, the function, then the bytes of its
    // arguments, 0 for none and 4 for a single one.
    EXPECT_NE(log.find("xGetProcAddress(_grGlideInit@0) success\n"), std::string::npos);
    EXPECT_NE(log.find("xGetProcAddress(_grCullMode@4) success\n"), std::string::npos);
    EXPECT_EQ(Count(log, "FAIL"), 0);
    // find gives npos, the largest value, for missing text, so this also fails when the
    // grGlideInit line is absent.
    EXPECT_LT(log.find("grGlideInit()\n"), log.find("grSstSelect(0)\n"));
    EXPECT_NE(log.find("grSstWinOpen() 0x0 0x7\n"), std::string::npos) << log;
    EXPECT_NE(log.find("grSstWinOpen() ret = 0x1\n"), std::string::npos);
    EXPECT_NE(log.find("grTexMaxAddress() = 4194304 \n"), std::string::npos);
    EXPECT_NE(log.find("Hardware texture memory target allocation:  4194304 \n"), std::string::npos);
    ASSERT_NE(getenv("FX_GLIDE_NO_SPLASH"), nullptr);
    EXPECT_STREQ(getenv("FX_GLIDE_NO_SPLASH"), "1");
    EXPECT_EQ(g_driverSwitch.DriverModeSet, 1);
    // The mode set leaves the back buffer's address for the 2D layer, and no lock held.
    ASSERT_NE(g_lfbLock.writePtr, nullptr);
    // 1600 bytes are 800 pixels of two bytes each.
    EXPECT_EQ(g_lfbLock.pitch, 1600u);
    EXPECT_EQ(g_lfbLock.kind, LFB_NONE);
    uint8_t *back = g_lfbLock.writePtr;

    // The switch only re-applies the defaults; the table then holds the Glide set.
    SwitchToGlide(0);
    // The result line reads "grSstWinOpen() ret", so this text matches only the line written for
    // the open itself, and one match means the switch opened no second window.
    EXPECT_EQ(Count(Log(), "grSstWinOpen() 0x"), 1);
    ASSERT_NE(g_driverVect.TextureLock, nullptr);
    void *px = nullptr;
    int w, h, p, f;
    EXPECT_EQ(g_driverVect.TextureLock(0, 3, &px, &w, &h, &p, &f), 1);
    EXPECT_EQ(g_driverVect.TextureUnlock(0, 3), 1);
    EXPECT_EQ(g_driverVect.DepthTestOn, DepthTestOn_Glide);
    EXPECT_EQ(g_driverVect.SetMode, SetMode_Glide);

    // A mode change closes and reopens the window at 800 x 600; the buffers stay where they were.
    g_driverSwitch.DriverReopen = 1;
    // Acts on the reopen request set just above and clears it, which the check of DriverReopen
    // below confirms.
    EXPECT_EQ(StartGlide(1), 0);
    log = Log();
    // The R sets this line apart: the plain text "grSstWinClose()" followed by a line end does not
    // match it.
    size_t closeR = log.find("grSstWinClose() R\n");
    ASSERT_NE(closeR, std::string::npos);
    EXPECT_LT(closeR, log.find("grSstWinClose()\n", closeR + 1));
    EXPECT_LT(closeR, log.find("grSstWinOpen() 0x0 0x8\n"));
    EXPECT_EQ(g_driverSwitch.DriverReopen, 0);
    // The 2D layer may still hold the address from the first mode, so it has to stay valid across
    // the change.
    EXPECT_EQ(g_lfbLock.writePtr, back);
    EXPECT_EQ(g_glideDriver.width, 800);

    DriverClose_Glide();
    log = Log();
    EXPECT_LT(log.find("grGlideShutdown()\n"), log.find("FreeGlide()\n"));
    // The close clears both the module handle and the table; TearDown goes by the handle to decide
    // whether a close is still due.
    EXPECT_EQ(g_glideDriver.module, nullptr);
    EXPECT_EQ(g_glideApi.grGlideInit, nullptr);
    // Opening again loads the library again.
    g_driverSwitch = DriverSwitchState{};
    EXPECT_EQ(DriverOpen_Glide(7), 0);  // a fallback's large mode is clamped to 800 x 600
    EXPECT_NE(Log().find("grSstWinOpen() 0x0 0x8\n"), std::string::npos);
}

TEST_F(GlideDriver, WithoutTheLibraryTheOpenFailsAndCallsNothing) {
    for (int variant = 0; variant < 2; ++variant) {
        // Run by hand for each variant, on top of the framework's own call. It removes
        // ZR4_NO_GLIDE again before the second pass and restarts the log, on which the count of
        // exactly one failure line depends.
        SetUp();
        if (variant == 0)
            setenv("ZR4_NO_GLIDE", "1", 1);
        else
            Win32ModuleFolderSet(dir.c_str());  // a folder without the library
        // A copy to compare byte for byte after the failed open, which must not leave the driver
        // table partly filled.
        DriverVect before = g_driverVect;
        EXPECT_EQ(DriverOpen_Glide(0), -1);
        std::string log = Log();
        EXPECT_EQ(Count(log, "LoadGlide() failed.  3Dfx Glide not found!\n"), 1) << log;
        EXPECT_EQ(log.find("xGetProcAddress"), std::string::npos);
        EXPECT_EQ(log.find("grGlideInit()"), std::string::npos);
        EXPECT_EQ(std::memcmp(&before, &g_driverVect, sizeof before), 0);
        EXPECT_EQ(g_glideDriver.module, nullptr);
    }
}

TEST_F(GlideDriver, ModuleNamesMapToTheProgramFolderOnly) {
    // A name with a path is refused, although the bare name loads below; there the case of the
    // letters does not matter.
    EXPECT_EQ(LoadLibraryA("../game/glide2x.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA("nothere.dll"), nullptr);
    HMODULE m = LoadLibraryA("GLIDE2X.DLL");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GetProcAddress(m, "_grDrawTriangle@12"), nullptr);
    // Only the decorated name is exported; the plain one finds nothing.
    EXPECT_EQ(GetProcAddress(m, "grDrawTriangle"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "RasterCreate"), nullptr);  // the library's own rasteriser stays inside
    EXPECT_EQ(FreeLibrary(m), TRUE);
}

class GlideModeSet : public GlideDriver {
protected:
    void SetUp() override {
        GlideDriver::SetUp();
        // Installed after the base set-up, with no library loaded, so the driver's mode set and
        // state setters run straight into the recorders.
        GlideFakeInstall();
    }
};

TEST_F(GlideModeSet, DefaultsFollowTheDepthBufferKind) {
    // The two kinds run in opposite directions. A Z buffer holds 1/z, where nearer is larger: it
    // clears to 0 and passes on greater or equal (6). A W buffer grows with distance: it clears to
    // 65535 and passes on less (1).
    struct Case { uint8_t wbuffer; const char *mode, *func, *clear; };
    const Case cases[] = {
        {0, "grDepthBufferMode 1", "grDepthBufferFunction 6", "grBufferClear 0 0 0"},
        {1, "grDepthBufferMode 2", "grDepthBufferFunction 1", "grBufferClear 0 0 65535"},
    };
    for (const Case &c : cases) {
        // A fresh list per case; otherwise calls left from the first case could satisfy the checks
        // of the second.
        GlideFakeInstall();
        // The first pass leaves its mode marked as set, so the switch state is cleared to make the
        // second pass open the window too.
        g_driverSwitch = DriverSwitchState{};
        WBufferActive = c.wbuffer;
        EXPECT_EQ(SetMode_Glide(0, 0, 0, nullptr, 0), 0);
        EXPECT_TRUE(g_glideFake.has(c.mode));
        EXPECT_TRUE(g_glideFake.has(c.func));
        EXPECT_TRUE(g_glideFake.has(c.clear));
    }
    // After the loop the list holds the second case only, the W buffer one.
    const std::vector<std::string> &calls = g_glideFake.calls;
    ASSERT_FALSE(calls.empty());
    // The numbers are resolution, refresh, colour format, origin, colour buffers and auxiliary
    // buffers. The window has to be opened before any other call, hence front().
    EXPECT_EQ(calls.front(), "grSstWinOpen 7 0 2 0 2 1");
    EXPECT_TRUE(g_glideFake.has("grFogColorValue 1819047936"));  // 0x6C6C7800
    EXPECT_TRUE(g_glideFake.has("grChromakeyValue 0"));
    EXPECT_TRUE(g_glideFake.has("grColorMask 1 0"));
    // Locks the back buffer for writing; the closing 20 is the size field of the info. The unlock
    // below has to name the same lock type and buffer.
    EXPECT_TRUE(g_glideFake.has("grLfbLock 1 1 0 0 1 20"));
    EXPECT_TRUE(g_glideFake.has("grLfbUnlock 1 1"));
    EXPECT_TRUE(g_glideFake.has("grTexDownloadTable 0 2"));
    EXPECT_FLOAT_EQ(g_glideFake.gamma, 1.0f);
}

TEST_F(GlideModeSet, FailedWindowOpenFailsTheModeSet) {
    g_glideFake.winOpenResult = FXFALSE;
    EXPECT_EQ(SetMode_Glide(1, 0, 0, nullptr, 0), -1);
    EXPECT_EQ(g_driverSwitch.DriverModeSet, 0);
    // The mode set stops at the failed open, before it reaches the texture set-up.
    EXPECT_EQ(g_glideFake.count("grTexCombineFunction"), 0);
    EXPECT_NE(Log().find("grSstWinOpen() ret = 0x0\n"), std::string::npos);
}

TEST_F(GlideModeSet, SmallTextureUnitIsPlannedAsFourMegabytes) {
    // The board reports 2 MB, yet both the stored top address and the planned target come out as
    // 0x400000.
    g_glideFake.texMax = 0x200000;
    EXPECT_EQ(StartGlide(0), 0);
    EXPECT_EQ(g_glideDriver.glideTexMaxAddress, 0x400000u);
    EXPECT_EQ(g_glideTexMem.planTarget, 0x400000);
}

TEST_F(GlideModeSet, CachedSettersCallGlideOnlyOnAChange) {
    FogOn_Glide();
    FogOn_Glide();
    EXPECT_EQ(g_glideFake.count("grFogMode"), 1);
    // The counter follows calls that reach Glide, not requests: two requests, one change.
    EXPECT_EQ(FrameStatCounters[FSTAT_FOG], 1);
    // The first wrap after load reaches Glide although wrapping is Glide's default.
    TexWrap_Glide();
    EXPECT_TRUE(g_glideFake.has("grTexClampMode 0 0 0"));
    // Cull: one byte for both windings.
    CullPositive_Glide();
    CullNegative_Glide();
    // The positive request sent mode 2; the negative one found culling already on and was dropped,
    // so the winding did not change. Only after CullOff does the negative request get through, as
    // mode 1.
    EXPECT_EQ(g_glideFake.count("grCullMode"), 1);
    EXPECT_TRUE(g_glideFake.has("grCullMode 2"));
    CullOff_Glide();
    CullNegative_Glide();
    EXPECT_TRUE(g_glideFake.has("grCullMode 1"));
    // Four requests, three changes: positive, off and the second negative.
    EXPECT_EQ(FrameStatCounters[FSTAT_CULL], 3);

    GlideFakeInstall();
    DepthTestOn_Glide();
    // Compares the whole list, so the order counts and an extra call fails the test as well.
    EXPECT_EQ(g_glideFake.calls, (std::vector<std::string>{"grDepthBufferMode 1", "grDepthBufferFunction 6",
                                                           "grDepthMask 1"}));
    // Already on: no depth-mode call, and the mask is skipped by its own cache ...
    GlideFakeInstall();
    DepthTestOn_Glide();
    EXPECT_TRUE(g_glideFake.calls.empty());
    // ... but still asked for.
    RenderStateCache.depthWrites = 0;
    DepthTestOn_Glide();
    EXPECT_EQ(g_glideFake.calls, (std::vector<std::string>{"grDepthMask 1"}));
    GlideFakeInstall();
    DepthTestOff_Glide();
    // Turning the test off turns depth writes off as well.
    EXPECT_EQ(g_glideFake.calls, (std::vector<std::string>{"grDepthBufferMode 0", "grDepthMask 0"}));

    // Write-only records the test as on: a following DepthTestOn keeps the compare "always".
    GlideFakeInstall();
    DepthWriteOnly_Glide();
    DepthTestOn_Glide();
    EXPECT_EQ(g_glideFake.count("grDepthBufferFunction"), 1);
    EXPECT_TRUE(g_glideFake.has("grDepthBufferFunction 7"));
    WBufferActive = 1;
    DepthFuncInvert_Glide();
    DepthFuncNormal_Glide();
    EXPECT_TRUE(g_glideFake.has("grDepthBufferFunction 6"));  // inverted W compare
    EXPECT_TRUE(g_glideFake.has("grDepthBufferFunction 1"));
}

TEST_F(GlideModeSet, UncachedSettersConvertTheirValues) {
    DepthBias_Glide(-1);
    EXPECT_EQ(g_d3dScene.currentDepthBias, -1);
    // The recorder takes a signed 16-bit level, so 0xFFFF is written as -1.
    EXPECT_TRUE(g_glideFake.has("grDepthBiasLevel -1"));  // the 16-bit level 0xFFFF
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    FogColorSetRgb_Glide(grey);
    // Each 0.5 becomes 0x80, with FF in the lowest byte. The unsigned constant matches the
    // recorder, which also writes colours without a sign.
    EXPECT_TRUE(g_glideFake.has("grFogColorValue " + std::to_string(0x808080FFu)));
    // The value is 16.16 fixed point: 0x18000 / 0x10000 = 1.5.
    GammaSet_Glide(0x18000);
    EXPECT_FLOAT_EQ(g_glideFake.gamma, 1.5f);
    g_settingsRecord.texFilterB = 0;
    TexFilterModeB_Glide();
    EXPECT_EQ(g_glideFake.count("grTexFilterMode"), 0);
    g_settingsRecord.texFilterA = 1;
    TexFilterModeA_Glide();
    TexFilterModeA_Glide();
    // The second identical request is dropped, so this setter does remember its last value, unlike
    // the colour mask below.
    EXPECT_EQ(g_glideFake.count("grTexFilterMode"), 1);
    ColorMaskOff_Glide();
    ColorMaskOff_Glide();
    EXPECT_EQ(g_glideFake.count("grColorMask"), 2);
}

}  // namespace

namespace {

// Whole runs: without Direct3D the first frame's switch opens Glide through the library in the
// game tree; without either the run ends in order.
TEST(GlideRun, WithoutDirect3DTheRunDrawsThroughGlide) {
    // Runs the program with Direct3D disabled through its environment, so the results can be read
    // only from its exit status and its log.
    SimRun run = TestRunSim("glide_run", kTestIniDebugOn,
                            {{"ZR4_NO_D3D", "1"}, {"ZR4_FRAMES", "12"}, {"ZR4_FRAME_MS", "66"}});
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("LoadGlide()\n"), std::string::npos);
    EXPECT_EQ(Count(run.log, ") success\n"), GLIDE_API_COUNT);
    EXPECT_NE(run.log.find("grGlideInit()\n"), std::string::npos);
    // The window is opened once for the whole run, not again for later frames.
    EXPECT_EQ(Count(run.log, "grSstWinOpen() 0x"), 1);
    EXPECT_NE(run.log.find("grSstWinOpen() ret = 0x1\n"), std::string::npos);
    EXPECT_EQ(run.log.find("Neither Direct3D nor Glide"), std::string::npos);
    // The run went on with Glide until its orderly close.
    EXPECT_LT(run.log.find("grSstWinOpen()"), run.log.find("grGlideShutdown()\n"));
    EXPECT_NE(run.log.find("Exiting WinMain()"), std::string::npos);
}

TEST(GlideRun, WithoutEitherDriverTheRunEndsWithMinusThree) {
    SimRun run = TestRunSim("glide_none", kTestIniDebugOn,
                            {{"ZR4_NO_D3D", "1"}, {"ZR4_NO_GLIDE", "1"}, {"ZR4_FRAMES", "12"}, {"ZR4_FRAME_MS", "66"}});
    // The process itself still ends with status 0; the failure shows only as the exit code -3 in
    // the log.
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(Count(run.log, "LoadGlide() failed.  3Dfx Glide not found!\n"), 1);
    EXPECT_EQ(run.log.find("grGlideInit()"), std::string::npos);
    EXPECT_NE(run.log.find("Exit code: -3\n"), std::string::npos) << run.log;
    // Shows that the run left through its normal end even though no driver could be opened.
    EXPECT_NE(run.log.find("Exiting WinMain()"), std::string::npos);
}

}  // namespace
