// The head-up display's sights over the object-table fixture with an 800 x 600 memory target:
// the seeker's lock table, its lock call, parking and window loss, the gun's SHOOT test, the
// range texts and range rate, the reticle against its quarter table, the aspect lookup, the
// ground lines and the Maverick decision, the CCIP gate, timing and fall run, the landing aid
// and the pod variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/disptables.h"
#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/hudsights.h"
#include "cockpit/keycommand.h"
#include "cockpit/mfd.h"
#include "cockpit/panel.h"
#include "cockpit/radar.h"
#include "cockpit/readouts.h"
#include "core/clockfactor.h"
#include "core/framestate.h"
#include "core/scaledtables.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/clip.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/imgformat.h"
#include "gfx/simdrawbytes.h"
#include "gfx/viewparams.h"
#include "mission/missionimage.h"
#include "render/scene.h"
#include "render/worldrender.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/pod.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/stepsvc.h"
#include "sound/sound.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/world_fake.h"

namespace {

constexpr int W = 800, H = 600;
std::vector<uint8_t> g_px(W *H);
std::vector<std::string> g_texts;

int PutPixel(int x, int y)
{
    if (x >= 0 && x < W && y >= 0 && y < H) g_px[(size_t)y * W + x] = G2dTextState.colour2d ? 1 : 2;
    return 0;
}
void PutLine(int x1, int y1, int x2, int y2)
{
    const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int i = 0; i <= n; i++) PutPixel(x1 + (n ? (x2 - x1) * i / n : 0), y1 + (n ? (y2 - y1) * i / n : 0));
}
void PutText(int, int, int, const char *text, const uint8_t *) { g_texts.emplace_back(text); }
uint32_t RgbToPixel(const uint8_t *rgb) { return (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2] | 1; }
int NoLock(void) { return 0; }
int g_lockCalls;
void CountLockCall(void) { g_lockCalls++; }

