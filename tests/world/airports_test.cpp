// Runways and airports: names, midpoints, layouts, designations, lights, the airfield test,
// hostile airport files, links and the sample world's fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "gfx/viewparams.h"
#include "core/worldpos.h"
#include "sim/mobj.h"
#include "tests/support/region_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_airfields.h"
#include "tools/mkworld/mkw_runways.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/airports.h"
#include "world/loader.h"
#include "world/region.h"
#include "world/streaming.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/world.h"

namespace {

// Degrees become thousandths of an arc second, 3,600,000 to the degree, so 37.25 gives
// 134,100,000. A full circle of 1,296,000,000 still fits a signed 32-bit word. Rounding rather
// than truncating keeps a decimal such as 37.6066 from landing one unit low.
int32_t Mas(double degrees) { return (int32_t)std::lround(degrees * 3600000.0); }

// A runway file of the given records (name, end 1 lat/lon, end 2 lat/lon in degrees).
struct RunwaySpec {
    // At most 12 characters reach the file. A shorter name is followed by zero bytes, while one
    // that fills the field has no terminator.
    const char *name;
    double lat1, lon1, lat2, lon2;
    uint32_t link = 0;
};
// The image is a four-byte header, the records and one zero record that marks the end. The header
// stays zero here, although the sample writer puts the runway count there, so these tests also
// show that the walk does not depend on it.
std::vector<uint8_t> RunwayFile(const std::vector<RunwaySpec> &runways)
{
    std::vector<uint8_t> b(4, 0);
    for (const RunwaySpec &r : runways) {
        uint8_t rec[RUNWAY_RECORD_BYTES] = {};
        std::memcpy(rec, r.name, std::min(std::strlen(r.name), (size_t)12));
        // The four coordinates go in as one block at bytes 12 to 27, in the order latitude,
        // longitude, latitude, longitude. The link word sits apart at byte 40, and the bytes
        // between stay zero.
        const int32_t v[4] = {Mas(r.lat1), Mas(r.lon1), Mas(r.lat2), Mas(r.lon2)};
        std::memcpy(rec + 12, v, sizeof v);
        std::memcpy(rec + 40, &r.link, 4);
        b.insert(b.end(), rec, rec + sizeof rec);
    }
    b.resize(b.size() + RUNWAY_RECORD_BYTES, 0);
    return b;
}

// The flat region of the tests: open sea at 37 to 37.5 N, 123 to 122.5 W.
constexpr int32_t kSeaX = 474, kSeaZ = 254;
// A region spans 0x2000000 units each way, so half of that is its middle in both axes.
constexpr int32_t kMid = 0x1000000;  // region-local centre

// An airport given by its centre (the region's middle), heading 0 (north) and length.
AirportRecord CentreAirport(const char *name, int32_t width, int32_t length)
{
    // Before the build, end 1 holds the centre's longitude and latitude in thousandths of an arc
    // second and end2X holds the length. BuildRegionAirports replaces these with the region-local
    // positions of both ends, so a test must not read them as ends before that.
    AirportRecord a{};
    std::snprintf(a.name, sizeof a.name, "%s", name);
    a.end1X = Mas(-122.75), a.end1Z = Mas(37.25);
    a.end2X = length;
    a.heading = 0;
    a.width = width;
    return a;
}

// An .APT image holding the records back to back after their offset table.
std::vector<uint8_t> AptImage(const std::vector<AirportRecord> &airports)
{
    // The table has one word more than there are airports, and the spare zero word ends it. One
    // airport gives a table of 8 bytes with its record at offset 8; three give 16 bytes, with the
    // first record at 16.
    const size_t table = (airports.size() + 1) * 4;
    std::vector<uint8_t> b(table + airports.size() * sizeof(AirportRecord), 0);
    for (size_t i = 0; i < airports.size(); i++) {
        uint32_t at = (uint32_t)(table + i * sizeof(AirportRecord));
        std::memcpy(&b[i * 4], &at, 4);
        std::memcpy(&b[at], &airports[i], sizeof(AirportRecord));
    }
    return b;
}

// Each test starts and ends with an empty region table and no runways, and the allocation counts
// must balance in between. A test that drops a region record without freeing its memory or handing
// it to another slot therefore fails in TearDown.
class Airports : public ::testing::Test {
protected:
    int32_t allocs = 0, frees = 0;
    void SetUp() override
    {
        // Regions left by an earlier test are released before the table is wiped, since the
        // records hold the pointers to their memory. The counts are taken only after that, so
        // those releases do not enter this test's balance.
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
        DefaultTerrainCellInit();
        InitAirfieldPatchTables();
    }
    void TearDown() override
    {
        // Same order as in SetUp: free through the records first, then wipe them. The runways go
        // too before the counts are compared, as the list they came from would otherwise still be
        // held.
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        RunwaysFree();
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
    }
    // The sea region in `slot`, loaded, with the .APT image given.
    static RegionRecord &SeaRegion(int32_t slot, const std::vector<uint8_t> &apt)
    {
        // The elevation file is made once and shared by every call, since the sea region's place
        // does not change.
        static const std::vector<uint8_t> elp = MkwElpFile(kSeaX, kSeaZ);
        RegionRecord &r = TestPlaceRegion(slot, kSeaX, kSeaZ, elp, REGION_LOADED);
        // The image is copied into memory from MemAlloc because the region record owns it from
        // here on and FreeRegion releases it. The caller's vector may go away at once.
        r.airports = static_cast<uint8_t *>(MemAlloc(apt.size()));
        std::memcpy(r.airports, apt.data(), apt.size());
        r.airportsSize = (int32_t)apt.size();
        // The build runs directly on the copied image instead of through the loader, so the flag
        // that marks the airports as built has to be set by hand.
        BuildRegionAirports(&r);
        r.stateFlags |= REGION_AIRPORTS_BUILT;
        return r;
    }
    // The build works in place, so this reads the finished record out of the same image. It gives
    // null when the record does not fit in the image, which is why callers assert on it.
    static AirportRecord *Built(RegionRecord &r, int32_t index = 0)
    {
        return AirportImageRecord(r.airports, r.airportsSize, index);
    }
};

TEST(RunwayNames, MatchWhereBothEnd)
{
    // Blanks and zero bytes both end a name, so padding does not matter, but both names must end
    // at the same character. KSFO_01 is thus no match for KSFO_01R in either direction, and an
    // empty name does not match a full one.
    const struct {
        const char *runway, *airport;
        int match;
    } cases[] = {
        {"KSFO_01R", "KSFO_01R            ", 1}, {"KSFO_01R", "KSFO_01R", 1}, {"KSFO_01R    ", "KSFO_01R", 1},
        {"KSFO_01", "KSFO_01R", 0},           {"KSFO_01R", "KSFO_01", 0},  {"KSFO_01R", "KSFO_01L", 0},
        {"", "KSFO_01R", 0},
    };
    for (const auto &c : cases) {
        // The arrays are cleared and filled without a terminator, as in the files. The field sizes
        // passed to the comparison are then the only limit for a name that fills its field.
        char runway[12] = {}, airport[20] = {};
        std::memcpy(runway, c.runway, std::strlen(c.runway));
        std::memcpy(airport, c.airport, std::strlen(c.airport));
        EXPECT_EQ(RunwayNamesMatch(runway, sizeof runway, airport, sizeof airport), c.match)
            << c.runway << " / " << c.airport;
    }
    // A twelve-character name that fills its field ends at the field's end.
    EXPECT_EQ(RunwayNamesMatch("ABCDEFGHIJKL", 12, "ABCDEFGHIJKL\0", 13), 1);
}

TEST_F(Airports, MidpointsAcrossTheDateLineStayNearIt)
{
    // The first runway crosses the 180th meridian. A plain average of 179.99 and -179.99 is 0, on
    // the other side of the globe, so the midpoint has to be taken over the short way round.
    std::vector<uint8_t> file = RunwayFile({{"NZCH_02", 10.0, 179.99, 10.02, -179.99}, {"KSFO_01R", 37.6066, -122.3811, 37.6275, -122.3671}});
    RunwaysBuild(file.data(), (int32_t)file.size());
    ASSERT_EQ(RunwayCount(), 2);
    const int32_t mid = WrapDeltaToHalfRange(Mas(179.99), Mas(-179.99), 1296000000);
    EXPECT_GT(std::abs((int64_t)mid), (int64_t)Mas(179.9)) << mid;
    // Columns count half degrees eastward from Greenwich, so the date line lies between 359 and
    // 360 and either is right. Rows count half degrees from the south pole: latitude 10.01 gives
    // 100.01 times 2, row 200.
    EXPECT_TRUE(RunwayAt(0)->regionColumn == 359 || RunwayAt(0)->regionColumn == 360) << RunwayAt(0)->regionColumn;
    EXPECT_EQ(RunwayAt(0)->regionRow, 200);
    // The midpoint of 122.3741 W is 237.6259 degrees east, which doubles to 475.25, column 475.
    // Its latitude of 37.617 gives 127.617 times 2, or 255.23, row 255.
    EXPECT_EQ(RunwayAt(1)->regionColumn, 475);
    EXPECT_EQ(RunwayAt(1)->regionRow, 255);
    // An index outside the list gives null on both sides, and RunwayAirport answers the same way,
    // so callers can pass an index without checking it against the count.
    EXPECT_EQ(RunwayAt(2), nullptr);
    EXPECT_EQ(RunwayAt(-1), nullptr);
    EXPECT_EQ(RunwayAirport(7), nullptr);
}

TEST_F(Airports, TheFileIsWalkedByItsSizeAndToItsZeroWord)
{
    std::vector<uint8_t> file = RunwayFile({{"A_01", 37.1, -122.1, 37.2, -122.1}, {"B_01", 37.1, -122.1, 37.2, -122.1}});
    // Only whole records inside the given size count. The second record is cut after 20 bytes and
    // is dropped even though the bytes behind it exist in the vector.
    RunwaysBuild(file.data(), 4 + RUNWAY_RECORD_BYTES + 20);  // a record and a cut one
    EXPECT_EQ(RunwayCount(), 1);
    // With the full size, the walk stops at the zero record and does not count it as a third
    // runway. Each build replaces the list of the one before, as the counts 1, 2 and 0 show.
    RunwaysBuild(file.data(), (int32_t)file.size());
    EXPECT_EQ(RunwayCount(), 2);
    // Three bytes do not even hold the header word, so the result is an empty list.
    RunwaysBuild(file.data(), 3);
    EXPECT_EQ(RunwayCount(), 0);
}

TEST(AirportLayouts, ChosenByWidthAndEndDistance)
{
    // The rows sit on both sides of the limits. A width below 11,520 is small at any tested
    // distance; at 30,000 wide the kind goes from 1 to 2 at a distance of 1,536,000; at 28,800
    // wide the layout turns from large to full at 2,112,000.
    const struct {
        int32_t width, distance;
        AirportLayout layout;
        uint8_t kind;
    } cases[] = {
        {20000, 1000000, LAYOUT_MEDIUM, 0}, {30000, 1000000, LAYOUT_LARGE, 1}, {30000, 864000, LAYOUT_LARGE, 1},
        {30000, 1535999, LAYOUT_LARGE, 1},  {30000, 1536000, LAYOUT_LARGE, 2}, {28800, 800000, LAYOUT_MEDIUM, 0},
        {28800, 2111999, LAYOUT_LARGE, 2},  {28800, 2112000, LAYOUT_FULL, 3},  {11519, 3000000, LAYOUT_SMALL, 0},
        {11520, 100000, LAYOUT_MEDIUM, 0},
    };
    for (const auto &c : cases) {
        // The start value is none of the expected kinds, so a layout that leaves the kind
        // unwritten shows up, including where 0 is expected.
        uint8_t kind = 0xEE;
        EXPECT_EQ(AirportLayoutFor(c.width, c.distance, &kind), c.layout) << c.width << ", " << c.distance;
        EXPECT_EQ(kind, c.kind) << c.width << ", " << c.distance;
    }
    // The templates: 10, 14, 32 and 40 records; end 2 mirrors end 1.
    const int32_t counts[] = {10, 14, 32, 40};
    // The loop depends on the layouts being numbered from small to full in the order of the
    // counts. A template ends at the entry whose l0 is -1, so no real entry may use that value.
    for (int l = LAYOUT_SMALL; l <= LAYOUT_FULL; l++) {
        const AirportPatchEntry *t = AirportLayoutTable((AirportLayout)l);
        int32_t n = 0;
        while (t[n].l0 != -1) n++;
        EXPECT_EQ(n, counts[l]) << l;
        for (int32_t i = 0; i < n / 2; i++) {
            // The second half of a template repeats the first half in the same order for end 2.
            // Entry i therefore pairs with i + n / 2: in the small layout of 10, entry 0 with
            // entry 5.
            const AirportPatchEntry &a = t[i], &b = t[i + n / 2];
            EXPECT_EQ(b.quad, a.quad + AIRPORT_END2_QUADS);
            EXPECT_EQ(b.a0, -a.a0);
            EXPECT_EQ(b.refX, 28);
            // How l0 is mirrored depends on the kind. Kind 3 keeps it, kinds from 9 on take end
            // 1's l1, and the others change its sign. An entry added to end 1 needs its partner to
            // follow the same rule.
            if (a.kind == 3) EXPECT_EQ(b.l0, a.l0);
            else if (a.kind >= 9) EXPECT_EQ(b.l0, a.l1) << a.quad;
            else EXPECT_EQ(b.l0, -a.l0) << a.quad;
        }
    }
    // The same quad appears in two layouts at different entries and with different distances,
    // 6,528 in the full layout and 2,880 in the large one, so a distance cannot be looked up by
    // quad alone.
    EXPECT_EQ(AirportLayoutTable(LAYOUT_FULL)[12].quad, 928);
    EXPECT_EQ(AirportLayoutTable(LAYOUT_FULL)[12].l0, 6528);
    EXPECT_EQ(AirportLayoutTable(LAYOUT_LARGE)[10].quad, 928);
    EXPECT_EQ(AirportLayoutTable(LAYOUT_LARGE)[10].l0, 2880);
}

TEST_F(Airports, BuiltLayoutsStoreTheirKindAndHideTheSmallLayoutsMissingQuads)
{
    const struct {
        int32_t width, length;
        uint8_t kind;
        bool smallLayout;
    } cases[] = {{20000, 1000000, 0, false}, {30000, 1000000, 1, false}, {30000, 1600000, 2, false},
                 {30000, 2200000, 3, false}, {28800, 800000, 0, false},  {10000, 1000000, 0, true}};
    for (const auto &c : cases) {
        AirportRecord a = CentreAirport("TEST_01", c.width, c.length);
        // A first glyph other than zero asks for the glyph pair at both ends. Without it, quads
        // 460, 512, 1604 and 1656 would be hidden in the bigger layouts as well, and the check
        // below could not single out the small one.
        a.designation1[0] = 1, a.designation2[0] = 1;
        RegionRecord &r = SeaRegion(0, AptImage({a}));
        AirportRecord *b = Built(r);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->kind, c.kind) << c.width << ", " << c.length;
        for (int32_t q : {460, 512, 1604, 1656})
            EXPECT_EQ((AirportQuadAt(b, q)->flags & AIRPORT_PATCH_HIDDEN) != 0, c.smallLayout) << q;
        // The length is laid out evenly about the centre along north. For 1,000,000 the ends are
        // at 16,277,216 and 17,277,216 around the middle of 16,777,216; the tolerance of 2 covers
        // rounding.
        EXPECT_NEAR(b->end2Z - b->end1Z, c.length, 2);
        EXPECT_NEAR(b->end1Z, kMid - c.length / 2, 2);
        EXPECT_GT(b->textureRepeat, 0.0f);
    }
}

