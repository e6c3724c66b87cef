// The join hand-shake in both roles against the test peer, and the hand-shake's hardening:
// unproven sources get one small unstored answer, proofs and block tags are checked, and a
// client takes only blocks that fit the image its host announced.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/netgamedata.h"
#include "mission/missionimage.h"
#include "net/netjoin.h"
#include "tests/net/net_fixture.h"
#include "mission/misnobj.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "world/worlddata.h"

namespace {

// The host's mission image: a header, a script list naming ids 1 and 2 and, when asked, a
// second part behind the first 600 bytes.
std::vector<uint8_t> HostImage(uint32_t size, int32_t secondPart = 0)
{
    std::vector<uint8_t> img(size, 0);
    // The pattern repeats only every 256 bytes, so a block of 336 copied from a wrong block's
    // offset differs from the right one: byte 336 is 48 higher than byte 0 would be under the same
    // rule.
    for (uint32_t i = MHDR_BYTES; i < size; i++)
        img[i] = (uint8_t)(i * 7);
    auto put32 = [&](uint32_t at, uint32_t v) { memcpy(&img[at], &v, 4); };
    // Zero here means that the image has no second part, which makes the host refuse kind 3 for
    // it.
    put32(MHDR_SECOND_PART, (uint32_t)secondPart);
    put32(MHDR_SCRIPT_LIST, MHDR_BYTES);
    // Each list entry takes 8 bytes, an id and a zero word, and an id of 0xFFFFFFFF ends the list.
    put32(MHDR_BYTES, 1);
    put32(MHDR_BYTES + 4, 0);
    put32(MHDR_BYTES + 8, 2);
    put32(MHDR_BYTES + 12, 0);
    put32(MHDR_BYTES + 16, 0xFFFFFFFFu);
    return img;
}

}  // namespace

// Puts the node into either role by setting globals, and builds the packets of the opposite role
// with a test peer. Each test drives the exchange one packet at a time: deliver one, then read
// what the node sent back.
class NetJoinTest : public NetTest {
protected:
    WorldDataFilesRec savedFiles{};
    NetGameData savedData{};

    void SetUp() override
    {
        NetTest::SetUp();
        savedFiles = WorldDataFiles;
        savedData = g_netGameData;
        // The pointer is cleared but not freed, because savedFiles still holds it. From here on, a
        // non-null pointer means a buffer made during the test.
        WorldDataFiles.missionData = nullptr;
        WorldDataFiles.missionDataSize = 0;
        memset(&NetJoinClient, 0, sizeof NetJoinClient);
        memset(NetNameEntryField, 0, sizeof NetNameEntryField);
        memset(&g_netGameData, 0, sizeof g_netGameData);
        NetLinkState = 0;
    }
    void TearDown() override
    {
        // The test's buffer must go before the saved record returns; the other way round, it would
        // leak and the saved buffer would be freed instead.
        if (WorldDataFiles.missionData)
            MemFree(WorldDataFiles.missionData);
        WorldDataFiles = savedFiles;
        g_netGameData = savedData;
        NetTest::TearDown();
    }

    // The loaded image (the host's, or the one a client holds so far).
    void LoadImage(const std::vector<uint8_t> &img)
    {
        if (WorldDataFiles.missionData)
            MemFree(WorldDataFiles.missionData);
        // The buffer comes from MemAlloc because it is released with MemFree. The 16 spare bytes
        // are not part of missionDataSize or missionDataEnd.
        WorldDataFiles.missionData = static_cast<uint8_t *>(MemAlloc(img.size() + 16));
        memcpy(WorldDataFiles.missionData, img.data(), img.size());
        WorldDataFiles.missionDataSize = (int32_t)img.size();
        WorldDataFiles.missionDataEnd = WorldDataFiles.missionData + img.size();
    }

    void BecomeHost()
    {
        NetFlowFlags.hosting = 1;
        NetJoinHostBegin();
        NetNode.gameId = 0;
        // A host is its own host, so this takes the node's own address where BecomeClientOf puts
        // the peer's.
        NetNode.host = NetNode.own;
    }
    void BecomeClientOf(const NetPeer &host)
    {
        NetFlowFlags.hosting = 0;
        NetNode.gameId = 0;
        NetNode.host = host.Address();
    }

    // Hands a packet to the dispatcher as if it came from `source` (a spoofed address).
    static void DispatchFrom(const NetAddress &source, std::vector<uint8_t> bytes)
    {
        // Byte 15 of the header is the message id. The call skips the socket, so the source can be
        // an address that no peer owns.
        NetDispatch(bytes[15], bytes.data(), (int)bytes.size(), &source, 0);
    }

    // Packets the peer got, of one id.
    static std::vector<NetPeerPacket> OfId(const std::vector<NetPeerPacket> &all, uint8_t id)
    {
        std::vector<NetPeerPacket> out;
        for (const auto &p : all)
            if (p.id == id)
                out.push_back(p);
        return out;
    }

