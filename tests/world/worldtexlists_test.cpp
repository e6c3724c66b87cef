// Texture libraries, object lists and the font system: both sample fonts load and match the
// byte sums built into the program (a changed byte or a wrong length fails the run as the check
// says, unless bad sums are allowed); the library limits, a long folder kept whole, tool mode,
// the start-up and shut-down lines of the world data and the libraries in one process, a
// driver switch that frees through the old driver and makes everything again, Glide drawing
// from a library's directory, the sample world's lists, and headless runs on both drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/frame.h"
#include "app/gameflow.h"
#include "app/settings.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "cockpit/editor.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/gfxhooks.h"
#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidetex.h"
#include "gfx/imagelib.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/tfdfont.h"
#include "gfx/vertexlists.h"
#include "platform/plcore.h"
#include "shim/d3d7/d3d7_testctl.h"
#include "sim/simloop.h"
#include "tests/gfx/glide_fake.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_image.h"
#include "tools/mkworld/mkw_tfdfont.h"
#include "world/world.h"
#include "world/worlddata.h"
#include "world/worldtexlists.h"

namespace fs = std::filesystem;

namespace {

// ---- The font data check over the sample world's fonts ------------------------------------

class FontCheckTest : public ::testing::Test {
protected:
    // Root of the temporary tree the fonts are loaded from. Run fills its simdata folder, so a
    // test that never calls Run has no fonts to load.
    std::string dir;
    // Good bytes of the two sample fonts. Tests alter copies of them and leave the files in the
    // game folder alone.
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
        // The exit code and the checksum switch are process-wide, so they are cleared here and
        // again in TearDown. A value left by one test would decide the next one's result.
        SimExitCode = 0;
        g_simConfig.allowBadChecksumsFont = 0;
    }
    void TearDown() override {
        FontSystemStop();
        AppPathSet("");
        SimExitCode = 0;
        g_simConfig.allowBadChecksumsFont = 0;
    }
    // Writes both files and then starts the font system on them, so every call reads the bytes
    // from disk anew. It does not stop the fonts first: a second call in a test is a restart over
    // loaded fonts. Results come back through SimExitCode, FontFirst, FontHud and the internal
    // error count.
    void Run(const std::vector<uint8_t> &a, const std::vector<uint8_t> &h) {
        TestWriteFile(dir + "/simdata/ARIALC26.TFD", std::string(a.begin(), a.end()));
        TestWriteFile(dir + "/simdata/HUDFONT1.TFD", std::string(h.begin(), h.end()));
        FontSystemStart();
    }
};

// Ties three sources together: the files in the game folder, the bytes the generator makes now,
// and the sums built into the program. If the generator changes a glyph, this fails until the
// files and the sums follow.
TEST_F(FontCheckTest, BuiltInSumsAreThoseOfTheWrittenFonts) {
    // The sizes must hold before going on, because ByteSum below reads TFD_FILE_BYTES bytes from
    // each buffer whatever its real length.
    ASSERT_EQ(first.size(), (size_t)TFD_FILE_BYTES);
    ASSERT_EQ(hud.size(), (size_t)TFD_FILE_BYTES);
    const std::vector<MkwTfdFontData> &fonts = MkwTfdFonts();
    EXPECT_EQ(fonts[0].tfd, first);
    EXPECT_EQ(fonts[1].tfd, hud);
    EXPECT_EQ(FontSumExpected(0), ByteSum(first.data(), TFD_FILE_BYTES));
    EXPECT_EQ(FontSumExpected(1), ByteSum(hud.data(), TFD_FILE_BYTES));
    EXPECT_EQ(FontSumExpected(0), MkwTfdByteSum(fonts[0].tfd));

    // DebugInternalErrors is a running total for the process, so the tests take its value first
    // and compare the difference.
    uint32_t errors = DebugInternalErrors();
    Run(first, hud);
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_EQ(DebugInternalErrors(), errors);
    ASSERT_NE(FontFirst, nullptr);
    ASSERT_NE(FontHud, nullptr);
    // These numbers are entries of the effects library: 13 and 14 are the two sheets of the first
    // font and 15 is the HUD font's single sheet. SampleWorldLists checks the file names at the
    // same three places.
    EXPECT_EQ(FontFirst->sheetTexture[0], 13);
    EXPECT_EQ(FontFirst->sheetTexture[1], 14);
    EXPECT_EQ(FontHud->sheetTexture[0], 15);
    // The two arrays are numbered differently: the HUD font's sum is at index 2 in FontDataSums
    // but at 1 in FontSumExpected.
    EXPECT_EQ((int32_t)FontDataSums[0], FontSumExpected(0));
    EXPECT_EQ((int32_t)FontDataSums[2], FontSumExpected(1));
    // A second start (a driver switch) replaces the fonts.
    Run(first, hud);
    EXPECT_EQ(SimExitCode, 0);
}

// Flipping the lowest bit moves the byte by exactly one, so a plain byte sum must change too. A
// flip spread over two bytes could cancel out.
TEST_F(FontCheckTest, AChangedByteFailsTheCheck) {
    std::vector<uint8_t> bad = first;
    bad[100] ^= 0x01;
    uint32_t errors = DebugInternalErrors();
    Run(bad, hud);
    EXPECT_EQ(SimExitCode, -8);
    // Exactly one more error: the first font is counted and the untouched HUD font is not.
    EXPECT_EQ(DebugInternalErrors(), errors + 1);

    // The exit code of the failed run stays set until it is cleared by hand. The same bad file is
    // then loaded again with bad sums allowed, and the font must be there to use.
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
    // One byte short and one byte long. The long copy gains a zero, which leaves the sum of its
    // bytes as it was, so only the length check can turn it down.
    for (size_t size : {(size_t)TFD_FILE_BYTES - 1, (size_t)TFD_FILE_BYTES + 1}) {
        std::vector<uint8_t> bad = first;
        bad.resize(size, 0);
        SimExitCode = 0;
        uint32_t errors = DebugInternalErrors();
        Run(bad, hud);
        EXPECT_EQ(SimExitCode, -1) << size;
        EXPECT_EQ(FontFirst, nullptr);
        // One unreadable font does not keep the other from loading, although the exit code already
        // says that the run must end.
        EXPECT_NE(FontHud, nullptr);
        EXPECT_EQ(DebugInternalErrors(), errors) << "an unread font is not compared";
    }
}

