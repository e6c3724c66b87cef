// Effects: the starters and enders of particle effects, the pseudo object, the search for an
// object's flagged model parts. The particle update and draw are render/particleupdate.cpp's;
// the impact marks are not built yet: no mark exists, so there is nothing to draw.
#include "render/effects.h"

#include <atomic>
#include <cstring>

#include "core/debuglog.h"
#include "core/simconfig.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvswitch.h"
#include "render/modelformat.h"
#include "render/particles.h"
#include "sim/mobj.h"
#include "sim/projectiles.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/terrain.h"

const EffectStarterCalls EffectStarterCallsDefault = {ParticleEmitterCreate, GetGroundHeightAndColour};
EffectStarterCalls g_effectStarterCalls = EffectStarterCallsDefault;

// The pseudo object: only its position fields are ever written, and it never carries the
// smoke-column mark.
static MOBJ s_effectPseudoObject;

static const float kHalfTurnRadians = 3.14159265358979323846f / 2.0f;

static ParticleEmitter *EffectStart(int32_t type, MOBJ *parent, const uint8_t *part, const int32_t *offset,
                                    ProjectileRecord *key, float scale)
{
    return g_effectStarterCalls.ParticleEmitterCreate(nullptr, nullptr, key, parent, part, offset,
                                                      ParticleTypeFind(type), scale);
}

// ---- Starters ---------------------------------------------------------------------------------

void ParticleStartDestroyed(MOBJ *obj)
{
    EffectStart(12, obj, nullptr, nullptr, nullptr, 1.0f);
    EffectStart(4, obj, nullptr, nullptr, nullptr, 0.1f);
}

void ParticleStartDestroyedAt(const WorldPosition *pos)
{
    if (!pos) {
        DebugErrorCount();
        return;
    }
    MOBJ *pseudo = &s_effectPseudoObject;
    pseudo->positionX = (uint32_t)pos->ewOffset;
    pseudo->altitude = pos->altitude;
    pseudo->positionZ = (uint32_t)pos->nsOffset;
    pseudo->zoneX = pos->ewZone;
    pseudo->zoneZ = pos->nsZone;
    ParticleStartDestroyed(pseudo);
}

void ParticleStartAirExplosion(MOBJ *obj, const uint8_t *part)
{
    if (g_simConfig.inhibitAirExplosion) return;
    if (!obj) {
        DebugErrorCount();
        return;
    }
    EffectStart(9, obj, part, nullptr, nullptr, 1.0f);
    EffectStart(6, obj, part, nullptr, nullptr, 1.0f);
    if (ObjectCategoryOf(obj) == OBJCAT_AIRCRAFT) EffectStart(7, obj, part, nullptr, nullptr, 1.0f);
    EffectStart(5, obj, part, nullptr, nullptr, 1.0f);
    EffectStart(4, obj, part, nullptr, nullptr, 1.0f);
}

// The ground colour test under the object: 1 when all three samples have the water colour.
// It counts as failed under Direct3D.
static int GroundColourTest(const MOBJ *obj)
{
    uint8_t c1[3] = {}, c2[3] = {}, c3[3] = {};
    const float *plane = nullptr;
    g_effectStarterCalls.GetGroundHeightAndColour((int32_t)obj->positionX, (int32_t)obj->positionZ, obj->zoneX,
                                                  obj->zoneZ, &plane, c1, c2, c3);
    if (g_driverSwitch.currentDriver == DRIVER_D3D) return 0;
    return CheckColourRanges(c1, c2, c3);
}

void ParticleStartGroundExplosion(MOBJ *obj, const uint8_t *part)
{
    if (!obj) {
        DebugErrorCount();
        return;
    }
    if (GroundColourTest(obj)) {
        EffectStart(9, obj, part, nullptr, nullptr, 1.0f);
        EffectStart(36, obj, nullptr, nullptr, nullptr, 1.0f);
        EffectStart(4, obj, nullptr, nullptr, nullptr, 1.0f);
    } else {
        EffectStart(9, obj, part, nullptr, nullptr, 1.0f);
        EffectStart(6, obj, part, nullptr, nullptr, 1.0f);
        EffectStart(5, obj, part, nullptr, nullptr, 1.0f);
        EffectStart(4, obj, nullptr, nullptr, nullptr, 1.0f);
    }
}

