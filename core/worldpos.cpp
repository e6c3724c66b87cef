// World coordinates: zone wraps, latitude and longitude converters, feet, the east-west
// scale and the body-offset routines. Integer paths use 64-bit intermediates and no floats.
#include "core/worldpos.h"

#include <cmath>

#include "core/angles.h"
#include "core/approx.h"
#include "core/fixmat.h"
#include "core/mobjfields.h"
#include "core/vecmath.h"
#include "core/viewcore.h"

// Converts positions between zone and offset, latitude and longitude in several units, and world
// coordinates, and turns points given relative to an object into world positions. Angles are first
// counted from an axis origin, the south pole or 0 degrees east, and then divided into zones of
// 22.5 degrees. A latitude also sets the east-west scale, held in g_eastWestScale and passed on to
// g_viewCore, and the body-offset routines multiply by its inverse, so it must be refreshed before
// they run at a new latitude. The read-out and body-offset results sit in shared globals that the
// next call overwrites.
int32_t UnitsPerDegreeEW = kUnitsPerDegree;
int32_t UnitsPerDegreeNS = kUnitsPerDegree;
int32_t EyeHeightAboveGround = 0;
uint8_t WideAreaViewSwitch = 0;
uint8_t EditorSlewMode = 0;

LatLongDisplayParts g_latLongDisplayParts = {};
EastWestScale g_eastWestScale = {65536, 65536, 65536, 65536, 256, 256};
BodyPointWorld g_bodyPointWorld = {};

namespace {

constexpr int64_t kCentiPerZone = 8100000;     // 22.5 degrees
constexpr int64_t kCentiPerDegree = 360000;
constexpr int64_t kCentiQuarterTurn = 32400000;
constexpr int64_t kCentiHalfTurn = 64800000;
constexpr int64_t kCentiFullTurn = 129600000;
constexpr int64_t kMasFullTurn = 1296000000;

// Corrects by a single zone width, so the offset must lie less than one zone outside the valid
// range. East-west, offset -1 in zone 0 becomes kZoneWidth - 1 in zone 15.
void WrapZone(int32_t zone, int32_t offset, int32_t lastZone, int32_t* offsetOut,
              uint8_t* zoneOut)
{
    if (offset < 0) {
        offset += kZoneWidth;
        zone -= 1;
        if (zone < 0)
            zone = lastZone;
    } else if (offset >= kZoneWidth) {
        offset -= kZoneWidth;
        zone += 1;
        if (zone > lastZone)
            zone = 0;
    }
    *offsetOut = offset;
    *zoneOut = static_cast<uint8_t>(zone);
}

// Hundredths of an arc-second from the axis origin to zone and offset (unsigned steps).
ZoneOffset CentiToZone(uint32_t v, int32_t unitsPerDegree)
{
    // The quotient is cut to a byte below, so v must already lie within the axis. 97,200,000 (270
    // degrees east) gives zone 12 and remainder 0.
    uint32_t zone = v / static_cast<uint32_t>(kCentiPerZone);
    uint32_t r = v - zone * static_cast<uint32_t>(kCentiPerZone);
    // The product needs 64 bits: a remainder near 8,100,000 times 2^26 is far beyond 32. The
    // division rounds down, which keeps the offset below kZoneWidth at 2^26 units a degree.
    uint64_t offset = static_cast<uint64_t>(r) * static_cast<uint32_t>(unitsPerDegree) /
                      static_cast<uint64_t>(kCentiPerDegree);
    ZoneOffset out;
    out.offset = static_cast<int32_t>(static_cast<uint32_t>(offset));
    out.zone = static_cast<uint8_t>(zone);
    out.offsetHigh = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    return out;
}

// Degrees, minutes, seconds and hundredths of a magnitude; the degree remainder is kept.
DmsParts SplitCenti(int64_t v)
{
    int64_t rem = v % kCentiPerDegree;
    // DisplayFromParts reads this remainder back, so it must run after this and before another
    // split.
    g_latLongDisplayParts.remainder = static_cast<int32_t>(rem);
    DmsParts p;
    p.degrees = static_cast<int16_t>(v / kCentiPerDegree);
    p.minutes = static_cast<int16_t>(rem / 6000);
    p.seconds = static_cast<int16_t>((rem % 6000) / 100);
    p.hundredths = static_cast<int16_t>(rem % 100);
    return p;
}

int32_t DisplayFromParts(const DmsParts& p)
{
    g_latLongDisplayParts.degrees = p.degrees;
    g_latLongDisplayParts.minutes = p.minutes;
    g_latLongDisplayParts.secondsHundredths = p.seconds * 100 + p.hundredths;
    // One AngleUnit is 4,500 hundredths of an arc-second, so this counts half units of 2,250, and
    // adding one before halving rounds half up. For 45 degrees 30 minutes the remainder 180,000
    // gives 80 half units, hence 45 * 80 + 40 = 3,640.
    int64_t halfUnits = int64_t{g_latLongDisplayParts.remainder} * 16 / 36000;
    return p.degrees * 80 + static_cast<int32_t>((halfUnits + 1) >> 1);
}

// The integer part of q as a zone byte; values far outside a turn are held off the cast.
uint8_t ZoneOfQuotient(double q)
{
    // Written as a negated comparison so that a NaN also becomes 0. Values between -1 and 0 pass
    // through and truncate to 0 in the cast.
    if (!(q > -1.0))
        q = 0.0;
    if (q > 255.0)
        q = 255.0;
    return static_cast<uint8_t>(static_cast<int32_t>(q));
}

}  // namespace

