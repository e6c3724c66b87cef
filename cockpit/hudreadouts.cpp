// Head-up display readouts and status words: the boxed airspeed and altitude, the moving tapes
// of cockpit kind 2, the G meter with the stick force, the throttle and afterburner readout,
// the angle of attack on approach, the mode name, the weapon label with its count (also in the
// outside views) and the status words ECM, GEAR, HOOK, FLAPS and BRAKE.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/readouts.h"
#include "core/approx.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/g2dtext.h"
#include "gfx/simdrawbytes.h"
#include "gfx/tfdfont.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sound/forcefb.h"

namespace {

const HudLayoutRec &L(void) { return g_hudLayout; }
const OverlayPoint &A(int id) { return g_overlayPositions[id]; }

// The large readouts' scale against the HUD style's.
constexpr float kLargeScale = 0.58f / 0.42f;
void SmallScale(void) { FontSetScale(FontScalePresets.hudX, FontScalePresets.hudY); }
void LargeScale(void) { FontSetScale(FontScalePresets.hudX * kLargeScale, FontScalePresets.hudY * kLargeScale); }
// Takes the height from the presets directly, so it does not depend on which scale is currently
// set.
int32_t LargeHeight(void) { return FontHeightScaledBy(FontScalePresets.hudY * kLargeScale, 1.0f); }
// A large readout's top is raised by the two heights' difference, both taken at 0.58.
int32_t LargeRise(void)
{
    return FontHeightScaledBy(FontScalePresets.hudY * kLargeScale, 0.58f) - FontHeightScaledBy(FontScalePresets.hudY, 0.58f);
}

// Four lines round a box.
void Box(int left, int top, int right, int bottom)
{
    HudLine(left, top, right, top);
    HudLine(right, top, right, bottom);
    HudLine(right, bottom, left, bottom);
    HudLine(left, bottom, left, top);
}

// Bit 0 of a part's state is the down or extended position; the other bits are ignored here.
bool PartDown(const MOBJ *obj, int part) { return (obj->parts[part].state & 1) != 0; }

// The weapon labels by class (the high nibble): label and the store-count group (0 the gun).
struct WeaponLabel {
    uint8_t cls;
    const char *label;
    int8_t group;
};
// Every label is exactly four characters, because HudWeaponLabelText copies four bytes without
// looking for an end. Classes 0x00, 0x70 and 0xC0 have no entry and so no label.
constexpr WeaponLabel kWeaponLabels[] = {
    {0x10, "GUN ", 0},  {0x20, "S/W ", 1},  {0x30, " AM ", 2},  {0x40, " PH ", 8},  {0x50, "AA12", 2},
    {0x60, "AA11", 1},  {0x80, "MAV ", 3},  {0x90, "MK82", 9},  {0xA0, "MK84", 10}, {0xB0, "GBU ", 4},
    {0xD0, "X29L", 3},  {0xE0, "F250", 9},  {0xF0, "F500", 10},
};

}  // namespace

// Only the high nibble selects the class, so 0x23 finds the 0x20 entry. The -1 of an unknown class
// can be passed straight to HudStoreCount, which answers 0 for it.
int HudWeaponStoreGroup(uint8_t weaponClass)
{
    for (const WeaponLabel &w : kWeaponLabels)
        if (w.cls == (weaponClass & 0xF0)) return w.group;
    return -1;
}

// Group 0, the gun, also falls to the default and gives 0. Callers that want rounds must read
// gunRounds themselves, as HudWeaponLabelText and HudWeaponCycle do.
int HudStoreCount(const MOBJ *obj, int group)
{
    switch (group) {
    case 1: return obj->aim9Count;
    case 2: return obj->aim120Count;
    case 3: return obj->agm65Count;
    case 4: return obj->gbu15Count;
    case 8: return obj->aim54Count;
    case 9: return obj->mk82Count;
    case 10: return obj->mk84Count;
    default: return 0;
    }
}

// ---- Weapon label --------------------------------------------------------------------------------

