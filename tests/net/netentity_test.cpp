// Network entities: the compact index and the next id, the creates at a client (the own
// aircraft, remote copies, attached objects waiting for their parent, restarts and repeats),
// the silence check, the host's network objects, and the checks every entity message passes
// against its tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cockpit/viewcmds.h"
#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/viewcore.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "mission/misnobj.h"
#include "net/netentity.h"
#include "net/netreport.h"
#include "render/camera.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/weapons.h"
#include "tests/mission/image_fixture.h"
#include "tests/net/netentity_fixture.h"
#include "tests/support/world_fake.h"
#include "world/modelref.h"
#include "world/modelrefdata.h"

TEST_F(NetEntityTest, RemovingTheFirstOfThreeKeepsTheIndexCompactAndTheNextIdIsOneAboveTheHighest)
{
    for (int i = 0; i < 3; i++) {
        int entry = NetEntityAllocate(0, nullptr, i == 0 ? "Ab  cd" : "x");
        ASSERT_EQ(entry, i);
        NetEntityBindRemote(entry, Active(i + 1));
    }
    EXPECT_STREQ(NetEntityRecordById(1)->name, "Ab") << "cut at the first double blank";
    EXPECT_EQ(NetGetEntityId(SimObjectSlot(2)), 2);
    NetEntityRemove(0);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(NetEntityCount(), 2);
    EXPECT_EQ(NetGetEntityId(SimObjectSlot(1)), -1) << "the removed object's table entry is cleared";
    EXPECT_EQ(NetGetEntityId(SimObjectSlot(3)), 3);
    EXPECT_EQ(NetEntityIndexAt(NetEntityAllocate(0, nullptr, nullptr))->id, 4);
    EXPECT_EQ(Count(Log(), "ERROR: Number of objects discrepancy"), 0u);
    // A full index refuses with an internal error, and an id in use is never handed out twice.
    EXPECT_EQ(NetEntityAllocate(3, nullptr, nullptr), -1);
    while (NetEntityCount() < NET_ENTITY_SLOTS)
        ASSERT_GE(NetEntityAllocate(0, nullptr, nullptr), 0);
    EXPECT_EQ(NetEntityAllocate(0, nullptr, nullptr), -1);
    // An object outside the table is never bound.
    MOBJ outside{};
    NetEntityBindRemote(5, &outside);
    EXPECT_EQ(Count(Log(), "ERROR: NON-MOBJ ADDED"), 1u);
}

TEST_F(NetEntityTest, AClientBindsItsOwnAircraftToSlot0AndEveryOtherCreateAsARemoteCopy)
{
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    NetAddress other = NetPeerAddress("127.0.0.3", 4000);
    auto own = Create(host, 2, NetNode.own);
    Player(own, host, 1);
    NetInPacket in = In(own, host.Address());
    ASSERT_EQ(NetRecvCreateEntity(&in), 0);
    MOBJ *self = SimObjectSlot(0);
    EXPECT_EQ(NetGetEntityId(self), 2);
    EXPECT_EQ(NetEntityRecordById(2)->ownership, NET_OWN_LOCAL);
    EXPECT_TRUE(self->Flags8 & FLAGS8_REPORTED_HERE);
    EXPECT_FALSE(self->Flags8 & FLAGS8_REMOTE);
    EXPECT_EQ(NetFlowFlags.clientId, 2);
    EXPECT_EQ(NetFlowFlags.client, 1);
    EXPECT_EQ(NetFlowFlags.networkGame, 1);
    EXPECT_EQ(NetOwnSlotIndex, 1);
    EXPECT_EQ(NetEntityCreateCompleted(), 1);
    EXPECT_EQ(NetSlotFindByObject(self), 1);

    // The host's aircraft and a ship: remote copies, the ship from the top of the table.
    auto hostAircraft = Create(host, 1, other);
    Player(hostAircraft, host, 0);
    auto ship = Create(host, 3, other, 0x401);
    for (auto *p : {&hostAircraft, &ship}) {
        NetInPacket i = In(*p, host.Address());
        ASSERT_EQ(CreateEntity(&i), 0);
    }
    MOBJ *copy = NetEntityFindById_C(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ObjectSlotOf(copy), 1);
    EXPECT_EQ(NetEntityRecordById(1)->ownership, NET_OWN_REMOTE);
    EXPECT_TRUE(copy->Flags8 & FLAGS8_REMOTE);
    EXPECT_TRUE(copy->Flags0 & FLAGS0_ACTIVE);
    EXPECT_EQ(copy->altitude, 50000);
    EXPECT_EQ(ObjectSlotOf(NetEntityFindById_C(3)), OBJECT_TABLE_SLOTS - 1);
    EXPECT_NE(Log().find("Received - create entity ID:  2 \n"), std::string::npos);
}

