// Ground ray tests: rays straight down and straight up, the early miss of near-vertical
// upward rays, line of sight over a ridge and over falling ground, on built terrain and on the
// sample world's Lake Tahoe basin; rays that leave the loaded regions; the hit marker with its
// zone bytes across zone borders; the east-west scale of the direction; both diagonal
// parities; the ground start; zero directions; raised-surface strips built in the test; the
// integer ray-plane intersection in each axis order; and rays in many directions checked
// against the ground sampled along them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/worldpos.h"
#include "render/rays.h"
#include "render/terrainstep.h"
#include "sim/mobj.h"
#include "tests/support/region_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/loader.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/world.h"

namespace {

constexpr int64_t kZone = 0x5A000000;        // zone-offset units of a zone
constexpr int64_t kRegion = 0x2000000;       // of a region
constexpr int64_t kCellUnits = 0x400000;     // of a cell
constexpr int64_t kPostUnits = 0x40000;      // between posts
constexpr int64_t kUnitsPerDegree = 1 << 26;

// Feet of the post at global post column gx and row gz (256 a degree).
using Feet = std::function<float(int32_t gx, int32_t gz)>;

// An object record at absolute offsets east and north (zone x zone width + offset).
MOBJ ObjectAt(int64_t east, int64_t north, int32_t altitude)
{
    MOBJ o;
    std::memset(static_cast<void *>(&o), 0, sizeof o);
    o.zoneX = (uint8_t)(east / kZone);
    o.positionX = (uint32_t)(east % kZone);
    o.zoneZ = (uint8_t)(north / kZone);
    o.positionZ = (uint32_t)(north % kZone);
    o.gridCellX = (uint16_t)(east / kCellUnits);
    o.gridCellZ = (uint16_t)(north / kCellUnits);
    o.altitude = altitude;
    return o;
}
int64_t EastOf(const MOBJ &o) { return o.zoneX * kZone + o.positionX; }
int64_t NorthOf(const MOBJ &o) { return o.zoneZ * kZone + o.positionZ; }

// The ground at absolute offsets; false where no loaded cell lies.
bool GroundAt(int64_t east, int64_t north, double *height)
{
    const float *plane = nullptr;
    int32_t h = GetGroundHeight((int32_t)(east % kZone), (int32_t)(north % kZone), (uint8_t)(east / kZone),
                                (uint8_t)(north / kZone), &plane);
    *height = h;
    return plane != nullptr;
}

// A repeatable sequence of numbers below n.
struct Sequence {
    uint32_t seed;
    uint32_t operator()(uint32_t n)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    }
};

// One cast through the marker form.
struct Cast {
    int result;  // ObjectSegmentHit's: 0 hit, 1 miss
    int32_t distance;
    MOBJ marker;
};
Cast CastRay(const MOBJ &from, const int32_t *direction)
{
    Cast c;
    std::memset(static_cast<void *>(&c.marker), 0, sizeof c.marker);
    c.marker.Flags0 = 0x40;  // left from an earlier hit
    c.distance = 0;
    c.result = ObjectSegmentHit(&from, direction, &c.marker, &c.distance);
    return c;
}

// The direction from one object to another in world units (offsets and altitude >> 8).
void DirectionBetween(const MOBJ &from, const MOBJ &to, int32_t *d)
{
    d[0] = (int32_t)((EastOf(to) - EastOf(from)) >> 8);
    d[1] = (to.altitude - from.altitude) >> 8;
    d[2] = (int32_t)((NorthOf(to) - NorthOf(from)) >> 8);
}

// Line of sight as the simulation asks it: blocked when the ground met lies nearer than the
// other object.
bool LineOfSightBlocked(const MOBJ &from, const MOBJ &to)
{
    int32_t d[3];
    DirectionBetween(from, to, d);
    for (int i = 0; i < 3; i++) RayDirection[i] = d[i];
    int32_t hit = 0;
    ModelSegmentHit(&from, &hit);
    return (int64_t)ApproxDistance3D(d[0], d[1], d[2]) >= hit;
}

// Checks a cast against the ground sampled along the ray every 1/16 of a square: no sample
// before the hit lies below the ground, the hit lies on the ground and on the ray at the
// distance returned, and a miss has no sample below the ground while the ray is over loaded
// cells.
void ExpectAgreesWithGround(const MOBJ &from, const int32_t *d, const Cast &c, const std::string &what)
{
    const double e0 = (double)EastOf(from), n0 = (double)NorthOf(from), a0 = from.altitude;
    const double horizontal = std::max(std::fabs((double)d[0]), std::fabs((double)d[2]));
    double tHit = 1e300;
    if (c.result == 0) {
        const double he = (double)EastOf(c.marker), hn = (double)NorthOf(c.marker), ha = c.marker.altitude;
        tHit = horizontal > 0.0 ? (std::fabs((double)d[0]) >= std::fabs((double)d[2]) ? (he - e0) / d[0]
                                                                                      : (hn - n0) / d[2])
                                : (ha - a0) / d[1];
        EXPECT_GE(tHit, -1e-3) << what << ": the hit lies behind the start";
        // On the ray (the start was cut to steps of 256) and on the ground.
        EXPECT_NEAR(ha, a0 + tHit * d[1], 1024.0 + std::fabs(d[1]) * 512.0 / std::max(horizontal, 1.0)) << what;
        double ground;
        ASSERT_TRUE(GroundAt(EastOf(c.marker), NorthOf(c.marker), &ground)) << what << ": a hit off the ground";
        EXPECT_NEAR(ha, ground, 2048.0) << what;
        EXPECT_NEAR(he, e0 + tHit * d[0], 1024.0) << what;
        EXPECT_NEAR(hn, n0 + tHit * d[2], 1024.0) << what;
        // The distance is the approximate length from the start to that point, in steps of 256.
        const double span = ApproxDistance3D((int32_t)std::lround((he - e0) / 256.0),
                                             (int32_t)std::lround((ha - a0) / 256.0),
                                             (int32_t)std::lround((hn - n0) / 256.0));
        EXPECT_NEAR(c.distance, span, 4.0 + span * 0.002) << what;
    }
    if (horizontal == 0.0) return;
    const double dt = (double)0x4000 / horizontal;
    for (double t = 0.0; t < tHit - dt; t += dt) {
        double ground;
        if (!GroundAt((int64_t)(e0 + t * d[0]), (int64_t)(n0 + t * d[2]), &ground)) {
            EXPECT_NE(c.result, 0) << what << ": the ray left the loaded cells before its hit";
            return;
        }
        const double altitude = a0 + t * d[1];
        if (altitude < ground - 64.0) {
            ADD_FAILURE() << what << ": below the ground at t = " << t << " (" << altitude << " < " << ground
                          << ") and the cast " << (c.result == 0 ? "hit later" : "missed");
            return;
        }
    }
}

