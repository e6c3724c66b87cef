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
    uint8_t positionRestore;  // the position-restore byte
    uint8_t settingsChanged;  // the settings-changed byte of the option screens
    uint8_t entryParams[3];   // the text entry's parameters
    uint8_t entryStyle;       // the text entry's style
    uint8_t entryStyleData;   // the entry style the current screen's data gives
};
extern ScreenQueueRec ScreenQueue;

// Reset the engine with base screen 10 or 7 (the queue empties).
void ScreenStateReset(void);
void ScreenStateReset7(void);
void ScreenBufferInit(void);
// Appends an id to the queue (a full queue keeps what it holds).
void ScreenQueueAdd(uint16_t id);
void ScreenScriptRun(void);

// Library pages of the screen library: "T" plus two digits and "M" plus three digits.
enum : uint16_t { SCREEN_PAGE_T = 0x800, SCREEN_PAGE_M = 0x400 };
// A W box (x1, x2, y1, y2, fill colour, outline colour).
void ScreenBoxDrawW(int x1, int x2, int y1, int y2, int fill, int outline);

// The weapon statistics screen's store lines 1..7 (line 0 is its head).
enum : int { WEAPON_STATS_LINES = 8, WEAPON_STATS_LINE_CHARS = 101 };
extern char WeaponStatsLines[WEAPON_STATS_LINES][WEAPON_STATS_LINE_CHARS];

// The text of a built-in screen by id (lines joined by '\n'), or null for an unknown id.
const char *ScreenBuiltinText(uint16_t id);
