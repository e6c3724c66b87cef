// Client slots and players: the slot table, the client address table and the waiting list; a
// slot's allocation, finds, set-up values, vehicle, side and loadout; the counters and the
// tracked weapon; the admission and distribution of a new player and its leaving; the
// player-event line and the name check of the set-up screen; the roster.
#include "net/netslots.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "cockpit/screentable.h"
#include "core/debuglog.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "mission/mission.h"
#include "mission/misnobj.h"
#include "mission/scriptcmd.h"
#include "net/netdispatch.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/vehicles.h"

// Ties each player's entity id to an aircraft of the object table and carries the player from
// admission to leaving. A slot is allocated first; NetSpawnPlayer then prepares its aircraft and
// queues the entity id, and repeated NetPlayerJoined calls on the host move each queued id forward
// until its create has gone to everyone. Slots hold object table indexes and not pointers, so the
// aircraft is looked up again at each use and may be missing. The host also announces the used
// slots in turn, from which a client finds the players it lacks.
ClientSlot NetClientSlots[NET_CLIENT_SLOTS];
NetAddress NetClientAddresses[NET_CLIENT_SLOTS];
int32_t NetOwnSlotIndex = -1;
// Entity ids, with zero or a negative value for a free entry, so a queued id must be above 0.
// JoinStep leaves an id here after its distribution; the entity's NET_ENTITY_DISTRIBUTED flag
// keeps it from being sent twice.
int32_t NetWaitingPlayers[NET_WAITING_PLAYERS];
char NetPlayerEventLine[NET_EVENT_LINE_CHARS + 1];

const int32_t NetVehicleTypes[NET_VEHICLE_TYPES] = {1835009, 1835011, 1835012};
const uint32_t NetStartObjectTypes[NET_START_TYPES] = {0x203, 0x202, 0x200, 0x210};

enum : int { EVENT_LINE_SECONDS = 4, VEHICLE_OWN_CODES = 1835021 };

int NetIsStartObjectType(uint32_t type)
{
    for (uint32_t t : NetStartObjectTypes)
        if (t == type)
            return 1;
    return 0;
}

void NetClearClientSlots(void)
{
    memset(NetClientSlots, 0, sizeof NetClientSlots);
    memset(NetClientAddresses, 0, sizeof NetClientAddresses);
    for (int32_t &w : NetWaitingPlayers)
        w = -1;
    NetOwnSlotIndex = -1;
    NetWinnerId = -1;
    NetRosterReset();
    NetPlayersReset();
}

static bool SlotValid(int slot) { return slot >= 0 && slot < NET_CLIENT_SLOTS; }
// The range test comes before the table read, so the -1 of a failed find may be passed in.
static bool SlotUsed(int slot) { return SlotValid(slot) && (NetClientSlots[slot].flags & CLIENT_SLOT_IN_USE); }

// The object's handle is the record index plus one: handle 1 is record 0, and handle 0 means no
// record. A null object gives null, so a record found also proves the object.
static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    return obj && obj->missionRecordHandle ? MissionRecord((int)obj->missionRecordHandle - 1) : nullptr;
}

// The aircraft of a used slot, or null.
static MOBJ *SlotAircraft(int slot)
{
    // The index is unsigned, so an aircraft of -1 given at allocation reads as a huge value and is
    // refused here too.
    if (!SlotUsed(slot) || NetClientSlots[slot].aircraft >= (uint32_t)OBJECT_TABLE_SLOTS)
        return nullptr;
    return SimObjectSlot((int)NetClientSlots[slot].aircraft);
}

// Returns 0 when found and 1 when not; either output may be null, and neither is written on a
// miss. The first match wins, so an entity id must not occupy two used slots.
int NetFindClientById(int32_t entityId, ClientSlot **slot, int *index)
{
    for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
        ClientSlot *s = &NetClientSlots[i];
        if ((s->flags & CLIENT_SLOT_IN_USE) && s->entityId == entityId) {
            if (slot)
                *slot = s;
            if (index)
                *index = i;
            return 0;
        }
    }
    return 1;
}

int NetSlotFindByObject(const MOBJ *obj)
{
    if (!obj)
        return -1;
    for (int i = 0; i < NET_CLIENT_SLOTS; i++)
        if (SlotUsed(i) && SlotAircraft(i) == obj)
            return i;
    return -1;
}

