// Span masks that the scene renderer builds and the drivers' software routines honour: per
// screen row the sorted x ranges already covered, in four tables (A default, B, C, D) with a
// pool of overflow blocks, and the bytes that choose between them. Each row is a 64-byte block of up to 16 entries of two u16 words (start, end,
// inclusive); a start word whose high byte is 0xFF ends the row's list, one whose high byte is
// 0xFE continues it in the 128-byte pool block whose u32 index follows it.
#pragma once
#include <cstdint>
#include <cstring>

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

// Walks a row's list in order, following its links into the pool: `onRange(start, end)` for
// each range and `onLink(index)` for each pool block entered; either returns false to stop.
// A link to a bad block, or a chain longer than the pool, ends the walk, so a damaged list can
// neither loop nor leave the tables.
template <class OnRange, class OnLink>
void SpanRowWalk(const uint8_t *row, OnRange &&onRange, OnLink &&onLink) {
    const uint8_t *block = row;
    int blockBytes = SPAN_MASK_ROW_BYTES;
    for (int hops = 0; block && hops <= SPAN_MASK_POOL_BLOCKS; ++hops) {
        const uint8_t *next = nullptr;
        for (int off = 0; off + 4 <= blockBytes; off += 4) {
            uint16_t start, end;
            std::memcpy(&start, block + off, 2);
            uint8_t high = start >> 8;
            if (high == SPAN_END) return;
            if (high == SPAN_LINK) {
                if (off + 8 > blockBytes) return;
                uint32_t index;
                std::memcpy(&index, block + off + 4, 4);
                next = SpanMaskBlock(index);
                if (next && !onLink(index)) return;
                break;
            }
            std::memcpy(&end, block + off + 2, 2);
            if (!onRange(start, end)) return;
        }
        block = next;
        blockBytes = SPAN_MASK_BLOCK_BYTES;
    }
}

// Reads a row's list (following its links) into `out`; returns the number of ranges, at most
// `max`. A link to a bad block, or a chain longer than the pool, ends the list.
int SpanRowRead(const uint8_t *row, SpanRange *out, int max);
