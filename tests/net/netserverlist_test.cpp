// Server-list registration and query replies: the four reply parts from the slots and the
// game's settings, values that cannot inject keys, the host's service answering a loopback
// query, the off mode that binds and sends nothing, and a headless host of the network
// mission that the qstat tool reads.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "core/netgamedata.h"
#include "core/simconfig.h"
#include "net/netserverlist.h"
#include "shim/gamespy/gamespy_testctl.h"
#include "tests/net/net_fixture.h"
#include "tests/support/keyscript.h"
#include "world/worlddata.h"

namespace {

// A free high port of this process's own for the query service.
uint16_t FreeQueryPort()
{
    static int next = 0;
    for (int tries = 0; tries < 400; tries++) {
        uint16_t p = (uint16_t)(20000 + (getpid() * 43 + 5 + next++ * 11) % 20000);
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(p);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool free = bind(fd, (sockaddr *)&a, sizeof a) == 0;
        close(fd);
        if (free)
            return p;
    }
    return 0;
}

// A plain UDP socket on 127.0.0.1 (or a port of its own), for queries and a stub master.
struct UdpSocket {
    int fd = -1;
    uint16_t port = 0;
    explicit UdpSocket(uint16_t at = 0)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(at);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = bind(fd, (sockaddr *)&a, sizeof a) == 0;
        socklen_t len = sizeof a;
        getsockname(fd, (sockaddr *)&a, &len);
        port = ntohs(a.sin_port);
    }
    ~UdpSocket() { close(fd); }
    bool bound = false;
    void Send(uint16_t to, const std::string &bytes) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(to);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd, bytes.data(), bytes.size(), 0, (sockaddr *)&a, sizeof a);
    }
    std::vector<std::string> Take() const
    {
        std::vector<std::string> got;
        char buf[2048];
        for (;;) {
            ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0)
                break;
            got.emplace_back(buf, (size_t)n);
        }
        return got;
    }
};

void Settle() { usleep(20000); }

class GsTest : public NetTest {
protected:
    std::string missionText = "Bay Area~~~~Orders~Objective";
    void SetUp() override
    {
        NetTest::SetUp();
        GsPlayersCalls = 0;
        memset(&g_netGameData, 0, sizeof g_netGameData);
        snprintf(g_netGameData.serverName, sizeof g_netGameData.serverName, "Game1");
        g_netGameData.maxPlayers = 8;
        g_netGameData.teamMode = 1;
        g_netGameData.timeLimit = 600;
        g_netGameData.killLimit = 10;
        g_simConfig.serverPort = 30326;
        g_simConfig.gameSpyPort = FreeQueryPort();
        g_simConfig.useGameSpy = 1;
        NetFlowFlags.hosting = 1;
        WorldDataFiles.missionText = missionText.data();
        WorldDataFiles.missionTextSize = (int32_t)missionText.size();
        QrTestIniSet((dir + "/ZR4.INI").c_str());
    }
    void TearDown() override
    {
        GsShutdown();
        WorldDataFiles.missionText = nullptr;
        WorldDataFiles.missionTextSize = 0;
        QrTestIniSet(nullptr);
        g_simConfig.useGameSpy = 0;
        NetTest::TearDown();
    }
    static void Player(int slot, const char *name, int kills, int shotDown, int crashes)
    {
        ClientSlot &s = NetClientSlots[slot];
        memset(&s, 0, sizeof s);
        s.flags = CLIENT_SLOT_IN_USE;
        snprintf(s.name, sizeof s.name, "%s", name);
        s.kills = (int16_t)kills;
        s.shotDown = (int16_t)shotDown;
        s.crashes = (int16_t)crashes;
    }
    static std::string Reply(void (*part)(char *, int, void *), const std::string &before = "")
    {
        char buf[4096];
        snprintf(buf, sizeof buf, "%s", before.c_str());
        part(buf, (int)sizeof buf, nullptr);
        return buf;
    }
};

}  // namespace