int NetFindClientByEntity(const MOBJ *obj)
{
    // Outside a network game the answer is -1 even if the table still holds used slots.
    if (!NetFlowFlags.networkGame && !NetFlowFlags.hosting && !NetFlowFlags.client)
        return -1;
    return NetSlotFindByObject(obj);
}

int NetIsClientObject(const MOBJ *obj)
{
    if (!obj || (!NetFlowFlags.hosting && !NetFlowFlags.client))
        return 0;
    // The node's own aircraft is a player's in every network game, its slot known or not.
    return obj == SimObjectSlot(0) || NetSlotFindByObject(obj) >= 0 ? 1 : 0;
}

// Takes the lowest free slot and returns its index, or -1 when the table is full. The address and
// name are optional.
int NetClientSlotAllocate(int32_t entityId, int aircraft, const NetAddress *address, const char *name)
{
    for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
        ClientSlot &s = NetClientSlots[i];
        if (s.flags & CLIENT_SLOT_IN_USE)
            continue;
        // Leaving clears only the in-use bit, so the previous player's counters, set-up values and
        // name are still here and must be wiped. Set-up values therefore have to be stored after
        // the allocation.
        memset(&s, 0, sizeof s);
        s.flags = CLIENT_SLOT_IN_USE | CLIENT_SLOT_SIDE;
        s.slotIndex = (uint32_t)i;
        s.entityId = entityId;
        int index = NetEntityIndexFind(entityId);
        s.entityRecord = index >= 0 ? (uint32_t)index : 0;
        s.aircraft = (uint32_t)aircraft;
        // Tracking starts at the player's own aircraft; NetClientSetWeaponObject relies on this to
        // recognise the first launch.
        s.trackedObject = (uint32_t)aircraft;
        if (address) {
            s.address = *address;
            NetClientAddresses[i] = *address;
        }
        if (name) {
            // One byte stays free for the zero left by the memset. Trailing spaces are dropped, so
            // "AB  " is stored as "AB".
            size_t n = strnlen(name, sizeof s.name - 1);
            while (n > 0 && name[n - 1] == ' ')
                n--;
            memcpy(s.name, name, n);
        }
        return i;
    }
    DebugMsg(0, 0, "ERROR: UNAVAIL PLAYER SLOT\n");
    return -1;
}

void NetSetClientStats(int slot, const int32_t *setup)
{
    // The slot only has to be in range, not in use; the source must hold as many values as the
    // slot's setup array.
    if (!SlotValid(slot) || !setup)
        return;
    memcpy(NetClientSlots[slot].setup, setup, sizeof NetClientSlots[slot].setup);
}

// ---- Vehicle, side and loadout ---------------------------------------------------------------

void NetAssignSide(int slot, MOBJ *obj, MissionObjectRecord *rec)
{
    if (!SlotValid(slot) || !obj)
        return;
    // Sides are relative to this node. Without teams only object 0, the node's own aircraft, is
    // friendly. With teams a player is friendly when its friend-or-foe value is zero or non-zero
    // like that of the own slot, slot 0 standing in while that is unknown: own 1 and player 0
    // gives side 2. Object, record and slot must change together.
    ClientSlot &s = NetClientSlots[slot];
    bool friendly;
    if (!g_netGameData.teamMode) {
        friendly = obj == SimObjectSlot(0);
    } else {
        int own = NetOwnSlotIndex >= 0 && NetOwnSlotIndex < NET_CLIENT_SLOTS ? NetOwnSlotIndex : 0;
        bool hostSide = NetClientSlots[own].setup[SETUP_FRIEND_FOE] != 0;
        friendly = (s.setup[SETUP_FRIEND_FOE] != 0) == hostSide;
    }
    if (friendly) {
        obj->Flags0 |= FLAGS0_SIDE;
        if (rec)
            rec->varSide = 1;
        s.flags |= CLIENT_SLOT_SIDE;
    } else {
        obj->Flags0 &= (uint8_t)~FLAGS0_SIDE;
        if (rec)
            rec->varSide = 2;
        s.flags &= ~CLIENT_SLOT_SIDE;
    }
}

