// The checked edge: each id's minimum length, who may send each id at a client and at the
// host, replayed packets, and the drop counts with their shut-down lines.
#include <functional>

#include "net/netreport.h"
#include "tests/net/net_fixture.h"

// Which node sends, as seen by the node under test. The fixtures below give Peer its standing:
// another port of the host's machine at a client, the holder of slot 1 at a host.
enum class Sender { Host, Peer, Stranger };

// One message from one sender with the outcome it must have. The text is borrowed, so it has to
// outlive the call of Run that prints it.
struct EdgeCase {
    const char *what;
    uint8_t id;
    Sender from;
    // An empty function leaves the sample as the sender built it.
    std::function<void(std::vector<uint8_t> &)> patch;  // body changes before the stamp
    int rule;  // -1 taken, else the rule that drops it
};

// Offset and value are captured by copy, since the patch runs in Run, long after this call has
// returned.
static std::function<void(std::vector<uint8_t> &)> Set32(int at, uint32_t v)
{
    return [=](std::vector<uint8_t> &p) { NetPeer::Put32(p, at, v); };
}
// The width has to fit the field: a 32-bit write here would spill into the two bytes behind it.
static std::function<void(std::vector<uint8_t> &)> Set16(int at, uint16_t v)
{
    return [=](std::vector<uint8_t> &p) { NetPeer::Put16(p, at, v); };
}
static std::function<void(std::vector<uint8_t> &)> Set8(int at, uint8_t v)
{
    return [=](std::vector<uint8_t> &p) { NetPeer::Put8(p, at, v); };
}

class NetEdgeTest : public NetTest {
protected:
    NetPeer host{NetPeerRole::Host}, peer{NetPeerRole::Client}, stranger{NetPeerRole::Client};

    NetPeer &Of(Sender s) { return s == Sender::Host ? host : s == Sender::Peer ? peer : stranger; }

    // Sends one case and compares the counters before and after. Exactly one thing may move: the
    // accepted count of the id when the rule is -1, else the count of the named rule. A drop under
    // the wrong rule, or under two rules, therefore fails as well.
    void Run(const EdgeCase &c)
    {
        NetPeer &from = Of(c.from);
        std::vector<uint8_t> p = from.Sample(c.id, NetNode.host);
        if (c.patch) {
            c.patch(p);
            // The patch made the old checksum wrong; without a new stamp the checksum rule would
            // take the packet before the rule under test.
            from.Finish(p);
        }
        // Differences are checked, not totals, so that a test can call Run many times without
        // clearing the counters.
        uint32_t drops[NET_RULE_COUNT];
        memcpy(drops, NetEdgeDrops, sizeof drops);
        uint32_t accepted = NetStats.acceptedById[c.id];
        Deliver(from, p);
        EXPECT_EQ(NetStats.acceptedById[c.id] - accepted, c.rule < 0 ? 1u : 0u) << c.what;
        // With the rule at -1 no index matches, so all the counts must stay as they were.
        for (int r = 0; r < NET_RULE_COUNT; r++)
            EXPECT_EQ(NetEdgeDrops[r] - drops[r], r == c.rule ? 1u : 0u)
                << c.what << ": " << NetEdgeRuleName(r) << " count";
    }
};

// At a client: the test host is the dialled host with slot 0 (entity 1); `peer` listens on
// another port of the host's machine and claims the host's entity.
class NetEdgeAtClient : public NetEdgeTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        NetNode.host = host.Address();
        SetSlot(0, 1, host.Address());
        // Both peers claim entity 1, so only the source address can tell the real host from the
        // other port.
        host.entityId = peer.entityId = 1;
    }
};

