// Region loads: the elevation file's accepted sizes and a missing file's four reads, hostile
// elevation files built in the test, the override file's version, the state flags of direct,
// posted and failed loads, a refused post, the mesh's cell offsets, cells in their degree and
// the record's ground extremes, and the release of every buffer. Suites named
// RegionLoadThread run the loader thread (the threaded label).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_model.h"
#include "tools/mkworld/mkw_scenery.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/loader.h"
#include "world/region.h"
#include "world/world.h"

namespace {

// Exercises LoadRegion and its release against a temporary application folder. Each test writes
// synthetic scenery files there, loads into slots of the global regionTable, then compares state
// flags, buffers, opened paths and fresh log text with exact expectations. The fixture replaces
// process-wide state (loader control, streaming switch, command limit, open hook) with known
// values and restores or clears it afterwards. Tests of the posted path first create SimTcpControl
// and turn streaming on, then run the queue with TcpDrain or a started thread, and must destroy
// the control themselves before the fixture ends.
std::mutex s_opensLock;
// Full paths in the order of opening. Appends are locked because the hook can run on the loader
// thread; the fixture and the tests read or clear the list without the lock, at points where no
// loader thread has been started.
std::vector<std::string> s_opens;
void RecordOpen(const char *path)
{
    std::lock_guard<std::mutex> hold(s_opensLock);
    s_opens.push_back(path);
}

// A region's model list of one building.
std::string ModelList()
{
    // The iterator pair carries the zero bytes of the image into the string; construction from a
    // char pointer would stop at the first one.
    std::vector<uint8_t> b = MkwModelRefList(0, {{0x208001, 0, 0, "simdata\\models\\BLDNG1.BIN", "BUILDING 1"}});
    return std::string(b.begin(), b.end());
}

void PutU32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    // Low byte first whatever the host's order: 17 is stored as 11 00 00 00 in hex. The vector is
    // not grown, so at + 4 must not exceed its size.
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}
uint32_t GetU32(const std::vector<uint8_t> &b, size_t at)
{
    // Each byte is widened to uint32_t before its shift, since a plain uint8_t promotes to int and
    // a byte of 0x80 or more shifted by 24 would not fit it.
    return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}
void PutF32(std::vector<uint8_t> &b, size_t at, float f)
{
    uint32_t v;
    // Copies the bit pattern, so NaN and infinity reach the file unchanged. 2560.0f is 0x45200000
    // and is stored as 00 00 20 45.
    std::memcpy(&v, &f, sizeof v);
    PutU32(b, at, v);
}
// Byte offset of post p of cell `cell` in an elevation file.
size_t PostAt(const std::vector<uint8_t> &elp, int cell, int post) { return GetU32(elp, 4 * cell) + 84 + 8 * post; }

// An object file of 64 empty lists.
std::string EmptyObjectLists()
{
    std::vector<uint8_t> b = MkwObjectListImage(475, 255, {});
    return std::string(b.begin(), b.end());
}

// The start region at San Francisco: column 475 (odd), row 255 (odd).
constexpr int32_t kX = 475, kZ = 255;
// Backslashes, as the loader opens and logs the path, while PutFile relies on MkwElpName giving
// forward slashes. Spelled out so that the expected text does not depend on that helper.
const char *kElpRel = "W135\\N30\\W125N35\\W123N37\\RES1\\W123N37D.ELP";

enum : uint32_t {
    // The flags after a direct load. The objects and files bits are set even when the elevation
    // file is the only one present, so they mark a finished step and not that a file was found.
    kDirectDone = REGION_LOADED | REGION_ELP_TRIED | REGION_ELP_READ | REGION_MESH_BUILT | REGION_OBJECTS_READ |
                  REGION_FILES_READ,
    // The same steps through the loader: QUEUED and FINISHED stand in place of LOADED, so code
    // waiting for a posted load must test FINISHED.
    kPostedDone = REGION_QUEUED | REGION_FINISHED | REGION_ELP_TRIED | REGION_ELP_READ | REGION_MESH_BUILT |
                  REGION_OBJECTS_READ | REGION_FILES_READ,
};

