// Client slots and players: losses under Max Deaths, the first-report rule, collisions and the
// kill limit, the roster robin, sides, the event line and the name check, the receive rules
// of 42 and 20, the results file, the roster flag and the too-few-players end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/flightstart.h"
#include "core/netgamedata.h"
#include "mission/mission.h"
#include "mission/misnobj.h"
#include "net/netentity.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/net/netentity_fixture.h"

// A host (slot 0, entity 1, object 0) and one client (slot 1, entity 2, object 1) over an
// object table and a mission-object block of the test's own.
class NetSlotsTest : public NetTablesTest {
protected:
    // The slot table is global, so it is emptied before the base class cleans up; otherwise the
    // next test would start with this test's players.
    void TearDown() override
    {
        NetClearClientSlots();
        NetTablesTest::TearDown();
    }
    // Rebuilds the two-player game from zeroed tables, so a test may call it again for each of its
    // cases. A failed ASSERT in here ends this helper but not the test that called it.
    void Players()
    {
        std::fill(table.begin(), table.end(), 0);
        std::fill(records.begin(), records.end(), 0);
        NetClearClientSlots();
        memset(&g_netGameData, 0, sizeof g_netGameData);
        // The memset leaves 0, which is a limit; a negative value means that players restart
        // without one.
        g_netGameData.maxDeaths = -1;
        NetFlowFlags.hosting = 1;
        NetFlowFlags.gameDataPresent = 1;
        // The node is its own host here. Tests of the client side replace this address with that
        // of a host peer.
        NetNode.host = NetNode.own;
        NetOwnSlotIndex = 0;
        NetLinkState = 0;
        for (int i = 0; i < 2; i++) {
            MOBJ *obj = SimObjectSlot(i);
            obj->Flags0 = FLAGS0_ACTIVE;
            obj->type = 0x203;
            // Object and record point at each other: the record through objectRef, the object
            // through its handle. The spawn, loadout and re-arm tests rely on both directions.
            MissionObjectRecord *r = MissionRecord(i);
            r->objectRef = MissionRefOfSlot(i);
            r->id = i;
            r->varFuel = 9000;
            obj->missionRecordHandle = HandleOfIndex(i);
        }
        // A placeholder that merely has to differ from the node's own address. Tests that read
        // what the host sends put a real peer's address into the slot instead.
        NetAddress peer = NetPeerAddress("127.0.0.1", 1);
        NetEntityTablesReset();
        g_netGameData.maxDeaths = -1;
        // The order of these calls fixes the numbers the tests use: the entity calls return
        // indexes 0 and 1, while the ids are one higher, 1 and 2. The slot calls take the id
        // first, then the object slot.
        ASSERT_EQ(NetEntityAllocate(0, &NetNode.own, "Host"), 0);
        ASSERT_EQ(NetEntityAllocate(0, &peer, "Kilo"), 1);
        ASSERT_EQ(NetClientSlotAllocate(1, 0, &NetNode.own, "Host"), 0);
        ASSERT_EQ(NetClientSlotAllocate(2, 1, &peer, "Kilo"), 1);
        // The host's aircraft is owned by this node, the client's is a copy steered from
        // elsewhere. The bindings need the entity entries allocated above.
        NetEntityOwnLocal(0, SimObjectSlot(0));
        NetEntityBindRemote(1, SimObjectSlot(1));
    }
};

// ---- Player down and restarts ------------------------------------------------------------------

TEST_F(NetSlotsTest, MaxDeathsRemovesAPlayerAtItsLimitAndNegativeAlwaysRestarts)
{
    struct Case {
        int32_t maxDeaths;
        bool inUseAfterSecond;
        int livesAfterThird;
    } cases[] = {{2, false, 0}, {-1, true, 0}};
    // With a limit of 2 the first loss restarts the player and the second removes it, so one
    // restart line is logged. With -1 both losses restart it, which gives two lines.
    for (const Case &c : cases) {
        Players();
        g_netGameData.maxDeaths = c.maxDeaths;
        MOBJ *victim = SimObjectSlot(1);
        // The log keeps growing over both cases, so the lines are counted as a difference.
        size_t before = Count(Log(), "restart hit player ");
        for (int loss = 1; loss <= 2; loss++) {
            ASSERT_EQ(NetPlayerDown(2, 1, 1, NET_CAUSE_COLLISION), 0);
            NetRestartHitPlayer(victim);
        }
        EXPECT_EQ((NetClientSlots[1].flags & CLIENT_SLOT_IN_USE) != 0, c.inUseAfterSecond) << c.maxDeaths;
        EXPECT_EQ(Count(Log(), "restart hit player ") - before, c.maxDeaths < 0 ? 2u : 1u) << c.maxDeaths;
        // Lives never show below 0, even past the limit.
        NetClientSlots[1].flags |= CLIENT_SLOT_IN_USE;
        NetPlayerDown(2, 1, 1, 0x10);
        // Preset to a value no result can have, so an output left unwritten fails the checks.
        int lives = -9, kills = -9, crashes = -9, shot = -9, fourth = -9;
        ASSERT_EQ(NetGetClientStats(2, &lives, &kills, &crashes, &shot, &fourth), 0);
        // For the limit of 2 this is the clamp at work: three losses would give 2 - 3 = -1, but 0
        // is reported.
        EXPECT_EQ(lives, c.maxDeaths < 0 ? 0 : c.livesAfterThird) << c.maxDeaths;
        // The third loss, with cause 0x10, went to the crashes although a killer was named, so the
        // shot-down count stays at the two collisions.
        EXPECT_EQ(shot, 2);
        EXPECT_EQ(crashes, 1);
        EXPECT_EQ(NetGetClientStats(99, &lives, nullptr, nullptr, nullptr, nullptr), 1);
    }
}

