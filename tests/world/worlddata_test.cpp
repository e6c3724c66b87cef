// World data at start-up and shut-down: the remap table from its file, the building texture
// lines (CR LF, LF only, short files, noise, the write-back), the data files and the mission
// reload from byte 0, the blocks and their modes, and the run-result words in "ZR4.RES".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cockpit/editor.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "sim/simloop.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_worlddata.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace fs = std::filesystem;

namespace {

class WorldData : public ::testing::Test {
protected:
    std::string dir;
    int32_t allocs = 0, frees = 0;
    size_t logMark = 0;
    void SetUp() override {
        dir = TestTempDir("worlddata") + "/";
        fs::create_directories(dir + "simdata");
        DebugLogStart(dir.c_str());
        AppPathSet(dir.c_str());
        ToolMode = 0;
        g_simConfig.simDevMode = 0;
        BuildingTexEdited = 0;
        BuildingTexturesReset();
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
    }
    void TearDown() override {
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
        ToolMode = 0;
        g_simConfig.simDevMode = 0;
        BuildingTexEdited = 0;
        BuildingTexturesReset();
        AppPathSet("");
        SimLogSetOutputs(0);
    }
    void Put(const std::string &name, const std::string &bytes) { ASSERT_TRUE(TestWriteFile(dir + name, bytes)); }
    std::string Log() { return TestReadFile(dir + "debug.txt"); }
    // The log written since the last call.
    std::string NewLog() {
        std::string log = Log();
        std::string fresh = log.substr(logMark < log.size() ? logMark : log.size());
        logMark = log.size();
        return fresh;
    }
};

std::string Line(uint32_t roof, uint32_t hit, uint32_t width, uint32_t centre, uint32_t top, const char *end) {
    char text[128];
    std::snprintf(text, sizeof text, "Roof = %08x  Thit = %08x  Twid = %08x  Tcen = %08x  Ttop = %08x%s", roof, hit,
                  width, centre, top, end);
    return text;
}

// Record i of a test file: values that differ from the built-in ones and from each other.
std::string Lines(int count, const char *end) {
    std::string t;
    for (int i = 0; i < count; ++i) t += Line(0x100 + i, 0x200 + i, 0x300 + i, 0x400 + i, 0xABCDEF00u + i, end);
    return t;
}

void ExpectRecord(int i, bool fromFile) {
    const BuildingTexRecord &r = BuildingTextures[i];
    EXPECT_EQ(r.key, 14u + i) << i;
    EXPECT_EQ(r.storeyHeight, 576u) << i;
    EXPECT_EQ(r.bayWidth, 280u) << i;
    EXPECT_EQ(r.textureSize, 64u) << i;
    if (fromFile) {
        EXPECT_EQ(r.roof, 0x100u + i) << i;
        EXPECT_EQ(r.hit, 0x200u + i) << i;
        EXPECT_EQ(r.width, 0x300u + i) << i;
        EXPECT_EQ(r.centre, 0x400u + i) << i;
        EXPECT_EQ(r.top, 0xABCDEF00u + i) << i;
    } else {
        EXPECT_EQ(r.roof, 84u) << i;
        EXPECT_EQ(r.hit, 8u) << i;
        EXPECT_EQ(r.width, 8u) << i;
        EXPECT_EQ(r.centre, 0u) << i;
        EXPECT_EQ(r.top, 0u) << i;
    }
}

uint32_t Word(const std::string &bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

}  // namespace

TEST_F(WorldData, RemapTableFromItsFile) {
    struct Case {
        const char *what;
        int size;           // -1: no file
        int changed;        // entries 0 .. changed - 1 hold 0x7777
        bool refused;
    };
    const Case cases[] = {
        {"no file", -1, 0, false}, {"100 bytes", 100, 50, false}, {"4,096 bytes", 4096, 2048, false},
        {"4,097 bytes", 4097, 0, true}, {"101 bytes", 101, 50, false},
    };
    for (const Case &c : cases) {
        fs::remove(dir + "simdata/ZR3X01A.DAT");
        if (c.size >= 0) Put("simdata/ZR3X01A.DAT", std::string((size_t)c.size, '\x77'));
        NewLog();
        EXPECT_EQ(LoadTerrainTexRemap(), c.changed ? 0 : 1) << c.what;
        for (int i = 0; i < TERRAIN_REMAP_ENTRIES; ++i) {
            uint16_t want = i < c.changed ? 0x7777 : (uint16_t)(i + 1);
            if (c.size == 101 && i == 50) want = 0x0077;  // the odd byte lies over the low byte
            ASSERT_EQ(TerrainTexRemap[i], want) << c.what << " entry " << i;
        }
        std::string log = NewLog();
        EXPECT_EQ(log.find("FILE READ ERROR:") != std::string::npos, c.size < 0) << c.what;
        EXPECT_EQ(log.find("ERROR: INSUFFICIENT MEMORY FOR:") != std::string::npos, c.refused) << c.what;
    }
    // The sample world's file is the identity, read without an error.
    std::vector<uint8_t> sample = MkwTerrainRemapFile();
    ASSERT_EQ(sample.size(), 4096u);
    Put("simdata/ZR3X01A.DAT", std::string(sample.begin(), sample.end()));
    TerrainTexRemap[5] = 0;
    EXPECT_EQ(LoadTerrainTexRemap(), 0);
    for (int i = 0; i < TERRAIN_REMAP_ENTRIES; ++i) ASSERT_EQ(TerrainTexRemap[i], i + 1);
}

TEST_F(WorldData, BuildingTextureLines) {
    struct Case {
        const char *what;
        std::string text;
        int fromFile;  // records read from the file
    };
    const Case cases[] = {
        {"11 CR LF lines", Lines(11, "\r\n"), 11},
        {"5 lines", Lines(5, "\r\n"), 5},
        {"11 LF lines", Lines(11, "\n"), 11},
        {"no line end after the last", Lines(10, "\n") + Line(0x10A, 0x20A, 0x30A, 0x40A, 0xABCDEF0A, ""), 11},
        {"more lines than records", Lines(12, "\r\n").substr(0, 1024), 11},
    };
    for (const Case &c : cases) {
        BuildingTexturesReset();
        Put("simdata/BDGTEX.TXT", c.text);
        NewLog();
        EXPECT_EQ(ReadBuildingTextures(), 0) << c.what;
        EXPECT_NE(NewLog().find("Reading " + dir + "simdata\\BDGTEX.TXT - success\n"), std::string::npos) << c.what;
        for (int i = 0; i < BUILDING_TEX_RECORDS; ++i) ExpectRecord(i, i < c.fromFile);
        EXPECT_EQ(BuildingTextures[BUILDING_TEX_RECORDS].key, BUILDING_TEX_END);
    }

    // A missing or oversized file keeps the built-in table.
    for (std::string size : {"missing", "1025"}) {
        BuildingTexturesReset();
        fs::remove(dir + "simdata/BDGTEX.TXT");
        if (size != "missing") Put("simdata/BDGTEX.TXT", Lines(12, "\r\n") + std::string(5, ' '));
        NewLog();
        EXPECT_EQ(ReadBuildingTextures(), 1);
        std::string log = NewLog();
        EXPECT_NE(log.find(size == "missing" ? "BDGTEX.TXT - failed\n" : "ERROR: INSUFFICIENT MEMORY FOR:"), std::string::npos)
            << log;
        EXPECT_NE(log.find("failed\n"), std::string::npos) << log;
        for (int i = 0; i < BUILDING_TEX_RECORDS; ++i) ExpectRecord(i, false);
    }

    // 1,024 bytes of noise, with line ends and zero bytes among them, are parsed within the
    // bytes read (a read beyond them shows under AddressSanitizer).
    std::string noise(1024, 0);
    uint32_t seed = 12345;
    for (char &ch : noise) {
        seed = seed * 1103515245u + 12345u;
        uint8_t b = (uint8_t)(seed >> 16);
        ch = (char)(b < 8 ? '\n' : b < 16 ? '\r' : b < 24 ? 0 : b);
    }
    Put("simdata/BDGTEX.TXT", noise);
    EXPECT_EQ(ReadBuildingTextures(), 0);
    // The same bytes handed over without a zero byte behind them.
    std::vector<char> exact(noise.begin(), noise.end());
    BuildingTexturesParse(exact.data(), (int32_t)exact.size());
    std::string full = Lines(11, "\r\n");
    std::vector<char> whole(full.begin(), full.end());
    EXPECT_EQ(BuildingTexturesParse(whole.data(), (int32_t)whole.size()), 11);

    // The sample world's file gives the built-in table.
    BuildingTexturesReset();
    std::string sample = MkwBuildingTexFile();
    EXPECT_EQ(sample.size(), 935u);
    std::vector<char> s(sample.begin(), sample.end());
    EXPECT_EQ(BuildingTexturesParse(s.data(), (int32_t)s.size()), 11);
    for (int i = 0; i < BUILDING_TEX_RECORDS; ++i) ExpectRecord(i, false);
}

TEST_F(WorldData, BuildingTexturesWrittenBackOnlyWhenEdited) {
    const std::string readName = dir + "simdata/BDGTEX.TXT";
    Put("simdata/BDGTEX.TXT", Lines(11, "\r\n"));
    ASSERT_EQ(ReadBuildingTextures(), 0);
    EXPECT_EQ(WriteBuildingTextures(), 1);
    EXPECT_FALSE(TestFileExists(dir + "BDGTEX.TXT"));

    BuildingTexEdited = 1;
    BuildingTextures[3].roof = 0x55;
    NewLog();
    EXPECT_EQ(WriteBuildingTextures(), 0);
    EXPECT_NE(NewLog().find("Writing " + dir + "BDGTEX.TXT - success\n"), std::string::npos);
    // In the application folder: the file that is read stays as it was.
    std::string written = TestReadFile(dir + "BDGTEX.TXT");
    ASSERT_EQ(written.size(), 935u);
    EXPECT_EQ(TestReadFile(readName), Lines(11, "\r\n"));
    EXPECT_EQ(written.substr(3 * 85, 85), Line(0x55, 0x203, 0x303, 0x403, 0xABCDEF03u, "\r\n"));
    // It reads back into the same table.
    Put("simdata/BDGTEX.TXT", written);
    BuildingTexturesReset();
    ASSERT_EQ(ReadBuildingTextures(), 0);
    EXPECT_EQ(BuildingTextures[3].roof, 0x55u);
    EXPECT_EQ(BuildingTextures[10].top, 0xABCDEF0Au);

    // A write that cannot be done keeps the old file and says so.
    fs::permissions(dir + "BDGTEX.TXT", fs::perms::owner_write, fs::perm_options::remove);
    NewLog();
    EXPECT_EQ(WriteBuildingTextures(), 1);
    std::string log = NewLog();
    EXPECT_NE(log.find("FILE WRITE ERROR (check attribs): " + dir + "BDGTEX.TXT\nfailed (WARNING)\n"), std::string::npos) << log;
    EXPECT_EQ(TestReadFile(dir + "BDGTEX.TXT"), written);
    fs::permissions(dir + "BDGTEX.TXT", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(WorldData, DataFilesAndTheMissionReloadFromTheFirstByte) {
    std::string image;
    for (int i = 0; i < 300; ++i) image += (char)(i * 7 + 1);
    Put("simdata/ZR4X10.DAT", image);
    Put("simdata/ZR4X10.TXT", "mission text");
    Put("simdata/ZR4RWYS.DAT", std::string(48, '\x01'));
    Put("simdata/GEN.MRF", std::string(64, '\x02'));
    NewLog();
    ASSERT_EQ(LoadWorldDataFiles(), 0);
    const WorldDataFilesRec &f = WorldDataFiles;
    ASSERT_NE(f.missionData, nullptr);
    EXPECT_EQ(f.missionDataSize, 316);  // the file and 16 zero bytes
    EXPECT_EQ(f.missionDataEnd, f.missionData + 316);
    EXPECT_EQ(f.missionTextSize, 12 + 16);
    EXPECT_EQ(std::string(f.missionText), "mission text");
    EXPECT_EQ(f.runwaySize, 64);
    EXPECT_EQ(f.genModelListSize, 80);
    EXPECT_NE(NewLog().find("Building runways\n"), std::string::npos);
    std::vector<uint8_t> loaded(f.missionData, f.missionData + f.missionDataSize);

    // The mission changes its block; the reload gives back what the start-up load gave.
    std::memset(f.missionData, 0xEE, (size_t)f.missionDataSize);
    EXPECT_EQ(ReloadMissionDataFile(), 0);
    EXPECT_EQ(std::vector<uint8_t>(f.missionData, f.missionData + f.missionDataSize), loaded);

    // A file that grew beyond the block is refused and the block is left as it was.
    Put("simdata/ZR4X10.DAT", image + std::string(17, 'x'));
    f.missionData[0] = 0x42;
    NewLog();
    EXPECT_EQ(ReloadMissionDataFile(), 1);
    EXPECT_NE(NewLog().find("ERROR: INSUFFICIENT MEMORY FOR: " + dir + "simdata\\ZR4X10.DAT"), std::string::npos);
    EXPECT_EQ(f.missionData[0], 0x42);
    EXPECT_EQ(std::memcmp(f.missionData + 1, loaded.data() + 1, loaded.size() - 1), 0);
    // One that fills the block exactly still fits; a shorter one leaves zeros behind it.
    Put("simdata/ZR4X10.DAT", image + std::string(16, 'y'));
    EXPECT_EQ(ReloadMissionDataFile(), 0);
    EXPECT_EQ(f.missionData[315], 'y');
    Put("simdata/ZR4X10.DAT", image.substr(0, 100));
    EXPECT_EQ(ReloadMissionDataFile(), 0);
    EXPECT_EQ(std::memcmp(f.missionData, loaded.data(), 100), 0);
    EXPECT_EQ(f.missionData[100], 0);
    EXPECT_EQ(f.missionData[315], 0);
    // A missing file.
    fs::remove(dir + "simdata/ZR4X10.DAT");
    NewLog();
    EXPECT_EQ(ReloadMissionDataFile(), 1);
    EXPECT_NE(NewLog().find("FILE READ ERROR: " + dir + "simdata\\ZR4X10.DAT"), std::string::npos);

    DeAllocReadFiles();
    std::string log = NewLog();
    size_t at = 0;
    for (const char *line : {"DeAllocReadFiles()\n", "glbObjMem2 (before) = 0x", "DeAllocObjects()\n",
                             "glbObjMem2 (after) = 0x", "Freeing runways\n"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(f.missionData, nullptr);
    EXPECT_EQ(f.missionText, nullptr);
    EXPECT_EQ(f.runwayFile, nullptr);
    EXPECT_EQ(f.genModelList, nullptr);
    // Without a block the reload refuses the file; the twin frees nothing twice.
    Put("simdata/ZR4X10.DAT", image);
    EXPECT_EQ(ReloadMissionDataFile(), 1);
    DeAllocReadFiles();
    EXPECT_EQ(NewLog().find("glbObjMem2"), std::string::npos);
}

TEST_F(WorldData, BlocksAndTheirModes) {
    ASSERT_EQ(AllocMobjTable(), 0);
    ASSERT_NE(ObjectTableBase, nullptr);
    EXPECT_NE(SimObjectSlot(127), nullptr);
    for (int i = 0; i < MOBJ_TABLE_BYTES; i += 4093) ASSERT_EQ(ObjectTableBase[i], 0) << i;
    ASSERT_EQ(AllocScratchBuffer36K(), 0);
    EXPECT_EQ(ScratchBuffer36K[SCRATCH_BUFFER_BYTES - 1], 0);
    NewLog();
    ASSERT_EQ(AllocDecompressionBuffer(), 0);
    EXPECT_NE(NewLog().find("Decompression memory allocated:  2097152 \n"), std::string::npos);
    ASSERT_NE(DecompressionBuffer, nullptr);

    // Outside developer mode there is no supplemental buffer, and its free logs one line.
    EXPECT_EQ(AllocSuppObjects(), 0);
    EXPECT_EQ(SuppObjects.data, nullptr);
    NewLog();
    DeAllocSuppObjects();
    EXPECT_EQ(NewLog(), "DeAllocSuppObjects()\n");
    g_simConfig.simDevMode = 1;
    ASSERT_EQ(AllocSuppObjects(), 0);
    ASSERT_NE(SuppObjects.data, nullptr);
    EXPECT_EQ(SuppObjects.data[0], 0xFF);
    EXPECT_EQ(SuppObjects.data[1], 0xFF);
    EXPECT_EQ(SuppObjects.capacity, 128000);
    EXPECT_EQ(SuppObjects.writePos, 0);
    DeAllocSuppObjects();
    EXPECT_EQ(SuppObjects.data, nullptr);

    // The model slot block of the mission reset: exactly its 32,000 bytes.
    std::vector<uint8_t> slots(MODEL_SLOT_BLOCK_BYTES + 1, 0x5A);
    ModelSlotBlock = slots.data();
    ClearModelSlots();
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[MODEL_SLOT_BLOCK_BYTES - 1], 0);
    EXPECT_EQ(slots[MODEL_SLOT_BLOCK_BYTES], 0x5A);
    ModelSlotBlock = nullptr;
    ClearModelSlots();

    NewLog();
    FreeMobjTable();
    EXPECT_EQ(NewLog().substr(0, 14), "Freeing mobjs\n");
    EXPECT_EQ(ObjectTableBase, nullptr);
    FreeScratchBuffer36K();
    FreeDecompressionBuffer();
    EXPECT_EQ(ScratchBuffer36K, nullptr);
    EXPECT_EQ(DecompressionBuffer, nullptr);
    // A table the simulation was handed by someone else is not the world's to free.
    std::vector<uint8_t> other(MOBJ_TABLE_BYTES);
    ObjectTableBase = other.data();
    FreeMobjTable();
    EXPECT_EQ(ObjectTableBase, other.data());
    ObjectTableBase = nullptr;

    // In tool mode nothing of the run's data is read or allocated, even in developer mode.
    ToolMode = 1;
    Put("simdata/ZR3X01A.DAT", std::string(10, '\x11'));
    Put("simdata/ZR4X10.DAT", "x");
    TerrainTexRemap[0] = 1;
    EXPECT_EQ(LoadTerrainTexRemap(), 0);
    EXPECT_EQ(TerrainTexRemap[0], 1);
    EXPECT_EQ(LoadWorldDataFiles(), 0);
    EXPECT_EQ(WorldDataFiles.missionData, nullptr);
    EXPECT_EQ(AllocDecompressionBuffer(), 0);
    EXPECT_EQ(DecompressionBuffer, nullptr);
    EXPECT_EQ(AllocSuppObjects(), 0);
    EXPECT_EQ(SuppObjects.data, nullptr);
}

TEST_F(WorldData, RunResultWordsAtTheirOffsetsInZr4Res) {
    std::memset(&g_runResultBlock, 0, sizeof g_runResultBlock);
    struct Case {
        int32_t offset;  // as the results reader counts it
        int32_t named;   // the code's name for it
        int32_t value;
    };
    const Case cases[] = {
        {0, RES_EXIT_MODE, 4},       {4, RES_END_CAUSE, 7},         {20, RES_LOSS_CAUSE, 5},
        {96, RES_LANDING_STATE, -1}, {164, RES_GUN_FIRED, 120},     {168, RES_GUN_HITS, 31},
        {172, RES_MRM_FIRED, 2},     {184, RES_SRM_HITS, 1},        {220, RES_GUIDED_BOMB_DROPPED, 2},
        {256, RES_PROJECTILE_B_HITS, 3}, {308, RES_KILLS_10, 9},    {372, RES_DAMAGE_BURSTS_372, 6},
        {384, RES_LARGEST_384, 0x12345678},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.named, c.offset);
        RunResultWord(c.named) = c.value;
    }
    EXPECT_EQ(g_runResultBlock.exitMode, 4);
    // Offsets outside the block or between words write nothing.
    std::vector<uint8_t> before(sizeof g_runResultBlock);
    std::memcpy(before.data(), &g_runResultBlock, before.size());
    uint32_t errors = DebugInternalErrors();
    for (int32_t bad : {-4, 2, 646, 648, 100000}) RunResultWord(bad) = 77;
    EXPECT_EQ(DebugInternalErrors(), errors + 5);
    EXPECT_EQ(std::memcmp(before.data(), &g_runResultBlock, before.size()), 0);

    ASSERT_EQ(SaveResFile(), 0);
    EXPECT_FALSE(TestFileExists(dir + "ZR4.RES"));
    std::string res = TestReadFile(dir + "simdata/ZR4.RES");
    ASSERT_EQ(res.size(), 648u);
    for (const Case &c : cases) EXPECT_EQ((int32_t)Word(res, (size_t)c.offset), c.value) << c.offset;
    EXPECT_EQ(Word(res, 644), 0u);

    // Every pair names a fired word and its hits word four bytes on.
    for (const auto &pair : RunResultPairs) EXPECT_EQ(pair[1], pair[0] + 4);

    // Without the data folder the write fails, is logged and keeps nothing half written.
    fs::remove_all(dir + "simdata");
    NewLog();
    EXPECT_EQ(SaveResFile(), 1);
    EXPECT_NE(NewLog().find("FILE WRITE ERROR: " + dir + "simdata\\ZR4.RES\n"), std::string::npos);
    std::memset(&g_runResultBlock, 0, sizeof g_runResultBlock);
}
