// What the entity-report fuzz targets share: a host or a client (picked by the input) with two
// players' aircraft, a ship and a seat as entities of their own or copies, mission records
// for the sites, and a run of steps: the target's message stamped as a valid datagram from the
// host, a client or a stranger with a hostile body (ids, offsets, slots and record indices
// drawn near their tables' ends; a state report of any length from 20 to 480 bytes), and the
// owner's side: reports, object states, collisions, updates, commands and the part
// interpolation. Nothing may index outside the object table, its part records, the entity
// tables, the client slots or the mission-object block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debuglog.h"
#include "core/simclock.h"
#include "mission/misnobj.h"
#include "net/netdispatch.h"
#include "net/netedge.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netreport.h"
#include "net/netslots.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "tests/fuzz/fuzz_net.h"

namespace netreport_fuzz {

inline uint8_t s_retransmit[RETRANSMIT_BUFFER_BYTES];
inline std::vector<uint8_t> s_table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
inline std::vector<uint8_t> s_records((size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES);

inline void Prepare(FuzzInput &in, bool atHost)
{
    std::fill(s_table.begin(), s_table.end(), 0);
    std::fill(s_records.begin(), s_records.end(), 0);
    ObjectTableBase = s_table.data();
    MissionObjectVars = s_records.data();
    FuzzNetNodeReset(atHost);
    NetFlowFlags.networkGame = 1;
    SimClock.simTimeMs = 0;
    SimClock.ticks60 = 0;
    SimClock.framesPerSecond100 = (int32_t)(in.U8() * 20);
    NetEntityTablesReset();
    NetFlowFlags.networkGame = 1;
    NetFlowFlags.client = !atHost;
    NetFlowFlags.clientId = atHost ? 1 : 2;
    static const uint32_t kTypes[] = {0x203, 0x202, 0x401, 0x50B};
    for (int i = 0; i < 4; i++) {
        MOBJ *obj = SimObjectSlot(i);
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->Flags1 = FLAGS1_FLYING;
        obj->type = kTypes[i];
        obj->speed = (int16_t)in.U8();
        MissionObjectRecord *r = MissionRecord(i);
        r->objectRef = MissionRefOfSlot(i);
        r->id = i;
        obj->missionRecordHandle = (in.U8() & 1) ? HandleOfIndex(i) : 0;
        NetAddress a = FuzzNetAddress((uint8_t)(i < 2 ? i + 1 : 1));
        int entry = NetEntityAllocate(0, &a, "Player");
        if (i < 2) NetClientSlotAllocate(i + 1, i, &a, "Player");
        bool own = i == 1 ? !atHost : atHost;
        if (own) NetEntityOwnLocal(entry, obj);
        else NetEntityBindRemote(entry, obj);
    }
    NetOwnSlotIndex = atHost ? 0 : 1;
}

// Values near the ends of their ranges are the interesting ones.
inline uint32_t Near(FuzzInput &in)
{
    static const uint32_t kValues[] = {0, 1, 2, 3, 4, 5, 6, 127, 128, 552, 556, 560, 999, 1000, 0xFFF8,
                                       0xFFFF, 0x7FFFFFFF, 0x80000000u, 0x80000080u, 0xFFFFFFFFu};
    uint8_t pick = in.U8();
    return pick < 2 * sizeof kValues / sizeof kValues[0] ? kValues[pick / 2] : in.U32();
}

// The fields of each message worth setting near their tables' ends.
inline void Hostile(FuzzInput &in, uint8_t id, uint8_t *packet, int length)
{
    static const int kStates[] = {MSG_STATES_ID, MSG_STATES_X, MSG_STATES_ALT, MSG_STATES_VEL_X, MSG_STATES_VEL_Y};
    static const int kCommand[] = {MSG_COMMAND_ID, MSG_COMMAND_TARGET, MSG_COMMAND_NETREF};
    static const int kCollision[] = {MSG_COLLISION_ID, MSG_COLLISION_OTHER_ID, MSG_COLLISION_VALUE};
    static const int kUpdate[] = {MSG_UPDATE_ID, MSG_UPDATE_BITS};
    static const int kState[] = {MSG_OBJSTATE_ID, MSG_OBJSTATE_FUEL, MSG_OBJSTATE_GUN};
    const int *fields = kStates;
    int count = 5;
    if (id == NetMsgEntityCommand) fields = kCommand, count = 3;
    if (id == NetMsgCollision) fields = kCollision, count = 3;
    if (id == NetMsgEntityUpdate) fields = kUpdate, count = 2;
    if (id == NetMsgObjectState) fields = kState, count = 3;
    for (int k = in.U8() % 4; k > 0; k--) {
        int at = fields[in.U8() % count];
        if (at + 4 <= length) NetStore32(packet + at, Near(in));
    }
    // Small ids name the entities that exist.
    int idAt = id == NetMsgEntityCommand ? MSG_COMMAND_ID : MSG_STATES_ID;
    if ((in.U8() & 3) != 0 && idAt + 4 <= length) NetStore32(packet + idAt, 1u + in.U8() % 5);
    if (id == NetMsgEntityCommand) NetStore16(packet + MSG_COMMAND_CODE, (uint16_t)(in.U8() % 9));
    if (id == NetMsgEntityStates)
        for (int at = MSG_STATES_PARTS; at + 8 <= length; at += 8)
            if (in.U8() & 1) NetStore16(packet + at + 2, (uint16_t)Near(in));
}

inline void Message(FuzzInput &in, uint8_t id)
{
    const NetAddress source = FuzzNetAddress((uint8_t)(1 + in.U8() % 3));
    int length = NetMessageTable[id].length;
    if (id == NetMsgEntityStates) length = NET_HEADER_BYTES + (in.U8() * 2) % (NET_MAX_PACKET - NET_HEADER_BYTES + 1);
    uint8_t packet[NET_RX_BUFFER_BYTES];
    memset(packet, 0, sizeof packet);
    for (int i = NET_HEADER_BYTES; i < length; i++) packet[i] = in.U8();
    Hostile(in, id, packet, length);
    NetStore32(packet + 8, in.U32());
    NetStore16(packet + 12, (uint16_t)(NetMessageTable[id].flags | ((in.U8() & 1) ? NET_FLAG_RELIABLE : 0)));
    packet[6] = NET_PROTOCOL_VERSION;
    packet[7] = NET_HEADER_MARK;
    packet[14] = NetNode.gameId;
    packet[15] = id;
    NetStore16(packet + 4, (uint16_t)length);
    NetStore32(packet, NetChecksum(packet, length));
    NetDispatch(id, packet, length, &source, 0);
    // The handler directly too: the checked edge aside, the handler's own checks must hold.
    if (in.U8() & 1) {
        NetInPacket direct{packet, length, source, 0};
        if (NetMessageTable[id].handler) NetMessageTable[id].handler(&direct);
    }
}

// The owner's side and the frame's steps.
inline void Step(FuzzInput &in)
{
    MOBJ *obj = SimObjectSlot(in.U8() % 5);
    switch (in.U8() % 8) {
    case 0:
        if (ObjectIsNetOwned(obj)) NetObjectCheckRef(obj);
        break;
    case 1: NetObjectUpdate(obj); break;
    case 2: NetSendCollision(obj, SimObjectSlot(in.U8() % 5), (int)in.U8()); break;
    case 3: NetSendEntityUpdate(obj); break;
    case 4: NetSendEntityCommand(obj, (int)(in.U8() % 40)); break;
    case 5: NetPartsInterpolate(obj); break;
    case 6: {
        uint32_t handle;
        NetGetCollisionPartner(obj, &handle);
        NetSendCommandFire3(MissionRecord(in.U8() % 8), obj);
        break;
    }
    case 7:
        SimClock.ticks60 += in.U8();
        SimClock.simTimeMs += in.U8() * 50;
        NetEntityFrameFlagsClear();
        break;
    }
}

inline int Run(const uint8_t *data, size_t size, uint8_t id)
{
    FuzzNetStartOnce(s_retransmit, sizeof s_retransmit);
    FuzzInput in{data, size};
    Prepare(in, (in.U8() & 1) != 0);
    for (int step = 0; step < 48 && in.n; step++) {
        if (in.U8() % 3 != 0) Message(in, id);
        else Step(in);
    }
    NetEntityTablesReset();
    NetRetransmitClear();
    NetEdgeDropsClear();
    ObjectTableBase = nullptr;
    return 0;
}

}  // namespace netreport_fuzz
