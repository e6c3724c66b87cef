// Configuration file "ZR4.INI": the key table (section, key, type, default, field, write-back),
// the reader that logs every key and sets the derived values, the write-back at shut-down and
// the exit state. The variables themselves live in core/ (SimConfig, SettingsRecord,
// NetGameData) because every subsystem reads them.
#include "app/config.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/joystick.h"
#include "app/settings.h"
#include "cockpit/editor.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/format.h"
#include "core/netgamedata.h"
#include "core/settingsrec.h"
#include "core/simconfig.h"
#include "core/strutil.h"
#include "platform/plfile.h"
#include "shim/win32/win32_profile.h"
#include "world/world.h"

// Keeps one table in which each row ties an INI section and key to the address of a global, with
// its type, default, limits and flags. ConfigRead and ConfigWrite walk the table from top to
// bottom, and ConfigKeyRead and ConfigKeyWrite choose the conversion by the row's type. Row order
// matters: volumes become sound levels after the last sound row, and the font sums are written
// when the first controls row comes up. ConfigDeriveValues then sets what depends on the finished
// fields. ConfigRead must come before ConfigWrite, which compares sound levels with those recorded
// at reading.
static const char kSecDev[] = "Dev";
static const char kSecModes[] = "Sim Modes";
static const char kSecSound[] = "Sim Sound";
static const char kSecCheats[] = "Sim Cheats";
static const char kSecDisplay[] = "Sim Display";
static const char kSecControls[] = "Sim Controls";
static const char kSecRender[] = "Sim Render";
static const char kSecNet[] = "Sim Net";

// The secret's stand-in in the log: the same for every password, so not even its length shows.
static const char kMaskedValue[] = "********";

// ---------------------------------------------------------------------------------------------
// Path and raw access

// Application folder + "ZR4.INI", through the one path resolver.
static std::string ConfigFilePath(void)
{
    char folder[APP_PATH_MAX + 1];
    GetAppPath(folder, sizeof folder);
    // The name is appended without a separator, so the folder has to end in one already.
    std::string name = std::string(folder) + "ZR4.INI";
    char resolved[PL_PATH_MAX];
    // If the resolver reports failure, the joined name is used as it stands, so callers get a path
    // in either case.
    if (PlPathResolve(name.c_str(), resolved, sizeof resolved) != 0)
        return name;
    return resolved;
}

// Fetches the text of one key without interpreting it; a key absent from the file yields def. The
// path is rebuilt on each call, so no state is kept between reads.
void ConfigReadRaw(const char *section, const char *key, const char *def, char *out, size_t size)
{
    std::string path = ConfigFilePath();
    GetPrivateProfileStringA(section, key, def, out, (DWORD)size, path.c_str());
}

// Stores one key at once. A failure is logged and not returned, so a caller such as ConfigWrite
// carries on with the next key. The message names the key and the path but leaves out the text,
// which keeps a password out of the log.
void ConfigPutString(const char *section, const char *key, const char *text)
{
    std::string path = ConfigFilePath();
    if (!WritePrivateProfileStringA(section, key, text, path.c_str()))
        SimLog(LOG_ERROR, "ERROR: Can't write %s to %s\n", key, path.c_str());
}

void ConfigPutInt(const char *section, const char *key, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    ConfigPutString(section, key, text);
}

// Reads an optional sign and the leading digits, then stops: "12abc" gives 12, while "abc" and an
// empty text give 0. Values outside 32 bits are pinned to the nearest limit, so "99999999999"
// gives INT32_MAX.
int32_t ConfigParseInt(const char *text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    bool neg = false;
    // The pointer moves past either sign, but only a minus sets neg.
    if (*p == '-' || *p == '+')
        neg = *p++ == '-';
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        // Accumulation stops once v has passed 2147483648, though the remaining digits are still
        // skipped. The largest value reached is about ten times that, well inside 64 bits, so a
        // very long number cannot overflow. The limit is one above INT32_MAX so that -2147483648
        // can be read exactly.
        if (v <= (int64_t)INT32_MAX + 1)
            v = v * 10 + (*p - '0');
        p++;
    }
    if (neg)
        v = -v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return (int32_t)v;
}

float ConfigParseFloat(const char *text)
{
    // Only a plain decimal number is taken (no "inf", "nan" or hexadecimal forms): the prefix
    // that has that shape is handed to strtod.
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    const char *start = p;
    if (*p == '-' || *p == '+')
        p++;
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." or a lone
    // sign gives 0.
    int digits = 0;
    while (*p >= '0' && *p <= '9')
        p++, digits++;
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9')
            p++, digits++;
    }
    if (digits == 0)
        return 0.0f;
    // An exponent is taken only if at least one digit follows it. In "1.5e" or "1.5e+" p stays on
    // the letter, and the number is read as 1.5.
    if (*p == 'e' || *p == 'E') {
        const char *e = p + 1;
        if (*e == '-' || *e == '+')
            e++;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9')
                e++;
            p = e;
        }
    }
    // The copy ends where the scan ended, so strtod cannot read on into a form refused above: from
    // "0x1F" it receives just "0".
    std::string number(start, (size_t)(p - start));
    double d = strtod(number.c_str(), nullptr);
    // The range is checked while the number is still a double, because converting one beyond
    // FLT_MAX to float is undefined. "1e99" therefore gives 0, not infinity.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        return 0.0f;
    return (float)d;
}

