// Packet layer: the header on the wire, the size limit of a send, broadcast and relay with
// reliable storage, the acknowledgement echo and what it releases, the retransmit pass under
// a fake clock, a full buffer, the per-frame receive warning and sequence order.
#include "net/netjoin.h"
#include "tests/net/net_fixture.h"

class NetPacket : public NetTest {};

TEST_F(NetPacket, HeaderIsStampedLittleEndianAsAnotherNodeReadsIt)
{
    NetPeer peer(NetPeerRole::Client);
    ASSERT_TRUE(peer.Ok());
    NetNode.gameId = 0x21;
    // Every byte of the number is different, so a swapped byte order would show on the wire.
    NetNode.sequence = 0x01020304;
    SimClock.stamp60ths = 0x0A0B0C0D;
    std::vector<uint8_t> p = OwnPacket(64, NET_FLAG_RECORD, 0x5A);
    ASSERT_EQ(NetXmitTo(&peer.Address(), NetMsgChat, p.data(), (int)p.size()), 0);

    auto got = peer.Receive(1000);
    ASSERT_TRUE(got);
    const std::vector<uint8_t> &b = got->bytes;
    ASSERT_EQ(b.size(), 64u);
    // The expected bytes from offset 4: the length 64, low byte first, version 5, a 13, the
    // sequence number from its low byte up, flags 0x1000, the game id, the message id and the
    // time. The checksum in the first four bytes is tested separately.
    const uint8_t header[16] = {64, 0, 5, 13, 0x04, 0x03, 0x02, 0x01, 0x00, 0x10, 0x21, NetMsgChat,
                                0x0D, 0x0C, 0x0B, 0x0A};
    EXPECT_EQ(memcmp(&b[4], header, sizeof header), 0);
    EXPECT_TRUE(got->checksumOk);
    // A packet of 64 bytes has 44 behind its header of 20. The checksum is the plain sum of all
    // bytes except its own four.
    uint32_t sum = 44u * 0x5A;  // the body, then the header from offset 4
    for (uint8_t v : header)
        sum += v;
    EXPECT_EQ(got->checksum, sum);
    EXPECT_EQ(NetNode.sequence, 0x01020305u);  // one number per packet built

    PacketHeader h;
    PacketHeaderRead(b.data(), &h);
    EXPECT_EQ(h.length, 64);
    EXPECT_EQ(h.sequence, 0x01020304u);
    EXPECT_EQ(h.flags, NET_FLAG_RECORD);
    EXPECT_EQ(h.time, 0x0A0B0C0Du);
    // Reading and writing must undo each other over all 20 bytes, the checksum included.
    uint8_t again[20];
    PacketHeaderWrite(again, &h);
    EXPECT_EQ(memcmp(again, b.data(), 20), 0);
}

TEST_F(NetPacket, A480BytePacketGoesOutAnd481IsRefused)
{
    NetPeer peer(NetPeerRole::Client);
    std::vector<uint8_t> big = OwnPacket(480, 0, 1);
    // 480 bytes is the largest packet allowed, so this one must arrive whole and the next size up
    // must not.
    EXPECT_EQ(NetXmitTo(&peer.Address(), NetMsgReset, big.data(), 480), 0);
    auto got = peer.Receive(1000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes.size(), 480u);
    EXPECT_TRUE(got->checksumOk);

    uint32_t errors = DebugInternalErrors();
    std::vector<uint8_t> over = OwnPacket(481, 0, 1);
    // The refused send returns 0 as well, so a caller can't tell from the result. The error count
    // and the log line are the signs of it.
    EXPECT_EQ(NetXmitTo(&peer.Address(), NetMsgReset, over.data(), 481), 0);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(Count(Log(), "ERROR: IPX message too big\n"), 1u);
    EXPECT_GE(DebugErrorLevel(), 2);
    EXPECT_FALSE(peer.Receive(100)) << "nothing of the refused packet reaches the wire";
}

