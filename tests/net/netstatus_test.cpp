// Periodic tasks and status: the slot chunks' intervals and a client's mirror, the host-silence
// rule, the pause and resume messages from the status service to a client, the announcement
// pass and its time limit, the periodic pass's alternation, and the receive rules of 23/4100,
// 24 and 25.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/simconfig.h"
#include "mission/mission.h"
#include "mission/misnobj.h"
#include "net/netchat.h"
#include "net/netentity.h"
#include "net/netjoin.h"
#include "net/netstatus.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/net/net_fixture.h"

// Each test plays one node, host or client, inside this process, while NetPeer objects stand for
// the machines at the other end. HostWithPlayers or ClientOf puts the node in its role, the static
// builders make the datagrams a peer sends, and Deliver hands them to the node. The services run
// on globals, so SetUp brings these to a known state and TearDown puts back or clears what it
// touched. Time moves only where a test writes a SimClock field.
class NetStatusTest : public NetTest {
protected:
    // The fixture owns the memory ObjectTableBase points at from SetUp to TearDown, so the vector
    // must not be resized during a test.
    std::vector<uint8_t> table = std::vector<uint8_t>((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    NetGameData savedGame{};
    uint8_t savedBits = 0;
    int32_t savedKeep = 0;

    void SetUp() override
    {
        NetTest::SetUp();
        savedGame = g_netGameData;
        savedBits = FlightBits;
        savedKeep = g_simConfig.keepClientIfNoServer;
        ObjectTableBase = table.data();
        memset(&g_netGameData, 0, sizeof g_netGameData);
        // This has to come after the memset, which would leave the field at 0.
        g_netGameData.maxDeaths = -1;
        NetEntityTablesReset();
        StaticObjectListClear();
        NetStatusReset();
        NetLinkState = 0;
        SimPaused = 0;
        FlightBits = FLIGHT_BIT_RUNNING;
        NetNextAnnounceMs = 0;
        // The same id HostWithPlayers gives the host's own player and the entry status messages
        // name, so a client recognises them as the host's.
        NetHostEntityId = 1;
    }
    void TearDown() override
    {
        NetEntityTablesReset();
        NetStatusReset();
        // The pointer is cleared here because the vector behind it dies with the fixture.
        ObjectTableBase = nullptr;
        g_netGameData = savedGame;
        FlightBits = savedBits;
        g_simConfig.keepClientIfNoServer = savedKeep;
        NetLinkState = 0;
        SimPaused = 0;
        NetHostEntityId = -1;
        NetTest::TearDown();
    }

    // A host with `used` players: its own slot 0 (entity 1) and players on entities 2 and on,
    // the first at `firstPeer`, the others at addresses nobody listens on. Each slot's bytes
    // carry a pattern of its own.
    void HostWithPlayers(int used, const NetAddress &firstPeer)
    {
        // The reset lets a test call this again for its next case: entity ids start over at 1 and
        // slot numbers at 0.
        NetEntityTablesReset();
        NetFlowFlags.hosting = 1;
        NetFlowFlags.networkGame = 1;
        NetNode.host = NetNode.own;
        NetOwnSlotIndex = 0;
        for (int i = 0; i < used; i++) {
            // Slot 2 gets port 11, slot 3 port 12 and so on, which keeps the addresses distinct.
            NetAddress a = i == 0 ? NetNode.own : i == 1 ? firstPeer : NetPeerAddress("127.0.0.1", (uint16_t)(9 + i));
            int entry = NetEntityAllocate(0, &a, "Player");
            // A failed ASSERT leaves only this helper, not the test that called it, so the test
            // would go on with fewer players.
            ASSERT_EQ(NetClientSlotAllocate(NetEntityIndexAt(entry)->id, i, &a, "Player"), i);
            if (i == 0)
                NetEntityOwnLocal(entry, SimObjectSlot(0));
            // Slot 2, for example, gets 12 kills, setup words from 2000 up and 'c' as the sixth
            // letter of its name. Bytes mirrored into the wrong slot therefore show up in a
            // memcmp. The i % 6 keeps the second index of pairs within 0 to 5 for high slot
            // numbers.
            ClientSlot &s = NetClientSlots[i];
            s.kills = (int16_t)(10 + i);
            for (int k = 0; k < NET_CLIENT_SLOTS; k++)
                s.pairs[k][i % 6] = (int16_t)(k + i);
            for (int k = 0; k < SETUP_WORDS; k++)
                s.setup[k] = 1000 * i + k;
            s.name[5] = (char)('a' + i);
        }
    }
    // The slot-chunk service at simulation time `ms`.
    static void ChunkServiceAt(int32_t ms)
    {
        // The chunk service goes by simTimeMs. The other services tested here are driven through
        // elapsedMs, tickNow or realSeconds, so setting this field alone does not move them.
        SimClock.simTimeMs = ms;
        NetHostFrameService();
    }
    // Keeps the packets of one message id in arrival order, so a test of one message is not
    // disturbed by others the same pass may send.
    static std::vector<NetPeerPacket> Of(const std::vector<NetPeerPacket> &all, uint8_t id)
    {
        std::vector<NetPeerPacket> out;
        for (const NetPeerPacket &p : all)
            if (p.id == id)
                out.push_back(p);
        return out;
    }
    // A client of `host` in a flight of a network game.
    void ClientOf(const NetAddress &host)
    {
        // A test may turn a host into a client halfway, so hosting is cleared explicitly. Slots
        // and entities stay as they were, which the mirror tests rely on.
        NetFlowFlags.hosting = 0;
        NetFlowFlags.client = 1;
        NetFlowFlags.networkGame = 1;
        NetNode.host = host;
    }
    // The host address in the body is a parameter apart from the sender, so a stranger can send a
    // message that names the real host. Finish comes last, after all fields are written.
    static std::vector<uint8_t> EntryStatus(NetPeer &from, const NetAddress &host, int32_t id, uint8_t code, uint16_t flags)
    {
        auto p = from.Build(NetMsgEntryStatus, 57, flags);
        NetPeer::PutAddr(p, MSG_ENTRY_HOST_ADDR, host);
        NetPeer::Put32(p, MSG_ENTRY_ENTITY_ID, (uint32_t)id);
        NetPeer::Put8(p, MSG_ENTRY_CODE, code);
        from.Finish(p);
        return p;
    }
    static std::vector<uint8_t> Status(NetPeer &from, uint16_t flags)
    {
        auto p = from.Build(NetMsgStatus, 52, flags);
        NetPeer::PutAddr(p, MSG_STATUS_SENDER_ADDR, from.Address());
        from.Finish(p);
        return p;
    }
    static std::vector<uint8_t> Chunk(NetPeer &from, int32_t id, uint16_t index, uint32_t size, uint8_t fill)
    {
        // The datagram has 480 bytes whatever `size` says, and all of its data area carries
        // `fill`. The size field can thus claim more than was sent.
        auto p = from.Build(NetMsgReset, 480, 0);
        NetPeer::Put32(p, MSG_RESET_ENTITY_ID, (uint32_t)id);
        NetPeer::Put32(p, MSG_RESET_SUBKIND, RESET_SUB_CHUNK);
        NetPeer::Put16(p, MSG_RESET_BLOCK_INDEX, index);
        NetPeer::Put32(p, MSG_RESET_BLOCK_SIZE, size);
        std::fill(p.begin() + MSG_RESET_DATA, p.end(), fill);
        from.Finish(p);
        return p;
    }
};

// ---- Slot chunks -------------------------------------------------------------------------------

TEST_F(NetStatusTest, SlotChunksGoOutEvery30SecondsOverTheUsedSlotsAndNoneForAHostAlone)
{
    // The interval is 30000 ms divided by the used slots: 2 give 15000, 5 give 6000. One chunk
    // goes out per interval and a slot takes two, so a full round lasts 60000 ms.
    struct Case {
        int used;
        int32_t interval;  // 0: no chunk at all
    } cases[] = {{1, 0}, {2, 15000}, {5, 6000}, {NET_CLIENT_SLOTS, 1500}};
    for (const Case &c : cases) {
        NetPeer peer(NetPeerRole::Client);
        HostWithPlayers(c.used, peer.Address());
        NetStatusReset();
        NetStats.sent = 0;
        int32_t t = 1000;
        // One full round of two chunks per slot, plus one to show the wrap. With 5 slots that is
        // 11 chunks, and the last, k = 10, is slot (10 / 2) % 5 = 0 with block index 0 again.
        for (int run = 0; run < 2 * c.used + 1; run++) {
            ChunkServiceAt(t);
            if (c.interval == 0)
                break;
            EXPECT_EQ(NetStatus.chunkInterval, c.interval) << c.used;
            EXPECT_EQ(NetStatus.chunksSent, (uint32_t)run + 1) << c.used;
            // One millisecond short of the interval nothing may go out; the next turn of the loop,
            // at exactly the interval, must send.
            ChunkServiceAt(t + c.interval - 1);  // not yet
            EXPECT_EQ(NetStatus.chunksSent, (uint32_t)run + 1) << c.used;
            t += c.interval;
        }
        if (c.interval == 0) {
            // Two minutes would hold several 30-second intervals, so a count of 0 means no sending
            // at all and not merely a long wait.
            for (int32_t ms = 0; ms < 120000; ms += 500)
                ChunkServiceAt(ms);
            EXPECT_EQ(NetStatus.chunksSent, 0u);
            continue;
        }
        // Chunk 0, then 1, of each used slot in turn; then the round starts again.
        auto chunks = Of(peer.ReceiveAll(100), NetMsgReset);
        ASSERT_EQ(chunks.size(), (size_t)(2 * c.used + 1)) << c.used;
        for (size_t k = 0; k < chunks.size(); k++) {
            int slot = (int)(k / 2) % c.used;
            EXPECT_EQ(chunks[k].U32(MSG_RESET_SUBKIND), RESET_SUB_CHUNK);
            EXPECT_EQ((int32_t)chunks[k].U32(MSG_RESET_ENTITY_ID), NetClientSlots[slot].entityId) << k;
            EXPECT_EQ(chunks[k].U16(MSG_RESET_BLOCK_INDEX), k % 2) << k;
            // The second chunk is the shorter rest of the mirrored bytes: 336 + 44 = 380 in all.
            EXPECT_EQ(chunks[k].U32(MSG_RESET_BLOCK_SIZE), k % 2 ? 44u : 336u);
            EXPECT_EQ(chunks[k].flags, 0) << "not reliable";
        }
    }
}

// The same process plays both sides in turn: first the host that produces the chunks, then the
// client that takes them, with a copy of the table kept as the reference.
TEST_F(NetStatusTest, AClientsMirrorOfTheSlotsConvergesToTheHostsTable)
{
    NetPeer host(NetPeerRole::Host);
    // The host's side, with this node's channel standing in for the host: its chunks to the
    // peer are the ones the peer then sends this node as the host.
    HostWithPlayers(4, host.Address());
    ClientSlot hostTable[NET_CLIENT_SLOTS];
    memcpy(hostTable, NetClientSlots, sizeof hostTable);
    // Four players make the interval 30000 / 4 = 7500 ms, so eight calls yield both chunks of all
    // four slots, exactly one round.
    for (int run = 0; run < 8; run++)
        ChunkServiceAt(1000 + run * 7500);
    auto chunks = Of(host.ReceiveAll(100), NetMsgReset);
    ASSERT_EQ(chunks.size(), 8u);

    // The client's side: the same players, their mirrored bytes blank.
    ClientOf(host.Address());
    // Only the mirrored range is blanked. The bytes outside it stay equal to the host's, so the
    // whole-slot comparison below can succeed.
    for (ClientSlot &s : NetClientSlots)
        memset(reinterpret_cast<uint8_t *>(&s) + NET_SLOT_MIRROR_FROM, 0, NET_SLOT_MIRROR_BYTES);
    for (const NetPeerPacket &p : chunks)
        Deliver(host, p.bytes);
    for (int i = 0; i < NET_CLIENT_SLOTS; i++)
        EXPECT_EQ(memcmp(&NetClientSlots[i], &hostTable[i], sizeof hostTable[i]), 0) << "slot " << i;
    // One warning per chunk, since the slots' patterns make each of the eight differ from the
    // blanked mirror.
    EXPECT_EQ(Count(Log(), "Warning: player stat discrepancy: Id = "), 8u);
    EXPECT_EQ(NetStatus.chunksTaken, 8u);
    // A chunk that agrees with the mirror changes nothing and says nothing.
    Deliver(host, chunks[3].bytes);
    EXPECT_EQ(Count(Log(), "Warning: player stat discrepancy: Id = "), 8u);
    // An entity no slot holds.
    Deliver(host, Chunk(host, 77, 0, 336, 5));
    EXPECT_EQ(Count(Log(), "WARNING: No player stat entity"), 1u);
}

TEST_F(NetStatusTest, AChunkOutsideTheSlotOrFromAnotherAddressIsDroppedAndChangesNothing)
{
    // Both peers have the host role, so only the address tells the stranger from the host.
    NetPeer host(NetPeerRole::Host), stranger(NetPeerRole::Host, "127.0.0.3");
    HostWithPlayers(3, host.Address());
    ClientOf(host.Address());
    ClientSlot before[NET_CLIENT_SLOTS];
    memcpy(before, NetClientSlots, sizeof before);
    // Each row breaks one rule. Index 0xFFFF comes with size 1, so a check of the size alone would
    // let it pass. Chunk 1 starts at byte 360 of the slot, so 44 bytes just fit and 45 are one too
    // many. 0x7FFFFFF0 lies so near the largest signed 32-bit value that adding an offset of 16 or
    // more as an int would overflow.
    struct Case {
        const char *what;
        NetPeer *from;
        uint16_t index;
        uint32_t size;
    } cases[] = {
        {"index 2", &host, 2, 10},
        {"index 0xFFFF", &host, 0xFFFF, 1},
        {"size 400", &host, 0, 400},
        {"chunk 1 past the slot", &host, 1, 45},
        {"size past the datagram", &host, 0, 0x7FFFFFF0},
        {"from another address", &stranger, 0, 336},
    };
    for (const Case &c : cases) {
        Deliver(*c.from, Chunk(*c.from, 2, c.index, c.size, 0xEE));
        EXPECT_EQ(memcmp(NetClientSlots, before, sizeof before), 0) << c.what;
    }
    // Straight to the handler, a datagram shorter than its size claims.
    auto p = Chunk(host, 2, 0, 200, 0xEE);
    // The buffer really holds 480 bytes and only the stated length is 300. A handler without the
    // length check would then alter a slot, which the memcmp reports, and not read past the
    // buffer.
    NetInPacket in{p.data(), 300, host.Address(), 0};
    EXPECT_EQ(NetRecvSlotChunk(&in), 0);
    NetInPacket fromStranger{p.data(), (int)p.size(), stranger.Address(), 0};
    EXPECT_EQ(NetRecvReset(&fromStranger), 0);
    EXPECT_EQ(memcmp(NetClientSlots, before, sizeof before), 0);
    EXPECT_EQ(Count(Log(), "Warning: player stat discrepancy"), 0u);
    // The largest chunk that fits is taken.
    Deliver(host, Chunk(host, 2, 1, 44, 0xEE));
    // Entity 2 sits in slot 1. Bytes 360 and 403 are the first and last of the 44 taken, and 359
    // is the last byte before them.
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&NetClientSlots[1]);
    EXPECT_EQ(bytes[360], 0xEE);
    EXPECT_EQ(bytes[403], 0xEE);
    EXPECT_EQ(bytes[359], reinterpret_cast<const uint8_t *>(&before[1])[359]);
    EXPECT_EQ(memcmp(&NetClientSlots[2], &before[2], sizeof before[2]), 0) << "the next slot untouched";
}

// ---- Host silence ------------------------------------------------------------------------------

TEST_F(NetStatusTest, AClientThatHearsNothingFromItsHostFor8SecondsDuringAFlightSetsTheHostGone)
{
    // The flag keepClientIfNoServer switches the rule off: with 1 the link state stays 0 even
    // after the deadline has passed.
    for (int keep : {0, 1}) {
        NetPeer host(NetPeerRole::Host);
        ClientOf(host.Address());
        NetLinkState = 0;
        NetHostSilenceDeadline = 0;
        g_simConfig.keepClientIfNoServer = keep;
        SimClock.elapsedMs = 1000;
        NetPeriodicTasks();
        EXPECT_EQ(NetLinkState, 0) << "no deadline before the first packet";
        Deliver(host, Status(host, 0));
        // A packet from the host at 1000 moves the deadline to 1000 + 8000 = 9000. The comparison
        // is strict: 9000 itself still counts as in time, 9001 does not.
        EXPECT_EQ(NetHostSilenceDeadline, 9000);
        SimClock.elapsedMs = 9000;
        NetPeriodicTasks();
        EXPECT_EQ(NetLinkState, 0);
        // Outside a flight the rule waits.
        SimClock.elapsedMs = 9001;
        FlightBits = 0;
        NetPeriodicTasks();
        EXPECT_EQ(NetLinkState, 0);
        FlightBits = FLIGHT_BIT_RUNNING;
        NetPeriodicTasks();
        EXPECT_EQ(NetLinkState, keep ? 0 : 13) << keep;
    }
}

// ---- Pause and resume --------------------------------------------------------------------------

TEST_F(NetStatusTest, APauseOnTheHostReachesTheClientReliablyAndTheResumeClearsIt)
{
    NetPeer client(NetPeerRole::Client);
    HostWithPlayers(2, client.Address());
    // One frame of the host: the service compares the pause state with what it saw before, so
    // repeating a value sends nothing new.
    auto frame = [](int8_t paused) {
        SimPaused = paused;
        NetEntryStatusService();
    };
    // Held by the flow, then frozen, before the node ever ran: nothing.
    frame(-1);
    frame(1);
    frame(-1);
    EXPECT_TRUE(client.ReceiveAll(30).empty());
    frame(0);  // seen running: armed, still nothing
    frame(0);
    EXPECT_TRUE(client.ReceiveAll(30).empty());

    frame(1);  // Ctrl+P
    frame(1);
    auto got = client.ReceiveAll(50);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, NetMsgEntryStatus);
    // A change carries 0x4000 besides 0x8000 and is held in a retransmit slot. The repeated report
    // below has 0x8000 alone and takes no slot.
    EXPECT_EQ(got[0].flags, 0xC000);
    EXPECT_EQ(got[0].U8(MSG_ENTRY_CODE), ENTRY_CODE_PAUSE);
    EXPECT_EQ(got[0].U32(MSG_ENTRY_ENTITY_ID), 1u);
    EXPECT_EQ(NetRetransmitSlotsUsed(), 1) << "kept until acknowledged";
    // Emptying the slots here makes the later count of 0 speak for the periodic report alone.
    NetRetransmitClear();

