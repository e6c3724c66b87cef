// The mission image and its one bounded reader: fields, texts, the header, the script list, the
// navigation points, the scenery records and the mission text file's sections. Every offset a
// file gives is checked here against the image's byte count before a byte is touched.
#include "mission/missionimage.h"

#include <cstring>

#include "core/debuglog.h"
#include "world/worlddata.h"

// The reference points into the loaded mission data and copies nothing, so the Put functions
// change the data that every later reader sees.
MissionImageRef MissionImage(void)
{
    const WorldDataFilesRec &f = WorldDataFiles;
    // The size is signed, so zero and negative values are turned away before the cast; a negative
    // one would otherwise become a huge byte count and defeat the bounds checks.
    if (!f.missionData || f.missionDataSize <= 0) return MissionImageRef{nullptr, 0};
    return MissionImageRef{f.missionData, (uint32_t)f.missionDataSize};
}

// ---- Bounded fields ---------------------------------------------------------------------------

bool MissionImageFits(MissionImageRef img, uint32_t offset, uint32_t length)
{
    // The subtraction runs only once offset <= size holds, so it cannot wrap. With 100 bytes,
    // offset 98 and length 4 fail because 4 > 2, whereas a sum such as 0xFFFFFFFE + 4 would wrap
    // to 2 and pass.
    return img.data && offset <= img.size && length <= img.size - offset;
}

// A little-endian load of sizeof(T) bytes, or 0 and false outside the image.
template <typename T>
static bool Load(MissionImageRef img, uint32_t offset, T *out)
{
    T v{};
    bool ok = MissionImageFits(img, offset, sizeof(T));
    // The bytes are copied rather than read through a cast pointer, since a file offset need not
    // be aligned for T.
    if (ok) std::memcpy(&v, img.data + offset, sizeof(T));
    *out = v;
    return ok;
}
// The counterpart of Load: a value that does not fit whole is refused, and no part of it is
// written.
template <typename T>
static bool Store(MissionImageRef img, uint32_t offset, T value)
{
    if (!MissionImageFits(img, offset, sizeof(T))) return false;
    std::memcpy(img.data + offset, &value, sizeof(T));
    return true;
}

bool MissionImageU8(MissionImageRef img, uint32_t offset, uint8_t *out) { return Load(img, offset, out); }
bool MissionImageU16(MissionImageRef img, uint32_t offset, uint16_t *out) { return Load(img, offset, out); }
bool MissionImageI16(MissionImageRef img, uint32_t offset, int16_t *out) { return Load(img, offset, out); }
bool MissionImageU32(MissionImageRef img, uint32_t offset, uint32_t *out) { return Load(img, offset, out); }
bool MissionImageI32(MissionImageRef img, uint32_t offset, int32_t *out) { return Load(img, offset, out); }
bool MissionImagePutU16(MissionImageRef img, uint32_t offset, uint16_t value) { return Store(img, offset, value); }
bool MissionImagePutU32(MissionImageRef img, uint32_t offset, uint32_t value) { return Store(img, offset, value); }

std::string MissionImageText(MissionImageRef img, uint32_t offset, uint32_t maxChars)
{
    // Offset 0 means no text and is answered quietly, while an offset outside the image is counted
    // as an internal error.
    if (offset == 0) return std::string();
    if (!MissionImageFits(img, offset, 1)) {
        DebugTrap();
        return std::string();
    }
    uint32_t n = 0;
    // The text ends at the first zero byte, at maxChars or at the image's end, whichever comes
    // first. At offset 95 of a 100-byte image at most 5 characters are read, even without a
    // terminator.
    uint32_t room = img.size - offset;
    while (n < room && n < maxChars && img.data[offset + n] != 0) n++;
    return std::string(reinterpret_cast<const char *>(img.data + offset), n);
}

// ---- Header -----------------------------------------------------------------------------------

