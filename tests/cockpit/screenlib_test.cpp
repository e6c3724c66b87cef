// Screen library: the directory walk over fixtures written here (skipping an entry, the end of
// the directory, names compared with their 0, directories and offsets past the format's
// limits, a missing file), the click and "~" of a missing entry, the scrambled form beside
// the plain one, the builder's library read back entry by entry and its refusals, and the
// game tree's library through the text-screen engine.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cockpit/hud.h"
#include "cockpit/screens.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/palentry.h"
#include "gfx/tfdfont.h"
#include "tests/sound/sound_fixture.h"
#include "tools/mkworld/mkw_screenlib.h"

namespace {

// A library file as bytes: a 512-byte head whose first byte tells the form, then whatever the
// test puts behind it.
struct LibraryBytes {
    std::string bytes;
    explicit LibraryBytes(char form = 'P') : bytes(512, '\0') { bytes[0] = form; }
    // A directory entry: the name, its 0, the offset from 512 little-endian.
    LibraryBytes &Dir(const std::string &name, uint16_t offset)
    {
        bytes += name;
        bytes += '\0';
        bytes += (char)(offset & 0xFF);
        bytes += (char)(offset >> 8);
        return *this;
    }
    LibraryBytes &Raw(const std::string &b)
    {
        bytes += b;
        return *this;
    }
    // Entries of another name up to exactly byte `upTo` of the file (at least 6 bytes on).
    LibraryBytes &Fill(size_t upTo)
    {
        while (upTo - bytes.size() >= 12) Dir("T99", 0);
        return Dir("T99" + std::string(upTo - bytes.size() - 6, '9'), 0);
    }
    // Bytes at 512 + offset (the file grows with zeros to reach them).
    LibraryBytes &At(size_t offset, const std::string &b)
    {
        if (bytes.size() < 512 + offset + b.size()) bytes.resize(512 + offset + b.size(), '\0');
        bytes.replace(512 + offset, b.size(), b);
        return *this;
    }
};

class ScreenLibraryTest : public SoundFixture {
protected:
    std::string app;  // an application folder of this test's own, with its simdata/
    void SetUp() override
    {
        SoundFixture::SetUp();
        SetLevels(0);
        SoundsStart();  // from the game tree: the click is a resident sample
        app = TestTempDir("screenlib") + "/";
        std::filesystem::create_directories(app + "simdata");
        AppPathSet(app.c_str());
        ScreenBufferInit();
        std::memset(ScreenLibrary.wanted, 0, sizeof ScreenLibrary.wanted);
    }
    void TearDown() override
    {
        ScreenBufferInit();
        SoundFixture::TearDown();
    }
    void WriteLibrary(const std::string &bytes) { ASSERT_TRUE(TestWriteFile(app + "simdata/MT0.EXE", bytes)); }
    static uint32_t Clicks() { return SoundResident(SND_CLICK1)->playCount; }
    // Reads an entry; its bytes as the buffer holds them.
    static std::string Read(const char *name)
    {
        std::snprintf(ScreenLibrary.wanted, sizeof ScreenLibrary.wanted, "%s", name);
        ScreenLibraryRead();
        return std::string((const char *)ScreenLibrary.buffer, (size_t)ScreenLibrary.bytesRead);
    }
};

TEST_F(ScreenLibraryTest, DirectoryWalkFindsSkipsAndEnds)
{
    const std::string one = "010 10\r\nFW110ONE\r\n\xFF";
    const std::string five = "020 10\r\nFW110FIVE\r\n\xFF";
    WriteLibrary(LibraryBytes().Dir("T01", 40).Dir("T05", 100).Raw("\xFF").At(40, one).At(100, five).bytes);
    uint32_t clicks = Clicks();
    // T05 behind T01: its name, its 0 and its two offset bytes skipped; a short read at the end.
    EXPECT_EQ(Read("T05"), five);
    EXPECT_EQ(ScreenLibrary.scrambled, 0);
    EXPECT_EQ(Read("T01").substr(0, one.size()), one);
    EXPECT_EQ(Clicks(), clicks) << "found entries make no sound";

    // T07 where the directory ends first: "~", one click, the HUD held for two half-seconds.
    SimClock.halves = 40;
    EXPECT_EQ(Read("T07"), "~");
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(HudHoldDeadline, 42);
    EXPECT_NE(Log().find("Screen library MT0.EXE has no entry T07"), std::string::npos);
}

TEST_F(ScreenLibraryTest, NamesAreComparedUpToAndIncludingTheirZero)
{
    // Offset 300 holds the wanted entry, 200 another one.
    const std::string hit = "010 10\r\nFW110HIT\r\n\xFF", other = "010 10\r\nFW110OTHER\r\n\xFF";
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, uint16_t>> dir;
        const char *wanted;
        std::string expected;
    } cases[] = {
        {"a shorter name", {{"T0", 300}}, "T05", "~"},
        {"a longer name", {{"T050", 300}}, "T05", "~"},
        {"the shorter name skipped", {{"T0", 200}, {"T05", 300}}, "T05", hit},
        {"the longer name skipped", {{"T050", 200}, {"T05", 300}}, "T05", hit},
        {"the same digits of another letter", {{"M05", 200}, {"T05", 300}}, "T05", hit},
        {"an empty name skipped", {{"", 200}, {"M018", 300}}, "M018", hit},
        {"the first of two equal names", {{"T05", 300}, {"T05", 200}}, "T05", hit},
    };
    for (const Case &c : cases) {
        LibraryBytes lib;
        for (const auto &[name, offset] : c.dir) lib.Dir(name, offset);
        WriteLibrary(lib.Raw("\xFF").At(200, other).At(300, hit).bytes);
        EXPECT_EQ(Read(c.wanted), c.expected) << c.what;
    }
}

