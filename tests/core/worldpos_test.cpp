// World coordinates: zone conversions, wraps, feet, the east-west scale and body offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fixmat.h"
#include "core/mobjfields.h"
#include "core/viewcore.h"
#include "core/worldpos.h"

namespace {

// At 3,600,000 mas a degree, 180 degrees is 648,000,000, so a full signed longitude fits an
// int32_t.
constexpr int32_t kMasPerDegree = 3600000;

// The buffer starts zeroed, so a field a test does not set reads as 0. The pointer from get() is
// good only while this record lives.
struct ObjectRecord {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kMobjSize, 0);
    MOBJ* get() { return reinterpret_cast<MOBJ*>(bytes.data()); }
};

// The values are stored as given, with no wrap, so a test can put an object a few units from a
// zone's edge. The zone comes before its offset here, while ZoneToWorld and the scale updates take
// the offset first.
void PlaceObject(MOBJ* obj, uint8_t ewZone, int32_t ew, int32_t alt, uint8_t nsZone, int32_t ns)
{
    MobjSet<uint8_t>(obj, kMobjEwZone, ewZone);
    MobjSet<int32_t>(obj, kMobjEwOffset, ew);
    MobjSet<int32_t>(obj, kMobjAltitude, alt);
    MobjSet<uint8_t>(obj, kMobjNsZone, nsZone);
    MobjSet<int32_t>(obj, kMobjNsOffset, ns);
}

// Restores the shared words every test may change.
class WorldPosTest : public ::testing::Test {
protected:
    // Copied when the fixture is constructed, before the test body runs. Putting it back also
    // drops a viewedObject pointer to a test's local record, which is gone by the time TearDown
    // runs.
    ViewCoreParams savedView = g_viewCore;
    void TearDown() override
    {
        g_viewCore = savedView;
        WideAreaViewSwitch = 0;
        EditorSlewMode = 0;
        EyeHeightAboveGround = 0;
        // The scale lives in g_eastWestScale as well as g_viewCore, so restoring the view block is
        // not enough. Offset 0 of latitude zone 4 is the equator, which gives a scale of 1.0.
        EastWestScaleUpdateNoBlend(0, 4);
    }
};

}  // namespace

TEST_F(WorldPosTest, IntegerConvertersAtTheAxisOrigins)
{
    // A zone is 22.5 degrees, or 1,509,949,440 offset units (2^26 a degree). Latitude counts from
    // the south pole, so 45 N is (45 + 90) / 22.5 = zone 6; longitude counts east from 0, so -1
    // wraps into zone 15. There it is rounded down to a whole hundredth of an arc-second, 186.4
    // units below the zone's end.
    struct Case {
        bool latitude;
        int32_t mas;
        uint8_t zone;
        int32_t offset;
    } cases[] = {
        {true, -324000000, 0, 0},        {true, 0, 4, 0},
        {true, 45 * kMasPerDegree, 6, 0}, {false, 0, 0, 0},
        {false, -1, 15, 1509949253},     {false, 648000000, 8, 0},
        {false, -648000000, 8, 0},       {false, 22 * kMasPerDegree + 1800000, 1, 0},
    };
    for (const Case& c : cases) {
        ZoneOffset z = c.latitude ? LatitudeToZone(c.mas) : LongitudeToZone(c.mas);
        EXPECT_EQ(z.zone, c.zone) << c.mas;
        EXPECT_EQ(z.offset, c.offset) << c.mas;
        EXPECT_EQ(z.offsetHigh, static_cast<uint32_t>(c.offset) >> 16);
    }
    float f;
    // Both +180 and -180 degrees go in as zone 8; coming back, zone 8 reads as the west value.
    ZoneToLongitudeF(8, 0, &f);
    EXPECT_EQ(f, -648000000.0f);
    double d;
    ZoneToLongitudeD(15, 1509949253, &d);
    EXPECT_NEAR(d, -10.03, 0.01);  // the integer path keeps whole hundredths only
    ZoneToLatitudeD(4, 0, &d);
    EXPECT_EQ(d, 0.0);
}

