// Sprites, glow sprites, model lights and screen quads: the sprite quad builders in single and
// double precision, the glow entries that project a point for them, the model light and light
// string drawers, the screen sprites and screen quads, and the texture library image lookup.
// Main thread only; the quads are built in the shared working polygons.
#include "render/sprites.h"

#include <cstring>
#include <type_traits>

#include "core/simclock.h"
#include "core/vecmath.h"
#include "gfx/d3dscene.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/imagelib.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/texslot.h"
#include "gfx/viewparams.h"
#include "render/lighting.h"
#include "render/lines3d.h"
#include "render/modelface.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/polypipe.h"
#include "render/polysubmit.h"
#include "render/projection.h"
#include "render/workvert.h"
#include "world/worldtexlists.h"

namespace {

// The shade a glow gets when the drivers read raster vertices (1.0 in their 2^23 scale).
constexpr float kRasterShadeFull = 8388607.0f;
// A light's stored size is multiplied by this before the division by depth: size 4 at depth 100
// gives 4 x 50 / 100 = 2, plus 1, a half size of 3 pixels.
constexpr float kLightSizeScale = 50.0f;
constexpr int32_t kLightBias = 3, kGlowBias = 2;
constexpr float kNightLightLevel = 0.5f;
constexpr int32_t kTexCenteredMode = 9, kTexCenteredLibrary = 1;
constexpr int32_t kHalfSizeMax = 1 << 20;

// The bytes are joined low byte first, so a field can be read at an address of any alignment.
inline uint32_t Rd32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
// Stores low byte first, the order Rd32 reads, so a timer or flag written back into the model is
// read correctly next time.
inline void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
// The bits are copied rather than the pointer cast, which keeps clear of alignment and aliasing
// rules.
inline float RdF(const uint8_t *p)
{
    uint32_t u = Rd32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline void PutF(uint8_t *p, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(p, u);
}

// The sprite's screen rectangle after step 1 to 3 of the build: nothing when it lies outside.
struct SpriteRect {
    float left, right, top, bottom;
    float u0, u1, v0, v1;
};

// Builds the square around the centre, rejects it when it is outside the view or just touches an
// edge, and otherwise cuts it to the view. On false the rectangle is only partly processed and
// must not be drawn.
bool SpriteRectClip(int32_t cx, int32_t cy, int32_t halfSize, SpriteRect *r)
{
    // Widened to 64 bits so that centre plus or minus half size cannot overflow before the
    // conversion to float.
    int64_t half = halfSize, extent = halfSize;
    // Tiny sprites get a fixed lopsided square: a centre of 100 gives 98 to 101.
    if (half < 2) half = 2, extent = 1;
    const ViewParams &p = g_viewParams;
    r->left = (float)(cx - half), r->right = (float)(cx + extent);
    r->top = (float)(cy - half), r->bottom = (float)(cy + extent);
    r->u0 = r->v0 = 0.0f;
    r->u1 = r->v1 = 1.0f;
    if (r->left >= p.clipRight || r->right <= p.clipLeft) return false;
    if (r->top >= p.clipBottom || r->bottom <= p.clipTop) return false;
    const float across = 2.0f * (float)half, rest = 2.0f * (float)extent;
    // The texture coordinate is computed from the overhang before the edge is moved; the other way
    // round the overhang would be zero. With centre 5, half 10 and clipLeft 0, left is -5, so u0
    // becomes 5 / 20 = 0.25 and left becomes 0.
    if (r->left < p.clipLeft) r->u0 = (p.clipLeft - r->left) / across, r->left = p.clipLeft;
    if (r->right > p.clipRight) r->u1 = 1.0f - (r->right - p.clipRight) / rest, r->right = p.clipRight;
    if (r->top < p.clipTop) r->v0 = (p.clipTop - r->top) / across, r->top = p.clipTop;
    if (r->bottom > p.clipBottom) r->v1 = 1.0f - (r->bottom - p.clipBottom) / rest, r->bottom = p.clipBottom;
    return true;
}

// Vertices 0 to 3 of a working polygon (float or double) from the rectangle, at depth z, w.
// Unfogged; but the Glide driver takes the opacity of render mode 5 from the fog element (the
// Direct3D driver reads no fog in that mode), so a glow carries its shade there too, or it
// would not show under Glide.
template <typename V>
void QuadVertices(V *v, const SpriteRect &r, double z, double w, float shade, int32_t mode)
{
    // The corners run top left, top right, bottom right, bottom left; the position and texture
    // arrays must keep the same order or the image is twisted.
    const float xs[4] = {r.left, r.right, r.right, r.left}, ys[4] = {r.top, r.top, r.bottom, r.bottom};
    const float us[4] = {r.u0, r.u1, r.u1, r.u0}, vs[4] = {r.v0, r.v0, r.v1, r.v1};
    for (int i = 0; i < 4; i++) {
        auto *e = v[i].e;
        e[V3D_X] = xs[i], e[V3D_Y] = ys[i];
        using T = std::remove_reference_t<decltype(e[0])>;
        // All four corners share one depth, so the quad stays parallel to the screen. The cast
        // lets the same code fill float and double polygons.
        e[V3D_Z] = (T)z, e[V3D_W] = (T)w;
        e[V3D_U] = us[i], e[V3D_V] = vs[i];
        e[V3D_SHADE] = shade;
        e[V3D_FOG] = mode == SPRITE_MODE_GLOW ? shade : 0.0f;
    }
}

// Step 5: the texture and mode, and the colour: in mode 5 the current colour and the colour
// pointer; in the other modes the vertex colours.
template <typename V>
void QuadState(V *v, int32_t mode, int32_t texture, int32_t library, const float colour[4])
{
    PolyDrawState &d = g_polyDraw;
    d.textureLibrary = library;
    d.textureNumberPlusOne = texture;
    d.renderMode = mode;
    if (mode == SPRITE_MODE_GLOW) {
        std::memcpy(g_polyRender.colour, colour, sizeof g_polyRender.colour);
        // This keeps the caller's pointer, not a copy, so the colour array must stay alive for as
        // long as flatColour is read.
        d.flatColour = colour;
    } else {
        // Three components go into the vertices; the fourth is not used outside the glow mode.
        for (int i = 0; i < 4; i++)
            for (int k = 0; k < 3; k++) v[i].e[V3D_R + k] = colour[k];
    }
}

// Half size of a glow at camera depth z (positive once projected): its size is a size at that
// depth. Far beyond any view it stops growing, so the extents stay in range.
int32_t GlowHalfSize(float size, double z)
{
    // A size of 200 at depth 50 gives 4, plus 1, so 5 pixels. The limit is tested on the double,
    // before the conversion, because a tiny depth can give a quotient too large for an integer.
    const double h = (double)size / z;
    return (h < (double)kHalfSizeMax ? FloatToInt(h) : kHalfSizeMax) + 1;
}

// Steps after the projection common to the glow entries.
void GlowAtScreen(const float camera[4], const int32_t screen[2], int32_t mode, int32_t texture, int32_t library,
                  float size, const float colour[4], float shade, int32_t bias)
{
    if (!RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX]) shade = kRasterShadeFull;
    g_driverVect.DepthBias(bias);
    SpriteQuadBuild(camera, screen[0], screen[1], mode, texture, library, colour, shade,
                    GlowHalfSize(size, camera[2]));
    g_driverVect.DepthBias(0);
}

// A texture number of a library whose image table holds its image.
bool TextureLoaded(int32_t library, int32_t texture)
{
    // Texture numbers start at 1 and table entries at 0, so texture 33 is entry 32. Number 0
    // becomes entry -1, which the lookup refuses. An entry can exist without pixels, hence the
    // second test.
    const G2dBitmap *b = TexLibEntryPtr(texture - 1, library);
    return b && b->pixels;
}

// Around a screen sprite: the glow-sprite mode flag cleared and the drivers reading the quad
// directly.
struct ScreenSpriteScope {
    // The initialiser runs before the constructor body, so this holds the caller's setting and not
    // the 1 written below.
    uint8_t direct = RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX];
    ScreenSpriteScope()
    {
        // With the flag clear SpriteQuadBuild draws at once instead of queueing. The destructor
        // does not set it again.
        GlowSpriteFlags &= ~(uint32_t)GLOW_SPRITE_MODE;
        RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = 1;
    }
    ~ScreenSpriteScope() { RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = direct; }
    // A copy would restore the saved setting a second time, possibly after someone else changed
    // it.
    ScreenSpriteScope(const ScreenSpriteScope &) = delete;
    ScreenSpriteScope &operator=(const ScreenSpriteScope &) = delete;
};
// SpriteQuadBuild reads just z and w from its camera point, so x and y are fillers.
constexpr float kScreenPoint[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// The 64-bit argument takes both an unsigned record field and a signed loop counter without
// wrapping, so a bad number yields null instead of a wrong vertex.
const CamVertex *CamVertexOf(int64_t number)
{
    return number >= 0 && number < CAM_VERTEX_CAPACITY ? &g_camVertices[number] : nullptr;
}

}  // namespace

