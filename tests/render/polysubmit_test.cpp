// Polygon submission through a recording driver: the immediate draw of the projected clip
// result with the raster vertices when the direct vertex flag is clear, polygons with nothing
// left to draw, the full queue, the flush order and the restart of queue 2, and a queued
// polygon that keeps its render state, depth bias and fog whatever the state at the flush.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/framestate.h"
#include "gfx/skyshade.h"
#include "gfx/vertexlists.h"
#include "tests/render/poly_recorder.h"

namespace {

using polyrec::calls;
using polyrec::drawn;
using polyrec::Quad;

class PolySubmit : public ::testing::Test {
protected:
    polyrec::Recorder recorder;
    void SetUp() override { FrameStatCounters[FSTAT_SUBMITTED_POLYGONS] = 0; }
};

TEST_F(PolySubmit, DrawsTheProjectedPolygonAtOnceAndClearsTheTextureNumber) {
    ProjSnapOffset = 786432.0f;
    g_polyDraw.renderMode = 9;
    g_polyDraw.textureLibrary = 1;
    g_polyDraw.textureNumberPlusOne = 5;
    g_polyDraw.drawFlag = 3;
    Quad(100, 100, 200, 150);
    EXPECT_EQ(::PolySubmit(&g_workPoly, 5, 0), 0);
    ASSERT_EQ(drawn.size(), 1u);
    const polyrec::Drawn &d = drawn[0];
    EXPECT_EQ(d.renderMode, 9);
    EXPECT_EQ(d.library, 1);
    EXPECT_EQ(d.texture, 5);
    EXPECT_EQ(d.polygon, &g_workPoly);  // untouched by the clipper
    ASSERT_EQ(d.count, 4u);
    EXPECT_FLOAT_EQ(d.v[0].e[V3D_X], 100.0f + 786432.0f);
    EXPECT_FLOAT_EQ(d.v[2].e[V3D_Y], 150.0f + 786432.0f);
    EXPECT_FLOAT_EQ(d.v[2].e[V3D_Z], 320.0f);
    EXPECT_EQ(g_polyDraw.floatPolygon, nullptr);
    EXPECT_EQ(g_polyDraw.textureNumberPlusOne, 0);
    EXPECT_EQ(g_polyDraw.drawFlag, 0);
    EXPECT_EQ(g_polyQueues.queues[0].count, 0);
    EXPECT_EQ(FrameStatCounters[FSTAT_SUBMITTED_POLYGONS], 1);

    // Cut by the left edge: the clip result is drawn, every vertex inside the view.
    ProjSnapOffset = 0.0f;
    Quad(-300, 100, 200, 150);
    EXPECT_EQ(PolySubmitRecord(0), 0);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].polygon, ClipResult);
    for (const Vertex3d &v : drawn[1].v) EXPECT_GE(v.e[V3D_X], -0.01f);
    EXPECT_EQ(FrameStatCounters[FSTAT_SUBMITTED_POLYGONS], 2);
}

TEST_F(PolySubmit, FillsTheRasterVerticesWhenTheDirectVertexFlagIsClear) {
    RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = 0;
    Quad(100.4f, 100.6f, 200, 150, 640.0f, 0.25f);
    g_workPoly.v[0].e[V3D_RASTER_SHADE] = 7.4f;
    ASSERT_EQ(PolySubmitRecord(0), 0);
    RasterVertexList *list = g_rasterLists.current;
    EXPECT_EQ(g_polyDraw.rasterList, list->v);
    EXPECT_EQ(list->count, 4);
    const RasterVertex &r = list->v[0];
    EXPECT_EQ(r.sx, 100);
    EXPECT_EQ(r.sy, 101);
    EXPECT_EQ(r.z, 640);
    EXPECT_EQ(r.shade, 7);
    EXPECT_EQ(r.alpha, 1 << 21);
    EXPECT_EQ(r.invDepth, 655360000 / 2);  // w = 2
    // The float polygon is drawn all the same.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].v[0].e[V3D_X], 100.4f);
}

