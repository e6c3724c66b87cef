// The MFD displays on the software path: display lists and their keys, page cycling, the
// clearing of a display, and the information pages drawn into 128 x 128 software textures
// with a block font (every character but the blank a solid cell).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cockpit/keycommand.h"
#include "cockpit/mfd.h"
#include "cockpit/panel.h"
#include "cockpit/radar.h"
#include "core/framestate.h"
#include "core/keylatches.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "gfx/bmfont.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/softtex.h"
#include "gfx/texslot.h"
#include "mission/mission.h"
#include "sim/mobj.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "cockpit/hudsights.h"
#include "cockpit/readouts.h"
#include "tests/cockpit/nav_image.h"
#include "tests/support/objtable_fixture.h"

namespace {

constexpr int N = 128;
constexpr uint8_t kGreen = 2, kRed = 4, kUntouched = 0x55;
enum : int { F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42 };

class MfdTest : public ObjectTableFixture {
protected:
    std::vector<uint8_t> pixels[6];
    SoftwareTextureRecord records[6]{};
    uint8_t savedFont[BMFONT_A_BYTES];
    uint8_t savedDriver = g_driverSwitch.currentDriver;
    DriverVect savedVect = g_driverVect;
    MOBJ *obj = nullptr;
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        g_driverVect = DriverVect{};
        g_driverSwitch.currentDriver = DRIVER_SOFTWARE;
        for (int i = 0; i < 6; ++i) {
            pixels[i].assign(N * N, kUntouched);
            records[i].rowLength = N;
            records[i].size = N;
            records[i].pixels = pixels[i].data();
            SoftwareTextureRecordSet(TEXLIB_OBJECTS, 200 + i, &records[i]);
        }
        // The block font: every glyph a full 4 x 6 cell, the blank empty.
        std::memcpy(savedFont, BitmapFonts.a, sizeof savedFont);
        std::memset(BitmapFonts.a, 0, sizeof BitmapFonts.a);
        for (int ch = 0; ch < 256; ++ch) {
            const uint16_t off = ch == ' ' ? 520 : 512;
            std::memcpy(BitmapFonts.a + 2 * ch, &off, 2);
        }
        std::memset(BitmapFonts.a + 512, 0xF0, 6);
        G2dTextState.Draw2dViaDriver = 0;
        G2dTextState.backgroundIndex = 0xFF;
        G2dTextState.shadow = 0;
        FlightBits |= FLIGHT_BIT_RUNNING;
        g_simConfig.kvAvionics = 1;
        PendingDisplayKey = 0;
        KeyModifierLatches = KeyModifierLatchState{};
        obj = Aircraft(0, 0x203);
        g_viewCore.viewedObject = obj;
        TargetObject = nullptr;
        Kind(3);
    }
    void TearDown() override
    {
        for (int i = 0; i < 6; ++i) SoftwareTextureRecordSet(TEXLIB_OBJECTS, 200 + i, nullptr);
        std::memcpy(BitmapFonts.a, savedFont, sizeof savedFont);
        ScreenRowTableFill(nullptr, 0, 0);
        g_viewCore.viewedObject = nullptr;
        TargetObject = nullptr;
        FlightBits &= (uint8_t)~FLIGHT_BIT_RUNNING;
        g_simConfig.kvAvionics = 0;
        g_driverSwitch.currentDriver = savedDriver;
        g_driverVect = savedVect;
        SimClock.halves = 0;
        SimClock.simTimeMs = 0;
        ObjectTableFixture::TearDown();
    }
    static void Kind(int kind)
    {
        CockpitKind = (uint8_t)kind;
        PanelSelectDisplayList();
        PanelSelectLayout();
    }
    static MfdDisplayEntry *Entry(int key)
    {
        for (MfdDisplayEntry *e = MfdCurrentList(); e->key != MFD_END; ++e)
            if (e->key == key) return e;
        return nullptr;
    }
    static void Press(int key)
    {
        PendingDisplayKey = (uint8_t)key;
        MfdDisplaysDraw();
    }
    // Aims the 2D target at texture 200 + i for a page handler called directly.
    void Target(int i)
    {
        ASSERT_EQ(MfdPageDrawSoftware((uint32_t)(200 + i) | MFD_TEXTURE_ROWTABLE), 0);
        G2dTextState.textRowTop = 0;
        G2dTextState.textRowBottom = N - 1;
        G2dTextState.font = 0;
        MfdPage = MfdPageRect{0, 0, 127, 127};
    }
    uint8_t At(int i, int x, int y) const { return pixels[i][(size_t)y * N + (size_t)x]; }
    // Pixels of a colour in the rectangle x0..x1, y0..y1 of texture 200 + i.
    int Count(int i, int x0, int y0, int x1, int y1, uint8_t colour) const
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += At(i, x, y) == colour;
        return n;
    }
    int Ink(int i, int x0, int y0, int x1, int y1) const
    {
        return (x1 - x0 + 1) * (y1 - y0 + 1) - Count(i, x0, y0, x1, y1, kUntouched);
    }
};

