// Head-up display sights and cues: the missile seeker and its lock decisions with the sound
// cues, the target range and closure, the reticle, range arc and aspect dot from their quarter
// tables, the air and ground designation boxes kept inside the designator window, the air
// target and steerpoint lines, the CCIP sight with its fall run in a scratch slot, the
// landing-aid needles and the targeting pod's HUD.
#include "cockpit/hudsights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/radar.h"
#include "cockpit/readouts.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/clip.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/project.h"
#include "gfx/scenestate.h"
#include "gfx/simdrawbytes.h"
#include "gfx/tfdfont.h"
#include "mission/mission.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "cockpit/avionics.h"
#include "cockpit/panel.h"
#include "render/worldrender.h"
#include "sim/guidance.h"
#include "sim/parts.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/simworld.h"
#include "sim/stepsvc.h"
#include "sound/sound.h"

HudSeekerRec HudSeeker = {-1, 0, 0, 0, 0, 0, 0};
HudTargetRangeRec HudTargetRange = {0, 0, 0, 0, 0, 0, 30};
HudDesignatorRec HudDesignator = {HUD_NOT_PLACED, HUD_NOT_PLACED};
HudNavRec HudNav;
HudCcipRec HudCcip;
HudLandingNeedlesRec HudLandingNeedles;
// Called when the seeker newly reaches a target in range. It may be set to null, as the caller
// tests it first.
void (*HudLockCallHook)(void) = RadioGotlock;

namespace {

// In this display mode the boxes and seeker diamonds use their smaller shapes.
constexpr uint8_t kLowResMode = 0x37;
bool LowRes(void) { return g_displayMode.current == kLowResMode; }
const HudLayoutRec &L(void) { return g_hudLayout; }
const OverlayPoint &A(int id) { return g_overlayPositions[id]; }
int Ox(void) { return G2dTextState.windowOriginX; }
int Oy(void) { return G2dTextState.windowOriginY; }
// The layout scale is in 256ths: 256 leaves a length unchanged, and 512 turns 16 into 32. The
// result is rounded, so a shape's opposite sides stay equal.
int ScaleX(int v) { return (int)std::lround(v * L().scaleX / 256.0); }
int ScaleY(int v) { return (int)std::lround(v * L().scaleY / 256.0); }
MOBJ *Viewed(void) { return g_viewCore.viewedObject; }
bool Damaged(const MOBJ *o) { return (o->Flags5 & FLAGS5_DAMAGED) != 0; }
bool Side(const MOBJ *o) { return (o->Flags0 & FLAGS0_SIDE) != 0; }
bool PodUp(void) { return TargetPodMode != 0; }

// The sound cues of the seeker, in the cockpit warning bytes the cue pass reads.
void CueInRange(void) { CockpitWarningBits[0] |= COCKPIT_WARN_IN_RANGE; }
void CueLost(void) { CockpitWarningBits[0] |= COCKPIT_WARN_LOST; }
void CueSearch(void) { CockpitWarningBits[1] |= COCKPIT_WARN_SEARCH; }
// Every 16 seconds on the half-second counter, or once the cue deadline has passed.
bool CueRepeatDue(void) { return SimClock.halves % 32 == 9 || SimClock.halves > SimClock.cueDeadline; }

// The lock is kept twice, in the seeker's flags and on the player's object. Changing it through
// here keeps both in step; a missing player object only skips the second.
void SeekerLockedSet(bool on)
{
    MOBJ *player = SimObjectSlot(0);
    if (on) {
        HudSeeker.flags |= SEEKER_LOCKED;
        if (player) player->Flags1 |= FLAGS1_SEEKER_LOCKED;
    } else {
        HudSeeker.flags &= (uint8_t)~SEEKER_LOCKED;
        if (player) player->Flags1 &= (uint8_t)~FLAGS1_SEEKER_LOCKED;
    }
}

void SeekerLostStep(void)
{
    // Returns when there is nothing to lose, so the lost cue is raised once at the change and not
    // on every update without a target.
    if (!(HudSeeker.flags & (SEEKER_LOCKED | SEEKER_SEARCHING))) return;
    SeekerLockedSet(false);
    HudSeeker.flags &= (uint8_t)~SEEKER_SEARCHING;
    CueLost();
    HudSeeker.shape = 0;
}

// Searching and locked exclude each other, so the lock is dropped before the search flag is set.
void SeekerSearch(void)
{
    SeekerLockedSet(false);
    HudSeeker.flags |= SEEKER_SEARCHING;
    CueSearch();
}

struct MissileRange {
    uint8_t cls;
    int32_t feet;
};
// The limits are 5, 12, 9 and 20 miles of 5,280 feet. A class without a row, such as the gun or
// the bombs, gets range 0 and so no seeker.
constexpr MissileRange kMissileRanges[] = {
    {0x20, 26400}, {0x60, 26400}, {0x30, 63360}, {0x50, 63360},
    {0x80, 47520}, {0xD0, 47520}, {0x40, 105600},
};

// ---- Circles -------------------------------------------------------------------------------------
// Quarter tables of (x, y), a negative byte ending each.
constexpr int8_t kReticle[] = {0, 12, 1, 12, 2, 12, 3, 12, 4, 12, 5, 11, 6, 11, 7, 11, 8, 10, 9, 10,
                               10, 9, 11, 8, 12, 7, 13, 6, 13, 5, 14, 4, 14, 3, 14, 2, 14, 1, -1};
constexpr int8_t kRangeArc[] = {0, 11, 1, 11, 2, 11, 3, 11, 4, 11, 5, 10, 6, 10, 7, 10, 8, 9, 9, 9,
                                10, 8, 11, 7, 12, 6, 12, 5, 13, 4, 13, 3, 13, 2, 13, 1, 13, 0, -1};
constexpr int8_t kAspectRing[] = {0, 13, 1, 13, 2, 13, 3, 13, 4, 13, 5, 13, 6, 12, 7, 12, 8, 12, 9, 11, 10, 11,
                                  11, 10, 12, 9, 13, 8, 14, 7, 14, 6, 15, 5, 15, 4, 15, 3, 15, 2, 15, 1, 15, 0, -1};
constexpr int8_t kPipper[] = {0, 7, 1, 7, 2, 7, 3, 7, 4, 6, 5, 6, 6, 5, 7, 4, 7, 3, 8, 2, 8, 1, -1};

// One circle: its quarter table, the number of points in it, and whether the lower half is moved
// up one pixel.
struct CircleDef {
    const int8_t *table;
    int entries;
    bool shifted;
};
// Counts the pairs before the negative end byte at compile time. The length test also stops it at
// the array's end if that byte were absent.
template <size_t N>
constexpr int Entries(const int8_t (&t)[N])
{
    int n = 0;
    while ((size_t)(2 * n) < N && t[2 * n] >= 0) n++;
    return n;
}
const CircleDef kCircles[] = {
    {kReticle, Entries(kReticle), true},
    {kRangeArc, Entries(kRangeArc), true},
    {kAspectRing, Entries(kAspectRing), false},
    {kPipper, Entries(kPipper), true},
};
// Ties the tables to the numbers written into the code: HudRangeArcLast counts with 76 and the
// aspect dot with 88. Adding or removing a table point means changing those as well.
static_assert(Entries(kReticle) * 4 == 76 && Entries(kRangeArc) * 4 == 76 && Entries(kAspectRing) * 4 == 88 &&
              Entries(kPipper) * 4 == 44);

// arcsin(k / 128) in tenths of a degree, rounded (written out: a compile-time series took
// more steps than every compiler allows in a constant expression).
static const int16_t kArcSineTenths[129] = {
    0, 4, 9, 13, 18, 22, 27, 31, 36, 40, 45, 49, 54, 58, 63, 67,
    72, 76, 81, 85, 90, 94, 99, 104, 108, 113, 117, 122, 126, 131, 136, 140,
    145, 149, 154, 159, 163, 168, 173, 177, 182, 187, 192, 196, 201, 206, 211, 215,
    220, 225, 230, 235, 240, 245, 250, 254, 259, 264, 269, 274, 280, 285, 290, 295,
    300, 305, 310, 316, 321, 326, 332, 337, 342, 348, 353, 359, 364, 370, 375, 381,
    387, 393, 398, 404, 410, 416, 422, 428, 434, 441, 447, 453, 460, 466, 473, 479,
    486, 493, 500, 507, 514, 521, 528, 536, 543, 551, 559, 567, 575, 584, 592, 601,
    610, 620, 630, 640, 650, 661, 672, 684, 696, 710, 724, 739, 756, 776, 799, 828,
    900,
};

void BigPixel(int x, int y)
{
    HudPixel(x, y);
    HudPixel(x + 1, y);
    HudPixel(x, y + 1);
    HudPixel(x + 1, y + 1);
}

// Inside the HUD window (window-relative pixels).
bool InHudWindow(int x, int y) { return x >= L().hudX1 && x <= L().hudX2 && y >= L().hudY1 && y <= L().hudY2; }

// ---- Line shapes ---------------------------------------------------------------------------------
struct BoxLine {
    int8_t x1, y1, x2, y2;
};
struct BoxShape {
    const BoxLine *lines;
    int hostile, friendly;  // lines of the hostile form; of the friendly form (the first ones too)
    int halfW, halfH;       // the half extents the window is shrunk by
};
constexpr BoxLine kAirBoxLow[] = {{-9, -8, 9, -8}, {9, -8, 9, 8}, {9, 8, -9, 8}, {-9, 8, -9, -8},
                                  {-8, -8, 8, 8}, {8, -8, -8, 8}};
constexpr BoxLine kAirBox[] = {{-16, -14, 16, -14}, {16, -14, 16, 14}, {16, 14, -16, 14}, {-16, 14, -16, -14},
                               {-14, -14, 14, 14}, {14, -14, -14, 14}};
constexpr BoxLine kTargetBoxLow[] = {{-4, -3, 4, -3}, {4, -3, 4, 3}, {4, 3, -4, 3}, {-4, 3, -4, -3},
                                     {-3, -3, 3, 3}, {3, -3, -3, 3}};
constexpr BoxLine kTargetBox[] = {{-7, -6, 7, -6}, {7, -6, 7, 6}, {7, 6, -7, 6}, {-7, 6, -7, -6},
                                  {-6, -6, 6, 6}, {6, -6, -6, 6}};
constexpr BoxLine kFixedBoxLow[] = {{-4, -3, 4, -3}, {4, -3, 4, 3}, {4, 3, -4, 3}, {-4, 3, -4, -3},
                                    {0, -1, 0, 1}, {-2, 0, 2, 0}};
constexpr BoxLine kFixedBox[] = {{-7, -6, 7, -6}, {7, -6, 7, 6}, {7, 6, -7, 6}, {-7, 6, -7, -6},
                                 {0, -3, 0, 3}, {-3, 0, 3, 0}};
constexpr BoxLine kTriangleLow[] = {{4, -1, -4, -1}, {-4, -1, 0, 3}, {0, 3, 4, -1}};
constexpr BoxLine kTriangle[] = {{8, -3, -8, -3}, {-8, -3, 0, 6}, {0, 6, 8, -3}};
constexpr BoxLine kPodBox[] = {{-16, -16, 16, -16}, {16, -16, 16, 16}, {16, 16, -16, 16}, {-16, 16, -16, -16},
                               {-16, -16, 16, 16}, {16, -16, -16, 16}};
enum BoxKind { BOX_AIR, BOX_TARGET, BOX_FIXED, BOX_TRIANGLE, BOX_POD };
// Gives the lines, the two line counts and the half extents together, so the drawn form and its
// clamping margin match. The fixed box and the triangle look the same for both sides, and the pod
// box has one size in every display mode.
BoxShape ShapeOf(BoxKind k)
{
    const bool low = LowRes();
    switch (k) {
    case BOX_AIR: return low ? BoxShape{kAirBoxLow, 4, 6, 9, 8} : BoxShape{kAirBox, 4, 6, 16, 14};
    case BOX_TARGET: return low ? BoxShape{kTargetBoxLow, 4, 6, 4, 3} : BoxShape{kTargetBox, 4, 6, 7, 6};
    case BOX_FIXED: return low ? BoxShape{kFixedBoxLow, 6, 6, 4, 3} : BoxShape{kFixedBox, 6, 6, 7, 6};
    case BOX_TRIANGLE: return low ? BoxShape{kTriangleLow, 3, 3, 4, 3} : BoxShape{kTriangle, 3, 3, 8, 6};
    default: return BoxShape{kPodBox, 6, 6, 16, 16};
    }
}

// The designator window by screen size (absolute pixels of the view window's layout).
struct Window {
    int x1, x2, y1, y2;
};
Window DesignatorWindow(void)
{
    // Before the screen size is known, 800 x 600 is assumed. At 1600 x 1200 the scaled window
    // becomes 544 .. 1056 by 312 .. 840.
    const int w = ScreenMetrics.width > 0 ? ScreenMetrics.width : 800;
    const int h = ScreenMetrics.height > 0 ? ScreenMetrics.height : 600;
    if (w == 640 && h == 480) return {192, 448, 124, 336};
    if (w == 800 && h == 600) return {272, 528, 156, 420};
    // Other screens: the 800 x 600 window scaled to the screen.
    return {272 * w / 800, 528 * w / 800, 156 * h / 600, 420 * h / 600};
}

}  // namespace

