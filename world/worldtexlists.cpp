// Texture libraries, texture object lists and the font system's start. The listed libraries
// are built once at start-up; their object lists, palettes and fonts are made after every
// driver switch and freed through the driver that was given them. The images keep their
// pixels: the next driver registers them again, and Glide reads them from the directory.
#include "world/worldtexlists.h"

#include <cstring>
#include <mutex>
#include <string>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/fileutil.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "gfx/drvvect.h"
#include "gfx/imagelib.h"
#include "gfx/palette.h"
#include "gfx/tfdfont.h"
#include "render/globe.h"
#include "world/fontsums.h"
#include "world/world.h"

ImageLib *WorldTexLibs[TEX_LIB_COUNT];
TexObjList *WorldTexObjLists[TEX_LIB_COUNT];

// Library builds are announced in a category of their own.
enum : uint32_t { LOG_TEXLIBS = 0x400 };
enum : int32_t { FONT_FIRST_SHEET_ID = 13, FONT_HUD_SHEET_ID = 15 };

// The driver's free operation of the lists made at the last switch: a later switch has
// installed the next driver before the old lists are freed.
static int (*s_listFreeTexture)(int lib, int tex);
static bool s_listsMade;

// ---- Fonts --------------------------------------------------------------------------------------

int32_t FontSumExpected(int which) { return which == 0 ? FONT_SUM_EXPECTED_FIRST : FONT_SUM_EXPECTED_HUD; }

void FontSystemStop(void) {
    FontFree(FontFirst);
    FontFree(FontHud);
    FontFirst = FontHud = nullptr;
}

// Loads one font and runs its check; a mismatch of the first font ends the run unless the
// developer key allows it. In tool mode no font ends the run.
static TfdFont *FontLoadChecked(const char *name, int32_t firstId, int which) {
    const char *path = MakeDataPath("simdata\\", name);
    int32_t sum = 0;
    TfdFont *font = FontLoadTfd(path, firstId, &sum);
    FontDataSums[which * 2] = (uint32_t)sum;
    if (sum != 0 && sum != FontSumExpected(which)) {
        DebugTrapAlways();
        if (which == 0 && !g_simConfig.allowBadChecksumsFont && !ToolMode) {
            FatalMessageF("ERROR: Font data check failed: %s\n", path);
            SimExitCode = -8;
        }
    }
    if (!font && !ToolMode) {
        FatalMessageF("ERROR: Missing font data: %s\n", path);
        SimExitCode = -1;
    }
    return font;
}

void FontSystemStart(void) {
    // A driver switch starts the fonts again: the old ones go first.
    FontSystemStop();
    FontStateReset();
    FontCharTablesInit();
    FontSavedStateReset();
    FontFirst = FontLoadChecked(g_simConfig.fontFile[0] ? g_simConfig.fontFile : "ARIALC26.TFD", FONT_FIRST_SHEET_ID, 0);
    FontHud = FontLoadChecked("HUDFONT1.TFD", FONT_HUD_SHEET_ID, 1);
}

// ---- Libraries ----------------------------------------------------------------------------------

// The list files' folder. In tool mode the objects' list is read from the default install
// folder, which on this platform is the application folder as well.
static std::string TextureFolder(void) { return MakeDataPath("simdata\\textures\\", ""); }

int BuildTextureAllocMem(const char *folder, const char *listName, ImageLib **libraryOut, int32_t *textureIds,
                         int32_t report) {
    (void)textureIds;
    if (!libraryOut) return 1;
    *libraryOut = nullptr;
    // The folder is kept whole, however long the application folder is.
    std::string path = std::string(folder ? folder : "") + (listName ? listName : "");
    char *text = nullptr;
    FileLoadAlloc(path.c_str(), &text, nullptr, report ? 1 : 0);
    if (!text) return 1;
    int result = 1;
    ImageLib *lib = static_cast<ImageLib *>(MemAlloc(sizeof(ImageLib)));
    if (lib) {
        std::memset(static_cast<void *>(lib), 0, sizeof *lib);
        // The loader's 16 zero bytes end the text.
        result = ImageLibBuild(text, folder ? folder : "", lib, 0, 1);
        *libraryOut = lib;
    }
    MemFreeAndNull(&text);
    return result;
}

int BuildObjectTextureLib(void) {
    SimLog(LOG_TEXLIBS, "BuildTextureAllocMem() - objects\n");
    return BuildTextureAllocMem(TextureFolder().c_str(), "TXTOBJ.INI", &WorldTexLibs[TEXLIB_OBJECTS], nullptr, 1);
}