TEST_F(Airports, TheFirstDesignationGlyphChoosesBetweenTheGlyphPairAndTheSingleGlyph)
{
    // A first glyph of 0 means a one-digit designation: quad 564 shows the single glyph, and quads
    // 460 and 512 are hidden. A first glyph of 2 turns this round.
    for (uint8_t first : {0, 2}) {
        AirportRecord a = CentreAirport("TEST_28", 30000, 1000000);
        a.designation1[0] = first, a.designation1[1] = 8, a.designation1[2] = 3;
        a.designation2[0] = 1, a.designation2[1] = 0, a.designation2[2] = 1;
        RegionRecord &r = SeaRegion(0, AptImage({a}));
        AirportRecord *b = Built(r);
        ASSERT_NE(b, nullptr);
        const bool pair = first != 0;
        EXPECT_EQ((AirportQuadAt(b, 564)->flags & AIRPORT_PATCH_HIDDEN) != 0, pair);
        EXPECT_EQ((AirportQuadAt(b, 460)->flags & AIRPORT_PATCH_HIDDEN) != 0, !pair);
        EXPECT_EQ((AirportQuadAt(b, 512)->flags & AIRPORT_PATCH_HIDDEN) != 0, !pair);
        // The texture words are written whether or not the quad is shown, so these checks hold in
        // both passes of the loop. Visibility rests on the hidden flag alone.
        EXPECT_EQ(AirportQuadAt(b, 564)->textureWord, 8);
        EXPECT_EQ(AirportQuadAt(b, 460)->textureWord, first);
        // Letters follow the digits in the texture table, 11 entries on: letter byte 3 gives 14
        // and letter byte 1 gives 12.
        EXPECT_EQ(AirportQuadAt(b, 408)->textureWord, 14) << "letter 3";
        EXPECT_EQ(AirportQuadAt(b, 1552)->textureWord, 12) << "letter 1";
        EXPECT_TRUE(AirportQuadAt(b, 1708)->flags & AIRPORT_PATCH_HIDDEN) << "end 2 has a pair";
    }
}

