// Geo textures: the tile arithmetic and paths, the block windows that follow the eye (kept
// blocks keep their slots, leaving blocks free theirs), the tile-image caches of Glide, the
// loading of one tile (TGA then PCX, failures, the game thread and the loader), a post the
// ring refuses, and a pending load whose block leaves the window before the loader runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/imagelib.h"
#include "gfx/texslot.h"
#include "gfx/viewparams.h"
#include "render/scene.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_geotex.h"
#include "tools/mkworld/mkw_image.h"
#include "tools/mkworld/mkw_palette.h"
#include "world/terrain.h"
#include "world/geotex.h"
#include "world/loader.h"
#include "world/regionname.h"
#include "world/sceneworld.h"
#include "world/world.h"
#include "world/worldtexlists.h"

namespace fs = std::filesystem;

namespace {

struct Registration {
    int lib, tex, mode;
    const uint8_t *pixels;
};
std::vector<Registration> s_registered;
std::mutex s_registeredLock;
bool s_freesSource = true;

// Records every registration; like Direct3D it frees the pixels when asked to.
int RecordRegister(int lib, int tex, int freeSource, G2dBitmap *image, const uint8_t *)
{
    std::lock_guard<std::mutex> hold(s_registeredLock);
    s_registered.push_back({lib, tex, freeSource, image ? image->pixels : nullptr});
    if (s_freesSource && freeSource == 1 && image && image->pixels) MemFreeAndNull(&image->pixels);
    return 0;
}
int RecordFree(int, int) { return 0; }

int32_t LiveBlocks() { return MemAllocCount.load() - MemFreeCount.load(); }

// A tile's file relative to the tree, with forward slashes.
std::string TileFile(int32_t tx, int32_t tz, int32_t levelIndex, const char *ext)
{
    char path[256];
    GeoTexTilePath(path, sizeof path, tx, tz, levelIndex);
    std::string p(path);
    for (char &c : p)
        if (c == '\\') c = '/';
    return p.substr(0, p.size() - 4) + ext;
}

class GeoTexTest : public ::testing::Test {
protected:
    std::string dir;
    int32_t liveBefore = 0;
    ViewParams savedView;
    SimConfig savedConfig;
    uint8_t savedDriver = 0;

    void SetUp() override
    {
        dir = TestTempDir("geotex") + "/";
        DebugLogStart(dir.c_str());
        SimLogSetCategories(LOG_ALL);
        AppPathSet(dir.c_str());
        savedView = g_viewParams;
        savedConfig = g_simConfig;
        savedDriver = g_driverSwitch.currentDriver;
        s_registered.clear();
        s_freesSource = true;
        g_driverVect.RegisterTexture = RecordRegister;
        g_driverVect.FreeTexture = RecordFree;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        g_simConfig.simGeoPreload = 0;
        g_simConfig.simNoGeoTexture = 0;
        g_simConfig.simUseLoaderThread = 1;
        g_switchFlags.geoCacheLimit4 = 1;
        SceneryStreamingOn[0] = SceneryStreamingOn[1] = 0;
        MapViewFlags = {0, 0, 0};
        SimTcpControl = nullptr;
        GeoTexLowestLevel = 0;
        g_sceneState.active = 1;
        ImageBuffersAlloc();  // the PCX reader's buffers outlive the tests
        liveBefore = LiveBlocks();
    }
    void TearDown() override
    {
        if (SimTcpControl) TcpDestroy(SimTcpControl);
        SimTcpControl = nullptr;
        FreeGeoMemory();
        DeAllocGenTextureLibs();
        FreeAllTexturesObjLists();
        EXPECT_EQ(LiveBlocks(), liveBefore) << "allocations balance";
        g_driverVect = DriverVect{};
        g_viewParams = savedView;
        g_simConfig = savedConfig;
        g_driverSwitch.currentDriver = savedDriver;
        g_switchFlags.geoCacheLimit4 = 0;
        g_sceneState.active = 0;
        SceneryStreamingOn[0] = SceneryStreamingOn[1] = 0;
        AppPathSet("");
        SimLogSetOutputs(0);
        fs::remove_all(dir);
    }

