// Texture fonts: the loader's length rule, byte sum and texture coordinates, the glyph quads
// handed to the driver (alignment, leading zeros, slant, shadow, characters without glyphs),
// the named colours, and the font data check against the sums built from the sample world.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/format.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/imgformat.h"
#include "gfx/polydraw.h"
#include "gfx/texslot.h"
#include "gfx/tfdfont.h"
#include "gfx/vertexlists.h"
#include "tests/gfx/d3d_fixture.h"
#include "tests/gfx/tfd_sheets_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_tfdfont.h"

namespace {

// Most tests here replace the driver's polygon call with a function that copies each glyph quad
// into a list, so positions, texture coordinates and colours can be checked as numbers. The
// fixture writes a synthetic font file, loads it through the real loader and supplies slot records
// that give the sheet size. Font state, slot arrays and the driver table are globals, so each
// fixture sets them up and clears them again. The last test draws through the Direct3D driver
// instead and compares the resulting pixels with a stored text picture.
struct Quad {
    float x[4], y[4], u[4], v[4];
    int tex;
    float red;
};
// The driver entry is a plain function pointer without a context argument, so the captured quads
// have to be global. Tests that draw several strings clear the list between them.
std::vector<Quad> g_quads;

// Vertex i starts at SCREEN_VTX_FIRST + i * SCREEN_VTX_STRIDE, and `off` picks the field in it.
// The copy avoids reading a float through a byte pointer.
float Field(const uint8_t *p, int i, int off) {
    float f;
    std::memcpy(&f, p + SCREEN_VTX_FIRST + i * SCREEN_VTX_STRIDE + off, 4);
    return f;
}

// The values are copied during the call because the text code sets floatPolygon back to null once
// it has drawn. A quad without a flat colour records -1 as its red, which no real colour gives.
int CaptureDraw(void) {
    const uint8_t *p = static_cast<const uint8_t *>(g_polyDraw.floatPolygon);
    if (!p) return 0;
    Quad q = {};
    for (int i = 0; i < 4; ++i) {
        q.x[i] = Field(p, i, SCREEN_VTX_SX);
        q.y[i] = Field(p, i, SCREEN_VTX_SY);
        q.u[i] = Field(p, i, SCREEN_VTX_U);
        q.v[i] = Field(p, i, SCREEN_VTX_V);
    }
    q.tex = g_polyDraw.textureNumberPlusOne - 1;
    q.red = g_polyDraw.flatColour ? g_polyDraw.flatColour[0] : -1.0f;
    g_quads.push_back(q);
    return 0;
}

// The effects library's slot array, with the sheets' slots of the test fonts (ids 40, 41).
TexSlot g_slots[64];
// The loader turns pixel positions into texture coordinates with these sizes, so they must be set
// before a font is loaded. The count is 63 because it names the last id of the 64 records.
void SheetSlotsSet(int w, int h) {
    for (TexSlot &t : g_slots) t = TexSlot{};
    g_slots[40].width = g_slots[41].width = w;
    g_slots[40].height = g_slots[41].height = h;
    TexSlotArrays[TFD_EFFECTS_LIBRARY] = {g_slots, 63};
}

// Writes the lowest byte first, as the font file stores its numbers. The four bytes must already
// exist in the vector.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

// A font of glyphs '0' .. '9' and 'A' .. 'Z' (firstChar '0'), each 10 pixels wide, one row
// of 20 a sheet row; 'Z' names a sheet the font does not have.
std::vector<uint8_t> TestFontBytes(int height = 20, int rowPitch = 20) {
    // The header starts with height, row pitch, first character, glyph count and sheet count, four
    // bytes each. Glyph records start at byte 36 and take 32 bytes, beginning with sheet, row, x
    // and width. 'A' is glyph 17, so it lies in row 0 at x 170.
    std::vector<uint8_t> b(TFD_FILE_BYTES, 0);
    Put32(b, 0, (uint32_t)height);
    Put32(b, 4, (uint32_t)rowPitch);
    Put32(b, 8, '0');
    // The count is 90 - 48 + 1 = 43, which includes the characters between '9' and 'A'.
    Put32(b, 12, 'Z' - '0' + 1);
    Put32(b, 16, 1);
    for (int i = 0; i <= 'Z' - '0'; ++i) {
        size_t r = 36 + 32 * (size_t)i;
        Put32(b, r + 0, i == 'Z' - '0' ? 3 : 0);
        Put32(b, r + 4, (uint32_t)(i / 20));
        Put32(b, r + 8, (uint32_t)(10 * (i % 20)));
        Put32(b, r + 12, 10);
    }
    return b;
}

class TfdFontTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = TestTempDir("tfdfont");
        g_driverVect = DriverVect{};
        g_driverVect.DrawPolygon = CaptureDraw;
        SheetSlotsSet(256, 256);
        g_quads.clear();
        g_g2dClip = {0, 640, 0, 480};
        TextKeepZeros = 0;
        FontStateReset();
    }
    void TearDown() override {
        FontSelect(nullptr);
        // FontSelect(nullptr) is refused and keeps the old font, so the pointer has to be cleared
        // directly. Tests free their font before this runs.
        FontState.font = nullptr;
        g_driverVect = DriverVect{};
        TexSlotArrays[TFD_EFFECTS_LIBRARY] = {nullptr, 0};
    }
    std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) {
        std::string path = dir + "/" + name;
        TestWriteFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    // Every load rewrites the same file and gives 40 as the first sheet's texture id, matching the
    // slots that SheetSlotsSet fills. The caller frees the result.
    TfdFont *Load(const std::vector<uint8_t> &bytes, int32_t *sum = nullptr) {
        int32_t s = 0;
        return FontLoadTfd(Write("T.TFD", bytes).c_str(), 40, sum ? sum : &s);
    }
};

