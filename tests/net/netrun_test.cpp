// Whole-program runs of the network start: the several-runs helper that every two- and
// three-node run uses, and a headless host that starts the network mission from the preview
// and starts its server after the five-second listen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"

namespace {

// The network mission's two files, for a run's "simdata".
void InstallNetworkMission(SimRunExtras *extras)
{
    const std::string from = std::string(ZR4_GAME_DIR) + "/samples/missions/m07-net/";
    extras->files["simdata/ZR4X10.DAT"] = TestReadFile(from + "ZR4X10.DAT");
    extras->files["simdata/ZR4X10.TXT"] = TestReadFile(from + "ZR4X10.TXT");
}

// A port of its own for each test program that CTest runs side by side.
int FreeishPort() { return 20000 + (int)(getpid() * 37 % 20000); }

// A counter of the entity-report line a run logs at its network shut-down, -1 without one.
int ReportCount(const std::string &log, const std::string &name)
{
    size_t at = log.find("Entity reports: ");
    if (at == std::string::npos) return -1;
    at = log.find(name + " ", at);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + name.size() + 1);
}

}  // namespace

TEST(NetRun, OneFailedRunEndsTheOthers)
{
    SimRunPlan longRun, failing;
    longRun.tag = "netrun_long";
    longRun.ini = kTestIniDebugOn;
    longRun.env = {{"ZR4_FRAMES", "10000000"}};
    // Alt+X and the yes key end a run with status 255.
    failing.tag = "netrun_fail";
    failing.ini = kTestIniDebugOn;
    // Fixed 33 ms frames, so that the keys meet the menu at the same frame however slowly a
    // loaded machine steps them (with real frame times the start-up's timed screens could
    // still hold the keys, and the run never quit).
    failing.env = {{"ZR4_FRAMES", "10000000"}, {"ZR4_FRAME_MS", "33"}};
    KeyScriptInstall(KeyScript().Chord(KS_ALT, KS_X).Wait(4).Key(KS_Y), &failing.extras, &failing.env);
    auto start = std::chrono::steady_clock::now();
    SimGroup g = TestStartSims({longRun, failing});
    TestWaitSims(g, 60);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(g.runs.size(), 2u);
    EXPECT_EQ(g.runs[1].status, 255) << g.runs[1].log;
    EXPECT_EQ(g.runs[0].status, -1) << "killed";
    EXPECT_LT(seconds, 30);
}

TEST(NetRun, AHeadlessHostStartsItsServerFromThePreview)
{
    KeyScript keys;
    keys.Mission(7);
    SimRunPlan host;
    host.tag = "netrun_host";
    host.ini = "[Sim Modes]\r\nsimDebugOutput=1\r\nnetDebugOutput=3\r\n[Sim Net]\r\nnetGame=1\r\nnetNodeType=1\r\n"
               "serverPort=" + std::to_string(FreeishPort()) + "\r\n";
    host.env = {{"ZR4_FRAMES", std::to_string(keys.Frame() + 240)}, {"ZR4_FRAME_MS", "33"},
                {"ZR4_NET_ADDR", "127.0.0.1"}};
    InstallNetworkMission(&host.extras);
    KeyScriptInstall(keys, &host.extras, &host.env);
    SimGroup g = TestStartSims({host});
    TestWaitSims(g, 60);
    const SimRun &r = g.runs[0];
    EXPECT_EQ(r.status, 0) << r.stderrText;
    ExpectInOrder(r.log, {"Network initialized: 0\n", "select1c()\n", "listening for active games\n",
                          "starting server\n", "Network shutdown\n"});
}