class Rays : public ::testing::Test {
protected:
    EastWestScale scaleBefore{};
    TerrainCursorRec cursorBefore{};
    int32_t allocs = 0, frees = 0;

    void SetUp() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        DefaultTerrainCellInit();
        scaleBefore = g_eastWestScale;
        g_eastWestScale.scale = 65536;
        cursorBefore = TerrainCursor;
        RayHit = RayStateRec{};
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
    }
    void TearDown() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
        g_eastWestScale = scaleBefore;
        TerrainCursor = cursorBefore;
    }

    // Region (x, z) in `slot`, loaded, its mesh built from an elevation file with the heights.
    static RegionRecord &Place(int32_t slot, int32_t x, int32_t z, const Feet &feet)
    {
        const auto global = [&](int32_t px, int32_t pz) { return feet(x * 128 + px, z * 128 + pz); };
        return TestPlaceRegion(slot, x, z, TestElpWithHeights(global), REGION_LOADED);
    }
    // The 2 x 2 regions from (x, z) in slots 0 to 3.
    static void PlaceSquare(int32_t x, int32_t z, const Feet &feet)
    {
        Place(0, x, z, feet);
        Place(1, x + 1, z, feet);
        Place(2, x, z + 1, feet);
        Place(3, x + 1, z + 1, feet);
    }
    static TerrainCell *CellOf(int32_t slot, int32_t column, int32_t row)
    {
        return RegionMeshCell(regionTable[slot].terrainMesh, row * 8 + column);
    }
};

constexpr int32_t kX = 478, kZ = 256;  // the fixtures' south-west region
constexpr int64_t kEast0 = kX * kRegion, kNorth0 = kZ * kRegion;

float Flat100(int32_t, int32_t) { return 100.0f; }

// ---- Straight down, straight up, shallow ---------------------------------------------------------
TEST_F(Rays, StraightDownHitsUnderTheObjectAtItsHeightAboveGround)
{
    PlaceSquare(kX, kZ, Flat100);
    const int32_t ground = GetCellGroundHeight(CellOf(0, 3, 3), 0x123456, 0x234567);
    struct Case {
        int32_t feetAbove;
        int32_t dy;
    } cases[] = {{1000, -0x4000}, {1000, -1}, {30, -0x7FFFFFFF}, {20000, -0x4000}};
    for (const Case &k : cases) {
        const MOBJ obj = ObjectAt(kEast0 + 3 * kCellUnits + 0x123456, kNorth0 + 3 * kCellUnits + 0x234567,
                                  ground + FeetToUnits(k.feetAbove));
        const int32_t d[3] = {0, k.dy, 0};
        const Cast c = CastRay(obj, d);
        SCOPED_TRACE(k.feetAbove);
        ASSERT_EQ(c.result, 0);
        EXPECT_EQ(c.marker.Flags0 & 0x40, 0x40);
        EXPECT_NEAR((double)EastOf(c.marker), (double)EastOf(obj), 256.0);
        EXPECT_NEAR((double)NorthOf(c.marker), (double)NorthOf(obj), 256.0);
        EXPECT_NEAR(c.marker.altitude, ground, 256.0);
        // The height above ground in world units >> 8, as the approximate length gives it.
        const int32_t above = (obj.altitude >> 8) - (ground >> 8);
        EXPECT_NEAR(c.distance, (double)ApproxDistance3D(0, above, 0), 2.0);
        EXPECT_NEAR(c.distance, above, above * 0.13 + 2.0);
        EXPECT_EQ(RayHit.axis, RAY_AXIS_Y);
        EXPECT_EQ(RayHit.plane[1], -16384) << "the flat ground's normal points into it";
    }
}

TEST_F(Rays, UpwardRaysMissAndOnlyNearVerticalOnesMissAtOnce)
{
    PlaceSquare(kX, kZ, Flat100);
    const MOBJ obj = ObjectAt(kEast0 + 7 * kCellUnits + 0x3F0000, kNorth0 + 0x200000, FeetToUnits(600));
    const int32_t up[3] = {0, 0x4000, 0};
    Cast c = CastRay(obj, up);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.distance, RAY_MISS_DISTANCE);
    EXPECT_EQ(c.marker.Flags0 & 0x40, 0);
    // A shallow climb stays above the ground to the edge of the loaded regions.
    const int32_t shallow[3] = {0x4000, 0x100, -0x2000};
    c = CastRay(obj, shallow);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.distance, RAY_MISS_DISTANCE);

    // The early miss: up to 0xC00 in 0x4000 across an upward or level ray is not walked (the
    // cursor stays on the start cell, one square from its east edge); a little more is, at
    // any length; a short level ray is walked, and so is any downward one.
    struct Case {
        int32_t d[3];
        bool walks;
    } cases[] = {
        {{0xC00, 0x3EDC, 0xC00}, false},          {{-0xC00, 0x3F00, 0}, false},
        {{0, 0x40000000, 0x0C000000}, false},     {{0x1000, 0x3DF0, 0}, true},
        {{0, 0x40000000, -0x0D000000}, true},     {{0x10, 0, 0}, true},
        {{0xC00, -1, 0}, true},                   {{0, 0, 0}, false},
    };
    for (const Case &k : cases) {
        TerrainCell *cell = RayCellOfObject(&obj);
        ASSERT_NE(cell, nullptr);
        const TerrainCursorRec start = TerrainCursor;
        const int32_t from[3] = {0x3F0000, FeetToUnits(600), 0x200000};
        EXPECT_EQ(TerrainRayMarch(k.d, from, cell), 0);
        const bool walked = TerrainCursor.cellColumn != start.cellColumn || TerrainCursor.regionX != start.regionX ||
                            TerrainCursor.cellRow != start.cellRow || TerrainCursor.regionZ != start.regionZ;
        EXPECT_EQ(walked, k.walks) << k.d[0] << ", " << k.d[1] << ", " << k.d[2];
    }
}