class HudSightsTest : public ObjectTableFixture {
protected:
    MOBJ *player = nullptr, *target = nullptr;
    HudStateRec savedHud = HudState;
    uint8_t savedMode = g_displayMode.current;
    uint8_t savedDriver = g_driverSwitch.currentDriver;
    ScreenMetricsRec savedMetrics = ScreenMetrics;
    EastWestScale savedScale = g_eastWestScale;
    SimClockState savedClock = SimClock;
    int32_t savedFactor = FrameFactor16;
    FrameScaledTables savedFrameTables = g_frameScaledTables;
    WorldScaleTables savedWorldTables = g_worldScaleTables;
    // The bomb's fall constants the CCIP run uses.
    static void FallConstants(void)
    {
        g_frameScaledTables.smoothedFactor = 65536;
        SimScaledConstantsInit();
        FrameScaledTablesUpdate();
        DetailTablesScale();
    }
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        g_driverVect = DriverVect{};
        g_driverVect.PixelPut = PutPixel;
        g_driverVect.G2dLineDraw = PutLine;
        g_driverVect.G2dTextDraw = PutText;
        g_driverVect.ColorRgbToPixel = RgbToPixel;
        g_driverVect.LfbLock = g_driverVect.LfbUnlock = NoLock;
        ScreenPixelFormat = IMG_RGB_565;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        g_displayMode.current = 1;
        SelectDisplayModeTable();
        g_g2dClip = {0, W, 0, H - 1};
        g_lineClip = {W - 1, 0, H - 1, 0};
        G2dTextState.windowOriginX = G2dTextState.windowOriginY = 0;
        G2dTextState.textRowTop = 0, G2dTextState.textRowBottom = H;
        g_viewParams.width = W, g_viewParams.height = H, g_viewParams.left = 0, g_viewParams.top = 0;
        g_viewParams.aspect = (H << 16) / W;
        g_viewParams.screenCentreX = 400, g_viewParams.screenCentreY = 299;
        ScreenMetrics.width = W, ScreenMetrics.height = H;
        std::memset(g_viewCore.viewMatrix, 0, sizeof g_viewCore.viewMatrix);
        g_viewCore.viewMatrix[0] = g_viewCore.viewMatrix[4] = g_viewCore.viewMatrix[8] = 16384;
        g_viewCore.eyeEwOffset = 0x1000000, g_viewCore.eyeNsOffset = 0x1000000;
        g_viewCore.eyeAltitude = 0x1000 << 8;
        g_eastWestScale.scale = g_eastWestScale.inverse = 65536;
        player = Aircraft(0, 0x203);
        target = Aircraft(1, 0x203);
        for (MOBJ *o : {player, target}) {
            for (int i : {0, 4, 8}) o->orientation[i] = 16384;
            o->worldX = 0x1000000, o->worldZ = 0x1000000, o->worldAltitude = 0x1000;
            o->altitude = 0x1000 << 8;
        }
        target->worldZ += 20000;
        g_viewCore.viewedObject = player;
        player->target = TargetOfSlot(1);
        RadarTarget.object = target;
        TargetObject = target;
        HudSightsReset();
        HudState.mode = HUD_MODE_ATA;
        HudState.shadow = 0;
        HudBoresight = HudBoresightRec{};
        HudNav = HudNavRec{};
        TargetPodMode = 0;
        CameraSelectors.outsideView = 0;
        SimPaused = 0;
        FrameFactor16 = 65536;
        SimClock.simTimeMs = 0, SimClock.simSeconds = 0, SimClock.halves = 1, SimClock.cueDeadline = 1000;
        CockpitWarningBits[0] = CockpitWarningBits[1] = 0;
        g_lockCalls = 0;
        HudLockCallHook = CountLockCall;
        HudColourUpdate();
        Clear();
    }
    void TearDown() override
    {
        HudLockCallHook = RadioGotlock;
        HudSightsReset();
        RadarTarget.object = nullptr;
        TargetObject = nullptr;
        g_viewCore.viewedObject = nullptr;
        g_viewCore.eyeEwOffset = g_viewCore.eyeNsOffset = g_viewCore.eyeAltitude = 0;
        g_driverVect = DriverVect{};
        ScreenPixelFormat = -1;
        g_driverSwitch.currentDriver = savedDriver;
        ScreenMetrics = savedMetrics;
        g_eastWestScale = savedScale;
        SimClock = savedClock;
        FrameFactor16 = savedFactor;
        g_frameScaledTables = savedFrameTables;
        g_worldScaleTables = savedWorldTables;
        HudState = savedHud;
        TargetPodMode = 0;
        PodZoomStep = 0;
        CockpitWarningBits[0] = CockpitWarningBits[1] = 0;
        g_displayMode.current = savedMode;
        SelectDisplayModeTable();
        ObjectTableFixture::TearDown();
    }
    static void Clear(void)
    {
        std::fill(g_px.begin(), g_px.end(), 0);
        g_texts.clear();
    }
    static int Drawn(void) { return (int)std::count_if(g_px.begin(), g_px.end(), [](uint8_t v) { return v != 0; }); }
    static uint8_t Px(int x, int y) { return g_px[(size_t)y * W + x]; }
    // Something drawn within a pixel of (x, y) (the fake's lines round their steps).
    static bool Near(int x, int y)
    {
        int n = 0;
        for (int j = -1; j <= 1; j++)
            for (int i = -1; i <= 1; i++) n += Px(x + i, y + j) != 0;
        return n > 0;
    }
    static bool Said(const std::string &t)
    {
        return std::find(g_texts.begin(), g_texts.end(), t) != g_texts.end();
    }
    // A seeker at (x, y) pixels with the target drawn at (tx, ty) last frame.
    static void SeekerAt(int x, int y, int tx, int ty)
    {
        HudSeeker.x = x * 256, HudSeeker.y = y * 256;
        HudDesignator.targetX = tx, HudDesignator.targetY = ty;
    }
    void Sidewinder(void)
    {
        player->selectedWeaponClass = 0x20;
        player->aim9Count = 2;
    }
};

