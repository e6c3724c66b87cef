// Plain file layer and path resolver: open modes, transfers, rename and delete, whole-file
// loads, and the resolver's case, separator and outside-name rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/plcore.h"
#include "platform/plfile.h"
#include "tests/support/pllog.h"
#include "tests/support/test_support.h"

namespace {

// Sends the platform log to a file of the test's folder, so error lines can be checked.
struct PlFileTest : ::testing::Test {
    std::string dir;
    std::string logFile;
    void SetUp() override
    {
        dir = TestTempDir("plfile");
        // The helper redirects the log into the test's folder and returns the file's path.
        // TearDown has to undo this, or later tests would keep logging there.
        logFile = TestPlLogTo(dir);
    }
    void TearDown() override
    {
        TestPlLogRestore();
    }
    std::string Log() { return TestReadFile(logFile); }
    // Resolves a name that is expected to succeed. A refusal fails the test and shows the name, so
    // the callers need to compare only the path.
    std::string Resolve(const std::string &name)
    {
        char out[PL_PATH_MAX];
        EXPECT_EQ(PlPathResolve(name.c_str(), out, sizeof out), 0) << name;
        return out;
    }
};

}  // namespace

TEST_F(PlFileTest, OpenModesTruncateOrKeep)
{
    const std::string f = dir + "/data.bin";
    EXPECT_EQ(PlFileOpen(f.c_str(), PL_OPEN_READ), -1);  // missing
    int fd = PlFileOpen(f.c_str(), PL_OPEN_WRITE);         // created
    ASSERT_GE(fd, 0);
    EXPECT_EQ(PlFileWrite(fd, "abcdefgh", 8), 8);
    EXPECT_EQ(PlFileLength(fd), 8);
    EXPECT_EQ(PlFileClose(fd), 0);

    fd = PlFileOpen(f.c_str(), PL_OPEN_UPDATE);  // kept, written from the start
    ASSERT_GE(fd, 0);
    // Only the first two bytes are replaced and the other six stay, so "abcdefgh" becomes
    // "XYcdefgh".
    EXPECT_EQ(PlFileWrite(fd, "XY", 2), 2);
    PlFileClose(fd);
    EXPECT_EQ(TestReadFile(f), "XYcdefgh");

    fd = PlFileOpen(f.c_str(), PL_OPEN_WRITE);  // truncated
    ASSERT_GE(fd, 0);
    // Length 0 straight after opening shows that the write mode empties the file itself, before
    // anything is written.
    EXPECT_EQ(PlFileLength(fd), 0);
    PlFileClose(fd);

    // The file exists at this point, so the -1 comes from the mode and not from a missing file.
    for (int mode : {-1, 3, 7})
        EXPECT_EQ(PlFileOpen(f.c_str(), mode), -1) << mode;
    EXPECT_EQ(PlFileOpen(dir.c_str(), PL_OPEN_READ), -1);  // a folder is not a file
    EXPECT_EQ(PlFileOpen(nullptr, PL_OPEN_READ), -1);
    EXPECT_EQ(PlFileClose(-1), -1);
}

