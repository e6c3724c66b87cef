// The hostile-peer suite's tools: the counting attacker, the raw-socket sender, the
// legitimate client of a running host and the log counters the checks read.
#include "tests/net/hostile/hostile_peer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/netmsg.h"

using Clock = std::chrono::steady_clock;

// The one type value goes into both the hand-shake reply and each state report, so the two agree.
static const uint32_t kLegitVehicle = 1835009;

// The pause after each datagram: the node drains its socket once a frame, and its buffer must
// hold what arrives in one (the sanitizer builds step their frames more slowly).
#if defined(__SANITIZE_ADDRESS__)
#define ZR4_HOSTILE_SLOW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR4_HOSTILE_SLOW 1
#endif
#endif
#ifdef ZR4_HOSTILE_SLOW
static const int kPaceUs = 1000;
#else
static const int kPaceUs = 300;
#endif

void HostilePace(void) { usleep(kPaceUs); }

// Only datagrams the peer managed to send enter the totals, while the pause follows failed sends
// too.
void Attacker::Send(const NetAddress &to, const std::vector<uint8_t> &bytes)
{
    if (peer.Send(to, bytes)) {
        bytesSent += bytes.size();
        packetsSent++;
    }
    HostilePace();
    // Taking in replies every 64 sends keeps them from piling up in this peer's own socket, where
    // a loss would lower bytesBack.
    if (packetsSent % 64 == 0)
        Drain(0);
}

void Attacker::Drain(int quietMs)
{
    // The quiet time starts again with each packet, so the loop lasts as long as replies keep
    // coming closer together than that.
    while (auto p = peer.Receive(quietMs)) {
        bytesBack += p->bytes.size();
        packetsBack++;
        // Past 4096 packets only the stored copies stop; the two totals go on, so packetsBack can
        // exceed received.size().
        if (received.size() < 4096)
            received.push_back(std::move(*p));
    }
}

// ---- Raw sender ------------------------------------------------------------------------------

RawSender::RawSender() { fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW); }

RawSender::~RawSender()
{
    if (fd_ >= 0)
        close(fd_);
}

// Copies the record out instead of casting the byte array, which need not be aligned. Both values
// stay in network byte order, ready for the headers.
static void SockParts(const NetAddress &a, uint32_t *addr, uint16_t *port)
{
    NetSockAddr sa;
    memcpy(&sa, a.sockAddr, sizeof sa);
    *addr = sa.addr;
    *port = sa.port;
}

// Builds the whole IPv4 datagram by hand, because an IPPROTO_RAW socket takes the IP header,
// source address included, from the caller. False means no socket, a destination outside loopback
// or a failed send.
bool RawSender::Send(const NetAddress &from, const NetAddress &to, const std::vector<uint8_t> &payload) const
{
    if (fd_ < 0)
        return false;
    uint32_t src, dst;
    uint16_t sport, dport;
    SockParts(from, &src, &sport);
    SockParts(to, &dst, &dport);
    // Only loopback destinations: 127.0.0.0/8.
    if ((ntohl(dst) >> 24) != 127)
        return false;
    // 20 bytes of IP header (0x45: version 4, five 32-bit words), then 8 of UDP, so the payload
    // starts at 28. The zero fill also supplies the fields not set below.
    std::vector<uint8_t> d(28 + payload.size(), 0);
    // IPv4 header: the kernel fills in the total length, the id and the checksum.
    d[0] = 0x45;
    d[8] = 64;
    d[9] = IPPROTO_UDP;
    memcpy(&d[12], &src, 4);
    memcpy(&d[16], &dst, 4);
    // UDP header; a zero checksum means none over IPv4.
    memcpy(&d[20], &sport, 2);
    memcpy(&d[22], &dport, 2);
    // The UDP length counts its own header: 100 payload bytes give 108.
    uint16_t ulen = htons((uint16_t)(8 + payload.size()));
    memcpy(&d[24], &ulen, 2);
    memcpy(&d[28], payload.data(), payload.size());
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = dst;
    bool ok = sendto(fd_, d.data(), d.size(), 0, (const sockaddr *)&s, sizeof s) == (ssize_t)d.size();
    HostilePace();
    return ok;
}

// ---- Legitimate client -----------------------------------------------------------------------

LegitClient::LegitClient(const char *ip, const NetAddress &h, const char *n)
    : peer(NetPeerRole::Client, ip), host(h), name(n)
{
}

LegitClient::~LegitClient() { Stop(); }

