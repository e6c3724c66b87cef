// The terrain pass. Not built yet: no region is loaded.
#include "render/terrainpass.h"

void SceneTerrainPass(void) {}
void SceneDrawMissionScenery(void) {}
int SceneNearSceneryFill(const SceneNearEntry *, SceneDrawItem *, uint32_t *) { return 1; }
