// The store model table: which model each carried store shows (and a launched one takes), by
// model type code, with the model found for it at every flight start. The station layouts
// (render/stationlayouts.h) name a row by its handle (index + 1, 0 for none).
#pragma once
#include <cstdint>

enum : int { STORE_MODEL_ROWS = 23 };
struct StoreModelRow {
    uint32_t code;   // a model type code; bit 0x40000000 looks it up in "GEN.MRF"
    uint8_t *model;  // the model found for it at the flight start, null for none
};
extern StoreModelRow StoreModelTable[STORE_MODEL_ROWS];

// Fills every row with the model found for its code (the flight start calls it).
void StoreModelsBind(void);
// The row a handle names (index + 1), null for 0; a handle past the table is an internal
// error and names nothing.
StoreModelRow *StoreModelRowOf(uint32_t handle);
// The model of that row, null for none.
uint8_t *StoreModelOf(uint32_t handle);
