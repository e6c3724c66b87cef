// Fuzz target of the join hand-shake's handlers in the states where their bodies are read:
// the first input byte picks the state, the rest is one datagram from the joining source (the
// target fixes its checksum, game id and the hand-shake's sequence number so the bytes reach
// the handlers). Host states: a source that asked, one that proved itself, with an image that
// has a second part; client states: waiting for the test, for the reset, and in the transfer
// of an announced image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/debuglog.h"
#include "core/memory.h"
#include "mission/missionimage.h"
#include "net/netdispatch.h"
#include "net/netedge.h"
#include "net/netgame.h"
#include "net/netjoin.h"
#include "net/netpacket.h"
#include "net/netslots.h"
#include "platform/plnet.h"
#include "world/worlddata.h"

static uint8_t s_retransmit[RETRANSMIT_BUFFER_BYTES];
static uint32_t FixedWord(void) { return 0x2468ACE1u; }

static NetAddress Address(uint8_t last, uint16_t port)
{
    NetAddress a;
    memset(&a, 0, sizeof a);
    a.protocol = NET_PROTO_UDP;
    a.sockAddr[0] = 2;
    a.sockAddr[2] = (uint8_t)(port >> 8);
    a.sockAddr[3] = (uint8_t)port;
    a.sockAddr[4] = 127;
    a.sockAddr[7] = last;
    return a;
}

static void Image(uint32_t size, int32_t secondPart)
{
    WorldDataFilesRec &f = WorldDataFiles;
    if (f.missionData)
        MemFree(f.missionData);
    f.missionData = static_cast<uint8_t *>(MemAlloc(size + 16));
    memset(f.missionData, 0x11, size + 16);
    memcpy(f.missionData + MHDR_SECOND_PART, &secondPart, 4);
    f.missionDataSize = (int32_t)size;
    f.missionDataEnd = f.missionData + size;
}

static void Feed(const uint8_t *bytes, size_t n, const NetAddress &from, uint32_t sequence)
{
    uint8_t b[NET_RX_BUFFER_BYTES];
    memset(b, 0, sizeof b);
    memcpy(b, bytes, n);
    if (n >= (size_t)NET_HEADER_BYTES) {
        b[14] = 0;  // the game id
        if (sequence)
            NetStore32(b + 8, sequence);
        NetStore32(b, NetChecksum(b, (int)n));
    }
    NetDispatch(n >= 16 ? b[15] : 0, b, (int)n, &from, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = [] {
        SimLogSetOutputs(0);
        RetransmitBuffer.start = s_retransmit;
        RetransmitBuffer.end = s_retransmit + sizeof s_retransmit;
        NetJoinRandomWord = FixedWord;
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    const uint8_t state = data[0] % 6;
    const uint8_t *packet = data + 1;
    size_t n = size - 1 < (size_t)NET_RX_BUFFER_BYTES ? size - 1 : (size_t)NET_RX_BUFFER_BYTES;
    const NetAddress host = Address(1, 30326), client = Address(2, 30326);

    NetPacketStateInit();
    memset(&NetFlowFlags, 0, sizeof NetFlowFlags);
    memset(NetClientSlots, 0, sizeof NetClientSlots);
    memset(&NetJoinClient, 0, sizeof NetJoinClient);
    NetNode.gameId = 0;
    NetNode.host = host;
    if (state < 3) {  // the host
        NetNode.own = host;
        NetFlowFlags.hosting = 1;
        NetJoinHostBegin();
        Image(state == 2 ? 2000 : 900, state == 2 ? 1200 : 0);
        if (state >= 1) {
            uint8_t request[120];
            memset(request, 0, sizeof request);
            request[15] = NetMsgJoinRequest;
            Feed(request, sizeof request, client, 0);
            uint8_t ack[NET_ACK_BYTES];
            memset(ack, 0, sizeof ack);
            ack[15] = NetMsgAck;
            NetStore16(ack + 12, NET_FLAG_RELIABLE);
            memcpy(ack + MSG_ACK_DEST_ADDR, &host, sizeof host);
            NetStore16(ack + MSG_ACK_SUBKIND, ACK_SUB_TEST);
            Feed(ack, sizeof ack, client, NetJoinBase() | (FixedWord() & 0xFFFu));
        }
    } else {  // a client of `host`
        NetNode.own = client;
        NetJoinClient.entryProgress = (int8_t)(state - 3);
        if (state == 5) {
            NetJoinClient.entryProgress = 2;
            NetJoinClient.announcedSize = 1500;
            Image(1500, 1000);
        }
    }
    Feed(packet, n, state < 3 ? client : host, 0);

    if (WorldDataFiles.missionData)
        MemFreeAndNull(&WorldDataFiles.missionData);
    WorldDataFiles.missionDataSize = 0;
    WorldDataFiles.missionDataEnd = nullptr;
    NetRetransmitClear();
    NetEdgeDropsClear();
    return 0;
}
