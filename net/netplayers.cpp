// Players' losses and restarts: the player-down report and its counting with the kill limit and
// the pair matrix, the restarts after an ejection or a hit under the Max Deaths rule, the
// restart of an aircraft at its mission start, re-arming with messages 20 and 21, the entity
// status 14, the too-few-players end and the Max Deaths restart of the node's own aircraft.
// Owns the restart delay, the winner's id and the end deadlines the flow reads.
#include <climits>
#include <cstring>

#include "cockpit/radar.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "mission/misnobj.h"
#include "mission/scriptcmd.h"
#include "net/netdispatch.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netslots.h"
#include "render/effects.h"
#include "sim/collscan.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/weapons.h"

// Counts aircraft losses in a network game and brings the players back. A client reports its loss
// to the host, which counts it and sends it to all clients, and each client counts it when that
// message arrives; the host counts its own loss directly. CLIENT_SLOT_DOWN marks a loss already
// taken, and NetRestartPlayer clears it so that the next one can count. The host alone decides on
// restarts, comparing a slot's losses with the Max Deaths limit, where a negative limit means
// none. The periodic checks at the end restart nothing themselves but set deadlines in
// NetEndDeadlines.
int32_t NetRestartDelay = 10;
// Set to the credited player's entity id when its kills reach the limit.
int32_t NetWinnerId = -1;
NetEndDeadlinesRec NetEndDeadlines;

// The three crash causes are compared as whole values, while CAUSE_KILL_BIT is a mask tested
// within the cause. The names ending in _S are seconds on the real-time clock.
enum : int {
    CAUSE_CRASH_A = 0x10, CAUSE_CRASH_B = 0x20, CAUSE_CRASH_C = 0x21, CAUSE_KILL_BIT = 0x40,
    LINK_KILL_LIMIT = 15, LINK_OUT_OF_LIVES = 16, CATAPULT_LIFT = 91878, CATAPULT_SPEED = 300,
    REARM_SCREEN = 0x4051, FEW_PLAYERS_GRACE_S = 120, FEW_PLAYERS_END_S = 4, RESTART_NOTICE_S = 5,
    STATUS_EJECTED = 3, DEFAULT_FUEL = 2000,
};

// The handle is one-based with 0 for no record, so handle 1 is record 0.
static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    return obj && obj->missionRecordHandle ? MissionRecord((int)obj->missionRecordHandle - 1) : nullptr;
}

// The index is checked against the object table, so a slot without a valid aircraft gives null.
static MOBJ *SlotObject(const ClientSlot *s)
{
    return s && s->aircraft < (uint32_t)OBJECT_TABLE_SLOTS ? SimObjectSlot((int)s->aircraft) : nullptr;
}

// NetFindClientById returns 0 when it finds the id; the callers in this file rely on that.
static MOBJ *EntityObject(int32_t id)
{
    ClientSlot *s = nullptr;
    return NetFindClientById(id, &s, nullptr) == 0 ? SlotObject(s) : nullptr;
}

static bool InNetGame(void) { return NetFlowFlags.hosting || NetFlowFlags.client; }

// Stops at 32767. A wrap to a negative count would make a player fall back below the kill or death
// limit.
static void Bump(int16_t &v)
{
    if (v < INT16_MAX)
        v++;
}

// Added as int, because two full counters give 65534, more than an int16_t holds.
static int Losses(const ClientSlot *s) { return (int)s->shotDown + (int)s->crashes; }

// ---- Player down -----------------------------------------------------------------------------

void NetSendPlayerDown(int32_t victim, int32_t killer, int32_t credited, int cause, int detail)
{
    uint8_t p[34];
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE | NET_FLAG_RECORD);
    NetStore32(p + MSG_DOWN_VICTIM_ID, (uint32_t)victim);
    NetStore32(p + MSG_DOWN_KILLER_ID, (uint32_t)killer);
    NetStore32(p + MSG_DOWN_CREDITED_ID, (uint32_t)credited);
    p[MSG_DOWN_CAUSE] = (uint8_t)cause;
    p[MSG_DOWN_DETAIL] = (uint8_t)detail;
    // The host reaches every client through the relay. A client tells the host alone, and the host
    // passes the loss on after counting it.
    if (NetFlowFlags.hosting)
        NetXmitAll(-1, NetMsgPlayerDown, p, sizeof p, 1);
    else
        NetXmitTo(&NetNode.host, NetMsgPlayerDown, p, sizeof p);
}

