// The camera values read by the core's math, with their start values.
#include "core/viewcore.h"

ViewCoreParams g_viewCore = {
    nullptr, 0, 0, 0, 0, 0, {16384, 0, 0, 0, 16384, 0, 0, 0, 16384}, 256, 256, 256, 0, 0,
    1.0f, 1.0f,
};

uint8_t FollowWeaponOption;

void ViewScaleSet(uint32_t scale, uint32_t inverse)
{
    g_viewCore.ewScaleF = static_cast<float>(scale / 65536.0);
    g_viewCore.ewScaleInverseF = static_cast<float>(inverse / 65536.0);
}