class RegionLoad : public ::testing::Test {
protected:
    // Ends in a slash, because file names are appended to it directly.
    std::string dir;
    int32_t allocs = 0, frees = 0, slotsBefore = 0, streamingBefore = 0;
    TcpControl *loaderBefore = nullptr;
    // Length of debug.txt already consumed; NewLog returns what lies beyond it and moves it on.
    size_t logMark = 0;

    void SetUp() override
    {
        dir = TestTempDir("region") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(dir.c_str());
        loaderBefore = SimTcpControl;
        // Without a control and with streaming off, LoadStart loads on the calling thread. Tests
        // that want a queued load undo both.
        SimTcpControl = nullptr;
        streamingBefore = SceneryStreamingOn[1];
        SceneryStreamingOn[1] = 0;
        slotsBefore = g_simConfig.simMaxNumThreadCommands;
        g_simConfig.simMaxNumThreadCommands = 8;
        // Must come before the records are reset: overwriting a record that still holds pointers
        // would lose its buffers.
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        for (RegionRecord &r : retiredRegionTable) r = RegionRecord{};
        s_opens.clear();
        SceneryFileOpenHook = RecordOpen;
        // Counted after the cleanup above, so that buffers left by earlier work do not upset the
        // balance checked in TearDown.
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
        logMark = Log().size();
    }
    void TearDown() override
    {
        // Frees what a test left loaded, so most tests need not release their regions. It has to
        // run before the balance is compared. Only differences since SetUp count, as the counters
        // run for the whole process.
        FreeRegionMemory();
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
        SceneryFileOpenHook = nullptr;
        SimTcpControl = loaderBefore;
        SceneryStreamingOn[1] = streamingBefore;
        g_simConfig.simMaxNumThreadCommands = slotsBefore;
        AppPathSet("");
        SimLogSetOutputs(0);
    }
    void Put(const std::string &name, const std::string &bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(dir + name).parent_path());
        // A failed ASSERT returns from this helper only; the calling test carries on without the
        // file.
        ASSERT_TRUE(TestWriteFile(dir + name, bytes));
    }
    void PutElp(int32_t x, int32_t z, const std::vector<uint8_t> &bytes)
    {
        Put(MkwElpName(x, z), std::string(bytes.begin(), bytes.end()));
    }
    // Another file of the start region, by extension, in the resolution folder or not.
    void PutFile(const char *extension, const std::string &bytes, bool resFolder = true)
    {
        std::string name = MkwElpName(kX, kZ);
        // Drops the last three characters and keeps the dot: W123N37D.ELP becomes W123N37D.MRF.
        name = name.substr(0, name.size() - 3) + extension;
        // Removes the five characters of the folder and its slash, which puts the file one folder
        // up. If the name had no such part, erase would throw out_of_range.
        if (!resFolder) name.erase(name.find("RES1/"), 5);
        Put(name, bytes);
    }
    std::string Log() { return TestReadFile(dir + "debug.txt"); }
    std::string NewLog()
    {
        std::string log = Log();
        // Clamps the start, because substr throws when it lies beyond the end, as it would if the
        // log had become shorter. Each call consumes its text, so a test that checks several lines
        // keeps the result in a variable.
        std::string fresh = log.substr(logMark < log.size() ? logMark : log.size());
        logMark = log.size();
        return fresh;
    }
    // Loads the start region into slot 0 on this thread.
    int LoadStart(int32_t slot = 0)
    {
        // LoadRegion takes the region from the record, so the coordinates go in first. It returns
        // 0 for a load that succeeded or was accepted by the queue, and 1 for one that failed or
        // was refused.
        regionTable[slot].regionX = kX;
        regionTable[slot].regionZ = kZ;
        return LoadRegion(slot, 0, 1);
    }
    // Points into the mesh buffer, so the cell is valid only until its region is freed.
    TerrainCell *Cell(int32_t slot, int32_t index) { return RegionMeshCell(regionTable[slot].terrainMesh, index); }
};

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
    // in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST_F(RegionLoad, ElevationFileSizes)
{
    const std::vector<uint8_t> full = MkwElpFile(kX, kZ);
    ASSERT_EQ(full.size(), (size_t)ELP_FILE_BYTES);
    // The smallest accepted size is 260 bytes ahead of the cells plus 64 cells of 2,396, each an
    // 84-byte header and 289 posts of 8 bytes: 153,604. One byte less is refused; extra bytes at
    // the end are tolerated.
    struct Case {
        size_t size;
        bool accepted;
    } cases[] = {{153603, false}, {153604, true}, {1, false}, {160000, true}};
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = full;
        // Cuts the good file short or pads it with zeros, so the length is the only thing that
        // varies.
        bytes.resize(c.size, 0);
        PutElp(kX, kZ, bytes);
        uint32_t errors = DebugInternalErrors();
        EXPECT_EQ(LoadStart(), c.accepted ? 0 : 1) << c.size;
        std::string log = NewLog();
        char line[160];
        snprintf(line, sizeof line, "ERROR: Terrain ELP file size is not what was expected: %s, size = %i\n", kElpRel,
                 (int)c.size);
        EXPECT_EQ(log.find(line) != std::string::npos, !c.accepted) << c.size << log;
        EXPECT_EQ(DebugInternalErrors() - errors, c.accepted ? 0u : 1u) << c.size;
        // A refused file leaves the tried bit alone, without the read or mesh bits.
        EXPECT_EQ(regionTable[0].stateFlags.load(), c.accepted ? (uint32_t)kDirectDone : (uint32_t)REGION_ELP_TRIED);
        EXPECT_EQ(regionTable[0].elevationData, nullptr) << "freed once built, or at once when short";
        EXPECT_EQ(regionTable[0].terrainMesh != nullptr, c.accepted);
        // Empties the slot, so the next case cannot pass on the mesh or flags of this one.
        FreeRegion(&regionTable[0]);
    }
}

