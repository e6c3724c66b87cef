// Object trails, beams and crash sites: the 14 trail records with their point rings, the trail
// type table, the beam strips and the crash-site pass. A ship's trail lies on the surface under
// it and is drawn as a ribbon that widens behind the hull; every other trail is a chain of
// camera-facing beam quads that fade along it. Owns the records, the beam state, the current
// trail parameters, the crash-site defaults and the crash sites' draw item.
#include "render/trails.h"

#include <cmath>
#include <cstring>

#include "core/angles.h"
#include "core/approx.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/viewparams.h"
#include "render/lines3d.h"
#include "render/models.h"
#include "render/polysubmit.h"
#include "render/projection.h"
#include "render/scene.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "world/sceneworld.h"
#include "world/terrain.h"

namespace {

enum : int32_t {
    // Six steps add up to 0xFFFFFC, four short of the 24-bit wrap that PHASE_MASK makes.
    PHASE_STEP = 0x2AAAAA,
    PHASE_MASK = 0xFFFFFF,
    MISSILE_POINT_OFFSET = -0x300,
    OTHER_POINT_OFFSET = -0x100,
    EFFECTS_LIBRARY = 2,
    TRAIL_TEXTURE = 23,         // effects library, 1-based
    TRAIL_RENDER_MODE = 5,      // textured in the current colour, alpha from the vertex shade
    CRASH_SITE_KEEP = 0xF000,   // global units: nearer records are looked at
    CRASH_SITE_DRAW = 0xE000,   // and nearer ones drawn
    CRASH_SITE_MODEL = 0x1000000,
    // The back buffer is always 16-bit 565, so the beam range takes the 16-bit screen's base.
    BEAM_RANGE_BASE = 0x80000,
};
// One zone is 360 terrain cells of 1 << 22 units: 360 * 0x400000 = 0x5A000000. The column and row
// sums below use the same two numbers.
constexpr int64_t kZoneUnits = 0x5A000000;

// Widths of a wake's head part by the segment's point number, as fractions of the edge.
const float kHeadWidth[5] = {0.03125f, 0.5625f, 0.75f, 1.0f, 1.25f};

// The parameters of the last row an update used; a record without a row takes these.
TrailTypeRow s_current = {0x400, 0x30000, 0xA400, 0x9000, 6, 0, 0x100, 0xF000, 100};
// The alpha a ribbon strip carries from one segment to the next.
float s_ribbonAlpha;
// The last beam quad: camera x, y, z, w, u, v and alpha of its four corners.
float s_beamQuad[4][7];

// Saturates instead of wrapping, so a point too far off for 32 bits stays on its own side.
int32_t Clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

// Zone steps from `from` to `to` east-west, the short way round.
int64_t EwZoneSteps(uint8_t to, uint8_t from)
{
    // The 16 zones close into a ring. From 15 to 0 the difference -15 masks to 1, one step east;
    // from 0 to 15 it is 15, which becomes -1. Zones exactly opposite give -8.
    int32_t d = ((int32_t)to - (int32_t)from) & 15;
    return d >= 8 ? d - 16 : d;
}

// A zone position relative to another, in zone-fraction units.
int64_t EwRelative(uint8_t zone, int32_t offset, uint8_t baseZone, int32_t baseOffset)
{
    // The product is 64-bit because two zone widths already exceed an int32_t.
    return EwZoneSteps(zone, baseZone) * kZoneUnits + offset - baseOffset;
}
// Rows of zones do not close into a ring, so the plain signed difference is used here, unlike
// east-west.
int64_t NsRelative(uint8_t zone, int32_t offset, uint8_t baseZone, int32_t baseOffset)
{
    return ((int64_t)zone - baseZone) * kZoneUnits + offset - baseOffset;
}

// The body point `along` the object's axis, in the trail's frame.
void BodyPointInFrame(const ObjectTrail *t, const MOBJ *obj, int32_t along, int32_t out[3])
{
    // The result arrives in the shared g_bodyPointWorld, so it has to be read out before the next
    // body point is asked for.
    ObjectBodyToWorld(obj, 0, 0, along);
    const BodyPointWorld &b = g_bodyPointWorld;
    out[0] = Clamp32(EwRelative(b.ewZone, b.ewOffset, t->originEwZone, t->originEwOffset));
    out[1] = b.altitude;
    out[2] = Clamp32(NsRelative(b.nsZone, b.nsOffset, t->originNsZone, t->originNsOffset));
}

// The trail frame's origin relative to the eye.
void FrameFromEye(const ObjectTrail *t, int64_t base[3])
{
    const ViewCoreParams &e = g_viewCore;
    // Trail points hold x and z relative to the trail's origin but y as an absolute altitude,
    // which is why the y base is just the negated eye altitude.
    base[0] = EwRelative(t->originEwZone, t->originEwOffset, e.eyeEwZone, e.eyeEwOffset);
    base[1] = -(int64_t)e.eyeAltitude;
    base[2] = NsRelative(t->originNsZone, t->originNsOffset, e.eyeNsZone, e.eyeNsOffset);
}

// Adds in 64-bit integers and converts afterwards, so the large zone offsets cancel before float
// rounding can touch them. The x that comes out is not yet scaled for longitude.
void EyeRelative(const int64_t base[3], const int32_t p[3], float out[3])
{
    for (int k = 0; k < 3; k++) out[k] = (float)(base[k] + p[k]);
}

// The ring's neighbour before index i: the ring holds the stored points and the head.
int32_t Prev(int32_t i, int32_t stored) { return i == 0 ? stored : i - 1; }

// Gives the ring slot of the newest drawn point; Prev leads from there to the older ones. With
// stored 99, visible 98 and writeIndex 0 the sum is -1, which wraps to slot 99, just behind the
// head. The ring has stored + 1 slots, hence the amount added.
int32_t StartIndex(const ObjectTrail *t)
{
    int32_t s = t->writeIndex - t->stored + t->visible;
    return s < 0 ? s + t->stored + 1 : s;
}

// For a record without a row the reference leads to s_current, so its values change whenever a
// trail with a row is updated.
const TrailTypeRow &Params(const ObjectTrail *t) { return t->row ? *t->row : s_current; }

// The index inside a handle counts from 1. The range test here is what lets ObjectTrailOf index
// the array without a check of its own.
bool IsTrailHandle(uint32_t handle)
{
    uint32_t index = handle & ~TRAIL_HANDLE_KIND_MASK;
    return (handle & TRAIL_HANDLE_KIND_MASK) == TRAIL_HANDLE_KIND && index >= 1 && index <= OBJECT_TRAILS;
}

// A point relative to the eye into camera space.
void ToCamera(const float p[3], float out[4])
{
    // The longitude factor is applied here, so callers must pass x unscaled; scaling it beforehand
    // would squeeze it twice.
    const float v[3] = {p[0] * g_viewCore.ewScaleF, p[1], p[2]};
    VecMulMat3(v, &g_viewParams.viewMatrixF, out);
}

// The seven floats are camera x, y, z, w, then u, v and alpha. Alpha travels in the shade slot,
// and the colour is read from TrailColour at the time of the call.
void VertexFrom(Vertex3d *v, const float c[7])
{
    float *e = v->e;
    e[V3D_X] = c[0], e[V3D_Y] = c[1], e[V3D_Z] = c[2], e[V3D_W] = c[3];
    e[V3D_U] = c[4], e[V3D_V] = c[5];
    e[V3D_R] = TrailColour[0], e[V3D_G] = TrailColour[1], e[V3D_B] = TrailColour[2];
    e[V3D_SHADE] = c[6];
    e[V3D_FOG] = 0.0f;
}

// The corners must go round the outline in order. The shared work polygon is overwritten, and the
// render mode is left as the caller set it.
void SubmitQuad(const float corners[4][7])
{
    for (int k = 0; k < 4; k++) VertexFrom(&g_workPoly.v[k], corners[k]);
    g_workPoly.count = 4;
    g_polyDraw.textureLibrary = EFFECTS_LIBRARY;
    g_polyDraw.textureNumberPlusOne = TRAIL_TEXTURE;
    PolySubmit(&g_workPoly, TRAIL_TEXTURE, 0);
}

// Applies the same longitude factor as ToCamera, so the distance agrees with what is drawn.
float EyeDistanceScaled(const float p[3])
{
    const float x = p[0] * g_viewCore.ewScaleF;
    return std::sqrt(x * x + p[1] * p[1] + p[2] * p[2]);
}

}  // namespace

