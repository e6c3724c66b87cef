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
#include "tests/support/scenery_lists.h"

namespace {

// Region record `slot` loaded, with every object in cell 0's list.
void LoadObjects(int slot, const std::vector<TestSceneryObject> &objects)
{
    TestSceneryListsFill(regionTable[slot], objects);
    regionTable[slot].regionX = (int16_t)slot;
}
SceneryObject *Object(int slot, int i) { return TestSceneryListObject(regionTable[slot], i); }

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