    // What the node sent other than the acknowledgement echoes of the peer's reliable packets.
    static std::vector<NetPeerPacket> Answers(const std::vector<NetPeerPacket> &all)
    {
        std::vector<NetPeerPacket> out;
        // An echo has both bits of 0x6000 set. A packet with 0x4000 alone is a message of its own
        // and stays in the result.
        for (const auto &p : all)
            if ((p.flags & 0x6000) != 0x6000)
                out.push_back(p);
        return out;
    }

    // The peer as a client: a join request, and the sub-kind-2 acknowledgement that proves it
    // (sent with the test's base as its sequence number). The reset it gets back.
    NetPeerPacket ProveClient(NetPeer &client)
    {
        // The request alone earns just a test, never a reset. The reset comes after the node has
        // seen the test's base come back from the same address.
        Deliver(client, client.Sample(NetMsgJoinRequest, NetNode.own));
        auto tests = OfId(client.ReceiveAll(30), NetMsgTest);
        EXPECT_EQ(tests.size(), 1u);
        // A failed EXPECT doesn't leave the function, so the empty list has to return here before
        // its first element is read.
        if (tests.empty())
            return {};
        client.sequence = tests[0].U32(MSG_TEST_SEQUENCE_BASE);
        Deliver(client, client.Sample(NetMsgAck, NetNode.own));
        auto resets = OfId(client.ReceiveAll(30), NetMsgReset);
        EXPECT_EQ(resets.size(), 1u);
        return resets.empty() ? NetPeerPacket{} : resets[0];
    }

    // The kind, index, tag and total are all free to choose, so the same helper builds both the
    // honest acknowledgement and the forged ones.
    std::vector<uint8_t> BlockAck(NetPeer &client, uint16_t kind, uint16_t index, uint32_t tag, uint32_t total)
    {
        auto p = client.Build(NetMsgAck, 140, 0x4000);
        NetPeer::PutAddr(p, MSG_ACK_SENDER_ADDR, client.Address());
        NetPeer::PutAddr(p, MSG_ACK_DEST_ADDR, NetNode.own);
        NetPeer::Put16(p, MSG_ACK_SUBKIND, ACK_SUB_BLOCK);
        NetPeer::Put16(p, MSG_ACK_BLOCK_KIND, kind);
        NetPeer::Put16(p, MSG_ACK_BLOCK_INDEX, index);
        NetPeer::Put32(p, MSG_ACK_BLOCK_SOURCE, tag);
        NetPeer::Put32(p, MSG_ACK_TOTAL_SIZE, total);
        // Finish has to come after the last field is written, since the checksum covers the body
        // too.
        client.Finish(p);
        return p;
    }
    std::vector<uint8_t> ResetAck(NetPeer &client)
    {
        // The sample is an acknowledgement of the test; changing its sub-kind and finishing it
        // again turns it into the one for the reset.
        auto p = client.Sample(NetMsgAck, NetNode.own);
        NetPeer::Put16(p, MSG_ACK_SUBKIND, ACK_SUB_RESET);
        client.Finish(p);
        return p;
    }

    // Host-side packets of the peer as the host of this (client) node.
    std::vector<uint8_t> Test(NetPeer &host, uint32_t base, uint8_t version = 5)
    {
        auto p = host.Build(NetMsgTest, 92, 0x4000);
        NetPeer::PutAddr(p, MSG_TEST_CLIENT_ADDR, SystemAddress());
        NetPeer::PutAddr(p, MSG_TEST_HOST_ADDR, host.Address());
        NetPeer::Put32(p, MSG_TEST_PROTOCOL, 5);
        NetPeer::Put32(p, MSG_TEST_SEQUENCE_BASE, base);
        host.Finish(p);
        // The version is overwritten after Finish, so the checksum at offset 0 must be computed
        // again. Otherwise the packet would be refused for its checksum and the version check
        // would never be reached.
        p[6] = version;
        NetPeer::Put32(p, 0, NetPeer::Checksum(p.data(), p.size()));
        return p;
    }
    std::vector<uint8_t> Reset(NetPeer &host, uint32_t imageSize)
    {
        auto p = host.Sample(NetMsgReset, host.Address());
        // In a reset this field carries the size of the whole image; in a block packet the same
        // field carries the bytes of that block.
        NetPeer::Put32(p, MSG_RESET_BLOCK_SIZE, imageSize);
        host.Finish(p);
        return p;
    }
    std::vector<uint8_t> Block(NetPeer &host, uint16_t kind, uint16_t index, uint32_t size, uint32_t total,
                               uint8_t fill = 0x5A)
    {
        // 336 bytes is the full size of a block. The fill value marks the block, so a test can see
        // which one landed at an offset.
        uint8_t data[336];
        memset(data, fill, sizeof data);
        return host.ImageBlock(kind, index, size, total, data);
    }

