// Sample-world objects textures ("TXTOBJ.INI"): ids 0 to 84 8-bit PCX in the objects
// palette, ids 85 to 199 empty lines, ids 200 to 205 the blank RGB 565 display textures the
// cockpit pages draw into. The 8-bit ones: aircraft, ship and vehicle materials; the walls of the eleven box-building styles
// (ids 14 to 24, one storey by one bay every 8 x 8 texels); the airport patches (ids 32 to 36:
// runway surface, the designation digits and letters drawn through FreeType, threshold bars,
// touchdown zone, markings) laid out for the patches' texel rectangles; paint panels; roofs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>

#include "gfx/g2dimage.h"
#include "tools/mkworld/mkw_image.h"
#include "tools/mkworld/mkw_palette.h"

namespace {

const int S = 64;

uint8_t Shade(int ramp, int shade) { return (uint8_t)MkwRampIndex(ramp, shade); }

// ---- materials (ids 0 to 13 and 25 to 31) ----

MkwPixels Metal(void) {
    // Metal panels with rivet rows.
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_GREY, 7, 9, 8, 31);
    for (int i = 0; i < S; i += 16) MkwRect(p, S, 0, i, S, i + 1, Shade(MKW_OBJ_GREY, 4));
    for (int y = 4; y < S; y += 16)
        for (int x = 2; x < S; x += 4) p[(size_t)y * S + x] = Shade(MKW_OBJ_GREY, 11);
    return p;
}

MkwPixels Camouflage(void) {
    MkwPixels p((size_t)S * S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            double n = MkwValueNoise((x + 0.5) / S, (y + 0.5) / S, 4, 33);
            double g = MkwValueNoise((x + 0.5) / S, (y + 0.5) / S, 16, 34);
            int ramp = n < 0.45 ? MKW_OBJ_CAMO_GREEN : n < 0.7 ? MKW_OBJ_CAMO_BROWN : MKW_OBJ_TAN;
            p[(size_t)y * S + x] = Shade(ramp, 5 + (int)(g * 3));
        }
    return p;
}

MkwPixels Deck(void) {
    // Carrier deck: dark non-skid, white edge and yellow landing-area lines.
    const int R = 128;
    MkwPixels p = MkwRampNoise(R, MKW_OBJ_DECK, 5, 9, 16, 35);
    MkwRect(p, R, 0, 0, 3, R, Shade(MKW_OBJ_WHITE, 12));
    MkwRect(p, R, R - 3, 0, R, R, Shade(MKW_OBJ_WHITE, 12));
    MkwRect(p, R, 62, 0, 66, R, Shade(MKW_OBJ_YELLOW, 9));
    return p;
}

MkwPixels JetSkin(void) {
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_NAVY, 9, 11, 8, 36);
    for (int i = 8; i < S; i += 24) MkwRect(p, S, i, 0, i + 1, S, Shade(MKW_OBJ_NAVY, 6));
    MkwRect(p, S, 0, 30, S, 31, Shade(MKW_OBJ_NAVY, 6));
    return p;
}

// A vertical gradient of one ramp, with an optional diagonal highlight (glass).
MkwPixels Gradient(int ramp, int lo, int hi, bool streak) {
    MkwPixels p((size_t)S * S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x)
            p[(size_t)y * S + x] = Shade(ramp, (streak && std::abs(x - y) < 3) ? 15 : lo + y * (hi - lo + 1) / S);
    return p;
}

// Ribs across u: corrugated sheets or siding.
MkwPixels Ribs(int ramp, int mid, int depth, double period) {
    MkwPixels p((size_t)S * S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x)
            p[(size_t)y * S + x] = Shade(ramp, mid + (int)std::lround(depth * std::sin(x * 6.2832 / period)));
    return p;
}

