// ZIP archive reader: finds the end-of-central-directory record, reads the central directory
// into member records, binds members to the 20 global file control blocks and reads them
// whole, stored or through zlib's raw inflate. Every length and offset taken from the archive
// is checked against the directory or the file before it is used.
#include "platform/plzip.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <zlib.h>

#include "platform/plarchive.h"
#include "platform/plcore.h"
#include "platform/plfile.h"

// Goes from an archive name to a member's bytes in two stages. PlZLibCreate finds the end record,
// whose directory offset and entry count drive the parsing of the member records, and
// PlZLibDestroy gives that reader back. PlZLibOpen then matches a name to a record and returns an
// index into one control block table shared by all readers, which PlZLibSize, PlZLibReadAll and
// PlZLibClose take instead of the reader. Blocks point into the reader's records, so freeing a
// reader also clears its blocks. Members of one reader share its file descriptor, so work at a new
// offset begins with a seek.
enum : uint32_t {
    PL_ZIP_ECDR_SIG = 0x06054b50,
    PL_ZIP_CDR_SIG = 0x02014b50,
    PL_ZIP_ECDR_FIELDS = 18,  // the end record behind its signature
    PL_ZIP_CDR_HEADER = 46,   // a directory file header with its signature
    PL_ZIP_LOCAL_HEADER = 30,
    PL_ZIP_WINDOW = 128,      // backward search window, ...
    PL_ZIP_WINDOW_STEP = 124, // ... overlapping the next by 4 bytes
    PL_ZIP_INPUT_CHUNK = 32767,
};

// Offsets in the end record behind its signature.
enum : uint32_t {
    // Counted from 0 because the signature is not read into the buffer: the comment length at 16
    // takes two bytes and ends at 18, which is PL_ZIP_ECDR_FIELDS.
    ECDR_DISK = 0, ECDR_DIR_DISK = 2, ECDR_ENTRIES_DISK = 4, ECDR_ENTRIES = 6,
    ECDR_DIR_SIZE = 8, ECDR_DIR_OFFSET = 12, ECDR_COMMENT_LEN = 16,
};
// Offsets in a central-directory file header, signature included.
enum : uint32_t {
    // Counted from the signature, unlike the end record's offsets: the last field, at 42, takes
    // four bytes and ends at 46, which is PL_ZIP_CDR_HEADER.
    CDR_VERSION_MADE = 4, CDR_VERSION_NEEDED = 6, CDR_FLAGS = 8, CDR_METHOD = 10, CDR_TIME = 12,
    CDR_DATE = 14, CDR_CRC = 16, CDR_COMP_SIZE = 20, CDR_UNCOMP_SIZE = 24, CDR_NAME_LEN = 28,
    CDR_EXTRA_LEN = 30, CDR_COMMENT_LEN = 32, CDR_DISK_START = 34, CDR_INT_ATTR = 36,
    CDR_EXT_ATTR = 38, CDR_LOCAL_OFFSET = 42,
};
// Offsets in a local file header behind its signature.
enum : uint32_t { LFH_COMP_SIZE = 14, LFH_NAME_LEN = 22, LFH_EXTRA_LEN = 24, LFH_FIELDS = 26 };

// Binds a block index to a member of one reader. Both pointers are borrowed from the reader, and
// size and crc32 are copies taken at open.
struct PlZipFcb {
    PlZLibState *archive;  // null = free
    PlZipMember *member;
    uint32_t size;
    uint32_t crc32;
    uint32_t position;
    uint32_t spare;
};

// One pool for all mounted archives: PL_ZIP_FCBS limits the members open at once across them
// together, not per archive.
static PlZipFcb s_plZipFcbs[PL_ZIP_FCBS];

