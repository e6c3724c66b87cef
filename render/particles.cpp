// Particle pools and emitters: the three pools with their free and active lists, the particle
// code's random generator (its own, so that no other user of a generator shifts its sequence;
// it starts from the platform's wall clock, which is fixed in fixed-step runs), and emitter
// creation and set-up.
#include "render/particles.h"

#include <cmath>
#include <cstring>

#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "core/vecmath.h"
#include "core/worldpos.h"
#include "platform/plcore.h"
#include "render/effects.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "world/terrain.h"

// Supplies emitters and particles from blocks allocated once, so that starting or ending an effect
// only moves records between linked lists. ParticlesInit must run first: it seeds the random
// generator and threads the blocks into free lists. ParticleEmitterCreate checks the descriptor's
// demands, takes a record, and has ParticleEmitterSetup turn the descriptor into scaled, partly
// randomised values; a failed set-up gives the record straight back. Freeing an emitter first
// returns its particles one by one, and each of them stops the child emitter still following it.
// ParticlesFreeAll empties the active list but keeps the memory, which ParticlesFree releases.
ParticlePoolState ParticlePools;
const ParticlePoolCalls ParticlePoolCallsDefault = {MemAlloc};
// Allocation goes through this replaceable table, but ParticlesFree calls MemFree directly, so a
// replacement has to return blocks that MemFree accepts.
ParticlePoolCalls g_particlePoolCalls = ParticlePoolCallsDefault;

static uint32_t s_particleRandState;

static const double kDegreeRadians = 3.14159265358979323846 / 180.0;
// Angle units of the direction conversion: 80 a degree.
static const double kDirectionUnitRadians = kDegreeRadians / 80.0;

int32_t ParticleTimeNow(void) { return (int32_t)SimClock.elapsedMs; }

// The classic C library step: 15 bits of a 32-bit linear congruential state.
static int32_t ParticleRandNext(void)
{
    // Unsigned arithmetic makes the wrap at 32 bits well defined. From state 0 the new state is
    // 2531011, and its bits 16 to 30 give 38 as the first value.
    s_particleRandState = s_particleRandState * 214013u + 2531011u;
    return (int32_t)((s_particleRandState >> 16) & 0x7FFF);
}

// 0 maps to -1 and 16383 to 0, while 32767 gives 16384 / 16383, a hair above 1, so callers must
// not rely on a strict upper bound of 1.
double ParticleRandSigned(void) { return (ParticleRandNext() - 16383) / 16383.0; }
double ParticleRandUnit(void) { return ParticleRandNext() / 32767.0; }
void ParticleRandStart(uint32_t state) { s_particleRandState = state; }

void ParticleAnglesToDir(double pitch, double heading, double dir[3])
{
    // Angles are in radians and the result has unit length. Pitch 0 and heading 0 give (0, 0, 1),
    // a heading of 90 degrees gives (-1, 0, 0), and a pitch of 90 degrees gives (0, -1, 0), so
    // positive pitch points down.
    dir[0] = -std::cos(pitch) * std::sin(heading);
    dir[1] = -std::sin(pitch);
    dir[2] = std::cos(pitch) * std::cos(heading);
}

// A zero-filled block, or null with an error line naming the pool.
static void *ParticlePoolAlloc(size_t bytes, const char *pool)
{
    void *p = g_particlePoolCalls.MemAlloc(bytes);
    if (!p) {
        SimLog(LOG_ERROR, "ERROR: ParticlesInit: no memory for the %s pool, effects are off\n", pool);
        return nullptr;
    }
    // The zero fill leaves every prev link null, which the unlinking code relies on to recognise
    // the head of a list.
    std::memset(p, 0, bytes);
    return p;
}

