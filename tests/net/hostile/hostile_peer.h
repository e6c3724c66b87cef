// The hostile-peer suite's tools: an attacker (a test peer that counts what it sends to a node
// and what the node sends back, for the amplification bound), a raw-socket sender that puts
// another node's address and port on a datagram (root only), a legitimate client that joins a
// running host through the real hand-shake and then reports its aircraft from a thread, and a
// scripted host that serves a mission image to a running client. Every datagram goes to a
// loopback address.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/netpeer.h"

// The pause after each datagram a table sends.
void HostilePace(void);

// A test peer on its own loopback address whose traffic to one node is counted.
class Attacker {
public:
    Attacker(const char *ip, NetPeerRole role = NetPeerRole::Client) : peer(role, ip) {}
    NetPeer peer;
    uint64_t bytesSent = 0, packetsSent = 0;
    uint64_t bytesBack = 0, packetsBack = 0;
    std::vector<NetPeerPacket> received;

    // Sends and counts; a short pause every few datagrams keeps the node's socket buffer from
    // overflowing (a loss there would hide a packet from the drop counts).
    void Send(const NetAddress &to, const std::vector<uint8_t> &bytes);
    // Takes in what arrived until none came for `quietMs`.
    void Drain(int quietMs = 20);
};

// Sends a UDP datagram whose IP source is `from` (address and port) through a raw socket.
class RawSender {
public:
    RawSender();
    ~RawSender();
    RawSender(const RawSender &) = delete;
    RawSender &operator=(const RawSender &) = delete;
    bool Ok() const { return fd_ >= 0; }
    bool Send(const NetAddress &from, const NetAddress &to, const std::vector<uint8_t> &payload) const;

private:
    int fd_ = -1;
};

// What the legitimate client saw and did, shared with its thread.
struct LegitLog {
    std::vector<std::vector<uint8_t>> sentReports;  // its state reports, in order
    std::vector<std::vector<uint8_t>> sentOther;    // its hand-shake steps
    uint64_t packetsFromHost = 0;
    uint64_t packetsAfterMark = 0;  // from the host since MarkNow
    uint64_t createsForOthers = 0;  // creates (7) of an entity other than its own or the host's
    uint64_t removes = 0;           // removes (16) from the host
    uint64_t pauses = 0;            // entry statuses (25) with the pause code
    std::vector<int32_t> createdIds;
};

// A client of a running host: the join request, the test's proof, the reset and every image
// block acknowledged, the reply, the client id; then its thread echoes the host's reliable
// packets and sends a state report of its aircraft every 100 ms.
class LegitClient {
public:
    LegitClient(const char *ip, const NetAddress &host, const char *name);
    ~LegitClient();
    NetPeer peer;
    NetAddress host;
    std::string name;
    int32_t entityId = -1;
    std::string failure;  // why the join failed, empty when it succeeded
    std::atomic<uint32_t> lastReportSequence{0};  // the sequence of its last state report

    // Runs the hand-shake within `seconds`; true when the client id came.
    bool Join(int seconds);
    void Start();
    void Stop();
    // The counters since now start again (packetsAfterMark).
    void MarkNow();
    LegitLog Snapshot();

private:
    void Echo(const NetPeerPacket &p);
    void Note(const NetPeerPacket &p);
    void Run();
    std::mutex lock_;
    LegitLog log_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The same UDP address and port (the bytes behind them in the record do not count).
bool SameAddress(const NetAddress &a, const NetAddress &b);
// Reads a counter of the shut-down lines "Network packets dropped under the X rule: N"; -1 when
// the line is missing.
long DropCount(const std::string &log, const std::string &rule);
// A counter of the "Entity reports: " line (sent, applied, stale, ...); -1 without one.
long ReportCount(const std::string &log, const std::string &name);
size_t CountOf(const std::string &text, const std::string &what);
