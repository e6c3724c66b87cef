// Entity reports, commands and smoothing: the owner's state reports and object states, the
// receivers' steering of their copies toward them (correction velocity, snap, attitude and
// part rates), collisions, updates, commands and events, the part interpolation and the
// clearing of an object's network state. Who may send each message is the checked edge's
// (net/netedge); here every offset, record index, slot and count is checked against its table,
// and every value taken from a packet is limited to its field. Owns NetReportStats.
#include "net/netreport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/simclock.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netjoin.h"
#include "net/netdispatch.h"
#include "net/netpacket.h"
#include "net/netreplay.h"
#include "net/netslots.h"
#include "render/trails.h"
#include "sim/eject.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/sites.h"
#include "sim/stepsvc.h"

// Running counts for the whole session: nothing in the code below sets them back to 0.
// highestInFrame is a maximum and hostInterval is overwritten by each report for id 1; the other
// fields count up by one per case.
NetReportStatsRec NetReportStats;

// A whole turn is 28800 angle units, so HALF_TURN is the bound that Fold uses to choose the short
// way round. The byte sizes are the exact packet lengths sent, and the relays also use them as the
// least length they will copy from.
enum : int { STATES_MAX_BYTES = NET_MAX_PACKET, COLLISION_BYTES = 62, UPDATE_BYTES = 100, COMMAND_BYTES = 96,
             OBJSTATE_BYTES = 40, HALF_TURN = 14400 };
// The end entry of the part list carries both values. PartEntries stops only when key and offset
// match together.
enum : uint16_t { PART_END_OFFSET = 0xFFFF };
enum : uint8_t { PART_END_KEY = 0xFF };

// An object's collision came to the host from the network: its relay leaves out the reporter.
static uint8_t s_collisionFromNet[OBJECT_TABLE_SLOTS];

void NetReportLogCounts(void)
{
    const NetReportStatsRec &s = NetReportStats;
    SimLogLevel(1, "Entity reports: sent %u, applied %u, stale %u, same frame %u, unknown %u, snaps %u, parts refused %u, "
                   "commands refused %u\n",
                s.reportsSent, s.reportsApplied, s.reportsStale, s.reportsSameFrame, s.reportsUnknown, s.snaps,
                s.partsRefused, s.commandsRefused);
}

// ---- Small readers -----------------------------------------------------------------------------

static int32_t In32(const NetInPacket *in, int at)
{
    int32_t v;
    NetInI32(in, at, &v);
    return v;
}
static int16_t In16(const NetInPacket *in, int at)
{
    int16_t v;
    NetInI16(in, at, &v);
    return v;
}
static uint8_t In8(const NetInPacket *in, int at)
{
    uint8_t v;
    NetInU8(in, at, &v);
    return v;
}
// The sequence number stands at byte 8 of the packet header. It is read only for reports from
// other nodes; a node's check of its own report does not look at it.
static uint32_t SequenceOf(const NetInPacket *in)
{
    uint32_t s;
    NetInU32(in, 8, &s);
    return s;
}

// The handle is the record index plus one, so that 0 can mean "no record": handle 5 is record 4,
// and a null object or handle 0 gives null.
static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    return obj && obj->missionRecordHandle ? MissionRecord((int)obj->missionRecordHandle - 1) : nullptr;
}

// An object put where a packet says, its zone bytes masked to the map's 16 by 8 zones.
static void PlaceAt(MOBJ *obj, uint32_t x, int32_t altitude, uint32_t z, uint32_t zoneX, uint32_t zoneZ)
{
    obj->positionX = x;
    obj->altitude = altitude;
    obj->positionZ = z;
    // The masks keep the low bits only, so a zone byte of 0x13 lands in zone 3 and a z zone of 9
    // in zone 1.
    obj->zoneX = (uint8_t)(zoneX & 0x0F);
    obj->zoneZ = (uint8_t)(zoneZ & 0x07);
    // The world coordinates are derived from the five fields above, so they are rebuilt last;
    // called earlier, it would mix the new place with the old one.
    ObjectUpdateWorldCoords(obj);
}

// Saturates instead of cutting off the high bits: 3,000,000,000 becomes 2,147,483,647, where a
// plain cast would turn a large correction into one of the opposite sign. ClampI16 does the same
// for rates, angles and steps, so 40000 becomes 32767.
static int32_t ClampI32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }
static int16_t ClampI16(int64_t v) { return (int16_t)std::clamp<int64_t>(v, INT16_MIN, INT16_MAX); }

// An angle difference folded into -14400..14399, the short way round.
static int32_t Fold(int32_t d)
{
    // The remainder keeps the sign of d, so both ends need a test. With 28800 units to a turn,
    // 28000 becomes -800 and -20000 becomes 8800.
    d %= ANGLE_TURN;
    if (d >= HALF_TURN) d -= ANGLE_TURN;
    if (d < -HALF_TURN) d += ANGLE_TURN;
    return d;
}

// A position as one number: zones of 0x5A000000 units each.
static int64_t Absolute(uint32_t fraction, uint8_t zone) { return (int64_t)zone * kZoneWidth + fraction; }

// A message of every node's: the host sends it to every player; a client to its host, whose
// aircraft it may not know yet, and to the other players it knows.
static void SendToAll(int id, uint8_t *p, int length)
{
    if (NetFlowFlags.hosting) {
        NetXmitAll(-1, id, p, length, 1);
        return;
    }
    NetXmitTo(&NetNode.host, id, p, length);
    // NetXmitTo serves one receiver, so the recorder is fed here, once per message and not once
    // per copy sent to the players below.
    ReplayRecordPacket(p, length);
    for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
        const ClientSlot &s = NetClientSlots[i];
        // The host already had its copy above, so a slot with its address is passed over, as is
        // this node's own slot; otherwise the host would get the message twice.
        if ((s.flags & CLIENT_SLOT_IN_USE) && i != NetOwnSlotIndex && !NetAddrEqual(&s.address, &NetNode.host))
            NetXmitTo(&s.address, id, p, length);
    }
}

// ---- The type's part list ----------------------------------------------------------------------

// The parts of the type's groups (gear, hook, group B, air brake, bay), each record once: the
// record index (0..69) and its motion mode; the count.
struct TypePart {
    int record;
    int mode;
};
// Equal to the number of part records (0 to 69). As each record enters the list once, an array of
// this size holds the longest possible list.
enum : int { TYPE_PARTS_MOST = 70 };
// Walks the five null-terminated lists in a fixed order and turns each part kind into a record
// index. A group the type lacks has a null list and is skipped. When two groups name the same
// record, the first one met decides the motion mode.
static int TypePartList(uint32_t type, TypePart *out)
{
    const PartGroupEntry *const *lists[] = {PartGearList(type), PartHookList(type), PartGroupBList(type),
                                            PartAirBrakeList(type), PartBayList(type)};
    int n = 0;
    for (const PartGroupEntry *const *list : lists) {
        for (int i = 0; list && list[i] && n < TYPE_PARTS_MOST; i++) {
            int32_t offset = PartKindOffset(list[i]->kind);
            // The record index is later used directly on obj->parts, so an offset that is
            // negative, beyond the part area or not on a record boundary is dropped here, and the
            // users of the list need no check of their own.
            if (offset < 0 || offset >= NET_PART_AREA_BYTES || offset % (int32_t)sizeof(PartRecord) != 0)
                continue;
            int record = offset / (int)sizeof(PartRecord);
            bool seen = false;
            for (int k = 0; k < n; k++) seen |= out[k].record == record;
            if (!seen) out[n++] = {record, list[i]->mode};
        }
    }
    return n;
}

