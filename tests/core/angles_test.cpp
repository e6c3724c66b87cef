// Table sine and cosine, arc sine and arc cosine, table length, square root, circular
// midpoint and the small integer routines.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/angles.h"

namespace {

// Checks the fixed-point trigonometry and integer routines, in which a full turn is 28800 units
// and 1.0 is 16384. The lookup tables are rebuilt entry by entry in long double and must match
// exactly, while the routines are compared with floating-point results within a tolerance. Edge
// inputs such as wrapped angles, out-of-range sines and negative components are pinned to exact
// values. The square root alone passes its argument and result through globals, so a small helper
// wraps it.
constexpr long double kPiL = 3.14159265358979323846264338327950288L;
// Arc sine entries are kept in quarter units, so 90 degrees is 7200 * 4 = 28800.
constexpr long double kQuarterUnitsPerRadianL = 4.0L * 28800.0L / (2.0L * kPiL);

// Halves round upward, which matches round-half-away only because the values passed here are never
// negative.
int RoundL(long double v) { return static_cast<int>(std::floor(v + 0.5L)); }

}  // namespace

TEST(AnglesTables, EntriesFollowTheirRulesWithTheListedExceptions)
{
    // One entry covers two angle units: index 3600 is 90 degrees, which is angle 7200.
    for (int j = 0; j <= 3600; j++)
        ASSERT_EQ(SineQuarterTable[j], RoundL(16384.0L * std::sin(j * kPiL / 7200.0L))) << j;
    // Close to 90 degrees the sine is less than half a unit short of 16384, so the last 18 entries
    // saturate.
    for (int j = 3583; j <= 3600; j++)
        EXPECT_EQ(SineQuarterTable[j], 16384);
    // The three arc sine tables overlap: this one steps the sine by 16 up to 14512, the next
    // starts at 14464 in steps of 8, and the last starts at 16340 in half steps.
    for (int j = 0; j < 908; j++)
        ASSERT_EQ(ArcSineTableCoarse[j],
                  RoundL(kQuarterUnitsPerRadianL * std::asin(j / 1024.0L))) << j;
    for (int j = 0; j < 240; j++) {
        int expected = RoundL(kQuarterUnitsPerRadianL * std::asin((14464.0L + 8 * j) / 16384.0L));
        // These two entries are one above the rounded value, so regenerating the table from the
        // formula alone would change them.
        if (j == 146 || j == 231)
            expected += 1;
        ASSERT_EQ(ArcSineTableFine[j], expected) << j;
    }
    EXPECT_EQ(ArcSineTableFine[146], 23224);
    EXPECT_EQ(ArcSineTableFine[231], 27081);
    for (int j = 0; j <= 90; j++) {
        // Index 89 would give 16384.5 / 16384, outside the domain of asin, so the ratio is capped
        // at 1.
        long double x = std::min(1.0L, (16340.0L + j / 2.0L) / 16384.0L);
        ASSERT_EQ(ArcSineTableEdge[j], RoundL(kQuarterUnitsPerRadianL * std::asin(x))) << j;
    }
    EXPECT_EQ(ArcSineTableEdge[88], 28800);
    EXPECT_EQ(ArcSineTableEdge[90], 28800);
    for (int j = 0; j <= 256; j++)
        ASSERT_EQ(HypotTable[j], RoundL(16384.0L * std::sqrt(1.0L + (j / 256.0L) * (j / 256.0L))));
    EXPECT_EQ(HypotTable[256], 23170);
}

TEST(AnglesSinCos, QuarterTurnsAndOddAngles)
{
    // Angle 1 has a true sine of 3.57, yet the expected value is 3, not the rounded 4.
    struct Case {
        int32_t angle, sine, cosine;
    } cases[] = {
        {0, 0, 16384},     {7200, 16384, 0},  {14400, 0, -16384}, {21600, -16384, 0},
        {28800, 0, 16384}, {1, 3, 16384},     {28799, -3, 16384}, {7199, 16384, 3},
        {2400, 8192, 14189}, {4800, 14189, 8192},
    };
    for (const Case& c : cases) {
        FixedSinCos r = SinCosFixed(c.angle);
        EXPECT_EQ(r.sine, c.sine) << c.angle;
        EXPECT_EQ(r.cosine, c.cosine) << c.angle;
    }
    // Every angle of a turn is within a unit of the true values, and the pair routine agrees.
    for (int32_t a = 0; a <= 28800; a++) {
        FixedSinCos r = SinCosFixed(a);
        double rad = a * 2.0 * M_PI / 28800.0;
        ASSERT_NEAR(r.sine, 16384.0 * std::sin(rad), 1.0) << a;
        ASSERT_NEAR(r.cosine, 16384.0 * std::cos(rad), 1.0) << a;
    }
    FixedSinCos a, b;
    SinCosPairFixed(1, 21600, &a, &b);
    EXPECT_EQ(a.sine, 3);
    EXPECT_EQ(b.sine, -16384);
    EXPECT_EQ(b.cosine, 0);
}

