// The table of the other modules' steps that the per-object step runs, filled with the
// owners' functions.
#include "sim/stepops.h"

#include "cockpit/statusline.h"
#include "net/netreport.h"
#include "render/objinst.h"
#include "sim/aipilot.h"
#include "sim/collresp.h"
#include "sim/collscan.h"
#include "sim/controls.h"
#include "sim/dynamics.h"
#include "sim/events.h"
#include "sim/ground.h"
#include "sim/partanim.h"
#include "sim/parts.h"
#include "sim/stepsvc.h"
#include "sim/throttle.h"
#include "sound/tones.h"
#include "sound/voices.h"

const SimStepOps SimStepOpsOfOwners = {SIM_STEP_OPS(SIM_OPS_FILL)};
SimStepOps g_simStepOps = {SIM_STEP_OPS(SIM_OPS_FILL)};

int SimStepOpsInstall(const SimStepOps *ops)
{
    return SimOpsInstall(g_simStepOps, ops, SimStepOpsOfOwners);
}
