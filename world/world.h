// World services the other subsystems call: the world data loaded and freed at start-up and
// shut-down, texture libraries, geo textures, the terrain grid, scenery files, the shut-down
// writers, the loader thread, and the shared variables (region window, elevation scale,
// geo-texture cache settings, data drive, run-result block, font sums).
#pragma once
#include <cstddef>
#include <cstdint>

#include "world/loader.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/terrain.h"

// Sets the region window (world/streaming.h) from simTerrainExtent n: side 2n + 1, at most 5,
// at most 9 while the map view is on.
void SetRegionWindow(int32_t extent);
// Recomputes the elevation factor from the normalised scale s (g_simConfig.elevBlend, which
// the configuration derives from "ElevScale" and the E switch sets): 183 + 732 s.
void UpdateElevScaleFactor(void);
// The normalised scale last applied and the factor by which loaded post heights (feet)
// become altitude units; the cells are prepared with it (ScaleCellHeights).
struct TerrainElevScaleRec {
    float blend;
    float factor;
};
extern TerrainElevScaleRec TerrainElevScale;

extern int32_t GeoTexRingSizes[5];
extern int32_t GeoTexLowestLevel;
extern float TexLoadsPerMinute;
// The settings' data drive letter. Scenery paths here carry no drive, so the scenery loader's
// second try of a file reads the same path again.
extern uint8_t DataDriveLetter;

// The 648-byte run-result block written to "simdata\ZR4.RES": 162 little-endian words, the
// first the exit mode (4 = leave the program). The other words are reached by their byte
// offsets (RunResultWord and the RES_ offsets, world/worlddata.h).
struct RunResultBlock {
    int32_t exitMode;
    int32_t words[161];  // offsets 4 to 644
};
static_assert(sizeof(RunResultBlock) == 648);
static_assert(offsetof(RunResultBlock, exitMode) == 0 && offsetof(RunResultBlock, words) == 4);
extern RunResultBlock g_runResultBlock;

// The four byte sums the font data check computed (data and texture of the two fonts).
extern uint32_t FontDataSums[4];

// The scenery window's refresh requests: recompute 1 makes the next scenery update raise the
// countdown to at least 1 (and clears it). The countdown is sceneryRefreshFrames: while it is
// above 0 the region window and the geo-texture windows are rebuilt in every update without
// hysteresis and without waiting for pending loads; the geo-cache step at the end of each
// scene counts it down.
struct RegionWindowRefreshBytes {
    uint8_t recompute;
    uint8_t countdown;
};
extern RegionWindowRefreshBytes RegionWindowRefresh;
// A driver switch's request: refresh the texture lists over the next three updates, and
// re-select the region window first when `recompute` is 1.
void RegionWindowRefreshRequest(int recompute);

// ---- World data at start-up and shut-down -------------------------------------------------
// The allocators and loaders the data initialisation calls in this order. Each logs its own
// failures; a required data file that cannot be read sets SimExitCode. 0 on success.
int AllocGeoMemory(void);
int AllocMeshMemory(void);
// LoadLibTables (world/modellib.h) runs here.
int AllocMobjTable(void);
int AllocScratchBuffer36K(void);
int LoadTerrainTexRemap(void);
int ReadBuildingTextures(void);
int LoadWorldDataFiles(void);
int BuildWorldTextureLibs(void);
int AllocDecompressionBuffer(void);
int AllocSuppObjects(void);
int InitAirfieldPatchTables(void);
// Builds the runway table from the runway file read at start-up (size bytes).
void RunwaysBuild(const uint8_t *file, int32_t size);
struct RegionRecord;
// Sets up the airports of a region whose .APT file was read (inside its load).
void BuildRegionAirports(RegionRecord *region);
// Links every runway to its airport among the loaded regions of slots 0 to 3 (main thread).
void LinkRunwaysToAirports(void);

struct TerrainCell;
// The preparation of a new cell's mesh data from its loaded heights: the scaled heights, the
// triangle planes and the morph heights. The region mesh build runs them for every full cell.
void ScaleCellHeights(TerrainCell *cell);
void BuildCellPlanes(TerrainCell *cell);
void ComputeMorphHeights(TerrainCell *cell);

