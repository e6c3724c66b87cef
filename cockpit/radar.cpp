// Radar scope, warnings and target selection. Each scope drawing is one scan: the contact list
// is rebuilt from the object table and the radar-active SAM sites, every contact is plotted
// (or skipped by its rules) and marked in its object, the warning bits are compared with the
// last scan's so that each warning is raised once, and the key's target request is served.
#include "cockpit/radar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/keycommand.h"
#include "cockpit/overlays.h"
#include "cockpit/panel.h"
#include "cockpit/statusline.h"
#include "cockpit/viewcmds.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtext.h"
#include "gfx/tfdfont.h"
#include "mission/misnobj.h"
#include "render/worldrender.h"
#include "sim/ainav.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"

// Starts with no target: a null object and the word 0xFFFF. TargetLock sets all three fields
// together, because the scope compares the object pointer while the displays read the word.
RadarTargetRec RadarTarget = {nullptr, 0xFFFF, 0};
// WarningsAfterPlot sets it 1160 ms ahead and TargetLock 1000 ms ahead. A scan runs them in that
// order, so a lock made in the same scan as a new hostile warning leaves the shorter delay.
int32_t TargetRevealTime;
// Holds the last scan until the next one rebuilds it. Objects are kept as slot numbers and looked
// up again at each use, so no pointer in the list can go stale.
RadarContact RadarContacts[RADAR_CONTACTS];
RadarWarningRec RadarWarnings;

namespace {

// The scope of the scan in progress.
struct Scope {
    int x0, y0, x1, y1;
    int cx, cy, hw, hh;
    // r is the outer ring's radius in pixels and s the plot scale derived from it; both come from
    // the rectangle's height alone.
    int r, s;
    bool onDisplay;
    bool shadow;
    int exponent;
};

// The clip rectangle of the pixel writer: left <= x < right, top <= y < bottom.
struct Clip {
    int left, top, right, bottom;
};

// Entry i belongs to range exponent 8 + i, so 1 goes with 8 and 160 with 15. The -1 ends the
// search loop and has to stay last.
const int kRangeTable[] = {1, 2, 5, 10, 20, 40, 80, 160, -1};
// Tested on x and z separately, so the reach is a square around the viewer. With the range formula
// of RadarAutoRange it comes to 30 on the range scale: (384 * 160 + 1024) >> 11.
const int32_t kSeenReach = 0x18000;
const uint32_t kSamSiteType = 0x14805A;
// Compared with the low 13 bits masked off, so it matches a whole group of types. kSamSiteType
// lies outside that group and needs its own test.
const uint32_t kSamCategoryId = 0x142000;
const uint8_t kRadarActive = 0x02;  // the placed site's radar-active mark

// The palette indices of palette-indexed targets.
const uint8_t kIndexDisplay = 215, kIndexScreen = 5, kIndexHighlight = 4;

}  // namespace

// The clip Put obeys. Scan sets it to the scope's rectangle, and RadarCircle swaps in its own and
// restores it.
static Clip s_clip;
// Set by Scan before any colour is chosen; ColourSet reads it to decide between the packed RGB and
// the ready pixel value.
static bool s_onDisplay;
// Scratch space overwritten by each RadarCircle call. At the largest accepted radius, 511, an
// octant needs about 362 entries, so 512 are enough.
static int16_t s_octant[512][2];

