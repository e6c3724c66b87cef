// The Glide driver opened over its stand-in board for the graphics tests: the log in a fresh
// folder, the driver's states cleared, the board opened and installed; closed again with the
// folder and log put back.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/debuglog.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/glidedrv.h"
#include "gfx/rstate.h"
#include "shim/win32/win32_module.h"
#include "tests/support/test_support.h"

class GlideBoardFixture : public ::testing::Test {
protected:
    std::string dir, oldCwd;
    // Opens the board in a fresh folder named by `tag`.
    void BoardOpen(const char *tag)
    {
        dir = TestTempDir(tag) + "/";
        DebugLogStart(dir.c_str());
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf) ? buf : ".";
        ASSERT_EQ(chdir(dir.c_str()), 0);
        Win32ModuleFolderSet(ZR4_GAME_DIR);
        g_driverSwitch = DriverSwitchState{};
        g_lfbLock = LfbLockState{};
        RenderStateCacheReset();
        WBufferActive = 0;
        ASSERT_EQ(DriverOpen_Glide(1), 0);
        SwitchToGlide(1);
    }
    void BoardClose()
    {
        DriverClose_Glide();
        Win32ModuleFolderSet(nullptr);
        if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE();
        SimLogSetOutputs(0);
    }
};