void ConfigGetString(const char *section, const char *key, char *field, size_t fieldSize,
                     const char *def, int log)
{
    // The value passes through a 256-byte buffer and is then cut to the field, so fieldSize must
    // be the real size of the destination.
    char raw[256];
    ConfigReadRaw(section, key, def, raw, sizeof raw);
    StrCopyN(raw, field, (int32_t)fieldSize);
    if (log)
        SimLog(LOG_CONFIG, "Config: %s = %s\n", key, field);
}

// The default is turned into text and takes the same route as a value from the file, so both go
// through ConfigParseInt. There is no range check here; the rows of the key table get theirs in
// ConfigIntKeyRead.
void ConfigGetIntEx(const char *section, const char *key, int32_t *var, int32_t def, int log)
{
    char defText[16], raw[256];
    snprintf(defText, sizeof defText, "%d", def);
    ConfigReadRaw(section, key, defText, raw, sizeof raw);
    *var = ConfigParseInt(raw);
    if (log)
        SimLog(LOG_CONFIG, "Config: %s = %i\n", key, *var);
}

void ConfigGetInt(const char *section, const char *key, int32_t *var, int32_t def)
{
    ConfigGetIntEx(section, key, var, def, 1);
}

void ConfigGetFloatEx(const char *section, const char *key, float *var, float def, int log)
{
    char defText[64], raw[256];
    // A default keeps three decimals on its way through text, which is enough for 1.086 or 0.059;
    // a finer one would be rounded.
    snprintf(defText, sizeof defText, "%.3f", def);
    ConfigReadRaw(section, key, defText, raw, sizeof raw);
    *var = ConfigParseFloat(raw);
    if (log)
        SimLog(LOG_CONFIG, "Config: %s = %f\n", key, *var);
}

void ConfigGetFloat(const char *section, const char *key, float *var, float def)
{
    ConfigGetFloatEx(section, key, var, def, 1);
}

// ---------------------------------------------------------------------------------------------
// Small rules

void JoystickAxisRangesReset(void)
{
    // Only the travel limits are reset. The dead zone and sensitivity stay as they are, which
    // matters because ConfigDeriveValues calls this after both have been read for the stick's X
    // axis.
    for (SettingsAxis &a : g_settingsRecord.axes) {
        a.minimum = -1024;
        a.centre = 0;
        a.maximum = 1024;
    }
}

int32_t VidResGet(void)
{
    int32_t v = g_settingsRecord.videoResolution;
    // A negative cap means no cap. The stored resolution is left alone, so the limit affects what
    // callers see and not the setting itself: a setting of 5 with a cap of 3 returns 3.
    if (g_switchFlags.vidResCap >= 0 && v > g_switchFlags.vidResCap)
        v = g_switchFlags.vidResCap;
    return v;
}

static int32_t VolumeClamp(int32_t v)
{
    // Negative volumes are clamped too, so the level rule never gives more than 4.
    return v < 0 ? 0 : (v > 65535 ? 65535 : v);
}

void VolumesClamp(void)
{
    // Clamps in place to 0..65535, so the table's volume rows need no range of their own.
    for (int32_t &v : g_simConfig.volumes)
        v = VolumeClamp(v);
}

// Levels run opposite to volumes: 0 is the loudest and 4 the quietest. Adding 8191 before the
// shift by 14 rounds to a step of 16384. Volume 0 gives 4, the default 32767 gives 4 - (40958 >>
// 14) = 2, and 65535 gives 4 - (73726 >> 14) = 0.
int32_t SoundLevelFromVolume(int32_t volume) { return 4 - ((VolumeClamp(volume) + 8191) >> 14); }

// Sets the size of each terrain texture ring from a character, not a number: '3' selects row 3,
// {5, 7, 7, 7, 7}, while the integer 3 lies outside '0'..'6' and falls to row 1, {3, 5, 5, 5, 5}.
void GeoTexExtentPreset(int c)
{
    static const int32_t kRows[7][GEO_RING_COUNT] = {
        {3, 3, 3, 3, 3}, {3, 5, 5, 5, 5}, {5, 5, 5, 5, 5}, {5, 7, 7, 7, 7},
        {7, 7, 7, 7, 7}, {7, 9, 9, 9, 9}, {9, 9, 9, 9, 9},
    };
    int row = (c >= '0' && c <= '6') ? c - '0' : 1;
    for (int i = 0; i < GEO_RING_COUNT; i++)
        GeoTexRingSizes[i] = kRows[row][i];
}

// ---------------------------------------------------------------------------------------------
// The key table

enum ConfigKeyType : uint8_t { CK_INT, CK_BYTE, CK_FLOAT, CK_STRING, CK_VOLUME };
// The flags are bits and may be combined; the password row carries both CK_W and CK_SECRET, so it
// is written back and masked in the log.
enum ConfigKeyFlags : uint8_t {
    CK_W = 1,       // written back by ConfigWrite
    CK_NOLOG = 2,   // read without a log line ("Dev")
    CK_SECRET = 4,  // logged with a masked value
};

