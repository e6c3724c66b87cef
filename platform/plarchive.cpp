// Archive layer and the simple pack reader. Owns the 10 pack member slots; every table count,
// offset and size of a pack is checked against the file's length when the pack is opened.
#include "platform/plarchive.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/plcore.h"
#include "platform/plzip.h"

// Gives callers one open, size, read and close interface whether a member lives in a folder, a ZIP
// file or a pack. PlArchiveMount builds the reader for the archive's kind. PlArcFileOpen tags the
// index that reader returns with PL_HANDLE_ZIP or PL_HANDLE_PACK, and the later PlArcFile calls
// route on that tag, so they need no archive. An open pack member is a slot in one table shared by
// the mounted packs; it has its own position but borrows the pack's descriptor, so PlPackClose
// frees such slots before the record goes.
struct PlPackSlot {
    PlPack *pack;  // null = free
    int entry;
    uint32_t start;
    uint32_t size;
    uint32_t position;  // absolute file offset of the next byte
    int fd;
};

static PlPackSlot s_plPackSlots[PL_PACK_SLOTS];

// Pack numbers are stored little-endian. The memcpy lets p sit at any alignment, and the swap
// gives a big-endian host the same value: bytes 80 01 00 00 read as 384 on both.
static uint32_t PlLoad32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

static void PlPackRefuse(const char *path, const char *why)
{
    PlDebugPrintf(0x40, "ERROR: bad pack file %s in PlPackOpen(): %s\n", path, why);
}

// Builds the pack record only after every entry has passed its checks. The descriptor then stays
// open inside the record; each refusal closes it. A count of 2 needs 128 + 2 * 24 = 176 bytes, so
// a 176-byte file claiming 3 entries is refused.
PlPack *PlPackOpen(const char *path)
{
    int fd = PlFileOpen(path, PL_OPEN_READ);
    if (fd < 0)
        return nullptr;
    const int32_t length = PlFileLength(fd);
    uint8_t header[PL_PACK_HEADER_SIZE];
    if (length < (int32_t)PL_PACK_HEADER_SIZE || PlFileRead(fd, header, sizeof header) != (int32_t)sizeof header) {
        PlPackRefuse(path, "shorter than its header");
        PlFileClose(fd);
        return nullptr;
    }
    const uint32_t count = PlLoad32(header);
    const uint64_t tableBytes = (uint64_t)count * PL_PACK_ENTRY_SIZE;  // 64-bit: never wraps
    // Tested before the allocations, so a huge count in a damaged header claims no memory. It also
    // keeps tableBytes within int32_t for the read below, because length is one.
    if (PL_PACK_HEADER_SIZE + tableBytes > (uint64_t)length) {
        PlPackRefuse(path, "entry table past the end of the file");
        PlFileClose(fd);
        return nullptr;
    }
    PlPack *pack = (PlPack *)PlMalloc(sizeof(PlPack));
    uint8_t *raw = (uint8_t *)PlMalloc((size_t)tableBytes);
    PlPackEntry *entries = (PlPackEntry *)PlMalloc((size_t)count * sizeof(PlPackEntry));
    const char *why = nullptr;
    if (!pack || !raw || !entries)
        why = "no memory for its table";
    else if (PlFileRead(fd, raw, (int32_t)tableBytes) != (int32_t)tableBytes)
        why = "short read of its table";
    for (uint32_t i = 0; !why && i < count; i++) {
        const uint8_t *e = raw + (size_t)i * PL_PACK_ENTRY_SIZE;
        // PlPackFind runs strcmp over these names, so the terminating zero must lie inside the 16
        // bytes; that leaves 15 characters for a name.
        if (!memchr(e + PL_PACK_ENTRY_NAME, 0, sizeof entries[i].name)) {
            why = "member name without terminator";
            break;
        }
        memcpy(entries[i].name, e + PL_PACK_ENTRY_NAME, sizeof entries[i].name);
        entries[i].offset = PlLoad32(e + PL_PACK_ENTRY_OFFSET);
        entries[i].size = PlLoad32(e + PL_PACK_ENTRY_LENGTH);
        // Added in 64 bits because the 32-bit sum can wrap: offset 0xFFFFFFF0 with size 0x20 would
        // come out as 0x10. Passing this test is also what keeps start + size in PlPackFileRead
        // from wrapping.
        if ((uint64_t)entries[i].offset + entries[i].size > (uint64_t)length)
            why = "member past the end of the file";
    }
    PlFree(raw);
    if (why) {
        PlPackRefuse(path, why);
        PlFree(entries);
        PlFree(pack);
        PlFileClose(fd);
        return nullptr;
    }
    pack->count = count;
    pack->entries = entries;
    pack->fd = fd;
    return pack;
}

// A slot number the caller still holds on this pack answers PL_ERR_BADHANDLE afterwards, until
// another open takes that slot.
int PlPackClose(PlPack *pack)
{
    if (!pack || !pack->entries)
        return -1;
    // A slot left open on this pack would read through a closed descriptor: free it.
    for (PlPackSlot &s : s_plPackSlots)
        if (s.pack == pack)
            s = PlPackSlot{};
    PlFileClose(pack->fd);
    PlFree(pack->entries);
    PlFree(pack);
    return 0;
}

