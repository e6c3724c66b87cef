// Scene render driver: the 3D world of one frame between the far scene and the object list:
// the terrain pass, the simulation objects with their stores, the mission objects that have no
// simulation object, the mission's scenery list and the depth-sorted near pass, with the pass
// state the model drawer reads, the per-frame distance limits, the visibility setting, the
// texture palette selection and the index sort the near pass orders by. Owns the scene state,
// the first-call latch, the near list and the scene distances.
#pragma once
#include <cstdint>

struct MOBJ;
struct MissionObjectRecord;

// The first-call latch: set by the scene driver's first call of a run, which draws nothing;
// from then on it stays set, and the sky and the head-up display draw only while it is set.
extern uint8_t SceneDrawnFlag;

struct SceneStateRec {
    uint8_t active;            // set by every drawing call (the sky, the HUD, the geo lists read it)
    uint8_t nearPassFlag;      // 1 from the first drawing frame's object passes on
    uint8_t nearMode;          // 2 while the eye is at or below the ground, else 0
    uint8_t terrainPass;       // 1 while the eye is at or below 0x10000000 units
    uint8_t objectModeBits;    // 1 draw cell objects, 2 collect them for the near list, 4 far
                               // regions and the airport passes
    uint8_t cameraCut;         // frames of distance recomputation left after a camera cut
    uint8_t carrierListed;     // the carrier object is in this frame's near list
    uint8_t carrierDrawn;      // and the near pass has drawn it on its own
    uint32_t lonScale;         // the longitude scale at the eye, 16.16 (a copy)
    float terrainEwScale;      // the view's east-west scale pair, copied for the terrain code
    float terrainEwScaleInverse;
    uint16_t scaledCellWidth;  // 0x40 x the longitude scale, for the visible-cell scan
    uint32_t missingViewedCount;  // drawing frames that found no viewed object
};
extern SceneStateRec g_sceneState;

// The distance limits of the frame (global units unless noted).
enum : int { SCENE_LIGHT_LODS = 5 };
struct SceneDistancesRec {
    uint32_t hazeBase;          // by the visibility level
    uint32_t hazeScale;         // 0x11 .. 0xC0
    uint32_t cellRange;         // terrain cells and airports farther than this are not drawn
    uint32_t objectRange;       // scenery and mission objects farther than this are not drawn
    uint32_t objectRangeMax;    // the upper clamp of the object range's height term
    uint32_t objectRangeSaved[2];  // its copies for the map view's keys
    uint32_t lightLod[SCENE_LIGHT_LODS];
    int32_t altitudeHaze;       // added to light and object distances
    uint32_t latitudeFactor;    // 0x10 .. 0xB8 by the longitude scale
    uint32_t regionWidth, regionDepth;
};
extern SceneDistancesRec g_sceneDistances;

// The near list, rebuilt in every frame: up to 400 entries (one distance each), drawn nearest
// first in the order IndexSortByValue gives.
enum : uint32_t { SCENE_NEAR_MOBJ = 1, SCENE_NEAR_MISSION = 2 };  // kind bits; neither: scenery
enum : int { SCENE_NEAR_ENTRIES = 800, SCENE_NEAR_DISTANCES = 400 };
struct SceneNearEntry {
    void *object;               // a MOBJ, a mission-object record or a scenery object record
    uint32_t kind;
    int32_t cellOriginX, cellOriginZ;  // scenery: the cell origin in zone-fraction units
    int32_t relColumn, relRow;         // scenery: the cell relative to the eye's cell
    uint32_t cellHandle;               // scenery: the terrain cell and its region
    uint32_t regionHandle;
};
struct SceneNearListRec {
    SceneNearEntry entries[SCENE_NEAR_ENTRIES];
    int32_t distances[SCENE_NEAR_DISTANCES];
    int32_t order[SCENE_NEAR_DISTANCES + 1];
    int32_t count;
};
extern SceneNearListRec g_sceneNearList;
// Appends an entry with its distance: 0, or 1 when the list is full (the entry is dropped).
int SceneNearListAdd(const SceneNearEntry *entry, uint32_t distance);

