// Scene render driver: SceneRender and its passes, the near list and its sort, the distance
// limits, the visibility setting and the texture palettes of the passes.
//
// Objects in other 22.5-degree zones than the eye: every pass places an object with the
// east-west zone difference taken the short way round (-8 to 7 zones, so the 15/0 border is
// one zone wide) times 0x5A000000 in 64 bits, and takes its distance the same way, so an
// object across a zone border stands where it is.
#include "render/scene.h"

#include <cstddef>
#include <cstring>

#include "cockpit/viewcmds.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvvect.h"
#include "gfx/g2dpoly.h"
#include "gfx/palette.h"
#include "gfx/renderopts.h"
#include "gfx/spanmask.h"
#include "gfx/scenestate.h"
#include "gfx/viewparams.h"
#include "mission/mission.h"
#include "render/cloudpass.h"
#include "render/clouds.h"
#include "render/grounddetail.h"
#include "render/lighting.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/polypipe.h"
#include "render/polysubmit.h"
#include "render/stores.h"
#include "render/terrainpass.h"
#include "render/trails.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "world/sceneworld.h"

uint8_t SceneDrawnFlag;
SceneStateRec g_sceneState;
SceneDistancesRec g_sceneDistances;
SceneNearListRec g_sceneNearList;

#define SCENE_CALL_DEFAULT(name, ret, args) name,
const SceneCalls SceneCallsDefault = {SCENE_CALLS(SCENE_CALL_DEFAULT)};
#undef SCENE_CALL_DEFAULT
SceneCalls g_sceneCalls = SceneCallsDefault;

enum : int32_t {
    TERRAIN_PASS_CEILING = 0x10000000,  // altitude units
    CELLS_PER_REGION = 8,
    CELL_GLOBAL = 0x4000,               // a 1/16-degree cell in global units
    ZONE_FRACTION = 0x5A000000,
    ZONE_GLOBAL = 0x5A0000,
    EW_ZONES = 16,
    GRID_COLUMNS = 5760,
    MOBJ_NEAR_LIMIT = 0x180, MOBJ_LARGE_NEAR_LIMIT = 0x400,
    MISSION_NEAR_LIMIT = 0x700, BIG_MODEL_RADIUS = 0x2000,
    MOBJ_DRAW_LIMIT = 0x5000, MOBJ_LARGE_DRAW_LIMIT = 0xC000,
    BIAS_STEP_DISTANCE = 0x120,
    CAMERA_CUT_FRAMES = 5,
    OBJECT_RANGE_FEET_CEILING = 70000,
    CARRIER_CLASS = 0x400,
};

static const int32_t kBiasLadderNear[BIAS_WORDS] = {-0x4000, -0x4000, -0x200, -0x4000, 0x400, 0x400};
static const int32_t kBiasLadderGround[BIAS_WORDS] = {-0x4000, -0x4000, -0x200, -0x4000, 0x200, 0x400};
static const uint32_t kLightLodBase[SCENE_LIGHT_LODS] = {0x350000, 0x120000, 0x180000, 0x3C0000, 0x900000};

// ---- small helpers --------------------------------------------------------------------------

static bool InsideView(void) { return CameraSelectors.outsideView == 0; }
static bool MapViewOn(void) { return MapViewFlags.mapView != 0; }

// East-west zones from the eye's to `zone`, the short way round: -8 .. 7.
static int32_t ZoneStepsEW(uint8_t zone)
{
    int32_t d = ((int32_t)zone - (int32_t)g_viewCore.eyeEwZone) & (EW_ZONES - 1);
    return d >= EW_ZONES / 2 ? d - EW_ZONES : d;
}

// A position given by zone fractions and zone bytes, in the eye's zones: fractions in 64 bits.
static void PlaceInEyeZones(uint32_t x, uint8_t zoneX, uint32_t z, uint8_t zoneZ, int64_t *outX, int64_t *outZ)
{
    *outX = (int64_t)x + (int64_t)ZoneStepsEW(zoneX) * ZONE_FRACTION;
    *outZ = (int64_t)z + ((int64_t)zoneZ - g_viewCore.eyeNsZone) * ZONE_FRACTION;
}