TEST_F(MfdTest, KeysSelectThenCycleTheirDisplay)
{
    // Kind 3: the first F6 only selects display 6, the second shows the next page.
    SelectedDisplayId = 9;
    MfdDisplayEntry *f6 = Entry(F6);
    const int start = f6->cycle->index;
    Press(F6);
    EXPECT_EQ(SelectedDisplayId, 6);
    EXPECT_EQ(f6->cycle->index, start);
    Press(F6);
    EXPECT_EQ(f6->cycle->index, (start + 1) % 6);
    EXPECT_EQ(PendingDisplayKey, 0);

    // Kind 1: F8 is the second key of the F6 display (id 9).
    Kind(1);
    SelectedDisplayId = 6;
    PageCycleRecord *f6Cycle = Entry(F6)->cycle;
    const int k1 = f6Cycle->index;
    Press(F8);
    EXPECT_EQ(SelectedDisplayId, 9);
    EXPECT_EQ(f6Cycle->index, k1);
    Press(F8);
    EXPECT_EQ(f6Cycle->index, (k1 + 1) % 6);

    // Past page 3 the cycle wraps to page 7.
    f6Cycle->index = 5;
    ASSERT_EQ(f6Cycle->pairs[10], 3);
    Press(F6);
    EXPECT_EQ(f6Cycle->index, 0);
    EXPECT_EQ(f6Cycle->pairs[0], 7);
}

TEST_F(MfdTest, AModifierLatchMakesF5MatchNoDisplay)
{
    Kind(1);
    SelectedDisplayId = 7;
    PageCycleRecord *f5 = Entry(F5)->cycle;
    const int start = f5->index;
    KeyModifierLatches.ctrl = 1;
    KeyCommand(F5);
    EXPECT_EQ(PendingDisplayKey, F5 | 0x80);
    MfdDisplaysDraw();
    EXPECT_EQ(f5->index, start);
    KeyModifierLatches.ctrl = 0;
    KeyCommand(F5);
    MfdDisplaysDraw();
    EXPECT_EQ(f5->index, (start + 1) % 6);
}

TEST_F(MfdTest, AKindWithoutARowUsesTheFirstRowOfEachTable)
{
    Kind(7);
    EXPECT_EQ(MfdCurrentList(), DisplayListTable[0].list);
    EXPECT_EQ(PanelLayoutWord(314), 10);  // the kind-2 layout, first of its table
    EXPECT_EQ(PanelLayoutWord(192), 98);
    Kind(4);
    EXPECT_EQ(PanelLayoutWord(310), -9);
    EXPECT_EQ(PanelLayoutWord(202), 67);
}

