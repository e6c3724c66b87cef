// Glide texture memory plan, texture palette and the Glide operation set. The plan lays the
// slots of each size class out from the lowest texture address, never across the 2 MB line,
// and stops at the highest address.
#include "gfx/glidetex.h"

#include <cstring>

#include "core/debuglog.h"
#include "gfx/d3dops.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/glide2d.h"
#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidepoly.h"
#include "gfx/glidestate.h"
#include "gfx/imgformat.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/texslot.h"

// Keeps library textures in a planned set of board memory slots and supplies them to the polygon
// draws. TexMemPlan_Glide must run first, since it gives the slots their addresses;
// TexCacheDraw_Glide then finds or loads the current polygon's texture and passes its slot to
// GlideTexturedDraw, or falls back to GlidePolyFlat when it has no usable pixels or class. The
// texture map and the slot's library and texture fields point at each other, and a slot counts as
// a hit only when both agree. TexFrameReset_Glide clears the use counts and carries out requested
// replans, and VectProcdures_Glide installs the complete Glide operation table.
GlideTexMemory g_glideTexMem = [] {
    GlideTexMemory m{};
    for (GlideTexSlot &s : m.slots) {
        s.address = -1;
        s.library = -1;
    }
    return m;
}();

// Number of textures each library can map; TexCacheDraw_Glide draws a texture number at or above
// its library's size flat.
const int32_t GlideTexMapSize[GLIDE_TEX_LIBS] = {1024, 1024, 100, 392, 400, 400, 400, 400, 400};
// The library maps lie end to end here, so the length must equal the sum of GlideTexMapSize, 4540
// entries. An entry is a slot number, or -1 for a texture without a slot.
static int32_t s_texMap[1024 + 1024 + 100 + 392 + 400 * 5] = {};
static bool s_texMapCleared = [] {
    // The array starts as zeros, and 0 is a real slot number, so the entries must be set to -1
    // before they mean "no slot".
    for (int32_t &e : s_texMap)
        e = -1;
    return true;
}();

// Returns the start of one library's part of s_texMap, or null for a library out of range. The
// offset is the sum of the sizes before it: library 2 starts at 1024 + 1024 = 2048.
int32_t *GlideTexMap(int library)
{
    if (library < 0 || library >= GLIDE_TEX_LIBS)
        return nullptr;
    int32_t offset = 0;
    for (int i = 0; i < library; ++i)
        offset += GlideTexMapSize[i];
    return s_texMap + offset;
}

// Slot counts per class (32, 64, 128, 256 texels wide, each with 1 to 4 bytes a texel).
static const int32_t kPlanCounts[4][GLIDE_TEX_CLASSES] = {
    {3, 2, 1, 1, 121, 3, 1, 1, 24, 5, 1, 1, 1, 1, 1, 1},
    {3, 2, 1, 1, 22, 3, 2, 2, 9, 10, 2, 2, 17, 8, 2, 2},
    {3, 2, 1, 1, 33, 3, 1, 1, 12, 12, 1, 1, 55, 8, 1, 1},
    {3, 2, 1, 1, 26, 3, 2, 2, 10, 12, 1, 1, 79, 8, 2, 2},
};
// Only copied into baseCount; the layout below takes its slot counts from kPlanCounts.
static const int32_t kBaseCounts[GLIDE_TEX_CLASSES] = {128, 2, 0, 0, 14, 3, 0, 0, 40, 4, 0, 0, 6, 1, 0, 0};

