// Object placement on the terrain, ground contact and the eye's ray tests. Owns the shared
// 2.14 matrices, the frame's contact marks, the eye's ground record, the eye flags and the
// shadow axis record.
//
// A model's contact list is model data: every entry is checked against the model's size before
// a point of it is read, and an entry whose points lie outside the model ends the list. The
// contact plane uses only the work records the last ground-contact query filled.
#include "world/placement.h"

#include <cmath>
#include <cstring>

#include "cockpit/viewcmds.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/simconfig.h"
#include "core/smallhelpers.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/viewparams.h"
#include "mission/misnobj.h"
#include "render/camera.h"
#include "render/clouds.h"
#include "render/earth.h"
#include "render/modelformat.h"
#include "render/rays.h"
#include "render/sky.h"
#include "render/worldrender.h"
#include "sim/camerapoint.h"
#include "sim/collscan.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/simscene.h"
#include "world/airports.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/world.h"

// Totals for the object measured last: CalcObjectGroundContact clears both marks at its start, so
// read them before another object is measured.
GroundContactFrameRec GroundContactFrame;
EyeGroundRec EyeGround;
EyeGroundFlagsRec EyeGroundFlags;
ShadowAxisRec ShadowAxis;
// Latched by CrashFlagSet. A new ground query clears g_simScene.crashFlag at its start but leaves
// this byte set, so it can outlive the query that raised it.
uint8_t GroundContactHullStrike;

// Row-major 2.14 matrices, where 16384 stands for 1.0. SetupContactPoints overwrites the first one
// with the object's orientation, so a caller must not expect its own matrix to survive that call.
static int32_t s_matrix14[9];
static int32_t s_matrix14B[9];

// ---- Small readers -------------------------------------------------------------------------

static uint32_t Word(const uint8_t *p) { return ModelRefWord(p); }
static int16_t Half(const uint8_t *p) { return (int16_t)(uint16_t)(p[0] | p[1] << 8); }

// Records are copied in and out by value. A change to the returned copy is lost unless
// ContactRecordPut writes it back, and i must lie in 0..CONTACT_RECORDS-1, because neither
// function checks it.
ContactRecord ContactRecordGet(const MOBJ *obj, int32_t i)
{
    ContactRecord r;
    std::memcpy(&r, obj->modelPoints[i], sizeof r);
    return r;
}

void ContactRecordPut(MOBJ *obj, int32_t i, const ContactRecord &record)
{
    std::memcpy(obj->modelPoints[i], &record, sizeof record);
}

// The object's model with the bytes it spans: the model its model word names, when its model
// entry holds that model with a known size (or it is the box model). Null otherwise.
uint8_t *ObjectModelSized(const MOBJ *obj, int32_t *bytes)
{
    uint8_t *model = ModelFromHandle(obj->modelHandle);
    if (!model) return nullptr;
    if (model == DefaultBoxModel()) {
        *bytes = DefaultBoxModelBytes();
        return model;
    }
    ModelRefList *list = nullptr;
    int32_t index = -1;
    if (!ModelRefEntryFromHandle(obj->modelEntryHandle, &list, &index)) return nullptr;
    // A shared entry has no size of its own: the entry before it that loaded the model has.
    for (int32_t i = index; i >= 0; i--) {
        const ModelRefModel &m = list->models[i];
        // Walking back is valid only while the entries hold the same model; a different one means
        // no loading entry exists for it. For example, entries 5 and 6 sharing the model of entry
        // 4 have size 0, so a search from 6 ends at 4 and returns its size. The acquire load keeps
        // the size below from being read ahead of the pointer.
        if (m.model.load(std::memory_order_acquire) != model) return nullptr;
        if (m.size > 0) {
            *bytes = m.size;
            return model;
        }
    }
    return nullptr;
}

// The byte offset of a contact point's x, y, z (three i16) in the model: the entry names the
// point by its vertex word (vertex number << 4) in the vertex block of LOD table A's first
// level, whose vertices start after the block's i16 count with an i16 of flags. -1 when the
// level, the block or the point does not lie inside the model.
static int64_t ContactPointOffset(const uint8_t *model, int32_t bytes, uint32_t vertexWord)
{
    if (bytes < MODEL_HDR_BYTES) return -1;
    // Offsets are widened from unsigned 32 bits to 64, so a huge value fails the comparison with
    // bytes instead of wrapping round to a small one.
    const int64_t lod = Word(model + MODEL_HDR_LOD_A);
    if (lod <= 0 || lod + MODEL_LOD_BYTES > bytes) return -1;
    const int64_t block = Word(model + lod + MODEL_LOD_VERTICES);
    if (block <= 0 || block + 2 > bytes) return -1;
    const int64_t count = (int16_t)Half(model + block);
    // A zero or negative count rejects every vertex word, since the word itself is never negative
    // here.
    if ((int64_t)vertexWord >> MODEL_VERTEX_SHIFT >= count) return -1;
    // Vertex 3 has the word 48, so its x lies at block + 2 + 48 + 2 = block + 52. The last test
    // then needs six bytes there for the three coordinates.
    const int64_t at = block + 2 + (int64_t)vertexWord + 2;
    return at + 6 <= bytes ? at : -1;
}
static bool PointInModel(const uint8_t *model, int32_t bytes, uint32_t vertexWord)
{
    return ContactPointOffset(model, bytes, vertexWord) >= 0;
}

