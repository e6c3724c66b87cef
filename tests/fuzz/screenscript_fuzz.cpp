// Fuzz target: the text-screen engine over a screen library entry. The bytes stand for what the
// library reader leaves in the screen buffer (at most 2,092 of them); the engine draws the entry
// as a "T" page, whole and line by line, and as an "M" page's sub-screens, and never reads past
// the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cockpit/screens.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "gfx/drvvect.h"

static const uint8_t *s_data;
static size_t s_size;

static void FuzzLibraryRead(void)
{
    size_t n = s_size < (size_t)SCREEN_BUFFER_BYTES ? s_size : (size_t)SCREEN_BUFFER_BYTES;
    if (n) std::memcpy(ScreenLibrary.buffer, s_data, n);
    ScreenLibrary.bytesRead = (int32_t)n;
}

static void NoText(int, int, const char *) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    s_data = data;
    s_size = size;
    g_driverVect = g_driverNoopSet;
    g_driverVect.ScreenTextDraw = NoText;
    g_driverVect.ScreenTextDrawFramed = NoText;
    ScreenLibraryReader = FuzzLibraryRead;
    ScreenBufferInit();
    std::memset(ScreenEngine.libName, 0, sizeof ScreenEngine.libName);
    // Whole screens (paused), then line by line, then the sub-screens of an "M" entry.
    const struct {
        uint16_t id;
        int8_t paused;
        int frames;
    } runs[] = {{SCREEN_PAGE_T | 1, 1, 2}, {SCREEN_PAGE_T | 1, 0, 40}, {SCREEN_PAGE_M | 2, 1, 2}};
    for (const auto &r : runs) {
        SimPaused = r.paused;
        BriefingPage = 3;
        ScreenStateReset();
        ScreenQueueAdd(r.id);
        ScreenQueueAdd(SCREEN_CONTINUED | r.id);
        for (int f = 0; f < r.frames; ++f) ScreenScriptRun();
    }
    ScreenStateReset();
    SimPaused = 0;
    ScreenLibraryReader = ScreenLibraryRead;
    return 0;
}
