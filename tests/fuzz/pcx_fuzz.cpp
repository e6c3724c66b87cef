// Fuzz target of the PCX reader: the bytes loaded as an 8-bit texture and as an alpha one
// (the '_' mark) through the shared conversion buffers, as the image libraries load them.
// World inputs: simdata/textures/*.pcx simdata/*.PCX
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/memory.h"
#include "gfx/g2dimage.h"
#include "tests/fuzz/fuzz_support.h"

static void Load(const std::string &path)
{
    G2dBitmap bitmap = {};
    ImageBuffersRec &b = ImageBuffers;
    if (ImageLoadByExt(path.c_str(), &bitmap, b.fileBuf, b.fileBufSize, b.decodeBuf, b.decodeBufSize) == 0)
        MemFree(bitmap.pixels);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = (FuzzLogsQuiet(), ImageBuffersAlloc(), true);
    (void)started;
    Load(FuzzWriteFile("TEX.PCX", data, size));
    Load(FuzzWriteFile("TEX_.PCX", data, size));
    return 0;
}
