// Angles and fixed-point trigonometry: AngleUnit (28,800 a turn) and Fixed14 (2.14), the
// table sine and cosine, the banded arc sine and arc cosine, the table vector length, the
// banded square root, the circular midpoint and two small integer routines. Owns the sine,
// arc-sine and hypotenuse tables and the two square-root words.
#pragma once
#include <array>
#include <cstdint>

// 80 units per degree; stored angles lie in 0..28,799, 28,800 is accepted as a full turn.
using AngleUnit = int16_t;
// Signed 2.14 fixed point: 16,384 = 1.0.
using Fixed14 = int16_t;

constexpr int32_t kAngleFullTurn = 28800;
constexpr int32_t kAngleHalfTurn = 14400;
constexpr int32_t kAngleQuarterTurn = 7200;
constexpr int32_t kFixed14One = 16384;

// The tables are initialised data, built by the compiler from the rules in angles.cpp.
extern const std::array<uint16_t, 3601> SineQuarterTable;  // 16,384 sin, a entry per 2 units
extern const std::array<uint16_t, 908> ArcSineTableCoarse;  // quarter units, arcsin(j / 1,024)
extern const std::array<uint16_t, 240> ArcSineTableFine;    // from 14,464 / 16,384 in steps of 8
extern const std::array<uint16_t, 91> ArcSineTableEdge;     // from 16,340 / 16,384 in halves
extern const std::array<uint16_t, 257> HypotTable;          // 16,384 sqrt(1 + (j / 256)^2)

// The square root's argument and result words.
extern int32_t SquareRootArg;
extern uint16_t SquareRootResult;

struct FixedSinCos {
    int32_t sine;    // Fixed14, sign-extended
    int32_t cosine;
};

// Sine and cosine of an angle in 0..28,800 (values outside are wrapped into a turn).
FixedSinCos SinCosFixed(int32_t angle);
void SinCosPairFixed(int32_t angleA, int32_t angleB, FixedSinCos* a, FixedSinCos* b);

// The quadrant lookup on a count of half units (even, 0..14,400).
int32_t SineQuadrantLookup(int32_t halfUnits);
// An arc-sine table read: entry idx/2, or the mean of two entries for an odd idx, then
// divided by four (the tables hold quarter units). The index is kept inside the table.
int32_t ArcSineLookup(const uint16_t* table, int32_t tableSize, int32_t idx);

// Arc sine of |s| (a Fixed14) in 0..7,200.
int32_t ArcSinFixed(int32_t s);
// 7,200 minus the arc sine of |d|, d a raw sum of Fixed14 products (2^28 = 1.0).
int32_t ArcCosFixed(int32_t d);

// ux vx + uy vy + uz vz of 16-bit components, the sum wrapping at 32 bits.
int32_t VecDotFixed16(const int16_t* u, const int16_t* v);

// Table length of (a, b, c); 8,388,607 when any input is negative.
constexpr int32_t kVectorLengthNegative = 0x7FFFFF;
int32_t VectorLengthFixed(int32_t a, int32_t b, int32_t c);
int32_t VectorLengthFixed16(int16_t a, int16_t b, int16_t c);

// SquareRootResult = the square root of SquareRootArg; 32,767 for a negative argument.
void SquareRootFixed();

// Midpoint of a and b along the shorter arc of a circle of period r, in -r/2 .. r/2 - 1.
int32_t CircularMidpoint(int32_t a, int32_t b, int32_t r);

// Integer part of log2 n; 0 for n = 0 and n = 1.
int32_t IntLog2(int32_t n);
// Magnitude of n; the most negative value stays itself.
int32_t IntAbs(int32_t n);
