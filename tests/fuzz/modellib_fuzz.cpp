// Fuzz target: the generic model library "simdata\ZR3X06.DAT" and a single model file: the
// index read and checked at start-up, every generic entry's model loaded through its record
// (or, for a record without a model, from "KVC\MODELS\", which holds the same bytes as a
// ".BIN"), and everything freed again.
#include <cstdint>

#include "core/apppath.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/loader.h"
#include "world/modellib.h"
#include "world/modelref.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzLogsQuiet();
    AppPathSet(FuzzTempDir().c_str());
    SimTcpControl = nullptr;
    FuzzWriteFile("simdata/ZR3X06.DAT", data, size);
    FuzzWriteFile("KVC/MODELS/F14.BIN", data, size);
    LoadLibTables();
    for (int32_t i = 0; i < GenericModelList->count; i++) {
        ModelRefEntry *e = ModelRefEntryAt(GenericModelList, i);
        LoadLibModel(nullptr, e, GenericModelList, i, ModelRefCode(e));
    }
    DeAllocObjects(GenericModelList);
    DeAllocLibTables();
    return 0;
}