    // The report every second repeats the state, unmarked as a change.
    SimClock.tickNow = 5000;
    NetStatus.nextStatusReport = 4000;
    NetPeriodicTasks();
    got = Of(client.ReceiveAll(50), NetMsgEntryStatus);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].flags, 0x8000);
    EXPECT_EQ(NetRetransmitSlotsUsed(), 0);

    frame(0);  // P
    got = client.ReceiveAll(50);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, NetMsgStatus);
    EXPECT_EQ(got[0].flags, 0xC000);
    NetRetransmitClear();
    // The report time is not set again: the pass at 5000 moved it on by a second, so at 6001 the
    // next report is due.
    SimClock.tickNow = 6001;
    NetPeriodicTasks();
    got = Of(client.ReceiveAll(50), NetMsgStatus);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].flags, 0x8000);

    // The client's side: the host's pause freezes it, its status ends the freeze.
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    SimPaused = 0;
    Deliver(host, EntryStatus(host, host.Address(), 1, ENTRY_CODE_PAUSE, 0xC000));
    EXPECT_EQ(SimPaused, 1);
    EXPECT_EQ(NetFlowFlags.entryStatus, 1);
    auto ack = host.ReceiveAll(50);
    ASSERT_FALSE(ack.empty());
    // Both bits must be set, hence the comparison with the mask; a mere nonzero test would also
    // pass with one of them.
    EXPECT_EQ(ack[0].flags & 0x6000, 0x6000) << "acknowledged";
    // This is the form of the periodic report, without 0x4000, so a client that missed the resume
    // itself is freed by the next report.
    Deliver(host, Status(host, 0x8000));
    EXPECT_EQ(SimPaused, 0);
    EXPECT_EQ(NetFlowFlags.entryStatus, 0);
}

