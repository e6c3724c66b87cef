// The sample world checked whole in the game tree of the build, through the system's own
// readers, where the format's own tests do not already cover the whole tree: every file the
// world's start-up reads is there and holds the builder's bytes by its hash list, the world
// stays under 200 MB, every runway finds its region and, inside the area, every one links to
// the airport of its name, every airport's patches and lights lie inside its region on flat
// ground, the sea regions west of the area load as open water, every model record loads and
// every region object finds its model, every texture of the lists is a square power of two and
// every geo tile of the levels written whole reads as 8-bit colour-mapped; and the scenes at
// the two start runways and at two other fields show each runway ahead of its threshold and
// the water beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "gfx/g2dimage.h"
#include "gfx/imagelib.h"
#include "gfx/palette.h"
#include "gfx/texslot.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_geotex.h"
#include "tools/mkworld/mkworld.h"
#include "render/modelformat.h"
#include "world/airports.h"
#include "world/geotex.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/sceneryobj.h"
#include "world/sceneworld.h"
#include "world/terrain.h"
#include "world/region.h"
#include "world/regionname.h"
#include "world/world.h"
#include "world/worldtexlists.h"

namespace fs = std::filesystem;

namespace {

// The area of the sample world's terrain.
constexpr int32_t kX0 = 474, kX1 = 483, kZ0 = 254, kZ1 = 259;

// The builder's hash list of the game tree: name to hash.
std::map<std::string, uint64_t> HashList()
{
    std::map<std::string, uint64_t> out;
    std::istringstream in(TestReadFile(ZR4_GAME_DIR "/" MKW_HASH_LIST));
    std::string hash, name;
    while (in >> hash >> name) out[name] = std::stoull(hash, nullptr, 16);
    return out;
}

class WorldCheck : public ::testing::Test {
protected:
    std::string dir;
    int32_t liveBefore = 0;
    void SetUp() override
    {
        dir = TestTempDir("worldcheck") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(ZR4_GAME_DIR "/");
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        ImageBuffersAlloc();
        liveBefore = MemAllocCount.load() - MemFreeCount.load();
    }
    void TearDown() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        RunwaysFree();
        FreeAllTexturesObjLists();
        DeAllocGenTextureLibs();
        EXPECT_EQ(MemAllocCount.load() - MemFreeCount.load(), liveBefore) << "allocations balance";
        AppPathSet("");
        SimLogSetOutputs(0);
    }
    std::string Log() { return TestReadFile(dir + "debug.txt"); }
};

TEST_F(WorldCheck, TheWorldHoldsTheBuildersBytesAndStaysUnder200MB)
{
    const std::map<std::string, uint64_t> list = HashList();
    ASSERT_GT(list.size(), 2000u);
    // What the world's start-up reads, and the missions of the menu's free flight.
    for (const char *name : {"simdata/ARIALC26.TFD", "simdata/HUDFONT1.TFD", "simdata/TERPAL.PCX",
                             "simdata/OBJPAL.PCX", "simdata/MAPPAL.PCX", "simdata/textures/TXTOBJ.INI",
                             "simdata/textures/TXTTER.INI", "simdata/textures/TXTEFF.INI", "simdata/ZR3X01A.DAT",
                             "simdata/BDGTEX.TXT", "simdata/ZR4RWYS.DAT", "simdata/GEN.MRF", "simdata/ZR3X06.DAT",
                             "simdata/ZR4X10.TXT", "simdata/ZR4X10.DAT"})
        EXPECT_EQ(list.count(name), 1u) << name << " is not the builder's";
    // Every file as the builder made it (a person's files may have been changed since); the
    // world, without the programs built beside it, under 200 MB.
    int32_t checked = 0;
    uint64_t bytes = 0;
    for (const auto &[name, hash] : list) {
        bytes += fs::file_size(ZR4_GAME_DIR "/" + name);
        if (MkwIsPersonFile(name)) continue;
        const std::string file = TestReadFile(ZR4_GAME_DIR "/" + name);
        ASSERT_EQ(MkwHash(reinterpret_cast<const uint8_t *>(file.data()), file.size()), hash) << name;
        checked++;
    }
    EXPECT_GT(checked, 2000);
    EXPECT_LT(bytes, 200u * 1024 * 1024);
}

