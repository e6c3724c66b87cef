// Fuzz target of the command-line switches: the bytes as the program's arguments (split at
// zero bytes, which no argument can hold), each parsed as the simulator's start parses them
// after the configuration file, then the log set up from the switches' debug flags.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/switches.h"
#include "core/debuglog.h"
#include "core/settingsrec.h"
#include "core/simconfig.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SimConfig config = g_simConfig;
    static const SettingsRecord record = g_settingsRecord;
    g_switchFlags = SwitchFlagsStart();
    g_simConfig = config;
    g_settingsRecord = record;
    FuzzLogsQuiet();
    std::string args((const char *)data, size);
    size_t start = 0;
    while (start <= args.size()) {
        size_t end = args.find('\0', start);
        if (end == std::string::npos)
            end = args.size();
        ParseSwitch(args.substr(start, end - start).c_str());
        start = end + 1;
    }
    DebugLogConfigure();
    return 0;
}
