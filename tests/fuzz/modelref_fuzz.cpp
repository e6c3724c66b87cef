// Fuzz target: a model reference list (a region's ".MRF" or "GEN.MRF") as the world reads it:
// attached from the file's bytes, walked forward and back, looked up for every code it holds,
// its models loaded from the single files it names (none exist here, so each gets the box),
// the editor's choice stepped through it, then released.
// World inputs: simdata/GEN.MRF scenery/W135/N30/W125N35/W123N37/RES1/W123N37D.MRF
#include <cstdint>
#include <cstring>

#include "core/apppath.h"
#include "core/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/loader.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/region.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzLogsQuiet();
    AppPathSet(FuzzTempDir().c_str());
    SimTcpControl = nullptr;
    if (size > 1 << 20) return 0;
    uint8_t *image = static_cast<uint8_t *>(MemAlloc(size + 16));
    if (!image) return 0;
    if (size) std::memcpy(image, data, size);
    RegionRecord region;
    region.modelList = ModelRefListAttach(image, (int32_t)size, "fuzz.MRF");
    ModelRefList *list = region.modelList;
    if (!list) return 0;
    for (ModelRefEntry *e = ModelRefEntryAt(list, 0); e; e = NextModelRef(list, e)) {
        FindPrevModelRef(list, e);
        uint32_t code = ModelRefCode(e);
        LookupModelRef(code, list, nullptr, ModelRefFlags(e) & 7, 0);
        LookupModelRef(ModelRefAltCode(e), list, nullptr, 0, 1);
        ModelRefEntry *out = nullptr;
        for (int32_t step = -1; step <= 1; step++)
            PickModelRefEntry(&region, 0, code, code & MODEL_REF_CLASS_MASK, step ? 0x80 : 0, step, &out);
    }
    DeAllocObjects(list);
    ModelRefListClose(&region.modelList);
    return 0;
}
