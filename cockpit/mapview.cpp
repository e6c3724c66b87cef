// Map view markers: the objects' heading symbols, the ground objects' glows, rings and ship
// symbols, the navigation points' glows and rings, and the text-line copy of the network
// screens. Points are taken relative to the eye in world units, turned into the camera frame
// and projected; symbols are span lists drawn pixel by pixel inside the clip window.
#include "cockpit/mapview.h"

#include <cstdlib>

#include "cockpit/hudopts.h"
#include "cockpit/panel.h"
#include "cockpit/radar.h"
#include "cockpit/viewcmds.h"
#include "core/approx.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/project.h"
#include "gfx/viewparams.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "render/glows.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"

// Draws the map view's symbols, glows and rings for one frame. MapViewMarkersDraw takes the
// driver's frame buffer lock, sets the shared switches and colours, then runs three passes: live
// objects, placed objects, navigation points. Each pass turns a world position into a MapPoint
// through PointAt, then hands it to a symbol or ring routine. The drawing colour travels through
// the global G2dTextState, so a colour must be set before the symbol or ring that uses it. The
// lock is given up around every glow and taken back before pixels are drawn again.
MapMarkerStateRec MapMarkerState;

namespace {
// Ring divides these by the camera depth to get a radius in pixels: at depth 0x40000 a ground ring
// is 96 pixels and a navigation ring 64.
const int32_t kGroundRing = 0x1800000, kNavRing = 0x1000000;
const int32_t kReach = 0x7FFFFF;  // farther offsets are not marked (the camera frame overflows)
}  // namespace

int MapAircraftSector(int32_t heading)
{
    // A full turn is 28800 units and a sector 1800; the added 900 centres each sector on its
    // direction. Heading 7200 gives 22500 / 1800 = 12, while heading 0 gives 16, which the next
    // line folds back to 0.
    const int sector = (28800 - heading + 900) / 1800;
    return sector > 15 ? 0 : sector;
}

int MapVehicleSector(int32_t heading)
{
    // Counts half sectors of 1800 units, which the next line rounds to the nearest whole sector:
    // heading 7200 gives q = 12 and index 6, heading 0 gives q = 16 and index 8, which wraps to 0.
    const int q = (28800 - heading) * 2 / 3600;
    const int index = (q + 1) / 2;
    return index >= 8 ? 0 : index;
}

int MapCopyLine(const char *src, char *dst, int limit)
{
    int n = 0;
    // A null dst answers 0 with nothing written; a null src still yields an empty string.
    if (!dst) return 0;
    if (src)
        while (n < limit && src[n] != 0 && src[n] != '\r') {
            dst[n] = src[n];
            n++;
        }
    dst[n] = 0;
    return n;
}

static void Put(int x, int y)
{
    if (g_driverVect.PixelPut) g_driverVect.PixelPut(x, y);
}

void MapSpansDraw(const uint8_t *spans, int x, int y)
{
    if (!spans) return;
    const G2dClipRect &c = g_g2dClip;
    // The end mark is tested on the dy byte, so no span can use a dy of -128. The second bound
    // stops after 64 spans if the mark is absent.
    for (int i = 0; spans[i] != 0x80 && i < 3 * 64; i += 3) {
        const int row = y + (int8_t)spans[i];
        if (row <= c.top || row >= c.bottom) continue;
        int from = x + (int8_t)spans[i + 1];
        // The last pixel is inclusive, hence the -1. With x = 100, dx = -3, width 6 and a bonus of
        // 1 the span covers 97 to 103; the bonus grows it on the right side.
        int to = from + spans[i + 2] + MapMarkerState.sizeBonus - 1;
        if (from < c.left) from = c.left;
        if (to > c.right) to = c.right;
        for (int px = from; px <= to; px++) Put(px, row);
    }
}

// ---- Colours ------------------------------------------------------------------------------------

static void Colour(int id)
{
    const HudColour &c = HudColours.c[id];
    G2dTextState.colour2d = c.pixel;
    G2dTextState.colourIndex = HudColours.colourIndex;
}

static void ColourRgb(uint8_t r, uint8_t g, uint8_t b)
{
    const uint8_t rgb[3] = {r, g, b};
    // Unlike Colour, this leaves colourIndex as it was; without a driver conversion the colour is
    // 0.
    G2dTextState.colour2d = g_driverVect.ColorRgbToPixel ? g_driverVect.ColorRgbToPixel(rgb) : 0;
}

// ---- Points -------------------------------------------------------------------------------------

struct MapPoint {
    Vec3i camera;
    int16_t sx, sy;
    bool onScreen;
};

