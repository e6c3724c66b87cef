// Polygon submission and the translucent queues: clip, project, then draw or queue; the three
// queues and their flush.
#include "render/polysubmit.h"

#include <cstring>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/vecmath.h"
#include "gfx/d3dscene.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "gfx/scenestate.h"
#include "gfx/skyshade.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "render/clipper.h"
#include "render/polypipe.h"
#include "render/projection.h"

// Takes the working polygon through clipping and projection, then hands it to the driver or copies
// it into the selected queue. A flush goes the other way: it copies each entry back into the
// shared working polygon and the global render state and draws it without clipping or projecting
// again. Both paths write the same globals, so a caller sets its render state before a submit and
// again after a flush. Flushing leaves the queue counts alone; emptying a queue is a separate
// call.
PolyRenderStateRec g_polyRender;
PolyQueueSetRec g_polyQueues;

// The raster vertex of a clipped vertex, for drivers that read integer vertices; run before the
// vertex is projected in place.
static void RasterVertexOf(const Vertex3d &v, RasterVertex *r)
{
    const float *e = v.e;
    double w = e[V3D_W];
    r->sx = FloatToInt((double)e[V3D_X] / w + g_viewParams.screenCentreX);
    r->sy = FloatToInt(-(double)e[V3D_Y] / w + g_viewParams.screenCentreY);
    r->z = FloatToInt(e[V3D_Z]);
    r->shade = FloatToInt(e[V3D_RASTER_SHADE]);
    // Scales the shade by 2 to the 23rd: 0.5 becomes 4,194,304 and 1.0 becomes 8,388,608.
    r->alpha = FloatToInt((double)e[V3D_SHADE] * 8388608.0);
    // Inside the view every vertex has w >= 0; one right at the eye does not fit the word.
    double inv = 655360000.0 / w;
    // The limit is met at w of about 0.305: w = 1 gives 655,360,000, while w = 0.25 would give
    // 2,621,440,000 and takes INT32_MAX, as does the infinity from w = 0.
    r->invDepth = inv < 2147483647.0 ? FloatToInt(inv) : INT32_MAX;
}

int PolySubmitRecord(int queueFlag)
{
    ++FrameStatCounters[FSTAT_SUBMITTED_POLYGONS];
    int result = 1;
    // Fewer than three vertices enclose no area, so such a remainder is dropped and the result
    // stays 1.
    if (ClipPolygonF() != CLIP_REJECTED && ClipResult->count > 2) {
        WorkPoly *r = ClipResult;
        RasterVertexList *list = g_rasterLists.current;
        list->count = (uint16_t)r->count;
        bool direct = RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] != 0;
        for (uint32_t i = 0; i < r->count; ++i) {
            if (!direct) RasterVertexOf(r->v[i], &list->v[i]);
            VertexProject(&r->v[i]);
        }
        result = 0;
        if (queueFlag) {
            result = PolyQueueAdd(r);
        } else {
            if (!direct) g_polyDraw.rasterList = list->v;
            g_polyDraw.floatPolygon = r;
            g_driverVect.DrawPolygon();
            g_polyDraw.floatPolygon = nullptr;
        }
    }
    // Cleared on every path, a rejected polygon included, so the texture number has to be set
    // before each submit. PolyQueueAdd has already copied it by now.
    g_polyDraw.textureNumberPlusOne = 0;
    g_polyDraw.drawFlag = 0;
    return result;
}

int PolySubmit(const WorkPoly *, int32_t, int queueFlag) { return PolySubmitRecord(queueFlag); }