TEST_F(Airports, DesignationsOutsideTheSecondTableHideTheirPatch)
{
    AirportRecord a = CentreAirport("TEST_99", 30000, 1000000);
    // The first glyph is valid and not zero, so quad 512 belongs to a pair that would be shown;
    // only the second glyph of 200 can hide it. The letter byte 9 would give entry 20 and is
    // refused in the same way.
    a.designation1[0] = 3, a.designation1[1] = 200, a.designation1[2] = 9;
    const uint32_t errors = DebugInternalErrors();
    RegionRecord &r = SeaRegion(0, AptImage({a}));
    AirportRecord *b = Built(r);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(AirportQuadAt(b, 512)->flags & AIRPORT_PATCH_HIDDEN);
    EXPECT_TRUE(AirportQuadAt(b, 408)->flags & AIRPORT_PATCH_HIDDEN);
    // A refused glyph must not leave its value behind, because the texture word is an index into
    // the second texture table.
    EXPECT_LT(AirportQuadAt(b, 512)->textureWord, AIRPORT_SECOND_TEXTURES);
    EXPECT_FALSE(AirportQuadAt(b, 460)->flags & AIRPORT_PATCH_HIDDEN);
    // Each of the two bad values reports its own internal error. The count is compared with the
    // one taken before the build, since the counter runs on across tests.
    EXPECT_GE(DebugInternalErrors() - errors, 2u);
}