// Fills the draw item's position fields from a position in the eye's zones.
static void ItemPlace(SceneDrawItem *item, int64_t x, int32_t altitude, int64_t z)
{
    item->worldX = x;
    item->worldZ = z;
    item->altitude = altitude;
    item->relX = (int32_t)((x - g_viewCore.eyeEwOffset) >> 8);
    item->relY = (int32_t)(((int64_t)altitude - g_viewCore.eyeAltitude) >> 8);
    item->relZ = (int32_t)((z - g_viewCore.eyeNsOffset) >> 8);
}

static int32_t EyeColumn(void) { return (g_viewCore.eyeEwOffset >> 22) + g_viewCore.eyeEwZone * 360; }
static int32_t EyeRow(void) { return (g_viewCore.eyeNsOffset >> 22) + g_viewCore.eyeNsZone * 360; }

// A global east-west difference folded into half a circle either way.
static int64_t GlobalDeltaEW(int64_t d)
{
    const int64_t circle = (int64_t)EW_ZONES * ZONE_GLOBAL;
    d %= circle;
    if (d >= circle / 2) d -= circle;
    if (d < -circle / 2) d += circle;
    return d;
}

static uint32_t Distance3D(int64_t x, int64_t y, int64_t z)
{
    auto mag = [](int64_t v) { return (uint32_t)(v < 0 ? (-v > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : -v) : (v > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : v)); };
    return ApproxDistance3DCore(mag(x), mag(y), mag(z));
}

void SceneItemPlace(SceneDrawItem *item, uint32_t x, uint8_t zoneX, int32_t altitude, uint32_t z, uint8_t zoneZ)
{
    int64_t wx, wz;
    PlaceInEyeZones(x, zoneX, z, zoneZ, &wx, &wz);
    ItemPlace(item, wx, altitude, wz);
}

uint32_t SceneGlobalDistance(int64_t globalX, int32_t altitude, int64_t globalZ)
{
    const ViewCoreParams &v = g_viewCore;
    const int64_t dx = GlobalDeltaEW(globalX - ZoneToWorld(v.eyeEwOffset, v.eyeEwZone));
    const int64_t dy = ((int64_t)altitude - v.eyeAltitude) >> 8;
    const int64_t dz = globalZ - ZoneToWorld(v.eyeNsOffset, v.eyeNsZone);
    return Distance3D((dx * (int64_t)g_sceneState.lonScale) >> 16, dy, dz);
}

static bool ObjectIsRemoteHidden(const MOBJ *obj)
{
    return (obj->Flags8 & FLAGS8_REMOTE) && !(obj->Flags8 & FLAGS8_NET_REPORT_RECEIVED);
}

// The renderer's display switch (Ctrl+Enter with the camera on the player) leaves the player's
// own aircraft out of the scene, with its stores and shadow: a clear view of the world around it.
static bool ObjectLeftOut(const MOBJ *obj) { return RendererDisplaySwitch && obj == SimObjectSlot(0); }

// ---- palettes -------------------------------------------------------------------------------

static void PaletteLoad(const PaletteSet &set, uint8_t state)
{
    static uint32_t entries[256];
    std::memcpy(entries, set.bgrx, sizeof entries);
    g_driverVect.TexPaletteLoad(entries);
    g_sceneDrawBytes.paletteState = state;
}

// While the map view shows the map images the geo textures take the map palette.
void ScenePaletteTerrain(void)
{
    bool mapImages = MapViewFlags.mapView && MapViewFlags.mapTextures;
    PaletteLoad(mapImages ? MapPalette : TerrainPalette, 0);
}
void ScenePaletteObjects(void) { PaletteLoad(ObjectPalette, 1); }
void ScenePaletteLights(void) { PaletteLoad(ObjectPalette, 4); }

// ---- start-up and distances -------------------------------------------------------------------

void SceneHookNop(void) {}

void SceneStateReset(void)
{
    SceneDrawnFlag = 0;
    g_sceneState.active = 0;
    g_sceneState.nearPassFlag = 0;
    g_sceneState.missingViewedCount = 0;
}

static void SceneRegionTablesInit(void)
{
    g_sceneDistances.regionWidth = CELLS_PER_REGION * CELL_GLOBAL;
    g_sceneDistances.regionDepth = CELLS_PER_REGION * CELL_GLOBAL;
}

