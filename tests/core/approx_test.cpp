// Approximate lengths, scaling to a length, approach steps, the random generators and the
// geometric tests.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/viewcore.h"

namespace {

// Restores the frame factor, the generator states and the camera values a test changes.
class ApproxTest : public ::testing::Test {
protected:
    ViewCoreParams savedView = g_viewCore;
    void SetUp() override { FrameFactor16 = 65535; }
    void TearDown() override
    {
        FrameFactor16 = 65535;
        g_viewCore = savedView;
        RandomSeed = RandomSeedB = 0;
    }
};

// A polygon record of 16-bit vertices with room for the closing copy.
std::vector<uint8_t> PolygonRecord(const std::vector<std::array<int16_t, 3>>& vertices)
{
    std::vector<uint8_t> rec(2 + 6 * (vertices.size() + 1), 0xEE);
    rec[0] = static_cast<uint8_t>(vertices.size());
    rec[1] = 0;
    for (size_t i = 0; i < vertices.size(); i++)
        std::memcpy(&rec[2 + 6 * i], vertices[i].data(), 6);
    return rec;
}

}  // namespace

TEST_F(ApproxTest, ApproximateLengths)
{
    EXPECT_EQ(ApproxDistance2D(3, 4), 11u);
    EXPECT_EQ(ApproxDistance2D(-3, 4), 11u);
    int32_t v2[2] = {3, -4};
    EXPECT_EQ(Vec2iApproxLength(v2), 5);
    EXPECT_EQ(ApproxDistance3D(0, 0, 8), 7u);
    EXPECT_EQ(ApproxDistance3D(0, 0, -8), 7u);
    EXPECT_EQ(ApproxDistance3DCore(0, 0, 8), 7u);
    Vec3i v3 = {4, -4, 4};
    EXPECT_EQ(Vec3iApproxLength(&v3), 6);
    // The most negative value is a magnitude of 2^31, not a wrapped sum.
    EXPECT_EQ(ApproxDistance3D(INT_MIN, 0, 0), 2013265920u);
    EXPECT_EQ(ApproxDistance3D(INT_MAX, INT_MAX, INT_MAX), 3355443197u);

    float f2[2] = {3.0f, -4.0f};
    EXPECT_FLOAT_EQ(Vec2fApproxLength(f2), 5.5f);
    Vec3f f3 = {-4.0f, 4.0f, -4.0f};
    EXPECT_FLOAT_EQ(Vec3fApproxLength(&f3), 6.25f);
    EXPECT_EQ(f3.x, 4.0f);
    EXPECT_EQ(f3.z, 4.0f);

    // Within 12 percent of the exact lengths.
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 8) & 0xFFFFF) - 0x80000;
    };
    for (int i = 0; i < 2000; i++) {
        int32_t a = next(), b = next(), c = next();
        double l2 = std::hypot(double(a), double(b));
        double l3 = std::sqrt(double(a) * a + double(b) * b + double(c) * c);
        int32_t p[2] = {a, b};
        Vec3i q = {a, b, c};
        ASSERT_NEAR(Vec2iApproxLength(p), l2, l2 * 0.12 + 1);
        ASSERT_NEAR(ApproxDistance2D(a, b) / 2.0, l2, l2 * 0.12 + 1);
        ASSERT_NEAR(Vec3iApproxLength(&q), l3, l3 * 0.12 + 1);
        ASSERT_NEAR(ApproxDistance3D(a, b, c), l3, l3 * 0.12 + 1);
    }
}