TEST_F(NetStatusTest, StatusAndEntryStatusFromAnotherAddressChangeNothingAtAClient)
{
    NetPeer host(NetPeerRole::Host), stranger(NetPeerRole::Host, "127.0.0.3");
    ClientOf(host.Address());
    SimPaused = 0;
    // The body names the real host and its entity id, so the sender's address is the one thing
    // that gives the stranger away.
    Deliver(stranger, EntryStatus(stranger, host.Address(), 1, ENTRY_CODE_PAUSE, 0xC000));
    EXPECT_EQ(SimPaused, 0);
    // Another host's leaving notice removes its own games-list entry only.
    NetGameListReset();
    NetFlowFlags.networkGame = 1;
    NetKnownGames[0].state = NetKnownGames[1].state = KNOWN_GAME_LISTED;
    NetKnownGames[0].host = host.Address();
    NetKnownGames[1].host = stranger.Address();
    // The entry to free is found by the sender's address, not by the host address in the body,
    // which here names the first game.
    Deliver(stranger, EntryStatus(stranger, host.Address(), 1, ENTRY_CODE_LEAVING, 0));
    EXPECT_EQ(NetLinkState, 0);
    EXPECT_EQ(NetKnownGames[0].state, KNOWN_GAME_LISTED);
    EXPECT_EQ(NetKnownGames[1].state, KNOWN_GAME_FREE);
    // The host's pause stands against a stranger's resume; straight to the handlers too.
    Deliver(host, EntryStatus(host, host.Address(), 1, ENTRY_CODE_PAUSE, 0));
    ASSERT_EQ(SimPaused, 1);
    Deliver(stranger, Status(stranger, 0x8000));
    EXPECT_EQ(SimPaused, 1);
    auto s = Status(stranger, 0x8000);
    // Calling the handler directly goes around the delivery path, so the handler must refuse the
    // sender by itself.
    NetInPacket in{s.data(), (int)s.size(), stranger.Address(), 0};
    EXPECT_EQ(NetRecvStatus(&in), 0);
    EXPECT_EQ(SimPaused, 1);
    auto e = EntryStatus(stranger, host.Address(), 1, 5, 0);
    NetInPacket ein{e.data(), (int)e.size(), stranger.Address(), 0};
    EXPECT_EQ(NetRecvEntryStatus(&ein), 0);
    EXPECT_EQ(NetLinkState, 0);
    // From the host, an entity id other than the host's 1 is no entry result.
    Deliver(host, EntryStatus(host, host.Address(), 2, 5, 0));
    EXPECT_EQ(NetLinkState, 0);
    Deliver(host, EntryStatus(host, host.Address(), 1, ENTRY_CODE_LEAVING, 0));
    EXPECT_EQ(NetLinkState, 13);
}