// Runs the program twice: once on the sample world, where only known read errors may appear, and
// once with a replaced HUD font, which must be reported by name.
TEST(FontCheckRun, SampleWorldLoadsBothFontsWithoutErrors) {
    SimRun run = TestRunSim("fontrun", kTestIniDebugOn, {{"ZR4_FRAMES", "5"}, {"ZR4_FRAME_MS", "50"}});
    EXPECT_EQ(run.log.find("Missing font data"), std::string::npos) << run.log;
    // The runway file is the sample world's own.
    EXPECT_NE(run.log.find("Building runways\n"), std::string::npos) << run.log;
    // Read errors of the world data files that the sample world does not write yet are the
    // only error lines.
    std::string errors;
    // Cuts out the whole line around each ERROR found. On the first line of the log rfind gives
    // npos, and npos + 1 wraps to 0, the right start. On a last line without a newline the length
    // is too large and substr stops at the end of the text.
    for (size_t at = run.log.find("ERROR"); at != std::string::npos; at = run.log.find("ERROR", at + 1)) {
        size_t start = run.log.rfind('\n', at) + 1, end = run.log.find('\n', at);
        std::string line = run.log.substr(start, end - start);
        // Both parts must hold: the line begins with the read error prefix and names one of the
        // two expected files. A different error about the same file still counts as unexpected.
        bool expected = line.rfind("FILE READ ERROR:", 0) == 0 &&
                        (line.find("ZR4X10.") != std::string::npos || line.find("GEN.MRF") != std::string::npos);
        if (!expected) errors += line + "\n";
    }
    EXPECT_EQ(errors, "") << run.log;
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("Exit code: 0"), std::string::npos);

    SimRunExtras extras;
    // Extra files are laid over the run's game tree, so this text takes the place of the good HUD
    // font for the second run only.
    extras.files["simdata/HUDFONT1.TFD"] = std::string(8227, 'x');
    run = TestRunSim("fontrunbad", kTestIniDebugOn, {{"ZR4_FRAMES", "5"}, {"ZR4_FRAME_MS", "50"}}, {}, 120, extras);
    EXPECT_NE(run.log.find("ERROR: Missing font data: "), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("HUDFONT1.TFD"), std::string::npos);
}

}  // namespace

namespace {

// The "FILE READ ERROR:" lines that name one of the files.
std::string ReadErrorsOf(const std::string &log, const std::vector<std::string> &names) {
    std::string found;
    for (size_t at = log.find("FILE READ ERROR:"); at != std::string::npos; at = log.find("FILE READ ERROR:", at + 1)) {
        std::string line = log.substr(at, log.find('\n', at) - at);
        // A line that names two of the files is added twice. That does no harm, since the callers
        // only ask whether the result is empty.
        for (const std::string &name : names)
            if (line.find(name) != std::string::npos) found += line + "\n";
    }
    return found;
}

// Fixture for the library and list tests. Images are read from the game folder while the log goes
// to a temporary one, and TearDown checks that every test leaves no library, no list and no
// unmatched allocation behind.
class TexLibs : public ::testing::Test {
protected:
    // Ends with a slash, unlike the folder of the font fixture, so file names are joined to it
    // directly.
    std::string dir;
    int32_t allocs = 0, frees = 0;
    void SetUp() override {
        dir = TestTempDir("texlibs") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(ZR4_GAME_DIR "/");
        ToolMode = 0;
        SimExitCode = 0;
        // Taken before the image buffers are allocated, so that those buffers are part of the
        // balance checked in TearDown. Both counters are running totals and only their growth is
        // compared.
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
        ImageBuffersAlloc();
    }
    void TearDown() override {
        // The lists go while the driver table is still in place, because freeing them hands
        // textures back through the driver's FreeTexture. The table is cleared only further down.
        // Tests may already have freed lists or libraries themselves; a repeated call must then
        // find nothing to do.
        FreeAllTexturesObjLists();
        DeAllocGenTextureLibs();
        ImageBuffersFree();
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
        for (int lib = 0; lib < TEX_LIB_COUNT; ++lib) {
            EXPECT_EQ(WorldTexLibs[lib], nullptr) << lib;
            EXPECT_EQ(WorldTexObjLists[lib], nullptr) << lib;
        }
        ToolMode = 0;
        SimExitCode = 0;
        g_driverVect = DriverVect{};
        AppPathSet("");
        SimLogSetOutputs(0);
    }
    // Returns everything logged since SetUp, not just the latest step, so a search can also hit a
    // line from earlier in the same test.
    std::string Log() { return TestReadFile(dir + "debug.txt"); }
};

}  // namespace

