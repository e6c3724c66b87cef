// Fuzz target of the simple pack reader: the bytes mounted as a pack file (archive kind 2),
// then every member loaded whole as the sound manager loads them, and the first read again
// in pieces through a pack slot. Seeds: fuzzseeds packs sample-world sounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plarchive.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = (FuzzLogsQuiet(), true);
    (void)started;
    PlArchive *arc = PlArchiveMount(FuzzWriteFile("SIMSOUND.LIB", data, size).c_str(), PL_ARC_PACK);
    if (!arc)
        return 0;
    const PlPack *pack = (const PlPack *)arc->reader;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < pack->count && i < 32; i++)
        names.push_back(pack->entries[i].name);
    FuzzLoadMembers(arc, names);
    PlFileHandle h = names.empty() ? -1 : PlArcFileOpen(arc, names[0].c_str(), PL_OPEN_READ);
    if (h >= 0) {
        uint8_t piece[61];
        while (PlPackFileRead(h & PL_HANDLE_INDEX_MASK, piece, sizeof piece) > 0) {
        }
        PlArcFileClose(h);
    }
    PlArchiveUnmount(arc);
    return 0;
}
