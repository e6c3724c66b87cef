// Force-feedback presets. Not built yet: the start and the stop do nothing.
#include "sound/forcefb.h"

void ForceFeedbackStart(void) {}
void ForceFeedbackStop(void) {}