// Every runway's midpoint region, whatever its place on the earth; inside the area every runway
// links to the airport of its name once its region is loaded, and every airport built lies in
// its region on flat ground: its patches and lights all at the height of its ends.
TEST_F(WorldCheck, EveryRunwayInsideTheAreaLinksToAFlatAirportInsideItsRegion)
{
    const std::string file = TestReadFile(ZR4_GAME_DIR "/simdata/ZR4RWYS.DAT");
    RunwaysBuild(reinterpret_cast<const uint8_t *>(file.data()), (int32_t)file.size());
    ASSERT_GE(RunwayCount(), 189);
    const struct {
        int32_t index;
        const char *name;
    } menu[] = {{104, "KSFO_01R"}, {163, "KTVL_18"}, {188, "KNFL_13R"}, {71, "KSAC_02"}};
    for (const auto &m : menu)
        EXPECT_EQ(std::string(RunwayAt(m.index)->name, strnlen(RunwayAt(m.index)->name, 12)), m.name);
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> inside;
    int32_t runwaysInside = 0;
    for (int32_t i = 0; i < RunwayCount(); i++) {
        const RunwayRecord *r = RunwayAt(i);
        // Half-degree rows from the south pole and columns east from 0 degrees.
        const double lat = (r->end1Lat + (double)r->end2Lat) / 2 / 3600000.0;
        double lon = (r->end1Lon + (double)r->end2Lon) / 2 / 3600000.0;
        if (lon < 0) lon += 360;
        EXPECT_EQ(r->regionRow, (int32_t)std::floor((lat + 90) * 2)) << r->name;
        EXPECT_EQ(r->regionColumn, (int32_t)std::floor(lon * 2)) << r->name;
        if (r->regionColumn >= kX0 && r->regionColumn <= kX1 && r->regionRow >= kZ0 && r->regionRow <= kZ1) {
            inside[{r->regionColumn, r->regionRow}].push_back(i);
            runwaysInside++;
        }
    }
    EXPECT_GE(inside.size(), 20u);
    EXPECT_GE(runwaysInside, 150);
    g_simConfig.elevBlend = (1.086f - 1.0f) / 4.0f;
    UpdateElevScaleFactor();
    int32_t airports = 0, linked = 0;
    for (const auto &[at, runways] : inside) {
        const auto [x, z] = at;
        SCOPED_TRACE(testing::Message() << "region " << x << "," << z);
        regionTable[0].regionX = (int16_t)x, regionTable[0].regionZ = (int16_t)z;
        ASSERT_EQ(LoadRegionFiles(0, x, z, 0), 0);
        RegionRecord &r = regionTable[0];
        ASSERT_TRUE(r.stateFlags.load() & REGION_AIRPORTS_BUILT);
        LinkRunwaysToAirports();
        for (int32_t i : runways) {
            const RunwayRecord *w = RunwayAt(i);
            const AirportRecord *a = RunwayAirport(i);
            ASSERT_NE(a, nullptr) << w->name;
            EXPECT_TRUE(RunwayNamesMatch(w->name, sizeof w->name, a->name, sizeof a->name)) << w->name;
            linked++;
        }
        for (int32_t k = 0, n = AirportImageCount(r.airports, r.airportsSize); k < n; k++, airports++) {
            AirportRecord *a = AirportImageRecord(r.airports, r.airportsSize, k);
            ASSERT_NE(a, nullptr);
            SCOPED_TRACE(a->name);
            const int32_t mid = (int32_t)(((int64_t)a->end1X + a->end2X) / 2);
            const uint32_t inverse = AirportInverseScaleAt(z, (int32_t)(((int64_t)a->end1Z + a->end2Z) / 2));
            auto in = [&](const int32_t *p) {
                const int64_t tx = mid + ((((int64_t)p[0] - mid) * inverse + 0x8000) >> 16);
                return tx >= 0 && tx < 0x2000000 && p[2] >= 0 && p[2] < 0x2000000;
            };
            // Flat: every corner and light at the height of the ends (a foot of the terrain's
            // units either way), and both ends at one height.
            const int32_t field = AirportQuadAt(a, 148)->corners[0][1];
            const int32_t foot = (int32_t)std::ceil(TerrainElevScale.factor) + 1;
            const AirportPatchEntry *e = AirportPatchTable(a->kind);
            for (; e->l0 != -1; e++)
                for (const int32_t *c : AirportQuadAt(a, e->quad)->corners) {
                    EXPECT_TRUE(in(c)) << "quad " << e->quad;
                    EXPECT_NEAR(c[1], field, foot) << "quad " << e->quad;
                }
            for (int32_t l = 0; a->lights[l].lodClass != -1; l++) {
                EXPECT_TRUE(in(a->lights[l].a)) << "light " << l;
                EXPECT_TRUE(in(a->lights[l].b)) << "light " << l;
                EXPECT_NEAR(a->lights[l].a[1], field, foot) << "light " << l;
                EXPECT_NEAR(a->lights[l].b[1], field, foot) << "light " << l;
            }
        }
        FreeRegionMemory();
        regionTable[0] = RegionRecord{};
    }
    EXPECT_EQ(linked, runwaysInside);
    EXPECT_EQ(airports, runwaysInside) << "one airport for each runway, none without one";
    const std::string log = Log();
    EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log.substr(0, 2000);
}

