// Fuzz target of the geo-texture tile loader: the bytes as a tile's TGA file (and, as a second
// input, as its PCX fallback with no TGA), loaded in the game thread into its slot as the
// window's preload and the drawer's requests do.
// World inputs: scenery/W135/N30/W125N35/W122N38/GEOTEX4/*.TGA
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/apppath.h"
#include "core/memory.h"
#include "gfx/g2dimage.h"
#include "gfx/texslot.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/geotex.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = (FuzzLogsQuiet(), AllocGeoMemory(), true);
    (void)started;
    // The reader takes a name relative to the application folder: the tile lands beside the
    // fuzz files, whose folder becomes that folder.
    const std::string tga = FuzzWriteFile("GEO00_00.TGA", data, size);
    const std::string folder = tga.substr(0, tga.size() - std::string("GEO00_00.TGA").size());
    AppPathSet(folder.c_str());
    G2dBitmap bitmap = {};
    if (LoadGeoTexImage("GEO00_00.TGA", &bitmap, 0, 0, 0, TEXLIB_GEO0, 0, nullptr, 1, 0) == 0 && bitmap.pixels)
        (void)bitmap.pixels[0];
    std::remove(tga.c_str());
    FuzzWriteFile("GEO00_01.PCX", data, size);
    G2dBitmap other = {};
    LoadGeoTexImage("GEO00_01.TGA", &other, 0, 1, 0, TEXLIB_GEO0, 1, nullptr, 1, 0);
    return 0;
}
