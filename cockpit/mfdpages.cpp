// Information pages: the cockpit's own handlers of the page table (flight info, landing aid,
// thrust, fuel and lamps, the fuel gauges, the radar page's target block, the navigation
// points and the air target), drawn into the display texture relative to the page rectangle.
// Owns the pages' redraw requests and their value gates.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cockpit/hud.h"
#include "cockpit/hudsights.h"
#include "cockpit/keycommand.h"
#include "cockpit/mfd.h"
#include "cockpit/panel.h"
#include "cockpit/radar.h"
#include "cockpit/readouts.h"
#include "core/framestate.h"
#include "core/settingsrec.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/g2dtext.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "sim/mobj.h"
#include "sim/parts.h"
#include "sim/pod.h"
#include "sim/weapons.h"

// Draws the information pages into the display texture that the walk has made the 2D target. A
// handler reads the viewed object, the target or the mission's navigation points and writes
// through the helpers below, which add the origin of MfdPage to page coordinates. Labels and lamps
// that seldom change wait for a request flag, and some numbers for a value gate, while the rest is
// redrawn on each call. After the texture has been wiped or the view changed, MfdPagesMarkAll
// brings the flagged parts back. The colour is shared state, so a page that turns red must set
// green again before its next ordinary text.
MfdPageRequestsRec MfdPageRequests;
int8_t PageTitleRedraw;

void MfdPagesMarkAll(void)
{
    PageTitleRedraw = 1;
    NavRedraw = 1;
    // Has one value per field; a field added to the record would start at 0 here unless the list
    // grows with it.
    MfdPageRequests = MfdPageRequestsRec{1, 1, 1, 1, 1, 1, 1};
}

// ---- Drawing helpers -----------------------------------------------------------------------

static const MOBJ *Viewed(void) { return g_viewCore.viewedObject; }

static void Green(void) { MfdColour(40, 200, 40, 2); }
static void Red(void) { MfdColour(255, 40, 40, 4); }

// Text at page position (x, y), cells 4 pixels apart.
static void Text(int x, int y, const char *text, int shadow = 0)
{
    // Set for this one text and reset below, so that a shadow does not carry over to the next
    // caller.
    G2dTextState.shadow = (uint8_t)shadow;
    G2dTextDrawLimC((int)std::strlen(text), text, MfdPage.x0 + x, MfdPage.y0 + y);
    G2dTextState.shadow = 0;
}
static void TextAt(int layoutOffset, const char *text, int dy = 0)
{
    // The offset is that of the x word, with y two bytes on. An offset outside the layout reads as
    // 0.
    Text(PanelLayoutWord(layoutOffset), PanelLayoutWord(layoutOffset + 2) + dy, text);
}
// The last `digits` decimal digits of value, leading zeros blanked unless keepZeros.
static void Number(int x, int y, int32_t value, int digits, bool keepZeros = false)
{
    // Room for 11 digits and the terminator, the upper limit for digits. The sign is dropped, so
    // callers draw a minus themselves.
    char text[12];
    int32_t v = value < 0 ? -value : value;
    // Filled from the right, higher digits being cut off: 12345 in 3 digits gives "345".
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = (char)('0' + v % 10);
        v /= 10;
    }
    // Stops before the last digit, so 0 still shows: in 3 digits it gives two blanks and a 0, and
    // 7 gives "  7", or "007" with keepZeros.
    if (!keepZeros)
        for (int i = 0; i < digits - 1 && text[i] == '0'; ++i) text[i] = ' ';
    text[digits] = 0;
    Text(x, y, text);
}
static void NumberAt(int layoutOffset, int32_t value, int digits)
{
    Number(PanelLayoutWord(layoutOffset), PanelLayoutWord(layoutOffset + 2), value, digits);
}

// ---- Page 0 and 1 --------------------------------------------------------------------------

static int32_t s_infoAltCache = -1, s_infoSpeedCache = -1, s_infoHeadingCache = -1;