void WrapZoneEastWestC(int32_t zone, int32_t offset, int32_t* offsetOut, uint8_t* zoneOut)
{
    WrapZone(zone, offset, kLastZoneEastWest, offsetOut, zoneOut);
}

void WrapZoneNorthSouthC(int32_t zone, int32_t offset, int32_t* offsetOut, uint8_t* zoneOut)
{
    WrapZone(zone, offset, kLastZoneNorthSouth, offsetOut, zoneOut);
}

ZoneOffset LatitudeToZone(int32_t latitudeMas)
{
    // Adding 90 degrees moves the origin from the equator to the south pole. 45 degrees north,
    // 162,000,000, becomes 48,600,000 hundredths, the start of zone 6.
    int64_t v = (int64_t{latitudeMas} + 324000000) / 10;
    return CentiToZone(static_cast<uint32_t>(v), UnitsPerDegreeNS);
}

ZoneOffset LongitudeToZone(int32_t longitudeMas)
{
    int64_t lon = longitudeMas;
    // West longitudes are negative and go once round to count eastward: -1 becomes 1,295,999,999
    // and lands in zone 15.
    if (lon < 0)
        lon += kMasFullTurn;
    return CentiToZone(static_cast<uint32_t>(lon / 10), UnitsPerDegreeEW);
}

int32_t DmsToCentiArcsec(int16_t degrees, int16_t minutes, int16_t seconds, int16_t hundredths)
{
    return degrees * 360000 + minutes * 6000 + seconds * 100 + hundredths;
}

int32_t DmsToMilliArcsec(int16_t degrees, int16_t minutes, int16_t seconds, int16_t hundredths)
{
    int64_t c = DmsToCentiArcsec(degrees, minutes, seconds, hundredths);
    // The product is formed in 64 bits but returned in 32, which holds angles up to about 596
    // degrees.
    return static_cast<int32_t>(c * 10);
}

int32_t DmsToAngleUnits(int16_t degrees, int16_t minutes, int16_t seconds, int16_t hundredths)
{
    // The 0.32 constant alone falls a hair short of 1/4,500 and turns every exact multiple
    // of 45 seconds (90 degrees among them) into one unit less; a true floor division keeps
    // every other result of the multiply and those exact.
    int64_t c = DmsToCentiArcsec(degrees, minutes, seconds, hundredths);
    int64_t q = c / 4500;
    // C++ division truncates toward zero, so an inexact negative quotient steps down to reach the
    // floor: -1 hundredth gives -1, not 0.
    if (c % 4500 != 0 && c < 0)
        q -= 1;
    return static_cast<int32_t>(q);
}

ZoneOffset LatitudeDmsToZone(int16_t hemisphere, int16_t degrees, int16_t minutes,
                             int16_t seconds, int16_t hundredths)
{
    int64_t c = DmsToCentiArcsec(degrees, minutes, seconds, hundredths);
    // The parts are a magnitude and the hemisphere supplies the sign. North must stay below 90
    // degrees, since 90 itself reaches 64,800,000, which is zone 8, one past the last.
    int64_t v = hemisphere != 0 ? kCentiQuarterTurn + c : kCentiQuarterTurn - c;
    return CentiToZone(static_cast<uint32_t>(v), UnitsPerDegreeNS);
}