// Their shut-down twins; each does nothing for what was never allocated.
void FreeMeshMemory(void);
void FreeGeoMemory(void);
void FreeDecompressionBuffer(void);
void DeAllocGenTextureLibs(void);
void FreeAllTexturesObjLists(void);
void DeAllocReadFiles(void);
void FreeScratchBuffer36K(void);
void FreeMobjTable(void);
void FreeRegionMemory(void);
void DeAllocSuppObjects(void);

// ---- Geo textures (the global earth textures are the renderer's, render/globe.h) --------
// The module's records and its other routines: world/geotex.h.
// Loads one geo-texture tile (a path relative to the application folder; TGA, else the same
// name as PCX) and, with registerIt 1, puts it into its slot and registers it. 0 loaded.
int LoadGeoTexImage(const char *fileName, void *descriptor, int32_t tileX, int32_t tileZ,
                    int32_t levelIndex, int32_t library, int32_t texture, void *palette,
                    int32_t registerIt, int32_t registerMode);
// Asks for a tile: 0 loaded or asked for, 1 failed (a refused post clears the tile's request
// mark again), 3 when the library has no texture slots.
int RequestGeoTexture(void *cell, int32_t regionX, int32_t regionZ, int32_t cellColumn,
                      int32_t cellRow, int32_t levelIndex, int32_t quadColumn, int32_t quadRow,
                      int32_t library, int32_t texture);
// Keeps one level's window of blocks around the eye, creating the level's object list on its
// first use. 0, or 1 when the list cannot be made.
int UpdateGeoTexLevel(int32_t levelIndex, int32_t level);
// The geo windows' set-up at the end of the mesh memory's allocation: the six window lists
// emptied, and each level's window side in tile blocks taken from `sides` (GeoTexRingSizes,
// level indices 0 to 4).
void GeoWindowListsClear(void);
void GeoTileBlockSidesSet(const int32_t *sides);
// The tile-state grids of geo levels 3 to 8 hold 5 degrees square, 5 x (256 >> level) tiles a
// side, tile (x, z) at record (z mod side) x side + (x mod side). A post record names the
// tiles that cover its quad by their record indices.
constexpr int32_t GeoTileStateSide(int32_t geoLevel) { return 5 * (256 >> geoLevel); }
// The geo-texture windows around the eye, the first step of every region window update: 0, or
// 1 while the scene is not active.
int UpdateGeoTextureLists(void);

// ---- Terrain grid, scenery and data paths -----------------------------------------------
// InitTerrainGrid, the cell lookup and the height queries are in world/terrain.h.
// Reads a region's scenery object file and builds its per-cell lists; the size of the list
// buffer, 0 on failure.
int32_t LoadSceneryObjectFile(const char *path, void **outBuffer, int32_t size, int32_t offset,
                              int32_t regionX, int32_t regionZ);
// After a .SUP load: resets the stored object states of the region's lists (supplemental 1:
// the .SUP lists), marking the region edited when any changed.
void ResetRegionObjectStates(RegionRecord *region, uint8_t *lists, int32_t supplemental);

// ---- Shut-down writers ----------------------------------------------------------------------
// "EDIT.ENV" (only while the editor environment is active), "MISSION.OVR" (only when changed;
// 0 written, 1 nothing to write; world/editenv.h), "BDGTEX.TXT" (only when edited) and the
// edited scenery objects. Errors are logged only.
int SaveEditEnv(void);
int SaveMissionOverride(void);
int WriteBuildingTextures(void);
int SaveSceneryObjects(void);
// Writes g_runResultBlock to "simdata\ZR4.RES"; a write error is logged (1).
int SaveResFile(void);

// ---- Loader thread ----------------------------------------------------------------------------
// TcpCreate, TcpStartThread, the posters, TcpFlush, TcpStopThread and TcpDestroy are in
// world/loader.h.
// The loaders the loader thread executes (also called on the main thread). Each reports its
// own errors; the loader does not use the result (LoadLibModel: world/modellib.h).
// LoadRegionFiles loads every file of region (x, z) into the slot's record (world/region.h):
// 0 when the elevation file was read, else 1.
int LoadRegionFiles(int32_t slot, int32_t regionX, int32_t regionZ, int32_t resolution);
// LoadGeoTexJob lands a tile only while `generation` still owns its slot (world/geotex.h).
int LoadGeoTexJob(const char *fileName, int32_t tileX, int32_t tileZ, int32_t levelIndex,
                  int32_t library, int32_t texture, uint32_t generation);