TEST_F(MfdTest, APageChangeClearsTheDisplayAndKvAvionicsGatesTheOwnPage)
{
    // Kind 3's F7 display is texture 201; page 10 (index 3) draws its brown title.
    MfdDisplayEntry *f7 = Entry(F7);
    for (int kv : {0, 1}) {
        g_simConfig.kvAvionics = kv;
        pixels[1].assign(N * N, kUntouched);
        f7->cycle->index = 3;
        f7->lastPage = -1;
        MfdDisplaysDraw();
        // The background fills all but the right column.
        EXPECT_EQ(At(1, 126, 100), MFD_BACKGROUND_INDEX);
        EXPECT_EQ(At(1, 127, 100), kUntouched);
        EXPECT_EQ(Count(1, 0, 3, 126, 8, MFD_BACKGROUND_INDEX) < 127 * 6, kv == 1) << kv;
    }
    // A missing software texture skips the display; the others are still drawn.
    SoftwareTextureRecordSet(TEXLIB_OBJECTS, 201, nullptr);
    pixels[1].assign(N * N, kUntouched);
    pixels[2].assign(N * N, kUntouched);
    MfdDisplaysDraw();
    EXPECT_EQ(Ink(1, 0, 0, 127, 127), 0);
    EXPECT_GT(Ink(2, 0, 0, 127, 127), 0);
}

TEST_F(MfdTest, TheFlightInfoPageDrawsItsTitleAndColonsOnRequestAndKeepsItsZeros)
{
    SimClock.timeOfDaySeconds = 3600 + 2 * 60 + 3;  // 01:02:03
    struct Case {
        int8_t titles, nav;
    };
    for (Case c : {Case{0, -1}, Case{1, 0}}) {
        PageTitleRedraw = c.titles;
        NavRedraw = c.nav;
        pixels[0].assign(N * N, kUntouched);
        Target(0);
        PageFlightInfo();
        // "     FLIGHT INFO   " at (2, 3): its letters from cell 5, in green.
        EXPECT_EQ(Ink(0, 2, 3, 2 + 19 * 4 - 1, 8) > 0, c.titles > 0) << (int)c.titles;
        if (c.titles > 0) {
            EXPECT_EQ(At(0, 2 + 5 * 4, 3), kGreen);
        }
        // The clock: two digits with zeros at cells 0 and 4, 12 and 16, 24 and 28 of (26, 42);
        // the colons at cells 8 and 20 only while the navigation redraw is not negative.
        for (int cell : {0, 4, 12, 16, 24, 28}) EXPECT_EQ(At(0, 26 + cell, 42), kGreen) << cell;
        for (int cell : {8, 20}) EXPECT_EQ(Ink(0, 26 + cell, 42, 26 + cell + 3, 47) > 0, c.nav >= 0) << cell;
        // The heading keeps its zeros (three cells from 30); the altitude of an aircraft on the
        // ground blanks the zeros ahead of its last digit.
        for (int cell : {0, 4, 8}) EXPECT_EQ(At(0, 30 + cell, 28), kGreen) << cell;
        EXPECT_EQ(Ink(0, 34, 14, 34 + 4 * 4 - 1, 19), 0);
    }
    PageTitleRedraw = 0;
    NavRedraw = 0;
}

TEST_F(MfdTest, TheClsIlsPageShowsItsRedTitleAlwaysAndItsSignsByTheValues)
{
    struct Case {
        int8_t titles;
        int32_t verticalSpeed, aoa;
        int32_t climb;
    };
    for (Case c : {Case{0, -120, -3, -50}, Case{1, 120, 4, 50}}) {
        PageTitleRedraw = c.titles;
        LandingAid.range = 5;
        LandingAid.verticalSpeed = c.verticalSpeed;
        LandingAid.aoa = c.aoa;
        obj->velocity[1] = c.climb;
        pixels[0].assign(N * N, kUntouched);
        Target(0);
        PageClsIls();
        // "      CLS-ILS      " at (2, 3) in red, whatever the title request.
        EXPECT_EQ(At(0, 2 + 6 * 4, 3), kRed);
        EXPECT_EQ(Count(0, 2, 3, 2 + 19 * 4 - 1, 8, kGreen), 0);
        // The labels only on the request: "RNG" at (3, 14), "VRT" at (3, 21), "AOA" at (3, 28).
        for (int y : {14, 21, 28}) EXPECT_EQ(Ink(0, 3, y, 3 + 3 * 4 - 1, y + 5) > 0, c.titles > 0) << y;
        // The range keeps its zeros: cells 7, 11 and 17 of (11, 14), clear of the label.
        for (int cell : {7, 11, 17}) EXPECT_EQ(At(0, 11 + cell, 14), kGreen) << cell;
        EXPECT_EQ(Ink(0, 11, 14, 11 + 6, 19) > 0, c.titles > 0);
        // The vertical speed keeps its four zeros-led digits at (24, 21); the minus at (20, 21)
        // follows the vertical velocity, the one at (20, 28) the angle of attack's sign.
        for (int cell : {0, 4, 8, 12}) EXPECT_EQ(At(0, 24 + cell, 21), kGreen) << cell;
        EXPECT_EQ(At(0, 20, 21) == kGreen, c.climb < 0);
        EXPECT_EQ(At(0, 20, 28) == kGreen, c.aoa < 0);
        for (int cell : {0, 4}) EXPECT_EQ(At(0, 24 + cell, 28), kGreen) << cell;
    }
    PageTitleRedraw = 0;
    obj->velocity[1] = 0;
    LandingAid = LandingAidRec{};
}

