// Net socket layer: start-up and probe, the channel table, loopback exchanges between two
// channels, the 512-byte limit, the broadcast destination and the own address. Traffic goes
// to loopback addresses only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/plcore.h"
#include "platform/plnet.h"
#include "tests/support/pllog.h"
#include "tests/support/test_support.h"

// Runs the socket layer on real UDP sockets of this machine and checks what it returns, what it
// leaves in its buffers and tables, and the exact log lines. The fixture sets up a table of two
// channels, OpenChannel finds a port for a channel, and datagrams then go from NetTx on one
// channel to NetRx on the other. NetRx returns 1 for a datagram and 0 for none, without waiting.
// The channel table is global and outlives a test, which is why tear-down must destroy what is
// still open.
static NetSockAddr SockAddrOf(const NetAddress &a)
{
    NetSockAddr sa;
    memcpy(&sa, a.sockAddr, sizeof sa);
    return sa;
}

// Whether this machine delivers a datagram sent to the loopback broadcast address: a plain
// socket with broadcast on sends one to its own port.
static bool LoopbackBroadcastWorks()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    int on = 1;
    sockaddr_in sa;
    // Port 0 lets the system pick a free port, and getsockname below reads back which one it was.
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    socklen_t len = sizeof sa;
    bool ok = setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 &&
              bind(fd, (sockaddr *)&sa, sizeof sa) == 0 && getsockname(fd, (sockaddr *)&sa, &len) == 0;
    // 0x7FFFFFFF is 127.255.255.255. The port from getsockname stays in place, so the socket sends
    // to itself.
    sa.sin_addr.s_addr = htonl(0x7FFFFFFFu);
    char byte = 1;
    ok = ok && sendto(fd, &byte, 1, 0, (sockaddr *)&sa, sizeof sa) == 1;
    // Not waiting matters: where the broadcast isn't delivered, a blocking recv would hang the
    // run.
    ok = ok && recv(fd, &byte, 1, MSG_DONTWAIT) == 1;
    close(fd);
    return ok;
}

static bool AllZero(const void *p, size_t n)
{
    const uint8_t *b = (const uint8_t *)p;
    for (size_t i = 0; i < n; i++)
        if (b[i])
            return false;
    return true;
}

class PlNet : public ::testing::Test {
protected:
    std::string logFile;

    void SetUp() override
    {
        logFile = TestPlLogTo(TestTempDir("plnet"));
        ASSERT_EQ(NetInit(2), (int)(NET_PROTO_LOOPBACK | NET_PROTO_UDP));
        // Drops the lines NetInit just wrote, because several tests compare the whole log.
        PlDebugDeleteFile();
    }
    void TearDown() override
    {
        // Free entries are skipped, since destroying one returns -1. A channel left open would
        // keep its port bound and shift the indices 0 and 1 that later tests expect.
        for (int i = 0; i < g_plNet.channelCount; i++)
            if (g_plNet.channels[i].inUse)
                NetDestroyChannel(i);
        PlDebugSetFlags(1);
    }
    std::string Log() { return TestReadFile(logFile); }

    // A channel on a free high port; ports are taken from a start depending on the process,
    // so parallel test runs seldom meet, and a busy one is passed over.
    int OpenChannel(uint16_t *port)
    {
        static int next = 0;
        for (int tries = 0; tries < 200; tries++) {
            // Gives 40000 to 59999, which fits 16 bits. Process 1000 on its first try has 1000 *
            // 37 = 37000, modulo 20000 that is 17000, so port 57000.
            uint16_t p = (uint16_t)(40000 + (getpid() * 37 + next++) % 20000);
            int index = NetCreateChannel(NET_PROTO_UDP, p);
            if (index >= 0) {
                *port = p;
                return index;
            }
        }
        // ASSERT can't be used in a function that returns a value, so the failure is recorded here
        // and callers check the index.
        ADD_FAILURE() << "no free test port";
        return -1;
    }

    static NetAddress Loopback(uint16_t port)
    {
        NetAddress a;
        EXPECT_EQ(NetMakeUDPAddress(&a, "127.0.0.1", port), 0);
        return a;
    }
};