static void SceneDistancesInit(void)
{
    g_sceneDistances.objectRangeMax = 0x1E800;
    g_sceneDistances.objectRangeSaved[0] = 0x1E800;
    g_sceneDistances.objectRangeSaved[1] = 0x1E800;
    // The equator's factor until the eye has a latitude.
    if (g_sceneDistances.latitudeFactor == 0) g_sceneDistances.latitudeFactor = 0xB8;
}

void SceneVisDistanceApply(void)
{
    PalReapplyRequest();
    static const uint32_t bases[3] = {0x0F000000, 0x1A000000, 0x38000000};
    uint8_t level = g_renderOptions.visDistance;
    g_sceneDistances.hazeBase = bases[level >= 2 ? 2 : level];
}

void SceneInit(void)
{
    SceneHookNop();
    SceneRegionTablesInit();
    SceneDistancesInit();
    GroundDetailInit();
    ModelBuiltinNormalsInit();
    SceneVisDistanceApply();
}

void SceneLatitudeFactorUpdate(void)
{
    if (g_viewCore.eyeNsOffset == 0 && g_viewCore.eyeNsZone == 0) return;
    EastWestScaleUpdate(g_viewCore.eyeNsOffset, g_viewCore.eyeNsZone);
    g_sceneDistances.latitudeFactor = 0x10 + (uint32_t)(((uint64_t)(0xB8 - 0x10) * g_eastWestScale.scale) >> 16);
}

static uint32_t Clamp(uint64_t v, uint32_t lo, uint32_t hi) { return v < lo ? lo : v > hi ? hi : (uint32_t)v; }

void SceneDistancesUpdate(void)
{
    SceneDistancesRec &d = g_sceneDistances;
    // The division is skipped at an eye altitude of 0; the base itself is then clamped.
    int64_t doubled = 2 * (int64_t)g_viewCore.eyeAltitude;
    uint64_t haze = d.hazeBase;
    if (doubled > 0) haze = d.hazeBase / (uint64_t)doubled;
    else if (doubled < 0) haze = 0;  // below sea level: as far as the haze allows
    d.hazeScale = Clamp(haze, 0x11, 0xC0);

    uint64_t divisor = ((uint64_t)d.hazeScale * d.hazeScale * d.latitudeFactor) / 256;
    d.cellRange = Clamp(divisor ? (1ULL << 32) / divisor : 0x48000, 0x12000, 0x48000);

    // Compared in altitude units: feet taken back from units round down, so 70,001 feet would
    // read as 70,000.
    if (g_viewCore.eyeAltitude > FeetToUnits(OBJECT_RANGE_FEET_CEILING)) {
        d.objectRange = 0;
    } else {
        int64_t h = (int64_t)EyeHeightAboveGround * 0x3A0 / 4096;
        uint32_t hi = d.objectRangeMax < 0x14000 ? 0x14000 : d.objectRangeMax;
        uint32_t term = Clamp(h < 0 ? 0 : (uint64_t)h, 0x14000, hi);
        d.objectRange = Clamp((uint64_t)term * 0x5A / 256, 0x5000, 0x9000);
    }
}

void SceneLodDistancesScale(void)
{
    int64_t zoomZ = g_viewCore.scaleZ;
    int64_t ratio = zoomZ > 0 ? (int64_t)g_viewParams.zoomZBase * 256 / zoomZ : 256;
    for (int i = 0; i < SCENE_LIGHT_LODS; i++)
        g_sceneDistances.lightLod[i] = (uint32_t)(((int64_t)kLightLodBase[i] * ratio) / 256);
}

// The altitude haze term: min(0x40000, ((altitude x 0xFFFE / 65536 / 4096)^2 x 0x2000) / 2^17).
static int32_t AltitudeHazeTerm(void)
{
    if (MapViewOn()) return 0;
    int64_t a = ((int64_t)g_viewCore.eyeAltitude * 0xFFFE / 65536) / 4096;
    int64_t t = (a * a * 0x2000) >> 17;
    return t > 0x40000 ? 0x40000 : (int32_t)t;
}

// ---- index sort -------------------------------------------------------------------------------

