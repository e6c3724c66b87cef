// The head-up display: the level's colours and palette index, the frame's gating, the fixed
// marks and the airspeed box probed in an 800 x 600 memory target, the symbology's rules, the
// readouts and status words, and the readout values with the landing aid.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/disptables.h"
#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/keycommand.h"
#include "cockpit/mfd.h"
#include "cockpit/readouts.h"
#include "core/framestate.h"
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
#include "gfx/tfdfont.h"
#include "gfx/viewparams.h"
#include "render/scene.h"
#include "render/worldrender.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "tests/support/objtable_fixture.h"

namespace {

constexpr int W = 800, H = 600;
constexpr uint32_t kEmpty = 0xFFFFFFFFu;
std::vector<uint32_t> g_screen(W *H, kEmpty);

void Plot(int x, int y)
{
    if (x >= 0 && x < W && y >= 0 && y < H) g_screen[(size_t)y * W + x] = G2dTextState.colour2d;
}
int FakePixelPut(int x, int y)
{
    Plot(x, y);
    return 0;
}
void FakeLine(int x1, int y1, int x2, int y2)
{
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1), sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    // As the device draws a line list: without its last pixel.
    for (;;) {
        if (x1 == x2 && y1 == y2) break;
        Plot(x1, y1);
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}
uint32_t FakeRgbToPixel(const uint8_t *rgb)
{
    return (uint32_t)(rgb[0] & 0xF8) << 8 | (uint32_t)(rgb[1] & 0xFC) << 3 | rgb[2] >> 3;
}
int FakeLock(void) { return 0; }
uint32_t Px(int x, int y) { return g_screen[(size_t)y * W + x]; }
int Drawn(void)
{
    int n = 0;
    for (uint32_t v : g_screen) n += v != kEmpty;
    return n;
}

class HudTest : public ObjectTableFixture {
protected:
    MOBJ *obj = nullptr;
    HudStateRec savedHud = HudState;
    HudOptions savedOptions = g_hudOptions;
    uint8_t savedMode = g_displayMode.current;
    uint8_t savedDriver = g_driverSwitch.currentDriver;
    ScreenMetricsRec savedMetrics{};
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        g_driverVect = DriverVect{};
        g_driverVect.PixelPut = FakePixelPut;
        g_driverVect.G2dLineDraw = FakeLine;
        g_driverVect.ColorRgbToPixel = FakeRgbToPixel;
        g_driverVect.LfbLock = FakeLock;
        g_driverVect.LfbUnlock = FakeLock;
        ScreenPixelFormat = IMG_RGB_565;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        g_displayMode.current = 1;  // 800 x 600
        SelectDisplayModeTable();
        g_g2dClip = {0, W, 0, H - 1};
        G2dTextState.windowOriginX = G2dTextState.windowOriginY = 0;
        g_viewParams.width = W, g_viewParams.height = H, g_viewParams.left = 0, g_viewParams.top = 0;
        g_viewParams.aspect = (H << 16) / W;
        g_viewParams.screenCentreX = 400, g_viewParams.screenCentreY = 299;
        savedMetrics = ScreenMetrics;
        ScreenMetrics.width = W, ScreenMetrics.height = H;
        HudFpm = HudFpmRec{};
        std::memset(g_viewCore.viewMatrix, 0, sizeof g_viewCore.viewMatrix);
        g_viewCore.viewMatrix[0] = g_viewCore.viewMatrix[4] = g_viewCore.viewMatrix[8] = 16384;
        obj = Aircraft(0, 0x203);
        for (int i : {0, 4, 8}) obj->orientation[i] = 16384;
        g_viewCore.viewedObject = obj;
        SceneDrawnFlag = 1;
        SelectedDisplayId = DISPLAY_ID_HUD;
        TargetPodMode = 0;
        CameraSelectors.outsideView = 0;
        CockpitKind = 3;
        SimPaused = 0;
        g_hudOptions.level = 10;
        g_hudOptions.attitudeLadder = 0;
        HudColourUpdate();
        Clear();
    }
    void TearDown() override
    {
        g_viewCore.viewedObject = nullptr;
        g_driverVect = DriverVect{};
        ScreenPixelFormat = -1;
        g_driverSwitch.currentDriver = savedDriver;
        ScreenMetrics = savedMetrics;
        HudState = savedHud;
        g_hudOptions = savedOptions;
        g_displayMode.current = savedMode;
        SelectDisplayModeTable();
        SimClock.halves = 0;
        ObjectTableFixture::TearDown();
    }
    static void Clear(void) { std::fill(g_screen.begin(), g_screen.end(), kEmpty); }
    static uint32_t Green(void) { return HudColours.c[HUD_COLOUR_GREEN].pixel; }
};