TEST_F(ScreenLibraryTest, BrokenLibrariesAreRefusedWithoutReadingPastTheirBytes)
{
    const std::string entry = "010 10\r\nFW110HIT\r\n\xFF";
    // Each of these would find T05 at 0x700 if the walk went on past the first 2,092 bytes: a
    // directory that fills them without an end, a name and an offset cut by their end.
    const size_t N = (size_t)SCREEN_BUFFER_BYTES;
    const std::string endless = LibraryBytes().Fill(N).Dir("T05", 0x700).Raw("\xFF").At(0x700, entry).bytes;
    const std::string cutName =
        LibraryBytes().Fill(N - 2).Raw(std::string("T05\0\x00\x07\xFF", 7)).At(0x700, entry).bytes;
    const std::string cutOffset =
        LibraryBytes().Fill(N - 4).Raw(std::string("T05\0\x00\x07\xFF", 7)).At(0x700, entry).bytes;
    // And a file that ends inside its directory, where the buffer still holds an older one that
    // names T05.
    const std::string stale = LibraryBytes().Dir("T05", 0x700).Raw("\xFF").bytes;
    struct Case {
        const char *what;
        std::string bytes;
        std::string expected;
        const char *log;
    } cases[] = {
        {"a directory without an end", endless, "~", "its directory runs past the bytes read"},
        {"a name over the end", cutName, "~", "its directory runs past the bytes read"},
        {"an offset over the end", cutOffset, "~", "its directory runs past the bytes read"},
        {"a file that ends in an offset", LibraryBytes().Dir("T01", 0).bytes.substr(0, 512 + 5), "~",
         "its directory runs past the bytes read"},
        {"a file that ends in a name", stale.substr(0, 512 + 2), "~", "its directory runs past the bytes read"},
        {"a file shorter than its head", std::string("P\0\0T05\0", 7), "~", "its directory runs past the bytes read"},
        {"an empty file", "", "~", "its directory runs past the bytes read"},
        {"the last start that fits", LibraryBytes().Dir("T05", 0xFDFF).Raw("\xFF").At(0xFDFF, entry).bytes, entry,
         nullptr},
        {"a start past 64 KB", LibraryBytes().Dir("T05", 0xFE00).Raw("\xFF").At(0xFE00, entry).bytes, "~",
         "its offset passes 64 KB"},
        {"an offset that would wrap into the head", LibraryBytes().Dir("T05", 0xFFFF).Raw("\xFF").bytes, "~",
         "its offset passes 64 KB"},
        {"an entry past the end of the file", LibraryBytes().Dir("T05", 0x800).Raw("\xFF").bytes, "~",
         "its entry lies past the end of the file"},
    };
    for (const Case &c : cases) {
        uint32_t clicks = Clicks();
        size_t logged = Log().size();
        std::memcpy(ScreenLibrary.buffer, stale.data(), stale.size());
        WriteLibrary(c.bytes);
        EXPECT_EQ(Read("T05"), c.expected) << c.what;
        EXPECT_EQ(Clicks(), clicks + (c.log ? 1 : 0)) << c.what;
        if (c.log) {
            EXPECT_NE(Log().substr(logged).find(std::string("ERROR: screen library MT0.EXE: entry T05: ") + c.log),
                      std::string::npos)
                << c.what;
        }
    }
    // No file at all.
    std::remove((app + "simdata/MT0.EXE").c_str());
    EXPECT_EQ(Read("T05"), "~");
    EXPECT_NE(Log().find("entry T05: the file does not open"), std::string::npos);
}

