// Weapons: the weapon and store tables, the station rows over the hardpoint lists, the default
// crew loading, and the launch of missiles, bombs and escape items by copying the launcher's
// record into a free slot and reshaping the copy.
#include "sim/weapons.h"

#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/viewcore.h"
#include "cockpit/avionics.h"
#include "cockpit/menus.h"
#include "mission/mission.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "net/netentity.h"
#include "render/effects.h"
#include "render/head.h"
#include "render/stores.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/storemodels.h"
#include "sound/cues.h"
#include "sound/effects.h"
#include "sound/voices.h"
#include "world/modellib.h"
#include "world/worlddata.h"

// ---- Tables ----------------------------------------------------------------------------------
#define CF(field) (int32_t) offsetof(MOBJ, field)

// Keeps the stores of each object and turns a fire request into a weapon in flight. A nonzero byte
// in an object's StationTable row holds the key of the weapon on that station, and the count
// fields and storesWeight are separate books beside it. The player, AI and remote fire steps meet
// in FireSelectedWeapon; for anything but the gun WeaponFire checks the shot, books it, copies the
// launcher into a free slot and calls LaunchReshape, LaunchTargetAssign and SeparationKick in that
// order. The fire-request flag, FireKeyLatch and FireByCommandLatch carry a shot between frames,
// and WeaponFireAbort clears all three. A key of -1 ends the table.
const WeaponRow WeaponTable[WEAPON_ROWS + 1] = {
    {8, 0x401, -1, -1, -1, -1, 0, 0, 0},
    {6, 0x500, -1, -1, -1, -1, 0, 0, 0},
    {7, 0x506, -1, -1, -1, -1, 0, 0, 0},
    {3, 0xA00, -1, -1, -1, -1, 0, 0, 0},
    {4, 0x50B, -1, -1, -1, -1, 0, 0, 0},
    {5, 0x50A, -1, -1, -1, -1, 0, 0, 0},
    {16, -1, -1, 1001, CF(gunRounds), -1, RES_GUN_FIRED, 0, 0},
    {32, 0, 0x1E0001, 2002, CF(aim9Count), -1, RES_SRM_FIRED, 27, 50},
    {48, 1, 0x1E0003, 2003, CF(aim120Count), -1, RES_MRM_FIRED, 45, 75},
    {64, 2, 0x1E0004, 2004, CF(aim54Count), -1, RES_LRM_FIRED, 260, 100},
    {96, 7, 0x1E0001, 2002, CF(aim9Count), -1, RES_SRM_FIRED, 35, 75},
    {80, 6, 0x1E0003, 2003, CF(aim120Count), -1, RES_MRM_FIRED, 90, 75},
    {128, 5, 0x1E0002, 4001, CF(agm65Count), -1, RES_AGM_FIRED, 29, 75},
    {208, 8, 0x1E0002, 4001, CF(agm65Count), -1, RES_AGM_FIRED, 25, 75},
    {144, 0x600, 0x1E0008, 3001, CF(mk82Count), -1, RES_LIGHT_BOMB_DROPPED, 0, 50},
    {160, 0x601, 0x1E0009, 3002, CF(mk84Count), -1, RES_HEAVY_BOMB_DROPPED, 0, 200},
    {176, 0x700, 0x1E0005, 3005, CF(gbu15Count), -1, RES_GUIDED_BOMB_DROPPED, 100, 100},
    {224, 0x602, 0x1E0008, 3001, CF(mk82Count), -1, RES_LIGHT_BOMB_DROPPED, 0, 50},
    {240, 0x603, 0x1E0009, 3002, CF(mk84Count), -1, RES_HEAVY_BOMB_DROPPED, 0, 50},
    {-1, -1, -1, -1, -1, -1, 0, 0, 0},
};

#define SF(field) (int16_t) offsetof(MOBJ, field)
// Several codes can share one count field, as 2002 and 2005 both do with aim9Count, so a count
// does not tell which of them is carried. A count field of -1 marks a store that is not counted,
// and a code of -1 ends the table.
const StoreRow StoreTable[STORE_ROWS + 1] = {
    {1001, 16, 1999, SF(gunRounds), 2},  {1002, 16, 1999, SF(gunRounds), 2},
    {2001, 48, 8, -1, -1},               {2002, 32, 8, SF(aim9Count), 1},
    {2003, 48, 8, SF(aim120Count), 1},   {2004, 64, 6, SF(aim54Count), 1},
    {2005, 96, 6, SF(aim9Count), 1},     {2006, 80, 6, SF(aim120Count), 1},
    {3001, 144, 8, SF(mk82Count), 1},    {3002, 160, 8, SF(mk84Count), 1},
    {3003, 224, 8, SF(mk82Count), 1},    {3004, 240, 8, SF(mk84Count), 1},
    {4001, 128, 6, SF(agm65Count), 1},   {2007, 208, 6, SF(agm65Count), 1},
    {3005, 176, 6, SF(gbu15Count), 1},   {5001, 48, 4, -1, -1},
    {5002, 48, 1000, -1, -1},            {6001, -1, 127, SF(flareCount), 1},
    {6002, -1, 127, SF(chaffCount), 1},  {-1, -1, -1, -1, -1},
};
#undef CF
#undef SF

