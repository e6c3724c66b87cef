// The editor's environment file "EDIT.ENV", the mission override file "MISSION.OVR" with its
// backup, and the mission data snapshot. Both files are written through the core's replacing
// save, so a whole file exists at every moment; every read is bounded by the bytes read.
#include "world/editenv.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cockpit/editor.h"
#include "cockpit/menus.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/viewparams.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "sound/sound.h"
#include "world/sceneryobj.h"
#include "world/world.h"
#include "world/worlddata.h"

// Keeps the editor's view and its object edits between runs. The view round-trips as one fixed
// record of 4-byte fields. Edits live in two places: positions in the set-position commands of the
// loaded mission image, object words and names in the snapshot, which also supplies the mission id
// an override must match. So SnapshotMissionData has to run before an override is applied or
// built. Applying an override marks its objects edited, and building walks those marks and then
// the editor's object buffer. This flag, set by the first save, limits the backup to one.
uint8_t MissionOverrideSaved;

static const char kEditEnvName[] = "EDIT.ENV";
static const char kOverrideName[] = "MISSION.OVR";
static const char kBackupName[] = "MISSION.BAK";

// The four helpers copy bytes instead of casting the pointer, so a field may stand at any offset
// without alignment trouble. The bytes keep the machine's own order.
static uint32_t LoadU32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
static float LoadF32(const uint8_t *p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
static void PutU32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
static void PutF32(uint8_t *p, float v) { std::memcpy(p, &v, 4); }

// The name in the application folder; false when the folder leaves no room for it.
static bool AppFilePath(char *out, size_t size, const char *name)
{
    int n = std::snprintf(out, size, "%s%s", AppPathText(), name);
    // snprintf returns the length the full text needs, so a result of `size` or more means the
    // path was cut. It is refused, as a cut path would name another file.
    return n > 0 && (size_t)n < size;
}

// ---- "EDIT.ENV" ---------------------------------------------------------------------------------

int SaveEditEnv(void)
{
    // With no editor view active there is nothing to save; that counts as success and leaves the
    // file as it is.
    if (!EditEnvFlags.active) return 0;
    uint8_t rec[EDIT_ENV_BYTES];
    const WorldPosition &v = EditSlewCameraPosition;
    float latitude, longitude;
    ZoneToLatitudeF(v.nsZone, v.nsOffset, &latitude);
    ZoneToLongitudeF(v.ewZone, v.ewOffset, &longitude);
    PutF32(rec + EDIT_ENV_LATITUDE_AT, latitude);
    PutF32(rec + EDIT_ENV_LONGITUDE_AT, longitude);
    PutU32(rec + EDIT_ENV_ALTITUDE_AT, (uint32_t)v.altitude);
    // The angles are widened to fill their 4-byte fields. LoadEditEnv keeps the low 16 bits, so
    // -100 goes out as 0xFFFFFF9C and comes back as -100.
    PutU32(rec + EDIT_ENV_PITCH_AT, (uint32_t)(int32_t)EditViewerPitch);
    PutU32(rec + EDIT_ENV_HEADING_AT, (uint32_t)(int32_t)EditViewerHeading);
    PutU32(rec + EDIT_ENV_MAP_VIEW_AT, (uint32_t)(int32_t)(int8_t)MapViewFlags.mapView);
    char path[APP_PATH_MAX + 16];
    if (!AppFilePath(path, sizeof path, kEditEnvName) || FileSave(path, rec, EDIT_ENV_BYTES) != 0) {
        DebugMsgStr(0, 0, "FILE WRITE ERROR: ", path);
        return 1;
    }
    return 0;
}

// Returns 0 when the view was restored, 1 otherwise. Every check comes before the first write to
// shared state, so a refused file leaves the current view as it was.
int LoadEditEnv(void)
{
    char path[APP_PATH_MAX + 16];
    if (!AppFilePath(path, sizeof path, kEditEnvName)) return 1;
    uint8_t rec[EDIT_ENV_BYTES];
    int fd = FileOpenRead(path);
    if (fd < 0) return 1;
    const int32_t got = FileRead(fd, rec, EDIT_ENV_BYTES);
    FileClose(fd);
    // A short record would leave fields unset, and a position off the globe has no zone: both
    // are as good as no file.
    if (got != EDIT_ENV_BYTES) return 1;
    const float latitude = LoadF32(rec + EDIT_ENV_LATITUDE_AT);
    const float longitude = LoadF32(rec + EDIT_ENV_LONGITUDE_AT);
    // The limits are 90 and 180 degrees in thousandths of an arc-second: 90 * 3600 * 1000 =
    // 324,000,000. A pole itself is refused, 180 degrees is taken. The finite test is needed
    // because a NaN compares false with both limits and would pass them.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) >= 324000000.0f ||
        std::fabs(longitude) > 648000000.0f)
        return 1;

    WorldPosition &v = EditSlewCameraPosition;
    v.altitude = (int32_t)LoadU32(rec + EDIT_ENV_ALTITUDE_AT);
    EditViewerPitch = (int16_t)LoadU32(rec + EDIT_ENV_PITCH_AT);
    EditViewerHeading = (int16_t)LoadU32(rec + EDIT_ENV_HEADING_AT);
    // The outside view holds its own copy of the two angles as unsigned words with the same bits:
    // -1 becomes 65535. Both copies are set here so that they agree.
    g_viewParams.outsideViewAngles[0] = (uint16_t)EditViewerPitch;
    g_viewParams.outsideViewAngles[1] = (uint16_t)EditViewerHeading;
    LatitudeMasToZone(&latitude, &v.nsZone, &v.nsOffset);
    LongitudeMasToZone(&longitude, &v.ewZone, &v.ewOffset);
    MapViewFlags.mapView = (uint8_t)LoadU32(rec + EDIT_ENV_MAP_VIEW_AT);
    SoundsStopAll();
    // From here on SaveEditEnv writes the file; before this flag is set it does nothing.
    EditEnvFlags.active = 1;
    EditEnvFlags.companion[0] = 1;
    EditEnvFlags.companion[1] = 1;
    return 0;
}

