// Software driver: installs the software set; every 3D, texture, depth, fog, scene, lock and
// swap slot holds the empty operation.
#include "gfx/drvsoft.h"

#include "gfx/drvvect.h"

static void ScreenFillBlack_Vga(void) {}

void VectProcdures_Vga(void) {
    DriverVect set = g_driverNoopSet;
    // No software routine: these keep what they held (zero) until a hardware set arrives.
    set.DepthGet = nullptr;
    set.DrawPoint = nullptr;
    set.DrawLine = nullptr;
    set.ScreenFillBlack = ScreenFillBlack_Vga;
    DriverVectInstall(&set);
}
