// Ground detail. Not built yet: there is no detail grid to move.
#include "render/grounddetail.h"

void GroundDetailGridStep(void) {}
