// Ground contact, landing and take-off: the touchdown and lift-off decisions, the steps of an
// object on the ground, and the automatic configuration of AI aircraft after take-off.
#pragma once

struct MOBJ;

// The touchdown: on the ground from now, a landing or a crash by the speed and sink.
void ObjectGroundContact(MOBJ *obj);
// Leaving the ground (or the catapult).
void ObjectLiftOff(MOBJ *obj);
// Every frame on the ground: airfield surface, belly landing, wire, stop and roll.
void GroundStep(MOBJ *obj);
// Every frame in the air: the AI's gear and flaps after take-off, turbulence near the ground.
void AircraftAutoConfigStep(MOBJ *obj);