TEST_F(NetEntityTest, AnAttachedObjectWaitsForItsParentAndAKnownIdIsARestartOrARepeat)
{
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    NetAddress other = NetPeerAddress("127.0.0.3", 4000);
    auto child = Create(host, 7, other);
    NetPeer::Put8(child, MSG_CREATE_FLAGS + 7, FLAGS7_ATTACHED);
    NetPeer::Put32(child, MSG_CREATE_PARENT_ID, 6);
    NetPeer::Put32(child, MSG_CREATE_ATTACH_Y, 300);
    host.Finish(child);
    NetInPacket in = In(child, host.Address());
    EXPECT_EQ(CreateEntity(&in), 1) << "withheld: no acknowledgement";
    EXPECT_EQ(NetEntityIndexFind(7), -1);
    EXPECT_EQ(NetEntityMissingId(), 6);

    auto parent = Create(host, 6, other, 0x400);
    NetInPacket pin = In(parent, host.Address());
    ASSERT_EQ(CreateEntity(&pin), 0);
    EXPECT_EQ(NetEntityMissingId(), -1);
    ASSERT_EQ(CreateEntity(&in), 0);
    MOBJ *c = NetEntityFindById_C(7);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->Flags7 & FLAGS7_ATTACHED);
    EXPECT_EQ(c->parentSlot, ObjectSlotOf(NetEntityFindById_C(6)));
    EXPECT_EQ(c->parentOffset[1], 300);

    // The same create again is a repeat; a player's copy that is down is restarted.
    ASSERT_EQ(CreateEntity(&pin), 0);
    EXPECT_EQ(Count(Log(), "Re-received create entity - IGNORED for:  6 "), 1u);
    auto player = Create(host, 8, other);
    Player(player, host, 2);
    NetInPacket plin = In(player, host.Address());
    ASSERT_EQ(CreateEntity(&plin), 0);
    MOBJ *p = NetEntityFindById_C(8);
    p->Flags9 |= FLAGS9_RETIRED;
    ASSERT_EQ(CreateEntity(&plin), 0);
    EXPECT_EQ(Count(Log(), "restarted player-C  8 "), 1u);
    EXPECT_EQ(NetEntityRecordById(8)->restartCount, 1);
    EXPECT_FALSE(p->Flags9 & FLAGS9_RETIRED);
}

TEST_F(NetEntityTest, SilentEntitiesGoInOnePassButAnEjectingOneStays)
{
    NetFlowFlags.hosting = 0;
    SimClock.simTimeMs = 1000;
    for (int i = 0; i < 4; i++)
        NetEntityBindRemote(NetEntityAllocate(0, nullptr, nullptr), Active(i + 1));
    // Entities 2 and 3 are neighbours in the index; 4 is ejecting; 1 reported in time.
    NetEntitySetReportDeadline(1, 30000);
    SimObjectSlot(4)->ejectionState = 2;
    SimClock.simTimeMs = 1000 + NET_ENTITY_SILENCE_MS;
    NetRemoveSilentEntities();
    EXPECT_EQ(Ids().size(), 4u) << "not more than 10 seconds yet";
    SimClock.simTimeMs += 2000;
    NetRemoveSilentEntities();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(Count(Log(), "Warning: entity not reporting in, removed: "), 2u);
    EXPECT_FALSE(SimObjectSlot(2)->Flags0 & FLAGS0_ACTIVE) << "its object is removed";
    // An entity this node owns reports itself and is never silent here.
    NetEntityOwnLocal(NetEntityAllocate(0, nullptr, nullptr), Active(9));
    SimClock.simTimeMs += 60000;
    NetRemoveSilentEntities();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{4, 5}));
}

