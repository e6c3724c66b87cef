// The eye points of vehicle types drawn from their own cockpit (model units: y up, z forward),
// which the model drawer subtracts from the viewed object's vertices; the sample world places
// its cockpit displays ahead of them. Data only.
#pragma once
#include <cstdint>

struct ModelEyePoint {
    uint32_t key;
    int32_t y, z;
};
inline constexpr ModelEyePoint kModelEyeByType[] = {
    {0x202, 420, 1808}, {0x211, 420, 1808}, {0x212, 420, 1808}, {0x209, 420, 1808}, {0x208, 420, 1808},
    {0x203, 512, 2202}, {0x200, 408, 2275}, {0x210, 470, 2358}, {0x400, 4096, 0},
};

// The eye point of a type, {type, 0, 0} for a type without one.
constexpr ModelEyePoint ModelEyePointOfType(uint32_t type)
{
    for (const ModelEyePoint &e : kModelEyeByType)
        if (e.key == type) return e;
    return {type, 0, 0};
}
