// The table of the other modules' steps that the world step and the object loop run, filled
// with the owners' functions.
#include "sim/loopops.h"

#include "cockpit/statusline.h"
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

const SimLoopOps SimLoopOpsOfOwners = {SIM_LOOP_OPS(SIM_OPS_FILL)};
SimLoopOps g_simLoopOps = {SIM_LOOP_OPS(SIM_OPS_FILL)};

int SimLoopOpsInstall(const SimLoopOps *ops)
{
    return SimOpsInstall(g_simLoopOps, ops, SimLoopOpsOfOwners);
}
