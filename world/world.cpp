// World services. Not built yet: the settings are kept, data paths are joined and nothing is
// loaded.
#include "world/world.h"

#include <cstring>

#include "core/base/apppath.h"
#include "core/base/debuglog.h"

int32_t GeoTexRingSizes[5];
int32_t GeoTexLowestLevel;
float TexLoadsPerMinute;
uint8_t DataDriveLetter;
RunResultBlock g_runResultBlock;
uint32_t FontDataSums[4];
RegionWindowRefreshBytes RegionWindowRefresh;

// The text ends with a zero byte and a '$' byte, so the buffer keeps room for both.
static char s_dataPath[DATA_PATH_BYTES];

const char *MakeDataPath(const char *folder, const char *name) {
    const char *parts[3] = {AppPathText(), folder ? folder : "", name ? name : ""};
    const size_t room = DATA_PATH_BYTES - 2;
    size_t len = 0;
    bool cut = false;
    for (const char *part : parts) {
        size_t n = std::strlen(part);
        if (len + n > room) {
            n = room - len;
            cut = true;
        }
        std::memcpy(s_dataPath + len, part, n);
        len += n;
    }
    if (cut) DebugTrap();
    s_dataPath[len] = 0;
    s_dataPath[len + 1] = '$';
    return s_dataPath;
}

void SetRegionWindow(int32_t) {}
void UpdateElevScaleFactor(void) {}