// ---- Colours ----------------------------------------------------------------------------------

TEST_F(HudTest, ColoursShadowAndPaletteIndexByLevel)
{
    struct Case { uint8_t level; uint8_t green[3], warning[3]; bool shadow; };
    const Case cases[] = {
        {0, {64, 255, 64}, {255, 64, 64}, false},   // 0 counts as 10
        {5, {48, 168, 48}, {192, 48, 48}, true},    // minimum + half the range, rounded
        {9, {61, 237, 61}, {242, 61, 61}, true},
        {10, {64, 255, 64}, {255, 64, 64}, false},
        {11, {64, 255, 64}, {255, 64, 64}, false},  // "AUTO" counts as 10, not past the maximum
    };
    for (const Case &c : cases) {
        g_hudOptions.level = c.level;
        HudColourUpdate();
        const HudColour &g = HudColours.c[HUD_COLOUR_GREEN], &w = HudColours.c[HUD_COLOUR_WARNING];
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(g.rgb[i], c.green[i]) << int(c.level) << " channel " << i;
            EXPECT_EQ(w.rgb[i], c.warning[i]) << int(c.level) << " channel " << i;
        }
        EXPECT_EQ(g.pixel, FakeRgbToPixel(c.green)) << int(c.level);
        EXPECT_EQ(w.pixel, FakeRgbToPixel(c.warning)) << int(c.level);
        EXPECT_FLOAT_EQ(g.rgbF[1], c.green[1] / 256.0f);
        EXPECT_EQ(HudColours.levelComputed, c.level);
        EXPECT_EQ(HudShadowAt(c.level), c.shadow) << int(c.level);
    }
    EXPECT_FALSE(HudShadowAt(4));
    // lowest + ((highest - lowest) / 10) x level; the highest itself when that is 0.
    struct Index { int level; uint8_t at16, at8; };
    const Index indices[] = {{0, 56, 62}, {1, 20, 20}, {5, 36, 36}, {10, 56, 56}, {11, 56, 56}};
    for (const Index &i : indices) {
        EXPECT_EQ(HudPaletteIndex(i.level, true), i.at16) << i.level;
        EXPECT_EQ(HudPaletteIndex(i.level, false), i.at8) << i.level;
    }
}

// ---- The frame ----------------------------------------------------------------------------------

TEST_F(HudTest, FixedMarksWeaponCrossAndAirspeedBoxAt800x600)
{
    obj->selectedWeaponClass = 0x10;
    HudDraw();
    for (int x = 364; x <= 370; x++) EXPECT_EQ(Px(x, 312), Green()) << x;
    for (int x = 430; x <= 436; x++) EXPECT_EQ(Px(x, 312), Green()) << x;
    EXPECT_NE(Px(371, 312), Green());
    EXPECT_NE(Px(429, 312), Green());
    for (int y = 296; y <= 304; y++) EXPECT_EQ(Px(400, y), Green()) << y;
    for (int x = 396; x <= 404; x++) EXPECT_EQ(Px(x, 300), Green()) << x;
    // The airspeed box: left edge 10 pixels left of its anchor (276, 297), top 5 above it.
    EXPECT_EQ(Px(266, 292), Green());
    EXPECT_EQ(Px(266, 296), Green());
    EXPECT_NE(Px(265, 296), Green());

    // No weapon class: no cross; with the shadow level the marks get a black copy below.
    obj->selectedWeaponClass = 0;
    g_hudOptions.level = 7;
    Clear();
    HudDraw();
    EXPECT_EQ(Px(400, 297), kEmpty);
    EXPECT_EQ(Px(367, 312), HudColours.c[HUD_COLOUR_GREEN].pixel);
    EXPECT_EQ(Px(368, 313), 0u);
}