bool HudWeaponLabelText(const MOBJ *obj, char out[8])
{
    if (!obj) return false;
    uint8_t cls = obj->selectedWeaponClass & 0xF0;
    for (const WeaponLabel &w : kWeaponLabels) {
        if (w.cls != cls) continue;
        // The label fills bytes 0 to 3, the count follows and byte 7 ends the text, so out needs
        // all eight bytes.
        std::memcpy(out, w.label, 4);
        out[7] = 0;
        if (w.group == 0) {
            // Negative rounds read as 0, and the remainder keeps the number to four digits so that
            // the four copied bytes hold all of it.
            int rounds = obj->gunRounds < 0 ? 0 : obj->gunRounds % 10000;
            char n[8];
            std::snprintf(n, sizeof n, "%4d", rounds);
            // The digits start on the label's trailing space: 510 rounds give "GUN 510" and 1200
            // give "GUN1200".
            std::memcpy(out + 3, n, 4);
        } else {
            char n[8];
            // The mask limits the count to 0 .. 15, so the text is always three characters wide;
            // two missiles of class 0x20 read "S/W   2".
            std::snprintf(n, sizeof n, "%3d", HudStoreCount(obj, w.group) & 0x0F);
            std::memcpy(out + 4, n, 3);
        }
        return true;
    }
    return false;
}

void HudWeaponLabelDraw(int x, int y)
{
    char text[8];
    // Also covers having no viewed object, as the text function returns false for null and leaves
    // the buffer unwritten.
    if (!HudWeaponLabelText(g_viewCore.viewedObject, text)) return;
    SmallScale();
    HudText(x, y, text);
}

void HudElementFromCockpit(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj || ObjectCategoryOf(obj) != OBJCAT_AIRCRAFT) return;
    // At level 0 the label is still drawn while a targeting pod mode is on.
    if (TargetPodMode == 0 && HudLevelGet() == 0) return;
    if (obj->Flags1 & FLAGS1_EXPLODING) return;
    char text[8];
    if (!HudWeaponLabelText(obj, text)) return;
    FontStyleHud();
    HudColourSet(HUD_COLOUR_GREEN);
    HudText(A(TA_HUD_WEAPON_OUTSIDE).x, A(TA_HUD_WEAPON_OUTSIDE).y, text);
}

// ---- Airspeed and altitude ---------------------------------------------------------------------

static int32_t AirspeedKnots(const MOBJ *obj)
{
    // A falling aircraft reads 0 knots. HudStatusWordsOf uses the same value, so its gear and flap
    // speed warnings stop too.
    if (!obj || (obj->Flags1 & FLAGS1_FALLING)) return 0;
    // The speed comes from the shared readouts of the viewed object; obj only decides whether it
    // is shown as 0. Passing another object would not give that object's speed.
    return ViewedReadouts.airspeed;
}

void HudAirspeedDraw(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    const HudLayoutRec &l = L();
    HudColourSet(HUD_COLOUR_GREEN);
    SmallScale();
    HudText(l.ktsX, l.ktsY, "KTS");
    char text[16];
    FormatInt(text, AirspeedKnots(obj), 4, 0);
    const OverlayPoint &a = A(TA_HUD_AIRSPEED_BOX);
    LargeScale();
    int rise = LargeRise();
    HudText(a.x, a.y - rise, text);
    // Measured while the large scale is set, since the box has to fit the large digits.
    int digit = FontCharWidth('0');
    // The box is five digits wide plus 5 pixels, starting 10 pixels left of the text. With
    // 12-pixel digits it spans a.x - 10 to a.x + 55.
    int left = a.x - 10, right = left + 5 * digit + 5, top = a.y - 5;
    Box(left, top, right, top + LargeHeight() + 10);
    SmallScale();
}

HudAltitudeParts HudAltitudeSplit(int32_t feet)
{
    HudAltitudeParts p{};
    if (feet < 0) feet = 0;
    // Seven digits are the most the fixed split can hold: text + 4 is the last three digits only
    // while the number stays within the field of seven.
    if (feet > 9999999) feet = 9999999;
    char text[16];
    FormatInt(text, feet, 7, 0);
    // For 12,345 feet the field is "  12345": low takes "345" and the lead below becomes "12".
    std::memcpy(p.low, text + 4, 3);
    p.lowLarge = feet < 1000;
    if (!p.lowLarge) {
        const char *lead = text;
        while (lead < text + 4 && *lead == ' ') lead++;
        // The lead is at most four characters, taken by precision because the digits after it are
        // not separated by an end byte.
        std::snprintf(p.lead, sizeof p.lead, "%.*s", (int)(text + 4 - lead), lead);
    }
    return p;
}

