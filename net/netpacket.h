// Multiplayer packets: the 20-byte header every datagram starts with, the node's sequence
// counter and game id byte, sending to every player, to one address and again, the host's
// relay to the client slots, reliable delivery through the retransmit buffer with its
// acknowledgement echo, and the per-frame receive loop (NetReceiveAll and NetRetransmitTick,
// which the game flow calls, are declared in net/netgame.h). Owns the node's addresses, the
// receive buffer, the retransmit slots and the statistics counters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plnet.h"

enum : int {
    NET_HEADER_BYTES = 20,
    NET_MAX_PACKET = 480,           // the largest packet; 481 bytes and more are never sent
    NET_RX_BUFFER_BYTES = NET_MAX_DATAGRAM,
    NET_PROTOCOL_VERSION = 5,
    NET_HEADER_MARK = 13,
    NET_ACK_BYTES = 140,            // an acknowledgement echo is the first 140 bytes
    NET_ACK_CLIENT_ID_AT = 116,
    NET_RETRANSMIT_SLOTS = 30,
    NET_RETRANSMIT_SLOT_BYTES = 528,
    NET_RETRANSMIT_TIMER = 3,       // passes until a stored packet goes out again
    NET_RETRANSMIT_TRIES = 30,      // sends before it is given up
    NET_RETRANSMIT_PERIOD_MS = 1000,
    NET_RETRANSMIT_SECOND_COUNTER = 0,  // the clock's second counter this pass reads and resets
    NET_FRAME_WARN_COUNT = 16,      // datagrams in one frame worth a warning
};
enum : uint32_t { NET_SEQUENCE_START = 4096 };

// Header flags.
enum : uint16_t {
    NET_FLAG_HOST = 0x8000,      // set by the host on status, relayed commands and the playback notice
    NET_FLAG_RELIABLE = 0x4000,  // acknowledged by the receiver, kept by the sender until then
    NET_FLAG_ACK = 0x2000,       // never stored; with 0x4000 an acknowledgement echo
    NET_FLAG_RECORD = 0x1000,    // written into a replay recording
    NET_FLAG_ECHO = NET_FLAG_RELIABLE | NET_FLAG_ACK,
};

// The header as it lies at the start of every datagram (little-endian on the wire; read and
// written only through PacketHeaderRead and PacketHeaderWrite).
struct PacketHeader {
    uint32_t checksum;  // sum of the bytes from offset 4 to the end of the packet
    int16_t length;     // the whole packet, header included
    uint8_t version;    // NET_PROTOCOL_VERSION
    uint8_t mark;       // NET_HEADER_MARK
    uint32_t sequence;  // the sender's number of this packet
    uint16_t flags;
    uint8_t gameId;
    uint8_t id;         // message id 1 to 49
    uint32_t time;      // sixtieths of a second since the game's time base
};
static_assert(sizeof(PacketHeader) == 20, "PacketHeader is 20 bytes");
static_assert(offsetof(PacketHeader, checksum) == 0 && offsetof(PacketHeader, length) == 4 &&
                  offsetof(PacketHeader, version) == 6 && offsetof(PacketHeader, mark) == 7 &&
                  offsetof(PacketHeader, sequence) == 8 && offsetof(PacketHeader, flags) == 12 &&
                  offsetof(PacketHeader, gameId) == 14 && offsetof(PacketHeader, id) == 15 &&
                  offsetof(PacketHeader, time) == 16,
              "PacketHeader layout");

// Explicit little-endian loads and stores of packet fields.
inline uint16_t NetLoad16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t NetLoad32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline void NetStore16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
inline void NetStore32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

void PacketHeaderRead(const uint8_t *packet, PacketHeader *out);
void PacketHeaderWrite(uint8_t *packet, const PacketHeader *header);

// One stored reliable packet, as it lies in the retransmit buffer.
struct RetransmitSlot {
    uint32_t id;
    int32_t timer;    // passes left until the next resend
    uint32_t length;
    uint8_t flags;    // RETRANSMIT_IN_USE, RETRANSMIT_HAS_DEST
    uint8_t tries;    // sends so far
    uint8_t unused[2];
    NetAddress destination;
    uint8_t packet[NET_MAX_PACKET];
};
static_assert(sizeof(RetransmitSlot) == NET_RETRANSMIT_SLOT_BYTES, "RetransmitSlot is 528 bytes");
static_assert(offsetof(RetransmitSlot, timer) == 4 && offsetof(RetransmitSlot, length) == 8 &&
                  offsetof(RetransmitSlot, flags) == 12 && offsetof(RetransmitSlot, tries) == 13 &&
                  offsetof(RetransmitSlot, destination) == 16 && offsetof(RetransmitSlot, packet) == 48,
              "RetransmitSlot layout");