    void Start()
    {
        AllocGeoMemory();
        const int32_t sides[5] = {3, 5, 5, 5, 5};
        GeoWindowListsClear();
        GeoTileBlockSidesSet(sides);
    }
    // A square tile in the terrain palette's indices, value v everywhere.
    void WriteTile(int32_t tx, int32_t tz, int32_t levelIndex, const char *ext, uint8_t v = 7)
    {
        std::vector<uint8_t> px(16 * 16, v), rgb(768, 0);
        std::vector<uint8_t> bytes = std::string(ext) == ".TGA" ? MkwTgaImage(1, 16, 16, 8, px.data(), false, rgb.data())
                                                                : MkwPcxImage(16, 16, px.data(), rgb.data());
        fs::path p = dir + TileFile(tx, tz, levelIndex, ext);
        fs::create_directories(p.parent_path());
        ASSERT_TRUE(TestWriteFile(p.string(), std::string(bytes.begin(), bytes.end())));
    }
    std::string Log() { return TestReadFile(dir + "debug.txt"); }
    // The eye at the middle of tile (tx, tz) of level index 0.
    void EyeAtTile(int32_t tx, int32_t tz)
    {
        g_viewParams.eyeGlobalX = tx * 8192 + 4096;
        g_viewParams.eyeGlobalZ = tz * 8192 + 4096;
    }
    // Requests tile (tx, tz) of a level index as the drawer would, from its quad.
    int Request(int32_t tx, int32_t tz, int32_t li, int32_t texture)
    {
        const int32_t q = 1 << (3 + li);
        const int32_t qx = tx * q, qz = tz * q;
        return RequestGeoTexture(nullptr, qx / 128, qz / 128, (qx % 128) / 16, (qz % 128) / 16, li, qx % 16,
                                 qz % 16, TEXLIB_GEO0 + li, texture);
    }
};

TEST_F(GeoTexTest, TileArithmeticAndPaths)
{
    struct Case {
        int32_t coordinate, level, tile, local;
    } cases[] = {
        {0x40000, 3, 32, 0},
        {0x40000 + 0x2000, 3, 33, 1},
        {-0x2000, 3, -1, -1},
        {-(0x40000 + 0x4000), 4, -17, -1},
        {0x40000 * 3 + 0x10000, 6, 13, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GeoTileIndex(c.coordinate, c.level), c.tile) << c.coordinate;
        EXPECT_EQ(GeoLocalTileIndex(c.coordinate, c.level), c.local) << c.coordinate;
    }
    EXPECT_EQ(GeoBlockIndex(0x40000, 3), 8);
    EXPECT_EQ(GeoLevelOfIndex(1), 4);
    EXPECT_EQ(GeoLevelOfIndex(9), 8);
    char path[256], expect[256], rel[160];
    GeoTexTilePath(path, sizeof path, 100, 37, 1);
    MakeGeoTexPath(rel, sizeof rel, 12, 4, 1, 4, 5);
    snprintf(expect, sizeof expect, "scenery\\%s.TGA", rel);
    EXPECT_STREQ(path, expect);
    EXPECT_NE(std::string(path).find("\\GEOTEX2\\GEO04_05.TGA"), std::string::npos) << path;
    // Level 8 has one tile per degree: its region is the tile itself, never a division by 0.
    GeoTexTilePath(path, sizeof path, 250, 200, 5);
    EXPECT_NE(std::string(path).find("GEOTEX6\\GEO00_00.TGA"), std::string::npos) << path;
}

TEST_F(GeoTexTest, WindowsFollowTheEyeAndKeepTheirBlocks)
{
    Start();
    // Level index 1: blocks of 4 x 4 level-4 tiles, 0x10000 units each.
    g_viewParams.eyeGlobalX = 400 * 0x10000 + 0x8000;
    g_viewParams.eyeGlobalZ = 300 * 0x10000 + 0x8000;
    ASSERT_EQ(UpdateGeoTextureLists(), 0);
    for (int i = 0; i <= 3; i++) {
        EXPECT_EQ(GeoTex.windowCount[i], GeoTex.sides[i] * GeoTex.sides[i]) << i;
        EXPECT_NE(WorldTexObjLists[TEXLIB_GEO0 + i], nullptr) << i;
    }
    EXPECT_EQ(GeoTex.highestCreated, 3);
    EXPECT_NE(Log().find("\nCreateTextureObjList(GEO 1)"), std::string::npos);
    std::vector<GeoWindowEntry> before(GeoTex.windows[1], GeoTex.windows[1] + 25);
    for (GeoWindowEntry &e : GeoTex.windows[1]) e.tileWords[5] = 0;  // drawn since
    std::vector<uint32_t> fetchedBefore(GeoTex.slotGeneration[1], GeoTex.slotGeneration[1] + 25);

    g_viewParams.eyeGlobalX += 0x10000;  // one block east
    const uint32_t stamp = GeoTex.windowStamp;
    ASSERT_EQ(UpdateGeoTextureLists(), 0);
    EXPECT_EQ(GeoTex.windowStamp, stamp + 2) << "level indices 0 and 1 changed blocks, 2 and 3 did not";
    int kept = 0, fetched = 0;
    for (int k = 0; k < 25; k++) {
        const GeoWindowEntry &e = GeoTex.windows[1][k];
        EXPECT_EQ(e.flags & 1u, 1u);
        bool wasThere = false;
        for (const GeoWindowEntry &b : before)
            if (b.blockX == e.blockX && b.blockZ == e.blockZ) {
                wasThere = true;
                EXPECT_EQ(e.slot, b.slot);
                EXPECT_EQ(e.tileWords[5], 0u) << "a kept block keeps its tile words";
            }
        kept += wasThere;
        if (!wasThere) {
            fetched++;
            EXPECT_EQ(e.blockX, 403);
            EXPECT_EQ(e.tileWords[5], 1u);
            EXPECT_EQ(GeoTex.slotGeneration[1][e.slot], fetchedBefore[e.slot] + 1);
        }
    }
    EXPECT_EQ(kept, 20);
    EXPECT_EQ(fetched, 5);
    // The five new blocks took exactly the slots of the column that left (block x 398).
    for (const GeoWindowEntry &b : before)
        if (b.blockX == 398) {
            EXPECT_EQ(GeoTex.slotGeneration[1][b.slot], fetchedBefore[b.slot] + 1);
        }
}

TEST_F(GeoTexTest, WideWindowsAreCapped)
{
    const int32_t sides[5] = {11, 7, 7, 7, 7};
    GeoTileBlockSidesSet(sides);
    EXPECT_EQ(GeoTex.sides[0], 9);
    EXPECT_EQ(GeoTex.sides[2], 7);
    EXPECT_EQ(GeoTex.sides[3], 5) << "the level's grid holds 5 blocks a side";
}

TEST_F(GeoTexTest, GlideCachesFillAroundTheEyeAndFeedTheWindows)
{
    g_driverSwitch.currentDriver = DRIVER_GLIDE;
    s_freesSource = false;
    Start();
    std::string log = Log();
    ExpectInOrder(log, {"AllocGeoTextureCache(LOD0)", "AllocGeoTextureCache(LOD5)"});
    const int32_t tx = 1000, tz = 600;  // level index 0 tile at the eye
    EyeAtTile(tx, tz);
    WriteTile(tx, tz, 0, ".TGA", 9);
    RegionWindowRefresh.countdown = 2;
    StartGeoTextureCaches();
    EXPECT_EQ(RegionWindowRefresh.countdown, 1);
    log = Log();
    EXPECT_NE(log.find("InitGeoTextureCache(0), ret = 0"), std::string::npos);
    EXPECT_NE(log.find("InitGeoTextureCache(2), ret = 1"), std::string::npos);
    // The last level found nothing: the refinement is biased.
    EXPECT_EQ(GeoTex.levelBias, 2);
    StartGeoTextureCaches();  // acts once
    EXPECT_EQ(RegionWindowRefresh.countdown, 0);

    // The file is gone: the window takes the tile from the cache alone.
    fs::remove(dir + TileFile(tx, tz, 0, ".TGA"));
    ASSERT_EQ(UpdateGeoTextureLists(), 0);
    const GeoTileState *s = GeoTileStateOf(tx, tz, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(GeoTileFlags(s) & GEO_TILE_LOADED, GEO_TILE_LOADED);
    const int32_t tex = (int32_t)s->texture;
    const ImageLib *lib = GeoTexLibrary(0);
    ASSERT_NE(lib->entries[tex].pixels, nullptr);
    EXPECT_EQ(lib->entries[tex].pixels[0], 9);
    EXPECT_EQ(GeoTex.glideEntries[0][tex].pixels, lib->entries[tex].pixels) << "Glide's directory in step";
    bool registered = false;
    for (const Registration &r : s_registered) registered |= r.lib == TEXLIB_GEO0 && r.tex == tex;
    EXPECT_TRUE(registered);
}

TEST_F(GeoTexTest, NoCacheWithDirect3D)
{
    Start();
    for (int i = 0; i < GEO_LEVEL_COUNT; i++) EXPECT_EQ(GeoTex.caches[i], nullptr) << i;
    EXPECT_EQ(Log().find("AllocGeoTextureCache"), std::string::npos);
    EXPECT_EQ(InitGeoTextureCache(nullptr, 0, 0, 32, 0, 3), 1);
}

TEST_F(GeoTexTest, LoadsTgaThenPcxAndMarksFailures)
{
    Start();
    EyeAtTile(1000, 600);
    ASSERT_EQ(UpdateGeoTextureLists(), 0);
    const GeoWindowEntry &e = GeoTex.windows[0][4];  // the centre block
    const int32_t tex = (int32_t)e.slot * 16;
    const int32_t tx = e.blockX * 4, tz = e.blockZ * 4;
    WriteTile(tx, tz, 0, ".PCX");
    ASSERT_EQ(Request(tx, tz, 0, tex), 0);
    ExpectInOrder(Log(), {"G2dImageLoadTGA(scenery\\", ".TGA)", "G2dImageLoadPCX(scenery\\", ".PCX)", " - allocated: 0x"});
    EXPECT_EQ(GeoTileFlags(GeoTileStateOf(tx, tz, 0)), GEO_TILE_HAS_IDS | GEO_TILE_LOADED);
    ASSERT_EQ(s_registered.size(), 1u);
    EXPECT_EQ(s_registered[0].tex, tex);
    // Loaded: asked again, nothing is read.
    EXPECT_EQ(Request(tx, tz, 0, tex), 0);
    EXPECT_EQ(s_registered.size(), 1u);

    // Neither file: ids kept, not loaded, not asked for (neither 0x1 nor 0x4).
    EXPECT_NE(Request(tx + 1, tz, 0, tex + 1), 0);
    EXPECT_NE(Log().find(" - failed"), std::string::npos);
    const GeoTileState *s = GeoTileStateOf(tx + 1, tz, 0);
    EXPECT_EQ(GeoTileFlags(s), GEO_TILE_HAS_IDS);
    EXPECT_EQ(Request(tx, tz, 0, tex), 0);
    // Geo textures switched off: nothing is read.
    g_simConfig.simNoGeoTexture = 1;
    const size_t logged = Log().size();
    EXPECT_EQ(Request(tx + 2, tz, 0, tex + 2), 1);
    EXPECT_EQ(Log().size(), logged);
}

TEST_F(GeoTexTest, ThreadChoice)
{
    Start();
    EyeAtTile(1000, 600);
    ASSERT_EQ(UpdateGeoTextureLists(), 0);
    const GeoWindowEntry &e = GeoTex.windows[0][4];
    const int32_t tex = (int32_t)e.slot * 16, tx = e.blockX * 4, tz = e.blockZ * 4;
    for (int t = 0; t < 4; t++) WriteTile(tx + t, tz, 0, ".TGA");
    g_simConfig.simMaxNumThreadCommands = 8;
    SimTcpControl = TcpCreate(0);
    ASSERT_TRUE(SimTcpControl);
    SceneryStreamingOn[SCENERY_ASYNC_ON] = 1;

    // Posted: requested until the loader runs it (here in this thread, none being started).
    ASSERT_EQ(Request(tx, tz, 0, tex), 0);
    EXPECT_EQ(GeoTileFlags(GeoTileStateOf(tx, tz, 0)), GEO_TILE_REQUESTED);
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 1);
    TcpDrain(SimTcpControl);
    EXPECT_EQ(GeoTileFlags(GeoTileStateOf(tx, tz, 0)), GEO_TILE_HAS_IDS | GEO_TILE_LOADED);

    // simUseLoaderThread 0: in the game thread, with the warning and its outcome.
    g_simConfig.simUseLoaderThread = 0;
    ASSERT_EQ(Request(tx + 1, tz, 0, tex + 1), 0);
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 0);
    ExpectInOrder(Log(), {"WARNING - LOADING GEOTEX IN GAME THREAD: scenery\\", "          Load was successful"});
    EXPECT_NE(Request(tx + 3, tz + 1, 0, tex + 7), 0);
    ExpectInOrder(Log(), {"          Load was successful", "          Load failed"});

