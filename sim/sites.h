// Ground defence sites: the surface-to-air missile and gun sites of the mission and the
// warships that defend themselves the same way.
#pragma once

// The step of all sites, once per world step.
void StaticSitesStep(void);
