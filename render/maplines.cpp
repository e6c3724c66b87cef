// Map-view overlays: the mission's area outlines at sea level and the viewed object's
// destination marker. The area bytes are the mission image's, read as little-endian words
// only where they lie inside it.
#include "render/maplines.h"

#include <cmath>
#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/g2dtext.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/project.h"
#include "gfx/scenestate.h"
#include "gfx/vertexlists.h"
#include "mission/mission.h"
#include "render/glows.h"
#include "sim/mobj.h"
#include "sim/objtable.h"

const float AreaOutlineColour[4] = {0.5f, 0.5f, 0.0f, 1.0f};

namespace {

constexpr int32_t kRingEnd = -1;

// The palette entry nearest the outline colour, for the drivers that draw 2D lines by index.
uint8_t OutlinePaletteIndex(void)
{
    int best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int i = 1; i < 256; ++i) {
        int32_t d = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t e = PalTable[i][c] - (int32_t)std::lround(AreaOutlineColour[c] * 63.0f);
            d += e * e;
        }
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return (uint8_t)best;
}

// The area walk's reader: i32 words from the area's first byte, none past the image's end.
struct AreaReader {
    const uint8_t *bytes;
    uint32_t left;
    bool Next(int32_t *out)
    {
        if (left < 4) return false;
        std::memcpy(out, bytes, 4);
        bytes += 4, left -= 4;
        return true;
    }
};

// A point of a ring in the camera frame: global coordinates relative to the eye at sea level.
Vec3i RingPointToCamera(int32_t latitude, int32_t longitude)
{
    const ViewCoreParams &e = g_viewCore;
    const ZoneOffset ns = LatitudeToZone(latitude), ew = LongitudeToZone(longitude);
    const int64_t gx = (int64_t)ZoneToWorld(ew.offset, ew.zone) - ZoneToWorld(e.eyeEwOffset, e.eyeEwZone);
    const int64_t gz = (int64_t)ZoneToWorld(ns.offset, ns.zone) - ZoneToWorld(e.eyeNsOffset, e.eyeNsZone);
    const int64_t scale = (int64_t)std::lround((double)e.ewScaleF * 65536.0);
    return WorldToCameraVector((int32_t)((gx * scale) >> 16), -(e.eyeAltitude >> 8), (int32_t)gz);
}

void SegmentDraw(const Vec3i &a, const Vec3i &b)
{
    RasterVertexList *list = g_rasterLists.current;
    list->v[0].x = a.x, list->v[0].y = a.y, list->v[0].z = a.z;
    list->v[1].x = b.x, list->v[1].y = b.y, list->v[1].z = b.z;
    G2dSymbolPolyDraw();
}

// One area's rings; false when the image ended before the area's end mark.
bool AreaDraw(AreaReader &r)
{
    for (;;) {
        int32_t latitude, longitude;
        if (!r.Next(&latitude)) return false;
        if (latitude == kRingEnd) return true;  // the area's end mark
        Vec3i first{}, last{};
        bool any = false;
        for (;;) {
            if (!r.Next(&longitude)) return false;
            const Vec3i p = RingPointToCamera(latitude, longitude);
            if (any) SegmentDraw(last, p);
            else first = p, any = true;
            last = p;
            if (!r.Next(&latitude)) return false;
            if (latitude == kRingEnd) break;
        }
        SegmentDraw(last, first);
    }
}

// The areas whose cut-short bytes were already reported, so a damaged area logs once and not
// every frame.
const uint8_t *s_reported[MISSION_AREAS];

}  // namespace

void ObjectListDraw(void)
{
    if (!MapViewFlags.mapDetail || !MapViewFlags.mapView) return;
    g_sceneDrawBytes.polyDrawFlags = 0;
    g_polyDraw.flatColour = AreaOutlineColour;
    const uint8_t savedShade = PolyShadeByte;
    PolyShadeByte = OutlinePaletteIndex();
    const int areas = MissionAreaCount() < MISSION_AREAS ? MissionAreaCount() : MISSION_AREAS;
    for (int i = 0; i < areas; ++i) {
        AreaReader r{nullptr, 0};
        const uint8_t *start = r.bytes = MissionAreaBytes(i, &r.left);
        if (!start || AreaDraw(r) || s_reported[i] == start) continue;
        s_reported[i] = start;
        SimLog(LOG_ERROR, "Area %d has no end mark before the end of the mission data\n", i);
    }
    PolyShadeByte = savedShade;
}

void DestinationMarkerDraw(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj) return;
    if (!ObjectIsPlayer(obj) && obj->target == TARGET_NONE) return;
    auto fraction = [](int32_t global) {
        int32_t m = global % kZoneWorldWidth;
        if (m < 0) m += kZoneWorldWidth;
        return (int32_t)((uint32_t)m << 8);
    };
    TerrainPointGlow(fraction(obj->destination[0]), (int32_t)((uint32_t)obj->destination[1] << 8),
                     fraction(obj->destination[2]));
}
