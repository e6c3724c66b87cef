// Message dispatch: the checks every received packet passes, the handler table's call and the
// acknowledgement of reliable packets.
#include "net/netdispatch.h"

#include <cstring>

#include "core/debuglog.h"
#include "core/simclock.h"
#include "net/netedge.h"
#include "net/netmsg.h"
#include "net/netpacket.h"

int64_t NetHostSilenceDeadline;

int NetAddrEqual(const NetAddress *a, const NetAddress *b)
{
    if (!a || !b || a->protocol != b->protocol)
        return 0;
    if (a->protocol & NET_PROTO_UDP)
        return memcmp(a->sockAddr, b->sockAddr, 8) == 0 ? 1 : 0;
    if (a->protocol & NET_PROTO_IPX)
        return memcmp(a->sockAddr, b->sockAddr, 12) == 0 ? 1 : 0;
    return 0;
}

uint32_t NetAddrLogValue(const NetAddress *a) { return a ? NetLoad32(a->sockAddr + 4) : 0; }

enum : uint32_t { NET_CHECKSUM_LOG_LINES = 16 };

// The node's game id byte is compared as a signed byte against the packet's unsigned one, so
// a node that still holds 0xFF matches no packet at all.
static bool NetGameIdMatches(uint8_t packetGameId)
{
    return (int)packetGameId == (int)(int8_t)NetNode.gameId;
}

int NetDispatch(int, uint8_t *packet, int length, const NetAddress *source, int fromReplay)
{
    NetInPacket in;
    in.bytes = packet;
    in.length = packet ? length : 0;
    memset(&in.source, 0, sizeof in.source);
    if (source)
        in.source = *source;
    in.fromReplay = fromReplay ? 1 : 0;

    if (!packet || length < NET_HEADER_BYTES || length > NET_MAX_PACKET) {
        NetEdgeDrop(NET_RULE_LENGTH, &in);
        return 1;
    }
    PacketHeader h;
    PacketHeaderRead(packet, &h);
    SimLog(LOG_NET3, "RECEIVED PACKET: 0x%x 0x%x\n", h.id, h.sequence);

    if (h.id < NET_MSG_FIRST || h.id > NET_MSG_LAST) {
        NetEdgeDrops[NET_RULE_ID]++;  // silently: anything may arrive on an open port
        return 1;
    }
    const NetMessageRow &row = NetMessageTable[h.id];
    if (length < row.minLength) {
        NetEdgeDrop(NET_RULE_LENGTH, &in);
        return 1;
    }
    // Over the datagram as received, whatever its length field says.
    if (NetChecksum(packet, length) != h.checksum) {
        DebugTrap();
        NetStats.checksumErrors++;
        NetEdgeDrops[NET_RULE_CHECKSUM]++;
        // Anyone can send bad sums to an open port: past the first few they are only counted,
        // so a flood cannot fill the log.
        if (NetStats.checksumErrors <= NET_CHECKSUM_LOG_LINES)
            SimLogLevel(0, "PACKET CHECKSUM ERROR: %i\n", h.id);
        ErrorLevelAtLeast2();
        return 1;
    }
    // A replayed packet is the recorded game's, whatever game id the recording node held (a
    // single-player node holds 0xFF, which matches nothing).
    if (!fromReplay && h.id != NetMsgEntryStatus && h.id != NetMsgGameAnnounce && !NetGameIdMatches(h.gameId)) {
        NetEdgeDrops[NET_RULE_GAME_ID]++;
        return 1;
    }
    if (!fromReplay && NetAddrEqual(&in.source, &NetNode.host))
        NetHostSilenceDeadline = (int64_t)SimClock.elapsedMs + NET_HOST_SILENCE_MS;

    if ((h.flags & NET_FLAG_ECHO) == NET_FLAG_ECHO) {
        SimLog(LOG_NET1, "Received aack of 0x%x from 0x%x at time: %i\n", h.sequence,
               NetAddrLogValue(&in.source), SimClock.stamp60ths);
        SimLog(LOG_NET3, "go free 0x%x 0x%x\n", h.id, h.sequence);
        NetReleaseBuffered(packet, &in.source);
        NetStats.acksReceived++;
        return 0;
    }

    int rule = NetEdgeCheckSender(&in, h.id);
    if (rule >= 0) {
        NetEdgeDrop(rule, &in);
        return 1;
    }

    NetStats.acceptedById[h.id]++;
    int withhold = 0;
    switch (row.kind) {
    case NET_KIND_HANDLER:
        withhold = row.handler(&in);
        break;
    case NET_KIND_NO_HANDLER:
        DebugTrap();
        break;
    case NET_KIND_NO_ACTION:
    case NET_KIND_IGNORED:
        break;
    }
    // A replayed packet is local input: nobody waits for its acknowledgement.
    if ((h.flags & NET_FLAG_ECHO) == NET_FLAG_RELIABLE && !withhold && !fromReplay) {
        NetSendAck(&in.source, packet, length);
        SimLog(LOG_NET3, "acked 0x%x 0x%x\n", h.id, h.sequence);
    }
    return 0;
}