ZoneOffset LongitudeDmsToZone(int16_t hemisphere, int16_t degrees, int16_t minutes,
                              int16_t seconds, int16_t hundredths)
{
    int64_t c = DmsToCentiArcsec(degrees, minutes, seconds, hundredths);
    int64_t v = c;
    if (hemisphere != 0)
        v = c == 0 ? 0 : kCentiFullTurn - c;
    return CentiToZone(static_cast<uint32_t>(v), UnitsPerDegreeEW);
}

void LatLongRecordToZone(const LatLongRecord* rec, ZoneOffset* ew, ZoneOffset* ns)
{
    *ns = LatitudeDmsToZone(rec->latHemisphere, rec->latDegrees, rec->latMinutes,
                            rec->latSeconds, rec->latHundredths);
    *ew = LongitudeDmsToZone(rec->lonHemisphere, rec->lonDegrees, rec->lonMinutes,
                             rec->lonSeconds, rec->lonHundredths);
}

bool LongitudeMasInRange(int32_t longitudeMas)
{
    // Both ends are accepted because +180 and -180 degrees convert to the same place, zone 8 with
    // offset 0.
    return longitudeMas >= -648000000 && longitudeMas <= 648000000;
}

bool LatitudeMasInRange(int32_t latitudeMas)
{
    // +90 degrees itself would convert to a zone past the last one.
    return latitudeMas >= -324000000 && latitudeMas < 324000000;
}

int64_t ZoneToCentiArcsec(int32_t offset, uint8_t zone, int32_t unitsPerDegree)
{
    int64_t base = int64_t{zone} * kCentiPerZone;
    // Without a usable units-per-degree value the division below is skipped and the start of the
    // zone is returned.
    if (unitsPerDegree <= 0)
        return base;
    uint64_t part = static_cast<uint64_t>(static_cast<uint32_t>(offset)) * kCentiPerDegree /
                    static_cast<uint32_t>(unitsPerDegree);
    return static_cast<int64_t>(part) + base;
}

DmsParts ZoneToLatitudeCentiArcsec(int32_t offset, uint8_t zone)
{
    int64_t v = ZoneToCentiArcsec(offset, zone, UnitsPerDegreeNS);
    // Distance from the equator on either side, so the hemisphere is lost; a caller that needs it
    // must compare the zone with 4.
    v = v >= kCentiQuarterTurn ? v - kCentiQuarterTurn : kCentiQuarterTurn - v;
    return SplitCenti(v);
}

DmsParts ZoneToLongitudeCentiArcsec(int32_t offset, uint8_t zone)
{
    int64_t v = ZoneToCentiArcsec(offset, zone, UnitsPerDegreeEW);
    // Past 180 degrees the shorter way round is taken: zone 12 with offset 0 is 97,200,000 and
    // becomes 32,400,000, or 90 degrees. East and west are not told apart in the result.
    if (v >= kCentiHalfTurn)
        v = kCentiFullTurn - v;
    if (v < 0)
        v = -v;  // only offsets past a whole turn get here
    return SplitCenti(v);
}

int32_t ZoneToLatitudeDisplay(int32_t offset, uint8_t zone)
{
    return DisplayFromParts(ZoneToLatitudeCentiArcsec(offset, zone));
}

int32_t ZoneToLongitudeDisplay(int32_t offset, uint8_t zone)
{
    return DisplayFromParts(ZoneToLongitudeCentiArcsec(offset, zone));
}

static double LatitudeMasOf(double degreesFromPole)
{
    return degreesFromPole * 3600000.0 - 324000000.0;
}

static double LongitudeMasOf(double degreesEast)
{
    double v = degreesEast * 3600000.0;
    // Folds the eastward count into a signed longitude; exactly 180 degrees comes out as
    // -648,000,000.
    if (v >= 648000000.0)
        v -= 1296000000.0;
    return v;
}

void ZoneToLatitudeD(uint8_t zone, int32_t offset, double* out)
{
    *out = LatitudeMasOf(offset / static_cast<double>(UnitsPerDegreeNS) + zone * 22.5);
}

