// Fixture of the force-feedback and shake suites: a force-feedback test joystick made current
// through the platform's input start, the simulator's log in a fresh folder, an object table
// whose slot 0 is the player and the viewed object, and the globals a test changes put back
// afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cockpit/viewcmds.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/inputstate.h"
#include "core/settingsrec.h"
#include "core/viewcore.h"
#include "gfx/renderopts.h"
#include "gfx/viewparams.h"
#include "platform/plffb.h"
#include "platform/plinput.h"
#include "render/head.h"
#include "shim/dinput7/dinput7_testctl.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "sound/forcefb.h"
#include "sound/shakejolt.h"
#include "tests/support/pllog.h"
#include "tests/support/test_support.h"

struct FfbFixture : ::testing::Test {
    std::string dir;
    int joy = -1;
    std::vector<uint8_t> table;  // slot 0 the player, slot 1 another object
    struct Globals {
        SettingsRecord settings;
        ForceFeedbackState ff;
        JoyControlState controls;
        HeadStateRec head;
        ViewParams view;
        ViewCoreParams core;
        ViewStateBytesRec viewState;
        RenderOptions options;
        int32_t frameFactor;
        uint8_t *objects;
        FFTimedEntry timed[FF_TIMED_ENTRIES + 1];
    } saved = {};

    void SwapGlobals()
    {
        std::swap(saved.settings, g_settingsRecord);
        std::swap(saved.ff, g_forceFeedback);
        std::swap(saved.controls, JoyControls);
        std::swap(saved.head, HeadState);
        std::swap(saved.view, g_viewParams);
        std::swap(saved.core, g_viewCore);
        std::swap(saved.viewState, g_viewState);
        std::swap(saved.options, g_renderOptions);
        std::swap(saved.frameFactor, FrameFactor16);
        std::swap(saved.objects, ObjectTableBase);
        for (int i = 0; i < FF_TIMED_ENTRIES; i++) std::swap(saved.timed[i].active, FFTimedList[i].active);
    }

    void SetUp() override
    {
        SwapGlobals();
        dir = TestTempDir("forcefb");
        SimLogSetFile((dir + "/debug.txt").c_str());
        SimLogSetOutputs(2);
        SimLogSetCategories(LOG_ALL);
        TestPlLogTo(dir);
        unsetenv("ZR4_INPUT");
        PlInputStop();
        DiTestSetLiveDevices(false);
        DiTestReset();
        SettingsRecordDefault(&g_settingsRecord);
        g_settingsRecord.forceLevel = 1;  // strengths as given
        FrameFactor16 = 65536;
        table.assign((size_t)OBJECT_TABLE_SLOTS * sizeof(MOBJ), 0);
        ObjectTableBase = table.data();
        g_viewCore.viewedObject = Player();
    }

    void TearDown() override
    {
        PlInputStop();
        DiTestReset();
        SimLogSetOutputs(0);
        TestPlLogRestore();
        SwapGlobals();
    }

    // The force-feedback stick attached and current, and force feedback started.
    void StartStick()
    {
        joy = DiTestJoystickAttach({"FF Stick", 4, 8, 1, true, DI_FAIL_NONE});
        ASSERT_EQ(PlDiJoystickStart(), 0);
        ForceFeedbackStart();
    }
    MOBJ *Player() { return SimObjectSlot(0); }
    MOBJ *Other() { return SimObjectSlot(1); }
    static DiTestEffectInfo Slot(int slot) { return DiTestEffectQuery(PlESGetEffect(slot)); }
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
    bool Logged(const std::string &line) { return Log().find(line) != std::string::npos; }
};