TEST_F(Airports, EdgeAndApproachLightsFillTheirRecordsAndEndWithTheEndWord)
{
    AirportRecord a = CentreAirport("TEST_36", 30000, 1000000);
    a.approachType1 = 11, a.approachType2 = 11;
    RegionRecord &r = SeaRegion(0, AptImage({a}));
    AirportRecord *b = Built(r);
    ASSERT_NE(b, nullptr);
    // The sea must be level at 0 here, or the expected light height of 0 further down would not
    // hold.
    EXPECT_EQ(GetModelGridHeight(r.terrainMesh, kMid, kMid), 0) << "flat sea";
    // The search for the end word is also bounded by the room in the record, so a missing end word
    // fails the count below instead of reading past the array.
    int32_t n = 0;
    while (n < AIRPORT_LIGHT_ROOM && b->lights[n].lodClass != -1) n++;
    // Approach type 11 fills 29 strings for each end: 0 to 28 belong to end 1, 29 to 57 to end 2.
    // The two runway edges follow as 58 and 59, and the end word is entry 60. The index sums below
    // rely on this order.
    EXPECT_EQ(n, 29 + 29 + 2);
    EXPECT_EQ(b->lights[60].lodClass, -1);
    EXPECT_FALSE(b->lights[0].flags & LIGHT_STRING_END2);
    EXPECT_TRUE(b->lights[29].flags & LIGHT_STRING_END2);
    // The edge rows: from 384,000 inside each end, on the edge lines, 18 lights each.
    const int32_t edge = (30000 + 0x700) / 2;
    for (int32_t e = 58; e < 60; e++) {
        const LightString &s = b->lights[e];
        SCOPED_TRACE(e);
        EXPECT_EQ(s.count, 18);
        EXPECT_NEAR(s.a[2], b->end1Z + 384000, 4);
        EXPECT_NEAR(s.b[2], b->end2Z - 384000, 4);
        EXPECT_NEAR(s.a[0], s.b[0], 2) << "one edge line";
        EXPECT_NEAR(std::abs(s.a[0] - b->end1X), edge, 2);
        EXPECT_EQ(s.a[1], 0);
    }
    // Exactly one of the two rows may lie east of the centre line. Two rows on the same edge would
    // pass the distance check in the loop, since that takes the absolute value.
    EXPECT_NE(b->lights[58].a[0] > b->end1X, b->lights[59].a[0] > b->end1X) << "both edges";
    // An approach row of end 2 (R6, to 460,800 before the threshold) lies beyond end 2.
    EXPECT_GT(b->lights[29 + 17].b[2], b->end2Z + 460000);
    EXPECT_LT(b->lights[17].b[2], b->end1Z - 460000);
}

// A file's runway far longer than its region gives edge strings of at most a region's diagonal
// of lights, so a frame never draws hundreds of thousands of them.
TEST_F(Airports, AWildRunwayLengthKeepsItsEdgeStringsWithinARegion)
{
    // This length is about 60 times a region's side of 33,554,432 units, yet half of it added to
    // the centre still fits a signed 32-bit position.
    AirportRecord a = CentreAirport("WILD_36", 30000, 2000000000);
    RegionRecord &r = SeaRegion(0, AptImage({a}));
    AirportRecord *b = Built(r);
    ASSERT_NE(b, nullptr);
    int32_t n = 0;
    while (n < AIRPORT_LIGHT_ROOM && b->lights[n].lodClass != -1) n++;
    // The edge strings are the last two before the end word. The assertion also keeps n - 2 from
    // going negative when it is used as an index.
    ASSERT_GE(n, 2);
    for (int32_t e = n - 2; e < n; e++) {
        EXPECT_GT(b->lights[e].count, 0) << e;
        EXPECT_LE(b->lights[e].count, AIRPORT_STRING_LIGHTS_MOST) << e;
    }
}

TEST_F(Airports, ThePointOnAQuadEdgeIsNotOnTheAirfield)
{
    AirportRecord a = CentreAirport("TEST_18", 30000, 1000000);
    RegionRecord &r = SeaRegion(0, AptImage({a}));
    AirportRecord *b = Built(r);
    ASSERT_NE(b, nullptr);
    // The east edge of the ground quad, in true east-west offsets.
    const int32_t mid = (b->end1X + b->end2X) / 2;
    // The scale is fixed point with 16 fraction bits, and 0x8000 rounds the product to nearest. An
    // offset of 1,000 with a scale of 1.5 (0x18000) gives 1,500. The product needs 64 bits, as
    // 32,768 times 65,536 already overflows 32.
    const uint32_t inverse = AirportInverseScaleAt(kSeaZ, kMid);
    const int32_t cornerX = b->quads[0].corners[1][0];
    const int32_t edgeX = (int32_t)(mid + ((((int64_t)cornerX - mid) * inverse + 0x8000) >> 16));
    // Corner 1 of quad 0 and corner 0 of quad 22 share their east-west position, so the edge runs
    // straight north and edgeX also holds at the middle latitude where the points are tested.
    ASSERT_EQ(b->quads[0].corners[1][0], b->quads[22].corners[0][0]) << "a north-south edge";
    MOBJ obj{};
    // A zone is 45 regions wide, and a region is 8 grid cells, each 2^22 units, so a zone has 360
    // cells. Region 474 is zone 10, remainder 24; its centre falls in cell 3,600 + 192 + 4 =
    // 3,796, which equals 474 * 8 + 4.
    const uint8_t zoneX = (uint8_t)(kSeaX / 45), zoneZ = (uint8_t)(kSeaZ / 45);
    auto at = [&](int32_t x, int32_t z) {
        obj.positionX = (uint32_t)((kSeaX % 45) * 0x2000000 + x);
        obj.positionZ = (uint32_t)((kSeaZ % 45) * 0x2000000 + z);
        obj.gridCellX = (uint16_t)(zoneX * 360 + (obj.positionX >> 22));
        obj.gridCellZ = (uint16_t)(zoneZ * 360 + (obj.positionZ >> 22));
        // The flag is set before the query, so a false answer proves that FindGroundPolygon clears
        // it and does not merely leave it alone.
        obj.Flags4 = FLAGS4_ON_SURFACE_POLYGON;
        FindGroundPolygon(&obj);
        return (obj.Flags4 & FLAGS4_ON_SURFACE_POLYGON) != 0;
    };
    EXPECT_TRUE(at(kMid, kMid));
    // One unit decides the matter: the point just west of the edge is on the airfield, and the
    // edge itself already counts as outside.
    EXPECT_TRUE(at(edgeX - 1, kMid));
    EXPECT_FALSE(at(edgeX, kMid));
    EXPECT_FALSE(at(edgeX + 1, kMid));
    EXPECT_FALSE(at(kMid, b->end2Z + 120000)) << "past the threshold area";
    EXPECT_TRUE(at(kMid, b->end2Z + 110000));
}

