// Entity reports, commands and smoothing: the order of the state reports, the correction and
// the snap, the attitude and part rates, the part entries' checks, the commands withheld until
// their entity exists and their table checks, the copies kept alive by their reports, the
// clearing of an object's network state, and a copy that follows a client's circle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/clockfactor.h"
#include "core/worldpos.h"
#include "net/netreport.h"
#include "sim/eject.h"
#include "sim/objstep.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/stepsvc.h"
#include "tests/net/netentity_fixture.h"

namespace {

struct Report {
    int32_t id = 2;
    uint32_t x = 0x10000000, z = 0x20000000;
    int32_t alt = 500000;
    uint8_t zoneX = 3, zoneZ = 4;
    int32_t velocity[3] = {0, 0, 0};
    int16_t pitch = 0, heading = 0, roll = 0;
    uint8_t bits = NET_STATE_FLYING;
    uint32_t type = 0x203;
    struct Part {
        uint8_t key;
        uint16_t offset;
        int32_t value;
    };
    std::vector<Part> parts;
    bool endMark = true;
    int length = 0;  // 0: the list's end (at least 100)
};

}  // namespace

class NetReportTest : public NetEntityTest {
protected:
    NetPeer client{NetPeerRole::Client};
    MOBJ *copy = nullptr;

    void SetUp() override
    {
        NetEntityTest::SetUp();
        memset(&NetReportStats, 0, sizeof NetReportStats);
        NetFlowFlags.hosting = 1;
        NetFlowFlags.networkGame = 1;
        NetNode.host = NetNode.own;
        SetSlot(0, 1, NetNode.own);
        NetOwnSlotIndex = 0;
        SetSlot(1, 2, client.Address());
        copy = Copy(2, 1, client.Address());
        SimClock.framesPerSecond100 = 1500;
        SimClock.ticks60 = 1000;
        SimClock.simTimeMs = 20000;
    }

    // A remote copy of entity `id` in `slot`, owned by `owner`.
    static MOBJ *Copy(int32_t id, int slot, const NetAddress &owner, uint32_t type = 0x203)
    {
        int entry = NetEntityAllocate(id, &owner, "Kilo");
        EXPECT_GE(entry, 0);
        MOBJ *obj = Active(slot, type);
        obj->Flags1 |= FLAGS1_FLYING;
        obj->speed = 300;
        obj->positionX = 0x10000000;
        obj->positionZ = 0x20000000;
        obj->zoneX = 3;
        obj->zoneZ = 4;
        obj->altitude = 500000;
        NetEntityBindRemote(entry, obj);
        return obj;
    }

    static std::vector<uint8_t> States(NetPeer &from, const Report &r, uint32_t sequence)
    {
        from.sequence = sequence;
        int end = MSG_STATES_PARTS + (int)(r.parts.size() + (r.endMark ? 1 : 0)) * MSG_STATES_PART_BYTES;
        int length = r.length ? r.length : std::max(end, 100);
        auto p = from.Build(NetMsgEntityStates, length, 0x1000);
        NetPeer::Put32(p, MSG_STATES_ID, (uint32_t)r.id);
        NetPeer::Put32(p, MSG_STATES_TYPE, r.type);
        NetPeer::Put8(p, MSG_STATES_BITS, r.bits);
        for (int i = 0; i < 3; i++) NetPeer::Put32(p, MSG_STATES_VEL_X + 4 * i, (uint32_t)r.velocity[i]);
        NetPeer::Put32(p, MSG_STATES_X, r.x);
        NetPeer::Put32(p, MSG_STATES_Z, r.z);
        NetPeer::Put32(p, MSG_STATES_ALT, (uint32_t)r.alt);
        NetPeer::Put8(p, MSG_STATES_ZONE_X, r.zoneX);
        NetPeer::Put8(p, MSG_STATES_ZONE_Z, r.zoneZ);
        NetPeer::Put16(p, MSG_STATES_PITCH, (uint16_t)r.pitch);
        NetPeer::Put16(p, MSG_STATES_HEADING, (uint16_t)r.heading);
        NetPeer::Put16(p, MSG_STATES_ROLL, (uint16_t)r.roll);
        int at = MSG_STATES_PARTS;
        for (const auto &part : r.parts) {
            if (at + 8 > length) break;
            NetPeer::Put8(p, at, part.key);
            NetPeer::Put16(p, at + 2, part.offset);
            NetPeer::Put32(p, at + 4, (uint32_t)part.value);
            at += 8;
        }
        if (r.endMark && at + 8 <= length) {
            NetPeer::Put8(p, at, 0xFF);
            NetPeer::Put16(p, at + 2, 0xFFFF);
            NetPeer::Put32(p, at + 4, 0xFFFFFFFFu);
        }
        from.Finish(p);
        return p;
    }
    // Hands a report to its handler as the receive loop would, in the current frame.
    void Apply(const std::vector<uint8_t> &p, const NetAddress &source)
    {
        NetInPacket in = In(p, source);
        EXPECT_EQ(NetRecvEntityQuery(&in), 0);
    }
    static std::vector<uint8_t> Command(NetPeer &from, int32_t id, uint16_t code, uint32_t target = 0,
                                        uint16_t value = 0, uint16_t flags = 0x1000)
    {
        auto p = from.Build(NetMsgEntityCommand, 96, flags);
        NetPeer::PutAddr(p, MSG_COMMAND_SENDER_ADDR, from.Address());
        NetPeer::Put32(p, MSG_COMMAND_ID, (uint32_t)id);
        NetPeer::Put32(p, MSG_COMMAND_NETREF, 0x02000002u);
        NetPeer::Put32(p, MSG_COMMAND_TARGET, target);
        NetPeer::Put16(p, MSG_COMMAND_CODE, code);
        NetPeer::Put16(p, MSG_COMMAND_VALUE, value);
        from.Finish(p);
        return p;
    }
    // The first record of the type's gear group, its offset in the part area.
    static int GearRecord()
    {
        const PartGroupEntry *const *gear = PartGearList(0x203);
        return gear && gear[0] ? PartKindOffset(gear[0]->kind) / 8 : -1;
    }
};