// Brackets the minimum length of each id: the whole sample passes the length rule, and the same
// message one byte shorter must not.
TEST_F(NetEdgeAtClient, EveryIdCutOneByteShortIsDroppedBeforeItsHandler)
{
    for (int id = 1; id <= NET_MSG_LAST; id++) {
        // These two are refused from a live sender even when it is the host, so the whole packet
        // is not accepted either.
        bool nobody = id == NetMsgSimControl || id == NetMsgWorldState;
        std::vector<uint8_t> full = host.Sample((uint8_t)id, host.Address());
        Deliver(host, full);
        EXPECT_EQ(NetStats.acceptedById[id], nobody ? 0u : 1u) << "the whole packet of id " << id;

        uint32_t lengthDrops = NetEdgeDrops[NET_RULE_LENGTH];
        std::vector<uint8_t> cut = host.Sample((uint8_t)id, host.Address());
        cut.pop_back();
        host.Finish(cut);  // a right checksum over the short datagram
        Deliver(host, cut);
        // The count has to stay where the whole packet left it: 1 for most ids, 0 for the two that
        // nobody may send.
        EXPECT_EQ(NetStats.acceptedById[id], nobody ? 0u : 1u) << "cut id " << id << " reached its handler";
        EXPECT_EQ(NetEdgeDrops[NET_RULE_LENGTH], lengthDrops + 1) << "id " << id;
    }
    // Only the two whole packets land here. Their cut versions were counted under the length rule,
    // so the length is checked before the sender.
    EXPECT_EQ(NetEdgeDrops[NET_RULE_NOBODY], 2u);
}

TEST_F(NetEdgeAtClient, MessagesFromAnotherPortOfTheHostsMachineAreNotTheHosts)
{
    // The four lists hold 19, 2, 2 and 2 ids; the remaining 24 of the 49 are expected to fall
    // under the participant rule. An id new to the set lands there too unless it is added to a
    // list.
    const uint8_t hostOnly[] = {1, 5, 7, 9, 11, 13, 14, 15, 16, 20, 21, 23, 24, 31, 32, 35, 38, 40, 42};
    const uint8_t ownerReports[] = {12, 37};
    const uint8_t listings[] = {25, 30};
    const uint8_t nobody[] = {43, 44};
    // The callers pass sizeof as the element count, which holds only while the lists are of single
    // bytes.
    auto in = [](const uint8_t *list, size_t n, int id) {
        for (size_t i = 0; i < n; i++)
            if (list[i] == id)
                return true;
        return false;
    };
    uint32_t expected[NET_RULE_COUNT] = {};
    for (int id = 1; id <= NET_MSG_LAST; id++) {
        int rule = in(hostOnly, sizeof hostOnly, id)           ? NET_RULE_HOST
                   : in(ownerReports, sizeof ownerReports, id) ? NET_RULE_ENTITY_OWNER
                   : in(listings, sizeof listings, id)         ? -1
                   : in(nobody, sizeof nobody, id)             ? NET_RULE_NOBODY
                                                               : NET_RULE_PARTICIPANT;
        // A named string, because the case keeps only a pointer into it until Run is done.
        std::string what = "id " + std::to_string(id);
        Run({what.c_str(), (uint8_t)id, Sender::Peer, nullptr, rule});
        if (rule >= 0)
            expected[rule]++;
    }
    for (int r = 0; r < NET_RULE_COUNT; r++)
        EXPECT_EQ(NetEdgeDrops[r], expected[r]) << NetEdgeRuleName(r);
    // Fails if an id stands in the list twice or lies outside the set, since the loop would then
    // have counted fewer drops than the list has entries.
    EXPECT_EQ(expected[NET_RULE_HOST], (uint32_t)sizeof hostOnly);
    // The entry status and the announcement were accepted from this peer, and even they must not
    // extend the host's deadline.
    EXPECT_EQ(NetHostSilenceDeadline, 0) << "none of it was the host's";
}

TEST_F(NetEdgeAtClient, ADropIsTracedOnlyAtTheThirdNetworkLevel)
{
    SimLogSetCategories(LOG_ALL & ~LOG_NET3);
    // Run still checks that the drop is counted; the category decides only whether a line is
    // written.
    Run({"status from another port", NetMsgStatus, Sender::Peer, nullptr, NET_RULE_HOST});
    EXPECT_EQ(Count(Log(), "Dropped packet"), 0u);
    SimLogSetCategories(LOG_ALL);
    Run({"status from another port", NetMsgStatus, Sender::Peer, nullptr, NET_RULE_HOST});
    // The text stops before the port number, so it matches whatever port the peer has.
    EXPECT_EQ(Count(Log(), "Dropped packet 24 of 52 bytes from 0x100007f port "), 1u);
}

