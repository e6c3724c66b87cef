// Mission initialisation: turns a freshly loaded mission image into a running mission. Resets
// every mission global, reads the mission data again, creates the player's vehicle and the
// dynamic objects of the script list in the object table, converts the navigation points and
// runs the scripts twice so that every object is placed before the first frame. Also owns the
// player's fuel and store loadout from the header and the free-slot searches that object
// creation shares with the weapons and the network.
#include "mission/mission.h"

#include <cstdio>
#include <cstring>

#include "cockpit/avionics.h"
#include "cockpit/hudsights.h"
#include "cockpit/keycommand.h"
#include "cockpit/overlays.h"
#include "cockpit/panel.h"
#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/flowstate.h"
#include "core/keylatches.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "core/worldpos.h"
#include "gfx/simdrawbytes.h"
#include "mission/missionimage.h"
#include "mission/script.h"
#include "mission/scriptcmd.h"
#include "net/netgame.h"
#include "net/netreplay.h"
#include "render/grounddetail.h"
#include "render/lighting.h"
#include "render/modelformat.h"
#include "render/particles.h"
#include "render/worldrender.h"
#include "sim/camerapoint.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/vehicles.h"
#include "sim/vehicletable.h"
#include "sim/weapons.h"
#include "world/editenv.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/world.h"
#include "world/worlddata.h"

// Builds a running mission from the mission image in one pass, with MissionInit as the entry and
// MissionInitSteps giving the order. The steps share the mission-object records, the object table
// and the image itself, which is rewritten in place as navigation points are converted. The reset
// has to come before object creation, because creation recognises a duplicate id by a record that
// is no longer blank. A step that answers nonzero ends the start, and MissionInit turns that into
// a fatal message and an exit code. A network client takes only the header values and leaves
// before any object is made.
MissionHooks g_missionHooks;
// The hooks are copied, so the caller's struct need not outlive the call. Null installs an empty
// set, which is why a hook is tested before it is called.
void MissionHooksInstall(const MissionHooks *hooks) { g_missionHooks = hooks ? *hooks : MissionHooks{}; }

// The vehicle ids a mission header may name; outside free flight MissionCreatePlayerVehicle
// refuses any other.
const uint32_t PlayerVehicleIds[PLAYER_VEHICLE_IDS] = {0x1C0001, 0x1C0003, 0x1C0004};

struct VehicleTypeIdRow {
    uint16_t vehicleType;
    uint32_t id;
};
// Turns a vehicle type back into its object id. 0x1C000D is missing from PlayerVehicleIds, so a
// mission header cannot ask for it by id.
static const VehicleTypeIdRow VehicleTypeToId[] = {
    {0x210, 0x1C000D}, {0x200, 0x1C0001}, {0x202, 0x1C0003}, {0x203, 0x1C0004},
};

// The two rows with header words 0x1C0 and 0x1C2 are the countermeasures and must stay first,
// since the loops below tell them apart by row index. The other eight cover the store words 0x1AC
// to 0x1BA.
const PlayerStoreRow PlayerStoreLoadout[PLAYER_STORE_ROWS] = {
    {0x1C0, 6001, 6001, 0x170}, {0x1C2, 6002, 6002, 0x174}, {0x1AC, 1001, 1001, 0x150},
    {0x1AE, 2002, 2005, 0x154}, {0x1B0, 2003, 2006, 0x158}, {0x1B2, 2004, 2004, 0x15C},
    {0x1B4, 4001, 2007, 0x160}, {0x1B6, 3001, 3003, 0x164}, {0x1B8, 3002, 3004, 0x168},
    {0x1BA, 3005, 3005, 0x16C},
};
enum : int { LOADOUT_COUNTERMEASURE_ROWS = 2 };

MissionInitCounters g_missionInitCounters;

// Limits the objects made from the script list; the player's vehicle is not counted.
enum : int { DYNAMIC_OBJECTS_MAX = 90 };
// The byte count of the per-category block the mission start clears.
enum : size_t { CATEGORY_BLOCK_BYTES = 32000 };
uint8_t MissionCategoryBlock[CATEGORY_BLOCK_BYTES];

