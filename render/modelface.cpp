// Model face drawing and face lighting: the facing decision, the kind table, the lighting of a
// face's vertices with the per-frame cache in the camera vertices, the exhaust shadings and
// the small polygon builders. Reads the face records in place (little-endian). Main thread only.
#include "render/modelface.h"

#include <cmath>
#include <cstring>

#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "gfx/scenestate.h"
#include "gfx/texslot.h"
#include "gfx/viewparams.h"
#include "render/lighting.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/polypipe.h"
#include "render/polysubmit.h"
#include "render/workvert.h"
#include "sim/mobj.h"

FaceDrawStateRec g_faceDraw = {0, 0, 0, 1, nullptr};
uint32_t GlowSpriteFlags;

namespace {

constexpr int32_t kTexLibObjects = 1;
// The objects library's plain white (slot 1) as a texture number plus one: the vertex-colour
// kinds draw through it.
constexpr int32_t kWhiteTexture = 2;
enum : int32_t {
    MODE_FLAT = 1, MODE_VERTEX_COLOUR = 2, MODE_FLAT_TRANSLUCENT = 3, MODE_TEXTURED = 9,
    MODE_TEXTURED_DECAL = 10, MODE_TEXTURED_ALPHA = 11,
};
constexpr uint32_t kDecalKindLit = 0x10100;

// Builds the word byte by byte, so the record may sit at any alignment; the lowest byte comes
// first.
inline uint32_t Rd32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint16_t Rd16u(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
inline int16_t Rd16(const uint8_t *p) { return (int16_t)Rd16u(p); }

// A texture coordinate as the model holds it: a float, or an integer taken as value << 17.
float Coordinate(const uint8_t *p)
{
    // The flag holds for every coordinate of the current model. In the integer form a stored 3
    // becomes 3 * 131072 = 393216.0.
    if (g_faceDraw.floatUv) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    return (float)(int32_t)Rd32(p) * 131072.0f;
}

// Each vertex has 8 bytes, u then v. The caller picks the front or back set through the pointer,
// and n must already be limited to the working polygon's size.
void CoordinatesFrom(const uint8_t *uv, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++) {
        g_workPoly.v[i].e[V3D_U] = Coordinate(uv + 8 * i);
        g_workPoly.v[i].e[V3D_V] = Coordinate(uv + 8 * i + 4);
    }
}

bool TextureHasAlpha(int32_t texture)
{
    // The face holds the texture number plus one, so 0 means no texture. A slot that cannot be
    // found counts as opaque, which keeps the face out of the translucent queue.
    if (texture <= 0) return false;
    const TexSlot *slot = TexSlotGet(kTexLibObjects, texture - 1);
    return slot && slot->hasAlpha;
}

void ColourOf(const uint8_t *bytes, float out[3])
{
    // Division by 256, not 255: a byte of 128 gives 0.5 and a byte of 255 gives about 0.996, just
    // short of full.
    for (int k = 0; k < 3; k++) out[k] = (float)bytes[k] / 256.0f;
}

void CurrentColour(float r, float g, float b)
{
    g_polyRender.colour[0] = r;
    g_polyRender.colour[1] = g;
    g_polyRender.colour[2] = b;
    g_polyRender.colour[3] = 1.0f;
    // The flat colour is a pointer to the shared render colour, not a copy, so the next call here
    // changes what it points at.
    g_polyDraw.flatColour = g_polyRender.colour;
}

// A lit kind: white, coloured by its vertices.
bool VertexColourKind(void)
{
    g_polyDraw.textureNumberPlusOne = kWhiteTexture;
    g_polyDraw.renderMode = MODE_VERTEX_COLOUR;
    return false;
}

// Canopy glass or the afterburner's glow: flat translucent, queued, in glow-sprite mode.
bool GlowKind(bool afterburner)
{
    // Runs after the face was lit or cleared, so the glow's shades replace what that step left in
    // the first four vertices.
    if (afterburner) ModelFaceAfterburnerShade();
    g_polyDraw.textureNumberPlusOne = kWhiteTexture;
    g_polyDraw.renderMode = MODE_FLAT_TRANSLUCENT;
    if (afterburner) CurrentColour(0.75f, 0.4f, 0.125f);
    else CurrentColour(GlassShade[0], GlassShade[1], GlassShade[2]);
    // ModelFaceDraw clears this bit at the start of each face and tests it after the kind is
    // chosen, which keeps glow faces queued where other translucent faces are drawn at once.
    GlowSpriteFlags |= GLOW_SPRITE_MODE;
    return true;
}

// Any other kind: the face's own flat colour.
bool FlatKind(const uint8_t *face)
{
    float c[3];
    ColourOf(face + MODEL_FACE_COLOUR, c);
    g_polyDraw.textureNumberPlusOne = 0;
    g_polyDraw.renderMode = MODE_FLAT;
    CurrentColour(c[0], c[1], c[2]);
    return false;
}

// A textured kind: its texture, and the translucent mode when the texture has alpha.
bool TexturedKind(int32_t texture)
{
    const bool alpha = TextureHasAlpha(texture);
    g_polyDraw.textureNumberPlusOne = texture;
    g_polyDraw.renderMode = alpha ? MODE_TEXTURED_ALPHA : MODE_TEXTURED;
    return alpha;
}

// The kind's texture, render mode and colour; true when the face goes to a translucent queue.
bool FrontKind(uint8_t *face, uint32_t flags)
{
    const uint32_t kind = flags & MODEL_FACE_FRONT_KIND;
    switch (kind) {
    case 0x40:
    case 0xC0:
        return VertexColourKind();
    case 0x100:
    case 0x140:
    case 0x1C0:
        return TexturedKind(Rd16u(face + MODEL_FACE_TEXTURE));
    case kDecalKindLit: {
        // Lit by the sun from its second drawing on.
        const uint32_t f = flags | MODEL_FACE_SUN_LIT;
        // Written lowest byte first to match Rd32. ModelFaceDraw has already lit the face from its
        // earlier copy of the flags, so the new bit counts only when the record is read again.
        for (int i = 0; i < 4; i++) face[MODEL_FACE_FLAGS + i] = (uint8_t)(f >> (8 * i));
        [[fallthrough]];
    }
    case 0x10140:
    case 0x10180:
        g_polyDraw.textureNumberPlusOne = Rd16u(face + MODEL_FACE_TEXTURE);
        g_polyDraw.renderMode = MODE_TEXTURED_DECAL;
        return false;
    case MODEL_FACE_GLASS:
        return GlowKind(false);
    case MODEL_FACE_AFTERBURNER:
        return GlowKind(true);
    case MODEL_FACE_NOZZLE:
        // The face has been lit by now; the throttle colours overwrite that result in the first
        // three vertices.
        ModelFaceNozzleColour(face);
        return VertexColourKind();
    default:
        return FlatKind(face);
    }
}

bool BackKind(const uint8_t *face, uint32_t flags)
{
    const uint32_t kind = flags & MODEL_FACE_BACK_KIND;
    switch (kind) {
    case 0x800:
    case 0x1000:
        return VertexColourKind();
    case 0x2000:
    case 0x2800:
    case 0x3000:
    case 0x3800:
        return TexturedKind(Rd16u(face + MODEL_FACE_BACK_TEXTURE));
    case 0x41800:
        return GlowKind(false);
    case 0x1002000:
        return GlowKind(true);
    default:
        return FlatKind(face);
    }
}

uint32_t VertexNumber(const uint8_t *face, uint32_t i)
{
    return Rd32(face + MODEL_FACE_VERTICES + 4 * i) >> MODEL_VERTEX_SHIFT;
}

// The normal of vertex number i from the model's vertex list.
void VertexNormal(uint32_t i, int32_t out[3])
{
    // The zero normal stands when there is no vertex block or the number is past its count. The
    // block starts with a 16-bit count, and each vertex record holds its normal as three 16-bit
    // words from byte 8.
    out[0] = out[1] = out[2] = 0;
    const uint8_t *block = g_faceDraw.vertexBlock;
    if (!block || (int32_t)i >= Rd16(block)) return;
    const uint8_t *v = block + 2 + MODEL_VERTEX_BYTES * i;
    for (int k = 0; k < 3; k++) out[k] = Rd16(v + 8 + 2 * k);
}

}  // namespace

