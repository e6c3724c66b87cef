// Particle pools and emitters: the emitter pool (100), the particle pool (4000) and the
// per-frame draw-list buffer (1000) with their free and active lists, the particle code's own
// random generator, and the creation of an emitter from a descriptor and a scale. Owns the
// three pools and the generator. Main thread only.
//
// Units of every particle record: a position is the zone fractions and the altitude held as
// doubles (east-west fraction, altitude, north-south fraction) with the two zone bytes;
// distances, sizes and speeds are world units (altitude units, 47,042 / 256 a foot, which a
// zone-fraction unit matches within a fraction of a percent); a speed is world units per
// frame-time unit (a particle moves by its velocity times the clock's frame factor in each
// update); times are milliseconds of the simulation clock (ParticleTimeNow); angles are
// degrees in descriptors and radians in emitters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/particledesc.h"

struct MOBJ;
struct Particle;
struct ProjectileRecord;

enum : int32_t { PARTICLE_EMITTERS = 100, PARTICLES = 4000, PARTICLE_DRAW_ITEMS = 1000 };

// A particle-style position: an emitter's or a particle's, or the source of a new emitter.
struct ParticlePos {
    double v[3];  // east-west fraction, altitude, north-south fraction
    uint8_t ewZone, nsZone;
};

// The emitter's own flag bits beside the descriptor's.
enum : uint32_t {
    EMITTER_SPAWNED = 0x1,           // has spawned at least once
    EMITTER_CHILD_STARTED = 0x2,
    EMITTER_ENDING = 0x80000000u,
};

struct ParticleEmitter {
    int32_t type;
    uint32_t flags;                    // the descriptor's and the EMITTER_ bits
    ParticleEmitter *prev, *next;      // the active list; next is also the free-list link
    int32_t serialCounter;             // the serial of the next particle
    int32_t endTime;                   // 0 = none
    int32_t childStart;
    const ParticleTypeDesc *child;
    int32_t particleChildStart;
    const ParticleTypeDesc *particleChild;
    ProjectileRecord *key;             // the projectile it belongs to
    MOBJ *parent;                      // an object of the object table, or null
    const uint8_t *part;               // a model point of the parent (render/effects.h), or null
    Particle *followed;
    const int32_t *offset;             // three body offsets, or null
    ParticlePos at;
    float heading, headingSpread, pitch, pitchSpread;  // radians
    float scale;
    int32_t maxCreationDistance;       // world units
    int32_t thinningDistance;
    // Scaled motion values.
    double speed, speedSpread, targetSpeed, targetSpeedSpread, speedRate, speedRateSpread;
    double spawnRadius, gapFill, gapSpread;
    int32_t creationTime;
    float endFadeWindow;               // ms
    float rampTime;                    // ms
    float rampValue;                   // 0..1
    float opacity, minSpeed, fullSpeed;
    // Spawn state.
    Particle *batchHead;
    ParticlePos previousHead, currentHead;
    Particle *chain;                   // the newest particle
    int32_t maxParticles, particleCount, batchCount, batchIndex;
    int32_t lastSpawnTime;
    float rate, rateSpread;            // a second
    float speedLinkedRate, speedLinkedRateSpread;
    int32_t minPerUpdate, maxPerUpdate;
    int32_t life;
    float lifeSpread;
    int32_t midTime;
    float midTimeSpread;
    float lifeBias, fadeIn, fadeOut;
    float startColour[3], startColourSpread[3], endColour[3], endColourSpread[3];
    float startSize, midSize, endSize;  // randomised and scaled
    ParticleAppearance phase[2];
    double verticalAccel, verticalLimit, windFactor, windFactorSpread;
    double windRamp, restSpeed, groundLoss;
};

// Particle flags.
enum : uint32_t {
    PARTICLE_GROUNDED = 0x10,        // touched the ground below its rest speed
    PARTICLE_AT_REST = 0x20,
    PARTICLE_IN_BETWEEN = 0x80,
    PARTICLE_LATERAL_SET = 0x100,    // lateral offset computed
    PARTICLE_UNPLACED = 0x200,
    PARTICLE_CHILD_STARTED = 0x400,
};