// Of the two bits in the mask, 0x4000 must be set and 0x2000 clear: flags of 0x4000 are echoed,
// 0x6000 and 0x2000 are not.
void LegitClient::Echo(const NetPeerPacket &p)
{
    if ((p.flags & 0x6000) == 0x4000 && p.checksumOk)
        peer.Send(host, peer.Echo(p));
}

static std::vector<uint8_t> ReplyTo(NetPeer &peer, const NetAddress &host, const std::string &name)
{
    auto p = peer.Sample(NetMsgReset, host);
    memset(&p[MSG_RESET_PLAYER_NAME], 0, 32);
    // At most 31 bytes go into the cleared 32-byte field, so a zero always ends the name.
    memcpy(&p[MSG_RESET_PLAYER_NAME], name.data(), name.size() < 31 ? name.size() : 31);
    const uint32_t setup[] = {kLegitVehicle, 2000u * 256u, 500, 2, 2};
    for (size_t i = 0; i < sizeof setup / sizeof setup[0]; i++)
        NetPeer::Put32(p, MSG_RESET_DATA + 4 * (int)i, setup[i]);
    peer.Finish(p);
    return p;
}

// One deadline covers both the request and the steps after it. This reads the peer's socket on the
// calling thread, so it must return before Start hands the peer to the client's thread.
bool LegitClient::Join(int seconds)
{
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    auto remember = [&](const std::vector<uint8_t> &p) {
        log_.sentOther.push_back(p);
        peer.Send(host, p);
    };
    // The request, every 500 ms until the test comes.
    uint32_t base = 0;
    // A zero base doubles as "no test yet" and keeps the requests going.
    while (!base && Clock::now() < deadline) {
        auto req = peer.Sample(NetMsgJoinRequest, host);
        memset(&req[MSG_JOIN_NAME], 0, 32);
        memcpy(&req[MSG_JOIN_NAME], name.data(), name.size() < 31 ? name.size() : 31);
        peer.Finish(req);
        remember(req);
        auto until = Clock::now() + std::chrono::milliseconds(500);
        while (!base && Clock::now() < until) {
            auto p = peer.Receive(50);
            if (p && p->id == NetMsgTest && p->checksumOk) {
                base = p->U32(MSG_TEST_SEQUENCE_BASE);
                peer.gameId = p->gameId;
            }
        }
    }
    if (!base) {
        failure = "no test came";
        return false;
    }
    // Set before the acknowledgement is built, so that its number follows from the base the host
    // gave.
    peer.sequence = base;
    remember(peer.Sample(NetMsgAck, host));
    bool reset = false, replied = false;
    auto lastStep = Clock::now();
    while (Clock::now() < deadline) {
        auto got = peer.Receive(100);
        if (!got) {
            // Nothing for a second: the step is sent again, as a client's own resend does.
            if (Clock::now() - lastStep > std::chrono::seconds(1) && !log_.sentOther.empty()) {
                // The last step goes out again byte for byte, with its old sequence number, and is
                // not logged twice. Only a receive that timed out gets here.
                peer.Send(host, log_.sentOther.back());
                lastStep = Clock::now();
            }
            continue;
        }
        const NetPeerPacket &p = *got;
        if (!p.checksumOk || !SameAddress(p.source, host) || (p.flags & 0x6000) == 0x6000)
            continue;
        Echo(p);
        Note(p);
        if (p.id == NetMsgReset && p.U32(MSG_RESET_SUBKIND) == RESET_SUB_RESET && !reset) {
            reset = true;
            auto ack = peer.Sample(NetMsgAck, host);
            NetPeer::Put16(ack, MSG_ACK_SUBKIND, ACK_SUB_RESET);
            peer.Finish(ack);
            remember(ack);
            lastStep = Clock::now();
        } else if (p.id == NetMsgReset && p.U32(MSG_RESET_SUBKIND) == RESET_SUB_BLOCK) {
            // Each block is acknowledged, repeats included, with its kind, index, source and total
            // size copied back from the packet.
            auto ack = peer.Build(NetMsgAck, 140, 0x4000);
            NetPeer::PutAddr(ack, MSG_ACK_SENDER_ADDR, peer.Address());
            NetPeer::PutAddr(ack, MSG_ACK_DEST_ADDR, host);
            NetPeer::Put16(ack, MSG_ACK_SUBKIND, ACK_SUB_BLOCK);
            NetPeer::Put16(ack, MSG_ACK_BLOCK_KIND, p.U16(MSG_RESET_BLOCK_KIND));
            NetPeer::Put16(ack, MSG_ACK_BLOCK_INDEX, p.U16(MSG_RESET_BLOCK_INDEX));
            NetPeer::Put32(ack, MSG_ACK_BLOCK_SOURCE, p.U32(MSG_RESET_BLOCK_SOURCE));
            NetPeer::Put32(ack, MSG_ACK_TOTAL_SIZE, p.U32(MSG_RESET_TOTAL_SIZE));
            peer.Finish(ack);
            remember(ack);
            lastStep = Clock::now();
        } else if (p.id == NetMsgClientStartData && !replied) {
            replied = true;
            remember(ReplyTo(peer, host, name));
            lastStep = Clock::now();
        } else if (p.id == NetMsgAck && p.U16(MSG_ACK_SUBKIND) == ACK_SUB_CLIENT_ID) {
            entityId = (int32_t)p.U32(MSG_ACK_CLIENT_ID);
            peer.entityId = entityId;
            peer.clientId = entityId;
            return true;
        } else if (p.id == NetMsgEntryStatus) {
            failure = "entry refused, code " + std::to_string(p.U8(MSG_ENTRY_CODE));
            return false;
        }
    }
    // The flags tell how far the hand-shake came: no reset, a reset but no reply sent, or a reply
    // without a client id.
    failure = reset ? (replied ? "no client id" : "the image transfer stopped") : "no reset";
    return false;
}