// ---- State reports (12) ----------------------------------------------------------------------------

static int BuildStates(MOBJ *obj, int32_t id, bool player, uint8_t *p)
{
    // The header is begun with the full buffer size because the number of parts is not known yet;
    // the caller's buffer must therefore hold STATES_MAX_BYTES. The real length is the return
    // value.
    NetPacketBegin(p, STATES_MAX_BYTES, NET_FLAG_RECORD);
    const MissionObjectRecord *rec = RecordOf(obj);
    NetStore32(p + MSG_STATES_ID, (uint32_t)id);
    // A mission record without a type sends 0 here, even when the object has one. The receiver
    // leaves out its type comparison for 0.
    NetStore32(p + MSG_STATES_TYPE, rec ? rec->varType : obj->type);
    uint8_t bits = 0;
    if (obj->Flags3 & FLAGS3_GUN_TRIGGER) bits |= NET_STATE_GUN;
    if (obj->Flags5 & FLAGS5_HELD) bits |= NET_STATE_HELD;
    if (obj->Flags1 & FLAGS1_FLYING) bits |= NET_STATE_FLYING;
    if (obj->Flags3 & FLAGS3_ATTACHMENT) bits |= NET_STATE_TRAIL;
    if (player) bits |= NET_STATE_PLAYER;
    p[MSG_STATES_BITS] = bits;
    for (int i = 0; i < 3; i++) NetStore32(p + MSG_STATES_VEL_X + 4 * i, (uint32_t)obj->velocity[i]);
    NetStore32(p + MSG_STATES_Z, obj->positionZ);
    NetStore32(p + MSG_STATES_X, obj->positionX);
    NetStore32(p + MSG_STATES_ALT, (uint32_t)obj->altitude);
    p[MSG_STATES_ZONE_X] = obj->zoneX;
    p[MSG_STATES_ZONE_Z] = obj->zoneZ;
    NetStore16(p + MSG_STATES_PITCH, (uint16_t)obj->pitch);
    NetStore16(p + MSG_STATES_ROLL, (uint16_t)obj->roll);
    NetStore16(p + MSG_STATES_HEADING, (uint16_t)obj->heading);
    NetStore16(p + MSG_STATES_PITCH_RATE, (uint16_t)obj->pitchRate);
    NetStore16(p + MSG_STATES_ROLL_RATE, (uint16_t)obj->rollRate);
    NetStore16(p + MSG_STATES_YAW_RATE, (uint16_t)obj->yawRate);
    NetStore16(p + MSG_STATES_CMD_ROLL_RATE, (uint16_t)obj->rollCommand);
    NetStore16(p + MSG_STATES_CMD_PITCH_RATE, (uint16_t)obj->pitchCommand);
    NetStore16(p + MSG_STATES_CMD_YAW_RATE, (uint16_t)obj->yawCommand);
    NetStore16(p + MSG_STATES_THROTTLE, (uint16_t)obj->throttleCommand);
    p[MSG_STATES_FIRE_CODE] = obj->selectedWeaponClass;
    TypePart parts[TYPE_PARTS_MOST];
    const int n = TypePartList(obj->type, parts);
    int at = MSG_STATES_PARTS;
    for (int i = 0; i < n; i++) {
        const PartRecord &part = obj->parts[parts[i].record];
        // A held part gets no entry, so the receiver keeps whatever target and step it already has
        // for that part.
        if (part.state & PART_STATE_HELD) continue;
        // Room for this entry and the end entry.
        if (at + 2 * MSG_STATES_PART_BYTES > STATES_MAX_BYTES) {
            SimLogLevel(0, "ERROR: HIT ART LIM\n");
            break;
        }
        // An entry is the motion mode at byte 0, the record's byte offset at 2 and the angle,
        // widened to 32 bits, at 4. The receiver takes the mode from its own part list and uses
        // this byte only to recognise the end entry.
        p[at] = (uint8_t)parts[i].mode;
        NetStore16(p + at + 2, (uint16_t)(parts[i].record * (int)sizeof(PartRecord)));
        NetStore32(p + at + 4, (uint32_t)(int32_t)part.angle);
        at += MSG_STATES_PART_BYTES;
    }
    // The loop above always leaves room for this entry, also when it stopped at the limit, so a
    // report that was cut short still ends properly.
    p[at] = PART_END_KEY;
    NetStore16(p + at + 2, PART_END_OFFSET);
    NetStore32(p + at + 4, 0xFFFFFFFFu);
    at += MSG_STATES_PART_BYTES;
    // A type with few or no parts still sends the minimum length. The bytes after the end entry
    // are not read as parts, because the receiver stops at that entry.
    return std::max<int>(at, NET_STATES_MIN_BYTES);
}

// Sends the state report of one object. The report is built once, run through this node's own
// NetEntityConsistencyCheck as a self check, and then sent to everyone. The self check keeps the
// object's net fields, last sent attitude and send tick in step with what the receivers are told.
void NetObjectCheckRef(MOBJ *obj)
{
    if (!obj) return;
    const int32_t id = NetGetEntityId(obj);
    NetEntityRecord *r = NetEntityRecordById(id);
    // The id and the object must point at each other. If the record is gone or belongs to another
    // object, nothing is sent, since the receivers would steer the wrong copy.
    if (!r || r->object != obj) {
        SimLogLevel(0, "ERROR: MOBJ ptr discrepancy: %i %i\n", (int)id, ObjectSlotOf(obj));
        ErrorLevelAtLeast1();
        return;
    }
    uint8_t p[STATES_MAX_BYTES];
    const int length = BuildStates(obj, id, r->player != 0, p);
    NetInPacket self{p, length, NetNode.own, 0};
    NetEntityConsistencyCheck(&self, 1);
    SendToAll(NetMsgEntityStates, p, length);
    // Counts reports, not copies: one report to five players adds 1.
    NetReportStats.reportsSent++;
}

// Steps 6's state comparison: the mismatch count and its warnings.
static void StateDiscrepancies(MOBJ *obj, NetEntityRecord *r, int32_t id, uint8_t bits)
{
    // The three comparisons share one counter, which rises only on a mismatch and is not lowered
    // when the states agree, so the mismatches need not follow each other. From a count of 1, a
    // report in which both flying and held differ reaches 2 and then 3, and the held test warns.
    const bool trail = (obj->Flags3 & FLAGS3_ATTACHMENT) != 0, reportTrail = (bits & NET_STATE_TRAIL) != 0;
    if (trail != reportTrail && ++r->discrepancyCount >= 20) {
        r->discrepancyCount = 0;
        SimLogLevel(1, "WARNING: Entity TRAIL discrepancy: ID, type, val = %i %u %u\n", (int)id, obj->type, bits);
        // A trail is only taken away here. One that is reported but absent on this copy gives the
        // warning and nothing more.
        if (!reportTrail) obj->Flags3 &= (uint8_t)~FLAGS3_ATTACHMENT;
    }
    const bool flying = (obj->Flags1 & FLAGS1_FLYING) != 0, reportFlying = (bits & NET_STATE_FLYING) != 0;
    const bool held = (obj->Flags5 & FLAGS5_HELD) != 0, reportHeld = (bits & NET_STATE_HELD) != 0;
    bool warned = false;
    if (flying != reportFlying && ++r->discrepancyCount >= 3) {
        r->discrepancyCount = 0;
        SimLogLevel(1, "WARNING: Entity MOVE discrepancy: ID, type, val = %i %u %u\n", (int)id, obj->type, bits);
        warned = true;
    }
    if (held != reportHeld && ++r->discrepancyCount >= 3) {
        r->discrepancyCount = 0;
        SimLogLevel(1, "WARNING: Entity DISABLE discrepancy: ID, type, val = %i %u %u\n", (int)id, obj->type, bits);
        warned = true;
    }
    // Once either of the two tests has warned, both states are taken from the report, not just the
    // one that tripped. Before that the copy keeps its own, which lets a brief difference caused
    // by delay pass.
    if (!warned) return;
    if (reportFlying) obj->Flags1 |= FLAGS1_FLYING;
    else obj->Flags1 &= (uint8_t)~FLAGS1_FLYING;
    // Setting the held state is one flag, but leaving it runs the full ObjectClearNetState, which
    // also drops rates, commands and the target. It is called only when the copy really was held,
    // so that an ordinary object does not lose its target.
    if (reportHeld) obj->Flags5 |= FLAGS5_HELD;
    else if (held) ObjectClearNetState(obj);
}

