// 2D polygon lists, the software polygon filler (exact edges, single rows, clipping, masks,
// render modes, textures and depth), span-mask insertion and the hour shade.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/framestate.h"
#include "gfx/g2dpoly.h"
#include "gfx/polydraw.h"
#include "gfx/skyshade.h"
#include "gfx/vertexlists.h"
#include "gfx_test_target.h"

namespace {

// Draws polygons, span masks and the hour shade into a small 8-bit target and compares single
// pixels. A test puts points in the global 2D list, the draw call copies them into the current
// raster list, and the filler writes colour 9, which the fixture looks for. Polygon modes,
// textures, masks and the clip rectangle are also globals, so the fixture resets most of them
// before each test and the others are set up or cleared by hand. The span-mask and hour-shade
// tests need no polygon and set their own globals.
struct PolyFixture : ::testing::Test {
    TestTarget t{40, 30};
    void SetUp() override {
        g_polyDraw = PolyDrawState{};
        g_polyPipe = PolyPipelineState{};
        g_rasterLists.current = &g_rasterLists.lists[0];
        // TestTarget's constructor has already set colour 7, and it runs before SetUp, so the
        // colour the checks look for has to be set here.
        G2dTextState.colourIndex = 9;
    }
    // Replaces the whole 2D list and sets its count. Coordinates are cut to 16 bits unsigned, so
    // 65000 survives but a negative value would wrap to a large one.
    void List(std::initializer_list<std::pair<int, int>> pts) {
        int i = 0;
        for (auto [x, y] : pts) {
            g_g2dPolyList.points[i][0] = (uint16_t)x;
            g_g2dPolyList.points[i][1] = (uint16_t)y;
            ++i;
        }
        g_g2dPolyList.count = (uint16_t)i;
    }
    // Gives a blank target with the driver set, clip rectangle and span tables as new. The
    // constructor points the row table at the temporary's buffer; the move assignment hands that
    // same buffer to t, so the row pointers stay valid. The 2D list and the render mode are kept,
    // so the same polygon can be drawn again without calling List.
    void Reset() {
        t = TestTarget(40, 30);
        G2dTextState.colourIndex = 9;
    }
    // The target's pixels of colour 9 are exactly the given rectangle.
    bool IsRect(int x0, int y0, int x1, int y1) {
        // Both bounds are inclusive, and the comparison fails in both directions: a hole inside
        // the rectangle as well as a stray pixel outside it.
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                if ((t.At(x, y) == 9) != (x >= x0 && x <= x1 && y >= y0 && y <= y1)) return false;
        return true;
    }
};

TEST_F(PolyFixture, RectangleFillsExactlyItsPixelsBothEdgesIncluded) {
    List({{5, 4}, {20, 4}, {20, 12}, {5, 12}});
    G2dPolyListDrawSoft();
    EXPECT_TRUE(IsRect(5, 4, 20, 12)) << t.Picture(9);
    EXPECT_EQ(g_rasterLists.current->count, 4);
    EXPECT_EQ(g_rasterLists.current->v[2].sx, 20);
    // The other winding and another start vertex give the same pixels.
    Reset();
    List({{20, 12}, {20, 4}, {5, 4}, {5, 12}});
    G2dPolyListDrawSoft();
    EXPECT_TRUE(IsRect(5, 4, 20, 12)) << t.Picture(9);
}

TEST_F(PolyFixture, PolygonOnOneRowIsOneSpan) {
    // The three points share y 7 and come in the order 12, 3, 30, so the span has to run from the
    // smallest to the largest x and not from the first point to the last.
    List({{12, 7}, {3, 7}, {30, 7}});
    G2dPolyListDrawSoft();
    EXPECT_TRUE(IsRect(3, 7, 30, 7)) << t.Picture(9);
}

TEST_F(PolyFixture, TriangleRowsFollowItsEdges) {
    List({{10, 2}, {20, 12}, {0, 12}});
    G2dPolyListDrawSoft();
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            // Each side moves one column per row from the tip at 10,2. Row 5 therefore covers
            // columns 7 to 13, and the last row, 12, covers 0 to 20.
            bool in = y >= 2 && y <= 12 && x >= 10 - (y - 2) && x <= 10 + (y - 2);
            ASSERT_EQ(t.At(x, y) == 9, in) << x << "," << y << "\n" << t.Picture(9);
        }
}

