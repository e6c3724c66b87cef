// Fixture of the sound suites: the sound manager started in process over the real Dig layer
// on the stand-in's manual output (nothing depends on a device or the clock), with the built
// game tree as the application folder, the simulator's log and the platform's log in a fresh
// folder, and the settings a test changes put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/apppath.h"
#include "core/base/debuglog.h"
#include "core/base/keylatches.h"
#include "core/base/mobjfields.h"
#include "core/base/settingsrec.h"
#include "core/base/simclock.h"
#include "core/base/simconfig.h"
#include "platform/pldig.h"
#include "shim/mss/mss_testctl.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "tests/support/pllog.h"
#include "tests/support/test_support.h"

struct SoundFixture : ::testing::Test {
    std::string dir;
    std::string plLog;
    SettingsRecord savedSettings;
    SimConfig savedConfig;
    SwitchFlags savedSwitches;
    SimClockState savedClock;
    KeyModifierLatchState savedLatches;
    uint8_t *savedTable;
    std::string savedAppPath;
    std::vector<uint8_t> table;  // an object table whose slot 0 is the player

    void SetUp() override
    {
        savedSettings = g_settingsRecord;
        savedConfig = g_simConfig;
        savedSwitches = g_switchFlags;
        savedClock = SimClock;
        savedLatches = KeyModifierLatches;
        savedTable = ObjectTableBase;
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
        KeyModifierLatches = {};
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
        g_settingsRecord = savedSettings;
        g_simConfig = savedConfig;
        g_switchFlags = savedSwitches;
        SimClock = savedClock;
        KeyModifierLatches = savedLatches;
        ObjectTableBase = savedTable;
        AppPathSet(savedAppPath.c_str());
        g_toneChannels.suppression = 0;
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

// Checks that the lines appear in this order (other lines may lie between them).
inline void ExpectInOrder(const std::string &log, const std::vector<std::string> &lines)
{
    size_t at = 0;
    for (const std::string &line : lines) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found + line.size();
    }
}
