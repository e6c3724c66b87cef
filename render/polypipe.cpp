// Storage of the integer path's polygon state. The pipeline that fills it is not built yet;
// the screen square draws nothing until it is.
#include "render/polypipe.h"

RasterVertexLists g_rasterLists = {{}, &g_rasterLists.lists[0]};
PolyPipelineState g_polyPipe;
PolyTextureTables g_polyTextures;
uint8_t PolyShadeByte;
int8_t ViewDepthShift;
int32_t ModelScaleWord;
uint32_t GlowDrawCount;

const PolyTexture *PolyTextureFind(uint32_t renderState) {
    if (renderState == 0) return nullptr;
    uint32_t n = renderState & ~POLY_RENDER_STATE_ALT;
    if (n >= (uint32_t)POLY_TEXTURE_SLOTS) return nullptr;
    const PolyTexture *t = (renderState & POLY_RENDER_STATE_ALT) ? &g_polyTextures.alt[n] : &g_polyTextures.main[n];
    return t->pixels && t->size > 0 ? t : nullptr;
}

void ScreenSquareDraw(int, int, int, uint32_t, int32_t, int32_t) {}