void HudAltitudeDraw(void)
{
    const HudLayoutRec &l = L();
    HudColourSet(HUD_COLOUR_GREEN);
    SmallScale();
    HudText(l.ftX, l.ftY, "FT");
    HudText(l.altLetterX, l.ftY, g_hudOptions.altimeter ? "G" : "S");
    // The split decides the layout: 850 feet is one large number, 12,005 feet is a large "12"
    // followed by a small "005".
    HudAltitudeParts parts = HudAltitudeSplit(ViewedReadouts.altitudeFeet);
    LargeScale();
    int rise = LargeRise();
    int digit = FontCharWidth('0');
    int leadX = l.altDigitsX;
    if (parts.lowLarge) {
        HudText(l.altDigitsX, l.altSmallY - rise, parts.low);
    } else {
        int w = FontStringWidth(parts.lead);
        // The lead is right-aligned: it ends the width of a "1" before the small digits, so these
        // stay in place as the lead grows. A negative measured width counts as 0.
        leadX = l.altDigitsX - (w < 0 ? 0 : w) - FontCharWidth('1');
        HudText(leadX, l.altSmallY - rise, parts.lead);
        SmallScale();
        // Zeros are kept here, otherwise the low part of 12,005 feet would lose its "00".
        HudTextZeros(l.altDigitsX, l.altSmallY, parts.low);
    }
    LargeScale();
    // The left edge follows leadX, so the box widens with the number of thousands digits, while
    // the right edge is fixed by three large digits.
    Box(leadX - 10, l.altBoxY, l.altDigitsX + 3 * digit + 5, l.altBoxY + LargeHeight() + 10);
    SmallScale();
}

// ---- Moving tapes --------------------------------------------------------------------------------

void HudTapeLabel(int32_t markUnits, bool altitude, char out[16])
{
    // Marks below zero are labelled as zero.
    if (markUnits < 0) markUnits = 0;
    // Altitude marks are in tens of feet: 1230 is 12,300 feet and gives "12.3". A speed mark of
    // 350 gives "035", in tens of knots.
    if (altitude)
        std::snprintf(out, 16, "%d.%d", (int)(markUnits / 100), (int)(markUnits % 100 / 10));
    else
        std::snprintf(out, 16, "%03d", (int)(markUnits / 10 % 1000));
}

int HudTapeReferenceMark(int r)
{
    // Picking the mark this way keeps it between 20 units below and 29 units above the value: r =
    // 20 takes 0, r = 21 takes 50 and r = 71 takes 100.
    if (r <= 20) return 0;
    if (r <= 70) return 50;
    return 100;
}

// One tape: v in tens of feet (or knots), the labels every 50 units at labelX, the pointer
// column at pointerX.
static void TapeDraw(int32_t v, int labelX, int pointerX, bool altitude)
{
    const HudLayoutRec &l = L();
    // v must not be negative, or the remainder would be negative too. For 12,340 feet v is 1234, r
    // is 34 and m is 50.
    int r = (int)(v % 100);
    int m = HudTapeReferenceMark(r);
    // The fallback avoids a division by zero while the tape geometry has not been computed.
    float step = HudState.altitudeTapeStep > 0 ? HudState.altitudeTapeStep : 1.0f;
    // A mark above the value gives a negative offset and so a smaller y, higher on the screen.
    // With v = 1234 and a step of 1.64 the offset is -16 / 1.64, rounded to -10 pixels.
    int refY = l.tapeCentreY + (int)std::lround((r - m) / step);
    // Gives the value of the mark itself, 1234 - 34 + 50 = 1250 in the same example.
    int32_t mark = v - r + m;  // units of the reference mark
    // The spacing must be positive or the label loops below would never leave the window.
    int spacing = HudState.tapeTickSpacing > 0 ? HudState.tapeTickSpacing : 1;
    auto label = [&](int32_t markUnits, int y) {
        char text[16];
        HudTapeLabel(markUnits, altitude, text);
        HudTextZeros(labelX, y - l.tapeLabelRise, text);
    };
    SmallScale();
    label(mark, refY);
    for (int k = 1; refY - k * spacing >= l.tapeTopY; k++) label(mark + 50 * k, refY - k * spacing);
    // The second condition looks at the previous label: from mark 50 the loop still draws 0, then
    // stops before any negative mark.
    for (int k = 1; refY + k * spacing <= l.tapeBottomY && mark - 50 * (k - 1) > 0; k++)
        label(mark - 50 * k, refY + k * spacing);
    // The pointer column: a wide pixel at the reference point and dots above and below.
    HudPixel(pointerX, refY);
    HudPixel(pointerX + 1, refY);
    // As with the spacing, at least 1, because the dot loop ends only when y leaves the pointer
    // column.
    int dot = HudState.tapePointerOffset > 0 ? HudState.tapePointerOffset : 1;
    for (int side : {-1, 1})
        for (int k = 1;; k++) {
            int y = refY + side * k * dot;
            if (side < 0 ? y < l.pointerTopY : y > l.pointerBottomY) break;
            HudPixel(pointerX, y);
            // The fifth and tenth dots on each side are two pixels wide, as a scale for the eye.
            if (k == 5 || k == 10) HudPixel(pointerX + 1, y);
        }
}