// Ship types: type, offset, spacing, half width, head steps, unused, fade, start intensity,
// capacity.
const TrailTypeRow TrailTypeTable[TRAIL_TYPE_ROWS + 1] = {
    {0x400, 0x30000, 0xA400, 0x9000, 6, 0, 0x100, 0xF000, 100},
    {0x402, 0x2B400, 0xB400, 0x8000, 5, 0, 0x100, 0xC000, 100},
    {0x405, 0x2B400, 0xB400, 0x8000, 5, 0, 0x140, 0xC000, 100},
    {0x406, 0x2B400, 0xB400, 0x8000, 5, 0, 0x140, 0xC000, 100},
    {0x407, 0x2B400, 0xB400, 0x8000, 5, 0, 0x140, 0xC000, 100},
    {0x408, 0x2B400, 0xB400, 0x8000, 5, 0, 0x140, 0xC000, 100},
    {0x409, 0x2B400, 0xB400, 0x8000, 5, 0, 0x140, 0xC000, 100},
    {0x40A, 0x2B400, 0xB400, 0x8000, 5, 0, 0x140, 0xC000, 100},
    {0x403, 0x1F000, 0x7E00, 0x5000, 5, 0, 0x140, 0xC000, 100},
    {0x404, 0x29000, 0x9400, 0x8000, 5, 0, 0x140, 0xC000, 100},
    {0x40B, 0xF000, 0x4000, 0x4000, 5, 0, 0x140, 0xA000, 100},
    {0x40E, 0x2B400, 0xB400, 0xA000, 5, 0, 0x140, 0xA000, 100},
    {0x40F, 0x2B400, 0xB400, 0x8000, 5, 0, 0x140, 0xA000, 100},
    {0x410, 0x19400, 0x6800, 0x6000, 5, 0, 0x140, 0x9000, 100},
    {0x411, 0x2B400, 0xB400, 0x8000, 6, 0, 0x1C0, 0x10000, 20},
    {0x412, 0x2E00, 0x980, 0x1800, 7, 0, 0x240, 0x4000, 14},
    {0x413, 0x2B400, 0xB400, 0x8000, 5, 0, 0x1C0, 0x4000, 14},
    {0x414, 0x2B400, 0xB400, 0x8000, 7, 0, 0x240, 0x5000, 20},
    {0x415, 0x3C00, 0x1000, 0xE00, 4, 0, 0x1C0, 0x3000, 12},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0},
};

// A record belongs to an object while TRAIL_IN_USE is set. Freeing clears just that bit, so old
// points stay in the ring until they are overwritten.
ObjectTrail ObjectTrails[OBJECT_TRAILS];
// Carries the last edge and alpha from one BeamDraw to the next, so the segments of one trail must
// be drawn in sequence. TrailsDraw sets the range, ObjectTrailDraw the segment index and count.
BeamStateRec g_beamState;
float TrailColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
CrashSiteDefaultsRec CrashSiteDefaults;
CrashSitePassRec g_crashSitePass;

// Searches up to the row of type -1, which must stay last in the table. A type without a row gives
// null, and the trail then runs on s_current.
static const TrailTypeRow *TrailRowOf(uint32_t type)
{
    for (const TrailTypeRow *r = TrailTypeTable; r->type != -1; r++)
        if ((uint32_t)r->type == type) return r;
    return nullptr;
}

// Does not look at TRAIL_IN_USE: a handle can still name a record that has been freed, so callers
// test the flag where it matters.
ObjectTrail *ObjectTrailOf(const MOBJ *obj)
{
    if (!obj || !IsTrailHandle(obj->attachmentHandle)) return nullptr;
    return &ObjectTrails[(obj->attachmentHandle & ~TRAIL_HANDLE_KIND_MASK) - 1];
}

