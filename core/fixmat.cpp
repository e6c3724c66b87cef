// Fixed-point orientation matrices: builders over the table sine, the object orientation
// set, angle extraction from a composed attitude, the heading-only matrix and zoom scaling.
#include "core/fixmat.h"

#include "core/angles.h"
#include "core/mobjfields.h"
#include "core/vecmath.h"
#include "core/viewcore.h"

// Builds fixed-point rotation matrices from angle units and turns a composed attitude back into
// three angles. Table sines carry 14 fraction bits (16,384 is one); TrigOf collects them, BuildA
// or BuildB forms the products at full width, and a store step narrows them to the wanted entry
// size. ObjectSetOrientation writes an object's attitude and its inverse in fixed and floating
// point, so both forms come from the same angles. The zoom routines rescale finished matrices in
// place by the current view factors.
uint8_t OrientationInverseSkip = 0;
// One shared result: the next ObjectHeadingMatrix call overwrites it.
Mat32 ObjectHeadingMatrixBuffer = {};

namespace {

struct AngleTrig {
    int32_t sp, cp, sh, ch, sr, cr;
};

AngleTrig TrigOf(int32_t p, int32_t h, int32_t r)
{
    FixedSinCos a, b;
    SinCosPairFixed(p, h, &a, &b);
    FixedSinCos c = SinCosFixed(r);
    return {a.sine, a.cosine, b.sine, b.cosine, c.sine, c.cosine};
}

// Two values with 14 fraction bits give 28, and the shift returns to 14: 8,192 x 8,192 >> 14 =
// 4,096, a half times a half.
inline int32_t Mul14(int32_t x, int32_t y) { return (x * y) >> 14; }

// A three-factor term before its final shift: mul14 of the first two, times the third.
inline int32_t Term3(int32_t first, int32_t second, int32_t third)
{
    // The result has 28 fraction bits like a plain two-factor product, so the two can be added
    // before one common shift.
    return Mul14(first, second) * third;
}

// Rz(r) Rx(-p) Ry(h); shift 14 gives 2.14 entries, 20 gives 8.8.
void BuildA(const AngleTrig& t, int shift, int32_t* e)
{
    e[0] = (Term3(t.sh, t.sp, t.sr) + t.ch * t.cr) >> shift;
    // Negated after the shift, which rounds downward: a product of 1 gives 0 here, while negating
    // first would give -1.
    e[1] = -((t.cp * t.sr) >> shift);
    e[2] = (t.sh * t.cr - Term3(t.ch, t.sp, t.sr)) >> shift;
    e[3] = (t.ch * t.sr - Term3(t.sh, t.sp, t.cr)) >> shift;
    e[4] = (t.cp * t.cr) >> shift;
    e[5] = (Term3(t.ch, t.sp, t.cr) + t.sh * t.sr) >> shift;
    e[6] = -((t.cp * t.sh) >> shift);
    // A lone sine has 14 fraction bits and not 28, so it is shifted 14 less: by 0 for 2.14 and by
    // 6 for 8.8.
    e[7] = -(t.sp >> (shift - 14));
    e[8] = (t.cp * t.ch) >> shift;
}

// Ry(h) Rx(-p) Rz(r).
void BuildB(const AngleTrig& t, int shift, int32_t* e)
{
    e[0] = (t.cr * t.ch - Term3(t.sr, t.sp, t.sh)) >> shift;
    e[1] = -((Term3(t.cr, t.sp, t.sh) + t.sr * t.ch) >> shift);
    e[2] = (t.cp * t.sh) >> shift;
    e[3] = (t.sr * t.cp) >> shift;
    e[4] = (t.cr * t.cp) >> shift;
    e[5] = t.sp >> (shift - 14);
    e[6] = -((Term3(t.sr, t.sp, t.ch) + t.cr * t.sh) >> shift);
    e[7] = (t.sr * t.sh - Term3(t.cr, t.sp, t.ch)) >> shift;
    e[8] = (t.cp * t.ch) >> shift;
}

void Store16(const int32_t* e, Mat16* out)
{
    for (int i = 0; i < 9; i++)
        out->e[i] = static_cast<int16_t>(e[i]);
}

void Store32(const int32_t* e, Mat32* out)
{
    for (int i = 0; i < 9; i++)
        out->e[i] = e[i];
}

// Ry(a) with the sine and cosine shifted to the matrix format; one on the axis.
void BuildRotY(int32_t a, int shift, int32_t one, int32_t* e)
{
    FixedSinCos sc = SinCosFixed(a);
    int32_t s = sc.sine >> shift, c = sc.cosine >> shift;
    e[0] = c;
    e[1] = 0;
    e[2] = s;
    e[3] = 0;
    e[4] = one;
    e[5] = 0;
    e[6] = -s;
    e[7] = 0;
    e[8] = c;
}

}  // namespace