// Rebuilds the whole slot layout: empties maps and slots, picks a plan by memory size, gives each
// class a run of idList, then hands out addresses until the classes are served or memory ends.
// Textures loaded earlier are forgotten and must be downloaded again.
void TexMemPlan_Glide(void)
{
    GlideTexMemory &m = g_glideTexMem;
    const GlideDriverState &d = g_glideDriver;
    (void)s_texMapCleared;
    // Every map is emptied, so no texture of any library can name a slot of the old plan.
    for (int32_t &e : s_texMap)
        e = -1;
    for (int i = 0; i < GLIDE_TEX_SLOTS; ++i) {
        // The class lists start after the fixed slots, so the cache never hands a fixed slot out.
        // A plan's counts plus the fixed slots must fit in GLIDE_TEX_SLOTS, because the last
        // entries written here name numbers past the slot array.
        m.idList[i] = GLIDE_FIXED_SLOTS + i;
        m.slots[i].address = -1;
        m.slots[i].library = -1;
        m.slots[i].flags = 0;
    }
    // The thresholds lie between the nominal sizes, so a highest address a little under a size
    // still selects it: 0x3FFFF8 is above 0x300000 and not above 0x500000, which gives plan 1 and
    // the 0x400000 target.
    int plan = d.glideTexMaxAddress <= 0x300000 ? 0 : d.glideTexMaxAddress <= 0x500000 ? 1
               : d.glideTexMaxAddress <= 0x700000 ? 2 : 3;
    static const int32_t targets[4] = {0x200000, 0x400000, 0x600000, 0x800000};
    m.planTarget = targets[plan];
    DebugMsgInt(0, 0, "Hardware texture memory target allocation: ", m.planTarget);

    int32_t start = 0;
    for (int c = 0; c < GLIDE_TEX_CLASSES; ++c) {
        GlideTexClass &k = m.classes[c];
        // The class number encodes both dimensions of the tables: class 9 is 32 << 2 = 128 texels
        // wide with 9 % 4 + 1 = 2 bytes each, so its slots take 32768 bytes.
        int width = 32 << (c / 4), bytes = c % 4 + 1;
        k.baseCount = kBaseCounts[c];
        k.count = kPlanCounts[plan][c];
        k.slotSize = width * width * bytes;
        // A class owns the idList entries from listStart up to but not including listEnd, and next
        // is the first one not yet handed out. In plan 0, class 0 has entries 0 to 2 and class 1
        // has entries 3 and 4.
        k.listStart = start;
        k.next = start;
        k.listEnd = start + k.count;
        start = k.listEnd;
    }
    for (int i = 0; i < GLIDE_FIXED_SLOTS; ++i) {
        GlideTexSlot &s = m.slots[i];
        // 0x4000 bytes is exactly one 128 x 128 image at one byte a texel, the only shape
        // TexSlotDownload_Glide accepts.
        s.address = (int32_t)(d.glideTexMinAddress + (uint32_t)i * 0x4000);
        s.sizeCode = 128;
        s.library = -1;
        s.spare = 0;
    }
    uint32_t a = d.glideTexMinAddress + GLIDE_FIXED_SLOTS * 0x4000;
    m.lastEnd = 0;
    bool full = false;
    for (int c = 0; c < GLIDE_TEX_CLASSES; ++c) {
        GlideTexClass &k = m.classes[c];
        uint32_t size = (uint32_t)k.slotSize;
        for (int i = 0; i < k.count && !full; ++i) {
            // A slot that would reach the 2 MB line moves up to it, leaving a gap: at 0x1FC000 a
            // slot of 0x8000 bytes would end at 0x204000, so it starts at 0x200000 instead. One
            // that would end exactly on the line moves too. This comes before the limit test,
            // which must see the final address.
            if (a < 0x200000 && a + size >= 0x200000)
                a = 0x200000;
            if (a + size >= d.glideTexMaxAddress) {
                DebugTrap();
                SimLog(LOG_CONFIG, "WARNING: HIT HARDWARE TEXTURE MEMORY LIMIT\n");
                // The class keeps only the slots that were given an address, later ones none.
                k.count = i;
                // Shortening the run matters as much as the count, since the cache tests listEnd.
                // With i at 0 the run is empty and textures of this class are drawn flat.
                k.listEnd = k.listStart + i;
                full = true;
                break;
            }
            m.slots[m.idList[k.listStart + i]].address = (int32_t)a;
            m.lastEnd = (int32_t)(a + size);
            a += size;
        }
        if (full && m.classes[c].listEnd != k.listStart + k.count)
            k.listEnd = k.listStart + k.count;
        // Slot sizes never shrink from one class to the next, so once a slot fails to fit no later
        // class can have one. Their runs are emptied, or the cache would use slots whose address
        // is still -1.
        if (full)
            for (int later = c + 1; later < GLIDE_TEX_CLASSES; ++later) {
                m.classes[later].count = 0;
                m.classes[later].listEnd = m.classes[later].listStart;
            }
        if (full)
            break;
    }
    DebugMsgInt(0, 0, "Ending address of last allocated texture:  ", m.lastEnd);
}

