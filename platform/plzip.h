// ZIP archive reader: members of ZIP files, stored or deflated, opened by name without regard
// to case and read whole; archive kind 1 of the file layer. Owns the 20 file control blocks.
#pragma once
#include <cstdint>

struct PlArchive;

enum : int { PL_ZIP_FCBS = 20 };

// A member as its central-directory header describes it.
struct PlZipMember {
    uint16_t versionMade, versionNeeded, flags, method, time, date;
    uint32_t crc32, compSize, uncompSize;
    uint16_t nameLen, extraLen, commentLen, diskStart, intAttr;
    uint32_t extAttr, localOffset;
    uint32_t dataOffset;  // 0 until the local header has been read
    char *name;           // upper case, zero-terminated
    uint8_t *extra;
    char *comment;        // zero-terminated
};

// Reader state of one mounted ZIP archive.
struct PlZLibState {
    int fd;
    char path[260];
    uint32_t fileSize;
    // The end-of-central-directory fields behind its signature.
    uint16_t diskNumber, diskWithDir, entriesOnDisk, totalEntries;
    uint32_t dirSize, dirOffset;
    uint16_t commentLen;
    char *comment;  // copy, zero-terminated; null when the comment lay outside the search window
    uint8_t *block; // the member records, their names, extras and comments
    PlZipMember **members;  // one per directory entry, in directory order
};

PlZLibState *PlZLibCreate(PlArchive *archive);
int PlZLibDestroy(PlZLibState *state);
// Index of the control block now bound to the member; -1 not found or bad input, -5 none free.
int PlZLibOpen(PlZLibState *state, const char *name);
int PlZLibClose(int block);
int32_t PlZLibSize(int block);
// Reads the whole member into buffer (its uncompressed size in bytes): that size, or negative.
int32_t PlZLibReadAll(int block, void *buffer);
// Clears the file control blocks; called once by PlStart.
void PlZLibFcbReset(void);
