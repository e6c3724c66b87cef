// Fuzz target of the chat, the message line and the games list: the input sets up a host or a
// client with three players, then runs a sequence of steps: chat (4), message line (46) and
// announcement (30) datagrams stamped as valid from the host, a player or a stranger with
// hostile bodies and lengths; the same bodies handed straight to the handlers cut short; keys
// into the chat frame; the games list's aging, the announcement and the join by choice; and
// the chat and games screens drawn. Nothing may read or write outside a packet, a line, the
// input line, the list or the slots.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/keylatches.h"
#include "core/keystate.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "gfx/drvvect.h"
#include "net/netchat.h"
#include "net/netdispatch.h"
#include "net/netedge.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netslots.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/fuzz/fuzz_net.h"

static uint8_t s_retransmit[RETRANSMIT_BUFFER_BYTES];
static std::vector<uint8_t> s_table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);

enum : int { PLAYERS = 3 };

using Input = FuzzInput;

static void PostRemote(const char *text, size_t length)
{
    // The line the message line would take: every byte of it must be readable.
    volatile char sink = 0;
    for (size_t i = 0; i < length; i++)
        sink = (char)(sink ^ text[i]);
}

// A text field from a few input bytes: a length, that many bytes of the input, and the rest
// filled with a byte of the input (often not a terminator).
static void Field(Input &in, char *out, int room)
{
    int n = in.U8() % (room + 1);
    char fill = (char)in.U8();
    for (int i = 0; i < room; i++)
        out[i] = i < n ? (char)in.U8() : fill;
}

static void Prepare(Input &in, bool atHost)
{
    std::fill(s_table.begin(), s_table.end(), 0);
    ObjectTableBase = s_table.data();
    FuzzNetNodeReset(atHost);
    NetFlowFlags.client = !atHost;
    NetFlowFlags.networkUp = 1;
    NetFlowFlags.networkGame = 1;
    NetLinkState = 0;
    SimPaused = 0;
    NetEntityTablesReset();
    NetGameListReset();
    NetChatReset();
    memset(&g_netGameData, 0, sizeof g_netGameData);
    for (auto &t : g_netGameData.taunts)
        Field(in, t, (int)sizeof t);
    Field(in, g_netGameData.serverName, (int)sizeof g_netGameData.serverName);
    g_netGameData.teamMode = in.U8() & 1;
    for (int i = 0; i < PLAYERS; i++) {
        MOBJ *obj = SimObjectSlot(i);
        obj->Flags0 = (uint8_t)(FLAGS0_ACTIVE | (in.U8() & FLAGS0_SIDE));
        obj->type = 0x203;
        NetAddress a = FuzzNetAddress((uint8_t)(i + 1));
        char name[40];
        Field(in, name, (int)sizeof name - 1);
        name[sizeof name - 1] = 0;
        int entry = NetEntityAllocate(0, &a, name);
        int slot = NetClientSlotAllocate(i + 1, i, &a, name);
        if (slot >= 0 && (in.U8() & 1))
            NetClientSlots[slot].flags |= CLIENT_SLOT_SIDE;
        if ((i == 0) == atHost)
            NetEntityOwnLocal(entry, obj);
        else
            NetEntityBindRemote(entry, obj);
    }
    NetOwnSlotIndex = atHost ? 0 : 1;
    Field(in, NetNameEntryField, NET_NAME_FIELD_BYTES);
}

static const uint8_t kIds[] = {NetMsgChat, NetMsgTextLine, NetMsgGameAnnounce};

// A body of the input's bytes; a few fields the handlers read are often small values.
static int Body(Input &in, uint8_t id, uint8_t *packet)
{
    int length = NetMessageTable[id].length;
    memset(packet, 0, NET_RX_BUFFER_BYTES);
    for (int i = NET_HEADER_BYTES; i < length; i++)
        packet[i] = in.U8();
    uint8_t pick = in.U8();
    if (id == NetMsgChat && (pick & 1))
        NetStore32(packet + MSG_CHAT_SENDER_ID, (uint32_t)(in.U8() % 6) - 1u);
    if (id == NetMsgGameAnnounce && (pick & 2))
        NetStore32(packet + MSG_ANNOUNCE_BITS, pick & 4 ? 0u : 1u | (pick & 8 ? 4u : 0u));
    if (id == NetMsgTextLine && (pick & 16))
        NetStore32(packet + MSG_TEXT_LENGTH, pick & 32 ? 0xFFFFFFFFu : in.U8());
    return length;
}