TEST_F(NetPacket, ABroadcastIsNotStoredAndARelayIsStoredOncePerPlayer)
{
    NetPeer a(NetPeerRole::Client), b(NetPeerRole::Client), c(NetPeerRole::Client);
    // The own slot is in the table but never gets a copy, which is why four players make three
    // stored packets.
    SetSlot(0, 1, NetNode.own);  // this node, the host
    SetSlot(1, 2, a.Address());
    SetSlot(2, 3, b.Address());
    SetSlot(3, 4, c.Address());
    NetOwnSlotIndex = 0;

    std::vector<uint8_t> p = OwnPacket(52, NET_FLAG_RELIABLE | NET_FLAG_HOST);
    // The -1 leaves no player out. With a last argument of 0 nothing is stored, although the
    // packet has the reliable flag.
    NetXmitAll(-1, NetMsgStatus, p.data(), 52, 0);
    EXPECT_EQ(NetRetransmitSlotsUsed(), 0);

    // The three copies share this one sequence number, so a stored copy is told from the others by
    // its destination.
    uint32_t seq = NetLoad32(p.data() + 8);
    EXPECT_EQ(NetXmitAll(-1, NetMsgStatus, p.data(), 52, 1), 0);
    EXPECT_EQ(NetRetransmitSlotsUsed(), 3);
    for (NetPeer *peer : {&a, &b, &c}) {
        auto got = peer->Receive(1000);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->sequence, seq);
        bool stored = false;
        // Each player must have a stored copy of its own, as each acknowledges for itself and may
        // have to be sent to again.
        for (int i = 0; i < NetRetransmitSlotCount(); i++) {
            RetransmitSlot *s = NetRetransmitSlotAt(i);
            stored = stored || ((s->flags & RETRANSMIT_HAS_DEST) && NetAddrEqual(&s->destination, &peer->Address()));
        }
        EXPECT_TRUE(stored);
    }

    // The player the message came from does not get it back.
    NetRetransmitClear();
    std::vector<uint8_t> q = OwnPacket(52, NET_FLAG_RELIABLE);
    // The first argument is a player's id, not a slot index: 3 belongs to slot 2, which is b. That
    // leaves copies for a and c.
    NetXmitAll(3, NetMsgStatus, q.data(), 52, 1);
    EXPECT_EQ(NetRetransmitSlotsUsed(), 2);
    EXPECT_FALSE(b.Receive(100));
}

class NetEcho : public NetTest {
protected:
    NetPeer host{NetPeerRole::Host};
    void SetUp() override
    {
        NetTest::SetUp();
        NetNode.host = host.Address();
        NetFlowFlags.clientId = 7;
        NetJoinClient.entryProgress = 1;  // past its test: the test sample only gets its echo
    }
};

TEST_F(NetEcho, TheEchoIsTheAcknowledgedPacketsFirst140BytesWithATailOfZeros)
{
    std::vector<uint8_t> test = host.Sample(NetMsgTest, host.Address());
    // The index runs from 91 down to 84 and the values from 0xFB down to 0xF4, so none of the last
    // bytes is zero and a body cut short would show.
    for (size_t i = 92; i-- > 84;)
        test[i] = (uint8_t)(0xA0 + i);  // a body that ends at byte 92
    host.Finish(test);
    Deliver(host, test);

    auto echo = host.Receive(1000);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->bytes.size(), 140u);
    EXPECT_TRUE(echo->checksumOk);
    EXPECT_EQ(echo->flags, 0x6000);
    EXPECT_EQ(echo->id, NetMsgAck);
    EXPECT_EQ(echo->length, 140);
    EXPECT_EQ(echo->sequence, NetLoad32(&test[8]));
    // The client id is written into the echo at offset 116, behind the body of this packet, and
    // tells the host who acknowledges.
    EXPECT_EQ(echo->U32(116), 7u);
    // The comparison starts at 20 because the echo has a header of its own, with other flags, id
    // and length.
    EXPECT_EQ(memcmp(&echo->bytes[20], &test[20], 92 - 20), 0);
    // The packet has 92 bytes and the echo 140. The rest must be zero apart from the four bytes of
    // the id, so no leftover memory goes out.
    for (size_t i = 92; i < 140; i++) {
        if (i < 116 || i >= 120) {
            EXPECT_EQ(echo->bytes[i], 0) << "byte " << i;
        }
    }
    EXPECT_EQ(NetRetransmitSlotsUsed(), 0) << "an echo is never stored";
    EXPECT_NE(Log().find("AAcking 0x"), std::string::npos);
}

