// Ground defence sites. The records' fields are read as the mission script left them: the
// burst target (a record index + 1) is checked before it is read, the reload product is taken
// in 64 bits, and a threat's slot is looked up, never assumed.
#include "sim/sites.h"

#include <algorithm>
#include <cstdlib>

#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/fixmat.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "net/netreport.h"
#include "render/effects.h"
#include "sim/events.h"
#include "sim/flightstart.h"
#include "sim/guidance.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/projectiles.h"
#include "sim/simloop.h"
#include "sim/think.h"
#include "sim/weapons.h"
#include "sound/effects.h"
#include "sound/sound.h"
#include "world/modellib.h"
#include "world/modelref.h"

const SiteOps SiteOpsOfOwners = {SITE_OPS(SIM_OPS_FILL)};
SiteOps g_siteOps = SiteOpsOfOwners;

int SiteOpsInstall(const SiteOps *ops) { return SimOpsInstall(g_siteOps, ops, SiteOpsOfOwners); }

int32_t FlakDeadline;
MOBJ SitePseudoGun;

enum : uint16_t { FREE_FLIGHT_KIND = 2 };
// The store list's dynamic-model bit: a SAM's launcher code names its model in "GEN.MRF", as
// the store models of the launch rails do.
enum : uint32_t { MODEL_FROM_GEN_LIST = 0x40000000 };
// Reaction slots a site reads: aircraft and large aircraft; an aircraft on the ground takes the
// ground-target slot's code.
enum : int { SITE_SLOTS = 2 };

SiteKind SiteKindOf(const MissionObjectRecord *r)
{
    if (!r) return SITE_KIND_NONE;
    // The id without its selector and dynamic bits: a site whose model comes from the mission's
    // own list (bit 30) is the same site.
    const uint32_t id = r->varType & (OBJID_NUMBER_MASK | OBJID_CATEGORY_MASK), category = id & SITE_CATEGORY_MASK;
    if (id == SITE_SAM_ID || category == SITE_SAM_CATEGORY) return SITE_KIND_SAM;
    if (id == SITE_GUN_ID || category == SITE_GUN_CATEGORY) return SITE_KIND_GUN;
    return SITE_KIND_NONE;
}

// ---- Small services ----------------------------------------------------------------------------

static int32_t Now(void) { return SimClock.simTimeMs; }

static int32_t ClampToI32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

// The next launch time: now + the reload interval (tenths of a second).
static int32_t ReloadDeadline(const MissionObjectRecord *r) { return ClampToI32((int64_t)Now() + (int64_t)r->var184 * 100); }

static bool IsActive(const MOBJ *o) { return o && (o->Flags0 & FLAGS0_ACTIVE); }

static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    return reinterpret_cast<MissionObjectRecord *>(ObjectMissionRecord(obj));
}

// The live object of a record: its object of the table while that is active.
static MOBJ *LiveObjectOf(const MissionObjectRecord *r)
{
    const int slot = MissionRefSlot(r->objectRef);
    MOBJ *obj = slot >= 0 ? SimObjectSlot(slot) : nullptr;
    return IsActive(obj) ? obj : nullptr;
}

// The burst target record: refused (null) for 0 or a reference past the records.
static MissionObjectRecord *BurstTargetRecord(const MissionObjectRecord *r)
{
    if (r->burstTarget == 0 || r->burstTarget > (uint32_t)MISSION_OBJECT_RECORDS) return nullptr;
    return MissionRecord((int)r->burstTarget - 1);
}

static void SamRadioCall(uint16_t volume)
{
    g_soundEffects.radioVolume = volume;
    g_siteOps.RadioSamsair();
}

