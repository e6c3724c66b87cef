// The front-end stand-in in-process: the scripted choices of ZR4_MD_CHOICES and the "Sim Net"
// keys they write (the file's other keys surviving), the headless answer, the result file
// reader; and the shared library as the launcher finds it: loaded by its relative name from
// the current folder, exporting MdMain alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shim/menudeck/menudeck.h"
#include "shim/menudeck/menudeck_internal.h"
#include "shim/menudeck/menudeck_testctl.h"
#include "shim/win32/win32_module.h"
#include "shim/win32/win32_profile.h"
#include "shim/win32/win32_testctl.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Drives MdMain in-process against a ZR4.INI in a temporary folder, and reads the keys it wrote
// back through the profile functions. The fixture puts a list of choices in the environment and
// then reloads it, since the list is only taken up by the reload; each MdMain call goes on where
// the one before stopped. The remaining tests write result files of several sizes for the result
// reader, list the symbols the built libraries export, and load a copied library by many spellings
// of its name.
const char kIniBefore[] =
    "[Sim Modes]\r\n"
    "simDebugOutput=1\r\n"
    "[Sim Net]\r\n"
    "Password=tarnish\r\n"
    "playerName=Old\r\n"
    "serverName=Game1\r\n";

class Menudeck : public ::testing::Test {
protected:
    std::string dir, ini;
    void SetUp() override
    {
        dir = TestTempDir("menudeck");
        ini = dir + "/ZR4.INI";
        TestWriteFile(ini, kIniBefore);
        MenudeckFolderSet(dir.c_str());
        setenv("ZR4_HEADLESS", "1", 1);
        Win32TestControlsReload();
    }
    void TearDown() override
    {
        unsetenv("ZR4_MD_CHOICES");
        // Reloaded after the variable is gone, so that no test inherits the list, or the place in
        // it, of the test before.
        MenudeckChoicesReload();
        MenudeckFolderSet(nullptr);
        fs::remove_all(dir);
    }
    void Choices(const char *list)
    {
        setenv("ZR4_MD_CHOICES", list, 1);
        MenudeckChoicesReload();
    }
    std::string Key(const char *section, const char *key)
    {
        char out[256];
        // The default "<missing>" tells an absent key from one that is present but empty.
        GetPrivateProfileStringA(section, key, "<missing>", out, sizeof out, ini.c_str());
        return out;
    }
    // Answers 0 when a choice was made and 1 for quit, which is also the answer once the list has
    // run out.
    int Call() { return MdMain(nullptr, nullptr, nullptr, 0); }
};

TEST_F(Menudeck, ChoicesWriteTheSimNetKeysAcrossCalls)
{
    // A name does not end a call, while host, join, fly and quit do. The six entries therefore
    // last four calls: name and host, bogus and join, fly, quit.
    Choices("name:Kilo,host,bogus,join:127.0.0.2,fly,quit");
    EXPECT_EQ(Call(), 0);  // the name, then host
    EXPECT_EQ(Key("Sim Net", "playerName"), "Kilo");
    EXPECT_EQ(Key("Sim Net", "netGame"), "1");
    EXPECT_EQ(Key("Sim Net", "netNodeType"), "1");

    testing::internal::CaptureStderr();
    EXPECT_EQ(Call(), 0);  // an entry it does not know is reported and skipped; then join
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"bogus\""), std::string::npos) << err;
    EXPECT_EQ(Key("Sim Net", "netGame"), "1");
    // The host call left 1 here, so the 0 shows that join wrote the key; netGame was 1 already.
    EXPECT_EQ(Key("Sim Net", "netNodeType"), "0");
    EXPECT_EQ(Key("Sim Net", "serverAdrStr"), "127.0.0.2");

    EXPECT_EQ(Call(), 0);  // fly
    EXPECT_EQ(Key("Sim Net", "netGame"), "0");
    EXPECT_EQ(Call(), 1);  // quit
    EXPECT_EQ(Call(), 1);  // past the end, every call
    EXPECT_EQ(Call(), 1);

    EXPECT_EQ(Key("Sim Modes", "simDebugOutput"), "1");
    EXPECT_EQ(Key("Sim Net", "Password"), "tarnish");
    EXPECT_EQ(Key("Sim Net", "serverName"), "Game1");
    EXPECT_EQ(Key("Sim Net", "playerName"), "Kilo");
}