TEST_F(Rays, ZeroDirectionsMissEverywhere)
{
    PlaceSquare(kX, kZ, Flat100);
    const MOBJ obj = ObjectAt(kEast0 + 0x1234567, kNorth0 + 0x1234567, FeetToUnits(500));
    const int32_t zero[3] = {0, 0, 0};
    Cast c = CastRay(obj, zero);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.distance, RAY_MISS_DISTANCE);
    EXPECT_EQ(c.marker.Flags0 & 0x40, 0);
    // An object on the ground ahead of itself: the difference of two equal positions.
    MOBJ onGround = ObjectAt(kEast0 + 0x1234567, kNorth0 + 0x1234567, GetCellGroundHeight(CellOf(0, 4, 4), 0, 0));
    EXPECT_EQ(CastRay(onGround, zero).result, 1);
    TerrainCell *cell = RayCellOfObject(&obj);
    const int32_t from[3] = {0x234567, FeetToUnits(500), 0x234567};
    RayHit.groundStart = 1;
    EXPECT_EQ(TerrainRayMarch(zero, from, cell), 0);
    int32_t plane[4] = {1, 2, 3, 4};
    EXPECT_EQ(RaisedSurfaceRayTest(from, zero, plane), 0);
    const int32_t flat[4] = {16384, 0, 0, -5};
    const int32_t p[3] = {7, 8, 9};
    RayHit.axis = RAY_AXIS_X;
    EXPECT_EQ(RayPlaneIntersect(p, zero, flat), 0);
    EXPECT_EQ(RayHit.point[0], 7);
    EXPECT_EQ(RayHit.point[2], 9);
}

// ---- Line of sight --------------------------------------------------------------------------------
// A ridge running north-south along post column gx0 (3,000 ft over ground at 200 ft), and a
// valley there (ground falling from 3,000 ft hills to 200 ft).
float Peak(int32_t gx, float halfWidth)
{
    return std::max(0.0f, 1.0f - std::fabs((float)(gx - (kX * 128 + 120))) / halfWidth);
}
float Ridge(int32_t gx, int32_t) { return 200.0f + 3000.0f * Peak(gx, 24.0f); }
float Valley(int32_t gx, int32_t) { return 3200.0f - 3000.0f * Peak(gx, 60.0f); }