// Hostile images: each offset and its whole record must lie inside the image.
TEST_F(Airports, ACellWithoutARoadListHasNoStripSurface)
{
    // No region file attaches road lists: the query finds no strip and the ground stays the
    // terrain's.
    static const std::vector<uint8_t> elp = MkwElpFile(kSeaX, kSeaZ);
    TestPlaceRegion(0, kSeaX, kSeaZ, elp, REGION_LOADED);
    // Cells are numbered across the whole world, 8 to a region, so this is column 3, row 4 of the
    // sea region.
    TerrainCell *cell = GetTerrainCellPtr(kSeaX * 8 + 3, kSeaZ * 8 + 4);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->roadList, 0u);
    // An arbitrary start value shows that the query leaves the caller's height untouched when it
    // returns 0. Callers can thus pass in the terrain's height and keep it.
    int32_t height = 12345;
    EXPECT_EQ(StripSurfaceHeight(cell, 0x200000, 0x200000, &height), 0);
    EXPECT_EQ(height, 12345);
}

TEST_F(Airports, HostileAirportFilesAreSkippedWithAnErrorLine)
{
    std::string logDir = TestTempDir("airports") + "/";
    DebugLogStart(logDir.c_str());
    const AirportRecord good = CentreAirport("GOOD_01", 20000, 900000);
    std::vector<uint8_t> valid = AptImage({good});
    // The words go into a zeroed buffer of exactly the given size, and a word that does not fit
    // whole is left out. The first image, one word in 2 bytes, therefore comes out as two zero
    // bytes.
    auto words = [](std::initializer_list<uint32_t> w, size_t bytes) {
        std::vector<uint8_t> b(bytes, 0);
        size_t i = 0;
        for (uint32_t v : w) {
            if (i + 4 <= bytes) std::memcpy(&b[i], &v, 4);
            i += 4;
        }
        return b;
    };
    std::vector<uint8_t> pastEnd = valid;
    // The second offset itself lies inside the image, but the record would need far more than the
    // hundred or so bytes left there. Testing only the start of a record would let it through.
    uint32_t second = (uint32_t)valid.size() - 100;
    pastEnd.insert(pastEnd.begin() + 4, 4, 0);  // the table grows by one word: offsets move
    // The inserted word makes the table two offsets and an end word, 12 bytes, so the good record
    // has moved from 8 to 12 and its offset must say so.
    uint32_t first = 12;
    std::memcpy(&pastEnd[0], &first, 4);
    std::memcpy(&pastEnd[4], &second, 4);
    const std::vector<std::vector<uint8_t>> images = {
        words({4}, 2),                       // shorter than a word
        words({4, 0}, 8),                    // a record past the image
        words({0xFFFFFFF0u, 0x7FFFFFFFu}, 64),  // huge offsets, no end word
        words({8, 8, 8, 8}, 16),             // a table that runs to the image's end
        words({6, 0}, 6000),                 // off a word boundary
        pastEnd,                             // one good record, one reaching past the end
    };
    for (size_t i = 0; i < images.size(); i++) {
        SCOPED_TRACE(i);
        RegionRecord &r = SeaRegion(0, images[i]);
        // Even a table without an end word must stop at the image's end; the 16-byte image of four
        // offsets has room for no more than four.
        EXPECT_LE(AirportImageCount(r.airports, r.airportsSize), 4);
        FreeRegion(&r);
    }
    std::string log = TestReadFile(logDir + "debug.txt");
    EXPECT_NE(log.find("does not fit in W135\\N30\\W125N35\\W123N37\\W123N37A.APT"), std::string::npos) << log;
    // The count includes the record that does not fit, so a loop over the count must still check
    // each record for null. One bad record does not cost the airport its valid neighbour.
    RegionRecord &r = SeaRegion(0, pastEnd);
    ASSERT_EQ(AirportImageCount(r.airports, r.airportsSize), 2);
    EXPECT_NE(AirportImageRecord(r.airports, r.airportsSize, 0), nullptr);
    EXPECT_EQ(AirportImageRecord(r.airports, r.airportsSize, 1), nullptr);
    EXPECT_EQ(AirportImageRecord(r.airports, r.airportsSize, 0)->kind, 0);
    SimLogSetOutputs(0);
}

TEST_F(Airports, LinksFollowTheNearSlotsAndNeverOutliveTheirRegion)
{
    // All three runways share one place, so only the names can tell them apart. TEST_01 is the
    // start of TEST_01R, and the image below lists the longer name first, so a match on the
    // beginning would link the wrong airport.
    std::vector<uint8_t> file = RunwayFile({{"TEST_01", 37.24, -122.75, 37.26, -122.75},
                                            {"TEST_01R", 37.24, -122.75, 37.26, -122.75},
                                            {"TEST_02", 37.24, -122.75, 37.26, -122.75, RUNWAY_NEVER_LINKED}});
    RunwaysBuild(file.data(), (int32_t)file.size());
    RegionRecord &r = SeaRegion(1, AptImage({CentreAirport("TEST_01R", 20000, 900000),
                                              CentreAirport("TEST_02", 20000, 900000), CentreAirport("TEST_01", 20000, 900000)}));
    LinkRunwaysToAirports();
    ASSERT_NE(RunwayAirport(0), nullptr);
    EXPECT_STREQ(RunwayAirport(0)->name, "TEST_01");
    EXPECT_STREQ(RunwayAirport(1)->name, "TEST_01R");
    EXPECT_EQ(RunwayAirport(2), nullptr) << "never linked";
    EXPECT_EQ(RunwayAt(2)->link, RUNWAY_NEVER_LINKED);
    // Out of slots 0 to 3: the window's move clears the links.
    regionTable[6] = r;
    r = RegionRecord{};
    RunwayLinksKeepNearSlots();
    EXPECT_EQ(RunwayAirport(0), nullptr);
    EXPECT_EQ(RunwayAirport(1), nullptr);
    // Linking again must not bring the links back: the region is still loaded in slot 6, but only
    // slots 0 to 3 are searched.
    LinkRunwaysToAirports();
    EXPECT_EQ(RunwayAirport(0), nullptr) << "slot 6 answers no runway";
    // Back in slot 2, linked, then released.
    regionTable[2] = regionTable[6];
    regionTable[6] = RegionRecord{};
    LinkRunwaysToAirports();
    ASSERT_NE(RunwayAirport(1), nullptr);
    // Releasing a region must also clear the links into it, because they refer to records inside
    // the image being freed. A cleared link reads as 0, which is distinct from the mark for a
    // runway that is not to be linked.
    FreeRegion(&regionTable[2]);
    EXPECT_EQ(RunwayAirport(0), nullptr);
    EXPECT_EQ(RunwayAirport(1), nullptr);
    EXPECT_EQ(RunwayAt(0)->link, 0u);
}

