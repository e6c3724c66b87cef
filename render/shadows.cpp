// Object shadows. Every shadow point is worked in the terrain's own frame (world units from
// the south-west corner of the object's cell, east-west in zone units, as the ground march
// walks it) in 64 bits, and handed to the pipeline relative to the eye with the east-west
// distance scaled, so no precision shift is needed for near or far objects.
#include "render/shadows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cockpit/views.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/viewparams.h"
#include "render/modelface.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/polysubmit.h"
#include "render/rays.h"
#include "render/terrainstep.h"
#include "render/sky.h"
#include "render/worldrender.h"
#include "render/workvert.h"
#include "sim/mobj.h"
#include "world/placement.h"
#include "world/terrain.h"
#include "world/terraincell.h"
#include "world/worlddata.h"

namespace {

constexpr int64_t kCellUnits = (int64_t)TERRAIN_CELL_MASK + 1;
constexpr uint8_t kShadowRenderMode = 8, kShadowTexturedMode = 10;
constexpr int32_t kFullCellQuads = 16;
// Dynamic shadows of other objects seen from inside: the eye heights that let them through.
constexpr int32_t kInsideViewedCeiling = 0x20000000, kInsideLowEye = 0x10000, kInsideMidEye = 0xA0000;
constexpr uint8_t kCategoryShip = 4, kCategoryShell = 5, kCategoryStatic = 9, kCategoryEjection = 10;
// Exact per-vertex shadows: an eye this low and an object this near.
constexpr int32_t kExactEyeHeight = 400000;
constexpr uint32_t kExactObjectDistance = 0x400;

inline int16_t Rd16(const uint8_t *p) { return (int16_t)(uint16_t)(p[0] | p[1] << 8); }
inline uint16_t Rd16u(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
inline int32_t Rd32(const uint8_t *p) { return ShadowRd32(p); }

// The set-up of one shadow draw.
struct ShadowSetupRec {
    TerrainCell *cell;
    TerrainCursorRec cursor;    // on the object's cell: every march starts from it
    int32_t light[3];           // the light in the terrain's frame (east-west in zone units)
    int32_t lightTrue[3];       // as the light direction holds it
    uint8_t axis;               // its dominant-axis code
    int64_t object[3];          // the object in the terrain's frame
    int64_t eyeRelative[3];     // and relative to the eye (east-west scaled)
    float viewRows[12];         // the view matrix by rows of four, as PolyFromIntVerts takes it
};
ShadowSetupRec s_setup;

MOBJ s_probe;  // the cell holder the ray tests take a static object's cell from

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The light of this draw (the overhead one in the overhead-light pass) through the world's
// axis choice, and its frame.
void LightSetup(void)
{
    ShadowAxis.fixedLight = g_modelDraw.overheadLight;
    SelectShadowAxis();
    ShadowSetupRec &s = s_setup;
    RayPermute(ShadowAxis.direction, (uint8_t)ShadowAxis.axis, s.lightTrue);
    const int64_t inverse = g_eastWestScale.inverse ? g_eastWestScale.inverse : 65536;
    s.light[0] = (int32_t)std::clamp<int64_t>(((int64_t)s.lightTrue[0] * inverse) >> 16, INT32_MIN, INT32_MAX);
    s.light[1] = s.lightTrue[1];
    s.light[2] = s.lightTrue[2];
    s.axis = RayAxisCode(s.light);
    const float *e = g_viewParams.viewMatrixF.e;
    for (int r = 0; r < 3; r++) {
        for (int i = 0; i < 3; i++) s.viewRows[r * 4 + i] = e[i * 4 + r];
        s.viewRows[r * 4 + 3] = 0.0f;
    }
}

// The cell of the grid column and row, and the object's place: 0 when no loaded cell is there.
int CellSetup(uint16_t gridX, uint16_t gridZ, const int64_t object[3])
{
    ShadowSetupRec &s = s_setup;
    s_probe.gridCellX = gridX;
    s_probe.gridCellZ = gridZ;
    s.cell = RayCellOfObject(&s_probe);
    if (!s.cell) return 0;
    s.cursor = TerrainCursor;
    for (int i = 0; i < 3; i++) s.object[i] = object[i];
    const ModelDrawContextRec &m = g_modelDraw;
    for (int i = 0; i < 3; i++) s.eyeRelative[i] = m.origin[i];
    return 1;
}

// The object of the current draw item (a static object): its cell from its place in the
// eye's zones.
int ItemCellSetup(const SceneDrawItem &item)
{
    const ViewCoreParams &eye = g_viewCore;
    const int64_t column = (int64_t)g_viewParams.eyeColumnX + FloorDiv(item.worldX, kCellUnits) -
                           FloorDiv((int64_t)(uint32_t)eye.eyeEwOffset, kCellUnits);
    const int64_t row = (int64_t)g_viewParams.eyeColumnZ + FloorDiv(item.worldZ, kCellUnits) -
                        FloorDiv((int64_t)(uint32_t)eye.eyeNsOffset, kCellUnits);
    if (column < 0 || row < 0 || column > 0xFFFF || row > 0xFFFF) return 0;
    const int64_t at[3] = {item.worldX - FloorDiv(item.worldX, kCellUnits) * kCellUnits, item.altitude,
                           item.worldZ - FloorDiv(item.worldZ, kCellUnits) * kCellUnits};
    return CellSetup((uint16_t)column, (uint16_t)row, at);
}

// A point of the terrain's frame relative to the eye, east-west scaled.
void ToEyeRelative(const int64_t p[3], int32_t out[3])
{
    const ShadowSetupRec &s = s_setup;
    const int64_t dx = ((p[0] - s.object[0]) * (int64_t)g_eastWestScale.scale) >> 16;
    const int64_t d[3] = {s.eyeRelative[0] + dx, s.eyeRelative[1] + p[1] - s.object[1],
                          s.eyeRelative[2] + p[2] - s.object[2]};
    for (int i = 0; i < 3; i++) out[i] = (int32_t)std::clamp<int64_t>(d[i], INT32_MIN, INT32_MAX);
}

// The transformed model vertex (its rotated integer vertex) in the terrain's frame.
void VertexPoint(int32_t vertexNumber, int64_t out[3])
{
    const ModelDrawContextRec &m = g_modelDraw;
    const ShadowSetupRec &s = s_setup;
    const int32_t *iv = g_intVertices[vertexNumber];
    const double scale = m.modelScale;
    const double inverse = g_viewCore.ewScaleInverseF > 0.0f ? g_viewCore.ewScaleInverseF : 1.0f;
    out[0] = s.object[0] + std::llround(iv[0] * scale * inverse);
    out[1] = s.object[1] + std::llround(iv[1] * scale);
    out[2] = s.object[2] + std::llround(iv[2] * scale);
}

// The render state of the shadow polygons for the duration of a draw, put back after it.
struct ShadowDrawState {
    int32_t renderMode = g_polyDraw.renderMode;
    uint8_t style = g_polyRender.styleByte;
    uint8_t drawFlags = g_sceneDrawBytes.polyDrawFlags;
    uint32_t colour = g_polyDraw.constantColour;
    int32_t bias = ScenePolyState.biasWord;
    uint8_t noDepthWrite = ScenePolyState.noDepthWrite;
    TerrainCursorRec cursor = TerrainCursor;
    ShadowDrawState(uint32_t alpha)
    {
        g_polyDraw.renderMode = kShadowRenderMode;
        g_polyRender.styleByte = 0;
        g_sceneDrawBytes.polyDrawFlags = (uint8_t)(drawFlags & ~3u);
        g_polyDraw.constantColour = alpha & 0xFF;
        // Translucent on the ground: overlapping shadow polygons and the surface patches drawn
        // on the ground after them must not lose against the shadow's depth.
        ScenePolyState.noDepthWrite = 1;
    }
    ~ShadowDrawState()
    {
        g_polyDraw.renderMode = renderMode;
        g_polyRender.styleByte = style;
        g_sceneDrawBytes.polyDrawFlags = drawFlags;
        g_polyDraw.constantColour = colour;
        ScenePolyState.biasWord = bias;
        ScenePolyState.noDepthWrite = noDepthWrite;
        TerrainCursor = cursor;
    }
};

// One shadow polygon of eye-relative points, on the ladder's start; the ladder steps after it.
void ShadowPolygonSubmit(const int32_t (*points)[3], int32_t count)
{
    int32_t *b = g_modelDraw.biasLadder;
    b[BIAS_CURRENT] = b[BIAS_START];
    PolyFromIntVerts(points, count, 0, s_setup.viewRows);
    b[BIAS_CURRENT] += b[BIAS_STEP];
    if (b[BIAS_STEP] < 0) b[BIAS_CURRENT] = std::max(b[BIAS_CURRENT], b[BIAS_LOWER]);
    else b[BIAS_CURRENT] = std::min(b[BIAS_CURRENT], b[BIAS_UPPER]);
}

void LadderNegate(void)
{
    int32_t *b = g_modelDraw.biasLadder;
    for (int i : {BIAS_CURRENT, BIAS_START, BIAS_LOWER, BIAS_UPPER}) b[i] = -b[i];
}

int64_t Dot(const int32_t *a, const int32_t *b) { return (int64_t)a[0] * b[0] + (int64_t)a[1] * b[1] + (int64_t)a[2] * b[2]; }

// The vertex count of a face, within what a polygon holds.
int32_t FaceCount(const uint8_t *face)
{
    const int32_t n = Rd16u(face + MODEL_FACE_COUNT);
    return std::min<int32_t>(n, WORK_POLY_VERTICES);
}
int32_t FaceVertex(const uint8_t *face, int32_t i)
{
    const int32_t v = (int32_t)((uint32_t)Rd32(face + MODEL_FACE_VERTICES + 4 * i) >> MODEL_VERTEX_SHIFT);
    return std::clamp<int32_t>(v, 0, CAM_VERTEX_CAPACITY - 1);
}

// The shadow node's walk checked against the model (no bound is known to the drawer beyond
// the load check's, so the walk's own step limits hold it): false, with an internal error,
// for a node that fails.
bool NodeSound(const uint8_t *node)
{
    const uint8_t *model = g_modelDraw.model;
    if (!model || node < model) {
        DebugTrap();
        return false;
    }
    const int64_t data = node - model;
    const bool ok = ShadowNodeWalk(model, INT32_MAX, data, [](int32_t polygon, int64_t) { return polygon > 0; });
    if (!ok) DebugTrap();
    return ok;
}

// ---- Dynamic shadows ---------------------------------------------------------------------

bool DynamicShadowWanted(const MOBJ *obj)
{
    const ViewCoreParams &eye = g_viewCore;
    if (eye.eyeAltitude > SHADOW_EYE_CEILING) return false;
    const bool inside = CameraSelectors.outsideView == 0;
    const uint8_t pitchClass = ViewSectorBytes.SkyBand;
    if (!inside || pitchClass >= 3) return true;
    if (obj == eye.viewedObject) return eye.eyeAltitude <= kInsideViewedCeiling;
    const uint8_t category = (uint8_t)(obj->type >> 8);
    if (category == kCategoryShell || category == kCategoryEjection) return true;
    return eye.eyeAltitude <= kInsideLowEye || (obj->Flags0 & FLAGS0_LARGE) ||
           (pitchClass == 2 && eye.eyeAltitude <= kInsideMidEye);
}

// The face's points projected onto one plane (exact: each onto the plane under it, and onto a
// raised surface nearer to it): false when the polygon is cancelled, or (with *stop) when a
// vertex finds no ground and the object's shadow ends.
bool ProjectFace(const uint8_t *face, const int32_t *plane, bool exact, bool cancelAbove, int32_t (*out)[3],
                 int32_t *count, bool *stop)
{
    const int32_t n = FaceCount(face);
    for (int32_t i = 0; i < n; i++) {
        int64_t p[3], q[3];
        VertexPoint(FaceVertex(face, i), p);
        if (exact) {
            int32_t own[4];
            if (!ShadowPlaneUnder(p, own, 0, nullptr)) {
                *stop = true;
                return false;
            }
            ShadowPointProject(p, own, q);
            int32_t raised[4];
            const int32_t at[3] = {(int32_t)(p[0] >> 8), (int32_t)(p[1] >> 8), (int32_t)(p[2] >> 8)};
            int64_t r[3];
            if (RaisedSurfaceRayTest(at, s_setup.light, raised) && ShadowPointProject(p, raised, r) &&
                r[1] > q[1] && r[1] <= p[1])
                std::memcpy(q, r, sizeof q);
        } else {
            ShadowPointProject(p, plane, q);
        }
        if (cancelAbove && q[1] > p[1]) return false;
        ToEyeRelative(q, out[i]);
    }
    *count = n;
    return true;
}

// The self-shadow groups after the entry list's end mark: each caster onto each receiver
// that faces the light, the receiver's corners kept in the model work buffer.
void SelfShadowsDraw(const uint8_t *end)
{
    const uint8_t *model = g_modelDraw.model;
    if (Rd32(end) != -1 || Rd32(end + 4) != SHADOW_SELF_MARK) return;
    const ShadowSetupRec &s = s_setup;
    const float *o = g_modelDraw.orientation;
    for (const uint8_t *g = end + 8; Rd32(g) == SHADOW_GROUP_START;) {
        const uint8_t *caster = model + Rd32(g + 4 + SHADOW_ENTRY_POLYGON);
        const uint8_t *r = g + SHADOW_GROUP_RECEIVERS;
        for (; Rd32(r) != -1; r += SHADOW_RECEIVER_BYTES) {
            const uint8_t *receiver = model + Rd32(r + 4);
            // The receiver's rotated normal, negated: into its surface, as the ground's.
            float nf[3];
            const int16_t raw[3] = {Rd16(receiver + MODEL_FACE_NORMAL), Rd16(receiver + MODEL_FACE_NORMAL + 2),
                                    Rd16(receiver + MODEL_FACE_NORMAL + 4)};
            for (int k = 0; k < 3; k++) nf[k] = -(raw[0] * o[k * 3] + raw[1] * o[k * 3 + 1] + raw[2] * o[k * 3 + 2]);
            const double ew = g_viewCore.ewScaleF > 0.0f ? g_viewCore.ewScaleF : 1.0f;
            int32_t normal[3] = {(int32_t)std::lround(nf[0] * ew), (int32_t)std::lround(nf[1]), (int32_t)std::lround(nf[2])};
            if (Dot(normal, s.light) <= SHADOW_PLANE_FACING) continue;
            // The corners in world positions, into the work buffer: a count, then three words
            // a corner from byte 4 on.
            uint8_t *work = ScratchBuffer36K;
            const int32_t corners = FaceCount(receiver);
            if (work) work[0] = (uint8_t)corners;
            int64_t first[3] = {0, 0, 0};
            for (int32_t k = 0; k < corners; k++) {
                int64_t p[3];
                VertexPoint(FaceVertex(receiver, k), p);
                if (k == 0) std::memcpy(first, p, sizeof first);
                for (int c = 0; c < 3 && work; c++) {
                    const int32_t w = (int32_t)std::clamp<int64_t>(p[c], INT32_MIN, INT32_MAX);
                    std::memcpy(work + 4 + 12 * k + 4 * c, &w, 4);
                }
            }
            int32_t plane[4];
            RayPermute(normal, s.axis, plane);
            const double d = -((double)normal[0] * first[0] + (double)normal[1] * first[1] + (double)normal[2] * first[2]) / 65536.0;
            plane[3] = (int32_t)std::clamp<double>(std::llround(d), INT32_MIN, INT32_MAX);
            int32_t points[WORK_POLY_VERTICES][3];
            int32_t count = 0;
            bool stop = false;
            if (ProjectFace(caster, plane, false, false, points, &count, &stop))
                ShadowPolygonSubmit(points, count);
        }
        g = r + 4;
    }
}

}  // namespace

// ---- Shared ----------------------------------------------------------------------------------

int32_t ShadowAlpha(int64_t distance)
{
    if (distance >= SHADOW_STATIC_FADE_END) return 0;
    if (distance < 0) distance = 0;
    const int64_t q = (256 * distance) / SHADOW_STATIC_FADE_END;
    const int64_t t = (((q * q) >> 8) * q) >> 8;
    return (int32_t)(((255 - t) * 144) >> 8);
}

int ShadowPlaneUnder(const int64_t point[3], int32_t plane[4], int onGround, int32_t *groundHeight)
{
    ShadowSetupRec &s = s_setup;
    if (!s.cell) return 0;
    int32_t start[3];
    for (int i = 0; i < 3; i++) start[i] = (int32_t)std::clamp<int64_t>(point[i], INT32_MIN, INT32_MAX);
    TerrainCursor = s.cursor;
    RayHit.groundStart = onGround ? 1 : 0;
    if (!TerrainRayMarch(s.light, start, s.cell)) return 0;
    if (groundHeight) *groundHeight = RayHit.groundHeight;
    const int32_t *n = RayHit.plane;
    if (Dot(n, s.light) <= SHADOW_PLANE_FACING) return 0;
    RayPermute(n, s.axis, plane);
    plane[3] = RayHit.plane[3];
    return 1;
}

int ShadowPointProject(const int64_t point[3], const int32_t plane[4], int64_t out[3])
{
    const ShadowSetupRec &s = s_setup;
    int32_t n[3];
    RayPermute(plane, s.axis, n);
    // n . p + 65536 d = 0 with p in world units (the plane's distance is kept for steps of 256).
    const __int128 across = (__int128)n[0] * s.light[0] + (__int128)n[1] * s.light[1] + (__int128)n[2] * s.light[2];
    if (across == 0) {
        for (int i = 0; i < 3; i++) out[i] = point[i];
        return 0;
    }
    const __int128 at = (__int128)n[0] * point[0] + (__int128)n[1] * point[1] + (__int128)n[2] * point[2] +
                        (__int128)plane[3] * 65536;
    for (int i = 0; i < 3; i++) {
        const __int128 step = -at * s.light[i];
        __int128 q = step / across;
        if ((step % across != 0) && ((step < 0) != (across < 0))) q -= 1;
        out[i] = (int64_t)std::clamp<__int128>(point[i] + q, INT64_MIN / 2, INT64_MAX / 2);
    }
    return 1;
}

// ---- Dynamic ---------------------------------------------------------------------------------

void DynamicShadowDraw(const uint8_t *shadow)
{
    const ModelDrawContextRec &m = g_modelDraw;
    MOBJ *obj = m.currentObject;
    if (!obj || !shadow || g_viewParams.panelFillsView || g_simConfig.dynamicObjShadows == 0) return;
    if (!DynamicShadowWanted(obj)) return;
    if (!NodeSound(shadow)) return;
    LightSetup();
    ShadowDrawState state(SHADOW_DYNAMIC_ALPHA);
    ShadeClear16();
    const int64_t at[3] = {(int64_t)(obj->positionX & TERRAIN_CELL_MASK), obj->altitude,
                           (int64_t)(obj->positionZ & TERRAIN_CELL_MASK)};
    const bool cell = CellSetup(obj->gridCellX, obj->gridCellZ, at) != 0;
    // The end of the entry list, where the self-shadow section starts.
    const uint8_t *end = shadow;
    for (int n = 0; n < SHADOW_WALK_MAX && Rd32(end) >= 0; n++) end += SHADOW_ENTRY_BYTES;

    if (m.shadowMode != 1) {
        g_driverVect.DepthFuncNormal();
        LadderNegate();
        g_driverVect.DepthFuncInvert();
        LadderNegate();
        g_driverVect.DepthFuncNormal();
        LadderNegate();
        if (cell) SelfShadowsDraw(end);
        // Back to the normal compare every pass draws with (left inverted, what draws after
        // the shadow fails against the ground), the ladder as it was.
        g_driverVect.DepthFuncNormal();
        LadderNegate();
    }

    if (m.shadowMode == 2 || (obj->Flags7 & FLAGS7_DECK_RIDING) || Rd32(shadow) < 0 || !cell) return;
    int32_t plane[4];
    if (!ShadowPlaneUnder(s_setup.object, plane, 0, nullptr)) return;
    const uint8_t category = (uint8_t)(obj->type >> 8);
    const bool zoomed = g_viewCore.scaleZ < g_viewParams.zoomZBase;
    const bool exact = !(obj->Flags4 & (FLAGS4_CONTACTS_FILLED | FLAGS4_PLACEMENT_MARK)) &&
                       ((obj->Flags7 & FLAGS7_EXACT_SHADOW) ||
                        (category != kCategoryShip &&
                         (zoomed || (EyeHeightAboveGround < kExactEyeHeight && obj->eyeDistance < kExactObjectDistance))));
    const bool cancelAbove = exact || (category != kCategoryShip && category != kCategoryStatic);
    const int32_t height = obj->heightAboveGround >> 8;
    const uint8_t *model = m.model;
    for (const uint8_t *e = shadow; e < end; e += SHADOW_ENTRY_BYTES) {
        if (e != shadow && Rd32(e) < height) break;
        int32_t points[WORK_POLY_VERTICES][3];
        int32_t count = 0;
        bool stop = false;
        if (ProjectFace(model + Rd32(e + SHADOW_ENTRY_POLYGON), plane, exact, cancelAbove, points, &count, &stop))
            ShadowPolygonSubmit(points, count);
        if (stop) return;
    }
}

// ---- Static ----------------------------------------------------------------------------------

void StaticShadowDraw(const uint8_t *shadow)
{
    const ModelDrawContextRec &m = g_modelDraw;
    if (!shadow || !m.item) return;
    const bool overhead = m.overheadLight != 0;
    if (!overhead && (g_viewParams.panelFillsView || ToolMode || g_simConfig.staticObjShadows == 0 ||
                      m.lodDistance > Rd16(shadow)))
        return;
    if (!NodeSound(shadow)) return;
    LightSetup();
    ShadowDrawState state((uint32_t)ShadowAlpha(m.lodDistance));
    if (!ItemCellSetup(*m.item)) return;
    if (s_setup.cell->quadsX != (uint32_t)kFullCellQuads) {
        DebugTrap();
        return;
    }
    if (g_viewCore.eyeAltitude > SHADOW_EYE_CEILING) return;
    ShadeClear16();
    const uint8_t *model = m.model;
    const float *o = m.orientation;
    for (const uint8_t *e = shadow; Rd32(e) >= 0 && e < shadow + SHADOW_WALK_MAX * SHADOW_ENTRY_BYTES;
         e += SHADOW_ENTRY_BYTES) {
        if (e != shadow && Rd32(e) < m.lodDistance) break;
        const uint8_t *face = model + Rd32(e + SHADOW_ENTRY_POLYGON);
        if (!e[SHADOW_ENTRY_FLAG]) {
            // Facing by the object's heading: a face turned away from the light casts nothing.
            const int16_t raw[3] = {Rd16(face + MODEL_FACE_NORMAL), Rd16(face + MODEL_FACE_NORMAL + 2),
                                    Rd16(face + MODEL_FACE_NORMAL + 4)};
            double facing = 0.0;
            for (int k = 0; k < 3; k++)
                facing += (raw[0] * o[k * 3] + raw[1] * o[k * 3 + 1] + raw[2] * o[k * 3 + 2]) * (double)s_setup.lightTrue[k];
            if (facing > 0.0) continue;
        }
        const int32_t n = FaceCount(face);
        int32_t points[WORK_POLY_VERTICES][3];
        for (int32_t i = 0; i < n; i++) {
            const int32_t v = FaceVertex(face, i);
            int64_t p[3], q[3];
            VertexPoint(v, p);
            int32_t plane[4], ground = 0;
            const bool onGround = g_intVertices[v][1] == 0;
            if (!ShadowPlaneUnder(p, plane, onGround, &ground)) return;
            if (onGround) p[1] = ground;
            ShadowPointProject(p, plane, q);
            ToEyeRelative(q, points[i]);
        }
        if (overhead) {
            g_polyDraw.renderMode = kShadowTexturedMode;
            ModelQuadUnitUV(face);
        } else {
            g_polyDraw.renderMode = kShadowRenderMode;
        }
        ShadowPolygonSubmit(points, n);
    }
}

// ---- Box buildings ---------------------------------------------------------------------------

void BoxShadowPolygonDraw(void)
{
    const ModelDrawContextRec &m = g_modelDraw;
    const SceneDrawItem *item = m.item;
    if (!item || g_simConfig.staticObjShadows == 0 || m.shadowMode == 2 || m.lodDistance > SHADOW_STATIC_RANGE ||
        !(item->drawFlags & DRAW_ITEM_SHADOW_VALID) || item->headerVertexCount != BOX_HEADER_COUNT_SHADOW)
        return;
    ShadowDrawState state((uint32_t)ShadowAlpha(m.lodDistance));
    ShadeClear16();
    int32_t *b = g_modelDraw.biasLadder;
    ScenePolyState.biasWord = b[BIAS_START];
    PolyFromCamVerts(BOX_SHADOW_CORNERS, BOX_SHADOW_FIRST_CORNER, g_camVertices);
}

void BoxShadowUpdate(SceneDrawItem *item)
{
    if (!item) return;
    ShadowFrameStateRec &f = g_shadowFrame;
    uint32_t &flags = item->drawFlags;
    if (f.idle) flags &= ~DRAW_ITEM_SHADOW_REFRESHED;
    if (flags & DRAW_ITEM_SHADOW_REFRESHED) return;
    if (flags & DRAW_ITEM_SHADOW_VALID) {
        if (item->distance > (uint32_t)SHADOW_STATIC_RANGE || f.boxBudget == 0) return;
    } else if (f.boxBudget == 0) {
        item->headerVertexCount = BOX_HEADER_COUNT_PLAIN;
        return;
    }
    flags &= ~DRAW_ITEM_SHADOW_VALID;
    item->headerVertexCount = BOX_HEADER_COUNT_PLAIN;
    const TerrainCursorRec cursor = TerrainCursor;
    LightSetup();
    if (!ItemCellSetup(*item)) {
        TerrainCursor = cursor;
        return;
    }
    flags |= DRAW_ITEM_SHADOW_REFRESHED;
    f.boxComputed = 1;
    f.boxBudget--;
    item->headerVertexCount = BOX_HEADER_COUNT_SHADOW;

    // The corner set by the sides of the walls 0 and 1 the light falls on.
    static const uint8_t kSources[4][BOX_SHADOW_CORNERS] = {
        {4, 0, 6, 7, 1}, {0, 3, 2, 5, 4}, {1, 4, 5, 2, 3}, {3, 1, 7, 6, 0}};
    const int32_t *l = g_sceneLightVector.fix;
    const int32_t nx = item->wallNormal[0], nz = item->wallNormal[1];
    const int64_t d0 = (int64_t)l[0] * -nx + (int64_t)l[2] * -nz;
    const int64_t d1 = (int64_t)l[0] * nz + (int64_t)l[2] * -nx;
    const uint8_t *sources = kSources[(d0 < 0 ? 2 : 0) + (d1 < 0 ? 1 : 0)];
    const uint8_t *box = ModelBuiltinBox(item->variant[0] == 1 ? 1 : 0);
    const int shift = 8 - (box ? (int)(box[MODEL_HDR_SCALE] & 7) : 4);
    const ShadowSetupRec &s = s_setup;
    bool valid = true;
    for (int k = 0; k < BOX_SHADOW_CORNERS && valid; k++) {
        const uint8_t *v = item->headerVertices + sources[k] * 6;
        const int32_t src[3] = {Rd16(v), Rd16(v + 2), Rd16(v + 4)};
        const int64_t p[3] = {s.object[0] + ((int64_t)src[0] << shift), s.object[1] + ((int64_t)src[1] << shift),
                              s.object[2] + ((int64_t)src[2] << shift)};
        int32_t plane[4], ground = 0;
        const bool onGround = src[1] == 0;
        if (!ShadowPlaneUnder(p, plane, onGround, &ground)) {
            valid = false;
            break;
        }
        int64_t q[3] = {p[0], ground, p[2]};
        if (!onGround) ShadowPointProject(p, plane, q);
        uint8_t *out = item->headerVertices + (BOX_SHADOW_FIRST_CORNER + k) * 6;
        for (int c = 0; c < 3; c++) {
            const int64_t rel = (q[c] - s.object[c]) >> shift;
            const uint16_t w = (uint16_t)(int16_t)std::clamp<int64_t>(rel, INT16_MIN, INT16_MAX);
            out[2 * c] = (uint8_t)w;
            out[2 * c + 1] = (uint8_t)(w >> 8);
        }
    }
    TerrainCursor = cursor;
    if (!valid) {
        item->headerVertexCount = BOX_HEADER_COUNT_PLAIN;
        return;
    }
    flags |= DRAW_ITEM_SHADOW_VALID;
}
