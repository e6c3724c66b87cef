// Image files: the in-memory bitmap record, the PCX (8-bit run-length) and TGA (uncompressed
// types 1, 2 and 3) readers with their pixel conversions, and the two conversion buffers all
// PCX reads share. The file layouts are defined here once, for the readers and the sample
// world's writers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "gfx/imgformat.h"

// A bitmap: eight words in this order (other records embed it).
struct G2dBitmap {
    int32_t width;
    int32_t height;
    int32_t pitch;      // bytes per row
    int32_t format;     // IMG_ format
    int32_t reserved0;
    uint8_t *pixels;    // height x pitch bytes or null; owned by the record's holder
    int32_t hasAlpha;   // 1 when the image carries alpha
    int32_t reserved1;
};

// PCX file layout: a 128-byte header, run-length data, and (not read here) a 0x0C marker
// followed by 768 palette bytes at the end.
enum : int32_t {
    PCX_HEADER_BYTES = 128,
    PCX_OFF_MANUFACTURER = 0,  // 10
    PCX_OFF_VERSION = 1,       // 5
    PCX_OFF_ENCODING = 2,      // 1: run-length
    PCX_OFF_BITS = 3,          // 8
    PCX_OFF_XMIN = 4,
    PCX_OFF_YMIN = 6,
    PCX_OFF_XMAX = 8,
    PCX_OFF_YMAX = 10,
    PCX_OFF_HDPI = 12,
    PCX_OFF_VDPI = 14,
    PCX_OFF_PLANES = 65,
    PCX_OFF_BYTES_PER_LINE = 66,
    PCX_OFF_PALETTE_INFO = 68,
    PCX_RUN_FLAG = 0xC0,       // both top bits: a run, count in the low six bits
    PCX_RUN_MAX = 63,
    PCX_PALETTE_MARKER = 0x0C,
    PCX_PALETTE_BYTES = 768,
};

// TGA file layout: an 18-byte header, the id field, the colour map, the pixels.
enum : int32_t {
    TGA_HEADER_BYTES = 18,
    TGA_OFF_ID_LENGTH = 0,
    TGA_OFF_CMAP_TYPE = 1,
    TGA_OFF_IMAGE_TYPE = 2,
    TGA_OFF_CMAP_FIRST = 3,
    TGA_OFF_CMAP_LENGTH = 5,
    TGA_OFF_CMAP_ENTRY_BITS = 7,
    TGA_OFF_X_ORIGIN = 8,
    TGA_OFF_Y_ORIGIN = 10,
    TGA_OFF_WIDTH = 12,
    TGA_OFF_HEIGHT = 14,
    TGA_OFF_DEPTH = 16,
    TGA_OFF_DESCRIPTOR = 17,
    TGA_TYPE_MAPPED = 1,
    TGA_TYPE_TRUE = 2,
    TGA_TYPE_GREY = 3,
    TGA_DESC_TOP_DOWN = 0x20,  // origin bit: first row is the top one
};

// The largest side of an image the readers accept (square powers of two only).
enum : int32_t { IMAGE_MAX_SIDE = 256 };

// Bytes per pixel of a bitmap of the format (4 for unknown values).
int32_t ImgBytesPerPixel(int32_t format);

void G2dBitmapClear(G2dBitmap *bitmap);
// Copies the record; the pixels stay shared.
void G2dBitmapCopy(G2dBitmap *dst, const G2dBitmap *src);
// Sets size and format, pitch from the format, and allocates height x pitch bytes (MemAlloc).
// 0, or 1 when the allocation failed (pixels null).
int G2dBitmapCreate(G2dBitmap *bitmap, int32_t width, int32_t height, int32_t format);

// The two conversion buffers shared by every PCX read. Only one PCX read may use them at a
// time: the main thread at start-up and the loader thread for geo tiles both take `lock`.
enum : int32_t { IMAGE_FILE_BUFFER_BYTES = 256000, IMAGE_DECODE_BUFFER_BYTES = 70000 };
struct ImageBuffersRec {
    uint8_t *fileBuf;
    int32_t fileBufSize;
    uint8_t *decodeBuf;
    int32_t decodeBufSize;
    std::mutex lock;
};
extern ImageBuffersRec ImageBuffers;
// Allocates whichever buffer is not yet present; FreeImageBuffers gives both back.
void ImageBuffersAlloc(void);
void ImageBuffersFree(void);

// The file kind of a name by the first letter of the file name's extension.
enum ImageKind { IMAGE_KIND_UNKNOWN = 0, IMAGE_KIND_PCX = 1, IMAGE_KIND_TGA = 2 };
// Kind and mark character (the character before the extension's dot; 0 when there is none).
// Only the file name itself is looked at, so dotted folders do not mislead it.
ImageKind ImageKindOfName(const char *path, char *mark);

// Decodes a PCX file image (fileLength bytes) into decodeBuf (decodeSize bytes): a 32-byte
// head (width, height, pitch words) and the rows. *lengthOut receives the bytes written, head
// included. 0, or 1 when the header is short, the rows do not fit the buffer or the data ends
// before the rows are complete.
int PcxDecodeRle(const uint8_t *fileImage, int32_t fileLength, uint8_t *decodeBuf,
                 int32_t decodeSize, int32_t *lengthOut);
// Reads a PCX file into a new bitmap of the format (IMG_PAL_8 or IMG_ALPHA_8). 0, or 1.
int G2dImageLoadPCX(const char *path, G2dBitmap *bitmap, int32_t format, uint8_t *fileBuf,
                    int32_t fileBufSize, uint8_t *decodeBuf, int32_t decodeBufSize);
// Reads a TGA file into a new bitmap whose format the file decides; with paletteOut (768
// bytes) a colour map is stored there as R, G, B. 0, 1 on failure, -1 when it cannot be opened.
int G2dTgaLoad(G2dBitmap *bitmap, const char *path, uint8_t *paletteOut);
int G2dImageLoadTGA(const char *path, G2dBitmap *bitmap);
// Loads one file by its kind: the reader's result, or 1 for an unknown kind.
int ImageLoadByExt(const char *path, G2dBitmap *bitmap, uint8_t *fileBuf, int32_t fileBufSize,
                   uint8_t *decodeBuf, int32_t decodeBufSize);