// ---- Tables and texts ----------------------------------------------------------------------------

int32_t HudMissileMaxRange(const MOBJ *obj, uint8_t weaponClass, int32_t *count)
{
    // The low nibble is dropped, so callers may pass the raw weapon class byte.
    const uint8_t cls = weaponClass & 0xF0;
    for (const MissileRange &m : kMissileRanges) {
        if (m.cls != cls) continue;
        // count is optional. With a null object the range is still returned and the count is 0.
        if (count) *count = obj ? HudStoreCount(obj, HudWeaponStoreGroup(cls)) : 0;
        return m.feet;
    }
    // A range of 0 tells the caller that the class is not a missile; HudMissileSeekerUpdate and
    // HudAirDesignatorDraw both test for that.
    if (count) *count = 0;
    return 0;
}

int HudCirclePointCount(HudCircleId id) { return 4 * kCircles[id].entries; }

// Unfolds the quarter table into a full circle, running clockwise from the top. Every second
// quarter reads the table backwards so that neighbouring indices stay neighbouring pixels, which
// lets the range arc grow smoothly along the rim.
void HudCirclePoint(HudCircleId id, int i, int *dx, int *dy)
{
    const CircleDef &c = kCircles[id];
    const int m = c.entries, n = 4 * m;
    // Indices beyond the circle wrap, and negative ones count back from the end.
    i %= n;
    if (i < 0) i += n;
    // The reticle's table stops at y = 1. Moving the lower half up by one puts its last row at 0,
    // directly below the upper half's -1, with no gap.
    const int shift = c.shifted ? 1 : 0;
    int j, sx, sy, off;
    // For the reticle, m is 19: index 0 is (0, -12) at the top, 19 is (14, 0) at the right, 38 is
    // (0, 11) at the bottom and 57 is (-14, -1) at the left.
    if (i < m) j = i, sx = 1, sy = -1, off = 0;
    else if (i < 2 * m) j = 2 * m - 1 - i, sx = 1, sy = 1, off = -shift;
    else if (i < 3 * m) j = i - 2 * m, sx = -1, sy = 1, off = -shift;
    else j = 4 * m - 1 - i, sx = -1, sy = -1, off = 0;
    *dx = sx * c.table[2 * j];
    *dy = sy * c.table[2 * j + 1] + off;
}

int32_t HudRangeArcLast(int32_t feet)
{
    if (feet < 0) feet = 0;
    // 12,000 feet fill the circle. At 3,000 feet the last point is 19, about a quarter; at 12,000
    // feet or more -1 means no arc, and at 0 feet a single point remains.
    int64_t n = (int64_t)feet * 76 / 12000;
    return n < 76 ? (int32_t)n : -1;
}

// Turns a cosine scaled to 256 into an angle over the full turn. The cosine alone cannot tell left
// from right, so lateralSign chooses the half.
int32_t HudAspectTenths(int32_t c, int32_t lateralSign)
{
    // |c| / 2 stays inside the 129 entries even where the scaling rounds past 256.
    int32_t idx = std::min(std::abs(c) / 2, 128);
    int32_t a = kArcSineTenths[idx];
    // With a lateral sign of 0 or more, c = 256 gives 0, c = 0 gives 900 and c = -256 gives 1800.
    if (lateralSign >= 0) return c >= 0 ? 900 - a : 900 + a;
    // The other half runs from 1800 at c = -256 through 2700 at c = 0 up to 3600 at c = 256, so
    // the caller has to fold 3600 back to 0.
    return c < 0 ? 2700 - a : 2700 + a;
}

HudRangeTexts HudAirRangeText(int32_t feet, int32_t hundredths)
{
    HudRangeTexts t{};
    // Below 158 feet, about 0.03 mile, two decimals would say too little, so feet are shown.
    // 10,560 feet come in as 200 hundredths and read 2.00.
    if (feet < 158) {
        std::snprintf(t.value, sizeof t.value, "%4d", (int)std::max(feet, 0));
        std::snprintf(t.unit, sizeof t.unit, "FT");
    } else {
        FormatFloat(t.value, sizeof t.value, (float)hundredths / 100.0f, 2);
        std::snprintf(t.unit, sizeof t.unit, "NM");
    }
    return t;
}

HudRangeTexts HudGroundRangeText(int32_t feet, int32_t hundredths)
{
    HudRangeTexts t{};
    // 1,584 feet is 0.3 mile, the point where one decimal takes over from feet.
    if (feet < 1584) {
        std::snprintf(t.value, sizeof t.value, "%4d", (int)std::max(feet, 0));
        std::snprintf(t.unit, sizeof t.unit, "FT");
    } else {
        // The whole-number division cuts instead of rounding: 259 hundredths become 25 tenths and
        // read 2.5, not 2.6.
        FormatFloat(t.value, sizeof t.value, (float)(hundredths / 10) / 10.0f, 1);
        std::snprintf(t.unit, sizeof t.unit, "NM");
    }
    return t;
}

void HudClosureText(int32_t rate, char out[8])
{
    // Widened before taking the absolute value, which would overflow for the most negative 32-bit
    // rate. The remainder keeps four digits so the text fits.
    const int64_t m = std::llabs((int64_t)rate) % 10000;
    // The rate is the change of distance, so a negative one is closing and is shown without a
    // sign. -450 gives "  450", and +450 gives "- 450".
    std::snprintf(out, 8, "%c%4d", rate >= 0 ? '-' : ' ', (int)m);
}

// Steps the player to the next armed weapon of one list and sets the matching HUD mode with it. If
// nothing in the list is armed, both stay unchanged.
void HudWeaponCycle(int airToAir, int step)
{
    MOBJ *p = SimObjectSlot(0);
    if (!p || !(p->Flags0 & FLAGS0_ACTIVE)) return;
    static const uint8_t kAir[] = {0x20, 0x30, 0x40, 0x10};
    static const uint8_t kGround[] = {0x80, 0xB0, 0x90, 0xA0};
    const uint8_t *list = airToAir ? kAir : kGround;
    const int n = 4;
    auto armed = [&](uint8_t cls) {
        // The gun needs its own test, as its store group always counts 0.
        if (cls == 0x10) return p->gunRounds > 0;
        return HudStoreCount(p, HudWeaponStoreGroup(cls)) > 0;
    };
    // -1 stays when the current weapon belongs to the other list; the search then enters at the
    // first entry going forward and at the last going backward.
    int at = -1;
    for (int i = 0; i < n; i++)
        if (list[i] == (p->selectedWeaponClass & 0xF0)) at = i;
    const int dir = step < 0 ? -1 : 1;
    // The n-th try comes back to the current weapon, so if that is the only one armed it is
    // selected again and its HUD mode is still set.
    for (int k = 1; k <= n; k++) {
        // The double remainder keeps the index positive: from entry 0 one step back is ((0 - 1) %
        // 4 + 4) % 4 = 3.
        const int i = at < 0 ? (dir > 0 ? k - 1 : n - k) : ((at + dir * k) % n + n) % n;
        if (!armed(list[i])) continue;
        p->selectedWeaponClass = list[i];
        if (airToAir) HudState.mode = list[i] == 0x10 ? HUD_MODE_LCOS : HUD_MODE_ATA;
        else HudState.mode = list[i] == 0x80 ? HUD_MODE_ATG : HUD_MODE_CCIP;
        return;
    }
}