// Keeps the top 5, 6 and 5 bits of red, green and blue: {255, 128, 0} gives 31 << 11 | 32 << 5 | 0
// = 0xFC00.
static uint16_t Pack565(const uint8_t *rgb)
{
    return (uint16_t)(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
}

// Sets both the 16-bit colour and the palette index, so the drawing that follows works on either
// kind of target. A pixel value of 0 counts as not available and falls back to the packed RGB.
static void ColourSet(int id, uint8_t index)
{
    const HudColour &c = HudColours.c[id];
    G2dTextState.colour2d = (s_onDisplay || c.pixel == 0) ? Pack565(c.rgb) : c.pixel;
    G2dTextState.colourIndex = index;
}

static void ColourBlack(void)
{
    G2dTextState.colour2d = 0;
    G2dTextState.colourIndex = 0;
}

static void Put(int x, int y)
{
    if (x < s_clip.left || x >= s_clip.right || y < s_clip.top || y >= s_clip.bottom) return;
    if (g_driverVect.PixelPut) g_driverVect.PixelPut(x, y);
}

// Stores the octant from (0, radius) until x passes y, then mirrors it. Radius 11 stores 9 points,
// from (0, 11) to (8, 8), and answers 9; the count is of stored points, whether or not the clip
// lets them through.
int RadarCircle(int cx, int cy, int radius, int left, int top, int right, int bottom)
{
    if (radius >= 512) {
        DebugTrap();
        return 0;
    }
    if (radius <= 10) return 0;
    // One octant (0 <= x <= y) by midpoint steps.
    int n = 0;
    // d is the midpoint test: negative means the next midpoint lies inside the circle, so y stays;
    // otherwise y steps in by one. The integer updates avoid any square root.
    int x = 0, y = radius, d = 1 - radius;
    while (x <= y && n < 512) {
        s_octant[n][0] = (int16_t)x;
        s_octant[n][1] = (int16_t)y;
        n++;
        x++;
        if (d < 0) {
            d += 2 * x + 1;
        } else {
            y--;
            d += 2 * (x - y) + 1;
        }
    }
    // The contacts plotted after the rings rely on the scope's clip, so it has to be put back.
    const Clip saved = s_clip;
    s_clip = {left, top, right, bottom};
    for (int i = 0; i < n; i++) {
        const int a = s_octant[i][0], b = s_octant[i][1];
        Put(cx + a, cy + b), Put(cx - a, cy + b), Put(cx + a, cy - b), Put(cx - a, cy - b);
        Put(cx + b, cy + a), Put(cx - b, cy + a), Put(cx + b, cy - a), Put(cx - b, cy - a);
    }
    s_clip = saved;
    return n;
}

int RadarOwnSymbol(int cx, int cy, int ringRadius)
{
    static const int8_t big[9][2] = {{0, -2}, {0, -1}, {-1, 0}, {1, 0}, {-2, 1}, {2, 1}, {-1, 2}, {0, 2}, {1, 2}};
    static const int8_t small[5][2] = {{0, -1}, {0, 0}, {-1, 1}, {0, 1}, {1, 1}};
    if (!g_driverVect.PixelPut) return 0;
    // At the centre of the scope: always inside it.
    if (ringRadius > 24) {
        for (const auto &p : big) g_driverVect.PixelPut(cx + p[0], cy + p[1]);
        return 9;
    }
    for (const auto &p : small) g_driverVect.PixelPut(cx + p[0], cy + p[1]);
    return 5;
}

// ---- The contact list -----------------------------------------------------------------------

static MOBJ *Viewer(void)
{
    // Slot 0 is the player's object, used when nothing is being viewed. The result can still be
    // null, and callers have to allow for that.
    return g_viewCore.viewedObject ? g_viewCore.viewedObject : SimObjectSlot(0);
}

static bool Wrecked(const MOBJ *obj) { return (obj->Flags1 & FLAGS1_EXPLODING) != 0; }
static bool Destroyed(const MOBJ *obj) { return (obj->Flags1 & FLAGS1_DESTROYED) != 0; }
static bool Removing(const MOBJ *obj) { return (obj->Flags9 & FLAGS9_RETIRED) != 0; }

// The first mask drops the top three type bits, the second also the low 13. A site counts only
// while it is a placed object and its radar-active mark is set.
static bool SamSiteWithRadar(const MissionObjectRecord *rec)
{
    const uint32_t type = rec->varType & 0x1FFFFFFF;
    const bool sam = type == kSamSiteType || (rec->varType & 0x1FFFE000u) == kSamCategoryId;
    return rec->objectRef == MREC_OBJECT_PLACED && sam && (rec->markFlags & kRadarActive);
}

// The contact's two frames from its offset (world units) to the viewed object.
static void ContactFill(RadarContact &c, const MOBJ *viewer, int64_t dx, int64_t dy, int64_t dz, uint16_t kind,
                        uint16_t slot)
{
    const FixedSinCos sc = SinCosFixed(viewer->heading);
    // Sine and cosine carry 14 fraction bits, hence the shift. With a sine of 1 and a cosine of 0,
    // an offset of +dx becomes z = dx: an object to that side is straight ahead. The 64-bit
    // offsets keep the products from overflowing.
    c.x = (int32_t)((sc.cosine * dx - sc.sine * dz) >> 14);
    c.y = (int32_t)dy;
    c.z = (int32_t)((sc.sine * dx + sc.cosine * dz) >> 14);
    if (c.x == 0 && c.y == 0 && c.z == 0) c.z = 1;  // never mistaken for the end record
    const int32_t *m = g_viewCore.viewMatrix;
    // The same offset through the camera matrix, one row per axis. Only Score uses these, since
    // picking by angle depends on where the camera looks and not on the heading.
    c.viewX = (int32_t)((m[0] * dx + m[1] * dy + m[2] * dz) >> 14);
    c.viewY = (int32_t)((m[3] * dx + m[4] * dy + m[5] * dz) >> 14);
    c.viewZ = (int32_t)((m[6] * dx + m[7] * dy + m[8] * dz) >> 14);
    c.kind = kind;
    c.slot = slot;
}

// The scale has 16 fraction bits: 0x10000 leaves the offset unchanged and 0x8000 halves it. It
// applies to the x offset alone.
static int64_t EastWest(int64_t d) { return (d * (int64_t)g_eastWestScale.scale) >> 16; }

// Objects in slot order first, then the SAM sites; never more than the list holds.
static int ContactsBuild(const MOBJ *viewer)
{
    int n = 0;
    const int64_t vx = ZoneToWorld((int32_t)viewer->positionX, viewer->zoneX);
    const int64_t vz = ZoneToWorld((int32_t)viewer->positionZ, viewer->zoneZ);
    // Altitudes are held in 1/256 of a world unit; the shift brings them to the unit of the
    // horizontal offsets.
    const int64_t vy = viewer->altitude >> 8;
    // Stopping at RADAR_CONTACTS - 1 keeps one place for the end record, so at most 99 contacts
    // are listed. Objects come first and can crowd out the ground sites.
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS && n < RADAR_CONTACTS - 1; slot++) {
        const MOBJ *obj = SimObjectSlot(slot);
        if (!obj || obj == viewer || !(obj->Flags0 & FLAGS0_ACTIVE)) continue;
        const int cat = ObjectCategoryOf(obj);
        if (cat == OBJCAT_EJECTION || cat == OBJCAT_PILOT) continue;
        const int64_t dx = ZoneToWorld((int32_t)obj->positionX, obj->zoneX) - vx;
        const int64_t dz = ZoneToWorld((int32_t)obj->positionZ, obj->zoneZ) - vz;
        ContactFill(RadarContacts[n++], viewer, EastWest(dx), (obj->altitude >> 8) - vy, dz, RADAR_CONTACT_OBJECT,
                    (uint16_t)slot);
    }
    // The placed list ends at its first null. Sites get kind 0, so ContactObject answers null for
    // them: they are plotted in grey but raise no warning and cannot be locked.
    for (int i = 0; i < STATIC_OBJECT_LIST_MAX && StaticObjectList[i] && n < RADAR_CONTACTS - 1; i++) {
        const MissionObjectRecord *rec = StaticObjectList[i];
        if (!SamSiteWithRadar(rec)) continue;
        ContactFill(RadarContacts[n++], viewer, EastWest(rec->worldX - vx), (rec->altitude >> 8) - vy,
                    rec->worldZ - vz, 0, (uint16_t)i);
    }
    // RadarAutoRange walks the list without a count and stops at this all-zero record.
    RadarContacts[n] = RadarContact{};
    return n;
}