// Copies the word out bytewise, so `at` is a byte offset that needs no alignment. The model must
// not be null and the offset must lie inside it.
static uint32_t ModelWord(const uint8_t *model, int32_t at)
{
    uint32_t v;
    std::memcpy(&v, model + at, sizeof v);
    return v;
}

static bool IsFreeFlight(void) { return FlightKind == 2; }

static void InitFail(void)
{
    FatalMessage("MISSION INITIALIZATION ERROR\n");
    SimExitCode = -1;
}

// ---- Resets --------------------------------------------------------------------------------

// The about sixty mission globals of the other modules that a new mission starts without.
static void MissionGlobalsClear(void)
{
    TargetPodMode = 0;
    KeyModifierLatches = KeyModifierLatchState{};
    KeyShiftPressLatch = 0;
    // Creation claims the carrier only while this is null, so a pointer left from the last mission
    // would keep the new carrier from being recorded.
    CarrierObject = nullptr;
    StatsChangedLatch = 0;
    EndByEventFlag = 0;
    // The object and script-entry limits are counted per mission and start again from 0 here.
    g_missionInitCounters = MissionInitCounters{};
    MissionBlastMemoryClear();
}

void MissionResetGlobals(void)
{
    std::memset(&g_runResultBlock, 0, sizeof g_runResultBlock);
    ObjectTablesClear();
    for (int i = 0; i < MISSION_OBJECT_RECORDS; i++) {
        MissionObjectRecord *rec = MissionRecord(i);
        if (!rec) break;
        std::memset(rec, 0, sizeof *rec);
        // A zeroed record is not yet a blank one: this value says "no object", and
        // CreateScriptEntryObject takes anything else for an id already created.
        rec->objectRef = MREC_OBJECT_NONE;
        rec->delayDeadline = 0;
        rec->resetWord = -1;
    }
    StaticObjectListClear();
    CarrierDeckSpotsClear();
    RoadTrafficClear();
    if (g_missionHooks.MessageLineClear) g_missionHooks.MessageLineClear();
    KeyViewStateFullReset();
    KeySlewModeOff();
    PlayerTargetClear();
    HudSightsReset();
    LightTableClear();
    std::memset(MissionCategoryBlock, 0, sizeof MissionCategoryBlock);
    PanelKeysClear();
    OverlayTextsFlightStart();
    NavPointSelectReset();
    ParticlesFreeAll();
    GroundDetailReset();
    ScriptCkBoundsCacheClear();
    MissionScriptReset();
    MissionAreasClear();
    MissionGlobalsClear();
    // A negative start-view state makes the start view run at the next script pass.
    MissionSystemVar0 = -1;
}

// Adds the network entity tables to the global reset. MissionInitSteps calls MissionResetGlobals
// directly and clears those tables itself once the objects exist.
void MissionReset(void)
{
    NetEntityTablesReset();
    MissionResetGlobals();
}

// Answers 0 on success and 1 on failure; a reload that reports success but leaves an empty image
// is a failure too.
int MissionLoadData(void)
{
    if (ReloadMissionDataFile() != 0) return 1;
    return MissionImage().size > 0 ? 0 : 1;
}

// ---- Ids, slots and object creation ---------------------------------------------------------

int ObjectIdValid(MissionObjectRecord *rec, uint32_t id)
{
    // Answers 0 for a usable id and 1 for a refused one. The flags of an earlier check are dropped
    // first, so a record can be checked again with another id.
    rec->flags |= MREC_F_ID_CHECKED;
    rec->flags &= ~(MREC_F_NO_BIT29 | MREC_F_MODEL_BY_ID);
    // Only an id without bit 29 is examined further: it either selects its model by id or must be
    // a plain number up to OBJID_PLAIN_MAX. With bit 29 set the number is not range-checked.
    if (!(id & OBJID_BIT29)) {
        rec->flags |= MREC_F_NO_BIT29;
        if (id & OBJID_MODEL_BY_ID) rec->flags |= MREC_F_MODEL_BY_ID;
        else if ((id & ~(OBJID_BIT29 | OBJID_MODEL_BY_ID)) > OBJID_PLAIN_MAX) {
            rec->typeIdCopy = 0;
            rec->varType = 0;
            return 1;
        }
    }
    // Both marker bits are stripped from the stored number. For a dynamic object, creation later
    // overwrites typeIdCopy with the full id, while varType keeps the stripped one.
    uint32_t stored = id & ~(OBJID_BIT29 | OBJID_MODEL_BY_ID);
    rec->typeIdCopy = stored;
    rec->varType = stored;
    return 0;
}