int32_t GlideTexDownloads, GlidePaletteDownloads;
static const GlideTexDirectory *s_directories[8];

// Keeps the pointer, so the directory must stay valid while the library is drawn. Null makes
// textures that need loading draw flat, while those already in a slot can still be drawn from it.
// Other library numbers are ignored.
void GlideTexDirectorySet(int library, const GlideTexDirectory *directory)
{
    if (library >= 0 && library < 8)
        s_directories[library] = directory;
}

// IMG_ format -> Glide texture format (-1 none).
static const int8_t GlideFormatOfImg[21] = {0, 1, 2, 3, 4, -1, 5, 6, 7, 8, 9, -1, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF, -1, -1, -1};

// Class of a width + bytes per texel - 1 (-1 none).
static int GlideTexClassIndex(int index)
{
    static const int widths[4] = {32, 64, 128, 256};
    // The offset from the width picks the bytes per texel: 129 is 128 + 1, so row 2 and class 2 *
    // 4 + 1 = 9, while 36 lies between the ranges and gives -1.
    for (int w = 0; w < 4; ++w)
        if (index >= widths[w] && index <= widths[w] + 3)
            return w * 4 + index - widths[w];
    return -1;
}

// Maps a size code to Glide's LOD number, where 0 is the 256-texel level and 3 the 32-texel one.
// Codes are stored in eight bits, so 256 becomes 0 and reaches the default case.
static int GlideLod(int sizeCode)
{
    switch (sizeCode & 0xFF) {
    case 32: case 33: return 3;
    case 64: case 65: return 2;
    case 128: case 129: return 1;
    default: return 0;
    }
}

// Sends one image to the board. Giving the same LOD twice makes it a single level with no smaller
// mipmaps. The cast is needed because GrTexInfo holds a non-const data pointer.
void TexDownload(const void *pixels, uint32_t address, int lod, int format)
{
    ++GlideTexDownloads;
    GrTexInfo info = {lod, lod, GR_ASPECT_1x1, format, const_cast<void *>(pixels)};
    g_glideApi.grTexDownloadMipMap(GR_TMU0, address, GR_MIPMAPLEVELMASK_BOTH, &info);
}

// Selects texels already on the board; the address, LOD and format must be those used for the
// download, or the memory is read with the wrong layout. No pixels are sent, so the data pointer
// is null.
void TexSourceSet(uint32_t address, int lod, int format)
{
    GrTexInfo info = {lod, lod, GR_ASPECT_1x1, format, nullptr};
    g_glideApi.grTexSource(GR_TMU0, address, GR_MIPMAPLEVELMASK_BOTH, &info);
}

// Glide has no 32-bit texel format, while the effects library keeps its font sheets as 32-bit
// images with alpha: such a texture is narrowed to ARGB 4444 at download. One buffer serves,
// since the download follows at once. The texels are 0xAARRGGBB words, width x width of them
// (every Glide texture is square); widths without a size class, and images with fewer rows
// than that, are left alone (drawn flat).
static uint16_t s_narrowTexels[256 * 256];

