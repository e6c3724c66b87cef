// Render-state cache shared by both hardware drivers: one byte per setting (0xFF unknown), so
// a setter that finds the wanted value already in force skips the device; and the per-frame
// counters of the state operations (among the frame counters). Owns RenderStateCache.
#pragma once
#include <cstdint>

#include "core/framestate.h"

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

// The per-frame counters of the state operations and the polygons, kept among the frame's
// counters (FrameStatCounters, zeroed at every frame start): one per operation that changed
// the device, the polygons the scene's clipper had to cut and the polygons submitted to the
// scene's pipeline.
enum : int {
    FSTAT_POLYGONS = 0, FSTAT_DEPTH_FUNC, FSTAT_DEPTH_WRITES, FSTAT_DEPTH_TEST, FSTAT_CULL,
    FSTAT_CLAMP, FSTAT_FOG, FSTAT_FILTER, FSTAT_COLOUR_MASK, FSTAT_CLIPPED_POLYGONS,
    FSTAT_SUBMITTED_POLYGONS,
};

// Every byte back to unknown (load state).
void RenderStateCacheReset(void);
// The cached step: false when `*byte` already holds `value`; otherwise stores it, counts
// and answers true (the caller then sets the device).
bool RenderStateChange(uint8_t *byte, uint8_t value, int32_t *counter);
