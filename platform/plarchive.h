// Archive layer: mounted archives (a plain folder, a ZIP file or a simple pack) whose members
// are opened read-only by name and read whole, and the simple pack reader with its 10 global
// member slots.
#pragma once
#include <cstdint>

#include "platform/plfile.h"

enum : uint32_t {
    PL_ARC_FOLDER = 0,
    PL_ARC_ZIP = 1,
    PL_ARC_PACK = 2,
};

// A mounted archive. Kind 0: prefix is put in front of every member name; kind 1: reader is
// the ZIP reader state; kind 2: reader is the pack record.
struct PlArchive {
    char name[260];
    uint32_t kind;
    void *reader;
    char prefix[284];
};

PlArchive *PlArchiveMount(const char *path, uint32_t kind);
int PlArchiveUnmount(PlArchive *archive);
// A null archive opens the plain file; kind 0 opens prefix + name with the mode; kinds 1 and 2
// take only mode 0. -1 when the member cannot be opened.
PlFileHandle PlArcFileOpen(PlArchive *archive, const char *name, int mode);
int PlArcFileClose(PlFileHandle handle);
int32_t PlArcFileSize(PlFileHandle handle);
int32_t PlArcFileReadAll(PlFileHandle handle, void *buffer);
// Loads a member whole into a new PlMalloc block (0-terminated, one byte longer, when
// terminate is non-zero): the block size, or a negative code (*buffer = null).
int32_t PlArcFileLoad(void **buffer, PlArchive *archive, const char *name, int terminate);
int32_t PlArcFileLoadHandle(PlFileHandle handle, void **buffer, int terminate);

// Simple pack file: a 128-byte header whose first word is the entry count, then 24-byte
// entries (name[16] upper case, absolute offset u32, size u32), members stored plain.
enum : uint32_t {
    PL_PACK_HEADER_SIZE = 128,
    PL_PACK_ENTRY_SIZE = 24,
    PL_PACK_ENTRY_NAME = 0,    // char[16], zero-terminated
    PL_PACK_ENTRY_OFFSET = 16, // u32
    PL_PACK_ENTRY_LENGTH = 20, // u32
    PL_PACK_SLOTS = 10,
};

struct PlPackEntry {
    char name[16];  // always terminated once read
    uint32_t offset;
    uint32_t size;
};

struct PlPack {
    uint32_t count;
    PlPackEntry *entries;
    int fd;  // open while the pack is mounted; every member is read through it
};

PlPack *PlPackOpen(const char *path);
int PlPackClose(PlPack *pack);
int PlPackFind(PlPack *pack, const char *name);
// Slot 0..9; a null pack opens the plain file instead. -4 not in the pack, -5 no free slot.
int PlPackFileOpen(PlPack *pack, const char *name, int mode);
// Bytes read (0 at the member's end); -6 bad slot, -7 when the file delivered fewer bytes.
int32_t PlPackFileRead(int slot, void *buffer, int32_t count);
int32_t PlPackFileSize(int slot);
int32_t PlPackFileReadAll(int slot, void *buffer);
int PlPackFileClose(int slot);