TEST_F(NetStatusTest, AClientsLeavingNoticeRemovesItsAircraftAtTheHostAndOnlyItsOwn)
{
    NetPeer client(NetPeerRole::Client), other(NetPeerRole::Client, "127.0.0.3");
    HostWithPlayers(3, client.Address());
    // HostWithPlayers gave this slot an address without a listener. With the peer's address in it,
    // `other` is the player of entity 3 and also receives what the host sends its players.
    NetClientSlots[2].address = other.Address();
    // Another player's aircraft is not the sender's to remove.
    Deliver(other, EntryStatus(other, NetNode.own, 2, ENTRY_CODE_LEAVING, 0));
    EXPECT_GE(NetEntityIndexFind(2), 0);
    Deliver(client, EntryStatus(client, NetNode.own, 2, ENTRY_CODE_LEAVING, 0));
    EXPECT_EQ(NetEntityIndexFind(2), -1);
    auto removes = Of(other.ReceiveAll(50), NetMsgEntityRemove);
    // Exactly one removal arrives, so the refused request before it announced nothing.
    ASSERT_EQ(removes.size(), 1u);
    EXPECT_EQ(removes[0].U32(MSG_REMOVE_ID), 2u);
}

// ---- The announcement pass and the periodic pass ---------------------------------------------

