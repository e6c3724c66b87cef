// Configuration file reader and writer. Not built yet: the built-in defaults stand.
#include "core/app/config.h"

void ConfigRead(void) {}
void ConfigWrite(void) {}
