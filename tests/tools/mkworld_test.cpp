// The sample-world builder's one file writer: a person's settings and results are written only
// where they are missing, every other file only when its bytes change; a second build of a tree
// writes nothing and keeps an edited "ZR4.CFG".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "tests/support/test_support.h"
#include "tools/mkworld/mkworld.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(MkworldWrite, PersonFilesOnlyWhereMissingOthersOnlyWhenChanged)
{
    const std::string root = TestTempDir("mkworld") + "/";
    struct Case {
        const char *name;
        bool person;
    } cases[] = {
        {"ZR4.CFG", true}, {"zr4.ini", true}, {"EDIT.ENV", true}, {"MISSION.OVR", true},
        {"simdata/ZR4.RES", true}, {"ZR3NET.RES", true},
        {"simdata/ZR3X07A.DAT", false}, {"MdData/mission.mp3", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MkwIsPersonFile(c.name), c.person);
        const fs::path p = fs::path(root) / c.name;
        ASSERT_EQ(MkwWriteFile(root, c.name, Bytes("first")), 0);  // missing: written
        EXPECT_EQ(TestReadFile(p.string()), "first");

        // The same bytes again: the file is not touched, so its time stays.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(p, old);
        ASSERT_EQ(MkwWriteFile(root, c.name, Bytes("first")), 0);
        EXPECT_EQ(fs::last_write_time(p), old);

        // New bytes: a person's file keeps what is there, any other file takes them.
        TestWriteFile(p.string(), "edited");
        ASSERT_EQ(MkwWriteFile(root, c.name, Bytes("second")), 0);
        EXPECT_EQ(TestReadFile(p.string()), c.person ? "edited" : "second");
        EXPECT_FALSE(fs::exists(p.string() + ".tmp"));
    }
}

TEST(MkworldRun, ASecondBuildWritesNothingAndKeepsAnEditedSettingsRecord)
{
    const std::string root = TestTempDir("mkworld-run");
    ASSERT_EQ(MkwRunAll(root), 0);
    const MkwWriteCounts first = MkwCounts();
    // This build and the one that wrote the game tree, in another process, made the same bytes.
    const std::string sums = TestReadFile(root + "/" MKW_HASH_LIST);
    EXPECT_GT(std::count(sums.begin(), sums.end(), '\n'), 2000);
    EXPECT_TRUE(sums == TestReadFile(ZR4_GAME_DIR "/" MKW_HASH_LIST)) << "the hash lists differ";
    ASSERT_TRUE(TestFileExists(root + "/ZR4.CFG"));
    std::string edited = TestReadFile(root + "/ZR4.CFG");
    edited[904] = 5;  // the HUD level of the record, as a person's front end would set it
    TestWriteFile(root + "/ZR4.CFG", edited);

    ASSERT_EQ(MkwRunAll(root), 0);
    const MkwWriteCounts second = MkwCounts();
    EXPECT_EQ(second.written, first.written);  // nothing more written
    EXPECT_EQ(second.kept - first.kept, 1);    // the settings record, as found
    EXPECT_GT(second.unchanged - first.unchanged, 10);
    EXPECT_EQ(TestReadFile(root + "/ZR4.CFG"), edited);
    EXPECT_TRUE(TestReadFile(root + "/" MKW_HASH_LIST) == sums) << "the list names the build's bytes, not the tree's";

    // A missing file is written again, whatever kind it is.
    fs::remove(root + "/ZR4.CFG");
    fs::remove(root + "/simdata/ZR3X09.DAT");
    ASSERT_EQ(MkwRunAll(root), 0);
    EXPECT_EQ(MkwCounts().written - second.written, 2);
    EXPECT_TRUE(TestFileExists(root + "/ZR4.CFG"));
    EXPECT_TRUE(TestFileExists(root + "/simdata/ZR3X09.DAT"));
}

}  // namespace
