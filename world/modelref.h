// Model reference lists: the list images (the built-in generic list, "GEN.MRF" and the regions'
// .MRF files), each with the table of its entries' loaded models beside it, and the lookups by
// which objects find their models. Owns the list records and the generic list. Every walk is
// bounded by its image: an entry or a name that runs past the end ends the list there.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>

#include "world/modelrefdata.h"

struct MOBJ;
struct ModelSlot;
struct RegionRecord;

// One entry as it lies in a list image (alignment 1, so it may start at any byte); its file
// name and display name follow it. Read it through the accessors below.
struct ModelRefEntry {
    uint8_t typeCode[4];
    uint8_t flags[4];
    uint8_t altCode[4];
    uint8_t spare[4];
    uint8_t fileWords[12];  // model, size and expiry in the file; the model table holds them
};
static_assert(sizeof(ModelRefEntry) == MODEL_REF_FIXED_BYTES && alignof(ModelRefEntry) == 1);

inline uint32_t ModelRefWord(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint32_t ModelRefCode(const ModelRefEntry *e) { return ModelRefWord(e->typeCode); }
inline uint32_t ModelRefFlags(const ModelRefEntry *e) { return ModelRefWord(e->flags); }
inline uint32_t ModelRefAltCode(const ModelRefEntry *e) { return ModelRefWord(e->altCode); }
// The names of an entry of a list (whose entries were checked whole when it was attached).
inline const char *ModelRefFileName(const ModelRefEntry *e)
{
    return reinterpret_cast<const char *>(e) + MODEL_REF_NAME_AT;
}
inline const char *ModelRefDisplayName(const ModelRefEntry *e)
{
    const char *file = ModelRefFileName(e);
    return file + std::strlen(file) + 1;
}
// 1 when the entry's file name starts with 0xFF (it takes the previous entry's model).
inline int ModelRefIsShared(const ModelRefEntry *e)
{
    return (uint8_t)ModelRefFileName(e)[0] == MODEL_REF_PREVIOUS;
}

// The loaded model of one entry. The loader thread writes the size and the expiry, then the
// model with release; a reader takes the model with acquire before it looks at the other two.
struct ModelRefModel {
    std::atomic<uint8_t *> model;  // null until loaded
    int32_t size;                  // bytes; 0 for a shared or built-in model, never freed here
    int32_t expiry;                // clock ms + 10,000 at the load; 0 once a lookup hands it out
};

// A list in use. Its handle names it in 32-bit fields (a scenery object's list word); a handle
// of a list that was closed names nothing.
struct ModelRefList {
    uint8_t *image;                 // the list as read: owned, except the generic list's
    int32_t size;                   // bytes of the image
    int32_t count;                  // entries wholly inside it, before the end marker
    const int32_t *offsets;         // each entry's offset in the image, increasing
    ModelRefModel *models;          // each entry's model
    std::atomic<uint32_t> handle;   // 0 while the record is free
    char name[64];                  // the file, for error lines
};

enum : int32_t { MODEL_REF_LISTS = 256 };  // lists open at once, the generic list included

// The built-in generic list (header word 25, 142 entries); never closed. Shut-down frees its
// models with DeAllocObjects.
extern ModelRefList *const GenericModelList;

// Makes a list of a model reference list image of `bytes` bytes (a MemAlloc block, which the
// list then owns). The entries are checked once here: an entry that runs past the end ends the
// list with an error line naming `name`. Null, with the image freed and an error line, for an
// image without its header or when every list record is taken.
ModelRefList *ModelRefListAttach(uint8_t *image, int32_t bytes, const char *name);
// Frees the list's image and its model table (not the models: DeAllocObjects first) and nulls
// the pointer. Nothing for null or for the generic list.
void ModelRefListClose(ModelRefList **list);
uint32_t ModelRefListHandle(const ModelRefList *list);  // 0 for null
ModelRefList *ModelRefListFromHandle(uint32_t handle);  // null when it names no open list
uint16_t ModelRefListHeader(const ModelRefList *list);
// Entry i of the list (from 0), null when out of range; the position of an entry, -1 when it
// is no entry of the list.
ModelRefEntry *ModelRefEntryAt(const ModelRefList *list, int32_t index);
int32_t ModelRefIndexOf(const ModelRefList *list, const ModelRefEntry *entry);
// An entry named in a 32-bit field (an object's model entry word): 0 for none. The generic and
// "GEN.MRF" lists, which dynamic objects use, live for the whole run.
uint32_t ModelRefEntryHandle(const ModelRefList *list, int32_t index);
ModelRefEntry *ModelRefEntryFromHandle(uint32_t handle, ModelRefList **list, int32_t *index);

// The n-th match (from 0) of the code in the entries' type or alternate codes, or the last
// match when the list ends first; hands out its model, starting its load when needed (on the
// loader thread for a static object while loading is asynchronous). A code that matches
// nothing gets the default box model. Null while a load is pending. `slot` (a static object's
// model slot entry, or null) receives the model and the code, or -1 while pending;
// `foundIndex` (when given) the entry's position, -1 for none.
uint8_t *LookupModelRef(uint32_t code, ModelRefList *list, ModelSlot *slot, int32_t n, int isStatic,
                        int32_t *foundIndex = nullptr);
// A static object's draw item (the scenery object's layout: the type code at byte 12, the
// second state byte, its variant, at 17, and its list word, a list handle, at 72).
enum : int32_t { SCENERY_ITEM_CODE_AT = 12, SCENERY_ITEM_VARIANT_AT = 17, SCENERY_ITEM_LIST_AT = 72 };
uint8_t *FindStaticObjectModel(const void *item, ModelSlot *slot);
// A dynamic object's model: the generic list, or "GEN.MRF" for a code with bit 0x40000000; the
// code masked to 21 bits; loaded at once. The object (when given) keeps the entry's handle.
uint8_t *FindObjectModel(uint32_t code, int32_t n, MOBJ *object);
// Sets the expiry tick of the entry a handle names (an object's model entry word) while the
// entry has its model; nothing for a handle that names no entry, or while its load runs.
void ModelRefEntryExpirySet(uint32_t entryHandle, int32_t tick);
// Frees every model loaded for the list's entries (FreeModelRefModel) and forgets the shared
// and built-in ones: the list then holds no model and no pending request.
void DeAllocObjects(ModelRefList *list);
// The entry before the given one (null before the first); the last entry when the given one
// is not in the list. The entry after it; null after the last.
ModelRefEntry *FindPrevModelRef(const ModelRefList *list, const ModelRefEntry *entry);
ModelRefEntry *NextModelRef(const ModelRefList *list, const ModelRefEntry *entry);

// The editor's previous (step < 0), same (0) or next (step > 0) model of the class: from
// "GEN.MRF" (mode bit 0x8, when loaded), the region's list (without mode bit 0x2, when it has
// one) or the generic list. *out gets the choice; 1 when nothing fitting was found.
enum : uint32_t { MODEL_PICK_FIRST = 0x80 };  // flags: fall back to the first entry kept
int PickModelRefEntry(const RegionRecord *region, int32_t mode, uint32_t code, uint32_t cls, uint32_t flags,
                      int32_t step, ModelRefEntry **out);

// The editor's model class table: the classes (code & MODEL_REF_CLASS_MASK) of the built-in
// generic list in the order they first appear there, each with its name. Row 0 is class 0,
// which the choice above takes as no class given: every class.
struct ModelClassRow {
    uint32_t cls;
    const char *name;
};
enum : int32_t { MODEL_CLASS_ROWS = 14 };
extern const ModelClassRow ModelClassTable[MODEL_CLASS_ROWS];
// The row of a type code's class; 0 (every class) for a class in no row.
int32_t ModelClassRowOf(uint32_t code);