static MOBJ *ContactObject(const RadarContact &c)
{
    return (c.kind & RADAR_CONTACT_OBJECT) ? SimObjectSlot(c.slot) : nullptr;
}

// ---- Plot and warnings ------------------------------------------------------------------------

static void WarningEvaluate(const MOBJ *obj, const MOBJ *viewer)
{
    const int cat = ObjectCategoryOf(obj);
    if (cat == OBJCAT_SHIP || cat == OBJCAT_BOMB || cat == OBJCAT_GUIDED_BOMB) return;
    if (Wrecked(obj) || Destroyed(obj) || Removing(obj) || cat == OBJCAT_EJECTION || cat == OBJCAT_PILOT) return;
    if (cat != OBJCAT_MISSILE) {
        if (!(obj->Flags0 & FLAGS0_SIDE)) RadarWarnings.bits |= obj->type == 0x100 ? 0x08 : 0x04;
        return;
    }
    const int viewerSlot = ObjectSlotOf(viewer);
    if (viewerSlot < 0 || obj->target != TargetOfSlot(viewerSlot)) return;
    switch (obj->type & 0xFF) {
    case 3: RadarWarnings.bits |= 0x40; break;
    case 4: RadarWarnings.bits |= 0x80; break;
    case 0:
    case 7: RadarWarnings.bits |= 0x10; break;
    default: RadarWarnings.bits |= 0x20; break;
    }
}

