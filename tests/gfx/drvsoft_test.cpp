// Software raster routines: the pixel family's bounds, masked lines and their runs, the disc,
// the deferred pixels and the present step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "gfx/g2dimage.h"
#include "gfx/imgformat.h"
#include "gfx/softtex.h"
#include "gfx/texslot.h"
#include "gfx_test_target.h"

namespace {

// Writes one row of a mask table: each span is two 16-bit columns, first and last, both masked.
// The spans {2, 5} and {10, 10} take bytes 0 to 7. The end mark goes into byte 9, where the high
// byte of a next start would be, so it has to follow the last span directly.
void MaskRowSet(int table, int y, std::vector<std::pair<int, int>> spans) {
    uint8_t *row = g_spanMasks.tables[table][y];
    int off = 0;
    for (auto [a, b] : spans) {
        uint16_t s = (uint16_t)a, e = (uint16_t)b;
        std::memcpy(row + off, &s, 2);
        std::memcpy(row + off + 2, &e, 2);
        off += 4;
    }
    row[off] = 0;
    row[off + 1] = SPAN_END;
}

TEST(SoftPixels, PixelPutRefusesRowsOutsideAndCountsThem) {
    TestTarget t(32, 16);
    uint32_t errors = DebugInternalErrors();
    EXPECT_NE(PixelPut_Vga(3, -1), 0);
    EXPECT_NE(PixelPut_Vga(3, 16), 0);
    EXPECT_EQ(DebugInternalErrors(), errors + 2);
    // x is bounded too: nothing lands in the row's tail or the next row.
    EXPECT_NE(PixelPut_Vga(32, 2), 0);
    EXPECT_NE(PixelPut_Vga(-1, 2), 0);
    // The corner pixel is the only one accepted, so a count of exactly 1 also proves that the four
    // refused calls drew nothing.
    EXPECT_EQ(PixelPut_Vga(31, 15), 0);
    EXPECT_EQ(t.Count(7), 1);
    EXPECT_TRUE(t.OutsideUntouched());
}

TEST(SoftPixels, BigPixelAtTheLastRowDrawsOnePairAndStepsY) {
    TestTarget t(32, 16);
    // The row is passed by pointer because the routine moves it on by one. In row 15 of 16 the
    // lower pair has no room, yet y still becomes 16, so a caller stepping down the screen keeps
    // its count.
    int y = 15;
    g_driverVect.PixelPutBig(4, &y);
    EXPECT_EQ(y, 16);
    EXPECT_EQ(t.At(4, 15), 7);
    EXPECT_EQ(t.At(5, 15), 7);
    EXPECT_EQ(t.Count(7), 2);
    // Away from the edge the full 2 x 2 block is drawn, which adds four pixels to the two from the
    // last row.
    y = 3;
    g_driverVect.PixelPutBig(4, &y);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(t.Count(7), 6);
    // At the right edge only the pixel itself is drawn.
    EXPECT_EQ(PixelPutWide_Vga(31, 8), 0);
    EXPECT_EQ(t.At(31, 8), 7);
    EXPECT_TRUE(t.OutsideUntouched());
}

TEST(SoftPixels, CheckedPixelsFollowTheScreenSize) {
    struct Case {
        uint8_t mode;
        int (*put)(int, int *);
        int pixels, yAfter;
    };
    // In mode 0x37 the plain, wide and big routines draw 1, 2 and 4 pixels, and only the big one
    // moves y. In mode 1 all three draw the 2 x 2 block and step y from 5 to 6.
    const Case cases[] = {
        {0x37, PixelPutChecked_Vga, 1, 5},     {1, PixelPutChecked_Vga, 4, 6},
        {0x37, PixelPutWideChecked_Vga, 2, 5}, {1, PixelPutWideChecked_Vga, 4, 6},
        {0x37, PixelPutBigChecked_Vga, 4, 6},  {1, PixelPutBigChecked_Vga, 4, 6},
    };
    for (const Case &c : cases) {
        TestTarget t(16, 16);
        g_displayMode.current = c.mode;
        int y = 5;
        c.put(3, &y);
        EXPECT_EQ(t.Count(7), c.pixels) << (int)c.mode;
        EXPECT_EQ(y, c.yAfter) << (int)c.mode;
    }
    g_displayMode.current = 0;
}

TEST(SoftPixels, EdgesOfEveryPixelRoutineStayInside) {
    TestTarget t(20, 10);
    const int xs[] = {-3, -1, 0, 18, 19, 20, 25};
    const int ys[] = {-6, -1, 0, 9, 10, 12};
    for (int x : xs)
        for (int y : ys) {
            // Several routines write through their pointers, so they work on copies. The row copy
            // is set back before each further use, otherwise the next routine would start one row
            // lower than the table says.
            int yy = y, xx = x;
            PixelPut_Vga(x, y);
            PixelPutNoMaxY_Vga(x, y);
            PixelPutWide_Vga(x, y);
            PixelPutBig_Vga(x, &yy);
            yy = y;
            PixelPutMasked_Vga(x, y);
            PixelPutMaskedWide_Vga(x, y);
            PixelPutMaskedBig_Vga(x, &yy);
            yy = y;
            PixelPutWindow_Vga(&xx, &yy);
            PixelPutIndex(9, x, y);
            PixelGet_Vga(x, y);
        }
    // Return values are ignored in the sweep. What counts is that no combination, from well
    // outside to the last column 19 and row 9, writes beyond the target.
    EXPECT_TRUE(t.OutsideUntouched());
}

TEST(SoftPixels, WindowPixelAddsTheOriginAndFailsOutside) {
    TestTarget t(32, 16);
    G2dTextState.windowOriginX = 5;
    G2dTextState.windowOriginY = 2;
    int x = 1, y = 1;
    EXPECT_EQ(g_driverVect.PixelPutWindow(&x, &y), 0);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(t.At(6, 3), 7);
    // With the origin at 5, 2 this becomes column 35 of a target 32 wide. The next pair becomes
    // row 15, which exists in the target but is already refused by the window routine.
    x = 30, y = 1;
    EXPECT_NE(g_driverVect.PixelPutWindow(&x, &y), 0);
    x = 0, y = 13;  // the bottom bound itself is refused
    EXPECT_NE(g_driverVect.PixelPutWindow(&x, &y), 0);
}

TEST(SoftPixels, MaskedPixelsHonourSpansAndDefer) {
    TestTarget t(32, 16);
    MaskRowSet(SPAN_TABLE_A, 4, {{2, 5}, {10, 10}});
    MaskRowSet(SPAN_TABLE_B, 4, {{20, 21}});
    for (int x : {1, 2, 5, 6, 10, 11, 20}) g_driverVect.PixelPutClip(x, 4);
    // A picture row is 32 characters and a line break, so row 4 starts at 4 * 33. Columns 2, 5, 6
    // and 10, 11 show that both ends of a span are masked; column 20 is drawn because table B is
    // not selected yet.
    EXPECT_EQ(t.Picture(7).substr(4 * 33, 32), ".#....#....#........#...........");
    // Selecting table B reverses the outcome: 21 is now masked, while 3, inside a span of table A,
    // is drawn.
    g_spanMasks.maskSelect = 1;
    g_driverVect.PixelPutClip(21, 4);
    g_driverVect.PixelPutClip(3, 4);
    EXPECT_EQ(t.At(21, 4), 0);
    EXPECT_EQ(t.At(3, 4), 7);
    // Deferred: nothing drawn until the flush, and a full list drops the rest.
    g_spanMasks.maskSelect = 0;
    g_spanMasks.spanMode = 1;
    // Ten pixels more than the list can hold. Columns stop at 29, so even the second pixel of a
    // wide one stays inside the 32 columns.
    for (int i = 0; i < SOFT_DEFERRED_PIXELS + 10; ++i) g_driverVect.PixelPutClipWide(i % 30, 8 + (i / 30) % 8);
    EXPECT_EQ(t.At(0, 8), 0);
    EXPECT_EQ(g_softRaster.deferredCount, SOFT_DEFERRED_PIXELS);
    PixelFrameFlush();
    EXPECT_EQ(t.At(0, 8), 7);
    EXPECT_EQ(t.At(1, 8), 7);
    EXPECT_EQ(g_softRaster.deferredCount, 0);
    EXPECT_TRUE(t.OutsideUntouched());
}

TEST(SoftLines, LinesAreTheSameInBothDirections) {
    struct Case {
        int x, y, x2, y2;
    };
    const Case cases[] = {
        {10, 10, 0, 20}, {0, 0, 20, 7}, {3, 17, 29, 2}, {5, 5, 5, 15}, {0, 9, 31, 9}, {7, 3, 7, 3}, {2, 1, 13, 12},
    };
    for (const Case &c : cases) {
        TestTarget a(32, 24);
        g_driverVect.G2dLineDraw(c.x, c.y, c.x2, c.y2);
        // Kept as a string, because the second target takes over as the drawing surface for the
        // reversed line.
        std::string forward = a.Picture(7);
        TestTarget b(32, 24);
        g_driverVect.G2dLineDraw(c.x2, c.y2, c.x, c.y);
        EXPECT_EQ(b.Picture(7), forward) << c.x << "," << c.y << " " << c.x2 << "," << c.y2;
        // A line has one pixel for each step of its longer axis plus the starting one: (10, 10) to
        // (0, 20) gives 11, and the single point (7, 3) gives 1.
        int pixels = std::max(std::abs(c.x2 - c.x), std::abs(c.y2 - c.y)) + 1;
        EXPECT_EQ(b.Count(7), pixels);
        EXPECT_EQ(b.At(c.x, c.y), 7);
        EXPECT_EQ(b.At(c.x2, c.y2), 7);
    }
}

TEST(SoftLines, MaskedRangeSplitsTheLineIntoTwoRuns) {
    TestTarget t(32, 16);
    MaskRowSet(SPAN_TABLE_A, 6, {{8, 12}});
    // A pixel in another colour under the mask, which must still be there after the flush.
    t.At(10, 6) = 3;
    // While this is set, lines are stored as runs and not drawn. The mask 8 to 12 leaves the runs
    // 0 to 7 and 13 to 31, which is 8 + 19 = 27 pixels, the 32 - 5 expected after the flush.
    g_softRaster.lineSuppress = 1;
    g_driverVect.G2dLineDraw(0, 6, 31, 6);
    EXPECT_EQ(g_softRaster.runCount, 2);
    EXPECT_EQ(t.Count(7), 0);  // kept for the frame flush
    LineFrameFlush();
    EXPECT_EQ(g_softRaster.lineSuppress, 0);
    EXPECT_EQ(g_softRaster.runCount, 0);
    EXPECT_EQ(t.Count(7), 32 - 5);
    EXPECT_EQ(t.At(10, 6), 3);
    for (int x = 8; x <= 12; ++x) EXPECT_NE(t.At(x, 6), 7) << x;
}

TEST(SoftLines, LinesBeyondTheTargetAreClipped) {
    TestTarget t(40, 30);
    g_driverVect.G2dLineDraw(-100, -50, 500, 300);
    g_driverVect.G2dLineDraw(-20, 29, 70, 29);
    g_driverVect.G2dLineDraw(39, -40, 39, 90);
    // The ends are 60000 apart on both axes, so a product of the two differences would not fit a
    // signed 32-bit integer.
    g_driverVect.G2dLineDraw(-30000, -30000, 30000, 30000);
    EXPECT_GT(t.Count(7), 0);
    EXPECT_TRUE(t.OutsideUntouched());
    // A full run list drops further runs; nothing is lost from what fits.
    g_softRaster.lineSuppress = 1;
    for (int i = 0; i < SOFT_LINE_RUNS + 5; ++i) g_driverVect.G2dLineDraw(0, i % 30, 5, i % 30);
    EXPECT_EQ(g_softRaster.runCount, SOFT_LINE_RUNS);
    LineFrameFlush();
}

struct SpanRec {
    int x, y, length;
};
std::vector<SpanRec> g_spans;
// Takes the place of the driver's span routine and only stores what it is given, so clip
// rectangles far larger than the 8 x 8 target can be used. The list grows with each disc and has
// to be cleared before the next one.
void RecordSpan(int x, int y, int length) { g_spans.push_back({x, y, length}); }

TEST(SoftDisc, RadiusIsCappedAndRowsStayInsideTheClip) {
    TestTarget t(8, 8);
    g_driverVect.DepthSpanCount = RecordSpan;
    g_g2dClip = {0, 1199, 0, 1199};
    g_spans.clear();
    DiscSpans(600, 600, 300);
    std::vector<SpanRec> capped = g_spans;
    g_spans.clear();
    DiscSpans(600, 600, 255);
    ASSERT_EQ(capped.size(), g_spans.size());
    // A radius of 300 is cut to 255, and 2 * 255 + 1 gives 511 rows with one span each. Index 255
    // is then the centre row, and 0 and 510 are the outermost ones.
    EXPECT_EQ(capped.size(), 511u);
    for (size_t i = 0; i < capped.size(); ++i) {
        EXPECT_EQ(capped[i].x, g_spans[i].x);
        EXPECT_EQ(capped[i].length, g_spans[i].length);
    }
    // The widest row is the centre row, 2r + 1 wide; the disc is symmetric.
    EXPECT_EQ(capped[255].length, 511);
    EXPECT_EQ(capped[0].length, capped[510].length);
    // Near a corner every span lies in the clip.
    g_g2dClip = {10, 99, 20, 79};
    g_spans.clear();
    // Even at the capped radius the disc would reach column 12 - 255 = -243, so spans have to be
    // cut at the left and top, and rows below 79 dropped.
    DiscSpans(12, 22, 300);
    ASSERT_FALSE(g_spans.empty());
    for (const SpanRec &s : g_spans) {
        EXPECT_GE(s.x, 10);
        EXPECT_LE(s.x + s.length - 1, 99);
        EXPECT_GE(s.y, 20);
        EXPECT_LE(s.y, 79);
    }
    EXPECT_TRUE(t.OutsideUntouched());
}

TEST(SoftDisc, MaskedPartsOfARowAreLeftOut) {
    TestTarget t(8, 8);
    g_driverVect.DepthSpanCount = RecordSpan;
    g_g2dClip = {0, 199, 0, 199};
    MaskRowSet(SPAN_TABLE_A, 50, {{48, 52}});
    g_spans.clear();
    DiscSpans(50, 50, 10);
    int onRow = 0;
    for (const SpanRec &s : g_spans)
        if (s.y == 50) {
            ++onRow;
            EXPECT_TRUE(s.x + s.length - 1 < 48 || s.x > 52);
        }
    // The centre row runs from 40 to 60; masking 48 to 52 leaves 40 to 47 and 53 to 60. With
    // unmaskedDisc set below, all 21 rows come as one span again.
    EXPECT_EQ(onRow, 2);
    g_spanMasks.unmaskedDisc = 1;
    g_spans.clear();
    DiscSpans(50, 50, 10);
    EXPECT_EQ(g_spans.size(), 21u);
}

std::string g_calls;
void CallSwap(void) { g_calls += "S"; }
void CallFront(void) { g_calls += "F"; }
void CallBack(void) { g_calls += "B"; }
void CallCombine(void) { g_calls += "C"; }

TEST(SoftPresent, FrozenFrameKeyPressedTwice) {
    TestTarget t(8, 8);
    g_driverVect.BufferSwap = CallSwap;
    g_driverVect.RenderBufferFront = CallFront;
    g_driverVect.RenderBufferBack = CallBack;
    g_driverVect.CombineReset = CallCombine;
    g_softRaster.frozenFrame = g_softRaster.frozenFrameLast = 0;
    DisplayHold = 0;
    SimPaused = 0;
    std::string frames;
    const uint8_t key[] = {0, 1, 1, 1, 0, 0};
    for (uint8_t frozen : key) {
        g_calls.clear();
        g_softRaster.frozenFrame = frozen;
        PresentFrame();
        frames += g_calls + "|";
    }
    // The second frame swaps, then draws to the front buffer and resets the combine state; while
    // the key stays on nothing is presented; on release the back buffer is restored before the
    // swap. The test sets only frozenFrame, so PresentFrame itself has to carry it over into
    // frozenFrameLast.
    EXPECT_EQ(frames, "S|SFC|||BS|S|");
    DisplayHold = 0;
    SimPaused = 0;
}

// The menus, prompts and end screens are drawn while the flow holds the simulation: a paused
// frame is presented as any other, the frozen-frame steps included; the display hold only swaps.
TEST(SoftPresent, PausedFramesArePresented) {
    TestTarget t(8, 8);
    g_driverVect.BufferSwap = CallSwap;
    g_driverVect.RenderBufferFront = CallFront;
    g_driverVect.RenderBufferBack = CallBack;
    g_driverVect.CombineReset = CallCombine;
    struct Case {
        int8_t paused;
        uint8_t hold;
        uint8_t frozen, frozenLast;
        const char *calls;
    } cases[] = {
        {1, 0, 0, 0, "S"},  {-1, 0, 0, 0, "S"}, {1, 0, 1, 0, "SFC"}, {-1, 0, 0, 1, "BS"},
        {1, 0, 1, 1, ""},   {1, 1, 0, 0, "S"},  {-1, 1, 1, 0, "S"},  {0, 1, 0, 1, "S"},
    };
    for (const Case &c : cases) {
        g_calls.clear();
        SimPaused = c.paused;
        DisplayHold = c.hold;
        g_softRaster.frozenFrame = c.frozen;
        // Set for every case because PresentFrame changes it. The rows with hold 1 expect a single
        // swap whatever the two frozen flags say.
        g_softRaster.frozenFrameLast = c.frozenLast;
        PresentFrame();
        EXPECT_EQ(g_calls, c.calls) << int(c.paused) << " " << int(c.hold) << " " << int(c.frozen) << int(c.frozenLast);
    }
    DisplayHold = 0;
    SimPaused = 0;
    g_softRaster.frozenFrame = g_softRaster.frozenFrameLast = 0;
}

}  // namespace

