// Model slots: the scene's cache of static objects' model pointers, 503 slots of four variant
// entries, handed out to the type codes of the scenery and mission objects as they are drawn
// and taken back from a type that has not been drawn for ten seconds. Owns the slot table, its
// high-water mark and the run's out-of-space report.
#pragma once
#include <cstdint>

struct SceneDrawItem;

// One variant entry of a model slot. Its 16 bytes keep the table's size: slots 3 to 502 are the
// 32,000-byte block the mission reset clears (world/worlddata.h).
struct ModelSlot {
    uint8_t *model;     // the variant's model, null while not loaded
    uint32_t lastDraw;  // entry 0: the clock of the slot's last draw (ms)
    int32_t typeCode;   // entry 0: the owner's type code, 0 for an empty slot; every entry: the
                        // code of the model it holds, -1 while its load is pending
};
static_assert(sizeof(ModelSlot) == 16);

enum : int32_t {
    MODEL_SLOTS = 503,
    MODEL_SLOT_VARIANTS = 4,
    MODEL_SLOT_BOXES = 2,       // the built-in box-building models, variants 0 and 1
    MODEL_SLOT_FIRST = 3,       // the first slot ModelSlotAlloc hands out
    MODEL_SLOT_LAST = 498,      // the last one it scans
    MODEL_SLOT_OVERFLOW = 499,  // shared by every item that finds no slot
    MODEL_SLOT_STALE_MS = 10000,
};
struct ModelSlotRec {
    ModelSlot variants[MODEL_SLOT_VARIANTS];
};
static_assert(sizeof(ModelSlotRec) == 64);

struct ModelSlotTableRec {
    ModelSlotRec slots[MODEL_SLOTS];
    int32_t highWater;     // the highest slot handed out in this run; the scenery save logs it
    uint8_t overflowLogged;
};
// Slot 2 holds the built-in box-building models from start-up; slots 0 to 2 are never cleared.
extern ModelSlotTableRec ModelSlotTable;

// Gives the item a slot: the first of slots 3 to 498 owned by its type code, empty, or (once the
// clock has reached 10,000 ms) last drawn 10,000 ms ago or more, which is cleared first; else
// the overflow slot, with "ERROR: OUT OF SPACE FOR MODEL POINTERS" once per run. A slot whose
// owner changes is cleared, so its new owner never finds another type's models in it. Writes the
// item's slot number and sets its slot-valid flag.
void ModelSlotAlloc(SceneDrawItem *item);

// Every slot from 3 on forgets its models (their owners stay), so that the next draw of each
// asks the model reference lists of the regions still drawn again. The slots cache plain
// pointers by type code, so a slot may hold a model of any region's list: the main thread calls
// this when it lets go of a region whose models the loader thread may free next.
void ModelSlotsForgetModels(void);
// The same after any model was freed since the last call (ModelLibFreeCount moved): the
// readers of the slots call it before they read, so none reads a model freed on this thread.
void ModelSlotsForgetFreed(void);