void MatrixFromAnglesFixed(int32_t p, int32_t h, int32_t r, Mat16* out)
{
    int32_t e[9];
    BuildA(TrigOf(p, h, r), 14, e);
    Store16(e, out);
}

void MatrixFromAnglesFixedAlt(int32_t p, int32_t h, int32_t r, Mat16* out)
{
    int32_t e[9];
    BuildA(TrigOf(p, h, r), 20, e);
    Store16(e, out);
}

void MatrixFromAnglesFixedB(int32_t p, int32_t h, int32_t r, Mat16* out)
{
    int32_t e[9];
    BuildB(TrigOf(p, h, r), 14, e);
    Store16(e, out);
}

void MatrixFromAnglesFixedC(int32_t p, int32_t h, int32_t r, Mat32* out)
{
    int32_t e[9];
    BuildB(TrigOf(p, h, r), 14, e);
    Store32(e, out);
}

void MatrixFromAnglesFixedD(int32_t p, int32_t h, int32_t r, Mat16* out)
{
    int32_t e[9];
    BuildB(TrigOf(p, h, r), 20, e);
    Store16(e, out);
}

void MatrixFromTwoAnglesFixed(int32_t p, int32_t h, Mat32* out)
{
    // With roll 0, BuildB's terms in sr vanish and cr is one, so the entries are written directly
    // with one product at most.
    AngleTrig t = TrigOf(p, h, 0);
    out->e[0] = t.ch;
    out->e[1] = -Mul14(t.sh, t.sp);
    out->e[2] = Mul14(t.cp, t.sh);
    out->e[3] = 0;
    out->e[4] = t.cp;
    out->e[5] = t.sp;
    out->e[6] = -t.sh;
    out->e[7] = -Mul14(t.sp, t.ch);
    out->e[8] = Mul14(t.cp, t.ch);
}

void MatrixRotYFixed16(int32_t a, Mat16* out)
{
    int32_t e[9];
    BuildRotY(a, 0, 16384, e);
    Store16(e, out);
}

void MatrixRotY8_8(int32_t a, Mat16* out)
{
    // A shift of 6 takes 16,384 to 256, which is one in 8.8 and matches the axis entry.
    int32_t e[9];
    BuildRotY(a, 6, 256, e);
    Store16(e, out);
}

void MatrixRotY8_8D(int32_t a, Mat32* out)
{
    int32_t e[9];
    BuildRotY(a, 6, 256, e);
    Store32(e, out);
}

void MatrixRotYFixedFull(int32_t a, Mat32* out)
{
    int32_t e[9];
    BuildRotY(a, 0, 16384, e);
    Store32(e, out);
}

// Writes just the five entries that are not zero. The caller must have cleared the others, or old
// values stay in the matrix.
void MatrixRotXFixed(int32_t a, Mat32* out)
{
    FixedSinCos sc = SinCosFixed(a);
    out->e[0] = 16384;
    out->e[4] = sc.cosine;
    out->e[5] = sc.sine;
    out->e[7] = -sc.sine;
    out->e[8] = sc.cosine;
}

// Writes four entries; for a whole rotation the caller must already hold 16,384 in e[4] and zero
// in the rest.
void MatrixRotYFixed(int32_t a, Mat32* out)
{
    FixedSinCos sc = SinCosFixed(a);
    out->e[0] = sc.cosine;
    out->e[2] = sc.sine;
    out->e[6] = -sc.sine;
    out->e[8] = sc.cosine;
}

// As MatrixRotYFixed, but the axis entry the caller must supply is e[8].
void MatrixRotZFixed(int32_t a, Mat32* out)
{
    FixedSinCos sc = SinCosFixed(a);
    out->e[0] = sc.cosine;
    out->e[1] = sc.sine;
    out->e[3] = -sc.sine;
    out->e[4] = sc.cosine;
}

void MatrixWidenFixed(const Mat16* src, Mat32* dst)
{
    for (int i = 0; i < 9; i++)
        dst->e[i] = src->e[i];
}

// Zero stays zero, since the subtraction would give a full turn, one past the last angle. 7,200
// becomes 21,600.
static int32_t NegateAngle(int32_t a) { return a == 0 ? 0 : kAngleFullTurn - a; }

