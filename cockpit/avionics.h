// Avionics display bridge: the avionics display library fed every frame and the display
// textures its pages are drawn into. The page byte the drivers read is in gfx/cockpitdraw.h.
#pragma once
#include <cstdint>

#include "gfx/cockpitdraw.h"

// Loads the avionics display library; 1 (and a message box) when it is missing, and the run
// continues without it.
int AvionicsStart(void);
void AvionicsShutdown(void);
// The per-frame fill of the exchange record.
void AvionicsUpdate(void);
// The loaded countermeasure counts handed to the display library at the mission loadout, and
// the station list rebuilt (1 without change when the viewed type has no list). Not built yet:
// nothing is handed over.
void AvionicsCountermeasuresSet(int32_t flares, int32_t chaff);
int AvionicsFillStationList(void);
// The player's start point handed to the display library as its home point (longitude and
// latitude in thousandths of an arc-second). Not built yet: nothing is handed over.
void AvionicsSetHomePoint(int32_t longitudeMas, int32_t latitudeMas);
// A launch's requests: a message screen with its tone cue (for the viewed object), the two
// stores-display refreshes of the cockpit pages, and the avionics point lists rebuilt. Not
// built yet: nothing is shown or rebuilt.
void CockpitScreenRequest(uint16_t screen, int toneCue);
void CockpitStoresRefreshRequest(void);
void AvionicsPointListsRebuild(void);
// The index of the player's current navigation point in the mission's table, -1 for none. Not
// built yet: none.
int NavPointCurrentIndex(void);