// ---- Mission data snapshot ----------------------------------------------------------------------

void SnapshotMissionData(void)
{
    WorldDataFilesRec &f = WorldDataFiles;
    if (!f.missionData || f.missionDataSize <= 0) return;
    // The buffer is allocated on the first call and reused afterwards. If the allocation fails the
    // pointer stays null, and Snapshot then gives an empty image.
    if (!f.missionSnapshot) {
        f.missionSnapshot = static_cast<uint8_t *>(MemAlloc((size_t)f.missionDataSize + MISSION_SNAPSHOT_SPARE));
        if (!f.missionSnapshot) return;
        f.missionSnapshotSize = f.missionDataSize + MISSION_SNAPSHOT_SPARE;
        // The spare bytes past the mission data are never copied over while its size stays the
        // same, so they stay zero and a text at the very end of the data still finds its end.
        std::memset(f.missionSnapshot, 0, (size_t)f.missionSnapshotSize);
    }
    // The data block keeps its size for the run; a smaller copy is never overrun all the same.
    const int32_t n = f.missionDataSize < f.missionSnapshotSize ? f.missionDataSize : f.missionSnapshotSize;
    // Each call copies the mission data afresh, which drops the object words and names that
    // ApplyMissionOverride had put into the snapshot.
    std::memcpy(f.missionSnapshot, f.missionData, (size_t)n);
}

// The snapshot's bytes as an image, so its fields are read and written bounded.
static MissionImageRef Snapshot(void)
{
    const WorldDataFilesRec &f = WorldDataFiles;
    if (!f.missionSnapshot || f.missionSnapshotSize <= 0) return MissionImageRef{nullptr, 0};
    return MissionImageRef{f.missionSnapshot, (uint32_t)f.missionSnapshotSize};
}

// The mission id: the first 16-bit word of the snapshot, sign-extended (0 without one).
static int32_t SnapshotMissionId(void)
{
    int16_t id = 0;
    MissionImageI16(Snapshot(), MHDR_MISSION_NUMBER, &id);
    return id;
}