TEST_F(MfdTest, TheSelectedWeaponLineShowsReadyOrNoneOncePerRequest)
{
    obj->selectedWeaponClass = 0x10;
    struct Case {
        int16_t rounds;
        uint8_t colour;
    };
    for (Case c : {Case{0, kRed}, Case{100, kGreen}}) {
        obj->gunRounds = c.rounds;
        pixels[0].assign(N * N, kUntouched);
        Target(0);
        MfdPageRequests.weaponLine = 1;
        PageThrustFuelGear();
        // Layout +108 is (14, 30): the name "  GUN" from cell 2, the state word from cell 11.
        EXPECT_EQ(At(0, 14 + 8, 31), c.colour) << c.rounds;
        EXPECT_EQ(At(0, 14 + 12 * 4, 31), c.colour) << c.rounds;
        EXPECT_EQ(MfdPageRequests.weaponLine, 0);
        pixels[0].assign(N * N, kUntouched);
        PageThrustFuelGear();
        EXPECT_EQ(Ink(0, 14, 30, 14 + 18 * 4, 35), 0) << "drawn again without a request";
    }
}

TEST_F(MfdTest, TheGearLampBlinksRedOnceASecondAboveTheGearSpeed)
{
    obj->parts[PART_GEAR].state = PART_STATE_DOWN;
    obj->airspeed = 2000;  // 363 knots
    MfdPageRequests.gear = 0;
    for (int halves : {0, 1, 2, 3, 4}) {
        SimClock.halves = halves;
        pixels[0].assign(N * N, kUntouched);
        Target(0);
        PageThrustFuelGear();
        // Layout +88 is (3, 80): " DOWN " from cell 1.
        EXPECT_EQ(At(0, 3 + 4, 81), (halves & 2) ? kRed : kGreen) << halves;
    }
    // Below the speed the lamp waits for its request.
    obj->airspeed = 500;
    SimClock.halves = 2;
    pixels[0].assign(N * N, kUntouched);
    Target(0);
    PageThrustFuelGear();
    EXPECT_EQ(At(0, 3 + 4, 81), kUntouched);
}

TEST_F(MfdTest, FuelGaugesStayInsideTheirRectangle)
{
    Kind(2);
    const int32_t capacity = FuelLimitOf(0x203);
    ASSERT_GT(capacity, 0);
    // Kind 2's gauge 1 is (98, 44, 101, 72): columns 98..100 filled from the bottom.
    for (int32_t fuel : {capacity * 256 * 10, capacity * 256 / 2}) {
        obj->fuel = fuel;
        pixels[0].assign(N * N, kUntouched);
        Target(0);
        PageGauges();
        EXPECT_EQ(Ink(0, 0, 0, 127, 127), 3 * 29) << fuel;
        EXPECT_EQ(Ink(0, 98, 44, 100, 72), 3 * 29);
        EXPECT_EQ(At(0, 99, 72), kGreen);
        EXPECT_EQ(At(0, 99, 45) == kGreen, fuel > capacity * 256);
    }
    pixels[0].assign(N * N, kUntouched);
    Target(0);
    MfdFuelGauge(192, 5000 * 256, 0, 40, 200, 40, kGreen);
    EXPECT_EQ(Ink(0, 0, 0, 127, 127), 0);
}

