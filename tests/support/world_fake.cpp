// The fake world's operations: every query finds terrain (or none), flat at the set height;
// the colour test after a query answers water from the set world x on; the ground-contact
// query measures the fake model's points against the flat ground; the ray tests answer the
// listed distances.
#include "tests/support/world_fake.h"

#include <algorithm>
#include <cstring>

#include "core/approx.h"
#include "core/worldpos.h"
#include "render/rays.h"
#include "sim/mobj.h"
#include "sim/simworld.h"
#include "world/airports.h"
#include "world/terrain.h"
#include "world/world.h"

const WorldFakeContactPoint kWorldFakeModel[kWorldFakeContactPoints] = {
    {-200, 0x40000000}, {-200, 0x40000000}, {-200, 0x40000000},
    {-100, 0x80000000}, {-100, 0x80000000},
};
WorldFakeLog g_worldFakeLog;

static WorldFakeSettings s_settings;
static int32_t s_lastQueryWorldX;
static float s_plane[4];

static const float *FlatPlane(void)
{
    // a x + b h + c z + d = 0 with a = c = 0, b = 1: h = -d everywhere.
    s_plane[0] = 0.0f;
    s_plane[1] = 1.0f;
    s_plane[2] = 0.0f;
    s_plane[3] = -(float)s_settings.groundHeight;
    return s_plane;
}

static int32_t FakeGetGroundHeight(int32_t xOffset, int32_t, uint8_t zoneX, uint8_t,
                                   const float **plane)
{
    s_lastQueryWorldX = ZoneToWorld(xOffset, zoneX);
    const float *p = FlatPlane();
    if (plane) *plane = p;
    return s_settings.groundHeight;
}

static int FakeCheckGroundColour(void)
{
    return s_lastQueryWorldX >= s_settings.waterFromWorldX ? 1 : 0;
}

static int FakeSetObjectOnTerrain(MOBJ *obj)
{
    g_worldFakeLog.setOnTerrain++;
    // As the world's own placement: the first query that finds ground under the object sets
    // its terrain look-ahead bit, and an object over no loaded cell loses it.
    if (!s_settings.terrainLoaded) {
        obj->heightAboveGround = obj->altitude;
        obj->Flags0 &= (uint8_t)~FLAGS0_TERRAIN_LOOKAHEAD;
        return 0;
    }
    obj->Flags0 |= FLAGS0_TERRAIN_LOOKAHEAD;
    obj->heightAboveGround = obj->altitude - s_settings.groundHeight;
    return 1;
}

static int FakeCalcObjectGroundContact(MOBJ *obj)
{
    g_worldFakeLog.groundContact++;
    obj->Flags4 &= (uint8_t)~FLAGS4_OVER_WATER;
    if (!obj->modelHandle) return 0;
    const int32_t worldX = ZoneToWorld((int32_t)obj->positionX, obj->zoneX);
    const bool water = worldX >= s_settings.waterFromWorldX;
    uint8_t touching = 0;
    for (const WorldFakeContactPoint &point : kWorldFakeModel) {
        const int64_t clearance = (int64_t)obj->altitude + point.height - s_settings.groundHeight;
        if (clearance > 0) continue;
        if (water || !s_settings.terrainLoaded) obj->Flags4 |= FLAGS4_OVER_WATER;
        if (!(point.flags & 0x80000000u)) continue;
        touching++;
        if (clearance < 0) GroundContactHullStrike = 1;
    }
    const int64_t hullClearance = (int64_t)obj->altitude + kWorldFakeModel[0].height -
                                  s_settings.groundHeight;
    if (hullClearance <= 0) touching = (uint8_t)(touching + s_settings.extraHullPoints);
    obj->hullContactCount = touching;
    return 1;
}

static void FakeSetupContactPoints(MOBJ *) { g_worldFakeLog.setupContactPoints++; }

static int FakeCalcContactPlane(MOBJ *obj, int32_t *depth, int32_t *pitch, int32_t *roll)
{
    g_worldFakeLog.contactPlane++;
    *depth = *pitch = *roll = 0;
    if (!obj->modelHandle) return 1;
    const int64_t lowest =
        (int64_t)obj->altitude + kWorldFakeModel[0].height - s_settings.groundHeight;
    if (lowest >= 0) return ObjectCategoryOf(obj) != OBJCAT_SHIP && lowest >= 183 ? 1 : 0;
    *depth = (int32_t)-lowest;
    *pitch = s_settings.planePitch;
    *roll = s_settings.planeRoll;
    return 0;
}

static int32_t Clamp32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

// The flat ground's plane as the ray tests give it: a 2.14 normal pointing into it, and d with
// n . p + 256 d = 0 for p in world units.
static void GroundRayPlane(void)
{
    RayHit.plane[0] = 0;
    RayHit.plane[1] = -16384;
    RayHit.plane[2] = 0;
    RayHit.plane[3] = (s_settings.groundHeight / 256) * 64;
}