// The record of a mission object listed in the loaded image's object list, or null.
static MissionObjectRecord *ListedRecord(int32_t id)
{
    MissionImageRef img = MissionImage();
    ScriptListEntry e;
    // The id may come straight from a file, so it is looked up in the script list first and
    // MissionRecord is asked only for an id found there. The walk stops at the first item that is
    // not an entry.
    for (int i = 0; i < SCRIPT_LIST_MAX && MissionScriptEntryRead(img, i, &e) == MISSION_ENTRY; i++)
        if (e.id == id) return MissionRecord(id);
    return nullptr;
}

// A float of the file as the command's integer; false for one that no integer holds.
static bool RoundedI32(float v, int32_t *out)
{
    // Floats near 2^31 lie 128 apart, and 2,147,483,520 is the last one below it. Refusing it and
    // all beyond keeps lround and the cast in range even where long has 32 bits. On false, `out`
    // is untouched.
    if (!std::isfinite(v) || v >= 2147483520.0f || v <= -2147483520.0f) return false;
    *out = (int32_t)std::lround(v);
    return true;
}

// ---- "MISSION.OVR" --------------------------------------------------------------------------------

int ApplyMissionOverride(const uint8_t *image, int32_t size)
{
    // Returns 1 when the file as a whole is refused, with nothing changed. Once the header is
    // accepted the result is 0, even if single entries are skipped.
    if (!image || size <= 0) return 1;
    uint8_t head[4] = {};
    // A file of fewer than 4 bytes is padded with zeros, so the message below can still show a
    // magic word.
    std::memcpy(head, image, size < 4 ? (size_t)size : 4);
    const uint32_t magic = LoadU32(head);
    // A file too short for its header is of no version this program writes.
    if (magic != MISSION_OVR_MAGIC || size < MISSION_OVR_HEADER_BYTES) {
        DebugMsgInt(0, 0, "WARNING: MISSION OVERRIDE (.OVR) INCOMPATIBLE: ", (int32_t)magic);
        return 1;
    }
    const int32_t mission = (int32_t)LoadU32(image + 4);
    // Entries find their objects by id, and ids mean something only within one mission, so a file
    // for another mission is refused whole.
    if (mission != SnapshotMissionId()) {
        DebugMsgInt(0, 0, "WARNING: MISSION OVERRIDE (.OVR) IS FOR MISSION: ", mission);
        return 1;
    }
    // Only entries that lie wholly inside the file are taken.
    const uint32_t count = LoadU32(image + 8);
    // The size was checked against the header above, so the difference is not negative. The
    // division drops a cut last entry: room for two and a half entries gives 2.
    const uint32_t held = (uint32_t)(size - MISSION_OVR_HEADER_BYTES) / MISSION_OVR_ENTRY_BYTES;
    uint32_t n = count;
    // The comparison is unsigned, so a count field of 0xFFFFFFFF is a huge number, not -1, and is
    // cut to the entries held.
    if (count > held) {
        DebugMsgInt2(0, 0, "ERROR: mission override entry count beyond the file (count, entries held):",
                     (int32_t)count, (int32_t)held);
        n = held;
    }
    MissionImageRef img = MissionImage();
    MissionImageRef snap = Snapshot();
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *e = image + MISSION_OVR_HEADER_BYTES + (size_t)i * MISSION_OVR_ENTRY_BYTES;
        // The name field need not end with a zero byte: at most 31 characters are taken.
        char name[MISSION_OVR_NAME_BYTES];
        std::memcpy(name, e + OVR_ENTRY_NAME_AT, MISSION_OVR_NAME_BYTES - 1);
        name[MISSION_OVR_NAME_BYTES - 1] = 0;
        const int32_t index = (int32_t)LoadU32(e + OVR_ENTRY_INDEX_AT);
        // Entries for objects from the editor's buffer carry OVR_ENTRY_SUPPLEMENTAL and have no
        // script record, so they take the same way out as an unknown id: logged and passed over.
        MissionObjectRecord *rec = index == OVR_ENTRY_SUPPLEMENTAL ? nullptr : ListedRecord(index);
        if (!rec) {
            DebugMsgStr(0, 0, "ERROR: Override for mission object (-1) ", name);
            continue;
        }
        // BuildMissionOverride writes only marked records and the file is replaced whole, so
        // without this mark an override loaded now would be lost at the next save.
        rec->markFlags |= MREC_M_EDITED;
        rec->invalid = (uint8_t)LoadU32(e + OVR_ENTRY_STATE_A_AT);
        rec->destroyed = (uint8_t)LoadU32(e + OVR_ENTRY_STATE_B_AT);
        // An object with no placing command takes only the two state bytes; its word, name and
        // position are left alone.
        if (!rec->placedBy) continue;
        if (!MissionImageFits(img, rec->placedBy, SETPOS_COMMAND_BYTES)) {
            DebugErrorCount();  // the record names a command outside the image
            continue;
        }
        int32_t latitude, longitude, altitude, heading;
        // All four values are converted before any is stored, so one bad float cannot leave a
        // command half changed. The mark and state bytes above are kept even then.
        if (!RoundedI32(LoadF32(e + OVR_ENTRY_LATITUDE_AT), &latitude) ||
            !RoundedI32(LoadF32(e + OVR_ENTRY_LONGITUDE_AT), &longitude) ||
            !RoundedI32(LoadF32(e + OVR_ENTRY_ALTITUDE_AT), &altitude) ||
            !RoundedI32(LoadF32(e + OVR_ENTRY_HEADING_AT), &heading)) {
            DebugMsgStr(0, 0, "ERROR: Override for mission object with no usable position: ", name);
            continue;
        }
        const uint32_t word = LoadU32(e + OVR_ENTRY_WORD_AT);
        if (MissionImageFits(snap, rec->scriptStart, MISSION_OBJECT_WORD_AT + 4))
            MissionImagePutU32(snap, rec->scriptStart + MISSION_OBJECT_WORD_AT, word);
        // The names of the mission data lie side by side: a name takes only the room of the
        // one it replaces, so the next object's name stays whole.
        if (rec->varName && MissionImageFits(snap, rec->varName, 1)) {
            uint8_t *to = snap.data + rec->varName;
            const size_t limit = snap.size - rec->varName;
            // Counts the characters of the name now in the snapshot, stopping one byte short of
            // the snapshot's end to leave space for the zero. A name once shortened offers only
            // its shorter room until the snapshot is taken again.
            size_t room = 0;
            while (room + 1 < limit && to[room]) room++;
            const size_t len = std::strlen(name);
            const size_t copy = len < room ? len : room;
            std::memcpy(to, name, copy);
            // Clears the rest of the old name and its end byte. Over "ALPHA" (room 5), "BRAVO TWO"
            // copies 5 characters and clears 1 byte, leaving "BRAVO"; "AB" copies 2 and clears 4.
            std::memset(to + copy, 0, room + 1 - copy);
        }
        MissionImagePutU32(img, rec->placedBy + SETPOS_LATITUDE_AT, (uint32_t)latitude);
        MissionImagePutU32(img, rec->placedBy + SETPOS_LONGITUDE_AT, (uint32_t)longitude);
        MissionImagePutU32(img, rec->placedBy + SETPOS_ALTITUDE_AT, (uint32_t)altitude);
        // The heading keeps its low 16 bits: 40,000 is stored as 0x9C40 and reads back through
        // MissionImageI16 as -25,536.
        MissionImagePutU16(img, rec->placedBy + SETPOS_HEADING_AT, (uint16_t)(int16_t)heading);
        // Called after the command is filled in, because it is given only the record and must
        // reach the new position through it.
        MissionObjectPosFromScript(rec);
        ObjectIdValid(rec, word);
    }
    return 0;
}

