// PCX and TGA readers: name marks, sizes, every TGA depth and both origins, the run-length
// decoder's row rules, lying headers and short files, and files written by ImageMagick.
#include "gfx/g2dimage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/format.h"
#include "core/memory.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_image.h"

namespace {

// Built from iterators and not from a C string, so zero bytes inside the data are kept.
std::string Str(const std::vector<uint8_t> &b) { return std::string(b.begin(), b.end()); }

// A test folder with its own log and its own conversion buffers.
class ImageFiles : public ::testing::Test {
protected:
    std::string dir;
    std::vector<uint8_t> fileBuf = std::vector<uint8_t>(IMAGE_FILE_BUFFER_BYTES);
    std::vector<uint8_t> decodeBuf = std::vector<uint8_t>(IMAGE_DECODE_BUFFER_BYTES);
    // Copies of the loaded bitmaps that share their pixel pointers. TearDown frees the pixels
    // through them, so a test can load into the same variable again without losing the earlier
    // block.
    std::vector<G2dBitmap> loaded;

    void SetUp() override {
        // The trailing slash lets the tests append a file name directly, and the log expectations
        // build their paths the same way.
        dir = TestTempDir("g2dimage") + "/";
        DebugLogStart(dir.c_str());
    }
    void TearDown() override {
        for (G2dBitmap &b : loaded)
            if (b.pixels) MemFreeAndNull(&b.pixels);
        SimLogSetOutputs(0);
    }
    std::string Put(const std::string &name, const std::vector<uint8_t> &bytes) {
        EXPECT_TRUE(TestWriteFile(dir + name, Str(bytes)));
        return dir + name;
    }
    std::string Log() { return TestReadFile(dir + "debug.txt"); }
    // Goes straight to the PCX reader with a format chosen by the caller, so the mark in the file
    // name plays no part. The bitmap is cleared first, so a refused load adds a null pointer that
    // TearDown skips.
    int Pcx(const std::string &path, G2dBitmap *b, int32_t format = IMG_PAL_8) {
        *b = G2dBitmap{};
        int r = G2dImageLoadPCX(path.c_str(), b, format, fileBuf.data(), (int32_t)fileBuf.size(),
                                decodeBuf.data(), (int32_t)decodeBuf.size());
        loaded.push_back(*b);
        return r;
    }
    // Goes through the choice by extension and mark, unlike Pcx above, and passes the same two
    // buffers.
    int Load(const std::string &path, G2dBitmap *b) {
        *b = G2dBitmap{};
        int r = ImageLoadByExt(path.c_str(), b, fileBuf.data(), (int32_t)fileBuf.size(), decodeBuf.data(),
                               (int32_t)decodeBuf.size());
        loaded.push_back(*b);
        return r;
    }
};

std::vector<uint8_t> Pattern(size_t n, uint32_t k) {
    std::vector<uint8_t> p(n);
    // With i * 37 alone the bytes would repeat every 256, making the rows of a 256-wide image
    // identical. The shifted terms make rows differ, so a swapped or skipped row shows up. The
    // argument k varies the data between tests.
    for (size_t i = 0; i < n; ++i) p[i] = (uint8_t)((i * 37 + (i >> 5) * 11 + k) ^ (i >> 9));
    return p;
}

// An uncompressed TGA built by hand: header, then the given bytes as the file's rows.
std::vector<uint8_t> TgaBytes(int type, int w, int h, int depth, uint8_t desc, const std::vector<uint8_t> &rows) {
    // Header bytes not set below stay 0, which means no identification text and no colour map;
    // pixel data then starts at byte 18.
    std::vector<uint8_t> b(18 + rows.size(), 0);
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!rows.empty()) std::memcpy(b.data() + 18, rows.data(), rows.size());
    b[2] = (uint8_t)type;
    // Sizes are stored low byte first: 16 becomes 0x10, 0x00 and 256 would become 0x00, 0x01.
    b[12] = (uint8_t)w, b[13] = (uint8_t)(w >> 8);
    b[14] = (uint8_t)h, b[15] = (uint8_t)(h >> 8);
    b[16] = (uint8_t)depth;
    b[17] = desc;
    return b;
}