MkwPixels HullRed(void) {
    // Anti-fouling red below a black boot top, haze grey above.
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_NAVY, 7, 9, 8, 37);
    MkwPixels red = MkwRampNoise(S, MKW_OBJ_RED, 4, 6, 8, 38);
    for (int y = 40; y < S; ++y)
        for (int x = 0; x < S; ++x) p[(size_t)y * S + x] = red[(size_t)y * S + x];
    MkwRect(p, S, 0, 36, S, 40, Shade(MKW_OBJ_GREY, 1));
    return p;
}

MkwPixels Rust(void) {
    // Rust with vertical streaks running down from the seams.
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_RUST, 3, 10, 8, 39);
    for (int x = 0; x < S; ++x) {
        uint32_t h = MkwHash(x, 0, 40);
        if ((h & 7) != 0) continue;
        for (int y = 0; y < S; ++y)
            if ((int)(h >> 8) % S < y) p[(size_t)y * S + x] = Shade(MKW_OBJ_RUST, 2);
    }
    return p;
}

MkwPixels Tyre(void) {
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_GREY, 1, 3, 8, 41);
    for (int y = 0; y < S; y += 8) MkwRect(p, S, 0, y, S, y + 2, Shade(MKW_OBJ_GREY, 0));
    return p;
}

MkwPixels Canvas(void) {
    // A woven tarpaulin: alternate light and dark threads.
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_CAMO_GREEN, 5, 8, 8, 42);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x)
            if (((x ^ y) & 1) == 0) p[(size_t)y * S + x] = (uint8_t)(p[(size_t)y * S + x] - 1);
    return p;
}

MkwPixels FuelTank(void) {
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_WHITE, 9, 12, 8, 43);
    for (int y = 0; y < S; y += 16) MkwRect(p, S, 0, y, S, y + 2, Shade(MKW_OBJ_GREY, 8));
    MkwRect(p, S, 28, 0, 36, S, Shade(MKW_OBJ_RED, 7));  // a painted band
    return p;
}

MkwPixels Grating(void) {
    MkwPixels p((size_t)S * S, Shade(MKW_OBJ_GREY, 3));
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x)
            if (x % 4 == 0 || y % 4 == 0) p[(size_t)y * S + x] = Shade(MKW_OBJ_GREY, 11);
    return p;
}

MkwPixels Crate(void) {
    // Wooden planks with dark joints and a cross brace.
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_TAN, 5, 9, 16, 44);
    for (int y = 0; y < S; y += 8) MkwRect(p, S, 0, y, S, y + 1, Shade(MKW_OBJ_CAMO_BROWN, 3));
    for (int i = 0; i < S; ++i) MkwRect(p, S, i, i, i + 3, i + 1, Shade(MKW_OBJ_TAN, 4));
    return p;
}

MkwPixels Bunker(void) {
    // Concrete blocks with rain stains.
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_GREY, 7, 10, 8, 45);
    for (int y = 0; y < S; y += 16) {
        MkwRect(p, S, 0, y, S, y + 1, Shade(MKW_OBJ_GREY, 5));
        for (int x = (y / 16 % 2) * 16; x < S; x += 32) MkwRect(p, S, x, y, x + 1, y + 16, Shade(MKW_OBJ_GREY, 5));
    }
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x)
            if (MkwValueNoise((x + 0.5) / S, (y + 0.5) / (S * 4.0), 8, 46) > 0.72) p[(size_t)y * S + x] -= 2;
    return p;
}

MkwPixels Exhaust(void) {
    // Scorched metal: grey at one end, burnt toward the other.
    MkwPixels p((size_t)S * S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            double n = MkwFbm((x + 0.5) / S, (y + 0.5) / S, 8, 47);
            bool burnt = y + n * 20 > 36;
            p[(size_t)y * S + x] = burnt ? Shade(MKW_OBJ_RUST, 2 + (int)(n * 4)) : Shade(MKW_OBJ_GREY, 6 + (int)(n * 4));
        }
    return p;
}

