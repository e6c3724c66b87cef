// The scenery search over the loaded regions and the added objects, and the world handles of
// scenery objects: live while their buffer is loaded, none after a release even when the
// handle's entry has been given to another object since.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "world/region.h"
#include "world/scenerysearch.h"
#include "world/sceneryobj.h"
#include "world/worlddata.h"

namespace {

struct Obj {
    uint32_t key;
    int16_t column, row;
    int32_t x, z;
};

// Region record `slot` loaded, with every object in cell 0's list.
void LoadObjects(int slot, const std::vector<Obj> &objects)
{
    RegionRecord &r = regionTable[slot];
    const int32_t size = SCENERY_LIST_TABLE_BYTES + (int32_t)objects.size() * SCENERY_OBJECT_BYTES + 4;
    r.objects = static_cast<uint8_t *>(MemAlloc((size_t)size));
    std::memset(r.objects, 0, (size_t)size);
    r.objectsSize = size;
    const uint32_t first = SCENERY_LIST_TABLE_BYTES, end = size - 4;
    for (int cell = 0; cell < REGION_CELLS; cell++) std::memcpy(r.objects + 4 * cell, cell ? &end : &first, 4);
    for (size_t i = 0; i < objects.size(); i++) {
        SceneryObject *o = reinterpret_cast<SceneryObject *>(r.objects + first + i * SCENERY_OBJECT_BYTES);
        o->size = SCENERY_OBJECT_BYTES;
        o->typeCode = objects[i].key;
        o->cellColumn = objects[i].column, o->cellRow = objects[i].row;
        o->x = objects[i].x, o->z = objects[i].z;
    }
    const uint16_t mark = SCENERY_LIST_END;
    std::memcpy(r.objects + end, &mark, 2);
    r.regionX = (int16_t)slot;
    r.stateFlags = REGION_LOADED;
}
SceneryObject *Object(int slot, int i)
{
    return reinterpret_cast<SceneryObject *>(regionTable[slot].objects + SCENERY_LIST_TABLE_BYTES + i * SCENERY_OBJECT_BYTES);
}

class ScenerySearch : public ::testing::Test {
protected:
    SuppObjectBufferRec savedAdded = SuppObjects;
    void SetUp() override
    {
        SuppObjects = SuppObjectBufferRec{};
        SceneryHandlesClear();
    }
    void TearDown() override
    {
        for (int s = 0; s < 2; s++) {
            FreeRegion(&regionTable[s]);
            regionTable[s] = RegionRecord{};
        }
        SuppObjects = savedAdded;
        SceneryHandlesClear();
    }
};

TEST_F(ScenerySearch, NearestOfTheKeyOverEveryLoadedBufferAtAnyDistance)
{
    LoadObjects(0, {{7, 100, 50, 0, 0}, {8, 100, 50, 10, 0}});
    LoadObjects(1, {{7, 3000, 50, 0, 0}});
    // An added object of the editor, in full zone offsets.
    std::vector<uint8_t> added(2 * SCENERY_OBJECT_BYTES, 0);
    SceneryObject *a = reinterpret_cast<SceneryObject *>(added.data());
    a->size = SCENERY_OBJECT_BYTES, a->typeCode = 7, a->flags = SCENERY_FULL_OFFSETS;
    a->zoneX = 1, a->x = 0x100 << 8;
    const uint16_t mark = SCENERY_LIST_END;
    std::memcpy(added.data() + SCENERY_OBJECT_BYTES, &mark, 2);
    SuppObjects = SuppObjectBufferRec{added.data(), (int32_t)added.size(), SCENERY_OBJECT_BYTES};

    int32_t x, z;
    SceneryObjectWorld(a, &x, &z);
    EXPECT_EQ(x, 0x5A0000 + 0x100);
    EXPECT_EQ(SceneryNearestObject(100 * 16384 + 10, 50 * 16384, 7), Object(0, 0));  // not the other key
    EXPECT_EQ(SceneryNearestObject(2990 * 16384, 50 * 16384, 7), Object(1, 0));      // far away still
    EXPECT_EQ(SceneryNearestObject(0x5A0000 + 0x100, 0, 7), a);
    EXPECT_EQ(SceneryNearestObject(0, 0, 9), nullptr);
    regionTable[1].stateFlags = 0;  // a region not loaded is not searched
    EXPECT_EQ(SceneryNearestObject(2990 * 16384, 50 * 16384, 7), a);
}

TEST_F(ScenerySearch, HandleNamesItsObjectOnlyWhileItsBufferIsLoaded)
{
    LoadObjects(0, {{7, 100, 50, 0, 0}, {7, 100, 50, 10, 0}});
    const uint32_t h0 = SceneryObjectHandle(Object(0, 0));
    ASSERT_NE(h0, 0u);
    EXPECT_EQ(SceneryObjectHandle(Object(0, 0)), h0);  // one handle an object
    EXPECT_EQ(SceneryObjectFromHandle(h0), Object(0, 0));
    int local = 0;
    EXPECT_EQ(SceneryObjectHandle(reinterpret_cast<SceneryObject *>(&local)), 0u);  // no list holds it
    EXPECT_EQ(SceneryObjectFromHandle(0), nullptr);
    EXPECT_EQ(SceneryObjectFromHandle(0xFFFFFFFFu), nullptr);

    FreeRegion(&regionTable[0]);
    regionTable[0] = RegionRecord{};
    EXPECT_EQ(SceneryObjectFromHandle(h0), nullptr);
    // The entry goes to another object: the old handle still names nothing.
    LoadObjects(0, {{7, 200, 50, 0, 0}});
    const uint32_t h1 = SceneryObjectHandle(Object(0, 0));
    ASSERT_NE(h1, 0u);
    EXPECT_NE(h1, h0);
    EXPECT_EQ(SceneryObjectFromHandle(h0), nullptr);
    EXPECT_EQ(SceneryObjectFromHandle(h1), Object(0, 0));
}

}  // namespace
