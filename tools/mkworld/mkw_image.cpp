// Sample-world images: the PCX and TGA writers, the drawing helpers of every texture list
// (tileable value noise in the ramps of the terrain and objects palettes for 8-bit PCX, or true
// colour TGA), the terrain textures (water, grass, forest, fields, runways and taxiways, city
// blocks) and the three list files. Every image is a square power of two.
#include "tools/mkworld/mkw_image.h"
#include "tools/mkworld/mkw_tfdfont.h"

#include <cmath>
#include <map>

#include "gfx/g2dimage.h"
#include "tools/mkworld/mkw_palette.h"
#include "tools/mkworld/mkworld.h"

// ---- writers ----

std::vector<uint8_t> MkwPcxImage(int width, int height, const uint8_t *pixels, const uint8_t *palette768) {
    // The buffer starts as a zeroed header, so a header field not set below reads as zero, such as
    // the image's left and top corner. Pixels and palette are then appended to the same vector.
    std::vector<uint8_t> b(PCX_HEADER_BYTES, 0);
    auto put16 = [&](int off, int v) {
        b[off] = (uint8_t)v;
        b[off + 1] = (uint8_t)(v >> 8);
    };
    b[PCX_OFF_MANUFACTURER] = 10;
    b[PCX_OFF_VERSION] = 5;
    b[PCX_OFF_ENCODING] = 1;
    b[PCX_OFF_BITS] = 8;
    // The format stores the last column and row, not the size: a 64-pixel side is written as 63.
    put16(PCX_OFF_XMAX, width - 1);
    put16(PCX_OFF_YMAX, height - 1);
    put16(PCX_OFF_HDPI, 72);
    put16(PCX_OFF_VDPI, 72);
    b[PCX_OFF_PLANES] = 1;
    int bytesPerLine = width + (width & 1);  // the format wants an even count
    put16(PCX_OFF_BYTES_PER_LINE, bytesPerLine);
    put16(PCX_OFF_PALETTE_INFO, 1);
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = pixels + (size_t)y * width;
        // Runs never cross a row; a single byte with both top bits set goes as a run of one.
        for (int x = 0; x < bytesPerLine;) {
            // Columns past the width are padding and read as 0. A row 5 pixels wide is coded as 6
            // bytes, and the padding byte may join a run of zeros that ends the row.
            uint8_t v = x < width ? row[x] : 0;
            int n = 1;
            while (x + n < bytesPerLine && n < PCX_RUN_MAX && (x + n < width ? row[x + n] : 0) == v) ++n;
            // The count shares its byte with the flag bits, which is why the scan stops at
            // PCX_RUN_MAX. Three pixels of value 7 become C3 07, while a lone 7 is written as it
            // is.
            if (n > 1 || (v & PCX_RUN_FLAG) == PCX_RUN_FLAG) b.push_back((uint8_t)(PCX_RUN_FLAG | n));
            b.push_back(v);
            x += n;
        }
    }
    // Readers look for the palette behind this marker at the end of the file, so nothing may be
    // appended after the 768 bytes. A null palette still writes them, as zeros, to keep the layout
    // whole.
    b.push_back(PCX_PALETTE_MARKER);
    if (palette768)
        b.insert(b.end(), palette768, palette768 + PCX_PALETTE_BYTES);
    else
        b.insert(b.end(), PCX_PALETTE_BYTES, 0);
    return b;
}

