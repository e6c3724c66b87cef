// Approximations, approach steps, random numbers and geometric tests, in integer arithmetic
// with 64-bit intermediates where products can exceed 32 bits.
#include "core/base/approx.h"

#include <cmath>

namespace {

inline uint32_t Magnitude(int32_t v)
{
    // Unsigned negation maps INT32_MIN to 2^31 without signed overflow.
    uint32_t u = static_cast<uint32_t>(v);
    return v < 0 ? 0u - u : u;
}

inline uint64_t Max3(uint64_t a, uint64_t b, uint64_t c)
{
    uint64_t m = a > b ? a : b;
    return m > c ? m : c;
}

// t + t/4 with t = (3 max + the other two) / 4: within 12 percent of the length.
uint64_t Approx3(uint64_t x, uint64_t y, uint64_t z)
{
    // Wide operands keep the weighted sum from wrapping before the shift. For (100, 100, 100), t
    // is 125 and the result 156, against a true 173.
    uint64_t m = Max3(x, y, z);
    uint64_t t = (2 * m + x + y + z) >> 2;
    return t + (t >> 2);
}

}  // namespace

// Stays at double scale to avoid the halving; compare it with doubled limits.
uint32_t ApproxDistance2D(int32_t a, int32_t b)
{
    uint64_t x = Magnitude(a), y = Magnitude(b);
    uint64_t mx = x > y ? x : y, mn = x > y ? y : x;
    return static_cast<uint32_t>(2 * mx + mn);
}

uint32_t ApproxDistance3D(int32_t x, int32_t y, int32_t z)
{
    return static_cast<uint32_t>(Approx3(Magnitude(x), Magnitude(y), Magnitude(z)));
}

// The arguments are taken as magnitudes already, so a negative number passed here would count as a
// huge one.
uint32_t ApproxDistance3DCore(uint32_t x, uint32_t y, uint32_t z)
{
    return static_cast<uint32_t>(Approx3(x, y, z));
}

int32_t Vec2iApproxLength(const int32_t* v)
{
    uint64_t x = Magnitude(v[0]), y = Magnitude(v[1]);
    uint64_t mx = x > y ? x : y, mn = x > y ? y : x;
    // For (6, 8) this gives (16 + 6) / 2 = 11, where the true length is 10.
    return static_cast<int32_t>((2 * mx + mn) >> 1);
}

int32_t Vec3iApproxLength(const Vec3i* v)
{
    return static_cast<int32_t>(Approx3(Magnitude(v->x), Magnitude(v->y), Magnitude(v->z)));
}

float Vec2fApproxLength(const float* v)
{
    float x = std::fabs(v[0]), y = std::fabs(v[1]);
    float sum = x > y ? 2.0f * x + y : 2.0f * y + x;
    return sum * 0.5f;
}

// Callers that still need the signs must keep a copy of the vector.
float Vec3fApproxLength(Vec3f* v)
{
    v->x = std::fabs(v->x);
    v->y = std::fabs(v->y);
    v->z = std::fabs(v->z);
    float m = v->x > v->y ? v->x : v->y;
    if (v->z > m)
        m = v->z;
    float sum = 2.0f * m + v->x + v->y + v->z;
    // Combines the division by 4 and the added quarter of Approx3 in one factor, 5/16.
    return sum * 0.3125f;
}
