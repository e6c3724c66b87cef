// Fuzz target: a texture list file ("TXTTER.INI", "TXTEFF.INI", "TXTOBJ.INI") built into a
// texture library and its object list, then freed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/g2dimage.h"
#include "gfx/imagelib.h"
#include "world/world.h"
#include "world/worldtexlists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string dir = [] {
        char name[] = "/tmp/texlist_fuzz_XXXXXX";
        ImageBuffersAlloc();
        return mkdtemp(name) ? std::string(name) + "/" : std::string("/tmp/");
    }();
    FILE *f = std::fopen((dir + "TXTEFF.INI").c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    ImageLib *lib = nullptr;
    if (BuildTextureAllocMem(dir.c_str(), "TXTEFF.INI", &lib, nullptr, 1) == 0 && lib) {
        TexObjList *list = nullptr;
        if (CreateTextureObjList(0, TEXLIB_EFFECTS, lib, &list, nullptr) == 0)
            FreeTexturesObjLists(TEXLIB_EFFECTS, &list);
    }
    WorldTexLibs[TEXLIB_EFFECTS] = lib;
    DeAllocGenTextureLibs();
    return 0;
}