TEST_F(NetSlotsTest, OnlyTheFirstReportOfALossCountsAndCausesCountTheirKind)
{
    Players();
    MOBJ *victim = SimObjectSlot(1), *killer = SimObjectSlot(0);
    // Takes the objects themselves, while NetPlayerDown takes entity ids: object 1 is id 2 and
    // object 0 is id 1.
    NetReportPlayerDown(victim, killer, NET_CAUSE_COLLISION, 0);
    NetReportPlayerDown(victim, killer, NET_CAUSE_COLLISION, 0);  // the same loss again
    // References, not copies, so the checks further down see what the later calls add.
    const ClientSlot &h = NetClientSlots[0], &v = NetClientSlots[1];
    EXPECT_EQ(v.shotDown, 1);
    EXPECT_EQ(h.kills, 1);
    // The first index of the matrix is the other player's slot, the second the kind of event. One
    // loss is therefore entered twice: in the killer's row for slot 1 and in the victim's row for
    // slot 0.
    EXPECT_EQ(h.pairs[1][PAIR_KILLS_COLLISION], 1);
    EXPECT_EQ(v.pairs[0][PAIR_DEATHS_COLLISION], 1);
    EXPECT_EQ(Count(Log(), "ok player down "), 1u);

    // A hit (bit 0x40) by an aircraft, whose category is not 0, is no kill.
    NetClientSlots[1].flags &= ~CLIENT_SLOT_DOWN;
    EXPECT_EQ(NetPlayerDown(2, 1, 1, 0x40), 0);
    EXPECT_EQ(h.kills, 1);
    // A crash counts only the crash; an unknown cause nothing; an unknown victim is refused.
    NetPlayerDown(2, -1, -1, 0x21);
    NetPlayerDown(2, -1, -1, 0x33);
    EXPECT_EQ(v.crashes, 1);
    // Still the one collision from the start: neither the 0x40 hit nor the two causes after it
    // added a shot-down.
    EXPECT_EQ(v.shotDown, 1);
    EXPECT_EQ(NetPlayerDown(77, 1, 1, 0x48), 1);
    // Out-of-table killers and victims never index the matrix.
    EXPECT_EQ(NetPlayerDown(2, 77, 77, 0x48), 0);
}

TEST_F(NetSlotsTest, TheKillLimitSetsLinkState15AndKeepsTheWinner)
{
    Players();
    // Players() leaves the end condition at 0; the kill limit is tested under condition 2.
    g_netGameData.endCondition = 2;
    g_netGameData.killLimit = 2;
    // Called directly, NetPlayerDown counts a second loss without the down flag being cleared in
    // between. The first call gives 1 kill, below the limit of 2, and the second reaches it.
    NetPlayerDown(2, 1, 1, NET_CAUSE_COLLISION);
    EXPECT_NE(NetLinkState, 15);
    NetPlayerDown(2, 1, 1, NET_CAUSE_COLLISION);
    EXPECT_EQ(NetLinkState, 15);
    // The winner is kept as an entity id, so the host in slot 0 shows up as 1.
    EXPECT_EQ(NetWinnerId, 1);
}