    // After a map view change asynchronous loading is off: loaded at once, without a warning.
    g_simConfig.simUseLoaderThread = 1;
    SceneryStreamingOn[SCENERY_ASYNC_ON] = 0;
    const std::string before = Log();
    ASSERT_EQ(Request(tx + 2, tz, 0, tex + 2), 0);
    EXPECT_EQ(GeoTileFlags(GeoTileStateOf(tx + 2, tz, 0)), GEO_TILE_HAS_IDS | GEO_TILE_LOADED);
    EXPECT_EQ(Log().substr(before.size()).find("WARNING"), std::string::npos);
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 0);
}

TEST_F(GeoTexTest, RefusedPostClearsTheRequestMark)
{
    Start();
    EyeAtTile(1000, 600);
    ASSERT_EQ(UpdateGeoTextureLists(), 0);
    const GeoWindowEntry &e = GeoTex.windows[0][4];
    const int32_t tex = (int32_t)e.slot * 16, tx = e.blockX * 4, tz = e.blockZ * 4;
    g_simConfig.simMaxNumThreadCommands = 1;
    SimTcpControl = TcpCreate(0);
    ASSERT_TRUE(SimTcpControl);
    SceneryStreamingOn[SCENERY_ASYNC_ON] = 1;
    ASSERT_EQ(Request(tx, tz, 0, tex), 0);
    EXPECT_EQ(Request(tx + 1, tz, 0, tex + 1), 1) << "the ring is full";
    EXPECT_EQ(GeoTileFlags(GeoTileStateOf(tx + 1, tz, 0)), 0u);
    EXPECT_EQ(GeoTileFlags(GeoTileStateOf(tx, tz, 0)), GEO_TILE_REQUESTED);
    TcpFlush(SimTcpControl);
}

