// Direct3D texture operations: registering, creating, loading, freeing, locking and unlocking
// texture slots over DirectDraw 7 surfaces and the D3DX texture calls, and the Direct3D
// pixel-format table. Owns d3dPxlFmt.
#pragma once
#include <cstdint>

#include "shim/d3d7/d3d7.h"

struct G2dBitmap;
struct PalRec;

enum : int { TEX_PXLFMT_COUNT = 20 };
// The device descriptions of the IMG_ formats, indexed by format 0 .. 19 (zero rows unused).
extern DDPIXELFORMAT d3dPxlFmt[TEX_PXLFMT_COUNT];
// Fills the ten described rows; the driver open calls it.
void D3dPixelFormatsBuild(void);

// Slot RegisterTexture: creates (or re-creates, when format, stride or size changed or a
// reload is pending) the slot's device texture and loads the bitmap into it. freeSource 1
// frees the bitmap's pixels afterwards. 0, or 1 on any failure.
int RegisterTexture_D3D(int lib, int tex, int freeSource, G2dBitmap *bitmap, const uint8_t *palette);
// Fills a free slot and creates its surface: the slot's device format (an IMG_ value, -1 when
// the created format has none), or 1 on failure.
int TextureCreate_D3D(int lib, int tex, const char *name, const uint8_t *data, int width, int height,
                      int format);
// Copies or converts stride-spaced rows into the slot's surface. 0, or 1 on failure.
int TextureLoad_D3D(int lib, int tex, const uint8_t *data, int format, int deviceFormat, int stride,
                    PalRec *palRec);
// Releases the slot's surface and own palette record and marks it free. 0, or 1 for a free slot.
int FreeTexture_D3D(int lib, int tex);
