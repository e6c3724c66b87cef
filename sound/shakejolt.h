// Shake-and-jolt presets: a hit, a recoil, a touchdown or turbulence felt three ways at once,
// as a kick of the object's yaw or pitch increment, a shake of the viewed object's camera (the
// two shake oscillators of the head state, render/head.h: A the heading one, B the pitch one)
// and a jolt of the stick. The callers pick a preset by its feel and direction.
#pragma once
#include <cstdint>

struct MOBJ;

// Kicks, in angle units per 1/15 s, scaled by the frame factor when added.
enum : int32_t { SHAKE_KICK_SMALL = 32, SHAKE_KICK_LARGE = 128 };

// Stops both shake records (all their fields 0; no jolt).
void ShakeJolt01(void);
// Preset 12 on the player.
void ShakeJolt02(void);
// Across (record A): 3 and 6 kick the yaw by +-128 and shake hard from phase 14400 or 0 (the
// common tail 9); 4 and 7 kick by +-32 and shake as 5 and 8 do.
void ShakeJolt03(MOBJ *obj);
void ShakeJolt04(MOBJ *obj);
void ShakeJolt05(MOBJ *obj);
void ShakeJolt06(MOBJ *obj);
void ShakeJolt07(MOBJ *obj);
void ShakeJolt08(MOBJ *obj);
void ShakeJolt09(MOBJ *obj, int16_t phase);
// Up and down (record B): 10 kicks the pitch by -32 and shakes as 11; 11 and 14 shake lightly
// from phase 0 and 14400 (the common tail 16); 12 and 15 shake at 0x80, faster; 13 kicks by
// +32 and shakes as 15; 17 kicks by -128 and shakes as 18 (0x100); 19 kicks by +128 and shakes
// at 0x100 from phase 14400.
void ShakeJolt10(MOBJ *obj);
void ShakeJolt11(MOBJ *obj);
void ShakeJolt12(MOBJ *obj);
void ShakeJolt13(MOBJ *obj);
void ShakeJolt14(MOBJ *obj);
void ShakeJolt15(MOBJ *obj);
void ShakeJolt16(MOBJ *obj, int16_t phase);
void ShakeJolt17(MOBJ *obj);
void ShakeJolt18(MOBJ *obj);
void ShakeJolt19(MOBJ *obj);
// Clear record A, or B (all fields 0).
void ShakeJolt20(void);
void ShakeJolt22(void);
// Apply record A, or B: only for the viewed object while the pod view is off are the phase,
// magnitude, count and step stored, and then, for a non-zero magnitude, the stick jolted
// (preset 24). The record's output offset becomes 0 in every case.
void ShakeJolt21(const MOBJ *obj, int16_t phase, int16_t magnitude, int16_t count, int16_t step);
void ShakeJolt23(const MOBJ *obj, int16_t phase, int16_t magnitude, int16_t count, int16_t step);
// Preset 21's second entry: the heavy shake on record B (0x190, count -1).
void ShakeJolt21Heavy(const MOBJ *obj);
// The jolt of a shake: FFJoltGun(min(magnitude x 100 / 256, 100)).
void ShakeJolt24(int16_t magnitude);
