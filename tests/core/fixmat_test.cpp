// Fixed-point orientation matrices: builders, the object orientation set, angle extraction
// and zoom scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/angles.h"
#include "core/fixmat.h"
#include "core/mobjfields.h"
#include "core/vecmath.h"
#include "core/viewcore.h"

namespace {

// Compares the fixed-point matrix builders with known matrices, with each other and with the float
// versions, then checks the object orientation set, the angles taken back out of a matrix, and the
// zoom scaling. Angles run 28800 to a turn, so 7200 is a quarter turn and 80 units are one degree.
// Matrices are nine entries in row order, with 1.0 stored as 16384, or as 256 in the coarser
// forms. Several loops share the table of attitudes below, and tests that change the globals
// g_viewCore or OrientationInverseSkip put them back.
struct Attitude {
    int32_t p, h, r;
};

// Pitches within 90 degrees of level (the extraction's range), headings and rolls all round.
const Attitude kAttitudes[] = {
    {0, 0, 0},         {0, 1000, 0},       {0, 0, 1000},        {1000, 0, 0},
    {2400, 7200, 0},   {0, 14400, 0},      {0, 21600, 0},       {0, 28000, 0},
    {500, 9000, 16000}, {6000, 3000, 2000}, {27000, 20000, 100}, {23000, 12000, 25000},
    {1200, 15000, 7300}, {28700, 5000, 14500}, {4000, 26000, 21000}, {100, 100, 28700},
};

// Gives the shorter way round the circle, from 0 to 14400. For 10 and 28790 the remainder is
// -28780, adding 28800 makes it 20, and the second remainder keeps the value below a full turn.
// For 28790 and 10 it gets 28780, which is over half a turn and becomes 20 as well.
int32_t AngleDiff(int32_t a, int32_t b)
{
    int32_t d = ((a - b) % 28800 + 28800) % 28800;
    return d > 14400 ? 28800 - d : d;
}

// A zeroed object record of the simulation's size.
struct ObjectRecord {
    // Held as bytes in a vector, so copying a record copies its contents and can serve as a
    // snapshot.
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kMobjSize, 0);
    // The pointer leads into the vector and is valid only while this record lives.
    MOBJ* get() { return reinterpret_cast<MOBJ*>(bytes.data()); }
};

}  // namespace

