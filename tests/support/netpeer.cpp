// Test peer: a protocol node on its own loopback socket, with its own header and checksum
// code, for the network tests.
#include "tests/support/netpeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/netmsg.h"

// Makes and reads protocol packets byte by byte and moves them through one UDP socket. Build takes
// a sequence number and gives a zeroed packet, the Put helpers fill its body, and Finish stamps
// the other header fields with the checksum last; Sample and ImageBlock follow that path, while
// Echo starts from a received packet's bytes. Send transmits its bytes unchanged. Receive waits
// for one datagram and hands it to Parse. A peer whose socket could not be set up still builds
// packets but neither sends nor receives.
static uint32_t Load32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint8_t NetPeerPacket::U8(int at) const { return at >= 0 && (size_t)at < bytes.size() ? bytes[at] : 0; }
uint16_t NetPeerPacket::U16(int at) const
{
    // Both bytes must lie inside the datagram: at offset 19 of a 20-byte packet this gives 0, not
    // the one byte that is there.
    return at >= 0 && (size_t)at + 2 <= bytes.size() ? (uint16_t)(bytes[at] | (bytes[at + 1] << 8)) : 0;
}
uint32_t NetPeerPacket::U32(int at) const
{
    return at >= 0 && (size_t)at + 4 <= bytes.size() ? Load32(&bytes[at]) : 0;
}
NetAddress NetPeerPacket::Addr(int at) const
{
    NetAddress a{};
    // All or nothing: an address that would run past the end comes back zeroed, not half filled.
    // The copy also avoids reading a NetAddress at an unaligned offset.
    if (at >= 0 && (size_t)at + sizeof a <= bytes.size())
        memcpy(&a, &bytes[at], sizeof a);
    return a;
}

NetAddress NetPeerAddress(const char *ip, uint16_t port)
{
    NetAddress a{};
    a.protocol = NET_PROTO_UDP;
    NetSockAddr sa{};
    sa.family = AF_INET;
    // The port is kept in network byte order, as is the address inet_pton writes. SockOf therefore
    // copies both without conversion, while NetPeerPortOf has to swap the port back.
    sa.port = htons(port);
    inet_pton(AF_INET, ip, &sa.addr);
    memcpy(a.sockAddr, &sa, sizeof sa);
    return a;
}

uint16_t NetPeerPortOf(const NetAddress &a)
{
    NetSockAddr sa;
    memcpy(&sa, a.sockAddr, sizeof sa);
    return ntohs(sa.port);
}

static sockaddr_in SockOf(const NetAddress &a)
{
    NetSockAddr sa;
    memcpy(&sa, a.sockAddr, sizeof sa);
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = sa.port;
    s.sin_addr.s_addr = sa.addr;
    return s;
}

NetPeer::NetPeer(NetPeerRole r, const char *ip, uint16_t port) : role(r)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(port);
    inet_pton(AF_INET, ip, &s.sin_addr);
    socklen_t len = sizeof s;
    // With port 0 the kernel picks one at bind, and getsockname overwrites s with it, so addr_
    // below holds the real port. On failure the socket is closed here, because the destructor sees
    // only fd_, which stays -1.
    if (bind(fd, (sockaddr *)&s, sizeof s) != 0 || getsockname(fd, (sockaddr *)&s, &len) != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
    addr_ = NetPeerAddress(ip, ntohs(s.sin_port));
}

NetPeer::~NetPeer()
{
    if (fd_ >= 0)
        close(fd_);
}

