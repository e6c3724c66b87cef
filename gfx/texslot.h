// Texture slots, as far as the Direct3D driver needs them so far: the slot record, the slot
// arrays and device-surface lists of the ten texture libraries, and the Direct3D pixel-format
// table. Owns TexSlotArrays, pDD7TextureLists and d3dPxlFmt.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/imgformat.h"
#include "shim/d3d7/d3d7.h"

enum : int { TEX_LIB_COUNT = 10, TEX_PXLFMT_COUNT = 20 };

// One texture slot; other parts write fields by offset, so the layout is fixed.
struct TexSlot {
    int32_t state;        // 0 free, 1 created
    int32_t locked;
    int32_t width, height;
    int32_t stride;
    int32_t format;
    int32_t deviceFormat;
    int32_t hasAlpha;
    int32_t reserved[3];
    int32_t widthLog2;
    int32_t word48;
    uint32_t data;        // index of the registered pixel data (never a host pointer)
    int32_t ownPalette;
    uint32_t palette;     // index of the palette record
    int32_t dataSize;
    char name[32];
    int32_t reserved100;
    int32_t refreshScheduled;
    int32_t reloadPending;
    int32_t refreshPhase;
    int32_t refreshMask;
    int32_t lastRefreshFrame;
};
static_assert(sizeof(TexSlot) == 124, "TexSlot is 124 bytes");
static_assert(offsetof(TexSlot, hasAlpha) == 28 && offsetof(TexSlot, widthLog2) == 44 &&
                  offsetof(TexSlot, reloadPending) == 108 && offsetof(TexSlot, lastRefreshFrame) == 120,
              "TexSlot offsets");

// Per library: the slot array (ids 0 .. count) or null, and its count.
struct TexSlotArray {
    TexSlot *slots;
    int32_t count;
};
extern TexSlotArray TexSlotArrays[TEX_LIB_COUNT];

// Per library a device-surface list of fixed capacity, ended by a pair whose list is null.
struct TexSurfaceList {
    IDirectDrawSurface7 **surfaces;
    int32_t capacity;
};
extern TexSurfaceList pDD7TextureLists[TEX_LIB_COUNT + 1];

// The surface of (lib, tex), null when none exists or the pair is out of range.
IDirectDrawSurface7 *TexSurfaceGet(int lib, int tex);
// The slot of (lib, tex), null when the library has no slots or tex is not a valid id
// (below the surface-list capacity and not above the slot count).
TexSlot *TexSlotGet(int lib, int tex);
// Whether tex is a valid id for the library.
bool TexIdValid(int lib, int tex);

// The device descriptions of the IMG_ formats, indexed by format 0 .. 19.
extern DDPIXELFORMAT d3dPxlFmt[TEX_PXLFMT_COUNT];
void D3dPixelFormatsBuild(void);
