// Scenery objects: the stored record and its conversion, the lists built from a .SUP file, the
// check of an .ORF image, the state reset after a load, the .OVR override of an object, the
// files written back at a region's release, and the shut-down save of the editor's objects.
//
// Every count taken from a file is bounded by the file itself (at most (size - 8) / 104
// records, and at most 999), every list walk by its buffer, and an .ORF list whose offset,
// records or end mark do not lie whole and apart inside its image is emptied at load, so the
// renderer's writes into one object can never reach another list or the offset table.
#include "world/sceneryobj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cockpit/editor.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "render/modelslot.h"
#include "world/modellib.h"
#include "world/region.h"
#include "world/world.h"
#include "world/worlddata.h"

// ---- Little-endian words ------------------------------------------------------------------------
static uint32_t GetU32(const uint8_t *p)
{
    // The bytes are joined one by one, so the pointer needs no alignment and the host's byte order
    // does not matter: 04 03 02 01 gives 0x01020304. Each byte is widened before its shift, so the
    // top byte never shifts into an int's sign bit.
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static void PutU32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
static uint16_t GetU16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
static void PutU16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
static int32_t GetI32(const uint8_t *p) { return (int32_t)GetU32(p); }

// ---- Records ------------------------------------------------------------------------------------
void EncodeSceneryObject(const SceneryObject *o, uint8_t *s)
{
    // Clearing first makes every byte that no field below covers a stored zero, whatever the slot
    // held before.
    std::memset(s, 0, SCENERY_STORED_BYTES);
    PutU32(s + STORED_PRESENT_AT, 1);
    PutU32(s + STORED_TYPE_AT, o->typeCode);
    // The 16-bit fields are sign-extended into their stored words, so -1 becomes 0xFFFFFFFF; the
    // decoder takes the low 16 bits and gets -1 back.
    PutU32(s + STORED_OBJECT_WORD_AT, (uint32_t)(int32_t)o->objectWord);
    PutU32(s + STORED_FLAGS_AT, o->flags & ~(uint32_t)SCENERY_NEVER_STORED);
    // XOR with the mask is its own inverse: the decoder applies the same mask again to get the
    // coordinate back.
    PutU32(s + STORED_Z_AT, (uint32_t)o->z ^ SCENERY_COORD_MASK);
    PutU32(s + STORED_X_AT, (uint32_t)o->x ^ SCENERY_COORD_MASK);
    PutU32(s + STORED_HEIGHT_AT, (uint32_t)o->heightAboveGround);
    PutU32(s + STORED_HEADING_AT, (uint32_t)o->heading);
    // The key is the position FindOverrideRecord compares with an object's current one. It is
    // stored beside the position above, so a moved object can still be found from where it stood.
    PutU32(s + STORED_KEY_Z_AT, (uint32_t)o->keyZ);
    PutU32(s + STORED_KEY_X_AT, (uint32_t)o->keyX);
    PutU32(s + STORED_KEY_HEIGHT_AT, (uint32_t)o->keyHeight);
    for (int i = 0; i < 3; i++) PutU32(s + STORED_TRANSFORM_AT + 4 * i, (uint32_t)(int32_t)o->transform[i]);
    PutU32(s + STORED_COLUMN_AT, (uint32_t)(int32_t)o->cellColumn);
    PutU32(s + STORED_ROW_AT, (uint32_t)(int32_t)o->cellRow);
    for (int i = 0; i < 2; i++) PutU32(s + STORED_STATE_AT + 4 * i, (uint32_t)(int32_t)(int8_t)o->state[i]);
}

// Fills an object from a stored record, either a freshly zeroed one or one already in a list. It
// does not itself set size or the key fields, so a caller that builds a new object must set size.
void DecodeSceneryObject(const uint8_t *s, SceneryObject *o)
{
    o->typeCode = GetU32(s + STORED_TYPE_AT);
    o->objectWord = (int16_t)GetU32(s + STORED_OBJECT_WORD_AT);
    // Only SCENERY_MET survives from the object; its other flags are replaced by the stored ones
    // that the mask lets through. A flag the caller wants to add must therefore be set after this
    // call.
    o->flags = (o->flags & SCENERY_MET) | (GetU32(s + STORED_FLAGS_AT) & SCENERY_DECODE_MASK);
    // Cell-local units below 16384; anything else is a full zone offset as the editor's buffer
    // keeps them (a negative word included, so no coordinate leaves the cell).
    uint32_t x = GetU32(s + STORED_X_AT) ^ SCENERY_COORD_MASK, z = GetU32(s + STORED_Z_AT) ^ SCENERY_COORD_MASK;
    // The compare is unsigned, so a negative word counts as too large. Both coordinates take the
    // same branch: x = 100 beside z = 0x200000 is read as zone offsets, giving x = 0 and z = 8192.
    if (x < (uint32_t)SCENERY_CELL_UNITS && z < (uint32_t)SCENERY_CELL_UNITS) {
        o->x = (int32_t)x;
        o->z = (int32_t)z;
    } else {
        // Dropping the low 8 bits and masking gives 0..16383 for any word: 0x123456 becomes
        // 0x1234, and -256 becomes 16383.
        o->x = ((int32_t)x >> 8) & 0x3FFF;
        o->z = ((int32_t)z >> 8) & 0x3FFF;
    }
    o->heightAboveGround = GetI32(s + STORED_HEIGHT_AT);
    o->heading = GetI32(s + STORED_HEADING_AT);
    for (int i = 0; i < 3; i++) o->transform[i] = (int16_t)GetU32(s + STORED_TRANSFORM_AT + 4 * i);
    o->cellColumn = (int16_t)GetU32(s + STORED_COLUMN_AT);
    o->cellRow = (int16_t)GetU32(s + STORED_ROW_AT);
    uint8_t s0 = (uint8_t)GetU32(s + STORED_STATE_AT), s1 = (uint8_t)GetU32(s + STORED_STATE_AT + 4);
    // Setting 0 takes the stored states. Any other value starts the object with cleared states,
    // and 2 also marks it as changed if it had stored states, so that WriteSceneryObjectFile
    // writes the cleared ones.
    if (g_simConfig.simOriginalScnStates == 0) {
        o->state[0] = s0;
        o->state[1] = s1;
    } else {
        o->state[0] = o->state[1] = 0;
        if (g_simConfig.simOriginalScnStates == 2 && (s0 || s1)) o->flags |= SCENERY_STATE_CHANGED;
    }
    if (o->typeCode == SCENERY_BOX_TYPE) EditObjectReset(o);
}

// Position, key, states and stored attributes stay as they are. Both ways of saving .SUP objects
// run this before they encode, so the flags are cut to the keep mask first.
void ClearSceneryRuntimeFields(SceneryObject *o)
{
    o->eyeDistance = 0;
    o->runtime22 = 0;
    o->altitude = 0;
    o->runtime62 = 0;
    o->worldX = o->worldZ = 0;
    std::memset(o->runtimeWords, 0, sizeof o->runtimeWords);
    o->runtime105 = 0;
    o->flags &= SCENERY_SAVE_KEEP_MASK;
}

// ---- Lists --------------------------------------------------------------------------------------
// The object at byte `at` of the buffer when one lies there whole; null for the end mark.
static SceneryObject *ObjectAt(uint8_t *buffer, int32_t size, int64_t at)
{
    // The offset is 64 bits wide so that a large value from a file stays large and fails the bound
    // instead of turning negative. Offsets into the table are refused, and the size word must fit
    // before it is read.
    if (at < SCENERY_LIST_TABLE_BYTES || (at & 3) || at + 2 > size) return nullptr;
    uint16_t bytes = GetU16(buffer + at);
    // A record may be longer than the struct but never shorter, so the returned object is whole
    // and each step of a walk moves forward. Sizes in multiples of 4 keep the next record aligned.
    if (bytes == SCENERY_LIST_END || bytes < SCENERY_OBJECT_BYTES || (bytes & 3) || at + bytes > size) return nullptr;
    return reinterpret_cast<SceneryObject *>(buffer + at);
}

SceneryObject *SceneryFirstObject(uint8_t *buffer, int32_t size, int32_t cell)
{
    if (!buffer || size < SCENERY_LIST_TABLE_BYTES || cell < 0 || cell >= REGION_CELLS) return nullptr;
    return ObjectAt(buffer, size, GetU32(buffer + 4 * cell));
}

SceneryObject *SceneryNextObject(uint8_t *buffer, int32_t size, SceneryObject *object)
{
    if (!buffer || !object) return nullptr;
    // The object must lie in this same buffer, since its offset is the pointer difference. The
    // step uses the record's own size, so records of different lengths can follow each other.
    int64_t at = reinterpret_cast<uint8_t *>(object) - buffer;
    return ObjectAt(buffer, size, at + object->size);
}

// The step reads the object's size after the body has run, so the body must not change it. A break
// leaves only this cell's list, not a loop over cells around it.
#define FOR_EACH_OBJECT(o, buffer, size, cell) \
    for (SceneryObject *o = SceneryFirstObject(buffer, size, cell); o; o = SceneryNextObject(buffer, size, o))

// Returns how many lists were emptied, 0 for an image left as it was. A repair replaces the
// buffer, so the caller must reread image and size and drop pointers into the old one. If the
// table is cut short or memory runs out, the image is freed, the size is 0 and all cells count as
// emptied.
int32_t CheckSceneryObjectLists(uint8_t **image, int32_t *size, const char *name)
{
    if (!image || !*image || !size) return 0;
    const int32_t bytes = *size;
    if (bytes < SCENERY_LIST_TABLE_BYTES) {
        SimLog(LOG_ERROR, "ERROR: Scenery object file is shorter than its list table: %s, size = %i\n", name, bytes);
        MemFreeAndNull(image);
        *size = 0;
        return REGION_CELLS;
    }
    // What each byte of the image is used for: the table, a record, an end mark.
    enum : uint8_t { kFree, kTable, kRecord, kEnd };
    std::vector<uint8_t> use((size_t)bytes, kFree);
    std::fill(use.begin(), use.begin() + SCENERY_LIST_TABLE_BYTES, kTable);
    const uint8_t *p = *image;
    // The range must already lie inside the image. Bytes used by another list make it fail, except
    // that an end mark may coincide with an end mark, so several empty lists can share one.
    auto freeFor = [&](int64_t at, int64_t n, uint8_t what) {
        for (int64_t i = at; i < at + n; i++)
            if (use[(size_t)i] != kFree && !(what == kEnd && use[(size_t)i] == kEnd)) return false;
        return true;
    };
    bool failed[REGION_CELLS] = {};
    int32_t emptied = 0;
    for (int32_t cell = 0; cell < REGION_CELLS; cell++) {
        // Cells are judged in order and the earlier one wins: if cells 3 and 5 point at the same
        // record, 3 keeps its list and 5 is emptied.
        int64_t at = GetU32(p + 4 * cell);
        std::vector<std::pair<int64_t, int64_t>> records;
        bool ok = false;
        while (!(at & 3) && at + 2 <= bytes) {
            uint16_t n = GetU16(p + at);
            if (n == SCENERY_LIST_END) {
                ok = freeFor(at, 2, kEnd);
                break;
            }
            // The bounds are tested before freeFor, which indexes the use map without a check of
            // its own. Leaving here keeps ok false, as does running off the end of the image
            // without an end mark.
            if (n < SCENERY_OBJECT_BYTES || (n & 3) || at + n > bytes || !freeFor(at, n, kRecord)) break;
            // Marked at once, so a list that runs back into itself fails.
            std::fill(use.begin() + at, use.begin() + at + n, kRecord);
            records.push_back({at, n});
            at += n;
        }
        if (ok) {
            std::fill(use.begin() + at, use.begin() + at + 2, kEnd);
        } else {
            // A failed list gives its bytes back, so a later cell whose list lies there is not
            // rejected because of it.
            for (const auto &[from, n] : records) std::fill(use.begin() + from, use.begin() + from + n, kFree);
            failed[cell] = true;
            emptied++;
            SimLog(LOG_ERROR, "ERROR: Scenery object list is bad and was emptied: %s, cell %i\n", name, cell);
        }
    }
    if (!emptied) return 0;
    // The emptied lists share an end mark behind the image.
    const int32_t endAt = (bytes + 3) & ~3;
    // The end mark starts at the next multiple of 4, as ObjectAt demands: an image of 1001 bytes
    // puts it at 1004 and grows to 1008. The last two bytes are zero padding.
    uint8_t *grown = static_cast<uint8_t *>(MemAlloc((size_t)endAt + 4));
    if (!grown) {
        MemFreeAndNull(image);
        *size = 0;
        return REGION_CELLS;
    }
    std::memset(grown, 0, (size_t)endAt + 4);
    std::memcpy(grown, *image, (size_t)bytes);
    PutU16(grown + endAt, SCENERY_LIST_END);
    // The old bytes keep their places in the copy, so the offsets of the good lists still hold and
    // only the failed cells are redirected.
    for (int32_t cell = 0; cell < REGION_CELLS; cell++)
        if (failed[cell]) PutU32(grown + 4 * cell, (uint32_t)endAt);
    MemFreeAndNull(image);
    *image = grown;
    *size = endAt + 4;
    return emptied;
}

// The caller provides room for the table, one object per record and a 4-byte end mark for each of
// the 64 cells; nothing here checks it. Returns the number of bytes used.
int32_t BuildCellObjectLists(const uint8_t *image, int32_t records, uint8_t *lists, int32_t x, int32_t z)
{
    int32_t at = SCENERY_LIST_TABLE_BYTES;
    for (int32_t r = 0; r < 8; r++) {
        for (int32_t c = 0; c < 8; c++) {
            const int32_t start = at;
            // A record names one cell, so it lands in one list at most.
            for (int32_t i = 0; i < records; i++) {
                const uint8_t *s = image + SCENERY_FILE_HEADER_BYTES + (int64_t)i * SCENERY_STORED_BYTES;
                // A zero present word ends the records even if the header's count is higher.
                if (GetU32(s + STORED_PRESENT_AT) == 0) break;
                // Region x = 113, z = 250 with stored column 907 and row 2001 matches c = 3, r =
                // 1, so the record joins cell 1 * 8 + 3 = 11. A record of another region matches
                // no cell and is left out.
                if (GetI32(s + STORED_COLUMN_AT) != x * 8 + c || GetI32(s + STORED_ROW_AT) != z * 8 + r) continue;
                SceneryObject *o = reinterpret_cast<SceneryObject *>(lists + at);
                // The decoder reads the old flags to keep SCENERY_MET, so they must be zero before
                // it runs.
                std::memset(static_cast<void *>(o), 0, sizeof *o);
                o->size = SCENERY_OBJECT_BYTES;
                DecodeSceneryObject(s, o);
                // Set after decoding, which replaces the flags.
                o->flags |= SCENERY_FROM_SUP;
                at += SCENERY_OBJECT_BYTES;
            }
            PutU16(lists + at, SCENERY_LIST_END);
            PutU16(lists + at + 2, 0);
            // The end mark takes 4 bytes, not 2, so the next list starts aligned. A cell without
            // objects still gets an offset, which leads straight to its end mark.
            at += 4;
            PutU32(lists + 4 * (r * 8 + c), (uint32_t)start);
        }
    }
    return at;
}

// On success the caller receives the list buffer and its allocated size, which may exceed the
// bytes in use; walks end at the end marks, not at that size. Every failure returns 0 and hands
// over no buffer.
int32_t LoadSceneryObjectFile(const char *path, void **outBuffer, int32_t, int32_t, int32_t regionX, int32_t regionZ)
{
    if (!outBuffer) return 0;
    if (*outBuffer) {
        DebugErrorCount();
        *outBuffer = nullptr;
    }
    uint8_t *image = nullptr;
    int32_t got = FileLoadOrAlloc(path, &image, 0, 0);
    if (got < SCENERY_FILE_HEADER_BYTES) {
        if (got > 0) SimLog(LOG_ERROR, "ERROR: Scenery object file is shorter than its header: %s\n", path);
        if (image) MemFreeAndNull(&image);
        return 0;
    }
    if (GetU32(image) != SUP_FILE_VERSION) {
        DebugMsgStr(0, 0, "WARNING: Incompatible version:", path);
        MemFreeAndNull(&image);
        return 0;
    }
    const uint32_t count = GetU32(image + 4);
    const int32_t held = (got - SCENERY_FILE_HEADER_BYTES) / SCENERY_STORED_BYTES;
    // The smallest of the three limits applies. The count is widened to 64 bits so that 0xFFFFFFFF
    // does not become -1. A file of 320 bytes holds (320 - 8) / 104 = 3 records, even if its
    // header says 10.
    const int32_t records = (int32_t)std::min<int64_t>({(int64_t)count, held, SCENERY_FILE_MAX_RECORDS});
    if (count > (uint32_t)records)
        SimLog(LOG_ERROR, "ERROR: Scenery object file count %u is more than its %i records: %s\n", count, records,
               path);
    // The 256 bytes are the end marks, 4 for each of 64 cells. They must grow with any change to
    // the marks BuildCellObjectLists writes.
    int32_t bytes = SCENERY_LIST_TABLE_BYTES + (records + 1) * SCENERY_OBJECT_BYTES + 256;
    bytes = (std::max(bytes, 256) + 3) & ~3;
    uint8_t *lists = static_cast<uint8_t *>(MemAlloc((size_t)bytes));
    if (!lists) {
        MemFreeAndNull(&image);
        return 0;
    }
    std::memset(lists, 0, (size_t)bytes);
    BuildCellObjectLists(image, records, lists, regionX, regionZ);
    MemFreeAndNull(&image);
    *outBuffer = lists;
    return bytes;
}

// Returns 1 when an object was marked for saving. With setting 1, an object without resetStates
// has its states cleared but gets no mark, so this alone does not cause a write; with setting 2
// every object is marked.
int ResetCellObjectStates(uint8_t *buffer, int32_t size, int32_t cell)
{
    const int32_t original = g_simConfig.simOriginalScnStates;
    int changed = 0;
    FOR_EACH_OBJECT(o, buffer, size, cell) {
        if ((o->resetStates || original) && (o->state[0] || o->state[1])) o->state[0] = o->state[1] = 0;
        // The load itself already cleared the stored states; the mark makes them saved so.
        if (o->resetStates || original == 2) {
            o->flags |= SCENERY_STATE_CHANGED;
            changed = 1;
        }
    }
    return changed;
}

void ResetRegionObjectStates(RegionRecord *region, uint8_t *lists, int32_t supplemental)
{
    if (!region || !lists) return;
    // The size is found by comparing pointers, so lists must be one of the region's own two
    // buffers; without a size the walk would have no bound.
    int32_t size = lists == region->supplementalObjects ? region->supplementalObjectsSize
                   : lists == region->objects            ? region->objectsSize
                                                         : 0;
    if (!size) {
        DebugErrorCount();  // lists of no buffer of the region
        return;
    }
    int changed = 0;
    for (int32_t cell = 0; cell < REGION_CELLS; cell++) changed |= ResetCellObjectStates(lists, size, cell);
    // These are the bits SaveRegionSceneryEdits tests to decide which file to write. The atomic OR
    // leaves the region's other state bits alone.
    if (changed) region->stateFlags.fetch_or(supplemental ? REGION_SUPPLEMENTAL_EDITED : REGION_OBJECTS_EDITED);
}

// The first stored record of an .OVR image whose key is the object's position now.
static const uint8_t *FindOverrideRecord(const uint8_t *image, int32_t size, const SceneryObject *o)
{
    if (!image) return nullptr;
    // The header's count is not consulted: the search ends at a record whose present word is 0 or
    // where no whole record is left.
    for (int64_t at = SCENERY_FILE_HEADER_BYTES; at + SCENERY_STORED_BYTES <= size; at += SCENERY_STORED_BYTES) {
        const uint8_t *s = image + at;
        if (GetU32(s + STORED_PRESENT_AT) == 0) break;
        if (GetI32(s + STORED_KEY_Z_AT) == o->z && GetI32(s + STORED_KEY_X_AT) == o->x &&
            GetI32(s + STORED_KEY_HEIGHT_AT) == o->heightAboveGround)
            return s;
    }
    return nullptr;
}

// The search uses the object's position before decoding replaces it. Afterwards the object may
// stand elsewhere and no longer match its key, so a repeated call can miss the record. Returns 1
// when an override was applied.
int RestoreSceneryObjectPos(const uint8_t *image, int32_t size, SceneryObject *o)
{
    if (!o) return 0;
    const uint8_t *s = FindOverrideRecord(image, size, o);
    if (!s) return 0;
    DecodeSceneryObject(s, o);
    return 1;
}

// ---- Writing ------------------------------------------------------------------------------------
// "<app>scenery\<region path, resolution 0>.<ext>"; false when it does not fit.
static bool SceneryFilePath(char *out, size_t size, int32_t x, int32_t z, const char *extension)
{
    char region[REGION_PATH_BYTES];
    MakeRegionPath(region, sizeof region, x, z, 0);
    int n = snprintf(out, size, "%sscenery\\%s.%s", AppPathText(), region, extension);
    // snprintf returns the length it needed, so a value of size or more means the path was cut.
    // Such a path is refused, since it would name a different file.
    return n > 0 && (size_t)n < size;
}

// Also clears one record behind the last, whose zero present word ends the readers' loops. The
// buffer therefore needs room for count + 1 records.
static void PutFileHeader(uint8_t *buffer, uint32_t version, int32_t count)
{
    PutU32(buffer, version);
    PutU32(buffer + 4, (uint32_t)count);
    std::memset(buffer + SCENERY_FILE_HEADER_BYTES + (int64_t)count * SCENERY_STORED_BYTES, 0, SCENERY_STORED_BYTES);
}

// Counts the closing zero record too: 2 records give 8 + 3 * 104 = 320 bytes.
static int32_t FileBytes(int32_t count) { return SCENERY_FILE_HEADER_BYTES + (count + 1) * SCENERY_STORED_BYTES; }

// Rebuilds one of the region's files from its lists in memory. Returns 1 when it gives up before
// saving, otherwise the result of FileSave.
int WriteSceneryObjectFile(RegionRecord *region, int32_t kind)
{
    if (!region || (kind != SCENERY_WRITE_OVR && kind != SCENERY_WRITE_SUP)) return 1;
    const bool ovr = kind == SCENERY_WRITE_OVR;
    uint8_t *lists = ovr ? region->objects : region->supplementalObjects;
    const int32_t size = ovr ? region->objectsSize : region->supplementalObjectsSize;
    if (!lists) return 1;  // no lists: an existing file stays as it is
    uint8_t *out = static_cast<uint8_t *>(MemAlloc(SCENERY_FILE_BUFFER_BYTES));
    if (!out) return 1;
    std::memset(out, 0, SCENERY_FILE_BUFFER_BYTES);
    int32_t count = 0;
    for (int32_t cell = 0; cell < REGION_CELLS && count < SCENERY_FILE_MAX_RECORDS; cell++) {
        FOR_EACH_OBJECT(o, lists, size, cell) {
            // The slot follows from count, which rises only when a record was stored, so a skipped
            // object leaves no gap that a reader would take for the end.
            uint8_t *at = out + SCENERY_FILE_HEADER_BYTES + count * SCENERY_STORED_BYTES;
            const bool changed = (o->flags & SCENERY_STATE_CHANGED) || o->state[0] || o->state[1];
            // An .OVR file gets only objects that are marked changed or have a state set; a .SUP
            // file gets every object with a type code other than 0.
            if ((!ovr || changed) && (ovr || o->typeCode != 0)) {
                EncodeSceneryObject(o, at);
            } else if (ovr && !(o->flags & SCENERY_MET)) {
                // An object the renderer has not met this run has not taken its record of the
                // old file yet: the record is kept as it was.
                const uint8_t *old = FindOverrideRecord(region->overrideObjects, region->overrideObjectsSize, o);
                if (!old) continue;
                std::memcpy(at, old, SCENERY_STORED_BYTES);
            } else {
                continue;
            }
            // The break ends this cell's list only; the count test in the outer loop then stops
            // the remaining cells.
            if (++count == SCENERY_FILE_MAX_RECORDS) {
                DebugMsg(0, 0, "WARNING: HIT MAX # OUTPUT SUPP OBJECTS\n");
                break;
            }
        }
    }
    // A count of 0 is written as well, so a file whose last record has gone is replaced by an
    // empty one instead of bringing old records back.
    PutFileHeader(out, ovr ? (uint32_t)OVR_FILE_VERSION : (uint32_t)SUP_FILE_VERSION, count);
    char path[(size_t)APP_PATH_MAX + REGION_PATH_BYTES + 24];
    int result = 1;
    if (SceneryFilePath(path, sizeof path, region->regionX, region->regionZ, ovr ? "OVR" : "SUP"))
        result = FileSave(path, out, FileBytes(count));
    else
        DebugErrorCount();
    MemFreeAndNull(&out);
    return result;
}

void SaveRegionSceneryEdits(RegionRecord *region)
{
    // Any of these switches suppresses both files. The edited bits are only read here and stay set
    // after the write.
    if (!region || g_switchFlags.sceneryNoSave || g_simConfig.simFreezeScenery) return;
    const uint32_t flags = region->stateFlags.load();
    if (flags & REGION_OBJECTS_EDITED) WriteSceneryObjectFile(region, SCENERY_WRITE_OVR);
    if (region->supplementalObjects && (flags & REGION_SUPPLEMENTAL_EDITED)) {
        for (int32_t cell = 0; cell < REGION_CELLS; cell++)
            FOR_EACH_OBJECT(o, region->supplementalObjects, region->supplementalObjectsSize, cell)
                ClearSceneryRuntimeFields(o);
        WriteSceneryObjectFile(region, SCENERY_WRITE_SUP);
    }
}

// ---- The editor's objects at shut-down -------------------------------------------------------
// The objects of the editor's buffer, in fixed steps up to its end mark.
static SceneryObject *SuppObjectAt(int32_t i)
{
    // Unlike the region lists, this buffer has no offset table and its objects lie at a fixed
    // stride. An object must fit whole within the capacity before its size word is tested for the
    // end mark.
    int64_t at = (int64_t)i * SCENERY_OBJECT_BYTES;
    if (!SuppObjects.data || at + SCENERY_OBJECT_BYTES > SuppObjects.capacity) return nullptr;
    SceneryObject *o = reinterpret_cast<SceneryObject *>(SuppObjects.data + at);
    return o->size == SCENERY_LIST_END ? nullptr : o;
}

// SCENERY_TAKEN marks an object that a pass of SaveSceneryObjects has already dealt with.
static bool ToBeSaved(const SceneryObject *o)
{
    return o->typeCode != 0 && !(o->flags & (SCENERY_NOT_SAVED | SCENERY_TAKEN));
}

// Groups the editor's objects by region and appends each group to the records already in that
// region's .SUP file. Every pass marks at least its first object as taken, which is what ends the
// loop. Returns 0 on every path.
int SaveSceneryObjects(void)
{
    if (ToolMode) return 0;
    DebugMsgInt(0, 0, "NUMBER OF OBJECTS ADDED this session = ", EditObjectsAdded);
    DebugMsgInt(0, 0, "NUMBER OF OBJECTS DELETED this session = ", EditObjectsDeleted);
    DebugMsgInt(0, 0, "NUMBER OF NEEDED MODELS this session = ", ModelLibCounters.modelsNeeded.load());
    DebugMsgInt(0, 0, "NUMBER OF CACHED OBJECTS this session = ", ModelLibCounters.objectsCached.load());
    DebugMsgInt(0, 0, "HIGHEST NEW INDEX this session = ", ModelSlotTable.highWater);
    if (!SuppObjectAt(0)) return 0;
    uint8_t *out = static_cast<uint8_t *>(MemAlloc(SCENERY_FILE_BUFFER_BYTES));
    if (!out) return 0;
    // Runs once before the passes, because it rewrites the flags in which they keep their
    // SCENERY_TAKEN marks.
    for (int32_t i = 0; SceneryObject *o = SuppObjectAt(i); i++) ClearSceneryRuntimeFields(o);

    // One pass a region: the first object still to be saved names it.
    for (;;) {
        SceneryObject *first = nullptr;
        for (int32_t i = 0; SceneryObject *o = SuppObjectAt(i); i++)
            if (ToBeSaved(o)) {
                first = o;
                break;
            }
        if (!first) break;
        const int32_t column = first->cellColumn, row = first->cellRow;
        // The grid has 720 * 8 = 5760 cell columns and 360 * 8 = 2880 cell rows. Column 907 lies
        // in region column 907 / 8 = 113.
        if (column < 0 || column >= REGION_COLUMNS * 8 || row < 0 || row >= REGION_ROWS * 8) {
            DebugErrorCount();  // an object outside the grid belongs to no region's file
            first->flags |= SCENERY_TAKEN;
            continue;
        }
        const int32_t x = column / 8, z = row / 8;
        char path[(size_t)APP_PATH_MAX + REGION_PATH_BYTES + 24];
        if (!SceneryFilePath(path, sizeof path, x, z, "SUP")) {
            DebugErrorCount();
            first->flags |= SCENERY_TAKEN;
            continue;
        }
        // The buffer is shared by all passes, so the previous region's records are cleared first.
        std::memset(out, 0, SCENERY_FILE_BUFFER_BYTES);
        int32_t count = 0;
        uint8_t *old = nullptr;
        int32_t got = FileLoadOrAlloc(path, &old, 0, 0);
        if (got >= SCENERY_FILE_HEADER_BYTES && GetU32(old) == SUP_FILE_VERSION) {
            const int32_t held = (got - SCENERY_FILE_HEADER_BYTES) / SCENERY_STORED_BYTES;
            const int32_t n = (int32_t)std::min<int64_t>({(int64_t)GetU32(old + 4), held, SCENERY_FILE_MAX_RECORDS});
            // Old records are copied first and unchanged, so when the file is full it is the
            // editor's new objects that are dropped. Without a readable file of this version,
            // count stays 0 and only new objects are written.
            for (; count < n; count++) {
                const uint8_t *s = old + SCENERY_FILE_HEADER_BYTES + count * SCENERY_STORED_BYTES;
                if (GetU32(s + STORED_PRESENT_AT) == 0) break;
                std::memcpy(out + SCENERY_FILE_HEADER_BYTES + count * SCENERY_STORED_BYTES, s, SCENERY_STORED_BYTES);
            }
        }
        bool dropped = false;
        for (int32_t i = 0; SceneryObject *o = SuppObjectAt(i); i++) {
            // Division rounds toward zero, so a cell column of -3 would give region 0; the sign
            // tests keep such objects out of that region's file.
            if (!ToBeSaved(o) || o->cellColumn / 8 != x || o->cellRow / 8 != z || o->cellColumn < 0 || o->cellRow < 0)
                continue;
            if (count < SCENERY_FILE_MAX_RECORDS)
                EncodeSceneryObject(o, out + SCENERY_FILE_HEADER_BYTES + count++ * SCENERY_STORED_BYTES);
            else
                dropped = true;
            o->flags |= SCENERY_TAKEN;  // also when dropped, so the passes end
        }
        if (dropped) DebugMsg(0, 0, "WARNING: HIT MAX # OUTPUT SUPP OBJECTS\n");
        PutFileHeader(out, SUP_FILE_VERSION, count);
        if (count) FileSave(path, out, FileBytes(count));
        if (old) MemFreeAndNull(&old);
    }
    MemFreeAndNull(&out);
    return 0;
}
