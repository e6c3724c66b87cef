// Render-state cache shared by the hardware drivers, the depth bias, the W-buffer selection
// and the change counters.
#include "gfx/rstate.h"

RenderStateCache g_renderStateCache = {RSTATE_UNSET, RSTATE_UNSET, RSTATE_UNSET, RSTATE_UNSET,
                                       RSTATE_UNSET, RSTATE_UNSET, RSTATE_UNSET, RSTATE_UNSET};
int32_t currentDepthBias;
uint8_t WBufferActive;
RenderStateCounts g_renderStateCounts;
uint8_t FrameParity;

void RenderStateCountsReset(void) { g_renderStateCounts = RenderStateCounts{}; }
