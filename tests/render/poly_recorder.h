// A recording driver for the polygon submission and cloud-layer pass tests: DrawPolygon keeps
// the render state and the vertices it was given (and clears the texture number and option
// byte as the drivers do), DepthBias, DepthMaskOn/Off and CombineReset log their calls and keep
// the state the drivers keep; plus a 640 x 480 view and a screen-rectangle quad in the working
// polygon. Everything is put back when the recorder goes out of scope.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/d3ddrv.h"
#include "gfx/d3dscene.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "gfx/scenestate.h"
#include "gfx/viewparams.h"
#include "render/clipper.h"
#include "render/polypipe.h"
#include "render/polysubmit.h"
#include "render/projection.h"

namespace polyrec {

struct Drawn {
    int32_t renderMode, library, texture;
    uint8_t blend, style;
    int32_t depthBias;
    uint8_t depthWrites;
    float colour[4];
    const void *polygon;
    uint32_t count;
    std::vector<Vertex3d> v;
};
inline std::vector<Drawn> drawn;
// Every recorded call in order: "poly T" (T the texture number), "DepthBias B", "DepthMaskOff",
// "DepthMaskOn", "CombineReset", and whatever a test adds.
inline std::vector<std::string> calls;

inline int RecDrawPolygon(void)
{
    PolyDrawState &p = g_polyDraw;
    Drawn d = {};
    d.renderMode = p.renderMode;
    d.library = p.textureLibrary;
    d.texture = p.textureNumberPlusOne;
    d.blend = ScenePolyState.translucentQueue;
    d.style = g_polyRender.styleByte;
    d.depthBias = g_d3dScene.currentDepthBias;
    d.depthWrites = RenderStateCache.depthWrites;
    if (p.flatColour) std::memcpy(d.colour, p.flatColour, sizeof d.colour);
    d.polygon = p.floatPolygon;
    if (const WorkPoly *w = static_cast<const WorkPoly *>(p.floatPolygon)) {
        d.count = w->count;
        d.v.assign(w->v, w->v + (w->count <= WORK_POLY_VERTICES ? w->count : 0));
    }
    drawn.push_back(d);
    calls.push_back("poly " + std::to_string(d.texture));
    p.textureNumberPlusOne = 0;
    p.drawFlag = 0;
    return 0;
}

struct Recorder {
    DriverVect savedDriver = g_driverVect;
    float savedSnap = ProjSnapOffset;
    uint8_t savedDirect = RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX];

    Recorder()
    {
        drawn.clear();
        calls.clear();
        g_driverVect = g_driverNoopSet;
        DriverVect &d = g_driverVect;
        d.DrawPolygon = RecDrawPolygon;
        d.DepthBias = [](int b) {
            g_d3dScene.currentDepthBias = b;
            calls.push_back("DepthBias " + std::to_string(b));
        };
        d.DepthMaskOff = [] {
            RenderStateCache.depthWrites = 0;
            calls.push_back("DepthMaskOff");
        };
        d.DepthMaskOn = [] {
            RenderStateCache.depthWrites = 1;
            calls.push_back("DepthMaskOn");
        };
        d.CombineReset = [] { calls.push_back("CombineReset"); };
        g_viewParams.width = 640, g_viewParams.height = 480, g_viewParams.left = g_viewParams.top = 0;
        ViewportSetup();
        ClipInitMasks();
        ProjSnapOffset = 0.0f;
        RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = 1;
        g_polyDraw = PolyDrawState{};
        ScenePolyState = ScenePolyStateRec{};
        g_polyRender = PolyRenderStateRec{};
        g_d3dScene.currentDepthBias = 0;
        RenderStateCache.depthWrites = 1;
        PolyQueuesReset();
        PolyQueueSelect(0);
    }
    ~Recorder()
    {
        g_driverVect = savedDriver;
        ProjSnapOffset = savedSnap;
        RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = savedDirect;
        PolyQueuesReset();
        PolyQueueSelect(0);
    }
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
};

// The working polygon with the screen points pts[0 .. n) (pixels) at camera depth z, parallel
// to the screen. Vertex k gets texture coordinates, colour, shade and fog of its own (u = k,
// v = k + 0.5, red 0.1 k, green 0.5, blue 1, shade `shade`, fog 0.2 + 0.1 k).
inline void ScreenPoly(const float (*pts)[2], int n, float z = 320.0f, float shade = 0.5f)
{
    const ViewParams &vp = g_viewParams;
    float w = z * vp.depthConstant;
    g_workPoly.count = (uint32_t)n;
    for (int k = 0; k < n; ++k) {
        Vertex3d &v = g_workPoly.v[k];
        v = Vertex3d{};
        v.e[V3D_X] = (pts[k][0] - (float)vp.screenCentreX) * w;
        v.e[V3D_Y] = ((float)vp.screenCentreY - pts[k][1]) * w;
        v.e[V3D_Z] = z;
        v.e[V3D_W] = w;
        v.e[V3D_U] = (float)k;
        v.e[V3D_V] = (float)k + 0.5f;
        v.e[V3D_R] = 0.1f * (float)k;
        v.e[V3D_G] = 0.5f;
        v.e[V3D_B] = 1.0f;
        v.e[V3D_SHADE] = shade;
        v.e[V3D_FOG] = 0.2f + 0.1f * (float)k;
    }
}
// The screen rectangle x0..x1, y0..y1, corners clockwise from the top left.
inline void Quad(float x0, float y0, float x1, float y1, float z = 320.0f, float shade = 0.5f)
{
    const float pts[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    ScreenPoly(pts, 4, z, shade);
}

// The render state of a translucent flat polygon in a colour.
inline void FlatState(int32_t texture, float r, float g, float b, float a = 0.5f)
{
    g_polyDraw.renderMode = 3;
    g_polyDraw.textureLibrary = 2;
    g_polyDraw.textureNumberPlusOne = texture;
    const float c[4] = {r, g, b, a};
    std::memcpy(g_polyRender.colour, c, sizeof c);
    g_polyDraw.flatColour = g_polyRender.colour;
}

}  // namespace polyrec
