// Span tables: the band above the 3D view covered after the set-up, the row clears (from the
// first row of the view, never past the tables' last row), table A's row pointer, the border
// classifier and the quarter-ellipse outline.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/g2dpoly.h"
#include "gfx/spanmask.h"

namespace {

struct SpanTables : ::testing::Test {
    SpanScreenRec saved = g_spanScreen;
    void TearDown() override
    {
        g_spanScreen = saved;
        InitSpanTables();
    }
    static int Ranges(int table, int y, SpanRange *out = nullptr)
    {
        SpanRange r[SPAN_ROW_MAX_RANGES];
        int n = SpanRowRead(SpanMaskRow(table, y), r, SPAN_ROW_MAX_RANGES);
        if (out && n > 0) *out = r[0];
        return n;
    }
};

TEST_F(SpanTables, TheBandAboveTheViewStartsCoveredAndTheViewEmpty)
{
    // 640 x 480 with a 40-row letterbox band and the 3D window 20 rows below it.
    g_spanScreen = {640, 480, 40, 20};
    InitSpanTables();
    for (int t = 0; t < 4; ++t) {
        SpanRange r{};
        for (int y : {0, 59}) {
            ASSERT_EQ(Ranges(t, y, &r), 1) << t << " " << y;
            EXPECT_EQ(r.start, 0);
            EXPECT_EQ(r.end, 639);
        }
        EXPECT_EQ(Ranges(t, 60), 0) << t;  // the first row of the 3D view
        EXPECT_EQ(Ranges(t, SPAN_MASK_ROWS - 1), 0) << t;
    }
    // No band: every row empty, as before any mode was set.
    g_spanScreen = {640, 480, 0, 0};
    InitSpanTables();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(Ranges(t, 0), 0);
    // A band taller than the tables stops at their last row.
    g_spanScreen = {320, 200, SPAN_MASK_ROWS + 50, 10};
    InitSpanTables();
    EXPECT_EQ(Ranges(SPAN_TABLE_D, SPAN_MASK_ROWS - 1), 1);
}

TEST_F(SpanTables, ClearsStartAtTheViewAndStayInsideTheTables)
{
    struct Case {
        SpanScreenRec screen;
        int firstCleared, lastCleared;  // -1: none
    } cases[] = {
        {{640, 480, 40, 20}, 60, 459},                         // to height - offset
        {{640, 62, 40, 20}, 60, 75},                           // at least 16 rows
        {{640, 1200, 0, 0}, 0, SPAN_MASK_ROWS - 1},            // the whole table
        {{640, 4000, 1190, 0}, 1190, SPAN_MASK_ROWS - 1},      // at least 16 but not past the end
        {{640, 4000, SPAN_MASK_ROWS + 9, 0}, -1, -1},          // the view below the tables
    };
    for (const Case &c : cases) {
        g_spanScreen = {640, 480, 0, 0};
        InitSpanTables();
        for (int t : {SPAN_TABLE_A, SPAN_TABLE_B})
            for (int y = 0; y < SPAN_MASK_ROWS; ++y) MaskSpanInsert(g_spanMasks.tables[t][y], 5, 9);
        g_spanScreen = c.screen;
        ClearSpanRowsB();
        for (int y = 0; y < SPAN_MASK_ROWS; ++y) {
            const bool cleared = c.firstCleared >= 0 && y >= c.firstCleared && y <= c.lastCleared;
            ASSERT_EQ(Ranges(SPAN_TABLE_B, y), cleared ? 0 : 1) << c.screen.height << " row " << y;
            ASSERT_EQ(Ranges(SPAN_TABLE_A, y), 1) << "table A untouched, row " << y;
        }
    }
    // Table A's clear sets its row pointer to the second entry of row 600, inside table A.
    g_spanScreen = {640, 480, 0, 0};
    g_spanMasks.rowPointerA = nullptr;
    ClearSpanRowsA();
    EXPECT_EQ(Ranges(SPAN_TABLE_A, 0), 0);
    const uint8_t *a = &g_spanMasks.tables[SPAN_TABLE_A][0][0];
    EXPECT_EQ(g_spanMasks.rowPointerA, a + 600 * SPAN_MASK_ROW_BYTES + 4);
    EXPECT_LT(g_spanMasks.rowPointerA, a + sizeof g_spanMasks.tables[SPAN_TABLE_A]);
    ClearSpanRows(4);  // no such table: nothing happens
    ClearSpanRows(-1);
}

TEST(BorderPairClass, EdgePairsAndTheOrderedTests)
{
    constexpr int W = 100, H = 80;
    struct Case {
        int x0, y0, x1, y1, code;
    } cases[] = {
        // Both ends on one edge, in its two orders.
        {0, 0, 0, H, 1}, {0, H, 0, 0, 7}, {W, 0, W, H, 8}, {W, H, W, 0, 2},
        {0, 0, W, 0, 9}, {W, 0, 0, 0, 3}, {0, H, W, H, 1}, {W, H, 0, H, 7},
        // One edge, neither listed order.
        {0, 10, 0, 20, 0}, {30, 0, 40, 0, 0},
        // Two edges, first match in order.
        {0, 30, 50, H, 1}, {50, H, 0, 30, 7}, {20, H, W, 30, 2}, {W, 30, 20, H, 8},
        {W, 30, 20, 0, 3}, {20, 0, W, 30, 9}, {40, 0, 0, 30, 4}, {0, 30, 40, 0, 10},
        {0, 30, W, 40, 5}, {W, 40, 0, 30, 11}, {40, 0, 50, H, 6}, {50, H, 40, 0, 12},
        // The corners (W, 0) and (0, H): the fourth ordered test (y1 = H, x0 = W) matches.
        {W, 0, 0, H, 8},
        // Inside points.
        {10, 10, 20, 20, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BorderPairClass(c.x0, c.y0, c.x1, c.y1, W, H), c.code)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
}

TEST(EllipseQuadrant, StepsFromTheTopToTheSideAndEndsTheList)
{
    uint8_t out[16];
    uint8_t *last = EllipseQuadrant(1, 1, out);
    ASSERT_EQ(last, out + 5);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0, 1, 1, 0, 255, 255}));
    // Larger axes: from (0, b) to (a, 0), never beyond a (a flat ellipse's first region would
    // step past it), each step moving one unit in x or y or both, every
    // point on or near the ellipse.
    for (auto [a, b] : {std::pair{10, 4}, std::pair{3, 12}, std::pair{254, 254}, std::pair{0, 5}}) {
        std::vector<uint8_t> buf(2 * (a + b + 2) + 2, 0xAA);
        uint8_t *end = EllipseQuadrant(a, b, buf.data());
        const int pairs = (int)(end - buf.data() + 1) / 2 - 1;
        ASSERT_LE(end, &buf[2 * (a + b + 2) - 1]) << a << " " << b;
        EXPECT_EQ(end[0], 255);
        EXPECT_EQ(end[-1], 255);
        EXPECT_EQ(buf[0], 0);
        EXPECT_EQ(buf[1], b);
        EXPECT_EQ(buf[2 * pairs - 2], a) << a << " " << b;
        EXPECT_EQ(buf[2 * pairs - 1], 0);
        for (int i = 1; i < pairs; ++i) {
            const int dx = buf[2 * i] - buf[2 * i - 2], dy = buf[2 * i + 1] - buf[2 * i - 1];
            EXPECT_TRUE(dx >= 0 && dx <= 1 && dy <= 0 && dy >= -1 && (dx || dy)) << a << " " << b << " step " << i;
            if (a > 0 && b > 0) {
                const double x = buf[2 * i], y = buf[2 * i + 1];
                EXPECT_NEAR(x * x / (a * a) + y * y / (b * b), 1.0, 0.35) << a << " " << b << " step " << i;
            }
        }
    }
}

}  // namespace