// Counts the leading entries that can be read, stopping at the first bad one, so a negative vertex
// word also ends the list. The cap of CONTACT_RECORDS lets callers use the entry number as an
// index into the object's records. A null model gives 0, which is why callers pass on
// ObjectModelSized's result unchecked.
int32_t ContactEntryCount(const uint8_t *model, int32_t bytes)
{
    if (!model || bytes < MODEL_HDR_CONTACTS + 4) return 0;
    const uint32_t table = Word(model + MODEL_HDR_CONTACTS);
    if (table == 0) return 0;
    int32_t n = 0;
    for (; n < CONTACT_RECORDS; n++) {
        const int64_t at = (int64_t)table + (int64_t)n * CONTACT_ENTRY_BYTES;
        if (at + CONTACT_ENTRY_BYTES > bytes) break;
        const int32_t vertex = (int32_t)Word(model + at);
        if (vertex < 0 || !PointInModel(model, bytes, (uint32_t)vertex)) break;
        const uint32_t flags = Word(model + at + CONTACT_ENTRY_FLAGS);
        // The second vertex is checked only when the entry has a direction; otherwise those bits
        // are not used as a point.
        if ((flags & CONTACT_ENTRY_HAS_DIRECTION) && !PointInModel(model, bytes, flags & CONTACT_ENTRY_SECOND_VERTEX))
            break;
    }
    return n;
}

// Entry i of the contact list, or null when it does not lie inside the model (the list's
// offset is read again each time: a stored direction may lie over it in an unchecked model).
static const uint8_t *ContactEntry(const uint8_t *model, int32_t bytes, int32_t i)
{
    const int64_t at = (int64_t)Word(model + MODEL_HDR_CONTACTS) + (int64_t)i * CONTACT_ENTRY_BYTES;
    return at + CONTACT_ENTRY_BYTES <= bytes ? model + at : nullptr;
}

// ---- Terrain links ------------------------------------------------------------------------------

static uint32_t *LinkWords(MOBJ *obj, int32_t link) { return &obj->terrainLinks[link * TERRAIN_LINK_WORDS]; }

// 1 + the byte offset of cell `index`'s list in a per-cell list image, 0 when it has none.
static uint32_t ListHandle(const uint8_t *image, int32_t size, int32_t index)
{
    // The image starts with one 32-bit offset per region cell, so anything shorter than that table
    // cannot be indexed. Adding 1 to the offset leaves 0 free to mean "no list".
    if (!image || size < 4 * REGION_CELLS) return 0;
    const uint32_t at = Word(image + 4 * index);
    if ((int64_t)at + 2 > size) return 0;
    return at + 1;
}

// Fills one link of the object from the region table. Links hold numbers rather than pointers,
// each raised by 1 where 0 must mean "none", and the readers below resolve them again on each use.
static void LinkStore(MOBJ *obj, int32_t link, int32_t column, int32_t row)
{
    uint32_t *w = LinkWords(obj, link);
    RegionRecord *region = nullptr;
    int32_t c = 0, r = 0;
    if (!FindLoadedRegion(column, row, &region, &c, &r) || !region->terrainMesh) {
        // An unloaded neighbour keeps its region word; its cell and lists are null.
        w[TERRAIN_LINK_CELL] = w[TERRAIN_LINK_OBJECTS] = w[TERRAIN_LINK_SUPPLEMENTAL] = 0;
        return;
    }
    const int32_t index = r * TERRAIN_REGION_CELLS_SIDE + c;
    w[TERRAIN_LINK_REGION] = (uint32_t)(region - regionTable) + 1;
    // Column 5 in row 2 is stored as 2 * 8192 + 5 + 1 = 16390. LinkCellOf takes the 1 off and gets
    // 16389 % 8192 = 5 and 16389 / 8192 = 2 back.
    w[TERRAIN_LINK_CELL] = (uint32_t)(row * 8192 + column) + 1;
    w[TERRAIN_LINK_OBJECTS] = ListHandle(region->objects, region->objectsSize, index);
    w[TERRAIN_LINK_SUPPLEMENTAL] =
        ListHandle(region->supplementalObjects, region->supplementalObjectsSize, index);
    w[TERRAIN_LINK_INDEX] = (uint32_t)index * 4;
}

// Decodes a link's cell word. It fails on a null object, a link number out of range or an empty
// link, and leaves the outputs unset then, so callers must test the result first.
static bool LinkCellOf(const MOBJ *obj, int32_t link, int32_t *column, int32_t *row)
{
    if (!obj || link < 0 || link > TERRAIN_LINK_DIAGONAL) return false;
    const uint32_t h = obj->terrainLinks[link * TERRAIN_LINK_WORDS + TERRAIN_LINK_CELL];
    if (h == 0) return false;
    *column = (int32_t)((h - 1) % 8192);
    *row = (int32_t)((h - 1) / 8192);
    return true;
}

TerrainCell *TerrainLinkCell(const MOBJ *obj, int32_t link)
{
    int32_t column, row;
    return LinkCellOf(obj, link, &column, &row) ? GetTerrainCellPtr(column, row) : nullptr;
}

// The region is looked up afresh from the cell, not from the stored region word, so a region that
// is no longer loaded gives null.
RegionRecord *TerrainLinkRegion(const MOBJ *obj, int32_t link)
{
    int32_t column, row;
    RegionRecord *region = nullptr;
    if (!LinkCellOf(obj, link, &column, &row) || !FindLoadedRegion(column, row, &region, nullptr, nullptr))
        return nullptr;
    return region;
}

uint8_t *TerrainLinkObjectList(const MOBJ *obj, int32_t link, int supplemental)
{
    RegionRecord *region = TerrainLinkRegion(obj, link);
    if (!region) return nullptr;
    const uint32_t h =
        obj->terrainLinks[link * TERRAIN_LINK_WORDS + (supplemental ? TERRAIN_LINK_SUPPLEMENTAL : TERRAIN_LINK_OBJECTS)];
    uint8_t *image = supplemental ? region->supplementalObjects : region->objects;
    const int32_t size = supplemental ? region->supplementalObjectsSize : region->objectsSize;
    // The stored offset is tested against the image the region holds now, because that image may
    // differ in size from the one present when the link was written.
    if (h == 0 || !image || (int64_t)h - 1 + 2 > size) return nullptr;
    return image + (h - 1);
}

