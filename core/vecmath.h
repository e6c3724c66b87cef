// Floating-point vector and matrix library: Vec3i, Vec3f, Vec3d, Mat3f and Mat4f with their
// routines, rotation matrices from AngleUnits and radians, the view matrix builders and the
// conversion of a direction into pitch and heading. Owns DirectionPitch and DirectionHeading.
#pragma once
#include <cstdint>

#include "core/fixmat.h"

struct MOBJ;

struct Vec3i {
    int32_t x, y, z;
};
struct Vec3f {
    float x, y, z;
};
struct Vec3d {
    double x, y, z;
};
// By rows: row i is entries 3i..3i+2.
struct Mat3f {
    float e[9];
};
// By rows of four; the upper-left 3 x 3 is the rotation, row 3 the translation.
struct Mat4f {
    float e[16];
};
static_assert(sizeof(Vec3i) == 12 && sizeof(Vec3f) == 12 && sizeof(Vec3d) == 24);
static_assert(sizeof(Mat3f) == 36 && sizeof(Mat4f) == 64);

constexpr float kRadiansPerAngleUnit = 0.000218166f;
constexpr float kRadiansPerDegree = 0.017453f;
constexpr float kDegreesPerRadian = 57.29578f;

// Round to nearest, halves to even (the processor's default rounding).
int32_t FloatToInt(double v);

// The last DirectionToAngles result.
extern int16_t DirectionPitch;
extern int16_t DirectionHeading;

// Vectors: inputs first, output last; the output must not be an input unless stated.
void Vec3fCross(const Vec3f* a, const Vec3f* b, Vec3f* out);
void Vec3dCross(const Vec3d* a, const Vec3d* b, Vec3d* out);
double Vec3dDot(const Vec3d* a, const Vec3d* b);
void Vec3dCopy(const Vec3d* src, Vec3d* dst);
double Vec3fLength(const Vec3f* v);
double Vec3dLength(const Vec3d* v);
double Vec3iLength(const Vec3i* v);  // each component in single precision first
// In place; a zero vector becomes (0, 1, 0).
void Vec3fNormalize(Vec3f* v);
void Vec3dNormalize(Vec3d* v);
void Vec3iFixedToF(const Vec3i* in, Vec3f* out);      // 2.14 components to floats
void Vec3iFixedToUnitF(const Vec3i* in, Vec3f* out);  // then to unit length, zero -> (0, 1, 0)
void Vec3dSetLength(Vec3d* v, double length);         // a zero vector is left unchanged
double Vec3dAngleBetween(const Vec3d* a, const Vec3d* b);  // unit vectors, degrees
// Row vector times the 3 x 3 part of a Mat4f.
void Vec3fMulMat4f(const Vec3f* v, const Mat4f* m, Vec3f* out);
void Vec3dMulMat4f(const Vec3d* v, const Mat4f* m, Vec3d* out);
// A world vector into the object's body frame through its float attitude, rounded.
void ObjectWorldToBodyI(const MOBJ* obj, int32_t* x, int32_t* y, int32_t* z);

// Direction to angles: out[0] pitch, out[1] heading in AngleUnits. Heading 0 points along +z,
// 7,200 along -x; pitch grows downward (straight down 7,200, straight up 21,600).
void DirToAnglesF(const Vec3f* v, int32_t* out);
int32_t* DirToAnglesI(int32_t x, int32_t y, int32_t z, int32_t* out);
void DirectionToAngles(int32_t x, int32_t y, int32_t z);
// The same in degrees (double); the second form turns pitch and heading into the editor's
// conventions (pitch + 90, 360 - heading).
void DirToDegreesRawD(const Vec3d* v, double* out);
void DirToDegreesD(const Vec3d* v, double* out);

// 3 x 3 matrices; products accumulate in out, which must not be a or b.
void Mat3fIdentity(Mat3f* m);
void Mat3fMultiply(const Mat3f* a, const Mat3f* b, Mat3f* out);
void Mat3fTranspose(const Mat3f* src, Mat3f* dst);
void Mat3fCopy(const Mat3f* src, Mat3f* dst);
void Mat3fFromHeading(int32_t a, Mat3f* m);
// Rz(r) Rx(-p) Ry(h) from AngleUnits, the float twin of MatrixFromAnglesFixed.
void Mat3fFromAngles(int32_t p, int32_t h, int32_t r, Mat3f* m);
// Ry(h) Rx(-p) Rz(r), the float twin of MatrixFromAnglesFixedB.
void Mat3fFromAnglesB(int32_t p, int32_t h, int32_t r, Mat3f* m);
// As Mat3fFromAngles with the angles in radians.
void Mat3fFromRadians(float p, float h, float r, Mat3f* m);

// 4 x 4 matrices.
void Mat4fIdentity(Mat4f* m);
void Mat4fMultiply(const Mat4f* a, const Mat4f* b, Mat4f* out);
void Mat4fTranspose3x3(const Mat4f* src, Mat4f* dst);  // the rest of dst is unchanged
void Mat4fCopy(const Mat4f* src, Mat4f* dst);
void Mat4fToFixed3x3(const Mat4f* m, Mat32* out);      // x 16,384, rounded
// Post-multiply by a rotation of a AngleUnits, or of d degrees.
void Mat4fRotateX(Mat4f* m, int32_t a);
void Mat4fRotateY(Mat4f* m, int32_t a);
void Mat4fRotateZ(Mat4f* m, int32_t a);
void Mat4fRotateXDeg(Mat4f* m, float d);
void Mat4fRotateYDeg(Mat4f* m, float d);
void Mat4fRotateZDeg(Mat4f* m, float d);
// Post-multiply by the translation from (x, y, z) to the eye position.
void Mat4fTranslate(Mat4f* m, int32_t x, int32_t y, int32_t z);
// Entries 0, 1, 2 of every row times sx/256, sy/256, sz/256 (8.8 factors).
void Mat4fScaleRows(Mat4f* m, int32_t sx, int32_t sy, int32_t sz);
// The view matrix relative to the eye: Y (heading), X (pitch), Z (roll).
void Mat4fViewFromAngles(int32_t p, int32_t h, int32_t r, Mat4f* m);
// The same, scaled by the view's axis scale factors.
void Mat4fCameraBuild(int32_t p, int32_t h, int32_t r, Mat4f* m);