TEST_F(NetStatusTest, TheAnnouncementPassRunsFrom7SecondsEvery2AndTheTimeLimitEndsTheGame)
{
    // The time limit ends the game for conditions 1 and 3, which have the lowest bit set, and not
    // for 0 and 2.
    struct Case {
        uint8_t endCondition;
        int8_t link;
    } cases[] = {{0, 0}, {1, 14}, {2, 0}, {3, 14}};
    for (const Case &c : cases) {
        NetPeer peer(NetPeerRole::Client);
        HostWithPlayers(2, peer.Address());
        g_netGameData.endCondition = c.endCondition;
        NetLinkState = 0;
        SimClock.elapsedMs = 3000;
        SimClock.realSeconds = 100;
        NetTimeLimitEnd = 130;
        NetNextAnnounceMs = 3000 + 7000;  // as the host's start sets it
        std::vector<int64_t> passes;
        for (int64_t ms = 3000; ms <= 16000; ms += 100) {
            SimClock.elapsedMs = (uint64_t)ms;
            int64_t before = NetNextAnnounceMs;
            NetHostAnnounceTick();
            // A pass is recognised by its moving the next announcement time; a tick that is not
            // yet due leaves that alone.
            if (NetNextAnnounceMs != before)
                passes.push_back(ms);
        }
        EXPECT_EQ(passes, (std::vector<int64_t>{10000, 12000, 14000, 16000}));
        EXPECT_EQ(NetLinkState, 0) << "the limit lies ahead";
        SimClock.realSeconds = 131;
        // The previous pass was at 16000, so at 18000 the tick falls on a due pass, now with
        // realSeconds 131 beyond the limit of 130.
        SimClock.elapsedMs = 18000;
        NetHostAnnounceTick();
        EXPECT_EQ(NetLinkState, c.link) << (int)c.endCondition;
    }
}

