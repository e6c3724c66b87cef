// Test fixtures of a loaded region's scenery object lists: every object in cell 0's list, the
// other cells empty, the list closed by its end mark.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "world/region.h"
#include "world/sceneryobj.h"

// One scenery object of a cell list.
struct TestSceneryObject {
    uint32_t key;
    int16_t column, row;
    int32_t x, z;
    uint8_t state = 0;
};

// Gives the region a newly allocated object list holding the objects and marks it loaded.
inline void TestSceneryListsFill(RegionRecord &r, const std::vector<TestSceneryObject> &objects)
{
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
        o->state[0] = objects[i].state;
    }
    const uint16_t mark = SCENERY_LIST_END;
    std::memcpy(r.objects + end, &mark, 2);
    r.stateFlags = REGION_LOADED;
}

// Object i of the region's list.
inline SceneryObject *TestSceneryListObject(const RegionRecord &r, int i)
{
    return reinterpret_cast<SceneryObject *>(r.objects + SCENERY_LIST_TABLE_BYTES + i * SCENERY_OBJECT_BYTES);
}
