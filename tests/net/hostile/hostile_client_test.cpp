// Hostile packets against a running client: a headless zr4sim joins a scripted test-peer host
// on 127.0.0.1 that serves the network mission's image through the real hand-shake; then the
// host itself sends its own messages with indices, offsets and sizes out of range, replays its
// hand-shake, and attackers on other addresses send the host's messages, a forged test and
// malformed datagrams. The client must take none of it, keep the image it was given and end
// in order when the suite sends SIGTERM.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "net/netmsg.h"
#include "net/netpacket.h"
#include "tests/net/hostile/hostile_peer.h"
#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

int SuitePort() { return 21000 + (int)(getpid() * 53 % 18000) + 7; }

// The scripted host: one peer on the host's address and port, which answers the client's
// reliable packets with their echoes and remembers everything it sent.
struct ScriptedHost {
    explicit ScriptedHost(uint16_t port) : peer(NetPeerRole::Host, "127.0.0.1", port) {}
    NetPeer peer;
    NetAddress client{};
    bool haveClient = false;
    std::vector<Bytes> sent;
    std::vector<NetPeerPacket> got;

    void Send(const Bytes &b)
    {
        sent.push_back(b);
        peer.Send(client, b);
        HostilePace();
    }
    // Takes what the client sent for `ms`, echoing its reliable packets; the first packet of
    // the id it waits for (0: none) is returned.
    std::optional<NetPeerPacket> Wait(int ms, uint8_t id = 0, uint32_t sub = 0)
    {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            auto p = peer.Receive(20);
            if (!p || !p->checksumOk)
                continue;
            if (!haveClient && p->id == NetMsgJoinRequest) {
                client = p->source;
                haveClient = true;
            }
            if (!haveClient || !SameAddress(p->source, client))
                continue;
            if ((p->flags & 0x6000) == 0x4000)
                peer.Send(client, peer.Echo(*p));
            got.push_back(*p);
            if (id && p->id == id && (p->flags & 0x6000) != 0x6000 &&
                (!sub || p->U16(MSG_ACK_SUBKIND) == sub))
                return p;
        }
        return std::nullopt;
    }
};

Bytes Restamp(NetPeer &p, Bytes b)
{
    p.Finish(b);
    return b;
}

Bytes TestPacket(NetPeer &h, const NetAddress &client, uint32_t base)
{
    auto p = h.Build(NetMsgTest, 92, 0x4000);
    NetPeer::PutAddr(p, MSG_TEST_CLIENT_ADDR, client);
    NetPeer::PutAddr(p, MSG_TEST_HOST_ADDR, h.Address());
    NetPeer::Put32(p, MSG_TEST_PROTOCOL, 5);
    NetPeer::Put32(p, MSG_TEST_SEQUENCE_BASE, base);
    return Restamp(h, p);
}

Bytes Reset(NetPeer &h, uint32_t size)
{
    auto p = h.Sample(NetMsgReset, h.Address());
    NetPeer::Put32(p, MSG_RESET_BLOCK_SIZE, size);
    return Restamp(h, p);
}

struct Case {
    std::string what;
    Bytes bytes;
    std::string rule;  // "" when it passes the edge
};

}  // namespace

