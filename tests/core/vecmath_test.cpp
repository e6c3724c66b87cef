// Floating-point vectors and matrices: normalisation, direction to angles, the rotation
// conventions of the 3 x 3 and 4 x 4 builders and the view builders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/mobjfields.h"
#include "core/vecmath.h"
#include "core/viewcore.h"

namespace {

// Checks the vector and matrix routines against hand-worked results and against one another, such
// as a builder against the transpose of its counterpart. Integer angles divide the circle into
// 28800, so 7200 is a quarter turn. Matrices are stored by rows and vectors multiply from the
// left, so a translation sits in elements 12 to 14 of a 4 x 4. The view routines also read the eye
// position and scales from the global g_viewCore, which the VecMathTest fixture saves and
// restores; this helper compares a 3 x 3 result element by element.
void ExpectMat3Near(const Mat3f& m, const float (&expected)[9], float tol)
{
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(m.e[i], expected[i], tol) << i;
}

// Keeps the camera values of a test from leaking into the next.
class VecMathTest : public ::testing::Test {
protected:
    ViewCoreParams saved = g_viewCore;
    void TearDown() override { g_viewCore = saved; }
};

}  // namespace

TEST(VecMath, FloatToIntRoundsHalvesToEven)
{
    EXPECT_EQ(FloatToInt(2.5), 2);
    EXPECT_EQ(FloatToInt(3.5), 4);
    EXPECT_EQ(FloatToInt(-2.5), -2);
    // Truncation would give -2 here, so this case tells rounding from a plain cast.
    EXPECT_EQ(FloatToInt(-2.6), -3);
    EXPECT_EQ(FloatToInt(1.4999), 1);
}

TEST(VecMath, ZeroVectorsNormaliseUpward)
{
    Vec3f f = {0, 0, 0};
    Vec3fNormalize(&f);
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 1.0f);
    EXPECT_EQ(f.z, 0.0f);
    Vec3d d = {0, 0, 0};
    Vec3dNormalize(&d);
    EXPECT_EQ(d.y, 1.0);
    Vec3i zi = {0, 0, 0};
    Vec3iFixedToUnitF(&zi, &f);
    EXPECT_EQ(f.y, 1.0f);
    Vec3d z = {0, 0, 0};
    // Unlike the normalisers, which answer (0, 1, 0) for a zero vector, setting a length leaves it
    // zero.
    Vec3dSetLength(&z, 5.0);
    EXPECT_EQ(z.x, 0.0);
    EXPECT_EQ(z.y, 0.0);
    EXPECT_EQ(z.z, 0.0);

    Vec3f g = {3, 0, 4};
    Vec3fNormalize(&g);
    EXPECT_NEAR(g.x, 0.6f, 1e-6);
    EXPECT_NEAR(g.z, 0.8f, 1e-6);
    Vec3d h = {0, -3, 4};
    Vec3dSetLength(&h, 10.0);
    // The length is 5, so reaching 10 doubles the components: -3 becomes -6 and 4 becomes 8.
    EXPECT_DOUBLE_EQ(h.y, -6.0);
    EXPECT_DOUBLE_EQ(h.z, 8.0);
    // Fixed-point values have 16384 as one, so -32768 reads as -2.
    Vec3i fixed = {16384, 0, -32768};
    Vec3iFixedToF(&fixed, &f);
    EXPECT_EQ(f.x, 1.0f);
    EXPECT_EQ(f.z, -2.0f);
    Vec3iFixedToUnitF(&fixed, &f);
    EXPECT_NEAR(Vec3fLength(&f), 1.0, 1e-6);
    Vec3i li = {3, 4, 12};
    EXPECT_DOUBLE_EQ(Vec3iLength(&li), 13.0);
}