// Reports a loss once. On a client this only marks the slot and sends the report; its counters
// move when the host's message comes back.
void NetReportPlayerDown(MOBJ *victim, MOBJ *killer, int cause, int detail)
{
    if (!InNetGame() || !victim)
        return;
    int32_t victimId = NetGetEntityId(victim);
    if (victimId < 0) {
        DebugTrap();
        return;
    }
    int32_t killerId = killer ? NetGetEntityId(killer) : -1;
    // Stays -1, meaning nobody is credited, when there is no killer or when the killer's owner is
    // a mission record. In a collision the killer itself gets the credit, otherwise the object
    // that owns the weapon.
    int32_t credited = -1;
    if (cause == NET_CAUSE_COLLISION)
        credited = killerId;
    else if (killer && !OwnerIsRecord(killer->ownerRef))
        credited = NetGetEntityId(SimObjectSlot(OwnerIndex(killer->ownerRef)));
    ClientSlot *s = nullptr;
    if (NetFindClientById(victimId, &s, nullptr) != 0 || (s->flags & CLIENT_SLOT_DOWN))
        return;
    // Set before NetPlayerDown runs, because the remaining lives are worked out there from this
    // flag.
    s->flags |= CLIENT_SLOT_DOWN;
    if (NetFlowFlags.hosting)
        NetPlayerDown(victimId, killerId, credited, cause);
    NetSendPlayerDown(victimId, killerId, credited, cause, detail);
}

// A local count only: no message is sent and nobody is credited. If the aircraft is ejecting, the
// loss goes to its crashes.
void NetSetClientHit(MOBJ *obj)
{
    int32_t id = NetGetEntityId(obj);
    DebugMsgInt(1, 0, "set client hit ", id);
    NetPlayerDown(id, -1, -1, NET_CAUSE_HIT);
}

// The pair matrix's counters of a kill: in the credited slot's row for the victim's slot, the
// death in the victim's row for the credited slot. Both indexes are checked against the table.
static void PairCount(int creditedSlot, int victimSlot, int kind)
{
    if (creditedSlot < 0 || creditedSlot >= NET_CLIENT_SLOTS || victimSlot < 0 || victimSlot >= NET_CLIENT_SLOTS)
        return;
    Bump(NetClientSlots[creditedSlot].pairs[victimSlot][kind]);
    // The deaths lie in the same order as the kills, shifted by PAIR_DEATHS_FIRST, so one kind
    // serves both rows.
    Bump(NetClientSlots[victimSlot].pairs[creditedSlot][PAIR_DEATHS_FIRST + kind]);
}

