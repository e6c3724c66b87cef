// Screen library "MT0.EXE": the one screen buffer of 2,092 bytes that holds the library entry
// last read, and the reader the text-screen engine asks for an entry by name ("T05", "M018").
// Owns ScreenLibrary and the buffer. The file is a 512-byte head, a directory of {name, 0,
// 16-bit offset} from byte 512 ended by a name byte of 0x80 or more, and the entries, each a
// screen script starting at 512 + its offset. Every name and offset is checked against the
// bytes read before it is used; an entry that cannot be found or read leaves "~".
#pragma once
#include <cstdint>

enum : int {
    SCREEN_BUFFER_BYTES = 2092,
    SCREEN_LIBRARY_NAME_BYTES = 5,
    SCREEN_LIBRARY_HEAD_BYTES = 512,        // the directory starts here
    SCREEN_LIBRARY_LAST_START = 0xFFFF,     // 512 + an entry's offset never passes it
};

// The scrambled form: every byte of the file is stored through a fixed bijection, and the file
// is scrambled when its first byte, unscrambled, is the marker letter. Stored = rotate left 3
// of the plain byte, then exclusive-or 0xA7; a plain file starts with SCREEN_LIBRARY_PLAIN.
enum : uint8_t {
    SCREEN_LIBRARY_MARKER = 'S',
    SCREEN_LIBRARY_PLAIN = 'P',
    SCREEN_LIBRARY_XOR = 0xA7,
};
uint8_t ScreenLibraryUnscramble(uint8_t stored);

struct ScreenLibraryRec {
    uint8_t *buffer;                         // the screen buffer; ScreenBufferInit sets it
    int32_t bytesRead;                       // the bytes of the entry last read (1 for "~")
    char wanted[SCREEN_LIBRARY_NAME_BYTES];  // the entry the engine asks for, 0-terminated
    uint8_t scrambled;                       // the entry was stored scrambled; the buffer
                                             // always holds its plain bytes
};
extern ScreenLibraryRec ScreenLibrary;

// Points the screen buffer at the static buffer and clears the flight recorder's buffer
// pointers; called once by the start-up.
void ScreenBufferInit(void);
// Reads the entry named in ScreenLibrary.wanted from "simdata\MT0.EXE" into the buffer and
// records the bytes read: one open, the first 2,092 bytes, the directory walk, one seek and
// one read of up to 2,092 bytes, the close. A short read keeps the rest of the buffer as it
// was. No result.
void ScreenLibraryRead(void);
// The reader the engine calls: ScreenLibraryRead (a test may count the calls through it).
extern void (*ScreenLibraryReader)(void);
// "~" at the start of the buffer (one byte read), the scrambled mode cleared and the menu
// sound; returns 1.
int ScreenMissing(void);
// The menu click at volume 0x7FFF and the HUD hold deadline two half-seconds ahead.
void ScreenMissingSound(void);
