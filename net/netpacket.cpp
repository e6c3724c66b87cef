// Multiplayer packets: header stamping, the three ways of sending, the host's relay, reliable
// delivery through the 30 retransmit slots, the acknowledgement echo and the per-frame
// receive loop.
#include "net/netpacket.h"

#include <cstring>

#include "core/debuglog.h"
#include "core/simclock.h"
#include "net/netdispatch.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netmsg.h"
#include "net/netreplay.h"
#include "net/netslots.h"

// Builds, stamps, sends and receives the game's datagrams around one shared node state. A builder
// starts with NetPacketBegin, which takes a sequence number and stores the flags, fills in its
// message, and hands the buffer to a sender, which stamps the rest of the header and the checksum.
// Reliable packets going through NetXmitTo are also copied into a retransmit slot, and the timed
// pass sends the copy again until a matching echo frees it or its tries run out. On the way in,
// NetReceiveAll fills one static buffer per datagram and passes it to NetDispatch before the next
// receive overwrites it.
static NetNodeState NetNodeStart(void)
{
    NetNodeState n;
    memset(&n, 0, sizeof n);
    n.channel = -1;
    n.sequence = NET_SEQUENCE_START;
    n.gameId = 0xFF;
    return n;
}

NetNodeState NetNode = NetNodeStart();
NetStatsRec NetStats;

// One receive buffer for the whole loop, cleared before each receive so that nothing of an
// earlier datagram lies behind a shorter one.
static uint8_t s_rxBuffer[NET_RX_BUFFER_BYTES];

void NetCountersClear(void) { memset(&NetStats, 0, sizeof NetStats); }

void NetPacketStateInit(void)
{
    NetNode = NetNodeStart();
    NetCountersClear();
}

// Loads byte by byte, so neither the machine's byte order nor the buffer's alignment matters.
// Nothing checks the size: the caller must have at least 20 bytes.
void PacketHeaderRead(const uint8_t *packet, PacketHeader *out)
{
    out->checksum = NetLoad32(packet + 0);
    // The length is signed, so a wire value of 0x8000 or more comes out negative.
    out->length = (int16_t)NetLoad16(packet + 4);
    out->version = packet[6];
    out->mark = packet[7];
    out->sequence = NetLoad32(packet + 8);
    out->flags = NetLoad16(packet + 12);
    out->gameId = packet[14];
    out->id = packet[15];
    out->time = NetLoad32(packet + 16);
}

// Writes the fields as given; checksum and length are not worked out here, unlike in NetStamp.
void PacketHeaderWrite(uint8_t *packet, const PacketHeader *h)
{
    NetStore32(packet + 0, h->checksum);
    NetStore16(packet + 4, (uint16_t)h->length);
    packet[6] = h->version;
    packet[7] = h->mark;
    NetStore32(packet + 8, h->sequence);
    NetStore16(packet + 12, h->flags);
    packet[14] = h->gameId;
    packet[15] = h->id;
    NetStore32(packet + 16, h->time);
}

// The first packet after a reset takes 4096. The counter is unsigned and goes on from 0 after
// 0xFFFFFFFF.
uint32_t NetNextSequence(void) { return NetNode.sequence++; }

void NetPacketBegin(uint8_t *packet, size_t size, uint16_t flags)
{
    memset(packet, 0, size);
    // A buffer too small for a header is zeroed but uses up no sequence number.
    if (size < (size_t)NET_HEADER_BYTES)
        return;
    // Sequence and flags are the two header fields NetStamp leaves alone, so they must be set here
    // and they survive stamping the same buffer again.
    NetStore32(packet + 8, NetNextSequence());
    NetStore16(packet + 12, flags);
}

// With a = 0xFFFFFFFF and b = 1 the difference is 0xFFFFFFFE, which is -2 as a signed value, so a
// comes before b although it is the larger number.
int NetSeqBefore(uint32_t a, uint32_t b) { return (int32_t)(a - b) < 0 ? 1 : 0; }

