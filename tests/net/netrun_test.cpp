// Whole-program runs of the network start: the several-runs helper that every two- and
// three-node run uses, and a headless host that starts the network mission from the preview
// and starts its server after the five-second listen.
#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace

TEST(NetRun, OneFailedRunEndsTheOthers)
{
    SimRunSpec longRun, failing;
    longRun.tag = "netrun_long";
    longRun.ini = kTestIniDebugOn;
    longRun.env = {{"ZR4_FRAMES", "10000000"}};
    // Alt+X and the yes key end a run with status 255.
    failing.tag = "netrun_fail";
    failing.ini = kTestIniDebugOn;
    failing.env = {{"ZR4_FRAMES", "10000000"}};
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
    SimRunSpec host;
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
