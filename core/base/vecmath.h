// Floating-point vector and matrix library: Vec3i, Vec3f, Vec3d, Mat3f and Mat4f with their
// routines, rotation matrices from AngleUnits and radians, the view matrix builders and the
// conversion of a direction into pitch and heading. Owns DirectionPitch and DirectionHeading.
#pragma once
#include <cstdint>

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

void Mat3fFromHeading(int32_t a, Mat3f* m);
// Rz(r) Rx(-p) Ry(h) from AngleUnits, the float twin of MatrixFromAnglesFixed.
void Mat3fFromAngles(int32_t p, int32_t h, int32_t r, Mat3f* m);
// Ry(h) Rx(-p) Rz(r), the float twin of MatrixFromAnglesFixedB.
void Mat3fFromAnglesB(int32_t p, int32_t h, int32_t r, Mat3f* m);
// As Mat3fFromAngles with the angles in radians.
void Mat3fFromRadians(float p, float h, float r, Mat3f* m);
