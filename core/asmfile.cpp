// Register-convention file layer: a single open-file slot over the platform's plain files and
// the size-checked whole-file reader.
#include "core/asmfile.h"

#include <cstdio>
#include <cstring>

#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/fileutil.h"
#include "core/simglobals.h"

AsmFileState g_asmFile;
char AsmFileName[PL_PATH_MAX];
uint8_t FileReadBusy;

int AsmFileOpen(const char *name)
{
    if (g_asmFile.open) {
        DebugTrap();
        return -1;
    }
    int fd = FileOpenRead(name);
    if (fd < 0)
        return -1;
    g_asmFile.handle = fd;
    g_asmFile.open = 1;
    return fd;
}

int32_t AsmFileSeek(int handle, int32_t position) { return FileSeek(handle, position); }
int32_t AsmFileRead(int handle, void *buffer, int32_t count) { return FileRead(handle, buffer, count); }

void AsmFileClose(int handle)
{
    FileClose(handle);
    g_asmFile.open = 0;
}

void AsmLogText(const char *text) { DebugMsg(0, 0, text); }

// The size rule, bits in order: no check; a full buffer (too big unless exact or up-to); a
// shorter read (too small with the exact bit alone).
static uint8_t SizeRuleStatus(uint8_t mode, int32_t count, int32_t size)
{
    if (mode & FRW_NOCHECK)
        return 0;
    if (count == size)
        return (mode & (FRW_UPTO | FRW_EXACT)) ? 0 : FRW_STATUS_TOOBIG;
    if ((mode & FRW_UPTO) || !(mode & FRW_EXACT))
        return 0;
    return FRW_STATUS_TOOSMALL;
}

int FileReadWhole(const char *name, void *buffer, int32_t size, int32_t offset, uint8_t mode)
{
    g_asmFile.byteCount = 0;
    g_asmFile.status = 0;
    g_asmFile.mode = mode;
    FileReadBusy = 1;
    // A name too long for the buffer is too long for the platform's resolver as well: it is
    // reported (cut) as a file that cannot be opened.
    const char *src = name ? name : "";
    const bool nameFits = strlen(src) < sizeof AsmFileName;
    snprintf(AsmFileName, sizeof AsmFileName, "%s", src);
    int result;
    int fd = nameFits ? AsmFileOpen(AsmFileName) : -1;
    if (fd < 0) {
        g_asmFile.status = FRW_STATUS_READERR;
        result = 0;
    } else {
        int32_t got = AsmFileSeek(fd, offset) >= 0 ? AsmFileRead(fd, buffer, size) : -1;
        if (got < 0) {
            g_asmFile.status = FRW_STATUS_READERR;
            result = -1;
        } else {
            g_asmFile.byteCount = (uint32_t)got;
            g_asmFile.status = SizeRuleStatus(mode, got, size);
            result = g_asmFile.status ? -1 : 1;
        }
        AsmFileClose(fd);
    }

    if (mode & FRW_SUM) {
        bool good = result > 0;
        if (good) {
            uint32_t sum = 0;
            const uint8_t *b = static_cast<const uint8_t *>(buffer);
            for (uint32_t i = 0; i < g_asmFile.byteCount; i++)
                sum += b[i];
            good = sum == g_asmFile.expectedSum;
        }
        if (!good)
            SimExitCode = -1;
    }

    if ((mode & FRW_REPORT) && result <= 0) {
        const char *text = (g_asmFile.status & FRW_STATUS_TOOBIG)     ? "FILE TOO BIG: "
                           : (g_asmFile.status & FRW_STATUS_TOOSMALL) ? "FILE TOO SMALL: "
                                                                      : "FILE READ ERROR: ";
        // The run ends on this: the text is a fatal one, shown to the person at the exit too.
        FatalMessageF("%s%s\r\n", text, AsmFileName);
        SimExitCode = -2;
    }
    FileReadBusy = 0;
    return result;
}