TEST_F(WorldPosTest, DegreesMinutesSecondsRecords)
{
    // Each half is a flag, degrees, minutes, seconds and hundredths, latitude first. Flag 1 means
    // north in the first half and west in the second. West is taken from 360 degrees: 360 -
    // 122.51275 = 237.48725, which is zone 10 plus 12.48725 degrees, or 838,005,161.98 units, cut
    // to 838,005,161.
    LatLongRecord rec = {1, 37, 48, 40, 60, 1, 122, 30, 45, 90};
    ZoneOffset ew, ns;
    LatLongRecordToZone(&rec, &ew, &ns);
    EXPECT_EQ(ns.zone, 5);
    EXPECT_EQ(ns.offset, 1027522458);
    EXPECT_EQ(ew.zone, 10);
    EXPECT_EQ(ew.offset, 838005161);

    // Zero degrees west must come out as zone 0, not as a full turn, which would be zone 16.
    ZoneOffset zeroWest = LongitudeDmsToZone(1, 0, 0, 0, 0);
    EXPECT_EQ(zeroWest.zone, 0);
    EXPECT_EQ(zeroWest.offset, 0);
    ZoneOffset south = LatitudeDmsToZone(0, 90, 0, 0, 0);
    EXPECT_EQ(south.zone, 0);
    EXPECT_EQ(south.offset, 0);

    EXPECT_EQ(DmsToCentiArcsec(37, 48, 40, 60), 13612060);
    EXPECT_EQ(DmsToMilliArcsec(37, 48, 40, 60), 136120600);
    // An angle unit is 45 arc-seconds, so a full turn is 28,800 units and 90 degrees is 324,000 /
    // 45 = 7,200.
    EXPECT_EQ(DmsToAngleUnits(90, 0, 0, 0), 7200);  // exact multiples of 45" are not lost
    EXPECT_EQ(DmsToAngleUnits(1, 0, 0, 0), 80);
    // Division rounds toward minus infinity: a hundredth below zero is already unit -1, where
    // truncation would give 0.
    EXPECT_EQ(DmsToAngleUnits(0, 0, 0, -1), -1);
    EXPECT_EQ(DmsToAngleUnits(0, 0, 45, 0), 1);
    EXPECT_EQ(DmsToAngleUnits(0, 0, 44, 99), 0);
    EXPECT_EQ(DmsToAngleUnits(359, 59, 59, 99), 28799);

    // Back to parts: the record's latitude and the magnitude of its west longitude.
    DmsParts lat = ZoneToLatitudeCentiArcsec(ns.offset, ns.zone);
    EXPECT_EQ(lat.degrees, 37);
    EXPECT_EQ(lat.minutes, 48);
    EXPECT_EQ(lat.seconds, 40);
    EXPECT_EQ(lat.hundredths, 59);  // the offset was rounded down on the way in
    DmsParts lon = ZoneToLongitudeCentiArcsec(ew.offset, ew.zone);
    EXPECT_EQ(lon.degrees, 122);
    EXPECT_EQ(lon.minutes, 30);
    EXPECT_EQ(lon.seconds, 45);
    EXPECT_EQ(lon.hundredths, 91);  // west: 129,600,000 minus a value rounded down
}

// Latitude has zones 0 to 7, and 90 N would be (90 + 90) / 22.5 = zone 8, so the upper end is
// excluded. Longitude accepts both ends because both name zone 8.
TEST_F(WorldPosTest, RangeTestsRefuseNinetyNorth)
{
    EXPECT_TRUE(LongitudeMasInRange(648000000));
    EXPECT_TRUE(LongitudeMasInRange(-648000000));
    EXPECT_FALSE(LongitudeMasInRange(648000001));
    EXPECT_FALSE(LongitudeMasInRange(-648000001));
    EXPECT_TRUE(LatitudeMasInRange(-324000000));
    EXPECT_TRUE(LatitudeMasInRange(323999999));
    EXPECT_FALSE(LatitudeMasInRange(324000000));
    EXPECT_FALSE(LatitudeMasInRange(-324000001));
}

