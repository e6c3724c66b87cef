// The per-frame update of the simulator clock (SimClock, core/simclock.h) and the two
// start-of-flight clock set-ups. They sit in app/ because the stall recovery empties the
// input ring and the seconds drive the game flow's countdowns.
#pragma once

// Once per frame from FrameBegin, and from the blocking fade.
void SimClockUpdate(void);
// From StartupSim: the simulation copy of the keyboard option byte and the angle constant.
void TimeConstantsInit(void);
// From the flow when a flight begins: selects detail level 1 (nothing is measured).
void MeasureCpuSpeed(void);