namespace {

TEST(SoftTextures, TheObjectsTexturesAreKeptOneByteAPixelBehindTheirRecords) {
    const DriverVect saved = g_driverVect;
    VectProcdures_Vga();
    // An 8-bit image with padded rows: its pixels copied row by row into a packed buffer.
    std::vector<uint8_t> indices(6 * 4, 0xEE);
    // Pixels count from 0 to 15 with two padding bytes of 0xEE after each row of four. Copying the
    // block in one piece would put 0xEE at index 4, where the packed copy must hold 4.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) indices[(size_t)y * 6 + x] = (uint8_t)(y * 4 + x);
    G2dBitmap eight{4, 4, 6, IMG_PAL_8, 0, indices.data(), 0, 0};
    ASSERT_EQ(g_driverVect.RegisterTexture(TEXLIB_OBJECTS, 30, 0, &eight, nullptr), 0);
    const SoftwareTextureRecord *r = SoftwareTextureRecordOf(TEXLIB_OBJECTS, 30);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, 4);
    EXPECT_EQ(r->rowLength, 4);
    ASSERT_NE(r->pixels, indices.data());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r->pixels[i], i);
    // A display texture in RGB 565: a blank byte a pixel of its size, for the pages' indices.
    std::vector<uint8_t> words(128 * 128 * 2, 0x7F);
    G2dBitmap display{128, 128, 256, IMG_RGB_565, 0, words.data(), 0, 0};
    ASSERT_EQ(g_driverVect.RegisterTexture(TEXLIB_OBJECTS, 201, 0, &display, nullptr), 0);
    r = SoftwareTextureRecordOf(TEXLIB_OBJECTS, 201);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, 128);
    EXPECT_EQ(r->rowLength, 128);
    // The source bytes are all 0x7F, so 16384 zeros show that the buffer was made blank and not
    // filled from the image.
    EXPECT_EQ(std::count(r->pixels, r->pixels + 128 * 128, 0), 128 * 128);
    // No record for an image that is not square or lies in another library; one without
    // pixels is refused.
    G2dBitmap wide{8, 4, 8, IMG_PAL_8, 0, indices.data(), 0, 0}, none{4, 4, 4, IMG_PAL_8, 0, nullptr, 0, 0};
    // An image that is not square is accepted with 0 and merely gets no record, unlike the one
    // without pixels, which returns an error. Callers cannot take a return of 0 as proof that a
    // record exists.
    EXPECT_EQ(g_driverVect.RegisterTexture(TEXLIB_OBJECTS, 31, 0, &wide, nullptr), 0);
    EXPECT_NE(g_driverVect.RegisterTexture(TEXLIB_OBJECTS, 32, 0, &none, nullptr), 0);
    EXPECT_EQ(g_driverVect.RegisterTexture(0, 30, 0, &eight, nullptr), 0);
    EXPECT_EQ(SoftwareTextureRecordOf(TEXLIB_OBJECTS, 31), nullptr);
    EXPECT_EQ(SoftwareTextureRecordOf(TEXLIB_OBJECTS, 32), nullptr);
    EXPECT_EQ(SoftwareTextureRecordOf(0, 30), nullptr);
    // Freeing a texture drops its record.
    EXPECT_EQ(g_driverVect.FreeTexture(TEXLIB_OBJECTS, 30), 0);
    EXPECT_EQ(g_driverVect.FreeTexture(TEXLIB_OBJECTS, 201), 0);
    EXPECT_EQ(SoftwareTextureRecordOf(TEXLIB_OBJECTS, 30), nullptr);
    EXPECT_EQ(SoftwareTextureRecordOf(TEXLIB_OBJECTS, 201), nullptr);
    g_driverVect = saved;
}

}  // namespace
