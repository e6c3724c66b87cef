// Transforms and projection: the viewport of a full and a letterbox window, the point
// projection's view test and its eye point, the double twin where single precision rounds,
// the transforms, the snap bias of the in-place projection, and the pipeline's, the 2D layer's
// and the view-space clipper's projections agreeing on one pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/viewcore.h"
#include "gfx/clip.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/project.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "render/projection.h"
#include "render/worldrender.h"

namespace {

struct Window {
    int width, height, left, top;
};

void ViewportFor(const Window &w)
{
    g_viewParams.width = w.width;
    g_viewParams.height = w.height;
    g_viewParams.left = w.left;
    g_viewParams.top = w.top;
    ViewportSetup();
    G2dClipRectFromWindow(w.width, w.height, w.left, w.top);
}

class Projection : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_driverSwitch.currentDriver = DRIVER_D3D;
        ViewportFor({640, 480, 0, 0});
    }
    void TearDown() override
    {
        ProjSnapOffset = 786432.0f;
        g_viewCore.scaleZ = 256;
        g_viewParams.zoomZBase = 256;
    }
};

TEST_F(Projection, ViewportOfTheWindow) {
    struct Case {
        Window w;
        float clip[4], inner[4];
        int cx, cy;
        float bounds[4];
    } cases[] = {
        {{640, 480, 0, 0}, {0, 639, 0, 479}, {1, 638, 1, 478}, 320, 240, {-320, 320, -240, 240}},
        // The letterbox: a band of the panel height above and below.
        {{640, 400, 0, 40}, {0, 639, 40, 439}, {1, 638, 41, 438}, 320, 240, {-320, 320, -200, 200}},
        // Odd sizes halve downwards; the inner right and bottom never go below 0.
        {{801, 601, 0, 0}, {0, 800, 0, 600}, {1, 799, 1, 599}, 400, 300, {-400, 400, -300, 300}},
        {{1, 1, 0, 0}, {0, 0, 0, 0}, {1, 0, 1, 0}, 1, 1, {-1, 1, -1, 1}},
    };
    for (const Case &c : cases) {
        ViewportFor(c.w);
        const ViewParams &p = g_viewParams;
        SCOPED_TRACE(c.w.width);
        EXPECT_EQ(p.clipLeft, c.clip[0]);
        EXPECT_EQ(p.clipRight, c.clip[1]);
        EXPECT_EQ(p.clipTop, c.clip[2]);
        EXPECT_EQ(p.clipBottom, c.clip[3]);
        EXPECT_EQ(p.innerLeft, c.inner[0]);
        EXPECT_EQ(p.innerRight, c.inner[1]);
        EXPECT_EQ(p.innerTop, c.inner[2]);
        EXPECT_EQ(p.innerBottom, c.inner[3]);
        EXPECT_EQ(p.screenCentreX, c.cx);
        EXPECT_EQ(p.screenCentreY, c.cy);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p.projBounds[i], c.bounds[i]);
        EXPECT_FLOAT_EQ(p.depthConstant, 1.0f / c.bounds[1]);
    }
    ViewportFor({640, 480, 0, 0});
    EXPECT_EQ(g_viewParams.depthConstant, 0.003125f);
    // The zoom ratio: reference zoom over the camera's current zoom.
    g_viewParams.zoomZBase = 256;
    g_viewCore.scaleZ = 512;
    ViewportSetup();
    EXPECT_EQ(g_viewParams.zoomRatio, 0.5f);
}

TEST_F(Projection, PointProjection) {
    // w = z / 320 in a 640 x 480 window.
    struct Case {
        float x, y, z;
        int result, sx, sy;
    } cases[] = {
        {4.5f, 0.0f, 1.0f, 1, PROJECT_OFF_VIEW, PROJECT_OFF_VIEW},  // beyond four times the view
        {4.0f, 0.0f, 1.0f, 0, 320 + 1280, 240},                    // on its edge
        {0.0f, -4.5f, 1.0f, 1, PROJECT_OFF_VIEW, PROJECT_OFF_VIEW},
        {100.0f, 50.0f, 320.0f, 0, 420, 190},
        {0.0f, 0.0f, -1.0f, 1, PROJECT_OFF_VIEW, PROJECT_OFF_VIEW},  // behind the eye
        {0.0f, 0.0f, 0.0f, 1, PROJECT_OFF_VIEW, PROJECT_OFF_VIEW},   // at the eye: no direction
    };
    for (const Case &c : cases) {
        float p[4] = {c.x, c.y, c.z, c.z * g_viewParams.depthConstant};
        int32_t out[2] = {-1, -1};
        EXPECT_EQ(ProjectPoint(p, out), c.result) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(out[0], c.sx) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(out[1], c.sy) << c.x << " " << c.y << " " << c.z;
        double pd[4] = {c.x, c.y, c.z, c.z / 320.0};
        int32_t outD[2];
        EXPECT_EQ(ProjectPointD(pd, outD), c.result);
        EXPECT_EQ(outD[0], c.sx);
    }
}

TEST_F(Projection, DoubleTwinKeepsAFarPointThatSinglePrecisionRounds) {
    // x / w = 10.500000001: single precision holds x only to 1,024 and lands half a pixel short.
    double pd[4] = {10500000001.0, 0.0, 320e9, 1e9};
    int32_t outD[2], outF[2];
    ASSERT_EQ(ProjectPointD(pd, outD), 0);
    EXPECT_EQ(outD[0], 331);
    float pf[4] = {(float)pd[0], 0.0f, (float)pd[2], (float)pd[3]};
    ASSERT_EQ(ProjectPoint(pf, outF), 0);
    EXPECT_EQ(outF[0], 330);
}

