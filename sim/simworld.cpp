// The simulation's table of world queries, filled with the world's functions.
#include "sim/simworld.h"

#include "render/rays.h"
#include "world/airports.h"
#include "world/streaming.h"
#include "world/world.h"

const SimWorldOps SimWorldOpsOfWorld = {SIM_WORLD_OPS(SIM_OPS_FILL)};
SimWorldOps g_simWorldOps = {SIM_WORLD_OPS(SIM_OPS_FILL)};

int SimWorldOpsInstall(const SimWorldOps *ops)
{
    return SimOpsInstall(g_simWorldOps, ops, SimWorldOpsOfWorld);
}
