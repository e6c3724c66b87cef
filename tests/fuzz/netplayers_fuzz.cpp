// Fuzz target of the player messages and the players' bookkeeping: the input sets the game's
// rules and the aircraft's states, then runs a sequence of steps over a host or a client with
// four players: player messages (13, 14, 20, 21, 42) stamped as valid datagrams from the
// host, a client slot or a stranger with hostile bodies, loss reports of the simulation,
// restarts, the spawn and distribution of new players, the roster, the periodic rules and
// removals. Nothing may index outside the slots, the pair matrix or the object table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debuglog.h"
#include "core/netgamedata.h"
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
#include "sim/simloop.h"
#include "tests/fuzz/fuzz_net.h"

static uint8_t s_retransmit[RETRANSMIT_BUFFER_BYTES];
static std::vector<uint8_t> s_table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
static std::vector<uint8_t> s_records((size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES);

enum : int { PLAYERS = 4 };

using Input = FuzzInput;

static void Prepare(Input &in, bool atHost)
{
    std::fill(s_table.begin(), s_table.end(), 0);
    std::fill(s_records.begin(), s_records.end(), 0);
    ObjectTableBase = s_table.data();
    MissionObjectVars = s_records.data();
    FuzzNetNodeReset(atHost);
    NetFlowFlags.client = !atHost;
    NetFlowFlags.gameDataPresent = 1;
    NetFlowFlags.clientId = atHost ? 1 : 2;
    NetFlowFlags.joinPercent = 100;
    NetLinkState = 0;
    NetEntityTablesReset();
    memset(&g_netGameData, 0, sizeof g_netGameData);
    g_netGameData.teamMode = in.U8() & 1;
    g_netGameData.endCondition = in.U8() & 3;
    g_netGameData.maxDeaths = (int8_t)in.U8();
    g_netGameData.killLimit = in.I32();
    uint8_t states = in.U8();
    for (int i = 0; i < PLAYERS; i++) {
        MOBJ *obj = SimObjectSlot(i);
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->type = (states & (1 << i)) ? 0x0003 : 0x203;
        obj->ejectionState = (states & (0x10 << i)) ? 3 : 0;
        obj->ownerRef = (uint16_t)in.U8();
        MissionObjectRecord *r = MissionRecord(i);
        r->objectRef = MissionRefOfSlot(i);
        r->id = i;
        r->flags = MREC_F_NET_SLOT;
        r->varFuel = in.I32();
        r->stores[0].code = 1001;
        r->stores[0].count = (uint16_t)in.I32();
        obj->missionRecordHandle = HandleOfIndex(i);
        NetAddress a = FuzzNetAddress((uint8_t)(i + 1));
        int entry = NetEntityAllocate(0, &a, "Player");
        NetClientSlotAllocate(i + 1, i, &a, "Player");
        if ((i == 0) == atHost)
            NetEntityOwnLocal(entry, obj);
        else
            NetEntityBindRemote(entry, obj);
        int32_t setup[SETUP_WORDS];
        for (int32_t &v : setup)
            v = in.I32();
        NetSetClientStats(i, setup);
    }
    NetOwnSlotIndex = atHost ? 0 : 1;
}

// One player message with the input's body, stamped so the dispatcher's checks pass.
static void Message(Input &in)
{
    static const uint8_t kIds[] = {NetMsgPlayerRoster, NetMsgEntityStatus, NetMsgRestartRequest,
                                   NetMsgRestart, NetMsgPlayerDown};
    uint8_t id = kIds[in.U8() % sizeof kIds];
    const NetAddress source = FuzzNetAddress((uint8_t)(1 + in.U8() % 5));
    int length = NetMessageTable[id].length;
    uint8_t packet[NET_RX_BUFFER_BYTES];
    memset(packet, 0, sizeof packet);
    for (int i = NET_HEADER_BYTES; i < length; i++)
        packet[i] = in.U8();
    // Small ids are the interesting ones; the body's first word is often one of them.
    if (in.U8() & 1)
        NetStore32(packet + 20, (uint32_t)(in.U8() % 8) - 2u);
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

static MOBJ *Object(Input &in)
{
    int slot = in.U8() % (PLAYERS + 2);  // two slots past the players: no slot, no record
    return SimObjectSlot(slot);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzNetStartOnce(s_retransmit, sizeof s_retransmit);
    Input in{data, size};
    Prepare(in, (in.U8() & 1) != 0);
    for (int step = 0; step < 64 && in.n; step++) {
        switch (in.U8() % 12) {
        case 0:
        case 1: Message(in); break;
        case 2: {
            MOBJ *victim = Object(in), *killer = Object(in);
            uint8_t cause = in.U8();
            NetReportPlayerDown(victim, (in.U8() & 1) ? killer : nullptr, cause, in.U8());
            break;
        }
        case 3: NetRestartEjectedPlayer(Object(in)); break;
        case 4: NetRestartHitPlayer(Object(in)); break;
        case 5: NetSpawnPlayer((int)(int8_t)in.U8()); break;
        case 6: NetPlayerJoined(); break;
        case 7:
            SimClock.elapsedMs += in.U8() * 16u;
            NetSendPlayerRoster();
            break;
        case 8:
            SimClock.realSeconds += in.U8();
            NetCheckPlayerCount();
            NetCheckMaxDeaths();
            break;
        case 9: NetPlayerLeft(in.I32()); break;
        case 10: NetSetClientHit(Object(in)); break;
        case 11: {
            int lives, kills, crashes, shot, fourth;
            NetGetClientStats(in.I32(), &lives, &kills, &crashes, &shot, &fourth);
            NetApplyLoadout((int)(int8_t)in.U8());
            break;
        }
        }
    }
    NetRetransmitClear();
    NetEdgeDropsClear();
    ObjectTableBase = nullptr;
    return 0;
}