TEST_F(PlFileTest, ReadSeekAndLength)
{
    const std::string f = dir + "/seek.bin";
    ASSERT_TRUE(TestWriteFile(f, "0123456789"));
    int fd = PlFileOpen(f.c_str(), PL_OPEN_READ);
    ASSERT_GE(fd, 0);
    char buf[16] = {};
    // Seeks return the new position from the start of the file. Reading two bytes from 3 leaves
    // the position at 5, two further is 7, and one before the end of ten bytes is 9.
    EXPECT_EQ(PlFileSeek(fd, 3), 3);
    EXPECT_EQ(PlFileRead(fd, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "34");
    EXPECT_EQ(PlFileSeekCur(fd, 2), 7);
    EXPECT_EQ(PlFileSeekEnd(fd, -1), 9);
    EXPECT_EQ(PlFileRead(fd, buf, 16), 1);  // fewer at the end of the file
    EXPECT_EQ(buf[0], '9');
    // At the end of the file a read gives 0, which callers can tell from the -1 of a failed read.
    EXPECT_EQ(PlFileRead(fd, buf, 16), 0);
    // The position is 10 here, so going back 100 would land before the start and is refused.
    EXPECT_EQ(PlFileSeekCur(fd, -100), -1);
    EXPECT_EQ(PlFileLength(fd), 10);
    EXPECT_EQ(PlFileWrite(fd, "x", 1), -1);  // read-only descriptor
    PlFileClose(fd);
    EXPECT_EQ(PlFileRead(-1, buf, 1), -1);
    EXPECT_EQ(PlFileLength(-1), -1);
}

TEST_F(PlFileTest, RenameRefusesExistingTargetAndDelete)
{
    // The third name is in capitals so that the delete at the end can ask for it in small letters.
    const std::string a = dir + "/a.txt", b = dir + "/b.txt", c = dir + "/C.TXT";
    ASSERT_TRUE(TestWriteFile(a, "A"));
    ASSERT_TRUE(TestWriteFile(b, "B"));
    // A plain POSIX rename would silently replace b.txt. This layer refuses, and both files must
    // keep their contents.
    EXPECT_EQ(PlFileRename(a.c_str(), b.c_str()), -1);
    EXPECT_EQ(TestReadFile(a), "A");
    EXPECT_EQ(TestReadFile(b), "B");
    // An existing target in another case is the same file, so it is refused too.
    EXPECT_EQ(PlFileRename(a.c_str(), (dir + "/B.TXT").c_str()), -1);
    // The target is free in any case, so the rename goes through and the new file keeps the
    // capitals it was given.
    EXPECT_EQ(PlFileRename(a.c_str(), c.c_str()), 0);
    EXPECT_FALSE(TestFileExists(a));
    EXPECT_EQ(TestReadFile(c), "A");
    EXPECT_EQ(PlFileRename((dir + "/missing").c_str(), (dir + "/x").c_str()), -1);

    // A write-back replaces the old file, found in any case, in one step.
    ASSERT_TRUE(TestWriteFile(dir + "/ZR4.INI.tmp", "new"));
    // The target is asked for as b.TXT but b.txt is the file that receives the new contents, so no
    // second spelling appears beside it.
    EXPECT_EQ(PlFileReplace((dir + "/ZR4.INI.tmp").c_str(), (dir + "/b.TXT").c_str()), 0);
    EXPECT_EQ(TestReadFile(b), "new");
    EXPECT_FALSE(TestFileExists(dir + "/ZR4.INI.tmp"));
    // With no source file the replace fails, and the existing target must survive unchanged.
    EXPECT_EQ(PlFileReplace((dir + "/gone.tmp").c_str(), b.c_str()), -1);
    EXPECT_EQ(TestReadFile(b), "new");

    EXPECT_EQ(PlFileDelete((dir + "/c.txt").c_str()), 0);  // found without regard to case
    EXPECT_FALSE(TestFileExists(c));
    // The file is already gone, so a second delete reports failure instead of passing quietly.
    EXPECT_EQ(PlFileDelete(c.c_str()), -1);
}

TEST_F(PlFileTest, LoadWholeFile)
{
    const std::string f = dir + "/load.txt";
    ASSERT_TRUE(TestWriteFile(f, "hello"));
    void *p = nullptr;
    // The last argument 1 asks for a closing zero byte, which is counted in the result: 5 + 1 = 6.
    // The caller owns the buffer and returns it with PlFree.
    EXPECT_EQ(PlFileLoad(&p, f.c_str(), 1), 6);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string((char *)p), "hello");
    PlFree(p);
    // Without the closing zero the result is the bare file size, and the text has to be built with
    // an explicit length.
    EXPECT_EQ(PlFileLoad(&p, f.c_str(), 0), 5);
    EXPECT_EQ(std::string((char *)p, 5), "hello");
    PlFree(p);

    ASSERT_TRUE(TestWriteFile(dir + "/empty", ""));
    // An empty file still loads successfully, as a buffer holding just the closing zero.
    EXPECT_EQ(PlFileLoad(&p, (dir + "/empty").c_str(), 1), 1);
    EXPECT_EQ(((char *)p)[0], 0);
    PlFree(p);

    // A non-null start value is needed here, so that the null check below proves the failed load
    // cleared the pointer.
    p = (void *)1;
    EXPECT_EQ(PlFileLoad(&p, (dir + "/none").c_str(), 1), PL_ERR_NOTFOUND);
    EXPECT_EQ(p, nullptr);
}

