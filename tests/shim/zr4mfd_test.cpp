// The avionics display stand-in as the simulator loads it from the game tree: the loader's
// one-folder names, the pages of every mode drawn into an RGB 565 surface, and no touch of the
// surface after the render returns.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shim/win32/win32_module.h"

namespace {

// Points the loader at the game tree for one test at a time and clears the folder afterwards, so
// that the setting does not carry over to other tests.
class Zr4MfdLibrary : public ::testing::Test {
protected:
    void SetUp() override { Win32ModuleFolderSet(ZR4_GAME_DIR); }
    void TearDown() override { Win32ModuleFolderSet(nullptr); }
};

TEST_F(Zr4MfdLibrary, OneFolderInFrontOfTheNameIsMatchedWithoutCase)
{
    for (const char *name : {"SimData\\Zr4Mfd.dll", "simdata\\zr4mfd.dll", "SIMDATA/ZR4MFD.DLL"}) {
        HMODULE m = LoadLibraryA(name);
        ASSERT_NE(m, nullptr) << name;
        char path[4096];
        GetModuleFileNameA(m, path, sizeof path);
        // All three spellings must end at the same file: the folder and name in lower case, with
        // lib in front and .so in place of .dll.
        EXPECT_EQ(std::string(path), std::string(ZR4_GAME_DIR) + "/simdata/libzr4mfd.so") << name;
        EXPECT_NE(GetProcAddress(m, "Zr4MfdRender"), nullptr);
        FreeLibrary(m);
    }
    // The fourth name would lead back to the real library if its path were resolved, so it must be
    // refused for its form: more than one folder, or a parent step. The others have an empty or
    // parent folder in front, two folders, or a folder that does not exist.
    for (const char *name : {"\\x\\Zr4Mfd.dll", "..\\Zr4Mfd.dll", "a\\b\\Zr4Mfd.dll", "simdata\\..\\simdata\\Zr4Mfd.dll",
                             "nothere\\Zr4Mfd.dll", "/simdata/Zr4Mfd.dll"}) {
        HMODULE m = LoadLibraryA(name);
        EXPECT_EQ(m, nullptr) << name;
        if (m) FreeLibrary(m);
    }
}

TEST_F(Zr4MfdLibrary, ExportsExactlyTheNineEntryPoints)
{
    HMODULE m = LoadLibraryA("SimData\\Zr4Mfd.dll");
    ASSERT_NE(m, nullptr);
    for (const char *name : {"Zr4MfdCreate", "Zr4MfdDestroy", "Zr4MfdSetAircraft", "Zr4MfdSetMode",
                             "Zr4MfdSetBackColor", "Zr4MfdSetNormColor", "Zr4MfdSetRedColor",
                             "Zr4MfdSetFramebuffer", "Zr4MfdRender"})
        EXPECT_NE(GetProcAddress(m, name), nullptr) << name;
    // An internal function must stay hidden under its plain name and under its C++ mangled one,
    // where 12 is the length of the name and c stands for the char parameter.
    EXPECT_EQ(GetProcAddress(m, "MfdFontGlyph"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "_Z12MfdFontGlyphc"), nullptr);
    FreeLibrary(m);
}

TEST_F(Zr4MfdLibrary, EveryModeDrawsAndTheSurfaceIsLeftAfterTheRender)
{
    HMODULE m = LoadLibraryA("SimData\\Zr4Mfd.dll");
    ASSERT_NE(m, nullptr);
    // GetProcAddress carries no type, so these casts must match the library's own signatures; the
    // compiler cannot notice a difference.
    auto create = (void *(*)(const char *))GetProcAddress(m, "Zr4MfdCreate");
    auto destroy = (void (*)(void))GetProcAddress(m, "Zr4MfdDestroy");
    auto setMode = (void (*)(int, int))GetProcAddress(m, "Zr4MfdSetMode");
    auto back = (void (*)(int, int, int))GetProcAddress(m, "Zr4MfdSetBackColor");
    auto norm = (void (*)(int, int, int))GetProcAddress(m, "Zr4MfdSetNormColor");
    auto framebuffer = (void (*)(int, void *, int, int, int, int))GetProcAddress(m, "Zr4MfdSetFramebuffer");
    auto render = (void (*)(int))GetProcAddress(m, "Zr4MfdRender");
    // The returned block is filled by byte offset below, so those offsets must follow any change
    // to the library's layout.
    uint8_t *block = (uint8_t *)create("simdata\\");
    ASSERT_NE(block, nullptr);
    // A few values, so the pictures have something to plot.
    const double lat = 50.0, lon = 5.0;
    std::memcpy(block + 0x28, &lat, 8);
    std::memcpy(block + 0x30, &lon, 8);
    const int32_t one = 1, range = 40;
    std::memcpy(block + 0xECC, &one, 4);
    const double contactLat = 50.1;
    // Lands at 0xEE0, with the longitude 8 bytes on at 0xEE8. The point is 0.1 degrees north of
    // the position set above, on the same longitude.
    std::memcpy(block + 0xED0 + 0x10, &contactLat, 8);
    std::memcpy(block + 0xED0 + 0x18, &lon, 8);
    std::memcpy(block + 0x6C64, &range, 4);
    back(0, 20, 0);
    norm(40, 255, 40);
    // Green has 6 bits in RGB 565, so 20 >> 2 = 5, and 5 << 5 = 0x00A0; red and blue add nothing.
    // This must agree with the colour passed to back.
    const uint16_t background = (uint16_t)(((20 >> 2) << 5));
    for (int mode : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}) {
        // Filled with 0xFFFF to mark pixels never written, and put on the heap so that it can be
        // freed before the second render.
        auto *surface = new std::vector<uint16_t>(128 * 128, 0xFFFF);
        setMode(2, mode);
        // The row pitch is in bytes: 128 pixels of 2 bytes make 256.
        framebuffer(2, surface->data(), 128, 128, 256, 3);
        render(2);
        int drawn = 0, cleared = 0;
        for (uint16_t p : *surface) {
            drawn += p != background && p != 0xFFFF;
            cleared += p == background;
        }
        EXPECT_GT(drawn, 20) << mode;
        // Pixels still at 0xFFFF are in neither count, so a total of 16384 means that the render
        // wrote the whole surface.
        EXPECT_EQ(drawn + cleared, 128 * 128) << mode;
        // The surface is gone; a second render must not reach it (AddressSanitizer watches).
        delete surface;
        render(2);
    }
    // Another pixel mode is not drawn.
    std::vector<uint16_t> other(64 * 64, 0x1234);
    setMode(0, 1);
    framebuffer(0, other.data(), 64, 64, 128, 2);
    render(0);
    for (uint16_t p : other) ASSERT_EQ(p, 0x1234);
    // Must come before FreeLibrary, as the pointer leads into the library's code.
    destroy();
    FreeLibrary(m);
}

}  // namespace
