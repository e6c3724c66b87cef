// Fuzz target of the settings record: the bytes as "ZR4.CFG" in the application folder,
// loaded (exactly the record's size or not at all) and followed, as at the simulator's start,
// by the configuration read (on an "ZR4.INI" that holds only its crash marker), which applies
// the record to the run-time bytes; then the joystick controls and the bound buttons stepped
// once over what the record left.
// World inputs: ZR4.CFG
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/config.h"
#include "app/input.h"
#include "app/joystick.h"
#include "app/keyboard.h"
#include "app/settings.h"
#include "core/apppath.h"
#include "core/simconfig.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = (FuzzLogsQuiet(), AppPathSet(FuzzTempDir().c_str()), true);
    (void)started;
    FuzzWriteFile("ZR4.CFG", data, size);
    std::remove((FuzzTempDir() + "ZR4.INI").c_str());
    BinaryConfigLoad();
    ConfigRead();
    JoyStickToControls();
    g_simConfig.joyCustomBindings = 1;
    for (int button = 0; button <= 16; ++button) {
        InputEventState.joyButton = (uint8_t)button;
        JoyButtonStep();
    }
    return 0;
}