// The end row is not compared, so a key of -1 gives null like any unknown key.
const WeaponRow *WeaponRowOf(int key)
{
    for (const WeaponRow *row = WeaponTable; row->key != -1; ++row)
        if (row->key == key) return row;
    return nullptr;
}

const StoreRow *StoreRowOf(int code)
{
    for (const StoreRow *row = StoreTable; row->code != -1; ++row)
        if (row->code == code) return row;
    return nullptr;
}

// The list returned ends at an entry whose station is -1. Callers have to check for null, the
// result for a type with no descriptor.
HardpointEntry *HardpointListOf(uint32_t type)
{
    HardpointEntry *list = nullptr;
    return TypeDescriptorFind((int32_t)type, &list) ? list : nullptr;
}

// A count field of the record: the gun rounds a 16-bit word, the others bytes.
static int32_t CountGet(const MOBJ *obj, int32_t field)
{
    // The width must match the field: a byte read would cut gun rounds above 255, and a 16-bit
    // read of a byte count would pull in its neighbour.
    if (field == (int32_t)offsetof(MOBJ, gunRounds)) return MobjGet<int16_t>(obj, (size_t)field);
    return MobjGet<uint8_t>(obj, (size_t)field);
}
static void CountSet(MOBJ *obj, int32_t field, int32_t v)
{
    if (field == (int32_t)offsetof(MOBJ, gunRounds)) MobjSet<int16_t>(obj, (size_t)field, (int16_t)v);
    else MobjSet<uint8_t>(obj, (size_t)field, (uint8_t)v);
}

static void WeightAdd(MOBJ *obj, int32_t w)
{
    // The field is unsigned but summed as signed 16-bit, so a negative w takes weight off.
    obj->storesWeight = (uint16_t)(int16_t)((int16_t)obj->storesWeight + w);
}

// The station byte of a list row on the object, or null for a station index past the row (a
// list fault, refused rather than read).
static uint8_t *StationByte(const MOBJ *obj, const HardpointEntry *e)
{
    // The byte lives in StationTable under the object's slot, not in the object, so a const object
    // still gives a writable pointer, and an object outside the slot table has no stations.
    const int slot = ObjectSlotOf(obj);
    if (slot < 0 || e->station < 0 || e->station >= STATION_ROW_BYTES) {
        DebugTrap();
        return nullptr;
    }
    return &StationTable[slot][e->station];
}

// Empties all stations of this weapon's class and then fills the first n in list order. The return
// value is the number to book as the count: asking for 4 with 2 stations gives 2. Weapons without
// an object type return n untouched, and those without a count field return 0 even though their
// stations were filled. The count field itself is not written here.
int WeaponLoadStations(MOBJ *obj, int key, int n)
{
    const WeaponRow *row = WeaponRowOf(key);
    if (!row) return 0;
    if (row->objectType == -1) return n;
    HardpointEntry *list = HardpointListOf(obj->type);
    if (!list) return 0;
    const uint32_t carried = (uint32_t)row->objectType;
    for (HardpointEntry *e = list; e->station != -1; ++e) {
        uint8_t *b = e->storeClass == carried ? StationByte(obj, e) : nullptr;
        // Skipping empty stations keeps the weight right: it comes off once for each store really
        // there. Object types differ between the table's rows, so a loaded station of this class
        // was booked with this row's weight.
        if (!b || !*b) continue;
        *b = 0;
        WeightAdd(obj, -row->weight);
    }
    int loaded = 0;
    for (int i = 0; i < n; i++) {
        uint8_t *free = nullptr;
        // The search starts over for each store; stations filled in earlier rounds are now nonzero
        // and are passed over.
        for (HardpointEntry *e = list; e->station != -1 && !free; ++e) {
            uint8_t *b = e->storeClass == carried ? StationByte(obj, e) : nullptr;
            if (b && !*b) free = b;
        }
        if (!free) break;
        *free = (uint8_t)key;
        WeightAdd(obj, row->weight);
        loaded++;
    }
    return row->countField != -1 ? loaded : 0;
}

// Empties up to n loaded stations from the front of the list and returns how many it emptied, with
// the same special results as WeaponLoadStations: n for a weapon without an object type, 0 for one
// without a count field.
int WeaponUnloadStations(MOBJ *obj, int key, int n)
{
    const WeaponRow *row = WeaponRowOf(key);
    if (!row) return 0;
    if (row->objectType == -1) return n;
    HardpointEntry *list = HardpointListOf(obj->type);
    if (!list) return 0;
    int emptied = 0;
    for (HardpointEntry *e = list; e->station != -1 && emptied < n; ++e) {
        uint8_t *b = e->storeClass == (uint32_t)row->objectType ? StationByte(obj, e) : nullptr;
        if (!b || !*b) continue;
        *b = 0;
        emptied++;
    }
    return row->countField != -1 ? emptied : 0;
}

