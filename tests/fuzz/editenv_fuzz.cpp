// Fuzz target: the editor's environment file "EDIT.ENV", read as the editor reopens its
// environment, then written again from what was read.
#include <cstdint>

#include "cockpit/editor.h"
#include "core/apppath.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/editenv.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzLogsQuiet();
    if (size > 1 << 16) return 0;
    AppPathSet(FuzzTempDir().c_str());
    FuzzWriteFile("EDIT.ENV", data, size);
    EditEnvFlags = EditEnvFlagsRec{};
    if (LoadEditEnv() == 0) SaveEditEnv();
    EditEnvFlags = EditEnvFlagsRec{};
    return 0;
}
