// What the network fuzz targets share: a loopback address by its last byte (the game's port
// unless another is named), and a byte reader over the input that answers 0 once it is used
// up, so a target's steps run to their end whatever the input's length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/debuglog.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "platform/plnet.h"

inline NetAddress FuzzNetAddress(uint8_t last, uint16_t port = 0x7676)
{
    NetAddress a;
    memset(&a, 0, sizeof a);
    a.protocol = NET_PROTO_UDP;
    NetSockAddr sa;
    memset(&sa, 0, sizeof sa);
    sa.family = 2;
    sa.port = port;
    uint8_t ip[4] = {127, 0, 0, last};
    memcpy(&sa.addr, ip, 4);
    memcpy(a.sockAddr, &sa, sizeof sa);
    return a;
}

struct FuzzInput {
    const uint8_t *p;
    size_t n;
    uint8_t U8()
    {
        if (!n)
            return 0;
        n--;
        return *p++;
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= (uint32_t)U8() << (8 * i);
        return v;
    }
    int32_t I32() { return (int32_t)U32(); }
};

// A node of the targets' game: fresh packet state and game id 0, the host at 127.0.0.1, this
// node the host or 127.0.0.2, and of the flow flags only hosting set.
inline void FuzzNetNodeReset(bool atHost)
{
    NetPacketStateInit();
    NetNode.gameId = 0;
    NetNode.host = FuzzNetAddress(1);
    NetNode.own = atHost ? FuzzNetAddress(1) : FuzzNetAddress(2);
    memset(&NetFlowFlags, 0, sizeof NetFlowFlags);
    NetFlowFlags.hosting = atHost;
}

// Once per process: the log silent and the retransmit buffer on `buffer`.
inline void FuzzNetStartOnce(uint8_t *buffer, size_t bytes)
{
    static bool started = [&] {
        SimLogSetOutputs(0);
        RetransmitBuffer.start = buffer;
        RetransmitBuffer.end = buffer + bytes;
        return true;
    }();
    (void)started;
}
