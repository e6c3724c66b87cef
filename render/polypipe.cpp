// The scene's polygon pipeline: the screen square of the 2D glow points and the render feature
// flags. No span state is kept yet.
#include "render/polypipe.h"

#include <algorithm>

#include "gfx/g2dpoly.h"
#include "gfx/g2dtext.h"
#include "gfx/viewparams.h"

namespace {

// The whole texture in the integer path's texture coordinates.
constexpr int64_t kTextureSpan = (int64_t)1 << 25;

}  // namespace

void ScreenSquareDraw(int cx, int cy, int halfSize, uint32_t colour, int32_t depth, int32_t invDepth)
{
    const ViewParams &p = g_viewParams;
    if (halfSize < 0) return;
    const int64_t x0 = (int64_t)cx - halfSize, x1 = (int64_t)cx + halfSize;
    const int64_t y0 = (int64_t)cy - halfSize, y1 = (int64_t)cy + halfSize;
    const int64_t left = std::max<int64_t>(x0, p.left), right = std::min<int64_t>(x1, p.right);
    const int64_t top = std::max<int64_t>(y0, p.top), bottom = std::min<int64_t>(y1, p.bottom);
    if (left >= right || top >= bottom) return;
    // The texture coordinates follow the cut: the square spans the texture once.
    const int64_t side = x1 - x0;
    auto along = [&](int64_t at, int64_t from) { return (int32_t)((at - from) * kTextureSpan / side); };
    // Without a colour of its own the square takes the 2D colour the caller has just set.
    const uint32_t c = colour ? colour : G2dTextState.colour2d;
    const int32_t shade = g_polyPipe.vertexShade;
    RasterVertexList *list = g_rasterLists.current;
    const int64_t xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; i++) {
        RasterVertex &r = list->v[i];
        r = RasterVertex{};
        r.sx = (int32_t)xs[i], r.sy = (int32_t)ys[i];
        r.z = depth, r.depth = depth, r.invDepth = invDepth;
        r.u = along(xs[i], x0), r.v = along(ys[i], y0);
        r.red = (int32_t)(c >> 24), r.green = (int32_t)((c >> 16) & 0xFF), r.blue = (int32_t)((c >> 8) & 0xFF);
        r.shade = shade;
        r.alpha = shade << 15;
    }
    list->count = 4;
    G2dPolyRasterDraw();
}

uint8_t RenderFeatureFlags[RENDER_FEATURES];