void HudTapesDraw(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    const HudLayoutRec &l = L();
    HudColourSet(HUD_COLOUR_GREEN);
    // Clamped before the tape, which needs a non-negative value for its remainder.
    int32_t feet = ViewedReadouts.altitudeFeet < 0 ? 0 : ViewedReadouts.altitudeFeet;
    TapeDraw(feet / 10, l.altTapeLabelX, l.altPointerX, true);
    TapeDraw(AirspeedKnots(obj), l.spdTapeLabelX, l.spdPointerX, false);
    SmallScale();
    HudText(l.tapeSpdLetterX, l.tapeLetterY, "C");
    HudText(l.tapeAltLetterX, l.tapeLetterY, g_hudOptions.altimeter ? "G" : "S");
}

void HudTapeFramesDraw(void)
{
    const HudLayoutRec &l = L();
    HudLine(l.tapeAltFrameX1, l.tapeFrameY, l.tapeAltFrameX2, l.tapeFrameY);
    HudLine(l.tapeSpdFrameX1, l.tapeFrameY, l.tapeSpdFrameX2, l.tapeFrameY);
}

// ---- G meter -----------------------------------------------------------------------------------

void HudGMeterUpdate(void)
{
    // While paused both the reading and the last stick force are left as they are.
    if (SimPaused) return;
    // The meter follows the player's slot, not the viewed object, because it also drives the
    // player's stick force.
    const MOBJ *p = SimObjectSlot(0);
    if (!p) return;
    if (p->ejectionState != 0) {
        // After an ejection the reading jumps straight to the level-flight value.
        HudState.gValue = -10;
    } else {
        // The flight model's pitch-rate offset and G scale (16 unless the aircraft's tables
        // give another).
        const int32_t offset = 0, gScale = 16;
        int64_t rate = ((int64_t)p->pitchRate * 4 * FrameFactor16) >> 16;
        if (std::abs(offset) > 1) rate += offset;
        int64_t pitchTerm = (rate * gScale) >> 8;
        // Angles count 28,800 to the turn; the cosine is scaled to 16384.
        int32_t cosRoll = (int32_t)std::lround(std::cos(p->roll * (2.0 * 3.14159265358979323846 / 28800.0)) * 16384.0);
        // With no pitch rate, wings level gives 0 - 10 = -10, a 90 degree bank gives 0 and
        // inverted flight gives +10.
        int32_t target = (int32_t)(pitchTerm - ((10 * (int64_t)cosRoll) >> 14));
        HudState.gValue = ApproachByFraction(HudState.gValue, target, 32);
    }
    // The copy is the g-load input that the palette code reads.
    HudPlayerGLoad = HudState.gValue;
    int32_t g = HudState.gValue;
    // 1.75 per tenth of g: level flight gives 17, and the limit of 100 is reached from 58 tenths.
    int32_t strength = std::abs(g) * 448 / 256;
    if (strength > 100) strength = 100;
    int32_t direction = g < 0 ? 180 : 0;
    // Force is applied only while the stick's pitch lies on the side matching the sign of g.
    // Otherwise strength 0 is still sent, which ends the earlier force.
    bool onSide = direction == 180 ? JoyControls.pitch >= 0 : JoyControls.pitch < 0;
    FFStickForce(onSide ? strength : 0, direction);
}

void HudGReadoutDraw(void)
{
    HudColourSet(HUD_COLOUR_GREEN);
    SmallScale();
    HudText(A(TA_HUD_G_LABEL).x, A(TA_HUD_G_LABEL).y, "G");
    char text[16];
    // The stored sign is inverted, so -10 is shown as 1.0.
    FormatFloat(text, sizeof text, (float)-HudState.gValue / 10.0f, 1);
    const char *p = text;
    while (*p == ' ') p++;
    HudText(A(TA_HUD_G_VALUE).x, A(TA_HUD_G_VALUE).y, p);
}

// ---- Throttle, angle of attack, mode name ----------------------------------------------------------

HudThrottleText HudThrottleReadout(const MOBJ *obj)
{
    HudThrottleText t{};
    int32_t p = ThrustPercent(obj);
    // 101 and 102 percent still read as 100; the afterburner text starts at 103.
    if (p > 102) {
        t.afterburner = true;
        std::snprintf(t.value, sizeof t.value, "%d", (int)AfterburnerStage(p));
        return t;
    }
    int32_t v = p > 100 ? 100 : p;
    // A negative throttle position turns the percentage negative.
    if (obj && obj->throttlePosition < 0) v = -v;
    FormatInt(t.value, v, 3, 0);
    return t;
}

