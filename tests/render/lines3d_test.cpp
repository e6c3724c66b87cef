// 3D points and lines through recording driver slots: the bottom pixel row left out and the
// bound restored, the point's raster vertex and colour, a clipped line's ends, colour and
// repeated end, the palette line, and model line lists (ends behind the eye submit nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtext.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "render/clipper.h"
#include "render/lines3d.h"
#include "render/projection.h"

namespace {

struct Calls {
    int pointA = 0, pointB = 0;
    std::vector<std::array<Vertex3d, 2>> lines;
    const Vertex3d *lineStart = nullptr;
    const Vertex3d *pointVertex = nullptr;
};
Calls g_calls;

void WorkVertex(int slot, float x, float y, float z)
{
    Vertex3d &v = g_workPoly.v[slot];
    v = Vertex3d{};
    v.e[V3D_X] = x, v.e[V3D_Y] = y, v.e[V3D_Z] = z, v.e[V3D_W] = z * g_viewParams.depthConstant;
}

class Lines3d : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls = Calls{};
        g_driverVect = DriverVect{};
        g_driverVect.PointDraw3dA = [](const Vertex3d *v) { ++g_calls.pointA, g_calls.pointVertex = v; };
        g_driverVect.PointDraw3dB = [](const Vertex3d *v) { ++g_calls.pointB, g_calls.pointVertex = v; };
        g_driverVect.Line3dDraw = [](const Vertex3d *first) {
            g_calls.lines.push_back({first[0], first[1]});
            g_calls.lineStart = first;
            return 0;
        };
        g_viewParams.width = 640, g_viewParams.height = 480, g_viewParams.left = g_viewParams.top = 0;
        ViewportSetup();
        ClipInitMasks();
        ProjSnapOffset = 0.0f;
        g_rasterLists.current = &g_rasterLists.lists[0];
        g_polyDraw = PolyDrawState{};
    }
    void TearDown() override
    {
        g_driverVect = DriverVect{};
        ProjSnapOffset = 786432.0f;
    }
};

TEST_F(Lines3d, PointsOnTheBottomPixelRowAreNotDrawn) {
    // Screen y = 240 - y / w: row 479 (the bottom one) is y = -239 w, row 478 is y = -238 w.
    struct Case {
        float screenRow;
        bool drawn;
    } cases[] = {{478.0f, true}, {479.0f, false}, {0.5f, true}, {0.0f, false}};
    for (const Case &c : cases) {
        float z = 320.0f, w = z / 320.0f;
        WorkVertex(0, 10.0f, (240.0f - c.screenRow) * w, z);
        int before = g_calls.pointB;
        PointSubmit3dB();
        EXPECT_EQ(g_calls.pointB - before, c.drawn ? 1 : 0) << "row " << c.screenRow;
        EXPECT_EQ(g_viewParams.projBounds[PROJ_LOW], -240.0f);
        before = g_calls.pointA;
        const float colour[4] = {1, 1, 0, 0};
        PointSubmit3d(colour);
        EXPECT_EQ(g_calls.pointA - before, c.drawn ? 1 : 0) << "row " << c.screenRow;
        EXPECT_EQ(g_viewParams.projBounds[PROJ_LOW], -240.0f);
    }
    EXPECT_EQ(g_calls.pointVertex, &g_workPoly.v[0]);
}

TEST_F(Lines3d, PointSubmitFillsRasterVertexZeroAndThePointColour) {
    WorkVertex(0, 100.0f, 50.0f, 320.0f);
    g_workPoly.v[0].e[V3D_SHADE] = 1.0f;
    const float colour[4] = {0.25f, 0.5f, 0.75f, 0.125f};
    PointSubmit3d(colour);
    ASSERT_EQ(g_calls.pointA, 1);
    const RasterVertex &r = g_rasterLists.current->v[0];
    EXPECT_EQ(g_polyDraw.pointVertex, &r);
    EXPECT_EQ(r.sx, 420);
    EXPECT_EQ(r.sy, 190);
    EXPECT_EQ(r.z, 320);
    EXPECT_EQ(r.invDepth, 655360000);
    EXPECT_EQ(r.alpha, 1 << 23);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_polyDraw.pointColour[i], colour[i]);
    // The driver projects the B point itself: it gets the camera point unchanged.
    PointSubmit3dB();
    EXPECT_EQ(g_workPoly.v[0].e[V3D_X], 100.0f);
}

