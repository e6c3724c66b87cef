// The register-convention file layer: one open file, FileReadWhole's size rules by mode, its
// report line and exit codes, and the byte-sum option.
#include <gtest/gtest.h>

#include "core/asmfile.h"
#include "core/debuglog.h"
#include "core/simglobals.h"
#include "tests/support/test_support.h"

// Reads small real files from a temporary folder through a layer whose state sits in one global,
// g_asmFile, and checks the result, status, byte count, log text and SimExitCode after each read.
// The log is started in the same folder, so a test can compare the report line with the whole text
// of debug.txt. The exit code and the expected sum are globals that outlive a test, so they are
// zeroed before each one, and the exit code again afterwards. FileReadWhole uses the same single
// open-file slot as AsmFileOpen, which is why the two are also tested together.
class AsmFileTest : public ::testing::Test {
protected:
    std::string dir, log;
    void SetUp() override
    {
        dir = TestTempDir("asmfile");
        DebugLogStart((dir + "/").c_str());
        log = dir + "/debug.txt";
        SimExitCode = 0;
        // ByteSumOption leaves 0x110 here and TearDown does not clear it, so the next test depends
        // on this line.
        g_asmFile.expectedSum = 0;
    }
    void TearDown() override
    {
        SimLogSetOutputs(0);
        SimExitCode = 0;
    }
    std::string P(const std::string &name) { return dir + "/" + name; }
};

TEST_F(AsmFileTest, SizeRulesByMode)
{
    struct Case {
        int fileLen;  // -1: no file
        uint8_t mode;
        // 1 is success, -1 a file of the wrong size, and 0 a file that could not be read.
        int result;
        uint8_t status;
        const char *report;  // null: no report expected
    } cases[] = {
        {8, 0x80, -1, FRW_STATUS_TOOBIG, "FILE TOO BIG: "},  // fills the buffer: too big
        {20, 0x80, -1, FRW_STATUS_TOOBIG, "FILE TOO BIG: "},
        {5, 0x80, 1, 0, nullptr},
        {8, 0x81, 1, 0, nullptr},
        {5, 0x81, -1, FRW_STATUS_TOOSMALL, "FILE TOO SMALL: "},  // a short read
        {0, 0x81, -1, FRW_STATUS_TOOSMALL, "FILE TOO SMALL: "},  // an empty file
        {0, 0x82, 1, 0, nullptr},
        {8, 0x82, 1, 0, nullptr},
        {20, 0x82, 1, 0, nullptr},
        {5, 0x83, 1, 0, nullptr},
        {20, 0x84, 1, 0, nullptr},
        {5, 0x85, 1, 0, nullptr},
        {-1, 0x80, 0, FRW_STATUS_READERR, "FILE READ ERROR: "},
        {-1, 0x01, 0, FRW_STATUS_READERR, nullptr},
        {5, 0x01, -1, FRW_STATUS_TOOSMALL, nullptr},  // without 0x80: no report, no exit code
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE("case " + std::to_string(n));
        std::string name = P("f" + std::to_string(n++) + ".bin");
        if (c.fileLen >= 0)
            TestWriteFile(name, std::string((size_t)c.fileLen, 'q'));
        // Emptied for each case, so the comparison below sees only this case's report.
        TestWriteFile(log, "");
        SimExitCode = 0;
        // One byte more than the size passed. The files are full of 'q', so a ninth byte read
        // would replace the zero.
        char buf[9] = {};
        EXPECT_EQ(FileReadWhole(name.c_str(), buf, 8, 0, c.mode), c.result);
        EXPECT_EQ(g_asmFile.status, c.status);
        EXPECT_EQ(g_asmFile.mode, c.mode);
        EXPECT_EQ(buf[8], 0) << "read past the size";
        EXPECT_EQ(FileReadBusy, 0);
        EXPECT_EQ(g_asmFile.open, 0);
        if (c.report) {
            // The 0x80 bit brings both the report line and exit code -2. Modes 0x81 and 0x01 fail
            // alike on 5 bytes, but only 0x81 leaves a trace outside g_asmFile.
            EXPECT_EQ(TestReadFile(log), std::string(c.report) + name + "\r\n");
            EXPECT_EQ(SimExitCode, -2);
        } else {
            EXPECT_EQ(TestReadFile(log), "");
            EXPECT_EQ(SimExitCode, 0);
        }
        if (c.fileLen >= 0) {
            // The count is what was read, not the file's length: a 20-byte file gives 8.
            EXPECT_EQ(g_asmFile.byteCount, (uint32_t)std::min(c.fileLen, 8));
        }
    }
}

