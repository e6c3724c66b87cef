// Plain file layer and the path resolver: the one place that turns the system's file names
// ("simdata\ZR3X06.DAT") into OS paths, and the descriptor calls over it. Keeps no state, so
// the loader thread may use it beside the main thread.
#pragma once
#include <cstddef>
#include <cstdint>

// A file handle of the platform library: negative means failure. Bit 25 set: a ZIP member
// (low bits: control block 0..19); bit 26 set: a pack member (low bits: slot 0..9); neither:
// the descriptor of a plain file.
typedef int32_t PlFileHandle;
enum : int32_t {
    PL_HANDLE_ZIP = 0x2000000,
    PL_HANDLE_PACK = 0x4000000,
    PL_HANDLE_INDEX_MASK = 0xFFFFFF,
};

// Open modes of PlFileOpen.
enum : int {
    PL_OPEN_READ = 0,    // read, binary
    PL_OPEN_WRITE = 1,   // write; created when missing, truncated when present
    PL_OPEN_UPDATE = 2,  // write; created when missing, kept when present (writes start at 0)
};

// Size of a buffer that holds any resolved path.
enum : size_t { PL_PATH_MAX = 1024 };

// Resolves a name of the system into an OS path: '\' becomes '/', and every component,
// folders included, is matched case-insensitively against what exists (an exact match
// first, else the first case-insensitive match in sorted order). Components that do not exist
// are kept as given, so a file to be created gets the name it was asked for. 0, or -1 for a
// null name or an output too small.
int PlPathResolve(const char *name, char *out, size_t outSize);
// A name taken from a data file or a packet must stay inside its folder: 0 when it is
// relative and never climbs with "..", else -1 with an error line naming it.
int PlPathCheckOutside(const char *name);
// Resolves folder + name where the name comes from outside data (checked as above; the folder
// is the system's own and is put in front as given, e.g. the application folder). 0 or -1.
int PlPathResolveOutside(const char *folder, const char *name, char *out, size_t outSize);
// The file name with its extension, without drive and folder ('\', '/' and ':' split).
void PlPathFileName(char *out, size_t outSize, const char *path);

// Plain layer; names go through PlPathResolve. Results: 0, a descriptor, a count or a
// position on success, -1 on failure.
int PlFileOpen(const char *name, int mode);
int PlFileClose(int fd);
int32_t PlFileSeek(int fd, int32_t offset);     // from the start
int32_t PlFileSeekCur(int fd, int32_t offset);  // from the current position
int32_t PlFileSeekEnd(int fd, int32_t offset);  // from the end
// Bytes read: fewer than count only at the end of the file.
int32_t PlFileRead(int fd, void *buffer, int32_t count);
// Bytes written: all of them, or -1.
int32_t PlFileWrite(int fd, const void *buffer, int32_t count);
int32_t PlFileLength(int fd);
int PlFileDelete(const char *name);
// Moves the file; -1 when the move fails, also when the new name exists already.
int PlFileRename(const char *oldName, const char *newName);
// Moves a finished temporary file over `name` in one step, replacing it when present, so a
// write-back never leaves the old file lost or half written. 0 or -1.
int PlFileReplace(const char *tempName, const char *name);
// 1 when the file exists and is read-only (its owner write bit is clear, which also holds for
// the superuser, as the read-only attribute does), else 0. Writers that must not replace a
// read-only file ask first.
int PlFileIsReadOnly(const char *name);
// Reads a whole file into a new PlMalloc block (one byte longer and 0-terminated when
// terminate is 1). The block size; -4 when the file cannot be opened (*buffer = null), -3
// when no memory is left, -7 when the file delivered fewer bytes than its length (*buffer =
// null in both).
int32_t PlFileLoad(void **buffer, const char *name, int terminate);