void ObjectSetOrientation(MOBJ* obj, int32_t p, int32_t h, int32_t r)
{
    Mat16 att;
    MatrixFromAnglesFixed(p, h, r, &att);
    MobjWrite(obj, kMobjAttitudeFixed, &att, sizeof att);
    Mat3f attF;
    Mat3fFromAngles(p, h, r, &attF);
    MobjWrite(obj, kMobjAttitudeF, &attF, sizeof attF);
    // With the skip flag set the inverse fields keep their earlier contents and do not follow the
    // new attitude.
    if (OrientationInverseSkip)
        return;
    // The inverse of Rz Rx Ry is the negated rotations in reverse order, which is BuildB's order,
    // so no matrix has to be inverted.
    int32_t np = NegateAngle(p), nh = NegateAngle(h), nr = NegateAngle(r);
    Mat32 inv;
    MatrixFromAnglesFixedC(np, nh, nr, &inv);
    MobjWrite(obj, kMobjInverseFixed, &inv, sizeof inv);
    Mat3f invF;
    Mat3fFromAnglesB(np, nh, nr, &invF);
    MobjWrite(obj, kMobjInverseF, &invF, sizeof invF);
}

namespace {

// The ratio n / cp as a coarse arc-sine index (x 2,048).
int64_t ComposeDivide(int64_t n, int32_t cp)
{
    // n has 28 fraction bits and cp 14, so dividing by 8 more leaves 11. This branch cuts toward
    // zero and also takes the negative divisor used near the vertical; the caller never passes 0.
    if (cp <= 327)
        return n / (8 * static_cast<int64_t>(cp));
    int64_t q = n >> 3;
    int64_t aq = q < 0 ? -q : q;
    // For n = 2^27 and cp = 16,384, q is 16,777,216 and the result 1,024, a half in units of
    // 2,048.
    int64_t r = (2 * aq + cp) / (2 * static_cast<int64_t>(cp));  // halves away from zero
    return q < 0 ? -r : r;
}

int32_t CoarseArcSin(int64_t idx)
{
    if (idx < 0)
        idx = -idx;
    // The index runs at twice the table's numbering, so 1,814 stands for the last of its 908
    // entries.
    if (idx > 2 * 907)
        idx = 2 * 907;
    return ArcSineLookup(ArcSineTableCoarse.data(), 908, static_cast<int32_t>(idx));
}

// Heading or roll from the numerator n, the diagonal entry and the off-diagonal entry.
int32_t ExtractAngle(int64_t n, int32_t diag, int32_t offDiag, int32_t cp)
{
    // Up to 1,536 (0.75) the angle comes from the sine ratio. Beyond it the arc sine grows steep,
    // so the diagonal, which holds the cosine, is used and the result taken from a quarter turn of
    // 7,200. A negative ratio counts back from 28,800.
    int64_t k = ComposeDivide(n, cp);
    int32_t a;
    if (k >= 0 && k <= 1536)
        a = CoarseArcSin(k);
    else if (k > 1536)
        a = 7200 - CoarseArcSin(ComposeDivide(diag, cp));
    else if (k >= -1536)
        a = 28800 - CoarseArcSin(k);
    else
        a = 28800 - (7200 - CoarseArcSin(ComposeDivide(diag, cp)));
    // A negative cosine puts the angle in the back half, so it is mirrored: 2,400 (30 degrees)
    // becomes 12,000 (150 degrees), and 26,400 becomes 16,800. An angle of 0 with offDiag 0
    // becomes 14,400.
    if (diag < 0) {
        if (offDiag < 0)
            a = 14400 - a;
        else
            a = (a <= 14400 ? 14400 : 43200) - a;
    }
    if (a < 0)
        a = -a;
    return a;
}

}  // namespace

