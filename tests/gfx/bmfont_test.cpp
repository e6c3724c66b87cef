// Bitmap fonts: reading the font files with their size rules and errors, the glyph blitter's
// placement, clipping and shadows, and the sample world's fonts rendered to a golden image.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simglobals.h"
#include "gfx/bmfont.h"
#include "gfx_test_target.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_bmfont.h"

namespace {

// The standard position list: character i at 4i pixels (8i with font C).
std::vector<uint8_t> Positions(void) {
    // Each character takes two bytes, a column of eight pixels and a pixel offset within it.
    // Character 5 gets column 2 and offset 4, so 2 * 8 + 4 = 20 pixels; font C doubles both parts
    // and puts it at 40.
    std::vector<uint8_t> p(2 * BMFONT_MAX_CHARS);
    for (int i = 0; i < BMFONT_MAX_CHARS; ++i) {
        p[2 * i] = (uint8_t)(i / 2);
        p[2 * i + 1] = (uint8_t)(4 * (i % 2));
    }
    return p;
}

// A table whose every glyph is a 4 x `rows` block of ink, except code 'b' (a single pixel at
// the bottom right of the cell).
std::vector<uint8_t> BlockFont(int tableBytes, int rows) {
    std::vector<uint8_t> t((size_t)tableBytes, 0);
    // The 256 two-byte offsets fill bytes 0 to 511, so glyph data can start at 512 at the
    // earliest. Only two glyphs are stored and all codes share them: with 6 rows the block lies at
    // 512 to 517 and the dot at 518 to 523.
    const uint16_t block = 512, dot = (uint16_t)(512 + rows);
    for (int ch = 0; ch < 256; ++ch) {
        uint16_t off = ch == 'b' ? dot : block;
        std::memcpy(&t[2 * ch], &off, 2);
    }
    // The leftmost pixel is the top bit, so 0xF0 inks pixels 0 to 3 of a row and 0x10 below inks
    // pixel 3 alone.
    for (int r = 0; r < rows; ++r) t[block + r] = 0xF0;
    t[dot + rows - 1] = 0x10;
    return t;
}

// Writes straight into the shared font memory, past the file reader and its checks. The table
// given must hold at least the font's tableBytes, since that many bytes are copied whatever its
// own size, and the glyphs stay installed after the test ends.
void FontInstall(int which, const std::vector<uint8_t> &table) {
    BitmapFont f = BitmapFontGet(which);
    std::memcpy(f.table, table.data(), (size_t)f.tableBytes);
}

// A fresh application folder with a "simdata" below it and the log going to its "debug.txt".
class BitmapFontFiles : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = TestTempDir("bmfont");
        mkdir((dir + "/simdata").c_str(), 0755);
        AppPathSet((dir + "/").c_str());
        DebugLogStart((dir + "/").c_str());
        SimExitCode = 0;
    }
    // The application path and exit code are global to the process, so they are put back here;
    // this runs even when a fatal assertion has ended the test early.
    void TearDown() override {
        SimLogSetOutputs(0);
        SimExitCode = 0;
        AppPathSet("");
    }
    // The header is mere filler, and files built this way are still expected to load, so the cases
    // depend on sizes and glyph offsets only. A failed assertion in here leaves this helper, not
    // the calling test.
    void WriteFont(const std::string &name, const std::vector<uint8_t> &table, size_t extra = 0) {
        std::string bytes(BMFONT_HEADER_BYTES, 'H');
        bytes.append(table.begin(), table.end());
        bytes.append(extra, 'X');
        ASSERT_TRUE(TestWriteFile(dir + "/simdata/" + name, bytes));
    }
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
};

// A missing file returns 0, unlike the -1 of a file that is present but refused. Both set the exit
// code to -2 and must leave the table in memory as it was.
TEST_F(BitmapFontFiles, MissingFileIsAReadErrorAndEndsTheRun) {
    std::vector<uint8_t> before(BitmapFonts.c, BitmapFonts.c + BMFONT_C_BYTES);
    EXPECT_EQ(BitmapFontRead("ZR3X07C.DAT", BitmapFontGet(2)), 0);
    EXPECT_EQ(SimExitCode, -2);
    EXPECT_NE(Log().find("FILE READ ERROR: " + dir + "/simdata\\ZR3X07C.DAT"), std::string::npos) << Log();
    EXPECT_EQ(std::memcmp(before.data(), BitmapFonts.c, BMFONT_C_BYTES), 0);
}