// Two is the most asked for of each key; an object whose list has fewer matching stations gets
// fewer, and one without a list gets none. The results are ignored because these rows have no
// count field.
void ObjectWeaponsDefault(MOBJ *obj)
{
    obj->canopyGone = 0;
    WeaponLoadStations(obj, WEAPON_KEY_CREW, 2);
    WeaponLoadStations(obj, WEAPON_KEY_PILOT, 2);
    if ((obj->type & 0xFFFF) == 0x200) ObjectPartsExtraSetup(obj);
    WeaponLoadStations(obj, WEAPON_KEY_SEAT, 2);
}

// An unknown key gives 0, while a known weapon without a store code gives the table's -1.
int32_t WeaponKeyToStoreCode(int key)
{
    const WeaponRow *row = WeaponRowOf(key);
    return row ? row->storeCode : 0;
}
int32_t WeaponKeyToStoreCodeB(int key) { return WeaponKeyToStoreCode(key); }

// The hardpoint list is that of type 0x203 whatever the object's own type. Class 0 is the object
// type of the weapon with key 32. On failure *hardpoint is 0, which may also be a real station, so
// callers must go by the return value.
int FirstMissileReady(const MOBJ *obj, int *hardpoint)
{
    if (hardpoint) *hardpoint = 0;
    if (!obj->aim9Count) return 0;
    HardpointEntry *list = HardpointListOf(0x203);
    if (!list) return 0;
    for (const HardpointEntry *e = list; e->station != -1; ++e) {
        if (e->storeClass != 0) continue;
        const uint8_t *b = StationByte(obj, e);
        if (b && *b && StoreModelOf(e->modelHolder)) {
            if (hardpoint) *hardpoint = e->station;
            return 1;
        }
    }
    return 0;
}

// -1 means that the store is unknown or not counted, which is different from a count of 0.
int32_t ObjectStoreCount(const MOBJ *obj, uint16_t storeCode)
{
    const StoreRow *row = StoreRowOf(storeCode);
    if (!row || row->countField < 0) return -1;
    return CountGet(obj, row->countField);
}

// ---- The launch's outside services ----------------------------------------------------------
const WeaponLaunchOps WeaponLaunchOpsOfOwners = {WEAPON_LAUNCH_OPS(SIM_OPS_FILL)};
WeaponLaunchOps g_weaponLaunchOps = {WEAPON_LAUNCH_OPS(SIM_OPS_FILL)};

int WeaponLaunchOpsInstall(const WeaponLaunchOps *ops)
{
    return SimOpsInstall(g_weaponLaunchOps, ops, WeaponLaunchOpsOfOwners);
}

// ---- Firing ----------------------------------------------------------------------------------
uint8_t FireKeyLatch;
// WeaponFire sets this and the next two before its checks, so they describe the last shot
// attempted, even one that was refused. LaunchReshape takes the new object's type and model code
// from them.
const WeaponRow *LaunchRow;
int32_t LaunchType;
int32_t LaunchModelCode;
MOBJ *PlayerLastWeapon;
// The last weapon launched by an object on the side of slot 0; WeaponFire sets it and
// LaunchRadioCall clears it.
MOBJ *FriendlyLaunch;
uint32_t PlayerShotsCount;

// The flow mode in which a shot books its stores on the launcher but creates no copy.
enum : uint8_t { FLOW_MODE_NO_LAUNCH = 7 };
// Weapons in flight a local launcher may have: the player's and everyone else's.
enum : int { PLAYER_WEAPONS_IN_FLIGHT = 6, OTHER_WEAPONS_IN_FLIGHT = 1 };
// The separation speed before the world scale shift.
enum : int32_t { SEPARATION_SPEED = 6144 };

// The second byte of the type: 0x601 gives 6, and the missile types 0 to 8 give 0.
static int CategoryOfType(int32_t type) { return (type >> 8) & 0xFF; }

// Drops the request so the same shot is not tried again next frame. The result is always 0, which
// lets the fire steps return it directly as "not fired".
int WeaponFireAbort(MOBJ *obj)
{
    SimLog(LOG_STARTSTOP, "Aborting firing for: %d\n", (int)NetGetEntityId(obj));
    obj->Flags9 &= (uint8_t)~FLAGS9_FIRE_REQUEST;
    FireKeyLatch = 0;
    FireByCommandLatch = 0;
    return 0;
}

// Anything that is not a bomb passes at once, so the caller needs no test of its own for other
// weapons.
int BombAttitudeCheck(const MOBJ *obj)
{
    const int cat = ObjectCategoryOf(obj);
    if (cat != OBJCAT_BOMB && cat != OBJCAT_GUIDED_BOMB) return 1;
    // Pitch and roll in 0..28799; a quarter turn each side of level is 7200.
    auto level = [](int16_t a) {
        // The double remainder brings negative angles into range: -100 becomes 28700 and counts as
        // level. The limits are not symmetric to the unit: 7200 fails, 21600 passes.
        const int v = ((int)a % 28800 + 28800) % 28800;
        return v < 7200 || v > 21599;
    };
    return level(obj->pitch) && level(obj->roll);
}

