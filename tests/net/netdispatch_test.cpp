// Dispatch: the game id byte, ids outside the set, ids without a handler, the checksum over
// the datagram, echoes and the host-silence deadline.
#include "tests/net/net_fixture.h"

// This node is a client of the test peer, which hosts; slot 0 is the host's, with entity 1.
class NetDispatchTest : public NetTest {
protected:
    NetPeer host{NetPeerRole::Host};
    void SetUp() override
    {
        NetTest::SetUp();
        NetNode.host = host.Address();
        SetSlot(0, 1, host.Address());
        host.entityId = 1;
    }
    // Summing over the whole table catches a packet accepted under an id the test did not expect,
    // which checks of single entries would miss.
    uint32_t Accepted() const
    {
        uint32_t n = 0;
        for (uint32_t v : NetStats.acceptedById)
            n += v;
        return n;
    }
};

TEST_F(NetDispatchTest, WhileTheNodeHoldsGameIdFFOnlyAnnouncementsAndEntryStatusPass)
{
    NetNode.gameId = 0xFF;
    for (int id = 1; id <= NET_MSG_LAST; id++)
        Deliver(host, host.Sample((uint8_t)id, host.Address()));
    for (int id = 1; id <= NET_MSG_LAST; id++)
        EXPECT_EQ(NetStats.acceptedById[id], id == NetMsgEntryStatus || id == NetMsgGameAnnounce ? 1u : 0u)
            << "id " << id;
    // The set runs from 1 to 49, so this is 47 drops. Ids 43 and 44, which no live sender may use,
    // are among them, so the game id is judged before the sender.
    EXPECT_EQ(NetEdgeDrops[NET_RULE_GAME_ID], (uint32_t)NET_MSG_LAST - 2);
    EXPECT_EQ(NetStats.acksSent, 0u);
}

TEST_F(NetDispatchTest, AnotherGamesIdByteDropsAllButItsAnnouncementAndEntryStatus)
{
    host.gameId = 3;
    for (uint8_t id : {NetMsgGameAnnounce, NetMsgEntryStatus, NetMsgStatus, NetMsgEntityStates})
        Deliver(host, host.Sample(id, host.Address()));
    EXPECT_EQ(NetStats.acceptedById[NetMsgGameAnnounce], 1u);
    EXPECT_EQ(NetStats.acceptedById[NetMsgEntryStatus], 1u);
    EXPECT_EQ(Accepted(), 2u);
    EXPECT_EQ(NetEdgeDrops[NET_RULE_GAME_ID], 2u);
}

TEST_F(NetDispatchTest, IdsOutsideTheSetAreDroppedWithoutALine)
{
    // With these categories on, a drop may leave a trace line; they go off to show that nothing
    // else is logged.
    SimLogSetCategories(LOG_ALL & ~(LOG_NET1 | LOG_NET2 | LOG_NET3));
    // The values just below and just above the set, and the largest a byte can hold.
    for (uint8_t id : {0, 50, 255}) {
        // The reliable flag asks for an echo, so the silence checked at the end means a refusal.
        std::vector<uint8_t> p = host.Build(id, 40, NET_FLAG_RELIABLE);
        host.Finish(p);
        Deliver(host, p);
    }
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(NetEdgeDrops[NET_RULE_ID], 3u);
    EXPECT_EQ(Accepted(), 0u);
    EXPECT_FALSE(host.Receive(50)) << "and they are not acknowledged";
}

TEST_F(NetDispatchTest, AnIdWithoutAHandlerCountsAnInternalErrorAndIsStillAcknowledged)
{
    // The first three ids count one error, the last three none. Both groups must be echoed alike,
    // so a missing handler does not leave the sender waiting.
    struct Case {
        uint8_t id;
        int length;
        uint32_t errors;  // internal errors it counts
    } cases[] = {{26, 20, 1}, {6, 20, 1}, {48, 64, 1}, {2, 20, 0}, {22, 20, 0}, {45, 120, 0}};
    for (const Case &c : cases) {
        uint32_t before = DebugInternalErrors();
        std::vector<uint8_t> p = host.Build(c.id, c.length, NET_FLAG_RELIABLE);
        host.Finish(p);
        Deliver(host, p);
        EXPECT_EQ(DebugInternalErrors() - before, c.errors) << "id " << (int)c.id;
        auto echo = host.Receive(1000);
        ASSERT_TRUE(echo) << "id " << (int)c.id;
        EXPECT_EQ(echo->flags, 0x6000);
        // The echo repeats the sequence number at offset 8, which ties it to the packet it
        // answers.
        EXPECT_EQ(echo->sequence, NetLoad32(&p[8]));
    }
}

TEST_F(NetDispatchTest, TheChecksumCoversTheDatagramNotTheLengthField)
{
    // A length field shorter than the datagram: the sum over the whole datagram is right.
    std::vector<uint8_t> p = host.Sample(NetMsgStatus, host.Address());
    // The status sample has 52 bytes, so 28 bytes of filler now lie behind the length that the
    // field will claim.
    p.resize(80, 0x11);
    host.Finish(p);
    NetPeer::Put16(p, 4, 52);
    // The length field was changed after the stamp, so the sum has to be computed again, over all
    // 80 bytes.
    NetPeer::Put32(p, 0, NetPeer::Checksum(p.data(), p.size()));
    Deliver(host, p);
    EXPECT_EQ(NetStats.acceptedById[NetMsgStatus], 1u);

    // A sum over the length field only fails: the bytes behind it count.
    uint32_t errors = DebugInternalErrors();
    // A fresh sequence number makes this a new packet and not a repeat of the one just accepted.
    NetPeer::Put32(p, 8, host.sequence++);
    NetPeer::Put32(p, 0, NetPeer::Checksum(p.data(), 52));
    Deliver(host, p);
    EXPECT_EQ(NetStats.acceptedById[NetMsgStatus], 1u);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(NetStats.checksumErrors, 1u);
    // The number in the line is the id of the message, 24 for a status.
    EXPECT_EQ(Count(Log(), "PACKET CHECKSUM ERROR: 24\n"), 1u);
    EXPECT_GE(DebugErrorLevel(), 2);
}