void ZoneToLatitudeF(uint8_t zone, int32_t offset, float* out)
{
    double v;
    // The work is done in double and narrowed once at the end. A float holds 24 significant bits,
    // so near 180 degrees longitudes step by 64 thousandths of an arc-second.
    ZoneToLatitudeD(zone, offset, &v);
    *out = static_cast<float>(v);
}

void ZoneToLongitudeD(uint8_t zone, int32_t offset, double* out)
{
    *out = LongitudeMasOf(offset / static_cast<double>(UnitsPerDegreeEW) + zone * 22.5);
}

void ZoneToLongitudeF(uint8_t zone, int32_t offset, float* out)
{
    double v;
    ZoneToLongitudeD(zone, offset, &v);
    *out = static_cast<float>(v);
}

void WorldToLatitudeF(int32_t worldZ, float* out)
{
    *out = static_cast<float>(LatitudeMasOf(worldZ / (UnitsPerDegreeNS * (1.0 / 256.0))));
}

void WorldToLongitudeF(int32_t worldX, float* out)
{
    *out = static_cast<float>(LongitudeMasOf(worldX / (UnitsPerDegreeEW * (1.0 / 256.0))));
}

void MilliArcsecToZone(double v, uint8_t* zone, int32_t* offset)
{
    // A zone is 81,000,000 thousandths of an arc-second. The offset uses the constant 2^26 units a
    // degree, while the opposite conversions divide by UnitsPerDegreeNS or UnitsPerDegreeEW, so a
    // round trip relies on those holding the same value.
    uint8_t z = ZoneOfQuotient(v / 81000000.0);
    *zone = z;
    *offset = FloatToInt((v - z * 81000000.0) * kUnitsPerDegree / 3600000.0);
}

void LatitudeDegToZone(double degrees, uint8_t* zone, int32_t* offset)
{
    MilliArcsecToZone((degrees + 90.0) * 3600000.0, zone, offset);
}

void LongitudeDegToZone(double degrees, uint8_t* zone, int32_t* offset)
{
    if (degrees < 0.0)
        degrees += 360.0;
    MilliArcsecToZone(degrees * 60.0 * 60.0 * 1000.0, zone, offset);
}

void LatitudeMasToZone(const float* mas, uint8_t* zone, int32_t* offset)
{
    // Widened before the addition so that the sum is not rounded to float precision again.
    MilliArcsecToZone(static_cast<double>(*mas) + 324000000.0, zone, offset);
}

void LongitudeMasToZone(const float* mas, uint8_t* zone, int32_t* offset)
{
    double v = *mas;
    if (v < 0.0)
        v += 1296000000.0;
    MilliArcsecToZone(v, zone, offset);
}

int32_t ZoneToWorld(int32_t offset, uint8_t zone)
{
    return (offset >> 8) + zone * kZoneWorldWidth;
}

int32_t FeetToUnits(int32_t feet)
{
    // 64-bit intermediate, rounded down by the shift: 100 feet gives 4,704,200 >> 8 = 18,375
    // units.
    return static_cast<int32_t>((int64_t{feet} * 47042) >> 8);
}

int32_t UnitsToFeet(int32_t units)
{
    // Also rounds down, so a round trip can lose a foot: 18,375 units from 100 feet come back as
    // 99.
    return static_cast<int32_t>((int64_t{units} * 91300) >> 24);
}

int32_t ClampToWorldMax(int32_t units)
{
    return units > kWorldMaxAltitude ? kWorldMaxAltitude : units;
}

static void EastWestScaleSet(int64_t s)
{
    uint32_t scale = static_cast<uint32_t>(s);
    // The scale must not be zero; EastWestScaleOfLatitude guarantees at least 4,096, which also
    // limits the inverse to 1,048,576, or 16.0.
    uint32_t inverse = static_cast<uint32_t>((uint64_t{1} << 32) / scale);
    g_eastWestScale.scale = scale;
    g_eastWestScale.inverse = inverse;
    g_eastWestScale.scaleCopy = scale;
    g_eastWestScale.inverseCopy = inverse;
    g_eastWestScale.scale8 = scale >> 8;
    g_eastWestScale.inverse8 = inverse >> 8;
    ViewScaleSet(scale, inverse);
}