int PlayerFireStep(MOBJ *player)
{
    // No launch from the ground or while riding the deck; the request is dropped, not kept for
    // after takeoff.
    if (ObjectOnGround(player) || (player->Flags7 & FLAGS7_DECK_RIDING)) return WeaponFireAbort(player);
    // Marks the shot as ordered here, which makes WeaponFire report it through
    // NetEntityFireCommand.
    FireByCommandLatch = 1;
    return FireSelectedWeapon(player);
}

// The result is the highest of 32 clock values at which AiFireStep may shoot, so a larger window
// means less waiting. Against a target with ECM on it doubles, to 20 at most.
int AiFireWindow(int skill, const MOBJ *target)
{
    int w = skill <= 0 ? 3 : skill == 1 ? 4 : skill == 2 ? 6 : 10;
    if (target && (target->Flags6 & FLAGS6_ECM)) w *= 2;
    return w;
}

int AiFireStep(MOBJ *obj)
{
    if (obj->target == TARGET_NONE) return WeaponFireAbort(obj);
    // A target that is a mission object rather than a slot gives null here, so the ECM doubling
    // does not apply to it.
    const MOBJ *target = TargetIsSlot(obj->target) ? SimObjectSlot(TargetSlot(obj->target)) : nullptr;
    const MissionObjectRecord *rec = (const MissionObjectRecord *)ObjectMissionRecord(obj);
    const int w = AiFireWindow(rec ? rec->skill : 0, target);
    // The clock value changes every second world step and repeats after 64. With w = 3 the values
    // 0 to 3 pass, which is 8 steps of the 64. Outside the window the request stays set, so the
    // shot is delayed and not lost.
    if ((int)((WorldStepCounter >> 1) & 31) > w) return 0;
    FireByCommandLatch = 1;
    return FireSelectedWeapon(obj);
}

int RemoteFireStep(MOBJ *obj)
{
    // Cleared so that WeaponFire does not send out a fire command for a shot that came from a
    // remote object.
    FireByCommandLatch = 0;
    return FireSelectedWeapon(obj);
}

int FireSelectedWeapon(MOBJ *obj)
{
    if (obj->selectedWeaponClass == WEAPON_KEY_GUN) {
        // The gun's rounds are the projectile table's: the trigger is all a launch does.
        obj->Flags3 |= FLAGS3_GUN_TRIGGER;
        obj->Flags9 &= (uint8_t)~FLAGS9_FIRE_REQUEST;
        FireKeyLatch = 0;
        FireByCommandLatch = 0;
        return 1;
    }
    // In the no-launch flow mode WeaponFire returns the launcher itself, so that counts as fired
    // as well.
    return WeaponFire(obj, obj->selectedWeaponClass) ? 1 : 0;
}

static MOBJ *LaunchFreeSlot(MOBJ *launcher)
{
    return FindFreeObjectSlotFrom(launcher);
}

