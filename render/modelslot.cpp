// Model slots: the table of static objects' model pointers and its allocation. Only the main
// thread reads or writes the table; the loader thread fills model reference entries, from which
// a later request copies the model into its slot.
#include "render/modelslot.h"

#include <cstring>

#include "core/debuglog.h"
#include "core/simclock.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "world/modellib.h"
#include "world/worlddata.h"

// Slot 2's two box-building models are there from start-up; the mission reset reaches slots 3
// to 502 through the world's block pointer.
static ModelSlotTableRec BuiltSlotTable(void)
{
    ModelSlotTableRec t{};
    for (int v = 0; v < MODEL_SLOT_BOXES; v++) {
        t.slots[MODEL_SLOT_BOXES].variants[v].model = ModelBuiltinBox(v);
        t.slots[MODEL_SLOT_BOXES].variants[v].typeCode = MODEL_TYPE_BOX_BUILDING;
    }
    return t;
}
ModelSlotTableRec ModelSlotTable = BuiltSlotTable();
static_assert(sizeof(ModelSlotRec) * (MODEL_SLOTS - MODEL_SLOT_FIRST) == MODEL_SLOT_BLOCK_BYTES);

static bool ShowBlock(void)
{
    ModelSlotBlock = reinterpret_cast<uint8_t *>(&ModelSlotTable.slots[MODEL_SLOT_FIRST]);
    return true;
}
[[maybe_unused]] static const bool s_blockShown = ShowBlock();

void ModelSlotAlloc(SceneDrawItem *item)
{
    ModelSlotTableRec &t = ModelSlotTable;
    const int32_t code = (int32_t)item->typeCode;
    const uint32_t clock = (uint32_t)SimClock.elapsedMs;
    const bool staleAllowed = clock >= (uint32_t)MODEL_SLOT_STALE_MS;
    int32_t chosen = MODEL_SLOT_OVERFLOW;
    for (int32_t s = MODEL_SLOT_FIRST; s <= MODEL_SLOT_LAST; s++) {
        ModelSlot &owner = t.slots[s].variants[0];
        if (owner.typeCode == code || owner.typeCode == 0) {
            chosen = s;
            break;
        }
        if (staleAllowed && owner.lastDraw <= clock - (uint32_t)MODEL_SLOT_STALE_MS) {
            // The models it pointed to stay with their model reference entries.
            t.slots[s] = ModelSlotRec{};
            chosen = s;
            break;
        }
    }
    if (chosen == MODEL_SLOT_OVERFLOW && !t.overflowLogged) {
        t.overflowLogged = 1;
        SimLog(LOG_ERROR, "ERROR: OUT OF SPACE FOR MODEL POINTERS\n");
    }
    ModelSlotRec &slot = t.slots[chosen];
    // A slot passing to another type (the shared overflow slot) keeps none of its models.
    if (slot.variants[0].typeCode != code) slot = ModelSlotRec{};
    slot.variants[0].typeCode = code;
    item->slotWord = (uint16_t)chosen;
    if (chosen > t.highWater) t.highWater = chosen;
    item->drawFlags |= DRAW_ITEM_SLOT_VALID;
}

void ModelSlotsForgetModels(void)
{
    for (int32_t s = MODEL_SLOT_FIRST; s < MODEL_SLOTS; s++)
        for (ModelSlot &v : ModelSlotTable.slots[s].variants) v.model = nullptr;
}

void ModelSlotsForgetFreed(void)
{
    static uint32_t seen;
    const uint32_t now = ModelLibFreeCount.load(std::memory_order_acquire);
    if (now == seen) return;
    seen = now;
    ModelSlotsForgetModels();
}