// The loader thread is held while a tile's block leaves the window; the tile's load then
// lands nowhere, and the slot's new block is shown.
TEST_F(GeoTexTest, GeoTexThreadStaleLoadLandsNowhere)
{
    Start();
    EyeAtTile(1000, 600);
    ASSERT_EQ(UpdateGeoTextureLists(), 0);
    const GeoWindowEntry e = GeoTex.windows[0][0];  // the south-west block
    const int32_t tex = (int32_t)e.slot * 16, tx = e.blockX * 4, tz = e.blockZ * 4;
    WriteTile(tx, tz, 0, ".TGA", 3);
    g_simConfig.simMaxNumThreadCommands = 8;
    SimTcpControl = TcpCreate(0);
    ASSERT_TRUE(SimTcpControl);
    ASSERT_EQ(TcpStartThread(SimTcpControl), 0);
    TcpEnable(SimTcpControl, 0);
    SceneryStreamingOn[SCENERY_ASYNC_ON] = 1;
    ASSERT_EQ(Request(tx, tz, 0, tex), 0);

    // Three blocks east and north: the old block leaves, a new one takes its slot.
    g_viewParams.eyeGlobalX += 3 * 0x8000;
    g_viewParams.eyeGlobalZ += 3 * 0x8000;
    ASSERT_EQ(UpdateGeoTextureLists(), 0);
    int32_t newX = -1, newZ = -1;
    for (int k = 0; k < 9; k++)
        if (GeoTex.windows[0][k].slot == e.slot) {
            newX = GeoTex.windows[0][k].blockX * 4;
            newZ = GeoTex.windows[0][k].blockZ * 4;
        }
    ASSERT_GE(newX, 0);
    EXPECT_EQ(GeoTileFlags(GeoTileStateOf(tx, tz, 0)), GEO_TILE_STALE);

    TcpEnable(SimTcpControl, 1);
    TcpWaitIdle(SimTcpControl);
    EXPECT_EQ(GeoTileFlags(GeoTileStateOf(tx, tz, 0)), GEO_TILE_STALE) << "not loaded";
    EXPECT_EQ(GeoTexLibrary(0)->entries[tex].pixels, nullptr);
    {
        std::lock_guard<std::mutex> hold(s_registeredLock);
        EXPECT_TRUE(s_registered.empty()) << "nothing registered into the reassigned slot";
    }
    // The new block's tile shows in the slot.
    WriteTile(newX, newZ, 0, ".TGA", 5);
    SceneryStreamingOn[SCENERY_ASYNC_ON] = 0;
    ASSERT_EQ(Request(newX, newZ, 0, tex), 0);
    EXPECT_EQ(GeoTileFlags(GeoTileStateOf(newX, newZ, 0)), GEO_TILE_HAS_IDS | GEO_TILE_LOADED);
    ASSERT_EQ(s_registered.size(), 1u);
    EXPECT_EQ(s_registered[0].tex, tex);
    TcpStopThread(SimTcpControl);
}

