// Map view markers: the heading sectors, the generated symbol shapes, which objects get a
// symbol, and the bounded line copy.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "cockpit/hudopts.h"
#include "cockpit/mapview.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/viewparams.h"
#include "mission/misnobj.h"
#include "tests/support/objtable_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Filled by PutFake on each pixel put and emptied by the fixture before a test. As a set it counts
// a pixel drawn twice once, and it holds no colour.
Pixels g_pixels;
int PutFake(int x, int y)
{
    g_pixels.insert({x, y});
    return 0;
}

// Expands a span list into pixels. Each span is three bytes: row, first column and count. Row and
// column are signed offsets, so 0xFD, 0x00, 0x01 gives the one pixel (0, -3). A row byte of 0x80
// ends the list, so -128 can't be used as a row.
Pixels SpanPixels(const uint8_t *spans)
{
    Pixels p;
    for (int i = 0; spans[i] != 0x80; i += 3)
        for (int k = 0; k < spans[i + 2]; k++) p.insert({(int8_t)spans[i + 1] + k, (int8_t)spans[i]});
    return p;
}

// Moved so that the smallest x and y are 0.
Pixels Normalised(const Pixels &p)
{
    int mx = 1000, my = 1000;
    // The start value of 1000 only has to exceed the smallest coordinate of the shape. An empty
    // set skips both loops and comes back empty.
    for (auto [x, y] : p) mx = std::min(mx, x), my = std::min(my, y);
    Pixels out;
    for (auto [x, y] : p) out.insert({x - mx, y - my});
    return out;
}

// Turned clockwise on the screen by quarter turns.
Pixels Turned(const Pixels &p, int quarters)
{
    Pixels out;
    for (auto [x, y] : p) {
        int a = x, b = y;
        for (int q = 0; q < quarters; q++) {
            const int t = a;
            // Maps (a, b) to (-b, a). With y growing downwards this is clockwise: the arrow's tip
            // (0, -3), pointing up, goes to (3, 0), pointing right.
            a = -b, b = t;
        }
        out.insert({a, b});
    }
    return Normalised(out);
}

