// Aircraft moving parts: the part records of every object, the part groups and their state
// setters, the table-driven angles and the effect points, the part animation and the posing
// of the model.
#pragma once
#include <cstdint>

struct MOBJ;

// Part kinds the other steps test: the first landing-gear part, the tail hook, the air brake
// and the first part of group B (the flaps).
enum : int { PART_GEAR = 0, PART_TAIL_HOOK = 6, PART_AIR_BRAKE = 20, PART_GROUP_B_FIRST = 28 };
// Part state bits: bit 0 the target state (1 extended, open, down), bit 7 settled there.
enum : uint8_t { PART_STATE_DOWN = 0x01, PART_STATE_SETTLED = 0x80 };

// Lowers the object's landing gear (refused on the ground): the gear parts get the extended
// state and the parts-changed flag is set.
void GearDown(MOBJ *obj);
// Raises the gear (refused on the ground), and its instant form that also sets the parts'
// angles at once (used at placements and by a belly landing).
void GearUp(MOBJ *obj);
void GearRetract(MOBJ *obj);
// The carrier's catapult part of catapult `number` (1..4; other numbers do nothing) is reset
// to its start state and the parts-changed flag set.
void CatapultPartClear(MOBJ *carrier, int number);
enum : int { PART_CATAPULT_BASE = 49 };
// Closes the object's weapons-bay doors when they are open.
void PartPairACloseIfOpen(MOBJ *obj);
// The weapons-bay doors of a type 0x203 aircraft as its stores are drawn: 1 while its door part
// is open; and the x and y body offsets of its two bay missiles (x, y of the first, then of the
// second) from the positions of the four door parts, 0 with them and 1 while there are none.
// Not built yet: the doors stay shut and there are no positions.
int PartBayDoorOpen(const MOBJ *obj);
int PartBayRowOffsets(const MOBJ *obj, int32_t xy[4]);
// The per-frame update of the object's part angles (the object loop's step).
void ObjectPartsUpdate(MOBJ *obj);
// The animation step of every part of the object (while the flight runs), and the posing of
// its model from the part values (every frame).
void ObjectPartsStep(MOBJ *obj);
void ModelPartsPose(MOBJ *obj);
// The wingtip vapour of an aircraft pulling hard.
void ObjectPartsDeployCheck(MOBJ *obj);
// The effects of the object's effect points (dust, spray, wheel smoke), advanced by `step`.
void ObjectEffectPointsStep(MOBJ *obj, int step);
// Every part angle to 0, then the gear, hook and group B re-established from their states.
// Not built yet: the parts keep their records.
void ObjectPartsReset(MOBJ *obj);