void SpriteQuadBuild(const float camera[4], int32_t cx, int32_t cy, int32_t mode, int32_t texture, int32_t library,
                     const float colour[4], float shade, int32_t half)
{
    SpriteRect r;
    // Leaving here, before any shared state is touched, means a sprite outside the view changes
    // nothing.
    if (!SpriteRectClip(cx, cy, half, &r)) return;
    WorkPoly &wp = g_workPoly;
    QuadVertices(wp.v, r, camera[2], camera[3], shade, mode);
    wp.count = 4;
    QuadState(wp.v, mode, texture, library, colour);
    // Raised around both the queued and the direct path and lowered at the end, so polygons that
    // follow are not treated as translucent.
    ScenePolyState.translucentQueue = 1;
    // The viewed object drawn from inside is drawn after the frame's last flush.
    if ((GlowSpriteFlags & GLOW_SPRITE_MODE) && !g_faceDraw.worldFixed) {
        PolyQueueAdd(&wp);
        g_polyDraw.textureNumberPlusOne = 0;
    } else {
        g_polyDraw.floatPolygon = &wp;
        g_driverVect.DrawPolygon();
    }
    ScenePolyState.translucentQueue = 0;
    // Cleared so that no later draw picks up the shared working polygon, which the next sprite
    // overwrites.
    g_polyDraw.floatPolygon = nullptr;
}

