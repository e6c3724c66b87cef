// Image libraries: the ImageLib record, the image list files that name one image a line, and
// the builder that loads a list's images into a library (entry i from line i).
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/g2dimage.h"

// Libraries built from list files hold 1500 entries; the extra library of the global earth
// textures is allocated by its owner with 513.
enum : int32_t { IMAGE_LIB_CAPACITY = 1500, IMAGE_LIB_XTRA_ENTRIES = 513 };
struct ImageLib {
    int32_t count;
    int32_t ready;  // 1 once built
    G2dBitmap entries[IMAGE_LIB_CAPACITY];
};

// Results of ImageListNextPath.
enum : int { IMAGE_LIST_END = -1, IMAGE_LIST_NAME = 0, IMAGE_LIST_NO_NAME = 1 };
// Parses the list at text: skips blank and comment lines and takes the next entry line's
// name, joined behind folder into path (pathSize bytes). A name that leaves the folder or
// does not fit gives IMAGE_LIST_NO_NAME with an error line.
int ImageListNextPath(const char *text, const char *folder, char *path, size_t pathSize);
// The position after the next CR LF, or null at the end of the list (a lone CR there counts
// an internal error).
const char *TextSkipLine(const char *text);

// Sets a library's count and its ready flag 1.
void TexRefSet(ImageLib *lib, int32_t count);
// Builds lib from a zero-terminated list text; the names are relative to folder. The count
// becomes the number of lines stepped over, at least minCount. Returns 0.
int ImageLibBuild(const char *listText, const char *folder, ImageLib *lib, int unused, int32_t minCount);
// Frees the pixels of entries 0 .. count - 1; the library block stays its owner's.
void FreeImageLib(ImageLib *lib);
