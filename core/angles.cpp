// Angles and fixed-point trigonometry: the tables (computed by the compiler, so they are
// constant data with no start-up step) and the table-driven routines over them.
#include "core/angles.h"

namespace {

// Compile-time math for the tables. Series in double precision are far finer than the
// half-unit rounding of the entries; the tests check every entry against the C library.
constexpr double kPi = 3.14159265358979323846;

// Taylor series for the sine. Each term is the previous one times -x^2 / (2n (2n + 1)), so no
// factorial or power is ever formed on its own. The argument must stay within the first quarter
// turn.
constexpr double CtSin(double x)  // x in 0..pi/2
{
    double term = x, sum = x;
    for (int n = 1; n < 30; n++) {
        term *= -x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

// Newton's iteration, usable at compile time. It starts at the larger of v and 1, which is at or
// above the root, and the fixed 100 steps avoid a convergence test. Zero returns early; CtAsin(1)
// relies on that.
constexpr double CtSqrt(double v)
{
    if (v <= 0.0)
        return 0.0;
    double x = v < 1.0 ? 1.0 : v;
    for (int i = 0; i < 100; i++)
        x = 0.5 * (x + v / x);
    return x;
}

// Power series whose coefficients are the running products 1/2, 3/8 and so on. It converges slowly
// near 1, hence the limit on x that CtAsin respects.
constexpr double CtAsinSeries(double x)  // |x| <= 0.5
{
    double coef = 1.0, power = x, sum = x;
    for (int n = 1; n < 60; n++) {
        coef *= (2.0 * n - 1.0) / (2.0 * n);
        power *= x * x;
        sum += coef * power / (2.0 * n + 1.0);
    }
    return sum;
}

constexpr double CtAsin(double x)  // x in 0..1
{
    if (x <= 0.5)
        return CtAsinSeries(x);
    // Uses asin x = pi/2 - 2 asin(sqrt((1 - x) / 2)), which brings an x above 0.5 back to an
    // argument below 0.5. For x = 1 the root is 0 and the result is exactly pi/2.
    return kPi / 2.0 - 2.0 * CtAsinSeries(CtSqrt((1.0 - x) / 2.0));
}

// Adding a half and truncating rounds correctly only for values that are not negative, which all
// the tables hold.
constexpr uint16_t CtRound(double v) { return static_cast<uint16_t>(v + 0.5); }

// Quarter AngleUnits per radian: 4 x 28,800 / (2 pi).
constexpr double kQuarterUnitsPerRadian = 4.0 * 28800.0 / (2.0 * kPi);

constexpr std::array<uint16_t, 3601> BuildSine()
{
    std::array<uint16_t, 3601> t{};
    for (int j = 0; j <= 3600; j++)
        t[j] = CtRound(16384.0 * CtSin(j * kPi / 7200.0));
    return t;
}

constexpr std::array<uint16_t, 908> BuildArcCoarse()
{
    std::array<uint16_t, 908> t{};
    for (int j = 0; j < 908; j++)
        t[j] = CtRound(kQuarterUnitsPerRadian * CtAsin(j / 1024.0));
    return t;
}

constexpr std::array<uint16_t, 240> BuildArcFineRounded()
{
    std::array<uint16_t, 240> t{};
    for (int j = 0; j < 240; j++)
        t[j] = CtRound(kQuarterUnitsPerRadian * CtAsin((14464.0 + 8.0 * j) / 16384.0));
    return t;
}

constexpr std::array<uint16_t, 240> BuildArcFine()
{
    std::array<uint16_t, 240> t = BuildArcFineRounded();
    // Two entries of the table the program has always carried sit one above the rounding.
    t[146] = 23224;
    t[231] = 27081;
    return t;
}

constexpr std::array<uint16_t, 91> BuildArcEdge()
{
    std::array<uint16_t, 91> t{};
    for (int j = 0; j <= 90; j++) {
        // Entry 88 is 16,340 + 44 = 16,384, or 1.0. Entries 89 and 90 would pass 1.0, so they are
        // held there and also read 28,800.
        double x = (16340.0 + j / 2.0) / 16384.0;
        t[j] = CtRound(kQuarterUnitsPerRadian * CtAsin(x < 1.0 ? x : 1.0));
    }
    return t;
}

constexpr std::array<uint16_t, 257> BuildHypot()
{
    std::array<uint16_t, 257> t{};
    for (int j = 0; j <= 256; j++)
        t[j] = CtRound(16384.0 * CtSqrt(1.0 + (j / 256.0) * (j / 256.0)));
    return t;
}

// The table before the two entries are raised, kept so that the assertion can check what
// BuildArcFine overwrites.
constexpr std::array<uint16_t, 240> kFineRounded = BuildArcFineRounded();
static_assert(kFineRounded[146] == 23223 && kFineRounded[231] == 27080,
              "the two raised fine entries start from these rounded values");

}  // namespace

// A constexpr object at namespace scope has internal linkage by default. The extern declarations
// give the tables external linkage, so other files can link to them.
extern const std::array<uint16_t, 3601> SineQuarterTable;
extern const std::array<uint16_t, 908> ArcSineTableCoarse;
extern const std::array<uint16_t, 240> ArcSineTableFine;
extern const std::array<uint16_t, 91> ArcSineTableEdge;
extern const std::array<uint16_t, 257> HypotTable;
constexpr std::array<uint16_t, 3601> SineQuarterTable = BuildSine();
constexpr std::array<uint16_t, 908> ArcSineTableCoarse = BuildArcCoarse();
constexpr std::array<uint16_t, 240> ArcSineTableFine = BuildArcFine();
constexpr std::array<uint16_t, 91> ArcSineTableEdge = BuildArcEdge();
constexpr std::array<uint16_t, 257> HypotTable = BuildHypot();

static_assert(SineQuarterTable[0] == 0 && SineQuarterTable[3582] == 16383 &&
              SineQuarterTable[3583] == 16384 && SineQuarterTable[3600] == 16384);
static_assert(ArcSineTableEdge[87] < 28800 && ArcSineTableEdge[88] == 28800 &&
              ArcSineTableEdge[90] == 28800);
static_assert(HypotTable[0] == 16384 && HypotTable[256] == 23170);

// SquareRootFixed takes its input and leaves its output in these shared words, so a caller must
// set the argument, call, and read the result before another use overwrites them.
int32_t SquareRootArg = 0;
uint16_t SquareRootResult = 0;

int32_t SineQuadrantLookup(int32_t x)
{
    if (x < 0)
        x = 0;
    if (x > 14400)
        x = 14400;
    // An entry covers four half units. Bit 1 selects the mean of two neighbours: x = 2 gives (0 +
    // 7) >> 1 = 3. At the upper limit of 14,400 the bit is clear, so entry 3601 is never read.
    int32_t j = x >> 2;
    if ((x >> 1) & 1)
        return (SineQuarterTable[j] + SineQuarterTable[j + 1]) >> 1;
    return SineQuarterTable[j];
}

FixedSinCos SinCosFixed(int32_t angle)
{
    // The unsigned comparison catches negative angles as well as those above a turn. The second
    // remainder makes the result positive: -7,200 becomes 21,600. A full 28,800 passes unchanged
    // and ends in the last quadrant as sine 0, cosine 16,384.
    if (static_cast<uint32_t>(angle) > static_cast<uint32_t>(kAngleFullTurn))
        angle = ((angle % kAngleFullTurn) + kAngleFullTurn) % kAngleFullTurn;
    int32_t d = 2 * angle;  // 57,600 half units a turn
    FixedSinCos r;
    if (d < 14400) {
        r.sine = SineQuadrantLookup(d);
        r.cosine = SineQuadrantLookup(14400 - d);
    } else if (d < 28800) {
        r.sine = SineQuadrantLookup(28800 - d);
        r.cosine = -SineQuadrantLookup(d - 14400);
    } else if (d < 43200) {
        r.sine = -SineQuadrantLookup(d - 28800);
        r.cosine = -SineQuadrantLookup(43200 - d);
    } else {
        r.sine = -SineQuadrantLookup(57600 - d);
        r.cosine = SineQuadrantLookup(d - 43200);
    }
    return r;
}

void SinCosPairFixed(int32_t angleA, int32_t angleB, FixedSinCos* a, FixedSinCos* b)
{
    *a = SinCosFixed(angleA);
    *b = SinCosFixed(angleB);
}

int32_t ArcSineLookup(const uint16_t* table, int32_t tableSize, int32_t idx)
{
    // Twice the last entry number is even, so the highest index reads a single entry and the mean
    // never reaches past the table.
    int32_t maxIdx = 2 * (tableSize - 1);
    if (idx < 0)
        idx = 0;
    if (idx > maxIdx)
        idx = maxIdx;
    int32_t j = idx >> 1;
    int32_t v = (idx & 1) ? (table[j] + table[j + 1]) >> 1 : table[j];
    return v >> 2;
}

int32_t ArcSinFixed(int32_t s)
{
    int32_t m = s < 0 ? -s : s;
    if (m > 16384)
        m = 16384;  // beyond 1.0 the edge table would be overrun
    // The arc sine steepens towards 1.0, so the three bands use ever finer steps. Here an index
    // step is 8, half an entry: s = 8,192 gives index 1,024, entry 512, 9,600 quarter units and so
    // 2,400, which is 30 degrees.
    if (m < 14468)
        return ArcSineLookup(ArcSineTableCoarse.data(), 908, m / 8);
    if (m < 16344) {
        int32_t idx = (m + 2) / 4 - 3616;
        if (idx > 472)
            idx = 472;
        return ArcSineLookup(ArcSineTableFine.data(), 240, idx);
    }
    return ArcSineLookup(ArcSineTableEdge.data(), 91, 4 * m - 65360);
}

int32_t ArcCosFixed(int32_t d)
{
    // Widened before negation, because the most negative 32-bit value has no positive counterpart.
    // The sign is dropped, so the result lies in 0..7,200 and the caller must handle obtuse angles
    // itself.
    int64_t m = d < 0 ? -static_cast<int64_t>(d) : d;
    int64_t h = m >> 16;
    int64_t f = m & 0xFFFF;
    int32_t a;
    if (h < 3617) {
        a = ArcSineLookup(ArcSineTableCoarse.data(), 908, static_cast<int32_t>((h + 1) / 2));
    } else if (h < 4086) {
        int64_t idx = (f >= 32768 ? h + 1 : h) - 3616;
        if (idx > 472)
            idx = 472;
        a = ArcSineLookup(ArcSineTableFine.data(), 240, static_cast<int32_t>(idx));
    } else {
        // Rounds to units of 1/65,536, half an entry of the edge table. For d = 2^28 this is
        // 65,536 - 65,360 = 176, entry 88, so the function returns 7,200 - 7,200 = 0.
        int64_t idx = ((m + 2048) >> 12) - 65360;
        if (idx > 176)
            idx = 176;
        a = ArcSineLookup(ArcSineTableEdge.data(), 91, static_cast<int32_t>(idx));
    }
    return 7200 - a;
}

int32_t VecDotFixed16(const int16_t* u, const int16_t* v)
{
    // Unsigned addition makes the wrap well defined; three products of 2^30 would already overflow
    // a signed sum.
    uint32_t sum = 0;
    for (int i = 0; i < 3; i++)
        sum += static_cast<uint32_t>(static_cast<int32_t>(u[i]) * static_cast<int32_t>(v[i]));
    return static_cast<int32_t>(sum);
}

int32_t VectorLengthFixed(int32_t a, int32_t b, int32_t c)
{
    if (a < 0 || b < 0 || c < 0)
        return kVectorLengthNegative;
    int64_t hi = a, lo = b;
    if (b > a) {
        hi = b;
        lo = a;
    }
    // The ratio of the shorter to the longer side picks the table entry, and the zero test also
    // covers both sides being 0. For (3, 4, 0) the ratio is 192, the factor 20,480 and the planar
    // length 81,920, which ends as 5.
    int64_t t = lo == 0 ? 0 : lo * 256 / hi;
    int64_t planar = hi * HypotTable[t];  // planar length x 16,384
    int64_t vertical = static_cast<int64_t>(c) * 16384;
    int64_t big = vertical, small = planar;
    if (planar > vertical) {
        big = planar;
        small = vertical;
    }
    int64_t bigLen = big / 16384;
    // Since small carries the 16,384 scale, dividing by bigLen and then by 64 leaves the ratio in
    // 1/256 steps, as in the planar stage.
    int64_t t2 = bigLen == 0 ? 0 : (small / bigLen) / 64;
    if (t2 > 256)
        t2 = 256;
    return static_cast<int32_t>(bigLen * HypotTable[t2] / 16384);
}

int32_t VectorLengthFixed16(int16_t a, int16_t b, int16_t c)
{
    return VectorLengthFixed(a, b, c);
}

// Newton steps on one band; the bands keep every quotient below 65,536.
static int32_t SquareRootBand(int32_t m)
{
    // The guess is at least 2, so the first division is defined, and the loop ends before x could
    // reach 0. For m = 100, x runs 2, 26, 14, 10 and the result is 10.
    int32_t x = m / 200 + 2;
    for (;;) {
        int32_t q = m / x;
        int32_t diff = q - x;
        if (diff >= -1 && diff <= 1)
            return q;
        x = (x + q) / 2;
    }
}

void SquareRootFixed()
{
    // Larger arguments are divided by 16 or 256 and the root multiplied by 4 or 16, so results
    // there are multiples of 4 or 16. For 100,000,000 the band sees 6,250,000, finds 2,500 and the
    // result is 10,000.
    int32_t n = SquareRootArg;
    int32_t r;
    if (n < 0)
        r = 32767;
    else if (n < 6549504)
        r = SquareRootBand(n);
    else if (n < 104792064)
        r = 4 * SquareRootBand(n >> 4);
    else
        r = 16 * SquareRootBand(n >> 8);
    SquareRootResult = static_cast<uint16_t>(r);
}

int32_t CircularMidpoint(int32_t a32, int32_t b32, int32_t r32)
{
    int64_t r = r32, a = a32, b = b32;
    int64_t half = r / 2;
    if (a < 0)
        a += r;
    if (b < 0)
        b += r;
    // Half the signed shorter difference is added to b. With r = 28,800, a = 28,000 and b = 400,
    // delta goes from 27,600 to -1,200 and m from -200 through 28,600 back to -200. Points half a
    // turn apart, such as 0 and 14,400, give -7,200 in either order.
    int64_t delta = a - b;
    if (delta >= 0 && delta >= half)
        delta -= r;
    else if (delta < 0 && delta <= -half)
        delta += r;
    int64_t m = (delta >> 1) + b;
    if (m < 0)
        m += r;
    if (m >= r)
        m -= r;
    if (m >= half)
        m -= r;
    return static_cast<int32_t>(m);
}

int32_t IntLog2(int32_t n)
{
    uint32_t u = static_cast<uint32_t>(n);
    // __builtin_clz is undefined for 0. A negative n counts as a large unsigned value and gives
    // 31.
    if (u <= 1)
        return 0;
    return 31 - __builtin_clz(u);
}

int32_t IntAbs(int32_t n)
{
    // Negating as unsigned avoids signed overflow for the most negative value.
    uint32_t u = static_cast<uint32_t>(n);
    return static_cast<int32_t>(n < 0 ? 0u - u : u);
}