void SpriteQuadBuildD(const double camera[4], int32_t cx, int32_t cy, int32_t mode, int32_t texture, int32_t library,
                      const float colour[4], float shade, int32_t half)
{
    SpriteRect r;
    if (!SpriteRectClip(cx, cy, half, &r)) return;
    ScenePolyState.translucentQueue = 1;
    // Direct3D takes the quad from doublePolygon through its own routine; the other drivers get
    // the float polygon and DrawPolygon. In both cases the pointer is cleared straight after the
    // draw.
    if (g_driverSwitch.currentDriver == DRIVER_D3D) {
        WorkPolyD &wp = g_workPolyD;
        QuadVertices(wp.v, r, camera[2], camera[3], shade, mode);
        wp.count = 4;
        QuadState(wp.v, mode, texture, library, colour);
        g_polyDraw.doublePolygon = &wp;
        D3dSelectPolyTexture();
        g_polyDraw.doublePolygon = nullptr;
    } else {
        // Projected, the quad's screen points and depth fit single precision.
        WorkPoly &wp = g_workPoly;
        QuadVertices(wp.v, r, camera[2], camera[3], shade, mode);
        wp.count = 4;
        QuadState(wp.v, mode, texture, library, colour);
        g_polyDraw.floatPolygon = &wp;
        g_driverVect.DrawPolygon();
        g_polyDraw.floatPolygon = nullptr;
    }
    ScenePolyState.translucentQueue = 0;
}