// Raises only a to z, because the table's names are upper case, and searches from the front, so
// the first of two equal names wins. A name cut to 259 characters cannot match by accident, since
// entries hold at most 15.
int PlPackFind(PlPack *pack, const char *name)
{
    if (!pack || !pack->entries || !name)
        return -1;
    char upper[260];
    snprintf(upper, sizeof upper, "%s", name);
    for (char *c = upper; *c; c++)
        if (*c >= 'a' && *c <= 'z')
            *c = (char)(*c - 'a' + 'A');
    for (uint32_t i = 0; i < pack->count; i++)
        if (strcmp(upper, pack->entries[i].name) == 0)
            return (int)i;
    return -1;
}

// With a null pack the result is a plain file handle, not a slot number, so the caller must
// remember which it asked for. With a pack, mode plays no part. One member may be open in several
// slots, each with its own position.
int PlPackFileOpen(PlPack *pack, const char *name, int mode)
{
    if (!pack)
        return PlFileOpen(name, mode);
    char file[260];
    PlPathFileName(file, sizeof file, name);
    int entry = PlPackFind(pack, file);
    if (entry < 0)
        return PL_ERR_NOTFOUND;
    for (int i = 0; i < (int)PL_PACK_SLOTS; i++) {
        PlPackSlot &s = s_plPackSlots[i];
        if (s.pack)
            continue;
        s.pack = pack;
        s.entry = entry;
        s.start = pack->entries[entry].offset;
        s.size = pack->entries[entry].size;
        s.position = s.start;
        s.fd = pack->fd;
        return i;
    }
    return PL_ERR_NOSLOT;
}

static PlPackSlot *PlPackSlotGet(int slot)
{
    if (slot < 0 || slot >= (int)PL_PACK_SLOTS || !s_plPackSlots[slot].pack)
        return nullptr;
    return &s_plPackSlots[slot];
}