TEST_F(NetReportTest, OlderReportsAndSecondReportsOfAFrameAreIgnoredAndTheOrderWrapsPast0xFFFFFFFF)
{
    Report r;
    const struct {
        uint32_t sequence;
        bool newFrame;
        bool applied;
    } cases[] = {
        {0xFFFFFF00u, true, true},
        {0xFFFFFF01u, false, false},  // the second report of the frame
        {0xFFFFFE00u, true, false},   // older than the last accepted one
        {0xFFFFFFFFu, true, true},
        {10, true, true},             // later in serial-number arithmetic
        {0xFFFFFFF0u, true, false},
    };
    uint32_t x = 0x10000000;
    for (const auto &c : cases) {
        if (c.newFrame) NetEntityFrameFlagsClear();
        r.x = ++x;
        Apply(States(client, r, c.sequence), client.Address());
        EXPECT_EQ(copy->netPositionX == x, c.applied) << std::hex << c.sequence;
    }
    EXPECT_EQ(NetReportStats.reportsApplied, 3u);
    EXPECT_EQ(NetReportStats.reportsSameFrame, 1u);
    EXPECT_EQ(NetReportStats.reportsStale, 2u);
    EXPECT_EQ(NetEntityRecordById(2)->reportDeadline, SimClock.simTimeMs + NET_ENTITY_SILENCE_MS);
    EXPECT_TRUE(copy->Flags8 & FLAGS8_NET_REPORT_RECEIVED);
}

TEST_F(NetReportTest, AttitudeErrorsAreSteeredTheShortWayAndLargeOnesHalvedAgain)
{
    // 4 ticks at 15 frames a second: an interval of 100 hundredths of a frame.
    const struct {
        int16_t current, reported;
        int16_t rate;
    } cases[] = {
        {0, 20000, -2200},      // -8,800 the short way: half, and half again
        {0, -20000, 2200},
        {0, 1000, 500},
        {0, 7300, 1825},
        {28000, 400, 600},      // across the full turn
    };
    uint32_t sequence = 5000;
    for (const auto &c : cases) {
        copy->heading = c.current;
        copy->lastSendTick = SimClock.ticks60 - 4;
        NetEntityFrameFlagsClear();
        Report r;
        r.heading = c.reported;
        Apply(States(client, r, sequence++), client.Address());
        EXPECT_EQ(copy->netRates[1], c.rate) << c.current << " to " << c.reported;
        EXPECT_EQ(copy->netAttitude[1], c.reported);
    }
}

