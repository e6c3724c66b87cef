// The polygon clipper as a table of polygons with their result, count and buffer; the
// vertices made on a plane, a vertex on a plane that makes none, a 3D line's repeated end, the
// refused oversize polygon, the elements outside the mask, and the strict point test.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "gfx/rstate.h"
#include "gfx/viewparams.h"
#include "render/clipper.h"
#include "render/projection.h"

namespace {

using P3 = std::array<float, 3>;

// A camera-space vertex of a 640 x 480 view (w = z / 320), its colour red taken from x so that
// interpolation can be checked.
Vertex3d V(const P3 &p)
{
    Vertex3d v = {};
    v.e[V3D_X] = p[0], v.e[V3D_Y] = p[1], v.e[V3D_Z] = p[2], v.e[V3D_W] = p[2] / 320.0f;
    v.e[V3D_R] = p[0] / 1000.0f;
    v.e[V3D_SPEC_R] = 0.5f;
    return v;
}

void Load(const std::vector<P3> &ps)
{
    g_workPoly.count = (uint32_t)ps.size();
    for (size_t i = 0; i < ps.size(); ++i) g_workPoly.v[i] = V(ps[i]);
}

// How far a vertex lies outside the view's planes (0 inside or on them).
float Outside(const Vertex3d &v)
{
    float x = v.e[V3D_X], y = v.e[V3D_Y], w = v.e[V3D_W], o = 0;
    o = std::fmax(o, -320 * w - x);
    o = std::fmax(o, x - 320 * w);
    o = std::fmax(o, -240 * w - y);
    o = std::fmax(o, y - 240 * w);
    return o;
}

class Clipper : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_viewParams.width = 640, g_viewParams.height = 480, g_viewParams.left = g_viewParams.top = 0;
        ViewportSetup();
        ClipInitMasks();
        FrameStatCounters[FSTAT_CLIPPED_POLYGONS] = 0;
        // What the scratch buffer held before: elements the clipper does not interpolate keep it.
        for (Vertex3d &v : g_clipScratch.v)
            for (float &e : v.e) e = 123.0f;
    }
};

