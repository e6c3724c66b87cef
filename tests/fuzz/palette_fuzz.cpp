// Fuzz target of the palette files: the bytes as "simdata\TERPAL.PCX" of the application
// folder, read with the two others missing, as the simulator's start reads all three.
// World inputs: simdata/*.PCX
// Dictionary: pcx.dict
#include <cstddef>
#include <cstdint>

#include "core/apppath.h"
#include "gfx/palette.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = (FuzzLogsQuiet(), AppPathSet(FuzzTempDir().c_str()), true);
    (void)started;
    FuzzWriteFile("simdata/TERPAL.PCX", data, size);
    PalettesLoad();
    return 0;
}