// One row of the key table. The K-helpers below build the rows and put zero or null in the fields
// that a row's type does not use.
struct ConfigKey {
    // Has to be one of the kSec arrays itself: ConfigRead and ConfigWrite compare this pointer,
    // not the text, to find where a section begins or ends. An equal string literal might not
    // match.
    const char *section;
    const char *key;
    // Decides how var is cast, so it must agree with the field's real type: int32_t for CK_INT and
    // CK_VOLUME, uint8_t for CK_BYTE, float for CK_FLOAT and a char array for CK_STRING.
    uint8_t type;
    uint8_t flags;
    void *var;
    size_t size;          // field size of a string
    int32_t defInt;
    float defFloat;
    const char *defStr;
    void (*after)(void);  // run right after the key is read
    // The values a later step can use (an index, a count, a size, a port, a divisor); any
    // other value is refused for the default. Unchecked keys take the whole 32-bit range.
    int32_t lo, hi;
    bool (*accept)(const char *text);  // a string key's check; null takes any text
};

// The limits span all of int32_t, so the range check in ConfigIntKeyRead never refuses such a key.
static ConfigKey KI(const char *s, const char *k, int32_t *v, int32_t d, uint8_t f = 0,
                    void (*after)(void) = nullptr)
{
    return {s, k, CK_INT, f, v, 0, d, 0.0f, nullptr, after, INT32_MIN, INT32_MAX, nullptr};
}
// An integer key whose value must lie in lo..hi.
static ConfigKey KR(const char *s, const char *k, int32_t *v, int32_t d, int32_t lo, int32_t hi,
                    uint8_t f = 0, void (*after)(void) = nullptr)
{
    return {s, k, CK_INT, f, v, 0, d, 0.0f, nullptr, after, lo, hi, nullptr};
}
// A byte field: only what fits it (or the narrower range given) is taken.
static ConfigKey KB(const char *s, const char *k, uint8_t *v, int32_t d, uint8_t f = 0,
                    int32_t lo = 0, int32_t hi = 255)
{
    return {s, k, CK_BYTE, f, v, 0, d, 0.0f, nullptr, nullptr, lo, hi, nullptr};
}
// The zero limits have no effect here, since the float path does not look at lo and hi. Float rows
// must not carry CK_W either: ConfigKeyWrite has no case for them.
static ConfigKey KF(const char *s, const char *k, float *v, float d, uint8_t f = 0)
{
    return {s, k, CK_FLOAT, f, v, 0, 0, d, nullptr, nullptr, 0, 0, nullptr};
}
// The size must be that of the array v points to, as it bounds both the copy on reading and the
// scan for the terminator on writing.
static ConfigKey KS(const char *s, const char *k, char *v, size_t size, const char *d, uint8_t f = 0,
                    bool (*accept)(const char *) = nullptr)
{
    return {s, k, CK_STRING, f, v, size, 0, 0.0f, d, nullptr, 0, 0, accept};
}
// Volumes are read like integers but have a type of their own for the write-back, which needs the
// matching sound level. The variable must be an element of g_simConfig.volumes, because
// ConfigKeyWrite recovers the index from its address.
static ConfigKey KV(const char *k, int index)
{
    return {kSecSound, k, CK_VOLUME, CK_W, &g_simConfig.volumes[index], 0, 32767, 0.0f, nullptr,
            nullptr, INT32_MIN, INT32_MAX, nullptr};
}