TEST(ImageNames, KindAndMarkComeFromTheFileNameItself) {
    struct Case {
        const char *path;
        ImageKind kind;
        char mark;
    } cases[] = {
        {"simdata\\textures\\grass.pcx", IMAGE_KIND_PCX, 's'},
        {"smoke_.PCX", IMAGE_KIND_PCX, '_'},
        {"fire@.tga", IMAGE_KIND_TGA, '@'},
        {"/a/tex.v2/rock.TGA", IMAGE_KIND_TGA, 'k'},  // a dotted folder does not count
        {"c:\\zr4.dir\\sky@.tga", IMAGE_KIND_TGA, '@'},
        {"pic.bmp", IMAGE_KIND_UNKNOWN, 'c'},
        {"tex.v2/noext", IMAGE_KIND_UNKNOWN, 0},
        {"twice.tga.pcx", IMAGE_KIND_TGA, 'e'},  // the first dot of the name decides
        {".pcx", IMAGE_KIND_PCX, 0},
    };
    // The mark is the character just before the first dot of the last path part, with either slash
    // as separator and upper or lower case extensions. Without a dot, or with nothing before it,
    // the mark is 0.
    for (const Case &c : cases) {
        // Starts as a value no case expects, so a mark that is never written fails the test.
        char mark = 'x';
        EXPECT_EQ(ImageKindOfName(c.path, &mark), c.kind) << c.path;
        EXPECT_EQ(mark, c.mark) << c.path;
    }
}

TEST(ImageBitmaps, BytesPerPixelAndCreate) {
    struct Case {
        int32_t format, bpp;
    } cases[] = {{IMG_ALPHA_8, 1}, {IMG_INTENS_8, 1}, {IMG_PAL_8, 1}, {IMG_RGB_565, 2}, {IMG_ARGB_1555, 2},
                 {IMG_ARGB_4444, 2}, {IMG_RGB_888, 3}, {IMG_ARGB_8888, 4}, {IMG_RGB_555, 4}, {99, 4}};
    // 99 is not one of the named formats; it and IMG_RGB_555 take 4 bytes a pixel. The pitch has
    // no padding: 8 pixels of IMG_RGB_888 give 24 bytes.
    for (const Case &c : cases) {
        G2dBitmap b{};
        ASSERT_EQ(G2dBitmapCreate(&b, 8, 4, c.format), 0);
        EXPECT_EQ(b.pitch, 8 * c.bpp) << c.format;
        EXPECT_EQ(b.format, c.format);
        ASSERT_NE(b.pixels, nullptr);
        G2dBitmap copy{};
        G2dBitmapCopy(&copy, &b);
        // A copy shares the pixel block, so the block is freed once, through b.
        EXPECT_EQ(copy.pixels, b.pixels);
        MemFreeAndNull(&b.pixels);
        // The block is already gone at this point, so clearing may only reset the fields; freeing
        // here would free it twice.
        G2dBitmapClear(&copy);
        EXPECT_EQ(copy.pixels, nullptr);
        EXPECT_EQ(copy.width, 0);
    }
}

TEST_F(ImageFiles, Pcx64ReadsBackIdenticalAndNeeds32Plus4096DecodeBytes) {
    std::vector<uint8_t> px = Pattern(64 * 64, 3);
    // In PCX data a byte with both top bits set is a run count, so a bare 0xC5 would be read as a
    // run of 5.
    px[100] = px[101] = px[102] = 0xC5;  // values with both top bits set go as runs
    std::vector<uint8_t> pal(768);
    // Three equal bytes per entry: bytes 30 to 32 are all 10, so entry n is the grey level n.
    for (int i = 0; i < 768; ++i) pal[i] = (uint8_t)(i / 3);
    std::vector<uint8_t> file = MkwPcxImage(64, 64, px.data(), pal.data());
    int32_t length = 0;
    ASSERT_EQ(PcxDecodeRle(file.data(), (int32_t)file.size(), decodeBuf.data(), (int32_t)decodeBuf.size(), &length), 0);
    // A head of 32 bytes comes before the 64 * 64 = 4096 pixel bytes.
    EXPECT_EQ(length, 32 + 4096);

    G2dBitmap b;
    ASSERT_EQ(Pcx(Put("t64.pcx", file), &b), 0);
    EXPECT_EQ(b.width, 64);
    EXPECT_EQ(b.height, 64);
    EXPECT_EQ(b.pitch, 64);
    EXPECT_EQ(b.format, IMG_PAL_8);
    EXPECT_EQ(b.hasAlpha, 0);
    // PCX rows keep their order in memory, so a plain comparison works; TGA rows are turned over.
    EXPECT_EQ(std::memcmp(b.pixels, px.data(), px.size()), 0);
    EXPECT_NE(Log().find("Reading texture: " + dir + "t64.pcx: success - "), std::string::npos) << Log();
    EXPECT_NE(Log().find("wid=64, hit=64\n"), std::string::npos) << Log();
    // The palette behind the pixels is the palette files' business, read the same way.
    std::vector<uint8_t> readPal(768);
    EXPECT_EQ(PaletteReadPcx((dir + "t64.pcx").c_str(), readPal.data()), 0);
    EXPECT_EQ(readPal, pal);
}

