// The 1108-byte player settings record, "ZR4.CFG" byte for byte: sound levels, joystick
// calibration and bindings, cheats and display options. Owns g_settingsRecord, which the
// settings loader fills, the configuration overrides, and the subsystems read.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the record is a little-endian file image");

// One joystick axis: the calibration of the stick, rudder or throttle.
struct SettingsAxis {
    int32_t minimum;      // throttle: the full-power reading
    int32_t centre;
    int32_t maximum;      // throttle: the idle reading
    int32_t deadZone;
    int32_t scaleHigh;
    int32_t scaleLow;
    int32_t sensitivity;
};
static_assert(sizeof(SettingsAxis) == 28);

enum SettingsAxisIndex { AXIS_STICK_X = 0, AXIS_STICK_Y = 1, AXIS_RUDDER = 2, AXIS_THROTTLE = 3 };

// Sound level indices (0 full .. 4 mute) in the order the configuration derives them.
enum SoundLevelIndex {
    SOUND_MUSIC = 0,
    SOUND_CHATTER,
    SOUND_EFFECTS,
    SOUND_WARNINGS,
    SOUND_ENGINE,
    SOUND_VOICES,
    SOUND_LEVEL_COUNT
};

// Bytes not named here are not read by the simulator and are kept as loaded.
struct SettingsRecord {
    int32_t digitalSoundEnable;   // > 0 lets the sound start open the digital driver
    uint8_t reserved4[60];
    int32_t musicLevel;           // 0 full .. 4 mute
    int32_t chatterLevel;
    int32_t effectsLevel;
    int32_t warningsLevel;
    int32_t engineLevel;
    int32_t soundMode;            // non-zero lets the music resume after a pause
    int32_t voicesLevel;
    uint8_t reserved92[52];
    int32_t forceLevel;           // force-feedback level
    uint8_t reserved148[24];
    uint8_t buttonBindings[16];   // jstkButton0..10, hat up/right/down/left, jstkButton15
    SettingsAxis axes[4];         // stick x, stick y, rudder, throttle
    uint8_t reserved300[540];
    int32_t invulnerable;
    int32_t unlimitedAmmo;
    int32_t unlimitedFuel;
    int32_t easyHits;
    int32_t easyLandings;
    int32_t noCrashes;
    uint8_t reserved864[4];
    int32_t noCollisions;
    int32_t noDamage;
    int32_t noTurbulence;
    uint8_t reserved880[24];
    int32_t hudLevel;
    int32_t videoResolution;      // display-mode number
    int32_t panelMode;            // 0..2
    int32_t clouds;
    int32_t sunGlare;
    int32_t redOut;
    int32_t blackOut;
    int32_t headMotion;
    int32_t visDistance;
    int32_t genDetail;
    int32_t onScreenRadar;
    int32_t attitudeLadder;
    int32_t iffMode;
    int32_t altimeter;
    int32_t autoRange;
    int32_t headGEffects;
    uint8_t reserved968[8];
    int32_t use3dAccelerator;     // set by the start-up and every driver switch
    int32_t dataDriveNumber;      // > 0: drive letter 'a' + number - 1
    uint8_t reserved984[88];
    int32_t texFilterA;           // set to 1 by the configuration read
    int32_t texFilterB;
    int32_t texFilterC;
    uint8_t reserved1084[24];
};

static_assert(sizeof(SettingsRecord) == 1108);
// The virtual-cockpit button option: a byte inside the button bindings (non-zero: joystick
// button 2 does not engage the virtual cockpit).
enum : size_t { SETTINGS_VC_BUTTON_OPTION = 0xAF };
static_assert(offsetof(SettingsRecord, digitalSoundEnable) == 0);
static_assert(offsetof(SettingsRecord, musicLevel) == 64);
static_assert(offsetof(SettingsRecord, chatterLevel) == 68);
static_assert(offsetof(SettingsRecord, effectsLevel) == 72);
static_assert(offsetof(SettingsRecord, warningsLevel) == 76);
static_assert(offsetof(SettingsRecord, engineLevel) == 80);
static_assert(offsetof(SettingsRecord, soundMode) == 84);
static_assert(offsetof(SettingsRecord, voicesLevel) == 88);
static_assert(offsetof(SettingsRecord, forceLevel) == 144);
static_assert(offsetof(SettingsRecord, buttonBindings) == 172);
static_assert(offsetof(SettingsRecord, axes) == 188);
static_assert(SETTINGS_VC_BUTTON_OPTION >= offsetof(SettingsRecord, buttonBindings) &&
              SETTINGS_VC_BUTTON_OPTION < offsetof(SettingsRecord, axes));
static_assert(offsetof(SettingsRecord, invulnerable) == 840);
static_assert(offsetof(SettingsRecord, unlimitedAmmo) == 844);
static_assert(offsetof(SettingsRecord, unlimitedFuel) == 848);
static_assert(offsetof(SettingsRecord, easyHits) == 852);
static_assert(offsetof(SettingsRecord, easyLandings) == 856);
static_assert(offsetof(SettingsRecord, noCrashes) == 860);
static_assert(offsetof(SettingsRecord, noCollisions) == 868);
static_assert(offsetof(SettingsRecord, noDamage) == 872);
static_assert(offsetof(SettingsRecord, noTurbulence) == 876);
static_assert(offsetof(SettingsRecord, hudLevel) == 904);
static_assert(offsetof(SettingsRecord, videoResolution) == 908);
static_assert(offsetof(SettingsRecord, panelMode) == 912);
static_assert(offsetof(SettingsRecord, clouds) == 916);
static_assert(offsetof(SettingsRecord, sunGlare) == 920);
static_assert(offsetof(SettingsRecord, redOut) == 924);
static_assert(offsetof(SettingsRecord, blackOut) == 928);
static_assert(offsetof(SettingsRecord, headMotion) == 932);
static_assert(offsetof(SettingsRecord, visDistance) == 936);
static_assert(offsetof(SettingsRecord, genDetail) == 940);
static_assert(offsetof(SettingsRecord, onScreenRadar) == 944);
static_assert(offsetof(SettingsRecord, attitudeLadder) == 948);
static_assert(offsetof(SettingsRecord, iffMode) == 952);
static_assert(offsetof(SettingsRecord, altimeter) == 956);
static_assert(offsetof(SettingsRecord, autoRange) == 960);
static_assert(offsetof(SettingsRecord, headGEffects) == 964);
static_assert(offsetof(SettingsRecord, use3dAccelerator) == 976);
static_assert(offsetof(SettingsRecord, dataDriveNumber) == 980);
static_assert(offsetof(SettingsRecord, texFilterA) == 1072);
static_assert(offsetof(SettingsRecord, texFilterB) == 1076);
static_assert(offsetof(SettingsRecord, texFilterC) == 1080);

extern SettingsRecord g_settingsRecord;

// The record's six sound levels by SoundLevelIndex (they are not contiguous in the file).
int32_t *SettingsSoundLevel(SettingsRecord *rec, int index);

// The default record as a fresh "ZR4.CFG" holds it: all zero with digital sound enabled.
void SettingsRecordDefault(SettingsRecord *rec);