// The new SAM's slot, cleared, with the type, launcher code and model of the store code; null
// (nothing launched) without a free slot, for another code or without the model.
static MOBJ *SamNew(int32_t storeCode)
{
    MOBJ *sam = g_siteOps.FindFreeDynamicSlot();
    if (!sam) return nullptr;
    *sam = MOBJ{};
    uint32_t type, code;
    if (storeCode == SAM_STORE_SHORT) type = SAM_TYPE_SHORT, code = SAM_CODE_SHORT;
    else if (storeCode == SAM_STORE_MEDIUM) type = SAM_TYPE_MEDIUM, code = SAM_CODE_MEDIUM;
    else return nullptr;
    uint8_t *model = g_siteOps.FindObjectModel(MODEL_FROM_GEN_LIST | code, 0, sam);
    if (!model) return nullptr;
    sam->type = type;
    sam->modelCode = code;
    sam->modelHandle = ModelHandleOf(model);
    return sam;
}

// What both launchers set once the SAM stands at its launcher.
static void SamLaunchCommon(MissionObjectRecord *r, MOBJ *sam, MOBJ *threat)
{
    if (NetFlowFlags.hosting) g_siteOps.NetSendCommandFire4(r, threat);
    if (r->varSide == 1) sam->Flags0 |= FLAGS0_SIDE;
    ObjectUpdateWorldCoords(sam);
    const int slot = ObjectSlotOf(threat);
    sam->target = slot >= 0 ? TargetOfSlot(slot) : (uint16_t)TARGET_NONE;
    sam->networkReference = r->launchSequence;
    sam->lifetime = SAM_LIFETIME;
    sam->throttleCommand = SAM_LAUNCH_COUNTDOWN;
    ObjectSetAttitude(sam, SAM_LAUNCH_PITCH, 0, 0);
    for (int16_t &rate : sam->netRates) rate = 0;
    sam->bankSine = MISSILE_ACCEL_CAP;
    sam->Flags1 |= FLAGS1_FLYING;
    sam->Flags3 |= FLAGS3_LAUNCHED;
    sam->Flags0 |= FLAGS0_ACTIVE | FLAGS0_AI_PILOTED;
}

void SamLaunchInit(MissionObjectRecord *r, MOBJ *sam, MOBJ *threat)
{
    if (FollowWeaponOption) PlayerLastWeapon = sam;
    sam->ownerRef = (uint16_t)(OWNER_RECORD_BIT | (r->id & 0x7FFF));
    sam->positionX = r->fracX;
    sam->altitude = ClampToI32((int64_t)r->altitude + SAM_SITE_LIFT);
    sam->positionZ = r->fracZ;
    sam->zoneX = r->zoneX;
    sam->zoneZ = r->zoneZ;
    SamLaunchCommon(r, sam, threat);
}

void SamPlaceAtLauncher(MOBJ *ship, MOBJ *sam)
{
    sam->ownerRef = ship->ownerRef;
    sam->positionX = ship->positionX;
    sam->positionZ = ship->positionZ;
    sam->zoneX = ship->zoneX;
    sam->zoneZ = ship->zoneZ;
    sam->altitude = ClampToI32((int64_t)ship->altitude + SAM_SHIP_LIFT);
}

// ---- Record-only SAM sites ---------------------------------------------------------------------

// The launch itself, from the stock test on (the network entry's start).
static void StaticSiteSamLaunch(MissionObjectRecord *r, MOBJ *threat)
{
    MissionStoreSlot &stock = r->stores[0];
    if (!FlightRunning() || stock.count == 0 || !threat) return;
    MOBJ *sam = SamNew(stock.code);
    if (!sam) return;
    SamLaunchInit(r, sam, threat);
    g_siteOps.ParticleStartByClass(sam, nullptr);
    if (Now() & 3) r->markFlags |= MREC_M_SAM_MARK;
    stock.count--;
    if (r->samsLaunched < 0xFF) r->samsLaunched++;
    if (r->varSide != 2) return;
    if (ObjectIsPlayer(threat)) {
        g_siteOps.TimeCompressionCancel(0);
        SamRadioCall(SAM_CALL_PLAYER);
    } else if (r->samsLaunched == 1) {
        if (threat == g_siteOps.FindMarkedMissionObject()) {
            g_siteOps.TimeCompressionCancel(0);
            SamRadioCall(SAM_CALL_WINGMAN);
        } else {
            SamRadioCall(SAM_CALL_OTHER);
        }
    }
}