void PageFlightInfo(void)
{
    const MOBJ *v = Viewed();
    Green();
    if (PageTitleRedraw > 0) Text(2, 3, "     FLIGHT INFO   ");
    // Comes after the title, so the title appears even when there is no viewed object.
    if (!v) return;
    MOBJ *obj = const_cast<MOBJ *>(v);
    const AltitudeReadout alt = ReadoutAltitude(obj, &s_infoAltCache, 3);
    Number(34, 14, alt.feet, 5);
    Text(50, 14, "FT");
    Text(62, 14, alt.aboveGround ? "AGL" : "MSL");
    Number(26, 21, ReadoutSpeed(obj, &s_infoSpeedCache, 3), 4);
    Text(62, 21, "KTS");
    Number(30, 28, ReadoutHeading(obj, &s_infoHeadingCache, 3), 3, true);
    Text(62, 28, "HDG");
    const int32_t s = SimClock.timeOfDaySeconds;
    // Hours wrap at 24: 49530 seconds gives 13, 45 and 30.
    const int32_t hms[3] = {s / 3600 % 24, s / 60 % 60, s % 60};
    // The pairs start at x 26, 38 and 50. Each fills two 4-pixel cells, which leaves the cells at
    // 34 and 46 for the colons.
    for (int k = 0; k < 3; ++k) Number(26 + 12 * k, 42, hms[k], 2, true);
    if (NavRedraw >= 0) {
        Text(26 + 8, 42, ":", 1);
        Text(26 + 20, 42, ":", 1);
    }
    // The page origin is added by hand, as these positions do not pass through Text.
    const PositionLayout layout = {{MfdPage.x0 + 28, MfdPage.x0 + 35, MfdPage.x0 + 47, MfdPage.x0 + 52,
                                    MfdPage.x0 + 60, MfdPage.x0 + 65, MfdPage.x0 + 72},
                                   MfdPage.y0 + 56,
                                   MfdPage.y0 + 63};
    PositionReadout(v->positionZ, v->zoneZ, v->positionX, v->zoneX, &layout);
}

void PageClsIls(void)
{
    const MOBJ *v = Viewed();
    Red();
    Text(2, 3, "      CLS-ILS      ");
    Green();
    // Labels need a title request, while the numbers and signs below are redrawn on each call.
    const bool titles = PageTitleRedraw > 0;
    if (titles) {
        Text(3, 14, "RNG", 1);
        // ".  MI" at (19, 14): the point at cell 6, the letters at cells 16 and 20.
        Text(19 + 6, 14, ".");
        Text(19 + 16, 14, "MI");
    }
    // The range's last three digits at cells 7, 11 and 17 of (11, 14), around the point.
    const int32_t range = LandingAid.range % 1000;
    // The range counts tenths: 1234 is cut to 234 and shown as 2 and 3, the point, then 4, so
    // 23.4. Anything from 100.0 up starts again at 00.0.
    Number(11 + 7, 14, range / 100, 1, true);
    Number(11 + 11, 14, range / 10 % 10, 1, true);
    Number(11 + 17, 14, range % 10, 1, true);
    if (titles) {
        Text(3, 21, "VRT", 1);
        Text(37, 21, "F/S");
    }
    Number(24, 21, std::abs(LandingAid.verticalSpeed), 4, true);
    // Number shows only the magnitude, so the sign gets its own cell, with a space when there is
    // no minus. It comes from the viewed object's velocity, not from LandingAid, and without an
    // object it stays blank.
    Text(20, 21, v && v->velocity[1] < 0 ? "-" : " ");
    if (titles) {
        Text(3, 28, "AOA");
        const char degree[2] = {31, 0};
        Text(32, 28, degree);
    }
    Number(24, 28, std::abs(LandingAid.aoa), 2, true);
    Text(20, 28, LandingAid.aoa < 0 ? "-" : " ");
}

// MfdPageDraw calls a page's table entry without testing it for null, so a page with nothing to
// draw still needs a function.
void PageEmpty(void) {}

// ---- Page 5 --------------------------------------------------------------------------------

static ValueGate s_thrustGate, s_fuelGate;

// The store count of a weapon class (gun rounds for the gun); 0 for an unknown class.
static int32_t ClassCount(const MOBJ *v, int weaponClass)
{
    // The gun's rounds are a field of the object; other classes go through the weapon row to a
    // store code, and a negative count becomes 0.
    if (weaponClass == 0x10) return v->gunRounds;
    const WeaponRow *row = WeaponRowOf(weaponClass);
    if (!row) return 0;
    const int32_t n = ObjectStoreCount(v, (uint16_t)row->storeCode);
    return n < 0 ? 0 : n;
}

