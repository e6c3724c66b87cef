// Region names and folders: names at the meridians and the equator, the blocks of 15, 5 and
// 1 degrees, the region paths with and without the resolution folder, the sample world's
// start regions, geo-texture tile paths with the map view's images, and cut text.
#include <gtest/gtest.h>

#include <string>

#include "gfx/cockpitdraw.h"
#include "world/regionname.h"

namespace {

std::string Name(int32_t x, int32_t z)
{
    char b[REGION_NAME_BYTES];
    char *end = MakeRegionName(b, sizeof b, x, z);
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(end - b, 8);
    return b;
}

std::string Path(int32_t x, int32_t z, int32_t resolution)
{
    char b[REGION_PATH_BYTES];
    MakeRegionPath(b, sizeof b, x, z, resolution);
    return b;
}

std::string Block(int32_t x, int32_t z, int32_t n)
{
    char b[32];
    FormatLonLatBlock(b, sizeof b, x, z, n);
    return b;
}

TEST(RegionName, NamesAtTheMeridiansAndTheEquator)
{
    struct Case {
        int32_t x, z;
        const char *name;
    } cases[] = {
        {0, 180, "E000N00A"},   {719, 179, "W001S01D"}, {718, 178, "W001S01A"}, {360, 180, "W180N00A"},
        {361, 181, "W180N00D"}, {359, 0, "E179S90B"},   {1, 359, "E000N89D"},   {12, 270, "E006N45A"},
        {475, 255, "W123N37D"}, {480, 257, "W120N38C"}, {477, 257, "W122N38D"}, {482, 258, "W119N39A"},
    };
    for (const Case &c : cases) EXPECT_EQ(Name(c.x, c.z), c.name) << c.x << ", " << c.z;
}

TEST(RegionName, RowsEitherSideOfTheEquator)
{
    // A one-degree square is named by its south-west corner.
    EXPECT_EQ(Name(0, 178).substr(4, 3), "S01");
    EXPECT_EQ(Name(0, 179).substr(4, 3), "S01");
    EXPECT_EQ(Name(0, 180).substr(4, 3), "N00");
    EXPECT_EQ(Name(0, 181).substr(4, 3), "N00");
}

TEST(RegionName, BlocksOfFifteenFiveAndOneDegrees)
{
    struct Case {
        int32_t x, z, n;
        const char *block;
    } cases[] = {
        // A west block counts its degrees from the whole degrees of the region's east edge.
        {709, 270, 5, "W010N45"}, {710, 270, 5, "W005N45"}, {711, 270, 5, "W005N45"},
        {709, 270, 1, "W006N45"}, {475, 255, 15, "W135N30"}, {475, 255, 5, "W125N35"},
        {480, 257, 15, "W120N30"}, {480, 257, 5, "W120N35"}, {482, 258, 5, "W120N35"},
        {12, 270, 15, "E000N45"}, {12, 270, 5, "E005N45"}, {12, 170, 5, "E005S05"},
        {12, 169, 5, "E005S10"}, {12, 179, 15, "E000S15"},
    };
    for (const Case &c : cases) EXPECT_EQ(Block(c.x, c.z, c.n), c.block) << c.x << ", " << c.z << ", " << c.n;
}

TEST(RegionName, PathsWithAndWithoutTheResolutionFolder)
{
    EXPECT_EQ(Path(12, 270, 0), "E000\\N45\\E005N45\\E006N45\\RES1\\E006N45A");
    EXPECT_EQ(Path(12, 270, -1), "E000\\N45\\E005N45\\E006N45\\E006N45A");
    EXPECT_EQ(Path(12, 270, 2), "E000\\N45\\E005N45\\E006N45\\RES3\\E006N45A");
    // The start regions of the sample world.
    EXPECT_EQ(Path(475, 255, 0), "W135\\N30\\W125N35\\W123N37\\RES1\\W123N37D");
    EXPECT_EQ(Path(480, 257, 0), "W120\\N30\\W120N35\\W120N38\\RES1\\W120N38C");
    EXPECT_EQ(Path(482, 258, 0), "W120\\N30\\W120N35\\W119N39\\RES1\\W119N39A");
    EXPECT_EQ(Path(477, 257, 0), "W135\\N30\\W125N35\\W122N38\\RES1\\W122N38D");
}

TEST(RegionName, GeoTexturePathsAndTheMapImages)
{
    MapViewFlagsRec saved = MapViewFlags;
    struct Case {
        MapViewFlagsRec flags;
        int32_t level, tileX, tileZ;
        const char *path;
    } cases[] = {
        {{0, 0, 0}, 1, 3, 7, "W135\\N30\\W125N35\\W123N37\\GEOTEX2\\GEO03_07"},
        {{0, 0, 0}, 3, 12, 5, "W135\\N30\\W125N35\\W123N37\\GEOTEX4\\GEO12_05"},
        {{1, 1, 0}, 3, 12, 5, "W135\\N30\\W125N35\\W123N37\\GEOMAP4\\GEO12_05"},
        {{1, 0, 0}, 3, 12, 5, "W135\\N30\\W125N35\\W123N37\\GEOTEX4\\GEO12_05"},  // map without images
        {{1, 1, 0}, 2, 0, 123, "W135\\N30\\W125N35\\W123N37\\GEOTEX3\\GEO00_123"}, // only level 3 has map images
    };
    for (const Case &c : cases) {
        MapViewFlags = c.flags;
        char b[REGION_PATH_BYTES];
        MakeGeoTexPath(b, sizeof b, 475, 255, c.level, c.tileX, c.tileZ);
        EXPECT_STREQ(b, c.path);
    }
    MapViewFlags = saved;
}

TEST(RegionName, TextIsCutToTheBuffer)
{
    char b[5] = {'x', 'x', 'x', 'x', 'x'};
    char *end = MakeRegionName(b, sizeof b, 475, 255);
    EXPECT_STREQ(b, "W123");
    EXPECT_EQ(end, b + 4);
}

}  // namespace
