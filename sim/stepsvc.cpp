// Object step services. Positions are zone fractions (altitude units up); a rider's offset is
// kept in its parent's body frame in the same units, so the rigid placement takes it back
// through the parent's body-to-world transform. The network error and the correction work in
// the same units. The warnings keep their repeat times in whole simulation seconds.
#include "sim/stepsvc.h"

#include <algorithm>
#include <cstdlib>

#include "cockpit/statusline.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "render/rays.h"
#include "sim/camerapoint.h"
#include "sim/collscan.h"
#include "sim/objtable.h"
#include "sim/pod.h"
#include "sim/simworld.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/throttle.h"
#include "sound/tones.h"
#include "sound/voices.h"

// Carries out single steps for one simulation object at a time and keeps little state of its own
// between calls. Riders hold a parent slot and a body-frame offset from DeckAttach, and the later
// placing and attitude steps go through RiderParent, which drops the link when the parent is gone.
// Remote motion and its correction pass through the shared ObjectStep record, so that record must
// belong to the object being stepped. The player's checks turn fuel, sink rate and attitude into
// cockpit bits, voices and screen ids, with the cues called through g_serviceOps. The pod
// functions cast a ray and store the hit as the aim point, reading shared ray and view globals
// that must be current.
const SimServiceOps SimServiceOpsOfOwners = {SIM_SERVICE_OPS(SIM_OPS_FILL)};
SimServiceOps g_serviceOps = {SIM_SERVICE_OPS(SIM_OPS_FILL)};

int SimServiceOpsInstall(const SimServiceOps *ops)
{
    return SimOpsInstall(g_serviceOps, ops, SimServiceOpsOfOwners);
}

uint8_t CockpitWarningBits[2];
uint8_t FuelStatusByte;
PlayerWarningTimesRec PlayerWarningTimes;

// The 64-bit type matters: three zones already come to 0x10E000000, which no longer fits in 32
// bits. After the shift by 8 to world units the same span is the 0x5A0000 used further down.
enum : int64_t { ZONE_SPAN = 0x5A000000 };

static bool Has(uint8_t flags, uint8_t bits) { return (flags & bits) != 0; }
// Joins zone and fraction on one axis so that differences work across a zone border: fraction
// 0x100 in zone 1 less 0x59FFFF00 in zone 0 gives 0x200. It serves the north-south axis as well.
static int64_t AbsoluteX(uint32_t fraction, uint8_t zone) { return (int64_t)fraction + zone * ZONE_SPAN; }

// ---- Riding on a parent ---------------------------------------------------------------------

// The parent of a rider, or null after detaching it: a slot outside the table or naming a free
// slot is an internal error (counted by ObjectParent), and so is one naming an inactive object.
static MOBJ *RiderParent(MOBJ *obj)
{
    MOBJ *parent = ObjectParent(obj);
    if (parent && !Has(parent->Flags0, FLAGS0_ACTIVE)) {
        DebugTrap();
        parent = nullptr;
    }
    // Only the flags are cleared; the slot and offset stay behind as stale values. With the
    // attached flag gone, DeckAttach accepts the object again.
    if (!parent) obj->Flags7 &= (uint8_t)~(FLAGS7_ATTACHED | FLAGS7_DECK_RIDING);
    return parent;
}

// One row of a body-to-world matrix times a body vector. The result still carries the matrix's 14
// fraction bits, which the caller has to shift out.
static int64_t RowDot(const int32_t *m, int row, const int64_t *v)
{
    return (int64_t)m[row * 3] * v[0] + (int64_t)m[row * 3 + 1] * v[1] + (int64_t)m[row * 3 + 2] * v[2];
}

