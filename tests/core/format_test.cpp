// Text, number, colour and palette helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "core/debuglog.h"
#include "core/digits.h"
#include "core/format.h"
#include "tests/support/test_support.h"

// Checks helpers that build text in caller-supplied buffers, pack colours, reorder palettes and
// read a palette from the end of a PCX file. Buffers are often filled with a marker character
// first, so the tests see what was left alone as well as what was written. Several helpers return
// the end of their text for the next append, and bad widths or cut text show up as a rise in the
// DebugInternalErrors counter. FormatDecimal and FormatInt also leave results in the globals
// BcdValue and TextKeepZeros.
TEST(Format, AppendAndReplaceExtensionStayInsideTheBuffer)
{
    char buf[16] = "sim";
    char *end = StrAppend(buf, sizeof buf, "data\\");
    // The returned pointer is the new terminator: 3 + 5 characters, so buf + 8.
    EXPECT_EQ(end, buf + 8);
    EXPECT_STREQ(buf, "simdata\\");
    uint32_t traps = DebugInternalErrors();
    end = StrAppend(buf, sizeof buf, "VERYLONGNAME.DAT");  // cut to fit, counted
    // 16 bytes hold 15 characters and the terminator, so only 7 of the added name fit after the
    // first 8.
    EXPECT_EQ(end, buf + 15);
    EXPECT_STREQ(buf, "simdata\\VERYLON");
    EXPECT_EQ(DebugInternalErrors(), traps + 1);

    struct Case {
        const char *name, *ext, *want;
    } cases[] = {
        {"missions\\m1.ovr", ".sup", "missions\\m1.sup"},
        {"noext", ".sup", "noext.sup"},
        {"dir.v2\\file", ".sup", "dir.sup"},  // a dot in the folder counts when the file has none
        {".hidden", ".x", ".x"},               // the first character counts too
        {"a.b.c", ".d", "a.b.d"},
    };
    for (const Case &c : cases) {
        char name[32];
        snprintf(name, sizeof name, "%s", c.name);
        char *e = ReplaceExtension(name, sizeof name, c.ext);
        EXPECT_STREQ(name, c.want);
        EXPECT_EQ(e, name + strlen(c.want));
    }
    char small[8] = "abc.ovr";
    // "abc" and the terminator leave room for 4 characters of the extension.
    ReplaceExtension(small, sizeof small, ".longer");
    EXPECT_STREQ(small, "abc.lon");
}

TEST(Format, HexDigits)
{
    struct Case {
        uint32_t value;
        int digits, keep;
        const char *want;
    } cases[] = {
        {0x1A2B, 4, 0, "1A2B"}, {0xAB, 4, 0, "AB"},           {0, 4, 0, "0"},
        {0xAB, 4, 1, "00AB"},   {0, 4, 1, "0000"},            {0x12345678, 8, 0, "12345678"},
        {0xFFFFFFFF, 2, 0, "FF"}, {0xABCDEF, 1, 1, "F"},
    };
    for (const Case &c : cases) {
        char out[16];
        memset(out, '#', sizeof out);
        char *end = FormatHex(out, c.value, c.digits, c.keep);
        // Without keep, leading zeros go but the last digit stays, so 0 still prints "0". Digits
        // above the requested count are lost: 0xABCDEF with one digit gives "F".
        EXPECT_EQ(std::string(out, end - out), c.want);
        // FormatHex adds no terminator, so its text must be measured by the returned pointer.
        // FormatHexSpace below does end its text.
        EXPECT_EQ(*end, '#');
        end = FormatHexSpace(out, c.value, c.digits, c.keep);
        EXPECT_EQ(std::string(out), std::string(c.want) + " ");
        EXPECT_EQ(end, out + strlen(c.want) + 1);
    }
    char out[4] = "##";
    uint32_t traps = DebugInternalErrors();
    // Digit counts of 0 and 9 are refused: nothing is written, the start is returned and a trap is
    // counted.
    EXPECT_EQ(FormatHex(out, 1, 0, 0), out);
    EXPECT_EQ(FormatHex(out, 1, 9, 0), out);
    EXPECT_STREQ(out, "##");
    EXPECT_EQ(DebugInternalErrors(), traps + 2);
}

TEST(Format, HexRightAligned)
{
    char out[24];
    memset(out, '#', sizeof out);
    // The field begins one character after the pointer passed in: width 4 fills out[1] to out[4]
    // and leaves out[0] and out[5] alone.
    FormatHexRight(out, 0x2A, 4, 0);
    EXPECT_EQ(std::string(out, 6), "#  2A#");
    memset(out, '#', sizeof out);
    FormatHexRight(out, 0x2A, 4, 1);
    EXPECT_EQ(std::string(out, 6), "#002A#");
    memset(out, '#', sizeof out);
    FormatHexRight(out, 0, 3, 0);
    EXPECT_EQ(std::string(out, 5), "#  0#");
    memset(out, '#', sizeof out);
    FormatHexRight(out, 0xDEADBEEF, 10, 1);  // beyond the eighth digit: "0"
    EXPECT_EQ(std::string(out, 12), "#00DEADBEEF#");
    memset(out, '#', sizeof out);
    uint32_t traps = DebugInternalErrors();
    FormatHexRight(out, 1, 21, 0);
    EXPECT_EQ(out[1], '#');
    EXPECT_EQ(DebugInternalErrors(), traps + 1);
}