// Answers a colour id, or -1 for an object that is not drawn. The order of the tests matters:
// ships are settled before the seen mark, so they stay brown beyond the seen reach, while an
// unseen missile is grey and not white. Without a mission record the side is 0, which gives the
// warning colour.
static int SymbolColour(const MOBJ *obj)
{
    if (!obj) return HUD_COLOUR_GREY;
    const int cat = ObjectCategoryOf(obj);
    if (Destroyed(obj)) return -1;
    if (cat == OBJCAT_EJECTION || cat == OBJCAT_BOMB || cat == OBJCAT_TIMED || cat == OBJCAT_PILOT) return -1;
    if (cat == OBJCAT_SHIP) return HUD_COLOUR_BROWN;
    if (!(obj->Flags5 & FLAGS5_RADAR_SEEN) || Removing(obj)) return HUD_COLOUR_GREY;
    if (cat == OBJCAT_MISSILE) return HUD_COLOUR_WHITE;
    if (cat == OBJCAT_GUIDED_BOMB) return HUD_COLOUR_GREY;
    const int index = HandleIndex(obj->missionRecordHandle, 1000);
    const MissionObjectRecord *rec = index >= 0 ? MissionRecord(index) : nullptr;
    const int side = rec ? rec->varSide : 0;
    return side == 1 ? HUD_COLOUR_GREEN : side == 3 ? HUD_COLOUR_GREY : HUD_COLOUR_WARNING;
}

// Two pixels side by side, or a 2 by 2 block for a contact above the viewer.
static void Dot(int x, int y, bool big)
{
    Put(x, y), Put(x + 1, y);
    if (big) Put(x, y - 1), Put(x + 1, y - 1);
}