// A missile kill: the host decides it for its own aircraft, credits the slot of the missile's
// launcher (its owner reference), ends the game at the kill limit and tells everyone with 42;
// a client counts the host's 42 the same way, its copy of the missile being the killer.
TEST_F(NetSlotsTest, AMissilesKillIsCreditedToItsLauncherEndsTheGameAtTheLimitAndIsRelayed)
{
    struct Case {
        bool atHost;
    } cases[] = {{true}, {false}};
    // Both cases must end with the same counters. At the host they come from a local report about
    // objects, at the client from a packet that carries ids.
    for (const Case &c : cases) {
        Players();
        NetPeer client(NetPeerRole::Client), host(NetPeerRole::Host);
        // The host branch sends its message to this slot's address, so it has to be a socket the
        // test can read.
        NetClientSlots[1].address = client.Address();
        g_netGameData.endCondition = 2;
        g_netGameData.killLimit = 1;
        MOBJ *missile = SimObjectSlot(5);
        missile->Flags0 = FLAGS0_ACTIVE;
        missile->type = 0x0000;  // an AIM-9: category 0, the first weapon kind
        // An object slot, not an entity id. Object 1 leads to slot 1, whose entity id 2 is the
        // credited id expected in the message.
        missile->ownerRef = 1;   // launched by the client's aircraft
        // The missile gets entity index 2 and so id 3, which is the killer id in both the sent and
        // the received message.
        ASSERT_EQ(NetEntityAllocate(0, &NetNode.own, nullptr), 2);
        if (c.atHost) {
            NetEntityOwnLocal(2, missile);
            NetReportPlayerDown(SimObjectSlot(0), missile, 0x40, 0x44);
        } else {
            // Turns this node into the client: it stops hosting, takes the peer as its host and
            // owns slot 1.
            NetFlowFlags.hosting = 0;
            NetNode.host = host.Address();
            NetOwnSlotIndex = 1;
            NetEntityBindRemote(2, missile);
            auto down = host.Sample(NetMsgPlayerDown, host.Address());
            NetPeer::Put32(down, MSG_DOWN_VICTIM_ID, 1);
            NetPeer::Put32(down, MSG_DOWN_KILLER_ID, 3);
            NetPeer::Put32(down, MSG_DOWN_CREDITED_ID, 2);
            NetPeer::Put8(down, MSG_DOWN_CAUSE, 0x40);
            // Finish comes after the last Put, because changing the fields makes the sample's
            // checksum stale.
            host.Finish(down);
            Deliver(host, down);
        }
        const ClientSlot &h = NetClientSlots[0], &k = NetClientSlots[1];
        EXPECT_EQ(h.shotDown, 1) << c.atHost;
        EXPECT_EQ(k.kills, 1) << c.atHost;
        EXPECT_EQ(k.pairs[0][PAIR_KILLS_FIRST], 1) << c.atHost;
        EXPECT_EQ(h.pairs[1][PAIR_DEATHS_FIRST], 1) << c.atHost;
        EXPECT_EQ(NetLinkState, 15) << c.atHost;
        EXPECT_EQ(NetWinnerId, 2) << c.atHost;
        // One line from the host case and one more from the client case, as the log is not emptied
        // between them.
        EXPECT_EQ(Count(Log(), "ok player down "), c.atHost ? 1u : 2u);
        if (!c.atHost)
            continue;
        std::optional<NetPeerPacket> down;
        // Other packets may arrive before the message, so up to ten receives are tried until it
        // turns up.
        for (int i = 0; i < 10 && !(down && down->id == NetMsgPlayerDown); i++) down = client.Receive(200);
        ASSERT_TRUE(down && down->id == NetMsgPlayerDown) << "the host tells its clients";
        EXPECT_EQ(down->U32(MSG_DOWN_VICTIM_ID), 1u);
        EXPECT_EQ(down->U32(MSG_DOWN_KILLER_ID), 3u);
        EXPECT_EQ(down->U32(MSG_DOWN_CREDITED_ID), 2u);
        EXPECT_EQ(down->U8(MSG_DOWN_CAUSE), 0x40);
        EXPECT_TRUE(down->flags & NET_FLAG_RELIABLE);
        // The same loss reported again counts nothing.
        NetReportPlayerDown(SimObjectSlot(0), missile, 0x40, 0x44);
        EXPECT_EQ(k.kills, 1);
    }
}

// The host's 42 comes again byte for byte when a client's echo is lost: the resend is not
// counted again, while a new loss from the host (a new sequence number) is.
TEST_F(NetSlotsTest, AResentLossFromTheHostCountsOnceAtAClient)
{
    Players();
    NetPeer host(NetPeerRole::Host);
    // The node plays the client in slot 1, so the reported loss of entity 1 is the host's and the
    // kill is its own.
    NetFlowFlags.hosting = 0;
    NetNode.host = host.Address();
    NetOwnSlotIndex = 1;
    // Each call builds a packet with a sequence number of its own. A resend is therefore imitated
    // by delivering the kept bytes of the first one twice.
    auto down = [&]() {
        auto p = host.Sample(NetMsgPlayerDown, host.Address());
        NetPeer::Put32(p, MSG_DOWN_VICTIM_ID, 1);
        NetPeer::Put32(p, MSG_DOWN_KILLER_ID, 2);
        NetPeer::Put32(p, MSG_DOWN_CREDITED_ID, 2);
        NetPeer::Put8(p, MSG_DOWN_CAUSE, NET_CAUSE_COLLISION);
        host.Finish(p);
        return p;
    };
    auto first = down();
    Deliver(host, first);
    Deliver(host, first);
    EXPECT_EQ(NetClientSlots[0].shotDown, 1);
    EXPECT_EQ(NetClientSlots[1].kills, 1);
    Deliver(host, down());
    EXPECT_EQ(NetClientSlots[0].shotDown, 2);
    EXPECT_EQ(NetClientSlots[1].kills, 2);
}

