// Crash, kill and hit events: the message line, radio calls and statistics that report them;
// the wingman lookup of the wingman orders.
#pragma once
#include <cstdint>

struct MOBJ;

// The player's wingman: the first active object of the table whose mission-object record
// carries the wingman mark; null when there is none. Not built yet: there is none.
MOBJ *FindMarkedMissionObject(void);
// A script gave an object the wingman mark: the run result's wingman word (offset 20) becomes 1.
void WingmanPresentMark(void);

// The kill bookkeeping of a victim for its killer (by collision, or by a weapon or gun round).
// Not built yet: nothing is booked.
void KillAccount(MOBJ *victim, MOBJ *killer, int byCollision);
// A weapon or an object destroyed the victim: the kill report. Not built yet beyond the
// bookkeeping: it books the kill (KillAccount, not by collision) and reports nothing.
void KillReport(MOBJ *victim, MOBJ *killer);
// A missile or another object without the side bit hit the player: the statistics' player-hit
// flags by its type. Not built yet: nothing is recorded.
void MissileHitPlayerRecord(uint32_t type);

// A crash of an aircraft (kind 0 into the ground, 1 into a structure, 2 into the carrier).
void CrashReport(MOBJ *obj, int kind);
// The hit of a weapon or an object on a target, for the flight statistics. Not built yet:
// nothing is recorded.
void HitStatsRecord(MOBJ *obj);
// The delayed radio calls of a ground kill: entry 15 (the player's), 13 (a wingman's) and 14
// (another friend's), armed with the countdown. Not built yet: no call is armed.
void TargetKillCallArm(int countdown);
void TargetKillCallArmB(int countdown);
void TargetKillCallArmC(int countdown);

// The keyboard's orders to the wingman: form up, attack the player's target, hold position.
// Not built yet: with no wingman found they do nothing.
void WingmanFormUpOrder(void);
void WingmanAttackOrder(void);
void WingmanHoldOrder(void);

// The wingman (the marked object) gives up its task and rejoins the player: AI mode 2, target
// the player, engaged flag cleared, commands zeroed, both AI state bytes 3; the second form
// also arms the no-ordnance call. With no wingman nothing happens. Not built yet beyond the
// object's part: no radio call is armed and the AI pilot keeps its sub-state.
void WingmanRejoin(void);
void WingmanRejoinNoOrdnance(void);
// A threat was detected: time compression is switched off and its call armed with the value.
// Not built yet: there is no time compression to switch off.
void TimeCompressionCancel(int32_t value);