// A library may hold more entries than an object list accepts: 1499 is the largest list that is
// made, and with 1500 the library is still built but the list is refused and the exit code becomes
// -1.
TEST_F(TexLibs, LibraryLimits) {
    fs::create_directories(dir + "textures");
    struct Case {
        int lines;
        int listResult;
        int8_t exitCode;
    };
    // The small case has to come first. The log is never emptied between the rounds, so the error
    // line of the 1500 case would still be found in a later round that expects none.
    for (Case c : {Case{1499, 0, 0}, Case{1500, 1, -1}}) {
        SimExitCode = 0;
        std::string list;
        // None of these images exists. The library is built all the same with one entry for each
        // line, so a missing image does not fail the build and no large image set is needed here.
        for (int i = 0; i < c.lines; ++i) list += std::to_string(i) + " missing" + std::to_string(i) + ".pcx\r\n";
        ASSERT_TRUE(TestWriteFile(dir + "textures/TXTEFF.INI", list));
        ImageLib *lib = nullptr;
        ASSERT_EQ(BuildTextureAllocMem((dir + "textures/").c_str(), "TXTEFF.INI", &lib, nullptr, 1), 0);
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(lib->count, c.lines);
        EXPECT_EQ(lib->ready, 1);
        // Once it is in the global table the library is freed by DeAllocGenTextureLibs, also when
        // a failed ASSERT leaves the test early.
        WorldTexLibs[TEXLIB_EFFECTS] = lib;
        TexObjList *list2 = nullptr;
        EXPECT_EQ(CreateTextureObjList(0, TEXLIB_EFFECTS, lib, &list2, nullptr), c.listResult) << c.lines;
        EXPECT_EQ(SimExitCode, c.exitCode) << c.lines;
        std::string log = Log();
        EXPECT_EQ(log.find("  ERROR: Not enough texture slots allocated (needed 1500)\n") != std::string::npos,
                  c.listResult == 1);
        if (c.listResult == 0) {
            ASSERT_NE(list2, nullptr);
            EXPECT_EQ(list2->count, 1499);
            EXPECT_EQ(TexSlotArrays[TEXLIB_EFFECTS].count, 1499);
            // Slots count from 0, so 1498 is the last of 1499.
            EXPECT_NE(TexSlotGet(TEXLIB_EFFECTS, 1498), nullptr);
            EXPECT_EQ(FreeTexturesObjLists(TEXLIB_EFFECTS, &list2), 0);
            EXPECT_EQ(TexSlotArrays[TEXLIB_EFFECTS].slots, nullptr);
        } else {
            EXPECT_EQ(list2, nullptr);
        }
        // Returns 1 when there is nothing to free. That holds after the successful free above as
        // well as for the list that was never made.
        EXPECT_EQ(FreeTexturesObjLists(TEXLIB_EFFECTS, &list2), 1);
        DeAllocGenTextureLibs();
    }
    // A missing list: no library and no abort.
    ImageLib *none = nullptr;
    // Result 1 with the pointer left null tells a missing list file from a list whose images are
    // missing, which gives 0.
    EXPECT_EQ(BuildTextureAllocMem((dir + "textures/").c_str(), "NOLIST.INI", &none, nullptr, 1), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(Log().find("FILE READ ERROR: " + dir + "textures/NOLIST.INI"), std::string::npos);
    TexObjList *list = nullptr;
    EXPECT_EQ(CreateTextureObjList(0, TEXLIB_EFFECTS, nullptr, &list, nullptr), 1);
    EXPECT_EQ(FillTextureObjList(0, TEXLIB_EFFECTS, nullptr, nullptr, nullptr), 1);
}

TEST_F(TexLibs, AFolderLongerThan128CharactersIsKeptWhole) {
    // The loop adds 61 characters at a time until the path has at least 400, so it ends between
    // 400 and 460. The list and its image both lie at the far end, and loaded pixels prove that
    // neither path was cut.
    std::string folder = dir;
    while (folder.size() < 400) folder += std::string(60, 'f') + "/";
    fs::create_directories(folder);
    fs::copy_file(std::string(ZR4_GAME_DIR) + "/simdata/textures/water.pcx", folder + "water.pcx");
    ASSERT_TRUE(TestWriteFile(folder + "TXTTER.INI", "0 water.pcx\r\n"));
    ImageLib *lib = nullptr;
    ASSERT_EQ(BuildTextureAllocMem(folder.c_str(), "TXTTER.INI", &lib, nullptr, 1), 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->count, 1);
    EXPECT_NE(lib->entries[0].pixels, nullptr);
    WorldTexLibs[TEXLIB_TERRAIN] = lib;
}

TEST_F(TexLibs, ToolModeBuildsOnlyTheObjectsAndNoFontEndsTheRun) {
    ToolMode = 1;
    ASSERT_EQ(BuildWorldTextureLibs(), 0);
    EXPECT_NE(WorldTexLibs[TEXLIB_OBJECTS], nullptr);
    EXPECT_EQ(WorldTexLibs[TEXLIB_TERRAIN], nullptr);
    EXPECT_EQ(WorldTexLibs[TEXLIB_EFFECTS], nullptr);
    std::string log = Log();
    EXPECT_NE(log.find("BuildTextureAllocMem() - objects\n"), std::string::npos);
    EXPECT_EQ(log.find("BuildTextureAllocMem() - terrain"), std::string::npos);
    // Neither a missing font nor a changed one ends a tool run.
    std::string fonts = dir + "fonts/";
    // Only the first font is written here, and with a changed byte, so one folder gives both
    // faults: a wrong sum in the first font and no HUD font at all.
    fs::create_directories(fonts + "simdata");
    std::string bad = TestReadFile(std::string(ZR4_GAME_DIR) + "/simdata/ARIALC26.TFD");
    bad[100] ^= 0x20;
    ASSERT_TRUE(TestWriteFile(fonts + "simdata/ARIALC26.TFD", bad));
    AppPathSet(fonts.c_str());
    CreateAllTextureObjLists();
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_EQ(FontHud, nullptr);
    EXPECT_EQ(Log().find("Missing font data"), std::string::npos);
    EXPECT_EQ(TerrainPalRec, nullptr);  // no terrain palettes in tool mode
    // In a run the same fonts end it.
    ToolMode = 0;
    // Same folder and same files, only the mode differs. The code left at the end is the -1 of a
    // missing font, not the -8 of a changed one.
    CreateAllTextureObjLists();
    EXPECT_EQ(SimExitCode, -1);
    // The logged path joins the application path to a name with a backslash, so the expected text
    // mixes both kinds of separator.
    EXPECT_NE(Log().find("ERROR: Missing font data: " + fonts + "simdata\\HUDFONT1.TFD"), std::string::npos);
}

namespace {

// Two drivers that record what they register and free.
struct FakeDriver {
    // Pairs of library and texture number. A set drops repeats, so it tells which textures were
    // handled but not how often.
    std::set<std::pair<int, int>> registered, freed;
    // Counts each call, so a texture registered twice shows here although the set hides it.
    int registerCalls = 0;
};
FakeDriver g_drivers[2];
// The driver table holds plain function pointers, which cannot carry an object along. The template
// number picks the record instead, giving each fake driver its own functions: 0 for D3D, 1 for
// Glide.
template <int N>
int FakeRegister(int lib, int tex, int freeSource, G2dBitmap *image, const uint8_t *) {
    // The images belong to the libraries, which must outlive a driver switch: the second driver is
    // given the same ones again.
    EXPECT_EQ(freeSource, 0);
    EXPECT_NE(image, nullptr);
    ++g_drivers[N].registerCalls;
    g_drivers[N].registered.insert({lib, tex});
    return 0;
}
template <int N>
int FakeFree(int lib, int tex) {
    g_drivers[N].freed.insert({lib, tex});
    return 0;
}
template <int N>
DriverVect FakeSet(void) {
    // Entries not set below stay null, so the code under test can use only registering and freeing
    // from this table.
    DriverVect set = {};
    set.version = DRIVER_VECT_VERSION;
    set.RegisterTexture = FakeRegister<N>;
    set.FreeTexture = FakeFree<N>;
    return set;
}
const DriverVect kFakeD3d = FakeSet<0>(), kFakeGlide = FakeSet<1>();
// Two groups of three, D3D and then Glide. The last function of each group installs that driver's
// table, and the others do nothing or report success with 0.
const DriverSwitchOps kFakeOps = {
    [](int) { return 0; },
    [] {},
    [](int) { DriverVectInstall(&kFakeD3d); },
    [](int) { return 0; },
    [] {},
    [](int) { DriverVectInstall(&kFakeGlide); },
};

}  // namespace

// Starts the fake D3D driver, switches to the fake Glide driver and then frees everything. The
// libraries are built once and stay; only the lists, the terrain palettes and the fonts are made
// again.
TEST_F(TexLibs, DriverSwitchFreesThroughTheOldDriverAndMakesEverythingAgain) {
    g_drivers[0] = g_drivers[1] = FakeDriver{};
    // Creates less destroys is the number of live palettes. It must be back at this value once the
    // lists are freed at the end.
    int32_t palettes = numPalCreates - numPalDestroys;
    PalettesLoad();
    ASSERT_EQ(BuildWorldTextureLibs(), 0);
    const int counts[3] = {WorldTexLibs[0]->count, WorldTexLibs[1]->count, WorldTexLibs[2]->count};
    EXPECT_EQ(counts[0], (int)MkwImageList("TXTTER.INI").size());
    EXPECT_GE(counts[1], 85);
    EXPECT_GE(counts[2], 37);
    DriverSwitchOpsSet(&kFakeOps);
    // The application's follow-up of a switch: the texture lists and fonts.
    GfxHooks hooks = {};
    hooks.TextureListsCreate = CreateAllTextureObjLists;
    GfxHooksInstall(&hooks);
    g_driverSwitch = DriverSwitchState{};
    g_driverSwitch.changePending = 1;
    g_driverSwitch.openRequest = 1;
    // Requested and current driver are equal, so the first call only starts D3D. The second call
    // below asks for another driver and so makes the switch.
    g_driverSwitch.currentDriver = g_driverSwitch.requestedDriver = DRIVER_D3D;
    DriverSelectAndStart();
    // The extra library's 512 empty images are handed over too.
    ASSERT_NE(WorldTexLibs[TEXLIB_XTRA], nullptr);
    // Compares calls and not the size of the set, so a texture registered twice makes the number
    // too high.
    EXPECT_EQ(g_drivers[0].registerCalls, counts[0] + counts[1] + counts[2] + 512);
    EXPECT_NE(FontFirst, nullptr);
    const TexObjList *first = WorldTexObjLists[TEXLIB_OBJECTS];
    ASSERT_NE(first, nullptr);
    // The slot table and the list share one slot array. After a switch the table must point at the
    // new list's array, which is checked again below.
    EXPECT_EQ(TexSlotArrays[TEXLIB_OBJECTS].slots, first->slots);
    ASSERT_NE(WorldTexObjLists[TEXLIB_XTRA], nullptr);
    EXPECT_EQ(WorldTexObjLists[TEXLIB_XTRA]->count, 512);
    EXPECT_EQ(TexSlotArrays[TEXLIB_XTRA].slots, WorldTexObjLists[TEXLIB_XTRA]->slots);

    // The switch to Glide behind a faded screen.
    FadeLevel = FADE_FULL;
    g_driverSwitch.requestedDriver = DRIVER_GLIDE;
    g_driverSwitch.changePending = 1;
    DriverSelectAndStart();
    FadeLevel = FadeTarget = 0;
    EXPECT_EQ(g_driverSwitch.currentDriver, DRIVER_GLIDE);
    // Every texture the first driver was given went back to it, and the second has them all.
    EXPECT_EQ(g_drivers[0].freed, g_drivers[0].registered);
    EXPECT_EQ(g_drivers[1].registered, g_drivers[0].registered);
    EXPECT_TRUE(g_drivers[1].freed.empty());
    for (int lib = 0; lib < 3; ++lib) {
        ASSERT_NE(WorldTexObjLists[lib], nullptr) << lib;
        EXPECT_EQ(WorldTexObjLists[lib]->count, counts[lib]);
        EXPECT_EQ(TexSlotArrays[lib].slots, WorldTexObjLists[lib]->slots);
        EXPECT_EQ(WorldTexObjLists[lib]->glideDir.count, counts[lib]);
        // Equal addresses show that the directory refers to the library's own pixels and holds no
        // copy. Entry 5 stands as a sample for the rest.
        EXPECT_EQ(WorldTexObjLists[lib]->glideDir.entries[5].pixels, WorldTexLibs[lib]->entries[5].pixels);
    }
    EXPECT_NE(FontFirst, nullptr);
    EXPECT_NE(FontHud, nullptr);
    std::string log = Log();
    // Some lines are listed twice on purpose, once for each driver start. Between them the fonts
    // must stop before the lists are freed, and the terrain palettes must be destroyed before they
    // are created again.
    ExpectInOrder(log, {"\nCreateTextureObjList(TERRAIN)\n", "Initializing font system\n", "Shutting down font system\n",
                        " FreeTexturesObjLists(OBJS)\n", "Destroying terrain palettes\n", "Creating terrain palettes\n",
                        "\nCreateTextureObjList(TERRAIN)\n", "\nCreateTextureObjList(XTRA)\n", "Initializing font system\n"});

    // Done here, while the second fake is still installed, so that its frees can be compared.
    // TearDown would do it too late for that.
    FreeAllTexturesObjLists();
    EXPECT_EQ(g_drivers[1].freed, g_drivers[1].registered);
    EXPECT_EQ(numPalCreates - numPalDestroys, palettes);
    DriverSwitchOpsSet(nullptr);
    GfxHooksInstall(nullptr);
    g_driverSwitch = DriverSwitchState{};
}

TEST_F(TexLibs, GlideDrawsAnObjectsTextureFromItsDirectory) {
    PalettesLoad();
    ASSERT_EQ(BuildWorldTextureLibs(), 0);
    VectProcdures_Glide();
    // Made twice, as after a driver switch: the second lists' directories are the ones read.
    CreateAllTextureObjLists();
    CreateAllTextureObjLists();
    GlideFakeInstall();
    // Static because the function set below is stored as a plain pointer and so cannot capture a
    // local. The value is set apart from the declaration, since a static is initialised only once
    // in a process.
    static const void *s_downloaded;
    s_downloaded = nullptr;
    // Replaces one entry of the fake interface and so must follow GlideFakeInstall. It keeps only
    // the address of the last downloaded data.
    g_glideApi.grTexDownloadMipMap = [](GrChipID_t, FxU32, FxU32, GrTexInfo *info) { s_downloaded = info->data; };
    // Gives the fake board 0x400000 bytes, 4 MiB, of texture memory. The range must be set before
    // TexMemPlan_Glide lays it out.
    g_glideDriver.glideTexMinAddress = 0;
    g_glideDriver.glideTexMaxAddress = 0x400000;
    g_glideCombine = GlideCombineCache{-1, -1, -1, -1, 0, 0};
    TexMemPlan_Glide();
    // Draws one triangle with the given texture. The number is stored plus one, so texture 32 goes
    // in as 33. The vertex list is static because g_polyDraw still points at it after the call,
    // and the recorded calls are cleared so that counts are for this draw alone.
    auto draw = [](int lib, int tex) {
        static RasterVertexList list;
        list.count = 3;
        for (int i = 0; i < 3; ++i) list.v[i] = RasterVertex{}, list.v[i].sx = i * 10, list.v[i].sy = i * 5, list.v[i].z = 100;
        g_polyDraw = PolyDrawState{};
        g_polyDraw.rasterList = list.v;
        g_polyDraw.textureLibrary = lib;
        g_polyDraw.textureNumberPlusOne = tex + 1;
        g_glideFake.calls.clear();
        TexCacheDraw_Glide();
    };
    // The runway surface, a 128-texel 8-bit image: downloaded from the library's pixels.
    draw(TEXLIB_OBJECTS, 32);
    // The same address, not just equal bytes: the data comes straight from the library without a
    // copy between.
    EXPECT_EQ(s_downloaded, WorldTexLibs[TEXLIB_OBJECTS]->entries[32].pixels);
    EXPECT_EQ(g_glideFake.count("grTexSource"), 1);
    EXPECT_EQ(g_glideFake.count("grDrawPolygon"), 0) << "drawn flat";
    // Once the libraries are freed a texture not yet resident draws flat.
    DeAllocGenTextureLibs();
    s_downloaded = nullptr;
    // Uses 33 and not 32, because 32 was downloaded by the first draw and would need nothing more
    // from the library.
    draw(TEXLIB_OBJECTS, 33);
    EXPECT_EQ(s_downloaded, nullptr);
    EXPECT_EQ(g_glideFake.count("grTexSource"), 0);
    EXPECT_EQ(g_glideFake.count("grDrawPolygon"), 1);
    // The draw state still points at the lambda's vertex list and the interface at this test's
    // functions, so both are cleared for the tests that follow.
    g_polyDraw = PolyDrawState{};
    g_glideApi = GlideApi{};
}

TEST_F(TexLibs, SampleWorldLists) {
    PalettesLoad();
    ASSERT_EQ(BuildWorldTextureLibs(), 0);
    // The generic terrain textures: water passes the ground colour test (blue clearly above
    // green and red), the ground texture fails it, on every texel through the terrain palette.
    auto passes = [](const uint8_t *bgr) { int v = bgr[0] - (bgr[0] >> 4); return v > bgr[1] && v > bgr[2]; };
    const ImageLib *ter = WorldTexLibs[TEXLIB_TERRAIN];
    for (int id : {0, 1}) {
        const G2dBitmap &b = ter->entries[id];
        ASSERT_EQ(b.format, IMG_PAL_8);
        int pass = 0;
        for (int i = 0; i < b.width * b.height; ++i) {
            // Three bytes for each palette index, red first: index 10 starts at byte 30. The next
            // line turns the order round because the test wants blue first.
            const uint8_t *rgb = &TerrainPalette.rgb[b.pixels[i] * 3];
            const uint8_t bgr[3] = {rgb[2], rgb[1], rgb[0]};
            // Blue loses a sixteenth before it is compared. Blue 200 counts as 200 - 12 = 188, so
            // a texel with green 187 passes and one with green 188 fails.
            pass += passes(bgr);
        }
        // All or nothing: a single texel that fails in the water, or passes in the ground, breaks
        // the test.
        EXPECT_EQ(pass, id == 0 ? b.width * b.height : 0) << id;
    }
    // Objects to id 84: the building walls, the airport patches and the roofs.
    const ImageLib *obj = WorldTexLibs[TEXLIB_OBJECTS];
    ASSERT_GE(obj->count, 85);
    for (int id = 0; id <= 84; ++id) {
        const G2dBitmap &b = obj->entries[id];
        ASSERT_NE(b.pixels, nullptr) << id;
        EXPECT_EQ(b.width, b.height) << id;
        // Zero only for a power of two: 128 & 127 is 0, while 96 & 95 is 64.
        EXPECT_EQ(b.width & (b.width - 1), 0) << id;
        EXPECT_LE(b.width, 256) << id;
    }
    // Widths of entries 32 to 36, in that order.
    const int sides[5] = {128, 128, 128, 128, 64};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(obj->entries[32 + i].width, sides[i]) << 32 + i;
    // Each designation rectangle holds a glyph: part paint, part asphalt.
    const int rects[][4] = {{63, 65, 82, 120}, {2, 6, 22, 62}, {103, 6, 122, 62}, {83, 65, 102, 120}, {103, 65, 122, 120}};
    const G2dBitmap &atlas = obj->entries[33];
    for (const auto &r : rects) {
        // Each rectangle is left, top, right, bottom, with the last two excluded. The first is 19
        // by 55 texels, an area of 1045, so between 131 and 782 texels must be paint. A texel
        // counts as paint when its red is above 200.
        int paint = 0, area = (r[2] - r[0]) * (r[3] - r[1]);
        for (int y = r[1]; y < r[3]; ++y)
            for (int x = r[0]; x < r[2]; ++x) paint += ObjectPalette.rgb[atlas.pixels[y * atlas.pitch + x] * 3] > 200;
        EXPECT_GT(paint, area / 8) << r[0] << "," << r[1];
        EXPECT_LT(paint, area * 3 / 4) << r[0] << "," << r[1];
    }
    // Effects: every number the scene draws, the fonts' sheets at 13 to 15.
    const ImageLib *eff = WorldTexLibs[TEXLIB_EFFECTS];
    // At least 37 entries, since the numbers 0 to 36 are read below without further checks.
    ASSERT_GE(eff->count, 37);
    const std::vector<MkwImageFile> &effects = MkwImageList("TXTEFF.INI");
    EXPECT_EQ(effects[13].name, "fntar26a@.tga");
    EXPECT_EQ(effects[14].name, "fntar26b@.tga");
    EXPECT_EQ(effects[15].name, "fnthud1@.tga");
    for (int id = 0; id <= 36; ++id) EXPECT_NE(eff->entries[id].pixels, nullptr) << id;

    // The cloud deck (id 21) repeats across its tiles: its opposite edges meet without a seam,
    // and it has clear gaps as well as thick cloud. The five puffs (23 to 27) are clear along
    // their borders, so their rectangles never show, and thick in their middles.
    auto alpha = [](const G2dBitmap &b, int x, int y) { return (int)b.pixels[y * b.pitch + x]; };
    const G2dBitmap &deck = eff->entries[21];
    ASSERT_EQ(deck.format, IMG_ALPHA_8);
    int clear = 0, thick = 0, seam = 0;
    for (int i = 0; i < deck.width; ++i) {
        // Keeps the largest step seen across either pair of opposite edges. One index serves for
        // rows and columns alike, which needs a square image.
        seam = std::max({seam, std::abs(alpha(deck, 0, i) - alpha(deck, deck.width - 1, i)),
                         std::abs(alpha(deck, i, 0) - alpha(deck, i, deck.height - 1))});
        for (int j = 0; j < deck.height; ++j) {
            clear += alpha(deck, i, j) < 16;
            thick += alpha(deck, i, j) > 160;
        }
    }
    EXPECT_LT(seam, 48);
    // More than a fifth of the deck must be clear and more than another fifth thick. On a deck of
    // 256 by 256 texels that would be over 13107 of each.
    EXPECT_GT(clear, deck.width * deck.height / 5);
    EXPECT_GT(thick, deck.width * deck.height / 5);
    for (int id = 23; id <= 27; ++id) {
        const G2dBitmap &puff = eff->entries[id];
        ASSERT_EQ(puff.format, IMG_ALPHA_8) << id;
        int border = 0, middle = 0;
        for (int i = 0; i < puff.width; ++i)
            border = std::max({border, alpha(puff, i, 0), alpha(puff, i, puff.height - 1), alpha(puff, 0, i),
                               alpha(puff, puff.width - 1, i)});
        // The middle is the window from 3/8 to 5/8 of each side. For a puff of 64 by 64 that is
        // texels 24 to 39, 256 in all, and the limit below is 4096 / 64 / 2 = 32, an eighth of the
        // window.
        for (int y = puff.height * 3 / 8; y < puff.height * 5 / 8; ++y)
            for (int x = puff.width * 3 / 8; x < puff.width * 5 / 8; ++x) middle += alpha(puff, x, y) > 128;
        EXPECT_EQ(border, 0) << id;
        EXPECT_GT(middle, puff.width * puff.height / 64 / 2) << id;
    }

    // The particles' images, full colour with alpha: the explosion run (ids 0 to 9) from a
    // bright, fiery ball to dark grey smoke, and the smoke puffs in their greys, clear along
    // their borders. Colours are alpha-weighted means of the 4-4-4-4 texels.
    struct Mean {
        // Colours are on the 0 to 15 scale of the texels, while alpha ends up between 0 and 1.
        double r, g, b, alpha;
        // Highest alpha, 0 to 15, on the outermost rows and columns; 0 means that no edge can
        // show.
        int border;
    };
    auto mean = [&](int id) {
        const G2dBitmap &b = eff->entries[id];
        EXPECT_EQ(b.format, IMG_ARGB_4444) << id;
        Mean m{0, 0, 0, 0, 0};
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                const uint8_t *t = b.pixels + y * b.pitch + x * 2;
                // Low byte first. Bytes 0x34 and 0xF2 give 0xF234: alpha 15, red 2, green 3, blue
                // 4.
                const int w = t[0] | t[1] << 8, a = w >> 12 & 15;
                // Weighting by alpha keeps the colour of invisible texels out of the mean. One
                // solid texel of red 15 beside a clear one of red 0 gives 15, not 7.5.
                m.r += a * (w >> 8 & 15), m.g += a * (w >> 4 & 15), m.b += a * (w & 15), m.alpha += a;
                if (x == 0 || y == 0 || x == b.width - 1 || y == b.height - 1) m.border = std::max(m.border, a);
            }
        // The guard leaves the colours at 0 for a wholly clear image instead of dividing by zero.
        // This must come before the next line, which rescales the alpha sum that serves as divisor
        // here.
        if (m.alpha > 0) m.r /= m.alpha, m.g /= m.alpha, m.b /= m.alpha;
        m.alpha /= 15.0 * b.width * b.height;
        return m;
    };
    const Mean fire = mean(0), smoke = mean(9);
    EXPECT_GT(fire.r + fire.g + fire.b, smoke.r + smoke.g + smoke.b + 9);
    EXPECT_GT(fire.r, fire.b + 4) << "a fiery start";
    EXPECT_LT(std::fabs(smoke.r - smoke.b), 2.5) << "grey smoke at the end";
    const int byGrey[] = {35, 36, 18, 19};  // dark, mid-grey, grey, the thin light puff
    // Starts at -1 so that the first puff need only be above 0. Each later one must be more than
    // one step of the 0 to 15 scale lighter than the one before, so the order of the ids matters.
    double last = -1;
    for (int id : byGrey) {
        const Mean m = mean(id);
        EXPECT_GT(m.r, last + 1) << id;
        last = m.r;
        // Red and blue close together is what counts as grey here; green is not looked at.
        EXPECT_LT(std::fabs(m.r - m.b), 1.5) << id;
        EXPECT_EQ(m.border, 0) << id;
        EXPECT_GT(m.alpha, 0.1) << id;
    }
    const Mean trail = mean(34);
    EXPECT_GT(trail.r, 12.0) << "the white-grey trail puff";
    EXPECT_EQ(trail.border, 0);
    EXPECT_LT(mean(19).alpha, mean(18).alpha) << "the thin puff is thinner";
}

