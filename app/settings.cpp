// Settings record "ZR4.CFG": the exact-size load, the apply to the run-time bytes that the
// simulation, renderer, screen effects and head-up display test, and the reverse collect.
// The record itself lives in core/ (settingsrec.h) because every subsystem reads it.
#include "app/settings.h"

#include <cstring>
#include <string>

#include "app/frame.h"
#include "app/joystick.h"
#include "cockpit/hudopts.h"
#include "core/apppath.h"
#include "core/asmfile.h"
#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/framestate.h"
#include "core/settingsrec.h"
#include "gfx/palette.h"
#include "gfx/renderopts.h"
#include "platform/plcore.h"
#include "sim/cheats.h"
#include "world/world.h"

// Reads the file into `out` when it is exactly the record's size. The read goes to a buffer
// one byte larger than the record, so a longer file shows as too big, and nothing reaches the
// live record unless the size is right: a short or long file cannot half-overwrite it. A file
// that is there but of another size is refused with one line naming it and both sizes; a
// missing one is the normal case of a fresh folder and says nothing.
static bool SettingsFileRead(const char *name, SettingsRecord *out)
{
    uint8_t bytes[sizeof(SettingsRecord) + 1];
    int result = FileReadWhole(name, bytes, (int32_t)sizeof bytes, 0, FRW_UPTO);
    if (result == 1 && g_asmFile.byteCount == sizeof(SettingsRecord)) {
        memcpy(out, bytes, sizeof *out);
        return true;
    }
    if (result != 0) {
        int fd = FileOpenRead(name);
        int32_t length = fd >= 0 ? FileLength(fd) : -1;
        if (fd >= 0) FileClose(fd);
        SimLog(LOG_ERROR, "ERROR: %s is %i bytes, not the %i of a settings record; it is not used\n",
               name, length, (int32_t)sizeof(SettingsRecord));
    }
    return false;
}

int BinaryConfigLoad(void)
{
    char folder[APP_PATH_MAX + 1];
    GetAppPath(folder, sizeof folder);
    std::string name = std::string(folder) + "ZR4.CFG";
    SettingsRecord loaded;
    if (!SettingsFileRead(name.c_str(), &loaded)) {
        JoyCalibReset();
        return 1;
    }
    g_settingsRecord = loaded;
    return 0;
}

// The first character of the program path, with one leading double quote skipped.
static uint8_t ProgramPathFirstChar(void)
{
    if (g_plCore.argCount < 1 || !g_plCore.argVector || !g_plCore.argVector[0])
        return 0;
    const char *p = g_plCore.argVector[0];
    if (*p == '"')
        p++;
    return (uint8_t)*p;
}

void SimSettingsApply(void)
{
    const SettingsRecord &r = g_settingsRecord;
    if (r.dataDriveNumber > 0)
        DataDriveLetter = (uint8_t)((uint32_t)r.dataDriveNumber + 'a' - 1);
    else
        DataDriveLetter = ProgramPathFirstChar();

    ViewPanelMode = (uint8_t)r.panelMode;
    g_renderOptions.clouds = (uint8_t)r.clouds;
    g_screenEffects.blackOut = (uint8_t)r.blackOut;
    g_screenEffects.redOut = (uint8_t)r.redOut;
    g_screenEffects.sunGlare = (uint8_t)r.sunGlare;
    g_renderOptions.headMotion = (uint8_t)r.headMotion;
    g_renderOptions.headGEffects = (uint8_t)r.headGEffects;
    g_renderOptions.virtualCockpitButton =
        r.buttonBindings[SETTINGS_VC_BUTTON_OPTION - offsetof(SettingsRecord, buttonBindings)];
    g_renderOptions.visDistance = (uint8_t)r.visDistance;

    g_cheatFlags.invulnerable = (uint8_t)r.invulnerable;
    g_cheatFlags.unlimitedAmmo = (uint8_t)r.unlimitedAmmo;
    g_cheatFlags.unlimitedFuel = (uint8_t)r.unlimitedFuel;
    g_cheatFlags.easyHits = (uint8_t)r.easyHits;
    g_cheatFlags.easyLandings = (uint8_t)r.easyLandings;
    g_cheatFlags.noCrashes = (uint8_t)r.noCrashes;
    g_cheatFlags.noCollisions = (uint8_t)r.noCollisions;
    g_cheatFlags.noDamage = (uint8_t)r.noDamage;
    g_cheatFlags.noTurbulence = (uint8_t)r.noTurbulence;

    g_hudOptions.level = (uint8_t)r.hudLevel;
    g_hudOptions.levelWork = (uint8_t)r.hudLevel;

    g_hudOptions.onScreenRadar = (uint8_t)r.onScreenRadar;
    g_hudOptions.attitudeLadder = (uint8_t)r.attitudeLadder;
    g_hudOptions.iffMode = (uint8_t)r.iffMode;
    g_hudOptions.altimeter = (uint8_t)r.altimeter;
    g_hudOptions.autoRange = (uint8_t)r.autoRange;
}

void SimSettingsCollect(void)
{
    SettingsRecord &r = g_settingsRecord;
    r.videoResolution = g_displayMode.current;
    r.panelMode = ViewPanelMode;
    r.clouds = g_renderOptions.clouds;
    r.blackOut = g_screenEffects.blackOut;
    r.redOut = g_screenEffects.redOut;
    r.sunGlare = g_screenEffects.sunGlare;
    r.headMotion = g_renderOptions.headMotion;
    r.headGEffects = g_renderOptions.headGEffects;
    r.visDistance = g_renderOptions.visDistance;
    r.genDetail = 0;

    r.invulnerable = g_cheatFlags.invulnerable;
    r.unlimitedAmmo = g_cheatFlags.unlimitedAmmo;
    r.unlimitedFuel = g_cheatFlags.unlimitedFuel;
    r.easyHits = g_cheatFlags.easyHits;
    r.easyLandings = g_cheatFlags.easyLandings;
    r.noCrashes = g_cheatFlags.noCrashes;
    r.noCollisions = g_cheatFlags.noCollisions;
    r.noDamage = g_cheatFlags.noDamage;
    r.noTurbulence = g_cheatFlags.noTurbulence;

    r.hudLevel = g_hudOptions.level;
    r.onScreenRadar = g_hudOptions.onScreenRadar;
    r.attitudeLadder = g_hudOptions.attitudeLadder;
    r.iffMode = g_hudOptions.iffMode;
    r.altimeter = g_hudOptions.altimeter;
    r.autoRange = g_hudOptions.autoRange;
}

void BinaryConfigCapture(void) { SimSettingsCollect(); }
