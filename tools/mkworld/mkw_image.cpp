// Sample-world images: the PCX and TGA writers, and textures drawn from tileable value noise
// in the palette ramps of the terrain and objects palettes (8-bit PCX) or in true colour (TGA):
// grass, forest, fields, water, runways and taxiways, city blocks; metal, hulls, camouflage,
// a carrier deck; smoke, fire, clouds, glows and sparks. Every image is a square power of two.
#include "tools/mkworld/mkw_image.h"
#include "tools/mkworld/mkw_tfdfont.h"

#include <cmath>
#include <map>

#include "gfx/g2dimage.h"
#include "tools/mkworld/mkw_palette.h"
#include "tools/mkworld/mkworld.h"

// ---- writers ----

std::vector<uint8_t> MkwPcxImage(int width, int height, const uint8_t *pixels, const uint8_t *palette768) {
    std::vector<uint8_t> b(PCX_HEADER_BYTES, 0);
    auto put16 = [&](int off, int v) {
        b[off] = (uint8_t)v;
        b[off + 1] = (uint8_t)(v >> 8);
    };
    b[PCX_OFF_MANUFACTURER] = 10;
    b[PCX_OFF_VERSION] = 5;
    b[PCX_OFF_ENCODING] = 1;
    b[PCX_OFF_BITS] = 8;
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
            uint8_t v = x < width ? row[x] : 0;
            int n = 1;
            while (x + n < bytesPerLine && n < PCX_RUN_MAX && (x + n < width ? row[x + n] : 0) == v) ++n;
            if (n > 1 || (v & PCX_RUN_FLAG) == PCX_RUN_FLAG) b.push_back((uint8_t)(PCX_RUN_FLAG | n));
            b.push_back(v);
            x += n;
        }
    }
    b.push_back(PCX_PALETTE_MARKER);
    if (palette768)
        b.insert(b.end(), palette768, palette768 + PCX_PALETTE_BYTES);
    else
        b.insert(b.end(), PCX_PALETTE_BYTES, 0);
    return b;
}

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
    b[TGA_OFF_DESCRIPTOR] = (uint8_t)((depth == 32 ? 8 : depth == 16 ? 1 : 0) | (topDown ? TGA_DESC_TOP_DOWN : 0));
    if (mapped)
        for (int i = 0; i < 256; ++i) {
            const uint8_t *c = colourMapRgb ? colourMapRgb + i * 3 : nullptr;
            b.push_back(c ? c[2] : 0);
            b.push_back(c ? c[1] : 0);
            b.push_back(c ? c[0] : 0);
        }
    size_t rowBytes = (size_t)width * (depth / 8);
    for (int r = 0; r < height; ++r) {
        int y = topDown ? r : height - 1 - r;
        const uint8_t *row = pixels + (size_t)y * rowBytes;
        b.insert(b.end(), row, row + rowBytes);
    }
    return b;
}

std::string MkwImageListText(const std::vector<std::string> &names) {
    std::string t;
    for (size_t i = 0; i < names.size(); ++i) t += std::to_string(i) + " " + names[i] + "\r\n";
    return t;
}

// ---- texture drawing ----