TEST_F(ImageFiles, PcxMarkSelectsAlphaAndBytesPerLine256GivesRowsOf256) {
    std::vector<uint8_t> px = Pattern(256 * 256, 9);
    // At 256 bytes a line the low byte of the header's two-byte field is 0, so both bytes have to
    // be read.
    std::vector<uint8_t> file = MkwPcxImage(256, 256, px.data(), nullptr);
    G2dBitmap b;
    ASSERT_EQ(Load(Put("puff_.pcx", file), &b), 0);
    EXPECT_EQ(b.format, IMG_ALPHA_8);
    EXPECT_EQ(b.pitch, 256);
    EXPECT_EQ(std::memcmp(b.pixels, px.data(), px.size()), 0);
    // The same bytes under a name without the underscore become a palette image, so the name alone
    // makes the difference.
    ASSERT_EQ(Load(Put("puff.pcx", file), &b), 0);
    EXPECT_EQ(b.format, IMG_PAL_8);
}

TEST_F(ImageFiles, RunsCarryOverRowEndsAndTheLastRunIsCut) {
    // 4 x 4, bytes per line 4: a run of 6 fills row 0 and leads row 1; the final run of 20
    // is cut at 16 bytes.
    std::vector<uint8_t> file = MkwPcxImage(4, 4, Pattern(16, 0).data(), nullptr);
    // Keeps just the 128-byte PCX header, so the hand-made data below replaces the writer's rows.
    file.resize(128);
    // 0xC6 repeats 7 six times, 1 and 2 stand for themselves, and 0xD4 asks for twenty 9s. Eight
    // of the 16 bytes are taken by then, so eight 9s are stored and twelve dropped.
    const uint8_t data[] = {0xC6, 0x07, 0x01, 0x02, 0xD4, 0x09};
    file.insert(file.end(), data, data + sizeof data);
    int32_t length = 0;
    ASSERT_EQ(PcxDecodeRle(file.data(), (int32_t)file.size(), decodeBuf.data(), (int32_t)decodeBuf.size(), &length), 0);
    EXPECT_EQ(length, 32 + 16);
    const uint8_t expect[16] = {7, 7, 7, 7, 7, 7, 1, 2, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(std::memcmp(decodeBuf.data() + 32, expect, 16), 0);
    int32_t head[3];
    // The decode buffer is plain bytes, so the head's first three 32-bit values are copied out.
    // For this 4 x 4 image with 4 bytes a line they are all 4.
    std::memcpy(head, decodeBuf.data(), sizeof head);
    EXPECT_EQ(head[0], 4);
    EXPECT_EQ(head[1], 4);
    EXPECT_EQ(head[2], 4);
}

TEST_F(ImageFiles, WrongSizesAreRefusedWithTheSizeLine) {
    // One block large enough for 512 x 512 serves the smaller images too. The sizes tried are not
    // square, too large, and square but no power of two.
    std::vector<uint8_t> px(512 * 512, 5);
    G2dBitmap b;
    EXPECT_EQ(Pcx(Put("wide.pcx", MkwPcxImage(128, 64, px.data(), nullptr)), &b), 1);
    EXPECT_NE(Log().find("ERROR: wid=128, hit=64\n"), std::string::npos);
    EXPECT_EQ(Pcx(Put("big.pcx", MkwPcxImage(512, 512, px.data(), nullptr)), &b), 1);
    EXPECT_NE(Log().find("ERROR: wid=512, hit=512\n"), std::string::npos);
    EXPECT_EQ(Pcx(Put("odd.pcx", MkwPcxImage(48, 48, px.data(), nullptr)), &b), 1);
    EXPECT_NE(Log().find("ERROR: wid=48, hit=48\n"), std::string::npos);
    std::vector<uint8_t> rgb(512 * 512 * 3, 1);
    EXPECT_EQ(Load(Put("wide.tga", MkwTgaImage(2, 128, 64, 24, rgb.data(), false)), &b), 1);
    EXPECT_NE(Log().find("ERROR: wid=128, hit=64, pixDep=24\n"), std::string::npos);
    EXPECT_EQ(Load(Put("big.tga", MkwTgaImage(2, 512, 512, 24, rgb.data(), false)), &b), 1);
    EXPECT_NE(Log().find("ERROR: wid=512, hit=512, pixDep=24\n"), std::string::npos);
    EXPECT_EQ(b.pixels, nullptr);
    // With the reading category off, the size line still names the file.
    SimLogSetCategories(LOG_IMAGE);
    EXPECT_EQ(Pcx(Put("wide2.pcx", MkwPcxImage(128, 64, px.data(), nullptr)), &b), 1);
    // wide.pcx has already put the same size text in this log, so the search has to include the
    // new file name.
    EXPECT_NE(Log().find("Reading texture: " + dir + "wide2.pcx: ERROR: wid=128, hit=64\n"), std::string::npos) << Log();
}

TEST_F(ImageFiles, LyingPcxHeadersAndShortFilesAreRefused) {
    std::vector<uint8_t> px = Pattern(64 * 64, 1);
    std::vector<uint8_t> good = MkwPcxImage(64, 64, px.data(), nullptr);
    G2dBitmap b;
    std::vector<uint8_t> wideLines = good;
    // Bytes 66 and 67 hold the bytes per line; 64 rows of 65535 would need 4,194,240 bytes.
    wideLines[66] = 0xFF, wideLines[67] = 0xFF;  // 65535 bytes a line: far beyond the buffer
    EXPECT_EQ(Pcx(Put("bpl.pcx", wideLines), &b), 1);
    std::vector<uint8_t> cut(good.begin(), good.begin() + 600);  // data ends inside row 8
    EXPECT_EQ(Pcx(Put("cut.pcx", cut), &b), 1);
    // 40 bytes do not even fill the 128-byte header, so no size is known and the log shows zeros.
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 40);
    EXPECT_EQ(Pcx(Put("short.pcx", headerOnly), &b), 1);
    EXPECT_NE(Log().find("ERROR: wid=0, hit=0\n"), std::string::npos);
    std::vector<uint8_t> negative = good;
    // Bytes 4 and 5 are xmin, 8 and 9 xmax. The width is xmax - xmin + 1, here 0 - 5 + 1 = -4, and
    // must not be used as a large unsigned number.
    negative[8] = 0, negative[9] = 0, negative[4] = 5;  // xmax below xmin
    EXPECT_EQ(Pcx(Put("neg.pcx", negative), &b), 1);
    EXPECT_EQ(Pcx(dir + "missing.pcx", &b), 1);
    EXPECT_NE(Log().find("missing.pcx: failed\n"), std::string::npos);
    // Small buffers: a file beyond the file buffer fails, rows beyond the decode buffer too.
    std::vector<uint8_t> smallDecode(1000);
    // The image needs 32 + 4096 = 4128 decode bytes and gets 1000. The reader is called directly
    // because the helper always passes the full buffers.
    EXPECT_EQ(G2dImageLoadPCX(Put("ok.pcx", good).c_str(), &b, IMG_PAL_8, fileBuf.data(), (int32_t)fileBuf.size(),
                              smallDecode.data(), (int32_t)smallDecode.size()), 1);
    EXPECT_EQ(G2dImageLoadPCX((dir + "ok.pcx").c_str(), &b, IMG_PAL_8, fileBuf.data(), 100, decodeBuf.data(),
                              (int32_t)decodeBuf.size()), 1);
    // The same file loads with the full buffers, so the two refusals above came from the buffer
    // sizes and not from the file.
    EXPECT_EQ(Pcx(dir + "ok.pcx", &b), 0);
}