void IndexSortByValue(int32_t *values, int count, int32_t *order)
{
    int pos = count - 1;
    while (pos >= 0) {
        int best = -1, remaining = 0;
        for (int i = 0; i < count; i++) {
            if (values[i] < 0) continue;
            remaining++;
            if (best < 0 || values[i] > values[best]) best = i;
        }
        if (best < 0) return;
        order[pos--] = best;
        if (remaining == 1 && best == count - 1) return;
        values[best] = -1;
    }
}

// ---- near list ----------------------------------------------------------------------------------

static bool NearListRoom(void) { return g_sceneNearList.count < SCENE_NEAR_DISTANCES; }

int SceneNearListAdd(const SceneNearEntry *entry, uint32_t distance)
{
    SceneNearListRec &l = g_sceneNearList;
    if (!NearListRoom()) return 1;
    l.entries[l.count] = *entry;
    l.distances[l.count] = (int32_t)(distance > 0x7FFFFFFF ? 0x7FFFFFFF : distance);
    l.count++;
    return 0;
}

static void NearListEmpty(void) { g_sceneNearList.count = 0; }

// The eye distance of a simulation object: in the eye's zones from the zone fractions (x by the
// longitude scale) in global units, rounded; otherwise from the global coordinates.
static uint32_t ObjectEyeDistance(const MOBJ *obj)
{
    const ViewCoreParams &v = g_viewCore;
    if (obj->zoneX == v.eyeEwZone && obj->zoneZ == v.eyeNsZone) {
        int64_t dx = (int64_t)(int32_t)obj->positionX - v.eyeEwOffset;
        dx = (dx * g_sceneState.lonScale) >> 16;
        int64_t dy = (int64_t)obj->altitude - v.eyeAltitude;
        int64_t dz = (int64_t)(int32_t)obj->positionZ - v.eyeNsOffset;
        return (Distance3D(dx, dy, dz) + 128) >> 8;
    }
    int64_t dx = GlobalDeltaEW((int64_t)obj->worldX - ZoneToWorld(v.eyeEwOffset, v.eyeEwZone));
    int64_t dy = (int64_t)obj->worldAltitude - (v.eyeAltitude >> 8);
    int64_t dz = (int64_t)obj->worldZ - ZoneToWorld(v.eyeNsOffset, v.eyeNsZone);
    return Distance3D(dx, dy, dz);
}

void SceneNearListAddObjects(void)
{
    SceneStateRec &s = g_sceneState;
    s.carrierListed = 0;
    s.carrierDrawn = 0;
    MOBJ *viewed = g_viewCore.viewedObject;
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS && NearListRoom(); slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (!obj || !(obj->Flags0 & FLAGS0_ACTIVE)) continue;
        bool isViewed = obj == viewed;
        bool keep = false;
        if (!isViewed && s.cameraCut == 0) {
            obj->eyeDistanceCountdown--;
            keep = (int8_t)obj->eyeDistanceCountdown >= 0;
        }
        if (!keep) {
            obj->eyeDistance = (isViewed && InsideView()) ? 0 : ObjectEyeDistance(obj);
            uint32_t frames = obj->eyeDistance / 512;
            obj->eyeDistanceCountdown = (uint8_t)(frames > 50 ? 50 : frames);
        }
        obj->Flags7 &= (uint8_t)~FLAGS7_NEAR_LISTED;
        // Before the first drawing frame's object passes the viewed object is listed only
        // when it is hidden.
        if (!s.nearPassFlag && isViewed && !SceneViewedObjectHidden()) continue;
        uint32_t limit;
        if (obj->Flags0 & FLAGS0_LARGE) {
            limit = MOBJ_LARGE_NEAR_LIMIT;
        } else {
            // Bit 0 of Flags3 keeps an object out of the list (the AI-flown bit).
            if (obj->Flags3 & FLAGS3_AI_FLOWN) continue;
            limit = MOBJ_NEAR_LIMIT;
        }
        if (obj->eyeDistance > limit) continue;
        uint32_t distance = obj->eyeDistance;
        if (obj == CarrierObject) {
            distance = 0;
            s.carrierListed = 1;
        }
        SceneNearEntry e{};
        e.object = obj;
        e.kind = SCENE_NEAR_MOBJ;
        SceneNearListAdd(&e, distance);
        obj->Flags7 |= FLAGS7_NEAR_LISTED;
    }
}