// The same race with Glide's way: the loader fills the slot's directory entry while the main
// thread reads the tile state as the drawer does.
TEST_F(GeoTexTest, GeoTexThreadLoaderFillsWhileTheDrawerReads)
{
    g_driverSwitch.currentDriver = DRIVER_GLIDE;
    s_freesSource = false;
    g_switchFlags.geoCacheLimit4 = 1;
    Start();
    EyeAtTile(1000, 600);
    ASSERT_EQ(UpdateGeoTextureLists(), 0);
    const GeoWindowEntry e = GeoTex.windows[0][4];
    const int32_t tex = (int32_t)e.slot * 16, tx = e.blockX * 4, tz = e.blockZ * 4;
    for (int t = 0; t < 4; t++) WriteTile(tx + t, tz, 0, ".TGA", (uint8_t)(20 + t));
    g_simConfig.simMaxNumThreadCommands = 8;
    SimTcpControl = TcpCreate(0);
    ASSERT_TRUE(SimTcpControl);
    ASSERT_EQ(TcpStartThread(SimTcpControl), 0);
    SceneryStreamingOn[SCENERY_ASYNC_ON] = 1;
    for (int t = 0; t < 4; t++) ASSERT_EQ(Request(tx + t, tz, 0, tex + t), 0);
    int seen = 0;
    while (seen < 4) {
        seen = 0;
        for (int t = 0; t < 4; t++) {
            const GeoTileState *s = GeoTileStateOf(tx + t, tz, 0);
            if (GeoTileFlags(s) & GEO_TILE_LOADED) {
                // What the drawer reads once the flag is published: the directory entry.
                const GlideTexDirEntry &d = GeoTex.glideEntries[0][tex + t];
                ASSERT_NE(d.pixels, nullptr);
                EXPECT_EQ(static_cast<const uint8_t *>(d.pixels)[0], 20 + t);
                seen++;
            }
        }
    }
    TcpWaitIdle(SimTcpControl);
    TcpStopThread(SimTcpControl);
}

