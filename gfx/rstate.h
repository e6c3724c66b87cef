// Render-state cache shared by both hardware drivers: one byte per setting (0xFF unknown), so
// a setter that finds the wanted value already in force skips the device; and the per-frame
// counters of the state operations. Owns RenderStateCache and RenderStateCounters.
#pragma once
#include <cstdint>

enum : uint8_t { RSTATE_UNKNOWN = 0xFF };

struct RenderStateCacheRec {
    uint8_t depthFuncInverted;  // 0 normal, 1 inverted
    uint8_t depthWrites;        // 0 off, 1 on
    uint8_t depthTest;          // 0 off, 1 on
    uint8_t cull;               // 0 off, 1 on (either winding)
    uint8_t clamp;              // 0 wrap, 1 clamp
    uint8_t fog;                // 0 off, 1 on
    uint8_t filter;             // 0 point, 1 bilinear
    uint8_t colourMask;         // used by the Glide set
};
extern RenderStateCacheRec RenderStateCache;

// One counter per operation that changed the device; zeroed at every frame start.
struct RenderStateCountersRec {
    int32_t depthFunc, depthWrites, depthTest, cull, clamp, fog, filter, colourMask;
};
extern RenderStateCountersRec RenderStateCounters;

// Every byte back to unknown (load state).
void RenderStateCacheReset(void);
// Frame start: all counters 0.
void RenderStateCountersClear(void);
// The cached step: false when `*byte` already holds `value`; otherwise stores it, counts
// and answers true (the caller then sets the device).
bool RenderStateChange(uint8_t *byte, uint8_t value, int32_t *counter);