int ParticlesInit(void)
{
    SYSTEMTIME t;
    PlLocalTime(&t);
    // The seed is the day and time of day in milliseconds: day 1 at 00:00:01.500 gives 86,401,500.
    // Even the last millisecond of day 31 gives 2,764,799,999, which fits 32 bits.
    ParticleRandStart((((uint32_t)t.wDay * 24u + t.wHour) * 60u + t.wMinute) * 60000u + t.wSecond * 1000u +
                      t.wMilliseconds);

    ParticlePoolState &s = ParticlePools;
    // The old blocks are not released here, so ParticlesFree has to come before a second
    // initialisation. Clearing the lists first means that a failed allocation leaves an empty
    // list, from which ParticleEmitterAlloc returns null.
    s.freeEmitters = s.activeEmitters = nullptr;
    s.freeParticles = nullptr;
    s.emitters = static_cast<ParticleEmitter *>(
        ParticlePoolAlloc(sizeof(ParticleEmitter) * PARTICLE_EMITTERS, "emitter"));
    if (s.emitters) {
        // Pushing from the last record down leaves record 0 at the head, so a fresh pool is handed
        // out in memory order.
        for (int32_t i = PARTICLE_EMITTERS - 1; i >= 0; i--) {
            s.emitters[i].next = s.freeEmitters;
            s.freeEmitters = &s.emitters[i];
        }
    }
    s.particles = static_cast<Particle *>(ParticlePoolAlloc(sizeof(Particle) * PARTICLES, "particle"));
    if (s.particles) {
        for (int32_t i = PARTICLES - 1; i >= 0; i--) {
            s.particles[i].next = s.freeParticles;
            s.freeParticles = &s.particles[i];
        }
    }
    s.drawList = static_cast<ParticleDrawItem *>(
        ParticlePoolAlloc(sizeof(ParticleDrawItem) * PARTICLE_DRAW_ITEMS, "draw list"));
    return s.particles ? 1 : 0;
}

void ParticlesFree(void)
{
    ParticlePoolState &s = ParticlePools;
    if (s.drawList) MemFree(s.drawList);
    if (s.particles) MemFree(s.particles);
    if (s.emitters) MemFree(s.emitters);
    // With every pointer back to null, a second call finds nothing to free.
    s = ParticlePoolState{};
}

void ParticlesFreeAll(void)
{
    ParticleEmitter *e = ParticlePools.activeEmitters;
    while (e) {
        // The successor is read first because ParticleEmitterFree reuses the next link for the
        // free list; following it afterwards would walk the free records.
        ParticleEmitter *next = e->next;
        ParticleEmitterFree(e);
        e = next;
    }
}

ParticleEmitter *ParticleEmitterAlloc(void)
{
    ParticlePoolState &s = ParticlePools;
    ParticleEmitter *e = s.freeEmitters;
    if (!e) return nullptr;
    // The free list moves on before the record is reset, since the reset also wipes the next link.
    s.freeEmitters = e->next;
    // Nothing of the record's last use carries over.
    *e = ParticleEmitter{};
    e->next = s.activeEmitters;
    // The new record becomes the head of the active list. Its own prev is null from the reset, so
    // only the old head needs its back link set.
    if (s.activeEmitters) s.activeEmitters->prev = e;
    s.activeEmitters = e;
    return e;
}

int ParticleEmitterFree(ParticleEmitter *e)
{
    if (!e) return 1;
    // Each pass removes the chain's head, so the loop advances without a cursor. It also stops
    // when the chain is empty or ParticleFree reports an error, and so cannot spin on a count that
    // does not match the chain.
    while (e->particleCount > 0 && e->chain && ParticleFree(e, e->chain) == 0) {
    }
    ParticlePoolState &s = ParticlePools;
    if (e->prev) e->prev->next = e->next;
    else if (s.activeEmitters == e) s.activeEmitters = e->next;
    if (e->next) e->next->prev = e->prev;
    // Free lists are linked through next alone. A prev left over from the active list would point
    // at an unrelated emitter.
    e->prev = nullptr;
    e->next = s.freeEmitters;
    s.freeEmitters = e;
    return 0;
}

ParticleEmitter *ParticleEmitterCreate(const ParticlePos *source, Particle *followed, ProjectileRecord *key,
                                       MOBJ *parent, const uint8_t *part, const int32_t *offset,
                                       const ParticleTypeDesc *desc, float scale)
{
    if (!desc) {
        DebugErrorCount();
        return nullptr;
    }
    // A disabled type is refused without counting an error, as this is an expected outcome; a
    // missing descriptor, parent, key or followed particle is counted. All these checks come
    // before a record is taken, so they have nothing to undo.
    if (desc->flags & PDESC_DISABLED) return nullptr;
    if ((desc->flags & PDESC_PARENT_BOUND) && IsOutsideObjectPool(parent)) {
        DebugErrorCount();
        return nullptr;
    }
    if (((desc->flags & PDESC_PROJECTILE_KEYED) && !key) || ((desc->flags & PDESC_FOLLOWS_PARTICLE) && !followed)) {
        DebugErrorCount();
        return nullptr;
    }
    ParticleEmitter *e = ParticleEmitterAlloc();
    if (!e) return nullptr;
    // Set-up can stop halfway, for instance when the source is too far away. The partly filled
    // record goes back to the pool and is wiped when next allocated.
    if (ParticleEmitterSetup(source, e, followed, key, parent, part, offset, desc, scale) != 0) {
        ParticleEmitterFree(e);
        return nullptr;
    }
    e->chain = nullptr;
    e->particleCount = 0;
    return e;
}