// A world point (global units) at altitude 0, relative to the eye, in the camera frame and on
// the screen.
static bool PointAt(int32_t worldX, int32_t worldZ, MapPoint *p)
{
    // The differences are formed in 64 bits so that two far-apart 32-bit positions cannot overflow
    // before the reach test.
    const int64_t dx = (int64_t)worldX - g_viewParams.eyeGlobalX;
    const int64_t dy = -(int64_t)(g_viewCore.eyeAltitude >> 8);
    const int64_t dz = (int64_t)worldZ - g_viewParams.eyeGlobalZ;
    // A rejected point leaves *p untouched, so callers that ignore the answer must pass a zeroed
    // MapPoint to have it read as off screen.
    if (std::llabs(dx) > kReach || std::llabs(dy) > kReach || std::llabs(dz) > kReach) return false;
    p->camera = WorldToCameraVector((int32_t)dx, (int32_t)dy, (int32_t)dz);
    p->onScreen = G2dPointProject(p->camera.x, p->camera.y, p->camera.z, &p->sx, &p->sy) != 0;
    const G2dClipRect &c = g_g2dClip;
    if (p->onScreen) p->onScreen = p->sx >= c.left && p->sx <= c.right && p->sy >= c.top && p->sy <= c.bottom;
    return p->onScreen;
}

static void Ring(const MapPoint &p, int32_t size)
{
    // A depth of zero would divide by zero, and a negative one lies behind the eye.
    if (p.camera.z <= 0) return;
    const int radius = (int)(size / p.camera.z);
    const G2dClipRect &c = g_g2dClip;
    const uint32_t colour = G2dTextState.colour2d;
    // A copy in colour 0, one pixel right and down, goes first so that the coloured ring lies over
    // it; the caller's colour is restored in between.
    G2dTextState.colour2d = 0;
    RadarCircle(p.sx + 1, p.sy + 1, radius, c.left, c.top, c.right + 1, c.bottom + 1);
    G2dTextState.colour2d = colour;
    RadarCircle(p.sx, p.sy, radius, c.left, c.top, c.right + 1, c.bottom + 1);
}

static int VehicleSet(void)
{
    // The altitude carries 8 fraction bits, so the small set takes over above 0x12000 whole units.
    const bool small = g_displayMode.currentCode == SCREEN_KIND_SMALL || g_viewCore.eyeAltitude > 0x1200000;
    return small ? MAP_SHAPES_VEHICLE_SMALL : MAP_SHAPES_VEHICLE_LARGE;
}

static void VehicleSymbol(const MapPoint &p, int32_t heading, bool friendly, bool black)
{
    if (!p.onScreen || !MapMarkerState.headingsOn) return;
    // Black wins over the side colour.
    if (black) ColourRgb(0, 0, 0);
    else Colour(friendly ? HUD_COLOUR_GREY : HUD_COLOUR_WARNING);
    MapSpansDraw(MapShapeSpans(VehicleSet(), MapVehicleSector(heading)), p.sx, p.sy);
}

static void AircraftSymbol(MOBJ *obj, const MapPoint &p, int colour, bool player)
{
    if (!p.onScreen) {
        if (player) g_viewState.playerOnScreen = 0;
        return;
    }
    if (player) {
        const G2dClipRect &c = g_g2dClip;
        // The player counts as on screen only inside a margin of 20 pixels at the sides and 14 at
        // top and bottom, so a symbol near the edge can be drawn while this is 0.
        g_viewState.playerOnScreen = p.sx >= c.left + 20 && p.sx <= c.right - 20 && p.sy >= c.top + 14 &&
                                     p.sy <= c.bottom - 14;
    }
    const int sector = MapAircraftSector(obj->heading);
    obj->mapViewCache[0] = (uint8_t)sector;
    // With sx = 100 and sy = 37 the byte is 0x54. Both cache bytes are written before the
    // headingsOn test, so they are updated even when no symbol is drawn.
    obj->mapViewCache[1] = (uint8_t)((p.sx & 15) | ((p.sy & 15) << 4));
    if (!MapMarkerState.headingsOn) return;
    Colour(colour);
    const int set = g_displayMode.currentCode == SCREEN_KIND_SMALL ? MAP_SHAPES_AIRCRAFT_SMALL : MAP_SHAPES_AIRCRAFT_LARGE;
    MapSpansDraw(MapShapeSpans(set, sector), p.sx, p.sy);
}

static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    const int index = HandleIndex(obj->missionRecordHandle, 1000);
    return index >= 0 ? MissionRecord(index) : nullptr;
}

// ---- The three marker passes --------------------------------------------------------------------