// Returns 0 when a trail was attached and 1 when nothing was changed: no object, a live trail
// already there, another attachment in the word, or all records taken.
int ObjectTrailAttach(MOBJ *obj)
{
    if (!obj) return 1;
    ObjectTrail *own = ObjectTrailOf(obj);
    if (own && (own->flags & TRAIL_IN_USE)) return 1;
    // The word holds another attachment (the arresting wire): it is not given up for a trail.
    if (!own && obj->attachmentHandle != 0) return 1;
    // The first free record wins. An object whose handle names a freed record also comes through
    // here and gets a new handle.
    int index = 0;
    while (index < OBJECT_TRAILS && (ObjectTrails[index].flags & TRAIL_IN_USE)) index++;
    if (index == OBJECT_TRAILS) return 1;
    ObjectTrail &t = ObjectTrails[index];
    obj->attachmentHandle = TRAIL_HANDLE_KIND | HandleOfIndex(index);
    t.flags = TRAIL_IN_USE;
    // Emptying the counters is enough to drop the former owner's points, since the ring is read
    // through these counts.
    t.writeIndex = t.stored = t.visible = 0;
    t.distance = 0;
    obj->Flags3 |= FLAGS3_ATTACHMENT;
    // The style is fixed at attach time and decides in which of the two draw passes the trail
    // appears.
    if (ObjectCategoryOf(obj) != OBJCAT_SHIP) t.flags |= TRAIL_BEAM_STYLE;
    t.row = TrailRowOf(obj->type);
    // The row's capacity is capped at the size of the point array; a type without a row gets the
    // full array.
    t.capacity = (uint8_t)(t.row && t.row->capacity < TRAIL_POINTS ? t.row->capacity : TRAIL_POINTS);
    // The object's position at this moment becomes the trail's fixed origin. Points are stored as
    // 32-bit offsets from it and saturate if the object travels too far.
    t.originEwZone = obj->zoneX;
    t.originNsZone = obj->zoneZ;
    t.originEwOffset = (int32_t)obj->positionX;
    t.originNsOffset = (int32_t)obj->positionZ;
    return 0;
}

int ObjectTrailAttachC(MOBJ *obj) { return ObjectTrailAttach(obj); }

// Frees the record and clears the object's link to it. An object with a zero handle still gets its
// Flags3 bit cleared; one holding another kind of attachment is left untouched.
void ObjectTrailRelease(MOBJ *obj)
{
    if (!obj) return;
    if (obj->attachmentHandle != 0) {
        ObjectTrail *t = ObjectTrailOf(obj);
        if (!t) return;  // the arresting wire's record: not ours to free
        t->flags &= (uint8_t)~TRAIL_IN_USE;
    }
    // The handle has to go together with the record: once the record is given to another object, a
    // stale handle would lead this one to a trail that is not its own.
    obj->attachmentHandle = 0;
    obj->Flags3 &= (uint8_t)~FLAGS3_ATTACHMENT;
}

// Detaches the objects first, then sweeps the records, which also frees those that no visited
// object pointed to.
void ObjectTrailsReset(void)
{
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        // The walk stops at the first slot that yields no object; later slots are not visited.
        if (!obj) break;
        if (ObjectTrailOf(obj)) ObjectTrailRelease(obj);
    }
    for (ObjectTrail &t : ObjectTrails) t.flags &= (uint8_t)~TRAIL_IN_USE;
}

// The ground under the object, or its own altitude without a terrain cell.
static int32_t GroundUnder(const MOBJ *obj)
{
    // The high bits of the position are the cell inside the zone, and each zone adds 360. Position
    // 0x1400000 in zone 2 gives 5 + 720 = column 725. The bits below the cell number go to the
    // height lookup.
    int32_t column = (int32_t)(obj->positionX >> 22) + obj->zoneX * 360;
    int32_t row = (int32_t)(obj->positionZ >> 22) + obj->zoneZ * 360;
    TerrainCell *cell = GetTerrainCellPtr(column, row);
    if (!cell) return obj->altitude;
    return GetCellGroundHeight(cell, (int32_t)(obj->positionX & TERRAIN_CELL_MASK),
                               (int32_t)(obj->positionZ & TERRAIN_CELL_MASK));
}

// The scale is 16.16 fixed point: a factor of 0x8000 halves x. The product is formed in 64 bits so
// that it cannot overflow.
static int32_t ScaleX(int32_t x) { return (int32_t)(((int64_t)x * g_eastWestScale.scale) >> 16); }

// The previous point's edges as the mitred joint of its two segments at the half width.
static void MitreEdges(ObjectTrail *t, const int32_t next[3], int32_t halfWidth)
{
    // The write index has not advanced yet, so Prev of it is the last fixed point and the one
    // before that starts the first segment. At least two stored points are needed.
    TrailPoint &p = t->points[Prev(t->writeIndex, t->stored)];
    const TrailPoint &before = t->points[Prev(Prev(t->writeIndex, t->stored), t->stored)];
    LineIntersectBlock &b = g_lineIntersectBlock;
    b.direction1 = {p.centre[0] - before.centre[0], p.centre[1] - before.centre[1], p.centre[2] - before.centre[2]};
    b.direction2 = {next[0] - p.centre[0], next[1] - p.centre[1], next[2] - p.centre[2]};
    // The factor s goes in twice on purpose. The offsets are added to unscaled x, and an offset at
    // right angles to (s * s * x, z) is, after its own x is scaled by s, at right angles to the
    // true direction (s * x, z). One scaling would skew the ribbon's edges away from the equator.
    b.direction1.x = ScaleX(ScaleX(b.direction1.x));
    b.direction2.x = ScaleX(ScaleX(b.direction2.x));
    // With the joint at zero the two results are offsets, which are then added to the point's
    // centre.
    const Vec3i joint = {0, 0, 0};
    Vec3i left, right;
    LinePairOffsetCross(&joint, halfWidth, &left, &right);
    p.left[0] = p.centre[0] + left.x, p.left[1] = p.centre[1] + left.y, p.left[2] = p.centre[2] + left.z;
    p.right[0] = p.centre[0] + right.x, p.right[1] = p.centre[1] + right.y, p.right[2] = p.centre[2] + right.z;
}

