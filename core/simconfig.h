// The configuration variables read from "ZR4.INI", the values derived from them, and the
// command-line switch flags. They live here, below every subsystem, because every subsystem
// reads them; the configuration reader and the switch parser in app/ fill them. Keys that
// are fields of the settings record or the network game block are stored there instead
// (core/settingsrec.h, core/netgamedata.h).
#pragma once
#include <cstdint>

enum { CONFIG_FONTFILE_SIZE = 16, CONFIG_SERVERADR_SIZE = 128, GEO_RING_COUNT = 5 };

struct SimConfig {
    // "Sim Modes" (read by the log configuration, kept first for its readers)
    int32_t simDebugOutput;   // 0 turns the log off after start-up
    int32_t netDebugOutput;   // network detail levels 1 to 3
    int32_t simDevMode;       // forced to 0 by the configuration reader

    // "Dev"
    int32_t simUseGlide;      // forced to 0 after reading
    int32_t kvAvionics;
    int32_t outputChecksums;  // writes the font sums under "Dev" at the write-back
    int32_t allowBadChecksumsFont;
    int32_t keepClientIfNoServer;
    float menu1Red, menu1Grn, menu1Blu, menu1Alp;
    float menu2Red, menu2Grn, menu2Blu, menu2Alp;
    int32_t autoDetCoincVrtPolys;
    int32_t kvD3dDriverId;    // the V switch sets it to 0 or 1
    int32_t blendGeoTex;
    int32_t inhibitAirExplosion;
    char fontFile[CONFIG_FONTFILE_SIZE];

    // "Sim Modes"
    int32_t simD3dDriverId;
    int32_t simNoQueryD3d;
    int32_t simBeepOnLoad;            // switch B
    int32_t simNoGeoTexture;          // switch G
    int32_t simUseLoaderThread;
    int32_t simLowestGeoTexLod;
    int32_t simGeoPreload;
    int32_t simCalcLodAlways;         // switch R
    int32_t simUseMissionOvr;         // switch M
    int32_t simOriginalScnStates;     // switch S
    int32_t simWindowed;
    int32_t simPreviousSlew;
    int32_t simGeoTexThreadPriority;
    int32_t simMaxNumThreadCommands;
    int32_t simLoadNearbyTexImmediately;
    int32_t simMaxTexLoadsPerMinute;
    int32_t simTerrainExtent;
    int32_t simGeoTextureExtent;
    int32_t simTestHeapMemory;
    int32_t simShowLatLon;
    int32_t simFreezeScenery;
    int32_t usePalettizedTextures;
    int32_t turnOffObjHighlight;      // "Turn off obj highlight"
    int32_t missileAgility;           // "Missile agility"
    int32_t gbuAgility;               // "GBU agility"
    int32_t mapPause;                 // "Map Pause"

    // "Sim Sound" (simSoundMode is a settings-record field)
    int32_t simMusicEnable;
    int32_t volumes[6];               // by SoundLevelIndex: music, chatter, effects, warnings, engine, voices
    int32_t soundLevelsRead[6];       // the levels derived at read time, for the write-back

    // "Sim Display" plain variables
    int32_t simVidRes;
    int32_t simAvionics;              // the avionics display library renders only when non-zero
    int32_t secondsPerTimestamp;

    // "Sim Controls" plain variables
    int32_t joystickEnable;
    int32_t throttleEnable;
    int32_t throttleAxis;
    int32_t rudderEnable;
    int32_t militaryPower;            // percent, clamped to 33..100 when read
    int32_t mouseSensX;
    int32_t mouseSensY;

    // "Sim Render"
    float editRed, editGrn, editBlu;
    float skyRed, skyGrn, skyBlu;
    float fogRed, fogGrn, fogBlu;
    float elevScale;
    float mfdRed, mfdGrn, mfdBlu;
    int32_t staticObjShadows;         // "Static Obj Shadows"
    int32_t dynamicObjShadows;        // "Dynamic Obj Shadows"

    // "Sim Net" plain variables (the rest is in the network game block)
    char serverAdrStr[CONFIG_SERVERADR_SIZE];
    int32_t useGameSpy;
    int32_t netGame;
    int32_t serverPort;
    int32_t gameSpyPort;

    // Derived by the configuration read
    char netNodeKind;                 // 'N' no network, 'S' server, 'C' client
    uint8_t joyCustomBindings;        // non-zero: the joystick button bindings are in force
    uint8_t cockpitFlag;              // 1 when "Cockpit" is 0 (turned back for the write-back)
    uint8_t cockpitHidden;            // copy of the cockpit flag for the view code
    uint8_t previousSlew;             // the X switch sets it too
    uint32_t mfdColour;               // RGB 565 of the multi-function displays
    int32_t fullScreenWanted;         // 1 when simWindowed is 0; the W switch clears it
    float elevBlend;                  // 0..1 from ElevScale, or the E switch's percentage / 100
};
extern SimConfig g_simConfig;

// Flags set by the command-line switches; all 0 at start unless noted.
struct SwitchFlags {
    uint8_t debugMemory;      // DM: log allocations and frees
    uint8_t debugObjects;     // DO
    uint8_t debugTextures;    // DT
    uint8_t debugReads;       // DR
    uint8_t debugDriver;      // DD
    uint8_t joystickAllowed;  // cleared by J (1 at start)
    uint8_t noSound;          // Q
    uint8_t debugSound;       // DS: the sound start-up log lines
    uint8_t debugF;           // DF: read by nothing
    uint8_t lodFlagG;         // LG: read by nothing
    uint8_t geoCacheLimit4;   // P: the geo-texture cache uses at most 4
    uint8_t sceneryNoSave;    // SS: region scenery states stay unsaved when a region is freed
    uint8_t texRateLimit;     // TS: texture-load rate limiting on
    uint8_t noEditEnvSave;    // X0: "EDIT.ENV" is not written at shut-down
    uint8_t windowedFlag;     // W: read by nothing
    uint8_t vidFlagR;         // V..R: read by nothing
    uint8_t wBufferWanted;    // ZW 1, ZZ 0: depth w-buffer when the device supports it
    int32_t emulationWanted;  // V.E: the Direct3D device pick takes the emulated device
    int32_t vidResCap;        // V: 1; -1 = no cap (the start value)
};
extern SwitchFlags g_switchFlags;
// The flags as they stand before any switch.
SwitchFlags SwitchFlagsStart(void);
