// Span masks that the scene renderer builds and the drivers' software routines honour: per
// screen row the sorted x ranges already covered, in four tables (A default, B, C, D) with a
// pool of overflow blocks, and the bytes that choose between them. Each row is a 64-byte block
// of up to 16 entries of two u16 words (start, end, inclusive); a start word whose high byte is
// 0xFF ends the row's list, one whose high byte is 0xFE continues it in the 128-byte pool block
// whose u32 index follows it. Also owns the screen rows the tables are set up for (the band
// above the 3D view starts covered), the per-frame row clears, table A's row pointer, and two
// raster helpers of the same family: a rectangle-border classifier and a quarter-ellipse
// outline.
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
    uint8_t *rowPointerA;  // into table A; the 2D layer reads it and moves it on two rows a use
};
extern SpanMasks g_spanMasks;

// The row's block of a table, or null for a row outside the tables.
const uint8_t *SpanMaskRow(int table, int y);
// A pool block by index, or null for a bad index.
const uint8_t *SpanMaskBlock(uint32_t index);
// The screen the tables are set up for, written by the renderer's mode switch before it calls
// InitSpanTables: the screen's size in pixels, the letterbox band's height at its top and the
// 3D window's offset below the band. All 0 (no band) until then.
struct SpanScreenRec {
    int32_t width, height;
    int32_t bandHeight;
    int32_t viewOffset;
};
extern SpanScreenRec g_spanScreen;
enum : int { SPAN_ROW_POINTER_ROW = 600, SPAN_CLEAR_STEP = 16 };

// Empties every row of the four tables and gives every pool block back; then the rows of the
// band above the 3D view (band height + view offset, within the tables) of each table hold
// one span from 0 to width - 1, so nothing is filled there.
void InitSpanTables(void);
// Empties consecutive rows of one table from the first row of the 3D view (band height + view
// offset) on: height - first - offset rows, at least 16, never past the table's last row.
void ClearSpanRows(int table);
// ClearSpanRows of table A, and table A's row pointer to the second entry of row 600.
void ClearSpanRowsA(void);
// ClearSpanRows of table B, at the start of each scene.
void ClearSpanRowsB(void);

// The code of a segment whose two ends lie on the border of the rectangle 0..w by 0..h, by
// the edges they lie on (0 when no listed pair matches).
int BorderPairClass(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w, int32_t h);
// The outline of the quarter ellipse of semi-axes a (x) and b (y) from (0, b) to (a, 0) by the
// midpoint steps, each step a byte pair (x, y) in `out`, ended by (255, 255); returns the
// address of the last byte written. `out` holds 2 (a + b + 2) bytes at the least; both axes
// lie in 0..254.
uint8_t *EllipseQuadrant(int32_t a, int32_t b, uint8_t *out);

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