static bool SlotFree(const MOBJ *obj)
{
    // The active bit alone is not enough: the mission start clears it on every object until the
    // scripts place them, and without the reference test those slots would be handed out again.
    return !(obj->Flags0 & FLAGS0_ACTIVE) && !ObjectReferencedByMission(obj);
}

// Searches upward from slot 1, because slot 0 is the player's, and passes over slots a network
// entity still refers to. Null means the table is full.
MOBJ *FindFreeDynamicSlot(void)
{
    for (int s = 1; s < OBJECT_TABLE_SLOTS; s++) {
        MOBJ *obj = SimObjectSlot(s);
        if (obj && SlotFree(obj) && !NetEntityRefersTo(obj)) return obj;
    }
    return nullptr;
}

// Searches downward from the last slot. Script-list ships are placed with this, which keeps them
// at the far end from the other objects.
MOBJ *FindFreeDynamicSlotTop(void)
{
    for (int s = OBJECT_TABLE_SLOTS - 1; s >= 1; s--) {
        MOBJ *obj = SimObjectSlot(s);
        if (obj && SlotFree(obj)) return obj;
    }
    return nullptr;
}

// Tries the slots behind `from` first, then falls back to the full search: from slot 5 it looks at
// 6 and up, then starts again at 1. A null `from`, or one outside the table, goes straight to the
// full search.
MOBJ *FindFreeObjectSlotFrom(MOBJ *from)
{
    int start = from ? ObjectSlotOf(from) : -1;
    if (start >= 0)
        for (int s = start + 1; s < OBJECT_TABLE_SLOTS; s++) {
            MOBJ *obj = SimObjectSlot(s);
            if (obj && SlotFree(obj)) return obj;
        }
    return FindFreeDynamicSlot();
}

// Marks each threat entry empty through its distance alone; the other fields of the entry keep
// their old values.
void ResetObjectTrackSlots(MOBJ *obj)
{
    SituationRecord *sit = ObjectSituation(obj);
    if (!sit) return;
    for (SituationThreat &t : sit->threats) t.distance = SITUATION_EMPTY;
}

static void LogIdLines(uint32_t id)
{
    DebugMsgHex(0, 0, "             Object Category  = ", id & OBJID_CATEGORY_MASK);
    DebugMsgHex(0, 0, "             Object Id Number = ", id & 0xE0001FFF);
}

// Range words of the helicopter and ship categories, before the world scale shift.
enum : int32_t { RANGE_WORD_HELICOPTER = 20000, RANGE_WORD_SHIP = 0x682A };
// A model whose size word exceeds this (after the extent bias) is a large object.
enum : int32_t { LARGE_MODEL_SIZE = 150 };

