// Model reference lists: the list records with each list's model table, the built-in generic
// list, the lookups that hand models out and start their loads, the walks and the editor's
// model choice. Owns the list records, the generic list's image and its model table. Each
// list's entries are checked whole once, when it is attached; every walk afterwards runs over
// the checked entries only.
#include "world/modelref.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <new>

#include "cockpit/editor.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "render/modelslot.h"
#include "sim/mobj.h"
#include "world/loader.h"
#include "world/modellib.h"
#include "world/region.h"
#include "world/world.h"
#include "world/worlddata.h"

// ---- The built-in generic list --------------------------------------------------------------
namespace {

constexpr int32_t TextBytes(const char *s)
{
    // The count starts at 0 and 1 is added for the NUL, so "F14" takes 4 bytes and "\xFF" takes 2.
    int32_t n = 0;
    while (s[n]) n++;
    return n + 1;
}

// Must add up exactly what BuildGenericImage writes. Row 0 takes 28 + 4 + 5 = 37 bytes, so entry 1
// starts at 2 + 37 = 39; the last 4 bytes are the end marker.
constexpr int32_t GenericImageBytes(void)
{
    int32_t n = MODEL_REF_HEADER_BYTES;
    for (const ModelGenericRow &r : ModelGenericRows) n += MODEL_REF_FIXED_BYTES + TextBytes(r.file) + TextBytes(r.name);
    return n + 4;
}
constexpr int32_t kGenericBytes = GenericImageBytes();

struct GenericImage {
    uint8_t bytes[kGenericBytes];
    int32_t offsets[MODEL_GENERIC_ENTRIES];
};

// Low byte first, the inverse of ModelRefWord: 0x1C0001 becomes 01 00 1C 00. Going byte by byte
// lets a word lie at any offset, as entries are not aligned.
constexpr void PutWord(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

constexpr GenericImage BuildGenericImage(void)
{
    // Zeroing everything first leaves each entry's spare word and its three file words 0, since
    // the loop never writes them.
    GenericImage g{};
    g.bytes[0] = (uint8_t)MODEL_GENERIC_HEADER;
    g.bytes[1] = (uint8_t)(MODEL_GENERIC_HEADER >> 8);
    int32_t at = MODEL_REF_HEADER_BYTES;
    for (int32_t i = 0; i < MODEL_GENERIC_ENTRIES; i++) {
        const ModelGenericRow &r = ModelGenericRows[i];
        // The generic list never passes through ScanEntries, so its offsets are recorded here
        // while the entries are laid down.
        g.offsets[i] = at;
        PutWord(g.bytes + at + MODEL_REF_CODE_AT, r.code);
        PutWord(g.bytes + at + MODEL_REF_FLAGS_AT, r.flags);
        PutWord(g.bytes + at + MODEL_REF_ALT_CODE_AT, r.altCode);
        at += MODEL_REF_FIXED_BYTES;
        // File name first, then display name: ModelRefDisplayName finds the second by skipping the
        // first.
        for (const char *s : {r.file, r.name}) {
            for (int32_t k = 0; s[k]; k++) g.bytes[at++] = (uint8_t)s[k];
            g.bytes[at++] = 0;
        }
    }
    // By now `at` is kGenericBytes - 4. As the image is built at compile time, a size that came
    // out too small would stop the build instead of overrunning the array.
    PutWord(g.bytes + at, MODEL_REF_END);
    return g;
}

// Mutable: lookups set the entries' load-requested flags in it.
constinit GenericImage s_generic = BuildGenericImage();
ModelRefModel s_genericModels[MODEL_GENERIC_ENTRIES];

// A list handle has the record's generation in the upper 16 bits and its slot + 1 in the lower 16.
// Slot 3 in its second use gives 0x00020004, and the + 1 keeps 0 free to mean no list.
constexpr uint32_t kGenerationShift = 16;
constexpr uint32_t kSlotMask = 0xFFFF;
constexpr uint32_t kGenericHandle = (1u << kGenerationShift) | 1u;

}  // namespace

// Record 0 is the generic list for good; the others start zeroed, and their handle of 0 marks them
// free.
constinit static ModelRefList s_lists[MODEL_REF_LISTS] = {
    {s_generic.bytes, kGenericBytes, MODEL_GENERIC_ENTRIES, s_generic.offsets, s_genericModels, kGenericHandle,
     "built-in generic list"},
};
ModelRefList *const GenericModelList = &s_lists[0];

// Record claims and releases happen on both threads (regions load on the loader thread and are
// released on either); the records themselves are read without it once their handle shows.
static std::mutex s_listLock;
// Counts the attaches of each slot, under s_listLock. It outlives the list, so the next list in
// the same slot gets a different handle.
static uint16_t s_generations[MODEL_REF_LISTS];

// ---- Attaching and closing ------------------------------------------------------------------

// The offset after the NUL of the text starting at `at`, or -1 when it runs past the end.
static int32_t TextEnd(const uint8_t *image, int32_t size, int32_t at)
{
    // `at` may equal the size when a text ended on the last byte; the test keeps memchr from being
    // given an empty or negative range.
    const void *nul = at < size ? std::memchr(image + at, 0, (size_t)(size - at)) : nullptr;
    return nul ? (int32_t)(static_cast<const uint8_t *>(nul) - image) + 1 : -1;
}

// Walks the image's entries; with `offsets` stores where each starts. The count of whole
// entries; *ended is set when the end marker closed the list.
static int32_t ScanEntries(const uint8_t *image, int32_t size, int32_t *offsets, bool *ended)
{
    *ended = false;
    int32_t count = 0, at = MODEL_REF_HEADER_BYTES;
    while (at + 4 <= size) {
        // Tested before the fixed part's length, because a list may end with just these 4 bytes,
        // fewer than an entry needs.
        if (ModelRefWord(image + at) == MODEL_REF_END) {
            *ended = true;
            break;
        }
        if (at + MODEL_REF_FIXED_BYTES > size) break;
        int32_t afterFile = TextEnd(image, size, at + MODEL_REF_NAME_AT);
        int32_t afterName = afterFile < 0 ? -1 : TextEnd(image, size, afterFile);
        if (afterName < 0) break;
        // Stored only once both names are known to end inside the image, so later readers can use
        // strlen on them without a bound.
        if (offsets) offsets[count] = at;
        count++;
        at = afterName;
    }
    return count;
}

// Scans the image twice, first to count the entries and then to fill the offsets of a table of
// that size. The image belongs to this function from the call on, so every failure path frees it.
ModelRefList *ModelRefListAttach(uint8_t *image, int32_t bytes, const char *name)
{
    if (!name) name = "";
    if (!image) return nullptr;
    if (bytes < MODEL_REF_HEADER_BYTES) {
        SimLog(LOG_ERROR, "ERROR: Model list %s has no header\n", name);
        MemFree(image);
        return nullptr;
    }
    bool ended = false;
    int32_t count = ScanEntries(image, bytes, nullptr, &ended);
    if (!ended) SimLog(LOG_ERROR, "ERROR: Model list %s ends after %i entries without its end marker\n", name, count);

    // The model table and the offsets in one block.
    size_t tableBytes = (size_t)count * (sizeof(ModelRefModel) + sizeof(int32_t));
    // A list without entries still gets a block, so a null result can only mean that memory ran
    // out.
    void *table = MemAlloc(tableBytes ? tableBytes : 1);
    if (!table) {
        SimLog(LOG_ERROR, "ERROR: No memory for model list %s\n", name);
        MemFree(image);
        return nullptr;
    }
    ModelRefModel *models = static_cast<ModelRefModel *>(table);
    // The block is raw memory; constructing each element starts its atomic pointer at null, which
    // lookups read as not loaded.
    for (int32_t i = 0; i < count; i++) new (&models[i]) ModelRefModel{};
    // The models come first because they hold pointers and need the stricter alignment; the
    // offsets can follow them directly.
    int32_t *offsets = reinterpret_cast<int32_t *>(models + count);
    ScanEntries(image, bytes, offsets, &ended);

    // Taken only now, so that the scan and the allocation don't hold up the other thread.
    std::lock_guard<std::mutex> hold(s_listLock);
    // Starts at 1, as slot 0 is the generic list.
    for (int32_t slot = 1; slot < MODEL_REF_LISTS; slot++) {
        ModelRefList &l = s_lists[slot];
        if (l.handle.load(std::memory_order_relaxed)) continue;
        l.image = image;
        l.size = bytes;
        l.count = count;
        l.offsets = offsets;
        l.models = models;
        std::snprintf(l.name, sizeof l.name, "%s", name);
        // After 65535 the count wraps to 1, never 0, so the upper half of a handle is always
        // nonzero.
        if (++s_generations[slot] == 0) s_generations[slot] = 1;
        // Stored last and with release: a thread that sees this handle through an acquire load
        // also sees the fields filled in above.
        l.handle.store((uint32_t)s_generations[slot] << kGenerationShift | (uint32_t)(slot + 1), std::memory_order_release);
        return &l;
    }
    SimLog(LOG_ERROR, "ERROR: No room for model list %s\n", name);
    MemFree(table);
    MemFree(image);
    return nullptr;
}

void ModelRefListClose(ModelRefList **list)
{
    if (!list || !*list || *list == GenericModelList) return;
    ModelRefList &l = **list;
    *list = nullptr;
    std::lock_guard<std::mutex> hold(s_listLock);
    // Cleared before the memory goes, so handle lookups from here on find nothing.
    l.handle.store(0, std::memory_order_release);
    MemFree(l.image);
    // Frees the offsets as well, since attaching put them in the same block.
    MemFree(l.models);
    l.image = nullptr;
    l.models = nullptr;
    l.offsets = nullptr;
    l.size = l.count = 0;
}

uint32_t ModelRefListHandle(const ModelRefList *list)
{
    return list ? list->handle.load(std::memory_order_acquire) : 0;
}

ModelRefList *ModelRefListFromHandle(uint32_t handle)
{
    // Lower bits of 0 wrap to 0xFFFFFFFF here, which the range test then rejects.
    uint32_t slot = (handle & kSlotMask) - 1;
    if (!handle || slot >= (uint32_t)MODEL_REF_LISTS) return nullptr;
    ModelRefList *l = &s_lists[slot];
    // Compares the whole handle, generation included, so one kept from an earlier list in this
    // slot gives null even when the slot is in use again.
    return l->handle.load(std::memory_order_acquire) == handle ? l : nullptr;
}

uint16_t ModelRefListHeader(const ModelRefList *list)
{
    return list && list->size >= 2 ? (uint16_t)(list->image[0] | list->image[1] << 8) : 0;
}

ModelRefEntry *ModelRefEntryAt(const ModelRefList *list, int32_t index)
{
    if (!list || index < 0 || index >= list->count) return nullptr;
    // Points into the image itself, so flags set through it stay with the list. Entries have
    // alignment 1, which allows odd offsets.
    return reinterpret_cast<ModelRefEntry *>(list->image + list->offsets[index]);
}

// Binary search over the offsets, which increase. A pointer into the header or the middle of an
// entry lies in the image but matches no offset, and gives -1.
int32_t ModelRefIndexOf(const ModelRefList *list, const ModelRefEntry *entry)
{
    if (!list || !entry || list->count == 0) return -1;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(entry);
    if (p < list->image || p >= list->image + list->size) return -1;
    int32_t at = (int32_t)(p - list->image), lo = 0, hi = list->count - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (list->offsets[mid] == at) return mid;
        if (list->offsets[mid] < at) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

// An entry handle: the list's record + 1 in bits 0 to 8, the entry's position above them.
enum : uint32_t { ENTRY_HANDLE_LIST_BITS = 9 };

// Nine bits hold slot + 1, as 256 would not fit in eight, leaving 23 for the index. Entry 15 of
// the generic list gives 15 << 9 | 1 = 0x1E01. There is no generation in it, so it names an entry
// of whichever list holds the record at the time.
uint32_t ModelRefEntryHandle(const ModelRefList *list, int32_t index)
{
    if (!list || index < 0 || index >= list->count || (uint32_t)index >= (1u << (32 - ENTRY_HANDLE_LIST_BITS)))
        return 0;
    return (uint32_t)index << ENTRY_HANDLE_LIST_BITS | (uint32_t)(list - s_lists + 1);
}

ModelRefEntry *ModelRefEntryFromHandle(uint32_t handle, ModelRefList **list, int32_t *index)
{
    uint32_t slot = (handle & ((1u << ENTRY_HANDLE_LIST_BITS) - 1)) - 1;
    int32_t i = (int32_t)(handle >> ENTRY_HANDLE_LIST_BITS);
    ModelRefList *l = handle && slot < (uint32_t)MODEL_REF_LISTS ? &s_lists[slot] : nullptr;
    ModelRefEntry *e = l && l->handle.load(std::memory_order_acquire) ? ModelRefEntryAt(l, i) : nullptr;
    // Both outputs are written on failure too, so callers need not preset them.
    if (list) *list = e ? l : nullptr;
    if (index) *index = e ? i : -1;
    return e;
}

// ---- Lookups ------------------------------------------------------------------------------------

static void SetFlags(ModelRefEntry *e, uint32_t flags) { PutWord(e->flags, flags); }

uint8_t *LookupModelRef(uint32_t code, ModelRefList *list, ModelSlot *slot, int32_t n, int isStatic,
                        int32_t *foundIndex)
{
    ModelLibClockSet((int32_t)SimClock.elapsedMs);
    int32_t found = -1, matches = 0;
    for (int32_t i = 0; list && i < list->count; i++) {
        const ModelRefEntry *e = ModelRefEntryAt(list, i);
        if (ModelRefCode(e) != code && ModelRefAltCode(e) != code) continue;
        found = i;
        // Stops at match n, otherwise `found` keeps the last one. Code 0x220017 in the generic
        // list matches entries 80 and 81: n = 0 gives 80, n = 1 gives 81, and so does n = 5.
        if (++matches > n) break;
    }
    if (foundIndex) *foundIndex = found;
    // Also reached with a null list, for which the loop above does not run.
    if (found < 0) {
        uint8_t *box = DefaultBoxModel();
        if (slot) {
            SimLog(LOG_OBJECTS, "Setting default BOX model ptr for STATIC obj at = %" PRIxPTR "\n", (uintptr_t)slot);
            slot->model = box;
            slot->typeCode = (int32_t)code;
        } else {
            SimLog(LOG_OBJECTS, "Setting default BOX model for DYNAMIC obj, ptr = %" PRIxPTR "\n", (uintptr_t)box);
        }
        return box;
    }

    ModelRefEntry *e = ModelRefEntryAt(list, found);
    ModelRefModel &m = list->models[found];
    uint8_t *model = m.model.load(std::memory_order_acquire);
    if (!model) {
        uint32_t flags = ModelRefFlags(e);
        if (flags & MODEL_REF_LOAD_REQUESTED) return nullptr;  // its load is on the way
        // Set before the load starts, so that further lookups of this entry return null above
        // instead of asking for it again.
        SetFlags(e, flags | MODEL_REF_LOAD_REQUESTED);
        ModelLibCounters.modelsNeeded.fetch_add(1);
        if (slot) slot->typeCode = -1;
        // Only static objects can go to the loader thread; everything else is loaded on the
        // calling thread before this function returns.
        if (SimTcpControl && isStatic && SceneryStreamingOn[1] && code != 0x138FA1) {
            if (TcpLoadModelAsync(SimTcpControl, slot, e, list, found, code) == 0) return nullptr;
            // A refused post loads nothing: the request is taken back so that a later lookup
            // posts again, where the flag alone would have kept the model away for good.
            SetFlags(e, flags);
            ModelLibCounters.modelsNeeded.fetch_sub(1);
            return nullptr;
        }
        LoadLibModel(slot, e, list, found, code);
        // Read again from the table, where the load publishes its result.
        model = m.model.load(std::memory_order_acquire);
    }
    // Cannot collide with the loader: the model was either seen through the acquire load, after
    // the loader's last write to the expiry, or loaded on this thread.
    m.expiry = 0;
    if (slot) {
        slot->model = model;
        slot->typeCode = (int32_t)code;
    }
    return model;
}

uint8_t *FindStaticObjectModel(const void *item, ModelSlot *slot)
{
    const uint8_t *p = static_cast<const uint8_t *>(item);
    if (!p) {
        DebugTrap();
        return nullptr;
    }
    uint32_t listWord = ModelRefWord(p + SCENERY_ITEM_LIST_AT);
    ModelRefList *list = ModelRefListFromHandle(listWord);
    if (!list) DebugTrap();  // the caller keeps a list in the item before it asks
    // The variant picks among entries of the same code: for 0x210000 in the generic list, variant
    // 0 gives entry 84 and variant 1 the destroyed form at 85.
    return LookupModelRef(ModelRefWord(p + SCENERY_ITEM_CODE_AT), list, slot, p[SCENERY_ITEM_VARIANT_AT], 1);
}

uint8_t *FindObjectModel(uint32_t code, int32_t n, MOBJ *object)
{
    // The list bit must be tested on the full code, since the mask below removes it.
    ModelRefList *list = (code & 0x40000000) ? WorldDataFiles.genModelList : GenericModelList;
    int32_t found = -1;
    uint8_t *model = LookupModelRef(code & 0x1FFFFF, list, nullptr, n, 0, &found);
    // An object given the default box gets 0, so ModelRefEntryExpirySet does nothing for it.
    if (object) object->modelEntryHandle = found >= 0 ? ModelRefEntryHandle(list, found) : 0;
    return model;
}

void ModelRefEntryExpirySet(uint32_t entryHandle, int32_t tick)
{
    ModelRefList *list;
    int32_t index;
    if (!ModelRefEntryFromHandle(entryHandle, &list, &index)) return;
    ModelRefModel &m = list->models[index];
    // The loader writes the expiry before it publishes the model, and never after.
    if (m.model.load(std::memory_order_acquire)) m.expiry = tick;
}

void DeAllocObjects(ModelRefList *list)
{
    if (!list) return;
    for (int32_t i = 0; i < list->count; i++) {
        // Runs while the table still holds the model and its size; the fields are cleared only
        // afterwards.
        FreeModelRefModel(list, i);
        ModelRefModel &m = list->models[i];
        m.model.store(nullptr, std::memory_order_relaxed);
        m.size = 0;
        m.expiry = 0;
        ModelRefEntry *e = ModelRefEntryAt(list, i);
        // Without this the next lookup would find no model but a request still set, and would
        // return null for good.
        SetFlags(e, ModelRefFlags(e) & ~(uint32_t)MODEL_REF_LOAD_REQUESTED);
    }
}

ModelRefEntry *FindPrevModelRef(const ModelRefList *list, const ModelRefEntry *entry)
{
    int32_t i = ModelRefIndexOf(list, entry);
    // An unknown or null entry therefore starts a backward walk at the end. NextModelRef has no
    // such start: it returns null, so a forward walk begins with ModelRefEntryAt(list, 0).
    if (i < 0) return list ? ModelRefEntryAt(list, list->count - 1) : nullptr;
    return ModelRefEntryAt(list, i - 1);
}

ModelRefEntry *NextModelRef(const ModelRefList *list, const ModelRefEntry *entry)
{
    int32_t i = ModelRefIndexOf(list, entry);
    return i < 0 ? nullptr : ModelRefEntryAt(list, i + 1);
}

// ---- The editor's model choice -----------------------------------------------------------------

int PickModelRefEntry(const RegionRecord *region, int32_t mode, uint32_t code, uint32_t cls, uint32_t flags,
                      int32_t step, ModelRefEntry **out)
{
    const ModelRefList *list = GenericModelList;
    // When the "GEN.MRF" list is asked for but not loaded, the choice falls through to the
    // region's list and then to the generic one.
    if ((mode & 0x8) && WorldDataFiles.genModelList) list = WorldDataFiles.genModelList;
    else if (!(mode & 0x2) && region && region->modelList) list = region->modelList;

    // One pass collects every candidate: the ends of the kept entries, the current one and its two
    // neighbours.
    ModelRefEntry *first = nullptr, *last = nullptr, *current = nullptr, *before = nullptr, *after = nullptr;
    ModelRefEntry *lastKept = nullptr;
    for (int32_t i = 0; i < list->count; i++) {
        ModelRefEntry *e = ModelRefEntryAt(list, i);
        uint32_t c = ModelRefCode(e);
        if (c == MODEL_REF_DELETED) continue;
        // Neighbouring entries with one code, such as 80 and 81 (a bunker and its destroyed form),
        // count as a single stop. Equal codes further apart, such as 38 and 116, are both kept.
        if (i > 0 && c == ModelRefCode(ModelRefEntryAt(list, i - 1))) continue;
        if (!EditPickAllClasses && cls && (c & MODEL_REF_CLASS_MASK) != cls) continue;
        if (!first) first = e;
        last = e;
        // Must come before the match below; otherwise the current entry would become its own
        // successor.
        if (current && !after) after = e;
        if (!current && c == code) {
            current = e;
            // lastKept is still the entry before this one, as it moves on only at the end of the
            // loop. It is null when the match is the first one kept.
            before = lastKept;
        }
        lastKept = e;
    }

    ModelRefEntry *pick = nullptr;
    int notFound = 0;
    if (!current) {
        if (!(flags & MODEL_PICK_FIRST)) {
            pick = EditFallbackModelEntry;
            notFound = 1;
        } else if (first) {
            pick = first;
        } else {
            // Nothing passed the filter, so entry 0 is taken unfiltered; for an empty list this is
            // null.
            pick = ModelRefEntryAt(list, 0);
            notFound = 1;
        }
    } else if (step < 0) {
        // Stepping back from the first kept entry wraps to the last, and counts as found.
        pick = before ? before : last;
    } else if (step == 0) {
        pick = current;
    } else if (after) {
        pick = after;
    } else {
        pick = first;
        // Stepping past the last kept entry wraps to the first, but reports not found unless
        // MODEL_PICK_FIRST allows it.
        notFound = !(flags & MODEL_PICK_FIRST);
    }
    if (out) *out = pick;
    return notFound;
}

const ModelClassRow ModelClassTable[MODEL_CLASS_ROWS] = {
    {0x000000, "All Classes"},      {0x1C0000, "Aircraft"},      {0x1A0000, "Helicopters"},
    {0x148000, "Ground Vehicles"},  {0x130000, "Warships"},      {0x128000, "Civil Ships"},
    {0x228000, "Farm Buildings"},   {0x220000, "Military Buildings"}, {0x238000, "Bridges"},
    {0x208000, "Buildings"},        {0x210000, "Towers"},        {0x248000, "Industrial"},
    {0x240000, "Water Towers"},     {0x1000000, "Explosions"},
};

int32_t ModelClassRowOf(uint32_t code)
{
    // 0x14805C masks to 0x148000, row 3; 0x501 masks to 0 and gives row 0.
    const uint32_t cls = code & MODEL_REF_CLASS_MASK;
    for (int32_t i = 0; i < MODEL_CLASS_ROWS; i++)
        if (ModelClassTable[i].cls == cls) return i;
    return 0;
}