// A create that fails a check is dropped unacknowledged and counted; one from a node other
// than the host never reaches the handler.
TEST_F(NetEntityTest, CreatesWithFieldsOutsideTheirTablesAreDroppedUnacknowledged)
{
    NetPeer host(NetPeerRole::Host), stranger(NetPeerRole::Host);
    ClientOf(host.Address());
    NetAddress other = NetPeerAddress("127.0.0.3", 4000);
    struct Case {
        const char *what;
        int slot;
        int missionObject;
        int32_t id;
    } cases[] = {{"slot 20", 20, -1, 5}, {"mission object 1000", 0, 1000, 5}, {"id -1", 0, -1, -1}};
    for (const Case &c : cases) {
        auto p = Create(host, c.id, other);
        Player(p, host, (uint32_t)c.slot);
        NetPeer::Put16(p, MSG_CREATE_MISSION_OBJ, (uint16_t)c.missionObject);
        host.Finish(p);
        NetInPacket in = In(p, host.Address());
        EXPECT_EQ(NetRecvCreateEntity(&in), 1) << c.what;
        EXPECT_EQ(NetEntityCount(), 0) << c.what;
    }
    EXPECT_EQ(NetEntityStats.createsDropped, 3u);
    for (const ClientSlot &s : NetClientSlots)
        EXPECT_EQ(s.flags, 0u);

    // Through the receive loop: a reliable create from a stranger is neither taken nor echoed.
    auto p = Create(stranger, 5, other);
    NetPeer::Put16(p, 12, NET_FLAG_RECORD | NET_FLAG_RELIABLE);
    stranger.Finish(p);
    Deliver(stranger, p);
    EXPECT_EQ(NetEntityCount(), 0);
    EXPECT_EQ(NetEdgeDrops[NET_RULE_HOST], 1u);
    EXPECT_FALSE(stranger.Receive(50).has_value()) << "no acknowledgement";
    // At a host no create is taken at all.
    NetFlowFlags.hosting = 1;
    auto q = Create(host, 5, other);
    NetInPacket in = In(q, host.Address());
    EXPECT_EQ(NetRecvCreateEntity(&in), 1);
    EXPECT_EQ(NetEntityCount(), 0);
}

TEST_F(NetEntityTest, AHostTakesARemoveOnlyForTheSendersOwnAircraft)
{
    NetPeer client(NetPeerRole::Client);
    NetFlowFlags.hosting = 1;
    NetNode.host = NetNode.own;
    NetOwnSlotIndex = 0;
    NetEntityOwnLocal(NetEntityAllocate(0, &NetNode.own, "Host"), Active(0));
    ASSERT_EQ(NetClientSlotAllocate(1, 0, &NetNode.own, "Host"), 0);
    int entry = NetEntityAllocate(0, &client.Address(), "Kilo");
    ASSERT_EQ(NetClientSlotAllocate(2, 1, &client.Address(), "Kilo"), 1);
    NetEntityBindRemote(entry, Active(1));
    NetEntityOwnLocal(NetEntityAllocate(0, &NetNode.own, nullptr), Active(2));
    for (int32_t victim : {1, 3}) {
        auto p = client.Build(NetMsgEntityRemove, 28, 0x1000);
        NetPeer::Put32(p, MSG_REMOVE_ID, (uint32_t)victim);
        client.Finish(p);
        Deliver(client, p);
    }
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(NetEdgeDrops[NET_RULE_OWN_ENTITY], 2u);
    auto own = client.Build(NetMsgEntityRemove, 28, 0x1000);
    NetPeer::Put32(own, MSG_REMOVE_ID, 2);
    client.Finish(own);
    Deliver(client, own);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 3}));
    // The host relays it to the players as its own.
    auto relayed = client.Receive(200);
    ASSERT_TRUE(relayed.has_value());
    EXPECT_EQ(relayed->id, NetMsgEntityRemove);
    EXPECT_EQ(relayed->U32(MSG_REMOVE_ID), 2u);
}

