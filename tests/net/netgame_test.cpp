// The network start and stop and the game data preparation: the channel start fails on either
// failure of the socket layer, a node without a network never touches it, and the prepared
// game data tells a client to look for a host and a host to listen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "core/debuglog.h"
#include "core/netgamedata.h"
#include "core/simconfig.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "platform/plnet.h"
#include "tests/support/test_support.h"

namespace {

// The two counters go back to zero in SetUp, but s_initResult keeps its last value, so a test that
// installs FakeInit must set it before the first start.
int s_initResult, s_initCalls, s_createCalls;
int FakeInit(int) { s_initCalls++; return s_initResult; }
// Refuses every request, so a start that gets past FakeInit still ends in failure.
int FakeCreate(uint32_t, uint16_t) { s_createCalls++; return -1; }

class NetGameTest : public ::testing::Test {
protected:
    std::string dir;
    // Copies of the process-wide settings. TearDown puts them back, so the node kind, port and
    // name of one test don't reach the next.
    SimConfig savedConfig{};
    NetGameData savedData{};
    void SetUp() override
    {
        dir = TestTempDir("netgame");
        SimLogSetFile((dir + "/debug.txt").c_str());
        SimLogSetOutputs(2);
        SimLogSetCategories(LOG_ALL);
        savedConfig = g_simConfig;
        savedData = g_netGameData;
        NetPacketStateInit();
        NetFlowFlags = NetFlowFlagsRec{};
        s_initCalls = s_createCalls = 0;
        snprintf(g_simConfig.serverAdrStr, sizeof g_simConfig.serverAdrStr, "127.0.0.1");
    }
    void TearDown() override
    {
        // The table of socket functions outlives a test, so the real ones return here even when
        // the test never replaced them.
        NetChannelOps = {NetInit, NetCreateChannel};
        g_simConfig = savedConfig;
        g_netGameData = savedData;
        NetFlowFlags = NetFlowFlagsRec{};
        NetPacketStateInit();
        SimLogSetOutputs(0);
    }
    std::string Log() const { return TestReadFile(dir + "/debug.txt"); }
};

}  // namespace

TEST_F(NetGameTest, ChannelStartFailsOnEitherSocketLayerFailure)
{
    NetChannelOps = {FakeInit, FakeCreate};
    g_simConfig.netNodeKind = 'S';
    // Zero counts as a failure just like -1: the start returns 1, networkUp stays 0 and no channel
    // is asked for.
    for (int result : {-1, 0}) {
        s_initResult = result;
        EXPECT_EQ(NetworkInit(), 1) << result;
        EXPECT_EQ(NetFlowFlags.networkUp, 0) << result;
        EXPECT_NE(Log().find("NetInit() = " + std::to_string(result) + "\n"), std::string::npos);
    }
    EXPECT_EQ(s_createCalls, 0);
    // A positive result passes the first step, so the create call now runs once, and its -1 also
    // makes the start return 1.
    s_initResult = 4;
    EXPECT_EQ(NetworkInit(), 1);  // the channel is refused
    EXPECT_EQ(s_createCalls, 1);
    EXPECT_NE(Log().find("NetCreateChannel() = -1\n"), std::string::npos);
    EXPECT_NE(Log().find("Network initialized: 1\n"), std::string::npos);
    // A node without a network answers -1, which a caller can tell from the 1 of a failed start.
    for (char kind : {'N', 'n'}) {
        g_simConfig.netNodeKind = kind;
        EXPECT_EQ(NetworkInit(), -1);
    }
    // Two failed starts and the one that got 4; the calls for 'N' and 'n' added nothing.
    EXPECT_EQ(s_initCalls, 3);
}

TEST_F(NetGameTest, StartAndStopOnAFreePort)
{
    g_simConfig.netNodeKind = 'S';
    int r = 1;
    for (int tries = 0; tries < 50 && r != 0; tries++) {
        // Ports stay within 20000 to 39999. The process id spreads parallel runs apart and each
        // retry moves on by 101: process 1000 tries 33000 first, then 33101.
        g_simConfig.serverPort = 20000 + (getpid() * 13 + tries * 101) % 20000;
        r = NetworkInit();
    }
    ASSERT_EQ(r, 0);
    EXPECT_EQ(NetFlowFlags.networkUp, 1);
    EXPECT_GE(NetNode.channel, 0);
    EXPECT_EQ(NetNode.own.protocol, NET_PROTO_UDP);
    char port[32];
    snprintf(port, sizeof port, "Network Port # = 0x%x\n", (unsigned)g_simConfig.serverPort);
    std::string log = Log();
    EXPECT_NE(log.find(port), std::string::npos);
    EXPECT_NE(log.find("Network initialized: 0\n"), std::string::npos);
    NetworkShutdown();
    EXPECT_EQ(NetFlowFlags.networkUp, 0);
    // The stop also gives up the channel number, so a stale one can't be taken for an open
    // channel.
    EXPECT_EQ(NetNode.channel, -1);
    EXPECT_NE(Log().find("Network shutdown\n"), std::string::npos);
}

TEST_F(NetGameTest, GameDataTellsAClientToLookAndAHostToListen)
{
    struct Case {
        char kind;
        uint8_t nodeType, up;
        int result;
        uint8_t present;
        uint32_t sequence;
    } cases[] = {
        {'C', 0, 1, 0, 1, 12288},
        {'S', 1, 1, 1, 1, 4096},
        {'C', 0, 0, 1, 0, 4096},  // the network is down
    };
    for (const Case &c : cases) {
        // Each row needs a fresh packet state, or the sequence number that the client row leaves
        // at 12288 would show up in the host row.
        NetPacketStateInit();
        g_simConfig.netNodeKind = c.kind;
        g_netGameData.nodeType = c.nodeType;
        g_netGameData.timeLimit = 600;
        NetFlowFlags.networkUp = c.up;
        // The leading space and underscore are dropped on the way to the entry field, which leaves
        // "Kilo". With the network down the field is not checked, as no game data was prepared.
        snprintf(g_netGameData.playerName, sizeof g_netGameData.playerName, " _Kilo");
        EXPECT_EQ(NetLoadGameData(), c.result) << c.kind;
        EXPECT_EQ(NetFlowFlags.gameDataPresent, c.present) << c.kind;
        EXPECT_EQ(NetNode.sequence, c.sequence) << c.kind;
        if (c.present) {
            EXPECT_STREQ(NetNameEntryField, "Kilo");
        }
    }
}
