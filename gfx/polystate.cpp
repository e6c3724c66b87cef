// Polygon request shared by both hardware drivers.
#include "gfx/polystate.h"

PolyDrawStateRec PolyDrawState;
PolyRasterList DriverRasterList;
