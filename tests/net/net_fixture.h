// Shared set-up of the in-process network tests: the packet layer in its start state on a game
// channel of a free port, a retransmit buffer, the log in a file of the test's folder, and
// helpers that deliver a test peer's datagrams through the real receive loop.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/debuglog.h"
#include "core/simclock.h"
#include "net/netdispatch.h"
#include "net/netedge.h"
#include "net/netgame.h"
#include "net/netmsg.h"
#include "net/netpacket.h"
#include "net/netslots.h"
#include "platform/plnet.h"
#include "tests/support/netpeer.h"
#include "tests/support/test_support.h"

class NetTest : public ::testing::Test {
protected:
    alignas(16) static inline uint8_t retransmitBlock[RETRANSMIT_BUFFER_BYTES];
    std::string dir, logFile;
    int channel = -1;
    uint16_t port = 0;

    void SetUp() override
    {
        dir = TestTempDir("net");
        logFile = dir + "/debug.txt";
        SimLogSetFile(logFile.c_str());
        SimLogSetOutputs(2);
        SimLogSetCategories(LOG_ALL);
        DebugErrorLevelSet(0);

        NetPacketStateInit();
        NetEdgeDropsClear();
        NetHostSilenceDeadline = 0;
        memset(&NetFlowFlags, 0, sizeof NetFlowFlags);
        memset(NetClientSlots, 0, sizeof NetClientSlots);
        NetOwnSlotIndex = -1;
        RetransmitBuffer.start = retransmitBlock;
        RetransmitBuffer.end = retransmitBlock + sizeof retransmitBlock;
        NetRetransmitClear();
        SimClockInit();

        ASSERT_GE(NetInit(4), 0);
        channel = OpenChannel(&port);
        ASSERT_GE(channel, 0);
        NetNode.channel = channel;
        NetGetChannelAddress(channel, &NetNode.own);
        NetNode.gameId = 0;
        NetFlowFlags.networkUp = 1;
    }

    void TearDown() override
    {
        if (channel >= 0)
            NetDestroyChannel(channel);
        NetPacketStateInit();
        memset(&NetFlowFlags, 0, sizeof NetFlowFlags);
        memset(NetClientSlots, 0, sizeof NetClientSlots);
        NetOwnSlotIndex = -1;
        RetransmitBuffer.start = nullptr;
        RetransmitBuffer.end = nullptr;
        SimLogSetOutputs(0);
    }

    // The game channel on a free high port: the start depends on the process, so test
    // programs that CTest runs side by side seldom meet, and a busy port is passed over.
    static int OpenChannel(uint16_t *out)
    {
        static int next = 0;
        for (int tries = 0; tries < 400; tries++) {
            uint16_t p = (uint16_t)(20000 + (getpid() * 41 + next++ * 7) % 20000);
            int index = NetCreateChannel(NET_PROTO_UDP, p);
            if (index >= 0) {
                *out = p;
                return index;
            }
        }
        return -1;
    }

    // Where a peer sends to reach this node.
    NetAddress SystemAddress() const { return NetPeerAddress("127.0.0.1", port); }

    std::string Log() const { return TestReadFile(logFile); }
    static size_t Count(const std::string &text, const std::string &what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }

    // Runs receive loops until `n` more datagrams were taken (loopback delivery is quick, but
    // not promised to be immediate); the packets of one send batch arrive in one frame.
    void ReceiveFrames(uint32_t n = 1)
    {
        uint32_t want = NetStats.received + n;
        for (int i = 0; i < 200 && NetStats.received < want; i++) {
            NetReceiveAll();
            if (NetStats.received < want)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GE(NetStats.received, want) << "datagrams did not arrive";
    }

    // Sends the bytes from the peer and runs the receive loop until they were taken.
    void Deliver(NetPeer &peer, const std::vector<uint8_t> &bytes)
    {
        ASSERT_TRUE(peer.Send(SystemAddress(), bytes));
        ReceiveFrames(1);
    }

    // A used client slot for a peer.
    static void SetSlot(int index, int32_t entityId, const NetAddress &address)
    {
        ClientSlot &s = NetClientSlots[index];
        memset(&s, 0, sizeof s);
        s.flags = CLIENT_SLOT_IN_USE;
        s.slotIndex = (uint32_t)index;
        s.entityId = entityId;
        s.address = address;
    }

    // A packet of this node's own with a fresh sequence number, ready for a sender; the body
    // bytes are `fill`.
    static std::vector<uint8_t> OwnPacket(int length, uint16_t flags, uint8_t fill = 0)
    {
        std::vector<uint8_t> p((size_t)length, 0);
        NetPacketBegin(p.data(), p.size(), flags);
        for (size_t i = NET_HEADER_BYTES; i < p.size(); i++)
            p[i] = fill;
        return p;
    }
};
