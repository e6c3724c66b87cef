// The collision and proximity scan: each moving object against the other objects (boxes, then
// the model hulls of ships and ground structures with their decks and arresting wires), the
// placed record-only objects and the ground, with the AI's awareness of its nearest threats
// kept in the focus object's situation record. Owns the partner scratch, the scan context and
// g_collScanOps.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;
struct MissionObjectRecord;

// Collision codes (the response reads the low 7 bits and bit 7).
enum : uint16_t {
    COLL_NONE = 0,
    COLL_GROUND = 0x10,
    COLL_SCENERY = 0x20,
    COLL_PLACED = 0x21,
    COLL_OBJECT = 0x40,
    COLL_DECK = 0x80,
    COLL_HULL = 0xC0,
};
// The camera probe's group word: no object belongs to it.
enum : uint16_t { COLL_PROBE_GROUP = 0x5555 };
// Caps the scan holds whatever a model offers: hull entries, deck faces of one test, entries
// of an object's contact list (32 bytes each).
enum : int { COLL_HULL_MAX = 16, COLL_DECK_FACES_MAX = 40, COLL_CONTACTS_MAX = 6, COLL_CONTACT_BYTES = 32 };
// The awareness range on each axis (264,000 feet) in world units, and the placed objects'.
enum : int32_t { COLL_AWARE_RANGE = 189487, COLL_PLACED_AWARE_RANGE = 65536 };

// The partner of the last scan: the object, the placed record hit, the scenery record and
// its list.
struct CollisionScratchRec {
    MOBJ *partner;
    MissionObjectRecord *placed;
    const uint8_t *sceneryRecord;
    const uint8_t *sceneryList;
};
extern CollisionScratchRec CollisionScratch;
// Contacts with the player that simNoCollision turned into nothing (outside network games).
extern int32_t CollisionProtectedContacts;

// The object's collision code of this frame (COLL_ codes), with the partner object or null.
uint16_t CollisionScanObject(MOBJ *obj, MOBJ **partner);
// The camera as the scan sees it: a record with the object position layout kept at the eye
// (CameraProbePlace, sim/stepsvc.h), so the eye is tested against the scenery like an object.
extern MOBJ CollisionCameraObject;
// The camera probe at the eye against the objects and the ground: its code, 0 for none (and
// always in the map view).
int CollisionScanCamera(void);
// The object pair pass of the object the scan context holds (set by the two scans above).
uint16_t CollisionScanAll(void);
// The object's hull taken from its model (at most 16 entries) and the contact state of its
// hull parts reset (contact bit clear, state 2): when an object is created or placed. An
// active object without a model is an internal error.
void ObjectCollisionInit(MOBJ *obj);

// The services of other modules the scan calls, through one table a test can replace.
#define COLL_SCAN_OPS(X)                                   \
    X(KillReport, void, (MOBJ * victim, MOBJ * killer))    \
    X(ObjectCollisionResponse, void, (MOBJ * obj))         \
    X(MissileHitPlayerRecord, void, (uint32_t type))       \
    X(ObjectMarkDamagedAi, void, (MOBJ * obj))             \
    X(ShakeJolt17, void, (MOBJ * obj))                     \
    X(ShakeJolt19, void, (MOBJ * obj))                     \
    X(SoundHit, void, (int volume))
struct CollScanOps {
    COLL_SCAN_OPS(SIM_OPS_SLOT)
};
extern const CollScanOps CollScanOpsOfOwners;
extern CollScanOps g_collScanOps;
int CollScanOpsInstall(const CollScanOps *ops);