TEST_F(PolySubmit, NothingLeftToDrawIsNeitherDrawnNorQueued) {
    struct Case {
        const char *name;
        void (*load)(void);
        bool clipsToTwo;
    };
    const Case cases[] = {
        {"a polygon of two vertices", [] {
             Quad(100, 100, 200, 150);
             g_workPoly.count = 2;
         }, false},
        {"a triangle with an edge on the left plane and its tip beyond it", [] {
             const float pts[3][2] = {{0, 100}, {0, 300}, {-100, 200}};
             polyrec::ScreenPoly(pts, 3);
         }, true},
        {"a rejected polygon", [] { Quad(700, 100, 900, 150); }, false},
    };
    for (const Case &c : cases)
        for (int queueFlag : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (queueFlag ? ", queued" : ", drawn"));
            c.load();
            if (c.clipsToTwo) {
                // The fixture is what it says: the clipper leaves the edge.
                WorkPoly saved = g_workPoly;
                ASSERT_EQ(ClipPolygonF(), CLIP_CLIPPED);
                ASSERT_EQ(ClipResult->count, 2u);
                g_workPoly = saved;
            }
            int before = FrameStatCounters[FSTAT_SUBMITTED_POLYGONS];
            g_polyDraw.textureNumberPlusOne = 12;
            g_polyDraw.drawFlag = 1;
            EXPECT_EQ(::PolySubmit(&g_workPoly, 12, queueFlag), 1);
            EXPECT_TRUE(drawn.empty());
            EXPECT_EQ(g_polyQueues.queues[0].count, 0);
            EXPECT_EQ(g_polyDraw.textureNumberPlusOne, 0);
            EXPECT_EQ(g_polyDraw.drawFlag, 0);
            EXPECT_EQ(FrameStatCounters[FSTAT_SUBMITTED_POLYGONS], before + 1);
        }
}

TEST_F(PolySubmit, AFullQueueDropsThePolygonAndTheSubmissionSaysSo) {
    PolyQueueSelect(1);
    for (int i = 0; i < POLY_QUEUE_CAPACITY; ++i) {
        Quad(100, 100, 200, 150);
        g_polyDraw.textureNumberPlusOne = i + 1;
        ASSERT_EQ(PolySubmitRecord(1), 0) << i;
    }
    PolyQueue &q = g_polyQueues.queues[1];
    ASSERT_EQ(q.count, POLY_QUEUE_CAPACITY);
    PolyQueueEntry last = q.entries[POLY_QUEUE_CAPACITY - 1];
    Quad(300, 300, 400, 350);
    g_polyDraw.textureNumberPlusOne = 999;
    EXPECT_EQ(PolySubmitRecord(1), 1);
    EXPECT_EQ(PolyQueueAdd(ClipResult), 1);
    EXPECT_EQ(q.count, POLY_QUEUE_CAPACITY);
    EXPECT_EQ(std::memcmp(&last, &q.entries[POLY_QUEUE_CAPACITY - 1], sizeof last), 0);
    EXPECT_EQ(g_polyDraw.textureNumberPlusOne, 0);
    EXPECT_EQ(g_polyQueues.queues[0].count, 0);
    EXPECT_EQ(g_polyQueues.queues[2].count, 0);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(PolySubmit, FlushesDrawLastQueuedFirstAndKeepTheEntries) {
    for (int t = 1; t <= 3; ++t) {
        Quad(100, 100, 200, 150);
        g_polyDraw.textureNumberPlusOne = t;
        ASSERT_EQ(PolySubmitRecord(1), 0);
    }
    PolyQueueFlush0();
    PolyQueueFlush0();
    std::vector<int32_t> order;
    for (const polyrec::Drawn &d : drawn) order.push_back(d.texture);
    EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 1, 3, 2, 1}));
    EXPECT_EQ(g_polyQueues.queues[0].count, 3);

    // Selecting a queue that does not exist changes nothing.
    PolyQueueSelect(3);
    PolyQueueSelect(-1);
    EXPECT_EQ(g_polyQueues.selected, 0);
    PolyQueueSelect(2);
    for (int t = 4; t <= 5; ++t) {
        Quad(100, 100, 200, 150);
        g_polyDraw.textureNumberPlusOne = t;
        PolySubmitRecord(1);
    }
    PolyQueueSelect(1);
    PolyQueueRestart2();
    EXPECT_EQ(g_polyQueues.selected, 2);
    EXPECT_EQ(g_polyQueues.queues[2].count, 0);
    Quad(100, 100, 200, 150);
    g_polyDraw.textureNumberPlusOne = 6;
    PolySubmitRecord(1);
    drawn.clear();
    PolyQueueFlush1();
    PolyQueueFlush2();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, 6);

    PolyQueuesReset();
    for (const PolyQueue &q : g_polyQueues.queues) EXPECT_EQ(q.count, 0);
    drawn.clear();
    PolyQueueFlush0();
    EXPECT_TRUE(drawn.empty());
}