void GlowSpriteDraw(const float point[3], int32_t mode, int32_t texture, int32_t library, float size,
                    const float colour[4], float shade, int32_t bias)
{
    float c[4];
    VecMulMat3(point, &g_viewParams.viewMatrixF, c);
    // Scaling all components alike keeps x / z and y / z, so the glow stays on its screen point
    // and just comes nearer: x 10, z 100 becomes 9.8 and 98.
    if (bias > 0)
        for (float &v : c) v *= 0.98f;
    int32_t screen[2];
    // A nonzero result means the point has no usable screen position; leaving here also keeps the
    // depth bias untouched and protects the division by depth in GlowHalfSize.
    if (ProjectPoint(c, screen) != 0) return;
    GlowAtScreen(c, screen, mode, texture, library, size, colour, shade, bias);
}

void GlowSpriteDrawD(const double point[3], int32_t mode, int32_t texture, int32_t library, float size,
                     const float colour[4], float shade, int32_t bias)
{
    double c[4];
    VecMulMat3D(point, &g_viewParams.viewMatrixF, c);
    if (bias > 0)
        for (double &v : c) v *= 0.98;
    int32_t screen[2];
    if (ProjectPointD(c, screen) != 0) return;
    // These steps repeat GlowAtScreen, which takes a float camera point and ends in the float quad
    // builder, so it cannot serve the double path.
    if (!RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX]) shade = kRasterShadeFull;
    g_driverVect.DepthBias(bias);
    SpriteQuadBuildD(c, screen[0], screen[1], mode, texture, library, colour, shade, GlowHalfSize(size, c[2]));
    g_driverVect.DepthBias(0);
}

void GlowSpriteDrawCam(const float camera[4], int32_t mode, int32_t texture, int32_t library, float size,
                       const float colour[4], float shade, int32_t bias)
{
    int32_t screen[2];
    if (ProjectPoint(camera, screen) != 0) return;
    GlowAtScreen(camera, screen, mode, texture, library, size, colour, shade, bias);
}

int ModelLightsDraw(const uint8_t *lights)
{
    // A level of exactly 0.5 still counts as night.
    if (!lights || LightLevel > kNightLightLevel) return 0;
    DriverVect &d = g_driverVect;
    d.DepthBias(kLightBias);
    d.DepthMaskOff();
    GlowSpriteFlags |= GLOW_SPRITE_MODE;
    // The list has no count: a negative vertex field ends it, so every list needs that closing
    // record.
    for (const uint8_t *r = lights; (int32_t)Rd32(r + MODEL_LIGHT_VERTEX) >= 0; r += MODEL_LIGHT_RECORD_BYTES) {
        // The field holds the vertex number shifted left, so it is shifted back to get an index.
        const CamVertex *cv = CamVertexOf(Rd32(r + MODEL_LIGHT_VERTEX) >> MODEL_VERTEX_SHIFT);
        // Written as a negated comparison so that a NaN depth is skipped too. A bad vertex drops
        // this light, not the rest of the list.
        if (!cv || !(cv->z > 0.0f)) continue;
        float colour[4];
        for (int k = 0; k < 4; k++) colour[k] = RdF(r + MODEL_LIGHT_COLOUR + 4 * k);
        const float camera[4] = {cv->x, cv->y, cv->z, cv->w};
        const int32_t size = (int32_t)Rd32(r + MODEL_LIGHT_SIZE);
        if (size > 0) {
            GlowSpriteDrawCam(camera, SPRITE_MODE_GLOW, SPRITE_GLOW_TEXTURE, SPRITE_GLOW_LIBRARY,
                              (float)size * kLightSizeScale, colour, 1.0f, kGlowBias);
        } else {
            // PointSubmit3d is handed just the colour; the position goes through vertex 0 of the
            // shared working polygon, which must be filled first.
            float *e = g_workPoly.v[0].e;
            e[V3D_X] = cv->x, e[V3D_Y] = cv->y, e[V3D_Z] = cv->z, e[V3D_W] = cv->w;
            PointSubmit3d(colour);
        }
    }
    d.DepthMaskOn();
    d.DepthBias(0);
    return 0;
}

