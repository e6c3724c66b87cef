// Sample-world texture fonts: writes "ARIALC26.TFD" and "HUDFONT1.TFD" into "simdata/", and
// gives their glyph sheets to the effects image list as 32-bit TGA images with alpha.
#include "tools/mkworld/mkw_tfdfont.h"

#include "gfx/imgformat.h"
#include "tools/mkworld/mkw_image.h"
#include "tools/mkworld/mkworld.h"

std::vector<MkwImageFile> MkwTfdFontSheets(void) {
    std::vector<MkwImageFile> v;
    for (const MkwTfdFontData &f : MkwTfdFonts())
        for (const MkwTfdSheet &s : f.sheets) {
            MkwImageFile img;
            img.name = s.name;
            img.side = MKW_TFD_SHEET_SIDE;
            img.bytes = MkwTgaImage(2, MKW_TFD_SHEET_SIDE, MKW_TFD_SHEET_SIDE, 32, s.bgra.data(), false);
            img.format = IMG_ARGB_8888;
            img.pixels = s.bgra;
            img.hasAlpha = 1;
            v.push_back(img);
        }
    return v;
}

static int MkwWriteTfdFonts(const std::string &root) {
    for (const MkwTfdFontData &f : MkwTfdFonts()) {
        if (f.tfd.size() != MKW_TFD_BYTES) return -1;
        if (MkwWriteFile(root, "simdata/" + f.name, f.tfd) != 0) return -1;
    }
    return 0;
}

MKW_WRITER("tfdfont", MkwWriteTfdFonts);