TEST_F(Projection, TransformsAreRowVectorTimesTheMatrix) {
    Mat4f m = {{1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 99, 99, 99, 99}};
    float v[3] = {1, 10, 100}, out[4];
    VecMulMat3(v, &m, out);
    EXPECT_EQ(out[0], 1 + 40 + 700);
    EXPECT_EQ(out[1], 2 + 50 + 800);
    EXPECT_EQ(out[2], 3 + 60 + 900);
    EXPECT_FLOAT_EQ(out[3], 963.0f / 320.0f);
    double vd[3] = {1, 10, 100}, outD[4];
    VecMulMat3D(vd, &m, outD);
    EXPECT_EQ(outD[2], 963.0);
    EXPECT_DOUBLE_EQ(outD[3], 963.0 * (double)0.003125f);
    // The slot gets x, y, z and w and nothing else.
    Vertex3d &slot = g_workPoly.v[5];
    for (float &e : slot.e) e = -7.0f;
    TransformToVertexSlot(v, &m, 5);
    EXPECT_EQ(slot.e[V3D_X], 741.0f);
    EXPECT_EQ(slot.e[V3D_Z], 963.0f);
    EXPECT_FLOAT_EQ(slot.e[V3D_W], 963.0f / 320.0f);
    EXPECT_EQ(slot.e[V3D_X - 1], -7.0f);
    EXPECT_EQ(slot.e[V3D_U], -7.0f);
}

TEST_F(Projection, InPlaceProjectionCarriesTheSnapBiasUntilTheDirect3DSwitch) {
    auto projected = [](float x, float y, float z) {
        Vertex3d v = {};
        v.e[V3D_X] = x, v.e[V3D_Y] = y, v.e[V3D_Z] = z, v.e[V3D_W] = z / 320.0f;
        VertexProject(&v);
        EXPECT_EQ(v.e[V3D_Z], z);
        return v;
    };
    // As loaded (the Glide driver's convention): 1/16 pixel kept.
    ProjSnapOffset = 786432.0f;
    Vertex3d g = projected(100.0f, 50.0f, 320.0f);
    EXPECT_GT(g.e[V3D_X], 786432.0f);
    EXPECT_EQ(g.e[V3D_X] - 786432.0f, 420.0f);
    EXPECT_EQ(g.e[V3D_Y] - 786432.0f, 190.0f);
    Vertex3d q = projected(1.0f, 0.0f, 320.0f * 16.0f);  // a sixteenth of a pixel right
    EXPECT_EQ(q.e[V3D_X] - 786432.0f, 320.0625f);
    // The Direct3D switch clears it.
    SnapOffsetClear_D3D();
    Vertex3d d = projected(100.0f, 50.0f, 320.0f);
    EXPECT_EQ(d.e[V3D_X], 420.0f);
    EXPECT_EQ(d.e[V3D_Y], 190.0f);
}

int s_polyDraws;

// The pipeline's ProjectPoint, the 2D layer's G2dPointProject and one vertex through the
// view-space clipper put a camera point within a pixel of each other. (The clipper takes
// points from 64 focal lengths on, and the letterbox's view is the flattest.)
TEST_F(Projection, TheThreeProjectionsAgree) {
    g_driverVect.G2dPolyDraw = [] { return ++s_polyDraws, 0; };
    const Window windows[] = {{640, 480, 0, 0}, {640, 400, 0, 40}, {800, 600, 0, 0}, {640, 400, 80, 100}};
    struct Point {
        int x, y, z;
    } points[] = {
        {0, 0, 30000},           {1000, 0, 30000},      {-1000, 500, 30000}, {29000, 17000, 30000},
        {-25000, -14000, 27000}, {12345, -6789, 40000}, {3, 2, 27000},       {-26000, 15000, 28000},
    };
    for (const Window &w : windows) {
        ViewportFor(w);
        for (const Point &pt : points) {
            SCOPED_TRACE(testing::Message() << w.width << "x" << w.height << "+" << w.left << "+" << w.top << " ("
                                            << pt.x << ", " << pt.y << ", " << pt.z << ")");
            float p[4] = {(float)pt.x, (float)pt.y, (float)pt.z, pt.z * g_viewParams.depthConstant};
            int32_t a[2];
            ASSERT_EQ(ProjectPoint(p, a), 0);
            int16_t bx, by;
            ASSERT_EQ(G2dPointProject(pt.x, pt.y, pt.z, &bx, &by), 1);
            RasterVertexList *list = g_rasterLists.current;
            list->v[0] = RasterVertex{};
            list->v[0].x = pt.x, list->v[0].y = pt.y, list->v[0].z = pt.z;
            list->count = 1;
            g_polyClipModes = G2dPolyClipModes{};
            g_polyClipModes.projectOnly = 1;
            ASSERT_EQ(G2dPolyClipDraw(), 1);
            const RasterVertex &c = g_rasterLists.current->v[0];
            EXPECT_LE(std::abs(a[0] - bx), 1);
            EXPECT_LE(std::abs(a[1] - by), 1);
            EXPECT_LE(std::abs(a[0] - c.sx), 1);
            EXPECT_LE(std::abs(a[1] - c.sy), 1);
        }
    }
    EXPECT_EQ(s_polyDraws, 0);
    g_driverVect = DriverVect{};
}

}  // namespace