// ---- The sample world -----------------------------------------------------------------------------
class AirportsSample : public Airports {
protected:
    std::string logDir;
    TcpControl *loaderBefore = nullptr;
    void SetUp() override
    {
        Airports::SetUp();
        logDir = TestTempDir("airportsample") + "/";
        DebugLogStart(logDir.c_str());
        AppPathSet(ZR4_GAME_DIR "/");
        // The loader control is put aside before anything here can fail, because TearDown runs
        // even after a failed assertion in SetUp and restores whatever was saved.
        loaderBefore = SimTcpControl;
        SimTcpControl = nullptr;
        // The blend is a quarter of the excess over 1, here 0.0215, and the scale factor has to be
        // updated after it changes. Field heights are later compared using that factor.
        g_simConfig.elevBlend = (1.086f - 1.0f) / 4.0f;
        UpdateElevScaleFactor();
        std::vector<uint8_t> file = MkwRunwayFile();
        std::string onDisk = TestReadFile(ZR4_GAME_DIR "/simdata/ZR4RWYS.DAT");
        ASSERT_EQ(std::string(file.begin(), file.end()), onDisk) << "the game tree holds the writer's file";
        RunwaysBuild(file.data(), (int32_t)file.size());
    }
    void TearDown() override
    {
        // The base class releases the regions and checks the balance first, while the settings
        // they were loaded under still hold; the loader control and the path are put back
        // afterwards.
        Airports::TearDown();
        SimTcpControl = loaderBefore;
        AppPathSet("");
        SimLogSetOutputs(0);
    }
    // Bit 0 of the slot steps east and bit 1 steps north, so slot 0 holds the requested region and
    // slot 3 its north-east neighbour. A failed assertion only leaves this helper, so the calling
    // test has to check the region's state itself.
    void LoadAround(int32_t x, int32_t z)
    {
        for (int32_t slot = 0; slot < 4; slot++) {
            int32_t rx = x + (slot & 1), rz = z + (slot >> 1);
            regionTable[slot].regionX = (int16_t)rx, regionTable[slot].regionZ = (int16_t)rz;
            ASSERT_EQ(LoadRegionFiles(slot, rx, rz, 0), 0);
        }
    }
};

TEST_F(AirportsSample, TheRunwayFileHoldsTheMenusRunwaysAtTheirIndices)
{
    // The highest index looked up below is 0xBC, or 188, so the list needs at least 189 entries
    // before any of them is read.
    ASSERT_GE(RunwayCount(), 189);
    const struct {
        int32_t index;
        const char *name;
    } cases[] = {{0x68, "KSFO_01R"}, {0xA3, "KTVL_18"}, {0xBC, "KNFL_13R"}, {0x47, "KSAC_02"}};
    // A name may fill its 12 bytes without a terminator, so its length is measured with that
    // limit.
    for (const auto &c : cases) EXPECT_EQ(std::string(RunwayAt(c.index)->name, strnlen(RunwayAt(c.index)->name, 12)), c.name);
    for (int32_t i = 0; i < RunwayCount(); i++) {
        const RunwayRecord *r = RunwayAt(i);
        EXPECT_NE(r->name[0], '\0') << i;
        EXPECT_NE(r->end1Lat, r->end2Lat) << r->name;
    }
}