MkwPixels Track(void) {
    // Track links: a dark band with a lighter guide horn in each link.
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_GREY, 2, 4, 8, 48);
    for (int y = 0; y < S; y += 8) {
        MkwRect(p, S, 0, y, S, y + 1, Shade(MKW_OBJ_GREY, 0));
        MkwRect(p, S, 28, y + 2, 36, y + 6, Shade(MKW_OBJ_GREY, 8));
    }
    return p;
}

MkwPixels Roundel(void) {
    // Roundel insignia: blue ring, white, red centre.
    MkwPixels p((size_t)S * S, Shade(MKW_OBJ_NAVY, 9));
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            double d = std::hypot(x + 0.5 - S / 2.0, y + 0.5 - S / 2.0) / (S / 2.0);
            uint8_t &q = p[(size_t)y * S + x];
            if (d < 0.33) q = Shade(MKW_OBJ_RED, 8);
            else if (d < 0.66) q = Shade(MKW_OBJ_WHITE, 14);
            else if (d < 0.98) q = Shade(MKW_OBJ_BLUE, 7);
        }
    return p;
}

// ---- building walls (ids 14 to 24) and the roof (id 84) ----

enum WallKind { WALL_PLAIN, WALL_BRICK, WALL_RIBBED, WALL_CURTAIN, WALL_BANDS };
struct WallStyle {
    const char *name;
    WallKind kind;
    int ramp, lo, hi;            // wall material
    int winRamp, winLo, winHi;   // window glass
    int x0, x1, y0, y1;          // window within its 8 x 8 storey-and-bay cell
    bool topStoreyOnly;
    uint32_t key;
};

const WallStyle kWalls[11] = {
    {"wall01.pcx", WALL_PLAIN, MKW_OBJ_GREY, 8, 10, MKW_OBJ_GLASS, 2, 5, 1, 7, 2, 6, false, 61},    // offices
    {"wall02.pcx", WALL_BRICK, MKW_OBJ_RED, 4, 6, MKW_OBJ_GLASS, 2, 4, 2, 6, 2, 6, false, 62},     // red brick
    {"wall03.pcx", WALL_CURTAIN, MKW_OBJ_BLUE, 5, 8, MKW_OBJ_GLASS, 4, 8, 0, 8, 0, 8, false, 63},  // glass tower
    {"wall04.pcx", WALL_RIBBED, MKW_OBJ_TAN, 6, 9, MKW_OBJ_GLASS, 3, 5, 1, 7, 2, 5, true, 64},     // warehouse
    {"wall05.pcx", WALL_PLAIN, MKW_OBJ_WHITE, 8, 11, MKW_OBJ_GLASS, 2, 4, 2, 6, 1, 6, false, 65},  // stucco
    {"wall06.pcx", WALL_BRICK, MKW_OBJ_RUST, 5, 7, MKW_OBJ_GLASS, 2, 4, 2, 6, 2, 6, false, 66},    // brown brick
    {"wall07.pcx", WALL_BANDS, MKW_OBJ_NAVY, 6, 8, MKW_OBJ_NAVY, 1, 3, 0, 8, 2, 6, false, 67},     // ribbon windows
    {"wall08.pcx", WALL_PLAIN, MKW_OBJ_TAN, 9, 12, MKW_OBJ_GLASS, 1, 3, 3, 5, 1, 7, false, 68},    // sandstone
    {"wall09.pcx", WALL_RIBBED, MKW_OBJ_OLIVE, 5, 7, MKW_OBJ_GLASS, 4, 6, 1, 7, 1, 3, false, 69},  // industrial
    {"wall10.pcx", WALL_PLAIN, MKW_OBJ_SKIN, 9, 11, MKW_OBJ_GLASS, 2, 5, 1, 6, 1, 5, false, 70},   // apartments
    {"wall11.pcx", WALL_RIBBED, MKW_OBJ_NAVY, 7, 9, MKW_OBJ_GREY, 2, 3, 2, 6, 3, 7, true, 71},     // metal siding
};

