// Fixed-point orientation matrices: the 2.14 and 8.8 builders in their rotation orders, the
// object orientation set, the composition of an attitude with an increment back into angles,
// the heading-only matrix and the zoom scaling of view matrices. Owns
// OrientationInverseSkip and ObjectHeadingMatrixBuffer.
#pragma once
#include <cstdint>

struct MOBJ;

// 3 x 3 by rows, element (i, j) is entry 3i + j; 2.14 (16,384 = 1.0) or 8.8 (256 = 1.0).
struct Mat16 {
    int16_t e[9];
};
struct Mat32 {
    int32_t e[9];
};
static_assert(sizeof(Mat16) == 18 && sizeof(Mat32) == 36);

// While set, ObjectSetOrientation writes only the two attitude matrices.
extern uint8_t OrientationInverseSkip;
// Receives the heading-only matrix of ObjectHeadingMatrix.
extern Mat32 ObjectHeadingMatrixBuffer;

// Rz(r) Rx(-p) Ry(h): 2.14 and 8.8.
void MatrixFromAnglesFixed(int32_t p, int32_t h, int32_t r, Mat16* out);
void MatrixFromAnglesFixedAlt(int32_t p, int32_t h, int32_t r, Mat16* out);
// Ry(h) Rx(-p) Rz(r): 2.14 16-bit, 2.14 32-bit, 8.8 16-bit.
void MatrixFromAnglesFixedB(int32_t p, int32_t h, int32_t r, Mat16* out);
void MatrixFromAnglesFixedC(int32_t p, int32_t h, int32_t r, Mat32* out);
void MatrixFromAnglesFixedD(int32_t p, int32_t h, int32_t r, Mat16* out);
// Ry(h) Rx(-p), 2.14.
void MatrixFromTwoAnglesFixed(int32_t p, int32_t h, Mat32* out);
// Ry(a) whole: 2.14 16-bit, 8.8 16-bit, 8.8 32-bit, 2.14 32-bit.
void MatrixRotYFixed16(int32_t a, Mat16* out);
void MatrixRotY8_8(int32_t a, Mat16* out);
void MatrixRotY8_8D(int32_t a, Mat32* out);
void MatrixRotYFixedFull(int32_t a, Mat32* out);
// Partial builders for a matrix the caller has cleared: each writes only its four entries
// (Rx(-a) also its 16,384 on the axis).
void MatrixRotXFixed(int32_t a, Mat32* out);
void MatrixRotYFixed(int32_t a, Mat32* out);
void MatrixRotZFixed(int32_t a, Mat32* out);

void MatrixWidenFixed(const Mat16* src, Mat32* dst);

// Writes the object's attitude (Mat16 and floats) and, unless OrientationInverseSkip is set,
// its inverse (Mat32 and floats) from the negated angles.
void ObjectSetOrientation(MOBJ* obj, int32_t p, int32_t h, int32_t r);

struct ComposedAttitude {
    int32_t pitch;
    int32_t heading;
    int32_t roll;
};
// Applies the increments (dp, dh, dr) to the attitude m and extracts the new angles.
ComposedAttitude AttitudeComposeFixed(int32_t dp, int32_t dh, int32_t dr, const Mat16* m);

// ObjectHeadingMatrixBuffer = Ry(-heading) of the object.
void ObjectHeadingMatrix(const MOBJ* obj);

// Row i times the view's scale factor i (8.8).
void MatrixScaleByZoom(Mat16* m);
void MatrixScaleByZoomB(Mat32* m);
// Column j divided by the view's scale factor j; a column whose factor is 0 is left alone.
void MatrixDivideByZoom(Mat16* m);
