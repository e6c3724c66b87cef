// Approximations, approach steps, random numbers and geometric tests, in integer arithmetic
// with 64-bit intermediates where products can exceed 32 bits.
#include "core/approx.h"

#include <cmath>
#include <cstring>

#include "core/angles.h"
#include "core/clockfactor.h"
#include "core/viewcore.h"

// Integer geometry and motion helpers: length estimates and exact scaling feed the cross product,
// projection and line routines, while the approach functions move a value or angle toward a target
// by steps that mostly follow FrameFactor16. The plane and line tests take operands from two
// global blocks rather than from arguments, so a caller fills g_rayTestBlock or
// g_lineIntersectBlock before the call, and nested use of the same block overwrites it.
// RayPolygonTest sets the normal and constant itself but expects point, direction and axis to be
// there already. The two random states advance independently.
uint32_t RandomSeed = 0;
uint32_t RandomSeedB = 0;
RayTestBlock g_rayTestBlock = {};
LineIntersectBlock g_lineIntersectBlock = {};

namespace {

inline uint32_t Magnitude(int32_t v)
{
    // Negating in unsigned arithmetic keeps INT32_MIN defined: it gives 2^31, which a signed
    // negation could not hold.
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
    // The sum holds the maximum once and 2 * m adds it twice more, hence three times in all. For
    // (300, 400, 0), t = 1,500 / 4 = 375 and the result is 375 + 93 = 468, against a true 500.
    uint64_t m = Max3(x, y, z);
    uint64_t t = (2 * m + x + y + z) >> 2;
    return t + (t >> 2);
}

}  // namespace

// The result is about twice the length, so limits compared with it must be doubled too: (3, 4)
// gives 11 for a length of 5.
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

uint32_t ApproxDistance3DCore(uint32_t x, uint32_t y, uint32_t z)
{
    return static_cast<uint32_t>(Approx3(x, y, z));
}