// A launch tells the slots: a player's events follow the ejection seat it fired, not a missile;
// outside a network game nothing changes.
TEST_F(NetSlotsTest, APlayersSlotTracksTheSeatItFiresButNotAMissile)
{
    Players();
    MOBJ *aircraft = SimObjectSlot(1), *seat = SimObjectSlot(6), *missile = SimObjectSlot(7);
    seat->type = 0x50B;
    missile->type = 0x0001;
    NetFlowFlags.networkGame = 0;
    NetWeaponLaunched(aircraft, seat);
    // A slot starts out tracking the player's own aircraft, object 1, so an ignored launch leaves
    // 1 here.
    EXPECT_EQ(NetClientSlots[1].trackedObject, 1u);
    NetFlowFlags.networkGame = 1;
    NetWeaponLaunched(aircraft, missile);
    EXPECT_EQ(NetClientSlots[1].trackedObject, 1u);
    NetWeaponLaunched(aircraft, seat);
    EXPECT_EQ(NetClientSlots[1].trackedObject, 6u);
    EXPECT_EQ(NetClientSlots[0].trackedObject, 0u);
    // Puts the slot back from the seat, object 6, to the aircraft, object 1.
    EXPECT_EQ(NetClientResetWeaponObject(aircraft), 0);
    EXPECT_EQ(NetClientSlots[1].trackedObject, 1u);
}

TEST_F(NetSlotsTest, AnEjectedPlayerIsRestartedUntilItsLivesAreGone)
{
    Players();
    // The first ejection is loss 1 of 2 and ends in a restart, returned as 0. The second uses up
    // the limit, so the call returns 1 and the slot is freed.
    g_netGameData.maxDeaths = 2;
    MOBJ *victim = SimObjectSlot(1);
    victim->ejectionState = 3;
    EXPECT_EQ(NetRestartEjectedPlayer(victim), 0);
    EXPECT_EQ(victim->ejectionState, 0) << "the restart clears the ejection";
    EXPECT_EQ(Count(Log(), "restarted player-S "), 1u);
    victim->ejectionState = 3;
    EXPECT_EQ(NetRestartEjectedPlayer(victim), 1);
    EXPECT_FALSE(NetClientSlots[1].flags & CLIENT_SLOT_IN_USE);
    // A result of 1 thus means that nobody was restarted, whether the lives are gone or the object
    // was not ejecting.
    EXPECT_EQ(NetRestartEjectedPlayer(SimObjectSlot(0)), 1) << "not ejecting";
}

// A pilot who ejects unhit is one loss counted on two sides: the host counts it when the pilot
// lands, every client when the host's restart create finds its copy still ejecting. Both must
// count the same loss, or every client's mirror of the slot differs from the host's chunk.
TEST_F(NetSlotsTest, AnUnhitEjectionCountsTheSameLossAtTheHostAndAtAClient)
{
    Players();
    MOBJ *victim = SimObjectSlot(1);
    victim->ejectionState = 3;
    ASSERT_EQ(NetRestartEjectedPlayer(victim), 0);
    // A copy, because the next Players() clears the slot that the client's side then fills anew.
    const ClientSlot atHost = NetClientSlots[1];

    Players();
    NetFlowFlags.hosting = 0;
    NetFlowFlags.client = 1;
    NetOwnSlotIndex = 0;
    victim = SimObjectSlot(1);
    victim->ejectionState = 3;
    NetSetClientHit(victim);
    const ClientSlot &atClient = NetClientSlots[1];
    // Players() does not touch this flag, so the test puts it back itself.
    NetFlowFlags.client = 0;

    EXPECT_EQ(atHost.crashes, 1) << "a loss to nobody else";
    EXPECT_EQ(atHost.shotDown, 0);
    EXPECT_EQ(atClient.crashes, atHost.crashes);
    EXPECT_EQ(atClient.shotDown, atHost.shotDown);
    // Compares the bytes from kills up to setup, so a counter or matrix field placed between those
    // two members is covered as well. Moving a member across these bounds changes what is
    // compared.
    EXPECT_EQ(memcmp(&atClient.kills, &atHost.kills, offsetof(ClientSlot, setup) - offsetof(ClientSlot, kills)), 0)
        << "counters and pair matrix alike";
}

// ---- Admission and distribution ----------------------------------------------------------------

