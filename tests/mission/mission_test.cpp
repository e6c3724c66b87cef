// What the scene reads of the mission through the mission's accessors: the two cloud words
// with their write-back, the area list, the mission's model list; nothing without an image.
#include <gtest/gtest.h>

#include "mission/mission.h"
#include "tests/mission/image_fixture.h"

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
