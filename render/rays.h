// Ground ray tests: where a ray from an object first meets the triangulated ground of the
// loaded terrain cells, walked square by square across cell and region borders, and how far
// away that is; the raised surfaces (road strips) a cell carries; the integer ray-plane
// intersection. The simulation's probes and line tests, the editor's pick, the sun test and
// the shadows ask them. Owns the shared direction vector and the ray state of the last test.
#pragma once
#include <cstdint>

struct MOBJ;
struct RegionRecord;
struct TerrainCell;

enum : int32_t { RAY_MISS_DISTANCE = 0x7FFFFFFF };

// The direction of the next ModelSegmentHit, written by the caller: three components of any
// length (the probes give 2.14 vectors, the line tests differences of world positions).
extern int32_t RayDirection[3];

// Dominant-axis codes: the direction's largest component comes first and the points and
// planes of a test are permuted the same way, code 2 (x, y, z), 1 (y, x, z), 0 (z, y, x).
// Ties go to x over y and z, to y over z.
enum : uint8_t { RAY_AXIS_Z = 0, RAY_AXIS_Y = 1, RAY_AXIS_X = 2 };

// Planes of the ray tests: a 2.14 normal n pointing into the surface (a ray that meets the
// surface from its open side has n . direction >= 0) and a distance d with
// n . p + 256 d = 0, p in steps of 256 units (world units >> 8), so that d keeps 32 bits.

// The ray state: what the last test used and found, valid until the next test.
struct RayStateRec {
    uint8_t axis;             // dominant-axis code of the last direction
    uint8_t parity;           // the hit triangle is the square's second one
    uint8_t groundStart;      // set by a caller: the next march starts on the ground (below)
    int32_t groundHeight;     // the ground height it started from (altitude units)
    int32_t permuted[3];      // the last direction in the axis order
    RegionRecord *region;     // the current cell and its region: the march leaves the hit's
    TerrainCell *cell;        // (the cell as found, before the flat default cell stands in)
    int32_t cellSteps[2];     // cells east and north from the march's start cell to that one
    int32_t square[2];        // post column and row of the hit square in the cell
    const float *triangle;    // the hit triangle's plane a, b, c, d (a x + b h + c z + d = 0)
    int32_t point[3];         // the hit point x, altitude, z, steps of 256 from the south-west
                              // corner of the start cell (ModelSegmentHit: the object's)
    int32_t plane[4];         // the hit plane, unpermuted: n x, n y, n z and d, same origin
};
extern RayStateRec RayHit;

// The dominant-axis code of a direction, and a vector put into (or back out of) that order:
// each permutation is its own inverse.
uint8_t RayAxisCode(const int32_t *direction);
void RayPermute(const int32_t *v, uint8_t axis, int32_t *out);

// Puts TerrainCursor and the ray state's region and cell on the cell of the object's cell
// column and row; null (and the region null) when no loaded region of slots 0 to 3 holds it.
TerrainCell *RayCellOfObject(const MOBJ *obj);

// From the object along RayDirection (its x times the east-west scale): 1 with the distance
// (ApproxDistance3D, world units >> 8) to the first ground point met, whose point and plane
// stay in RayHit; 0 with RAY_MISS_DISTANCE when the ray meets no loaded ground. TerrainCursor
// is left as it was. `distance` may be null.
int ModelSegmentHit(const MOBJ *obj, int32_t *distance);
// Copies the direction into RayDirection and runs ModelSegmentHit, storing the distance; on
// a hit sets bit 0x40 of the marker's first byte and puts the hit point into the marker's
// zone fractions, zone bytes and altitude, and returns 0; on a miss clears the bit and
// returns 1. The marker and the distance may be null.
int ObjectSegmentHit(const MOBJ *obj, const int32_t *direction, MOBJ *marker, int32_t *distance);

// Walks the ground from `start` (x, altitude, z: x and z in zone-offset units from the
// south-west corner of `cell`, which TerrainCursor stands on) along `direction` (x, y, z in
// one unit). 1 on a hit: RayHit has the cell, square, parity, triangle and plane (origin the
// start cell); 0 on a miss: a near-vertical ray upward, a zero direction, a start or a walk
// that leaves the loaded cells. A cell that is not a full cell with terrain is walked as the
// flat default cell. With RayHit.groundStart set, the flag is cleared, the start height is the
// ground height under the start (kept in RayHit.groundHeight), and a direction leaving the
// ground there misses at once. TerrainCursor ends on the last cell walked.
int TerrainRayMarch(const int32_t *direction, const int32_t *start, TerrainCell *cell);

// The raised surfaces of RayHit's cell: the faces of the segments of the cell's strip list
// whose boxes (the corners' x and z ranges widened by 0xC0, the highest corner + 0x80) hold
// `point` (x, altitude, z in steps of 256 from the cell's south-west corner) and that face the
// ray (normal . direction >= 0). 1 on the first face met: its plane (normal permuted by the
// direction's axis code, distance as above) in `plane`, the point in RayHit.point; 0 when none
// is met, and for a zero direction or a cell without a built list.
int RaisedSurfaceRayTest(const int32_t *point, const int32_t *direction, int32_t *plane);

// The point where the line through `point` (x, y, z) along `direction` meets `plane`: the
// direction and the plane's normal are in the order of RayHit.axis. The point is written into
// RayHit.point (unpermuted): 1; a direction along the plane, or zero, leaves `point`: 0.
int RayPlaneIntersect(const int32_t *point, const int32_t *direction, const int32_t *plane);

// The segment of a projectile's step for ProjectileSegmentQueries: its two ends as zone
// positions (x fraction, altitude, z fraction) in the zone of the zone bytes; the query leaves
// the hit point and the face normal (2.14, pointing out of the surface) beside them.
struct ProjectileSegmentRec {
    int32_t from[3], to[3];
    uint8_t zoneX, zoneZ;
    int32_t hit[3];
    int32_t normal[3];
};
extern ProjectileSegmentRec ProjectileSegment;
// The segment against the ground of the cell (null: no hit): 1 when it passes from above the
// ground to at or below it, with the crossing point and the ground plane's normal; 0 none.
// The models standing on the cell are the projectile step's own test, beside this one.
int ProjectileSegmentQueries(TerrainCell *cell);