TEST(MapView, HeadingSectors)
{
    struct Case { int32_t heading; int aircraft, vehicle; };
    // A full turn is 28800, and sectors count up as the heading falls. Aircraft have 16 sectors of
    // 1800 and vehicles 8 of 3600, each centred on its heading: 27900 is 900 short of a full turn,
    // which is already aircraft sector 1 but still vehicle sector 0. At the other edge 900 still
    // belongs to sector 0, while 1000 falls in 15.
    const Case cases[] = {{0, 0, 0}, {900, 0, 0}, {27900, 1, 0}, {26100, 2, 1}, {21600, 4, 2},
                          {14400, 8, 4}, {3600, 14, 7}, {28799, 0, 0}, {1000, 15, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(MapAircraftSector(c.heading), c.aircraft) << c.heading;
        EXPECT_EQ(MapVehicleSector(c.heading), c.vehicle) << c.heading;
    }
}

TEST(MapView, GeneratedShapesAreSectorZeroTurned)
{
    const Pixels arrow = {{0, -3}, {0, -2}, {0, -1}, {0, 0}, {-1, 1}, {0, 1}, {1, 1},
                          {-1, 2}, {0, 2}, {1, 2}, {-2, 3}, {2, 3}};
    EXPECT_EQ(SpanPixels(MapShapeSpans(MAP_SHAPES_AIRCRAFT_SMALL, 0)), arrow);
    Pixels doubled;
    // Each small pixel becomes a 2 by 2 block, so (0, -3) covers x 0 to 1 and y -6 to -5.
    for (auto [x, y] : arrow)
        for (int k = 0; k < 4; k++) doubled.insert({2 * x + (k & 1), 2 * y + (k >> 1)});
    EXPECT_EQ(Normalised(SpanPixels(MapShapeSpans(MAP_SHAPES_AIRCRAFT_LARGE, 0))), Normalised(doubled));
    struct Case { int set, quarter; };
    // The second number is how many sectors make a quarter turn: 4 of the 16 for aircraft, 2 of
    // the 8 for vehicles.
    for (const Case &c : {Case{MAP_SHAPES_AIRCRAFT_SMALL, 4}, Case{MAP_SHAPES_AIRCRAFT_LARGE, 4},
                          Case{MAP_SHAPES_VEHICLE_SMALL, 2}, Case{MAP_SHAPES_VEHICLE_LARGE, 2}}) {
        const Pixels zero = Normalised(SpanPixels(MapShapeSpans(c.set, 0)));
        for (int q = 1; q <= 3; q++)
            EXPECT_EQ(Normalised(SpanPixels(MapShapeSpans(c.set, q * c.quarter))), Turned(zero, q)) << c.set << " " << q;
        // The turns between are of the same size.
        for (int s = 1; s < 4 * c.quarter; s++) {
            // Slanted shapes can't match sector 0 pixel for pixel, so only their pixel count is
            // held to within half of its count.
            const size_t n = SpanPixels(MapShapeSpans(c.set, s)).size();
            EXPECT_NEAR((double)n, (double)zero.size(), zero.size() * 0.5) << c.set << " " << s;
        }
    }
}

TEST(MapView, CopyLineStopsAtAReturnAndAlwaysEnds)
{
    struct Case { const char *src; int limit; const char *want; };
    const Case cases[] = {{"PILOT\rNEXT", 15, "PILOT"}, {"LONGER NAME", 6, "LONGER"}, {"", 15, ""}, {"AB", 0, ""}};
    for (const Case &c : cases) {
        char dst[20];
        // The filler makes a write beyond the terminator visible. The limit excludes the
        // terminator, so a limit of 0 still writes one byte.
        std::memset(dst, 'x', sizeof dst);
        const size_t n = std::strlen(c.want);
        EXPECT_EQ(MapCopyLine(c.src, dst, c.limit), (int)n);
        EXPECT_STREQ(dst, c.want);
        EXPECT_EQ(dst[n + 1], 'x') << "nothing written past the copy and its 0";
    }
}

class MapMarkersTest : public ObjectTableFixture {
protected:
    DriverVect savedVect;
    ViewParams savedParams;
    G2dClipRect savedClip;
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        // These globals are shared with the other tests in the program, so they are copied before
        // being changed and put back in TearDown.
        savedVect = g_driverVect;
        savedParams = g_viewParams;
        savedClip = g_g2dClip;
        g_driverVect.PixelPut = PutFake;
        g_driverVect.LfbLock = [] { return 0; };
        g_driverVect.LfbUnlock = [] { return 0; };
        g_driverVect.ColorRgbToPixel = nullptr;
        StaticObjectListClear();
        // Looking straight down from 0x100000 units over world (0x600000, 0x600000), north up.
        const int32_t down[9] = {16384, 0, 0, 0, 0, 16384, 0, -16384, 0};
        std::memcpy(g_viewCore.viewMatrix, down, sizeof down);
        g_viewCore.eyeAltitude = 0x100000;
        g_viewParams.eyeGlobalX = g_viewParams.eyeGlobalZ = 0x600000;
        g_viewParams.width = 800, g_viewParams.height = 600, g_viewParams.left = 0, g_viewParams.top = 0;
        g_viewParams.aspect = 0xC000;
        g_g2dClip = {0, 799, 0, 599};
        MapViewFlags.mapView = 1;
        g_pixels.clear();
    }
    void TearDown() override
    {
        MapViewFlags.mapView = 0;
        g_driverVect = savedVect;
        g_viewParams = savedParams;
        g_g2dClip = savedClip;
        ObjectTableFixture::TearDown();
    }
    MOBJ *At(int slot, uint32_t type, int16_t speed)
    {
        MOBJ *obj = Aircraft(slot, type);
        obj->zoneX = obj->zoneZ = 1;
        // Positions are in 1/256 units within a zone, and zone 1 starts at 0x5A0000. The object
        // therefore stands 200 units from the eye's ground point on both axes, near the middle of
        // the view.
        obj->positionX = obj->positionZ = (uint32_t)(0x600000 - 0x5A0000 + 200) << 8;
        obj->speed = speed;
        return obj;
    }
};

TEST_F(MapMarkersTest, MovingObjectsAndStandingVehiclesGetASymbol)
{
    MapViewMarkersDraw();
    EXPECT_TRUE(g_pixels.empty());
    MOBJ *parked = At(2, 0x0203, 0);
    // Set before the first draw, so that speed is all that differs between the parked and the
    // moving case.
    parked->Flags1 |= FLAGS1_ON_RADAR;
    MapViewMarkersDraw();
    EXPECT_TRUE(g_pixels.empty()) << "a parked aircraft";
    parked->speed = 200;
    MapViewMarkersDraw();
    EXPECT_FALSE(g_pixels.empty()) << "the same aircraft moving";
    EXPECT_EQ(parked->mapViewCache[0], 0);
    // Takes the aircraft out of the drawing, so that pixels found next can only come from the
    // vehicle.
    parked->Flags0 = 0;
    g_pixels.clear();
    At(3, 0x0401, 0);
    MapViewMarkersDraw();
    EXPECT_FALSE(g_pixels.empty()) << "a standing vehicle";
    // Off in the other views.
    MapViewFlags.mapView = 0;
    g_pixels.clear();
    MapViewMarkersDraw();
    EXPECT_TRUE(g_pixels.empty());
}

}  // namespace
