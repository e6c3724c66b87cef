// Profile-string files: lookup rules of the reader and the line-preserving writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shim/win32/win32_profile.h"
#include "tests/support/test_support.h"

// Exercises the profile-string calls against small files on disk. Each test makes its own
// temporary folder, most write the file's exact bytes first, and the results are checked as
// returned strings and counts or as the whole file read back byte for byte, so line ends and order
// count too. A helper does the plain lookups with "DEF" as the default, which lets a key that is
// absent be told from one that is present but empty.
static std::string ReadKey(const std::string &file, const char *sec, const char *key,
                           const char *def = "DEF", DWORD size = 256)
{
    char out[512];
    GetPrivateProfileStringA(sec, key, def, out, size, file.c_str());
    return out;
}

TEST(ProfileRead, LookupRules)
{
    std::string dir = TestTempDir("profile-read");
    std::string file = dir + "/t.ini";
    // CRLF and LF lines are mixed on purpose, and "[sim modes]" at the end repeats the first
    // section in another case, so a reader that merged the two would find "late".
    TestWriteFile(file,
                  "; comment=ignored\r\n"
                  "[Sim Modes]\r\n"
                  "  simDebugOutput  =  1  \r\n"
                  "Empty=\r\n"
                  ";simWindowed=7\r\n"
                  "simWindowed=3\r\n"
                  "simWindowed=4\r\n"
                  "Key With Blanks=a b c\r\n"
                  "[ Sim Net ]\n"
                  "playerName=Pilot\n"
                  "[sim modes]\n"
                  "late=9\n");
    struct Case {
        const char *sec, *key, *expected;
    } cases[] = {
        {"Sim Modes", "simDebugOutput", "1"},
        {"SIM MODES", "SIMDEBUGOUTPUT", "1"},
        {" Sim Modes ", " simdebugoutput ", "1"},
        {"Sim Modes", "Empty", ""},          // present but empty: not the default
        {"Sim Modes", "simWindowed", "3"},   // first match wins, comment skipped
        {"Sim Modes", "Key With Blanks", "a b c"},
        {"Sim Modes", "late", "DEF"},        // only the first section of a name counts
        {"Sim Modes", "playerName", "DEF"},  // keys of another section are not seen
        {"Sim Net", "playerName", "Pilot"},  // LF lines and a padded header
        {"Sim Net", "missing", "DEF"},
        {"No Section", "simDebugOutput", "DEF"},
        {"Sim Modes", "comment", "DEF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadKey(file, c.sec, c.key), c.expected) << c.sec << "/" << c.key;
    EXPECT_EQ(ReadKey(dir + "/missing.ini", "Sim Modes", "simDebugOutput"), "DEF");
    EXPECT_EQ(GetPrivateProfileIntA("Sim Modes", "simDebugOutput", 5, file.c_str()), 1u);
    // A present but empty value converts to 0; the default 5 is given only when the key is absent,
    // as the next check shows.
    EXPECT_EQ(GetPrivateProfileIntA("Sim Modes", "Empty", 5, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("Sim Modes", "nothere", 5, file.c_str()), 5u);
}

TEST(ProfileRead, ValueIsCutToTheBuffer)
{
    std::string file = TestTempDir("profile-cut") + "/t.ini";
    TestWriteFile(file, "[S]\nk=" + std::string(400, 'x') + "\n");
    char out[256];
    // The count returned leaves out the terminator: of 400 characters, 255 fit in 256 bytes with
    // the closing null, and 3 fit in 4.
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", out, sizeof out, file.c_str()), 255u);
    EXPECT_EQ(std::string(out), std::string(255, 'x'));
    char small[4];
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", small, sizeof small, file.c_str()), 3u);
    EXPECT_STREQ(small, "xxx");
}

TEST(ProfileWrite, KeepsEveryOtherLineAndOrder)
{
    std::string dir = TestTempDir("profile-write");
    std::string file = dir + "/t.ini";
    TestWriteFile(file,
                  "; head comment\r\n"
                  "[A]\r\n"
                  "one=1\r\n"
                  "; inside\r\n"
                  "two=2\r\n"
                  "\r\n"
                  "[B]\r\n"
                  "x=y\r\n");
    // Section and key match without regard to case, but the rewritten line takes the caller's
    // spelling, so "two=2" becomes "TWO=22".
    EXPECT_TRUE(WritePrivateProfileStringA("a", "TWO", "22", file.c_str()));     // replaced in place
    // The new key goes straight after "two" and before the blank line, so the gap that separates
    // [A] from [B] stays where it was.
    EXPECT_TRUE(WritePrivateProfileStringA("A", "three", "3", file.c_str()));    // after the last key
    EXPECT_TRUE(WritePrivateProfileStringA("C", "key  ", "v w", file.c_str()));  // new section, key as given
    EXPECT_EQ(TestReadFile(file),
              "; head comment\r\n"
              "[A]\r\n"
              "one=1\r\n"
              "; inside\r\n"
              "TWO=22\r\n"
              "three=3\r\n"
              "\r\n"
              "[B]\r\n"
              "x=y\r\n"
              "[C]\r\n"
              "key  =v w\r\n");
    // The key was stored with two trailing blanks, yet the lookup by "key" finds it, because the
    // reader trims blanks around names.
    EXPECT_EQ(ReadKey(file, "C", "key"), "v w");
    // Nothing is left beside the file.
    int entries = 0;
    // A working copy left in the folder by the writer would raise this count to 2.
    for (auto &e : std::filesystem::directory_iterator(dir))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST(ProfileWrite, CreatesTheFileAndKeepsLfLines)
{
    std::string dir = TestTempDir("profile-create");
    std::string file = dir + "/new.ini";
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "1", file.c_str()));
    EXPECT_EQ(TestReadFile(file), "[S]\r\nk=1\r\n");

    std::string lf = dir + "/lf.ini";
    TestWriteFile(lf, "[S]\nk=1");  // no line end at the end
    // The added line follows the file's own LF style, and "k=1" first gets the line end it lacked;
    // otherwise the two keys would run together.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "m", "2", lf.c_str()));
    EXPECT_EQ(TestReadFile(lf), "[S]\nk=1\nm=2\n");
}

TEST(ProfileWrite, FailureLeavesNothingBehind)
{
    std::string dir = TestTempDir("profile-fail");
    // The writer creates a missing file but not missing folders: it has to return FALSE and leave
    // not even the first folder of the path.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "1", (dir + "/no/such/folder.ini").c_str()));
    EXPECT_FALSE(TestFileExists(dir + "/no"));
}
