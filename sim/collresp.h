// Collision response, hits and wreck marks: what the collision code of an object's step means
// for it (a deck, a crash, a collision, a hit), its damage, kills, explosion and wreck.
#pragma once
#include <cstdint>

struct MOBJ;
struct MissionObjectRecord;

// The response to the collision code and partner that the object's step left in its scratch
// (ObjectStep, sim/objstep.h); uses and clears the network-collision-pending flag.
void ObjectCollisionResponse(MOBJ *obj);
// The end of a viewed object: the view lingers on it for `linger` before it moves on.
void DeathViewStart(MOBJ *obj, int32_t linger);

// The kill of an object scored on its mission-object record: the record's destroyed flag and
// its score added to the player's. Not built yet: nothing is scored.
void MissionObjectScoreKill(MOBJ *obj);
// A wreck mark of the kind at the object (a pseudo object with the position will do). Not
// built yet: no mark is placed.
void WreckMarkPlace(MOBJ *obj, int kind);
// A placed record-only ground target destroyed by the killer: its destroyed byte, the kill
// statistics, the announcement and the score. Not built yet: nothing changes.
void GroundTargetDestroyed(MissionObjectRecord *record, MOBJ *killer);