TEST_F(MfdTest, TheTargetBlockRevealsItsLinesInStages)
{
    MOBJ *t = Aircraft(3, 0x210);
    t->Flags5 = FLAGS5_RADAR_SEEN;
    TargetObject = t;
    SimClock.simTimeMs = 10000;
    struct Case {
        int32_t lockedMs;
        bool name, altitude, speed, heading;
    };
    // The radar sets the reveal time one second after the lock.
    for (Case c : {Case{600, true, false, false, false}, Case{1000, true, true, true, true}}) {
        TargetRevealTime = SimClock.simTimeMs - c.lockedMs + 1000;
        pixels[0].assign(N * N, kUntouched);
        Target(0);
        PageAirTarget();
        EXPECT_EQ(Ink(0, 3, 55, 34, 60) > 0, c.name) << c.lockedMs;
        EXPECT_EQ(Ink(0, 27, 62, 38, 67) > 0, c.altitude) << c.lockedMs;
        EXPECT_EQ(Ink(0, 27, 69, 38, 74) > 0, c.speed) << c.lockedMs;
        EXPECT_EQ(Ink(0, 27, 76, 38, 81) > 0, c.heading) << c.lockedMs;
    }
    // Without a target: "NONE" in red, and the reveal time restarts.
    TargetObject = nullptr;
    pixels[0].assign(N * N, kUntouched);
    Target(0);
    PageAirTarget();
    EXPECT_EQ(At(0, 44, 15), kRed);
    EXPECT_EQ(TargetRevealTime, SimClock.simTimeMs);
}

TEST_F(MfdTest, TheNavigationPageShowsFeetUpToAMileQuarterThenTenthsOfMiles)
{
    // The world units north that lie the given feet away from the viewed object at 0, 0.
    auto unitsFor = [](int32_t feet) {
        int32_t z = 0, got = 0;
        while (got < feet) {
            ReadoutWorkPoint = ReadoutWorkPointRec{0, 0, ++z};
            GroundDistance(&got);
        }
        return z;
    };
    struct Case {
        int32_t feet;
        bool miles;
    };
    for (Case c : {Case{1000, false}, Case{2000, true}}) {
        NavPointRecord p{};
        p.number = 1;
        p.kind = 2;
        p.reference = NAV_REF_FIXED;
        p.a = unitsFor(c.feet) * 256;
        NavImage image;
        image.Build({p}, {"HOME"});
        NavFirstLine = NavSelected = 0;
        NavRedraw = 1;
        pixels[0].assign(N * N, kUntouched);
        Target(0);
        PageNavInfo();
        // Line 0: the name row 15 and the figures on row 22; "ft" or "nm" at 46 either way.
        EXPECT_GT(Ink(0, 12, 15, 27, 20), 0) << "the name";
        EXPECT_GT(Ink(0, 46, 22, 53, 27), 0);
        // Feet: four digits from 29 ("1000"); tenths: "  0" from 27, the point at 38, "3" at 42.
        EXPECT_EQ(At(0, 29, 23) != kUntouched, !c.miles) << c.feet;
        EXPECT_EQ(At(0, 42, 23) != kUntouched, true) << c.feet;
        EXPECT_EQ(NavRedraw, 0);
    }
}

TEST_F(MfdTest, ASoftwareTextureTooSmallForItsSizeGetsNoTarget)
{
    records[0].rowLength = 64;  // fewer bytes a row than the size says
    EXPECT_EQ(MfdPageDrawSoftware(200), 1);
    records[0].pixels = nullptr;
    records[0].rowLength = N;
    EXPECT_EQ(MfdPageDrawSoftware(200), 1);
}

}  // namespace
