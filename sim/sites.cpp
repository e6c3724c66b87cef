// Ground defence sites. Not built yet: no site fires.
#include "sim/sites.h"

void StaticSitesStep(void) {}
void SiteGunBurstStep(MissionObjectRecord *) {}
void SiteLaunchSam(MOBJ *, MissionObjectRecord *, MOBJ *) {}