TEST_F(ScreenLibraryTest, BuilderLibraryReadsBackEntryByEntryInBothForms)
{
    const std::vector<MkwScreenEntry> entries = MkwScreenLibraryEntries();
    ASSERT_GE(entries.size(), 14u);
    EXPECT_EQ(entries[0].name, "T00");
    EXPECT_EQ(entries[12].name, "T12");
    EXPECT_EQ(entries[13].name, "M001");
    std::vector<uint8_t> plain, scrambled;
    std::string error;
    ASSERT_TRUE(MkwScreenLibrary(entries, false, &plain, &error)) << error;
    ASSERT_TRUE(MkwScreenLibrary(entries, true, &scrambled, &error)) << error;
    // The game tree holds the plain form.
    EXPECT_EQ(TestReadFile(ZR4_GAME_DIR "/simdata/MT0.EXE"), std::string(plain.begin(), plain.end()));
    ASSERT_EQ(plain.size(), scrambled.size());
    EXPECT_NE(plain, scrambled);
    for (const std::vector<uint8_t> *form : {&plain, &scrambled}) {
        WriteLibrary(std::string(form->begin(), form->end()));
        for (const MkwScreenEntry &e : entries) {
            std::string got = Read(e.name.c_str());
            ASSERT_GE(got.size(), e.script.size()) << e.name;
            EXPECT_EQ(got.substr(0, e.script.size()), e.script) << e.name;
            EXPECT_EQ(ScreenLibrary.scrambled, form == &scrambled ? 1 : 0) << e.name;
        }
    }
    for (const MkwScreenEntry &e : entries) EXPECT_EQ(e.script.substr(e.script.size() - 2), std::string("\xFF\0", 2));
    // Every entry starts below 64 KB, inside the file, the directory within the first 2,092 bytes.
    size_t p = 512;
    for (const MkwScreenEntry &e : entries) {
        ASSERT_EQ(std::string((const char *)&plain[p], e.name.size()), e.name);
        p += e.name.size();
        ASSERT_EQ(plain[p], 0);
        size_t start = 512 + (plain[p + 1] | (size_t)plain[p + 2] << 8);
        p += 3;
        EXPECT_LT(start, 65536u) << e.name;
        EXPECT_LE(start + e.script.size(), plain.size()) << e.name;
    }
    EXPECT_GE(plain[p], 0x80);
    EXPECT_LT(p, (size_t)SCREEN_BUFFER_BYTES);
}

