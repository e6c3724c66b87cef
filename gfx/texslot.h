// Texture libraries and texture slots: the ten libraries with their slot arrays and
// device-surface lists, the slot record, id checks against each library's capacity, the
// free-slot search, the refresh table and the IMG_ / D3DX format mappings. Owns
// TexSlotArrays, pDD7TextureLists, TexRefreshTable and the slot-table lock.
#pragma once
#include <cstdint>
#include <mutex>

#include "gfx/imgformat.h"

class IDirectDrawSurface7;
struct PalRec;

// Library ids; 4 to 9 are the six geo-texture levels.
enum TexLib : int32_t {
    TEXLIB_TERRAIN = 0,
    TEXLIB_OBJECTS = 1,
    TEXLIB_EFFECTS = 2,
    TEXLIB_XTRA = 3,
    TEXLIB_GEO0 = 4,
    TEXLIB_GEO1 = 5,
    TEXLIB_GEO2 = 6,
    TEXLIB_GEO3 = 7,
    TEXLIB_GEO4 = 8,
    TEXLIB_GEO5 = 9,
};
enum : int {
    TEX_LIB_COUNT = 10,
    TEX_LIB_CAPACITY = 1500,       // surface-list capacity of every library but XTRA
    TEX_XTRA_CAPACITY = 512,
    TEX_FIND_FREE_LIMIT = 512,     // TextureSlotFindFree looks at ids 0 .. 511
    TEX_NAME_BYTES = 32,
};

// One texture slot. The field order is that of the original record; pointer fields hold
// real pointers (nothing outside the process reads slots).
struct TexSlot {
    int32_t state;          // 0 free, 1 created
    int32_t locked;         // 1 while locked through TextureLock
    int32_t width, height;  // pixels
    int32_t stride;         // bytes per row of the registered pixel data
    int32_t format;         // IMG_ format of the registered pixel data
    int32_t deviceFormat;   // IMG_ format of the device surface, -1 none, 1 after a failed creation
    int32_t hasAlpha;
    int32_t reserved[3];
    int32_t widthLog2;
    int32_t word48;         // set to -1 at creation
    const uint8_t *data;    // the registered pixel data (owned by the caller)
    int32_t ownPalette;     // 1 when the slot made its own palette record ("palflg")
    PalRec *palette;        // shared or own record, or null
    int32_t dataSize;       // stride x height
    char name[TEX_NAME_BYTES];
    int32_t reserved100;
    int32_t refreshScheduled;
    int32_t reloadPending;  // set by the geo-texture code: create the tile afresh
    int32_t refreshPhase;
    int32_t refreshMask;
    int32_t lastRefreshFrame;
};

// Per library: the slot array (ids 0 .. count, count + 1 records) or null, and its count.
struct TexSlotArray {
    TexSlot *slots;
    int32_t count;
};
extern TexSlotArray TexSlotArrays[TEX_LIB_COUNT];

// Per library a device-surface list of fixed capacity; an eleventh pair with a null list ends
// the table.
struct TexSurfaceList {
    IDirectDrawSurface7 **surfaces;
    int32_t capacity;
};
extern TexSurfaceList pDD7TextureLists[TEX_LIB_COUNT + 1];

// The log name of a library ("TERRAIN" .. "GEO5"), "?" out of range.
const char *TexLibName(int lib);
// Surface-list capacity of the library, 0 out of range.
int TexLibCapacity(int lib);

// Whether tex is a valid id for the library: 0 or more, below the surface-list capacity and,
// when the library has a slot array, not above its count.
bool TexIdValid(int lib, int tex);
// The slot of (lib, tex), null when the library has no slots or tex is not a valid id.
TexSlot *TexSlotGet(int lib, int tex);
// The device surface of (lib, tex), null when none exists or the id is not valid.
IDirectDrawSurface7 *TexSurfaceGet(int lib, int tex);
// The address of the surface-list entry of (lib, tex), null when the id is not valid.
IDirectDrawSurface7 **TexSurfaceEntry(int lib, int tex);

// Hands the library a slot array of count + 1 zeroed records (null detaches it). The world
// data code owns the block. 0, or 1 for a library id out of range or a negative count.
int TexSlotArraySet(int lib, TexSlot *slots, int32_t count);

// The first free slot among ids 0 to 511 (and within the array), -1 when there is none or the
// library has no slot array.
int TextureSlotFindFree(int lib);

// floor(log2(width)), 0 for 0 and below.
int32_t TexWidthLog2(int32_t width);
// 1 for the formats that carry alpha (IMG_ALPHA_8, IMG_ARGB_1555, IMG_ARGB_4444, IMG_ARGB_8888).
int32_t TexFormatHasAlpha(int32_t format);

// The refresh table: (library, texture, phase, mask) records ended by library -1.
struct TexRefreshRec {
    int32_t lib, tex, phase, mask;
};
extern const TexRefreshRec TexRefreshTable[];
// Sets the slot's refresh fields from the table: 1 when found, 0 otherwise (also when the
// library has no slot array or the id is not valid).
int TexRefreshLookup(int lib, int tex);

// The D3DX surface format that stands for an IMG_ value (-1 none), and back (-1 none).
enum : int { IMG_TO_D3DX_COUNT = 22 };
extern const int32_t ImgToD3dxTable[IMG_TO_D3DX_COUNT];
int32_t D3dxFormatOfImg(int32_t format);
int32_t ImgFormatOfD3dx(int32_t d3dxFormat);

// The slot-table lock: the loader thread registers geo tiles while the main thread registers
// and frees its own, so every operation that changes a slot or a surface list holds it. It is
// recursive because registration frees, creates and loads through the public operations.
std::recursive_mutex &TexSlotMutex(void);