namespace {

uint32_t Hash(int x, int y, uint32_t key) {
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + key * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Tileable value noise in 0..1 with a lattice of `cells` per side.
double ValueNoise(double u, double v, int cells, uint32_t key) {
    double x = u * cells, y = v * cells;
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    double fx = x - x0, fy = y - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        return (Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, key) & 0xFFFF) / 65535.0;
    };
    double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Three octaves from `cells` up; 0..1.
double Fbm(double u, double v, int cells, uint32_t key) {
    return (ValueNoise(u, v, cells, key) * 4 + ValueNoise(u, v, cells * 2, key + 1) * 2 +
            ValueNoise(u, v, cells * 4, key + 2)) / 7.0;
}

typedef std::vector<uint8_t> Pixels;

// An 8-bit image of one ramp: shade from noise between lo and hi.
Pixels RampNoise(int side, int ramp, int lo, int hi, int cells, uint32_t key) {
    Pixels p((size_t)side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double n = Fbm((x + 0.5) / side, (y + 0.5) / side, cells, key);
            p[(size_t)y * side + x] = (uint8_t)MkwRampIndex(ramp, lo + (int)std::lround(n * (hi - lo)));
        }
    return p;
}

void Rect(Pixels &p, int side, int x0, int y0, int x1, int y1, uint8_t v) {
    for (int y = y0; y < y1 && y < side; ++y)
        for (int x = x0; x < x1 && x < side; ++x) p[(size_t)y * side + x] = v;
}

// Alpha-only blobs (IMG_ALPHA_8): a soft round puff with noisy edges.
Pixels Puff(int side, double edge, uint32_t key) {
    Pixels p((size_t)side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            double r = std::sqrt(dx * dx + dy * dy) + (Fbm((x + 0.5) / side, (y + 0.5) / side, 4, key) - 0.5) * edge;
            double a = r >= 1 ? 0 : std::pow(1 - r, 1.5);
            p[(size_t)y * side + x] = (uint8_t)std::lround(a * 255);
        }
    return p;
}

// A radial glow in B, G, R, A from a hot core colour to a cooler rim.
Pixels Glow(int side, int depth, const int core[3], const int rim[3], double power, uint32_t key) {
    int step = depth / 8;
    Pixels p((size_t)side * side * step);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            double r = std::sqrt(dx * dx + dy * dy) * (0.85 + 0.3 * Fbm((x + 0.5) / side, (y + 0.5) / side, 4, key));
            double t = r >= 1 ? 0 : std::pow(1 - r, power);
            uint8_t *d = &p[((size_t)y * side + x) * step];
            int c[3];
            for (int i = 0; i < 3; ++i) c[i] = (int)std::lround(rim[i] + (core[i] - rim[i]) * t);
            d[0] = (uint8_t)c[2];
            d[1] = (uint8_t)c[1];
            d[2] = (uint8_t)c[0];
            if (step == 4) d[3] = (uint8_t)std::lround(t * 255);
        }
    return p;
}

MkwImageFile Pcx8(const std::string &name, int side, const Pixels &pixels, const MkwPalette &pal, bool alpha) {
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
MkwImageFile Tga(const std::string &name, int type, int side, int depth, const Pixels &filePixels,
                 const uint8_t *mapRgb = nullptr) {
    MkwImageFile f;
    f.name = name;
    f.side = side;
    f.bytes = MkwTgaImage(type, side, side, depth, filePixels.data(), false, mapRgb);
    f.hasAlpha = 0;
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
            unsigned w = ((filePixels[i + 3] >> 4) << 12) | ((filePixels[i + 2] >> 4) << 8) |
                         ((filePixels[i + 1] >> 4) << 4) | (filePixels[i] >> 4);
            if (filePixels[i + 3] < 0x80) f.hasAlpha = 1;
            f.pixels.push_back((uint8_t)w);
            f.pixels.push_back((uint8_t)(w >> 8));
        }
    }
    return f;
}