TEST(AnglesSinCos, AnglesOutsideATurnAreWrappedNotOverrun)
{
    EXPECT_EQ(SinCosFixed(28801).sine, SinCosFixed(1).sine);
    EXPECT_EQ(SinCosFixed(-7200).sine, -16384);
    // The C++ remainder keeps the sign of INT_MIN, giving -11648; adding a turn and reducing again
    // yields 17152.
    EXPECT_EQ(SinCosFixed(INT_MIN).cosine, SinCosFixed(((INT_MIN % 28800) + 28800) % 28800).cosine);
}

TEST(AnglesArcSin, EdgeValuesAndAccuracyAcrossTheBands)
{
    EXPECT_EQ(ArcSinFixed(16384), 7200);
    // The sign is dropped: the result is the angle's magnitude, 0 to 7200, and a caller that needs
    // the sign must restore it.
    EXPECT_EQ(ArcSinFixed(-16384), 7200);
    EXPECT_EQ(ArcSinFixed(0), 0);
    EXPECT_EQ(ArcSinFixed(8192), 2400);
    EXPECT_EQ(ArcSinFixed(-8192), 2400);
    // Out of range values stay inside the tables.
    EXPECT_EQ(ArcSinFixed(20000), 7200);
    for (int32_t s = 0; s <= 16384; s++) {
        double exact = std::asin(s / 16384.0) * 28800.0 / (2.0 * M_PI);
        int32_t got = ArcSinFixed(s);
        ASSERT_NEAR(got, exact, 8.0) << s;  // a table step where the arc sine is steep
        ASSERT_EQ(ArcSinFixed(-s), got);
        if (s > 0) {
            ASSERT_GE(got, ArcSinFixed(s - 1)) << s;  // monotone across band changes
        }
    }
}

TEST(AnglesArcCos, EdgeValuesAndAccuracy)
{
    // The input scale is 2^28, the product of two 16384-scaled values. Negative cosines fold onto
    // positive ones, so -1.0 gives 0 rather than 14400.
    EXPECT_EQ(ArcCosFixed(1 << 28), 0);
    EXPECT_EQ(ArcCosFixed(0), 7200);
    EXPECT_EQ(ArcCosFixed(-(1 << 28)), 0);
    EXPECT_EQ(ArcCosFixed(INT_MAX), 0);
    EXPECT_EQ(ArcCosFixed(INT_MIN), 0);
    for (int64_t d = 0; d <= (1 << 28); d += 4099) {
        double exact = std::acos(d / 268435456.0) * 28800.0 / (2.0 * M_PI);
        // The arc cosine is steepest near 1.0, so the tolerance doubles for about the last 10 of
        // 4096 steps, angles below roughly 4 degrees.
        ASSERT_NEAR(ArcCosFixed(static_cast<int32_t>(d)), exact, (d >> 16) < 4086 ? 8.0 : 17.0)
            << d;
        ASSERT_EQ(ArcCosFixed(static_cast<int32_t>(-d)), ArcCosFixed(static_cast<int32_t>(d)));
    }
}