TEST_F(AirportsSample, TheFourFieldsLinkAndLieOnTheirFlatGround)
{
    const struct {
        int32_t index;
        const char *runway;
        int32_t x, z;  // the region of its midpoint
    } fields[] = {{104, "KSFO_01R", 475, 255}, {163, "KTVL_18", 480, 257}, {71, "KSAC_02", 477, 257}, {188, "KNFL_13R", 482, 258}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.runway);
        const MkwAirfield *field = nullptr;
        // The field's own table gives its elevation and thresholds independently of the airport
        // record, which lets the checks below compare the record with its source.
        for (const MkwAirfield &a : MkwAirfields)
            if (std::string(a.runway) == f.runway) field = &a;
        ASSERT_NE(field, nullptr);
        LoadAround(f.x, f.z);
        RegionRecord &r = regionTable[0];
        ASSERT_TRUE(r.stateFlags.load() & REGION_AIRPORTS_BUILT);
        LinkRunwaysToAirports();
        AirportRecord *a = RunwayAirport(f.index);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::string(a->name, strnlen(a->name, sizeof a->name)), f.runway);
        const int32_t mid = (a->end1X + a->end2X) / 2;
        const uint32_t inverse = AirportInverseScaleAt(f.z, (a->end1Z + a->end2Z) / 2);
        // Stored east-west offsets are scaled back about the airport's centre, as in the edge test
        // above. Comparing a raw corner with the terrain or the region's bounds would use the
        // wrong place for anything off the centre line.
        auto trueX = [&](int32_t x) { return (int32_t)(mid + ((((int64_t)x - mid) * inverse + 0x8000) >> 16)); };
        const float fieldUnits = field->fieldFt * TerrainElevScale.factor;
        // Every airport of the field in its region (San Francisco's 01L too, given by its centre).
        for (int32_t k = 0, n = AirportImageCount(r.airports, r.airportsSize); k < n; k++) {
            AirportRecord *o = AirportImageRecord(r.airports, r.airportsSize, k);
            ASSERT_NE(o, nullptr);
            // The first four characters name the field, so KSFO_01L is checked along with KSFO_01R
            // while other fields in the region are passed over.
            if (std::strncmp(o->name, f.runway, 4) != 0) continue;  // another field's
            const int32_t oMid = (o->end1X + o->end2X) / 2;
            for (int e = 0; e < 2; e++) {
                int32_t x = (int32_t)(oMid + ((((int64_t)(e ? o->end2X : o->end1X) - oMid) * inverse + 0x8000) >> 16));
                // The elevation in feet times the factor gives height units, so a tolerance of one
                // factor allows one foot of difference.
                EXPECT_NEAR(GetModelGridHeight(r.terrainMesh, x, e ? o->end2Z : o->end1Z), fieldUnits,
                            TerrainElevScale.factor)
                    << o->name << " end " << e;
            }
            // The two distances are added so that the check serves any heading without a square
            // root; the sum is never less than the true length.
            EXPECT_GT(std::abs(o->end2Z - o->end1Z) + std::abs(o->end2X - o->end1X), 1000000) << o->name;
        }
        // Every patch corner and light point inside the region; the main surface at the field.
        for (int32_t q = 0; q < AIRPORT_PATCH_QUADS; q++)
            for (const int32_t *c : a->quads[q].corners) {
                if (!c[0] && !c[2]) continue;  // a quad the layout does not lay out
                EXPECT_TRUE(trueX(c[0]) >= 0 && trueX(c[0]) < 0x2000000 && c[2] >= 0 && c[2] < 0x2000000) << q;
            }
        for (const int32_t *c : AirportQuadAt(a, 148)->corners) EXPECT_NEAR(c[1], fieldUnits, TerrainElevScale.factor);
        int32_t n = 0;
        for (; a->lights[n].lodClass != -1; n++)
            for (const int32_t *p : {a->lights[n].a, a->lights[n].b})
                EXPECT_TRUE(trueX(p[0]) >= 0 && trueX(p[0]) < 0x2000000 && p[2] >= 0 && p[2] < 0x2000000) << n;
        // Two strings would be the runway's edges alone, so more than two means that approach
        // lights were laid out as well.
        EXPECT_GT(n, 2);
        // The ends where a start puts the player are the field's own thresholds (within 3 m),
        // not the record's east-west distances (over 100 m east of San Francisco's).
        for (int e = 0; e < 2; e++) {
            double lon = 0, lat = 0;
            // The conversion to longitude takes a zone and an offset within it, so the region's
            // place inside the zone is added first: region 475 is zone 10, remainder 25.
            const int32_t x = (f.x % 45) * 0x2000000 + AirportEndOffsetX(a, f.z, e);
            ZoneToLongitudeD((uint8_t)(f.x / 45), x, &lon);
            ZoneToLatitudeD((uint8_t)(f.z / 45), (f.z % 45) * 0x2000000 + (e ? a->end2Z : a->end1Z), &lat);
            const MkwLatLon &want = e ? field->end2 : field->end1;
            // Metres for one thousandth of an arc second of latitude, about 0.0309. A degree of
            // longitude shrinks with the cosine of the latitude, hence the extra factor in the
            // east-west check.
            const double m = 111120.0 / 3600000.0;
            EXPECT_NEAR((lon / 3600000.0 - want.lon) * std::cos(want.lat * M_PI / 180) * 111120.0, 0.0, 3.0) << "end " << e;
            EXPECT_NEAR(lat * m - want.lat * 111120.0, 0.0, 3.0) << "end " << e;
        }
        // On the runway, and not a kilometre beside it.
        MOBJ obj{};
        auto onField = [&](double lat, double lon) {
            uint8_t zx, zz;
            int32_t ox, oz;
            LatitudeDegToZone(lat, &zz, &oz);
            LongitudeDegToZone(lon, &zx, &ox);
            obj.positionX = (uint32_t)ox, obj.positionZ = (uint32_t)oz;
            obj.gridCellX = (uint16_t)(zx * 360 + (ox >> 22)), obj.gridCellZ = (uint16_t)(zz * 360 + (oz >> 22));
            // The flag starts cleared here, the reverse of the edge test, so a true answer proves
            // that the query sets it.
            obj.Flags4 = 0;
            FindGroundPolygon(&obj);
            return (obj.Flags4 & FLAGS4_ON_SURFACE_POLYGON) != 0;
        };
        const double lat = (field->end1.lat + field->end2.lat) / 2, lon = (field->end1.lon + field->end2.lon) / 2;
        // One kilometre in degrees of latitude, 0.009. For the point due east it is divided by the
        // cosine, since a degree of longitude is shorter there.
        const double km = 1.0 / 111.12;
        EXPECT_TRUE(onField(lat, lon));
        EXPECT_TRUE(onField(field->end1.lat * 0.9 + field->end2.lat * 0.1, field->end1.lon * 0.9 + field->end2.lon * 0.1));
        EXPECT_FALSE(onField(lat, lon + km / std::cos(lat * M_PI / 180)));
        EXPECT_FALSE(onField(lat + km, lon - km));
        // The regions go before the next field is loaded into the same four slots, and the release
        // has to take the runway's link with it.
        FreeRegionMemory();
        for (RegionRecord &g : regionTable) g = RegionRecord{};
        EXPECT_EQ(RunwayAirport(f.index), nullptr) << "released";
    }
}

