// Model vertex transforms. Vertices are read from the model in place with little-endian loads;
// the outputs are the shared camera and integer vertex arrays, whose capacity the wrappers keep.
#include "render/modelverts.h"

#include <cmath>

#include "core/debuglog.h"
#include "gfx/viewparams.h"
#include "render/modelformat.h"
#include "render/models.h"

namespace {

// A tangent of 1.5 is about 56 degrees each side of the view axis. At a depth of 100 the reference
// point may lie up to 150 units left, right, above or below before the model is dropped.
constexpr float kRejectCone = 1.5f;  // tangent of the reference point's cone
constexpr float kFixedScale = 256.0f;

// The value is built byte by byte, so the vertex data needs no alignment and reads alike on every
// host. Passing through uint16_t before int16_t restores the sign: bytes FF FF become 65535 and
// then -1.
inline int16_t Rd16(const uint8_t *p) { return (int16_t)(uint16_t)(p[0] | p[1] << 8); }
inline uint32_t Rd32(const uint8_t *p)
{
    // Each byte is widened to uint32_t before its shift, as a top byte of 0x80 or more shifted by
    // 24 would not fit a signed int.
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

float ScaleOfShift(int shift)
{
    // A shift of 8 gives a scale of 1, a shift of 0 gives 256 and a shift of 10 gives 0.25. The
    // result is also stored in the draw context, so each transform call leaves its own scale
    // behind there.
    float s = std::ldexp(256.0f, -shift);
    g_modelDraw.modelScale = s;
    return s;
}

// c = p times the rotation rows of m (c_j = sum_i p_i m[i][j]), optionally plus row 3.
void ToCamera(const float p[3], const Mat4f *m, bool translate, CamVertex *out)
{
    const float *e = m->e;
    float x = p[0] * e[0] + p[1] * e[4] + p[2] * e[8];
    float y = p[0] * e[1] + p[1] * e[5] + p[2] * e[9];
    float z = p[0] * e[2] + p[1] * e[6] + p[2] * e[10];
    if (translate) {
        // Row 3 is added only on request: the short and yaw transforms and the world-fixed mode
        // work with the rotation alone.
        x += e[12];
        y += e[13];
        z += e[14];
    }
    out->x = x;
    out->y = y;
    out->z = z;
    // w is a fixed multiple of z and so linear in the position, which lets BoxCornersComplete
    // combine w by the same sums as x, y and z.
    out->w = z * g_viewParams.depthConstant;
}

// The world-fixed camera position: d turned by the view's head matrix, times 256.
void ToCameraFixed(const float d[3], CamVertex *out)
{
    const float p[3] = {d[0] * kFixedScale, d[1] * kFixedScale, d[2] * kFixedScale};
    ToCamera(p, &g_viewParams.headMatrixF, false, out);
}

// The model's origin relative to the eye as the transforms add it.
void Origin(float o[3])
{
    for (int i = 0; i < 3; i++) o[i] = (float)g_modelDraw.origin[i];
}

bool WorldFixed(void) { return (g_modelDraw.insideFlags & INSIDE_WORLD_FIXED) != 0; }

// Applies to the first vertex only (a count of 1), unless the level switches it off.
int ReferenceTest(int32_t count, const CamVertex &c)
{
    // Batches of several vertices return 0 here, which is why the transforms can overwrite their
    // result on every pass: it carries a verdict only when the count is 1.
    if (count != 1 || (g_modelDraw.levelFlags & MODEL_LEVEL_NO_REJECT)) return 0;
    // Points at or behind the eye plane go first, so the limit below is positive. With z = 100 the
    // limit is 150: x = 160 is rejected, while x = 150 exactly is kept.
    if (c.z <= 0.0f) return 1;
    const float limit = kRejectCone * c.z;
    return (c.x > limit || -c.x > limit || c.y > limit || -c.y > limit) ? 1 : 0;
}

uint32_t Marker(uint16_t flags)
{
    return (flags & MODEL_VERTEX_FACE_NORMAL) ? CAM_VERTEX_UNLIT_FACE_NORMAL : CAM_VERTEX_UNLIT;
}

// The current model's scale byte.
int ModelShift(void) { return g_modelDraw.model ? (int)(Rd32(g_modelDraw.model + MODEL_HDR_SCALE) & 0xFF) : 0; }

// Vertex 0 alone with the reference test, then the rest from entry `first` + 1 on.
template <typename Transform>
int TransformAll(int32_t count, int32_t first, Transform transform)
{
    // An empty model counts as done, with nothing written. With eight vertices and first = 0 the
    // calls are (0, 1, 0) and then (1, 7, 1).
    if (count < 1) return 0;
    if (transform(0, 1, first) != 0) return 1;
    // The result of the second call is dropped on purpose: in a two-vertex model it also has a
    // count of 1 and runs the reference test, but only vertex 0 may reject the model.
    if (count > 1) transform(1, count - 1, first + 1);
    return 0;
}

}  // namespace

int ModelVertsShort(const uint8_t *vertices, int32_t count, int shift, int32_t (*intOut)[3], const Mat4f *camera,
                    CamVertex *camOut)
{
    const float s = ScaleOfShift(shift);
    float o[3];
    Origin(o);
    int result = 0;
    for (int32_t i = 0; i < count; i++) {
        const uint8_t *v = vertices + i * MODEL_SHORT_VERTEX_BYTES;
        const int32_t x = Rd16(v), y = Rd16(v + 2), z = Rd16(v + 4);
        // The integer copy stays unrotated and unscaled, in vertex units. Unlike the yaw and full
        // transforms, this one sets no lighting marker.
        intOut[i][0] = x;
        intOut[i][1] = y;
        intOut[i][2] = z;
        const float p[3] = {(float)x * s + o[0], (float)y * s + o[1], (float)z * s + o[2]};
        // The matrix's translation row is left out here, the origin relative to the eye having
        // been added to p already.
        ToCamera(p, camera, false, &camOut[i]);
        result = ReferenceTest(count, camOut[i]);
    }
    return result;
}

int ModelVertsYaw(const uint8_t *vertices, int32_t count, int shift, const float r[9], int32_t (*intOut)[3],
                  const Mat4f *camera, CamVertex *camOut)
{
    const float s = ScaleOfShift(shift);
    float o[3];
    Origin(o);
    const int32_t *ref = g_modelDraw.eyeOffset;
    int result = 0;
    for (int32_t i = 0; i < count; i++) {
        const uint8_t *v = vertices + i * MODEL_VERTEX_BYTES;
        const int32_t x = Rd16(v + 2), y = Rd16(v + 4), z = Rd16(v + 6);
        // Only the x and z terms of the orientation are used, so height passes through unchanged.
        // For a quarter turn with r[0] = 0, r[2] = 1, r[6] = -1 and r[8] = 0, the vertex (10, 5,
        // 0) becomes (0, 5, -10).
        const float rx = (float)x * r[0] + (float)z * r[2];
        const float rz = (float)x * r[6] + (float)z * r[8];
        intOut[i][0] = FloatToInt(rx);
        intOut[i][1] = y;
        intOut[i][2] = FloatToInt(rz);
        if (WorldFixed()) {
            // The world-fixed branch starts from the unrotated vertex, not from rx and rz, and
            // applies no model scale. With x = 30 and a reference of 10 the difference is 20,
            // which ToCameraFixed turns into 5120 before the head rotation.
            const float d[3] = {(float)(x - ref[0]), (float)(y - ref[1]), (float)(z - ref[2])};
            ToCameraFixed(d, &camOut[i]);
        } else {
            const float p[3] = {rx * s + o[0], (float)y * s + o[1], rz * s + o[2]};
            ToCamera(p, camera, false, &camOut[i]);
        }
        camOut[i].marker = Marker((uint16_t)Rd16(v));
        result = ReferenceTest(count, camOut[i]);
    }
    return result;
}

int ModelVertsFull(const uint8_t *vertices, int32_t count, int shift, const float r[9], int32_t (*intOut)[3],
                   const Mat4f *camera, CamVertex *camOut)
{
    const float s = ScaleOfShift(shift);
    float o[3];
    Origin(o);
    const int32_t *ref = g_modelDraw.eyeOffset;
    int result = 0;
    for (int32_t i = 0; i < count; i++) {
        const uint8_t *v = vertices + i * MODEL_VERTEX_BYTES;
        const float x = Rd16(v + 2), y = Rd16(v + 4), z = Rd16(v + 6);
        float q[3];
        for (int k = 0; k < 3; k++) {
            // q[k] is the product of orientation row k and the vertex. It stays in float for the
            // camera path, so the rounding in the integer array does not reach the camera
            // position.
            q[k] = x * r[3 * k] + y * r[3 * k + 1] + z * r[3 * k + 2];
            intOut[i][k] = FloatToInt(q[k]);
        }
        if (WorldFixed()) {
            // Unlike the yaw case the difference is scaled: x = 30, a reference of 10 and a shift
            // of 9 (s = 0.5) give 10, then 2560 after the factor of 256.
            const float d[3] = {(x - (float)ref[0]) * s, (y - (float)ref[1]) * s, (z - (float)ref[2]) * s};
            ToCameraFixed(d, &camOut[i]);
        } else {
            const float p[3] = {q[0] * s + o[0], q[1] * s + o[1], q[2] * s + o[2]};
            ToCamera(p, camera, true, &camOut[i]);
        }
        camOut[i].marker = Marker((uint16_t)Rd16(v));
        result = ReferenceTest(count, camOut[i]);
    }
    return result;
}

int ModelVertsYawAll(const uint8_t *vertices, int32_t count)
{
    // The count is checked before the first write, since the transforms themselves do not check
    // the size of their output arrays. The caller gets the same 1 as for a model out of view.
    if (count > CAM_VERTEX_CAPACITY) {
        DebugTrap();
        return 1;
    }
    const int shift = ModelShift();
    return TransformAll(count, 0, [&](int32_t from, int32_t n, int32_t at) {
        return ModelVertsYaw(vertices + from * MODEL_VERTEX_BYTES, n, shift, g_modelDraw.orientation,
                             &g_intVertices[at], &g_viewParams.viewMatrixF, &g_camVertices[at]);
    });
}

int ModelVertsFullAll(const uint8_t *vertices, int32_t count)
{
    // This runs as ModelVertsYawAll does, with the same limit and the same early rejection, but
    // through the full rotation and with the camera's translation row.
    if (count > CAM_VERTEX_CAPACITY) {
        DebugTrap();
        return 1;
    }
    const int shift = ModelShift();
    return TransformAll(count, 0, [&](int32_t from, int32_t n, int32_t at) {
        return ModelVertsFull(vertices + from * MODEL_VERTEX_BYTES, n, shift, g_modelDraw.orientation,
                              &g_intVertices[at], &g_viewParams.viewMatrixF, &g_camVertices[at]);
    });
}

int ModelVertsHdrShort(const uint8_t *vertices, int32_t count)
{
    const SceneDrawItem *item = g_modelDraw.item;
    // The item must be set before this call, as its header corners are read below. The limit
    // leaves room for the four corners that precede the transformed vertices in the arrays.
    if (!item || count > ITEM_HEADER_VERTICES - ITEM_HEADER_FIRST_TRANSFORMED) {
        DebugTrap();
        return 1;
    }
    // The four reference corners are the item's own: the built-in box models are shared by
    // every building and hold no corners of their own.
    for (int i = 0; i < ITEM_HEADER_FIRST_TRANSFORMED; i++) {
        const uint8_t *corner = item->headerVertices + i * MODEL_SHORT_VERTEX_BYTES;
        // Only the integer array gets these four corners. Camera entries 0 to 3 stay as they were
        // until BoxCornersComplete derives them from entries 4 to 7.
        for (int k = 0; k < 3; k++) g_intVertices[i][k] = Rd16(corner + 2 * k);
    }
    const int shift = ModelShift();
    return TransformAll(count, ITEM_HEADER_FIRST_TRANSFORMED, [&](int32_t from, int32_t n, int32_t at) {
        return ModelVertsShort(vertices + from * MODEL_SHORT_VERTEX_BYTES, n, shift, &g_intVertices[at],
                               &g_viewParams.viewMatrixF, &g_camVertices[at]);
    });
}

int ModelFootprintCentre(const uint8_t *header, const uint8_t *vertices, int32_t count, int32_t *outX, int32_t *outZ)
{
    // The starting bounds lie far outside the 16-bit range, so the first vertex replaces all four.
    // With no vertices the sums are 1e10 - 1e10 = 0 and the centre comes out as (0, 0).
    float minX = 1e10f, maxX = -1e10f, minZ = 1e10f, maxZ = -1e10f;
    for (int32_t i = 0; i < count; i++) {
        const uint8_t *v = vertices + i * MODEL_VERTEX_BYTES;
        const float x = Rd16(v + 2), z = Rd16(v + 6);
        minX = std::fmin(minX, x);
        maxX = std::fmax(maxX, x);
        minZ = std::fmin(minZ, z);
        maxZ = std::fmax(maxZ, z);
    }
    const uint32_t shift = Rd32(header + MODEL_HDR_SCALE);
    // The cap at 64 keeps a huge header word from turning into a negative int; at that shift any
    // 16-bit centre already rounds to 0. For x from -100 to 300 and a shift of 2, the centre is
    // 100 x 0.25 = 25.
    const float s = std::ldexp(1.0f, -(int)(shift > 64 ? 64 : shift));
    // This replaces the draw context's scale with one based on 1 instead of 256.
    g_modelDraw.modelScale = s;
    *outX = FloatToInt((minX + maxX) / 2 * s);
    *outZ = FloatToInt((minZ + maxZ) / 2 * s);
    return 0;
}

void BoxCornersComplete(void)
{
    // Entries 4 to 7 must hold transformed vertices before this runs. Each missing corner closes a
    // parallelogram: with o at (0,0,0), a at (1,0,0), b at (0,1,0) and cc at (0,0,1), corner 0
    // becomes (1,1,0). Corner 3 builds on corner 2 and so has to come last, giving (1,1,1).
    CamVertex *c = g_camVertices;
    const CamVertex &a = c[4], &o = c[5], &b = c[6], &cc = c[7];
    auto set = [](CamVertex &out, const CamVertex &base, const CamVertex &plus, const CamVertex &minus) {
        out.x = base.x + (plus.x - minus.x);
        out.y = base.y + (plus.y - minus.y);
        out.z = base.z + (plus.z - minus.z);
        out.w = base.w + (plus.w - minus.w);
    };
    set(c[0], b, a, o);
    set(c[1], cc, a, o);
    set(c[2], cc, b, o);
    set(c[3], c[2], a, o);
}
