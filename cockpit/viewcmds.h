// In-flight view commands: the two map-view bytes the view keys set, which decide whether
// geo textures take the map palette record.
#pragma once
#include <cstdint>

struct MapViewFlagsRec {
    uint8_t mapView;      // non-zero while the map view is shown
    uint8_t mapTextures;  // toggled by a key while in the map view
};
extern MapViewFlagsRec MapViewFlags;