TEST_F(NetEntityTest, AClientRefusedByItsHostLogsWhyAndTheCarrierReason)
{
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    NetFlowFlags.clientId = 4;
    auto p = host.Build(NetMsgEntityRemove, 28, 0x1000);
    NetPeer::Put32(p, MSG_REMOVE_ID, 4);
    NetPeer::Put32(p, MSG_REMOVE_REASON, 1);
    host.Finish(p);
    Deliver(host, p);
    EXPECT_EQ(NetLinkState, 8);
    ExpectInOrder(Log(), {"Entry to game denied - check conditions\n", "Unable to be initialized on carrier deck\n"});
}

TEST_F(NetEntityTest, IdentityQueriesAreAnsweredOncePerSecondAndSourceAndOnlyForKnownAskers)
{
    NetPeer client(NetPeerRole::Client);
    NetFlowFlags.hosting = 1;
    NetNode.host = NetNode.own;
    NetEntityOwnLocal(NetEntityAllocate(0, &NetNode.own, "Host"), Active(0));
    ASSERT_EQ(NetClientSlotAllocate(1, 0, &NetNode.own, "Host"), 0);
    int entry = NetEntityAllocate(0, &client.Address(), "Kilo");
    ASSERT_EQ(NetClientSlotAllocate(2, 1, &client.Address(), "Kilo"), 1);
    NetEntityBindRemote(entry, Active(1));
    auto query = [&](int32_t asker, int32_t id, int reason) {
        auto p = client.Build(NetMsgEntityIdQuery, 64, 0);
        NetPeer::Put32(p, MSG_QUERY_CLIENT_ID, (uint32_t)asker);
        NetPeer::Put32(p, MSG_QUERY_ENTITY_ID, (uint32_t)id);
        NetPeer::Put32(p, MSG_QUERY_REASON, (uint32_t)reason);
        client.Finish(p);
        return p;
    };
    for (int i = 0; i < 100; i++)
        ASSERT_TRUE(client.Send(SystemAddress(), query(2, 1, 1)));
    ReceiveFrames(100);
    auto answers = client.ReceiveAll(100);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, NetMsgCreateEntity);
    EXPECT_EQ(answers[0].U32(MSG_CREATE_ID), 1u);
    EXPECT_EQ(answers[0].U8(MSG_CREATE_IS_ANSWER), 1);
    EXPECT_EQ(answers[0].flags & NET_FLAG_RELIABLE, 0) << "an answer is never stored";
    EXPECT_EQ(Count(Log(), "Host response to ID, re unknown ID:  1 "), 1u);
    // An unknown asker gets nothing; an unknown entity is logged.
    Deliver(client, query(9, 1, 1));
    Deliver(client, query(2, 77, 1));
    EXPECT_TRUE(client.ReceiveAll(50).empty());
    EXPECT_EQ(Count(Log(), "Warning: Host has no info on ID:  77 "), 1u);
    // Other reasons: every tenth query of the entity is answered, however many reports of it
    // the host sends meanwhile.
    SimClock.elapsedMs += 5000;
    int answered = 0;
    for (int i = 0; i < 20; i++) {
        SimClock.elapsedMs += 1500;
        NetObjectCheckRef(SimObjectSlot(0));
        answered += NetHostAnswerIdQuery(2, 1, 0, &client.Address()) == 0;
    }
    EXPECT_EQ(answered, 2);
}

