// The AI pilot. Not built yet: no rate is commanded, and weapons fly straight.
#include "sim/aipilot.h"

void AiPilotStateStep(MOBJ *) {}

void AiSteerToDestination(MOBJ *, int) {}
