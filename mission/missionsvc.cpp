// Mission-object services around the interpreter: the binding of the image's scenery records
// to the scenery objects of the loaded regions and the hit damage on their states, explosions
// and fires at mission objects, scenery objects and map points, the blast on record-only
// objects and the navigation points they reach, the nearest mission object, the view's walk
// through the mission objects, the pseudo object through which the camera views a
// record-only object, the re-placing of record-only objects and the editor's write-back into
// the untouched copy of the mission file. Owns the pseudo object, the blast memory, the view
// filters and the reached flag.
#include <cstdlib>
#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "mission/scriptcmd.h"
#include "render/effects.h"
#include "render/modelslot.h"
#include "sim/collresp.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/simworld.h"
#include "world/editenv.h"
#include "world/modellib.h"
#include "world/scenerysearch.h"
#include "world/sceneryobj.h"
#include "world/worlddata.h"

MissionViewFilterRec MissionViewFilter;
uint8_t MissionNavPointReachedFlag;

static MOBJ s_pseudoObject;
static MissionObjectRecord *s_blastLastHit;

namespace {

constexpr uint32_t kTempObjectType = 0x100;     // what the fire check takes a burning place for
constexpr uint32_t kPseudoObjectType = 0x500;   // category 5
constexpr uint8_t kNavReachedBit = 0x04;
constexpr uint8_t kNavKindReachedBy = 1;
constexpr int32_t kNavReachLimit = 0x7FFF;
constexpr int32_t kGridCellsPerZone = 360;
constexpr int16_t kIdentity16 = 0x4000;
// The type variable's file bits: the model is found by id (bit 30), the id has bit 29.
constexpr uint32_t kFileModelById = 0x40000000, kFileBit29 = 0x20000000;
// The SETPOS altitude's above-ground flag in the file (bit 30) and in units (bit 31).
constexpr uint32_t kFileAglBit = 0x40000000, kUnitsAglBit = 0x80000000;
constexpr int32_t kHeadingUnitsPerDegree = 80;

// The approximate planar distance of two global points, halved from the doubled form. Global
// coordinates stay below 16 zones, so the differences fit.
int64_t PlanarDistance(int32_t x0, int32_t z0, int32_t x1, int32_t z1)
{
    return ApproxDistance2D(x1 - x0, z1 - z0) / 2;
}

// A cleared object at a zone position, its world coordinates and grid cells built.
void TempObjectAt(MOBJ *t, uint32_t fracX, int32_t altitude, uint32_t fracZ, uint8_t zoneX, uint8_t zoneZ)
{
    std::memset(t, 0, sizeof *t);
    t->positionX = fracX;
    t->altitude = altitude;
    t->positionZ = fracZ;
    t->zoneX = zoneX;
    t->zoneZ = zoneZ;
    t->worldX = ZoneToWorld((int32_t)fracX, zoneX);
    t->worldZ = ZoneToWorld((int32_t)fracZ, zoneZ);
    t->worldAltitude = altitude >> 8;
    t->gridCellX = (uint16_t)((fracX >> 22) + zoneX * kGridCellsPerZone);
    t->gridCellZ = (uint16_t)((fracZ >> 22) + zoneZ * kGridCellsPerZone);
}

void TempObjectAtRecord(MOBJ *t, const MissionObjectRecord *rec)
{
    TempObjectAt(t, rec->fracX, rec->altitude, rec->fracZ, rec->zoneX, rec->zoneZ);
}

// The object of the table a record names; null for a reference that names none (a gone
// object), which the starters refuse and the commands try again.
MOBJ *TableObjectOf(const MissionObjectRecord *rec)
{
    const int slot = MissionRefSlot(rec->objectRef);
    return slot >= 0 ? SimObjectSlot(slot) : nullptr;
}

bool RecordOnly(const MissionObjectRecord *rec)
{
    return rec->objectRef == MREC_OBJECT_NONE || rec->objectRef == MREC_OBJECT_PLACED;
}

// A fire at a temporary object of the burning-place type: the wreck-mark check starts it.
void TempFire(MOBJ *t)
{
    t->type = kTempObjectType;
    WreckMarkPlace_C(t);
}

// The record of a script-list entry when it is valid; null otherwise.
MissionObjectRecord *ValidRecord(const ScriptListEntry &e)
{
    MissionLookup look = MissionObjectLookup(e.id);
    return look.invalid ? nullptr : look.record;
}

// The script-list entries of the loaded image, at most 1000.
int ScriptEntries(ScriptListEntry *entries)
{
    MissionImageRef img = MissionImage();
    int n = 0;
    while (n < SCRIPT_LIST_MAX && MissionScriptEntryRead(img, n, &entries[n]) == MISSION_ENTRY) n++;
    return n;
}

}  // namespace

