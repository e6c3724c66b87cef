// Server-list registration. Not built yet: the service neither starts nor stops anything.
#include "net/netserverlist.h"

void GsInit(void) {}
void GsShutdown(void) {}
void GsProcess(void) {}