static const char *ClassName(int weaponClass)
{
    // The names are padded to nine cells, the free space in front of READY or NONE in the status
    // line they are written over. A class not listed gives null, which the page shows as no
    // ordnance.
    switch (weaponClass) {
    case 0x10: return "  GUN    ";
    case 0x20: return "  AIM-9  ";
    case 0x30: return "  AIM-120";
    case 0x40: return "  AIM-54 ";
    case 0x80: return "  AGM-65 ";
    case 0x90: return "   MK-82 ";
    case 0xA0: return "   MK-84 ";
    case 0xB0: return "  GBU-15 ";
    default: return nullptr;
    }
}

static bool Wrecked(const MOBJ *v) { return (v->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) != 0; }

void PageThrustFuelGear(void)
{
    const MOBJ *v = Viewed();
    if (!v) return;
    Green();
    TextAt(164, "THRUST");
    TextAt(184, "FUEL");
    TextAt(84, "GEAR ");
    int16_t draw = 0;
    const int32_t percent = ThrustPercent(v);
    // Up to 102 counts as dry thrust, with 101 and 102 shown as 100; above that the afterburner
    // stage replaces the percentage. Both branches share one gate, so moving between them is seen
    // as a change of value.
    if (percent <= 102) {
        if (ValueChangeGate((int16_t)(percent > 100 ? 100 : percent), &s_thrustGate, &draw)) {
            NumberAt(168, draw, 3);
            TextAt(172, "%");
            if (v->throttlePosition < 0) TextAt(180, "-");
        }
    } else if (ValueChangeGate((int16_t)percent, &s_thrustGate, &draw)) {
        Red();
        TextAt(176, " AB ");
        // The x is that of the percent sign and the y that of the AB label, which puts the stage
        // digit right behind " AB ".
        Number(PanelLayoutWord(172), PanelLayoutWord(178), AfterburnerStage(draw), 1);
        Green();
    }
    // Fuel is held in 1/256 units. The gate works on 16 signed bits and the cast back to unsigned
    // restores large values: 40000 passes through as -25536 and is drawn as 40000.
    if (ValueChangeGate((int16_t)(v->fuel / 256), &s_fuelGate, &draw)) NumberAt(188, (uint16_t)draw, 5);
    // Countermeasures.
    Number(76, 52, ObjectStoreCount(v, 6001), 2);
    Text(64, 60, "FLARE");
    Number(32, 52, ObjectStoreCount(v, 6002), 2);
    Text(20, 60, "CHAFF");
    // The selected-weapon line.
    if (MfdPageRequests.weaponLine > 0) {
        // Consumed before drawing, so the line waits for the next request, even if the count has
        // changed meanwhile.
        MfdPageRequests.weaponLine = 0;
        const char *name = ClassName(v->selectedWeaponClass);
        if (!name) {
            TextAt(108, "NO ORDNANCE ARMED ");
        } else {
            if (ClassCount(v, v->selectedWeaponClass) > 0) {
                Green();
                TextAt(108, "           READY  ");
            } else {
                Red();
                TextAt(108, "            NONE  ");
            }
            // Goes on after the status text, whose leading spaces cover the same nine cells.
            TextAt(108, name);
            Green();
        }
    }
    if (MfdPageRequests.gunLabel > 0) {
        MfdPageRequests.gunLabel = 0;
        TextAt(116, "GUN-");
    }
    NumberAt(120, v->gunRounds, 4);
    // The gear lamp.
    const bool gearDown = (v->parts[PART_GEAR].state & PART_STATE_DOWN) != 0;
    const char *gear = gearDown ? " DOWN " : "  UP  ";
    const double knots = v->airspeed * 0.18161359;
    // Warns of a gear left down above 310 knots: red for two counts of SimClock.halves, green for
    // two, and steady red while paused. This branch draws on each call and leaves the gear request
    // untouched.
    if (!Wrecked(v) && knots > 310.0 && gearDown) {
        if (SimPaused != 0 || (SimClock.halves & 2)) Red();
        else Green();
        TextAt(88, gear);
    } else {
        Green();
        // Each request is worth one draw. Without one the lamp is still redrawn when the count
        // modulo 16 is 11, so a red left behind by the warning gives way to green.
        if (MfdPageRequests.gear > 0) {
            MfdPageRequests.gear--;
            TextAt(88, gear);
        } else if (SimClock.halves % 16 == 11) {
            TextAt(88, gear);
        }
    }
    // The hook, brake and ECM lamps: a palette index only (on RGB targets the colour in use).
    if (MfdPageRequests.hook > 0) {
        MfdPageRequests.hook = 0;
        // The lamp's state shows only in the index, 4 when the hook is down and 249 otherwise.
        MfdColourIndex((v->Flags3 & FLAGS3_HOOK_DOWN) ? 4 : 249);
        TextAt(104, "HOOK");
    }
    if (MfdPageRequests.airBrake > 0) {
        MfdPageRequests.airBrake = 0;
        if (v->parts[PART_AIR_BRAKE].state & PART_STATE_DOWN) Red();
        else Green();
        TextAt(96, "AIR BRAKE");
    }
    if (MfdPageRequests.wheelBrake > 0) {
        MfdPageRequests.wheelBrake = 0;
        if (v->Flags6 & FLAGS6_WHEEL_BRAKES) Red();
        TextAt(92, "WHL BRAKE");
    }
    if (MfdPageRequests.ecm > 0) {
        MfdPageRequests.ecm = 0;
        MfdColourIndex((v->Flags6 & FLAGS6_ECM) ? 4 : 249);
        TextAt(100, "ECM");
    }
}

