// Text-screen engine: the queue of built-in screen ids the game flow shows, its show flag
// and done mark, the screen buffer, and the per-frame screen script.
#pragma once
#include <cstdint>

enum : int { SCREEN_QUEUE_IDS = 16 };
struct ScreenQueueRec {
    uint16_t ids[SCREEN_QUEUE_IDS + 1];  // 0-terminated
    uint8_t show;
    int8_t done;        // 1 and negative values: the queued screens are done
    uint8_t entryState;
    uint8_t scale;
    int32_t holdWord;   // the overlay pass draws its pages only while this is 0 or less
    char numberField[8];  // screen 0x28's " xxx % " field: four digits and two characters
};
extern ScreenQueueRec ScreenQueue;

// Reset the engine with base screen 10 or 7 (the queue empties).
void ScreenStateReset(void);
void ScreenStateReset7(void);
void ScreenBufferInit(void);
// Appends an id to the queue (a full queue keeps what it holds).
void ScreenQueueAdd(uint16_t id);
void ScreenScriptRun(void);

// The text of a built-in screen by id (lines joined by '\n'), or null for an unknown id.
const char *ScreenBuiltinText(uint16_t id);