// A ray from the object to the flat ground: false when it points level or up.
static bool RayMeetsGround(const MOBJ *obj, int32_t *distance)
{
    const int64_t dx = RayDirection[0], dy = RayDirection[1], dz = RayDirection[2];
    if (!obj || dy >= 0) return false;
    const int64_t above = std::max<int64_t>(((int64_t)obj->altitude - s_settings.groundHeight) / 256, 0);
    const int64_t hx = dx * above / -dy, hz = dz * above / -dy;
    *distance = (int32_t)std::min<uint32_t>(ApproxDistance3D(Clamp32(hx), Clamp32(-above), Clamp32(hz)),
                                            RAY_MISS_DISTANCE - 1);
    RayHit.point[0] = Clamp32((int64_t)((obj->positionX & TERRAIN_CELL_MASK) >> 8) + hx);
    RayHit.point[1] = s_settings.groundHeight / 256;
    RayHit.point[2] = Clamp32((int64_t)((obj->positionZ & TERRAIN_CELL_MASK) >> 8) + hz);
    GroundRayPlane();
    return true;
}

static int FakeModelSegmentHit(const MOBJ *obj, int32_t *distance)
{
    g_worldFakeLog.rays.push_back({RayDirection[0], RayDirection[1], RayDirection[2]});
    const size_t call = g_worldFakeLog.rays.size() - 1;
    const std::vector<int32_t> &answers = s_settings.rayDistances;
    if (call >= answers.size() && s_settings.raysMeetGround) {
        int32_t d = RAY_MISS_DISTANCE;
        const bool hit = RayMeetsGround(obj, &d);
        if (distance) *distance = d;
        return hit ? 1 : 0;
    }
    const int32_t d = call < answers.size() ? answers[call] : RAY_MISS_DISTANCE;
    if (distance) *distance = d;
    if (d == RAY_MISS_DISTANCE) return 0;
    RayHit.point[0] = d;
    RayHit.point[1] = 0;
    RayHit.point[2] = (int32_t)call;
    GroundRayPlane();
    return 1;
}

static int FakeObjectSegmentHit(const MOBJ *obj, const int32_t *direction, MOBJ *marker,
                                int32_t *distance)
{
    g_worldFakeLog.markerRays++;
    for (int i = 0; i < 3; i++) RayDirection[i] = direction[i];
    const int hit = FakeModelSegmentHit(obj, distance);
    if (marker) {
        if (hit) marker->Flags0 |= 0x40;
        else marker->Flags0 &= (uint8_t)~0x40;
    }
    return hit ? 0 : 1;
}

// The fake's runway table: runway 0 lies in the half-degree region (row, column) of the
// settings with its airport; runway 1 has no airport; past them there is no runway.
static RunwayRecord s_runways[2];
static AirportRecord s_airport;

static const RunwayRecord *FakeRunwayAt(int32_t index)
{
    g_worldFakeLog.runwayQueries++;
    if (index < 0 || index >= (int32_t)(sizeof s_runways / sizeof s_runways[0])) return nullptr;
    return &s_runways[index];
}
static AirportRecord *FakeRunwayAirport(int32_t index) { return index == 0 ? &s_airport : nullptr; }
static void FakeUpdateSceneryDbaseLocked(void) { g_worldFakeLog.sceneryUpdates++; }

static const SimWorldOps kFakeOps = {
    FakeGetGroundHeight,
    FakeCheckGroundColour,
    FakeSetObjectOnTerrain,
    FakeCalcObjectGroundContact,
    FakeSetupContactPoints,
    FakeCalcContactPlane,
    FakeModelSegmentHit,
    FakeObjectSegmentHit,
    FakeRunwayAt,
    FakeRunwayAirport,
    FakeUpdateSceneryDbaseLocked,
};

void WorldFakeInstall(const WorldFakeSettings &settings)
{
    s_settings = settings;
    s_lastQueryWorldX = INT32_MIN;
    g_worldFakeLog = WorldFakeLog{};
    for (RunwayRecord &r : s_runways) {
        r = RunwayRecord{};
        r.regionRow = settings.runwayRegionRow;
        r.regionColumn = settings.runwayRegionColumn;
    }
    std::memset(&s_airport, 0, sizeof s_airport);
    // Both ends on one meridian: the start's x needs no east-west scaling.
    s_airport.end1X = s_airport.end2X = settings.runwayEnd1X;
    s_airport.end1Z = settings.runwayEnd1Z;
    s_airport.heading = settings.runwayHeading;
    SimWorldOpsInstall(&kFakeOps);
}

void WorldFakeRestore(void) { SimWorldOpsInstall(nullptr); }
