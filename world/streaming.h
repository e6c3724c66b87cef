// Scenery streaming: the region window that follows the eye. Once per in-flight frame it takes
// over the regions the loader has finished, keeps the 2 x 2 block of regions nearest the eye in
// slots 0 to 3 of the region table and the rest of a square window around the eye's region in
// the slots after them, retires the regions that left the window and asks for the new ones;
// after a map view change it loads on the main thread for two frames. Owns the window record,
// the wanted list, the viewer region it publishes, regionTableLock, which keeps a region load
// on the loader thread and the main thread's reordering of the region table apart, and the
// table of the calls the window update makes into other modules.
#pragma once
#include <atomic>
#include <cstdint>

#include "world/region.h"

// Both halves of the lock in one byte. The main thread holds busy while it reorders the
// region table; the loader holds executing while it runs a region command. Each side tests
// the other half and sets its own in one compare-and-swap, and neither side waits: a refused
// take is answered by skipping (the main thread's update) or by trying again later (the
// loader's region command).
enum : uint8_t {
    REGION_LOCK_BUSY = 0x1,
    REGION_LOCK_EXECUTING = 0x2,
};
extern std::atomic<uint8_t> regionTableLock;
static_assert(std::atomic<uint8_t>::is_always_lock_free);

// Main thread: 0 when busy was taken, 1 while a region load executes.
int RegionTableLockTakeBusy(void);
void RegionTableLockReleaseBusy(void);
// Loader: 0 when executing was taken, 1 while the main thread holds busy.
int RegionTableLockTakeExecuting(void);
void RegionTableLockReleaseExecuting(void);

// ---- The window -------------------------------------------------------------------------------
// A square of side 2n + 1 regions for simTerrainExtent n: at most 5 (25 slots), and at most 9
// (81 slots) while the map view is on. usedSlots = width x height: every loop over the region
// table here runs over its first usedSlots records.
struct RegionWindowRec {
    int32_t width, height;
    int32_t halfWidth, halfHeight;
    int32_t usedSlots;
};
extern RegionWindowRec RegionWindow;
enum : int32_t {
    REGION_WINDOW_SIDE_MAX = 5,
    REGION_WINDOW_MAP_SIDE_MAX = 9,
};
// SetRegionWindow (n) is declared in world/world.h: the configuration reader calls it.

// The wanted list, by target slot: the region (x, z) and the slot of the current table that
// already holds it (REGION_NO_SLOT when none does). An entry whose region lies outside the
// world keeps x = -1 (0xFFFF).
struct WantedRegionEntry {
    uint16_t slot;
    int16_t x;
    int16_t z;
};
enum : uint16_t { REGION_NO_SLOT = 0xFFFF };
extern WantedRegionEntry WantedRegions[REGION_TABLE_SLOTS];

// Published by every window update: the region under the eye and the slot that holds it (0
// while it is not in the table; the scene's terrain order reads it), and the loads the update
// asked for.
extern int32_t viewerRegionX, viewerRegionZ;
extern uint8_t viewerRegionSlot;
extern uint8_t newRegionLoads;
// Set when the eye reached a corner band and the rearrangement was held back; cleared by
// every rearrangement. interiorFlags: bit 0 while the eye lies from one to seven columns into
// its region east-west, bit 1 the same north-south; 3 while slots 4 to 8 hold no region.
extern uint8_t cornerPending;
extern uint8_t interiorFlags;

// The streaming switches are SceneryStreamingOn (world/world.h): word SCENERY_ASYNC_ALLOWED is
// asyncLoadingAllowed, which the flow sets for the running flight, and word SCENERY_ASYNC_ON is
// asyncLoadingOn, which follows it except in the frames after a map view change. The countdown
// of full rebuilds, sceneryRefreshFrames, is RegionWindowRefresh.countdown (world/world.h).

// ---- The update -------------------------------------------------------------------------------
// UpdateSceneryStreaming (world/world.h) runs UpdateSceneryDbase on the main thread. The
// loader's scenery-update command would run it on the loader thread; nothing posts one.
// Nothing while the pause menu is open (unless this is a network client) or while the eye is
// higher than 0x10000000 altitude units; otherwise UpdateSceneryDbaseLocked.
void UpdateSceneryDbase(void);
// The altitude gate, then, unless a region load executes on the loader (the frame is skipped),
// UpdateSceneryWindow under the busy half. Also called by the player's start at a runway.
void UpdateSceneryDbaseLocked(void);
// The geo-texture lists, then the region window; after new loads the objects are re-seated,
// the mission's objects re-placed and the runways linked; last the viewer region published.
void UpdateSceneryWindow(void);
// Takes finished loads over, chooses the 2 x 2 block by the eye's bands, fills the wanted list
// and reassigns the slots. While a load is pending nothing else changes, except in a refresh.
void UpdateRegionWindow(void);
// Enters the rest of the window around region (x, z) into the wanted list from entry 4 on, in
// row order, leaving out the 2 x 2 block the update entered before it (also where that block
// wrapped around the world in x, or asked for rows outside it). The window does not wrap in x,
// and no entry past the used slots is written.
void FillRegionWindow(int32_t x, int32_t z);
// Wanted entry `index` becomes region (x, z) with the slot that holds it. 1 without a change
// when x is outside 0..719 or z outside 0..359, else 0.
int SetWantedRegion(int32_t index, int32_t x, int32_t z);
// Applies the wanted list: drops the regions that left the window, moves the table into the
// retired table, brings the kept regions back to their new slots and loads the new ones.
void ReassignRegionSlots(void);
// Marks every loaded region that no wanted entry names for the deferred free.
void FreeUnwantedRegions(void);
// The region under the eye (eye column / 8) and the first used slot holding it, or -1.
int FindViewerRegionSlot(int32_t *x, int32_t *z);

// The map view and asynchronous-loading switch of the per-frame terrain view parameters: a
// change of the map view or of its map-image mode pauses the simulation (with "Map Pause"),
// waits until the loader is idle, sets the window again and asks for two refresh frames on a
// blank screen with loading on the main thread; once the screen is shown again the pause ends
// (when the map view made it) and asynchronous loading follows asyncLoadingAllowed.
void SceneryMapViewStep(void);

// ---- Calls into other modules ----------------------------------------------------------------
// Everything the window update and a region's takeover call beyond the region table, in one
// table so that tests can watch the calls; each slot holds the function of that name. The
// takeover of a region the loader loaded runs the load tone, the runway links and the mission
// steps here, on the main thread (RegionTakeOverSteps, world/region.h).
#define SCENERY_WINDOW_CALLS(X) \
    X(UpdateGeoTextureLists, int, (void)) \
    X(ObjectsReseatOnTerrain, void, (void)) \
    X(MissionBindSnObjects, void, (void)) \
    X(MissionPlaceObject, void, (void)) \
    X(LinkRunwaysToAirports, void, (void)) \
    X(ToneCue10, void, (void))
struct SceneryWindowCalls {
#define SCENERY_WINDOW_CALL_SLOT(name, ret, args) ret(*name) args;
    SCENERY_WINDOW_CALLS(SCENERY_WINDOW_CALL_SLOT)
#undef SCENERY_WINDOW_CALL_SLOT
};
extern const SceneryWindowCalls SceneryWindowCallsDefault;
extern SceneryWindowCalls g_sceneryWindowCalls;