// An object already attached is left alone, so the offset taken at the first contact holds until
// the object is detached. The deck-riding flag is not set here.
void DeckAttach(MOBJ *obj, MOBJ *partner)
{
    if (!obj || !partner || Has(obj->Flags7, FLAGS7_ATTACHED)) return;
    const int slot = ObjectSlotOf(partner);
    if (slot < 0) {
        DebugTrap();
        return;
    }
    // The world difference taken into the partner's body frame: the transpose of its 2.14
    // orientation.
    int64_t d[3] = {AbsoluteX(obj->positionX, obj->zoneX) - AbsoluteX(partner->positionX, partner->zoneX),
                          (int64_t)obj->altitude - partner->altitude,
                          AbsoluteX(obj->positionZ, obj->zoneZ) - AbsoluteX(partner->positionZ, partner->zoneZ)};
    // The east-west fraction is scaled at this latitude; the body frame is not.
    if (g_eastWestScale.inverse != 0) d[0] = d[0] * 65536 / (int64_t)g_eastWestScale.inverse;
    const int32_t *m = partner->orientation;
    // Walking down column j instead of along a row applies the transpose, which for a rotation is
    // the inverse. The shift removes the 2.14 scale: with an identity matrix 16384 x d >> 14 gives
    // d back, so the offset stays in zone fraction units. The clamp is needed because a difference
    // over several zones can exceed 32 bits.
    for (int j = 0; j < 3; ++j) {
        const int64_t v = ((int64_t)m[j] * d[0] + (int64_t)m[3 + j] * d[1] + (int64_t)m[6 + j] * d[2]) >> 14;
        obj->parentOffset[j] = (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
    }
    obj->parentSlot = (uint16_t)slot;
    obj->Flags7 |= FLAGS7_ATTACHED;
}

// Writes only the world coordinates; the zone fractions stay as they were, unlike in
// PlaceFromParent.
void AttachedPositionFromParent(MOBJ *obj)
{
    if (!obj) return;
    const MOBJ *parent = RiderParent(obj);
    if (!parent) return;
    const int64_t off[3] = {obj->parentOffset[0], obj->parentOffset[1], obj->parentOffset[2]};
    const int32_t *m = parent->orientation;
    // The shift of 22 is 14 for the matrix scale and 8 from fraction units to world units: an
    // offset of 65536 along an unrotated axis moves the rider by 256.
    obj->worldX = (int32_t)(parent->worldX + (RowDot(m, 0, off) >> 22));
    obj->worldAltitude = (int32_t)(parent->worldAltitude + (RowDot(m, 1, off) >> 22));
    obj->worldZ = (int32_t)(parent->worldZ + (RowDot(m, 2, off) >> 22));
}

// Places the rider by its zone fractions and derives the world coordinates from them afterwards,
// so both forms of the position agree.
static void PlaceFromParent(MOBJ *obj, bool keepAltitude)
{
    const MOBJ *parent = RiderParent(obj);
    if (!parent) return;
    ObjectBodyToWorld(parent, obj->parentOffset[0], obj->parentOffset[1], obj->parentOffset[2]);
    // The transform leaves its result in this shared record, so it has to be copied out before
    // anything else transforms a body point.
    const BodyPointWorld &b = g_bodyPointWorld;
    obj->positionX = (uint32_t)b.ewOffset;
    obj->zoneX = b.ewZone;
    obj->positionZ = (uint32_t)b.nsOffset;
    obj->zoneZ = b.nsZone;
    if (!keepAltitude) obj->altitude = b.altitude;
    ObjectUpdateWorldCoords(obj);
}

void AttachedPlaceRigid(MOBJ *obj)
{
    if (obj) PlaceFromParent(obj, false);
}

void DeckPlace(MOBJ *obj)
{
    if (obj) PlaceFromParent(obj, true);
}

// The parent's change of one angle since its previous frame, taken to the nearer way round.
static int32_t AngleChange(int16_t now, int16_t before)
{
    // The subtraction is done in 32 bits because the difference of two 16-bit angles may not fit
    // in 16. A parent turning from 10 short of a full turn to 10 gives 20 less a full turn, which
    // the loops bring to +20.
    int32_t d = (int32_t)now - before;
    while (d > kAngleFullTurn / 2) d -= kAngleFullTurn;
    while (d < -kAngleFullTurn / 2) d += kAngleFullTurn;
    return d;
}
static int16_t AngleAdd(int16_t angle, int32_t d)
{
    // The remainder keeps the sign of the sum, so a negative one is lifted by a full turn: 10 with
    // a change of -30 becomes a full turn less 20. The result lies from 0 up to just under a full
    // turn.
    int32_t a = ((int32_t)angle + d) % kAngleFullTurn;
    if (a < 0) a += kAngleFullTurn;
    return (int16_t)a;
}

// Adds the parent's change since its previous frame rather than copying its angles, so the rider
// keeps its own attitude relative to the parent. A second call in the same frame would add the
// change twice.
static void FollowParent(MOBJ *obj, const MOBJ *parent, bool headingOnly)
{
    obj->heading = AngleAdd(obj->heading, AngleChange(parent->heading, parent->previousAttitude[1]));
    if (!headingOnly) {
        obj->pitch = AngleAdd(obj->pitch, AngleChange(parent->pitch, parent->previousAttitude[0]));
        obj->roll = AngleAdd(obj->roll, AngleChange(parent->roll, parent->previousAttitude[2]));
    }
    // The matrix is rebuilt from the new angles even when only the heading moved, since the other
    // steps read the orientation and not the angles.
    ObjectSetOrientation(obj, obj->pitch, obj->heading, obj->roll);
}

void AttachedAttitudeFollow(MOBJ *obj)
{
    if (!obj) return;
    const MOBJ *parent = RiderParent(obj);
    if (!parent) return;
    // Pitch and roll are held back only when the object rides a deck and the level-deck switch is
    // on; a rigidly mounted object follows all three angles whatever the switch says.
    FollowParent(obj, parent, Has(obj->Flags7, FLAGS7_DECK_RIDING) && SimSwitches.deckLevel);
}

// The carrier comes from the caller, so neither the parent slot nor the attached flag is looked
// at.
void DeckHeadingFollow(MOBJ *obj, MOBJ *carrier)
{
    if (!obj || !carrier) return;
    FollowParent(obj, carrier, true);
}

// ---- Network positions ----------------------------------------------------------------------

void NetReportedPositionStep(MOBJ *obj)
{
    if (!obj) return;
    int64_t d[3];
    if (ObjectIsRemote(obj)) {
        // The shared step record must already hold this object's motion for the frame.
        for (int i = 0; i < 3; ++i) d[i] = ObjectStep.delta[i];
    } else {
        // Dead reckoning of what the peers see: the reported velocity as the motion delta is.
        for (int i = 0; i < 3; ++i) d[i] = (int64_t)obj->netVelocity[i] * FrameFactor16 / 65536 / 256;
        // The east-west part is stretched by the latitude scale and rounded half away from zero,
        // the same for both directions: 1.5 becomes 2 and -1.5 becomes -2. Plain truncation would
        // make the reckoned position lag steadily.
        const int64_t x = d[0] * g_eastWestScale.inverse;
        d[0] = (x + (x >= 0 ? 32768 : -32768)) / 65536;
    }
    // The sum is formed in 64 bits so that a step below zero or past the end of the zone reaches
    // the wrap intact and changes the zone.
    const ZoneFraction x = WrapZoneEastWest((int64_t)obj->netPositionX + d[0], obj->netZoneX);
    const ZoneFraction z = WrapZoneNorthSouth((int64_t)obj->netPositionZ + d[2], obj->netZoneZ);
    obj->netPositionX = x.fraction;
    obj->netZoneX = x.zone;
    obj->netPositionZ = z.fraction;
    obj->netZoneZ = z.zone;
    obj->netAltitude = (int32_t)std::clamp<int64_t>((int64_t)obj->netAltitude + d[1], INT32_MIN, INT32_MAX);
}

// Two zero fractions stand for no report yet; the zones and the altitude are not consulted.
static bool NetPositionSet(const MOBJ *obj) { return obj->netPositionX != 0 || obj->netPositionZ != 0; }

// Compares the worst single axis with the limit, not the distance: errors of 600 and 700 count as
// 700 and stay under 918, although the straight line is about 922. The altitude counts only off
// the ground. The flag is only set here, never cleared.
void NetPositionErrorCheck(MOBJ *obj)
{
    if (!obj || !NetPositionSet(obj)) return;
    const int64_t ex = std::llabs(AbsoluteX(obj->positionX, obj->zoneX) - AbsoluteX(obj->netPositionX, obj->netZoneX));
    const int64_t ez = std::llabs(AbsoluteX(obj->positionZ, obj->zoneZ) - AbsoluteX(obj->netPositionZ, obj->netZoneZ));
    int64_t worst = std::max<int64_t>(ex, ez);
    if (!ObjectOnGround(obj)) worst = std::max<int64_t>(worst, std::llabs((int64_t)obj->altitude - obj->netAltitude));
    if (worst >= NET_POSITION_ERROR_LIMIT) obj->Flags9 |= FLAGS9_FIRED_ON_COMMAND;  // the send-now flag
}

void RemoteCorrectionStep(MOBJ *obj)
{
    if (!obj) return;
    const int64_t d[3] = {AbsoluteX(obj->netPositionX, obj->netZoneX) - AbsoluteX(obj->positionX, obj->zoneX),
                          (int64_t)obj->netAltitude - obj->altitude,
                          AbsoluteX(obj->netPositionZ, obj->netZoneZ) - AbsoluteX(obj->positionZ, obj->zoneZ)};
    const uint32_t length = ApproxDistance3DCore((uint32_t)std::min<int64_t>(std::llabs(d[0]), INT32_MAX),
                                                 (uint32_t)std::min<int64_t>(std::llabs(d[1]), INT32_MAX),
                                                 (uint32_t)std::min<int64_t>(std::llabs(d[2]), INT32_MAX));
    // Cleared before the early return, so that an object already in place does not inherit the
    // correction of the object stepped before it.
    for (int i = 0; i < 3; ++i) ObjectStep.correction[i] = 0;
    if (length == 0) return;
    // At a frame factor of 65536 a length of 3072 is cut to 768, and at 32768 to 384. A length of
    // 100 is closed completely in one step at the full factor.
    const int64_t target = std::min<int64_t>(length, REMOTE_CORRECTION_MAX) * FrameFactor16 / 65536;
    // Each axis gets its share of the target, which keeps the direction. Multiplying before
    // dividing keeps small components from being lost.
    for (int i = 0; i < 3; ++i) ObjectStep.correction[i] = (int32_t)(d[i] * target / (int64_t)length);
}

// ---- The player's warnings ------------------------------------------------------------------

int32_t FuelLowLevel(uint16_t vehicleType) { return FuelLimitOf(vehicleType) * 256 / 4; }
// A fuel limit of 1000 gives a low level of 64000 and a bingo level of 32000. Bingo lies inside
// low, so it has to be tested first.
int32_t FuelBingoLevel(uint16_t vehicleType) { return FuelLimitOf(vehicleType) * 256 / 8; }

void FuelStateCheck(MOBJ *player)
{
    // Runs on steps 53, 117, 181 and so on; on the others the status byte and the flag keep their
    // last values.
    if (!player || (WorldStepCounter & 63) != 53) return;
    const uint16_t type = (uint16_t)player->type;
    const uint8_t bits = FUEL_STATUS_OUT | FUEL_STATUS_BINGO | FUEL_STATUS_LOW;
    uint8_t state = 0;
    if (player->fuel <= 0) {
        player->fuel = 0;
        state = FUEL_STATUS_OUT;
    } else if (player->fuel < FuelBingoLevel(type)) {
        state = FUEL_STATUS_BINGO;
        player->Flags2 &= (uint8_t)~FLAGS2_AFTERBURNER;
    } else if (player->fuel < FuelLowLevel(type)) {
        state = FUEL_STATUS_LOW;
    }
    // Replaces just the three fuel bits and leaves the rest of the byte as it was.
    FuelStatusByte = (uint8_t)((FuelStatusByte & ~bits) | state);
    // The flag stays up as long as one of the three states holds, not only on the step where the
    // state changes.
    if (state) player->Flags6 |= FLAGS6_FUEL_CHANGED;
    else player->Flags6 &= (uint8_t)~FLAGS6_FUEL_CHANGED;
}

// Only the low byte is compared, so the ids 0xD04D and 0x9C48 set below are recognised as 0x4D and
// 0x48.
static bool ScreenShown(uint8_t id) { return (StatusLine.setId & 0xFF) == id; }

// Returns 1 whenever the danger exists, also when the message is already up and no new cue is
// given.
int GroundProximityCheck(MOBJ *player)
{
    if (!player) return 0;
    // Both 0 and 0xFF count as no ejection in progress.
    const bool ejecting = player->ejectionState != 0 && player->ejectionState != 0xFF;
    if (Has(player->Flags1, FLAGS1_EXPLODING | FLAGS1_DESTROYED | FLAGS1_FALLING) || ejecting ||
        ObjectOnGround(player) || Has(player->Flags7, FLAGS7_ATTACHED))
        return 0;
    // The division drops toward zero, so a sink of less than 256 raw units counts as level and
    // gives no warning.
    const int64_t vs = player->velocity[1] / 256;
    if (vs >= 0) return 0;
    const bool damaged = Has(player->Flags5, FLAGS5_DAMAGED);
    // The height within which a dive is dangerous grows with the sink rate: at -100 it is 3200, or
    // 25600 when damaged, so a damaged aircraft is warned eight times higher up.
    const int64_t reach = -vs * (damaged ? 256 : 32);
    const bool diving = player->pitch >= 480 && player->pitch <= 14400 && reach >= player->heightAboveGround;
    // Roll runs upward from 0 through a full turn, so this band is everything except the attitudes
    // near level at both of its ends. The height limit is fixed here, but the aircraft must still
    // be sinking to get this far.
    const bool banked = player->roll >= 1200 && player->roll <= 27600 && player->heightAboveGround <= 0x1800;
    if (!diving && !banked) return 0;
    if (damaged) {
        if (ScreenShown(0x4D)) return 1;
        CockpitWarningBits[0] |= COCKPIT_WARN_EJECT;
        g_serviceOps.VoiceEject();
        g_serviceOps.ScreenIdSet(0xD04D);
        return 1;
    }
    if (ScreenShown(0x48)) return 1;
    CockpitWarningBits[0] |= COCKPIT_WARN_MASTER;
    // Only the voice is held back by the repeat time. Given at second 100, it may sound again from
    // 107, while the master bit and the message do not wait for it.
    if (SimClock.simSeconds >= PlayerWarningTimes.pullUpNext) {
        PlayerWarningTimes.pullUpNext = SimClock.simSeconds + PULL_UP_REPEAT_SECONDS;
        g_serviceOps.VoicePullup();
    }
    g_serviceOps.ScreenIdSet(0x9C48);
    return 1;
}

int FlightStateCheck(MOBJ *obj)
{
    if (!obj) return 0;
    // While one of these three messages is shown the repeat time is not moved on, so a caution
    // that is still due comes as soon as the message goes.
    if (obj == g_viewCore.viewedObject && Has(obj->Flags2, FLAGS2_HIT_ALERT) && !ScreenShown(0x40) &&
        !ScreenShown(0x2F) && !ScreenShown(0x31) && SimClock.simSeconds >= PlayerWarningTimes.cautionNext) {
        PlayerWarningTimes.cautionNext = SimClock.simSeconds + CAUTION_REPEAT_SECONDS;
        CockpitWarningBits[0] |= COCKPIT_WARN_MASTER;
    }
    // Done before the category test, so a damaged object of another category loses its throttle
    // too.
    if (Has(obj->Flags5, FLAGS5_DAMAGED)) {
        obj->controlRequest &= (uint8_t)~THROTTLE_KEYS;
        obj->throttleCommand = 0;
    }
    const int category = ObjectCategoryOf(obj);
    if (category != OBJCAT_AIRCRAFT && category != OBJCAT_HELICOPTER && category != OBJCAT_GROUND)
        return 0;
    return Has(obj->Flags1, FLAGS1_FLYING) && !Has(obj->Flags6, FLAGS6_FLIGHT_HOLD);
}

// ---- Pod designation ------------------------------------------------------------------------

int32_t ViewSightVector[3];

// A world coordinate of a point given in world units from the 1/16-degree cell corner under a
// zone fraction.
static int32_t CellCornerWorld(uint32_t fraction, uint8_t zone, int32_t offset)
{
    // The offset is measured from the cell corner, so the part within the cell is dropped first;
    // keeping it would count it twice. Fraction 0xC12345 in zone 1 with offset 5 gives 0xC00000,
    // then 0xC000, and in all 0x5AC005.
    const uint32_t corner = fraction & ~(((uint32_t)1 << 22) - 1);
    return (int32_t)((int64_t)(corner >> 8) + offset + (int64_t)zone * 0x5A0000);
}

void PodDesignateAtSightLine(MOBJ *player)
{
    if (!player) return;
    // The ray test takes its direction from this global and leaves the hit in RayHit, which is
    // read below before another ray can replace it.
    for (int i = 0; i < 3; ++i) RayDirection[i] = ViewSightVector[i];
    if (!g_simWorldOps.ModelSegmentHit(player, nullptr)) return;
    const int32_t x = CellCornerWorld(player->positionX, player->zoneX, RayHit.point[0]);
    const int32_t z = CellCornerWorld(player->positionZ, player->zoneZ, RayHit.point[2]);
    int32_t altitude = RayHit.point[1];
    const bool free = TargetPodMode == 0;
    // The destination takes the altitude of the ray hit; the snap below replaces only its two
    // horizontal coordinates.
    if (free) player->destination[1] = altitude;

    const int64_t eyeX = (int64_t)(uint32_t)g_viewCore.eyeEwOffset / 256 + (int64_t)g_viewCore.eyeEwZone * 0x5A0000;
    const int64_t eyeZ = (int64_t)(uint32_t)g_viewCore.eyeNsOffset / 256 + (int64_t)g_viewCore.eyeNsZone * 0x5A0000;
    // The lower bound is -INT32_MAX and not INT32_MIN, so that each component can be negated
    // without overflow.
    const int32_t planar[2] = {(int32_t)std::clamp<int64_t>(x - eyeX, -INT32_MAX, INT32_MAX),
                               (int32_t)std::clamp<int64_t>(z - eyeZ, -INT32_MAX, INT32_MAX)};
    // The factor is about 1/39: an eye distance of 20000 gives 507. The lower limit holds up to a
    // distance of about 5041 and the upper one from about 45371.
    const int64_t range = std::clamp<int64_t>((int64_t)Vec2iApproxLength(planar) * 3328 >> 17,
                                              POD_SNAP_RANGE_MIN, POD_SNAP_RANGE_MAX);
    const MissionNearest near = g_serviceOps.MissionObjectNearest(x, z, (int32_t)range);
    const int32_t px = near.record ? near.x : x, pz = near.record ? near.z : z;
    if (free) {
        player->destination[0] = px;
        player->destination[2] = pz;
    }
    if (near.record) altitude = near.altitude;
    PodAimPointSetLatLong(px, altitude, pz);
    if (near.record) g_serviceOps.ToneCue11();
    else g_serviceOps.ToneCue12();
    player->target = TargetOfSlot(0);
}

void PodDesignateAlongVector(MOBJ *obj, const int32_t *vector)
{
    if (!obj || !vector) return;
    // The ray test writes its hit into this temporary object, from which only the position is
    // used. Here 0 means a hit, the reverse of ModelSegmentHit above.
    MOBJ marker{};
    if (g_simWorldOps.ObjectSegmentHit(obj, vector, &marker, nullptr) != 0) return;
    PodAimPointSet(marker.positionX, marker.altitude, marker.positionZ, marker.zoneX, marker.zoneZ);
}

void PodDesignateAtViewPoint(void)
{
    MOBJ *player = SimObjectSlot(0);
    // The sight vector belongs to the current view, so it says nothing about the player while
    // another object is viewed.
    if (!player || g_viewCore.viewedObject != player) return;
    PodDesignateAlongVector(player, ViewSightVector);
}

void PodDesignateFromAngles(int32_t pitch, int32_t heading)
{
    MOBJ *player = SimObjectSlot(0);
    if (!player) return;
    Mat32 m;
    MatrixFromTwoAnglesFixed(pitch, heading, &m);
    // The third column is the forward axis, as in an object's orientation. Roll is not needed,
    // since turning about that axis does not move it.
    const int32_t forward[3] = {m.e[2], m.e[5], m.e[8]};
    PodDesignateAlongVector(player, forward);
}

// ---- Small services -------------------------------------------------------------------------

void VehicleSpeedLimit(MOBJ *obj)
{
    // Both limits are themselves allowed. The caller must pass an object, as there is no null
    // test.
    if (obj->commandedSpeed < -60) obj->commandedSpeed = -60;
    if (obj->commandedSpeed > 270) obj->commandedSpeed = 270;
}

uint32_t EyeDistanceApprox(const MOBJ *obj)
{
    // The eye is held in zone fractions and the object in world units, so the eye is brought to
    // world units first; the altitude below is shifted by 8 for the same reason.
    const int64_t eyeX = (int64_t)(uint32_t)g_viewCore.eyeEwOffset / 256 + (int64_t)g_viewCore.eyeEwZone * 0x5A0000;
    const int64_t eyeZ = (int64_t)(uint32_t)g_viewCore.eyeNsOffset / 256 + (int64_t)g_viewCore.eyeNsZone * 0x5A0000;
    const int64_t dx = obj->worldX - eyeX, dz = obj->worldZ - eyeZ;
    const int64_t dy = (int64_t)obj->worldAltitude - (g_viewCore.eyeAltitude >> 8);
    return ApproxDistance3DCore((uint32_t)std::min<int64_t>(std::llabs(dx), INT32_MAX),
                                (uint32_t)std::min<int64_t>(std::llabs(dy), INT32_MAX),
                                (uint32_t)std::min<int64_t>(std::llabs(dz), INT32_MAX));
}

int32_t SoundVolumeByEyeDistance(int32_t volume, const MOBJ *obj)
{
    if (!FlightRunning() || !obj) return 0;
    const uint32_t d = EyeDistanceApprox(obj);
    if (d == 0) return volume;
    // 2^24 / d is 65536 at a distance of 256, so the volume is full up to there and then falls
    // with the distance: at 1024 the factor is 16384 and a volume of 100 becomes 25. Beyond 2^24
    // the quotient is 0 and so is the sound.
    const int64_t scaled = (int64_t)(16777216u / d) * volume / 65536;
    return (int32_t)std::min<int64_t>(volume, scaled);
}

// The third column of the orientation is the nose in world axes, with length 2^14. The result is
// therefore the component along the nose times 2^14.
static int64_t NoseDot(const MOBJ *a, const int64_t *v)
{
    return (int64_t)a->orientation[2] * v[0] + (int64_t)a->orientation[5] * v[1] + (int64_t)a->orientation[8] * v[2];
}

uint8_t DestinationAheadFlags(const MOBJ *obj)
{
    if (!obj) return 0;
    const int64_t d[3] = {(int64_t)obj->destination[0] - obj->worldX, (int64_t)obj->destination[1] - obj->worldAltitude,
                          (int64_t)obj->destination[2] - obj->worldZ};
    const uint32_t length = ApproxDistance3DCore((uint32_t)std::min<int64_t>(std::llabs(d[0]), INT32_MAX),
                                                 (uint32_t)std::min<int64_t>(std::llabs(d[1]), INT32_MAX),
                                                 (uint32_t)std::min<int64_t>(std::llabs(d[2]), INT32_MAX));
    // A destination at the object itself has no direction, so neither flag is given.
    if (length == 0) return 0;
    const int64_t dot = NoseDot(obj, d);  // |nose| = 2^14
    uint8_t flags = 0;
    if (dot > 0) flags |= DESTINATION_AHEAD;
    // Multiplying both sides by 16 avoids a division. For a destination 1000 away the dot must
    // reach 13312000, against 16384000 straight ahead. The length is approximate, and so is the
    // edge of the cone.
    if (dot * 16 >= (int64_t)length * 13 * 0x4000) flags |= DESTINATION_NEAR_NOSE;  // 0.8125 = 13/16
    return flags;
}

uint8_t NoseAlignmentFlags(const MOBJ *obj, const MOBJ *other)
{
    if (!obj || !other) return 0;
    const int64_t nose[3] = {other->orientation[2], other->orientation[5], other->orientation[8]};
    // Two parallel noses give 2^28, so this tests for three quarters of that without dividing.
    uint8_t flags = NoseDot(obj, nose) * 4 >= 3 * ((int64_t)1 << 28) ? NOSE_ALIGNED : 0;
    // The destination bits are those of the first object only, so swapping the arguments can
    // change the result.
    return (uint8_t)(flags | DestinationAheadFlags(obj));
}

int32_t AngleDecayStep(int32_t word, int n)
{
    const int shift = std::clamp(n - (int)WorldScaleShift, 1, 31);
    // Without this a small positive word would never reach 0, because its shifted part is already
    // 0. With a shift of 4, 100 becomes 94 and 15 becomes 0. The 64-bit absolute value also covers
    // INT32_MIN.
    if (std::llabs((int64_t)word) < ((int64_t)1 << shift)) return 0;
    return word - (word >> shift);
}

void CameraProbePlace(void)
{
    const ViewCoreParams &v = g_viewCore;
    CameraPointRecord.x = CameraPointRecord.xUnscaled = (uint32_t)v.eyeEwOffset;
    CameraPointRecord.altitude = v.eyeAltitude;
    // The sign of the altitude, extended into the upper word.
    CameraPointRecord.altitudeHigh = v.eyeAltitude < 0 ? -1 : 0;
    CameraPointRecord.z = (uint32_t)v.eyeNsOffset;
    CameraPointRecord.zoneX = v.eyeEwZone;
    CameraPointRecord.zoneZ = v.eyeNsZone;
    MOBJ &probe = CollisionCameraObject;
    probe.positionX = (uint32_t)v.eyeEwOffset;
    probe.altitude = v.eyeAltitude;
    probe.positionZ = (uint32_t)v.eyeNsOffset;
    probe.zoneX = v.eyeEwZone;
    probe.zoneZ = v.eyeNsZone;
    // Must come before the two reads below, which take the world coordinates it derives from the
    // position just stored.
    ObjectUpdateWorldCoords(&probe);
    g_viewCore.cameraPointWorldX = probe.worldX;
    g_viewCore.cameraPointWorldZ = probe.worldZ;
}

void ObjectMarkDamagedAi(MOBJ *obj)
{
    if (!obj) return;
    obj->Flags5 |= FLAGS5_AT_REST;  // the AI-damaged mark of an AI aircraft
    const int16_t timer = (int16_t)(12 >> WorldScaleShift);
    // The timer is only ever lowered: at a scale shift of 1 the limit is 6, so 20 becomes 6 and 4
    // stays.
    if (obj->lifetime > timer) obj->lifetime = timer;
}

int32_t FrameTimeScale(int32_t value)
{
    // A factor of 65536 leaves the value unchanged and 32768 halves it. The product is 64-bit, and
    // the division drops toward zero, so a value of 1 at half the factor vanishes.
    return (int32_t)((int64_t)value * FrameFactor16 / 65536);
}

int16_t ApproachWithTwoRates(int16_t word, int32_t threshold, int32_t rateA, int32_t rateB)
{
    // The comparison is signed and uses the word itself, not its size, so with a positive
    // threshold a negative word always takes rateA.
    return (int16_t)ApproachByFrameTime(word, 0, word < threshold ? rateA : rateB);
}