// ZIP fields are little-endian and may sit at odd offsets, so they are assembled byte by byte.
static uint16_t PlZipLoad16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static uint32_t PlZipLoad32(const uint8_t *p)
{
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not
    // reach a sign bit. Bytes 50 4b 05 06 give 0x06054b50, the end record's signature.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Takes 64 bits so that callers can pass sums that have not wrapped. An offset above INT32_MAX
// fails here instead of turning negative in the cast.
static bool PlZipSeek(PlZLibState *st, uint64_t offset)
{
    return offset <= (uint64_t)INT32_MAX && PlFileSeek(st->fd, (int32_t)offset) == (int32_t)offset;
}

// Searches from the file's end toward its start, because a comment of variable length may follow
// the end record. Returns 0 with the record's fields in st, or -1.
static int PlZLibReadECDR(PlZLibState *st)
{
    const uint32_t size = st->fileSize;
    // The first window covers the last 128 bytes, or the whole file when it is shorter.
    uint32_t start = size > PL_ZIP_WINDOW ? size - PL_ZIP_WINDOW : 0;
    uint8_t window[PL_ZIP_WINDOW];
    int64_t found = -1;
    uint32_t foundWindow = 0, foundLen = 0;
    for (;;) {
        const uint32_t len = size - start < PL_ZIP_WINDOW ? size - start : PL_ZIP_WINDOW;
        if (!PlZipSeek(st, start)) {
            PlDebugPrintf(64, "Problem seeking a location to look for the ECDR in PlZLibReadECDR() (%i, %i)\n",
                          (int)start, (int)size);
            return -1;
        }
        int32_t got = PlFileRead(st->fd, window, (int32_t)len);
        if (got != (int32_t)len) {
            PlDebugPrintf(64, "Problem reading data in which to look for the ECDR in PlZLibReadECDR()\n");
            PlDebugPrintf(64, "--> bytesRead = %i, dataChunkSize = %i\n", (int)got, (int)len);
            return -1;
        }
        // Stops where four bytes no longer fit, so a window shorter than a signature is not
        // scanned at all.
        for (uint32_t i = 0; i + 4 <= len; i++) {
            if (PlZipLoad32(window + i) == PL_ZIP_ECDR_SIG) {
                found = (int64_t)start + i;
                break;
            }
        }
        if (found >= 0) {
            foundWindow = start;
            foundLen = len;
            break;
        }
        // The window at offset 0 was the last one; without this test the loop would read it again
        // for ever.
        if (start == 0)
            break;
        // For a 300-byte file the windows start at 172, 48 and 0. Window 48 ends at 176 and so
        // shares bytes 172 to 175 with the one before, which keeps a signature across the edge
        // from being missed.
        start = start > PL_ZIP_WINDOW_STEP ? start - PL_ZIP_WINDOW_STEP : 0;
    }
    if (found < 0) {
        PlDebugPrintf(64, "Couldn't find ECDR anywhere in the file in PlZLibReadECDR()\n");
        return -1;
    }

    // The record is read from the file in full, also where it crosses the window's edge.
    uint8_t rec[PL_ZIP_ECDR_FIELDS];
    const uint64_t recAt = (uint64_t)found + 4;
    int32_t got = PlZipSeek(st, recAt) ? PlFileRead(st->fd, rec, sizeof rec) : -1;
    if (got != (int32_t)sizeof rec) {
        PlDebugPrintf(64, "Problem reading data in which to look for the ECDR in PlZLibReadECDR()\n");
        PlDebugPrintf(64, "--> bytesRead = %i, dataChunkSize = %i\n", (int)got, (int)sizeof rec);
        return -1;
    }
    st->diskNumber = PlZipLoad16(rec + ECDR_DISK);
    st->diskWithDir = PlZipLoad16(rec + ECDR_DIR_DISK);
    st->entriesOnDisk = PlZipLoad16(rec + ECDR_ENTRIES_DISK);
    st->totalEntries = PlZipLoad16(rec + ECDR_ENTRIES);
    st->dirSize = PlZipLoad32(rec + ECDR_DIR_SIZE);
    st->dirOffset = PlZipLoad32(rec + ECDR_DIR_OFFSET);
    st->commentLen = PlZipLoad16(rec + ECDR_COMMENT_LEN);

    // Position of the comment relative to the window. In a 300-byte file with a 10-byte comment
    // the record is at 268 and the window at 172, so the comment starts at 268 + 4 + 18 - 172 =
    // 118 and ends at 128, just inside.
    const uint64_t commentAt = recAt + PL_ZIP_ECDR_FIELDS - foundWindow;  // within the window
    // A comment reaching past the window is not an error: st->comment stays null while commentLen
    // keeps the stated length.
    if (st->commentLen > 0 && commentAt + st->commentLen <= foundLen) {
        st->comment = (char *)PlMalloc((size_t)st->commentLen + 1);
        if (!st->comment) {
            PlDebugPrintf(64, "Problem allocating space for zip file comment in PlZLibReadECDR()\n");
            return -1;
        }
        memcpy(st->comment, window + commentAt, st->commentLen);
        st->comment[st->commentLen] = 0;  // behind the last byte, which is kept
    }
    return 0;
}

// Needs the fields PlZLibReadECDR stored. On failure it frees only its temporary directory copy;
// whatever it put in st is left to PlZLibFree.
static int PlZLibReadCDR(PlZLibState *st)
{
    if (st->diskNumber > 0) {
        PlDebugPrintf(64, "We don't support multi-disk archives in PlZLibReadCDR()!\n");
        return -1;
    }
    if (st->dirOffset > st->fileSize || !PlZipSeek(st, st->dirOffset)) {
        PlDebugPrintf(64, "Problem seeking a location to look for the CDR in PlZLibReadCDR()\n");
        return -1;
    }
    // The directory is read whole whatever its size; it must lie inside the file.
    const uint32_t dirSize = st->dirSize;
    // Cannot wrap, since dirOffset was checked against fileSize above. A dirSize within it also
    // fits the signed read length, because the file length came from a non-negative int32_t.
    const uint32_t avail = st->fileSize - st->dirOffset;
    uint8_t *dir = dirSize <= avail ? (uint8_t *)PlMalloc(dirSize) : nullptr;
    int32_t got = dir ? PlFileRead(st->fd, dir, (int32_t)dirSize) : (int32_t)(avail < dirSize ? avail : 0);
    if (!dir || got != (int32_t)dirSize) {
        PlDebugPrintf(64, "Problem reading CDR data in PlZLibReadCDR()\n");
        PlDebugPrintf(64, "--> bytesRead = %i, dataChunkSize = %i\n", (int)got, (int)dirSize);
        PlFree(dir);
        return -1;
    }

    // A 16-bit count, so at most 65535 records. It decides how many headers are parsed; directory
    // bytes behind the last of them are ignored.
    const uint32_t n = st->totalEntries;
    // Records, then the names, extras and comments (with a terminator each for name and comment).
    const size_t recBytes = (size_t)n * sizeof(PlZipMember);
    // One allocation holds everything the members point to. The text area cannot overflow: names,
    // extras and comments all come out of dirSize bytes, and the two terminators per member are
    // the added 2 * n.
    st->block = (uint8_t *)PlMalloc(recBytes + dirSize + 2 * (size_t)n);
    st->members = (PlZipMember **)PlMalloc((size_t)n * sizeof(PlZipMember *));
    if (!st->block || !st->members) {
        PlDebugPrintf(64, "Problem reading CDR data in PlZLibReadCDR()\n");
        PlFree(dir);
        return -1;
    }
    PlZipMember *recs = (PlZipMember *)st->block;
    uint8_t *text = st->block + recBytes;
    uint32_t pos = 0;
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *h = dir + pos;
        // The length test must come first, as it keeps the signature load inside the directory
        // copy. pos never exceeds dirSize, so the subtraction does not wrap.
        if (dirSize - pos < PL_ZIP_CDR_HEADER || PlZipLoad32(h) != PL_ZIP_CDR_SIG) {
            PlDebugPrintf(64, "Couldn't find a CDR file header signature in PlZLibReadCDR() [%i]\n", (int)i);
            PlFree(dir);
            return -1;
        }
        PlZipMember *m = &recs[i];
        memset(m, 0, sizeof *m);
        m->versionMade = PlZipLoad16(h + CDR_VERSION_MADE);
        m->versionNeeded = PlZipLoad16(h + CDR_VERSION_NEEDED);
        m->flags = PlZipLoad16(h + CDR_FLAGS);
        m->method = PlZipLoad16(h + CDR_METHOD);
        m->time = PlZipLoad16(h + CDR_TIME);
        m->date = PlZipLoad16(h + CDR_DATE);
        m->crc32 = PlZipLoad32(h + CDR_CRC);
        m->compSize = PlZipLoad32(h + CDR_COMP_SIZE);
        m->uncompSize = PlZipLoad32(h + CDR_UNCOMP_SIZE);
        m->nameLen = PlZipLoad16(h + CDR_NAME_LEN);
        m->extraLen = PlZipLoad16(h + CDR_EXTRA_LEN);
        m->commentLen = PlZipLoad16(h + CDR_COMMENT_LEN);
        m->diskStart = PlZipLoad16(h + CDR_DISK_START);
        m->intAttr = PlZipLoad16(h + CDR_INT_ATTR);
        m->extAttr = PlZipLoad32(h + CDR_EXT_ATTR);
        m->localOffset = PlZipLoad32(h + CDR_LOCAL_OFFSET);
        const uint32_t varLen = (uint32_t)m->nameLen + m->extraLen + m->commentLen;
        // The three lengths sum to at most 196605, so varLen cannot overflow, and the header test
        // above keeps the right side from wrapping. Passing this also keeps pos within dirSize for
        // the next round.
        if (varLen > dirSize - pos - PL_ZIP_CDR_HEADER) {
            PlDebugPrintf(64, "CDR file header lengths pass the directory's end in PlZLibReadCDR() [%i]\n", (int)i);
            PlFree(dir);
            return -1;
        }
        const uint8_t *v = h + PL_ZIP_CDR_HEADER;
        m->name = (char *)text;
        // Only ASCII letters are folded, exactly as PlZLibOpen folds the requested name; the two
        // must stay alike or lookups miss.
        for (uint32_t k = 0; k < m->nameLen; k++) {
            char c = (char)v[k];
            text[k] = (uint8_t)((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
        }
        text[m->nameLen] = 0;
        text += m->nameLen + 1;
        v += m->nameLen;
        m->extra = text;
        memcpy(text, v, m->extraLen);
        text += m->extraLen;
        v += m->extraLen;
        m->comment = (char *)text;
        memcpy(text, v, m->commentLen);
        text[m->commentLen] = 0;
        text += m->commentLen + 1;
        st->members[i] = m;
        pos += PL_ZIP_CDR_HEADER + varLen;
    }
    PlFree(dir);
    return 0;
}

static int PlZLibReadFileTable(PlZLibState *st)
{
    if (PlZLibReadECDR(st) != 0) {
        PlDebugPrintf(64, "Problem reading ECDR in PlZLibReadFileTable()!\n");
        return -1;
    }
    if (PlZLibReadCDR(st) != 0) {
        PlDebugPrintf(64, "Problem reading CDR in PlZLibReadFileTable()!\n");
        return -1;
    }
    return 0;
}

// Also frees a reader whose tables were only partly built, as PlZLibCreate does on failure.
static void PlZLibFree(PlZLibState *st)
{
    for (PlZipFcb &f : s_plZipFcbs)
        if (f.archive == st)
            f = PlZipFcb{};  // a block left open must not reach the freed records
    if (st->fd >= 0)
        PlFileClose(st->fd);
    PlFree(st->comment);
    PlFree(st->block);
    PlFree(st->members);
    PlFree(st);
}

// The returned reader keeps its file open until PlZLibDestroy. A null archive takes the same path
// as a file that cannot be opened.
PlZLibState *PlZLibCreate(PlArchive *archive)
{
    int fd = archive ? PlFileOpen(archive->name, PL_OPEN_READ) : -1;
    int32_t length = fd >= 0 ? PlFileLength(fd) : -1;
    if (fd < 0 || length < 0) {
        PlDebugPrintf(64, "Problem finding archive file in PlZLibCreate()!\n");
        if (fd >= 0)
            PlFileClose(fd);
        return nullptr;
    }
    PlZLibState *st = (PlZLibState *)PlMalloc(sizeof(PlZLibState));
    if (!st) {
        PlFileClose(fd);
        return nullptr;
    }
    // Zeroing leaves comment, block and members null until they are allocated, so PlZLibFree never
    // meets a stray pointer after an early failure.
    memset(st, 0, sizeof *st);
    st->fd = fd;
    st->fileSize = (uint32_t)length;
    snprintf(st->path, sizeof st->path, "%s", archive->name);
    if (PlZLibReadFileTable(st) != 0) {
        PlDebugPrintf(64, "Problem reading file table in PlZLibCreate()!\n");
        PlZLibFree(st);
        return nullptr;
    }
    return st;
}

int PlZLibDestroy(PlZLibState *state)
{
    if (!state) {
        PlDebugPrintf(64, "Invalid archive file (library) referenced in PlZLibDestroy()!\n");
        return -1;
    }
    PlZLibFree(state);
    return 0;
}

// Opening the same member twice gives two independent blocks. No file access happens here; a
// damaged local header shows up in PlZLibReadAll.
int PlZLibOpen(PlZLibState *state, const char *name)
{
    if (!state || !state->members) {
        PlDebugPrintf(64, "Invalid archive file (library) referenced in PlZLibOpen()!\n");
        return -1;
    }
    if (!name || !name[0]) {
        PlDebugPrintf(64, "Invalid file name referenced in PlZLibOpen()!\n");
        return -1;
    }
    std::string upper(name);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    PlZipMember *member = nullptr;
    // Linear search in directory order, so the first of several equal names wins.
    for (uint32_t i = 0; i < state->totalEntries && !member; i++)
        if (upper == state->members[i]->name)
            member = state->members[i];
    if (!member) {
        PlDebugPrintf(64, "File not found error in PlZLibOpen()\n");
        return -1;
    }
    for (int i = 0; i < PL_ZIP_FCBS; i++) {
        PlZipFcb &f = s_plZipFcbs[i];
        if (f.archive)
            continue;
        // A non-null archive is what marks the block as taken.
        f.archive = state;
        f.member = member;
        f.size = member->uncompSize;
        f.crc32 = member->crc32;
        f.position = 0;
        f.spare = 0;
        return i;
    }
    PlDebugPrintf(64, "Lack of available FCB in PlZLibOpen()\n");
    return PL_ERR_NOSLOT;
}

// Closing a block that is already free also returns 0; only an index outside the table is refused.
int PlZLibClose(int block)
{
    if (block < 0 || block >= PL_ZIP_FCBS)
        return PL_ERR_BADHANDLE;
    s_plZipFcbs[block] = PlZipFcb{};
    return 0;
}

int32_t PlZLibSize(int block)
{
    if (block < 0 || block >= PL_ZIP_FCBS || !s_plZipFcbs[block].archive)
        return PL_ERR_BADHANDLE;
    uint32_t size = s_plZipFcbs[block].size;
    // A size beyond INT32_MAX cannot be returned as a positive result, so it becomes -1.
    // PlZLibReadAll refuses such members too.
    return size > INT32_MAX ? -1 : (int32_t)size;
}

// The directory gives only the local header's position. The data starts behind that header's own
// name and extra field, whose lengths can differ from the directory's, so they are read here.
static int PlZLibGetDataOffset(PlZLibState *st, PlZipMember *m)
{
    uint8_t sig[4], lh[LFH_FIELDS];
    int32_t got = PlZipSeek(st, m->localOffset) ? PlFileRead(st->fd, sig, sizeof sig) : -1;
    if (got != (int32_t)sizeof sig) {
        PlDebugPrintf(64, "Problem reading a local file header signature in PlZLibGetDataOffset()\n");
        PlDebugPrintf(64, "--> bytesRead = %i\n", (int)got);
        return -1;
    }
    got = PlFileRead(st->fd, lh, sizeof lh);
    if (got != (int32_t)sizeof lh) {
        PlDebugPrintf(64, "Problem reading a local file header in PlZLibGetDataOffset()\n");
        PlDebugPrintf(64, "--> bytesRead = %i\n", (int)got);
        return -1;
    }
    // A mismatch is only logged; reading goes on with the directory's size.
    if (PlZipLoad32(lh + LFH_COMP_SIZE) != m->compSize)
        PlDebugPrintf(64, "-->DATA mismatch in PlZLibGetDataOffset()\n");
    // With a local offset of 1000, a 12-byte name and no extra field the data starts at 1000 + 30
    // + 12 = 1042. The sum is 64-bit, so a huge offset fails the next test instead of wrapping.
    const uint64_t data = (uint64_t)m->localOffset + PL_ZIP_LOCAL_HEADER + PlZipLoad16(lh + LFH_NAME_LEN) +
                          PlZipLoad16(lh + LFH_EXTRA_LEN);
    if (data > st->fileSize) {
        PlDebugPrintf(64, "Member %s lies past the end of archive %s in PlZLibGetDataOffset()\n", m->name, st->path);
        return -1;
    }
    m->dataOffset = (uint32_t)data;
    return 0;
}

// Relies on PlZLibReadAll having resolved dataOffset and checked that uncompSize bytes from there
// lie inside the file.
static int32_t PlZLibStored(PlZLibState *st, PlZipMember *m, uint8_t *out)
{
    if (!PlZipSeek(st, m->dataOffset)) {
        PlDebugPrintf(64, "Problem seeking a location to read data in PlZLibStored()\n");
        return -1;
    }
    if (PlFileRead(st->fd, out, (int32_t)m->uncompSize) != (int32_t)m->uncompSize) {
        PlDebugPrintf(64, "Problem reading uncompressed file %s from archive %s in PlZLibStored()\n", m->name, st->path);
        return PL_ERR_SHORTREAD;
    }
    return 0;
}

// Feeds the compressed data to zlib in chunks while the output goes straight into the caller's
// buffer. Succeeds only if the stream ends after exactly uncompSize bytes.
static int32_t PlZLibInflate(PlZLibState *st, PlZipMember *m, uint8_t *out)
{
    if (!PlZipSeek(st, m->dataOffset)) {
        PlDebugPrintf(64, "Problem seeking a location to read data in PlZLibInflate() [%i]\n", (int)m->dataOffset);
        return -1;
    }
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    int ret = inflateInit2(&zs, -MAX_WBITS);  // raw DEFLATE, no zlib header
    if (ret != Z_OK) {
        PlDebugPrintf(64, "Problem inflating a compressed block in PlZLibInflate() [%i]\n", ret);
        return -1;
    }
    uint8_t in[PL_ZIP_INPUT_CHUNK];
    uint32_t remaining = m->compSize;
    zs.next_out = out;
    zs.avail_out = m->uncompSize;  // the caller's buffer holds exactly this many bytes
    int32_t result = -1;
    for (;;) {
        // Refills only once zlib has used up the previous chunk, since unread input still lies in
        // the buffer. A compSize of 70000 is read as 32767, 32767 and 4466 bytes.
        if (zs.avail_in == 0 && remaining > 0) {
            const uint32_t chunk = remaining < PL_ZIP_INPUT_CHUNK ? remaining : PL_ZIP_INPUT_CHUNK;
            if (PlFileRead(st->fd, in, (int32_t)chunk) != (int32_t)chunk) {
                PlDebugPrintf(64, "Problem reading uncompressed file %s from archive %s in NEXTBYTE\n", m->name,
                              st->path);
                break;
            }
            remaining -= chunk;
            zs.next_in = in;
            zs.avail_in = chunk;
        }
        ret = inflate(&zs, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            if (zs.total_out != m->uncompSize)
                PlDebugPrintf(64, "Inflated %s to %i bytes, not %i, in PlZLibInflate()\n", m->name,
                              (int)zs.total_out, (int)m->uncompSize);
            else
                result = 0;
            break;
        }
        if (ret == Z_OK)
            continue;
        // zlib returns Z_BUF_ERROR when it can make no progress. With the output full and no
        // stream end, the data holds more than the directory stated.
        if (ret == Z_BUF_ERROR && zs.avail_out == 0) {
            PlDebugPrintf(64, "Inflated data of %s passes its stated size in PlZLibInflate()\n", m->name);
            break;
        }
        if (ret == Z_BUF_ERROR && zs.avail_in == 0 && remaining == 0) {
            PlDebugPrintf(64, "Problem inflating a compressed block in PlZLibInflate() [%i]\n", ret);
            break;  // the stream ends before its final block
        }
        // Input ran out but compressed bytes remain, so the top of the loop reads the next chunk.
        if (ret == Z_BUF_ERROR)
            continue;
        PlDebugPrintf(64, "Problem inflating a compressed block in PlZLibInflate() [%i]\n", ret);
        break;
    }
    // Every break leads here, so zlib's own state is released on failure as well as success.
    inflateEnd(&zs);
    return result;
}

// The buffer must hold the size PlZLibSize reports. The block is not changed, so the member can be
// read again; an empty member returns 0, which is not a failure.
int32_t PlZLibReadAll(int block, void *buffer)
{
    if (block < 0 || block >= PL_ZIP_FCBS || !s_plZipFcbs[block].archive || !buffer)
        return -1;
    PlZLibState *st = s_plZipFcbs[block].archive;
    PlZipMember *m = s_plZipFcbs[block].member;
    // A resolved offset is at least 30, the fixed local header, so a value below 26 means it is
    // still the initial 0. The result is kept in the member record and serves later reads and
    // other blocks on it.
    if (m->dataOffset < 26 && PlZLibGetDataOffset(st, m) != 0)
        return -1;
    // The bytes the member occupies in the file: for method 0 that is the uncompressed size, which
    // PlZLibStored reads.
    const uint32_t stored = m->method == 0 ? m->uncompSize : m->compSize;
    if (m->uncompSize > INT32_MAX || (uint64_t)m->dataOffset + stored > st->fileSize) {
        PlDebugPrintf(64, "Member %s lies past the end of archive %s in PlZLibReadAll()\n", m->name, st->path);
        return -1;
    }
    int32_t r;
    if (m->method == 0) {
        r = PlZLibStored(st, m, (uint8_t *)buffer);
    } else if (m->method == 8) {
        r = PlZLibInflate(st, m, (uint8_t *)buffer);
    } else {
        PlDebugPrintf(64, "--> Unrecognized compression method encountered in PlZLibReadAll() [%i].\n", (int)m->method);
        return -1;
    }
    return r < 0 ? r : (int32_t)m->uncompSize;
}

// Drops every binding without closing files or freeing readers, so indices handed out earlier
// become invalid.
void PlZLibFcbReset(void)
{
    for (PlZipFcb &f : s_plZipFcbs)
        f = PlZipFcb{};
}