std::vector<MkwImageFile> TerrainImages(void) {
    const MkwPalette &pal = MkwTerrainPalette();
    const int S = 64;
    std::vector<MkwImageFile> v;
    v.push_back(Pcx8("grass.pcx", S, RampNoise(S, MKW_TER_GRASS, 3, 11, 4, 11), pal, false));
    v.push_back(Pcx8("forest.pcx", S, RampNoise(S, MKW_TER_FOREST, 1, 12, 8, 12), pal, false));
    {
        // Fields: strips of crop in alternating shades, each with its own grain.
        Pixels p = RampNoise(S, MKW_TER_FARM, 4, 8, 8, 13);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x)
                if ((x / 16 + y / 32) % 2) p[(size_t)y * S + x] = (uint8_t)(p[(size_t)y * S + x] + 5);
        v.push_back(Pcx8("farm.pcx", S, p, pal, false));
    }
    v.push_back(Pcx8("earth.pcx", S, RampNoise(S, MKW_TER_EARTH, 3, 11, 4, 14), pal, false));
    v.push_back(Pcx8("sand.pcx", S, RampNoise(S, MKW_TER_SAND, 6, 12, 4, 15), pal, false));
    v.push_back(Pcx8("rock.pcx", S, RampNoise(S, MKW_TER_ROCK, 2, 13, 8, 16), pal, false));
    v.push_back(Pcx8("snow.pcx", S, RampNoise(S, MKW_TER_SNOW, 8, 15, 4, 17), pal, false));
    v.push_back(Pcx8("water.pcx", S, RampNoise(S, MKW_TER_WATER, 4, 9, 8, 18), pal, false));
    {
        // Concrete slabs with dark joints every 16 pixels.
        Pixels p = RampNoise(S, MKW_TER_CONCRETE, 8, 11, 8, 19);
        for (int i = 0; i < S; i += 16) {
            Rect(p, S, i, 0, i + 1, S, (uint8_t)MkwRampIndex(MKW_TER_CONCRETE, 4));
            Rect(p, S, 0, i, S, i + 1, (uint8_t)MkwRampIndex(MKW_TER_CONCRETE, 4));
        }
        v.push_back(Pcx8("concrete.pcx", S, p, pal, false));
    }
    v.push_back(Pcx8("asphalt.pcx", S, RampNoise(S, MKW_TER_ASPHALT, 3, 8, 8, 20), pal, false));
    {
        // Runway: asphalt, white centre-line dash, edge lines.
        const int R = 128;
        Pixels p = RampNoise(R, MKW_TER_ASPHALT, 3, 8, 8, 21);
        uint8_t white = (uint8_t)MkwRampIndex(MKW_TER_GREY, 15);
        Rect(p, R, 62, 16, 66, 80, white);
        Rect(p, R, 4, 0, 8, R, white);
        Rect(p, R, R - 8, 0, R - 4, R, white);
        v.push_back(Pcx8("runway.pcx", R, p, pal, false));
    }
    {
        // Threshold: the piano keys across the runway's end.
        const int R = 128;
        Pixels p = RampNoise(R, MKW_TER_ASPHALT, 3, 8, 8, 22);
        uint8_t white = (uint8_t)MkwRampIndex(MKW_TER_GREY, 15);
        for (int x = 14; x + 8 < R - 10; x += 14) Rect(p, R, x, 40, x + 8, 110, white);
        Rect(p, R, 4, 0, 8, R, white);
        Rect(p, R, R - 8, 0, R - 4, R, white);
        v.push_back(Pcx8("rwythr.pcx", R, p, pal, false));
    }
    {
        Pixels p = RampNoise(S, MKW_TER_ASPHALT, 4, 9, 8, 23);
        Rect(p, S, 31, 0, 33, S, (uint8_t)MkwRampIndex(MKW_TER_LIGHTS, 2));  // yellow centre line
        v.push_back(Pcx8("taxiway.pcx", S, p, pal, false));
    }
    {
        // City: roof blocks between streets.
        Pixels p = RampNoise(S, MKW_TER_ASPHALT, 5, 8, 8, 24);
        for (int by = 0; by < 4; ++by)
            for (int bx = 0; bx < 4; ++bx) {
                uint32_t h = Hash(bx, by, 25);
                int ramp = (h & 3) == 0 ? MKW_TER_CONCRETE : MKW_TER_ROOF;
                uint8_t c = (uint8_t)MkwRampIndex(ramp, 5 + (int)(h >> 8) % 7);
                Rect(p, S, bx * 16 + 2, by * 16 + 2, bx * 16 + 14, by * 16 + 14, c);
            }
        v.push_back(Pcx8("city.pcx", S, p, pal, false));
    }
    v.push_back(Pcx8("marsh.pcx", S, RampNoise(S, MKW_TER_MARSH, 3, 11, 8, 26), pal, false));
    {
        // Beach: sand fading into shallow water across the tile.
        Pixels p((size_t)S * S);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                double n = Fbm((x + 0.5) / S, (y + 0.5) / S, 4, 27);
                bool wet = x + n * 24 > 40;
                p[(size_t)y * S + x] = (uint8_t)(wet ? MkwRampIndex(MKW_TER_WATER, 8 + (int)(n * 4))
                                                     : MkwRampIndex(MKW_TER_SAND, 9 + (int)(n * 4)));
            }
        v.push_back(Pcx8("beach.pcx", S, p, pal, false));
    }
    return v;
}