MkwPixels Wall(const WallStyle &w) {
    MkwPixels p = MkwRampNoise(S, w.ramp, w.lo, w.hi, 8, w.key);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            uint8_t &q = p[(size_t)y * S + x];
            if (w.kind == WALL_BRICK && (y % 3 == 0 || (x + (y / 3 % 2) * 3) % 6 == 0)) q = Shade(MKW_OBJ_GREY, 7);
            if (w.kind == WALL_RIBBED && x % 2 == 0) q = (uint8_t)(q - 1);
        }
    for (int cy = 0; cy < S / 8; ++cy)
        for (int cx = 0; cx < S / 8; ++cx) {
            if (w.topStoreyOnly && cy != 0) continue;
            uint32_t h = MkwHash(cx, cy, w.key);
            // A few windows are lit; the rest show the glass in its shades.
            uint8_t glass = (h & 0xFF) < 30 ? Shade(MKW_OBJ_YELLOW, 12)
                                            : Shade(w.winRamp, w.winLo + (int)((h >> 8) % (uint32_t)(w.winHi - w.winLo + 1)));
            MkwRect(p, S, cx * 8 + w.x0, cy * 8 + w.y0, cx * 8 + w.x1, cy * 8 + w.y1, glass);
            if (w.kind == WALL_CURTAIN) {
                MkwRect(p, S, cx * 8, cy * 8, cx * 8 + 8, cy * 8 + 1, Shade(MKW_OBJ_GREY, 11));  // mullions
                MkwRect(p, S, cx * 8, cy * 8, cx * 8 + 1, cy * 8 + 8, Shade(MKW_OBJ_GREY, 11));
            }
            if (w.kind == WALL_PLAIN && w.ramp == MKW_OBJ_SKIN)  // balcony rails under the windows
                MkwRect(p, S, cx * 8, cy * 8 + 6, cx * 8 + 8, cy * 8 + 7, Shade(MKW_OBJ_GREY, 5));
        }
    return p;
}

MkwPixels Roof(void) {
    // Gravel over tar with a few vents and hatches.
    MkwPixels p = MkwRampNoise(S, MKW_OBJ_GREY, 4, 8, 16, 80);
    for (int i = 0; i < 5; ++i) {
        uint32_t h = MkwHash(i, 0, 81);
        int x = (int)(h % 56), y = (int)((h >> 8) % 56), n = 4 + (int)((h >> 16) % 5);
        MkwRect(p, S, x, y, x + n, y + n, Shade(MKW_OBJ_GREY, 11));
        MkwRect(p, S, x + 1, y + 1, x + n - 1, y + n - 1, Shade(MKW_OBJ_GREY, 2));
    }
    return p;
}

// ---- airport patches (ids 32 to 36), in the grey ramp from asphalt to white paint ----

const int kAsphaltLo = 2, kAsphaltHi = 4, kPaint = 15;

MkwPixels Asphalt(int side, uint32_t key) { return MkwRampNoise(side, MKW_OBJ_GREY, kAsphaltLo, kAsphaltHi, 8, key); }

// Paint with a little wear: some texels show the asphalt through.
void Paint(MkwPixels &p, int side, int x0, int y0, int x1, int y1, uint32_t key) {
    for (int y = y0; y < y1 && y < side; ++y)
        for (int x = x0; x < x1 && x < side; ++x)
            p[(size_t)y * side + x] = Shade(MKW_OBJ_GREY, (MkwHash(x, y, key) & 31) == 0 ? 10 : kPaint);
}

MkwPixels RunwaySurface(void) {
    // Across u the runway's width, along v one 128th of its length per texel: edge lines,
    // the centre-line dash, and tyre marks left of the centre.
    const int R = 128;
    MkwPixels p = Asphalt(R, 90);
    for (int y = 0; y < R; ++y)
        for (int x = 16; x < 48; ++x)
            if (MkwValueNoise((x + 0.5) / R, (y + 0.5) / R, 16, 91) > 0.75) p[(size_t)y * R + x] = Shade(MKW_OBJ_GREY, 1);
    Paint(p, R, 2, 0, 6, R, 92);
    Paint(p, R, R - 6, 0, R - 2, R, 93);
    Paint(p, R, 62, 0, 66, 64, 94);
    return p;
}