// At a client the shut-down also says how many of its host's own packets were dropped: a
// legitimate game has none, whatever other peers' packets were dropped before it knew them.
TEST_F(NetEdgeAtClient, TheShutDownCountsTheHostsOwnDropsApartFromThePeers)
{
    Run({"status from another port", NetMsgStatus, Sender::Peer, nullptr, NET_RULE_HOST});
    Run({"chat of a stranger", 4, Sender::Stranger, nullptr, NET_RULE_PARTICIPANT});
    std::vector<uint8_t> cut = host.Sample(NetMsgStatus, host.Address());
    cut.pop_back();
    host.Finish(cut);
    Deliver(host, cut);
    // The same short packet again: a repeat counts as a second drop.
    Deliver(host, cut);
    EXPECT_EQ(NetEdgeHostDrops, 2u);
    DebugLogStart((dir + "/").c_str());
    SimLogSetCategories(0);
    NetworkShutdown();
    const std::string log = Log();
    // The one drop under the host rule is the other port's status. The host's own two fell under
    // the length rule, so the two log lines count different packets.
    EXPECT_NE(log.find("Network packets dropped under the host rule: 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Network packets of the host dropped: 2\n"), std::string::npos) << log;
    // Clearing the rule counts has to reset the host's own count with them.
    NetEdgeDropsClear();
    EXPECT_EQ(NetEdgeHostDrops, 0u);
}

// At the host: this node holds slot 0 (entity 1), `peer` is the client of slot 1 (entity 2),
// `stranger` holds no slot.
class NetEdgeAtHost : public NetEdgeTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        NetFlowFlags.hosting = 1;
        // A hosting node is its own host, so the host address and its own are the same.
        NetNode.host = NetNode.own;
        SetSlot(0, 1, NetNode.own);
        SetSlot(1, 2, peer.Address());
        NetOwnSlotIndex = 0;
        peer.entityId = 2;
        // The stranger claims the peer's entity, so a check that trusted the id in the packet and
        // not the sender's address would let it through.
        stranger.entityId = 2;
    }
};

