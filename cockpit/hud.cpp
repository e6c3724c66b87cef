// Head-up display frame and flight symbology: the frame's order of drawing, its mode names,
// lock state and flash rule, the drawing helpers every element shares, the boresight update,
// the fixed marks, the flight path marker, the pitch ladder and the heading tape with its
// markers. The shapes of the symbols are data tables walked to their own end marks.
#include "cockpit/hud.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "cockpit/hudopts.h"
#include "cockpit/hudsights.h"
#include "cockpit/keycommand.h"
#include "cockpit/mfd.h"
#include "cockpit/panel.h"
#include "cockpit/readouts.h"
#include "core/approx.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/clip.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/polydraw.h"
#include "gfx/project.h"
#include "gfx/simdrawbytes.h"
#include "gfx/tfdfont.h"
#include "gfx/viewparams.h"
#include "render/scene.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/simloop.h"

// The starting 24, 5 and 2.05 match what HudDraw works out for a screen 480 high: the scale is 480
// / 600 = 0.8, so 30 x 0.8 = 24, 6 x 0.8 = 4.8 rounds to 5, and 1.64 / 0.8 = 2.05. HudDraw
// replaces them at the start of each call.
HudStateRec HudState = {HUD_MODE_NAV, 0, 0, 0, 0, 0, 24, 5, 2.05f, -10, -1, -1, 0};
// In SimClock.halves counts. Until the clock reaches it, HudHeadingMarkersDraw leaves out both
// markers on odd counts, so they blink.
int32_t HudHoldDeadline;
uint32_t HudTextColour = 0x07E0;
HudBoresightRec HudBoresight;
HudFpmRec HudFpm;