TEST_F(PlNet, InitLogsTheStartAndTheProbe)
{
    ASSERT_EQ(NetInit(2), (int)(NET_PROTO_LOOPBACK | NET_PROTO_UDP));  // IPX is never offered
    EXPECT_EQ(Log(), "NetInit()\n"
                     "  Winsock Version 2.0 started.\n"
                     "Winsock1GetProtocols()\n"
                     "  LOOPBACK available.\n"
                     "  UDP available\n");
}

// A lower version than the one asked for counts as failure, and the log line names the version
// asked for, not the one granted.
TEST_F(PlNet, WinsockStartWantsExactlyTheVersionAskedFor)
{
    struct Case {
        int major, minor, result;
        const char *line;
    } cases[] = {
        {2, 0, 0, "  Winsock Version 2.0 started.\n"},
        {1, 1, 0, "  Winsock Version 1.1 started.\n"},
        {1, 0, 0, "  Winsock Version 1.0 started.\n"},
        {3, 0, -1, "  Winsock Version 3.0 not supported.\n"},  // 2.2 would be granted
        {0, 9, -1, "  Winsock Version 0.9 not supported.\n"},  // refused outright
    };
    for (const Case &c : cases) {
        PlDebugDeleteFile();
        EXPECT_EQ(NetWinsockStart(c.major, c.minor), c.result) << c.major << "." << c.minor;
        EXPECT_EQ(Log(), c.line);
    }
}

TEST_F(PlNet, TwoChannelsExchangeDatagramsOnLoopback)
{
    uint16_t portA, portB;
    int a = OpenChannel(&portA), b = OpenChannel(&portB);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_NE(a, b);

    NetAddress toB = Loopback(portB), toA = Loopback(portA);
    ASSERT_EQ(NetTx(a, &toB, "hello B", 7), 0);
    ASSERT_EQ(NetTx(b, &toA, "hi", 2), 0);

    uint8_t buf[NET_MAX_DATAGRAM];
    int len = -1;
    NetAddress from;
    ASSERT_EQ(NetRx(b, buf, &len, &from), 1);
    EXPECT_EQ(std::string((char *)buf, len), "hello B");
    NetSockAddr sa = SockAddrOf(from);
    EXPECT_EQ(from.protocol, NET_PROTO_UDP);
    EXPECT_EQ(sa.family, 2);
    EXPECT_EQ(ntohs(sa.port), portA);
    EXPECT_EQ(ntohl(sa.addr), 0x7F000001u);
    // The padding must be zero because tests here compare whole addresses as raw bytes with
    // memcmp.
    EXPECT_TRUE(AllZero(sa.zero, sizeof sa.zero) && AllZero(from.zero, sizeof from.zero));

    ASSERT_EQ(NetRx(a, buf, &len, &from), 1);
    EXPECT_EQ(std::string((char *)buf, len), "hi");
    EXPECT_EQ(ntohs(SockAddrOf(from).port), portB);

    EXPECT_EQ(NetRx(a, buf, &len, &from), 0);
    EXPECT_EQ(NetRx(b, buf, &len, &from), 0);
}

TEST_F(PlNet, DatagramsOverTheLimitAreDroppedWhole)
{
    uint16_t portA, portB;
    int a = OpenChannel(&portA), b = OpenChannel(&portB);
    ASSERT_GE(b, 0);
    NetAddress toB = Loopback(portB);
    // One buffer of 513 bytes and one of exactly 512. Their contents differ from the first byte,
    // 0xA0 against 0, so a shortened large datagram can't pass for the full one.
    std::vector<uint8_t> big(NET_MAX_DATAGRAM + 1), full(NET_MAX_DATAGRAM);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (uint8_t)(0xA0 + i);
    for (size_t i = 0; i < full.size(); i++)
        full[i] = (uint8_t)(i * 7);
    ASSERT_EQ(NetTx(a, &toB, big.data(), (int)big.size()), 0);
    ASSERT_EQ(NetTx(a, &toB, full.data(), (int)full.size()), 0);
    ASSERT_EQ(NetTx(a, &toB, big.data(), (int)big.size()), 0);

    // 64 spare bytes of 0xEE behind the limit reveal a write past it.
    std::vector<uint8_t> buf(NET_MAX_DATAGRAM + 64, 0xEE);
    int len = -1;
    NetAddress from;
    // A dropped datagram ends the call with 0 although another is waiting, so 0 does not prove
    // that the queue is empty. The length is left as it was.
    EXPECT_EQ(NetRx(b, buf.data(), &len, &from), 0);  // 513 bytes: never delivered, not even cut
    EXPECT_EQ(len, -1);
    ASSERT_EQ(NetRx(b, buf.data(), &len, &from), 1);
    ASSERT_EQ(len, NET_MAX_DATAGRAM);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + len), full);
    for (size_t i = NET_MAX_DATAGRAM; i < buf.size(); i++)
        ASSERT_EQ(buf[i], 0xEE) << "written past 512 bytes at " << i;
    EXPECT_EQ(NetRx(b, buf.data(), &len, &from), 0);
    EXPECT_EQ(NetRx(b, buf.data(), &len, &from), 0);  // the second large one is gone as well
}