// Links the object to its own cell and returns 1, or clears its links and returns 0 when no
// terrain is loaded there. The cleared region word makes the next success count as a new arrival.
int AttachObjectToCell(MOBJ *obj)
{
    if (!obj) return 0;
    RegionRecord *region = nullptr;
    if (FindLoadedRegion(obj->gridCellX, obj->gridCellZ, &region, nullptr, nullptr) && region->terrainMesh) {
        // This must be tested before LinkStore fills the region word. The flag is set only on the
        // attach that follows an empty link, and SetObjectOnTerrain raises a low object only while
        // it is set.
        if (obj->terrainLinks[TERRAIN_LINK_REGION] == 0) obj->Flags0 |= FLAGS0_TERRAIN_WORK;
        else obj->Flags0 &= (uint8_t)~FLAGS0_TERRAIN_WORK;
        LinkStore(obj, TERRAIN_LINK_OWN, obj->gridCellX, obj->gridCellZ);
        return 1;
    }
    for (int32_t i = 0; i < 4 * TERRAIN_LINK_WORDS; i++) obj->terrainLinks[i] = 0;
    // Without terrain the height counts from altitude zero. Clearing the look-ahead flag lets the
    // one-time placement in SetObjectOnTerrain run again once ground is found.
    obj->heightAboveGround = obj->altitude;
    obj->Flags0 &= (uint8_t)~FLAGS0_TERRAIN_LOOKAHEAD;
    return 0;
}

// ---- Placement ------------------------------------------------------------------------------------

static int32_t Sat(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v; }

// The least height above ground that a newly attached object is given. Anything but an aircraft
// may sit at ground level itself; an aircraft's value depends on whether it stands still and on
// whether it is the player's.
static int32_t PlacementClearance(const MOBJ *obj)
{
    if (ObjectCategoryOf(obj) != OBJCAT_AIRCRAFT) return 0;
    if (obj->speed == 0) return PLACE_CLEARANCE_STANDING;
    return ObjectIsPlayer(obj) ? PLACE_CLEARANCE_PLAYER : PLACE_CLEARANCE_OTHER;
}

static void DeveloperPlacementLine(const char *what, const MOBJ *obj, int32_t number, int64_t above)
{
    if (!g_simConfig.simDevMode) return;
    SimLog(LOG_DEV1, "%s terrain - set object #%i, type 0x%x at %i' AGL, %i' MSL\n", what, number,
           obj->type & 0x1FFFFFFFu, UnitsToFeet(Sat(above)), UnitsToFeet(obj->altitude));
}

// Attaches the object, finds the ground below it, corrects its altitude where needed and then
// links three neighbouring cells. Returns 0 when the region or the cell is absent; the neighbour
// links and offsets are then not refreshed.
int SetObjectOnTerrain(MOBJ *obj)
{
    if (!AttachObjectToCell(obj)) return 0;
    TerrainCell *cell = GetTerrainCellPtr(obj->gridCellX, obj->gridCellZ);
    if (!cell) return 0;
    const int32_t h = GetCellGroundHeight(cell, (int32_t)(obj->positionX & TERRAIN_CELL_MASK),
                                          (int32_t)(obj->positionZ & TERRAIN_CELL_MASK));
    MissionObjectRecord *rec = MissionRecord(HandleIndex(obj->missionRecordHandle, MISSION_OBJECT_RECORDS));
    const int32_t number = rec ? MissionRecordIndex(rec) : -1;

    // The look-ahead flag makes this block run once per stay on loaded terrain. Without it, the
    // requested height would be imposed again on each call and the object could never climb or
    // descend.
    if (GroundQueryState.quad && !(obj->Flags0 & FLAGS0_TERRAIN_LOOKAHEAD)) {
        obj->Flags0 |= FLAGS0_TERRAIN_LOOKAHEAD;
        // The mission's height above ground counts from the ground now found, except while the
        // mission is being set up.
        if (FlightKind != 2 && rec && ((uint32_t)rec->requestedAltitude & 0x80000000u)) {
            const int32_t old = obj->altitude;
            // The top bit of requestedAltitude marks a height above ground and the other 31 bits
            // hold it: 0x80001000 places the object 0x1000 units above h. The mission record gets
            // the same altitude so the two agree.
            obj->altitude = Sat((int64_t)h + ((uint32_t)rec->requestedAltitude & 0x7FFFFFFFu));
            rec->altitude = obj->altitude;
            if (LookingForHost) SimLog(LOG_NET1, "Client altitude adjusted from %i to %i AGL\n", old, obj->altitude);
        }
        DeveloperPlacementLine("First", obj, number, (int64_t)obj->altitude - h);
    }
    if (obj->Flags0 & FLAGS0_TERRAIN_WORK) {
        const int32_t clearance = PlacementClearance(obj);
        const int64_t above = (int64_t)obj->altitude - h;
        // Only raises, never lowers. With a clearance of 0, an object 50 units under the ground
        // has above = -50 and ends exactly at h. The log line receives the height from before the
        // correction.
        if (above < clearance) {
            obj->altitude = Sat((int64_t)h + clearance);
            DeveloperPlacementLine("Active", obj, number, above);
        }
    }
    // Computed after both corrections, so it matches the final altitude.
    obj->heightAboveGround = Sat((int64_t)obj->altitude - h);

    // The neighbours on the sides of the cell's halves the object lies in.
    const int32_t dx = (int32_t)((obj->positionX >> 8) & 0x3FFF) >= 0x2000 ? 1 : -1;
    // Position bits 8 to 21 run from 0 to 0x3FFF across a cell. A value of 0x2000 or more is the
    // upper half and picks the next cell, a lower one the previous cell. Together with the
    // object's own cell, the three links cover the four cells around the nearest corner.
    const int32_t dz = (int32_t)((obj->positionZ >> 8) & 0x3FFF) >= 0x2000 ? 1 : -1;
    const int32_t column = obj->gridCellX, row = obj->gridCellZ;
    LinkStore(obj, TERRAIN_LINK_X, column + dx, row);
    LinkStore(obj, TERRAIN_LINK_Z, column, row + dz);
    LinkStore(obj, TERRAIN_LINK_DIAGONAL, column + dx, row + dz);
    // One cell is 0x4000 in the same units as the half test above, so these are the signed
    // distances to the linked neighbours; a step of -1 is stored as 0xFFFFC000.
    obj->terrainLinks[TERRAIN_LINK_OFFSET_X] = obj->terrainLinks[TERRAIN_LINK_OFFSET_X + 2] = (uint32_t)(dx * 0x4000);
    obj->terrainLinks[TERRAIN_LINK_OFFSET_Z] = obj->terrainLinks[TERRAIN_LINK_OFFSET_Z + 2] = (uint32_t)(dz * 0x4000);
    return 1;
}

