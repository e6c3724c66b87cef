// Mission end check and hit prompt: the verdict of the mission objects' end conditions that
// the world step asks for while a mission runs.
#pragma once

// -1 the mission is lost, 1 won, 0 still open (always 0 in free flight).
int MissionCheckEnd(void);
