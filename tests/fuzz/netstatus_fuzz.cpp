// Fuzz target of the status messages and the slot mirrors: over a host or a client with four
// players, a sequence of steps from the input: status (24), entry status (25) and slot chunks
// (23 / 4100) with hostile bodies stamped as valid datagrams from the host, a client slot or a
// stranger, the same bodies cut short straight to the handlers, the status service with the
// input's paused values, and the periodic tasks and the host's frame service over a clock the
// input moves. No copy may leave a slot's bytes 24 to 403 or the datagram.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "mission/misnobj.h"
#include "net/netdispatch.h"
#include "net/netedge.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netjoin.h"
#include "net/netpacket.h"
#include "net/netslots.h"
#include "net/netstatus.h"
#include "platform/plnet.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/fuzz/fuzz_net.h"

static uint8_t s_retransmit[RETRANSMIT_BUFFER_BYTES];
static std::vector<uint8_t> s_table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
// The slots before a reset message: a chunk may change only their bytes 24 to 403.
static ClientSlot s_slotsCopy[NET_CLIENT_SLOTS];

enum : int { PLAYERS = 4 };

static void Prepare(FuzzInput &in, bool atHost)
{
    std::fill(s_table.begin(), s_table.end(), 0);
    ObjectTableBase = s_table.data();
    SimClockInit();  // the clock the steps move starts afresh for every input
    FuzzNetNodeReset(atHost);
    NetStatusReset();
    NetFlowFlags.networkUp = 1;
    NetFlowFlags.client = !atHost;
    NetFlowFlags.clientId = atHost ? 1 : 2;
    NetLinkState = 0;
    SimPaused = 0;
    FlightBits = FLIGHT_BIT_RUNNING;
    NetHostSilenceDeadline = 0;
    NetEntityTablesReset();
    NetFlowFlags.networkGame = 1;
    memset(&g_netGameData, 0, sizeof g_netGameData);
    g_netGameData.maxDeaths = -1;
    g_netGameData.endCondition = in.U8() & 3;
    for (int i = 0; i < PLAYERS; i++) {
        MOBJ *obj = SimObjectSlot(i);
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->type = 0x203;
        NetAddress a = FuzzNetAddress((uint8_t)(i + 1));
        int entry = NetEntityAllocate(0, &a, "Player");
        NetClientSlotAllocate(i + 1, i, &a, "Player");
        if ((i == 0) == atHost)
            NetEntityOwnLocal(entry, obj);
        else
            NetEntityBindRemote(entry, obj);
    }
    NetOwnSlotIndex = atHost ? 0 : 1;
    NetHostEntityId = 1;
}

// The bytes 0 to 23 of every slot are the node's own: no message 23 may change them.
static void CheckSlotHeads(void)
{
    for (int i = 0; i < NET_CLIENT_SLOTS; i++)
        if (memcmp(&NetClientSlots[i], &s_slotsCopy[i], NET_SLOT_MIRROR_FROM) != 0)
            __builtin_trap();
}

// One message of the three with the input's body; the chunk's fields are often near their
// limits.
static void Message(FuzzInput &in)
{
    static const uint8_t kIds[] = {NetMsgStatus, NetMsgEntryStatus, NetMsgReset};
    uint8_t id = kIds[in.U8() % sizeof kIds];
    const NetAddress source = FuzzNetAddress((uint8_t)(1 + in.U8() % 5));
    int length = NetMessageTable[id].length;
    uint8_t packet[NET_RX_BUFFER_BYTES];
    memset(packet, 0, sizeof packet);
    for (int i = NET_HEADER_BYTES; i < length && in.n; i++)
        packet[i] = in.U8();
    if (id == NetMsgReset && (in.U8() & 1)) {
        NetStore32(packet + MSG_RESET_SUBKIND, RESET_SUB_CHUNK);
        NetStore32(packet + MSG_RESET_ENTITY_ID, (uint32_t)(in.U8() % 7));
        NetStore16(packet + MSG_RESET_BLOCK_INDEX, (uint16_t)(in.U8() % 4));
        NetStore32(packet + MSG_RESET_BLOCK_SIZE, 330u + in.U8() % 60);
    }
    if (id == NetMsgEntryStatus && (in.U8() & 1)) {
        NetStore32(packet + MSG_ENTRY_ENTITY_ID, (uint32_t)(in.U8() % 4));
        packet[MSG_ENTRY_CODE] = (uint8_t)(in.U8() % 7);
    }
    NetStore32(packet + 8, 0x10000u + in.U8());
    NetStore16(packet + 12, (uint16_t)(in.U8() << 8));
    packet[6] = NET_PROTOCOL_VERSION;
    packet[7] = NET_HEADER_MARK;
    packet[14] = NetNode.gameId;
    packet[15] = id;
    NetStore16(packet + 4, (uint16_t)length);
    NetStore32(packet, NetChecksum(packet, length));
    memcpy(s_slotsCopy, NetClientSlots, sizeof s_slotsCopy);
    if (in.U8() & 1) {
        NetDispatch(id, packet, length, &source, 0);
    } else {
    // Straight to the handler, as long as the input says.
        NetInPacket p{packet, (int)(in.U8() % (length + 1)), source, (uint8_t)(in.U8() & 1)};
        if (id == NetMsgStatus)
            NetRecvStatus(&p);
        else if (id == NetMsgEntryStatus)
            NetRecvEntryStatus(&p);
        else if (in.U8() & 1)
            NetRecvReset(&p);
        else
            NetRecvSlotChunk(&p);
    }
    if (id == NetMsgReset)
        CheckSlotHeads();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzNetStartOnce(s_retransmit, sizeof s_retransmit);
    FuzzInput in{data, size};
    Prepare(in, (in.U8() & 1) != 0);
    for (int step = 0; step < 64 && in.n; step++) {
        switch (in.U8() % 6) {
        case 0:
        case 1: Message(in); break;
        case 2:
            SimPaused = (int8_t)(in.U8() % 3) - 1;
            NetEntryStatusService();
            break;
        case 3:
            SimClock.tickNow += in.U8() * 40u;
            SimClock.elapsedMs += in.U8() * 40u;
            SimClock.simTimeMs += (int32_t)(in.U8() * 200u);
            SimClock.realSeconds += in.U8() % 4;
            NetPeriodicTasks();
            NetHostFrameService();
            break;
        case 4: NetPeriodicChecks(); break;
        case 5: NetSendDataBlock((int)(int8_t)in.U8(), (int)(int8_t)in.U8()); break;
        }
    }
    NetRetransmitClear();
    NetEdgeDropsClear();
    ObjectTableBase = nullptr;
    return 0;
}
