// Scenery streaming: the region window that follows the eye and regionTableLock, the
// hand-over of the region table between the main thread and the loader thread.
//
// The table is reordered only under the busy half of the lock, and a region command runs on
// the loader only under the executing half, so records are copied whole while no load writes
// into one. A record's buffers change hands with the record: a region kept in the window is
// moved to its new slot and its retired copy forgotten, a dropped one stays in the retired
// table, owning its buffers, until a region load frees it; no retired record that still owns
// buffers is ever overwritten.
#include "world/streaming.h"

#include "cockpit/viewcmds.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/palette.h"
#include "gfx/viewparams.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "render/modelslot.h"
#include "sim/objtable.h"
#include "sound/tones.h"
#include "world/airports.h"
#include "world/loader.h"
#include "world/world.h"

std::atomic<uint8_t> regionTableLock{0};

// A take is one compare-and-swap from "neither half set": it fails while the other half is
// set, and the acquire pairs with the release of the other side's last hold, so whatever that
// side wrote into the region table is seen.
static int RegionTableLockTake(uint8_t half)
{
    uint8_t expected = 0;
    return regionTableLock.compare_exchange_strong(expected, half, std::memory_order_acquire,
                                                   std::memory_order_relaxed)
               ? 0
               : 1;
}

static void RegionTableLockRelease(uint8_t half)
{
    regionTableLock.fetch_and((uint8_t)~half, std::memory_order_release);
}

int RegionTableLockTakeBusy(void) { return RegionTableLockTake(REGION_LOCK_BUSY); }
void RegionTableLockReleaseBusy(void) { RegionTableLockRelease(REGION_LOCK_BUSY); }
int RegionTableLockTakeExecuting(void) { return RegionTableLockTake(REGION_LOCK_EXECUTING); }
void RegionTableLockReleaseExecuting(void) { RegionTableLockRelease(REGION_LOCK_EXECUTING); }

// ---- State ------------------------------------------------------------------------------------
RegionWindowRec RegionWindow = {3, 3, 1, 1, 9};
WantedRegionEntry WantedRegions[REGION_TABLE_SLOTS];
int32_t viewerRegionX, viewerRegionZ;
uint8_t viewerRegionSlot;
uint8_t newRegionLoads;
uint8_t cornerPending;
uint8_t interiorFlags;

const SceneryWindowCalls SceneryWindowCallsDefault = {
#define SCENERY_WINDOW_CALL_FILL(name, ret, args) name,
    SCENERY_WINDOW_CALLS(SCENERY_WINDOW_CALL_FILL)
#undef SCENERY_WINDOW_CALL_FILL
};
SceneryWindowCalls g_sceneryWindowCalls = SceneryWindowCallsDefault;

// The leading slots the last reassignment filled. After the window shrank, the records beyond
// the used slots still hold regions until the next reassignment retires them, so the search,
// the promotion and the reassignment run over this span as well.
static int32_t s_filledSlots;
// A region post was refused by a full ring (its record is left empty), or the retired table
// had no room: the next update rebuilds the window as a refresh would.
static uint8_t s_rebuildPending;
// The 2 x 2 block last entered, as asked for (also the coordinates that were refused), which
// the rest of the window leaves out.
static int16_t s_block[4][2];


static int32_t UsedSlots(void)
{
    int32_t used = RegionWindow.usedSlots;
    if (used < 1) return 1;
    return used > REGION_TABLE_SLOTS ? REGION_TABLE_SLOTS : used;
}

static int32_t TableSpan(void)
{
    int32_t used = UsedSlots();
    return s_filledSlots > used ? s_filledSlots : used;
}

static bool RefreshOn(void) { return RegionWindowRefresh.countdown != 0; }

// Whether a record stands for its region: queued, finished, loaded or failed. An empty record
// (a post the ring refused) does not, and during a refresh neither does a queued load that has
// not finished: it owns no buffer yet, and its command will find its slot given away.
static bool RecordHoldsRegion(const RegionRecord &r)
{
    uint32_t f = r.stateFlags.load(std::memory_order_acquire);
    if (RefreshOn() && (f & REGION_QUEUED) && !(f & REGION_FINISHED)) return false;
    return (f & (REGION_QUEUED | REGION_FINISHED | REGION_LOADED | REGION_ELP_TRIED)) != 0;
}