static void MapObjectMarkers(void)
{
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (!obj || !(obj->Flags0 & FLAGS0_ACTIVE)) continue;
        const int cat = ObjectCategoryOf(obj);
        const uint32_t type = obj->type & 0xFFFF;
        if (cat == OBJCAT_SHIP) {
            // Ships skip the speed and explosion tests below, so a stationary ship is still
            // marked.
            if (type == 0x412 || type == 0x414 || type == 0x415) continue;
        } else if ((obj->Flags1 & FLAGS1_EXPLODING) || obj->speed == 0) {
            continue;
        }
        MapPoint p{};
        // The answer is ignored because AircraftSymbol must also run for an off-screen player, to
        // clear playerOnScreen.
        PointAt(ZoneToWorld((int32_t)obj->positionX, obj->zoneX), ZoneToWorld((int32_t)obj->positionZ, obj->zoneZ), &p);
        if (slot == 0) {
            AircraftSymbol(obj, p, HUD_COLOUR_GREY, true);
        } else if (cat == OBJCAT_TIMED) {
        } else if (cat == OBJCAT_SHIP) {
            VehicleSymbol(p, obj->heading, (obj->Flags0 & FLAGS0_SIDE) != 0, type == 0x400);
        } else if (cat == OBJCAT_MISSILE) {
            AircraftSymbol(obj, p, HUD_COLOUR_WHITE, false);
        } else if ((obj->Flags0 & FLAGS0_SIDE) && !(obj->Flags6 & 0x04)) {
            AircraftSymbol(obj, p, HUD_COLOUR_GREY, false);
        } else {
            // An aircraft reaching this branch that is neither viewed nor on radar needs a mission
            // record, and one marked gone hides it unless Flags0 bit 0x02 is set.
            if (cat == OBJCAT_AIRCRAFT && obj != g_viewCore.viewedObject && !(obj->Flags1 & FLAGS1_ON_RADAR)) {
                const MissionObjectRecord *rec = RecordOf(obj);
                if (!rec || (rec->objectRef == MREC_OBJECT_GONE && !(obj->Flags0 & 0x02))) continue;
            }
            AircraftSymbol(obj, p, HUD_COLOUR_WARNING, false);
        }
    }
}

static bool Ship(uint32_t varType)
{
    // The mask drops the low 13 bits and the top three, so 0x128005 matches as 0x128000.
    const uint32_t id = varType & 0x1FFFE000u;
    return id == 0x120000 || id == 0x128000 || id == 0x130000 || id == 0x138000;
}

static void MapGroundMarkers(void)
{
    for (int i = 0; i < STATIC_OBJECT_LIST_MAX && StaticObjectList[i]; i++) {
        const MissionObjectRecord *rec = StaticObjectList[i];
        // (The script debugger, which would leave out the SAM sites without radar, is not part
        // of this program, so every placed object is marked.)
        MapPoint p{};
        PointAt(rec->worldX, rec->worldZ, &p);
        if (Ship(rec->varType)) {
            // Any side value other than 2 is drawn as friendly.
            VehicleSymbol(p, rec->startHeading, rec->varSide != 2, false);
            continue;
        }
        g_driverVect.LfbUnlock();
        GlowDrawAtWorldInt(rec->worldX, rec->altitude >> 8, rec->worldZ);
        g_driverVect.LfbLock();
        // The glow above is submitted even for an off-screen point; the ring is not.
        if (!p.onScreen) continue;
        ColourRgb(255, 210, 40);
        Ring(p, kGroundRing);
    }
}

static void MapNavMarkers(void)
{
    NavPointRecord nav;
    for (int i = 0; MissionNavPointRead(MissionImage(), i, &nav) == MISSION_ENTRY && nav.number != -1; i++) {
        if (NavPointPosition(&nav) != 0) continue;
        // The position comes back in a shared result, so it must be used before the next
        // NavPointPosition call.
        const int32_t *g = NavPointResult.global;
        g_driverVect.LfbUnlock();
        GlowDrawAtWorldInt(g[0], g[1], g[2]);
        g_driverVect.LfbLock();
        MapPoint p{};
        if (!PointAt(g[0], g[2], &p)) continue;
        ColourRgb(40, 200, 40);
        Ring(p, kNavRing);
    }
}

void MapViewMarkersDraw(void)
{
    if (!MapViewFlags.mapView) return;
    g_driverVect.LfbLock();
    MapMarkerState.sizeBonus = g_driverSwitch.currentDriver != DRIVER_SOFTWARE ? 1 : 0;
    MapMarkerState.headingsOn = 1;
    // Recomputed before the passes, because Colour reads the pixel values from this table.
    if (HudColours.levelComputed != HudLevelGet()) HudColourUpdate();
    MapObjectMarkers();
    MapGroundMarkers();
    MapNavMarkers();
    g_driverVect.LfbUnlock();
}
