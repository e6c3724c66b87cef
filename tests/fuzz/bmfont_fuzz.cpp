// Fuzz target of the bitmap fonts: the bytes as the files of the three table sizes (fonts A,
// C and the small screen font) in "simdata\" of the application folder, each read into its
// table, then every character drawn in fonts A, B and C into a small 2D target.
// World inputs: simdata/ZR3X0*.DAT
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/simglobals.h"
#include "gfx/bmfont.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "tests/fuzz/fuzz_support.h"

enum { TARGET_W = 800, TARGET_H = 24 };

// Every character but the two that end a text, 99 at a time, in each blitter font.
static void DrawAll(void)
{
    char text[BMFONT_MAX_CHARS];
    for (int font = 0; font < 3; ++font) {
        G2dTextState.font = (uint8_t)font;
        int ch = 1;
        while (ch < 256) {
            int n = 0;
            for (; ch < 256 && n < BMFONT_MAX_CHARS - 1; ++ch)
                if (ch != 13) text[n++] = (char)ch;
            text[n] = 0;
            G2dTextDraw_Vga(0, 4, 0, text, G2dPositionList);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<uint8_t> *target = nullptr;
    if (!target) {
        FuzzLogsQuiet();
        AppPathSet(FuzzTempDir().c_str());
        target = new std::vector<uint8_t>((size_t)TARGET_W * TARGET_H);
        G2dTargetSet(target->data(), TARGET_W, TARGET_H, TARGET_W, 0, 0x80000000u);
        G2dTextState.colourIndex = 7;
        G2dTextState.backgroundIndex = 0xFF;
        G2dTextState.shadow = 1;
        G2dTextState.rightMargin = 7;
    }
    static const char *const kNames[3] = {"ZR3X07A.DAT", "ZR3X07C.DAT", "ZR3X09.DAT"};
    static const int kFonts[3] = {0, 2, 4};
    for (int i = 0; i < 3; ++i) {
        FuzzWriteFile(std::string("simdata/") + kNames[i], data, size);
        BitmapFontRead(kNames[i], BitmapFontGet(kFonts[i]));
    }
    SimExitCode = 0;
    DrawAll();
    return 0;
}