TEST_F(NetDispatchTest, AnEchoIsNotDispatchedToTheHandlerOfIdOne)
{
    // A reliable packet holds a retransmit slot until its echo arrives, which is what the slot
    // count below checks.
    std::vector<uint8_t> p = OwnPacket(52, NET_FLAG_RELIABLE);
    NetXmitTo(&host.Address(), NetMsgStatus, p.data(), 52);
    auto sent = host.Receive(1000);
    ASSERT_TRUE(sent);
    Deliver(host, host.Echo(*sent));
    EXPECT_EQ(NetStats.acksReceived, 1u);
    EXPECT_EQ(NetStats.acceptedById[NetMsgAck], 0u);
    EXPECT_EQ(NetRetransmitSlotsUsed(), 0);
    // If echoes were echoed, two nodes would answer each other without end.
    EXPECT_FALSE(host.Receive(50)) << "an echo is not acknowledged";

    // A hand-shake reply of id 1 from the host does reach it.
    Deliver(host, host.Sample(NetMsgAck, host.Address()));
    EXPECT_EQ(NetStats.acceptedById[NetMsgAck], 1u);
}

TEST_F(NetDispatchTest, OnlyACheckedPacketFromTheHostMovesTheSilenceDeadline)
{
    NetPeer stranger(NetPeerRole::Client);
    // A clock other than zero makes a wrongly moved deadline visible: it would read 9000 and not
    // 0.
    SimClock.elapsedMs = 1000;
    std::vector<uint8_t> bad = host.Sample(NetMsgStatus, host.Address());
    bad[30] ^= 1;  // checksum no longer matches
    Deliver(host, bad);
    std::vector<uint8_t> other = host.Sample(NetMsgStatus, host.Address());
    other[14] = 9;  // another game's id byte
    // Stamped again, so that the game id is what stops this packet and not the checksum.
    NetPeer::Put32(other, 0, NetPeer::Checksum(other.data(), other.size()));
    Deliver(host, other);
    std::vector<uint8_t> shortOne = host.Sample(NetMsgStatus, host.Address());
    // Cut from 52 to 40 bytes but given a right checksum below, so it fails on its length alone.
    shortOne.resize(40);
    host.Finish(shortOne);
    Deliver(host, shortOne);
    // Announcements are taken from other nodes too, so being accepted is not enough to move the
    // deadline.
    Deliver(stranger, stranger.Sample(NetMsgGameAnnounce, stranger.Address()));
    EXPECT_EQ(NetHostSilenceDeadline, 0);

    SimClock.elapsedMs = 2000;
    Deliver(host, host.Sample(NetMsgStatus, host.Address()));
    EXPECT_EQ(NetHostSilenceDeadline, 2000 + 8000);
    EXPECT_TRUE(NetAddrEqual(&NetNode.lastSource, &host.Address()));
    EXPECT_EQ(NetNode.lastLength, 52);
}

TEST(NetAddrEqualTest, ComparesProtocolThenTheAddressBytesOfItsKind)
{
    NetAddress a = NetPeerAddress("127.0.0.1", 4000);
    NetAddress b = a;
    b.zero[5] = 9;  // bytes past the IPv4 address do not count for UDP
    EXPECT_EQ(NetAddrEqual(&a, &b), 1);
    NetAddress port = NetPeerAddress("127.0.0.1", 4001), ip = NetPeerAddress("127.0.0.2", 4000);
    EXPECT_EQ(NetAddrEqual(&a, &port), 0);
    EXPECT_EQ(NetAddrEqual(&a, &ip), 0);
    NetAddress ipx = a, ipx2 = a;
    ipx.protocol = ipx2.protocol = NET_PROTO_IPX;
    // Index 11 is the last byte compared for IPX, so a comparison that stopped early would call
    // these two equal.
    ipx2.sockAddr[11] ^= 1;  // inside IPX's 12 bytes
    EXPECT_EQ(NetAddrEqual(&ipx, &ipx2), 0);
    // The address bytes are the same here; the protocol alone sets the two apart.
    EXPECT_EQ(NetAddrEqual(&a, &ipx), 0);
    NetAddress loop = a, loop2 = a;
    loop.protocol = loop2.protocol = NET_PROTO_LOOPBACK;
    EXPECT_EQ(NetAddrEqual(&loop, &loop2), 0) << "other protocols never compare equal";
}

// A flood of bad sums is counted in full but logged only for its first datagrams.
TEST_F(NetDispatchTest, BadChecksumsAreLoggedOnlyAtFirst)
{
    std::vector<uint8_t> p = host.Sample(NetMsgStatus, host.Address());
    NetPeer::Put32(p, 0, NetPeer::Checksum(p.data(), p.size()) + 1);
    // The direct call passes the id byte at offset 15, and 0 for a packet that is not replayed. No
    // socket is involved, so all 100 are sure to arrive.
    for (int i = 0; i < 100; i++)
        NetDispatch(p[15], p.data(), (int)p.size(), &host.Address(), 0);
    EXPECT_EQ(NetStats.checksumErrors, 100u);
    EXPECT_EQ(NetEdgeDrops[NET_RULE_CHECKSUM], 100u);
    // The first 16 bad sums are logged; the other 84 only raise the counters.
    EXPECT_EQ(Count(Log(), "PACKET CHECKSUM ERROR: 24\n"), 16u);
}