TEST(VecMath, CrossDotAndAngleBetween)
{
    Vec3f x = {1, 0, 0}, y = {0, 1, 0}, zf;
    Vec3fCross(&x, &y, &zf);
    EXPECT_EQ(zf.z, 1.0f);
    Vec3d a = {1, 0, 0}, b = {0, 1, 0}, c;
    Vec3dCross(&a, &b, &c);
    EXPECT_EQ(c.z, 1.0);
    EXPECT_EQ(Vec3dDot(&a, &b), 0.0);
    Vec3d copy;
    Vec3dCopy(&c, &copy);
    EXPECT_EQ(copy.z, 1.0);

    EXPECT_NEAR(Vec3dAngleBetween(&a, &a), 0.0, 1e-9);
    Vec3d minusA = {-1, 0, 0};
    EXPECT_NEAR(Vec3dAngleBetween(&a, &minusA), 180.0, 1e-4);
    EXPECT_NEAR(Vec3dAngleBetween(&a, &b), 90.0, 1e-4);
    // A unit vector one rounding step long still gives an angle, not NaN.
    Vec3d u = {0.6, 0.8, 0.0};
    // The dot product with u can come out just above 1, outside the range where an arccosine is
    // defined.
    Vec3d v = {0.6000000000000001, 0.8000000000000002, 0.0};
    double t = Vec3dAngleBetween(&u, &v);
    EXPECT_FALSE(std::isnan(t));
    EXPECT_NEAR(t, 0.0, 1e-5);
}

TEST(VecMath, DirectionToAngles)
{
    // Heading is 0 along +z, 7200 along -x and 21600 along +x; (1, 0, 1) lies halfway from 21600
    // to 28800, at 25200. Pitch is 7200 straight down and 21600 straight up. A vertical direction
    // has no heading of its own and is given 21600.
    struct Case {
        float x, y, z;
        int32_t pitch, heading;
    } cases[] = {
        {0, 0, 1, 0, 0},        {1, 0, 0, 0, 21600},   {-1, 0, 0, 0, 7200},
        {0, 0, -1, 0, 14400},   {0, -1, 0, 7200, 21600}, {0, 1, 0, 21600, 21600},
        {1, 0, 1, 0, 25200},    {-1, 0, 1, 0, 3600},    {-1, 0, -1, 0, 10800},
        {0, -1, 1, 3600, 0},
    };
    for (const Case& c : cases) {
        Vec3f v = {c.x, c.y, c.z};
        int32_t out[2];
        DirToAnglesF(&v, out);
        EXPECT_EQ(out[0], c.pitch) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(out[1], c.heading) << c.x << " " << c.y << " " << c.z;
    }
    int32_t out[2];
    // The return value is the caller's own output array, which allows the call to be used in an
    // expression.
    EXPECT_EQ(DirToAnglesI(-50, 0, 0, out), out);
    EXPECT_EQ(out[1], 7200);
    // This form leaves its answer in the globals DirectionPitch and DirectionHeading.
    DirectionToAngles(0, -7, 0);
    EXPECT_EQ(DirectionPitch, 7200);
    DirectionToAngles(0, 0, -3);
    EXPECT_EQ(DirectionHeading, 14400);

    double deg[2];
    Vec3d up = {0, 1, 0};
    DirToDegreesD(&up, deg);
    EXPECT_DOUBLE_EQ(deg[0], 360.0);  // 270 + 90, not wrapped to 0
    Vec3d east = {1, 0, 0};
    DirToDegreesRawD(&east, deg);
    EXPECT_DOUBLE_EQ(deg[1], 270.0);
    // For the same vector the raw form gives heading 270 and this one 90; its level pitch of 0 is
    // reported as 90.
    DirToDegreesD(&east, deg);
    EXPECT_DOUBLE_EQ(deg[0], 90.0);
    EXPECT_DOUBLE_EQ(deg[1], 90.0);
}

TEST(VecMath, ThreeByThreeBuildersAndProducts)
{
    Mat3f m;
    // The same quarter turn is built from three angles, from a heading alone and from radians, and
    // must give one matrix.
    Mat3fFromAngles(0, 7200, 0, &m);
    ExpectMat3Near(m, {0, 0, 1, 0, 1, 0, -1, 0, 0}, 1e-5f);
    Mat3fFromHeading(7200, &m);
    ExpectMat3Near(m, {0, 0, 1, 0, 1, 0, -1, 0, 0}, 1e-5f);
    Mat3fFromRadians(0.0f, 1.5707963f, 0.0f, &m);
    ExpectMat3Near(m, {0, 0, 1, 0, 1, 0, -1, 0, 0}, 1e-6f);

    // B of the negated angles is the transpose; a matrix times its transpose is identity.
    Mat3f a, b, t, prod, id;
    Mat3fFromAngles(2000, 9000, 500, &a);
    // 28800 less an angle is its negative on the circle: 26800 stands for -2000.
    Mat3fFromAnglesB(28800 - 2000, 28800 - 9000, 28800 - 500, &b);
    Mat3fTranspose(&a, &t);
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(b.e[i], t.e[i], 1e-5) << i;
    Mat3fMultiply(&a, &t, &prod);
    Mat3fIdentity(&id);
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(prod.e[i], id.e[i], 1e-5) << i;
    Mat3f copy;
    Mat3fCopy(&a, &copy);
    EXPECT_EQ(std::memcmp(&copy, &a, sizeof a), 0);
    // With one matrix as both source and destination, a transpose that overwrote an element before
    // reading it would fail the byte compare.
    Mat3fTranspose(&copy, &copy);  // in place
    EXPECT_EQ(std::memcmp(&copy, &t, sizeof t), 0);
}