// Glyph coverage stretched over a w x h box, through FreeType; empty when no font renders.
std::vector<uint8_t> GlyphBox(FT_Face face, char c, int w, int h) {
    std::vector<uint8_t> out((size_t)w * h, 0);
    if (!face || FT_Load_Char(face, (FT_ULong)(unsigned char)c, FT_LOAD_RENDER) != 0) return out;
    const FT_Bitmap &bm = face->glyph->bitmap;
    if (bm.width == 0 || bm.rows == 0) return out;
    // Each output texel averages the glyph pixels it covers.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx0 = x * (int)bm.width / w, sx1 = ((x + 1) * (int)bm.width + w - 1) / w;
            int sy0 = y * (int)bm.rows / h, sy1 = ((y + 1) * (int)bm.rows + h - 1) / h;
            int sum = 0, n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx, ++n) sum += bm.buffer[sy * bm.pitch + sx];
            out[(size_t)y * w + x] = (uint8_t)(n ? sum / n : 0);
        }
    return out;
}

// Where the designation table finds its glyphs: u0, v0, u1, v1 (v0 the glyph's foot).
struct GlyphRect {
    char glyph;
    int u0, v0, u1, v1;
};
const GlyphRect kGlyphs[] = {
    {'0', 63, 120, 82, 65}, {'1', 2, 62, 22, 6},    {'2', 22, 62, 42, 6},   {'3', 43, 62, 62, 6},
    {'4', 63, 62, 82, 6},   {'5', 83, 62, 102, 6},  {'6', 103, 62, 122, 6}, {'7', 2, 120, 22, 65},
    {'8', 22, 120, 42, 65}, {'9', 43, 120, 62, 65}, {'L', 83, 120, 102, 65}, {'R', 103, 120, 122, 65},
    // 'C' is the left part of the '0' (63 to 77), as the designation table reads it.
};

MkwPixels Designations(void) {
    const int R = 128;
    MkwPixels p = Asphalt(R, 95);
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) == 0 &&
        FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, &face) != 0)
        face = nullptr;
    if (face) FT_Set_Pixel_Sizes(face, 0, 96);
    else fprintf(stderr, "mkworld: no font for the runway designations\n");
    for (const GlyphRect &g : kGlyphs) {
        // The glyph stands upright in the image, its foot at v0, with a texel of margin.
        int x0 = g.u0 + 1, x1 = g.u1 - 1, y0 = g.v1 + 1, y1 = g.v0 - 1;
        std::vector<uint8_t> cover = GlyphBox(face, g.glyph, x1 - x0, y1 - y0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int c = cover[(size_t)(y - y0) * (x1 - x0) + (x - x0)];
                int base = p[(size_t)y * R + x] - MKW_OBJ_GREY * 16;
                p[(size_t)y * R + x] = Shade(MKW_OBJ_GREY, base + (kPaint - base) * c / 255);
            }
    }
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
    return p;
}

MkwPixels ThresholdBars(void) {
    // The piano keys: four long bars either side of the centre line, across the full width.
    const int R = 128;
    MkwPixels p = Asphalt(R, 96);
    for (int x : {8, 20, 32, 44, 76, 88, 100, 112}) Paint(p, R, x, 0, x + 8, R, 97 + (uint32_t)x);
    return p;
}

MkwPixels TouchdownZone(void) {
    // Three bars on each side of the centre line.
    const int R = 128;
    MkwPixels p = Asphalt(R, 98);
    for (int x : {14, 26, 38, 82, 94, 106}) Paint(p, R, x, 16, x + 8, 112, 99 + (uint32_t)x);
    return p;
}