// ---- The update -------------------------------------------------------------------------------
void UpdateSceneryStreaming(void) { UpdateSceneryDbase(); }

enum : int32_t { SCENERY_EYE_CEILING = 0x10000000 };

void UpdateSceneryDbase(void)
{
    if (InFlightMenuActive && !NetFlowFlags.client) return;
    if (g_viewCore.eyeAltitude > SCENERY_EYE_CEILING) return;
    UpdateSceneryDbaseLocked();
}

void UpdateSceneryDbaseLocked(void)
{
    if (g_viewCore.eyeAltitude > SCENERY_EYE_CEILING) return;
    // A region load executes on the loader: tried again next frame.
    if (RegionTableLockTakeBusy() != 0) return;
    UpdateSceneryWindow();
    RegionTableLockReleaseBusy();
}

void UpdateSceneryWindow(void)
{
    // A recompute request (the in-flight menu, a driver switch) rebuilds at least once.
    if (RegionWindowRefresh.recompute) {
        RegionWindowRefresh.recompute = 0;
        if (RegionWindowRefresh.countdown < 1) RegionWindowRefresh.countdown = 1;
    }
    const SceneryWindowCalls &c = g_sceneryWindowCalls;
    c.UpdateGeoTextureLists();
    newRegionLoads = 0;
    UpdateRegionWindow();
    if (newRegionLoads) {
        if (newRegionLoads >= 3) {
            paletteEffectRefresh = 1;
            g_viewState.viewChanged = 1;
        }
        c.ObjectsReseatOnTerrain();
        c.MissionPlaceObject();
        c.LinkRunwaysToAirports();
    }
    int32_t x, z;
    int slot = FindViewerRegionSlot(&x, &z);
    viewerRegionX = x;
    viewerRegionZ = z;
    if (slot < 0) slot = 0;
    if (viewerRegionSlot != slot) viewerRegionSlot = (uint8_t)slot;
}

// The main thread's takeover of a region the loader has finished: it becomes usable (when it
// has terrain), then the steps of its load that touch main-thread data run here.
static void RegionTakeOver(RegionRecord &r, uint32_t flags)
{
    uint32_t taken = flags & ~REGION_QUEUED;
    if (r.terrainMesh) taken |= REGION_LOADED;
    r.stateFlags.store(taken, std::memory_order_release);
    RegionTakeOverSteps(&r);
}

// The offsets of the eye inside its half-degree region decide the interior bits.
static uint8_t InteriorFlagsOfEye(void)
{
    uint32_t eyeX = (uint32_t)g_viewCore.eyeEwOffset, eyeZ = (uint32_t)g_viewCore.eyeNsOffset;
    if (eyeX == 0 || eyeZ == 0) return 0;
    bool outerEmpty = true;
    for (int32_t s = 4; s <= 8; s++)
        if (regionTable[s].regionX != -1) outerEmpty = false;
    if (outerEmpty) return 3;
    const uint32_t low = 0x400000, high = 0x1C00000, region = TERRAIN_REGION_OFFSET_UNITS - 1;
    uint32_t ox = eyeX & region, oz = eyeZ & region;
    uint8_t flags = 0;
    if (ox >= low && ox <= high) flags |= 1;
    if (oz >= low && oz <= high) flags |= 2;
    return flags;
}

enum Band { BAND_LOW, BAND_MIDDLE, BAND_HIGH };
static Band BandOf(int32_t column)
{
    int32_t q = column & 7;
    return q >= 6 ? BAND_HIGH : q < 2 ? BAND_LOW : BAND_MIDDLE;
}

// The four blocks by the regions they put in slots 0 to 3, relative to the eye's region.
enum Block { BLOCK_A, BLOCK_B, BLOCK_C, BLOCK_D };
static const int8_t kBlockOffsets[4][4][2] = {
    {{0, 0}, {0, -1}, {1, -1}, {1, 0}},   // A, east-south
    {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}}, // B, west-south
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}},     // C, east-north
    {{0, 0}, {0, 1}, {-1, 1}, {-1, 0}},   // D, west-north
};