// Adds the new point; 1 when it was fixed and the ring advanced, 0 for a wake's moving head.
static int TrailPointAdd(ObjectTrail *t, const MOBJ *obj, bool wake)
{
    // Reads s_current directly, so ObjectTrailUpdate must have copied the trail's row into it
    // before this call.
    const TrailTypeRow &c = s_current;
    int32_t along = wake ? c.offset : ObjectCategoryOf(obj) == OBJCAT_MISSILE ? MISSILE_POINT_OFFSET : OTHER_POINT_OFFSET;
    int32_t pos[3];
    BodyPointInFrame(t, obj, along, pos);
    // A wake takes the surface height below the ship's own position, not below the offset point at
    // the hull.
    if (wake) pos[1] = GroundUnder(obj);
    TrailPoint &p = t->points[t->writeIndex];
    // Both edges start on the centre, so a new point has no width until MitreEdges spreads it when
    // the next point is fixed.
    for (int k = 0; k < 3; k++) p.centre[k] = p.left[k] = p.right[k] = pos[k];
    // The first point is its own reference; a wake with nothing stored skips the distance test and
    // fixes it at once.
    if (t->stored == 0) std::memcpy(t->lastFixed, pos, sizeof pos);
    if (wake) {
        if (t->stored > 0) {
            int64_t dx = (int64_t)ScaleX(pos[0] - t->lastFixed[0]), dy = (int64_t)pos[1] - t->lastFixed[1],
                    dz = (int64_t)pos[2] - t->lastFixed[2];
            auto mag = [](int64_t v) { return Clamp32(v < 0 ? -v : v); };
            int32_t d = VectorLengthFixed(mag(dx), mag(dy), mag(dz));
            // The cap keeps distance / spacing within 0 to 1 for WakeFollow and the texture
            // offset. With spacing 0xA400, a head 0x5200 from the last fixed point stands at one
            // half.
            if (d > c.spacing) d = c.spacing;
            t->distance = d;
            // The write index stays put, so the next update overwrites the same slot: this is the
            // moving head.
            if (d < c.spacing) return 0;
        }
        std::memcpy(t->lastFixed, pos, sizeof pos);
        t->distance = 0;
        // Must run before the write index moves, because it finds the previous point from that
        // index.
        if (t->stored >= 2) MitreEdges(t, pos, c.halfWidth);
        p.intensity = c.startIntensity;
    }
    // Stored stops at capacity - 1, since one slot is kept for the head. Until the ring is full
    // the indices in use are 0 to stored, which is the range Prev wraps over.
    t->writeIndex = t->writeIndex + 1 >= t->capacity ? 0 : t->writeIndex + 1;
    if (t->stored < t->capacity - 1) t->stored++;
    return 1;
}

// A wake's first points ride along the hull; then the drawn copies follow the head.
static void WakeFollow(ObjectTrail *t, const MOBJ *obj)
{
    const TrailTypeRow &c = Params(t);
    // Covers the head and the points beside the hull, limited to what is stored; a fresh trail
    // still moves its head slot.
    int32_t n = t->stored < c.headSteps + 2 ? t->stored : c.headSteps + 2;
    if (n < 1) n = 1;
    int32_t index = t->writeIndex;
    for (int32_t k = 0; k < n; k++) {
        int32_t body[3];
        // Point k back from the head is pinned k spacings aft of the offset. For type 0x400 the
        // first three lie at 0x30000, 0x25C00 and 0x1B800 along the hull.
        BodyPointInFrame(t, obj, c.offset - k * c.spacing, body);
        TrailPoint &p = t->points[index];
        const int32_t dx = body[0] - p.centre[0], dz = body[2] - p.centre[2];
        // Centre and edges move by the same amount, which keeps the mitred width; heights are left
        // as they were.
        for (int32_t *e : {p.centre, p.left, p.right}) e[0] += dx, e[2] += dz;
        index = Prev(index, t->stored);
    }
    if (t->visible <= 0) return;
    // A 12-bit fraction of the way to the next fixed point: distance 0x5200 at spacing 0xA400
    // gives 2048, one half.
    const int64_t f = c.spacing > 0 ? (int64_t)t->distance * 4096 / c.spacing : 0;
    // At fraction 0 a point is drawn at its older neighbour, at 4096 at its own place. When a
    // point is fixed the numbering shifts by one and the fraction falls to 0, so each blended
    // point carries on from where it was drawn last.
    auto blend = [f](int32_t older, int32_t point) { return older + (int32_t)(((int64_t)point - older) * f >> 12); };
    index = StartIndex(t);
    for (int32_t i = 0; i < t->visible; i++) {
        // Counts from the old end, 0 being the oldest drawn point. The three oldest and those up
        // to headSteps are copied unblended.
        const int32_t m = t->visible - 1 - i;
        TrailPoint &p = t->points[index];
        const TrailPoint &q = t->points[Prev(index, t->stored)];
        p.drawnIntensity = blend(q.intensity, p.intensity);
        const bool asStored = m <= 2 || i <= c.headSteps;
        const int32_t *from[3] = {p.centre, p.left, p.right}, *older[3] = {q.centre, q.left, q.right};
        int32_t *to[3] = {p.drawnCentre, p.drawnLeft, p.drawnRight};
        // Heights too: a wake on water above sea level lies on that water.
        for (int e = 0; e < 3; e++)
            for (int k = 0; k < 3; k++) to[e][k] = asStored ? from[e][k] : blend(older[e][k], from[e][k]);
        index = Prev(index, t->stored);
    }
}

