// Display modes. Not built yet: the mode numbers are kept and no mode is set.
#include "core/app/dispmode.h"

DisplayModeState g_displayMode = {};
