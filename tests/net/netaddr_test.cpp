// The socket stand-in's ZR4_NET_ADDR control as the game channel sees it: two nodes of one
// process on two loopback addresses with one port. Traffic goes to loopback addresses only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "platform/plnet.h"
#include "tests/support/netpeer.h"

// Checks that ZR4_NET_ADDR gives a UDP channel its own local address, so two nodes in one process
// can share a port number and still exchange datagrams. The fixture holds the open channels in an
// array where -1 means none; the tests fill it and teardown closes whatever is left. One test
// opens a pair and sends both ways, the other feeds malformed or unusable values and expects a
// message on stderr plus a working channel.
class NetAddrControl : public ::testing::Test {
protected:
    int channels[2] = {-1, -1};
    void SetUp() override { ASSERT_GE(NetInit(4), 0); }
    void TearDown() override
    {
        for (int c : channels)
            if (c >= 0)
                NetDestroyChannel(c);
        // The environment belongs to the whole process, so a value left set would reach later
        // tests.
        unsetenv("ZR4_NET_ADDR");
    }

    // One channel for each address on a port free on both.
    bool OpenPair(const char *a, const char *b, uint16_t *port)
    {
        for (int tries = 0; tries < 200; tries++) {
            // Ports stay within 20000 to 39999. Process id 1000 gives 43000 % 20000 = 3000, so
            // port 23000 first, then 23013 on the next try.
            uint16_t p = (uint16_t)(20000 + (getpid() * 43 + tries * 13) % 20000);
            setenv("ZR4_NET_ADDR", a, 1);
            channels[0] = NetCreateChannel(NET_PROTO_UDP, p);
            // The variable must change between the two creations, as each channel takes the value
            // set when it is created.
            setenv("ZR4_NET_ADDR", b, 1);
            channels[1] = channels[0] >= 0 ? NetCreateChannel(NET_PROTO_UDP, p) : -1;
            if (channels[0] >= 0 && channels[1] >= 0) {
                *port = p;
                return true;
            }
            // A half-open pair is closed before the next port is tried, and the -1 keeps teardown
            // from closing a channel twice.
            for (int &c : channels) {
                if (c >= 0)
                    NetDestroyChannel(c);
                c = -1;
            }
        }
        return false;
    }

    static int Receive(int channel, uint8_t *buf, int *length, NetAddress *from)
    {
        // Polls up to 200 times with a 1 ms sleep between, so a lost datagram ends in 0 instead of
        // a hang.
        for (int i = 0; i < 200; i++) {
            if (NetRx(channel, buf, length, from))
                return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
};

TEST_F(NetAddrControl, TwoNodesOnOnePortHaveTheirOwnAddressesAndTalk)
{
    uint16_t port = 0;
    ASSERT_TRUE(OpenPair("127.0.0.2", "127.0.0.3", &port));
    NetAddress own2, own3;
    ASSERT_EQ(NetGetChannelAddress(channels[0], &own2), 0);
    ASSERT_EQ(NetGetChannelAddress(channels[1], &own3), 0);
    NetAddress want2 = NetPeerAddress("127.0.0.2", port), want3 = NetPeerAddress("127.0.0.3", port);
    EXPECT_EQ(memcmp(&own2, &want2, sizeof own2), 0);
    EXPECT_EQ(memcmp(&own3, &want3, sizeof own3), 0);

    uint8_t buf[NET_MAX_DATAGRAM];
    int length = 0;
    NetAddress from;
    ASSERT_EQ(NetTx(channels[0], &own3, "two", 3), 0);
    ASSERT_EQ(Receive(channels[1], buf, &length, &from), 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(memcmp(&from, &own2, sizeof from), 0) << "the sender is seen at its own address";
    ASSERT_EQ(NetTx(channels[1], &own2, "three", 5), 0);
    ASSERT_EQ(Receive(channels[0], buf, &length, &from), 1);
    EXPECT_EQ(memcmp(&from, &own3, sizeof from), 0);

    // A broadcast still goes out but reaches no other loopback address.
    EXPECT_EQ(NetTx(channels[0], nullptr, "all", 3), 0);
    // Gives a stray delivery time to arrive, otherwise the empty reads below would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(NetRx(channels[1], buf, &length, &from), 0);
    EXPECT_EQ(NetRx(channels[0], buf, &length, &from), 0);
}

TEST_F(NetAddrControl, AnInvalidValueIsReportedAndIgnored)
{
    for (const char *bad : {"127.0.0", "localhost", "127.0.0.256", "0.0.0.0"}) {
        setenv("ZR4_NET_ADDR", bad, 1);
        testing::internal::CaptureStderr();
        int c = -1;
        for (int tries = 0; tries < 200 && c < 0; tries++)
            c = NetCreateChannel(NET_PROTO_UDP, (uint16_t)(20000 + (getpid() * 47 + tries * 11) % 20000));
        // The capture ends before the assertion, which may leave the test at once.
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_GE(c, 0);
        channels[0] = c;
        EXPECT_NE(err.find(std::string("ZR4_NET_ADDR=") + bad), std::string::npos) << bad;
        NetAddress own;
        NetGetChannelAddress(c, &own);
        NetSockAddr sa;
        memcpy(&sa, own.sockAddr, sizeof sa);
        EXPECT_NE(sa.addr, 0u) << "the machine's own address, as without the control";
        NetDestroyChannel(c);
        channels[0] = -1;
    }
}