TEST_F(HudTest, GatingByViewedObjectLevelAndView)
{
    // A ship or a missile: nothing, and the lock state is cleared.
    for (uint32_t type : {0x400u, 0x000u}) {
        obj->type = type;
        HudState.lockState = HUD_LOCK_SHOOT;
        Clear();
        HudDraw();
        EXPECT_EQ(Drawn(), 0) << std::hex << type;
        EXPECT_EQ(HudState.lockState, HUD_LOCK_NONE);
    }
    obj->type = 0x203;
    // Level 0: nothing, the lock state kept.
    g_hudOptions.level = 0;
    HudState.lockState = HUD_LOCK_IN_RANGE;
    Clear();
    HudDraw();
    EXPECT_EQ(Drawn(), 0);
    EXPECT_EQ(HudState.lockState, HUD_LOCK_IN_RANGE);
    // An outside view: nothing of the HUD itself.
    g_hudOptions.level = 10;
    CameraSelectors.outsideView = 1;
    Clear();
    HudDraw();
    EXPECT_EQ(Drawn(), 0);
    CameraSelectors.outsideView = 0;
    // No scene drawn yet, or a multi-function display selected in place of the HUD: nothing,
    // and the lock state is cleared.
    SceneDrawnFlag = 0;
    HudDraw();
    EXPECT_EQ(Drawn(), 0);
    SceneDrawnFlag = 1;
    SelectedDisplayId = 6;
    HudState.lockState = HUD_LOCK_SHOOT;
    HudDraw();
    EXPECT_EQ(Drawn(), 0);
    EXPECT_EQ(HudState.lockState, HUD_LOCK_NONE);
    SelectedDisplayId = DISPLAY_ID_HUD;
    // A level change is drawn in the colours of the new level in the same frame.
    g_hudOptions.level = 5;
    HudDraw();
    const uint8_t dim[3] = {48, 168, 48};
    EXPECT_EQ(Px(366, 312), FakeRgbToPixel(dim));
    EXPECT_EQ(HudColours.levelComputed, 5);
}

// ---- Symbology ------------------------------------------------------------------------------------

TEST_F(HudTest, BoresightPointHoldCounterAndModeReset)
{
    obj->worldX = 1000, obj->worldAltitude = 2000, obj->worldZ = 3000;
    HudBoresight = HudBoresightRec{};
    CameraSelectors.outsideView = 1;  // outside: held for the frames after the return
    HudUpdateBoresight();
    EXPECT_EQ(HudBoresight.holdCounter, 2);
    // About 2^22 units ahead along the nose, raised 1/32 radian.
    EXPECT_EQ(HudBoresight.point[0], 1000);
    EXPECT_EQ(HudBoresight.point[1], 2000 + (512 * 16384 >> 6));
    EXPECT_EQ(HudBoresight.point[2], 3000 + (1 << 22));
    CameraSelectors.outsideView = 0;
    HudUpdateBoresight();
    EXPECT_EQ(HudBoresight.holdCounter, 1);
    EXPECT_EQ(HudBoresight.previous[2], 3000 + (1 << 22));
    HudUpdateBoresight();
    HudUpdateBoresight();
    EXPECT_EQ(HudBoresight.holdCounter, 0);
    // The previous point, straight ahead, projects to the screen centre.
    EXPECT_EQ(HudBoresight.screenX, 400);
    // A menu pause leaves everything as it is.
    SimPaused = -1;
    CameraSelectors.outsideView = 1;
    HudUpdateBoresight();
    EXPECT_EQ(HudBoresight.holdCounter, 0);
    SimPaused = 0;
    CameraSelectors.outsideView = 0;

    obj->selectedWeaponClass = 0x40;
    HudState.mode = HUD_MODE_ATA;
    HudResetMode();
    EXPECT_EQ(obj->selectedWeaponClass, 0);
    EXPECT_EQ(HudState.mode, HUD_MODE_NAV);
}

