// Text-screen engine: the queue of screen ids that callers fill and the engine draws once a
// frame from the overlay pass, line by line while the simulation runs or whole screens while
// it is paused or a caller asks for them, the input fields it reads typed keys into, and the
// screen boxes. Owns ScreenQueue and the engine's state (ScreenEngine).
#pragma once
#include <cstdint>

#include "cockpit/screenlib.h"
#include "cockpit/screentable.h"

// A screen id: the screen number in bits 0-9 and these flags.
enum : uint16_t {
    SCREEN_NUMBER_MASK = 0x03FF,
    SCREEN_PAGE_M = 0x0400,     // library entry "M" and the last three digits; sub-screen BriefingPage
    SCREEN_PAGE_T = 0x0800,     // library entry "T" and the last two digits (tested first)
    SCREEN_MARKED = 0x1000,     // the first character of the first text line is drawn as "*"
    SCREEN_SELECTED = 0x2000,   // drawn in the selection colour
    SCREEN_CARRIED = 0x4000,    // carried, no effect on drawing
    SCREEN_CONTINUED = 0x8000,  // no header: the lines go on below the screen before it
};

enum : int { SCREEN_QUEUE_IDS = 120 };

// Engine states (ScreenQueue.done): printing, queue done, input fields; bit 7 marks a finished
// queue that has expired, so an expired state reads negative.
enum : int8_t {
    SCREEN_STATE_PRINTING = 0,
    SCREEN_STATE_DONE = 1,
    SCREEN_STATE_INPUT = 2,
    SCREEN_STATE_INPUT_ACCEPT = 3,
};
enum : uint8_t { SCREEN_STATE_EXPIRED = 0x80 };

// The engine's record as the game flow and the pages use it.
struct ScreenQueueRec {
    uint16_t ids[SCREEN_QUEUE_IDS + 1];  // ScreenQueue: read from the first, ended by the first 0
    uint8_t show;           // ScreenRedrawWhole: draw the queue in full
    int8_t done;            // the engine state (SCREEN_STATE_)
    uint8_t entryState;     // the input field's kind: 1 the preview's number field, 9 the player name
    int32_t scale;          // ScreenLineHeight, in virtual pixels (times the vertical screen scale)
    int32_t holdWord;       // the overlay pass draws its pages only while this is 0 or less
    char *numberField;      // screen 0x28's field " xxx % " in the script block (7 characters)
    uint8_t positionRestore;  // the position-restore byte
    uint8_t settingsChanged;  // the settings-changed byte of the option screens
    uint8_t entryParams[3];   // the field's cursor character and its two colour indices
    uint8_t entryStyle;       // the number of characters the field takes
    uint8_t entryStyleData;   // the number of characters the current screen's data gives
};
extern ScreenQueueRec ScreenQueue;

// The rest of the engine's state.
struct ScreenEngineRec {
    int32_t queuePos;         // the current entry of ScreenQueue
    uint8_t started;          // the current screen's header has been read and lines remain
    int8_t passes;            // whole passes left of a whole-screen queue
    int8_t lineRepeats;       // repeats left of the current line while the simulation runs
    int16_t expiry;           // frames left until a finished queue expires
    const uint8_t *scriptEnd; // the end of the current script's bytes
    const uint8_t *lineText;  // the line start: text, column, narrow table, y
    int32_t lineColumn;
    uint8_t lineNarrow;
    int32_t lineY;
    const uint8_t *text;      // the current position
    int32_t column;
    uint8_t narrow;
    int32_t y;
    int32_t columnOffset;     // the header's column
    int32_t lineAdvance;      // ScreenLineHeight in pixels, set at every run
    uint8_t selected, marked; // of the current screen; the mark is cleared after the first line
    char libName[SCREEN_LIBRARY_NAME_BYTES];  // the library entry last read, and its scramble mode
    uint8_t libScrambled;
    // The input field.
    uint8_t fieldActive;      // the field screen has been set up
    int32_t charsLeft;
    int32_t fieldColumn;      // where the field starts: column, narrow table, y
    uint8_t fieldNarrow;
    int32_t fieldY;
    uint8_t shift;
    int8_t repeatDelay;
    uint8_t accepted;         // set when a field of state 3 ends with Enter
    char lastChar;            // the last character taken
    // Colours: the selection colour a menu sets for its items (-1 none, packed like the named
    // colours) with its item switch, and the 2D layer's two highlight background indices.
    int32_t menuColour;
    uint8_t menuColourItems;
    uint8_t highlightIndex, selectionHighlightIndex;
};
extern ScreenEngineRec ScreenEngine;

// True while menus are drawn over a running scene (the in-flight menu up with the world drawn
// behind it): a finished queue is then kept and drawn again every frame.
bool ScreenLiveRedraw(void);

// Reset the engine: the line height 10 (or 7 for the second entry) in the low-resolution mode,
// else 13; the queue, its position, the screen started, the engine state, the passes and
// ScreenRedrawWhole cleared; the menus' panels gone and no selection colour.
void ScreenStateReset(void);
void ScreenStateReset7(void);
// Appends an id at the first free entry (a full queue keeps what it holds).
void ScreenQueueAdd(uint16_t id);
// Once a frame from the overlay pass, depth testing off: draws what the engine state calls for.
void ScreenScriptRun(void);

// The screen boxes: a plain ("W") and a bordered ("B") panel in virtual screen units with a
// fill colour (-1 the see-through panel colour) and an outline colour.
void ScreenBoxDrawW(int x1, int x2, int y1, int y2, int fill, int outline);
void ScreenBoxDrawB(int x1, int x2, int y1, int y2, int fill, int outline);
