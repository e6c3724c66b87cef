// Span masks of the scene renderer: per screen row the sorted x ranges already covered, in
// four tables (A default, B, C, D) with a pool of overflow blocks, and the bytes that choose
// between them. Each row is a 64-byte block of up to 16 entries of two u16 words (start, end,
// inclusive); a start word whose high byte is 0xFF ends the row's list, one whose high byte is
// 0xFE continues it in the 128-byte pool block whose u32 index follows it.
#pragma once
#include <cstdint>

enum : int {
    SPAN_MASK_ROWS = 1200,
    SPAN_MASK_ROW_BYTES = 64,
    SPAN_MASK_BLOCK_BYTES = 128,
    SPAN_MASK_POOL_BLOCKS = 1024,
    SPAN_TABLE_A = 0, SPAN_TABLE_B = 1, SPAN_TABLE_C = 2, SPAN_TABLE_D = 3,
};
enum : uint8_t { SPAN_END = 0xFF, SPAN_LINK = 0xFE };

struct SpanMasks {
    uint8_t pool[SPAN_MASK_POOL_BLOCKS][SPAN_MASK_BLOCK_BYTES];
    uint8_t tables[4][SPAN_MASK_ROWS][SPAN_MASK_ROW_BYTES];
    uint8_t spanMode;      // bit 0 deferred pixels and table B, bit 1 disc spans into B, bit 2
                           // table C, bit 3 disc spans into C, bit 6 table D
    uint8_t maskSelect;    // bit 0: single masked pixels use table B
    uint8_t unmaskedDisc;  // spans and disc rows ignore the masks
    uint32_t poolNext;     // first pool block not yet taken
};
extern SpanMasks g_spanMasks;

// The row's block of a table, or null for a row outside the tables.
const uint8_t *SpanMaskRow(int table, int y);
// A pool block by index, or null for a bad index.
const uint8_t *SpanMaskBlock(uint32_t index);
// Empties every row of the four tables and gives every pool block back.
void InitSpanTables(void);

// One covered range of a row, both ends inclusive.
struct SpanRange {
    uint16_t start, end;
};
enum : int { SPAN_ROW_MAX_RANGES = 2048 };
// Reads a row's list (following its links) into `out`; returns the number of ranges, at most
// `max`. A link to a bad block, or a chain longer than the pool, ends the list.
int SpanRowRead(const uint8_t *row, SpanRange *out, int max);