TEST_F(HudTest, FlightPathMarkerSpeedAndGround)
{
    obj->speed = 127;
    obj->velocity[2] = 5000;
    HudFlightPathMarkerDraw();
    EXPECT_FALSE(HudFpm.shown);  // slow and in the air
    EXPECT_EQ(Drawn(), 0);
    obj->Flags2 |= FLAGS2_ON_GROUND;
    HudFlightPathMarkerDraw();
    ASSERT_TRUE(HudFpm.shown);  // on the nose axis, the screen centre
    EXPECT_EQ(HudFpm.x, 400);
    EXPECT_EQ(HudFpm.y, 299);
    EXPECT_EQ(Px(400, 295), Green());  // the ring's top
    EXPECT_EQ(Px(409, 299), Green());  // the wing's end
    EXPECT_EQ(Px(400, 291), Green());  // the fin's top
    // In the air fast enough the velocity gives the direction; movement mode hides it.
    obj->Flags2 = 0;
    obj->speed = 200;
    HudState.movementMode = 1;
    HudFlightPathMarkerDraw();
    EXPECT_FALSE(HudFpm.shown);
    HudState.movementMode = 0;
    HudFlightPathMarkerDraw();
    EXPECT_TRUE(HudFpm.shown);
}

TEST_F(HudTest, PitchLadderRungsAndNumbers)
{
    obj->Flags2 |= FLAGS2_ON_GROUND;
    HudColourSet(HUD_COLOUR_GREEN);
    g_lineClip = {570, 230, 402, 180};
    HudPitchLadderDraw();
    EXPECT_EQ(Drawn(), 0);  // simAttitudeLadder 0: no ladder
    g_hudOptions.attitudeLadder = 1;
    HudPitchLadderDraw();
    // Level pitch: the horizon rung through the centre row, from 2,304 to 768 units (2.14) out.
    // At 400 pixels a radian each half runs from about 19 to 56 pixels off the centre.
    for (int x : {344, 380, 420, 456}) EXPECT_EQ(Px(x, 299), Green()) << x;
    for (int x : {340, 390, 400, 410, 460}) EXPECT_NE(Px(x, 299), Green()) << x;
    int oneStep = Drawn();
    Clear();
    g_hudOptions.attitudeLadder = 2;  // five degrees: more rungs in the same window
    HudPitchLadderDraw();
    EXPECT_GT(Drawn(), oneStep);

    // The ladder follows the flight path marker along the wing line: 40 pixels to the right
    // with the wings level, a marker below the centre does not move it.
    Clear();
    g_hudOptions.attitudeLadder = 1;
    HudFpm = {440, 339, 1};
    HudPitchLadderDraw();
    for (int x : {384, 420, 460, 496}) EXPECT_EQ(Px(x, 299), Green()) << x;
    EXPECT_NE(Px(344, 299), Green());
    HudFpm = HudFpmRec{};

    EXPECT_EQ(HudLadderPitch(8640), 8640 - 28800);  // counts as negative
    EXPECT_EQ(HudLadderPitch(8639), 8639);
    EXPECT_EQ(HudLadderPitch(-100), -100);
    EXPECT_EQ(HudLadderBaseRung(-1250, 800), -800);  // toward zero
    EXPECT_EQ(HudLadderBaseRung(1250, 400), 1200);
    EXPECT_EQ(HudRungNumber(95 * 80), 85);
    EXPECT_EQ(HudRungNumber(-30 * 80), 30);
}