// The two outputs behave differently: the address is zeroed, the length is not touched. Finding
// nothing is a normal case and writes no log line.
TEST_F(PlNet, EmptyReceiveGivesZeroAndAZeroAddress)
{
    uint16_t port;
    int a = OpenChannel(&port);
    ASSERT_GE(a, 0);
    uint8_t buf[NET_MAX_DATAGRAM];
    int len = 77;
    NetAddress from;
    memset(&from, 0xAA, sizeof from);
    EXPECT_EQ(NetRx(a, buf, &len, &from), 0);
    EXPECT_TRUE(AllZero(&from, sizeof from));
    EXPECT_EQ(len, 77);
    EXPECT_EQ(Log(), "");
}

// A datagram of length 0 is legal in UDP and makes a socket read return 0. NetRx must go on to the
// next one in the same call, unlike after an oversized one.
TEST_F(PlNet, AnEmptyDatagramDoesNotHideTheOnesBehindIt)
{
    uint16_t portA, portB;
    int a = OpenChannel(&portA), b = OpenChannel(&portB);
    ASSERT_GE(b, 0);
    NetAddress toB = Loopback(portB);
    ASSERT_EQ(NetTx(a, &toB, "", 0), 0);
    ASSERT_EQ(NetTx(a, &toB, "after", 5), 0);
    uint8_t buf[NET_MAX_DATAGRAM];
    int len = -1;
    NetAddress from;
    ASSERT_EQ(NetRx(b, buf, &len, &from), 1);
    EXPECT_EQ(std::string((char *)buf, len), "after");
}

TEST_F(PlNet, BusyPortGivesTheBindLineAndLeavesTheChannelFree)
{
    uint16_t port;
    int a = OpenChannel(&port);
    ASSERT_EQ(a, 0);
    PlDebugDeleteFile();
    EXPECT_EQ(NetCreateChannel(NET_PROTO_UDP, port), -1);
    EXPECT_EQ(Log(), "NetCreateUDPSocket(): could not bind socket to receive address!\n");
    // The channel meant for the failed attempt must be free again, with its whole record zero.
    EXPECT_EQ(NetFindFreeChannel(), 1);
    EXPECT_TRUE(AllZero(&g_plNet.channels[1], sizeof(NetChannel)));

    // Once destroyed, the port can be bound again.
    ASSERT_EQ(NetDestroyChannel(a), 0);
    EXPECT_EQ(NetCreateChannel(NET_PROTO_UDP, port), 0);
}

