// The core's file helpers over the platform file layer: the open, read, write, seek and close
// wrappers, the whole-file loaders with their messages, and FileSave, which writes through a
// temporary file so a failed write never loses the old file. Safe from the loader thread.
#pragma once
#include <cstdint>

// Wrappers: what the platform layer returns (a descriptor, a count or a position; -1 on
// failure). Names go through the platform's path resolver.
int FileOpenRead(const char *name);   // read, binary
int FileOpenWrite(const char *name);  // created or truncated
int32_t FileRead(int fd, void *buffer, int32_t count);
int32_t FileWrite(int fd, const void *buffer, int32_t count);
int FileClose(int fd);  // always 0
int32_t FileLength(int fd);
int32_t FileSeek(int fd, int32_t position);   // from the start
int32_t FileSeekCur(int fd, int32_t offset);  // from the current position
int32_t FileSeekEnd(int fd, int32_t offset);  // from the end
int FileDelete(const char *name);
int FileRename(const char *oldName, const char *newName);

// Reads the whole file into a new MemAlloc block of its length + 16 bytes, the last 16 zero,
// and stores the block in *buffer (null when no memory was left; left as it was when the
// file cannot be opened). *size (when given) receives the length + 16. Returns the bytes
// read, 0 on failure; report 1 logs a missing file.
int32_t FileLoadAllocBlock(const char *name, void **buffer, int32_t *size, int report);
// Reads the whole file into buffer when its length is not above maximum. Bytes read or 0;
// report non-zero logs a missing file.
int32_t FileLoadInto(const char *name, void *buffer, int32_t maximum, int report);
// As FileLoadInto, reading from offset on; the maximum is compared with the whole length.
int32_t FileLoadIntoAt(const char *name, void *buffer, int32_t maximum, int report, int32_t offset);
// Reads size bytes from offset into *buffer. With size 0 it first allocates a MemAlloc block
// of the file length (RoundAllocSize) into *buffer and reads that many; null is stored when
// the file cannot be opened then. Bytes read, 0 on failure.
int32_t FileLoadOrAllocBlock(const char *name, void **buffer, int32_t size, int32_t offset);
// Writes count bytes as the file's new contents. 0, or 1 after "FILE WRITE ERROR (check
// attribs): %s\n" (category 64) when the file could not be written; the old file then stays
// as it was.
int FileSave(const char *name, const void *buffer, int32_t count);

// Typed forms of the loaders that store a block pointer.
template <typename T>
inline int32_t FileLoadAlloc(const char *name, T **buffer, int32_t *size, int report)
{
    void *p = *buffer;
    int32_t n = FileLoadAllocBlock(name, &p, size, report);
    *buffer = static_cast<T *>(p);
    return n;
}
template <typename T>
inline int32_t FileLoadOrAlloc(const char *name, T **buffer, int32_t size, int32_t offset)
{
    void *p = *buffer;
    int32_t n = FileLoadOrAllocBlock(name, &p, size, offset);
    *buffer = static_cast<T *>(p);
    return n;
}