TEST_F(HudTest, HeadingReferenceAndMarkers)
{
    // Heading 359.6 degrees: the reference label wraps to 0; the marks beside it read 00 and 35.
    EXPECT_EQ(HudHeadingReference(3596), 0);
    EXPECT_EQ(HudHeadingReference(3540), 350);
    EXPECT_EQ(HudHeadingReference(3541), 0);
    EXPECT_EQ(HudHeadingReference(45), 10);

    const int32_t heading = 28800 - 90 * 80;  // flying east
    int32_t d;
    int shape;
    HudState.markerRightSide = 0;
    ASSERT_TRUE(HudMarkerPlace(90 * 80 + 20 * 80, heading, &d, &shape));  // 20 degrees right
    EXPECT_EQ(d, 1040);
    EXPECT_EQ(shape, 1);
    EXPECT_EQ(HudState.markerRightSide, 1);
    ASSERT_TRUE(HudMarkerPlace(90 * 80 - 5 * 80, heading, &d, &shape));
    EXPECT_EQ(d, -400);
    EXPECT_EQ(shape, 0);
    EXPECT_EQ(HudState.markerRightSide, 0);
    // Behind the tail the marker keeps its side: the flag clear shows the left arrow even
    // for a bearing just right of behind, the flag set the right arrow just left of it.
    ASSERT_TRUE(HudMarkerPlace(90 * 80 + 14300, heading, &d, &shape));
    EXPECT_EQ(d, -1040);
    EXPECT_EQ(shape, -1);
    HudState.markerRightSide = 1;
    ASSERT_TRUE(HudMarkerPlace(90 * 80 - 14300 + 28800, heading, &d, &shape));
    EXPECT_EQ(d, 1040);
    EXPECT_EQ(shape, 1);
    EXPECT_FALSE(HudMarkerPlace(-1, heading, &d, &shape));
    EXPECT_FALSE(HudMarkerPlace(28800, heading, &d, &shape));
}

// ---- Readouts ----------------------------------------------------------------------------------------

TEST_F(HudTest, ReadoutTexts)
{
    HudAltitudeParts a = HudAltitudeSplit(999);
    EXPECT_STREQ(a.lead, "");
    EXPECT_STREQ(a.low, "999");
    EXPECT_TRUE(a.lowLarge);
    a = HudAltitudeSplit(1000);
    EXPECT_STREQ(a.lead, "1");
    EXPECT_STREQ(a.low, "000");
    EXPECT_FALSE(a.lowLarge);
    a = HudAltitudeSplit(-5);
    EXPECT_STREQ(a.low, "  0");

    struct Throttle { int8_t byte; bool ab; const char *value; };
    const Throttle throttles[] = {{102, false, "100"}, {103, true, "1"}, {125, true, "5"}, {-16, false, "-16"}, {50, false, " 50"}};
    for (const Throttle &t : throttles) {
        obj->throttlePosition = t.byte;
        HudThrottleText r = HudThrottleReadout(obj);
        EXPECT_EQ(r.afterburner, t.ab) << int(t.byte);
        EXPECT_STREQ(r.value, t.value) << int(t.byte);
    }

    char text[8];
    obj->selectedWeaponClass = 0x90;
    obj->mk82Count = 17;  // the low four bits
    ASSERT_TRUE(HudWeaponLabelText(obj, text));
    EXPECT_STREQ(text, "MK82  1");
    obj->selectedWeaponClass = 0x10;
    obj->gunRounds = 1200;
    ASSERT_TRUE(HudWeaponLabelText(obj, text));
    EXPECT_STREQ(text, "GUN1200");
    obj->selectedWeaponClass = 0x50;
    obj->aim120Count = 4;
    ASSERT_TRUE(HudWeaponLabelText(obj, text));
    EXPECT_STREQ(text, "AA12  4");
    for (uint8_t cls : {0x00, 0x70, 0xC0}) {
        obj->selectedWeaponClass = cls;
        EXPECT_FALSE(HudWeaponLabelText(obj, text)) << int(cls);
    }

    char label[16];
    HudTapeLabel(1250, true, label);  // 12,500 feet in tens
    EXPECT_STREQ(label, "12.5");
    HudTapeLabel(350, false, label);
    EXPECT_STREQ(label, "035");
    EXPECT_EQ(HudTapeReferenceMark(20), 0);
    EXPECT_EQ(HudTapeReferenceMark(21), 50);
    EXPECT_EQ(HudTapeReferenceMark(70), 50);
    EXPECT_EQ(HudTapeReferenceMark(71), 100);
    EXPECT_STREQ(HudModeName(HUD_MODE_NAV, true), " ILS");
    EXPECT_STREQ(HudModeName(HUD_MODE_CCIP, false), "CCIP");
    EXPECT_EQ(HudModeName(5, false), nullptr);
}

