// Span masks of the scene renderer: their storage, the reset of every row, and the reader
// that follows a row's links into the overflow pool.
#include "gfx/spanmask.h"

#include <cstring>

SpanMasks g_spanMasks;

const uint8_t *SpanMaskRow(int table, int y) {
    if (table < 0 || table > 3 || y < 0 || y >= SPAN_MASK_ROWS) return nullptr;
    return g_spanMasks.tables[table][y];
}

const uint8_t *SpanMaskBlock(uint32_t index) {
    return index < SPAN_MASK_POOL_BLOCKS ? g_spanMasks.pool[index] : nullptr;
}

void InitSpanTables(void) {
    std::memset(g_spanMasks.tables, 0, sizeof g_spanMasks.tables);
    for (auto &table : g_spanMasks.tables)
        for (auto &row : table) row[1] = SPAN_END;  // high byte of the first start word
    g_spanMasks.poolNext = 0;
}

int SpanRowRead(const uint8_t *row, SpanRange *out, int max) {
    int n = 0;
    SpanRowWalk(
        row,
        [&](uint16_t start, uint16_t end) {
            if (n >= max) return false;
            out[n++] = {start, end};
            return true;
        },
        [](uint32_t) { return true; });
    return n;
}

// The tables are read from the first frame on; zero bytes would mean a covered column 0.
static struct SpanMasksAtLoad {
    SpanMasksAtLoad() { InitSpanTables(); }
} s_spanMasksAtLoad;