bool StaticSiteLaunchSam(MissionObjectRecord *r, MOBJ *threat)
{
    if (r->samsLaunched >= SITE_SAM_LIMIT || Now() < r->samNextLaunch) return false;
    r->samNextLaunch = ReloadDeadline(r);
    StaticSiteSamLaunch(r, threat);
    return true;
}

// ---- Warships ------------------------------------------------------------------------------------

static uint32_t ObjectDistance(const MOBJ *a, const MOBJ *b)
{
    const int64_t dx = ((int64_t)b->worldX - a->worldX) * (int64_t)g_eastWestScale.scale >> 16;
    const int64_t dy = (int64_t)b->worldAltitude - a->worldAltitude, dz = (int64_t)b->worldZ - a->worldZ;
    const int64_t big = std::max({std::llabs(dx), std::llabs(dy), std::llabs(dz)});
    if (big > 0x3FFFFFFF) return UINT32_MAX;
    return ApproxDistance3D((int32_t)dx, (int32_t)dy, (int32_t)dz);
}

// The ship's SAM from its stock test on.
static void WarshipSamLaunch(MOBJ *ship, MissionObjectRecord *r, MOBJ *threat, bool limited)
{
    MissionStoreSlot &stock = r->stores[0];
    if ((limited && ship->weaponsInFlight >= SITE_SAM_LIMIT) || stock.count == 0) return;
    if (ship->weaponsInFlight < 0xFF) ship->weaponsInFlight++;
    if (!FlightRunning()) return;
    MOBJ *sam = SamNew(SAM_STORE_MEDIUM);
    if (!sam) return;
    SamPlaceAtLauncher(ship, sam);
    SamLaunchCommon(r, sam, threat);
    g_siteOps.ParticleStartByClass(sam, nullptr);
    stock.count--;
    if (r->varSide != 2) return;
    bool called = false;
    if (ObjectIsPlayer(threat)) {
        SamRadioCall(SAM_CALL_PLAYER);
        called = true;
    } else if (ship->weaponsInFlight <= 1) {
        SamRadioCall(threat == g_siteOps.FindMarkedMissionObject() ? SAM_CALL_WINGMAN : SAM_CALL_OTHER);
        called = true;
    }
    if (called) g_siteOps.TimeCompressionCancel(0);
}

void SiteLaunchSam(MOBJ *ship, MissionObjectRecord *r, MOBJ *threat)
{
    if (!ship || !r || !IsActive(threat)) return;
    if (r->stores[1].count > 0 && ObjectDistance(ship, threat) <= (uint32_t)WARSHIP_GUN_RANGE) {
        SiteGunBurstStart(r, threat);
        SiteGunBurstStep(r);
    }
    if (Now() < r->samNextLaunch) return;
    r->samNextLaunch = ReloadDeadline(r);
    WarshipSamLaunch(ship, r, threat, true);
}

// ---- Gun bursts ------------------------------------------------------------------------------------

static void BurstStart(MissionObjectRecord *r, MOBJ *threat, bool send)
{
    const MissionObjectRecord *t = threat ? RecordOf(threat) : nullptr;
    const int index = t ? MissionRecordIndex(t) : -1;
    if (index < 0) return;
    r->burstTarget = (uint32_t)index + 1;
    if (r->burstRounds > 0) return;
    r->burstRounds = SITE_BURST_SHOTS;
    if (send && NetFlowFlags.hosting) g_siteOps.NetSendCommandFire3(r, threat);
}

void SiteGunBurstStart(MissionObjectRecord *r, MOBJ *threat) { BurstStart(r, threat, true); }

