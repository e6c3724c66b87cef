// The table of the other modules' steps that the world step and the object loop run, filled
// with the owners' functions.
#include "sim/loopops.h"

#include "cockpit/statusline.h"
#include "core/debuglog.h"
#include "mission/endcheck.h"
#include "mission/script.h"
#include "net/netstatus.h"
#include "render/grounddetail.h"
#include "render/worldrender.h"
#include "sim/ainav.h"
#include "sim/controls.h"
#include "sim/eject.h"
#include "sim/guidance.h"
#include "sim/objstep.h"
#include "sim/parts.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/sites.h"
#include "sim/think.h"
#include "sim/weapons.h"

#define SIM_LOOP_OP_FILL(name, result, args) name,
const SimLoopOps SimLoopOpsOfOwners = {SIM_LOOP_OPS(SIM_LOOP_OP_FILL)};
SimLoopOps g_simLoopOps = {SIM_LOOP_OPS(SIM_LOOP_OP_FILL)};
#undef SIM_LOOP_OP_FILL

int SimLoopOpsInstall(const SimLoopOps *ops)
{
    if (!ops) ops = &SimLoopOpsOfOwners;
#define SIM_LOOP_OP_EMPTY(name, result, args) !ops->name ||
    if (SIM_LOOP_OPS(SIM_LOOP_OP_EMPTY) false) {
        DebugTrap();
        return -1;
    }
#undef SIM_LOOP_OP_EMPTY
    g_simLoopOps = *ops;
    return 0;
}