TEST(Format, DecimalThroughPackedDecimal)
{
    char out[16];
    EXPECT_EQ(FormatDecimal(out, 1234, 6, 1), out + 6);
    EXPECT_STREQ(out, "001234");
    // The packed form stays behind in the global after the call.
    EXPECT_EQ(BcdValue, 0x1234u);
    EXPECT_EQ(FormatDecimal(out, 1234, 6, 0), out + 4);
    EXPECT_STREQ(out, "1234");
    FormatDecimal(out, 0, 3, 0);
    EXPECT_STREQ(out, "0");
    // Too few places keep the low digits, with no sign that the number was cut.
    FormatDecimal(out, 98765432, 3, 0);
    EXPECT_STREQ(out, "432");
}

TEST(Format, FloatCutAndRounded)
{
    struct Case {
        float value;
        int decimals;
        const char *want;
    } cases[] = {
        {3.14159f, 2, " 3.14"},
        {0.125f, 2, " 0.13"},
        {2.996f, 2, " 3.00"},    // the round-up carries
        {9.996f, 2, "10.00"},    // into the blank before the leading digit
        {99.996f, 2, "100.00"},  // a 13-character text has no blank: the carry still lands
        {-9.996f, 2, "-10.00"},
        {-0.125f, 2, "-0.13"},
        {7.6f, 0, " 7."},        // no decimals: the point stays, no rounding
        {1.5f, 10, " 1.5000000000"},
        {0.0f, 1, " 0.0"},
    };
    for (const Case &c : cases) {
        char out[32];
        int len = FormatFloat(out, sizeof out, c.value, c.decimals);
        // The first character is the place for the sign, blank for a positive value, and a carry
        // out of the top digit may use it: " 9.99" with a round-up becomes "10.00".
        EXPECT_STREQ(out, c.want) << c.value << " / " << c.decimals;
        EXPECT_EQ(len, (int)strlen(c.want));
    }
    char big[64];
    int len = FormatFloat(big, sizeof big, 3.0e38f, 2);  // 39 integer digits fit
    EXPECT_EQ(len, (int)strlen(big));
    // With two decimals the point is third from the end, whatever the number of integer digits.
    EXPECT_EQ(big[len - 3], '.');
    char tiny[4];
    // The length returned is that of the cut text: 4 bytes hold 3 characters and the terminator.
    EXPECT_EQ(FormatFloat(tiny, sizeof tiny, 123.25f, 2), 3);  // cut to the output
    EXPECT_STREQ(tiny, "123");
}

TEST(Format, IntFieldsAndZeroFill)
{
    struct Case {
        int32_t value;
        int width, fill;
        const char *want;
        uint8_t keepZeros;
    } cases[] = {
        {42, 5, 0, "   42", 0},
        {42, 5, 1, "00042", 1},
        {-42, 5, 1, "  -42", 1},  // blanks before a minus sign stay
        {123456789, 5, 0, "56789", 0},
        {123456789, 5, 1, "56789", 1},
        {-2147483647 - 1, 11, 0, "-2147483648", 0},
        {7, 1, 2, "7", 0},  // fill other than 1 clears the flag
    };
    for (const Case &c : cases) {
        char out[16];
        memset(out, '#', sizeof out);
        // 9 is neither of the expected values, so the check below proves that each call sets the
        // flag.
        TextKeepZeros = 9;
        // The result is the field width even when the number is longer; 123456789 in 5 places
        // keeps only "56789".
        EXPECT_EQ(FormatInt(out, c.value, c.width, c.fill), c.width);
        EXPECT_STREQ(out, c.want);
        EXPECT_EQ(TextKeepZeros, c.keepZeros);
    }
}

TEST(Format, PackRgb565)
{
    struct Case {
        float r, g, b;
        uint32_t want;
    } cases[] = {
        {1, 1, 1, 0xFFFF},
        {0.5f, 0.5f, 0.5f, 16u << 11 | 32u << 5 | 16u},
        {0, 0, 0, 0},
        {-0.5f, -1, -100, 0},  // negative components clamp to 0
        {2, 0, 0, 31u << 11},
        {0, 0.99f, 0, 63u << 5},
        {0.0f, 0.0f, 3.0f / 64.0f, 2},  // 1.5 rounds to even
    };
    // Red has 5 bits from bit 11, green 6 bits from bit 5 and blue the low 5 bits. 0.5 gives 16 of
    // 32 or 32 of 64, 0.99 in green gives 63.36 and so 63, and 1 or more clamps to 31 or 63.
    for (const Case &c : cases)
        EXPECT_EQ(PackRgb565(c.r, c.g, c.b), c.want) << c.r << "," << c.g << "," << c.b;
}