// ---- Seeker ----------------------------------------------------------------------------------

TEST_F(HudSightsTest, SeekerLockTable)
{
    // The frame time is held at 0 so the seeker does not slew; a 320-pixel-wide screen jumps
    // only within 2 pixels, so 5 and 6 pixels stay where they are.
    FrameFactor16 = 0;
    ScreenMetrics.width = 320;
    Sidewinder();
    struct Case {
        int offset;
        int32_t feet, rate;
        uint8_t lock, shape;
        bool locked;
    };
    const Case cases[] = {
        {5, 20000, 0, HUD_LOCK_IN_RANGE, 1, true},
        {6, 20000, 0, HUD_LOCK_NONE, 0, false},
        {0, 26400, 0, HUD_LOCK_NONE, 1, true},      // "S/W " at its maximum range: not in range
        {0, 26399, -500, HUD_LOCK_IN_RANGE, 1, true},
        {0, 20000, -501, HUD_LOCK_SHOOT, 1, true},  // closing faster than 500
    };
    for (const Case &c : cases) {
        HudSightsReset();
        HudState.mode = HUD_MODE_ATA;
        HudSeeker.flags = 0;
        player->Flags1 = 0;
        HudState.lockState = HUD_LOCK_NONE;
        SeekerAt(400 + c.offset, 300, 400, 300);
        HudTargetRange.feet = HudTargetRange.previousFeet = c.feet;
        HudTargetRange.rate = c.rate;
        HudMissileSeekerUpdate();
        EXPECT_EQ(HudState.lockState, c.lock) << c.offset << " " << c.feet;
        EXPECT_EQ(HudSeeker.shape, c.shape) << c.offset << " " << c.feet;
        EXPECT_EQ((player->Flags1 & FLAGS1_SEEKER_LOCKED) != 0, c.locked) << c.offset << " " << c.feet;
        EXPECT_NEAR(HudSeeker.x, (400 + c.offset) * 256, 1) << "no slew at a frame time of 0";
    }
    // The shoot state draws the warning cross inside the large diamond.
    SimClock.simTimeMs = 0x80;
    Clear();
    HudSeekerDraw();
    EXPECT_TRUE(Near(400, 300)) << "the cross's centre";
    EXPECT_EQ(Px(400, 300 - 18), 1) << "the large diamond's top";
}

TEST_F(HudSightsTest, SeekerLockCallAtMostEveryEightSeconds)
{
    Sidewinder();
    HudTargetRange.feet = HudTargetRange.previousFeet = 10000;
    // Each second the seeker comes back onto the target from far away: each return enters the
    // in-range state again, but the call plays at seconds 0 and 8 only.
    for (int second = 0; second <= 9; second++) {
        SimClock.simSeconds = second;
        SeekerAt(400, 300, 400, 300);
        HudMissileSeekerUpdate();
        EXPECT_EQ(HudState.lockState, HUD_LOCK_IN_RANGE);
        EXPECT_TRUE(CockpitWarningBits[0] & COCKPIT_WARN_IN_RANGE);
        SeekerAt(300, 250, 460, 340);
        HudMissileSeekerUpdate();
        EXPECT_EQ(HudState.lockState, HUD_LOCK_NONE);
    }
    EXPECT_EQ(g_lockCalls, 2);
}