TEST_F(RegionLoad, MissingElevationFileIsReadFourTimesAndNothingElse)
{
    int32_t failures = RegionLoadFailCount.load();
    EXPECT_EQ(LoadStart(), 1);
    std::string log = NewLog();
    ASSERT_EQ(s_opens.size(), 4u);
    for (const std::string &path : s_opens) EXPECT_EQ(path, dir + "scenery\\" + kElpRel);
    // Four opens but two error lines and one retry line: the file is opened twice for each error
    // reported, and the whole read is attempted twice.
    EXPECT_EQ(Count(log, "FILE READ ERROR:"), 2u) << log;
    EXPECT_EQ(Count(log, "ERROR: Terrain ELP file not read - attempting again: " + std::string(kElpRel) + "\n"), 1u)
        << log;
    EXPECT_EQ(regionTable[0].stateFlags.load(), (uint32_t)REGION_ELP_TRIED);
    EXPECT_EQ(RegionLoadFailCount.load(), failures + 1);
    // Name and zone come from the coordinates and not from the file, so they are filled in even
    // though the load failed: 475 / 45 = 10 and 255 / 45 = 5.
    EXPECT_STREQ(regionTable[0].name, "W123N37D");
    EXPECT_EQ(regionTable[0].zoneX, kX / 45);
    EXPECT_EQ(regionTable[0].zoneZ, kZ / 45);
}