TEST_F(ImageFiles, TgaEachDepthAndBothOriginsStoreTheFirstFileRowLast) {
    struct Case {
        const char *name;
        int type, depth;
        // The pitch is that of the stored format: 16 pixels take 64 bytes in ARGB_8888 but 32 in
        // ARGB_4444, although both files are 32 bits deep.
        int32_t format, pitch, hasAlpha;
    } cases[] = {
        {"grey.tga", 3, 8, IMG_INTENS_8, 16, 0},
        {"rgb16.tga", 2, 16, IMG_RGB_565, 32, 0},
        {"rgb24.tga", 2, 24, IMG_RGB_888, 48, 0},
        {"rgba@.tga", 2, 32, IMG_ARGB_8888, 64, 1},
        {"rgba.tga", 2, 32, IMG_ARGB_4444, 32, 1},
    };
    const int W = 16;
    for (const Case &c : cases)
        for (uint8_t desc : {(uint8_t)0, (uint8_t)TGA_DESC_TOP_DOWN}) {
            int bpp = c.depth / 8;
            std::vector<uint8_t> rows = Pattern((size_t)W * W * bpp, (uint32_t)c.depth);
            // In the other depths this is just another pixel byte; the comparison below uses the
            // changed rows.
            rows[3] = 0x10;  // an alpha below 0x80 in the 32-bit files
            G2dBitmap b;
            // The prefix goes in front, so the character before the dot, which chooses between the
            // two 32-bit formats, stays as it is.
            std::string name = std::string(desc ? "td_" : "bu_") + c.name;
            ASSERT_EQ(Load(Put(name, TgaBytes(c.type, W, W, c.depth, desc, rows)), &b), 0) << name;
            EXPECT_EQ(b.format, c.format) << name;
            EXPECT_EQ(b.pitch, c.pitch) << name;
            EXPECT_EQ(b.hasAlpha, c.hasAlpha) << name;
            // File row r is bitmap row W - 1 - r, whatever the origin bit says.
            for (int r = 0; r < W; ++r) {
                const uint8_t *f = rows.data() + (size_t)r * W * bpp;
                // File row 0 is expected in bitmap row 15 and file row 15 in row 0.
                const uint8_t *m = b.pixels + (size_t)(W - 1 - r) * b.pitch;
                for (int x = 0; x < W; ++x) {
                    const uint8_t *s = f + x * bpp;
                    if (c.format == IMG_RGB_565) {
                        unsigned v = s[0] | (s[1] << 8), got = m[2 * x] | (m[2 * x + 1] << 8);
                        // The file has five bits a channel. Red and green move up one place to
                        // make room for a sixth green bit, which stays 0; blue keeps its place.
                        ASSERT_EQ(got, ((v & 0x7C00) << 1) + ((v & 0x03E0) << 1) + (v & 0x1F)) << name;
                    } else if (c.format == IMG_ARGB_4444) {
                        unsigned got = m[2 * x] | (m[2 * x + 1] << 8);
                        // The file stores blue, green, red, alpha. The top four bits of each are
                        // kept and packed with alpha highest.
                        ASSERT_EQ(got, ((s[3] >> 4) << 12) + ((s[2] >> 4) << 8) + ((s[1] >> 4) << 4) + (s[0] >> 4)) << name;
                    } else {
                        // The remaining formats, the marked 32-bit one included, are stored byte
                        // for byte, so blue stays first.
                        ASSERT_EQ(std::memcmp(m + x * bpp, s, (size_t)bpp), 0) << name;
                    }
                }
            }
        }
    EXPECT_NE(Log().find("wid=16, hit=16, pixDep=32\n"), std::string::npos);
}

