// Runways and airports: the runway table and its links, the build of a region's airport
// records from the patch and light templates, the airfield test and the light hand-over.
// A region's airports are built inside its load, possibly on the loader thread, so the build
// keeps its east-west scale and its ground queries to itself; linking runs on the main thread
// and every link is read and written as an atomic.
#include "world/airports.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/angles.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/vecmath.h"
#include "core/worldpos.h"
#include "render/airportlights.h"
#include "render/roadlists.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "world/region.h"
#include "world/regionname.h"
#include "world/terrain.h"
#include "world/world.h"

// ---- Wrapping arithmetic: file values are arbitrary, so sums and differences wrap ----------
static int32_t Add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
// The detour through uint32_t makes overflow wrap, where a signed overflow would be undefined.
// Sub(-2147483648, 1) gives 2147483647.
static int32_t Sub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
// The most negative value has no positive counterpart and comes back unchanged.
static int32_t Neg(int32_t a) { return (int32_t)(0u - (uint32_t)a); }
static Vec3i Add3(Vec3i a, Vec3i b) { return {Add(a.x, b.x), Add(a.y, b.y), Add(a.z, b.z)}; }
static Vec3i Scaled(Vec3i v, int32_t length) { return VectorScaleToLength(v.x, v.y, v.z, length); }
// The offset of length l across the direction d: (s.z, s.y, -s.x) of d scaled to l.
static Vec3i Lateral(Vec3i d, int32_t length)
{
    // With x east and z north, a direction due north turns into +x, so a positive length lies to
    // the right of d and a negative one to the left. The slope's y share is kept as it is.
    Vec3i s = Scaled(d, length);
    return {s.z, s.y, Neg(s.x)};
}
static int32_t Length3(int32_t x, int32_t y, int32_t z)
{
    return VectorLengthFixed(IntAbs(x), IntAbs(y), IntAbs(z));
}

// Angles in the files are milliarcseconds: 360 x 3,600 x 1,000 is one full turn. NO_HEIGHT is a
// marker for a point outside the region and must be tested for before a height is used in a sum.
enum : int32_t {
    MAS_FULL_TURN = 1296000000,
    HALF_DEGREE_UNITS = 0x2000000,
    ZONE_HALF_DEGREES = 45,
    NO_HEIGHT = 0x55555555,
};

// Midpoint of a and b on a circle of the given range, taken along the shorter way round, in
// [-range/2, range/2). With range 360, a = 170 and b = -170 the difference 340 becomes -20 and the
// result is -180, not 0. Passing the same value twice just folds it into the range, which
// FoldLongitude uses. A range of zero or less returns b untouched.
int32_t WrapDeltaToHalfRange(int32_t a, int32_t b, int32_t range)
{
    if (range <= 0) return b;
    const int64_t r = range, half = r / 2;
    // The remainder keeps the sign of the dividend, so it lies strictly between -r and r and one
    // correction either way is enough.
    int64_t delta = ((int64_t)a - b) % r;
    if (delta > half) delta -= r;
    if (delta < -half) delta += r;
    int64_t mid = ((int64_t)b + delta / 2) % r;
    if (mid >= half) mid -= r;
    if (mid < -half) mid += r;
    return (int32_t)mid;
}

static bool NameEnds(char c) { return c == ' ' || c == '\0'; }

// Compares the two names up to the first space or NUL; running past a field's size counts as NUL,
// so a name that fills its field needs no terminator. "AB  " matches "AB", "AB" does not match
// "ABC", and two blank names match. Case matters.
int RunwayNamesMatch(const char *runway, size_t runwayBytes, const char *airport, size_t airportBytes)
{
    for (size_t i = 0;; i++) {
        char a = i < runwayBytes ? runway[i] : '\0', b = i < airportBytes ? airport[i] : '\0';
        bool endA = NameEnds(a), endB = NameEnds(b);
        if (endA || endB) return endA && endB ? 1 : 0;
        if (a != b) return 0;
    }
}

// The half-degree index (zone x 45 + offset / 0x2000000) and the offset inside it.
struct HalfDegree {
    int32_t index;
    int32_t local;
};
static HalfDegree HalfDegreeOf(ZoneOffset z)
{
    // Assumes an offset that is not negative, since the division and the remainder both truncate
    // towards zero. Zone 2 with offset 0x5000000 gives index 2 x 45 + 2 = 92 and local 0x1000000.
    return {z.zone * ZONE_HALF_DEGREES + z.offset / HALF_DEGREE_UNITS, z.offset % HALF_DEGREE_UNITS};
}
// Longitudes and latitudes the converters accept: longitudes in a turn either way, latitudes
// short of the poles.
static int32_t FoldLongitude(int32_t lon) { return WrapDeltaToHalfRange(lon, lon, MAS_FULL_TURN); }
// The limit is 90 x 3,600 x 1,000 - 1, one milliarcsecond short of the pole.
static int32_t ClampLatitude(int32_t lat)
{
    const int32_t limit = 323999999;
    return lat > limit ? limit : lat < -limit ? -limit : lat;
}

// ---- The runway table -----------------------------------------------------------------------
static std::vector<RunwayRecord> s_runways;
// The airport each runway links to; the record's link word names its entry.
static std::atomic<AirportRecord *> *s_links = nullptr;

// The link word is a plain field in a record that the vector copies while the table is built;
// atomic access comes from this view, so code that reads or changes a link should go through it.
static std::atomic_ref<uint32_t> LinkWord(RunwayRecord &r) { return std::atomic_ref<uint32_t>(r.link); }

// Everything handed out by RunwayAt dies here. The null s_links doubles as the sign that there is
// no table, which the link functions test before they do anything.
void RunwaysFree(void)
{
    delete[] s_links;
    s_links = nullptr;
    s_runways.clear();
    s_runways.shrink_to_fit();
}