// ---- Pages 7 and 12 ------------------------------------------------------------------------

static int32_t s_throttleSeen = -1;
// Calls of the gauge page left before the throttle position is taken over without asking for a
// refresh.
static int s_throttleTakeOver;

void MfdFuelGauge(int layoutOffset, int32_t fuel, int32_t capacity, uint8_t r, uint8_t g, uint8_t b,
                  uint8_t index)
{
    const int x0 = MfdPage.x0 + PanelLayoutWord(layoutOffset), y0 = MfdPage.y0 + PanelLayoutWord(layoutOffset + 2);
    const int x1 = MfdPage.x0 + PanelLayoutWord(layoutOffset + 4), y1 = MfdPage.y0 + PanelLayoutWord(layoutOffset + 6);
    // An all-zero rectangle ends here too, as with kind 2's second gauge. The capacity test also
    // guards the division below.
    if (capacity <= 0 || x1 <= x0 || y1 < y0) return;
    const int rows = y1 - y0 + 1;
    // The product is 64-bit so that it cannot overflow. Kind 2's gauge covers rows 44 to 72, 29
    // rows; with 5000 of 10000 the result is 14, so 13 rows are lit, 60 to 72, and 44 to 59 turn
    // grey. A full tank lights 28 and leaves the top row grey.
    int64_t filled = (int64_t)rows * (fuel / 256) / capacity;
    if (filled < 0) filled = 0;
    if (filled > rows) filled = rows;
    // The lowest filled - 1 rows in the gauge colour, the rest of the rectangle empty.
    const int lit = filled > 1 ? (int)filled - 1 : 0;
    MfdColour(r, g, b, index);
    if (lit > 0) MfdFillRect(x0, y1 - lit + 1, x1 - 1, y1);
    MfdColour(60, 60, 60, 16);
    if (y1 - lit >= y0) MfdFillRect(x0, y0, x1 - 1, y1 - lit);
}