TEST_F(ImageFiles, TgaConversionValues) {
    // 16-bit: the top bit is dropped, red and green move up one bit.
    std::vector<uint8_t> w16 = {0xFF, 0xFF, 0x1F, 0x7C, 0xE0, 0x03, 0x00, 0x00};
    G2dBitmap b;
    ASSERT_EQ(Load(Put("v16.tga", TgaBytes(2, 2, 2, 16, 0, w16)), &b), 0);
    uint16_t px[4];
    std::memcpy(px, b.pixels, 8);
    // 0xFFFF loses its top bit and becomes 0x7FFF: red 0xF800, green 0x07C0 and blue 0x001F add up
    // to 0xFFDF.
    EXPECT_EQ(px[2], 0xFFDF);  // file row 0 is bitmap row 1
    // 0x7C1F has full red and blue: 0x7C00 moves up to 0xF800 and 0x1F stays.
    EXPECT_EQ(px[3], 0xF81F);
    EXPECT_EQ(px[0], 0x07C0);
    EXPECT_EQ(px[1], 0x0000);
    // 32-bit without the mark: four bits a channel; all alphas 0x80 or more: no alpha.
    std::vector<uint8_t> w32 = {0x12, 0x34, 0x56, 0x80};
    ASSERT_EQ(Load(Put("v32.tga", TgaBytes(2, 1, 1, 32, 0, w32)), &b), 0);
    EXPECT_EQ(b.format, IMG_ARGB_4444);
    // 0x80 still counts as opaque; the 0x10 in the test above set the flag.
    EXPECT_EQ(b.hasAlpha, 0);
    // Alpha 0x80 gives 8, red 0x56 gives 5, green 0x34 gives 3 and blue 0x12 gives 1.
    EXPECT_EQ(b.pixels[0] | (b.pixels[1] << 8), 0x8531);
}