TEST_F(ApproxTest, ScaleToLength)
{
    struct Case {
        int32_t x, y, z, length;
        Vec3i expected;
    } cases[] = {
        {3, 4, 0, 10, {6, 8, 0}},    {3, 4, 0, -10, {-6, -8, 0}}, {-3, 4, 0, 10, {-6, 8, 0}},
        {0, 0, 0, 10, {0, 0, 0}},    {3, 4, 0, 0, {0, 0, 0}},
        {0, 0, 7, 16384, {0, 0, 16383}},  // the ratio is rounded down once
    };
    for (const Case& c : cases) {
        Vec3i r = VectorScaleToLength(c.x, c.y, c.z, c.length);
        EXPECT_EQ(r.x, c.expected.x) << c.x << " " << c.length;
        EXPECT_EQ(r.y, c.expected.y) << c.x << " " << c.length;
        EXPECT_EQ(r.z, c.expected.z) << c.x << " " << c.length;
    }
    Vec3i s = VectorScaleToLength16(-3, 4, 0, 10);
    EXPECT_EQ(s.x, -6);
    EXPECT_EQ(s.y, 8);
    // Huge and long results keep their direction and length.
    struct Big {
        int32_t x, y, z, length;
    } bigs[] = {{2000000000, -1500000000, 100, 1000}, {1, 2, 2, 2000000000}, {70000, 0, -1, 300},
                {INT32_MIN, 0, 0, 1000}, {INT32_MIN, INT32_MIN, 5, 1 << 29}};
    for (const Big& b : bigs) {
        Vec3i r = VectorScaleToLength(b.x, b.y, b.z, b.length);
        double len = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z);
        EXPECT_NEAR(len, b.length, b.length * 0.01 + 1) << b.x;
        double in = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
        EXPECT_NEAR(r.x, b.x / in * b.length, b.length * 0.01 + 1) << b.x;
    }
}

TEST_F(ApproxTest, FixedAnglesAndCrossProducts)
{
    int16_t x[3] = {16384, 0, 0}, y[3] = {0, 16384, 0}, minusX[3] = {-16384, 0, 0};
    int16_t sixty[3] = {8192, 14189, 0};
    EXPECT_EQ(VecAngleBetweenFixed(x, x), 0);
    EXPECT_EQ(VecAngleBetweenFixed(x, minusX), 14400);
    EXPECT_EQ(VecAngleBetweenFixed(x, y), 7200);
    EXPECT_NEAR(VecAngleBetweenFixed(x, sixty), 4800, 3);
    int16_t minusSixty[3] = {-8192, 14189, 0};
    EXPECT_NEAR(VecAngleBetweenFixed(x, minusSixty), 9600, 3);

    int16_t z[3];
    VecCrossFixed16(x, y, z);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[1], 0);
    EXPECT_EQ(z[2], 16384);
    int32_t a[3] = {1 << 20, 0, 0}, b[3] = {0, 1 << 20, 0}, c[3];
    VecCrossFixed32(a, b, c);
    EXPECT_EQ(c[2], 1 << 26);  // 2^40 >> 14 needs the 64-bit difference
    EXPECT_EQ(c[0], 0);
}