TEST_F(BitmapFontFiles, SizeRulesAndGlyphChecks) {
    struct Case {
        const char *what;
        std::vector<uint8_t> table;
        size_t extra;
        int result;
        const char *logText;
    };
    std::vector<uint8_t> good = BlockFont(BMFONT_A_BYTES, 6);
    std::vector<uint8_t> outside = good;
    uint16_t far = BMFONT_A_BYTES - 3;  // its six rows would end past the table
    std::memcpy(&outside[2 * 'Q'], &far, 2);
    // 600 bytes still cover the offsets and both glyphs, which end at 524, so this file is valid
    // though short. The 100 bytes of the next one cannot even hold the 512 bytes of offsets.
    std::vector<uint8_t> shortTable(good.begin(), good.begin() + 600);
    std::vector<uint8_t> tooShort(good.begin(), good.begin() + 100);
    const Case cases[] = {
        {"whole table", good, 0, 1, nullptr},
        {"shorter file", shortTable, 0, 1, nullptr},
        {"one byte too many", good, 1, -1, "FILE TOO BIG: "},
        {"far too big", good, 70000, -1, "FILE TOO BIG: "},
        {"glyph past the end", outside, 0, -1, "ERROR: Bad bitmap font table: "},
        {"no room for the offsets", tooShort, 0, -1, "ERROR: Bad bitmap font table: "},
    };
    for (const Case &c : cases) {
        SimExitCode = 0;
        // The fill makes both outcomes visible: after a good short file the last byte must have
        // become 0, so the unread tail is cleared, and after a refused file the first byte must
        // still be 0x5A.
        std::memset(BitmapFonts.a, 0x5A, BMFONT_A_BYTES);
        WriteFont("ZR3X07A.DAT", c.table, c.extra);
        EXPECT_EQ(BitmapFontRead("ZR3X07A.DAT", BitmapFontGet(0)), c.result) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(SimExitCode, 0) << c.what;
            EXPECT_EQ(std::memcmp(BitmapFonts.a, c.table.data(), c.table.size()), 0) << c.what;
            EXPECT_EQ(BitmapFonts.a[BMFONT_A_BYTES - 1], 0) << c.what;
        } else {
            EXPECT_EQ(SimExitCode, -2) << c.what;
            EXPECT_NE(Log().find(std::string(c.logText) + dir + "/simdata\\ZR3X07A.DAT"), std::string::npos)
                << c.what;
            EXPECT_EQ(BitmapFonts.a[0], 0x5A) << c.what << ": the table was changed";
        }
    }
}

TEST_F(BitmapFontFiles, SampleWorldFontsLoadAndRenderTheGoldenImage) {
    ASSERT_EQ(MkwWriteBitmapFonts(dir + "/"), 0);
    g_displayMode.currentCode = SCREEN_KIND_OTHER;
    LoadBitmapFonts();
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_EQ(Log().find("ERROR"), std::string::npos) << Log();
    // The small-screen kind reads the other screen font file.
    g_displayMode.currentCode = SCREEN_KIND_SMALL;
    // The drawing below uses the tables as this second load leaves them, so the order of the two
    // loads matters to the golden image.
    LoadBitmapFonts();
    EXPECT_EQ(SimExitCode, 0);
    g_displayMode.currentCode = 0;

    TestTarget t(120, 30);
    std::vector<uint8_t> pos = Positions();
    G2dTextState.font = 2;
    g_driverVect.G2dTextDraw(1, 0, 0, "ZR4 Sim 0.9!", pos.data());
    // Font C's 11 rows end at y = 10 and font A's 6 rows fill y = 12 to 17, so the three lines of
    // text do not overlap.
    G2dTextState.font = 0;
    g_driverVect.G2dTextDraw(1, 12, 0, "FLIGHT 1234 abcxyz", pos.data());
    G2dTextState.font = 1;
    g_driverVect.G2dTextDraw(1, 19, 0, "#$%&*+-/<=>?@[]^_{|}~", pos.data());
    std::string picture = t.Picture(7);
    std::string golden = TestReadFile(std::string(ZR4_SOURCE_DIR) + "/tests/gfx/data/bmfont_golden.txt");
    // The actual picture is saved before the comparison so that the path in the failure message
    // exists. A deliberate change to the sample glyphs or to this text needs the golden file
    // renewed as well.
    if (golden != picture) TestWriteFile(dir + "/bmfont_actual.txt", picture);
    EXPECT_EQ(picture, golden) << "actual picture in " << dir << "/bmfont_actual.txt";
    EXPECT_TRUE(t.OutsideUntouched());
}

