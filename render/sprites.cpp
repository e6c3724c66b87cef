// Sprites, glow sprites, model lights and screen quads. Built: the texture library image
// lookup. Not built yet: nothing is drawn.
#include "render/sprites.h"

#include "gfx/imagelib.h"
#include "gfx/texslot.h"
#include "world/worldtexlists.h"

void ModelLightsDraw(const uint8_t *) {}

void ModelLightStringsDraw(const uint8_t *) {}

G2dBitmap *TexLibEntryPtr(int32_t entry, int32_t library)
{
    if (library < 0 || library >= TEX_LIB_COUNT) return nullptr;
    ImageLib *lib = WorldTexLibs[library];
    if (!lib || entry < 0 || entry >= lib->count || entry >= IMAGE_LIB_CAPACITY) return nullptr;
    return &lib->entries[entry];
}