static void RadarPlot(const Scope &sc, RadarContact &c, const MOBJ *viewer)
{
    // One exponent step doubles the range shown. With r = 100, s is 1119: a contact 0x80000 ahead
    // lands 69 pixels above the centre at exponent 15 and 139 at exponent 14. py is negated
    // because screen y grows downwards.
    const int px = (int)(((int64_t)c.x * sc.s) >> (sc.exponent + 8));
    const int py = -(int)(((int64_t)c.z * sc.s) >> (sc.exponent + 8));
    MOBJ *obj = ContactObject(c);
    if (obj) {
        const bool skip = obj == viewer || !(obj->Flags0 & FLAGS0_ACTIVE) || ObjectLosBlocked(viewer, obj) ||
                          (Wrecked(obj) && ObjectCategoryOf(obj) != OBJCAT_SHIP);
        if (skip) {
            // The mark lives in the object and survives between scans, so each way of leaving the
            // scope has to clear it.
            obj->Flags1 &= (uint8_t)~FLAGS1_ON_RADAR;
            return;
        }
    }
    if (px < -sc.hw || px > sc.hw || py <= -sc.hh || py > sc.hh) {
        if (obj) obj->Flags1 &= (uint8_t)~FLAGS1_ON_RADAR;
        return;
    }
    // Reached only by contacts inside the scope's bounds, so the selected range also limits which
    // objects can raise a warning. Game modes 3 and 4 leave the seen marks and warnings alone.
    if (obj && GameMode != 3 && GameMode != 4) {
        if (std::abs(c.x) <= kSeenReach && std::abs(c.z) <= kSeenReach) {
            obj->Flags5 |= FLAGS5_RADAR_SEEN;
            WarningEvaluate(obj, viewer);
        } else {
            obj->Flags5 &= (uint8_t)~FLAGS5_RADAR_SEEN;
        }
    }
    if (obj) obj->Flags1 |= FLAGS1_ON_RADAR;
    const int x = sc.cx + px, y = sc.cy + py;
    // The right and bottom edges are exclusive: in a rectangle from 0 to 100, px = 50 passes the
    // test above but gives x = 100. Such a contact keeps its on-radar mark without being drawn.
    if (!(x < sc.x1 && y >= 0 && y < sc.y1)) return;
    const int colour = SymbolColour(obj);
    if (colour < 0) return;
    const bool big = c.y > 0;
    if (sc.shadow) {
        ColourBlack();
        Dot(x + 1, y + 1, big);
    }
    ColourSet(colour, sc.onDisplay ? kIndexDisplay : kIndexScreen);
    Dot(x, y, big);
    if (obj && obj == RadarTarget.object) {
        // The eight pixels that surround the 2 by 2 block without its corners.
        static const int8_t marks[8][2] = {{0, -2}, {1, -2}, {2, -1}, {2, 0}, {1, 1}, {0, 1}, {-1, 0}, {-1, -1}};
        ColourSet(HUD_COLOUR_WHITE, sc.onDisplay ? kIndexDisplay : kIndexScreen);
        for (const auto &m : marks) Put(x + m[0], y + m[1]);
    }
    // Qualifies reads this bit when auto-ranging is off, so that the keys pick only contacts that
    // were drawn.
    c.kind |= RADAR_CONTACT_PLOTTED;
}

static void WarningsAfterPlot(void)
{
    RadarWarningRec &w = RadarWarnings;
    const uint8_t b = w.bits, p = w.lastBits;
    const int32_t now = SimClock.simTimeMs;
    bool missile = false;
    // The first bit found in this order stands for the whole missile group, and only that bit is
    // compared with the last scan. With bits 0x50 after 0x40, the loop stops at 0x40, which is
    // old, and nothing is requested; after 0x10, a request is raised.
    for (uint8_t bit : {0x40, 0x80, 0x10, 0x20}) {
        if (!(b & bit)) continue;
        missile = true;
        if (!(p & bit)) w.requests |= RADAR_REQUEST_MISSILE;
        break;
    }
    if (!missile) {
        const bool cruiseNew = (b & 0x08) && !(p & 0x08);
        const bool hostileNew = (b & 0x04) && !(p & 0x04);
        if (cruiseNew || hostileNew) {
            // The hold limits hostile requests to one in four seconds. After one at 10000, a new
            // contact at 12000 raises no request but still moves TargetRevealTime to 13160.
            if (now >= w.hostileHoldUntil) {
                w.requests |= RADAR_REQUEST_HOSTILE;
                w.hostileHoldUntil = now + 4000;
            }
            TargetRevealTime = now + 1160;
        }
    }
    if (b == 0 && (StatusLine.setId & 0x3FF) == 0x35) StatusLine.setId = 0;
    // Has to come after the comparisons above, which need the previous scan's bits.
    w.lastBits = b;
    StatusWarnings.threatBits = b;
}

// ---- Target requests --------------------------------------------------------------------------

static bool Qualifies(const RadarContact &c)
{
    const MOBJ *obj = ContactObject(c);
    if (!obj) return false;
    const bool friendly = (obj->Flags0 & FLAGS0_SIDE) != 0;
    if (g_hudOptions.iffMode == 1 && friendly) return false;
    if (g_hudOptions.iffMode == 2 && !friendly) return false;
    if (!g_hudOptions.autoRange && !(c.kind & RADAR_CONTACT_PLOTTED)) return false;
    if (Removing(obj) || Wrecked(obj)) return false;
    const int cat = ObjectCategoryOf(obj);
    return cat == OBJCAT_CRUISE_MISSILE || cat == OBJCAT_AIRCRAFT || cat == OBJCAT_HELICOPTER;
}