// ---- Scenery bindings ----------------------------------------------------------------------------

const SceneryObject *MissionSnBoundObject(uint32_t bound) { return SceneryObjectFromHandle(bound); }

void MissionBindSnObjects(void)
{
    MissionImageRef img = MissionImage();
    if (!MissionSnTableAt(img)) return;
    SnRecord sn{};
    for (int i = 0; MissionSnRecordRead(img, i, &sn) == MISSION_ENTRY; i++) {
        // A handle into a region released since reads as none: the record binds again.
        if (sn.boundObject && SceneryObjectFromHandle(sn.boundObject)) continue;
        int32_t x, z;
        if (sn.latitude == 0 && sn.longitude == 0) {
            x = ZoneToWorld(g_viewCore.eyeEwOffset, g_viewCore.eyeEwZone);
            z = ZoneToWorld(g_viewCore.eyeNsOffset, g_viewCore.eyeNsZone);
        } else {
            if (!LatitudeMasInRange(sn.latitude) || !LongitudeMasInRange(sn.longitude)) {
                DebugTrap();
                continue;
            }
            const ZoneOffset zz = LatitudeToZone(sn.latitude), zx = LongitudeToZone(sn.longitude);
            x = ZoneToWorld(zx.offset, zx.zone);
            z = ZoneToWorld(zz.offset, zz.zone);
        }
        const SceneryObject *found = SceneryNearestObject(x, z, sn.key);
        sn.boundObject = found ? SceneryObjectHandle(found) : 0;
        if (found && sn.boundObject) sn.state = (int8_t)found->state[0];
        MissionSnRecordPut(img, i, sn);
    }
}

void MissionSnAddState(SceneryObject *object, int value)
{
    if (!object) return;
    MissionImageRef img = MissionImage();
    if (!MissionSnTableAt(img)) return;
    SnRecord sn{};
    for (int i = 0; MissionSnRecordRead(img, i, &sn) == MISSION_ENTRY; i++) {
        if (sn.key != object->typeCode) continue;
        // A record bound to another object of the same kind keeps its state.
        const bool bound = sn.boundObject && SceneryObjectFromHandle(sn.boundObject) == object;
        if (!bound && !(sn.latitude == 0 && sn.longitude == 0)) continue;
        sn.state += value;
        MissionSnRecordPut(img, i, sn);
        return;
    }
}

// ---- Explosions and fires --------------------------------------------------------------------------

bool MissionObjectExplode(MissionObjectRecord *rec)
{
    if (!rec) return false;
    if (!RecordOnly(rec)) {
        MOBJ *obj = TableObjectOf(rec);
        if (!obj) return false;
        ParticleStartGroundExplosion(obj, nullptr);
        return true;
    }
    MOBJ t;
    TempObjectAtRecord(&t, rec);
    t.Flags10 |= FLAGS10_WRECK_MARK;
    ParticleStartGroundExplosion(&t, nullptr);
    return true;
}

bool MissionObjectStartFire(MissionObjectRecord *rec)
{
    if (!rec) return false;
    if (!RecordOnly(rec)) {
        MOBJ *obj = TableObjectOf(rec);
        if (!obj) return false;
        WreckMarkPlace_C(obj);
        return true;
    }
    MOBJ t;
    TempObjectAtRecord(&t, rec);
    t.Flags10 |= FLAGS10_WRECK_MARK;
    TempFire(&t);
    return true;
}

bool SnObjectStartFire(uint32_t boundObject)
{
    const SceneryObject *o = SceneryObjectFromHandle(boundObject);
    if (!o || !(o->flags & SCENERY_FULL_OFFSETS)) return false;
    uint32_t fx, fz;
    uint8_t zx, zz;
    SceneryObjectZonePosition(o, &fx, &fz, &zx, &zz);
    MOBJ t;
    TempObjectAt(&t, fx, o->altitude, fz, zx, zz);
    TempFire(&t);
    return true;
}

