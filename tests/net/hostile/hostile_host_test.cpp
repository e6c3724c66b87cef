// Hostile peers against a running host: a headless zr4sim hosts the network mission on
// 127.0.0.1, a legitimate test-peer client joins through the real hand-shake from 127.0.0.2 and
// reports its aircraft all along, and attackers on other loopback addresses send tables of
// malformed, oversize, spoofed and replayed packets and bounded floods. The host ends by its
// script's quit; then its log, its drop counts and its "ZR3NET.RES" must show that no attacker
// changed the game. As root the spoofed and replayed cases are also sent with the legitimate
// client's own address and port through a raw socket.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "net/netmsg.h"
#include "net/netpacket.h"
#include "net/netreport.h"
#include "tests/net/hostile/hostile_peer.h"
#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

void InstallNetworkMission(SimRunExtras *extras)
{
    const std::string from = std::string(ZR4_GAME_DIR) + "/samples/missions/m07-net/";
    extras->files["simdata/ZR4X10.DAT"] = TestReadFile(from + "ZR4X10.DAT");
    extras->files["simdata/ZR4X10.TXT"] = TestReadFile(from + "ZR4X10.TXT");
}

// Ports of this test program's own, apart from the join tests' (several programs run at once).
int SuitePort(int k) { return 21000 + (int)(getpid() * 53 % 18000) + k; }

// One case of a table: the datagram and the rule that must drop it ("" when it passes the
// edge, or when the outcome is the handler's or the socket layer's).
struct Case {
    std::string what;
    Bytes bytes;
    std::string rule;
};

// Every message id with its table row, for the tables that walk the set.
std::vector<int> NamedIds()
{
    std::vector<int> ids;
    for (int id = NET_MSG_FIRST; id <= NET_MSG_LAST; id++)
        if (NetMessageTable[id].name)
            ids.push_back(id);
    return ids;
}

// The rule that drops a well-formed message of this id from a node that is neither the host's
// client nor its host, at the host (where the table gives one for any such sender).
std::string StrangerRuleAtHost(int id)
{
    switch (NetMessageTable[id].atHost) {
    case NET_FROM_NOT_AT_HOST: return "host";
    case NET_FROM_NOBODY: return "nobody";
    case NET_FROM_PARTICIPANT: return "participant";
    default: return "";
    }
}

Bytes Restamp(NetPeer &p, Bytes b)
{
    p.Finish(b);
    return b;
}

// ---- The tables ----------------------------------------------------------------------------

std::vector<Case> MalformedCases(NetPeer &a, const NetAddress &host)
{
    std::vector<Case> out;
    // Every id with its body cut by 1 to n bytes: under the id's length.
    for (int id : NamedIds()) {
        for (int len = NET_HEADER_BYTES; len < NetMessageTable[id].minLength; len++) {
            Bytes b = a.Sample((uint8_t)id, host);
            b.resize((size_t)len);
            out.push_back({"cut " + std::to_string(id) + " to " + std::to_string(len), Restamp(a, b), "length"});
        }
    }
    // A bad checksum on every id.
    for (int id : NamedIds()) {
        Bytes b = a.Sample((uint8_t)id, host);
        NetPeer::Put32(b, 0, NetPeer::Checksum(b.data(), b.size()) + 1);
        out.push_back({"checksum of " + std::to_string(id), b, "checksum"});
    }
    // Ids 0 and 50 to 255.
    for (int id = 0; id < 256; id = id == 0 ? 50 : id + 1) {
        Bytes b = a.Build((uint8_t)id, 64, 0);
        out.push_back({"id " + std::to_string(id), Restamp(a, b), "id"});
    }
    // A length field that disagrees with the size: the datagram's own size counts (a host-only
    // status, so the host rule drops it after the size checks).
    for (uint16_t field : {0, 1, 20, 51, 53, 480, 0x7FFF, 0xFFFF}) {
        Bytes b = a.Sample(NetMsgStatus, host);
        NetPeer::Put16(b, 4, field);
        NetPeer::Put32(b, 0, NetPeer::Checksum(b.data(), b.size()));
        out.push_back({"length field " + std::to_string(field), b, "host"});
    }
    // Every combination of the four flag bits on a host-only body; an echo (both reliable bits)
    // only releases a stored copy, and none of the host's went to this source.
    for (int bits = 0; bits < 16; bits++) {
        Bytes b = a.Sample(NetMsgStatus, host);
        NetPeer::Put16(b, 12, (uint16_t)(bits << 12));
        bool echo = (bits & 6) == 6;
        out.push_back({"flags " + std::to_string(bits << 12), Restamp(a, b), echo ? "" : "host"});
    }
    // A wrong game id.
    Bytes g = a.Sample(NetMsgStatus, host);
    NetPeer::Put8(g, 14, 7);
    NetPeer::Put32(g, 0, NetPeer::Checksum(g.data(), g.size()));
    out.push_back({"game id 7", g, "game id"});
    return out;
}

