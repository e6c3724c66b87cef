// World coordinates: WorldPosition (zones of 22.5 degrees, 2^26 units a degree), the zone
// wraps, the latitude and longitude converters in every unit the program uses, feet and
// altitude units, the east-west scale and the body-offset routines. Owns LatLongDisplayParts,
// EastWestScale, BodyPointWorld and the shared words the conversions read.
#pragma once
#include <cstdint>

struct MOBJ;

constexpr int32_t kUnitsPerDegree = 1 << 26;
constexpr int32_t kZoneWidth = 0x5A000000;       // 22.5 degrees of offset
constexpr int32_t kZoneWorldWidth = 0x5A0000;    // the same in world coordinates
constexpr int32_t kLastZoneEastWest = 15;
constexpr int32_t kLastZoneNorthSouth = 7;
constexpr int32_t kWorldMaxAltitude = 10211328;  // about 55,570 feet

struct WorldPosition {
    uint8_t ewZone;    // 0..15, counted eastward from 0 degrees longitude
    uint8_t nsZone;    // 0..7, counted from the south pole
    int32_t ewOffset;  // 0 <= offset < kZoneWidth
    int32_t nsOffset;
    int32_t altitude;  // 47,042 / 256 units a foot
};

// Set by the world's terrain grid set-up (2^26 each); every conversion reads them.
extern int32_t UnitsPerDegreeEW;
extern int32_t UnitsPerDegreeNS;
// The eye's altitude above the ground under it, refreshed by the world every frame.
extern int32_t EyeHeightAboveGround;
// While set the world keeps a wider terrain window and the east-west scale blends with height.
extern uint8_t WideAreaViewSwitch;
// Set by the editor's key commands; while set the float body-offset routines write nothing.
extern uint8_t EditorSlewMode;

// The packed position of start-position data: hemisphere non-zero = north (latitude) or
// west (longitude), then degrees, minutes, seconds, hundredths.
struct LatLongRecord {
    int16_t latHemisphere, latDegrees, latMinutes, latSeconds, latHundredths;
    int16_t lonHemisphere, lonDegrees, lonMinutes, lonSeconds, lonHundredths;
};
static_assert(sizeof(LatLongRecord) == 20);

// The last latitude or longitude taken apart for the cockpit read-outs.
struct LatLongDisplayParts {
    int16_t degrees;
    int16_t minutes;
    int32_t secondsHundredths;  // seconds x 100 + hundredths
    int32_t remainder;          // inside the degree, hundredths of an arc-second
};
extern LatLongDisplayParts g_latLongDisplayParts;

// 16.16 (65,536 = 1.0): an east-west step relative to a north-south step at the latitude of
// the last update, never below 4,096; the inverse is 2^32 / scale. The copies and the 8.8
// forms (value >> 8) are kept for the world's readers.
struct EastWestScale {
    uint32_t scale;
    uint32_t inverse;
    uint32_t scaleCopy;
    uint32_t inverseCopy;
    uint32_t scale8;
    uint32_t inverse8;
};
extern EastWestScale g_eastWestScale;

// The result of the body-offset routines; the second field with the zones is the position,
// the first (without the east-west scale) is kept for the camera.
struct BodyPointWorld {
    int32_t flatEwOffset;
    int32_t ewOffset;
    int32_t altitude;
    int32_t nsOffset;
    uint8_t ewZone;
    uint8_t nsZone;
};
extern BodyPointWorld g_bodyPointWorld;

struct ZoneOffset {
    int32_t offset;
    uint8_t zone;
    uint16_t offsetHigh;  // offset >> 16
};

struct DmsParts {
    int16_t degrees, minutes, seconds, hundredths;
};

// One zone step either way; a move of more than a zone needs one call per zone.
void WrapZoneEastWestC(int32_t zone, int32_t offset, int32_t* offsetOut, uint8_t* zoneOut);
void WrapZoneNorthSouthC(int32_t zone, int32_t offset, int32_t* offsetOut, uint8_t* zoneOut);

// Thousandths of an arc-second to zone and offset.
ZoneOffset LatitudeToZone(int32_t latitudeMas);
ZoneOffset LongitudeToZone(int32_t longitudeMas);
ZoneOffset LatitudeDmsToZone(int16_t hemisphere, int16_t degrees, int16_t minutes,
                             int16_t seconds, int16_t hundredths);
