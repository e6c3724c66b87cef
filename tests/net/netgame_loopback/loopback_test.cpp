// The network game on loopback with three whole simulators: a host on 127.0.0.1 and two
// clients on 127.0.0.2 and 127.0.0.3, each headless in its own copy of the game tree with the
// network mission and its own "ZR4.INI", driven by the key scripts beside this folder. Client 1
// shoots the host down with a missile; the kill limit of one ends the game on every node. The
// checks read each node's "debug.txt", "ZR3NET.RES" and exit status: the join, the kill on
// every node, the end, the credit, and the edge's drop counts. The same game runs again with
// a tenth of every node's datagrams lost.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "net/netslots.h"
#include "tests/support/test_support.h"

namespace {

enum Node { HOST, CLIENT1, CLIENT2, NODES };
const char *const kTag[NODES] = {"netgame_host", "netgame_client1", "netgame_client2"};
const char *const kAddress[NODES] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
const char *const kName[NODES] = {"Host", "Alpha", "Bravo"};
const char *const kScript[NODES] = {"host.keys", "client1.keys", "client2.keys"};
// Frame caps well past the scripted end (client 1's last missile near frame 1320): a node
// that reaches its cap has not seen the game end. The host outlasts the clients, which leave
// first.
const int kFrames[NODES] = {3000, 2700, 2700};
// The whole game's wall-clock limit in seconds (the sanitizer build's runs get four times it).
enum { GAME_SECONDS = 150 };

// A UDP port free on all three addresses at once (every node binds the game port on its own).
int FreeGamePort()
{
    for (int attempt = 0; attempt < 50; attempt++) {
        int first = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, kAddress[HOST], &a.sin_addr);
        socklen_t len = sizeof a;
        if (first < 0 || bind(first, (sockaddr *)&a, sizeof a) != 0 || getsockname(first, (sockaddr *)&a, &len) != 0) {
            if (first >= 0) close(first);
            continue;
        }
        const int port = ntohs(a.sin_port);
        std::vector<int> held = {first};
        bool free = true;
        for (int n = CLIENT1; n < NODES && free; n++) {
            int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in b{};
            b.sin_family = AF_INET;
            b.sin_port = htons((uint16_t)port);
            inet_pton(AF_INET, kAddress[n], &b.sin_addr);
            free = s >= 0 && bind(s, (sockaddr *)&b, sizeof b) == 0;
            if (s >= 0) held.push_back(s);
        }
        for (int s : held) close(s);
        if (free) return port;
    }
    return -1;
}

std::string Ini(Node n, int port)
{
    std::string ini = "[Sim Modes]\r\nsimDebugOutput=1\r\nnetDebugOutput=2\r\n[Sim Net]\r\nnetGame=1\r\n";
    ini += "serverPort=" + std::to_string(port) + "\r\n";
    ini += "netNodeType=" + std::string(n == HOST ? "1" : "0") + "\r\n";
    ini += "playerName=" + std::string(kName[n]) + "\r\n";
    if (n == HOST)
        ini += "\"Team Mode\"=0\r\n\"End Contidion\"=2\r\nkillLimit=1\r\nmaxPlayers=4\r\n";
    else
        ini += "serverAdrStr=127.0.0.1\r\n";
    return ini;
}

SimRunPlan Plan(Node n, int port, int lossPercent)
{
    SimRunPlan p;
    p.tag = std::string(kTag[n]) + (lossPercent ? "_lossy" : "");
    p.ini = Ini(n, port);
    p.env = {{"ZR4_HEADLESS", "1"}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"},
             {"ZR4_FRAMES", std::to_string(kFrames[n])}, {"ZR4_NET_ADDR", kAddress[n]},
             {"ZR4_INPUT", "keys.txt"}};
    if (lossPercent)
        p.env["ZR4_NET_LOSS"] = std::to_string(lossPercent);
    const std::string mission = std::string(ZR4_GAME_DIR) + "/samples/missions/m07-net/";
    p.extras.files["simdata/ZR4X10.DAT"] = TestReadFile(mission + "ZR4X10.DAT");
    p.extras.files["simdata/ZR4X10.TXT"] = TestReadFile(mission + "ZR4X10.TXT");
    p.extras.files["keys.txt"] = TestReadFile(std::string(ZR4_SOURCE_DIR) + "/tests/net/netgame_scripts/" + kScript[n]);
    // The host's server must be up before the clients look for it, and client 1 must hold the
    // first start (the one behind the host) before client 2 asks for one.
    if (n == HOST) p.nextAfter = "starting server\n";
    if (n == CLIENT1) p.nextAfter = "Client ready to start\n";
    return p;
}

int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
    return n;
}

// The shut-down count of one rule of the checked edge, -1 when the line is missing.
int Dropped(const std::string &log, const std::string &rule)
{
    const std::string line = "Network packets dropped under the " + rule + " rule: ";
    size_t at = log.find(line);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + line.size());
}

// The results file's slots by player name: kills, shot down, crashes and the fourth counter.
// A slot whose player has left keeps its name and counters (the host writes its file after the
// clients have gone), so every named slot counts.
struct Credit {
    int kills, shotDown, crashes, fourth;
    bool operator==(const Credit &) const = default;
};
std::map<std::string, Credit> Credits(const std::string &file)
{
    std::map<std::string, Credit> out;
    if (file.size() != NET_RESULTS_BYTES) return out;
    for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
        ClientSlot s;
        memcpy(&s, file.data() + i * sizeof s, sizeof s);
        s.name[sizeof s.name - 1] = 0;
        if (!s.name[0]) continue;
        out[s.name] = {s.kills, s.shotDown, s.crashes, s.fourth};
    }
    return out;
}