TEST_F(NetSlotsTest, ASpawnedPlayerIsDistributedOnceItsAircraftIsActiveAndLeavesWithALine)
{
    Players();
    // Players() does not reset this bit, which is why the test clears it again at its end.
    FlightBits |= FLIGHT_BIT_RUNNING;
    MOBJ *obj = SimObjectSlot(1);
    MissionObjectRecord *rec = MissionRecord(1);
    // The record does not carry MREC_F_NET_SLOT yet, so there is no start to take and the player
    // must not be listed.
    NetSpawnPlayer(1);
    EXPECT_NE(Log().find("ERROR: BAD MULT OBJ"), std::string::npos) << "no multiplayer start";
    EXPECT_FALSE(rec->flags & MREC_F_NET_PLAYER);

    // Now the record is a multiplayer start. Its invalid mark has to be gone after the spawn.
    rec->flags = MREC_F_NET_SLOT;
    rec->invalid = 0x80;
    obj->Flags0 = 0;  // waiting unplaced
    // The vehicle chosen in the set-up decides the aircraft: it becomes the record's varType and
    // turns the object's type from 0x203 into 0x202.
    NetClientSlots[1].setup[SETUP_VEHICLE] = 1835011;
    NetSpawnPlayer(1);
    EXPECT_TRUE(rec->flags & MREC_F_NET_PLAYER);
    EXPECT_EQ(rec->invalid, 0);
    EXPECT_TRUE(obj->Flags8 & FLAGS8_REMOTE);
    EXPECT_EQ(rec->varType, 1835011u);
    EXPECT_EQ(obj->type, 0x202u);
    EXPECT_EQ(Count(Log(), "Spawned new player"), 1u);
    NetSpawnPlayer(1);  // listed already
    EXPECT_EQ(Count(Log(), "Spawned new player"), 1u);

    // The join advances over repeated calls. The first two must not distribute anything while the
    // object is inactive.
    NetPlayerJoined();  // the mission-object sync
    NetPlayerJoined();  // not active yet
    EXPECT_EQ(Count(Log(), "Distributed create to everyone"), 0u);
    // The object becomes active with the model of the chosen vehicle, so the next call may
    // distribute it. The call after that must not do so again.
    obj->Flags0 = FLAGS0_ACTIVE;
    obj->modelCode = 1835011;
    obj->modelHandle = 1;
    NetPlayerJoined();
    NetPlayerJoined();
    EXPECT_EQ(Count(Log(), "Distributed create to everyone"), 1u);
    EXPECT_NE(std::string(NetPlayerEventLine).find("Kilo has entered the game."), std::string::npos);
    // The event line gets a deadline 4 seconds from now.
    EXPECT_EQ(NetFlowFlags.playerJoinedDeadline, SimClock.realSeconds + 4);

    // Takes the entity id, not the slot index. The second call finds no such player and returns 1.
    EXPECT_EQ(NetRemovePlayer(2), 0);
    EXPECT_FALSE(NetClientSlots[1].flags & CLIENT_SLOT_IN_USE);
    EXPECT_NE(std::string(NetPlayerEventLine).find("Kilo has left the game."), std::string::npos);
    EXPECT_EQ(NetRemovePlayer(2), 1);
    FlightBits &= (uint8_t)~FLIGHT_BIT_RUNNING;
}

TEST_F(NetSlotsTest, TheLoadoutTakesTheSetUpValuesAndARearmTheRecordsList)
{
    Players();
    MOBJ *obj = SimObjectSlot(1);
    MissionObjectRecord *rec = MissionRecord(1);
    obj->modelCode = rec->varType = 1835012;
    obj->modelHandle = 1;
    int32_t *setup = NetClientSlots[1].setup;
    // The object holds fuel in 1/256 of the record's unit, so this amount times 256 does not fit
    // in 32 bits. The object gets INT32_MAX while the record keeps the plain value.
    setup[SETUP_FUEL] = 0x7FFFFFFF;  // saturates, never overflows
    setup[SETUP_GUN] = 300;
    setup[SETUP_AIM9] = 2;
    setup[SETUP_CHAFF] = -4;
    EXPECT_EQ(NetApplyLoadout(1), 0);
    EXPECT_EQ(obj->fuel, INT32_MAX);
    EXPECT_EQ(rec->varFuel, 0x7FFFFFFF);
    // The stores have fixed places: the gun at 0, the AIM-9 at 1 and the chaff at 9, each with its
    // own code.
    EXPECT_EQ(rec->stores[0].code, 1001);
    EXPECT_EQ(rec->stores[0].count, 300);
    EXPECT_EQ(rec->stores[1].code, 2002);
    EXPECT_EQ(rec->stores[1].count, 2);
    EXPECT_EQ(rec->stores[9].code, 6002);
    EXPECT_EQ(rec->stores[9].count, 0) << "a negative count is none";
    EXPECT_EQ(NetApplyLoadout(7), 1) << "no slot";
    // Vehicle 1835021 carries codes of its own; the others keep theirs.
    const int codes[][3] = {{2003, 2006, 2003}, {4001, 2007, 4001}, {2002, 2005, 2002},
                            {3001, 3003, 3001}, {3002, 3004, 3002}, {1001, 1001, 1001}};
    for (const auto &c : codes) {
        EXPECT_EQ(NetLoadoutStore(1835021, c[0]), c[1]);
        EXPECT_EQ(NetLoadoutStore(1835012, c[0]), c[2]);
    }

    // The re-arm takes the counts of the record's list back and the record's fuel.
    rec->stores[0].count = 120;
    rec->varFuel = 5000;
    // Emptied first, so the fuel checked below must come from the re-arm: 5000 * 256 = 1280000.
    obj->fuel = 0;
    NetRearmObject(obj);
    EXPECT_EQ(obj->fuel, 5000 * 256);
    EXPECT_EQ(rec->stores[0].count, 120);
    // Cuts the object off from its record, which leaves the re-arm a fixed amount of 2000 units.
    obj->missionRecordHandle = 0;
    NetRearmObject(obj);
    EXPECT_EQ(obj->fuel, 2000 * 256) << "no record";
}