void NetPeer::Put8(std::vector<uint8_t> &p, int at, uint8_t v)
{
    // Bytes that fall outside the packet are dropped, and the wider writers inherit this one byte
    // at a time: Put32 at offset 18 of a 20-byte packet stores only the low two bytes.
    if (at >= 0 && (size_t)at < p.size())
        p[at] = v;
}
void NetPeer::Put16(std::vector<uint8_t> &p, int at, uint16_t v)
{
    Put8(p, at, (uint8_t)v);
    Put8(p, at + 1, (uint8_t)(v >> 8));
}
void NetPeer::Put32(std::vector<uint8_t> &p, int at, uint32_t v)
{
    Put16(p, at, (uint16_t)v);
    Put16(p, at + 2, (uint16_t)(v >> 16));
}
void NetPeer::PutAddr(std::vector<uint8_t> &p, int at, const NetAddress &a)
{
    const uint8_t *b = (const uint8_t *)&a;
    for (size_t i = 0; i < sizeof a; i++)
        Put8(p, at + (int)i, b[i]);
}

uint32_t NetPeer::Checksum(const uint8_t *packet, size_t length)
{
    uint32_t sum = 0;
    // The sum starts after the checksum's own four bytes, so it does not depend on what they hold.
    // Body bytes 1, 2 and 255 add 258; a packet of four bytes or fewer sums to 0.
    for (size_t i = 4; i < length; i++)
        sum += packet[i];
    return sum;
}

std::vector<uint8_t> NetPeer::Build(uint8_t id, int length, uint16_t flags)
{
    std::vector<uint8_t> p((size_t)(length > 0 ? length : 0), 0);
    // Each call uses up a number, even when the packet is too short to hold it: a new peer's first
    // two packets carry 4096 and 4097.
    Put32(p, 8, sequence++);
    Put16(p, 12, flags);
    Put8(p, 15, id);
    return p;
}

// Must come after the last change to the packet, since the checksum covers everything from byte 4
// on. It may be called again after an edit, which stamps the packet afresh; the sequence number,
// flags and id stay as they were.
void NetPeer::Finish(std::vector<uint8_t> &p) const
{
    Put16(p, 4, (uint16_t)p.size());
    Put8(p, 6, 5);
    Put8(p, 7, 13);
    Put8(p, 14, gameId);
    Put32(p, 16, time);
    if (p.size() >= 4)
        Put32(p, 0, Checksum(p.data(), p.size()));
}

static void PutText(std::vector<uint8_t> &p, int at, const char *text)
{
    // No terminator is written. In a packet from Build the zeros already there end the text.
    for (size_t i = 0; text[i]; i++)
        NetPeer::Put8(p, at + (int)i, (uint8_t)text[i]);
}

std::vector<uint8_t> NetPeer::ImageBlock(uint16_t kind, uint16_t index, uint32_t size, uint32_t total,
                                         const uint8_t *data)
{
    auto p = Build(NetMsgReset, 480, 0x4000);
    PutAddr(p, MSG_RESET_SENDER_ADDR, addr_);
    PutAddr(p, MSG_RESET_HOST_ADDR, addr_);
    Put32(p, MSG_RESET_SUBKIND, RESET_SUB_BLOCK);
    Put16(p, MSG_RESET_BLOCK_KIND, kind);
    Put16(p, MSG_RESET_BLOCK_INDEX, index);
    Put32(p, MSG_RESET_BLOCK_SOURCE, 0x1234);
    Put32(p, MSG_RESET_TOTAL_SIZE, total);
    Put32(p, MSG_RESET_BLOCK_SIZE, size);
    // Copies at most 336 bytes, though the size field keeps the caller's value: size 100 fills 100
    // bytes and leaves the rest zero. Unlike the Put helpers memcpy has no bounds check, so
    // MSG_RESET_DATA must not exceed 480 - 336 = 144.
    if (data)
        memcpy(&p[MSG_RESET_DATA], data, size < 336 ? size : 336);
    Finish(p);
    return p;
}