// Books one loss on this node: restart timer, counters, kill limit and pair matrix. It does not
// look for repeats, so callers must drop a loss they already counted. Returns 1 if the victim has
// no slot, otherwise 0.
int NetPlayerDown(int32_t victim, int32_t killer, int32_t credited, int cause)
{
    DebugMsgInt(1, 0, "player down ", victim);
    ClientSlot *vs = nullptr;
    int victimSlot = -1;
    if (NetFindClientById(victim, &vs, &victimSlot) != 0)
        return 1;
    MOBJ *obj = SlotObject(vs);
    // An ejection overrides the reported cause: the loss becomes a crash and nobody gets the kill.
    // The lifetime is then left as it is.
    bool ejecting = obj && obj->ejectionState != 0;
    if (obj) {
        obj->Flags9 |= FLAGS9_RESTART_PENDING;
        if (!ejecting) {
            // The counters do not hold this loss yet, hence the one added. For a slot marked down,
            // two earlier losses make 3; with a limit of 3 no life is left and the lifetime
            // becomes 0 in place of the restart delay.
            int losses = Losses(vs) + 1 + ((vs->flags & CLIENT_SLOT_DOWN) ? 0 : 1);
            int32_t maxDeaths = g_netGameData.maxDeaths;
            obj->lifetime = (int16_t)((maxDeaths < 0 || losses < maxDeaths) ? NetRestartDelay : 0);
        }
    }
    // The killer is any entity (a missile has no slot of its own); the credit goes to a slot.
    MOBJ *killerObj = killer != -1 ? NetEntityFindById_C(killer) : nullptr;
    // Apart from collisions, a kill needs the kill bit and a killer object that can still be
    // found, with zero in the second byte of its type: 0x0003 qualifies, 0x0103 does not.
    bool kill = cause == NET_CAUSE_COLLISION ||
                ((cause & CAUSE_KILL_BIT) && killerObj && ((killerObj->type >> 8) & 0xFF) == 0);
    // A cause that is neither a crash nor a kill changes no counter; only the restart flag and the
    // lifetime set above remain.
    if (cause == CAUSE_CRASH_A || cause == CAUSE_CRASH_B || cause == CAUSE_CRASH_C || ejecting) {
        Bump(vs->crashes);
    } else if (kill) {
        Bump(vs->shotDown);
        ClientSlot *cs = nullptr;
        int creditedSlot = -1;
        // The victim's loss stands even if the credited id has no slot; only the kill is then left
        // uncounted.
        if (NetFindClientById(credited, &cs, &creditedSlot) == 0) {
            Bump(cs->kills);
            uint8_t end = g_netGameData.endCondition;
            // The limit matters under end conditions 2 and 3 alone. With a kill limit of 10, the
            // tenth kill changes the link state and names the winner.
            if ((end == 2 || end == 3) && cs->kills >= g_netGameData.killLimit) {
                NetLinkState = LINK_KILL_LIMIT;
                NetWinnerId = credited;
            }
            int kind;
            if (cause == NET_CAUSE_COLLISION)
                kind = PAIR_KILLS_COLLISION;
            else {
                // Types 0, 3 and 7 go to the first kill counter, the other types to the second.
                uint32_t t = killerObj ? killerObj->type : 0;
                kind = (t == 0 || t == 3 || t == 7) ? PAIR_KILLS_FIRST : PAIR_KILLS_SECOND;
            }
            PairCount(creditedSlot, victimSlot, kind);
        }
    }
    DebugMsgInt(1, 0, "ok player down ", victim);
    return 0;
}

// The sequence numbers of the host's last losses a client counted.
enum { NET_DOWN_SEQUENCES = 16 };
static uint32_t s_downSequences[NET_DOWN_SEQUENCES];
// The first is the next place to write, the second how many places are filled. Searching only the
// filled ones keeps the initial zeros from matching a sequence number of 0.
static int s_downSequenceNext, s_downSequencesKept;

// Host and client take different paths: the host checks the sender, counts and sends on, while a
// client counts what the host sends. It returns 0 in every case, including for ignored messages.
int NetRecvPlayerDown(NetInPacket *in)
{
    int32_t victim = -1, killer = -1, credited = -1;
    uint8_t cause = 0, detail = 0;
    // The NetIn readers return nonzero when a field cannot be read, and a message lacking any of
    // these four is dropped.
    if (NetInI32(in, MSG_DOWN_VICTIM_ID, &victim) || NetInI32(in, MSG_DOWN_KILLER_ID, &killer) ||
        NetInI32(in, MSG_DOWN_CREDITED_ID, &credited) || NetInU8(in, MSG_DOWN_CAUSE, &cause))
        return 0;
    // The result is not tested: without this byte the detail stays 0, and it is only passed on.
    NetInU8(in, MSG_DOWN_DETAIL, &detail);
    ClientSlot *s = nullptr;
    int slot = -1;
    if (NetFindClientById(victim, &s, &slot) != 0)
        return 0;
    if (NetFlowFlags.hosting) {
        // Only the victim's own node reports its loss (the edge checked the sender owns it).
        if (slot == NetOwnSlotIndex || !NetAddrEqual(&s->address, &in->source))
            return 0;
        // A repeated report of the same loss ends here, neither counted nor relayed again.
        if (s->flags & CLIENT_SLOT_DOWN)
            return 0;
        s->flags |= CLIENT_SLOT_DOWN;
        NetPlayerDown(victim, killer, credited, cause);
        // The origin is -1 and not the victim, so the victim's own node receives the message too;
        // that is where a client counts its own loss.
        NetSendPlayerDown(victim, killer, credited, cause, detail);
        return 0;
    }
    if (!NetAddrEqual(&in->source, &NetNode.host))
        return 0;
    // The host sends 42 reliably and sends it again, byte for byte, when the echo is lost; the
    // resend carries the same sequence number, so it is answered but not counted a second time.
    uint32_t sequence = 0;
    NetInU32(in, 8, &sequence);
    for (int i = 0; i < s_downSequencesKept; i++)
        if (s_downSequences[i] == sequence)
            return 0;
    s_downSequences[s_downSequenceNext] = sequence;
    // After place 15 the writing returns to 0, so the seventeenth loss replaces the oldest number.
    s_downSequenceNext = (s_downSequenceNext + 1) % NET_DOWN_SEQUENCES;
    if (s_downSequencesKept < NET_DOWN_SEQUENCES)
        s_downSequencesKept++;
    NetPlayerDown(victim, killer, credited, cause);
    return 0;
}