TEST_F(TfdFontTest, OnlyAFileOfTheExactLengthLoads) {
    for (size_t size : {(size_t)TFD_FILE_BYTES - 1, (size_t)TFD_FILE_BYTES + 1, (size_t)0}) {
        std::vector<uint8_t> b = TestFontBytes();
        // Cutting gives one byte too few or none, and growing appends a 7, so a sum taken before
        // the length check would show.
        b.resize(size, 7);
        int32_t sum = 12345;
        EXPECT_EQ(Load(b, &sum), nullptr) << size;
        EXPECT_EQ(sum, 12345) << "no sum for a refused file of " << size;
    }
    int32_t sum = 0;
    EXPECT_EQ(FontLoadTfd(nullptr, 13, &sum), nullptr);
    EXPECT_EQ(FontLoadTfd((dir + "/none.tfd").c_str(), 13, &sum), nullptr);

    std::vector<uint8_t> b = TestFontBytes();
    b[5000] = 0xFF;  // adds -1 as a signed byte
    TfdFont *f = Load(b, &sum);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sum, ByteSum(b.data(), (int32_t)b.size()));
    EXPECT_EQ(f->sheetTexture[0], 40);
    EXPECT_EQ(FontFree(f), 0);
    EXPECT_EQ(FontFree(nullptr), -1);
}

TEST_F(TfdFontTest, TextureCoordinatesFollowTheFirstSheetsSize) {
    TfdFont *f = Load(TestFontBytes(26, 26));
    ASSERT_NE(f, nullptr);
    // Glyph 21 is one full row of 20 plus one, so u runs from 10 to 20 and v from 1 x 26 to 2 x
    // 26, each divided by the sheet's 256.
    const TfdGlyph &g = f->glyphs[21];  // row 1, x 10
    EXPECT_FLOAT_EQ(g.u0, 10.0f / 256);
    EXPECT_FLOAT_EQ(g.u1, 20.0f / 256);
    EXPECT_FLOAT_EQ(g.v0, 26.0f / 256);
    EXPECT_FLOAT_EQ(g.v1, 52.0f / 256);
    FontFree(f);

    std::vector<uint8_t> b = TestFontBytes(26, 26);
    Put32(b, 36 + 4, 3);  // glyph 0 in row 3
    f = Load(b);
    ASSERT_NE(f, nullptr);
    // Row 3 starts at 3 x 26 = 78 and ends one glyph height lower, at 104.
    EXPECT_FLOAT_EQ(f->glyphs[0].v0, 78.0f / 256);
    EXPECT_FLOAT_EQ(f->glyphs[0].v1, 104.0f / 256);
    FontFree(f);

    // A sheet slot of no width leaves empty coordinates rather than dividing by 0.
    SheetSlotsSet(0, 256);
    f = Load(TestFontBytes());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->glyphs[5].u1, 0.0f);
    EXPECT_EQ(f->glyphs[5].v1, 0.0f);
    FontFree(f);
    TexSlotArrays[TFD_EFFECTS_LIBRARY] = {nullptr, 0};  // no slot array at all
    f = Load(TestFontBytes());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->glyphs[5].u1, 0.0f);
    FontFree(f);
}