void ParticleStartSmokeColumn(MOBJ *obj, const uint8_t *part, const int32_t *offset)
{
    EffectStart(3, obj, part, offset, nullptr, 1.0f);
    EffectStart(1, obj, part, offset, nullptr, 1.0f);
}

static void ProjectileEffect(int32_t type, ProjectileRecord *projectile)
{
    if (!projectile) {
        DebugErrorCount();
        return;
    }
    EffectStart(type, ProjectilePseudoObject(projectile), nullptr, nullptr, projectile, 1.0f);
}

void ParticleStartProjectileFire(ProjectileRecord *projectile) { ProjectileEffect(31, projectile); }
void ParticleStartProjectileBurst(ProjectileRecord *projectile) { ProjectileEffect(39, projectile); }
void ParticleStartProjectileHit(ProjectileRecord *projectile) { ProjectileEffect(38, projectile); }
void ParticleStartProjectileHitAlt(ProjectileRecord *projectile) { ProjectileEffect(37, projectile); }

static uint32_t PointFlags(const uint8_t *point)
{
    uint32_t flags;
    std::memcpy(&flags, point + MODEL_POINT_FLAGS, sizeof flags);
    return flags;
}

void ParticleStartPartEffect(MOBJ *obj, const uint8_t *part)
{
    if (!part || part[MODEL_POINT_STATE] == 1 || !(PointFlags(part) & MODEL_POINT_EFFECT)) return;
    EffectStart(33, obj, part, nullptr, nullptr, 1.0f);
}

void ParticleStartObjectEffect(MOBJ *obj, const uint8_t *part) { EffectStart(20, obj, part, nullptr, nullptr, 1.0f); }

// Without a part table there is no pair: an emitter at the object itself could not be told from
// its other effects, and stopping "the part" null would end all of them.
void ParticleStartPartPair(MOBJ *obj)
{
    const float headings[2] = {kHalfTurnRadians, -kHalfTurnRadians};
    for (int32_t n = 1; n <= 2; n++) {
        const uint8_t *part = ModelPartFindFlagged(obj, MODEL_PART_PAIR, n);
        if (!part) continue;
        ParticleEmitter *e = EffectStart(25, obj, part, nullptr, nullptr, 1.0f);
        if (e) e->heading = headings[n - 1];
    }
}

void ParticleStopPartPair(MOBJ *obj)
{
    for (int32_t n = 1; n <= 2; n++) {
        const uint8_t *part = ModelPartFindFlagged(obj, MODEL_PART_PAIR, n);
        if (part) ParticlesOffForParent(obj, part);
    }
}

void ParticleStartByClass(MOBJ *obj, const uint8_t *part) { EffectStart(24, obj, part, nullptr, nullptr, 1.0f); }
void ParticleStartByClassAlt(MOBJ *obj, const uint8_t *part) { EffectStart(23, obj, part, nullptr, nullptr, 1.0f); }
void ParticleStartCollisionEffect(MOBJ *obj, const uint8_t *part)
{
    EffectStart(21, obj, part, nullptr, nullptr, 1.0f);
}

void ParticleStartScrape(MOBJ *) {}

// ---- Enders -----------------------------------------------------------------------------------

void ParticlesOffForParent(const MOBJ *obj, const uint8_t *part)
{
    if (!obj) return;
    for (ParticleEmitter *e = ParticlePools.activeEmitters; e; e = e->next) {
        if (e->parent != obj || (part && e->part != part)) continue;
        if (e->endTime == 0 || (e->flags & (PDESC_PARENT_BOUND | PDESC_PROJECTILE_KEYED))) ParticleEmitterStop(e);
    }
}

void ParticlesOffForKey(const ProjectileRecord *key)
{
    if (!key) return;
    for (ParticleEmitter *e = ParticlePools.activeEmitters; e; e = e->next)
        if (e->key == key) ParticleEmitterStop(e);
}

int ParticleEmitterStop(ParticleEmitter *e)
{
    if (!e) return 1;
    if (!(e->flags & EMITTER_ENDING)) {
        e->endTime = ParticleTimeNow() + FloatToInt(e->rampTime);
        e->flags |= EMITTER_ENDING;
    }
    return 0;
}