void NetCheckVehicleType(int slot)
{
    MOBJ *obj = SlotAircraft(slot);
    MissionObjectRecord *rec = RecordOf(obj);
    if (!NetFlowFlags.gameDataPresent || !obj || !rec)
        return;
    int32_t vehicle = NetClientSlots[slot].setup[SETUP_VEHICLE];
    if (NetIsInvalidVehicleType(vehicle)) {
        DebugMsgInt(0, 0, "ERROR 2: Invalid netgame vehicle type: ", vehicle);
        ErrorLevelAtLeast2();
    } else {
        // Only the type numbers change here; the object keeps its old model until NetApplyLoadout
        // rebuilds it.
        rec->varType = (uint32_t)vehicle;
        uint32_t type = 0;
        if (GetVehicleTypeOfId((uint32_t)vehicle, &type) == 0)
            obj->type = type;
        else
            DebugMsgInt(0, 0, "ERROR 1: Invalid netgame vehicle type: ", vehicle);
    }
    NetAssignSide(slot, obj, rec);
}

int NetLoadoutStore(int32_t vehicle, int code)
{
    // Only this vehicle has codes of its own: for it 2003 becomes 2006, for others it stays 2003.
    // A code without a counterpart, such as 2004, passes unchanged.
    if (vehicle != VEHICLE_OWN_CODES)
        return code;
    switch (code) {
    case 2003: return 2006;
    case 4001: return 2007;
    case 2002: return 2005;
    case 3001: return 3003;
    case 3002: return 3004;
    default: return code;
    }
}

// The set-up values each store takes, with the record slot the mission start loads it into.
static const struct {
    int setup;
    uint16_t code;
    uint16_t recordSlot;
} kLoadout[] = {
    {SETUP_GUN, 1001, 0x150},   {SETUP_AIM120, 2003, 0x158}, {SETUP_AIM9, 2002, 0x154},
    {SETUP_AIM54, 2004, 0x15C}, {SETUP_AGM65, 4001, 0x160},  {SETUP_MK82, 3001, 0x164},
    {SETUP_MK84, 3002, 0x168},  {SETUP_FLARES, 6001, 0x170}, {SETUP_CHAFF, 6002, 0x174},
};

// Fuel x 256 for the object's word, saturated (the set-up value is the player's own).
static int32_t FuelWord(int32_t fuel)
{
    // The product is formed in 64 bits so that it cannot overflow: 5000 gives 1280000, 8388608
    // would reach 2^31 and is held at INT32_MAX, and a negative value gives 0.
    int64_t v = (int64_t)fuel * 256;
    return v > INT32_MAX ? INT32_MAX : v < 0 ? 0 : (int32_t)v;
}

// The object made again for its record's vehicle where the vehicle changed its model; its
// flags, place, speed and attitude are kept, so an aircraft already flying goes on flying. A
// vehicle without a model leaves the object as it was.
static void RecreateForVehicle(MOBJ *obj, MissionObjectRecord *rec)
{
    uint32_t type = 0;
    // A model that already matches is left alone, so repeated NetApplyLoadout calls do not rebuild
    // the aircraft each time.
    if (GetVehicleTypeOfId(rec->varType, &type) != 0 || (obj->modelCode == rec->varType && obj->modelHandle))
        return;
    static MOBJ saved;
    // The creation works on the object in place, so the whole of it is copied first, both to undo
    // a failure and to carry the flight state over.
    saved = *obj;
    if (MissionCreateDynamicObject_C(obj, rec, type, rec->varType) != 0) {
        *obj = saved;
        return;
    }
    // The large flag belongs to the new model and is read before the copy overwrites Flags0. The
    // copy restores every field ahead of `destination`; later fields keep their new values except
    // those assigned by name below. Moving a MOBJ field across that point changes whether it
    // survives a change of vehicle.
    uint8_t large = obj->Flags0 & FLAGS0_LARGE;
    memcpy(obj, &saved, offsetof(MOBJ, destination));
    obj->Flags0 = (uint8_t)((obj->Flags0 & ~FLAGS0_LARGE) | large);
    obj->pitch = saved.pitch;
    obj->heading = saved.heading;
    obj->roll = saved.roll;
    obj->networkReference = saved.networkReference;  // its entity's, which the creates carry
}

// Returns 1 only for a slot not in use; a missing object, record or game data gives 0 with nothing
// applied.
int NetApplyLoadout(int slot)
{
    if (!SlotUsed(slot))
        return 1;
    MOBJ *obj = SlotAircraft(slot);
    MissionObjectRecord *rec = RecordOf(obj);
    if (!NetFlowFlags.gameDataPresent || !obj || !rec)
        return 0;
    const ClientSlot &s = NetClientSlots[slot];
    // The rebuild comes first, since done later it could replace what the store and fuel steps
    // write into the object.
    RecreateForVehicle(obj, rec);
    // The vehicle is read from the record and not from the set-up values, so after a refused
    // vehicle type the store codes still fit the aircraft really flown.
    int32_t vehicle = (int32_t)rec->varType;
    for (const auto &row : kLoadout) {
        int32_t count = s.setup[row.setup] < 0 ? 0 : s.setup[row.setup];
        SetStoreCount_C(obj, rec, row.recordSlot, (uint16_t)NetLoadoutStore(vehicle, row.code), count);
    }
    obj->fuel = FuelWord(s.setup[SETUP_FUEL]);
    rec->varFuel = s.setup[SETUP_FUEL];
    return 0;
}

