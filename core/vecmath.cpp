// Floating-point vectors and matrices. Sines and cosines come from the C library on the
// angle in radians, rounded to single precision.
#include "core/vecmath.h"

#include <cmath>

#include "core/mobjfields.h"
#include "core/strutil.h"
#include "core/viewcore.h"

// Turns integer angles, directions and fixed-point vectors into floating-point vectors and
// matrices, and back. Matrices are stored row by row. The 3x3 attitude matrix of an object is
// applied to column vectors, while the 4x4 ones take row vectors, so a rotate, translate or scale
// step multiplies on the right and acts after the steps before it. The view build chains those
// steps using the eye position in g_viewCore. The direction conversions share one template that
// works in degrees, and one of them leaves its result in the two globals here.
int16_t DirectionPitch = 0;
int16_t DirectionHeading = 0;

// llrint follows the current rounding mode, by default to nearest with ties to even: 2.5 gives 2
// and 3.5 gives 4. The value must fit in 32 bits, because the cast does not saturate.
int32_t FloatToInt(double v)
{
    return static_cast<int32_t>(std::llrint(v));
}

namespace {

// TrigOfRadians fills these by position, so the field order and its initialiser list must change
// together.
struct FloatTrig {
    float sp, cp, sh, ch, sr, cr;
};

inline float SinOfRadians(float rad)
{
    return static_cast<float>(std::sin(static_cast<double>(rad)));
}

inline float CosOfRadians(float rad)
{
    return static_cast<float>(std::cos(static_cast<double>(rad)));
}
inline float RadiansOfUnits(int32_t a) { return static_cast<float>(a) * kRadiansPerAngleUnit; }

FloatTrig TrigOfRadians(float p, float h, float r)
{
    return {SinOfRadians(p), CosOfRadians(p), SinOfRadians(h),
            CosOfRadians(h), SinOfRadians(r), CosOfRadians(r)};
}

// The product of three single-axis turns, r times p times h, so a column vector is turned by h
// first, then p, then r. With p and r at zero it reduces to the matrix of Mat3fFromHeading.
void BuildA(const FloatTrig& t, Mat3f* m)
{
    m->e[0] = t.sh * t.sp * t.sr + t.ch * t.cr;
    m->e[1] = -(t.cp * t.sr);
    m->e[2] = t.sh * t.cr - t.ch * t.sp * t.sr;
    m->e[3] = t.ch * t.sr - t.sh * t.sp * t.cr;
    m->e[4] = t.cp * t.cr;
    m->e[5] = t.ch * t.sp * t.cr + t.sh * t.sr;
    m->e[6] = -(t.cp * t.sh);
    m->e[7] = -t.sp;
    m->e[8] = t.cp * t.ch;
}

}  // namespace

void Mat3fFromHeading(int32_t a, Mat3f* m)
{
    float rad = RadiansOfUnits(a);
    float s = SinOfRadians(rad), c = CosOfRadians(rad);
    *m = {{c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c}};
}

void Mat3fFromAngles(int32_t p, int32_t h, int32_t r, Mat3f* m)
{
    BuildA(TrigOfRadians(RadiansOfUnits(p), RadiansOfUnits(h), RadiansOfUnits(r)), m);
}

void Mat3fFromRadians(float p, float h, float r, Mat3f* m)
{
    BuildA(TrigOfRadians(p, h, r), m);
}

// Multiplies the same single-axis turns as BuildA in the opposite order, h times p times r. The
// two agree when only one angle is non-zero, but in general not otherwise, so they cannot be
// swapped.
void Mat3fFromAnglesB(int32_t p, int32_t h, int32_t r, Mat3f* m)
{
    FloatTrig t = TrigOfRadians(RadiansOfUnits(p), RadiansOfUnits(h), RadiansOfUnits(r));
    m->e[0] = t.cr * t.ch - t.sr * t.sp * t.sh;
    m->e[1] = -(t.cr * t.sp * t.sh + t.sr * t.ch);
    m->e[2] = t.cp * t.sh;
    m->e[3] = t.sr * t.cp;
    m->e[4] = t.cr * t.cp;
    m->e[5] = t.sp;
    m->e[6] = -(t.sr * t.sp * t.ch + t.cr * t.sh);
    m->e[7] = t.sr * t.sh - t.cr * t.sp * t.ch;
    m->e[8] = t.cp * t.ch;
}

