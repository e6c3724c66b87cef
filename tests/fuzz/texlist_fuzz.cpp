// Fuzz target of the image list files: the bytes as "TXTEFF.INI" in a folder that holds the
// sample world's textures, built into a texture library as the world's start builds one (the
// list loaded whole and zero-ended, every named image loaded), then its object list made and
// filled, and all freed. Names come from a data file, so no path the list gives may reach
// anything outside its folder: one that does is reported as a fault (the target aborts).
// World inputs: simdata/textures/*.INI
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx/g2dimage.h"
#include "gfx/imagelib.h"
#include "platform/plfile.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/world.h"
#include "world/worldtexlists.h"

namespace fs = std::filesystem;

// The sample world's textures beside the list, but for the large glyph sheets.
static std::string TextureFolder(void)
{
    std::string folder = FuzzTempDir() + "textures/";
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const fs::directory_entry &e : fs::directory_iterator(std::string(FuzzGameDir()) + "simdata/textures", ec))
        if (e.is_regular_file() && e.file_size() <= 65536)
            fs::copy_file(e.path(), folder + e.path().filename().string(), fs::copy_options::overwrite_existing, ec);
    return folder;
}

// Every path of the list that names something existing must be the folder or lie inside it,
// whatever the file system makes of the name.
static void PathsStayInside(const char *text, const std::string &folder)
{
    char base[PATH_MAX];
    if (!realpath(folder.c_str(), base))
        abort();
    std::string inside = std::string(base) + "/";
    char path[PL_PATH_MAX], resolved[PL_PATH_MAX], real[PATH_MAX];
    for (const char *pos = text; pos; pos = TextSkipLine(pos)) {
        int r = ImageListNextPath(pos, folder.c_str(), path, sizeof path);
        if (r == IMAGE_LIST_END)
            break;
        if (r != IMAGE_LIST_NAME || PlPathResolve(path, resolved, sizeof resolved) != 0 || !realpath(resolved, real))
            continue;
        if (std::string(real) != base && std::string(real).compare(0, inside.size(), inside) != 0) {
            fprintf(stderr, "image list name %s reaches %s, outside %s\n", path, real, base);
            abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string folder = (FuzzLogsQuiet(), ImageBuffersAlloc(), TextureFolder());
    FuzzWriteFile("textures/TXTEFF.INI", data, size);
    std::string text((const char *)data, size);
    PathsStayInside(text.c_str(), folder);
    ImageLib *lib = nullptr;
    if (BuildTextureAllocMem(folder.c_str(), "TXTEFF.INI", &lib, nullptr, 1) == 0 && lib) {
        TexObjList *objects = nullptr;
        if (CreateTextureObjList(0, TEXLIB_EFFECTS, lib, &objects, nullptr) == 0) {
            FillTextureObjList(1, TEXLIB_EFFECTS, lib, objects, nullptr);
            FreeTexturesObjLists(TEXLIB_EFFECTS, &objects);
        }
    }
    WorldTexLibs[TEXLIB_EFFECTS] = lib;
    DeAllocGenTextureLibs();
    return 0;
}
