// In-flight view commands. The view keys are not built yet: the map view stays off.
#include "cockpit/viewcmds.h"

MapViewFlagsRec MapViewFlags;