int LoadMissionOverride(void)
{
    char path[APP_PATH_MAX + 16];
    if (!AppFilePath(path, sizeof path, kOverrideName)) return 1;
    uint8_t *image = nullptr;
    int32_t got = FileLoadAlloc(path, &image, nullptr, 0);
    int result = 1;
    if (got > 0 && image) result = ApplyMissionOverride(image, got);
    if (image) MemFreeAndNull(&image);
    return result;
}

int BackupMissionOverride(void)
{
    char path[APP_PATH_MAX + 16], backup[APP_PATH_MAX + 16];
    if (!AppFilePath(path, sizeof path, kOverrideName) || !AppFilePath(backup, sizeof backup, kBackupName))
        return 1;
    // The old backup goes first so the rename meets no file of that name. Its result is ignored,
    // since having no backup yet is normal.
    FileDelete(backup);
    return FileRename(path, backup) == 0 ? 0 : 1;
}

// The objects of the editor's buffer by their size words, up to its end mark; a size word that
// would step outside the buffer or onto a part of a record ends the walk.
static SceneryObject *SuppNext(int32_t *at)
{
    // `at` is a byte offset that the caller starts at 0. It moves on only when an object is
    // returned, and the pointer returned leads into the buffer itself.
    const SuppObjectBufferRec &b = SuppObjects;
    // The sum is made in 64 bits, so an offset close to the int32 limit cannot wrap and pass the
    // test.
    if (!b.data || *at < 0 || (int64_t)*at + SCENERY_OBJECT_BYTES > b.capacity) return nullptr;
    SceneryObject *o = reinterpret_cast<SceneryObject *>(b.data + *at);
    // A size of at least one whole record guarantees that the walk advances, and a multiple of 4
    // keeps the next record aligned.
    if (o->size == SCENERY_LIST_END || o->size < SCENERY_OBJECT_BYTES || o->size % 4) return nullptr;
    *at += o->size;
    return o;
}

