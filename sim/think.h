// Object think and AI tasking: the decision step the object loop runs for every active
// object before it fires and moves. Weapons and falling pieces get their guidance; aircraft
// and ships get the think rate, the threat-driven tasking that decides whom to attack or flee
// from (read from the situation record the proximity scan fills and the reaction codes and
// engage ranges the mission script set), the steering point toward the target, then the
// navigation and weapon choice. Owns the think scratch and the engagement call's window.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;
struct MissionObjectRecord;
struct SituationRecord;

// The threat slots of a situation record and the reaction and range variables of slots 0..6
// (MissionObjectRecord varReaction / varEngageRange). Slot 5 is never filled nor acted on;
// slot 7 (a missile after this object) has a fixed reaction and range; slot 8 holds the
// nearest friend.
enum : int {
    THREAT_AIRCRAFT = 0, THREAT_LARGE_AIRCRAFT = 1, THREAT_SHIP = 2, THREAT_SAM_SITE = 3,
    THREAT_GUN_SITE = 4, THREAT_UNUSED = 5, THREAT_GROUND_TARGET = 6, THREAT_MISSILE = 7,
    THREAT_FRIEND = 8, THREAT_SCRIPTED_SLOTS = 7,
};
// Reaction codes: ignore; attack; attack unless someone already does; evade.
enum : int32_t { REACT_IGNORE = 0, REACT_ATTACK = 1, REACT_ATTACK_UNCLAIMED = 2, REACT_EVADE = 3 };
// 3790 world units make a mile; the missile slot's range, and the slot-0 retarget's.
enum : uint32_t { UNITS_PER_MILE = 3790, MISSILE_THREAT_RANGE = 4 * 3790, RETARGET_RANGE = 2 * 3790 };
// Target kinds (MOBJ targetKind).
enum : uint8_t { TARGET_KIND_NONE = 0, TARGET_KIND_ATTACK = 3, TARGET_KIND_CLOSE = 4, TARGET_KIND_EVADE = 5 };
// The evasion marks of the record (evadeMark, evadeReason).
enum : int32_t { EVADE_MARK = 3, EVADE_BY_ORDER = 1, EVADE_NO_MISSILES = 2 };
// Engagement classes: nothing special; the threat straight ahead, and on its tail; the threat
// pointing at this object, and on its tail; head-on.
enum : uint8_t {
    ENGAGE_OPEN = 0, ENGAGE_AHEAD = 1, ENGAGE_ON_ITS_TAIL = 0x11, ENGAGE_POINTED_AT = 2,
    ENGAGE_ON_OUR_TAIL = 0x12, ENGAGE_HEAD_ON = 3,
};
// The engagement's lifetime countdown (seconds) and the engagement call's window (seconds).
enum : int16_t { ENGAGE_LIFETIME = 14 };
enum : int32_t { ENGAGE_CALL_SECONDS = 7 };

// The think scratch: reset at the start of every ObjectThink and by ObjectThinkReset; the fire
// decision of the same object reads it right after the think.
struct ThinkScratchRec {
    MOBJ *target;         // the current target object, or null
    uint8_t fastTick;     // this object's turn of the fast tick in this world step
    uint8_t slowTick;     // and of the slow tick (the geometry and the fire decision)
    uint8_t engageClass;  // the last EngageGeometryClassify
};
extern ThinkScratchRec ThinkScratch;
// The sim clock's whole second from which the next engagement call may sound.
extern int32_t EngageCallNextSecond;

// A threat as the tasking meets it: an object of the table, or a record-only object's record.
struct ThreatRef {
    MOBJ *object;
    MissionObjectRecord *record;
};
// An evasion destination: world x, altitude, z.
struct EvadePoint {
    int32_t x, altitude, z;
};

