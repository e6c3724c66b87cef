// Image files: PCX and TGA readers into G2dBitmaps, the pixel conversions between the file
// layouts and the IMG_ formats, and the shared PCX conversion buffers. Every header field is
// checked against the bytes actually read before a pixel is touched.
#include "gfx/g2dimage.h"

#include <cstring>

#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/memory.h"

// Turns PCX and TGA files into G2dBitmaps whose pixel block is allocated here and then belongs to
// the caller. ImageLoadByExt picks the reader from the file name. A PCX goes through two buffers
// supplied by the caller, the raw file and the decoded rows, before its pixels are copied out;
// ImageBuffers holds a shared pair for this, allocated and freed by the two routines below. A TGA
// is read into a temporary block that is released on every path, and its rows are converted
// straight into the bitmap, bottom row first. Both readers accept the same square, power-of-two
// sizes.
ImageBuffersRec ImageBuffers;

// The largest PCX file read so far (diagnostic only; PCX reads run one at a time).
static int32_t s_largestPcx;

// Copying through memcpy keeps a read from an odd address legal. PCX and TGA store their words low
// byte first and nothing is swapped here, so the host must be little-endian.
static inline uint32_t Load16(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
static inline void Store16(uint8_t *p, uint32_t v) {
    uint16_t w = (uint16_t)v;
    std::memcpy(p, &w, 2);
}
static inline void Store32(uint8_t *p, int32_t v) { std::memcpy(p, &v, 4); }

// The lower bound comes first because 0 would pass the power-of-two test. 64 & 63 is 0 and passes;
// 96 & 95 is 64 and is refused.
static bool SideIsAccepted(int32_t width, int32_t height) {
    return width >= 1 && width <= IMAGE_MAX_SIDE && (width & (width - 1)) == 0 && width == height;
}

static bool CategoryLogged(uint32_t category) { return (g_simLogMasks.categoryMask & category) != 0; }

// A format not listed counts as 4 bytes per pixel, the same as IMG_ARGB_8888.
int32_t ImgBytesPerPixel(int32_t format) {
    switch (format) {
    case IMG_ALPHA_8:
    case IMG_INTENS_8:
    case IMG_PAL_8: return 1;
    case IMG_RGB_565:
    case IMG_ARGB_1555:
    case IMG_ARGB_4444: return 2;
    case IMG_RGB_888: return 3;
    default: return 4;
    }
}

// No MemFree happens here, so pixels the bitmap still holds must be released beforehand.
void G2dBitmapClear(G2dBitmap *bitmap) { *bitmap = G2dBitmap{}; }

void G2dBitmapCopy(G2dBitmap *dst, const G2dBitmap *src) { *dst = *src; }

// Returns 0, or 1 with pixels null. The size, format and pitch fields are filled in even on
// failure, and hasAlpha is not touched. Rows have no padding: 64 pixels of IMG_RGB_565 give a
// pitch of 128.
int G2dBitmapCreate(G2dBitmap *bitmap, int32_t width, int32_t height, int32_t format) {
    bitmap->width = width;
    bitmap->height = height;
    bitmap->format = format;
    bitmap->pixels = nullptr;
    bitmap->pitch = width * ImgBytesPerPixel(format);
    if (width <= 0 || height <= 0) return 1;
    bitmap->pixels = static_cast<uint8_t *>(MemAlloc((size_t)height * (size_t)bitmap->pitch));
    return bitmap->pixels ? 0 : 1;
}

// Allocates just the buffers that are absent, so a repeated call is harmless and retries one that
// failed. A failed buffer keeps size 0, which G2dImageLoadPCX reports as a failed read.
void ImageBuffersAlloc(void) {
    if (!ImageBuffers.fileBuf) {
        ImageBuffers.fileBuf = static_cast<uint8_t *>(MemAlloc(IMAGE_FILE_BUFFER_BYTES));
        ImageBuffers.fileBufSize = ImageBuffers.fileBuf ? IMAGE_FILE_BUFFER_BYTES : 0;
    }
    if (!ImageBuffers.decodeBuf) {
        ImageBuffers.decodeBuf = static_cast<uint8_t *>(MemAlloc(IMAGE_DECODE_BUFFER_BYTES));
        ImageBuffers.decodeBufSize = ImageBuffers.decodeBuf ? IMAGE_DECODE_BUFFER_BYTES : 0;
    }
}

void ImageBuffersFree(void) {
    if (ImageBuffers.fileBuf) MemFreeAndNull(&ImageBuffers.fileBuf);
    if (ImageBuffers.decodeBuf) MemFreeAndNull(&ImageBuffers.decodeBuf);
    ImageBuffers.fileBufSize = ImageBuffers.decodeBufSize = 0;
}

// The first dot of the bare file name decides, and just the letter after it is looked at.
// "maps/tex_.pcx" gives PCX with mark '_', while "a.b.tga" is unknown because 'b' follows the
// first dot. The mark stays 0 when nothing precedes the dot.
ImageKind ImageKindOfName(const char *path, char *mark) {
    if (mark) *mark = 0;
    if (!path) return IMAGE_KIND_UNKNOWN;
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
    const char *dot = std::strchr(name, '.');
    if (!dot) return IMAGE_KIND_UNKNOWN;
    if (mark && dot > name) *mark = dot[-1];
    switch (dot[1]) {
    case 'P':
    case 'p': return IMAGE_KIND_PCX;
    case 'T':
    case 't': return IMAGE_KIND_TGA;
    default: return IMAGE_KIND_UNKNOWN;
    }
}

// ---- PCX ----

int PcxDecodeRle(const uint8_t *file, int32_t fileLength, uint8_t *decodeBuf, int32_t decodeSize,
                 int32_t *lengthOut) {
    if (lengthOut) *lengthOut = 0;
    // The 32 bytes are the head written in front of the rows; the header length makes the field
    // reads below legal.
    if (!file || !decodeBuf || fileLength < PCX_HEADER_BYTES || decodeSize < 32) return 1;
    // The maxima are inclusive, so 0 to 63 is 64 pixels.
    int32_t width = (int32_t)Load16(file + PCX_OFF_XMAX) - (int32_t)Load16(file + PCX_OFF_XMIN) + 1;
    int32_t height = (int32_t)Load16(file + PCX_OFF_YMAX) - (int32_t)Load16(file + PCX_OFF_YMIN) + 1;
    // Rounded up to a multiple of 4: 61 becomes 64.
    int32_t pitch = ((int32_t)Load16(file + PCX_OFF_BYTES_PER_LINE) + 3) & ~3;
    if (height <= 0) return 1;
    // The rows must fit behind the head: a header with a large bytes-per-line is refused
    // here, before a byte is written.
    int64_t total = (int64_t)pitch * height;
    // Kept in 64 bits because two 16-bit header fields can multiply past the int32_t range.
    if (32 + total > decodeSize) return 1;
    // The head holds width, height and pitch at bytes 0, 4 and 8; pixels start at byte 32.
    Store32(decodeBuf + 0, width);
    Store32(decodeBuf + 4, height);
    Store32(decodeBuf + 8, pitch);
    uint8_t *out = decodeBuf + 32;
    // Rows are consecutive in the buffer and a run's surplus leads the next row, so the rows
    // come out of one continuous decode that stops (cutting a run) after pitch x height bytes.
    int64_t written = 0;
    int32_t src = PCX_HEADER_BYTES;
    while (written < total) {
        if (src >= fileLength) return 1;  // the data ends before the rows are complete
        uint8_t code = file[src++];
        // In PCX coding the two top bits mark a run and the low six hold its length: C5 07 yields
        // five bytes of 07. A literal with both top bits set has to be stored as a run of one.
        if ((code & PCX_RUN_FLAG) == PCX_RUN_FLAG) {
            if (src >= fileLength) return 1;
            // A count of 0 writes nothing but still consumes its value byte, so the loop keeps
            // moving towards the end of the file.
            int64_t n = code & PCX_RUN_MAX;
            if (n > total - written) n = total - written;
            std::memset(out + written, file[src++], (size_t)n);
            written += n;
        } else {
            out[written++] = code;
        }
    }
    // The narrowing cannot overflow, since the sum was checked against decodeSize. On failure the
    // length stays 0.
    if (lengthOut) *lengthOut = (int32_t)(32 + total);
    return 0;
}

static void PcxSizeError(const char *path, int32_t width, int32_t height) {
    // With LOG_TEXREAD1 enabled the path has already been printed by the loader, so it is added
    // here just when that category is off.
    if (!CategoryLogged(LOG_TEXREAD1)) SimLog(LOG_IMAGE, "Reading texture: %s: ", path);
    SimLog(LOG_IMAGE, "ERROR: wid=%i, hit=%i\n", width, height);
}

int G2dImageLoadPCX(const char *path, G2dBitmap *bitmap, int32_t format, uint8_t *fileBuf,
                    int32_t fileBufSize, uint8_t *decodeBuf, int32_t decodeBufSize) {
    SimLog(LOG_TEXREAD1, "Reading texture: %s: ", path);
    int32_t got = (fileBuf && fileBufSize > 0) ? FileLoadInto(path, fileBuf, fileBufSize, 0) : 0;
    if (got <= 0 || !decodeBuf || decodeBufSize <= 0) {
        SimLog(LOG_TEXREAD1, "failed\n");
        return 1;
    }
    SimLog(LOG_TEXREAD1, "success - ");
    if (got > s_largestPcx) {
        s_largestPcx = got;
        SimLog(LOG_STARTMEM, "Current largest PCX file: %s: %i \n", path, got);
    }
    // A file too short for a header keeps 0 x 0 and is refused by the size check below.
    int32_t width = 0, height = 0;
    if (got >= PCX_HEADER_BYTES) {
        width = (int32_t)Load16(fileBuf + PCX_OFF_XMAX) - (int32_t)Load16(fileBuf + PCX_OFF_XMIN) + 1;
        height = (int32_t)Load16(fileBuf + PCX_OFF_YMAX) - (int32_t)Load16(fileBuf + PCX_OFF_YMIN) + 1;
    }
    if (!SideIsAccepted(width, height)) {
        PcxSizeError(path, width, height);
        return 1;
    }
    // Clears what an earlier image left, so bytes past the decoded rows read as 0.
    std::memset(decodeBuf, 0, (size_t)decodeBufSize);
    int32_t length = 0;
    // A bytes-per-line the buffer cannot hold, or data shorter than the rows, is refused
    // with the size line. The bitmap's rows are read from the decoded block, so they must
    // lie inside the buffer too.
    if (PcxDecodeRle(fileBuf, got, decodeBuf, decodeBufSize, &length) != 0 ||
        32 + (int64_t)width * height * ImgBytesPerPixel(format) > decodeBufSize) {
        PcxSizeError(path, width, height);
        return 1;
    }
    SimLog(LOG_TEXREAD1, "wid=%i, hit=%i\n", width, height);
    // Up to here the bitmap is untouched, so earlier refusals leave it as the caller passed it.
    if (G2dBitmapCreate(bitmap, width, height, format) != 0) return 1;
    std::memcpy(bitmap->pixels, decodeBuf + 32, (size_t)height * (size_t)bitmap->pitch);
    return 0;
}

// ---- TGA ----

// File rows (first row first) into the bitmap's rows from the last up.
static void BitmapRowsCopyFlipped(const uint8_t *src, int32_t srcRowBytes, G2dBitmap *bm) {
    // With height 4, file row 0 lands in row 3. srcRowBytes must not exceed the bitmap's pitch;
    // for the formats sent here the two are equal.
    for (int32_t r = 0; r < bm->height; ++r)
        std::memcpy(bm->pixels + (size_t)(bm->height - 1 - r) * bm->pitch, src + (size_t)r * srcRowBytes,
                    (size_t)srcRowBytes);
}

static void TgaRowsTo565(const uint8_t *src, int32_t depth, G2dBitmap *bm) {
    int32_t step = depth / 8;
    for (int32_t r = 0; r < bm->height; ++r) {
        const uint8_t *s = src + (size_t)r * bm->width * step;
        uint8_t *d = bm->pixels + (size_t)(bm->height - 1 - r) * bm->pitch;
        for (int32_t x = 0; x < bm->width; ++x, s += step, d += 2) {
            uint32_t v;
            if (depth == 16) {
                uint32_t w = Load16(s);
                // Red and green move up one bit over the dropped top bit, and blue stays. Green's
                // new lowest bit is 0, so white 7FFF becomes FFDF.
                v = ((w & 0x7C00) << 1) + ((w & 0x03E0) << 1) + (w & 0x001F);
            } else {
                v = ((uint32_t)(s[2] >> 3) << 11) + ((uint32_t)(s[1] >> 2) << 5) + (s[0] >> 3);
            }
            Store16(d, v);
        }
    }
}

static void TgaRowsTo888(const uint8_t *src, G2dBitmap *bm) { BitmapRowsCopyFlipped(src, bm->width * 3, bm); }

// Keeps the top four bits of each channel: file bytes 10 20 30 40 (blue, green, red, alpha) become
// 4321.
static void TgaRowsTo4444(const uint8_t *src, G2dBitmap *bm) {
    for (int32_t r = 0; r < bm->height; ++r) {
        const uint8_t *s = src + (size_t)r * bm->width * 4;
        uint8_t *d = bm->pixels + (size_t)(bm->height - 1 - r) * bm->pitch;
        for (int32_t x = 0; x < bm->width; ++x, s += 4, d += 2) {
            uint32_t b = s[0], g = s[1], red = s[2], a = s[3];
            Store16(d, ((a >> 4) << 12) + ((red >> 4) << 8) + ((g >> 4) << 4) + (b >> 4));
            // One pixel below half opacity is enough to flag the image. The flag is never cleared
            // here, so it must be set before the conversion runs.
            if (a < 0x80) bm->hasAlpha = 1;
        }
    }
}

// The file stores blue, green, red. Both blocks must span 768 bytes.
static void TgaColorMapToRgb(const uint8_t *map, uint8_t *rgb) {
    for (int i = 0; i < 256; ++i) {
        rgb[i * 3 + 0] = map[i * 3 + 2];
        rgb[i * 3 + 1] = map[i * 3 + 1];
        rgb[i * 3 + 2] = map[i * 3 + 0];
    }
}

// Takes over the buffer and frees it; the caller must return at once with this result.
static int TgaUnsupported(const char *path, uint8_t *buffer) {
    SimLog(LOG_TEXCREATE, "G2dTgaLoad(%s): Unknown/unsupported .tga file format.\n", path);
    MemFree(buffer);
    return 1;
}

// Returns 0 on success, -1 when the file cannot be opened and 1 for any other refusal. The bitmap
// is empty after each failure. paletteOut may be null; otherwise it needs room for 768 bytes.
int G2dTgaLoad(G2dBitmap *bitmap, const char *path, uint8_t *paletteOut) {
    G2dBitmapClear(bitmap);
    char mark = 0;
    ImageKindOfName(path, &mark);
    size_t pathLen = path ? std::strlen(path) : 0;
    // The last letter of the path selects the log category, so names ending in ".tga" log under
    // LOG_TEXREAD1.
    uint32_t category = pathLen && (path[pathLen - 1] == 'A' || path[pathLen - 1] == 'a') ? LOG_TEXREAD1 : LOG_TEXREAD2;
    int fd = path ? FileOpenRead(path) : -1;
    if (fd < 0) {
        uint32_t c = category == LOG_TEXREAD1 ? LOG_IMAGE : category;
        SimLog(c, "Reading texture: %s: ", path ? path : "");
        SimLog(c, "WARNING: failed\n");
        return -1;
    }
    SimLog(category, "Reading texture: %s: ", path);
    int32_t fileLength = FileLength(fd);
    uint8_t *buffer = fileLength > 0 ? static_cast<uint8_t *>(MemAlloc((size_t)fileLength)) : nullptr;
    if (!buffer) {
        SimLog(category, "failed\n");
        FileClose(fd);
        return 1;
    }
    SimLog(category, "success - ");
    int32_t got = FileRead(fd, buffer, fileLength);
    FileClose(fd);
    if (got < TGA_HEADER_BYTES) return TgaUnsupported(path, buffer);

    int32_t idLength = buffer[TGA_OFF_ID_LENGTH];
    int32_t cmapType = buffer[TGA_OFF_CMAP_TYPE];
    int32_t type = buffer[TGA_OFF_IMAGE_TYPE];
    int32_t cmapLength = (int32_t)Load16(buffer + TGA_OFF_CMAP_LENGTH);
    int32_t cmapBits = buffer[TGA_OFF_CMAP_ENTRY_BITS];
    int32_t width = (int32_t)Load16(buffer + TGA_OFF_WIDTH);
    int32_t height = (int32_t)Load16(buffer + TGA_OFF_HEIGHT);
    int32_t depth = buffer[TGA_OFF_DEPTH];
    if (!SideIsAccepted(width, height)) {
        if (!CategoryLogged(category)) SimLog(LOG_IMAGE, "Reading texture: %s: ", path);
        SimLog(LOG_IMAGE, "ERROR: wid=%i, hit=%i, pixDep=%i\n", width, height, depth);
        MemFree(buffer);
        return 1;
    }
    SimLog(category, "wid=%i, hit=%i, pixDep=%i\n", width, height, depth);

    int64_t cmapStart = TGA_HEADER_BYTES + idLength;
    // The pixels follow the id field and the colour map, counted at 3 bytes an entry. That holds
    // for each accepted file, as a mapped image must have 24-bit entries and the other types no
    // map.
    int64_t dataStart = cmapStart + (cmapType ? (int64_t)cmapLength * 3 : 0);
    int32_t format = -1;
    int32_t hasAlpha = 0;
    if (type == TGA_TYPE_MAPPED) {
        if (depth == 8 && cmapType != 0 && cmapLength == 256 && cmapBits == 24) format = IMG_PAL_8;
    } else if (type == TGA_TYPE_TRUE && cmapType == 0) {
        if (depth == 16) format = IMG_RGB_565;
        else if (depth == 24) format = IMG_RGB_888;
        else if (depth == 32) {
            // An '@' before the dot keeps all eight bits per channel and declares alpha outright;
            // otherwise TgaRowsTo4444 decides from the pixels.
            format = mark == '@' ? IMG_ARGB_8888 : IMG_ARGB_4444;
            hasAlpha = mark == '@';
        }
    } else if (type == TGA_TYPE_GREY && cmapType == 0 && depth == 8) {
        format = IMG_INTENS_8;
    }
    // A file shorter than its header, colour map and pixels announce is refused too.
    int64_t dataBytes = (int64_t)width * height * (depth / 8);
    // Compared with the bytes read, not the file length, so a short read is refused as well.
    if (format < 0 || dataStart + dataBytes > got) return TgaUnsupported(path, buffer);
    if (paletteOut && cmapType != 0 && cmapLength >= 256) TgaColorMapToRgb(buffer + cmapStart, paletteOut);

    if (G2dBitmapCreate(bitmap, width, height, format) != 0) {
        SimLog(LOG_TEXCREATE, "G2dTgaLoad(%s): Unable to create bitmap!\n", path);
        // G2dBitmapCreate has already filled in size and format, so they are wiped again.
        G2dBitmapClear(bitmap);
        MemFree(buffer);
        return 1;
    }
    // Must precede the conversion, which may raise the flag.
    bitmap->hasAlpha = hasAlpha;
    const uint8_t *src = buffer + dataStart;
    switch (format) {
    case IMG_RGB_565: TgaRowsTo565(src, depth, bitmap); break;
    case IMG_RGB_888: TgaRowsTo888(src, bitmap); break;
    case IMG_ARGB_4444: TgaRowsTo4444(src, bitmap); break;
    // Palette, intensity and 8888 pixels keep their file bytes; just the row order changes.
    default: BitmapRowsCopyFlipped(src, width * (depth / 8), bitmap); break;
    }
    MemFree(buffer);
    return 0;
}

int G2dImageLoadTGA(const char *path, G2dBitmap *bitmap) { return G2dTgaLoad(bitmap, path, nullptr); }

// Any non-zero result is a failure, including the -1 of a TGA that cannot be opened. The buffers
// serve PCX files alone.
int ImageLoadByExt(const char *path, G2dBitmap *bitmap, uint8_t *fileBuf, int32_t fileBufSize,
                   uint8_t *decodeBuf, int32_t decodeBufSize) {
    char mark = 0;
    switch (ImageKindOfName(path, &mark)) {
    case IMAGE_KIND_PCX:
        // An '_' before the dot changes just the format tag: both formats take one byte per pixel,
        // and the decoded bytes are the same.
        return G2dImageLoadPCX(path, bitmap, mark == '_' ? IMG_ALPHA_8 : IMG_PAL_8, fileBuf, fileBufSize,
                               decodeBuf, decodeBufSize);
    case IMAGE_KIND_TGA: return G2dImageLoadTGA(path, bitmap);
    default: return 1;
    }
}