// Runs the start-up, three frames and the shut-down inside the test process, where the allocation
// counters, the live Direct3D objects and the heap can be compared before and after. A separate
// run could show only its log.
TEST(TexLibsStartup, StartAndShutDownLinesInOrderWithBalancedCounters) {
    std::string dir = TestTempDir("texlibs_startup");
    TestCopyGameTree(dir);
    fs::remove(dir + "/ZR4.INI");
    static uint32_t s_ms;
    // The clock moves 5 ms each time it is read, so the frames do not depend on the speed of the
    // machine. The counter is static so that the function can reach it without a capture.
    PlSetTimeFunc([] { return s_ms += 5; });
    int32_t allocs = MemAllocCount.load(), frees = MemFreeCount.load();
    int objects = D3d7StandInLiveObjects();
    SimExitCode = 0;
    SimInitFailed = 0;
    SimMemoryOk = 0;
    ClearSimGlobals();
    // The path and the log come first, because the steps after them read files and write the lines
    // that are checked below.
    AppPathSet((dir + "/").c_str());
    DebugLogStart((dir + "/").c_str());
    ResetDataPointers();
    BinaryConfigLoad();
    ConfigRead();
    SimStartup();
    ASSERT_EQ(SimInitFailed, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(SimRunFrame(), 0);
    EXPECT_NE(ObjectTableBase, nullptr);
    EXPECT_NE(WorldTexObjLists[TEXLIB_OBJECTS], nullptr);
    // Marks the building textures as edited, so that the shut-down writes BDGTEX.TXT. Both the log
    // line and the file size below depend on it.
    BuildingTexEdited = 1;
    SimShutdown();
    BuildingTexEdited = 0;
    SimLogSetOutputs(0);
    PlSetTimeFunc(nullptr);
    GameFlowState = nullptr;
    std::string log = TestReadFile(dir + "/debug.txt");
    std::string app = dir + "/";
    // The libraries are freed before the fonts and the object lists, the reverse of the fixture's
    // TearDown. Freeing a list therefore must not count on its library still being there.
    ExpectInOrder(log, {
        "Reading " + app + "simdata\\BDGTEX.TXT - success\n",
        "BuildTextureAllocMem() - terrain\n", "BuildTextureAllocMem() - effects\n",
        "BuildTextureAllocMem() - objects\n", "Decompression memory allocated:  2097152 \n",
        "Creating terrain palettes\n",
        "\nCreateTextureObjList(TERRAIN)\n", "  Creating texture object list\n",
        "\nCreateTextureObjList(OBJECTS)\n", "  Creating texture object list\n",
        "\nCreateTextureObjList(EFFECTS)\n", "  Creating texture object list\n",
        "\nCreateTextureObjList(XTRA)\n", "Initializing font system\n",
        "Shutting down sim\n",
        "Writing " + app + "BDGTEX.TXT - success\n",
        "DeAllocGenTextureLibs()\n", "FreeImageLib(EFFECTS)\n", "FreeImageLib(OBJECTS)\n", "FreeImageLib(TERRAIN)\n",
        "Shutting down font system\n", "FreeAllTexturesObjLists\n",
        " FreeTexturesObjLists(OBJS)\n", " FreeTexturesObjLists(GEN TERR)\n", " FreeTexturesObjLists(EFFECTS)\n",
        " FreeTexturesObjLists(XTRA)\n", " FreeTexturesObjLists(GEO0)\n", " FreeTexturesObjLists(GEO1)\n",
        " FreeTexturesObjLists(GEO2)\n", " FreeTexturesObjLists(GEO3)\n", " FreeTexturesObjLists(GEO4)\n",
        "Destroying terrain palettes\n",
        "DeAllocReadFiles()\n", "Freeing runways\n", "Freeing mobjs\n", "DeAllocSuppObjects()\n",
        "Exit code: 0\n",
    });
    EXPECT_EQ(ReadErrorsOf(log, {"ZR3X01A.DAT", "BDGTEX.TXT", "TXTTER.INI", "TXTOBJ.INI", "TXTEFF.INI"}), "");
    // First and last match at the same place means that the terrain list was made only once: a
    // single start must not build the lists twice.
    EXPECT_EQ(log.find("CreateTextureObjList(TERRAIN)"), log.rfind("CreateTextureObjList(TERRAIN)"));
    EXPECT_EQ(fs::file_size(dir + "/BDGTEX.TXT"), 935u);
    EXPECT_EQ(ObjectTableBase, nullptr);
    EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees);
    EXPECT_EQ(D3d7StandInLiveObjects(), objects);
    EXPECT_EQ(MemHeapCheck(), 0);
    SimExitCode = 0;
}