TEST_F(ImageFiles, TgaColourMapFillsThePaletteOutput) {
    std::vector<uint8_t> map(768), idx = Pattern(8 * 8, 4);
    for (int i = 0; i < 768; ++i) map[i] = (uint8_t)(i * 7);
    std::string path = Put("mapped.tga", MkwTgaImage(1, 8, 8, 8, idx.data(), false, map.data()));
    G2dBitmap b{};
    std::vector<uint8_t> pal(768, 0);
    // Called directly because Load has no argument for the palette output.
    ASSERT_EQ(G2dTgaLoad(&b, path.c_str(), pal.data()), 0);
    // The helpers were bypassed, so the bitmap has to be listed by hand for TearDown to free its
    // pixels.
    loaded.push_back(b);
    EXPECT_EQ(b.format, IMG_PAL_8);
    EXPECT_EQ(pal, map);
    EXPECT_EQ(std::memcmp(b.pixels, idx.data(), idx.size()), 0);
}

TEST_F(ImageFiles, UnsupportedAndShortTgaFilesAreRefused) {
    // 16 * 16 * 3 = 768 bytes, a full 24-bit image. The cases break one thing each: the type, a
    // depth that does not fit the type, missing bytes, or an identification or colour map length
    // that does not fit.
    std::vector<uint8_t> rows = Pattern(16 * 16 * 3, 2);
    G2dBitmap b;
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"rle.tga", TgaBytes(10, 16, 16, 24, 0, rows)},
        {"grey16.tga", TgaBytes(3, 16, 16, 16, 0, rows)},
        {"rgb8.tga", TgaBytes(2, 16, 16, 8, 0, rows)},
        {"cut.tga", TgaBytes(2, 16, 16, 24, 0, std::vector<uint8_t>(rows.begin(), rows.begin() + 700))},
        {"head.tga", std::vector<uint8_t>(10, 0)},
        {"idlong.tga", [&] { auto v = TgaBytes(2, 16, 16, 24, 0, rows); v[0] = 255; return v; }()},
        {"mapped16.tga", [&] { auto v = TgaBytes(1, 16, 16, 8, 0, rows); v[1] = 1, v[5] = 0, v[6] = 1, v[7] = 16; return v; }()},
        {"cmapjunk.tga", [&] { auto v = TgaBytes(2, 16, 16, 24, 0, rows); v[1] = 1, v[5] = 0xFF, v[6] = 0xFF; return v; }()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Load(Put(c.name, c.bytes), &b), 1) << c.name;
        // A refused file must leave no pixel block behind that the caller would have to free.
        EXPECT_EQ(b.pixels, nullptr) << c.name;
        EXPECT_NE(Log().find(std::string("G2dTgaLoad(") + dir + c.name + "): Unknown/unsupported .tga file format.\n"),
                  std::string::npos) << c.name;
    }
    // A missing TGA returns -1, while an unsupported one returns 1; the PCX reader returns 1 for a
    // missing file too.
    EXPECT_EQ(Load(dir + "none.tga", &b), -1);
    EXPECT_NE(Log().find("Reading texture: " + dir + "none.tga: WARNING: failed\n"), std::string::npos);
    // The file exists, so the refusal comes from its extension.
    EXPECT_EQ(Load(Put("pic.bmp", rows), &b), 1);
}

// ImageMagick's own files, checked against the pixels it was given.
std::string ImageMagick(void) {
    for (const char *c : {"/usr/bin/convert", "convert"}) {
        std::string cmd = std::string(c) + " -version 2>/dev/null";
        // popen starts a shell, which succeeds even when the command does not exist; an empty
        // output is what shows that.
        FILE *p = popen(cmd.c_str(), "r");
        if (!p) continue;
        char line[256] = {0};
        // Reading one byte less than the zeroed buffer holds keeps a terminating zero for strstr.
        size_t n = fread(line, 1, sizeof line - 1, p);
        pclose(p);
        // Another program may be called convert, so its version text has to name ImageMagick.
        if (n && std::strstr(line, "ImageMagick")) return c;
    }
    return "";
}