TEST_F(Lines3d, LineCrossingAnEdgeEndsOnItAndCarriesItsColour) {
    const float rgb[3] = {0.1f, 0.2f, 0.3f};
    // From the middle to twice the view's width to the right, at 320 deep: it ends on the right
    // plane, which projects to x = 640.
    WorkVertex(0, 0.0f, 0.0f, 320.0f);
    WorkVertex(1, 640.0f, 0.0f, 320.0f);
    g_workPoly.v[0].e[V3D_SHADE] = 0.7f;
    Line3dSubmit(rgb);
    ASSERT_EQ(g_calls.lines.size(), 1u);
    const auto &l = g_calls.lines[0];
    float xs[2] = {l[0].e[V3D_X], l[1].e[V3D_X]};
    EXPECT_FLOAT_EQ(std::min(xs[0], xs[1]), 320.0f);
    EXPECT_FLOAT_EQ(std::max(xs[0], xs[1]), 640.0f);  // on the right plane: half width from the centre
    for (const Vertex3d &v : l) {
        EXPECT_EQ(v.e[V3D_R], 0.1f);
        EXPECT_EQ(v.e[V3D_G], 0.2f);
        EXPECT_EQ(v.e[V3D_B], 0.3f);
        EXPECT_EQ(v.e[V3D_SHADE], 0.0f);
        EXPECT_EQ(v.e[V3D_Y], 240.0f);
    }
    EXPECT_EQ(g_viewParams.projBounds[PROJ_LOW], -240.0f);
    // The same line from the outside end: the clipped result starts with its new end twice,
    // and the line starts at the second copy.
    g_calls.lines.clear();
    WorkVertex(0, 640.0f, 0.0f, 320.0f);
    WorkVertex(1, 0.0f, 0.0f, 320.0f);
    Line3dSubmit(rgb);
    ASSERT_EQ(g_calls.lines.size(), 1u);
    ASSERT_EQ(ClipResult->count, 3u);
    EXPECT_EQ(g_calls.lineStart, &ClipResult->v[1]);
    EXPECT_FLOAT_EQ(g_calls.lines[0][0].e[V3D_X], 640.0f);
    EXPECT_FLOAT_EQ(g_calls.lines[0][1].e[V3D_X], 320.0f);
    // Outside entirely, behind the eye, or from the eye itself: nothing.
    g_calls.lines.clear();
    WorkVertex(0, 700.0f, 0.0f, 320.0f), WorkVertex(1, 900.0f, 10.0f, 320.0f);
    Line3dSubmit(rgb);
    WorkVertex(0, 1.0f, 0.0f, -320.0f), WorkVertex(1, -1.0f, 0.0f, -10.0f);
    Line3dSubmit(rgb);
    WorkVertex(0, 0.0f, 0.0f, 0.0f), WorkVertex(1, 10.0f, 0.0f, 320.0f);
    Line3dSubmit(rgb);
    EXPECT_TRUE(g_calls.lines.empty());
    EXPECT_EQ(g_viewParams.projBounds[PROJ_LOW], -240.0f);
}

TEST_F(Lines3d, ProjectedLinesCarryTheSnapBias) {
    const float rgb[3] = {1, 1, 1};
    ProjSnapOffset = 786432.0f;
    WorkVertex(0, 0.0f, 0.0f, 320.0f), WorkVertex(1, 100.0f, 50.0f, 320.0f);
    Line3dSubmit(rgb);
    ASSERT_EQ(g_calls.lines.size(), 1u);
    EXPECT_EQ(g_calls.lines[0][0].e[V3D_X], 786432.0f + 320.0f);
    EXPECT_EQ(g_calls.lines[0][1].e[V3D_Y], 786432.0f + 190.0f);
}

