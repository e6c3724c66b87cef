// Crash, kill and hit events. Not built yet: a crash is not reported and no wingman is found;
// the wingman mark of a script is recorded in the run result.
#include "sim/events.h"

#include "sim/mobj.h"
#include "world/worlddata.h"

void CrashReport(MOBJ *, int) {}
void HitStatsRecord(MOBJ *) {}
void TargetKillCallArm(int) {}
void TargetKillCallArmB(int) {}
void TargetKillCallArmC(int) {}

MOBJ *FindMarkedMissionObject(void) { return nullptr; }

void WingmanPresentMark(void) { RunResultWord(RES_LOSS_CAUSE) = 1; }

void KillAccount(MOBJ *, MOBJ *, int) {}
void WingmanFormUpOrder(void) { (void)FindMarkedMissionObject(); }
void WingmanAttackOrder(void) { (void)FindMarkedMissionObject(); }
void WingmanHoldOrder(void) { (void)FindMarkedMissionObject(); }

void WingmanRejoin(void)
{
    MOBJ *wingman = FindMarkedMissionObject();
    if (!wingman) return;
    wingman->order = 2;
    wingman->target = TargetOfSlot(0);
    wingman->Flags0 &= (uint8_t)~FLAGS0_ENGAGED;
    wingman->pitchCommand = wingman->yawCommand = wingman->rollCommand = 0;
    wingman->aiState = wingman->savedAiState = 3;
}

void WingmanRejoinNoOrdnance(void) { WingmanRejoin(); }

void TimeCompressionCancel(int32_t) {}

void KillReport(MOBJ *victim, MOBJ *killer) { KillAccount(victim, killer, 0); }

void MissileHitPlayerRecord(uint32_t) {}
