// Fuzz target of the TGA reader: the bytes loaded as a texture with and without the '@'
// mark (which decides how 32-bit pixels are kept), with the colour map taken out as a palette.
// World inputs: simdata/textures/glint.tga simdata/textures/haze.tga simdata/textures/lights.tga simdata/textures/muzzle@.tga simdata/textures/spark.tga simdata/textures/tracer.tga
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/memory.h"
#include "gfx/g2dimage.h"
#include "tests/fuzz/fuzz_support.h"

static void Load(const std::string &path)
{
    G2dBitmap bitmap = {};
    std::vector<uint8_t> palette(768);  // exactly the size the reader may fill
    if (G2dTgaLoad(&bitmap, path.c_str(), palette.data()) == 0)
        MemFree(bitmap.pixels);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = (FuzzLogsQuiet(), true);
    (void)started;
    Load(FuzzWriteFile("TEX.TGA", data, size));
    Load(FuzzWriteFile("TEX@.TGA", data, size));
    return 0;
}