// Returns the bytes used, header included, or 0 when the buffer cannot hold even the header.
// Script objects come first, then the editor's, sharing one entry limit; whatever exceeds it is
// left out.
int32_t BuildMissionOverride(uint8_t *buffer, int32_t capacity)
{
    if (!buffer || capacity < MISSION_OVR_HEADER_BYTES) return 0;
    int32_t room = (capacity - MISSION_OVR_HEADER_BYTES) / MISSION_OVR_ENTRY_BYTES;
    if (room > MISSION_OVR_MAX_ENTRIES) room = MISSION_OVR_MAX_ENTRIES;
    std::memset(buffer, 0, (size_t)MISSION_OVR_HEADER_BYTES);
    PutU32(buffer, MISSION_OVR_MAGIC);
    PutU32(buffer + 4, (uint32_t)SnapshotMissionId());
    int32_t count = 0;
    MissionImageRef img = MissionImage();
    MissionImageRef snap = Snapshot();
    ScriptListEntry le;
    for (int i = 0; i < SCRIPT_LIST_MAX && count < room && MissionScriptEntryRead(img, i, &le) == MISSION_ENTRY; i++) {
        const MissionObjectRecord *rec = MissionRecord(le.id);
        if (!rec || !(rec->markFlags & MREC_M_EDITED) || !MissionImageFits(img, rec->placedBy, SETPOS_COMMAND_BYTES))
            continue;
        int32_t latitude, longitude, altitude;
        int16_t heading;
        if (!MissionImageI32(img, rec->placedBy + SETPOS_LATITUDE_AT, &latitude) ||
            !MissionImageI32(img, rec->placedBy + SETPOS_LONGITUDE_AT, &longitude) ||
            !MissionImageI32(img, rec->placedBy + SETPOS_ALTITUDE_AT, &altitude) ||
            !MissionImageI16(img, rec->placedBy + SETPOS_HEADING_AT, &heading))
            continue;
        uint8_t *e = buffer + MISSION_OVR_HEADER_BYTES + (size_t)count * MISSION_OVR_ENTRY_BYTES;
        // Clearing the entry supplies the zero that ends the name, which is copied below without
        // one, and leaves unset fields at 0.
        std::memset(e, 0, (size_t)MISSION_OVR_ENTRY_BYTES);
        uint32_t word = 0;
        // The word is taken from the snapshot because ApplyMissionOverride stores it there and not
        // in the image. If it lies outside, 0 is written.
        if (MissionImageFits(snap, rec->scriptStart, MISSION_OBJECT_WORD_AT + 4))
            MissionImageU32(snap, rec->scriptStart + MISSION_OBJECT_WORD_AT, &word);
        PutU32(e + OVR_ENTRY_INDEX_AT, (uint32_t)le.id);
        PutU32(e + OVR_ENTRY_WORD_AT, word);
        if (rec->varName) {
            const std::string name = MissionImageText(snap, rec->varName, MISSION_OVR_NAME_BYTES - 1);
            std::memcpy(e + OVR_ENTRY_NAME_AT, name.data(), name.size());
        }
        // A float holds 24 significant bits, so large coordinates are rounded: 200,000,001 is
        // written as 200,000,000.
        PutF32(e + OVR_ENTRY_LATITUDE_AT, (float)latitude);
        PutF32(e + OVR_ENTRY_LONGITUDE_AT, (float)longitude);
        PutF32(e + OVR_ENTRY_ALTITUDE_AT, (float)altitude);
        PutF32(e + OVR_ENTRY_HEADING_AT, (float)heading);
        PutU32(e + OVR_ENTRY_STATE_A_AT, rec->invalid);
        PutU32(e + OVR_ENTRY_STATE_B_AT, rec->destroyed);
        count++;
    }
    int32_t at = 0;
    while (count < room) {
        const SceneryObject *o = SuppNext(&at);
        if (!o) break;
        // Only objects with a type code and this flag set are written. Skipping one uses no room,
        // and the loop still ends because SuppNext has already advanced.
        if (!o->typeCode || !(o->flags & SCENERY_NOT_SAVED)) continue;
        uint8_t *e = buffer + MISSION_OVR_HEADER_BYTES + (size_t)count * MISSION_OVR_ENTRY_BYTES;
        std::memset(e, 0, (size_t)MISSION_OVR_ENTRY_BYTES);
        float latitude, longitude;
        ZoneToLatitudeF(o->zoneZ, o->z, &latitude);
        ZoneToLongitudeF(o->zoneX, o->x, &longitude);
        PutU32(e + OVR_ENTRY_INDEX_AT, (uint32_t)OVR_ENTRY_SUPPLEMENTAL);
        // For these entries the word field carries the type code, and the name and state fields
        // stay zero.
        PutU32(e + OVR_ENTRY_WORD_AT, o->typeCode);
        PutF32(e + OVR_ENTRY_LATITUDE_AT, latitude);
        PutF32(e + OVR_ENTRY_LONGITUDE_AT, longitude);
        PutF32(e + OVR_ENTRY_ALTITUDE_AT, (float)o->altitude);
        PutF32(e + OVR_ENTRY_HEADING_AT, (float)o->heading);
        count++;
    }
    // The count is known only after both walks, so it is filled in last.
    PutU32(buffer + 8, (uint32_t)count);
    return MISSION_OVR_HEADER_BYTES + count * MISSION_OVR_ENTRY_BYTES;
}

