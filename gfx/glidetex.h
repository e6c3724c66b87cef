// Glide texture memory: the plan that divides texture unit 0's memory into slots of sixteen
// size classes, the cache that maps (library, texture) to a slot, downloads, the texture
// palette, and the install routine of the Glide operation set. Owns the slots, classes and maps.
#pragma once
#include <cstdint>

enum : int {
    GLIDE_FIXED_SLOTS = 9,
    GLIDE_TEX_CLASSES = 16,
    GLIDE_TEX_SLOTS = GLIDE_FIXED_SLOTS + 200,
    GLIDE_TEX_LIBS = 9,
};

struct GlideTexSlot {
    int32_t address;     // -1 while the plan gave it none
    int32_t sizeCode;    // low byte of the width (or class index)
    int32_t library;     // -1 none
    int32_t texture;
    int32_t format;      // Glide texture format
    uint8_t flags;       // bit 0 refresh scheduled, bit 1 reload at next use
    uint8_t phase, mask;
    uint8_t lastRefreshFrame;
    int32_t spare;
};

struct GlideTexClass {
    int32_t baseCount;   // takes no part in the plan
    int32_t count;       // slots of the class in the current plan
    int32_t slotSize;    // bytes
    int32_t listStart;   // the class's ids: idList[listStart .. listEnd)
    int32_t next;        // next id to hand out
    int32_t listEnd;
};

struct GlideTexMemory {
    GlideTexSlot slots[GLIDE_TEX_SLOTS];
    uint16_t useCount[GLIDE_TEX_SLOTS];
    GlideTexClass classes[GLIDE_TEX_CLASSES];
    int32_t idList[GLIDE_TEX_SLOTS];
    int32_t planTarget;       // bytes of the chosen plan
    int32_t lastEnd;          // end of the last slot given an address
    uint8_t replanRequest;    // > 0: the next frame reset plans again
};
extern GlideTexMemory g_glideTexMem;

// Per library, the slot of each texture id (-1 not resident).
extern const int32_t GlideTexMapSize[GLIDE_TEX_LIBS];
int32_t *GlideTexMap(int library);

// A texture library's pixel directory as the cache reads it. List form: one entry per
// texture id with its width, IMG_ format and pixels. Offset-table form: per id the pixels and
// the class code (the texture's class index), in the library's default format (8-bit palette).
enum : int32_t { GLIDE_DIR_LIST = 1, GLIDE_DIR_OFFSETS = 2 };
struct GlideTexDirEntry {
    int32_t width;
    int32_t format;     // IMG_ format (list form)
    int32_t classCode;  // class index (offset-table form)
    const void *pixels;
    int32_t height;     // rows the pixels hold (list form); a square download needs width of them
};
struct GlideTexDirectory {
    int32_t form;
    int32_t count;
    const GlideTexDirEntry *entries;
};
// Libraries 0 to 7 may have one; null for none. The texture libraries register theirs.
void GlideTexDirectorySet(int library, const GlideTexDirectory *directory);

// Per-frame counts for the engine statistics overlay.
extern int32_t GlideTexDownloads, GlidePaletteDownloads;

void TexMemPlan_Glide(void);
// The textured draw of the render modes: finds or loads the texture of PolyDrawState, else
// draws flat.
void TexCacheDraw_Glide(void);
void TexDownload(const void *pixels, uint32_t address, int lod, int format);
void TexSourceSet(uint32_t address, int lod, int format);
void TexFrameReset_Glide(void);
int TexPaletteSet_Glide(const uint8_t *rgb768);
int TexPaletteLoad_Glide(const uint32_t *entries256);
// Writes the Glide operations into the driver table.
void VectProcdures_Glide(void);