// Random bodies of every length from 0 to 512 bytes behind a valid header of a random id:
// what passes the edge reaches handlers from an unknown source; past 480 bytes the size drops it.
std::vector<Case> RandomCases(NetPeer &a)
{
    std::mt19937 rng(135);
    std::vector<Case> out;
    for (int body = 0; body <= 512 - NET_HEADER_BYTES; body++) {
        uint8_t id = (uint8_t)(1 + rng() % NET_MSG_LAST);
        Bytes b = a.Build(id, NET_HEADER_BYTES + body, (uint16_t)(rng() & 0xF000));
        for (int i = NET_HEADER_BYTES; i < (int)b.size(); i++)
            b[(size_t)i] = (uint8_t)rng();
        std::string rule = b.size() > 480 ? "length" : "";
        out.push_back({"random " + std::to_string(body), Restamp(a, b), rule});
    }
    return out;
}

std::vector<Case> OversizeCases(NetPeer &a, const NetAddress &host)
{
    std::vector<Case> out;
    for (int size = 481; size <= 512; size++) {
        Bytes b = a.Build(NetMsgReset, size, 0x4000);
        out.push_back({"size " + std::to_string(size), Restamp(a, b), "length"});
    }
    // Larger ones end in the socket layer, which takes at most 512 bytes.
    for (int size : {513, 1024, 1472, 8000}) {
        Bytes b = a.Build(NetMsgReset, size, 0x4000);
        out.push_back({"size " + std::to_string(size), Restamp(a, b), ""});
    }
    // Block acknowledgements of a source that never proved itself: an index past the image,
    // totals that wrap.
    for (uint32_t index : {20u, 200u, 0xFFFFu}) {
        for (uint32_t total : {0u, 100u, 255u, 0xFFFFFFFFu, 0x80000000u}) {
            Bytes b = a.Build(NetMsgAck, 140, 0x4000);
            NetPeer::PutAddr(b, MSG_ACK_SENDER_ADDR, a.Address());
            NetPeer::PutAddr(b, MSG_ACK_DEST_ADDR, host);
            NetPeer::Put16(b, MSG_ACK_SUBKIND, ACK_SUB_BLOCK);
            NetPeer::Put16(b, MSG_ACK_BLOCK_KIND, 1);
            NetPeer::Put16(b, MSG_ACK_BLOCK_INDEX, (uint16_t)index);
            NetPeer::Put32(b, MSG_ACK_TOTAL_SIZE, total);
            out.push_back({"block ack " + std::to_string(index), Restamp(a, b), ""});
        }
    }
    // The host's own messages with wild indices: the host rule drops them before any index is read.
    for (uint32_t slot : {20u, 21u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Bytes b = a.Sample(NetMsgCreateEntity, host);
        NetPeer::Put32(b, MSG_CREATE_SLOT, slot);
        NetPeer::Put16(b, MSG_CREATE_MISSION_OBJ, 0x7FFF);
        out.push_back({"7 slot " + std::to_string(slot), Restamp(a, b), "host"});
    }
    for (uint16_t index : {2, 19, 20, 255}) {
        Bytes b = a.Sample(NetMsgReset, host);
        NetPeer::Put32(b, MSG_RESET_SUBKIND, RESET_SUB_CHUNK);
        NetPeer::Put16(b, MSG_RESET_BLOCK_INDEX, index);
        NetPeer::Put32(b, MSG_RESET_BLOCK_SIZE, 0xFFFF);
        out.push_back({"4100 chunk " + std::to_string(index), Restamp(a, b), "host"});
    }
    for (int id : {NetMsgMissionObjectQuery, NetMsgMissionObjectState}) {
        Bytes b = a.Sample((uint8_t)id, host);
        NetPeer::Put16(b, id == NetMsgMissionObjectQuery ? MSG_MOQUERY_OBJECT_ID : MSG_MOSTATE_OBJECT_ID, 0xFFFF);
        NetPeer::Put32(b, MSG_MOSTATE_NAME_OFFSET, 0xFFFFFFFFu);
        out.push_back({"out of range " + std::to_string(id), Restamp(a, b), "host"});
    }
    // A stranger's 39 and 46 are not the game's nodes' (the legitimate source's are sent below).
    Bytes r = a.Sample(NetMsgMissionObjectReply, host);
    NetPeer::Put32(r, MSG_MOREPLY_INDEX, 0xFFFFFFFFu);
    out.push_back({"39 index", Restamp(a, r), "participant"});
    Bytes t = a.Sample(NetMsgTextLine, host);
    NetPeer::Put32(t, MSG_TEXT_LENGTH, 0xFFFFFFFFu);
    out.push_back({"46 length", Restamp(a, t), "participant"});
    // Names without a terminator: a join request (the hand-shake's one small test back) and an
    // unproven reply (nothing).
    Bytes j = a.Sample(NetMsgJoinRequest, host);
    memset(&j[MSG_JOIN_NAME], 'N', 32);
    out.push_back({"join name", Restamp(a, j), ""});
    Bytes c = a.Sample(NetMsgReset, host);
    memset(&c[MSG_RESET_PLAYER_NAME], 'N', 32);
    out.push_back({"reply name", Restamp(a, c), ""});
    return out;
}

// Packets that only the host, or the owner of an entity, may send; the attacker names the
// legitimate client's entity (its own field set to it).
std::vector<Case> SpoofedCases(NetPeer &a, const NetAddress &host, int32_t victim)
{
    std::vector<Case> out;
    a.entityId = victim;
    for (int id : NamedIds()) {
        std::string rule = StrangerRuleAtHost(id);
        const NetMessageRow &row = NetMessageTable[id];
        if (row.atHost == NET_FROM_OWN_ENTITY) rule = "own entity";
        if (row.atHost == NET_FROM_ENTITY_OWNER) rule = "entity owner";
        if (rule.empty())
            continue;
        out.push_back({"spoofed " + std::to_string(id), a.Sample((uint8_t)id, host), rule});
    }
    // The host's own sub-kinds of 1 and 23.
    Bytes id3 = a.Sample(NetMsgAck, host);
    NetPeer::Put16(id3, MSG_ACK_SUBKIND, ACK_SUB_CLIENT_ID);
    out.push_back({"client id ack", Restamp(a, id3), "host"});
    for (uint32_t sub : {RESET_SUB_RESET, RESET_SUB_BLOCK, RESET_SUB_CHUNK}) {
        Bytes b = a.Sample(NetMsgReset, host);
        NetPeer::Put32(b, MSG_RESET_SUBKIND, sub);
        out.push_back({"reset sub " + std::to_string(sub), Restamp(a, b), "host"});
    }
    // Chat in the legitimate player's name, from a node that is none of the game's.
    Bytes chat = a.Sample(NetMsgChat, host);
    memset(&chat[MSG_CHAT_SENDER_NAME], 0, 32);
    memcpy(&chat[MSG_CHAT_SENDER_NAME], "Legit", 5);
    out.push_back({"chat as another", Restamp(a, chat), "participant"});
    // A "leaving" entry status of another's entity from a node without a slot reaches its
    // handler, which takes a leave only from the slot's own address.
    out.push_back({"leaving of another", a.Sample(NetMsgEntryStatus, host), ""});
    // Forged echoes for the host's stored packets: sequence numbers guessed around the host's.
    for (uint32_t seq = 4096; seq < 4096 + 64; seq++) {
        Bytes e = a.Build(NetMsgAck, 140, 0x6000);
        NetPeer::Put32(e, 8, seq);
        out.push_back({"echo " + std::to_string(seq), Restamp(a, e), ""});
    }
    // Block acknowledgements with guessed source tags.
    for (uint32_t tag : {0u, 1u, 0x1234u, 0xFFFFFFFFu}) {
        Bytes b = a.Build(NetMsgAck, 140, 0x4000);
        NetPeer::PutAddr(b, MSG_ACK_SENDER_ADDR, a.Address());
        NetPeer::PutAddr(b, MSG_ACK_DEST_ADDR, host);
        NetPeer::Put16(b, MSG_ACK_SUBKIND, ACK_SUB_BLOCK);
        NetPeer::Put16(b, MSG_ACK_BLOCK_KIND, 1);
        NetPeer::Put32(b, MSG_ACK_BLOCK_SOURCE, tag);
        out.push_back({"guessed tag " + std::to_string(tag), Restamp(a, b), ""});
    }
    return out;
}

// Sends a table from the attacker and adds each case's rule to the expected drops.
void SendTable(Attacker &a, const NetAddress &host, const std::vector<Case> &cases, std::map<std::string, long> *drops)
{
    for (const Case &c : cases) {
        a.Send(host, c.bytes);
        if (!c.rule.empty())
            (*drops)[c.rule]++;
    }
    a.Drain(50);
}

// What a node that never completed the hand-shake got back: at most what it sent, and nothing
// stored for it (no copy comes again once the sends stop). All attackers are drained, then
// after a pause past the retransmit time each must have got nothing more.
void ExpectNoAmplification(const std::vector<Attacker *> &all)
{
    std::vector<uint64_t> before;
    for (Attacker *a : all) {
        a->Drain(0);
        before.push_back(a->packetsBack);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // a stored copy goes again after 3 s
    for (size_t i = 0; i < all.size(); i++) {
        Attacker &a = *all[i];
        a.Drain(0);
        std::string who = "attacker on port " + std::to_string(NetPeerPortOf(a.peer.Address()));
        EXPECT_LE(a.bytesBack, a.bytesSent) << who << ": " << a.packetsBack << " datagrams back for " << a.packetsSent;
        EXPECT_EQ(a.packetsBack, before[i]) << who << ": a stored packet came again";
    }
}

// What a forged legitimate source (the raw-socket replays) can still do, per message: the
// expectation each replay is checked against. There is no cryptography in this protocol, so a
// node that writes the client's address and port on a datagram is that client to the host;
// the guards bound what a copy of the client's own old packets can do.
struct ReplayRule {
    const char *message;
    const char *canStillDo;
};
const ReplayRule kReplayRules[] = {
    {"12 state report (old)", "nothing: older than the last applied report by sequence, counted stale"},
    {"31 join request", "one small test back to the client itself (a resend of the join), no second slot"},
    {"1 test proof (old base)", "a reset to the client while the base is young, else nothing; no second slot"},
    {"1 block acknowledgement", "the next block again to the client while its proof is young (the last block value)"},
    {"23 client reply", "nothing: the client already holds a slot"},
    {"42 player down", "one loss while the down flag is clear; every repeat after it nothing"},
    {"15 entity command", "the client's own commands: countermeasures, and fire at a target it names"},
    {"46 text line", "a line on the receiving node's message line, nothing more: a player's line never "
                     "ends another node's game (not sent from the client's address here; its bounds are "
                     "the chat tests')"},
};

}  // namespace

TEST(HostileHost, AttackersChangeNothingAtARunningHost)
{
    for (const ReplayRule &r : kReplayRules)
        RecordProperty(r.message, r.canStillDo);
    const bool root = geteuid() == 0;
    const int port = SuitePort(0), queryPort = SuitePort(1);
    // The host quits from its script some 45 s after the mission's keys: the attacks must be
    // over by then.
    const int hostSeconds = 45;
    KeyScript keys;
    keys.Mission(7).Wait(hostSeconds * 30).Chord(KS_ALT, KS_X).Wait(4).Key(KS_Y);
    SimRunPlan host;
    host.tag = "hostile_host";
    host.ini = "[Sim Modes]\r\nsimDebugOutput=1\r\nnetDebugOutput=0\r\n[Sim Net]\r\nnetGame=1\r\nnetNodeType=1\r\n"
               "useGameSpy=1\r\ngameSpyPort=" + std::to_string(queryPort) + "\r\nserverPort=" + std::to_string(port) +
               "\r\n";
    host.env = {{"ZR4_FRAMES", std::to_string(keys.Frame() + 600)}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"},
                {"ZR4_HEADLESS", "1"}, {"ZR4_NET_ADDR", "127.0.0.1"}};
    InstallNetworkMission(&host.extras);
    KeyScriptInstall(keys, &host.extras, &host.env);
    host.nextAfter = "starting server\n";
    auto started = Clock::now();
    SimGroup g = TestStartSims({host});
    const std::string logFile = g.runs[0].dir + "/debug.txt";
    const NetAddress H = NetPeerAddress("127.0.0.1", (uint16_t)port);
    // The end of the attacks: well before the host's quit.
    const auto attackEnd = started + std::chrono::seconds(hostSeconds - 12);
    std::map<std::string, long> drops;  // expected drops by rule

    LegitClient legit("127.0.0.2", H, "Legit");
    ASSERT_TRUE(legit.peer.Ok());
    bool joined = legit.Join(20);
    if (joined)
        legit.Start();
    ASSERT_TRUE(joined) << legit.failure << "\n" << TestReadFile(logFile);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    LegitLog atJoin = legit.Snapshot();
    legit.MarkNow();

    // Log growth under a table: the drops are counted, not written. The lines the running
    // game writes anyway (its drawing's, and a new highest count of datagrams in one frame,
    // which can only climb to what one frame's socket buffer holds) do not count.
    auto logSize = [&] { return TestReadFile(logFile).size(); };
    auto attackLines = [&](size_t from) {
        std::string added = TestReadFile(logFile).substr(from), kept;
        size_t at = 0;
        while (at < added.size()) {
            size_t end = added.find('\n', at);
            end = end == std::string::npos ? added.size() : end + 1;
            std::string line = added.substr(at, end - at);
            at = end;
            if (line.rfind("SetG2dSurfaceScreen", 0) == 0 || line.rfind("WARNING: # messages received in 1 frame", 0) == 0)
                continue;
            kept += line;
        }
        return kept;
    };

    // Malformed, oversize, random: one attacker each.
    Attacker mal("127.0.0.3"), rnd("127.0.0.4"), big("127.0.0.5"), spoof("127.0.0.6");
    mal.peer.gameId = rnd.peer.gameId = big.peer.gameId = spoof.peer.gameId = legit.peer.gameId;
    size_t before = logSize();
    auto malformed = MalformedCases(mal.peer, H);
    SendTable(mal, H, malformed, &drops);
    std::string grown = attackLines(before);
    EXPECT_LT(grown.size(), 1024u) << malformed.size() << " malformed datagrams logged:\n" << grown;

    const std::vector<Case> randomCases = RandomCases(rnd.peer);
    SendTable(rnd, H, randomCases, &drops);
    SendTable(big, H, OversizeCases(big.peer, H), &drops);
    before = logSize();
    SendTable(spoof, H, SpoofedCases(spoof.peer, H, legit.entityId), &drops);
    grown = attackLines(before);
    EXPECT_LT(grown.size(), 1024u) << "spoofed datagrams logged:\n" << grown;

    // Replays from the attacker's own address: the client's recorded reports and hand-shake.
    Attacker rep("127.0.0.7");
    LegitLog recorded = legit.Snapshot();
    for (const Bytes &b : recorded.sentReports) {
        rep.Send(H, b);
        drops["entity owner"]++;
    }
    for (const Bytes &b : recorded.sentOther)
        rep.Send(H, b);

    // Floods: join requests from 200 addresses, five each; identity queries; server-list
    // queries from 64 sources.
    before = logSize();
    std::vector<std::unique_ptr<Attacker>> crowd;
    for (int i = 0; i < 200; i++) {
        std::string ip = "127.0.1." + std::to_string(i + 1);
        crowd.push_back(std::make_unique<Attacker>(ip.c_str()));
    }
    for (int round = 0; round < 5; round++)
        for (auto &c : crowd)
            c->Send(H, c->peer.Sample(NetMsgJoinRequest, H));
    // Each answered, a few a second with their two lines.
    std::string joinGrowth = attackLines(before);
    EXPECT_LT(joinGrowth.size(), 2048u) << "the join flood logged:\n" << joinGrowth;
    Attacker idq("127.0.0.8");
    idq.peer.gameId = legit.peer.gameId;
    before = logSize();
    for (int i = 0; i < 1000; i++) {
        auto q = idq.peer.Sample(NetMsgEntityIdQuery, H);
        NetPeer::Put32(q, MSG_QUERY_ENTITY_ID, (uint32_t)(i % 40));
        idq.peer.Finish(q);
        idq.Send(H, q);
        drops["participant"]++;
    }
    grown = attackLines(before);
    EXPECT_LT(grown.size(), 512u) << "the identity-query flood logged:\n" << grown;

    // Server-list queries: 64 sources, 30 each as fast as they go.
    const NetAddress Q = NetPeerAddress("127.0.0.1", (uint16_t)queryPort);
    std::vector<std::unique_ptr<Attacker>> browsers;
    for (int i = 0; i < 64; i++) {
        std::string ip = "127.0.2." + std::to_string(i + 1);
        browsers.push_back(std::make_unique<Attacker>(ip.c_str()));
    }
    const std::string query = "\\status\\";
    before = logSize();
    auto floodStart = Clock::now();
    for (int round = 0; round < 30; round++)
        for (auto &b : browsers)
            b->Send(Q, Bytes(query.begin(), query.end()));
    for (auto &b : browsers)
        b->Drain(30);
    double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
    uint64_t replies = 0;
    for (auto &b : browsers) {
        replies += b->packetsBack;
        // A burst of ten replies (two datagrams each at most), then one a 100 ms.
        EXPECT_LE(b->packetsBack, 2u * (10u + (uint64_t)(floodSeconds * 10) + 1u));
    }
    EXPECT_GT(replies, 0u) << "the query responder answered nobody";
    grown = attackLines(before);
    EXPECT_LT(grown.size(), 1024u) << "the server-list flood logged:\n" << grown;
    EXPECT_LE(replies, (uint64_t)(100 * (floodSeconds + 2))) << "over 100 datagrams a second";

    // As root: the same client's address and port on spoofed and replayed datagrams.
    long staleReplays = 0, wildReports = 0;
    if (root) {
        RawSender raw;
        ASSERT_TRUE(raw.Ok());
        LegitLog now = legit.Snapshot();
        // Old reports: stale by sequence.
        for (size_t i = 0; i + 5 < now.sentReports.size() && i < 100; i++) {
            raw.Send(legit.peer.Address(), H, now.sentReports[i]);
            staleReplays++;
        }
        // The hand-shake again: no second slot (the log shows one allocation).
        for (const Bytes &b : now.sentOther)
            raw.Send(legit.peer.Address(), H, b);
        // Its own messages with wild values: they pass the edge, the handlers check them. They
        // are built by a peer of their own with the client's entity (the client's thread owns
        // its peer) and sent with the client's address.
        const NetAddress from = legit.peer.Address();
        NetPeer lp(NetPeerRole::Client, "127.0.0.2");
        lp.gameId = legit.peer.gameId;
        lp.entityId = lp.clientId = legit.entityId;
        std::vector<Bytes> wild;
        for (uint16_t off : {0u, 0x100u, 0x7FFu, 0x800u, 0xFFFFu}) {
            auto s = lp.Sample(NetMsgEntityStates, H);
            NetPeer::Put32(s, MSG_STATES_TYPE, 1835009);
            for (int e = MSG_STATES_PARTS; e + 8 <= (int)s.size(); e += 8) {
                NetPeer::Put8(s, e, 1);
                NetPeer::Put16(s, e + 2, off);
                NetPeer::Put32(s, e + 4, 0x7FFFFFFF);
            }
            // Just after the client's last report, so it is applied (or, when the client's
            // next one came first, stale).
            NetPeer::Put32(s, 8, legit.lastReportSequence.load() + 1);
            wild.push_back(Restamp(lp, s));
            wildReports++;
        }
        // (Countermeasure commands: a fire command is the client's own to give, and its missile
        // may end the host's flight, which is the game's and not an attacker's doing.)
        for (uint32_t target : {0x7FFFFFFFu, 0xFFFFFFFFu, 400u, 20u}) {
            auto c = lp.Sample(NetMsgEntityCommand, H);
            NetPeer::Put16(c, MSG_COMMAND_CODE, NET_COMMAND_FLARES);
            NetPeer::Put16(c, MSG_COMMAND_VALUE, 0xFFFF);
            NetPeer::Put32(c, MSG_COMMAND_TARGET, target);
            NetPeer::Put32(c, MSG_COMMAND_NETREF, target);
            wild.push_back(Restamp(lp, c));
        }
        auto r39 = lp.Sample(NetMsgMissionObjectReply, H);
        NetPeer::Put32(r39, MSG_MOREPLY_INDEX, 0xFFFFFFFFu);
        wild.push_back(Restamp(lp, r39));
        auto chat = lp.Sample(NetMsgChat, H);
        memset(&chat[MSG_CHAT_SENDER_NAME], 'C', 64);
        memset(&chat[MSG_CHAT_TEXT], 'C', 128);
        wild.push_back(Restamp(lp, chat));
        for (const Bytes &b : wild)
            raw.Send(from, H, b);
        // A loss report and its repeats: one loss.
        auto down = lp.Sample(NetMsgPlayerDown, H);
        for (int i = 0; i < 20; i++)
            raw.Send(from, H, down);
        // A flood of the client's own identity queries.
        for (int i = 0; i < 300; i++)
            raw.Send(from, H, lp.Sample(NetMsgEntityIdQuery, H));
    } else {
        std::printf("[  SKIPPED ] raw-socket cases with the legitimate client's address: not root\n");
    }
    std::printf("hostile host: join and attacks %.1f s after the start\n",
                std::chrono::duration<double>(Clock::now() - started).count());
    EXPECT_LT(Clock::now(), attackEnd) << "the attacks outlasted the host's script";

    // The legitimate client is still in the game: the host still sends to it after it all.
    legit.MarkNow();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    LegitLog after = legit.Snapshot();
    EXPECT_GT(after.packetsAfterMark, 5u) << "the host stopped talking to the legitimate client";

    // Amplification: none of the attackers completed the hand-shake.
    std::vector<Attacker *> unproven = {&mal, &rnd, &big, &spoof, &rep, &idq};
    for (auto &c : crowd)
        unproven.push_back(c.get());
    ExpectNoAmplification(unproven);
    uint64_t crowdTests = 0;
    for (auto &c : crowd) {
        crowdTests += c->packetsBack;
        // At most one small test a request (a source the host no longer remembers among the
        // flood's others gets one each time).
        EXPECT_LE(c->packetsBack, c->packetsSent);
    }
    EXPECT_GT(crowdTests, 0u);

    TestWaitSims(g, 120);
    legit.Stop();
    const SimRun &r = g.runs[0];
    EXPECT_EQ(r.status, 255) << r.stderrText;
    for (const char *bad : {"AddressSanitizer", "runtime error:", "LeakSanitizer"})
        EXPECT_EQ(r.stderrText.find(bad), std::string::npos) << r.stderrText;
    ExpectInOrder(r.log, {"starting server\n", "Allocating new player:  Legit \n",
                          "opening net results file ZR3NET.RES\n", "closed net results write file\n",
                          "Network shutdown\n"});
    // One game from the start to the quit: nothing sent it back to the mission selection.
    EXPECT_EQ(CountOf(r.log, "redoselect()\n"), 1u);
    // One player joined; the attackers none, whatever they sent.
    EXPECT_EQ(CountOf(r.log, "Allocating new player"), 1u) << r.log;
    EXPECT_EQ(CountOf(r.log, "Received - create entity"), 0u);
    // The client's reports were applied all along; the replays of old ones were stale.
    EXPECT_GT(ReportCount(r.log, "applied"), 100) << r.log;
    EXPECT_GE(ReportCount(r.log, "stale"), staleReplays);
    EXPECT_LE(ReportCount(r.log, "stale"), staleReplays + wildReports);
    // The drops under their rules: the attack's, and no more than the random table's cases
    // of unknown outcome can add (the legitimate game adds none).
    long unknownOutcome = 0;
    for (const Case &c : randomCases)
        unknownOutcome += c.rule.empty() ? 1 : 0;
    for (const char *rule : {"length", "id", "checksum", "game id", "host", "own entity", "entity owner",
                             "participant", "nobody"}) {
        long n = drops.count(rule) ? drops[rule] : 0;
        EXPECT_GE(DropCount(r.log, rule), n) << rule;
        EXPECT_LE(DropCount(r.log, rule), n + unknownOutcome) << rule;
    }
    // Nothing the attackers sent made the host pause, create or remove for the client.
    LegitLog end = legit.Snapshot();
    EXPECT_EQ(end.pauses, atJoin.pauses);
    EXPECT_EQ(end.removes, atJoin.removes);
    for (size_t i = atJoin.createdIds.size(); i < end.createdIds.size(); i++) {
        bool known = false;
        for (size_t k = 0; k < atJoin.createdIds.size(); k++)
            known = known || atJoin.createdIds[k] == end.createdIds[i];
        EXPECT_TRUE(known || end.createdIds[i] == legit.entityId) << "new entity " << end.createdIds[i];
    }

    // "ZR3NET.RES": the host and the legitimate client, with no score but the client's one loss
    // (as root only, where its own loss report was sent).
    const std::string res = TestReadFile(r.dir + "/ZR3NET.RES");
    ASSERT_EQ(res.size(), 8080u);
    std::vector<std::string> names;
    int losses = 0, kills = 0;
    for (int s = 0; s < 20; s++) {
        const char *slot = res.data() + 404 * s;
        if (!(slot[0] & 1))
            continue;
        names.emplace_back(slot + 340, strnlen(slot + 340, 32));
        int16_t k[4];
        memcpy(k, slot + 32, sizeof k);
        kills += k[0];
        losses += k[1] + k[2] + k[3];
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "Legit"}));
    EXPECT_EQ(kills, 0);
    EXPECT_EQ(losses, root ? 1 : 0) << "twenty copies of one loss report count once";
}