// Pixels come with row 0 as the top row, whichever way the file runs; topDown only decides the
// order of the rows in the file and the matching descriptor bit. Multi-byte pixels are copied
// unchanged, so the caller must supply them in the file's own byte order. The colour map is used
// only for the mapped type.
std::vector<uint8_t> MkwTgaImage(int type, int width, int height, int depth, const uint8_t *pixels,
                                 bool topDown, const uint8_t *colourMapRgb) {
    std::vector<uint8_t> b(TGA_HEADER_BYTES, 0);
    bool mapped = type == TGA_TYPE_MAPPED;
    b[TGA_OFF_CMAP_TYPE] = mapped ? 1 : 0;
    b[TGA_OFF_IMAGE_TYPE] = (uint8_t)type;
    if (mapped) {
        b[TGA_OFF_CMAP_LENGTH] = 0;
        b[TGA_OFF_CMAP_LENGTH + 1] = 1;  // 256 entries
        b[TGA_OFF_CMAP_ENTRY_BITS] = 24;
    }
    b[TGA_OFF_WIDTH] = (uint8_t)width;
    b[TGA_OFF_WIDTH + 1] = (uint8_t)(width >> 8);
    b[TGA_OFF_HEIGHT] = (uint8_t)height;
    b[TGA_OFF_HEIGHT + 1] = (uint8_t)(height >> 8);
    b[TGA_OFF_DEPTH] = (uint8_t)depth;
    // The low bits of the descriptor give the number of alpha bits per pixel: 8 at depth 32, 1 at
    // depth 16, otherwise none. The direction flag must agree with the row order used in the loop
    // below, or the image would load upside down.
    b[TGA_OFF_DESCRIPTOR] = (uint8_t)((depth == 32 ? 8 : depth == 16 ? 1 : 0) | (topDown ? TGA_DESC_TOP_DOWN : 0));
    if (mapped)
        for (int i = 0; i < 256; ++i) {
            const uint8_t *c = colourMapRgb ? colourMapRgb + i * 3 : nullptr;
            // The map comes in as R, G, B, but the file wants B, G, R. Without a map all 256
            // entries are still written, as black, because the header has already announced them.
            b.push_back(c ? c[2] : 0);
            b.push_back(c ? c[1] : 0);
            b.push_back(c ? c[0] : 0);
        }
    size_t rowBytes = (size_t)width * (depth / 8);
    for (int r = 0; r < height; ++r) {
        // Bottom-up files start with the last row: at height 64, r = 0 copies row 63 and r = 63
        // copies row 0.
        int y = topDown ? r : height - 1 - r;
        const uint8_t *row = pixels + (size_t)y * rowBytes;
        b.insert(b.end(), row, row + rowBytes);
    }
    return b;
}

// A line's number is the image's position in the list. An empty name still gets its line, holding
// the number alone, so that the entries after it keep their numbers.
std::string MkwImageListText(const std::vector<std::string> &names) {
    std::string t;
    for (size_t i = 0; i < names.size(); ++i)
        t += std::to_string(i) + (names[i].empty() ? "" : " " + names[i]) + "\r\n";
    return t;
}

// ---- texture drawing ----

uint32_t MkwHash(int x, int y, uint32_t key) {
    // Unsigned arithmetic makes both the wrap-around and negative coordinates well defined, so the
    // same x, y and key give the same value on every run.
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + key * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Tileable value noise in 0..1 with a lattice of `cells` per side.
double MkwValueNoise(double u, double v, int cells, uint32_t key) {
    double x = u * cells, y = v * cells;
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    double fx = x - x0, fy = y - y0;
    // Smooths the fraction so that the slope is zero at lattice points and cell borders don't show
    // as creases: 0.25 becomes 0.15625 and 0.5 stays 0.5.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        // Wrapping the lattice makes the noise tile: with 8 cells, column 8 reads column 0 and
        // column -1 reads column 7. The second modulo is needed because % keeps the sign of a
        // negative operand. cells must be above zero.
        return (MkwHash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, key) & 0xFFFF) / 65535.0;
    };
    double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Three octaves from `cells` up; 0..1.
double MkwFbm(double u, double v, int cells, uint32_t key) {
    // The weights 4, 2 and 1 add up to 7, which keeps the sum within 0..1. Each octave doubles a
    // whole number of cells, so the result still tiles. The octaves also use key + 1 and key + 2.
    return (MkwValueNoise(u, v, cells, key) * 4 + MkwValueNoise(u, v, cells * 2, key + 1) * 2 +
            MkwValueNoise(u, v, cells * 4, key + 2)) / 7.0;
}

// An 8-bit image of one ramp: shade from noise between lo and hi.
MkwPixels MkwRampNoise(int side, int ramp, int lo, int hi, int cells, uint32_t key) {
    MkwPixels p((size_t)side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Sampling at pixel centres leaves the same one-pixel step from the last column to the
            // next tile's first as between neighbours inside the tile.
            double n = MkwFbm((x + 0.5) / side, (y + 0.5) / side, cells, key);
            // Both ends of the shade range can occur. With lo 4 and hi 9, noise of 0.5 gives 4 +
            // lround(2.5) = 7.
            p[(size_t)y * side + x] = (uint8_t)MkwRampIndex(ramp, lo + (int)std::lround(n * (hi - lo)));
        }
    return p;
}

// x1 and y1 are exclusive, and the rectangle is clipped at the right and bottom edges only, so x0
// and y0 must not be negative. The image must hold one byte per pixel.
void MkwRect(MkwPixels &p, int side, int x0, int y0, int x1, int y1, uint8_t v) {
    for (int y = y0; y < y1 && y < side; ++y)
        for (int x = x0; x < x1 && x < side; ++x) p[(size_t)y * side + x] = v;
}