TEST_F(NetReportTest, ASlowCopyFarOffSnapsToItsReportAFastOneIsSteeredAndAShipNeverSnaps)
{
    const struct {
        uint32_t type;
        int32_t velocityX;
        uint32_t errorX;
        bool snap;
    } cases[] = {
        {0x203, 1000, 10000000, true},
        {0x203, 5000000, 100000, false},
        {0x401, 1000, 10000000, false},
    };
    uint32_t sequence = 5000;
    for (const auto &c : cases) {
        copy->type = c.type;
        copy->positionX = 0x10000000;
        copy->lastSendTick = SimClock.ticks60 - 40;  // an interval of 1,000
        NetEntityFrameFlagsClear();
        const uint32_t snaps = NetReportStats.snaps;
        Report r;
        r.velocity[0] = c.velocityX;
        r.x = 0x10000000 + c.errorX;
        Apply(States(client, r, sequence++), client.Address());
        EXPECT_EQ(NetReportStats.snaps - snaps, c.snap ? 1u : 0u) << std::hex << c.type;
        if (c.snap) {
            EXPECT_EQ(copy->positionX, r.x);
            EXPECT_EQ(copy->netVelocity[0], c.velocityX);
        } else {
            EXPECT_EQ(copy->positionX, 0x10000000u);
            // error x 25,600 / 1,000, x the latitude scale; an eighth for a ship.
            int64_t want = (int64_t)c.errorX * 25600 / 1000;
            want = (want * (int64_t)g_eastWestScale.scale) >> 16;
            if (c.type == 0x401) want /= 8;
            EXPECT_EQ(copy->netVelocity[0], c.velocityX + want) << std::hex << c.type;
            EXPECT_EQ(copy->velocity[0], copy->netVelocity[0]);
        }
    }
}

TEST_F(NetReportTest, BadPartEntriesWholeZoneErrorsAndAStrangersReportChangeNothingOutsideTheirFields)
{
    const int gear = GearRecord();
    ASSERT_GE(gear, 0);
    MOBJ *next = SimObjectSlot(2);
    memset(next, 0x5A, sizeof *next);
    const MOBJ before = *next;
    const uint32_t contacts = copy->contactBytes = 77;
    // A valid entry, an offset past the part area, one off a record boundary, a record that
    // is not the type's, and no end mark: the datagram's end ends the list.
    Report r;
    r.parts = {{1, (uint16_t)(gear * 8), 1200}, {1, 0xFFF8, 99}, {1, (uint16_t)(gear * 8 + 4), 99},
               {1, 69 * 8, 99}};
    r.endMark = false;
    r.length = MSG_STATES_PARTS + 4 * 8 + 5;  // a partial entry left at the end
    copy->lastSendTick = SimClock.ticks60 - 40;
    // Every axis a whole map away: the correction saturates within its field.
    r.zoneX = 15;
    r.zoneZ = 7;
    r.alt = INT32_MAX;
    copy->zoneX = 0;
    copy->zoneZ = 0;
    copy->altitude = INT32_MIN;
    r.velocity[0] = INT32_MAX;
    r.velocity[1] = INT32_MAX;
    copy->speed = 300;
    Apply(States(client, r, 5000), client.Address());
    EXPECT_EQ(copy->parts[gear].netAngle, 1200);
    EXPECT_EQ(NetReportStats.partsRefused, 3u);
    EXPECT_EQ(copy->parts[69].netAngle, 0);
    EXPECT_EQ(copy->contactBytes, contacts);
    EXPECT_EQ(memcmp(next, &before, sizeof before), 0) << "the next slot was written";
    EXPECT_EQ(copy->netVelocity[1], INT32_MAX);

    // A report of the client's aircraft from another address is dropped at the edge.
    NetPeer stranger(NetPeerRole::Client);
    NetEntityFrameFlagsClear();
    Report moved;
    moved.x = 0x12345678;
    const uint32_t applied = NetReportStats.reportsApplied;
    Deliver(stranger, States(stranger, moved, 9000));
    EXPECT_EQ(NetReportStats.reportsApplied, applied);
    EXPECT_NE(copy->netPositionX, 0x12345678u);
    EXPECT_EQ(NetEdgeDrops[NET_RULE_ENTITY_OWNER], 1u);
    // From the owner it goes through the whole receive loop.
    Deliver(client, States(client, moved, 9001));
    EXPECT_EQ(copy->netPositionX, 0x12345678u);
}

