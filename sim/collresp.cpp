// Collision response, hits and wreck marks: the deck rules, crashes, collisions and weapon
// hits of an object's step; the player's recovery and immunity; ground-target and scenery
// damage with the kill counters, calls and score; the explosion timers and effects; and the
// 100 wreck marks with their smoke.
#include "sim/collresp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "net/netreport.h"
#include "net/netslots.h"
#include "render/effects.h"
#include "render/head.h"
#include "render/trails.h"
#include "cockpit/statusline.h"
#include "sim/cheats.h"
#include "sim/collscan.h"
#include "sim/dynamics.h"
#include "sim/events.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/stepsvc.h"
#include "sound/effects.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/worlddata.h"

// ---- Outside services --------------------------------------------------------------------------

static void TrailReleaseOfOwner(MOBJ *obj) { ObjectTrailRelease(obj); }
static int GroundContactOfWorld(MOBJ *obj) { return CalcObjectGroundContact(obj); }

// The entries fill the table's slots by position, so a new service must be added at the same place
// here and in the slot list.
const CollRespOps CollRespOpsOfOwners = {
    NetGetCollisionPartner,   NetSendCollision,       NetReportPlayerDown,
    NetSendEntityUpdate,      DeckAttach,             KillReport,
    CrashReport,              HitStatsRecord,         TargetKillCallArm,
    TargetKillCallArmB,       TargetKillCallArmC,     MissionSnAddState,
    MissionNavPointsReached,  MissionRecordOnlyBlast, GroupLeaderSuccession,
    DeathViewStart,           ParticleStartObjectEffect, ParticleStartCollisionEffect,
    ParticleStartAirExplosion, ParticleStartGroundExplosion, ParticlesOffForParent,
    ParticleStartSmokeColumn, ViewShakePreset,        SoundHit,
    ScreenIdSet,              GroundContactOfWorld,   ContactPlaneStep,
    TrailReleaseOfOwner,      ObjectRemovable,
};
CollRespOps g_collRespOps = CollRespOpsOfOwners;

int CollRespOpsInstall(const CollRespOps *ops) { return SimOpsInstall(g_collRespOps, ops, CollRespOpsOfOwners); }

int32_t CountermeasureImmunity[2];
CollRespCountsRec CollRespCounts;
CollRespScratchRec CollResp;
// Set while a response runs: the marks it places read its code.
static bool s_inResponse;

// Slot 1 holds the chaff timer, slot 0 the other one; ObjectApplyHit accepts either while it is
// above zero.
void CountermeasureImmunityStart(int chaff) { CountermeasureImmunity[chaff ? 1 : 0] = COLLRESP_IMMUNITY_FRAMES; }

void CountermeasureImmunityTick(void)
{
    // Each call takes one frame off and stops at zero, so an expired timer stays expired.
    for (int32_t &t : CountermeasureImmunity)
        if (t > 0) t--;
}

void DeathViewStart(MOBJ *, int32_t) {}

// ---- Small tests ----------------------------------------------------------------------------------

static bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }
static bool IsExploding(const MOBJ *o) { return Has(o->Flags1, FLAGS1_EXPLODING); }
static bool IsAttached(const MOBJ *o) { return Has(o->Flags7, FLAGS7_ATTACHED); }
static bool IsDeckRiding(const MOBJ *o) { return Has(o->Flags7, FLAGS7_DECK_RIDING); }
static bool IsEjecting(const MOBJ *o) { return o->ejectionState != 0; }
static bool NetworkPlay(void) { return NetFlowFlags.hosting || NetFlowFlags.client; }
static bool IsMissile(const MOBJ *o) { return ObjectCategoryOf(o) == OBJCAT_MISSILE; }

// Null when the handle names no record; callers must test the result before they read it.
static MissionObjectRecord *RecordOfObject(const MOBJ *obj)
{
    const int index = HandleIndex(obj->missionRecordHandle, MISSION_OBJECT_RECORDS);
    return index < 0 ? nullptr : reinterpret_cast<MissionObjectRecord *>(MissionObjectRecordAt(index));
}

// The aircraft that launched a weapon (its owner object), or null.
static MOBJ *LauncherOf(const MOBJ *weapon)
{
    // An owner reference may name a mission record instead of an object, and then there is no
    // launcher to return. A weapon that names itself, or an owner slot no longer active, also
    // gives null, so a missile whose launcher is gone is booked as unlaunched in LossCause.
    if (!weapon || OwnerIsRecord(weapon->ownerRef)) return nullptr;
    MOBJ *owner = SimObjectSlot(OwnerIndex(weapon->ownerRef));
    if (!owner || owner == weapon || !Has(owner->Flags0, FLAGS0_ACTIVE)) return nullptr;
    return owner;
}

// The cause of loss the run result keeps for a hit, a collision or a crash.
static int32_t LossCause(uint16_t code, const MOBJ *partner, bool hull)
{
    // This compares the whole code, not a bit: an object contact combined with other bits falls
    // through to the hull or ground cause, unless the caller passes plain COLL_OBJECT as
    // PlayerDestroyed does for hits.
    if (code == COLL_OBJECT) {
        if (partner && IsMissile(partner)) return LauncherOf(partner) ? LOSS_MISSILE : LOSS_MISSILE_UNLAUNCHED;
        return LOSS_HIT;
    }
    if (code == COLL_SCENERY || code == COLL_PLACED) return LOSS_STRUCTURE;
    return hull ? LOSS_HULL : LOSS_GROUND;
}

