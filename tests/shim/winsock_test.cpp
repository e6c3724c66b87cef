// Winsock stand-in: version grants and the start-up count, what is refused, non-blocking
// receives, oversized datagrams, the own host entry and the loss control. Loopback traffic only.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <vector>

#include "shim/winsock/winsock.h"

// Two UDP sockets on 127.0.0.1, bound to free high ports.
struct WsPair {
    SOCKET s[2] = {INVALID_SOCKET, INVALID_SOCKET};
    SOCKADDR_IN addr[2];

    WsPair()
    {
        // Shared by every pair made in this process, so each bind attempt tries the next port up
        // instead of one this run has just used.
        static int next = 0;
        for (int i = 0; i < 2; i++) {
            s[i] = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
            EXPECT_NE(s[i], INVALID_SOCKET);
            for (int tries = 0; tries < 200; tries++) {
                memset(&addr[i], 0, sizeof addr[i]);
                addr[i].sin_family = AF_INET;
                // The sum is reduced to 0..19999 and added to 40000, giving ports 40000 to 59999.
                // With process id 1000 and next at 0 it is 53011 % 20000 = 13011, so port 53011.
                // Multiplying the id by 53 sets neighbouring processes 53 ports apart when tests
                // run in parallel.
                addr[i].sin_port = htons((uint16_t)(40000 + (getpid() * 53 + 11 + next++) % 20000));
                addr[i].sin_addr.s_addr = inet_addr("127.0.0.1");
                if (bind(s[i], (SOCKADDR *)&addr[i], (int)sizeof addr[i]) == 0)
                    break;
                // A port already taken is the one accepted reason to go round again; another error
                // is recorded as a test failure.
                EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
            }
        }
    }
    ~WsPair()
    {
        for (SOCKET h : s)
            if (h != INVALID_SOCKET)
                closesocket(h);
    }
    // Sends from socket 0 or 1 to the bound address of the other, which 1 - from picks, and
    // returns what sendto returned so callers can compare it with len.
    int Send(int from, const void *data, int len)
    {
        return sendto(s[from], (const char *)data, len, 0, (SOCKADDR *)&addr[1 - from], (int)sizeof addr[0]);
    }
};

class Winsock : public ::testing::Test {
protected:
    // The start made here is paired with the cleanup in TearDown, so a test built on this fixture
    // leaves the start-up count as it found it.
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};