bool PositionStartFire(int32_t latitude, int32_t longitude)
{
    if (latitude == 0 && longitude == 0) return false;
    if (!LatitudeMasInRange(latitude) || !LongitudeMasInRange(longitude)) return false;
    const ZoneOffset z = LatitudeToZone(latitude), x = LongitudeToZone(longitude);
    const float *plane = nullptr;
    const int32_t ground = g_simWorldOps.GetGroundHeight(x.offset, z.offset, x.zone, z.zone, &plane);
    if (!plane) return false;
    MOBJ t;
    TempObjectAt(&t, (uint32_t)x.offset, ground, (uint32_t)z.offset, x.zone, z.zone);
    TempFire(&t);
    return true;
}

// ---- Blasts and reached navigation points ------------------------------------------------------

void MissionBlastMemoryClear(void) { s_blastLastHit = nullptr; }

void MissionRecordOnlyBlast(MOBJ *obj, int32_t range)
{
    if (!obj) return;
    static ScriptListEntry entries[SCRIPT_LIST_MAX];
    const int n = ScriptEntries(entries);
    for (int i = 0; i < n; i++) {
        MissionObjectRecord *rec = ValidRecord(entries[i]);
        if (!rec || rec->objectRef != MREC_OBJECT_PLACED || rec == s_blastLastHit) continue;
        if (PlanarDistance(obj->worldX, obj->worldZ, rec->worldX, rec->worldZ) > range) continue;
        s_blastLastHit = rec;
        // The weapon-hit damage with this record as the hit's ground target.
        CollRespScratchRec saved = CollResp;
        CollResp.target = rec;
        CollResp.scenery = nullptr;
        TargetDamageAdd(obj);
        CollResp = saved;
        if (rec->flags & MREC_F_DESTROYED) MissionNavPointsReached(rec);
    }
}

void MissionNavPointsReached(MissionObjectRecord *rec)
{
    if (!rec) return;
    MissionImageRef img = MissionImage();
    if (!MissionNavTableAt(img)) return;
    NavPointRecord p{};
    for (int i = 0; MissionNavPointRead(img, i, &p) == MISSION_ENTRY; i++) {
        if (p.kind != kNavKindReachedBy) continue;
        bool reached = false;
        if (p.reference == NAV_REF_FIXED) {
            const int64_t dx = std::llabs((int64_t)rec->worldX - ZoneToWorld(p.b, p.zoneX));
            const int64_t dz = std::llabs((int64_t)rec->worldZ - ZoneToWorld(p.a, p.zoneZ));
            reached = dx <= p.radius && dz <= p.radius && dx <= kNavReachLimit && dz <= kNavReachLimit;
        } else if (!(p.reference & NAV_REF_SCENERY)) {
            reached = p.reference == (uint16_t)rec->id;
        }
        if (!reached) continue;
        p.flags |= kNavReachedBit;
        MissionNavPointPut(img, i, p);
        MissionNavPointReachedFlag = 1;
    }
}

// ---- The nearest mission object ------------------------------------------------------------------

MissionNearest MissionObjectNearest(int32_t x, int32_t z, int32_t range)
{
    MissionNearest best{nullptr, x, 0, z};
    int64_t bestDistance = 0;
    static ScriptListEntry entries[SCRIPT_LIST_MAX];
    const int n = ScriptEntries(entries);
    for (int i = 0; i < n; i++) {
        MissionObjectRecord *rec = ValidRecord(entries[i]);
        if (!rec) continue;
        int32_t cx, cz;
        if (rec->objectRef == MREC_OBJECT_PLACED) {
            cx = rec->worldX, cz = rec->worldZ;
        } else {
            const int slot = MissionRefSlot(rec->objectRef);
            const MOBJ *obj = slot >= 0 ? SimObjectSlot(slot) : nullptr;
            if (!obj) continue;
            // Ships at sea, and objects on the ground that do not ride a deck.
            const bool ship = ObjectCategoryOf(obj) == OBJCAT_SHIP;
            const bool ground = ObjectOnGround(obj) && !(obj->Flags7 & FLAGS7_DECK_RIDING);
            if (!ship && !ground) continue;
            cx = obj->worldX, cz = obj->worldZ;
        }
        const int64_t d = PlanarDistance(x, z, cx, cz);
        if (d > range || (best.record && d > bestDistance)) continue;
        best = MissionNearest{rec, cx, rec->origin[1] >> 8, cz};
        bestDistance = d;
    }
    return best;
}