// Answers 1 for a null slot or a missing model. The slot is wiped before the model is looked up,
// so a failed call has already destroyed its former contents but leaves it inactive and not linked
// from the record. `rec` may be null for an object without a mission record.
int MissionCreateDynamicObject_C(MOBJ *obj, MissionObjectRecord *rec, uint32_t type, uint32_t id)
{
    if (!obj) return 1;
    std::memset(obj, 0, sizeof *obj);
    if (rec) rec->typeIdCopy = id;
    obj->type = type;
    obj->modelCode = id;
    // A mission object owns itself: objects of one owner never collide, so a shared 0 would
    // put every mission object in the player's group.
    obj->ownerRef = (uint16_t)std::max(ObjectSlotOf(obj), 0);
    // The model is looked up by id when the id carries the model-by-id bit, otherwise by vehicle
    // type.
    uint8_t *model = FindObjectModel((id & OBJID_MODEL_BY_ID) ? id : type, 0, obj);
    if (!model) {
        FatalMessage("OBJECT MODEL NOT FOUND\n");
        return 1;
    }
    obj->modelHandle = ModelHandleOf(model);
    // A model without control data is only logged and creation goes on. The name stays empty when
    // the id has no vehicle row.
    if (ModelWord(model, MODEL_HDR_CONTROL) == 0) {
        char name[16] = "";
        if (const VehicleRow *row = VehicleRowFind(VehicleTable, id))
            std::snprintf(name, sizeof name, "%.12s", row->name);
        DebugMsgStr(0, 0, "ERROR - DYNAMIC OBJECT MODEL HAS NO CONTROL DATA:  ", name);
        LogIdLines(id);
    }
    obj->sizeClass = (uint8_t)ModelWord(model, MODEL_HDR_SCALE);
    // The first object of type 0x400 becomes the mission's carrier; later ones do not replace it.
    if (type == 0x400 && !CarrierObject) CarrierObject = obj;
    // Other categories keep the range word 0 from the wipe above.
    if (ObjectCategoryOf(obj) == OBJCAT_HELICOPTER) obj->rangeWord = RANGE_WORD_HELICOPTER >> WorldScaleShift;
    else if (ObjectCategoryOf(obj) == OBJCAT_SHIP) obj->rangeWord = RANGE_WORD_SHIP >> WorldScaleShift;
    obj->Flags1 |= FLAGS1_FLYING;
    // The subtraction is signed, so a size word below the bias gives a negative number and not a
    // huge one. A word of bias + 151 makes a large object, bias + 150 does not.
    if ((int32_t)ModelWord(model, MODEL_HDR_RADIUS) - (int32_t)MODEL_EXTENT_BIAS > LARGE_MODEL_SIZE)
        obj->Flags0 |= FLAGS0_LARGE;
    ObjectPartsReset(obj);
    // The map view's heading byte starts unknown; the ejection state starts at none (0).
    obj->mapViewCache[1] = 0xFF;
    obj->ejectionState = 0;
    obj->Flags6 |= FLAGS6_FUEL_CHANGED;
    // Object fuel carries eight fraction bits: a limit of 1000 is stored as 256000.
    obj->fuel = FuelLimitOf((uint16_t)type) << 8;
    obj->selectedWeaponClass = 0;
    obj->radarRangeExponent = 12;
    obj->target = TARGET_NONE;
    if (rec) {
        // Links both ways: the record gets a reference to the slot, the object a handle to the
        // record. The handle is 0 when the record has no index in the table.
        int index = MissionRecordIndex(rec);
        rec->objectRef = MissionRefOfSlot(ObjectSlotOf(obj));
        obj->missionRecordHandle = index >= 0 ? HandleOfIndex(index) : 0;
    }
    obj->Flags0 |= FLAGS0_ACTIVE;
    ObjectWeaponsDefault(obj);
    ResetObjectTrackSlots(obj);
    return 0;
}

void MissionCreateDynamicObject(MOBJ *obj, MissionObjectRecord *rec, uint32_t type, uint32_t id)
{
    (void)MissionCreateDynamicObject_C(obj, rec, type, id);
}

// Writes *id on both paths, 0 for an unknown type, so a caller that does not test the result still
// reads a defined value.
static int MapVehicleTypeToId(uint16_t type, uint32_t *id)
{
    for (const VehicleTypeIdRow &row : VehicleTypeToId)
        if (row.vehicleType == type) {
            *id = row.id;
            return 0;
        }
    DebugTrap();
    *id = 0;
    return 1;
}

