// Whole-file loaders and the safe writer over real files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/memory.h"
#include "tests/support/test_support.h"

// Runs the whole-file loaders, the safe writer and the thin file wrappers on real files in a
// temporary folder, and checks returned lengths, buffers and log text. The log is started in the
// same folder and is not emptied within a test, so a check on its whole text also proves that
// earlier calls in that test were silent. Blocks allocated by a loader belong to the test, which
// releases them with MemFreeAndNull before reusing the pointer.
class FileUtilTest : public ::testing::Test {
protected:
    std::string dir, log;
    void SetUp() override
    {
        dir = TestTempDir("fileutil");
        DebugLogStart((dir + "/").c_str());
        log = dir + "/debug.txt";
    }
    void TearDown() override { SimLogSetOutputs(0); }
    std::string P(const char *name) { return dir + "/" + name; }
    std::string Log() { return TestReadFile(log); }
};

TEST_F(FileUtilTest, LoadAllocPadsWith16ZeroBytes)
{
    TestWriteFile(P("a.dat"), "hello");
    char *buf = nullptr;
    int32_t size = -1;
    EXPECT_EQ(FileLoadAlloc(P("a.dat").c_str(), &buf, &size, 1), 5);
    ASSERT_NE(buf, nullptr);
    // The size passed back includes the padding, 5 + 16 = 21, while the return value is the file's
    // own length.
    EXPECT_EQ(size, 21);
    EXPECT_EQ(std::string(buf, 5), "hello");
    for (int i = 5; i < 21; i++)
        EXPECT_EQ(buf[i], 0);
    MemFreeAndNull(&buf);

    TestWriteFile(P("empty.dat"), "");
    // The return value is 0 here and also for a missing file, so only the buffer and the size tell
    // the two apart.
    EXPECT_EQ(FileLoadAlloc(P("empty.dat").c_str(), &buf, &size, 1), 0);
    ASSERT_NE(buf, nullptr);  // a valid block, 256 bytes, the first 16 zero
    EXPECT_EQ(size, 16);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(buf[i], 0);
    EXPECT_NE(Log().find("size = 256,"), std::string::npos);
    MemFreeAndNull(&buf);
    EXPECT_EQ(Log().find("FILE READ ERROR"), std::string::npos);
}

TEST_F(FileUtilTest, LoadAllocMissingFileReportsOnlyWhenAsked)
{
    char keep = 'k';
    // Points at a local so that any write to the pointer on failure would show. A caller cannot
    // rely on null after a failed load unless it set null first.
    char *buf = &keep;
    int32_t size = 77;
    EXPECT_EQ(FileLoadAlloc(P("none.dat").c_str(), &buf, &size, 0), 0);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(FileLoadAlloc(P("none.dat").c_str(), &buf, &size, 1), 0);
    EXPECT_EQ(buf, &keep);  // left as it was
    EXPECT_EQ(size, 77);
    // One line only: the first call, with report 0, wrote nothing.
    EXPECT_EQ(Log(), "FILE READ ERROR: " + P("none.dat") + " \n");
}