TEST_F(WorldPosTest, FloatConvertersAndZoneEdges)
{
    uint8_t zone;
    int32_t offset;
    MilliArcsecToZone(0.0, &zone, &offset);
    EXPECT_EQ(zone, 0);
    EXPECT_EQ(offset, 0);
    MilliArcsecToZone(81000000.0, &zone, &offset);
    EXPECT_EQ(zone, 1);
    EXPECT_EQ(offset, 0);
    LongitudeDegToZone(-180.0, &zone, &offset);
    EXPECT_EQ(zone, 8);
    EXPECT_EQ(offset, 0);
    LatitudeDegToZone(0.0, &zone, &offset);
    EXPECT_EQ(zone, 4);
    EXPECT_EQ(offset, 0);
    // A float near 1,296,000,000 (a full turn in mas) has steps of over 100, so adding the turn in
    // single precision would lose the -1 and land on zone 16. The expected offset needs the sum in
    // a wider type.
    float mas = -1.0f;
    LongitudeMasToZone(&mas, &zone, &offset);
    EXPECT_EQ(zone, 15);
    EXPECT_EQ(offset, 1509949421);  // one thousandth below the zone's end, rounded
    // Wild values are held off the conversion to a zone byte.
    MilliArcsecToZone(1e30, &zone, &offset);
    EXPECT_EQ(zone, 255);
}

TEST_F(WorldPosTest, RoundTripsAroundTheStartAirports)
{
    // latUnits is the latitude in 45-second display units, 80 to the degree: 37.6 x 80 = 3,008.
    struct Airport {
        double lat, lon;  // degrees, west negative
        uint8_t nsZone, ewZone;
        int32_t latUnits;
    } airports[] = {{37.6, -122.4, 5, 10, 3008}, {38.9, -120.0, 5, 10, 3112}};
    for (const Airport& a : airports) {
        // Steps of 0.125 are exact in binary, so the loop reaches +0.25 and runs five times. The
        // whole half-degree square stays inside one zone on each axis, which the zone checks below
        // rely on.
        for (double dLat = -0.25; dLat <= 0.25; dLat += 0.125) {
            for (double dLon = -0.25; dLon <= 0.25; dLon += 0.125) {
                double lat = a.lat + dLat, lon = a.lon + dLon;
                uint8_t nsZone, ewZone;
                int32_t ns, ew;
                LatitudeDegToZone(lat, &nsZone, &ns);
                LongitudeDegToZone(lon, &ewZone, &ew);
                ASSERT_EQ(nsZone, a.nsZone);
                ASSERT_EQ(ewZone, a.ewZone);
                double latBack, lonBack;
                ZoneToLatitudeD(nsZone, ns, &latBack);
                ZoneToLongitudeD(ewZone, ew, &lonBack);
                // One mas is about 18.64 offset units, so rounding to the nearest unit costs at
                // most some 0.027 mas.
                ASSERT_NEAR(latBack, lat * kMasPerDegree, 0.05);
                ASSERT_NEAR(lonBack, lon * kMasPerDegree, 0.05);

                // The integer path agrees to a hundredth of an arc-second.
                int32_t latMas = static_cast<int32_t>(std::lround(lat * kMasPerDegree));
                int32_t lonMas = static_cast<int32_t>(std::lround(lon * kMasPerDegree));
                ZoneOffset zi = LatitudeToZone(latMas);
                ASSERT_EQ(zi.zone, nsZone);
                // Dropping to whole hundredths loses up to 10 mas, or 186.4 units; 190 leaves a
                // little room for rounding.
                ASSERT_NEAR(zi.offset, ns, 190);
                ZoneOffset ei = LongitudeToZone(lonMas);
                ASSERT_EQ(ei.zone, ewZone);
                ASSERT_NEAR(ei.offset, ew, 190);

                // World coordinates keep 2^18 units a degree.
                float wLat, wLon;
                WorldToLatitudeF(ZoneToWorld(ns, nsZone), &wLat);
                WorldToLongitudeF(ZoneToWorld(ew, ewZone), &wLon);
                // A world unit is 3,600,000 / 2^18 = 13.7 mas, and a float holding the longitude
                // here, about 440 million, has steps of 32; 64 covers both losses.
                ASSERT_NEAR(wLat, lat * kMasPerDegree, 64.0);
                ASSERT_NEAR(wLon, lon * kMasPerDegree, 64.0);
            }
        }
        uint8_t zone;
        int32_t ns;
        LatitudeDegToZone(a.lat, &zone, &ns);
        EXPECT_EQ(ZoneToLatitudeDisplay(ns, zone), a.latUnits);
        // The display call just above fills these shared parts, so they must be read before
        // another display conversion.
        EXPECT_EQ(g_latLongDisplayParts.degrees, static_cast<int>(a.lat));
    }
    // 37.6 N is 37 36' 00.00"; 122.4 W folds to a magnitude of 122 24'.
    uint8_t zone;
    int32_t off;
    LongitudeDegToZone(-122.4, &zone, &off);
    EXPECT_EQ(ZoneToLongitudeDisplay(off, zone), 9792);
    EXPECT_EQ(g_latLongDisplayParts.degrees, 122);
    EXPECT_EQ(g_latLongDisplayParts.minutes, 24);
    EXPECT_LE(g_latLongDisplayParts.secondsHundredths, 1);  // within the offset's rounding
}