namespace {

constexpr uint8_t kLowResMode = 0x37;
bool LowRes(void) { return g_displayMode.current == kLowResMode; }
const HudLayoutRec &L(void) { return g_hudLayout; }

// g_polyDraw.flatColour is pointed at this array, so it must outlive the drawing call.
// HudColourSet rewrites it in place.
float s_colourF[3] = {0.25f, 1.0f, 0.25f};
// The colour last set through HudColourSet. The shadow passes change the drawing colour behind its
// back and use this value to put it back.
int s_colourId = HUD_COLOUR_GREEN;

// ---- Shapes: a count, then that many (dx, dy) pairs ----------------------------------------
constexpr int32_t kFpmSmall[] = {
    19, 0, -2, 1, -2, 2, -1, 2, 0, 2, 1, 1, 2, 0, 2, -1, 2, -2, 1, -2, 0, -2, -1, -1, -2,
    0, -3, 0, -4, 3, 0, 4, 0, 5, 0, -3, 0, -4, 0, -5, 0};
constexpr int32_t kFpmLarge[] = {
    38, 0, -4, 1, -4, 2, -4, 3, -3, 4, -2, 4, -1, 4, 0, 4, 1, 4, 2, 3, 3, 2, 4, 1, 4, 0, 4,
    -1, 4, -2, 4, -3, 3, -4, 2, -4, 1, -4, 0, -4, -1, -4, -2, -3, -3, -2, -4, -1, -4,
    0, -5, 0, -6, 0, -7, 0, -8,
    5, 0, 6, 0, 7, 0, 8, 0, 9, 0, -5, 0, -6, 0, -7, 0, -8, 0, -9, 0};
// Steerpoint markers: pixel shapes at 320 x 200, polygon shapes elsewhere (normal, left clamp,
// right clamp).
constexpr int32_t kSteerPixNormal[] = {9, 0, 0, -1, 1, 0, 1, 1, 1, -2, 2, -1, 2, 0, 2, 1, 2, 2, 2};
constexpr int32_t kSteerPixLeft[] = {9, 0, 0, -1, 1, 0, 1, -2, 2, -1, 2, 0, 2, -1, 3, 0, 3, 0, 4};
constexpr int32_t kSteerPixRight[] = {9, 0, 0, 0, 1, 1, 1, 0, 2, 1, 2, 2, 2, 0, 3, 1, 3, 0, 4};
constexpr int32_t kSteerPolyNormal[] = {3, -5, 5, 0, 0, 5, 5};
// The clamped shapes are triangles with an upright edge at x and the tip 5 units outward, to x - 5
// here and to x + 5 for the right clamp.
constexpr int32_t kSteerPolyLeft[] = {3, -5, 5, 0, 0, 0, 10};
constexpr int32_t kSteerPolyRight[] = {3, 5, 5, 0, 10, 0, 0};
constexpr int32_t kTargetPixSmall[] = {4, 1, 0, 1, 1, 1, 2, 1, 3};
constexpr int32_t kTargetPixLarge[] = {12, 0, 0, 1, 0, 0, 1, 1, 1, 0, 2, 1, 2,
                                       0, 3, 1, 3, 0, 4, 1, 4, 0, 5, 1, 5};

// A table of n pairs needs 1 + 2n words: kTargetPixSmall has 4 pairs and so 9 words. A count
// larger than its data stops the build; spare words after the pairs are accepted.
template <size_t N>
constexpr bool ShapeFits(const int32_t (&s)[N]) { return s[0] >= 0 && (size_t)(1 + 2 * s[0]) <= N; }
static_assert(ShapeFits(kFpmSmall) && ShapeFits(kFpmLarge) && ShapeFits(kSteerPixNormal) &&
              ShapeFits(kSteerPixLeft) && ShapeFits(kSteerPixRight) && ShapeFits(kSteerPolyNormal) &&
              ShapeFits(kSteerPolyLeft) && ShapeFits(kSteerPolyRight) && ShapeFits(kTargetPixSmall) &&
              ShapeFits(kTargetPixLarge));

// Carries the table's length beside the pointer, because the array size is lost once tables of
// different lengths go through one parameter.
struct Shape {
    const int32_t *data;
    size_t words;
};
template <size_t N>
constexpr Shape ShapeOf(const int32_t (&s)[N]) { return {s, N}; }

// Pixels of a shape at (x, y); the shadow first while it is on. Never past the table's size.
void PixelShapeDraw(Shape s, int x, int y)
{
    int32_t count = s.data[0];
    if (count < 0 || (size_t)(1 + 2 * (size_t)count) > s.words) return;
    // Pass 0 is the black shadow, one pixel right and down; pass 1 is the symbol, which must come
    // second to cover the overlap. With the shadow off the loop starts at pass 1.
    for (int pass = HudState.shadow ? 0 : 1; pass < 2; pass++) {
        int colour = s_colourId;
        if (pass == 0) {
            G2dTextState.colour2d = 0;
            G2dTextState.colourIndex = 0;
        } else {
            HudColourSet(colour);
        }
        int off = pass == 0 ? 1 : 0;
        // HudPixel tests each pixel by itself, so a shape at the edge loses just its outer pixels,
        // whereas PolygonShapeDraw drops the whole shape.
        for (int32_t i = 0; i < count; i++) HudPixel(x + s.data[1 + 2 * i] + off, y + s.data[2 + 2 * i] + off);
        s_colourId = colour;
    }
}

// A filled polygon of a shape, its offsets scaled to the screen; only when every corner lies
// on the screen; no shadow.
void PolygonShapeDraw(Shape s, int x, int y)
{
    int32_t count = s.data[0];
    // Fewer than 3 corners enclose no area, and 8 is the size of the corner arrays below.
    if (count < 3 || count > 8 || (size_t)(1 + 2 * (size_t)count) > s.words) return;
    // The offsets are in pixels of an 800 x 600 screen: at a width of 640 an offset of 5 becomes
    // 4. Without screen metrics the layout's scale is used, where 256 means 1.0.
    const float sx = ScreenMetrics.width > 0 ? (float)ScreenMetrics.width / 800.0f : (float)L().scaleX / 256.0f;
    const float sy = ScreenMetrics.height > 0 ? (float)ScreenMetrics.height / 600.0f : (float)L().scaleY / 256.0f;
    int px[8], py[8];
    for (int32_t i = 0; i < count; i++) {
        px[i] = x + (int)std::lround(s.data[1 + 2 * i] * sx);
        py[i] = y + (int)std::lround(s.data[2 + 2 * i] * sy);
        if (!HudOnScreen(px[i], py[i], 0)) return;
    }
    // Drawn as the outline plus its spans: the polygon is small and convex.
    int minY = py[0], maxY = py[0];
    for (int32_t i = 1; i < count; i++) {
        if (py[i] < minY) minY = py[i];
        if (py[i] > maxY) maxY = py[i];
    }
    for (int yy = minY; yy <= maxY; yy++) {
        // The bounds start crossed over, so a row that meets no edge gives an empty span and draws
        // nothing.
        int lo = 1 << 30, hi = -(1 << 30);
        for (int32_t i = 0; i < count; i++) {
            int j = (i + 1) % count;
            int y0 = py[i], y1 = py[j];
            if ((yy < y0 && yy < y1) || (yy > y0 && yy > y1)) continue;
            // Where the edge crosses this row. For kSteerPolyNormal at 800 x 600, row y + 2 meets
            // the left edge at x - 2 and the right edge at x + 2, so five pixels are filled. A
            // level edge would divide by zero, so it contributes its two end points instead.
            int xx = y0 == y1 ? px[i] : px[i] + (px[j] - px[i]) * (yy - y0) / (y1 - y0);
            if (y0 == y1) {
                if (px[j] < lo) lo = px[j];
                if (px[j] > hi) hi = px[j];
            }
            if (xx < lo) lo = xx;
            if (xx > hi) hi = xx;
        }
        for (int xx = lo; xx <= hi; xx++) HudPixel(xx, yy);
    }
}

}  // namespace

// ---- Helpers -----------------------------------------------------------------------------------

void HudColourSet(int colourId)
{
    // An id outside the colour table falls back to green, so the index below stays in range.
    if (colourId < 0 || colourId >= HUD_COLOUR_COUNT) colourId = HUD_COLOUR_GREEN;
    s_colourId = colourId;
    const HudColour &c = HudColours.c[colourId];
    G2dTextState.colour2d = c.pixel;
    // The warning colour has a palette index of its own; the other colours share one index and
    // differ in their pixel and float values.
    G2dTextState.colourIndex = colourId == HUD_COLOUR_WARNING ? HudPaletteRamp.warningText : HudColours.colourIndex;
    for (int i = 0; i < 3; i++) s_colourF[i] = c.rgbF[i];
    // Set again on each call because HudLineShadowed points it at its own black array for a while.
    g_polyDraw.flatColour = s_colourF;
    FontState.red = c.rgbF[0];
    FontState.green = c.rgbF[1];
    FontState.blue = c.rgbF[2];
    FontState.alpha = 1.0f;
}

