// The simulation's table of world queries, filled with the world's functions.
#include "sim/simworld.h"

#include "core/debuglog.h"
#include "world/world.h"

#define SIM_WORLD_OP_FILL(name, result, args) name,
const SimWorldOps SimWorldOpsOfWorld = {SIM_WORLD_OPS(SIM_WORLD_OP_FILL)};
SimWorldOps g_simWorldOps = {SIM_WORLD_OPS(SIM_WORLD_OP_FILL)};
#undef SIM_WORLD_OP_FILL

int SimWorldOpsInstall(const SimWorldOps *ops)
{
    if (!ops) ops = &SimWorldOpsOfWorld;
#define SIM_WORLD_OP_CHECK(name, result, args) \
    if (!ops->name) {                          \
        DebugTrap();                           \
        return -1;                             \
    }
    SIM_WORLD_OPS(SIM_WORLD_OP_CHECK)
#undef SIM_WORLD_OP_CHECK
    g_simWorldOps = *ops;
    return 0;
}