// Keeps the top four bits of each channel: 0x80FF4020 becomes 0x8F42. The source rows must follow
// each other without padding. The result points into the shared buffer and lasts only until the
// next call; null means the image was not converted.
static const void *NarrowTexels(const void *pixels, int width, int height)
{
    if ((width != 32 && width != 64 && width != 128 && width != 256) || height < width)
        return nullptr;
    const uint8_t *src = static_cast<const uint8_t *>(pixels);
    for (int i = 0; i < width * width; ++i, src += 4)
        s_narrowTexels[i] = (uint16_t)((src[3] >> 4) << 12 | (src[2] >> 4) << 8 | (src[1] >> 4) << 4 | src[0] >> 4);
    return s_narrowTexels;
}

// Draws the current polygon with its texture in one of three ways: straight from its slot, after
// reloading the pixels into that slot, or after taking a slot of the matching class. Each failure
// ends in a flat draw, so the polygon is still passed on.
void TexCacheDraw_Glide(void)
{
    GlideTexMemory &m = g_glideTexMem;
    int lib = g_polyDraw.textureLibrary, n = g_polyDraw.textureNumberPlusOne;
    // The texture number is stored plus one, so 0 means no texture. Libraries 8 and up have no
    // directory entry in s_directories.
    if (n <= 0 || lib < 0 || lib >= 8) {
        GlidePolyFlat();
        return;
    }
    int t = n - 1;
    int32_t *map = GlideTexMap(lib);
    if (t >= GlideTexMapSize[lib]) {
        GlidePolyFlat();
        return;
    }
    int s = map[t];
    bool reloadInPlace = false;
    // The map alone is not enough: the slot may have been invalidated or reused, so its own
    // library and texture must match too. A set textureReload skips the hit and sends the texture
    // through slot selection again.
    if (s >= 0 && s < GLIDE_TEX_SLOTS && !g_polyDraw.textureReload && m.slots[s].library == lib && m.slots[s].texture == t) {
        GlideTexSlot &slot = m.slots[s];
        // Flag 2 asks for one reload and is cleared as it is taken up; it counts only without flag
        // 1, which marks a texture on the refresh schedule.
        if ((slot.flags & 2) && !(slot.flags & 1)) {
            slot.flags &= (uint8_t)~2;
            reloadInPlace = true;
        } else if (slot.flags & 1) {
            // A scheduled refresh: only while the viewed object is drawn, in the frames whose
            // low counter bits match the phase, once per such frame.
            uint8_t frame = (uint8_t)WorldFrameCounter;
            // With mask 3 and phase 1 the texture reloads in frames 1, 5, 9 and so on. Remembering
            // the frame stops a second polygon with the same texture from downloading it again in
            // that frame.
            if (DrawingViewedObject && (frame & slot.mask) == slot.phase && frame != slot.lastRefreshFrame) {
                slot.lastRefreshFrame = frame;
                reloadInPlace = true;
            }
        }
        // The texels are already on the board, so a null pixel pointer asks for a draw without a
        // download.
        if (!reloadInPlace) {
            ++m.useCount[s];
            GlideTexturedDraw((uint32_t)slot.address, slot.format, GlideLod(slot.sizeCode), nullptr);
            return;
        }
    }
    // Find the pixels in the library's directory.
    const GlideTexDirectory *dir = s_directories[lib];
    if (!dir || !dir->entries || t >= dir->count) {
        GlidePolyFlat();
        return;
    }
    const GlideTexDirEntry &e = dir->entries[t];
    int classIndex, format, sizeCode;
    const void *pending = e.pixels;
    // A list directory describes each image by width and format. The other form gives a ready
    // class code, and its pixels are 8-bit palette indices.
    if (dir->form == GLIDE_DIR_LIST) {
        const void *narrowed = e.pixels && e.format == IMG_ARGB_8888 ? NarrowTexels(e.pixels, e.width, e.height) : nullptr;
        if (narrowed) {
            pending = narrowed;
            classIndex = e.width + 1;  // two bytes a texel once narrowed
            format = GR_TEXFMT_ARGB_4444;
        } else if (e.format < 0 || e.format > 20 || GlideFormatOfImg[e.format] < 0 || !e.pixels) {
            GlidePolyFlat();
            return;
        } else {
            // Builds the width plus bytes per texel minus 1: a 64-wide image gives 64 in format 3
            // (class 4) but 65 in format 10 (class 5).
            classIndex = e.width + (e.format >= 9) + (e.format >= 18) + (e.format >= 19);
            format = GlideFormatOfImg[e.format];
        }
        sizeCode = e.width & 0xFF;
    } else {
        if (!e.pixels) {
            GlidePolyFlat();
            return;
        }
        classIndex = e.classCode;
        format = GR_TEXFMT_P_8;
        sizeCode = classIndex & 0xFF;
    }
    // A reload in place keeps its slot and the format and size recorded there. The directory entry
    // must therefore still have the shape it had when first loaded.
    if (!reloadInPlace) {
        // Directory data decides the class: an index outside the table has none.
        int c = classIndex >= 0 && classIndex < 514 ? GlideTexClassIndex(classIndex) : -1;
        if (c < 0 || m.classes[c].listEnd <= m.classes[c].listStart) {
            GlidePolyFlat();
            return;
        }
        GlideTexClass &k = m.classes[c];
        // Slots are handed out in order and not returned one by one; next goes back to the start
        // of the run only when the memory is planned again.
        if (k.next < k.listEnd) {
            s = m.idList[k.next++];
            map[t] = s;
            GlideTexSlot &slot = m.slots[s];
            // Clears the map entry of the texture the slot last held, so that two textures do not
            // claim the same slot.
            if (slot.library >= 0 && slot.library < GLIDE_TEX_LIBS && slot.texture >= 0 &&
                slot.texture < GlideTexMapSize[slot.library])
                GlideTexMap(slot.library)[slot.texture] = -1;
            slot.library = lib;
            slot.texture = t;
            slot.flags = 0;
            // The refresh table ends at the first record with a negative library. A texture not
            // listed keeps flags at 0 and is not refreshed on a schedule.
            for (const TexRefreshRec *r = TexRefreshTable; r->lib >= 0; ++r)
                if (r->lib == lib && r->tex == t) {
                    slot.flags = 1;
                    slot.phase = (uint8_t)r->phase;
                    slot.mask = (uint8_t)r->mask;
                    slot.lastRefreshFrame = (uint8_t)WorldFrameCounter;  // just loaded
                    break;
                }
        } else {
            // The class is full: its last slot is reused and the texture stays unmapped.
            s = m.idList[k.listEnd - 1];
            GlideTexSlot &slot = m.slots[s];
            if (slot.library >= 0 && slot.library < GLIDE_TEX_LIBS && slot.texture >= 0 &&
                slot.texture < GlideTexMapSize[slot.library])
                GlideTexMap(slot.library)[slot.texture] = -1;
            // With no owner the slot cannot match the hit test, so each draw of an overflow
            // texture downloads again. In a class of three slots, a fourth texture takes the third
            // slot; the third texture loses its mapping and shares that slot from then on.
            slot.library = -1;
        }
        m.slots[s].format = format;
        m.slots[s].sizeCode = sizeCode;
        m.slots[s].spare = 0;
    }
    GlideTexSlot &slot = m.slots[s];
    ++m.useCount[s];
    // pending is set on this path, so the pixels go to the board before the draw. In the overflow
    // slot this is essential, as the previous polygon may have left another texture there.
    GlideTexturedDraw((uint32_t)slot.address, slot.format, GlideLod(slot.sizeCode), pending);
}

