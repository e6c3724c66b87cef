// Model library: reads and checks the index of "simdata\ZR3X06.DAT" at start-up, loads one
// entry's model from the library or from a single model file (on the loader thread or the
// main thread), frees it again, holds the built-in box model and gives objects handles of
// their models. Owns the index, the box model, the run's model counters, the loader's expiry
// clock and the handle table. Every record is checked against the file before it is read; a
// name from a list never leaves the application folder.
#include "world/modellib.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/memory.h"
#include "platform/plfile.h"
#include "render/modelformat.h"
#include "world/modelref.h"

ModelLibState ModelLib;
ModelLibStats ModelLibCounters;
static std::atomic<int32_t> s_clockMs;

void ModelLibClockSet(int32_t ms) { s_clockMs.store(ms, std::memory_order_relaxed); }

// ---- The default box model ---------------------------------------------------------------------
// A plain grey box, 11 ft a side, standing on its base: one level used at every distance, a
// polygon list of the six sides. Vertex 0 is the centre, the reference point of the drawer.
namespace {

constexpr int32_t kBoxHalf = 1024;      // model units at scale 8 (one world unit each)
constexpr int32_t kBoxLod = MODEL_HDR_BYTES;
constexpr int32_t kBoxNodes = kBoxLod + 2 * MODEL_LOD_BYTES;
constexpr int32_t kBoxNode = kBoxNodes + 8;
constexpr int32_t kBoxVertices = kBoxNode + 4 * 8;
constexpr int32_t kBoxFaces = kBoxVertices + ((2 + 9 * MODEL_VERTEX_BYTES + 3) & ~3);
constexpr int32_t kBoxFaceBytes = MODEL_FACE_VERTICES + 4 * 4 + 4 * 8;
constexpr int32_t kBoxBytes = kBoxFaces + 6 * kBoxFaceBytes;

struct BoxModel {
    alignas(4) uint8_t bytes[kBoxBytes];
};

constexpr void Put16(uint8_t *p, int32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
constexpr void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

constexpr BoxModel BuildBox(void)
{
    BoxModel m{};
    uint8_t *b = m.bytes;
    Put32(b + MODEL_HDR_LOD_A, kBoxLod);
    Put32(b + MODEL_HDR_LOD_B, kBoxLod);
    Put32(b + MODEL_HDR_SCALE, 8);
    const int32_t half = (kBoxHalf >> 8) + MODEL_EXTENT_BIAS, height = (2 * kBoxHalf >> 8) + MODEL_EXTENT_BIAS;
    Put32(b + MODEL_HDR_ACROSS, half);
    Put32(b + MODEL_HDR_HEIGHT, height);
    Put32(b + MODEL_HDR_ALONG, half);
    Put32(b + MODEL_HDR_RADIUS, height);

    Put32(b + kBoxLod + MODEL_LOD_DISTANCE, MODEL_LOD_EVERY_DISTANCE);
    Put32(b + kBoxLod + MODEL_LOD_NODES, kBoxNodes);
    Put32(b + kBoxLod + MODEL_LOD_VERTICES, kBoxVertices);
    Put32(b + kBoxLod + MODEL_LOD_BYTES + MODEL_LOD_DISTANCE, (uint32_t)MODEL_LOD_END);

    Put32(b + kBoxNodes, kBoxNode);
    Put32(b + kBoxNodes + 4, MODEL_NODE_END);
    Put32(b + kBoxNode, MODEL_OP_POLYGON_LIST);
    for (int f = 0; f < 6; f++) Put32(b + kBoxNode + 4 + 4 * f, (uint32_t)(kBoxFaces + f * kBoxFaceBytes));
    Put32(b + kBoxNode + 4 + 4 * 6, MODEL_NODE_END);

    // Vertex 0 the centre; 1 + x + 2y + 4z the corner at the low (0) or high (1) side of each axis.
    Put16(b + kBoxVertices, 9);
    for (int v = 0; v < 9; v++) {
        uint8_t *p = b + kBoxVertices + 2 + v * MODEL_VERTEX_BYTES;
        int c = v - 1;
        Put16(p + 2, v ? ((c & 1) ? kBoxHalf : -kBoxHalf) : 0);
        Put16(p + 4, v ? ((c & 2) ? 2 * kBoxHalf : 0) : kBoxHalf);
        Put16(p + 6, v ? ((c & 4) ? kBoxHalf : -kBoxHalf) : 0);
    }
    // The sides, each wound so that (v1 - v0) x (v2 - v0) points out, with that normal.
    const int sides[6][4] = {{3, 7, 8, 4}, {1, 2, 6, 5}, {2, 4, 8, 6}, {1, 5, 7, 3}, {5, 6, 8, 7}, {1, 3, 4, 2}};
    const int normals[6][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; f++) {
        uint8_t *p = b + kBoxFaces + f * kBoxFaceBytes;
        for (int k = 0; k < 3; k++) Put16(p + MODEL_FACE_NORMAL + 2 * k, normals[f][k] * MODEL_NORMAL_ONE);
        Put32(p + MODEL_FACE_FLAGS, MODEL_FACE_SUN_LIT);
        for (int k = 0; k < 3; k++) p[MODEL_FACE_COLOUR + k] = p[MODEL_FACE_BACK_COLOUR + k] = 150;
        Put16(p + MODEL_FACE_COUNT, 4);
        for (int k = 0; k < 4; k++) Put32(p + MODEL_FACE_VERTICES + 4 * k, (uint32_t)sides[f][k] << MODEL_VERTEX_SHIFT);
    }
    return m;
}

constinit BoxModel s_box = BuildBox();

}  // namespace

uint8_t *DefaultBoxModel(void) { return s_box.bytes; }
int32_t DefaultBoxModelBytes(void) { return kBoxBytes; }

// ---- The library index ---------------------------------------------------------------------

// The application folder + name, in out; false when it does not fit.
static bool AppFile(char *out, size_t size, const char *folder, const char *name, const char *ext)
{
    int n = std::snprintf(out, size, "%s%s%s%s", AppPathText(), folder, name, ext);
    return n >= 0 && (size_t)n < size;
}

int LoadLibTables(void)
{
    char path[PL_PATH_MAX];
    if (!AppFile(path, sizeof path, "", MODEL_LIB_FILE, "")) return 0;
    int fd = FileOpenRead(path);
    if (fd < 0) return 0;
    uint8_t head[16] = {};
    int32_t length = FileLength(fd);
    int32_t got = FileRead(fd, head, sizeof head);
    int32_t bytes = (int32_t)ModelRefWord(head + MODEL_LIB_OFFSET_AT);
    if (got < (int32_t)sizeof head || bytes < MODEL_LIB_RECORD_BYTES || bytes % MODEL_LIB_RECORD_BYTES ||
        bytes > length) {
        SimLog(LOG_ERROR, "ERROR: Model library index is not valid: %s, length = %i\n", path, got < 8 ? -1 : bytes);
        FileClose(fd);
        return 0;
    }
    uint8_t *index = static_cast<uint8_t *>(MemAlloc((size_t)bytes));
    if (index && (FileSeek(fd, 0) != 0 || FileRead(fd, index, bytes) != bytes)) {
        SimLog(LOG_ERROR, "ERROR: Model library index could not be read: %s\n", path);
        MemFreeAndNull(&index);
    }
    FileClose(fd);
    if (!index) return 0;
    ModelLib.index = index;
    ModelLib.indexBytes = bytes;
    ModelLib.records = bytes / MODEL_LIB_RECORD_BYTES;
    return 0;
}

void DeAllocLibTables(void)
{
    SimLog(LOG_STARTSTOP, "DeAllocLibTables()\n");
    if (ModelLib.index) MemFreeAndNull(&ModelLib.index);
    ModelLib = ModelLibState{};
}

int ModelLibRecord(int32_t i, uint32_t *offset, uint32_t *size)
{
    if (!ModelLib.index || i < 0 || i >= ModelLib.records) return 0;
    const uint8_t *r = ModelLib.index + i * MODEL_LIB_RECORD_BYTES;
    if (offset) *offset = ModelRefWord(r + MODEL_LIB_OFFSET_AT);
    if (size) *size = ModelRefWord(r + MODEL_LIB_SIZE_AT);
    return 1;
}

int HasFileExtension(const char *name) { return name && std::strchr(name, '.') ? 1 : 0; }

// ---- Loading one model -----------------------------------------------------------------------

// Publishes the entry's model: size and expiry first, the model last, so that a reader that
// sees the model sees the rest.
static void PublishModel(ModelRefModel &m, uint8_t *model, int32_t size, int32_t expiry)
{
    m.size = size;
    m.expiry = expiry;
    m.model.store(model, std::memory_order_release);
}

static int GiveBox(ModelRefModel &m)
{
    PublishModel(m, DefaultBoxModel(), 0, m.expiry);
    return 1;
}

static bool ExtentClass(uint32_t code)
{
    uint32_t c = code & MODEL_REF_CLASS_MASK;
    return c == 0x120000 || c == 0x128000 || c == 0x130000 || c == 0x138000;
}

int LoadLibModel(ModelSlot *, ModelRefEntry *entry, ModelRefList *list, int32_t index, uint32_t code)
{
    if (!list || !entry || ModelRefEntryAt(list, index) != entry) {
        DebugTrap();
        return 1;
    }
    ModelRefModel &m = list->models[index];
    SimLog(LOG_OBJECTS, "Loading lib obj index, object type: %x %x\n", (unsigned)index, code);

    const ModelRefEntry *named = entry;
    if (ModelRefIsShared(named)) {
        SimLog(LOG_OBJECTS, "Using previous object\n");
        do named = FindPrevModelRef(list, named);
        while (named && ModelRefIsShared(named));
        if (!named) {
            SimLog(LOG_ERROR, "ERROR: No earlier model for entry %i of %s\n", index, list->name);
            return GiveBox(m);
        }
        uint8_t *shared = list->models[ModelRefIndexOf(list, named)].model.load(std::memory_order_acquire);
        if (shared) {
            m.model.store(shared, std::memory_order_release);  // size stays 0: never freed here
            return 0;
        }
    }
    const char *name = ModelRefFileName(named);

    // Where the model lies: a library record, or a single file whose model follows its header.
    const bool generic = list == GenericModelList;
    uint32_t offset = 0, size = 0;
    char path[PL_PATH_MAX];
    if (generic) {
        if (!ModelLib.index) {
            DebugMsg(0, 0, "ERROR: No generic object library\n");
            return GiveBox(m);
        }
        if (!ModelLibRecord(index, &offset, &size)) {
            SimLog(LOG_ERROR, "ERROR: No library record for model %i (%s)\n", index, name);
            return GiveBox(m);
        }
    }
    const bool single = !generic || offset == 0 || size == 0;
    if (single) {
        offset = MODEL_FILE_HEADER_BYTES;
        size = 0;
        const char *folder = ModelRefListHeader(list) ? MODEL_KVC_FOLDER : "";
        if (PlPathCheckOutside(name) != 0 ||
            !AppFile(path, sizeof path, folder, name, HasFileExtension(name) ? "" : ".BIN")) {
            SimLog(LOG_ERROR, "ERROR: Model file name refused: %s\n", name);
            return GiveBox(m);
        }
    } else if (!AppFile(path, sizeof path, "", MODEL_LIB_FILE, "")) {
        return GiveBox(m);
    }

    if (generic) SimLog(LOG_OBJECTS, " Opening Model File: %s:  %s\n", path, name);
    else SimLog(LOG_OBJECTS, " Opening Model File: %s\n", path);
    int fd = FileOpenRead(path);
    if (fd < 0) {
        DebugMsgStr(0, 0, "FILE OPEN ERROR: ", path);
        return GiveBox(m);
    }
    int64_t length = FileLength(fd);
    // A single file's model is what follows its header; a record must lie inside the file.
    if (single) size = length > (int64_t)offset ? (uint32_t)(length - offset) : 0;
    if (size == 0 || (int64_t)offset + size > length || size > 0x7FFFFFFF) {
        SimLog(LOG_ERROR, "ERROR: Model %i lies outside its file: %s, offset = %u, size = %u\n", index, path,
               (unsigned)offset, (unsigned)size);
        FileClose(fd);
        return GiveBox(m);
    }
    SimLog(LOG_OBJECTS, "  Obj Id, offset: %i %i\n", index, (int32_t)offset);
    FileSeek(fd, (int32_t)offset);
    uint8_t *model = static_cast<uint8_t *>(MemAlloc(size));
    int32_t got = model ? FileRead(fd, model, (int32_t)size) : 0;
    SimLog(LOG_OBJECTS, "  Model size loaded, at: 0x%" PRIxPTR ", size = %i, ret = %i\n", (uintptr_t)model,
           (int32_t)size, got);
    FileClose(fd);
    if (!model) return GiveBox(m);
    if (got != (int32_t)size) {
        // A model read in part would send the drawer past its end.
        SimLog(LOG_ERROR, "ERROR: Model %i read short: %s\n", index, path);
        MemFree(model);
        return GiveBox(m);
    }
    // The drawer reads the block in place and trusts every offset in it: it is checked once.
    if (const int32_t bad = ModelBlockCheck(model, (int32_t)size); bad != 0) {
        SimLog(LOG_ERROR, "ERROR: Model %i is damaged: %s, first bad offset = 0x%x\n", index, path, (unsigned)bad);
        MemFree(model);
        return GiveBox(m);
    }
    if (ExtentClass(code)) ModelExtentCompute(model, (int32_t)size, code);
    ModelLibCounters.objectsCached.fetch_add(1);
    PublishModel(m, model, (int32_t)size, s_clockMs.load(std::memory_order_relaxed) + 10000);
    return 0;
}

// ---- Model handles -------------------------------------------------------------------------

namespace {

constexpr uint32_t kHandleIndexBits = 12;
constexpr uint32_t kHandleIndexMask = (1u << kHandleIndexBits) - 1;
static_assert(MODEL_HANDLES <= (int32_t)kHandleIndexMask);

struct ModelHandleRecord {
    uint8_t *model;
    uint32_t generation;
};
// The main thread hands out and looks up handles; a region release on the loader thread frees
// models too, so the table is taken under its lock.
struct ModelHandleTable {
    std::mutex lock;
    ModelHandleRecord records[MODEL_HANDLES];
    uint8_t fullLogged;
};
ModelHandleTable s_handles;

uint32_t HandleOfRecord(int32_t i)
{
    return (s_handles.records[i].generation << kHandleIndexBits) | (uint32_t)(i + 1);
}

// A freed model's record names nothing from now on; its next use gets a new generation.
void ModelHandleForget(const uint8_t *model)
{
    std::lock_guard<std::mutex> hold(s_handles.lock);
    for (ModelHandleRecord &r : s_handles.records)
        if (r.model == model) {
            r.model = nullptr;
            r.generation = (r.generation + 1) & (0xFFFFFFFFu >> kHandleIndexBits);
        }
}

}  // namespace

uint32_t ModelHandleOf(uint8_t *model)
{
    if (!model) return 0;
    std::lock_guard<std::mutex> hold(s_handles.lock);
    int32_t free = -1;
    for (int32_t i = 0; i < MODEL_HANDLES; i++) {
        if (s_handles.records[i].model == model) return HandleOfRecord(i);
        if (free < 0 && !s_handles.records[i].model) free = i;
    }
    if (free < 0) {
        if (!s_handles.fullLogged)
            SimLog(LOG_ERROR, "ERROR: No free model handle for model at 0x%" PRIxPTR "\n", (uintptr_t)model);
        s_handles.fullLogged = 1;
        return 0;
    }
    s_handles.records[free].model = model;
    return HandleOfRecord(free);
}

uint8_t *ModelFromHandle(uint32_t handle)
{
    const uint32_t index = handle & kHandleIndexMask;
    if (index == 0 || index > (uint32_t)MODEL_HANDLES) return nullptr;
    std::lock_guard<std::mutex> hold(s_handles.lock);
    const ModelHandleRecord &r = s_handles.records[index - 1];
    return r.model && r.generation == handle >> kHandleIndexBits ? r.model : nullptr;
}

void FreeModelRefModel(ModelRefList *list, int32_t index)
{
    if (!list || index < 0 || index >= list->count) return;
    ModelRefModel &m = list->models[index];
    if (m.size == 0) return;
    uint8_t *model = m.model.load(std::memory_order_acquire);
    SimLog(LOG_OBJECTS, "%i Model size = %i, ptr = 0x%" PRIxPTR "\n", index, m.size, (uintptr_t)model);
    ModelHandleForget(model);
    ModelLibFreeCount.fetch_add(1, std::memory_order_release);
    MemFree(model);
    m.model.store(nullptr, std::memory_order_relaxed);
    m.size = 0;
    ModelLibCounters.objectsCached.fetch_sub(1);
}

std::atomic<uint32_t> ModelLibFreeCount{0};