TEST_F(TfdFontTest, MeasuringAndDrawingNeedAFont) {
    EXPECT_EQ(FontDrawString(0, 0, "12"), -1);
    EXPECT_EQ(FontStringWidth("12"), -1);
    EXPECT_EQ(FontHeightScaledBy(1, 1), 0);
    TfdFont *f = Load(TestFontBytes());
    FontSelect(f);
    // A null font is refused and the earlier selection stays, as the next line checks.
    EXPECT_EQ(FontSelect(nullptr), -1);
    EXPECT_EQ(FontState.font, f);
    EXPECT_EQ(FontDrawString(0, 0, ""), -1);
    EXPECT_EQ(FontStringWidth(""), -1);
    FontSetScale(1.5f, 2.0f);
    // Three glyphs of 10 pixels at a horizontal scale of 1.5 give 45.
    EXPECT_EQ(FontStringWidth("123"), 45);
    EXPECT_EQ(FontCharWidth('5'), 15);
    EXPECT_EQ(FontHeightScaledBy(2.0f, 0.5f), 20);
    // Neither measuring nor the refused empty string may reach the driver.
    EXPECT_TRUE(g_quads.empty());
    FontFree(f);
}

TEST_F(TfdFontTest, AlignmentMovesTheStart) {
    TfdFont *f = Load(TestFontBytes());
    FontSelect(f);
    struct Case {
        void (*align)(void);
        float start;
    } cases[] = {{FontAlignLeft, 320}, {FontAlignCenter, 270}, {FontAlignRight, 220}};
    for (const Case &c : cases) {
        g_quads.clear();
        c.align();
        ASSERT_EQ(FontDrawString(320, 10, "ABCDEFGHIJ"), 0);  // 100 pixels wide
        ASSERT_EQ(g_quads.size(), 10u);
        EXPECT_FLOAT_EQ(g_quads[0].x[0], c.start);
        // Corners run clockwise from the top left: 0 and 1 are the top edge, 2 and 3 the bottom.
        EXPECT_FLOAT_EQ(g_quads[9].x[1], c.start + 100);
        EXPECT_FLOAT_EQ(g_quads[0].y[0], 10);
        EXPECT_FLOAT_EQ(g_quads[0].y[2], 30);
    }
    EXPECT_EQ(g_polyDraw.renderMode, 6);
    EXPECT_EQ(g_polyDraw.textureLibrary, TFD_EFFECTS_LIBRARY);
    // The pointer must not outlive the draw call that set it.
    EXPECT_EQ(g_polyDraw.floatPolygon, nullptr);
    FontFree(f);
}