// The lock goes to the object in slot 0 even when another object is being viewed. Besides the
// target it leaves navigation mode, asks for the displays and the navigation page to be redrawn,
// and ends the request.
static void TargetLock(int index)
{
    MOBJ *player = SimObjectSlot(0);
    MOBJ *obj = ContactObject(RadarContacts[index]);
    if (!player || !obj) return;
    player->target = TargetOfSlot(RadarContacts[index].slot);
    RadarTarget.object = obj;
    RadarTarget.displayedTarget = player->target;
    RadarTarget.displayDirty = 1;
    if (HudState.mode == HUD_MODE_NAV) HudState.mode = HUD_MODE_LCOS;
    NavRedraw = 1;
    StatusLineBlankForce();
    TargetRevealTime = SimClock.simTimeMs + 1000;
    StatusLine.timerStarted = 0;
    KeyRequests.radarTarget = 0;
}

static int CurrentTargetIndex(int count)
{
    if (!RadarTarget.object) return -1;
    for (int i = 0; i < count; i++)
        if (ContactObject(RadarContacts[i]) == RadarTarget.object) return i;
    return -1;
}

// Higher is better and the result is not negative. wr weighs nearness and wa closeness to the view
// axis, 0x10000 being full weight. At full weight, distance 0 gives 32768 and 0x80000 gives 31744;
// anything beyond 0x1000000 gives 0.
static int64_t Score(const RadarContact &c, int64_t wa, int64_t wr)
{
    const int64_t d = ApproxDistance3D(c.viewX, c.viewY, c.viewZ);
    int64_t rangePart = 0x1000000 - d;
    if (rangePart < 0) rangePart = 0;
    const int64_t rangeScore = rangePart * 0x80 / 65536 * wr / 65536;
    int64_t a = 0x6000;
    const int64_t x = std::llabs(c.viewX), y = std::llabs(c.viewY), z = c.viewZ;
    if (z > 0 && x < z && y < z) {
        // The ratios in 64 bits: z can be small while |x| is large.
        const int64_t ratio = std::max((x << 16) / z, (y << 16) / z);
        if (ratio <= 0x6000) a = ratio;
    }
    const int64_t angleScore = (0x6000 - a) * 0x800 / 65536 * wa / 65536;
    return rangeScore + angleScore;
}

static void TargetRequest(int count)
{
    const int request = KeyRequests.radarTarget;
    if (request == 0) return;
    MOBJ *player = SimObjectSlot(0);
    const uint8_t cls = player ? (uint8_t)(player->selectedWeaponClass & 0xF0) : 0;
    // With a weapon of these classes selected the request is dropped, so it does not fire later
    // when the weapon changes.
    if (cls == 0x90 || cls == 0xA0 || cls == 0xE0 || cls == 0xF0) {
        KeyRequests.radarTarget = 0;
        return;
    }
    if (request == -2 || request == -3) {
        RadarReset();
        return;
    }
    const int current = CurrentTargetIndex(count);
    if (request == 1) {
        // Stepping does not wrap: past the last qualifying contact the target is cleared, and the
        // next request starts again from the first. A target that has left the list also restarts
        // the search.
        for (int i = current < 0 ? 0 : current + 1; i < count; i++)
            if (Qualifies(RadarContacts[i])) return TargetLock(i);
        RadarReset();
        return;
    }
    if (request == -1) {
        for (int i = current < 0 ? count - 1 : current - 1; i >= 0; i--)
            if (Qualifies(RadarContacts[i])) return TargetLock(i);
        RadarReset();
        return;
    }
    int64_t wa = 0, wr = 0x8000;
    // Request 2 ranks by distance alone, as do the default weights. Request 3 favours the view
    // axis: a contact dead ahead gains 720, while 0x80000 more distance costs only 64.
    if (request == 2) wa = 0, wr = 0x10000;
    if (request == 3) wa = 0xF000, wr = 0x1000;
    int best = -1;
    // Starting below 0 lets a contact with score 0 win. The strict comparison below keeps the
    // earlier contact on a tie.
    int64_t bestScore = -1;
    for (int i = 0; i < count; i++) {
        if (!Qualifies(RadarContacts[i])) continue;
        const int64_t score = Score(RadarContacts[i], wa, wr);
        if (score > bestScore) best = i, bestScore = score;
    }
    if (best < 0) RadarReset();
    else TargetLock(best);
}