// Takes window coordinates and adds the window origin itself, so callers must not add it first. A
// negative marginY means the same margin as marginX.
bool HudOnScreen(int x, int y, int marginX, int marginY)
{
    if (marginY < 0) marginY = marginX;
    x += G2dTextState.windowOriginX;
    y += G2dTextState.windowOriginY;
    return x >= g_g2dClip.left + marginX && x <= g_g2dClip.right - 1 - marginX && y >= g_g2dClip.top + marginY &&
           y <= g_g2dClip.bottom - marginY;
}

void HudLine(int x1, int y1, int x2, int y2)
{
    x1 += G2dTextState.windowOriginX;
    x2 += G2dTextState.windowOriginX;
    y1 += G2dTextState.windowOriginY;
    y2 += G2dTextState.windowOriginY;
    if (!G2dLineClip(&x1, &y1, &x2, &y2)) return;
    // The device's line lists leave out their last pixel: the HUD's lines include both ends.
    if (g_driverSwitch.currentDriver == DRIVER_D3D) {
        // One more pixel along the longer axis, in the line's own direction. It comes after the
        // clipping, which works on the true end points. A line from (10, 5) to (10, 5) becomes
        // (10, 5) to (11, 5) and so still shows one pixel.
        int dx = x2 - x1, dy = y2 - y1;
        if (std::abs(dx) >= std::abs(dy))
            x2 += dx >= 0 ? 1 : -1;
        else
            y2 += dy >= 0 ? 1 : -1;
    }
    if (g_driverVect.G2dLineDraw) g_driverVect.G2dLineDraw(x1, y1, x2, y2);
}

void HudLineShadowed(int x1, int y1, int x2, int y2)
{
    if (HudState.shadow) {
        int colour = s_colourId;
        // Static because flatColour keeps a pointer to it, not a copy.
        static const float kBlack[3] = {0.0f, 0.0f, 0.0f};
        g_polyDraw.flatColour = kBlack;
        G2dTextState.colour2d = 0;
        HudLine(x1 + 1, y1 + 1, x2 + 1, y2 + 1);
        // Restores the pointer and the 2D colour together; without it the line itself would be
        // drawn black too.
        HudColourSet(colour);
    }
    HudLine(x1, y1, x2, y2);
}

void HudPixel(int x, int y)
{
    // The test comes before the origin is added, because HudOnScreen adds it to its own copies.
    if (!HudOnScreen(x, y, 0) || !g_driverVect.PixelPut) return;
    g_driverVect.PixelPut(x + G2dTextState.windowOriginX, y + G2dTextState.windowOriginY);
}

void HudText(int x, int y, const char *text)
{
    FontDrawString(x + G2dTextState.windowOriginX, y + G2dTextState.windowOriginY, text);
}

void HudTextZeros(int x, int y, const char *text)
{
    // A global switch of the text drawing, held on for this one call; left at 1 it would also
    // affect the text drawn afterwards.
    TextKeepZeros = 1;
    HudText(x, y, text);
    TextKeepZeros = 0;
}

// Names are padded to four characters. The landing aid changes the name in navigation mode and has
// no effect in the others. An unlisted mode gives null, which the caller must handle before
// drawing.
const char *HudModeName(uint8_t mode, bool landingAid)
{
    switch (mode) {
    case HUD_MODE_LCOS: return "LCOS";
    case HUD_MODE_ATG: return " ATG";
    case HUD_MODE_NAV: return landingAid ? " ILS" : " NAV";
    case HUD_MODE_CCIP: return "CCIP";
    case HUD_MODE_ATA: return " ATA";
    default: return nullptr;
    }
}

bool HudFlashHidden(void)
{
    if (SimPaused) return false;
    // Hidden for one count in four: at 8 hidden, at 9, 10 and 11 shown. While paused the clock
    // could rest on a hidden count, so the test above keeps the element visible.
    return (SimClock.halves & 3) == 0;
}

// ---- The frame -----------------------------------------------------------------------------------