TEST_F(TfdFontTest, LeadingZerosAreSkippedUnlessKept) {
    TfdFont *f = Load(TestFontBytes());
    FontSelect(f);
    FontDrawString(100, 0, "007");
    ASSERT_EQ(g_quads.size(), 1u);
    // Skipped zeros still take their width, so the 7 stands at 100 + 2 x 10 and numbers of
    // differing length stay aligned.
    EXPECT_FLOAT_EQ(g_quads[0].x[0], 120);  // the third position
    EXPECT_FLOAT_EQ(g_quads[0].u[0], 70.0f / 256);

    g_quads.clear();
    FontDrawString(100, 0, "0");
    // A zero that ends the string is drawn, otherwise the value 0 would show nothing.
    EXPECT_EQ(g_quads.size(), 1u);
    g_quads.clear();
    FontDrawString(100, 0, "A0");
    // After a character other than zero, a zero no longer counts as leading.
    EXPECT_EQ(g_quads.size(), 2u);

    g_quads.clear();
    TextKeepZeros = 1;
    FontDrawString(100, 0, "007");
    EXPECT_EQ(g_quads.size(), 3u);
    FontFree(f);
}

TEST_F(TfdFontTest, CharactersWithoutAGlyphAreSkipped) {
    TfdFont *f = Load(TestFontBytes());
    FontSelect(f);
    // ' ' lies below firstChar, 'a' past the glyph count, 'Z' names sheet 3 of a 1-sheet font.
    FontDrawString(0, 0, " 1aZ2");
    ASSERT_EQ(g_quads.size(), 2u);
    EXPECT_FLOAT_EQ(g_quads[0].x[0], 0);
    // Characters without a glyph take no width, unlike skipped zeros, so the 2 follows directly
    // after the 1.
    EXPECT_FLOAT_EQ(g_quads[1].x[0], 10);
    EXPECT_EQ(FontStringWidth(" 1aZ2"), 20);
    FontFree(f);
}

TEST_F(TfdFontTest, AnExtremeFirstCharacterMatchesNoGlyph) {
    // The character minus the file's first character must not overflow 32 bits.
    for (uint32_t first : {0x80000000u, 0x7FFFFFFFu}) {
        std::vector<uint8_t> b = TestFontBytes();
        Put32(b, 8, first);
        TfdFont *f = Load(b);
        ASSERT_NE(f, nullptr);
        FontSelect(f);
        EXPECT_EQ(FontCharWidth('1'), 0);
        EXPECT_EQ(FontStringWidth("1A"), 0);
        FontDrawString(0, 0, "1A");
        EXPECT_TRUE(g_quads.empty());
        FontFree(f);
    }
}

// With a slant, the top edge moves right by glyph height times slant while the bottom stays. A
// glyph that would cross the clip edge is left out whole rather than cut.
TEST_F(TfdFontTest, SlantShiftsTheTopAndClipsWholeGlyphs) {
    TfdFont *f = Load(TestFontBytes());
    FontSelect(f);
    FontSetSlant(0.25f);
    FontDrawString(100, 50, "1");
    ASSERT_EQ(g_quads.size(), 1u);
    EXPECT_FLOAT_EQ(g_quads[0].x[0], 105);  // top left moved by 20 x 0.25
    EXPECT_FLOAT_EQ(g_quads[0].x[1], 115);
    EXPECT_FLOAT_EQ(g_quads[0].x[2], 110);
    EXPECT_FLOAT_EQ(g_quads[0].x[3], 100);
    g_quads.clear();
    // The second glyph's slanted top would pass the right edge.
    FontDrawString(620, 50, "12");
    // The first glyph's top ends at 620 + 10 + 5 = 635, inside the clip edge of 640. The second's
    // would end at 645.
    EXPECT_EQ(g_quads.size(), 1u);
    FontFree(f);
}

TEST_F(TfdFontTest, ShadowIsDrawnFirstInItsColour) {
    TfdFont *f = Load(TestFontBytes());
    FontSelect(f);
    FontSetShadow(1);
    FontSetShadowOffset(3, 4);
    FontSetShadowRgba(0x80FF0000u);
    FontSetColor565(0xF800);
    FontDrawString(10, 10, "1");
    ASSERT_EQ(g_quads.size(), 2u);
    // The shadow is the same glyph moved by the offset: 10 + 3 across and 10 + 4 down.
    EXPECT_FLOAT_EQ(g_quads[0].x[0], 13);
    EXPECT_FLOAT_EQ(g_quads[0].y[0], 14);
    // Red is the highest byte of the shadow colour, here 0x80 = 128.
    EXPECT_FLOAT_EQ(g_quads[0].red, 128.0f / 255);
    EXPECT_FLOAT_EQ(g_quads[1].x[0], 10);
    // The 5-bit red of 0xF800 is 31, widened by 8 to 248, so full red comes out slightly below 1.
    EXPECT_FLOAT_EQ(g_quads[1].red, 31 * 8.0f / 255);
    // The shadow colour's lowest byte is 0, yet the text's alpha must still be 1 after the draw.
    EXPECT_EQ(FontState.alpha, 1.0f);
    FontFree(f);
}

