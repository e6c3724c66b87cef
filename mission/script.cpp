// Mission script interpreter. Not built yet: no script is loaded, so nothing runs.
#include "mission/script.h"

void MissionScriptStep(void) {}
int32_t MissionSystemVar0 = -1;
