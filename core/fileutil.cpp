// File wrappers, whole-file loaders and the safe writer over the platform file layer. No state
// of its own; the platform calls and the log are safe from both threads.
#include "core/fileutil.h"

#include <cstring>
#include <string>

#include "core/debuglog.h"
#include "core/memory.h"
#include "core/smallhelpers.h"
#include "platform/plfile.h"

int FileOpenRead(const char *name) { return PlFileOpen(name, PL_OPEN_READ); }
int FileOpenWrite(const char *name) { return PlFileOpen(name, PL_OPEN_WRITE); }
int32_t FileRead(int fd, void *buffer, int32_t count) { return PlFileRead(fd, buffer, count); }
int32_t FileWrite(int fd, const void *buffer, int32_t count) { return PlFileWrite(fd, buffer, count); }
int FileClose(int fd)
{
    PlFileClose(fd);
    return 0;
}
int32_t FileLength(int fd) { return PlFileLength(fd); }
int32_t FileSeek(int fd, int32_t position) { return PlFileSeek(fd, position); }
int32_t FileSeekCur(int fd, int32_t offset) { return PlFileSeekCur(fd, offset); }
int32_t FileSeekEnd(int fd, int32_t offset) { return PlFileSeekEnd(fd, offset); }
int FileDelete(const char *name) { return PlFileDelete(name); }
int FileRename(const char *oldName, const char *newName) { return PlFileRename(oldName, newName); }

static const char *NameText(const char *name) { return name ? name : ""; }

static void LogReadError(const char *name) { DebugMsgStr(0, 0, "FILE READ ERROR:", NameText(name)); }
static void LogNoMemory(const char *name)
{
    DebugMsgStr(0, 0, "ERROR: INSUFFICIENT MEMORY FOR:", NameText(name));
}

int32_t FileLoadAllocBlock(const char *name, void **buffer, int32_t *size, int report)
{
    if (!buffer)
        return 0;  // nowhere to keep a block
    int fd = FileOpenRead(name);
    int32_t len = fd >= 0 ? FileLength(fd) : -1;
    if (len < 0) {  // missing, or a length that cannot be read
        if (fd >= 0)
            FileClose(fd);
        if (report == 1)
            LogReadError(name);
        return 0;
    }
    const int32_t kPad = 16;
    void *block = len <= INT32_MAX - kPad ? MemAlloc((size_t)len + kPad) : nullptr;
    *buffer = block;
    int32_t got = 0;
    if (!block) {
        LogNoMemory(name);
    } else {
        const int32_t total = len + kPad;
        got = FileRead(fd, block, len);
        if (got < 0)
            got = 0;
        if (size)
            *size = total;
        // The 16 bytes behind the contents are zero; so is anything a short read left unset.
        memset(static_cast<char *>(block) + got, 0, (size_t)(total - got));
    }
    FileClose(fd);
    return got;
}

static int32_t LoadInto(const char *name, void *buffer, int32_t maximum, int report, int32_t offset)
{
    int fd = FileOpenRead(name);
    int32_t len = fd >= 0 ? FileLength(fd) : -1;
    if (len < 0) {
        if (fd >= 0)
            FileClose(fd);
        if (report)
            LogReadError(name);
        return 0;
    }
    int32_t got = 0;
    if (len > maximum) {
        LogNoMemory(name);
    } else if (FileSeek(fd, offset) >= 0) {
        got = FileRead(fd, buffer, len);  // from an offset the read stops at the end
        if (got < 0)
            got = 0;
    }
    FileClose(fd);
    return got;
}

int32_t FileLoadInto(const char *name, void *buffer, int32_t maximum, int report)
{
    return LoadInto(name, buffer, maximum, report, 0);
}

int32_t FileLoadIntoAt(const char *name, void *buffer, int32_t maximum, int report, int32_t offset)
{
    return LoadInto(name, buffer, maximum, report, offset);
}

int32_t FileLoadOrAllocBlock(const char *name, void **buffer, int32_t size, int32_t offset)
{
    if (!buffer)
        return 0;
    int fd = FileOpenRead(name);
    if (fd < 0) {
        if (size == 0)
            *buffer = nullptr;
        return 0;
    }
    if (size == 0) {
        int32_t len = FileLength(fd);
        if (len < 0) {
            *buffer = nullptr;
            FileClose(fd);
            return 0;
        }
        size = (int32_t)RoundAllocSize((uint32_t)len);  // a length below 2^31 rounds below it
        *buffer = MemAlloc((size_t)size);
        if (!*buffer) {
            FileClose(fd);
            return 0;
        }
    }
    int32_t got = 0;
    if (FileSeek(fd, offset) >= 0) {
        got = FileRead(fd, *buffer, size);
        if (got < 0)
            got = 0;
    }
    FileClose(fd);
    return got;
}

int FileSave(const char *name, const void *buffer, int32_t count)
{
    // The new contents go to a temporary file beside the old one, which is replaced only once
    // every byte is written and closed.
    // A read-only file stays, as its attribute asks: replacing it by rename would not.
    bool ok = name && name[0] && count >= 0 && !PlFileIsReadOnly(name);
    std::string temp = std::string(NameText(name)) + ".tmp";
    if (ok) {
        int fd = PlFileOpen(temp.c_str(), PL_OPEN_WRITE);
        ok = fd >= 0;
        if (ok) {
            ok = PlFileWrite(fd, buffer, count) == count;
            ok = PlFileClose(fd) == 0 && ok;
            if (ok)
                ok = PlFileReplace(temp.c_str(), name) == 0;
            if (!ok)
                PlFileDelete(temp.c_str());
        }
    }
    if (!ok) {
        SimLog(0x40, "FILE WRITE ERROR (check attribs): %s\n", NameText(name));
        return 1;
    }
    return 0;
}