// Adds a point, then sets how much of the trail shows, then moves a wake's drawn copies. The order
// matters because WakeFollow uses the counts and the distance just written. May release the trail,
// after which the object has none.
void ObjectTrailUpdate(MOBJ *obj)
{
    ObjectTrail *t = ObjectTrailOf(obj);
    if (!t || SimPaused != 0 || !(t->flags & TRAIL_IN_USE)) return;
    // Later reads through s_current see this trail's row; without a row the values of the previous
    // trail stay in force.
    if (t->row) s_current = *t->row;
    const bool wake = ObjectCategoryOf(obj) == OBJCAT_SHIP;
    // Starts at 1 so that the visible length is still kept up when the flight is not running and
    // no point is added.
    int advanced = 1;
    if (FlightRunning()) {
        t->phase = (t->phase + PHASE_STEP) & PHASE_MASK;
        advanced = TrailPointAdd(t, obj, wake);
    }
    if (advanced) {
        if (obj->speed != 0 && (obj->Flags3 & FLAGS3_ATTACHMENT)) {
            // One less than stored, because each drawn point also needs an older neighbour to
            // reach back to.
            t->visible = t->stored - 1;
        } else {
            // A stopped or detached object lets its trail run out by one point for each update
            // that gets here, and gives up the record at zero. A wake's update with a moving head
            // does not get here.
            if (t->visible > 0) t->visible--;
            if (t->visible <= 0) {
                ObjectTrailRelease(obj);
                return;
            }
        }
    }
    if (wake) WakeFollow(t, obj);
}

// Moves the texture along the beams by 0.3 a step: 0.9 becomes 1.2 and wraps to 0.2. One
// subtraction is enough since the step is below 1.
void PhaseCounterStep(void)
{
    if (SimPaused != 0) return;
    g_beamState.phase += 0.3f;
    if (g_beamState.phase >= 1.0f) g_beamState.phase -= 1.0f;
}

// ---- Drawing ----------------------------------------------------------------------------------

static void TrailsDraw(bool beams)
{
    if (MapViewFlags.mapView != 0) return;
    DriverVect &d = g_driverVect;
    std::memcpy(g_polyRender.colour, TrailColour, sizeof TrailColour);
    d.TexFilterBilinear();
    g_polyDraw.textureLibrary = EFFECTS_LIBRARY;
    g_polyRender.styleByte = 0;
    g_sceneDrawBytes.draw2dMode = 1;
    // A zero scale would divide by zero below, so 1 takes its place.
    const int32_t zoom = g_viewCore.scaleZ != 0 ? g_viewCore.scaleZ : 1;
    // The division is done in integers before the multiplication: a scale of 4 gives 0x20000 * 128
    // = 0x1000000.
    g_beamState.range = (float)((int64_t)(BEAM_RANGE_BASE / zoom) * 128);
    for (ObjectTrail &t : ObjectTrails) {
        if (!(t.flags & TRAIL_IN_USE)) continue;
        if (((t.flags & TRAIL_BEAM_STYLE) != 0) == beams) ObjectTrailDraw(&t);
    }
    // Puts point filtering back for whatever is drawn next; any early return added above must not
    // skip it.
    d.TexFilterPoint();
    d.TexFilterModeA();
}

void ObjectTrailsDrawRibbons(void) { TrailsDraw(false); }
void ObjectTrailsDrawBeams(void) { TrailsDraw(true); }

// Walks from the newest drawn point to the oldest, pairing each with its older neighbour. The walk
// must go in this order because both styles carry an edge or alpha over from the segment before.
void ObjectTrailDraw(ObjectTrail *t)
{
    const bool beam = (t->flags & TRAIL_BEAM_STYLE) != 0;
    if (t->visible <= 0) return;
    int64_t base[3];
    FrameFromEye(t, base);
    int32_t index = StartIndex(t);
    g_beamState.segmentIndex = 0;
    // The fade of a beam is measured against all stored points, not just the visible ones.
    g_beamState.segmentCount = t->stored;
    g_polyDraw.renderMode = TRAIL_RENDER_MODE;
    // Without this reset a ribbon would begin with the alpha the previous trail ended on.
    s_ribbonAlpha = 1.0f;
    for (int32_t i = 0; i < t->visible; i++) {
        const int32_t m = t->visible - 1 - i;
        const TrailPoint &p = t->points[index];
        const TrailPoint &q = t->points[Prev(index, t->stored)];
        if (!beam) {
            // The last two points start no ribbon segment; the one at m == 2 already fades out to
            // nothing.
            if (m > 1) TrailRibbonSegmentDraw(t, &p, &q, i, m);
        } else if (m != 0) {
            float a[3], b[3];
            EyeRelative(base, p.centre, a);
            EyeRelative(base, q.centre, b);
            g_beamState.segmentIndex = i;
            // Point 0 just lays down a thin first edge. Point 1 gets width 1024, the exact value
            // by which BeamDraw chooses subdivision, so changing it here means changing it there.
            // The -1 asks for the computed fade.
            BeamDraw(a, b, i == 0 ? 1.0f : i == 1 ? 1024.0f : 1536.0f, -1.0f);
        }
        index = Prev(index, t->stored);
    }
}