// The launched object's shape: what the copy of the launcher keeps, clears and becomes.
static void LaunchReshape(MOBJ *launcher, MOBJ *w, const HardpointEntry *e, uint8_t *model)
{
    // w must already be a full copy of the launcher: what is not changed here, such as
    // orientation, velocity and side, is inherited. LaunchTargetAssign may later replace this
    // destination.
    std::memcpy(w->destination, launcher->aimPoint, sizeof w->destination);
    w->modelHandle = ModelHandleOf(model);
    // Starts the speed law from the speed inherited from the launcher, so the weapon neither jumps
    // nor brakes on its first step.
    w->commandedSpeed = w->speed;
    w->leaderWord = 0;
    w->aiState = 0;
    w->savedAiState = 0;
    w->storesWeight = 0;
    // The handles would otherwise tie the weapon to the launcher's attachment and mission record.
    w->attachmentHandle = 0;
    w->missionRecordHandle = 0;
    w->Flags6 &= (uint8_t)~(FLAGS6_WHEEL_BRAKES | FLAGS6_INVERTED);
    w->Flags0 &= (uint8_t)~FLAGS0_ENGAGED;
    // Unlike its neighbours this mask has no complement: it names the three flags that survive,
    // and the rest are cleared.
    w->Flags1 &= (uint8_t)(FLAGS1_PLACED | FLAGS1_SEEKER_LOCKED | FLAGS1_ON_RADAR);
    w->Flags5 &= (uint8_t)~(FLAGS5_HELD | FLAGS5_DAMAGED | FLAGS5_STALLED | FLAGS5_AT_REST);
    w->Flags7 &= (uint8_t)~(FLAGS7_DECK_RIDING | FLAGS7_ATTACHED | FLAGS7_LARGE_ATTITUDE_ERROR);
    w->Flags2 &= (uint8_t)~(FLAGS2_HIT_ALERT | FLAGS2_PULLING_UP | FLAGS2_CLIMB_REQUEST | FLAGS2_AUTOPILOT |
                            FLAGS2_ORBIT_HOLD);
    w->Flags3 &= (uint8_t)~FLAGS3_ATTACHMENT;
    w->Flags4 &= (uint8_t)~FLAGS4_CATAPULT_HOLD;
    w->Flags8 &= (uint8_t)~(FLAGS8_ABOVE_CEILING | FLAGS8_REPORTED_HERE | FLAGS8_REMOTE);
    w->Flags9 &= (uint8_t)~FLAGS9_STATE_CHANGED;
    w->Flags3 |= FLAGS3_LAUNCHED;
    w->modelCode = (uint32_t)LaunchModelCode;
    w->type = (uint32_t)LaunchType;
    w->throttlePosition = 120;
    // Called with the new type and model code in place but before the shift to the station, so the
    // weapon is still at the launcher's position here.
    g_weaponLaunchOps.NetWeaponLaunched(launcher, w);
    std::memset(w->parts, 0, sizeof w->parts);
    // The slot's station row is outside the record and was not covered by the copy; clearing it
    // keeps the weapon from carrying stores of the slot's previous user.
    std::memset(StationTable[ObjectSlotOf(w)], 0, STATION_ROW_BYTES);
    // The station's body offset turned by the launcher's orientation (2.14, columns the axes).
    // Station offsets are in position units (a 256th of a world unit), as the store drawer
    // places them; the zone bytes stay the launcher's.
    int32_t d[3];
    for (int r = 0; r < 3; r++) {
        // The sum is 64-bit because three products of a 2.14 value and an offset can exceed 32
        // bits. An offset of 320 on an axis of 16384 comes back as 320.
        int64_t s = 0;
        for (int c = 0; c < 3; c++) s += (int64_t)launcher->orientation[r * 3 + c] * e->offset[c];
        d[r] = (int32_t)(s >> 14);
    }
    w->positionX += (uint32_t)d[0];
    w->altitude += d[1];
    w->positionZ += (uint32_t)d[2];
    // The world coordinates derive from the positions just moved, so this has to come last.
    ObjectUpdateWorldCoords(w);
}

// Pushes a store away from the launcher along its own axes: mostly down and slightly to the right,
// while the ejection category goes up and slightly left. Pilots and stations 7 and 8 get no kick.
static void SeparationKick(const MOBJ *launcher, MOBJ *w, int station)
{
    const int cat = ObjectCategoryOf(w);
    if (cat == OBJCAT_PILOT || station == 7 || station == 8) return;
    const int32_t *m = launcher->orientation;
    // Columns: 0 right, 1 up, 2 forward.
    int32_t v[3];
    for (int r = 0; r < 3; r++) {
        v[r] = m[r * 3 + 1] - m[r * 3 + 0] / 8;
        if (w->Flags6 & FLAGS6_PUSHED) v[r] -= m[r * 3 + 2] / 4;
        // Only the direction matters from here on, since VectorScaleToLength sets the length.
        v[r] /= 4;
        if (cat != OBJCAT_EJECTION) v[r] = -v[r];
    }
    // At scale shift 0 the length is 6144 * 16 = 98304. A missile from a type 0x203 launcher gets
    // 196608, and other non-missile stores get 73728, except type 0x50B, which keeps the full
    // value.
    int32_t len = (SEPARATION_SPEED << WorldScaleShift) * 16;
    if (cat == OBJCAT_MISSILE) {
        if ((launcher->type & 0xFFFF) == 0x203) len *= 2;
    } else if ((w->type & 0xFFFF) != 0x50B) {
        len = len * 192 / 256;
    }
    const Vec3i k = VectorScaleToLength(v[0], v[1], v[2], len);
    // Added to the velocity copied from the launcher, so the store leaves relative to the moving
    // aircraft.
    w->velocity[0] += k.x;
    w->velocity[1] += k.y;
    w->velocity[2] += k.z;
}