TEST_F(ApproxTest, CameraProductsAndProjection)
{
    const int32_t identity[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
    std::memcpy(g_viewCore.viewMatrix, identity, sizeof identity);
    Vec3i w = WorldToCameraVector(100, -200, 1 << 24);
    EXPECT_EQ(w.x, 6400);
    EXPECT_EQ(w.y, -12800);
    EXPECT_EQ(w.z, 1 << 30);
    Vec3i in = {1, -2, 3};
    Vec3i p = CameraMatrixTimesVector(&in);
    EXPECT_EQ(p.x, 16384);
    EXPECT_EQ(p.y, -32768);
    EXPECT_EQ(p.z, 49152);

    int32_t out[2];
    ProjectPointOntoLine2D(10, 5, 1, 0, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 0);
    ProjectPointOntoLine2D(4, 0, 1, 1, out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 2);
    ProjectPointOntoLine2D(7, 9, 0, 0, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
}

TEST_F(ApproxTest, ApproachSteps)
{
    // At one nominal frame a fraction of 1 rounds to nothing: a unit toward the target.
    EXPECT_EQ(ApproachByFrameTime(0, 1000, 1), 1);
    EXPECT_EQ(ApproachByFrameTime(0, -1000, 1), -1);
    EXPECT_EQ(ApproachByFrameTime(500, 500, 100), 500);
    FrameFactor16 = 65536;
    EXPECT_EQ(ApproachByFrameTime(0, 1000, 128), 500);
    EXPECT_EQ(ApproachByFrameTime(0, 1000, 5000), 1000);  // capped at the whole way
    FrameFactor16 = 2 * 65536;                              // a slow frame moves further
    EXPECT_EQ(ApproachByFrameTime(0, 1000, 64), 500);
    EXPECT_EQ(ApproachByFraction(0, 1000, 64), 250);       // not scaled by the frame
    EXPECT_EQ(ApproachByFraction(0, 1000, 512), 2000);     // and not capped
    EXPECT_EQ(ApproachByFrameTime(INT_MIN, INT_MAX, 256), INT_MAX);

    FrameFactor16 = 65536;
    EXPECT_EQ(ApproachByRate(0, 1000, 300), 300);
    EXPECT_EQ(ApproachByRate(900, 1000, 300), 1000);
    EXPECT_EQ(ApproachByRate(0, -1000, 300), -300);
    EXPECT_EQ(ApproachByRate(-900, -1000, 300), -1000);
    int32_t v = 0;
    for (int i = 0; i < 10; i++) {
        v = ApproachByRate(v, 1234, 500);
        ASSERT_LE(v, 1234);
    }
    EXPECT_EQ(v, 1234);
}

TEST_F(ApproxTest, AngleApproachTakesTheShorterWayThroughZero)
{
    FrameFactor16 = 65536;
    // k = 4,096 (a whole step), rate 1,000 a frame.
    EXPECT_EQ(ApproachAngleByFrameTime(28700, 100, 1000, 256), 100);  // up through 0
    EXPECT_EQ(ApproachAngleByFrameTime(100, 28700, 1000, 256), 28700); // down through 0
    EXPECT_EQ(ApproachAngleByFrameTime(28700, 100, 50, 256), 28750);   // limited by the rate
    EXPECT_EQ(ApproachAngleByFrameTime(28780, 100, 50, 256), 30);
    EXPECT_EQ(ApproachAngleByFrameTime(1000, 3000, 5000, 128), 2000);  // half the gap
    EXPECT_EQ(ApproachAngleByFrameTime(3000, 1000, 5000, 128), 2000);
    // Forced directions go the long way round.
    EXPECT_EQ(ApproachAngleIncreasing(3000, 1000, 100, 256), 3100);
    EXPECT_EQ(ApproachAngleDecreasing(1000, 3000, 100, 256), 900);
    EXPECT_EQ(ApproachAngleDecreasing(50, 3000, 100, 256), 28750);
    // Equal angles: upward does not move, downward moves a full step.
    EXPECT_EQ(ApproachAngleIncreasing(500, 500, 100, 256), 500);
    EXPECT_EQ(ApproachAngleDecreasing(500, 500, 100, 256), 400);
    // The step is at most four times the rate, however slow the frame.
    FrameFactor16 = 20 * 65536;
    EXPECT_EQ(ApproachAngleByFrameTime(0, 10000, 100, 256), 400);
}

TEST_F(ApproxTest, RandomSequences)
{
    RandomSeed = 0;
    EXPECT_EQ(RandomNext(), 1u);
    EXPECT_EQ(RandomNext(), 1630u);
    EXPECT_EQ(RandomNext(), 558119u);
    EXPECT_EQ(RandomSeed, 558119u);
    RandomSeedB = 0;
    EXPECT_EQ(RandomNextB(), 1u);
    EXPECT_EQ(RandomSeed, 558119u);  // the generators are independent
    RandomSeed = 98531;
    RandomSeedB = 492715;
    EXPECT_EQ(RandomNext(), (98531u * 1629 + 1) & 0xFFFFF);
    EXPECT_EQ(RandomNextB(), (492715u * 1629 + 1) & 0xFFFFF);
    for (int i = 0; i < 1000; i++)
        ASSERT_LT(RandomNext(), 1u << 20);
}

TEST_F(ApproxTest, IntSqrtApproxFollowsItsNewtonSteps)
{
    // Worked through the rule by hand: guess v / 200 + 2, average with v / guess, stop when
    // the quotient is within 1 of the guess and return the quotient.
    struct Case { uint32_t v; uint16_t root; };
    const Case cases[] = {
        {75, 9},        // 2, q 37; 19, q 3; 11, q 6; 8, q 9: the quotient, not the guess
        {0, 0},    {1, 1},     {4, 2},      {100, 10},   {10000, 100}, {1000000, 1000},
        {8, 2},         // 2, q 4; 3, q 2
        {48, 6},   {99, 9},    {24, 4},
        {0xFFFFFFFFu, 65535},
    };
    for (const Case &c : cases) EXPECT_EQ(IntSqrtApprox(c.v), c.root) << c.v;
    // Every result is within one of the true root.
    for (uint32_t v = 0; v < 70000; v += 7) {
        int r = IntSqrtApprox(v);
        EXPECT_LE(std::abs(r * r - (int64_t)v), 2 * r + 1) << v;
    }
}

TEST_F(ApproxTest, RayPlaneCases)
{
    RayTestBlock& b = g_rayTestBlock;
    b = {{0, 1, 0}, 0, {0, 100, 5}, {1, -1, 0}, 2};  // plane y = 0
    Vec3i r = RayPlaneTest();
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 5);
    b = {{0, 1, 0}, -50, {0, 100, 5}, {2, -1, 0}, 2};  // plane y = 50
    r = RayPlaneTest();
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 50);
    // Parallel to the plane: the line's point.
    b = {{0, 1, 0}, 0, {7, 100, 5}, {1, 0, 3}, 2};
    r = RayPlaneTest();
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(r.z, 5);
    // A crossing too far away to fit is a point out of the world.
    b = {{0, 1, 0}, 0, {0, 2000000000, 0}, {1000000, -1, 0}, 2};
    r = RayPlaneTest();
    EXPECT_EQ(r.x, kRayOutOfWorld);
    EXPECT_EQ(r.y, 0);
    b = {{0, 1, 0}, 0, {0, -1000000000, 0}, {3, 1, 0}, 2};  // quotient 3e9: past 32 bits
    r = RayPlaneTest();
    EXPECT_EQ(r.x, kRayOutOfWorld);
}