    // Lines appear in the log in this order.
    void ExpectInOrder(const std::vector<std::string> &lines)
    {
        std::string log = Log();
        size_t at = 0;
        for (const std::string &l : lines) {
            // The search goes on behind the last hit, so other lines may lie between two expected
            // ones, and a text listed twice must appear twice.
            size_t found = log.find(l, at);
            ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << l << "\n" << log;
            at = found + l.size();
        }
    }
};

// ---- Host role -----------------------------------------------------------------------------

TEST_F(NetJoinTest, HostRunsTheHandshakeToAdmission)
{
    BecomeHost();
    LoadImage(HostImage(800));
    NetPeer client(NetPeerRole::Client);
    ASSERT_TRUE(client.Ok());

    // After this the host has accepted the client's address and announced an image of 800 bytes,
    // but no block is on its way yet.
    NetPeerPacket reset = ProveClient(client);
    EXPECT_EQ(reset.U32(MSG_RESET_SUBKIND), RESET_SUB_RESET);
    EXPECT_EQ(reset.U32(MSG_RESET_BLOCK_SIZE), 800u);

    // This acknowledgement releases block 0. From then on each block's acknowledgement releases
    // the next, so the client sets the pace.
    Deliver(client, ResetAck(client));
    // Blocks 0..2 of an 800-byte image, each answered by its acknowledgement.
    std::vector<uint8_t> got;
    // 800 bytes make blocks of 336, 336 and 128.
    for (int expect = 0; expect < 3; expect++) {
        auto blocks = OfId(client.ReceiveAll(30), NetMsgReset);
        ASSERT_EQ(blocks.size(), 1u) << "block " << expect;
        const NetPeerPacket &b = blocks[0];
        EXPECT_EQ(b.U16(MSG_RESET_BLOCK_INDEX), expect);
        EXPECT_EQ(b.U32(MSG_RESET_TOTAL_SIZE), 800u);
        // The tag depends on the client's address and on the kind, here 1, so the test can work
        // out the value the host must have sent.
        EXPECT_EQ(b.U32(MSG_RESET_BLOCK_SOURCE), NetJoinBlockTag(&client.Address(), 1));
        uint32_t n = b.U32(MSG_RESET_BLOCK_SIZE);
        got.insert(got.end(), b.bytes.begin() + MSG_RESET_DATA, b.bytes.begin() + MSG_RESET_DATA + n);
        // After index 2 the next block would start at byte 1008, past the 800 of the image, so
        // this last acknowledgement brings the start data instead of a block.
        Deliver(client, BlockAck(client, 1, (uint16_t)expect, b.U32(MSG_RESET_BLOCK_SOURCE), 800));
    }
    // The blocks joined in order give the image byte for byte, which also proves that the size of
    // each block was right.
    EXPECT_EQ(got, HostImage(800));
    auto start = OfId(client.ReceiveAll(30), NetMsgClientStartData);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].U32(MSG_START_VALUE), 1u);

    // The reply: no free start object, so the game is full (code 3).
    auto reply = client.Sample(NetMsgReset, NetNode.own);
    client.Finish(reply);
    Deliver(client, reply);
    auto entry = OfId(client.ReceiveAll(30), NetMsgEntryStatus);
    ASSERT_EQ(entry.size(), 1u);
    // Code 3 means that no place is free at all; the team test gets code 4 when just the client's
    // side has none.
    EXPECT_EQ(entry[0].U8(MSG_ENTRY_CODE), 3);
    ExpectInOrder({"join requested - ", "TEST client - ", "RESET client", "Allocating new player:  Peer",
                   "Failed allocating new player:  Peer", "client entry denied - GAME full:  Peer"});
}

TEST_F(NetJoinTest, TwoRequestsGetBasesInDifferentBlocks)
{
    BecomeHost();
    NetPeer client(NetPeerRole::Client);
    Deliver(client, client.Sample(NetMsgJoinRequest, NetNode.own));
    // Without the wait the second request would fall into the gap and get no test, as in the
    // spoofed request test.
    usleep(300 * 1000);  // past the per-source gap
    Deliver(client, client.Sample(NetMsgJoinRequest, NetNode.own));
    auto tests = OfId(client.ReceiveAll(30), NetMsgTest);
    ASSERT_EQ(tests.size(), 2u);
    uint32_t a = tests[0].U32(MSG_TEST_SEQUENCE_BASE), b = tests[1].U32(MSG_TEST_SEQUENCE_BASE);
    // Shifting by 12 gives the number of the 4096-wide block: 2 covers 8192 to 12287 and 3 covers
    // 12288 to 16383. The two bases therefore can't be equal, whatever their low bits are.
    EXPECT_EQ(a >> 12, 2u);  // 8192 and up
    EXPECT_EQ(b >> 12, 3u);
    EXPECT_EQ(tests[0].bytes.size(), 92u);
    EXPECT_TRUE(tests[0].flags & 0x4000);
}