void PageGauges(void)
{
    const MOBJ *v = Viewed();
    if (!v) return;
    const int32_t capacity = FuelLimitOf((uint16_t)v->type);
    // Kinds 3 and 4 show the same fuel in two gauges. Kind 1 draws none here and only watches the
    // throttle.
    switch (CockpitKind) {
    case 2: MfdFuelGauge(192, v->fuel, capacity, 40, 200, 40, 2); break;
    case 3:
    case 4:
        MfdFuelGauge(192, v->fuel, capacity, 255, 40, 40, 4);
        MfdFuelGauge(200, v->fuel, capacity, 255, 40, 40, 4);
        break;
    case 1: {
        // Steps of 4 in the low seven bits, 0 to 31, so that a small throttle movement does not
        // ask for a panel refresh: 100 and 103 both give 25.
        const int32_t position = (v->throttlePosition & 0x7F) / 4;
        // The call that sees PanelMarkAll already counts as the first of three; the third records
        // the position silently. While the flag stays set the count starts over.
        if (PanelMarkAll) s_throttleTakeOver = 3;
        if (s_throttleTakeOver > 0) {
            if (--s_throttleTakeOver == 0) s_throttleSeen = position;
            break;
        }
        if (position != s_throttleSeen) {
            s_throttleSeen = position;
            PanelRefreshCount = 1;
        }
        break;
    }
    default: break;
    }
}

// ---- The target block and pages 8 and 13 ----------------------------------------------------

static int32_t s_tgtAltCache = -1, s_tgtSpeedCache = -1, s_tgtHeadingCache = -1;

static void TargetBlock(int d)
{
    MOBJ *t = TargetObject;
    if (!t) return;
    // RelativeBearing takes no argument, so the point it measures to has to be in ReadoutWorkPoint
    // first.
    ReadoutWorkPoint = ReadoutWorkPointRec{t->worldX, t->worldAltitude, t->worldZ};
    HudState.targetBearing = RelativeBearing().bearing;
    // The lines appear in stages before the reveal time. For a reveal at 10000 ms the name shows
    // from 9500, altitude from 9800, speed from 9850 and heading from 9950. The name also needs
    // the radar-seen flag; until then it reads UNIDENT.
    const int32_t now = SimClock.simTimeMs, reveal = TargetRevealTime;
    char name[9];
    if (now + 500 < reveal || !(t->Flags5 & FLAGS5_RADAR_SEEN)) {
        MfdColour(200, 200, 200, 7);
        std::snprintf(name, sizeof name, "%s", "UNIDENT ");
    } else {
        if (t->Flags0 & FLAGS0_SIDE) MfdColour(40, 200, 40, 2);
        else MfdColour(255, 40, 40, 4);
        // Cut or padded to exactly eight characters, which fill the buffer with its terminator and
        // cover the cells of a longer name drawn before.
        std::snprintf(name, sizeof name, "%-8.8s", TargetName(t));
    }
    Text(3, 55 + d, name);
    if (now + 200 >= reveal) {
        const AltitudeReadout alt = ReadoutAltitude(t, &s_tgtAltCache, 7);
        Number(3, 62 + d, alt.feet, 5);
        Text(27, 62 + d, alt.aboveGround ? "AGL" : "MSL");
    }
    if (now + 150 >= reveal) {
        Number(7, 69 + d, ReadoutSpeed(t, &s_tgtSpeedCache, 7), 4);
        Text(27, 69 + d, "KTS");
    }
    if (now + 50 >= reveal) {
        Number(11, 76 + d, ReadoutHeading(t, &s_tgtHeadingCache, 7), 3, true);
        Text(27, 76 + d, "HDG");
    }
}

void PageRadarAuto(void)
{
    // The scope comes first so that the target block and the AUTO label lie on top of it.
    RadarDrawScope(MfdPage.x0, MfdPage.y0, MfdPage.x1, MfdPage.y1);
    TargetBlock(PanelLayoutWord(310));
    if (g_settingsRecord.autoRange) {
        MfdColour(200, 200, 200, 7);
        TextAt(144, "AUTO");
    }
}

void PageAirTarget(void)
{
    Green();
    Text(2, 3, "    AIR TARGET     ");
    if (!TargetObject) {
        Red();
        Text(44, 14, "NONE");
        // Keeps the reveal time at now while there is no target, so a later time left from an
        // earlier one does not hold back the next target's lines.
        TargetRevealTime = SimClock.simTimeMs;
        return;
    }
    TargetBlock(PanelLayoutWord(314));
}

// ---- Page 10 -------------------------------------------------------------------------------