TEST(BitmapFontTables, EveryPrintableCharacterHasInkAndTheRestIsBlank) {
    struct Cell {
        int width, rows, bytes;
    };
    for (Cell c : {Cell{4, 6, BMFONT_A_BYTES}, Cell{8, 11, BMFONT_C_BYTES}, Cell{7, 7, BMFONT_SMALL_BYTES}}) {
        std::vector<uint8_t> table;
        ASSERT_EQ(MkwBitmapFontTable(c.width, c.rows, c.bytes, table), 0);
        ASSERT_EQ((int)table.size(), c.bytes);
        EXPECT_EQ(BitmapFontTableCheck(table.data(), table.size(), c.rows), 0);
        // Building the table twice must give the same bytes, or the golden image could not stay
        // stable.
        std::vector<uint8_t> again;
        MkwBitmapFontTable(c.width, c.rows, c.bytes, again);
        EXPECT_EQ(table, again);
        // Masks the bits right of the cell: width 4 gives 0x0F, width 7 gives 0x01, and width 8
        // gives 0 because the cell uses the whole byte.
        uint8_t outsideCell = (uint8_t)(0xFF >> c.width);
        std::vector<std::vector<uint8_t>> seen;
        for (int ch = 0; ch < 256; ++ch) {
            uint16_t off;
            std::memcpy(&off, &table[2 * ch], 2);
            std::vector<uint8_t> glyph(table.begin() + off, table.begin() + off + c.rows);
            int ink = 0;
            for (uint8_t row : glyph) {
                // Counts rows that have ink, not pixels; the check below only needs to tell zero
                // from more.
                ink += row != 0;
                EXPECT_EQ(row & outsideCell, 0) << ch;
            }
            bool printable = ch > ' ' && ch <= '~';
            EXPECT_EQ(ink > 0, printable) << "code " << ch << " cell " << c.width;
            if (printable) seen.push_back(glyph);
        }
        // Legible means distinguishable: no two printable characters share a glyph.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "cell " << c.width;
    }
    std::vector<uint8_t> table;
    EXPECT_EQ(MkwBitmapFontTable(5, 5, 3002, table), -1);
}

// Reinstalls the plain block glyphs before each test, since other tests load different ones into
// the same memory. Only fonts 0 and 2 are set up, so tests of this fixture should draw with no
// other.
class GlyphBlitter : public ::testing::Test {
protected:
    std::vector<uint8_t> pos = Positions();
    void SetUp() override {
        FontInstall(0, BlockFont(BMFONT_A_BYTES, 6));
        FontInstall(2, BlockFont(BMFONT_C_BYTES, 11));
    }
};

TEST_F(GlyphBlitter, CellsLeftOfTheScreenAreSkippedAndTheLimitHolds) {
    TestTarget t(64, 12);
    g_driverVect.G2dTextDraw(-6, 0, 0, "aaaa", pos.data());
    // Cells start at -6, -2, 2, 6: the first two are skipped, the other two drawn whole.
    EXPECT_EQ(t.Count(7), 2 * 4 * 6);
    EXPECT_EQ(t.At(2, 0), 7);
    EXPECT_EQ(t.At(9, 5), 7);
    // The cell at -2 would reach pixels 0 and 1, so a blank pixel here shows that a cell starting
    // left of the screen is dropped whole, not clipped.
    EXPECT_EQ(t.At(1, 0), 0);
    TestTarget u(64, 12);
    G2dTextState.charLimit = 3;
    g_driverVect.G2dTextDraw(0, 0, 0, "aaaaaaaa", pos.data());
    EXPECT_EQ(u.Count(7), 3 * 4 * 6);
    // A carriage return ends the text.
    TestTarget v(64, 12);
    g_driverVect.G2dTextDraw(0, 0, 0, "aa\raa", pos.data());
    EXPECT_EQ(v.Count(7), 2 * 4 * 6);
}

