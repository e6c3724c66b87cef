// Fuzz target: the generic model library "simdata\ZR3X06.DAT" and a single model file: the
// index read and checked at start-up, every generic entry's model loaded through its record
// (or, for a record without a model, from "KVC\MODELS\", which holds the same bytes as a
// ".BIN"), and everything freed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/apppath.h"
#include "world/loader.h"
#include "world/modellib.h"
#include "world/modelref.h"

static bool WriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string dir = [] {
        char name[] = "/tmp/modellib_fuzz_XXXXXX";
        std::string d = mkdtemp(name) ? std::string(name) + "/" : std::string("/tmp/");
        std::system(("mkdir -p '" + d + "simdata' '" + d + "KVC/MODELS'").c_str());
        return d;
    }();
    AppPathSet(dir.c_str());
    SimTcpControl = nullptr;
    if (!WriteFile(dir + "simdata/ZR3X06.DAT", data, size) || !WriteFile(dir + "KVC/MODELS/F14.BIN", data, size))
        return 0;
    LoadLibTables();
    for (int32_t i = 0; i < GenericModelList->count; i++) {
        ModelRefEntry *e = ModelRefEntryAt(GenericModelList, i);
        LoadLibModel(nullptr, e, GenericModelList, i, ModelRefCode(e));
    }
    DeAllocObjects(GenericModelList);
    DeAllocLibTables();
    return 0;
}