std::vector<uint8_t> NetPeer::Sample(uint8_t id, const NetAddress &host)
{
    // An id past the table still gives a packet: the bare 20-byte header with no flags, which
    // takes the default case below.
    const NetMessageRow *row = id <= NET_MSG_LAST ? &NetMessageTable[id] : nullptr;
    int length = row ? row->minLength : 20;
    uint16_t flags = row ? row->flags : 0;
    bool isHost = role == NetPeerRole::Host;
    if (id == NetMsgAck)
        flags = isHost ? 0 : 0x4000;  // a hand-shake reply, not an echo
    if (id == NetMsgReset && isHost)
        flags = 0x4000;
    std::vector<uint8_t> p = Build(id, length, flags);
    uint32_t self = (uint32_t)entityId;
    switch (id) {
    case NetMsgAck:
        PutAddr(p, MSG_ACK_SENDER_ADDR, addr_);
        PutAddr(p, MSG_ACK_DEST_ADDR, host);
        Put32(p, MSG_ACK_CLIENT_ID, (uint32_t)clientId);
        Put16(p, MSG_ACK_SUBKIND, isHost ? ACK_SUB_CLIENT_ID : ACK_SUB_TEST);
        break;
    case NetMsgChat:
        PutAddr(p, MSG_CHAT_HOST_ADDR, host);
        PutAddr(p, MSG_CHAT_SENDER_ADDR, addr_);
        PutText(p, MSG_CHAT_SENDER_NAME, "Peer");
        PutText(p, MSG_CHAT_DEST_NAME, "ALL");
        Put32(p, MSG_CHAT_SENDER_ID, self);
        PutText(p, MSG_CHAT_TEXT, "hello");
        break;
    case NetMsgCollision:
        Put32(p, MSG_COLLISION_ID, self);
        Put32(p, MSG_COLLISION_OTHER_ID, 0xFFFFFFFFu);
        break;
    case NetMsgCreateEntity:
        PutAddr(p, MSG_CREATE_OWNER_ADDR, addr_);
        PutAddr(p, MSG_CREATE_SENDER_ADDR, addr_);
        Put32(p, MSG_CREATE_TYPE, 0x203);
        Put32(p, MSG_CREATE_ID, self);
        PutText(p, MSG_CREATE_NAME, "Peer");
        Put32(p, MSG_CREATE_NETREF, self);
        Put8(p, MSG_CREATE_IS_PLAYER, 1);
        Put16(p, MSG_CREATE_MISSION_OBJ, 0xFFFF);
        Put32(p, MSG_CREATE_FUEL, 2000u * 256u);
        break;
    case NetMsgClientStartData:
        PutAddr(p, MSG_START_HOST_ADDR, host);
        PutAddr(p, MSG_START_REPLY_ADDR, host);
        Put32(p, MSG_START_VALUE, 1);
        break;
    case NetMsgEntityUpdate: Put32(p, MSG_UPDATE_ID, self); break;
    case NetMsgEntityStates:
        Put32(p, MSG_STATES_ID, self);
        Put32(p, MSG_STATES_TYPE, 0x203);
        Put8(p, MSG_STATES_PARTS, 0xFF);  // the end entry
        Put16(p, MSG_STATES_PARTS + 2, 0xFFFF);
        Put32(p, MSG_STATES_PARTS + 4, 0xFFFFFFFFu);
        break;
    case NetMsgPlayerRoster: Put32(p, MSG_ROSTER_ID, self); break;
    case NetMsgEntityStatus: Put32(p, MSG_STATUS14_ID, self); break;
    case NetMsgEntityCommand:
        Put32(p, MSG_COMMAND_ID, self);
        Put32(p, MSG_COMMAND_NETREF, self);
        Put16(p, MSG_COMMAND_CODE, 7);  // a command-fire code
        break;
    case NetMsgEntityRemove: Put32(p, MSG_REMOVE_ID, self); break;
    case NetMsgRestartRequest:
    case NetMsgRestart: Put32(p, MSG_RESTART_ID, self); break;
    case NetMsgReset:
        PutAddr(p, MSG_RESET_SENDER_ADDR, addr_);
        PutAddr(p, MSG_RESET_HOST_ADDR, host);
        if (isHost) {
            Put32(p, MSG_RESET_SUBKIND, RESET_SUB_RESET);
            Put32(p, MSG_RESET_BLOCK_SIZE, 4096);
            Put8(p, MSG_RESET_MAX_PLAYERS, 8);
        } else {
            Put32(p, MSG_RESET_SUBKIND, RESET_SUB_CLIENT_REPLY);
            PutText(p, MSG_RESET_PLAYER_NAME, "Peer");
        }
        break;
    case NetMsgStatus: PutAddr(p, MSG_STATUS_SENDER_ADDR, addr_); break;
    case NetMsgEntryStatus:
        PutAddr(p, MSG_ENTRY_HOST_ADDR, host);
        Put32(p, MSG_ENTRY_ENTITY_ID, self);
        Put8(p, MSG_ENTRY_CODE, isHost ? ENTRY_CODE_PAUSE : ENTRY_CODE_LEAVING);
        break;
    case NetMsgGameAnnounce:
        Put32(p, MSG_ANNOUNCE_BITS, 1);
        PutAddr(p, MSG_ANNOUNCE_HOST_ADDR, host);
        // Pads the name with spaces where other text fields keep zeros; "Peer game" then leaves 55
        // of the 64. It has to precede PutText, and the table's length for this id must reach 64
        // bytes past MSG_ANNOUNCE_NAME.
        memset(&p[MSG_ANNOUNCE_NAME], ' ', 64);
        PutText(p, MSG_ANNOUNCE_NAME, "Peer game");
        Put8(p, MSG_ANNOUNCE_GAME_ID, gameId);
        Put8(p, MSG_ANNOUNCE_MAX_PLAYERS, 8);
        break;
    case NetMsgJoinRequest:
        PutAddr(p, MSG_JOIN_CLIENT_ADDR, addr_);
        PutAddr(p, MSG_JOIN_HOST_ADDR, host);
        Put32(p, MSG_JOIN_VEHICLE, 1835009);
        PutText(p, MSG_JOIN_NAME, "Peer");
        break;
    case NetMsgPlaybackNotice:
        PutAddr(p, MSG_PLAYBACK_HOST_ADDR, host);
        Put32(p, MSG_PLAYBACK_VALUE, 1);
        break;
    case NetMsgTest:
        PutAddr(p, MSG_TEST_HOST_ADDR, host);
        Put32(p, MSG_TEST_PROTOCOL, 5);
        Put32(p, MSG_TEST_SEQUENCE_BASE, 8192);
        break;
    case NetMsgEntityIdQuery:
        PutAddr(p, MSG_QUERY_SENDER_ADDR, addr_);
        Put32(p, MSG_QUERY_CLIENT_ID, (uint32_t)clientId);
        Put32(p, MSG_QUERY_ENTITY_ID, self);
        break;
    case NetMsgObjectState: Put32(p, MSG_OBJSTATE_ID, self); break;
    case NetMsgMissionObjectQuery: PutAddr(p, MSG_MOQUERY_HOST_ADDR, host); break;
    case NetMsgMissionObjectReply:
        PutAddr(p, MSG_MOREPLY_CLIENT_ADDR, addr_);
        PutAddr(p, MSG_MOREPLY_HOST_ADDR, host);
        break;
    case NetMsgMissionObjectState: PutAddr(p, MSG_MOSTATE_HOST_ADDR, host); break;
    case NetMsgPlayerDown:
        Put32(p, MSG_DOWN_VICTIM_ID, self);
        Put32(p, MSG_DOWN_KILLER_ID, 0xFFFFFFFFu);
        Put32(p, MSG_DOWN_CREDITED_ID, 0xFFFFFFFFu);
        Put8(p, MSG_DOWN_CAUSE, 0x20);
        break;
    case NetMsgSimControl: Put32(p, MSG_SIMCTL_BITS, 0x20); break;
    case NetMsgWorldState: Put32(p, MSG_WORLD_VIEWED_ID, self); break;
    case NetMsgStatsTable:
        PutAddr(p, MSG_STATS_HOST_ADDR, host);
        PutAddr(p, MSG_STATS_SENDER_ADDR, addr_);
        PutText(p, MSG_STATS_NAME, "Peer");
        break;
    case NetMsgTextLine:
        PutText(p, MSG_TEXT_TEXT, "Peer has left the game.");
        // The number of characters in the text above, without a terminator; change the two
        // together.
        Put32(p, MSG_TEXT_LENGTH, 23);
        break;
    case NetMsgPlayerInfo: Put32(p, MSG_INFO_VIEWED_ID, self); break;
    default: break;
    }
    Finish(p);
    return p;
}