// The decision table: false when the window stays as it is in this update. `rebuild` is a
// refresh (or a rebuild the last update asked for); k the slot of the eye's region.
static bool ChooseBlock(bool rebuild, int k, Block *block)
{
    Band bx = BandOf(g_viewParams.eyeColumnX), bz = BandOf(g_viewParams.eyeColumnZ);
    if (bx != BAND_MIDDLE && bz != BAND_MIDDLE) {
        if (!rebuild) {
            cornerPending = 1;
            if (interiorFlags != 3) return false;
        }
        if (bx == BAND_HIGH) *block = bz == BAND_HIGH ? BLOCK_C : BLOCK_A;
        else *block = bz == BAND_HIGH ? BLOCK_D : BLOCK_B;
        return true;
    }
    if (bx != BAND_MIDDLE) {
        if (!rebuild && !cornerPending && !(interiorFlags & 1)) return false;
        if (bx == BAND_HIGH) *block = k == 0 ? BLOCK_A : BLOCK_C;
        else *block = k == 1 ? BLOCK_B : BLOCK_D;
        return true;
    }
    if (bz != BAND_MIDDLE) {
        if (!rebuild && !cornerPending && !(interiorFlags & 2)) return false;
        if (bz == BAND_HIGH) *block = k == 2 ? BLOCK_C : BLOCK_D;
        else *block = k == 0 ? BLOCK_A : BLOCK_B;
        return true;
    }
    *block = k == 0 ? BLOCK_A : k == 1 ? BLOCK_B : k == 2 ? BLOCK_C : BLOCK_D;
    return true;
}

// The block's neighbours east and west wrap around the world; north and south do not.
static int32_t WrapRegionX(int32_t x)
{
    if (x < -1 || x > REGION_COLUMNS) return x;  // not beside a region of the world
    return (x + REGION_COLUMNS) % REGION_COLUMNS;
}

static void SetWantedBlock(Block block, int32_t x, int32_t z)
{
    for (int i = 0; i < 4; i++) {
        int8_t dx = kBlockOffsets[block][i][0], dz = kBlockOffsets[block][i][1];
        int32_t bx = dx && x >= 0 && x < REGION_COLUMNS ? WrapRegionX(x + dx) : x + dx;
        s_block[i][0] = (int16_t)bx;
        s_block[i][1] = (int16_t)(z + dz);
        SetWantedRegion(i, bx, z + dz);
    }
}

void UpdateRegionWindow(void)
{
    const bool refresh = RefreshOn();
    // 1. Take finished loads over, up to the first that is still pending.
    if (!refresh) {
        for (int32_t s = 0, span = TableSpan(); s < span; s++) {
            RegionRecord &r = regionTable[s];
            uint32_t f = r.stateFlags.load(std::memory_order_acquire);
            if (!(f & REGION_QUEUED)) continue;
            if (!(f & REGION_FINISHED)) return;
            RegionTakeOver(r, f);
        }
    }
    // 2.
    int32_t x, z;
    int k = FindViewerRegionSlot(&x, &z);
    viewerRegionX = x;
    viewerRegionZ = z;
    if (k >= 0) viewerRegionSlot = (uint8_t)k;
    // 3, 4.
    interiorFlags = InteriorFlagsOfEye();
    // The bands and the interior hold a rearrangement back only while the eye's region is one
    // of the block's: ground queries answer from the block alone, so an eye that crossed into a
    // region outside it (past a corner the block was held at) would have no ground under it.
    const bool rebuild = refresh || s_rebuildPending || k < 0 || k >= 4;
    if (!rebuild && interiorFlags == 0) return;
    // 5 to 7.
    Block block;
    if (!ChooseBlock(rebuild, k, &block)) return;
    for (int32_t i = 0, used = UsedSlots(); i < used || i < 4; i++) WantedRegions[i] = {REGION_NO_SLOT, -1, -1};
    // 8.
    SetWantedBlock(block, viewerRegionX, viewerRegionZ);
    cornerPending = 0;
    FillRegionWindow(viewerRegionX, viewerRegionZ);
    ReassignRegionSlots();
}

