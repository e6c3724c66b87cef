// Effects: the small interface through which the simulation, the scripts and the network start
// and end particle effects (the starters choose the descriptor types, the scale and the
// attachment; nothing outside the particle code touches descriptors), the pseudo object that
// lets a particle, a projectile or a bare position stand as an effect's parent, the search for
// an object's flagged model parts, and the per-frame effect draws of the world frame (the
// particle update and draw, the impact marks). Owns the pseudo object; the starters keep no
// state.
#pragma once
#include <cstdint>

struct MOBJ;
struct Particle;
struct ParticleEmitter;
struct ParticlePos;
struct ParticleTypeDesc;
struct ProjectileRecord;
struct WorldPosition;

// An effect's part is one of the parent's model points (MOBJ::modelPoints, 20 bytes each): its
// first three i16 are the point's body offset, byte 7 its state, the u32 at byte 12 its flags.
// Model point i belongs to entry i of the model part table: the contact list of the object's
// model (header word 0x44), 16-byte entries of an i32 (negative: the end) and the u32 part
// flags, at most 16 of them.
enum : int32_t {
    MODEL_POINT_STATE = 7,
    MODEL_POINT_FLAGS = 12,
    MODEL_PART_ENTRY_BYTES = 16,
    MODEL_PART_ENTRY_FLAGS = 4,
    MODEL_PART_TABLE_MAX = 16,
};
enum : uint32_t {
    MODEL_POINT_EFFECT = 0x100000,     // a point flag: the part carries its effect (type 33)
    MODEL_PART_PAIR = 0x1000000,       // a part flag: the pair of the part-group deploy
};

// ---- Starters: none returns anything; an emitter that cannot be made is left out ----------------
// The burst near an object: types 12, then 4 at 0.1. The position form fills the pseudo object.
void ParticleStartDestroyed(MOBJ *obj);
void ParticleStartDestroyedAt(const WorldPosition *pos);
// Types 9, 6, then 7 only for an aircraft (category 2), 5, 4 at the part; nothing at all while
// the configuration's inhibitAirExplosion is set.
void ParticleStartAirExplosion(MOBJ *obj, const uint8_t *part);
// Over water (the ground colour test, which always fails under Direct3D) 9 at the part, 36 and
// 4 at the object; elsewhere 9, 6, 5 at the part and 4 at the object.
void ParticleStartGroundExplosion(MOBJ *obj, const uint8_t *part);
// Types 3, then 1, at the part and the offset (three i32 body offsets, or null).
void ParticleStartSmokeColumn(MOBJ *obj, const uint8_t *part, const int32_t *offset);
// At a projectile, keyed to it: its smoke trail (31), its burst (39), a hit of any kind but 1
// (38) and a hit of kind 1 (37).
void ParticleStartProjectileFire(ProjectileRecord *projectile);
void ParticleStartProjectileBurst(ProjectileRecord *projectile);
void ParticleStartProjectileHit(ProjectileRecord *projectile);
void ParticleStartProjectileHitAlt(ProjectileRecord *projectile);
// Type 33 at the part, when there is one, its state is not 1 and it carries MODEL_POINT_EFFECT.
void ParticleStartPartEffect(MOBJ *obj, const uint8_t *part);
// Type 20 at the part (the damage smoke trail).
void ParticleStartObjectEffect(MOBJ *obj, const uint8_t *part);
// Type 25 at the object's first and second parts flagged MODEL_PART_PAIR, heading out to either
// side (+90 and -90 degrees); the stop ends the effects of the same two parts. An object whose
// model has no part table has no pair: nothing starts and nothing else of it is stopped.
void ParticleStartPartPair(MOBJ *obj);
void ParticleStopPartPair(MOBJ *obj);
// Type 24 (a launch's smoke trail), 23 (the ejection seat's rocket), 21 (an air-to-air missile's
// collision) at the part.
void ParticleStartByClass(MOBJ *obj, const uint8_t *part);
void ParticleStartByClassAlt(MOBJ *obj, const uint8_t *part);
void ParticleStartCollisionEffect(MOBJ *obj, const uint8_t *part);
// The sparks of a belly or gear-up slide: no descriptor exists for them, so nothing starts.
void ParticleStartScrape(MOBJ *obj);

// ---- Enders -------------------------------------------------------------------------------------
// Stops the object's emitters (only those of `part` when it is given) that have no end time of
// their own or are parent-bound or projectile-keyed; the others run out by themselves.
void ParticlesOffForParent(const MOBJ *obj, const uint8_t *part);
// Stops every emitter keyed to the projectile.
void ParticlesOffForKey(const ProjectileRecord *key);
// Ends the emitter gracefully: unless it is already ending, its end time becomes now plus its
// ramp time and it spawns nothing more. 0, or 1 for null.
int ParticleEmitterStop(ParticleEmitter *e);

// ---- Support ------------------------------------------------------------------------------------
// The one pseudo object (a whole record outside the object table, so parent-bound effects refuse
// it), refilled with the position of the particle, or of the projectile (its tile and local
// words, through single precision as the projectile code keeps them, in the eye's zones).
MOBJ *ParticlePseudoObject(const Particle *particle);
MOBJ *ProjectilePseudoObject(const ProjectileRecord *projectile);
// The object's model point of the n-th entry (from 1) of its model part table whose flags share
// a bit with the mask; when fewer match, the point of the index where the walk ended (at the
// end of the table, or after its 16th entry). Null when the object has no model or its model
// no part table.
uint8_t *ModelPartFindFlagged(MOBJ *obj, uint32_t mask, int32_t n);
// The object's model through its model reference entry, with the model's size in *bytes; null
// when it has none or its size is not known.
uint8_t *ObjectModelBlock(const MOBJ *obj, int32_t *bytes);

// The services the starters call, through one table so that what they ask for can be watched.
struct EffectStarterCalls {
    ParticleEmitter *(*ParticleEmitterCreate)(const ParticlePos *source, Particle *followed, ProjectileRecord *key,
                                              MOBJ *parent, const uint8_t *part, const int32_t *offset,
                                              const ParticleTypeDesc *desc, float scale);
    int32_t (*GetGroundHeightAndColour)(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ,
                                        const float **plane, uint8_t c1[3], uint8_t c2[3], uint8_t c3[3]);
};
extern const EffectStarterCalls EffectStarterCallsDefault;
extern EffectStarterCalls g_effectStarterCalls;

// ---- The world frame's effect passes --------------------------------------------------------------
// Moves and draws the particles of the frame (render/particleupdate.cpp).
void ParticlesUpdate(void);
// The launch smoke of a missile just fired. Not built yet: no smoke.
void LaunchSmokeStart(MOBJ *weapon);
// The ejection seat's rocket effect (type 23 at the seat), and the effects running at an object
// stopped as ParticlesOffForParent stops them (those ending by themselves run out).
void SeatRocketEffectStart(MOBJ *seat);
void ObjectEffectsStop(MOBJ *obj);