// ---- Ground distance -----------------------------------------------------------------------------

int32_t GroundDistance(int32_t *feetOut)
{
    // Measures from the viewed object to ReadoutWorkPoint, which the caller must have set. Height
    // is left out of the distance. Without a viewed object both results are 0.
    const MOBJ *obj = Viewed();
    int32_t feet = 0, hundredths = 0;
    if (obj) {
        int64_t dx = std::llabs((int64_t)obj->worldX - ReadoutWorkPoint.x);
        // East-west differences carry a scale with 16 fraction bits; adding 32768 rounds the
        // product.
        dx = (dx * g_eastWestScale.scale + 32768) >> 16;
        int64_t dz = std::llabs((int64_t)obj->worldZ - ReadoutWorkPoint.z);
        // Both parts are limited to 32 bits before the cast, which would otherwise wrap a very
        // long distance into a short one.
        const int32_t len = VectorLengthFixed((int32_t)std::min<int64_t>(dx, INT32_MAX),
                                              (int32_t)std::min<int64_t>(dz, INT32_MAX), 0);
        // Above this length the shift by 8 would overflow 32 bits. Such distances return the plain
        // length as feet and the top value of 99999 hundredths.
        if (len <= 0x7FFFFF) {
            feet = UnitsToFeet(len << 8);
            hundredths = (int32_t)std::min<int64_t>((int64_t)feet * 100 / 5280, 99999);
        } else {
            feet = len;
            hundredths = 99999;
        }
    }
    if (feetOut) *feetOut = feet;
    return hundredths;
}

// The same distance for a point given as zone and fraction. It overwrites ReadoutWorkPoint, so a
// caller that still needs the old point must set it again.
int32_t GroundDistanceZone(uint32_t xFraction, uint8_t zoneX, uint32_t zFraction, uint8_t zoneZ, int32_t *feet)
{
    // A zone is 0x5A0000 world units wide and the fraction has 8 extra bits: zone 2 with fraction
    // 0x100 gives 0xB40001.
    ReadoutWorkPoint.x = (int32_t)((uint32_t)zoneX * 0x5A0000u + (xFraction >> 8));
    ReadoutWorkPoint.z = (int32_t)((uint32_t)zoneZ * 0x5A0000u + (zFraction >> 8));
    return GroundDistance(feet);
}

// ---- Seeker update -------------------------------------------------------------------------------

void HudSeekerPark(void)
{
    // A position of 0 or less means not placed: nothing is drawn, and the next update that gets
    // far enough starts again from the HUD centre.
    HudSeeker.x = -1;
    HudState.lockState = HUD_LOCK_NONE;
    // Drops the flags and raises the lost cue, but only if the seeker had been locked or
    // searching.
    SeekerLostStep();
}

void HudMissileSeekerUpdate(void)
{
    HudSeekerRec &s = HudSeeker;
    const MOBJ *viewed = Viewed();
    // 1. Ground modes use the seeker only on a standing steerpoint target.
    if ((HudState.mode == HUD_MODE_ATG || HudState.mode == HUD_MODE_CCIP) && HudNav.steerState != 2) {
        // steerState is 2 only when HudSteerpointUpdate found an object at the steerpoint, so that
        // update has to come first.
        HudSeekerPark();
        return;
    }
    // 2. A target object that is not damaged.
    const MOBJ *target = RadarTarget.object;
    if (!viewed || !TargetIsSlot(viewed->target) || !target || Damaged(target)) {
        HudSeekerPark();
        return;
    }
    // 3. A missile with stores.
    int32_t count = 0;
    const int32_t maxRange = HudMissileMaxRange(viewed, viewed->selectedWeaponClass, &count);
    // Bombs end here even on a valid ground target, because their class has no missile range.
    if (maxRange == 0 || count == 0) {
        HudSeekerPark();
        return;
    }
    // 4. Follow the window.
    const int ox = Ox(), oy = Oy();
    // The seeker position is in absolute screen pixels times 256. When the view window moves by 10
    // pixels, 2560 is added, so the seeker stays at the same place in the HUD.
    if (s.x > 0) {
        s.x += (ox - s.originX) * 256;
        s.y += (oy - s.originY) * 256;
    }
    s.originX = ox, s.originY = oy;
    // 5. The target where the designator box drew it.
    const int32_t tx = HudDesignator.targetX, ty = HudDesignator.targetY;
    if (tx < 0 || ty < 0 || tx == HUD_NOT_PLACED || ty == HUD_NOT_PLACED) {
        // Unlike parking, this keeps the position, so the seeker carries on from there when the
        // box returns.
        SeekerLostStep();
        return;
    }
    const int32_t tx256 = tx * 256, ty256 = ty * 256;
    // 6. Start at the centre, then slew or jump.
    const int32_t width = ScreenMetrics.width > 0 ? ScreenMetrics.width : 800;
    // The first update after parking only places the seeker at the centre; slewing starts with the
    // next one. The window and lock tests below run on both.
    if (s.x <= 0) {
        s.x = (L().centreX + ox) * 256;
        s.y = (L().centreY + oy) * 256;
        s.shape = 0;
    } else {
        const int32_t d = std::max(std::abs(tx256 - s.x), std::abs(ty256 - s.y));
        // On an 800-pixel screen 800 / 128 is 6, so within 6 pixels the seeker snaps onto the
        // target. Comparing the larger of the two axis distances avoids a square root.
        if (d <= width / 128 * 256) {
            s.x = tx256, s.y = ty256;
        } else {
            // Far from the target a locked seeker is given rate 160 and an unlocked one 32. Within
            // 4 * 800 / 128 = 25 pixels both use 192.
            int32_t rate = (s.flags & SEEKER_LOCKED) ? 160 : 32;
            if (d <= 4 * width / 128 * 256) rate = 192;
            s.x = ApproachByFrameTime(s.x, tx256, rate);
            s.y = ApproachByFrameTime(s.y, ty256, rate);
        }
    }
    // 7. Outside the large window the lock is lost; the seeker stays where it is.
    const int wx = s.x / 256 - ox, wy = s.y / 256 - oy;
    if (wx < L().seekLargeX1 || wx > L().seekLargeX2 || wy < L().seekLargeY1 || wy > L().seekLargeY2) {
        HudState.lockState = HUD_LOCK_NONE;
        SeekerLostStep();
        return;
    }
    // 8. On the target within 5 pixels.
    const bool on = std::abs(s.x - tx256) <= 5 * 256 && std::abs(s.y - ty256) <= 5 * 256;
    // The lock depends only on position; range and closure decide the lock state inside. A target
    // out of range can therefore be locked while the state is none.
    if (on) {
        if (!(s.flags & SEEKER_LOCKED)) SeekerLockedSet(true);
        s.flags &= (uint8_t)~SEEKER_SEARCHING;
        const bool inRange = HudTargetRange.feet < maxRange;
        // The rate comes from HudRangeRateUpdate and is negative while closing. At -500 or slower
        // closure the state is in range; at -501 or faster it becomes shoot.
        if (inRange && HudTargetRange.rate >= -500) {
            // The cue and the call belong to the change into this state. While it lasts, the cue
            // repeats only when CueRepeatDue allows it.
            if (HudState.lockState != HUD_LOCK_IN_RANGE) {
                CueInRange();
                // At most one radio call in 8 simulation seconds, so a target hovering at the edge
                // of range does not repeat it.
                if (SimClock.simSeconds >= s.nextLockCallSecond) {
                    if (HudLockCallHook) HudLockCallHook();
                    s.nextLockCallSecond = SimClock.simSeconds + 8;
                }
            } else if (CueRepeatDue()) {
                CueInRange();
            }
            HudState.lockState = HUD_LOCK_IN_RANGE;
        } else if (inRange) {
            // In range and closing fast: the cue is raised on every update, not only at the
            // change.
            HudState.lockState = HUD_LOCK_SHOOT;
            CueInRange();
        } else {
            HudState.lockState = HUD_LOCK_NONE;
            if (CueRepeatDue()) SeekerSearch();
        }
    } else {
        // 9.
        HudState.lockState = HUD_LOCK_NONE;
        // Off the target, a held lock turns into a search at once. An ongoing search is renewed
        // only when the repeat is due, which keeps its cue from sounding on every update.
        if ((s.flags & SEEKER_LOCKED) || !(s.flags & SEEKER_SEARCHING) || CueRepeatDue()) SeekerSearch();
    }
    // 10.
    s.shape = on ? 1 : 0;
}