TEST_F(NetEdgeAtHost, AClientSpeaksOnlyForItsOwnAircraftAndTheHandShakeIsOpen)
{
    // Short names for the table. Here host is a rule and hides the fixture's peer of that name;
    // Run, being a member function, still uses the peer.
    const int own = NET_RULE_OWN_ENTITY, host = NET_RULE_HOST, part = NET_RULE_PARTICIPANT;
    const int owner = NET_RULE_ENTITY_OWNER;
    // Samples name the sender's own entity, 2, unless a patch says otherwise. A chat from the peer
    // is taken because slot 1 ties its address to entity 2; with sender id 1 the same chat falls
    // under the participant rule. For most messages about an aircraft a stranger is refused
    // although it names entity 2.
    const EdgeCase cases[] = {
        {"update of its aircraft", 11, Sender::Peer, nullptr, -1},
        {"update of the host's aircraft", 11, Sender::Peer, Set32(MSG_UPDATE_ID, 1), own},
        {"update by a stranger", 11, Sender::Stranger, nullptr, own},
        {"collision it was hit in", 5, Sender::Peer, [](auto &p) {
             NetPeer::Put32(p, MSG_COLLISION_ID, 9);
             // The sender's aircraft may be either party: 9 is not its own but 2 is, so the report
             // is taken. The next row sets the 9 without the 2 and is refused.
             NetPeer::Put32(p, MSG_COLLISION_OTHER_ID, 2);
         }, -1},
        {"collision of others", 5, Sender::Peer, Set32(MSG_COLLISION_ID, 9), own},
        {"status 14 of its aircraft", 14, Sender::Peer, nullptr, -1},
        {"command of its aircraft", 15, Sender::Peer, nullptr, -1},
        {"site gun burst", 15, Sender::Peer, Set16(MSG_COMMAND_CODE, COMMAND_SITE_GUN), own},
        {"site SAM launch", 15, Sender::Peer, Set16(MSG_COMMAND_CODE, COMMAND_SITE_SAM), own},
        {"remove its aircraft", 16, Sender::Peer, nullptr, -1},
        {"remove the host's", 16, Sender::Peer, Set32(MSG_REMOVE_ID, 1), own},
        {"restart request", 20, Sender::Peer, nullptr, -1},
        {"restart request for another", 20, Sender::Peer, Set32(MSG_RESTART_ID, 1), own},
        {"its own loss", 42, Sender::Peer, nullptr, -1},
        {"another's loss", 42, Sender::Peer, Set32(MSG_DOWN_VICTIM_ID, 1), own},
        {"create", 7, Sender::Peer, nullptr, host},
        {"start data", 9, Sender::Peer, nullptr, host},
        {"roster", 13, Sender::Peer, nullptr, host},
        {"restart", 21, Sender::Peer, nullptr, host},
        {"status", 24, Sender::Peer, nullptr, host},
        {"playback notice", 32, Sender::Peer, nullptr, host},
        {"test", 35, Sender::Peer, nullptr, host},
        {"mission object query", 38, Sender::Peer, nullptr, host},
        {"mission object state", 40, Sender::Peer, nullptr, host},
        {"client id reply", 1, Sender::Peer, Set16(MSG_ACK_SUBKIND, ACK_SUB_CLIENT_ID), host},
        {"test acknowledged", 1, Sender::Stranger, nullptr, -1},
        {"reset acknowledged", 1, Sender::Stranger, Set16(MSG_ACK_SUBKIND, ACK_SUB_RESET), -1},
        {"block acknowledged", 1, Sender::Stranger, Set16(MSG_ACK_SUBKIND, ACK_SUB_BLOCK), -1},
        {"reset", 23, Sender::Peer, Set32(MSG_RESET_SUBKIND, RESET_SUB_RESET), host},
        {"slot chunk", 23, Sender::Peer, Set32(MSG_RESET_SUBKIND, RESET_SUB_CHUNK), host},
        {"client reply", 23, Sender::Stranger, nullptr, -1},
        {"join request", 31, Sender::Stranger, nullptr, -1},
        {"client leaving", 25, Sender::Peer, nullptr, -1},
        {"client leaving for the host", 25, Sender::Peer, Set32(MSG_ENTRY_ENTITY_ID, 1), own},
        {"another host leaving", 25, Sender::Stranger, Set32(MSG_ENTRY_ENTITY_ID, 1), -1},
        {"entry status pause", 25, Sender::Peer, Set8(MSG_ENTRY_CODE, ENTRY_CODE_PAUSE), -1},
        {"announcement", 30, Sender::Stranger, nullptr, -1},
        {"identity query", 36, Sender::Peer, nullptr, -1},
        {"identity query of a stranger", 36, Sender::Stranger, nullptr, part},
        {"chat", 4, Sender::Peer, nullptr, -1},
        {"chat in the host's name", 4, Sender::Peer, Set32(MSG_CHAT_SENDER_ID, 1), part},
        {"chat of a stranger", 4, Sender::Stranger, nullptr, part},
        {"mission object reply", 39, Sender::Peer, nullptr, -1},
        {"mission object reply of a stranger", 39, Sender::Stranger, nullptr, part},
        {"stats table", 45, Sender::Stranger, nullptr, part},
        {"text line", 46, Sender::Stranger, nullptr, part},
        {"player info", 49, Sender::Stranger, nullptr, part},
        {"unused id", 26, Sender::Stranger, nullptr, part},
        {"report of its aircraft", 12, Sender::Peer, nullptr, -1},
        {"object state of its aircraft", 37, Sender::Peer, nullptr, -1},
        {"report of its aircraft by a stranger", 12, Sender::Stranger, nullptr, owner},
        {"report of the host's aircraft", 12, Sender::Peer, Set32(MSG_STATES_ID, 1), owner},
        {"report of an unknown entity", 12, Sender::Stranger, Set32(MSG_STATES_ID, 99), -1},
        {"sim control", 43, Sender::Peer, nullptr, NET_RULE_NOBODY},
        {"world state", 44, Sender::Peer, nullptr, NET_RULE_NOBODY},
    };
    // The rows run in order on one set-up. Those after the removal and the leaving still count on
    // slot 1 belonging to the peer, so a row that changes the slots would change the outcome of
    // the rows below it.
    for (const EdgeCase &c : cases)
        Run(c);
}

