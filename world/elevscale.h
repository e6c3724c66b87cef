// Terrain elevation scale: the factor applied to terrain heights, from the elevation blend
// factor of the configuration.
#pragma once

// Recomputes the elevation scale from the elevation blend factor.
void UpdateElevScaleFactor(void);
