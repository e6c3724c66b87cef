// Software texture records: for texture n of library m the 32-byte record of its pixels in
// the software set (row length, size, pixels), or none. The software set registers a record
// when it keeps a texture's pixels; the MFD pages draw into them on that driver.
#pragma once
#include <cstddef>
#include <cstdint>

struct SoftwareTextureRecord {
    int32_t rowLength;  // bytes from one row to the next
    int32_t size;       // width and height in pixels (square)
    int32_t reserved[3];
    int32_t pad;
    uint8_t *pixels;
};
static_assert(sizeof(SoftwareTextureRecord) == 32);

// The record of (library, texture), or null.
SoftwareTextureRecord *SoftwareTextureRecordOf(int library, int texture);
// Registers (or with null removes) the record of (library, texture); the caller keeps it.
void SoftwareTextureRecordSet(int library, int texture, SoftwareTextureRecord *record);