TEST_F(NetEntityTest, MissionObjectMessagesNameOnlyRecordsOfTheirTables)
{
    NetPeer client(NetPeerRole::Client);
    NetFlowFlags.hosting = 1;
    NetNode.host = NetNode.own;
    ASSERT_EQ(NetClientSlotAllocate(2, 1, &client.Address(), "Kilo"), 0);
    MissionObjectRecord *placed = MissionRecord(5);
    placed->objectRef = MREC_OBJECT_PLACED;
    placed->varType = 0x901;
    StaticObjectListAdd(placed);
    auto reply = [&](int32_t index) {
        auto p = client.Build(NetMsgMissionObjectReply, 88, 0);
        NetPeer::PutAddr(p, MSG_MOREPLY_CLIENT_ADDR, client.Address());
        NetPeer::PutAddr(p, MSG_MOREPLY_HOST_ADDR, NetNode.own);
        NetPeer::Put32(p, MSG_MOREPLY_INDEX, (uint32_t)index);
        client.Finish(p);
        return p;
    };
    for (int32_t outside : {1, -1, 1000})
        Deliver(client, reply(outside));
    EXPECT_TRUE(client.ReceiveAll(50).empty()) << "a record the list does not hold is never answered";
    Deliver(client, reply(5));
    auto state = client.Receive(200);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->id, NetMsgMissionObjectState);
    EXPECT_EQ(state->U16(MSG_MOSTATE_OBJECT_ID), 5);

    // At a client: a state from the host places the record once; an index outside the block is
    // dropped, and a name offset outside the image names nothing.
    memset(placed, 0, sizeof *placed);
    StaticObjectListClear();
    NetFlowFlags.hosting = 0;
    NetNode.host = client.Address();
    std::vector<uint8_t> bytes = state->bytes;
    NetPeer::PutAddr(bytes, MSG_MOSTATE_CLIENT_ADDR, NetNode.own);
    NetPeer::Put32(bytes, MSG_MOSTATE_NAME_OFFSET, 0x7FFFFFF0u);
    client.Finish(bytes);
    NetInPacket in = In(bytes, client.Address());
    NetPeer::Put16(bytes, MSG_MOSTATE_OBJECT_ID, 1000);
    client.Finish(bytes);
    NetRecvMissionObjectState(&in);
    EXPECT_EQ(NetEntityStats.missionObjects, 0u);
    NetPeer::Put16(bytes, MSG_MOSTATE_OBJECT_ID, 5);
    client.Finish(bytes);
    NetRecvMissionObjectState(&in);
    NetRecvMissionObjectState(&in);
    EXPECT_EQ(NetEntityStats.missionObjects, 1u);
    EXPECT_EQ(placed->objectRef, MREC_OBJECT_PLACED);
    EXPECT_EQ(placed->varType, 0x901u);
    EXPECT_EQ(placed->varName, 0u);
    EXPECT_EQ(StaticObjectList[0], placed);
}

// A player's removal takes its group along: an entity of the group goes first, and the player's
// own entry is found again after the index moved under it.
TEST_F(NetEntityTest, APlayersRemovalTakesItsGroupsEntitiesAlong)
{
    NetFlowFlags.hosting = 1;
    NetNode.host = NetNode.own;
    NetOwnSlotIndex = 0;
    NetAddress client = NetPeerAddress("127.0.0.1", 4000);
    NetEntityOwnLocal(NetEntityAllocate(0, &NetNode.own, "Host"), Active(0));
    ASSERT_EQ(NetClientSlotAllocate(1, 0, &NetNode.own, "Host"), 0);
    NetEntityOwnLocal(NetEntityAllocate(0, &NetNode.own, nullptr), Active(3));
    int entry = NetEntityAllocate(0, &client, "Kilo");
    ASSERT_EQ(NetClientSlotAllocate(3, 1, &client, "Kilo"), 1);
    NetEntityBindRemote(entry, Active(1));
    MOBJ *weapon = Active(2);
    weapon->ownerRef = 1;  // launched by the client's aircraft
    NetEntityBindRemote(NetEntityAllocate(0, &client, nullptr), weapon);
    ASSERT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(NetEntityRemoveById(3), 0);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(NetEntityCount(), 2);
    EXPECT_FALSE(weapon->Flags0 & FLAGS0_ACTIVE);
    EXPECT_FALSE(SimObjectSlot(1)->Flags0 & FLAGS0_ACTIVE);
    EXPECT_EQ(Count(Log(), "ERROR: Number of objects discrepancy"), 0u);
    EXPECT_EQ(NetSlotFindByObject(SimObjectSlot(1)), -1) << "the player left";
}

