// Mission script interpreter: the scripts of the mission objects, run in place once per world
// step.
#pragma once
#include <cstdint>

// Runs every mission object's script for one world step.
void MissionScriptStep(void);
// System variable 0, the start-view state: negative while the start view must be set up again
// at the next interpreter call (every mission start sets -1).
extern int32_t MissionSystemVar0;