TEST_F(Menudeck, NamesAndAddressesAreCutAndCannotBreakTheFile)
{
    // The name has 36 characters, 26 letters and 10 digits; the 31 kept are the letters and
    // "01234".
    Choices("name:ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,fly");
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(Key("Sim Net", "playerName"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");  // 31 characters

    // Only commas part the entries, so the line breaks reach the name and the address. They must
    // be dropped there: kept, they would put "[Sim Cheats]" on a line of its own and open a
    // section.
    Choices("name:Ev\nil\r\n[Sim Cheats]\ncheat=1,join:10.0.0.1\n[x],join:");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(Call(), 1);  // an empty address is no choice
    EXPECT_NE(testing::internal::GetCapturedStderr().find("\"join:\""), std::string::npos);
    EXPECT_EQ(Key("Sim Net", "playerName"), "Evil[Sim Cheats]cheat=1");
    EXPECT_EQ(Key("Sim Net", "serverAdrStr"), "10.0.0.1[x]");
    EXPECT_EQ(Key("Sim Cheats", "cheat"), "<missing>");
}

TEST_F(Menudeck, WithoutChoicesAndWithoutADisplayItAnswersQuitAtOnce)
{
    unsetenv("ZR4_MD_CHOICES");
    MenudeckChoicesReload();
    EXPECT_EQ(Call(), 1);
    // Compares the whole file, since a quit must not write even an unchanged key again.
    EXPECT_EQ(TestReadFile(ini), kIniBefore);
    // An empty list is a list: every call is past its end.
    Choices("");
    EXPECT_EQ(Call(), 1);
    EXPECT_EQ(TestReadFile(ini), kIniBefore);
}

// The reader takes a file of exactly 648 bytes, with the exit mode in its first four. A missing
// file is MD_RESULT_NONE, any other size tried here MD_RESULT_BAD.
TEST(MenudeckResult, ReadsTheExitModeOfAWholeBlockOnly)
{
    std::string dir = TestTempDir("menudeck-result");
    std::string path = dir + "/ZR4.RES";
    EXPECT_EQ(MdResultRead(path).state, MD_RESULT_NONE);
    EXPECT_EQ(MdResultText(MdResultRead(path)), "No flight result yet.");
    struct Case {
        size_t size;
        int32_t mode;
        MdResultState state;
        const char *text;
    } cases[] = {
        {648, 2, MD_RESULT_READ, "Last flight: landed and came to a stop (exit mode 2)."},
        {648, 5, MD_RESULT_READ, "Last flight: back to the menus (exit mode 5)."},
        {648, -7, MD_RESULT_READ, "Last flight: ended (exit mode -7)."},
        {647, 2, MD_RESULT_BAD, "Last flight: its result file (simdata/ZR4.RES) could not be read."},
        {649, 2, MD_RESULT_BAD, nullptr},
        {0, 0, MD_RESULT_BAD, nullptr},
    };
    for (const Case &c : cases) {
        std::string bytes(c.size, '\0');
        // Low byte first: -7 is stored as F9 FF FF FF. The test against c.size keeps the empty
        // case from writing past its string.
        for (size_t i = 0; i < 4 && i < c.size; i++)
            bytes[i] = (char)((uint32_t)c.mode >> (8 * i));
        TestWriteFile(path, bytes);
        MdLastResult r = MdResultRead(path);
        EXPECT_EQ(r.state, c.state) << c.size;
        if (c.state == MD_RESULT_READ) {
            EXPECT_EQ(r.exitMode, c.mode);
        }
        if (c.text) {
            EXPECT_EQ(MdResultText(r), c.text);
        }
    }
    fs::remove_all(dir);
}

// The dynamic symbols a library defines, one a line.
std::string DefinedSymbols(const std::string &library)
{
    std::string cmd = "nm -D --defined-only --format=just-symbols '" + library + "'";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    // If nm cannot be started the answer is empty, which fails the comparisons below.
    if (!p)
        return out;
    char buf[256];
    // A line longer than the buffer comes in pieces, which the appending joins again.
    while (fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

TEST(MenudeckLibrary, TheLibrariesTheLauncherLoadsExportOneNameEach)
{
    EXPECT_EQ(DefinedSymbols(std::string(ZR4_GAME_DIR) + "/MdData/libmenudeck.so"), "MdMain\n");
    EXPECT_EQ(DefinedSymbols(std::string(ZR4_GAME_DIR) + "/libddraw.so"), "DirectDrawCreateEx\n");
}

TEST(MenudeckLibrary, LoadsByItsRelativeNameFromTheCurrentFolderOnly)
{
    std::string base = TestTempDir("menudeck-load");
    std::string dir = base + "/game";
    fs::create_directories(dir + "/MdData");
    fs::copy_file(std::string(ZR4_GAME_DIR) + "/MdData/libmenudeck.so", dir + "/MdData/libmenudeck.so");
    // A copy one folder up, which only a name with ".." could reach.
    fs::copy_file(std::string(ZR4_GAME_DIR) + "/MdData/libmenudeck.so", base + "/libmenudeck.so");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    // The last name leads back to the same existing file, so only its ".." can be the reason it is
    // refused.
    for (const char *name : {"MdData\\Menudeck.dll", "MdData/menudeck.DLL", "MDDATA\\..\\MdData\\Menudeck.dll"}) {
        HMODULE m = LoadLibraryA(name);
        bool wanted = std::string(name).find("..") == std::string::npos;
        EXPECT_EQ(m != nullptr, wanted) << name;
        if (m) {
            EXPECT_NE(GetProcAddress(m, "MdMain"), nullptr);
            EXPECT_EQ(GetProcAddress(m, "MdChoiceWrite"), nullptr);
            EXPECT_TRUE(FreeLibrary(m));
        }
    }
    std::string absolute = dir + "/MdData/Menudeck.dll";
    // The absolute name points at the folder that holds the copied library, so it is refused for
    // its form and not for want of a file.
    for (const char *name : {"..\\Menudeck.dll", "../Menudeck.dll", absolute.c_str(), "\\MdData\\Menudeck.dll",
                             "C:\\MdData\\Menudeck.dll", "C:MdData\\Menudeck.dll", "MdData\\\\Menudeck.dll",
                             ".\\MdData\\Menudeck.dll", "MdData\\", "MdData\\Nothing.dll", ""}) {
        HMODULE m = LoadLibraryA(name);
        EXPECT_EQ(m, nullptr) << name;
        if (m)
            FreeLibrary(m);
    }
    // Back to the old folder before the temporary one, until now the current folder, is removed.
    ASSERT_EQ(chdir(cwd), 0);
    fs::remove_all(base);
}

}  // namespace
