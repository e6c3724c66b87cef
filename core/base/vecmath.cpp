// Floating-point vectors and matrices. Sines and cosines come from the C library on the
// angle in radians, rounded to single precision.
#include "core/base/vecmath.h"

#include <cmath>

// Turns pitch, heading and roll into single-precision rotation matrices. Angle units are first
// scaled to radians, TrigOfRadians then takes the six sines and cosines once, and the products are
// written out directly instead of multiplying three matrices. Nothing is kept between calls, so
// their order does not matter.
int32_t FloatToInt(double v)
{
    // llrint follows the current rounding mode, where a plain cast would cut toward zero: by
    // default 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::llrint(v));
}

namespace {

struct FloatTrig {
    float sp, cp, sh, ch, sr, cr;
};

inline float SinOfRadians(float rad) { return static_cast<float>(std::sin(static_cast<double>(rad))); }
inline float CosOfRadians(float rad) { return static_cast<float>(std::cos(static_cast<double>(rad))); }
// A quarter turn is 7,200 units, which comes to about 1.5708 radians.
inline float RadiansOfUnits(int32_t a) { return static_cast<float>(a) * kRadiansPerAngleUnit; }

FloatTrig TrigOfRadians(float p, float h, float r)
{
    return {SinOfRadians(p), CosOfRadians(p), SinOfRadians(h),
            CosOfRadians(h), SinOfRadians(r), CosOfRadians(r)};
}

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

// Fed with the three negated angles, this order gives the inverse of Mat3fFromAngles without a
// transpose.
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
