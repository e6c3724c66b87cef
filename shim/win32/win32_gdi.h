// Drawing objects and resources of the Windows stand-in: the program's resource table
// (bitmaps and icon groups the program embeds), bitmaps loaded from it, pattern brushes, the
// stock black brush and the icons. A pattern brush as a class background is what a window of
// that class shows. Owns the resource table and the live bitmaps and brushes.
#pragma once
#include <cstddef>
#include <vector>

#include "shim/win32/win32_window.h"

typedef struct Win32Bitmap *HBITMAP;

// Resource types.
enum : WORD { RT_BITMAP = 2, RT_GROUP_ICON = 14 };

// Adds a resource of the program (called by the program's resource module at start-up; the
// bytes stay the program's). A bitmap's bytes are an uncompressed 24- or 32-bit TGA file.
// FALSE when the type and id are taken or the arguments are bad.
BOOL Win32ResourceAdd(WORD type, WORD id, const void *bytes, size_t size);

// A bitmap resource by its integer id (MAKEINTRESOURCEA); null when there is none or its
// bytes are not a picture the stand-in reads (checked before use: header, type, depth, sizes
// up to 4096 x 4096, and that the pixels are all there). The instance is not looked at:
// resources belong to the program.
HBITMAP LoadBitmapA(HINSTANCE instance, const char *name);
// A brush that repeats the bitmap's pixels from the window's top left corner; it keeps its
// own copy, so the bitmap may be deleted at once. Null for a bitmap that is not live.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// Deletes a bitmap or a brush; stock objects stay. A window whose class brush was deleted
// keeps what it shows and is not painted again. FALSE for anything else.
BOOL DeleteObject(HGDIOBJ object);

// For the window stand-in and tests: the pixels (0x00RRGGBB, rows top first) of a live
// bitmap or pattern brush; false for anything else.
bool Win32BitmapPixels(HBITMAP bitmap, int *width, int *height, const uint32_t **pixels);
bool Win32BrushPatternCopy(HBRUSH brush, int *width, int *height, std::vector<uint32_t> *pixels);