// A create whose model this node cannot give is refused before any slot is touched: logged,
// counted, not acknowledged, so the host sends it again; no fatal text is kept, which stays the
// mission's own object's.
TEST_F(NetEntityTest, ACreateWithoutAModelIsRefusedUnacknowledgedWhereAMissionObjectStops)
{
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    NetAddress other = NetPeerAddress("127.0.0.3", 4000);
    // The first generic entry's model is on its way: the lookup gives none.
    ModelRefEntry *entry = ModelRefEntryAt(GenericModelList, 0);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(GenericModelList->models[0].model.load(), nullptr);
    const uint32_t type = ModelRefCode(entry);
    const uint8_t savedFlags = entry->flags[0];
    entry->flags[0] |= MODEL_REF_LOAD_REQUESTED;
    FatalMessagesClear();
    MOBJ *self = SimObjectSlot(0);
    self->altitude = 1234;
    auto own = Create(host, 2, NetNode.own, type);
    Player(own, host, 1);
    auto copy = Create(host, 3, other, type);
    NetPeer::Put16(copy, 12, NET_FLAG_RECORD | NET_FLAG_RELIABLE);
    host.Finish(copy);
    NetInPacket in = In(own, host.Address());
    EXPECT_EQ(CreateEntity(&in), 1);
    EXPECT_EQ(self->altitude, 1234) << "the own slot is untouched";
    EXPECT_EQ(NetFlowFlags.clientId, 0);
    EXPECT_EQ(NetFlowFlags.client, 0);
    Deliver(host, copy);
    EXPECT_FALSE(host.Receive(50).has_value()) << "no acknowledgement";
    EXPECT_EQ(NetEntityCount(), 0);
    EXPECT_EQ(NetEntityStats.createsDropped, 2u);
    EXPECT_EQ(Count(Log(), "Warning: create entity refused, object model not found: "), 2u);
    EXPECT_EQ(FatalMessages[0], nullptr);
    // The mission's own object of that type keeps its fatal stop.
    EXPECT_EQ(MissionCreateDynamicObject_C(SimObjectSlot(9), nullptr, type, 0x1C0001), 1);
    ASSERT_NE(FatalMessages[0], nullptr);
    EXPECT_STREQ(FatalMessages[0], "OBJECT MODEL NOT FOUND\n");
    FatalMessagesClear();
    // Once a model can be given, the create sent again is taken and acknowledged.
    entry->flags[0] = savedFlags;
    Deliver(host, copy);
    EXPECT_TRUE(host.Receive(200).has_value());
    EXPECT_NE(NetEntityFindById_C(3), nullptr);
}

// The rest of a create's apply: the view on the object cuts to it, an ejecting copy has no
// canopy, seats or pilots, and an aircraft attached on the carrier's catapult takes its number
// and moves the catapult.
TEST_F(NetEntityTest, ACreateCutsTheViewEmptiesAnEjectingCopyAndMovesTheCarriersCatapult)
{
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    NetAddress other = NetPeerAddress("127.0.0.3", 4000);
    g_viewCore.viewedObject = SimObjectSlot(0);
    g_viewState.viewChanged = 0;
    CameraOrbit.lastObjectHeading = 1200;
    auto own = Create(host, 2, NetNode.own);
    Player(own, host, 1);
    NetInPacket in = In(own, host.Address());
    ASSERT_EQ(CreateEntity(&in), 0);
    EXPECT_EQ(g_viewCore.viewedObject, SimObjectSlot(0));
    EXPECT_EQ(g_viewState.viewChanged, 1);
    EXPECT_EQ(CameraOrbit.lastObjectHeading, -1);

    auto flying = Create(host, 3, other);
    auto ejecting = Create(host, 4, other);
    NetPeer::Put8(ejecting, MSG_CREATE_EJECT, 3);
    host.Finish(ejecting);
    for (auto *p : {&flying, &ejecting}) {
        NetInPacket i = In(*p, host.Address());
        ASSERT_EQ(CreateEntity(&i), 0);
    }
    const int f = ObjectSlotOf(NetEntityFindById_C(3)), e = ObjectSlotOf(NetEntityFindById_C(4));
    enum { SEAT_STATION = 3, PILOT_STATION = 5 };
    EXPECT_EQ(StationTable[f][SEAT_STATION], WEAPON_KEY_SEAT);
    EXPECT_EQ(StationTable[f][PILOT_STATION], WEAPON_KEY_PILOT);
    EXPECT_EQ(SimObjectSlot(f)->canopyGone, 0);
    EXPECT_EQ(StationTable[e][SEAT_STATION], 0);
    EXPECT_EQ(StationTable[e][PILOT_STATION], 0);
    EXPECT_EQ(SimObjectSlot(e)->canopyGone, 1);

    auto carrier = Create(host, 5, other, 0x400);
    NetInPacket cin = In(carrier, host.Address());
    ASSERT_EQ(CreateEntity(&cin), 0);
    MOBJ *ship = NetEntityFindById_C(5);
    ASSERT_NE(ship, nullptr);
    ship->Flags9 = 0;
    struct Case {
        int32_t id;
        uint8_t status;
        bool catapult;
    } cases[] = {{6, 2, true}, {7, 5, false}};
    for (const Case &c : cases) {
        auto p = Create(host, c.id, other);
        NetPeer::Put8(p, MSG_CREATE_FLAGS + 7, FLAGS7_ATTACHED);
        NetPeer::Put32(p, MSG_CREATE_PARENT_ID, 5);
        NetPeer::Put8(p, MSG_CREATE_STATUS, c.status);
        host.Finish(p);
        NetInPacket i = In(p, host.Address());
        ASSERT_EQ(CreateEntity(&i), 0);
        EXPECT_EQ(NetEntityFindById_C(c.id)->catapultNumber, c.catapult ? c.status : 0) << c.id;
    }
    EXPECT_TRUE(ship->parts[PART_CATAPULT_BASE + 2].state & PART_STATE_DOWN);
    EXPECT_EQ(ship->Flags9 & FLAGS9_STATE_CHANGED, FLAGS9_STATE_CHANGED);
    for (int n : {1, 3, 4})
        EXPECT_FALSE(ship->parts[PART_CATAPULT_BASE + n].state & PART_STATE_DOWN) << n;
    // The copy's own create carries the catapult number again.
    uint8_t bytes[283] = {};
    ASSERT_EQ(NetEntityBuildCreate(NetEntityIndexFind(6), bytes, 0), 0);
    EXPECT_EQ(bytes[MSG_CREATE_STATUS], 2);
}

