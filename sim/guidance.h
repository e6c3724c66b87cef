// Missile, bomb and shell guidance, with the explosion cue near the eye and the angle of attack.
#pragma once
#include <cstdint>

struct MOBJ;

// Sets the object's explosion-shown flag and schedules the blast sound by its distance from
// the eye.
void ExplosionNearEyeCue(MOBJ *obj);

// The angle of attack: the angle between the velocity and the plane of the nose and wing axes
// in degrees (positive with the velocity below the nose plane), and the velocity scaled to
// 0x4000 dotted with the nose and the up axis (2.28).
struct AngleOfAttack {
    int32_t degrees;
    int32_t noseComponent;
    int32_t upComponent;
};
AngleOfAttack ObjectAngleOfAttack(const MOBJ *obj);