TEST_F(WorldPosTest, DisplayRoundsHalfUnitsUp)
{
    // The offset for 22.50" is 419,430.4, cut to 419,430, which is just under the half. The + 1 in
    // the check below lifts it over.
    ZoneOffset half = LatitudeDmsToZone(1, 0, 0, 22, 50);   // 22.5" is half a unit
    ZoneOffset below = LatitudeDmsToZone(1, 0, 0, 22, 48);
    EXPECT_EQ(ZoneToLatitudeDisplay(half.offset + 1, half.zone), 1);
    EXPECT_EQ(ZoneToLatitudeDisplay(below.offset, below.zone), 0);
}

TEST_F(WorldPosTest, ZoneWrapsOnBothAxes)
{
    int32_t off;
    uint8_t zone;
    WrapZoneEastWestC(0, -1, &off, &zone);
    EXPECT_EQ(off, 1509949439);
    EXPECT_EQ(zone, 15);
    // The north-south axis wraps like a ring of 8 zones: a step south of the pole gives the top of
    // zone 7, with no folding back.
    WrapZoneNorthSouthC(0, -1, &off, &zone);
    EXPECT_EQ(off, 1509949439);
    EXPECT_EQ(zone, 7);
    WrapZoneEastWestC(15, 1509949440, &off, &zone);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(zone, 0);
    WrapZoneNorthSouthC(7, 1509949440, &off, &zone);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(zone, 0);
    WrapZoneEastWestC(3, 1234, &off, &zone);
    EXPECT_EQ(off, 1234);
    EXPECT_EQ(zone, 3);
    WrapZoneEastWestC(3, 1509949440 + 5, &off, &zone);
    EXPECT_EQ(off, 5);
    EXPECT_EQ(zone, 4);
    // A world coordinate is the zone times 0x5A0000 plus the offset divided by 256, rounded down.
    EXPECT_EQ(ZoneToWorld(1509949439, 15), 15 * 0x5A0000 + 0x59FFFF);
    // An offset outside its zone is accepted and carries its sign: -256 is one world unit below
    // the start of zone 1.
    EXPECT_EQ(ZoneToWorld(-256, 1), 0x5A0000 - 1);
}

TEST_F(WorldPosTest, FeetAndUnits)
{
    EXPECT_EQ(FeetToUnits(1000), 183757);
    // Both directions round down, so a trip through units can lose a foot.
    EXPECT_EQ(UnitsToFeet(183757), 999);
    EXPECT_EQ(FeetToUnits(-1), -184);
    EXPECT_EQ(FeetToUnits(0), 0);
    EXPECT_EQ(UnitsToFeet(FeetToUnits(55570)), 55569);
    EXPECT_EQ(ClampToWorldMax(10211329), 10211328);
    EXPECT_EQ(ClampToWorldMax(10211328), 10211328);
    // The clamp has an upper limit only; negative values pass unchanged.
    EXPECT_EQ(ClampToWorldMax(-5000000), -5000000);
}

