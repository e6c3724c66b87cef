// Aircraft moving parts: the part-kind table that addresses an object's part records, the part
// groups of every aircraft type and their state setters (instant or animated), the table-driven
// angles computed each frame from object fields (nozzles, wings, control surfaces, crew
// figures), the wingtip vapour and the effect points. Owns the group and driven-part tables and
// the manual wing-sweep input.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;
struct PartRecord;

// The services of other modules the part steps call, in one table filled with the owners'
// functions (a test installs a recording set whole and puts the owners' back).
#define SIM_PART_OPS(X)                                                  \
    X(FFJoltGearDoors, void, (void))                                    \
    X(SoundBayOpen, void, (int volume))                                 \
    X(SoundBayClose, void, (int volume))                                \
    X(ParticleStartPartPair, void, (MOBJ * obj))                        \
    X(ParticleStopPartPair, void, (MOBJ * obj))                         \
    X(ParticleStartPartEffect, void, (MOBJ * obj, const uint8_t *part)) \
    X(ParticlesOffForParent, void, (const MOBJ *obj, const uint8_t *part)) \
    X(FirstMissileReady, int, (const MOBJ *obj, int *hardpoint))        \
    X(NetPartsInterpolate, void, (MOBJ * obj))

struct SimPartOps {
    SIM_PART_OPS(SIM_OPS_SLOT)
};
extern const SimPartOps SimPartOpsOfOwners;
extern SimPartOps g_partOps;
int SimPartOpsInstall(const SimPartOps *ops);

// Part kinds the other steps test: the first landing-gear part, the tail hook, the air brake
// and the first part of group B (the flaps).
enum : int { PART_GEAR = 0, PART_TAIL_HOOK = 6, PART_AIR_BRAKE = 20, PART_GROUP_B_FIRST = 28 };
// Part state bits: bit 0 the target state (1 extended, open, down), bit 2 held (the driven
// tables leave the part alone), bit 7 settled there.
enum : uint8_t { PART_STATE_DOWN = 0x01, PART_STATE_HELD = 0x04, PART_STATE_SETTLED = 0x80 };
enum : int {
    PART_CATAPULT_BASE = 49,  // kinds 50..53: the carrier's four catapults
    PART_BAY_DOOR_A = 140,    // the weapons-bay doors (records 18 and 19)
    PART_BAY_DOOR_B = 141,
    PART_KIND_COUNT = 192,    // entries of the part-kind table
    PART_CREW_FIRST = 70,     // kinds 70..134 name the records of a crew-figure skeleton
    PART_CREW_LAST = 134,
    PART_CREW_RECORDS = 42,   // records of one skeleton (offsets 0..328 from its base)
    PART_CREW_SECOND = 74,    // the second skeleton, 592 bytes after the first
    // Parts of our own: the three wheels, turning with their legs' hull contact points; the
    // trapezes of missile bays 7 and 8 (across and down), which the bay's station rows follow;
    // a ship's radar (kind 150 names its record).
    PART_WHEEL_NOSE = 56, PART_WHEEL_LEFT = 57, PART_WHEEL_RIGHT = 58,
    PART_BAY7_X = 44, PART_BAY7_Y = 45, PART_BAY8_X = 46, PART_BAY8_Y = 47,
    PART_SHIP_RADAR = 150, PART_SHIP_RADAR_RECORD = 54,
    PART_MOTION_ANGLE = 1,    // part motion modes: an angle that wraps at 28,800, or a value
    PART_MOTION_LINEAR = 2,
    ANGLE_TURN = 28800,
};

// The byte offset from the first part record of kind `kind` (0..191): records 0..69 in order,
// the aliases 140, 141, 154, 155 and 160, and for the crew kinds the offset inside a figure
// skeleton; -1 for a kind that names no record (161..191 and the gaps, or outside the table).
int32_t PartKindOffset(int kind);
// The object's part record of a kind below 70 or of an alias; null for a crew kind or a kind
// without a record, and the first such use of each kind counts one internal error.
PartRecord *ObjectPart(MOBJ *obj, int kind);

// One row of a part group or a type's sequence list: the part, its motion mode, the values of
// state 1 and state 0, the rate a nominal frame and the force-feedback kind of its arrival.
struct PartGroupEntry {
    int32_t kind, mode, on, off, rate, jolt;
};
// The group lists of a type; null when the type has none.
const PartGroupEntry *const *PartGearList(uint32_t type);
const PartGroupEntry *const *PartHookList(uint32_t type);
const PartGroupEntry *const *PartGroupBList(uint32_t type);
const PartGroupEntry *const *PartAirBrakeList(uint32_t type);
const PartGroupEntry *const *PartBayList(uint32_t type);