// ---- Shared matrices ------------------------------------------------------------------------------

static void Rotate(const int32_t *m, int64_t x, int64_t y, int64_t z, int32_t out[3])
{
    // The sums are made in 64 bits, then shifted right by 14 to drop the matrix scale. An entry of
    // 8192 (0.5) turns 100 into 50. The shift rounds down, so -1 times 0.5 gives -1, and results
    // beyond 32 bits are held at the limit.
    for (int i = 0; i < 3; i++) out[i] = Sat((m[3 * i] * x + m[3 * i + 1] * y + m[3 * i + 2] * z) >> 14);
}

void RotateByMatrix14(int32_t x, int32_t y, int32_t z, int32_t out[3]) { Rotate(s_matrix14, x, y, z, out); }
void RotateByMatrix14XZ(int32_t x, int32_t z, int32_t out[3]) { Rotate(s_matrix14, x, 0, z, out); }
void RotateByMatrix14B(int32_t x, int32_t y, int32_t z, int32_t out[3]) { Rotate(s_matrix14B, x, y, z, out); }

// Any nonzero selector means the second matrix. The size comes from the static array because the
// parameter m is only a pointer.
void Matrix14Set(int which, const int32_t m[9]) { std::memcpy(which ? s_matrix14B : s_matrix14, m, sizeof s_matrix14); }

// ---- Contact points -------------------------------------------------------------------------------

void SetupContactPoints(MOBJ *obj)
{
    if (!obj) return;
    int32_t bytes = 0;
    uint8_t *model = ObjectModelSized(obj, &bytes);
    const int32_t n = ContactEntryCount(model, bytes);
    if (n == 0) return;
    // Turns model points into the object's current attitude, so the records hold offsets along the
    // world axes. They go stale when the orientation changes and this function must then run
    // again.
    Matrix14Set(0, obj->orientation);
    for (int32_t i = 0; i < n; i++) {
        uint8_t *entry = const_cast<uint8_t *>(ContactEntry(model, bytes, i));
        if (!entry) break;
        // Each point is looked up again: a direction stored into an earlier entry may lie over
        // the level table or the vertex block of a model nobody checked.
        const int64_t pAt = ContactPointOffset(model, bytes, Word(entry));
        if (pAt < 0) break;
        const uint8_t *p = model + pAt;
        const uint32_t flags = Word(entry + CONTACT_ENTRY_FLAGS);
        const int64_t qAt = ContactPointOffset(model, bytes, flags & CONTACT_ENTRY_SECOND_VERTEX);
        // The direction is worked out only while its three stored values are all zero. It goes
        // into the model data itself, so other objects with the same model find it ready. It uses
        // the unrotated points and is therefore the same for any attitude.
        if ((flags & CONTACT_ENTRY_HAS_DIRECTION) && qAt >= 0 && Half(entry + 8) == 0 && Half(entry + 10) == 0 &&
            Half(entry + 12) == 0) {
            const uint8_t *q = model + qAt;
            // A length of 0x4000 is 1.0 in 2.14, and each component then fits a signed 16-bit
            // value.
            const Vec3i d = VectorScaleToLength(Half(q) - Half(p), Half(q + 2) - Half(p + 2), Half(q + 4) - Half(p + 4),
                                                0x4000);
            const int16_t dir[3] = {(int16_t)d.x, (int16_t)d.y, (int16_t)d.z};
            std::memcpy(entry + CONTACT_ENTRY_DIRECTION, dir, sizeof dir);
        }
        int32_t w[3];
        RotateByMatrix14(Half(p), Half(p + 2), Half(p + 4), w);
        // The record is read first and only its coordinates replaced, which keeps the clearance,
        // state and flags from the last ground query.
        ContactRecord r = ContactRecordGet(obj, i);
        r.x = (int16_t)w[0];
        r.y = (int16_t)w[1];
        r.z = (int16_t)w[2];
        ContactRecordPut(obj, i, r);
    }
}

// Covers all CONTACT_RECORDS records, not just those in the model's list. The next ground query
// measures a tested point anew, unless its record has CONTACT_KEEP_CLEARANCE.
void ResetContactClearances(MOBJ *obj, int32_t value)
{
    if (!obj) return;
    for (int32_t i = 0; i < CONTACT_RECORDS; i++) {
        ContactRecord r = ContactRecordGet(obj, i);
        r.clearance = value;
        ContactRecordPut(obj, i, r);
    }
}

// A body coordinate of the record in world units: shifted by 8 minus the model scale (a scale
// byte of a damaged model is held to shifts of 16, which keep the sums below in 64 bits).
static int64_t Scaled(int32_t v, uint8_t scaleShift)
{
    // A scale of 6 gives a shift of 2, so 100 becomes 400; a scale of 10 gives -2, so 100 becomes
    // 25.
    const int32_t s = 8 - (int32_t)scaleShift;
    return s >= 0 ? (int64_t)v * ((int64_t)1 << (s > 16 ? 16 : s)) : (int64_t)v >> (-s > 16 ? 16 : -s);
}

// x scaled by the inverse east-west factor (16.16), rounded.
static int64_t EastWestUnscaled(int64_t x) { return (x * (int64_t)g_eastWestScale.inverse + 0x8000) >> 16; }