// Step 7: the correction velocity toward the reported position, or the snap to it.
static void PositionStep(MOBJ *obj, const NetInPacket *in, int64_t interval, bool self)
{
    // Steers by velocity instead of moving the object: the reported velocity plus whatever would
    // close the position error over one more interval. Only when that correction outweighs the
    // motion itself is the object put on the reported place. For the node's own object only the
    // net fields are written.
    const uint32_t x = (uint32_t)In32(in, MSG_STATES_X), z = (uint32_t)In32(in, MSG_STATES_Z);
    const int32_t alt = In32(in, MSG_STATES_ALT);
    // Zone bytes outside the map's 16 by 8 zones are taken modulo, as every zone byte is.
    const uint8_t zx = (uint8_t)(In8(in, MSG_STATES_ZONE_X) & 0x0F), zz = (uint8_t)(In8(in, MSG_STATES_ZONE_Z) & 0x07);
    int32_t reported[3];
    for (int i = 0; i < 3; i++) reported[i] = In32(in, MSG_STATES_VEL_X + 4 * i);
    const int64_t error[3] = {Absolute(x, zx) - Absolute(obj->positionX, obj->zoneX),
                              (int64_t)alt - obj->altitude,
                              Absolute(z, zz) - Absolute(obj->positionZ, obj->zoneZ)};
    // In 64 bits: a zone's error times 25,600 is far past 32 bits.
    const int64_t divisor = std::max<int64_t>(interval, NET_POSITION_INTERVAL_MIN);
    int64_t correction[3];
    // The interval is in hundredths of a frame, so the factor 25600 gives the error per frame
    // times 256. An error of 100 units with a divisor of 200 (two frames) gives 100 * 25600 / 200
    // = 12800, which is 50 units a frame.
    for (int i = 0; i < 3; i++) correction[i] = error[i] * 25600 / divisor;
    // The scale is brought up to date for this object's own z position before it is used;
    // otherwise the line below would take the value left by some other object. It is a 16.16
    // factor: 0x8000 halves the x correction.
    EastWestScaleUpdateNoBlend((int32_t)obj->positionZ, obj->zoneZ);
    correction[0] = (correction[0] * (int64_t)g_eastWestScale.scale) >> 16;
    const bool ship = ObjectCategoryOf(obj) == OBJCAT_SHIP;
    for (int i = 0; i < 3; i++) {
        // A ship closes only an eighth of its error per interval, and the test below also keeps it
        // from being snapped.
        if (ship) correction[i] /= 8;
        correction[i] = ClampI32(correction[i]);
    }
    for (int i = 0; i < 3; i++) {
        const int32_t v = ClampI32((int64_t)reported[i] + correction[i]);
        // The owner's velocity belongs to its simulation, so the self check notes only what was
        // reported. A remote copy flies with the corrected velocity.
        if (self) {
            obj->netVelocity[i] = reported[i];
        } else {
            obj->velocity[i] = v;
            obj->netVelocity[i] = v;
        }
    }
    obj->netPositionX = x;
    obj->netPositionZ = z;
    obj->netAltitude = alt;
    obj->netZoneX = zx;
    obj->netZoneZ = zz;
    // From here on only the snap is left. It is not for the node's own object, a ship, an attached
    // object or one with no speed.
    if (self || ship || (obj->Flags7 & FLAGS7_ATTACHED) || obj->speed == 0) return;
    const uint64_t moving = ApproxDistance3D(reported[0], reported[1], reported[2]);
    const uint64_t away = ApproxDistance3D((int32_t)correction[0], (int32_t)correction[1], (int32_t)correction[2]);
    // The snap needs a correction of at least twice the reported speed. At a reported 100, a
    // correction of 199 is still flown off and 200 snaps. With a reported speed of 0 the test
    // never returns, so the object is put in place directly.
    if (2 * moving > away) return;
    obj->positionX = x;
    obj->positionZ = z;
    obj->altitude = alt;
    obj->zoneX = zx;
    obj->zoneZ = zz;
    for (int i = 0; i < 3; i++) obj->netVelocity[i] = reported[i];
    ObjectUpdateWorldCoords(obj);
    NetReportStats.snaps++;
}

// Step 8: the rates toward the reported attitude.
static void AttitudeStep(MOBJ *obj, const NetInPacket *in, int64_t interval, bool self)
{
    // Both arrays run pitch, heading, roll, and netAttitude, netRates and sentAttitude are filled
    // in that same order; a change to one has to be made in all of them.
    const int16_t reported[3] = {In16(in, MSG_STATES_PITCH), In16(in, MSG_STATES_HEADING), In16(in, MSG_STATES_ROLL)};
    const int16_t current[3] = {obj->pitch, obj->heading, obj->roll};
    for (int i = 0; i < 3; i++) {
        obj->netAttitude[i] = reported[i];
        // Takes half of the difference, the short way round. The owner's own report was built from
        // the current attitude, so comparing with that would give 0 each time; it is compared with
        // the attitude sent before.
        int32_t rate = Fold((int32_t)reported[i] - (self ? obj->sentAttitude[i] : current[i])) / 2;
        // A half of 3600 or more means at least a quarter turn of difference, and it is halved
        // again: a difference of 8000 gives 4000 and then 2000. With an interval of 200 that
        // becomes a rate of 1000 a frame.
        if (std::abs(rate) >= 3600) rate /= 2;
        obj->netRates[i] = ClampI16((int64_t)rate * 100 / interval);
        if (self) obj->sentAttitude[i] = reported[i];
    }
}