TEST_F(RegionLoad, RegionFilesAreReadFromTheirFolders)
{
    PutElp(kX, kZ, MkwElpFile(kX, kZ));
    PutFile("MRF", ModelList());
    PutFile("ORF", EmptyObjectLists());
    for (const char *ext : {"ROD", "LIT"}) PutFile(ext, std::string(300, 'x'));
    PutFile("APT", std::string(300, '\0'), false);  // an airport table without airports
    PutFile("NAV", std::string(300, 'y'), false);
    std::string ovr(300, 0);
    // The version is the first word of the file, low byte first. The rest stays zero.
    ovr[0] = (char)(OVR_FILE_VERSION & 0xFF), ovr[1] = (char)(OVR_FILE_VERSION >> 8 & 0xFF);
    ovr[2] = (char)(OVR_FILE_VERSION >> 16 & 0xFF), ovr[3] = (char)(OVR_FILE_VERSION >> 24);
    PutFile("OVR", ovr);
    ASSERT_EQ(LoadStart(), 0);
    const RegionRecord &r = regionTable[0];
    // The airports bit is set although the table holds no airport: it says that the table was
    // processed.
    EXPECT_EQ(r.stateFlags.load(), (uint32_t)kDirectDone | REGION_AIRPORTS_BUILT);
    for (const void *p : {(const void *)r.modelList, (const void *)r.objects, (const void *)r.overrideObjects,
                          (const void *)r.airports, (const void *)r.navigation, (const void *)r.roads,
                          (const void *)r.lights})
        EXPECT_NE(p, nullptr);
    // 512 is the whole image from EmptyObjectLists and 300 the override file as written, its
    // version word included.
    EXPECT_EQ(r.objectsSize, 512);
    EXPECT_EQ(r.overrideObjectsSize, 300);
    EXPECT_EQ(r.supplementalObjects, nullptr) << "no .SUP file";
    // The elevation file first, then the others in their order; a missing .SUP is tried twice.
    std::vector<std::string> order;
    // Keeps only the extension, which is enough to show the order; the folders are proved by the
    // buffers being filled.
    for (const std::string &p : s_opens) order.push_back(p.substr(p.size() - 3));
    std::vector<std::string> expected = {"ELP", "MRF", "ORF", "OVR", "SUP", "SUP", "APT", "NAV", "ROD", "LIT"};
    EXPECT_EQ(order, expected);
    // The absent .SUP file must not be logged as an error, unlike an absent elevation file.
    EXPECT_EQ(Count(NewLog(), "ERROR"), 0u);
}

TEST_F(RegionLoad, OverrideFileOfAnotherVersionIsDropped)
{
    PutElp(kX, kZ, MkwElpFile(kX, kZ));
    std::string ovr(200, 0);
    uint32_t version = 7221999;  // the .SUP file's version
    for (int i = 0; i < 4; i++) ovr[i] = (char)(version >> (8 * i));
    PutFile("OVR", ovr);
    ASSERT_EQ(LoadStart(), 0);
    // A wrong version costs only this file: pointer and size are both cleared, while the load
    // returns 0 with its full set of flags.
    EXPECT_EQ(regionTable[0].overrideObjects, nullptr);
    EXPECT_EQ(regionTable[0].overrideObjectsSize, 0);
    EXPECT_EQ(regionTable[0].stateFlags.load(), (uint32_t)kDirectDone);
    EXPECT_NE(NewLog().find("WARNING: Incompatible version: " + std::string(kElpRel).replace(strlen(kElpRel) - 3, 3, "OVR")),
              std::string::npos);
}