// ---- Restarts and re-arming ------------------------------------------------------------------

// A store code of the network store table (the message-7 counts and the codes of vehicle
// 1835021 sharing their places).
static const uint16_t kNetStores[] = {1001, 6002, 6001, 2002, 2005, 2003, 2006,
                                      4001, 2007, 2004, 3001, 3003, 3002, 3004};

// Refills weapons and fuel only; position and damage are not touched. Host and clients each run it
// on their own copy of the aircraft.
void NetRearmObject(MOBJ *obj)
{
    if (!obj)
        return;
    MissionObjectRecord *rec = RecordOf(obj);
    if (rec) {
        // Each listed code is looked for in every store slot of the mission record, and the count
        // there is the refill. A store whose code is not listed keeps its present count.
        for (uint16_t code : kNetStores)
            for (int i = 0; i < MISSION_STORE_SLOTS; i++)
                if (rec->stores[i].code == code)
                    SetStoreCount_C(obj, rec, MissionStoreSlotOffsets[i], code, rec->stores[i].count);
        // Fuel is held in 1/256 units, so 2000 in the record becomes 512000. The product is formed
        // in 64 bits and then limited, since anything above 8388607 would not fit the field.
        int64_t fuel = (int64_t)rec->varFuel * 256;
        obj->fuel = fuel > INT32_MAX ? INT32_MAX : fuel < 0 ? 0 : (int32_t)fuel;
    } else {
        obj->fuel = DEFAULT_FUEL * 256;
    }
    // Object slot 0 is this node's own aircraft, so the screen is queued for the local player
    // alone.
    if (obj == SimObjectSlot(0)) {
        RearmedCallArm(2);
        ScreenQueueAdd(REARM_SCREEN);
    }
}

// Puts an aircraft back to its mission start and then sends its create message to the others. Host
// only, and the object needs a mission record, as its starting position, heading and speed come
// from there.
void NetRestartPlayer(int32_t entityId)
{
    if (!NetFlowFlags.hosting) {
        DebugTrap();
        return;
    }
    ClientSlot *s = nullptr;
    if (NetFindClientById(entityId, &s, nullptr) != 0) {
        DebugTrap();
        return;
    }
    // Without this the player's next loss would be taken for a repeat and not counted.
    s->flags &= ~CLIENT_SLOT_DOWN;
    s->trackedObject = s->aircraft;
    MOBJ *obj = SlotObject(s);
    MissionObjectRecord *rec = RecordOf(obj);
    if (!obj || !rec) {
        DebugTrap();
        return;
    }
    bool catapult = (rec->markFlags & MREC_M_CATAPULT) != 0;
    obj->positionX = rec->fracX;
    obj->positionZ = rec->fracZ;
    // A catapult start is raised by 91878 altitude units. The sum is made in 64 bits and capped so
    // that it cannot overflow.
    int64_t alt = (int64_t)rec->altitude + (catapult ? CATAPULT_LIFT : 0);
    obj->altitude = alt > INT32_MAX ? INT32_MAX : (int32_t)alt;
    obj->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
    obj->zoneX = rec->zoneX;
    obj->zoneZ = rec->zoneZ;
    obj->gridCellX = (uint16_t)rec->gridColumn;
    obj->gridCellZ = (uint16_t)rec->gridRow;
    ObjectSetOrientation(obj, 0, (int32_t)(int16_t)rec->startHeading, 0);
    // Has to follow the position, zone and grid writes above, so that it works with the new place.
    ObjectUpdateWorldCoords(obj);
    obj->Flags0 |= FLAGS0_AI_PILOTED;
    obj->Flags1 |= FLAGS1_FLYING;
    obj->Flags2 &= (uint8_t)~FLAGS2_ON_GROUND;
    // Both this flag pair and the ejection state below must go: NetCheckMaxDeaths would still see
    // the aircraft as down, and NetRestartEjectedPlayer would accept it for another restart.
    obj->Flags9 &= (uint8_t)~(FLAGS9_RESTART_PENDING | FLAGS9_RETIRED);
    obj->ejectionState = 0;
    PartGroupBClear(obj);
    PartGroupDClear(obj);
    PartGroupCClear(obj);
    int32_t speed = catapult ? CATAPULT_SPEED : rec->speedKnots;
    // Kept between 0 and 32767, because the three speed fields are 16 bits wide.
    speed = speed > INT16_MAX ? INT16_MAX : speed < 0 ? 0 : speed;
    obj->airspeed = (int16_t)speed;
    obj->commandedSpeed = (int16_t)speed;
    obj->speed = (int16_t)speed;
    ParticlesOffForParent(obj, nullptr);
    ObjectRemoveGroup(obj);
    ObjectWeaponsDefault(obj);
    NetRearmObject(obj);
    ObjectCollisionInit(obj);
    NetEntityRestartCountBump(entityId);
    // Sent only after the whole reset, once position, speed, stores and fuel have their starting
    // values.
    NetEntitySendCreateToAll(entityId);
    DebugMsgInt(1, 0, "restarted player-S ", entityId);
    if (obj == SimObjectSlot(0))
        obj->Flags2 &= (uint8_t)~FLAGS2_AUTOPILOT;
    // A view that followed the ejected seat or a weapon of this aircraft starts over with it.
    MOBJ *viewed = g_viewCore.viewedObject;
    // Applies when the viewed object is not the aircraft itself but is owned by it. Owners that
    // are mission records are ruled out first, because their reference is no object slot.
    if (viewed && viewed != obj && !OwnerIsRecord(viewed->ownerRef) && SimObjectSlot(OwnerIndex(viewed->ownerRef)) == obj)
        HudResetOnRestart(obj);
}