// Sorts a clearance into a contact state with hysteresis: the limits depend on the previous state,
// so a point near a limit does not flicker between two states from one query to the next. t1
// applies to a point that was above, t2 to one that was neither above nor touching.
static int8_t Classify(int32_t c, int8_t previous, int32_t t1, int32_t t2)
{
    if (c >= CONTACT_FAR) return CONTACT_STATE_FAR_ABOVE;
    if (c >= 0) {
        if (previous == CONTACT_STATE_BELOW && c < -CONTACT_TOUCH_LOW) return CONTACT_STATE_BELOW;
        // With t1 = 64, a point that was above and now has a clearance of 70 stays above, while at
        // 50 it becomes touching. A touching point must reach CONTACT_LEAVE_TOUCHING before it
        // counts as above.
        const int32_t threshold = previous == CONTACT_STATE_TOUCHING ? CONTACT_LEAVE_TOUCHING
                                  : previous == CONTACT_STATE_ABOVE  ? t1
                                                                     : t2;
        return c >= threshold ? CONTACT_STATE_ABOVE : CONTACT_STATE_TOUCHING;
    }
    if (c > CONTACT_DEEP)
        return previous == CONTACT_STATE_BELOW || c <= CONTACT_TOUCH_LOW ? CONTACT_STATE_BELOW : CONTACT_STATE_TOUCHING;
    return CONTACT_STATE_DEEP;
}

static void CrashFlagSet(void)
{
    g_simScene.crashFlag = 1;
    GroundContactHullStrike = 1;
}

// Measures each tested contact point against the ground under it and stores clearance, state and
// surface in the object's records, which CalcContactPlane then reads. The points must come from
// SetupContactPoints and the links from SetObjectOnTerrain. A result of 0 means that no record was
// refreshed.
int CalcObjectGroundContact(MOBJ *obj)
{
    if (!obj) return 0;
    // The frame's marks belong to the object measured last.
    GroundContactFrame.markedSurface = 0;
    GroundContactFrame.specialHits = 0;
    g_simScene.crashFlag = 0;
    obj->Flags4 &= (uint8_t)~FLAGS4_OVER_WATER;
    obj->Flags7 &= (uint8_t)~FLAGS7_EXACT_SHADOW;
    int32_t bytes = 0;
    const uint8_t *model = ObjectModelSized(obj, &bytes);
    const int32_t n = ContactEntryCount(model, bytes);
    if (n == 0) return 0;

    // A standing or deck-riding object gets wider limits, 64 and 96 against 8 and 12, so it is
    // counted as touching over a larger gap.
    const bool slow = obj->speed == 0 || (obj->Flags7 & FLAGS7_DECK_RIDING);
    const int32_t t1 = slow ? 64 : 8, t2 = slow ? 96 : 12;
    const int category = ObjectCategoryOf(obj);
    const bool special = g_simScene.specialGroundMode != 0;
    int32_t count = 0, hull = 0;
    // Records past the model's list may still be marked from an earlier model or query; unmarking
    // them keeps CalcContactPlane from choosing them.
    for (int32_t i = CONTACT_RECORDS - 1; i >= n; i--) {
        ContactRecord r = ContactRecordGet(obj, i);
        r.flags &= (uint8_t)~CONTACT_MEASURED;
        ContactRecordPut(obj, i, r);
    }
    for (int32_t i = 0; i < n; i++) {
        const uint8_t *entry = ContactEntry(model, bytes, i);
        if (!entry) break;
        ContactRecord r = ContactRecordGet(obj, i);
        r.flags &= (uint8_t)~CONTACT_MEASURED;
        // The first flag that is set wins, so a catapult hold outranks deck contact. This is only
        // the starting value: the marked surface may replace it further down.
        r.surface = (obj->Flags4 & FLAGS4_CATAPULT_HOLD)            ? CONTACT_SURFACE_AIRFIELD
                    : (obj->Flags4 & FLAGS4_DECK_CONTACT)           ? CONTACT_SURFACE_SPECIAL
                    : (obj->Flags4 & FLAGS4_ON_SURFACE_POLYGON)     ? CONTACT_SURFACE_AIRFIELD
                                                                    : CONTACT_SURFACE_GROUND;
        // Copied into the record so that CalcContactPlane can tell plane points without opening
        // the model.
        r.contactFlags = Word(entry + CONTACT_ENTRY_FLAGS);
        if (!(r.contactFlags & CONTACT_ENTRY_TESTED)) {
            ContactRecordPut(obj, i, r);
            continue;
        }
        // A record that keeps its clearance skips the measurement but is still classified and
        // counted below.
        int32_t c = r.clearance;
        if (!(r.flags & CONTACT_KEEP_CLEARANCE)) {
            // The point inside the object's cell, or inside the neighbour it wraps into.
            const int64_t sx = EastWestUnscaled(Scaled(r.x, obj->sizeClass));
            const int64_t sy = Scaled(r.y, obj->sizeClass), sz = Scaled(r.z, obj->sizeClass);
            int64_t px = (int64_t)(obj->positionX & TERRAIN_CELL_MASK) + sx;
            int64_t pz = (int64_t)(obj->positionZ & TERRAIN_CELL_MASK) + sz;
            // A point may reach into the next cell. A coordinate of -16 gives a step of -1, and
            // the mask turns it into 16 short of the far edge of that neighbour. One step is
            // enough only while the offset is smaller than a cell.
            const int32_t wx = px < 0 ? -1 : px > TERRAIN_CELL_MASK ? 1 : 0;
            const int32_t wz = pz < 0 ? -1 : pz > TERRAIN_CELL_MASK ? 1 : 0;
            px &= TERRAIN_CELL_MASK;
            pz &= TERRAIN_CELL_MASK;
            TerrainCell *cell = nullptr;
            // An object that is not attached has no cell word, and each of its points is then
            // treated as having no cell.
            if (obj->terrainLinks[TERRAIN_LINK_CELL] != 0)
                cell = wx == 0 && wz == 0 ? TerrainLinkCell(obj, TERRAIN_LINK_OWN)
                                          : GetTerrainCellPtr(obj->gridCellX + wx, obj->gridCellZ + wz);
            int64_t ground = 0;
            bool measured = true;
            if (!cell) {
                ground = CONTACT_NO_CELL_GROUND;
                obj->Flags4 |= FLAGS4_OVER_WATER;  // no land is known there
                // Over unknown land, an object already on the ground, or one whose contact word is
                // 0, gets a clearance of 0 rather than one measured from the substitute height.
                if ((obj->Flags2 & FLAGS2_ON_GROUND) || obj->contactWord == 0) {
                    c = 0;
                    measured = false;
                }
            } else {
                const int32_t terrain = GetCellGroundHeight(cell, (int32_t)px, (int32_t)pz);
                // Taken right after the height query, so the calls below cannot change the answer
                // used for this point.
                const bool quad = GroundQueryState.quad != nullptr;
                int32_t patch = 0;
                if (AirfieldPatchHeight(cell, (int32_t)px, (int32_t)pz, &patch)) {
                    // The higher surface carries the point, so terrain that pokes through a patch
                    // still counts.
                    ground = patch > terrain ? patch : terrain;
                } else {
                    ground = terrain;
                    if (quad && CheckGroundColour()) obj->Flags4 |= FLAGS4_OVER_WATER;
                    if (category == OBJCAT_SHIP && !(obj->Flags4 & FLAGS4_ON_SURFACE_POLYGON) &&
                        !(obj->Flags7 & FLAGS7_DECK_RIDING) && quad) {
                        r.surface = CONTACT_SURFACE_MARKED;
                        GroundContactFrame.markedSurface = 1;
                        obj->Flags4 |= FLAGS4_OVER_WATER;
                        // Lowering the ground raises the clearance by the same amount: a point at
                        // 100 over ground at 90 has 10, and 10 + CONTACT_GEAR_LOWERING after this
                        // line.
                        if (obj->parts[0].state & 1) ground -= CONTACT_GEAR_LOWERING;
                    }
                    if (special) {
                        r.surface = CONTACT_SURFACE_MARKED;
                        if (obj->Flags0 & FLAGS0_LARGE) ground = CONTACT_SPECIAL_GROUND;
                        // The count runs over all points of this query, and only plane points add
                        // to it.
                        if ((r.contactFlags & CONTACT_ENTRY_PLANE) &&
                            ++GroundContactFrame.specialHits > CONTACT_SPECIAL_HITS_MAX)
                            DebugTrap();
                    }
                }
            }
            if (measured) {
                if (category == OBJCAT_SHIP && (obj->Flags0 & FLAGS0_TERRAIN_LOOKAHEAD) && special &&
                    ground >= -CONTACT_NEAR_GROUND_RESET && ground <= CONTACT_NEAR_GROUND_RESET) {
                    obj->contactWord = 0;
                    obj->Flags0 &= (uint8_t)~FLAGS0_AI_PILOTED;
                }
                // Altitude plus the point's own height minus the ground: an altitude of 1000, a
                // point 30 below the origin and ground at 980 give -10, ten units under the
                // surface.
                c = Sat((int64_t)obj->altitude + sy - ground);
                // A ship beyond the known land is held at the surface. The flag set here also
                // sends its later points without a cell through the unmeasured branch above.
                if (category == OBJCAT_SHIP && !cell && !special) {
                    obj->Flags2 |= FLAGS2_ON_GROUND;
                    c = 0;
                }
            }
        }
        r.clearance = c;
        r.state = Classify(c, r.state, t1, t2);
        // A deep point raises the crash flag whenever strikes are armed, even if crashes are
        // disabled. The test after it obeys crashDisable but needs a crash point that is merely
        // below the surface. States are ordered by height, so "less than touching" means below or
        // deep.
        if (r.state == CONTACT_STATE_DEEP && GroundContactFrame.strikeArmed) CrashFlagSet();
        if (r.state < CONTACT_STATE_TOUCHING && !g_simScene.crashDisable && (r.contactFlags & CONTACT_ENTRY_CRASH))
            CrashFlagSet();
        if ((r.contactFlags & CONTACT_ENTRY_CRASH) && r.state <= CONTACT_STATE_TOUCHING) hull++;
        r.flags |= CONTACT_MEASURED;
        ContactRecordPut(obj, i, r);
        count++;
    }
    // The number of tested points, not the length of the list. CalcContactPlane chooses its method
    // by this number.
    obj->modelPointCount = count;
    obj->hullContactCount = (uint8_t)hull;
    return 1;
}