TEST(WinsockStart, GrantsUpToTwoTwoAndCountsStarts)
{
    // Uses up starts still open from elsewhere in the process, so the test begins from a count of
    // zero. The call that ends the loop has failed, and its error is what the next line reads.
    while (WSACleanup() == 0) {
    }
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    // MAKEWORD puts the major number in the low byte, so 2.7 is 0x0702 and 3.0 is 0x0003.
    // Comparing the words as plain integers would rank 2.7 above 3.0; the major byte has to be
    // compared first.
    struct Case {
        WORD asked;
        int result;
        WORD granted;
    } cases[] = {
        {MAKEWORD(2, 0), 0, MAKEWORD(2, 0)},
        {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
        {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
        {MAKEWORD(2, 7), 0, MAKEWORD(2, 2)},
        {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0},
    };
    // Counts accepted requests only, five of the six cases, because a refused one must not need a
    // cleanup.
    int started = 0;
    for (const Case &c : cases) {
        WSADATA data;
        memset(&data, 0, sizeof data);
        EXPECT_EQ(WSAStartup(c.asked, &data), c.result) << std::hex << c.asked;
        if (c.result == 0) {
            started++;
            EXPECT_EQ(data.wVersion, c.granted) << std::hex << c.asked;
            EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
        }
    }
    // The last case was a refusal, so this also shows that a refused start leaves the earlier ones
    // in force.
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(closesocket(s), 0);
    for (int i = 0; i < started; i++)
        EXPECT_EQ(WSACleanup(), 0);
    // One cleanup more than the accepted starts fails, which proves that the refused request was
    // not counted.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

TEST_F(Winsock, RefusesWhatIsNotUdp)
{
    EXPECT_EQ(socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(socket(AF_INET, 1, 6), INVALID_SOCKET);  // a stream socket
    EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);

    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(s, INVALID_SOCKET);
    BOOL on = TRUE;
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_BROADCAST, (const char *)&on, (int)sizeof on), 0);
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x0004, (const char *)&on, (int)sizeof on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    SOCKADDR_IN sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = 23;
    EXPECT_EQ(bind(s, (SOCKADDR *)&sa, (int)sizeof sa), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    // The family is still the unsupported one, yet the expected error is now WSAEFAULT: a length
    // below the full 16 bytes has to be noticed before the family is looked at.
    EXPECT_EQ(bind(s, (SOCKADDR *)&sa, 8), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);  // no longer a socket
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(Winsock, NonBlockingReceiveOfNothingFailsAtOnce)
{
    WsPair p;
    DWORD on = 1;
    // Without this the receive below would wait for ever, since nothing has been sent yet.
    ASSERT_EQ(ioctlsocket(p.s[1], FIONBIO, &on), 0);
    char buf[16];
    SOCKADDR_IN from;
    int fromLen = (int)sizeof from;
    EXPECT_EQ(recvfrom(p.s[1], buf, sizeof buf, 0, (SOCKADDR *)&from, &fromLen), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // Starts at a value that cannot be right, so the 0 expected below must have been written by
    // the call.
    DWORD waiting = 99;
    ASSERT_EQ(ioctlsocket(p.s[1], FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0u);

    ASSERT_EQ(p.Send(0, "abc", 3), 3);
    ASSERT_EQ(ioctlsocket(p.s[1], FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 3u);
    ASSERT_EQ(recvfrom(p.s[1], buf, sizeof buf, 0, (SOCKADDR *)&from, &fromLen), 3);
    // The length goes in as the size of the buffer and comes back as the size of the sender's
    // address. It was also passed to the failed receive above and is not reset in between.
    EXPECT_EQ(fromLen, 16);
    EXPECT_EQ(from.sin_family, AF_INET);
    EXPECT_EQ(from.sin_port, p.addr[0].sin_port);
    EXPECT_EQ(from.sin_addr.s_addr, htonl(0x7F000001u));
}

TEST_F(Winsock, ADatagramTooLongForTheBufferIsDroppedWhole)
{
    WsPair p;
    std::vector<char> big(600, 'x');
    ASSERT_EQ(p.Send(0, big.data(), (int)big.size()), 600);
    ASSERT_EQ(p.Send(0, "next", 4), 4);
    DWORD waiting = 0;
    ASSERT_EQ(ioctlsocket(p.s[1], FIONREAD, &waiting), 0);
    // Two datagrams are queued, 604 bytes together, but only the size of the first is reported.
    EXPECT_EQ(waiting, 600u);
    char buf[512];
    EXPECT_EQ(recvfrom(p.s[1], buf, sizeof buf, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    // The 88 bytes that did not fit in the 512 are not kept for a later read: the queue has moved
    // on to the 4-byte datagram.
    ASSERT_EQ(ioctlsocket(p.s[1], FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 4u);
    EXPECT_EQ(recvfrom(p.s[1], buf, sizeof buf, 0, nullptr, nullptr), 4);
}

TEST_F(Winsock, OwnHostEntryListsOtherInterfacesFirst)
{
    char name[256];
    ASSERT_EQ(gethostname(name, (int)sizeof name), 0);
    EXPECT_EQ(gethostname(name, 1), SOCKET_ERROR);
    // Fetched again because the failed call above had the same buffer, and the lookup needs the
    // whole name.
    ASSERT_EQ(gethostname(name, (int)sizeof name), 0);
    HOSTENT *h = gethostbyname(name);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->h_addrtype, AF_INET);
    EXPECT_EQ(h->h_length, 4);
    std::vector<uint32_t> addrs;
    // The list ends with a null pointer, and each entry points to four bytes in network order.
    // After ntohl the first octet is the top byte, which the >> 24 tests below rely on.
    for (char **a = h->h_addr_list; *a; a++) {
        uint32_t v;
        memcpy(&v, *a, 4);
        addrs.push_back(ntohl(v));
    }
    ASSERT_FALSE(addrs.empty());
    // A machine may have nothing but loopback, and then there is no order to check.
    bool anyOther = false;
    for (uint32_t a : addrs)
        anyOther = anyOther || (a >> 24) != 127;
    if (anyOther) {
        EXPECT_NE(addrs[0] >> 24, 127u);
    }
    // Kept by value, because Winsock owns the returned entry and a later lookup may overwrite it.
    uint32_t first = addrs[0];

    h = gethostbyname("");
    ASSERT_NE(h, nullptr);
    uint32_t v;
    memcpy(&v, h->h_addr_list[0], 4);
    EXPECT_EQ(ntohl(v), first);

    h = gethostbyname("127.0.0.1");
    ASSERT_NE(h, nullptr);
    memcpy(&v, h->h_addr_list[0], 4);
    EXPECT_EQ(ntohl(v), 0x7F000001u);
}

// ZR4_NET_LOSS drops the given share of sends while reporting every one sent; an unset, zero or
// invalid value loses nothing.
TEST_F(Winsock, NetLossDropsItsShareOfSendsAndStillReportsThemSent)
{
    struct Case {
        const char *value;  // nullptr: unset
        // The bounds leave room for chance. If sends are dropped independently, a loss of 10
        // leaves about 180 with a deviation near 4, and 50 leaves about 100 with a deviation near
        // 7. The other cases are exact.
        int least, most;    // datagrams of 200 that arrive
    } cases[] = {
        {nullptr, 200, 200}, {"0", 200, 200}, {"10", 160, 196}, {"50", 70, 130},
        {"100", 0, 0},       {"150", 200, 200}, {"-5", 200, 200}, {"ten", 200, 200},
    };
    for (const Case &c : cases) {
        if (c.value)
            setenv("ZR4_NET_LOSS", c.value, 1);
        else
            unsetenv("ZR4_NET_LOSS");
        // A new pair for each case keeps datagrams of the previous one out of the count.
        WsPair p;
        DWORD on = 1;
        ASSERT_EQ(ioctlsocket(p.s[1], FIONBIO, &on), 0);
        // All 200 are sent before the first is read, so the receiving socket's buffer must hold
        // them all. The reported length is checked even for sends that are dropped.
        for (int i = 0; i < 200; i++)
            ASSERT_EQ(p.Send(0, &i, (int)sizeof i), (int)sizeof i) << (c.value ? c.value : "unset");
        unsetenv("ZR4_NET_LOSS");
        int arrived = 0, value = 0;
        while (recvfrom(p.s[1], (char *)&value, (int)sizeof value, 0, nullptr, nullptr) == (int)sizeof value)
            arrived++;
        // Confirms that the loop ended on an empty queue and not on some other failure, which
        // would make the count too low.
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        EXPECT_GE(arrived, c.least) << (c.value ? c.value : "unset");
        EXPECT_LE(arrived, c.most) << (c.value ? c.value : "unset");
    }
}