TEST_F(HudSightsTest, SeekerParksOnTheGunAndLosesTheLockOutsideTheLargeWindow)
{
    Sidewinder();
    HudTargetRange.feet = 10000;
    SeekerAt(400, 300, 400, 300);
    HudMissileSeekerUpdate();
    ASSERT_TRUE(player->Flags1 & FLAGS1_SEEKER_LOCKED);
    // Selecting the gun parks it, with the lost cue.
    player->selectedWeaponClass = 0x10;
    HudMissileSeekerUpdate();
    EXPECT_EQ(HudSeeker.x, -1);
    EXPECT_EQ(HudState.lockState, HUD_LOCK_NONE);
    EXPECT_FALSE(player->Flags1 & FLAGS1_SEEKER_LOCKED);
    EXPECT_TRUE(CockpitWarningBits[0] & COCKPIT_WARN_LOST);
    // Out of the large window (x 252..548 at 800 x 600): lost, but it does not restart from
    // the centre.
    Sidewinder();
    SeekerAt(400, 300, 400, 300);
    HudMissileSeekerUpdate();
    ASSERT_EQ(HudState.lockState, HUD_LOCK_IN_RANGE);
    CockpitWarningBits[0] = 0;
    SeekerAt(600, 300, 700, 300);
    HudMissileSeekerUpdate();
    EXPECT_EQ(HudState.lockState, HUD_LOCK_NONE);
    EXPECT_TRUE(CockpitWarningBits[0] & COCKPIT_WARN_LOST);
    EXPECT_GT(HudSeeker.x, 600 * 256) << "it keeps following the target";
}

TEST_F(HudSightsTest, GunShootNeedsFourThousandFeetAndEightPixels)
{
    player->selectedWeaponClass = 0x10;
    HudBoresight.screenX = 400, HudBoresight.screenY = 300;
    struct Case {
        int dx, dy;
        int32_t feet;
        bool shoot;
    };
    const Case cases[] = {{8, 8, 4000, true}, {9, 0, 4000, false}, {0, -9, 4000, false}, {0, 0, 4001, false}};
    for (const Case &c : cases) {
        HudState.lockState = HUD_LOCK_NONE;
        HudDesignator.targetX = 400 + c.dx, HudDesignator.targetY = 300 + c.dy;
        HudTargetRange.feet = c.feet;
        HudAirDesignatorDraw();
        EXPECT_EQ(HudState.lockState, c.shoot ? HUD_LOCK_IN_RANGE : HUD_LOCK_NONE) << c.dx << " " << c.dy << " " << c.feet;
    }
}

TEST_F(HudSightsTest, AirDesignatorBoxFormsAndItsWindow)
{
    Sidewinder();
    // Ahead: hostile (sides differ) is the bare square, friendly adds the diagonals through
    // the centre.
    target->Flags0 |= FLAGS0_SIDE;
    int sx = 0, sy = 0;
    ASSERT_TRUE(HudProjectWorld(target->worldX, target->worldAltitude, target->worldZ, &sx, &sy));
    HudDesignationDraw();
    EXPECT_EQ(HudDesignator.targetX, sx);
    EXPECT_NE(Px(sx - 16, sy - 14), 0);
    EXPECT_FALSE(Near(sx, sy)) << "hostile: no diagonals";
    target->Flags0 &= (uint8_t)~FLAGS0_SIDE;
    Clear();
    HudDesignationDraw();
    EXPECT_TRUE(Near(sx, sy)) << "friendly: the diagonals";
    // Far up and to the left: pushed into the window's corner (x 272, y 156 shrunk by half the
    // half extents), with the corner marked.
    target->worldX -= 40000;
    target->worldAltitude += 30000;
    Clear();
    HudDesignationDraw();
    EXPECT_EQ(HudDesignator.targetX, 272 + 8);
    EXPECT_EQ(HudDesignator.targetY, 156 + 7);
    EXPECT_NE(Px(272 + 8 + 1, 156 + 7 + 1), 0) << "the corner's big pixel";
    // Without a weapon the seeker is parked instead.
    player->selectedWeaponClass = 0;
    HudSeeker.x = 100 * 256;
    HudDesignationDraw();
    EXPECT_EQ(HudSeeker.x, -1);
}

