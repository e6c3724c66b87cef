// Cloud-layer ordered pass: one of four fixed sequences of queue flushes, cloud draws and
// projectile bands, chosen by the eye altitude against the layer's bottom and top.
#include "render/cloudpass.h"

#include "core/viewcore.h"
#include "gfx/drvvect.h"
#include "gfx/scenestate.h"
#include "render/clouds.h"
#include "render/polysubmit.h"
#include "sim/projectiles.h"

CloudLayerSideRec g_cloudLayerSide;

#define CLOUD_PASS_CALL_DEFAULT(name, ret, args) name,
const CloudPassCalls CloudPassCallsDefault = {CLOUD_PASS_CALLS(CLOUD_PASS_CALL_DEFAULT)};
#undef CLOUD_PASS_CALL_DEFAULT
CloudPassCalls g_cloudPassCalls = CloudPassCallsDefault;

void DrawHookNop(void) {}
void CloudLayerQuadHook(void) {}

// The projectiles with lower <= altitude < upper.
static void Band(int32_t upper, int32_t lower)
{
    g_driverVect.CombineReset();
    g_cloudPassCalls.ProjectilesDrawBand(upper, lower, 0);
}

// Queue 0 is drawn first in every sequence. Projectile bands queue their tracers and glows in
// the selected queue, so queue 1 is selected once queue 0 is drawn and queue 2 once queue 1 is:
// each band's output is drawn by the next flush of its sequence, never left in a queue that
// was drawn already.
static void FlushQueue0(void)
{
    PolyQueueFlush0();
    PolyQueueSelect(1);
}
static void FlushQueue1(void)
{
    PolyQueueFlush1();
    PolyQueueSelect(2);
}

void SceneCloudLayeredPass(void)
{
    CloudPassCalls &c = g_cloudPassCalls;
    // 1.
    g_cloudLayerSide.eyeAbove = 0;
    g_sceneDrawBytes.drawDepthWord = 0;
    // 2.
    c.CloudLayerSetup();
    const int32_t t = CloudTop, b = CloudBase, h = g_viewCore.eyeAltitude;
    const int32_t m = (int32_t)(((int64_t)t + b) >> 1);
    auto above = [t] { Band(0x7FFFFFFF, t); };
    auto inside = [t, b] { Band(t, b); };
    auto below = [b] { Band(b, -0x7FFFFFFF); };
    // Queue 2 a second time, with what the band drawn after its restart adds.
    auto flushQueue2Again = [&c](auto band) {
        c.CloudLayerQuadHook();
        PolyQueueRestart2();
        band();
        PolyQueueFlush2();
    };
    // 3.
    g_sceneDrawBytes.polyDrawFlags = 0;
    FlushQueue0();
    // 4.
    if (h > t) {
        g_cloudLayerSide.eyeAbove = 1;
        below();
        FlushQueue1();
        inside();
        PolyQueueFlush2();
        flushQueue2Again(above);
    } else if (h > m) {
        above();
        below();
        c.CloudPuffsDraw();
        FlushQueue1();
        c.CloudDeckDrawPass1();
        PolyQueueFlush2();
        flushQueue2Again(inside);
    } else if (h > b) {
        above();
        below();
        c.CloudDeckDrawPass1();
        FlushQueue1();
        c.CloudPuffsDraw();
        PolyQueueFlush2();
        flushQueue2Again(inside);
    } else {
        above();
        c.CloudDeckDrawPass1();
        FlushQueue1();
        inside();
        c.CloudPuffsDraw();
        PolyQueueFlush2();
        flushQueue2Again(below);
    }
}
