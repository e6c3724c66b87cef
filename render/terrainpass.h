// The terrain pass as the scene driver calls it: the loaded regions' visible cells with their
// scenery objects, airports and light strings, the mission's own scenery list, and the fields
// of a scenery object the near pass draws with. Not built yet: no region is loaded, so nothing
// is drawn and no scenery object is ever listed.
#pragma once
#include <cstdint>

struct SceneNearEntry;
struct SceneDrawItem;

void SceneTerrainPass(void);
void SceneDrawMissionScenery(void);
// Fills the draw item from a listed scenery object's record (its expanded position, its flags,
// type, variant and slot) and gives its eye distance word; 0 when filled, 1 when the record
// cannot be read.
int SceneNearSceneryFill(const SceneNearEntry *entry, SceneDrawItem *item, uint32_t *distance);