// Returns the new weapon, null when nothing was fired, or the launcher itself in the no-launch
// flow mode. All refusals come before the first change to counts, weight or stations, so a refused
// shot costs no store; new checks belong above that point.
MOBJ *WeaponFire(MOBJ *obj, int key)
{
    const WeaponRow *row = WeaponRowOf(key);
    if (!row) {
        WeaponFireAbort(obj);
        return nullptr;
    }
    LaunchRow = row;
    LaunchType = row->objectType;
    LaunchModelCode = row->modelCode;
    const int cat = CategoryOfType(LaunchType);
    const bool player = ObjectIsPlayer(obj), viewed = g_viewCore.viewedObject == obj;
    const bool remote = ObjectIsRemote(obj);
    // Ejections and pilots skip the attitude, count and in-flight checks, so none of those can
    // block them.
    if (cat != OBJCAT_EJECTION && cat != OBJCAT_PILOT) {
        if ((cat == OBJCAT_BOMB || cat == OBJCAT_GUIDED_BOMB) && !remote) {
            // BombAttitudeCheck goes by the object's category, and the launcher is not a bomb. The
            // local copy combines the launcher's pitch and roll with the weapon's type.
            MOBJ probe = *obj;
            probe.type = (uint32_t)LaunchType;
            if (!BombAttitudeCheck(&probe)) return WeaponFireAbort(obj), nullptr;
        }
        if (row->countField != -1 && CountGet(obj, row->countField) == 0) {
            if (player && viewed) g_weaponLaunchOps.VoiceNoord();
            return WeaponFireAbort(obj), nullptr;
        }
        // The limit binds local launchers; a shot from a remote object is carried out whatever the
        // number in flight.
        const int limit = player ? PLAYER_WEAPONS_IN_FLIGHT : OTHER_WEAPONS_IN_FLIGHT;
        if (!remote && obj->weaponsInFlight >= limit) {
            if (player) g_weaponLaunchOps.MenuClickRepeat();
            return WeaponFireAbort(obj), nullptr;
        }
    }
    HardpointEntry *list = HardpointListOf(obj->type);
    if (!list) return WeaponFireAbort(obj), nullptr;
    HardpointEntry *station = nullptr;
    uint8_t *stationByte = nullptr;
    // Takes the first loaded station of the weapon's class in list order that has a model holder,
    // the same order in which WeaponLoadStations fills them.
    for (HardpointEntry *e = list; e->station != -1; ++e) {
        if (e->storeClass != (uint32_t)LaunchType || !e->modelHolder) continue;
        uint8_t *b = StationByte(obj, e);
        if (!b) return WeaponFireAbort(obj), nullptr;
        if (!*b) continue;
        station = e;
        stationByte = b;
        break;
    }
    // Both the model row and the model must be found before anything is booked, because the copy
    // cannot be given a shape without them.
    if (!station || !StoreModelRowOf(station->modelHolder)) return WeaponFireAbort(obj), nullptr;
    uint8_t *model = StoreModelOf(station->modelHolder);
    if (!model) return WeaponFireAbort(obj), nullptr;
    if (row->countField != -1 && CountGet(obj, row->countField) <= 0) return WeaponFireAbort(obj), nullptr;
    // Looked for even in the no-launch mode, so a full object table refuses the shot there too.
    MOBJ *w = LaunchFreeSlot(obj);
    if (!w) {
        if (viewed) g_weaponLaunchOps.CockpitScreenRequest(SCREEN_NO_FREE_SLOT, TONE_CUE_NO_FREE_SLOT);
        return WeaponFireAbort(obj), nullptr;
    }
    // Type 0x203 has to open its bay first, except for stations 7 and 8 and for ejections.
    if ((obj->type & 0xFFFF) == 0x203 && cat != OBJCAT_EJECTION && station->station != 7 &&
        station->station != 8 && !g_weaponLaunchOps.PartBayReadyForLaunch(obj)) {
        // The bay is opening: the fire request stays, so the shot is tried again.
        FireByCommandLatch = 0;
        return nullptr;
    }
    const bool noLaunch = FlowMode == FLOW_MODE_NO_LAUNCH;
    if (!noLaunch) {
        // The slot is searched for again after the bay call, and this result is the one used. It
        // is the last point at which the shot can still be refused.
        w = LaunchFreeSlot(obj);
        if (!w) return WeaponFireAbort(obj), nullptr;
    }
    if (row->countField != -1) {
        // Count and weight are booked here for both modes; the station byte is cleared separately
        // in each branch below, and all three have to change for a store to be gone.
        CountSet(obj, row->countField, CountGet(obj, row->countField) - 1);
        WeightAdd(obj, -row->weight);
    }
    if (noLaunch) {
        // No copy is made: the statistics and the launcher's bookkeeping only.
        *stationByte = 0;
        obj->Flags9 &= (uint8_t)~FLAGS9_FIRE_REQUEST;
        // A statsSlot of 0 marks a weapon without a statistic.
        if (player && cat != OBJCAT_EJECTION && row->statsSlot) RunResultWord(row->statsSlot)++;
        obj->weaponsInFlight++;
        if (player) PlayerShotsCount++;
        FireKeyLatch = 0;
        return obj;
    }
    if (FireByCommandLatch) {
        // Used up by the first shot, so a later shot is reported only if a fire step sets the
        // latch again.
        FireByCommandLatch = 0;
        obj->Flags9 |= FLAGS9_FIRED_ON_COMMAND;
        g_weaponLaunchOps.NetEntityFireCommand(obj, obj->selectedWeaponClass);
    }
    *stationByte = 0;
    obj->Flags9 &= (uint8_t)~FLAGS9_FIRE_REQUEST;
    SimLog(LOG_STARTSTOP, "   Reset 'command fire' for: %d\n", (int)NetGetEntityId(obj));
    // Copied after the fire request was cleared on the launcher; otherwise the weapon would start
    // with a request to fire of its own. The launcher's in-flight count is raised after the copy,
    // so the weapon does not inherit that increase.
    std::memcpy(w, obj, sizeof *w);
    LaunchReshape(obj, w, station, model);
    const int wcat = ObjectCategoryOf(w);
    const MOBJ *seat = nullptr;
    // An object of type 0x50B with ownerRef 0 counts like the player here, so what it launches
    // becomes PlayerLastWeapon too.
    if (player || ((obj->type & 0xFFFF) == 0x50B && obj->ownerRef == 0)) seat = obj;
    if (seat) PlayerLastWeapon = w;
    if (viewed && wcat != OBJCAT_EJECTION) {
        if (wcat == OBJCAT_MISSILE) g_weaponLaunchOps.SoundLaunchCue(8, -5);
        // Type 0 picks its shake by the side of the station: 5 for an offset of 0 or more, 8 for a
        // negative one. Other types use 12.
        const int preset = (w->type & 0xFFFF) == 0 ? (station->offset[0] >= 0 ? 5 : 8) : 12;
        g_weaponLaunchOps.ViewShakePreset(preset);
    }
    // Compares the sides as plain true or false; with no object in slot 0 the reference side is
    // the one with the flag clear.
    if (!(obj->Flags0 & FLAGS0_SIDE) == !(SimObjectSlot(0) && (SimObjectSlot(0)->Flags0 & FLAGS0_SIDE)))
        FriendlyLaunch = w;
    w->pitchRate = w->yawRate = w->rollRate = 0;
    w->Flags7 &= (uint8_t)~FLAGS7_LARGE_ATTITUDE_ERROR;
    // A missile's acceleration word shares the launcher's bank sine: copied, a launch in a left
    // bank left it so far below zero that the motor never pushed within the missile's life,
    // and one in a right bank started at the cap. Every launch starts it from rest, as a
    // launch in level flight does.
    w->bankSine = 0;
    if (player && wcat != OBJCAT_EJECTION) {
        if (row->statsSlot) RunResultWord(row->statsSlot)++;
        if (wcat == OBJCAT_MISSILE) g_weaponLaunchOps.LaunchSmokeStart(w);
    }
    obj->weaponsInFlight++;
    if (player) PlayerShotsCount++;
    w->lifetime = (int16_t)row->lifetime;
    w->throttleCommand = 8192;
    w->Flags1 |= FLAGS1_FLYING | FLAGS1_PLACED;
    w->Flags0 |= FLAGS0_ACTIVE | FLAGS0_AI_PILOTED;
    // Tested before the on-ground flag is cleared below, on the state copied from the launcher.
    if (ObjectOnGround(w)) {
        w->velocity[1] = 0;
        w->heightAboveGround = 0;
    }
    w->Flags2 &= (uint8_t)~FLAGS2_ON_GROUND;
    g_weaponLaunchOps.CockpitStoresRefreshRequest();
    // Needs the new type on w, which selects the targeting rules, and follows LaunchReshape so
    // that its destination replaces the copied aim point.
    LaunchTargetAssign(obj, w);
    w->pitchCommand = w->yawCommand = w->rollCommand = 0;
    // After the vertical speed was zeroed for a ground launch; the other way round the upward or
    // downward part of the kick would be lost.
    SeparationKick(obj, w, station->station);
    if (viewed) g_weaponLaunchOps.AvionicsPointListsRebuild();
    FireKeyLatch = 0;
    return w;
}

