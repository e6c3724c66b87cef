// Collision response, hits and wreck marks: what the collision code of an object's step means
// for it (a deck, a crash, a collision, a hit), the damage to ground targets and scenery, the
// kills and the score, the explosion with its timers, and the wreck marks with their smoke.
// Owns the response's scratch, the countermeasure immunity timers and g_collRespOps.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;
struct MissionObjectRecord;
struct SceneryObject;
struct CrashSite;

// The response to the collision code and partner that the object's step left in its scratch
// (ObjectStep, sim/objstep.h) and the scan's partner records (CollisionScratch,
// sim/collscan.h); uses and clears the network-collision-pending flag. Every partner is
// checked to name an active object, a record of the mission's list or a loaded scenery record
// before it is used: a stale one makes the code 0 with an internal error.
void ObjectCollisionResponse(MOBJ *obj);
// The developer's hit (Ctrl+Alt+X with simDevMode): the object takes a weapon hit without a
// partner, answered at once by the response. 0 for null, an object that is not active or one
// exploding already (nothing happens); 1 when the hit was applied.
int ObjectDeveloperHit(MOBJ *obj);
// The player's hit or crash: 1 survived, 0 destroyed.
int ObjectApplyHit(MOBJ *player);
// Damage by the object to the ground target, scenery record or building of the current
// collision (the response's partner records).
void TargetDamageAdd(MOBJ *obj);
// The end of a viewed object: the view lingers on it for `linger` before it moves on.
void DeathViewStart(MOBJ *obj, int32_t linger);

// The kill of an object scored on its mission-object record: the record's destroyed flag and
// its score added to the player's. An object destroyed or exploding already scores nothing.
void MissionObjectScoreKill(MOBJ *obj);
void MissionRecordScoreKill(MissionObjectRecord *record);
// A wreck mark of the kind at the object (a pseudo object with the position will do); kind 0
// gives 0x12, or 0x13 when the mission's first option bit is set (MissionOptionWord bit 0).
void WreckMarkPlace(MOBJ *obj, int kind);
// The fire commands' and the projectile hits' entry: a mark of kind 0.
void WreckMarkPlace_C(MOBJ *obj);
// Once per response: the wreck's blast on the mission's record-only objects.
void WreckBlastOnce(MOBJ *obj);
// A placed record-only ground target destroyed by the killer: the damage of a destroyed
// target, its kill counters, calls, reached navigation points and score.
void GroundTargetDestroyed(MissionObjectRecord *record, MOBJ *killer);

enum : int32_t {
    COLLRESP_DECK_SLOW = 24,               // commanded speed at or below: standing on the deck
    COLLRESP_HIGH_HIT = 0x35D5,            // about 75 feet: a hit above explodes without a wreck
    COLLRESP_EXPLOSION_MS = 4000,
    COLLRESP_REMOVE_SOON_MS = 500,
    COLLRESP_REMOVE_LATE_MS = 60000,
    COLLRESP_RECOVERY_CLIMB = 0x166E6,     // about 500 feet
    COLLRESP_RECOVERY_PITCH = 0x6D60,      // 10 degrees nose up
    COLLRESP_RECOVERY_SPEED = 0x560,
    COLLRESP_IMMUNITY_FRAMES = 30,
    COLLRESP_SCREEN_HIT = 0x9038,
    COLLRESP_MARK_RANGE = 0x396C,          // about 80 feet: a mark this near is renewed
    COLLRESP_BLAST_RANGE = 0x1AE,
    COLLRESP_BLAST_RANGE_HEAVY = 0x286,
    COLLRESP_LONG_BURN_MS = 1800000,
    COLLRESP_LONG_SMOKE_MS = 1200000,
    COLLRESP_BURN_MS = 120000,
    COLLRESP_SMOKE_MS = 60000,
    TARGET_DESTROYED_DAMAGE = 0x20,
};
// Wreck mark kinds.
enum : uint16_t { WRECK_KIND_HIT = 0x11, WRECK_KIND_CRASH = 0x12, WRECK_KIND_CRASH_ALT = 0x13 };
// The run result's causes of loss.
enum : int32_t {
    LOSS_MISSILE_UNLAUNCHED = 2, LOSS_MISSILE = 4, LOSS_STRUCTURE = 5, LOSS_GROUND = 6, LOSS_HULL = 7,
    LOSS_HIT = 8, LOSS_NET_KILLED = 9, RESULT_CRASHED = 7,
};