TEST_F(NetJoinTest, LastBlockOfTheSecondPartSendsNoStartData)
{
    BecomeHost();
    LoadImage(HostImage(1000, 600));  // the second part: 400 bytes, blocks 0 and 1
    NetPeer client(NetPeerRole::Client);
    ProveClient(client);
    // Kind 3 has a tag of its own; the one for kind 1 would not be accepted here.
    uint32_t tag3 = NetJoinBlockTag(&client.Address(), 3);
    // The host never sent block 0 of this part. It judges the acknowledgement by its fields alone
    // and answers with the block after the index named.
    Deliver(client, BlockAck(client, 3, 0, tag3, 400));
    auto next = OfId(client.ReceiveAll(30), NetMsgReset);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].U16(MSG_RESET_BLOCK_INDEX), 1);
    // The second part holds 400 bytes, so 64 are left after the first 336. They start at byte 936
    // of the whole image.
    EXPECT_EQ(next[0].U32(MSG_RESET_BLOCK_SIZE), 64u);
    EXPECT_EQ(next[0].U8(MSG_RESET_DATA), HostImage(1000, 600)[600 + 336]);
    Deliver(client, BlockAck(client, 3, 1, tag3, 400));
    // Index 2 would start at byte 672, past the 400 of this part, so the transfer ends. Start data
    // follows the end of kind 1 only, or the client would be started a second time.
    EXPECT_TRUE(Answers(client.ReceiveAll(30)).empty());
}

// A block acknowledgement that does not name the host's own image for that source gets
// nothing: a wrong tag, kind or total, or an index whose next block lies past the image.
TEST_F(NetJoinTest, ForgedBlockAcknowledgementsGetNothing)
{
    BecomeHost();
    LoadImage(HostImage(800));
    NetPeer client(NetPeerRole::Client);
    // The client is proven first, so each refusal below comes from the one wrong field and not
    // from an unknown source.
    ProveClient(client);
    uint32_t tag = NetJoinBlockTag(&client.Address(), 1);
    // Kind 1, index 0, the right tag and a total of 800 would bring block 1, and the rows each
    // depart from that. In the last row the next block would start at byte 20160336, far past the
    // image.
    struct Case {
        const char *what;
        uint16_t kind, index;
        uint32_t tag, total;
    } cases[] = {
        {"tag", 1, 0, tag ^ 1, 800},
        {"tag of another source", 1, 0, NetJoinBlockTag(&NetNode.own, 1), 800},
        {"kind", 2, 0, tag, 800},
        {"kind 3 without a second part", 3, 0, NetJoinBlockTag(&client.Address(), 3), 800},
        {"total", 1, 0, tag, 801},
        {"index past the image", 1, 60000, tag, 800},
    };
    for (const Case &c : cases) {
        Deliver(client, BlockAck(client, c.kind, c.index, c.tag, c.total));
        // The echo of the acknowledgement itself still arrives, as the packet asked for one;
        // anything else would be an answer.
        for (const auto &p : client.ReceiveAll(30))
            EXPECT_EQ(p.flags & 0x6000, 0x6000) << c.what << ": got message " << (int)p.id;
    }
}

TEST_F(NetJoinTest, WrongBaseGetsNoReset)
{
    BecomeHost();
    LoadImage(HostImage(800));
    NetPeer client(NetPeerRole::Client);
    Deliver(client, client.Sample(NetMsgJoinRequest, NetNode.own));
    auto tests = OfId(client.ReceiveAll(200), NetMsgTest);
    ASSERT_EQ(tests.size(), 1u);
    // One value is off by one from the real base, and the other two are round numbers that a
    // client could try without having received the test.
    for (uint32_t wrong : {tests[0].U32(MSG_TEST_SEQUENCE_BASE) + 1, 8192u, 4096u}) {
        client.sequence = wrong;
        Deliver(client, client.Sample(NetMsgAck, NetNode.own));
        EXPECT_TRUE(OfId(client.ReceiveAll(20), NetMsgReset).empty()) << wrong;
    }
    // Nor do the later steps from a source that never proved itself.
    Deliver(client, ResetAck(client));
    // The tag is the right one for this address, so the missing proof is the reason left for
    // silence.
    Deliver(client, BlockAck(client, 1, 0, NetJoinBlockTag(&client.Address(), 1), 800));
    auto reply = client.Sample(NetMsgReset, NetNode.own);
    client.Finish(reply);
    Deliver(client, reply);
    for (const auto &p : client.ReceiveAll(30))
        EXPECT_EQ(p.flags & 0x6000, 0x6000) << "message " << (int)p.id;
    // The reply was dropped before the host even looked for a free player.
    EXPECT_EQ(Count(Log(), "Allocating new player"), 0u);
}