bool MissionHeaderRead(MissionImageRef img, MissionHeader *out)
{
    // The output is zeroed before the size check, so a caller that ignores a false result sees an
    // empty header and not old values.
    MissionHeader h{};
    *out = h;
    if (!MissionImageFits(img, 0, MHDR_BYTES)) return false;
    // The results of these loads are not tested; a field that did not fit would simply read as 0.
    Load(img, MHDR_MISSION_NUMBER, &h.missionNumber);
    Load(img, MHDR_START_TIME, &h.startTime);
    Load(img, MHDR_START_VIEW_MODE, &h.startViewMode);
    Load(img, MHDR_START_VIEW_A, &h.startViewA);
    Load(img, MHDR_START_VIEW_B, &h.startViewB);
    Load(img, MHDR_START_VIEW_ALT, &h.startViewAltitude);
    Load(img, MHDR_MISSION_KIND, &h.missionKind);
    Load(img, MHDR_CLOUD_LOWER, &h.cloudLower);
    Load(img, MHDR_CLOUD_UPPER, &h.cloudUpper);
    Load(img, MHDR_PLAYER_START, &h.playerStart);
    Load(img, MHDR_HOME_RUNWAY, &h.homeRunway);
    Load(img, MHDR_DECK_SPOT, &h.deckSpot);
    Load(img, MHDR_START_A, &h.startA);
    Load(img, MHDR_START_B, &h.startB);
    Load(img, MHDR_START_ALT, &h.startAltitude);
    Load(img, MHDR_START_HEADING, &h.startHeading);
    Load(img, MHDR_START_SPEED, &h.startSpeed);
    Load(img, MHDR_VEHICLE, &h.vehicle);
    Load(img, MHDR_FUEL, &h.fuel);
    // Store words lie two bytes apart, so word 3 is read at MHDR_STORES + 6.
    for (int i = 0; i < MHDR_STORE_WORDS; i++) Load(img, MHDR_STORES + 2 * i, &h.stores[i]);
    for (int i = 0; i < MHDR_COUNTERMEASURE_WORDS; i++)
        Load(img, MHDR_COUNTERMEASURES + 2 * i, &h.countermeasures[i]);
    Load(img, MHDR_SCRIPT_LIST, &h.scriptList);
    Load(img, MHDR_NAV_TABLE, &h.navTable);
    Load(img, MHDR_SN_TABLE, &h.snTable);
    Load(img, MHDR_OPTIONS, &h.options);
    Load(img, MHDR_NET_OBJECTS, &h.netObjects);
    *out = h;
    return true;
}

// A table offset of the header: 0 for none, also for one pointing outside the image, which the
// file should never hold and so counts an internal error.
static uint32_t TableAt(MissionImageRef img, uint32_t field)
{
    int32_t at;
    // The field is read as signed so that -1 and other negative values count as no table, like 0,
    // without raising the internal error.
    if (!Load(img, field, &at) || at <= 0) return 0;
    // Four bytes are the least a table can have: the dword of its end marker.
    if (!MissionImageFits(img, (uint32_t)at, 4)) {
        DebugTrap();
        return 0;
    }
    return (uint32_t)at;
}
uint32_t MissionScriptListAt(MissionImageRef img) { return TableAt(img, MHDR_SCRIPT_LIST); }
uint32_t MissionNavTableAt(MissionImageRef img) { return TableAt(img, MHDR_NAV_TABLE); }
uint32_t MissionSnTableAt(MissionImageRef img) { return TableAt(img, MHDR_SN_TABLE); }
uint32_t MissionNetObjectListAt(MissionImageRef img) { return TableAt(img, MHDR_NET_OBJECTS); }

// ---- Tables -----------------------------------------------------------------------------------

// Where entry `index` of a table of `bytes`-long records starts, and whether it is the end
// marker (a first dword of -1) or lies wholly inside the image. A marker needs only its dword.
static int TableEntry(MissionImageRef img, uint32_t table, int index, uint32_t bytes, uint32_t *at)
{
    // A missing table looks like an empty one, so callers can start walking without testing the
    // header first.
    if (!table || index < 0) return MISSION_TABLE_END;
    // The position is worked out in 64 bits so that a large index cannot wrap back into the image;
    // entry 3 of 8-byte records at 0x100 lies at 0x118. Only the entry asked for is examined, not
    // those before it, so callers must walk up from 0 and stop at the first answer other than
    // MISSION_ENTRY.
    uint64_t pos = (uint64_t)table + (uint64_t)index * bytes;
    int32_t first;
    if (pos > UINT32_MAX || !Load(img, (uint32_t)pos, &first)) {
        DebugTrap();
        return MISSION_TABLE_CUT;
    }
    // The marker is tested before the full record length, since a table may end with its marker in
    // the image's last four bytes, where a whole record would not fit and the table would be
    // reported as cut.
    if (first == -1) return MISSION_TABLE_END;
    if (!MissionImageFits(img, (uint32_t)pos, bytes)) {
        DebugTrap();
        return MISSION_TABLE_CUT;
    }
    *at = (uint32_t)pos;
    return MISSION_ENTRY;
}

// sizeof(R) serves as both the table's stride and the copy length, so R must match the file's
// record layout byte for byte. The output stays zeroed unless the answer is MISSION_ENTRY.
template <typename R>
static int ReadRecord(MissionImageRef img, uint32_t table, int index, R *out)
{
    *out = R{};
    uint32_t at = 0;
    int r = TableEntry(img, table, index, sizeof(R), &at);
    if (r == MISSION_ENTRY) std::memcpy(out, img.data + at, sizeof(R));
    return r;
}
// A record is written back only where the walk found it.
template <typename R>
static bool PutRecord(MissionImageRef img, uint32_t table, int index, const R &rec)
{
    uint32_t at = 0;
    // The end marker is not an entry, so a write cannot replace it and lengthen the table.
    if (TableEntry(img, table, index, sizeof(R), &at) != MISSION_ENTRY) return false;
    // A record whose first dword is -1 would become an end marker here and hide the entries behind
    // it.
    std::memcpy(img.data + at, &rec, sizeof(R));
    return true;
}

