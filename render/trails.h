// Object trails, beams and crash sites: the 14 trail records objects carry (wakes laid on the
// surface under ships, vapour and smoke trails behind everything else) with their type table,
// the beam strips the trails and the particle trails draw, and the 100 crash-site records that
// show the explosion model where an object hit the ground. Owns the trail records, the trail
// type table, the beam state, the crash-site defaults and the draw item of the crash sites; the
// crash-site table itself is stored with the object table (WreckMarks, sim/objtable.h).
#pragma once
#include <cstddef>
#include <cstdint>

struct MOBJ;

enum : int {
    OBJECT_TRAILS = 14,
    TRAIL_POINTS = 40,
    TRAIL_TYPE_ROWS = 19,
    CRASH_SITES = 100,
    CRASH_SITE_BYTES = 128,
};

// Record flags: in use; beam style (clear for ships, whose trails are ribbons).
enum : uint8_t { TRAIL_IN_USE = 0x01, TRAIL_BEAM_STYLE = 0x02 };

// The attachment word of an object (MOBJ attachmentHandle) names a trail record as the record's
// index + 1 with this kind in the high byte, so that no other record the word may hold (the
// arresting wire's) is ever taken for a trail.
enum : uint32_t { TRAIL_HANDLE_KIND = 0x54000000u, TRAIL_HANDLE_KIND_MASK = 0xFF000000u };

// One point of a trail. Positions are in zone-fraction units (x east-west, y altitude, z
// north-south) from the trail's origin; the drawn copies are what the ribbons draw.
struct TrailPoint {
    int32_t intensity;
    int32_t centre[3];
    int32_t left[3];
    int32_t right[3];
    int32_t drawnIntensity;
    int32_t drawnCentre[3];
    int32_t drawnLeft[3];
    int32_t drawnRight[3];
};

// A row of the trail type table (the table ends at type -1).
struct TrailTypeRow {
    int32_t type;
    int32_t offset;          // the first point's offset along the body
    int32_t spacing;         // between fixed points of a wake
    int32_t halfWidth;
    int32_t headSteps;
    int32_t unused;
    int32_t fade;            // scales a per-update fade that is always 0
    int32_t startIntensity;
    int32_t capacity;        // above 40 taken as 40
};
extern const TrailTypeRow TrailTypeTable[TRAIL_TYPE_ROWS + 1];

struct ObjectTrail {
    uint8_t flags;
    uint8_t capacity;              // point slots used, at most 40
    const TrailTypeRow *row;       // the object's row, null when its type has none
    int32_t distance;              // of the moving head from the last fixed point (wakes)
    int32_t reserved;
    int32_t writeIndex;            // ring position of the next point
    int32_t stored;                // points stored, up to capacity - 1
    int32_t visible;               // points drawn; counts down once the object stops
    uint32_t phase;                // += 0x2AAAAA an update, modulo 0x1000000
    int32_t lastFixed[3];
    // The point frame's origin: the object's place when the trail was attached, so that a
    // trail crossing a zone border keeps one frame.
    uint8_t originEwZone, originNsZone;
    int32_t originEwOffset, originNsOffset;
    TrailPoint points[TRAIL_POINTS];
};
extern ObjectTrail ObjectTrails[OBJECT_TRAILS];

// One beam strip's state, shared by every strip: the previous edge in camera space (two points
// of x, y, z, w), its alpha, the strip's segment index and count (the caller sets them), the
// texture phase (PhaseCounterStep) and the range beyond which beams become lines.
struct BeamStateRec {
    float previousEdge[2][4];
    float previousAlpha;
    int32_t segmentIndex;
    int32_t segmentCount;
    float phase;
    float range;
};
extern BeamStateRec g_beamState;

// The colour the trails draw in (red, green, blue, alpha 0 .. 1).
extern float TrailColour[4];

// The record the trail of an object uses (its attachment word), or null when the word names
// no trail record.
ObjectTrail *ObjectTrailOf(const MOBJ *obj);
// Gives the object a trail: 0 when it has one now; 1 when it already has one (or another
// attachment) or all 14 records are taken. The second entry is the network code's.
int ObjectTrailAttach(MOBJ *obj);
int ObjectTrailAttachC(MOBJ *obj);
// Frees the object's trail record and clears its attachment word and flag. A word that names
// another attachment (the arresting wire) is left alone.
void ObjectTrailRelease(MOBJ *obj);
// Releases every object's trail and frees every record.
void ObjectTrailsReset(void);
// Per object per frame after its motion.
void ObjectTrailUpdate(MOBJ *obj);