TEST_F(Rays, LineOfSightIsBlockedByARidgeAndClearOverFallingGround)
{
    const int64_t ridge = kEast0 + 120 * kPostUnits;
    struct Case {
        const char *what;
        Feet feet;
        int32_t feetA, feetB;  // altitudes of the two objects
        int64_t westOf, eastOf;  // their distances from the ridge line
        bool blocked;
    } cases[] = {
        {"low on both sides of the ridge", Ridge, 1000, 1500, 40 * kPostUnits, 30 * kPostUnits, true},
        {"one high above the ridge, one low", Ridge, 12000, 1000, 40 * kPostUnits, 30 * kPostUnits, false},
        {"hilltop to hilltop over the valley", Valley, 3300, 3400, 70 * kPostUnits, 65 * kPostUnits, false},
        {"from the hill's edge down into the valley", Valley, 3400, 700, 60 * kPostUnits, 5 * kPostUnits, false},
        {"from the hill behind its edge into the valley", Valley, 3300, 700, 70 * kPostUnits, 5 * kPostUnits, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        PlaceSquare(kX, kZ, k.feet);
        const MOBJ a = ObjectAt(ridge - k.westOf, kNorth0 + 0x1800000, FeetToUnits(k.feetA));
        const MOBJ b = ObjectAt(ridge + k.eastOf, kNorth0 + 0x2600000, FeetToUnits(k.feetB));
        EXPECT_EQ(LineOfSightBlocked(a, b), k.blocked);
        EXPECT_EQ(LineOfSightBlocked(b, a), k.blocked);
        int32_t d[3];
        DirectionBetween(a, b, d);
        const Cast c = CastRay(a, d);
        ExpectAgreesWithGround(a, d, c, k.what);
    }
}

TEST_F(Rays, ARayThatLeavesTheLoadedRegionsMisses)
{
    Place(0, kX, kZ, Flat100);
    Place(1, kX + 1, kZ, Flat100);
    Place(4, kX + 2, kZ, Flat100);  // loaded, but beyond the four near slots
    const MOBJ obj = ObjectAt(kEast0 + 0x1000000, kNorth0 + 0x1000000, FeetToUnits(3000));
    // Down far enough to meet the ground two regions east (in slot 4), or north, or west (none).
    const int32_t reach = (int32_t)((2 * kRegion + 0x800000) >> 8);
    const int32_t d[][3] = {{reach, -(FeetToUnits(2900) >> 8), 0},
                            {0, -(FeetToUnits(2900) >> 8), reach / 2},
                            {-reach / 2, -(FeetToUnits(2900) >> 8), 0}};
    for (const auto &dir : d) {
        const Cast c = CastRay(obj, dir);
        EXPECT_EQ(c.result, 1) << dir[0] << ", " << dir[2];
        EXPECT_EQ(c.distance, RAY_MISS_DISTANCE);
        EXPECT_EQ(c.marker.Flags0 & 0x40, 0);
    }
    // A steeper ray meets the ground in the loaded east neighbour.
    const int32_t steep[3] = {reach / 4, -(FeetToUnits(2900) >> 8), 0};
    const Cast c = CastRay(obj, steep);
    EXPECT_EQ(c.result, 0);
    ExpectAgreesWithGround(obj, steep, c, "into the east neighbour");
    // An object whose own region is not among the four near slots has no ground at all.
    const MOBJ far = ObjectAt(kEast0 + 2 * kRegion + 0x1000000, kNorth0 + 0x1000000, FeetToUnits(3000));
    const int32_t down[3] = {0, -0x4000, 0};
    EXPECT_EQ(CastRay(far, down).result, 1);
}

TEST_F(Rays, TheMarkerTakesTheHitAcrossZoneBorders)
{
    // Regions 44 and 45 meet at the first zone border east-west and north-south.
    PlaceSquare(44, 44, Flat100);
    const int32_t ground = GetCellGroundHeight(CellOf(0, 0, 0), 0, 0);
    const MOBJ obj = ObjectAt(45 * kRegion - 0x100000, 45 * kRegion - 0x80000, ground + FeetToUnits(2000));
    ASSERT_EQ(obj.zoneX, 0);
    ASSERT_EQ(obj.zoneZ, 0);
    const int32_t drop = (obj.altitude - ground) >> 8;
    struct Case {
        int32_t d[3];
        uint8_t zoneX, zoneZ;
    } cases[] = {
        {{0x3000, -drop, 0}, 1, 0},       // east, over the border
        {{0x3000, -drop, 0x3000}, 1, 1},  // north-east, over both
        {{-0x3000, -drop, 0x2000}, 0, 1},
        {{-0x100, -drop, -0x100}, 0, 0},  // short of both
    };
    for (const Case &k : cases) {
        const Cast c = CastRay(obj, k.d);
        SCOPED_TRACE(k.d[0]);
        ASSERT_EQ(c.result, 0);
        EXPECT_EQ(c.marker.Flags0 & 0x40, 0x40);
        EXPECT_EQ(c.marker.zoneX, k.zoneX);
        EXPECT_EQ(c.marker.zoneZ, k.zoneZ);
        EXPECT_LT(c.marker.positionX, (uint32_t)kZone);
        EXPECT_LT(c.marker.positionZ, (uint32_t)kZone);
        // Flat ground: the hit lies where the ray has dropped to it.
        const double t = (double)(obj.altitude - ground) / (256.0 * drop);
        EXPECT_NEAR((double)EastOf(c.marker), (double)EastOf(obj) + 256.0 * k.d[0] * t, 384.0);
        EXPECT_NEAR((double)NorthOf(c.marker), (double)NorthOf(obj) + 256.0 * k.d[2] * t, 384.0);
        EXPECT_NEAR(c.marker.altitude, ground, 256.0);
    }
}

TEST_F(Rays, TheDirectionsEastWestPartTakesTheLatitudesScale)
{
    PlaceSquare(kX, kZ, Flat100);
    const int32_t ground = GetCellGroundHeight(CellOf(0, 0, 0), 0, 0);
    const MOBJ obj = ObjectAt(kEast0 + 0x800000, kNorth0 + 0x800000, ground + FeetToUnits(3000));
    const int32_t drop = (obj.altitude - ground) >> 8;
    const int32_t d[3] = {0x4000, -drop, 0x2000};
    // Over flat ground the ray drops to it after the same run; only its east part shrinks.
    const double t = (double)(obj.altitude - ground) / (256.0 * drop);
    for (const uint32_t scale : {65536u, 49152u, 0x1000u}) {
        g_eastWestScale.scale = scale;
        const Cast c = CastRay(obj, d);
        SCOPED_TRACE(scale);
        ASSERT_EQ(c.result, 0);
        EXPECT_NEAR((double)EastOf(c.marker), (double)EastOf(obj) + 256.0 * d[0] * t * scale / 65536.0, 384.0);
        EXPECT_NEAR((double)NorthOf(c.marker), (double)NorthOf(obj) + 256.0 * d[2] * t, 384.0);
    }
}

// ---- Triangles and planes -------------------------------------------------------------------------
// A surface that is not a plane, so each quad's two triangles differ.
float Saddle(int32_t gx, int32_t gz)
{
    return 100.0f + (float)(3 * gx % 97 + 2 * gz % 89 + 40 * ((gx * 7 + gz * 3) % 5));
}

TEST_F(Rays, BothDiagonalParitiesGiveTheTriangleUnderTheRay)
{
    PlaceSquare(kX, kZ, Saddle);
    TerrainCell *cell = CellOf(0, 2, 5);
    const double Q = (double)kPostUnits;
    struct Case {
        int32_t qx, qz;
        double fx, fz;
        int side;
    } cases[] = {
        {2, 4, 0.25, 0.75, 0}, {2, 4, 0.75, 0.25, 1},  // even: split south-west to north-east
        {3, 4, 0.25, 0.25, 0}, {3, 4, 0.75, 0.75, 1},  // odd: split south-east to north-west
        {3, 4, 0.9, 0.05, 0},  {3, 4, 0.05, 0.96, 1},  {7, 7, 0.6, 0.6, 0},
    };
    for (const Case &k : cases) {
        const int32_t x = (int32_t)(k.qx * Q + k.fx * Q), z = (int32_t)(k.qz * Q + k.fz * Q);
        const int32_t ground = GetCellGroundHeight(cell, x, z);
        const MOBJ obj = ObjectAt(kEast0 + 2 * kCellUnits + x, kNorth0 + 5 * kCellUnits + z, ground + FeetToUnits(800));
        for (int i = 0; i < 3; i++) RayDirection[i] = i == 1 ? -0x4000 : 0;
        int32_t distance = 0;
        SCOPED_TRACE(testing::Message() << k.qx << ", " << k.qz << " at " << k.fx << ", " << k.fz);
        ASSERT_EQ(ModelSegmentHit(&obj, &distance), 1);
        EXPECT_EQ(RayHit.cell, cell);
        EXPECT_EQ(RayHit.square[0], k.qx);
        EXPECT_EQ(RayHit.square[1], k.qz);
        EXPECT_EQ(RayHit.parity, k.side);
        EXPECT_EQ(RayHit.triangle, cell->posts[k.qz * 17 + k.qx].plane[k.side]);
        EXPECT_NEAR(RayHit.point[1], ground >> 8, 1.5);
        // The integer plane holds the hit point.
        const int64_t on = (int64_t)RayHit.plane[0] * RayHit.point[0] + (int64_t)RayHit.plane[1] * RayHit.point[1] +
                           (int64_t)RayHit.plane[2] * RayHit.point[2] + 256 * (int64_t)RayHit.plane[3];
        EXPECT_LT(std::llabs(on), 4 * 16384) << "n . p + 256 d";
        EXPECT_LT(RayHit.plane[1], 0);
    }
}

TEST_F(Rays, TheGroundStartBeginsOnTheSurfaceAndMissesWhenItLeavesIt)
{
    PlaceSquare(kX, kZ, Saddle);
    const MOBJ obj = ObjectAt(kEast0 + 5 * kCellUnits, kNorth0 + 6 * kCellUnits, 0);
    TerrainCell *cell = RayCellOfObject(&obj);
    const int32_t from[3] = {0x1A2B3C, 0, 0x2B3C4D};
    const int32_t ground = GetCellGroundHeight(cell, from[0], from[2]);
    const int32_t down[3] = {0x100, -0x4000, 0};  // the overhead light
    RayHit.groundStart = 1;
    ASSERT_EQ(TerrainRayMarch(down, from, cell), 1);
    EXPECT_EQ(RayHit.groundStart, 0);
    EXPECT_EQ(RayHit.groundHeight, ground);
    EXPECT_EQ(RayHit.square[0], from[0] >> 18);
    EXPECT_EQ(RayHit.square[1], from[2] >> 18);
    // Without the flag the same point at height 0 lies under the ground: the ray never enters it.
    RayCellOfObject(&obj);
    EXPECT_EQ(TerrainRayMarch(down, from, cell), 0);
    const int32_t up[3] = {0x100, 0x4000, 0x100};
    RayCellOfObject(&obj);
    RayHit.groundStart = 1;
    EXPECT_EQ(TerrainRayMarch(up, from, cell), 0);
    EXPECT_EQ(RayHit.groundHeight, ground);
}

TEST_F(Rays, ASegmentTestLeavesTheCursorAsItWas)
{
    PlaceSquare(kX, kZ, Saddle);
    TerrainCursor = TerrainCursorRec{&regionTable[3], 9, 9, 1, 2};
    const MOBJ obj = ObjectAt(kEast0 + 0x100000, kNorth0 + 0x100000, FeetToUnits(4000));
    const int32_t d[3] = {0x4000, -0x800, 0x3000};
    const Cast c = CastRay(obj, d);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(TerrainCursor.region, &regionTable[3]);
    EXPECT_EQ(TerrainCursor.regionX, 9);
    EXPECT_EQ(TerrainCursor.cellColumn, 1);
    EXPECT_EQ(TerrainCursor.cellRow, 2);
}

// Rays in many directions from many points over rough ground, each against the ground
// sampled along it.
float Rough(int32_t gx, int32_t gz)
{
    const double x = gx / 9.0, z = gz / 7.0;
    return (float)(1500.0 + 900.0 * std::sin(x) * std::cos(z * 0.7) + 300.0 * std::sin(x * 2.3 + z * 1.9) +
                   120.0 * ((gx * 13 + gz * 7) % 11));
}

TEST_F(Rays, RaysInEveryDirectionAgreeWithTheGroundAlongThem)
{
    PlaceSquare(kX, kZ, Rough);
    Sequence next{12345};
    int hits = 0, misses = 0;
    for (int i = 0; i < 300; i++) {
        const int64_t e = kEast0 + (int64_t)next(0x3FFFFFF), n = kNorth0 + (int64_t)next(0x3FFFFFF);
        double ground;
        ASSERT_TRUE(GroundAt(e, n, &ground));
        const MOBJ obj = ObjectAt(e, n, (int32_t)ground + FeetToUnits(50 + (int32_t)next(3000)));
        int32_t d[3] = {(int32_t)next(0x8001) - 0x4000, (int32_t)next(0x4001) - 0x3400, (int32_t)next(0x8001) - 0x4000};
        if (i % 10 == 0) d[0] = d[2] = 0;  // straight down and up too
        if (i % 7 == 0) d[0] *= 3000, d[1] *= 3000, d[2] *= 3000;  // a difference of far positions
        const Cast c = CastRay(obj, d);
        (c.result == 0 ? hits : misses)++;
        ExpectAgreesWithGround(obj, d, c, testing::PrintToString(i));
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(hits, 180);
    EXPECT_GT(misses, 40);
}

// ---- The sample world ------------------------------------------------------------------------------
// The Lake Tahoe basin from the game tree: regions 479 and 480, rows 258 and 259, in slots 0
// to 3 as the region window keeps them around an eye over the lake.
class SampleRays : public Rays {
protected:
    static MOBJ At(double lat, double lon, double feet)
    {
        return ObjectAt((int64_t)std::llround((lon + 360.0) * kUnitsPerDegree),
                        (int64_t)std::llround((lat + 90.0) * kUnitsPerDegree), FeetToUnits((int32_t)feet));
    }
    static double GroundFeet(double lat, double lon)
    {
        const MOBJ o = At(lat, lon, 0);
        double h;
        EXPECT_TRUE(GroundAt(EastOf(o), NorthOf(o), &h)) << lat << ", " << lon;
        return h / FeetToUnits(1000) * 1000.0;
    }
    void SetUp() override
    {
        Rays::SetUp();
        AppPathSet(ZR4_GAME_DIR "/");
        loaderBefore = SimTcpControl;
        SimTcpControl = nullptr;
        int32_t slot = 0;
        for (int32_t z = 258; z <= 259; z++) {
            for (int32_t x = 479; x <= 480; x++, slot++) {
                RegionRecord &r = regionTable[slot];
                r = RegionRecord{};
                r.regionX = (int16_t)x, r.regionZ = (int16_t)z;
                ASSERT_EQ(LoadRegion(slot, 0, 1), 0) << x << ", " << z;
            }
        }
    }
    void TearDown() override
    {
        FreeRegionMemory();
        SimTcpControl = loaderBefore;
        AppPathSet("");
        Rays::TearDown();
    }
    TcpControl *loaderBefore = nullptr;
};

TEST_F(SampleRays, TheCrestsAroundLakeTahoeBlockTheViewAndTheFallingGroundDoesNot)
{
    // The lake's water is level.
    ASSERT_NEAR(GroundFeet(39.10, -120.05), GroundFeet(39.16, -120.08), 1.0);
    struct Case {
        const char *what;
        double lat0, lon0, above0, lat1, lon1, above1;  // feet above the ground
        bool blocked;
    } cases[] = {
        {"the lake and the west slope, over the crest", 39.10, -120.05, 100, 39.10, -120.46, 150, true},
        {"the lake and the basin east, over the Carson Range", 39.10, -120.05, 100, 39.12, -119.70, 150, true},
        {"the Carson Range's crest down to the basin", 39.10, -119.85, 200, 39.10, -119.70, 150, false},
        {"shore to shore across the lake", 39.15, -120.10, 100, 39.05, -119.96, 100, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const MOBJ a = At(k.lat0, k.lon0, GroundFeet(k.lat0, k.lon0) + k.above0);
        const MOBJ b = At(k.lat1, k.lon1, GroundFeet(k.lat1, k.lon1) + k.above1);
        EXPECT_EQ(LineOfSightBlocked(a, b), k.blocked);
        EXPECT_EQ(LineOfSightBlocked(b, a), k.blocked);
        int32_t d[3];
        DirectionBetween(a, b, d);
        const Cast c = CastRay(a, d);
        EXPECT_EQ(c.result == 0 && c.distance < (int32_t)ApproxDistance3D(d[0], d[1], d[2]), k.blocked);
        ExpectAgreesWithGround(a, d, c, k.what);
    }
}

TEST_F(SampleRays, RaysOverTheBasinAgreeWithTheGroundAlongThem)
{
    Sequence next{777};
    int hits = 0, misses = 0;
    for (int i = 0; i < 120; i++) {
        const double lat = 39.0 + next(1000) / 1000.0 * 0.98, lon = -120.49 + next(1000) / 1000.0 * 0.98;
        const MOBJ obj = At(lat, lon, GroundFeet(lat, lon) + 30.0 + next(4000));
        const int32_t d[3] = {(int32_t)next(0x8001) - 0x4000, (int32_t)next(0x2001) - 0x1800,
                              (int32_t)next(0x8001) - 0x4000};
        const Cast c = CastRay(obj, d);
        (c.result == 0 ? hits : misses)++;
        ExpectAgreesWithGround(obj, d, c, testing::PrintToString(i));
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 15);
}

// ---- Raised surfaces ---------------------------------------------------------------------------------
// One strip of one segment running north, its cross-sections at z 0x1000 and 0x1400 (steps of
// 256 inside the cell): a surface 128 steps wide at altitude 0x300 between shoulders that fall
// to 0x200 at 128 steps either side of the centre line x 0x2000.
struct StripPoint {
    int16_t x, y, z;
};
constexpr int32_t kSection = 124;

void PutPoint(std::vector<uint8_t> &b, size_t at, StripPoint p) { std::memcpy(&b[at], &p, 6); }
StripPoint GetPoint(const std::vector<uint8_t> &b, size_t at)
{
    StripPoint p;
    std::memcpy(&p, &b[at], 6);
    return p;
}

// The plane of a face through its corners: the cross product of the diagonals at length
// 0x4000, turned into the surface (downwards, or `up`), and d = -(n . first corner).
void PutFacePlane(std::vector<uint8_t> &b, size_t at, const StripPoint *c, bool up)
{
    const double u[3] = {(double)c[2].x - c[0].x, (double)c[2].y - c[0].y, (double)c[2].z - c[0].z};
    const double v[3] = {(double)c[3].x - c[1].x, (double)c[3].y - c[1].y, (double)c[3].z - c[1].z};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double turn = (n[1] > 0) == up ? 1.0 : -1.0;
    int16_t normal[3];
    for (int i = 0; i < 3; i++) normal[i] = (int16_t)std::lround(n[i] / length * 16384.0 * turn);
    const int32_t d = -(normal[0] * c[0].x + normal[1] * c[0].y + normal[2] * c[0].z);
    std::memcpy(&b[at], normal, 6);
    std::memcpy(&b[at + 6], &d, 4);
}

// The road image: `lead` bytes, then the list with its header and three cross-sections.
std::vector<uint8_t> StripImage(size_t lead, uint16_t header, bool facesUp = false)
{
    std::vector<uint8_t> b(lead + 2 + 3 * kSection, 0);
    std::memcpy(&b[lead], &header, 2);
    const size_t s0 = lead + 2, s1 = s0 + kSection;
    const uint16_t flags[3] = {0x8000, 0x0000, 0xFFFF};
    for (int i = 0; i < 3; i++) std::memcpy(&b[s0 + i * kSection], &flags[i], 2);
    for (int i = 0; i < 2; i++) {
        const size_t s = s0 + i * kSection;
        const int16_t z = (int16_t)(0x1000 + 0x400 * i);
        PutPoint(b, s + 40, {0x2000 - 64, 0x300, z});   // inner left
        PutPoint(b, s + 54, {0x2000 + 64, 0x300, z});   // inner right
        PutPoint(b, s + 68, {0x2000 - 128, 0x200, z});  // outer left
        PutPoint(b, s + 82, {0x2000 + 128, 0x200, z});  // outer right
    }
    auto corner = [&](bool next, size_t at) { return GetPoint(b, (next ? s1 : s0) + at); };
    const StripPoint road[4] = {corner(false, 54), corner(true, 54), corner(true, 40), corner(false, 40)};
    const StripPoint left[4] = {corner(true, 68), corner(false, 68), corner(false, 40), corner(true, 40)};
    const StripPoint right[4] = {corner(false, 82), corner(true, 82), corner(true, 54), corner(false, 54)};
    PutFacePlane(b, s0 + 10, road, facesUp);
    PutFacePlane(b, s0 + 20, left, facesUp);
    PutFacePlane(b, s0 + 30, right, facesUp);
    return b;
}

class RaisedSurfaces : public Rays {
protected:
    void SetUp() override
    {
        Rays::SetUp();
        Place(0, kX, kZ, Flat100);
        const MOBJ obj = ObjectAt(kEast0 + 3 * kCellUnits, kNorth0 + 3 * kCellUnits, 0);
        cell = RayCellOfObject(&obj);
        ASSERT_NE(cell, nullptr);
    }
    void Attach(const std::vector<uint8_t> &image, uint32_t at, int32_t size = -1)
    {
        RegionRecord &r = regionTable[0];
        MemFreeAndNull(&r.roads);
        r.roads = static_cast<uint8_t *>(MemAlloc(image.size()));
        std::memcpy(r.roads, image.data(), image.size());
        r.roadsSize = size < 0 ? (int32_t)image.size() : size;
        cell->roadList = at;
        RayHit.region = &r;
        RayHit.cell = cell;
    }
    static int16_t Normal(const std::vector<uint8_t> &b, size_t at, int i)
    {
        int16_t v;
        std::memcpy(&v, &b[at + 2 * i], 2);
        return v;
    }
    static int32_t Distance(const std::vector<uint8_t> &b, size_t at)
    {
        int32_t v;
        std::memcpy(&v, &b[at + 6], 4);
        return v;
    }
    TerrainCell *cell = nullptr;
};

TEST_F(RaisedSurfaces, ARayIntoAFaceThatFacesItHitsThatFace)
{
    const std::vector<uint8_t> image = StripImage(16, 0x8000);
    Attach(image, 16);
    const size_t s0 = 16 + 2;
    struct Case {
        const char *what;
        int32_t point[3], d[3];
        int32_t face;      // plane offset in the first cross-section
        uint8_t axis;
        int32_t hit[3];    // where it meets the face
    } cases[] = {
        {"down onto the surface", {0x2000, 0x340, 0x1200}, {0, -0x4000, 0}, 10, RAY_AXIS_Y, {0x2000, 0x300, 0x1200}},
        {"down onto the left shoulder", {0x2000 - 96, 0x340, 0x1100}, {0, -0x4000, 0}, 20, RAY_AXIS_Y,
         {0x2000 - 96, 0x280, 0x1100}},
        {"westwards onto the right shoulder", {0x2000 + 0x100, 0x260, 0x1300}, {-0x4000, -0x400, 0}, 30, RAY_AXIS_X,
         {0x2000 + 106, 0x256, 0x1300}},
        {"down steeply northwards onto the surface", {0x2000, 0x370, 0x1100}, {0, -0x4000, 0x3000}, 10, RAY_AXIS_Y,
         {0x2000, 0x300, 0x1100 + 0x54}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        int32_t plane[4] = {};
        ASSERT_EQ(RaisedSurfaceRayTest(k.point, k.d, plane), 1);
        EXPECT_EQ(RayHit.axis, k.axis);
        int32_t n[3];
        for (int i = 0; i < 3; i++) n[i] = Normal(image, s0 + k.face, i);
        int32_t permuted[3];
        RayPermute(n, k.axis, permuted);
        for (int i = 0; i < 3; i++) EXPECT_EQ(plane[i], permuted[i]) << i;
        EXPECT_NEAR(plane[3], Distance(image, s0 + k.face) / 256.0, 0.5);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(RayHit.point[i], k.hit[i], 2.0) << i;
    }
}

TEST_F(RaisedSurfaces, FacesTurnedAwayAndPointsOutsideTheBoxesAreSkipped)
{
    int32_t plane[4];
    // From under the surface upwards: every face turns away from the ray.
    const int32_t under[3] = {0x2000, 0x2A0, 0x1200}, up[3] = {0, 0x4000, 0};
    Attach(StripImage(16, 0x8000), 16);
    EXPECT_EQ(RaisedSurfaceRayTest(under, up, plane), 0);
    // The same faces turned the other way meet it.
    const std::vector<uint8_t> turned = StripImage(16, 0x8000, true);
    Attach(turned, 16);
    ASSERT_EQ(RaisedSurfaceRayTest(under, up, plane), 1);
    EXPECT_EQ(plane[0], Normal(turned, 18 + 10, 1));
    EXPECT_NEAR(RayHit.point[1], 0x300, 1.0);
    const int32_t down[3] = {0, -0x4000, 0};
    const int32_t above[3] = {0x2000, 0x340, 0x1200};
    EXPECT_EQ(RaisedSurfaceRayTest(above, down, plane), 0);
    // Outside the widened box, or above its top (the highest corner + 0x80).
    Attach(StripImage(16, 0x8000), 16);
    const int32_t points[][3] = {{0x2000, 0x340, 0x1000 - 0xC1},
                                 {0x2000 + 128 + 0xC1, 0x250, 0x1200},
                                 {0x2000, 0x380, 0x1200}};
    for (const auto &p : points)
        EXPECT_EQ(RaisedSurfaceRayTest(p, down, plane), 0) << p[0] << ", " << p[1] << ", " << p[2];
    const int32_t inside[3] = {0x2000, 0x37F, 0x1000 - 0xC0};  // in the box, beside the faces
    EXPECT_EQ(RaisedSurfaceRayTest(inside, down, plane), 0);
}

TEST_F(RaisedSurfaces, ANullUnbuiltOrCutListFindsNothing)
{
    int32_t plane[4];
    const int32_t p[3] = {0x2000, 0x340, 0x1200}, down[3] = {0, -0x4000, 0};
    Attach(StripImage(16, 0x8000), 0);  // the cell has no list
    EXPECT_EQ(RaisedSurfaceRayTest(p, down, plane), 0);
    Attach(StripImage(16, 0x0000), 16);  // not built
    EXPECT_EQ(RaisedSurfaceRayTest(p, down, plane), 0);
    Attach(StripImage(16, 0xFFFF), 16);  // no strips
    EXPECT_EQ(RaisedSurfaceRayTest(p, down, plane), 0);
    const std::vector<uint8_t> image = StripImage(16, 0x8000);
    Attach(image, (uint32_t)image.size() - 1);  // a list past the image's end
    EXPECT_EQ(RaisedSurfaceRayTest(p, down, plane), 0);
    Attach(image, 16, 16 + 2 + 2 * kSection - 1);  // the image ends inside the second section
    EXPECT_EQ(RaisedSurfaceRayTest(p, down, plane), 0);
    Attach(image, 16, 16 + 2 + 2 * kSection);  // ... or just after it, without the end mark
    EXPECT_EQ(RaisedSurfaceRayTest(p, down, plane), 1);
    RegionRecord &r = regionTable[0];
    MemFreeAndNull(&r.roads);
    EXPECT_EQ(RaisedSurfaceRayTest(p, down, plane), 0);
    RayHit.cell = nullptr;
    EXPECT_EQ(RaisedSurfaceRayTest(p, down, plane), 0);
}

// ---- The ray-plane intersection -------------------------------------------------------------------
TEST_F(Rays, RayPlaneIntersectMeetsTheFloatIntersectionInEveryAxisOrder)
{
    struct Case {
        int32_t p[3], d[3];
        double n[3];  // the plane's normal, before scaling to 2.14
        int32_t through[3];
        uint8_t axis;
    } cases[] = {
        {{100, 5000, 200}, {0x4000, -0x1000, 0x800}, {0.3, -0.9, 0.1}, {9000, 300, 4000}, RAY_AXIS_X},
        {{0x3000, 9000, 0x1000}, {0x100, -0x4000, -0x200}, {0.05, -1.0, 0.02}, {0x3100, 1200, 0x0F00}, RAY_AXIS_Y},
        {{-2000, 700, 0x3F00}, {0x300, -0x200, -0x4000}, {0.1, -0.5, 0.8}, {-1000, 100, 0x2000}, RAY_AXIS_Z},
        {{12, 34, 56}, {-0x7FFFFF00, 0x12345678, 0x2345678}, {-0.7, -0.6, 0.2}, {-90000, -3000, 20000}, RAY_AXIS_X},
        {{0x8000, 30000, -0x8000}, {-3, -100, 2}, {0.0, -1.0, 0.0}, {0, 2500, 0}, RAY_AXIS_Y},
        {{0x4000, 200, 0x4000}, {1, 0, -5}, {0.6, 0.0, 0.8}, {0x4100, 0, 0x3000}, RAY_AXIS_Z},
    };
    for (const Case &k : cases) {
        const double length = std::sqrt(k.n[0] * k.n[0] + k.n[1] * k.n[1] + k.n[2] * k.n[2]);
        int32_t n[3];
        for (int i = 0; i < 3; i++) n[i] = (int32_t)std::lround(k.n[i] / length * 16384.0);
        int64_t through = 0;
        for (int i = 0; i < 3; i++) through += (int64_t)n[i] * k.through[i];
        const int32_t d256 = (int32_t)std::llround(-through / 256.0);
        // The line meets n . x + 256 d = 0 at p + s dir.
        double np = 256.0 * d256, nd = 0.0;
        for (int i = 0; i < 3; i++) np += (double)n[i] * k.p[i], nd += (double)n[i] * k.d[i];
        const double s = -np / nd;
        EXPECT_EQ(RayAxisCode(k.d), k.axis);
        RayHit.axis = k.axis;
        int32_t d[3], plane[4];
        RayPermute(k.d, k.axis, d);
        RayPermute(n, k.axis, plane);
        plane[3] = d256;
        ASSERT_EQ(RayPlaneIntersect(k.p, d, plane), 1);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(RayHit.point[i], k.p[i] + s * k.d[i], 1.0) << "axis " << (int)k.axis << ", component " << i;
    }
    // Along the plane: the point itself.
    const int32_t p[3] = {10, 20, 30}, along[3] = {0x4000, 0, 0}, flat[4] = {0, -16384, 0, 5};
    RayHit.axis = RAY_AXIS_X;
    EXPECT_EQ(RayPlaneIntersect(p, along, flat), 0);
    EXPECT_EQ(RayHit.point[1], 20);
}

TEST(RayAxes, CodesTieTowardsXThenYAndPermutationsUndoThemselves)
{
    struct Case {
        int32_t d[3];
        uint8_t axis;
    } cases[] = {{{5, 5, 5}, RAY_AXIS_X},  {{-5, 5, 4}, RAY_AXIS_X},     {{4, -5, 5}, RAY_AXIS_Y},
                 {{0, 0, -1}, RAY_AXIS_Z}, {{INT32_MIN, 0, 0}, RAY_AXIS_X}, {{0, INT32_MIN, INT32_MAX}, RAY_AXIS_Y},
                 {{0, 0, 0}, RAY_AXIS_X}};
    for (const Case &k : cases) {
        EXPECT_EQ(RayAxisCode(k.d), k.axis) << k.d[0] << ", " << k.d[1] << ", " << k.d[2];
        int32_t p[3], back[3];
        RayPermute(k.d, k.axis, p);
        EXPECT_EQ(std::abs((int64_t)p[0]), std::max({std::abs((int64_t)k.d[0]), std::abs((int64_t)k.d[1]),
                                                     std::abs((int64_t)k.d[2])}));
        RayPermute(p, k.axis, back);
        for (int i = 0; i < 3; i++) EXPECT_EQ(back[i], k.d[i]);
    }
    const int32_t v[3] = {1, 2, 3};
    int32_t out[3];
    RayPermute(v, RAY_AXIS_Z, out);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 1);
    RayPermute(v, RAY_AXIS_Y, out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 3);
}

}  // namespace

// ---- The projectile's segment query --------------------------------------------------------------
TEST_F(Rays, AProjectileSegmentHitsTheGroundOnlyWhereItCrossesIt)
{
    PlaceSquare(kX, kZ, Flat100);
    TerrainCell *cell = CellOf(0, 3, 3);
    const int32_t x = (int32_t)((kEast0 + 3 * kCellUnits + 0x123456) % kZone);
    const int32_t z = (int32_t)((kNorth0 + 3 * kCellUnits + 0x234567) % kZone);
    const uint8_t zoneX = (uint8_t)(kEast0 / kZone), zoneZ = (uint8_t)(kNorth0 / kZone);
    const int32_t ground = GetCellGroundHeight(cell, 0x123456, 0x234567);
    const struct {
        int32_t fromAbove, toAbove;
        int hit;
    } cases[] = {{4000, -4000, 1}, {4000, 0, 1}, {4000, 10, 0}, {0, -4000, 0}, {-10, -4000, 0}};
    for (const auto &c : cases) {
        ProjectileSegmentRec &s = ProjectileSegment;
        s = ProjectileSegmentRec{};
        s.from[0] = x - 0x8000, s.from[1] = ground + c.fromAbove, s.from[2] = z;
        s.to[0] = x + 0x8000, s.to[1] = ground + c.toAbove, s.to[2] = z;
        s.zoneX = zoneX, s.zoneZ = zoneZ;
        SCOPED_TRACE(c.fromAbove);
        ASSERT_EQ(ProjectileSegmentQueries(cell), c.hit);
        if (!c.hit) continue;
        EXPECT_NEAR(s.hit[1], ground, 256.0);
        const double share = (double)c.fromAbove / (c.fromAbove - c.toAbove);
        EXPECT_NEAR(s.hit[0], s.from[0] + 0x10000 * share, 2.0) << "where the segment meets the ground";
        EXPECT_EQ(s.hit[2], z);
        EXPECT_EQ(s.normal[1], 16384) << "the flat ground's normal points up, out of it";
        EXPECT_EQ(s.normal[0], 0);
    }
    EXPECT_EQ(ProjectileSegmentQueries(nullptr), 0);
}
