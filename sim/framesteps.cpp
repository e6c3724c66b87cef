// The timed event list and the shifted approach steps.
#include "sim/framesteps.h"

#include <climits>

#include "cockpit/statusline.h"
#include "core/simclock.h"

static TimedEventEntry s_timedEvents[] = {{nullptr, 0, -1}};
TimedEventEntry *TimedEventList = s_timedEvents;

void TimedEventsStep(void)
{
    // The second is the simulation's: nothing counts down while its clock stands. The first
    // call only takes the second it finds.
    static bool seen = false;
    static int32_t lastSecond;
    if (seen && SimClock.simSeconds == lastSecond) return;
    bool count = seen;
    seen = true;
    lastSecond = SimClock.simSeconds;
    if (!count) return;
    for (TimedEventEntry *e = TimedEventList; e && e->routine; ++e) {
        if (e->countdown == INT32_MIN) continue;
        // Every entry keeps counting; it fires once, when it passes below 0.
        if (--e->countdown != -1) continue;
        e->routine();
        if (e->screenId != -1) ScreenIdSet((uint16_t)e->screenId);
    }
}

// One step of the smoothing family: the entry of stage 2^k moves by the difference shifted
// right by the first s from k down to 1 whose 2^s the difference exceeds, or to the target.
static int32_t SmoothStep(int32_t target, int32_t current, int maxShift)
{
    int64_t d = (int64_t)target - current;
    int64_t m = d < 0 ? -d : d;
    int s = maxShift;
    while (s > 0 && m <= ((int64_t)1 << s)) --s;
    return (int32_t)(current + (d >> s));
}

int32_t SmoothStepShift1(int32_t target, int32_t current) { return SmoothStep(target, current, 1); }
int32_t SmoothStepShift2(int32_t target, int32_t current) { return SmoothStep(target, current, 2); }
int32_t SmoothStepShift3(int32_t target, int32_t current) { return SmoothStep(target, current, 3); }
int32_t SmoothStepShift4(int32_t target, int32_t current) { return SmoothStep(target, current, 4); }
int32_t SmoothStepShift5(int32_t target, int32_t current) { return SmoothStep(target, current, 5); }
int32_t SmoothStepShift6(int32_t target, int32_t current) { return SmoothStep(target, current, 6); }