// Runs the program with each driver and compares the log. The allocation totals it prints at the
// end must agree, since a separate process cannot be inspected directly.
TEST(TexLibsRun, HeadlessOnBothDrivers) {
    struct Case {
        const char *tag;
        std::map<std::string, std::string> env;
    };
    // The two cases differ only in ZR4_NO_D3D, which rules out Direct3D and leaves the run to
    // Glide.
    const Case cases[] = {
        {"texlibs_d3d", {{"ZR4_FRAMES", "20"}, {"ZR4_FRAME_MS", "10"}}},
        {"texlibs_glide", {{"ZR4_FRAMES", "20"}, {"ZR4_FRAME_MS", "10"}, {"ZR4_NO_D3D", "1"}}},
    };
    for (const Case &c : cases) {
        SimRun run = TestRunSim(c.tag, kTestIniDebugOn, c.env, {"DT"});
        EXPECT_EQ(run.status, 0) << c.tag;
        ExpectInOrder(run.log, {
            "BDGTEX.TXT - success\n", "BuildTextureAllocMem() - terrain\n", "BuildTextureAllocMem() - effects\n",
            "BuildTextureAllocMem() - objects\n", "Decompression memory allocated:  2097152 \n",
            "\nCreateTextureObjList(TERRAIN)\n", "\nCreateTextureObjList(OBJECTS)\n", "\nCreateTextureObjList(EFFECTS)\n",
            "\nCreateTextureObjList(XTRA)\n", "DeAllocGenTextureLibs()\n", "FreeImageLib(EFFECTS)\n",
            "FreeImageLib(TERRAIN)\n", "FreeAllTexturesObjLists\n", " FreeTexturesObjLists(OBJS)\n",
            " FreeTexturesObjLists(GEO4)\n", "DeAllocReadFiles()\n", "Freeing mobjs\n",
        });
        // The font lines are of a category the file never shows.
        EXPECT_EQ(run.log.find("Initializing font system"), std::string::npos) << c.tag;
        EXPECT_EQ(run.log.find("Shutting down font system"), std::string::npos) << c.tag;
        EXPECT_EQ(ReadErrorsOf(run.log, {"ZR3X01A.DAT", "BDGTEX.TXT", "TXTTER.INI", "TXTOBJ.INI", "TXTEFF.INI"}), "")
            << c.tag;
        size_t a = run.log.find("totMemAllocs = "), f = run.log.find("totMemFrees = ");
        ASSERT_NE(a, std::string::npos);
        ASSERT_NE(f, std::string::npos);
        // The offsets are the lengths of the labels, 15 for "totMemAllocs = " and 14 for
        // "totMemFrees = ", so atoi starts at the first digit. The asserts above are needed
        // because a label that was not found would give an offset outside the text.
        EXPECT_EQ(std::atoi(run.log.c_str() + a + 15), std::atoi(run.log.c_str() + f + 14)) << c.tag;
    }
    // Without DT the list and free lines stay out of the file.
    SimRun quiet = TestRunSim("texlibs_quiet", kTestIniDebugOn, {{"ZR4_FRAMES", "5"}, {"ZR4_FRAME_MS", "10"}});
    EXPECT_EQ(quiet.log.find("CreateTextureObjList"), std::string::npos);
    EXPECT_EQ(quiet.log.find("FreeTexturesObjLists"), std::string::npos);
    // This line must still be there. It shows that the run did log its shut-down, so the two
    // searches above did not pass merely on an empty file.
    EXPECT_NE(quiet.log.find("DeAllocGenTextureLibs()\n"), std::string::npos);
}