static void Message(Input &in)
{
    uint8_t id = kIds[in.U8() % sizeof kIds];
    const NetAddress source = FuzzNetAddress((uint8_t)(1 + in.U8() % 5));
    uint8_t packet[NET_RX_BUFFER_BYTES];
    int length = Body(in, id, packet);
    NetStore32(packet + 8, 0x10000u + in.U8());
    NetStore16(packet + 12, 0);
    packet[6] = NET_PROTOCOL_VERSION;
    packet[7] = NET_HEADER_MARK;
    packet[14] = (in.U8() & 7) ? NetNode.gameId : in.U8();
    packet[15] = id;
    NetStore16(packet + 4, (uint16_t)length);
    NetStore32(packet, NetChecksum(packet, length));
    NetDispatch(id, packet, length, &source, 0);
}

// Straight to a handler, the datagram cut to any length.
static void Direct(Input &in)
{
    uint8_t id = kIds[in.U8() % sizeof kIds];
    uint8_t packet[NET_RX_BUFFER_BYTES];
    Body(in, id, packet);
    int length = in.U8() * 2;
    if (length > NET_RX_BUFFER_BYTES)
        length = NET_RX_BUFFER_BYTES;
    std::vector<uint8_t> cut(packet, packet + length);
    NetInPacket p = {cut.data(), length, FuzzNetAddress((uint8_t)(1 + in.U8() % 5)), 0};
    switch (id) {
    case NetMsgChat: (in.U8() & 1) ? NetRecvChat(&p) : NetRecvChatText(&p); break;
    case NetMsgTextLine: NetRecvTextLine(&p); break;
    default: NetRecvGameAnnounce(&p); break;
    }
}

static void Keys(Input &in)
{
    uint8_t n = in.U8() % 16;
    for (int i = 0; i < n; i++) {
        uint8_t k = in.U8();
        KeyModifierLatches.shiftLeft = k & 0x80 ? 0 : (in.U8() & 1);
        KeyModifierLatches.ctrl = in.U8() & 1;
        KeyFrame.lastKey = k;
        NetChatFrame();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = [] {
        SimLogSetOutputs(0);
        RetransmitBuffer.start = s_retransmit;
        RetransmitBuffer.end = s_retransmit + sizeof s_retransmit;
        g_driverVect = g_driverNoopSet;
        static const NetChatHooks hooks = {PostRemote, nullptr};
        NetChatHooksInstall(&hooks);
        return true;
    }();
    (void)started;
    Input in{data, size};
    Prepare(in, (in.U8() & 1) != 0);
    for (int step = 0; step < 64 && in.n; step++) {
        switch (in.U8() % 10) {
        case 0:
        case 1:
        case 2: Message(in); break;
        case 3:
        case 4: Direct(in); break;
        case 5: Keys(in); break;
        case 6:
            switch (in.U8() % 4) {
            case 0: NetChatOpenLine(); break;
            case 1: NetLoadTaunts(); break;
            case 2: NetGamesScreenOpen(); break;
            default: NetChatReset(); break;
            }
            break;
        case 7: NetAgeGameList(); break;
        case 8:
            NetSendGameAnnounce();
            NetJoinGameChoice((int)(int8_t)in.U8());
            break;
        case 9:
            SimClock.realSeconds += in.U8() % 30;
            NetChatScreenDraw();
            NetGamesScreenDraw();
            break;
        }
    }
    NetRetransmitClear();
    NetEdgeDropsClear();
    NetChatLinesReset();
    ObjectTableBase = nullptr;
    return 0;
}
