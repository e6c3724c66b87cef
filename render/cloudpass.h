// Cloud-layer ordered pass: after the opaque scene, draws the three translucent queues, the
// cloud puffs and deck and the projectiles by altitude band in the order the eye's side of the
// cloud layer gives, so that the layer hides what lies beyond it. Owns the eye-above-layer
// flag the scene driver reads in the next frame, and the empty draw hooks.
#pragma once
#include <cstdint>

// Written by the cloud-layer pass: 1 when the eye was above the cloud layer at its last run.
struct CloudLayerSideRec {
    uint8_t eyeAbove;
};
extern CloudLayerSideRec g_cloudLayerSide;

// Once per frame from the world frame, with depth writes off; leaves them off.
void SceneCloudLayeredPass(void);
// Empty hooks: the world frame and the scene driver call the first, the cloud-layer pass the
// second, between the second flush of queue 2 and its restart.
void DrawHookNop(void);
void CloudLayerQuadHook(void);

// The services the pass calls besides the queues and the driver, through one table so that
// its sequences can be watched; every slot holds the service of that name.
#define CLOUD_PASS_CALLS(X) \
    X(CloudLayerSetup, void, (void)) \
    X(CloudPuffsDraw, void, (void)) \
    X(CloudDeckDrawPass1, void, (void)) \
    X(CloudLayerQuadHook, void, (void)) \
    X(ProjectilesDrawBand, void, (int32_t upper, int32_t lower, int mode))
struct CloudPassCalls {
#define CLOUD_PASS_CALL_SLOT(name, ret, args) ret(*name) args;
    CLOUD_PASS_CALLS(CLOUD_PASS_CALL_SLOT)
#undef CLOUD_PASS_CALL_SLOT
};
extern const CloudPassCalls CloudPassCallsDefault;
extern CloudPassCalls g_cloudPassCalls;