int BuildWorldTextureLibs(void) {
    if (ToolMode) return BuildObjectTextureLib();
    std::string folder = TextureFolder();
    SimLog(LOG_TEXLIBS, "BuildTextureAllocMem() - terrain\n");
    int failed = BuildTextureAllocMem(folder.c_str(), "TXTTER.INI", &WorldTexLibs[TEXLIB_TERRAIN], nullptr, 1);
    SimLog(LOG_TEXLIBS, "BuildTextureAllocMem() - effects\n");
    failed |= BuildTextureAllocMem(folder.c_str(), "TXTEFF.INI", &WorldTexLibs[TEXLIB_EFFECTS], nullptr, 1);
    GlbTexListInit();
    failed |= BuildObjectTextureLib();
    return failed ? 1 : 0;
}

// ---- Object lists -------------------------------------------------------------------------------

// Block layout: the head, the slots, the directory entries; each part 16-byte aligned.
static size_t RoundUp16(size_t n) { return (n + 15) & ~(size_t)15; }
static size_t ListSlotsOffset(void) { return RoundUp16(sizeof(TexObjList)); }
static size_t ListEntriesOffset(int32_t count) {
    return ListSlotsOffset() + RoundUp16(sizeof(TexSlot) * (size_t)(count + 1));
}

int CreateTextureObjList(int32_t, int32_t libraryId, ImageLib *library, TexObjList **listOut, const uint8_t *) {
    if (listOut) *listOut = nullptr;
    if (!library || !listOut || libraryId < 0 || libraryId >= TEX_LIB_COUNT) return 1;
    SimLog(LOG_MODULE, "  Creating texture object list\n");
    int32_t count = library->count;
    if (count >= TEX_OBJ_LIST_LIMIT) {
        DebugErrorCount();
        SimLog(LOG_ERROR, "  ERROR: Not enough texture slots allocated (needed %i)\n", count);
        SimExitCode = -1;
        return 1;
    }
    if (count < 0) count = 0;
    size_t bytes = ListEntriesOffset(count) + sizeof(GlideTexDirEntry) * (size_t)count;
    uint8_t *block = static_cast<uint8_t *>(MemAlloc(bytes));
    if (!block) return 1;
    std::memset(block, 0, bytes);
    TexObjList *list = reinterpret_cast<TexObjList *>(block);
    list->count = count;
    list->slots = reinterpret_cast<TexSlot *>(block + ListSlotsOffset());
    list->glideEntries = reinterpret_cast<GlideTexDirEntry *>(block + ListEntriesOffset(count));
    TexSlotArraySet(libraryId, list->slots, count);
    *listOut = list;
    return 0;
}

int FillTextureObjList(int32_t enable, int32_t libraryId, ImageLib *library, TexObjList *list, const uint8_t *palette) {
    if (!library || !list) return 1;
    int32_t n = list->count < library->count ? list->count : library->count;
    for (int32_t i = 0; i < n && i < IMAGE_LIB_CAPACITY; ++i) {
        list->slots[i].hasAlpha = library->entries[i].hasAlpha;
        if (g_driverVect.RegisterTexture)
            g_driverVect.RegisterTexture(libraryId, i, enable, &library->entries[i], palette);
    }
    return 0;
}

// Glide reads the pixels of libraries 0 to 3 from their directories, in list form.
static void GlideDirectoryMake(int32_t libraryId) {
    TexObjList *list = WorldTexObjLists[libraryId];
    const ImageLib *lib = WorldTexLibs[libraryId];
    if (!list || !lib) return;
    int32_t n = list->count < lib->count ? list->count : lib->count;
    for (int32_t i = 0; i < n; ++i) {
        const G2dBitmap &b = lib->entries[i];
        list->glideEntries[i] = GlideTexDirEntry{b.width, b.format, 0, b.pixels, b.height};
    }
    list->glideDir = GlideTexDirectory{GLIDE_DIR_LIST, n, list->glideEntries};
    GlideTexDirectorySet(libraryId, &list->glideDir);
}

static void GlideDirectoryClear(int32_t libraryId) {
    if (libraryId >= TEXLIB_TERRAIN && libraryId <= TEXLIB_XTRA) GlideTexDirectorySet(libraryId, nullptr);
}

int FreeTexturesObjLists(int32_t libraryId, TexObjList **list) {
    if (!list || !*list) return 1;
    // The loader thread registers geo tiles beside a driver switch: no slot changes meanwhile.
    std::lock_guard<std::recursive_mutex> hold(TexSlotMutex());
    int (*freeTexture)(int, int) = s_listFreeTexture ? s_listFreeTexture : g_driverVect.FreeTexture;
    for (int32_t i = 0; i < (*list)->count; ++i)
        if (freeTexture) freeTexture(libraryId, i);
    GlideDirectoryClear(libraryId);
    if (TexSlotArrays[libraryId].slots == (*list)->slots) TexSlotArraySet(libraryId, nullptr, 0);
    MemFreeAndNull(list);
    return 0;
}

