// Force-feedback events: turns a game event (gun fire, a hit, the wheels touching, a weapon
// class armed, a catapult launch, a stall) into one call of the stick's effects, with the
// strength in percent scaled by the force level. Owns the enabled word, the last stick force
// and the timed list the world frame runs once per rendered frame.
#pragma once
#include <cstdint>

struct ForceFeedbackState {
    int32_t enabled;     // set by ForceFeedbackStart; the events do nothing while it is 0 (the
                         // armed and jolt events still write their log line)
    int32_t stickForce;  // the last vector force in signed percent, kept for the displays
};
extern ForceFeedbackState g_forceFeedback;

// Start-up: logs the check and the start, continues the device's effects, sets the enabled
// word. Shut-down: logs (when started), pauses the device's effects, clears the word.
void ForceFeedbackStart(void);
void ForceFeedbackStop(void);

// v = min(s, max), a negative s counting as 0, q = v >> shift: level 0 gives 2v, 1 gives v,
// 2 gives v - q, 3 gives v - 2q, 4 and above 0; capped at max.
int32_t FFStrengthScale(int32_t s, int32_t max, int32_t level, int shift);
// A strength in percent scaled by the force level of the settings (max 100, shift 2).
int32_t FFStrength(int32_t s);

// The trigger-button reflex jolt of an armed weapon class (button 0, 2.5 s), and its end.
void FFArmedJoltSW(void);
void FFArmedJoltAM(void);
void FFArmedJoltMAV(void);
void FFArmedJoltBomb(void);
void FFButtonJoltStop(void);
// The vibration along Y while the gun fires (40 both ways, 15 Hz), and its end.
void FFGunVibration(void);
void FFGunVibrationStop(void);
// Jolts: a gun burst or a shake preset (strength s, 0.15 s), a missile hit (0.75 s), the gear
// doors (from behind, 0.05 s), the wheels touching the surface (0.08 s).
void FFJoltGun(int32_t s);
void FFJoltMissileHit(void);
void FFJoltGearDoors(void);
void FFJoltWheelsHit(void);
// The catapult launch vibration (rising from 0 to 50, 20 Hz), and its end: 0, so that the
// timed list runs it once.
void FFLaunchVibration(void);
int FFLaunchVibrationStop(void);
// Buffeting: a stall's (45), by strength, and its end.
void FFBuffetStart(void);
void FFBuffetLevelA(int32_t s);
void FFBuffetLevel(int32_t s);
void FFBuffetStop(void);
// The vector force toward direction 0 or 180: none while the stick already deflects that
// way (pitch control at least 1 for 0, negative for 180).
void FFStickForce(int32_t s, int32_t direction);

// The timed list: {active word, routine}, ended by an active word of -1. An armed entry's
// routine gets its entry and is deactivated when it answers 0, which all of them do: it runs
// once, at the next rendered frame. The buffet entry plays at the level of its active word.
struct FFTimedEntry {
    int32_t active;
    int (*routine)(FFTimedEntry *entry);
};
enum : int { FF_TIMED_LAUNCH_VIBRATION_STOP = 0, FF_TIMED_BUFFET_STOP, FF_TIMED_BUFFET, FF_TIMED_ENTRIES };
extern FFTimedEntry FFTimedList[FF_TIMED_ENTRIES + 1];
// Arms an entry with an active word (the catapult launch arms the vibration stop, a lift-off
// the buffet stop); an entry past the list is ignored.
void FFTimedArm(int entry, int32_t word = 1);
// Once per rendered frame (the world frame) while force feedback is started.
void ForceFeedbackTimedRun(void);
