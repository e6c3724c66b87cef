// Crash, kill and hit events: the message line, radio calls and statistics that report them.
#pragma once

struct MOBJ;

// A crash of an aircraft (kind 0 into the ground, 1 into a structure, 2 into the carrier).
void CrashReport(MOBJ *obj, int kind);