TEST_F(Clipper, TableOfPolygons) {
    enum Buffer { WORK, SCRATCH };
    struct Case {
        const char *name;
        std::vector<P3> poly;
        int result;
        uint32_t count;
        Buffer buffer;
        int clippedCount;  // the frame counter afterwards
    } cases[] = {
        {"triangle inside", {{0, 0, 100}, {50, 0, 100}, {0, 50, 100}}, CLIP_UNTOUCHED, 3, WORK, 0},
        {"all left", {{-200, 0, 100}, {-150, 10, 100}, {-300, -10, 100}}, CLIP_REJECTED, 0, WORK, 0},
        {"one vertex right", {{0, 0, 100}, {200, 0, 100}, {0, 50, 100}}, CLIP_CLIPPED, 4, SCRATCH, 1},
        {"across left and low", {{-200, -150, 100}, {50, 0, 100}, {0, 50, 100}}, CLIP_CLIPPED, 5, WORK, 1},
        {"vertex on the right plane, one beyond", {{100, 0, 100}, {200, 50, 100}, {0, 50, 100}}, CLIP_CLIPPED,
         3, SCRATCH, 1},
        {"vertex on the plane, none beyond", {{100, 0, 100}, {0, 50, 100}, {0, -50, 100}}, CLIP_UNTOUCHED, 3,
         WORK, 0},
        {"line crossing the right plane", {{0, 0, 100}, {200, 0, 100}}, CLIP_CLIPPED, 3, SCRATCH, 1},
        {"behind the eye", {{10, 0, -100}, {-10, 0, -100}, {0, 10, -100}}, CLIP_REJECTED, 0, WORK, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameStatCounters[FSTAT_CLIPPED_POLYGONS] = 0;
        Load(c.poly);
        WorkPoly before = g_workPoly;
        EXPECT_EQ(ClipPolygonF(), c.result);
        EXPECT_EQ(FrameStatCounters[FSTAT_CLIPPED_POLYGONS], c.clippedCount);
        if (c.result == CLIP_REJECTED) {
            EXPECT_EQ(g_workPoly.count, 0u);
            continue;
        }
        const WorkPoly *r = ClipResult;
        EXPECT_EQ(r, c.buffer == WORK ? &g_workPoly : &g_clipScratch);
        ASSERT_EQ(r->count, c.count);
        for (uint32_t i = 0; i < r->count; ++i) EXPECT_LE(Outside(r->v[i]), 1e-4f) << "vertex " << i;
        if (c.result == CLIP_UNTOUCHED) {
            for (uint32_t i = 0; i < r->count; ++i)
                for (int e = 0; e < V3D_ELEMENTS; ++e) EXPECT_EQ(r->v[i].e[e], before.v[i].e[e]);
        }
    }
}

TEST_F(Clipper, NewVerticesLieOnThePlaneWithOnlyTheMaskedElementsMade) {
    Load({{0, 0, 100}, {200, 0, 100}, {0, 50, 100}});
    ASSERT_EQ(ClipPolygonF(), CLIP_CLIPPED);
    const WorkPoly &r = *ClipResult;
    ASSERT_EQ(r.count, 4u);
    EXPECT_EQ(r.mask, 0x61DF8u);  // elements 3 to 8, 10 to 12, 17 and 18
    int onPlane = 0;
    for (uint32_t i = 0; i < r.count; ++i) {
        const Vertex3d &v = r.v[i];
        float d = v.e[V3D_X] - 320.0f * v.e[V3D_W];
        if (v.e[V3D_X] == 0.0f) {
            EXPECT_EQ(v.e[V3D_SPEC_R], 0.5f);  // copied whole from the source
            continue;
        }
        ++onPlane;
        EXPECT_NEAR(d, 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(v.e[V3D_R], v.e[V3D_X] / 1000.0f);  // interpolated
        for (int e : {0, 1, 2, 9, (int)V3D_SPEC_R, (int)V3D_SPEC_G, (int)V3D_SPEC_B, (int)V3D_RASTER_SHADE, 19, 31})
            EXPECT_EQ(v.e[e], 123.0f) << "element " << e;
    }
    EXPECT_EQ(onPlane, 2);
}

TEST_F(Clipper, AVertexOnAPlaneIsNeverDoubled) {
    Load({{100, 0, 100}, {200, 50, 100}, {0, 50, 100}});
    ASSERT_EQ(ClipPolygonF(), CLIP_CLIPPED);
    const WorkPoly &r = *ClipResult;
    ASSERT_EQ(r.count, 3u);
    EXPECT_EQ(r.v[0].e[V3D_X], 100.0f);
    EXPECT_EQ(r.v[0].e[V3D_Y], 0.0f);
    EXPECT_NEAR(r.v[1].e[V3D_X], 100.0f, 1e-3f);  // where the far edge crosses the plane
    EXPECT_NEAR(r.v[1].e[V3D_Y], 50.0f, 1e-3f);
    EXPECT_EQ(r.v[2].e[V3D_X], 0.0f);
}

TEST_F(Clipper, ALineCrossingOnePlaneRepeatsItsNewEnd) {
    Load({{0, 0, 100}, {200, 0, 100}});
    ASSERT_EQ(ClipPolygonF(), CLIP_CLIPPED);
    const WorkPoly &r = *ClipResult;
    ASSERT_EQ(r.count, 3u);
    EXPECT_NEAR(r.v[0].e[V3D_X], 100.0f, 1e-4f);
    EXPECT_EQ(r.v[1].e[V3D_X], 0.0f);
    for (int e = V3D_X; e <= V3D_W; ++e) EXPECT_EQ(r.v[2].e[e], r.v[0].e[e]);
}

TEST_F(Clipper, MoreThanTwentyVerticesAreRefused) {
    std::vector<P3> fan;
    for (int i = 0; i < 21; ++i) {
        float a = 6.2831853f * (float)i / 21.0f;
        fan.push_back({300.0f * std::cos(a), 300.0f * std::sin(a), 100.0f});
    }
    uint32_t errors = DebugInternalErrors();
    Load(fan);
    EXPECT_EQ(ClipPolygonF(), CLIP_REJECTED);
    EXPECT_EQ(g_workPoly.count, 0u);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    // Twenty vertices crossing all four planes fit: the result has 24.
    fan.pop_back();
    for (size_t i = 0; i < fan.size(); ++i) {
        float a = 6.2831853f * ((float)i + 0.5f) / 20.0f;
        fan[i] = {300.0f * std::cos(a), 300.0f * std::sin(a), 100.0f};
    }
    Load(fan);
    EXPECT_EQ(ClipPolygonF(), CLIP_CLIPPED);
    EXPECT_LE(ClipResult->count, (uint32_t)WORK_POLY_VERTICES);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
}

TEST_F(Clipper, APolygonThatIsNotConvexCannotOverrunTheBuffers) {
    // A comb whose 20 teeth reach past the right plane: the cut makes two vertices a tooth.
    std::vector<P3> comb;
    for (int i = 0; i < 10; ++i) {
        float y = -70.0f + 14.0f * (float)i;
        comb.push_back({0, y, 100});
        comb.push_back({200, y + 7.0f, 100});
    }
    uint32_t errors = DebugInternalErrors();
    Load(comb);
    EXPECT_EQ(ClipPolygonF(), CLIP_REJECTED);
    EXPECT_EQ(g_workPoly.count, 0u);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
}

TEST_F(Clipper, PointTestIsStrict) {
    struct Case {
        P3 p;
        int result;
    } cases[] = {
        {{0, 0, 100}, 2},      {{99, 74, 100}, 2},  {{100, 0, 100}, 0}, {{-100, 0, 100}, 0},
        {{0, 75, 100}, 0},     {{0, -75, 100}, 0},  {{0, 0, 0}, 0},     {{0, 0, -100}, 0},
    };
    for (const Case &c : cases) {
        g_workPoly.v[0] = V(c.p);
        EXPECT_EQ(ClipTestPointF(), c.result) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    }
}

}  // namespace