// The 19-character name at the point's name offset, from inside the mission image only.
static void NavName(const MissionImageRef &img, const NavPointRecord &n, char out[20])
{
    int k = 0;
    // Stops at a zero byte, at 19 characters or at the end of the image. A missing image or an
    // offset outside it gives a blank name, since the rest is filled with spaces.
    if (img.data && n.nameOffset < img.size)
        for (uint32_t o = n.nameOffset; k < 19 && o < img.size && img.data[o]; ++o) out[k++] = (char)img.data[o];
    while (k < 19) out[k++] = ' ';
    out[19] = 0;
}

void PageNavInfo(void)
{
    MfdColour(110, 90, 40, 2);
    Text(2, 3, " NAVIGATION INFO  N");
    const MissionImageRef img = MissionImage();
    const MOBJ *v = Viewed();
    static const int kRows[3] = {15, 35, 55};
    for (int k = 0; k < 3; ++k) {
        const int index = NavFirstLine + k;
        NavPointRecord n;
        // The first index without a readable point ends the list, so the lines below it are not
        // drawn.
        if (index < 0 || MissionNavPointRead(img, index, &n) != MISSION_ENTRY || n.number == -1) break;
        const int row = kRows[k];
        const bool selected = index == NavSelected;
        uint8_t colour;
        // Order matters: flag 4 or kind 4 wins over the test for kinds 1 and 3. Each group has one
        // index for the selected point and another for the rest.
        if ((n.flags & 4) || n.kind == 4) colour = selected ? 211 : 212;
        else if (n.kind == 1 || n.kind == 3) colour = selected ? 7 : 6;
        else colour = selected ? 3 : 2;
        if (selected) MfdColour(255, 255, 120, colour);
        else MfdColour(40, 200, 40, colour);
        if (NavRedraw > 0) {
            Number(1, row, index + 1, 2);
            Text(8, row, ".");
            Text(12, row, "                   ");
            char name[20];
            NavName(img, n, name);
            Text(12, row, name);
        }
        // A point without a position, or no viewed object to measure from, gets dashes, and the
        // loop goes on with the next point.
        if (NavPointPosition(&n) != 0 || !v) {
            Text(5, row + 7, "  - - -        ");
            continue;
        }
        // With a pod mode on, each line measures to the pod's aim point instead of its own
        // navigation point. The point must be set before both RelativeBearing and GroundDistance.
        if (TargetPodMode != 0)
            ReadoutWorkPoint = ReadoutWorkPointRec{PodAimPoint.worldX, PodAimPoint.worldAltitude, PodAimPoint.worldZ};
        else
            ReadoutWorkPoint = ReadoutWorkPointRec{NavPointResult.global[0], NavPointResult.global[1],
                                                   NavPointResult.global[2]};
        const int16_t bearing = RelativeBearing().bearing;
        if (selected) HudState.steerpointBearing = bearing;
        // Angles run at 80 units per degree, 28800 to the circle, so this adds the heading to the
        // relative bearing. Bearing 4000 and heading 7200 give -17600 / 80 = -220, which the loops
        // below bring to 140, within -180 to 180.
        int32_t degrees = (bearing - (28800 - v->heading)) / 80;
        while (degrees > 180) degrees -= 360;
        while (degrees < -180) degrees += 360;
        if (NavRedraw > 0) Text(9, row + 7, "               ");
        Number(9, row + 7, std::abs(degrees), 3, true);
        Text(5, row + 7, degrees < 0 ? "-" : " ");
        const char degree[2] = {31, 0};
        Text(21, row + 7, degree);
        int32_t feet = 0;
        GroundDistance(&feet);
        // From 1584 feet the distance is shown in tenths of 5280 feet, so 0.3 is the smallest such
        // value; 7920 feet gives 15 tenths, drawn as 1.5. Below that the feet are shown.
        if (feet >= 1584) {
            const int32_t tenths = feet * 10 / 5280;
            Number(27, row + 7, tenths / 10, 3);
            Text(38, row + 7, ".");
            Number(42, row + 7, tenths % 10, 1, true);
            Text(46, row + 7, "nm");
        } else {
            Number(29, row + 7, feet, 4);
            Text(46, row + 7, "ft");
        }
    }
    // Reset only after the loop, because each line tests it; clearing it earlier would leave the
    // later lines without number and name.
    if (NavRedraw > 0) NavRedraw = 0;
}