TEST_F(NetJoinTest, SpoofedRequestsGetOneSmallUnstoredTest)
{
    BecomeHost();
    uint32_t sentBefore = NetStats.sent;
    // This peer serves to build packets and receives nothing, because the answers go to the
    // made-up addresses.
    NetPeer shaper(NetPeerRole::Client);
    NetAddress victim = NetPeerAddress("127.0.0.9", 40001);
    // Two requests in the gap: one test, of 92 bytes, nothing stored.
    DispatchFrom(victim, shaper.Sample(NetMsgJoinRequest, NetNode.own));
    DispatchFrom(victim, shaper.Sample(NetMsgJoinRequest, NetNode.own));
    EXPECT_EQ(NetStats.sent - sentBefore, 1u);
    EXPECT_EQ(NetStats.sentById[NetMsgTest], 1u);
    // The test can be worked out again when its proof arrives, so a request costs the host no
    // slot, however many sources ask.
    EXPECT_EQ(NetRetransmitSlotsUsed(), 0);
    // 40 sources leave every slot free.
    for (int i = 0; i < 40; i++)
        DispatchFrom(NetPeerAddress("127.0.0.10", (uint16_t)(41000 + i)), shaper.Sample(NetMsgJoinRequest, NetNode.own));
    // One from the first address and one for each of the 40 ports, since the gap between tests is
    // kept per source.
    EXPECT_EQ(NetStats.sentById[NetMsgTest], 41u);
    EXPECT_EQ(NetRetransmitSlotsUsed(), 0);
}

TEST_F(NetJoinTest, SilentProvenSourcesHoldAtMostEightSlots)
{
    BecomeHost();
    LoadImage(HostImage(4000));
    // The peers stay alive until the end, so each keeps its own port and counts as a separate
    // source.
    std::vector<std::unique_ptr<NetPeer>> peers;
    for (int i = 0; i < 10; i++) {
        peers.push_back(std::make_unique<NetPeer>(NetPeerRole::Client));
        NetPeer &c = *peers.back();
        ProveClient(c);
        // This brings block 0, which is kept for resending because the client never acknowledges
        // it. An image of 4000 bytes has 12 blocks, so the transfer can't be over at this point.
        Deliver(c, ResetAck(c));
        Deliver(c, ResetAck(c));  // a resend: a second block 0 for this source
        Deliver(c, ResetAck(c));
        if (i == 0) {
            // Three acknowledgements of the reset leave one stored block, not three, so a client
            // can't fill the buffer by repeating itself.
            EXPECT_EQ(NetRetransmitSlotsUsed(), 2) << "the reset and one block: two slots a source";
        }
        // Ten silent sources with two slots each would need 20. The limit is reached with the
        // fourth, and the later ones must not push it higher.
        EXPECT_LE(NetRetransmitSlotsUsed(), 8) << i;
    }
    EXPECT_EQ(NetRetransmitSlotsUsed(), 8);
}