TEST_F(PolySubmit, AQueuedPolygonKeepsItsStateWhateverTheStateAtTheFlush) {
    // First: textured with an alpha texture, blended, style 5, under a depth bias of 40.
    g_driverVect.DepthBias(40);
    ScenePolyState.translucentQueue = 1;
    g_polyDraw.renderMode = 11;
    g_polyDraw.textureLibrary = 1;
    g_polyDraw.textureNumberPlusOne = 7;
    g_polyRender.styleByte = 5;
    const float first[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::memcpy(g_polyRender.colour, first, sizeof first);
    Quad(100, 100, 200, 150, 320.0f, 0.75f);
    ASSERT_EQ(PolySubmitRecord(1), 0);
    const WorkPoly queued = *ClipResult;
    // Then: flat translucent, no blend flag, no bias.
    ScenePolyState.translucentQueue = 0;
    g_driverVect.DepthBias(0);
    polyrec::FlatState(8, 0.9f, 0.8f, 0.7f, 0.6f);
    g_polyRender.styleByte = 0;
    Quad(300, 200, 400, 250);
    ASSERT_EQ(PolySubmitRecord(1), 0);

    // Everything else by the time of the flush.
    g_polyDraw.renderMode = 2;
    g_polyDraw.textureLibrary = 3;
    g_polyDraw.textureNumberPlusOne = 9;
    g_polyDraw.flatColour = nullptr;
    g_polyRender.styleByte = 2;
    for (float &c : g_polyRender.colour) c = 1.0f;
    ScenePolyState.translucentQueue = 1;
    g_driverVect.DepthBias(-3);
    for (Vertex3d &v : g_workPoly.v)
        for (float &e : v.e) e = -1.0f;
    g_skyShade.shadeLevel = 5;
    // A direct device write left the depth write state unknown: it counts as on.
    RenderStateCache.depthWrites = RSTATE_UNKNOWN;
    calls.clear();
    PolyQueueFlush0();

    ASSERT_EQ(drawn.size(), 2u);
    const polyrec::Drawn &flat = drawn[0], &tex = drawn[1];
    EXPECT_EQ(flat.renderMode, 3);
    EXPECT_EQ(flat.library, 2);
    EXPECT_EQ(flat.texture, 8);
    EXPECT_EQ(flat.blend, 0);
    EXPECT_EQ(flat.style, 0);
    EXPECT_FLOAT_EQ(flat.colour[0], 0.9f);
    EXPECT_FLOAT_EQ(flat.colour[3], 0.6f);
    EXPECT_EQ(flat.depthBias, -3);  // no bias of its own: the one in force stays
    EXPECT_EQ(flat.depthWrites, 0);

    EXPECT_EQ(tex.renderMode, 11);
    EXPECT_EQ(tex.library, 1);
    EXPECT_EQ(tex.texture, 7);
    EXPECT_EQ(tex.blend, 1);
    EXPECT_EQ(tex.style, 5);
    EXPECT_EQ(tex.depthBias, 40);
    EXPECT_EQ(tex.depthWrites, 0);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(tex.colour[i], first[i]);
    ASSERT_EQ(tex.count, 4u);
    for (uint32_t i = 0; i < 4; ++i)
        for (int e : {V3D_X, V3D_Y, V3D_Z, V3D_W, V3D_U, V3D_V, V3D_R, V3D_G, V3D_B, V3D_SHADE, V3D_FOG})
            EXPECT_EQ(tex.v[i].e[e], queued.v[i].e[e]) << "vertex " << i << " element " << e;
    EXPECT_FLOAT_EQ(tex.v[3].e[V3D_FOG], 0.5f);
    EXPECT_EQ(tex.polygon, &g_workPoly);

    // Depth writes off before the first draw and left off; the bias set and reset around the
    // entry that has one.
    EXPECT_EQ(calls, (std::vector<std::string>{"DepthMaskOff", "poly 8", "DepthBias 40", "poly 7", "DepthBias 0"}));
    EXPECT_EQ(RenderStateCache.depthWrites, 0);
    EXPECT_EQ(ScenePolyState.translucentQueue, 0);
    EXPECT_EQ(g_polyDraw.floatPolygon, nullptr);
    EXPECT_EQ(g_polyDraw.flatColour, g_polyRender.colour);
    EXPECT_EQ(g_skyShade.shadeLevel, 0);
}

}  // namespace
