// Image libraries: parses image list files (entry lines, comments, blank lines) and loads the
// named images into the entries of an ImageLib through the shared conversion buffers.
#include "gfx/imagelib.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/debuglog.h"
#include "core/memory.h"
#include "platform/plfile.h"

const char *TextSkipLine(const char *text) {
    if (!text) return nullptr;
    const char *cr = std::strchr(text, '\r');
    if (!cr) return nullptr;
    if (cr[1] != '\n') {
        DebugTrap();
        return nullptr;
    }
    return cr + 2;
}

int ImageListNextPath(const char *text, const char *folder, char *path, size_t pathSize) {
    if (path && pathSize) path[0] = 0;
    const char *p = text;
    for (;;) {
        if (!p) return IMAGE_LIST_END;
        if (*p == ';' || *p == '\r') {
            p = TextSkipLine(p);  // comment or blank line
            continue;
        }
        if (!std::isdigit((unsigned char)*p)) return IMAGE_LIST_END;
        break;
    }
    while (std::isdigit((unsigned char)*p)) ++p;
    while (*p == ' ') ++p;
    if (*p == ';' || *p == '\r' || *p == 0) return IMAGE_LIST_NO_NAME;
    const char *name = p;
    while (*p && *p != ' ' && *p != '\r') ++p;
    size_t nameLen = (size_t)(p - name);
    char nameText[PL_PATH_MAX];
    if (nameLen >= sizeof nameText) {
        SimLog(LOG_IMAGE, "ERROR: image name too long in list: %.64s...\n", name);
        return IMAGE_LIST_NO_NAME;
    }
    std::memcpy(nameText, name, nameLen);
    nameText[nameLen] = 0;
    // Names come from a data file: they must stay inside the list's folder.
    if (PlPathCheckOutside(nameText) != 0) return IMAGE_LIST_NO_NAME;
    int n = std::snprintf(path, pathSize, "%s%s", folder ? folder : "", nameText);
    if (n < 0 || (size_t)n >= pathSize) {
        SimLog(LOG_IMAGE, "ERROR: image path too long: %s\n", nameText);
        if (pathSize) path[0] = 0;
        return IMAGE_LIST_NO_NAME;
    }
    return IMAGE_LIST_NAME;
}

void TexRefSet(ImageLib *lib, int32_t count) {
    if (!lib) return;
    lib->count = count;
    lib->ready = 1;
}

int ImageLibBuild(const char *listText, const char *folder, ImageLib *lib, int, int32_t minCount) {
    if (!lib) return 0;
    G2dBitmapClear(&lib->entries[0]);
    lib->count = 0;
    int32_t stepped = 0;
    if (ImageBuffers.fileBuf) {
        const char *pos = listText;
        char path[PL_PATH_MAX];
        while (stepped < IMAGE_LIB_CAPACITY) {
            G2dBitmap *entry = &lib->entries[stepped];
            G2dBitmapClear(entry);
            int r = ImageListNextPath(pos, folder, path, sizeof path);
            if (r == IMAGE_LIST_END) break;
            if (r == IMAGE_LIST_NAME) {
                std::lock_guard<std::mutex> hold(ImageBuffers.lock);
                if (ImageLoadByExt(path, entry, ImageBuffers.fileBuf, ImageBuffers.fileBufSize,
                                   ImageBuffers.decodeBuf, ImageBuffers.decodeBufSize) != 0)
                    G2dBitmapClear(entry);  // a failed load leaves the entry empty
            }
            ++stepped;
            // One line per entry, whatever the parser skipped: texture ids equal line numbers.
            pos = TextSkipLine(pos);
        }
    }
    TexRefSet(lib, stepped > minCount ? stepped : minCount);
    return 0;
}

void FreeImageLib(ImageLib *lib) {
    if (!lib) return;
    int32_t n = lib->count < IMAGE_LIB_CAPACITY ? lib->count : IMAGE_LIB_CAPACITY;
    for (int32_t i = 0; i < n; ++i)
        if (lib->entries[i].pixels) MemFreeAndNull(&lib->entries[i].pixels);
}