TEST_F(HudSightsTest, WeaponKeysCycleTheArmedWeapons)
{
    // Enter: the armed air-to-air weapons, the empty AIM-120 skipped, then the gun.
    player->aim9Count = 2, player->aim54Count = 1, player->gunRounds = 100;
    player->selectedWeaponClass = 0;
    struct Step {
        int airToAir, step;
        uint8_t cls, mode;
    };
    const Step steps[] = {
        {1, 1, 0x20, HUD_MODE_ATA}, {1, 1, 0x40, HUD_MODE_ATA}, {1, 1, 0x10, HUD_MODE_LCOS},
        {1, 1, 0x20, HUD_MODE_ATA}, {1, -1, 0x10, HUD_MODE_LCOS},
        {0, 1, 0x10, HUD_MODE_LCOS},  // no air-to-ground store: nothing changes
    };
    for (const Step &st : steps) {
        HudWeaponCycle(st.airToAir, st.step);
        EXPECT_EQ(player->selectedWeaponClass, st.cls);
        EXPECT_EQ(HudState.mode, st.mode);
    }
    player->mk82Count = 4;
    HudWeaponCycle(0, 1);
    EXPECT_EQ(player->selectedWeaponClass, 0x90);
    EXPECT_EQ(HudState.mode, HUD_MODE_CCIP);
    // The target keys' requests are served by the radar scan (tests/cockpit/radar_test.cpp).
}

// ---- Range, closure and circles ----------------------------------------------------------------

TEST_F(HudSightsTest, RangeTextsArcAndClosure)
{
    struct Text {
        bool air;
        int32_t feet, hundredths;
        const char *value, *unit;
    };
    const Text texts[] = {
        {true, 2640, 50, " 0.50", "NM"}, {true, 150, 2, " 150", "FT"},
        {false, 1583, 29, "1583", "FT"}, {false, 1584, 30, " 0.3", "NM"},
    };
    for (const Text &t : texts) {
        const HudRangeTexts r = t.air ? HudAirRangeText(t.feet, t.hundredths) : HudGroundRangeText(t.feet, t.hundredths);
        EXPECT_STREQ(r.value, t.value) << t.feet;
        EXPECT_STREQ(r.unit, t.unit) << t.feet;
    }
    EXPECT_EQ(HudRangeArcLast(6000), 38);
    EXPECT_EQ(HudRangeArcLast(11999), 75);
    EXPECT_EQ(HudRangeArcLast(12000), -1);
    char c[8];
    HudClosureText(-250, c);
    EXPECT_STREQ(c, "  250") << "closing: a leading blank";
    HudClosureText(40, c);
    EXPECT_STREQ(c, "-  40");
    // The ground distance: feet from the length in units, and the long form past 0x7FFFFF.
    ReadoutWorkPoint = {player->worldX + 3000, 0, player->worldZ + 4000};
    int32_t feet = 0;
    int32_t h = GroundDistance(&feet);
    EXPECT_EQ(feet, UnitsToFeet(5000 << 8));
    EXPECT_EQ(h, feet * 100 / 5280);
    ReadoutWorkPoint = {player->worldX + 0x900000, 0, player->worldZ};
    h = GroundDistance(&feet);
    EXPECT_EQ(h, 99999);
    EXPECT_GT(feet, 0x7FFFFF);
}

TEST_F(HudSightsTest, RangeRateAveragesTwoSecondsAndAFactorOfZeroDividesByNothing)
{
    HudTargetRangeRec &r = HudTargetRange;
    TargetObject = nullptr;  // the range stays as the test sets it
    r.feet = r.previousFeet = 10000;
    for (int i = 0; i < 30; i++) {
        r.feet -= 10;
        HudRangeRateUpdate();
    }
    EXPECT_EQ(r.rate, -100);
    EXPECT_EQ(r.perAverage, 30);
    FrameFactor16 = 0;
    r.feet -= 10;
    HudRangeRateUpdate();
    EXPECT_EQ(r.rate, -100);
    EXPECT_EQ(r.samples, 0);
    // Half the frame time: twice the samples per average.
    FrameFactor16 = 32768;
    for (int i = 0; i < 30; i++) {
        r.feet -= 5;
        HudRangeRateUpdate();
    }
    EXPECT_EQ(r.perAverage, 60);
}