TEST_F(GsTest, TheFourPartsFromTheSettingsAndTheUsedSlotsInSlotOrder)
{
    Player(0, "Host", 3, 1, 1);
    Player(2, "Kilo", 0, 0, 2);
    Player(5, "Lima", 7, 0, 0);
    EXPECT_EQ(Reply(GsBasicCallback), "\\gamename\\Zephyrider IV\\gamever\\0.9\\location\\1");
    EXPECT_EQ(Reply(GsRulesCallback), "\\timelimit\\600\\fraglimit\\10\\teamplay\\1");
    // Appended after what the buffer holds, as a status reply builds it.
    EXPECT_EQ(Reply(GsPlayersCallback, "\\rules\\kept"),
              "\\rules\\kept"
              "\\player_0\\Host\\frags_0\\3\\deaths_0\\2\\skill_0\\0\\ping_0\\0\\team_0\\Team 0"
              "\\player_2\\Kilo\\frags_2\\0\\deaths_2\\2\\skill_2\\0\\ping_2\\0\\team_2\\Team 0"
              "\\player_5\\Lima\\frags_5\\7\\deaths_5\\0\\skill_5\\0\\ping_5\\0\\team_5\\Team 0");
    struct Case {
        uint8_t teamMode;
        const char *type;
    } cases[] = {{1, "Team Play"}, {0, "Deathmatch"}, {2, "Team Play"}};
    for (const Case &c : cases) {
        g_netGameData.teamMode = c.teamMode;
        EXPECT_EQ(Reply(GsInfoCallback), std::string("\\hostname\\Game1\\hostport\\30326\\mapname\\Bay Area\\gametype\\") +
                                             c.type + "\\numplayers\\3\\maxplayers\\8\\gamemode\\openplaying");
    }
    EXPECT_NE(Log().find("GsPlayersCallback(), loop cnt = 1\nplayer_0 = Host\nplayer_2 = Kilo\nplayer_5 = Lima\n"
                         "outbuf = \\rules\\kept\\player_0\\Host"),
              std::string::npos) << Log();
}

// A backslash in a name would add keys of the name's choosing to the reply.
TEST_F(GsTest, ValuesCannotInjectKeysAndAreCutTo63Characters)
{
    Player(1, "a\\b\\frags_1\\999", 0, 0, 0);
    snprintf(g_netGameData.serverName, sizeof g_netGameData.serverName, "\\hostname\\evil");
    missionText = std::string(80, 'm') + "\\x~rest";
    WorldDataFiles.missionText = missionText.data();
    WorldDataFiles.missionTextSize = (int32_t)missionText.size();
    std::string players = Reply(GsPlayersCallback);
    EXPECT_EQ(players.rfind("\\player_1\\a/b/frags_1/999\\frags_1\\0\\", 0), 0u) << players;
    std::string info = Reply(GsInfoCallback);
    EXPECT_EQ(info.rfind("\\hostname\\/hostname/evil\\hostport\\", 0), 0u) << info;
    EXPECT_NE(info.find("\\mapname\\" + std::string(63, 'm') + "\\gametype\\"), std::string::npos) << info;
}

// With the server list off a host binds nothing, tells no master anything and only logs the
// players reply it builds into its 512-byte scratch buffer, cut at its end.
TEST_F(GsTest, OffModeBindsNothingSendsNothingAndLogsTheScratchReply)
{
    UdpSocket master;
    TestWriteFile(dir + "/ZR4.INI", "[GameSpy]\r\nmaster=127.0.0.1:" + std::to_string(master.port) + "\r\n");
    g_simConfig.useGameSpy = 0;
    for (int i = 0; i < NET_CLIENT_SLOTS; i++)
        Player(i, std::string(31, (char)('A' + i)).c_str(), 0, 0, 0);
    // A node that does not host starts nothing either.
    g_simConfig.useGameSpy = 1;
    NetFlowFlags.hosting = 0;
    GsInit();
    GsProcess();
    g_simConfig.useGameSpy = 0;
    NetFlowFlags.hosting = 1;
    GsInit();
    for (int i = 0; i < 800; i++)
        GsProcess();
    Settle();
    EXPECT_TRUE(master.Take().empty());
    UdpSocket onQueryPort(g_simConfig.gameSpyPort);
    EXPECT_TRUE(onQueryPort.bound) << "nothing holds the query port";

    std::string log = Log();
    EXPECT_EQ(log.find("GsInit()..."), std::string::npos);
    EXPECT_EQ(log.find("1st GsProcess()"), std::string::npos);
    EXPECT_EQ(Count(log, "GsPlayersCallback(), loop cnt = "), 2u);
    ExpectInOrder(log, {"GsPlayersCallback(), loop cnt = 1\n", "outbuf = ", "GsPlayersCallback(), loop cnt = 800\n"});
    size_t at = log.find("outbuf = ");
    std::string line = log.substr(at + 9, log.find('\n', at) - at - 9);
    EXPECT_EQ(line.size(), 511u) << line;
    EXPECT_EQ(line.rfind("\\player_0\\" + std::string(31, 'A'), 0), 0u);
}

