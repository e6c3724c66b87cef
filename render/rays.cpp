// Ground ray tests: the march over the triangles of the loaded terrain cells, the segment
// tests of objects with their hit marker, the raised-surface strips of a cell and the integer
// ray-plane intersection. Owns RayDirection and the ray state RayHit.
//
// The march steps square by square in the horizontal plane (in double precision, exact for
// these magnitudes) and splits each square at its diagonal, so every triangle under the ray is
// tested in order; the first one the ray enters from above is the hit. A zero direction misses
// before anything divides by its dominant component. A strip list is read only when its header
// is marked built, and only inside its region's road image.
#include "render/rays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/worldpos.h"
#include "render/terrainstep.h"
#include "sim/mobj.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"

int32_t RayDirection[3];
RayStateRec RayHit;

constexpr int32_t kCell = TERRAIN_CELL_OFFSET_UNITS;
constexpr int32_t kQuad = TERRAIN_QUAD_SIZE;
constexpr int32_t kSquares = TERRAIN_QUADS_PER_SIDE;
constexpr int32_t kNearVertical = 0xC00;      // |x| and |z| at most this of 0x4000, y >= 0: no walk
constexpr int32_t kStepsPerQuad = kQuad >> 8;  // a square in steps of 256
constexpr double kNormalScale = 16384.0;       // 2.14
// More squares than the four near regions hold along any line: a walk that gets here is a
// fault, not a long ray.
constexpr int32_t kWalkLimit = 4 * 2 * 8 * kSquares * 2;
constexpr double kEndless = std::numeric_limits<double>::infinity();
// Bit 0x40 of a hit marker's first byte: its position holds the last test's hit.
constexpr uint8_t kMarkerHit = 0x40;

// The plane of flat sea level, for the default cell's planes before the drawer prepares it.
constexpr float kSeaLevel[4] = {0.0f, 1.0f, 0.0f, 0.0f};

// ---- Small arithmetic ---------------------------------------------------------------------------
static int32_t ClampToInt32(__int128 v)
{
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int32_t)v;
}

static uint64_t Magnitude(int32_t v) { return v < 0 ? 0 - (uint64_t)(int64_t)v : (uint64_t)v; }