MissionObjectRecord *MissionObjectNearestRecord(int32_t x, int32_t z, int32_t range)
{
    return MissionObjectNearest(x, z, range).record;
}

// ---- The view's walk -----------------------------------------------------------------------------

// Whether the walk stops at the record.
static bool ViewAccepts(const MissionObjectRecord *rec)
{
    if (rec->varType == 0) return false;
    if (RecordOnly(rec)) return MissionViewFilter.includeRecordOnly && MissionViewFilter.filter != 1;
    const int slot = MissionRefSlot(rec->objectRef);
    const MOBJ *obj = slot >= 0 ? SimObjectSlot(slot) : nullptr;
    return obj && (obj->Flags0 & FLAGS0_ACTIVE) && MissionViewFilter.filter != 2;
}

MissionObjectRecord *MissionNextViewObject(int32_t currentId, int direction)
{
    static ScriptListEntry entries[SCRIPT_LIST_MAX];
    const int n = ScriptEntries(entries);
    int at = -1;
    for (int i = 0; i < n && at < 0; i++)
        if (entries[i].id == currentId) at = i;
    if (at < 0) return nullptr;
    if (direction == 0) {
        MissionObjectRecord *rec = ValidRecord(entries[at]);
        if (!rec) return nullptr;
        if (MissionRefSlot(rec->objectRef) >= 0) return rec;
        const bool other = rec->objectRef == MREC_OBJECT_PLACED || rec->objectRef == MREC_OBJECT_GONE;
        return MissionViewFilter.includeRecordOnly && other ? rec : nullptr;
    }
    const int step = direction > 0 ? 1 : -1;
    int wraps = 0;
    for (int i = at;;) {
        i += step;
        if (i >= n || i < 0) {
            if (++wraps >= 2) return nullptr;
            i = step > 0 ? 0 : n - 1;
        }
        MissionObjectRecord *rec = ValidRecord(entries[i]);
        if (rec && ViewAccepts(rec)) return rec;
    }
}

// ---- The pseudo object ---------------------------------------------------------------------------

MOBJ *MissionPseudoObject(void) { return &s_pseudoObject; }

void PseudoObjectSetup(MissionObjectRecord *rec)
{
    const int index = MissionRecordIndex(rec);
    if (index < 0) return;
    MOBJ *p = &s_pseudoObject;
    p->Flags0 |= FLAGS0_ACTIVE;
    p->target = TARGET_NONE;
    p->type = kPseudoObjectType;
    p->missionRecordHandle = (uint32_t)index + 1;
    ObjectSetOrientation(p, 0, 0, 0);
    for (int k = 0; k < 9; k++) {
        p->orientation[k] = k % 4 == 0 ? kIdentity16 : 0;
        p->orientation16[k] = k % 4 == 0 ? kIdentity16 : 0;
    }
    uint8_t *model = nullptr;
    if ((rec->flags & MREC_F_SLOT_VALID) && rec->modelSlot < MODEL_SLOTS)
        model = ModelSlotTable.slots[rec->modelSlot].variants[0].model;
    p->modelHandle = model ? ModelHandleOf(model) : 0;
    p->positionX = rec->fracX;
    p->altitude = rec->altitude;
    p->positionZ = rec->fracZ;
    p->zoneX = rec->zoneX;
    p->zoneZ = rec->zoneZ;
    ObjectUpdateWorldCoords(p);
    g_simWorldOps.SetObjectOnTerrain(p);
}

void MissionPseudoObjectRefresh(void)
{
    MOBJ *p = &s_pseudoObject;
    if (g_viewCore.viewedObject != p || !(p->Flags0 & FLAGS0_ACTIVE)) return;
    MissionObjectRecord *rec = MissionRecord((int)p->missionRecordHandle - 1);
    if (rec && !(rec->invalid & MREC_INVALID_BIT)) PseudoObjectSetup(rec);
}

// ---- Re-placing and the write-back ---------------------------------------------------------------

// Runs the record's placing command again without listing it or advancing its script.
static void PlaceAgain(MissionObjectRecord *rec, ScriptListEntry *entry)
{
    ScriptCommand cmd;
    if (!rec->placedBy || ScriptCommandRead(MissionImage(), rec->placedBy, &cmd) != SCRIPT_CMD_OK ||
        cmd.opcode != OP_SETPOS)
        return;
    ScriptSetPosNoAdvance(cmd, rec, entry);
}

