// Texture libraries and texture slots: library tables, id checks, the free-slot search, the
// refresh table and the format mappings. Driver independent; the Direct3D operations over
// these tables live in the Direct3D texture module.
#include "gfx/texslot.h"

// Keeps two parallel tables for each texture library, slot records and device surfaces, both
// indexed by the same texture id. The surface lists are fixed storage here, while slot arrays are
// attached from outside through TexSlotArraySet. Lookups pass through TexIdValid, so a bad library
// or id yields null instead of an access outside the tables. The lookups take no lock themselves;
// attaching an array and searching for a free slot do.
TexSlotArray TexSlotArrays[TEX_LIB_COUNT];

// XTRA has its own shorter list, so these rows skip it: libraries 0 to 2 use their own number, and
// from GEO0 on the row is the library less one.
static IDirectDrawSurface7 *s_surfaces[TEX_LIB_COUNT - 1][TEX_LIB_CAPACITY];
static IDirectDrawSurface7 *s_xtraSurfaces[TEX_XTRA_CAPACITY];

TexSurfaceList pDD7TextureLists[TEX_LIB_COUNT + 1] = {
    {s_surfaces[0], TEX_LIB_CAPACITY}, {s_surfaces[1], TEX_LIB_CAPACITY},
    {s_surfaces[2], TEX_LIB_CAPACITY}, {s_xtraSurfaces, TEX_XTRA_CAPACITY},
    {s_surfaces[3], TEX_LIB_CAPACITY}, {s_surfaces[4], TEX_LIB_CAPACITY},
    {s_surfaces[5], TEX_LIB_CAPACITY}, {s_surfaces[6], TEX_LIB_CAPACITY},
    {s_surfaces[7], TEX_LIB_CAPACITY}, {s_surfaces[8], TEX_LIB_CAPACITY},
    {nullptr, 0},
};

static const char *const kLibNames[TEX_LIB_COUNT] = {
    "TERRAIN", "OBJECTS", "EFFECTS", "XTRA", "GEO0", "GEO1", "GEO2", "GEO3", "GEO4", "GEO5",
};

// All in OBJECTS; a texture is refreshed in the frames whose counter AND mask equals phase.
const TexRefreshRec TexRefreshTable[] = {
    {1, 200, 3, 7}, {1, 202, 1, 3}, {1, 201, 0, 1}, {1, 203, 2, 7}, {1, 205, 0, 0},
    {-1, 0, 0, 0},
};

const int32_t ImgToD3dxTable[IMG_TO_D3DX_COUNT] = {
    -1, -1, 22, 11, -1, 6, 7, -1, -1, -1, -1, 5, 4, 8, 10, -1, -1, -1, 1, 2, -1, -1,
};

std::recursive_mutex &TexSlotMutex(void)
{
    // Built on first use, so code that runs during static initialisation can already lock it.
    static std::recursive_mutex m;
    return m;
}

const char *TexLibName(int lib)
{
    return lib >= 0 && lib < TEX_LIB_COUNT ? kLibNames[lib] : "?";
}

int TexLibCapacity(int lib)
{
    return lib >= 0 && lib < TEX_LIB_COUNT ? pDD7TextureLists[lib].capacity : 0;
}

bool TexIdValid(int lib, int tex)
{
    if (lib < 0 || lib >= TEX_LIB_COUNT || tex < 0) return false;
    if (tex >= pDD7TextureLists[lib].capacity) return false;
    const TexSlotArray &a = TexSlotArrays[lib];
    // Without a slot array the capacity alone decides, so surfaces can be reached before slots
    // exist. The count is itself a valid id: a count of 99 allows 0 to 99.
    return !a.slots || tex <= a.count;
}

TexSlot *TexSlotGet(int lib, int tex)
{
    if (!TexIdValid(lib, tex) || !TexSlotArrays[lib].slots) return nullptr;
    return &TexSlotArrays[lib].slots[tex];
}

IDirectDrawSurface7 **TexSurfaceEntry(int lib, int tex)
{
    if (!TexIdValid(lib, tex)) return nullptr;
    return &pDD7TextureLists[lib].surfaces[tex];
}

IDirectDrawSurface7 *TexSurfaceGet(int lib, int tex)
{
    IDirectDrawSurface7 **e = TexSurfaceEntry(lib, tex);
    return e ? *e : nullptr;
}

int TexSlotArraySet(int lib, TexSlot *slots, int32_t count)
{
    if (lib < 0 || lib >= TEX_LIB_COUNT || count < 0) return 1;
    std::lock_guard<std::recursive_mutex> hold(TexSlotMutex());
    // The previous array is only dropped, not freed; its owner must do that.
    TexSlotArrays[lib].slots = slots;
    TexSlotArrays[lib].count = slots ? count : 0;
    return 0;
}

int TextureSlotFindFree(int lib)
{
    if (lib < 0 || lib >= TEX_LIB_COUNT) return -1;
    // The lock covers the search alone and nothing is reserved. A caller that claims the id should
    // hold TexSlotMutex around both steps, which its recursion allows.
    std::lock_guard<std::recursive_mutex> hold(TexSlotMutex());
    const TexSlotArray &a = TexSlotArrays[lib];
    if (!a.slots) return -1;
    // Bounded by the array as well: a library with fewer records than 512 has no more ids.
    for (int tex = 0; tex < TEX_FIND_FREE_LIMIT && tex <= a.count; ++tex)
        if (TexIdValid(lib, tex) && a.slots[tex].state == 0) return tex;
    return -1;
}

int32_t TexWidthLog2(int32_t width)
{
    int32_t n = 0;
    while (width > 1) {
        width >>= 1;
        ++n;
    }
    return n;
}

int32_t TexFormatHasAlpha(int32_t format)
{
    return format == IMG_ALPHA_8 || format == IMG_ARGB_1555 || format == IMG_ARGB_4444 ||
           format == IMG_ARGB_8888;
}

int TexRefreshLookup(int lib, int tex)
{
    TexSlot *slot = TexSlotGet(lib, tex);
    if (!slot) return 0;
    // Cleared first, so a slot reused for a texture outside the table does not keep an old
    // schedule.
    slot->refreshScheduled = 0;
    for (const TexRefreshRec *r = TexRefreshTable; r->lib != -1; ++r) {
        if (r->lib == lib && r->tex == tex) {
            slot->refreshScheduled = 1;
            // Phase 3 with mask 7, as for texture 200, matches counters 3, 11 and 19; mask 0 with
            // phase 0 matches every frame.
            slot->refreshPhase = r->phase;
            slot->refreshMask = r->mask;
            slot->lastRefreshFrame = 0;
            return 1;
        }
    }
    return 0;
}

int32_t D3dxFormatOfImg(int32_t format)
{
    return format >= 0 && format < IMG_TO_D3DX_COUNT ? ImgToD3dxTable[format] : -1;
}

int32_t ImgFormatOfD3dx(int32_t d3dxFormat)
{
    // The lowest matching IMG_ value wins, so 22 gives 2. The sign test stops -1 from matching the
    // table's empty entries.
    for (int32_t f = 0; f < IMG_TO_D3DX_COUNT; ++f)
        if (ImgToD3dxTable[f] == d3dxFormat && d3dxFormat >= 0) return f;
    return -1;
}
