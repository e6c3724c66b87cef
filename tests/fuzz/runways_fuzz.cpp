// Fuzz target: the runway file ("simdata\ZR4RWYS.DAT") as the start-up reads it whole (with its
// 16 zero bytes behind it), its table built, every runway looked up and linked.
// World inputs: simdata/ZR4RWYS.DAT
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "world/airports.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (FuzzLogsQuiet(), true);
    (void)quiet;
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> block(data, data + size);
    block.resize(size + 16, 0);
    RunwaysBuild(block.data(), (int32_t)block.size());
    LinkRunwaysToAirports();
    for (int32_t i = -1; i <= RunwayCount(); i++) {
        RunwayAt(i);
        RunwayAirport(i);
    }
    RunwaysFree();
    return 0;
}