struct ListToMake {
    TexLib lib;
    const char *name;
    const uint8_t *palette;
};

void CreateAllTextureObjLists(void) {
    if (s_listsMade) FreeAllTexturesObjLists();
    s_listsMade = true;
    s_listFreeTexture = g_driverVect.FreeTexture;
    if (!ToolMode) TerrainPalettesCreate();
    const ListToMake lists[4] = {
        {TEXLIB_TERRAIN, "TERRAIN", TerrainPalette.rgb},
        {TEXLIB_OBJECTS, "OBJECTS", ObjectPalette.rgb},
        {TEXLIB_EFFECTS, "EFFECTS", nullptr},
        {TEXLIB_XTRA, "XTRA", nullptr},
    };
    // The images keep their pixels (free-source flag 0).
    for (const ListToMake &l : lists) {
        SimLog(LOG_TEXCREATE, "\nCreateTextureObjList(%s)\n", l.name);
        CreateTextureObjList(0, l.lib, WorldTexLibs[l.lib], &WorldTexObjLists[l.lib], l.palette);
        FillTextureObjList(0, l.lib, WorldTexLibs[l.lib], WorldTexObjLists[l.lib], l.palette);
        GlideDirectoryMake(l.lib);
    }
    SimLog(LOG_STARTMEM, "Initializing font system\n");
    FontSystemStart();
}

void FreeAllTexturesObjLists(void) {
    SimLog(LOG_STARTMEM, "Shutting down font system\n");
    FontSystemStop();
    SimLog(LOG_TEXFREE, "FreeAllTexturesObjLists\n");
    static const struct {
        TexLib lib;
        const char *line;
    } kOrder[] = {
        {TEXLIB_OBJECTS, " FreeTexturesObjLists(OBJS)"}, {TEXLIB_TERRAIN, " FreeTexturesObjLists(GEN TERR)"},
        {TEXLIB_EFFECTS, " FreeTexturesObjLists(EFFECTS)"}, {TEXLIB_XTRA, " FreeTexturesObjLists(XTRA)"},
        {TEXLIB_GEO0, " FreeTexturesObjLists(GEO0)"}, {TEXLIB_GEO1, " FreeTexturesObjLists(GEO1)"},
        {TEXLIB_GEO2, " FreeTexturesObjLists(GEO2)"}, {TEXLIB_GEO3, " FreeTexturesObjLists(GEO3)"},
        {TEXLIB_GEO4, " FreeTexturesObjLists(GEO4)"},
    };
    for (const auto &o : kOrder) {
        SimLog(LOG_TEXFREE, "%s\n", o.line);
        FreeTexturesObjLists(o.lib, &WorldTexObjLists[o.lib]);
    }
    TerrainPalettesDestroy();
    s_listFreeTexture = nullptr;
    s_listsMade = false;
}

void DeAllocGenTextureLibs(void) {
    SimLog(LOG_STARTSTOP, "DeAllocGenTextureLibs()\n");
    // The geo levels' blocks hold no images of their own to free here.
    static const struct {
        TexLib lib;
        const char *line;
        bool images;
    } kOrder[] = {
        {TEXLIB_GEO0, "FreeImageLib(GEO0)", false}, {TEXLIB_GEO1, "FreeImageLib(GEO1)", false},
        {TEXLIB_GEO2, "FreeImageLib(GEO2)", false}, {TEXLIB_GEO3, "FreeImageLib(GEO3)", false},
        {TEXLIB_GEO4, "FreeImageLib(GEO4)", false}, {TEXLIB_GEO5, "FreeImageLib(GEO5)", false},
        {TEXLIB_XTRA, "FreeImageLib(XTRA)", true},  {TEXLIB_EFFECTS, "FreeImageLib(EFFECTS)", true},
        {TEXLIB_OBJECTS, "FreeImageLib(OBJECTS)", true}, {TEXLIB_TERRAIN, "FreeImageLib(TERRAIN)", true},
    };
    for (const auto &o : kOrder) {
        if (!WorldTexLibs[o.lib]) continue;
        SimLog(LOG_TEXFREE, "%s\n", o.line);
        // Glide must not read the pixels once they are gone.
        GlideDirectoryClear(o.lib);
        if (o.images) FreeImageLib(WorldTexLibs[o.lib]);
        MemFreeAndNull(&WorldTexLibs[o.lib]);
    }
}
