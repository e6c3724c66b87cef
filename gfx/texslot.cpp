// Texture slots as the Direct3D driver uses them: the library tables and the pixel-format
// table of the device.
#include "gfx/texslot.h"

TexSlotArray TexSlotArrays[TEX_LIB_COUNT];

enum : int { kLibCapacity = 1500, kXtraCapacity = 512 };
static IDirectDrawSurface7 *s_surfaces[9][kLibCapacity];
static IDirectDrawSurface7 *s_xtraSurfaces[kXtraCapacity];

TexSurfaceList pDD7TextureLists[TEX_LIB_COUNT + 1] = {
    {s_surfaces[0], kLibCapacity}, {s_surfaces[1], kLibCapacity}, {s_surfaces[2], kLibCapacity},
    {s_xtraSurfaces, kXtraCapacity}, {s_surfaces[3], kLibCapacity}, {s_surfaces[4], kLibCapacity},
    {s_surfaces[5], kLibCapacity}, {s_surfaces[6], kLibCapacity}, {s_surfaces[7], kLibCapacity},
    {s_surfaces[8], kLibCapacity}, {nullptr, 0},
};

DDPIXELFORMAT d3dPxlFmt[TEX_PXLFMT_COUNT];

bool TexIdValid(int lib, int tex)
{
    if (lib < 0 || lib >= TEX_LIB_COUNT || tex < 0) return false;
    if (tex >= pDD7TextureLists[lib].capacity) return false;
    const TexSlotArray &a = TexSlotArrays[lib];
    return !a.slots || tex <= a.count;
}

IDirectDrawSurface7 *TexSurfaceGet(int lib, int tex)
{
    if (!TexIdValid(lib, tex)) return nullptr;
    return pDD7TextureLists[lib].surfaces[tex];
}

TexSlot *TexSlotGet(int lib, int tex)
{
    if (!TexIdValid(lib, tex) || !TexSlotArrays[lib].slots) return nullptr;
    return &TexSlotArrays[lib].slots[tex];
}

void D3dPixelFormatsBuild(void)
{
    struct Row {
        int format;
        DWORD flags, bits, r, g, b, a;
    };
    static const Row rows[] = {
        {IMG_ALPHA_8, DDPF_ALPHA, 8, 0, 0, 0, 0},
        {IMG_INTENS_8, DDPF_LUMINANCE, 8, 0, 0, 0, 0},
        {IMG_PAL_4, DDPF_PALETTEINDEXED4 | DDPF_RGB, 4, 0, 0, 0, 0},
        {IMG_PAL_8, DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0},
        {IMG_RGB_555, DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0},
        {IMG_RGB_565, DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
        {IMG_ARGB_1555, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
        {IMG_ARGB_4444, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {IMG_RGB_888, DDPF_RGB, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
        {IMG_ARGB_8888, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    };
    for (DDPIXELFORMAT &f : d3dPxlFmt) f = DDPIXELFORMAT{};
    for (const Row &r : rows) d3dPxlFmt[r.format] = {32, r.flags, 0, r.bits, r.r, r.g, r.b, r.a};
}
