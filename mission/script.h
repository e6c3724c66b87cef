// Mission script interpreter: the scripts of the mission objects, run in place once per world
// step.
#pragma once

// Runs every mission object's script for one world step.
void MissionScriptStep(void);
