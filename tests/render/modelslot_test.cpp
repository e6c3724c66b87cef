// Model slots over a fake clock: no take-over for staleness before 10,000 ms, a slot last drawn
// exactly 10,000 ms ago taken and cleared, one type's items sharing its slot unless a free slot
// comes first, separate slots for separate types, the overflow slot with its one log line and
// its models cleared when its owner changes, the high-water mark, and the mission reset that
// clears slots 3 to 502 and keeps the box models of slot 2.
#include "render/modelslot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/simclock.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "tests/world/model_fixture.h"
#include "world/worlddata.h"

namespace {

class ModelSlots : public ModelTest {
protected:
    const char *Tag() const override { return "modelslots"; }
    ModelSlotTableRec *saved = new ModelSlotTableRec(ModelSlotTable);
    uint8_t marker = 0;

    void SetUp() override
    {
        ModelTest::SetUp();
        ClearModelSlots();
        ModelSlotTable.highWater = 0;
        ModelSlotTable.overflowLogged = 0;
        NewLog();
    }
    void TearDown() override
    {
        ModelSlotTable = *saved;
        delete saved;
        ModelTest::TearDown();
    }
    // A slot owned by a type, last drawn at a time, with a model in every entry.
    void Own(int32_t slot, int32_t code, uint32_t lastDraw)
    {
        ModelSlotRec &s = ModelSlotTable.slots[slot];
        for (ModelSlot &e : s.variants) {
            e.model = &marker;
            e.typeCode = code;
        }
        s.variants[0].lastDraw = lastDraw;
    }
    static SceneDrawItem Item(uint32_t code)
    {
        SceneDrawItem item{};
        item.typeCode = code;
        return item;
    }
    int32_t Alloc(uint32_t code)
    {
        SceneDrawItem item = Item(code);
        ModelSlotAlloc(&item);
        EXPECT_NE(item.drawFlags & DRAW_ITEM_SLOT_VALID, 0u);
        return item.slotWord;
    }
    static int Count(const std::string &log, const char *text)
    {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
        return n;
    }
};

}  // namespace

// Until the clock reaches 10,000 ms no slot is taken for its age; from then on a slot last
// drawn 10,000 ms ago or longer is taken (the first such) and cleared, one drawn later is not.
TEST_F(ModelSlots, StaleSlotsAreTakenFromTenSecondsOnAndCleared)
{
    for (int32_t s = MODEL_SLOT_FIRST; s <= MODEL_SLOT_LAST; s++) Own(s, 0x1000 + s, 0);
    SimClock.elapsedMs = 9999;
    EXPECT_EQ(Alloc(0x77), MODEL_SLOT_OVERFLOW) << "nothing is stale before 10,000 ms";
    ModelSlotTable.overflowLogged = 0;

    SimClock.elapsedMs = 25000;
    for (int32_t s = MODEL_SLOT_FIRST; s <= MODEL_SLOT_LAST; s++) Own(s, 0x1000 + s, 15001);
    Own(40, 0x1000 + 40, 15000);
    Own(41, 0x1000 + 41, 100);
    EXPECT_EQ(Alloc(0x77), 40) << "last drawn exactly 10,000 ms ago";
    const ModelSlotRec &taken = ModelSlotTable.slots[40];
    EXPECT_EQ(taken.variants[0].typeCode, 0x77);
    EXPECT_EQ(taken.variants[0].lastDraw, 0u);
    for (const ModelSlot &e : taken.variants) EXPECT_EQ(e.model, nullptr);
    for (int v = 1; v < MODEL_SLOT_VARIANTS; v++) EXPECT_EQ(taken.variants[v].typeCode, 0);
    EXPECT_EQ(ModelSlotTable.slots[41].variants[0].typeCode, 0x1000 + 41) << "only the first stale slot";
    EXPECT_EQ(ModelSlotTable.highWater, MODEL_SLOT_OVERFLOW);
}