// Step 9's part entries: the list ends at its end mark or at the datagram's end.
static void PartEntries(MOBJ *obj, const NetInPacket *in, int64_t interval)
{
    TypePart parts[TYPE_PARTS_MOST];
    const int n = TypePartList(obj->type, parts);
    // Only whole entries are read: an entry cut off by the end of the datagram is ignored, so a
    // list without an end mark cannot lead past the data.
    for (int at = MSG_STATES_PARTS; at + MSG_STATES_PART_BYTES <= in->length; at += MSG_STATES_PART_BYTES) {
        uint8_t key = In8(in, at);
        uint16_t offset;
        NetInU16(in, at + 2, &offset);
        if (key == PART_END_KEY && offset == PART_END_OFFSET) return;
        int found = -1;
        // The offset must fall on a record boundary and the record must be in this node's own list
        // for the type, so a packet can move only parts that belong to a group. A refused entry is
        // counted and the next one is still read.
        if (offset < NET_PART_AREA_BYTES && offset % sizeof(PartRecord) == 0)
            for (int i = 0; i < n; i++)
                if (parts[i].record == offset / (int)sizeof(PartRecord)) found = i;
        if (found < 0) {
            NetReportStats.partsRefused++;
            continue;
        }
        PartRecord &part = obj->parts[parts[found].record];
        const int16_t target = ClampI16(In32(in, at + 4));
        int32_t diff = (int32_t)target - part.angle;
        // An angle goes the short way round: from 28700 to 200 is +300 and not -28500. Parts with
        // another motion mode use the plain difference, as their values do not wrap.
        if (parts[found].mode == PART_MOTION_ANGLE) diff = Fold(diff);
        part.netAngle = target;
        // The step is the change per frame that reaches the target in one interval: a difference
        // of 300 with an interval of 200 gives 150. A difference too small for a whole unit gives
        // 0, and NetPartsInterpolate passes over such a part.
        part.netStep = ClampI16((int64_t)diff * 100 / interval);
    }
}

// Applies one state report to this node's copy of the object. With selfCheck set, the report is
// the node's own: the ownership, order, fire code, state comparison and part steps are left out,
// and the rest only keeps the books. Each early return leaves the motion untouched, and the result
// is 0 in every case.
int NetEntityConsistencyCheck(const NetInPacket *in, int selfCheck)
{
    if (!in || !in->bytes || in->length < NET_HEADER_BYTES) return 0;
    const bool self = selfCheck != 0;
    const int32_t id = In32(in, MSG_STATES_ID);
    const uint8_t bits = In8(in, MSG_STATES_BITS);
    // 1. The id.
    if (id == -1) {
        DebugTrap();
        return 0;
    }
    MOBJ *obj = nullptr;
    NetEntityRecord *r = nullptr;
    if (NetEntityFindById(id, &obj, &r) != 0 || !obj) {
        NetReportStats.reportsUnknown++;
        // A client that does not know the id asks about it, but until its entities are created it
        // asks only for player aircraft; otherwise every report arriving during the load would
        // bring a query. The host does not ask.
        if (!NetFlowFlags.hosting && (NetEntityCreateCompleted() || (bits & NET_STATE_PLAYER)))
            NetSendEntityIdQuery(id, 0);
        return 0;
    }
    // What this node owns it reports itself: no report from elsewhere steers it.
    if (!self && r->ownership == NET_OWN_LOCAL) {
        NetReportStats.reportsUnknown++;
        return 0;
    }
    // 2, 3. The counts and the type.
    r->queryCounter++;
    obj->Flags8 |= FLAGS8_NET_REPORT_RECEIVED;
    if (!self) {
        // Stops at 255 instead of wrapping to 0. The count is taken before the order check, so it
        // includes reports that are then dropped as stale or as a second one in the frame.
        r->receivedThisFrame = (uint8_t)std::min(r->receivedThisFrame + 1, 255);
        NetReportStats.highestInFrame = std::max<uint32_t>(NetReportStats.highestInFrame, r->receivedThisFrame);
    }
    // A client never runs the mission's scripts, so its records (its own aircraft's among them)
    // carry no type: only two records that both have one can disagree (else every report would
    // log).
    const MissionObjectRecord *rec = RecordOf(obj);
    const uint32_t reportedType = (uint32_t)In32(in, MSG_STATES_TYPE);
    if (rec && rec->varType != 0 && reportedType != 0 && rec->varType != reportedType) {
        // A type mismatch is logged and raises the error level, but the report is still applied.
        SimLogLevel(0, "ERROR: Entity type mismatch: %i %u %u\n", (int)id, rec->varType, reportedType);
        ErrorLevelAtLeast1();
    }
    // 4. The order, in serial-number arithmetic so the numbers after 0xFFFFFFFF still count as
    // later; one report per entity and frame. The owner's own bookkeeping is never stale.
    if (!self) {
        const uint32_t sequence = SequenceOf(in);
        // A lastSequence of 0 means no report has been applied yet, so the first one is accepted
        // whatever its number.
        if (r->lastSequence != 0 && NetSeqBefore(sequence, r->lastSequence)) {
            NetReportStats.reportsStale++;
            return 0;
        }
        // The first report of a frame wins. A later one is dropped even if it is newer, and it
        // neither raises lastSequence nor extends the silence deadline.
        if (r->flags & NET_ENTITY_REPORT_APPLIED) {
            NetReportStats.reportsSameFrame++;
            return 0;
        }
        r->flags |= NET_ENTITY_REPORT_APPLIED;
        r->lastSequence = sequence;
        NetEntitySetReportDeadline(id, ClampI32((int64_t)SimClock.simTimeMs + NET_ENTITY_SILENCE_MS));
        NetReportStats.reportsApplied++;
    }
    // 5. The interval since the last report, in hundredths of a frame at the measured rate.
    const uint32_t ticks = (uint32_t)SimClock.ticks60 - (uint32_t)obj->lastSendTick;
    int64_t interval = (int64_t)ticks * std::max<int32_t>(SimClock.framesPerSecond100, 0) / 60;
    // The lower bound of 1 matters: two reports in the same tick or a frame rate of 0 would give
    // 0, and AttitudeStep and PartEntries divide by this value.
    interval = std::clamp<int64_t>(interval, 1, INT32_MAX);
    // Set only after the interval was taken from it. A report dropped above does not get here, so
    // the interval runs between applied reports.
    obj->lastSendTick = SimClock.ticks60;
    if (id == 1) NetReportStats.hostInterval = (int32_t)interval;
    // 6. The fire code, the trigger and the state bits.
    if (!self) {
        obj->selectedWeaponClass = In8(in, MSG_STATES_FIRE_CODE);
        if (bits & NET_STATE_GUN) obj->Flags3 |= FLAGS3_GUN_TRIGGER;
        else obj->Flags3 &= (uint8_t)~FLAGS3_GUN_TRIGGER;
        // 5 is REPLAY_PLAYING: during playback the state bits are not compared, nor are they with
        // a protocol value outside 1 to 5.
        if (NetFlowFlags.replayMode != 5 && NetJoinClient.protocol >= 1 && NetJoinClient.protocol <= 5)
            StateDiscrepancies(obj, r, id, bits);
    }
    // 7, 8.
    PositionStep(obj, in, interval, self);
    AttitudeStep(obj, in, interval, self);
    // 9. The commanded rates, the throttle and the parts.
    obj->pitchCommand = In16(in, MSG_STATES_CMD_PITCH_RATE);
    obj->yawCommand = In16(in, MSG_STATES_CMD_YAW_RATE);
    obj->rollCommand = In16(in, MSG_STATES_CMD_ROLL_RATE);
    obj->throttleCommand = In16(in, MSG_STATES_THROTTLE);
    // The parts in a node's own report were read from the object a moment ago, so there is nothing
    // to steer toward.
    if (!self) PartEntries(obj, in, interval);
    return 0;
}

int NetRecvEntityQuery(NetInPacket *in) { return NetEntityConsistencyCheck(in, 0); }

