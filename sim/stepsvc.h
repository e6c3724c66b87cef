// Object step services: riding on a parent (a carrier deck or a rigid mount), the network
// position bookkeeping of remote and network-owned objects, the player's fuel, ground
// proximity and caution warnings, the pod designation along the sight line, the speed limit
// of ships, the distance-scaled volume and the small shared steps (smoothing, nose alignment,
// angle decay, the AI-damaged mark). Owns g_serviceOps, CockpitWarningBits, FuelStatusByte
// and PlayerWarningTimes.
#pragma once
#include <cstdint>

#include "mission/misnobj.h"
#include "sim/opstable.h"

struct MOBJ;

// The cues of other modules the warnings give, in one table filled with the owners'
// functions (a test installs a recording set whole and puts the owners' back).
#define SIM_SERVICE_OPS(X)                  \
    X(VoicePullup, void, (void))           \
    X(VoiceEject, void, (void))            \
    X(ScreenIdSet, void, (uint16_t id))    \
    X(MissionObjectNearest, MissionNearest, (int32_t x, int32_t z, int32_t range)) \
    X(ToneCue11, void, (void))             \
    X(ToneCue12, void, (void))

struct SimServiceOps {
    SIM_SERVICE_OPS(SIM_OPS_SLOT)
};
extern const SimServiceOps SimServiceOpsOfOwners;
extern SimServiceOps g_serviceOps;
int SimServiceOpsInstall(const SimServiceOps *ops);

// The two cockpit warning bytes: request bits set during the frame by the warning code and
// read (and cleared) by the sound cues and the cockpit. First byte: bit 0 the master warning,
// bit 1 the missile warning, bit 4 the hostile warning (the sound cues raise both from the
// radar's requests), bit 5 the stall warning, bit 7 the eject warning. Second byte: bit 7 the
// touchdown (the wheels roll again after a stop).
enum : uint8_t {
    COCKPIT_WARN_MASTER = 0x01, COCKPIT_WARN_MISSILE = 0x02, COCKPIT_WARN_HOSTILE = 0x10,
    COCKPIT_WARN_STALL = 0x20, COCKPIT_WARN_EJECT = 0x80,
    COCKPIT_WARN_TOUCHDOWN = 0x80,
    // The seeker's cues: in range and lost in the first byte, searching in the second.
    COCKPIT_WARN_IN_RANGE = 0x04, COCKPIT_WARN_LOST = 0x08, COCKPIT_WARN_SEARCH = 0x01,
};
extern uint8_t CockpitWarningBits[2];
// The player's fuel state, kept by FuelStateCheck: out of fuel, below bingo, low.
enum : uint8_t { FUEL_STATUS_OUT = 0x01, FUEL_STATUS_BINGO = 0x02, FUEL_STATUS_LOW = 0x04 };
extern uint8_t FuelStatusByte;
// Low fuel below a quarter of the vehicle's fuel limit, bingo below an eighth (fuel x 256,
// as the object holds it). The cockpit's fuel caution uses the same two.
int32_t FuelLowLevel(uint16_t vehicleType);
int32_t FuelBingoLevel(uint16_t vehicleType);
// Whole simulation seconds before which the pull-up voice and the master caution are not
// given again.
struct PlayerWarningTimesRec {
    int32_t pullUpNext;
    int32_t cautionNext;
};
extern PlayerWarningTimesRec PlayerWarningTimes;
enum : int32_t { PULL_UP_REPEAT_SECONDS = 7, CAUTION_REPEAT_SECONDS = 3 };

// Riding on a parent: attaching to a partner (its slot and the offset in its frame kept), the
// position from the parent's, placed rigidly or on the deck (keeping the altitude), and the
// attitude following the parent's change (the heading only on a deck). A parent slot that
// names no active object detaches the object (an internal error) before anything is read.
void DeckAttach(MOBJ *obj, MOBJ *partner);
void AttachedPositionFromParent(MOBJ *obj);
void AttachedPlaceRigid(MOBJ *obj);
void DeckPlace(MOBJ *obj);
void AttachedAttitudeFollow(MOBJ *obj);
void DeckHeadingFollow(MOBJ *obj, MOBJ *carrier);