int SceneViewedObjectHidden(void)
{
    MOBJ *v = g_viewCore.viewedObject;
    if (!v) {
        g_sceneState.missingViewedCount++;
        DebugTrap();
        return 0;
    }
    v->Flags7 &= (uint8_t)~FLAGS7_INSIDE_MODEL;
    if (g_sceneState.nearPassFlag || v == &SceneAttachedModel) return 0;
    bool hidden;
    if (!InsideView()) {
        int32_t radius;
        if (ModelRadiusOf(v->modelHandle, &radius) != 0) {
            DebugTrap();
            return 0;
        }
        hidden = v->eyeDistance < 2 * (uint32_t)(radius < 0 ? 0 : radius);
    } else {
        hidden = ObjectCategoryOf(v) == OBJCAT_PILOT || !g_viewState.virtualCockpit;
    }
    if (hidden) v->Flags7 |= FLAGS7_INSIDE_MODEL;
    return hidden ? 1 : 0;
}

void SceneNearListAddMissionObjects(void)
{
    const ViewCoreParams &v = g_viewCore;
    int64_t eyeX = ZoneToWorld(v.eyeEwOffset, v.eyeEwZone), eyeZ = ZoneToWorld(v.eyeNsOffset, v.eyeNsZone);
    for (MissionObjectRecord **p = StaticObjectList; *p && NearListRoom(); ++p) {
        MissionObjectRecord *rec = *p;
        if (rec->objectRef != MREC_OBJECT_PLACED) continue;
        rec->flags &= ~(uint32_t)MREC_F_NEAR_LISTED;
        int64_t dx = GlobalDeltaEW((int64_t)rec->worldX - eyeX);
        int64_t dy = ((int64_t)rec->altitude - v.eyeAltitude) >> 8;
        int64_t dz = (int64_t)rec->worldZ - eyeZ;
        rec->eyeDistance = Distance3D(dx, dy, dz);
        int32_t radius;
        if (ModelSlotRadius(rec->modelSlot, &radius) != 0) continue;
        // A big model is listed from farther away; the record keeps its whole distance.
        uint32_t listed = radius >= BIG_MODEL_RADIUS ? rec->eyeDistance / 16 : rec->eyeDistance;
        if (listed > MISSION_NEAR_LIMIT) continue;
        SceneNearEntry e{};
        e.object = rec;
        e.kind = SCENE_NEAR_MISSION;
        SceneNearListAdd(&e, listed);
        rec->flags |= MREC_F_NEAR_LISTED;
    }
}

// ---- object draws -------------------------------------------------------------------------------

// The model reference list by the draw flags: the mission's own (no bit 29 and bit 30 in the
// id), the built-in one (no bit 29), else the region's.
static ModelRefList *ModelListByFlags(uint32_t flags, uint32_t regionHandle)
{
    if (flags & MREC_F_NO_BIT29) return (flags & MREC_F_MODEL_BY_ID) ? MissionModelRefList() : BuiltinModelRefList();
    return regionHandle ? RegionModelRefList(regionHandle) : nullptr;
}

// A record-only mission object. `lookUpRegion`: the object pass finds and keeps the region of
// a record that has none; the near pass never looks one up.
static void DrawMissionRecord(MissionObjectRecord *rec, uint8_t polyFlags, bool lookUpRegion)
{
    g_sceneDrawBytes.polyDrawFlags = polyFlags;
    if (rec->terrainCell == 0) g_sceneCalls.MissionObjectPlaceOnTerrain(rec);
    SceneDrawItem &item = SceneDynamicItem;
    item.distance = rec->eyeDistance;
    item.drawFlags = rec->flags;
    item.slotWord = rec->modelSlot;
    item.typeCode = rec->typeIdCopy;
    item.variant[0] = rec->variant[0];
    item.variant[1] = rec->variant[1];
    item.heading = rec->modelWord;
    int64_t x, z;
    PlaceInEyeZones(rec->fracX, rec->zoneX, rec->fracZ, rec->zoneZ, &x, &z);
    ItemPlace(&item, x, rec->altitude, z);
    int32_t dc = (rec->gridColumn - EyeColumn()) % GRID_COLUMNS;
    if (dc >= GRID_COLUMNS / 2) dc -= GRID_COLUMNS;
    if (dc < -GRID_COLUMNS / 2) dc += GRID_COLUMNS;
    item.relColumn = dc;
    item.relRow = rec->gridRow - EyeRow();
    item.cellHandle = rec->terrainCell;
    if (!(rec->flags & MREC_F_NO_BIT29) && rec->terrainCell2 == 0 && lookUpRegion)
        rec->terrainCell2 = FindLoadedRegion(rec->gridColumn, rec->gridRow);
    item.regionHandle = rec->terrainCell2;
    item.modelList = ModelListByFlags(rec->flags, rec->terrainCell2);
    if (!item.modelList) {
        // The object pass skips a record whose mission has no list of its own; any other
        // missing list (no loaded region for the record) is a fault of the frame.
        if ((rec->flags & MREC_F_NO_BIT29) && (rec->flags & MREC_F_MODEL_BY_ID) && lookUpRegion) return;
        DebugTrap();
        return;
    }
    g_sceneCalls.ModelDrawObject(rec->eyeDistance);
    rec->flags = item.drawFlags;
    if (item.drawFlags & MREC_F_SLOT_VALID) {
        rec->modelSlot = item.slotWord;
        rec->variant[0] = item.variant[0];
        rec->variant[1] = item.variant[1];
    }
}