void HudDraw(void)
{
    // 1. The per-frame scale values from the screen's y scale.
    float sy = ScreenMetrics.height > 0 ? (float)ScreenMetrics.height / 600.0f : (float)L().scaleY / 256.0f;
    // The scale is a divisor three lines below, so zero or less is replaced by 1.
    if (sy <= 0.0f) sy = 1.0f;
    HudState.tapeTickSpacing = (int32_t)std::lround(30.0f * sy);
    HudState.tapePointerOffset = (int32_t)std::lround(6.0f * sy);
    HudState.altitudeTapeStep = 1.64f / sy;
    // 2. Only aircraft and helicopters have a head-up display.
    const MOBJ *obj = g_viewCore.viewedObject;
    // Without a viewed object the category is -1, which avoids asking for the category of a null
    // pointer.
    int category = obj ? ObjectCategoryOf(obj) : -1;
    if (category != OBJCAT_AIRCRAFT && category != OBJCAT_HELICOPTER) {
        HudState.lockState = HUD_LOCK_NONE;
        return;
    }
    // 3. The HUD font and the landing aid's values.
    FontStyleHud();
    // Runs before the display test, so the landing aid's values stay current while another display
    // is selected.
    LandingAidUpdate();
    // 4. Only while the head-up display is the selected display, after the first drawn scene.
    if (SelectedDisplayId != DISPLAY_ID_HUD || !SceneDrawnFlag) {
        HudState.lockState = HUD_LOCK_NONE;
        return;
    }
    // 5. A level change takes effect in this frame.
    uint8_t level = HudLevelGet();
    // Must come before the first HudColourSet of the frame, which copies its values out of
    // HudColours.
    if (level != HudColours.levelComputed) HudColourUpdate();
    // 6. The steerpoint and the G meter.
    HudSteerpointUpdate();
    HudGMeterUpdate();
    // 7.
    HudState.textFlags = 0;
    HudNav.hostileName = HudNav.destroyed = HudNav.airRange = 0;
    // Decided once per frame from the brightness level; PixelShapeDraw and HudLineShadowed read it
    // for their extra black pass.
    HudState.shadow = HudShadowAt(level) ? 1 : 0;
    // 8. The line clip rectangle: the HUD window less 4 pixels left and right and 2 at the top.
    const HudLayoutRec &l = L();
    int ox = G2dTextState.windowOriginX, oy = G2dTextState.windowOriginY;
    // The HUD window may reach past the 2D clip rectangle; these keep the line clip inside it. All
    // four limits are in screen coordinates, hence the window origin added below.
    auto clampX = [](int v) { return v < g_g2dClip.left ? g_g2dClip.left : v > g_g2dClip.right ? g_g2dClip.right : v; };
    auto clampY = [](int v) { return v < g_g2dClip.top ? g_g2dClip.top : v > g_g2dClip.bottom ? g_g2dClip.bottom : v; };
    g_lineClip.left = (int16_t)clampX(l.hudX1 + 4 + ox);
    g_lineClip.right = (int16_t)clampX(l.hudX2 - 4 + ox);
    g_lineClip.top = (int16_t)clampY(l.hudY1 + 2 + oy);
    g_lineClip.bottom = (int16_t)clampY(l.hudY2 + oy);
    // 9. The targeting pod's variant.
    if (TargetPodMode != 0) {
        HudDrawPod();
        return;
    }
    // 10. Nothing in an outside view or with the display off.
    if (CameraSelectors.outsideView != 0 || level == 0) return;
    // 11.
    HudColourSet(HUD_COLOUR_GREEN);
    HudFixedMarksDraw();
    HudSeekerDraw();
    // 12.
    if (g_driverVect.LfbLock) g_driverVect.LfbLock();
    // The elements share one current colour and may leave another one behind, so green is set
    // again at the start of each group.
    HudColourSet(HUD_COLOUR_GREEN);
    HudWeaponLabelDraw(g_overlayPositions[TA_HUD_WEAPON].x, g_overlayPositions[TA_HUD_WEAPON].y);
    HudTargetLineDraw();
    HudRangeLineDraw();
    HudGReadoutDraw();
    HudThrottleDraw();
    HudAoaDraw();
    HudStatusWordsDraw();
    HudModeNameDraw();
    // Cockpit kind 2 shows altitude and airspeed as tapes instead of the separate readouts; the
    // frames of the tapes follow after the unlock.
    if (CockpitKind == 2) {
        HudTapesDraw();
    } else {
        HudAltitudeDraw();
        HudAirspeedDraw();
    }
    HudHeadingTapeDraw();
    HudHeadingMarkersDraw();
    HudAirDesignatorDraw();
    // Must run before HudPitchLadderDraw in the same frame: it fills HudFpm, from which the ladder
    // takes its sideways shift.
    HudFlightPathMarkerDraw();
    HudLandingAidDraw();
    // There is no return between lock and unlock in this function; one added there would leave the
    // lock held.
    if (g_driverVect.LfbUnlock) g_driverVect.LfbUnlock();
    // 13.
    HudColourSet(HUD_COLOUR_GREEN);
    HudCcipDraw();
    HudDesignationDraw();
    if (CockpitKind == 2) HudTapeFramesDraw();
    HudPitchLadderDraw();
}

void OverlayInstrumentsDraw(void) {}

void HudUpdateVsi(void) { HudUpdateSeeker(); }

void HudUpdateSeeker(void)
{
    // Any non-zero pause value stops these updates, a negative one included; HudUpdateBoresight
    // tells the two signs apart.
    if (SimPaused || CameraSelectors.outsideView != 0) return;
    HudMissileSeekerUpdate();
    HudRangeRateUpdate();
}

void HudResetMode(void)
{
    // Slot 0 may be empty, and then the rest of the reset still takes place. Class 0 also removes
    // the cross in HudFixedMarksDraw when the player is the viewed object.
    if (MOBJ *player = SimObjectSlot(0)) player->selectedWeaponClass = 0;
    WeaponGroupSelectionsClear();
    HudState.mode = HUD_MODE_NAV;
    HudGroundDesignationDrop();
}

// ---- Boresight ---------------------------------------------------------------------------------

static void BoresightProject(const int32_t point[3])
{
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj) return;
    // The difference is taken from the viewed object's position. An aim point about 2^22 units
    // away comes to about 16,384 after the shift by 8.
    Vec3i c = WorldToCameraVector((point[0] - obj->worldX) >> 8, (point[1] - obj->worldAltitude) >> 8,
                                  (point[2] - obj->worldZ) >> 8);
    int16_t sx, sy;
    G2dPointProject(c.x, c.y, c.z, &sx, &sy);
    // Kept in screen coordinates: the window origin is not subtracted, unlike in HudFpm.
    HudBoresight.screenX = sx;
    HudBoresight.screenY = sy;
}