// West of the area the sea regions that the window around a flight off the Golden Gate asks
// for load with no error line, open water at sea level where the coast is far; and the default
// window (3 x 3) around every point of the sample missions' tracks over the sea, the carrier
// steaming west from 122.75 to 123.38 degrees and the bandits 25 miles west of San Francisco,
// finds every region's elevation file.
TEST_F(WorldCheck, TheSeaRegionsWestOfTheAreaLoadAsOpenWater)
{
    for (double lon = -122.375; lon >= -123.54; lon -= 0.01) {
        const int32_t x = (int32_t)std::floor((lon + 360.0) * 2), z = (int32_t)std::floor((37.70 + 90.0) * 2);
        for (int32_t dz = -1; dz <= 1; dz++)
            for (int32_t dx = -1; dx <= 1; dx++) {
                char path[REGION_PATH_BYTES];
                MakeRegionPath(path, sizeof path, x + dx, z + dz, 0);
                std::string name = std::string(ZR4_GAME_DIR "/scenery/") + path + ".ELP";
                std::replace(name.begin(), name.end(), '\\', '/');
                ASSERT_TRUE(fs::exists(name)) << name << " for the eye at " << lon;
            }
    }
    g_simConfig.elevBlend = (1.086f - 1.0f) / 4.0f;
    UpdateElevScaleFactor();
    for (int32_t z = kZ0; z <= kZ1; z++)
        for (int32_t x = kX0 - 4; x < kX0; x++) {
            SCOPED_TRACE(testing::Message() << "region " << x << "," << z);
            regionTable[0].regionX = (int16_t)x, regionTable[0].regionZ = (int16_t)z;
            ASSERT_EQ(LoadRegionFiles(0, x, z, 0), 0);
            RegionRecord &r = regionTable[0];
            ASSERT_NE(r.terrainMesh, nullptr);
            // West of 123.5 degrees and south of 38.5 degrees north the band lies wholly off the
            // coast; nearer the coast turns north-west into the band.
            if (x <= kX0 - 2 && z <= 256) {
                EXPECT_EQ(r.highestGround, 0);
                EXPECT_EQ(r.lowestGround, 0);
                EXPECT_EQ(RegionMeshCell(r.terrainMesh, 27)->posts[100].texType, 0u) << "water";
            }
            FreeRegionMemory();
            regionTable[0] = RegionRecord{};
        }
    const std::string log = Log();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log.substr(0, 2000);
}

