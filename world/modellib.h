// Model library: the index of the generic library "simdata\ZR3X06.DAT", the loading of one
// entry's model (from the library or from a single ".BIN" file) and its release, the default
// box model, the run's model counters and the handles by which objects name their models.
// Owns the index, the box model and the handle table. The index and every record are checked
// before they are used; a model that cannot be read whole is never handed out: its entry gets
// the box model.
#pragma once
#include <atomic>
#include <cstdint>

struct ModelRefEntry;
struct ModelRefList;
struct ModelSlot;

// One 12-byte record of the library index as the file holds it.
struct ModelLibIndexEntry {
    uint32_t unused;
    uint32_t offset;  // of the model from the start of the file
    uint32_t size;    // bytes
};
static_assert(sizeof(ModelLibIndexEntry) == 12);

// The index as read at start-up; null while there is none.
struct ModelLibState {
    uint8_t *index;
    int32_t indexBytes;  // a multiple of 12, at most the file's length
    int32_t records;
};
extern ModelLibState ModelLib;

// The run statistics logged at shut-down: entries whose first lookup found no model, and the
// models now loaded from files.
struct ModelLibStats {
    std::atomic<int32_t> modelsNeeded;
    std::atomic<int32_t> objectsCached;
};
extern ModelLibStats ModelLibCounters;

// The library's file and the folder of single model files for lists whose header word is not
// 0, both under the application folder (the game tree stands for the drive's root).
#define MODEL_LIB_FILE "simdata\\ZR3X06.DAT"
#define MODEL_KVC_FOLDER "KVC\\MODELS\\"

// Reads the index at start-up. A missing library leaves no index; so does an index whose length
// is not a multiple of 12 or lies outside the file (an error line). Always 0.
int LoadLibTables(void);
// Logs "DeAllocLibTables()" and frees the index.
void DeAllocLibTables(void);
// Record i of the index: 1 with its offset and size, 0 when there is no such record.
int ModelLibRecord(int32_t i, uint32_t *offset, uint32_t *size);

// Loads the model of entry `index` of the list (executed by the loader thread for a model
// command, or directly); writes only the entry's model, size and expiry and the counters.
// 0 when the entry got a model of its own or a shared one, 1 when it got the box model.
int LoadLibModel(ModelSlot *slot, ModelRefEntry *entry, ModelRefList *list, int32_t index, uint32_t typeCode);
// Frees entry `index`'s model when it has one of its own (size not 0), and counts it in
// ModelLibFreeCount, which tells the holders of plain model pointers (the scene's model slots)
// that one of theirs may be gone.
void FreeModelRefModel(ModelRefList *list, int32_t index);
extern std::atomic<uint32_t> ModelLibFreeCount;
// 1 when the name contains a '.'.
int HasFileExtension(const char *name);

// The built-in box model used for every object whose model cannot be found or loaded; never
// freed (the drawer may write into it, as into any model).
uint8_t *DefaultBoxModel(void);
int32_t DefaultBoxModelBytes(void);

// Handles by which 32-bit fields name models (an object's model word): the index of the
// model's record in the handle table + 1 in the low 12 bits, the record's generation above,
// 0 for none. A model's handle stops naming it when the model is freed, so an object that kept
// it finds no model and asks for one again.
enum : int32_t { MODEL_HANDLES = 1024 };
// The model's handle, making one for a model that has none: 0 for null, or when every record
// is taken (an error line, once per run).
uint32_t ModelHandleOf(uint8_t *model);
// The model a handle names, null for none.
uint8_t *ModelFromHandle(uint32_t handle);

// The clock the loader stamps expiries with: the simulation milliseconds of the last lookup,
// taken on the main thread, since the loader must not read the clock record itself.
void ModelLibClockSet(int32_t ms);