// ---- Partner checks -----------------------------------------------------------------------------

static bool ObjectNamesActive(const MOBJ *partner)
{
    // The pool and slot tests come first, so the flags are read only through a pointer that has
    // passed both.
    return !IsOutsideObjectPool(partner) && ObjectSlotOf(partner) >= 0 && Has(partner->Flags0, FLAGS0_ACTIVE);
}

static bool RecordOfList(const MissionObjectRecord *rec)
{
    if (!MissionObjectVars) return false;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(rec);
    const ptrdiff_t d = p - MissionObjectVars;
    // The pointer must lie inside the record array and exactly on the start of a record; one
    // pointing half a record further in leaves a remainder and is refused. The record's own fields
    // are read only after this test.
    if (d < 0 || d >= (ptrdiff_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES || d % MISSION_OBJECT_BYTES) return false;
    return StaticObjectListContains(rec) && !(rec->invalid & MREC_INVALID_BIT);
}

// A scenery record lies inside an object list of a loaded region around the object.
static bool SceneryOfRegion(const MOBJ *obj, const uint8_t *record)
{
    // Looks at the object's own grid cell and its eight neighbours, since a structure touched near
    // an edge can belong to the next region.
    for (int dz = -1; dz <= 1; dz++)
        for (int dx = -1; dx <= 1; dx++) {
            RegionRecord *region = nullptr;
            int32_t cc = 0, cr = 0;
            if (!FindLoadedRegion(obj->gridCellX + dx, obj->gridCellZ + dz, &region, &cc, &cr) || !region) continue;
            const uint8_t *lists[2] = {region->objects, region->supplementalObjects};
            const int32_t sizes[2] = {region->objectsSize, region->supplementalObjectsSize};
            // The sizes are in bytes. The end of the record is tested as well as its start, so a
            // record cut off by the end of a list is refused.
            for (int k = 0; k < 2; k++)
                if (lists[k] && record >= lists[k] &&
                    record + sizeof(SceneryObject) <= lists[k] + sizes[k])
                    return true;
        }
    return false;
}

// Takes the code and partners of this step (or of the network's report) and checks each one.
static uint16_t TakeCollision(MOBJ *obj)
{
    // Starts from an empty result, so a partner or target of an earlier response cannot leak into
    // this one.
    CollResp.partner = nullptr, CollResp.target = nullptr, CollResp.scenery = nullptr, CollResp.fromNetwork = 0;
    CollResp.wreckPlaced = 0;
    uint16_t code = ObjectStep.collisionCode;
    MOBJ *partner = ObjectStep.collisionPartner;
    bool stale = false;
    if (Has(obj->Flags9, FLAGS9_NET_COLLISION_PENDING)) {
        // The pending flag is used up here: one report from the network gives one response.
        obj->Flags9 &= (uint8_t)~FLAGS9_NET_COLLISION_PENDING;
        uint32_t handle = 0;
        code = (uint16_t)g_collRespOps.NetGetCollisionPartner(obj, &handle);
        CollResp.fromNetwork = 1;
        partner = nullptr;
        // A zero handle means a collision without a partner and is valid; a handle that no longer
        // finds an object makes the whole report stale. A network report sets neither target nor
        // scenery.
        if (handle) {
            partner = ThreatHandleObject(handle);
            if (!partner) stale = true;
        }
    } else {
        if (partner && !ObjectNamesActive(partner)) stale = true;
        // Only the low seven bits name the kind of contact here, so a higher bit in the code does
        // not hide a structure hit.
        if ((code & 0x7F) == COLL_PLACED && CollisionScratch.placed) {
            if (RecordOfList(CollisionScratch.placed)) CollResp.target = CollisionScratch.placed;
            else stale = true;
        }
        if ((code & 0x7F) == COLL_SCENERY && CollisionScratch.sceneryRecord) {
            if (SceneryOfRegion(obj, CollisionScratch.sceneryRecord))
                CollResp.scenery = reinterpret_cast<SceneryObject *>(const_cast<uint8_t *>(CollisionScratch.sceneryRecord));
            else stale = true;
        }
    }
    // A stale reference turns the collision into code 0, so Respond runs its no-contact branch
    // instead of following a pointer to something that is gone.
    if (stale) {
        DebugTrap();
        return 0;
    }
    CollResp.partner = partner;
    return code;
}

// ---- Kills and damage -----------------------------------------------------------------------------

void MissionRecordScoreKill(MissionObjectRecord *record)
{
    if (!record) return;
    record->flags |= MREC_F_DESTROYED;
    MOBJ *player = SimObjectSlot(0);
    // The score goes to the record of the object in slot 0, whichever object made the kill. The
    // test against its own record keeps the player from earning points for his own loss.
    MissionObjectRecord *own = player ? RecordOfObject(player) : nullptr;
    if (own && own != record) own->varScore += record->varScore;
}

void MissionObjectScoreKill(MOBJ *obj)
{
    // An object already destroyed or exploding has had its turn, so a second hit does not add its
    // score again.
    if (!obj || Has(obj->Flags1, FLAGS1_DESTROYED) || IsExploding(obj)) return;
    MissionRecordScoreKill(RecordOfObject(obj));
}

static int32_t DamageOf(const MOBJ *obj)
{
    // The low 16 bits of the type pick the weapon within its category: missile type 0x005 gives
    // 32, type 0x006 gives 16. The damage adds up in the target until it reaches
    // TARGET_DESTROYED_DAMAGE. An unlisted category traps and gives 0, which TargetDamageAdd takes
    // as nothing to do.
    const uint32_t type = obj->type & 0xFFFF;
    switch (ObjectCategoryOf(obj)) {
    case OBJCAT_MISSILE: return (type == 0x005 || type == 0x008) ? 32 : 16;
    case OBJCAT_BOMB: return type == 0x601 ? 64 : 32;
    case OBJCAT_GUIDED_BOMB: return 32;
    case OBJCAT_AIRCRAFT: case OBJCAT_HELICOPTER: return 12;
    case OBJCAT_CRUISE_MISSILE: return 48;
    default: DebugTrap(); return 0;
    }
}

// The kill counter of a destroyed ground target's class.
static int32_t KillCounterOffset(uint32_t id)
{
    // The two single ids are tested along with the class and before the broader groups, so they
    // keep their own counters whatever the later class tests would say. Anything unmatched lands
    // in RES_KILLS_6.
    const uint32_t cls = id & OBJID_CATEGORY_MASK;
    if (id == 0x14805A || cls == 0x142000) return RES_KILLS_3;  // SAM sites
    if (id == 0x14805B || cls == 0x144000) return RES_KILLS_4;  // gun sites
    if (cls == 0x150000 || cls == 0x170000 || cls == 0x148000 || cls == 0x14C000) return RES_KILLS_5;
    if (cls == 0x120000 || cls == 0x130000 || cls == 0x138000 || cls == 0x128000) return RES_KILLS_2;
    return RES_KILLS_6;
}

void GroundTargetDestroyed(MissionObjectRecord *record, MOBJ *killer)
{
    // The destroyed byte lets the work below run once per record, so counters, calls and score are
    // not repeated.
    if (!record || record->destroyed) return;
    record->damage = TARGET_DESTROYED_DAMAGE;
    record->destroyed = 1;
    record->flags |= MREC_F_DESTROYED;
    record->varDestruction |= MREC_DESTROYED_BIT;
    // An aircraft as killer counts as itself, as with gun fire or a ramming; anything else is
    // traced to its launcher. With no launcher the kill calls and counters are skipped, but the
    // steps after this block still run.
    MOBJ *launcher = killer ? (ObjectCategoryOf(killer) == OBJCAT_AIRCRAFT ? killer : LauncherOf(killer)) : nullptr;
    if (launcher) {
        const int cat = ObjectCategoryOf(launcher);
        const bool friendly = (cat == OBJCAT_AIRCRAFT || cat == OBJCAT_HELICOPTER) && Has(launcher->Flags0, FLAGS0_SIDE);
        if (friendly && ObjectIsPlayer(launcher)) {
            // The weapon's hit was recorded when it struck (TargetDamageAdd); a gun round's
            // kill has no weapon pair.
            g_collRespOps.TargetKillCallArm(4);
            RunResultWord(KillCounterOffset(record->typeIdCopy))++;
        } else if (friendly) {
            // For friendly launchers other than the player, the record's AI mode decides which of
            // the two calls is armed; no kill counter of the run result changes.
            const MissionObjectRecord *own = RecordOfObject(launcher);
            if (own && own->varAiMode) g_collRespOps.TargetKillCallArmB(3);
            else g_collRespOps.TargetKillCallArmC(3);
        }
    }
    g_collRespOps.MissionNavPointsReached(record);
    MissionRecordScoreKill(record);
    record->netFlags |= MREC_NET_CHANGED;
}

void TargetDamageAdd(MOBJ *obj)
{
    // Only the player's own weapons count in the player's statistics.
    if (obj->ownerRef == 0 && !ObjectIsPlayer(obj)) g_collRespOps.HitStatsRecord((int32_t)(obj->type & 0xFFFF), nullptr);
    const int32_t d = DamageOf(obj);
    if (!d) return;
    if (MissionObjectRecord *t = CollResp.target) {
        if (t->damage >= TARGET_DESTROYED_DAMAGE) return;
        // The sum is formed in 32 bits and capped before it goes back into the byte, so it cannot
        // wrap: a target 10 short of the limit that takes 32 ends exactly at the limit.
        t->damage = (uint8_t)std::min<int32_t>(TARGET_DESTROYED_DAMAGE, t->damage + d);
        if (t->damage >= TARGET_DESTROYED_DAMAGE) GroundTargetDestroyed(t, obj);
        return;
    }
    if (SceneryObject *s = CollResp.scenery) {
        // The mission is told of the hit before the test for an already destroyed structure, so it
        // also hears of hits on ruins.
        g_collRespOps.MissionSnAddState(s, d);
        // This return makes the crossing of the limit below happen once, and with it the kill
        // count.
        if (s->state[0] >= TARGET_DESTROYED_DAMAGE) return;
        s->state[0] = (uint8_t)std::min<int32_t>(TARGET_DESTROYED_DAMAGE, s->state[0] + d);
        if (s->state[0] >= TARGET_DESTROYED_DAMAGE) {
            s->runtime105 = 1;  // the destroyed byte
            RunResultWord(RES_KILLS_6)++;
        }
    }
}

// ---- The player's hit ---------------------------------------------------------------------------

static void PlayerRecover(MOBJ *p)
{
    g_collRespOps.SoundHit(0x7FFF);
    g_collRespOps.ViewShakePreset(17);
    CollRespCounts.recoveries++;
    p->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
    p->pitch = (int16_t)COLLRESP_RECOVERY_PITCH;
    p->roll = 0;
    // The previous attitude is set to the new one, so code that compares the two sees no jump from
    // the attitude of the crash.
    p->previousAttitude[0] = p->pitch, p->previousAttitude[1] = p->heading, p->previousAttitude[2] = p->roll;
    ObjectSetOrientation(p, p->pitch, p->heading, p->roll);
    // The climb comes before the contact query and the contact plane step, so both work from the
    // raised altitude. The world altitude is the same height divided by 256 and must be kept in
    // step by hand.
    p->altitude += COLLRESP_RECOVERY_CLIMB;
    p->worldAltitude = p->altitude >> 8;
    g_collRespOps.GroundContactQuery(p);
    g_collRespOps.ContactPlaneStep(p);
    p->Flags7 &= (uint8_t)~FLAGS7_DECK_RIDING;
    // Both the actual and the commanded speed get the floor; with only the first raised, the
    // command would still ask for the old, slower speed. Higher speeds are kept.
    if (p->speed < COLLRESP_RECOVERY_SPEED) p->speed = COLLRESP_RECOVERY_SPEED;
    if (p->commandedSpeed < COLLRESP_RECOVERY_SPEED) p->commandedSpeed = COLLRESP_RECOVERY_SPEED;
    g_collRespOps.TrailRelease(p);
}

static int PlayerDestroyed(MOBJ *p, uint16_t code, bool hit)
{
    // The flag is set on each call, but cause and result are written only while the player is not
    // yet exploding, so the first cause of loss stands.
    p->Flags1 |= FLAGS1_DESTROYED;
    if (!IsExploding(p)) {
        int32_t &cause = RunResultWord(RES_END_CAUSE);
        // A cause of LOSS_NET_KILLED already in place is not overwritten by a hit. For a hit the
        // code is passed as plain COLL_OBJECT, so extra bits do not turn it into a ground loss.
        if (!(hit && cause == LOSS_NET_KILLED)) cause = LossCause(hit ? (uint16_t)COLL_OBJECT : code, CollResp.partner, p->hullContactCount != 0);
        RunResultWord(RES_RESULT_KIND) = RESULT_CRASHED;
    }
    // Zero tells Respond to carry on with the destruction.
    return 0;
}

int ObjectApplyHit(MOBJ *p)
{
    // Returns 1 when the response is to end here, with the player saved or already exploding, and
    // 0 when it must go on to the wreck. The code read here has already been cut to its low seven
    // bits by Respond.
    const uint16_t code = CollResp.code;
    const bool hit = (code & COLL_OBJECT) != 0;
    const bool network = NetworkPlay();
    // A weapon hit is a pure object contact away from a deck. The no-crashes cheat therefore does
    // not cover it, while a contact on a deck still falls under that cheat.
    const bool weaponHit = (code == COLL_OBJECT) && !IsDeckRiding(p);
    if (!weaponHit && g_cheatFlags.noCrashes && !network) {
        // Both bits must be set, so a gear or hook still on its way down does not count as
        // lowered.
        const uint8_t full = PART_STATE_DOWN | PART_STATE_SETTLED;
        if (IsDeckRiding(p)) {
            // Gear and hook down on a deck: an arrested landing gone wrong is never undone.
            if ((p->parts[PART_GEAR].state & full) == full && (p->parts[PART_TAIL_HOOK].state & full) == full)
                return PlayerDestroyed(p, code, hit);
        } else if (hit) {
            g_collRespOps.TrailRelease(p);
            return 1;
        }
        // A player already damaged or held is not put back into the air; such a case falls through
        // to the ordinary crash tests below.
        if (!Has(p->Flags5, FLAGS5_DAMAGED) && !Has(p->Flags5, FLAGS5_HELD)) {
            PlayerRecover(p);
            return 1;
        }
    }
    if (IsExploding(p)) return 1;
    // No object hit, or a hit while on the ground or a deck, is a crash: neither countermeasure
    // immunity nor the invulnerable cheat is consulted.
    if (!hit || ObjectOnGround(p) || IsDeckRiding(p)) {
        g_collRespOps.ViewShakePreset(17);
        return PlayerDestroyed(p, code, hit);
    }
    // The immunity ends the response before any damage flag, effect or shake, and has no force in
    // network play.
    if (!network && (CountermeasureImmunity[0] > 0 || CountermeasureImmunity[1] > 0)) return 1;
    const bool invulnerable = g_cheatFlags.invulnerable && !network;
    // The damage flag and the hit effects come before the two tests for absorbed hits, so a
    // collision absorbed by the no-collisions cheat still leaves a vulnerable player damaged.
    if (!invulnerable) {
        p->Flags5 |= FLAGS5_DAMAGED;
        p->Flags6 &= (uint8_t)~FLAGS6_FLIGHT_HOLD;
        g_collRespOps.ParticleStartObjectEffect(p, nullptr);
        g_collRespOps.ViewShakePreset(18);
        g_collRespOps.DeathViewStart(p, 0x300);
        g_collRespOps.ScreenIdSet(COLLRESP_SCREEN_HIT);
    }
    g_collRespOps.ViewShakePreset(17);
    MOBJ *partner = CollResp.partner;
    // A missile is absorbed under the invulnerable cheat, any other partner under the
    // no-collisions cheat; the two do not stand in for each other.
    if (partner && IsMissile(partner) && invulnerable) {
        CollRespCounts.absorbedMissiles++;
        return 1;
    }
    if (partner && !IsMissile(partner) && g_cheatFlags.noCollisions && !network) {
        CollRespCounts.absorbedCollisions++;
        return 1;
    }
    return PlayerDestroyed(p, code, hit);
}

// ---- Wreck marks ----------------------------------------------------------------------------------

static int64_t Distance3(const CrashSite &m, const MOBJ *o)
{
    // The horizontal differences are cut to signed 32 bits, so a point slightly behind gives a
    // small negative number. The altitudes are widened before subtracting, so that difference
    // cannot overflow. The result is the largest of the three axis distances: 3, 5 and 2 give 5.
    const int64_t dx = (int64_t)(int32_t)(m.positionX - o->positionX) >> 8;
    const int64_t dz = (int64_t)(int32_t)(m.positionZ - o->positionZ) >> 8;
    const int64_t dy = ((int64_t)m.altitude - o->altitude) >> 8;
    return std::max({std::llabs(dx), std::llabs(dy), std::llabs(dz)});
}

void WreckMarkPlace(MOBJ *obj, int kind)
{
    if (!obj) return;
    const int32_t now = SimClock.simTimeMs;
    const int32_t threshold = CrashSiteDefaults.reuseWindow ? CrashSiteDefaults.reuseWindow : (int32_t)0x2000;
    CrashSite *mark = nullptr;
    // The lifetime of a mark with no earlier one nearby: 119808 ms, just under two minutes.
    int32_t lifetime = 0x1D400;
    for (CrashSite &m : WreckMarks) {
        // A mark with less than the threshold left is about to end and is not taken over.
        if (!(m.flags & CRASH_SITE_IN_USE) || m.expiryTime - now < threshold) continue;
        if (Distance3(m, obj) >= COLLRESP_MARK_RANGE) continue;
        mark = &m;
        // A reused mark keeps at most its remaining time. With a threshold of 8192, a smoke
        // quarter of 10000 and 60000 left, the new lifetime is 10000; with a smoke quarter of 5000
        // the burn time is considered instead.
        const int32_t longer = m.smokeQuarter >= threshold ? m.smokeQuarter : m.burnTimeLess;
        lifetime = std::min(m.expiryTime - now, std::max(longer, threshold));
        break;
    }
    if (!mark) {
        for (CrashSite &m : WreckMarks)
            if (!(m.flags & CRASH_SITE_IN_USE)) {
                mark = &m;
                break;
            }
        // When all marks are in use the first one is overwritten, so a place is always found.
        if (!mark) mark = &WreckMarks[0];
    }
    // A weapon's own response with a code below COLL_SCENERY gets a lifetime of -1. The mark is
    // then filled as already expired, and the block with the durations and the smoke column is
    // skipped.
    const int c = ObjectCategoryOf(obj);
    if (s_inResponse && (c == OBJCAT_MISSILE || c == OBJCAT_BOMB || c == OBJCAT_GUIDED_BOMB) &&
        (CollResp.code & 0x7F) < COLL_SCENERY)
        lifetime = -1;
    CrashSiteFill(mark, obj, 0, now + lifetime);
    // Only an object in a pool slot carries the mark flag.
    if (ObjectSlotOf(obj) >= 0) obj->Flags10 |= FLAGS10_WRECK_MARK;
    if (mark->expiryTime > now) {
        const MissionObjectRecord *target = s_inResponse ? CollResp.target : nullptr;
        const uint32_t id = target ? target->typeIdCopy : 0;
        const bool special = id == 0x24803A || id == 0x248FA3;
        CrashSiteDurationsSet(mark, special ? COLLRESP_LONG_BURN_MS : COLLRESP_BURN_MS,
                              special ? COLLRESP_LONG_SMOKE_MS : COLLRESP_SMOKE_MS);
        DebugMsgHexNl(1, 0, "collision obj = ", target ? (uint32_t)target->id : 0u);
        DebugMsg(1, 0, "collision obj OK\n");
        // In a hit between objects the smoke is attached to the struck partner, at eight times the
        // weapon's parent offset; otherwise it stands at the object itself without an offset.
        MOBJ *at = obj;
        int32_t offset[3] = {0, 0, 0};
        if (s_inResponse && (CollResp.code & COLL_OBJECT) && CollResp.partner) {
            at = CollResp.partner;
            for (int k = 0; k < 3; k++) offset[k] = obj->parentOffset[k] * 8;
        }
        g_collRespOps.ParticleStartSmokeColumn(at, nullptr, offset);
        // The burn time replaces the lifetime worked out above, so this line must follow the call
        // that sets the durations.
        mark->expiryTime = now + mark->burnTimeLess;
    }
    if (!(s_inResponse && (CollResp.code & COLL_OBJECT)) && Has(obj->Flags4, FLAGS4_OVER_WATER)) mark->flags |= CRASH_SITE_TIMED;
    mark->zeroedByte = 0;
    // A kind of 0 leaves the choice to the mission option's lowest bit; any other value is stored
    // as given.
    mark->kind = (uint16_t)(kind ? kind : ((MissionOptionWord & 1) ? WRECK_KIND_CRASH_ALT : WRECK_KIND_CRASH));
}

void WreckMarkPlace_C(MOBJ *obj) { WreckMarkPlace(obj, 0); }

void WreckBlastOnce(MOBJ *obj)
{
    // The flag is cleared at the start of a response, so one response gives one blast however
    // often this is called.
    if (CollResp.wreckPlaced) return;
    CollResp.wreckPlaced = 1;
    const int c = ObjectCategoryOf(obj);
    // The wide blast needs both bomb type 0x601 and the falling flag; the same bomb without that
    // flag gets the ordinary range.
    const bool heavy = (c == OBJCAT_BOMB || c == OBJCAT_GUIDED_BOMB) && (obj->type & 0xFFFF) == 0x601 &&
                       Has(obj->Flags1, FLAGS1_FALLING);
    g_collRespOps.MissionRecordOnlyBlast(obj, heavy ? COLLRESP_BLAST_RANGE_HEAVY : COLLRESP_BLAST_RANGE);
}

// ---- The response ---------------------------------------------------------------------------------

// Step 2: the deck rules.
static void DeckRules(MOBJ *obj, uint16_t code)
{
    // Deck riding is never carried over: it is cleared here and set again only if this step's code
    // has the deck bit.
    obj->Flags7 &= (uint8_t)~FLAGS7_DECK_RIDING;
    MOBJ *partner = CollResp.partner;
    const int32_t v = obj->commandedSpeed, mag = std::abs(v);
    const bool negative = v < 0, reversing = Has(obj->Flags7, FLAGS7_REVERSING);
    if (!(code & COLL_DECK)) {
        if (IsAttached(obj)) obj->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
        return;
    }
    obj->Flags7 |= FLAGS7_DECK_RIDING;
    // Without a partner there is no deck object to attach to, so the object rides but its
    // attachment is left as it was.
    if (!partner) return;
    // A moving object that is not attached has DeckAttach run for this deck, but the flag is taken
    // off again, so the rules below decide afresh whether it holds.
    if (v != 0 && !IsAttached(obj)) {
        g_collRespOps.DeckAttach(obj, partner);
        obj->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
    }
    if (!(code & COLL_OBJECT)) {
        // Without an object contact, speed decides: at or below the slow limit the object is
        // attached, unless it is a pilot, already attached or has a positive contact word; above
        // the limit it comes loose.
        if (mag <= COLLRESP_DECK_SLOW) {
            if (ObjectCategoryOf(obj) != OBJCAT_PILOT && !IsAttached(obj) && obj->contactWord <= 0) {
                g_collRespOps.DeckAttach(obj, partner);
                obj->Flags7 |= FLAGS7_ATTACHED;
            }
        } else obj->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
        return;
    }
    // With an object contact, direction decides. A negative commanded speed matches a set
    // reversing flag, a positive one a clear flag. Respond updates that flag only for objects that
    // are free and touch no other object, so it still holds the direction from before the contact.
    const bool matches = negative == reversing;
    if (!IsAttached(obj)) {
        if (matches) {
            g_collRespOps.DeckAttach(obj, partner);
            obj->Flags7 |= FLAGS7_ATTACHED;
        }
    } else if (!matches && mag > COLLRESP_DECK_SLOW) obj->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
}

// Step 10: the explosion.
static void Explode(MOBJ *obj, uint16_t code)
{
    const int32_t now = SimClock.simTimeMs;
    const int c = ObjectCategoryOf(obj);
    // A plain client in a network game leaves succession and the report to others. The exploding
    // test must precede the line that sets the flag, or neither would ever run.
    if (!(NetFlowFlags.networkGame && !NetFlowFlags.hosting) && !IsExploding(obj)) {
        g_collRespOps.GroupLeaderSuccession(obj);
        if (RunResultWord(RES_END_CAUSE) != LOSS_NET_KILLED)
            g_collRespOps.NetReportPlayerDown(obj, CollResp.partner, code, 0x44);
    }
    if (NetFlowFlags.networkGame && ObjectIsNetOwned(obj)) g_collRespOps.NetSendEntityUpdate(obj);
    obj->Flags1 |= FLAGS1_EXPLODING;
    obj->Flags5 &= (uint8_t)~FLAGS5_HELD;
    if (c == OBJCAT_MISSILE && code == COLL_OBJECT) g_collRespOps.ParticleStartCollisionEffect(obj, nullptr);
    // Two timers start from the same moment: the end of the explosion, and a later step whose
    // delay depends on whether the object may be removed.
    obj->timer = now + COLLRESP_EXPLOSION_MS;
    obj->secondTimer = now + (g_collRespOps.ObjectRemovable(obj) ? COLLRESP_REMOVE_SOON_MS : COLLRESP_REMOVE_LATE_MS);
    if (!IsEjecting(obj)) obj->lifetime = 8;
    const bool inAir = !ObjectOnGround(obj);
    // The object's earlier effects are ended before the explosion is started on it. A missile's
    // are ended even on the ground.
    if (inAir || c == OBJCAT_MISSILE) g_collRespOps.ParticlesOffForParent(obj, nullptr);
    if (inAir) g_collRespOps.ParticleStartAirExplosion(obj, nullptr);
    else g_collRespOps.ParticleStartGroundExplosion(obj, nullptr);
    obj->Flags1 |= FLAGS1_DESTROYED;
    // The destroyed flag is taken off again for everything but the player, so he alone leaves here
    // marked.
    if (!ObjectIsPlayer(obj)) {
        obj->Flags1 &= (uint8_t)~FLAGS1_DESTROYED;
        if (c == OBJCAT_AIRCRAFT && Has(obj->Flags1, FLAGS1_FLYING) && inAir) CollRespCounts.airborneKills++;
    }
}

// Step 9: the wreck; then the explosion. An ejected pilot leaves no wreck, and one coming
// down on the ground or a building stays whole there: the parachute's step then lands him.
static void Wreck(MOBJ *obj, uint16_t code, int kind)
{
    // A pilot goes on to the explosion only after an object contact.
    if (ObjectCategoryOf(obj) == OBJCAT_PILOT) {
        if (!(code & COLL_OBJECT)) return;
    } else {
        WreckBlastOnce(obj);
        g_collRespOps.DeathViewStart(obj, 0x3000);
        // A high hit, a structure or a kind asked for by the caller gets the hit mark without
        // asking about the ground; the other cases need the query to rule out water.
        if ((code == COLL_OBJECT && obj->heightAboveGround >= COLLRESP_HIGH_HIT) || code >= COLL_SCENERY || kind) {
            WreckMarkPlace(obj, WRECK_KIND_HIT);
        } else {
            // The query sets the over-water flag where the ground under the wreck is water.
            g_collRespOps.GroundContactQuery(obj);
            if (!Has(obj->Flags4, FLAGS4_OVER_WATER)) WreckMarkPlace(obj, 0);
        }
    }
    Explode(obj, code);
}

static void Respond(MOBJ *obj);

int ObjectDeveloperHit(MOBJ *obj)
{
    // Null, an inactive object or one already exploding is refused with 0, before the step's
    // collision is touched.
    if (!obj || !ObjectNamesActive(obj) || IsExploding(obj)) return 0;
    // The hit is the response to a weapon hit of no partner, as a projectile's would be; the
    // step's own collision, if one is being stepped, is left as it was.
    const uint16_t code = ObjectStep.collisionCode;
    MOBJ *partner = ObjectStep.collisionPartner;
    ObjectStep.collisionCode = COLL_OBJECT;
    ObjectStep.collisionPartner = nullptr;
    ObjectCollisionResponse(obj);
    ObjectStep.collisionCode = code;
    ObjectStep.collisionPartner = partner;
    return 1;
}

void ObjectCollisionResponse(MOBJ *obj)
{
    if (!obj) return;
    // The scan answers the other object of a contact inside the scanner's own step.
    const bool outer = !s_inResponse;
    // Responses can nest. An inner one restores the scratch record on its way out, so the outer
    // one goes on with its own partner and code. The outermost leaves its record in place, and
    // only it clears the running flag.
    const CollRespScratchRec saved = CollResp;
    s_inResponse = true;
    Respond(obj);
    s_inResponse = !outer;
    if (!outer) CollResp = saved;
}

static void Respond(MOBJ *obj)
{
    uint16_t code = TakeCollision(obj);
    // The full code is kept because the deck bit is tested again after the cut to seven bits.
    const uint16_t received = code;
    MOBJ *partner = CollResp.partner;
    const int c = ObjectCategoryOf(obj);
    // The deck rules need the uncut code, and they run before the reversing flag is updated so
    // that they compare against the earlier direction.
    DeckRules(obj, code);
    if (NetFlowFlags.client && Has(obj->Flags9, FLAGS9_RETIRED)) return;
    if (!(code & COLL_OBJECT) && !IsAttached(obj)) {
        if (obj->commandedSpeed < 0) obj->Flags7 |= FLAGS7_REVERSING;
        else obj->Flags7 &= (uint8_t)~FLAGS7_REVERSING;
    }
    code &= 0x7F;
    CollResp.code = code;
    if (code == 0) {
        // With no contact, a damaged object that has come down on the ground explodes now. Remote
        // objects and ships are left out.
        if (!ObjectIsRemote(obj) && Has(obj->Flags5, FLAGS5_DAMAGED) && ObjectOnGround(obj) && !IsExploding(obj) &&
            c != OBJCAT_SHIP) {
            obj->Flags1 &= (uint8_t)~FLAGS1_FLYING;
            g_collRespOps.NetSendCollision(obj, nullptr, 0);
            Explode(obj, code);
            return;
        }
        if (c == OBJCAT_EJECTION || c == OBJCAT_PILOT) return;
        obj->Flags1 &= (uint8_t)~FLAGS1_FALLING;
        // A missile or bomb lying on the ground without a reported contact still goes off, as a
        // wreck with code 0.
        if ((c == OBJCAT_MISSILE || c == OBJCAT_BOMB || c == OBJCAT_GUIDED_BOMB) && !IsExploding(obj) &&
            ObjectOnGround(obj)) {
            Wreck(obj, code, 0);
            return;
        }
        // The player stays marked destroyed while it explodes: exploding again every frame
        // would push its explosion's end out for ever.
        if (Has(obj->Flags1, FLAGS1_DESTROYED) && !IsExploding(obj)) Explode(obj, code);
        return;
    }
    // Step 5.
    if (NetFlowFlags.hosting || (!CollResp.fromNetwork && (ObjectIsPlayer(obj) || (partner && ObjectIsPlayer(partner)))))
        g_collRespOps.NetSendCollision(obj, partner, received);
    // Step 6.
    CollResp.wreckPlaced = 0;
    if (code == COLL_SCENERY || code == COLL_PLACED) {
        // A player spared by the no-crashes cheat does not damage the structure he flew into, as
        // the recovery below undoes the crash for him.
        const bool spared = ObjectIsPlayer(obj) && !IsEjecting(obj) && !NetworkPlay() && g_cheatFlags.noCrashes;
        if (!spared) TargetDamageAdd(obj);
        obj->turnIncrements[0] = obj->turnIncrements[1] = obj->turnIncrements[2] = 0;
        // World position is the zone fraction divided by 256 plus 0x5A0000 per zone: a fraction of
        // 0x12345600 in zone 2 gives 0x123456 + 0xB40000 = 0xC63456.
        obj->worldX = (int32_t)(obj->positionX >> 8) + obj->zoneX * 0x5A0000;
        obj->worldZ = (int32_t)(obj->positionZ >> 8) + obj->zoneZ * 0x5A0000;
        obj->worldAltitude = obj->altitude >> 8;
    }
    // Step 7.
    if (!IsEjecting(obj)) {
        // A network client skips this decision for its player and goes straight on. Elsewhere a
        // result of 1 ends the response before any wreck or report.
        if (ObjectIsPlayer(obj) && !NetFlowFlags.client && ObjectApplyHit(obj)) return;
        if (c == OBJCAT_GROUND && (code == COLL_SCENERY || code == COLL_PLACED)) return;
        const MissionObjectRecord *own = RecordOfObject(obj);
        if (own && own->varAiMode) RunResultWord(RES_LOSS_CAUSE) = LossCause(code, partner, obj->hullContactCount != 0);
        if (code == COLL_GROUND && Has(obj->Flags5, FLAGS5_DAMAGED)) obj->sinkRate = 0;
        if (code != COLL_OBJECT) obj->Flags1 |= FLAGS1_FALLING;
    }
    // Step 8.
    if (IsExploding(obj)) return;
    if (c == OBJCAT_EJECTION && !Has(obj->Flags1, FLAGS1_DESTROYED)) return;
    if (code == COLL_GROUND) obj->Flags2 |= FLAGS2_ON_GROUND;
    obj->Flags5 |= FLAGS5_DAMAGED;
    obj->Flags6 &= (uint8_t)~FLAGS6_FLIGHT_HOLD;
    // The death view lingers longest after hitting the ground, less after a structure or a ship,
    // and shortest after other hits.
    int32_t linger = 0x300;
    if (code == COLL_GROUND) linger = 0x4000;
    else if (code == COLL_SCENERY || code == COLL_PLACED) linger = 0x2000;
    else if (partner && ObjectCategoryOf(partner) == OBJCAT_SHIP) linger = 0x2000;
    g_collRespOps.DeathViewStart(obj, linger);
    if (IsDeckRiding(obj) || code != COLL_OBJECT) obj->Flags1 &= (uint8_t)~FLAGS1_FLYING;
    if (MissionObjectRecord *own = RecordOfObject(obj)) own->flags |= MREC_F_DESTROYED;
    if ((code & COLL_OBJECT) && c != OBJCAT_MISSILE && c != OBJCAT_BOMB && c != OBJCAT_GUIDED_BOMB) {
        // One of three outcomes is booked: a deck contact as a crash, a known partner as a kill,
        // and otherwise the score alone. Weapons are excluded, so a spent missile is not reported
        // as a loss.
        if (received & COLL_DECK) g_collRespOps.CrashReport(obj, 2);
        else if (partner) g_collRespOps.KillReport(obj, partner);
        else MissionObjectScoreKill(obj);
        obj->Flags5 |= FLAGS5_DAMAGED;
        if (!IsAttached(obj)) {
            g_collRespOps.ParticleStartObjectEffect(obj, nullptr);
            obj->Flags6 &= (uint8_t)~FLAGS6_FLIGHT_HOLD;
            obj->aiState = 1;
            if (!(obj->Flags2 | obj->Flags3 | obj->Flags4 | obj->Flags5)) obj->lifetime = 1000;
        }
    }
    if (code == COLL_OBJECT && partner && code != 0x48) {
        // The other side of the contact is damaged and reported here too, unless it is remote.
        // Weapons as partners are marked damaged but not reported.
        if (!ObjectIsRemote(partner)) {
            partner->Flags5 |= FLAGS5_DAMAGED;
            const int pc = ObjectCategoryOf(partner);
            if (pc != OBJCAT_MISSILE && pc != OBJCAT_CRUISE_MISSILE && pc != OBJCAT_BOMB && pc != OBJCAT_GUIDED_BOMB)
                g_collRespOps.KillReport(partner, obj);
        }
        // A large partner on the ground gets the hit mark at any height. Otherwise a high hit
        // explodes without a mark, and a low one leaves a wreck whose mark depends on the ground
        // below.
        if (ObjectOnGround(partner) && Has(partner->Flags0, FLAGS0_LARGE)) return Wreck(obj, code, WRECK_KIND_HIT);
        if (obj->heightAboveGround >= COLLRESP_HIGH_HIT) return Explode(obj, code);
        return Wreck(obj, code, 0);
    }
    // Object contacts not dealt with above, such as a hit without a partner, explode without blast
    // or mark; ground and structure contacts go on to the wreck.
    if (code & COLL_OBJECT) return Explode(obj, code);
    Wreck(obj, code, 0);
}
