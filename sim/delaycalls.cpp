// Delayed radio calls: the 39 entries with their waves and text screens, the once-a-second
// countdown and the arming.
#include "sim/delaycalls.h"

#include "cockpit/statusline.h"
#include "core/debuglog.h"
#include "core/simclock.h"
#include "sound/sound.h"

// Plays queued radio calls from a fixed table in which a call's position is its index for arming,
// so reordering entries changes what callers trigger. Arming only writes a countdown; the
// per-frame step later runs the routine, and the null entry stops its scan.
DelayedCallEntry DelayedCallList[DELAYED_CALLS + 1] = {
    {RadioGotlock, -1, -1},  {RadioFox1, -1, -1},         {RadioFox2, -1, -1},
    {RadioMaverik, -1, -1},  {RadioBomb, -1, -1},         {RadioNicesht, -1, -1},
    {RadioSplashd, -1, -1},  {RadioImhit, -1, -1},        {RadioTkngfre, -1, -1},
    {RadioGoingdn, -1, -1},  {RadioEjectng, -1, -1},      {RadioLstfrnd, -1, -1},
    {RadioIgothim, -1, -1},  {RadioIkiltrg, -1, 0x406E},  {RadioIkiltrg, -1, 0x4076},
    {RadioTrgdest, -1, 0x4050}, {RadioNoord, -1, 0x4070}, {RadioImlockd, -1, -1},
    {RadioSamsair, -1, -1},  {VoiceTimcmp0, -1, -1},      {RadioNowing, -1, 0x4063},
    {RadioAtakair, -1, 0x4067}, {RadioAtakgnd, -1, 0x4068}, {RadioHolding, -1, 0x406A},
    {RadioForming, -1, 0x4064}, {RadioFormed, -1, 0x4065}, {RadioCatchup, -1, 0x4066},
    {RadioNotargt, -1, 0x406D}, {RadioTgtngme, -1, 0x406C}, {RadioImonit, -1, 0x4069},
    {RadioTgtdest, -1, 0x4074}, {RadioBdtdest, -1, 0x4075}, {RadioTgtfrnd, -1, 0x4071},
    {RadioTgthit, -1, 0x4072}, {RadioBndthit, -1, 0x4073}, {RadioBndtdet, -1, -1},
    {RadioTargdet, -1, -1},  {RadioShipdet, -1, -1},      {VoiceRearmed, -1, -1},
    {nullptr, -1, -1},
};
// A countdown of 2 goes 1, 0, then -1 on the third tick and fires. That -1 is already the idle
// value, so nothing is reset afterwards and a countdown set during the routine would survive.
void DelayedCallsStep(void)
{
    if (!SimClock.onceASecond[1]) return;
    SimClock.onceASecond[1] = 0;
    for (DelayedCallEntry *e = DelayedCallList; e->routine; ++e) {
        if (e->countdown < 0) continue;
        if (--e->countdown >= 0) continue;
        e->routine();
        if (e->screenId != -1) ScreenIdSet((uint16_t)e->screenId);
    }
}

// Arming a pending entry restarts it with the new countdown, and a negative countdown cancels it.
void DelayedCallArm(int index, int32_t countdown)
{
    if (index < 0 || index >= DELAYED_CALLS) {
        DebugTrap();
        return;
    }
    DelayedCallList[index].countdown = countdown;
}

