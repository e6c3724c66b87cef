// Fuzz target of the packet dispatcher and its checked edge: each input is one datagram as
// the receive loop hands it over (at most 512 bytes, the buffer zeroed behind it), dispatched
// at a client and at the host, from the host's address, a client slot's and a stranger's, and
// once as a packet of the replay feed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/debuglog.h"
#include "net/netdispatch.h"
#include "net/netedge.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netslots.h"
#include "platform/plnet.h"
#include "tests/fuzz/fuzz_net.h"

static uint8_t s_retransmit[RETRANSMIT_BUFFER_BYTES];

// A loopback address with its port in network order.
static NetAddress Address(uint8_t last, uint16_t port)
{
    return FuzzNetAddress(last, (uint16_t)((port >> 8) | (port << 8)));
}

// The game as both roles see it: the host in slot 0 with entity 1, a client in slot 1 with
// entity 2. The network is down, so answers are built but nothing is sent.
static void Prepare(bool atHost, const NetAddress &host, const NetAddress &client)
{
    NetPacketStateInit();
    NetNode.gameId = 0;
    NetNode.host = host;
    NetNode.own = atHost ? host : client;
    memset(&NetFlowFlags, 0, sizeof NetFlowFlags);
    NetFlowFlags.hosting = atHost ? 1 : 0;
    NetFlowFlags.clientId = atHost ? 1 : 2;
    memset(NetClientSlots, 0, sizeof NetClientSlots);
    for (int i = 0; i < 2; i++) {
        NetClientSlots[i].flags = CLIENT_SLOT_IN_USE;
        NetClientSlots[i].slotIndex = (uint32_t)i;
        NetClientSlots[i].entityId = i + 1;
        NetClientSlots[i].address = i == 0 ? host : client;
    }
    NetOwnSlotIndex = atHost ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzNetStartOnce(s_retransmit, sizeof s_retransmit);

    const NetAddress host = Address(1, 30326), client = Address(2, 30326), stranger = Address(9, 4000);
    const NetAddress *sources[3] = {&host, &client, &stranger};
    uint8_t buffer[NET_RX_BUFFER_BYTES];
    size_t n = size < sizeof buffer ? size : sizeof buffer;
    for (int role = 0; role < 2; role++) {
        for (int replay = 0; replay < 2; replay++) {
            for (const NetAddress *source : sources) {
                if (replay && source != &host)
                    continue;  // the replay feed always speaks as the recorded host
                Prepare(role == 1, host, client);
                memset(buffer, 0, sizeof buffer);
                memcpy(buffer, data, n);
                NetDispatch(n >= 16 ? buffer[15] : 0, buffer, (int)n, source, replay);
            }
        }
    }
    NetRetransmitClear();
    NetEdgeDropsClear();
    return 0;
}