TEST_F(WorldPosTest, EastWestScaleByLatitudeAndHeight)
{
    // The scale is the cosine of the latitude in 16.16 form, so north and south match. At 89
    // degrees the cosine would give about 1,144, but the scale is held at 4,096 (1/16), which
    // keeps its inverse to 16.0.
    struct Case {
        int32_t latDeg;
        uint32_t scale, inverse;
    } cases[] = {{0, 65536, 65536}, {60, 32768, 131072}, {-60, 32768, 131072}, {89, 4096, 1048576}};
    for (const Case& c : cases) {
        ZoneOffset z = LatitudeToZone(c.latDeg * kMasPerDegree);
        EastWestScaleUpdateNoBlend(z.offset, z.zone);
        EXPECT_EQ(g_eastWestScale.scale, c.scale) << c.latDeg;
        EXPECT_EQ(g_eastWestScale.inverse, c.inverse) << c.latDeg;
        EXPECT_EQ(g_eastWestScale.scaleCopy, c.scale);
        EXPECT_EQ(g_eastWestScale.inverseCopy, c.inverse);
        EXPECT_EQ(g_eastWestScale.scale8, c.scale >> 8);
        EXPECT_EQ(g_eastWestScale.inverse8, c.inverse >> 8);
        EXPECT_FLOAT_EQ(g_viewCore.ewScaleF, c.scale / 65536.0f);
        EXPECT_FLOAT_EQ(g_viewCore.ewScaleInverseF, c.inverse / 65536.0f);
    }

    ZoneOffset z60 = LatitudeToZone(60 * kMasPerDegree);
    // The blend weight is (height - 551,168) / 128, held between 0 and 65,536. At 60 degrees the
    // scale moves from 32,768 toward 49,152, so a weight of 32,768 gives 32,768 + 16,384 / 2 =
    // 40,960.
    struct Blend {
        uint8_t wide;
        int32_t height;
        uint32_t scale;
    } blends[] = {
        {0, 100000000, 32768},             // switch off: no blend
        {1, 551168, 32768},                // about 3,000 feet: the blend starts
        {1, 551168 + 128 * 32768, 40960},  // half way toward (s + 1.0) / 2
        {1, 551168 + 128 * 65536, 49152},  // complete
        {1, 2000000000, 49152},
    };
    for (const Blend& b : blends) {
        WideAreaViewSwitch = b.wide;
        EyeHeightAboveGround = b.height;
        EastWestScaleUpdate(z60.offset, z60.zone);
        EXPECT_EQ(g_eastWestScale.scale, b.scale) << b.height;
        // The inverse follows the blended scale, not the cosine. The dividend 2^32 needs 64 bits.
        EXPECT_EQ(g_eastWestScale.inverse, (uint64_t{1} << 32) / b.scale);
    }
    // The plain update ignores the switch.
    EastWestScaleUpdateNoBlend(z60.offset, z60.zone);
    EXPECT_EQ(g_eastWestScale.scale, 32768u);
}

TEST_F(WorldPosTest, BodyOffsetsFixedPoint)
{
    ObjectRecord obj;
    ObjectSetOrientation(obj.get(), 0, 0, 0);
    PlaceObject(obj.get(), 10, 1000000, 50000, 5, 2000000);
    // The offsets are right, up and forward in the object's own axes; with no rotation they add
    // straight to east, altitude and north.
    ObjectBodyToWorld(obj.get(), 1000, -300, 7000);
    EXPECT_EQ(g_bodyPointWorld.flatEwOffset, 1001000);
    EXPECT_EQ(g_bodyPointWorld.ewOffset, 1001000);
    EXPECT_EQ(g_bodyPointWorld.ewZone, 10);
    EXPECT_EQ(g_bodyPointWorld.altitude, 49700);
    EXPECT_EQ(g_bodyPointWorld.nsOffset, 2007000);
    EXPECT_EQ(g_bodyPointWorld.nsZone, 5);

    // At 60 degrees an east-west step covers twice the offset; the flat field keeps it.
    ZoneOffset z60 = LatitudeToZone(60 * kMasPerDegree);
    EastWestScaleUpdateNoBlend(z60.offset, z60.zone);
    ObjectBodyToWorld(obj.get(), 1000, 0, 0);
    EXPECT_EQ(g_bodyPointWorld.flatEwOffset, 1001000);
    EXPECT_EQ(g_bodyPointWorld.ewOffset, 1002000);
    // Back to a scale of 1.0, or the 100-unit step west below would count as 200.
    EastWestScaleUpdateNoBlend(0, 4);

    // Facing heading 7,200 (toward -x), forward is west; a step across zone 0 wraps.
    ObjectSetOrientation(obj.get(), 0, 7200, 0);
    PlaceObject(obj.get(), 0, 10, 0, 7, 1509949430);
    ObjectBodyToWorld(obj.get(), 0, 0, 100);
    EXPECT_EQ(g_bodyPointWorld.ewZone, 15);
    // 10 - 100 = -90, which borrows a zone: zone 0 becomes 15.
    EXPECT_EQ(g_bodyPointWorld.ewOffset, 1509949440 - 90);
    EXPECT_EQ(g_bodyPointWorld.nsOffset, 1509949430);
    ObjectBodyToWorld(obj.get(), 20, 0, 0);  // right is north here: across the last zone
    EXPECT_EQ(g_bodyPointWorld.nsZone, 0);
    EXPECT_EQ(g_bodyPointWorld.nsOffset, 10);

    // The heading-only form ignores pitch and roll.
    ObjectSetOrientation(obj.get(), 3000, 7200, 2000);
    // The heading-only form reads this field, so it has to be set apart from the orientation.
    MobjSet<int16_t>(obj.get(), kMobjHeading, 7200);
    ObjectBodyToWorldByHeading(obj.get(), 0, 0, 100);
    EXPECT_EQ(g_bodyPointWorld.ewOffset, 1509949440 - 90);
    // With the pitch applied, a forward step of 100 would have changed the altitude.
    EXPECT_EQ(g_bodyPointWorld.altitude, 0);
}