// The loss of an ejected or crashed player counted once; with its lives gone it leaves. A loss
// no report counted is nobody's kill: it counts as a crash, as each client counts it when the
// restart finds its copy ejecting (NetSetClientHit), so the host's slot and the clients' mirrors
// agree.
int NetRestartEjectedPlayer(MOBJ *obj)
{
    // Only an ejecting or retired aircraft qualifies. The result is 0 when the host went on to the
    // restart and 1 otherwise.
    if (!obj || (obj->ejectionState == 0 && !(obj->Flags9 & FLAGS9_RETIRED)))
        return 1;
    int32_t id = NetGetEntityId(obj);
    ClientSlot *s = nullptr;
    if (NetFindClientById(id, &s, nullptr) != 0)
        return 1;
    // If a report already marked the slot, the loss is in the counters and must not be added
    // again.
    if (!(s->flags & CLIENT_SLOT_DOWN)) {
        s->flags |= CLIENT_SLOT_DOWN;
        Bump(s->crashes);
    }
    int32_t maxDeaths = g_netGameData.maxDeaths;
    // This loss is already counted here, so nothing is added, unlike in NetPlayerDown. With a
    // limit of 3, the third loss removes the player.
    if (maxDeaths >= 0 && Losses(s) >= maxDeaths) {
        NetSendEntityRemove(id, 0);
        // The node's own player is out of the game; another player's slot is freed.
        if (NetFlowFlags.hosting && obj == SimObjectSlot(0))
            NetLinkState = LINK_OUT_OF_LIVES;
        else if (NetFlowFlags.hosting)
            NetPlayerLeft(id);
        return 1;
    }
    DebugMsgInt(1, 0, "restart ejected player ", id);
    NetRestartPlayer(id);
    return NetFlowFlags.hosting ? 0 : 1;
}

// Does not count the loss itself and takes the counters as they stand, so the loss must be booked
// before this call.
void NetRestartHitPlayer(MOBJ *obj)
{
    if (!NetFlowFlags.hosting || !obj)
        return;
    int32_t id = NetGetEntityId(obj);
    ClientSlot *s = nullptr;
    if (NetFindClientById(id, &s, nullptr) != 0)
        return;
    int32_t maxDeaths = g_netGameData.maxDeaths;
    if (maxDeaths < 0 || Losses(s) < maxDeaths) {
        DebugMsgInt(1, 0, "restart hit player ", id);
        NetRestartPlayer(id);
        return;
    }
    NetSendEntityRemove(id, 0);
    if (obj == SimObjectSlot(0))
        NetLinkState = LINK_OUT_OF_LIVES;
    else
        NetPlayerLeft(id);
}