int SetWantedRegion(int32_t index, int32_t x, int32_t z)
{
    if (index < 0 || index >= REGION_TABLE_SLOTS) {
        DebugTrap();
        return 1;
    }
    if (x < 0 || x >= REGION_COLUMNS || z < 0 || z >= REGION_ROWS) return 1;
    WantedRegionEntry &w = WantedRegions[index];
    for (int32_t s = 0, span = TableSpan(); s < span; s++) {
        const RegionRecord &r = regionTable[s];
        if (r.regionX == x && r.regionZ == z && RecordHoldsRegion(r)) {
            w.slot = (uint16_t)s;
            break;
        }
    }
    w.x = (int16_t)x;
    w.z = (int16_t)z;
    return 0;
}

static bool InBlock(int32_t x, int32_t z)
{
    for (const auto &b : s_block)
        if (b[0] == WrapRegionX(x) && b[1] == z) return true;
    return false;
}

void FillRegionWindow(int32_t x, int32_t z)
{
    const int32_t used = UsedSlots();
    int32_t next = 4;
    for (int32_t r = 0; r < RegionWindow.height; r++) {
        int32_t rz = z - RegionWindow.halfHeight + r;
        for (int32_t c = 0; c < RegionWindow.width; c++) {
            int32_t rx = x - RegionWindow.halfWidth + c;
            // The block's west or east neighbour may have wrapped; the window itself does not.
            if (InBlock(rx, rz)) continue;
            if (next >= used) return;
            SetWantedRegion(next, rx, rz);
            next++;
        }
    }
}

void FreeUnwantedRegions(void)
{
    const int32_t used = UsedSlots();
    for (int32_t s = 0, span = TableSpan(); s < span; s++) {
        RegionRecord &r = regionTable[s];
        if (!(r.stateFlags.load() & REGION_LOADED)) continue;
        bool wanted = false;
        for (int32_t i = 0; i < used && !wanted; i++)
            wanted = WantedRegions[i].x == r.regionX && WantedRegions[i].z == r.regionZ;
        if (!wanted) MarkRegionForFree(&r);
    }
}

// A record moves into the retired table when it stands for a region or owns a buffer; an
// empty one is only cleared.
static bool RecordMoves(const RegionRecord &r) { return r.stateFlags.load() != 0 || RegionHoldsBuffers(&r); }

// Retired positions that may take a record: those that own no buffer, not yet taken.
static int32_t RetiredPositionFor(int32_t slot, const bool *taken)
{
    if (!taken[slot] && !RegionHoldsBuffers(&retiredRegionTable[slot])) return slot;
    for (int32_t p = 0; p < REGION_TABLE_SLOTS; p++)
        if (!taken[p] && !RegionHoldsBuffers(&retiredRegionTable[p])) return p;
    return -1;
}

static bool RetiredRoomFor(int32_t span)
{
    int32_t moving = 0, room = 0;
    for (int32_t s = 0; s < span; s++)
        if (RecordMoves(regionTable[s])) moving++;
    for (const RegionRecord &r : retiredRegionTable)
        if (!RegionHoldsBuffers(&r)) room++;
    return room >= moving;
}