// The sample world's tiles: named where the loader looks, read back by the system's reader,
// seamless across tile and region edges, and water and land told apart by the colour check.
TEST(SampleGeoTextures, ReadBackSeamlessAndWaterPassesTheColourCheck)
{
    const MkwPalette &pal = MkwTerrainPalette();
    auto rgb = [&](uint8_t i, int ch) { return (int)pal[i * 3 + ch]; };
    for (int32_t li = 0; li <= 3; li++) {
        const auto tiles = MkwGeoTiles(li);
        ASSERT_FALSE(tiles.empty()) << li;
        for (size_t k : {(size_t)0, tiles.size() / 2}) {
            const auto [tx, tz] = tiles[k];
            char path[256];
            GeoTexTilePath(path, sizeof path, tx, tz, li);
            std::string name(path);
            for (char &c : name)
                if (c == '\\') c = '/';
            ASSERT_EQ(name, MkwGeoTileName(tx, tz, li, false));
            G2dBitmap b = {};
            ASSERT_EQ(G2dImageLoadTGA((std::string(ZR4_GAME_DIR) + "/" + name).c_str(), &b), 0) << name;
            EXPECT_EQ(b.format, IMG_PAL_8);
            EXPECT_EQ(b.width, MkwGeoTileSide(li));
            const std::vector<uint8_t> want = MkwGeoTilePixels(tx, tz, li, false);
            EXPECT_EQ(std::memcmp(b.pixels, want.data(), want.size()), 0) << name;
            MemFree(b.pixels);
        }
    }
    EXPECT_TRUE(TestFileExists(std::string(ZR4_GAME_DIR) + "/" + MkwGeoTileName(MkwGeoTiles(3)[0].first,
                                                                               MkwGeoTiles(3)[0].second, 3, true)));

    // Neighbours meet: x across a region edge (level index 2 has 4 tiles a region), z across a
    // tile edge; the colour step over the shared edge is no larger than the tiles' own steps
    // between neighbouring pixel rows and columns.
    const int32_t side = MkwGeoTileSide(2);
    auto px = [&](const std::vector<uint8_t> &t, int32_t c, int32_t r) { return t[(size_t)r * side + c]; };
    auto diff = [&](uint8_t a, uint8_t b) {
        return std::abs(rgb(a, 0) - rgb(b, 0)) + std::abs(rgb(a, 1) - rgb(b, 1)) + std::abs(rgb(a, 2) - rgb(b, 2));
    };
    for (int32_t x : {476 * 4, 478 * 4, 481 * 4}) {
        for (int32_t z : {255 * 4 + 1, 257 * 4 + 2}) {
            const auto a = MkwGeoTilePixels(x - 1, z, 2, false), b = MkwGeoTilePixels(x, z, 2, false);
            const auto c = MkwGeoTilePixels(x - 1, z + 1, 2, false);
            double acrossX = 0, acrossZ = 0, inside = 0;
            for (int32_t i = 0; i < side; i++) {
                acrossX += diff(px(a, side - 1, i), px(b, 0, i));
                acrossZ += diff(px(a, i, side - 1), px(c, i, 0));
                for (int32_t j = 1; j < side; j++) inside += diff(px(a, j - 1, i), px(a, j, i));
            }
            inside /= side - 1;
            EXPECT_LT(acrossX, 2.0 * inside + 3 * side) << x << " " << z;
            EXPECT_LT(acrossZ, 2.0 * inside + 3 * side) << x << " " << z;
        }
    }

    // Water and land across the bay and the coast: the check sees the colour as blue, green, red.
    int water = 0, land = 0;
    for (int32_t tz = 37 * 4 + 90 * 4 - 0; tz < (37 + 90) * 4 + 4; tz++) {
        for (int32_t tx = (360 - 123) * 4; tx < (360 - 122) * 4; tx++) {
            for (uint8_t i : MkwGeoTilePixels(tx, tz, 3, false)) {
                const uint8_t c[3] = {pal[i * 3 + 2], pal[i * 3 + 1], pal[i * 3 + 0]};
                const bool isWater = i / 16 == MKW_TER_WATER;
                EXPECT_EQ(CheckColourRange(c), isWater ? 1 : 0) << (int)i;
                (isWater ? water : land)++;
            }
        }
    }
    EXPECT_GT(water, 1000);
    EXPECT_GT(land, 1000);
}