uint32_t NetChecksum(const uint8_t *packet, int length)
{
    uint32_t sum = 0;
    // The sum starts behind the checksum's own four bytes, so storing the result does not change
    // it. A full packet adds 476 bytes, at most 121380, far from overflowing.
    for (int i = 4; i < length; i++)
        sum += packet[i];
    return sum;
}

// The network counts as up only with the game channel open.
static bool NetUp(void) { return NetFlowFlags.networkUp && NetNode.channel >= 0; }

// Senders hand over whole packets; a length outside the header and the largest packet is a
// caller's fault and never goes out (the header alone could not even be stamped).
static bool NetSendLengthOk(int length)
{
    if (length > NET_MAX_PACKET) {
        DebugTrap();
        SimLogLevel(0, "ERROR: IPX message too big\n");
        ErrorLevelAtLeast2();
        return false;
    }
    if (length < NET_HEADER_BYTES) {
        DebugTrap();
        return false;
    }
    return true;
}

// Fills in the header just before sending and counts the packet. Stamping the same buffer twice is
// allowed but counts twice: a host packet relayed to three clients is stamped once in NetXmitAll
// and once for each client, four in all.
static void NetStamp(uint8_t *packet, int id, int length)
{
    NetStore32(packet + 16, (uint32_t)SimClock.stamp60ths);
    packet[6] = NET_PROTOCOL_VERSION;
    packet[7] = NET_HEADER_MARK;
    packet[14] = NetNode.gameId;
    packet[15] = (uint8_t)id;
    NetStore16(packet + 4, (uint16_t)length);
    // Must come last, because the sum covers the length, time, game id and message id stored
    // above.
    NetStore32(packet + 0, NetChecksum(packet, length));
    NetStats.stamped++;
    if (id >= 0 && id <= NET_MSG_LAST)
        NetStats.sentById[id]++;
}

// With relay 1 the packet goes to each client through NetXmitTo, so a reliable one gets a stored
// copy per client. Otherwise it is one send with a null address, and no copy is kept even if the
// reliable flag is set.
int NetXmitAll(int32_t origin, int id, uint8_t *packet, int length, int relay)
{
    if (!NetSendLengthOk(length))
        return 0;
    NetStamp(packet, id, length);
    // Comes after the stamp, so the recorder sees a complete header, and before the network test,
    // so it is offered the packet even while no channel is open.
    ReplayRecordPacket(packet, length);
    if (relay == 1) {
        NetRelayToClients(origin, id, packet, length);
        return 0;
    }
    if (!NetUp())
        return 0;
    int r = NetTx(NetNode.channel, nullptr, packet, length);
    if (r != 0) {
        NetStats.sendErrors++;
        SimLogLevel(0, "ERROR: xmit 0: %i\n", id);
        ErrorLevelAtLeast2();
    } else {
        NetStats.sent++;
    }
    return r;
}

// Stamps the header and sends the packet to one address, counting the send or its error.
static int NetSendStamped(const NetAddress *address, int id, uint8_t *packet, int length)
{
    NetStamp(packet, id, length);
    int r = NetTx(NetNode.channel, address, packet, length);
    if (r != 0) {
        NetStats.sendErrors++;
        SimLogLevel(0, "ERROR: xmit 1: %i\n", id);
    } else {
        NetStats.sent++;
    }
    return r;
}

// Returns the result of NetTx, but also 0 when the packet is refused or the network is down, so 0
// does not prove that anything was sent.
int NetXmitTo(const NetAddress *address, int id, uint8_t *packet, int length)
{
    if (!NetSendLengthOk(length))
        return 0;
    if (!NetUp())
        return 0;
    if (!address) {
        DebugTrap();
        return 0;
    }
    // Stamping has to precede the buffering below, since the stored copy is later resent without a
    // new stamp.
    int r = NetSendStamped(address, id, packet, length);
    // A reliable packet is kept whatever the send's result: the pass sends it again.
    uint16_t flags = NetLoad16(packet + 12);
    // Flags 0x4000 alone lead to a stored copy. An echo carries 0x6000 and is not stored;
    // otherwise each acknowledgement would itself wait for an acknowledgement.
    if (!(flags & NET_FLAG_ACK) && (flags & NET_FLAG_RELIABLE))
        NetBufferReliable(address, id, packet, length);
    else if (!(flags & NET_FLAG_ECHO) && id == NetMsgCreateEntity)
        SimLog(LOG_NET1, "Sent 0x%x (create entity), seq 0x%x to address 0x%x\n", (unsigned)id,
               NetLoad32(packet + 8), NetAddrLogValue(address));
    return r;
}

