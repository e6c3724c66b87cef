// Moving-part animation and model part posing: the steps that move each part of an object a
// little toward its wanted state every frame (gear legs and doors, flaps, hooks, bay doors,
// wheels, the swing wing, rotors and dishes) and the posing of the object's model vertices from
// the part values. Owns the types' sequence lists and the spinning-part lists.
#pragma once
#include <cstdint>

struct MOBJ;
struct PartRecord;
struct PartGroupEntry;

// Moves an angle part toward the value of its wanted state (on: toward `on` by the rate,
// off: toward `off` by the negated rate; the sign of the rate gives the direction round the
// turn), the rate scaled by the frame factor. A settled part does not move. The value wraps
// through 0 and 28,800 and stays in 0..28,799; it stops exactly at the target, where the
// settled bit is set. True when the target was reached this frame.
bool PartRotateToward(PartRecord *part, int32_t on, int32_t off, int32_t rate);
// Moves a linear part toward low + (high - low) x fraction / 256 by the frame-scaled rate (the
// jump rate lands at once); the settled bit is cleared and set again on arrival. True when
// the part is at its target.
enum : int32_t { PART_RATE_JUMP = 0x7FFFFFFF };
bool PartMoveToward(PartRecord *part, int32_t fraction, int32_t low, int32_t high, int32_t rate);
// A spinning part: its spin rate (the net angle word) moves toward the frame-scaled target
// rate by the step (at once in mode 2), and its angle advances by the rate.
void PartRateStep(PartRecord *part, int32_t targetRate, int32_t step);
// One entry of a spinning-part list: the part, the state that spins, its rate, the spin-up
// and spin-down steps. A list ends at kind -1.
struct PartSpinEntry {
    int32_t kind, state, rate, spinUp, spinDown;
};
// The run mode of the spinning lists: on the ground (ground rule) 1 while the key timer runs,
// else 0; in the air (or by the air rule) 0 for a damaged object, else 2 (jump).
enum : uint8_t { SPIN_STOP = 0, SPIN_RUN = 1, SPIN_JUMP = 2 };
void PartCommandListRun(MOBJ *obj, const PartSpinEntry *list, uint8_t runMode);

// The sequence list of a type (ended by kind -1), null when it has none.
const PartGroupEntry *PartSequenceList(uint32_t type);

// The animation step of every part of the object, run while the flight runs.
void ObjectPartsStep(MOBJ *obj);
// Poses the vertices of the object's model (its first level) from its part records.
void ModelPartsPose(MOBJ *obj);
// Poses the level whose 32-byte entry lies at `lodEntry` in a model of `size` bytes from the
// part records (70 of them). Every offset of the level's part records and vertex-reference
// lists is checked against the model and the vertex block before anything is written; a list
// without its end marker ends at the model's end. 0 when posed (or with nothing to pose), 1
// when refused (one internal error; the model is left as it was).
int ModelPartsPoseLevel(uint8_t *model, int32_t size, int32_t lodEntry, const PartRecord *parts);