TEST_F(NetSlotsTest, TheMaxDeathsRestartShowsItsNoticeUnlessTheLivesAreGone)
{
    struct Case {
        int32_t maxDeaths;
        int16_t losses;
        bool armed;
    } cases[] = {{-1, 5, true}, {3, 1, true}, {2, 1, false}};
    for (const Case &c : cases) {
        Players();
        g_netGameData.maxDeaths = c.maxDeaths;
        NetRestartDelay = 10;
        NetClientSlots[0].shotDown = c.losses;
        MOBJ *own = SimObjectSlot(0);
        SimClock.realSeconds = 1000;
        // The delay of 10 seconds runs from this last check in flight at 1000, so 1005 is too
        // early and 1010 is the first time that can arm the restart.
        NetCheckMaxDeaths();  // flying: the check time moves on
        own->Flags1 |= FLAGS1_DESTROYED;
        SimClock.realSeconds = 1005;
        NetCheckMaxDeaths();
        EXPECT_EQ(NetEndDeadlines.restartKind, 0) << "before the restart delay";
        SimClock.realSeconds = 1010;
        NetCheckMaxDeaths();
        EXPECT_EQ(NetEndDeadlines.restartKind != 0, c.armed) << c.maxDeaths;
        if (!c.armed)
            continue;
        // Five seconds after arming at 1010.
        EXPECT_EQ(NetEndDeadlines.restartDeadline, 1015);
        // Cleared so that the value checked below must have been written by FlowNetEndDeadlines.
        // NetCheckMaxDeaths arms the deadline, and the flow carries it out once the clock reaches
        // it.
        NetFlowFlags.restartState = 0;
        SimClock.realSeconds = 1015;
        FlowNetEndDeadlines();
        EXPECT_EQ(NetFlowFlags.restartState, NetEndDeadlines.restartKind);
        EXPECT_EQ(NetRestartNoticeUntil, 1020);
    }
}

// ---- The roster ---------------------------------------------------------------------------------

TEST_F(NetSlotsTest, TheRosterSkipsTheHostAndUnusedSlotsOneMessageEach1800Ms)
{
    NetPeer a(NetPeerRole::Client), b(NetPeerRole::Client);
    // The ids 7 and 9 differ from the slot indexes 2 and 5, so a message carrying the index
    // instead of the id would be noticed.
    SetSlot(0, 1, NetNode.own);
    SetSlot(2, 7, a.Address());
    SetSlot(5, 9, b.Address());
    NetOwnSlotIndex = 0;
    NetFlowFlags.hosting = 1;
    NetRosterReset();
    SimClock.elapsedMs = 1000;
    // Forty calls are twice the 20 slots, enough to get round the table even at one slot a call.
    // With the clock standing still they may still send just one entry.
    for (int i = 0; i < 40; i++)
        NetSendPlayerRoster();
    auto got = a.ReceiveAll(30);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes[15], NetMsgPlayerRoster);
    EXPECT_EQ(got[0].U32(MSG_ROSTER_ID), 7u);
    // 1799 ms after the first message, one short of the interval; 2800 is exactly on it.
    SimClock.elapsedMs = 2799;
    NetSendPlayerRoster();
    EXPECT_TRUE(a.ReceiveAll(30).empty());
    SimClock.elapsedMs = 2800;
    for (int i = 0; i < 40; i++)
        NetSendPlayerRoster();
    got = a.ReceiveAll(30);
    ASSERT_EQ(got.size(), 1u);
    // The next used slot after 2 is 5, whose id is 9. This entry goes to the first client too, so
    // an entry is sent to both clients.
    EXPECT_EQ(got[0].U32(MSG_ROSTER_ID), 9u);
    // The second client has not been read until now, so both entries are waiting for it.
    EXPECT_EQ(b.ReceiveAll(30).size(), 2u);
}

TEST_F(NetSlotsTest, TheRosterFlagComesOnlyFromTheHostAfterTheClientId)
{
    // The second peer sits on another loopback address, so its valid packet fails on the sender
    // alone.
    NetPeer host(NetPeerRole::Host), other(NetPeerRole::Host, "127.0.0.2");
    NetFlowFlags.client = 1;
    NetNode.host = host.Address();
    // The client id is already known here, which leaves the sender as the one thing that differs
    // between the two deliveries.
    NetFlowFlags.clientId = 4;
    auto p = other.Sample(NetMsgPlayerRoster, other.Address());
    Deliver(other, p);
    EXPECT_EQ(NetFlowFlags.roster, 0);
    p = host.Sample(NetMsgPlayerRoster, host.Address());
    Deliver(host, p);
    EXPECT_EQ(NetFlowFlags.roster, 1);
}

// ---- Sides, the event line and the name check ------------------------------------------------