int NetXmitOnce(const NetAddress *address, int id, uint8_t *packet, int length)
{
    if (!NetSendLengthOk(length) || !NetUp() || !address)
        return 0;
    return NetSendStamped(address, id, packet, length);
}

// Sends the stored bytes unchanged, so sequence, time and checksum are those of the first send and
// a receiver can recognise the repeat. Address and length are not checked here.
int NetXmitAgain(const NetAddress *address, int id, const uint8_t *packet, int length)
{
    if (!NetUp())
        return 0;
    NetNode.lastResend = *address;
    int r = NetTx(NetNode.channel, address, packet, length);
    if (r != 0) {
        NetStats.sendErrors++;
        SimLogLevel(0, "ERROR: xmit 2: %i\n", id);
    } else {
        NetStats.resends++;
    }
    return r;
}

// The same buffer is stamped again for each client but keeps its sequence number, so every client
// receives the packet under one number.
int NetRelayToClients(int32_t origin, int id, uint8_t *packet, int length)
{
    for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
        ClientSlot *s = &NetClientSlots[i];
        if (!(s->flags & CLIENT_SLOT_IN_USE) || i == NetOwnSlotIndex || s->entityId == origin)
            continue;
        NetXmitTo(&s->address, id, packet, length);
    }
    return 0;
}

// Counts whole slots in the reserved block and caps them at 30: 1000 bytes hold one slot of 528,
// and the remainder is ignored.
int NetRetransmitSlotCount(void)
{
    if (!RetransmitBuffer.start || RetransmitBuffer.end <= RetransmitBuffer.start)
        return 0;
    size_t n = (size_t)(RetransmitBuffer.end - RetransmitBuffer.start) / sizeof(RetransmitSlot);
    return n < (size_t)NET_RETRANSMIT_SLOTS ? (int)n : NET_RETRANSMIT_SLOTS;
}

// Null for an index outside the count. Loops bounded by NetRetransmitSlotCount may therefore use
// the result unchecked.
RetransmitSlot *NetRetransmitSlotAt(int index)
{
    if (index < 0 || index >= NetRetransmitSlotCount())
        return nullptr;
    return (RetransmitSlot *)(RetransmitBuffer.start + (size_t)index * sizeof(RetransmitSlot));
}

int NetRetransmitSlotsUsed(void)
{
    int used = 0;
    for (int i = 0; i < NetRetransmitSlotCount(); i++)
        if (NetRetransmitSlotAt(i)->flags & RETRANSMIT_IN_USE)
            used++;
    return used;
}

// A slot is free when it is all zero, since that clears the in-use bit.
static void NetRetransmitSlotFree(RetransmitSlot *s) { memset(s, 0, sizeof *s); }

void NetRetransmitClear(void)
{
    for (int i = 0; i < NetRetransmitSlotCount(); i++)
        NetRetransmitSlotFree(NetRetransmitSlotAt(i));
}

