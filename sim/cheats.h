// The simulation's cheat switches, tested by the damage, weapon, fuel and flight code; the
// settings apply copies them from the settings record.
#pragma once
#include <cstdint>

struct CheatFlags {
    uint8_t invulnerable;
    uint8_t unlimitedAmmo;
    uint8_t unlimitedFuel;
    uint8_t easyHits;
    uint8_t easyLandings;
    uint8_t noCrashes;
    uint8_t noCollisions;
    uint8_t noDamage;
    uint8_t noTurbulence;
};
extern CheatFlags g_cheatFlags;