static int64_t EastWestScaleOfLatitude(int32_t nsOffset, uint8_t nsZone)
{
    // This call also overwrites g_latLongDisplayParts, so a scale update replaces whatever
    // read-out was there.
    int32_t angle = ZoneToLatitudeDisplay(nsOffset, nsZone);
    // Times 4 takes the cosine from 2.14 to 16.16: at 60 degrees 8,192 becomes 32,768, or 0.5. The
    // floor on the next line keeps the poles from giving a zero scale.
    int64_t s = int64_t{SinCosFixed(angle).cosine} * 4;
    return s < 4096 ? 4096 : s;
}

void EastWestScaleUpdate(int32_t nsOffset, uint8_t nsZone)
{
    int64_t s = EastWestScaleOfLatitude(nsOffset, nsZone);
    if (WideAreaViewSwitch) {
        // Toward 1.0 with height: from about 3,000 feet above the ground, complete
        // 8,388,608 units higher.
        int64_t target = (s + 65536) / 2;
        if (target < 32768)
            target = 32768;
        // t runs from 0 to 65,536 as the blend weight, and at full weight the scale is halfway to
        // 1.0, not at it. With s = 32,768 the target is 49,152; at a height of 4,745,472, t is
        // 32,768 and the result 40,960.
        int64_t t = (int64_t{EyeHeightAboveGround} - 551168) / 128;
        if (t < 0)
            t = 0;
        if (t > 65536)
            t = 65536;
        s = s + (target - s) * t / 65536;
    }
    EastWestScaleSet(s);
}

void EastWestScaleUpdateNoBlend(int32_t nsOffset, uint8_t nsZone)
{
    EastWestScaleSet(EastWestScaleOfLatitude(nsOffset, nsZone));
}