ZoneOffset LongitudeDmsToZone(int16_t hemisphere, int16_t degrees, int16_t minutes,
                              int16_t seconds, int16_t hundredths);
void LatLongRecordToZone(const LatLongRecord* rec, ZoneOffset* ew, ZoneOffset* ns);

int32_t DmsToCentiArcsec(int16_t degrees, int16_t minutes, int16_t seconds, int16_t hundredths);
int32_t DmsToMilliArcsec(int16_t degrees, int16_t minutes, int16_t seconds, int16_t hundredths);
int32_t DmsToAngleUnits(int16_t degrees, int16_t minutes, int16_t seconds, int16_t hundredths);

// Range tests callers apply before converting. A latitude must lie below +90 degrees.
bool LongitudeMasInRange(int32_t longitudeMas);
bool LatitudeMasInRange(int32_t latitudeMas);

// Hundredths of an arc-second from the axis origin (0 degrees east, or the south pole).
int64_t ZoneToCentiArcsec(int32_t offset, uint8_t zone, int32_t unitsPerDegree);
// The magnitude's parts; the remainder inside the degree goes to g_latLongDisplayParts.
DmsParts ZoneToLatitudeCentiArcsec(int32_t offset, uint8_t zone);
DmsParts ZoneToLongitudeCentiArcsec(int32_t offset, uint8_t zone);
// Fills g_latLongDisplayParts; returns the magnitude in AngleUnits, rounded half up.
int32_t ZoneToLatitudeDisplay(int32_t offset, uint8_t zone);
int32_t ZoneToLongitudeDisplay(int32_t offset, uint8_t zone);

// Thousandths of an arc-second; longitudes in -648,000,000 .. below 648,000,000.
void ZoneToLatitudeF(uint8_t zone, int32_t offset, float* out);
void ZoneToLatitudeD(uint8_t zone, int32_t offset, double* out);
void ZoneToLongitudeF(uint8_t zone, int32_t offset, float* out);
void ZoneToLongitudeD(uint8_t zone, int32_t offset, double* out);
void WorldToLatitudeF(int32_t worldZ, float* out);
void WorldToLongitudeF(int32_t worldX, float* out);

// v in thousandths of an arc-second from the axis origin, 0 <= v < 1,296,000,000.
void MilliArcsecToZone(double v, uint8_t* zone, int32_t* offset);
void LatitudeDegToZone(double degrees, uint8_t* zone, int32_t* offset);
void LongitudeDegToZone(double degrees, uint8_t* zone, int32_t* offset);
void LatitudeMasToZone(const float* mas, uint8_t* zone, int32_t* offset);
void LongitudeMasToZone(const float* mas, uint8_t* zone, int32_t* offset);

// (offset >> 8) + zone x 0x5A0000.
int32_t ZoneToWorld(int32_t offset, uint8_t zone);

int32_t FeetToUnits(int32_t feet);
int32_t UnitsToFeet(int32_t units);
int32_t ClampToWorldMax(int32_t units);

// From the latitude of a north-south position; the first form blends toward 1.0 with the
// eye's height while WideAreaViewSwitch is set.
void EastWestScaleUpdate(int32_t nsOffset, uint8_t nsZone);
void EastWestScaleUpdateNoBlend(int32_t nsOffset, uint8_t nsZone);

// A body offset (x right, y up, z forward) of the object into g_bodyPointWorld, through the
// object's inverse attitude (Mat32) or its heading only.
void ObjectBodyToWorld(const MOBJ* obj, int32_t x, int32_t y, int32_t z);
void ObjectBodyToWorldByHeading(const MOBJ* obj, int32_t x, int32_t y, int32_t z);
// The same in floating point with the offset in eighths of a unit.
void ObjectOffsetToWorld(const MOBJ* obj, int32_t x, int32_t y, int32_t z);
void ObjectOffsetToWorldByHeading(const MOBJ* obj, int32_t x, int32_t y, int32_t z);
// The float routines for the camera's viewed object.
void ViewPointFromObjectOffset(int32_t x, int32_t y, int32_t z);
void ViewPointFromObjectOffsetByHeading(int32_t x, int32_t y, int32_t z);

// Approximate horizontal distance in world units from the camera point.
int32_t ZonePointViewDistance(int32_t ewOffset, int32_t nsOffset, uint8_t ewZone, uint8_t nsZone);
