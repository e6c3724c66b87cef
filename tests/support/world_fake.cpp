// The fake world's operations: every query finds terrain, flat at the set height; the colour
// test after a query answers water from the set world x on.
#include "tests/support/world_fake.h"

#include "core/worldpos.h"
#include "sim/simworld.h"

static WorldFakeSettings s_settings;
static int32_t s_lastQueryWorldX;
static float s_plane[4];

static int32_t FakeGetGroundHeight(int32_t xOffset, int32_t, uint8_t zoneX, uint8_t,
                                   const float **plane)
{
    s_lastQueryWorldX = ZoneToWorld(xOffset, zoneX);
    // a x + b h + c z + d = 0 with a = c = 0, b = 1: h = -d everywhere.
    s_plane[0] = 0.0f;
    s_plane[1] = 1.0f;
    s_plane[2] = 0.0f;
    s_plane[3] = -(float)s_settings.groundHeight;
    if (plane) *plane = s_plane;
    return s_settings.groundHeight;
}

static int FakeCheckGroundColour(void) { return s_lastQueryWorldX >= s_settings.waterFromWorldX ? 1 : 0; }

static const SimWorldOps kFakeOps = {
    FakeGetGroundHeight,
    FakeCheckGroundColour,
};

void WorldFakeInstall(const WorldFakeSettings &settings)
{
    s_settings = settings;
    s_lastQueryWorldX = INT32_MIN;
    SimWorldOpsInstall(&kFakeOps);
}

void WorldFakeRestore(void) { SimWorldOpsInstall(nullptr); }