// Moves each part by one step toward the angle PartEntries stored and ends exactly on it. A step
// of 0 marks a part at rest. With angle 28700, step 150 and target 200, the first call gives 50
// and the second 200, where the step is cleared.
void NetPartsInterpolate(MOBJ *obj)
{
    if (!obj) return;
    TypePart parts[TYPE_PARTS_MOST];
    const int n = TypePartList(obj->type, parts);
    for (int i = 0; i < n; i++) {
        PartRecord &part = obj->parts[parts[i].record];
        if (part.netStep == 0) continue;
        int32_t value = (int32_t)part.angle + part.netStep, left;
        if (parts[i].mode == PART_MOTION_ANGLE) {
            // The remainder is taken twice because the first one can be negative: -100 becomes
            // 28700.
            value = ((value % ANGLE_TURN) + ANGLE_TURN) % ANGLE_TURN;
            left = Fold((int32_t)part.netAngle - value);
        } else {
            left = (int32_t)part.netAngle - value;
        }
        // What is left has the sign of the step until the target is passed. A changed sign means
        // an overshoot, so the part is set on the target instead of swinging back and forth around
        // it.
        if (left == 0 || (left > 0) != (part.netStep > 0)) {
            part.angle = parts[i].mode == PART_MOTION_ANGLE
                             ? (int16_t)((((int32_t)part.netAngle % ANGLE_TURN) + ANGLE_TURN) % ANGLE_TURN)
                             : part.netAngle;
            part.netStep = 0;
        } else {
            part.angle = ClampI16(value);
        }
    }
}

// ---- Object states (37) ------------------------------------------------------------------------

// The state of a part group: its first listed part's target bit (0 for a type without one).
static uint8_t GroupState(MOBJ *obj, const PartGroupEntry *const *list)
{
    // Only the first part of a group is looked at; it stands for the whole group. Bit 0 is where
    // the part is heading, so a gear still on its way down already counts as down.
    if (!list || !list[0]) return 0;
    PartRecord *part = ObjectPart(obj, list[0]->kind);
    return part ? (uint8_t)(part->state & 1) : 0;
}

// Sends fuel, gun rounds, the five part groups and the wheel brakes as they stand, not as changes,
// so a later message makes up for a lost one. An object without an entity record is logged and not
// sent.
void NetSendObjectState(MOBJ *obj)
{
    if (!obj) return;
    const int32_t id = NetGetEntityId(obj);
    if (!NetEntityRecordById(id)) {
        SimLogLevel(0, "ERROR: BAD GENERAL STATE\n");
        return;
    }
    uint8_t p[OBJSTATE_BYTES];
    NetPacketBegin(p, sizeof p, NET_FLAG_RECORD);
    NetStore32(p + MSG_OBJSTATE_ID, (uint32_t)id);
    NetStore32(p + MSG_OBJSTATE_FUEL, (uint32_t)obj->fuel);
    NetStore32(p + MSG_OBJSTATE_GUN, (uint32_t)(int32_t)obj->gunRounds);
    // The group fields are paired with the part lists by position only: PART0 is the bay, GROUP_C
    // the hook and GROUP_D the air brake. NetApplyObjectState has to read them with the same
    // pairing.
    p[MSG_OBJSTATE_PART0] = GroupState(obj, PartBayList(obj->type));
    p[MSG_OBJSTATE_GEAR] = GroupState(obj, PartGearList(obj->type));
    p[MSG_OBJSTATE_GROUP_B] = GroupState(obj, PartGroupBList(obj->type));
    p[MSG_OBJSTATE_GROUP_C] = GroupState(obj, PartHookList(obj->type));
    p[MSG_OBJSTATE_GROUP_D] = GroupState(obj, PartAirBrakeList(obj->type));
    // The whole flag byte travels, but the receiver takes only the wheel brake bit from it.
    p[MSG_OBJSTATE_FLAG6] = obj->Flags6;
    SendToAll(NetMsgObjectState, p, (int)sizeof p);
}

// The step sends only when the object's parts or state changed.
void NetObjectUpdate(MOBJ *obj) { NetSendObjectState(obj); }

// Calls the switch only when the group's target differs from the wanted one, so repeated states do
// not start a movement again. Only bit 0 of the wanted byte counts, and a type without the group
// is left alone.
static void GroupSwitch(MOBJ *obj, const PartGroupEntry *const *list, uint8_t want, void (*on)(MOBJ *),
                        void (*off)(MOBJ *))
{
    if (!list || !list[0] || GroupState(obj, list) == (want & 1)) return;
    if (want & 1) on(obj);
    else off(obj);
}

void NetApplyObjectState(const NetInPacket *in)
{
    MOBJ *obj = NetEntityFindById_C(In32(in, MSG_OBJSTATE_ID));
    if (!obj) return;
    // Negative fuel becomes 0 and gun rounds are held to 0..32767, because the message carries 32
    // bits while the object keeps 16 for the rounds.
    obj->fuel = std::max<int32_t>(In32(in, MSG_OBJSTATE_FUEL), 0);
    obj->gunRounds = (int16_t)std::clamp<int32_t>(In32(in, MSG_OBJSTATE_GUN), 0, INT16_MAX);
    const uint32_t type = obj->type;
    GroupSwitch(obj, PartGearList(type), In8(in, MSG_OBJSTATE_GEAR), GearDown, GearUp);
    GroupSwitch(obj, PartGroupBList(type), In8(in, MSG_OBJSTATE_GROUP_B), GroupBOn, GroupBOff);
    GroupSwitch(obj, PartHookList(type), In8(in, MSG_OBJSTATE_GROUP_C), HookDown, HookUp);
    GroupSwitch(obj, PartAirBrakeList(type), In8(in, MSG_OBJSTATE_GROUP_D), PartSequenceEOn, PartSequenceEOff);
    GroupSwitch(obj, PartBayList(type), In8(in, MSG_OBJSTATE_PART0), PartPairAOpen, PartPairACloseIfOpen);
    if (In8(in, MSG_OBJSTATE_FLAG6) & FLAGS6_WHEEL_BRAKES) obj->Flags6 |= FLAGS6_WHEEL_BRAKES;
    else obj->Flags6 &= (uint8_t)~FLAGS6_WHEEL_BRAKES;
}

int NetRecvObjectState(NetInPacket *in)
{
    NetApplyObjectState(in);
    return 0;
}

// ---- Collisions (5) ------------------------------------------------------------------------------

int NetCollisionRecordById(int32_t id, NetEntityRecord **out)
{
    // Returns 0 when the record exists and 1 when not; `out` is written in both cases, with null
    // for an unknown id.
    NetEntityRecord *r = NetEntityRecordById(id);
    if (out) *out = r;
    return r ? 0 : 1;
}

int NetCollisionRecordOf(const MOBJ *obj, NetEntityRecord **out)
{
    return NetCollisionRecordById(obj ? NetGetEntityId(obj) : -1, out);
}

static bool Networked(const MOBJ *obj) { return (obj->Flags8 & (FLAGS8_REPORTED_HERE | FLAGS8_REMOTE)) != 0; }