// The window that follows the eye loads the field's region on this thread and links its
// runway; once the eye has gone far enough that the region left the window, no link is left.
TEST_F(AirportsSample, TheStreamingWindowLinksAndUnlinksTheRunways)
{
    // This test changes global view, window and streaming state that the fixture does not restore,
    // so it is saved here and put back at the end.
    const RegionWindowRec window = RegionWindow;
    const ViewParams view = g_viewParams;
    const ViewCoreParams core = g_viewCore;
    const int32_t extent = g_simConfig.simTerrainExtent, streaming[2] = {SceneryStreamingOn[0], SceneryStreamingOn[1]};
    SceneryStreamingOn[0] = SceneryStreamingOn[1] = 0;
    SceneryWindowCalls calls = SceneryWindowCallsDefault;
    // The window update also calls into scenery, object and mission code. These calls are replaced
    // with empty ones so that only the regions and their links are exercised.
    calls.UpdateGeoTextureLists = [] { return 0; };
    calls.ObjectsReseatOnTerrain = calls.MissionBindSnObjects = calls.MissionPlaceObject = calls.ToneCue10 = [] {};
    g_sceneryWindowCalls = calls;
    SetRegionWindow(1);
    RegionWindowRefresh = {0, 2};
    auto eyeAt = [](double lat, double lon) {
        LatitudeDegToZone(lat, &g_viewCore.eyeNsZone, &g_viewCore.eyeNsOffset);
        LongitudeDegToZone(lon, &g_viewCore.eyeEwZone, &g_viewCore.eyeEwOffset);
        // The eye's column is kept separately from its zone and offset, so it has to be derived
        // again whenever the eye moves. Bits 22 and up of the offset give the cell within the
        // zone's 360.
        g_viewParams.eyeColumnX = (int16_t)(g_viewCore.eyeEwZone * 360 + ((uint32_t)g_viewCore.eyeEwOffset >> 22));
        g_viewParams.eyeColumnZ = (int16_t)(g_viewCore.eyeNsZone * 360 + ((uint32_t)g_viewCore.eyeNsOffset >> 22));
        g_viewCore.eyeAltitude = FeetToUnits(2000);
        UpdateSceneryWindow();
    };
    eyeAt(37.617, -122.374);
    ASSERT_NE(RunwayAirport(MKW_RWY_KSFO_01R), nullptr);
    EXPECT_STREQ(RunwayAirport(MKW_RWY_KSFO_01R)->name, "KSFO_01R");
    EXPECT_EQ(RunwayAirport(MKW_RWY_KTVL_18), nullptr);
    RegionWindowRefresh = {0, 2};
    eyeAt(38.893, -119.995);
    EXPECT_EQ(RunwayAirport(MKW_RWY_KSFO_01R), nullptr) << "its region left the window";
    ASSERT_NE(RunwayAirport(MKW_RWY_KTVL_18), nullptr);
    EXPECT_STREQ(RunwayAirport(MKW_RWY_KTVL_18)->name, "KTVL_18");
    // From the west band of the region east of San Francisco's to its east band: the window
    // keeps its regions and loads none, but San Francisco's region leaves slots 0 to 3.
    RegionWindowRefresh = {0, 2};
    // Both eye positions lie in column 476: 121.906 W gives 476.19 and 121.594 W gives 476.81.
    // Only the half of the region changes, and with it the neighbour that shares slots 0 to 3.
    eyeAt(37.617, -121.906);
    ASSERT_NE(RunwayAirport(MKW_RWY_KSFO_01R), nullptr);
    RegionWindowRefresh = {0, 2};
    eyeAt(37.617, -121.594);
    // With no new loads, the lost link can only come from the region's change of slot, which is
    // the case this step is meant to isolate.
    EXPECT_EQ(newRegionLoads, 0);
    bool near = false;
    for (int32_t slot = 0; slot < 4; slot++) near |= regionTable[slot].regionX == 475 && regionTable[slot].regionZ == 255;
    EXPECT_FALSE(near);
    EXPECT_EQ(RunwayAirport(MKW_RWY_KSFO_01R), nullptr) << "a region outside slots 0 to 3 answers no runway";
    // Memory is released before the window and the callbacks are put back. The retired table is
    // wiped here as well, since the fixture clears only the main one.
    FreeRegionMemory();
    for (RegionRecord &r : retiredRegionTable) r = RegionRecord{};
    g_sceneryWindowCalls = SceneryWindowCallsDefault;
    RegionWindow = window;
    RegionWindowRefresh = {0, 0};
    g_viewParams = view;
    g_viewCore = core;
    g_simConfig.simTerrainExtent = extent;
    SceneryStreamingOn[0] = streaming[0], SceneryStreamingOn[1] = streaming[1];
}

TEST(SampleAirportFiles, RoundTripThroughTheReaders)
{
    // The runway file: every record as written, walked to its end record.
    std::vector<uint8_t> file = MkwRunwayFile();
    RunwaysBuild(file.data(), (int32_t)file.size());
    // Taking off the header and the end record leaves the runways: two of them make 4 bytes and
    // three records, and 3 - 1 is 2.
    EXPECT_EQ(RunwayCount(), (int32_t)(file.size() - 4) / RUNWAY_RECORD_BYTES - 1);
    int32_t count;
    std::memcpy(&count, file.data(), 4);
    EXPECT_EQ(count, RunwayCount());
    int32_t inside = 0;
    // The midpoints' regions are counted before the list is freed; the sum is compared with the
    // number of airports found in the files.
    for (int32_t i = 0; i < RunwayCount(); i++)
        inside += MkwInsideArea(RunwayAt(i)->regionColumn, RunwayAt(i)->regionRow);
    RunwaysFree();
    // The .APT files: every record fits, each airport's fields as its table gave them.
    int32_t airports = 0;
    for (const MkwAptRegion &g : MkwAptRegions()) {
        std::vector<uint8_t> apt = MkwAptFile(g.x, g.z);
        std::string onDisk = TestReadFile(ZR4_GAME_DIR "/" + MkwAptName(g.x, g.z));
        EXPECT_EQ(std::string(apt.begin(), apt.end()), onDisk) << MkwAptName(g.x, g.z);
        // The images are read as the writer made them, without a build, so the fields checked
        // below are the raw values of the file.
        const int32_t n = AirportImageCount(apt.data(), (int32_t)apt.size());
        for (int32_t i = 0; i < n; i++) {
            AirportRecord *a = AirportImageRecord(apt.data(), (int32_t)apt.size(), i);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->threshold1, 1);
            EXPECT_EQ(a->threshold2, 1);
            EXPECT_TRUE(a->approachType1 == 0 || (a->approachType1 >= 2 && a->approachType1 <= 11)) << a->name;
            // From 11,520 on the width rules out the small layout, so the sample airports are all
            // laid out with at least the medium one.
            EXPECT_GE(a->width, 11520) << a->name;
            airports++;
        }
    }
    EXPECT_EQ(airports, inside) << "an airport for every runway inside the area";
    uint8_t d[3];
    MkwDesignationBytes("01R", d);
    // The three bytes are tens, units and letter, packed into one number for a single comparison:
    // 01R is 0, 1, 3 and gives 13, while 31L is 3, 1, 1 and gives 311.
    EXPECT_EQ(d[0] * 100 + d[1] * 10 + d[2], 13);
    MkwDesignationBytes("31L", d);
    EXPECT_EQ(d[0] * 100 + d[1] * 10 + d[2], 311);
}

TEST(AirportTextures, ConvertedOnceFromTexelsToFloats)
{
    InitAirfieldPatchTables();
    // The second call must change nothing. Dividing again would turn the 122 / 128 checked below,
    // about 0.953, into roughly 0.0074.
    InitAirfieldPatchTables();
    EXPECT_FLOAT_EQ(AirportKindTextures[2].v1, 16.0f);
    EXPECT_FLOAT_EQ(AirportSecondTextures[14].u1, 122.0f / 128.0f);
    EXPECT_EQ(AirportSecondTextures[11].textureId, 0);
    EXPECT_EQ(AirportKindTextures[5].textureId, AIRPORT_TEXTURE_SECOND);
    // The table has one entry beyond its numbered kinds, with no texture set, so reading at the
    // count itself stays inside the array.
    EXPECT_EQ(AirportKindTextures[AIRPORT_KIND_TEXTURES].textureId, 0);
}

}  // namespace
