// The application's hooks: the tables of calls up that the start-up installs.
#include <gtest/gtest.h>

#include "app/apphooks.h"
#include "app/frame.h"
#include "gfx/gfxhooks.h"
#include "render/lighting.h"
#include "sim/simhooks.h"

TEST(AppHooks, TheSimulationsViewStepIsTheFramesFirstFlightFrame)
{
    AppHooksInstall();
    EXPECT_EQ(g_simHooks.FirstFlightFrame, FirstFlightFrame);
    EXPECT_EQ(g_gfxHooks.AmbientFromTimeOfDay, AmbientFromTimeOfDay);
    SimHooksInstall(nullptr);
    GfxHooksInstall(nullptr);
    EXPECT_EQ(g_simHooks.FirstFlightFrame, nullptr);
}