TEST_F(PolyFixture, SpansStayInsideTheClipRectangleAndTheTarget) {
    // The fields are in the order left, right, top, bottom, all inclusive, so this keeps columns 4
    // to 30 and rows 3 to 20.
    g_g2dClip = {4, 30, 3, 20};
    List({{0, 0}, {39, 0}, {39, 29}, {0, 29}});
    G2dPolyListDrawSoft();
    EXPECT_TRUE(IsRect(4, 3, 30, 20)) << t.Picture(9);
    // Points far beyond the target write nothing outside it.
    g_g2dClip = {0, 39, 0, 29};
    List({{60000, 0}, {65000, 20000}, {0, 65535}});
    G2dPolyListDrawSoft();
    EXPECT_TRUE(t.OutsideUntouched());
}

TEST_F(PolyFixture, MaskSpansAreLeftUntouchedUnlessTheDiscByteIsSet) {
    // The second index of the table is the screen row, and both ends are masked: columns 8 to 11
    // of row 6 stay free of colour 9.
    MaskSpanInsert(g_spanMasks.tables[SPAN_TABLE_A][6], 8, 11);
    MaskSpanInsert(g_spanMasks.tables[SPAN_TABLE_B][7], 8, 11);
    List({{5, 5}, {15, 5}, {15, 7}, {5, 7}});
    G2dPolyListDrawSoft();
    for (int x = 5; x <= 15; ++x) {
        EXPECT_EQ(t.At(x, 6) == 9, x < 8 || x > 11) << x;
        EXPECT_EQ(t.At(x, 7), 9) << x;  // table B is not in use
    }
    g_spanMasks.spanMode = 0x01;  // table B
    Reset();
    MaskSpanInsert(g_spanMasks.tables[SPAN_TABLE_B][7], 8, 11);
    // Reset has set the span mode back to 0 and emptied the tables, so both the range and the mode
    // must be set after it. The polygon is still the one listed above.
    g_spanMasks.spanMode = 0x01;
    G2dPolyListDrawSoft();
    EXPECT_NE(t.At(9, 7), 9);
    EXPECT_EQ(t.At(9, 6), 9);
    // With this byte set the same draw goes over the masked columns; no Reset is needed because
    // only the masked pixels are still missing.
    g_spanMasks.unmaskedDisc = 1;
    G2dPolyListDrawSoft();
    EXPECT_EQ(t.At(9, 7), 9);
}

TEST_F(PolyFixture, RenderModesWithoutASoftwareRoutineDrawNothing) {
    List({{5, 4}, {20, 4}, {20, 12}, {5, 12}});
    // All modes are drawn into the same target without a Reset, so one check after the loop covers
    // them together.
    for (int mode : {3, 5, 9, 10, -1}) {
        g_polyDraw.renderMode = mode;
        G2dPolyListDrawSoft();
    }
    EXPECT_EQ(t.Count(9), 0);
    // Modes 1 and 2 without a texture fill flat.
    g_polyDraw.renderMode = 1;
    G2dPolyListDrawSoft();
    EXPECT_TRUE(IsRect(5, 4, 20, 12));
}

