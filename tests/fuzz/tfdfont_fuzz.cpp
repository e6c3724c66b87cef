// Fuzz target of the texture fonts: the bytes as both font files of "simdata\" in the
// application folder, loaded by the font system's start with its data check, over glyph
// sheets of the sample world's size; then every character measured and a text of all of them
// drawn in each alignment, upright and slanted (the quads go to an empty driver slot).
// World inputs: simdata/*.TFD
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/apppath.h"
#include "core/simglobals.h"
#include "gfx/g2dtarget.h"
#include "gfx/tfdfont.h"
#include "gfx/texslot.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/worldtexlists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TexSlot *sheets = nullptr;
    if (!sheets) {
        FuzzLogsQuiet();
        AppPathSet(FuzzTempDir().c_str());
        sheets = new TexSlot[17]();
        for (int id = 13; id <= 16; ++id) {
            sheets[id].state = 1;
            sheets[id].width = sheets[id].height = 256;
        }
        TexSlotArraySet(TFD_EFFECTS_LIBRARY, sheets, 16);
        g_g2dClip = {0, 799, 0, 599};
    }
    FuzzWriteFile("simdata/ARIALC26.TFD", data, size);
    FuzzWriteFile("simdata/HUDFONT1.TFD", data, size);
    FontSystemStart();
    SimExitCode = 0;
    if (FontFirst) {
        FontStyleScreen();
        char text[256];
        for (int c = 1; c < 256; ++c) {
            FontCharWidth((uint8_t)c);
            text[c - 1] = (char)c;
        }
        text[255] = 0;
        FontStringWidth(text);
        FontHeightScaledBy(1.0f, 1.0f);
        for (void (*align)(void) : {FontAlignLeft, FontAlignCenter, FontAlignRight}) {
            align();
            FontDrawString(400, 300, text);
        }
        FontSetSlant(0.2f);
        FontDrawString(400, 300, text);
    }
    FontSystemStop();
    return 0;
}
