// The sample world's terrain as the game tree holds it, read back through the region loader:
// every region of the area loads without an error line and is released with the allocation
// counters balanced; edge posts agree across cells and regions; water lies at sea level or
// Lake Tahoe's level; the runway fields are flat; the land spans sea level to the Sierra crest
// in the places a map shows; and the writer makes the same bytes on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_airfields.h"
#include "tools/mkworld/mkw_runways.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/loader.h"
#include "world/region.h"
#include "world/world.h"

namespace {

constexpr int32_t kColumns = MKW_TERRAIN_X1 - MKW_TERRAIN_X0 + 1;
constexpr int32_t kRows = MKW_TERRAIN_Z1 - MKW_TERRAIN_Z0 + 1;
constexpr int32_t kRegions = kColumns * kRows;  // 60

int32_t SlotOf(int32_t x, int32_t z) { return (z - MKW_TERRAIN_Z0) * kColumns + (x - MKW_TERRAIN_X0); }

// Loads every region of the area from the game tree into slots 0 to 59 on this thread, with
// the log in a folder of its own; the text logged and the internal errors counted.
TcpControl *s_loaderBefore;
void LoadArea(std::string &log, uint32_t &errors)
{
    std::string logDir = TestTempDir("sampleterrain") + "/";
    DebugLogStart(logDir.c_str());
    AppPathSet(ZR4_GAME_DIR "/");
    s_loaderBefore = SimTcpControl;
    SimTcpControl = nullptr;
    FreeRegionMemory();
    uint32_t before = DebugInternalErrors();
    for (int32_t z = MKW_TERRAIN_Z0; z <= MKW_TERRAIN_Z1; z++) {
        for (int32_t x = MKW_TERRAIN_X0; x <= MKW_TERRAIN_X1; x++) {
            RegionRecord &r = regionTable[SlotOf(x, z)];
            r = RegionRecord{};
            r.regionX = (int16_t)x, r.regionZ = (int16_t)z;
            EXPECT_EQ(LoadRegion(SlotOf(x, z), 0, 1), 0) << x << ", " << z;
        }
    }
    errors = DebugInternalErrors() - before;
    log = TestReadFile(logDir + "debug.txt");
}
void ReleaseArea()
{
    FreeRegionMemory();
    SimTcpControl = s_loaderBefore;
    AppPathSet("");
    SimLogSetOutputs(0);
}

class SampleTerrain : public ::testing::Test {
protected:
    static std::string s_log;
    static uint32_t s_errorsDuringLoad;
    static void SetUpTestSuite() { LoadArea(s_log, s_errorsDuringLoad); }
    static void TearDownTestSuite() { ReleaseArea(); }

