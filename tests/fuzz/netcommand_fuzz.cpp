// Fuzz target of the receive side of the commands and events (15), with the owner's reports, commands and
// part interpolation between them (tests/fuzz/netreport_fuzz.h).
#include "tests/fuzz/netreport_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return netreport_fuzz::Run(data, size, NetMsgEntityCommand);
}
