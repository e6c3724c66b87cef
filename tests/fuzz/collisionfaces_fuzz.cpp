// Fuzz target: a model's collision data as the collision scan reads it (a single model file's
// bytes after its 32-byte header): the hull list, the deck, contact and wire faces and the
// solid faces. The bytes are the model of a ship and of the aircraft that stands, with its hook
// down, on its deck and flies into its hull; then of a ground structure the camera probe meets.
// World inputs: simdata/models/*.BIN
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "sim/collscan.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/placement.h"

namespace {

void Place(MOBJ *o, uint32_t type, uint8_t *block, int slot)
{
    *o = MOBJ{};
    o->Flags0 = FLAGS0_ACTIVE | FLAGS0_SIDE;
    o->Flags1 = FLAGS1_FLYING;
    o->type = type;
    o->ownerRef = (uint16_t)slot;
    o->target = TARGET_NONE;
    o->positionX = 0x10000000, o->positionZ = 0x10000000;
    o->altitude = 0x100000;
    o->orientation[0] = o->orientation[4] = o->orientation[8] = 0x4000;
    o->modelEntryHandle = ModelRefEntryHandle(GenericModelList, 0);
    o->modelHandle = ModelHandleOf(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzLogsQuiet();
    if (size > 0x7FFFFFF) return 0;
    if (size > 32 + 0x60) data += 32, size -= 32;
    if (size == 0) return 0;
    uint8_t *block = static_cast<uint8_t *>(MemAlloc(size));
    if (!block) return 0;
    std::memcpy(block, data, size);
    static std::vector<uint8_t> table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    std::memset(table.data(), 0, table.size());
    uint8_t *savedTable = ObjectTableBase;
    ObjectTableBase = table.data();
    ModelRefModel &m = GenericModelList->models[0];
    uint8_t *before = m.model.load();
    const int32_t beforeSize = m.size;
    m.model.store(block);
    m.size = (int32_t)size;

    MOBJ *ship = SimObjectSlot(5), *plane = SimObjectSlot(1);
    Place(ship, 0x400, block, 5);
    Place(plane, 0x203, block, 1);
    ObjectCollisionInit(plane);
    plane->Flags2 |= FLAGS2_ON_GROUND;
    plane->Flags3 |= FLAGS3_HOOK_DOWN;
    MOBJ *partner = nullptr;
    for (int32_t step : {0, 64, -64, 0x4000}) {
        plane->altitude = 0x100000 + step * 256;
        plane->positionZ = 0x10000000 - (uint32_t)(step * 512);
        plane->speed = (int16_t)step;
        plane->velocity[2] = step * 0x10000;
        CollisionScanObject(plane, &partner);
    }
    ship->type = 0x905;
    CollisionScanObject(plane, &partner);
    CollisionCameraObject = *plane;
    CollisionScanCamera();

    FreeModelRefModel(GenericModelList, 0);
    m.model.store(before);
    m.size = beforeSize;
    ObjectTableBase = savedTable;
    return 0;
}