// The scan takes the first slot that is the type's own or free, whichever comes first.
TEST_F(ModelSlots, TheFirstOwnOrFreeSlotIsTaken)
{
    SimClock.elapsedMs = 5000;
    EXPECT_EQ(Alloc(0x100), 3);
    EXPECT_EQ(Alloc(0x100), 3) << "one type's items share its slot";
    EXPECT_EQ(Alloc(0x200), 4) << "another type takes the next free one";
    EXPECT_EQ(Alloc(0x100), 3);
    ModelSlotTable.slots[3] = ModelSlotRec{};
    EXPECT_EQ(Alloc(0x200), 3) << "a free slot before the type's own one";
    EXPECT_EQ(Alloc(0x200), 3);
    EXPECT_EQ(ModelSlotTable.slots[4].variants[0].typeCode, 0x200);
    EXPECT_EQ(ModelSlotTable.highWater, 4);
    EXPECT_EQ(NewLog().find("OUT OF SPACE"), std::string::npos);
}

// A full table gives every further type the overflow slot, with one log line in the run; each
// new owner finds the slot without the previous owner's models.
TEST_F(ModelSlots, AFullTableSharesTheOverflowSlotAndClearsItForEachNewOwner)
{
    SimClock.elapsedMs = 5000;
    for (int32_t s = MODEL_SLOT_FIRST; s <= MODEL_SLOT_LAST; s++) Own(s, 0x1000 + s, 4000);
    EXPECT_EQ(Alloc(0xA), MODEL_SLOT_OVERFLOW);
    Own(MODEL_SLOT_OVERFLOW, 0xA, 5000);
    EXPECT_EQ(Alloc(0xA), MODEL_SLOT_OVERFLOW);
    EXPECT_EQ(ModelSlotTable.slots[MODEL_SLOT_OVERFLOW].variants[1].model, &marker) << "the same owner keeps them";
    EXPECT_EQ(Alloc(0xB), MODEL_SLOT_OVERFLOW);
    const ModelSlotRec &o = ModelSlotTable.slots[MODEL_SLOT_OVERFLOW];
    EXPECT_EQ(o.variants[0].typeCode, 0xB);
    for (const ModelSlot &e : o.variants) EXPECT_EQ(e.model, nullptr);
    EXPECT_EQ(Count(NewLog(), "ERROR: OUT OF SPACE FOR MODEL POINTERS"), 1);
    EXPECT_EQ(ModelSlotTable.highWater, MODEL_SLOT_OVERFLOW);
}

// The mission reset clears slots 3 to 502 and leaves 0 to 2, the box buildings' models in 2.
TEST_F(ModelSlots, TheMissionResetKeepsTheFirstThreeSlots)
{
    const int32_t first = MODEL_SLOT_FIRST, overflow = MODEL_SLOT_OVERFLOW, last = MODEL_SLOTS - 1;
    for (int32_t s : {0, 1, first, 250, overflow, last}) Own(s, 0x300, 77);
    ClearModelSlots();
    EXPECT_EQ(ModelSlotTable.slots[0].variants[0].model, &marker);
    EXPECT_EQ(ModelSlotTable.slots[1].variants[3].typeCode, 0x300);
    for (int32_t s : {first, 250, overflow, last})
        for (const ModelSlot &e : ModelSlotTable.slots[s].variants) {
            EXPECT_EQ(e.model, nullptr) << s;
            EXPECT_EQ(e.typeCode, 0) << s;
            EXPECT_EQ(e.lastDraw, 0u) << s;
        }
    const ModelSlotRec &boxes = ModelSlotTable.slots[MODEL_SLOT_BOXES];
    EXPECT_EQ(boxes.variants[0].model, ModelBuiltinBox(0));
    EXPECT_EQ(boxes.variants[1].model, ModelBuiltinBox(1));
    EXPECT_EQ(boxes.variants[0].typeCode, (int32_t)MODEL_TYPE_BOX_BUILDING);
    EXPECT_NE(ModelBuiltinBox(0), ModelBuiltinBox(1));
}
