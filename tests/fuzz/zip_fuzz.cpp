// Fuzz target of the ZIP archive reader: the bytes mounted as a ZIP archive (archive kind 1),
// which reads its end record and central directory, then every member opened by its name and
// read whole, stored or inflated, into a block of the size the directory states.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plarchive.h"
#include "platform/plzip.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = (FuzzLogsQuiet(), true);
    (void)started;
    PlArchive *arc = PlArchiveMount(FuzzWriteFile("ARCHIVE.ZIP", data, size).c_str(), PL_ARC_ZIP);
    if (!arc)
        return 0;
    const PlZLibState *zip = (const PlZLibState *)arc->reader;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < zip->totalEntries && i < 32; i++)
        names.push_back(zip->members[i]->name);
    FuzzLoadMembers(arc, names);
    PlArchiveUnmount(arc);
    return 0;
}
