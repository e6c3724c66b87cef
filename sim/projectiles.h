// Projectile table: the 100 records of gun rounds, flares and chaff, as far as the scene
// reads them, and the band draw the cloud-layer pass calls. The projectile step fills them.
#pragma once
#include <cstdint>

struct MOBJ;
struct DynLight;

enum : int { PROJECTILE_RECORDS = 100 };

enum : uint8_t {
    PROJ_HIT_NO_MARK = 0x80,      // hitKind: the impact leaves no mark
    PROJ_FLAGS0_LIT = 0x80,
    PROJ_FLAGS1_TRACER = 0x04, PROJ_FLAGS1_SMOKE = 0x10, PROJ_FLAGS1_BURST = 0x20,
    PROJ_FLAGS2_BURST_DONE = 0x02, PROJ_FLAGS2_LIGHT_REMOVED = 0x04,
};

struct ProjectileRecord {
    int32_t localX, altitude, localZ;  // inside the 1/16-degree tile below
    int32_t velocity[3];
    int16_t tileX, tileZ;              // zone-fraction position = tile << 22 + local
    uint8_t hitKind;
    uint8_t flags[3];
    DynLight *light;                   // the light the projectile carries, or null
    MOBJ *owner;
    int32_t lifetime;
};
extern ProjectileRecord ProjectileTable[PROJECTILE_RECORDS];

// Draws every active projectile whose altitude a lies in lower <= a < upper; mode 0 first
// switches depth writes off and resets the 2D state bytes; nothing in the map view. Not built
// yet: no projectile is ever active, so nothing is drawn.
void ProjectilesDrawBand(int32_t upper, int32_t lower, int mode);
