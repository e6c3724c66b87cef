// Ground defence sites: the surface-to-air missile and gun sites of the mission (placed
// record-only objects, stepped once per world step) and the warships that defend themselves
// the same way (from the tasking's reaction). SAMs are launched as new missile objects; gun
// bursts go through a pseudo gun object into the projectile table. The network session
// replays the launches and bursts decided on another machine through the FromNet entries.
// Owns the pseudo gun object and the flak deadline.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;
struct MissionObjectRecord;

// Site kinds by the record's type variable: the SAM site's and the gun site's id, or their
// categories (the id's bits 13..28).
enum : uint32_t {
    SITE_SAM_ID = 0x14805A, SITE_GUN_ID = 0x14805B, SITE_SAM_CATEGORY = 0x142000,
    SITE_GUN_CATEGORY = 0x144000, SITE_CATEGORY_MASK = 0x1FFFE000,
};
enum SiteKind : int { SITE_KIND_NONE = 0, SITE_KIND_SAM = 1, SITE_KIND_GUN = 2 };
SiteKind SiteKindOf(const MissionObjectRecord *record);

enum : int32_t {
    SITE_SAM_LIMIT = 3,            // SAMs of a record-only site in the whole flight; a warship's in flight
    SITE_BURST_SHOTS = 6,          // shots of a gun burst, 3 rounds each
    SITE_SHOT_INTERVAL = 40,       // the shot timer after a shot
    SITE_SHOT_TIMER_STEP_MAX = 128,
    WARSHIP_GUN_RANGE = 10922,     // units: a warship's gun answers threats within it
    SAM_SHIP_LIFT = 0x1CB6,        // altitude added to the launcher's for a ship's SAM
    SAM_SITE_LIFT = 0x227,         // and for a site's
    SAM_LIFETIME = 25,
    SAM_LAUNCH_COUNTDOWN = 3328,
    SAM_LAUNCH_PITCH = 22800,      // 75 degrees nose up
    SAM_STORE_SHORT = 2002,        // the store codes and their missile types and launcher codes
    SAM_STORE_MEDIUM = 2003,
    SAM_TYPE_SHORT = 0, SAM_TYPE_MEDIUM = 1,
    SAM_CODE_SHORT = 0x1E0001, SAM_CODE_MEDIUM = 0x1E0003,
    SAM_CALL_PLAYER = 0x5000, SAM_CALL_WINGMAN = 0x3000, SAM_CALL_OTHER = 0x1000,
    FLAK_INTERVAL_MAX = 5,         // half-seconds
};

// The half-seconds clock value before which no flak burst is shown.
extern int32_t FlakDeadline;
// The scratch record with the object layout that places and aims a site's shots.
extern MOBJ SitePseudoGun;

// The step of all sites, once per world step after the object loop: the placed list in order up
// to its first entry that is not a placed record. Nothing while no flight runs or in free flight.
void StaticSitesStep(void);
// The threat reaction of one record-only site over its situation record's slots 0 and 1.
void StaticSiteThink(MissionObjectRecord *record);
// True when the site acted on the threat with the reaction code.
bool StaticSiteFire(MissionObjectRecord *record, MOBJ *threat, int32_t code);
// A record-only site's SAM launch: false when refused (3 launched, or the reload time lies
// ahead); else the reload time starts again and a SAM is launched when the stock, a free slot
// and the model allow.
bool StaticSiteLaunchSam(MissionObjectRecord *record, MOBJ *threat);
// A warship's reaction to a threat object: its gun burst within range, its SAM launch on the
// reload with fewer than 3 weapons in flight. It never takes the ship over.
void SiteLaunchSam(MOBJ *ship, MissionObjectRecord *record, MOBJ *threat);
// The set-up of a new SAM: from a record-only site (the site's group word and position) and
// from a ship (the ship's group word and position).
void SamLaunchInit(MissionObjectRecord *record, MOBJ *sam, MOBJ *threat);
void SamPlaceAtLauncher(MOBJ *ship, MOBJ *sam);
// Arms a burst of 6 shots at the threat's record (the network host tells the peers).
void SiteGunBurstStart(MissionObjectRecord *record, MOBJ *threat);
// The next shot of the record's armed gun burst, when its timer allows (also for the copy of a
// remote object, whose bursts start on the other machine).
void SiteGunBurstStep(MissionObjectRecord *record);
// Pitch and heading from the site to the target's predicted position.
struct SiteAim {
    int16_t pitch, heading;
};
SiteAim SiteGunAim(const MOBJ *target, const MissionObjectRecord *record);
// The network session's entries: the SAM launch (a record with an object: the warship's from its
// stock test on; else the record-only launch without the limit and the reload gate) and the
// burst's start, neither sent on again.
void SiteLaunchSamFromNet(MissionObjectRecord *record, MOBJ *threat);
void SiteGunBurstStartFromNet(MissionObjectRecord *record, MOBJ *threat);

// The services of other modules the sites call, through one table a test can replace.
#define SITE_OPS(X)                                                                           \
    X(FindFreeDynamicSlot, MOBJ *, (void))                                                    \
    X(FindObjectModel, uint8_t *, (uint32_t code, int32_t n, MOBJ *object))                   \
    X(ParticleStartByClass, void, (MOBJ * obj, const uint8_t *part))                          \
    X(RadioSamsair, void, (void))                                                             \
    X(TimeCompressionCancel, void, (int32_t value))                                           \
    X(BurstEffectNearObject, void, (MOBJ * obj))                                              \
    X(ProjectileLaunch, void, (MOBJ * owner, int mode))                                       \
    X(FindMarkedMissionObject, MOBJ *, (void))                                                \
    X(NetSendCommandFire3, void, (const MissionObjectRecord *site, const MOBJ *target))       \
    X(NetSendCommandFire4, void, (const MissionObjectRecord *site, const MOBJ *target))
struct SiteOps {
    SITE_OPS(SIM_OPS_SLOT)
};
extern const SiteOps SiteOpsOfOwners;
extern SiteOps g_siteOps;
int SiteOpsInstall(const SiteOps *ops);