// Keeps the target's distance and averages its change into the rate used by the seeker and the
// closure readout.
void HudRangeRateUpdate(void)
{
    HudTargetRangeRec &r = HudTargetRange;
    const MOBJ *target = TargetObject;
    // Without a target the last distance stays, so the change is 0 and the average runs towards 0.
    if (target) {
        ReadoutWorkPoint = {target->worldX, target->worldAltitude, target->worldZ};
        r.hundredths = GroundDistance(&r.feet);
    }
    const int32_t delta = r.feet - r.previousFeet;
    r.previousFeet = r.feet;
    const int32_t factor = FrameFactor16;
    // Rejects jumps no aircraft could fly, such as a change of target: at a factor of 65536 a
    // change of 32,768 feet or more is dropped. The previous distance is already updated, so the
    // next sample is normal again.
    if (std::llabs(2LL * delta) >= (int64_t)factor) return;
    // factor > 0 here: |2 delta| is never below 0.
    const int32_t sample = (int32_t)((int64_t)delta * 10 * 65536 / factor);
    // Dividing by the frame factor makes samples independent of the frame rate: 10 feet at factor
    // 65536 and 5 feet at 32768 both give 100.
    r.accumulator += sample;
    r.samples++;
    // The rate changes only when a full set of samples is in, which steadies the readout.
    if (r.samples >= std::max(r.perAverage, 1)) {
        r.rate = r.accumulator / r.samples;
        r.accumulator = 0;
        r.samples = 0;
        // Shorter frames need more samples to cover the same time: 30 at factor 65536, 60 at
        // 32768.
        r.perAverage = std::max<int32_t>(1, (int32_t)(30LL * 65536 / factor));
    }
}

// ---- Projection ----------------------------------------------------------------------------------

bool HudProjectWorld(int32_t x, int32_t altitude, int32_t z, int *sx, int *sy)
{
    // From the viewed object, as the boresight is projected: the cockpit's eye sits in it.
    const MOBJ *v = Viewed();
    if (!v) return false;
    int64_t d[3] = {(int64_t)x - v->worldX, (int64_t)altitude - v->worldAltitude, (int64_t)z - v->worldZ};
    // Only the east-west difference is scaled; height and north-south are already in true units.
    d[0] = (d[0] * (int64_t)g_eastWestScale.scale) >> 16;
    // Halving all three together keeps the direction, which is all the projection needs.
    // 10,000,000 is halved twice to 2,500,000, below the limit of 4,194,304 that keeps the camera
    // transform within 32 bits.
    while (std::llabs(d[0]) > (1 << 22) || std::llabs(d[1]) > (1 << 22) || std::llabs(d[2]) > (1 << 22))
        d[0] /= 2, d[1] /= 2, d[2] /= 2;
    Vec3i c = WorldToCameraVector((int32_t)d[0], (int32_t)d[1], (int32_t)d[2]);
    int16_t px, py;
    // On failure sx and sy are not written, so callers must test the result before using them.
    if (!G2dPointProject(c.x, c.y, c.z, &px, &py)) return false;
    *sx = px, *sy = py;
    return true;
}

// ---- Seeker and in-range drawing -----------------------------------------------------------------

static void DiamondDraw(int x, int y, int r)
{
    HudLine(x, y + r, x + r, y);
    HudLine(x + r, y, x, y - r);
    HudLine(x, y - r, x - r, y);
    HudLine(x - r, y, x, y + r);
}

void HudSeekerDraw(void)
{
    const HudSeekerRec &s = HudSeeker;
    if (s.x > 0) {
        const int x = s.x / 256 - Ox(), y = s.y / 256 - Oy();
        const HudLayoutRec &l = L();
        const bool low = LowRes();
        if (HudOnScreen(x, y, 10)) {
            HudColourSet(HUD_COLOUR_GREEN);
            // The unlocked diamond is small and is drawn only inside the small seek window. The
            // locked one is larger and may use the whole large window.
            if (s.shape == 0) {
                if (x >= l.seekSmallX1 && x <= l.seekSmallX2 && y >= l.seekSmallY1 && y <= l.seekSmallY2)
                    DiamondDraw(x, y, low ? 3 : 6);
            } else if (x >= l.seekLargeX1 && x <= l.seekLargeX2 && y >= l.seekLargeY1 && y <= l.seekLargeY2) {
                // Bits 7 and 8 of the millisecond clock are both clear for 128 of every 512 ms, so
                // the diamond is dark for a quarter of the time. While paused it stays visible.
                const bool hidden = !SimPaused && (SimClock.simTimeMs & 0x180) == 0;
                if (!hidden) {
                    DiamondDraw(x, y, low ? 9 : 18);
                    // The shoot state crosses the diamond out in the warning colour, then restores
                    // green for whatever is drawn next.
                    if (HudState.lockState == HUD_LOCK_SHOOT) {
                        const int c = low ? 3 : 6;
                        HudColourSet(HUD_COLOUR_WARNING);
                        HudLine(x - c, y + c, x + c, y - c);
                        HudLine(x + c, y + c, x - c, y - c);
                        HudColourSet(HUD_COLOUR_GREEN);
                    }
                }
            }
        }
    }
    // Outside the position test on purpose: the word depends on the lock state alone and shows
    // even when the diamond is hidden or off the screen.
    if (HudState.lockState != HUD_LOCK_NONE) HudInRangeWordDraw();
}

// The pod screen positions in the 320 x 200 design space.
namespace {
struct PodPos {
    int x, y;
};
constexpr PodPos kPodName = {90, 113}, kPodDestroyed = {90, 126}, kPodBearing = {90, 139},
                 kPodRangeValue = {136, 139}, kPodRangeUnit = {166, 139}, kPodInRange = {196, 139},
                 kPodWeapon = {-16, 165};
void PodText(PodPos p, const char *text) { G2dTextDrawMapped(text, p.x, p.y); }
}  // namespace

void HudInRangeWordDraw(void)
{
    const MOBJ *obj = Viewed();
    // The pod view has its own place for the word and never says "SHOOT".
    if (PodUp()) {
        PodText(kPodInRange, "IN RNG");
        return;
    }
    HudColourSet(HUD_COLOUR_GREEN);
    const bool gun = obj && (obj->selectedWeaponClass & 0xF0) == 0x10;
    // Both words are six characters long, so one overwrites the other fully at the same anchor.
    HudText(A(TA_HUD_IN_RANGE).x, A(TA_HUD_IN_RANGE).y, gun ? " SHOOT" : "IN RNG");
}

// ---- Air-to-air designator -----------------------------------------------------------------------

static bool PositionValid(int x, int y) { return x > 0 && x != HUD_NOT_PLACED && y != HUD_NOT_PLACED; }

void HudAirDesignatorDraw(void)
{
    if (HudState.mode != HUD_MODE_LCOS && HudState.mode != HUD_MODE_ATA) return;
    // While the boresight is held its screen point cannot be used, so the whole sight is left out.
    if (HudBoresight.holdCounter > 0) return;
    const MOBJ *obj = Viewed();
    if (!obj) return;
    const uint8_t cls = obj->selectedWeaponClass & 0xF0;
    const MOBJ *target = RadarTarget.object;
    const bool hasTargetWord = obj->target != TARGET_NONE;
    int bx = HudBoresight.screenX, by = HudBoresight.screenY;
    HudColourSet(HUD_COLOUR_GREEN);
    if (cls == 0x10 || cls == 0xC0) {
        // 1. The gun's SHOOT test.
        const int tx = HudDesignator.targetX, ty = HudDesignator.targetY;
        // Shoot needs an undamaged target whose drawn box lies within 8 pixels of the boresight on
        // both axes, at 4,000 feet or less.
        const bool shoot = target && !Damaged(target) && PositionValid(tx, ty) && ty >= 0 &&
                           std::abs(tx - bx) <= 8 && std::abs(ty - by) <= 8 && HudTargetRange.feet <= 4000;
        if (shoot) {
            // Comparing with the stored state raises the cue once on entering the shoot condition;
            // the branch below does the same for the lost cue.
            if (HudState.lockState != HUD_LOCK_IN_RANGE && hasTargetWord) {
                CueInRange();
                HudState.lockState = HUD_LOCK_IN_RANGE;
            }
            HudInRangeWordDraw();
        } else if (HudState.lockState != HUD_LOCK_NONE) {
            HudState.lockState = HUD_LOCK_NONE;
            CueLost();
        }
        // The aim point itself, drawn as one pixel inside the reticle.
        if (PositionValid(bx, by)) {
            const int x = bx - Ox(), y = by - Oy();
            if (HudOnScreen(x, y, 0) && InHudWindow(x, y)) HudPixel(x, y);
        }
    } else if (HudMissileMaxRange(obj, cls, nullptr) > 0) {
        // 2.
        if (!hasTargetWord) return;
        // With no target box placed, a missile's reticle rests at the HUD centre; otherwise it
        // stays on the boresight.
        if (HudDesignator.targetX <= 0) bx = L().centreX + Ox(), by = L().centreY + Oy();
    }
    if (!PositionValid(bx, by)) return;
    const int cx = bx - Ox(), cy = by - Oy();
    // 3. The reticle, whole when it fits, else point by point inside the HUD window.
    const HudLayoutRec &l = L();
    // The margin of 14 is the reticle's largest radius. When everything fits, the test for each
    // point can be skipped.
    const bool fits = HudOnScreen(cx, cy, 14) && cx >= l.sightX1 && cx <= l.sightX2 && cy >= l.sightY1 && cy <= l.sightY2;
    const int n = HudCirclePointCount(HUD_CIRCLE_RETICLE);
    // Pass 0 draws the black shadow one pixel right and down, and pass 1 draws the green circle
    // over it. Without the shadow only pass 1 runs.
    for (int pass = HudState.shadow ? 0 : 1; pass < 2; pass++) {
        if (pass == 0) G2dTextState.colour2d = 0;
        else HudColourSet(HUD_COLOUR_GREEN);
        const int off = pass == 0 ? 1 : 0;
        for (int i = 0; i < n; i++) {
            int dx, dy;
            HudCirclePoint(HUD_CIRCLE_RETICLE, i, &dx, &dy);
            const int x = cx + dx + off, y = cy + dy + off;
            if (!fits && !InHudWindow(x, y)) continue;
            HudPixel(x, y);
        }
    }
    // 4. The range arc.
    if (!hasTargetWord) return;
    // Beyond 12,000 feet the result is -1 and the loop draws nothing.
    const int32_t last = HudRangeArcLast(HudTargetRange.feet);
    for (int i = 0; i <= last; i++) {
        int dx, dy;
        HudCirclePoint(HUD_CIRCLE_RANGE_ARC, i, &dx, &dy);
        const int x = cx + dx, y = cy + dy;
        if (HudOnScreen(x, y, 0) && InHudWindow(x, y)) BigPixel(x, y);
    }
    // 5. The aspect dot.
    if (target) {
        // The direction from the viewer to the target. All three vectors have length 4096, so a
        // dot product of parallel ones is 4096 * 4096, and dividing by 65536 gives the 256 that
        // HudAspectTenths expects.
        const Vec3i u = VectorScaleToLength(target->worldX - obj->worldX, target->worldAltitude - obj->worldAltitude,
                                            target->worldZ - obj->worldZ, 4096);
        // The nose and lateral axes are columns of the target's orientation, hence the steps of
        // three.
        const int32_t *m = target->orientation;
        const Vec3i nose = VectorScaleToLength(m[2], m[5], m[8], 4096);
        const Vec3i lat = VectorScaleToLength(m[0], m[3], m[6], 4096);
        const int64_t dn = (int64_t)u.x * nose.x + (int64_t)u.y * nose.y + (int64_t)u.z * nose.z;
        const int64_t dl = (int64_t)u.x * lat.x + (int64_t)u.y * lat.y + (int64_t)u.z * lat.z;
        const int32_t aspect = HudAspectTenths((int32_t)(dn / 65536), dl >= 0 ? 1 : -1);
        // Half a turn is added before scaling to the 88 ring points. A target flying straight away
        // has aspect 0 and gets point 44 at the bottom; one pointing at the viewer has 1800, which
        // wraps to point 0 at the top.
        const int point = ((aspect + 1800) % 3600) * 88 / 3600;
        int dx, dy;
        HudCirclePoint(HUD_CIRCLE_ASPECT, point, &dx, &dy);
        BigPixel(cx + dx, cy + dy - 1);
    }
    // 6. The closure readout.
    char text[8];
    HudClosureText(HudTargetRange.rate, text);
    HudText(A(TA_HUD_CLOSURE_VALUE).x, A(TA_HUD_CLOSURE_VALUE).y, text);
    HudText(A(TA_HUD_CLOSURE_LABEL).x, A(TA_HUD_CLOSURE_LABEL).y, "CLS");
}