// The right-hand side is complete before the assignment, so out may be the same vector as a or b.
void Vec3fCross(const Vec3f* a, const Vec3f* b, Vec3f* out)
{
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

void Vec3dCross(const Vec3d* a, const Vec3d* b, Vec3d* out)
{
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

double Vec3dDot(const Vec3d* a, const Vec3d* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

void Vec3dCopy(const Vec3d* src, Vec3d* dst)
{
    *dst = *src;
}

double Vec3fLength(const Vec3f* v)
{
    // Widening first keeps the squares of large float components from overflowing.
    double x = v->x, y = v->y, z = v->z;
    return std::sqrt(x * x + y * y + z * z);
}

double Vec3dLength(const Vec3d* v)
{
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

// Goes through float, so components beyond 16,777,216 in size may lose their lowest bits before
// the length is taken.
double Vec3iLength(const Vec3i* v)
{
    Vec3f f = {static_cast<float>(v->x), static_cast<float>(v->y), static_cast<float>(v->z)};
    return Vec3fLength(&f);
}

// A zero vector has no direction and becomes (0, 1, 0), so callers get unit length even then.
void Vec3fNormalize(Vec3f* v)
{
    double len = Vec3fLength(v);
    if (len == 0.0) {
        *v = {0.0f, 1.0f, 0.0f};
        return;
    }
    float r = static_cast<float>(1.0 / len);
    v->x *= r;
    v->y *= r;
    v->z *= r;
}

void Vec3dNormalize(Vec3d* v)
{
    double len = Vec3dLength(v);
    if (len == 0.0) {
        *v = {0.0, 1.0, 0.0};
        return;
    }
    double r = 1.0 / len;
    v->x *= r;
    v->y *= r;
    v->z *= r;
}

// The fixed-point format has 14 fraction bits: 16384 becomes 1.0 and -8192 becomes -0.5.
void Vec3iFixedToF(const Vec3i* in, Vec3f* out)
{
    *out = {static_cast<float>(in->x / 16384.0), static_cast<float>(in->y / 16384.0),
            static_cast<float>(in->z / 16384.0)};
}

void Vec3iFixedToUnitF(const Vec3i* in, Vec3f* out)
{
    Vec3iFixedToF(in, out);
    float len = static_cast<float>(Vec3fLength(out));
    if (len == 0.0f) {
        *out = {0.0f, 1.0f, 0.0f};
        return;
    }
    out->x /= len;
    out->y /= len;
    out->z /= len;
}

// Unlike the normalising routines, this leaves a zero vector as it is. A negative length reverses
// the direction.
void Vec3dSetLength(Vec3d* v, double length)
{
    double len = Vec3dLength(v);
    if (len == 0.0)
        return;
    double k = length / len;
    v->x *= k;
    v->y *= k;
    v->z *= k;
}

double Vec3dAngleBetween(const Vec3d* a, const Vec3d* b)
{
    double d = Vec3dDot(a, b);
    double m = std::fabs(d);
    if (m > 1.0)
        m = 1.0;  // unit vectors a rounding step long would give no angle at all
    double t = std::acos(m);
    if (d < 0.0)
        t = static_cast<double>(3.1415927f) - t;
    return t * static_cast<double>(kDegreesPerRadian);
}

// Uses only the upper 3x3 part with v as a row vector. The translation in e[12] to e[14] is left
// out, so this suits directions rather than positions.
void Vec3fMulMat4f(const Vec3f* v, const Mat4f* m, Vec3f* out)
{
    const float* e = m->e;
    *out = {v->x * e[0] + v->y * e[4] + v->z * e[8], v->x * e[1] + v->y * e[5] + v->z * e[9],
            v->x * e[2] + v->y * e[6] + v->z * e[10]};
}

void Vec3dMulMat4f(const Vec3d* v, const Mat4f* m, Vec3d* out)
{
    const float* e = m->e;
    *out = {v->x * e[0] + v->y * e[4] + v->z * e[8], v->x * e[1] + v->y * e[5] + v->z * e[9],
            v->x * e[2] + v->y * e[6] + v->z * e[10]};
}

void ObjectWorldToBodyI(const MOBJ* obj, int32_t* x, int32_t* y, int32_t* z)
{
    Mat3f m = MobjGet<Mat3f>(obj, kMobjAttitudeF);
    // All three inputs are read before any is overwritten, because each output needs the whole
    // vector.
    float fx = static_cast<float>(*x), fy = static_cast<float>(*y), fz = static_cast<float>(*z);
    *x = FloatToInt(m.e[0] * fx + m.e[1] * fy + m.e[2] * fz);
    *y = FloatToInt(m.e[3] * fx + m.e[4] * fy + m.e[5] * fz);
    *z = FloatToInt(m.e[6] * fx + m.e[7] * fy + m.e[8] * fz);
}

namespace {

// Steps 1 to 5 of the direction conversion in type T: heading a and pitch b in degrees.
template <typename T>
void DirToDegrees(T x, T y, T z, T degPerRad, T* pitch, T* heading)
{
    T a;
    // The quotient is undefined at z = 0, so the limit angle is taken directly. A zero vector
    // takes the positive branch here and in the pitch test, and ends as 270 for both angles.
    if (z == T(0))
        a = x >= T(0) ? T(90) : T(-90);
    else
        a = std::atan(x / z) * degPerRad;
    T h = std::sqrt(x * x + z * z);
    T b;
    if (h == T(0))
        b = y >= T(0) ? T(90) : T(-90);
    else
        b = std::atan(y / h) * degPerRad;
    // atan spans only -90 to 90, so the signs of x and z choose the quadrant. For (x, z), (1, 1)
    // has a = 45 and becomes 315, (1, -1) has -45 and becomes 225, and (-1, 1) has -45 and becomes
    // 45. Heading 0 therefore lies along +z and grows towards -x.
    if (x >= T(0) && z >= T(0))
        a = T(360) - a;
    else if (z < T(0))
        a = T(180) - a;
    else
        a = -a;
    // Upward directions count back from 360: a 45 degree climb gives 315 and a 45 degree descent
    // gives 45.
    b = y >= T(0) ? T(360) - b : -b;
    // Straight along +z gives exactly 360 above, which has to fold to 0; a level direction does
    // the same for pitch.
    if (a >= T(360))
        a -= T(360);
    if (b >= T(360))
        b -= T(360);
    *pitch = b;
    *heading = a;
}

}  // namespace

// At 80 units to a degree a full turn is 28,800. Rounding can lift an angle just under 360 degrees
// to 28,800 itself, so the results run from 0 to 28,800 inclusive.
void DirToAnglesF(const Vec3f* v, int32_t* out)
{
    float pitch, heading;
    DirToDegrees<float>(v->x, v->y, v->z, kDegreesPerRadian, &pitch, &heading);
    out[1] = FloatToInt(heading * 80.0f);
    out[0] = FloatToInt(pitch * 80.0f);
}

int32_t* DirToAnglesI(int32_t x, int32_t y, int32_t z, int32_t* out)
{
    Vec3f v = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    DirToAnglesF(&v, out);
    return out;
}

// The largest result, 28,800, still fits in 16 signed bits. Each call overwrites both globals, so
// read them before the next conversion.
void DirectionToAngles(int32_t x, int32_t y, int32_t z)
{
    int32_t scratch[2];
    DirToAnglesI(x, y, z, scratch);
    DirectionPitch = static_cast<int16_t>(scratch[0]);
    DirectionHeading = static_cast<int16_t>(scratch[1]);
}

void DirToDegreesRawD(const Vec3d* v, double* out)
{
    DirToDegrees<double>(v->x, v->y, v->z, static_cast<double>(kDegreesPerRadian), &out[0],
                         &out[1]);
}

// Shifts pitch so that level is 90, straight down is 180 and straight up is 360, which the strict
// comparison leaves unfolded. Heading is mirrored to grow from +z towards +x: 315 becomes 45, and
// 0 becomes 360.
void DirToDegreesD(const Vec3d* v, double* out)
{
    DirToDegreesRawD(v, out);
    out[0] += 90.0;
    if (out[0] > 360.0)
        out[0] -= 360.0;
    out[1] = 360.0 - out[1];
}

void Mat3fIdentity(Mat3f* m)
{
    *m = {{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
}

// out is cleared and summed in place while a and b are still being read, so it must not be either
// of them.
void Mat3fMultiply(const Mat3f* a, const Mat3f* b, Mat3f* out)
{
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            out->e[3 * i + j] = 0.0f;
            for (int k = 0; k < 3; k++)
                out->e[3 * i + j] += a->e[3 * i + k] * b->e[3 * k + j];
        }
    }
}

void Mat3fTranspose(const Mat3f* src, Mat3f* dst)
{
    // The temporary lets src and dst be the same matrix.
    Mat3f t;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            t.e[3 * j + i] = src->e[3 * i + j];
    *dst = t;
}

void Mat3fCopy(const Mat3f* src, Mat3f* dst)
{
    MemCopyBytes(src, dst, sizeof *dst);
}

void Mat4fIdentity(Mat4f* m)
{
    *m = {};
    m->e[0] = m->e[5] = m->e[10] = m->e[15] = 1.0f;
}

void Mat4fMultiply(const Mat4f* a, const Mat4f* b, Mat4f* out)
{
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            out->e[4 * i + j] = 0.0f;
            for (int k = 0; k < 4; k++)
                out->e[4 * i + j] += a->e[4 * i + k] * b->e[4 * k + j];
        }
    }
}

// Works in place through t. The fourth row and fourth column of dst are not written, so a separate
// dst must already hold what it needs there.
void Mat4fTranspose3x3(const Mat4f* src, Mat4f* dst)
{
    float t[9];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            t[3 * j + i] = src->e[4 * i + j];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            dst->e[4 * i + j] = t[3 * i + j];
}

void Mat4fCopy(const Mat4f* src, Mat4f* dst)
{
    MemCopyBytes(src, dst, sizeof *dst);
}

// Converts to the 14-bit fixed-point format that Vec3iFixedToF reads, so 0.5 becomes 8192. The
// translation row is dropped.
void Mat4fToFixed3x3(const Mat4f* m, Mat32* out)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            out->e[3 * i + j] = FloatToInt(m->e[4 * i + j] * 16384.0f);
}

namespace {

// Applied to each of the four rows, from the row's old values.
void RotateRowsX(Mat4f* m, float s, float c)
{
    for (int r = 0; r < 4; r++) {
        float y = m->e[4 * r + 1], z = m->e[4 * r + 2];
        m->e[4 * r + 1] = y * c + z * s;
        m->e[4 * r + 2] = -y * s + z * c;
    }
}

void RotateRowsY(Mat4f* m, float s, float c)
{
    for (int r = 0; r < 4; r++) {
        float x = m->e[4 * r], z = m->e[4 * r + 2];
        m->e[4 * r] = x * c + z * s;
        m->e[4 * r + 2] = z * c - x * s;
    }
}

void RotateRowsZ(Mat4f* m, float s, float c)
{
    for (int r = 0; r < 4; r++) {
        float x = m->e[4 * r], y = m->e[4 * r + 1];
        m->e[4 * r] = x * c - y * s;
        m->e[4 * r + 1] = x * s + y * c;
    }
}

}  // namespace

void Mat4fRotateX(Mat4f* m, int32_t a)
{
    float rad = RadiansOfUnits(a);
    RotateRowsX(m, SinOfRadians(rad), CosOfRadians(rad));
}

void Mat4fRotateY(Mat4f* m, int32_t a)
{
    float rad = RadiansOfUnits(a);
    RotateRowsY(m, SinOfRadians(rad), CosOfRadians(rad));
}

void Mat4fRotateZ(Mat4f* m, int32_t a)
{
    float rad = RadiansOfUnits(a);
    RotateRowsZ(m, SinOfRadians(rad), CosOfRadians(rad));
}

void Mat4fRotateXDeg(Mat4f* m, float d)
{
    float rad = d * kRadiansPerDegree;
    RotateRowsX(m, SinOfRadians(rad), CosOfRadians(rad));
}

void Mat4fRotateYDeg(Mat4f* m, float d)
{
    float rad = d * kRadiansPerDegree;
    RotateRowsY(m, SinOfRadians(rad), CosOfRadians(rad));
}

void Mat4fRotateZDeg(Mat4f* m, float d)
{
    float rad = d * kRadiansPerDegree;
    RotateRowsZ(m, SinOfRadians(rad), CosOfRadians(rad));
}

// Appends a shift by eye minus position: with the eye at 1,000 and x at 1,200, tx is -200. Working
// in double keeps the difference of two distant 32-bit values from overflowing.
void Mat4fTranslate(Mat4f* m, int32_t x, int32_t y, int32_t z)
{
    double tx = static_cast<double>(g_viewCore.eyeEwOffset) - x;
    double ty = static_cast<double>(g_viewCore.eyeAltitude) - y;
    double tz = static_cast<double>(g_viewCore.eyeNsOffset) - z;
    for (int r = 0; r < 4; r++) {
        // The shift is weighted by the row's fourth element. In a matrix whose fourth column is 0,
        // 0, 0, 1 only the last row changes.
        float* row = &m->e[4 * r];
        row[0] = static_cast<float>(row[0] + row[3] * tx);
        row[1] = static_cast<float>(row[1] + row[3] * ty);
        row[2] = static_cast<float>(row[2] + row[3] * tz);
    }
}

// Scales are fixed-point with 256 as 1.0, so 128 halves an axis. Each factor multiplies a column,
// the last row included, so a translation already in m is scaled too.
void Mat4fScaleRows(Mat4f* m, int32_t sx, int32_t sy, int32_t sz)
{
    const float k = 1.0f / 256.0f;
    float fx = static_cast<float>(sx) * k, fy = static_cast<float>(sy) * k,
          fz = static_cast<float>(sz) * k;
    for (int r = 0; r < 4; r++) {
        m->e[4 * r] *= fx;
        m->e[4 * r + 1] *= fy;
        m->e[4 * r + 2] *= fz;
    }
}

// Passing the eye's own position makes all three shifts zero, which leaves a pure rotation by h,
// then p, then r. The order matters: it makes the 3x3 part the transpose of the Mat3fFromAngles
// result for the same angles, so a row vector here turns as a column vector does there.
void Mat4fViewFromAngles(int32_t p, int32_t h, int32_t r, Mat4f* m)
{
    Mat4fIdentity(m);
    Mat4fTranslate(m, g_viewCore.eyeEwOffset, g_viewCore.eyeAltitude, g_viewCore.eyeNsOffset);
    Mat4fRotateY(m, h);
    Mat4fRotateX(m, p);
    Mat4fRotateZ(m, r);
}

// Scaling comes last so that it acts along the axes of the turned view; done before the rotation
// it would stretch along the world axes instead.
void Mat4fCameraBuild(int32_t p, int32_t h, int32_t r, Mat4f* m)
{
    Mat4fViewFromAngles(p, h, r, m);
    Mat4fScaleRows(m, g_viewCore.scaleX, g_viewCore.scaleY, g_viewCore.scaleZ);
}
