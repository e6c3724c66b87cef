// The simulation's scaled tables at a unit frame factor and a unit east-west scale, as the
// steering and tasking tests want them, with what they were kept and put back after the test.
#pragma once
#include <cstdint>

#include "app/disptables.h"
#include "core/clockfactor.h"
#include "core/worldpos.h"
#include "sim/simconst.h"
#include "sim/simloop.h"

struct UnitFrameScale {
    FrameScaledTables frame{};
    WorldScaleTables world{};
    EastWestScale eastWest{};
    int32_t factor = 0;
    uint32_t stepCounter = 0;

    void Set()
    {
        frame = g_frameScaledTables;
        world = g_worldScaleTables;
        eastWest = g_eastWestScale;
        factor = FrameFactor16;
        stepCounter = WorldStepCounter;
        FrameFactor16 = 65536;
        g_frameScaledTables.smoothedFactor = 65536;
        SimScaledConstantsInit();
        FrameScaledTablesUpdate();
        DetailTablesScale();
        g_eastWestScale.scale = g_eastWestScale.inverse = 65536;
    }
    void Restore()
    {
        g_frameScaledTables = frame;
        g_worldScaleTables = world;
        g_eastWestScale = eastWest;
        FrameFactor16 = factor;
        WorldStepCounter = stepCounter;
    }
};