TEST_F(Lines3d, PaletteLineTakesTheEntryAndFillsRasterVertices) {
    PalTable[9][0] = 63, PalTable[9][1] = 32, PalTable[9][2] = 0;
    WorkVertex(0, 0.0f, 0.0f, 320.0f);
    WorkVertex(1, 640.0f, -100.0f, 320.0f);
    Line3dSubmitPal(9);
    ASSERT_EQ(g_calls.lines.size(), 1u);
    EXPECT_EQ(G2dTextState.colourIndex, 9);
    for (const Vertex3d &v : g_calls.lines[0]) {
        EXPECT_EQ(v.e[V3D_R], 63.0f / 64.0f);
        EXPECT_EQ(v.e[V3D_G], 0.5f);
        EXPECT_EQ(v.e[V3D_B], 0.0f);
        EXPECT_EQ(v.e[V3D_SHADE], 1.0f);
    }
    // Every clipped end has its raster vertex, the pointer at the first; no bias there.
    const RasterVertex *r = g_rasterLists.current->v;
    EXPECT_EQ(g_polyDraw.pointVertex, r);
    ASSERT_EQ(ClipResult->count, 3u);
    EXPECT_EQ(r[0].sx, 640);
    EXPECT_EQ(r[0].sy, 290);
    EXPECT_EQ(r[1].sx, 320);
    EXPECT_EQ(r[1].sy, 240);
    EXPECT_EQ(r[1].alpha, 1 << 23);
    // The bottom row is not left out for palette lines.
    g_calls.lines.clear();
    WorkVertex(0, -10.0f, -239.0f, 320.0f), WorkVertex(1, 10.0f, -239.0f, 320.0f);
    Line3dSubmitPal(9);
    EXPECT_EQ(g_calls.lines.size(), 1u);
}

// A model's line records: vertex words (number << 4), then the colour word.
std::vector<uint8_t> LineList(const std::vector<std::array<uint32_t, 3>> &recs)
{
    std::vector<uint8_t> b(MODEL_LINE_RECORD * (recs.size() + 1), 0);
    for (size_t i = 0; i < recs.size(); ++i) std::memcpy(&b[MODEL_LINE_RECORD * i], recs[i].data(), 12);
    int32_t end = -1;
    std::memcpy(&b[MODEL_LINE_RECORD * recs.size()], &end, 4);
    return b;
}

void Cam(int n, float x, float y, float z)
{
    g_camVertices[n] = CamVertex{};
    g_camVertices[n].x = x, g_camVertices[n].y = y, g_camVertices[n].z = z, g_camVertices[n].w = z / 320.0f;
}

TEST_F(Lines3d, ModelLineListsDrawLinesWithAnEndInFront) {
    Cam(0, 0, 0, 320), Cam(1, 100, 50, 320);   // in front
    Cam(2, 10, 0, -5), Cam(3, -10, 0, 0);      // behind and at the eye plane
    Cam(4, 300, 0, -100);                      // behind, the other end in front
    // The colour triple lies in the model's data at byte 16.
    std::vector<uint8_t> model(32, 0);
    const float green[3] = {0, 1, 0};
    std::memcpy(&model[16], green, 12);
    std::vector<uint8_t> lines = LineList({{0 << 4, 1 << 4, 16}, {2 << 4, 3 << 4, 16}, {4 << 4, 0 << 4, 16}});
    ModelLineListDraw(lines.data(), model.data());
    ASSERT_EQ(g_calls.lines.size(), 2u);
    EXPECT_EQ(g_calls.lines[0][0].e[V3D_X], 320.0f);
    EXPECT_EQ(g_calls.lines[0][1].e[V3D_G], 1.0f);
    // Both ends behind the eye: nothing is submitted, so the clipper never runs.
    g_calls.lines.clear();
    FrameStatCounters[FSTAT_CLIPPED_POLYGONS] = 0;
    g_workPoly.count = 7;
    std::vector<uint8_t> behind = LineList({{2 << 4, 3 << 4, 16}});
    ModelLineListDraw(behind.data(), model.data());
    ModelLineListDrawPal(behind.data());
    EXPECT_TRUE(g_calls.lines.empty());
    EXPECT_EQ(g_workPoly.count, 7u);
    EXPECT_EQ(FrameStatCounters[FSTAT_CLIPPED_POLYGONS], 0);
    // The palette form takes the low byte of its third word.
    PalTable[5][2] = 32;
    std::vector<uint8_t> pal = LineList({{0 << 4, 1 << 4, 5}});
    ModelLineListDrawPal(pal.data());
    ASSERT_EQ(g_calls.lines.size(), 1u);
    EXPECT_EQ(g_calls.lines[0][0].e[V3D_B], 0.5f);
    // A vertex number beyond the camera vertex array is skipped with an internal error.
    g_calls.lines.clear();
    uint32_t errors = DebugInternalErrors();
    std::vector<uint8_t> wild = LineList({{0 << 4, (uint32_t)CAM_VERTEX_CAPACITY << 4, 5}, {0 << 4, 1 << 4, 5}});
    ModelLineListDrawPal(wild.data());
    EXPECT_EQ(g_calls.lines.size(), 1u);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
}

}  // namespace