// The beam texture phase step of a frame, unless the game is paused.
void PhaseCounterStep(void);
// The ribbons (wakes) inside the scene's object passes and the beams after the scene.
void ObjectTrailsDrawRibbons(void);
void ObjectTrailsDrawBeams(void);
// One record.
void ObjectTrailDraw(ObjectTrail *trail);
// The next quad of a beam strip from a to b (points relative to the eye, x not scaled east-west,
// zone-fraction and altitude units); alpha -1.0 takes the alpha from the segment index.
void BeamDraw(const float a[3], const float b[3], float width, float alpha);
// The strip goes on from a: beyond the beam range as a line from the previous point.
void BeamRestart(const float a[3]);
// The last quad cut into 2 .. 10 strips along its length, more the nearer it is.
void BeamDrawSubdivided(float distance);
// One ribbon segment from point p back to its older neighbour q.
void TrailRibbonSegmentDraw(ObjectTrail *trail, const TrailPoint *p, const TrailPoint *q, int32_t segment,
                            int32_t remaining);

// ---- Crash sites ------------------------------------------------------------------------------
// A crash-site record starts as a copy of the first 128 bytes of the crashed object: it keeps
// the copy's flags byte, cell columns, position and zone bytes where the object has them; the
// words it writes over the copy lie where the position fields are not.
enum : uint8_t { CRASH_SITE_IN_USE = 0x40, CRASH_SITE_TIMED = 0x04 };
struct CrashSite {
    uint8_t flags;            // 0x00
    uint8_t copied01[11];
    uint16_t gridCellX;       // 0x0C
    uint16_t gridCellZ;
    uint32_t positionX;       // 0x10
    int32_t altitude;         // 0x14
    uint8_t copied18[4];
    uint32_t positionZ;       // 0x1C
    int32_t expiryTime;       // 0x20: simulation clock ms (the copy's first timer word)
    int32_t copied24;         // the second timer word
    uint16_t kind;            // 0x28
    uint8_t zeroedByte;
    uint8_t copied2B;
    uint32_t eyeDistance;     // 0x2C: the last eye distance (global units)
    int32_t burnTime;         // 0x30
    int32_t burnTimeLess;     // burn time - 8192
    int32_t smokeQuarter;     // a quarter of the smoke time
    uint8_t copied3C[6];
    uint8_t zoneZ;            // 0x42
    uint8_t zoneX;            // 0x43
    uint8_t copied44[0x3C];
};
static_assert(sizeof(CrashSite) == CRASH_SITE_BYTES);
static_assert(offsetof(CrashSite, expiryTime) == 0x20 && offsetof(CrashSite, zoneZ) == 0x42);

// The defaults kept beside the table: the durations of CrashSiteDurationsSet for a burn time of
// 120,000 ms and a smoke time of 60,000 ms, and the reuse window the collision code reads.
struct CrashSiteDefaultsRec {
    int32_t burnTime;
    int32_t burnTimeLess;
    int32_t smokeQuarter;
    int32_t reuseWindow;
};
extern CrashSiteDefaultsRec CrashSiteDefaults;
void CrashSiteDefaultsInit(void);
// Burn time with its low 8 bits cleared, that less 8192, and a quarter of the smoke time with
// its low 8 bits cleared.
void CrashSiteDurationsSet(CrashSite *site, int32_t burnTime, int32_t smokeTime);
// Fills a record: the object's first 128 bytes, then the flags (in use and the extra flags)
// and the expiry time.
void CrashSiteFill(CrashSite *site, const MOBJ *obj, uint8_t extraFlags, int32_t expiryTime);
// The crash-site pass of the scene driver.
void CrashSitesDraw(void);
// What the pass worked out last: the record it drew from, and the haze bytes of the model.
struct CrashSitePassRec {
    int32_t current;
    uint8_t fog;
    uint8_t fogSecond;
};
extern CrashSitePassRec g_crashSitePass;