TEST_F(PolyFixture, TexturedModesMapTexelsAndTestDepth) {
    std::vector<uint8_t> texels(32 * 32);
    // The texel value depends only on the column, from 100 to 131, so a pixel tells directly which
    // u was sampled.
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u) texels[v * 32 + u] = (uint8_t)(100 + u);
    g_polyTextures.main[3] = {32, texels.data()};
    // The render state picks the texture entry, here the one filled above.
    g_polyPipe.renderState = 3;
    g_polyDraw.renderMode = 1;
    // The depth buffer outlives a single draw, so it is cleared here to keep earlier depths from
    // hiding the first quad.
    G2dPolyDepthClear();
    RasterVertexList *l = g_rasterLists.current;
    // Fills the raster list directly and calls the software routine, because the 2D list has no
    // texture coordinates or depth.
    auto quad = [&](int depth, int shadeIndex) {
        const int xs[4] = {0, 31, 31, 0}, ys[4] = {0, 0, 9, 9};
        for (int i = 0; i < 4; ++i) {
            l->v[i] = RasterVertex{};
            l->v[i].sx = xs[i], l->v[i].sy = ys[i];
            // A step of 1 << 17 in u or v is one texel of this 32-texel side, so pixel x shows
            // texel column x: 17 gives 100 + 17 = 117.
            l->v[i].u = xs[i] << 17, l->v[i].v = ys[i] << 17;
            l->v[i].invDepth = depth;
            // The shade index sits in the upper 16 bits, which leaves a 16-bit fraction below it.
            l->v[i].shade = shadeIndex << 16;
        }
        l->count = 4;
        G2dPolyDraw_Vga();
    };
    quad(1000, 0);
    EXPECT_EQ(t.At(0, 0), 100);
    EXPECT_EQ(t.At(17, 5), 117);
    EXPECT_EQ(t.At(31, 9), 131);
    // A farther polygon (smaller inverse depth) is hidden; a nearer one shows.
    g_polyDraw.renderMode = 2;
    quad(500, 5);
    EXPECT_EQ(t.At(17, 5), 117);
    quad(2000, 5);
    EXPECT_EQ(t.At(17, 5), 122);  // texel plus the shade index
    // A side that is not a multiple of 32 skips the polygon.
    g_polyTextures.main[3].size = 20;
    G2dTextState.colourIndex = 9;
    g_polyDraw.renderMode = 0;
    List({{0, 20}, {10, 20}, {10, 25}, {0, 25}});
    G2dPolyListDrawSoft();
    EXPECT_EQ(t.Count(9), 0);
    // The entry points into the local vector and SetUp does not clear the textures, so a later
    // test would otherwise find a dangling pointer.
    g_polyTextures.main[3] = {};
    EXPECT_TRUE(t.OutsideUntouched());
}

// Builds its target by hand because TestTarget holds one byte per pixel. A pitch of 32 bytes for
// 16 columns makes two bytes per pixel, and the filler then takes colour2d instead of colourIndex.
TEST(PolyFill, TwoBytePixelsWriteThe2dColour) {
    std::vector<uint8_t> buf(16 * 2 * 8, 0);
    g_driverVect = DriverVect{};
    VectProcdures_Vga();
    InitSpanTables();
    g_spanMasks.spanMode = g_spanMasks.maskSelect = g_spanMasks.unmaskedDisc = 0;
    G2dTargetSet(buf.data(), 16, 8, 32, 0, 0x80000000u);
    ASSERT_EQ(g_g2dRowTable.bytesPerPixel, 2u);
    G2dTextState.colour2d = 0xF81F;
    g_polyDraw = PolyDrawState{};
    g_polyPipe = PolyPipelineState{};
    g_rasterLists.current = &g_rasterLists.lists[0];
    g_g2dPolyList = {};
    g_g2dPolyList.count = 4;
    uint16_t pts[4][2] = {{2, 1}, {5, 1}, {5, 3}, {2, 3}};
    std::memcpy(g_g2dPolyList.points, pts, sizeof pts);
    G2dPolyListDrawSoft();
    int n = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint16_t p;
            // Rows are 32 bytes apart and pixels 2, and the copy reads the 16-bit value without
            // casting the byte pointer.
            std::memcpy(&p, &buf[(size_t)y * 32 + (size_t)x * 2], 2);
            bool in = x >= 2 && x <= 5 && y >= 1 && y <= 3;
            EXPECT_EQ(p, in ? 0xF81F : 0) << x << "," << y;
            n += in;
        }
    EXPECT_EQ(n, 12);
}