// Negative means front. The value is v0 . ((v1 - v0) x (v2 - v0)) with the eye at the origin:
// corners (0,0,10), (0,1,10), (1,0,10) give the cross product (0,0,-1) and the result -10. An
// edge-on face gives 0, which the caller does not take as front. The always-front flag only
// replaces this test; an explicit FACE_BACK still returns 1.
float FaceFacing(int facing, uint32_t flags)
{
    if (facing == FACE_DECIDE && !(flags & MODEL_FACE_ALWAYS_FRONT)) {
        const float *v0 = &g_workPoly.v[0].e[V3D_X], *v1 = &g_workPoly.v[1].e[V3D_X], *v2 = &g_workPoly.v[2].e[V3D_X];
        const float a[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
        const float b[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
        const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        return v0[0] * c[0] + v0[1] * c[1] + v0[2] * c[2];
    }
    return facing == FACE_BACK ? 1.0f : -1.0f;
}

void ModelFaceClearShade(const uint8_t *face)
{
    const uint32_t n = Rd16u(face + MODEL_FACE_COUNT);
    for (uint32_t i = 0; i < n && i < (uint32_t)WORK_POLY_VERTICES; i++) g_workPoly.v[i].e[V3D_RASTER_SHADE] = 0.0f;
}

// Fills colour, shade and fog of the working vertices by one of three routes: dynamic-lit faces
// per vertex with a cache in the camera vertices, sun-lit or white-based faces with the face
// normal, and the rest in the plain haze colour. Positions and texture coordinates are left as
// ModelFaceDraw set them.
void ModelFaceLight(const uint8_t *face, int side)
{
    uint32_t flags = Rd32(face + MODEL_FACE_FLAGS);
    float c[3];
    if (side == 1) {
        ColourOf(face + MODEL_FACE_COLOUR, c);
    } else {
        // For sides other than 1, bit 0x1000 decides whether the face is dynamic-lit; the front's
        // own bit is dropped first so that it cannot leak through.
        flags = (flags & ~(uint32_t)MODEL_FACE_DYNAMIC_LIT) | ((flags & 0x1000) ? (uint32_t)MODEL_FACE_DYNAMIC_LIT : 0u);
        ColourOf(face + MODEL_FACE_BACK_COLOUR, c);
    }
    const uint32_t n = Rd16u(face + MODEL_FACE_COUNT);
    const int32_t faceNormal[3] = {Rd16(face + MODEL_FACE_NORMAL), Rd16(face + MODEL_FACE_NORMAL + 2),
                                   Rd16(face + MODEL_FACE_NORMAL + 4)};
    // Must stay a reference: the haze and fade are read after the VertexLight calls below, and a
    // copy would keep the values from before them.
    const LightPipeState &lp = g_lightPipe;
    const float base[3] = {(flags & MODEL_FACE_WHITE_BASE) ? 1.0f : c[0], (flags & MODEL_FACE_WHITE_BASE) ? 1.0f : c[1],
                           (flags & MODEL_FACE_WHITE_BASE) ? 1.0f : c[2]};
    auto light = [&](uint32_t i, const int32_t normal[3], Vertex3d &t) {
        // Each vertex is lit in a cleared scratch vertex that starts from the base colour, so
        // light from an earlier face in the working vertex cannot add up.
        t = Vertex3d{};
        t.e[V3D_R] = base[0];
        t.e[V3D_G] = base[1];
        t.e[V3D_B] = base[2];
        VertexLight(flags, normal, (int32_t)VertexNumber(face, i), side, &t);
    };
    auto put = [](Vertex3d &w, const float rgb[3], float shade, float fog) {
        w.e[V3D_R] = rgb[0];
        w.e[V3D_G] = rgb[1];
        w.e[V3D_B] = rgb[2];
        w.e[V3D_SHADE] = shade;
        w.e[V3D_FOG] = fog;
    };
    if (flags & MODEL_FACE_DYNAMIC_LIT) {
        g_lightPipe.termMode = LIGHT_TERM_BOTH;
        const bool intensity = (flags & FACE_SHADE_INTENSITY) != 0;
        for (uint32_t i = 0; i < n; i++) {
            const uint32_t vn = VertexNumber(face, i);
            if (vn >= (uint32_t)CAM_VERTEX_CAPACITY) continue;
            CamVertex &k = g_camVertices[vn];
            Vertex3d &w = g_workPoly.v[i];
            // A vertex already lit through another face gives back its stored colour and fog.
            // Faces that keep the light intensity skip the cache and light their vertices each
            // time.
            if ((k.marker & 0xFFFF) != CAM_VERTEX_UNLIT_LOW && !intensity) {
                const float rgb[3] = {k.r, k.g, k.b};
                put(w, rgb, 1.0f, k.fog);
                continue;
            }
            Vertex3d t;
            float shade;
            // This marker asks for the face's own normal, giving a flat look; any other vertex
            // that needs lighting uses its normal from the model's vertex list.
            if (k.marker == CAM_VERTEX_UNLIT_FACE_NORMAL) {
                light(i, faceNormal, t);
                shade = intensity ? t.e[V3D_SHADE] : lp.farFade;
            } else {
                int32_t vnormal[3];
                VertexNormal(vn, vnormal);
                light(i, vnormal, t);
                if (intensity) {
                    shade = t.e[V3D_SHADE];
                    // The back side is cut to a quarter before the floor is applied: 0.8 becomes
                    // 0.2 and is then raised to 0.25, so a back shade shows above the floor only
                    // when it started over 1.
                    if (side == 2) shade *= 0.25f;
                    if (shade < 0.25f) shade = 0.25f;
                } else {
                    shade = lp.farFade;
                }
            }
            const float rgb[3] = {t.e[V3D_R], t.e[V3D_G], t.e[V3D_B]};
            put(w, rgb, shade, lp.hazeAmount);
            // Only front results are stored, since the cached colour was made for the front's base
            // colour and side.
            if (side == 1) {
                k.shade = shade;
                k.r = rgb[0];
                k.g = rgb[1];
                k.b = rgb[2];
                k.fog = lp.hazeAmount;
                // Storing the rounded fade replaces the unlit marker: a fade of 0.8 stores 1, one
                // of 0.3 stores 0. Intensity faces leave the marker alone, so a later plain face
                // does not mistake their result for a finished one.
                if (!intensity) k.marker = (uint32_t)std::lround(shade);
            }
        }
        return;
    }
    // Every vertex gets the same face normal, which belongs to this face alone, so nothing is read
    // from or written to the camera vertex cache.
    if (flags & (MODEL_FACE_SUN_LIT | MODEL_FACE_WHITE_BASE)) {
        g_lightPipe.termMode = LIGHT_TERM_BOTH;
        for (uint32_t i = 0; i < n; i++) {
            Vertex3d t;
            light(i, faceNormal, t);
            const float rgb[3] = {t.e[V3D_R], t.e[V3D_G], t.e[V3D_B]};
            put(g_workPoly.v[i], rgb, lp.farFade, lp.hazeAmount);
        }
        return;
    }
    // An unlit face ignores its own colour here: the haze colour is scaled by the last haze
    // amount, so at amount 0 the vertices are black. Fog is not written on this route.
    const float hazed[3] = {lp.hazeAmount * HazeColour[0], lp.hazeAmount * HazeColour[1], lp.hazeAmount * HazeColour[2]};
    for (uint32_t i = 0; i < n; i++) {
        Vertex3d &w = g_workPoly.v[i];
        w.e[V3D_R] = hazed[0];
        w.e[V3D_G] = hazed[1];
        w.e[V3D_B] = hazed[2];
        w.e[V3D_SHADE] = 1.0f;
    }
}

// Only throttle above 100 glows: 110 gives 10 / 20 * 0.6 = 0.3 and 120 gives 0.6, on vertices 1
// and 2, while 0 and 3 stay at zero so the glow fades across the quad. Without a current object
// the shade is zero.
void ModelFaceAfterburnerShade(void)
{
    const MOBJ *obj = g_modelDraw.currentObject;
    const int32_t throttle = obj ? obj->throttlePosition : 0;
    const float g = (float)(throttle > 100 ? throttle - 100 : 0);
    g_workPoly.v[0].e[V3D_SHADE] = 0.0f;
    g_workPoly.v[1].e[V3D_SHADE] = g / 20.0f * 0.6f;
    g_workPoly.v[2].e[V3D_SHADE] = g / 20.0f * 0.6f;
    g_workPoly.v[3].e[V3D_SHADE] = 0.0f;
}

// Heat runs from 0 at throttle 80 or less to 1 at 120, and is 1 without a current object. Vertex 0
// goes from black through A at 0.5 to B at 1; throttle 110 gives 0.75, so its red is 0.8 + 0.2 *
// 0.5 = 0.9. Vertices 1 and 2 climb to C and stay there, as C and D are equal.
void ModelFaceNozzleColour(const uint8_t *)
{
    const MOBJ *obj = g_modelDraw.currentObject;
    float f = 1.0f;
    if (obj) {
        const int32_t t = obj->throttlePosition - 80;
        f = (float)(t > 0 ? t : 0) / 40.0f;
    }
    static constexpr float A[3] = {0.8f, 0.3f, 0.2f}, B[3] = {1.0f, 0.8f, 0.4f}, C[3] = {0.25f, 0, 0},
                           D[3] = {0.25f, 0, 0};
    for (int k = 0; k < 3; k++) {
        float v0, v2;
        if (f <= 0.5f) {
            const float u = 2.0f * f;
            v0 = A[k] * u;
            v2 = C[k] * u;
        } else {
            const float u = (f - 0.5f) * 2.0f;
            v0 = A[k] + (B[k] - A[k]) * u;
            v2 = C[k] + (D[k] - C[k]) * u;
        }
        // Relies on the red, green and blue elements being adjacent in the vertex.
        g_workPoly.v[0].e[V3D_R + k] = v0;
        g_workPoly.v[1].e[V3D_R + k] = v2;
        g_workPoly.v[2].e[V3D_R + k] = v2;
    }
    for (int i = 0; i < 3; i++) g_workPoly.v[i].e[V3D_SHADE] = g_lightPipe.farFade;
}

// Copies the face's camera vertices into the working polygon, picks the side, lights it, sets
// texture and mode, then submits. Returns 1 when the face is hidden by detail or wholly behind the
// eye, and 0 otherwise, also for a one-sided face seen from behind that draws nothing.
int ModelFaceDraw(const uint8_t *constFace, int facing)
{
    // Two kinds write back into the face record (the decal kind's light bit), which lives in
    // the loaded model.
    uint8_t *face = const_cast<uint8_t *>(constFace);
    const FaceDrawStateRec &st = g_faceDraw;
    if (st.detailSkip && (Rd16u(face + MODEL_FACE_DETAIL) & MODEL_DETAIL_INSIDE_HIDDEN)) return 1;
    uint32_t n = Rd16u(face + MODEL_FACE_COUNT);
    if (n > (uint32_t)MODEL_FACE_MAX_VERTICES) n = MODEL_FACE_MAX_VERTICES;
    g_workPoly.count = n;
    GlowSpriteFlags &= ~(uint32_t)GLOW_SPRITE_MODE;
    bool ahead = false;
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t vn = VertexNumber(face, i);
        // A vertex number outside the array falls back to camera vertex 0, so the read stays in
        // bounds.
        const CamVertex &c = g_camVertices[vn < (uint32_t)CAM_VERTEX_CAPACITY ? vn : 0];
        Vertex3d &w = g_workPoly.v[i];
        w.e[V3D_X] = c.x;
        w.e[V3D_Y] = c.y;
        w.e[V3D_Z] = c.z;
        w.e[V3D_W] = c.w;
        if (c.z > 0.0f) ahead = true;
    }
    CoordinatesFrom(face + MODEL_FACE_VERTICES + 4 * n, n);
    // One vertex in front of the eye is enough to go on; a face that straddles the eye plane is
    // still submitted.
    if (!ahead) return 1;

    const uint32_t flags = Rd32(face + MODEL_FACE_FLAGS);
    const bool direct = RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] != 0;
    bool queued;
    bool front;
    if ((flags & MODEL_FACE_FRONT_UNTESTED) || FaceFacing(facing, flags) < 0.0f) {
        front = true;
        // Without the direct-vertex feature an unlit face only needs its raster shades zeroed;
        // with it, every face goes through the lighting.
        if (!direct && !(flags & (MODEL_FACE_SUN_LIT | MODEL_FACE_DYNAMIC_LIT))) ModelFaceClearShade(face);
        else ModelFaceLight(face, (flags & MODEL_FACE_LIT_UP) ? 0 : 1);
        // Must follow the lighting, because the nozzle and afterburner kinds overwrite vertex
        // colours or shades.
        queued = FrontKind(face, flags);
    } else if (flags & MODEL_FACE_TWO_SIDED) {
        front = false;
        if (!direct && !(flags & (0x800 | 0x1000))) ModelFaceClearShade(face);
        else ModelFaceLight(face, (flags & MODEL_FACE_LIT_UP) ? 0 : 2);
        // The back's coordinates follow n vertex words and n front pairs, 4n + 8n = 12n bytes on:
        // for a quad the front set starts at byte 16 and the back set at byte 48.
        if (flags & MODEL_FACE_BACK_TEXTURED) CoordinatesFrom(face + MODEL_FACE_VERTICES + 12 * n, n);
        queued = BackKind(face, flags);
    } else {
        return 0;
    }

    bool restoreDepth = false;
    if (queued && ((st.worldFixed && front) || (st.detailStep > 1 && !(GlowSpriteFlags & GLOW_SPRITE_MODE)))) {
        // Drawn at once, in the model's order, without writing depth.
        queued = false;
        // Depth writes are switched on again only if they were on before, so a state already off,
        // such as during an object's far fade, survives this face.
        restoreDepth = RenderStateCache.depthWrites == 1;
        g_driverVect.DepthMaskOff();
    }
    if (st.floatUv) ScenePolyState.translucentQueue = 1;
    PolySubmitRecord(queued ? 1 : 0);
    // Cleared after each submission so the next polygon does not inherit it; this also drops the
    // value ModelQuadUnitUV leaves set.
    ScenePolyState.translucentQueue = 0;
    if (restoreDepth) g_driverVect.DepthMaskOn();
    return 0;
}