// ---- Counters and the tracked weapon ---------------------------------------------------------

int NetGetClientStats(int32_t entityId, int *lives, int *kills, int *crashes, int *shotDown, int *fourth)
{
    ClientSlot *s = nullptr;
    if (NetFindClientById(entityId, &s, nullptr) != 0)
        return 1;
    // Both kinds of loss cost a life: with 5 allowed, 3 shot down and 1 crash leave 1, and further
    // losses stop at 0.
    int64_t left = (int64_t)g_netGameData.maxDeaths - s->shotDown - s->crashes;
    if (lives)
        *lives = left < 0 ? 0 : left > INT_MAX ? INT_MAX : (int)left;
    if (kills)
        *kills = s->kills;
    if (crashes)
        *crashes = s->crashes;
    if (shotDown)
        *shotDown = s->shotDown;
    if (fourth)
        *fourth = s->fourth;
    return 0;
}

// One more on a counter, held at its top.
static void Bump(int16_t &v)
{
    if (v < INT16_MAX)
        v++;
}

// Counts on the slot's `fourth` counter; an object that is no player's aircraft is ignored.
void NetClientStatBump(const MOBJ *obj)
{
    int slot = NetSlotFindByObject(obj);
    if (slot >= 0)
        Bump(NetClientSlots[slot].fourth);
}

void NetClientSetWeaponObject(const MOBJ *launcher, const MOBJ *weapon)
{
    if (!launcher || !weapon || (weapon->type != 0x50B && ObjectCategoryOf(weapon) != 0x0A))
        return;
    int from = ObjectSlotOf(launcher), to = ObjectSlotOf(weapon);
    if (from < 0 || to < 0)
        return;
    // The match is on the tracked object, not the aircraft. If aircraft 3 launches object 40,
    // tracking moves from 3 to 40, and a second launch from 3 no longer matches that slot until
    // NetClientResetWeaponObject returns it to the aircraft.
    for (ClientSlot &s : NetClientSlots)
        if ((s.flags & CLIENT_SLOT_IN_USE) && s.trackedObject == (uint32_t)from) {
            s.trackedObject = (uint32_t)to;
            return;
        }
}

// Expects the player's aircraft, not the weapon; returns 1 when no slot has it.
int NetClientResetWeaponObject(const MOBJ *obj)
{
    int slot = NetSlotFindByObject(obj);
    if (slot < 0)
        return 1;
    NetClientSlots[slot].trackedObject = NetClientSlots[slot].aircraft;
    return 0;
}

// ---- The player-event line and the name check ------------------------------------------------

void NetPlayerEventText(const char *name, const char *word)
{
    char text[NET_EVENT_LINE_CHARS + 1];
    // The word brings its own leading space, as in " entered". The result is the length before any
    // cut, which is why it is clamped before it serves as a copy size.
    int n = snprintf(text, sizeof text, "%.32s has%s the game.", name ? name : "", word ? word : "");
    if (n < 0)
        n = 0;
    if (n > NET_EVENT_LINE_CHARS)
        n = NET_EVENT_LINE_CHARS;
    memset(NetPlayerEventLine, ' ', NET_EVENT_LINE_CHARS);
    NetPlayerEventLine[NET_EVENT_LINE_CHARS] = 0;
    // Centres the text among the spaces: one 10 characters shorter than the line starts after 5,
    // and an odd space goes to the right.
    int shift = (NET_EVENT_LINE_CHARS - n) / 2;
    memcpy(NetPlayerEventLine + shift, text, (size_t)n);
    // The line the screen shows.
    int length = 0;
    char *field = ScreenFieldText(SCREEN_FIELD_PLAYER_EVENT, &length);
    // Copies no more than the shorter of field and line, and adds no terminating zero.
    if (field && length > 0)
        memcpy(field, NetPlayerEventLine, (size_t)(length < NET_EVENT_LINE_CHARS ? length : NET_EVENT_LINE_CHARS));
}