int32_t Vec2iApproxLength(const int32_t* v)
{
    uint64_t x = Magnitude(v[0]), y = Magnitude(v[1]);
    uint64_t mx = x > y ? x : y, mn = x > y ? y : x;
    // Halving brings the estimate back to single scale. It errs on the high side, by up to about
    // 12 percent: (300, 400) gives 550.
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

float Vec3fApproxLength(Vec3f* v)
{
    v->x = std::fabs(v->x);
    v->y = std::fabs(v->y);
    v->z = std::fabs(v->z);
    float m = v->x > v->y ? v->x : v->y;
    if (v->z > m)
        m = v->z;
    float sum = 2.0f * m + v->x + v->y + v->z;
    // 0.3125 is 1/4 times 5/4, the same weighting as Approx3 but without its truncation; (3, 4, 0)
    // gives 15 * 0.3125 = 4.6875.
    return sum * 0.3125f;
}

// Multiplies each component by length / len, held as a 16-bit fraction r and a shift s so that no
// precision is lost at either extreme. For (3, 4, 0) to 16,384, the components become (768, 1,024,
// 0); with len = 1,280 the loops end at d = 20,480 and s = 12, r is 52,429, and the result is
// (9,830, 13,107, 0). A negative length reverses the direction.
Vec3i VectorScaleToLength(int32_t x, int32_t y, int32_t z, int32_t length)
{
    // A zero length must leave here, because doubling a = 0 below would never bring it above d.
    if (length == 0)
        return {0, 0, 0};
    int64_t c[3] = {x, y, z};
    uint64_t mag[3] = {Magnitude(x), Magnitude(y), Magnitude(z)};
    uint64_t m = Max3(mag[0], mag[1], mag[2]);
    uint64_t a = Magnitude(length);
    // Components past 2^30 are brought down whatever the length: a magnitude of 2^31 (from
    // INT32_MIN) does not fit the length routine's signed arguments.
    if (m > (uint64_t{1} << 30)) {
        for (int i = 0; i < 3; i++) {
            mag[i] >>= 2;
            c[i] >>= 2;
        }
    } else if (m < 4096) {
        // Short vectors are enlarged so that the whole-number length keeps enough significant
        // digits. The components grow by the same factor, so it cancels out in the ratio.
        for (int i = 0; i < 3; i++) {
            mag[i] *= 256;
            c[i] *= 256;
        }
    }
    int32_t len = VectorLengthFixed(static_cast<int32_t>(mag[0]), static_cast<int32_t>(mag[1]),
                                    static_cast<int32_t>(mag[2]));
    // Also guards the second loop below, which could not end with d = 0.
    if (len <= 0)
        return {0, 0, 0};
    // Normalise so that d/2 < a <= d; s counts the shift that undoes it.
    uint64_t d = static_cast<uint64_t>(len);
    // 16 is the scale of r. Each doubling of a adds one to the shift and each doubling of d takes
    // one off, so c * r >> s stays equal to c * length / len.
    int s = 16;
    while (a <= d) {
        a <<= 1;
        s++;
    }
    d <<= 1;
    s--;
    while (a > d) {
        d <<= 1;
        s--;
    }
    // One extra bit is computed and then dropped after adding 1, which rounds the ratio to
    // nearest.
    int64_t r = static_cast<int64_t>((((a << 17) / d) + 1) >> 1);  // 32,768..65,536
    int32_t out[3];
    for (int i = 0; i < 3; i++) {
        int64_t v = c[i] * r;
        // s turns negative when the wanted length is far greater than the current one; the left
        // shift then goes through unsigned so that negative components shift with defined results.
        v = s >= 0 ? v >> s : static_cast<int64_t>(static_cast<uint64_t>(v) << -s);
        if (length < 0)
            v = -v;
        out[i] = static_cast<int32_t>(v);
    }
    return {out[0], out[1], out[2]};
}

Vec3i VectorScaleToLength16(int16_t x, int16_t y, int16_t z, int16_t length)
{
    return VectorScaleToLength(x, y, z, length);
}

int32_t VecAngleBetweenFixed(const int16_t* u, const int16_t* v)
{
    int32_t dot = VecDotFixed16(u, v);
    int32_t d = dot >> 14;
    // Rounding in the unit vectors can push the cosine slightly past 16,384, which is 1.0 in
    // Fixed14, so it is clamped before the arc sine.
    if (d > 16384)
        d = 16384;
    if (d < -16384)
        d = -16384;
    int32_t a = 7200 - ArcSinFixed(d);
    return dot < 0 ? 14400 - a : a;
}

void VecCrossFixed16(const int16_t* u, const int16_t* v, int16_t* out)
{
    // Each 16-bit product fits a signed 32-bit integer, but the difference of two can reach 2^31;
    // subtracting as unsigned makes it wrap instead of overflowing.
    auto diff = [](int32_t a, int32_t b, int32_t c, int32_t d) {
        return static_cast<int32_t>(static_cast<uint32_t>(a * b) - static_cast<uint32_t>(c * d));
    };
    int16_t r[3];
    r[0] = static_cast<int16_t>(diff(u[1], v[2], u[2], v[1]) >> 14);
    r[1] = static_cast<int16_t>(diff(u[2], v[0], u[0], v[2]) >> 14);
    r[2] = static_cast<int16_t>(diff(u[0], v[1], u[1], v[0]) >> 14);
    // The result is gathered in a local array first, so out may be the same array as u or v.
    std::memcpy(out, r, sizeof r);
}

void VecCrossFixed32(const int32_t* u, const int32_t* v, int32_t* out)
{
    int32_t r[3];
    // Two full 32-bit products and their difference still fit 64 bits; only the final cast can
    // drop high bits.
    r[0] = static_cast<int32_t>((int64_t{u[1]} * v[2] - int64_t{u[2]} * v[1]) >> 14);
    r[1] = static_cast<int32_t>((int64_t{u[2]} * v[0] - int64_t{u[0]} * v[2]) >> 14);
    r[2] = static_cast<int32_t>((int64_t{u[0]} * v[1] - int64_t{u[1]} * v[0]) >> 14);
    std::memcpy(out, r, sizeof r);
}

Vec3i WorldToCameraVector(int32_t x, int32_t y, int32_t z)
{
    const int32_t* m = g_viewCore.viewMatrix;
    int32_t r[3];
    for (int i = 0; i < 3; i++) {
        int64_t sum = int64_t{m[3 * i]} * x + int64_t{m[3 * i + 1]} * y + int64_t{m[3 * i + 2]} * z;
        r[i] = static_cast<int32_t>(sum >> 8);
    }
    return {r[0], r[1], r[2]};
}

// Sums wrap modulo 2^32 and nothing is shifted out, so as long as they fit, the result is 256
// times finer than that of WorldToCameraVector.
Vec3i CameraMatrixTimesVector(const Vec3i* v)
{
    const int32_t* m = g_viewCore.viewMatrix;
    uint32_t in[3] = {static_cast<uint32_t>(v->x), static_cast<uint32_t>(v->y),
                      static_cast<uint32_t>(v->z)};
    int32_t r[3];
    for (int i = 0; i < 3; i++) {
        uint32_t sum = static_cast<uint32_t>(m[3 * i]) * in[0] +
                       static_cast<uint32_t>(m[3 * i + 1]) * in[1] +
                       static_cast<uint32_t>(m[3 * i + 2]) * in[2];
        r[i] = static_cast<int32_t>(sum);
    }
    return {r[0], r[1], r[2]};
}

// Subtracts from p its part along the normal (-dy, dx). For p = (10, 0) and d = (1, 1), q is 2 and
// t is -5 in 16.16, so the foot is (5, 5). The dot product times 65,536 can pass 64 bits, hence
// the 128-bit type.
void ProjectPointOntoLine2D(int32_t px, int32_t py, int32_t dx, int32_t dy, int32_t* out)
{
    __int128 nx = -static_cast<__int128>(dy), ny = dx;
    __int128 q = static_cast<__int128>(dx) * dx + static_cast<__int128>(dy) * dy;
    if (q == 0) {
        out[0] = out[1] = 0;
        return;
    }
    __int128 t = (nx * px + ny * py) * 65536 / q;
    out[0] = static_cast<int32_t>(px - ((nx * t) >> 16));
    out[1] = static_cast<int32_t>(py - ((ny * t) >> 16));
}

namespace {

// f is in 1/256 of the remaining gap. A step that comes out as 0 becomes one unit toward the
// target, so repeated calls do arrive: from 0 to 10 with f = 16, 160 >> 8 is 0 and the value moves
// to 1.
int32_t ApproachStep(int32_t current, int32_t target, int64_t f)
{
    if (target == current)
        return target;
    int64_t step = ((int64_t{target} - current) * f) >> 8;
    if (step == 0)
        step = target > current ? 1 : -1;
    return static_cast<int32_t>(current + step);
}

enum class TurnWay { Shorter, Up, Down };

// Takes the smaller of a share of the gap and a rate limit, then wraps at 28,800 units, a full
// turn. Both angles must lie in 0..28,799. From 28,000 to 400 the shorter way is up with a gap of
// 1,200; k = 1,024 asks for 300, giving 28,300 if the limit allows. No minimum step applies, so a
// tiny gap may stay open.
int16_t ApproachAngle(int16_t current, int16_t target, int32_t rate, int32_t fraction, TurnWay way)
{
    int64_t maxStep = (int64_t{rate} * FrameFactor16) >> 16;
    // Caps the time scaling at four times the rate, so one very long frame cannot cause a large
    // swing.
    if (maxStep > int64_t{4} * rate)
        maxStep = int64_t{4} * rate;
    // k is the share of the gap in 1/4,096. With FrameFactor16 at 65,536, a fraction of 64 gives
    // 1,024, a quarter; the cap of 4,096 is the whole gap and prevents overshoot.
    int64_t k = (int64_t{FrameFactor16 >> 4} * fraction) >> 8;
    if (k > 4096)
        k = 4096;
    int32_t c = current;
    int32_t diff = target - c;
    bool up;
    // A gap of exactly half a turn follows the sign of diff: +14,400 goes up and -14,400 goes
    // down.
    if (way == TurnWay::Shorter)
        up = (diff >= 0 && diff <= 14400) || diff < -14400;
    else
        up = way == TurnWay::Up;
    int64_t result;
    if (up) {
        // Equal angles give a gap of 0 here, so a forced upward turn stays put.
        int64_t g = diff >= 0 ? diff : diff + 28800;
        int64_t step = (g * k) >> 12;
        if (step > maxStep)
            step = maxStep;
        result = c + step;
        if (result >= 28800)
            result -= 28800;
    } else {
        // Equal angles turned the forced way down go a whole turn's worth (g = 28,800).
        int64_t g = diff < 0 ? -diff : 28800 - diff;
        int64_t step = (g * k) >> 12;
        if (step > maxStep)
            step = maxStep;
        result = c - step;
        if (result < 0)
            result += 28800;
    }
    return static_cast<int16_t>(result);
}

}  // namespace

int32_t ApproachByFrameTime(int32_t current, int32_t target, int32_t fraction)
{
    int64_t f = (int64_t{fraction} * FrameFactor16) >> 16;
    // 256 is the whole gap; without the cap a long frame would carry the value past the target.
    if (f > 256)
        f = 256;
    return ApproachStep(current, target, f);
}

// The fraction goes through unclamped: 256 lands on the target and a larger value passes it.
int32_t ApproachByFraction(int32_t current, int32_t target, int32_t fraction)
{
    return ApproachStep(current, target, fraction);
}

// Moves by a constant amount and stops at the target, so it expects a rate of 0 or more. A rate
// whose scaled step truncates to 0 does not move the value.
int32_t ApproachByRate(int32_t current, int32_t target, int32_t rate)
{
    int64_t step = (int64_t{rate} * FrameFactor16) >> 16;
    if (target > current) {
        int64_t v = current + step;
        return static_cast<int32_t>(v > target ? target : v);
    }
    int64_t v = current - step;
    return static_cast<int32_t>(v < target ? target : v);
}

int16_t ApproachAngleByFrameTime(int16_t current, int16_t target, int32_t rate, int32_t fraction)
{
    return ApproachAngle(current, target, rate, fraction, TurnWay::Shorter);
}

int16_t ApproachAngleIncreasing(int16_t current, int16_t target, int32_t rate, int32_t fraction)
{
    return ApproachAngle(current, target, rate, fraction, TurnWay::Up);
}

int16_t ApproachAngleDecreasing(int16_t current, int16_t target, int32_t rate, int32_t fraction)
{
    return ApproachAngle(current, target, rate, fraction, TurnWay::Down);
}

// For 75 the guesses run 2, 19, 11, 8; the quotient 75 / 8 = 9 is then within 1 and is returned,
// not the guess. For 0 the guesses are 2 and 1, and the result is 0.
uint16_t IntSqrtApprox(uint32_t v)
{
    // The guess never reaches 0: it starts at 2 or more and each average of a guess of 2 or
    // more with a quotient of 0 or more is at least 1.
    uint32_t guess = v / 200 + 2;
    for (;;) {
        uint32_t q = v / guess;
        int64_t d = (int64_t)q - (int64_t)guess;
        // The tolerance of 1 is needed for the loop to end: with 75, the guess 8 and quotient 9
        // average to 8 again for ever.
        if (d >= -1 && d <= 1) return (uint16_t)q;
        guess = (uint32_t)(((uint64_t)guess + q) / 2);
    }
}

// The multiplier and increment give the full period: all 1,048,576 states occur before one
// repeats. From 0 the sequence starts 1, 1,630, 558,119. The lowest bit merely alternates, so the
// higher bits vary better.
uint32_t RandomNext()
{
    RandomSeed = (RandomSeed * 1629 + 1) & 0xFFFFF;
    return RandomSeed;
}

// Same recurrence on its own state, so draws here do not disturb the RandomNext sequence; equal
// seeds give equal sequences.
uint32_t RandomNextB()
{
    RandomSeedB = (RandomSeedB * 1629 + 1) & 0xFFFFF;
    return RandomSeedB;
}

namespace {

bool FitsInt32(__int128 v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Each swap is its own inverse, so RayPolygonTest uses the same call to enter the swapped axes and
// to return from them.
void SwapAxes(int32_t* v, uint8_t axis)
{
    int32_t t;
    if (axis == 0) {
        t = v[0];
        v[0] = v[2];
        v[2] = t;
    } else if (axis == 1) {
        t = v[0];
        v[0] = v[1];
        v[1] = t;
    }
}

// Copies bytes because the coordinates need not be aligned in the record. An index equal to the
// count reads the closing copy that PolygonContainsPoint writes.
void PolygonVertex(const uint8_t* polygon, int i, int32_t* v)
{
    int16_t c[3];
    std::memcpy(c, polygon + 2 + 6 * i, sizeof c);
    v[0] = c[0];
    v[1] = c[1];
    v[2] = c[2];
}

}  // namespace

// Solves for x first, then follows the line to y and z. With D = (1, 0, 0), e = -10, P = (0, 0, 0)
// and N = (2, 4, 0), den is 2, num is -20, x is 10 and y is 10 * 4 / 2 = 20. A line parallel to
// the plane returns P itself.
Vec3i RayPlaneTest()
{
    const RayTestBlock& b = g_rayTestBlock;
    const int32_t* P = b.point;
    const int32_t* N = b.direction;
    const int32_t* D = b.normal;
    Vec3i pointResult = {P[0], P[1], P[2]};
    uint32_t den32 = static_cast<uint32_t>(D[0]) * static_cast<uint32_t>(N[0]) +
                     static_cast<uint32_t>(D[1]) * static_cast<uint32_t>(N[1]) +
                     static_cast<uint32_t>(D[2]) * static_cast<uint32_t>(N[2]);
    int64_t den = static_cast<int32_t>(den32);
    if (den == 0)
        return pointResult;
    // The terms with D[0] cancel when x is put over the common denominator, so only the y and z
    // parts appear in the two inner sums.
    __int128 inner1 = int64_t{D[1]} * P[1] + int64_t{D[2]} * P[2] + int64_t{b.constant};
    __int128 inner2 = int64_t{D[1]} * N[1] + int64_t{D[2]} * N[2];
    __int128 num = N[0] * inner1 - P[0] * inner2;
    __int128 mag = num < 0 ? -num : num;
    __int128 absDen = den < 0 ? -den : den;
    // The quotient must fit 32 bits; otherwise a point out of the world.
    __int128 x = -num / den;
    if (2 * (mag >> 32) >= absDen || !FitsInt32(x))
        return {kRayOutOfWorld, 0, 0};
    // The slopes below divide by N[0]; the axis in the block therefore has to bring a non-zero
    // direction component into x.
    if (N[0] == 0)
        return pointResult;
    __int128 y = P[1] + (x - P[0]) * N[1] / N[0];
    __int128 z = P[2] + (x - P[0]) * N[2] / N[0];
    return {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)};
}

// Point and direction in the block must already be in the swapped axis order, since only the
// normal is swapped here. The constant needs no change, as swapping axes leaves the plane's dot
// product alone.
bool RayPolygonTest(const int16_t* normal, int32_t constant, uint8_t* polygon, Vec3i* hit)
{
    RayTestBlock& b = g_rayTestBlock;
    int32_t n[3] = {normal[0], normal[1], normal[2]};
    std::memcpy(b.normal, n, sizeof n);
    SwapAxes(b.normal, b.axis);
    b.constant = constant;
    Vec3i r = RayPlaneTest();
    int32_t back[3] = {r.x, r.y, r.z};
    SwapAxes(back, b.axis);
    *hit = {back[0], back[1], back[2]};
    // Uses the unswapped n with the hit already swapped back, so both match the axes of the
    // polygon's vertices.
    return PolygonContainsPoint(n, hit, polygon);
}

// Projects onto the coordinate plane that faces the normal most directly, then requires the point
// to lie on the same side of each edge. This holds for convex polygons of either winding. The
// record is written to, so it cannot be read-only.
bool PolygonContainsPoint(const int32_t* normal, const Vec3i* point, uint8_t* polygon)
{
    int count = polygon[0];
    if (count < 3)
        return false;
    std::memmove(polygon + 2 + 6 * count, polygon + 2, 6);  // close the loop
    int64_t ax = Magnitude(normal[0]), ay = Magnitude(normal[1]), az = Magnitude(normal[2]);
    int c1, c2;  // the two coordinates kept
    if (ax >= ay && ax >= az) {
        c1 = 1;
        c2 = 2;
    } else if (ay >= az) {
        c1 = 0;
        c2 = 2;
    } else {
        c1 = 0;
        c2 = 1;
    }
    const int32_t p[3] = {point->x, point->y, point->z};
    bool firstNegative = false;
    for (int i = 0; i < count; i++) {
        int32_t v[3], w[3];
        PolygonVertex(polygon, i, v);
        PolygonVertex(polygon, i + 1, w);
        int64_t e1 = int64_t{w[c1]} - v[c1], e2 = int64_t{w[c2]} - v[c2];
        int64_t side = e2 * (int64_t{p[c1]} - v[c1]) - e1 * (int64_t{p[c2]} - v[c2]);
        // A point exactly on an edge thus counts as inside for one winding only: on the square
        // (0,0), (10,0), (10,10), (0,10), the point (5, 0) gives 0, then -50, and is rejected.
        bool negative = side < 0;  // zero counts as positive
        if (i == 0)
            firstNegative = negative;
        else if (negative != firstNegative)
            return false;
    }
    return true;
}

// Counts the edges met at or above py on the vertical through px; an odd count means inside, so
// concave outlines work too.
bool PointInPolygon2D(int32_t px, int32_t py, const int32_t* polygon)
{
    int32_t n = polygon[0];
    if (n < 3)
        return false;
    const int32_t* v = polygon + 1;
    int crossings = 0;
    bool haveCrossing = false;
    int64_t lastY = 0;
    int previousDirection = 0;
    for (int32_t i = 0; i < n; i++) {
        int32_t j = i + 1 < n ? i + 1 : 0;
        int64_t x0 = v[2 * i], y0 = v[2 * i + 1], x1 = v[2 * j], y1 = v[2 * j + 1];
        // Vertical edges have no single height at px and would divide by zero.
        if (x0 == x1)
            continue;
        if (px < (x0 < x1 ? x0 : x1) || px > (x0 < x1 ? x1 : x0))
            continue;
        int direction = x1 > x0 ? 1 : -1;
        // 64-bit (and wider) products: dy x 65,536 alone overflows 32 bits.
        __int128 slope = static_cast<__int128>(y1 - y0) * 65536 / (x1 - x0);
        __int128 y = y0 + (static_cast<__int128>(px - x0) * slope) / 65536;
        if (y >= py) {
            __int128 gap = y - lastY;
            if (gap < 0)
                gap = -gap;
            // Both ends of an edge are inclusive, so a vertex at px is met twice. In the triangle
            // (0,0), (5,10), (10,0) with the point (5, 5), the first two edges both give height 10
            // in the same direction and count once, leaving an odd total. Where the direction
            // reverses, both count and parity is unchanged.
            if (!(haveCrossing && gap <= 4 && direction == previousDirection)) {
                crossings++;
                lastY = static_cast<int64_t>(y);
                haveCrossing = true;
            }
        }
        previousDirection = direction;
    }
    return (crossings & 1) != 0;
}

namespace {

// a x b with plain 64-bit products.
void Cross64(const Vec3i& a, const Vec3i& b, int64_t* out)
{
    out[0] = int64_t{a.y} * b.z - int64_t{a.z} * b.y;
    out[1] = int64_t{a.z} * b.x - int64_t{a.x} * b.z;
    out[2] = int64_t{a.x} * b.y - int64_t{a.y} * b.x;
}

}  // namespace

// Finds the nearest point on each line from the common perpendicular n and returns their midpoint.
// Take the x axis through the origin and a line along y through (100, 0, 50): t1 is 100, t2 is 0,
// the nearest points are (100, 0, 0) and (100, 0, 50), and the result is (100, 0, 25).
Vec3i LineLineNearestPoint()
{
    LineIntersectBlock& b = g_lineIntersectBlock;
    const Vec3i& d1 = b.direction1;
    const Vec3i& d2 = b.direction2;
    // d1 and d2 refer to the block, so from here on they read the scaled directions, and the
    // caller's original lengths are gone.
    b.direction1 = VectorScaleToLength(d1.x, d1.y, d1.z, 16384);
    b.direction2 = VectorScaleToLength(d2.x, d2.y, d2.z, 16384);
    int16_t u[3] = {static_cast<int16_t>(d1.x), static_cast<int16_t>(d1.y),
                    static_cast<int16_t>(d1.z)};
    int16_t v[3] = {static_cast<int16_t>(d2.x), static_cast<int16_t>(d2.y),
                    static_cast<int16_t>(d2.z)};
    int16_t n16[3];
    VecCrossFixed16(u, v, n16);
    b.cross = {n16[0], n16[1], n16[2]};
    const Vec3i& n = b.cross;
    const Vec3i& p1 = b.point1;
    const Vec3i& p2 = b.point2;
    int64_t q = int64_t{n.x} * n.x + int64_t{n.y} * n.y + int64_t{n.z} * n.z;
    // Perpendicular directions give q near 16,384 squared; below 768 the angle is under about 0.1
    // degree and the divisions would be meaningless. Halving before adding keeps the sums within
    // 32 bits.
    if (q < 768)  // parallel
        return {(p1.x >> 1) + (p2.x >> 1), (p1.y >> 1) + (p2.y >> 1), (p1.z >> 1) + (p2.z >> 1)};
    int64_t c1[3], c2[3];
    Cross64(d1, n, c1);
    Cross64(d2, n, c2);
    int64_t diff[3] = {int64_t{p2.x} - p1.x, int64_t{p2.y} - p1.y, int64_t{p2.z} - p1.z};
    __int128 t1 = 0, t2 = 0;
    for (int i = 0; i < 3; i++) {
        t1 += static_cast<__int128>(diff[i]) * c2[i];
        t2 += static_cast<__int128>(diff[i]) * c1[i];
    }
    // n already lost 14 bits in VecCrossFixed16, so this quotient is the distance along a
    // direction of length 16,384, which the shift by 14 below undoes.
    t1 /= q;
    t2 /= q;
    const int32_t a1[3] = {d1.x, d1.y, d1.z}, a2[3] = {d2.x, d2.y, d2.z};
    const int32_t q1[3] = {p1.x, p1.y, p1.z}, q2[3] = {p2.x, p2.y, p2.z};
    int32_t r[3];
    for (int i = 0; i < 3; i++) {
        __int128 m1 = q1[i] + ((a1[i] * t1) >> 14);
        __int128 m2 = q2[i] + ((a2[i] * t2) >> 14);
        r[i] = static_cast<int32_t>((m1 + m2) >> 1);
    }
    return {r[0], r[1], r[2]};
}

// The offset (-z, x) is a quarter turn in the xz plane, so y plays no part in it. With w = 100 and
// directions along +x and +z, first is p + (-100, 0, 100) and second is p + (100, 0, -100). The
// directions must be in the block beforehand, and point1 and point2 are left holding the second
// pair.
void LinePairOffsetCross(const Vec3i* p, int32_t w, Vec3i* first, Vec3i* second)
{
    LineIntersectBlock& b = g_lineIntersectBlock;
    Vec3i s1 = VectorScaleToLength(b.direction1.x, b.direction1.y, b.direction1.z, w);
    Vec3i s2 = VectorScaleToLength(b.direction2.x, b.direction2.y, b.direction2.z, w);
    b.point1 = {p->x - s1.z, p->y, p->z + s1.x};
    b.point2 = {p->x - s2.z, p->y, p->z + s2.x};
    *first = LineLineNearestPoint();
    b.point1 = {p->x + s1.z, p->y, p->z - s1.x};
    b.point2 = {p->x + s2.z, p->y, p->z - s2.x};
    *second = LineLineNearestPoint();
}
