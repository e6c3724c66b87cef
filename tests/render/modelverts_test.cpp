// Model vertex transforms: the reference test at the edge of its cone and behind the eye with
// and without the level's no-reject flag, the integer and camera outputs of the three formats
// with the origin, the rotation and the camera's translation, the world-fixed mode, the
// markers, the wrappers' first vertex and capacity, the box corners from the item's header,
// the footprint centre and the box completion.
#include "render/modelverts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/debuglog.h"
#include "gfx/viewparams.h"
#include "render/modelformat.h"
#include "render/models.h"

namespace {

struct V {
    int16_t x, y, z;
    uint16_t flags = 0;
};

void Put16(std::vector<uint8_t> &b, size_t at, int32_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

std::vector<uint8_t> Flagged(const std::vector<V> &vs)
{
    std::vector<uint8_t> b(vs.size() * MODEL_VERTEX_BYTES);
    for (size_t i = 0; i < vs.size(); i++) {
        Put16(b, i * 16, vs[i].flags);
        Put16(b, i * 16 + 2, vs[i].x);
        Put16(b, i * 16 + 4, vs[i].y);
        Put16(b, i * 16 + 6, vs[i].z);
        Put16(b, i * 16 + 14, 0x7777);  // the word the pipeline does not read
    }
    return b;
}

std::vector<uint8_t> Short(const std::vector<V> &vs)
{
    std::vector<uint8_t> b(vs.size() * MODEL_SHORT_VERTEX_BYTES);
    for (size_t i = 0; i < vs.size(); i++) {
        Put16(b, i * 6, vs[i].x);
        Put16(b, i * 6 + 2, vs[i].y);
        Put16(b, i * 6 + 4, vs[i].z);
    }
    return b;
}

class ModelVerts : public ::testing::Test {
protected:
    ModelDrawContextRec savedDraw = g_modelDraw;
    ViewParams savedView = g_viewParams;
    SceneDrawItem savedItem = SceneDynamicItem;
    std::vector<uint8_t> header = std::vector<uint8_t>(MODEL_HDR_BYTES + 0x40, 0);
    Mat4f identity{};
    int32_t ints[8][3];
    CamVertex cams[8];

    void SetUp() override
    {
        g_modelDraw = ModelDrawContextRec{};
        Mat4fIdentity(&identity);
        g_viewParams.viewMatrixF = identity;
        g_viewParams.headMatrixF = identity;
        g_viewParams.depthConstant = 0.01f;
        header[MODEL_HDR_SCALE] = 8;  // one world unit a vertex unit
        g_modelDraw.model = header.data();
        std::memset(ints, 0, sizeof ints);
        std::memset(cams, 0, sizeof cams);
    }
    void TearDown() override
    {
        g_modelDraw = savedDraw;
        g_viewParams = savedView;
        SceneDynamicItem = savedItem;
    }
    int Reference(V v)
    {
        std::vector<uint8_t> b = Short({v});
        return ModelVertsShort(b.data(), 1, 8, ints, &identity, cams);
    }
};

}  // namespace

// The first vertex is accepted up to 1.5 times its depth off the axis on either side, and
// never behind the eye, unless the level switches the test off; later vertices are not tested.
TEST_F(ModelVerts, TheReferenceTestAcceptsTheConeEdgeAndRejectsBehindTheEye)
{
    struct Case {
        V v;
        uint32_t levelFlags;
        int rejected;
    } cases[] = {
        {{150, 0, 100}, 0, 0},   {{151, 0, 100}, 0, 1},   {{-150, 0, 100}, 0, 0},  {{-151, 0, 100}, 0, 1},
        {{0, 150, 100}, 0, 0},   {{0, 151, 100}, 0, 1},   {{0, -151, 100}, 0, 1},  {{0, 0, 1}, 0, 0},
        {{0, 0, 0}, 0, 1},       {{0, 0, -40}, 0, 1},     {{0, 0, -40}, MODEL_LEVEL_NO_REJECT, 0},
        {{900, 0, 100}, MODEL_LEVEL_NO_REJECT, 0},
    };
    for (const Case &c : cases) {
        g_modelDraw.levelFlags = c.levelFlags;
        EXPECT_EQ(Reference(c.v), c.rejected) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_EQ(cams[0].z, (float)c.v.z) << "written before the test";
    }
    // The same point as the second vertex of a call is not tested.
    g_modelDraw.levelFlags = 0;
    std::vector<uint8_t> b = Short({{0, 0, 10}, {0, 0, -40}});
    EXPECT_EQ(ModelVertsShort(b.data(), 2, 8, ints, &identity, cams), 0);
}

// Short: the integers as stored; the camera point from the scaled vertex and the origin times
// the camera's rotation (its translation row left out); no marker.
TEST_F(ModelVerts, ShortVerticesKeepTheirIntegersAndTakeTheOriginAndTheScale)
{
    g_modelDraw.origin[0] = 1000, g_modelDraw.origin[1] = -50, g_modelDraw.origin[2] = 4000;
    Mat4f m = identity;
    m.e[0] = 0, m.e[1] = 2;   // row 0: x goes to camera y, doubled
    m.e[4] = 1, m.e[5] = 0;   // row 1: y goes to camera x
    m.e[12] = 777;            // a translation Short does not add
    std::vector<uint8_t> b = Short({{3, 5, -7}});
    cams[0].marker = 0x12345678;
    ASSERT_EQ(ModelVertsShort(b.data(), 1, 4, ints, &m, cams), 0);  // s = 16
    EXPECT_EQ(ints[0][0], 3);
    EXPECT_EQ(ints[0][1], 5);
    EXPECT_EQ(ints[0][2], -7);
    const float p[3] = {3 * 16 + 1000.0f, 5 * 16 - 50.0f, -7 * 16 + 4000.0f};
    EXPECT_FLOAT_EQ(cams[0].x, p[1]);
    EXPECT_FLOAT_EQ(cams[0].y, 2 * p[0]);
    EXPECT_FLOAT_EQ(cams[0].z, p[2]);
    EXPECT_FLOAT_EQ(cams[0].w, p[2] * 0.01f);
    EXPECT_EQ(cams[0].marker, 0x12345678u);
    EXPECT_FLOAT_EQ(g_modelDraw.modelScale, 16.0f);
}

// Yaw turns about the vertical only and rounds its integers; Full turns by the whole matrix
// and adds the camera's translation; both mark their vertices by the face-normal flag.
TEST_F(ModelVerts, YawAndFullTurnRoundAndMarkTheirVertices)
{
    // 90 degrees about the vertical for Yaw; for Full the axes cycled (x <- y <- z <- x).
    const float yaw[9] = {0.6f, 0.5f, 0.8f, 0.25f, 1, 0.25f, -0.8f, 0.5f, 0.6f};
    const float full[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    Mat4f m = identity;
    m.e[12] = 10, m.e[13] = 20, m.e[14] = 30;
    g_modelDraw.origin[2] = 500;
    std::vector<uint8_t> b = Flagged({{10, 20, 5, MODEL_VERTEX_FACE_NORMAL}, {-3, 0, 1}});
    ASSERT_EQ(ModelVertsYaw(b.data(), 2, 7, yaw, ints, &m, cams), 0);  // s = 2
    // x' = 10 x 0.6 + 5 x 0.8 = 10; z' = -8 + 3 = -5; y kept (the yaw ignores R01, R10 ...).
    EXPECT_EQ(ints[0][0], 10);
    EXPECT_EQ(ints[0][1], 20);
    EXPECT_EQ(ints[0][2], -5);
    EXPECT_EQ(ints[1][0], FloatToInt(-3 * 0.6f + 0.8f));  // -1.0
    EXPECT_EQ(ints[1][2], FloatToInt(2.4f + 0.6f));       // 3
    EXPECT_FLOAT_EQ(cams[0].x, 20.0f);
    EXPECT_FLOAT_EQ(cams[0].y, 40.0f);
    EXPECT_FLOAT_EQ(cams[0].z, -10.0f + 500.0f) << "no translation";
    EXPECT_EQ(cams[0].marker, CAM_VERTEX_UNLIT_FACE_NORMAL);
    EXPECT_EQ(cams[1].marker, CAM_VERTEX_UNLIT);

    ASSERT_EQ(ModelVertsFull(b.data(), 2, 7, full, ints, &m, cams), 0);
    EXPECT_EQ(ints[0][0], 20);
    EXPECT_EQ(ints[0][1], 5);
    EXPECT_EQ(ints[0][2], 10);
    EXPECT_FLOAT_EQ(cams[0].x, 40.0f + 10.0f);
    EXPECT_FLOAT_EQ(cams[0].y, 10.0f + 20.0f);
    EXPECT_FLOAT_EQ(cams[0].z, 20.0f + 500.0f + 30.0f);
    EXPECT_FLOAT_EQ(cams[0].w, 550.0f * 0.01f);
    EXPECT_EQ(cams[0].marker, CAM_VERTEX_UNLIT_FACE_NORMAL);
    EXPECT_EQ(cams[1].marker, CAM_VERTEX_UNLIT);
}

// In the world-fixed mode the camera point is the vertex less the reference point (Full: times
// the scale), turned by the head matrix, times 256; the origin and the camera matrix play no
// part, and the integers are as in the normal mode.
TEST_F(ModelVerts, TheWorldFixedModeTurnsAroundTheReferencePointByTheHeadMatrix)
{
    g_modelDraw.insideFlags = INSIDE_WORLD_FIXED;
    g_modelDraw.eyeOffset[0] = 4, g_modelDraw.eyeOffset[1] = 10, g_modelDraw.eyeOffset[2] = 100;
    g_modelDraw.origin[2] = 99999;
    Mat4f head = identity;
    head.e[0] = 0, head.e[2] = 1, head.e[8] = -1, head.e[10] = 0;  // x to z, z to -x
    g_viewParams.headMatrixF = head;
    const float turn[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<uint8_t> b = Flagged({{304, 12, 101}});  // (300, 2, 1) from the reference point
    Mat4f camera = identity;
    camera.e[12] = 5000;
    ASSERT_EQ(ModelVertsYaw(b.data(), 1, 8, turn, ints, &camera, cams), 0);
    EXPECT_FLOAT_EQ(cams[0].x, -1 * 256.0f);
    EXPECT_FLOAT_EQ(cams[0].y, 2 * 256.0f);
    EXPECT_FLOAT_EQ(cams[0].z, 300 * 256.0f);
    EXPECT_FLOAT_EQ(cams[0].w, 300 * 256.0f * 0.01f);
    EXPECT_EQ(ints[0][0], 304);
    EXPECT_EQ(ints[0][2], 101);
    ASSERT_EQ(ModelVertsFull(b.data(), 1, 6, turn, ints, &camera, cams), 0);  // s = 4
    EXPECT_FLOAT_EQ(cams[0].x, -1 * 4 * 256.0f);
    EXPECT_FLOAT_EQ(cams[0].z, 300 * 4 * 256.0f);
    // Behind the eye in that frame, the first vertex is rejected as in the normal mode.
    std::vector<uint8_t> behind = Flagged({{0, 0, 0}});
    EXPECT_EQ(ModelVertsFull(behind.data(), 1, 8, turn, ints, &camera, cams), 1);
}

// The wrappers test vertex 0 alone: a rejected model transforms nothing more; an accepted one
// fills every entry with the model's scale, the view's camera and the drawn orientation; a
// level larger than the arrays is an internal error and not drawn.
TEST_F(ModelVerts, TheWrappersTestTheFirstVertexAloneAndKeepTheArrays)
{
    header[MODEL_HDR_SCALE] = 6;  // s = 4
    const float turn[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(g_modelDraw.orientation, turn, sizeof turn);
    g_modelDraw.origin[2] = 1000;
    std::vector<uint8_t> b = Flagged({{0, 0, 0}, {1, 2, 3}, {0, 0, -500}});
    g_camVertices[1].z = -1234;
    g_modelDraw.origin[2] = -1;  // the reference point behind the eye
    EXPECT_EQ(ModelVertsFullAll(b.data(), 3), 1);
    EXPECT_EQ(ModelVertsYawAll(b.data(), 3), 1);
    EXPECT_EQ(g_camVertices[1].z, -1234) << "nothing after a rejected first vertex";
    g_modelDraw.origin[2] = 1000;
    EXPECT_EQ(ModelVertsFullAll(b.data(), 3), 0);
    EXPECT_FLOAT_EQ(g_camVertices[1].z, 1012.0f);
    EXPECT_EQ(g_intVertices[1][1], 2);
    EXPECT_FLOAT_EQ(g_camVertices[2].z, -1000.0f) << "a later vertex behind the eye is kept";
    EXPECT_EQ(ModelVertsYawAll(b.data(), 0), 0);

    uint32_t errors = DebugInternalErrors();
    std::vector<uint8_t> many(MODEL_VERTEX_BYTES * (CAM_VERTEX_CAPACITY + 1), 0);
    Put16(many, 6, 100);
    EXPECT_EQ(ModelVertsFullAll(many.data(), CAM_VERTEX_CAPACITY + 1), 1);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(ModelVertsFullAll(many.data(), CAM_VERTEX_CAPACITY), 0);
}

// The box corners: the four reference points are the drawn item's header vertices 0 to 3, not
// the words the shared model holds at 0x82; the item's vertices from 4 on go into entries 4
// onward, with vertex 4 tested; camera vertices 0 to 3 are left for the box completion.
TEST_F(ModelVerts, TheBoxCornersComeFromTheItemNotTheSharedModel)
{
    header.assign(0x100, 0);
    for (size_t i = 0x82; i < 0x82 + 24; i++) header[i] = (uint8_t)(0xA0 + i);
    header[MODEL_HDR_SCALE] = 4;
    g_modelDraw.model = header.data();
    SceneDrawItem &item = SceneDynamicItem;
    item = SceneDrawItem{};
    g_modelDraw.item = &item;
    std::vector<V> corners = {{-5, 40, -6}, {5, 40, 6}, {-7, 0, -8}, {-7, 40, -8}, {7, 40, 8},
                              {7, 0, 8},    {-5, 0, -6}, {5, 0, 6}};
    std::vector<uint8_t> bytes = Short(corners);
    std::memcpy(item.headerVertices, bytes.data(), bytes.size());
    item.headerVertexCount = 4;
    g_modelDraw.origin[2] = 2000;
    for (CamVertex &c : g_camVertices) c.z = -1;
    const uint8_t *vertices = item.headerVertices + 4 * MODEL_SHORT_VERTEX_BYTES;
    ASSERT_EQ(ModelVertsHdrShort(vertices, item.headerVertexCount), 0);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(g_intVertices[i][0], corners[i].x) << i;
        EXPECT_EQ(g_intVertices[i][1], corners[i].y) << i;
        EXPECT_EQ(g_intVertices[i][2], corners[i].z) << i;
    }
    for (int i = 0; i < 4; i++) EXPECT_EQ(g_camVertices[i].z, -1) << "left for the completion " << i;
    EXPECT_FLOAT_EQ(g_camVertices[4].z, 8 * 16 + 2000.0f);
    EXPECT_FLOAT_EQ(g_camVertices[7].x, 5 * 16.0f);
    EXPECT_EQ(g_camVertices[8].z, -1);

    g_modelDraw.origin[2] = -500;  // vertex 4 behind the eye
    EXPECT_EQ(ModelVertsHdrShort(vertices, 4), 1);
    uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(ModelVertsHdrShort(vertices, 10), 1) << "more vertices than the item holds";
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
}

// The footprint centre is the middle of the x-z bounds in view units, rounded to even.
TEST_F(ModelVerts, TheFootprintCentreIsTheMiddleOfTheBoundsInViewUnits)
{
    struct Case {
        std::vector<V> vs;
        uint32_t shift;
        int32_t x, z;
    } cases[] = {
        {{{-10, 0, 5}, {30, 99, 7}, {4, -99, 6}}, 1, 5, 3},
        {{{-10, 0, 5}, {30, 99, 7}}, 0, 10, 6},
        {{{1, 0, 1}, {2, 0, 2}}, 1, 1, 1},      // 0.75 rounds to 1
        {{{-3, 0, -3}, {0, 0, 0}}, 2, 0, 0},    // -0.375 rounds to 0
        {{{5, 0, 9}}, 0, 5, 9},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> b = Flagged(c.vs);
        header[MODEL_HDR_SCALE] = (uint8_t)c.shift;
        int32_t x = -1, z = -1;
        EXPECT_EQ(ModelFootprintCentre(header.data(), b.data(), (int32_t)c.vs.size(), &x, &z), 0);
        EXPECT_EQ(x, c.x) << c.shift;
        EXPECT_EQ(z, c.z) << c.shift;
    }
}

// The four missing corners of a box from corner 5 and its three neighbours, every element.
TEST_F(ModelVerts, BoxCornersCompleteTheBoxFromOneCornerAndItsNeighbours)
{
    const float o[4] = {1, 2, 3, 4}, a[4] = {11, 2, 3, 5}, b[4] = {1, 22, 3, 6}, c[4] = {1, 2, 33, 7};
    auto set = [](CamVertex &v, const float *e) { v.x = e[0], v.y = e[1], v.z = e[2], v.w = e[3]; };
    set(g_camVertices[5], o);
    set(g_camVertices[4], a);
    set(g_camVertices[6], b);
    set(g_camVertices[7], c);
    BoxCornersComplete();
    const float want[4][4] = {{11, 22, 3, 7}, {11, 2, 33, 8}, {1, 22, 33, 9}, {11, 22, 33, 10}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(g_camVertices[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(g_camVertices[i].y, want[i][1]) << i;
        EXPECT_FLOAT_EQ(g_camVertices[i].z, want[i][2]) << i;
        EXPECT_FLOAT_EQ(g_camVertices[i].w, want[i][3]) << i;
    }
}