TEST_F(VecMathTest, FourByFourRotationsAndTranslation)
{
    Mat4f m;
    Mat4fIdentity(&m);
    // The rotation is applied to the matrix passed in, so it must hold an identity first for the
    // bare rotation to be seen.
    Mat4fRotateY(&m, 7200);
    // Row (1,0,0) turns to (0,0,-1), row (0,0,1) to (1,0,0).
    EXPECT_NEAR(m.e[2], -1.0f, 1e-5);
    EXPECT_NEAR(m.e[8], 1.0f, 1e-5);
    EXPECT_NEAR(m.e[0], 0.0f, 1e-5);
    Mat4f d;
    Mat4fIdentity(&d);
    Mat4fRotateYDeg(&d, 90.0f);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(d.e[i], m.e[i], 1e-4) << i;
    Mat4fIdentity(&m);
    Mat4fRotateX(&m, 7200);
    EXPECT_NEAR(m.e[6], -1.0f, 1e-5);  // row y: z' = -y s
    EXPECT_NEAR(m.e[9], 1.0f, 1e-5);   // row z: y' = z s
    Mat4fIdentity(&m);
    Mat4fRotateZDeg(&m, 90.0f);
    EXPECT_NEAR(m.e[1], 1.0f, 1e-4);   // row x: y' = x s
    EXPECT_NEAR(m.e[4], -1.0f, 1e-4);  // row y: x' = -y s
    Mat4fIdentity(&d);
    Mat4fRotateZ(&d, 7200);
    // A turn of zero degrees must change nothing, which leaves the Z rotation to compare with the
    // degree form above.
    Mat4fRotateXDeg(&d, 0.0f);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(d.e[i], m.e[i], 1e-4) << i;

    g_viewCore.eyeEwOffset = 1000;
    g_viewCore.eyeAltitude = 200;
    g_viewCore.eyeNsOffset = -300;
    Mat4fIdentity(&m);
    // Nonzero values outside the 3 x 3 part would expose a translation that disturbed them at zero
    // offset.
    m.e[3] = 0.5f;
    m.e[13] = 7.0f;
    Mat4f before = m;
    Mat4fTranslate(&m, 1000, 200, -300);  // the eye itself: nothing moves
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    Mat4fIdentity(&m);
    // The offset is eye less position: 1000 - 990 = 10 in element 12.
    Mat4fTranslate(&m, 990, 200, -300);
    EXPECT_FLOAT_EQ(m.e[12], 10.0f);  // the w row picks up the offset to the eye
    EXPECT_FLOAT_EQ(m.e[0], 1.0f);
}

