// Configuration file "ZR4.INI" in the application folder: every key read once at start with
// its default and logged, the derived values set, most keys written back at the end, and the
// crash marker simFailSafe set at start and cleared at an orderly end.
#pragma once
#include <cstddef>
#include <cstdint>

int ConfigRead(void);
int ConfigWrite(void);
int ConfigWriteExitState(void);

// Profile-string access to "ZR4.INI" (the path is rebuilt from the application folder).
void ConfigReadRaw(const char *section, const char *key, const char *def, char *out, size_t size);
void ConfigGetString(const char *section, const char *key, char *field, size_t fieldSize,
                     const char *def, int log);
void ConfigGetIntEx(const char *section, const char *key, int32_t *var, int32_t def, int log);
void ConfigGetInt(const char *section, const char *key, int32_t *var, int32_t def);
void ConfigGetFloatEx(const char *section, const char *key, float *var, float def, int log);
void ConfigGetFloat(const char *section, const char *key, float *var, float def);
void ConfigPutString(const char *section, const char *key, const char *text);
void ConfigPutInt(const char *section, const char *key, int32_t value);

// The decimal readers of the configuration: optional blanks and sign, then leading digits
// (0 when there are none); integers saturate at the 32-bit range.
int32_t ConfigParseInt(const char *text);
float ConfigParseFloat(const char *text);

void JoystickAxisRangesReset(void);
// The video-resolution index, capped by the V switch's cap when that is 0 or more.
int32_t VidResGet(void);
// Limits each of the six volumes to 0..65535.
void VolumesClamp(void);
// The sound level of a volume: 4 - ((volume + 8191) >> 14), the volume clamped first.
int32_t SoundLevelFromVolume(int32_t volume);
// Sets the five geo-texture ring sizes from a preset digit character ('1' for any other).
void GeoTexExtentPreset(int c);