TEST_F(FileUtilTest, LoadIntoComparesTheLengthWithTheMaximum)
{
    TestWriteFile(P("b.dat"), "0123456789");
    char buf[16] = {};
    // The maximum is inclusive: 10 bytes fit in 10.
    EXPECT_EQ(FileLoadInto(P("b.dat").c_str(), buf, 10, 1), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    // Cleared so that a zero in buf[0] below proves the refused call read nothing.
    memset(buf, 0, sizeof buf);
    EXPECT_EQ(FileLoadInto(P("b.dat").c_str(), buf, 9, 1), 0);
    EXPECT_EQ(buf[0], 0);  // nothing read
    EXPECT_EQ(Log(), "ERROR: INSUFFICIENT MEMORY FOR: " + P("b.dat") + " \n");

    // From an offset: the maximum still takes the whole length, the read stops at the end.
    EXPECT_EQ(FileLoadIntoAt(P("b.dat").c_str(), buf, 10, 1, 4), 6);
    EXPECT_EQ(std::string(buf, 6), "456789");
    // Only 6 bytes would be read from offset 4, yet the call is refused because the whole length,
    // 10, exceeds 9.
    EXPECT_EQ(FileLoadIntoAt(P("b.dat").c_str(), buf, 9, 1, 4), 0);
    EXPECT_EQ(FileLoadInto(P("none").c_str(), buf, 10, 0), 0);
    EXPECT_EQ(Log().find("FILE READ ERROR"), std::string::npos);
    EXPECT_EQ(FileLoadIntoAt(P("none").c_str(), buf, 10, 2, 0), 0);  // any non-zero report
    EXPECT_NE(Log().find("FILE READ ERROR: " + P("none")), std::string::npos);
}

TEST_F(FileUtilTest, LoadOrAllocAllocatesOnlyForSizeZero)
{
    // Longer than the 256-byte block a short file gets, so the block has to grow with the file.
    // The 'Z' at the far end shows that the last byte arrived.
    std::string big(300, 'x');
    big[0] = 'A';
    big[299] = 'Z';
    TestWriteFile(P("c.dat"), big);
    char *buf = nullptr;
    EXPECT_EQ(FileLoadOrAlloc(P("c.dat").c_str(), &buf, 0, 0), 300);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(buf[299], 'Z');
    MemFreeAndNull(&buf);
    // A short file gets a block of 256 and reads what is there from the offset.
    TestWriteFile(P("d.dat"), "abcdef");
    EXPECT_EQ(FileLoadOrAlloc(P("d.dat").c_str(), &buf, 0, 2), 4);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    MemFreeAndNull(&buf);
    char own[4] = {};
    char *p = own;
    // A size other than 0 means the caller's own buffer: 3 bytes from offset 1 of "abcdef".
    EXPECT_EQ(FileLoadOrAlloc(P("d.dat").c_str(), &p, 3, 1), 3);
    EXPECT_EQ(p, own);
    EXPECT_EQ(std::string(own, 3), "bcd");
    EXPECT_EQ(FileLoadOrAlloc(P("none").c_str(), &p, 3, 0), 0);
    EXPECT_EQ(p, own);  // a caller's buffer is kept
    // With size 0 a failed load sets the pointer to null, unlike FileLoadAlloc, which leaves it as
    // it was.
    EXPECT_EQ(FileLoadOrAlloc(P("none").c_str(), &p, 0, 0), 0);
    EXPECT_EQ(p, nullptr);
}

TEST_F(FileUtilTest, SaveReplacesTheFileWhole)
{
    EXPECT_EQ(FileSave(P("out.bin").c_str(), "first", 5), 0);
    EXPECT_EQ(TestReadFile(P("out.bin")), "first");
    // Shorter than the first contents, so writing over the old bytes without cutting the file
    // would leave "2ndst".
    EXPECT_EQ(FileSave(P("out.bin").c_str(), "2nd", 3), 0);
    EXPECT_EQ(TestReadFile(P("out.bin")), "2nd");
    EXPECT_EQ(FileSave(P("out.bin").c_str(), "", 0), 0);
    EXPECT_EQ(TestReadFile(P("out.bin")), "");
    EXPECT_FALSE(TestFileExists(P("out.bin.tmp")));
    EXPECT_EQ(Log(), "");
}

TEST_F(FileUtilTest, SaveOntoReadOnlyFileFailsAndKeepsIt)
{
    TestWriteFile(P("ro.ini"), "old contents");
    // On POSIX, replacing a file by rename needs write permission on the folder, not on the file.
    // A read-only target is therefore not protected by the rename alone, and the save is expected
    // to refuse it.
    chmod(P("ro.ini").c_str(), 0444);
    EXPECT_EQ(FileSave(P("ro.ini").c_str(), "new", 3), 1);
    EXPECT_EQ(TestReadFile(P("ro.ini")), "old contents");
    EXPECT_FALSE(TestFileExists(P("ro.ini.tmp")));
    EXPECT_EQ(Log(), "FILE WRITE ERROR (check attribs): " + P("ro.ini") + "\n");
    // Without this the file would stay read-only in the folder after the test.
    chmod(P("ro.ini").c_str(), 0644);
}

TEST_F(FileUtilTest, SaveFailsCleanlyWhenNothingCanBeWritten)
{
    EXPECT_EQ(FileSave(P("no/such/folder/x.bin").c_str(), "abc", 3), 1);
    // The folder exists, so this failure comes from the data and not from the path. Neither the
    // target nor its .tmp file may be left behind.
    EXPECT_EQ(FileSave(P("y.bin").c_str(), nullptr, 3), 1);  // a write that fails
    EXPECT_FALSE(TestFileExists(P("y.bin")));
    EXPECT_FALSE(TestFileExists(P("y.bin.tmp")));
    std::filesystem::create_directory(P("adir"));
    EXPECT_EQ(FileSave(P("adir").c_str(), "abc", 3), 1);  // a folder is never replaced
    EXPECT_TRUE(std::filesystem::is_directory(P("adir")));
    EXPECT_NE(Log().find("FILE WRITE ERROR (check attribs): " + P("y.bin") + "\n"), std::string::npos);
}

TEST_F(FileUtilTest, WrappersPassThePlatformResults)
{
    int fd = FileOpenWrite(P("w.bin").c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileWrite(fd, "abcdefgh", 8), 8);
    EXPECT_EQ(FileClose(fd), 0);
    fd = FileOpenRead(P("w.bin").c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileLength(fd), 8);
    char b[4] = {};
    EXPECT_EQ(FileSeek(fd, 2), 2);
    // Seeks return the new position from the start: 2, then 2 + 1 = 3, so the next two bytes are
    // "de".
    EXPECT_EQ(FileSeekCur(fd, 1), 3);
    EXPECT_EQ(FileRead(fd, b, 2), 2);
    EXPECT_EQ(std::string(b, 2), "de");
    EXPECT_EQ(FileSeekEnd(fd, -1), 7);
    // Position 7 of 8 leaves one byte, and a short read returns that count rather than an error.
    EXPECT_EQ(FileRead(fd, b, 4), 1);
    EXPECT_EQ(FileClose(fd), 0);
    EXPECT_EQ(FileClose(-1), 0);  // always 0
    EXPECT_EQ(FileRead(-1, b, 1), -1);
    EXPECT_EQ(FileRename(P("w.bin").c_str(), P("v.bin").c_str()), 0);
    EXPECT_EQ(FileDelete(P("v.bin").c_str()), 0);
    // The file is already gone, so the second delete passes on the failure.
    EXPECT_EQ(FileDelete(P("v.bin").c_str()), -1);
    EXPECT_LT(FileOpenRead(P("v.bin").c_str()), 0);
}