void HudUpdateBoresight(void)
{
    if (SimPaused < 0) return;
    HudBoresightRec &b = HudBoresight;
    // Set to 3 and lowered in the same call, so it rests at 2 during an outside view. Back inside,
    // the first call gives 1 and the second 0.
    if (CameraSelectors.outsideView != 0) b.holdCounter = 3;
    if (b.holdCounter > 0) b.holdCounter--;
    // Projects before the points move on, so the mark shows the aim point computed two calls
    // earlier through the current camera. This makes it trail behind the nose in a turn.
    BoresightProject(b.previous);
    for (int i = 0; i < 3; i++) b.previous[i] = b.point[i];
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj) return;
    // About 2^22 units ahead along the nose, raised 1/32 radian toward the up axis: the
    // orientation's columns are the body axes (x right, y up, z nose).
    const int32_t *m = obj->orientation;
    const int32_t pos[3] = {obj->worldX, obj->worldAltitude, obj->worldZ};
    for (int i = 0; i < 3; i++) {
        // With 16,384 as 1.0, a full nose component gives 16,384 x 16,384 / 64 = 4,194,304 and a
        // full up component 131,072, one thirty-second of that.
        int64_t v = (512LL * m[3 * i + 1] + 16384LL * m[3 * i + 2]) >> 6;
        b.point[i] = (int32_t)(pos[i] + v);
    }
    // While paused the mark uses the new point at once and so overwrites the trailing position
    // projected above.
    if (SimPaused) BoresightProject(b.point);
}

// ---- Fixed marks ---------------------------------------------------------------------------------

void HudFixedMarksDraw(void)
{
    const HudLayoutRec &l = L();
    const MOBJ *obj = g_viewCore.viewedObject;
    HudColourSet(HUD_COLOUR_GREEN);
    // The cross appears only with a weapon class selected. Each bar needs both ends on the screen,
    // otherwise it is left out whole rather than cut; the two waterline marks below have no such
    // test and rely on HudLine's clipping.
    if (obj && obj->selectedWeaponClass != 0) {
        if (HudOnScreen(l.centreX, l.crossY1, 0) && HudOnScreen(l.centreX, l.crossY2, 0))
            HudLineShadowed(l.centreX, l.crossY1, l.centreX, l.crossY2);
        if (HudOnScreen(l.crossX1, l.crossHorizY, 0) && HudOnScreen(l.crossX2, l.crossHorizY, 0))
            HudLineShadowed(l.crossX1, l.crossHorizY, l.crossX2, l.crossHorizY);
    }
    HudLineShadowed(l.waterLeftX1, l.centreY, l.waterLeftX2, l.centreY);
    HudLineShadowed(l.waterRightX1, l.centreY, l.waterRightX2, l.centreY);
}

// ---- Flight path marker --------------------------------------------------------------------------

void HudFlightPathMarkerDraw(void)
{
    // Cleared first, so that each early return leaves the pitch ladder without a shift instead of
    // with last frame's.
    HudFpm.shown = 0;
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj || HudState.movementMode) return;
    int32_t d[3];
    // At a speed of 128 or more the marker shows the direction of motion. Slower than that the
    // velocity is not used: on the ground the nose direction stands in, and in the air there is no
    // marker.
    if (obj->speed >= 128) {
        d[0] = obj->velocity[0], d[1] = obj->velocity[1], d[2] = obj->velocity[2];
    } else if (ObjectOnGround(obj)) {
        d[0] = obj->orientation[2], d[1] = obj->orientation[5], d[2] = obj->orientation[8];
    } else {
        return;
    }
    // Keep the direction well inside 32 bits before the rotation.
    while (std::abs(d[0]) > (1 << 20) || std::abs(d[1]) > (1 << 20) || std::abs(d[2]) > (1 << 20))
        d[0] >>= 1, d[1] >>= 1, d[2] >>= 1;
    // After the halving each part is at most 2^20, so the shift by 6 reaches at most 2^26. It
    // gives small velocities more bits for the rotation and leaves the direction unchanged.
    Vec3i c = WorldToCameraVector(d[0] << 6, d[1] << 6, d[2] << 6);
    int16_t sx, sy;
    if (!G2dPointProject(c.x, c.y, c.z, &sx, &sy)) return;
    int x = sx - G2dTextState.windowOriginX, y = sy - G2dTextState.windowOriginY;
    HudFpm.x = (int16_t)x;
    HudFpm.y = (int16_t)y;
    // Set before the limits below are tested: it means the position is valid, not that the symbol
    // was drawn. The ladder therefore follows a marker that is itself outside its allowed area.
    HudFpm.shown = 1;
    const HudLayoutRec &l = L();
    if (!HudOnScreen(x, y, l.edgeX1)) return;
    if (x < l.fpmX1 || x > l.fpmX2 || y < l.fpmY1 || y > l.fpmY2) return;
    PixelShapeDraw(LowRes() ? ShapeOf(kFpmSmall) : ShapeOf(kFpmLarge), x, y);
}

// ---- Pitch ladder ----------------------------------------------------------------------------------

