// Ground detail hooks: the four entries of the low-altitude ground detail layer (set-up at
// start-up, reset at mission start, the step of each simulation frame and the draw after the
// world frame's object list) and the active byte the scene clears. The layer belongs to the
// software rasteriser and acts only while the driver's accelerator flag is clear; that flag is
// always set here, so each entry returns at once and the layer is never built or drawn.
#pragma once
#include <cstdint>

struct GroundDetailStateRec {
    uint8_t active;  // cleared by the scene driver in every frame; while 0 the terrain cell
                     // draw takes every cell position from the region being drawn
};
extern GroundDetailStateRec g_groundDetail;
void GroundDetailInit(void);
void GroundDetailReset(void);
// Once per simulation frame while the flight runs.
void GroundDetailUpdate(void);
void GroundDetailDraw(void);