// Free flight takes PlayerVehicleType as already set. Any other flight reads the header id, checks
// it against the list, derives the type and stores it in PlayerVehicleType. Both then map the type
// back to an id through VehicleTypeToId, and that id is what the record and the object receive.
int MissionCreatePlayerVehicle(void)
{
    // Entry 0 of the cross tables is set here because the script-list walk skips id 0.
    MissionXrefs.commands[0] = MissionXrefs.maskedWaits[0] = MissionXrefs.swap[0] = 0;
    MissionObjectRecord *rec = MissionRecord(0);
    MOBJ *player = SimObjectSlot(0);
    if (!rec || !player) return 1;
    uint16_t vehicleType = PlayerVehicleType;
    if (!IsFreeFlight()) {
        uint32_t id = 0;
        // If the field cannot be read the id stays 0, which is not in the list, so the mission is
        // refused below.
        MissionImageU32(MissionImage(), MHDR_VEHICLE, &id);
        rec->typeIdCopy = id;
        bool listed = false;
        for (uint32_t v : PlayerVehicleIds) listed = listed || v == id;
        if (!listed) {
            DebugMsgHex(0, 0, "ERROR - UNSUPPORTED PLAYER VEHICLE TYPE:  ", id);
            return 1;
        }
        rec->varType = id;
        uint32_t type;
        if (GetVehicleTypeOfId(id, &type) != 0) return 1;
        vehicleType = (uint16_t)type;
        PlayerVehicleType = vehicleType;
    }
    uint32_t id;
    MapVehicleTypeToId(vehicleType, &id);
    rec->typeIdCopy = id;
    rec->varType = id;
    return MissionCreateDynamicObject_C(player, rec, vehicleType, id);
}

// Creates the object of one script-list entry: 0 done (also for a record without an object or
// a duplicate), 1 the mission fails.
static int CreateScriptEntryObject(const ScriptListEntry &entry)
{
    if (entry.id < 0 || entry.id >= MISSION_OBJECT_RECORDS) {
        // The id indexes the cross tables and the records: an id outside them is refused.
        DebugMsgInt(0, 0, "ERROR - SCRIPT LIST ID OUT OF RANGE: ", entry.id);
        return 1;
    }
    MissionObjectRecord *rec = MissionRecord(entry.id);
    if (!rec) return 1;
    // The id test also catches a repeated entry whose first occurrence made no object and so left
    // objectRef at none.
    if (rec->objectRef != MREC_OBJECT_NONE || rec->id != 0) {
        DebugTrap();  // a duplicate id: created once
        return 0;
    }
    // Each id starts out mapped to itself in all three tables: entry 7 holds 7.
    MissionXrefs.commands[entry.id] = MissionXrefs.maskedWaits[entry.id] = MissionXrefs.swap[entry.id] = entry.id;
    rec->id = entry.id;
    // Kept so that MissionReleasePlayerObject can put the script back to its first command.
    rec->scriptStart = entry.position;

    MissionImageRef img = MissionImage();
    int16_t opcode = 0;
    uint16_t offset = 0;
    uint32_t value = 0;
    // The first command decides whether the entry has an object: it must be OP_OBJVAR with 0xC0 in
    // the word at +4, and the dword at +8 is then the object id. A script that opens with OP_END
    // fails the mission.
    MissionImageI16(img, entry.position, &opcode);
    if (opcode == OP_END) return 1;
    if (opcode != OP_OBJVAR || !MissionImageU16(img, entry.position + 4, &offset) || offset != 0xC0 ||
        !MissionImageU32(img, entry.position + 8, &value))
        return 0;  // no object: a record of the script only
    uint32_t id = value;
    // An id without the dynamic bit is only noted in the record; it takes no slot and does not
    // count toward the limit.
    if (!(id & OBJID_DYNAMIC)) {
        ObjectIdValid(rec, id);
        return 0;
    }
    // The dynamic bit with nothing beside it names no vehicle.
    if (id == OBJID_DYNAMIC) {
        DebugTrap();
        return 1;
    }
    if (!ObjectTypeIdInRange(id)) {
        FatalMessage("DYNAMIC OBJ OUT OF RANGE\n");
        return 1;
    }
    uint32_t type = 0;
    // ObjectIdValid runs first for its effect as well: it fills the record's flags and varType
    // before the type is looked up.
    if (ObjectIdValid(rec, id) != 0 || GetVehicleTypeOfId(id, &type) != 0) {
        DebugMsg(0, 0, "ERROR - DYNAMIC OBJ XREF:\n");
        LogIdLines(id);
        return 1;
    }
    // Bits 8 to 15 of the type are its category, so type 0x400 gives 4.
    MOBJ *slot = ((type >> 8) & 0xFF) == (uint32_t)OBJCAT_SHIP ? FindFreeDynamicSlotTop() : FindFreeDynamicSlot();
    // The count is tested before it is raised: the 90th object passes with the counter at 89, the
    // 91st is refused.
    if (!slot || g_missionInitCounters.dynamicObjects >= DYNAMIC_OBJECTS_MAX) {
        FatalMessage("TOO MANY DYNAMIC OBJECTS\n");
        return 1;
    }
    g_missionInitCounters.dynamicObjects++;
    return MissionCreateDynamicObject_C(slot, rec, type, id);
}

