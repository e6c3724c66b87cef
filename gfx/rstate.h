// Render-state cache shared by the two hardware drivers: one byte per cached setting (on, off
// or -1 not yet set), the last depth bias, the W-buffer selection and the per-frame change
// counters of the cached setters. Owns RenderStateCache and its counters.
#pragma once
#include <cstdint>

enum : int8_t { RSTATE_UNSET = -1 };

struct RenderStateCache {
    int8_t depthFuncInverted;  // 1 inverted compare
    int8_t depthWrites;
    int8_t depthTest;
    int8_t colourKey;
    int8_t cull;               // 1 culling on (either winding)
    int8_t texClamp;           // 1 clamp, 0 wrap
    int8_t fog;
    int8_t texFilter;          // 1 bilinear, 0 point sampled
};
// Every byte -1 at load; never reset, so it carries over between drivers and modes.
extern RenderStateCache g_renderStateCache;

// The last bias handed to DepthBias.
extern int32_t currentDepthBias;
// 1: the depth buffer is a W-buffer. Set only by the Direct3D device query.
extern uint8_t WBufferActive;

// Changes that reached the device this frame, per cached setter (statistics only).
struct RenderStateCounts {
    uint32_t depthTestOn, depthTestOff;
    uint32_t depthMaskOn, depthMaskOff;
    uint32_t depthFuncNormal, depthFuncInvert;
    uint32_t fogOn, fogOff;
    uint32_t cullOn, cullOff;  // both windings count as on
    uint32_t chromaKeyOn, chromaKeyOff;
    uint32_t texFilterBilinear, texFilterPoint;
    uint32_t texClamp, texWrap;
};
extern RenderStateCounts g_renderStateCounts;

// At the frame start.
void RenderStateCountsReset(void);

// Toggled by every buffer swap of either hardware driver (0, 1, 0, ...).
extern uint8_t FrameParity;