// ---- The contact plane ------------------------------------------------------------------------------

void CalcUpNormal(const float p0[3], const float p1[3], const float p2[3], float n[3])
{
    const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    n[0] = a[1] * b[2] - a[2] * b[1];
    n[1] = a[2] * b[0] - a[0] * b[2];
    n[2] = a[0] * b[1] - a[1] * b[0];
    // The cross product's sign depends on the order of the points. For (0,0,0), (1,0,0), (0,0,1)
    // it is (0,-1,0), which is flipped to (0,1,0), so callers may pass points in any order. Points
    // on one line give a zero vector, which is not divided.
    if (n[1] < 0.0f)
        for (int i = 0; i < 3; i++) n[i] = -n[i];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; i++) n[i] /= length;
}

static void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; i++) out[i] /= length;
}

static int32_t Lift(int32_t clearance) { return clearance >= CONTACT_AIRBORNE_LIFT ? clearance : 0; }

// Picks up to three measured points and reports how deep the lowest has sunk and how the ground
// leans against the plane through them. The outputs are zeroed first, so they are valid on every
// return. A result of 1 means no plane was formed; 0 also covers an object resting without
// sinking.
int CalcContactPlane(MOBJ *obj, int32_t *depth, int32_t *pitch, int32_t *roll)
{
    *depth = *pitch = *roll = 0;
    if (!obj || obj->modelPointCount < 1) return 1;
    const int32_t n = obj->modelPointCount;
    int32_t chosen[3], used = 0;
    ContactRecord rec[CONTACT_RECORDS];
    for (int32_t i = 0; i < CONTACT_RECORDS; i++) rec[i] = ContactRecordGet(obj, i);
    if (n < 4) {
        // The records in order, without sorting.
        for (int32_t i = 0; i < CONTACT_RECORDS && used < 3; i++)
            if (rec[i].flags & CONTACT_MEASURED) chosen[used++] = i;
    } else {
        int32_t keys[CONTACT_RECORDS], payloads[CONTACT_RECORDS], sorted[CONTACT_RECORDS], k = 0;
        for (int32_t i = 0; i < CONTACT_RECORDS; i++) {
            // With four or more measured points only plane points compete, so fewer than three may
            // remain even here.
            if (!(rec[i].flags & CONTACT_MEASURED) || !(rec[i].contactFlags & CONTACT_ENTRY_PLANE)) continue;
            rec[i].flags &= (uint8_t)~CONTACT_CHOSEN;
            // A key of 0x80000000 would read as used: the lowest clearance is one above it.
            keys[k] = rec[i].clearance == INT32_MIN ? INT32_MIN + 1 : rec[i].clearance;
            payloads[k++] = i;
        }
        // The payloads are record numbers, so sorting by clearance yields the records nearest to
        // or deepest in the ground. Clearances 5, -20, 3, -7 select records 1, 3 and 2, and the
        // depth becomes 20.
        if (k > 0) SortByKeyAscending(keys, payloads, k, sorted);
        for (int32_t j = 0; j < k && j < 3; j++) chosen[used++] = sorted[j];
    }
    int32_t lowest = INT32_MAX;
    for (int32_t j = 0; j < used; j++)
        if (rec[chosen[j]].clearance < lowest) lowest = rec[chosen[j]].clearance;
    // The flags are changed in local copies, so each exit after the selection has to write them
    // back.
    const auto store = [&] {
        for (int32_t i = 0; i < CONTACT_RECORDS; i++) ContactRecordPut(obj, i, rec[i]);
    };
    if (used == 0 || lowest >= 0) {
        store();
        return ObjectCategoryOf(obj) != OBJCAT_SHIP && used > 0 && lowest >= CONTACT_AIRBORNE_LIFT ? 1 : 0;
    }
    *depth = -lowest;
    if (used < 3) {
        store();
        return 1;
    }
    float p[3][3], g[3][3];
    for (int32_t j = 0; j < 3; j++) {
        ContactRecord &r = rec[chosen[j]];
        r.flags |= CONTACT_CHOSEN;
        // Coordinates count from the corner of the object's own cell and are not wrapped for
        // points beyond its edge. All three points thus share one origin, and the floats stay
        // small enough to keep their precision.
        p[j][0] = (float)EastWestUnscaled(Scaled(r.x, obj->sizeClass)) + (float)(obj->positionX & TERRAIN_CELL_MASK);
        p[j][1] = (float)(Scaled(r.y, obj->sizeClass) + obj->altitude - Lift(r.clearance));
        p[j][2] = (float)Scaled(r.z, obj->sizeClass) + (float)(obj->positionZ & TERRAIN_CELL_MASK);
        g[j][0] = p[j][0];
        g[j][1] = p[j][1] - (float)r.clearance;
        g[j][2] = p[j][2];
    }
    store();
    float n1[3], n2[3], a[3], b[3];
    CalcUpNormal(p[0], p[1], p[2], n1);
    CalcUpNormal(g[0], g[1], g[2], n2);
    const int32_t *m = obj->orientation;
    // The first and third columns of the orientation are the object's own x and z axes in world
    // space, scaled from 2.14 to 1.0.
    const float x[3] = {m[0] / 16384.0f, m[3] / 16384.0f, m[6] / 16384.0f};
    const float z[3] = {m[2] / 16384.0f, m[5] / 16384.0f, m[8] / 16384.0f};
    // Each cross product lies in the plane of the contact points, so its dot product with the
    // ground normal is 0 when both planes are parallel. A lean of 0.05 radians along it gives
    // about 50, as the results are in thousandths.
    Cross(n1, x, a);
    Cross(n1, z, b);
    *pitch = (int32_t)std::lround(-(a[0] * n2[0] + a[1] * n2[1] + a[2] * n2[2]) * 1000.0f);
    *roll = (int32_t)std::lround((b[0] * n2[0] + b[1] * n2[1] + b[2] * n2[2]) * 1000.0f);
    return 0;
}