namespace {
// A rung template: two points (lateral offset, selector) and a dash value; a lateral offset of
// -1 ends it. Selector 0 the rung angle, -1 the rung plus 1 degree, +1 the rung minus 1 degree.
struct RungPoint {
    int16_t lateral, selector;
};
// One line of a rung. A dash of 0 draws it solid; any other value is the gap set against a dash of
// 256.
struct RungLine {
    RungPoint a, b;
    int16_t dash;
};
constexpr int16_t kRungEnd = -1;
// The horizon is the widest rung. Its end ticks, with selector -1, point 1 degree down.
constexpr RungLine kHorizonRung[] = {
    {{-2304, 0}, {-768, 0}, 0}, {{2304, 0}, {768, 0}, 0},
    {{-2304, 0}, {-2304, -1}, 0}, {{2304, 0}, {2304, -1}, 0}, {{kRungEnd, 0}, {0, 0}, 0}};
// Rungs above the horizon: solid, with end ticks pointing down towards it.
constexpr RungLine kNegativeRung[] = {
    {{-1664, 0}, {-768, 0}, 0}, {{1664, 0}, {768, 0}, 0},
    {{-1664, 0}, {-1664, -1}, 0}, {{1664, 0}, {1664, -1}, 0}, {{kRungEnd, 0}, {0, 0}, 0}};
// Rungs below the horizon: dashed, with end ticks pointing up towards it.
constexpr RungLine kPositiveRung[] = {
    {{-1664, 0}, {-768, 0}, 224}, {{1664, 0}, {768, 0}, 224},
    {{-1664, 0}, {-1664, 1}, 0}, {{1664, 0}, {1664, 1}, 0}, {{kRungEnd, 0}, {0, 0}, 0}};

// Angle units run 28,800 to a turn, so 80 of them make one degree.
constexpr double kUnitsToRadians = 2.0 * 3.14159265358979323846 / 28800.0;

// Two level unit vectors, along the heading and to its right, and a pixel shift added to each
// projected point. It is built once per frame and shared by all the rungs.
struct LadderFrame {
    double fwd[3], right[3];
    int offX, offY;
};

// The view direction of a template point: lateral x (2.14) along the wing line of the level
// frame, the rung angle a below the horizon for positive units; rotated into the camera.
bool LadderPointProject(const LadderFrame &f, int32_t lateral, int32_t angleUnits, int *sx, int *sy)
{
    double a = angleUnits * kUnitsToRadians;
    // The lateral offset is a fraction of the forward length: 1664 / 16,384 is about 0.10, close
    // to 6 degrees to the side. The vector is not brought back to unit length, as the projection
    // depends on its direction.
    double lx = lateral / 16384.0, up = -std::sin(a), fw = std::cos(a);
    double w[3];
    for (int i = 0; i < 3; i++) w[i] = lx * f.right[i] + fw * f.fwd[i];
    w[1] += up;
    Vec3i c = WorldToCameraVector((int32_t)(w[0] * 16384.0), (int32_t)(w[1] * 16384.0), (int32_t)(w[2] * 16384.0));
    int16_t px, py;
    // On failure the outputs stay unset, so the caller must skip the point.
    if (!G2dPointProject(c.x, c.y, c.z, &px, &py)) return false;
    *sx = px - G2dTextState.windowOriginX + f.offX;
    *sy = py - G2dTextState.windowOriginY + f.offY;
    return true;
}

void DashedLine(int x1, int y1, int x2, int y2, int gap)
{
    if (gap == 0) {
        HudLine(x1, y1, x2, y2);
        return;
    }
    // A dashed line spanning 848 pixels or more across is left out; solid lines have no such
    // limit.
    if (std::abs(x2 - x1) >= 848) return;
    // 4 dashes and 3 gaps, dash to gap as 256 to gap.
    double total = 4.0 * 256 + 3.0 * gap, t = 0;
    for (int i = 0; i < 4; i++) {
        double t0 = t / total, t1 = (t + 256) / total;
        HudLine(x1 + (int)std::lround((x2 - x1) * t0), y1 + (int)std::lround((y2 - y1) * t0),
                x1 + (int)std::lround((x2 - x1) * t1), y1 + (int)std::lround((y2 - y1) * t1));
        t += 256 + gap;
    }
}

void RungDraw(const LadderFrame &f, int32_t rung)
{
    const RungLine *t = rung == 0 ? kHorizonRung : rung < 0 ? kNegativeRung : kPositiveRung;
    // Taken from the horizon table, so it holds for the others only while all three have the same
    // number of rows.
    constexpr size_t kMax = sizeof kHorizonRung / sizeof kHorizonRung[0];
    for (size_t i = 0; i < kMax && t[i].a.lateral != kRungEnd; i++) {
        int x1, y1, x2, y2;
        // The selector moves the point by one degree: on rung 800, selector 1 gives 720, nearer
        // the horizon. If either end cannot be projected, this line is skipped and the rest of the
        // rung still drawn.
        if (!LadderPointProject(f, t[i].a.lateral, rung - 80 * t[i].a.selector, &x1, &y1)) continue;
        if (!LadderPointProject(f, t[i].b.lateral, rung - 80 * t[i].b.selector, &x2, &y2)) continue;
        DashedLine(x1, y1, x2, y2, t[i].dash);
    }
    if (rung == 0) return;
    char text[4];
    std::snprintf(text, sizeof text, "%02d", HudRungNumber(rung) % 100);
    int shift = LowRes() ? 3 : L().ladderNumberShift;
    // Beyond the rung's outer ends at 1664, so the number stands clear of the line on both sides.
    for (int32_t lateral : {2176, -2176}) {
        int x, y;
        if (!LadderPointProject(f, lateral, rung, &x, &y)) continue;
        x -= shift;
        y -= shift;
        int ox = G2dTextState.windowOriginX, oy = G2dTextState.windowOriginY;
        // Text does not pass through HudLine's clipping, so a number starting within 4 pixels of
        // the clip edge, or outside it, is dropped. The limits are screen coordinates, hence the
        // origin added here.
        if (x + ox < g_lineClip.left + 4 || x + ox > g_lineClip.right - 4 || y + oy < g_lineClip.top + 4 ||
            y + oy > g_lineClip.bottom - 4)
            continue;
        HudTextZeros(x, y, text);
    }
}
}  // namespace

