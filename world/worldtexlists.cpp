// World texture object lists and the font system's start. The texture libraries are not
// built yet, so no image is registered; the fonts are loaded and checked against the byte
// sums that the build generated from the sample world's fonts.
#include "world/worldtexlists.h"

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "gfx/tfdfont.h"
#include "world/fontsums.h"
#include "world/world.h"

enum : int32_t { FONT_FIRST_SHEET_ID = 13, FONT_HUD_SHEET_ID = 15 };

int32_t FontSumExpected(int which) { return which == 0 ? FONT_SUM_EXPECTED_FIRST : FONT_SUM_EXPECTED_HUD; }

void FontSystemStop(void) {
    FontFree(FontFirst);
    FontFree(FontHud);
    FontFirst = FontHud = nullptr;
}

// Loads one font and runs its check; a mismatch of the first font ends the run unless the
// developer key allows it.
static TfdFont *FontLoadChecked(const char *name, int32_t firstId, int which) {
    const char *path = MakeDataPath("simdata\\", name);
    int32_t sum = 0;
    TfdFont *font = FontLoadTfd(path, firstId, &sum);
    FontDataSums[which * 2] = (uint32_t)sum;
    if (sum != 0 && sum != FontSumExpected(which)) {
        DebugTrapAlways();
        if (which == 0 && !g_simConfig.allowBadChecksumsFont) SimExitCode = -8;
    }
    if (!font) {
        SimLog(LOG_ERROR, "ERROR: Missing font data: %s\n", path);
        SimExitCode = -1;
    }
    return font;
}

void FontSystemStart(void) {
    // A driver switch starts the fonts again: the old ones go first.
    FontSystemStop();
    FontStateReset();
    FontCharTablesInit();
    FontSavedStateReset();
    FontFirst = FontLoadChecked(g_simConfig.fontFile[0] ? g_simConfig.fontFile : "ARIALC26.TFD", FONT_FIRST_SHEET_ID, 0);
    FontHud = FontLoadChecked("HUDFONT1.TFD", FONT_HUD_SHEET_ID, 1);
}

void CreateAllTextureObjLists(void) { FontSystemStart(); }