void TexFrameReset_Glide(void)
{
    GlideTexMemory &m = g_glideTexMem;
    std::memset(m.useCount, 0, sizeof m.useCount);
    // The request is a count: 2 replans on this call and on the next. A replan empties the maps,
    // so each texture is downloaded again when it is next drawn.
    if (m.replanRequest > 0) {
        --m.replanRequest;
        TexMemPlan_Glide();
    }
}

// Takes 256 RGB triples with 6-bit components and multiplies by 4 to reach the 8-bit range, 63
// becoming 252. The triple 63, 32, 0 gives 0xFC8000. The result is 0 even for a null palette, so
// it tells the caller nothing.
int TexPaletteSet_Glide(const uint8_t *rgb768)
{
    if (!rgb768)
        return 0;
    uint32_t entries[256];
    for (int i = 0; i < 256; ++i)
        entries[i] = ((uint32_t)rgb768[i * 3] * 4) << 16 | ((uint32_t)rgb768[i * 3 + 1] * 4) << 8 |
                     (uint32_t)rgb768[i * 3 + 2] * 4;
    return TexPaletteLoad_Glide(entries);
}

int TexPaletteLoad_Glide(const uint32_t *entries256)
{
    if (!entries256)
        return 0;
    ++GlidePaletteDownloads;
    // Glide takes a non-const pointer, hence the cast. The table is one for the whole texture
    // unit, so it affects every palette texture drawn afterwards.
    g_glideApi.grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, (void *)entries256);
    return 0;
}

