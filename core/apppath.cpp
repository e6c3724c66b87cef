// Storage of the application folder, its bounded accessors and the data-path join.
#include "core/apppath.h"

#include <cstring>

#include "core/debuglog.h"

char AppPath[APP_PATH_MAX + 1];

// Bounded copy that cuts and counts an internal error when the text does not fit.
static int CopyCut(char *out, size_t outSize, const char *text)
{
    if (!out || outSize == 0) {
        DebugTrap();
        return -1;
    }
    size_t n = text ? strlen(text) : 0;
    int rc = 0;
    if (n + 1 > outSize) {
        n = outSize - 1;
        DebugTrap();
        rc = -1;
    }
    if (n)
        memcpy(out, text, n);
    out[n] = 0;
    return rc;
}

int AppPathSet(const char *folder) { return CopyCut(AppPath, sizeof AppPath, folder); }
const char *AppPathText(void) { return AppPath; }
int GetAppPath(char *out, size_t outSize) { return CopyCut(out, outSize, AppPath); }
int GetDefaultInstallPath(char *out, size_t outSize) { return CopyCut(out, outSize, "c:\\winzr4\\"); }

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