// Every record of the model library loads a model, and every object of every region's .ORF
// lists finds its model in its region's .MRF list (or, typed, in the built-in list) without
// falling back to the box.
TEST_F(WorldCheck, EveryModelLoadsAndEveryObjectFindsItsModel)
{
    const int32_t cached = ModelLibCounters.objectsCached.load();
    SimLogSetCategories(LOG_ALL);
    ASSERT_EQ(LoadLibTables(), 0);
    ASSERT_EQ(ModelLib.records, MODEL_GENERIC_ENTRIES);
    for (int32_t i = 0; i < MODEL_GENERIC_ENTRIES; i++) {
        uint32_t offset = 0, size = 0;
        ModelLibRecord(i, &offset, &size);
        EXPECT_GE(size, (uint32_t)MODEL_HDR_BYTES) << "record " << i;
    }
    g_simConfig.elevBlend = (1.086f - 1.0f) / 4.0f;
    UpdateElevScaleFactor();
    int32_t objects = 0;
    for (int32_t z = kZ0; z <= kZ1; z++)
        for (int32_t x = kX0; x <= kX1; x++) {
            SCOPED_TRACE(testing::Message() << "region " << x << "," << z);
            regionTable[0].regionX = (int16_t)x, regionTable[0].regionZ = (int16_t)z;
            ASSERT_EQ(LoadRegionFiles(0, x, z, 0), 0);
            ModelRefList *own = RegionModelRefList(1);
            for (int32_t cell = 0; cell < 64; cell++) {
                const int32_t column = x * 8 + cell % 8, row = z * 8 + cell / 8;
                const uint8_t *list = GetCellObjectList(column, row);
                if (!list) continue;
                const uint8_t *end = regionTable[0].objects + regionTable[0].objectsSize;
                for (const uint8_t *p = list; p + sizeof(SceneryObject) <= end;) {
                    SceneryObject o;
                    std::memcpy(&o, p, sizeof o);
                    if (o.size == 0xFFFF || o.size < sizeof o) break;
                    p += o.size;
                    if (o.typeCode == 0 || (o.flags & SCENERY_MISSION_MODELS)) continue;
                    ModelRefList *from = (o.flags & SCENERY_TYPED) ? BuiltinModelRefList() : own;
                    ASSERT_NE(from, nullptr) << "no model list for object " << std::hex << o.typeCode;
                    int32_t found = -1;
                    const uint8_t *model = LookupModelRef(o.typeCode, from, nullptr, 0, 0, &found);
                    EXPECT_GE(found, 0) << "object " << std::hex << o.typeCode;
                    EXPECT_TRUE(model && model != DefaultBoxModel()) << "object " << std::hex << o.typeCode;
                    objects++;
                }
            }
            FreeRegionMemory();
            regionTable[0] = RegionRecord{};
        }
    EXPECT_GT(objects, 100);
    DeAllocObjects(GenericModelList);
    DeAllocLibTables();
    EXPECT_EQ(ModelLibCounters.objectsCached.load(), cached) << "every model loaded was freed";
    const std::string log = Log();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find("BOX model"), std::string::npos) << log.substr(0, 2000);
}

TEST_F(WorldCheck, TexturesAreSquarePowersOfTwoAndGeoTilesReadAsPal8)
{
    PalettesLoad();
    ASSERT_EQ(BuildWorldTextureLibs(), 0);
    ASSERT_EQ(LoadTerrainTexRemap(), 0);
    int32_t images = 0;
    for (int32_t lib = 0; lib < TEX_LIB_COUNT; lib++) {
        const ImageLib *l = WorldTexLibs[lib];
        if (!l) continue;
        for (int32_t id = 0; id < l->count; id++) {
            const G2dBitmap &b = l->entries[id];
            if (!b.pixels) continue;
            EXPECT_EQ(b.width, b.height) << "library " << lib << " id " << id;
            EXPECT_TRUE(b.width > 0 && (b.width & (b.width - 1)) == 0) << "library " << lib << " id " << id;
            images++;
        }
    }
    EXPECT_GT(images, 100);
    // Level indices 2 and 3 are written over the whole area.
    for (int32_t li = 2; li <= 3; li++) {
        const auto tiles = MkwGeoTiles(li);
        EXPECT_GE(tiles.size(), 60u * (li == 2 ? 16 : 4));
        for (const auto &[x, z] : tiles) {
            char name[256];
            GeoTexTilePath(name, sizeof name, x, z, li);
            const std::string path = std::string(AppPathText()) + name;
            G2dBitmap b{};
            ASSERT_EQ(G2dImageLoadTGA(path.c_str(), &b), 0) << path;
            EXPECT_EQ(b.format, IMG_PAL_8) << path;
            EXPECT_EQ(b.width, MkwGeoTileSide(li)) << path;
            EXPECT_EQ(b.height, MkwGeoTileSide(li)) << path;
            MemFreeAndNull(&b.pixels);
        }
    }
    const std::string log = Log();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log.substr(0, 2000);
}

}  // namespace