TEST_F(GlyphBlitter, FontCCountsColumnsAndOffsetsDouble) {
    TestTarget t(64, 12);
    G2dTextState.font = 2;
    const uint8_t list[] = {1, 2, 0, 0};
    g_driverVect.G2dTextDraw(0, 0, 0, "a", list);
    // Column 1 and offset 2 put the cell at 16 + 4.
    EXPECT_EQ(t.At(20, 0), 7);
    EXPECT_EQ(t.At(23, 10), 7);
    EXPECT_EQ(t.At(19, 0), 0);
    EXPECT_EQ(t.At(24, 0), 0);
    // Positions are doubled but glyph bits are not: the block stays 4 pixels wide, at x = 20 to
    // 23, over 11 rows.
    EXPECT_EQ(t.Count(7), 4 * 11);
}

TEST_F(GlyphBlitter, ShadowAndBackground) {
    TestTarget t(32, 10);
    // The target is filled with 1 because shadows are drawn in index 0 and would not show on an
    // untouched background.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 32; ++x) t.At(x, y) = 1;
    G2dTextState.shadow = 1;
    g_driverVect.G2dTextDraw(0, 0, 0, "b", pos.data());
    // The dot at the cell's bottom right (3, 5) casts its shadow at (4, 6), below the cell.
    EXPECT_EQ(t.At(3, 5), 7);
    EXPECT_EQ(t.At(4, 6), 0);
    EXPECT_EQ(t.Count(7), 1);
    EXPECT_EQ(t.Count(0), 1);
    // Ink wins over the shadow of its neighbour.
    g_driverVect.G2dTextDraw(8, 0, 0, "a", pos.data());
    // This pixel is ink of the block and also lies in the shadow of its pixel (8, 0). The one at
    // (12, 6) is the shadow of the corner (11, 5), outside the ink, so it stays 0.
    EXPECT_EQ(t.At(9, 1), 7);
    EXPECT_EQ(t.At(12, 6), 0);
    // A background fills the cell's other pixels.
    G2dTextState.shadow = 0;
    G2dTextState.backgroundIndex = 4;
    g_driverVect.G2dTextDraw(16, 0, 0, "b", pos.data());
    EXPECT_EQ(t.At(19, 5), 7);
    EXPECT_EQ(t.At(16, 0), 4);
    EXPECT_EQ(t.Count(4), 4 * 6 - 1);
}

TEST_F(GlyphBlitter, GlyphsAtEveryEdgeStayInsideTheTarget) {
    for (int font : {0, 2}) {
        for (int shadowed = 0; shadowed < 2; ++shadowed) {
            TestTarget t(40, 20, 24);
            G2dTextState.font = (uint8_t)font;
            G2dTextState.shadow = (uint8_t)shadowed;
            G2dTextState.backgroundIndex = shadowed ? 0xFF : 3;
            // For a target of 40 by 20 these cover cells wholly outside, cut by an edge and just
            // fitting: a 4-pixel glyph at x = 36 ends on the last column, while y = -12 keeps even
            // font C's 11 rows and their shadow above the top.
            const int xs[] = {-9, -1, 0, 30, 36, 38, 39, 40, 55};
            const int ys[] = {-12, -5, -1, 0, 10, 15, 19, 20, 40};
            for (int x : xs)
                for (int y : ys) g_driverVect.G2dTextDraw(x, y, 0, "ab", pos.data());
            // Guards against an empty pass, as a blitter that drew nothing would also leave the
            // outside untouched.
            EXPECT_GT(t.Count(7), 0);
            EXPECT_TRUE(t.OutsideUntouched()) << "font " << font << " shadow " << shadowed;
        }
    }
}

TEST_F(GlyphBlitter, ScreenTextRoutinesOfTheSoftwareSetOnlyKeepTheShadowByte) {
    TestTarget t(16, 8);
    // The framed call comes first so that the 0 expected after the plain call is a real change and
    // not a value left from before.
    g_driverVect.ScreenTextDrawFramed(0, 0, "a");
    EXPECT_EQ(G2dTextState.shadow, 1);
    g_driverVect.ScreenTextDraw(0, 0, "a");
    EXPECT_EQ(G2dTextState.shadow, 0);
    EXPECT_EQ(t.Count(7), 0);
}

}  // namespace
