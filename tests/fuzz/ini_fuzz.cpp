// Fuzz target of the configuration read: the bytes as "ZR4.INI" in the application folder
// (the crash marker written into it first), every key read with its default and logged, the
// derived values set and the joystick shaped once with them. The writes that keep the file's
// other lines are profile_fuzz's part, which runs many more of them.
#include <cstddef>
#include <cstdint>

#include "app/config.h"
#include "app/joystick.h"
#include "core/apppath.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = (FuzzLogsQuiet(), AppPathSet(FuzzTempDir().c_str()), true);
    (void)started;
    FuzzWriteFile("ZR4.INI", data, size);
    ConfigRead();
    JoyStickToControls();
    return 0;
}
