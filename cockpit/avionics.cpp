// Avionics display bridge. Not built yet: only the page byte exists.
#include "cockpit/avionics.h"

uint8_t AvionicsPageByte;

int AvionicsStart(void) { return 0; }
void AvionicsShutdown(void) {}
void AvionicsUpdate(void) {}
