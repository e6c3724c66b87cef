// What the scene reads of the mission through the mission's accessors: the two cloud words
// with their write-back, the area list, the mission's model list; nothing without an image;
// and a record-only object's place on the terrain.
#include <gtest/gtest.h>

#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "tests/mission/image_fixture.h"
#include "tests/support/region_fixture.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/world.h"

TEST(MissionSceneFields, NoImageGivesNothing)
{
    WorldDataFilesRec saved = WorldDataFiles;
    WorldDataFiles.missionData = nullptr;
    WorldDataFiles.missionDataSize = 0;
    WorldDataFiles.genModelList = nullptr;
    uint16_t base = 7, top = 7;
    EXPECT_EQ(MissionCloudLayers(&base, &top), 1);
    EXPECT_EQ(base, 7);
    MissionCloudLayersSet(1, 2);  // nothing to write into
    MissionAreasClear();
    EXPECT_EQ(MissionAreaAppend(0), 1);
    EXPECT_EQ(MissionAreaCount(), 0);
    EXPECT_EQ(MissionSceneryList(), nullptr);
    EXPECT_EQ(MissionModelRefList(), nullptr);
    WorldDataFiles = saved;
}

TEST(MissionSceneFields, CloudWordsReadAndWriteBack)
{
    TestImage img(0x200);
    img.Put16(MHDR_CLOUD_LOWER, 4000);
    img.Put16(MHDR_CLOUD_UPPER, 16000);
    LoadedImageScope scope(img);
    uint16_t base, top;
    ASSERT_EQ(MissionCloudLayers(&base, &top), 0);
    EXPECT_EQ(base, 4000);
    EXPECT_EQ(top, 16000);
    MissionCloudLayersSet(4500, 17000);
    ASSERT_EQ(MissionCloudLayers(&base, &top), 0);
    EXPECT_EQ(base, 4500);
    EXPECT_EQ(top, 17000);
    // An image too short for the upper word has neither.
    WorldDataFiles.missionDataSize = MHDR_CLOUD_UPPER + 1;
    EXPECT_EQ(MissionCloudLayers(&base, &top), 1);
}

TEST(MissionSceneFields, TheAreaListHoldsThirtyDistinctAreasInsideTheImage)
{
    TestImage img(0x1000);
    LoadedImageScope scope(img);
    MissionAreasClear();
    EXPECT_EQ(MissionAreaAppend(0x100), 0);
    EXPECT_EQ(MissionAreaAppend(0x100), 0);  // listed already
    EXPECT_EQ(MissionAreaCount(), 1);
    EXPECT_EQ(MissionAreaAppend(0xFFE), 1);  // not a word inside the image
    for (uint32_t i = 1; i < MISSION_AREAS; i++) EXPECT_EQ(MissionAreaAppend(0x100 + 8 * i), 0);
    EXPECT_EQ(MissionAreaAppend(0x800), 1);  // full
    EXPECT_EQ(MissionAreaCount(), MISSION_AREAS);
    uint32_t left = 0;
    EXPECT_EQ(MissionAreaBytes(0, &left), img.b.data() + 0x100);
    EXPECT_EQ(left, 0x1000u - 0x100);
    EXPECT_EQ(MissionAreaBytes(MISSION_AREAS, &left), nullptr);
    // An area left behind by a shorter image is no longer given out.
    WorldDataFiles.missionDataSize = 0x100 + 8 * (MISSION_AREAS - 1);
    EXPECT_EQ(MissionAreaBytes(MISSION_AREAS - 1, &left), nullptr);
    EXPECT_NE(MissionAreaBytes(MISSION_AREAS - 2, &left), nullptr);
    MissionReset();  // a mission reset empties the list
    EXPECT_EQ(MissionAreaCount(), 0);
}

// A record-only object's place on the ground, as the scene asks for it at its first draw: over
// a loaded region the ground under it plus its requested height, the height taken above the
// ground; over none, the position alone, the cell left unknown for the next draw.
class MissionPlaceOnTerrain : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        DefaultTerrainCellInit();
    }
    void TearDown() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
    }
    // A record at cell (3, 5) of region (476, 254), a point inside the cell.
    static MissionObjectRecord RecordIn(int32_t regionX, int32_t regionZ, int32_t requested)
    {
        MissionObjectRecord rec{};
        rec.zoneX = (uint8_t)(regionX / 45), rec.zoneZ = (uint8_t)(regionZ / 45);
        rec.fracX = (uint32_t)((regionX % 45) * 0x2000000 + 3 * 0x400000 + 0x123456);
        rec.fracZ = (uint32_t)((regionZ % 45) * 0x2000000 + 5 * 0x400000 + 0x2ABCDE);
        rec.requestedAltitude = requested;
        rec.altitude = requested & 0x7FFFFFFF;
        return rec;
    }
};

TEST_F(MissionPlaceOnTerrain, ARecordStandsOnTheGroundOfItsCellOrWaitsForIt)
{
    RegionRecord &region = TestPlaceRegion(1, 476, 254, TestElpWithHeights([](int32_t, int32_t) { return 500.0f; }),
                                           REGION_LOADED);
    const int32_t ground = GetCellGroundHeight(RegionMeshCell(region.terrainMesh, 5 * 8 + 3), 0x123456, 0x2ABCDE);
    ASSERT_GT(ground, FeetToUnits(400));
    struct Case {
        const char *what;
        int32_t requested, altitude;
    } cases[] = {
        {"written at sea level", 0, ground},
        {"100 feet above the ground", (int32_t)(0x80000000u | (uint32_t)FeetToUnits(100)), ground + FeetToUnits(100)},
        {"100 feet above sea level, read as above the ground", FeetToUnits(100), ground + FeetToUnits(100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MissionObjectRecord rec = RecordIn(476, 254, c.requested);
        MissionObjectPlaceOnTerrain(&rec);
        EXPECT_EQ(rec.altitude, c.altitude);
        EXPECT_EQ(rec.origin[1], c.altitude);
        EXPECT_EQ(rec.worldX, ZoneToWorld((int32_t)rec.fracX, rec.zoneX));
        EXPECT_EQ(rec.worldZ, ZoneToWorld((int32_t)rec.fracZ, rec.zoneZ));
        EXPECT_EQ(rec.gridColumn, 476 * 8 + 3);
        EXPECT_EQ(rec.gridRow, 254 * 8 + 5);
        EXPECT_EQ(rec.terrainCell, 5u * 8 + 3 + 1) << "the cell's index in its region, + 1";
        EXPECT_EQ(rec.terrainCell2, 2u) << "the region's handle: its slot + 1";
    }

    // Over a region that is not loaded: placed, but no cell and the altitude unchanged.
    MissionObjectRecord away = RecordIn(478, 254, 0);
    away.altitude = 1234;
    MissionObjectPlaceOnTerrain(&away);
    EXPECT_EQ(away.gridColumn, 478 * 8 + 3);
    EXPECT_EQ(away.worldX, ZoneToWorld((int32_t)away.fracX, away.zoneX));
    EXPECT_EQ(away.terrainCell, 0u);
    EXPECT_EQ(away.terrainCell2, 0u);
    EXPECT_EQ(away.altitude, 1234);
    MissionObjectPlaceOnTerrain(nullptr);  // nothing to place
}