// A file name of the data folder: it is joined to "simdata\", so it may name no other folder.
static bool BareFileName(const char *text)
{
    // An empty name is refused, and so is ".." anywhere in the text, even inside a name such as
    // "a..b".
    if (!text[0] || strstr(text, ".."))
        return false;
    // Both kinds of slash and the colon are refused, so neither a subfolder nor a drive can be
    // given.
    for (const char *p = text; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            return false;
    return true;
}

// Runs after the range check, so the window receives 0 to 4, with 1 standing in for a refused
// value.
static void AfterTerrainExtent(void) { SetRegionWindow(g_simConfig.simTerrainExtent); }
// The key's number is handed over as it is, so every value selects the "any other" row; only
// the TE switch, which passes a character, reaches the others.
static void AfterGeoTextureExtent(void) { GeoTexExtentPreset(g_simConfig.simGeoTextureExtent); }
static void AfterMilitaryPower(void)
{
    // Runs after the value has been logged, so the log shows the number from the file and the
    // field holds the clamped one.
    g_simConfig.militaryPower = ThrottleClampPercentC(g_simConfig.militaryPower);
}

// "Cockpit" as read, and as turned back for the write-back.
static int32_t s_cockpitValue;
// Taunt keys and defaults.
static const char *const kTauntKeys[NET_TAUNT_COUNT] = {
    "netTaunt0", "netTaunt1", "netTaunt2", "netTaunt3", "netTaunt4",
    "netTaunt5", "netTaunt6", "netTaunt7", "netTaunt8", "netTaunt9",
};
// The keys count from 0 and the defaults from 1, so netTaunt0 starts as "Taunt1".
static const char *const kTauntDefaults[NET_TAUNT_COUNT] = {
    "Taunt1", "Taunt2", "Taunt3", "Taunt4", "Taunt5", "Taunt6", "Taunt7", "Taunt8", "Taunt9", "Taunt10",
};
// The position in this list is the index into buttonBindings, so reordering the names would move
// players' saved bindings to other buttons. Entries 11 to 14 are the four hat directions.
static const char *const kButtonKeys[16] = {
    "jstkButton0", "jstkButton1", "jstkButton2", "jstkButton3", "jstkButton4", "jstkButton5",
    "jstkButton6", "jstkButton7", "jstkButton8", "jstkButton9", "jstkButton10", "jstkHat1Up",
    "jstkHat1Right", "jstkHat1Down", "jstkHat1Left", "jstkButton15",
};

// A game has at most this many players, one in each client slot of the network game.
static const int32_t kNetClientSlots = 20;

// The default server address text; the network start resolves it.
static const char kDefaultServerAdr[] = "127.0.0.1";

// Builds the rows in the order in which they are read, logged and written. Keep each section's
// rows together: a sound row placed elsewhere would make the level conversion in ConfigRead run
// more than once, the first time before all volumes are in. Rows hold the addresses of global
// fields, so those records must stay where they are for the whole run.
static std::vector<ConfigKey> BuildKeyTable(void)
{
    SimConfig &c = g_simConfig;
    SettingsRecord &r = g_settingsRecord;
    NetGameData &n = g_netGameData;
    const uint8_t W = CK_W, N = CK_NOLOG;
    std::vector<ConfigKey> t = {
        // "Dev": never logged, never written back
        KI(kSecDev, "simUseGlide", &c.simUseGlide, 0, N),
        KI(kSecDev, "KVAvionics", &c.kvAvionics, 0, N),
        KI(kSecDev, "outputChecksums", &c.outputChecksums, 0, N),
        KI(kSecDev, "allowBadChecksumsFONT", &c.allowBadChecksumsFont, 0, N),
        KI(kSecDev, "keepClientIfNoServer", &c.keepClientIfNoServer, 0, N),
        KF(kSecDev, "menu1Red", &c.menu1Red, 0.3f, N),
        KF(kSecDev, "menu1Grn", &c.menu1Grn, 0.5f, N),
        KF(kSecDev, "menu1Blu", &c.menu1Blu, 0.7f, N),
        KF(kSecDev, "menu1Alp", &c.menu1Alp, 0.9f, N),
        KF(kSecDev, "menu2Red", &c.menu2Red, 0.61f, N),
        KF(kSecDev, "menu2Grn", &c.menu2Grn, 0.59f, N),
        KF(kSecDev, "menu2Blu", &c.menu2Blu, 0.64f, N),
        KF(kSecDev, "menu2Alp", &c.menu2Alp, 0.9f, N),
        KI(kSecDev, "AutoDetCoincVrtPolys", &c.autoDetCoincVrtPolys, 0, N),
        KI(kSecDev, "KVD3dDriverId", &c.kvD3dDriverId, -1, N),
        KI(kSecDev, "BlendGeoTex", &c.blendGeoTex, 0, N),
        KI(kSecDev, "inhibitAirExplosion", &c.inhibitAirExplosion, 0, N),
        KS(kSecDev, "fontFile", c.fontFile, sizeof c.fontFile, "ARIALC26.TFD", N, BareFileName),

        // "Sim Modes"
        KR(kSecModes, "simD3dDriverId", &c.simD3dDriverId, -1, -1, 255),
        KI(kSecModes, "simNoQueryD3d", &c.simNoQueryD3d, 1, W),
        KI(kSecModes, "simBeepOnLoad", &c.simBeepOnLoad, 0, W),
        KI(kSecModes, "simNoGeoTexture", &c.simNoGeoTexture, 0, W),
        KI(kSecModes, "simUseLoaderThread", &c.simUseLoaderThread, 1, W),
        KR(kSecModes, "simLowestGeoTexLod", &c.simLowestGeoTexLod, 2, 0, 6, W),
        KI(kSecModes, "simGeoPreload", &c.simGeoPreload, 0, W),
        KI(kSecModes, "simCalcLodAlways", &c.simCalcLodAlways, 0, W),
        KI(kSecModes, "simUseMissionOvr", &c.simUseMissionOvr, 0, W),
        KI(kSecModes, "simOriginalScnStates", &c.simOriginalScnStates, 0, W),
        KI(kSecModes, "simWindowed", &c.simWindowed, 0, W),
        KI(kSecModes, "simPreviousSlew", &c.simPreviousSlew, 0),
        KR(kSecModes, "simGeoTexThreadPriority", &c.simGeoTexThreadPriority, 3, 0, INT32_MAX, W),
        KR(kSecModes, "simMaxNumThreadCommands", &c.simMaxNumThreadCommands, 80, 1, 1000, W),
        KI(kSecModes, "simLoadNearbyTexImmediately", &c.simLoadNearbyTexImmediately, 0, W),
        KR(kSecModes, "simMaxTexLoadsPerMinute", &c.simMaxTexLoadsPerMinute, 60, 1, 1000, W),
        KR(kSecModes, "simTerrainExtent", &c.simTerrainExtent, 1, 0, 4, W, AfterTerrainExtent),
        KI(kSecModes, "simGeoTextureExtent", &c.simGeoTextureExtent, 3, W, AfterGeoTextureExtent),
        KI(kSecModes, "simDebugOutput", &c.simDebugOutput, 0),
        KI(kSecModes, "netDebugOutput", &c.netDebugOutput, 0),
        KI(kSecModes, "simDevMode", &c.simDevMode, 0),
        KI(kSecModes, "simTestHeapMemory", &c.simTestHeapMemory, 0),
        KI(kSecModes, "simShowLatLon", &c.simShowLatLon, 0, W),
        KI(kSecModes, "simFreezeScenery", &c.simFreezeScenery, 0),
        KI(kSecModes, "UsePalettizedTextures", &c.usePalettizedTextures, 0, W),
        KI(kSecModes, "Turn off obj highlight", &c.turnOffObjHighlight, 0, W),
        KI(kSecModes, "Missile agility", &c.missileAgility, 140),
        KI(kSecModes, "GBU agility", &c.gbuAgility, 64),
        KI(kSecModes, "Map Pause", &c.mapPause, 0, W),

        // "Sim Sound"
        KI(kSecSound, "simSoundMode", &r.soundMode, 1, W),
        KI(kSecSound, "simMusicEnable", &c.simMusicEnable, 1, W),
        KV("simMusicVolume", SOUND_MUSIC),
        KV("simChatterVolume", SOUND_CHATTER),
        KV("simEffectsVolume", SOUND_EFFECTS),
        KV("simWarningsVolume", SOUND_WARNINGS),
        KV("simEngineVolume", SOUND_ENGINE),
        KV("simBettyVoices", SOUND_VOICES),

        // "Sim Cheats"
        KI(kSecCheats, "simInvulnerable", &r.invulnerable, 1, W),
        KI(kSecCheats, "simUnlimAmmo", &r.unlimitedAmmo, 1, W),
        KI(kSecCheats, "simUnlimFuel", &r.unlimitedFuel, 1, W),
        KI(kSecCheats, "simEasyHits", &r.easyHits, 0, W),
        KI(kSecCheats, "simEasyLandings", &r.easyLandings, 0, W),
        KI(kSecCheats, "simNoCrashes", &r.noCrashes, 1, W),
        KI(kSecCheats, "simNoCollision", &r.noCollisions, 0, W),
        KI(kSecCheats, "simNoDamage", &r.noDamage, 1, W),
        KI(kSecCheats, "simNoTurbulance", &r.noTurbulence, 0, W),

        // "Sim Display"
        KR(kSecDisplay, "simHudLevel", &r.hudLevel, 9, 0, 10, W),
        KR(kSecDisplay, "simVidRes", &c.simVidRes, 1, 0, 8, W),
        KR(kSecDisplay, "simSimLtbxMode", &r.panelMode, 0, 0, 2, W),
        KI(kSecDisplay, "simClouds", &r.clouds, 1, W),
        KI(kSecDisplay, "simSunGlare", &r.sunGlare, 1, W),
        KI(kSecDisplay, "simRedOut", &r.redOut, 1, W),
        KI(kSecDisplay, "simBlackOut", &r.blackOut, 1, W),
        KI(kSecDisplay, "simHeadMotion", &r.headMotion, 0, W),
        KI(kSecDisplay, "simVisDistance", &r.visDistance, 0, W),
        KI(kSecDisplay, "simGenDetail", &r.genDetail, 0, W),
        KI(kSecDisplay, "simOnScreenRadar", &r.onScreenRadar, 1, W),
        KI(kSecDisplay, "simAttitudeLadder", &r.attitudeLadder, 1, W),
        KI(kSecDisplay, "simIffMode", &r.iffMode, 0, W),
        KI(kSecDisplay, "simAltimeter", &r.altimeter, 0, W),
        KI(kSecDisplay, "simAutoRange", &r.autoRange, 1, W),
        KI(kSecDisplay, "simHeadGEffects", &r.headGEffects, 0, W),
        KI(kSecDisplay, "simAvionics", &c.simAvionics, 1, W),
        KI(kSecDisplay, "SecondsPerTimestamp", &c.secondsPerTimestamp, 10, W),
        KI(kSecDisplay, "Cockpit", &s_cockpitValue, 1, W),

        // "Sim Controls"
        KI(kSecControls, "joystickEnable", &c.joystickEnable, 1, W),
        KI(kSecControls, "throttleEnable", &c.throttleEnable, 0, W),
        KI(kSecControls, "throttleAxis", &c.throttleAxis, 0, W),
        KI(kSecControls, "rudderEnable", &c.rudderEnable, 1, W),
        KI(kSecControls, "militaryPower", &c.militaryPower, 80, W, AfterMilitaryPower),
        KI(kSecControls, "mouseSensX", &c.mouseSensX, 40, W),
        KI(kSecControls, "mouseSensY", &c.mouseSensY, 25, W),
        KR(kSecControls, "jstkDeadZone", &r.axes[AXIS_STICK_X].deadZone, 80, 0, 1024, W),
        KR(kSecControls, "jstkSensitivity", &r.axes[AXIS_STICK_X].sensitivity, 100, 0, 1000, W),
        KR(kSecControls, "jstkForceLevel", &r.forceLevel, 2, 0, 4, W),
    };
    // Pushed here, straight after the other controls rows, to keep that section in one piece.
    for (int i = 0; i < 16; i++)
        t.push_back(KB(kSecControls, kButtonKeys[i], &r.buttonBindings[i], 0, W));

    const std::vector<ConfigKey> render = {
        KF(kSecRender, "editRed", &c.editRed, 1.0f),
        KF(kSecRender, "editGrn", &c.editGrn, 1.0f),
        KF(kSecRender, "editBlu", &c.editBlu, 1.0f),
        KF(kSecRender, "SkyRed", &c.skyRed, 0.155f),
        KF(kSecRender, "SkyGrn", &c.skyGrn, 0.214f),
        KF(kSecRender, "SkyBlu", &c.skyBlu, 0.64f),
        KF(kSecRender, "FogRed", &c.fogRed, 0.725f),
        KF(kSecRender, "FogGrn", &c.fogGrn, 0.83f),
        KF(kSecRender, "FogBlu", &c.fogBlu, 0.96f),
        KF(kSecRender, "ElevScale", &c.elevScale, 1.086f),
        KF(kSecRender, "mfdRed", &c.mfdRed, 0.0f),
        KF(kSecRender, "mfdGrn", &c.mfdGrn, 0.059f),
        KF(kSecRender, "mfdBlu", &c.mfdBlu, 0.02f),
        KI(kSecRender, "Static Obj Shadows", &c.staticObjShadows, 0, W),
        KI(kSecRender, "Dynamic Obj Shadows", &c.dynamicObjShadows, 0, W),

        // "Sim Net"
        KS(kSecNet, "playerName", n.playerName, sizeof n.playerName, "Host", W),
        KS(kSecNet, "serverName", n.serverName, sizeof n.serverName, "Game1", W),
    };
    t.insert(t.end(), render.begin(), render.end());
    // Each taunt has its own array in the record, so the size is taken per element and not from
    // the whole block.
    for (int i = 0; i < NET_TAUNT_COUNT; i++)
        t.push_back(KS(kSecNet, kTauntKeys[i], n.taunts[i], sizeof n.taunts[i], kTauntDefaults[i], W));
    const std::vector<ConfigKey> net = {
        KS(kSecNet, "Password", n.password, sizeof n.password, "tarnish", W | CK_SECRET),
        KS(kSecNet, "serverAdrStr", c.serverAdrStr, sizeof c.serverAdrStr, kDefaultServerAdr),
        KI(kSecNet, "useGameSpy", &c.useGameSpy, 0, W),
        KI(kSecNet, "netGame", &c.netGame, 0),
        KB(kSecNet, "netNodeType", &n.nodeType, 1, W),
        KB(kSecNet, "Game Access", &n.gameAccess, 2, W),
        KB(kSecNet, "maxPlayers", &n.maxPlayers, 8, W, 1, kNetClientSlots),
        KB(kSecNet, "Team Mode", &n.teamMode, 1, W),
        KB(kSecNet, "End Contidion", &n.endCondition, 2, W),
        KI(kSecNet, "timeLimit", &n.timeLimit, 108000, W),
        KI(kSecNet, "killLimit", &n.killLimit, 40, W),
        KI(kSecNet, "netVehicle", &n.vehicle, 1835012),
        KI(kSecNet, "netFuel", &n.fuel, 23300, W),
        KI(kSecNet, "netGun", &n.gunRounds, 1777, W),
        KI(kSecNet, "netAim120", &n.aim120, 3, W),
        KI(kSecNet, "netAim9", &n.aim9, 3, W),
        KI(kSecNet, "netAim54", &n.aim54, 3, W),
        KI(kSecNet, "netAgm65", &n.agm65, 3, W),
        KI(kSecNet, "netMk82", &n.mk82, 3, W),
        KI(kSecNet, "netMk84", &n.mk84, 3, W),
        KI(kSecNet, "netGbu24", &n.gbu24, 2),
        KI(kSecNet, "netFlare", &n.flares, 33, W),
        KI(kSecNet, "netChaff", &n.chaff, 34, W),
        KI(kSecNet, "Friend Foe", &n.friendFoe, 1, W),
        KI(kSecNet, "resupplyDelay", &n.resupplyDelay, 180, W),
        KI(kSecNet, "Max Deaths", &n.maxDeaths, 2, W),
        KI(kSecNet, "Regenerate Delay", &n.regenerateDelay, -1, W),
        KR(kSecNet, "serverPort", &c.serverPort, 30326, 1, 65535, W),
        KR(kSecNet, "gameSpyPort", &c.gameSpyPort, 30327, 1, 65535, W),
    };
    t.insert(t.end(), net.begin(), net.end());
    return t;
}

static const std::vector<ConfigKey> &KeyTable(void)
{
    // The table is built on the first call and kept until the program ends, so reading and writing
    // walk the same rows and the returned reference stays valid.
    static const std::vector<ConfigKey> table = BuildKeyTable();
    return table;
}

// The refusal of a value a later step could not use: one line with the key, the value as the
// file has it and the default that is kept instead.
static void ConfigRefuse(const ConfigKey &k, const char *raw, const char *why, const char *kept)
{
    SimLog(LOG_ERROR, "ERROR: Config: %s = %s refused (%s); default %s used\n", k.key, raw, why, kept);
}

// Shared by the integer, byte and volume rows. A value outside lo..hi is replaced by the default
// and not moved to the nearest limit: maxPlayers = 30 lies outside 1..20, so it becomes 8.
static void ConfigIntKeyRead(const ConfigKey &k, int log)
{
    char defText[16], raw[256];
    // The default's text does double duty: it is the fallback for a missing key and the value
    // named in the refusal message.
    snprintf(defText, sizeof defText, "%d", k.defInt);
    ConfigReadRaw(k.section, k.key, defText, raw, sizeof raw);
    int32_t v = ConfigParseInt(raw);
    if (v < k.lo || v > k.hi) {
        char why[48];
        // An upper limit of INT32_MAX means there is no real one, so the message gives just the
        // lower limit, as for simGeoTexThreadPriority. Keys without any limits never get this far.
        if (k.hi == INT32_MAX)
            snprintf(why, sizeof why, "at least %d", k.lo);
        else
            snprintf(why, sizeof why, "range %d to %d", k.lo, k.hi);
        ConfigRefuse(k, raw, why, defText);
        v = k.defInt;
    }
    // A byte field must be stored as a single byte, or the write would run over its neighbours.
    // The cast loses nothing, because byte rows have limits and defaults within 0..255.
    if (k.type == CK_BYTE)
        *(uint8_t *)k.var = (uint8_t)v;
    else
        *(int32_t *)k.var = v;
    if (log)
        SimLog(LOG_CONFIG, "Config: %s = %i\n", k.key, v);
}

static void ConfigKeyRead(const ConfigKey &k)
{
    // This silences the ordinary line for a key; a refusal is logged even for a "Dev" key.
    int log = (k.flags & CK_NOLOG) ? 0 : 1;
    switch (k.type) {
    case CK_INT:
    case CK_VOLUME:
    case CK_BYTE:
        ConfigIntKeyRead(k, log);
        break;
    case CK_FLOAT:
        ConfigGetFloatEx(k.section, k.key, (float *)k.var, k.defFloat, log);
        break;
    case CK_STRING:
        // A secret is read with logging off, and the masked line further down takes the place of
        // the usual one.
        ConfigGetString(k.section, k.key, (char *)k.var, k.size, k.defStr,
                        (k.flags & CK_SECRET) ? 0 : log);
        // The check looks at the field after the copy, so it judges the text that will really be
        // used, including any cut to the field's size.
        if (k.accept && !k.accept((const char *)k.var)) {
            // The message has to come before the default is copied, since it prints the refused
            // text from that same field.
            ConfigRefuse(k, (const char *)k.var, "not a file name of the data folder", k.defStr);
            StrCopyN(k.defStr, (char *)k.var, (int32_t)k.size);
        }
        if ((k.flags & CK_SECRET) && log)
            SimLog(LOG_CONFIG, "Config: %s = %s\n", k.key, kMaskedValue);
        break;
    }
    // The follow-up also runs when the default was taken, so whatever depends on the key is set in
    // either case.
    if (k.after)
        k.after();
}

// Writes the current value of one row. The CK_W test is left to ConfigWrite, so a call from
// elsewhere would write a row regardless of that flag.
static void ConfigKeyWrite(const ConfigKey &k)
{
    switch (k.type) {
    case CK_INT:
        ConfigPutInt(k.section, k.key, *(const int32_t *)k.var);
        break;
    case CK_BYTE:
        // Read through a byte pointer; an int32_t read would take in the three bytes that follow
        // the field.
        ConfigPutInt(k.section, k.key, *(const uint8_t *)k.var);
        break;
    case CK_VOLUME: {
        // A level changed in flight becomes its volume again; an unchanged one keeps the
        // volume that was read.
        int index = (int)((const int32_t *)k.var - g_simConfig.volumes);
        // The index comes from the distance between the row's address and the start of the array,
        // and it selects the sound level that belongs to this volume.
        int32_t level = *SettingsSoundLevel(&g_settingsRecord, index);
        // A volume of 40000 is read as level 2 and goes back as 40000 if the level is still 2; a
        // change to level 1 writes 3 << 14 = 49152. Level 0 gives 65536, which the clamp brings
        // down to 65535. The shift is done unsigned because a level above 4 makes the difference
        // negative, and the clamp then turns the result into 0.
        if (level != g_simConfig.soundLevelsRead[index])
            g_simConfig.volumes[index] = VolumeClamp((int32_t)((uint32_t)(4 - level) << 14));
        ConfigPutInt(k.section, k.key, g_simConfig.volumes[index]);
        break;
    }
    case CK_STRING: {
        // The field is written up to its terminator, never past its end.
        const char *field = (const char *)k.var;
        // The length is bounded by the field's size, so a field filled to its last byte without a
        // terminator is still read within its limits.
        ConfigPutString(k.section, k.key, std::string(field, strnlen(field, k.size)).c_str());
        break;
    }
    // Float rows end up here and are not written; none of them carries CK_W.
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Entry points

static void ConfigDeriveValues(void)
{
    // Runs once all rows are read, because several results combine keys from different sections.
    // It overwrites some of the fields just read, so a new derived value belongs here and not in a
    // reader.
    SimConfig &c = g_simConfig;
    // With netGame at 0 the kind is 'N' whatever the node type says; otherwise a nonzero node type
    // gives 'S' and zero gives 'C'.
    if (c.netGame == 0)
        c.netNodeKind = 'N';
    else
        c.netNodeKind = g_netGameData.nodeType ? 'S' : 'C';
    // The axis limits have no keys in the table, so each reading of the configuration puts them
    // back to -1024, 0 and 1024.
    JoystickAxisRangesReset();
    c.joyCustomBindings = g_settingsRecord.buttonBindings[3];
    // The three filters have no keys either and are set to 1 on each reading.
    g_settingsRecord.texFilterA = 1;
    g_settingsRecord.texFilterB = 1;
    g_settingsRecord.texFilterC = 1;
    c.mfdColour = PackRgb565(c.mfdRed, c.mfdGrn, c.mfdBlu);
    // Set to 0 whatever the file holds; the key's value goes no further than its log line.
    // simUseGlide is treated the same way below.
    c.simDevMode = 0;
    // The flag has the opposite sense of the "Cockpit" key: a key of 0 sets it to 1, and any other
    // number sets it to 0.
    c.cockpitFlag = s_cockpitValue == 0 ? 1 : 0;
    c.cockpitHidden = c.cockpitFlag;
    // The key counts from one above the level used here, with 0 held at 0: the default 2 gives
    // level 1, 6 gives 5, and both 0 and 1 give 0.
    GeoTexLowestLevel = c.simLowestGeoTexLod - 1 < 0 ? 0 : c.simLowestGeoTexLod - 1;
    c.fullScreenWanted = c.simWindowed == 0 ? 1 : 0;
    // The setting is stored uncapped; VidResGet applies the command's cap when the value is asked
    // for.
    g_settingsRecord.videoResolution = c.simVidRes;
    TexLoadsPerMinute = (float)c.simMaxTexLoadsPerMinute;
    c.previousSlew = (uint8_t)c.simPreviousSlew;
    const float sky[3] = {c.skyRed, c.skyGrn, c.skyBlu};
    const float fog[3] = {c.fogRed, c.fogGrn, c.fogBlu};
    EditApplyColourA(sky);
    EditApplyColourB(fog);
    // Maps an elevation scale of 1 to 5 onto 0 to 1. The default 1.086 gives 0.086 / 4 = 0.0215;
    // scales below 1 give 0 and scales above 5 give 1.
    float blend = (c.elevScale - 1.0f) / (5.0f - 1.0f);
    c.elevBlend = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
    c.simUseGlide = 0;
    // These two calls come last, when the fields set above have their final values.
    UpdateElevScaleFactor();
    SimSettingsApply();
}

int ConfigRead(void)
{
    // The marker is set before anything is read and cleared by ConfigWriteExitState, so a run that
    // ends without reaching that call leaves 1 in the file.
    ConfigPutInt(kSecModes, "simFailSafe", 1);
    const std::vector<ConfigKey> &table = KeyTable();
    for (size_t i = 0; i < table.size(); i++) {
        ConfigKeyRead(table[i]);
        // True on the last row of the sound section. The test for the end of the table comes
        // first, so table[i + 1] is not touched when there is no next row.
        bool lastSound = table[i].section == kSecSound &&
                         (i + 1 == table.size() || table[i + 1].section != kSecSound);
        if (lastSound) {
            // By now all volumes have been read. They are clamped before the levels are worked
            // out, so the stored volumes and the levels agree.
            VolumesClamp();
            for (int s = 0; s < SOUND_LEVEL_COUNT; s++) {
                int32_t level = SoundLevelFromVolume(g_simConfig.volumes[s]);
                *SettingsSoundLevel(&g_settingsRecord, s) = level;
                // Remembers the level as read. ConfigKeyWrite compares against it to tell a level
                // changed during play from one that only lost precision in the conversion.
                g_simConfig.soundLevelsRead[s] = level;
            }
        }
    }
    // Has to follow the loop, since it relies on every key having its value.
    ConfigDeriveValues();
    return 0;
}

// The developer printout of the font data check: the four computed sums under "Dev".
static void ConfigWriteChecksums(void)
{
    // Each key is worded like a C declaration, so the line in the file looks like source text with
    // the sum as its value. The order must match FontDataSums.
    static const char *const kKeys[4] = {
        "static UDWORD checksumFontDataSTORED_1    ",
        "static UDWORD checksumFontTxtrSTORED_1    ",
        "static UDWORD checksumFontDataSTORED_HUD1 ",
        "static UDWORD checksumFontTxtrSTORED_HUD1 ",
    };
    // The sums are printed as signed numbers, so 4294967295 would appear as -1.
    for (int i = 0; i < 4; i++)
        ConfigPutInt(kSecDev, kKeys[i], (int32_t)FontDataSums[i]);
}

int ConfigWrite(void)
{
    // Turns the flag back into the sense of the "Cockpit" key before the loop reaches that row,
    // which writes s_cockpitValue and not the flag.
    s_cockpitValue = g_simConfig.cockpitFlag == 1 ? 0 : 1;
    g_simConfig.cockpitFlag = (uint8_t)s_cockpitValue;
    // Volumes may have been altered since they were read, so they are brought back into range
    // before their rows are written.
    VolumesClamp();
    bool sumsDone = false;
    for (const ConfigKey &k : KeyTable()) {
        // The sums go out ahead of the first controls row, and sumsDone keeps the later rows of
        // that section from writing them again.
        if (!sumsDone && k.section == kSecControls) {
            if (g_simConfig.outputChecksums)
                ConfigWriteChecksums();
            sumsDone = true;
        }
        if (k.flags & CK_W)
            ConfigKeyWrite(k);
    }
    return 0;
}

// Clears the marker set by ConfigRead and notes the way the run ended: exit mode 4 is stored as 1,
// any other as 0. Neither key is in the table, so ConfigWrite does not touch them.
int ConfigWriteExitState(void)
{
    ConfigPutInt(kSecModes, "simFailSafe", 0);
    ConfigPutInt(kSecModes, "simExitMode", g_runResultBlock.exitMode == 4 ? 1 : 0);
    return 0;
}