int MissionCreateObjects(void)
{
    if (MissionCreatePlayerVehicle() != 0) return 1;
    MissionImageRef img = MissionImage();
    ScriptListEntry entry;
    int r;
    for (int i = 0; (r = MissionScriptEntryRead(img, i, &entry)) == MISSION_ENTRY; i++) {
        if (g_missionInitCounters.scriptEntries >= SCRIPT_LIST_MAX) break;
        g_missionInitCounters.scriptEntries++;
        // Id 0 is the player, already created above; its entry still counts toward the
        // script-entry limit.
        if (entry.id == 0) continue;
        if (CreateScriptEntryObject(entry) != 0) return 1;
    }
    return 0;
}

// ---- Navigation points ----------------------------------------------------------------------

static int ConvertNavPoints(void)
{
    // The records are rewritten in the image, so each loaded image may be converted only once; a
    // second pass would scale the converted values as if they were still feet.
    MissionImageRef img = MissionImage();
    NavPointRecord n;
    int r;
    for (int i = 0; (r = MissionNavPointRead(img, i, &n)) == MISSION_ENTRY; i++) {
        // The fixed marker has to be tested before the scenery bit, because 0xFFFF contains 0x4000
        // as well.
        if (n.reference != NAV_REF_FIXED) {
            // Without the scenery bit the reference is a mission-object id and must fit the record
            // table.
            if (!(n.reference & NAV_REF_SCENERY)) {
                if (n.reference >= MISSION_OBJECT_RECORDS) {
                    DebugMsgInt(0, 0, "ERROR - NAVIGATION POINT REFERENCE OUT OF RANGE: ", n.reference);
                    return 1;
                }
                if (n.kind == 1 || n.kind == 3)
                    if (MissionObjectRecord *rec = MissionRecord(n.reference)) rec->markFlags |= MREC_M_NAV_TARGET;
            }
            n.b = FeetToUnits(n.b);
            n.altitude = ClampToWorldMax(FeetToUnits(n.altitude));
            n.a = FeetToUnits(n.a);
        } else {
            // Both coordinates are checked before the split into zone and offset, which replaces
            // the stored angles.
            if (!LatitudeMasInRange(n.a) || !LongitudeMasInRange(n.b)) {
                DebugMsgInt(0, 0, "ERROR - NAVIGATION POINT OUT OF RANGE: ", n.number);
                return 1;
            }
            // Latitude supplies zoneZ and the offset in `a`, longitude zoneX and the offset in
            // `b`.
            ZoneOffset lat = LatitudeToZone(n.a), lon = LongitudeToZone(n.b);
            n.a = lat.offset;
            n.zoneZ = lat.zone;
            n.b = lon.offset;
            n.zoneX = lon.zone;
            // The above-ground flag arrives in bit 30 and leaves in bit 31, and is taken off in
            // between so that it is neither scaled nor clamped. 0x400003E8 is 1000 feet above
            // ground: 1000 is converted, then bit 31 is set.
            bool aboveGround = (n.altitude & 0x40000000) != 0;
            n.altitude = ClampToWorldMax(FeetToUnits(n.altitude & 0x3FFFFFFF));
            if (aboveGround) n.altitude = (int32_t)((uint32_t)n.altitude | 0x80000000u);
            // Replaces whatever radius a fixed point had stored; referenced points keep theirs.
            n.radius = 35;
        }
        MissionNavPointPut(img, i, n);
    }
    // An end marker or an absent table is a success; a table that runs into the image end fails
    // the mission.
    return r == MISSION_TABLE_CUT ? 1 : 0;
}