// Alpha-only blobs (IMG_ALPHA_8): a soft round puff with noisy edges.
MkwPixels MkwPuff(int side, double edge, uint32_t key) {
    MkwPixels p((size_t)side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Maps the pixel centre to -1..1 on both axes, so that radius 1 touches the middle of
            // each side and the corners lie outside the disc.
            double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            double r = std::sqrt(dx * dx + dy * dy) + (MkwFbm((x + 0.5) / side, (y + 0.5) / side, 4, key) - 0.5) * edge;
            double a = r >= 1 ? 0 : std::pow(1 - r, 1.5);
            p[(size_t)y * side + x] = (uint8_t)std::lround(a * 255);
        }
    return p;
}

// A radial glow in B, G, R, A from a hot core colour to a cooler rim.
MkwPixels MkwGlow(int side, int depth, const int core[3], const int rim[3], double power, uint32_t key) {
    // Depth must be 24 or 32, since three colour bytes are written per pixel, with a fourth for
    // alpha only at 32.
    int step = depth / 8;
    MkwPixels p((size_t)side * side * step);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            // The noise scales the radius by 0.85 to 1.15 instead of adding to it, so r is never
            // negative and t stays within 0..1. Corners remain outside even at the smallest
            // factor.
            double r = std::sqrt(dx * dx + dy * dy) * (0.85 + 0.3 * MkwFbm((x + 0.5) / side, (y + 0.5) / side, 4, key));
            double t = r >= 1 ? 0 : std::pow(1 - r, power);
            uint8_t *d = &p[((size_t)y * side + x) * step];
            int c[3];
            // t is 1 at the core colour and 0 at the rim colour: a channel going from 250 to 100
            // is 175 at t = 0.5. Pixels beyond the radius keep the plain rim colour, with zero
            // alpha at depth 32.
            for (int i = 0; i < 3; ++i) c[i] = (int)std::lround(rim[i] + (core[i] - rim[i]) * t);
            d[0] = (uint8_t)c[2];
            d[1] = (uint8_t)c[1];
            d[2] = (uint8_t)c[0];
            if (step == 4) d[3] = (uint8_t)std::lround(t * 255);
        }
    return p;
}

// Keeps the drawing twice, as the encoded file and as the plain pixels. The alpha flag changes
// only the format recorded here; the file is the same either way and still carries the palette.
MkwImageFile MkwPcx8(const std::string &name, int side, const MkwPixels &pixels, const MkwPalette &pal, bool alpha) {
    MkwImageFile f;
    f.name = name;
    f.side = side;
    f.format = alpha ? IMG_ALPHA_8 : IMG_PAL_8;
    f.pixels = pixels;
    f.hasAlpha = 0;
    f.bytes = MkwPcxImage(side, side, pixels.data(), pal.data());
    return f;
}

// A TGA and the bitmap its reader makes: the file's first row becomes the bitmap's last, so
// the file is written bottom-up and the bitmap keeps the drawing's orientation.
MkwImageFile MkwTga(const std::string &name, int type, int side, int depth, const MkwPixels &filePixels,
                    const uint8_t *mapRgb) {
    MkwImageFile f;
    f.name = name;
    f.side = side;
    f.bytes = MkwTgaImage(type, side, side, depth, filePixels.data(), false, mapRgb);
    f.hasAlpha = 0;
    // An '@' in the name matters only for images that reach the last two branches, where it
    // selects full 8-bit channels over 4-bit ones.
    bool at = name.find('@') != std::string::npos;
    if (type == TGA_TYPE_MAPPED) {
        f.format = IMG_PAL_8;
        f.pixels = filePixels;
    } else if (type == TGA_TYPE_GREY) {
        f.format = IMG_INTENS_8;
        f.pixels = filePixels;
    } else if (depth == 24) {
        f.format = IMG_RGB_888;
        f.pixels = filePixels;
    } else if (depth == 16) {
        f.format = IMG_RGB_565;
        for (size_t i = 0; i + 1 < filePixels.size(); i += 2) {
            unsigned v = filePixels[i] | (filePixels[i + 1] << 8);
            // Turns 1-5-5-5 into 5-6-5: red and green move up one bit, blue stays, and the top bit
            // is dropped. Green's new lowest bit is zero, so 7FFF becomes FFDF.
            unsigned w = ((v & 0x7C00) << 1) | ((v & 0x03E0) << 1) | (v & 0x1F);
            f.pixels.push_back((uint8_t)w);
            f.pixels.push_back((uint8_t)(w >> 8));
        }
    } else if (at) {
        f.format = IMG_ARGB_8888;
        f.pixels = filePixels;
        f.hasAlpha = 1;
    } else {
        f.format = IMG_ARGB_4444;
        for (size_t i = 0; i + 3 < filePixels.size(); i += 4) {
            // Keeps the top four bits of each channel, reading B, G, R, A bytes and packing alpha
            // highest: 10, 80, FF, C0 becomes CF81.
            unsigned w = ((filePixels[i + 3] >> 4) << 12) | ((filePixels[i + 2] >> 4) << 8) |
                         ((filePixels[i + 1] >> 4) << 4) | (filePixels[i] >> 4);
            // One pixel below half alpha is enough to mark the whole image; otherwise hasAlpha
            // stays 0 although the format has an alpha channel.
            if (filePixels[i + 3] < 0x80) f.hasAlpha = 1;
            f.pixels.push_back((uint8_t)w);
            f.pixels.push_back((uint8_t)(w >> 8));
        }
    }
    return f;
}

