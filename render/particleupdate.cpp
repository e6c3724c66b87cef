// Particle update, trails and the near draw list: the per-frame spawning, motion, ageing and
// drawing of every emitter's particles, and the depth-sorted draw of the near ones.
#include "render/particleupdate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "render/billboards.h"
#include "render/effects.h"
#include "render/modelface.h"
#include "render/polysubmit.h"
#include "render/trails.h"
#include "sim/mobj.h"
#include "sim/projectiles.h"
#include "world/terrain.h"

// Runs the particle system for one frame: each active emitter first ages, moves and spawns its
// particles, then draws its chain. Far particles and beams are drawn at once, while near
// billboards and puffs are queued in a list that is sorted by distance and drawn after the last
// emitter. Emitters link their particles newest first. With gap filling, the first particle of a
// batch is a head and the others are placed between two heads, so heads have to be moved, sized
// and faded before the particles that depend on them. While the simulation is paused the update is
// skipped but the drawing goes on with the last values.
ParticleDrawListRec g_particleDrawList;
const ParticleDrawCalls ParticleDrawCallsDefault = {BillboardDrawAtWorld, BillboardPuffAtWorld, BeamDraw};
ParticleDrawCalls g_particleDrawCalls = ParticleDrawCallsDefault;

// The span of one zone in position units, equal to 360 tiles of 1 << 22 units. A fraction inside
// its zone runs from 0 to just below this.
static const int64_t kZoneUnits = 0x5A000000LL;

// The parent's flags this pass reads: moving; hit or destroyed; disabled.
static bool ParentMoving(const MOBJ *m) { return (m->Flags1 & FLAGS1_FLYING) != 0; }
static bool ParentDisabledOrHit(const MOBJ *m) { return (m->Flags1 & FLAGS1_DESTROYED) || (m->Flags5 & 0x01); }

