// Screen library "MT0.EXE": the static screen buffer and the reader of one entry by name. Every
// byte the directory walk takes (name characters, their 0, the two offset bytes) is checked to
// lie within the bytes actually read, and an entry is read only from 512 + its offset at or
// below 65,535; anything else ends the search as a missing entry ("~" and the menu click).
// A scrambled entry is unscrambled in the buffer as it is read, so the engine always takes
// plain bytes; the mode stays recorded with the entry.
#include "cockpit/screenlib.h"

#include <cstring>

#include "cockpit/hud.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/simclock.h"
#include "net/netreplay.h"
#include "sound/sound.h"

static uint8_t s_screenBuffer[SCREEN_BUFFER_BYTES];

ScreenLibraryRec ScreenLibrary = {s_screenBuffer, 0, {0}, 0};
void (*ScreenLibraryReader)(void) = ScreenLibraryRead;

static const char kLibraryName[] = "MT0.EXE";

uint8_t ScreenLibraryUnscramble(uint8_t stored)
{
    unsigned x = (unsigned)(stored ^ SCREEN_LIBRARY_XOR);
    return (uint8_t)((x >> 3) | (x << 5));
}

void ScreenBufferInit(void)
{
    ScreenLibrary.buffer = s_screenBuffer;
    ScreenLibrary.bytesRead = 0;
    ScreenLibrary.scrambled = 0;
    ReplayPointersClear();
}

void ScreenMissingSound(void)
{
    SoundClick(0x7FFF);
    HudHoldDeadline = SimClock.halves + 2;
}

int ScreenMissing(void)
{
    if (!ScreenLibrary.buffer) ScreenLibrary.buffer = s_screenBuffer;
    ScreenLibrary.buffer[0] = '~';
    ScreenLibrary.bytesRead = 1;
    ScreenLibrary.scrambled = 0;
    ScreenMissingSound();
    return 1;
}

// The directory walk over the first `n` bytes of the buffer: the entry offset of `wanted`, or
// -1 (with the reason in *why) when the directory ends, runs past the bytes read or lacks it.
static int32_t DirectoryFind(const uint8_t *buf, int32_t n, bool scrambled, const char *wanted, const char **why)
{
    auto at = [&](int32_t i) { return scrambled ? ScreenLibraryUnscramble(buf[i]) : buf[i]; };
    int32_t p = SCREEN_LIBRARY_HEAD_BYTES;
    for (;;) {
        if (p >= n) {
            *why = "its directory runs past the bytes read";
            return -1;
        }
        if (at(p) >= 0x80) {
            *why = "no such entry";
            return -1;
        }
        // The name up to and including its 0, compared character by character.
        bool match = true;
        int i = 0;
        for (;;) {
            if (p >= n) {
                *why = "its directory runs past the bytes read";
                return -1;
            }
            uint8_t c = at(p++);
            if (match && c != (uint8_t)wanted[i]) match = false;
            if (c == 0) break;
            if (match) i++;  // wanted[i] was c, not the terminator
        }
        if (n - p < 2) {
            *why = "its directory runs past the bytes read";
            return -1;
        }
        int32_t offset = (int32_t)at(p) | ((int32_t)at(p + 1) << 8);
        p += 2;
        if (match) return offset;
    }
}

// A library without the entry is ordinary (a mission without a briefing page); a file that
// does not open or breaks its own rules is an error.
static void Missing(const char *why)
{
    if (std::strcmp(why, "no such entry") == 0)
        SimLog(LOG_MODULE, "Screen library %s has no entry %s\n", kLibraryName, ScreenLibrary.wanted);
    else
        SimLog(LOG_ERROR, "ERROR: screen library %s: entry %s: %s\n", kLibraryName, ScreenLibrary.wanted, why);
    ScreenMissing();
}

void ScreenLibraryRead(void)
{
    ScreenLibraryRec &lib = ScreenLibrary;
    if (!lib.buffer) lib.buffer = s_screenBuffer;
    lib.wanted[SCREEN_LIBRARY_NAME_BYTES - 1] = 0;
    int fd = FileOpenRead(MakeDataPath("simdata\\", kLibraryName));
    if (fd < 0) {
        Missing("the file does not open");
        return;
    }
    int32_t n = FileRead(fd, lib.buffer, SCREEN_BUFFER_BYTES);
    if (n < 0) n = 0;
    bool scrambled = n > 0 && ScreenLibraryUnscramble(lib.buffer[0]) == SCREEN_LIBRARY_MARKER;
    const char *why = "";
    int32_t offset = DirectoryFind(lib.buffer, n, scrambled, lib.wanted, &why);
    if (offset < 0) {
        FileClose(fd);
        Missing(why);
        return;
    }
    // The offset is added to 512 in 16 bits by the file's rules: a start past 65,535 would wrap
    // into the head, so it is refused instead.
    int32_t start = SCREEN_LIBRARY_HEAD_BYTES + offset;
    if (start > SCREEN_LIBRARY_LAST_START) {
        FileClose(fd);
        Missing("its offset passes 64 KB");
        return;
    }
    int32_t got = FileSeek(fd, start) == start ? FileRead(fd, lib.buffer, SCREEN_BUFFER_BYTES) : -1;
    FileClose(fd);
    if (got <= 0) {
        Missing("its entry lies past the end of the file");
        return;
    }
    if (scrambled)
        for (int32_t i = 0; i < got; i++) lib.buffer[i] = ScreenLibraryUnscramble(lib.buffer[i]);
    lib.bytesRead = got;
    lib.scrambled = scrambled ? 1 : 0;
}