// Nothing calls these three. The pin list names no texture yet.
static void TexSlotsPin_Glide(void) {}

static void TexSlotInvalidate_Glide(int slot)
{
    if (slot >= 0 && slot < GLIDE_TEX_SLOTS)
        g_glideTexMem.slots[slot].library = -1;
}

// A 128 x 128 palette image into one of the fixed slots.
static int TexSlotDownload_Glide(int slot, const G2dBitmap *image)
{
    // A pitch equal to the width means the rows are contiguous, as TexDownload passes no row
    // length. Returns 1 when the slot or image is refused and 0 after a download.
    if (slot < 0 || slot >= GLIDE_FIXED_SLOTS || !image || !image->pixels || image->width != 128 || image->height != 128 || image->pitch != 128)
        return 1;
    TexDownload(image->pixels, (uint32_t)g_glideTexMem.slots[slot].address, 1, GR_TEXFMT_P_8);
    return 0;
}

// Texture registration and palette objects make nothing on the board under Glide: the cache
// reads the libraries' pixels when it needs them. Registration still describes the image in
// its slot (size, row length, format, pixels), since the texture fonts measure their sheets
// there; the pixels are never freed, as the cache reads them later.
static int RegisterTexture_Glide(int lib, int tex, int, G2dBitmap *image, const uint8_t *)
{
    // Held until the return, so that other threads taking the same lock do not see a half-written
    // description.
    std::lock_guard<std::recursive_mutex> hold(TexSlotMutex());
    TexSlot *slot = TexSlotGet(lib, tex);
    if (!slot || !image || !image->pixels)
        return 0;
    slot->width = image->width;
    slot->height = image->height;
    slot->stride = image->pitch;
    slot->format = image->format;
    slot->widthLog2 = TexWidthLog2(image->width);
    // Only the pointer is stored, so the image's pixels must outlive the slot's use of them.
    slot->data = image->pixels;
    slot->dataSize = image->pitch * image->height;
    return 0;
}
static int TextureCreate_Glide(int, int, int, int, int, int, int) { return 0; }
static int TextureLoad_Glide(int, int, const void *, int, int, const uint8_t *, int) { return 0; }
static int FreeTexture_Glide(int, int) { return 0; }
static int SetTexture_Glide(int, int) { return 0; }
static int SetG2dSurfaceScreen_Glide(void) { return 0; }
static int TextureLibReady_Glide(int) { return 0; }
static int PalCreate_Glide(const uint8_t *) { return 0; }
static int PalDestroy_Glide(int) { return 0; }
static int PalSetAll_Glide(int, const uint8_t *) { return 0; }
// The three clip entries add no bounds test of their own; they pass the coordinates straight on.
static int PixelPutClip_Glide(int x, int y) { return PixelPut_Glide(x, y); }
static int PixelPutClipWide_Glide(int x, int y) { return PixelPutWide_Glide(x, y); }
static int PixelPutClipBig_Glide(int x, int *y) { return PixelPutBig_Glide(x, y); }