TEST_F(ImageFiles, FilesWrittenByImageMagickReadCorrectly) {
    std::string im = ImageMagick();
    if (im.empty()) GTEST_SKIP() << "ImageMagick (package imagemagick) is not installed";
    const int S = 64;
    std::vector<uint8_t> rgb((size_t)S * S * 3), rgba((size_t)S * S * 4), blocks((size_t)S * S * 3);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            size_t i = (size_t)y * S + x;
            // The largest value is 63 * 4 = 252, so no channel wraps, and the three channels
            // differ enough to expose a swap.
            rgb[i * 3] = (uint8_t)(x * 4), rgb[i * 3 + 1] = (uint8_t)(y * 4), rgb[i * 3 + 2] = (uint8_t)((x ^ y) * 4);
            for (int k = 0; k < 3; ++k) rgba[i * 4 + k] = rgb[i * 3 + k];
            rgba[i * 4 + 3] = (uint8_t)(255 - x * 2);
            // 64 colours in 8 x 8 blocks: a palette image with one index a colour.
            blocks[i * 3] = (uint8_t)(x / 8 * 32), blocks[i * 3 + 1] = (uint8_t)(y / 8 * 32), blocks[i * 3 + 2] = 128;
        }
    Put("in.rgb", rgb);
    Put("in.rgba", rgba);
    Put("in.blocks", blocks);
    // A failed ASSERT inside the lambda leaves only the lambda: the test is marked as failed but
    // carries on after the call.
    auto run = [&](const std::string &args) {
        std::string cmd = im + " " + args + " 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    };
    // Raw pixel files have no header, so the size and depth must be given before the input name.
    std::string sz = "-size " + std::to_string(S) + "x" + std::to_string(S) + " -depth 8 ";
    // ImageMagick 6 writes the rows in memory order and marks them bottom-left; flipping the
    // source first makes standard bottom-up files that show the picture upright.
    run(sz + "rgb:" + dir + "in.rgb -flip -compress none " + dir + "im24.tga");
    // The @ before the dot keeps all eight bits a channel; without it the file would be cut down
    // to ARGB_4444 and could not be compared exactly.
    run(sz + "rgba:" + dir + "in.rgba -flip -compress none " + dir + "im32@.tga");
    // No flip here, since PCX rows are stored and loaded in the same order.
    run(sz + "rgb:" + dir + "in.blocks -type Palette " + dir + "im8.pcx");

    G2dBitmap b;
    ASSERT_EQ(Load(dir + "im24.tga", &b), 0);
    ASSERT_EQ(b.format, IMG_RGB_888);
    // The source is red, green, blue and the bitmap blue, green, red, so the outer two channels
    // are compared crosswise.
    for (size_t i = 0; i < (size_t)S * S; ++i)
        ASSERT_TRUE(b.pixels[i * 3] == rgb[i * 3 + 2] && b.pixels[i * 3 + 1] == rgb[i * 3 + 1] &&
                    b.pixels[i * 3 + 2] == rgb[i * 3]) << i;
    ASSERT_EQ(Load(dir + "im32@.tga", &b), 0);
    ASSERT_EQ(b.format, IMG_ARGB_8888);
    for (size_t i = 0; i < (size_t)S * S; ++i)
        ASSERT_TRUE(b.pixels[i * 4] == rgba[i * 4 + 2] && b.pixels[i * 4 + 2] == rgba[i * 4] &&
                    b.pixels[i * 4 + 3] == rgba[i * 4 + 3]) << i;
    ASSERT_EQ(Load(dir + "im8.pcx", &b), 0);
    ASSERT_EQ(b.format, IMG_PAL_8);
    // ImageMagick chooses the palette order, so the indices cannot be predicted. Each pixel is
    // looked up in the file's own palette and its colour compared.
    std::vector<uint8_t> pal(768);
    ASSERT_EQ(PaletteReadPcx((dir + "im8.pcx").c_str(), pal.data()), 0);
    for (size_t i = 0; i < (size_t)S * S; ++i)
        ASSERT_EQ(std::memcmp(&pal[b.pixels[i] * 3], &blocks[i * 3], 3), 0) << i;
}

}  // namespace
