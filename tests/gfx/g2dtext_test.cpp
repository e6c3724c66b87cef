// 2D text and number output: the layout mapping, the number fields (blanks, zeros, minus,
// hexadecimal), the time texts, the text-row gate and its clearing of keep zeros, the window
// origin and the pod view, the slot or blitter choice, and the watch panel's values.
#include <cstdio>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/digits.h"
#include "core/format.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/simdrawbytes.h"

namespace {

// Checks 2D text by putting a recording function in the driver's text slot and comparing what
// arrives there. Number output goes through shared state: a value is first turned into digits, a
// draw call then lays them out in the caller's field, and the result passes the text-row check on
// its way to the slot. The minus flag and the keep-zeros flag last for one draw only, so tests set
// them again before each use. The fixture gives every test the same 800 by 600 layout and restores
// the metrics afterwards.
struct Drawn {
    int x, y, xShift;
    std::string text;  // up to the character limit
};
std::vector<Drawn> g_drawn;

void CaptureText(int x, int y, int xShift, const char *text, const uint8_t *positions) {
    EXPECT_EQ(positions, G2dPositionList);
    // Number fields carry no terminator: the limit ends them.
    size_t n = G2dTextState.charLimit ? strnlen(text, G2dTextState.charLimit) : strlen(text);
    // Copies the characters, because callers often pass a local field that is gone by the time the
    // record is read.
    g_drawn.push_back({x, y, xShift, std::string(text, n)});
}

class G2dTextTest : public ::testing::Test {
protected:
    // Initialised when the fixture is constructed, before SetUp changes the width and height, so
    // TearDown can put the real values back.
    ScreenMetricsRec savedMetrics = ScreenMetrics;
    void SetUp() override {
        g_drawn.clear();
        g_driverVect = g_driverNoopSet;
        g_driverVect.G2dTextDraw = CaptureText;
        // Sends text to the driver slot whatever driver is current; without it the capture could
        // be bypassed.
        G2dTextState.Draw2dViaDriver = 1;
        G2dTextState.textRowTop = 0;
        G2dTextState.textRowBottom = 590;
        G2dTextState.windowOriginX = G2dTextState.windowOriginY = 0;
        G2dTextState.minus = 0;
        G2dTextState.WatchHexMode = 0;
        TextKeepZeros = 0;
        TargetPodMode = 0;
        ScreenMetrics.width = 800;
        ScreenMetrics.height = 600;
        std::memset(NumberTextArea, '0', sizeof NumberTextArea);
    }
    void TearDown() override {
        g_driverVect = DriverVect{};
        ScreenMetrics = savedMetrics;
        TargetPodMode = 0;
    }
    std::string Number(int n, uint32_t value, void (*draw)(int, char *, int, int, const uint8_t *) = G2dNumberDraw) {
        g_drawn.clear();
        NumberToDigits(value);
        char field[16];
        std::memset(field, '#', sizeof field);
        draw(n, field, 0, 10, G2dPositionList);
        return g_drawn.empty() ? "<none>" : g_drawn.back().text;
    }
};

TEST_F(G2dTextTest, LayoutMapsToTheScreen) {
    ScreenMetrics.width = 1024;
    ScreenMetrics.height = 768;
    EXPECT_EQ(G2dScreenXMap(0), 512);
    EXPECT_EQ(G2dScreenYMap(0), 399);
    EXPECT_EQ(G2dScreenXScale(100), 127);
    // 1024 / 800 in 256ths is 327. 100 * 327 / 256 is 127.7 and becomes 127, while -127.7 is
    // rounded down to -128.
    EXPECT_EQ(G2dScreenXScale(-100), -128);  // arithmetic shift
    EXPECT_EQ(G2dScreenYScale(600), 766);  // factor 327
    // The mapped call places layout point 0,0 near the screen centre; the scaled call counts from
    // the top left corner, so 100,100 lands at 127,127.
    G2dTextDrawMapped("m", 0, 0);
    G2dTextDrawScaled("s", 100, 100);
    ASSERT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(g_drawn[0].x, 512);
    EXPECT_EQ(g_drawn[0].y, 399);
    EXPECT_EQ(g_drawn[1].x, 127);
    EXPECT_EQ(g_drawn[1].y, 127);
}

TEST_F(G2dTextTest, NumberFields) {
    // The minus takes the last leading blank, so 42 in five places becomes "  -42". With no blank
    // left, as for 12345 or a zero-filled field, it is dropped.
    struct Case {
        const char *what;
        int n;
        uint32_t value;
        bool zeros;
        uint8_t minus;
        const char *shown;
    } cases[] = {
        {"blanks", 5, 42, false, 0, "   42"},
        {"zeros", 5, 42, true, 0, "00042"},
        {"zero", 5, 0, false, 0, "    0"},
        {"007", 3, 7, false, 0, "  7"},
        {"minus", 5, 42, false, 1, "  -42"},
        {"no room for the minus", 5, 12345, false, 1, "12345"},
        {"no minus with zeros", 5, 42, true, 1, "00042"},
        {"ten digits", 10, 4000000000u, false, 0, "4000000000"},
    };
    for (const Case &c : cases) {
        G2dTextState.minus = c.minus;
        EXPECT_EQ(Number(c.n, c.value, c.zeros ? G2dNumberDrawZeros : G2dNumberDraw), c.shown) << c.what;
        // Both flags must be clear after the draw, or they would change the next number.
        EXPECT_EQ(G2dTextState.minus, 0) << c.what;
        EXPECT_EQ(TextKeepZeros, 0) << c.what;
    }
    // Hexadecimal digits above 9 become letters.
    G2dHexToDigits(0xFF);
    char field[4];
    G2dNumberDraw(4, field, 0, 10, G2dPositionList);
    EXPECT_EQ(g_drawn.back().text, "  FF");
    G2dHexToDigits(0xDEADBEEF);
    // Exactly eight characters with no room for a terminator; the character limit ends the text.
    char wide[8];
    G2dNumberDrawZeros(8, wide, 0, 10, G2dPositionList);
    EXPECT_EQ(g_drawn.back().text, "DEADBEEF");
}

TEST_F(G2dTextTest, RawFieldsKeepTheCallersPrefix) {
    char text[8] = "+0000";
    NumberToDigits(42);
    G2dTextState.minus = 1;
    // The second pointer is one past the last digit. Four digits fill text[1] to text[4], and the
    // limit of five includes the '+' in front of them.
    G2dNumberDrawRaw(text, text + 5, 4, 5, 0, 10, G2dPositionList);
    EXPECT_EQ(g_drawn.back().text, "+ -42");
    // The previous draw changed the field in place and used up the minus, so both are set again.
    snprintf(text, sizeof text, "%s", "+0000");
    G2dTextState.minus = 1;
    NumberToDigits(1234);
    G2dNumberDrawRaw(text, text + 5, 4, 5, 0, 10, G2dPositionList);
    EXPECT_EQ(g_drawn.back().text, "-1234");  // the minus lands on the prefix
    G2dNumberFormatDraw(3, 10, 56, 4);
    EXPECT_EQ(g_drawn.back().text, "  56");
    EXPECT_EQ(std::string(NumberTextArea, 4), "  56");
}

TEST_F(G2dTextTest, TimeTexts) {
    // 36615 tenths are 3661.5 seconds, or 1 hour, 1 minute and 1.5 seconds. Past the limit the
    // whole seconds become zero but the tenth stays. At the limit, 32,767 minutes are 546 hours
    // and 7 minutes, shown as 46:07.
    struct Case {
        int32_t tenths;
        const char *text;
    } cases[] = {
        {36615, "01:01:01.5"},
        {19660215, "00:00:00.5"},  // past 32,767 minutes
        {19660200, "46:07:00.0"},  // 1,966,020 seconds still counts; hours keep two digits
        {0, "00:00:00.0"},
        {-5, "00:00:00.0"},
    };
    for (const Case &c : cases) {
        char out[14];
        std::memset(out, 'x', sizeof out);
        G2dTimeText(c.tenths, out);
        EXPECT_STREQ(out, c.text) << c.tenths;
        // The text takes 10 characters and the rest is zeroed up to 14 bytes, so a caller's buffer
        // must have all 14.
        for (int i = 10; i < 14; ++i) EXPECT_EQ(out[i], 0);
    }
    char d[8];
    // Gives the same digits without separators: two each for hours, minutes and seconds, one for
    // the tenth, then the terminator, which fills all 8 bytes.
    G2dTenthsToDigits(36615, d);
    EXPECT_STREQ(d, "0101015");
}

TEST_F(G2dTextTest, RowsOutsideTheTextRowsAreDropped) {
    G2dTextState.textRowTop = 20;
    G2dTextState.textRowBottom = 100;
    // One row above, one row below and a negative row. A dropped text still uses up both flags, so
    // they cannot leak into the next draw.
    for (int y : {19, 101, -1}) {
        TextKeepZeros = 1;
        G2dTextState.minus = 1;
        G2dTextDrawAt("x", 10, 5, y, G2dPositionList);
        EXPECT_EQ(TextKeepZeros, 0) << y;
        EXPECT_EQ(G2dTextState.minus, 0) << y;
    }
    EXPECT_TRUE(g_drawn.empty());
    // Both limits belong to the allowed rows, so 20 and 100 are drawn.
    G2dTextDrawAt("x", 10, 5, 20, G2dPositionList);
    G2dTextDrawAt("y", 10, 5, 100, G2dPositionList);
    EXPECT_EQ(g_drawn.size(), 2u);
    // Texts take their y as a signed 16-bit value.
    g_drawn.clear();
    G2dTextDrawAt("z", 10, 5, 0x10000 + 50, G2dPositionList);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(g_drawn[0].y, 50);
}

TEST_F(G2dTextTest, WindowTextsFollowThePanUnlessThePodViewIsOn) {
    G2dTextState.windowOriginX = 0x10000 + 7;  // only the low 16 bits count
    G2dTextState.windowOriginY = 30;
    G2dTextDrawInWindow("w", 10, 5, 40, G2dPositionList);
    ASSERT_EQ(g_drawn.size(), 1u);
    // The horizontal origin is handed on as a separate shift, while the vertical one is added to
    // y: 40 + 30 = 70.
    EXPECT_EQ(g_drawn[0].xShift, 7);
    EXPECT_EQ(g_drawn[0].y, 70);
    TargetPodMode = 2;
    G2dTextDrawInWindow("w", 10, 5, 40, G2dPositionList);
    EXPECT_EQ(g_drawn[1].xShift, 0);
    EXPECT_EQ(g_drawn[1].y, 40);
    // The number entry in the window does not look at the pod byte.
    char f[4];
    NumberToDigits(9);
    G2dNumberDrawInWindowBlank(f, f + 3, 3, 3, 0, 40, G2dPositionList);
    EXPECT_EQ(g_drawn[2].xShift, 7);
    EXPECT_EQ(g_drawn[2].text, "  9");
}

TEST_F(G2dTextTest, LimitsAndGeneralEntries) {
    G2dTextDrawLimC(3, "abcdef", 1, 2);
    EXPECT_EQ(g_drawn.back().text, "abc");
    // 0x104 keeps 4 in its low 8 bits, which cuts "hello" to "hell". The last argument is stored
    // as the shadow setting.
    G2dStringDrawC(1, 2, "hello", 0x104, 1);  // the limit is the low 8 bits
    EXPECT_EQ(g_drawn.back().text, "hell");
    EXPECT_EQ(G2dTextState.shadow, 1);
    // The arguments after the position are the value, the digits, the zero fill and the shadow.
    G2dNumberDrawC(1, 2, 7, 3, 1, 0);
    EXPECT_EQ(g_drawn.back().text, "007");
    EXPECT_EQ(G2dTextState.shadow, 0);
    G2dNumberDrawC(1, 2, 7, 3, 0, 0);
    EXPECT_EQ(g_drawn.back().text, "  7");
}

TEST_F(G2dTextTest, SoftwareTargetsBypassTheSlotExceptUnderDirect3D) {
    uint8_t saved = g_driverSwitch.currentDriver;
    G2dTextState.Draw2dViaDriver = 0;
    g_driverSwitch.currentDriver = DRIVER_D3D;
    G2dTextDrawC("d", 0, 10);
    // Direct3D still goes through the slot with the flag off. Under Glide the count stays at 1, as
    // the text does not reach the capture.
    EXPECT_EQ(g_drawn.size(), 1u);
    g_driverSwitch.currentDriver = DRIVER_GLIDE;
    G2dTextDrawC("g", 0, 10);  // to the software blitter, not the slot
    EXPECT_EQ(g_drawn.size(), 1u);
    g_driverSwitch.currentDriver = saved;
    G2dTextState.Draw2dViaDriver = 1;
}

TEST_F(G2dTextTest, WatchPanelValues) {
    int32_t minus42 = -42, big = -12345, hex = 255;
    uint16_t word = 300;
    float f = 1.5f;
    int32_t y = 100, labelX = 10, valueX = 100;
    WatchPanelDef p = {};
    p.digits = 5;
    // The panel holds pointers to its position values, so these locals must outlive the draw
    // calls.
    p.y = &y;
    p.labelX = &labelX;
    p.valueX = &valueX;
    p.valuesPerRow = 1;
    p.valueWidth = 4;
    p.labelLength = 4;
    p.rowCount = 1;
    // Width 2 reads a 16-bit value, kind 'f' a float shown with two decimals, and WATCH_DASH
    // stands in place of an address. -12345 fills all five places, so its minus is lost.
    struct Case {
        intptr_t address;
        int width, digits, kind;
        uint8_t hexMode;
        const char *shown;
    } cases[] = {
        {(intptr_t)&minus42, 4, 5, 0, 0, "  -42"},
        {(intptr_t)&big, 4, 5, 0, 0, "12345"},
        {WATCH_DASH, 4, 8, 0, 0, "       -"},
        {(intptr_t)&hex, 4, 4, 0, 1, "  FF"},
        {(intptr_t)&word, 2, 5, 0, 0, "  300"},
        {(intptr_t)&f, 4, 5, 'f', 0, " 1.50"},
    };
    for (const Case &c : cases) {
        p.valueWidth = c.width;
        p.digits = c.digits;
        p.valueKind = c.kind;
        G2dTextState.WatchHexMode = c.hexMode;
        g_drawn.clear();
        G2dWatchValueDraw(c.address, 50, 60, &p);
        ASSERT_EQ(g_drawn.size(), 1u) << c.shown;
        EXPECT_EQ(g_drawn[0].text, c.shown);
    }
    // A whole panel: the title, a label with a value and an empty column, a dash.
    G2dTextState.WatchHexMode = 0;
    p.valueWidth = 4;
    p.digits = 5;
    p.valueKind = 0;
    p.valuesPerRow = 2;
    p.title = "TITLE";
    p.rowCount = 2;
    // Each row is a label followed by valuesPerRow entries, here three items in all. A 0 as label
    // or value draws nothing, so the two rows give one label, one value and one dash; WATCH_END
    // closes the list.
    const intptr_t rows[] = {(intptr_t) "ROW1", (intptr_t)&hex, 0, 0, WATCH_DASH, 0, WATCH_END};
    p.rows = rows;
    g_drawn.clear();
    G2dWatchPanelDraw(&p);
    ASSERT_EQ(g_drawn.size(), 4u);
    EXPECT_EQ(g_drawn[0].text, "TITLE");
    EXPECT_EQ(g_drawn[1].text, "ROW1");
    EXPECT_EQ(g_drawn[2].text, "  255");
    EXPECT_EQ(g_drawn[2].x, 100);
    EXPECT_EQ(g_drawn[3].text, "    -");
    // The dash belongs to the second row, 11 lines below the first: 100 + 22 + 11 = 133.
    EXPECT_EQ(g_drawn[3].y, 100 + 2 * 11 + 11);
}

}  // namespace