// A host on 127.0.0.1 and a client on 127.0.0.2 run the join from the preview of the network
// mission: the client is started once the host has started its server, and the trail runs
// from the join request to the client's start data, the whole image transferred block by block.
// (The admission ends in a refusal until players take the start objects.) Both runs keep wall
// time: a free-running host on a loaded machine could reach its last frame before a slow
// client's reply, so the host's frames must outlast the client's in seconds, not in counts.
TEST(NetRun, AHostAndAClientRunTheJoinTrail)
{
    KeyScript keys;
    keys.Mission(7);
    const std::string port = std::to_string(FreeishPort() + 1);
    const std::string net = "[Sim Modes]\r\nsimDebugOutput=1\r\nnetDebugOutput=3\r\n[Sim Net]\r\nnetGame=1\r\n"
                            "serverAdrStr=127.0.0.1\r\nplayerName=Kilo\r\nserverPort=" + port + "\r\n";
    SimRunPlan host, client;
    host.tag = "netrun_pair_host";
    host.ini = net + "netNodeType=1\r\n";
    host.env = {{"ZR4_FRAMES", "1500"}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"}, {"ZR4_NET_ADDR", "127.0.0.1"}};
    InstallNetworkMission(&host.extras);
    KeyScriptInstall(keys, &host.extras, &host.env);
    host.nextAfter = "starting server\n";
    client.tag = "netrun_pair_client";
    client.ini = net + "netNodeType=0\r\n";
    client.env = {{"ZR4_FRAMES", "900"}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"}, {"ZR4_NET_ADDR", "127.0.0.2"}};
    InstallNetworkMission(&client.extras);
    KeyScriptInstall(keys, &client.extras, &client.env);
    // The loaded image is the file and the 16 zero bytes the loader puts behind it.
    const size_t imageSize = host.extras.files["simdata/ZR4X10.DAT"].size() + 16;
    ASSERT_GT(imageSize, 336u);

    SimGroup g = TestStartSims({host, client});
    TestWaitSims(g, 90);
    const SimRun &h = g.runs[0], &c = g.runs[1];
    EXPECT_EQ(h.status, 0) << h.stderrText;
    EXPECT_EQ(c.status, 0) << c.stderrText;
    ExpectInOrder(h.log, {"listening for active games\n", "starting server\n", "join requested - ", "TEST client - ",
                          "RESET client\n", "Allocating new player:  Kilo \n", "Spawned new player\n",
                          "Distributed create to everyone\n"});
    std::vector<std::string> trail = {"T: join request\n", "R: TEST\n", "T: Ack TEST\n", "R: RESET\n",
                                      "T: Ack RESET\n", "Waiting for all data from host\n"};
    for (size_t at = 0; at < imageSize; at += 336)
        trail.push_back(" recv block offset = " + std::to_string(at) + ", size = " + std::to_string(imageSize) + "\n");
    trail.push_back("Client start data\n");
    ExpectInOrder(c.log, trail);
    // The client's own aircraft: its id, then its create with the same id, then the start.
    const std::string idLine = "Got my client ID =  ";
    size_t at = c.log.find(idLine);
    ASSERT_NE(at, std::string::npos) << c.log;
    const std::string id = c.log.substr(at + idLine.size(), c.log.find(' ', at + idLine.size()) - at - idLine.size());
    ExpectInOrder(c.log.substr(at), {"Received - create entity ID:  " + id + " \n"});
    ExpectInOrder(c.log.substr(at), {"Client ready to start\n", "game0a()\n",
                                      "Initialization complete - game is now running...\n"});
    // One join: a client that went on before its own create joined again and lost its aircraft
    // to the second join's mission reset (it died at once, at the world's origin).
    // (The join request itself repeats every half second until the host's test arrives.)
    for (const std::string once : {"Looking For Host\n", "Client start data\n"})
        EXPECT_EQ(c.log.find(once, c.log.find(once) + 1), std::string::npos) << once << c.log;
    EXPECT_EQ(c.log.find("Player has died"), std::string::npos) << c.log;
    for (const SimRun *r : {&h, &c})
        EXPECT_EQ(r->log.find("ERROR: Number of objects discrepancy"), std::string::npos) << r->log;
    // Each node reports the entities it owns and the other takes the reports in past the
    // checked edge: the client's reports steer the host's copy of its aircraft.
    for (const SimRun *r : {&h, &c}) {
        EXPECT_EQ(r->log.find("ERROR: MOBJ ptr discrepancy"), std::string::npos);
        EXPECT_NE(r->log.find("Network packets dropped under the entity owner rule: 0\n"), std::string::npos);
    }
    EXPECT_GT(ReportCount(h.log, "sent"), 0) << h.log;
    EXPECT_GT(ReportCount(c.log, "applied") + ReportCount(c.log, "unknown"), 0) << c.log;
    EXPECT_GT(ReportCount(c.log, "sent"), 0) << c.log;
    EXPECT_GT(ReportCount(h.log, "applied"), 0) << h.log;
    EXPECT_EQ(ReportCount(h.log, "stale"), 0);
}

// A host that quits normally (Alt+X, then yes: exit code -1) leaves the results file: the 20
// slots, its own in slot 0 with its name and the in-use flag.
TEST(NetRun, AHostsNormalQuitLeavesTheResultsFile)
{
    KeyScript keys;
    keys.Mission(7).Wait(300).Chord(KS_ALT, KS_X).Wait(4).Key(KS_Y);
    SimRunPlan host;
    host.tag = "netrun_results";
    host.ini = "[Sim Modes]\r\nsimDebugOutput=1\r\n[Sim Net]\r\nnetGame=1\r\nnetNodeType=1\r\n"
               "serverPort=" + std::to_string(FreeishPort() + 2) + "\r\n";
    host.env = {{"ZR4_FRAMES", std::to_string(keys.Frame() + 200)}, {"ZR4_FRAME_MS", "33"},
                {"ZR4_NET_ADDR", "127.0.0.1"}};
    InstallNetworkMission(&host.extras);
    KeyScriptInstall(keys, &host.extras, &host.env);
    SimGroup g = TestStartSims({host});
    TestWaitSims(g, 60);
    const SimRun &r = g.runs[0];
    EXPECT_EQ(r.status, 255) << r.stderrText;
    ExpectInOrder(r.log, {"starting server\n", "opening net results file ZR3NET.RES\n",
                          "closed net results write file\n", "Exit code: -1\n"});
    const std::string res = TestReadFile(r.dir + "/ZR3NET.RES");
    ASSERT_EQ(res.size(), 8080u);
    EXPECT_EQ(res[0] & 1, 1) << "slot 0 in use";
    EXPECT_EQ(std::string(res.data() + 340), "Host");
    EXPECT_EQ(res[404] & 1, 0) << "slot 1 unused";
}