TEST_F(TfdFontTest, StateScaleRoundsTheShadowOffset) {
    // Scaling works on the record passed in, so a copy keeps the global state unchanged.
    FontStateRec s = FontState;
    s.shadowDx = 2, s.shadowDy = 3;
    FontStateScale(&s, 1.25f, 0.5f);
    EXPECT_FLOAT_EQ(s.scaleX, 1.25f);
    // Rounding halves upwards would give 3 here, so this row tells the two rules apart.
    EXPECT_EQ(s.shadowDx, 2);  // 2.5 to even
    EXPECT_EQ(s.shadowDy, 2);  // 1.5 to even
}

TEST_F(TfdFontTest, StylesSelectTheirFontScaleAndShadow) {
    ScreenMetricsRec saved = ScreenMetrics;
    ScreenMetrics.width = 1024;
    ScreenMetrics.height = 768;
    FontScalesUpdate();
    FontScalesUpdate2();
    // The presets are scaled from an 800 x 600 screen: 1024 / 800 and 768 / 600 are both 1.28.
    EXPECT_FLOAT_EQ(FontScalePresets.hudX, 0.42f * 1.28f);
    EXPECT_FLOAT_EQ(FontScalePresets.hudWideY, 0.49f * 1.28f);
    EXPECT_FLOAT_EQ(FontScalePresets.screenX, 0.58f * 1.28f);
    // Only the metrics go back. The presets keep the values for 1024 x 768, so the later checks
    // compare with the presets themselves.
    ScreenMetrics = saved;
    TfdFont first = {}, hud = {};
    FontFirst = &first;
    FontHud = &hud;
    // A slant left over from earlier drawing must be reset by choosing a style.
    FontSetSlant(0.5f);
    FontStyleHud();
    EXPECT_EQ(FontState.font, &hud);
    EXPECT_EQ(FontState.slant, 0.0f);
    EXPECT_EQ(FontState.shadow, 1);
    EXPECT_EQ(FontState.shadowDx, 1);
    EXPECT_EQ(FontState.shadowDy, 0);
    EXPECT_FLOAT_EQ(FontState.shadowGreen, 0.4f);
    FontStyleFlight();
    EXPECT_EQ(FontState.shadowDx, 0);
    EXPECT_EQ(FontState.shadowDy, 1);
    FontStyleScreen();
    EXPECT_EQ(FontState.font, &first);
    EXPECT_EQ(FontState.shadow, 0);
    EXPECT_FLOAT_EQ(FontState.scaleY, FontScalePresets.screenY);
    FontStyleOverlay();
    EXPECT_EQ(FontState.shadow, 1);
    EXPECT_FLOAT_EQ(FontState.scaleX, FontScalePresets.overlayX);
    // The HUD's saved style: its colour becomes the 2D colour and the drawing colour.
    FontSetColor565(0x07E0);
    FontStyleHudSave();
    EXPECT_EQ(FontSavedState.font, &hud);
    EXPECT_EQ(G2dTextState.colour2d, 0x07E0u);
    // The drawing colour now points into the saved state, so later changes to that record change
    // what is drawn.
    EXPECT_EQ(FontDrawColour, &FontSavedState.red);
    FontSavedStateReset();
    EXPECT_EQ(FontSavedState.font, nullptr);
    EXPECT_EQ(FontSavedState.alignment, 0);
    EXPECT_EQ(FontSavedState.shadowDx, 1);
    // Both fonts are locals of this test, so the globals must drop them before it returns.
    FontFirst = FontHud = nullptr;
    FontState.font = nullptr;
}

