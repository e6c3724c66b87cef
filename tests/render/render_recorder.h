// A recording driver table for the renderer's tests: the depth, fog and texture slots the world
// frame and the scene driver call, every service of their call tables and every renderer hook
// log their calls in order; each service and hook call carries the driver's depth-test,
// depth-write and fog state at that moment ("SkyDraw t0 m1 f0"). A test can attach an action
// to a call by name. Everything is put back when the recorder goes out of scope.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gfx/drvvect.h"
#include "render/renderhooks.h"
#include "render/scene.h"
#include "render/worldrender.h"

namespace rec {

inline std::vector<std::string> events;
inline std::map<std::string, std::function<void()>> actions;
inline int depthTest, depthMask = 1, fog;

inline std::string State() {
    return " t" + std::to_string(depthTest) + " m" + std::to_string(depthMask) + " f" + std::to_string(fog);
}
inline void Slot(const char *name) {
    events.push_back(name);
    auto a = actions.find(name);
    if (a != actions.end()) a->second();
}
inline void Service(const char *name) {
    events.push_back(std::string(name) + State());
    auto a = actions.find(name);
    if (a != actions.end()) a->second();
}

// Service recorders: one per slot of the two call tables, logging the name with the state.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define REC_SERVICE(name, ret, args) \
    inline ret Rec_##name args {     \
        Service(#name);              \
        return ret();                \
    }
WORLD_FRAME_CALLS(REC_SERVICE)
#undef REC_SERVICE
#define REC_SCENE(name, ret, args) \
    inline ret RecScene_##name args { \
        Service(#name);             \
        return ret();               \
    }
SCENE_CALLS(REC_SCENE)
#undef REC_SCENE
#pragma GCC diagnostic pop

inline void HookRec(const char *name) { Service((std::string("hook:") + name).c_str()); }

struct Recorder {
    DriverVect savedDriver = g_driverVect;
    WorldFrameCalls savedFrame = g_worldFrameCalls;
    SceneCalls savedScene = g_sceneCalls;
    RenderHooks savedHooks = g_renderHooks;

    Recorder() {
        events.clear();
        actions.clear();
        depthTest = 0;
        depthMask = 1;
        fog = 0;
        g_driverVect = g_driverNoopSet;
        DriverVect &d = g_driverVect;
        d.TexFrameReset = [] { Slot("TexFrameReset"); };
        d.GammaSet = [](int32_t g) { Slot(("GammaSet " + std::to_string(g)).c_str()); };
        d.DepthTestOn = [] { depthTest = 1; Slot("DepthTestOn"); };
        d.DepthTestOff = [] { depthTest = 0; Slot("DepthTestOff"); };
        d.DepthWriteOnly = [] { depthTest = 0; depthMask = 1; Slot("DepthWriteOnly"); };
        d.DepthMaskOn = [] { depthMask = 1; Slot("DepthMaskOn"); };
        d.DepthMaskOff = [] { depthMask = 0; Slot("DepthMaskOff"); };
        d.FogOn = [] { fog = 1; Slot("FogOn"); };
        d.FogOff = [] { fog = 0; Slot("FogOff"); };
        d.DepthFuncNormal = [] { Slot("DepthFuncNormal"); };
        d.DepthFuncInvert = [] { Slot("DepthFuncInvert"); };
        d.CombineReset = [] { Slot("CombineReset"); };
        d.TintOverlayScene = [] { Slot("TintOverlayScene"); };
        d.BufferClear = [] { Slot("BufferClear"); };
        d.TexFilterModeA = [] { Slot("TexFilterModeA"); };
        d.TexPaletteLoad = [](const uint32_t *) { Slot("TexPaletteLoad"); return 0; };
#define REC_INSTALL(name, ret, args) g_worldFrameCalls.name = Rec_##name;
        WORLD_FRAME_CALLS(REC_INSTALL)
#undef REC_INSTALL
#define REC_INSTALL_SCENE(name, ret, args) g_sceneCalls.name = RecScene_##name;
        SCENE_CALLS(REC_INSTALL_SCENE)
#undef REC_INSTALL_SCENE
        g_renderHooks = {
            [] { HookRec("RendererParamsApply"); }, [] { HookRec("CockpitViewPanUpdate"); },
            [] { HookRec("CockpitPanelStep"); },    [] { HookRec("FramePhaseThirdStep"); },
            [] { HookRec("ViewWindowLetterbox"); }, [] { HookRec("PlayerTagsStep"); },
            [] { HookRec("OnScreenRadarStep"); },
        };
    }
    ~Recorder() {
        g_driverVect = savedDriver;
        g_worldFrameCalls = savedFrame;
        g_sceneCalls = savedScene;
        g_renderHooks = savedHooks;
        actions.clear();
    }
};

// The position of the first event that starts with `prefix` at or after `from`, or -1.
inline int Find(const std::string &prefix, int from = 0) {
    for (int i = from; i < (int)events.size(); i++)
        if (events[i].compare(0, prefix.size(), prefix) == 0) return i;
    return -1;
}
inline int Count(const std::string &prefix) {
    int n = 0;
    for (const std::string &e : events)
        if (e.compare(0, prefix.size(), prefix) == 0) n++;
    return n;
}

}  // namespace rec