// Reports a collision of an object this node reports or receives. A client tells only the host,
// and the host tells the players. The other object may be null or unknown to the network; a null
// one goes out as id -1.
void NetSendCollision(MOBJ *obj, MOBJ *other, int value)
{
    if (!NetFlowFlags.networkGame || !obj || !Networked(obj)) return;
    NetEntityRecord *r = nullptr;
    if (NetCollisionRecordOf(obj, &r) != 0) {
        SimLogLevel(0, "ERROR: no collision entity struct\n");
        return;
    }
    uint8_t p[COLLISION_BYTES];
    NetPacketBegin(p, sizeof p, NET_FLAG_RECORD);
    NetStore32(p + MSG_COLLISION_ID, (uint32_t)r->id);
    NetStore32(p + MSG_COLLISION_OTHER_ID, (uint32_t)(other ? NetGetEntityId(other) : -1));
    NetStore32(p + MSG_COLLISION_VALUE, (uint32_t)value);
    NetStore32(p + MSG_COLLISION_X, obj->positionX);
    NetStore32(p + MSG_COLLISION_ALT, (uint32_t)obj->altitude);
    NetStore32(p + MSG_COLLISION_Z, obj->positionZ);
    p[MSG_COLLISION_ZONE_X] = obj->zoneX;
    p[MSG_COLLISION_ZONE_Z] = obj->zoneZ;
    if (!NetFlowFlags.hosting) {
        NetXmitTo(&NetNode.host, NetMsgCollision, p, sizeof p);
        return;
    }
    // A collision a client reported goes to everyone but the reporter.
    const int slot = ObjectSlotOf(obj);
    // Either mark shows that the news came from a client. The slot mark is separate from the
    // object's pending flag, so the reporter is still left out if that flag has been cleared by
    // then.
    const bool reported = (obj->Flags9 & FLAGS9_NET_COLLISION_PENDING) || (slot >= 0 && s_collisionFromNet[slot]);
    // The slot mark serves for one relay. Left set, it would keep the reporter from hearing of a
    // later collision that the host itself found.
    if (slot >= 0) s_collisionFromNet[slot] = 0;
    NetXmitAll(reported ? r->id : -1, NetMsgCollision, p, sizeof p, 1);
}

int NetRecvCollision(NetInPacket *in)
{
    const int32_t id = In32(in, MSG_COLLISION_ID), other = In32(in, MSG_COLLISION_OTHER_ID);
    MOBJ *obj = nullptr;
    NetEntityRecord *r = nullptr;
    if (NetEntityFindById(id, &obj, &r) != 0 || !obj) {
        SimLogLevel(0, "TRAP ERROR: no issuing MOBJ of ID, colliding ID: %i %i\n", (int)id, (int)other);
        return 0;
    }
    // Partner and value wait in the entity record, and the pending flag tells the simulation to
    // look. NetGetCollisionPartner hands them out; a second collision before that replaces the
    // first.
    r->collisionPartner = other;
    r->collisionValue = In32(in, MSG_COLLISION_VALUE);
    obj->Flags9 |= FLAGS9_NET_COLLISION_PENDING;
    if (NetFlowFlags.hosting) {
        const int slot = ObjectSlotOf(obj);
        if (slot >= 0) s_collisionFromNet[slot] = 1;
    }
    PlaceAt(obj, (uint32_t)In32(in, MSG_COLLISION_X), In32(in, MSG_COLLISION_ALT), (uint32_t)In32(in, MSG_COLLISION_Z),
            In8(in, MSG_COLLISION_ZONE_X), In8(in, MSG_COLLISION_ZONE_Z));
    return 0;
}

// Returns the stored value and, through the pointer, the partner's handle. The handle is set to 0
// first, so it stays 0 when there is no partner or the partner is no longer known, while the value
// is still returned.
int NetGetCollisionPartner(MOBJ *obj, uint32_t *partnerHandle)
{
    if (partnerHandle) *partnerHandle = 0;
    NetEntityRecord *r = nullptr;
    if (!obj || NetCollisionRecordOf(obj, &r) != 0) return 0;
    MOBJ *partner = r->collisionPartner != -1 ? NetEntityFindById_C(r->collisionPartner) : nullptr;
    if (partnerHandle && partner) *partnerHandle = ThreatHandleOfObject(partner);
    return r->collisionValue;
}

// ---- Updates (11) ----------------------------------------------------------------------------------

void NetSendEntityUpdate(MOBJ *obj)
{
    // Only the owner announces the loss of its object, so the same loss is not sent by every node
    // that sees it.
    if (!NetFlowFlags.networkGame || !obj || !ObjectIsNetOwned(obj)) return;
    const int32_t id = NetGetEntityId(obj);
    if (id < 0) return;
    uint8_t p[UPDATE_BYTES];
    NetPacketBegin(p, sizeof p, NET_FLAG_RECORD);
    NetStore32(p + MSG_UPDATE_ID, (uint32_t)id);
    NetStore32(p + MSG_UPDATE_X, obj->positionX);
    NetStore32(p + MSG_UPDATE_ALT, (uint32_t)obj->altitude);
    NetStore32(p + MSG_UPDATE_Z, obj->positionZ);
    // The zones take 16 bits in this message and one byte in the state report; the receiver reads
    // 16 here and PlaceAt masks them.
    NetStore16(p + MSG_UPDATE_ZONE_X, obj->zoneX);
    NetStore16(p + MSG_UPDATE_ZONE_Z, obj->zoneZ);
    uint32_t bits = 0;
    if (obj->Flags3 & FLAGS3_ATTACHMENT) bits |= NET_UPDATE_TRAIL;
    if (obj->Flags2 & FLAGS2_ON_GROUND) bits |= NET_UPDATE_GROUND | NET_UPDATE_GROUND_MARK;
    NetStore32(p + MSG_UPDATE_BITS, bits);
    if (NetFlowFlags.hosting) NetXmitAll(-1, NetMsgEntityUpdate, p, sizeof p, 1);
    else NetXmitTo(&NetNode.host, NetMsgEntityUpdate, p, sizeof p);
}

int NetRecvEntityUpdate(NetInPacket *in)
{
    if (!NetFlowFlags.networkGame) return 0;
    const int32_t id = In32(in, MSG_UPDATE_ID);
    MOBJ *obj = NetEntityFindById_C(id);
    if (!obj) {
        DebugTrap();
        return 0;
    }
    // This message stands for the loss of the object: whatever its bits say, the copy is marked
    // destroyed and put where the owner lost it.
    obj->Flags1 |= FLAGS1_DESTROYED;
    PlaceAt(obj, (uint32_t)In32(in, MSG_UPDATE_X), In32(in, MSG_UPDATE_ALT), (uint32_t)In32(in, MSG_UPDATE_Z),
            (uint16_t)In16(in, MSG_UPDATE_ZONE_X), (uint16_t)In16(in, MSG_UPDATE_ZONE_Z));
    const uint32_t bits = (uint32_t)In32(in, MSG_UPDATE_BITS);
    // An object that already has a trail is left as it is, so a repeated message does not attach a
    // second one.
    if ((bits & NET_UPDATE_TRAIL) && !(obj->Flags3 & FLAGS3_ATTACHMENT)) ObjectTrailAttach(obj);
    if (bits & NET_UPDATE_GROUND_MARK) obj->Flags2 |= FLAGS2_ON_GROUND;
    // The other players learn of a client's loss from the host.
    if (NetFlowFlags.hosting && !in->fromReplay && in->length >= UPDATE_BYTES) {
        uint8_t p[UPDATE_BYTES];
        // The relay gets a fresh header of its own and only the bytes after it are copied. The
        // length test above guarantees that the received packet holds all of them. The owner's id
        // is passed so that the news does not go back to it.
        NetPacketBegin(p, sizeof p, NET_FLAG_RECORD);
        memcpy(p + NET_HEADER_BYTES, in->bytes + NET_HEADER_BYTES, (int)UPDATE_BYTES - (int)NET_HEADER_BYTES);
        NetXmitAll(id, NetMsgEntityUpdate, p, sizeof p, 1);
    }
    return 0;
}

// ---- Commands and events (15) --------------------------------------------------------------------

static const char *CommandName(int code)
{
    // Every code but eject gives "Separate", so it may be called only for the two seat commands,
    // as both callers do.
    return code == NET_COMMAND_EJECT ? "Fire ejection seat" : "Separate";
}