TEST_F(ScreenLibraryTest, BuilderRefusesWhatTheFormatCannotHold)
{
    const std::string script = "010 10\r\nFW110X\r\n\xFF";
    struct Case {
        const char *what;
        std::vector<MkwScreenEntry> entries;
        const char *error;
    } cases[] = {
        {"an entry over 2,092 bytes", {{"T00", std::string(2093, 'x')}}, "more than 2,092 bytes"},
        {"an entry starting past 64 KB", std::vector<MkwScreenEntry>(34, {"T00", std::string(2000, 'x')}),
         "starts past 64 KB"},
        {"a directory past the first 2,092 bytes", std::vector<MkwScreenEntry>(230, {"M001", script}),
         "directory does not fit"},
        {"a long name", {{"T0001", script}}, "one to four letters and digits"},
        {"a name with a high byte", {{"T\xC0", script}}, "one to four letters and digits"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(MkwScreenLibrary(c.entries, false, &out, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

// The texts the engine draws.
std::vector<std::string> g_text;
void RecordText(int, int, const char *t) { g_text.push_back(t); }

class ScreenLibraryEngineTest : public ScreenLibraryTest {
protected:
    void SetUp() override
    {
        ScreenLibraryTest::SetUp();
        g_driverVect = g_driverNoopSet;
        g_driverVect.ScreenTextDraw = RecordText;
        g_driverVect.ScreenTextDrawFramed = RecordText;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        ScreenMetrics.width = 800;
        ScreenMetrics.height = 600;
        g_menuTransform = {40, 48, 0, 0};
        g_displayMode.currentCode = SCREEN_KIND_OTHER;
        NamedColorsInit();
        SimPaused = 1;  // whole screens in one frame
        BriefingPage = 0;
        ScreenStateReset();
    }
    void TearDown() override
    {
        ScreenStateReset();
        g_driverVect = DriverVect{};
        SimPaused = 0;
        BriefingPage = 0;
        ScreenLibraryTest::TearDown();
    }
    // The texts of one queue drawn whole, read afresh from the library.
    static std::vector<std::string> Show(std::initializer_list<uint16_t> ids)
    {
        std::memset(ScreenEngine.libName, 0, sizeof ScreenEngine.libName);
        ScreenStateReset();
        for (uint16_t id : ids) ScreenQueueAdd(id);
        g_text.clear();
        ScreenScriptRun();
        return g_text;
    }
};

TEST_F(ScreenLibraryEngineTest, GameTreeLibraryShowsThePreviewAndTheBriefing)
{
    AppPathSet(ZR4_GAME_DIR "/");
    std::vector<std::string> t00 = {"MISSIONS 1 TO 10", "    1   FREE FLIGHT - San Francisco Bay"};
    for (int n = 2; n <= 10; n++) t00.push_back((n < 10 ? "    " : "  ") + std::to_string(n) + "   not available");
    t00[3] = "    3   TRAINING - San Francisco Bay";
    t00[4] = "    4   AIR TO AIR - Pacific, west of San Francisco";
    t00[5] = "    5   AIR TO GROUND - East of San Francisco Bay";
    t00[6] = "    6   CARRIER START - Pacific, west of San Francisco";
    EXPECT_EQ(Show({SCREEN_PAGE_T | 0}), t00);
    EXPECT_EQ(Show({SCREEN_PAGE_T | 12})[0], "MISSIONS 121 TO 125");

    // M001: the orders, then the objective, in the words of the mission's text file.
    std::vector<std::string> page0 = Show({SCREEN_PAGE_M | 1});
    ASSERT_GE(page0.size(), 5u);
    EXPECT_EQ(page0[0], "Mission 1: FREE FLIGHT - San Francisco Bay");
    EXPECT_EQ(page0[1], "San Francisco Int'l, 10:00");
    EXPECT_EQ(page0[2], "ORDERS:");
    EXPECT_EQ(page0[3].rfind("Take off from runway 01R", 0), 0u);
    EXPECT_EQ(page0.back(), "PAGE 1 OF 2    PgUp, PgDn");
    BriefingPage = 1;
    std::vector<std::string> page1 = Show({SCREEN_PAGE_M | 1});
    EXPECT_EQ(page1[2], "OBJECTIVE:");
    EXPECT_EQ(page1[3], "None: enjoy the flight over the bay.");
    EXPECT_EQ(page1.back(), "PAGE 2 OF 2    PgUp, PgDn");
    // Paging on past the last page stays on it (the entry's end is not a separator).
    BriefingPage = 2;
    EXPECT_EQ(Show({SCREEN_PAGE_M | 1}), page1);
    EXPECT_EQ(BriefingPage, 1);

    // The scrambled form of the same table gives the same screens.
    std::vector<uint8_t> scrambled;
    std::string error;
    ASSERT_TRUE(MkwScreenLibrary(MkwScreenLibraryEntries(), true, &scrambled, &error)) << error;
    WriteLibrary(std::string(scrambled.begin(), scrambled.end()));
    AppPathSet(app.c_str());
    EXPECT_EQ(Show({SCREEN_PAGE_T | 0}), t00);
    EXPECT_EQ(ScreenEngine.libScrambled, 1);
    BriefingPage = 0;
    EXPECT_EQ(Show({SCREEN_PAGE_M | 1}), page0);

    // With another entry packed right behind the briefing, paging past its last page still
    // stays on it and never shows the next entry.
    std::vector<MkwScreenEntry> entries = MkwScreenLibraryEntries();
    const MkwScreenEntry *m001 = nullptr;
    for (const MkwScreenEntry &e : entries)
        if (e.name == "M001") m001 = &e;
    ASSERT_NE(m001, nullptr);
    std::vector<MkwScreenEntry> packed = {*m001, {"M002", "010 10\r\nFW110NEXT ENTRY\r\n\xFF\r\n"}};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(MkwScreenLibrary(packed, false, &bytes, &error)) << error;
    WriteLibrary(std::string(bytes.begin(), bytes.end()));
    BriefingPage = 2;
    EXPECT_EQ(Show({SCREEN_PAGE_M | 1}), page1);
    EXPECT_EQ(BriefingPage, 1);
}

TEST_F(ScreenLibraryEngineTest, MissingEntriesDrawNothingAndTheQueueGoesOn)
{
    const std::string exitLine = "Exit ZEPHYRIDER IV . . . Y / N";
    // A library whose directory ends before T07.
    WriteLibrary(LibraryBytes().Dir("T01", 100).Dir("T05", 100).Raw("\xFF").At(100, "010 10\r\nFW110FIVE\r\n\xFF").bytes);
    uint32_t clicks = Clicks();
    EXPECT_EQ(Show({SCREEN_PAGE_T | 7}), std::vector<std::string>{});
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(Show({SCREEN_PAGE_T | 5}), std::vector<std::string>{"FIVE"});
    // No library at all: the same queue goes on to its next screen.
    std::remove((app + "simdata/MT0.EXE").c_str());
    clicks = Clicks();
    EXPECT_EQ(Show({SCREEN_PAGE_T | 0, 0x3c}), std::vector<std::string>{exitLine});
    EXPECT_EQ(Clicks(), clicks + 1) << "one click for the missing entry";
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
}

}  // namespace