TEST(FixMatBuilders, IdentityAndQuarterTurn)
{
    Mat16 m;
    MatrixFromAnglesFixed(0, 0, 0, &m);
    const int16_t identity[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
    EXPECT_EQ(std::memcmp(m.e, identity, sizeof identity), 0);
    MatrixFromAnglesFixedB(0, 0, 0, &m);
    EXPECT_EQ(std::memcmp(m.e, identity, sizeof identity), 0);

    // At a quarter turn the cosine entries vanish and the sine stands as +1.0 at (0,2) and -1.0 at
    // (2,0).
    const int16_t quarter[9] = {0, 0, 16384, 0, 16384, 0, -16384, 0, 0};
    MatrixFromAnglesFixed(0, 7200, 0, &m);
    EXPECT_EQ(std::memcmp(m.e, quarter, sizeof quarter), 0);
    MatrixRotYFixed16(7200, &m);
    EXPECT_EQ(std::memcmp(m.e, quarter, sizeof quarter), 0);

    const int16_t quarter88[9] = {0, 0, 256, 0, 256, 0, -256, 0, 0};
    MatrixFromAnglesFixedAlt(0, 7200, 0, &m);
    EXPECT_EQ(std::memcmp(m.e, quarter88, sizeof quarter88), 0);
    MatrixRotY8_8(7200, &m);
    EXPECT_EQ(std::memcmp(m.e, quarter88, sizeof quarter88), 0);
    Mat32 w;
    MatrixRotY8_8D(7200, &w);
    // The entries here are 32 bits wide, so they are compared one by one instead of with memcmp
    // against the 16-bit table.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(w.e[i], quarter88[i]);
    MatrixRotYFixedFull(7200, &w);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(w.e[i], quarter[i]);

    // Pitch alone: (2,1) carries -sin p, (1,2) +sin p.
    MatrixFromAnglesFixed(2400, 0, 0, &m);
    // 2400 units are 30 degrees: the sine is 0.5 * 16384 = 8192 and the cosine 0.866 * 16384 =
    // 14189.
    EXPECT_EQ(m.e[7], -8192);
    EXPECT_EQ(m.e[5], 8192);
    EXPECT_EQ(m.e[4], 14189);
}

// The two forms round their inner products differently, so an entry may differ by up to
// three units (one unit in most entries).
TEST(FixMatBuilders, TransposedFormIsTheTransposeWithinRounding)
{
    for (const Attitude& a : kAttitudes) {
        Mat16 m, t;
        MatrixFromAnglesFixed(a.p, a.h, a.r, &m);
        // Each angle is negated as 28800 - a. For an angle of 0 this passes 28800, so the builder
        // must also take a full turn.
        MatrixFromAnglesFixedB(28800 - a.p, 28800 - a.h, 28800 - a.r, &t);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                ASSERT_LE(std::abs(m.e[3 * i + j] - t.e[3 * j + i]), 3)
                    << a.p << " " << a.h << " " << a.r << " (" << i << "," << j << ")";
    }
}

TEST(FixMatBuilders, VariantsAgreeWithEachOtherAndWithTheFloatMatrix)
{
    for (const Attitude& a : kAttitudes) {
        Mat16 m, alt, b, d;
        Mat32 c, two, twoRef;
        MatrixFromAnglesFixed(a.p, a.h, a.r, &m);
        MatrixFromAnglesFixedAlt(a.p, a.h, a.r, &alt);
        MatrixFromAnglesFixedB(a.p, a.h, a.r, &b);
        MatrixFromAnglesFixedC(a.p, a.h, a.r, &c);
        MatrixFromAnglesFixedD(a.p, a.h, a.r, &d);
        MatrixFromTwoAnglesFixed(a.p, a.h, &two);
        // The two-angle builder has no roll, so its reference is the three-angle one with roll 0.
        MatrixFromAnglesFixedC(a.p, a.h, 0, &twoRef);
        Mat3f f, fb;
        Mat3fFromAngles(a.p, a.h, a.r, &f);
        Mat3fFromAnglesB(a.p, a.h, a.r, &fb);
        for (int i = 0; i < 9; i++) {
            // Three units are about 0.0002 of 1.0.
            ASSERT_NEAR(m.e[i], f.e[i] * 16384.0f, 3.0) << i;
            ASSERT_NEAR(b.e[i], fb.e[i] * 16384.0f, 3.0) << i;
            // These two must match exactly; C differs from B in the width of its entries.
            ASSERT_EQ(c.e[i], b.e[i]);
            // Shifting right by 6 divides by 64, which brings 1.0 from 16384 down to 256. One unit
            // is allowed for rounding.
            ASSERT_LE(std::abs(alt.e[i] - (m.e[i] >> 6)), 1) << i;
            ASSERT_LE(std::abs(d.e[i] - (b.e[i] >> 6)), 1) << i;
            ASSERT_LE(std::abs(two.e[i] - twoRef.e[i]), 1) << i;
        }
    }
}

TEST(FixMatBuilders, PartialBuildersWriteOnlyTheirEntries)
{
    FixedSinCos sc = SinCosFixed(2400);
    Mat32 x, y, z;
    // 77 marks the entries a builder leaves alone. The X builder writes the 1.0 on its own axis,
    // but the Y and Z builders do not touch theirs, so a caller must fill in that entry and the
    // remaining zeros.
    for (int i = 0; i < 9; i++)
        x.e[i] = y.e[i] = z.e[i] = 77;
    MatrixRotXFixed(2400, &x);
    MatrixRotYFixed(2400, &y);
    MatrixRotZFixed(2400, &z);
    const int32_t ex[9] = {16384, 77, 77, 77, sc.cosine, sc.sine, 77, -sc.sine, sc.cosine};
    const int32_t ey[9] = {sc.cosine, 77, sc.sine, 77, 77, 77, -sc.sine, 77, sc.cosine};
    const int32_t ez[9] = {sc.cosine, sc.sine, 77, -sc.sine, sc.cosine, 77, 77, 77, 77};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(x.e[i], ex[i]) << i;
        EXPECT_EQ(y.e[i], ey[i]) << i;
        EXPECT_EQ(z.e[i], ez[i]) << i;
    }
    // Includes both ends of the 16-bit range, since the sign must survive the widening.
    Mat16 s = {{1, -2, 3, -32768, 32767, 0, 5, 6, -7}};
    Mat32 wide;
    MatrixWidenFixed(&s, &wide);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(wide.e[i], s.e[i]);
}