TEST_F(NetReportTest, PartsReachTheirTargetTheShortWayAndStop)
{
    const int gear = GearRecord();
    ASSERT_GE(gear, 0);
    PartRecord &part = copy->parts[gear];
    // From 28,000 to 400 is 1,200 up across the turn: ten steps of 120 at an interval of 1,000.
    part.angle = 28000;
    copy->lastSendTick = SimClock.ticks60 - 40;
    Report r;
    r.parts = {{1, (uint16_t)(gear * 8), 400}};
    Apply(States(client, r, 5000), client.Address());
    EXPECT_EQ(part.netStep, 120);
    int steps = 0;
    while (part.netStep != 0 && steps < 100) {
        NetPartsInterpolate(copy);
        steps++;
        EXPECT_TRUE(part.angle >= 28000 || part.angle <= 400) << part.angle;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(part.angle, 400);
    NetPartsInterpolate(copy);
    EXPECT_EQ(part.angle, 400);
    // A step that would pass the target ends on it.
    part.angle = 28000;
    part.netStep = 500;
    for (int i = 0; i < 3; i++) NetPartsInterpolate(copy);
    EXPECT_EQ(part.angle, 400);
    EXPECT_EQ(part.netStep, 0);
}

TEST_F(NetReportTest, ClearingTheNetworkStateClearsExactlyTheListedBits)
{
    static const uint8_t kCleared[11] = {0x22, 0x86, 0x47, 0x10, 0x00, 0x27, 0x80, 0x88, 0x01, 0x42, 0x09};
    for (int slot : {0, 3}) {
        MOBJ *obj = SimObjectSlot(slot);
        memset(obj, 0xFF, 11);
        obj->weaponsInFlight = 3;
        obj->pitchRate = obj->netRates[2] = obj->steeringWords[1] = obj->rollCommand = 7;
        obj->sinkRate = obj->speedFromPitch = obj->brakingRate = 9;
        obj->dragAccumulator = 11;
        obj->groundContactCountdown = 3;
        obj->projectileHits = 4;
        obj->target = 12;
        obj->fuel = 5000;
        PlayerSeat = 5;
        PlayerSecondSeat = 6;
        FuelStatusByte = FUEL_STATUS_LOW;
        ObjectClearNetState(obj);
        const uint8_t *flags = &obj->Flags0;
        for (int i = 0; i < 11; i++) EXPECT_EQ(flags[i], (uint8_t)~kCleared[i]) << "flag byte " << i;
        EXPECT_EQ(obj->weaponsInFlight, 0);
        EXPECT_EQ(obj->pitchRate | obj->netRates[2] | obj->steeringWords[1] | obj->rollCommand, 0);
        EXPECT_EQ(obj->sinkRate | obj->speedFromPitch | obj->brakingRate, 0);
        EXPECT_EQ(obj->dragAccumulator, 0);
        EXPECT_EQ(obj->groundContactCountdown | obj->projectileHits, 0);
        EXPECT_EQ(obj->target, TARGET_NONE);
        EXPECT_EQ(obj->fuel, 5000) << "not a network field";
        EXPECT_EQ(PlayerSeat, slot == 0 ? 0u : 5u);
        EXPECT_EQ(PlayerSecondSeat, slot == 0 ? 0u : 6u);
        EXPECT_EQ(FuelStatusByte, slot == 0 ? 0 : FUEL_STATUS_LOW);
    }
    PlayerSeat = PlayerSecondSeat = 0;
    FuelStatusByte = 0;
}

// The silence check (every 2 s of the periodic checks) keeps a copy whose owner reports and
// removes one that has been silent for 10 s.
TEST_F(NetReportTest, AReportedCopySurvivesTheSilenceCheckAndASilentOneIsRemoved)
{
    SimClock.simTimeMs = 1000;
    NetEntityTablesReset();
    SetSlot(1, 2, client.Address());
    SetSlot(2, 3, client.Address());
    MOBJ *reported = Copy(2, 1, client.Address());
    Copy(3, 2, client.Address());
    uint32_t sequence = 5000;
    for (int32_t t = 1000; t <= 13000; t += 100) {
        SimClock.simTimeMs = t;
        SimClock.ticks60 = t * 60 / 1000;
        NetEntityFrameFlagsClear();
        if (t % 700 == 0) {
            Report r;
            r.x = reported->positionX;
            Apply(States(client, r, sequence++), client.Address());
        }
        if (t % 2000 == 0) NetRemoveSilentEntities();
    }
    EXPECT_GE(NetEntityIndexFind(2), 0) << "reported every 0.7 s";
    EXPECT_EQ(NetEntityIndexFind(3), -1) << "silent since its create";
    EXPECT_NE(Log().find("Warning: entity not reporting in, removed: 3"), std::string::npos);
}

TEST_F(NetReportTest, ASeatCommandForAnEntityNotYetKnownIsResentUntilItsCreateArrives)
{
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    NetFlowFlags.networkGame = 1;
    NetFlowFlags.clientId = 4;
    for (uint16_t code : {uint16_t(NET_COMMAND_EJECT), uint16_t(NET_COMMAND_SEPARATE)}) {
        const int32_t id = code == NET_COMMAND_EJECT ? 7 : 8;
        auto command = Command(host, id, code, 0, 0, 0xD000);
        Deliver(host, command);
        EXPECT_FALSE(host.Receive(100).has_value()) << "no acknowledgement: the host sends it again";
        MOBJ *obj = Copy(id, id, host.Address(), code == NET_COMMAND_EJECT ? 0x203 : 0x50B);
        if (code == NET_COMMAND_SEPARATE) obj->ejectionState = SEAT_SEPARATED;
        Deliver(host, command);
        auto ack = host.Receive(500);
        ASSERT_TRUE(ack.has_value());
        EXPECT_EQ(ack->flags & 0x6000, 0x6000);
        EXPECT_EQ(obj->networkReference, 0x02000002u);
        if (code == NET_COMMAND_EJECT) {
            EXPECT_EQ(obj->ejectionState, EJECT_STARTED);
        }
    }
    const std::string log = Log();
    EXPECT_NE(log.find("TRAP: FAILED to eject (NO PARENT): 7"), std::string::npos);
    EXPECT_NE(log.find("TRAP: FAILED to separate (NO PARENT): 8"), std::string::npos);
    EXPECT_NE(log.find("Eject started OK for: 7"), std::string::npos);
    EXPECT_NE(log.find("Already separated: 8"), std::string::npos);
}

TEST_F(NetReportTest, CommandsNameOnlyRecordsAndSlotsOfTheirTablesAndCountersStayInTheirFields)
{
    MOBJ *other = Copy(9, 9, NetNode.own);
    const struct {
        uint16_t code;
        uint32_t target;
        uint16_t value;
        uint16_t wantTarget;
        uint8_t wantRequest;
        uint32_t refused;
    } cases[] = {
        {NET_COMMAND_FLARES, 0, 3, TARGET_NONE, 0x30, 0},
        {NET_COMMAND_FLARES, 0, 60000, TARGET_NONE, 0xF0, 0},  // the nibble stays within 15
        {NET_COMMAND_CHAFF, 0, 20, TARGET_NONE, 0x0F, 0},
        {0x21, 9, 0, TargetOfSlot(9), 0, 0},                   // an entity's slot
        {0x21, 0x80000000u | 12, 0, TargetOfSlot(12), 0, 0},  // a bare slot
        {0x21, 0x80000000u | 128, 0, TARGET_NONE, 0, 1},      // past the table
        {0x21, 55, 0, TARGET_NONE, 0, 0},                      // an unknown entity
    };
    for (const auto &c : cases) {
        copy->countermeasureRequest = 0;
        copy->target = 1;
        copy->Flags9 = 0;
        const uint32_t refused = NetReportStats.commandsRefused;
        auto p = Command(client, 2, c.code, c.target, c.value);
        NetInPacket in = In(p, client.Address());
        EXPECT_EQ(NetRecvEntityCommand(&in), 0);
        EXPECT_EQ(NetReportStats.commandsRefused - refused, c.refused) << c.code << " " << std::hex << c.target;
        EXPECT_EQ(copy->countermeasureRequest, c.wantRequest) << c.code;
        if (c.code > NET_COMMAND_SEPARATE) {
            EXPECT_EQ(copy->target, c.wantTarget) << std::hex << c.target;
            EXPECT_EQ(copy->selectedWeaponClass, c.code);
            EXPECT_TRUE(copy->Flags9 & FLAGS9_FIRE_REQUEST);
        }
    }
    (void)other;
    EXPECT_NE(Log().find("Warning: Loss of missile target: 55"), std::string::npos);
    EXPECT_NE(Log().find("Received - triggered 'command fire' for: 2"), std::string::npos);

    // At the host: a client's command for another entity, and a site command from a client,
    // are dropped at the edge; a site command names only a record of the block.
    const uint32_t drops = NetEdgeDrops[NET_RULE_OWN_ENTITY];
    Deliver(client, Command(client, 9, NET_COMMAND_FLARES, 0, 2));
    Deliver(client, Command(client, 2, NET_COMMAND_SITE_GUN, 9));
    EXPECT_EQ(NetEdgeDrops[NET_RULE_OWN_ENTITY], drops + 2);
    EXPECT_EQ(other->countermeasureRequest, 0);
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    for (int32_t index : {1000, -1, 70000}) {
        const uint32_t refused = NetReportStats.commandsRefused;
        auto p = Command(host, index, NET_COMMAND_SITE_SAM, 9);
        NetInPacket in = In(p, host.Address());
        EXPECT_EQ(NetRecvEntityCommand(&in), 0);
        EXPECT_EQ(NetReportStats.commandsRefused, refused + 1) << index;
    }
    auto p = Command(host, 5, NET_COMMAND_SITE_GUN, 4242);
    NetInPacket in = In(p, host.Address());
    NetRecvEntityCommand(&in);
    EXPECT_EQ(MissionRecord(5)->launchSequence, 0x02000002u);
}

TEST_F(NetReportTest, ObjectStatesKeepFuelAndRoundsInTheirFieldsAndCollisionsNameTheirPartner)
{
    auto state = client.Build(NetMsgObjectState, 40, 0x1000);
    NetPeer::Put32(state, MSG_OBJSTATE_ID, 2);
    NetPeer::Put32(state, MSG_OBJSTATE_FUEL, (uint32_t)-5000);
    NetPeer::Put32(state, MSG_OBJSTATE_GUN, 100000);
    NetPeer::Put8(state, MSG_OBJSTATE_FLAG6, FLAGS6_WHEEL_BRAKES);
    client.Finish(state);
    Deliver(client, state);
    EXPECT_EQ(copy->fuel, 0);
    EXPECT_EQ(copy->gunRounds, INT16_MAX);
    EXPECT_TRUE(copy->Flags6 & FLAGS6_WHEEL_BRAKES);

    MOBJ *partner = Copy(9, 9, NetNode.own);
    auto hit = client.Build(NetMsgCollision, 62, 0x1000);
    NetPeer::Put32(hit, MSG_COLLISION_ID, 2);
    NetPeer::Put32(hit, MSG_COLLISION_OTHER_ID, 9);
    NetPeer::Put32(hit, MSG_COLLISION_VALUE, 0x40);
    NetPeer::Put32(hit, MSG_COLLISION_X, 0x11111111);
    NetPeer::Put8(hit, MSG_COLLISION_ZONE_X, 0xFF);
    client.Finish(hit);
    Deliver(client, hit);
    EXPECT_TRUE(copy->Flags9 & FLAGS9_NET_COLLISION_PENDING);
    EXPECT_EQ(copy->positionX, 0x11111111u);
    EXPECT_EQ(copy->zoneX, 15) << "zone bytes masked to the map";
    uint32_t handle = 0;
    EXPECT_EQ(NetGetCollisionPartner(copy, &handle), 0x40);
    EXPECT_EQ(ThreatHandleObject(handle), partner);
    // A collision about another node's entity that does not name the sender's own aircraft.
    NetPeer::Put32(hit, MSG_COLLISION_ID, 9);
    NetPeer::Put32(hit, MSG_COLLISION_OTHER_ID, 5);
    client.Finish(hit);
    const uint32_t drops = NetEdgeDrops[NET_RULE_OWN_ENTITY];
    Deliver(client, hit);
    EXPECT_EQ(NetEdgeDrops[NET_RULE_OWN_ENTITY], drops + 1);
    EXPECT_FALSE(partner->Flags9 & FLAGS9_NET_COLLISION_PENDING);
}

// The host's copy of a client's aircraft that flies a circle at 400 knots, reported every
// 0.7 s with one report in ten lost: the copy moves by the host's own position step between
// the reports and stays on the path, never thrown back along it.
TEST_F(NetReportTest, AHostsCopyFollowsAClientsCircleAt400KnotsThroughLostReports)
{
    const double fps = 30.0, frameMs = 1000.0 / fps;
    SimClock.framesPerSecond100 = (int32_t)(fps * 100);
    FrameFactor16 = (int32_t)(65536 * 15 / fps);
    const double unitsPerFoot = 47043.0 / 256.0;
    const double speed = 400 * 1.68781 * unitsPerFoot;  // units a second
    const double omega = 3.0 * M_PI / 180.0;           // 3 degrees a second
    const double radius = speed / omega;
    const double cx = (double)0x10000000, cz = (double)0x20000000;
    copy->zoneX = 3;
    copy->zoneZ = 4;
    EastWestScaleUpdateNoBlend((int32_t)0x20000000, 4);
    const double inverse = g_eastWestScale.inverse / 65536.0;
    auto truth = [&](double t, double *groundX, double *z) {
        *groundX = radius * std::cos(omega * t);
        *z = cz + radius * std::sin(omega * t);
    };
    double gx, gz;
    truth(0, &gx, &gz);
    // The copy starts 500 ft off the path: the correction, not a snap, brings it on.
    copy->positionX = (uint32_t)(cx + (gx + 500 * unitsPerFoot) * inverse);
    copy->positionZ = (uint32_t)gz;
    copy->lastSendTick = 0;
    copy->modelHandle = 1;
    SimClock.ticks60 = 0;
    const uint8_t flightBits = FlightBits;
    FlightBits |= FLIGHT_BIT_RUNNING;
    const uint8_t gate = MissionScriptGate;
    MissionScriptGate = 1;  // the objects move once the start zoom has ended
    uint32_t sequence = 5000;
    double lastAngle = 0, worst = 0, lastReport = -1;
    int reports = 0;
    for (int frame = 0; frame * frameMs <= 30000; frame++) {
        const double t = frame * frameMs / 1000.0;
        SimClock.simTimeMs = (int32_t)(frame * frameMs);
        SimClock.ticks60 = (int32_t)(t * 60);
        NetEntityFrameFlagsClear();
        if (t - lastReport >= 0.7 || lastReport < 0) {
            lastReport = t;
            if (reports++ % 10 != 9) {
                Report r;
                truth(t, &gx, &gz);
                r.x = (uint32_t)(cx + gx * inverse);
                r.z = (uint32_t)gz;
                r.zoneX = 3;
                r.zoneZ = 4;
                r.velocity[0] = (int32_t)(-speed * std::sin(omega * t) * 256 / 15);
                r.velocity[2] = (int32_t)(speed * std::cos(omega * t) * 256 / 15);
                Deliver(client, States(client, r, sequence++));  // through the receive loop
            }
        }
        // The host's own step of the copy: its attitude toward the reported one, its position
        // by the network velocity.
        ObjectSimulate(copy);
        truth(t + frameMs / 1000.0, &gx, &gz);
        const double ex = ((double)copy->positionX - cx) / inverse, ez = (double)copy->positionZ - cz;
        const double off = std::hypot(ex - gx, ez - (gz - cz)) / unitsPerFoot;
        if (t >= 3.0) worst = std::max(worst, off);
        const double angle = std::atan2(ez, ex);
        if (frame > 0) {
            EXPECT_GT(angle - lastAngle, -0.0005) << "thrown back at frame " << frame;
        }
        lastAngle = angle;
    }
    EXPECT_LT(worst, 300.0) << "feet from the reported path";
    EXPECT_EQ(NetReportStats.snaps, 0u);
    FrameFactor16 = 65535;
    FlightBits = flightBits;
    MissionScriptGate = gate;
}

// The owner's side at a client: the report goes to the host with the type's parts and the
// end entry, and stamps the object's report time and attitude; a seat command is reliable and
// carries the sender's address.
TEST_F(NetReportTest, AClientsOwnAircraftReportsToItsHostAndItsSeatCommandIsReliable)
{
    NetPeer host(NetPeerRole::Host);
    ClientOf(host.Address());
    NetFlowFlags.clientId = 5;
    int entry = NetEntityAllocate(5, &NetNode.own, "Kilo");
    MOBJ *own = Active(0);
    NetEntityOwnLocal(entry, own);
    own->positionX = 0x01020304;
    own->velocity[2] = -77;
    own->heading = 1234;
    const int gear = GearRecord();
    ASSERT_GE(gear, 0);
    own->parts[gear].angle = 3000;
    SimClock.ticks60 = 5000;
    NetObjectCheckRef(own);
    auto report = host.Receive(500);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->id, NetMsgEntityStates);
    EXPECT_TRUE(report->checksumOk);
    EXPECT_EQ(report->U32(MSG_STATES_ID), 5u);
    EXPECT_EQ(report->U32(MSG_STATES_X), 0x01020304u);
    EXPECT_EQ((int32_t)report->U32(MSG_STATES_VEL_Z), -77);
    EXPECT_EQ(report->U16(MSG_STATES_HEADING), 1234);
    bool gearSent = false, ended = false;
    for (int at = MSG_STATES_PARTS; at + 8 <= (int)report->bytes.size(); at += 8) {
        if (report->U8(at) == 0xFF && report->U16(at + 2) == 0xFFFF) {
            ended = true;
            break;
        }
        if (report->U16(at + 2) == gear * 8) gearSent = (int32_t)report->U32(at + 4) == 3000;
    }
    EXPECT_TRUE(gearSent);
    EXPECT_TRUE(ended);
    EXPECT_EQ(own->lastSendTick, 5000);
    EXPECT_EQ(own->sentAttitude[1], 1234);
    EXPECT_EQ(NetReportStats.reportsSent, 1u);

    own->networkReference = 5;
    NetSendEntityCommand(own, NET_COMMAND_EJECT);
    auto command = host.Receive(500);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->id, NetMsgEntityCommand);
    EXPECT_EQ(command->flags & 0x5000, 0x5000);
    EXPECT_EQ(NetPeerPortOf(command->Addr(MSG_COMMAND_SENDER_ADDR)), NetPeerPortOf(NetNode.own));
    EXPECT_EQ(command->U32(MSG_COMMAND_NETREF), 0x01000005u) << "the launch count in the high byte";
    EXPECT_TRUE(own->Flags9 & FLAGS9_FIRED_ON_COMMAND) << "a report follows at once";
    EXPECT_NE(Log().find("Sent: 'Fire ejection seat' for: 5"), std::string::npos);

    // A report of this node's own aircraft, whoever sends it, steers nothing.
    Report mine;
    mine.id = 5;
    mine.x = 0x0ABCDEF0;
    Apply(States(host, mine, 7000), host.Address());
    EXPECT_EQ(own->positionX, 0x01020304u);
    EXPECT_NE(own->netPositionX, 0x0ABCDEF0u);

    // An object that is not its entity's is never reported.
    MOBJ *stray = Active(6);
    stray->Flags8 = FLAGS8_REPORTED_HERE;
    NetObjectCheckRef(stray);
    EXPECT_NE(Log().find("ERROR: MOBJ ptr discrepancy: "), std::string::npos);
    EXPECT_EQ(NetReportStats.reportsSent, 1u);
}