SiteAim SiteGunAim(const MOBJ *target, const MissionObjectRecord *r)
{
    const int64_t tx = (int64_t)target->worldX + (target->velocity[0] >> 12);
    const int64_t ty = (int64_t)target->worldAltitude + (target->velocity[1] >> 12);
    const int64_t tz = (int64_t)target->worldZ + (target->velocity[2] >> 12);
    int64_t d[3] = {(tx - r->worldX) * (int64_t)g_eastWestScale.scale >> 16, ty - (r->altitude >> 8), tz - r->worldZ};
    // Scaled down together until the components fit the angle routine.
    while (std::max({std::llabs(d[0]), std::llabs(d[1]), std::llabs(d[2])}) > 0x3FFFFFFF)
        for (int64_t &c : d) c /= 2;
    int32_t angles[2] = {0, 0};
    DirToAnglesI((int32_t)d[0], (int32_t)d[1], (int32_t)d[2], angles);
    // The direction's own angles are the object's pitch and heading: taken as 28800 minus them,
    // the shots would leave in the opposite direction.
    return {(int16_t)angles[0], (int16_t)angles[1]};
}

// Places the pseudo gun at the site: from the site's object (its world position then also goes
// to the record) or, for a placed record, from the record. False for any other reference.
static bool PseudoGunPlace(MissionObjectRecord *r)
{
    MOBJ &g = SitePseudoGun;
    g = MOBJ{};  // no countermeasure request: the pseudo gun fires rounds
    g.gunRounds = (int16_t)std::min<uint16_t>(r->stores[1].count, INT16_MAX);
    g.ownerRef = (uint16_t)(OWNER_RECORD_BIT | (r->id & 0x7FFF));
    if (r->varSide == 1) g.Flags0 |= FLAGS0_SIDE;
    if (const MOBJ *site = LiveObjectOf(r)) {
        g.positionX = site->positionX, g.altitude = site->altitude, g.positionZ = site->positionZ;
        g.zoneX = site->zoneX, g.zoneZ = site->zoneZ;
        r->worldX = site->worldX;
        r->worldZ = site->worldZ;
        r->altitude = site->altitude;
    } else if (r->objectRef == MREC_OBJECT_PLACED) {
        g.positionX = r->fracX, g.altitude = r->altitude, g.positionZ = r->fracZ;
        g.zoneX = r->zoneX, g.zoneZ = r->zoneZ;
    } else {
        return false;
    }
    ObjectUpdateWorldCoords(&g);
    return true;
}

static void GunShot(MissionObjectRecord *r, const MOBJ *target)
{
    r->burstRounds--;
    if (!PseudoGunPlace(r)) return;
    MOBJ &g = SitePseudoGun;
    const SiteAim aim = SiteGunAim(target, r);
    g.pitch = aim.pitch;
    g.heading = aim.heading;
    ObjectSetOrientation(&g, aim.pitch, aim.heading, 0);
    g_siteOps.ProjectileLaunch(&g, PROJ_LAUNCH_SITE);
    r->stores[1].count = (uint16_t)std::max<int16_t>(g.gunRounds, 0);
}

void SiteGunBurstStep(MissionObjectRecord *r)
{
    if (!r || r->burstRounds <= 0) return;
    const MissionObjectRecord *t = BurstTargetRecord(r);
    const MOBJ *target = t ? LiveObjectOf(t) : nullptr;
    if (!target) {
        // The target lost its object: the burst ends.
        r->burstRounds = 0;
        return;
    }
    if (!(r->markFlags & MREC_M_BURST_TOGGLE) && r->gunShotTimer < 0) {
        r->markFlags |= MREC_M_BURST_TOGGLE;
        GunShot(r, target);
        r->gunShotTimer = SITE_SHOT_INTERVAL;
        return;
    }
    r->markFlags &= (uint8_t)~MREC_M_BURST_TOGGLE;
    if (r->gunShotTimer >= 0) {
        const int32_t step = std::clamp<int32_t>((int32_t)(((int64_t)16 * FrameFactor16) >> 16), 0, SITE_SHOT_TIMER_STEP_MAX);
        r->gunShotTimer = (int16_t)(r->gunShotTimer - step);
    }
}

