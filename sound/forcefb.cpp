// Force-feedback presets. Not built yet: the start, the stop and the buffet do nothing.
#include "sound/forcefb.h"

void ForceFeedbackStart(void) {}
void ForceFeedbackStop(void) {}
void FFBuffetStart(void) {}
void FFBuffetStop(void) {}
