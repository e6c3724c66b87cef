// Fuzz target of the front end's run-result reader: the bytes as "simdata/ZR4.RES", read and
// described as the menu does after a flight.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "shim/menudeck/menudeck_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/md_result_fuzz_" + std::to_string(getpid()) + ".res";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    MdResultText(MdResultRead(path));
    return 0;
}