// ---- Boxes ---------------------------------------------------------------------------------------

namespace {
// Draws a box at the absolute point (shaken, clamped to the window or the screen) and
// remembers where it drew for the seeker.
void BoxDraw(BoxKind kind, bool hostile, int x, int y, bool shake, bool toScreen)
{
    static const int8_t kShake[8][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}, {0, -1}, {-1, 0}, {-1, -1}};
    if (shake) {
        // The shake moves on every fourth frame and repeats after 32. Offsets never exceed one
        // pixel.
        const int k = (int)((WorldFrameCounter >> 2) & 7);
        x += kShake[k][0], y += kShake[k][1];
    }
    const BoxShape s = ShapeOf(kind);
    // Half of the scaled half extent is the margin, so a box at the window's edge may stick out by
    // the other half. A half width of 16 at scale 256 gives a margin of 8.
    const int hw = ScaleX(s.halfW) / 2, hh = ScaleY(s.halfH) / 2;
    Window w = DesignatorWindow();
    // The pod box is limited by the drawing clip instead of the designator window.
    if (toScreen) w = {g_g2dClip.left, g_g2dClip.right - 1, g_g2dClip.top, g_g2dClip.bottom};
    const int x1 = w.x1 + hw, x2 = w.x2 - hw, y1 = w.y1 + hh, y2 = w.y2 - hh;
    const bool clampX = x < x1 || x > x2, clampY = y < y1 || y > y2;
    // std::clamp needs its lower bound not above the upper one; the max guards against a window
    // narrower than the box.
    x = std::clamp(x, x1, std::max(x1, x2));
    y = std::clamp(y, y1, std::max(y1, y2));
    // Stored in absolute pixels after clamping; the seeker and the gun's shoot test read it from
    // here.
    HudDesignator.targetX = x;
    HudDesignator.targetY = y;
    const int cx = x - Ox(), cy = y - Oy();
    // A hostile box shows only the first lines of the shape, its outline. The friendly form adds
    // the two diagonals.
    const int lines = hostile ? s.hostile : s.friendly;
    for (int i = 0; i < lines; i++) {
        const BoxLine &b = s.lines[i];
        HudLineShadowed(cx + ScaleX(b.x1), cy + ScaleY(b.y1), cx + ScaleX(b.x2), cy + ScaleY(b.y2));
    }
    // Clamped on both axes, the box sits in a corner of the window and gets a dot in its middle to
    // show it is not on the target.
    if (clampX && clampY && !toScreen) BigPixel(x - Ox(), y - Oy());
}
}  // namespace

void HudDesignationDraw(void)
{
    HudColourSet(HUD_COLOUR_GREEN);
    // Reset first, so every return below that draws no box leaves the seeker without a position to
    // follow.
    HudDesignator.targetX = HudDesignator.targetY = HUD_NOT_PLACED;
    const MOBJ *obj = Viewed();
    const bool pod = PodUp();
    // 1. The air target in modes 0 and 4.
    if (!pod && (HudState.mode == HUD_MODE_LCOS || HudState.mode == HUD_MODE_ATA)) {
        const MOBJ *target = RadarTarget.object;
        int sx, sy;
        // With no target, no weapon or no projection there is nothing to track, so the seeker is
        // parked at once and not left to its next update.
        if (!obj || !target || obj->selectedWeaponClass == 0 ||
            !HudProjectWorld(target->worldX, target->worldAltitude, target->worldZ, &sx, &sy)) {
            HudSeekerPark();
            return;
        }
        // Hostile means that the side flags differ. Any pitch rate makes the box shake.
        BoxDraw(BOX_AIR, Side(target) != Side(obj), sx, sy, obj->pitchRate != 0, false);
        return;
    }
    // 2. Pod mode 7: the designation point is the pod's tracked point.
    if (TargetPodMode == 7) {
        // Copied on each draw, so the designation follows the tracked point and stays at the last
        // one when the pod leaves this mode.
        PodState.designatedPoint[0] = PodAimPoint.worldX;
        PodState.designatedPoint[1] = PodAimPoint.worldAltitude;
        PodState.designatedPoint[2] = PodAimPoint.worldZ;
    }
    const bool shake = obj && obj->pitchRate != 0;
    int sx, sy;
    // An x of -1 marks an empty designation; the other two coordinates may still hold old values.
    if (PodState.designatedPoint[0] != -1) {
        // 3.
        const int32_t *p = PodState.designatedPoint;
        if (!HudProjectWorld(p[0], p[1], p[2], &sx, &sy)) return;
        // A point with a mission record gets the target box, one without gets the fixed-point box.
        // Pod mode 7 overrides both.
        BoxKind kind = pod && TargetPodMode == 7 ? BOX_POD : PodState.designatedRecord ? BOX_TARGET : BOX_FIXED;
        BoxDraw(kind, HudNav.hostileName != 0, sx, sy, shake, pod);
    } else if (!pod && HudNav.steerState != 0) {
        // 4.
        const int32_t *p = HudNav.steerPosition;
        if (!HudProjectWorld(p[0], p[1], p[2], &sx, &sy)) return;
        // With an object at the steerpoint the box is drawn, with a bare position the triangle.
        BoxDraw(HudNav.steerState == 2 ? BOX_TARGET : BOX_TRIANGLE, HudNav.hostileName != 0, sx, sy, shake, false);
    }
}

// ---- Steerpoint and lines ------------------------------------------------------------------------

namespace {
bool CurrentSteerpoint(NavPointRecord *nav)
{
    const int index = NavPointCurrentIndex();
    if (index < 0) return false;
    // A record numbered -1 is treated as no steerpoint even when it could be read.
    if (MissionNavPointRead(MissionImage(), index, nav) != MISSION_ENTRY || nav->number == -1) return false;
    return true;
}
// The mission-object record a point refers to, or null.
const MissionObjectRecord *ReferencedRecord(uint16_t reference)
{
    // The fixed value is tested before the scenery bit; neither of them names an object record.
    if (reference == NAV_REF_FIXED || (reference & NAV_REF_SCENERY)) return nullptr;
    return MissionRecord(reference);
}
bool RecordObjectActive(const MissionObjectRecord *r)
{
    const int slot = MissionRefSlot(r->objectRef);
    const MOBJ *o = slot >= 0 ? SimObjectSlot(slot) : nullptr;
    return o && (o->Flags0 & FLAGS0_ACTIVE);
}
bool RecordDestroyed(const MissionObjectRecord *r)
{
    // Placed objects have no slot and keep their destroyed flag in the record. Others are looked
    // up in the object table, where an inactive one counts as not destroyed.
    if (r->objectRef == MREC_OBJECT_PLACED) return (r->flags & MREC_F_DESTROYED) != 0;
    const int slot = MissionRefSlot(r->objectRef);
    const MOBJ *o = slot >= 0 ? SimObjectSlot(slot) : nullptr;
    return o && (o->Flags0 & FLAGS0_ACTIVE) && Damaged(o);
}
bool RecordHostile(const MissionObjectRecord *r)
{
    const MOBJ *v = Viewed();
    const bool viewerSide = v && Side(v);
    // A record of side 2 is hostile to a viewer with the side flag set, every other record to a
    // viewer without it. No viewed object counts as a clear flag.
    return r->varSide == 2 ? viewerSide : !viewerSide;
}
// Cuts or pads to eight characters, so a short name fully overwrites a longer one.
std::string Name8(std::string s)
{
    s.resize(8, ' ');
    return s;
}
}  // namespace

