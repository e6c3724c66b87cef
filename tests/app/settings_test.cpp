// Settings record: the exact-size load, the default file of the sample world, and the round
// trip through apply, collect and capture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/frame.h"
#include "app/joystick.h"
#include "app/settings.h"
#include "cockpit/hudopts.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/settingsrec.h"
#include "gfx/palette.h"
#include "gfx/renderopts.h"
#include "platform/plcore.h"
#include "sim/cheats.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_cfg.h"
#include "world/world.h"

class SettingsTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = TestTempDir("settings");
        AppPathSet((dir + "/").c_str());
    }
    // A record image whose every byte differs from its neighbours.
    static std::string Pattern(size_t n)
    {
        std::string s(n, 0);
        for (size_t i = 0; i < n; i++)
            s[i] = (char)(i * 7 + 3);
        return s;
    }
};

// A file of another size is refused with one line naming it, its size and the size expected,
// and the run goes on with the defaults; a missing file is the normal case and says nothing.
TEST_F(SettingsTest, OnlyAnExactSizeFileIsLoaded)
{
    struct Case {
        size_t size;
        int result;
    } cases[] = {{1107, 1}, {1109, 1}, {5000, 1}, {0, 1}, {1108, 0}};
    const std::string cfg = dir + "/ZR4.CFG";
    for (const Case &c : cases) {
        DebugLogStart((dir + "/").c_str());
        // A refused file leaves the record as the calibration reset makes it.
        memset(&g_settingsRecord, 0x5A, sizeof g_settingsRecord);
        JoyCalibReset();
        SettingsRecord expected = g_settingsRecord;
        memset(&g_settingsRecord, 0x5A, sizeof g_settingsRecord);
        std::string image = Pattern(c.size);
        TestWriteFile(cfg, image);
        EXPECT_EQ(BinaryConfigLoad(), c.result) << c.size;
        std::string log = TestReadFile(dir + "/debug.txt");
        if (c.result == 0) {
            EXPECT_EQ(memcmp(&g_settingsRecord, image.data(), sizeof g_settingsRecord), 0);
            EXPECT_EQ(log, "");
        } else {
            // Nothing of a refused file reaches the live record.
            EXPECT_EQ(memcmp(&g_settingsRecord, &expected, sizeof g_settingsRecord), 0) << c.size;
            EXPECT_EQ(log, "ERROR: " + cfg + " is " + std::to_string(c.size) +
                               " bytes, not the 1108 of a settings record; it is not used\n");
        }
    }
    DebugLogStart((dir + "/").c_str());
    std::remove(cfg.c_str());
    EXPECT_EQ(BinaryConfigLoad(), 1);
    EXPECT_EQ(TestReadFile(dir + "/debug.txt"), "");
    SimLogSetOutputs(0);
}

TEST_F(SettingsTest, SampleWorldFileLoads)
{
    ASSERT_EQ(MkwWriteCfg(dir + "/"), 0);
    EXPECT_EQ(TestReadFile(dir + "/ZR4.CFG").size(), 1108u);
    g_settingsRecord = SettingsRecord{};
    ASSERT_EQ(BinaryConfigLoad(), 0);
    EXPECT_EQ(g_settingsRecord.digitalSoundEnable, 1);
    EXPECT_EQ(g_settingsRecord.hudLevel, 0);
}

TEST_F(SettingsTest, ApplyCollectCaptureRoundTrip)
{
    std::string image = Pattern(sizeof(SettingsRecord));
    memcpy(&g_settingsRecord, image.data(), sizeof g_settingsRecord);
    SettingsRecord &r = g_settingsRecord;
    int32_t v = 1;
    for (int32_t *f : {&r.panelMode, &r.clouds, &r.sunGlare, &r.redOut, &r.blackOut, &r.headMotion,
                       &r.visDistance, &r.onScreenRadar, &r.attitudeLadder, &r.iffMode, &r.altimeter,
                       &r.autoRange, &r.headGEffects, &r.invulnerable, &r.unlimitedAmmo,
                       &r.unlimitedFuel, &r.easyHits, &r.easyLandings, &r.noCrashes, &r.noCollisions,
                       &r.noDamage, &r.noTurbulence, &r.hudLevel})
        *f = v++;
    r.dataDriveNumber = 3;
    SimSettingsApply();
    EXPECT_EQ(DataDriveLetter, 'c');
    EXPECT_EQ(ViewPanelMode, 1);
    EXPECT_EQ(g_renderOptions.clouds, 2);
    EXPECT_EQ(g_screenEffects.sunGlare, 3);
    EXPECT_EQ(g_screenEffects.redOut, 4);
    EXPECT_EQ(g_screenEffects.blackOut, 5);
    EXPECT_EQ(g_renderOptions.headMotion, 6);
    EXPECT_EQ(g_renderOptions.visDistance, 7);
    EXPECT_EQ(g_hudOptions.onScreenRadar, 8);
    EXPECT_EQ(g_hudOptions.autoRange, 12);
    EXPECT_EQ(g_renderOptions.headGEffects, 13);
    // The virtual-cockpit button option is the byte at 0xAF, among the button bindings.
    EXPECT_EQ(g_renderOptions.virtualCockpitButton, (uint8_t)image[0xAF]);
    EXPECT_EQ(g_cheatFlags.invulnerable, 14);
    EXPECT_EQ(g_cheatFlags.noTurbulence, 22);
    EXPECT_EQ(g_hudOptions.level, 23);
    EXPECT_EQ(g_hudOptions.levelWork, 23);

    // Collecting what was applied gives the same record back, but for the display mode and
    // the general detail, which are taken from the run.
    SettingsRecord before = r;
    g_displayMode.current = 2;
    r.genDetail = 77;
    BinaryConfigCapture();
    EXPECT_EQ(r.videoResolution, 2);
    EXPECT_EQ(r.genDetail, 0);
    before.videoResolution = 2;
    before.genDetail = 0;
    EXPECT_EQ(memcmp(&before, &r, sizeof r), 0);

    // Options changed in flight reach the record.
    g_cheatFlags.noDamage = 0;
    g_hudOptions.level = 4;
    g_renderOptions.clouds = 0;
    g_screenEffects.blackOut = 0;
    ViewPanelMode = 2;
    SimSettingsCollect();
    EXPECT_EQ(r.noDamage, 0);
    EXPECT_EQ(r.hudLevel, 4);
    EXPECT_EQ(r.clouds, 0);
    EXPECT_EQ(r.blackOut, 0);
    EXPECT_EQ(r.panelMode, 2);
}

TEST_F(SettingsTest, DriveLetterFallsBackToTheProgramPath)
{
    char prog[] = "\"/opt/zr4/zr4sim";
    char *argv[] = {prog, nullptr};
    PlSetArgs(1, argv);
    g_settingsRecord = SettingsRecord{};
    SimSettingsApply();
    EXPECT_EQ(DataDriveLetter, '/');
    g_settingsRecord.dataDriveNumber = 1;
    SimSettingsApply();
    EXPECT_EQ(DataDriveLetter, 'a');
    PlSetArgs(0, nullptr);
}