TEST_F(NetEcho, AnEchoFreesOnlyTheCopiesOfItsSequenceSentToItsSource)
{
    NetPeer other(NetPeerRole::Client), stranger(NetPeerRole::Client);
    SetSlot(0, 1, host.Address());
    SetSlot(1, 2, NetNode.own);
    SetSlot(2, 3, other.Address());
    // The own slot is in the middle here, so the send goes to slots 0 and 2 and leaves out 1.
    NetOwnSlotIndex = 1;
    std::vector<uint8_t> p = OwnPacket(100, NET_FLAG_RELIABLE | NET_FLAG_RECORD);
    NetXmitAll(-1, NetMsgEntityUpdate, p.data(), 100, 1);  // to the host and the other client
    std::vector<uint8_t> q = OwnPacket(100, NET_FLAG_RELIABLE | NET_FLAG_RECORD);
    NetXmitTo(&host.Address(), NetMsgEntityUpdate, q.data(), 100);  // another sequence
    // Two copies of the first packet and one of the second. The echo below may free just one of
    // the three.
    ASSERT_EQ(NetRetransmitSlotsUsed(), 3);
    auto toHost = host.Receive(1000);
    ASSERT_TRUE(toHost);

    Deliver(stranger, stranger.Echo(*toHost));
    EXPECT_EQ(NetRetransmitSlotsUsed(), 3) << "an echo from another address frees nothing";
    Deliver(host, host.Echo(*toHost));
    EXPECT_EQ(NetRetransmitSlotsUsed(), 2);
    for (int i = 0; i < NetRetransmitSlotCount(); i++) {
        RetransmitSlot *s = NetRetransmitSlotAt(i);
        if (s->flags & RETRANSMIT_IN_USE) {
            // What is left is the other client's copy of this sequence and the host's copy of the
            // next one, so both sequence and address have to match.
            EXPECT_FALSE(NetLoad32(s->packet + 8) == toHost->sequence && NetAddrEqual(&s->destination, &host.Address()));
        }
    }
    EXPECT_EQ(NetStats.acceptedById[NetMsgAck], 0u) << "echoes never reach the handler of id 1";
    // The result is 0 when a copy was freed and 1 when none matched. The echo has already freed
    // the host's copy, so the first call finds nothing and the second frees the other client's.
    EXPECT_EQ(NetReleaseBufferedBySeq(toHost->sequence, &host.Address()), 1);
    EXPECT_EQ(NetReleaseBufferedBySeq(toHost->sequence, &other.Address()), 0);
    EXPECT_EQ(NetRetransmitSlotsUsed(), 1);
}

class NetRetransmitPass : public NetTest {
protected:
    // One second of the fake clock: a whole-second step and a platform second.
    void Second()
    {
        // Both clocks have to move: the counter says how many seconds to take off the timers, and
        // the tick value lets the pass run at all.
        SimClock.secondCounters[NET_RETRANSMIT_SECOND_COUNTER]++;
        SimClock.tickNow += 1000;
        NetRetransmitTick();
    }
};