TEST(HostileClient, AClientTakesNothingOutOfRangeOrSpoofed)
{
    const int port = SuitePort();
    ScriptedHost host((uint16_t)port);
    ASSERT_TRUE(host.peer.Ok()) << "port " << port;
    KeyScript keys;
    keys.Mission(7);
    SimRunPlan client;
    client.tag = "hostile_client";
    client.ini = "[Sim Modes]\r\nsimDebugOutput=1\r\nnetDebugOutput=1\r\n[Sim Net]\r\nnetGame=1\r\nnetNodeType=0\r\n"
                 "serverAdrStr=127.0.0.1\r\nplayerName=Kilo\r\nserverPort=" + std::to_string(port) + "\r\n";
    client.env = {{"ZR4_FRAMES", "100000"}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"}, {"ZR4_HEADLESS", "1"},
                  {"ZR4_NET_ADDR", "127.0.0.2"}};
    const std::string from = std::string(ZR4_GAME_DIR) + "/samples/missions/m07-net/";
    client.extras.files["simdata/ZR4X10.DAT"] = TestReadFile(from + "ZR4X10.DAT");
    client.extras.files["simdata/ZR4X10.TXT"] = TestReadFile(from + "ZR4X10.TXT");
    KeyScriptInstall(keys, &client.extras, &client.env);
    // The image the host serves: the file and the 16 zero bytes the loader puts behind it.
    std::string file = client.extras.files["simdata/ZR4X10.DAT"];
    Bytes image(file.begin(), file.end());
    image.resize(image.size() + 16, 0);
    const uint32_t total = (uint32_t)image.size();
    const int blocks = (int)((total + 335) / 336);

    SimGroup g = TestStartSims({client});
    const std::string logFile = g.runs[0].dir + "/debug.txt";
    auto fail = [&](const std::string &why) {
        kill(g.pids[0], SIGTERM);
        TestWaitSims(g, 60);
        return why + "\n" + g.runs[0].log;
    };

    // The hand-shake: request, test, proof, reset, blocks, start data, reply, client id.
    auto req = host.Wait(40000, NetMsgJoinRequest);
    ASSERT_TRUE(req) << fail("no join request");
    NetPeer &h = host.peer;
    const uint32_t base = 8192 + 77;
    host.Send(TestPacket(h, host.client, base));
    auto proof = host.Wait(5000, NetMsgAck, ACK_SUB_TEST);
    ASSERT_TRUE(proof) << fail("no proof");
    EXPECT_EQ(proof->sequence, base);
    host.Send(Reset(h, total));
    ASSERT_TRUE(host.Wait(5000, NetMsgAck, ACK_SUB_RESET)) << fail("no reset acknowledgement");
    for (int i = 0; i < blocks; i++) {
        uint32_t n = std::min<uint32_t>(336, total - 336u * (uint32_t)i);
        host.Send(h.ImageBlock(1, (uint16_t)i, n, total, &image[336u * (uint32_t)i]));
        ASSERT_TRUE(host.Wait(5000, NetMsgAck, ACK_SUB_BLOCK)) << fail("no acknowledgement of block " + std::to_string(i));
    }
    host.Send(h.Sample(NetMsgClientStartData, h.Address()));
    auto reply = host.Wait(5000, NetMsgReset);
    ASSERT_TRUE(reply) << fail("no reply");
    EXPECT_EQ(reply->U32(MSG_RESET_SUBKIND), RESET_SUB_CLIENT_REPLY);
    const int32_t clientId = 2;
    auto id = h.Sample(NetMsgAck, h.Address());
    NetPeer::PutAddr(id, MSG_ACK_CLIENT_ADDR, host.client);
    NetPeer::Put32(id, MSG_ACK_CLIENT_ID, (uint32_t)clientId);
    host.Send(Restamp(h, id));
    host.Wait(300);
    const std::vector<Bytes> handshake = host.sent;
    // The creates of the client's own aircraft and of the host's, as a host distributes them
    // (the client is then in the network game); the host's status keeps its silence deadline
    // away.
    for (int32_t e : {clientId, 1}) {
        h.entityId = e;
        auto c = h.Sample(NetMsgCreateEntity, h.Address());
        NetPeer::PutAddr(c, MSG_CREATE_OWNER_ADDR, e == clientId ? host.client : h.Address());
        NetPeer::Put32(c, MSG_CREATE_TYPE, 1835009);
        NetPeer::Put32(c, MSG_CREATE_SLOT, e == clientId ? 1 : 0);
        memset(&c[MSG_CREATE_NAME], 0, 32);
        memcpy(&c[MSG_CREATE_NAME], e == clientId ? "Kilo" : "Host", 4);
        host.Send(Restamp(h, c));
    }
    for (int i = 0; i < 4; i++) {
        host.Send(h.Sample(NetMsgStatus, h.Address()));
        host.Wait(250);
    }

    std::map<std::string, long> drops;
    std::vector<Case> cases;
    // From the host itself: its own messages with everything out of range.
    NetPeer &H = h;
    const NetAddress HA = H.Address();
    H.entityId = 1;
    for (uint32_t announced : {0u, 100u, 255u, 0xFFFFFFFFu, 0xFFFFFF00u})
        cases.push_back({"reset of " + std::to_string(announced), Reset(H, announced), ""});
    for (uint32_t index : {(uint32_t)blocks, (uint32_t)blocks + 1, 0xFFFFu}) {
        for (uint32_t size : {0u, 1u, 336u, 337u, 0xFFFFFFFFu})
            cases.push_back({"block " + std::to_string(index), H.ImageBlock(1, (uint16_t)index, size, total, nullptr), ""});
        cases.push_back({"block wraps", H.ImageBlock(1, (uint16_t)index, 336, 0xFFFFFFF0u, nullptr), ""});
    }
    for (uint16_t chunk : {2, 3, 19, 20, 255}) {
        for (uint32_t size : {0u, 336u, 337u, 0xFFFFu, 0xFFFFFFFFu}) {
            auto c = H.Sample(NetMsgReset, HA);
            NetPeer::Put32(c, MSG_RESET_SUBKIND, RESET_SUB_CHUNK);
            NetPeer::Put32(c, MSG_RESET_ENTITY_ID, (uint32_t)clientId);
            NetPeer::Put16(c, MSG_RESET_BLOCK_INDEX, chunk);
            NetPeer::Put32(c, MSG_RESET_BLOCK_SIZE, size);
            cases.push_back({"chunk " + std::to_string(chunk), Restamp(H, c), ""});
        }
    }
    for (uint32_t slot : {20u, 21u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (uint16_t record : {(uint16_t)400, (uint16_t)0x7FFF, (uint16_t)0xFFFE}) {
            auto c = H.Sample(NetMsgCreateEntity, HA);
            H.entityId++;
            NetPeer::Put32(c, MSG_CREATE_ID, (uint32_t)(100 + H.entityId));
            NetPeer::Put32(c, MSG_CREATE_SLOT, slot);
            NetPeer::Put16(c, MSG_CREATE_MISSION_OBJ, record);
            memset(&c[MSG_CREATE_NAME], 'Z', 32);  // no terminator
            cases.push_back({"create slot " + std::to_string(slot), Restamp(H, c), ""});
        }
    }
    H.entityId = 1;
    for (uint32_t target : {0xFFFFFFFFu, 0x7FFFFFFFu, 400u, 20u}) {
        auto c = H.Sample(NetMsgEntityCommand, HA);
        NetPeer::Put32(c, MSG_COMMAND_TARGET, target);
        NetPeer::Put32(c, MSG_COMMAND_ID, target);
        NetPeer::Put16(c, MSG_COMMAND_CODE, COMMAND_SITE_GUN);
        cases.push_back({"command " + std::to_string(target), Restamp(H, c), ""});
    }
    for (uint32_t v : {0xFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        auto q = H.Sample(NetMsgMissionObjectQuery, HA);
        NetPeer::Put32(q, MSG_MOQUERY_TYPE_VAR, v);
        NetPeer::Put16(q, MSG_MOQUERY_OBJECT_ID, (uint16_t)v);
        cases.push_back({"38", Restamp(H, q), ""});
        auto r = H.Sample(NetMsgMissionObjectReply, HA);
        NetPeer::Put32(r, MSG_MOREPLY_INDEX, v);
        cases.push_back({"39", Restamp(H, r), ""});
        auto s = H.Sample(NetMsgMissionObjectState, HA);
        NetPeer::Put16(s, MSG_MOSTATE_OBJECT_ID, (uint16_t)v);
        NetPeer::Put32(s, MSG_MOSTATE_NAME_OFFSET, v);
        NetPeer::Put32(s, MSG_MOSTATE_TYPE_VAR, v);
        cases.push_back({"40", Restamp(H, s), ""});
    }
    // (No 46 from the host: it only puts a line on the message line; its length field's bounds
    // are the chat tests'.)
    for (uint16_t off : {0u, 0x7FFu, 0x800u, 0xFFFFu}) {
        auto s = H.Sample(NetMsgEntityStates, HA);
        s.resize(480);
        for (int e = MSG_STATES_PARTS; e + 8 <= (int)s.size(); e += 8) {
            NetPeer::Put8(s, e, (uint8_t)(e & 0x7F));
            NetPeer::Put16(s, e + 2, off);
            NetPeer::Put32(s, e + 4, 0x80000000u);
        }
        cases.push_back({"12 parts", Restamp(H, s), ""});
    }
    auto chat = H.Sample(NetMsgChat, HA);
    memset(&chat[MSG_CHAT_SENDER_NAME], 'C', 64);
    memset(&chat[MSG_CHAT_TEXT], 'C', 128);
    cases.push_back({"chat names", Restamp(H, chat), ""});
    // The host's hand-shake again: the entry progress and the last block refuse it.
    for (const Bytes &b : handshake)
        cases.push_back({"replay", b, ""});

    // From attackers: every message the host alone may send a client, a forged test, and the
    // malformed ones.
    Attacker a("127.0.0.9", NetPeerRole::Host);
    for (int id = NET_MSG_FIRST; id <= NET_MSG_LAST; id++) {
        const NetMessageRow &row = NetMessageTable[id];
        if (!row.name || row.atClient != NET_FROM_HOST)
            continue;
        cases.push_back({"spoofed " + std::to_string(id), a.peer.Sample((uint8_t)id, HA), "host"});
    }
    cases.push_back({"forged test", TestPacket(a.peer, host.client, 8192), "host"});
    for (int id = NET_MSG_FIRST; id <= NET_MSG_LAST; id++) {
        if (!NetMessageTable[id].name)
            continue;
        Bytes b = a.peer.Sample((uint8_t)id, HA);
        NetPeer::Put32(b, 0, NetPeer::Checksum(b.data(), b.size()) ^ 0x100);
        cases.push_back({"checksum", b, "checksum"});
        if (NetMessageTable[id].minLength > NET_HEADER_BYTES) {
            b.resize(NetMessageTable[id].minLength - 1u);
            cases.push_back({"cut", Restamp(a.peer, b), "length"});
        }
    }
    for (const Bytes &b : handshake)
        cases.push_back({"replay from another", b, "host"});

    size_t logBefore = TestReadFile(logFile).size();
    for (const Case &c : cases) {
        bool fromHost = c.what.rfind("spoofed", 0) != 0 && c.what != "forged test" && c.what != "checksum" &&
                        c.what != "cut" && c.what != "replay from another";
        if (fromHost) {
            host.peer.Send(host.client, c.bytes);
            HostilePace();
        } else {
            a.Send(host.client, c.bytes);
        }
        if (!c.rule.empty())
            drops[c.rule]++;
        host.Wait(0);
    }
    // The host keeps talking (its silence would end the game at the client) while the client
    // takes it all in.
    for (int i = 0; i < 20; i++) {
        host.peer.Send(host.client, H.Sample(NetMsgStatus, HA));
        host.Wait(100);
    }
    size_t grown = TestReadFile(logFile).size() - logBefore;
    EXPECT_LT(grown, 64u * 1024u) << cases.size() << " cases grew the log by " << grown;
    a.Drain(50);
    EXPECT_LE(a.bytesBack, a.bytesSent);
    EXPECT_EQ(waitpid(g.pids[0], nullptr, WNOHANG), 0) << "the client ended under the attack";

    kill(g.pids[0], SIGTERM);
    TestWaitSims(g, 60);
    const SimRun &r = g.runs[0];
    EXPECT_EQ(r.status, 0) << r.stderrText;
    for (const char *bad : {"AddressSanitizer", "runtime error:", "LeakSanitizer"})
        EXPECT_EQ(r.stderrText.find(bad), std::string::npos) << r.stderrText;
    ExpectInOrder(r.log, {"T: join request\n", "R: TEST\n", "Client start data\n", "Got my client ID =  2 \n",
                          "Network shutdown\n"});
    // The image as served, each block taken once; of the host's replayed blocks only those the
    // last-block rule lets in (none two places behind the last one taken) came again, with the
    // same bytes. A forged host could put other bytes there: the protocol has no proof of origin.
    std::vector<size_t> takes((size_t)blocks, 1);
    for (int i = 0, last = blocks; i < blocks; i++)
        if (last < i + 3) {
            takes[(size_t)i]++;
            last = i + 1;
        }
    for (int i = 0; i < blocks; i++)
        EXPECT_EQ(CountOf(r.log, " recv block offset = " + std::to_string(336 * i) + ", size = " +
                                     std::to_string(total) + "\n"),
                  takes[(size_t)i])
            << i;
    // The replayed hand-shake met the entry progress: the test, the reset and the start data
    // were each taken once.
    for (const char *line : {"Warning: re-received SIM REQ, ignored", "Warning: re-received reset, ignored",
                             "Warning: re-received query, ignored", " Warning: re-received data block =  0, "})
        EXPECT_NE(r.log.find(line), std::string::npos) << line;
    EXPECT_EQ(CountOf(r.log, "R: TEST\n"), 1u);
    EXPECT_EQ(CountOf(r.log, "R: RESET\n"), 1u);
    // Nothing sent the client out of its game or refused its entry.
    for (const char *line : {"Game was full", "Team was full", "Game entry failed", "ERROR: Expected protocol"})
        EXPECT_EQ(r.log.find(line), std::string::npos) << line;
    EXPECT_EQ(CountOf(r.log, "Client start data\n"), 1u);
    // Each attack's datagram under its rule, and nothing of the host's.
    for (const char *rule : {"length", "id", "checksum", "game id", "host", "own entity", "entity owner",
                             "participant", "nobody"})
        EXPECT_EQ(DropCount(r.log, rule), drops.count(rule) ? drops[rule] : 0) << rule;
}