// Lives outside the test because the lambda put in the driver slot must capture nothing to convert
// to a plain function pointer.
int g_drawPolygons;
TEST_F(PolyFixture, ListDrawHandsTheCopiedListToTheDriver) {
    g_drawPolygons = 0;
    g_driverVect.DrawPolygon = [] { return ++g_drawPolygons, 0; };
    List({{1, 2}, {3, 4}, {5, 6}});
    G2dPolyListDraw();
    EXPECT_EQ(g_drawPolygons, 1);
    RasterVertexList *l = g_rasterLists.current;
    EXPECT_EQ(g_polyDraw.rasterList, l->v);
    EXPECT_EQ(l->count, 3);
    uint16_t countWord;
    // The 16-bit word right in front of the first vertex must hold the count, so a reader given
    // only the vertex pointer can find it. A field or padding between the two would break this.
    std::memcpy(&countWord, (const uint8_t *)g_polyDraw.rasterList - 2, 2);
    EXPECT_EQ(countWord, 3);
    EXPECT_EQ(l->v[2].sx, 5);
    EXPECT_EQ(l->v[2].sy, 6);
    // Calls the slot once more for the raster list that is already in place.
    G2dPolyRasterDraw();
    EXPECT_EQ(g_drawPolygons, 2);
    // A count beyond the list is cut to what the raster list holds.
    g_g2dPolyList.count = 1000;
    G2dPolyListDraw();
    EXPECT_EQ(g_rasterLists.current->count, RASTER_LIST_VERTICES);
    // The slot only counts its calls, so no pixel may have been written.
    EXPECT_EQ(t.Count(9), 0);
}

// --- span masks ---------------------------------------------------------------------------

std::vector<std::pair<int, int>> Ranges(const uint8_t *row) {
    SpanRange r[SPAN_ROW_MAX_RANGES];
    int n = SpanRowRead(row, r, SPAN_ROW_MAX_RANGES);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < n; ++i) out.push_back({r[i].start, r[i].end});
    return out;
}

using RangeList = std::vector<std::pair<int, int>>;

TEST(MaskSpans, InsertMergesOverlapsAndTouchesAndKeepsOrder) {
    InitSpanTables();
    uint8_t *row = g_spanMasks.tables[SPAN_TABLE_A][3];
    MaskSpanInsert(row, 10, 20);
    MaskSpanInsert(row, 15, 30);
    EXPECT_EQ(Ranges(row), (RangeList{{10, 30}}));
    MaskSpanInsert(row, 50, 60);
    MaskSpanInsert(row, 40, 42);
    MaskSpanInsert(row, 0, 2);
    EXPECT_EQ(Ranges(row), (RangeList{{0, 2}, {10, 30}, {40, 42}, {50, 60}}));
    // Ends are inclusive, so 31 follows 30 and 39 precedes 40 with no free column between; 10 to
    // 30 and 40 to 42 become one range.
    MaskSpanInsert(row, 31, 39);  // touches both neighbours
    EXPECT_EQ(Ranges(row), (RangeList{{0, 2}, {10, 42}, {50, 60}}));
    MaskSpanInsert(row, 70, 65);  // ends given the other way round
    // Starts inside 0 to 2 and swallows everything up to the swapped 65 to 70, which leaves the
    // single range 0 to 100.
    MaskSpanInsert(row, 1, 100);
    EXPECT_EQ(Ranges(row), (RangeList{{0, 100}}));
}