// a / b rounded to the nearest integer (b not 0).
static __int128 DivRound(__int128 a, __int128 b)
{
    if (b < 0) a = -a, b = -b;
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

static uint16_t LoadU16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

static int16_t LoadI16(const uint8_t *p)
{
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

static int32_t LoadI32(const uint8_t *p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

static bool IsZero(const int32_t *d) { return d[0] == 0 && d[1] == 0 && d[2] == 0; }

// ---- Cells, squares and triangles ---------------------------------------------------------------
// The cell the march reads: the flat default cell stands in for one that is not a full cell
// with planes, as it does for the height queries.
static TerrainCell *WalkedCell(TerrainCell *cell)
{
    const bool full = cell->quadsX >= (uint32_t)kSquares && (cell->cellFlags & CELL_PLANES_BUILT);
    return full ? cell : &DefaultTerrainCell;
}

// The triangle of square (qx, qz) that holds the point (fx, fz) inside it: even squares are
// split from south-west to north-east, odd ones from south-east to north-west.
static int TriangleSide(int32_t qx, int32_t qz, double fx, double fz)
{
    if (((qx ^ qz) & 1) == 0) return fx <= fz ? 0 : 1;
    return kQuad - fx >= fz ? 0 : 1;
}

static const float *TrianglePlane(const TerrainCell *cell, int32_t qx, int32_t qz, int side)
{
    const float *p = cell->posts[qz * TERRAIN_POSTS_PER_SIDE + qx].plane[side];
    return p[1] == 0.0f ? kSeaLevel : p;
}

// The ray from its start point (relative to the current cell) along its direction.
struct MarchRay {
    double x, y, z;
    double dx, dy, dz;
};

// How far the ray's point at t lies above the triangle's plane, in the plane's measure.
static double Above(const float *p, const MarchRay &r, double t)
{
    const double v = p[0] * (r.x + t * r.dx) + p[1] * (r.y + t * r.dy) + p[2] * (r.z + t * r.dz) + p[3];
    return p[1] < 0.0f ? -v : v;
}

// Its change along the ray.
static double Descent(const float *p, const MarchRay &r)
{
    const double v = p[0] * r.dx + p[1] * r.dy + p[2] * r.dz;
    return p[1] < 0.0f ? -v : v;
}

// The part of the ray over square (qx, qz) from t0 to t1 (endless for a vertical ray), cut at
// the square's diagonal: the side of the first triangle the ray enters from above, or -1.
static int SquareHit(const TerrainCell *cell, int32_t qx, int32_t qz, const MarchRay &r, double t0, double t1)
{
    const double sx = (double)qx * kQuad, sz = (double)qz * kQuad;
    double cut = -1.0, k;
    if (((qx ^ qz) & 1) == 0) {
        k = r.dz - r.dx;
        if (k != 0.0) cut = -((r.z - sz) - (r.x - sx)) / k;
    } else {
        k = r.dx + r.dz;
        if (k != 0.0) cut = -((r.x - sx) + (r.z - sz) - kQuad) / k;
    }
    double ends[3] = {t0, t1, t1};
    int parts = 1;
    if (cut > t0 && cut < t1) {
        ends[1] = cut;
        parts = 2;
    }
    for (int i = 0; i < parts; i++) {
        const double a = ends[i], b = ends[i + 1];
        const double mid = std::isinf(b) ? a : 0.5 * (a + b);
        const int side = TriangleSide(qx, qz, r.x + mid * r.dx - sx, r.z + mid * r.dz - sz);
        const float *p = TrianglePlane(cell, qx, qz, side);
        const double before = Above(p, r, a);
        const double after = std::isinf(b) ? Descent(p, r) : Above(p, r, b);
        if (before >= 0.0 && after < 0.0) return side;
    }
    return -1;
}

// Keeps a march's hit in the ray state: the cell and square, the triangle and its integer
// plane with the distance through the triangle's corner post, from the start cell's corner.
static void MarchHit(TerrainCell *cell, int32_t qx, int32_t qz, int side, const int32_t *cellSteps)
{
    RayStateRec &s = RayHit;
    const TerrainCell *walked = WalkedCell(cell);
    s.region = TerrainCursor.region;
    s.cell = cell;
    s.cellSteps[0] = cellSteps[0];
    s.cellSteps[1] = cellSteps[1];
    s.square[0] = qx;
    s.square[1] = qz;
    s.parity = (uint8_t)side;
    s.triangle = TrianglePlane(walked, qx, qz, side);
    for (int i = 0; i < 3; i++) s.plane[i] = (int32_t)std::lround(-(double)s.triangle[i] * kNormalScale);
    // Both triangles of an even square hold its south-west post; the second triangle of an
    // odd one holds the north-east post instead.
    const int32_t corner = side == 1 && ((qx + qz) & 1) ? 1 : 0;
    const int32_t px = qx + corner, pz = qz + corner;
    const double post[3] = {(double)(cellSteps[0] * kSquares + px) * kStepsPerQuad,
                            walked->posts[pz * TERRAIN_POSTS_PER_SIDE + px].height / 256.0,
                            (double)(cellSteps[1] * kSquares + pz) * kStepsPerQuad};
    const double dot = s.plane[0] * post[0] + s.plane[1] * post[1] + s.plane[2] * post[2];
    s.plane[3] = (int32_t)std::clamp(std::llround(-dot / 256.0), (long long)INT32_MIN, (long long)INT32_MAX);
}

// Moves the walk into the next cell when the square indices left the current one. The ray's
// start moves with the origin; false when there is no loaded cell there.
static bool CrossCell(TerrainCell **cell, MarchRay &r, int32_t &qx, int32_t &qz, int32_t *cellSteps)
{
    if (qx >= kSquares || qx < 0) {
        const bool east = qx >= kSquares;
        *cell = east ? TerrainCursorStepEast() : TerrainCursorStepWest();
        if (!*cell) return false;
        r.x += east ? -(double)kCell : (double)kCell;
        qx = east ? 0 : kSquares - 1;
        cellSteps[0] += east ? 1 : -1;
    }
    if (qz >= kSquares || qz < 0) {
        const bool north = qz >= kSquares;
        *cell = north ? TerrainCursorStepNorth() : TerrainCursorStepSouth();
        if (!*cell) return false;
        r.z += north ? -(double)kCell : (double)kCell;
        qz = north ? 0 : kSquares - 1;
        cellSteps[1] += north ? 1 : -1;
    }
    return true;
}

// The square walk from square (qx, qz) of the cell.
static int Walk(TerrainCell *cell, MarchRay r, int32_t qx, int32_t qz, int32_t *cellSteps)
{
    double t = 0.0;
    for (int32_t n = 0; n < kWalkLimit; n++) {
        const double tx = r.dx > 0.0   ? ((qx + 1.0) * kQuad - r.x) / r.dx
                          : r.dx < 0.0 ? ((double)qx * kQuad - r.x) / r.dx
                                       : kEndless;
        const double tz = r.dz > 0.0   ? ((qz + 1.0) * kQuad - r.z) / r.dz
                          : r.dz < 0.0 ? ((double)qz * kQuad - r.z) / r.dz
                                       : kEndless;
        const double end = std::max(t, std::min(tx, tz));
        const int side = SquareHit(WalkedCell(cell), qx, qz, r, t, end);
        if (side >= 0) {
            MarchHit(cell, qx, qz, side, cellSteps);
            return 1;
        }
        if (std::isinf(end)) return 0;
        t = end;
        if (tx <= tz) qx += r.dx > 0.0 ? 1 : -1;
        else qz += r.dz > 0.0 ? 1 : -1;
        if (!CrossCell(&cell, r, qx, qz, cellSteps)) return 0;
    }
    DebugTrap();
    return 0;
}

// A start coordinate outside the cell moves it one cell that way (once per axis).
static bool StartInCell(TerrainCell **cell, int64_t &x, int64_t &z, int32_t *cellSteps)
{
    if (x < 0 || x >= kCell) {
        const bool east = x >= kCell;
        *cell = east ? TerrainCursorStepEast() : TerrainCursorStepWest();
        x += east ? -kCell : kCell;
        cellSteps[0] = east ? 1 : -1;
        if (!*cell) return false;
    }
    if (z < 0 || z >= kCell) {
        const bool north = z >= kCell;
        *cell = north ? TerrainCursorStepNorth() : TerrainCursorStepSouth();
        z += north ? -kCell : kCell;
        cellSteps[1] = north ? 1 : -1;
        if (!*cell) return false;
    }
    return x >= 0 && x < kCell && z >= 0 && z < kCell;
}

// ---- Raised-surface strips ----------------------------------------------------------------------
// A strip list: a u16 header (0xFFFF: no strips; bit 15: built), then cross-sections of 124
// bytes, the last one's first word 0xFFFF. A cross-section's first word with bit 15 set starts
// a new strip. Between two cross-sections of one strip lies a segment of three faces, whose
// planes the first of the two holds: an i16 normal (x, y, z) and an i32 distance each, with
// the face's corners as points (x, altitude, z: three i16, steps of 256) of both.
enum : int32_t {
    STRIP_SECTION_BYTES = 124,
    STRIP_NONE = 0xFFFF,
    STRIP_BUILT = 0x8000,
    STRIP_STARTS = 0x8000,
    STRIP_INNER_LEFT = 40,
    STRIP_INNER_RIGHT = 54,
    STRIP_OUTER_LEFT = 68,
    STRIP_OUTER_RIGHT = 82,
    STRIP_BOX_WIDEN = 0xC0,
    STRIP_BOX_RAISE = 0x80,
};

// The three faces of a segment: where their planes lie in the first cross-section, and their
// corners (a point offset, in this cross-section or the next).
struct StripCornerAt {
    bool next;
    int32_t at;
};
struct StripFaceAt {
    int32_t plane;
    StripCornerAt corners[4];
};
constexpr StripFaceAt kStripFaces[3] = {
    // The surface, the left shoulder and the right shoulder.
    {10,
     {{false, STRIP_INNER_RIGHT}, {true, STRIP_INNER_RIGHT}, {true, STRIP_INNER_LEFT}, {false, STRIP_INNER_LEFT}}},
    {20, {{true, STRIP_OUTER_LEFT}, {false, STRIP_OUTER_LEFT}, {false, STRIP_INNER_LEFT}, {true, STRIP_INNER_LEFT}}},
    {30,
     {{false, STRIP_OUTER_RIGHT}, {true, STRIP_OUTER_RIGHT}, {true, STRIP_INNER_RIGHT}, {false, STRIP_INNER_RIGHT}}},
};
constexpr int32_t kStripPoints[4] = {STRIP_INNER_LEFT, STRIP_INNER_RIGHT, STRIP_OUTER_LEFT, STRIP_OUTER_RIGHT};

// The cross-sections of the cell's strip list and the bytes the region's road image holds
// from them on; null when the cell has none or the list is not built.
static const uint8_t *StripList(const RegionRecord *region, const TerrainCell *cell, int64_t *bytes)
{
    if (!region || !cell || !cell->roadList || !region->roads) return nullptr;
    const int64_t size = region->roadsSize, at = cell->roadList;
    if (at + 2 > size) return nullptr;
    const uint16_t header = LoadU16(region->roads + at);
    if (header == STRIP_NONE || !(header & STRIP_BUILT)) return nullptr;
    *bytes = size - at - 2;
    return region->roads + at + 2;
}

// Whether the segment's widened box holds the point below its top.
static bool SegmentBoxHolds(const uint8_t *section, const uint8_t *next, const int32_t *point)
{
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, z0 = INT32_MAX, z1 = INT32_MIN, top = INT32_MIN;
    for (const uint8_t *s : {section, next}) {
        for (int32_t at : kStripPoints) {
            const int32_t x = LoadI16(s + at), y = LoadI16(s + at + 2), z = LoadI16(s + at + 4);
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            z0 = std::min(z0, z), z1 = std::max(z1, z);
            top = std::max(top, y);
        }
    }
    return point[0] >= x0 - STRIP_BOX_WIDEN && point[0] <= x1 + STRIP_BOX_WIDEN &&
           point[2] >= z0 - STRIP_BOX_WIDEN && point[2] <= z1 + STRIP_BOX_WIDEN && top + STRIP_BOX_RAISE > point[1];
}

// The faces of one segment that face the ray: 1 on the first one met.
static int SegmentHit(const uint8_t *section, const uint8_t *next, const int32_t *direction, int32_t *plane)
{
    for (const StripFaceAt &face : kStripFaces) {
        int16_t normal[3];
        for (int i = 0; i < 3; i++) normal[i] = LoadI16(section + face.plane + 2 * i);
        const int32_t distance = LoadI32(section + face.plane + 6);
        const int64_t facing = (int64_t)normal[0] * direction[0] + (int64_t)normal[1] * direction[1] +
                               (int64_t)normal[2] * direction[2];
        if (facing < 0) continue;
        // A count byte, a spare byte, four corners and room for the test to close the loop.
        uint8_t polygon[2 + 6 * 5] = {4, 0};
        for (int c = 0; c < 4; c++)
            std::memcpy(polygon + 2 + 6 * c, (face.corners[c].next ? next : section) + face.corners[c].at, 6);
        Vec3i hit;
        g_rayTestBlock.axis = RayHit.axis;  // the test's projection follows the ray's axis code
        if (!RayPolygonTest(normal, distance, polygon, &hit)) continue;
        RayHit.point[0] = hit.x;
        RayHit.point[1] = hit.y;
        RayHit.point[2] = hit.z;
        const int32_t n[3] = {normal[0], normal[1], normal[2]};
        RayPermute(n, RayHit.axis, plane);
        plane[3] = (int32_t)DivRound(distance, 256);
        return 1;
    }
    return 0;
}

// ---- Segment tests ------------------------------------------------------------------------------
// Where the line through p (in the axis order, in steps of 256 times `scale`) along the
// permuted direction meets the permuted plane, in the units of p; false when it runs along
// the plane or the direction's first component is 0.
static bool LineMeetsPlane(const __int128 *p, const int32_t *direction, const int32_t *plane, int64_t scale,
                           __int128 *out)
{
    const __int128 d0 = direction[0], d1 = direction[1], d2 = direction[2];
    const __int128 n0 = plane[0], n1 = plane[1], n2 = plane[2];
    const __int128 across = n0 * d0 + n1 * d1 + n2 * d2;
    if (d0 == 0 || across == 0) return false;
    // The dominant coordinate first, then the others along the line from it.
    const __int128 rest = n1 * p[1] + n2 * p[2] + (__int128)plane[3] * 256 * scale;
    const __int128 bound = (__int128)1 << 48;  // far outside the world, and no overflow below
    out[0] = std::clamp(DivRound(-(d0 * rest - p[0] * (n1 * d1 + n2 * d2)), across), -bound, bound);
    out[1] = p[1] + DivRound((out[0] - p[0]) * d1, d0);
    out[2] = p[2] + DivRound((out[0] - p[0]) * d2, d0);
    return true;
}

// The direction's x in the east-west scale of the latitude.
static int32_t EastWestScaled(int32_t x) { return ClampToInt32(((__int128)x * g_eastWestScale.scale) >> 16); }

static int SegmentHitFromObject(const MOBJ *obj, int32_t *distance)
{
    TerrainCell *cell = RayCellOfObject(obj);
    if (!cell) return 0;
    const int32_t direction[3] = {EastWestScaled(RayDirection[0]), RayDirection[1], RayDirection[2]};
    const int32_t start[3] = {(int32_t)(obj->positionX & TERRAIN_CELL_MASK), obj->altitude,
                              (int32_t)(obj->positionZ & TERRAIN_CELL_MASK)};
    if (!TerrainRayMarch(direction, start, cell)) return 0;
    // The intersection from the object's own position, kept in steps of 256.
    RayStateRec &s = RayHit;
    int32_t from[3], plane[4];
    RayPermute(start, s.axis, from);
    RayPermute(s.plane, s.axis, plane);
    plane[3] = s.plane[3];
    const __int128 p[3] = {from[0], from[1], from[2]};
    __int128 hit[3] = {p[0], p[1], p[2]};
    LineMeetsPlane(p, s.permuted, plane, 256, hit);
    int32_t point[3], span[3];
    for (int i = 0; i < 3; i++) {
        point[i] = ClampToInt32(DivRound(hit[i], 256));
        span[i] = ClampToInt32(DivRound(hit[i] - p[i], 256));
    }
    RayPermute(point, s.axis, s.point);
    const uint32_t d = ApproxDistance3D(span[0], span[1], span[2]);
    if (distance) *distance = (int32_t)std::min<uint32_t>(d, RAY_MISS_DISTANCE - 1);
    return 1;
}

uint8_t RayAxisCode(const int32_t *d)
{
    const uint64_t x = Magnitude(d[0]), y = Magnitude(d[1]), z = Magnitude(d[2]);
    if (x >= y && x >= z) return RAY_AXIS_X;
    return y >= z ? RAY_AXIS_Y : RAY_AXIS_Z;
}

void RayPermute(const int32_t *v, uint8_t axis, int32_t *out)
{
    const int32_t x = v[0], y = v[1], z = v[2];
    out[0] = axis == RAY_AXIS_X ? x : axis == RAY_AXIS_Y ? y : z;
    out[1] = axis == RAY_AXIS_Y ? x : y;
    out[2] = axis == RAY_AXIS_Z ? x : z;
}

TerrainCell *RayCellOfObject(const MOBJ *obj)
{
    RayHit.region = nullptr;
    RayHit.cell = nullptr;
    RegionRecord *region;
    int32_t column, row;
    if (!obj || !FindLoadedRegion(obj->gridCellX, obj->gridCellZ, &region, &column, &row) || !region->terrainMesh)
        return nullptr;
    TerrainCursor = TerrainCursorRec{region, region->regionX, region->regionZ, column, row};
    RayHit.region = region;
    RayHit.cell = RegionMeshCell(region->terrainMesh, row * TERRAIN_REGION_CELLS_SIDE + column);
    return RayHit.cell;
}

int TerrainRayMarch(const int32_t *direction, const int32_t *start, TerrainCell *cell)
{
    RayStateRec &s = RayHit;
    const bool groundStart = s.groundStart != 0;
    s.groundStart = 0;
    if (!direction || !start || !cell) return 0;
    s.axis = RayAxisCode(direction);
    RayPermute(direction, s.axis, s.permuted);
    // Upward or level and nearly vertical (a zero direction among them): nothing to meet. The
    // bound is for a direction of length 0x4000, taken in proportion to the length given, so a
    // short difference of positions is not mistaken for a near-vertical ray.
    const double length = std::sqrt((double)direction[0] * direction[0] + (double)direction[1] * direction[1] +
                                    (double)direction[2] * direction[2]);
    const double bound = kNearVertical * length / kNormalScale;
    if (direction[1] >= 0 && (double)Magnitude(direction[0]) <= bound && (double)Magnitude(direction[2]) <= bound)
        return 0;
    int64_t x = start[0], z = start[2];
    int32_t cellSteps[2] = {0, 0};
    if (!StartInCell(&cell, x, z, cellSteps)) return 0;
    const int32_t qx = (int32_t)(x >> TERRAIN_QUAD_SHIFT), qz = (int32_t)(z >> TERRAIN_QUAD_SHIFT);
    MarchRay r{(double)x,           (double)start[1],     (double)z,
               (double)direction[0], (double)direction[1], (double)direction[2]};
    if (groundStart) {
        const TerrainCell *walked = WalkedCell(cell);
        const int side = TriangleSide(qx, qz, (double)(x & TERRAIN_QUAD_MASK), (double)(z & TERRAIN_QUAD_MASK));
        const float *p = TrianglePlane(walked, qx, qz, side);
        r.y = -(p[0] * r.x + p[2] * r.z + p[3]) / p[1];
        s.groundHeight = (cell->cellFlags & CELL_PLANES_BUILT) ? GetCellGroundHeight(cell, (int32_t)x, (int32_t)z)
                                                               : (int32_t)std::lround(r.y);
        const double descent = Descent(p, r);
        if (descent > 0.0) return 0;  // leaves the ground
        if (descent < 0.0) {          // goes into it where it starts
            MarchHit(cell, qx, qz, side, cellSteps);
            return 1;
        }
    }
    return Walk(cell, r, qx, qz, cellSteps);
}

int ModelSegmentHit(const MOBJ *obj, int32_t *distance)
{
    if (distance) *distance = RAY_MISS_DISTANCE;
    if (!obj) return 0;
    const TerrainCursorRec saved = TerrainCursor;
    const int hit = SegmentHitFromObject(obj, distance);
    TerrainCursor = saved;
    return hit;
}

int ObjectSegmentHit(const MOBJ *obj, const int32_t *direction, MOBJ *marker, int32_t *distance)
{
    for (int i = 0; i < 3; i++) RayDirection[i] = direction ? direction[i] : 0;
    int32_t d = RAY_MISS_DISTANCE;
    const int hit = ModelSegmentHit(obj, &d);
    if (distance) *distance = d;
    if (!marker) return hit ? 0 : 1;
    if (!hit) {
        marker->Flags0 &= (uint8_t)~kMarkerHit;
        return 1;
    }
    // The hit lies in the object's cell or a neighbour: the cell corner plus the hit's offset,
    // brought back into the zone (one zone step at most).
    const uint32_t corner = ~(uint32_t)TERRAIN_CELL_MASK;
    int32_t x, z;
    uint8_t zoneX, zoneZ;
    WrapZoneEastWestC(obj->zoneX, ClampToInt32((int64_t)(obj->positionX & corner) + (int64_t)RayHit.point[0] * 256),
                      &x, &zoneX);
    WrapZoneNorthSouthC(obj->zoneZ,
                        ClampToInt32((int64_t)(obj->positionZ & corner) + (int64_t)RayHit.point[2] * 256), &z, &zoneZ);
    marker->Flags0 |= kMarkerHit;
    marker->positionX = (uint32_t)x;
    marker->zoneX = zoneX;
    marker->positionZ = (uint32_t)z;
    marker->zoneZ = zoneZ;
    marker->altitude = ClampToInt32((int64_t)RayHit.point[1] * 256);
    return 0;
}

int RaisedSurfaceRayTest(const int32_t *point, const int32_t *direction, int32_t *plane)
{
    if (!point || !direction || !plane || IsZero(direction)) return 0;
    int64_t bytes = 0;
    const uint8_t *list = StripList(RayHit.region, RayHit.cell, &bytes);
    if (!list) return 0;
    RayStateRec &s = RayHit;
    s.axis = RayAxisCode(direction);
    RayPermute(direction, s.axis, s.permuted);
    // The polygon test takes the direction with its dominant component at 0x4000, so its 32-bit
    // products hold for any length given.
    RayTestBlock &b = g_rayTestBlock;
    const int64_t lead = (int64_t)Magnitude(s.permuted[0]);
    for (int i = 0; i < 3; i++) b.direction[i] = (int32_t)DivRound((__int128)s.permuted[i] * 0x4000, lead);
    RayPermute(point, s.axis, b.point);
    for (int64_t at = 0; at + 2 * STRIP_SECTION_BYTES <= bytes; at += STRIP_SECTION_BYTES) {
        const uint8_t *section = list + at, *next = section + STRIP_SECTION_BYTES;
        if (LoadU16(section) == STRIP_NONE || LoadU16(next) == STRIP_NONE) break;
        if (LoadU16(next) & STRIP_STARTS) continue;  // the next strip starts there
        if (SegmentBoxHolds(section, next, point) && SegmentHit(section, next, direction, plane)) return 1;
    }
    return 0;
}

int RayPlaneIntersect(const int32_t *point, const int32_t *direction, const int32_t *plane)
{
    RayStateRec &s = RayHit;
    int32_t p[3];
    RayPermute(point, s.axis, p);
    const __int128 from[3] = {p[0], p[1], p[2]};
    __int128 hit[3];
    if (!LineMeetsPlane(from, direction, plane, 1, hit)) {
        for (int i = 0; i < 3; i++) s.point[i] = point[i];
        return 0;
    }
    const int32_t meet[3] = {ClampToInt32(hit[0]), ClampToInt32(hit[1]), ClampToInt32(hit[2])};
    RayPermute(meet, s.axis, s.point);
    return 1;
}

ProjectileSegmentRec ProjectileSegment;

int ProjectileSegmentQueries(TerrainCell *cell)
{
    ProjectileSegmentRec &s = ProjectileSegment;
    if (!cell) return 0;
    const float *plane = nullptr;
    const int32_t ground = GetGroundHeight(s.to[0], s.to[2], s.zoneX, s.zoneZ, &plane);
    if (!plane || s.to[1] > ground || s.from[1] <= ground) return 0;
    // The crossing by the altitude's share of the step (the ground taken as flat across it).
    const int64_t drop = (int64_t)s.from[1] - s.to[1];
    const int64_t above = (int64_t)s.from[1] - ground;
    for (int i = 0; i < 3; i += 2) s.hit[i] = (int32_t)(s.from[i] + ((int64_t)s.to[i] - s.from[i]) * above / drop);
    s.hit[1] = ground;
    // The plane a x + b h + c z + d = 0 of the ground: its normal turned up and made 2.14.
    float n[3] = {plane[0], plane[1], plane[2]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0.0f)) {
        s.normal[0] = s.normal[2] = 0;
        s.normal[1] = 16384;
        return 1;
    }
    const float sign = n[1] < 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 3; i++) s.normal[i] = (int32_t)std::lround(n[i] * sign / len * 16384.0f);
    return 1;
}