// ---- Scope ------------------------------------------------------------------------------------

void HudResetOnRestart(MOBJ *obj)
{
    // A null object skips the mode change, but the target is still cleared.
    if (obj && obj->selectedWeaponClass == 0) HudState.mode = HUD_MODE_NAV;
    PlayerTargetClear();
}

void RadarReset(void)
{
    HudResetOnRestart(Viewer());
    KeyRequests.radarTarget = 0;
}

// Needs the list of the current scan and has to run before Scan reads the exponent, or the new
// range would show one scan late.
void RadarAutoRange(void)
{
    if (!g_hudOptions.autoRange || !RadarTarget.object) return;
    MOBJ *viewer = Viewer();
    if (!viewer) return;
    const RadarContact *found = nullptr;
    for (int i = 0; i < RADAR_CONTACTS - 1; i++) {
        const RadarContact &c = RadarContacts[i];
        if (c.x == 0 && c.y == 0 && c.z == 0) break;
        if (ContactObject(c) == RadarTarget.object) {
            found = &c;
            break;
        }
    }
    if (!found) {
        DebugTrap();
        return;
    }
    // The larger of the two axis distances, as the scope is a rectangle; height is ignored. For
    // 0x18000, n is 30; the first table entry that holds it is 40, at index 5, so the exponent
    // becomes 13.
    const int64_t d = std::max(std::llabs(found->x), std::llabs(found->z));
    const int64_t n = ((d >> 8) * 160 + 1024) >> 11;
    // Kept when the target lies beyond 160, so the widest range is used.
    int e = 15;
    for (int i = 0; kRangeTable[i] >= 0; i++)
        if (kRangeTable[i] >= n) {
            e = 8 + i;
            break;
        }
    if (e != viewer->radarRangeExponent) {
        viewer->radarRangeExponent = (uint8_t)e;
        RadarWarnings.rangeHighlightUntil = SimClock.simTimeMs + 2000;
    }
}

// Clamps for drawing only and leaves the viewer's stored value alone. It keeps the shift in
// RangeNumberDraw between 0 and 7, for ranges 160 down to 1.
static int Exponent(const MOBJ *viewer)
{
    int e = viewer->radarRangeExponent;
    return e < 8 ? 8 : e > 15 ? 15 : e;
}

static void RangeNumberDraw(const Scope &sc, int x, int y)
{
    char text[8];
    // Each exponent below 15 halves the number, with the fraction dropped: 13 gives 40 and 10
    // gives 160 >> 5 = 5, matching kRangeTable.
    std::snprintf(text, sizeof text, "%3d", 160 >> (15 - sc.exponent));
    const bool highlight = SimClock.simTimeMs < RadarWarnings.rangeHighlightUntil;
    if (highlight) ColourSet(HUD_COLOUR_WARNING, kIndexHighlight);
    else ColourSet(sc.onDisplay ? HUD_COLOUR_WHITE : HUD_COLOUR_GREEN, sc.onDisplay ? kIndexDisplay : kIndexScreen);
    if (sc.onDisplay) {
        G2dTextDrawLimC((int)std::strlen(text), text, x, y);
        return;
    }
    FontSetColor565(G2dTextState.colour2d);
    FontSetShadow(1);
    FontDrawString(x, y, text);
}