TEST_F(ApproxTest, RayPolygonAndContainment)
{
    // A square in the plane y = 0, met by vertical rays; the caller puts y on the first axis.
    auto square = PolygonRecord({{-100, 0, -100}, {100, 0, -100}, {100, 0, 100}, {-100, 0, 100}});
    const int16_t normal[3] = {0, 1, 0};
    RayTestBlock& b = g_rayTestBlock;
    b.axis = 1;
    b.point[0] = 500;  // y
    b.point[1] = 10;   // x
    b.point[2] = 20;
    b.direction[0] = -1;
    b.direction[1] = 0;
    b.direction[2] = 0;
    Vec3i hit;
    EXPECT_TRUE(RayPolygonTest(normal, 0, square.data(), &hit));
    EXPECT_EQ(hit.x, 10);
    EXPECT_EQ(hit.y, 0);
    EXPECT_EQ(hit.z, 20);
    EXPECT_EQ(std::memcmp(&square[2 + 6 * 4], &square[2], 6), 0);  // the closing copy
    b.point[1] = 150;
    EXPECT_FALSE(RayPolygonTest(normal, 0, square.data(), &hit));
    EXPECT_EQ(hit.x, 150);

    // Points on an edge: the zero side value counts as the positive side, so an edge point
    // is inside when the interior's side values are positive (this winding) ...
    const int32_t up[3] = {0, 1, 0};
    auto reversed = PolygonRecord({{-100, 0, 100}, {100, 0, 100}, {100, 0, -100}, {-100, 0, -100}});
    Vec3i onEdge = {100, 0, 0}, inside = {0, 0, 0}, outside = {101, 0, 0};
    EXPECT_TRUE(PolygonContainsPoint(up, &inside, reversed.data()));
    EXPECT_TRUE(PolygonContainsPoint(up, &onEdge, reversed.data()));
    EXPECT_FALSE(PolygonContainsPoint(up, &outside, reversed.data()));
    // ... and outside for the other winding.
    EXPECT_TRUE(PolygonContainsPoint(up, &inside, square.data()));
    EXPECT_FALSE(PolygonContainsPoint(up, &onEdge, square.data()));
    // The dropped coordinate follows the normal: a wall in the plane x = 0.
    auto wall = PolygonRecord({{0, -100, -100}, {0, 100, -100}, {0, 100, 100}, {0, -100, 100}});
    const int32_t east[3] = {-5, 1, 1};
    Vec3i onWall = {999, 50, 50};
    EXPECT_TRUE(PolygonContainsPoint(east, &onWall, wall.data()));
    Vec3i offWall = {0, 150, 50};
    EXPECT_FALSE(PolygonContainsPoint(east, &offWall, wall.data()));
    auto degenerate = PolygonRecord({{0, 0, 0}, {1, 0, 0}});
    EXPECT_FALSE(PolygonContainsPoint(up, &inside, degenerate.data()));
}

