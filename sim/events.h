// Crash, kill and hit events: the 80-character message lines that report them, the radio
// calls they arm, the weapon and kill statistics of the run result, the flak bursts near an
// aircraft; and the wingman: its lookup, the keyboard's orders and its rejoin. Owns
// FlakBurstObject and FlakBurstState.
#pragma once
#include <cstdint>
#include <string>

struct MOBJ;
struct MissionObjectRecord;

enum : int { EVENT_LINE_CHARS = 80 };

// The name of an object as the message lines give it: a network player's name (at most its
// 32-byte field), else the name text of the mission image at its record's name offset, "- - -
// -" for a record without one; an object without a record has no name ("").
std::string ObjectEventName(const MOBJ *obj);
// The line padded with blanks to 80 characters, or cut there.
std::string EventLinePadded(std::string line);

// A crash of an aircraft (kind 0 into the ground, 1 into a structure, 2 into the carrier): a
// fixed-wing aircraft not already destroyed gets "<name> crashed into ..." on the message line.
void CrashReport(MOBJ *obj, int kind);
// A weapon or an object destroyed the victim: the record marked and scored, and for a bomb or
// missile killer the kill booked and "<victim> killed by <launcher>" shown; an object killer
// logs the air-to-air collision warning instead and raises the error level to 4.
void KillReport(MOBJ *victim, MOBJ *killer);
// The kill bookkeeping (the player's hit statistics and the radio calls); by collision from
// the network's player-down event, not by collision from KillReport and the gun rounds.
void KillAccount(MOBJ *victim, MOBJ *killer, int byCollision);
// In a normal flight: the hit of the player's weapon of the type (-1 none) counted below its
// fired count (otherwise an internal error), and a destroyed victim of the object table counted
// by its category and side.
void HitStatsRecord(int32_t weaponType, MOBJ *victim);
// In a normal flight: a missile of the type hit the player: the air-to-air or surface-to-air
// flags, and status 2.
void MissileHitPlayerRecord(uint32_t type);

// The flak burst: its pseudo object, the last segment used and the override byte that keeps a
// hit damaging under the no-damage setting.
extern MOBJ FlakBurstObject;
struct FlakBurstStateRec {
    int lastSegment;
    uint8_t noDamageOverride;
};
extern FlakBurstStateRec FlakBurstState;
// One burst of flak near the object: the point on one of four segments around it (never the
// same segment twice in a row), the hit or near shake, the player's flak statistics and damage.
void BurstEffectNearObject(MOBJ *obj);
// A flak hit on the player: damage bit 2 (negative x) or 3 with its text screen, and the
// structural damage voice.
void FlakDamagePlayer(MOBJ *obj, int32_t x);

// The arming entries of the delayed radio calls: a ground kill by the player (entry 15), by the
// wingman (13) and by another friend (14); re-armed (38).
void TargetKillCallArm(int countdown);
void TargetKillCallArmB(int countdown);
void TargetKillCallArmC(int countdown);
// A threat was detected: time compression is switched off with its call (entry 19) armed.
void TimeCompressionCancel(int32_t value);

// The player's wingman: the first active object of slots 0..127 whose mission-object record
// carries the wingman mark 1; null when there is none.
MOBJ *FindMarkedMissionObject(void);
// A script gave an object the wingman mark: the run result's wingman word (offset 20) becomes 1.
void WingmanPresentMark(void);
// The keyboard's orders to the wingman: form up, attack the player's target, hold position;
// each answered by a radio call, or refused with one.
void WingmanFormUpOrder(void);
void WingmanAttackOrder(void);
void WingmanHoldOrder(void);
// The wingman gives up its task and rejoins the player (no call; with no wingman the
// "no wingman" call); the second form also arms the no-ordnance call and does nothing without
// a wingman.
void WingmanRejoin(void);
void WingmanRejoinNoOrdnance(void);
