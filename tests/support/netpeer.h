// Test peer: a node of the multiplayer protocol outside the process's own network code. One
// UDP socket on a loopback address; it builds, stamps, sends, receives and parses packets in
// the host or the client role, with its own checksum and header code, so tests see the
// system's bytes as another node would. Traffic goes to loopback addresses only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/plnet.h"

enum class NetPeerRole { Host, Client };

// A received datagram with its header fields.
struct NetPeerPacket {
    std::vector<uint8_t> bytes;
    NetAddress source{};
    uint32_t checksum = 0;
    int16_t length = 0;
    uint8_t version = 0, mark = 0;
    uint32_t sequence = 0;
    uint16_t flags = 0;
    uint8_t gameId = 0, id = 0;
    uint32_t time = 0;
    bool checksumOk = false;  // the sum over the datagram matches its checksum field

    // Little-endian fields of the body; 0 (or a zero address) past the datagram's end.
    uint8_t U8(int at) const;
    uint16_t U16(int at) const;
    uint32_t U32(int at) const;
    NetAddress Addr(int at) const;
};

// A UDP address record for a dotted IPv4 address and port, as the system stores one.
NetAddress NetPeerAddress(const char *ip, uint16_t port);
uint16_t NetPeerPortOf(const NetAddress &a);

class NetPeer {
public:
    // Binds a fresh port on `ip` (a loopback address), or the given one.
    explicit NetPeer(NetPeerRole role, const char *ip = "127.0.0.1", uint16_t port = 0);
    ~NetPeer();
    NetPeer(const NetPeer &) = delete;
    NetPeer &operator=(const NetPeer &) = delete;

    bool Ok() const { return fd_ >= 0; }
    const NetAddress &Address() const { return addr_; }
    uint16_t Port() const { return NetPeerPortOf(addr_); }

    NetPeerRole role;
    uint32_t sequence = 4096;  // the next packet's number
    uint8_t gameId = 0;
    uint32_t time = 0;         // the time field it stamps
    int32_t clientId = 0;      // its echoes carry this at 116
    int32_t entityId = 1;      // the entity its samples name as their sender's own

    // A zero-filled packet of `length` bytes with the next sequence number, the flags and the
    // id; Finish stamps it.
    std::vector<uint8_t> Build(uint8_t id, int length, uint16_t flags);
    // Version 5, mark 13, the game id, the length field (the packet's size) and the checksum.
    void Finish(std::vector<uint8_t> &packet) const;
    static void Put8(std::vector<uint8_t> &p, int at, uint8_t v);
    static void Put16(std::vector<uint8_t> &p, int at, uint16_t v);
    static void Put32(std::vector<uint8_t> &p, int at, uint32_t v);
    static void PutAddr(std::vector<uint8_t> &p, int at, const NetAddress &a);
    static uint32_t Checksum(const uint8_t *packet, size_t length);

    // A valid, stamped packet of the id as a node of this role sends it: the table's length
    // (100 for 12, 20 where it gives none), the senders' flags, this peer's address and
    // entity where the body has them. `host` is the address the body names as the host's.
    std::vector<uint8_t> Sample(uint8_t id, const NetAddress &host);
    // A stamped block of the host's image transfer (the reset message's block form, sent
    // reliably): kind, index, the block's size and the announced total; `data` (336 bytes, or
    // fewer when the size is smaller) fills the block, or it stays zero without it.
    std::vector<uint8_t> ImageBlock(uint16_t kind, uint16_t index, uint32_t size, uint32_t total,
                                    const uint8_t *data);
    // The acknowledgement echo of a received reliable packet, as a node sends it back.
    std::vector<uint8_t> Echo(const NetPeerPacket &packet) const;

    bool Send(const NetAddress &to, const std::vector<uint8_t> &bytes) const;
    bool Send(const NetAddress &to, const void *bytes, size_t length) const;
    // The next datagram, waiting up to `timeoutMs`.
    std::optional<NetPeerPacket> Receive(int timeoutMs);
    // Every datagram that arrives until none came for `quietMs`.
    std::vector<NetPeerPacket> ReceiveAll(int quietMs);

    static NetPeerPacket Parse(const uint8_t *bytes, size_t length, const NetAddress &source);

private:
    int fd_ = -1;
    NetAddress addr_{};
};