TEST_F(NetJoinTest, TeamModeRefusesAClientOfTheOtherSide)
{
    std::vector<uint8_t> table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    std::vector<uint8_t> records((size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES);
    uint8_t *savedVars = MissionObjectVars;
    // The tables are local vectors, so both globals have to be set back before the test ends and
    // the memory goes away.
    ObjectTableBase = table.data();
    MissionObjectVars = records.data();
    BecomeHost();
    LoadImage(HostImage(800));
    InitObjectsXrefs();
    // Makes slots 1 and 2 free start objects of side 1. The object and its record must refer to
    // each other, and the record needs the net slot flag.
    for (int slot = 1; slot <= 2; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        MissionObjectRecord *r = MissionRecord(slot);
        r->objectRef = MissionRefOfSlot(slot);
        r->id = slot;
        obj->missionRecordHandle = HandleOfIndex(slot);
        r->flags = MREC_F_NET_SLOT;
        r->varSide = 1;
        obj->type = 0x203;  // a start object's type
    }
    g_netGameData.teamMode = 1;
    // In team mode the side has to match, so side 0 finds nothing although two places are free.
    // Side 1 gets the lowest free slot.
    EXPECT_EQ(NetFindFreePlayerObject(0), -1);
    EXPECT_EQ(NetFindFreePlayerObject(1), 1);
    SimObjectSlot(1)->Flags0 = FLAGS0_ACTIVE;  // taken
    EXPECT_EQ(NetFindFreePlayerObject(1), 2);
    // A record marked as a player's is taken too, even while its object is not active.
    MissionRecord(2)->flags |= MREC_F_NET_PLAYER;
    EXPECT_EQ(NetFindFreePlayerObject(1), -1);
    // Slot 1 is free again and slot 2 stays taken, so exactly one place is left for the hand-shake
    // below.
    SimObjectSlot(1)->Flags0 = 0;

    NetPeer client(NetPeerRole::Client);
    ProveClient(client);
    auto reply = client.Sample(NetMsgReset, NetNode.own);
    // Offset 56 in the reply's data is the side that the client asks for; the client test reads
    // the same offset.
    NetPeer::Put32(reply, MSG_RESET_DATA + 56, 0);  // Friend Foe 0
    client.Finish(reply);
    Deliver(client, reply);
    auto entry = OfId(client.ReceiveAll(30), NetMsgEntryStatus);
    ASSERT_EQ(entry.size(), 1u);
    // The free place belongs to side 1, so the refusal names the team and not the whole game.
    EXPECT_EQ(entry[0].U8(MSG_ENTRY_CODE), 4);
    EXPECT_NE(Log().find("client entry denied - TEAM full:  Peer"), std::string::npos);

    // Friend Foe 1 takes slot 1: the client learns its entity id.
    NetPeer::Put32(reply, MSG_RESET_DATA + 56, 1);
    // The same buffer goes out again, so it gets a new sequence number at offset 8 before the
    // checksum is made.
    NetPeer::Put32(reply, 8, client.sequence++);
    client.Finish(reply);
    Deliver(client, reply);
    // The client id travels as an acknowledgement, with the same message id as an echo, so the
    // echoes have to be filtered out here.
    auto id = Answers(OfId(client.ReceiveAll(30), NetMsgAck));
    ASSERT_EQ(id.size(), 1u);
    EXPECT_EQ(id[0].U16(MSG_ACK_SUBKIND), ACK_SUB_CLIENT_ID);
    EXPECT_GE((int32_t)id[0].U32(MSG_ACK_CLIENT_ID), 1);
    // A resent reply admits nobody twice.
    NetPeer::Put32(reply, 8, client.sequence++);
    client.Finish(reply);
    Deliver(client, reply);
    EXPECT_TRUE(Answers(client.ReceiveAll(30)).empty()) << "a second client id";

    ObjectTableBase = nullptr;
    MissionObjectVars = savedVars;
}

// ---- Client role ---------------------------------------------------------------------------

TEST_F(NetJoinTest, ClientRunsTheHandshake)
{
    NetPeer host(NetPeerRole::Host);
    BecomeClientOf(host);
    snprintf(NetNameEntryField, sizeof NetNameEntryField, "Kilo");
    g_netGameData.friendFoe = 1;

    NetJoinRetry();
    auto req = OfId(host.ReceiveAll(30), NetMsgJoinRequest);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].bytes.size(), 120u);
    EXPECT_STREQ((const char *)&req[0].bytes[MSG_JOIN_NAME], "Kilo");

    // Two tests before the client answers: it keeps the first.
    Deliver(host, Test(host, 8192 + 17));
    // Its base would be 12293, but the first test has already moved the entry progress to 1, so it
    // gets nothing except an echo.
    Deliver(host, Test(host, 12288 + 5));
    auto acks = OfId(host.ReceiveAll(30), NetMsgAck);
    int handshake = 0;
    for (const auto &a : acks) {
        if ((a.flags & 0x6000) == 0x6000)
            continue;
        handshake++;
        EXPECT_EQ(a.U16(MSG_ACK_SUBKIND), ACK_SUB_TEST);
        // The client proves itself by using the base as the sequence number of its answer: 8209,
        // from the first test.
        EXPECT_EQ(a.sequence, 8192u + 17);
    }
    EXPECT_EQ(handshake, 1);
    EXPECT_EQ(NetJoinClient.entryProgress, 1);

    Deliver(host, Reset(host, 700));
    EXPECT_EQ(NetFlowFlags.hostResetState, 1);
    Deliver(host, Reset(host, 700));
    // The acknowledgement of the reset leaves from this call and not on receipt, which is why the
    // log below shows it after the warning about the second reset.
    NetAckTest();
    // Empties the peer's queue, so the loop below sees just the answers to its own blocks.
    host.ReceiveAll(30);

    for (uint16_t i = 0; i < 3; i++) {
        // 700 bytes make two blocks of 336 and a last one of 28. Each gets its own fill, 0x40 to
        // 0x42.
        uint32_t n = i < 2 ? 336 : 28;
        Deliver(host, Block(host, 1, i, n, 700, (uint8_t)(0x40 + i)));
        auto back = OfId(host.ReceiveAll(30), NetMsgAck);
        bool acked = false;
        for (const auto &a : back)
            if ((a.flags & 0x6000) != 0x6000 && a.U16(MSG_ACK_SUBKIND) == ACK_SUB_BLOCK) {
                acked = true;
                EXPECT_EQ(a.U16(MSG_ACK_BLOCK_INDEX), i);
                // Block doesn't set this value, so it comes from the peer's own packet builder.
                // The client has to hand it back unchanged, as the host checks its tag there.
                EXPECT_EQ(a.U32(MSG_ACK_BLOCK_SOURCE), 0x1234u);
                EXPECT_EQ(a.U32(MSG_ACK_TOTAL_SIZE), 700u);
            }
        EXPECT_TRUE(acked) << i;
    }
    EXPECT_EQ(NetFlowFlags.joinPercent, 100);
    ASSERT_EQ(WorldDataFiles.missionDataSize, 700);
    // Bytes 0, 336 and 699 lie in blocks 0, 1 and 2, so each fill must show at its own place.
    EXPECT_EQ(WorldDataFiles.missionData[0], 0x40);
    EXPECT_EQ(WorldDataFiles.missionData[336], 0x41);
    EXPECT_EQ(WorldDataFiles.missionData[699], 0x42);
    // A block two places back is refused.
    Deliver(host, Block(host, 1, 0, 336, 700));
    // The late block was filled with 0x5A, which would show here if it had been written.
    EXPECT_EQ(WorldDataFiles.missionData[0], 0x40);

    auto start = host.Sample(NetMsgClientStartData, host.Address());
    Deliver(host, start);
    // A second start message must not make the client reply again, so one reply is expected for
    // the two.
    auto start2 = host.Sample(NetMsgClientStartData, host.Address());
    Deliver(host, start2);
    auto replies = OfId(host.ReceiveAll(30), NetMsgReset);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].U32(MSG_RESET_SUBKIND), RESET_SUB_CLIENT_REPLY);
    EXPECT_STREQ((const char *)&replies[0].bytes[MSG_RESET_PLAYER_NAME], "Kilo");
    // The side set in friendFoe at the top, at the offset where the host reads it.
    EXPECT_EQ(replies[0].U32(MSG_RESET_DATA + 56), 1u);

    auto id = host.Sample(NetMsgAck, host.Address());
    // The message names the client that the id is meant for, so it carries this node's own
    // address.
    NetPeer::PutAddr(id, MSG_ACK_CLIENT_ADDR, NetNode.own);
    NetPeer::Put32(id, MSG_ACK_CLIENT_ID, 3);
    host.Finish(id);
    Deliver(host, id);
    EXPECT_EQ(NetFlowFlags.clientId, 3);

    ExpectInOrder({"T: join request", "R: TEST", "T: Ack TEST", "Warning: re-received SIM REQ, ignored: Entry Progress =  1",
                   "R: RESET", "Warning: re-received reset, ignored", "T: Ack RESET", " recv block offset = 0, size = 700",
                   "data ack", " recv block offset = 672, size = 700", " Warning: re-received data block = ",
                   "Client start data", "InitObjectsXrefs()", "Warning: re-received query, ignored",
                   "Got my client ID =  3"});
}

