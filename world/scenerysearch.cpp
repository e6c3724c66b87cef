// Scenery objects found by position and named by handle: the nearest-object search over the
// loaded regions' two object lists and the editor's added objects, and the handle table.
// A handle keeps the buffer and byte offset of its object and the region it lay in; it is
// honoured only while a loaded region (or the added-objects buffer) still holds that buffer,
// so a handle into a released region reads as none rather than as freed bytes.
#include "world/scenerysearch.h"

#include "core/approx.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/worlddata.h"

namespace {

constexpr int32_t kCellsPerZone = 360;
constexpr int32_t kCellGlobalUnits = 16384;
constexpr int32_t kZoneGlobalUnits = 0x5A0000;

struct HandleEntry {
    const uint8_t *buffer;  // null: free
    int32_t offset;
    int16_t regionX, regionZ;  // -1 for the added objects
    uint32_t generation;       // raised at every reuse, so an old handle to the entry fails
};

// A handle: the entry's index + 1 in the low bits, its generation above them.
constexpr int kIndexBits = 12;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
static_assert(SCENERY_HANDLES < (int)kIndexMask);
uint32_t HandleOf(int index, uint32_t generation) { return (generation << kIndexBits) | (uint32_t)(index + 1); }

}  // namespace

static HandleEntry s_handles[SCENERY_HANDLES];

void SceneryObjectWorld(const SceneryObject *o, int32_t *worldX, int32_t *worldZ)
{
    if (o->flags & SCENERY_FULL_OFFSETS) {
        *worldX = (int32_t)((uint32_t)o->x >> 8) + o->zoneX * kZoneGlobalUnits;
        *worldZ = (int32_t)((uint32_t)o->z >> 8) + o->zoneZ * kZoneGlobalUnits;
        return;
    }
    *worldX = o->cellColumn * kCellGlobalUnits + o->x;
    *worldZ = o->cellRow * kCellGlobalUnits + o->z;
}

void SceneryObjectZonePosition(const SceneryObject *o, uint32_t *fracX, uint32_t *fracZ, uint8_t *zoneX, uint8_t *zoneZ)
{
    if (o->flags & SCENERY_FULL_OFFSETS) {
        *fracX = (uint32_t)o->x, *fracZ = (uint32_t)o->z;
        *zoneX = o->zoneX, *zoneZ = o->zoneZ;
        return;
    }
    const int32_t column = o->cellColumn < 0 ? 0 : o->cellColumn, row = o->cellRow < 0 ? 0 : o->cellRow;
    *zoneX = (uint8_t)(column / kCellsPerZone);
    *zoneZ = (uint8_t)(row / kCellsPerZone);
    *fracX = ((uint32_t)(column % kCellsPerZone) << 22) + ((uint32_t)(o->x & (kCellGlobalUnits - 1)) << 8);
    *fracZ = ((uint32_t)(row % kCellsPerZone) << 22) + ((uint32_t)(o->z & (kCellGlobalUnits - 1)) << 8);
}

// ---- The lists searched ------------------------------------------------------------------------

// Calls `visit` with every list buffer in use: each loaded region's object and supplemental
// lists, then the added objects (region -1, -1).
template <typename Visit>
static void ForEachBuffer(Visit visit)
{
    for (RegionRecord &r : regionTable) {
        if (!(r.stateFlags.load() & REGION_LOADED)) continue;
        if (r.objects) visit(r.objects, r.objectsSize, true, r.regionX, r.regionZ);
        if (r.supplementalObjects) visit(r.supplementalObjects, r.supplementalObjectsSize, true, r.regionX, r.regionZ);
    }
    if (SuppObjects.data) visit(SuppObjects.data, SuppObjects.capacity, false, (int16_t)-1, (int16_t)-1);
}

// The added objects are one list from the buffer's start.
static SceneryObject *AddedFirst(uint8_t *buffer, int32_t size)
{
    if (size < SCENERY_OBJECT_BYTES) return nullptr;
    SceneryObject *o = reinterpret_cast<SceneryObject *>(buffer);
    if (o->size == SCENERY_LIST_END || o->size < SCENERY_OBJECT_BYTES || o->size % 4 || o->size > size) return nullptr;
    return o;
}

