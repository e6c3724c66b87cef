// The configuration variables read from "ZR4.INI" and the command-line switch flags. They
// live here, below every subsystem, because every subsystem reads them; the configuration
// reader and the switch parser in core/app fill them.
#pragma once
#include <cstdint>

struct SimConfig {
    int32_t simDebugOutput;   // 0 turns the log off after start-up
    int32_t netDebugOutput;   // network detail levels 1 to 3
    int32_t simDevMode;       // forced to 0 by the configuration reader
};
extern SimConfig g_simConfig;

// Flags set by the command-line switches.
struct SwitchFlags {
    uint8_t debugMemory;      // DM: log allocations and frees
    uint8_t debugObjects;     // DO
    uint8_t debugTextures;    // DT
    uint8_t debugReads;       // DR
    uint8_t debugDriver;      // DD
    uint8_t joystickAllowed;  // cleared by J
    uint8_t noSound;          // Q
};
extern SwitchFlags g_switchFlags;