TEST_F(NetStatusTest, ThePeriodicPassAlternatesAPlayersStatisticsAndObjectStateAndWhilePausedSendsOnlyTheTable)
{
    NetPeer client(NetPeerRole::Client);
    HostWithPlayers(2, client.Address());
    NetEntityRecordById(1)->player = 1;
    // Reading drains the peer's socket, so each call counts the tables that arrived since the last
    // one.
    auto statsTables = [&] { return Of(client.ReceiveAll(30), NetMsgStatsTable).size(); };
    NetPeriodicChecks();  // the object state
    EXPECT_TRUE(NetEntityFlagsOf(1) & NET_ENTITY_PASS_TOGGLE);
    EXPECT_EQ(statsTables(), 0u);
    NetPeriodicChecks();  // back to the start of the index: the table
    EXPECT_FALSE(NetEntityFlagsOf(1) & NET_ENTITY_PASS_TOGGLE);
    EXPECT_EQ(statsTables(), 1u);
    SimPaused = 1;
    NetPeriodicChecks();
    NetPeriodicChecks();
    // The toggle is clear, so object state would be next. Paused, that step is skipped and the
    // toggle stays clear, which is why no table follows either.
    EXPECT_FALSE(NetEntityFlagsOf(1) & NET_ENTITY_PASS_TOGGLE) << "no object state while paused";
    EXPECT_EQ(statsTables(), 0u);
    // Setting the toggle by hand makes the table the next step. It goes out despite the pause and
    // clears the toggle, so the two passes yield one table, not two.
    NetEntityFlagsChange(1, NET_ENTITY_PASS_TOGGLE, 0);
    NetPeriodicChecks();
    NetPeriodicChecks();
    EXPECT_EQ(statsTables(), 1u);
}