// One scan in a fixed order: colours and geometry, contact list, range, rings and labels, plots,
// warnings, target request. The steps pass data through the contact list and the warning bits, so
// moving one can make it read the previous scan's state.
static void Scan(Scope &sc, int rangeX, int rangeY, bool autoRange)
{
    MOBJ *viewer = Viewer();
    if (!viewer) return;
    const uint8_t level = HudLevelGet();
    if (level != HudColours.levelComputed) HudColourUpdate();
    s_onDisplay = sc.onDisplay;
    sc.cx = (sc.x0 + sc.x1) / 2, sc.cy = (sc.y0 + sc.y1) / 2;
    sc.hw = (sc.x1 - sc.x0) / 2, sc.hh = (sc.y1 - sc.y0) / 2;
    // The outer ring takes 15/16 of the height. A height of 200 gives 187 / 2 = 93 for r and 93 *
    // 2867 / 256 = 1041 for s.
    sc.r = ((sc.y1 - sc.y0) * 3840 / 4096) / 2;
    sc.s = sc.r * 2867 / 256;
    sc.shadow = !sc.onDisplay && level >= 5 && level <= 9;
    s_clip = {sc.x0, sc.y0, sc.x1, sc.y1};
    const int count = ContactsBuild(viewer);
    if (autoRange) RadarAutoRange();
    sc.exponent = Exponent(viewer);

    const int scopeColour = sc.onDisplay ? HUD_COLOUR_WHITE : HUD_COLOUR_GREEN;
    const uint8_t scopeIndex = sc.onDisplay ? kIndexDisplay : kIndexScreen;
    const bool doubled = sc.onDisplay && g_displayMode.currentCode == SCREEN_KIND_SMALL && SceneRangeParams.viewZoom >= 80;
    auto rings = [&](int dx, int dy) {
        RadarCircle(sc.cx + dx, sc.cy + dy, sc.r, sc.x0, sc.y0, sc.x1, sc.y1);
        RadarCircle(sc.cx + dx, sc.cy + dy, sc.r / 2, sc.x0, sc.y0, sc.x1, sc.y1);
        if (doubled) {
            RadarCircle(sc.cx + dx, sc.cy + dy, sc.r - 1, sc.x0, sc.y0, sc.x1, sc.y1);
            RadarCircle(sc.cx + dx, sc.cy + dy, sc.r / 2 - 1, sc.x0, sc.y0, sc.x1, sc.y1);
        }
    };
    // The black copy, one pixel right and down, has to be drawn first so that the coloured rings
    // cover it.
    if (sc.shadow) {
        ColourBlack();
        rings(1, 1);
    }
    ColourSet(scopeColour, scopeIndex);
    rings(0, 0);
    if (sc.onDisplay) RangeNumberDraw(sc, sc.cx + sc.r * 707 / 1000, sc.cy - sc.r * 707 / 1000);
    else RangeNumberDraw(sc, rangeX, rangeY);
    // The range number may have switched to the warning colour, so the scope's colour is set again
    // for the own symbol.
    ColourSet(scopeColour, scopeIndex);
    RadarOwnSymbol(sc.cx, sc.cy, sc.r);

    RadarWarnings.bits = 0;
    for (int i = 0; i < count; i++) RadarPlot(sc, RadarContacts[i], viewer);
    WarningsAfterPlot();
    // Runs last because Qualifies needs this scan's plotted bits. The white marks around a newly
    // locked target therefore first appear in the next scan.
    TargetRequest(count);
}

void RadarDrawScope(int x0, int y0, int x1, int y1)
{
    Scope sc{};
    sc.x0 = x0, sc.y0 = y0, sc.x1 = x1, sc.y1 = y1;
    sc.onDisplay = true;
    Scan(sc, 0, 0, true);
}

void RadarOnScreenDraw(void)
{
    const DisplayModeParamsRec &p = g_displayModeParams;
    Scope sc{};
    sc.x0 = p.radarLeft, sc.y0 = p.radarTop;
    sc.x1 = p.radarLeft + p.radarWidth, sc.y1 = p.radarTop + p.radarHeight;
    sc.onDisplay = false;
    // The cockpit panel hides the scope's part of the screen only while it is up.
    Scan(sc, p.radarRangeX, p.radarRangeY, !g_panelState.cockpitView);
    // Follows the option alone, so the label also shows while the cockpit view is up, when the
    // scan above leaves the range as it is.
    if (g_hudOptions.autoRange) {
        ColourSet(HUD_COLOUR_GREEN, kIndexScreen);
        FontSetColor565(G2dTextState.colour2d);
        FontDrawString(p.radarAutoX, p.radarAutoY, "AUTO");
    }
}