// ---- Targets -----------------------------------------------------------------------------------
// A mission-object record's target for a launch: its live object, or (not yet created, or in
// any other state) its position and id.
static void RecordTarget(MOBJ *w, const MissionObjectRecord *rec)
{
    const int slot = MissionRefSlot(rec->objectRef);
    if (slot >= 0) {
        w->target = TargetOfSlot(slot);
        return;
    }
    w->destination[0] = rec->worldX;
    // The record's altitude is in 256ths, while the destination takes whole world units like
    // worldX and worldZ.
    w->destination[1] = rec->altitude / 256;
    w->destination[2] = rec->worldZ;
    w->target = (uint16_t)rec->id;
}

// A slot target of a guided ground weapon: kept when the object is on the ground, has no
// model, or its model's header word at 0x20 is 0.
static uint16_t GroundSlotTarget(uint16_t t)
{
    const MOBJ *o = SimObjectSlot(TargetSlot(t));
    if (!o) return TARGET_NONE;
    const uint8_t *model = ModelFromHandle(o->modelHandle);
    if (ObjectOnGround(o) || !model) return t;
    uint32_t word;
    // Copied rather than read through a cast, since a byte pointer gives no promise of alignment.
    std::memcpy(&word, model + 0x20, sizeof word);
    return word == 0 ? t : (uint16_t)TARGET_NONE;
}