TEST_F(ApproxTest, PointInPolygon2D)
{
    const int32_t square[] = {4, 0, 0, 100, 0, 100, 100, 0, 100};
    struct Case {
        int32_t x, y;
        bool inside;
    } cases[] = {
        {50, 50, true},    {150, 50, false}, {-1, 50, false}, {50, 101, false},
        {50, 100, true},   // on the top edge: the crossing is at the point
        {50, 0, false},    // on the bottom edge: two crossings
        {100, 50, true},   {0, 50, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInPolygon2D(c.x, c.y, square), c.inside) << c.x << " " << c.y;
    const int32_t two[] = {2, 0, 0, 100, 100};
    EXPECT_FALSE(PointInPolygon2D(50, 10, two));
    // A ray through a vertex where the boundary keeps its x direction is counted once.
    const int32_t diamond[] = {4, 50, 0, 100, 50, 50, 100, 0, 50};
    EXPECT_TRUE(PointInPolygon2D(50, 20, diamond));
    EXPECT_TRUE(PointInPolygon2D(50, 80, diamond));
    EXPECT_FALSE(PointInPolygon2D(50, 101, diamond));
    // Large coordinates: the slope's dy x 65,536 needs 64 bits.
    const int32_t big[] = {3, -1000000000, -1000000000, 1000000000, -1000000000, 0, 1000000000};
    EXPECT_TRUE(PointInPolygon2D(0, 0, big));
    EXPECT_TRUE(PointInPolygon2D(400000000, -100000000, big));
    EXPECT_FALSE(PointInPolygon2D(900000000, 900000000, big));
    EXPECT_FALSE(PointInPolygon2D(-600000000, 300000000, big));
}

TEST_F(ApproxTest, NearestPointOfTwoLines)
{
    LineIntersectBlock& b = g_lineIntersectBlock;
    b.direction1 = {5, 0, 0};
    b.direction2 = {0, 0, 3};
    b.point1 = {0, 0, 0};
    b.point2 = {0, 1000, 500};
    Vec3i r = LineLineNearestPoint();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 500);
    EXPECT_EQ(r.z, 0);
    EXPECT_EQ(b.direction1.x, 16384);
    EXPECT_EQ(b.direction2.z, 16384);
    EXPECT_EQ(b.cross.y, -16384);

    // Skew lines off the axes, away from the origin.
    b.direction1 = {1000, 1000, 0};
    b.direction2 = {0, 1000, 1000};
    b.point1 = {100000, 0, 0};
    b.point2 = {100000, 0, 20000};
    r = LineLineNearestPoint();
    // Exact: Q1 = (100000 + t, t, 0), Q2 = (100000, s, 20000 + s); t = -20000/3, s = 2t.
    EXPECT_NEAR(r.x, 100000 - 10000 / 3.0, 5);
    EXPECT_NEAR(r.y, -10000, 5);
    EXPECT_NEAR(r.z, 10000 / 3.0, 5);

    // Parallel lines: the midpoint of the two points.
    b.direction1 = {0, 0, 7};
    b.direction2 = {0, 0, -7};
    b.point1 = {101, 0, 0};
    b.point2 = {-301, 40, 8};
    r = LineLineNearestPoint();
    EXPECT_EQ(r.x, 50 + -151);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.z, 4);
}

TEST_F(ApproxTest, OffsetLinesCrossings)
{
    LineIntersectBlock& b = g_lineIntersectBlock;
    b.direction1 = {1, 0, 0};
    b.direction2 = {0, 0, 1};
    Vec3i p = {1000, 50, 2000}, first, second;
    LinePairOffsetCross(&p, 100, &first, &second);
    EXPECT_EQ(first.x, 900);
    EXPECT_EQ(first.y, 50);
    EXPECT_EQ(first.z, 2100);
    EXPECT_EQ(second.x, 1100);
    EXPECT_EQ(second.y, 50);
    EXPECT_EQ(second.z, 1900);
}
