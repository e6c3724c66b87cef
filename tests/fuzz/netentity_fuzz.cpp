// Fuzz target of the network entities: the input picks a host or a client with two players'
// entities, a placed record-only mission object and a few entities of its own, then runs a
// sequence of steps: entity messages (7, 16, 36, 38, 39, 40) stamped as valid datagrams from
// the host, a client or a stranger with hostile bodies (ids, slots, mission-object and list
// indices drawn near their tables' ends), removals, allocations, the mission-object sync and
// the silence check. Nothing may index outside the index, the records, the client slots, the
// object table, the mission-object block or the static object list.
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
#include "net/netslots.h"
#include "platform/plnet.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "tests/fuzz/fuzz_net.h"

static uint8_t s_retransmit[RETRANSMIT_BUFFER_BYTES];
static std::vector<uint8_t> s_table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
static std::vector<uint8_t> s_records((size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES);

using Input = FuzzInput;

static void Prepare(Input &in, bool atHost)
{
    std::fill(s_table.begin(), s_table.end(), 0);
    std::fill(s_records.begin(), s_records.end(), 0);
    ObjectTableBase = s_table.data();
    MissionObjectVars = s_records.data();
    StaticObjectListClear();
    FuzzNetNodeReset(atHost);
    NetLinkState = 0;
    SimClock.simTimeMs = 0;
    NetEntityTablesReset();
    NetFlowFlags.client = !atHost;
    NetFlowFlags.clientId = atHost ? 1 : 2;
    for (int i = 0; i < 2; i++) {
        MOBJ *obj = SimObjectSlot(i);
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->type = 0x203;
        MissionObjectRecord *r = MissionRecord(i);
        r->objectRef = MissionRefOfSlot(i);
        r->id = i;
        obj->missionRecordHandle = HandleOfIndex(i);
        NetAddress a = FuzzNetAddress((uint8_t)(i + 1));
        int entry = NetEntityAllocate(0, &a, "Player");
        NetClientSlotAllocate(i + 1, i, &a, "Player");
        bool own = (i == 0) == atHost;
        if (own)
            NetEntityOwnLocal(entry, obj);
        else
            NetEntityBindRemote(entry, obj);
    }
    NetOwnSlotIndex = atHost ? 0 : 1;
    MissionObjectRecord *placed = MissionRecord(3 + in.U8() % 4);
    placed->objectRef = (in.U8() & 1) ? (uint32_t)MREC_OBJECT_PLACED : 0u;
    StaticObjectListAdd(placed);
}

// Ids near the ends of their ranges are the interesting ones.
static uint32_t Near(Input &in)
{
    static const uint32_t kValues[] = {0, 1, 2, 3, 19, 20, 63, 64, 127, 128, 999, 1000, 0xFFFF, 0xFFFFFFFFu};
    uint8_t pick = in.U8();
    return pick < 2 * sizeof kValues / sizeof kValues[0] ? kValues[pick / 2] : in.U32();
}

static void Message(Input &in)
{
    static const uint8_t kIds[] = {NetMsgCreateEntity, NetMsgEntityRemove, NetMsgEntityIdQuery,
                                   NetMsgMissionObjectQuery, NetMsgMissionObjectReply, NetMsgMissionObjectState};
    uint8_t id = kIds[in.U8() % sizeof kIds];
    const NetAddress source = FuzzNetAddress((uint8_t)(1 + in.U8() % 3));
    int length = NetMessageTable[id].length;
    uint8_t packet[NET_RX_BUFFER_BYTES];
    memset(packet, 0, sizeof packet);
    for (int i = NET_HEADER_BYTES; i < length; i++)
        packet[i] = in.U8();
    // A few fields set to values near their tables' ends.
    static const int kFields[] = {MSG_CREATE_ID, MSG_CREATE_SLOT, MSG_CREATE_NETREF, MSG_CREATE_PARENT_ID,
                                  MSG_REMOVE_ID, MSG_QUERY_CLIENT_ID, MSG_QUERY_ENTITY_ID, MSG_MOREPLY_INDEX};
    for (int k = in.U8() % 4; k > 0; k--) {
        int at = kFields[in.U8() % (sizeof kFields / sizeof kFields[0])];
        if (at + 4 <= length)
            NetStore32(packet + at, Near(in));
    }
    if (id == NetMsgCreateEntity && (in.U8() & 1))
        NetStore16(packet + MSG_CREATE_MISSION_OBJ, (uint16_t)Near(in));
    if ((id == NetMsgMissionObjectQuery || id == NetMsgMissionObjectState) && (in.U8() & 1))
        NetStore16(packet + (id == NetMsgMissionObjectQuery ? MSG_MOQUERY_OBJECT_ID : MSG_MOSTATE_OBJECT_ID),
                   (uint16_t)Near(in));
    if (in.U8() & 1) {
        NetAddress own = NetNode.own;
        memcpy(packet + (id == NetMsgMissionObjectState ? MSG_MOSTATE_CLIENT_ADDR : MSG_CREATE_OWNER_ADDR), &own,
               sizeof own);
    }
    NetStore32(packet + 8, 0x10000u + in.U8());
    NetStore16(packet + 12, NetMessageTable[id].flags);
    packet[6] = NET_PROTOCOL_VERSION;
    packet[7] = NET_HEADER_MARK;
    packet[14] = NetNode.gameId;
    packet[15] = id;
    NetStore16(packet + 4, (uint16_t)length);
    NetStore32(packet, NetChecksum(packet, length));
    NetDispatch(id, packet, length, &source, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzNetStartOnce(s_retransmit, sizeof s_retransmit);
    Input in{data, size};
    Prepare(in, (in.U8() & 1) != 0);
    for (int step = 0; step < 64 && in.n; step++) {
        switch (in.U8() % 8) {
        case 0:
        case 1:
        case 2: Message(in); break;
        case 3: NetEntityRemove((int)(int8_t)in.U8()); break;
        case 4: {
            int entry = NetEntityAllocate((int32_t)Near(in), nullptr, nullptr);
            if (entry >= 0)
                NetEntityBindRemote(entry, SimObjectSlot(in.U8() % OBJECT_TABLE_SLOTS));
            break;
        }
        case 5:
            SimClock.simTimeMs += (int32_t)(in.U8() * 100);
            NetRemoveSilentEntities();
            break;
        case 6:
            NetMissionObjectSyncStep();
            NetEntitySyncBegin((int32_t)Near(in));
            NetMissionObjectSyncNext((int32_t)Near(in));
            break;
        case 7: NetEntityRemove_C(SimObjectSlot(in.U8() % OBJECT_TABLE_SLOTS)); break;
        }
    }
    NetEntityTablesReset();
    NetRetransmitClear();
    NetEdgeDropsClear();
    StaticObjectListClear();
    ObjectTableBase = nullptr;
    return 0;
}