namespace {

// x >> shift, plus one when the last bit shifted out is set.
inline int64_t ShiftRoundHalfUp(int64_t x, int shift)
{
    // The shift must be at least 1. With shift 6, 96 (1.5) gives 2 and -32 (-0.5) gives 0.
    return (x >> shift) + ((x >> (shift - 1)) & 1);
}

inline int32_t AddWrapping(int32_t a, int64_t b)
{
    // Adding as unsigned avoids signed overflow, which is undefined. A displacement up to
    // 637,534,208 still keeps the sum positive from the top of a zone; beyond that it can wrap and
    // look like a step backward.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

struct ObjectPlace {
    int32_t ew, alt, ns;
    uint8_t ewZone, nsZone;
};

ObjectPlace PlaceOf(const MOBJ* obj)
{
    return {MobjGet<int32_t>(obj, kMobjEwOffset), MobjGet<int32_t>(obj, kMobjAltitude),
            MobjGet<int32_t>(obj, kMobjNsOffset), MobjGet<uint8_t>(obj, kMobjEwZone),
            MobjGet<uint8_t>(obj, kMobjNsZone)};
}

int64_t RowDot(const Mat32& m, int row, int32_t x, int32_t y, int32_t z)
{
    // Matrix row times column vector with 2.14 entries, so the result carries 14 fraction bits and
    // needs 64-bit products.
    return int64_t{m.e[3 * row]} * x + int64_t{m.e[3 * row + 1]} * y +
           int64_t{m.e[3 * row + 2]} * z;
}

void BodyToWorldFixed(const MOBJ* obj, const Mat32& m, int32_t x, int32_t y, int32_t z)
{
    ObjectPlace o = PlaceOf(obj);
    BodyPointWorld& b = g_bodyPointWorld;
    // Dropping 8 of the 14 fraction bits leaves room for the multiplication by the inverse scale,
    // and the final shift by 6 removes the rest. With an identity matrix, x = 100 gives e = 6,400;
    // an inverse of 131,072 (2.0) makes it 12,800, so ewOffset moves by 200 and flatEwOffset by
    // 100.
    int64_t e = RowDot(m, 0, x, y, z) >> 8;
    uint8_t unusedZone;
    // The zone is discarded here, so b.ewZone belongs to ewOffset and may not match flatEwOffset.
    WrapZoneEastWestC(o.ewZone, AddWrapping(o.ew, ShiftRoundHalfUp(e, 6)), &b.flatEwOffset,
                      &unusedZone);
    int64_t scaled = (e * int64_t{g_eastWestScale.inverse}) >> 16;
    WrapZoneEastWestC(o.ewZone, AddWrapping(o.ew, ShiftRoundHalfUp(scaled, 6)), &b.ewOffset,
                      &b.ewZone);
    b.altitude = AddWrapping(o.alt, ShiftRoundHalfUp(RowDot(m, 1, x, y, z), 14));
    WrapZoneNorthSouthC(o.nsZone, AddWrapping(o.ns, ShiftRoundHalfUp(RowDot(m, 2, x, y, z), 14)),
                        &b.nsOffset, &b.nsZone);
}

void OffsetToWorldFloat(const MOBJ* obj, const Mat3f& m, int32_t x, int32_t y, int32_t z)
{
    // g_bodyPointWorld keeps its previous contents, which callers will read as the result.
    if (EditorSlewMode)
        return;
    ObjectPlace o = PlaceOf(obj);
    BodyPointWorld& b = g_bodyPointWorld;
    float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    // Sums down the columns where RowDot goes along the rows. For a rotation this applies the
    // inverse, so the attitude matrix itself can be passed. The 0.125 turns eighths into whole
    // units.
    float wx = (fx * m.e[0] + fy * m.e[3] + fz * m.e[6]) * 0.125f;
    float wy = (fx * m.e[1] + fy * m.e[4] + fz * m.e[7]) * 0.125f;
    float wz = (fx * m.e[2] + fy * m.e[5] + fz * m.e[8]) * 0.125f;
    uint8_t unusedZone;
    WrapZoneEastWestC(o.ewZone, AddWrapping(o.ew, FloatToInt(wx)), &b.flatEwOffset, &unusedZone);
    // Just the displacement goes through float; it is rounded and added in integers, because a
    // position offset can need more bits than a float holds.
    WrapZoneEastWestC(o.ewZone, AddWrapping(o.ew, FloatToInt(wx * g_viewCore.ewScaleInverseF)),
                      &b.ewOffset, &b.ewZone);
    b.altitude = AddWrapping(o.alt, FloatToInt(wy));
    WrapZoneNorthSouthC(o.nsZone, AddWrapping(o.ns, FloatToInt(wz)), &b.nsOffset, &b.nsZone);
}

}  // namespace

void ObjectBodyToWorld(const MOBJ* obj, int32_t x, int32_t y, int32_t z)
{
    BodyToWorldFixed(obj, MobjGet<Mat32>(obj, kMobjInverseFixed), x, y, z);
}

void ObjectBodyToWorldByHeading(const MOBJ* obj, int32_t x, int32_t y, int32_t z)
{
    // Must run immediately before the next line, which reads the shared ObjectHeadingMatrixBuffer.
    ObjectHeadingMatrix(obj);
    BodyToWorldFixed(obj, ObjectHeadingMatrixBuffer, x, y, z);
}

void ObjectOffsetToWorld(const MOBJ* obj, int32_t x, int32_t y, int32_t z)
{
    OffsetToWorldFloat(obj, MobjGet<Mat3f>(obj, kMobjAttitudeF), x, y, z);
}

void ObjectOffsetToWorldByHeading(const MOBJ* obj, int32_t x, int32_t y, int32_t z)
{
    Mat3f m;
    Mat3fFromHeading(MobjGet<int16_t>(obj, kMobjHeading), &m);
    OffsetToWorldFloat(obj, m, x, y, z);
}

void ViewPointFromObjectOffset(int32_t x, int32_t y, int32_t z)
{
    // With no viewed object nothing is written, and g_bodyPointWorld still holds the last computed
    // point.
    if (g_viewCore.viewedObject)
        ObjectOffsetToWorld(g_viewCore.viewedObject, x, y, z);
}

void ViewPointFromObjectOffsetByHeading(int32_t x, int32_t y, int32_t z)
{
    if (g_viewCore.viewedObject)
        ObjectOffsetToWorldByHeading(g_viewCore.viewedObject, x, y, z);
}

int32_t ZonePointViewDistance(int32_t ewOffset, int32_t nsOffset, uint8_t ewZone, uint8_t nsZone)
{
    int32_t d[2];
    float dx = static_cast<float>(ZoneToWorld(ewOffset, ewZone) - g_viewCore.cameraPointWorldX);
    // The east-west difference alone is scaled, since a degree of longitude shrinks away from the
    // equator; it is then comparable with the north-south difference.
    d[0] = FloatToInt(dx * g_viewCore.ewScaleF);
    d[1] = ZoneToWorld(nsOffset, nsZone) - g_viewCore.cameraPointWorldZ;
    return Vec2iApproxLength(d);
}