TEST_F(NetSlotsTest, SidesFollowTeamModeAndFriendFoe)
{
    struct Case {
        uint8_t team;
        int32_t hostValue, slotValue;
        bool ownFriendly, otherFriendly;
    } cases[] = {
        {0, 1, 1, true, false}, {0, 0, 0, true, false},
        {1, 1, 1, true, true},  {1, 1, 0, true, false},
        {1, 0, 0, true, true},  {1, 0, 1, true, false},
    };
    for (const Case &c : cases) {
        Players();
        g_netGameData.teamMode = c.team;
        NetClientSlots[0].setup[SETUP_FRIEND_FOE] = c.hostValue;
        NetClientSlots[1].setup[SETUP_FRIEND_FOE] = c.slotValue;
        MOBJ *own = SimObjectSlot(0), *other = SimObjectSlot(1);
        // The own aircraft comes first, then the other player, whose side depends on how its value
        // compares with that of slot 0.
        NetAssignSide(0, own, MissionRecord(0));
        NetAssignSide(1, other, MissionRecord(1));
        EXPECT_EQ((own->Flags0 & FLAGS0_SIDE) != 0, c.ownFriendly);
        EXPECT_EQ((other->Flags0 & FLAGS0_SIDE) != 0, c.otherFriendly) << (int)c.team << c.hostValue << c.slotValue;
        // The side is kept in three places that have to agree: the object's flag, the record's
        // varSide (1 for a friend, 2 for an enemy) and the slot's flag.
        EXPECT_EQ(MissionRecord(1)->varSide, c.otherFriendly ? 1 : 2);
        EXPECT_EQ((NetClientSlots[1].flags & CLIENT_SLOT_SIDE) != 0, c.otherFriendly);
    }
}

TEST_F(NetSlotsTest, TheEventLineIsCentredAndBoundedAndTheNameCheckComparesNames)
{
    NetPlayerEventText("Host", " entered");
    // The text has 26 characters, so 13 blanks on both sides fill the line's 52.
    EXPECT_EQ(std::string(NetPlayerEventLine), std::string(13, ' ') + "Host has entered the game." + std::string(13, ' '));
    std::string longName(31, 'N');
    NetPlayerEventText(longName.c_str(), " left");
    // 31 + 19 = 50 characters leave one blank at either end.
    EXPECT_EQ(std::string(NetPlayerEventLine), " " + longName + " has left the game. ");
    NetPlayerEventText(longName.c_str(), " entered");
    EXPECT_EQ(strlen(NetPlayerEventLine), (size_t)NET_EVENT_LINE_CHARS);
    // 31 + 22 = 53 characters are one too many for the line, so the full stop is cut off.
    EXPECT_EQ(std::string(NetPlayerEventLine), longName + " has entered the game");

    memset(NetNameEntryField, 0, sizeof NetNameEntryField);
    memcpy(NetNameEntryField, "Host", 4);
    EXPECT_EQ(NetNameInUse(), 0);
    NetAddress a = NetPeerAddress("127.0.0.9", 4000);
    // The padded name has to match the typed one, which works because the blanks are cut when the
    // slot is filled.
    ASSERT_EQ(NetClientSlotAllocate(1, 0, &a, "Host   "), 0);
    EXPECT_STREQ(NetClientSlots[0].name, "Host") << "trailing blanks cut";
    EXPECT_EQ(NetNameInUse(), 1);
    // Copies the terminating zero as well. The two checks from here show that a part of a name is
    // no match in either direction: "Hos" against "Host", then "Host" against "Hostile".
    memcpy(NetNameEntryField, "Hos", 4);
    EXPECT_EQ(NetNameInUse(), 0);
    snprintf(NetClientSlots[0].name, sizeof NetClientSlots[0].name, "Hostile");
    memcpy(NetNameEntryField, "Host", 5);
    EXPECT_EQ(NetNameInUse(), 0);
}

// ---- The receive rules -------------------------------------------------------------------------

TEST_F(NetSlotsTest, AClientReportsOnlyItsOwnLossAndAsksOnlyForItsOwnRearm)
{
    Players();
    NetPeer client(NetPeerRole::Client);
    NetClientSlots[1].address = client.Address();
    // Makes the peer speak as entity 2, the client in slot 1.
    client.entityId = 2;
    MOBJ *host = SimObjectSlot(0);
    // A marker value: a re-arm would replace it with the record's 9000 units times 256.
    host->fuel = 1234;
    auto down = client.Sample(NetMsgPlayerDown, NetNode.own);
    // Names the host as the victim and the sender as the one to be credited. The host must not
    // count a loss that its client reports for somebody else.
    NetPeer::Put32(down, MSG_DOWN_VICTIM_ID, 1);
    NetPeer::Put32(down, MSG_DOWN_CREDITED_ID, 2);
    NetPeer::Put8(down, MSG_DOWN_CAUSE, NET_CAUSE_COLLISION);
    client.Finish(down);
    Deliver(client, down);
    EXPECT_EQ(NetClientSlots[0].shotDown, 0);
    EXPECT_EQ(NetClientSlots[1].kills, 0);
    auto rearm = client.Sample(NetMsgRestartRequest, NetNode.own);
    NetPeer::Put32(rearm, MSG_RESTART_ID, 1);
    client.Finish(rearm);
    Deliver(client, rearm);
    EXPECT_EQ(host->fuel, 1234);

    // Its own loss counts, once.
    for (int i = 0; i < 2; i++) {
        auto own = client.Sample(NetMsgPlayerDown, NetNode.own);
        NetPeer::Put32(own, MSG_DOWN_VICTIM_ID, 2);
        NetPeer::Put32(own, MSG_DOWN_KILLER_ID, 1);
        NetPeer::Put32(own, MSG_DOWN_CREDITED_ID, 1);
        NetPeer::Put8(own, MSG_DOWN_CAUSE, NET_CAUSE_COLLISION);
        client.Finish(own);
        Deliver(client, own);
    }
    EXPECT_EQ(NetClientSlots[1].shotDown, 1);
    EXPECT_EQ(NetClientSlots[0].kills, 1);
}