void ReassignRegionSlots(void)
{
    const int32_t used = UsedSlots(), span = TableSpan();
    // Dropped regions wait in the retired table for the next load. Should they fill it, they
    // are freed here while the loader has nothing queued that might still use them; otherwise
    // the rebuild waits for a load to free them.
    if (!RetiredRoomFor(span)) {
        if (TcpPendingCount(SimTcpControl) == 0) FreeRetiredRegions();
        if (!RetiredRoomFor(span)) {
            s_rebuildPending = 1;
            return;
        }
    }
    s_rebuildPending = 0;
    // 1.
    FreeUnwantedRegions();
    // 2. The table into the retired table.
    bool taken[REGION_TABLE_SLOTS] = {};
    int32_t at[REGION_TABLE_SLOTS];
    for (int32_t s = 0; s < span; s++) {
        RegionRecord &r = regionTable[s];
        at[s] = -1;
        if (RecordMoves(r)) {
            int32_t p = RetiredPositionFor(s, taken);
            retiredRegionTable[p] = r;
            taken[p] = true;
            at[s] = p;
        }
        r = RegionRecord{};
    }
    // 3. The kept regions to their new slots; the retired copy gives its buffers up.
    for (int32_t i = 0; i < used; i++) {
        WantedRegionEntry &w = WantedRegions[i];
        if (w.slot == REGION_NO_SLOT) continue;
        RegionRecord &kept = retiredRegionTable[at[w.slot]];
        regionTable[i] = kept;
        kept = RegionRecord{};
        w.slot = (uint16_t)i;
    }
    s_filledSlots = used;
    // A dropped region's models are freed by the next region load, on the loader thread and
    // while this thread may be drawing. The model slots cache plain model pointers by type
    // code, so objects of a region still drawn may be using a dropped region's model through
    // them: the slots let go of every model here, before any load that frees one is posted.
    for (int32_t p = 0; p < REGION_TABLE_SLOTS; p++)
        if (taken[p] && retiredRegionTable[p].modelList) {
            ModelSlotsForgetModels();
            break;
        }
    // A region that left slots 0 to 3 answers no runway: its links go before its buffers can.
    RunwayLinksKeepNearSlots();
    // 4. The new regions.
    for (int32_t i = 0; i < used; i++) {
        const WantedRegionEntry &w = WantedRegions[i];
        if (w.slot != REGION_NO_SLOT) continue;
        RegionRecord &r = regionTable[i];
        r.regionX = w.x;
        r.regionZ = w.z;
        if (w.x == -1) continue;
        LoadRegion(i, 0, 1);
        newRegionLoads++;
        // A full ring refused the post: the record stays empty and is asked for again.
        if (r.stateFlags.load() == 0) s_rebuildPending = 1;
    }
}

int FindViewerRegionSlot(int32_t *x, int32_t *z)
{
    int32_t rx = g_viewParams.eyeColumnX / 8, rz = g_viewParams.eyeColumnZ / 8;
    if (x) *x = rx;
    if (z) *z = rz;
    for (int32_t s = 0, used = UsedSlots(); s < used; s++)
        if (regionTable[s].regionX == rx && regionTable[s].regionZ == rz) return s;
    return -1;
}

void SetRegionWindow(int32_t n)
{
    int32_t side = n < 0 ? 1 : n >= REGION_TABLE_SLOTS ? REGION_TABLE_SLOTS : 2 * n + 1;
    int32_t cap = MapViewFlags.mapView ? REGION_WINDOW_MAP_SIDE_MAX : REGION_WINDOW_SIDE_MAX;
    if (side > cap) side = cap;
    RegionWindow = {side, side, side / 2, side / 2, side * side};
}

// ---- The map view switch ----------------------------------------------------------------------
static struct {
    uint8_t mapView, mapImages;
    uint8_t pausedByMap;
} s_mapViewSeen;

void SceneryMapViewStep(void)
{
    if (MapViewFlags.mapView != s_mapViewSeen.mapView || MapViewFlags.mapTextures != s_mapViewSeen.mapImages) {
        s_mapViewSeen.mapView = MapViewFlags.mapView;
        s_mapViewSeen.mapImages = MapViewFlags.mapTextures;
        if (s_mapViewSeen.mapView && g_simConfig.mapPause && SimPaused == 0) {
            SimPaused = 1;
            s_mapViewSeen.pausedByMap = 1;
        }
        // Every queued load completes before the window changes its size and loads move to
        // this thread.
        TcpWaitIdle(SimTcpControl);
        SetRegionWindow(g_simConfig.simTerrainExtent);
        RegionWindowRefresh.countdown = 2;
        BlackFrames = 2;
        SceneryStreamingOn[SCENERY_ASYNC_ON] = 0;
    }
    if (BlackFrames == 0) {
        if (!s_mapViewSeen.mapView && s_mapViewSeen.pausedByMap) {
            SimPaused = 0;
            s_mapViewSeen.pausedByMap = 0;
        }
        if (SceneryStreamingOn[SCENERY_ASYNC_ALLOWED]) SceneryStreamingOn[SCENERY_ASYNC_ON] = 1;
    }
}
