// Storage of the application folder and its bounded accessors.
#include "core/base/apppath.h"

#include <cstring>

#include "core/base/debuglog.h"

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