static uint32_t LoadU32(const uint8_t *p)
{
    // Copied byte by byte because p may have any alignment inside the file; the value is taken in
    // the machine's own byte order.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
static int32_t LoadI32(const uint8_t *p) { return (int32_t)LoadU32(p); }

// Replaces the whole table. Records are read until one whose first four name bytes are zero, or
// until less than a full record is left; a partial record at the end is ignored.
void RunwaysBuild(const uint8_t *file, int32_t size)
{
    RunwaysFree();
    // With no usable file the table stays empty and s_links stays null, so linking does nothing.
    if (!file || size < RUNWAY_FILE_HEADER) return;
    const int32_t most = (size - RUNWAY_FILE_HEADER) / RUNWAY_RECORD_BYTES;
    for (int32_t i = 0; i < most; i++) {
        const uint8_t *p = file + RUNWAY_FILE_HEADER + (size_t)i * RUNWAY_RECORD_BYTES;
        if (LoadU32(p) == 0) break;
        RunwayRecord r{};
        std::memcpy(r.name, p, sizeof r.name);
        r.end1Lat = LoadI32(p + 12), r.end1Lon = LoadI32(p + 16);
        r.end2Lat = LoadI32(p + 20), r.end2Lon = LoadI32(p + 24);
        r.unused28 = LoadU32(p + 28);
        // Only the never-linked mark is taken over from the file. Any other stored link becomes 0,
        // because links are made at run time from the loaded regions.
        r.link = LoadU32(p + 40) == RUNWAY_NEVER_LINKED ? (uint32_t)RUNWAY_NEVER_LINKED : 0u;
        // The runway belongs to the half-degree square that holds the midpoint of its ends.
        // LinkRunwaysToAirports compares this row and column with a region's own, so both must be
        // derived the same way as the region numbers.
        int32_t lat = ClampLatitude(WrapDeltaToHalfRange(r.end1Lat, r.end2Lat, MAS_FULL_TURN));
        int32_t lon = WrapDeltaToHalfRange(r.end1Lon, r.end2Lon, MAS_FULL_TURN);
        r.regionRow = HalfDegreeOf(LatitudeToZone(lat)).index;
        r.regionColumn = HalfDegreeOf(LongitudeToZone(lon)).index;
        s_runways.push_back(r);
    }
    // Allocated after the last push_back so that it has an entry for every runway; the extra one
    // keeps the array from being empty.
    s_links = new std::atomic<AirportRecord *>[s_runways.size() + 1];
    for (size_t i = 0; i <= s_runways.size(); i++) s_links[i].store(nullptr);
}

int32_t RunwayCount(void) { return (int32_t)s_runways.size(); }

// Null for an index outside the table. The pointer is good until the next RunwaysBuild or
// RunwaysFree.
const RunwayRecord *RunwayAt(int32_t index)
{
    return index >= 0 && index < RunwayCount() ? &s_runways[(size_t)index] : nullptr;
}

// The link word holds the entry number plus one, so that 0 can mean no link: runway 5 stores 6 and
// reads s_links[5]. Callers must expect null, also for a link that is being undone between the two
// loads.
AirportRecord *RunwayAirport(int32_t index)
{
    if (index < 0 || index >= RunwayCount()) return nullptr;
    uint32_t h = LinkWord(s_runways[(size_t)index]).load();
    if (h == 0 || h == RUNWAY_NEVER_LINKED || h > s_runways.size()) return nullptr;
    return s_links[h - 1].load();
}

// Runways marked never-linked keep their mark. The word is cleared before the pointer, so a reader
// that sees the new word does not go on to the entry.
static void Unlink(size_t i)
{
    RunwayRecord &r = s_runways[i];
    std::atomic_ref<uint32_t> word = LinkWord(r);
    if (word.load() == RUNWAY_NEVER_LINKED) return;
    word.store(0);
    s_links[i].store(nullptr);
}

// ---- Airport images -------------------------------------------------------------------------
int32_t AirportImageCount(const uint8_t *image, int32_t size)
{
    if (!image || size < 4) return 0;
    // The image opens with a table of 32-bit offsets, ended by a zero word or by the end of the
    // image. The count is of table entries only; whether each offset is usable is checked by
    // AirportImageRecord.
    int32_t n = 0;
    while ((int64_t)(n + 1) * 4 <= size && LoadU32(image + (size_t)n * 4) != 0) n++;
    return n;
}

// Returns the record in place inside the image, so it lives as long as the image does. Null when
// the table entry is outside the image, or when its offset is zero, not a multiple of 4, or leaves
// no room for a whole record.
AirportRecord *AirportImageRecord(uint8_t *image, int32_t size, int32_t index)
{
    if (!image || index < 0 || (int64_t)index * 4 + 4 > size) return nullptr;
    uint32_t offset = LoadU32(image + (size_t)index * 4);
    // The sum is made in 64 bits; in 32 bits an offset near the top of the range would wrap round
    // and pass.
    if (offset == 0 || offset % 4 != 0 || (uint64_t)offset + AIRPORT_RECORD_BYTES > (uint64_t)size) return nullptr;
    return reinterpret_cast<AirportRecord *>(image + offset);
}

// Turns a byte offset inside the record, the form used by the patch tables, into a quad. With the
// quads starting at 96 and 52 bytes each, 408 is quad 6. Offsets before the array, past it or in
// the middle of a quad give null.
AirportPatchQuad *AirportQuadAt(AirportRecord *airport, int32_t offset)
{
    int32_t k = (offset - (int32_t)offsetof(AirportRecord, quads)) / (int32_t)sizeof(AirportPatchQuad);
    if (!airport || offset < (int32_t)offsetof(AirportRecord, quads) || k >= AIRPORT_PATCH_QUADS ||
        (offset - (int32_t)offsetof(AirportRecord, quads)) % (int32_t)sizeof(AirportPatchQuad))
        return nullptr;
    return &airport->quads[k];
}

// ---- Scale ------------------------------------------------------------------------------------
// The 16.16 east-west scale (the cosine of the latitude, at least 0x1000) at a north-south zone
// position, and its inverse.
static uint32_t ScaleAt(int64_t nsFromSouthPole)
{
    // Angle units of latitude: 80 a degree, 2^26 offset units a degree.
    int64_t angle = nsFromSouthPole * 80 / kUnitsPerDegree - 90 * 80;
    // The cosine is the same north and south of the equator, so the sign can go. Row 270, 135
    // degrees from the south pole, gives 135 x 80 - 7,200 = 3,600, which is 45 degrees.
    if (angle < 0) angle = -angle;
    int64_t s = (int64_t)SinCosFixed((int32_t)(angle % kAngleFullTurn)).cosine * 4;
    // The floor of 4096 (one sixteenth) keeps InverseOf from dividing by zero near the poles and
    // limits the stretch to 16 times.
    return (uint32_t)(s < 4096 ? 4096 : s);
}
// Both numbers are 16.16, so the quotient is taken of 2^32: a scale of 0x8000 (one half) gives
// 0x20000 (two).
static uint32_t InverseOf(uint32_t scale) { return (uint32_t)((uint64_t{1} << 32) / scale); }

// Here z is an offset from the region's southern border; it may lie outside the region, since it
// is simply added to the row's start.
uint32_t AirportInverseScaleAt(int32_t regionRow, int32_t z)
{
    return InverseOf(ScaleAt((int64_t)regionRow * HALF_DEGREE_UNITS + z));
}

// Scales the distance from mid by a 16.16 factor, rounding to nearest, and leaves mid itself in
// place. Value 1100 about 1000 with factor 0x20000 gives 1200.
static int32_t ScaleAbout(int32_t value, int32_t mid, uint32_t factor)
{
    int64_t d = ((int64_t)value - mid) * (int64_t)factor;
    return (int32_t)((int64_t)mid + ((d + 0x8000) >> 16));
}

// BuildEnds squeezes x about the runway's midpoint, so undoing it has to use the same fixed point.
// The sum is 64-bit because two far ends can overflow 32.
static int32_t EndsMidX(const AirportRecord *a) { return (int32_t)(((int64_t)a->end1X + a->end2X) / 2); }

// Works on an x value, with the inverse scale that is current in the shared g_eastWestScale. Code
// that may run on the loader thread must derive its own inverse, as AirportEndOffsetX does.
int32_t ApplyElevationScale(int32_t value, const AirportRecord *airport)
{
    if (!airport) return value;
    return ScaleAbout(value, EndsMidX(airport), g_eastWestScale.inverse);
}

// Gives the true east-west offset of one end (0 for end 1, anything else for end 2), using the
// latitude of the runway's middle exactly as BuildAirport does, so both agree on where the end
// lies.
int32_t AirportEndOffsetX(const AirportRecord *airport, int32_t regionRow, int end)
{
    if (!airport) return 0;
    const uint32_t inverse = AirportInverseScaleAt(regionRow, (int32_t)(((int64_t)airport->end1Z + airport->end2Z) / 2));
    return ScaleAbout(end ? airport->end2X : airport->end1X, EndsMidX(airport), inverse);
}

// ---- Templates ------------------------------------------------------------------------------
namespace {

// The build uses refX as a tag: END1_X measures a patch from end 1, any other value from end 2.
enum : int32_t { END1_X = 20, END1_Z = 24, END2_X = 28, END2_Z = 32 };

// The quad is a byte offset into the airport record. l0 and l1 are offsets across the runway,
// negative to the left when looking from end 1 to end 2; a0 and a1 run along it from the end,
// negative before it. Kinds 0 and 2 take their real width from the airport, so their laterals here
// do not place them.
struct PatchRow {
    int32_t quad, kind, l0, l1, a0, a1;
};
// The end-1 rows; the full layout's own laterals and along offsets where they differ.
constexpr PatchRow kRow96 = {96, 0, -14400, 14400, -115200, 0};
constexpr PatchRow kRow356 = {356, 4, -12672, 12672, 3840, 32640};
constexpr PatchRow kRow408 = {408, 5, -2880, 2880, 40320, 51840};
constexpr PatchRow kRow460 = {460, 6, -5760, -1152, 55680, 67200};
constexpr PatchRow kRow512 = {512, 7, 1152, 5760, 55680, 67200};
constexpr PatchRow kRow564 = {564, 8, -2880, 2880, 55680, 67200};
constexpr PatchRow kRow304 = {304, 3, -2880, 2880, 0, 57600};
// The main surface, half a runway long: its far corners are set to the runway's midpoint, and the
// span a1 - a0 serves only to work out the texture repeat.
constexpr PatchRow kRow148 = {148, 2, -14400, 14400, 0, 460800};
constexpr PatchRow kLarge616 = {616, 9, -12672, -2880, 96000, 110400};
constexpr PatchRow kLarge668 = {668, 10, -12672, -2880, 192000, 220800};
constexpr PatchRow kLarge720 = {720, 11, -10560, -2880, 288000, 302400};
constexpr PatchRow kLarge824 = {824, 12, -8448, -2880, 384000, 398400};
// The full layout has six marks a side, 96,000 apart from 96,000 to 576,000, where the large one
// has four. Their inner edge is at 6,528 instead of 2,880.
constexpr PatchRow kFull616 = {616, 9, -12672, -6528, 96000, 110400};
constexpr PatchRow kFull668 = {668, 10, -12672, -6528, 192000, 220800};
constexpr PatchRow kFull720 = {720, 11, -10560, -6528, 288000, 302400};
constexpr PatchRow kFull772 = {772, 11, -10560, -6528, 384000, 398400};
constexpr PatchRow kFull824 = {824, 12, -8448, -6528, 480000, 494400};
constexpr PatchRow kFull876 = {876, 12, -8448, -6528, 576000, 590400};
// The records 928 to 1,188 mirror 616 to 876 across the axis.
constexpr PatchRow Mirror(PatchRow r) { return {r.quad + 312, r.kind, -r.l1, -r.l0, r.a0, r.a1}; }

// The size of the full layout, the longest; PatchTable takes its room from it too.
constexpr int32_t kMaxRows = 20;
struct Layout {
    int32_t count;
    PatchRow rows[kMaxRows];
};
// Indexed by AirportLayout, from small to full. Each count must match the rows listed after it,
// because the zero rows that fill the rest would otherwise be built as patches. The small layout
// lacks 460 and 512.
constexpr Layout kEnd1Rows[4] = {
    {5, {kRow96, kRow408, kRow564, kRow304, kRow148}},
    {7, {kRow96, kRow408, kRow460, kRow512, kRow564, kRow304, kRow148}},
    {16, {kRow96, kRow356, kRow408, kRow460, kRow512, kRow564, kLarge616, kLarge668, kLarge720, kLarge824,
          Mirror(kLarge616), Mirror(kLarge668), Mirror(kLarge720), Mirror(kLarge824), kRow304, kRow148}},
    {20, {kRow96, kRow356, kRow408, kRow460, kRow512, kRow564, kFull616, kFull668, kFull720, kFull772, kFull824,
          kFull876, Mirror(kFull616), Mirror(kFull668), Mirror(kFull720), Mirror(kFull772), Mirror(kFull824),
          Mirror(kFull876), kRow304, kRow148}},
};

constexpr AirportPatchEntry End1Entry(PatchRow r) { return {r.l0, r.l1, r.a0, r.a1, END1_X, END1_Z, r.quad, r.kind}; }
// Turns a row half a circle to serve end 2. The build keeps the direction from end 1 to end 2 for
// both ends, so the along offsets change sign and, as a rule, the laterals too: row 408 with
// -2880, 2880, 40320, 51840 becomes 2880, -2880, -40320, -51840.
constexpr AirportPatchEntry End2Entry(PatchRow r)
{
    int32_t l0 = -r.l0, l1 = -r.l1;
    // Kind 3 keeps its laterals as they are.
    if (r.kind == 3) l0 = r.l0, l1 = r.l1;
    // These marks stay on their own side and only swap their edges; their mirrored partners fill
    // the other side, so both sides are still covered.
    if (r.kind >= 9 && r.kind <= 12) l0 = r.l1, l1 = r.l0;
    return {l0, l1, -r.a0, -r.a1, END2_X, END2_Z, r.quad + AIRPORT_END2_QUADS, r.kind};
}

// Room for the rows of both ends and the closing entry.
struct PatchTable {
    AirportPatchEntry e[2 * kMaxRows + 1];
};
// End-1 rows come first, then end-2 rows, then an entry with l0 = -1 that stops BuildPatches. No
// real row may therefore have -1 as its l0.
constexpr PatchTable BuildTable(const Layout &l)
{
    PatchTable t{};
    int32_t n = 0;
    for (int32_t i = 0; i < l.count; i++) t.e[n++] = End1Entry(l.rows[i]);
    for (int32_t i = 0; i < l.count; i++) t.e[n++] = End2Entry(l.rows[i]);
    t.e[n] = {-1, 0, 0, 0, 0, 0, 0, 0};
    return t;
}
constexpr PatchTable kTables[4] = {BuildTable(kEnd1Rows[0]), BuildTable(kEnd1Rows[1]), BuildTable(kEnd1Rows[2]),
                                   BuildTable(kEnd1Rows[3])};

// ---- Light templates ----
constexpr uint32_t WHITE = 0xB6B6B6FF, AMBER = 0xB89800FF, GREEN = 0x00A800FF, RED = 0xD02424FF;
// Template form of a light string: the first number of each point is the offset across the runway,
// the third the one along it, and the height is left 0. BuildLights replaces both points with
// placed positions.
constexpr LightString Row(int32_t cls, int32_t la, int32_t aa, int32_t lb, int32_t ab, int32_t count, uint32_t ca,
                          uint32_t cb, uint16_t flags, uint16_t mode)
{
    return {cls, {la, 0, aa}, {lb, 0, ab}, count, 0, ca, cb, flags, mode};
}
// Modes 1 and 2 take the lateral from the runway's width, so the 16128 in these two rows is not
// used for placing.
constexpr LightString R1 = Row(3, -16128, 19200, -16128, 384000, 38, WHITE, AMBER, 0x2, 1);
constexpr LightString R2 = Row(3, 16128, 19200, 16128, 384000, 38, WHITE, AMBER, 0x2, 2);
constexpr LightString R3 = Row(2, -18176, 0, 18176, 0, 47, GREEN, RED, 0x2, 0);
constexpr LightString R4 = Row(2, -10496, -192000, -5632, -192000, 6, WHITE, RED, 0x2, 0);
constexpr LightString R5 = Row(2, 5632, -192000, 10496, -192000, 6, WHITE, RED, 0x2, 0);
// The span of 441,600 divided by the count of 23 is 19,200. Changing an end point without the
// count alters that spacing.
constexpr LightString R6 = Row(1, -1792, -19200, -1792, -460800, 23, WHITE, RED, 0x2, 0);
constexpr LightString R7 = Row(0, -768, -19200, -768, -460800, 23, WHITE, RED, 0x2, 0);
constexpr LightString R8 = Row(3, 0, -19200, 0, -172800, 8, WHITE, RED, 0x2, 0);
constexpr LightString R9 = Row(0, 768, -19200, 768, -460800, 23, WHITE, RED, 0x2, 0);
constexpr LightString R10 = Row(1, 1792, -19200, 1792, -460800, 23, WHITE, RED, 0x2, 0);
constexpr LightString R11 = Row(3, 0, -460800, 0, -192000, 14, WHITE, RED, 0x6, 0);
constexpr LightString R12 = Row(1, -19968, 57600, -22016, 57600, 2, RED, RED, 0xA, 0);
constexpr LightString R13 = Row(1, 19968, 57600, 22016, 57600, 2, RED, RED, 0xA, 0);
constexpr LightString R14 = Row(1, -19968, 115200, -22016, 115200, 2, RED, RED, 0xA, 0);
constexpr LightString R15 = Row(1, 19968, 115200, 22016, 115200, 2, RED, RED, 0xA, 0);
constexpr LightString R16 = Row(0, -6144, -96000, -3328, -96000, 3, WHITE, RED, 0x2, 0);
constexpr LightString R17 = Row(0, 3328, -96000, 6144, -96000, 3, WHITE, RED, 0x2, 0);
// A string parallel to the runway: both points share one lateral and only the along offset
// differs.
constexpr LightString Bar(int32_t cls, int32_t lateral, int32_t a, int32_t b, int32_t count, uint32_t ca,
                          uint32_t cb, uint16_t flags)
{
    return Row(cls, lateral, a, lateral, b, count, ca, cb, flags, 0);
}
constexpr LightString R18 = Bar(0, -9472, 19200, 192000, 9, WHITE, RED, 0x2);
constexpr LightString R19 = Bar(2, -8448, 19200, 192000, 9, WHITE, RED, 0x2);
constexpr LightString R20 = Bar(0, -7680, 19200, 192000, 9, WHITE, RED, 0x2);
constexpr LightString R21 = Bar(0, 7680, 19200, 192000, 9, WHITE, RED, 0x2);
constexpr LightString R22 = Bar(2, 8448, 19200, 192000, 9, WHITE, RED, 0x2);
constexpr LightString R23 = Bar(0, 9472, 19200, 192000, 9, WHITE, RED, 0x2);
constexpr LightString R24 = Bar(0, -9472, -19200, -172800, 8, RED, 0, 0);
constexpr LightString R25 = Bar(3, -8448, -19200, -172800, 8, RED, 0, 0);
constexpr LightString R26 = Bar(0, -7680, -19200, -172800, 8, RED, 0, 0);
constexpr LightString R27 = Bar(0, 7680, -19200, -172800, 8, RED, 0, 0);
constexpr LightString R28 = Bar(3, 8448, -19200, -172800, 8, RED, 0, 0);
constexpr LightString R29 = Bar(0, 9472, -19200, -172800, 8, RED, 0, 0);
// The edge strings between the two ends. Point a is measured from end 1 and point b from end 2,
// each 384,000 in, which is where R1 and R2 stop; the count of 0 is replaced by BuildLights once
// the length is known.
constexpr LightString E1 = Row(3, -16128, 384000, 16128, 384000, 0, WHITE, 0, 0, 1);
constexpr LightString E2 = Row(3, 16128, 384000, -16128, 384000, 0, WHITE, 0, 0, 2);
// A lodClass of -1 ends every light table and also the list in the airport record.
constexpr LightString END = {-1, {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 0, 0};

constexpr LightString kDefaultLights[] = {R1, R2, END};
constexpr LightString kLights2to9[] = {R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, R13, R14, R15, END};
constexpr LightString kLights10[] = {R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R16, R17, R11, R12, R13, R14, R15, END};
constexpr LightString kLights11[] = {R1,  R2,  R3,  R18, R19, R20, R21, R22, R23, R24, R25, R26, R27, R28, R29,
                                     R4,  R5,  R6,  R7,  R8,  R9,  R10, R16, R17, R11, R12, R13, R14, R15, END};
constexpr LightString kEdgeLights[] = {E1, E2, END};
// That is 29 strings and END. An airport with this table at both ends and the two edge strings
// needs 60 entries and a terminator.
static_assert(sizeof kLights11 / sizeof kLights11[0] == 30);

}  // namespace

// A value outside the four layouts falls back to the medium table.
const AirportPatchEntry *AirportLayoutTable(AirportLayout layout)
{
    return kTables[layout >= LAYOUT_SMALL && layout <= LAYOUT_FULL ? layout : LAYOUT_MEDIUM].e;
}

// Picks the table from the kind byte that AirportLayoutFor stored. Small and medium runways both
// have kind 0, so a small one gets the medium table and BuildPatches has to hide the quads it did
// not build.
const AirportPatchEntry *AirportPatchTable(uint8_t kind)
{
    return AirportLayoutTable(kind == 0 ? LAYOUT_MEDIUM : kind <= 2 ? LAYOUT_LARGE : LAYOUT_FULL);
}

// Types outside 2 to 11 get just the two edge strings R1 and R2.
const LightString *AirportApproachTable(int32_t type)
{
    if (type >= 2 && type <= 9) return kLights2to9;
    if (type == 10) return kLights10;
    if (type == 11) return kLights11;
    return kDefaultLights;
}

const LightString *AirportEdgeTable(void) { return kEdgeLights; }

// ---- Texture rectangles -----------------------------------------------------------------------
AirportPatchTexture AirportKindTextures[AIRPORT_KIND_TEXTURES + 1] = {
    {34, 0, 0, 128, 512, {}},   {34, 0, 0, 128, 512, {}},
    {32, 0, 0, 128, 2048, {}},  {32, 20, 0, 45, 256, {}},
    {35, 4, 0, 123, 128, {}},   {AIRPORT_TEXTURE_SECOND, 0, 0, 0, 0, {}},
    {AIRPORT_TEXTURE_SECOND, 0, 0, 0, 0, {}}, {AIRPORT_TEXTURE_SECOND, 0, 0, 0, 0, {}},
    {AIRPORT_TEXTURE_SECOND, 0, 0, 0, 0, {}}, {36, 0, 0, 24, 64, {}},
    {36, 37, 0, 63, 64, {}},    {36, 0, 0, 15, 64, {}},
    {36, 0, 0, 6, 64, {}},      {0, 0, 0, 0, 0, {}},
};
// Indexed by the texture word of a quad. Kinds 6 to 8 use a designation byte directly, kind 5 adds
// 11 to it, so a third designation byte of 1 picks entry 12.
AirportPatchTexture AirportSecondTextures[AIRPORT_SECOND_TEXTURES] = {
    {33, 63, 120, 82, 65, {}},  {33, 2, 62, 22, 6, {}},    {33, 22, 62, 42, 6, {}},
    {33, 43, 62, 62, 6, {}},    {33, 63, 62, 82, 6, {}},   {33, 83, 62, 102, 6, {}},
    {33, 103, 62, 122, 6, {}},  {33, 2, 120, 22, 65, {}},  {33, 22, 120, 42, 65, {}},
    {33, 43, 120, 62, 65, {}},  {33, 0, 120, 22, 65, {}},  {0, 83, 120, 102, 65, {}},
    {33, 83, 120, 102, 65, {}}, {33, 63, 120, 77, 65, {}}, {33, 103, 120, 122, 65, {}},
};
// The main surface's v1 in texels, for its texture repeat whether or not the tables were
// converted yet.
static constexpr float kMainSurfaceV1 = 2048.0f / 128.0f;

int InitAirfieldPatchTables(void)
{
    static bool done = false;
    // The tables are converted in place, so a second pass would divide again and turn 1.0 into
    // 1/128.
    if (done) return 0;
    done = true;
    // Texels become fractions of a 128-texel texture. Values above 1 repeat it: the main surface's
    // 2048 becomes 16.
    const float k = 1.0f / 128.0f;
    for (AirportPatchTexture &t : AirportKindTextures) t.u0 *= k, t.v0 *= k, t.u1 *= k, t.v1 *= k;
    for (AirportPatchTexture &t : AirportSecondTextures) t.u0 *= k, t.v0 *= k, t.u1 *= k, t.v1 *= k;
    return 0;
}

// ---- The build ----------------------------------------------------------------------------------
namespace {

// What one airport's build works with: its region's mesh and the inverse scale by which its x
// values return to true east-west offsets.
struct BuildContext {
    // May be null; GroundAt then counts an error and reports height 0.
    uint8_t *mesh;
    uint32_t inverse;
    AirportRecord *a;
};

bool Inside(int32_t x, int32_t z)
{
    // The far borders belong to the neighbouring region, so a coordinate of exactly 0x2000000 is
    // outside.
    return x >= 0 && z >= 0 && x < HALF_DEGREE_UNITS && z < HALF_DEGREE_UNITS;
}

// The region mesh's height at region-local (x, z), without touching the shared query state.
int32_t MeshHeight(uint8_t *mesh, int32_t x, int32_t z)
{
    // The point must have passed Inside: the divisions pick a cell within the region's square and
    // the remainders below are the place within that cell.
    const int32_t column = x / TERRAIN_CELL_OFFSET_UNITS, row = z / TERRAIN_CELL_OFFSET_UNITS;
    TerrainCell *cell = RegionMeshCell(mesh, row * TERRAIN_REGION_CELLS_SIDE + column);
    TerrainPost *quad;
    int32_t fx, fz, side;
    const float *plane;
    return CalcTerrainCellHeight(cell, &quad, &fx, &fz, &side, &plane, x % TERRAIN_CELL_OFFSET_UNITS,
                                 z % TERRAIN_CELL_OFFSET_UNITS);
}

// The ground height at a point given in the airport's x (scaled back first) and z, or
// NO_HEIGHT outside the region.
int32_t GroundAt(const BuildContext &c, int32_t x, int32_t z)
{
    // Record x values are squeezed by the cosine of the latitude while the mesh is not, so x is
    // stretched back before the lookup; z needs no change.
    int32_t sx = ScaleAbout(x, EndsMidX(c.a), c.inverse);
    if (!Inside(sx, z)) return NO_HEIGHT;
    if (!c.mesh) {
        DebugErrorCount();
        return 0;
    }
    return MeshHeight(c.mesh, sx, z);
}
// Replaces the height with the ground's where the region has ground. Outside it the height already
// in the point stays, so callers must set a sensible one first.
void TakeGround(const BuildContext &c, int32_t *point)
{
    int32_t h = GroundAt(c, point[0], point[2]);
    if (h != NO_HEIGHT) point[1] = h;
}

// Step 1: the ends as region-local offsets of the airport's own half-degree square.
void BuildEnds(AirportRecord &a)
{
    // A negative heading marks a record that gives its two ends as angles. Otherwise end 1 is the
    // centre, end2X the length and the heading the direction. Both forms are overwritten with
    // local offsets, so this may run only once on a loaded image: a second run would read the
    // offsets as angles or a length.
    if (a.heading < 0) {
        int32_t lonMid = WrapDeltaToHalfRange(a.end1X, a.end2X, MAS_FULL_TURN);
        int32_t latMid = ClampLatitude(WrapDeltaToHalfRange(a.end1Z, a.end2Z, MAS_FULL_TURN));
        HalfDegree midX = HalfDegreeOf(LongitudeToZone(lonMid)), midZ = HalfDegreeOf(LatitudeToZone(latMid));
        ZoneOffset zm = LatitudeToZone(latMid);
        // One scale, at the middle latitude, is used for both ends; BuildAirport derives its
        // inverse from the same middle.
        uint32_t scale = ScaleAt((int64_t)zm.zone * kZoneWidth + zm.offset);
        int32_t *ends[2][2] = {{&a.end1X, &a.end1Z}, {&a.end2X, &a.end2Z}};
        for (auto &end : ends) {
            // Differences across the 180-degree meridian are brought back to the short way round
            // before scaling.
            int64_t dl = WrapDeltaToHalfRange(*end[0], *end[0], MAS_FULL_TURN) - (int64_t)lonMid;
            if (dl > MAS_FULL_TURN / 2) dl -= MAS_FULL_TURN;
            if (dl < -MAS_FULL_TURN / 2) dl += MAS_FULL_TURN;
            // Squeezes the distance from the middle so that x and z have the same length per unit:
            // where the scale is one half, an end 2,000 east of the middle moves to 1,000.
            int32_t lon = FoldLongitude((int32_t)(lonMid + ((dl * scale + 0x8000) >> 16)));
            // Both ends are expressed from the square that holds the middle, so an end across its
            // border gets a negative offset or one beyond 0x2000000. One index lower with local
            // 0x1FFFFFF gives -1.
            HalfDegree hx = HalfDegreeOf(LongitudeToZone(lon)), hz = HalfDegreeOf(LatitudeToZone(ClampLatitude(*end[1])));
            *end[0] = (int32_t)(hx.local + (int64_t)(hx.index - midX.index) * HALF_DEGREE_UNITS);
            *end[1] = (int32_t)(hz.local + (int64_t)(hz.index - midZ.index) * HALF_DEGREE_UNITS);
        }
        int32_t angles[2];
        // Taken from the squeezed ends, where x and z are comparable.
        DirToAnglesI(Sub(a.end2X, a.end1X), 0, Sub(a.end2Z, a.end1Z), angles);
        a.heading = (uint16_t)(kAngleFullTurn - angles[1]);
    } else {
        // The centre is referred to its own half-degree square.
        HalfDegree cx = HalfDegreeOf(LongitudeToZone(FoldLongitude(a.end1X)));
        HalfDegree cz = HalfDegreeOf(LatitudeToZone(ClampLatitude(a.end1Z)));
        // Read before end2X is overwritten below.
        const int32_t length = a.end2X;
        FixedSinCos sc = SinCosFixed(a.heading % kAngleFullTurn);
        // Heading 0 points along +z. The centre lies half a length from either end, so the squeeze
        // about the middle does not move it.
        Vec3i half = VectorScaleToLength(sc.sine, 0, sc.cosine, length / 2);
        a.end1X = Sub(cx.local, half.x), a.end1Z = Sub(cz.local, half.z);
        a.end2X = Add(cx.local, half.x), a.end2Z = Add(cz.local, half.z);
    }
}

// The kind-5-to-8 texture word of a quad, or -1 for a quad that carries none.
int32_t TextureWordOf(const AirportRecord &a, int32_t quad, int32_t kind)
{
    // Quads 460 and 512 share a designation whose first byte is not 0, with bytes 0 and 1 side by
    // side; 564 shows byte 1 alone in the centre. Quad 408 takes its word from the third byte. A
    // known kind on an unexpected quad counts an error and gives 0.
    switch (kind) {
    case 5:
        if (quad == 408) return 11 + a.designation1[2];
        if (quad == 408 + AIRPORT_END2_QUADS) return 11 + a.designation2[2];
        break;
    case 6:
        if (quad == 460) return a.designation1[0];
        if (quad == 460 + AIRPORT_END2_QUADS) return a.designation2[0];
        break;
    case 7:
    case 8:
        if (quad == 512 || quad == 564) return a.designation1[1];
        if (quad == 512 + AIRPORT_END2_QUADS || quad == 564 + AIRPORT_END2_QUADS) return a.designation2[1];
        break;
    default:
        return -1;
    }
    DebugErrorCount();
    return 0;
}

// Lays out each quad of the template: corner 0 from the reference end, corner 1 across from it,
// corners 2 and 3 further along. d runs from end 1 to end 2, H is half the width to its right, and
// h1 and h2 are the end heights.
void BuildPatches(const BuildContext &c, AirportLayout layout, Vec3i d, Vec3i H, int32_t h1, int32_t h2)
{
    AirportRecord &a = *c.a;
    const int32_t ends[2][3] = {{a.end1X, h1, a.end1Z}, {a.end2X, h2, a.end2Z}};
    for (const AirportPatchEntry *e = AirportLayoutTable(layout); e->l0 != -1; e++) {
        AirportPatchQuad *q = AirportQuadAt(&a, e->quad);
        if (!q) continue;
        const int32_t Q = e->quad;
        q->flags = 0;
        // Either the pair 460 and 512 or the single 564 is shown at an end, never both. The
        // numbers 1604, 1656 and 1708 are the same three quads at end 2.
        if (((Q == 460 || Q == 512) && a.designation1[0] == 0) ||
            ((Q == 1604 || Q == 1656) && a.designation2[0] == 0) || (Q == 564 && a.designation1[0] != 0) ||
            (Q == 1708 && a.designation2[0] != 0))
            q->flags |= AIRPORT_PATCH_HIDDEN;
        const int32_t *B = ends[e->refX == END1_X ? 0 : 1];
        Vec3i L, W;
        // These two kinds span the airport's real width. End 1 starts on the left and goes right
        // by 2H; end 2 starts on the right and goes left, matching the half turn that End2Entry
        // gives the other rows.
        if (e->kind == 0 || e->kind == 2) {
            bool keep = Q == 96 + AIRPORT_END2_QUADS || Q == 148 + AIRPORT_END2_QUADS;
            L = keep ? H : Vec3i{Neg(H.x), 0, Neg(H.z)};
            bool keepW = Q == 96 || Q == 148;
            W = keepW ? Vec3i{Add(H.x, H.x), 0, Add(H.z, H.z)} : Vec3i{Neg(Add(H.x, H.x)), 0, Neg(Add(H.z, H.z))};
        } else {
            L = Lateral(d, e->l0);
            W = Lateral(d, Sub(e->l1, e->l0));
            W.y = 0;
        }
        Vec3i p0 = Add3(Add3({B[0], B[1], B[2]}, Scaled(d, e->a0)), L);
        int32_t(&k)[4][3] = q->corners;
        k[0][0] = p0.x, k[0][1] = p0.y, k[0][2] = p0.z;
        TakeGround(c, k[0]);
        k[1][0] = Add(p0.x, W.x), k[1][1] = p0.y, k[1][2] = Add(p0.z, W.z);
        TakeGround(c, k[1]);
        // Both halves of the main surface end on the same line through the runway's midpoint.
        // Their W are opposite, so end 1's corner 2 and end 2's corner 3 are the same point and no
        // gap opens between them.
        if (e->kind == 2) {
            int32_t mx = (int32_t)(((int64_t)a.end1X + a.end2X) >> 1), mz = (int32_t)(((int64_t)a.end1Z + a.end2Z) >> 1);
            int32_t mh = (int32_t)(((int64_t)h1 + h2) / 2);
            k[2][0] = Add(mx, W.x / 2), k[2][1] = mh, k[2][2] = Add(mz, W.z / 2);
            k[3][0] = Sub(mx, W.x / 2), k[3][1] = mh, k[3][2] = Sub(mz, W.z / 2);
        } else {
            // Corners 2 and 3 continue from corners 1 and 0 after those took the ground height, so
            // one that falls outside the region follows the slope from there.
            Vec3i E = Scaled(d, Sub(e->a1, e->a0));
            for (int i = 0; i < 3; i++) {
                const int32_t e3[3] = {E.x, E.y, E.z};
                k[2][i] = Add(k[1][i], e3[i]);
                k[3][i] = Add(k[0][i], e3[i]);
            }
        }
        TakeGround(c, k[2]);
        TakeGround(c, k[3]);
        if (e->kind == 2) {
            // The repeat grows with the real length of the half: 460,800 gives 16 and 921,600
            // gives 32. End 2 has a negative span, hence the absolute value, and its row writes
            // last.
            int32_t span = Sub(e->a1, e->a0);
            float l14 = (float)Length3(Sub(k[3][0], k[0][0]), 0, Sub(k[3][2], k[0][2]));
            a.textureRepeat = span ? std::fabs(l14 * kMainSurfaceV1 / (float)span) : 0.0f;
        }
        int32_t word = TextureWordOf(a, Q, e->kind);
        // Kinds without a texture word give -1 and leave the quad's field as it was.
        if (word >= 0) {
            if (word >= AIRPORT_SECOND_TEXTURES) {
                // Designation bytes outside the second table: the patch is not shown.
                DebugErrorCount();
                q->flags |= AIRPORT_PATCH_HIDDEN;
                word = 0;
            }
            q->textureWord = (uint16_t)word;
        }
    }
    if (layout == LAYOUT_SMALL) {
        // Drawn from the medium table (kind 0): its quads the small layout does not lay out stay
        // hidden.
        for (int32_t Q : {460, 512, 460 + AIRPORT_END2_QUADS, 512 + AIRPORT_END2_QUADS})
            if (AirportPatchQuad *q = AirportQuadAt(&a, Q)) q->flags = AIRPORT_PATCH_HIDDEN;
    }
}

// A placement point of a light row: base + the direction scaled to `along` + the lateral offset.
void PlacePoint(const BuildContext &c, const int32_t *base, Vec3i dir, int32_t lateral, int32_t along, int32_t *out)
{
    // The offset across is taken from dir, so at end 2, where dir is reversed, a positive lateral
    // is to the right as seen from that end. The sum also gives a height on the slope, which stays
    // if the point has no ground.
    Vec3i p = Add3(Add3({base[0], base[1], base[2]}, Scaled(dir, along)), Lateral(dir, lateral));
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
    TakeGround(c, out);
}

int32_t EdgeLateral(const AirportRecord &a, uint16_t mode, int32_t own)
{
    // The edge lines lie 896 outside the surface: a width of 28,800 gives 15,296 either way,
    // against a half width of 14,400. Mode 1 is the left edge, mode 2 the right, and any other
    // mode keeps the template's own lateral.
    int32_t half = (int32_t)(((int64_t)a.width + 0x700) >> 1);
    int32_t neg = (int32_t)((-((int64_t)a.width + 0x700)) >> 1);
    return mode == 1 ? neg : mode == 2 ? half : own;
}

void BuildLights(const BuildContext &c, Vec3i d, int32_t h1, int32_t h2)
{
    AirportRecord &a = *c.a;
    const int32_t ends[2][3] = {{a.end1X, h1, a.end1Z}, {a.end2X, h2, a.end2Z}};
    const Vec3i dirs[2] = {d, {Neg(d.x), Neg(d.y), Neg(d.z)}};
    int32_t n = 0;
    // One entry is held back, so the terminator fits even when the templates fill the list.
    const int32_t room = AIRPORT_LIGHT_ROOM - 1;
    for (int end = 0; end < 2; end++) {
        const LightString *t = AirportApproachTable(end == 0 ? a.approachType1 : a.approachType2);
        for (; t->lodClass != -1 && n < room; t++, n++) {
            LightString &s = a.lights[n];
            s = *t;
            // Set or cleared for each string, so the flag depends on the end being built and not
            // on the template.
            s.flags = (uint16_t)(end == 1 ? s.flags | LIGHT_STRING_END2 : s.flags & ~LIGHT_STRING_END2);
            PlacePoint(c, ends[end], dirs[end], EdgeLateral(a, t->mode, t->a[0]), t->a[2], s.a);
            PlacePoint(c, ends[end], dirs[end], EdgeLateral(a, t->mode, t->b[0]), t->b[2], s.b);
        }
    }
    for (const LightString *t = AirportEdgeTable(); t->lodClass != -1 && n < room; t++, n++) {
        LightString &s = a.lights[n];
        s = *t;
        PlacePoint(c, ends[0], dirs[0], EdgeLateral(a, t->mode, t->a[0]), t->a[2], s.a);
        // From end 2 the edges swap sides, so both points lie on the same edge line.
        uint16_t other = t->mode == 1 ? 2 : t->mode == 2 ? 1 : t->mode;
        PlacePoint(c, ends[1], dirs[1], EdgeLateral(a, other, t->b[0]), t->b[2], s.b);
        // One step per 12,800 of distance. With the points 384,000 in from each end, a runway of
        // 2,048,000 leaves 1,280,000 and a count of 100.
        s.count = Length3(Sub(s.b[0], s.a[0]), Sub(s.b[1], s.a[1]), Sub(s.b[2], s.a[2])) / 12800;
        // A runway longer than its region's diagonal is no runway: a file's wild ends would
        // otherwise make every frame draw a hundred thousand lights a string.
        s.count = std::min<int32_t>(s.count, AIRPORT_STRING_LIGHTS_MOST);
    }
    a.lights[n].lodClass = -1;
}

}  // namespace

// Width decides first, then length. A width of 28,800 with a distance of 1,600,000 gives the large
// layout and kind 2; the same width at 800,000 stays medium with kind 0. The full test comes
// before the large one because such a runway would pass both. A null kind is allowed.
AirportLayout AirportLayoutFor(int32_t width, int32_t distance, uint8_t *kind)
{
    AirportLayout l = LAYOUT_MEDIUM;
    uint8_t k = 0;
    if (width < 11520) {
        l = LAYOUT_SMALL;
    } else if (width >= 28800 && distance >= 2112000) {
        l = LAYOUT_FULL, k = 3;
    } else if (width >= 28800 && distance >= 864000) {
        l = LAYOUT_LARGE, k = distance >= 1536000 ? 2 : 1;
    }
    if (kind) *kind = k;
    return l;
}

// Converts one record in place. The order matters: the inverse scale needs the local ends, the end
// heights need the inverse, and patches and lights need the direction with those heights.
static void BuildAirport(AirportRecord &a, const RegionRecord &region)
{
    BuildEnds(a);
    BuildContext c{region.terrainMesh, 0, &a};
    c.inverse = AirportInverseScaleAt(region.regionZ, (int32_t)(((int64_t)a.end1Z + a.end2Z) / 2));
    // Step 2: the end heights; an end outside the region takes the other's.
    int32_t h1 = GroundAt(c, a.end1X, a.end1Z), h2 = GroundAt(c, a.end2X, a.end2Z);
    // Neither end has ground in this region: an error is counted and the runway starts from level
    // zero. Points between the ends can still take ground heights of their own.
    if (h1 == NO_HEIGHT && h2 == NO_HEIGHT) {
        DebugErrorCount();
        h1 = h2 = 0;
    } else if (h1 == NO_HEIGHT) {
        h1 = h2;
    } else if (h2 == NO_HEIGHT) {
        h2 = h1;
    }
    // Step 3: the direction and the layout.
    const Vec3i d = {Sub(a.end2X, a.end1X), Sub(h2, h1), Sub(a.end2Z, a.end1Z)};
    Vec3i s = Scaled(d, a.width);
    // Half the width vector turned to the right of d, the same turn as Lateral but without height.
    const Vec3i H = {s.z >> 1, 0, Neg(s.x) >> 1};
    // Measured in plan, so a slope does not change the layout.
    const int32_t distance = Length3(d.x, 0, d.z);
    AirportLayout layout = AirportLayoutFor(a.width, distance, &a.kind);
    BuildPatches(c, layout, d, H, h1, h2);
    BuildLights(c, d, h1, h2);
}

// Run it once for a freshly loaded image, before the region is reported as built, since linking
// and ground queries rely on converted records. A record that does not fit is logged and skipped,
// and the others are still built.
void BuildRegionAirports(RegionRecord *region)
{
    if (!region || !region->airports) return;
    const int32_t count = AirportImageCount(region->airports, region->airportsSize);
    for (int32_t i = 0; i < count; i++) {
        AirportRecord *a = AirportImageRecord(region->airports, region->airportsSize, i);
        if (!a) {
            char path[REGION_PATH_BYTES];
            MakeRegionPath(path, sizeof path, region->regionX, region->regionZ, -1);
            SimLog(LOG_ERROR, "ERROR: airport %d does not fit in %s.APT\n", (int)i, path);
            continue;
        }
        BuildAirport(*a, *region);
    }
}

// ---- Links ------------------------------------------------------------------------------------
void LinkRunwaysToAirports(void)
{
    if (!s_links) return;
    for (size_t i = 0; i < s_runways.size(); i++) {
        RunwayRecord &r = s_runways[i];
        std::atomic_ref<uint32_t> word = LinkWord(r);
        // Runways with this mark are passed over and keep it.
        if (word.load() == RUNWAY_NEVER_LINKED) continue;
        // Each call starts every other runway afresh, so one whose region has gone ends up
        // unlinked. The word goes first, as in Unlink.
        word.store(0);
        s_links[i].store(nullptr);
        for (int32_t slot = 0; slot < 4; slot++) {
            RegionRecord &g = regionTable[slot];
            // Records of a region still being loaded may be half converted, so both flags are
            // needed before its airports are read.
            if (!(g.stateFlags.load() & REGION_LOADED) || !(g.stateFlags.load() & REGION_AIRPORTS_BUILT) ||
                g.regionX != r.regionColumn || g.regionZ != r.regionRow)
                continue;
            AirportRecord *found = nullptr;
            for (int32_t k = 0, n = AirportImageCount(g.airports, g.airportsSize); k < n && !found; k++) {
                AirportRecord *a = AirportImageRecord(g.airports, g.airportsSize, k);
                if (a && RunwayNamesMatch(r.name, sizeof r.name, a->name, sizeof a->name)) found = a;
            }
            if (found) {
                // The pointer is stored before the word that announces it, so a reader who sees
                // the word finds the airport.
                s_links[i].store(found);
                word.store((uint32_t)i + 1);
            }
            // The first ready slot with the right region settles it, whether or not the name was
            // found there.
            break;
        }
    }
}

static bool Within(const AirportRecord *a, const uint8_t *from, int32_t size)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(a);
    // Tests whether a linked record lies inside an airport image; a null image holds nothing, and
    // a null record is below any image.
    return from && p >= from && p < from + size;
}

// Links point into the region's airport image, so this has to run while region->airports still
// names that image and before its memory is released.
void RunwayLinksClearRegion(const RegionRecord *region)
{
    if (!region || !region->airports || !s_links) return;
    for (size_t i = 0; i < s_runways.size(); i++)
        if (Within(s_links[i].load(), region->airports, region->airportsSize)) Unlink(i);
}

// Drops links to airports whose image is no longer held by one of the first four slots; links that
// are still held are left alone.
void RunwayLinksKeepNearSlots(void)
{
    if (!s_links) return;
    for (size_t i = 0; i < s_runways.size(); i++) {
        AirportRecord *a = s_links[i].load();
        if (!a) continue;
        bool held = false;
        for (int32_t slot = 0; slot < 4 && !held; slot++)
            held = Within(a, regionTable[slot].airports, regionTable[slot].airportsSize);
        if (!held) Unlink(i);
    }
}

// ---- Queries ------------------------------------------------------------------------------------
void FindGroundPolygon(MOBJ *obj)
{
    if (!obj) return;
    RegionRecord *region = nullptr;
    for (int32_t slot = 0; slot < 4 && !region; slot++) {
        RegionRecord &g = regionTable[slot];
        if (g.regionX == obj->gridCellX / TERRAIN_REGION_CELLS_SIDE && g.regionZ == obj->gridCellZ / TERRAIN_REGION_CELLS_SIDE)
            region = &g;
    }
    // Without a loaded and built region the object's flag stays as it was.
    if (!region || !(region->stateFlags.load() & REGION_LOADED) || !(region->stateFlags.load() & REGION_AIRPORTS_BUILT))
        return;
    // The object's position within its half-degree square, in true offsets; the runway corners are
    // therefore stretched back below before they are compared.
    const int64_t px = obj->positionX % HALF_DEGREE_UNITS, pz = obj->positionZ % HALF_DEGREE_UNITS;
    for (int32_t k = 0, n = AirportImageCount(region->airports, region->airportsSize); k < n; k++) {
        AirportRecord *a = AirportImageRecord(region->airports, region->airportsSize, k);
        if (!a) continue;
        // Cleared for each airport tried and set again only on a hit, so the flag reflects this
        // query.
        obj->Flags4 &= (uint8_t)~FLAGS4_ON_SURFACE_POLYGON;
        const AirportPatchQuad &q1 = a->quads[0], &q2 = a->quads[AIRPORT_END2_QUADS / 52];
        const int32_t mid = EndsMidX(a);
        const uint32_t inverse = AirportInverseScaleAt(region->regionZ, (int32_t)(((int64_t)a->end1Z + a->end2Z) / 2));
        int64_t x[4], z[4];
        // The outer corners of the strips before both ends, so the tested area covers the runway
        // and 115,200 beyond each end. The order is left and right at end 1, then right and left
        // at end 2, which goes round the outline in one direction as the edge test needs.
        const int32_t *corners[4] = {q1.corners[0], q1.corners[1], q2.corners[0], q2.corners[1]};
        int64_t x0 = INT64_MAX, x1 = INT64_MIN, z0 = INT64_MAX, z1 = INT64_MIN;
        // Corners of a built runway lie well inside 2^29 of the region; bounding them keeps the
        // edge products of a hostile file inside 64 bits.
        const int64_t far = int64_t{1} << 29;
        for (int i = 0; i < 4; i++) {
            x[i] = std::clamp<int64_t>(ScaleAbout(corners[i][0], mid, inverse), -far, far);
            z[i] = std::clamp<int64_t>(corners[i][2], -far, far);
            x0 = std::min(x0, x[i]), x1 = std::max(x1, x[i]), z0 = std::min(z0, z[i]), z1 = std::max(z1, z[i]);
        }
        // Only a margin for the quick box test; the edge test decides without it.
        const int64_t m = 19200;
        if (px < x0 - m || px > x1 + m || pz < z0 - m || pz > z1 + m) continue;
        bool inside = true;
        for (int i = 0; i < 4 && inside; i++) {
            int j = (i + 1) & 3;
            // Negative for a point on the inner side of the edge. A point exactly on an edge gives
            // 0 and counts as outside, as does any point when the corners collapse to a line.
            if ((z[i] - pz) * (x[j] - x[i]) - (z[j] - z[i]) * (x[i] - px) >= 0) inside = false;
        }
        if (inside) {
            obj->Flags4 |= FLAGS4_ON_SURFACE_POLYGON;
            return;
        }
    }
}

int StripSurfaceHeight(const TerrainCell *, int32_t, int32_t, int32_t *)
{
    // A strip list (render/roadlists.h) would hang from the cell header's road-list word, which
    // no loader sets: no cell has a surface strip, so there is never a strip height to report.
    return 0;
}

// Reports no height and leaves the output argument unwritten, so callers must not read it after a
// 0.
int AirfieldPatchHeight(const TerrainCell *, int32_t, int32_t, int32_t *) { return 0; }

void DrawAirportLightStrings(AirportRecord *a)
{
    if (!a) return;
    // The sign tells whether the runway's direction, from end 1 to end 2, runs with or against the
    // view; the products are 64-bit because offsets times matrix words would overflow 32.
    int64_t side = (int64_t)Sub(a->end2X, a->end1X) * ViewMatrix16.e[2] + (int64_t)Sub(a->end2Z, a->end1Z) * ViewMatrix16.e[8];
    const int32_t parity = side < 0 ? 1 : 0;
    // The airport and the brightness are shared state, set before the strings are drawn.
    AirportPlacement.airport = a;
    // Limited before narrowing; 256 would otherwise become 0 and turn the lights dark.
    LightStringBrightness = (uint8_t)(a->brightness > 255 ? 255 : a->brightness);
    // The room limit stops the walk even if the record has no terminator.
    for (int32_t i = 0; i < AIRPORT_LIGHT_ROOM && a->lights[i].lodClass != -1; i++) LightStringsDraw(&a->lights[i], parity);
}
