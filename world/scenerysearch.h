// Scenery objects found by position: the nearest object of a type code over the object lists
// of the loaded regions and the editor's added objects, an object's world coordinates and
// zone position, and the world handles by which 32-bit fields (a mission's scenery records)
// name an object. A handle reads as none once the buffer holding its object was released.
// Owns the handle table; used on the main thread only.
#pragma once
#include <cstdint>

struct SceneryObject;

// The object's global coordinates (the renderer's expanded words where it expanded them,
// else from its cell and the offsets inside it) and its zone position.
void SceneryObjectWorld(const SceneryObject *object, int32_t *worldX, int32_t *worldZ);
void SceneryObjectZonePosition(const SceneryObject *object, uint32_t *fracX, uint32_t *fracZ, uint8_t *zoneX,
                               uint8_t *zoneZ);

// The object of type code `key` with the least approximate planar distance from the global
// point (x, z), with no limit on the distance; a later object wins a tie. Null for none.
SceneryObject *SceneryNearestObject(int32_t x, int32_t z, uint32_t key);

// The handle of an object of a loaded region's list or of the added objects (0 for any other
// address, or when the table is full of live handles), and the object a handle names: null
// for 0, a handle never given, or one whose buffer was released since.
enum : int { SCENERY_HANDLES = 2048 };
uint32_t SceneryObjectHandle(const SceneryObject *object);
SceneryObject *SceneryObjectFromHandle(uint32_t handle);
// Forgets every handle (mission reset and tests).
void SceneryHandlesClear(void);
