// The object record's layout: every member in one gap-free run of 2,048 bytes, the offsets the
// flow reads by number, and the core's orientation and body-offset routines on a record built
// through the struct.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/flightstart.h"
#include "core/fixmat.h"
#include "core/worldpos.h"
#include "sim/mobj.h"

namespace {

struct Member {
    const char *name;
    size_t offset;
    size_t size;
};

#define M(field) Member{#field, offsetof(MOBJ, field), sizeof(MOBJ::field)}
const Member kMembers[] = {
    M(Flags0), M(Flags1), M(Flags2), M(Flags3), M(Flags4), M(Flags5), M(Flags6), M(Flags7),
    M(Flags8), M(Flags9), M(Flags10), M(reserved00B), M(gridCellX), M(gridCellZ),
    M(positionX), M(altitude), M(reserved018), M(positionZ), M(timer), M(secondTimer),
    M(reserved028), M(zoneZ), M(zoneX), M(worldX), M(worldAltitude), M(worldZ),
    M(commandedSpeed), M(speed), M(destination), M(modelHandle), M(netPositionX),
    M(netAltitude), M(netPositionZ), M(netZoneZ), M(netZoneX), M(radarRangeExponent),
    M(aiSpeedFlags), M(missionRecordHandle), M(networkReference), M(aimPoint), M(lastSendTick),
    M(pitch), M(heading), M(roll), M(pitchRate), M(yawRate), M(rollRate), M(netAttitude),
    M(netRates), M(sentAttitude), M(contactWord), M(type), M(modelCode), M(previousAttitude),
    M(pitchCommand), M(yawCommand), M(rollCommand), M(sinkRate), M(speedFromPitch),
    M(leaderWord), M(steeringVector), M(steeringErrors), M(closingSpeed), M(eyeDistance),
    M(modelRefHandle), M(eyeDistanceCountdown), M(reserved0E9), M(keyTimer), M(placementError), M(reserved0EE),
    M(attitudeF), M(inverseF), M(fuel), M(velocity), M(netVelocity), M(parentOffset),
    M(heightAboveGround), M(rangeWord), M(attachmentHandle), M(targetDistance), M(target),
    M(targetKind), M(aiState), M(brakingRate), M(seatLinkOrTurnLimit), M(ownerRef),
    M(parentSlot), M(dragAccumulator), M(bankSine), M(turnIncrements), M(storesWeight),
    M(damageWord), M(airspeed), M(steeringWords), M(counterByte), M(reserved19D),
    M(ejectionState), M(controlRequest), M(aiControlBits), M(hullContactCount),
    M(mapViewCache), M(sizeClass), M(gunHeat), M(wireCaught), M(order),
    M(selectedWeaponClass), M(shotTimer), M(obstacleDistance), M(destinationLineDistance),
    M(groundContactCountdown), M(gunRounds), M(weaponsInFlight), M(aim9Count),
    M(aim120Count), M(agm65Count), M(gbu15Count), M(aim54Count), M(mk82Count), M(mk84Count),
    M(chaffCount), M(flareCount), M(savedAiState), M(projectileHits),
    M(countermeasureRequest), M(canopyGone), M(afterburnerFlames), M(reserved1CA),
    M(modelEntryHandle), M(reserved1D0),
    M(orientation), M(orientation16), M(reserved20E), M(terrainNormalAhead), M(pullUpTimer),
    M(wingSweep), M(catapultNumber), M(throttlePosition), M(terrainLinks), M(modelPointCount),
    M(modelPoints), M(parts), M(contactBytes), M(contacts), M(throttleCommand), M(lifetime),
};
#undef M

}  // namespace

// Sorted by offset, each member starts where the one before it ends and the last ends at
// 2,048: no two overlap and the compiler added no padding of its own.
TEST(MobjLayout, MembersTileTheRecordWithoutGapsOrOverlaps)
{
    std::vector<Member> members(std::begin(kMembers), std::end(kMembers));
    std::sort(members.begin(), members.end(),
              [](const Member &a, const Member &b) { return a.offset < b.offset; });
    size_t end = 0;
    for (const Member &m : members) {
        EXPECT_EQ(m.offset, end) << m.name;
        end = m.offset + m.size;
    }
    EXPECT_EQ(end, sizeof(MOBJ));
    EXPECT_EQ(sizeof(MOBJ), size_t{2048});
}