// Cuts the request to what is left of the member: with 100 bytes and the position at 90, a request
// for 32 delivers 10 and the next one 0.
int32_t PlPackFileRead(int slot, void *buffer, int32_t count)
{
    PlPackSlot *s = PlPackSlotGet(slot);
    if (!s)
        return PL_ERR_BADHANDLE;
    if (count < 0 || (count > 0 && !buffer))
        return -1;
    const uint32_t left = s->start + s->size - s->position;  // bounded by the file at open
    if ((uint32_t)count > left)
        count = (int32_t)left;
    if (count == 0)
        return 0;
    // A positioned read: members of one pack can be read alternately.
    int32_t done = 0;
    while (done < count) {
        ssize_t n = pread(s->fd, (char *)buffer + done, (size_t)(count - done), (off_t)s->position + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return PL_ERR_SHORTREAD;  // the position stays where it was
        done += (int32_t)n;
    }
    s->position += (uint32_t)count;
    return count;
}

int32_t PlPackFileSize(int slot)
{
    PlPackSlot *s = PlPackSlotGet(slot);
    if (!s)
        return PL_ERR_BADHANDLE;
    return s->size > INT32_MAX ? -1 : (int32_t)s->size;
}

// Reads from the current position, so the whole member arrives only on a slot not read from yet;
// after 10 of 100 bytes it returns 90. The buffer has to hold the full size in the normal case.
int32_t PlPackFileReadAll(int slot, void *buffer)
{
    PlPackSlot *s = PlPackSlotGet(slot);
    if (!s)
        return PL_ERR_BADHANDLE;
    if (s->size > INT32_MAX)
        return -1;
    return PlPackFileRead(slot, buffer, (int32_t)s->size);
}

int PlPackFileClose(int slot)
{
    PlPackSlot *s = PlPackSlotGet(slot);
    if (!s)
        return PL_ERR_BADHANDLE;
    *s = PlPackSlot{};
    return 0;
}

// A break leaves the switch for the shared failure path, which frees the record. Only a folder may
// have a null path; its prefix then stays empty and member names open as given.
PlArchive *PlArchiveMount(const char *path, uint32_t kind)
{
    PlArchive *a = (PlArchive *)PlMalloc(sizeof(PlArchive));
    if (!a)
        return nullptr;
    memset(a, 0, sizeof *a);
    a->kind = kind;
    // A path that does not fit would name another file or folder: refused.
    const bool fits = !path || strlen(path) < sizeof a->name;
    switch (kind) {
    case PL_ARC_FOLDER:
        if (!fits)
            break;
        if (path) {
            snprintf(a->name, sizeof a->name, "%s", path);
            snprintf(a->prefix, sizeof a->prefix, "%s", path);
        }
        return a;
    case PL_ARC_ZIP:
        if (!path || !fits)
            break;
        snprintf(a->name, sizeof a->name, "%s", path);
        // The name is filled in first, because PlZLibCreate receives the archive record and no
        // separate path.
        a->reader = PlZLibCreate(a);
        if (!a->reader)
            break;
        return a;
    case PL_ARC_PACK:
        if (!path || !fits)
            break;
        snprintf(a->name, sizeof a->name, "%s", path);
        a->reader = PlPackOpen(path);
        if (!a->reader)
            break;
        return a;
    default:
        return a;  // every open from it fails
    }
    PlFree(a);
    return nullptr;
}

int PlArchiveUnmount(PlArchive *archive)
{
    if (!archive)
        return -1;
    if (archive->reader) {
        if (archive->kind == PL_ARC_ZIP)
            PlZLibDestroy((PlZLibState *)archive->reader);
        else if (archive->kind == PL_ARC_PACK)
            PlPackClose((PlPack *)archive->reader);
    }
    PlFree(archive);
    return 0;
}

PlFileHandle PlArcFileOpen(PlArchive *archive, const char *name, int mode)
{
    if (!name)
        return -1;
    if (!archive)
        return PlFileOpen(name, mode);
    int r;
    switch (archive->kind) {
    case PL_ARC_FOLDER:
        // Prefix and name are joined without a separator, so the mount path has to bring its own:
        // "data" and "a.bin" would give "dataa.bin".
        return PlFileOpen((std::string(archive->prefix) + name).c_str(), mode);
    case PL_ARC_ZIP:
        if (mode != PL_OPEN_READ || !archive->reader)
            return -1;
        r = PlZLibOpen((PlZLibState *)archive->reader, name);
        return r < 0 ? -1 : (PL_HANDLE_ZIP | r);
    case PL_ARC_PACK:
        if (mode != PL_OPEN_READ || !archive->reader)
            return -1;
        r = PlPackFileOpen((PlPack *)archive->reader, name, mode);
        // The reader's own error codes become -1 here. Slot 3 turns into PL_HANDLE_PACK | 3, and
        // PL_HANDLE_INDEX_MASK brings back the 3 in the later calls.
        return r < 0 ? -1 : (PL_HANDLE_PACK | r);
    default:
        return -1;
    }
}

int PlArcFileClose(PlFileHandle handle)
{
    if (handle < 0)
        return -1;
    if (handle & PL_HANDLE_ZIP)
        return PlZLibClose(handle & PL_HANDLE_INDEX_MASK);
    if (handle & PL_HANDLE_PACK)
        return PlPackFileClose(handle & PL_HANDLE_INDEX_MASK);
    return PlFileClose(handle);
}

int32_t PlArcFileSize(PlFileHandle handle)
{
    if (handle < 0)
        return -1;
    if (handle & PL_HANDLE_ZIP)
        return PlZLibSize(handle & PL_HANDLE_INDEX_MASK);
    if (handle & PL_HANDLE_PACK)
        return PlPackFileSize(handle & PL_HANDLE_INDEX_MASK);
    return PlFileLength(handle);
}

int32_t PlArcFileReadAll(PlFileHandle handle, void *buffer)
{
    if (handle < 0)
        return -1;
    if (handle & PL_HANDLE_ZIP)
        return PlZLibReadAll(handle & PL_HANDLE_INDEX_MASK, buffer);
    if (handle & PL_HANDLE_PACK)
        return PlPackFileReadAll(handle & PL_HANDLE_INDEX_MASK, buffer);
    int32_t length = PlFileLength(handle);
    if (length < 0)
        return -1;
    return PlFileRead(handle, buffer, length);
}

// Takes over the handle: it is closed on success and on failure alike, so the caller must not
// close it again. An empty member still yields a non-null block, because PlMalloc never asks for 0
// bytes.
int32_t PlArcFileLoadHandle(PlFileHandle handle, void **buffer, int terminate)
{
    if (!buffer) {
        PlArcFileClose(handle);
        return -1;
    }
    *buffer = nullptr;
    int32_t size = PlArcFileSize(handle);
    const int32_t extra = terminate ? 1 : 0;
    // The returned size counts the added zero, so a member of INT32_MAX bytes is refused when
    // terminate is set.
    if (size < 0 || size > INT32_MAX - extra) {
        PlArcFileClose(handle);
        return size < 0 ? size : -1;
    }
    char *block = (char *)PlMalloc((size_t)size + (size_t)extra);
    if (!block) {
        PlArcFileClose(handle);
        return PL_ERR_NOMEM;
    }
    int32_t got = PlArcFileReadAll(handle, block);
    PlArcFileClose(handle);
    if (got != size) {
        // Half a member is no member: the caller learns the read fell short.
        PlFree(block);
        return got < 0 ? got : PL_ERR_SHORTREAD;
    }
    if (terminate)
        block[size] = 0;
    *buffer = block;
    return size + extra;
}

int32_t PlArcFileLoad(void **buffer, PlArchive *archive, const char *name, int terminate)
{
    if (buffer)
        *buffer = nullptr;
    PlFileHandle h = PlArcFileOpen(archive, name, PL_OPEN_READ);
    if (h < 0)
        return -1;
    return PlArcFileLoadHandle(h, buffer, terminate);
}