// Puts the whole texture on a quad whose corners run (0,0), (0,1), (1,1), (1,0). Positions are not
// touched, and the queue flag is still set on return, for the submission that follows.
void ModelQuadUnitUV(const uint8_t *face)
{
    static constexpr float kUv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    g_polyDraw.textureNumberPlusOne = Rd16u(face + MODEL_FACE_TEXTURE);
    for (int i = 0; i < 4; i++) {
        g_workPoly.v[i].e[V3D_U] = kUv[i][0];
        g_workPoly.v[i].e[V3D_V] = kUv[i][1];
    }
    ScenePolyState.translucentQueue = 1;
}

void ShadeClear16(void)
{
    for (int i = 0; i < 16; i++) g_workPoly.v[i].e[V3D_SHADE] = 0.0f;
}

// Divides the integer points by 2 to the shift, so with shift 8 a 256 becomes 1.0, and turns them
// by the first three columns of each matrix row. Elements 3, 7 and 11 are not used, so no
// translation is added. Texture, mode and colour must be set beforehand.
int PolyFromIntVerts(const int32_t (*vertices)[3], int32_t count, int shift, const float matrix[12])
{
    if (count < 0) count = 0;
    if (count > WORK_POLY_VERTICES) count = WORK_POLY_VERTICES;
    const float scale = 1.0f / (float)(1 << (shift & 31));
    for (int32_t i = 0; i < count; i++) {
        const float p[3] = {(float)vertices[i][0] * scale, (float)vertices[i][1] * scale, (float)vertices[i][2] * scale};
        Vertex3d &w = g_workPoly.v[i];
        for (int r = 0; r < 3; r++) w.e[V3D_X + r] = p[0] * matrix[r * 4] + p[1] * matrix[r * 4 + 1] + p[2] * matrix[r * 4 + 2];
        // Depth is taken from the turned z, so it has to come after the loop that writes z.
        w.e[V3D_W] = w.e[V3D_Z] * g_viewParams.depthConstant;
    }
    g_workPoly.count = (uint32_t)count;
    PolySubmitRecord(0);
    return 0;
}

// Submits consecutive camera vertices starting at `first`. Only positions are written: colours,
// shades and texture coordinates stay as the working polygon had them. The caller must keep the
// range inside its array, as only the count is limited here.
int PolyFromCamVerts(int32_t count, int32_t first, const CamVertex *camVertices)
{
    if (count < 0) count = 0;
    if (count > WORK_POLY_VERTICES) count = WORK_POLY_VERTICES;
    for (int32_t i = 0; i < count; i++) {
        const CamVertex &c = camVertices[first + i];
        Vertex3d &w = g_workPoly.v[i];
        w.e[V3D_X] = c.x;
        w.e[V3D_Y] = c.y;
        w.e[V3D_Z] = c.z;
        w.e[V3D_W] = c.w;
    }
    g_workPoly.count = (uint32_t)count;
    PolySubmitRecord(0);
    return 0;
}