TEST(AnglesVector, DotWrapsAndLengths)
{
    int16_t u[3] = {16384, 0, 0}, v[3] = {8192, 5, 7};
    EXPECT_EQ(VecDotFixed16(u, v), 16384 * 8192);
    int16_t big[3] = {-32768, -32768, -32768};
    // Each product is 2^30 and the sum 3 * 2^30 exceeds INT_MAX, so the result wraps to
    // -1073741824.
    EXPECT_EQ(VecDotFixed16(big, big), static_cast<int32_t>(3u << 30));

    EXPECT_EQ(VectorLengthFixed(3, 4, 0), 5);
    EXPECT_EQ(VectorLengthFixed(4, 3, 0), 5);
    EXPECT_EQ(VectorLengthFixed(0, 0, 0), 0);
    EXPECT_EQ(VectorLengthFixed(0, 0, 7), 7);
    // A negative component yields the sentinel instead of a length, so callers must pass
    // magnitudes.
    EXPECT_EQ(VectorLengthFixed(1, -1, 0), kVectorLengthNegative);
    EXPECT_EQ(VectorLengthFixed(0, 0, -5), kVectorLengthNegative);
    EXPECT_EQ(VectorLengthFixed16(-1, 0, 0), kVectorLengthNegative);
    EXPECT_EQ(VectorLengthFixed16(3, 4, 0), 5);
    // Large components use 64-bit products: no overflow below 2^31 per result.
    int32_t l = VectorLengthFixed(1000000000, 1000000000, 1000000000);
    EXPECT_NEAR(l, 1732050807.6, 1732050807.6 * 0.005);
    struct Case {
        int32_t a, b, c;
    } cases[] = {{100, 200, 300}, {5000, 1, 70000}, {12345, 54321, 999}, {1 << 20, 1 << 19, 3}};
    for (const Case& c : cases) {
        double exact = std::sqrt(double(c.a) * c.a + double(c.b) * c.b + double(c.c) * c.c);
        EXPECT_NEAR(VectorLengthFixed(c.a, c.b, c.c), exact, exact * 0.005 + 1) << c.a;
    }
}

// Loads the global argument, runs the routine and reads the global result, so calls must not
// overlap.
static uint16_t Sqrt(int32_t n)
{
    SquareRootArg = n;
    SquareRootFixed();
    return SquareRootResult;
}

TEST(AnglesSquareRoot, BandsAndSentinel)
{
    EXPECT_EQ(Sqrt(0), 0);
    EXPECT_EQ(Sqrt(1), 1);
    EXPECT_EQ(Sqrt(100), 10);
    // The value for negative input lies within the range of real roots, which reach 46341, so it
    // does not identify an error by itself.
    EXPECT_EQ(Sqrt(-1), 32767);
    EXPECT_EQ(Sqrt(INT_MIN), 32767);
    // The result may jump by at most 4 where the method changes band.
    for (int32_t edge : {6549504, 104792064}) {
        int below = Sqrt(edge - 1), at = Sqrt(edge);
        EXPECT_NEAR(below, at, 4) << edge;
        EXPECT_NEAR(at, std::sqrt(double(edge)), 16) << edge;
    }
    EXPECT_NEAR(Sqrt(INT_MAX), 46341, 16);
    for (int32_t n = 0; n < 6549504; n += 997)
        ASSERT_NEAR(Sqrt(n), std::sqrt(double(n)), 1.0) << n;
}

TEST(AnglesMidpoint, ShorterArcAndRange)
{
    // Results are signed, within half a turn of zero: 20000 and 22000 meet at 21000, returned as
    // 21000 - 28800 = -7800. For points exactly half a turn apart, the last case expects the
    // negative side.
    struct Case {
        int32_t a, b, r, expected;
    } cases[] = {
        {100, 28700, 28800, 0},
        {20000, 22000, 28800, -7800},
        {1000, 3000, 28800, 2000},
        {3000, 1000, 28800, 2000},
        {-100, 100, 28800, 0},
        // Thousandths of an arc-second around 180 degrees: the midpoint stays near -180.
        {647000000, -647000000, 1296000000, -648000000},
        {0, 648000000, 1296000000, -324000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CircularMidpoint(c.a, c.b, c.r), c.expected) << c.a << " " << c.b;
}

TEST(AnglesInteger, Log2AndAbs)
{
    // The logarithm rounds down, and 0 gives 0 just as 1 does.
    struct Case {
        int32_t n, log2;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {1024, 10}, {1025, 10}, {INT_MAX, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(IntLog2(c.n), c.log2) << c.n;
    EXPECT_EQ(IntAbs(-5), 5);
    EXPECT_EQ(IntAbs(5), 5);
    // 2^31 does not fit in 32 bits, so this one input stays negative.
    EXPECT_EQ(IntAbs(INT_MIN), INT_MIN);
}