TEST_F(NetJoinTest, ClientStopsAtAnotherProtocol)
{
    for (uint8_t version : {4, 6}) {
        NetPeer host(NetPeerRole::Host);
        BecomeClientOf(host);
        // The first round leaves its error state behind, so the state is cleared to let the second
        // round show its own.
        NetLinkState = 0;
        NetJoinClient.entryProgress = 0;
        Deliver(host, Test(host, 8192, version));
        // A host older than version 5 gives 19 and a newer one gives 18, so the player can be told
        // which side is behind.
        EXPECT_EQ(NetLinkState, version < 5 ? 19 : 18);
        EXPECT_EQ(NetJoinClient.entryProgress, 0);
        EXPECT_NE(Log().find("ERROR: Expected protocol = 5, Server's protocol = " + std::to_string(version)),
                  std::string::npos);
    }
}

TEST_F(NetJoinTest, ClientDropsBlocksOutsideTheAnnouncedImage)
{
    NetPeer host(NetPeerRole::Host);
    BecomeClientOf(host);
    // Skips the test step, since a reset is taken only at this stage of the entry.
    NetJoinClient.entryProgress = 1;
    // The first row's block fits the announced size exactly, so the size itself is what gets
    // refused. In the fourth row, block 1 would cover bytes 336 to 671 of 600. Index 0xFFFF would
    // start at byte 22019760.
    struct Case {
        const char *what;
        uint32_t announced;
        uint16_t kind, index;
        uint32_t size;
    } cases[] = {
        {"announced 100", 100, 1, 0, 100},
        {"announced past the largest image", MISSION_IMAGE_MAX_BYTES + 1, 1, 0, 336},
        {"announced near the u32 end", 0xFFFFFF00u, 1, 0, 336},
        {"block past the announced size", 600, 1, 1, 336},
        {"block size over 336", 4000, 1, 0, 337},
        {"index wraps the image", 600, 1, 0xFFFF, 336},
        {"kind 2", 600, 2, 0, 100},
        {"kind 3 before any image", 600, 3, 0, 100},
    };
    for (const Case &c : cases) {
        // Each row goes back to this stage, so the progress made by an earlier reset can't be the
        // reason for a refusal.
        NetJoinClient.entryProgress = 1;
        Deliver(host, Reset(host, c.announced));
        Deliver(host, Block(host, c.kind, c.index, c.size, c.announced));
        for (const auto &a : OfId(host.ReceiveAll(20), NetMsgAck))
            EXPECT_EQ(a.flags & 0x6000, 0x6000) << c.what;
        EXPECT_EQ(NetJoinClient.lastBlock, 0) << c.what;
        // Still null, so the client didn't even set up a buffer for an image that it turned down.
        EXPECT_EQ(WorldDataFiles.missionData, nullptr) << c.what;
    }
    // A kind-3 block must end inside the image's second part.
    std::vector<uint8_t> img = HostImage(800, 700);
    NetJoinClient.entryProgress = 1;
    Deliver(host, Reset(host, 800));
    // A kind-3 block is placed by the second-part offset in the image header, so the image has to
    // be there first. It starts at 700 of 800 bytes: 101 bytes run past the end, while 100 fit and
    // end at byte 799.
    LoadImage(img);
    Deliver(host, Block(host, 3, 0, 101, 100));
    EXPECT_EQ(NetJoinClient.lastBlock, 0);
    Deliver(host, Block(host, 3, 0, 100, 100, 0x77));
    EXPECT_EQ(NetJoinClient.lastBlock, 1);
    EXPECT_EQ(WorldDataFiles.missionData[799], 0x77);
}

