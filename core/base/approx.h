// Approximations, approach steps, random numbers and geometric tests: approximate lengths,
// exact-length scaling, the frame-scaled approach steps, the two 20-bit random generators,
// fixed-point angles and cross products, line-plane and polygon tests and the nearest point
// of two lines. Owns RandomSeed, RandomSeedB, RayTestBlock and LineIntersectBlock.
#pragma once
#include <cstdint>

#include "core/base/vecmath.h"

// Approximate lengths; inputs are signed, their magnitudes are used.
uint32_t ApproxDistance2D(int32_t a, int32_t b);            // 2 max + min (twice the length)
uint32_t ApproxDistance3D(int32_t x, int32_t y, int32_t z);
uint32_t ApproxDistance3DCore(uint32_t x, uint32_t y, uint32_t z);  // magnitudes given
int32_t Vec2iApproxLength(const int32_t* v);                 // (2 max + min) / 2
int32_t Vec3iApproxLength(const Vec3i* v);
float Vec2fApproxLength(const float* v);
float Vec3fApproxLength(Vec3f* v);  // replaces the components by their magnitudes