// The line shows for four seconds when a flight runs.
static void PostEvent(const char *name, const char *word)
{
    NetPlayerEventText(name, word);
    if (FlightBits & FLIGHT_BIT_RUNNING)
        NetFlowFlags.playerJoinedDeadline = SimClock.realSeconds + EVENT_LINE_SECONDS;
}

int NetNameInUse(void)
{
    size_t n = strnlen(NetNameEntryField, NET_NAME_FIELD_BYTES);
    for (const ClientSlot &s : NetClientSlots) {
        if (!(s.flags & CLIENT_SLOT_IN_USE))
            continue;
        // Lengths are compared first, so "Ann" does not match "Anna"; upper and lower case differ.
        if (strnlen(s.name, sizeof s.name) == n && memcmp(s.name, NetNameEntryField, n) == 0)
            return 1;
    }
    return 0;
}

// ---- Admission and distribution --------------------------------------------------------------

void NetSpawnPlayer(int slot)
{
    if (!SlotUsed(slot))
        return;
    NetCheckVehicleType(slot);
    const ClientSlot &s = NetClientSlots[slot];
    MOBJ *obj = SlotAircraft(slot);
    MissionObjectRecord *rec = RecordOf(obj);
    // The sync starts before the record checks, so it has begun even when one of them ends the
    // spawn.
    NetEntitySyncBegin(s.entityId);
    if (!rec) {
        DebugMsg(0, 0, "ERROR: BAD MULT MIS OBJ\n");
        return;
    }
    if (!(rec->flags & MREC_F_NET_SLOT)) {
        DebugMsg(0, 0, "ERROR: BAD MULT OBJ\n");
        return;
    }
    // JoinStep passes over any record without this flag.
    rec->flags |= MREC_F_NET_PLAYER;
    rec->invalid = 0;
    obj->Flags8 |= FLAGS8_REMOTE;
    obj->Flags0 |= FLAGS0_SMOKE_TRAIL;
    ObjectClearNetState(obj);
    obj->ejectionState = 0;
    int free = -1;
    // The scan covers the whole list even after a free entry is found, because the id may already
    // stand further on; then the list is left as it is.
    for (int i = 0; i < NET_WAITING_PLAYERS; i++) {
        if (NetWaitingPlayers[i] == s.entityId) {
            DebugTrap();
            return;
        }
        if (free < 0 && NetWaitingPlayers[i] <= 0)
            free = i;
    }
    if (free < 0) {
        DebugMsg(0, 0, "ERROR: NO MORE PTRS\n");
        return;
    }
    NetWaitingPlayers[free] = s.entityId;
    DebugMsg(1, 0, "Spawned new player\n");
}

// One waiting entity's step toward its distribution.
static void JoinStep(int32_t id)
{
    // Each early return leaves the id queued, so the next NetPlayerJoined call tries again from
    // the top. The tests run in order: sync finished, not yet distributed, placed, active, settled
    // on the ground.
    ClientSlot *s = nullptr;
    int slot = -1;
    if (NetFindClientById(id, &s, &slot) != 0)
        return;
    MOBJ *obj = SlotAircraft(slot);
    if (!obj) {
        DebugMsg(0, 0, "ERROR: BAD NEW PLAYER\n");
        return;
    }
    uint32_t flags = NetEntityFlagsOf(id);
    if (flags & NET_ENTITY_SYNC_PENDING) {
        NetEntitySyncNext(id);
        return;
    }
    MissionObjectRecord *rec = RecordOf(obj);
    if ((flags & NET_ENTITY_DISTRIBUTED) || !rec || !(rec->flags & MREC_F_NET_PLAYER))
        return;
    // Placement failed: the entity gets a report deadline of 0 and the placement error as its
    // removal reason, and no create is sent.
    if (obj->Flags10 & FLAGS10_NO_DECK) {
        DebugMsg(0, 0, "ERROR: Failed to init new player - ck valid conditions\n");
        NetEntitySetReportDeadline(id, 0);
        NetEntitySetRemovalReason(id, obj->placementError);
        return;
    }
    if (!(obj->Flags0 & FLAGS0_ACTIVE))
        return;
    // Comes before the create goes out, and runs again on each call while the ground test below
    // holds the player back.
    NetApplyLoadout(slot);
    if (!g_netGameData.teamMode) {
        obj->Flags0 &= (uint8_t)~FLAGS0_SIDE;
        rec->varSide = 2;
    }
    if ((obj->Flags2 & FLAGS2_ON_GROUND) && obj->contactWord > 0)
        return;
    // The distributed flag ends the steps for this id. The entered flag, set after the create,
    // lets NetRemovePlayer tell whether the host ever announced the player.
    NetEntityFlagsChange(id, NET_ENTITY_DISTRIBUTED, 0);
    NetEntitySendCreateToAll(id);
    DebugMsg(1, 0, "Distributed create to everyone\n");
    NetEntityFlagsChange(id, NET_ENTITY_ENTERED, 0);
    PostEvent(s->name, " entered");
}