void SceneDrawMissionObjects(void)
{
    for (MissionObjectRecord **p = StaticObjectList; *p; ++p) {
        MissionObjectRecord *rec = *p;
        if (rec->objectRef != MREC_OBJECT_PLACED || (rec->flags & MREC_F_NEAR_LISTED)) continue;
        if (rec->eyeDistance > g_sceneDistances.objectRange) continue;
        DrawMissionRecord(rec, 2, true);
    }
}

// The object's place in the eye's zones and the shared draw item's fields of a simulation
// object.
static void ItemFromObject(MOBJ *obj)
{
    SceneDrawItem &item = SceneDynamicItem;
    int64_t x, z;
    PlaceInEyeZones(obj->positionX, obj->zoneX, obj->positionZ, obj->zoneZ, &x, &z);
    ItemPlace(&item, x, obj->altitude, z);
    item.typeCode = obj->modelCode;
    item.distance = obj->eyeDistance;
    const uint8_t *rec = ObjectMissionRecord(obj);
    item.variant[0] = rec ? rec[offsetof(MissionObjectRecord, variant)] : 0;
    g_modelDraw.currentObject = obj;
}

void SceneItemFromObject(MOBJ *obj) { ItemFromObject(obj); }
uint32_t SceneObjectEyeDistance(const MOBJ *obj) { return ObjectEyeDistance(obj); }

void SceneDrawObjects(void)
{
    g_modelDraw.dynamicObject = 16;
    MOBJ *viewed = g_viewCore.viewedObject;
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (!obj || !(obj->Flags0 & FLAGS0_ACTIVE)) continue;
        if (obj->Flags7 & FLAGS7_NEAR_LISTED) continue;
        if (ObjectIsRemoteHidden(obj) || ObjectLeftOut(obj)) continue;
        if (obj == viewed && InsideView()) continue;
        uint32_t limit = (obj->Flags0 & FLAGS0_LARGE) ? MOBJ_LARGE_DRAW_LIMIT : MOBJ_DRAW_LIMIT;
        if (obj->eyeDistance > limit) continue;
        ItemFromObject(obj);
        g_modelDraw.biasStep = obj->eyeDistance >= BIAS_STEP_DISTANCE ? 1 : 0;
        SceneDynamicItem.drawFlags |= 4;
        for (int32_t &w : g_modelDraw.attachedOffset) w = 0;
        g_modelDraw.lodAdjust = 0;
        g_sceneDrawBytes.vertexShift[0] = g_sceneDrawBytes.vertexShift[1] = 0;
        g_sceneCalls.ModelDrawOwn();
        g_sceneCalls.SceneDrawStores(obj);
    }
}

void SceneDrawObjectModel(MOBJ *obj)
{
    if (!obj || MapViewOn() || ObjectIsRemoteHidden(obj) || ObjectLeftOut(obj)) return;
    ItemFromObject(obj);
    bool fromInside = obj == g_viewCore.viewedObject && InsideView();
    if (fromInside) {
        g_sceneDrawBytes.insidePolyBytes[0] = 8;
        g_sceneDrawBytes.insidePolyBytes[1] = 4;
    }
    g_sceneDrawBytes.polyDrawFlags = 2;
    SceneDynamicItem.drawFlags = 2;
    g_modelDraw.dynamicObject = 16;
    g_sceneCalls.ModelDrawOwn();
    g_sceneCalls.SceneDrawStores(obj);
    g_sceneDrawBytes.insidePolyBytes[0] = 0;
    g_sceneDrawBytes.insidePolyBytes[1] = 0;
}

