// Render-state cache shared by both hardware drivers.
#include "gfx/rstate.h"

// Remembers the value last set for each device setting, so RenderStateChange can report repeats;
// the unknown start value lets the first real setting through.
RenderStateCacheRec RenderStateCache = {RSTATE_UNKNOWN, RSTATE_UNKNOWN, RSTATE_UNKNOWN, RSTATE_UNKNOWN,
                                        RSTATE_UNKNOWN, RSTATE_UNKNOWN, RSTATE_UNKNOWN, RSTATE_UNKNOWN};

void RenderStateCacheReset(void)
{
    RenderStateCache = {RSTATE_UNKNOWN, RSTATE_UNKNOWN, RSTATE_UNKNOWN, RSTATE_UNKNOWN,
                        RSTATE_UNKNOWN, RSTATE_UNKNOWN, RSTATE_UNKNOWN, RSTATE_UNKNOWN};
}

bool RenderStateChange(uint8_t *byte, uint8_t value, int32_t *counter)
{
    if (*byte == value) return false;
    *byte = value;
    // A null counter skips the counting; repeats have already returned uncounted.
    if (counter) ++*counter;
    return true;
}