// (rand x base x relative spread + base) x scale, with one fresh random value.
static float RandomisedSize(float base, float spread, float scale)
{
    // With base 10, relative spread 0.2 and scale 2, the result lies between about 16 and 24. A
    // base of 0 stays 0 whatever the spread.
    return (float)((ParticleRandSigned() * base * spread + base) * scale);
}

int ParticleEmitterSetup(const ParticlePos *source, ParticleEmitter *e, Particle *followed, ProjectileRecord *key,
                         MOBJ *parent, const uint8_t *part, const int32_t *offset, const ParticleTypeDesc *d,
                         float scale)
{
    // 1. A marked object (the collision code's smoke column) only supplies the position; so
    // does any record outside the object table (the effects' pseudo objects, refilled for their
    // next use): the emitter keeps the position it had at the creation.
    e->type = d->type;
    e->flags = d->flags;
    e->followed = followed;
    e->key = key;
    e->part = part;
    e->offset = offset;
    e->parent = parent && !(parent->Flags10 & FLAGS10_SMOKE_COLUMN) && !IsOutsideObjectPool(parent) ? parent : nullptr;
    e->batchHead = nullptr;
    e->serialCounter = 0;
    e->scale = scale;

    // 2.
    if (parent) {
        // The position comes from the argument, not from e->parent, so an object that was just
        // refused as a lasting parent still supplies its place. A parent also takes precedence
        // over the source position.
        e->at.v[0] = (double)parent->positionX;
        e->at.v[1] = (double)parent->altitude;
        e->at.v[2] = (double)parent->positionZ;
        e->at.ewZone = parent->zoneX;
        e->at.nsZone = parent->zoneZ;
    } else if (source) {
        e->at = *source;
    } else {
        DebugErrorCount();
        return 1;
    }
    const int32_t x = FloatToInt(e->at.v[0]), z = FloatToInt(e->at.v[2]);

    // 3. The view distance comes in global units (zone fraction >> 8): compared in the world
    // units of the limit, so that 52,800 feet is 52,800 feet.
    e->maxCreationDistance = (int32_t)(((int64_t)d->maxCreationFeet * 47042) >> 8);
    // The limit applies only while the flight runs. For 52,800 feet it is 9,702,412, so a view
    // distance of 37,900 passes (9,702,400) and 37,901 does not. The products are 64-bit because
    // 52,800 x 47,042 already exceeds a signed 32-bit value.
    if ((FlightBits & FLIGHT_BIT_RUNNING) &&
        (int64_t)ZonePointViewDistance(x, z, e->at.ewZone, e->at.nsZone) * 256 > e->maxCreationDistance)
        return 1;
    e->thinningDistance = d->thinningDistance;

    // 4.
    e->heading = (float)(d->heading * kDegreeRadians);
    e->pitch = (float)(d->pitch * kDegreeRadians);
    if (d->flags & PDESC_GROUND_ALIGNED) {
        const float *plane = nullptr;
        GetGroundHeight(x, z, e->at.ewZone, e->at.nsZone, &plane);
        // The pointer was preset to null, so a lookup that supplies no plane ends the set-up
        // instead of creating an emitter with no slope to align to.
        if (!plane) return 1;
        Vec3f normal = {plane[0], plane[1], plane[2]};
        int32_t angles[2];
        DirToAnglesF(&normal, angles);
        // The slope's angles are added to the descriptor's own, which therefore count relative to
        // the ground. At 80 units a degree, 7200 units add 90 degrees.
        e->pitch += (float)(angles[0] * kDirectionUnitRadians);
        e->heading += (float)(angles[1] * kDirectionUnitRadians);
    }
    e->headingSpread = (float)(d->headingSpread * kDegreeRadians);
    e->pitchSpread = (float)(d->pitchSpread * kDegreeRadians);

    // 5.
    const int32_t now = ParticleTimeNow();
    e->childStart = now + d->childDelay;
    e->child = d->child;
    e->particleChildStart = now + d->particleChildDelay;
    e->particleChild = d->particleChild;
    e->creationTime = e->lastSpawnTime = now;
    // 0 is reserved for an emitter without an end time. Otherwise the end is an absolute clock
    // value, like the child start times above.
    e->endTime = d->emitterLife ? now + d->emitterLife : 0;

    // 6.
    e->speed = d->speed * scale;
    e->speedSpread = d->speedSpread * scale;
    e->targetSpeed = d->targetSpeed * scale;
    e->targetSpeedSpread = d->targetSpeedSpread * scale;
    e->speedRate = d->speedRate * scale;
    e->speedRateSpread = d->speedRateSpread * scale;
    // The spread here is an absolute amount, not a fraction: radius 10, spread 4 and scale 2 give
    // about 12 to 28. A full set-up draws six random values in fixed order, three here and three
    // for the sizes, so reordering them changes the sequence that follows.
    e->spawnRadius = (ParticleRandSigned() * d->spawnRadiusSpread + d->spawnRadius) * scale;
    e->gapFill = (ParticleRandSigned() * d->gapFillSpread + d->gapFill) * scale;
    e->gapSpread = (ParticleRandSigned() * d->gapSpreadSpread + d->gapSpread) * scale;

    // 7.
    e->endFadeWindow = (float)d->emitterLife * d->endFade;
    e->rampTime = d->rampTime;
    e->opacity = d->opacity;
    e->minSpeed = d->minSpeed * scale;
    e->fullSpeed = d->fullSpeed * scale;

    // 8. The faster a smaller effect's source moves, the more particles it spawns.
    e->rate = d->rate;
    // The descriptor's relative spread becomes an absolute one: a rate of 20 with a spread of 0.25
    // stores 5.
    e->rateSpread = d->rate * d->rateSpread;
    // Dividing makes a scale of 0.5 double the rate for each unit of speed, and a scale of 2 halve
    // it. The scale must therefore not be 0.
    e->speedLinkedRate = d->ratePerSpeed / scale;
    e->speedLinkedRateSpread = e->speedLinkedRate * d->ratePerSpeedSpread;
    e->minPerUpdate = d->minPerUpdate;
    e->maxPerUpdate = d->maxPerUpdate;

    // 9.
    e->life = FloatToInt((double)d->life * scale);
    // The spread is taken from the life already scaled and rounded: 1000 ms at scale 1.5 gives
    // 1500, and a relative spread of 0.2 then stores 300 ms.
    e->lifeSpread = (float)e->life * d->lifeSpread;
    e->midTime = FloatToInt((double)d->midTime * scale);
    // The mid time has no spread of its own in the descriptor and borrows the one for life.
    e->midTimeSpread = (float)e->midTime * d->lifeSpread;
    e->lifeBias = d->lifeBias;
    // The fade-in stays in unscaled milliseconds even though the life is scaled, while the
    // fade-out is a fraction and so follows the life.
    e->fadeIn = d->fadeIn;
    e->fadeOut = d->fadeOut;
    e->maxParticles = d->maxParticles;
    e->particleCount = 0;

    // 10.
    e->startSize = RandomisedSize(d->startSize, d->startSizeSpread, scale);
    e->midSize = RandomisedSize(d->midSize, d->midSizeSpread, scale);
    e->endSize = RandomisedSize(d->endSize, d->endSizeSpread, scale);

    // 11.
    for (int i = 0; i < 3; i++) {
        e->startColour[i] = d->startColour[i];
        e->startColourSpread[i] = d->startColourSpread[i];
        e->endColour[i] = d->endColour[i];
        e->endColourSpread[i] = d->endColourSpread[i];
    }
    e->phase[0] = d->phase[0];
    e->phase[1] = d->phase[1];
    // Vertical motion, wind factors and ground behaviour are copied unscaled, unlike the emission
    // speeds above; only the wind ramp, a time, is scaled and rounded to whole milliseconds.
    e->verticalAccel = d->verticalAccel;
    e->verticalLimit = d->verticalLimit;
    e->windFactor = d->windFactor;
    e->windFactorSpread = d->windFactorSpread;
    e->windRamp = (double)FloatToInt(d->windRamp * scale);
    e->restSpeed = d->restSpeed;
    e->groundLoss = d->groundLoss;
    return 0;
}

int ParticleFree(ParticleEmitter *e, Particle *p)
{
    // The non-zero result is what ends the loop in ParticleEmitterFree. The particle must belong
    // to this emitter's chain, which is not checked: a foreign one would upset this emitter's
    // chain or count.
    if (!p || !e) {
        DebugErrorCount();
        return 1;
    }
    // Only while the child still follows this particle: a child that ended by itself may have
    // been freed, and its record given to another effect since.
    if (p->childEmitter && p->childEmitter->followed == p) ParticleEmitterStop(p->childEmitter);
    p->childEmitter = nullptr;
    p->serial = -1;
    // A particle without a predecessor is the chain's head, so the emitter itself has to move on
    // to the next one.
    if (p->prev) p->prev->next = p->next;
    else e->chain = p->next;
    if (p->next) p->next->prev = p->prev;
    p->prev = nullptr;
    // From here next leads into the free list, so code that frees while walking a chain has to
    // save the successor beforehand.
    p->next = ParticlePools.freeParticles;
    ParticlePools.freeParticles = p;
    e->particleCount--;
    return 0;
}