template <typename Each>
static void ForEachObject(uint8_t *buffer, int32_t size, bool cellLists, Each each)
{
    if (!cellLists) {
        for (SceneryObject *o = AddedFirst(buffer, size); o; o = SceneryNextObject(buffer, size, o)) each(o);
        return;
    }
    for (int32_t cell = 0; cell < REGION_CELLS; cell++)
        for (SceneryObject *o = SceneryFirstObject(buffer, size, cell); o; o = SceneryNextObject(buffer, size, o))
            each(o);
}

SceneryObject *SceneryNearestObject(int32_t x, int32_t z, uint32_t key)
{
    SceneryObject *best = nullptr;
    int64_t bestDistance = 0;
    ForEachBuffer([&](uint8_t *buffer, int32_t size, bool cellLists, int16_t, int16_t) {
        ForEachObject(buffer, size, cellLists, [&](SceneryObject *o) {
            if (o->typeCode != key) return;
            int32_t ox, oz;
            SceneryObjectWorld(o, &ox, &oz);
            const int64_t d = ApproxDistance2D(ox - x, oz - z) / 2;
            if (!best || d <= bestDistance) best = o, bestDistance = d;
        });
    });
    return best;
}

// ---- Handles -----------------------------------------------------------------------------------

// The buffer holding the object, with its region; false for an address no list holds.
static bool Locate(const SceneryObject *object, HandleEntry *out)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(object);
    bool found = false;
    ForEachBuffer([&](uint8_t *buffer, int32_t size, bool, int16_t rx, int16_t rz) {
        if (found || p < buffer || p + SCENERY_OBJECT_BYTES > buffer + size) return;
        *out = HandleEntry{buffer, (int32_t)(p - buffer), rx, rz, 0};
        found = true;
    });
    return found;
}

static SceneryObject *Resolve(const HandleEntry &e)
{
    if (!e.buffer) return nullptr;
    SceneryObject *object = nullptr;
    ForEachBuffer([&](uint8_t *buffer, int32_t size, bool, int16_t rx, int16_t rz) {
        if (object || buffer != e.buffer || rx != e.regionX || rz != e.regionZ) return;
        if (e.offset < 0 || (int64_t)e.offset + SCENERY_OBJECT_BYTES > size) return;
        object = reinterpret_cast<SceneryObject *>(buffer + e.offset);
    });
    return object;
}

uint32_t SceneryObjectHandle(const SceneryObject *object)
{
    HandleEntry want{};
    if (!object || !Locate(object, &want)) return 0;
    int spare = -1;
    for (int i = 0; i < SCENERY_HANDLES; i++) {
        HandleEntry &e = s_handles[i];
        if (e.buffer == want.buffer && e.offset == want.offset && e.regionX == want.regionX &&
            e.regionZ == want.regionZ)
            return HandleOf(i, e.generation);
        if (spare < 0 && (!e.buffer || !Resolve(e))) spare = i;
    }
    if (spare < 0) return 0;
    want.generation = (s_handles[spare].generation + 1) & (0xFFFFFFFFu >> kIndexBits);
    s_handles[spare] = want;
    return HandleOf(spare, want.generation);
}

SceneryObject *SceneryObjectFromHandle(uint32_t handle)
{
    const uint32_t index = handle & kIndexMask;
    if (index == 0 || index > (uint32_t)SCENERY_HANDLES) return nullptr;
    HandleEntry &e = s_handles[index - 1];
    if (e.generation != handle >> kIndexBits) return nullptr;
    SceneryObject *o = Resolve(e);
    if (!o) e.buffer = nullptr;  // the generation stays, so the next user gets a new one
    return o;
}

void SceneryHandlesClear(void)
{
    for (HandleEntry &e : s_handles) e = HandleEntry{nullptr, 0, 0, 0, e.generation};
}