TEST(FixMatCompose, ZeroIncrementReturnsTheAttitude)
{
    for (const Attitude& a : kAttitudes) {
        Mat16 m;
        MatrixFromAnglesFixed(a.p, a.h, a.r, &m);
        ComposedAttitude c = AttitudeComposeFixed(0, 0, 0, &m);
        EXPECT_LE(AngleDiff(c.pitch, a.p), 4) << a.p << " " << a.h << " " << a.r;
        // Six units are 0.075 of a degree.
        EXPECT_LE(AngleDiff(c.heading, a.h), 6) << a.p << " " << a.h << " " << a.r;
        EXPECT_LE(AngleDiff(c.roll, a.r), 6) << a.p << " " << a.h << " " << a.r;
        EXPECT_GE(c.heading, 0);
        // 28800 itself is allowed, so north may come back as 0 or as a full turn; AngleDiff treats
        // both as equal.
        EXPECT_LE(c.heading, 28800);
        EXPECT_GE(c.roll, 0);
        EXPECT_LE(c.roll, 28800);
    }
}

TEST(FixMatCompose, IncrementsAddAndVerticalIsHeldOff)
{
    Mat16 m;
    MatrixFromAnglesFixed(0, 1000, 0, &m);
    ComposedAttitude c = AttitudeComposeFixed(0, 500, 0, &m);
    EXPECT_LE(AngleDiff(c.heading, 1500), 4);
    c = AttitudeComposeFixed(0, -1500, 0, &m);  // through north
    // 1000 - 1500 = -500, which wraps to 28300.
    EXPECT_LE(AngleDiff(c.heading, 28300), 4);
    // A plain comparison: a level pitch must come back near 0 and not wrapped to just under 28800.
    EXPECT_LE(c.pitch, 2);

    MatrixFromAnglesFixed(0, 0, 0, &m);
    c = AttitudeComposeFixed(1000, 0, 0, &m);
    EXPECT_LE(AngleDiff(c.pitch, 1000), 4);

    MatrixFromAnglesFixed(7200, 3000, 0, &m);
    c = AttitudeComposeFixed(0, 0, 0, &m);
    // Straight up is 7200, and the result is held 80 units, or one degree, away from it. The same
    // distance separates 21520 from straight down at 21600.
    EXPECT_EQ(c.pitch, 7280);
    MatrixFromAnglesFixed(21600, 3000, 0, &m);
    c = AttitudeComposeFixed(0, 0, 0, &m);
    EXPECT_EQ(c.pitch, 21520);
}

TEST(FixMatObject, OrientationSetAndInverseSkip)
{
    ObjectRecord obj;
    OrientationInverseSkip = 0;
    ObjectSetOrientation(obj.get(), 2000, 9000, 500);
    Mat16 att = MobjGet<Mat16>(obj.get(), kMobjAttitudeFixed);
    Mat16 expected;
    MatrixFromAnglesFixed(2000, 9000, 500, &expected);
    EXPECT_EQ(std::memcmp(&att, &expected, sizeof att), 0);
    Mat32 inv = MobjGet<Mat32>(obj.get(), kMobjInverseFixed);
    Mat3f attF = MobjGet<Mat3f>(obj.get(), kMobjAttitudeF);
    Mat3f invF = MobjGet<Mat3f>(obj.get(), kMobjInverseF);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // The inverse of a rotation is its transpose, so row and column are swapped in the
            // comparison.
            EXPECT_LE(std::abs(inv.e[3 * i + j] - att.e[3 * j + i]), 1);
            EXPECT_NEAR(invF.e[3 * i + j], attF.e[3 * j + i], 1e-5);
            EXPECT_NEAR(attF.e[3 * i + j] * 16384.0f, att.e[3 * i + j], 3.0);
        }
    }

    // With the switch set only the attitude pair changes.
    ObjectRecord before = obj;
    // A global switch, put back straight after the call so that later tests get their inverses.
    OrientationInverseSkip = 1;
    // The angles differ from the first set, so an inverse that stays the same was really skipped.
    // It then still belongs to 2000, 9000, 500 and no longer matches the attitude.
    ObjectSetOrientation(obj.get(), 100, 200, 300);
    OrientationInverseSkip = 0;
    // 36 bytes are nine 4-byte entries; the 16-bit attitude below takes 18.
    EXPECT_EQ(std::memcmp(obj.bytes.data() + kMobjInverseFixed,
                          before.bytes.data() + kMobjInverseFixed, 36), 0);
    EXPECT_EQ(std::memcmp(obj.bytes.data() + kMobjInverseF, before.bytes.data() + kMobjInverseF,
                          36), 0);
    EXPECT_NE(std::memcmp(obj.bytes.data() + kMobjAttitudeFixed,
                          before.bytes.data() + kMobjAttitudeFixed, 18), 0);
    EXPECT_NE(std::memcmp(obj.bytes.data() + kMobjAttitudeF, before.bytes.data() + kMobjAttitudeF,
                          36), 0);
}