void MissionPlaceObject(void)
{
    static ScriptListEntry entries[SCRIPT_LIST_MAX];
    const int n = ScriptEntries(entries);
    for (int i = 0; i < n; i++)
        if (MissionObjectRecord *rec = ValidRecord(entries[i])) PlaceAgain(rec, &entries[i]);
}

void MissionObjectPosFromScript(MissionObjectRecord *rec)
{
    if (rec) PlaceAgain(rec, nullptr);
}

// Altitude units as whole feet, rounded to the nearest, so that feet the command gave come back
// unchanged (the plain conversion truncates and loses a foot on the way back).
static int32_t UnitsToFeetRounded(int32_t units)
{
    constexpr int64_t kUnitsPerFoot256 = 47042;
    return (int32_t)(((int64_t)units * 256 + kUnitsPerFoot256 / 2) / kUnitsPerFoot256);
}

// The record's position as a placing command's latitude and longitude (thousandths of an
// arc-second, north and east positive), rounded to the nearest.
static int32_t RoundedMas(double v) { return (int32_t)(v < 0 ? v - 0.5 : v + 0.5); }

// Writes the position words of one placing command into an image, when the whole command
// lies inside it.
static void PutPlacing(MissionImageRef img, uint32_t at, int32_t lat, int32_t lon, int32_t alt, uint16_t heading)
{
    if (!MissionImageFits(img, at, SETPOS_COMMAND_BYTES)) {
        DebugTrap();
        return;
    }
    MissionImagePutU32(img, at + SETPOS_LATITUDE_AT, (uint32_t)lat);
    MissionImagePutU32(img, at + SETPOS_LONGITUDE_AT, (uint32_t)lon);
    MissionImagePutU32(img, at + SETPOS_ALTITUDE_AT, (uint32_t)alt);
    MissionImagePutU16(img, at + SETPOS_HEADING_AT, heading);
}

void MissionWriteBackObject(void)
{
    const WorldDataFilesRec &f = WorldDataFiles;
    if (!f.missionSnapshot || f.missionSnapshotSize <= 0) return;
    const MissionImageRef copy{f.missionSnapshot, (uint32_t)f.missionSnapshotSize};
    MissionImageRef img = MissionImage();
    static ScriptListEntry entries[SCRIPT_LIST_MAX];
    const int n = ScriptEntries(entries);
    for (int i = 0; i < n; i++) {
        MissionObjectRecord *rec = ValidRecord(entries[i]);
        if (!rec || !rec->placedBy) continue;
        // The type variable of a record-only object, with the two id bits its flags keep.
        int16_t opcode = 0;
        uint16_t offset = 0;
        uint32_t type = 0;
        if (RecordOnly(rec) && MissionImageI16(copy, rec->scriptStart, &opcode) && opcode == OP_OBJVAR &&
            MissionImageU16(copy, rec->scriptStart + 4, &offset) && offset == MREC_FIRST_VARIABLE &&
            MissionImageU32(copy, rec->scriptStart + MISSION_OBJECT_WORD_AT, &type)) {
            type &= ~(kFileModelById | kFileBit29);
            if (rec->flags & MREC_F_MODEL_BY_ID) type |= kFileModelById;
            if (!(rec->flags & MREC_F_NO_BIT29)) type |= kFileBit29;
            MissionImagePutU32(copy, rec->scriptStart + MISSION_OBJECT_WORD_AT, type);
        }
        double lat = 0, lon = 0;
        ZoneToLatitudeD(rec->zoneZ, (int32_t)rec->fracZ, &lat);
        ZoneToLongitudeD(rec->zoneX, (int32_t)rec->fracX, &lon);
        const uint32_t requested = (uint32_t)rec->requestedAltitude;
        int32_t feet = UnitsToFeetRounded((int32_t)(requested & ~kUnitsAglBit));
        if (requested & kUnitsAglBit) feet = (int32_t)((uint32_t)feet | kFileAglBit);
        const uint16_t heading = (uint16_t)(rec->startHeading / kHeadingUnitsPerDegree);
        // The untouched copy, and the command the override file's save reads its position from.
        PutPlacing(copy, rec->placedBy, RoundedMas(lat), RoundedMas(lon), feet, heading);
        PutPlacing(img, rec->placedBy, RoundedMas(lat), RoundedMas(lon), feet, heading);
    }
}