int WriteMissionOverride(void)
{
    uint8_t *buffer = static_cast<uint8_t *>(MemAlloc(MISSION_OVR_BUFFER_BYTES));
    if (!buffer) {
        DebugMsg(0, 0, "ERROR: insufficient output mission override file\n");
        return 1;
    }
    std::memset(buffer, 0, MISSION_OVR_BUFFER_BYTES);
    const int32_t size = BuildMissionOverride(buffer, MISSION_OVR_BUFFER_BYTES);
    char path[APP_PATH_MAX + 16];
    if (size > 0 && (!AppFilePath(path, sizeof path, kOverrideName) || FileSave(path, buffer, size) != 0))
        DebugMsgStr(0, 0, "FILE WRITE ERROR: ", path);
    MemFreeAndNull(&buffer);
    return 0;
}

int SaveMissionOverride(void)
{
    if (!EditEnvFlags.overrideChanged) return 1;
    EditEnvFlags.overrideChanged = 0;
    // Only the first save moves the existing file to the backup name. Doing so again would replace
    // that earlier file with one written by this editing session.
    if (!MissionOverrideSaved) {
        MissionOverrideSaved = 1;
        BackupMissionOverride();
    }
    // Comes before the write because the override takes positions from the mission image, so a
    // change put back there later would miss the file.
    MissionWriteBackObject();
    WriteMissionOverride();
    MenuSoundAndTimer();
    return 0;
}