TEST(FixMatObject, HeadingMatrixIsTheInverseHeading)
{
    ObjectRecord obj;
    MobjSet<int16_t>(obj.get(), kMobjHeading, 7200);
    ObjectHeadingMatrix(obj.get());
    // This is the transpose of the quarter-turn matrix in the builder test, with +1.0 at (2,0)
    // instead of (0,2).
    const int32_t expected[9] = {0, 0, -16384, 0, 16384, 0, 16384, 0, 0};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(ObjectHeadingMatrixBuffer.e[i], expected[i]) << i;
    MobjSet<int16_t>(obj.get(), kMobjHeading, 0);
    // The result goes into one shared buffer, so each call replaces the previous object's matrix.
    ObjectHeadingMatrix(obj.get());
    EXPECT_EQ(ObjectHeadingMatrixBuffer.e[0], 16384);
    EXPECT_EQ(ObjectHeadingMatrixBuffer.e[2], 0);
}

TEST(FixMatZoom, ScaleRowsAndDivideColumns)
{
    ViewCoreParams saved = g_viewCore;
    g_viewCore.scaleX = 512;   // 2.0
    g_viewCore.scaleY = 128;   // 0.5
    g_viewCore.scaleZ = 384;   // 1.5
    Mat16 m = {{100, -100, 30000, 100, -101, 7, 100, -100, 1}};
    Mat16 s = m;
    MatrixScaleByZoom(&s);
    // Scaling works on rows. 30000 * 2 = 60000 does not fit in 16 bits and wraps to -5536, while
    // halves round down: -50.5 becomes -51 and 3.5 becomes 3.
    const int16_t scaled[9] = {200, -200, static_cast<int16_t>(60000), 50, -51, 3, 150, -150, 1};
    EXPECT_EQ(std::memcmp(s.e, scaled, sizeof scaled), 0);

    Mat32 w = {{100, -100, 1 << 16, 100, -101, 7, 100, -100, 1}};
    MatrixScaleByZoomB(&w);
    // In the 32-bit form the doubled entry keeps its full value.
    const int32_t scaledB[9] = {200, -200, 1 << 17, 50, -51, 3, 150, -150, 1};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(w.e[i], scaledB[i]) << i;

    Mat16 d = {{100, -100, 300, 7, -7, 3, 1, 2, 3}};
    MatrixDivideByZoom(&d);
    // Dividing works on columns: 100 / 2 = 50, -100 / 0.5 = -200 and 300 / 1.5 = 200. Fractions
    // are dropped, so 7 / 2 gives 3 and 1 / 2 gives 0.
    const int16_t divided[9] = {50, -200, 200, 3, -14, 2, 0, 4, 2};
    EXPECT_EQ(std::memcmp(d.e, divided, sizeof divided), 0);

    g_viewCore.scaleZ = 0;  // the third column is left as it was
    Mat16 z = {{100, -100, 300, 7, -7, 3, 1, 2, 3}};
    MatrixDivideByZoom(&z);
    EXPECT_EQ(z.e[2], 300);
    EXPECT_EQ(z.e[5], 3);
    EXPECT_EQ(z.e[8], 3);
    // The zero scale affects its own column only; the first is still divided.
    EXPECT_EQ(z.e[0], 50);
    g_viewCore = saved;
}