void SceneDrawViewedObject(void)
{
    MOBJ *v = g_viewCore.viewedObject;
    if (!v) return;  // counted once a frame by SceneViewedObjectHidden
    v->Flags7 |= FLAGS7_NEAR_LISTED;
    SceneDrawObjectModel(v);
}

// ---- near pass ------------------------------------------------------------------------------------

static void DrawNearScenery(const SceneNearEntry &e)
{
    g_sceneDrawBytes.polyDrawFlags = 0x82;
    SceneNearSceneryDraw(&e);
}

void SceneNearListDraw(int selector)
{
    g_sceneCalls.HazeFadeCacheInvalidate();
    const SceneNearListRec &l = g_sceneNearList;
    MOBJ *viewed = g_viewCore.viewedObject;
    for (int i = 0; i <= l.count && l.order[i] != -1; i++) {
        int32_t index = l.order[i];
        if (index < 0 || index >= l.count) break;
        const SceneNearEntry &e = l.entries[index];
        bool isObject = (e.kind & SCENE_NEAR_MOBJ) != 0;
        if (selector == 1 && isObject) continue;
        if (selector == 2 && !isObject) continue;
        if (isObject) {
            MOBJ *obj = static_cast<MOBJ *>(e.object);
            if (obj == viewed && !(g_modelDraw.tableMode == 1 || !InsideView())) continue;
            if (obj == CarrierObject && g_sceneState.carrierDrawn) continue;
            SceneDrawObjectModel(obj);
        } else if (e.kind & SCENE_NEAR_MISSION) {
            DrawMissionRecord(static_cast<MissionObjectRecord *>(e.object), 0x82, false);
        } else {
            DrawNearScenery(e);
        }
    }
}

static void BiasLadderSet(const int32_t *words) { std::memcpy(g_modelDraw.biasLadder, words, sizeof g_modelDraw.biasLadder); }

void SceneNearPass(void)
{
    if (MapViewOn()) return;
    DriverVect &d = g_driverVect;
    SceneNearListRec &l = g_sceneNearList;
    ScenePaletteObjects();
    g_modelDraw.nearPass = 1;
    l.order[l.count] = -1;
    IndexSortByValue(l.distances, l.count, l.order);
    if (g_sceneState.nearPassFlag) {
        MOBJ *viewed = g_viewCore.viewedObject;
        if (!g_viewState.virtualCockpit && viewed) viewed->Flags7 |= FLAGS7_INSIDE_MODEL;
        BiasLadderSet(kBiasLadderNear);
        d.DepthFuncNormal();
        d.FogOff();
        g_modelDraw.tableMode = 1;
        g_modelDraw.shadowMode = 1;
        SceneNearListDraw(1);
        SceneNearListDraw(2);
        // The walks of all entries draw table A over the first walk's draw of the same
        // surfaces. They keep the normal compare: under the inverted one every fragment behind
        // what the first walk left passes, so an object's far faces were painted over its near
        // ones (a jet's body over its wings) and what drew after it failed against the ground.
        d.FogOn();
        g_modelDraw.tableMode = 0;
        g_modelDraw.shadowMode = 2;
    }
    if (g_sceneState.nearMode == 2) BiasLadderSet(kBiasLadderGround);
    if (g_sceneState.carrierListed) {
        SceneDrawObjectModel(CarrierObject);
        g_sceneState.carrierDrawn = 1;
        g_modelDraw.tableMode = 1;
        SceneNearListDraw(0);
        g_modelDraw.tableMode = 2;
    }
    SceneNearListDraw(0);
    g_modelDraw.nearPass = 0;
    // The passes after this one and the next frame's terrain draw with the normal compare,
    // whatever a model's shadow bracket left.
    d.DepthFuncNormal();
}

// ---- the frame's scene ------------------------------------------------------------------------------