// The host's network objects: the placed objects of the mission image's list become entities
// it owns; a record without an object of the table, and an id outside the records, give none.
TEST_F(NetEntityTest, AHostRegistersThePlacedObjectsOfTheNetworkObjectList)
{
    NetFlowFlags.hosting = 1;
    NetFlowFlags.networkGame = 1;
    NetNode.host = NetNode.own;
    TestImage img;
    img.AppendScriptList({0, 3, 4, 7});
    img.Put32(MHDR_NET_OBJECTS, img.Append({3, 4, 1000, 7, -1}));
    LoadedImageScope loaded(img);
    ASSERT_EQ(InitObjectsXrefs(), 0);
    MOBJ *ship = Active(10, 0x400);
    MissionRecord(3)->objectRef = MissionRefOfSlot(10);
    MissionRecord(7)->objectRef = MREC_OBJECT_PLACED;  // record-only: its state goes by 38 to 40
    const uint32_t errors = DebugInternalErrors();
    NetEntityRegisterNetworkObjects();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1}));
    EXPECT_EQ(NetEntityFindById_C(1), ship);
    EXPECT_EQ(NetEntityRecordById(1)->ownership, NET_OWN_LOCAL);
    EXPECT_TRUE(ship->Flags8 & FLAGS8_REPORTED_HERE);
    EXPECT_EQ(DebugInternalErrors(), errors + 1) << "the id outside the records";
    // Registered once: a second pass finds it networked already.
    NetEntityRegisterNetworkObjects();
    EXPECT_EQ(NetEntityCount(), 1);
}

// ---- Launches ----------------------------------------------------------------------------------