int32_t HudLadderPitch(int16_t pitch)
{
    int32_t p = pitch;
    // Brings the pitch word to a signed angle around the horizon: 28,000 becomes -800, the rung 10
    // degrees above it. Values up to 8,639, just under 108 degrees, stay positive.
    if (p >= 8640) p -= 28800;
    return p;
}

// Integer division cuts towards zero, so the base is the rung on the horizon's side of the pitch:
// with a step of 800, 1,000 gives 800 and -1,000 gives -800. A step of 0 gives 0 instead of a
// division by zero.
int32_t HudLadderBaseRung(int32_t pitch, int32_t step) { return step ? pitch / step * step : 0; }

int HudRungNumber(int32_t rungUnits)
{
    int deg = std::abs(rungUnits) / 80;
    // Past the vertical the numbers fall again: 8,000 units are 100 degrees and read 80.
    if (deg > 90) deg = 180 - deg;
    return deg;
}

void HudPitchLadderDraw(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj || g_hudOptions.attitudeLadder == 0) return;
    HudColourSet(HUD_COLOUR_GREEN);
    // Rungs stand 10 degrees (800 units) apart with option 1, and 5 degrees (400 units) with 2 and
    // above.
    int32_t step = (g_hudOptions.attitudeLadder >= 2 ? 5 : 10) * 80;
    // The level frame: the nose's heading with the wing line beside it.
    LadderFrame f{};
    double nx = obj->orientation[2], nz = obj->orientation[8];
    double len = std::sqrt(nx * nx + nz * nz);
    if (len < 1.0) {
        // Straight up or down: the up axis points along the heading.
        nx = -obj->orientation[1];
        nz = -obj->orientation[7];
        len = std::sqrt(nx * nx + nz * nz);
        if (len < 1.0) return;
        // With the nose up, the up axis points backwards, which the negation above corrects. With
        // the nose down it already points forwards, so it is turned back.
        if (obj->orientation[5] < 0) nx = -nx, nz = -nz;
    }
    f.fwd[0] = nx / len, f.fwd[1] = 0, f.fwd[2] = nz / len;
    // The heading turned a quarter to the right: a heading along z gives a wing line along x.
    f.right[0] = f.fwd[2], f.right[1] = 0, f.right[2] = -f.fwd[0];
    // The ladder offset: the flight path marker's offset from the projection centre along the
    // wing line of the screen.
    if (HudFpm.shown) {
        double r = obj->roll * kUnitsToRadians;
        double wx = std::cos(r), wy = std::sin(r);
        // HudFpm is in window coordinates and the projection centre in screen coordinates, so the
        // origin is added back.
        double vx = HudFpm.x + G2dTextState.windowOriginX - g_viewParams.screenCentreX;
        double vy = HudFpm.y + G2dTextState.windowOriginY - g_viewParams.screenCentreY;
        // Keeps just the part along the wings, so the rungs move sideways but keep their pitch
        // position. With no roll, a marker 30 right and 12 down shifts the ladder by (30, 0).
        double along = vx * wx + vy * wy;
        f.offX = (int)std::lround(along * wx);
        f.offY = (int)std::lround(along * wy);
    }
    int32_t p = HudLadderPitch(obj->pitch);
    int32_t base = HudLadderBaseRung(p, step);
    // Three steps of 10 degrees or six of 5. At a pitch of 1,000 with a step of 800, the base is
    // 800 and the rungs run from -800 to 2,400.
    int32_t count = 2400 / step;
    for (int32_t i = 0; i < count; i++) RungDraw(f, base - i * step);
    // Starts at 1 because the first loop has already drawn the base rung.
    for (int32_t i = 1; i < count; i++) RungDraw(f, base + i * step);
}

// ---- Heading tape ---------------------------------------------------------------------------------

int HudHeadingReference(int tenths)
{
    int ref = tenths / 100 * 10;
    // Rounds up past 4 degrees, not at the half: 1,234 tenths gives 120, 1,241 gives 130. 3,596
    // gives 360, which wraps to 0.
    if (tenths - ref * 10 > 40) ref += 10;
    if (ref >= 360) ref -= 360;
    return ref;
}