TEST(Format, PaletteOrderAndByteSum)
{
    uint8_t rgb[768], bgrx[1024];
    // Neighbouring bytes differ by 7, so a wrong component order cannot pass.
    for (int i = 0; i < 768; i++)
        rgb[i] = (uint8_t)(i * 7);
    // The fourth byte of each entry is not written, so a caller must set it if it matters.
    memset(bgrx, 0x5A, sizeof bgrx);
    PaletteRgbToBgrx(rgb, bgrx);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(bgrx[4 * i], rgb[3 * i + 2]);
        EXPECT_EQ(bgrx[4 * i + 1], rgb[3 * i + 1]);
        EXPECT_EQ(bgrx[4 * i + 2], rgb[3 * i]);
        EXPECT_EQ(bgrx[4 * i + 3], 0x5A);
    }
    const uint8_t b[] = {0x01, 0xFF, 0x80, 0x7F};
    // Bytes are summed as signed values: 1 + (-1) = 0, and 0x80 + 0x7F is -128 + 127 = -1. The
    // byte sum of FileReadWhole counts them unsigned.
    EXPECT_EQ(ByteSum(b, 2), 0);
    EXPECT_EQ(ByteSum(b + 2, 2), -1);
    EXPECT_EQ(ByteSum(b, 0), 0);
}

// Builds small files that have only the parts PaletteReadPcx is tested on, and starts the log in
// the same folder so that its error line can be read back.
class PcxTest : public ::testing::Test {
protected:
    std::string dir, log;
    void SetUp() override
    {
        dir = TestTempDir("pcx");
        DebugLogStart((dir + "/").c_str());
        log = dir + "/debug.txt";
    }
    void TearDown() override { SimLogSetOutputs(0); }
    // Gives body filler bytes, one marker byte and 768 palette bytes. 0x0C is the marker that is
    // accepted and 0x0B a wrong one.
    std::string Pcx(size_t body, bool marker)
    {
        std::string s(body, 'h');
        s += marker ? '\x0C' : '\x0B';
        // The values repeat every 251 bytes, so a palette read from a slightly wrong position
        // would not match.
        for (int i = 0; i < 768; i++)
            s += (char)(i % 251);
        return s;
    }
};

TEST_F(PcxTest, ReadsTheLast768BytesAfterTheMarker)
{
    std::string name = dir + "/pal.pcx";
    TestWriteFile(name, Pcx(128, true));
    uint8_t pal[768];
    memset(pal, 0, sizeof pal);
    EXPECT_EQ(PaletteReadPcx(name.c_str(), pal), 0);
    for (int i = 0; i < 768; i++)
        ASSERT_EQ(pal[i], (uint8_t)(i % 251));
    // A null palette is allowed, so a caller can ask whether the file has one without taking it.
    EXPECT_EQ(PaletteReadPcx(name.c_str(), nullptr), 0);
    EXPECT_EQ(TestReadFile(log), "");
}

TEST_F(PcxTest, RefusesFilesWithoutAPalette)
{
    // A file needs 769 bytes, the marker and the palette. The second case has marker bytes
    // throughout but is too short, and the third has a whole palette but no byte before it.
    struct Case {
        const char *file;
        std::string bytes;
    } cases[] = {
        {"nomarker.pcx", Pcx(128, false)},
        {"short.pcx", std::string(500, '\x0C')},
        {"exact768.pcx", Pcx(0, true).substr(1)},
    };
    for (const Case &c : cases) {
        std::string name = dir + "/" + c.file;
        TestWriteFile(name, c.bytes);
        TestWriteFile(log, "");
        uint8_t pal[768];
        // 0xEE shows whether a refused file changed the caller's palette.
        memset(pal, 0xEE, sizeof pal);
        EXPECT_EQ(PaletteReadPcx(name.c_str(), pal), 1) << c.file;
        EXPECT_EQ(pal[0], 0xEE);  // untouched
        EXPECT_EQ(TestReadFile(log), "ERROR: Can't read " + name + " for palette\n");
    }
    TestWriteFile(log, "");
    std::string missing = dir + "/missing.pcx";
    // A missing file gives the same result and message as one without a palette.
    EXPECT_EQ(PaletteReadPcx(missing.c_str(), nullptr), 1);
    EXPECT_EQ(TestReadFile(log), "ERROR: Can't read " + missing + " for palette\n");
}