void HudSteerpointUpdate(void)
{
    // No position until this frame's update finds one (the cockpit page step clears the state
    // at the start of the frame as well).
    HudNav.steerState = 0;
    NavPointRecord nav{};
    if (!CurrentSteerpoint(&nav)) return;
    // On failure steerState stays 0, and the old steerPosition must not be used.
    if (NavPointPosition(&nav) != 0) return;
    const int32_t *g = NavPointResult.global;
    HudNav.steerPosition[0] = g[0];
    // Altitude arrives with 8 fraction bits and is stored in world units like the other two; the
    // ground distance ignores it but the projection does not.
    HudNav.steerPosition[1] = g[1] >> 8;
    HudNav.steerPosition[2] = g[2];
    // The player's object always receives the steerpoint as its destination, whichever object is
    // viewed.
    if (MOBJ *player = SimObjectSlot(0))
        for (int i = 0; i < 3; i++) player->destination[i] = HudNav.steerPosition[i];
    ReadoutWorkPoint = {HudNav.steerPosition[0], HudNav.steerPosition[1], HudNav.steerPosition[2]};
    // State 1 is a position without an object. It is raised to 2 only if one of the tests below
    // finds something standing there.
    HudNav.steerState = 1;
    if (nav.kind == 0 || nav.kind == 4 || nav.reference == 0xFFFF) return;
    if (nav.reference & NAV_REF_SCENERY) {
        if (MissionSnObject(nav.reference) == 0) HudNav.steerState = 2;
        return;
    }
    const MissionObjectRecord *r = ReferencedRecord(nav.reference);
    // A placed record counts without a slot test; any other needs an active object.
    if (r && (r->objectRef == MREC_OBJECT_PLACED || RecordObjectActive(r))) HudNav.steerState = 2;
}

bool HudTargetLineText(char out[12], bool *warning)
{
    *warning = false;
    const bool pod = PodUp();
    const MissionObjectRecord *designated = PodState.designatedRecord;
    // Writes the name as eight characters with an end byte; out is left untouched when the
    // function returns false.
    auto put = [&](const std::string &s) {
        const std::string n = Name8(s);
        const size_t len = n.size() < 11 ? n.size() : 11;  // the 12-byte field and its end
        std::memcpy(out, n.data(), len);
        out[len] = 0;
    };
    // A designated point without a record comes before the steerpoint, since it has no name to
    // look up.
    if (!designated && PodState.designatedPoint[0] != -1) {
        put("FIXED PT");
        *warning = true;
        return true;
    }
    NavPointRecord nav{};
    bool haveNav = false;
    // Only the pod names the designated object; without the pod the line keeps showing the
    // steerpoint's name.
    if (pod && designated) {
        // The designated object's own name.
        HudNav.hostileName = RecordHostile(designated);
        *warning = HudNav.hostileName != 0;
        // destroyed is only ever set here, never cleared, so the caller must clear it first.
        if (RecordDestroyed(designated)) HudNav.destroyed = 1;
        put(designated->varName ? MissionImageText(MissionImage(), designated->varName, 8) : "");
        return true;
    }
    // The pod's waypoint is the current navigation point too.
    haveNav = CurrentSteerpoint(&nav);
    if (!haveNav) {
        put(" NO WPT ");
        return true;
    }
    const bool refersObject = nav.reference != NAV_REF_FIXED;
    // Only kinds 1 and 3 with a reference are treated as targets. All others show their name, and
    // of those only kind 4 is in the warning colour.
    if (!refersObject || (nav.kind != 1 && nav.kind != 3)) {
        put(MissionImageText(MissionImage(), nav.nameOffset, NAV_NAME_CHARS));
        *warning = nav.kind == 4;
        return true;
    }
    // A target of scenery gives no line at all, not even its name.
    if (nav.reference & NAV_REF_SCENERY) return false;
    const MissionObjectRecord *r = ReferencedRecord(nav.reference);
    if (!r) return false;
    if (RecordDestroyed(r)) HudNav.destroyed = 1;
    HudNav.hostileName = RecordHostile(r);
    *warning = HudNav.hostileName != 0;
    put(MissionImageText(MissionImage(), nav.nameOffset, NAV_NAME_CHARS));
    return true;
}

namespace {
void AirTargetLines(void)
{
    const MOBJ *target = TargetObject;
    const MOBJ *v = Viewed();
    if (!target || !v) return;
    // 1. The name, hidden until the radar has revealed it.
    const bool hidden = SimClock.simTimeMs + 167 < TargetRevealTime || !(target->Flags5 & FLAGS5_RADAR_SEEN);
    const char *name = hidden ? "UNIDENT " : TargetName(target);
    // An unidentified target is never coloured hostile, as that would give its side away.
    const bool hostile = !hidden && Side(target) != Side(v);
    HudColourSet(hostile ? HUD_COLOUR_WARNING : HUD_COLOUR_GREEN);
    HudNav.hostileName = hostile;
    char text[12];
    // Names are cut to eight characters, and a null name falls back to the unidentified one.
    std::snprintf(text, sizeof text, "%.8s", name ? name : "UNIDENT ");
    if (PodUp()) PodText(kPodName, text);
    else HudText(A(TA_HUD_TARGET_NAME).x, A(TA_HUD_TARGET_NAME).y, text);
    // 2.
    if (Damaged(target)) {
        HudColourSet(HUD_COLOUR_WARNING);
        if (PodUp()) PodText(kPodDestroyed, "DESTROYED");
        else HudText(A(TA_HUD_DESTROYED).x, A(TA_HUD_DESTROYED).y, "DESTROYED");
        HudNav.destroyed = 1;
    }
    HudColourSet(HUD_COLOUR_GREEN);
}

void AirRangeLine(void)
{
    if (!TargetObject) return;
    // Uses the distance kept by HudRangeRateUpdate, so it is only as fresh as the last simulation
    // step.
    const HudRangeTexts t = HudAirRangeText(HudTargetRange.feet, HudTargetRange.hundredths);
    HudColourSet(HUD_COLOUR_GREEN);
    if (PodUp()) {
        PodText(kPodRangeValue, t.value);
        PodText(kPodRangeUnit, t.unit);
    } else {
        HudTextZeros(A(TA_HUD_RANGE_VALUE).x, A(TA_HUD_RANGE_VALUE).y, t.value);
        HudText(A(TA_HUD_RANGE_UNIT_AIR).x, A(TA_HUD_RANGE_UNIT_AIR).y, t.unit);
    }
    HudNav.airRange = 1;
}

bool AirMode(void) { return HudState.mode == HUD_MODE_LCOS || HudState.mode == HUD_MODE_ATA; }
}  // namespace

void HudTargetLineDraw(void)
{
    const bool pod = PodUp();
    if (!pod) {
        static const char *const kIff[] = {"A ", "H ", "NH"};
        HudColourSet(HUD_COLOUR_GREEN);
        // Every mode from 2 up shows "NH", which also keeps the index inside the three texts.
        HudText(A(TA_HUD_IFF).x, A(TA_HUD_IFF).y, kIff[g_hudOptions.iffMode < 2 ? g_hudOptions.iffMode : 2]);
    }
    // In the pod view the name appears only in modes 4, 5 and 7.
    if (pod && TargetPodMode != 4 && TargetPodMode != 5 && TargetPodMode != 7) return;
    if (AirMode()) {
        AirTargetLines();
        return;
    }
    char text[12];
    bool warning = false;
    // Cleared here because HudTargetLineText only sets it; otherwise a destroyed target would mark
    // every later one as well.
    HudNav.destroyed = 0;
    if (!HudTargetLineText(text, &warning)) return;
    if (HudNav.destroyed) {
        HudColourSet(HUD_COLOUR_WARNING);
        if (pod) PodText(kPodDestroyed, "DESTROYED");
        else HudText(A(TA_HUD_DESTROYED).x, A(TA_HUD_DESTROYED).y, "DESTROYED");
    }
    HudColourSet(warning ? HUD_COLOUR_WARNING : HUD_COLOUR_GREEN);
    if (pod) PodText(kPodName, text);
    else HudText(A(TA_HUD_TARGET_NAME).x, A(TA_HUD_TARGET_NAME).y, text);
    HudColourSet(HUD_COLOUR_GREEN);
}

bool HudMaverickInRange(int32_t feet, const NavPointRecord *steerpoint)
{
    const MOBJ *obj = Viewed();
    const uint8_t cls = obj ? obj->selectedWeaponClass & 0xF0 : 0;
    // destroyed is left by the target line, so that has to be drawn before the range line for this
    // test to hold.
    if (HudState.mode != HUD_MODE_ATG || HudNav.destroyed || (cls != 0x80 && cls != 0xD0)) return false;
    // The pod alone is enough. Without it a steerpoint must exist, of kind 1 or 3 or together with
    // a designated point.
    const bool point = PodUp() || (steerpoint && (steerpoint->kind == 1 || steerpoint->kind == 3 ||
                                                  PodState.designatedPoint[0] != -1));
    // 36,960 feet is 7 miles of 5,280, shorter than the 47,520 feet the seeker allows for the same
    // classes.
    return point && feet <= 36960;
}