// Frames left of the immunity after a flare (0) and a chaff (1) release: the key commands set
// them to 30 and the player's step counts them down.
extern int32_t CountermeasureImmunity[2];
void CountermeasureImmunityStart(int chaff);
void CountermeasureImmunityTick(void);
// The player's recoveries under simNoCrashes, and the hits the cheats absorbed.
struct CollRespCountsRec {
    int32_t recoveries;
    int32_t absorbedMissiles;
    int32_t absorbedCollisions;
    int32_t airborneKills;
};
extern CollRespCountsRec CollRespCounts;
// The partners of the response being run, after their checks.
struct CollRespScratchRec {
    MOBJ *partner;
    MissionObjectRecord *target;    // a ground target (mission-object record)
    SceneryObject *scenery;         // a scenery record of a loaded region
    uint16_t code;                  // the code as the response took it
    uint8_t fromNetwork;
    uint8_t wreckPlaced;            // the wreck-marked-once latch
};
extern CollRespScratchRec CollResp;

// The services of other modules the response calls, through one table a test can replace.
#define COLL_RESP_OPS(X)                                                          \
    X(NetGetCollisionPartner, int, (MOBJ * obj, uint32_t * partnerHandle))       \
    X(NetSendCollision, void, (MOBJ * obj, MOBJ * other, int value))             \
    X(NetReportPlayerDown, void, (MOBJ * victim, MOBJ * killer, int cause, int detail)) \
    X(NetSendEntityUpdate, void, (MOBJ * obj))                                   \
    X(DeckAttach, void, (MOBJ * obj, MOBJ * partner))                            \
    X(KillReport, void, (MOBJ * victim, MOBJ * killer))                          \
    X(CrashReport, void, (MOBJ * obj, int kind))                                 \
    X(HitStatsRecord, void, (int32_t weaponType, MOBJ * victim))                 \
    X(TargetKillCallArm, void, (int countdown))                                  \
    X(TargetKillCallArmB, void, (int countdown))                                 \
    X(TargetKillCallArmC, void, (int countdown))                                 \
    X(MissionSnAddState, void, (SceneryObject * record, int damage))              \
    X(MissionNavPointsReached, void, (MissionObjectRecord * record))              \
    X(MissionRecordOnlyBlast, void, (MOBJ * obj, int32_t range))                  \
    X(GroupLeaderSuccession, void, (MOBJ * dead))                                \
    X(DeathViewStart, void, (MOBJ * obj, int32_t linger))                        \
    X(ParticleStartObjectEffect, void, (MOBJ * obj, const uint8_t *part))         \
    X(ParticleStartCollisionEffect, void, (MOBJ * obj, const uint8_t *part))      \
    X(ParticleStartAirExplosion, void, (MOBJ * obj, const uint8_t *part))         \
    X(ParticleStartGroundExplosion, void, (MOBJ * obj, const uint8_t *part))      \
    X(ParticlesOffForParent, void, (const MOBJ *obj, const uint8_t *part))        \
    X(ParticleStartSmokeColumn, void, (MOBJ * obj, const uint8_t *part, const int32_t *offset)) \
    X(ViewShakePreset, void, (int preset))                                       \
    X(SoundHit, void, (int volume))                                              \
    X(ScreenIdSet, void, (uint16_t id))                                          \
    X(GroundContactQuery, int, (MOBJ * obj))                                     \
    X(ContactPlaneStep, bool, (MOBJ * obj))                                      \
    X(TrailRelease, void, (MOBJ * obj))                                          \
    X(ObjectRemovable, bool, (const MOBJ *obj))
struct CollRespOps {
    COLL_RESP_OPS(SIM_OPS_SLOT)
};
extern const CollRespOps CollRespOpsOfOwners;
extern CollRespOps g_collRespOps;
int CollRespOpsInstall(const CollRespOps *ops);