ComposedAttitude AttitudeComposeFixed(int32_t dp, int32_t dh, int32_t dr, const Mat16* m)
{
    // One full turn is added at most, so each change must not lie below minus one turn.
    if (dp < 0)
        dp += kAngleFullTurn;
    if (dh < 0)
        dh += kAngleFullTurn;
    if (dr < 0)
        dr += kAngleFullTurn;
    Mat16 rot;
    MatrixFromAnglesFixed(dp, dh, dr, &rot);
    int32_t prod[9];  // R x M, 28 fraction bits
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // Summed as unsigned so that an overflow would wrap instead of being undefined.
            uint32_t sum = 0;
            for (int k = 0; k < 3; k++)
                sum += static_cast<uint32_t>(rot.e[3 * i + k] * m->e[3 * k + j]);
            prod[3 * i + j] = static_cast<int32_t>(sum);
        }
    }

    // Pitch: the arc sine of -P(2,1) through the bands of the arc cosine.
    int64_t v = -static_cast<int64_t>(prod[7]);
    int64_t av = v < 0 ? -v : v;
    // Here 4,096 is one. The arc sine steepens toward one, so the three bands use ever finer index
    // steps.
    int64_t h = av >> 16;
    int32_t a;
    if (h < 3617) {
        int64_t g = v >> 16;
        if (g < 0)
            g = -g;
        a = ArcSineLookup(ArcSineTableCoarse.data(), 908, static_cast<int32_t>((g + 1) / 2));
    } else if (h < 4086) {
        int64_t idx = ((av & 0xFFFF) >= 32768 ? h + 1 : h) - 3616;
        if (idx > 472)
            idx = 472;
        a = ArcSineLookup(ArcSineTableFine.data(), 240, static_cast<int32_t>(idx));
    } else {
        // Rounded to 16 fraction bits, where one is 65,536 and gives the last index: 65,536 -
        // 65,360 = 176.
        int64_t idx = ((av + 2048) >> 12) - 65360;
        if (idx > 176)
            idx = 176;
        a = ArcSineLookup(ArcSineTableEdge.data(), 91, static_cast<int32_t>(idx));
    }
    ComposedAttitude out;
    out.pitch = v >= 0 ? a : kAngleFullTurn - a;
    // The cosine of the pitch, read as the sine of its complement; heading and roll are divided by
    // it because their matrix entries carry it as a factor.
    int32_t cp = SineQuadrantLookup(2 * (7200 - a));
    if (cp < 143) {  // near the vertical heading and roll come from a fixed divisor
        // One degree (80 units) past the vertical: 7,200 + 80 and 21,600 - 80. The negative cp
        // fits a cosine beyond the quarter turn and keeps the divisor away from zero.
        out.pitch = v >= 0 ? 7280 : 21520;
        cp = -327;
    }

    int64_t n = -static_cast<int64_t>(prod[6]);
    // Near the vertical a zero numerator is replaced, so the index becomes 2,752,512 / 2,616 =
    // 1,052 and not 0.
    if (cp < 0 && n == 0)
        n = -42 * 65536;
    out.heading = ExtractAngle(n, prod[8], prod[6], cp);
    out.roll = ExtractAngle(-static_cast<int64_t>(prod[1]), prod[4], prod[1], cp);
    return out;
}

void ObjectHeadingMatrix(const MOBJ* obj)
{
    int32_t heading = MobjGet<int16_t>(obj, kMobjHeading);
    Mat16 scratch;
    // The negated heading makes this the inverse of the object's heading rotation.
    MatrixRotYFixed16(NegateAngle(heading), &scratch);
    MatrixWidenFixed(&scratch, &ObjectHeadingMatrixBuffer);
}

static void ZoomFactors(int32_t* f)
{
    f[0] = g_viewCore.scaleX;
    f[1] = g_viewCore.scaleY;
    f[2] = g_viewCore.scaleZ;
}

void MatrixScaleByZoom(Mat16* m)
{
    int32_t f[3];
    ZoomFactors(f);
    // i / 3 picks the factor by row. Factors have 8 fraction bits: 256 leaves an entry as it is
    // and 128 halves it.
    for (int i = 0; i < 9; i++)
        m->e[i] = static_cast<int16_t>((static_cast<int64_t>(m->e[i]) * f[i / 3]) >> 8);
}

void MatrixScaleByZoomB(Mat32* m)
{
    int32_t f[3];
    ZoomFactors(f);
    for (int i = 0; i < 9; i++) {
        // Keeps the low 32 bits of the product, unlike the 64-bit product in MatrixScaleByZoom;
        // the unsigned multiply makes the wrap defined, and the sign returns before the shift.
        uint32_t product = static_cast<uint32_t>(m->e[i]) * static_cast<uint32_t>(f[i / 3]);
        m->e[i] = static_cast<int32_t>(product) >> 8;
    }
}

void MatrixDivideByZoom(Mat16* m)
{
    int32_t f[3];
    ZoomFactors(f);
    for (int i = 0; i < 9; i++) {
        // Picked by column here, not by row: the inverse of a matrix with scaled rows has its
        // columns divided by the same factors.
        int32_t factor = f[i % 3];
        // A zero factor leaves its column unchanged instead of dividing by zero.
        if (factor == 0)
            continue;
        m->e[i] = static_cast<int16_t>((static_cast<int64_t>(m->e[i]) * 256) / factor);
    }
}