TEST_F(PlNet, TableLimitsAndUnknownProtocols)
{
    PlDebugDeleteFile();
    EXPECT_EQ(NetCreateChannel(NET_PROTO_IPX, 40000), -1);
    EXPECT_EQ(Log(), "NetCreateChannel() unrecognized protocol ID!\n");

    uint16_t port;
    ASSERT_EQ(OpenChannel(&port), 0);
    ASSERT_EQ(OpenChannel(&port), 1);
    PlDebugDeleteFile();
    // Both places are taken, so this fails at the table before a bind is tried; the single log
    // line shows it.
    EXPECT_EQ(NetCreateChannel(NET_PROTO_UDP, 40000), -1);
    EXPECT_EQ(Log(), "NetCreateSocket() no more sockets, or network not initialized.\n");
    EXPECT_EQ(NetFindFreeChannel(), -1);

    // Indices out of range or free answer failure everywhere.
    NetAddress addr;
    uint8_t buf[NET_MAX_DATAGRAM];
    int len;
    for (int bad : {-1, 2, 1000}) {
        EXPECT_EQ(NetDestroyChannel(bad), -1);
        EXPECT_EQ(NetTx(bad, nullptr, "x", 1), -1);
        // NetRx answers a bad index with 0, the same as for no datagram, while the other calls
        // give -1.
        EXPECT_EQ(NetRx(bad, buf, &len, &addr), 0);
        EXPECT_EQ(NetGetChannelAddress(bad, &addr), -1);
    }
    ASSERT_EQ(NetDestroyChannel(1), 0);
    EXPECT_EQ(NetDestroyChannel(1), -1);
    EXPECT_EQ(NetTx(1, nullptr, "x", 1), -1);
    EXPECT_EQ(NetGetChannelAddress(1, &addr), -1);

    // Relabels an open UDP channel to reach the protocol checks. The label must go back before
    // tear-down, or NetDestroyChannel would refuse it and leave the socket open.
    g_plNet.channels[0].protocol = NET_PROTO_LOOPBACK;
    PlDebugDeleteFile();
    EXPECT_EQ(NetDestroyChannel(0), -1);
    EXPECT_EQ(Log(), "NetDestroyChannel() unrecognized protocol ID!\n");
    EXPECT_EQ(NetTx(0, nullptr, "x", 1), 0);  // a loopback channel sends nothing
    g_plNet.channels[0].protocol = NET_PROTO_UDP;
}

TEST_F(PlNet, InitAgainKeepsTheOpenChannels)
{
    uint16_t portA, portB;
    int a = OpenChannel(&portA);
    ASSERT_EQ(a, 0);
    // Pointer and socket are kept to show that a second NetInit neither moves the table nor
    // replaces the socket; the exchange at the end shows that it still works.
    NetChannel *table = g_plNet.channels;
    uint32_t sock = table[a].sock;
    ASSERT_EQ(NetInit(2), (int)(NET_PROTO_LOOPBACK | NET_PROTO_UDP));
    EXPECT_EQ(g_plNet.channels, table);
    EXPECT_EQ(g_plNet.channelCount, 2);
    EXPECT_EQ(g_plNet.channels[a].inUse, 1u);
    EXPECT_EQ(g_plNet.channels[a].sock, sock);

    int b = OpenChannel(&portB);
    ASSERT_EQ(b, 1);
    NetAddress toA = Loopback(portA);
    ASSERT_EQ(NetTx(b, &toA, "still here", 10), 0);
    uint8_t buf[NET_MAX_DATAGRAM];
    int len;
    NetAddress from;
    ASSERT_EQ(NetRx(a, buf, &len, &from), 1);
    EXPECT_EQ(std::string((char *)buf, len), "still here");
}

TEST_F(PlNet, BroadcastGoesToTheChannelsBroadcastDestination)
{
    uint16_t portA, portB;
    int a = OpenChannel(&portA), b = OpenChannel(&portB);
    ASSERT_GE(b, 0);
    const NetChannel &ch = g_plNet.channels[a];
    EXPECT_EQ(ch.broadcastAddr.family, 2);
    EXPECT_EQ(ntohs(ch.broadcastAddr.port), portA);
    EXPECT_EQ(ch.broadcastAddr.addr, 0xFFFFFFFFu);
    EXPECT_EQ(ch.bindAddr.family, 2);
    EXPECT_EQ(ntohs(ch.bindAddr.port), portA);
    EXPECT_EQ(ch.bindAddr.addr, 0u);
    EXPECT_EQ(ch.addrLen, 16u);

    // Nothing may leave this machine: aim the broadcast at the loopback network's broadcast
    // address and channel B's port. Without broadcast enabled on the socket the send fails.
    if (!LoopbackBroadcastWorks())
        GTEST_SKIP() << "no loopback broadcast route on this machine";
    g_plNet.channels[a].broadcastAddr.addr = htonl(0x7FFFFFFFu);
    // Channel B listens on another port than A, so the default destination port would miss it. The
    // null address in NetTx selects this destination.
    g_plNet.channels[a].broadcastAddr.port = htons(portB);
    ASSERT_EQ(NetTx(a, nullptr, "to all", 6), 0);
    uint8_t buf[NET_MAX_DATAGRAM];
    int len;
    NetAddress from;
    ASSERT_EQ(NetRx(b, buf, &len, &from), 1);
    EXPECT_EQ(std::string((char *)buf, len), "to all");
    EXPECT_EQ(ntohs(SockAddrOf(from).port), portA);
}