// Asks the host to re-arm an aircraft this client owns. The client's own copy is not refilled
// here; that happens when the host's answer reaches NetRecvRestart.
void NetSendRestartRequest(const MOBJ *obj)
{
    if (!obj || !NetFlowFlags.client || !ObjectIsNetOwned(obj))
        return;
    int32_t id = NetGetEntityId(obj);
    if (id < 0)
        return;
    uint8_t p[24];
    // Without the record flag: the host's answer in NetSendRestart carries it.
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE);
    NetStore32(p + MSG_RESTART_ID, (uint32_t)id);
    NetXmitTo(&NetNode.host, NetMsgRestartRequest, p, sizeof p);
}

void NetSendRestart(int32_t entityId)
{
    MOBJ *obj = EntityObject(entityId);
    if (!obj) {
        DebugTrap();
        return;
    }
    // The relay skips the host's own slot, so the host refills its copy here and the clients do so
    // on receiving the message.
    NetRearmObject(obj);
    uint8_t p[24];
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE | NET_FLAG_RECORD);
    NetStore32(p + MSG_RESTART_ID, (uint32_t)entityId);
    NetXmitAll(-1, NetMsgRestart, p, sizeof p, 1);
}

// The sender's own entity only: the edge checked that its slot owns the id.
static bool FromOwner(const NetInPacket *in, int32_t id)
{
    ClientSlot *s = nullptr;
    int slot = -1;
    // The host's own slot is refused, since its player does not reach it by message. For the
    // others the slot's address must be the packet's source.
    return NetFindClientById(id, &s, &slot) == 0 && slot != NetOwnSlotIndex && NetAddrEqual(&s->address, &in->source);
}

int NetRecvRestartRequest(NetInPacket *in)
{
    int32_t id = -1;
    // The order matters: the id has to be read before FromOwner can test it.
    if (!NetFlowFlags.hosting || NetInI32(in, MSG_RESTART_ID, &id) != 0 || !FromOwner(in, id))
        return 0;
    NetSendRestart(id);
    return 0;
}

int NetRecvRestart(NetInPacket *in)
{
    if (NetFlowFlags.hosting) {
        DebugTrap();
        return 0;
    }
    int32_t id = -1;
    // Only the host may order a re-arm. Played-back messages pass as well, since they are fed in
    // under the host's address.
    if (!NetAddrEqual(&in->source, &NetNode.host) || NetInI32(in, MSG_RESTART_ID, &id) != 0)
        return 0;
    MOBJ *obj = EntityObject(id);
    if (!obj) {
        DebugTrap();
        return 0;
    }
    NetRearmObject(obj);
    return 0;
}

void NetSendEntityStatus(int32_t entityId, int code)
{
    uint8_t p[38];
    NetPacketBegin(p, sizeof p, NET_FLAG_RELIABLE | NET_FLAG_RECORD);
    NetStore32(p + MSG_STATUS14_ID, (uint32_t)entityId);
    p[MSG_STATUS14_CODE] = (uint8_t)code;
    if (NetFlowFlags.hosting)
        NetXmitAll(-1, NetMsgEntityStatus, p, sizeof p, 1);
    else
        NetXmitTo(&NetNode.host, NetMsgEntityStatus, p, sizeof p);
}

void NetSendEntityStatus3(const MOBJ *obj)
{
    int32_t id = NetGetEntityId(obj);
    if (id >= 0)
        NetSendEntityStatus(id, STATUS_EJECTED);
}

int NetRecvEntityStatus(NetInPacket *in)
{
    int32_t id = -1;
    uint8_t code = 0;
    if (NetInI32(in, MSG_STATUS14_ID, &id) != 0 || NetInU8(in, MSG_STATUS14_CODE, &code) != 0)
        return 0;
    // The host accepts a status only from the entity's owner, a client only from the host.
    if (NetFlowFlags.hosting ? !FromOwner(in, id) : !NetAddrEqual(&in->source, &NetNode.host))
        return 0;
    // Other codes are read and ignored.
    if (code == STATUS_EJECTED) {
        MOBJ *obj = EntityObject(id);
        if (obj)
            NetRestartEjectedPlayer(obj);
    }
    return 0;
}

