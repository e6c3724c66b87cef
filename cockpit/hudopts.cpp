// Storage of the head-up display options.
#include "cockpit/hudopts.h"

HudOptions g_hudOptions = {};