static double Length3(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A position's east-west and north-south fractions brought back into their zones.
static void WrapPosition(ParticlePos *at)
{
    // The step of 2 visits east-west and north-south and skips the altitude, which has no zone.
    for (int axis = 0; axis < 3; axis += 2) {
        // Floor rather than truncation keeps the fraction in 0..1 for negative positions too:
        // -0.25 becomes whole -1 and fraction 0.75. The whole part must fit 32 bits, so positions
        // should be wrapped after each move and not left to pile up.
        const int32_t whole = (int32_t)std::floor(at->v[axis]);
        const double fraction = at->v[axis] - whole;
        int32_t offset = whole;
        uint8_t zone = axis == 0 ? at->ewZone : at->nsZone;
        if (whole < 0 || (int64_t)whole >= kZoneUnits) {
            if (axis == 0) WrapZoneEastWestC(zone, whole, &offset, &zone);
            else WrapZoneNorthSouthC(zone, whole, &offset, &zone);
        }
        at->v[axis] = offset + fraction;
        if (axis == 0) at->ewZone = zone;
        else at->nsZone = zone;
    }
}

// b - a in world units, across the zones the short way round east-west.
static void PositionDifference(const ParticlePos &a, const ParticlePos &b, double d[3])
{
    // There are 16 zones round the globe, so the masked difference is folded into -8..7: from zone
    // 15 to 0 gives 1, and from 0 to 15 gives 15, then -1. North-south has no such wrap and is a
    // plain difference.
    int32_t zones = ((int32_t)b.ewZone - (int32_t)a.ewZone) & 15;
    if (zones >= 8) zones -= 16;
    d[0] = (double)(zones * kZoneUnits) + b.v[0] - a.v[0];
    d[1] = b.v[1] - a.v[1];
    d[2] = (double)(((int64_t)b.nsZone - (int64_t)a.nsZone) * kZoneUnits) + b.v[2] - a.v[2];
}

static int32_t ClampInt(double v)
{
    // Converting a floating value outside the range of an int is undefined in C++, so it is pinned
    // first. The lower bound is -INT32_MAX, which can still be negated without overflow.
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483647.0 ? -INT32_MAX : (int32_t)v;
}

int32_t ParticleEyeDistance(uint8_t ewZone, uint8_t nsZone, const double position[3])
{
    float p[3];
    BillboardEyeRelative(ewZone, nsZone, position, p);
    const Vec3i v = {ClampInt(p[0]), ClampInt(p[1]), ClampInt(p[2])};
    return Vec3iApproxLength(&v);
}

// Heads sit in a shared pool, so a stored pointer may lead to a slot that has been freed or
// reused; the serial noted at linking must still match. The test for serial >= 0 stops an absent
// head, noted as -1, from matching a freed slot, which also carries -1.
static bool HeadAlive(const Particle *head, int32_t serial) { return head && head->serial == serial && serial >= 0; }

// ---- The pass -------------------------------------------------------------------------------------

void ParticlesUpdate(void)
{
    ParticleDrawListRec &l = g_particleDrawList;
    l.count = 0;
    l.write = ParticlePools.drawList;
    // Drawing the chains may switch depth writes off, so the state is noted before the loop and
    // put back after the sorted draw.
    const bool depthWrites = RenderStateCache.depthWrites != 0;
    GlowSpriteFlags &= ~(uint32_t)GLOW_SPRITE_MODE;
    for (ParticleEmitter *e = ParticlePools.activeEmitters; e;) {
        // The successor is read first because the update can free the emitter, and next then
        // serves as the free-list link. Emitters created during the pass join at the front of the
        // list, so they get their first update in the next pass.
        ParticleEmitter *next = e->next;
        ParticleEmitterUpdate(e);
        ParticleTrailsDraw(e);
        e = next;
    }
    g_driverVect.DepthMaskOff();
    ParticleDrawListDraw();
    if (depthWrites) g_driverVect.DepthMaskOn();
    else g_driverVect.DepthMaskOff();
}

int ParticleEmitterUpdate(ParticleEmitter *e)
{
    // A paused frame does no ageing, motion or spawning. ParticlesUpdate ignores the result and
    // still draws the emitter.
    if (SimPaused || !e) return 0;
    const int32_t now = ParticleTimeNow();

    // The flag is set whatever the creation returns, so a refused child is not tried again.
    if (e->child && !(e->flags & EMITTER_CHILD_STARTED) && e->childStart < now) {
        ParticleEmitterCreate(&e->at, nullptr, nullptr, e->parent, e->part, nullptr, e->child, 1.0f);
        e->flags |= EMITTER_CHILD_STARTED;
    }

    // The trailing smoke of a damaged aircraft belongs only to a disabled or hit one.
    if (e->type == 20) {
        if (!e->parent) {
            DebugErrorCount();
        } else if (!ParentDisabledOrHit(e->parent) && !(e->flags & EMITTER_ENDING)) {
            SimLog(LOG_IMAGE, "Warning: Turned off smoke trail from non-disabled aircraft\n");
            ParticleEmitterStop(e);
        }
    }

    // The ramp rises after the creation and falls toward the end time.
    int32_t age = now - e->creationTime;
    // The smaller of the time since creation and the time left drives the ramp. With a rampTime of
    // 500, created at 1000 and ending at 3000, the ramp is 250 / 500 = 0.5 at 1250 and 100 / 500 =
    // 0.2 at 2900.
    if (e->endTime && e->endTime - now < age) age = e->endTime - now;
    e->rampValue = (float)age < e->rampTime ? (float)age / e->rampTime : 1.0f;

    // Ordinary particles first, so that the in-between ones are placed from their heads' new
    // positions.
    for (int pass = 0; pass < 2; pass++)
        for (Particle *p = e->chain; p;) {
            // ParticleUpdate may free the particle and so change its links; the older neighbour
            // has to be read before the call.
            Particle *next = p->next;
            if (((p->flags & PARTICLE_IN_BETWEEN) != 0) == (pass == 1)) ParticleUpdate(p, e);
            p = next;
        }

    // Past its end time an emitter spawns no more but stays active until its last particle has
    // gone. One that has not spawned yet falls through, so even a very short emitter gets its
    // first batch.
    if (e->endTime && now >= e->endTime && (e->flags & EMITTER_SPAWNED)) {
        if (e->particleCount == 0) ParticleEmitterFree(e);
        return 1;
    }

    const int32_t dt = now - e->lastSpawnTime;
    double rate = e->rate + ParticleRandSigned() * e->rateSpread;
    if (e->flags & PDESC_PROJECTILE_KEYED) {
        // The key is used without a null test here and in SpawnPosition; creation refuses a
        // projectile-keyed emitter without one. The same holds for the followed particle below.
        const Vec3i v = {e->key->velocity[0], e->key->velocity[1], e->key->velocity[2]};
        rate += 4.0 * Vec3iApproxLength(&v) * (e->speedLinkedRate + ParticleRandSigned() * e->speedLinkedRateSpread);
    } else if (e->flags & PDESC_FOLLOWS_PARTICLE) {
        rate += e->followed->speed * (e->speedLinkedRate + ParticleRandSigned() * e->speedLinkedRateSpread);
    } else if ((e->flags & PDESC_PARENT_BOUND) && e->parent) {
        // A parent that is no longer flying ends the emitter before this update can spawn
        // anything.
        if (!ParentMoving(e->parent)) {
            ParticleEmitterStop(e);
            return 0;
        }
        double k = e->speedLinkedRate + ParticleRandSigned() * e->speedLinkedRateSpread;
        // The parent's speed counts at least as 0.8 of the emitter's own speed, so a slow parent
        // still gives a speed-linked rate. Dividing by the scale makes larger effects spawn fewer
        // particles, and a scale of 0 adds nothing.
        k *= std::max((double)e->parent->speed, 0.8 * e->speed);
        rate += e->scale != 0.0f ? k / e->scale : 0.0;
    }
    // Bounded before the conversion: a long-idle emitter of a fast source may be owed more
    // than a word holds; the per-update limit clamps it anyway.
    int32_t n = FloatToInt(std::clamp(dt * rate * 0.001 + 0.5, -1e9, 1e9));
    if (n != 0) n--;
    // The first update that gets this far owes one particle even when too little time has passed,
    // though the clamp below still has the last word.
    if (n == 0 && !(e->flags & EMITTER_SPAWNED)) n = 1;
    // The upper bound is raised to the lower one if need be, because std::clamp requires its
    // bounds in order. A negative count from a random rate below zero ends at minPerUpdate.
    n = std::clamp(n, e->minPerUpdate, std::max(e->minPerUpdate, e->maxPerUpdate));
    // When nothing is due lastSpawnTime stays as it was, so short frames add up until a particle
    // is owed.
    if (n != 0) {
        // The fraction not yet spawned is dropped.
        e->lastSpawnTime = now;
        e->batchCount = n;
        for (int32_t i = 0; i < n; i++) {
            e->batchIndex = i;
            ParticleSpawn(e);
            e->flags |= EMITTER_SPAWNED;
        }
    }
    return 1;
}

// ---- Spawning -------------------------------------------------------------------------------------

// Where a new particle starts.
static void SpawnPosition(ParticleEmitter *e, Particle *p)
{
    const ViewCoreParams &eye = g_viewCore;
    if (e->flags & PDESC_FOLLOWS_PARTICLE) {
        // The copy takes the followed particle's zones along with its position, so nothing needs
        // wrapping here.
        p->at = e->followed->at;
    } else if (e->flags & PDESC_PROJECTILE_KEYED) {
        const ProjectileRecord *k = e->key;
        // Tile and local part are joined in 64 bits, since the shifted tile number could overflow
        // 32. The zones come from the eye.
        p->at.v[0] = (double)(((int64_t)k->tileX << 22) + k->localX);
        p->at.v[1] = (double)k->altitude;
        p->at.v[2] = (double)(((int64_t)k->tileZ << 22) + k->localZ);
        p->at.ewZone = eye.eyeEwZone;
        p->at.nsZone = eye.eyeNsZone;
    } else if (e->parent && !(e->parent->Flags10 & FLAGS10_SMOKE_COLUMN)) {
        const MOBJ *m = e->parent;
        p->at.v[0] = (double)m->positionX;
        p->at.v[1] = (double)m->altitude;
        p->at.v[2] = (double)m->positionZ;
        p->at.ewZone = m->zoneX;
        p->at.nsZone = m->zoneZ;
        if (e->part) {
            int16_t part[3];
            // The part is a pointer to raw bytes, so its three 16-bit values are copied out rather
            // than read through a cast, which could be misaligned.
            std::memcpy(part, e->part, sizeof part);
            // Model units are scaled by a power of two: size class 6 multiplies by 4 and size
            // class 10 divides by 4. The limit of 30 keeps the shift of a 32-bit 1 defined for odd
            // classes.
            const int shift = 8 - m->sizeClass;
            auto scaled = [shift](int16_t v) {
                return shift >= 0 ? (double)v * (double)(1 << std::min(shift, 30))
                                  : (double)v / (double)(1 << std::min(-shift, 30));
            };
            p->at.v[0] += scaled(part[0]) * eye.ewScaleInverseF;
            p->at.v[1] += scaled(part[1]);
            p->at.v[2] += scaled(part[2]);
            WrapPosition(&p->at);
        } else if (e->offset) {
            // The result is left in the global g_bodyPointWorld and has to be copied out before
            // anything else converts a point.
            ObjectOffsetToWorld(m, e->offset[0], e->offset[1], e->offset[2]);
            const BodyPointWorld &b = g_bodyPointWorld;
            p->at.v[0] = (double)(uint32_t)b.ewOffset;
            p->at.v[1] = (double)b.altitude;
            p->at.v[2] = (double)(uint32_t)b.nsOffset;
            p->at.ewZone = b.ewZone;
            p->at.nsZone = b.nsZone;
        }
    } else {
        // The parent is gone (it carries the smoke-column mark now): once, the line and the end.
        if ((e->flags & PDESC_PARENT_BOUND) && !(e->flags & EMITTER_ENDING)) {
            SimLog(LOG_STARTMEM, "ERROR: turning off particle object type: %i due to no parent\n", (int)e->type);
            DebugErrorCount();
            ParticleEmitterStop(e);
        }
        p->at = e->at;
    }
}

// Gap filling: a batch head closes the run of in-between particles behind it; the other
// particles of a batch wait, invisible, to be placed between two heads.
static void SpawnGap(ParticleEmitter *e, Particle *p)
{
    if (e->batchIndex == 0) {
        e->batchHead = p;
        // The new head is already at the front of the chain, so the run of waiting particles
        // starts right behind it and ends at the first particle that is not in between, normally
        // the previous head.
        Particle *q = p->next;
        Particle *runStart = q;
        while (q && (q->flags & PARTICLE_IN_BETWEEN)) {
            q->nextHead = p;
            q->nextHeadSerial = p->serial;
            q->batchCount = (float)e->batchCount;
            q = q->next;
        }
        // If the run reaches the end of the chain there is no older head to place from. If q is
        // some other particle because the real head has died, the serial test in ParticleGapPlace
        // releases the run to move on its own.
        if (q)
            for (Particle *r = runStart; r != q;) {
                Particle *next = r->next;
                ParticleGapPlace(e, q, p, r);
                r = next;
            }
        e->previousHead = e->currentHead;
        e->currentHead = p->at;
        return;
    }
    Particle *head = e->batchHead;
    p->head = head;
    // The serial is kept beside the pointer so that a later look can tell whether the head is
    // still the same particle.
    p->headSerial = head ? head->serial : -1;
    // batchCount is provisional here; the next head writes the real divisor before the particle is
    // placed.
    p->batchIndex = p->batchCount = (float)e->batchIndex;
    p->scatter[0] = ParticleRandSigned() * e->gapSpread;
    p->scatter[1] = ParticleRandSigned() * e->gapSpread;
    p->flags |= PARTICLE_IN_BETWEEN | PARTICLE_UNPLACED;
}

int ParticleSpawn(ParticleEmitter *e)
{
    ParticlePoolState &pools = ParticlePools;
    // Returns 1 when the pool is empty or the emitter is at its limit. The caller has already
    // moved lastSpawnTime on, so refused particles are not made up for later.
    if (!pools.freeParticles || e->particleCount >= e->maxParticles) return 1;
    Particle *p = pools.freeParticles;
    // next doubles as the free-list link, so it must be read before the slot is cleared.
    pools.freeParticles = p->next;
    *p = Particle{};
    p->next = e->chain;
    if (e->chain) e->chain->prev = p;
    e->chain = p;
    p->childStart = e->particleChildStart;
    p->child = e->particleChild;
    // Serials rise by one per particle and the chain is newest first, so they fall along the
    // chain. Gap placement, thinning and the life by serial all depend on this numbering.
    p->serial = e->serialCounter++;
    const int32_t now = ParticleTimeNow();
    const ViewCoreParams &eye = g_viewCore;
    const bool parented = (e->flags & PDESC_PARENT_BOUND) && e->parent;

    // The position must be set before SpawnGap, which places the waiting run against it and notes
    // it as the current head.
    SpawnPosition(e, p);
    if (e->gapFill > 0.0) SpawnGap(e, p);

    // Direction.
    const double h = e->heading + ParticleRandSigned() * e->headingSpread;
    const double pitch = e->pitch + ParticleRandSigned() * e->pitchSpread;
    double dir[3];
    if (parented) {
        Mat3f m, r, inverse;
        // Pitch and heading are relative to the parent here, so the direction matrix is carried
        // into the world by the parent's inverse matrix and its third column is taken as the
        // direction.
        Mat3fFromRadians((float)pitch, (float)h, 0.0f, &m);
        std::memcpy(inverse.e, e->parent->inverseF, sizeof inverse.e);
        Mat3fMultiply(&inverse, &m, &r);
        dir[0] = r.e[2] * eye.ewScaleInverseF;
        dir[1] = r.e[5];
        dir[2] = r.e[8];
    } else {
        ParticleAnglesToDir(pitch, h, dir);
    }

    if (e->spawnRadius > 0.0) {
        // u is horizontal and at right angles to the direction, and w is dir x u. Two independent
        // random amounts along them scatter the start over a square patch rather than a disc.
        const double u[3] = {-dir[2], 0.0, dir[0]};
        const double w[3] = {dir[1] * u[2] - dir[2] * u[1], dir[2] * u[0] - dir[0] * u[2], dir[0] * u[1] - dir[1] * u[0]};
        const double ru = ParticleRandSigned() * e->spawnRadius, rw = ParticleRandSigned() * e->spawnRadius;
        for (int k = 0; k < 3; k++) p->at.v[k] += u[k] * ru + w[k] * rw;
        WrapPosition(&p->at);
    }

    p->ownSpeed = e->speed + ParticleRandSigned() * e->speedSpread;
    p->speed = p->ownSpeed;
    for (int k = 0; k < 3; k++) p->ownVelocity[k] = p->velocity[k] = dir[k] * p->speed;
    p->baseOpacity = e->opacity;
    p->rampAtBirth = e->rampValue;
    if (parented) {
        const MOBJ *m = e->parent;
        if (e->flags & PDESC_INHERIT_VELOCITY) {
            // The inherited speed is simply added as a number; the next update that moves the
            // particle measures the real length of the combined velocity. ownSpeed keeps the
            // emitter's share alone at this point.
            p->speed += m->speed * 4.0;
            p->ownVelocity[0] += (double)(m->velocity[0] >> 8) * eye.ewScaleInverseF;
            p->ownVelocity[1] += (double)(m->velocity[1] >> 8);
            p->ownVelocity[2] += (double)(m->velocity[2] >> 8);
            std::memcpy(p->velocity, p->ownVelocity, sizeof p->velocity);
        }
        if (m->speed < e->minSpeed) p->baseOpacity = 0.0f;
        else if (m->speed < e->fullSpeed) p->baseOpacity = (m->speed - e->minSpeed) / e->fullSpeed * e->opacity;
    }

    p->targetSpeed = std::max(0.0, e->targetSpeed + ParticleRandSigned() * e->targetSpeedSpread);
    p->speedRate = std::fabs(e->speedRate + ParticleRandSigned() * e->speedRateSpread);
    // The sign follows the emitter's mean speeds, not this particle's random ones: mean speed 100
    // and target 40 give a slowing rate. If the random draw already lies beyond its target, the
    // first update finds it reached and clears the rate.
    if (e->targetSpeed < e->speed) p->speedRate = -p->speedRate;
    p->windFactor = e->windFactor + ParticleRandSigned() * e->windFactorSpread;
    p->windRamp = e->windRamp;
    p->restSpeed = e->restSpeed;
    p->groundLoss = e->groundLoss;
    p->bounce = 1.0;

    // One random number serves all three channels and both colours, so a particle strays from the
    // mean colour as a whole and not channel by channel.
    const double c = ParticleRandSigned();
    float start[3], end[3];
    for (int k = 0; k < 3; k++) {
        start[k] = (float)(e->startColour[k] + c * e->startColourSpread[k]);
        end[k] = (float)(e->endColour[k] + c * e->endColourSpread[k]);
        p->colour[k] = start[k];
    }
    p->colour[3] = 0.0f;

    p->life = e->life + FloatToInt(ParticleRandSigned() * e->lifeSpread);
    p->effectiveLife = p->life;
    if (e->flags & PDESC_LIFE_BY_SERIAL) {
        // Lives cycle through 1, 4, 9 and 16 sixteenths with the serial: a life of 1600 becomes
        // 100, 400, 900 and 1600. The product is formed in 64 bits against overflow.
        const int32_t f = (p->serial & 3) + 1;
        p->effectiveLife = (int32_t)(((int64_t)p->life * f * f) >> 4);
    }
    p->midTime = e->midTime;
    if (p->midTime != 0) p->midTime += FloatToInt(ParticleRandSigned() * e->midTimeSpread);
    p->birth = now;
    p->midInstant = now + p->midTime;
    double t = p->effectiveLife;
    if (p->midTime != 0) {
        const double r = ParticleRandUnit();
        // Cubing the random number makes short lives the more frequent ones, with lifeBias as the
        // lowest share. With midTime 500, an effective life of 1500, bias 0.2 and r 0.5, the share
        // is 0.8 * 0.125 + 0.2 = 0.3 and t is 800.
        t = p->midTime + ((1.0 - e->lifeBias) * r * r * r + e->lifeBias) * (p->effectiveLife - p->midTime);
    }
    p->fadeIn = FloatToInt(e->fadeIn);
    // fadeIn is a time in milliseconds, but fadeOut is a share of the life just drawn.
    p->fadeOut = FloatToInt(e->fadeOut * t);
    p->death = now + FloatToInt(t);
    for (int k = 0; k < 3; k++) p->colourRate[k] = p->effectiveLife != 0 ? (end[k] - start[k]) / p->effectiveLife : 0.0f;

    p->opacity = 1.0f;
    p->startSize = e->startSize;
    p->midSize = e->midSize;
    p->endSize = e->endSize;
    p->size = e->startSize;
    p->phaseStart = now;
    // Each particle gets its own copy of the phases, because the repeat counters in them are
    // counted down while it is drawn.
    p->phase[0] = e->phase[0];
    p->phase[1] = e->phase[1];
    p->phaseEnd[0] = now + e->phase[0].period;
    p->phaseEnd[1] = p->phaseEnd[0] + e->phase[1].period;
    p->drawKind = e->phase[0].drawKind;
    e->particleCount++;
    return 0;
}

// ---- Motion ---------------------------------------------------------------------------------------

void ParticleGapPlace(ParticleEmitter *e, Particle *a, Particle *b, Particle *p)
{
    if (!HeadAlive(b, p->nextHeadSerial) || !HeadAlive(a, p->headSerial)) {
        // A head is gone: from now on the particle moves on its own.
        p->flags &= ~(uint32_t)(PARTICLE_IN_BETWEEN | PARTICLE_UNPLACED);
        p->head = p->nextHead = nullptr;
        return;
    }
    double d[3];
    PositionDifference(a->at, b->at, d);
    const double f = p->batchCount != 0.0f ? (double)p->batchIndex / p->batchCount : 0.0;
    for (double &v : d) v *= f;
    if (e->gapSpread != 0.0) {
        double g = 1.0;
        const int32_t k = e->serialCounter - e->batchCount;
        // The scatter opens gradually as newer particles arrive. With batches of 4 and serial 10,
        // a serialCounter of 14 gives 0, 16 gives 0.5, and from 18 on the offset is full, so fresh
        // smoke starts narrow.
        if (k < p->serial + e->batchCount && e->batchCount != 0) g = (double)(k - p->serial) / e->batchCount;
        // The sideways offset is worked out once and kept; recomputing it as the heads move would
        // make the particle swing about. For a vertical span v and w are zero, and the length
        // tests avoid dividing by that.
        if (!(p->flags & PARTICLE_LATERAL_SET)) {
            double u[3] = {d[0], d[1], d[2]};
            double len = Length3(u);
            if (len > 0.0)
                for (double &x : u) x /= len;
            double v[3] = {-u[2], 0.0, u[0]};  // u x (0, 1, 0)
            len = Length3(v);
            if (len > 0.0)
                for (double &x : v) x /= len;
            double w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            len = Length3(w);
            if (len > 0.0)
                for (double &x : w) x /= len;
            for (int i = 0; i < 3; i++) p->lateralOffset[i] = v[i] * p->scatter[0] + w[i] * p->scatter[1];
            p->flags |= PARTICLE_LATERAL_SET;
        }
        for (int i = 0; i < 3; i++) d[i] += p->lateralOffset[i] * g;
    }
    p->at = a->at;
    for (int i = 0; i < 3; i++) p->at.v[i] += d[i];
    WrapPosition(&p->at);
    p->flags &= ~(uint32_t)PARTICLE_UNPLACED;
}

int ParticleUpdate(Particle *p, ParticleEmitter *e)
{
    const int32_t now = ParticleTimeNow();
    // The opacity test relies on ParticleSpawn setting 1.0, so a new particle lasts until its
    // first curves are computed. The caller must not touch p after a return of 0.
    if (now >= p->death || p->opacity < PARTICLE_OPACITY_FLOOR) {
        ParticleFree(e, p);
        return 0;
    }
    if (p->child && !(p->flags & PARTICLE_CHILD_STARTED) && p->childStart < now) {
        // The child emitter follows this particle, and ParticleFree stops it when the particle
        // goes.
        p->childEmitter = ParticleEmitterCreate(nullptr, p, nullptr, ParticlePseudoObject(p), nullptr, nullptr,
                                                p->child, 1.0f);
        p->flags |= PARTICLE_CHILD_STARTED;
    }
    std::memcpy(p->previous, p->at.v, sizeof p->previous);
    // A particle at rest skips motion, ground and colour, but the tests above still end it when
    // its time comes.
    if (p->flags & PARTICLE_AT_REST) return 1;

    const double ff = SimClock.frameFactor;
    const bool inBetween = (p->flags & PARTICLE_IN_BETWEEN) != 0;
    bool freeAtEnd = false;
    if (!inBetween) {
        // The step uses the velocity left by the previous update; the new one is computed further
        // down.
        for (int k = 0; k < 3; k++) p->at.v[k] += p->velocity[k] * ff;
        WrapPosition(&p->at);
    } else if (p->nextHead) {
        ParticleGapPlace(e, p->head, p->nextHead, p);
    }

    if (!(e->flags & PDESC_NO_GROUND)) {
        const float *plane = nullptr;
        const int32_t ground = GetGroundHeight(FloatToInt(p->at.v[0]), FloatToInt(p->at.v[2]), p->at.ewZone,
                                               p->at.nsZone, &plane);
        // The particle is held above the ground by a margin in proportion to its size. Without a
        // plane there is no ground to test and the height is left alone.
        const double floor = ground + p->size * PARTICLE_CLEARANCE_FACTOR;
        if (plane && p->at.v[1] < floor) {
            // A beam particle that meets the ground is stopped dead and stays as an end point for
            // its neighbours; one that lies between heads is dropped, but only after the rest of
            // this update has finished with it.
            if (p->drawKind == 4) {
                if (p->flags & PARTICLE_IN_BETWEEN) {
                    freeAtEnd = true;
                } else {
                    std::memset(p->velocity, 0, sizeof p->velocity);
                    std::memset(p->ownVelocity, 0, sizeof p->ownVelocity);
                    std::memset(p->addedVelocity, 0, sizeof p->addedVelocity);
                    p->speed = p->ownSpeed = p->speedRate = p->targetSpeed = p->windFactor = 0.0;
                }
            }
            p->at.v[1] = floor;
            // A negative dot product with the plane's normal means the particle moves into the
            // ground. The zeroed velocity of a stopped beam gives 0, so it does not become
            // grounded here.
            const double into = plane[0] * p->velocity[0] + plane[1] * p->velocity[1] + plane[2] * p->velocity[2];
            if (into < 0.0 && !(p->flags & PARTICLE_GROUNDED) && p->speed < p->restSpeed) p->flags |= PARTICLE_GROUNDED;
        }
    }

    const bool grounded = (p->flags & PARTICLE_GROUNDED) != 0;
    if (!grounded) {
        if (p->speedRate != 0.0) {
            const bool reached = p->speedRate > 0.0 ? p->ownSpeed >= p->targetSpeed : p->ownSpeed <= p->targetSpeed;
            if (reached) {
                p->speedRate = 0.0;
            } else {
                // The change is in proportion to the velocity itself: at a rate of -0.1 and a
                // frame factor of 1, a speed of 100 goes to 90 and then 81. It may run a step past
                // the target before the test above stops it.
                for (double &v : p->ownVelocity) v += v * p->speedRate * ff;
                p->ownSpeed = Length3(p->ownVelocity);
            }
        }
        const double limit = e->verticalLimit, accel = e->verticalAccel;
        const double vy = p->addedVelocity[1];
        // The limit is tested before the step, so it can be overrun once: with acceleration -10,
        // limit -50 and a frame factor of 1, the speed goes on to -60 and stays there. A limit of
        // 0 means none.
        const bool passed = limit != 0.0 && ((accel > 0.0 && vy > limit) || (accel < 0.0 && vy < limit));
        if (!passed) p->addedVelocity[1] += accel * ff;
    } else {
        // bounce falls in each update and multiplies the velocity that is already reduced. With a
        // loss of 0.1 and a frame factor of 1 the speed is 0.9 and then 0.72 of its first value,
        // so the particle stops faster and faster.
        p->bounce = std::max(0.0, p->bounce - p->groundLoss * ff);
        for (double &v : p->velocity) v *= p->bounce;
    }
    if (!grounded) {
        double w = p->windRamp > 0.0 ? std::min(1.0, (now - p->birth) / p->windRamp) : 1.0;
        w *= p->windFactor;
        for (int k = 0; k < 3; k++) {
            const double own = p->ownVelocity[k] + p->addedVelocity[k];
            // w blends the particle's own motion toward the wind, and the mean with the previous
            // velocity smooths the change. With own 10, wind 30, w 0.5 and previous velocity 10,
            // the blend is 20 and the result 15.
            p->velocity[k] = (p->velocity[k] + (PARTICLE_WIND[k] - own) * w + own) * 0.5;
        }
    }
    p->speed = Length3(p->velocity);
    if (grounded && p->speed < PARTICLE_REST_SPEED) {
        p->flags |= PARTICLE_AT_REST;
        std::memset(p->velocity, 0, sizeof p->velocity);
        std::memset(p->ownVelocity, 0, sizeof p->ownVelocity);
        std::memset(p->addedVelocity, 0, sizeof p->addedVelocity);
    }
    std::memcpy(p->previousColour, p->colour, sizeof p->colour);
    for (int k = 0; k < 3; k++) p->colour[k] += p->colourRate[k];
    if (freeAtEnd) {
        ParticleFree(e, p);
        return 0;
    }
    return 1;
}

// ---- Drawing --------------------------------------------------------------------------------------

int ParticleTrailsDraw(ParticleEmitter *e)
{
    if (!e) return 0;
    if (e->particleCount > 0 && e->chain) {
        // Depth writes stay off after the chain is drawn; ParticlesUpdate restores them at the end
        // of the pass.
        if (RenderStateCache.depthWrites) g_driverVect.DepthMaskOff();
        ParticleChainDraw(e);
    }
    return 1;
}

// The size and opacity curves of an ordinary particle.
static void ParticleCurves(Particle *p, int32_t now, float endFade)
{
    const double age = now - p->birth;
    if (p->midTime == 0) {
        p->size = p->life != 0 ? (float)(p->startSize + (p->endSize - p->startSize) * age / p->life) : p->endSize;
    } else if (now < p->midInstant) {
        p->size = (float)(p->startSize + (p->midSize - p->startSize) * age / p->midTime);
    } else {
        const int32_t rest = p->life - p->midTime;
        p->size = rest != 0 ? (float)(p->midSize + (p->endSize - p->midSize) * (now - p->midInstant) / rest) : p->endSize;
    }
    const int32_t blend = p->phase[0].blend;
    // Only these two blends fade. With any other the opacity stays at 1, so such a particle ends
    // by its time and not by the opacity floor.
    if (blend != 5 && blend != 11) {
        p->opacity = 1.0f;
        return;
    }
    double a = p->fadeIn > 0 ? age / p->fadeIn : 1.0;
    if (a >= 1.0 && p->fadeOut > 0) a = (double)(p->death - now) / p->fadeOut;
    a = std::min(a, 1.0);
    // Squaring softens the fade: halfway through the fade-in the factor is 0.25, not 0.5. The
    // emitter's ramp at the particle's birth then caps the result.
    a = a * a * p->baseOpacity * endFade;
    a = std::min(a, (double)p->rampAtBirth);
    // A particle that fades in starts near zero, and ParticleUpdate frees whatever is below the
    // floor; lifting it to the floor keeps it alive.
    if (p->fadeIn > 0) a = std::max(a, (double)PARTICLE_OPACITY_FLOOR);
    p->opacity = (float)a;
}

// The texture of the phase at now: its run from the first to the last texture over its period.
static int32_t PhaseTexture(const ParticleAppearance &ap, int32_t start, int32_t now)
{
    if (ap.period <= 0) return ap.firstTexture;
    // Textures advance evenly over the period: from 10 to 18 over 800 ms, 200 ms in shows 12.
    return FloatToInt(ap.firstTexture + (double)(ap.lastTexture - ap.firstTexture) * (now - start) / ap.period);
}

// A phase whose end has passed restarts while its repeats are 0 (for ever) or above 1.
static bool PhaseRestarts(ParticleAppearance &ap, int32_t &start, int32_t &end, int32_t now)
{
    // The count includes the run just finished: repeats of 3 restarts twice, at 3 and at 2, and
    // stops at 1. The new run starts at now, so time lost since the old end is not caught up.
    if (ap.repeats != 0 && ap.repeats <= 1) return false;
    start = now;
    end = now + ap.period;
    if (ap.repeats > 1) ap.repeats--;
    return true;
}

// The appearance of the particle now; false when its phases have run out (it ends now).
static bool ParticleAppearanceNow(Particle *p, int32_t now, const ParticleAppearance **out, int32_t *texture)
{
    ParticleAppearance &one = p->phase[0];
    if (one.period <= 0) {
        *out = &one;
        *texture = one.firstTexture;
        return true;
    }
    // The result can be ignored because a restart moves phaseEnd[0] past now, which the next test
    // picks up. If it did not restart, the second phase takes over.
    if (now > p->phaseEnd[0]) PhaseRestarts(one, p->phaseStart, p->phaseEnd[0], now);
    if (now <= p->phaseEnd[0]) {
        *out = &one;
        *texture = PhaseTexture(one, p->phaseStart, now);
        return true;
    }
    ParticleAppearance &two = p->phase[1];
    // Negative repeats mark the second phase as absent, so the particle ends with the first.
    if (two.repeats < 0) return false;
    *out = &two;
    if (two.period <= 0) {
        *texture = two.firstTexture;
        return true;
    }
    if (now > p->phaseEnd[1] && !PhaseRestarts(two, p->phaseStart, p->phaseEnd[1], now)) return false;
    *texture = PhaseTexture(two, p->phaseStart, now);
    return true;
}

// A beam from the particle to its older neighbour in the particle's colour, in the render state.
static void ParticleBeam(const Particle *p, const ParticleAppearance &ap, int32_t texture, const float colour[4])
{
    const Particle *q = p->next;
    if (!q) return;
    // Neighbours that convert to the same whole position would give a beam without length or
    // direction, so it is skipped.
    if (FloatToInt(q->at.v[0]) == FloatToInt(p->at.v[0]) && FloatToInt(q->at.v[1]) == FloatToInt(p->at.v[1]) &&
        FloatToInt(q->at.v[2]) == FloatToInt(p->at.v[2]))
        return;
    float a[3], b[3];
    BillboardEyeRelative(p->at.ewZone, p->at.nsZone, p->at.v, a);
    BillboardEyeRelative(q->at.ewZone, q->at.nsZone, q->at.v, b);
    // The beam scales east-west itself.
    const float inverse = g_viewCore.ewScaleInverseF != 0.0f ? g_viewCore.ewScaleInverseF : 1.0f;
    a[0] *= inverse, b[0] *= inverse;
    float saved[4];
    // TrailColour is shared with other trail drawing, so it is borrowed for this beam and put back
    // afterwards.
    std::memcpy(saved, TrailColour, sizeof saved);
    TrailColour[0] = colour[0], TrailColour[1] = colour[1], TrailColour[2] = colour[2], TrailColour[3] = 1.0f;
    std::memcpy(g_polyRender.colour, TrailColour, sizeof TrailColour);
    g_polyDraw.flatColour = g_polyRender.colour;
    g_polyDraw.textureLibrary = ap.library;
    g_polyDraw.textureNumberPlusOne = texture;
    g_polyDraw.renderMode = ap.blend;
    g_particleDrawCalls.BeamDraw(a, b, p->size * PARTICLE_BEAM_WIDTH_FACTOR, p->opacity);
    std::memcpy(TrailColour, saved, sizeof saved);
}

int ParticleChainDraw(ParticleEmitter *e)
{
    const int32_t now = ParticleTimeNow();
    const bool paused = SimPaused != 0;
    const Particle *newest = e->chain;
    // The newest particle stands for the whole chain in the far cut-off and in the choice between
    // direct and sorted drawing. The caller has made sure that the chain is not empty.
    const int32_t d = ParticleEyeDistance(newest->at.ewZone, newest->at.nsZone, newest->at.v);
    const int32_t thinning = e->thinningDistance;
    if (thinning > 0 && (int64_t)d > 5LL * thinning) return 1;
    const bool near = d < PARTICLE_NEAR_DISTANCE;
    float endFade = 1.0f;
    if (e->endFadeWindow != 0.0f) endFade = std::clamp((float)(e->endTime - now) / e->endFadeWindow, 0.4f, 1.0f);

    // All heads get their size and opacity before the loop below, where in-between particles
    // interpolate from them; a newest-first walk would otherwise mix this frame's newer head with
    // last frame's older one.
    if (!paused)
        for (Particle *p = e->chain; p; p = p->next)
            if (!(p->flags & (PARTICLE_IN_BETWEEN | PARTICLE_UNPLACED))) ParticleCurves(p, now, endFade);

    g_beamState.segmentIndex = 0;
    ParticleDrawListRec &list = g_particleDrawList;
    for (Particle *p = e->chain; p; p = p->next) {
        const bool inBetween = (p->flags & PARTICLE_IN_BETWEEN) != 0;
        if (inBetween && (p->flags & PARTICLE_UNPLACED)) continue;
        if (inBetween || paused) {
            const Particle *a = p->head, *b = p->nextHead;
            if (HeadAlive(a, p->headSerial) && HeadAlive(b, p->nextHeadSerial) && p->batchCount != 0.0f) {
                const float f = p->batchIndex / p->batchCount;
                p->size = a->size + (b->size - a->size) * f;
                p->opacity = a->opacity + (b->opacity - a->opacity) * f;
            }
        }
        const ParticleAppearance *ap = nullptr;
        int32_t texture = 0;
        // Setting death to now makes the next ParticleUpdate free the particle.
        if (!ParticleAppearanceNow(p, now, &ap, &texture)) {
            // Its texture run is over: it ends, and so does this emitter's drawing this frame.
            p->death = now;
            return 1;
        }
        if (texture < 0) {
            DebugErrorCount();
            texture = 0;
        }
        p->drawKind = ap->drawKind;
        float colour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        if (inBetween || paused || ap->blend == 5) colour[0] = p->colour[0], colour[1] = p->colour[1], colour[2] = p->colour[2];
        // Serials divisible by 4 survive all thinning. With a distance of 1000, a particle at 2000
        // is dropped if its serial is odd, and at 4000 three of every four serials are dropped.
        if (thinning > 0 && (p->serial & 3) != 0) {
            const int32_t own = ParticleEyeDistance(p->at.ewZone, p->at.nsZone, p->at.v);
            if ((int64_t)own > 3LL * thinning) continue;
            if (own > thinning && (p->serial & 1)) continue;
        }
        const int32_t kind = ap->drawKind;
        // Beams stay out of the list because they join neighbours in chain order. When the list is
        // missing or full, a near particle falls through and is drawn at once, unsorted.
        if (near && kind != 4 && list.write && list.count < PARTICLE_DRAW_LIST_MAX) {
            ParticleDrawItem &item = *list.write++;
            list.count++;
            item.drawKind = (uint8_t)kind;
            item.ewZone = (int8_t)p->at.ewZone;
            item.nsZone = (int8_t)p->at.nsZone;
            std::memcpy(item.position, p->at.v, sizeof item.position);
            item.library = ap->library;
            item.texture = texture;
            item.blend = ap->blend;
            item.size = p->size;
            std::memcpy(item.colour, colour, sizeof item.colour);
            item.opacity = p->opacity;
            item.depthKey = 0;
        } else if (kind == 1 || kind == 2) {
            g_particleDrawCalls.BillboardDrawAtWorld(p->at.ewZone, p->at.nsZone, p->at.v, ap->library, texture,
                                                     ap->blend, p->size, colour, p->opacity);
        } else if (kind == 3) {
            g_particleDrawCalls.BillboardPuffAtWorld(p->at.ewZone, p->at.nsZone, p->at.v, ap->library, texture,
                                                     ap->blend, p->size, colour, p->opacity, 1.0f);
        } else {
            ParticleBeam(p, *ap, texture, colour);
            g_beamState.segmentIndex++;
        }
    }
    return 1;
}

void ParticleDrawListDraw(void)
{
    ParticleDrawListRec &l = g_particleDrawList;
    ParticleDrawItem *items = ParticlePools.drawList;
    const int32_t n = l.count;
    if (n <= 0 || !items) return;
    // Distances are taken here and not when queuing; the sort gets its own arrays of keys and
    // indices, so the larger items stay where they are.
    for (int32_t i = 0; i < n; i++) {
        ParticleDrawItem &item = items[i];
        item.depthKey = ParticleEyeDistance((uint8_t)item.ewZone, (uint8_t)item.nsZone, item.position);
        l.keys[i] = item.depthKey;
        l.indices[i] = i;
    }
    SortByKeyAscending(l.keys, l.indices, n, l.order);
    // The order is ascending, so walking it backwards draws the farthest first and nearer
    // particles blend over those behind them.
    for (int32_t j = n - 1; j >= 0; j--) {
        const ParticleDrawItem &item = items[l.order[j]];
        const uint8_t ew = (uint8_t)item.ewZone, ns = (uint8_t)item.nsZone;
        if (item.drawKind == 1 || (item.drawKind == 2 && item.depthKey >= PARTICLE_PUFF_FAR)) {
            g_particleDrawCalls.BillboardDrawAtWorld(ew, ns, item.position, item.library, item.texture, item.blend,
                                                     item.size, item.colour, item.opacity);
        } else {
            float bulge = 1.0f;
            if (item.drawKind == 2)
                bulge = std::min(1.0f, (float)(PARTICLE_PUFF_FAR - item.depthKey) / (float)PARTICLE_PUFF_BLEND);
            g_particleDrawCalls.BillboardPuffAtWorld(ew, ns, item.position, item.library, item.texture, item.blend,
                                                     item.size, item.colour, item.opacity, bulge);
        }
    }
}