// The flow reads the player's record by offsets and bits of its own.
TEST(MobjLayout, TheFlowsPlayerOffsetsNameTheRecordsFields)
{
    EXPECT_EQ(PLAYER_ACTIVE_BYTE, offsetof(MOBJ, Flags0));
    EXPECT_EQ(PLAYER_FLAGS1, offsetof(MOBJ, Flags1));
    EXPECT_EQ(PLAYER_FLAGS2, offsetof(MOBJ, Flags2));
    EXPECT_EQ(PLAYER_FLAGS3, offsetof(MOBJ, Flags3));
    EXPECT_EQ(PLAYER_SURFACE, offsetof(MOBJ, Flags4));
    EXPECT_EQ(PLAYER_FLAGS5, offsetof(MOBJ, Flags5));
    EXPECT_EQ(PLAYER_VSPEED, offsetof(MOBJ, velocity) + sizeof(int32_t));
    EXPECT_EQ(PLAYER_EJECTION, offsetof(MOBJ, ejectionState));
    EXPECT_EQ(PLAYER_AIRCRAFT_TYPE, offsetof(MOBJ, type));
    EXPECT_EQ(PLAYER_LIVES, offsetof(MOBJ, lifetime));
    EXPECT_EQ(PLAYER_BIT_ACTIVE, FLAGS0_ACTIVE);
    EXPECT_EQ(SURFACE_DECK, FLAGS4_DECK_CONTACT);
    EXPECT_EQ(SURFACE_RUNWAY, FLAGS4_ON_SURFACE_POLYGON);
    EXPECT_EQ(SURFACE_CATAPULT, FLAGS4_CATAPULT_HOLD);
    // The key frame, resuming after a replay, rewrites byte 8 as (flags & 0x3f) | 0x20: it
    // clears the remote and report-received bits and marks the object reported here.
    EXPECT_EQ(offsetof(MOBJ, Flags8), size_t{8});
    EXPECT_EQ(FLAGS8_REPORTED_HERE, 0x20);
    EXPECT_EQ(FLAGS8_REMOTE | FLAGS8_NET_REPORT_RECEIVED, 0xC0);
}

// ObjectSetOrientation writes the record's four matrices from its angles; ObjectBodyToWorld
// reads its position, zones and 32-bit matrix back through the same fields.
TEST(MobjLayout, CoreOrientationAndBodyOffsetAgreeWithTheFields)
{
    struct Case {
        int16_t pitch, heading, roll;
    };
    const Case cases[] = {{0, 0, 0}, {25200, 0, 0}, {0, 7200, 0}, {25200, 7200, 3000},
                          {1200, 20000, 27000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.heading << " " << c.roll);
        MOBJ obj{};
        obj.positionX = 0x1000000;
        obj.altitude = 50000;
        obj.positionZ = 0x2000000;
        obj.zoneX = 3;
        obj.zoneZ = 4;
        obj.pitch = c.pitch;
        obj.heading = c.heading;
        obj.roll = c.roll;
        ObjectSetOrientation(&obj, obj.pitch, obj.heading, obj.roll);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                // The 16-bit matrix is the transpose of the 32-bit one, the floats follow both.
                EXPECT_NEAR(obj.orientation16[3 * i + j], obj.orientation[3 * j + i], 2);
                EXPECT_NEAR(obj.attitudeF[3 * i + j], obj.orientation16[3 * i + j] / 16384.0, 2e-3);
                EXPECT_NEAR(obj.inverseF[3 * i + j], obj.orientation[3 * i + j] / 16384.0, 2e-3);
            }

        g_eastWestScale.inverse = 65536;
        ObjectBodyToWorld(&obj, 0, 0, 1000);
        EXPECT_EQ(g_bodyPointWorld.ewZone, obj.zoneX);
        EXPECT_EQ(g_bodyPointWorld.nsZone, obj.zoneZ);
        EXPECT_NEAR(g_bodyPointWorld.ewOffset - (int32_t)obj.positionX, obj.orientation[2] * 1000 / 16384.0, 1);
        EXPECT_NEAR(g_bodyPointWorld.altitude - obj.altitude, obj.orientation[5] * 1000 / 16384.0, 1);
        EXPECT_NEAR(g_bodyPointWorld.nsOffset - (int32_t)obj.positionZ, obj.orientation[8] * 1000 / 16384.0, 1);
    }
}

TEST(MobjLayout, CategoryIsTheTypesSecondByte)
{
    MOBJ obj{};
    const struct {
        uint32_t type;
        int category;
    } cases[] = {{0x000, OBJCAT_MISSILE}, {0x203, OBJCAT_AIRCRAFT}, {0x400, OBJCAT_SHIP},
                 {0x50B, OBJCAT_EJECTION}, {0x90C, OBJCAT_GROUND}, {0xA04, OBJCAT_PILOT},
                 {0x1C0A00, OBJCAT_PILOT}};
    for (const auto &c : cases) {
        obj.type = c.type;
        EXPECT_EQ(ObjectCategoryOf(&obj), c.category) << std::hex << c.type;
    }
}
