// Vehicle lookups over the vehicle table. Every dynamic mission object carries bit 31 and the
// selector bits 29 and 30 in its id, so the id is compared without them.
#include "sim/vehicles.h"

#include "sim/vehicletable.h"

enum : uint32_t { VEHICLE_ID_MASK = 0x1FFFFFFF };

const VehicleRow *VehicleRowFind(const VehicleRow *table, uint32_t objectId)
{
    uint32_t id = objectId & VEHICLE_ID_MASK;
    for (const VehicleRow *row = table; row->id != VEHICLE_TABLE_END; ++row)
        if (row->id == id) return row;
    return nullptr;
}

int GetVehicleTypeOfId(uint32_t objectId, uint32_t *type)
{
    const VehicleRow *row = VehicleRowFind(VehicleTable, objectId);
    if (!row) return 1;
    if (type) *type = row->type;
    return 0;
}

int32_t GetVehicleTypeOfId_C(uint32_t objectId)
{
    uint32_t type;
    return GetVehicleTypeOfId(objectId, &type) == 0 ? (int32_t)type : -1;
}

int VehicleLookupStub(uint32_t, uint32_t *result)
{
    if (result) *result = 0;
    return 1;
}