// The scenery database update of the region window (world/streaming.h), run on the main thread
// in every in-flight frame.
void UpdateSceneryStreaming(void);

// ---- Shared variables -------------------------------------------------------------------------
// Frames the screen must still stay black (screenClearFrames): set by a map view change, counted
// down by the frame step; while it is above 0 streamed loads stay on the main thread.
extern int32_t BlackFrames;
// Loader ring overruns and full rings (geo textures, regions, models); logged at shut-down.
extern int32_t LoaderOverflowCounts[6];
// The streaming switches: word 0 asyncLoadingAllowed, set by the flow for the running flight;
// word 1 asyncLoadingOn, 1 while streamed loads (regions, static models, geo textures) go to the
// loader thread. The flow sets and clears both; a map view change clears word 1 alone for the
// frames of its blank screen.
enum : int { SCENERY_ASYNC_ALLOWED = 0, SCENERY_ASYNC_ON = 1 };
extern int32_t SceneryStreamingOn[2];

// The world's terrain-under-eye step of the view step: the eye's ground clamp (EyeGroundClamp,
// world/placement.h), which refreshes EyeHeightAboveGround.
void TerrainUnderEyeStep(void);
// The two eye flags that step leaves for the frame: the eye was held above the ground, and
// the camera collided with something between it and the viewed object (the outside camera
// repeats its update while this one is set).
struct EyeGroundFlagsRec {
    uint8_t clamped;
    uint8_t collided;
};
extern EyeGroundFlagsRec EyeGroundFlags;

// ---- Ground height ----------------------------------------------------------------------------
// GetGroundHeight, CheckGroundColour and the other terrain queries: world/terrain.h. The
// services of the ground contact and the per-frame terrain code they call:
struct MOBJ;
struct TerrainPost;
// Links the object to the cell of its cell column and row (the terrain links, world/placement.h):
// 1 when that cell is loaded, marking a first link (Flags0 0x10); 0 clears the links, the object
// keeping its altitude as its height above ground.
int AttachObjectToCell(MOBJ *obj);
// The surface colour at (x, z) inside a quad (0..0x40000 each) as three samples of three
// bytes: 0, or 1 when the surface cannot be sampled.
int SampleTerrainTile(TerrainCell *cell, TerrainPost *quad, int32_t x, int32_t z, uint8_t *c1, uint8_t *c2,
                      uint8_t *c3);

// ---- Objects on the terrain ---------------------------------------------------------------
// Attaches the object to the terrain cell under it and sets it on the ground there (the
// first contact, the placement clearance, the height above ground, the neighbour cells):
// 1 when a loaded cell lies under it; 0 when none does, the object then keeping its altitude
// as its height above ground.
int SetObjectOnTerrain(MOBJ *obj);
// Measures each contact point of the object's model against the ground: 1 when the model
// has contact points, 0 without. Stores the points measured in the object's contact count and
// the touching body points in its hull contact count, sets the over-water flag where the ground
// has the water colour or no cell is loaded, and sets GroundContactHullStrike (with the frame's
// crash flag) when a crash point (a body point) lies below the surface.
int CalcObjectGroundContact(MOBJ *obj);
// Left set by the ground-contact query; the caller clears it before the query.
extern uint8_t GroundContactHullStrike;
// Rebuilds the object's contact points from its orientation and model.
void SetupContactPoints(MOBJ *obj);
// The plane through the three lowest contact points: 0 when it was built, with the depth of
// the lowest point below the ground (the height correction) and the pitch and roll
// corrections (x 1,000) that lay the object on the ground. Otherwise pitch and roll are 0, the
// depth is that of a point below the ground (0 when none is) and the result is 1, or 0 for a
// ship or an object less than 183 units up when nothing is below the ground.
int CalcContactPlane(MOBJ *obj, int32_t *depth, int32_t *pitch, int32_t *roll);
// The eye's band against the cloud layer (render/clouds.h), kept by the eye's ground clamp for the
// model drawer's translucent queues: 0 below CloudBase, 1 below CloudTop, else 2.
int EyeLayerBand(void);
// The road-traffic table emptied at a mission start. Not built yet: no traffic runs.
void RoadTrafficClear(void);
