// Screen library: the one screen buffer of 2,092 bytes that holds the library entry last read,
// and the reader the text-screen engine asks for an entry by name ("T05", "M018"). Not built
// yet beyond its least form: the library file is not read, so every entry answers "~", which
// the engine takes as a screen without a header (finished, nothing drawn).
#pragma once
#include <cstdint>

enum : int { SCREEN_BUFFER_BYTES = 2092, SCREEN_LIBRARY_NAME_BYTES = 5 };

struct ScreenLibraryRec {
    uint8_t *buffer;                       // the screen buffer; ScreenBufferInit sets it
    int32_t bytesRead;                     // what the last read left in the buffer
    char wanted[SCREEN_LIBRARY_NAME_BYTES];  // the entry the engine asks for, 0-terminated
    uint8_t scrambled;                     // the buffer's entry is stored scrambled
};
extern ScreenLibraryRec ScreenLibrary;

// Points the screen buffer at the static buffer; called once by the start-up.
void ScreenBufferInit(void);
// Reads the entry named in ScreenLibrary.wanted into the buffer and records the bytes read.
void ScreenLibraryRead(void);
// The reader the engine calls: ScreenLibraryRead (a test may count the calls through it).
extern void (*ScreenLibraryReader)(void);