MkwPixels Markings(void) {
    // Kinds 9 to 12 read the painted areas u 0 to 24 and 37 to 63; between them asphalt.
    MkwPixels p = Asphalt(S, 100);
    Paint(p, S, 0, 0, 26, S, 101);
    Paint(p, S, 36, 0, S, S, 102);
    return p;
}

}  // namespace

std::vector<MkwImageFile> MkwObjectImages(void) {
    const MkwPalette &pal = MkwObjectPalette();
    std::vector<MkwImageFile> v;
    auto add = [&](const char *name, const MkwPixels &p) {
        int side = (int)std::lround(std::sqrt((double)p.size()));
        v.push_back(MkwPcx8(name, side, p, pal, false));
    };
    add("metal.pcx", Metal());                                            // 0
    add("white.pcx", MkwPixels((size_t)S * S, Shade(MKW_OBJ_WHITE, 15)));  // 1: plain white, under vertex colours
    add("camo.pcx", Camouflage());                                        // 2
    add("deck.pcx", Deck());                                              // 3
    add("jetskin.pcx", JetSkin());                                        // 4
    add("canopy.pcx", Gradient(MKW_OBJ_GLASS, 3, 10, true));              // 5
    add("hangar.pcx", Ribs(MKW_OBJ_TAN, 6, 3, 8.0));                      // 6
    add("roundel.pcx", Roundel());                                        // 7
    add("rust.pcx", Rust());                                              // 8
    add("olive.pcx", MkwRampNoise(S, MKW_OBJ_OLIVE, 4, 8, 8, 49));        // 9
    add("hullred.pcx", HullRed());                                        // 10
    add("whitepnt.pcx", MkwRampNoise(S, MKW_OBJ_WHITE, 9, 12, 4, 50));    // 11
    add("tyre.pcx", Tyre());                                              // 12
    add("window.pcx", Gradient(MKW_OBJ_GLASS, 2, 7, false));              // 13
    for (const WallStyle &w : kWalls) add(w.name, Wall(w));               // 14 to 24
    add("tarp.pcx", Canvas());                                            // 25
    add("fueltank.pcx", FuelTank());                                      // 26
    add("grating.pcx", Grating());                                        // 27
    add("crate.pcx", Crate());                                            // 28
    add("bunker.pcx", Bunker());                                          // 29
    add("exhaust.pcx", Exhaust());                                        // 30
    add("track.pcx", Track());                                            // 31
    add("apsurf.pcx", RunwaySurface());                                   // 32
    add("apdesig.pcx", Designations());                                   // 33
    add("apthresh.pcx", ThresholdBars());                                 // 34
    add("aptdz.pcx", TouchdownZone());                                    // 35
    add("apmarks.pcx", Markings());                                       // 36
    // 37 to 83: plain paint panels, three bands of every ramp of the palette.
    for (int i = 0; v.size() < 84; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "paint%02d.pcx", (int)v.size());
        int ramp = i / 3, band = i % 3;
        add(name, MkwRampNoise(32, ramp, 2 + band * 5, 5 + band * 5, 4, 200 + (uint32_t)i));
    }
    add("roof.pcx", Roof());                                              // 84
    // Ids go by line: empty lines up to the display textures.
    while (v.size() < MKW_DISPLAY_TEXTURE_FIRST) v.push_back(MkwImageFile{"", {}, 0, 0, {}, 0});
    // 200 to 205: the cockpit displays, 128 x 128, 16 bits a pixel, blank until a page draws.
    for (int id = MKW_DISPLAY_TEXTURE_FIRST; id <= MKW_DISPLAY_TEXTURE_LAST; ++id) {
        char name[16];
        std::snprintf(name, sizeof name, "mfd%d.tga", id);
        v.push_back(MkwTga(name, TGA_TYPE_TRUE, 128, 16, MkwPixels((size_t)128 * 128 * 2, 0)));
    }
    return v;
}