// A replayed packet passes the sender rules, even for ids that a live sender may not use, but not
// the length rule.
TEST_F(NetEdgeAtHost, ReplayedPacketsAreTheRecordedHosts)
{
    struct Case {
        uint8_t id;
        bool taken;
    } cases[] = {{NetMsgCreateEntity, true}, {NetMsgWorldState, true}, {NetMsgRestart, true},
                 {NetMsgEntityStates, true}, {NetMsgSimControl, true}};
    for (const Case &c : cases) {
        std::vector<uint8_t> p = peer.Sample(c.id, NetNode.host);
        NetPeer::Put16(p, 12, 0xD000);  // reliable: a replayed packet is still not acknowledged
        peer.Finish(p);
        uint32_t before = NetStats.acceptedById[c.id];
        // The last argument marks the packet as replayed. The result is 0 for a packet taken and 1
        // for one dropped.
        EXPECT_EQ(NetDispatch(c.id, p.data(), (int)p.size(), &NetNode.host, 1), c.taken ? 0 : 1);
        EXPECT_EQ(NetStats.acceptedById[c.id] - before, c.taken ? 1u : 0u) << (int)c.id;
    }
    EXPECT_EQ(NetStats.acksSent, 0u);
    EXPECT_EQ(NetEdgeDrops[NET_RULE_NOBODY], 0u) << "43 and 44 are the recording's own";

    // Replayed or not, the lengths hold.
    std::vector<uint8_t> cut = peer.Sample(NetMsgCreateEntity, NetNode.host);
    // One byte less than the 283 of a create.
    cut.resize(282);
    peer.Finish(cut);
    EXPECT_EQ(NetDispatch(NetMsgCreateEntity, cut.data(), (int)cut.size(), &NetNode.host, 1), 1);
    EXPECT_EQ(NetEdgeDrops[NET_RULE_LENGTH], 1u);
}

TEST_F(NetEdgeAtHost, TheShutDownLogsOneLinePerRuleWithItsCount)
{
    Run({"create", 7, Sender::Peer, nullptr, NET_RULE_HOST});
    Run({"status", 24, Sender::Peer, nullptr, NET_RULE_HOST});
    Run({"chat of a stranger", 4, Sender::Stranger, nullptr, NET_RULE_PARTICIPANT});
    // Twelve bytes end before the id byte at offset 15, so this counts under the length rule and
    // leaves the id rule at 0.
    std::vector<uint8_t> tiny(12, 0);
    Deliver(stranger, tiny);
    SimLogSetCategories(LOG_ALL & ~(LOG_NET1 | LOG_NET2 | LOG_NET3));
    DebugLogStart((dir + "/").c_str());  // a fresh log: the run's end alone
    SimLogSetCategories(0);              // the summary is at the normal level, whatever the categories
    // The entity report line is compared as exact text, so counts left by earlier tests have to
    // go.
    memset(&NetReportStats, 0, sizeof NetReportStats);
    NetworkShutdown();
    // The whole log is compared: rules without a drop are listed too, and the order of the lines
    // is part of the check.
    EXPECT_EQ(Log(), "Network packets dropped under the length rule: 1\n"
                     "Network packets dropped under the id rule: 0\n"
                     "Network packets dropped under the checksum rule: 0\n"
                     "Network packets dropped under the game id rule: 0\n"
                     "Network packets dropped under the host rule: 2\n"
                     "Network packets dropped under the own entity rule: 0\n"
                     "Network packets dropped under the entity owner rule: 0\n"
                     "Network packets dropped under the participant rule: 1\n"
                     "Network packets dropped under the nobody rule: 0\n"
                     "Entity reports: sent 0, applied 0, stale 0, same frame 0, unknown 0, snaps 0, parts refused 0, "
                     "commands refused 0\n"
                     "Network shutdown\n");
    EXPECT_EQ(NetFlowFlags.networkUp, 0);
}