// ---- Think and fire ------------------------------------------------------------------------------

bool StaticSiteFire(MissionObjectRecord *r, MOBJ *threat, int32_t code)
{
    if (r->invalid >= 0x20 || (code != REACT_ATTACK && code != REACT_ATTACK_UNCLAIMED)) return false;
    switch (SiteKindOf(r)) {
    case SITE_KIND_SAM: return StaticSiteLaunchSam(r, threat);
    case SITE_KIND_GUN:
        if (r->stores[1].count == 0 || !FlightRunning()) return false;
        if (ObjectIsPlayer(threat)) g_siteOps.TimeCompressionCancel(0);
        if (r->burstRounds <= 0) SiteGunBurstStart(r, threat);
        // A deadline further ahead than the longest interval is an earlier flight's.
        if (FlakDeadline > SimClock.halves + FLAK_INTERVAL_MAX) FlakDeadline = SimClock.halves;
        if (SimClock.halves >= FlakDeadline) {
            g_siteOps.BurstEffectNearObject(threat);
            FlakDeadline = SimClock.halves + std::min<int32_t>((SimClock.ticks60 & 7) + 1, FLAK_INTERVAL_MAX);
        }
        return true;
    default: return false;
    }
}

void StaticSiteThink(MissionObjectRecord *r)
{
    const int index = MissionRecordIndex(r);
    if (index < 0 || index >= SITUATION_RECORDS) return;
    SituationRecord *sit = &SituationRecords[index];
    CurrentSituation = sit;
    for (int slot = 0; slot < SITE_SLOTS; slot++) {
        int32_t code = r->varReaction[slot];
        if (code == REACT_IGNORE) continue;
        SituationThreat &t = sit->threats[slot];
        if (t.distance + 1u > EngageRangeUnits(r->varEngageRange[slot])) continue;
        MOBJ *threat = ThreatHandleObject(t.handle);
        if (!IsActive(threat) || (threat->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING | FLAGS1_FALLING)) ||
            (threat->Flags5 & FLAGS5_DAMAGED)) {
            t = {SITUATION_EMPTY, 0};
            continue;
        }
        if (ObjectOnGround(threat)) {
            code = r->varReaction[THREAT_GROUND_TARGET];
            if (code == REACT_IGNORE || code == REACT_ATTACK) continue;
        }
        if (StaticSiteFire(r, threat, code)) return;
    }
}

void StaticSitesStep(void)
{
    if (!FlightRunning() || FlightKind == FREE_FLIGHT_KIND) return;
    for (int i = 0; i < STATIC_OBJECT_LIST_MAX && StaticObjectList[i]; i++) {
        MissionObjectRecord *r = StaticObjectList[i];
        if (r->objectRef != MREC_OBJECT_PLACED) break;
        switch (SiteKindOf(r)) {
        case SITE_KIND_SAM: StaticSiteThink(r); break;
        case SITE_KIND_GUN:
            SiteGunBurstStep(r);
            StaticSiteThink(r);
            break;
        default: break;
        }
    }
}

// ---- Network entries -------------------------------------------------------------------------------

void SiteLaunchSamFromNet(MissionObjectRecord *r, MOBJ *threat)
{
    if (!r || !IsActive(threat)) return;
    if (MOBJ *ship = LiveObjectOf(r)) WarshipSamLaunch(ship, r, threat, false);
    else StaticSiteSamLaunch(r, threat);
}

void SiteGunBurstStartFromNet(MissionObjectRecord *r, MOBJ *threat)
{
    if (r) BurstStart(r, threat, false);
}
