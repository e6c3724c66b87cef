// Particle type descriptors: the static, read-only table of the 31 effect types from which
// every emitter is made (its spawn rate, particle life and size curves, direction and motion,
// and the two texture phases of its particles), and the lookup of a row by type number.
// Angles are degrees, the maximum creation distance feet, every other distance, size and
// speed world units (render/particles.h) before the emitter's scale.
#pragma once
#include <cstdint>

// Descriptor flags. 0x80 and 0x800 also occur in the table and have no effect.
enum : uint32_t {
    PDESC_PARENT_BOUND = 0x04,       // spawns at its parent object, which must be in the object table
    PDESC_PROJECTILE_KEYED = 0x08,   // belongs to a projectile record
    PDESC_FOLLOWS_PARTICLE = 0x10,   // follows a particle of another emitter
    PDESC_DISABLED = 0x40,           // never created
    PDESC_GROUND_ALIGNED = 0x100,    // turned by the ground plane under it; none without terrain
    PDESC_INHERIT_VELOCITY = 0x200,  // particles take the parent's velocity
    PDESC_LIFE_BY_SERIAL = 0x400,
    PDESC_NO_GROUND = 0x1000,        // particles pass through the ground
};

// One texture phase of a particle.
struct ParticleAppearance {
    int32_t library;       // texture library (2, the effects library)
    int32_t firstTexture;
    int32_t lastTexture;
    int32_t blend;         // blend type
    int32_t drawKind;      // 1 and 2 billboards, 3 puffs, 4 beams
    int32_t period;        // ms of the run from the first to the last texture; 0 the first only
    int32_t repeats;       // 0 runs the phase for ever; in phase 2 below 0 the particle ends with phase 1
};

// Every field a row does not give is 0.
struct ParticleTypeDesc {
    int32_t type = 0;
    uint32_t flags = 0;                            // PDESC_ bits
    int32_t emitterLife = 0;                       // ms; 0 = until stopped
    // A second emitter the emitter starts once, this long after its creation; an emitter each
    // particle starts, following it, once as long after the emitter's creation.
    int32_t childDelay = 0;
    const ParticleTypeDesc *child = nullptr;
    int32_t particleChildDelay = 0;
    const ParticleTypeDesc *particleChild = nullptr;
    float heading = 0, headingSpread = 0;          // the emission direction, degrees
    float pitch = 0, pitchSpread = 0;
    int32_t maxCreationFeet = 0;                   // from the viewpoint, while the game runs
    int32_t thinningDistance = 0;                  // 0 = none
    double speed = 0, speedSpread = 0;
    double targetSpeed = 0, targetSpeedSpread = 0;
    double speedRate = 0, speedRateSpread = 0;
    double spawnRadius = 0, spawnRadiusSpread = 0;
    double gapFill = 0, gapFillSpread = 0;         // above 0: in-between particles fill the gaps
    double gapSpread = 0, gapSpreadSpread = 0;     // the in-between particles' lateral scatter
    float endFade = 0;                             // fraction of the emitter life it fades over
    float rampTime = 0;                            // ms
    float opacity = 0;
    float minSpeed = 0, fullSpeed = 0;             // the parent-speed window of the opacity
    int32_t maxParticles = 0;
    float rate = 0, rateSpread = 0;                // particles a second, relative spread
    float ratePerSpeed = 0, ratePerSpeedSpread = 0;  // the same per unit of source speed
    int32_t minPerUpdate = 0, maxPerUpdate = 0;
    int32_t life = 0;                              // of a particle, ms
    float lifeSpread = 0;                          // relative; also the mid time's
    int32_t midTime = 0;                           // ms
    float lifeBias = 0;
    float fadeIn = 0;                              // ms
    float fadeOut = 0;                             // fraction of the life
    float startSize = 0, startSizeSpread = 0;      // sizes with their relative spreads
    float midSize = 0, midSizeSpread = 0;
    float endSize = 0, endSizeSpread = 0;
    float startColour[3] = {}, startColourSpread[3] = {};
    float endColour[3] = {}, endColourSpread[3] = {};
    const void *modelList = nullptr;               // only the disabled rows had one; nothing reads it
    ParticleAppearance phase[2] = {};
    double verticalAccel = 0, verticalLimit = 0;
    double windFactor = 0, windFactorSpread = 0;
    double windRamp = 0;                           // ms
    double restSpeed = 0, groundLoss = 0;
};

enum : int32_t { PARTICLE_TYPE_ROWS = 31 };
extern const ParticleTypeDesc ParticleTypeTable[PARTICLE_TYPE_ROWS];

// The first row of the type number, or null when the table has none.
const ParticleTypeDesc *ParticleTypeFind(int32_t type);