TEST_F(PlFileTest, ResolverMatchesEveryComponentWithoutCase)
{
    ASSERT_TRUE(TestWriteFile(dir + "/placeholder", ""));
    std::filesystem::create_directories(dir + "/SimData/Sub");
    ASSERT_TRUE(TestWriteFile(dir + "/SimData/simsound.lib", "pack"));
    ASSERT_TRUE(TestWriteFile(dir + "/SimData/Sub/Deep.Txt", "deep"));
    const std::string want = dir + "/SimData/simsound.lib";

    struct Case {
        // Spelled as a caller might write it, with either separator, doubled separators or any
        // case. A doubled separator collapses to one, while a trailing one is kept as a slash.
        const char *name;
        const char *expected;  // relative to dir
    };
    const Case cases[] = {
        {"simdata\\SIMSOUND.LIB", "SimData/simsound.lib"},
        {"SimData\\simsound.lib", "SimData/simsound.lib"},
        {"SIMDATA/SimSound.Lib", "SimData/simsound.lib"},
        {"simdata//simsound.lib", "SimData/simsound.lib"},
        {"simdata\\sub\\DEEP.TXT", "SimData/Sub/Deep.Txt"},
        {"simdata\\", "SimData/"},
        // Missing components keep their spelling, below a matched folder.
        {"SIMDATA\\NewFile.Dat", "SimData/NewFile.Dat"},
        {"nofolder\\File.Dat", "nofolder/File.Dat"},
    };
    // The folder is joined with a backslash as well, so each row also tests conversion between the
    // folder and the name.
    for (const Case &c : cases)
        EXPECT_EQ(Resolve(dir + "\\" + c.name), dir + "/" + c.expected) << c.name;

    // The same file opened by differently spelled names.
    for (const char *n : {"simdata\\SIMSOUND.LIB", "SimData\\simsound.lib"}) {
        void *p = nullptr;
        // The result is 4, the length of "pack", so both spellings reached the same file.
        EXPECT_EQ(PlFileLoad(&p, (dir + "/" + n).c_str(), 0), 4) << n;
        PlFree(p);
    }
    // A new file is created under the existing folder with the name it was asked for.
    int fd = PlFileOpen((dir + "/SIMDATA/Created.Bin").c_str(), PL_OPEN_WRITE);
    ASSERT_GE(fd, 0);
    PlFileClose(fd);
    // The folder part took the existing spelling SimData, while the new file kept Created.Bin as
    // written.
    EXPECT_TRUE(TestFileExists(dir + "/SimData/Created.Bin"));

    char small[8];
    // The full path does not fit into 8 bytes. The resolver reports failure here, since a
    // shortened path could name a different file.
    EXPECT_EQ(PlPathResolve(want.c_str(), small, sizeof small), -1);
    EXPECT_EQ(PlPathResolve(nullptr, small, sizeof small), -1);
}