void ModelLightStringsDraw(const uint8_t *strings)
{
    if (!strings) return;
    // The records' current size and shade are written back into the loaded model.
    uint8_t *r = const_cast<uint8_t *>(strings);
    // A kind of -1 ends the list. Records of other kinds are stepped over, which works because all
    // have the same length.
    for (; (int32_t)Rd32(r + MODEL_STRING_KIND) != -1; r += MODEL_LIGHT_STRING_BYTES)
        if (Rd32(r + MODEL_STRING_KIND) == MODEL_STRING_KIND_LIGHTS) ModelLightStringDraw(r);
}

void ModelLightStringDraw(uint8_t *s)
{
    if (!s || LightLevel > kNightLightLevel) return;
    DriverVect &d = g_driverVect;
    d.FogOff();
    d.DepthMaskOff();
    // Without a current model there is no timer to step, and the string is drawn with the size and
    // shade last stored in its record.
    if (uint8_t *model = g_modelDraw.model) {
        // Timer field 0 selects timer A, any other value timer B. Strings on the same timer share
        // its lit bit and so blink together; the first one drawn after the deadline re-arms it
        // with its own times, and the others then find it already moved on.
        const bool timerA = Rd32(s + MODEL_STRING_TIMER) == 0;
        const uint32_t bit = timerA ? MODEL_FLAG_TIMER_A_LIT : MODEL_FLAG_TIMER_B_LIT;
        uint8_t *deadline = model + (timerA ? MODEL_HDR_TIMER_A : MODEL_HDR_TIMER_B);
        uint32_t flags = Rd32(model + MODEL_HDR_FLAGS);
        const uint32_t now = (uint32_t)SimClock.simTimeMs;
        // The signed difference survives the wrap of the millisecond counter: now 5 and deadline
        // 0xFFFFFFFB differ by 10, so the timer has expired.
        if ((int32_t)(now - Rd32(deadline)) > 0) {
            const uint32_t dark = Rd32(s + MODEL_STRING_DARK_MS);
            if (dark != 0) {
                // The duration is chosen from the bit before it is flipped: a lit string is about
                // to go dark and gets its dark time. With 100 ms lit and 900 ms dark, a lit phase
                // ending at 5000 sets the next deadline to 5900.
                Put32(deadline, now + ((flags & bit) ? dark : Rd32(s + MODEL_STRING_LIT_MS)));
                flags ^= bit;
            } else {
                // A dark time of 0 marks a steady string: the bit is set, not flipped, so it stays
                // lit at each re-arm.
                flags |= bit;
                Put32(deadline, now + (uint32_t)LSTR_STEADY_MS);
            }
            Put32(model + MODEL_HDR_FLAGS, flags);
        }
        if (flags & bit) {
            PutF(s + MODEL_STRING_SHADE, 1.0f);
            Put32(s + MODEL_STRING_CURRENT_SIZE, Rd32(s + MODEL_STRING_SIZE));
        } else {
            // The current size keeps its last value here; the shade alone marks the string as
            // dark.
            PutF(s + MODEL_STRING_SHADE, 0.0f);
        }
    }
    GlowSpriteFlags |= GLOW_SPRITE_MODE;
    float colour[4];
    for (int k = 0; k < 4; k++) colour[k] = RdF(s + MODEL_STRING_COLOUR + 4 * k);
    const float shade = RdF(s + MODEL_STRING_SHADE), size = (float)(int32_t)Rd32(s + MODEL_STRING_CURRENT_SIZE);
    // The last vertex is inclusive, and a 64-bit counter can step past the largest 32-bit value
    // without overflow.
    const int64_t last = (int32_t)Rd32(s + MODEL_STRING_LAST);
    for (int64_t v = (int32_t)Rd32(s + MODEL_STRING_FIRST); v <= last; v++) {
        const CamVertex *cv = CamVertexOf(v);
        // An out-of-range number ends the whole string, while a vertex behind the eye below skips
        // just that glow.
        if (!cv) break;
        if (!(cv->z > 0.0f)) continue;
        const float camera[4] = {cv->x, cv->y, cv->z, cv->w};
        GlowSpriteDrawCam(camera, SPRITE_MODE_GLOW, SPRITE_GLOW_TEXTURE, SPRITE_GLOW_LIBRARY, size, colour, shade,
                          kGlowBias);
    }
    d.DepthMaskOn();
    d.DepthBias(0);
}