int MissionScriptEntryRead(MissionImageRef img, int index, ScriptListEntry *out)
{
    *out = ScriptListEntry{};
    uint32_t at = 0;
    int r = TableEntry(img, MissionScriptListAt(img), index, SCRIPT_ENTRY_BYTES, &at);
    if (r == MISSION_ENTRY) {
        // The entry is two dwords, the id and then the script position, loaded one by one so that
        // the struct's own layout does not matter.
        Load(img, at, &out->id);
        Load(img, at + 4, &out->position);
    }
    return r;
}

bool MissionScriptPositionPut(MissionImageRef img, int index, uint32_t position)
{
    uint32_t at = 0;
    if (TableEntry(img, MissionScriptListAt(img), index, SCRIPT_ENTRY_BYTES, &at) != MISSION_ENTRY) return false;
    // Only the position dword is replaced; the entry's id stays as the file gave it.
    return Store(img, at + 4, position);
}

int MissionNetObjectRead(MissionImageRef img, int index, int32_t *id)
{
    uint32_t at = 0;
    *id = -1;
    // The cap is tested before the table is touched, so a list without a marker ends quietly at
    // NET_OBJECT_LIST_MAX as long as its entries up to there lie in the image.
    if (index >= NET_OBJECT_LIST_MAX) return MISSION_TABLE_END;
    int r = TableEntry(img, MissionNetObjectListAt(img), index, 4, &at);
    if (r == MISSION_ENTRY) Load(img, at, id);
    return r;
}

int MissionNavPointRead(MissionImageRef img, int index, NavPointRecord *out)
{
    return ReadRecord(img, MissionNavTableAt(img), index, out);
}
bool MissionNavPointPut(MissionImageRef img, int index, const NavPointRecord &rec)
{
    return PutRecord(img, MissionNavTableAt(img), index, rec);
}

int MissionSnRecordRead(MissionImageRef img, int index, SnRecord *out)
{
    return ReadRecord(img, MissionSnTableAt(img), index, out);
}
bool MissionSnRecordPut(MissionImageRef img, int index, const SnRecord &rec)
{
    return PutRecord(img, MissionSnTableAt(img), index, rec);
}

uint32_t MissionSnObject(int index)
{
    MissionImageRef img = MissionImage();
    if (!MissionSnTableAt(img)) return 0;
    // The reference may carry the scenery flag; it is removed to leave the plain record index. A
    // value still negative afterwards is no index and counts as an internal error.
    index &= ~(int)NAV_REF_SCENERY;
    if (index < 0) {
        DebugTrap();
        return 0;
    }
    // The index must lie before the end marker, so the records in front of it are walked.
    SnRecord rec{};
    // For index 2 the records 0, 1 and 2 are read in turn, and rec ends up holding the last of
    // them. The cost therefore grows with the index.
    for (int i = 0; i <= index; i++) {
        int r = MissionSnRecordRead(img, i, &rec);
        if (r == MISSION_TABLE_CUT) return 0;  // counted by the walk
        if (r == MISSION_TABLE_END) {
            // The marker came at or before the index, so the reference names no record.
            DebugTrap();
            return 0;
        }
    }
    return rec.boundObject;
}

// ---- Mission text -----------------------------------------------------------------------------

std::string MissionTextSection(int n)
{
    // Sections are separated by '~' and counted from 0: in "A~B~C", section 1 is "B". A zero byte
    // ends the whole text, even if more bytes follow.
    const WorldDataFilesRec &f = WorldDataFiles;
    if (!f.missionText || f.missionTextSize <= 0 || n < 0) return std::string();
    const char *t = f.missionText;
    int32_t size = f.missionTextSize;
    int32_t i = 0;
    for (int section = 0; section < n; section++) {
        while (i < size && t[i] != '~' && t[i] != 0) i++;
        // The text ran out before section n began, as for section 2 of "A~B". The answer is the
        // same empty string that an empty section gives, so callers cannot tell the two apart.
        if (i >= size || t[i] == 0) return std::string();
        i++;  // past the '~'
    }
    int32_t start = i;
    while (i < size && t[i] != '~' && t[i] != 0) i++;
    // The closing '~' is left out, and the last section may end at the zero byte or at the text's
    // size instead.
    return std::string(t + start, (size_t)(i - start));
}
