// Span masks of the scene renderer: their storage, the reset of every row, and the reader
// that follows a row's links into the overflow pool.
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
    g_spanMasks.poolNext = 0;
}

int SpanRowRead(const uint8_t *row, SpanRange *out, int max) {
    const uint8_t *block = row;
    int blockBytes = SPAN_MASK_ROW_BYTES, n = 0;
    for (int hops = 0; block && hops <= SPAN_MASK_POOL_BLOCKS; ++hops) {
        const uint8_t *next = nullptr;
        for (int off = 0; off + 4 <= blockBytes; off += 4) {
            uint16_t start, end;
            std::memcpy(&start, block + off, 2);
            uint8_t high = start >> 8;
            if (high == SPAN_END) return n;
            if (high == SPAN_LINK) {
                if (off + 8 > blockBytes) return n;
                uint32_t index;
                std::memcpy(&index, block + off + 4, 4);
                next = SpanMaskBlock(index);
                break;
            }
            if (n >= max) return n;
            std::memcpy(&end, block + off + 2, 2);
            out[n++] = {start, end};
        }
        block = next;
        blockBytes = SPAN_MASK_BLOCK_BYTES;
    }
    return n;
}

// The tables are read from the first frame on; zero bytes would mean a covered column 0.
static struct SpanMasksAtLoad {
    SpanMasksAtLoad() { InitSpanTables(); }
} s_spanMasksAtLoad;