void HudRangeLineDraw(void)
{
    const bool pod = PodUp();
    if (pod && !(TargetPodMode >= 2 && TargetPodMode <= 5) && TargetPodMode != 7) return;
    if (pod) FontStyleHudColor();
    if (AirMode()) {
        AirRangeLine();
        return;
    }
    // 1. The bearing for the heading marker (or the pod's aim point).
    NavPointRecord nav{};
    const bool haveNav = CurrentSteerpoint(&nav);
    // 2. The point.
    if (pod) {
        // The order sets the priority: the pod's aim point, then the designation, then the
        // steerpoint. The bearing and the distance below both read the point chosen here.
        ReadoutWorkPoint = {PodAimPoint.worldX, PodAimPoint.worldAltitude, PodAimPoint.worldZ};
    } else if (PodState.designatedPoint[0] != -1) {
        ReadoutWorkPoint = {PodState.designatedPoint[0], PodState.designatedPoint[1], PodState.designatedPoint[2]};
    } else if (haveNav) {
        ReadoutWorkPoint = {HudNav.steerPosition[0], HudNav.steerPosition[1], HudNav.steerPosition[2]};
    } else {
        return;
    }
    const BearingElevation be = RelativeBearing();
    // The heading marker belongs to the steerpoint or the designation, so the pod's bearing must
    // not replace it.
    if (!pod) HudState.steerpointBearing = be.bearing;
    // 3.
    int32_t feet = 0;
    const int32_t hundredths = GroundDistance(&feet);
    // 4. The Maverick decision.
    if (HudMaverickInRange(feet, haveNav ? &nav : nullptr)) HudInRangeWordDraw();
    // 5.
    const HudRangeTexts t = HudGroundRangeText(feet, hundredths);
    HudColourSet(HUD_COLOUR_GREEN);
    if (pod) {
        char bearing[8];
        // 80 units make a degree: a bearing of 7200 gives "090".
        int deg = ((uint16_t)be.bearing % 28800) / 80;
        std::snprintf(bearing, sizeof bearing, "%03d", deg);
        // Each text output clears the keep-zeros switch again.
        TextKeepZeros = 1;
        PodText(kPodBearing, bearing);
        // Set a second time because the bearing's output has just cleared it.
        TextKeepZeros = 1;
        PodText(kPodRangeValue, t.value);
        PodText(kPodRangeUnit, t.unit);
    } else {
        HudTextZeros(A(TA_HUD_RANGE_VALUE).x, A(TA_HUD_RANGE_VALUE).y, t.value);
        HudText(A(TA_HUD_RANGE_UNIT_WAYPOINT).x, A(TA_HUD_RANGE_UNIT_WAYPOINT).y, t.unit);
    }
}

void HudGroundDesignationDrop(void)
{
    // While the pod is tracking, the designation is its tracked point and must not be dropped.
    if (TargetPodMode == 7 || PodState.subMode == 7) return;
    // Setting x to -1 is what empties the designation; the pointers go with it so that no box or
    // name refers to the old object.
    PodState.designatedPoint[0] = -1;
    PodState.designatedObject = nullptr;
    PodState.designatedRecord = nullptr;
}

void HudSightsReset(void)
{
    // The new player record has no weapon selected: the HUD leaves a weapon mode with it.
    HudState.mode = HUD_MODE_NAV;
    HudState.lockState = HUD_LOCK_NONE;
    PodState.designatedPoint[0] = -1;
    PodState.designatedObject = nullptr;
    PodState.designatedRecord = nullptr;
    // Has to come before the flags are cleared. SeekerLostStep acts only on set flags, so clearing
    // them first would leave the player's own lock flag set.
    HudSeekerPark();
    HudSeeker.flags = 0;
    // Lets the first lock after a reset make its radio call without waiting.
    HudSeeker.nextLockCallSecond = 0;
    HudTargetRange = HudTargetRangeRec{0, 0, 0, 0, 0, 0, 30};
    HudDesignator.targetX = HudDesignator.targetY = HUD_NOT_PLACED;
    // Also clears valid, so the first CCIP pass starts with a fresh fall run and no averaging with
    // the old impact point.
    HudCcip = HudCcipRec{};
    PodZoomStep = 0;
}

bool HudAirTargetPresent(void) { return TargetObject != nullptr; }

// ---- CCIP ----------------------------------------------------------------------------------------

bool HudCcipAttitudeAllowed(int16_t roll, int16_t pitch)
{
    // Angles are taken into one turn of 28,800 units, 80 to the degree.
    const int32_t r = (uint16_t)roll % 28800, p = (uint16_t)pitch % 28800;
    // Roll is accepted up to 55 degrees to either side: 0 .. 4399 and 24,400 .. 28,799.
    if (r >= 4400 && r <= 24399) return false;
    // Pitch is refused from half a turn up to 35 degrees short of a full one.
    if (p >= 14400 && p <= 25999) return false;
    return true;
}

// Finds the impact point by letting a bomb fall from the viewed aircraft in a free object slot. A
// first run tests the ground every ten steps, and a second repeats the fall and tests each step.
// False means no slot, no impact within the limit, or ground that is not available.
bool HudCcipFallRun(int32_t out[3])
{
    const MOBJ *a = Viewed();
    MOBJ *s = FindFreeDynamicSlot();
    HudCcip.scratch = s;
    if (!a || !s) return false;
    // Saved because BombThink runs outside the normal object pass; the count is put back at the
    // end.
    const uint32_t thoughtBefore = ObjectsThoughtCount;
    // At least 1, as the step limit divides by it. At factor 65536 the limit is 1,800 steps, and
    // very short frames are capped at 115,200.
    const int32_t factor = std::max<int32_t>(FrameFactor16, 1);
    // Two minutes of fall at the frame time: past that there is no impact point this frame.
    const int64_t limit = std::clamp<int64_t>(120LL * 15 * 65536 / factor, 1, 120LL * 15 * 64);
    // Both runs must begin from the same state, so the slot is zeroed and only the aircraft's
    // position and velocity are copied in.
    auto restart = [&]() {
        std::memset(s, 0, sizeof *s);
        s->type = 0x600;
        s->positionX = a->positionX, s->positionZ = a->positionZ, s->altitude = a->altitude;
        s->zoneX = a->zoneX, s->zoneZ = a->zoneZ;
        s->worldX = a->worldX, s->worldZ = a->worldZ, s->worldAltitude = a->worldAltitude;
        for (int i = 0; i < 3; i++) s->velocity[i] = a->velocity[i];
    };
    // Positions carried in world form with 8 fraction bits.
    int64_t wx = 0, wz = 0, alt = 0;
    // The world coordinates gain 8 fraction bits here; altitude already has them. Without the
    // fraction, slow movement would be lost at each step.
    auto load = [&]() { wx = (int64_t)s->worldX << 8, wz = (int64_t)s->worldZ << 8, alt = s->altitude; };
    auto step = [&]() {
        int64_t d[3];
        // Scales the velocity by the frame time: 100 units held with 16 fraction bits stay 100 at
        // factor 65536 and become 50 at 32768.
        for (int i = 0; i < 3; i++) d[i] = ((int64_t)s->velocity[i] * factor) >> 16;
        const int64_t x = d[0] * g_eastWestScale.inverse;
        // East-west movement is turned back into world units with the inverse scale. Half a unit
        // is added in the direction of movement, so both directions round alike.
        wx += (x + (x >= 0 ? 32768 : -32768)) / 65536 >> 8;
        wz += d[2] >> 8;
        alt += d[1] >> 8;
        s->worldX = (int32_t)(wx >> 8), s->worldZ = (int32_t)(wz >> 8);
        s->altitude = (int32_t)std::clamp<int64_t>(alt, INT32_MIN, INT32_MAX);
        s->worldAltitude = s->altitude >> 8;
        // The bomb's own step runs after the move, so a velocity it leaves takes effect from the
        // next step on.
        BombThink(s);
    };
    // 1 below or at the ground, 0 above, -1 not loaded.
    auto below = [&]() {
        // Tested before the zone numbers are formed, as a negative coordinate would turn into a
        // wrong zone.
        if (s->worldX < 0 || s->worldZ < 0) return -1;
        const int64_t span = kZoneWorldWidth;
        // The zone and the offset in it are rebuilt from the world position, because the bomb may
        // cross zones while it falls. The cap keeps the number within its byte.
        s->zoneX = (uint8_t)std::min<int64_t>(s->worldX / span, 255);
        s->zoneZ = (uint8_t)std::min<int64_t>(s->worldZ / span, 255);
        s->positionX = (uint32_t)((s->worldX % span) * 256);
        s->positionZ = (uint32_t)((s->worldZ % span) * 256);
        const float *plane = nullptr;
        const int32_t ground = g_simWorldOps.GetGroundHeight((int32_t)s->positionX, (int32_t)s->positionZ, s->zoneX,
                                                             s->zoneZ, &plane);
        // No ground plane means no height to compare with, and the run ends without a result.
        if (!plane) return -1;
        return s->altitude <= ground ? 1 : 0;
    };
    bool found = false;
    restart();
    load();
    int64_t n = 0, coarseSteps = -1;
    while (n < limit) {
        // Asking for the ground only after ten steps saves nine of ten queries on a long fall.
        for (int k = 0; k < 10 && n < limit; k++, n++) step();
        const int b = below();
        if (b < 0) break;
        if (b == 1) {
            // The impact lies within the last ten steps. If it happened at step 47, this run
            // notices it at 50.
            coarseSteps = n;
            break;
        }
    }
    // The bomb is already below ground and cannot be stepped back, so the fall is repeated from
    // the start.
    if (coarseSteps >= 0) {
        // Again from the aircraft, checking after every step.
        restart();
        load();
        // One step more than the first run needed is the upper bound; normally the loop stops
        // earlier, at step 47 in that example.
        for (int64_t m = 0; m < coarseSteps + 1; m++) {
            step();
            const int b = below();
            if (b < 0) break;
            if (b == 1) {
                out[0] = s->worldX, out[1] = s->worldAltitude, out[2] = s->worldZ;
                found = true;
                break;
            }
        }
    }
    // The slot was scratch only: never active, cleared for every other pass.
    std::memset(s, 0, sizeof *s);
    // Restored together with the cleared slot, so the run leaves no trace in the object pass.
    ObjectsThoughtCount = thoughtBefore;
    return found;
}

