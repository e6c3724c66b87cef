// The collision and proximity scan: each moving object against the other objects, the
// scenery and the ground, with the AI's awareness of its nearest threats.
#pragma once
#include <cstdint>

struct MOBJ;

// The object's collision code of this frame (0 none, 0x10 ground, 0x20 scenery, 0x21 a placed
// record-only object, 0x40 another object, bit 0x80 on a moving deck, 0xC0 a hull strike on a
// model object), with the partner object or null.
uint16_t CollisionScanObject(MOBJ *obj, MOBJ **partner);
// The camera as the scan sees it: a record with the object position layout kept at the eye
// (CameraProbePlace, sim/stepsvc.h), so the eye is tested against the scenery like an object.
extern MOBJ CollisionCameraObject;
// The camera's record against the objects: non-zero when it collides with one. Not built yet:
// it never collides.
int CollisionScanCamera(void);
// The object's hull taken from its model and the contact state of its hull parts reset (when
// an object is created or placed). Not built yet: the object keeps the hull it has.
void ObjectCollisionInit(MOBJ *obj);
