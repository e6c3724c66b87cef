// Software texture records: the table of the software set's texture records by library and
// texture id. Owns the table (not the records).
#include "gfx/softtex.h"

#include "gfx/texslot.h"

enum : int { SOFTTEX_PER_LIB = 1024 };
static SoftwareTextureRecord *s_records[TEX_LIB_COUNT][SOFTTEX_PER_LIB];

SoftwareTextureRecord *SoftwareTextureRecordOf(int library, int texture)
{
    if (library < 0 || library >= TEX_LIB_COUNT || texture < 0 || texture >= SOFTTEX_PER_LIB) return nullptr;
    return s_records[library][texture];
}

void SoftwareTextureRecordSet(int library, int texture, SoftwareTextureRecord *record)
{
    if (library < 0 || library >= TEX_LIB_COUNT || texture < 0 || texture >= SOFTTEX_PER_LIB) return;
    s_records[library][texture] = record;
}
