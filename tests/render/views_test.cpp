// View modes and eye position: the eye update in the cockpit and outside views with its
// derived fields, and the view-direction bytes.
#include <cstring>

#include "tests/render/view_fixture.h"

namespace {

struct EyeUpdate : ViewFixture {
    static void ExpectEye(uint32_t x, int32_t altitude, uint32_t z, uint8_t zoneX, uint8_t zoneZ, const char *what)
    {
        EXPECT_EQ((uint32_t)g_viewCore.eyeEwOffset, x) << what;
        EXPECT_EQ(g_viewCore.eyeAltitude, altitude) << what;
        EXPECT_EQ((uint32_t)g_viewCore.eyeNsOffset, z) << what;
        EXPECT_EQ(g_viewCore.eyeEwZone, zoneX) << what;
        EXPECT_EQ(g_viewCore.eyeNsZone, zoneZ) << what;
    }
};

TEST_F(EyeUpdate, CockpitEyeOffsetsByType)
{
    // Level and facing north, an offset (x, y, z) lands at 64 times itself: 2.14 rows >> 8.
    CameraSelectors.outsideView = 0;
    struct Case { uint16_t type; int32_t up, forward; };
    const Case cases[] = {{0x000A, 2, 0}, {0x0201, 8, 36}, {0x0202, 10, 40}, {0x0203, 15, 72},
                          {0x0204, 10, 64}, {0x0400, 10, 64}};
    for (const Case &c : cases) {
        g_viewCore.viewedObject = Place(0, c.type, 0x1000000, 50000, 0x2000000, 0, 0, 0);
        ViewEyeUpdate();
        ExpectEye(0x1000000, 50000 + 64 * c.up, 0x2000000 + 64 * c.forward, 10, 5, "type");
        EXPECT_EQ(g_viewParams.eyeXUnscaled, 0x1000000u);
    }
    // Turned a quarter east (heading 21,600), forward is +x.
    g_viewCore.viewedObject = Place(0, 0x0203, 0x1000000, 50000, 0x2000000, 0, 21600, 0);
    ViewEyeUpdate();
    ExpectEye(0x1000000 + 64 * 72, 50000 + 64 * 15, 0x2000000, 10, 5, "east");
}

TEST_F(EyeUpdate, CockpitEyeRoundsUpTheLastBitAcrossAZoneBorder)
{
    CameraSelectors.outsideView = 0;
    MOBJ *obj = Place(0, 0x0203, 0x5A000000 - 100, 50000, 30, 0, 0, 0, 15, 3);
    g_viewCore.viewedObject = obj;
    // A matrix whose products leave bit 7 set: x and z round up, the altitude does not.
    const int32_t m[9] = {0, 0, 70, 0, 0, 2, 0, 0, -170};
    std::memcpy(obj->orientation, m, sizeof m);
    // x: 70 x 72 = 5,040 -> 19 r 176 -> 20; y: 2 x 72 = 144 -> 0 r 144, not rounded; z:
    // -170 x 72 = -12,240 -> -48 r 48 -> -48, which crosses the zone's south edge.
    ViewEyeUpdate();
    ExpectEye(0x5A000000 - 100 + 20, 50000, 30 - 48 + 0x5A000000, 15, 2, "south edge");
    obj->positionX = 0x5A000000 - 10;
    ViewEyeUpdate();
    ExpectEye(10, 50000, 30 - 48 + 0x5A000000, 0, 2, "east edge");
    // A negative product with bit 7 set: -5 x 72 = -360 -> -2 r 152 -> -1.
    const int32_t n[9] = {0, 0, -5, 0, 0, 0, 0, 0, 0};
    std::memcpy(obj->orientation, n, sizeof n);
    obj->positionX = 1000;
    ViewEyeUpdate();
    EXPECT_EQ(g_viewCore.eyeEwOffset, 1000 - 1);
}

TEST_F(EyeUpdate, DerivedFieldsAndValidity)
{
    CameraSelectors.outsideView = -1;
    ViewEyeUpdate();
    EXPECT_EQ(g_viewParams.eyeValid, 0) << "an all-zero eye is not valid";

    CameraPointRecordRec &c = CameraPointRecord;
    c.zoneX = 10;
    c.zoneZ = 5;
    c.x = 0x12C45678;
    c.xUnscaled = 0x12C40000;
    c.z = 0x00723456;
    c.altitude = -0x1234;
    c.altitudeHigh = -1;
    ViewEyeUpdate();
    ExpectEye(0x12C45678, -0x1234, 0x00723456, 10, 5, "camera point");
    const ViewParams &v = g_viewParams;
    EXPECT_EQ(v.eyeXUnscaled, 0x12C40000u);
    EXPECT_EQ(v.eyeAltitudeHigh, -1);
    EXPECT_EQ(v.eyeGlobalX, (0x12C45678 >> 8) + 10 * 0x5A0000);
    EXPECT_EQ(v.eyeGlobalZ, (0x00723456 >> 8) + 5 * 0x5A0000);
    EXPECT_EQ(v.eyeZoneColumnX, 0x12C45678 >> 22);
    EXPECT_EQ(v.eyeColumnX, 10 * 360 + (0x12C45678 >> 22));
    EXPECT_EQ(v.eyeZoneColumnZ, 1);
    EXPECT_EQ(v.eyeColumnZ, 5 * 360 + 1);
    EXPECT_EQ(v.eyeCellOffsetX, -(0x12C45678 & 0x3FFFFF));
    EXPECT_EQ(v.eyeCellOffsetZ, -0x323456);
    EXPECT_EQ(v.eyeNegAltitude, 0x1234);
    EXPECT_EQ(v.eyeNegAltitude8, 0x12);
    EXPECT_EQ(v.eyeValid, 1);

    // A camera point with z fraction and z zone 0 leaves the eye where it was; the previous
    // eye is kept either way.
    c.z = 0;
    c.zoneZ = 0;
    c.x = 5;
    ViewEyeUpdate();
    ExpectEye(0x12C45678, -0x1234, 0x00723456, 10, 5, "unset camera point");
    EXPECT_EQ(ViewEyePrevious.x, 0x12C45678u);
    EXPECT_EQ(ViewEyePrevious.altitude, -0x1234);

    // In slew mode the eye is the editor's slew camera.
    EditorSlewMode = 1;
    EditSlewCameraPosition = {3, 6, 0x100, 0x40000000, 900};
    ViewEyeUpdate();
    ExpectEye(0x100, 900, 0x40000000, 3, 6, "slew camera");
    EXPECT_EQ(v.eyeXUnscaled, 0x100u);
    EXPECT_EQ(ViewEyePrevious.zoneX, 10);
}

TEST(ViewSectorFlags, ByPitchAndRoll)
{
    struct Case { int32_t p, r; uint8_t steep, lookDown, band, upright; };
    // LookDown keeps its value on the steep path: each case starts from the one above.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1},         {800, 0, 0, 0, 0, 1},      {801, 0, 0, 0, 1, 1},
        {2400, 0, 0, 0, 1, 1},      {2401, 0, 0, 0, 2, 1},     {3920, 0, 0, 0, 2, 1},
        {3921, 0, 1, 0, 3, 1},      {14400, 7200, 1, 0, 3, 1}, {14401, 0, 0, 1, 2, 0},
        {20000, 0, 0, 1, 2, 0},     {5000, 0, 1, 1, 3, 1},     {25600, 0, 0, 1, 0, 1},
        {25601, 0, 0, 0, 0, 1},     {28799, 21599, 0, 0, 0, 0}, {21600, 7199, 0, 1, 2, 1},
        {7199, 7200, 1, 1, 3, 0},   {7200, 21599, 1, 1, 3, 1},
    };
    ViewSectorBytesRec saved = ViewSectorBytes;
    ViewSectorBytes = {};
    for (const Case &c : cases) {
        ViewSectorFlags(c.p, c.r);
        EXPECT_EQ(ViewSectorBytes.LookUpSteep, c.steep) << c.p << " " << c.r;
        EXPECT_EQ(ViewSectorBytes.LookDown, c.lookDown) << c.p << " " << c.r;
        EXPECT_EQ(ViewSectorBytes.SkyBand, c.band) << c.p << " " << c.r;
        EXPECT_EQ(ViewSectorBytes.ViewUpright, c.upright) << c.p << " " << c.r;
    }
    ViewSectorBytes = saved;
}

}  // namespace