std::vector<uint8_t> NetPeer::Echo(const NetPeerPacket &packet) const
{
    // Build is not used, so the echo keeps the received sequence number and takes none of this
    // peer's own. Longer packets are cut to 140 bytes and shorter ones padded with zeros.
    std::vector<uint8_t> p(140, 0);
    memcpy(p.data(), packet.bytes.data(), packet.bytes.size() < p.size() ? packet.bytes.size() : p.size());
    // The received flags stay and one bit is added: 0x4000 becomes 0x6000.
    Put16(p, 12, (uint16_t)(packet.flags | 0x2000));
    Put8(p, 15, 1);
    Put32(p, 116, (uint32_t)clientId);
    Finish(p);
    return p;
}

bool NetPeer::Send(const NetAddress &to, const std::vector<uint8_t> &bytes) const
{
    return Send(to, bytes.data(), bytes.size());
}

bool NetPeer::Send(const NetAddress &to, const void *bytes, size_t length) const
{
    if (fd_ < 0)
        return false;
    sockaddr_in s = SockOf(to);
    return sendto(fd_, bytes, length, 0, (const sockaddr *)&s, sizeof s) == (ssize_t)length;
}

NetPeerPacket NetPeer::Parse(const uint8_t *bytes, size_t length, const NetAddress &source)
{
    NetPeerPacket p;
    p.bytes.assign(bytes, bytes + length);
    p.source = source;
    // A datagram shorter than the header keeps its bytes and source, but its header fields stay at
    // their defaults and checksumOk stays false. An id of 0 alone therefore does not prove that a
    // header was read.
    if (length >= 20) {
        p.checksum = Load32(bytes);
        p.length = (int16_t)(bytes[4] | (bytes[5] << 8));
        p.version = bytes[6];
        p.mark = bytes[7];
        p.sequence = Load32(bytes + 8);
        p.flags = (uint16_t)(bytes[12] | (bytes[13] << 8));
        p.gameId = bytes[14];
        p.id = bytes[15];
        p.time = Load32(bytes + 16);
        // Summed over the bytes that arrived. The length field is not compared with that count, so
        // a test that cares must check it itself.
        p.checksumOk = Checksum(bytes, length) == p.checksum;
    }
    return p;
}

std::optional<NetPeerPacket> NetPeer::Receive(int timeoutMs)
{
    if (fd_ < 0)
        return std::nullopt;
    pollfd pfd{fd_, POLLIN, 0};
    int r;
    // A signal during the wait starts it again with the full timeout, so interruptions can make it
    // longer. Timeouts and poll errors both give nullopt.
    do {
        r = poll(&pfd, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r <= 0)
        return std::nullopt;
    // A datagram longer than this is cut to 2048 bytes and its tail is lost.
    uint8_t buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, (sockaddr *)&from, &len);
    if (n < 0)
        return std::nullopt;
    char ip[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    return Parse(buf, (size_t)n, NetPeerAddress(ip, ntohs(from.sin_port)));
}

std::vector<NetPeerPacket> NetPeer::ReceiveAll(int quietMs)
{
    std::vector<NetPeerPacket> all;
    // The quiet time starts anew after each packet: with 50 ms, packets at 0, 40 and 80 ms are all
    // taken and the call returns near 130 ms. A sender with shorter gaps than that keeps it
    // waiting.
    while (auto p = Receive(quietMs))
        all.push_back(std::move(*p));
    return all;
}
