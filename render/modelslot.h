// Model slots: the 3D scene's cache of static objects' model pointers. Until the slot table
// is built, this is only the variant entry that the model library fills for a static object.
#pragma once
#include <cstdint>

// One variant entry of a model slot.
struct ModelSlot {
    uint8_t *model;     // the variant's model, null while not loaded
    uint32_t reserved;  // always 0
    uint32_t lastDraw;  // entry 0: the clock of the slot's last draw
    int32_t typeCode;   // the owner's type code; -1 while this variant's load is pending
};
