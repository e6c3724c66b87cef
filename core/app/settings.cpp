// Settings record loader. Not built yet: the record keeps its defaults.
#include "core/app/settings.h"

int BinaryConfigLoad(void) { return 0; }
