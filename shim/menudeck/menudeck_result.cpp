// The last run's result as the front end shows it: the 648-byte run-result block the
// simulator leaves in "simdata/ZR4.RES", of which the menu reads the exit mode at offset 0.
// A file of any other size is reported as unreadable, never half read.
#include <cstdio>
#include <cstring>

#include "shim/menudeck/menudeck_internal.h"

MdLastResult MdResultRead(const std::string &path)
{
    MdLastResult r{MD_RESULT_NONE, 0};
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return r;
    uint8_t block[MD_RESULT_BYTES + 1];
    size_t n = fread(block, 1, sizeof block, f);
    fclose(f);
    if (n != MD_RESULT_BYTES) {
        r.state = MD_RESULT_BAD;
        return r;
    }
    r.state = MD_RESULT_READ;
    r.exitMode = (int32_t)((uint32_t)block[0] | ((uint32_t)block[1] << 8) | ((uint32_t)block[2] << 16) |
                           ((uint32_t)block[3] << 24));
    return r;
}

std::string MdResultText(const MdLastResult &result)
{
    if (result.state == MD_RESULT_NONE)
        return "No flight result yet.";
    if (result.state == MD_RESULT_BAD)
        return "Last flight: its result file (simdata/ZR4.RES) could not be read.";
    const char *what;
    switch (result.exitMode) {
    case 2: what = "landed and came to a stop"; break;
    case 3: what = "came to a stop on the water"; break;
    case 4: what = "left the simulator"; break;
    case 5: what = "back to the menus"; break;
    case 6: what = "ended by the mission"; break;
    case 8:
    case 9:
    case 10:
    case 11: what = "ejected"; break;
    default: what = "ended"; break;
    }
    char text[128];
    snprintf(text, sizeof text, "Last flight: %s (exit mode %d).", what, (int)result.exitMode);
    return text;
}