void HudHeadingTapeDraw(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj) return;
    const HudLayoutRec &l = L();
    HudColourSet(HUD_COLOUR_GREEN);
    int32_t units = (uint16_t)obj->heading % 28800;
    // The heading word grows against the compass, 8 units to a tenth of a degree: 7,200 gives
    // 2,700, or 270 degrees. A word of 0 gives 3,600 and is wrapped to 0 below.
    int tenths = (28800 - units) / 8;
    if (tenths >= 3600) tenths -= 3600;
    int ref = HudHeadingReference(tenths);
    // The offset of the heading from the reference label, folded into -180..180 degrees.
    int offTenths = tenths - ref * 10;
    // Needed close to north: 3,596 tenths has the reference 0, and the offset must be -4, not
    // 3,596.
    if (offTenths > 1800) offTenths -= 3600;
    if (offTenths < -1800) offTenths += 3600;
    const bool low = LowRes();
    // Tenths x 2 / 5: 4 pixels a degree (2 at 320 x 200).
    int originOff = low ? offTenths / 5 : offTenths * 2 / 5;
    int cx = l.centreX;
    int origin = cx - originOff;
    HudLine(cx, l.headCaretY1, cx, l.headCaretY2);
    int spacing = low ? 20 : 40;
    for (int k = -2; k <= 2; k++) {
        int x = origin + k * spacing;
        // Labels more than 44 pixels from the caret are left out, so not all five candidates show.
        if (x < cx - 44 || x > cx + 44) continue;
        int label = ref + 10 * k;
        // Wraps on both sides of north: with a reference of 0, k = -1 gives -10, then 350, shown
        // as 35.
        label = ((label % 360) + 360) % 360;
        char text[4];
        std::snprintf(text, sizeof text, "%02d", label / 10);
        FontAlignCenter();
        HudTextZeros(x, l.headLabelY, text);
        // The alignment is shared font state, so it goes back to left for the text drawn later.
        FontAlignLeft();
    }
    HudPixel(origin, l.headLineY);
    HudPixel(origin, l.headLineY + 1);
    for (int side : {-1, 1})
        for (int i = 1;; i++) {
            // Ticks every 10 pixels outward from the reference label until they pass 48 pixels on
            // their own side. At 4 pixels a degree that is 2.5 degrees apart; the second and
            // fourth, at 5 and 10 degrees, are two pixels high.
            int x = origin + side * 10 * i;
            if (std::abs(x - cx) > 48) {
                if (side * (x - cx) > 48) break;
                continue;
            }
            HudPixel(x, l.headLineY);
            if (i == 2 || i == 4) HudPixel(x, l.headLineY + 1);
        }
}

bool HudMarkerPlace(int32_t bearing, int32_t headingWord, int32_t *dOut, int *shape)
{
    // A bearing outside one turn means no marker; the outputs are then left untouched.
    if (bearing < 0 || bearing >= 28800) return false;
    // Turns the heading word into a compass angle and takes the bearing relative to it, then folds
    // it to half a turn either way. Bearing 7,200 with a heading word of 21,600 gives 0, straight
    // ahead.
    int32_t d = bearing - (28800 - headingWord);
    while (d < -14400) d += 28800;
    while (d > 14399) d -= 28800;
    *shape = 0;
    // Within 240 units (3 degrees) of straight behind, the marker stays on the side it had, so it
    // does not jump between the tape's ends as the bearing crosses the back.
    if (d > 14160 && !HudState.markerRightSide) {
        *dOut = -1040;
        *shape = -1;
        return true;
    }
    if (d <= -14160 && HudState.markerRightSide) {
        *dOut = 1040;
        *shape = 1;
        return true;
    }
    // Remembers the side for the test above; straight ahead keeps the earlier one.
    HudState.markerRightSide = d > 0 ? 1 : d < 0 ? 0 : HudState.markerRightSide;
    // Held at 13 degrees (1,040 units) to either side; the shape tells the caller which clamped
    // symbol to draw.
    if (d <= -1040) {
        d = -1040;
        *shape = -1;
    } else if (d >= 1040) {
        d = 1040;
        *shape = 1;
    }
    *dOut = d;
    return true;
}

void HudHeadingMarkersDraw(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj) return;
    if (SimClock.halves < HudHoldDeadline && (SimClock.halves & 1)) return;
    const HudLayoutRec &l = L();
    const bool low = LowRes();
    int32_t headingWord = (uint16_t)obj->heading % 28800;
    int32_t d;
    int shape;
    if (HudMarkerPlace(HudState.steerpointBearing, headingWord, &d, &shape)) {
        // At the clamp this is 1,040 / 18 = 57 pixels from the centre, or 28 at 320 x 200.
        int x = l.centreX + d / (low ? 36 : 18), y = l.headLineY + 1;
        if (HudOnScreen(x, y, 8, 10)) {
            HudColourSet(HUD_COLOUR_GREEN);
            if (low)
                PixelShapeDraw(shape < 0 ? ShapeOf(kSteerPixLeft) : shape > 0 ? ShapeOf(kSteerPixRight) : ShapeOf(kSteerPixNormal), x, y);
            else
                PolygonShapeDraw(shape < 0 ? ShapeOf(kSteerPolyLeft) : shape > 0 ? ShapeOf(kSteerPolyRight) : ShapeOf(kSteerPolyNormal), x, y);
        }
    }
    // The target marker has one form whichever way it is clamped, so the shape result is not used
    // here.
    if (HudAirTargetPresent() && HudMarkerPlace(HudState.targetBearing, headingWord, &d, &shape)) {
        int x = l.centreX + d / (low ? 36 : 18), y = l.headLineY + 1;
        if (HudOnScreen(x, y, 8, 10)) {
            HudColourSet(HUD_COLOUR_WARNING);
            PixelShapeDraw(low ? ShapeOf(kTargetPixSmall) : ShapeOf(kTargetPixLarge), x, y);
        }
    }
    HudColourSet(HUD_COLOUR_GREEN);
}
