// Delayed radio calls: the list of 39 calls, each a routine (a radio or voice wave), a countdown
// in whole seconds and the text screen shown with it, counted down once a second by the world
// frame. Owns DelayedCallList.
#pragma once
#include <cstdint>

// One call: the routine, the countdown (-1 idle; arming with c fires after c + 1 seconds) and
// the text screen id shown when it fires (-1 none). A null routine ends the list.
struct DelayedCallEntry {
    void (*routine)(void);
    int32_t countdown;
    int32_t screenId;
};
enum : int { DELAYED_CALLS = 39, DELAYED_CALL_IDLE = -1 };
extern DelayedCallEntry DelayedCallList[DELAYED_CALLS + 1];

// Once per rendered frame: acts only on a new simulation second (the clock's second
// once-a-second flag, which it clears): every armed entry counts down, and one whose countdown
// passes below 0 calls its routine and shows its text screen.
void DelayedCallsStep(void);
// Arms entry `index` with the countdown; an index outside the list is an internal error.
void DelayedCallArm(int index, int32_t countdown);