TEST_F(HudSightsTest, ReticleMatchesItsQuarterTableWithTheLowerHalfRaised)
{
    player->selectedWeaponClass = 0x10;
    HudBoresight.screenX = 400, HudBoresight.screenY = 300;
    HudDesignator.targetX = HudDesignator.targetY = HUD_NOT_PLACED;
    player->target = TARGET_NONE;  // the reticle alone
    HudAirDesignatorDraw();
    static const int q[][2] = {{0, 12}, {1, 12}, {2, 12}, {3, 12}, {4, 12}, {5, 11}, {6, 11}, {7, 11}, {8, 10}, {9, 10},
                               {10, 9}, {11, 8}, {12, 7}, {13, 6}, {13, 5}, {14, 4}, {14, 3}, {14, 2}, {14, 1}};
    std::vector<uint8_t> want(g_px.size());
    for (auto &e : q) {
        const int x = e[0], y = e[1];
        for (auto p : {std::pair{400 + x, 300 - y}, std::pair{400 + x, 300 + y - 1}, std::pair{400 - x, 300 + y - 1},
                       std::pair{400 - x, 300 - y}})
            want[(size_t)p.second * W + p.first] = 1;
    }
    want[(size_t)300 * W + 400] = 1;  // the gun's centre dot
    for (int y = 280; y <= 320; y++)
        for (int x = 380; x <= 420; x++) EXPECT_EQ(Px(x, y) != 0, want[(size_t)y * W + x] != 0) << x << "," << y;
    // Not a mirror image: the top point (0, -12) has no partner at +12, but at +11.
    EXPECT_EQ(Px(400, 312), 0);
    EXPECT_NE(Px(400, 311), 0);
}

TEST_F(HudSightsTest, AspectLookupStaysInItsTable)
{
    EXPECT_EQ(HudAspectTenths(256, 1), 0) << "straight away from the viewer";
    EXPECT_EQ(HudAspectTenths(0, 1), 900);
    EXPECT_EQ(HudAspectTenths(-256, -1), 1800);
    EXPECT_EQ(HudAspectTenths(0, -1), 2700);
    // A rounding excess past 256 reads the last entry, not past it.
    EXPECT_EQ(HudAspectTenths(259, 1), 0);
    EXPECT_EQ(HudAspectTenths(-259, 1), 1800);
}

// ---- Ground lines ------------------------------------------------------------------------------

TEST_F(HudSightsTest, NoWaypointShowsNoWptAndNoTriangle)
{
    HudState.mode = HUD_MODE_NAV;
    HudSteerpointUpdate();
    EXPECT_EQ(HudNav.steerState, 0);
    char text[12];
    bool warning = true;
    ASSERT_TRUE(HudTargetLineText(text, &warning));
    EXPECT_STREQ(text, " NO WPT ");
    EXPECT_FALSE(warning);
    HudDesignationDraw();
    EXPECT_EQ(Drawn(), 0);
    EXPECT_EQ(HudDesignator.targetX, HUD_NOT_PLACED);
    // A designated point without an object: "FIXED PT" in the warning colour and the
    // fixed-point box where the point projects, remembered for the seeker.
    PodState.designatedPoint[0] = player->worldX;
    PodState.designatedPoint[1] = player->worldAltitude;
    PodState.designatedPoint[2] = player->worldZ + 4000;
    ASSERT_TRUE(HudTargetLineText(text, &warning));
    EXPECT_STREQ(text, "FIXED PT");
    EXPECT_TRUE(warning);
    int sx = 0, sy = 0;
    ASSERT_TRUE(HudProjectWorld(PodState.designatedPoint[0], PodState.designatedPoint[1], PodState.designatedPoint[2], &sx, &sy));
    HudDesignationDraw();
    EXPECT_EQ(HudDesignator.targetX, sx);
    EXPECT_EQ(HudDesignator.targetY, sy);
    EXPECT_NE(Px(sx - 7, sy - 6), 0) << "the box's corner";
    EXPECT_NE(Px(sx, sy - 3), 0) << "the cross";
    EXPECT_EQ(Px(sx, sy - 5), 0);
}

