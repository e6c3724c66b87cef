// Readout values: the change gate that redraws a value only on the two frames after it
// changes, the thrust percent and afterburner stage, the staggered altitude, speed and heading
// readouts with their caches, the bearing to the work point, the landing aid's values that the
// head-up display computes every frame, the latitude and longitude readout, and the names of
// vehicle types and targets. Owns the landing-aid outputs and the readouts' work point.
#pragma once
#include <cstdint>

struct MOBJ;

// A change gate: the value with bit 15 as the pending bit, and the countdown of its redraws.
struct ValueGate {
    int16_t value;
    uint8_t countdown;
};
// true with *draw the value to draw, false when nothing is to be drawn.
bool ValueChangeGate(int16_t value, ValueGate *gate, int16_t *draw);

// The magnitude of the object's signed throttle byte.
int32_t ThrustPercent(const MOBJ *obj);
// 0 below 101 percent, else (p - 101) / 4 + 1, at most 5.
int32_t AfterburnerStage(int32_t percent);
int32_t AfterburnerStageOf(const MOBJ *obj);

// Staggered readouts: a negative cache asks for a recomputation. The mask is 3 on the
// flight-info page and 7 on the target block; h the half-second count.
struct AltitudeReadout {
    int32_t feet;
    bool aboveGround;  // "AGL", else "MSL"
};
AltitudeReadout ReadoutAltitude(const MOBJ *obj, int32_t *cache, int32_t mask);
int32_t ReadoutSpeed(const MOBJ *obj, int32_t *cache, int32_t mask);
int32_t ReadoutHeading(const MOBJ *obj, int32_t *cache, int32_t mask);
// Degrees of a heading word (28,800 read as 0): ((28,800 - heading) / 8) / 10.
int32_t HeadingDegrees(int32_t headingWord);

// The shared world point the position services fill and the bearing and distance read (world
// form: x, altitude, z).
struct ReadoutWorkPointRec {
    int32_t x, altitude, z;
};
extern ReadoutWorkPointRec ReadoutWorkPoint;
// From the viewed object to the work point, in angle units.
struct BearingElevation {
    int16_t bearing, elevation;
};
BearingElevation RelativeBearing(void);

// The landing aid's outputs.
struct LandingAidRec {
    int32_t range;          // hundredths of 5,280 feet, at most 99,999; 9,999 without reference
    int32_t verticalSpeed;  // signed, magnitude at most 9,999
    int32_t aoa;            // degrees
    int16_t glideSlope;     // angle units
    int16_t course;         // angle units
    int16_t bearing, elevation;
    uint8_t hasReference;
};
extern LandingAidRec LandingAid;
void LandingAidUpdate(void);
// The carrier's approach course from its heading word: its compass heading less 688 units.
int16_t CarrierApproachCourse(int32_t headingWord);
// The feet-per-minute figure of a vertical velocity, capped at 9,999 with its sign.
int32_t LandingVerticalSpeedOf(int32_t velocity);

// Two lines, latitude then longitude, at the columns c1 .. c7 (c5 unused) and two rows.
struct PositionLayout {
    int32_t c[7];
    int32_t rowLat, rowLon;
};
// The two texts: hemisphere, degrees, degree mark, minutes, seconds with a decimal, the mark.
struct PositionTexts {
    char hemisphere[2];
    char degrees[4];
    char minutes[3];
    char seconds[5];
};
PositionTexts PositionReadoutTexts(int32_t offset, uint8_t zone, bool latitude);
void PositionReadout(int32_t latOffset, uint8_t latZone, int32_t lonOffset, uint8_t lonZone,
                     const PositionLayout *layout);
// Set while the cockpit has drawn its panel this frame: the readout adds its "." mark.
extern uint8_t CockpitDrawnFlag;

// The 12-character name of a vehicle type id, "UNIDENT " for an id not in the table.
const char *VehicleTypeName(uint32_t typeId);
// A network player's name for a player's aircraft, else the name of its mission object's type.
const char *TargetName(const MOBJ *obj);