// ---- The eye ----------------------------------------------------------------------------------

void EyeGroundClamp(void)
{
    // The flags describe this call alone; a collision or clamp from the previous frame must not
    // carry over.
    EyeGroundFlags = EyeGroundFlagsRec{};
    const int32_t column = g_viewParams.eyeColumnX, row = g_viewParams.eyeColumnZ;
    MOBJ &camera = CollisionCameraObject;
    RegionRecord *region = nullptr;
    TerrainCell *cell = nullptr;
    if (FindLoadedRegion(column, row, &region, nullptr, nullptr)) cell = GetTerrainCellPtr(column, row);
    if (!cell) {
        // With no ground under the eye the camera object is unlinked too, so no stale cell is read
        // through it, and the height counts from altitude zero.
        for (uint32_t &w : camera.terrainLinks) w = 0;
        EyeGround.region = nullptr;
        EyeGround.cell = nullptr;
        EyeHeightAboveGround = g_viewCore.eyeAltitude;
        EyeGround.heightClamped = EyeHeightAboveGround > 0 ? EyeHeightAboveGround : 0;
    } else {
        EyeGround.region = region;
        EyeGround.cell = cell;
        const int32_t ground = GetCellGroundHeight(cell, -g_viewParams.eyeCellOffsetX, -g_viewParams.eyeCellOffsetZ);
        // Taken before the eye is pushed up below, so it can be negative; heightClamped is the
        // same height held at zero or more.
        EyeHeightAboveGround = Sat((int64_t)g_viewCore.eyeAltitude - ground);
        EyeGround.heightClamped = EyeHeightAboveGround > 0 ? EyeHeightAboveGround : 0;

        // The camera's pseudo object stands at the eye, on the eye's cell.
        camera.positionX = (uint32_t)g_viewCore.eyeEwOffset;
        camera.altitude = g_viewCore.eyeAltitude;
        camera.positionZ = (uint32_t)g_viewCore.eyeNsOffset;
        camera.zoneX = g_viewCore.eyeEwZone;
        camera.zoneZ = g_viewCore.eyeNsZone;
        camera.gridCellX = (uint16_t)column;
        camera.gridCellZ = (uint16_t)row;
        camera.worldX = g_viewParams.eyeGlobalX;
        camera.worldZ = g_viewParams.eyeGlobalZ;
        camera.worldAltitude = camera.altitude >> 8;
        // The position, zone and cell must be in place before this call and before
        // SetObjectOnTerrain, which reads the cell and position to find the ground.
        ObjectUpdateWorldCoords(&camera);
        g_viewCore.cameraPointWorldX = camera.worldX;
        g_viewCore.cameraPointWorldZ = camera.worldZ;
        SetObjectOnTerrain(&camera);
        // The collision scan matters only for an outside view that is neither the map nor the pod
        // view, and it runs last because the tests before it are cheaper.
        if (CameraSelectors.outsideView != 0 && !MapViewFlags.mapView && g_viewState.podViewMode == 0 &&
            CollisionScanCamera()) {
            EyeGroundFlags.collided = 1;
            CameraLatches.collision = 1;
            CameraLatches.release = 0;
            // Each call with a collision moves the orbit's elevation target by 13 steps of a
            // 28800-step circle. A target of 5 becomes -8 and wraps to 28792, since the field is
            // unsigned.
            int32_t e = (int32_t)CameraOrbit.cameraElevationTarget - 13;
            if (e < 0) e += 28800;
            CameraOrbit.cameraElevationTarget = (uint16_t)e;
        }
        const int64_t floor = (int64_t)ground + EYE_GROUND_CLEARANCE;
        if (EyeGroundFlags.collided || camera.altitude <= floor) {
            if (camera.altitude <= floor) {
                camera.altitude = Sat(floor);
                if (CameraSelectors.outsideView != 0) CameraPointRecord.altitude = camera.altitude;
            }
            // The eye's altitude and its two negated copies must change together, or the view
            // would be drawn from a different height than the one tested.
            g_viewCore.eyeAltitude = camera.altitude;
            g_viewParams.eyeNegAltitude = Sat(-(int64_t)camera.altitude);
            g_viewParams.eyeNegAltitude8 = g_viewParams.eyeNegAltitude >> 8;
            EyeGroundFlags.clamped = 1;
        }
    }
    const int32_t h = g_viewCore.eyeAltitude;
    // Uses the altitude after the clamp: 0 below the cloud base, 1 from the base up to the top, 2
    // from the top upwards.
    EyeGround.layerBand = h < CloudBase ? 0 : h < CloudTop ? 1 : 2;
    // Must come last, because it replaces the heights found by either branch above.
    if (EyeGround.mapHoldsHeight) EyeHeightAboveGround = EyeGround.heightClamped = EyeGround.mapFixedHeight;
}

