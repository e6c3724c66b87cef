// The AI pilot. Not built yet: no rate is commanded.
#include "sim/aipilot.h"

void AiPilotStateStep(MOBJ *) {}