TEST_F(HudTest, StatusWordsAndFlashing)
{
    obj->parts[PART_GEAR].state = 1;
    ViewedReadouts.airspeed = 351;
    EXPECT_EQ(HudStatusWordsOf(obj).gear, HUD_WORD_WARNING);
    ViewedReadouts.airspeed = 350;
    EXPECT_EQ(HudStatusWordsOf(obj).gear, HUD_WORD_NORMAL);
    // Falling: the airspeed reads 0.
    ViewedReadouts.airspeed = 500;
    obj->Flags1 |= FLAGS1_FALLING;
    EXPECT_EQ(HudStatusWordsOf(obj).gear, HUD_WORD_NORMAL);
    obj->Flags1 = 0;
    obj->parts[PART_GROUP_B_FIRST].state = 1;
    ViewedReadouts.airspeed = 401;
    EXPECT_EQ(HudStatusWordsOf(obj).flaps, HUD_WORD_WARNING);
    // Wheel brakes with power up warn; the air brake out never does.
    obj->Flags6 = FLAGS6_WHEEL_BRAKES;
    obj->throttlePosition = 30;
    EXPECT_EQ(HudStatusWordsOf(obj).brake, HUD_WORD_WARNING);
    obj->Flags4 = FLAGS4_CATAPULT_HOLD;
    EXPECT_EQ(HudStatusWordsOf(obj).brake, HUD_WORD_NORMAL);
    obj->parts[PART_AIR_BRAKE].state = 1;
    obj->throttlePosition = 100;
    EXPECT_EQ(HudStatusWordsOf(obj).brake, HUD_WORD_NORMAL);
    EXPECT_EQ(HudStatusWordsOf(obj).hook, HUD_WORD_OFF);
    EXPECT_EQ(HudStatusWordsOf(obj).ecm, HUD_WORD_OFF);
    // Hidden half a second in every two; never while paused.
    const bool hidden[4] = {true, false, false, false};
    for (int h = 0; h < 8; h++) {
        SimClock.halves = h;
        EXPECT_EQ(HudFlashHidden(), hidden[h & 3]) << h;
    }
    SimClock.halves = 4;
    SimPaused = 1;
    EXPECT_FALSE(HudFlashHidden());
}

TEST_F(HudTest, GMeterLevelFlightAndEjection)
{
    HudState.gValue = 0;
    for (int i = 0; i < 60; i++) HudGMeterUpdate();
    EXPECT_EQ(HudState.gValue, -10);  // 1.0 g
    EXPECT_EQ(HudPlayerGLoad, -10);
    HudState.gValue = 20;
    HudGMeterUpdate();
    EXPECT_EQ(HudState.gValue, 20 + (-30 >> 3));  // an eighth of the way, rounded down
    obj->ejectionState = 2;
    HudGMeterUpdate();
    EXPECT_EQ(HudState.gValue, -10);
    // Not while paused.
    obj->ejectionState = 0;
    HudState.gValue = 40;
    SimPaused = 1;
    HudGMeterUpdate();
    EXPECT_EQ(HudState.gValue, 40);
}

// ---- Readout values -------------------------------------------------------------------------------

TEST_F(HudTest, ChangeGateDrawsTwiceAndHoldsWhileFrozen)
{
    ValueGate gate{};
    int16_t v = -1;
    PanelMarkAll = 0;
    ASSERT_TRUE(ValueChangeGate(40, &gate, &v));
    EXPECT_EQ(v, 40);
    ASSERT_TRUE(ValueChangeGate(40, &gate, &v));  // the second frame buffer
    EXPECT_EQ(v, 40);
    EXPECT_FALSE(ValueChangeGate(40, &gate, &v));
    EXPECT_FALSE(ValueChangeGate(40, &gate, &v));
    // Frozen: a new value is not taken, the old one is drawn.
    SimPaused = 1;
    ASSERT_TRUE(ValueChangeGate(55, &gate, &v));
    EXPECT_EQ(v, 40);
    SimPaused = 0;
    ASSERT_TRUE(ValueChangeGate(55, &gate, &v));
    EXPECT_EQ(v, 55);
    // A full redraw draws even an unchanged value.
    ASSERT_TRUE(ValueChangeGate(55, &gate, &v));
    EXPECT_FALSE(ValueChangeGate(55, &gate, &v));
    PanelMarkAll = 1;
    EXPECT_TRUE(ValueChangeGate(55, &gate, &v));
    PanelMarkAll = 0;

    EXPECT_EQ(AfterburnerStage(100), 0);
    EXPECT_EQ(AfterburnerStage(101), 1);
    EXPECT_EQ(AfterburnerStage(105), 2);
    EXPECT_EQ(AfterburnerStage(127), 5);
    obj->throttlePosition = -16;
    EXPECT_EQ(ThrustPercent(obj), 16);
}