TEST_F(PlNet, OwnAddressIsNotLoopbackWhenTheMachineHasAnotherInterface)
{
    std::set<uint32_t> others;
    ifaddrs *list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (ifaddrs *ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET || !(ifa->ifa_flags & IFF_UP))
            continue;
        uint32_t addr = ((const sockaddr_in *)ifa->ifa_addr)->sin_addr.s_addr;
        if (!(ifa->ifa_flags & IFF_LOOPBACK) && (ntohl(addr) >> 24) != 127)
            others.insert(addr);
    }
    freeifaddrs(list);

    uint16_t port0, port1;
    ASSERT_EQ(OpenChannel(&port0), 0);
    ASSERT_EQ(OpenChannel(&port1), 1);
    NetAddress own0, own1;
    ASSERT_EQ(NetGetChannelAddress(0, &own0), 0);
    ASSERT_EQ(NetGetChannelAddress(1, &own1), 0);
    EXPECT_EQ(memcmp(&own1, &g_plNet.channels[1].own, sizeof own1), 0);
    EXPECT_EQ(own1.protocol, NET_PROTO_UDP);
    NetSockAddr sa0 = SockAddrOf(own0), sa1 = SockAddrOf(own1);
    EXPECT_EQ(sa1.family, 2);
    EXPECT_EQ(ntohs(sa0.port), port0);
    EXPECT_EQ(ntohs(sa1.port), port1);
    EXPECT_EQ(sa0.addr, sa1.addr);
    EXPECT_TRUE(AllZero(sa1.zero, sizeof sa1.zero) && AllZero(own1.zero, sizeof own1.zero));
    // A machine may have several interfaces, so the test asks for membership in the set and not
    // for one certain address. With none, the address must start with 127.
    if (others.empty()) {
        EXPECT_EQ(ntohl(sa1.addr) >> 24, 127u) << "only loopback here";
    } else {
        EXPECT_NE(ntohl(sa1.addr) >> 24, 127u);
        EXPECT_EQ(others.count(sa1.addr), 1u);
    }
}

TEST(PlNetAddress, MakeUDPAddress)
{
    NetAddress a;
    ASSERT_EQ(NetMakeUDPAddress(&a, "192.0.2.17", 0x1234), 0);
    // The protocol comes first, then family 2 low byte first, port 0x1234 high byte first and the
    // four address bytes. The other 22 bytes must be zero.
    const uint8_t expect[32] = {4, 0, 2, 0, 0x12, 0x34, 192, 0, 2, 17};
    EXPECT_EQ(memcmp(&a, expect, sizeof expect), 0);

    // Refused texts leave the output as it was; "255.255.255.255" reads as the error value.
    for (const char *bad : {"255.255.255.255", "300.1.1.1", "1.2.3.4.5", "host", "", (const char *)nullptr}) {
        // Filled anew for each text, so a partial write by any one of them is caught.
        memset(&a, 0x5C, sizeof a);
        EXPECT_EQ(NetMakeUDPAddress(&a, bad, 30326), -1) << (bad ? bad : "(null)");
        for (size_t i = 0; i < sizeof a; i++)
            ASSERT_EQ(((uint8_t *)&a)[i], 0x5C);
    }

    NetAddress copy;
    memset(&copy, 0, sizeof copy);
    ASSERT_EQ(NetMakeUDPAddress(&a, "127.0.0.1", 30326), 0);
    NetCopyAddress(&copy, &a);
    EXPECT_EQ(memcmp(&copy, &a, sizeof a), 0);
}