void NetPlayerJoined(void)
{
    if (!NetFlowFlags.hosting)
        return;
    for (int32_t id : NetWaitingPlayers)
        if (id > 0)
            JoinStep(id);
}

int NetRemovePlayer(int32_t entityId)
{
    ClientSlot *s = nullptr;
    int slot = -1;
    if (NetFindClientById(entityId, &s, &slot) != 0)
        return 1;
    // The aircraft must be fetched before the in-use bit is cleared, as SlotAircraft gives null
    // for an unused slot. The name stays in the slot and is still used for the event line.
    MOBJ *obj = SlotAircraft(slot);
    s->flags &= ~CLIENT_SLOT_IN_USE;
    memset(&NetClientAddresses[slot], 0, sizeof NetClientAddresses[slot]);
    bool entered = (NetEntityFlagsOf(entityId) & NET_ENTITY_ENTERED) != 0;
    if (NetFlowFlags.hosting) {
        // Object 0 is the host's own aircraft and is not released.
        if (obj && RecordOf(obj) && obj != SimObjectSlot(0))
            MissionReleasePlayerObject(obj);
        NetEntitySetReportDeadline(entityId, SimClock.simTimeMs + 30000);
    }
    // The host announces only players who had entered; a client announces each removal.
    if (!NetFlowFlags.hosting || entered)
        PostEvent(s->name, " left");
    return 0;
}

void NetPlayerLeft(int32_t entityId)
{
    // The id leaves the waiting list even if no slot is found for it, so NetPlayerJoined stops
    // working on it.
    for (int32_t &w : NetWaitingPlayers)
        if (w == entityId)
            w = -1;
    NetRemovePlayer(entityId);
}

// ---- The roster ------------------------------------------------------------------------------

static int s_rosterNext;
static int64_t s_rosterDueMs;

void NetRosterReset(void)
{
    s_rosterNext = 0;
    s_rosterDueMs = 0;
}

void NetSendPlayerRoster(void)
{
    if (!NetFlowFlags.hosting)
        return;
    int64_t now = (int64_t)SimClock.elapsedMs;
    if (now < s_rosterDueMs)
        return;
    int slot = s_rosterNext;
    // The turn advances before the slot is judged, and only a send starts the NET_ROSTER_MS wait.
    // With slots 2 and 5 used, the calls after sending 2 pass over 3 and 4 without waiting and
    // then send 5.
    s_rosterNext = (s_rosterNext + 1) % NET_CLIENT_SLOTS;
    if (slot == NetOwnSlotIndex || !SlotUsed(slot))
        return;
    uint8_t p[28];
    NetPacketBegin(p, sizeof p, 0);
    NetStore32(p + MSG_ROSTER_ID, (uint32_t)NetClientSlots[slot].entityId);
    NetXmitAll(-1, NetMsgPlayerRoster, p, sizeof p, 1);
    s_rosterDueMs = now + NET_ROSTER_MS;
}

int NetRecvPlayerRoster(NetInPacket *in)
{
    // The edge lets only the host's roster reach a client.
    if (NetFlowFlags.hosting || !NetAddrEqual(&in->source, &NetNode.host))
        return 0;
    if (NetFlowFlags.clientId > 0)
        NetFlowFlags.roster = 1;
    int32_t id = -1;
    if (NetInI32(in, MSG_ROSTER_ID, &id) != 0 || id <= 0)
        return 0;
    // An unknown id is asked for only once joining and the creates are complete; before that its
    // create may still be on the way.
    if (NetFlowFlags.joinPercent >= 100 && NetEntityCreateCompleted() && NetEntityIndexFind(id) < 0) {
        SimLogLevel(1, "This client needed to request another player create: Id = %i\n", (int)id);
        NetSendEntityIdQuery(id, 1);
    }
    return 0;
}
