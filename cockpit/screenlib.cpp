// Screen library, least form: the static screen buffer and a reader that finds no entry. The
// library file's reader replaces ScreenLibraryRead in place.
#include "cockpit/screenlib.h"

static uint8_t s_screenBuffer[SCREEN_BUFFER_BYTES];

ScreenLibraryRec ScreenLibrary = {s_screenBuffer, 0, {0}, 0};
void (*ScreenLibraryReader)(void) = ScreenLibraryRead;

void ScreenBufferInit(void)
{
    ScreenLibrary.buffer = s_screenBuffer;
    ScreenLibrary.bytesRead = 0;
    ScreenLibrary.scrambled = 0;
}

void ScreenLibraryRead(void)
{
    if (!ScreenLibrary.buffer) ScreenBufferInit();
    // No entry can be found: a single "~", which has no header.
    ScreenLibrary.buffer[0] = '~';
    ScreenLibrary.bytesRead = 1;
    ScreenLibrary.scrambled = 0;
}
