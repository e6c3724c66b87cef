// Fixture of the sound suites: the sound manager started in process over the real Dig layer
// on the stand-in's manual output (nothing depends on a device or the clock), with the built
// game tree as the application folder, the simulator's log and the platform's log in a fresh
// folder, and the settings a test changes put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/keylatches.h"
#include "core/mobjfields.h"
#include "core/settingsrec.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "platform/pldig.h"
#include "shim/mss/mss_testctl.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "tests/support/pllog.h"
#include "tests/support/test_support.h"

struct SoundFixture : ::testing::Test {
    std::string dir;
    std::string plLog;
    // The globals a test changes, kept aside while it runs: zero at first, the test's values
    // and the saved ones change places at the start and again at the end.
    struct Globals {
        SettingsRecord settings;
        SimConfig config;
        SwitchFlags switches;
        SimClockState clock;
        KeyModifierLatchState latches;
        uint8_t *table;
        int32_t suppression;
    } saved = {};
    std::string savedAppPath;
    std::vector<uint8_t> table;  // an object table whose slot 0 is the player

    void SwapGlobals()
    {
        std::swap(saved.settings, g_settingsRecord);
        std::swap(saved.config, g_simConfig);
        std::swap(saved.switches, g_switchFlags);
        std::swap(saved.clock, SimClock);
        std::swap(saved.latches, KeyModifierLatches);
        std::swap(saved.table, ObjectTableBase);
        std::swap(saved.suppression, g_toneChannels.suppression);
    }

    void SetUp() override
    {
        SwapGlobals();
        savedAppPath = AppPathText();
        dir = TestTempDir("sound");
        SimLogSetFile((dir + "/debug.txt").c_str());
        SimLogSetOutputs(2);
        SimLogSetCategories(LOG_ALL);
        plLog = TestPlLogTo(dir);
        MssTestSetManual(1);

        SettingsRecordDefault(&g_settingsRecord);
        g_settingsRecord.soundMode = 1;
        g_simConfig.simMusicEnable = 1;
        g_switchFlags.debugSound = 1;
        table.assign((size_t)OBJECT_TABLE_SLOTS * 2048, 0);
        ObjectTableBase = table.data();
        AppPathSet(ZR4_GAME_DIR "/");
        DigStarted = 0;  // as the simulator's start-up does
    }

    void TearDown() override
    {
        if (SoundsStarted)
            SoundsShutdown();
        AIL_shutdown();  // a start without a driver leaves the library running
        MssTestSetManual(0);
        MssTestFailOpens(0);
        MssTestHandleLimit(0);
        SimLogSetOutputs(0);
        TestPlLogRestore();
        AppPathSet(savedAppPath.c_str());
        SwapGlobals();
    }

    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
    std::string PlLog() { return TestReadFile(plLog); }

    // What the stand-in holds for the layer's handle h.
    static MssTestSample Info(int h)
    {
        MssTestSample s = {};
        EXPECT_EQ(MssTestSampleInfo(h, &s), 0) << "handle " << h;
        return s;
    }
    // The layer's handles that are playing.
    static std::vector<int> Playing()
    {
        std::vector<int> out;
        MssTestSample s;
        for (int h = 0; h < DIG_MAX_HANDLES; h++)
            if (MssTestSampleInfo(h, &s) == 0 && s.status == MSS_SMP_PLAYING)
                out.push_back(h);
        return out;
    }
    // Ends every handle, so the next play takes handle 0.
    static void EndAll()
    {
        for (int h = 0; h < DIG_MAX_HANDLES; h++)
            DigSampleEnd(h);
    }
    void SetLevels(int32_t level)
    {
        for (int i = 0; i < SOUND_LEVEL_COUNT; i++)
            *SettingsSoundLevel(&g_settingsRecord, i) = level;
    }
    void SetEjection(uint8_t state) { table[kMobjEjectionState] = state; }
};
