// Display modes. Not built yet: the mode numbers are kept (core/base/framestate.cpp) and no
// mode is set.
#include "core/app/dispmode.h"