TEST_F(NetRetransmitPass, AnUnacknowledgedPacketGoesOutEveryThirdSecondUntilItsThirtiethTry)
{
    NetPeer peer(NetPeerRole::Host);
    SimClock.tickNow = 5000;
    NetRetransmitTick();  // the first pass runs at once and finds nothing
    std::vector<uint8_t> p = OwnPacket(96, NET_FLAG_RELIABLE, 3);
    NetXmitTo(&peer.Address(), NetMsgClientStartData, p.data(), 96);
    auto first = peer.Receive(1000);
    ASSERT_TRUE(first);

    // Within one platform second the pass does not run again, and without a whole-second
    // step a pass changes no timer.
    SimClock.tickNow += 999;
    // Five waiting steps would be enough for a resend, so finding them untouched shows that the
    // pass did not run after 999 milliseconds.
    SimClock.secondCounters[NET_RETRANSMIT_SECOND_COUNTER] = 5;
    NetRetransmitTick();
    EXPECT_EQ(SimClock.secondCounters[NET_RETRANSMIT_SECOND_COUNTER], 5);
    // Now the full 1000 milliseconds are over and the pass runs, but with no steps to count it
    // sends nothing.
    SimClock.secondCounters[NET_RETRANSMIT_SECOND_COUNTER] = 0;
    SimClock.tickNow += 1;
    NetRetransmitTick();
    EXPECT_FALSE(peer.Receive(50));

    int resends = 0;
    // The first send counts as the first try. Resends follow at seconds 3, 6 and so on up to 87,
    // which makes 29, and at second 90 the packet is given up instead of sent.
    for (int second = 1; second <= 90; second++) {
        Second();
        EXPECT_EQ(SimClock.secondCounters[NET_RETRANSMIT_SECOND_COUNTER], 0) << "the pass resets its steps";
        // Waits long only where a packet is due, which keeps 90 rounds short.
        auto again = peer.Receive(second % 3 == 0 ? 1000 : 5);
        if (second % 3 != 0 || second == 90) {
            EXPECT_FALSE(again) << "second " << second;
            continue;
        }
        ASSERT_TRUE(again) << "second " << second;
        // Even the time and the sequence number stay as they were, so the receiver can recognise a
        // repeat and the echo still matches the stored copy.
        EXPECT_EQ(again->bytes, first->bytes) << "sent again unchanged";
        resends++;
        EXPECT_EQ(NetRetransmitSlotsUsed(), 1);
    }
    EXPECT_EQ(resends, 29);
    EXPECT_EQ(NetRetransmitSlotsUsed(), 0);
    std::string log = Log();
    EXPECT_EQ(Count(log, "rexmit 0x9 "), 29u);
    EXPECT_EQ(Count(log, "abort 0x9 "), 1u);
    EXPECT_EQ(NetStats.dropped, 1u);
    EXPECT_TRUE(NetAddrEqual(&NetNode.lastResend, &peer.Address()));
}

TEST_F(NetRetransmitPass, AFullBufferLogsAndSendsThePacketOnce)
{
    NetPeer peer(NetPeerRole::Host);
    // Fills every slot. None of these is acknowledged, so no slot becomes free during the test.
    for (int i = 0; i < NET_RETRANSMIT_SLOTS; i++) {
        std::vector<uint8_t> p = OwnPacket(96, NET_FLAG_RELIABLE);
        NetXmitTo(&peer.Address(), NetMsgClientStartData, p.data(), 96);
    }
    EXPECT_EQ(NetRetransmitSlotsUsed(), NET_RETRANSMIT_SLOTS);
    EXPECT_EQ(Count(Log(), "MSG BUFFER FULL!"), 0u);
    std::vector<uint8_t> last = OwnPacket(96, NET_FLAG_RELIABLE);
    NetXmitTo(&peer.Address(), NetMsgClientStartData, last.data(), 96);
    EXPECT_EQ(Count(Log(), "MSG BUFFER FULL!\n"), 1u);
    EXPECT_GE(DebugErrorLevel(), 2);
    // The packet that found no slot went out as well; a full buffer costs it the resends, not the
    // first send.
    EXPECT_EQ(peer.ReceiveAll(100).size(), (size_t)NET_RETRANSMIT_SLOTS + 1);

    // It is never sent again.
    for (int s = 0; s < 3; s++) {
        // Calls the pass directly, without the wait of one platform second. Three steps bring each
        // stored packet to its first resend.
        SimClock.secondCounters[NET_RETRANSMIT_SECOND_COUNTER] = 1;
        NetRetransmit();
    }
    std::vector<NetPeerPacket> resent = peer.ReceiveAll(100);
    EXPECT_EQ(resent.size(), (size_t)NET_RETRANSMIT_SLOTS);
    for (const NetPeerPacket &r : resent)
        EXPECT_NE(r.sequence, NetLoad32(&last[8]));
}

