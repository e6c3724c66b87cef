// Projectile table: the 100 records of gun rounds, flares and chaff. Owns the table and the
// muzzle table; fires the guns and dispensers of every object once a frame, launches records
// from an aircraft or a gun site's pseudo gun, moves every live record once a simulation pass
// and tests gun rounds against objects, placed and scenery objects and the terrain (the hit
// effects, the damage and the kills they do), lets flares and chaff seduce the missiles aimed
// at their dispenser, and hands the records to the renderer's tracer and light code in the
// two drawing passes. The renderer reads the records by field.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;
struct DynLight;
struct TerrainCell;
struct RegionRecord;
struct MissionObjectRecord;

enum : int { PROJECTILE_RECORDS = 100 };

// Hit kinds: bit 0x80 marks a hit that leaves no impact mark (an object hit).
enum : uint8_t {
    PROJ_HIT_NONE = 0, PROJ_HIT_WATER = 1, PROJ_HIT_LAND = 2, PROJ_HIT_MODEL = 6,
    PROJ_HIT_NO_MARK = 0x80, PROJ_HIT_OBJECT = 0x82,
};

// The three flag bytes. flags[0], the state: active, hit, site round, the owner's side bit and
// lit (drawn also by the frame pass; a lit gun round carries a light). flags[1], the kind: new
// (until the first step), flare, tracer (every record from its launch), counted as a decoy
// (set by the missile guidance), chaff, and the smoke-trail and burst bits the renderer reads
// (no step sets them). flags[2], the draw: near-eye (drawn without the east-west scale), the
// renderer's burst-done and light-removed bits, chaff bloomed.
enum : uint8_t {
    PROJ_FLAGS0_ACTIVE = 0x01, PROJ_FLAGS0_HIT = 0x02, PROJ_FLAGS0_SITE = 0x08, PROJ_FLAGS0_SIDE = 0x10,
    PROJ_FLAGS0_LIT = 0x80,
    PROJ_FLAGS1_NEW = 0x01, PROJ_FLAGS1_FLARE = 0x02, PROJ_FLAGS1_TRACER = 0x04, PROJ_FLAGS1_DECOY_COUNTED = 0x08,
    PROJ_FLAGS1_SMOKE = 0x10, PROJ_FLAGS1_BURST = 0x20, PROJ_FLAGS1_CHAFF = 0x40,
    PROJ_FLAGS2_NEAR_EYE = 0x01, PROJ_FLAGS2_BURST_DONE = 0x02, PROJ_FLAGS2_LIGHT_REMOVED = 0x04,
    PROJ_FLAGS2_BLOOMED = 0x08,
};

// A position inside a 1/16-degree terrain cell with its grid column and row (column 0..5759,
// wrapping; row 0..2879, clamped) and the same inside the 22.5-degree zone (value mod 360).
// The zone fraction of the position is tile << 22 + local.
struct ProjectilePlace {
    int32_t localX, altitude, localZ;  // 0..0x3FFFFF inside the cell; altitude units
    int32_t velocity[3];               // position units a frame-time unit (1/15 s)
    uint16_t column, row;
    int16_t tileX, tileZ;
};

struct ProjectileRecord {
    int32_t localX, altitude, localZ;
    int32_t velocity[3];
    uint16_t column, row;
    int16_t tileX, tileZ;
    ProjectilePlace nearEye;           // the unscaled copy drawn while the near-eye flag is set
    TerrainCell *cell;                 // the terrain cell under the record and its region,
    RegionRecord *region;              // looked up again every step (null: not loaded)
    uint16_t ownerWord;                // the owner's slot, or 0x8000 + the id of a gun site
    uint8_t hitKind;
    uint8_t colourKind;                // the tracer colour kind of the owner's muzzle row
    uint8_t flags[3];
    int16_t lifetime;                  // counted down by the step length
    int16_t direction[3];              // 2.14 unit vector at launch
    uint32_t ewScale, ewInverse;       // the east-west scale pair (16.16) at the launch point
    const float *colour;               // RGBA of the tracer (or of the chaff puff)
    DynLight *light;                   // the light the record carries, or null
};
extern ProjectileRecord ProjectileTable[PROJECTILE_RECORDS];

// The owner word of a gun site's rounds: 0x8000 + the site's mission-object id.
enum : uint16_t { PROJ_OWNER_SITE = 0x8000 };
// Launch modes.
enum : int { PROJ_LAUNCH_AIRCRAFT = 0, PROJ_LAUNCH_SITE = 1 };
// Drawing passes: the renderer's (per cloud band) and the frame's (around the eye).
enum : int { PROJ_PASS_RENDERER = 0, PROJ_PASS_FRAME = 1 };

// One row of the muzzle table: the body-frame offsets (carried through the orientation and
// shifted right by 8) of the gun, the flares and the chaff, the tracer colour kind (0 by the
// side bit, 1 the second colour, 2 the first) and flag 1 (a near-eye round may be lit).
struct MuzzleRow {
    int32_t type;                      // -1 ends the table
    uint8_t flags;
    uint8_t colourKind;
    int16_t gun[3], flare[3], chaff[3];
};
extern const MuzzleRow MuzzleTable[];
extern const MuzzleRow MuzzleDefaultRow;
// The row of an object type; the default row for a type the table does not list.
const MuzzleRow *MuzzleRowOf(uint32_t type);
// The two tracer colours and the chaff colour (RGBA).
extern const float ProjectileColours[3][4];