TEST_F(HudSightsTest, MaverickInRangeAtThirtySixThousandNineHundredSixtyFeet)
{
    HudState.mode = HUD_MODE_ATG;
    player->selectedWeaponClass = 0x80;
    NavPointRecord nav{};
    nav.kind = 1;
    EXPECT_TRUE(HudMaverickInRange(36960, &nav));
    EXPECT_FALSE(HudMaverickInRange(36961, &nav));
    nav.kind = 2;
    EXPECT_FALSE(HudMaverickInRange(100, &nav)) << "a plain waypoint without a designation";
    PodState.designatedPoint[0] = 5;
    EXPECT_TRUE(HudMaverickInRange(100, &nav));
    EXPECT_FALSE(HudMaverickInRange(100, nullptr));
    HudNav.destroyed = 1;
    EXPECT_FALSE(HudMaverickInRange(100, &nav));
}

// ---- CCIP ----------------------------------------------------------------------------------------

TEST_F(HudSightsTest, CcipGateTimingAndFallRun)
{
    struct Gate {
        int16_t roll, pitch;
        bool allowed;
    };
    const Gate gates[] = {
        {0, (int16_t)(28800 - 40 * 80), false},  // 40-degree climb
        {0, (int16_t)(28800 - 30 * 80), true},   // 30-degree climb
        {0, 30 * 80, true},                      // a dive
        {0, 89 * 80, true},
        {56 * 80, 0, false}, {(int16_t)(28800 - 56 * 80), 0, false}, {54 * 80, 0, true},
    };
    for (const Gate &g : gates) EXPECT_EQ(HudCcipAttitudeAllowed(g.roll, g.pitch), g.allowed) << g.roll << " " << g.pitch;

    WorldFakeSettings ground;
    ground.groundHeight = 0;
    WorldFakeScope fake(ground);
    FallConstants();
    HudState.mode = HUD_MODE_CCIP;
    player->velocity[2] = 60000;
    for (MOBJ *o : {player, target}) o->Flags0 = FLAGS0_ACTIVE;
    // One second at 30 frames with the aircraft moving north 200 units a frame: five fall runs,
    // and once two runs have given a per-frame change the point moves on every frame between
    // them.
    int32_t previousZ = 0;
    int moved = 0;
    for (int f = 0; f < 30; f++) {
        SimClock.simTimeMs = f * 33 + 1;
        player->worldZ += 200;
        const int runsBefore = HudCcip.runs;
        HudCcipDraw();
        ASSERT_TRUE(HudCcip.valid) << f;
        if (runsBefore >= 2 && HudCcip.runs == runsBefore) {
            EXPECT_GT(HudCcip.predicted[2], previousZ) << f;
            EXPECT_LE(HudCcip.predicted[2] - previousZ, 400) << f;
            moved++;
        }
        previousZ = HudCcip.predicted[2];
    }
    EXPECT_GE(moved, 15);
    EXPECT_EQ(HudCcip.runs, 5);
    EXPECT_GT(HudCcip.predicted[2], player->worldZ) << "ahead of the aircraft";
    // The scratch slot is neither active nor left with anything in it.
    ASSERT_NE(HudCcip.scratch, nullptr);
    const MOBJ zero{};
    EXPECT_EQ(std::memcmp(HudCcip.scratch, &zero, sizeof zero), 0);
    // A climb past 35 degrees: nothing drawn and the sight restarts.
    player->pitch = (int16_t)(28800 - 40 * 80);
    Clear();
    HudCcipDraw();
    EXPECT_FALSE(HudCcip.valid);
    EXPECT_EQ(Drawn(), 0);
}