TEST_F(NetPacket, ANewHighestCountOfSixteenOrMoreInOneFrameIsWarnedOnce)
{
    NetPeer peer(NetPeerRole::Host);
    // A frame is one call of NetReceiveAll. The pause lets the packets queue up first, or they
    // would spread over several calls and the count would be lower.
    auto frame = [&](int n) {
        for (int i = 0; i < n; i++)
            ASSERT_TRUE(peer.Send(SystemAddress(), peer.Sample(NetMsgGameAnnounce, peer.Address())));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // all of them queued
        uint32_t before = NetStats.received;
        NetReceiveAll();
        ASSERT_EQ(NetStats.received - before, (uint32_t)n);
    };
    // 15 stays under the limit and 16 warns. The second 16 is no new highest count and stays
    // quiet, and 17 warns again.
    frame(15);
    EXPECT_EQ(Count(Log(), "WARNING: # messages received in 1 frame"), 0u);
    frame(16);
    EXPECT_EQ(Count(Log(), "WARNING: # messages received in 1 frame = 16\n"), 1u);
    EXPECT_GE(DebugErrorLevel(), 4);
    frame(16);
    EXPECT_EQ(Count(Log(), "WARNING: # messages received in 1 frame"), 1u);
    frame(17);
    EXPECT_EQ(Count(Log(), "WARNING: # messages received in 1 frame = 17\n"), 1u);
    // All 64 messages were accepted, so the warning has no effect on what is processed.
    EXPECT_EQ(NetStats.acceptedById[NetMsgGameAnnounce], 15u + 16 + 16 + 17);
}

TEST_F(NetPacket, DuringPlaybackTheNetworkBringsOnlyTheHandShakeAndControlMessages)
{
    NetPeer host(NetPeerRole::Host);
    NetNode.host = host.Address();
    // The sender is a known player and the host, so status messages can't be turned away for
    // coming from a stranger.
    SetSlot(0, 1, host.Address());
    // A status or entity message from the network would mix with the one that playback supplies,
    // so both must stop before they are dispatched.
    NetFlowFlags.replayMode = 5;
    struct Case {
        uint8_t id;
        uint32_t dispatched;
    } cases[] = {{NetMsgStatus, 0}, {NetMsgEntityStates, 0}, {NetMsgJoinRequest, 1},
                 {NetMsgEntityIdQuery, 1}, {NetMsgAck, 1}, {NetMsgReset, 1}};
    for (const Case &c : cases) {
        Deliver(host, host.Sample(c.id, host.Address()));
        EXPECT_EQ(NetStats.acceptedById[c.id], c.dispatched) << (int)c.id;
    }
    uint32_t drops = 0;
    // The counters for all reasons are summed, so a message skipped during playback must not
    // appear under any of them.
    for (uint32_t d : NetEdgeDrops)
        drops += d;
    EXPECT_EQ(drops, 0u) << "the recording has them: they are not the edge's drops";
}

TEST(NetSequence, OrderHoldsAcrossTheWrap)
{
    // The order follows the distance between the numbers, not their size: from 0xFFFFFFF0 to 0x10
    // is 0x20 steps forward, so the large number comes first. Equal numbers are not before each
    // other.
    struct Case {
        uint32_t a, b;
        int before;
    } cases[] = {
        {4096, 4097, 1},       {4097, 4096, 0},       {5, 5, 0},
        {0xFFFFFFFFu, 0, 1},   {0, 0xFFFFFFFFu, 0},   {0xFFFFFFF0u, 0x10, 1},
        {0x10, 0xFFFFFFF0u, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NetSeqBefore(c.a, c.b), c.before) << std::hex << c.a << " " << c.b;
}
