// Texture-font rendering of the sample world: each character through FreeType (8-bit
// anti-aliased coverage), packed left to right, row by row, onto 256 x 256 sheets, and the
// ".TFD" file that records where each glyph lies. Uses only the standard library and
// FreeType, so the build can run it alone to generate the expected byte sums.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/mkworld/mkw_tfdfont.h"

namespace {

// One font's recipe: which outlines to load and how to cut them into cells. Glyphs are placed on
// the sheets in character order, so a changed size or scale moves the cells after it.
struct FontRecipe {
    const char *name;
    const char *ttf;
    int32_t firstSheetId;
    int32_t maxSheets;    // ids up to the next font's first id
    // Needs a name for each of the maxSheets sheets; the HUD font is held to one, so its null
    // second entry is not reached.
    const char *sheetNames[2];
    int height;           // cell height, also the line height
    // Two more than the height in both recipes, which leaves clear pixel rows between the lines of
    // cells.
    int rowPitch;
    int pixelSize;        // FreeType pixel size
    double condense;      // horizontal scale of the outlines
    int firstChar, glyphCount;
};

const FontRecipe kFonts[2] = {
    {"ARIALC26.TFD", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13, 2,
     {"fntar26a@.tga", "fntar26b@.tga"}, 26, 28, 21, 0.86, 32, 224},
    {"HUDFONT1.TFD", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 15, 1,
     {"fnthud1@.tga", nullptr}, 20, 22, 17, 1.0, 32, 96},
};

// Windows-1252 characters 0x80 .. 0x9F (0 where the code page has none).
const uint16_t kCp1252[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Maps a character code to Unicode, with 0 meaning that it has no glyph. Codes from 0xA0 up equal
// their Unicode values, so only 0x80 to 0x9F need the table: 0x80 gives 0x20AC.
uint32_t CodePoint(int c) {
    if (c >= 0x80 && c < 0xA0) return kCp1252[c - 0x80];
    if (c == 0x7F) return 0;
    return (uint32_t)c;
}

// Overwrites four bytes in place, low byte first; the buffer must already reach at + 4.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

// Packs the glyphs and builds the font file in a local buffer that reaches out.tfd only on
// success, so a failed font keeps an empty one.
bool RenderFont(FT_Library lib, const FontRecipe &recipe, MkwTfdFontData &out) {
    out.name = recipe.name;
    out.firstSheetId = recipe.firstSheetId;
    FT_Face face;
    if (FT_New_Face(lib, recipe.ttf, 0, &face) != 0) {
        fprintf(stderr, "mkworld: cannot open the font %s\n", recipe.ttf);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)recipe.pixelSize);
    // 16.16 fixed point: 0.86 becomes 56361. The transform also scales each glyph's advance, so
    // cells narrow along with the outlines.
    FT_Matrix m = {(FT_Fixed)std::lround(recipe.condense * 65536.0), 0, 0, 0x10000};
    FT_Set_Transform(face, &m, nullptr);
    const int S = MKW_TFD_SHEET_SIDE;
    const int ascender = (int)(face->size->metrics.ascender >> 6);
    const int descender = (int)(-face->size->metrics.descender >> 6);
    // Centres the font's ascent and descent within the cell height.
    const int baseline = ascender + (recipe.height - ascender - descender) / 2;

    std::vector<uint8_t> tfd(MKW_TFD_BYTES, 0);
    int sheet = 0, row = 0, x = 0;
    // Starts a sheet white with zero alpha, so that filtering at glyph edges blends coverage
    // without dark fringes.
    auto newSheet = [&]() {
        out.sheets.push_back({recipe.sheetNames[out.sheets.size()], std::vector<uint8_t>((size_t)S * S * 4, 0)});
        for (size_t i = 0; i < out.sheets.back().bgra.size(); i += 4)
            out.sheets.back().bgra[i] = out.sheets.back().bgra[i + 1] = out.sheets.back().bgra[i + 2] = 255;
    };
    newSheet();
    bool ok = true;
    for (int i = 0; i < recipe.glyphCount && ok; ++i) {
        int c = recipe.firstChar + i;
        uint32_t cp = CodePoint(c);
        FT_UInt index = cp ? FT_Get_Char_Index(face, cp) : 0;
        int width = 0;
        FT_GlyphSlot g = face->glyph;
        bool drawn = false;
        if (index && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) == 0) {
            // Advances are in 1/64 pixel; adding 32 rounds to the nearest: 736 (11.5 pixels) gives
            // 12.
            width = (int)((g->advance.x + 32) >> 6);
            drawn = true;
        } else {
            // No glyph: an empty cell as wide as a blank.
            FT_Load_Char(face, ' ', FT_LOAD_DEFAULT);
            width = (int)((face->glyph->advance.x + 32) >> 6);
        }
        if (width < 1) width = 1;
        if (x + width > S) {
            x = 0;
            // A pitch of 28 fits nine rows on a sheet (252 pixels); a tenth would need 280.
            if ((++row + 1) * recipe.rowPitch > S) {
                row = 0;
                // Checked before newSheet, which indexes sheetNames by the number of sheets.
                if (++sheet >= recipe.maxSheets) {
                    fprintf(stderr, "mkworld: %s needs more than %d sheets\n", recipe.name, recipe.maxSheets);
                    ok = false;
                    break;
                }
                newSheet();
            }
        }
        if (drawn) {
            std::vector<uint8_t> &px = out.sheets[(size_t)sheet].bgra;
            const FT_Bitmap &bm = g->bitmap;
            // A glyph reaching left of its origin is shifted right into its cell, and columns past
            // the advance are dropped, so no glyph draws over its neighbour.
            int left = g->bitmap_left < 0 ? 0 : g->bitmap_left;
            for (int by = 0; by < (int)bm.rows; ++by) {
                int cy = baseline - g->bitmap_top + by;
                if (cy < 0 || cy >= recipe.height) continue;
                for (int bx = 0; bx < (int)bm.width; ++bx) {
                    int cx = left + bx;
                    if (cx >= width) continue;
                    uint8_t a = bm.buffer[by * bm.pitch + bx];
                    size_t at = (((size_t)(row * recipe.rowPitch + cy)) * S + (size_t)(x + cx)) * 4;
                    px[at + 3] = a;
                }
            }
        }
        // Records of 32 bytes follow a 36-byte header; 256 of them fill the 8228 bytes exactly.
        size_t rec = 36 + 32 * (size_t)i;
        Put32(tfd, rec + 0, (uint32_t)sheet);
        Put32(tfd, rec + 4, (uint32_t)row);
        Put32(tfd, rec + 8, (uint32_t)x);
        Put32(tfd, rec + 12, (uint32_t)width);
        x += width + 1;  // a clear column between glyphs keeps filtering from bleeding
    }
    FT_Done_Face(face);
    if (!ok) return false;
    Put32(tfd, 0, (uint32_t)recipe.height);
    Put32(tfd, 4, (uint32_t)recipe.rowPitch);
    Put32(tfd, 8, (uint32_t)recipe.firstChar);
    Put32(tfd, 12, (uint32_t)recipe.glyphCount);
    Put32(tfd, 16, (uint32_t)out.sheets.size());
    // The header has room for four sheet ids, at bytes 20 to 35.
    for (size_t s = 0; s < out.sheets.size(); ++s) Put32(tfd, 20 + 4 * s, (uint32_t)(recipe.firstSheetId + (int)s));
    out.tfd = tfd;
    return true;
}

}  // namespace

const std::vector<MkwTfdFontData> &MkwTfdFonts(void) {
    static const std::vector<MkwTfdFontData> fonts = [] {
        std::vector<MkwTfdFontData> v(2);
        FT_Library lib;
        if (FT_Init_FreeType(&lib) != 0) {
            fprintf(stderr, "mkworld: FreeType did not start\n");
            return v;
        }
        // A failed font keeps its slot with an empty tfd, whose size makes MkwWriteTfdFonts return
        // -1.
        for (int i = 0; i < 2; ++i)
            if (!RenderFont(lib, kFonts[i], v[(size_t)i])) v[(size_t)i].tfd.clear();
        FT_Done_FreeType(lib);
        return v;
    }();
    return fonts;
}

int32_t MkwTfdByteSum(const std::vector<uint8_t> &bytes) {
    int32_t sum = 0;
    // The cast makes bytes from 0x80 up negative: 0xFF adds -1.
    for (uint8_t b : bytes) sum += (int8_t)b;
    return sum;
}