// ---- The reset ----------------------------------------------------------------------------------

TEST_F(NetStatusTest, TheGameResetLeavesNoGameNoHostNoEntitiesAndAFreshNameField)
{
    NetPeer client(NetPeerRole::Client);
    HostWithPlayers(3, client.Address());
    // Set along with hosting, a mix of roles, so the reset has to clear both flags.
    NetFlowFlags.client = 1;
    NetStats.sent = 40;
    NetHostSilenceDeadline = 5000;
    NetStatus.armed = 1;
    NetStatus.chunkCursor = 2;
    snprintf(NetNameEntryField, sizeof NetNameEntryField, "Kilo");
    NetGameReset();
    EXPECT_EQ(NetFlowFlags.hosting, 0);
    EXPECT_EQ(NetFlowFlags.client, 0);
    EXPECT_EQ(NetFlowFlags.networkGame, 0);
    const NetAddress none{};
    EXPECT_EQ(memcmp(&NetNode.host, &none, sizeof none), 0);
    EXPECT_EQ(NetEntityCount(), 0);
    EXPECT_EQ(NetCountClients(), 0);
    EXPECT_EQ(NetStats.sent, 0u);
    EXPECT_EQ(NetHostSilenceDeadline, 0);
    EXPECT_EQ(NetStatus.armed, 0);
    EXPECT_EQ(NetStatus.chunkCursor, 0);
    // The length is passed explicitly because the field is underscores to its last byte, with no
    // terminator to stop at.
    EXPECT_EQ(std::string(NetNameEntryField, sizeof NetNameEntryField), std::string(NET_NAME_FIELD_BYTES, '_'));
    // The name the field then gives an entity is empty.
    char name[40];
    NetNameFieldTake(name, (int)sizeof name);
    EXPECT_STREQ(name, "");
}