// The object's think step; the loop sets CurrentObject and CurrentSituation first.
void ObjectThink(MOBJ *obj);
// Clears the think target and both tick bytes (the loop runs it for the player before its
// motion step).
void ObjectThinkReset(void);
// The AI forgets the object as the target it thinks about (an object being removed).
void AiForgetThreat(const MOBJ *obj);
// The ticks from the target distance and the world step counter, then the tasking. Nothing
// for an object at rest or parked.
void ThinkRateUpdate(MOBJ *obj, MissionObjectRecord *rec, SituationRecord *situation);
// One tasking pass over the threat slots (none in free flight), then the steering point.
void AiTaskingStep(MOBJ *obj, MissionObjectRecord *rec, SituationRecord *situation);
// The reaction to a threat: true when it took the object over (target, kind and state).
bool AiReactToThreat(MOBJ *obj, MissionObjectRecord *rec, ThreatRef threat, int32_t code, uint32_t distance);
// An engaged object turns to the candidate object (a record goes to AiReactToThreat): true when
// taken over.
bool AiRetarget(MOBJ *obj, MissionObjectRecord *rec, ThreatRef candidate, int32_t code, uint32_t distance);
// The geometry of this object against the threat (ThinkScratch.engageClass), and the reaction.
uint8_t EngageGeometryClassify(const MOBJ *obj, const MOBJ *threat);
void EngageGeometryReact(MOBJ *obj, MOBJ *threat, int32_t code);
// A point a quarter turn off the line to the threat, on the side away from where it heads.
EvadePoint EvadePointFromObject(const MOBJ *obj, const MOBJ *threat);
EvadePoint EvadePointFromRecord(const MOBJ *obj, const MissionObjectRecord *threat);
// The task of the object's situation record: saved when an engagement starts (with the
// engagement call about the threat), taken back when it ends.
void AiTaskSave(MOBJ *obj, ThreatRef threat);
void AiTaskRestore(MOBJ *obj);
// The engagement call about the threat, for a side-bit object at most once every 7 seconds.
void AiEngageRadioCall(const MOBJ *obj, const MissionObjectRecord *rec, ThreatRef threat);
// The target turned into the destination.
void AiSteerTarget(MOBJ *obj);
// Target kind 0, the weapon-selected flag and the weapon class cleared.
void AiTargetClear(MOBJ *obj);
// The speed the AI cruises at (the AI speed schedule's cruise speed), by the object's type,
// side and task.
int32_t AiCruiseSpeed(const MOBJ *obj);
bool HasAirToAirMissiles(const MOBJ *obj);
bool HasAirToGroundMissiles(const MOBJ *obj);
// The engage range of a range variable in units: miles x 3790, 0 for a negative one,
// saturated at 0x7FFFFFFF.
uint32_t EngageRangeUnits(int32_t miles);

// The services of other modules the think calls, through one table a test can replace.
#define THINK_OPS(X)                                                                  \
    X(AirMissileThink, void, (MOBJ * obj))                                            \
    X(BombThink, void, (MOBJ * obj))                                                  \
    X(ShellThink, void, (MOBJ * obj))                                                 \
    X(TimedObjectThink, void, (MOBJ * obj))                                           \
    X(ExplosionNearEyeCue, void, (MOBJ * obj))                                        \
    X(ObjectEjectStep, void, (MOBJ * obj))                                            \
    X(SiteGunBurstStep, void, (MissionObjectRecord * rec))                            \
    X(SiteLaunchSam, void, (MOBJ * ship, MissionObjectRecord * rec, MOBJ * threat))   \
    X(AiNavigateAndSelectWeapon, void, (MOBJ * obj))                                  \
    X(WingmanRejoin, void, (void))                                                    \
    X(WingmanRejoinNoOrdnance, void, (void))                                          \
    X(TimeCompressionCancel, void, (int32_t value))                                   \
    X(RadioShipdet, void, (void))                                                     \
    X(RadioBndtdet, void, (void))                                                     \
    X(RadioTargdet, void, (void))
struct ThinkOps {
    THINK_OPS(SIM_OPS_SLOT)
};
extern const ThinkOps ThinkOpsOfOwners;
extern ThinkOps g_thinkOps;
int ThinkOpsInstall(const ThinkOps *ops);