// ---- The results file and the too-few-players end ---------------------------------------------

TEST_F(NetSlotsTest, TheResultsFileHoldsTheTwentySlotsAndAFailedWriteKeepsTheLastOne)
{
    Players();
    NetClientSlots[1].kills = 3;
    NetClientSlots[1].pairs[0][PAIR_DEATHS_SECOND] = 5;
    // The results file is written to the current directory, which belongs to the whole process.
    // The test therefore moves to its own folder and goes back at the end.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(NetWriteResults(), 0);
    std::string bytes = TestReadFile(dir + "/ZR3NET.RES");
    // 20 slots of 404 bytes each, so slot 1 starts at byte 404.
    ASSERT_EQ(bytes.size(), 8080u);
    // Values are copied out because an offset into the byte string need not be aligned for its
    // type.
    auto u32 = [&](size_t at) {
        uint32_t v;
        memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto i16 = [&](size_t at) {
        int16_t v;
        memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    EXPECT_EQ(u32(0) & CLIENT_SLOT_IN_USE, CLIENT_SLOT_IN_USE);
    EXPECT_EQ(std::string(bytes.data() + 340), "Host");
    // Slot 1 holds its index at +4, the entity id at +8 and the object slot at +16. The kills
    // follow at +32, the matrix at +40 and the name at +340.
    EXPECT_EQ(u32(404 + 4), 1u);
    EXPECT_EQ(u32(404 + 8), 2u);
    EXPECT_EQ(u32(404 + 16), 1u) << "the aircraft's object slot";
    EXPECT_EQ(i16(404 + 32), 3);
    // Row 0 of the matrix, fifth 16-bit column: 404 + 40 + 8 = 452.
    EXPECT_EQ(i16(404 + 40 + 4 * 2), 5);
    EXPECT_EQ(std::string(bytes.data() + 404 + 340), "Kilo");
    EXPECT_NE(Log().find("opening net results file"), std::string::npos);
    EXPECT_NE(Log().find("closed net results write file"), std::string::npos);

    // The temporary name taken by a folder: the write fails and the last file stays whole.
    ASSERT_EQ(mkdir((dir + "/ZR3NET.RES.tmp").c_str(), 0700), 0);
    NetClientSlots[1].kills = 4;
    // Returns 0 although the write fails, so a caller learns of the failure from the log and not
    // from the result.
    EXPECT_EQ(NetWriteResults(), 0);
    EXPECT_EQ(TestReadFile(dir + "/ZR3NET.RES"), bytes);
    EXPECT_NE(Log().find("net results file write open ERROR"), std::string::npos);
    rmdir((dir + "/ZR3NET.RES.tmp").c_str());
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(NetSlotsTest, ALoneHostEndsTheGameThroughTheFlowsReading)
{
    SetSlot(0, 1, NetNode.own);
    NetOwnSlotIndex = 0;
    NetFlowFlags.hosting = 1;
    SimClock.realSeconds = 100;
    // The first check finds the host alone and starts the grace at 100. At 220, 120 seconds later,
    // it is over and the end is set 4 seconds ahead.
    NetCheckPlayerCount();
    EXPECT_EQ(NetEndDeadlines.tooFewEnd, 0) << "the grace";
    SimClock.realSeconds = 220;
    NetCheckPlayerCount();
    EXPECT_EQ(NetEndDeadlines.tooFewEnd, 224);
    EndRequest = 0;
    SimClock.realSeconds = 223;
    // NetCheckPlayerCount just sets the deadline. The request to end the game comes from this
    // call, at 224 and not a second earlier.
    FlowNetEndDeadlines();
    EXPECT_EQ(EndRequest, 0);
    SimClock.realSeconds = 224;
    FlowNetEndDeadlines();
    EXPECT_EQ(EndRequest, 2);
    EXPECT_EQ(EndRequestDelay, 5);
    EndRequest = 0;
    // With a second player the grace starts again.
    NetPlayersReset();
    SetSlot(1, 2, NetNode.own);
    NetCheckPlayerCount();
    // 180 seconds after the last check, longer than the wait that ended the game for the lone
    // host.
    SimClock.realSeconds = 400;
    NetCheckPlayerCount();
    EXPECT_EQ(NetEndDeadlines.tooFewEnd, 0);
}
