// The store model table and its binding at the flight start: 23 rows of model type codes (the
// canopies, crew positions, seat, parachute and pilot, then the weapons of both families), each
// given the model the model library finds for it.
#include "sim/storemodels.h"

#include "sim/mobj.h"
#include "world/modelref.h"

StoreModelRow StoreModelTable[STORE_MODEL_ROWS] = {
    {0x501, nullptr},      {0x504, nullptr},      {0x508, nullptr},      {0x505, nullptr},
    {0x401E8003, nullptr}, {0x401E8001, nullptr}, {0x507, nullptr},      {0x401E8002, nullptr},
    {0x50B, nullptr},      {0x50A, nullptr},      {0xA00, nullptr},      {0x401E0001, nullptr},
    {0x401E0003, nullptr}, {0x401E0002, nullptr}, {0x401E0004, nullptr}, {0x401E0005, nullptr},
    {0x401E0001, nullptr}, {0x401E0003, nullptr}, {0x401E0002, nullptr}, {0x401E0008, nullptr},
    {0x401E0009, nullptr}, {0x401E0008, nullptr}, {0x401E0009, nullptr},
};

void StoreModelsBind(void)
{
    for (StoreModelRow &row : StoreModelTable) row.model = FindObjectModel(row.code, 0, nullptr);
}

StoreModelRow *StoreModelRowOf(uint32_t handle)
{
    const int index = HandleIndex(handle, STORE_MODEL_ROWS);
    return index < 0 ? nullptr : &StoreModelTable[index];
}

uint8_t *StoreModelOf(uint32_t handle)
{
    const StoreModelRow *row = StoreModelRowOf(handle);
    return row ? row->model : nullptr;
}