void HudCcipDraw(void)
{
    if (HudState.mode != HUD_MODE_CCIP) return;
    HudCcipRec &c = HudCcip;
    const MOBJ *obj = Viewed();
    const HudLayoutRec &l = L();
    // 1.
    const G2dLineClipRect savedClip = g_lineClip;
    const int ox = Ox(), oy = Oy();
    // Lines are clipped to the sight window for this function only. The layout is window-relative
    // and the clip absolute, hence the origin.
    g_lineClip.left = (int16_t)(l.sightX1 + ox), g_lineClip.right = (int16_t)(l.sightX2 + ox);
    g_lineClip.top = (int16_t)(l.sightY1 + oy), g_lineClip.bottom = (int16_t)(l.sightY2 + oy);
    // Every return from here on has to call this, or all later HUD lines would be clipped to the
    // sight window.
    auto done = [&]() { g_lineClip = savedClip; };
    // 2.
    if (!obj || !FindFreeDynamicSlot() || !HudCcipAttitudeAllowed(obj->roll, obj->pitch)) {
        // Marking the sight invalid makes the next allowed pass run the fall at once and start
        // without averaging.
        c.valid = 0;
        done();
        return;
    }
    // 3.
    c.frames++;
    // Between two fall runs the point moves on by its average change per frame, so the sight
    // glides and does not jump at each result.
    for (int i = 0; i < 3; i++) c.predicted[i] += c.change[i];
    // 4.
    const int32_t now = SimClock.simTimeMs;
    // A fall run is costly, so a valid sight repeats it only every 200 ms.
    if (!c.valid || now >= c.nextMs) {
        c.nextMs = now + 200;
        int32_t p[3];
        c.runs++;
        if (!HudCcipFallRun(p)) {
            c.valid = 0;
            done();
            return;
        }
        // 5.
        if (c.valid) {
            // Averages the new impact with the predicted one to damp jitter: 1040 against a
            // predicted 1000 gives 1020. The sum is formed in 64 bits, as two world coordinates
            // may overflow 32.
            for (int i = 0; i < 3; i++) p[i] = (int32_t)(((int64_t)p[i] + c.predicted[i]) / 2);
            const int32_t f = std::max(c.frames, 1);
            // The change per frame since the last run: from 960 to 1020 over 6 frames gives 10.
            for (int i = 0; i < 3; i++) c.change[i] = (p[i] - c.last[i]) / f;
        } else {
            for (int i = 0; i < 3; i++) c.change[i] = 0;
        }
        // last is the base for the next change, while predicted moves on from the same point.
        for (int i = 0; i < 3; i++) c.last[i] = c.predicted[i] = p[i];
        c.frames = 0;
        c.valid = 1;
    }
    // 6.
    if (SimPaused) {
        // While paused no sight is drawn, and the frames that pass must not enter the averages, so
        // it starts afresh afterwards.
        c.valid = 0;
        done();
        return;
    }
    int sx, sy;
    if (HudProjectWorld(c.predicted[0], c.predicted[1], c.predicted[2], &sx, &sy)) {
        const int x = sx - ox, y = sy - oy;
        HudColourSet(HUD_COLOUR_GREEN);
        // The shadow pass and the green pass, as in HudAirDesignatorDraw.
        for (int pass = HudState.shadow ? 0 : 1; pass < 2; pass++) {
            if (pass == 0) G2dTextState.colour2d = 0;
            else HudColourSet(HUD_COLOUR_GREEN);
            const int off = pass == 0 ? 1 : 0;
            for (int i = 0; i < 48; i++) {
                int dx, dy;
                HudCirclePoint(HUD_CIRCLE_PIPPER, i, &dx, &dy);
                HudPixel(x + dx + off, y + dy + off);
            }
        }
        if (InHudWindow(x, y)) HudPixel(x, y);
        // The fall line from the HUD centre to the sight. The clip set above cuts it where the
        // sight lies outside the window.
        HudLine(l.centreX, l.centreY, x, y);
    }
    // 7.
    done();
}

// ---- Landing aid ---------------------------------------------------------------------------------

namespace {
// A deviation into the signed half turn with its side flag kept while it is past the back.
int32_t HalfTurn(int32_t d, uint8_t *right)
{
    while (d < -14400) d += 28800;
    while (d > 14399) d -= 28800;
    // Within 3 degrees of straight behind, the sign would flip with the smallest movement. At
    // 14,200 with the flag on the left this returns the extreme left, which the caller clamps, so
    // the needle stays on its side.
    if (d > 14160 && !*right) return INT32_MIN;
    // The same for the other side: with the flag on the right, a value just past -180 degrees
    // stays fully right.
    if (d <= -14160 && *right) return INT32_MAX;
    *right = d > 0 ? 1 : d < 0 ? 0 : *right;
    // At exactly 0 the flag keeps its earlier side.
    return d;
}
}  // namespace

void HudLandingAidDraw(void)
{
    // Cleared on every call, so the mode name and the angle of attack, which read it, must be
    // drawn after this function.
    HudState.landingAidActive = 0;
    if (HudState.mode != HUD_MODE_NAV) return;
    const MOBJ *obj = Viewed();
    if (!obj) return;
    // 1.
    bool active = (obj->parts[PART_GEAR].state & 1) != 0;
    // With a start place index of -1 the hook has to be down as well as the gear.
    if (FlowSimMarks.startPlaceIndex == -1) active = active && (obj->parts[PART_TAIL_HOOK].state & 1) != 0;
    if (!active) return;
    // Set before the range test, so the approach readouts already show while the needles are still
    // out of range.
    HudState.landingAidActive = 1;
    // 2.
    if (LandingAid.range < 5 || LandingAid.range > 3000) return;
    const HudLayoutRec &l = L();
    HudColourSet(HUD_COLOUR_GREEN);
    // 3. The reference marks (640 x 480 rows, scaled).
    const int yA = ScaleY(216 * 256 / 204), yB = ScaleY(278 * 256 / 204);
    // The factor 256 / 204 cancels a layout scale of 204: row 216 becomes 271, and 271 * 204 / 256
    // is 216 again.
    for (int k = 0; k < 5; k++) HudPixel(l.centreX, yA + k), HudPixel(l.centreX, yB + k);
    // 4. The localizer.
    int32_t d = LandingAid.course - LandingAid.bearing;
    // The raw difference is stored before it is folded and clamped, so readers of it get the
    // unlimited deviation.
    HudLandingNeedles.azimuthDeviation = d;
    d = HalfTurn(d, &HudLandingNeedles.localizerRight);
    // Full deflection is 1,040 units or 13 degrees. Divided by 18 it puts the needle at most 57
    // design pixels from the centre.
    d = std::clamp<int32_t>(d, -1040, 1040);
    const int y0 = ScaleY(211 * 256 / 204);
    // The needle is a column of 25 dots, three pixels apart.
    for (int k = 0; k < 25; k++) HudPixel(l.centreX + ScaleX(d / 18 * 256 / 204), y0 + 3 * k);
    // 5. The glide path.
    int32_t e = LandingAid.glideSlope - LandingAid.elevation;
    HudLandingNeedles.elevationDeviation = e;
    e = HalfTurn(e, &HudLandingNeedles.glideRight);
    // Full deflection is 10 degrees here: 800 / 25 moves the needle 32 rows from its middle row
    // 229, so it runs from 197 to 261.
    e = std::clamp<int32_t>(e, -800, 800);
    const int gy = ScaleY((229 + e / 25) * 256 / 204);
    // 26 dots from -50 to 50 make the horizontal needle.
    for (int x = -50; x <= 50; x += 4) HudPixel(l.centreX + ScaleX(x * 256 / 204), gy);
}

// ---- Targeting pod -------------------------------------------------------------------------------

void HudDrawPod(void)
{
    // 1.
    FontStyleHud();
    FontStyleHudSave();
    // The frame buffer is unlocked for the lines and locked again for the texts further down.
    // Either driver entry may be absent and is then skipped.
    if (g_driverVect.LfbUnlock) g_driverVect.LfbUnlock();
    HudColourSet(HUD_COLOUR_GREEN);
    const HudLayoutRec &l = L();
    // The pod's cross has its own vertical centre in the layout; the gap of 2 units on each arm
    // keeps the aim point visible.
    const int cx = l.centreX, cy = l.podCrossY;
    // 2. The cross.
    HudLine(cx, cy - ScaleY(2), cx, cy - ScaleY(28));
    HudLine(cx, cy + ScaleY(2), cx, cy + ScaleY(28));
    HudLine(cx - ScaleX(2), cy, cx - ScaleX(28), cy);
    HudLine(cx + ScaleX(2), cy, cx + ScaleX(28), cy);
    // 3. The corner brackets at zoom steps 0 and 1.
    if (PodZoomStep < 2) {
        // The signs pick the four corners. Each corner gets two arms of 16 units, meeting at 86 by
        // 86 units from the centre.
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                HudLine(cx + sx * ScaleX(70), cy + sy * ScaleY(86), cx + sx * ScaleX(86), cy + sy * ScaleY(86));
                HudLine(cx + sx * ScaleX(86), cy + sy * ScaleY(86), cx + sx * ScaleX(86), cy + sy * ScaleY(70));
            }
    }
    // 4. The pod box in mode 7.
    if (TargetPodMode == 7) HudDesignationDraw();
    // 5.
    if (g_driverVect.LfbLock) g_driverVect.LfbLock();
    // These texts belong between the lock above and the unlock at the end.
    PodDrawAimInfo();
    PodDrawTrackMode();
    PodDrawHeading();
    PodDrawAltitude();
    PodDrawAirspeed();
    PodDrawDive();
    PodDrawNothing();
    // 6.
    HudNav.destroyed = HudNav.hostileName = HudNav.airRange = 0;
    // hostileName was cleared only after the pod box had used the value of an earlier draw. The
    // target line now sets it and destroyed again, and the range line after it needs the latter.
    HudTargetLineDraw();
    HudRangeLineDraw();
    HudColourSet(HUD_COLOUR_GREEN);
    // In an outside view the label goes to its place in the pod's own text layout, in the cockpit
    // to the normal HUD anchor.
    if (CameraSelectors.outsideView != 0) {
        char text[8];
        if (HudWeaponLabelText(Viewed(), text)) PodText(kPodWeapon, text);
    } else {
        HudWeaponLabelDraw(A(TA_HUD_WEAPON).x, A(TA_HUD_WEAPON).y);
    }
    if (g_driverVect.LfbUnlock) g_driverVect.LfbUnlock();
}