TEST_F(HudTest, StaggeredReadouts)
{
    EXPECT_EQ(HeadingDegrees(0), 0);  // not 360
    EXPECT_EQ(HeadingDegrees(28800 - 90 * 80), 90);
    int32_t cache = -1;
    obj->heading = 0;
    SimClock.halves = 0;
    EXPECT_EQ(ReadoutHeading(obj, &cache, 3), 0);
    obj->heading = (int16_t)(28800 - 45 * 80);
    EXPECT_EQ(ReadoutHeading(obj, &cache, 3), 0);  // not its half-second
    SimClock.halves = 3;
    EXPECT_EQ(ReadoutHeading(obj, &cache, 3), 45);

    // Near the ground the altitude is recomputed every frame; high up only in its half-second.
    SimClock.halves = 0;
    g_hudOptions.altimeter = 0;
    int32_t alt = 12345;
    obj->altitude = 0x4000;
    EXPECT_EQ(ReadoutAltitude(obj, &alt, 3).feet, UnitsToFeet(0x4000));
    obj->altitude = 0x400000;
    alt = 12345;
    EXPECT_EQ(ReadoutAltitude(obj, &alt, 3).feet, 12345);
    SimClock.halves = 1;
    EXPECT_EQ(ReadoutAltitude(obj, &alt, 3).feet, UnitsToFeet(0x400000));
}

TEST_F(HudTest, LandingAidReferences)
{
    // No start runway: no reference, range 9,999.
    FlowSimMarks.startPlaceIndex = -2;
    LandingAid.range = 5;
    LandingAidUpdate();
    EXPECT_EQ(LandingAid.range, 9999);
    EXPECT_FALSE(LandingAid.hasReference);
    // The carrier: glide slope 3 degrees, the course its compass heading less 8.6 degrees,
    // the reference at its body offset (0, 14,700, -46,964): behind and above the deck.
    MOBJ *carrier = Aircraft(5, 0x400);
    for (int i : {0, 4, 8}) carrier->orientation[i] = 16384;
    carrier->heading = 0;
    CarrierObject = carrier;
    FlowSimMarks.startPlaceIndex = -1;
    LandingAidUpdate();
    EXPECT_TRUE(LandingAid.hasReference);
    EXPECT_EQ(LandingAid.glideSlope, 240);
    EXPECT_EQ(LandingAid.course, 28800 - 688);
    EXPECT_GT(ReadoutWorkPoint.altitude, carrier->altitude);
    carrier->heading = (int16_t)(28800 - 90 * 80);  // east
    LandingAidUpdate();
    EXPECT_EQ(LandingAid.course, 90 * 80 - 688);
    EXPECT_EQ(CarrierApproachCourse(28800 - 4 * 80), 4 * 80 - 688 + 28800);
    CarrierObject = nullptr;
    LandingAidUpdate();
    EXPECT_FALSE(LandingAid.hasReference);
    FlowSimMarks.startPlaceIndex = -2;

    // The vertical speed saturates at 9,999 with its sign instead of wrapping.
    EXPECT_EQ(LandingVerticalSpeedOf(0x7FFFFFFF), 9999);
    EXPECT_EQ(LandingVerticalSpeedOf(INT32_MIN), -9999);
    EXPECT_EQ(LandingVerticalSpeedOf(1024 * 512 * 10), 1188);
    EXPECT_EQ(LandingVerticalSpeedOf(-1024 * 512 * 10), -1188);
}

TEST_F(HudTest, NamesOfTypesAndTargets)
{
    EXPECT_STREQ(VehicleTypeName(0x1C0004), "F22");
    EXPECT_STREQ(VehicleTypeName(0x1C0FFF), "UNIDENT ");
    EXPECT_STREQ(TargetName(nullptr), "UNIDENT ");
}

}  // namespace