    // Post (gx, gz) of the area, 256 a degree: the cell that has it as a south-west corner,
    // or at the area's east and north edges the cell that ends there.
    static const TerrainPost &Post(int32_t gx, int32_t gz)
    {
        int32_t x = std::min(gx / 128, (int32_t)MKW_TERRAIN_X1), z = std::min(gz / 128, (int32_t)MKW_TERRAIN_Z1);
        int32_t px = gx - x * 128, pz = gz - z * 128;  // 0..128
        int32_t column = std::min(px / 16, 7), row = std::min(pz / 16, 7);
        const TerrainCell *cell = RegionMeshCell(regionTable[SlotOf(x, z)].terrainMesh, row * 8 + column);
        return cell->posts[(pz - row * 16) * 17 + (px - column * 16)];
    }
    static constexpr int32_t kGx0 = MKW_TERRAIN_X0 * 128, kGx1 = (MKW_TERRAIN_X1 + 1) * 128;
    static constexpr int32_t kGz0 = MKW_TERRAIN_Z0 * 128, kGz1 = (MKW_TERRAIN_Z1 + 1) * 128;
    static double Lon(int32_t gx) { return gx / 256.0 - 360.0; }
    static double Lat(int32_t gz) { return gz / 256.0 - 90.0; }
    static int32_t Gx(double lon) { return (int32_t)std::lround((lon + 360.0) * 256.0); }
    static int32_t Gz(double lat) { return (int32_t)std::lround((lat + 90.0) * 256.0); }
};
std::string SampleTerrain::s_log;
uint32_t SampleTerrain::s_errorsDuringLoad;

TEST_F(SampleTerrain, EveryRegionOfTheAreaLoadsWithoutAnErrorLine)
{
    for (int32_t z = MKW_TERRAIN_Z0; z <= MKW_TERRAIN_Z1; z++) {
        for (int32_t x = MKW_TERRAIN_X0; x <= MKW_TERRAIN_X1; x++) {
            std::string file = TestReadFile(ZR4_GAME_DIR "/" + MkwElpName(x, z));
            EXPECT_EQ(file.size(), (size_t)ELP_FILE_BYTES) << MkwElpName(x, z);
            const RegionRecord &r = regionTable[SlotOf(x, z)];
            bool airports = false;
            for (const MkwAptRegion &a : MkwAptRegions()) airports |= a.x == x && a.z == z;
            EXPECT_EQ(r.stateFlags.load(), (uint32_t)(REGION_LOADED | REGION_ELP_TRIED | REGION_ELP_READ |
                                                     REGION_MESH_BUILT | REGION_OBJECTS_READ | REGION_FILES_READ |
                                                     (airports ? (uint32_t)REGION_AIRPORTS_BUILT : 0u)))
                << r.name;
            for (int i = 0; i < 64; i++) EXPECT_EQ(RegionMeshCell(r.terrainMesh, i)->quadsX, 16u) << r.name << i;
        }
    }
    EXPECT_EQ(s_log.find("ERROR"), std::string::npos) << s_log;
    EXPECT_EQ(s_errorsDuringLoad, 0u);
}

TEST_F(SampleTerrain, EdgePostsAgreeAcrossCellsAndRegions)
{
    int32_t compared = 0;
    for (int32_t z = MKW_TERRAIN_Z0; z <= MKW_TERRAIN_Z1; z++) {
        for (int32_t x = MKW_TERRAIN_X0; x <= MKW_TERRAIN_X1; x++) {
            uint8_t *mesh = regionTable[SlotOf(x, z)].terrainMesh;
            for (int32_t row = 0; row < 8; row++) {
                for (int32_t column = 0; column < 8; column++) {
                    const TerrainCell *cell = RegionMeshCell(mesh, row * 8 + column);
                    // The east neighbour, in this region or the next one.
                    const TerrainCell *east = nullptr, *north = nullptr;
                    if (column < 7) east = RegionMeshCell(mesh, row * 8 + column + 1);
                    else if (x < MKW_TERRAIN_X1) east = RegionMeshCell(regionTable[SlotOf(x + 1, z)].terrainMesh, row * 8);
                    if (row < 7) north = RegionMeshCell(mesh, (row + 1) * 8 + column);
                    else if (z < MKW_TERRAIN_Z1) north = RegionMeshCell(regionTable[SlotOf(x, z + 1)].terrainMesh, column);
                    for (int32_t k = 0; k < 17; k++) {
                        if (east) {
                            const TerrainPost &a = cell->posts[k * 17 + 16], &b = east->posts[k * 17];
                            ASSERT_EQ(a.loadedHeight, b.loadedHeight) << x << ", " << z << " cell " << row * 8 + column;
                            ASSERT_EQ(a.texType, b.texType);
                            ASSERT_EQ(a.lodFlags, b.lodFlags);
                            compared++;
                        }
                        if (north) {
                            const TerrainPost &a = cell->posts[16 * 17 + k], &b = north->posts[k];
                            ASSERT_EQ(a.loadedHeight, b.loadedHeight) << x << ", " << z << " cell " << row * 8 + column;
                            ASSERT_EQ(a.texType, b.texType);
                            compared++;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(compared, 17 * ((kColumns * 8 - 1) * kRows * 8 + (kRows * 8 - 1) * kColumns * 8));
}

TEST_F(SampleTerrain, WaterLiesAtSeaLevelOrTahoeAndLandAbove)
{
    int64_t sea = 0, tahoe = 0, land = 0;
    float lowest = 1e9f, highest = -1e9f;
    std::set<uint32_t> orientations;
    for (int32_t gz = kGz0; gz <= kGz1; gz++) {
        for (int32_t gx = kGx0; gx <= kGx1; gx++) {
            const TerrainPost &p = Post(gx, gz);
            lowest = std::min(lowest, p.loadedHeight);
            highest = std::max(highest, p.loadedHeight);
            ASSERT_LE(p.lodFlags, 7u) << "only the texture orientation bits";
            orientations.insert(p.lodFlags);
            if (p.texType == 0) {
                ASSERT_TRUE(p.loadedHeight == 0.0f || p.loadedHeight == 6225.0f) << Lat(gz) << ", " << Lon(gx);
                (p.loadedHeight == 0.0f ? sea : tahoe)++;
            } else {
                ASSERT_EQ(p.texType, 1u);
                ASSERT_GT(p.loadedHeight, 0.0f) << Lat(gz) << ", " << Lon(gx);
                land++;
            }
        }
    }
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_GT(highest, 9000.0f);
    EXPECT_LE(highest, 10500.0f);
    EXPECT_EQ(orientations.size(), 8u);
    // The Pacific and the bay are a large part of the west; the lake is some 35 by 19 km.
    EXPECT_GT(sea, 20000);
    EXPECT_GT(tahoe, 1500);
    EXPECT_LT(tahoe, 6000);
    EXPECT_GT(land, 10 * sea);
}

// No cliff: between neighbouring posts (some 340 m apart east-west, 430 m north-south) the land
// rises at most as steep mountain sides do, below 45 degrees.
TEST_F(SampleTerrain, NoCliffIsSteeperThanAMountainSide)
{
    float steepest = 0;
    for (int32_t gz = kGz0; gz < kGz1; gz++)
        for (int32_t gx = kGx0; gx < kGx1; gx++) {
            const float h = Post(gx, gz).loadedHeight;
            steepest = std::max({steepest, std::fabs(Post(gx + 1, gz).loadedHeight - h),
                                 std::fabs(Post(gx, gz + 1).loadedHeight - h)});
        }
    EXPECT_LT(steepest, 340.0f / 0.3048f);
    EXPECT_GT(steepest, 300.0f) << "the mountains have steep sides";
}

// Every field inside the area, the four of the menu among them, is flat at its elevation
// within 900 m of each of its runways' centre lines, ends included.
TEST_F(SampleTerrain, RunwayFieldsAreFlat)
{
    int32_t fields = 0;
    for (const MkwField &field : MkwFields()) {
        if (field.lat0 < 37.0 || field.lat1 > 40.0 || field.lon0 < -123.0 || field.lon1 > -118.0) continue;
        SCOPED_TRACE(field.code);
        fields++;
        for (const MkwFieldStrip &w : field.runways) {
            const double kmLat = 111.2, kmLon = 111.2 * std::cos(w.end1.lat * M_PI / 180.0);
            int32_t flat = 0;
            for (int32_t gz = Gz(std::min(w.end1.lat, w.end2.lat)) - 8; gz <= Gz(std::max(w.end1.lat, w.end2.lat)) + 8; gz++) {
                for (int32_t gx = Gx(std::min(w.end1.lon, w.end2.lon)) - 8; gx <= Gx(std::max(w.end1.lon, w.end2.lon)) + 8; gx++) {
                    double px = (Lon(gx) - w.end1.lon) * kmLon, pz = (Lat(gz) - w.end1.lat) * kmLat;
                    double dx = (w.end2.lon - w.end1.lon) * kmLon, dz = (w.end2.lat - w.end1.lat) * kmLat;
                    double t = std::clamp((px * dx + pz * dz) / (dx * dx + dz * dz), 0.0, 1.0);
                    if (std::hypot(px - t * dx, pz - t * dz) > 0.9) continue;
                    const TerrainPost &p = Post(gx, gz);
                    EXPECT_NEAR(p.loadedHeight, (float)field.elevationFt, 1.0f) << Lat(gz) << ", " << Lon(gx);
                    EXPECT_EQ(p.texType, 1u);
                    flat++;
                }
            }
            EXPECT_GT(flat, 12);
        }
    }
    EXPECT_GE(fields, 40);
    for (const MkwAirfield &a : MkwAirfields)
        for (const MkwField &f : MkwFields()) {
            if (f.code != std::string(a.runway).substr(0, 4)) continue;
            EXPECT_EQ(f.elevationFt, a.fieldFt) << f.code;
        }
}

// Places a map shows: the lowest and highest post of a box around each point.
TEST_F(SampleTerrain, TheLandLooksLikeTheMap)
{
    struct Case {
        const char *place;
        double lat, lon, halfDeg;
        float floor, ceiling, peak;  // lowest >= floor, highest <= ceiling and >= peak
        int32_t water;               // 1 every post is water, 0 none, -1 either
    } cases[] = {
        {"Pacific", 37.50, -122.85, 0.05, 0, 0, 0, 1},
        {"South bay", 37.58, -122.17, 0.02, 0, 0, 0, 1},
        {"Lake Tahoe", 39.09, -120.04, 0.05, 6225, 6225, 6225, 1},
        {"Santa Cruz Mountains", 37.20, -122.00, 0.20, 0, 3800, 2500, -1},
        {"Coast ranges north of the bay", 39.00, -122.60, 0.30, 0, 3800, 3000, 0},
        {"Sacramento Valley", 38.80, -121.70, 0.15, 0, 300, 0, 0},
        {"San Joaquin Valley", 37.70, -121.15, 0.10, 0, 300, 0, 0},
        {"Sierra foothills", 38.70, -120.80, 0.05, 1000, 5000, 0, 0},
        {"Sierra crest south", 37.60, -119.00, 0.15, 0, 10500, 9000, 0},
        {"Sierra crest by Tahoe", 38.80, -120.10, 0.10, 5000, 10500, 9000, 0},
        {"Carson Range", 39.10, -119.89, 0.03, 6235, 10500, 8000, 0},
        {"Reno basin", 39.52, -119.80, 0.04, 3900, 5000, 0, 0},
        {"Fallon basin", 39.55, -118.85, 0.05, 3900, 4500, 0, 0},
        {"Stillwater Range", 39.65, -118.15, 0.05, 3900, 8000, 6500, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        float low = 1e9f, high = -1e9f;
        int32_t water = 0, posts = 0;
        for (int32_t gz = Gz(c.lat - c.halfDeg); gz <= Gz(c.lat + c.halfDeg); gz++) {
            for (int32_t gx = Gx(c.lon - c.halfDeg); gx <= Gx(c.lon + c.halfDeg); gx++) {
                const TerrainPost &p = Post(gx, gz);
                low = std::min(low, p.loadedHeight);
                high = std::max(high, p.loadedHeight);
                water += p.texType == 0;
                posts++;
            }
        }
        EXPECT_GE(low, c.floor);
        EXPECT_LE(high, c.ceiling);
        EXPECT_GE(high, c.peak);
        if (c.water >= 0) {
            EXPECT_EQ(water, c.water ? posts : 0);
        }
    }
}

TEST_F(SampleTerrain, TwoBuildsGiveTheSameBytes)
{
    for (int32_t z = MKW_TERRAIN_Z0; z <= MKW_TERRAIN_Z1; z++) {
        for (int32_t x = MKW_TERRAIN_X0; x <= MKW_TERRAIN_X1; x++) {
            std::vector<uint8_t> again = MkwElpFile(x, z);
            std::string built = TestReadFile(ZR4_GAME_DIR "/" + MkwElpName(x, z));
            ASSERT_TRUE(built == std::string(again.begin(), again.end())) << MkwElpName(x, z);
        }
    }
}

// Its own load and release of all 60 regions, counted.
TEST(SampleTerrainMemory, AllocationsBalanceAfterAllRegionsAreReleased)
{
    int32_t allocs = MemAllocCount.load(), frees = MemFreeCount.load();
    std::string log;
    uint32_t errors = 0;
    LoadArea(log, errors);
    int32_t meshes = 0;
    for (const RegionRecord &r : regionTable) meshes += r.terrainMesh != nullptr;
    EXPECT_EQ(meshes, kRegions);
    ReleaseArea();
    EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees);
    for (const RegionRecord &r : regionTable) EXPECT_EQ(r.terrainMesh, nullptr);
}

}  // namespace