void SpriteDrawTexLib(int32_t x, int32_t y, int32_t half, int32_t library, int32_t texture, int32_t mode,
                      const float colour[4], float shade)
{
    // Tested before the scope is opened, so a missing texture leaves the drawing flags as they
    // were.
    if (!TextureLoaded(library, texture)) return;
    ScreenSpriteScope scope;
    SpriteQuadBuild(kScreenPoint, x, y, mode, texture, library, colour, shade, half);
}

void SpriteDrawTexCentered(int32_t x, int32_t y, int32_t size, int32_t texture)
{
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    // The corner is turned into a centre: x 100 and size 8 give half 4, centre 104 and edges 100
    // to 108. An odd size loses its last pixel.
    const int32_t half = size >> 1;
    SpriteDrawTexLib(x + half, y + half, half, kTexCenteredLibrary, texture, kTexCenteredMode, kWhite, 1.0f);
}

void SpriteDrawScreen(int x, int y, int size, int, const float *colour)
{
    if (!colour) return;
    ScreenSpriteScope scope;
    // Callers supply three floats, but the glow mode copies a four-component colour, so a local
    // array supplies the fourth. It lives through the draw because ScreenQuadDraw does not queue.
    const float c[4] = {colour[0], colour[1], colour[2], 0.0f};
    const int32_t half = size >> 1;
    ScreenQuadDraw(x + half, y + half, SPRITE_MODE_GLOW, SPRITE_GLOW_TEXTURE, SPRITE_GLOW_LIBRARY, c, 1.0f, half,
                   0.0f, 1.0f, 0.0f, 1.0f);
}

void ScreenQuadDraw(int32_t cx, int32_t cy, int32_t mode, int32_t texture, int32_t library, const float colour[4],
                    float shade, int32_t half, float u0, float u1, float v0, float v1)
{
    const ViewParams &p = g_viewParams;
    const float left = (float)((int64_t)cx - half), right = (float)((int64_t)cx + half);
    const float top = (float)((int64_t)cy - half), bottom = (float)((int64_t)cy + half);
    // The comparisons are strict, so a square whose edge lies exactly on the clip boundary is
    // dropped as well. Nothing is cut, and the given texture coordinates can be used unchanged.
    if (!(p.clipLeft < left && right < p.clipRight && p.clipTop < top && bottom < p.clipBottom)) return;
    const SpriteRect r = {left, right, top, bottom, u0, u1, v0, v1};
    WorkPoly &wp = g_workPoly;
    QuadVertices(wp.v, r, 1.0, 1.0, shade, mode);
    wp.count = 4;
    QuadState(wp.v, mode, texture, library, colour);
    ScenePolyState.translucentQueue = 1;
    g_polyDraw.floatPolygon = &wp;
    g_driverVect.DrawPolygon();
    g_polyDraw.floatPolygon = nullptr;
    ScenePolyState.translucentQueue = 0;
}

G2dBitmap *TexLibEntryPtr(int32_t entry, int32_t library)
{
    if (library < 0 || library >= TEX_LIB_COUNT) return nullptr;
    ImageLib *lib = WorldTexLibs[library];
    // The entry is held against both the library's own count and the fixed capacity, so a count
    // above the capacity still cannot lead past it.
    if (!lib || entry < 0 || entry >= lib->count || entry >= IMAGE_LIB_CAPACITY) return nullptr;
    // This points into the library's own table, not to a copy, and the image's pixels may still be
    // null, as TextureLoaded checks.
    return &lib->entries[entry];
}