std::vector<MkwImageFile> ObjectImages(void) {
    const MkwPalette &pal = MkwObjectPalette();
    const int S = 64;
    std::vector<MkwImageFile> v;
    {
        // Metal panels with rivet rows.
        Pixels p = RampNoise(S, MKW_OBJ_GREY, 7, 9, 8, 31);
        for (int i = 0; i < S; i += 16) Rect(p, S, 0, i, S, i + 1, (uint8_t)MkwRampIndex(MKW_OBJ_GREY, 4));
        for (int y = 4; y < S; y += 16)
            for (int x = 2; x < S; x += 4) p[(size_t)y * S + x] = (uint8_t)MkwRampIndex(MKW_OBJ_GREY, 11);
        v.push_back(Pcx8("metal.pcx", S, p, pal, false));
    }
    v.push_back(Pcx8("navy.pcx", S, RampNoise(S, MKW_OBJ_NAVY, 6, 9, 8, 32), pal, false));
    {
        // Camouflage: green and brown blobs.
        Pixels p((size_t)S * S);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                double n = ValueNoise((x + 0.5) / S, (y + 0.5) / S, 4, 33);
                double g = ValueNoise((x + 0.5) / S, (y + 0.5) / S, 16, 34);
                int ramp = n < 0.45 ? MKW_OBJ_CAMO_GREEN : n < 0.7 ? MKW_OBJ_CAMO_BROWN : MKW_OBJ_TAN;
                p[(size_t)y * S + x] = (uint8_t)MkwRampIndex(ramp, 5 + (int)(g * 3));
            }
        v.push_back(Pcx8("camo.pcx", S, p, pal, false));
    }
    {
        // Carrier deck: dark non-skid, white edge and yellow landing-area lines.
        const int R = 128;
        Pixels p = RampNoise(R, MKW_OBJ_DECK, 5, 9, 16, 35);
        Rect(p, R, 0, 0, 3, R, (uint8_t)MkwRampIndex(MKW_OBJ_WHITE, 12));
        Rect(p, R, R - 3, 0, R, R, (uint8_t)MkwRampIndex(MKW_OBJ_WHITE, 12));
        Rect(p, R, 62, 0, 66, R, (uint8_t)MkwRampIndex(MKW_OBJ_YELLOW, 9));
        v.push_back(Pcx8("deck.pcx", R, p, pal, false));
    }
    {
        // Jet skin: light grey with panel lines.
        Pixels p = RampNoise(S, MKW_OBJ_NAVY, 9, 11, 8, 36);
        for (int i = 8; i < S; i += 24) Rect(p, S, i, 0, i + 1, S, (uint8_t)MkwRampIndex(MKW_OBJ_NAVY, 6));
        Rect(p, S, 0, 30, S, 31, (uint8_t)MkwRampIndex(MKW_OBJ_NAVY, 6));
        v.push_back(Pcx8("jetskin.pcx", S, p, pal, false));
    }
    {
        // Canopy glass: a vertical gradient with a highlight streak.
        Pixels p((size_t)S * S);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x)
                p[(size_t)y * S + x] = (uint8_t)MkwRampIndex(MKW_OBJ_GLASS, (abs(x - y) < 3) ? 15 : 3 + y * 8 / S);
        v.push_back(Pcx8("canopy.pcx", S, p, pal, false));
    }
    {
        // Hangar: corrugated tan sheets.
        Pixels p((size_t)S * S);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x)
                p[(size_t)y * S + x] = (uint8_t)MkwRampIndex(MKW_OBJ_TAN, 6 + (int)std::lround(3 * std::sin(x * 0.785)));
        v.push_back(Pcx8("hangar.pcx", S, p, pal, false));
    }
    {
        // Roundel insignia in true colour: blue ring, white, red centre.
        const int R = 64;
        Pixels p((size_t)R * R * 3);
        for (int y = 0; y < R; ++y)
            for (int x = 0; x < R; ++x) {
                double d = std::hypot(x + 0.5 - R / 2.0, y + 0.5 - R / 2.0) / (R / 2.0);
                int c[3] = {120, 124, 130};
                if (d < 0.33) c[0] = 200, c[1] = 20, c[2] = 30;
                else if (d < 0.66) c[0] = c[1] = c[2] = 240;
                else if (d < 0.98) c[0] = 20, c[1] = 50, c[2] = 150;
                uint8_t *q = &p[((size_t)y * R + x) * 3];
                q[0] = (uint8_t)c[2], q[1] = (uint8_t)c[1], q[2] = (uint8_t)c[0];
            }
        v.push_back(Tga("roundel.tga", TGA_TYPE_TRUE, R, 24, p));
    }
    return v;
}

