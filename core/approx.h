// Approximations, approach steps, random numbers and geometric tests: approximate lengths,
// exact-length scaling, the frame-scaled approach steps, the two 20-bit random generators,
// fixed-point angles and cross products, line-plane and polygon tests and the nearest point
// of two lines. Owns RandomSeed, RandomSeedB, RayTestBlock and LineIntersectBlock.
#pragma once
#include <cstdint>

#include "core/vecmath.h"

// Approximate lengths; inputs are signed, their magnitudes are used.
uint32_t ApproxDistance2D(int32_t a, int32_t b);            // 2 max + min (twice the length)
uint32_t ApproxDistance3D(int32_t x, int32_t y, int32_t z);
uint32_t ApproxDistance3DCore(uint32_t x, uint32_t y, uint32_t z);  // magnitudes given
int32_t Vec2iApproxLength(const int32_t* v);                 // (2 max + min) / 2
int32_t Vec3iApproxLength(const Vec3i* v);
float Vec2fApproxLength(const float* v);
float Vec3fApproxLength(Vec3f* v);  // replaces the components by their magnitudes

// Integer square root by Newton steps: the first guess is v / 200 + 2, each step averages the
// guess with v / guess, and the quotient v / guess is returned as soon as it lies within 1 of
// the guess (9 for 75: the star field relies on that rounding).
uint16_t IntSqrtApprox(uint32_t v);

// v scaled to length L with the table length (L = 0 or a zero vector give zero).
Vec3i VectorScaleToLength(int32_t x, int32_t y, int32_t z, int32_t length);
Vec3i VectorScaleToLength16(int16_t x, int16_t y, int16_t z, int16_t length);
// Angle between two Fixed14 unit vectors, 0..14,400.
int32_t VecAngleBetweenFixed(const int16_t* u, const int16_t* v);
// u x v, each component shifted right by 14 (low 16 or 32 bits).
void VecCrossFixed16(const int16_t* u, const int16_t* v, int16_t* out);
void VecCrossFixed32(const int32_t* u, const int32_t* v, int32_t* out);
// The camera's 32-bit view matrix times a vector: rows as 64-bit sums shifted right by 8,
// or as plain 32-bit products and sums.
Vec3i WorldToCameraVector(int32_t x, int32_t y, int32_t z);
Vec3i CameraMatrixTimesVector(const Vec3i* v);
// The foot of the perpendicular from p onto the line through the origin along d;
// (0, 0) for a zero direction.
void ProjectPointOntoLine2D(int32_t px, int32_t py, int32_t dx, int32_t dy, int32_t* out);

// Approach steps, scaled by the clock's frame factor (FrameFactor16).
int32_t ApproachByFrameTime(int32_t current, int32_t target, int32_t fraction);  // 1/256 a frame
int32_t ApproachByFraction(int32_t current, int32_t target, int32_t fraction);   // not scaled
int32_t ApproachByRate(int32_t current, int32_t target, int32_t rate);           // units a frame
// Angles (16-bit AngleUnits): the shorter way round, or always up or always down. The
// fraction is in 1/4,096 a nominal frame.
int16_t ApproachAngleByFrameTime(int16_t current, int16_t target, int32_t rate, int32_t fraction);
int16_t ApproachAngleIncreasing(int16_t current, int16_t target, int32_t rate, int32_t fraction);
int16_t ApproachAngleDecreasing(int16_t current, int16_t target, int32_t rate, int32_t fraction);

// Two 20-bit generators: state = (state x 1,629 + 1) AND 0xFFFFF; both start at 0.
extern uint32_t RandomSeed;
extern uint32_t RandomSeedB;
uint32_t RandomNext();   // returns the new RandomSeed
uint32_t RandomNextB();

// The shared operands of the line-plane test.
struct RayTestBlock {
    int32_t normal[3];     // plane normal D
    int32_t constant;      // plane constant e: D . X + e = 0
    int32_t point[3];      // line point P
    int32_t direction[3];  // line direction N
    uint8_t axis;          // 0 swaps x and z, 1 swaps x and y, 2 leaves the axes
};
extern RayTestBlock g_rayTestBlock;

// The point (0x70000000, 0, 0) out of the world, when the intersection does not fit.
constexpr int32_t kRayOutOfWorld = 0x70000000;
Vec3i RayPlaneTest();
// A polygon record: count byte (at least 3), a spare byte, then the vertices as three
// signed 16-bit coordinates, with room for one vertex past the count (the test copies
// the first vertex there).
bool RayPolygonTest(const int16_t* normal, int32_t constant, uint8_t* polygon, Vec3i* hit);
bool PolygonContainsPoint(const int32_t* normal, const Vec3i* point, uint8_t* polygon);
// polygon: a 32-bit vertex count (at least 3), then the vertices as x, y pairs.
bool PointInPolygon2D(int32_t px, int32_t py, const int32_t* polygon);

// The shared operands of the two-line routines.
struct LineIntersectBlock {
    Vec3i direction1;
    Vec3i direction2;
    Vec3i cross;
    Vec3i point1;
    Vec3i point2;
};
extern LineIntersectBlock g_lineIntersectBlock;

// Halfway between the nearest points of the two lines (directions scaled to 16,384 in
// the block); the midpoint of the two points when the lines are parallel.
Vec3i LineLineNearestPoint();
// The crossings of the lines through p offset by w to either side of the two directions.
void LinePairOffsetCross(const Vec3i* p, int32_t w, Vec3i* first, Vec3i* second);