// Draws from the edge left by the previous call to a new edge at a; b gives only the direction of
// the beam. Points are relative to the eye with x unscaled.
void BeamDraw(const float a[3], const float b[3], float width, float alpha)
{
    BeamStateRec &s = g_beamState;
    ScenePolyState.translucentQueue = 1;
    // This is a carried one segment further away from b, towards the part being drawn now, and the
    // range is tested there.
    const float q[3] = {a[0] + (a[0] - b[0]), a[1] + (a[1] - b[1]), a[2] + (a[2] - b[2])};
    const float distance = EyeDistanceScaled(q);
    if (distance > s.range) {
        BeamRestart(a);
        ScenePolyState.translucentQueue = 0;
        return;
    }
    // The side across the beam, facing the eye (which is the origin).
    const float t[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // The eye is the origin, so the negated point is the direction to it.
    const float e[3] = {-a[0], -a[1], -a[2]};
    float side[3] = {t[1] * e[2] - t[2] * e[1], t[2] * e[0] - t[0] * e[2], t[0] * e[1] - t[1] * e[0]};
    const float len = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    // A zero cross product, from coinciding points or a beam aimed at the eye, gives zero width
    // instead of a division by zero.
    for (float &c : side) c = len > 0.0f ? c / len * width : 0.0f;
    const float plus[3] = {a[0] + side[0], a[1] + side[1], a[2] + side[2]};
    const float minus[3] = {a[0] - side[0], a[1] - side[1], a[2] - side[2]};
    float edge[2][4];
    ToCamera(plus, edge[0]);
    ToCamera(minus, edge[1]);
    // Exactly -1 asks for the cubic fade. With 10 stored points segment 1 has f = 0.5 and alpha
    // 0.875; from segment 6 on, f reaches 1 and alpha is 0.
    if (alpha == -1.0f) {
        const float f = (float)(s.segmentIndex + 4) / (float)(s.segmentCount > 0 ? s.segmentCount : 1);
        alpha = 1.0f - f * f * f;
        if (alpha < 0.0f) alpha = 0.0f;
    }
    const float phase = s.phase;
    const float corners[4][7] = {
        {s.previousEdge[1][0], s.previousEdge[1][1], s.previousEdge[1][2], s.previousEdge[1][3], 1.0f + phase, 0.0f, s.previousAlpha},
        {s.previousEdge[0][0], s.previousEdge[0][1], s.previousEdge[0][2], s.previousEdge[0][3], 1.0f + phase, 1.0f, s.previousAlpha},
        {edge[0][0], edge[0][1], edge[0][2], edge[0][3], phase, 1.0f, alpha},
        {edge[1][0], edge[1][1], edge[1][2], edge[1][3], phase, 0.0f, alpha},
    };
    // The quad must be copied out before previousEdge is replaced by the new edge on the next
    // line.
    std::memcpy(s_beamQuad, corners, sizeof corners);
    std::memcpy(s.previousEdge, edge, sizeof edge);
    s.previousAlpha = alpha;
    // Segment 0 has no earlier edge of its own trail; what previousEdge held came from another
    // beam.
    if (s.segmentIndex >= 1) {
        if (width == 1024.0f)
            BeamDrawSubdivided(distance);
        else
            SubmitQuad(s_beamQuad);
    }
    ScenePolyState.translucentQueue = 0;
}

// Stands in for a quad beyond the range: a plain line from the middle of the old edge to the
// point. Both edges then collapse onto the point, so the next quad starts from a tip.
void BeamRestart(const float a[3])
{
    BeamStateRec &s = g_beamState;
    float p[4];
    ToCamera(a, p);
    if (s.segmentIndex >= 1) {
        float *v0 = g_workPoly.v[0].e, *v1 = g_workPoly.v[1].e;
        for (int k = 0; k < 4; k++) {
            // Relies on x, y, z and w being neighbouring slots of the vertex.
            v0[V3D_X + k] = (s.previousEdge[0][k] + s.previousEdge[1][k]) * 0.5f;
            v1[V3D_X + k] = p[k];
        }
        Line3dSubmit(g_polyRender.colour);
    }
    std::memcpy(s.previousEdge[0], p, sizeof p);
    std::memcpy(s.previousEdge[1], p, sizeof p);
}

void BeamDrawSubdivided(float distance)
{
    int n = distance > 0.0f ? (int)(100000.0f / distance) : 10;
    // Nearer beams get more strips: 25000 away gives 4, and the count is held between 2 and 10.
    n = n < 2 ? 2 : n > 10 ? 10 : n;
    // Corners 0 and 1 are the old edge, 3 and 2 the new one: each strip runs between two cuts.
    for (int k = 0; k < n; k++) {
        const float t0 = (float)k / (float)n, t1 = (float)(k + 1) / (float)n;
        float strip[4][7];
        // All seven values are interpolated, so texture and alpha run on without a step from strip
        // to strip.
        for (int c = 0; c < 7; c++) {
            const float s0 = s_beamQuad[0][c] + (s_beamQuad[3][c] - s_beamQuad[0][c]) * t0;
            const float s1 = s_beamQuad[1][c] + (s_beamQuad[2][c] - s_beamQuad[1][c]) * t0;
            const float e1 = s_beamQuad[1][c] + (s_beamQuad[2][c] - s_beamQuad[1][c]) * t1;
            const float e0 = s_beamQuad[0][c] + (s_beamQuad[3][c] - s_beamQuad[0][c]) * t1;
            strip[0][c] = s0, strip[1][c] = s1, strip[2][c] = e1, strip[3][c] = e0;
        }
        SubmitQuad(strip);
    }
}

// Draws one segment as two strips, left and right of the centre line. p is the point nearer the
// ship, q the older one. The positions come from the drawn copies that WakeFollow writes, so an
// update must have run first.
void TrailRibbonSegmentDraw(ObjectTrail *t, const TrailPoint *p, const TrailPoint *q, int32_t i, int32_t m)
{
    if (i < 1 || m < 1 || i >= t->capacity) return;
    const TrailTypeRow &c = Params(t);
    const int32_t h = c.headSteps;
    ScenePolyState.translucentQueue = 1;
    g_polyDraw.renderMode = TRAIL_RENDER_MODE;
    int64_t base[3];
    FrameFromEye(t, base);
    float P[3][3], Q[3][3];  // centre, left, right relative to the eye
    EyeRelative(base, p->drawnCentre, P[0]);
    EyeRelative(base, p->drawnLeft, P[1]);
    EyeRelative(base, p->drawnRight, P[2]);
    EyeRelative(base, q->drawnCentre, Q[0]);
    EyeRelative(base, q->drawnLeft, Q[1]);
    EyeRelative(base, q->drawnRight, Q[2]);
    // Depth bias by the distance, so that the ribbon stays above the surface it lies on.
    const int32_t k = (int32_t)(ApproxDistance3D(Clamp32((int64_t)(P[0][0] * g_viewCore.ewScaleF)),
                                                 Clamp32((int64_t)P[0][1]), Clamp32((int64_t)P[0][2])) >> 11);
    int bias = 0x10000;
    if (k >= 1) {
        // Falls with the cube of the distance step: k = 10 hits the cap of 65536, k = 16 gives
        // 24576 and k = 24 is already at the floor of 8192. Double arithmetic keeps the cube from
        // overflowing.
        double b = 100663296.0 / ((double)k * k * k);
        bias = b < 8192.0 ? 8192 : b > 65536.0 ? 65536 : (int)b;
    }
    g_driverVect.DepthBias(bias);
    // Haze by the older point's horizontal distance.
    const int32_t flat[2] = {Clamp32((int64_t)(Q[0][0] * g_viewCore.ewScaleF)), Clamp32((int64_t)Q[0][2])};
    const SceneDistancesRec &sd = g_sceneDistances;
    // The sum is held to 24 bits, so the haze ends up as a fraction from 0 to just under 1.
    int64_t hz = ((int64_t)(Vec2iApproxLength(flat) >> 8) + sd.hazeBase / 131072 + sd.altitudeHaze) * sd.hazeScale;
    if (hz > 0xFFFFFF) hz = 0xFFFFFF;
    if (hz < 0) hz = 0;
    const float haze = (float)hz / 16777216.0f;
    // Widths, centre shifts and alphas: the point nearer the ship first.
    float wP, wQ, cP, cQ, aP, aQ;
    if (i < h) {
        wP = kHeadWidth[i < 4 ? i : 4];
        wQ = kHeadWidth[i + 1 < 4 ? i + 1 : 4];
        // From point 2 on, the inner edge of each strip moves an eighth of the way outwards, which
        // opens a gap along the middle of the wake.
        cP = i >= 2 ? 0.125f : 0.0f;
        cQ = i + 1 >= 2 ? 0.125f : 0.0f;
        // With six head steps and no haze, i = 2 gives 0.5 and an alpha of 0.875; at the last head
        // step the cube is 1 and only the haze is left.
        const float tt = (float)(i + 1) / (float)h;
        aP = s_ribbonAlpha;
        aQ = 1.0f - (tt * tt * tt - haze);
        if (aQ < 0.0f) aQ = 0.0f;
    } else {
        // The first tail segment meets the head halfway and starts the fade again.
        wP = i == h ? (kHeadWidth[h < 4 ? h : 4] + 1.0f) * 0.5f : 1.0f;
        wQ = 1.0f;
        cP = i == h ? 0.0625f : 0.0f;
        cQ = 0.0f;
        // The 11 starts the tail some way into its fade: with 22 visible points the first tail
        // segment has 0.5 and ends at alpha 0.875.
        const float tt = (float)(i - h + 11) / (float)(t->visible > 0 ? t->visible : 1);
        aP = i == h ? 1.0f : s_ribbonAlpha;
        aQ = 1.0f - (tt * tt * tt - haze);
        aQ = aQ < 0.0f ? 0.0f : aQ > 1.0f ? 1.0f : aQ;
    }
    // Saved before the last segment's alpha is zeroed below; the next segment starts from this
    // value, so no seam shows.
    s_ribbonAlpha = aQ;
    // Each segment covers one texture repeat, shifted by the head's progress. Halfway to the next
    // point u runs from -0.5 to 0.5, and when distance returns to 0 the shift jumps by one whole
    // repeat.
    float u0 = 0.0f - (c.spacing > 0 ? (float)t->distance / (float)c.spacing : 0.0f), u1 = u0 + 1.0f;
    if (m <= 2) {
        u1 = (0.0f + 1.0f + u1) * 0.5f;
        aQ = 0.0f;
    }
    for (int side = 1; side <= 2; side++) {
        float pc[3], pe[3], qc[3], qe[3];
        for (int a = 0; a < 3; a++) {
            pc[a] = P[0][a] + (P[side][a] - P[0][a]) * cP;
            // Widths above 1 reach past the stored edge: 1.25 puts the corner a quarter further
            // out.
            pe[a] = P[0][a] + (P[side][a] - P[0][a]) * wP;
            qc[a] = Q[0][a] + (Q[side][a] - Q[0][a]) * cQ;
            qe[a] = Q[0][a] + (Q[side][a] - Q[0][a]) * wQ;
        }
        float corners[4][7];
        ToCamera(qc, corners[0]);
        ToCamera(qe, corners[1]);
        ToCamera(pe, corners[2]);
        ToCamera(pc, corners[3]);
        const float uv[4][3] = {{u1, 0.0f, aQ}, {u1, 1.0f, aQ}, {u0, 1.0f, aP}, {u0, 0.0f, aP}};
        // Fills slots 4 to 6 behind the four floats ToCamera has written.
        for (int v = 0; v < 4; v++) std::memcpy(&corners[v][4], uv[v], sizeof uv[v]);
        SubmitQuad(corners);
    }
    // The bias is driver state and would otherwise apply to whatever is drawn next.
    g_driverVect.DepthBias(0);
    ScenePolyState.translucentQueue = 0;
}

// ---- Crash sites ------------------------------------------------------------------------------

void CrashSiteDurationsSet(CrashSite *site, int32_t burnTime, int32_t smokeTime)
{
    // Times are rounded down to multiples of 256. For 120000 and 60000 this gives 119808, 111616
    // and 14848.
    site->burnTime = burnTime & ~0xFF;
    site->burnTimeLess = site->burnTime - 8192;
    site->smokeQuarter = (smokeTime / 4) & ~0xFF;
}

void CrashSiteDefaultsInit(void)
{
    // A throwaway site runs through the same rounding, so the defaults match what
    // CrashSiteDurationsSet would store.
    CrashSite scratch{};
    CrashSiteDurationsSet(&scratch, 120000, 60000);
    CrashSiteDefaults.burnTime = scratch.burnTime;
    CrashSiteDefaults.burnTimeLess = scratch.burnTimeLess;
    CrashSiteDefaults.smokeQuarter = scratch.smokeQuarter;
    CrashSiteDefaults.reuseWindow = 8192;
}

void CrashSiteFill(CrashSite *site, const MOBJ *obj, uint8_t extraFlags, int32_t expiryTime)
{
    static_assert(offsetof(CrashSite, gridCellX) == offsetof(MOBJ, gridCellX));
    static_assert(offsetof(CrashSite, positionX) == offsetof(MOBJ, positionX));
    static_assert(offsetof(CrashSite, altitude) == offsetof(MOBJ, altitude));
    static_assert(offsetof(CrashSite, positionZ) == offsetof(MOBJ, positionZ));
    static_assert(offsetof(CrashSite, zoneZ) == offsetof(MOBJ, zoneZ));
    static_assert(offsetof(CrashSite, zoneX) == offsetof(MOBJ, zoneX));
    if (!site || !obj) return;
    // Copies the leading bytes of the object, which works only while the shared fields have equal
    // offsets, as asserted above. It covers the whole site, so flags, expiry and any durations
    // must be set after it.
    std::memcpy(static_cast<void *>(site), obj, sizeof *site);
    site->flags = (uint8_t)(CRASH_SITE_IN_USE | extraFlags);
    site->expiryTime = expiryTime;
}

static void CrashSiteDraw(CrashSite &site, uint32_t distance)
{
    static SceneDrawItem s_item;  // the crash sites' own item: its slot lasts from frame to frame
    SceneDrawItem &item = SceneDynamicItem;
    // The shared dynamic item is loaded from the saved one, used for the draw, and the parts worth
    // keeping are copied back at the end.
    item = s_item;
    item.variant[0] = 0;
    g_modelDraw.drawnFromObject = 0;
    const ViewCoreParams &e = g_viewCore;
    // Expressed in the eye's zone, taking the short way round, so subtracting the eye's offset
    // gives the relative position directly.
    item.worldX = (int64_t)site.positionX + EwZoneSteps(site.zoneX, e.eyeEwZone) * kZoneUnits;
    item.worldZ = (int64_t)site.positionZ + ((int64_t)site.zoneZ - e.eyeNsZone) * kZoneUnits;
    item.altitude = site.altitude;
    item.relX = (int32_t)((item.worldX - e.eyeEwOffset) >> 8);
    item.relY = (int32_t)(((int64_t)site.altitude - e.eyeAltitude) >> 8);
    item.relZ = (int32_t)((item.worldZ - e.eyeNsOffset) >> 8);
    item.distance = distance;
    item.drawFlags |= DRAW_ITEM_TYPED | DRAW_ITEM_VARIANT_RELOAD;
    item.typeCode = CRASH_SITE_MODEL;
    const int32_t column = (int32_t)(site.positionX >> 22) + site.zoneX * 360;
    const int32_t row = (int32_t)(site.positionZ >> 22) + site.zoneZ * 360;
    int32_t dc = column - g_viewParams.eyeColumnX;
    // There are 16 * 360 = 5760 columns around; a difference of 5759 becomes -1.
    if (dc >= 2880) dc -= 5760;
    if (dc < -2880) dc += 5760;
    item.relColumn = dc;
    item.relRow = row - g_viewParams.eyeColumnZ;
    // Without a terrain cell the site is not drawn, and the saved item keeps its former state.
    if (!GetTerrainCellPtr(column, row)) return;
    item.modelList = BuiltinModelRefList();
    g_sceneCalls.ModelDrawObject(distance);
    // Every site shares this one saved item, so the next site drawn starts from what this one
    // leaves.
    s_item.drawFlags = item.drawFlags;
    s_item.slotWord = item.slotWord;
    s_item.variant[1] = item.variant[1];
}

void CrashSitesDraw(void)
{
    const ViewCoreParams &e = g_viewCore;
    const SceneDistancesRec &sd = g_sceneDistances;
    const int32_t clock = (int32_t)SimClock.elapsedMs;
    for (int index = 0; index < CRASH_SITES; index++) {
        CrashSite &site = WreckMarks[index];
        if (!(site.flags & CRASH_SITE_IN_USE)) continue;
        g_crashSitePass.current = index;
        int64_t dx = EwRelative(site.zoneX, (int32_t)site.positionX, e.eyeEwZone, e.eyeEwOffset) >> 8;
        const int64_t dy = ((int64_t)site.altitude - e.eyeAltitude) >> 8;
        const int64_t dz = NsRelative(site.zoneZ, (int32_t)site.positionZ, e.eyeNsZone, e.eyeNsOffset) >> 8;
        // The longitude factor goes on after the shift to global units, so the distance matches
        // the scaled view.
        dx = (int64_t)((double)dx * e.ewScaleF);
        const uint32_t distance = ApproxDistance3D(Clamp32(dx), Clamp32(dy), Clamp32(dz));
        site.eyeDistance = distance;
        // Farther sites are skipped before their expiry is looked at, so a timed record can
        // outlive its time until the eye comes near.
        if (distance > CRASH_SITE_KEEP) continue;
        int64_t haze = ((int64_t)distance + sd.hazeBase / 65536 + sd.altitudeHaze) * sd.hazeScale;
        haze = haze > 0xFFFFFF ? 0xFFFFFF : haze < 0 ? 0 : haze;
        // The top byte of the 24-bit haze: 0x800000 gives 128, and the second value is then (255 -
        // 128) / 2 = 63.
        const int32_t fog = (int32_t)(haze >> 16) > 255 ? 255 : (int32_t)(haze >> 16);
        g_crashSitePass.fog = (uint8_t)fog;
        g_crashSitePass.fogSecond = (uint8_t)((255 - fog) / 2);
        // Timed records are not drawn here. Once the clock reaches their expiry the whole record
        // is zeroed, which also clears the in-use flag and frees the slot.
        if (site.flags & CRASH_SITE_TIMED) {
            if (site.expiryTime > clock) continue;
            std::memset(static_cast<void *>(&site), 0, sizeof site);
            continue;
        }
        if (distance > CRASH_SITE_DRAW) continue;
        CrashSiteDraw(site, distance);
    }
}
