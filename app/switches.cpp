// Command-line switch parser: the sixteen switch letters (B D E G J L M P Q R S T V W X Z) and
// their option characters. Each switch sets configuration variables or switch flags in
// core/; the log configuration reads the D flags afterwards. Option characters are taken
// only while the argument lasts, so a short argument never reads past its end.
#include "app/switches.h"

#include <string>

#include "app/config.h"
#include "core/framestate.h"
#include "core/settingsrec.h"
#include "core/simconfig.h"
#include "world/world.h"

// The character at index i, or 0 beyond the end.
static char SwitchChar(const std::string &s, size_t i) { return i < s.size() ? s[i] : 0; }

static int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

static void SwitchDebug(char c1)
{
    SwitchFlags &f = g_switchFlags;
    switch (c1) {
    case 'D': f.debugDriver = 1; break;
    case 'M': f.debugMemory = 1; break;
    case 'O': f.debugObjects = 1; break;
    case 'R': f.debugReads = 1; break;
    case 'T': f.debugTextures = 1; break;
    case 'S': f.debugSound = 1; break;
    case 'F': f.debugF = 1; break;
    default: break;
    }
}

static void SwitchLowestLevel(char c1)
{
    if (c1 >= '1' && c1 <= '6')
        GeoTexLowestLevel = c1 - '1';
    else if (c1 == 'G')
        g_switchFlags.lodFlagG = 1;
    else
        GeoTexLowestLevel = 0;
}

static void SwitchScenery(char c1)
{
    g_simConfig.simOriginalScnStates = c1 == 'P' ? 2 : 1;
    if (c1 == 'S')
        g_switchFlags.sceneryNoSave = 1;
}

static void SwitchTextures(const std::string &s)
{
    char c1 = SwitchChar(s, 1);
    if (c1 == 'E') {
        GeoTexExtentPreset((unsigned char)SwitchChar(s, 2));
    } else if (c1 == 'S') {
        g_switchFlags.texRateLimit = 1;
        if (s.size() > 2)
            TexLoadsPerMinute = (float)ClampInt(ConfigParseInt(s.c_str() + 2), 1, 1000);
    }
}

static void SwitchVideo(const std::string &s)
{
    g_switchFlags.vidResCap = 1;
    g_simConfig.kvD3dDriverId = SwitchChar(s, 1) == '0' ? 0 : 1;
    g_switchFlags.emulationWanted = SwitchChar(s, 2) == 'E' ? 1 : 0;
    if (SwitchChar(s, 3) == 'R')
        g_switchFlags.vidFlagR = 1;
}

static void SwitchWindowed(void)
{
    g_simConfig.fullScreenWanted = 0;
    if (g_settingsRecord.videoResolution > 1)
        g_settingsRecord.videoResolution = 1;
    g_switchFlags.windowedFlag = 1;
}

void ParseSwitchLetter(const char *arg)
{
    if (!arg)
        return;
    std::string s = arg;
    char c1 = SwitchChar(s, 1);
    switch (SwitchChar(s, 0)) {
    case 'B': g_simConfig.simBeepOnLoad = 1; break;
    case 'D': SwitchDebug(c1); break;
    case 'E': {
        int32_t percent = ClampInt(ConfigParseInt(s.c_str() + 1), 0, 100);
        g_simConfig.elevBlend = (float)percent / 100.0f;
        UpdateElevScaleFactor();
        break;
    }
    case 'G': g_simConfig.simNoGeoTexture = 1; break;
    case 'J': g_switchFlags.joystickAllowed = 0; break;
    case 'L': SwitchLowestLevel(c1); break;
    case 'M': g_simConfig.simUseMissionOvr = 1; break;
    case 'P': g_switchFlags.geoCacheLimit4 = 1; break;
    case 'Q': g_switchFlags.noSound = 1; break;
    case 'R': g_simConfig.simCalcLodAlways = 1; break;
    case 'S': SwitchScenery(c1); break;
    case 'T': SwitchTextures(s); break;
    case 'V': SwitchVideo(s); break;
    case 'W': SwitchWindowed(); break;
    case 'X':
        g_simConfig.previousSlew = 1;
        if (c1 == '0')
            g_switchFlags.noEditEnvSave = 1;
        break;
    case 'Z':
        if (c1 == 'W')
            g_switchFlags.wBufferWanted = 1;
        else if (c1 == 'Z')
            g_switchFlags.wBufferWanted = 0;
        break;
    default: break;  // A C F H I K N O U Y, non-letters and the empty argument
    }
}

// In tool mode the switches are not the simulator's.
static void ParseSwitchIgnored(const char *) {}

void ParseSwitch(const char *arg)
{
    if (!arg)
        return;
    // The caller's text is left alone; only the copy's first two characters change case.
    std::string s = arg;
    for (size_t i = 0; i < 2 && i < s.size(); i++)
        if (s[i] >= 'a' && s[i] <= 'z')
            s[i] = (char)(s[i] - 'a' + 'A');
    if (ToolMode)
        ParseSwitchIgnored(s.c_str());
    else
        ParseSwitchLetter(s.c_str());
}