TEST(NamedColors, PackForTheScreenFormat) {
    struct Case {
        int32_t format;
        uint32_t yellow, white;
    } cases[] = {
        {-1, 0xFE85, 0xFFFF},
        {IMG_RGB_565, 0xFE85, 0xFFFF},
        {IMG_ARGB_1555, 0x7F45, 0x7FFF},
        {IMG_RGB_888, 0xFFD228, 0xFFFFFF},
        {IMG_ARGB_8888, 0xFFFFD228, 0xFFFFFFFF},
    };
    int32_t saved = ScreenPixelFormat;
    for (const Case &c : cases) {
        ScreenPixelFormat = c.format;
        NamedColorsInit();
        EXPECT_EQ(NamedColors.ColorYellow, c.yellow) << c.format;
        EXPECT_EQ(NamedColors.ColorWhite, c.white) << c.format;
        // Only the format with 8 alpha bits gets an opaque alpha, so black is not 0 there.
        EXPECT_EQ(NamedColors.ColorBlack, c.format == IMG_ARGB_8888 ? 0xFF000000u : 0u) << c.format;
    }
    ScreenPixelFormat = saved;
}

}  // namespace

// ---- Both sample fonts drawn through the Direct3D driver --------------------------------------

namespace {

class TfdFontD3dTest : public TfdSheetsTest {
protected:
    // The green channel of a region as characters by brightness.
    std::string Picture(int x0, int y0, int w, int h) {
        std::string s;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                // The pixel is in 5-6-5 form, so green ranges from 0 to 63. Both text colours used
                // below have full green, so this channel alone shows the glyph shapes.
                int g = (Pixel(x, y) >> 5) & 0x3F;
                s += g < 6 ? ' ' : g < 20 ? '.' : g < 40 ? '+' : '#';
            }
            s += "\n";
        }
        return s;
    }
};

TEST_F(TfdFontD3dTest, EachFontDrawsItsGoldenPicture) {
    const std::vector<MkwTfdFontData> &fonts = MkwTfdFonts();
    std::string path0 = dir + "ARIALC26.TFD", path1 = dir + "HUDFONT1.TFD";
    TestWriteFile(path0, std::string(fonts[0].tfd.begin(), fonts[0].tfd.end()));
    TestWriteFile(path1, std::string(fonts[1].tfd.begin(), fonts[1].tfd.end()));
    int32_t sum = 0;
    // The ids must match the order in which the base fixture registered the sheets: the first
    // font's start at 13, the second's at 15.
    TfdFont *first = FontLoadTfd(path0.c_str(), 13, &sum);
    TfdFont *hud = FontLoadTfd(path1.c_str(), 15, &sum);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(hud, nullptr);
    ClearBack(0);
    FontStateReset();
    TextKeepZeros = 1;
    FontSelect(first);
    FontSetColor565(0xFFFF);
    EXPECT_EQ(FontDrawString(2, 2, "Flight 0123 Wgj"), 0);
    FontSelect(hud);
    FontSetColor565(0x07E0);
    EXPECT_EQ(FontDrawString(2, 30, "ALT 12500"), 0);
    TextKeepZeros = 0;
    std::string pic = "font ARIALC26.TFD\n" + Picture(0, 0, 180, 30) + "font HUDFONT1.TFD\n" + Picture(0, 30, 180, 22);
    std::string golden = std::string(ZR4_SOURCE_DIR) + "/tests/gfx/data/tfdfont_golden.txt";
    // A value starting with 1 rewrites the golden file from the current output, and such a run
    // compares nothing.
    if (getenv("ZR4_UPDATE_GOLDEN") && getenv("ZR4_UPDATE_GOLDEN")[0] == '1')
        ASSERT_TRUE(TestWriteFile(golden, pic));
    else
        EXPECT_EQ(pic, TestReadFile(golden));
    FontFree(first);
    FontFree(hud);
}

}  // namespace