TEST_F(PlFileTest, ResolverPrefersExactThenFirstSorted)
{
    // Three files whose names differ only in case, which needs a file system that tells case
    // apart.
    ASSERT_TRUE(TestWriteFile(dir + "/abc.txt", "lower"));
    ASSERT_TRUE(TestWriteFile(dir + "/ABC.txt", "upper"));
    ASSERT_TRUE(TestWriteFile(dir + "/Abc.txt", "mixed"));
    // The exact spelling wins although ABC.txt sorts before it. Sorting matters only when no name
    // matches exactly.
    EXPECT_EQ(Resolve(dir + "/abc.txt"), dir + "/abc.txt");
    EXPECT_EQ(Resolve(dir + "/Abc.txt"), dir + "/Abc.txt");
    EXPECT_EQ(Resolve(dir + "/aBC.TXT"), dir + "/ABC.txt");  // "ABC" sorts before "Abc", "abc"
    std::filesystem::create_directories(dir + "/Dir");
    std::filesystem::create_directories(dir + "/DIR");
    ASSERT_TRUE(TestWriteFile(dir + "/Dir/f", "x"));
    // Each folder is settled before the next component is looked at. DIR sorts before Dir and is
    // chosen, although f exists only in Dir, and the resolver does not go back to try the other.
    EXPECT_EQ(Resolve(dir + "/dir/f"), dir + "/DIR/f");  // the folder too, even without the file
}

TEST_F(PlFileTest, OutsideNamesStayInsideTheFolder)
{
    struct Case {
        const char *name;
        // A name is refused when it starts with a separator, has a drive letter, or contains a
        // component that is exactly "..". Dots inside a longer component, as in "a..b", "c..." or
        // "..x", are allowed. "simdata\.." is refused too, although it would not leave the folder.
        bool ok;
    };
    const Case cases[] = {
        {"sounds\\xgearup.wav", true}, {"a..b/c...", true},  {"..x\\y", true},
        {"/etc/passwd", false},        {"\\etc\\passwd", false}, {"C:\\x.wav", false},
        {"c:x.wav", false},            {"..\\ZR4.INI", false},   {"simdata/../../x", false},
        {"simdata\\..", false},        {"..", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlPathCheckOutside(c.name), c.ok ? 0 : -1) << c.name;
    EXPECT_EQ(PlPathCheckOutside(nullptr), -1);
    // A refusal is also logged, with the name exactly as the caller gave it, backslash included.
    EXPECT_NE(Log().find("ERROR: file name outside the application folder refused: ..\\ZR4.INI\n"),
              std::string::npos);

    std::filesystem::create_directories(dir + "/SimData");
    ASSERT_TRUE(TestWriteFile(dir + "/SimData/Model.3D", "m"));
    char out[PL_PATH_MAX];
    // Joins the folder and the outside name and then matches case as the plain resolver does, so
    // the result has the spelling found on disk.
    EXPECT_EQ(PlPathResolveOutside(dir.c_str(), "simdata\\model.3d", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), dir + "/SimData/Model.3D");
    // The name is refused for its ".." components, and a trailing slash on the folder does not
    // change that.
    EXPECT_EQ(PlPathResolveOutside((dir + "/").c_str(), "simdata\\..\\..\\x", out, sizeof out), -1);
}

TEST(PlPath, FileNameDropsDriveAndFolder)
{
    struct Case {
        const char *path;
        const char *expected;
    };
    const Case cases[] = {
        {"C:\\ZR4\\simdata\\xgearup.wav", "xgearup.wav"},
        {"simdata/sub/X.WAV", "X.WAV"},
        {"c:name.txt", "name.txt"},
        {"plain", "plain"},
        {"folder\\", ""},
    };
    // The name begins after the last backslash, slash or colon. "c:name.txt" therefore loses its
    // drive without any separator, and "folder\" leaves an empty name.
    for (const Case &c : cases) {
        char out[32];
        PlPathFileName(out, sizeof out, c.path);
        EXPECT_STREQ(out, c.expected) << c.path;
    }
    // Four bytes hold three characters and the closing zero, so a longer name is cut to fit and
    // still ends properly.
    char tiny[4];
    PlPathFileName(tiny, sizeof tiny, "abcdef");
    EXPECT_STREQ(tiny, "abc");
}