TEST(MaskSpans, FullRowsContinueInThePoolUntilItIsUsedUp) {
    InitSpanTables();
    // The constructor empties the span tables, so the target has to exist before the ranges are
    // inserted.
    TestTarget t(200, 4);
    uint8_t *row = g_spanMasks.tables[SPAN_TABLE_A][1];
    RangeList expect;
    for (int i = 0; i < 40; ++i) {
        // Two free columns stay between neighbours, as in 0 to 1 and 4 to 5, so none merge and all
        // 40 need their own place.
        MaskSpanInsert(row, i * 4, i * 4 + 1);
        expect.push_back({i * 4, i * 4 + 1});
    }
    EXPECT_EQ(Ranges(row), expect);
    EXPECT_GT(g_spanMasks.poolNext, 0u);
    // The software pixels honour the ranges held in the overflow blocks.
    EXPECT_EQ(PixelPutMasked_Vga(152, 1), 0);
    EXPECT_EQ(PixelPutMasked_Vga(153, 1), 0);
    EXPECT_EQ(PixelPutMasked_Vga(154, 1), 0);
    EXPECT_EQ(t.At(152, 1), 0);
    EXPECT_EQ(t.At(153, 1), 0);
    EXPECT_EQ(t.At(154, 1), 7);
    // Inserting more reuses the row's own blocks.
    uint32_t used = g_spanMasks.poolNext;
    // 0 to 3 joins 0 to 1 and touches 4 to 5, so the row ends up with fewer ranges and needs no
    // new block.
    MaskSpanInsert(row, 0, 3);
    EXPECT_EQ(g_spanMasks.poolNext, used);

    // Without growth, or with the pool used up, a range that needs another block is dropped.
    uint8_t *other = g_spanMasks.tables[SPAN_TABLE_C][2];
    for (int i = 0; i < 16; ++i) MaskSpanInsertNoGrow(other, i * 4, i * 4 + 1);
    // The row already holds its 16 ranges, so this seventeenth is lost without an error.
    MaskSpanInsertNoGrow(other, 100, 101);
    EXPECT_EQ(Ranges(other).size(), 16u);
    MaskSpanInsertNoGrow(other, 2, 3);  // a merge that fits is kept
    EXPECT_EQ(Ranges(other).front(), (std::pair<int, int>{0, 5}));
    EXPECT_EQ(Ranges(other).size(), 15u);
    // Marks every pool block as taken. The merge above left one free place, so 200 to 201 still
    // fits, while 300 to 301 would need a block and is dropped.
    g_spanMasks.poolNext = SPAN_MASK_POOL_BLOCKS;
    MaskSpanInsert(other, 200, 201);
    EXPECT_EQ(Ranges(other).size(), 16u);
    MaskSpanInsert(other, 300, 301);
    EXPECT_EQ(Ranges(other).size(), 16u);
    InitSpanTables();
    EXPECT_EQ(g_spanMasks.poolNext, 0u);
    EXPECT_TRUE(Ranges(row).empty());
}

// --- hour shade ---------------------------------------------------------------------------

TEST(HourShade, LevelByHour) {
    // The hours lie on both sides of each change of level, such as 5 and 6 or 17 and 18. The
    // starting level 1 is not among the results, so a level left unchanged fails.
    struct Case { int hour, level; } cases[] = {
        {0, 3}, {1, 3}, {2, 4}, {3, 4}, {4, 5}, {5, 5}, {6, 7}, {12, 7}, {17, 7},
        {18, 5}, {20, 5}, {21, 4}, {22, 4}, {23, 3},
    };
    for (const Case &c : cases) {
        g_skyShade = {SKY_MODE_HOUR_SHADE, 1, 0};
        ClockHours = (uint16_t)c.hour;
        HourShadeApply();
        EXPECT_EQ(g_skyShade.shadeLevel, c.level) << c.hour;
    }
    ClockHours = 12;
    // Level 0 stays 0 although hour 12 would give 7.
    g_skyShade = {SKY_MODE_HOUR_SHADE, 0, 0};
    HourShadeApply();
    EXPECT_EQ(g_skyShade.shadeLevel, 0);
    g_skyShade = {10, 2, 0};
    HourShadeApply();
    EXPECT_EQ(g_skyShade.shadeLevel, 2);
    // The third field is the hold: while it is 1 the update leaves level 2 alone, and once it is 0
    // the same call sets 7 for hour 12.
    g_skyShade = {SKY_MODE_HOUR_SHADE, 2, 1};
    HourShadeUpdate();
    EXPECT_EQ(g_skyShade.shadeLevel, 2);
    g_skyShade.shadeHold = 0;
    HourShadeUpdate();
    EXPECT_EQ(g_skyShade.shadeLevel, 7);
}

}  // namespace
