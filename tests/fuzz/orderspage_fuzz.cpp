// Fuzz target: the mission orders page over a mission text "simdata\ZR4X10.TXT" of any bytes:
// the objective and the orders sections found and poured into the page's lines.
// World inputs: simdata/ZR4X10.TXT
#include <cstdint>
#include <cstring>
#include <memory>

#include "cockpit/optionpages.h"
#include "core/flowstate.h"
#include "world/worlddata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The text exactly as loaded, with nothing after it: a read past its end is a finding.
    auto text = std::make_unique<char[]>(size ? size : 1);
    if (size) std::memcpy(text.get(), data, size);
    WorldDataFiles.missionText = text.get();
    WorldDataFiles.missionTextSize = (int32_t)size;
    FlightKind = 11;
    MenuAction(0xC8);
    MenuAction(0xC9);
    WorldDataFiles.missionText = nullptr;
    WorldDataFiles.missionTextSize = 0;
    return 0;
}
