// Resources, bitmaps and pattern brushes of the Windows stand-in: bitmap bytes are checked
// before a pixel is read, both row orders decode, the launcher's splash picture from the
// sample-world builder comes back pixel for pixel, and deleted or foreign handles are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shim/win32/win32_gdi.h"
#include "tools/mkworld/mkw_splash.h"

namespace {

std::vector<uint8_t> Tga(int type, int w, int h, int depth, bool topDown, size_t pixelBytes, int idLength = 0)
{
    std::vector<uint8_t> b = {(uint8_t)idLength, 0, (uint8_t)type, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              (uint8_t)w, (uint8_t)(w >> 8), (uint8_t)h, (uint8_t)(h >> 8), (uint8_t)depth,
                              (uint8_t)(topDown ? 0x20 : 0)};
    b.insert(b.end(), (size_t)idLength, 'i');
    for (size_t i = 0; i < pixelBytes; i++)
        b.push_back((uint8_t)(i * 7 + 1));
    return b;
}

WORD g_nextId = 5000;  // every case gets its own resource id

HBITMAP Load(const std::vector<uint8_t> &bytes)
{
    WORD id = g_nextId++;
    static std::vector<std::vector<uint8_t>> kept;  // resources stay the program's
    kept.push_back(bytes);
    EXPECT_TRUE(Win32ResourceAdd(RT_BITMAP, id, kept.back().data(), kept.back().size()));
    return LoadBitmapA(nullptr, MAKEINTRESOURCEA(id));
}

TEST(Win32Gdi, BitmapBytesAreCheckedBeforeUse)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"24-bit", Tga(2, 3, 2, 24, false, 18), true},
        {"32-bit with an id field", Tga(2, 2, 2, 32, true, 16, 5), true},
        {"one pixel short", Tga(2, 3, 2, 24, false, 17), false},
        {"id field past the end", Tga(2, 1, 1, 24, false, 0, 200), false},
        {"header only", Tga(2, 1, 1, 24, false, 0), false},
        {"cut header", std::vector<uint8_t>(10, 0), false},
        {"run-length coded", Tga(10, 2, 2, 24, false, 12), false},
        {"8-bit mapped", Tga(1, 2, 2, 8, false, 4), false},
        {"16-bit", Tga(2, 2, 2, 16, false, 8), false},
        {"zero width", Tga(2, 0, 2, 24, false, 0), false},
        {"too large", Tga(2, 5000, 1, 24, false, 15000), false},
    };
    for (const Case &c : cases) {
        HBITMAP bm = Load(c.bytes);
        EXPECT_EQ(bm != nullptr, c.ok) << c.what;
        if (bm) {
            EXPECT_TRUE(DeleteObject(bm));
        }
    }
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(4999)), nullptr);  // no such resource
    EXPECT_EQ(LoadBitmapA(nullptr, "Splash"), nullptr);                // names are not ids
    static const uint8_t one[1] = {0};
    EXPECT_FALSE(Win32ResourceAdd(RT_BITMAP, g_nextId - 1, one, 1));    // taken
}

TEST(Win32Gdi, BothRowOrdersDecodeTopRowFirst)
{
    // Two rows of one pixel: bottom-up files store the lower row first.
    std::vector<uint8_t> up = Tga(2, 1, 2, 24, false, 0), down = Tga(2, 1, 2, 24, true, 0);
    const uint8_t lower[3] = {0x33, 0x22, 0x11}, upper[3] = {0x66, 0x55, 0x44};  // B, G, R
    up.insert(up.end(), lower, lower + 3);
    up.insert(up.end(), upper, upper + 3);
    down.insert(down.end(), upper, upper + 3);
    down.insert(down.end(), lower, lower + 3);
    for (const auto *bytes : {&up, &down}) {
        HBITMAP bm = Load(*bytes);
        int w = 0, h = 0;
        const uint32_t *px = nullptr;
        ASSERT_TRUE(Win32BitmapPixels(bm, &w, &h, &px));
        EXPECT_EQ(w, 1);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(px[0], 0x445566u);
        EXPECT_EQ(px[1], 0x112233u);
        DeleteObject(bm);
    }
}

TEST(Win32Gdi, TheSplashPictureRoundTripsThroughABrush)
{
    MkwPicture picture = MkwSplashPicture();
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    HBITMAP bm = Load(MkwPictureTga(picture));
    ASSERT_NE(bm, nullptr);
    HBRUSH brush = CreatePatternBrush(bm);
    ASSERT_NE(brush, nullptr);
    EXPECT_TRUE(DeleteObject(bm));  // the brush keeps its own copy
    EXPECT_FALSE(DeleteObject(bm));
    EXPECT_EQ(CreatePatternBrush(bm), nullptr);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(Win32BrushPatternCopy(brush, &w, &h, &px));
    ASSERT_EQ(px.size(), (size_t)640 * 480);
    size_t differ = 0;
    for (size_t i = 0; i < px.size(); i++) {
        const uint8_t *s = &picture.bgr[i * 3];
        differ += px[i] != (((uint32_t)s[2] << 16) | ((uint32_t)s[1] << 8) | s[0]);
    }
    EXPECT_EQ(differ, 0u);
    // Not one flat colour: the sky, the title and the lake are all there.
    EXPECT_NE(px[10 * 640 + 10], px[470 * 640 + 320]);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(Win32BrushPatternCopy(brush, &w, &h, &px));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects stay
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
}

TEST(Win32Gdi, IconGroupsAreFoundByIdAndKept)
{
    std::vector<uint8_t> icon = MkwPictureTga(MkwLauncherIcon());
    static std::vector<uint8_t> kept;
    kept = icon;
    ASSERT_TRUE(Win32ResourceAdd(RT_GROUP_ICON, 2001, kept.data(), kept.size()));
    HICON a = LoadIconA(nullptr, MAKEINTRESOURCEA(2001));
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(2001)), a);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), a);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(2002)), nullptr);
}

}  // namespace