namespace {

std::vector<MkwImageFile> TerrainImages(void) {
    const MkwPalette &pal = MkwTerrainPalette();
    const int S = 64;
    // The order of the pushes is the numbering in the list file, so inserting an image in the
    // middle shifts the number of each one after it.
    std::vector<MkwImageFile> v;
    // The generic textures first: 0 water (remap value 1), 1 ground (every other value).
    v.push_back(MkwPcx8("water.pcx", S, MkwRampNoise(S, MKW_TER_WATER, 4, 9, 8, 18), pal, false));
    v.push_back(MkwPcx8("grass.pcx", S, MkwRampNoise(S, MKW_TER_GRASS, 3, 11, 4, 11), pal, false));
    v.push_back(MkwPcx8("forest.pcx", S, MkwRampNoise(S, MKW_TER_FOREST, 1, 12, 8, 12), pal, false));
    {
        // Fields: strips of crop in alternating shades, each with its own grain.
        MkwPixels p = MkwRampNoise(S, MKW_TER_FARM, 4, 8, 8, 13);
        // Every other 16 by 32 block is brightened by adding 5 to the palette index itself. Shades
        // 4..8 become 9..13, which relies on a ramp's shades being consecutive indices and on the
        // result staying inside the ramp.
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x)
                if ((x / 16 + y / 32) % 2) p[(size_t)y * S + x] = (uint8_t)(p[(size_t)y * S + x] + 5);
        v.push_back(MkwPcx8("farm.pcx", S, p, pal, false));
    }
    v.push_back(MkwPcx8("earth.pcx", S, MkwRampNoise(S, MKW_TER_EARTH, 3, 11, 4, 14), pal, false));
    v.push_back(MkwPcx8("sand.pcx", S, MkwRampNoise(S, MKW_TER_SAND, 6, 12, 4, 15), pal, false));
    v.push_back(MkwPcx8("rock.pcx", S, MkwRampNoise(S, MKW_TER_ROCK, 2, 13, 8, 16), pal, false));
    v.push_back(MkwPcx8("snow.pcx", S, MkwRampNoise(S, MKW_TER_SNOW, 8, 15, 4, 17), pal, false));
    {
        // Concrete slabs with dark joints every 16 pixels.
        MkwPixels p = MkwRampNoise(S, MKW_TER_CONCRETE, 8, 11, 8, 19);
        // The spacing divides the tile's 64 pixels evenly, so slabs keep their size across tile
        // borders.
        for (int i = 0; i < S; i += 16) {
            MkwRect(p, S, i, 0, i + 1, S, (uint8_t)MkwRampIndex(MKW_TER_CONCRETE, 4));
            MkwRect(p, S, 0, i, S, i + 1, (uint8_t)MkwRampIndex(MKW_TER_CONCRETE, 4));
        }
        v.push_back(MkwPcx8("concrete.pcx", S, p, pal, false));
    }
    v.push_back(MkwPcx8("asphalt.pcx", S, MkwRampNoise(S, MKW_TER_ASPHALT, 3, 8, 8, 20), pal, false));
    {
        // Runway: asphalt, white centre-line dash, edge lines.
        const int R = 128;
        MkwPixels p = MkwRampNoise(R, MKW_TER_ASPHALT, 3, 8, 8, 21);
        uint8_t white = (uint8_t)MkwRampIndex(MKW_TER_GREY, 15);
        // The dash covers 64 of the 128 rows, so repeated tiles show dashes and gaps of equal
        // length.
        MkwRect(p, R, 62, 16, 66, 80, white);
        MkwRect(p, R, 4, 0, 8, R, white);
        MkwRect(p, R, R - 8, 0, R - 4, R, white);
        v.push_back(MkwPcx8("runway.pcx", R, p, pal, false));
    }
    {
        // Threshold: the piano keys across the runway's end.
        const int R = 128;
        MkwPixels p = MkwRampNoise(R, MKW_TER_ASPHALT, 3, 8, 8, 22);
        uint8_t white = (uint8_t)MkwRampIndex(MKW_TER_GREY, 15);
        // Gives seven bars, starting at x = 14, 28 and so on to 98, each 8 wide with 6 between
        // them. The limit keeps them clear of the right edge line.
        for (int x = 14; x + 8 < R - 10; x += 14) MkwRect(p, R, x, 40, x + 8, 110, white);
        MkwRect(p, R, 4, 0, 8, R, white);
        MkwRect(p, R, R - 8, 0, R - 4, R, white);
        v.push_back(MkwPcx8("rwythr.pcx", R, p, pal, false));
    }
    {
        MkwPixels p = MkwRampNoise(S, MKW_TER_ASPHALT, 4, 9, 8, 23);
        MkwRect(p, S, 31, 0, 33, S, (uint8_t)MkwRampIndex(MKW_TER_LIGHTS, 2));  // yellow centre line
        v.push_back(MkwPcx8("taxiway.pcx", S, p, pal, false));
    }
    {
        // City: roof blocks between streets.
        MkwPixels p = MkwRampNoise(S, MKW_TER_ASPHALT, 5, 8, 8, 24);
        for (int by = 0; by < 4; ++by)
            for (int bx = 0; bx < 4; ++bx) {
                uint32_t h = MkwHash(bx, by, 25);
                int ramp = (h & 3) == 0 ? MKW_TER_CONCRETE : MKW_TER_ROOF;
                // The shade uses bits above the two that chose the ramp. Shifting first also keeps
                // the cast to int positive, so the remainder is 0..6 and the shade 5..11.
                uint8_t c = (uint8_t)MkwRampIndex(ramp, 5 + (int)(h >> 8) % 7);
                // The 2-pixel inset on each side leaves 12-pixel roofs and 4-pixel streets, also
                // where two tiles meet.
                MkwRect(p, S, bx * 16 + 2, by * 16 + 2, bx * 16 + 14, by * 16 + 14, c);
            }
        v.push_back(MkwPcx8("city.pcx", S, p, pal, false));
    }
    v.push_back(MkwPcx8("marsh.pcx", S, MkwRampNoise(S, MKW_TER_MARSH, 3, 11, 8, 26), pal, false));
    {
        // Beach: sand fading into shallow water across the tile.
        MkwPixels p((size_t)S * S);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                double n = MkwFbm((x + 0.5) / S, (y + 0.5) / S, 4, 27);
                // The noise moves the waterline: at n = 0.5 water starts at x = 29. Columns 0 to
                // 16 are always sand and those from 41 on always water, so left and right edges
                // differ by design of the formula.
                bool wet = x + n * 24 > 40;
                p[(size_t)y * S + x] = (uint8_t)(wet ? MkwRampIndex(MKW_TER_WATER, 8 + (int)(n * 4))
                                                     : MkwRampIndex(MKW_TER_SAND, 9 + (int)(n * 4)));
            }
        v.push_back(MkwPcx8("beach.pcx", S, p, pal, false));
    }
    return v;
}

}  // namespace