void TerrainUnderEyeStep(void) { EyeGroundClamp(); }

int EyeLayerBand(void) { return EyeGround.layerBand; }

static int32_t Round16384(float v) { return (int32_t)std::lround(v * 16384.0f); }

// Casts a ray from the camera object along the third column of the unzoomed view matrix. The
// camera object takes its position from EyeGroundClamp, so that step has to run first.
int PickSceneryFromEye(MOBJ *marker)
{
    const float *e = g_viewParams.viewMatrixFUnzoomed.e;
    const int32_t direction[3] = {Round16384(e[2]), Round16384(e[6]), Round16384(e[10])};
    return ObjectSegmentHit(&CollisionCameraObject, direction, marker, nullptr);
}

int IsSunOccluded(void)
{
    const float *d = g_sceneLightVector.dir;
    // The light vector is reversed, so the ray runs from the eye against the direction of the
    // light.
    const int32_t direction[3] = {Round16384(-d[0]), Round16384(-d[1]), Round16384(-d[2])};
    int32_t distance = 0;
    return ObjectSegmentHit(&CollisionCameraObject, direction, nullptr, &distance) == 0 && distance >= 0 ? 1 : 0;
}

// ---- Shadow axis ------------------------------------------------------------------------------

void SelectShadowAxis(void)
{
    // The fixed light points almost straight down. Its y component is the largest, so it selects
    // axis 1 and is stored as (-16384, 256, 0).
    int32_t d[3] = {256, -16384, 0};
    if (!ShadowAxis.fixedLight) {
        const Vec3i &sun = g_sunMoon.sunDirectionCapped;
        d[0] = sun.x, d[1] = sun.y, d[2] = sun.z;
    }
    // Magnitudes are taken in 64 bits because negating the lowest 32-bit value would overflow.
    const int64_t ax = d[0] < 0 ? -(int64_t)d[0] : d[0];
    const int64_t ay = d[1] < 0 ? -(int64_t)d[1] : d[1];
    const int64_t az = d[2] < 0 ? -(int64_t)d[2] : d[2];
    int32_t *out = ShadowAxis.direction;
    // The largest component is swapped into the first place, whatever its sign, and axis records
    // which swap was made so that a reader can undo it. On a tie x wins over y, and y over z.
    if (ax >= ay && ax >= az) {
        ShadowAxis.axis = 2;
        out[0] = d[0], out[1] = d[1], out[2] = d[2];
    } else if (ay >= az) {
        ShadowAxis.axis = 1;
        out[0] = d[1], out[1] = d[0], out[2] = d[2];
    } else {
        ShadowAxis.axis = 0;
        out[0] = d[2], out[1] = d[1], out[2] = d[0];
    }
}