// Each fixture spoils one thing of one cell; the region still loads, that cell's line names
// the file and the cell, and the cell is as the table says.
TEST_F(RegionLoad, HostileElevationFiles)
{
    const std::vector<uint8_t> good = MkwElpFile(kX, kZ);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases patch fields at fixed places in a cell's block: quads a side at 8, row length at
    // 32, flags at 36, the road word at 76, posts from 84. Word number `cell` at the start of the
    // file holds the block's offset.
    struct Case {
        const char *what;
        int cell;
        // Offset 0xFFFFFFF0 plus a block of 2,396 bytes wraps to 2,380 in 32 bits, so a bounds
        // check done by such a sum would accept it. Texture type 60000 is 0xEA60, written as 60
        // then EA.
        std::function<void(std::vector<uint8_t> &)> spoil;
        const char *line;
        bool hasTerrain;  // still a full cell
        // Left empty where the common checks below are enough; the loop tests it before calling.
        std::function<void(const TerrainCell &)> check;
    } cases[] = {
        {"offset past the end", 5, [](auto &b) { PutU32(b, 4 * 5, 0xFFFFFFF0u); }, "is not inside the file", false, {}},
        {"block across the end", 63, [](auto &b) { PutU32(b, 4 * 63, (uint32_t)b.size() - 100); },
         "is not inside the file", false, {}},
        {"17 quads a side", 7, [](auto &b) { PutU32(b, GetU32(b, 4 * 7) + 8, 17); }, "is not inside the file", false, {}},
        {"quads 0xFFFFFFFF", 8, [](auto &b) { PutU32(b, GetU32(b, 4 * 8) + 8, 0xFFFFFFFFu); }, "is not inside the file",
         false, {}},
        {"8 quads a side", 9, [](auto &b) { PutU32(b, GetU32(b, 4 * 9) + 8, 8); }, "is not a full 16 x 16 cell", false,
         {}},
        {"wrong row length", 10, [](auto &b) { PutU32(b, GetU32(b, 4 * 10) + 32, 17 * 8); },
         "is not a full 16 x 16 cell", false, {}},
        {"flags 0x4", 11, [](auto &b) { b[GetU32(b, 4 * 11) + 36] = 0x4; }, "run-time words set", true, {}},
        {"flags 0x8", 12, [](auto &b) { b[GetU32(b, 4 * 12) + 36] = 0x8; }, "run-time words set", true, {}},
        {"flags 0x20", 13, [](auto &b) { b[GetU32(b, 4 * 13) + 36] = 0x20; }, "run-time words set", true, {}},
        {"flags 0x40", 14, [](auto &b) { b[GetU32(b, 4 * 14) + 36] = 0x40; }, "run-time words set", true, {}},
        {"road word", 15, [](auto &b) { PutU32(b, GetU32(b, 4 * 15) + 76, 0x12345678); }, "run-time words set", true,
         [](const TerrainCell &c) { EXPECT_EQ(c.roadList, 0u); }},
        {"texture type 60000", 16, [](auto &b) { b[PostAt(b, 16, 40) + 4] = 0x60, b[PostAt(b, 16, 40) + 5] = 0xEA; },
         "texture type outside the remap table", true, [](const TerrainCell &c) { EXPECT_EQ(c.posts[40].texType, 1u); }},
        {"NaN height", 17, [nan](auto &b) { PutF32(b, PostAt(b, 17, 100), nan); }, "height is not a number", true,
         [](const TerrainCell &c) { EXPECT_EQ(c.posts[100].loadedHeight, 0.0f); }},
        {"infinite height", 18, [](auto &b) { PutF32(b, PostAt(b, 18, 0), -INFINITY); }, "height is not a number", true,
         [](const TerrainCell &c) { EXPECT_EQ(c.posts[0].loadedHeight, 0.0f); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an intact copy, so exactly one error line and one internal error
        // are due for it.
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        PutElp(kX, kZ, bytes);
        uint32_t errors = DebugInternalErrors();
        ASSERT_EQ(LoadStart(), 0);
        EXPECT_EQ(regionTable[0].stateFlags.load(), (uint32_t)kDirectDone);
        std::string log = NewLog();
        EXPECT_EQ(Count(log, "ERROR: "), 1u) << log;
        char cellLine[64];
        snprintf(cellLine, sizeof cellLine, ": W123N37D.ELP, cell %i\n", c.cell);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_NE(log.find(cellLine), std::string::npos) << log;
        EXPECT_EQ(DebugInternalErrors() - errors, 1u);
        const TerrainCell &cell = *Cell(0, c.cell);
        // A cell without terrain still has its place in the mesh and can be read; its quad count
        // is what tells it from a full one.
        EXPECT_EQ(cell.quadsX == 16, c.hasTerrain);
        // File flags never skip the cell's preparation: a full cell carries only its planes.
        EXPECT_EQ(cell.cellFlags, c.hasTerrain ? CELL_PLANES_BUILT : 0);
        EXPECT_EQ(cell.roadList, 0u);
        if (c.check) c.check(cell);
        // The cells around it are whole.
        EXPECT_EQ(Cell(0, c.cell == 63 ? 62 : c.cell + 1)->quadsX, 16u);
        FreeRegion(&regionTable[0]);
    }
}

TEST_F(RegionLoad, CellOffsetsDegreeColumnsAndGroundExtremes)
{
    // A flat file with one post of 2,560 ft in cell 10 and one of -512 ft in cell 20.
    std::vector<uint8_t> elp = MkwElpFile(kX, kZ);
    // Flattens all 64 cells of 17 x 17 posts, so the two posts set next decide every extreme.
    for (int cell = 0; cell < 64; cell++)
        for (int post = 0; post < 289; post++) PutF32(elp, PostAt(elp, cell, post), 0.0f);
    // Post 55, which is row 3, column 4 at 17 posts a row; an inner post. Post 288 below is the
    // last of its cell.
    PutF32(elp, PostAt(elp, 10, 17 * 3 + 4), 2560.0f);
    PutF32(elp, PostAt(elp, 20, 288), -512.0f);
    // One region for each pairing of even and odd column and row, since parity chooses the half of
    // the degree.
    struct Case {
        int16_t x, z;
    } cases[] = {{474, 254}, {475, 254}, {474, 255}, {475, 255}};
    for (const Case &c : cases) {
        // A record outside the tables, given by hand what BuildRegionMesh needs: the elevation
        // bytes and a mesh buffer. Both come from MemAlloc, because the build releases the first
        // and FreeRegion the second.
        RegionRecord r;
        r.regionX = c.x, r.regionZ = c.z;
        r.elevationData = static_cast<uint8_t *>(MemAlloc(elp.size()));
        std::memcpy(r.elevationData, elp.data(), elp.size());
        r.elevationSize = (int32_t)elp.size();
        r.terrainMesh = static_cast<uint8_t *>(MemAlloc(REGION_MESH_BYTES));
        BuildRegionMesh(&r);
        EXPECT_EQ(r.elevationData, nullptr);
        for (int32_t row = 0; row < 8; row++) {
            for (int32_t column = 0; column < 8; column++) {
                int32_t i = row * 8 + column;
                uint32_t offset;
                std::memcpy(&offset, r.terrainMesh + 4 * i, sizeof offset);
                // A built cell takes 31,296 bytes: the 84-byte header and 289 posts of 108. Cell 1
                // therefore starts at 31,556.
                EXPECT_EQ(offset, 260u + (uint32_t)i * 31296u);
                const TerrainCell *cell = RegionMeshCell(r.terrainMesh, i);
                // An odd region is the second half of its degree: column 2 of region 475 is degree
                // column 10, and of region 474 it is 2.
                EXPECT_EQ(cell->degreeColumn, (uint32_t)(column + 8 * (c.x & 1))) << i;
                EXPECT_EQ(cell->degreeRow, (uint32_t)(row + 8 * (c.z & 1))) << i;
                EXPECT_EQ(cell->quadsX, 16u);
                // 17 posts of 108 bytes, against 8 bytes a post in the file.
                EXPECT_EQ(cell->rowBytes, 1836u);
                EXPECT_EQ(cell->posts[0].prevMeasure, 1000000.0f);
            }
        }
        // The cells' extremes are scaled by the elevation factor; the record's come from the
        // loaded heights.
        const float factor = TerrainElevScale.factor;
        // Heights are in steps of 256 ft before scaling: 2,560 ft gives 10 and -512 ft gives -2.
        // The lowest of cell 10 stays 0 because its other posts are flat.
        EXPECT_EQ(RegionMeshCell(r.terrainMesh, 10)->highest, (int16_t)std::lround(10 * factor));
        EXPECT_EQ(RegionMeshCell(r.terrainMesh, 10)->lowest, 0);
        EXPECT_EQ(RegionMeshCell(r.terrainMesh, 20)->lowest, (int16_t)std::lround(-2 * factor));
        // A fixed factor here, so the record's extremes do not follow the elevation setting:
        // 1837.628 rounds to 1838 and -367.5256 to -368.
        EXPECT_EQ(r.highestGround, (int32_t)std::lround(10 * 183.7628f));
        EXPECT_EQ(r.lowestGround, (int32_t)std::lround(-2 * 183.7628f));
        FreeRegion(&r);
    }
}

TEST_F(RegionLoad, PostsCarryTheFileWords)
{
    std::vector<uint8_t> elp = MkwElpFile(kX, kZ);
    PutF32(elp, PostAt(elp, 3, 5), 1234.5f);
    // A file post is a 4-byte height, a 2-byte texture type and a 2-byte flags word. 2047 is
    // 0x07FF, hence FF then 07; it is kept as it is, whereas 60000 in the hostile files becomes 1.
    elp[PostAt(elp, 3, 5) + 4] = 0xFF, elp[PostAt(elp, 3, 5) + 5] = 0x07;  // type 2047, the last of the table
    elp[PostAt(elp, 3, 5) + 6] = 0x05, elp[PostAt(elp, 3, 5) + 7] = 0x00;
    PutElp(kX, kZ, elp);
    ASSERT_EQ(LoadStart(), 0);
    const TerrainPost &p = Cell(0, 3)->posts[5];
    EXPECT_EQ(p.loadedHeight, 1234.5f);
    EXPECT_EQ(p.texType, 2047u);
    EXPECT_EQ(p.lodFlags, 5u);
    EXPECT_EQ(Count(NewLog(), "ERROR"), 0u);
}

TEST_F(RegionLoad, PostedLoadEndsFinishedAndQueued)
{
    PutElp(kX, kZ, MkwElpFile(kX, kZ));
    SimTcpControl = TcpCreate(8);
    ASSERT_NE(SimTcpControl, nullptr);
    SceneryStreamingOn[1] = 1;
    EXPECT_EQ(LoadStart(), 0);
    // A return of 0 means only that the command was accepted. Until the queue runs, QUEUED is the
    // sole flag.
    EXPECT_EQ(regionTable[0].stateFlags.load(), (uint32_t)REGION_QUEUED);
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 1);
    EXPECT_TRUE(s_opens.empty()) << "nothing is read before the loader runs";
    // Runs the waiting command on this thread, which keeps the test free of timing.
    TcpDrain(SimTcpControl);
    EXPECT_EQ(regionTable[0].stateFlags.load(), (uint32_t)kPostedDone);
    EXPECT_NE(regionTable[0].terrainMesh, nullptr);
    // Mode 0 loads at once even with the loader.
    regionTable[1].regionX = kX, regionTable[1].regionZ = kZ;
    EXPECT_EQ(LoadRegion(1, 0, 0), 0);
    EXPECT_EQ(regionTable[1].stateFlags.load(), (uint32_t)kDirectDone);
    // TearDown overwrites SimTcpControl with the saved pointer, so a control that was not
    // destroyed here would be lost.
    TcpDestroy(SimTcpControl);
    SimTcpControl = nullptr;
}

TEST_F(RegionLoad, FailedPostedLoadKeepsOnlyTheTriedFlag)
{
    SimTcpControl = TcpCreate(8);
    SceneryStreamingOn[1] = 1;
    // No elevation file was written, so the post is accepted and the failure shows only when the
    // queue runs.
    LoadStart();
    TcpDrain(SimTcpControl);
    // QUEUED has to go as well, or the region would look as if it were still waiting.
    EXPECT_EQ(regionTable[0].stateFlags.load(), (uint32_t)REGION_ELP_TRIED);
    EXPECT_EQ(regionTable[0].terrainMesh, nullptr);
    TcpDestroy(SimTcpControl);
    SimTcpControl = nullptr;
}

TEST_F(RegionLoad, RefusedPostLeavesTheRecordEmpty)
{
    PutElp(kX, kZ, MkwElpFile(kX, kZ));
    // Room for one command: the first post fills the queue, and the second is refused with 1 while
    // the first still waits.
    g_simConfig.simMaxNumThreadCommands = 1;
    SimTcpControl = TcpCreate(8);
    SceneryStreamingOn[1] = 1;
    EXPECT_EQ(LoadStart(0), 0);
    EXPECT_EQ(LoadStart(1), 1);
    EXPECT_EQ(regionTable[1].stateFlags.load(), 0u);
    TcpDrain(SimTcpControl);
    EXPECT_EQ(regionTable[0].stateFlags.load(), (uint32_t)kPostedDone);
    // Draining makes room but does not revive the refused load; the caller has to ask again.
    EXPECT_EQ(regionTable[1].stateFlags.load(), 0u);
    TcpDestroy(SimTcpControl);
    SimTcpControl = nullptr;
}

TEST_F(RegionLoad, ReleaseFreesEveryBufferAndTheRetiredRecords)
{
    PutElp(kX, kZ, MkwElpFile(kX, kZ));
    PutFile("MRF", ModelList());
    PutFile("ORF", EmptyObjectLists());
    for (const char *ext : {"ROD", "LIT"}) PutFile(ext, std::string(300, 'x'));
    ASSERT_EQ(LoadStart(0), 0);
    ASSERT_EQ(LoadStart(1), 0);
    // The window drops slot 1's region: marked, moved to the retired table, freed by the next
    // load.
    MarkRegionForFree(&regionTable[1]);
    EXPECT_EQ(regionTable[1].stateFlags.load(), 0u);
    // The copy shares the buffers, so the live slot is cleared next. With both records holding the
    // pointers, the buffers would be freed twice.
    retiredRegionTable[7] = regionTable[1];
    regionTable[1] = RegionRecord{};
    // Taken after the mark, so the seven frees counted below belong to the next LoadRegion alone.
    int32_t before = MemFreeCount.load();
    ASSERT_EQ(LoadStart(2), 0);
    EXPECT_EQ(retiredRegionTable[7].terrainMesh, nullptr);
    EXPECT_EQ(retiredRegionTable[7].lights, nullptr);
    EXPECT_EQ(MemFreeCount.load() - before, 5 + 1 + 1)
        << "the mesh and four files of the dropped region, its model list's table, the new load's elevation data";
    // A retired record still in use (a twin of a live one) is left alone.
    retiredRegionTable[3] = regionTable[0];
    ASSERT_EQ(LoadStart(4), 0);
    EXPECT_NE(retiredRegionTable[3].terrainMesh, nullptr);
    // Drops the twin's pointers without freeing them, as slot 0 still owns the buffers and
    // FreeRegionMemory below releases them.
    retiredRegionTable[3] = RegionRecord{};
    // The reference stays usable after FreeRegion, which empties the record but leaves the slot in
    // the table.
    const RegionRecord &r = regionTable[2];
    FreeRegion(&regionTable[2]);
    EXPECT_EQ(r.terrainMesh, nullptr);
    EXPECT_EQ(r.modelList, nullptr);
    EXPECT_EQ(r.objects, nullptr);
    EXPECT_EQ(r.objectsSize, 0);
    EXPECT_EQ(r.stateFlags.load(), 0u);
    // Slots 0 and 4 are still loaded at this point. TearDown calls it again on empty tables, so it
    // must bear being repeated.
    FreeRegionMemory();
    EXPECT_NE(NewLog().find("FreeRegionMemory()\n"), std::string::npos);
    for (const RegionRecord &r : regionTable) EXPECT_EQ(r.terrainMesh, nullptr);
}

// The loader thread loads a posted region; the record shows 0x2 once every buffer is in place.
class RegionLoadThread : public RegionLoad {};

TEST_F(RegionLoadThread, FinishesPostedLoads)
{
    PutElp(kX, kZ, MkwElpFile(kX, kZ));
    // Gives the load a file beyond the elevation data, so the check of lights shows that FINISHED
    // comes after the later files too.
    PutFile("LIT", std::string(300, 'l'));
    SimTcpControl = TcpCreate(8);
    ASSERT_EQ(TcpStartThread(SimTcpControl), 0);
    SceneryStreamingOn[1] = 1;
    ASSERT_EQ(LoadStart(0), 0);
    ASSERT_EQ(LoadStart(1), 0);
    // A deadline, so that a stuck loader ends in failed expectations and not in a test that hangs.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for slot 1 only; it was posted last, so slot 0 is expected to be done by then. The
    // pointers are read after the atomic flag has been seen.
    while ((regionTable[1].stateFlags.load() & REGION_FINISHED) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int slot : {0, 1}) {
        EXPECT_EQ(regionTable[slot].stateFlags.load(), (uint32_t)kPostedDone);
        EXPECT_NE(regionTable[slot].terrainMesh, nullptr);
        EXPECT_NE(regionTable[slot].lights, nullptr);
    }
    TcpDestroy(SimTcpControl);
    SimTcpControl = nullptr;
}

}  // namespace