// The network-reported position advanced by its velocity (owned objects) or this frame's
// delta (remote ones); the owned object's drift from it checked (918 units: send now).
void NetReportedPositionStep(MOBJ *obj);
void NetPositionErrorCheck(MOBJ *obj);
enum : int32_t { NET_POSITION_ERROR_LIMIT = 918, REMOTE_CORRECTION_MAX = 768 };
// The correction of a remote copy toward its reported position (into ObjectStep.correction):
// the difference, at most 768 long, scaled by the frame factor.
void RemoteCorrectionStep(MOBJ *obj);

// The player's fuel state bits, every 64 frames.
void FuelStateCheck(MOBJ *player);
// The player's pull-up and eject warnings: non-zero when one was given.
int GroundProximityCheck(MOBJ *player);
// The caution of the focus object and the damaged throttle: 1 continue (the speed step runs),
// 0 stop.
int FlightStateCheck(MOBJ *obj);

// The view's sight vector as the view code stored it (any length; world x, up, z).
extern int32_t ViewSightVector[3];
// The ground point along the sight line from the player becomes the pod's aim point, snapped
// to the nearest scripted mission object within a range that grows with the eye's distance;
// while the pod mode is 0 the player's destination follows it. Nothing on a miss.
void PodDesignateAtSightLine(MOBJ *player);
// The pod's aim point where the vector from the object meets the ground (nothing on a miss);
// along the sight line when the player is viewed; along the nose of the pitch and heading
// given, from the player.
void PodDesignateAlongVector(MOBJ *obj, const int32_t *vector);
void PodDesignateAtViewPoint(void);
void PodDesignateFromAngles(int32_t pitch, int32_t heading);
enum : int32_t { POD_SNAP_RANGE_MIN = 128, POD_SNAP_RANGE_MAX = 1152 };
// A ship's commanded speed kept within -60..270.
void VehicleSpeedLimit(MOBJ *obj);

// Nose alignment: 1 when the two objects' noses lie within cos 0.75 of each other, with the
// destination bits of the object added: 4 the destination lies ahead of its nose, 2 within
// cos 0.8125 of it.
enum : uint8_t { NOSE_ALIGNED = 0x01, DESTINATION_NEAR_NOSE = 0x02, DESTINATION_AHEAD = 0x04 };
uint8_t NoseAlignmentFlags(const MOBJ *obj, const MOBJ *other);
uint8_t DestinationAheadFlags(const MOBJ *obj);
// The word less itself shifted right by max(n - the world scale shift, 1); 0 once it lies
// inside that shift's window.
int32_t AngleDecayStep(int32_t word, int n);
// The camera point and the collision scan's camera record placed at the eye, the record's
// cells and terrain links rebuilt.
void CameraProbePlace(void);
// The AI-damaged mark, and the object's AI state timer lowered to 6 when higher.
void ObjectMarkDamagedAi(MOBJ *obj);

// A volume scaled down by the eye's distance from the object: min(v, 2^24 / d x v / 65536),
// v at distance 0, 0 while the flight does not run.
int32_t SoundVolumeByEyeDistance(int32_t volume, const MOBJ *obj);
// The approximate distance of the object from the eye (world units).
uint32_t EyeDistanceApprox(const MOBJ *obj);

// A per-frame amount scaled by the frame factor: value x factor / 65536.
int32_t FrameTimeScale(int32_t value);
// The word moved toward 0 by the frame-scaled fraction rateA / 256 while it is below the
// threshold, by rateB / 256 from the threshold up.
int16_t ApproachWithTwoRates(int16_t word, int32_t threshold, int32_t rateA, int32_t rateB);
