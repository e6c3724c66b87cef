// Command-line switch parser. Not built yet: switches are ignored.
#include "core/app/switches.h"

void ParseSwitch(const char *) {}