TEST_F(NetJoinTest, ClientTakesTheHandshakeOnlyFromItsHost)
{
    NetPeer host(NetPeerRole::Host), other(NetPeerRole::Host, "127.0.0.1");
    BecomeClientOf(host);
    // A test from another address, or one that names another host, is ignored.
    Deliver(other, Test(other, 8192));
    auto named = Test(host, 8192);
    // The packet comes from the right address but names another host in its body. Both have to
    // match before the client answers.
    NetPeer::PutAddr(named, MSG_TEST_HOST_ADDR, other.Address());
    host.Finish(named);
    Deliver(host, named);
    EXPECT_EQ(NetJoinClient.entryProgress, 0);
    // Set by hand so that the reset arrives at the right stage and its source is the one thing
    // wrong with it.
    NetJoinClient.entryProgress = 1;
    Deliver(other, Reset(other, 700));
    EXPECT_EQ(NetJoinClient.entryProgress, 1);
    EXPECT_EQ(NetFlowFlags.hostResetState, 0);
}

TEST_F(NetJoinTest, JoinRequestNames)
{
    NetPeer host(NetPeerRole::Host);
    BecomeClientOf(host);
    // Leading spaces and underscores are skipped and the next underscore ends the name, so
    // "__Ace_Pilot" becomes "Ace" and a name with nothing left becomes "no name". The third name
    // has 32 characters, of which 31 are sent to keep room for the zero.
    struct Case {
        const char *config;
        const char *sent;
    } cases[] = {
        {"  __ _ ", "no name"},
        {"__Ace_Pilot", "Ace"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
    };
    NetFlowFlags.networkUp = 1;
    g_netGameData.nodeType = 0;
    for (const Case &c : cases) {
        // A name of 32 characters fills the field without a closing zero, so the code that reads
        // it must stop at the field's size.
        memcpy(g_netGameData.playerName, c.config, strnlen(c.config, 32));
        if (strlen(c.config) < 32)
            g_netGameData.playerName[strlen(c.config)] = 0;
        NetLoadGameData();
        // Set after the load, because preparing a client's game data starts a search for a host.
        NetNode.host = host.Address();
        NetSendJoinRequest();
        auto req = OfId(host.ReceiveAll(30), NetMsgJoinRequest);
        ASSERT_EQ(req.size(), 1u) << c.config;
        std::string name((const char *)&req[0].bytes[MSG_JOIN_NAME], 32);
        // The string holds all 32 bytes of the field, and c_str() makes the comparison stop at the
        // first zero.
        EXPECT_EQ(name.c_str(), std::string(c.sent)) << c.config;
        EXPECT_EQ(req[0].bytes[MSG_JOIN_NAME + 31], 0) << c.config;
    }
}

// Requests from many sources are all answered, but only a few a second reach the log.
TEST_F(NetJoinTest, ARequestFloodIsAnsweredButLoggedOnlyAtFirst)
{
    BecomeHost();
    usleep(1100 * 1000);  // a fresh second for the log's count
    NetPeer shaper(NetPeerRole::Client);
    for (int i = 0; i < 40; i++)
        DispatchFrom(NetPeerAddress("127.0.0.11", (uint16_t)(42000 + i)), shaper.Sample(NetMsgJoinRequest, NetNode.own));
    // Each port is a source of its own, so the gap per source doesn't hold any of them back and
    // all 40 get their test.
    EXPECT_EQ(NetStats.sentById[NetMsgTest], 40u);
    std::string log = Log();
    // The limit applies to the two log lines alone: 8 of each, for 40 requests and 40 answers.
    EXPECT_EQ(Count(log, "join requested - "), 8u);
    EXPECT_EQ(Count(log, "TEST client - "), 8u);
}