// ---- Support ----------------------------------------------------------------------------------

MOBJ *ParticlePseudoObject(const Particle *particle)
{
    MOBJ *pseudo = &s_effectPseudoObject;
    if (!particle) {
        DebugErrorCount();
        return pseudo;
    }
    pseudo->positionX = (uint32_t)FloatToInt(particle->at.v[0]);
    pseudo->altitude = FloatToInt(particle->at.v[1]);
    pseudo->positionZ = (uint32_t)FloatToInt(particle->at.v[2]);
    pseudo->zoneX = particle->at.ewZone;
    pseudo->zoneZ = particle->at.nsZone;
    return pseudo;
}

// A tile index and the offset inside it as a zone fraction, through single precision.
static int32_t TileToFraction(int16_t tile, int32_t local)
{
    int32_t fraction = (int32_t)((uint32_t)(int32_t)tile << 22) + local;
    return FloatToInt((double)(float)fraction);
}

MOBJ *ProjectilePseudoObject(const ProjectileRecord *projectile)
{
    MOBJ *pseudo = &s_effectPseudoObject;
    if (!projectile) {
        DebugErrorCount();
        return pseudo;
    }
    pseudo->positionX = (uint32_t)TileToFraction(projectile->tileX, projectile->localX);
    pseudo->altitude = FloatToInt((double)(float)projectile->altitude);
    pseudo->positionZ = (uint32_t)TileToFraction(projectile->tileZ, projectile->localZ);
    pseudo->zoneX = g_viewCore.eyeEwZone;
    pseudo->zoneZ = g_viewCore.eyeNsZone;
    return pseudo;
}

static uint32_t ModelWord(const uint8_t *model, size_t at)
{
    uint32_t v;
    std::memcpy(&v, model + at, sizeof v);
    return v;
}

// The object's model, the one its model reference entry holds, and the bytes it spans (a shared
// model's from the entry before it that loaded it); null when there is none or its size is not
// known.
uint8_t *ObjectModelBlock(const MOBJ *obj, int32_t *bytes)
{
    ModelRefList *list = nullptr;
    int32_t index = -1;
    if (!ModelRefEntryFromHandle(obj->modelEntryHandle, &list, &index)) return nullptr;
    uint8_t *model = list->models[index].model.load(std::memory_order_acquire);
    if (!model) return nullptr;
    if (model == DefaultBoxModel()) {
        *bytes = DefaultBoxModelBytes();
        return model;
    }
    for (int32_t i = index; i >= 0; i--) {
        const ModelRefModel &m = list->models[i];
        if (m.model.load(std::memory_order_acquire) == model && m.size > 0) {
            *bytes = m.size;
            return model;
        }
    }
    return nullptr;
}

uint8_t *ModelPartFindFlagged(MOBJ *obj, uint32_t mask, int32_t n)
{
    int32_t bytes = 0;
    const uint8_t *model = obj ? ObjectModelBlock(obj, &bytes) : nullptr;
    if (!model || bytes < MODEL_HDR_CONTACTS + 4) return nullptr;
    const uint32_t table = ModelWord(model, MODEL_HDR_CONTACTS);
    if (table == 0) return nullptr;
    int32_t i = 0, matches = 0;
    for (; i < MODEL_PART_TABLE_MAX; i++) {
        const uint64_t at = (uint64_t)table + (uint64_t)i * MODEL_PART_ENTRY_BYTES;
        if (at + MODEL_PART_ENTRY_BYTES > (uint64_t)bytes) break;  // a table cut by the model's end ends there
        if ((int32_t)ModelWord(model, at) < 0) break;
        if ((ModelWord(model, at + MODEL_PART_ENTRY_FLAGS) & mask) && ++matches == n) break;
    }
    return obj->modelPoints[i];
}

// ---- The world frame's effect passes ----------------------------------------------------------

void LaunchSmokeStart(MOBJ *) {}
// The seat's rocket burns at the seat itself: its exhaust (type 23) heads straight down.
void SeatRocketEffectStart(MOBJ *seat)
{
    if (seat) ParticleStartByClassAlt(seat, nullptr);
}
void ObjectEffectsStop(MOBJ *obj) { ParticlesOffForParent(obj, nullptr); }
