// Texture libraries and texture object lists: the TERRAIN, EFFECTS and OBJECTS libraries built
// from their list files, the object list of each library (its driver slot records, its images
// registered with the driver, its pixel directory for Glide), the font system's start, and the
// frees of lists and libraries at a driver switch and at shut-down. Owns WorldTexLibs and
// WorldTexObjLists; start-up and shut-down call the routines declared in world/world.h.
#pragma once
#include <cstdint>

#include "gfx/glidetex.h"
#include "gfx/texslot.h"

struct ImageLib;

// A library's object list: one block holding this head, count + 1 zeroed slot records (ids 0
// to count, handed to the driver's slot table) and the library's Glide directory entries.
struct TexObjList {
    int32_t count;                   // images of the library
    TexSlot *slots;
    GlideTexDirEntry *glideEntries;  // count entries
    GlideTexDirectory glideDir;      // registered for TERRAIN to XTRA while the list exists
};
// A library of this many images or more gets no object list, and the run ends (-1).
enum : int32_t { TEX_OBJ_LIST_LIMIT = 1500 };

// The libraries by id (TexLib), null while absent. TERRAIN, OBJECTS and EFFECTS are built
// here, XTRA by the global earth set-up and GEO0 to GEO5 by the geo-texture memory; every one
// is freed by DeAllocGenTextureLibs.
extern ImageLib *WorldTexLibs[TEX_LIB_COUNT];
// The object lists by library id, null while absent; GEO0 to GEO4 are made by the geo-texture
// code and freed here with the others.
extern TexObjList *WorldTexObjLists[TEX_LIB_COUNT];

// Builds the OBJECTS library alone (the only one in tool mode). 0, or 1 without the list.
int BuildObjectTextureLib(void);
// Reads folder + listName and builds a library from it: 0, or 1 when the list could not be
// read or no memory was left (then *libraryOut is null). report 1 logs a missing list. The
// texture ids are the list's line numbers; textureIds is not used.
int BuildTextureAllocMem(const char *folder, const char *listName, ImageLib **libraryOut,
                         int32_t *textureIds, int32_t report);
// Creates the object list of `library` for the library id and hands its slots to the driver's
// slot table: 0, or 1 for no library, too many images (logged, exit code -1) or no memory (then
// *listOut is null).
int CreateTextureObjList(int32_t enable, int32_t libraryId, ImageLib *library, TexObjList **listOut,
                         const uint8_t *palette);
// Registers every image of the library with the driver (enable is the driver's free-source
// flag). 0, or 1 without library or list.
int FillTextureObjList(int32_t enable, int32_t libraryId, ImageLib *library, TexObjList *list,
                       const uint8_t *palette);
// Frees every texture of the list through the driver that registered it, then the block, and
// clears *list. 0, or 1 when there was no list.
int FreeTexturesObjLists(int32_t libraryId, TexObjList **list);

// Creates the lists of libraries 0 to 3 and starts the fonts; run after every driver switch,
// which first frees the lists, palettes and fonts the previous driver was given.
void CreateAllTextureObjLists(void);
// Loads the fontFile font (first sheet id 13) and "HUDFONT1.TFD" (15) from the data folder,
// freeing fonts an earlier call loaded, and runs the font data check.
void FontSystemStart(void);
// Frees both loaded fonts.
void FontSystemStop(void);
// The built-in expected byte sum: 0 the first font, 1 the HUD font.
int32_t FontSumExpected(int which);