// One particle of an emitter's chain (newest first).
struct Particle {
    Particle *prev, *next;           // newer and older; next is also the free-list link
    Particle *head, *nextHead;       // in-between particles: the batch heads they lie between
    int32_t childStart;
    const ParticleTypeDesc *child;
    ParticleEmitter *childEmitter;
    int32_t headSerial, nextHeadSerial;
    uint32_t flags;                  // PARTICLE_ bits
    int32_t serial;                  // -1 once freed
    float batchIndex, batchCount;
    double scatter[2];
    ParticlePos at;
    double previous[3];
    double ownVelocity[3], addedVelocity[3], velocity[3], lateralOffset[3];
    double speedRate, ownSpeed, speed, targetSpeed, windFactor, windRamp;
    double bounce;                   // starts at 1.0
    double groundLoss, restSpeed;
    int32_t birth, death, effectiveLife, life, midTime, midInstant;
    int32_t fadeIn, fadeOut;
    float colour[4];                 // the fourth stays 0
    float previousColour[4];
    float colourRate[3];             // a millisecond
    float baseOpacity, rampAtBirth, opacity;
    int32_t drawKind;
    float startSize, midSize, endSize, size;
    int32_t phaseStart;
    ParticleAppearance phase[2];
    int32_t phaseEnd[2];
};

// One near particle waiting for the sorted draw of the frame.
struct ParticleDrawItem {
    uint8_t drawKind;
    int8_t ewZone, nsZone;
    double position[3];
    int32_t library, texture, blend;
    float size;
    float colour[4];                 // the fourth stays 0
    float opacity;
    int32_t depthKey;
};

struct ParticlePoolState {
    ParticleEmitter *emitters;         // each pool null when its allocation failed
    Particle *particles;
    ParticleDrawItem *drawList;
    ParticleEmitter *freeEmitters;
    ParticleEmitter *activeEmitters;   // the newest first
    Particle *freeParticles;
};
extern ParticlePoolState ParticlePools;

// The time base of effects: the simulation clock's elapsed milliseconds.
int32_t ParticleTimeNow(void);

// The generator of all particle code (0..32767, uniform). ParticlesInit starts it once from
// the platform's wall clock. (r - 16383) / 16383, so -1 to just above +1; r / 32767.
double ParticleRandSigned(void);
double ParticleRandUnit(void);
void ParticleRandStart(uint32_t state);
// (pitch, heading in radians) to a unit vector (east-west, altitude, north-south):
// (-cos p sin h, -sin p, cos p cos h); a pitch of -90 degrees points straight up.
void ParticleAnglesToDir(double pitch, double heading, double dir[3]);

// The heap the pools come from, through one table so that a refused allocation can be shown.
struct ParticlePoolCalls {
    void *(*MemAlloc)(size_t size);
};
extern const ParticlePoolCalls ParticlePoolCallsDefault;
extern ParticlePoolCalls g_particlePoolCalls;

// Starts the generator and allocates the three pools, zero-filled, with their free lists. A
// pool that cannot be allocated stays absent (an error line names it) and the run goes on
// without effects. 1 when the particle pool was allocated, else 0.
int ParticlesInit(void);
// Frees the pools that are present and clears the pointers and lists.
void ParticlesFree(void);
// Frees every active emitter with all its particles (a new flight, a mission reset).
void ParticlesFreeAll(void);

// A new emitter of the descriptor at the scale, or null: a disabled descriptor silently; a
// parent-bound one whose parent lies outside the object table, a projectile-keyed one without
// a key or a particle-following one without a particle with an internal error counted; none
// when the pool is exhausted or the set-up refuses. The position comes from the parent, or
// else from the source.
ParticleEmitter *ParticleEmitterCreate(const ParticlePos *source, Particle *followed, ProjectileRecord *key,
                                       MOBJ *parent, const uint8_t *part, const int32_t *offset,
                                       const ParticleTypeDesc *desc, float scale);
// Pops the first free emitter (cleared) to the front of the active list; null when none is free.
ParticleEmitter *ParticleEmitterAlloc(void);
// Returns the emitter's particles, unlinks it and puts it on the free list: 0, 1 for null.
int ParticleEmitterFree(ParticleEmitter *e);
// Fills the emitter from the descriptor at the scale: 0 accepted, 1 refused (no position, too
// far from the viewpoint while the game runs, no terrain under a ground-aligned effect).
int ParticleEmitterSetup(const ParticlePos *source, ParticleEmitter *e, Particle *followed, ProjectileRecord *key,
                         MOBJ *parent, const uint8_t *part, const int32_t *offset, const ParticleTypeDesc *desc,
                         float scale);

// Returns a particle of the emitter's chain to the free list: stops the particle's child
// emitter, marks it freed (serial -1), unlinks it and counts it off. 0, or 1 for a null
// particle (an internal error counted).
int ParticleFree(ParticleEmitter *e, Particle *p);