// ---- Fuel and stores ----------------------------------------------------------------------

void MissionSetPlayerFuel(int32_t fuel)
{
    // The limit comes from the type of the object in slot 0, or from PlayerVehicleType without
    // one. The record keeps whole units and the object eight fraction bits: 5000 is stored as 5000
    // and 1280000.
    MOBJ *player = SimObjectSlot(0);
    MissionObjectRecord *rec = MissionRecord(0);
    int32_t limit = FuelLimitOf(player ? (uint16_t)player->type : PlayerVehicleType);
    if (fuel > limit) fuel = limit;
    if (rec) rec->varFuel = fuel;
    if (player) player->fuel = fuel << 8;
}

void MissionResetPlayerFuel(void)
{
    // A header too short to hold the field gives an empty tank.
    uint16_t fuel = 0;
    MissionImageU16(MissionImage(), MHDR_FUEL, &fuel);
    MissionSetPlayerFuel(fuel);
}

static uint16_t LoadoutCode(const PlayerStoreRow &row, const MOBJ *player)
{
    // Without a player object the ordinary code is used.
    return player && (uint16_t)player->type == 0x210 ? row.code0x210 : row.code;
}

static uint32_t HeaderPlayerId(void)
{
    uint32_t id = 0;
    MissionImageU32(MissionImage(), MHDR_VEHICLE, &id);
    return id;
}

void MissionLoadPlayerStores(void)
{
    MOBJ *player = SimObjectSlot(0);
    MissionObjectRecord *rec = MissionRecord(0);
    MissionImageRef img = MissionImage();
    uint32_t exempt = HeaderPlayerId();
    uint16_t counts[LOADOUT_COUNTERMEASURE_ROWS] = {};
    for (int i = 0; i < PLAYER_STORE_ROWS; i++) {
        const PlayerStoreRow &row = PlayerStoreLoadout[i];
        // Cleared for every row, so a header word that cannot be read counts as 0 and not as the
        // previous row's number.
        uint16_t count = 0;
        MissionImageU16(img, row.headerWord, &count);
        if (i < LOADOUT_COUNTERMEASURE_ROWS) counts[i] = count;
        SetStoreCount(LoadoutCode(row, player), count, row.recordSlot, rec, player, exempt);
    }
    AvionicsCountermeasuresSet(counts[0], counts[1]);
    AvionicsFillStationList();
}

// Takes the counts from what the player object carries now, not from the header, and writes them
// back through SetStoreCount. It starts behind the countermeasure rows, leaving those untouched.
void MissionReloadPlayerStores(void)
{
    MOBJ *player = SimObjectSlot(0);
    MissionObjectRecord *rec = MissionRecord(0);
    uint32_t exempt = HeaderPlayerId();
    for (int i = LOADOUT_COUNTERMEASURE_ROWS; i < PLAYER_STORE_ROWS; i++) {
        const PlayerStoreRow &row = PlayerStoreLoadout[i];
        uint16_t code = LoadoutCode(row, player);
        int32_t count = ObjectStoreCount(player, code);
        // A negative count skips the row, so its record slot stays as it was.
        if (count >= 0) SetStoreCount(code, count, row.recordSlot, rec, player, exempt);
    }
    AvionicsFillStationList();
}

// Gives up a crew's hold on an object and rewinds its script to the first command. Null and
// objects outside the pool are ignored. The script entry is found by record id, and
// MREC_F_NET_PLAYER is cleared only once that entry is found.
void MissionReleasePlayerObject(MOBJ *obj)
{
    if (!obj || IsOutsideObjectPool(obj)) return;
    ObjectClearNetState(obj);
    obj->ejectionState = 0;
    obj->Flags9 &= ~FLAGS9_CREW_CONTROLLED;
    MissionObjectRecord *rec = reinterpret_cast<MissionObjectRecord *>(ObjectMissionRecord(obj));
    MissionImageRef img = MissionImage();
    if (!rec || !MissionScriptListAt(img)) {
        DebugTrap();
        return;
    }
    ScriptListEntry entry;
    for (int i = 0; MissionScriptEntryRead(img, i, &entry) == MISSION_ENTRY; i++)
        if (entry.id == rec->id) {
            MissionScriptPositionPut(img, i, rec->scriptStart);
            rec->flags &= ~MREC_F_NET_PLAYER;
            return;
        }
    DebugTrap();
}