enum : uint8_t { RETRANSMIT_IN_USE = 0x01, RETRANSMIT_HAS_DEST = 0x02 };

// The node as the packet layer sees it.
struct NetNodeState {
    int channel;                  // the game channel, -1 while none is open
    uint32_t sequence;            // the number the next packet built takes
    uint8_t gameId;               // 0xFF until hosting or joining
    NetAddress own;               // this node's address
    NetAddress host;              // the host's address (a host's own)
    NetAddress lastSource;        // source of the last datagram received
    NetAddress lastResend;        // destination of the last resend
    int lastLength;               // size of the last datagram received
    uint32_t nextRetransmitTick;  // platform milliseconds of the next retransmit pass
    int frameMessages;            // packets taken by this frame's receive loop
    int frameMessagesHighest;     // the most any frame took so far
    // Set when a distributed create went out: the periodic tasks and the object reports skip
    // the rest of this simulation frame. The simulation frame clears it first.
    uint8_t frameStateChanged;
};
extern NetNodeState NetNode;

// Statistics: they feed nothing but the debug statistics.
struct NetStatsRec {
    uint32_t stamped;       // packets stamped for sending
    uint32_t sent;          // datagrams the socket took
    uint32_t sendErrors;
    uint32_t received;      // packets taken by the receive loop
    uint32_t acksSent;
    uint32_t acksReceived;  // echoes that arrived
    uint32_t resends;
    uint32_t dropped;       // reliable packets given up after their last try
    uint32_t checksumErrors;
    uint32_t sentById[50];
    uint32_t acceptedById[50];  // packets that passed every check and reached their handler
};
extern NetStatsRec NetStats;
void NetCountersClear(void);

// The packet layer's start state: no channel, sequence 4096, game id 0xFF, no addresses,
// counters cleared (the retransmit slots are left as they are).
void NetPacketStateInit(void);

// Takes the node's next sequence number.
uint32_t NetNextSequence(void);
// Starts a packet in a builder's buffer: zero-fills `size` bytes (no stale bytes go out),
// stores a fresh sequence number and the flags. The stamp fills the rest of the header.
void NetPacketBegin(uint8_t *packet, size_t size, uint16_t flags);
// Sequence order in serial-number arithmetic: a is before b when (int32)(a - b) < 0, so the
// numbers after 0xFFFFFFFF still count as later.
int NetSeqBefore(uint32_t a, uint32_t b);

uint32_t NetChecksum(const uint8_t *packet, int length);

// Senders. `packet` holds `length` bytes with sequence and flags filled in.
int NetXmitAll(int32_t origin, int id, uint8_t *packet, int length, int relay);
int NetXmitTo(const NetAddress *address, int id, uint8_t *packet, int length);
// Stamps and sends once, never storing the packet whatever its flags (an answer that must not
// be repeated to an address nobody has proven).
int NetXmitOnce(const NetAddress *address, int id, uint8_t *packet, int length);
int NetXmitAgain(const NetAddress *address, int id, const uint8_t *packet, int length);
int NetRelayToClients(int32_t origin, int id, uint8_t *packet, int length);

// Reliable delivery.
int NetBufferReliable(const NetAddress *address, int id, const uint8_t *packet, int length);
// An echo (the acknowledged packet's first 140 bytes) arrived from `source`: frees the copies
// of its sequence number that were sent to that address.
void NetReleaseBuffered(const uint8_t *ack, const NetAddress *source);
// Frees every used slot whose packet has the sequence number and went to `destination`;
// 0 when one was freed, 1 when none matched.
int NetReleaseBufferedBySeq(uint32_t sequence, const NetAddress *destination);
void NetRetransmit(void);
// Acknowledges a received reliable packet of `length` bytes to `address`.
int NetSendAck(const NetAddress *address, const uint8_t *packet, int length);

// The retransmit buffer's slots (none until the start-up has reserved the block).
int NetRetransmitSlotCount(void);
RetransmitSlot *NetRetransmitSlotAt(int index);
int NetRetransmitSlotsUsed(void);
// Frees every slot (the game data preparation clears the buffer).
void NetRetransmitClear(void);
