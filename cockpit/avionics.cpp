// Avionics display bridge. Not built yet: nothing is loaded or fed.
#include "cockpit/avionics.h"

int AvionicsStart(void) { return 0; }
void AvionicsShutdown(void) {}
void AvionicsUpdate(void) {}
void AvionicsCountermeasuresSet(int32_t, int32_t) {}
int AvionicsFillStationList(void) { return 1; }
void AvionicsSetHomePoint(int32_t, int32_t) {}
void CockpitScreenRequest(uint16_t, int) {}
void CockpitStoresRefreshRequest(void) {}
void AvionicsPointListsRebuild(void) {}
int NavPointCurrentIndex(void) { return -1; }