// The host settles the restart at once. A client sends the ejected status and returns 1, and the
// host's handler for that message then runs the same NetRestartEjectedPlayer.
int EjectedPilotNetLanded(MOBJ *aircraft)
{
    if (NetFlowFlags.hosting)
        return NetRestartEjectedPlayer(aircraft);
    NetSendEntityStatus3(aircraft);
    return 1;
}

// ---- Too few players and the Max Deaths restart ----------------------------------------------

static uint8_t s_fewArmed;
static int32_t s_fewGraceEnd;
static int32_t s_maxDeathsCheck;

void NetRestartClockArm(void) { s_maxDeathsCheck = SimClock.realSeconds + NetRestartDelay; }

void NetCheckPlayerCount(void)
{
    if (!NetFlowFlags.hosting || SimPaused)
        return;
    MOBJ *viewed = g_viewCore.viewedObject;
    // While the view is on an ejecting object no decision is made, but the grace time keeps
    // running.
    if (viewed && viewed->ejectionState != 0)
        return;
    int32_t now = SimClock.realSeconds;
    // The grace time starts with the first check and not with the reset, so players have 120
    // seconds to join from then on.
    if (!s_fewArmed) {
        s_fewArmed = 1;
        s_fewGraceEnd = now + FEW_PLAYERS_GRACE_S;
    }
    if (NetCountClients() >= 2) {
        // Each check with two or more clients moves the limit on. If the last such check was at
        // second 500, the grace ends at 620 and a check at that moment sets the end to 624.
        s_fewGraceEnd = now + FEW_PLAYERS_GRACE_S;
        return;
    }
    // The zero test lets the deadline be set once; otherwise each later check would push it
    // further away.
    if (now >= s_fewGraceEnd && NetEndDeadlines.tooFewEnd == 0)
        NetEndDeadlines.tooFewEnd = now + FEW_PLAYERS_END_S;
}

void NetCheckMaxDeaths(void)
{
    MOBJ *own = SimObjectSlot(0);
    if (!own || !InNetGame())
        return;
    int32_t now = SimClock.realSeconds;
    bool down = own->ejectionState != 0 || (own->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) ||
                (own->Flags9 & FLAGS9_RETIRED);
    if (!down) {
        // Renewed while the aircraft is up, so the delay runs from the last check before the loss.
        // With the default of 10 and that check at second 100, the restart notice is due at 110
        // and its deadline is 115.
        s_maxDeathsCheck = now + NetRestartDelay;
        NetEndDeadlines.restartKind = 0;
        return;
    }
    ClientSlot *s = nullptr;
    int32_t id = NetGetEntityId(own);
    if (NetFindClientById(id, &s, nullptr) == 0) {
        // A loss not yet marked is counted in advance. With a limit of 3 and two counted losses
        // that makes 3, so no restart is announced.
        int losses = Losses(s) + ((s->flags & CLIENT_SLOT_DOWN) ? 0 : 1);
        if (g_netGameData.maxDeaths >= 0 && losses >= g_netGameData.maxDeaths)
            return;
    }
    if (now >= s_maxDeathsCheck && NetEndDeadlines.restartKind == 0) {
        NetEndDeadlines.restartDeadline = now + RESTART_NOTICE_S;
        // The kind also serves as the mark that the notice is out, which keeps the deadline from
        // moving at each check. It is 2 while the lifetime set by NetPlayerDown is still above 0,
        // and 1 otherwise.
        NetEndDeadlines.restartKind = own->lifetime > 0 ? 2 : 1;
    }
}

void NetPlayersReset(void)
{
    s_fewArmed = 0;
    s_fewGraceEnd = 0;
    s_maxDeathsCheck = 0;
    memset(&NetEndDeadlines, 0, sizeof NetEndDeadlines);
    // The remembered numbers must go with the old game: a node's sequence starts at 4096 again
    // after a reset, and a new loss could match an old number and be dropped as a repeat.
    memset(s_downSequences, 0, sizeof s_downSequences);
    s_downSequenceNext = s_downSequencesKept = 0;
}

// ---- Left for the entities --------------------------------------------------------------------

void NetRestartTimeTake(void) {}
int NetClientKillRule(const MOBJ *) { return NET_KILL_RULE_ORDINARY; }
