// Ground defence sites: the surface-to-air missile and gun sites of the mission and the
// warships that defend themselves the same way.
#pragma once
struct MOBJ;
struct MissionObjectRecord;

// The step of all sites, once per world step.
void StaticSitesStep(void);
// The next shot of the record's armed gun burst, when its timer allows (also for the copy of a
// remote object, whose bursts start on the other machine). Not built yet: no burst is armed.
void SiteGunBurstStep(MissionObjectRecord *record);
// A warship's reaction to a threat object: its SAM launch and gun burst. It never takes the
// ship over. Not built yet: nothing is launched.
void SiteLaunchSam(MOBJ *ship, MissionObjectRecord *record, MOBJ *threat);
