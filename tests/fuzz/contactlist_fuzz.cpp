// Fuzz target: a model block's contact list as the ground contact reads it (a single model
// file's bytes after its 32-byte header). The model is an object's, the object's scale shift
// the model's scale byte; its contact points are set up, measured against the (unloaded)
// ground and laid into a contact plane.
// World inputs: simdata/models/*.BIN
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "sim/mobj.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/placement.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzLogsQuiet();
    if (size > 0x7FFFFFF) return 0;
    if (size > 32 + 0x60) data += 32, size -= 32;
    if (size == 0) return 0;
    // A counted block of exactly the model's bytes, freed (and its handle forgotten) by the
    // model library's own release at the end.
    uint8_t *block = static_cast<uint8_t *>(MemAlloc(size));
    if (!block) return 0;
    std::memcpy(block, data, size);
    static MOBJ obj;
    obj = MOBJ{};
    const int32_t identity[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
    std::memcpy(obj.orientation, identity, sizeof identity);
    obj.sizeClass = size > 0x14 ? data[0x14] : 8;
    obj.altitude = 1000;
    ModelRefModel &m = GenericModelList->models[0];
    uint8_t *before = m.model.load();
    const int32_t beforeSize = m.size;
    m.model.store(block);
    m.size = (int32_t)size;
    obj.modelEntryHandle = ModelRefEntryHandle(GenericModelList, 0);
    obj.modelHandle = ModelHandleOf(block);
    ContactEntryCount(block, (int32_t)size);
    SetupContactPoints(&obj);
    CalcObjectGroundContact(&obj);
    int32_t depth, pitch, roll;
    CalcContactPlane(&obj, &depth, &pitch, &roll);
    FreeModelRefModel(GenericModelList, 0);
    m.model.store(before);
    m.size = beforeSize;
    return 0;
}