// ---- Group operations -------------------------------------------------------------------------
// A run gives every listed part of the object's type the new state (a type without a list is
// left alone) and marks the object's parts changed; the toggles take the new state from the
// first listed part. The animated runs leave the angles to the animation step; the instant
// forms also set every angle at once to the value of the new state.
// Landing gear: the three runs are refused on the ground; the instant forms are not.
void GearToggle(MOBJ *obj);
void GearUp(MOBJ *obj);
void GearDown(MOBJ *obj);
void GearRetract(MOBJ *obj);
void GearExtend(MOBJ *obj);
// Tail hook: the runs, and the direct setters that also set or clear the hook-down flag and
// clear the deck test's hook-engaged flag.
void HookToggle(MOBJ *obj);
void HookUp(MOBJ *obj);
void HookDown(MOBJ *obj);
void PartGroupCSet(MOBJ *obj);
void PartGroupCClear(MOBJ *obj);
// Group B (the high-lift pair).
void GroupBToggle(MOBJ *obj);
void GroupBOff(MOBJ *obj);
void GroupBOn(MOBJ *obj);
void PartGroupBSet(MOBJ *obj);
void PartGroupBClear(MOBJ *obj);
// Air brake, with the toggle of the air-brake key.
void PartSequenceEToggle(MOBJ *obj);
void PartSequenceEOn(MOBJ *obj);
void PartSequenceEOff(MOBJ *obj);
void PartGroupDSet(MOBJ *obj);
void PartGroupDClear(MOBJ *obj);
// Weapons bay: opens when not open (the bay-open cue for the viewed type-0x203 aircraft), closes
// when open (the bay-close cue), and the instant forms.
void PartPairAOpen(MOBJ *obj);
void PartPairACloseIfOpen(MOBJ *obj);
void PartPairAOpenSet(MOBJ *obj);
void PartPairAClose(MOBJ *obj);
// The weapons bay of a type-0x203 aircraft as its stores are drawn: 1 while the first door
// part's state bits (0x81) read 0x80, commanded shut and settled there, which hides the bay's
// stores; and the x and y body offsets of its two bay missiles (x, y of the bay-7 missile,
// then of the bay-8 one) from the four trapeze parts, always there (0).
int PartBayDoorOpen(const MOBJ *obj);
int PartBayRowOffsets(const MOBJ *obj, int32_t xy[4]);
// The carrier's catapult part of catapult `number` (1..4; other numbers do nothing) returns to
// its start state and the carrier's parts-changed flag is set.
void CatapultPartClear(MOBJ *carrier, int number);
// All 70 angles to 0, then the gear, hook and group B re-established from their states; type
// 0x203 selects weapon class 0 and closes its bay.
void ObjectPartsReset(MOBJ *obj);

// ---- Driven parts -------------------------------------------------------------------------------
// One row: the part, its base angle, the damage bits that halve it (-1 none), the MOBJ field it
// follows (its byte offset; DRIVEN_CONSTANT for the base alone, DRIVEN_HEAD_A/B for the crew
// head), the field's width, the input range, the mode (1 wrap at 28,800, 2 none; with
// DRIVEN_ADD the part's present angle is added) and the output range. A table ends at kind -1.
struct DrivenPartRow {
    int32_t kind, base, damageMask, source, width, inMin, inMax, mode, outMin, outMax;
};
enum : int32_t {
    DRIVEN_CONSTANT = -1, DRIVEN_HEAD_A = -2, DRIVEN_HEAD_B = -3,
    DRIVEN_BYTE = 0, DRIVEN_WORD = 1, DRIVEN_DWORD = 2,
};
enum : uint32_t { DRIVEN_ADD = 0x80000000u };
// Applies the table to the object's part records; crew kinds go to the figure skeleton (null:
// they are left out). The crew index is 0 for the front figure, 5 for the rear one.
void DrivenPartsApply(const DrivenPartRow *table, MOBJ *obj, PartRecord *figure, int crewIndex);
// The figures of the ejection seat and of the parachute, for the ejection steps.
extern const DrivenPartRow *const DrivenSeatFigure;
extern const DrivenPartRow *const DrivenParachuteFigure;
// The first and the rear crew skeleton of an object of the table (null outside it).
PartRecord *ObjectCrewFigure(MOBJ *obj, int which);

// The per-frame update of the object loop (aircraft and pilots): nozzles and wings always, the
// rest only within 512 units of the eye: the network's part interpolation for remote objects,
// the control surfaces of local aircraft, and the crew figures.
void ObjectPartsUpdate(MOBJ *obj);
// The wingtip vapour of an aircraft pulling hard.
void ObjectPartsDeployCheck(MOBJ *obj);

// ---- Effect points ----------------------------------------------------------------------------
// The object's model points (MOBJ::modelPoints) as effect points: the byte offsets of their
// fields. The top two bits of the flags word enable a point; bit 3 of the state byte is its
// window bit; the counter runs up by the step count.
enum : int32_t {
    EFFECT_POINT_KIND = 6,        // u8
    EFFECT_POINT_STATE = 7,       // u8: bit 0 touching (hull points), bit 3 the window
    EFFECT_POINT_COUNTER = 8,     // i16
    EFFECT_POINT_THRESHOLD = 10,  // i16
    EFFECT_POINT_FLAGS = 12,      // u32
    EFFECT_POINT_COMPRESSION = 16,  // i16: a hull point's compression
    EFFECT_POINT_LAST_KIND = 18,  // u8
    EFFECT_POINT_ON = 19,         // u8: its effect runs
};
enum : uint32_t { EFFECT_POINT_ENABLE = 0xC0000000u, EFFECT_POINT_BIT20 = 0x100000u };
enum : uint8_t { EFFECT_POINT_TOUCHING = 0x01, EFFECT_POINT_WINDOW = 0x08 };
void ObjectEffectPointsStep(MOBJ *obj, int step);

// The player's manual wing sweep (keys write it): the mode, and the pending input (a 15-bit
// signed value; bit 15 toggles each time the animation consumes it).
struct ManualSweepRec {
    uint8_t manual;
    uint16_t input;
};
extern ManualSweepRec ManualSweep;

// The weapons bay of a type 0x203 aircraft before a launch from it: 1 when its first door part
// is open and settled there; otherwise the bay is told to open (PartPairAOpen) and 0.
int PartBayReadyForLaunch(MOBJ *obj);
// The extra moving parts of a type 0x200 aircraft set up with its default crew. Not built yet:
// nothing changes.
void ObjectPartsExtraSetup(MOBJ *obj);
