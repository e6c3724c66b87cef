// Missile, bomb and shell guidance, with the explosion cue near the eye.
#pragma once

struct MOBJ;

// Sets the object's explosion-shown flag and schedules the blast sound by its distance from
// the eye.
void ExplosionNearEyeCue(MOBJ *obj);