int PolyQueueAdd(const WorkPoly *poly)
{
    PolyQueue &q = g_polyQueues.queues[g_polyQueues.selected];
    if (q.count >= POLY_QUEUE_CAPACITY) return 1;
    if (poly->count > (uint32_t)WORK_POLY_VERTICES) {
        DebugErrorCount();
        return 1;
    }
    PolyQueueEntry &e = q.entries[q.count];
    e.count = (int32_t)poly->count;
    e.blend = ScenePolyState.translucentQueue ? 1 : 0;
    e.textureLibrary = g_polyDraw.textureLibrary;
    e.textureNumber = g_polyDraw.textureNumberPlusOne;
    e.styleByte = g_polyRender.styleByte;
    e.renderMode = g_polyDraw.renderMode;
    e.depthBias = g_d3dScene.currentDepthBias;
    std::memcpy(e.colour, g_polyRender.colour, sizeof e.colour);
    for (uint32_t i = 0; i < poly->count; ++i) {
        const float *s = poly->v[i].e;
        e.v[i] = PolyQueueVertex{s[V3D_X], s[V3D_Y], s[V3D_Z], s[V3D_W], s[V3D_U], s[V3D_V],
                                 s[V3D_R], s[V3D_G], s[V3D_B], s[V3D_SHADE], s[V3D_FOG]};
    }
    q.count++;
    return 0;
}

void PolyQueueSelect(int queue)
{
    if (queue >= 0 && queue < POLY_QUEUES) g_polyQueues.selected = queue;
}

void PolyQueuesReset(void)
{
    // Only the counts drop: the selected queue stays selected and old entries remain until
    // overwritten.
    for (PolyQueue &q : g_polyQueues.queues) q.count = 0;
}

void PolyQueueRestart2(void)
{
    g_polyQueues.selected = 2;
    g_polyQueues.queues[2].count = 0;
}

void PolyQueueFlush(int32_t count, const PolyQueueEntry *entries)
{
    DriverVect &d = g_driverVect;
    PolyDrawState &p = g_polyDraw;
    // Points the driver state at the global colour, so the colour copied in for each entry below
    // is the one read through it. Set even when the queue is empty.
    p.flatColour = g_polyRender.colour;
    if (count <= 0) return;
    g_skyShade.shadeLevel = 0;
    WorkPoly &wp = g_workPoly;
    // With count 3 the order is entries 2, 1, 0, so the texture, style byte, render mode and
    // colour left behind are those of entry 0.
    for (int32_t n = count - 1; n >= 0; --n) {
        const PolyQueueEntry &e = entries[n];
        wp.count = (uint32_t)e.count;
        p.textureLibrary = e.textureLibrary & 0xFFFF;
        p.textureNumberPlusOne = e.textureNumber & 0xFFFF;
        g_polyRender.styleByte = e.styleByte;
        p.renderMode = e.renderMode;
        std::memcpy(g_polyRender.colour, e.colour, sizeof e.colour);
        if (e.depthBias != 0) d.DepthBias(e.depthBias);
        // An unknown state (after a direct device write) may be on.
        if (RenderStateCache.depthWrites != 0) d.DepthMaskOff();
        for (int32_t i = 0; i < e.count; ++i) {
            const PolyQueueVertex &s = e.v[i];
            float *t = wp.v[i].e;
            // These are screen coordinates already; running VertexProject on them would divide by
            // w a second time.
            t[V3D_X] = s.sx, t[V3D_Y] = s.sy, t[V3D_Z] = s.z, t[V3D_W] = s.w;
            t[V3D_U] = s.u, t[V3D_V] = s.v;
            t[V3D_R] = s.r, t[V3D_G] = s.g, t[V3D_B] = s.b;
            t[V3D_SHADE] = s.shade;
            // The fog too, or the face would take the fog of whatever was drawn before it.
            t[V3D_FOG] = s.fog;
        }
        p.floatPolygon = &wp;
        // The entry's own blend flag, also when the flag was left on before the flush.
        ScenePolyState.translucentQueue = e.blend == 1 ? 1 : 0;
        d.DrawPolygon();
        ScenePolyState.translucentQueue = 0;
        p.floatPolygon = nullptr;
        // An entry with bias 0 sets none itself and would otherwise inherit this one.
        if (e.depthBias != 0) d.DepthBias(0);
    }
}

// Without a reset between frames, entries would pile up and be drawn again until the 400 limit
// refuses new ones.
void PolyQueueFlush0(void) { PolyQueueFlush(g_polyQueues.queues[0].count, g_polyQueues.queues[0].entries); }
void PolyQueueFlush1(void) { PolyQueueFlush(g_polyQueues.queues[1].count, g_polyQueues.queues[1].entries); }
void PolyQueueFlush2(void) { PolyQueueFlush(g_polyQueues.queues[2].count, g_polyQueues.queues[2].entries); }