// ---- The mission start -----------------------------------------------------------------------

static int MissionInitSteps(void)
{
    PanelFlowVariables.redrawCount = 3;
    // A client skips the reset and the load and works with the image it already holds.
    if (!NetFlowFlags.client) {
        // The flight that ended is saved before this mission's recording takes the memory.
        ReplaySave();
        MissionResetGlobals();
        MissionLoaded = 0;
        // A requested replay takes the mission file's place; when it cannot be played the
        // mission file is loaded and recorded as any other.
        bool playback = NetFlowFlags.replayMode == REPLAY_REQUESTED && ReplayLoad() == 0;
        if (!playback && MissionLoadData() != 0) return 1;
        // Set only after the data is there: a failed load returns above with the flag still 0.
        MissionLoaded = 1;
        // The editor's override file refers to the data as this mission starts with it.
        SnapshotMissionData();
        if (!playback) ReplayStartRecord();
    }
    // Fetched after the load, so it describes the new image. Fields that cannot be read stay 0.
    MissionImageRef img = MissionImage();
    uint16_t startTime = 0, options = 0;
    int16_t homeRunway = 0;
    MissionImageU16(img, MHDR_START_TIME, &startTime);
    MissionImageU16(img, MHDR_OPTIONS, &options);
    MissionImageI16(img, MHDR_HOME_RUNWAY, &homeRunway);
    // The header holds minutes: 450, half past seven, becomes 27000 seconds. Free flight leaves
    // the clock alone.
    if (!IsFreeFlight()) SimClockSetSeconds((int32_t)startTime * 60);
    MissionOptionWord = options;
    // A place chosen for a free flight is that session's: a mission started since (later
    // turned practice) restarts its player at its own start.
    if (!IsFreeFlight()) FlowSimMarks.chosenPlace = START_PLACE_UNCHOSEN;
    FlowSimMarks.startPlaceIndex = MissionStartPlaceFor(homeRunway);
    CameraTargetClear();
    BriefingListFlag = 1;
    if (NetFlowFlags.client) return 0;

    MOBJ *pseudo = SecondPseudoObject();
    pseudo->Flags0 |= FLAGS0_ACTIVE;
    pseudo->rangeWord = 0x7FFFFFFF;
    if (MissionCreateObjects() != 0) return 1;
    PlayerAircraftInit();
    NetEntityTablesReset();
    // No object is active until its SETPOS runs.
    for (int s = 0; s < OBJECT_TABLE_SLOTS; s++)
        if (MOBJ *obj = SimObjectSlot(s)) {
            obj->Flags0 &= ~FLAGS0_ACTIVE;
            obj->Flags0 |= FLAGS0_SIDE;
        }
    FreeCameraDefaultAltitude = 0x2000000;
    // Conversion precedes the script passes, so a navigation point they read is already in world
    // units.
    if (ConvertNavPoints() != 0) return 1;
    MissionScriptStep();
    MissionScriptStep();
    // Comes after both script passes, so they cannot overwrite what it sets.
    if (g_simConfig.simUseMissionOvr) LoadMissionOverride();
    MissionObjectRecord *player = MissionRecord(0);
    // Needs the carrier and the player's altitude word, which is why it waits until objects are
    // created and the scripts have run.
    if (FlowSimMarks.startPlaceIndex != -1 && CarrierObject && player && player->altitudeWord != 0)
        FlowSimMarks.startPlaceIndex = -1;  // restart on the carrier
    // Hosting starts last, when the objects it can register exist.
    if (NetFlowFlags.networkUp && NetFlowFlags.hosting) NetHostStart();
    return 0;
}

// Answers 0 or -1. Nothing is undone on failure: MissionLoaded may already be 1 and some objects
// may already be created.
int MissionInit(void)
{
    if (MissionInitSteps() == 0) return 0;
    InitFail();
    return -1;
}