// A client's update of its own aircraft: the host's copy is destroyed where the client says,
// and the other players hear of it from the host, the sender not again.
TEST_F(NetReportTest, AClientsUpdateDestroysTheHostsCopyAndGoesOnToTheOtherPlayers)
{
    NetPeer second(NetPeerRole::Client, "127.0.0.1");
    SetSlot(2, 3, second.Address());
    auto update = client.Build(NetMsgEntityUpdate, 100, 0x1000);
    NetPeer::Put32(update, MSG_UPDATE_ID, 2);
    NetPeer::Put32(update, MSG_UPDATE_X, 0x01234567);
    NetPeer::Put32(update, MSG_UPDATE_ALT, 4000);
    NetPeer::Put16(update, MSG_UPDATE_ZONE_X, 0x1F);
    NetPeer::Put32(update, MSG_UPDATE_BITS, NET_UPDATE_GROUND | NET_UPDATE_GROUND_MARK);
    client.Finish(update);
    Deliver(client, update);
    EXPECT_TRUE(copy->Flags1 & FLAGS1_DESTROYED);
    EXPECT_TRUE(copy->Flags2 & FLAGS2_ON_GROUND);
    EXPECT_EQ(copy->positionX, 0x01234567u);
    EXPECT_EQ(copy->altitude, 4000);
    EXPECT_EQ(copy->zoneX, 15);
    auto relayed = second.Receive(500);
    ASSERT_TRUE(relayed.has_value());
    EXPECT_EQ(relayed->id, NetMsgEntityUpdate);
    EXPECT_EQ(relayed->U32(MSG_UPDATE_ID), 2u);
    EXPECT_FALSE(client.Receive(100).has_value()) << "not back to its sender";
}

// The type check: a copy whose record has a type that differs from the report's logs the
// mismatch; a record without one on either side (a client never runs the scripts that set it)
// does not.
TEST_F(NetReportTest, OnlyRecordsWithATypeCanDisagreeWithEachOther)
{
    Report r;
    MissionObjectRecord *rec = MissionRecord(4);
    copy->missionRecordHandle = 4 + 1;
    const struct {
        uint32_t recordType, reportedType;
        bool logged;
    } cases[] = {{0, 0x203, false}, {0x203, 0x203, false}, {0x208, 0x203, true}, {0x208, 0, false}};
    uint32_t sequence = 100;
    for (const auto &c : cases) {
        rec->varType = c.recordType;
        r.type = c.reportedType;
        const size_t before = Log().size();
        NetEntityFrameFlagsClear();
        Apply(States(client, r, sequence++), client.Address());
        EXPECT_EQ(Log().find("ERROR: Entity type mismatch: ", before) != std::string::npos, c.logged)
            << std::hex << c.recordType;
    }
}