// The services the scene driver calls in its passes, through one table so the passes' order
// and arguments can be watched; every slot holds the service of that name.
#define SCENE_CALLS(X) \
    X(LightDirectionSetup, void, (void)) \
    X(UpdateTerrainViewParams, void, (void)) \
    X(ClearSpanRowsB, void, (void)) \
    X(G2dPolyFlagClear, void, (void)) \
    X(DrawHookNop, void, (void)) \
    X(PolyQueuesReset, void, (void)) \
    X(SceneTerrainPass, void, (void)) \
    X(CrashSitesDraw, void, (void)) \
    X(ObjectTrailsDrawRibbons, void, (void)) \
    X(SceneDrawMissionScenery, void, (void)) \
    X(CloudPuffsDraw, void, (void)) \
    X(CloudDeckDrawPass0, void, (void)) \
    X(StartGeoTextureCaches, void, (void)) \
    X(ModelDrawOwn, void, (void)) \
    X(ModelDrawObject, void, (uint32_t distance)) \
    X(SceneDrawStores, void, (MOBJ *obj)) \
    X(MissionObjectPlaceOnTerrain, void, (MissionObjectRecord *rec)) \
    X(HazeFadeCacheInvalidate, void, (void))
struct SceneCalls {
#define SCENE_CALL_SLOT(name, ret, args) ret(*name) args;
    SCENE_CALLS(SCENE_CALL_SLOT)
#undef SCENE_CALL_SLOT
};
extern const SceneCalls SceneCallsDefault;
extern SceneCalls g_sceneCalls;

// Once at start-up, after the terrain grid: the region sizes, the distance bounds, the ground
// detail and built-in model set-ups and the visibility distance.
void SceneInit(void);
// The latch, the scene-active flag and the near pass flag back to clear (a new run).
void SceneStateReset(void);
// Asks the palette code for a refresh and takes the haze base from the visibility level.
void SceneVisDistanceApply(void);
// When the eye is away from the grid origin: the longitude scale at the eye and the latitude
// factor from it.
void SceneLatitudeFactorUpdate(void);
void SceneHookNop(void);

// The shared draw item placed at a simulation object (its position in the eye's zones, model
// code, cached distance and variant), with the object as the current object of the draw.
void SceneItemFromObject(MOBJ *obj);
// The item's position fields from a position of zone fractions and zone bytes, in the eye's
// zones (the east-west difference the short way round, in 64 bits).
struct SceneDrawItem;
void SceneItemPlace(SceneDrawItem *item, uint32_t x, uint8_t zoneX, int32_t altitude, uint32_t z, uint8_t zoneZ);
// The distance from the eye of a point in global units (x the short way round and scaled by
// the longitude scale; the altitude in altitude units).
uint32_t SceneGlobalDistance(int64_t globalX, int32_t altitude, int64_t globalZ);
// The object's distance from the eye in global units (its x scaled by the longitude scale).
uint32_t SceneObjectEyeDistance(const MOBJ *obj);
// One frame's 3D world; the first call of a run only sets the latch.
void SceneRender(void);
void SceneDistancesUpdate(void);
// The five light distances times the zoom ratio.
void SceneLodDistancesScale(void);
void SceneNearListAddObjects(void);
// Whether the viewed object is hidden (its inside-model bit is then set): only before the first
// drawing frame's object passes; a missing viewed object counts an internal error.
int SceneViewedObjectHidden(void);
void SceneNearListAddMissionObjects(void);
void SceneDrawMissionObjects(void);
void SceneDrawObjects(void);
void SceneDrawObjectModel(MOBJ *obj);
// Marks the viewed object listed and draws its own model with the cockpit bytes.
void SceneDrawViewedObject(void);
void SceneNearPass(void);
// selector 1: scenery and mission objects, 2: simulation objects, 0: all.
void SceneNearListDraw(int selector);

// The texture palettes of the terrain, object and airport-light passes.
void ScenePaletteTerrain(void);
void ScenePaletteObjects(void);
void ScenePaletteLights(void);

// Selection sort: the largest remaining non-negative value (the first of equal ones) is taken
// and overwritten with -1, its index written into `order` from the last slot backwards, so
// `order` ends in ascending order of value and equal values keep the later entry first. When
// the only value left is the one in the last slot, its index is written and the sort ends
// without overwriting it. Negative values are never selected.
void IndexSortByValue(int32_t *values, int count, int32_t *order);