TEST_F(GsTest, AHostAnswersALoopbackStatusQueryAndStopsWithTheChannel)
{
    UdpSocket master;
    TestWriteFile(dir + "/ZR4.INI", "[GameSpy]\r\nmaster=127.0.0.1:" + std::to_string(master.port) +
                                        "\r\nsecretKey=k3yk3y\r\n");
    Player(0, "Host", 2, 0, 0);
    GsInit();
    GsProcess();
    UdpSocket browser;
    browser.Send(g_simConfig.gameSpyPort, "\\status\\");
    Settle();
    GsProcess();
    Settle();
    EXPECT_EQ(browser.Take(), std::vector<std::string>{
        "\\gamename\\Zephyrider IV\\gamever\\0.9\\location\\1"
        "\\hostname\\Game1\\hostport\\30326\\mapname\\Bay Area\\gametype\\Team Play\\numplayers\\1"
        "\\maxplayers\\8\\gamemode\\openplaying"
        "\\timelimit\\600\\fraglimit\\10\\teamplay\\1"
        "\\player_0\\Host\\frags_0\\2\\deaths_0\\0\\skill_0\\0\\ping_0\\0\\team_0\\Team 0"
        "\\final\\\\queryid\\1.1"});

    // A new player: the next heartbeat tells the master the state changed.
    const std::string beat = "\\heartbeat\\" + std::to_string(g_simConfig.gameSpyPort) + "\\gamename\\zephyrider4";
    EXPECT_EQ(master.Take(), std::vector<std::string>{beat});
    Player(3, "Kilo", 0, 0, 0);
    GsProcess();
    Settle();
    EXPECT_EQ(master.Take(), std::vector<std::string>{beat + "\\statechanged\\1"});

    // The game port answers no query.
    UdpSocket other;
    other.Send(port, "\\status\\");
    Settle();
    NetReceiveAll();
    Settle();
    EXPECT_TRUE(other.Take().empty());

    NetFlowFlags.hosting = 0;  // the flow may drop the flag before the channel closes
    GsShutdown();
    UdpSocket onQueryPort(g_simConfig.gameSpyPort);
    EXPECT_TRUE(onQueryPort.bound) << "the query port is free again";
    ExpectInOrder(Log(), {"GsInit()...\n", "1st GsProcess()\n", "GsShutdown()\n"});
    EXPECT_EQ(Count(Log(), "1st GsProcess()"), 1u);
}

// The network mission hosted headless with the server list on: the qstat tool's GameSpy query
// sees the host's name, the map and the one player, and with its rules and players options the
// rules and the host itself. The section of deployment settings survives the run's write-back.
TEST(GsRun, QstatReadsAHeadlessHost)
{
    KeyScript keys;
    keys.Mission(7);
    const uint16_t queryPort = FreeQueryPort();
    const uint16_t gamePort = FreeQueryPort();
    SimRunPlan host;
    host.tag = "gsrun_host";
    host.ini = "[Sim Modes]\r\nsimDebugOutput=1\r\n[Sim Net]\r\nnetGame=1\r\nnetNodeType=1\r\nuseGameSpy=1\r\n"
               "serverPort=" + std::to_string(gamePort) + "\r\ngameSpyPort=" + std::to_string(queryPort) +
               "\r\n[GameSpy]\r\nmaster=\r\nsecretKey=\r\n";
    host.env = {{"ZR4_FRAMES", std::to_string(keys.Frame() + 700)}, {"ZR4_FRAME_MS", "33"}, {"ZR4_PACE", "1"},
                {"ZR4_NET_ADDR", "127.0.0.1"}};
    const std::string from = std::string(ZR4_GAME_DIR) + "/samples/missions/m07-net/";
    host.extras.files["simdata/ZR4X10.DAT"] = TestReadFile(from + "ZR4X10.DAT");
    host.extras.files["simdata/ZR4X10.TXT"] = TestReadFile(from + "ZR4X10.TXT");
    KeyScriptInstall(keys, &host.extras, &host.env);
    host.nextAfter = "1st GsProcess()\n";
    const std::string mapName = host.extras.files["simdata/ZR4X10.TXT"].substr(
        0, host.extras.files["simdata/ZR4X10.TXT"].find('~'));

    SimGroup g = TestStartSims({host});
    auto qstat = [&](const std::string &options) {
        std::string cmd = "quakestat -gps 127.0.0.1:" + std::to_string(queryPort) +
                          " -raw , -nh -retry 3 -interval 1 -timeout 5 " + options + " 2>&1";
        std::string out;
        if (FILE *p = popen(cmd.c_str(), "r")) {
            char buf[512];
            while (fgets(buf, sizeof buf, p))
                out += buf;
            pclose(p);
        }
        return out;
    };
    const std::string status = qstat("");
    const std::string full = qstat("-R -P");
    TestWaitSims(g, 120);
    const SimRun &r = g.runs[0];
    EXPECT_EQ(r.status, 0) << r.stderrText;
    ExpectInOrder(r.log, {"GsInit()...\n", "1st GsProcess()\n", "GsShutdown()\n"});
    // Raw lines: type, address, name, map, max players, players, response time, retries.
    EXPECT_NE(status.find(",Game1," + mapName + ",8,1,"), std::string::npos) << status << r.log;
    EXPECT_NE(full.find("timelimit="), std::string::npos) << full;
    EXPECT_NE(full.find("teamplay="), std::string::npos) << full;
    EXPECT_NE(full.find("\nHost,0,0,Team 0"), std::string::npos) << full;
    EXPECT_NE(TestReadFile(r.dir + "/ZR4.INI").find("[GameSpy]\r\nmaster=\r\nsecretKey=\r\n"), std::string::npos);
}