// The target as the message names it: 0 none, an entity's id, or bit 31 and a bare slot.
static uint32_t TargetForMessage(const MOBJ *obj)
{
    if (obj->target == TARGET_NONE || !TargetIsSlot(obj->target)) return 0;
    // A player's target goes out only while the seeker is locked; without a lock the others are
    // told there is none.
    if (ObjectIsPlayer(obj) && !(obj->Flags1 & FLAGS1_SEEKER_LOCKED)) return 0;
    const int slot = TargetSlot(obj->target);
    if (slot >= OBJECT_TABLE_SLOTS) return 0;
    const int32_t id = NetGetEntityId(SimObjectSlot(slot));
    // Bit 31 tells a slot from an id: an object in slot 12 without an id goes out as 0x8000000C.
    // Id 0 takes this form too, because a plain 0 already means no target. CommandFire takes the
    // two forms apart again.
    return id > 0 ? (uint32_t)id : 0x80000000u | (uint32_t)slot;
}

static void SendCommand(uint8_t *p, int32_t id, const char *logged)
{
    if (NetFlowFlags.hosting) NetXmitAll(-1, NetMsgEntityCommand, p, COMMAND_BYTES, 1);
    else NetXmitTo(&NetNode.host, NetMsgEntityCommand, p, COMMAND_BYTES);
    if (logged) SimLog(LOG_NET1, "Sent: '%s' for: %i\n", logged, (int)id);
}

void NetSendEntityCommand(MOBJ *obj, int command)
{
    if (!NetFlowFlags.networkGame || !obj) return;
    const int32_t id = NetGetEntityId(obj);
    if (id < 0) return;
    obj->Flags9 |= FLAGS9_FIRED_ON_COMMAND;  // a report follows at once
    // The seat commands happen once and cannot be made up for later, so they alone are sent
    // reliably, with the sender's address in the message, and logged.
    const bool seat = command == NET_COMMAND_EJECT || command == NET_COMMAND_SEPARATE;
    uint16_t flags = NET_FLAG_RECORD;
    if (seat) flags |= NET_FLAG_RELIABLE | (NetFlowFlags.hosting ? NET_FLAG_HOST : 0);
    uint8_t p[COMMAND_BYTES];
    NetPacketBegin(p, sizeof p, flags);
    if (seat) memcpy(p + MSG_COMMAND_SENDER_ADDR, &NetNode.own, sizeof NetNode.own);
    // The top byte of the reference counts the commands sent and wraps from 255 to 0, while the
    // lower 24 bits stay: 0x05001234 becomes 0x06001234. It is raised before the message is
    // filled, so the receiver stores the new value.
    const uint32_t launches = ((obj->networkReference >> 24) + 1) & 0xFF;
    obj->networkReference = (obj->networkReference & 0x00FFFFFFu) | (launches << 24);
    NetStore32(p + MSG_COMMAND_ID, (uint32_t)id);
    NetStore32(p + MSG_COMMAND_NETREF, obj->networkReference);
    NetStore32(p + MSG_COMMAND_TARGET, TargetForMessage(obj));
    NetStore16(p + MSG_COMMAND_CODE, (uint16_t)command);
    SendCommand(p, id, seat ? CommandName(command) : nullptr);
}

void NetSendEntityEvent(MOBJ *obj, int event, int value)
{
    if (!NetFlowFlags.networkGame || !obj || !Networked(obj)) return;
    if (event != NET_COMMAND_FLARES && event != NET_COMMAND_CHAFF) return;
    const int32_t id = NetGetEntityId(obj);
    if (id < 0) return;
    uint8_t p[COMMAND_BYTES];
    NetPacketBegin(p, sizeof p, NET_FLAG_RECORD);
    NetStore32(p + MSG_COMMAND_ID, (uint32_t)id);
    NetStore32(p + MSG_COMMAND_NETREF, obj->networkReference);
    NetStore16(p + MSG_COMMAND_CODE, (uint16_t)event);
    // The receiver adds the value to a four-bit field, so 15 is the most that can count. Unlike a
    // command, an event does not raise the count in the reference.
    NetStore16(p + MSG_COMMAND_VALUE, (uint16_t)std::clamp(value, 0, 15));
    SendCommand(p, id, nullptr);
}

// The weapon code's fire command: the selected weapon class is the command fire code.
void NetEntityFireCommand(MOBJ *obj, uint8_t weaponClass) { NetSendEntityCommand(obj, weaponClass); }

// A ground site has no entity id here: the id field carries its mission record index, and only the
// command code tells the receiver which of the two it is. Just the host sends these.
void NetSendCommandFire(const MissionObjectRecord *site, const MOBJ *target, int code)
{
    if (!NetFlowFlags.hosting || !site) return;
    const int index = MissionRecordIndex(site);
    if (index < 0) return;
    uint8_t p[COMMAND_BYTES];
    NetPacketBegin(p, sizeof p, NET_FLAG_RECORD);
    NetStore32(p + MSG_COMMAND_ID, (uint32_t)index);
    NetStore32(p + MSG_COMMAND_NETREF, site->launchSequence);
    NetStore32(p + MSG_COMMAND_TARGET, (uint32_t)(target ? NetGetEntityId(target) : -1));
    NetStore16(p + MSG_COMMAND_CODE, (uint16_t)code);
    NetXmitAll(-1, NetMsgEntityCommand, p, sizeof p, 1);
}

void NetSendCommandFire3(const MissionObjectRecord *site, const MOBJ *target)
{
    NetSendCommandFire(site, target, NET_COMMAND_SITE_GUN);
}
void NetSendCommandFire4(const MissionObjectRecord *site, const MOBJ *target)
{
    NetSendCommandFire(site, target, NET_COMMAND_SITE_SAM);
}

// The host sends a command it took on to everyone but its sender: seat and separation
// commands with its own address, reliable with the host mark.
static void RelayCommand(const NetInPacket *in, int32_t id, int code)
{
    // The copy below takes the full command length from the received packet, so a shorter one is
    // not passed on.
    if (in->length < COMMAND_BYTES) return;
    const bool seat = code == NET_COMMAND_EJECT || code == NET_COMMAND_SEPARATE;
    uint8_t p[COMMAND_BYTES];
    NetPacketBegin(p, sizeof p, seat ? NET_FLAG_HOST | NET_FLAG_RELIABLE | NET_FLAG_RECORD : NET_FLAG_RECORD);
    memcpy(p + NET_HEADER_BYTES, in->bytes + NET_HEADER_BYTES, (int)COMMAND_BYTES - (int)NET_HEADER_BYTES);
    // Has to follow the copy above, which brought the original sender's address with it.
    if (seat) memcpy(p + MSG_COMMAND_SENDER_ADDR, &NetNode.own, sizeof NetNode.own);
    NetXmitAll(id, NetMsgEntityCommand, p, sizeof p, 1);
    if (seat) SimLog(LOG_NET1, "Relay... Sent: '%s' for: %i\n", CommandName(code), (int)id);
}

static void SiteCommand(int32_t index, uint32_t sequence, int32_t targetId, int code)
{
    MissionObjectRecord *rec = index >= 0 && index < MISSION_OBJECT_RECORDS ? MissionRecord(index) : nullptr;
    if (!rec) {
        NetReportStats.commandsRefused++;
        return;
    }
    // The sequence is stored before the target is looked up, so it keeps pace with the host even
    // when this node does not know the target and nothing is fired.
    rec->launchSequence = sequence;
    MOBJ *target = NetEntityFindById_C(targetId);
    if (!target) return;
    if (code == NET_COMMAND_SITE_GUN) SiteGunBurstStartFromNet(rec, target);
    else SiteLaunchSamFromNet(rec, target);
}