void PlayTheGame(int lossPercent)
{
    const int port = FreeGamePort();
    ASSERT_GT(port, 0) << "no UDP port free on all three loopback addresses";
    std::vector<SimRunPlan> plans;
    for (int n = HOST; n < NODES; n++) plans.push_back(Plan((Node)n, port, lossPercent));
    const auto start = std::chrono::steady_clock::now();
    SimGroup g = TestStartSims(plans);
    TestWaitSims(g, GAME_SECONDS);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(g.runs.size(), (size_t)NODES);
    std::printf("network game on port %d, %d%% loss: %lld s\n", port, lossPercent, (long long)seconds);
    const SimRun &host = g.runs[HOST];

    // The join: each client's trail from its request to its start, one create distributed to
    // every node for each of them.
    for (int n = CLIENT1; n < NODES; n++) {
        SCOPED_TRACE(kTag[n]);
        ExpectInOrder(g.runs[n].log, {"T: join request\n", "Got my client ID = ", "Client ready to start\n"});
    }
    EXPECT_EQ(Count(host.log, "Distributed create to everyone\n"), 2) << host.log;

    for (int n = HOST; n < NODES; n++) {
        const SimRun &r = g.runs[n];
        SCOPED_TRACE(kTag[n]);
        // The kill, decided at the host and relayed to both clients.
        ExpectInOrder(r.log, {"player down ", "ok player down "});
        // The end: the kill limit ends the game, every node by itself before its frame cap.
        EXPECT_EQ(r.status, 0) << r.stderrText;
        EXPECT_NE(r.log.find("Exit code: -1\n"), std::string::npos);
        EXPECT_EQ(r.log.find("Handling WM_USER+1\n"), std::string::npos) << "ran to its frame cap";
        // All traffic is the game's own: nothing fails the format checks anywhere.
        EXPECT_EQ(r.log.find("PACKET CHECKSUM ERROR"), std::string::npos);
        for (const char *rule : {"length", "id", "checksum", "game id"}) EXPECT_EQ(Dropped(r.log, rule), 0) << rule;
        // The sanitizer build's runs report nothing.
        EXPECT_EQ(r.stderrText.find("Sanitizer"), std::string::npos) << r.stderrText;
        EXPECT_EQ(r.stderrText.find("runtime error:"), std::string::npos) << r.stderrText;
    }
    // No sender rule drops anything at the host. At a client the host's packets pass; the only
    // legitimate drops are a peer's packets that arrive before the client knows that peer.
    for (const char *rule : {"host", "own entity", "entity owner", "participant", "nobody"})
        EXPECT_EQ(Dropped(host.log, rule), 0) << "host: " << rule;
    for (int n = CLIENT1; n < NODES; n++) {
        const std::string &log = g.runs[n].log;
        EXPECT_NE(log.find("Network packets of the host dropped: 0\n"), std::string::npos) << kTag[n];
        int peer = 0;
        for (const char *rule : {"host", "own entity", "entity owner", "participant", "nobody"})
            peer += Dropped(log, rule) > 0 ? Dropped(log, rule) : 0;
        std::printf("%s: peer packets dropped before the peer was known: %d\n", kTag[n], peer);
    }

    // A client's mirror of the slots: set-up values reach a client only in a slot's first
    // chunk, so that chunk differs once per player and says so; the names and addresses of
    // the second chunk came with the creates and agree. The game is shorter than a second
    // round, so a second line for one player is a mirror that disagrees with the host.
    for (int n = CLIENT1; n < NODES; n++) {
        const std::string &log = g.runs[n].log;
        const std::string line = "Warning: player stat discrepancy: Id = ";
        std::map<int, int> lines;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size()))
            lines[std::atoi(log.c_str() + at + line.size())]++;
        for (const auto &[id, count] : lines) EXPECT_EQ(count, 1) << kTag[n] << ": player " << id;
    }

    // The credit on every node: client 1 killed once, the host was shot down once, and client
    // 2, which only learned of the kill, holds the host's numbers.
    std::map<std::string, Credit> credits[NODES];
    for (int n = HOST; n < NODES; n++) {
        const std::string file = TestReadFile(g.runs[n].dir + "/ZR3NET.RES");
        EXPECT_EQ(file.size(), NET_RESULTS_BYTES) << kTag[n];
        credits[n] = Credits(file);
        EXPECT_EQ(credits[n][kName[CLIENT1]].kills, 1) << kTag[n];
        EXPECT_EQ(credits[n][kName[HOST]].shotDown, 1) << kTag[n];
    }
    EXPECT_EQ(credits[CLIENT2], credits[HOST]);
}

}  // namespace

TEST(NetGameLoopback, ClientOneShootsTheHostDownAndTheKillLimitEndsTheGame) { PlayTheGame(0); }

// Reliable delivery and the reports' smoothing carry the same game through the loss.
TEST(NetGameLoopback, TheSameGameEndsTheSameUnderTenPercentLoss) { PlayTheGame(10); }
