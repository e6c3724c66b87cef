// The font system the world starts after every driver switch: both sample fonts load and
// match the byte sums built into the program; a changed byte or a wrong length fails the run
// as the check says, unless bad sums are allowed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/format.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "gfx/drvvect.h"
#include "gfx/tfdfont.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_tfdfont.h"
#include "world/world.h"
#include "world/worldtexlists.h"

namespace {

// ---- The font data check over the sample world's fonts ------------------------------------

class FontCheckTest : public ::testing::Test {
protected:
    std::string dir;
    std::vector<uint8_t> first, hud;
    void SetUp() override {
        dir = TestTempDir("fontcheck");
        std::filesystem::create_directories(dir + "/simdata");
        std::string a = TestReadFile(std::string(ZR4_GAME_DIR) + "/simdata/ARIALC26.TFD");
        std::string h = TestReadFile(std::string(ZR4_GAME_DIR) + "/simdata/HUDFONT1.TFD");
        first.assign(a.begin(), a.end());
        hud.assign(h.begin(), h.end());
        AppPathSet((dir + "/").c_str());
        g_driverVect = DriverVect{};
        SimExitCode = 0;
        g_simConfig.allowBadChecksumsFont = 0;
    }
    void TearDown() override {
        FontSystemStop();
        AppPathSet("");
        SimExitCode = 0;
        g_simConfig.allowBadChecksumsFont = 0;
    }
    void Run(const std::vector<uint8_t> &a, const std::vector<uint8_t> &h) {
        TestWriteFile(dir + "/simdata/ARIALC26.TFD", std::string(a.begin(), a.end()));
        TestWriteFile(dir + "/simdata/HUDFONT1.TFD", std::string(h.begin(), h.end()));
        FontSystemStart();
    }
};

TEST_F(FontCheckTest, BuiltInSumsAreThoseOfTheWrittenFonts) {
    ASSERT_EQ(first.size(), (size_t)TFD_FILE_BYTES);
    ASSERT_EQ(hud.size(), (size_t)TFD_FILE_BYTES);
    const std::vector<MkwTfdFontData> &fonts = MkwTfdFonts();
    EXPECT_EQ(fonts[0].tfd, first);
    EXPECT_EQ(fonts[1].tfd, hud);
    EXPECT_EQ(FontSumExpected(0), ByteSum(first.data(), TFD_FILE_BYTES));
    EXPECT_EQ(FontSumExpected(1), ByteSum(hud.data(), TFD_FILE_BYTES));
    EXPECT_EQ(FontSumExpected(0), MkwTfdByteSum(fonts[0].tfd));

    uint32_t errors = DebugInternalErrors();
    Run(first, hud);
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_EQ(DebugInternalErrors(), errors);
    ASSERT_NE(FontFirst, nullptr);
    ASSERT_NE(FontHud, nullptr);
    EXPECT_EQ(FontFirst->sheetTexture[0], 13);
    EXPECT_EQ(FontFirst->sheetTexture[1], 14);
    EXPECT_EQ(FontHud->sheetTexture[0], 15);
    EXPECT_EQ((int32_t)FontDataSums[0], FontSumExpected(0));
    EXPECT_EQ((int32_t)FontDataSums[2], FontSumExpected(1));
    // A second start (a driver switch) replaces the fonts.
    Run(first, hud);
    EXPECT_EQ(SimExitCode, 0);
}

TEST_F(FontCheckTest, AChangedByteFailsTheCheck) {
    std::vector<uint8_t> bad = first;
    bad[100] ^= 0x01;
    uint32_t errors = DebugInternalErrors();
    Run(bad, hud);
    EXPECT_EQ(SimExitCode, -8);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);

    SimExitCode = 0;
    g_simConfig.allowBadChecksumsFont = 1;
    Run(bad, hud);
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_NE(FontFirst, nullptr);

    // The HUD font's mismatch only counts the error.
    g_simConfig.allowBadChecksumsFont = 0;
    std::vector<uint8_t> badHud = hud;
    badHud[200] ^= 0x04;
    errors = DebugInternalErrors();
    Run(first, badHud);
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
}

TEST_F(FontCheckTest, AFontOfTheWrongLengthIsMissing) {
    for (size_t size : {(size_t)TFD_FILE_BYTES - 1, (size_t)TFD_FILE_BYTES + 1}) {
        std::vector<uint8_t> bad = first;
        bad.resize(size, 0);
        SimExitCode = 0;
        uint32_t errors = DebugInternalErrors();
        Run(bad, hud);
        EXPECT_EQ(SimExitCode, -1) << size;
        EXPECT_EQ(FontFirst, nullptr);
        EXPECT_NE(FontHud, nullptr);
        EXPECT_EQ(DebugInternalErrors(), errors) << "an unread font is not compared";
    }
}

TEST(FontCheckRun, SampleWorldLoadsBothFontsWithoutErrors) {
    SimRun run = TestRunSim("fontrun", kTestIniDebugOn, {{"ZR4_FRAMES", "5"}, {"ZR4_FRAME_MS", "50"}});
    EXPECT_EQ(run.log.find("Missing font data"), std::string::npos) << run.log;
    // Read errors of the world data files that the sample world does not write yet are the
    // only error lines.
    std::string errors;
    for (size_t at = run.log.find("ERROR"); at != std::string::npos; at = run.log.find("ERROR", at + 1)) {
        size_t start = run.log.rfind('\n', at) + 1, end = run.log.find('\n', at);
        std::string line = run.log.substr(start, end - start);
        bool expected = line.rfind("FILE READ ERROR:", 0) == 0 &&
                        (line.find("ZR4RWYS.DAT") != std::string::npos || line.find("ZR4X10.") != std::string::npos ||
                         line.find("GEN.MRF") != std::string::npos);
        if (!expected) errors += line + "\n";
    }
    EXPECT_EQ(errors, "") << run.log;
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("Exit code: 0"), std::string::npos);

    SimRunExtras extras;
    extras.files["simdata/HUDFONT1.TFD"] = std::string(8227, 'x');
    run = TestRunSim("fontrunbad", kTestIniDebugOn, {{"ZR4_FRAMES", "5"}, {"ZR4_FRAME_MS", "50"}}, {}, 120, extras);
    EXPECT_NE(run.log.find("ERROR: Missing font data: "), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("HUDFONT1.TFD"), std::string::npos);
}

}  // namespace