void SceneRender(void)
{
    DriverVect &d = g_driverVect;
    SceneStateRec &s = g_sceneState;
    SceneCalls &c = g_sceneCalls;
    // 1. The first call of a run only arms the latch.
    if (!SceneDrawnFlag) {
        SceneDrawnFlag = 1;
        return;
    }
    // 2.
    s.active = 1;
    s.terrainPass = g_viewCore.eyeAltitude <= TERRAIN_PASS_CEILING ? 1 : 0;
    // 3.
    d.TexFilterModeA();
    ScenePaletteTerrain();
    c.LightDirectionSetup();
    SceneLodDistancesScale();
    c.UpdateTerrainViewParams();
    // 4.
    g_sceneDrawBytes.draw2dMode = 2;
    g_groundDetail.active = 0;
    g_sceneDrawBytes.overlayColour = 0xFF;
    // 5. A camera cut recomputes every object's distance for five frames.
    if (g_viewState.viewChanged) s.cameraCut = CAMERA_CUT_FRAMES;
    if (s.cameraCut) s.cameraCut--;
    // 6.
    g_shadowFrame.boxBudget = 3;
    g_shadowFrame.boxComputed = 0;
    NearListEmpty();
    // 7.
    c.ClearSpanRowsB();
    SceneNearListAddObjects();
    c.G2dPolyFlagClear();
    c.DrawHookNop();
    c.PolyQueuesReset();
    // 8.
    g_sceneDistances.altitudeHaze = AltitudeHazeTerm();
    EastWestScaleUpdate(g_viewCore.eyeNsOffset, g_viewCore.eyeNsZone);
    s.lonScale = g_eastWestScale.scale;
    s.terrainEwScale = g_viewCore.ewScaleF;
    s.terrainEwScaleInverse = g_viewCore.ewScaleInverseF;
    s.scaledCellWidth = (uint16_t)(((uint64_t)0x40 * s.lonScale) >> 16);
    // 9.
    if (s.terrainPass) SceneNearListAddMissionObjects();
    // 10.
    SceneDistancesUpdate();
    // 11.
    s.nearPassFlag = 0;
    s.nearMode = 0;
    g_modelDraw.tableMode = 0;
    g_modelDraw.shadowMode = 0;
    s.objectModeBits = 7;
    s.nearPassFlag = 1;
    if (EyeHeightAboveGround <= 0) s.nearMode = 2;
    // 12.
    c.SceneTerrainPass();
    // 13. With the near pass flag set this only clears the inside-model bit.
    if (SceneViewedObjectHidden()) SceneDrawViewedObject();
    // 14.
    g_modelDraw.tableMode = 0;
    g_modelDraw.shadowMode = 0;
    g_modelDraw.overheadLight = 1;
    c.LightDirectionSetup();
    ScenePaletteObjects();
    if (!MapViewOn()) c.CrashSitesDraw();
    g_sceneDrawBytes.polyDrawFlags = 0;
    d.DepthMaskOff();
    c.ObjectTrailsDrawRibbons();
    d.DepthMaskOn();
    g_modelDraw.overheadLight = 0;
    c.LightDirectionSetup();
    g_sceneDrawBytes.draw2dMode = 2;
    // 15. The cloud-layer side is the last cloud pass's, one frame old.
    if (!g_cloudLayerSide.eyeAbove) SceneNearPass();
    // 16.
    s.nearMode = 0;
    g_modelDraw.tableMode = 0;
    g_modelDraw.shadowMode = 0;
    ScenePaletteObjects();
    if (!MapViewOn()) {
        SceneDrawMissionObjects();
        c.SceneDrawMissionScenery();
    }
    ScenePaletteObjects();
    // 17.
    g_sceneDrawBytes.polyDrawFlags = 2;
    g_modelDraw.overheadLight = 0;
    c.LightDirectionSetup();
    g_modelDraw.biasStep = 1;
    SceneDrawObjects();
    g_modelDraw.biasStep = 0;
    // 18.
    if (g_cloudLayerSide.eyeAbove) {
        c.CloudPuffsDraw();
        c.CloudDeckDrawPass0();
        SceneNearPass();
    }
    // 19.
    g_shadowFrame.idle = g_shadowFrame.boxComputed ? 0 : 1;
    g_sceneDrawBytes.draw2dMode = 0;
    c.StartGeoTextureCaches();
}