TEST_F(VecMathTest, ViewBuildersAreTheTransposedAttitude)
{
    // An eye far from the origin shows that the view matrix holds rotation only: its element 12
    // must stay 0.
    g_viewCore.eyeEwOffset = 123456;
    g_viewCore.eyeAltitude = 789;
    g_viewCore.eyeNsOffset = 1011;
    const int32_t angles[][3] = {{0, 0, 0}, {2000, 9000, 500}, {27000, 100, 14000}};
    for (const auto& a : angles) {
        Mat4f v;
        Mat4fViewFromAngles(a[0], a[1], a[2], &v);
        Mat3f att;
        Mat3fFromAngles(a[0], a[1], a[2], &att);
        // Row i, column j of the view equals row j, column i of the attitude.
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(v.e[4 * i + j], att.e[3 * j + i], 1e-5) << i << j;
        EXPECT_EQ(v.e[12], 0.0f);
        EXPECT_EQ(v.e[15], 1.0f);

        // The scales act on whole columns: 512 doubles the first, 256 leaves the second alone and
        // 128 halves the third. The fourth column is not scaled.
        g_viewCore.scaleX = 512;
        g_viewCore.scaleY = 256;
        g_viewCore.scaleZ = 128;
        Mat4f c;
        Mat4fCameraBuild(a[0], a[1], a[2], &c);
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(c.e[4 * i], v.e[4 * i] * 2.0f);
            EXPECT_FLOAT_EQ(c.e[4 * i + 1], v.e[4 * i + 1]);
            EXPECT_FLOAT_EQ(c.e[4 * i + 2], v.e[4 * i + 2] * 0.5f);
            EXPECT_FLOAT_EQ(c.e[4 * i + 3], v.e[4 * i + 3]);
        }
    }
}

TEST(VecMath, FourByFourProductsCopiesAndFixedForm)
{
    Mat4f a, id, out;
    // The values 1 to 16 all differ, so a misplaced element cannot pass unnoticed.
    for (int i = 0; i < 16; i++)
        a.e[i] = static_cast<float>(i + 1);
    Mat4fIdentity(&id);
    Mat4fMultiply(&a, &id, &out);
    EXPECT_EQ(std::memcmp(&out, &a, sizeof a), 0);
    // Starting from a copy of the source lets the checks on elements 3 and 12 show that the
    // transpose leaves the rest alone.
    Mat4f t = a;
    Mat4fTranspose3x3(&a, &t);
    EXPECT_EQ(t.e[1], a.e[4]);
    EXPECT_EQ(t.e[4], a.e[1]);
    EXPECT_EQ(t.e[3], a.e[3]);    // outside the 3 x 3 part: unchanged
    EXPECT_EQ(t.e[12], a.e[12]);
    Mat4f copy;
    Mat4fCopy(&a, &copy);
    EXPECT_EQ(std::memcmp(&copy, &a, sizeof a), 0);

    Mat4f f;
    Mat4fIdentity(&f);
    f.e[1] = 0.5f;
    f.e[2] = -0.25f;
    f.e[6] = 1.0f / 32768.0f;  // exactly half a unit: rounds to even
    Mat32 fixed;
    Mat4fToFixed3x3(&f, &fixed);
    // One is 16384, so 0.5 becomes 8192 and -0.25 becomes -4096; the half unit in element 6 goes
    // to 0.
    const int32_t expected[9] = {16384, 8192, -4096, 0, 16384, 0, 0, 0, 16384};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(fixed.e[i], expected[i]) << i;

    Vec3f v = {1, 2, 3}, r;
    Mat4fMultiply(&a, &id, &out);
    Vec3fMulMat4f(&v, &a, &r);
    // 1 + 10 + 27 = 38. The translation row is left out; adding element 12 would give 51.
    EXPECT_EQ(r.x, 1 * a.e[0] + 2 * a.e[4] + 3 * a.e[8]);
    EXPECT_EQ(r.z, 1 * a.e[2] + 2 * a.e[6] + 3 * a.e[10]);
    Vec3d vd = {1, 2, 3}, rd;
    Vec3dMulMat4f(&vd, &a, &rd);
    EXPECT_EQ(rd.y, 1.0 * a.e[1] + 2.0 * a.e[5] + 3.0 * a.e[9]);
}

TEST(VecMath, WorldToBodyThroughTheAttitude)
{
    std::vector<unsigned char> bytes(kMobjSize, 0);
    MOBJ* obj = reinterpret_cast<MOBJ*>(bytes.data());
    Mat3f att;
    Mat3fFromAngles(0, 7200, 0, &att);  // facing west
    // The attitude is stored in the object first, because the conversion takes its rotation from
    // there.
    MobjWrite(obj, kMobjAttitudeF, &att, sizeof att);
    int32_t x = -100, y = 7, z = 0;
    // The three coordinates are replaced in place. Body z is the third attitude row (-1, 0, 0)
    // times the world vector: -1 x -100 = 100.
    ObjectWorldToBodyI(obj, &x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(z, 100);  // a step west is straight ahead
}