std::vector<MkwImageFile> EffectImages(void) {
    const MkwPalette &pal = MkwObjectPalette();
    std::vector<MkwImageFile> v;
    const int fireCore[3] = {255, 250, 200}, fireRim[3] = {200, 40, 0};
    const int boomCore[3] = {255, 230, 150}, boomRim[3] = {120, 30, 10};
    const int sunCore[3] = {255, 255, 240}, sunRim[3] = {255, 200, 120};
    const int flashCore[3] = {255, 255, 220}, flashRim[3] = {255, 160, 40};
    const int glintCore[3] = {255, 255, 255}, glintRim[3] = {160, 200, 255};
    v.push_back(Pcx8("smoke_.pcx", 64, Puff(64, 0.6, 41), pal, true));
    v.push_back(Tga("fire@.tga", TGA_TYPE_TRUE, 64, 32, Glow(64, 32, fireCore, fireRim, 1.2, 42)));
    v.push_back(Tga("explode@.tga", TGA_TYPE_TRUE, 128, 32, Glow(128, 32, boomCore, boomRim, 0.8, 43)));
    v.push_back(Pcx8("cloud_.pcx", 128, Puff(128, 0.9, 44), pal, true));
    v.push_back(Tga("sunglow@.tga", TGA_TYPE_TRUE, 64, 32, Glow(64, 32, sunCore, sunRim, 2.5, 45)));
    v.push_back(Pcx8("flare_.pcx", 32, Puff(32, 0.1, 46), pal, true));
    {
        // Spark: a 16-bit 1-5-5-5 star.
        const int R = 32;
        Pixels p((size_t)R * R * 2);
        for (int y = 0; y < R; ++y)
            for (int x = 0; x < R; ++x) {
                double dx = std::fabs(x + 0.5 - R / 2.0), dy = std::fabs(y + 0.5 - R / 2.0);
                double t = std::max(0.0, 1 - std::min(dx, dy) / 2.5) * std::max(0.0, 1 - std::max(dx, dy) / 16);
                unsigned r = (unsigned)std::lround(31 * t), g = (unsigned)std::lround(28 * t), b = (unsigned)std::lround(12 * t);
                unsigned w = 0x8000 | (r << 10) | (g << 5) | b;
                p[((size_t)y * R + x) * 2] = (uint8_t)w;
                p[((size_t)y * R + x) * 2 + 1] = (uint8_t)(w >> 8);
            }
        v.push_back(Tga("spark.tga", TGA_TYPE_TRUE, R, 16, p));
    }
    v.push_back(Pcx8("splash_.pcx", 64, Puff(64, 1.2, 47), pal, true));
    {
        // Tracer: a bright streak in 24-bit colour.
        const int R = 32;
        Pixels p((size_t)R * R * 3);
        for (int y = 0; y < R; ++y)
            for (int x = 0; x < R; ++x) {
                double t = std::max(0.0, 1 - std::fabs(x + 0.5 - R / 2.0) / 4);
                uint8_t *q = &p[((size_t)y * R + x) * 3];
                q[0] = (uint8_t)std::lround(80 * t), q[1] = (uint8_t)std::lround(220 * t), q[2] = (uint8_t)std::lround(255 * t);
            }
        v.push_back(Tga("tracer.tga", TGA_TYPE_TRUE, R, 24, p));
    }
    {
        // Haze: a grey gradient (type 3).
        const int R = 64;
        Pixels p((size_t)R * R);
        for (int y = 0; y < R; ++y)
            for (int x = 0; x < R; ++x)
                p[(size_t)y * R + x] = (uint8_t)std::lround(255.0 * y / (R - 1) * (0.8 + 0.2 * Fbm((x + 0.5) / R, (y + 0.5) / R, 4, 48)));
        v.push_back(Tga("haze.tga", TGA_TYPE_GREY, R, 8, p));
    }
    v.push_back(Tga("muzzle@.tga", TGA_TYPE_TRUE, 32, 32, Glow(32, 32, flashCore, flashRim, 1.5, 49)));
    {
        // Light points through a colour map (type 1): the object palette's fire ramp.
        const int R = 32;
        Pixels p((size_t)R * R);
        for (int y = 0; y < R; ++y)
            for (int x = 0; x < R; ++x) {
                double d = std::hypot(x + 0.5 - R / 2.0, y + 0.5 - R / 2.0) / (R / 2.0);
                p[(size_t)y * R + x] = (uint8_t)MkwRampIndex(MKW_OBJ_FIRE, d >= 1 ? 0 : (int)std::lround(15 * (1 - d)));
            }
        v.push_back(Tga("lights.tga", TGA_TYPE_MAPPED, R, 8, p, pal.data()));
    }
    // Glint: 32-bit without the alpha mark, so it reads as 4-4-4-4.
    v.push_back(Tga("glint.tga", TGA_TYPE_TRUE, 32, 32, Glow(32, 32, glintCore, glintRim, 3.0, 50)));
    // Ids 13 to 15: the texture fonts' glyph sheets (two of "ARIALC26.TFD", one of "HUDFONT1.TFD").
    for (const MkwImageFile &sheet : MkwTfdFontSheets()) v.push_back(sheet);
    v.push_back(Pcx8("shadow_.pcx", 64, Puff(64, 0.2, 51), pal, true));
    return v;
}

}  // namespace

const std::vector<MkwImageFile> &MkwImageList(const std::string &listName) {
    static const std::map<std::string, std::vector<MkwImageFile>> lists = {
        {"TXTTER.INI", TerrainImages()},
        {"TXTOBJ.INI", ObjectImages()},
        {"TXTEFF.INI", EffectImages()},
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
            names.push_back(f.name);
            failed |= MkwWriteFile(root, "simdata/textures/" + f.name, f.bytes);
        }
        failed |= MkwWriteText(root, std::string("simdata/textures/") + list, MkwImageListText(names));
    }
    return failed ? -1 : 0;
}

MKW_WRITER("images", MkwWriteImages);
