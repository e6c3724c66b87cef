// Object step services: riding on a parent (a carrier deck or a rigid mount), the network
// position bookkeeping of remote and network-owned objects, the player's fuel, ground
// proximity and caution warnings, the pod designation along the sight line and the speed
// limit of ships.
#pragma once
#include <cstdint>

struct MOBJ;

// The two cockpit warning bytes: request bits set during the frame by the warning code and
// read (and cleared) by the sound cues and the cockpit. First byte: bit 5 the stall warning.
enum : uint8_t { COCKPIT_WARN_STALL = 0x20 };
extern uint8_t CockpitWarningBits[2];

// Riding on a parent: the position from the parent's, placed rigidly or on the deck (keeping
// the altitude), and the attitude following the parent's change (the heading only on a deck).
void AttachedPositionFromParent(MOBJ *obj);
void AttachedPlaceRigid(MOBJ *obj);
void DeckPlace(MOBJ *obj);
void AttachedAttitudeFollow(MOBJ *obj);
void DeckHeadingFollow(MOBJ *obj, MOBJ *carrier);

// The network-reported position advanced by its velocity (owned objects) or this frame's
// delta (remote ones); the owned object's drift from it checked (918 units: send now).
void NetReportedPositionStep(MOBJ *obj);
void NetPositionErrorCheck(MOBJ *obj);

// The player's fuel state bits, every 64 frames.
void FuelStateCheck(MOBJ *player);
// The player's pull-up and eject warnings: non-zero when one was given.
int GroundProximityCheck(MOBJ *player);
// The caution of the focus object and the damaged throttle: 1 continue (the speed step runs),
// 0 stop.
int FlightStateCheck(MOBJ *obj);

// The ground point along the stored view sight line becomes the pod's aim point.
void PodDesignateAtSightLine(MOBJ *player);
// A ship's commanded speed kept within -60..270.
void VehicleSpeedLimit(MOBJ *obj);

// A per-frame amount scaled by the frame factor: value x factor / 65536.
int32_t FrameTimeScale(int32_t value);
// The word moved toward 0 by the frame-scaled fraction rateA / 256 while it is below the
// threshold, by rateB / 256 from the threshold up.
int16_t ApproachWithTwoRates(int16_t word, int32_t threshold, int32_t rateA, int32_t rateB);
