// Ground detail hooks. The accelerator flag is set when the simulation globals are cleared and
// never cleared, so the software-only layer has nothing to do in any of its entries.
#include "render/grounddetail.h"

GroundDetailStateRec g_groundDetail;

void GroundDetailInit(void) {}
void GroundDetailReset(void) {}
void GroundDetailUpdate(void) {}
void GroundDetailDraw(void) {}