// The player's guided ground weapon with a mission-object target: the mission object of the
// current navigation point decides (a live one as a slot target, one not yet created by its
// position and id); a fixed or scenery point, the table's end or no point give none.
static uint16_t NavPointTarget(MOBJ *w)
{
    const int index = g_weaponLaunchOps.NavPointCurrentIndex();
    NavPointRecord nav{};
    if (index < 0 || MissionNavPointRead(MissionImage(), index, &nav) != MISSION_ENTRY || nav.number == -1)
        return TARGET_NONE;
    // The cast makes references with the top bit set negative, so they are refused together with
    // 0.
    if ((int16_t)nav.reference <= 0 || (nav.reference & NAV_REF_SCENERY)) return TARGET_NONE;
    const MissionObjectRecord *rec = MissionRecord(nav.reference);
    if (!rec) return TARGET_NONE;
    const int slot = MissionRefSlot(rec->objectRef);
    if (slot >= 0) return GroundSlotTarget(TargetOfSlot(slot));
    if (rec->objectRef != MREC_OBJECT_PLACED) return TARGET_NONE;
    // The slot test above has already failed, so this takes the branch that writes the position
    // and the id into the weapon.
    RecordTarget(w, rec);
    return w->target;
}

// Two sets of rules by weapon. Guided bombs and types 5 and 8 go for a point or a ground target,
// with the player's pod before the launcher's own target. All the others accept a slot target that
// is not on the ground, or none.
void LaunchTargetAssign(MOBJ *launcher, MOBJ *w)
{
    const uint16_t t = launcher->target;
    const int cat = ObjectCategoryOf(w);
    const uint32_t type = w->type & 0xFFFF;
    const bool player = ObjectIsPlayer(launcher);
    if (cat != OBJCAT_GUIDED_BOMB && type != 5 && type != 8) {
        w->target = TARGET_NONE;
        if (t == TARGET_NONE) return;
        // The player needs a seeker lock for the target to carry over; other launchers do not.
        if (player && !(launcher->Flags1 & FLAGS1_SEEKER_LOCKED)) return;
        if (!TargetIsSlot(t)) return;
        const MOBJ *o = SimObjectSlot(TargetSlot(t));
        if (!o || ObjectOnGround(o)) return;
        w->target = t;
        return;
    }
    // The weapon then keeps what the copy and LaunchReshape gave it: the launcher's target word
    // and its aim point.
    if (launcher->Flags10 & FLAGS10_NO_DESIGNATION) return;
    if (player) {
        bool designated = false;
        // Pod mode 7 takes the current aim point, even when a point has been designated as well.
        if (TargetPodMode == 7) {
            w->destination[0] = PodAimPoint.worldX;
            w->destination[1] = PodAimPoint.worldAltitude;
            w->destination[2] = PodAimPoint.worldZ;
            // A first coordinate of -1 means that no point is designated.
            designated = true;
        } else if (PodState.designatedPoint[0] != -1) {
            std::memcpy(w->destination, PodState.designatedPoint, sizeof w->destination);
            designated = true;
        }
        if (designated) {
            const MOBJ *d = PodState.designatedObject;
            const int slot = d ? ObjectSlotOf(d) : -1;
            // The destination already holds the point; the slot is added when the designated
            // object is active. Otherwise the target is 0, not TARGET_NONE.
            w->target = slot >= 0 && (d->Flags0 & FLAGS0_ACTIVE) ? TargetOfSlot(slot) : 0;
            return;
        }
    }
    if (t == TARGET_NONE) {
        w->target = TARGET_NONE;
        return;
    }
    if (TargetIsSlot(t)) {
        // May still come back as TARGET_NONE when the object is airborne and its model's header
        // word is not 0.
        w->target = GroundSlotTarget(t);
        return;
    }
    // A mission-object target: the player's weapon follows the current navigation point's
    // object, another launcher's the record itself.
    if (player) {
        w->target = NavPointTarget(w);
        return;
    }
    // The target word is taken as the number of a mission record here, since it is neither a slot
    // nor TARGET_NONE.
    const MissionObjectRecord *rec = MissionRecord(t);
    if (!rec) {
        w->target = TARGET_NONE;
        return;
    }
    RecordTarget(w, rec);
}

// Missile types without a branch of their own, such as 6, 7 and 8, make no call.
void LaunchRadioCall(MOBJ *weapon)
{
    const uint32_t type = weapon->type & 0xFFFF;
    const int cat = ObjectCategoryOf(weapon);
    if (type == 0) g_weaponLaunchOps.SoundRadioLaunchCall(RADIO_FOX2);
    else if (type == 1) g_weaponLaunchOps.SoundRadioLaunchCall(RADIO_FOX1);
    else if (type == 2) g_weaponLaunchOps.SoundRadioLaunchCall(RADIO_FOX3);
    else if (type == 5) g_weaponLaunchOps.SoundRadioLaunchCall(RADIO_MAVERICK);
    else if (cat == OBJCAT_BOMB || cat == OBJCAT_GUIDED_BOMB) g_weaponLaunchOps.SoundRadioLaunchCall(RADIO_BOMB);
    // Cleared whether or not a call was made, so the same launch is not taken up again.
    FriendlyLaunch = nullptr;
}