// At the threshold of KSFO_01R with preloading and streaming on, the windows' first build
// loads their tiles in the game thread, each with its warning and outcome; every tile the
// sample world has loads. Direct3D, then Glide with its caches.
TEST(GeoTexScene, PreloadedWindowsLoadTheSampleTiles)
{
    // The regions stream in on the loader thread, in real time, while the frames run as fast as
    // they can: on a busy machine 30 frames ended before the first window was loaded, so the run
    // is long enough for the loader to be late.
    const std::string scene = "streaming on\neye 37.6066 -122.3811 2000\nframes 150\n";
    for (bool glide : {false, true}) {
        std::map<std::string, std::string> env;
        if (glide) env["ZR4_NO_D3D"] = "1";
        SceneRun r = TestRunScene(glide ? "geotex_glide" : "geotex_d3d", scene, 150, "simGeoPreload=1\r\n", env);
        ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
        const std::string &log = r.run.log;
        const std::string warn = "WARNING - LOADING GEOTEX IN GAME THREAD: ";
        int inside = 0, outside = 0;
        for (size_t at = log.find(warn); at != std::string::npos; at = log.find(warn, at + 1)) {
            const size_t eol = log.find('\n', at);
            const std::string path = log.substr(at + warn.size(), eol - at - warn.size());
            ASSERT_NE(path.find("\\GEOTEX"), std::string::npos) << path;
            // The tiles the sample world has (the whole area at the coarser levels, the runway
            // windows at the finer ones) must load; the windows reach beyond the area's edge.
            std::string file = path;
            for (char &c : file)
                if (c == '\\') c = '/';
            const bool inArea = TestFileExists(r.run.dir + "/" + file);
            const size_t next = log.find("          Load ", eol);
            ASSERT_NE(next, std::string::npos);
            const std::string success = "          Load was successful";
            const bool ok = log.compare(next, success.size(), success) == 0;
            if (inArea) {
                EXPECT_TRUE(ok) << path << (glide ? " (Glide)" : "");
                inside++;
            } else {
                outside++;
            }
        }
        EXPECT_GT(inside, 100) << (glide ? "Glide" : "Direct3D");
        (void)outside;
        EXPECT_NE(log.find("FreeGeoMemory()"), std::string::npos);
    }
}

}  // namespace