const std::vector<MkwImageFile> &MkwImageList(const std::string &listName) {
    // All three lists are drawn once, on the first call for any name, and live until the program
    // ends, so returned references stay valid. An unknown name gets the shared empty list.
    static const std::map<std::string, std::vector<MkwImageFile>> lists = {
        {"TXTTER.INI", TerrainImages()},
        {"TXTOBJ.INI", MkwObjectImages()},
        {"TXTEFF.INI", MkwEffectImages()},
    };
    static const std::vector<MkwImageFile> none;
    auto it = lists.find(listName);
    return it == lists.end() ? none : it->second;
}

int MkwWriteImages(const std::string &root) {
    int failed = 0;
    for (const char *list : {"TXTTER.INI", "TXTOBJ.INI", "TXTEFF.INI"}) {
        std::vector<std::string> names;
        for (const MkwImageFile &f : MkwImageList(list)) {
            // The name is recorded even when empty, and only the file is skipped, so that
            // positions in the list file match those in MkwImageList.
            names.push_back(f.name);
            if (!f.name.empty()) failed |= MkwWriteFile(root, "simdata/textures/" + f.name, f.bytes);
        }
        // A failed write doesn't stop the loop: the remaining images and lists are still written,
        // and the failure shows in the return value.
        failed |= MkwWriteText(root, std::string("simdata/textures/") + list, MkwImageListText(names));
    }
    return failed ? -1 : 0;
}

MKW_WRITER("images", MkwWriteImages);
