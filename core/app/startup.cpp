// Simulator start-up. Not built yet: only the driver table is filled with the software set
// and the bitmap fonts are read.
#include "core/app/startup.h"

#include "gfx/bmfont.h"
#include "gfx/drvsoft.h"

void ClearSimGlobals(void) {}
void ResetDataPointers(void) {}
void LogVersionBanner(void) {}
void SimStartup(void) {
    VectProcdures_Vga();
    LoadBitmapFonts();
}