namespace {

// Pixels of a capture's lower part (B, G, R order): the neutral dark grey of the runway's
// surface left and right of the middle, and water's deep blue (the sky's is paler).
struct Ground {
    int asphaltLeft = 0, asphaltRight = 0, water = 0;
};
Ground CountGround(const std::string &capture)
{
    Ground g;
    for (int y = 240; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            const uint8_t *c = TestTgaPixel(capture, x, y);
            if (!c) return Ground{-1, -1, -1};
            const int b = c[0], gr = c[1], r = c[2];
            const int lo = std::min({r, gr, b}), hi = std::max({r, gr, b});
            if (y >= 300 && lo >= 30 && hi <= 140 && hi - lo <= 20) (x < 400 ? g.asphaltLeft : g.asphaltRight)++;
            if (r < 80 && b > r + 60 && b > gr + 40) g.water++;
        }
    return g;
}

}  // namespace

// The scenes at the two start runways: the runway straight ahead from each threshold (as much
// of its surface left of the middle as right of it), the water beside each, and no region,
// model or texture error in the log.
TEST_F(WorldCheck, TheStartRunwaysLieAheadOfTheirThresholdsBesideTheirWater)
{
    const int frames = 16;
    SceneRun r = TestRunScene("worldcheck_thresholds", ZR4_SOURCE_DIR "/tests/world/scenes/thresholds.scene", frames,
                              "[Sim Display]\r\nsimClouds=0\r\n");
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    ASSERT_EQ(r.frames.size(), (size_t)frames) << r.run.log;
    EXPECT_EQ(r.run.log.find("ERROR"), std::string::npos) << r.run.log.substr(0, 4000);
    for (int k : {3, 11}) {
        SCOPED_TRACE(k == 3 ? "KSFO_01R" : "KTVL_18");
        const Ground g = CountGround(TestReadFile(r.frames[(size_t)k]));
        EXPECT_GT(g.asphaltLeft + g.asphaltRight, 800 * 300 / 5);
        EXPECT_GT(g.asphaltLeft, g.asphaltRight * 3 / 4);
        EXPECT_GT(g.asphaltRight, g.asphaltLeft * 3 / 4);
    }
    for (int k : {7, 15}) EXPECT_GT(CountGround(TestReadFile(r.frames[(size_t)k])).water, 4000) << "frame " << k;
}

// The scenes at two of the area's other fields: each runway straight ahead from its threshold,
// and the bay beside Oakland's from above.
TEST_F(WorldCheck, OtherFieldsRunwaysLieAheadOfTheirThresholds)
{
    const int frames = 12;
    SceneRun r = TestRunScene("worldcheck_fields", ZR4_SOURCE_DIR "/tests/world/scenes/fields.scene", frames,
                              "[Sim Display]\r\nsimClouds=0\r\n");
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    ASSERT_EQ(r.frames.size(), (size_t)frames) << r.run.log;
    EXPECT_EQ(r.run.log.find("ERROR"), std::string::npos) << r.run.log.substr(0, 4000);
    for (int k : {3, 11}) {
        SCOPED_TRACE(k == 3 ? "KOAK_12" : "KSJC_12L");
        const Ground g = CountGround(TestReadFile(r.frames[(size_t)k]));
        EXPECT_GT(g.asphaltLeft + g.asphaltRight, 800 * 300 / 5);
        EXPECT_GT(g.asphaltLeft, g.asphaltRight * 3 / 4);
        EXPECT_GT(g.asphaltRight, g.asphaltLeft * 3 / 4);
    }
    EXPECT_GT(CountGround(TestReadFile(r.frames[7])).water, 4000);
}