TEST_F(AsmFileTest, ReadsFromTheOffset)
{
    TestWriteFile(P("font.bin"), std::string(32, 'h') + "glyphs");
    char buf[64] = {};
    // The file has 38 bytes, so 6 remain after offset 32. That is below the size of 63, as mode
    // 0x80 requires, and the zeroed tail of buf ends the string.
    EXPECT_EQ(FileReadWhole(P("font.bin").c_str(), buf, 63, 32, 0x80), 1);
    EXPECT_STREQ(buf, "glyphs");
    EXPECT_EQ(g_asmFile.byteCount, 6u);
    EXPECT_EQ(FileReadWhole(P("font.bin").c_str(), buf, 63, -4, 0x80), -1);  // a bad offset
    EXPECT_EQ(g_asmFile.status, FRW_STATUS_READERR);
    EXPECT_EQ(SimExitCode, -2);
}

TEST_F(AsmFileTest, ByteSumOption)
{
    TestWriteFile(P("s.bin"), std::string("\x01\xFF\x10", 3));
    char buf[8];
    g_asmFile.expectedSum = 0x110;  // unsigned bytes: 1 + 255 + 16
    EXPECT_EQ(FileReadWhole(P("s.bin").c_str(), buf, 8, 0, 0x40), 1);
    EXPECT_EQ(SimExitCode, 0);
    g_asmFile.expectedSum = 0x111;
    // A wrong sum does not change the result, which is still 1. Only the exit code tells the
    // caller.
    EXPECT_EQ(FileReadWhole(P("s.bin").c_str(), buf, 8, 0, 0x40), 1);
    EXPECT_EQ(SimExitCode, -1);
    SimExitCode = 0;
    g_asmFile.expectedSum = 0x110;
    EXPECT_EQ(FileReadWhole(P("none").c_str(), buf, 8, 0, 0x40), 0);  // a failed read fails the sum
    EXPECT_EQ(SimExitCode, -1);
    EXPECT_EQ(FileReadWhole(P("none").c_str(), buf, 8, 0, 0xC0), 0);  // the report comes last
    EXPECT_EQ(SimExitCode, -2);
}

TEST_F(AsmFileTest, OneOpenFileAtATime)
{
    TestWriteFile(P("a.bin"), "abc");
    int h = AsmFileOpen(P("a.bin").c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(g_asmFile.open, 1);
    // The counter is compared as a difference, because other tests in the same run may have raised
    // it.
    uint32_t traps = DebugInternalErrors();
    EXPECT_EQ(AsmFileOpen(P("a.bin").c_str()), -1);
    EXPECT_EQ(DebugInternalErrors(), traps + 1);
    char buf[8] = {};
    EXPECT_EQ(FileReadWhole(P("a.bin").c_str(), buf, 8, 0, 0x80), 0);  // as if unopenable
    EXPECT_EQ(g_asmFile.status, FRW_STATUS_READERR);
    // The refused open and the refused read must leave the first handle usable.
    EXPECT_EQ(AsmFileSeek(h, 1), 1);
    // Two bytes remain after offset 1 although 8 are asked for.
    EXPECT_EQ(AsmFileRead(h, buf, 8), 2);
    EXPECT_STREQ(buf, "bc");
    AsmFileClose(h);
    EXPECT_EQ(g_asmFile.open, 0);
    EXPECT_EQ(AsmFileOpen(P("missing").c_str()), -1);
    // A failed open must not keep the slot, or no later file could be opened.
    EXPECT_EQ(g_asmFile.open, 0);
}

TEST_F(AsmFileTest, OverlongNameIsAReadErrorNotAnOverrun)
{
    std::string name = P(std::string(3000, 'n'));
    char buf[8];
    EXPECT_EQ(FileReadWhole(name.c_str(), buf, 8, 0, 0x80), 0);
    EXPECT_EQ(g_asmFile.status, FRW_STATUS_READERR);
    EXPECT_EQ(SimExitCode, -2);
    // The stored name is cut to fill its array, with the last byte kept for the terminator.
    EXPECT_EQ(strlen(AsmFileName), sizeof AsmFileName - 1);
}