// Returns 0 whether or not the packet was kept. With all slots taken it is only logged, and no
// resend follows.
int NetBufferReliable(const NetAddress *address, int id, const uint8_t *packet, int length)
{
    RetransmitSlot *s = nullptr;
    for (int i = 0; i < NetRetransmitSlotCount() && !s; i++)
        if (!(NetRetransmitSlotAt(i)->flags & RETRANSMIT_IN_USE))
            s = NetRetransmitSlotAt(i);
    if (!s) {
        SimLogLevel(0, "MSG BUFFER FULL!\n");
        ErrorLevelAtLeast2();
        return 0;
    }
    if (length > NET_MAX_PACKET)
        length = NET_MAX_PACKET;
    NetRetransmitSlotFree(s);
    s->id = (uint32_t)id;
    s->timer = NET_RETRANSMIT_TIMER;
    s->flags = RETRANSMIT_IN_USE;
    // The send that led here counts as the first try. Resends then fall on passes 3, 6 and so on
    // up to 87, which makes 30 sends, and pass 90 drops the packet.
    s->tries = 1;
    s->length = (uint32_t)length;
    SimLog(LOG_NET3, "buffd 0x%x 0x%x\n", (unsigned)id, NetLoad32(packet + 8));
    if (address) {
        s->flags |= RETRANSMIT_HAS_DEST;
        s->destination = *address;
    }
    memcpy(s->packet, packet, (size_t)length);
    // Summed over the bytes actually stored, because a resend goes out without passing NetStamp.
    NetStore32(s->packet, NetChecksum(s->packet, length));
    return 0;
}

int NetReleaseBufferedBySeq(uint32_t sequence, const NetAddress *destination)
{
    int freed = 0;
    for (int i = 0; i < NetRetransmitSlotCount(); i++) {
        RetransmitSlot *s = NetRetransmitSlotAt(i);
        if (!(s->flags & RETRANSMIT_IN_USE) || !(s->flags & RETRANSMIT_HAS_DEST))
            continue;
        // Both must match, as a relayed packet lies in several slots under one sequence number. If
        // it went to three clients, the echo of one frees one slot and the other two keep
        // resending.
        if (NetLoad32(s->packet + 8) != sequence || !NetAddrEqual(&s->destination, destination))
            continue;
        NetRetransmitSlotFree(s);
        freed = 1;
    }
    return freed ? 0 : 1;
}

// Only the node a copy went to can release it: sequence numbers are easy to guess, so an echo
// from anyone else must not cancel a delivery.
void NetReleaseBuffered(const uint8_t *ack, const NetAddress *source)
{
    // The echo still holds the original packet's sequence number at offset 8, because stamping
    // does not touch that field.
    NetReleaseBufferedBySeq(NetLoad32(ack + 8), source);
}

void NetRetransmit(void)
{
    int32_t &steps = SimClock.secondCounters[NET_RETRANSMIT_SECOND_COUNTER];
    // However far the counter has run, a pass lowers each timer by one at most: a value of 5 after
    // a long frame still counts as one step, and 0 leaves the timers where they are.
    int step = steps > 0 ? 1 : 0;
    for (int i = 0; i < NetRetransmitSlotCount(); i++) {
        RetransmitSlot *s = NetRetransmitSlotAt(i);
        if (!(s->flags & RETRANSMIT_IN_USE))
            continue;
        s->timer -= step;
        if (s->timer >= 1)
            continue;
        uint32_t seq = NetLoad32(s->packet + 8);
        // Tested before the count is raised, so the last send also gets its full wait for an echo.
        if (s->tries >= NET_RETRANSMIT_TRIES) {
            SimLogLevel(1, "abort 0x%x 0x%x\n", s->id, seq);
            NetRetransmitSlotFree(s);
            NetStats.dropped++;
            continue;
        }
        s->tries++;
        s->timer = NET_RETRANSMIT_TIMER;
        if (s->flags & RETRANSMIT_HAS_DEST) {
            uint32_t length = s->length <= (uint32_t)NET_MAX_PACKET ? s->length : (uint32_t)NET_MAX_PACKET;
            NetXmitAgain(&s->destination, (int)s->id, s->packet, (int)length);
            SimLogLevel(1, "rexmit 0x%x 0x%x\n", s->id, seq);
        } else {
            DebugTrap();
        }
    }
    // The counter is a reference into the clock; zeroing it makes the next pass wait for a new
    // second.
    steps = 0;
}

void NetRetransmitTick(void)
{
    // The signed difference keeps the comparison right when the millisecond tick wraps round.
    if ((int32_t)(SimClock.tickNow - NetNode.nextRetransmitTick) < 0)
        return;
    NetRetransmit();
    // Counted from now and not from the missed deadline, so a stall is not followed by a burst of
    // passes.
    NetNode.nextRetransmitTick = SimClock.tickNow + NET_RETRANSMIT_PERIOD_MS;
}