TEST_F(WorldPosTest, BodyOffsetsFloatAndSlewMode)
{
    ObjectRecord obj;
    ObjectSetOrientation(obj.get(), 0, 0, 0);
    PlaceObject(obj.get(), 2, 5000, 100, 4, 6000);
    // These forms take eighths of a unit: 8000, 800 and -80 move the point by 1000, 100 and -10.
    ObjectOffsetToWorld(obj.get(), 8000, 800, -80);
    EXPECT_EQ(g_bodyPointWorld.flatEwOffset, 6000);
    EXPECT_EQ(g_bodyPointWorld.ewOffset, 6000);
    EXPECT_EQ(g_bodyPointWorld.altitude, 200);
    EXPECT_EQ(g_bodyPointWorld.nsOffset, 5990);

    // Only the heading field changes; the orientation stays at zero. That is why the full form
    // below still steps north (6001) while the heading form steps west (4999).
    MobjSet<int16_t>(obj.get(), kMobjHeading, 7200);
    ObjectOffsetToWorldByHeading(obj.get(), 0, 0, 800);
    EXPECT_EQ(g_bodyPointWorld.ewOffset, 4900);
    EXPECT_EQ(g_bodyPointWorld.nsOffset, 6000);

    g_viewCore.viewedObject = obj.get();
    ViewPointFromObjectOffset(0, 0, 8);
    EXPECT_EQ(g_bodyPointWorld.nsOffset, 6001);
    ViewPointFromObjectOffsetByHeading(0, 0, 8);
    EXPECT_EQ(g_bodyPointWorld.ewOffset, 4999);

    // In slew mode both calls must leave the last point alone. Otherwise the second, whose right
    // is north at this heading, would set the east-west offset to 5000 instead of the 4999 kept
    // here.
    BodyPointWorld before = g_bodyPointWorld;
    EditorSlewMode = 1;
    ObjectOffsetToWorld(obj.get(), 80000, 0, 0);
    ObjectOffsetToWorldByHeading(obj.get(), 80000, 0, 0);
    EXPECT_EQ(g_bodyPointWorld.ewOffset, before.ewOffset);
    EXPECT_EQ(g_bodyPointWorld.flatEwOffset, before.flatEwOffset);
}

TEST_F(WorldPosTest, ViewDistanceFromTheCameraPoint)
{
    g_viewCore.cameraPointWorldX = ZoneToWorld(0, 3);
    g_viewCore.cameraPointWorldZ = ZoneToWorld(0, 5);
    // Offsets shifted left by 8 are whole world units from the camera. The distance is the longer
    // leg plus half the shorter, and it expects the scale of 1.0 that TearDown leaves.
    EXPECT_EQ(ZonePointViewDistance(300 << 8, 400 << 8, 3, 5), 550);  // (2 x 400 + 300) / 2
    ViewScaleSet(32768, 131072);  // half-length east-west steps
    // The scale halves the 600 east-west units to 300, and the sign of the north-south leg is
    // dropped, so the result matches the case above.
    EXPECT_EQ(ZonePointViewDistance(600 << 8, -(400 << 8), 3, 5), 550);
}
