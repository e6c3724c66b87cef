// Vehicle lookups: a mission's object id to its object type through the vehicle table.
#pragma once
#include <cstdint>

struct VehicleRow;

// The first row of `table` (ended by id 0xFFFFFFFF) whose id is the object id without its
// selector and dynamic bits (29 to 31), or null.
const VehicleRow *VehicleRowFind(const VehicleRow *table, uint32_t objectId);
// 0 with the type in *type when the vehicle table knows the id, 1 when it does not.
int GetVehicleTypeOfId(uint32_t objectId, uint32_t *type);
// The same as one value: the type, or -1 for an unknown id.
int32_t GetVehicleTypeOfId_C(uint32_t objectId);
// The mission start's vehicle lookup: always 0 in *result, and failure (1).
int VehicleLookupStub(uint32_t objectId, uint32_t *result);
