// Sample-world images: PCX and TGA writers built on the readers' file layouts, the terrain,
// objects and effects textures, and the image list files that name them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// An 8-bit, one-plane, run-length coded PCX of rows top first, ended by the 0x0C marker and
// the 768-byte palette (zeros when palette768 is null).
std::vector<uint8_t> MkwPcxImage(int width, int height, const uint8_t *pixels, const uint8_t *palette768);
// An uncompressed TGA: type 1 (8-bit indices with a 256-entry 24-bit colour map given as
// R, G, B triples), 2 (16-bit 1-5-5-5 words, 24-bit B, G, R, 32-bit B, G, R, A) or 3 (8-bit
// grey). pixels are rows top first in the file's pixel layout; bottom-up files (the usual
// origin) store them last row first, topDown files first row first with the origin bit set.
std::vector<uint8_t> MkwTgaImage(int type, int width, int height, int depth, const uint8_t *pixels,
                                 bool topDown, const uint8_t *colourMapRgb = nullptr);

// One image of a list: its file, and the bitmap the readers make of it.
struct MkwImageFile {
    std::string name;             // in "simdata/textures/"
    std::vector<uint8_t> bytes;   // the file
    int32_t format;               // IMG_ format of the bitmap
    int32_t side;                 // width = height
    std::vector<uint8_t> pixels;  // bitmap rows top first in the format's layout
    int32_t hasAlpha;
};
// The images of "TXTTER.INI", "TXTOBJ.INI" or "TXTEFF.INI" in id order (empty for others).
const std::vector<MkwImageFile> &MkwImageList(const std::string &listName);
// A list text naming the files one a line with their ids, lines ended by CR LF; an empty name
// leaves its line with the id only.
std::string MkwImageListText(const std::vector<std::string> &names);

// The objects and effects lists (mkw_objtex.cpp, mkw_efftex.cpp), in id order. An entry with
// an empty name is a line without an image (its id has none).
enum : int { MKW_DISPLAY_TEXTURE_FIRST = 200, MKW_DISPLAY_TEXTURE_LAST = 205 };
std::vector<MkwImageFile> MkwObjectImages(void);
std::vector<MkwImageFile> MkwEffectImages(void);

// ---- Drawing helpers the lists share ----
typedef std::vector<uint8_t> MkwPixels;
uint32_t MkwHash(int x, int y, uint32_t key);
// Tileable value noise in 0..1 with a lattice of `cells` per side, and three octaves of it.
double MkwValueNoise(double u, double v, int cells, uint32_t key);
double MkwFbm(double u, double v, int cells, uint32_t key);
// An 8-bit square of one palette ramp: shades from noise between lo and hi.
MkwPixels MkwRampNoise(int side, int ramp, int lo, int hi, int cells, uint32_t key);
// Fills [x0, x1) x [y0, y1) of an 8-bit square, clipped to it.
void MkwRect(MkwPixels &p, int side, int x0, int y0, int x1, int y1, uint8_t v);
// An alpha-only soft round puff with noisy edges.
MkwPixels MkwPuff(int side, double edge, uint32_t key);
// A radial glow in B, G, R (and A at 32 bits) from a hot core colour to a cooler rim.
MkwPixels MkwGlow(int side, int depth, const int core[3], const int rim[3], double power, uint32_t key);
// An 8-bit PCX (IMG_PAL_8, or IMG_ALPHA_8 for names the reader takes as alpha) and its bitmap.
MkwImageFile MkwPcx8(const std::string &name, int side, const MkwPixels &pixels,
                     const std::array<uint8_t, 768> &pal, bool alpha);
// A bottom-up TGA of the given type and depth and the bitmap its reader makes of it.
MkwImageFile MkwTga(const std::string &name, int type, int side, int depth, const MkwPixels &filePixels,
                    const uint8_t *mapRgb = nullptr);

// Writes the three list files and their images; 0 on success.
int MkwWriteImages(const std::string &root);