void HudThrottleDraw(void)
{
    HudThrottleText t = HudThrottleReadout(g_viewCore.viewedObject);
    SmallScale();
    if (t.afterburner) {
        HudColourSet(HUD_COLOUR_WARNING);
        // With the afterburner on, "AB" takes the place of the number and the stage takes the
        // place of the percent sign.
        HudText(A(TA_HUD_THROTTLE_VALUE).x, A(TA_HUD_THROTTLE_VALUE).y, " AB ");
        HudText(A(TA_HUD_THROTTLE_LABEL).x, A(TA_HUD_THROTTLE_LABEL).y, t.value);
        HudColourSet(HUD_COLOUR_GREEN);
        return;
    }
    HudColourSet(HUD_COLOUR_GREEN);
    HudText(A(TA_HUD_THROTTLE_LABEL).x, A(TA_HUD_THROTTLE_LABEL).y, "%");
    HudText(A(TA_HUD_THROTTLE_VALUE).x, A(TA_HUD_THROTTLE_VALUE).y, t.value);
}

void HudAoaDraw(void)
{
    // Relies on HudLandingAidDraw having set the flag earlier, as that function clears and decides
    // it on each call.
    if (HudState.mode != HUD_MODE_NAV || !HudState.landingAidActive) return;
    char text[16];
    FormatInt(text, LandingAid.aoa, 3, 1);
    SmallScale();
    HudTextZeros(A(TA_HUD_AOA_VALUE).x, A(TA_HUD_AOA_VALUE).y, text);
    HudText(A(TA_HUD_AOA_LABEL).x, A(TA_HUD_AOA_LABEL).y, "AOA");
}

void HudModeNameDraw(void)
{
    const char *name = HudModeName(HudState.mode, HudState.landingAidActive != 0);
    if (!name) return;
    HudColourSet(HUD_COLOUR_GREEN);
    SmallScale();
    HudText(A(TA_HUD_MODE_NAME).x, A(TA_HUD_MODE_NAME).y, name);
}

// ---- Status words ----------------------------------------------------------------------------------

HudStatusWordStates HudStatusWordsOf(const MOBJ *obj)
{
    HudStatusWordStates w{};
    if (!obj) return w;
    const int32_t knots = AirspeedKnots(obj);
    auto state = [](bool on, bool warn) { return (uint8_t)(!on ? HUD_WORD_OFF : warn ? HUD_WORD_WARNING : HUD_WORD_NORMAL); };
    w.ecm = state((obj->Flags6 & FLAGS6_ECM) != 0, false);
    // The gear word warns from 351 knots and the flaps word from 401.
    w.gear = state(PartDown(obj, PART_GEAR), knots > 350);
    w.hook = state(PartDown(obj, PART_TAIL_HOOK), false);
    w.flaps = state(PartDown(obj, PART_GROUP_B_FIRST), knots > 400);
    bool airBrake = PartDown(obj, PART_AIR_BRAKE), wheelBrake = (obj->Flags6 & FLAGS6_WHEEL_BRAKES) != 0;
    // A catapult hold raises the limit, because high throttle against the brakes is normal there.
    int limit = (obj->Flags4 & FLAGS4_CATAPULT_HOLD) ? 90 : 30;
    // Only wheel brakes without the air brake can warn. At throttle 45 they warn on the ground but
    // not in a catapult hold, where the limit is 90.
    w.brake = state(airBrake || wheelBrake, !airBrake && wheelBrake && obj->throttlePosition >= limit);
    return w;
}

void HudStatusWordsDraw(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj) return;
    SmallScale();
    HudStatusWordStates w = HudStatusWordsOf(obj);
    auto word = [&](int anchor, const char *text, uint8_t st) {
        // Only warning words flash; a normal word stays lit.
        if (st == HUD_WORD_OFF || (st == HUD_WORD_WARNING && HudFlashHidden())) return;
        HudColourSet(st == HUD_WORD_WARNING ? HUD_COLOUR_WARNING : HUD_COLOUR_GREEN);
        HudText(A(anchor).x, A(anchor).y, text);
    };
    word(TA_HUD_ECM, "ECM", w.ecm);
    word(TA_HUD_GEAR, "GEAR ", w.gear);
    word(TA_HUD_HOOK, "HOOK", w.hook);
    word(TA_HUD_FLAPS, "FLAPS", w.flaps);
    word(TA_HUD_BRAKE, "BRAKE", w.brake);
    // The last word may have left the warning colour set, which later HUD drawing would inherit.
    HudColourSet(HUD_COLOUR_GREEN);
}