// Adds to a nibble of the countermeasure request, never past 15.
static uint8_t NibbleAdd(uint8_t byte, int shift, uint32_t value)
{
    // Both the value and the sum are limited, so a large value cannot spill into the other nibble.
    // Adding 4 to the low nibble of 0x3E gives 14 + 4, held at 15, so 0x3F; added to the high
    // nibble it gives 0x7E.
    const uint32_t nibble = std::min<uint32_t>(((byte >> shift) & 0x0F) + std::min<uint32_t>(value, 15), 15);
    return (uint8_t)((byte & ~(0x0F << shift)) | (nibble << shift));
}

static void CommandFire(MOBJ *obj, int32_t id, uint32_t target, int code)
{
    // Undoes TargetForMessage: 0 is no target, bit 31 marks a slot number and anything else is an
    // entity id. A slot outside the table or an unknown id leaves the object without a target, but
    // the shot is still requested.
    if (target == 0) {
        obj->target = TARGET_NONE;
    } else if (target & 0x80000000u) {
        const uint32_t slot = target & 0x7FFFFFFFu;
        if (slot < (uint32_t)OBJECT_TABLE_SLOTS) {
            obj->target = TargetOfSlot((int)slot);
        } else {
            obj->target = TARGET_NONE;
            NetReportStats.commandsRefused++;
        }
    } else {
        MOBJ *t = NetEntityFindById_C((int32_t)target);
        if (t && ObjectSlotOf(t) >= 0) {
            obj->target = TargetOfSlot(ObjectSlotOf(t));
        } else {
            SimLog(LOG_NET1, "Warning: Loss of missile target: %i\n", (int)target);
            obj->target = TARGET_NONE;
        }
    }
    // For every code that is not one of the special commands, the code itself is the weapon class.
    // Only the request is set here; the launch is not made in this function.
    obj->selectedWeaponClass = (uint8_t)std::min(code, 255);
    obj->Flags9 |= FLAGS9_FIRE_REQUEST;
    SimLog(LOG_NET1, "Received - triggered 'command fire' for: %i\n", (int)id);
}

int NetRecvEntityCommand(NetInPacket *in)
{
    const int32_t id = In32(in, MSG_COMMAND_ID);
    const uint32_t netRef = (uint32_t)In32(in, MSG_COMMAND_NETREF), target = (uint32_t)In32(in, MSG_COMMAND_TARGET);
    uint16_t code = 0, value = 0;
    NetInU16(in, MSG_COMMAND_CODE, &code);
    NetInU16(in, MSG_COMMAND_VALUE, &value);
    // A replayed command is local input: nobody else is told of it.
    if (NetFlowFlags.hosting && !in->fromReplay) RelayCommand(in, id, code);
    if (NetFlowFlags.clientId > 0 && id == NetFlowFlags.clientId) return 0;
    // Site commands must be sorted out before the entity lookup, because their id is a mission
    // record index and could match an unrelated entity.
    if (code == NET_COMMAND_SITE_GUN || code == NET_COMMAND_SITE_SAM) {
        SiteCommand(id, netRef, (int32_t)target, code);
        return 0;
    }
    MOBJ *obj = NetEntityFindById_C(id);
    if (!obj) {
        DebugTrap();
        if (code == NET_COMMAND_EJECT) SimLog(LOG_NET1, "TRAP: FAILED to eject (NO PARENT): %i\n", (int)id);
        if (code == NET_COMMAND_SEPARATE) SimLog(LOG_NET1, "TRAP: FAILED to separate (NO PARENT): %i\n", (int)id);
        return 1;
    }
    switch (code) {
    case NET_COMMAND_FLARES: obj->countermeasureRequest = NibbleAdd(obj->countermeasureRequest, 4, value); break;
    case NET_COMMAND_CHAFF: obj->countermeasureRequest = NibbleAdd(obj->countermeasureRequest, 0, value); break;
    case NET_COMMAND_EJECT:
        SimLog(LOG_NET1, "Attempting start eject for: %i\n", (int)id);
        // A seat command can arrive again, so the ejection is started and counted for the player
        // only from the state without one. The separation below has the same kind of test.
        if (obj->ejectionState != EJECT_NONE) {
            SimLog(LOG_NET1, "Already ejected: %i\n", (int)id);
        } else if (ObjectEjectStart(obj) == 0) {
            SimLog(LOG_NET1, "Eject started OK for: %i\n", (int)id);
            NetClientStatBump(obj);
        } else {
            SimLogLevel(0, "ERROR: Ejection FAILED for: %i\n", (int)id);
            ErrorLevelAtLeast2();
        }
        break;
    case NET_COMMAND_SEPARATE:
        if (obj->ejectionState >= SEAT_SEPARATED)
            SimLog(LOG_NET1, "Already separated: %i\n", (int)id);
        else if (SeatSeparateForNet(obj) == 0)
            SimLog(LOG_NET1, "Received - SUCCESS separating for: %i\n", (int)id);
        else
            SimLog(LOG_NET1, "Received - FAILED separating for: %i\n", (int)id);
        break;
    default: CommandFire(obj, id, target, code); break;
    }
    // Stored for every command whose object was found, so this copy's reference, with its count in
    // the top byte, follows the sender's.
    obj->networkReference = netRef;
    return 0;
}

// ---- Clearing an object's network state ----------------------------------------------------------

void ObjectClearNetState(MOBJ *obj)
{
    if (!obj) return;
    static const uint8_t kClear[11] = {0x22, 0x86, 0x47, 0x10, 0x00, 0x27, 0x80, 0x88, 0x01, 0x42, 0x09};
    // Flag byte i is cleared with mask i, so the two arrays must keep the same order and length.
    // Bits outside a mask stay as they are.
    uint8_t *flags[11] = {&obj->Flags0, &obj->Flags1, &obj->Flags2, &obj->Flags3, &obj->Flags4, &obj->Flags5,
                          &obj->Flags6, &obj->Flags7, &obj->Flags8, &obj->Flags9, &obj->Flags10};
    for (int i = 0; i < 11; i++) *flags[i] = (uint8_t)(*flags[i] & ~kClear[i]);
    obj->weaponsInFlight = 0;
    obj->pitchRate = obj->yawRate = obj->rollRate = 0;
    // These rates come from the last report. If they stayed, the object would go on turning toward
    // an attitude that no longer applies.
    memset(obj->netRates, 0, sizeof obj->netRates);
    memset(obj->steeringWords, 0, sizeof obj->steeringWords);
    obj->pitchCommand = obj->yawCommand = obj->rollCommand = 0;
    obj->sinkRate = 0;
    obj->speedFromPitch = 0;
    // The braking rate with the two words and the double word before it; a target word of 0
    // would name mission object 0, so the target becomes none.
    obj->brakingRate = 0;
    obj->targetKind = 0;
    obj->aiState = 0;
    obj->target = TARGET_NONE;
    obj->targetDistance = 0;
    obj->dragAccumulator = 0;
    obj->groundContactCountdown = 0;
    obj->projectileHits = 0;
    // The seat and fuel status values are globals of this node's player and not part of the
    // object, so they are reset only when the object is a player's.
    if (ObjectIsPlayer(obj)) {
        PlayerSeat = 0;
        PlayerSecondSeat = 0;
        FuelStatusByte = 0;
    }
}