// The echo is built apart from the received bytes: it carries exactly the acknowledged
// packet's first 140 bytes, and zeros past its end.
int NetSendAck(const NetAddress *address, const uint8_t *packet, int length)
{
    uint8_t echo[NET_ACK_BYTES];
    memset(echo, 0, sizeof echo);
    // A 34-byte packet is copied whole and bytes 34 to 139 stay zero, apart from the client id
    // written below. A length of zero or less copies nothing.
    int n = length < NET_ACK_BYTES ? length : NET_ACK_BYTES;
    if (n > 0)
        memcpy(echo, packet, (size_t)n);
    // The original flags stay and the acknowledgement bit is added, so 0x4000 becomes 0x6000,
    // which NetXmitTo does not store.
    NetStore16(echo + 12, (uint16_t)(NetLoad16(echo + 12) | NET_FLAG_ACK));
    NetStore32(echo + NET_ACK_CLIENT_ID_AT, (uint32_t)NetFlowFlags.clientId);
    SimLog(LOG_NET1, "AAcking 0x%x to address: 0x%x\n", NetLoad32(echo + 8), NetAddrLogValue(address));
    NetStats.acksSent++;
    return NetXmitTo(address, NetMsgAck, echo, NET_ACK_BYTES);
}

// During playback the network still brings the messages that run the hand-shake and control
// the replay; everything else comes from the recording.
static bool NetPlaybackTakes(int id)
{
    return id == NetMsgAck || id == NetMsgReset || id == NetMsgJoinRequest || id == NetMsgEntityIdQuery ||
           id == NetMsgSimControl || id == NetMsgRaw47;
}

static void NetReceiveOne(int length, const NetAddress *source, int fromReplay)
{
    NetNode.frameMessages++;
    NetStats.received++;
    // A datagram shorter than the header has no usable id byte and is dispatched as id 0.
    int id = length >= NET_HEADER_BYTES ? s_rxBuffer[15] : 0;
    NetDispatch(id, s_rxBuffer, length, source, fromReplay);
    // The warning needs a new highest count, so a second frame with 16 packets stays quiet while a
    // later one with 18 warns at 17 and again at 18.
    if (NetNode.frameMessages > NetNode.frameMessagesHighest) {
        NetNode.frameMessagesHighest = NetNode.frameMessages;
        if (NetNode.frameMessagesHighest >= NET_FRAME_WARN_COUNT) {
            SimLogLevel(0, "WARNING: # messages received in 1 frame = %i\n", NetNode.frameMessagesHighest);
            ErrorLevelAtLeast4();
        }
    }
}

void NetReceiveAll(void)
{
    NetNode.frameMessages = 0;
    NetEntityFrameFlagsClear();
    ReplayApplyRequests();
    // Read once for the whole frame: a handler that changes the mode does not alter how the rest
    // of this frame's datagrams are treated.
    bool playback = NetFlowFlags.replayMode == 5;
    if (playback) {
        for (;;) {
            memset(s_rxBuffer, 0, sizeof s_rxBuffer);
            int length = 0;
            if (!ReplayFeedNext(s_rxBuffer, &length))
                break;
            // Recorded packets are given the host's address as their source, so handlers that
            // accept messages only from the host take them.
            NetReceiveOne(length, &NetNode.host, 1);
        }
    }
    // The socket is drained every frame: there is no limit on the loop.
    while (NetUp()) {
        memset(s_rxBuffer, 0, sizeof s_rxBuffer);
        int length = 0;
        NetAddress source;
        if (!NetRx(NetNode.channel, s_rxBuffer, &length, &source))
            break;
        NetNode.lastSource = source;
        NetNode.lastLength = length;
        // During playback an unwanted or too short datagram is still taken off the socket and
        // counted, but it is not dispatched.
        if (playback && !(length >= NET_HEADER_BYTES && NetPlaybackTakes(s_rxBuffer[15]))) {
            NetNode.frameMessages++;
            NetStats.received++;
            continue;
        }
        NetReceiveOne(length, &source, 0);
    }
}
