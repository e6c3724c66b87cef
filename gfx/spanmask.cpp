// Span masks of the scene renderer: their storage, the reset of every row with the band above
// the 3D view covered, the per-frame row clears, the reader that follows a row's links into the
// overflow pool, and the border classifier and quarter-ellipse outline of the raster family.
#include "gfx/spanmask.h"

#include <algorithm>
#include <cstring>

SpanMasks g_spanMasks;
SpanScreenRec g_spanScreen;

namespace {

void RowEmpty(uint8_t *row) { row[1] = SPAN_END; }  // high byte of the first start word

// The first row of the 3D view: the rows of the band above it, within the tables.
int FirstViewRow(void)
{
    return std::clamp(g_spanScreen.bandHeight + g_spanScreen.viewOffset, 0, (int)SPAN_MASK_ROWS);
}

}  // namespace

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
        for (auto &row : table) RowEmpty(row);
    g_spanMasks.poolNext = 0;
    // The band above the 3D view is covered from the start: one span over the whole width.
    const uint32_t full = (uint32_t)(std::clamp(g_spanScreen.width, 1, 0x10000) - 1) << 16;
    const int band = FirstViewRow();
    for (auto &table : g_spanMasks.tables)
        for (int y = 0; y < band; ++y) {
            std::memcpy(table[y], &full, 4);
            table[y][5] = SPAN_END;
        }
}

void ClearSpanRows(int table) {
    if (table < 0 || table > 3) return;
    const int first = FirstViewRow();
    int n = g_spanScreen.height - first - g_spanScreen.viewOffset;
    n = std::min(std::max(n, (int)SPAN_CLEAR_STEP), SPAN_MASK_ROWS - first);
    for (int y = first; y < first + n; ++y) RowEmpty(g_spanMasks.tables[table][y]);
}

void ClearSpanRowsA(void) {
    ClearSpanRows(SPAN_TABLE_A);
    g_spanMasks.rowPointerA = g_spanMasks.tables[SPAN_TABLE_A][SPAN_ROW_POINTER_ROW] + 4;
}

void ClearSpanRowsB(void) { ClearSpanRows(SPAN_TABLE_B); }

int BorderPairClass(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w, int32_t h) {
    // Both ends on one edge: the edge's two listed orders, or nothing.
    auto along = [](int32_t from, int32_t to, int32_t end, int forward, int backward) {
        if (from == 0 && to == end) return forward;
        if (to == 0 && from == end) return backward;
        return 0;
    };
    if (x0 == 0 && x1 == 0) return along(y0, y1, h, 1, 7);
    if (x0 == w && x1 == w) return along(y0, y1, h, 8, 2);
    if (y0 == 0 && y1 == 0) return along(x0, x1, w, 9, 3);
    if (y0 == h && y1 == h) return along(x0, x1, w, 1, 7);
    if (x0 == 0 && y1 == h) return 1;
    if (x1 == 0 && y0 == h) return 7;
    if (y0 == h && x1 == w) return 2;
    if (y1 == h && x0 == w) return 8;
    if (x0 == w && y1 == 0) return 3;
    if (x1 == w && y0 == 0) return 9;
    if (y0 == 0 && x1 == 0) return 4;
    if (y1 == 0 && x0 == 0) return 10;
    if (x0 == 0 && x1 == w) return 5;
    if (x1 == 0 && x0 == w) return 11;
    if (y0 == 0 && y1 == h) return 6;
    if (y1 == 0 && y0 == h) return 12;
    return 0;
}

uint8_t *EllipseQuadrant(int32_t a, int32_t b, uint8_t *out) {
    // 255 ends the list, so no step may reach it.
    a = std::clamp(a, 0, 254);
    b = std::clamp(b, 0, 254);
    const int64_t a2 = (int64_t)a * a, b2 = (int64_t)b * b;
    int64_t x = 0, y = b;
    auto put = [&] {
        *out++ = (uint8_t)x;
        *out++ = (uint8_t)y;
    };
    put();
    // Region 1, x steps; decision values four times the midpoint's. A flat ellipse's test would
    // still pass at x = a, so the region also ends there.
    int64_t d = 4 * b * (b - a2) + a2;
    while (y > 0 && x < a && 2 * a2 * (y + 1) > 2 * b2 * (x + 2)) {
        if (d >= 0) {
            d += 4 * a2 * (2 - 2 * y);
            --y;
        }
        d += 4 * b2 * (2 * x + 3);
        ++x;
        put();
    }
    // Region 2, y steps down to 0.
    d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    while (y > 0) {
        if (d <= 0 && x < a) {
            d += 4 * b2 * (2 * x + 2);
            ++x;
        }
        d += 4 * a2 * (3 - 2 * y);
        --y;
        put();
    }
    *out++ = 255;
    *out = 255;
    return out;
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