// A create loads the stations of the stores its record lists, as a mission start does, so that
// an aircraft made by a create (a client's own among them) can fire what it carries; a store
// the record does not list has its count alone.
TEST_F(NetEntityTest, ACreateLoadsTheStationsOfTheStoresItsRecordLists)
{
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    auto own = Create(host, 2, NetNode.own);
    Player(own, host, 1);
    NetPeer::Put16(own, MSG_CREATE_MISSION_OBJ, 3);
    NetPeer::Put16(own, MSG_CREATE_STORES, 2002);  // AIM-9, two of them
    NetPeer::Put16(own, MSG_CREATE_STORES + 2, 2);
    NetPeer::Put8(own, MSG_CREATE_AIM9, 2);
    NetPeer::Put8(own, MSG_CREATE_AIM120, 4);  // not in the list
    host.Finish(own);
    NetInPacket in = In(own, host.Address());
    ASSERT_EQ(CreateEntity(&in), 0);
    MOBJ *self = SimObjectSlot(0);
    ASSERT_EQ(NetGetEntityId(self), 2);
    const StoreRow *aim9 = StoreRowOf(2002);
    ASSERT_NE(aim9, nullptr);
    EXPECT_EQ(std::count(StationTable[0], StationTable[0] + STATION_ROW_BYTES, (uint8_t)aim9->key), 2);
    EXPECT_EQ(self->aim9Count, 2);
    EXPECT_EQ(self->aim120Count, 4);
    EXPECT_EQ(MissionRecord(3)->stores[0].code, 2002);
}

// A client's own launch: the fire command tells the host, with the launcher's launch count
// raised in its network reference and the locked target as its entity; the weapon the client
// launched at once carries that reference, and the host's create of its own launch binds the
// client's weapon to the host's entity as a copy (no second object, acknowledged).
TEST_F(NetEntityTest, AClientsLaunchReachesItsHostAndTheHostsCreateBindsTheClientsOwnWeapon)
{
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    NetAddress hostOwner = NetPeerAddress("127.0.0.3", 4000);
    auto own = Create(host, 2, NetNode.own);
    Player(own, host, 1);
    auto hostAircraft = Create(host, 1, hostOwner);
    Player(hostAircraft, host, 0);
    for (auto *p : {&own, &hostAircraft}) {
        NetInPacket i = In(*p, host.Address());
        ASSERT_EQ(CreateEntity(&i), 0);
    }
    MOBJ *self = SimObjectSlot(0), *target = NetEntityFindById_C(1);
    ASSERT_NE(target, nullptr);
    self->target = TargetOfSlot(ObjectSlotOf(target));
    self->Flags1 |= FLAGS1_SEEKER_LOCKED;
    NetEntityFireCommand(self, 0x20);
    std::optional<NetPeerPacket> cmd;
    for (int i = 0; i < 10 && !(cmd && cmd->id == NetMsgEntityCommand); i++) cmd = host.Receive(200);
    ASSERT_TRUE(cmd && cmd->id == NetMsgEntityCommand);
    EXPECT_EQ(cmd->U32(MSG_COMMAND_ID), 2u);
    EXPECT_EQ(cmd->U32(MSG_COMMAND_NETREF), 0x01000002u);
    EXPECT_EQ(cmd->U32(MSG_COMMAND_TARGET), 1u);
    EXPECT_EQ(cmd->U16(MSG_COMMAND_CODE), 0x20);

    // The client's own missile: a copy of the launcher, so it carries the reference.
    MOBJ *missile = Active(20, 0x0000);
    missile->networkReference = self->networkReference;
    auto weapon = Create(host, 7, hostOwner, 0x0000);
    NetPeer::Put32(weapon, MSG_CREATE_NETREF, 0x01000002u);
    NetPeer::Put32(weapon, MSG_CREATE_ALT, 77777);
    host.Finish(weapon);
    NetInPacket in = In(weapon, host.Address());
    EXPECT_EQ(CreateEntity(&in), 0);
    EXPECT_EQ(NetEntityFindById_C(7), missile);
    EXPECT_EQ(NetEntityRecordById(7)->ownership, NET_OWN_REMOTE);
    EXPECT_TRUE(missile->Flags8 & FLAGS8_REMOTE);
    EXPECT_NE(missile->altitude, 77777) << "nothing else of the packet is applied";
    EXPECT_EQ(NetEntityCount(), 3);
    // A launch this node has no weapon of its own for takes no object; the create waits.
    auto stray = Create(host, 8, hostOwner, 0x0000);
    NetPeer::Put32(stray, MSG_CREATE_NETREF, 0x02000002u);
    host.Finish(stray);
    NetInPacket s = In(stray, host.Address());
    EXPECT_NE(CreateEntity(&s), 0);
    EXPECT_EQ(NetEntityFindById_C(8), nullptr);
}