// ProjectilesClear and ProjectilesStep (each simulation pass), and the frame step's two post
// steps (ProjectileHitsResolve runs GunsFireStep) are declared in sim/simloop.h.
// Once a frame (not while paused): fires the gun of every object whose trigger is held and
// dispenses the pending countermeasures.
void GunsFireStep(void);
// Launches one record from the owner (mode 0 an aircraft, 1 a gun site's pseudo gun);
// nothing when the table is full or the stock is empty.
void ProjectileLaunch(MOBJ *owner, int mode);
// One record's step of `step` units (its lifetime, motion and hit); 1 while it lives on.
int ProjectileStepOne(ProjectileRecord *p, int32_t step);
// The hit tests of one gun round over this step's segment: 0 no hit, else the hit kind
// (left in the record). The step sets the previous position it was moved from.
int ProjectileHitTest(ProjectileRecord *p);
// The seduction draw of the missiles aimed at the dispensing object, for the record `index`:
// chaff non-zero for chaff, 0 for a flare.
void DecoySeduce(MOBJ *owner, int index, int chaff);
// The drawing pass: every active record that has not hit with lower <= altitude < upper, for
// the renderer's pass (0, per cloud band: depth writes off first) or the frame's pass (1,
// the eye altitude plus and minus 0x100000: only lit tracers). Nothing in the map view.
void ProjectilesDrawBand(int32_t upper, int32_t lower, int pass);
// The frame's pass (pass 1) over the band of 0x100000 above and below the eye altitude.
void ProjectilesFramePass(int32_t eyeAltitude);

// The hit point's surface normal of the last terrain or model hit (2.14), for the mark.
extern int32_t ProjectileHitNormal[3];

// The services of other modules the table calls, through one table a test can replace.
#define PROJECTILE_OPS(X)                                                      \
    X(FindMarkedMissionObject, MOBJ *, (void))                                \
    X(GetTerrainCellPtr, TerrainCell *, (int32_t column, int32_t row))         \
    X(GetGroundHeightAndColour, int32_t, (int32_t x, int32_t z, uint8_t zoneX, uint8_t zoneZ, const float **plane, \
                                          uint8_t c1[3], uint8_t c2[3], uint8_t c3[3]))                       \
    X(KillAccount, void, (MOBJ * victim, MOBJ * killer, int byCollision))      \
    X(MissionObjectScoreKill, void, (MOBJ * obj))                              \
    X(WreckMarkPlace, void, (MOBJ * obj, int kind))                            \
    X(GroundTargetDestroyed, void, (MissionObjectRecord * record, MOBJ *killer))               \
    X(BlastSoundCueSet, void, (int32_t intensity, int32_t distance))           \
    X(NetReportPlayerDown, void, (MOBJ * victim, MOBJ * killer, int cause, int detail)) \
    X(NetSendCollision, void, (MOBJ * obj, MOBJ * other, int value))           \
    X(NetClientKillRule, int, (const MOBJ *target))                            \
    X(SoundGunStart, void, (int v))                                            \
    X(SoundGunStop, void, (void))                                              \
    X(SoundHit, void, (int v))                                                 \
    X(SoundFlare, void, (int v))                                               \
    X(SoundChaff, void, (int v))                                               \
    X(FFGunVibration, void, (void))                                            \
    X(FFGunVibrationStop, void, (void))                                        \
    X(ViewSequenceEyeOffset, void, (const MOBJ *obj))                          \
    X(LightAttachToProjectile, void, (ProjectileRecord * p, const int32_t position[3], const float colour[3])) \
    X(LightAttachToProjectileAbs, void, (ProjectileRecord * p))                \
    X(LightFollowProjectile, void, (ProjectileRecord * p))                     \
    X(LightRemove, int, (DynLight * light))                                    \
    X(TracerDraw, void, (ProjectileRecord * p, int large, int lightsOff))      \
    X(GlowDrawAtWorld, void, (const float point[4], int inCamera, const float colour[4])) \
    X(ParticleStartProjectileFire, void, (ProjectileRecord * p))               \
    X(ParticleStartProjectileBurst, void, (ProjectileRecord * p))              \
    X(ParticleStartProjectileHit, void, (ProjectileRecord * p))                \
    X(ParticleStartProjectileHitAlt, void, (ProjectileRecord * p))             \
    X(ParticlesOffForKey, void, (const ProjectileRecord *p))                   \
    X(MarkAddAtProjectile, void, (ProjectileRecord * p, const float normal[3])) \
    X(ProjectileSegmentQueries, int, (TerrainCell * cell))                    \
    X(DepthMaskOff, void, (void))

struct ProjectileOps {
    PROJECTILE_OPS(SIM_OPS_SLOT)
};
extern const ProjectileOps ProjectileOpsOfOwners;
extern ProjectileOps g_projectileOps;
int ProjectileOpsInstall(const ProjectileOps *ops);