TEST_F(HudSightsTest, CcipFallOverGroundThatNeverComesEnds)
{
    WorldFakeSettings deep;
    deep.groundHeight = INT32_MIN;  // the ground lies further down than any fall reaches
    WorldFakeScope fake(deep);
    FallConstants();
    player->velocity[1] = 0;
    int32_t p[3];
    EXPECT_FALSE(HudCcipFallRun(p));
    const MOBJ zero{};
    ASSERT_NE(HudCcip.scratch, nullptr);
    EXPECT_EQ(std::memcmp(HudCcip.scratch, &zero, sizeof zero), 0);
}

// ---- Landing aid ---------------------------------------------------------------------------------

TEST_F(HudSightsTest, LandingAidRangeLimitsHideTheNeedlesButKeepIls)
{
    HudState.mode = HUD_MODE_NAV;
    const int32_t savedStart = FlowSimMarks.startPlaceIndex;
    FlowSimMarks.startPlaceIndex = 0;  // a runway: the hook does not count
    player->parts[PART_GEAR].state = PART_STATE_DOWN;
    const LandingAidRec saved = LandingAid;
    LandingAid.course = LandingAid.bearing = 0;
    LandingAid.glideSlope = LandingAid.elevation = 240;
    for (int32_t range : {4, 3001, 5, 3000}) {
        LandingAid.range = range;
        Clear();
        HudLandingAidDraw();
        EXPECT_EQ(HudState.landingAidActive, 1) << range;
        EXPECT_STREQ(HudModeName(HudState.mode, HudState.landingAidActive != 0), " ILS");
        EXPECT_EQ(Drawn() > 0, range == 5 || range == 3000) << range;
    }
    player->parts[PART_GEAR].state = 0;
    HudLandingAidDraw();
    EXPECT_EQ(HudState.landingAidActive, 0);
    LandingAid = saved;
    FlowSimMarks.startPlaceIndex = savedStart;
}

// ---- Pod ---------------------------------------------------------------------------------------

TEST_F(HudSightsTest, PodVariantLevelZeroBracketsAndLinesByMode)
{
    HudState.mode = HUD_MODE_NAV;
    PodAimPoint.worldX = player->worldX, PodAimPoint.worldZ = player->worldZ + 1000;
    const HudLayoutRec &l = g_hudLayout;
    const int cornerX = l.centreX + 86, cornerY = l.podCrossY + 86;
    for (uint8_t zoom : {0, 1, 2}) {
        PodZoomStep = zoom;
        TargetPodMode = 2;
        Clear();
        HudDrawPod();
        EXPECT_EQ(Px(l.centreX, l.podCrossY - 10), 1) << "the cross";
        EXPECT_EQ(Px(cornerX, cornerY) != 0, zoom < 2) << int(zoom);
    }
    struct Lines {
        uint8_t podMode;
        bool name, range;
    };
    const Lines lines[] = {{1, false, false}, {6, false, false}, {2, false, true}, {3, false, true},
                           {4, true, true}, {5, true, true}};
    for (const Lines &c : lines) {
        TargetPodMode = c.podMode;
        Clear();
        HudDrawPod();
        EXPECT_EQ(Said(" NO WPT "), c.name) << int(c.podMode);
        EXPECT_EQ(Said("FT") || Said("NM"), c.range) << int(c.podMode);
    }
    // The HUD frame draws the variant at level 0 too.
    const HudOptions savedOptions = g_hudOptions;
    g_hudOptions.level = 0;
    SceneDrawnFlag = 1;
    SelectedDisplayId = DISPLAY_ID_HUD;
    TargetPodMode = 2;
    Clear();
    HudDraw();
    EXPECT_EQ(Px(l.centreX, l.podCrossY - 10), 1);
    g_hudOptions = savedOptions;
}

}  // namespace
