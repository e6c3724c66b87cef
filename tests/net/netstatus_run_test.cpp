// Whole-program run of the pause: a host and a client fly the network mission, Ctrl+P on the
// host freezes the client with the server's pause notice (screen 0x33), and P on the host ends
// it; the client stays in the game and both runs end normally.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"

namespace {

enum : int { KS_CTRL = 0x1D, KS_P = 0x19 };

void InstallNetworkMission(SimRunExtras *extras)
{
    const std::string from = std::string(ZR4_GAME_DIR) + "/samples/missions/m07-net/";
    extras->files["simdata/ZR4X10.DAT"] = TestReadFile(from + "ZR4X10.DAT");
    extras->files["simdata/ZR4X10.TXT"] = TestReadFile(from + "ZR4X10.TXT");
}

int FreeishPort() { return 20000 + (int)((getpid() * 37 + 11) % 20000); }

// The notice's blue box across the upper middle of an 800 x 600 frame.
bool NoticeBoxShown(const std::string &tga)
{
    for (int x : {300, 400, 500}) {
        const uint8_t *p = TestTgaPixel(tga, x, 262);
        if (!p || std::abs(p[0] - 185) > 10 || std::abs(p[1] - 136) > 10 || std::abs(p[2] - 90) > 10)
            return false;
    }
    return true;
}

}  // namespace

// Both runs keep wall time and the client starts once the host's server is up, so the host's
// keys fall while the client flies: it flies from about the host's frame 530, later in a slow
// (sanitizer) build, so the pause comes at frame 1000 and the client runs to about the host's
// frame 1350.
TEST(NetStatusRun, AHostsPauseFreezesTheClientAndItsResumeFreesIt)
{
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers the host steps its frames slower than real time and the client does
    // not, so no fixed host frame meets the client's flight; the handlers' own tests run there.
    GTEST_SKIP() << "frame-timed across two processes of unequal speed";
#endif
    KeyScript hostKeys, clientKeys;
    hostKeys.Mission(7);
    hostKeys.Wait(1000 - hostKeys.Frame()).Chord(KS_CTRL, KS_P).Wait(60).Key(KS_P);
    clientKeys.Mission(7);
    const std::string port = std::to_string(FreeishPort());
    const std::string net = "[Sim Modes]\r\nsimDebugOutput=1\r\nnetDebugOutput=1\r\n[Sim Net]\r\nnetGame=1\r\n"
                            "serverAdrStr=127.0.0.1\r\nplayerName=Kilo\r\nserverPort=" + port + "\r\n";
    const std::string capture = TestTempDir("netstatus_run_capture");
    SimRunPlan host, client;
    host.tag = "netstatus_run_host";
    host.ini = net + "netNodeType=1\r\n";
    host.env = {{"ZR4_FRAMES", "1500"}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"}, {"ZR4_NET_ADDR", "127.0.0.1"}};
    InstallNetworkMission(&host.extras);
    KeyScriptInstall(hostKeys, &host.extras, &host.env);
    host.nextAfter = "starting server\n";
    client.tag = "netstatus_run_client";
    client.ini = net + "netNodeType=0\r\n";
    const int clientFrames = 1100, every = 10;
    client.env = {{"ZR4_FRAMES", std::to_string(clientFrames)}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"},
                  {"ZR4_NET_ADDR", "127.0.0.2"}, {"ZR4_CAPTURE", capture},
                  {"ZR4_CAPTURE_EVERY", std::to_string(every)}};
    InstallNetworkMission(&client.extras);
    KeyScriptInstall(clientKeys, &client.extras, &client.env);

    SimGroup g = TestStartSims({host, client});
    TestWaitSims(g, 240);
    const SimRun &h = g.runs[0], &c = g.runs[1];
    EXPECT_EQ(h.status, 0) << h.stderrText;
    EXPECT_EQ(c.status, 0) << c.stderrText;
    ExpectInOrder(c.log, {"Client ready to start\n", "game0a()\n", "Initialization complete - game is now running...\n",
                          "Paused by the host\n", "Resumed by the host\n", "Exit code: 0\n"});
    EXPECT_EQ(c.log.find("Player has died"), std::string::npos) << c.log;
    EXPECT_NE(h.log.find("Client leaving the game:  "), std::string::npos) << "the client left at its end";

    // The flight (the frames after the "Entering you into the game" box and the fade) shows the
    // notice in some frame, the last frame no longer.
    auto frame = [&](int n) {
        char name[32];
        snprintf(name, sizeof name, "/frame%05d.tga", n);
        return TestReadFile(capture + name);
    };
    int shown = 0;
    for (int n = 270; n < clientFrames; n += every)
        shown += NoticeBoxShown(frame(n)) ? 1 : 0;
    EXPECT_GT(shown, 0) << "no frame showed the pause notice";
    const std::string last = frame(clientFrames - every);
    ASSERT_FALSE(last.empty());
    EXPECT_FALSE(NoticeBoxShown(last));
}