// Called from Join and from the client's thread, so the lock guards the log against Snapshot and
// MarkNow.
void LegitClient::Note(const NetPeerPacket &p)
{
    std::lock_guard<std::mutex> g(lock_);
    log_.packetsFromHost++;
    log_.packetsAfterMark++;
    if (p.id == NetMsgCreateEntity)
        log_.createdIds.push_back((int32_t)p.U32(MSG_CREATE_ID));
    if (p.id == NetMsgEntityRemove)
        log_.removes++;
    if (p.id == NetMsgEntryStatus && p.U8(MSG_ENTRY_CODE) == ENTRY_CODE_PAUSE)
        log_.pauses++;
}

void LegitClient::Run()
{
    auto nextReport = Clock::now();
    while (!stop_) {
        if (Clock::now() >= nextReport) {
            // Stepping from the planned time, not from now, keeps the average rate: after a 350 ms
            // stall, four reports go out on successive passes.
            nextReport += std::chrono::milliseconds(100);
            auto r = peer.Sample(NetMsgEntityStates, host);
            NetPeer::Put32(r, MSG_STATES_TYPE, kLegitVehicle);  // its record's type
            peer.Finish(r);
            // Building the report has already moved the sequence on, hence the minus one.
            lastReportSequence = peer.sequence - 1;
            peer.Send(host, r);
            std::lock_guard<std::mutex> g(lock_);
            if (log_.sentReports.size() < 2000)
                log_.sentReports.push_back(r);
        }
        auto got = peer.Receive(10);
        if (!got || !got->checksumOk || !SameAddress(got->source, host) || (got->flags & 0x6000) == 0x6000)
            continue;
        Echo(*got);
        Note(*got);
    }
}

// The flag is cleared first, or a thread started after a Stop would end at once. A running thread
// must be stopped before another Start, since assigning over a joinable std::thread ends the
// program.
void LegitClient::Start()
{
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

// Returns once the thread's current pass is over; a second call, or one without a Start, does
// nothing more.
void LegitClient::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void LegitClient::MarkNow()
{
    std::lock_guard<std::mutex> g(lock_);
    log_.packetsAfterMark = 0;
}

LegitLog LegitClient::Snapshot()
{
    // The copy is made before the guard lets go, so the caller gets a consistent log.
    std::lock_guard<std::mutex> g(lock_);
    return log_;
}

bool SameAddress(const NetAddress &a, const NetAddress &b)
{
    return a.protocol == b.protocol && NetPeerPortOf(a) == NetPeerPortOf(b) && memcmp(a.sockAddr + 4, b.sockAddr + 4, 4) == 0;
}

// ---- Log counters ----------------------------------------------------------------------------

long DropCount(const std::string &log, const std::string &rule)
{
    const std::string line = "Network packets dropped under the " + rule + " rule: ";
    // The last match counts when the log holds several such lines.
    size_t at = log.rfind(line);
    return at == std::string::npos ? -1 : std::atol(log.c_str() + at + line.size());
}

long ReportCount(const std::string &log, const std::string &name)
{
    size_t at = log.rfind("Entity reports: ");
    if (at == std::string::npos)
        return -1;
    // Searches on from the last report line; with "sent 12", skipping the name and its space
    // leaves atol at 12.
    at = log.find(name + " ", at);
    return at == std::string::npos ? -1 : std::atol(log.c_str() + at + name.size() + 1);
}

// Overlapping matches count: "aa" occurs twice in "aaa", as each search resumes one character on.
size_t CountOf(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}
