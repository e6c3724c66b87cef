// Cockpit head movement. Not built yet: the head is not moved.
#include "render/head.h"

void ViewSequenceStep(void) {}