void VectProcdures_Glide(void)
{
    // Starts zeroed, so an operation not assigned below stays null in the table; a new driver
    // entry needs its line here.
    DriverVect set = {};
    set.version = DRIVER_VECT_VERSION;
    set.DriverOpen = DriverOpen_Glide;
    set.DriverClose = DriverClose_Glide;
    set.SetMode = SetMode_Glide;
    set.TexFrameReset = TexFrameReset_Glide;
    set.DepthWriteOnly = DepthWriteOnly_Glide;
    set.DepthTestOn = DepthTestOn_Glide;
    set.DepthTestOff = DepthTestOff_Glide;
    set.DepthMaskOn = DepthMaskOn_Glide;
    set.DepthMaskOff = DepthMaskOff_Glide;
    set.DepthBias = DepthBias_Glide;
    set.DepthFuncNormal = DepthFuncNormal_Glide;
    set.DepthFuncInvert = DepthFuncInvert_Glide;
    set.BufferSwap = BufferSwap_Glide;
    set.RenderBufferFront = RenderBufferFront_Glide;
    set.RenderBufferBack = RenderBufferBack_Glide;
    set.CombineReset = CombineReset_Glide;
    set.TexPaletteSet = TexPaletteSet_Glide;
    set.TexPaletteLoad = TexPaletteLoad_Glide;
    set.BufferClear = BufferClear_Glide;
    set.DepthClear = DepthClear_Glide;
    set.SceneBegin = SceneBegin_Glide;
    set.SceneEnd = SceneEnd_Glide;
    set.LfbLockBackWriteRaw = LfbLockBackWrite_Glide;
    set.LfbLock = LfbLock_Glide;
    set.LfbLockFrontWrite = LfbLockFrontWrite_Glide;
    set.LfbLockFrontRead = LfbLockFrontRead_Glide;
    set.LfbLockBackRead = LfbLockBackRead_Glide;
    set.LfbLockDepthRead = LfbLockDepthRead_Glide;
    set.LfbLockDepthWrite = LfbLockDepthWrite_Glide;
    set.LfbUnlockBackWrite = LfbUnlockBackWrite_Glide;
    set.LfbUnlockDepthRead = LfbUnlockDepthRead_Glide;
    set.LfbUnlockDepthWrite = LfbUnlockDepthWrite_Glide;
    set.LfbUnlock = LfbUnlockAny_Glide;
    set.TexFilterModeA = TexFilterModeA_Glide;
    set.TexFilterModeB = TexFilterModeB_Glide;
    set.TexFilterModeC = TexFilterModeC_Glide;
    set.TexFilterBilinear = TexFilterBilinear_Glide;
    set.TexFilterPoint = TexFilterPoint_Glide;
    set.TexClamp = TexClamp_Glide;
    set.TexWrap = TexWrap_Glide;
    set.TexClampMixed = TexClampMixed_Glide;
    set.ColorMaskOn = ColorMaskOn_Glide;
    set.ColorMaskOff = ColorMaskOff_Glide;
    set.GammaSet = GammaSet_Glide;
    set.FogOn = FogOn_Glide;
    set.FogOff = FogOff_Glide;
    set.FogColorSet = FogColorSet_Glide;
    set.FogColorSetRgb = FogColorSetRgb_Glide;
    set.CullPositive = CullPositive_Glide;
    set.CullNegative = CullNegative_Glide;
    set.CullOff = CullOff_Glide;
    set.ChromaKeyOn = ChromaKeyOn_Glide;
    set.ChromaKeyOff = ChromaKeyOff_Glide;
    set.DepthRead = DepthRead_Glide;
    set.DepthWrite = DepthWrite_Glide;
    set.ScreenShot = ScreenShot_Glide;
    set.DrawPolygon = DrawPolygon_Glide;
    set.DrawPoint = DrawPoint_Glide;
    set.DrawLine = DrawLine_Glide;
    set.Line3dDraw = Line3dDraw_Glide;
    set.PointDraw3dA = PointDraw3dA_Glide;
    set.PointDraw3dB = PointDraw3dB_Glide;
    set.PointDrawProjected = PointDrawProjected_Glide;
    set.PointDrawNoDepthWrite = PointDrawNoDepthWrite_Glide;
    set.DepthTestedPointDraw = DepthTestedPointDraw_Glide;
    set.RegisterTexture = RegisterTexture_Glide;
    set.TextureCreate = TextureCreate_Glide;
    set.TextureLoad = TextureLoad_Glide;
    set.FreeTexture = FreeTexture_Glide;
    set.SetTexture = SetTexture_Glide;
    set.SetG2dSurfaceScreen = SetG2dSurfaceScreen_Glide;
    set.TextureLibReady = TextureLibReady_Glide;
    set.PalCreate = PalCreate_Glide;
    set.PalDestroy = PalDestroy_Glide;
    set.PalSetAll = PalSetAll_Glide;
    set.TexSlotsPin = TexSlotsPin_Glide;
    set.TexSlotInvalidate = TexSlotInvalidate_Glide;
    set.TexSlotDownload = TexSlotDownload_Glide;
    set.ColorSetArgb = ColorSetArgb_Glide;
    set.ColorSetPixel = ColorSetPixel_Glide;
    set.ColorRgbToPixel = ColorRgbToPixel_Glide;
    set.ColorScale = ColorScale_Glide;
    set.ScreenFillBlack = ScreenFillBlack_Glide;
    set.TintOverlayHud = TintOverlayHud_Glide;
    set.TintOverlayScene = TintOverlayScene_Glide;
    set.DepthProbe = DepthProbe_Glide;
    set.G2dPolyDraw = G2dPolyDraw_Glide;
    set.G2dPolyFlat = G2dPolyFlat_Glide;
    set.G2dPolyShaded = G2dPolyShaded_Glide;
    set.DepthSpanCount = DepthSpanCount_Glide;
    set.LightColorUpdate = LightColorUpdate_Glide;
    // The 16-bit glyph blitters and the palette grid are the Direct3D set's: both drivers
    // write 565 pixels through the same row table and lock slots.
    set.PalShow = PalShow_D3D;
    set.G2dTextDraw = G2dTextDraw_D3D;
    set.ScreenTextDrawFramed = ScreenTextDrawFramed_D3D;
    set.ScreenTextDraw = ScreenTextDraw_D3D;
    set.PixelPutClip = PixelPutClip_Glide;
    set.PixelPutClipWide = PixelPutClipWide_Glide;
    set.PixelPutClipBig = PixelPutClipBig_Glide;
    set.PixelPutNoMaxY = PixelPutNoMaxY_Glide;
    set.PixelPut = PixelPut_Glide;
    set.PixelPutWide = PixelPutWide_Glide;
    set.PixelPutBig = PixelPutBig_Glide;
    set.PixelPutChecked = PixelPutChecked_Glide;
    set.PixelPutWideChecked = PixelPutWideChecked_Glide;
    set.PixelPutBigChecked = PixelPutBigChecked_Glide;
    set.PixelPutWindow = PixelPutWindow_Glide;
    set.PixelGet = PixelGet_Glide;
    set.DepthGet = DepthGet_Glide;
    set.DepthPut = DepthPut_Glide;
    // Both plain line entries share one routine; only the faded lines have two.
    set.G2dLineDrawA = G2dLineDraw_Glide;
    set.G2dLineDraw = G2dLineDraw_Glide;
    set.G2dLineDrawFaded = G2dLineDrawFaded_Glide;
    set.G2dLineDrawFadedB = G2dLineDrawFadedB_Glide;
    // Comes last, so the table is complete before it is handed over.
    DriverVectInstall(&set);
}
