// Span masks of the scene renderer. Not built beyond their storage: every row starts empty.
#include "render/spanmask.h"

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
}

// The tables are read from the first frame on; zero bytes would mean a covered column 0.
static struct SpanMasksAtLoad {
    SpanMasksAtLoad() { InitSpanTables(); }
} s_spanMasksAtLoad;
