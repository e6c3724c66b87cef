// Terrain mesh memory and level-of-detail topology: the four triangle trees (count, pre-order,
// apices, leaves on the height query's diagonals), the parents, child bits and levels of the
// posts, the post templates, the edge matches, the morph heights of a region's cells, the
// vertex normals inside a cell and across region borders, the level-of-detail flags, the
// tile-state references, the default cell's test pyramid, and an allocation refused at each
// of the six tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "tests/support/region_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/world.h"

namespace {

constexpr int32_t P = TERRAIN_POSTS_PER_SIDE;
int32_t Post(int32_t column, int32_t row) { return row * P + column; }

// A full cell whose posts have the given heights, with its planes.
std::unique_ptr<TerrainCell> CellOf(const std::function<float(int32_t column, int32_t row)> &height)
{
    auto cell = std::make_unique<TerrainCell>();
    std::memset(static_cast<void *>(cell.get()), 0, sizeof *cell);
    cell->quadsX = cell->quadsZ = TERRAIN_QUADS_PER_SIDE;
    cell->quadSizeX = cell->quadSizeZ = TERRAIN_QUAD_SIZE;
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) cell->posts[p].height = height(p % P, p / P);
    BuildCellPlanes(cell.get());
    return cell;
}

// Heights without any regularity, so a wrong triangle or a wrong pair of posts shows.
float Scattered(int32_t column, int32_t row)
{
    uint32_t h = (uint32_t)(column * 7919 + row * 104729) * 2654435761u;
    return (float)(h >> 16) * 3.0f;
}

class TerrainMesh : public ::testing::Test {
protected:
    std::string dir;
    int32_t allocs = 0, frees = 0;

    void SetUp() override
    {
        dir = TestTempDir("terrainmesh") + "/";
        DebugLogStart(dir.c_str());
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
        ASSERT_EQ(AllocMeshMemory(), 0);
    }
    void TearDown() override
    {
        FreeMeshMemory();
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        MeshMemoryAllocFn = MemAlloc;
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
        SimLogSetOutputs(0);
    }
    static const LodTreeNode &Node(int32_t i) { return MeshMemory.trees[i]; }
};

// ---- Trees ------------------------------------------------------------------------------------
// The nodes of the subtree at `node` in pre-order, with the depth of its deepest leaf.
void PreOrder(int32_t node, std::vector<int32_t> &out, int32_t depth, int32_t &deepest)
{
    out.push_back(node);
    const LodTreeNode &n = MeshMemory.trees[node];
    EXPECT_EQ(n.left < 0, n.right < 0) << "node " << node << " has one child";
    if (n.left < 0) {
        deepest = std::max(deepest, depth);
        return;
    }
    PreOrder(n.left, out, depth + 1, deepest);
    PreOrder(n.right, out, depth + 1, deepest);
}

TEST_F(TerrainMesh, FourCompleteTreesLieInPreOrderBehindEachOther)
{
    EXPECT_EQ(MeshMemory.treeNodes, 1020);
    const int32_t roots[4][3] = {{144, 272, 288}, {144, 288, 16}, {144, 16, 0}, {144, 0, 272}};
    int32_t next = 0;
    for (int32_t k = 0; k < 4; k++) {
        EXPECT_EQ(MeshMemory.roots[k], next);
        const LodTreeNode &r = Node(next);
        EXPECT_EQ(r.apex, roots[k][0]);
        EXPECT_EQ(r.base[0], roots[k][1]);
        EXPECT_EQ(r.base[1], roots[k][2]);
        std::vector<int32_t> order;
        int32_t deepest = 0;
        PreOrder(next, order, 1, deepest);
        ASSERT_EQ(order.size(), 255u) << k;
        EXPECT_EQ(deepest, 8) << k;
        for (size_t i = 0; i < order.size(); i++) ASSERT_EQ(order[i], next + (int32_t)i) << "tree " << k;
        next += 255;
    }
    // The halves turn with the levels: at the roots the left child takes (apex, first base),
    // one level down (second base, apex).
    struct Case {
        int32_t node, apex, base0, base1, left, right;
    };
    const Case cases[] = {
        {1, 280, 144, 272, 2, 65},      {2, 208, 272, 280, 3, 34},     {3, 276, 208, 272, 4, 19},
        {128, 280, 288, 144, 129, 192}, {129, 216, 144, 280, 130, 161}, {256, 152, 144, 288, 257, 320},
        {127, 161, 144, 160, -1, -1},   {1019, 255, 272, 256, -1, -1},
    };
    for (const Case &c : cases) {
        const LodTreeNode &n = Node(c.node);
        EXPECT_EQ(n.apex, c.apex) << c.node;
        EXPECT_EQ(n.base[0], c.base0) << c.node;
        EXPECT_EQ(n.base[1], c.base1) << c.node;
        EXPECT_EQ(n.left, c.left) << c.node;
        EXPECT_EQ(n.right, c.right) << c.node;
    }
}

TEST_F(TerrainMesh, TreeNodesAreHalvedRightTrianglesDownToTheQuadsOfTheHeightQuery)
{
    std::set<int32_t> apices;
    for (int32_t i = 0; i < MeshMemory.treeNodes; i++) {
        const LodTreeNode &n = Node(i);
        apices.insert(n.apex);
        // The apex is the right-angle corner: equal legs at right angles.
        const int32_t ux = n.base[0] % P - n.apex % P, uz = n.base[0] / P - n.apex / P;
        const int32_t vx = n.base[1] % P - n.apex % P, vz = n.base[1] / P - n.apex / P;
        EXPECT_EQ(ux * vx + uz * vz, 0) << i;
        EXPECT_EQ(ux * ux + uz * uz, vx * vx + vz * vz) << i;
        if (n.left >= 0) {
            for (int32_t child : {n.left, n.right}) EXPECT_EQ(Node(child).apex, (n.base[0] + n.base[1]) / 2) << i;
        }
    }
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        const bool corner = p == 0 || p == 16 || p == 272 || p == 288;
        EXPECT_EQ(apices.count(p) == 1, !corner) << "post " << p;
    }

    // Every leaf is one of the two triangles the height query finds in its quad: at the
    // leaf's centroid the query's height is the mean of the leaf's three posts.
    auto cell = CellOf(Scattered);
    int32_t leaves = 0;
    for (int32_t i = 0; i < MeshMemory.treeNodes; i++) {
        const LodTreeNode &n = Node(i);
        if (n.left >= 0) continue;
        leaves++;
        const int32_t corners[3] = {n.apex, n.base[0], n.base[1]};
        int64_t sx = 0, sz = 0;
        double mean = 0.0;
        for (int32_t c : corners) {
            sx += (int64_t)(c % P) * TERRAIN_QUAD_SIZE;
            sz += (int64_t)(c / P) * TERRAIN_QUAD_SIZE;
            mean += cell->posts[c].height / 3.0;
        }
        TerrainPost *quad;
        int32_t fx, fz, side;
        const float *plane;
        const int32_t h = CalcTerrainCellHeight(cell.get(), &quad, &fx, &fz, &side, &plane, (int32_t)(sx / 3),
                                                (int32_t)(sz / 3));
        EXPECT_NEAR(h, mean, 2.0) << "leaf " << i;
    }
    EXPECT_EQ(leaves, 4 * 128);
}

// ---- Parents and levels -------------------------------------------------------------------------
TEST_F(TerrainMesh, ParentsAndLevelsOfThePosts)
{
    const PostParents *parents = MeshMemory.parents;
    const uint8_t *pattern = MeshMemory.lodPattern;
    const PostTemplate *templates = MeshMemory.templates;
    struct Case {
        int32_t column, row;
        int32_t first, second;  // posts, -1 for none
        int32_t pattern, level;
    };
    const Case cases[] = {
        {4, 4, Post(8, 0), Post(0, 8), 5, 5},
        {1, 0, -1, Post(1, 1), 0, 0},
        {8, 8, -1, -1, 0, 7},
        {0, 0, -1, -1, 0, 8},
        {16, 0, -1, -1, 0, 8},
        {0, 16, -1, -1, 0, 8},
        {16, 16, -1, -1, 0, 8},
        {8, 0, Post(8, 8), -1, 6, 6},
        {0, 8, -1, Post(8, 8), 6, 6},
        {16, 8, -1, Post(8, 8), 6, 6},
        {8, 16, Post(8, 8), -1, 6, 6},
        {1, 1, Post(2, 0), Post(0, 2), 1, 1},
        {12, 4, Post(16, 8), Post(8, 0), 5, 5},
    };
    for (const Case &c : cases) {
        const int32_t p = Post(c.column, c.row);
        EXPECT_EQ(parents[p].first, c.first) << c.column << ", " << c.row;
        EXPECT_EQ(parents[p].second, c.second) << c.column << ", " << c.row;
        EXPECT_EQ(pattern[p], c.pattern) << c.column << ", " << c.row;
        EXPECT_EQ(templates[p].level, c.level) << c.column << ", " << c.row;
    }

    // The pattern and the template levels agree except at the five permanent posts; a border
    // post has one parent and an inner post two; a parent's children hold the bits 0x10 <<
    // k in ascending post order, at most four of them.
    std::vector<std::vector<uint32_t>> bitsOf(TERRAIN_POSTS);
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        const int32_t column = p % P, row = p / P;
        const bool permanent = p == 0 || p == 16 || p == 272 || p == 288 || p == 144;
        EXPECT_EQ(pattern[p], permanent ? 0 : templates[p].level) << p;
        const int32_t count = (parents[p].first >= 0) + (parents[p].second >= 0);
        const bool border = column == 0 || column == 16 || row == 0 || row == 16;
        EXPECT_EQ(count, permanent ? 0 : border ? 1 : 2) << p;
        EXPECT_EQ(parents[p].first < 0, parents[p].firstBit == 0) << p;
        EXPECT_EQ(parents[p].second < 0, parents[p].secondBit == 0) << p;
        if (parents[p].first >= 0) bitsOf[parents[p].first].push_back(parents[p].firstBit);
        if (parents[p].second >= 0) bitsOf[parents[p].second].push_back(parents[p].secondBit);
    }
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        ASSERT_LE(bitsOf[p].size(), 4u) << p;
        for (size_t k = 0; k < bitsOf[p].size(); k++) EXPECT_EQ(bitsOf[p][k], 0x10u << k) << p;
    }

    // The parents are the apices of the tree nodes one level above the nodes of the post.
    std::vector<std::set<int32_t>> fromTrees(TERRAIN_POSTS);
    for (int32_t i = 0; i < MeshMemory.treeNodes; i++) {
        const LodTreeNode &n = Node(i);
        if (n.left < 0) continue;
        for (int32_t child : {n.left, n.right}) fromTrees[Node(child).apex].insert(n.apex);
    }
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        std::set<int32_t> named;
        for (int32_t q : {parents[p].first, parents[p].second})
            if (q >= 0) named.insert(q);
        EXPECT_EQ(named, fromTrees[p]) << "post " << p;
    }
}

// ---- Templates --------------------------------------------------------------------------------
TEST_F(TerrainMesh, PostTemplatesGiveEachGeoLevelItsCoordinatesAndTiles)
{
    struct Case {
        int32_t column, row, set;
        float u, v;
        uint32_t tile;
    };
    const Case cases[] = {
        {0, 0, 0, 0.0f, 0.0f, 0},       {0, 0, 5, 0.0f, 0.0f, 0},
        {16, 16, 0, 0.0f, 0.0f, 10},    {16, 16, 1, 0.0f, 0.0f, 5},  // an edge post: 0, not 1
        {16, 16, 2, 0.5f, 0.5f, 0},     {16, 16, 3, 0.25f, 0.25f, 0},
        {16, 16, 4, 0.125f, 0.125f, 0}, {16, 16, 5, 0.125f, 0.125f, 0},
        {16, 8, 1, 0.0f, 0.5f, 1},      {8, 0, 0, 0.0f, 0.0f, 1},
        {12, 4, 0, 0.5f, 0.5f, 1},      {12, 4, 1, 0.75f, 0.25f, 0},
        {3, 13, 0, 0.375f, 0.625f, 4},  {3, 13, 2, 0.09375f, 0.40625f, 0},
    };
    const float steps[6] = {1.0f / 8, 1.0f / 16, 1.0f / 32, 1.0f / 64, 1.0f / 128, 1.0f / 128};
    for (const Case &c : cases) {
        const PostTemplate &t = MeshMemory.templates[Post(c.column, c.row)];
        const PostTexSet &s = t.set[c.set];
        EXPECT_FLOAT_EQ(s.u, c.u) << c.column << ", " << c.row << " set " << c.set;
        EXPECT_FLOAT_EQ(s.v, c.v) << c.column << ", " << c.row << " set " << c.set;
        EXPECT_EQ(s.tile, c.tile) << c.column << ", " << c.row << " set " << c.set;
        EXPECT_FLOAT_EQ(s.step, steps[c.set]) << c.set;
        EXPECT_EQ(s.library, 4u + (uint32_t)c.set);
        EXPECT_EQ(s.block, 0u);
        EXPECT_FLOAT_EQ(t.x, (float)(c.column * TERRAIN_QUAD_SIZE));
        EXPECT_FLOAT_EQ(t.z, (float)(c.row * TERRAIN_QUAD_SIZE));
    }
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        EXPECT_EQ(MeshMemory.postColumn[p], (uint32_t)(p % P));
        EXPECT_EQ(MeshMemory.postRow[p], (uint32_t)(p / P));
    }
}

// ---- Edge matches -----------------------------------------------------------------------------
TEST_F(TerrainMesh, BorderPostsNameTheirTwinsInTheNeighbouringCells)
{
    struct Case {
        int32_t post;
        uint32_t kind, twins[3];
    };
    const Case cases[] = {
        {0, EDGE_SOUTH_WEST, {288, 16, 272}},
        {8, EDGE_SOUTH, {280, 0, 0}},
        {16, EDGE_SOUTH, {288, 0, 0}},
        {Post(5, 16), EDGE_NORTH, {5, 0, 0}},
        {Post(0, 16), EDGE_NORTH, {0, 0, 0}},
        {Post(0, 5), EDGE_WEST, {(uint32_t)Post(16, 5), 0, 0}},
        {Post(16, 5), EDGE_EAST, {(uint32_t)Post(0, 5), 0, 0}},
        {Post(7, 9), 0, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        const PostEdgeMatch &e = MeshMemory.edgeMatch[c.post];
        EXPECT_EQ(e.kind, c.kind) << c.post;
        for (int32_t i = 0; i < 3; i++) EXPECT_EQ(e.post[i], c.twins[i]) << c.post << " twin " << i;
    }
    // Every border twin lies on the same world point: the neighbour's post plus the step to
    // that neighbour.
    const int32_t steps[5][3][2] = {
        {{-1, 0}}, {{1, 0}}, {{0, -1}}, {{0, 1}}, {{-1, -1}, {-1, 0}, {0, -1}},
    };
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        const int32_t column = p % P, row = p / P;
        if (column != 0 && column != 16 && row != 0 && row != 16) continue;
        const PostEdgeMatch &e = MeshMemory.edgeMatch[p];
        for (int32_t i = 0; i < (e.kind == EDGE_SOUTH_WEST ? 3 : 1); i++) {
            const int32_t twin = (int32_t)e.post[i];
            EXPECT_EQ(twin % P + 16 * steps[e.kind][i][0], column) << p;
            EXPECT_EQ(twin / P + 16 * steps[e.kind][i][1], row) << p;
        }
    }
}

// ---- Regions of the sample world ---------------------------------------------------------------
// Regions (x, z) to (x + 1, z + 1) of the sample world in slots 0 to 3, built from their
// elevation files as the region loader builds them.
class TerrainMeshRegions : public TerrainMesh {
protected:
    static constexpr int32_t kX = 478, kZ = 256;  // the Sierra foothills
    float blendBefore = 0.0f;

    void SetUp() override
    {
        TerrainMesh::SetUp();
        blendBefore = g_simConfig.elevBlend;
        g_simConfig.elevBlend = (1.086f - 1.0f) / 4.0f;  // the default "ElevScale"
        UpdateElevScaleFactor();
        for (int32_t slot = 0; slot < 4; slot++) {
            const int32_t x = kX + (slot & 1), z = kZ + (slot >> 1);
            TestPlaceRegion(slot, x, z, MkwElpFile(x, z), REGION_LOADED);
        }
    }
    void TearDown() override
    {
        TerrainMesh::TearDown();
        g_simConfig.elevBlend = blendBefore;
        UpdateElevScaleFactor();
    }
    static TerrainCell *CellAt(int32_t slot, int32_t column, int32_t row)
    {
        return RegionMeshCell(regionTable[slot].terrainMesh, row * 8 + column);
    }
    // The same surface as a single cell: post (c, r) is the sample's post at region-local post
    // (x0 + c, z0 + r) of the region in slot 0, scaled and with its planes, as a region's cell.
    static std::unique_ptr<TerrainCell> SampleCell(int32_t x0, int32_t z0)
    {
        auto cell = CellOf([](int32_t, int32_t) { return 0.0f; });
        for (int32_t p = 0; p < TERRAIN_POSTS; p++)
            cell->posts[p].loadedHeight = MkwTerrainPostAt(kX * 128 + x0 + p % P, kZ * 128 + z0 + p / P).heightFt;
        ScaleCellHeights(cell.get());
        BuildCellPlanes(cell.get());
        return cell;
    }
};

TEST_F(TerrainMeshRegions, MorphHeightsAreTheMeanOfTheParentsBasePosts)
{
    // The region build prepared every cell; the morph height of a post is what it would have
    // with the post left out: the mean of the two posts at the ends of the long edge it
    // splits, the edge across the line from the post to its parent.
    int32_t differing = 0;
    for (int32_t i : {0, 27, 63}) {
        const TerrainCell *cell = RegionMeshCell(regionTable[0].terrainMesh, i);
        const PostParents *parents = MeshMemory.parents;
        for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
            const TerrainPost &post = cell->posts[p];
            const int32_t q = parents[p].first >= 0 ? parents[p].first : parents[p].second;
            if (q < 0) {
                EXPECT_EQ(post.morphHeight, post.height) << "permanent post " << p;
                continue;
            }
            const int32_t vx = q % P - p % P, vz = q / P - p / P;
            const int32_t b = Post(p % P - vz, p / P + vx), c = Post(p % P + vz, p / P - vx);
            EXPECT_FLOAT_EQ(post.morphHeight, (cell->posts[b].height + cell->posts[c].height) / 2.0f)
                << "cell " << i << " post " << p;
            if (std::fabs(post.morphHeight - post.height) > 1.0f) differing++;
        }
    }
    EXPECT_GT(differing, 100) << "the sample's surface is not flat here";

    // On a plane a post left out keeps its height.
    auto plane = CellOf([](int32_t column, int32_t row) { return 1000.0f + 250.0f * column - 75.0f * row; });
    ComputeMorphHeights(plane.get());
    for (int32_t p = 0; p < TERRAIN_POSTS; p++)
        EXPECT_NEAR(plane->posts[p].morphHeight, plane->posts[p].height, 0.01f) << p;
}

TEST_F(TerrainMeshRegions, NormalsOfLevelAndTiltedGround)
{
    // Level ground: straight up everywhere, also where no neighbour is loaded.
    auto level = CellOf([](int32_t, int32_t) { return 5000.0f; });
    ComputeCellNormals(level.get(), nullptr, 0, 0, 3, 3);
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        EXPECT_FLOAT_EQ(level->posts[p].normal[0], 0.0f) << p;
        EXPECT_FLOAT_EQ(level->posts[p].normal[1], 1.0f) << p;
        EXPECT_FLOAT_EQ(level->posts[p].normal[2], 0.0f) << p;
    }
    // A tilted plane h = a x + c z (cell units): its normal (-a, 1, -c) normalised at the odd
    // posts, and at the even posts the mean of eight equal normals.
    const float a = 0.05f, c = -0.02f;
    auto tilted = CellOf([&](int32_t column, int32_t row) {
        return a * (float)(column * TERRAIN_QUAD_SIZE) + c * (float)(row * TERRAIN_QUAD_SIZE);
    });
    ComputeCellNormals(tilted.get(), nullptr, 0, 0, 3, 3);
    const float length = std::sqrt(a * a + 1.0f + c * c);
    for (int32_t row = 1; row < 16; row++) {
        for (int32_t column = 1; column < 16; column++) {
            const float *n = tilted->posts[Post(column, row)].normal;
            EXPECT_NEAR(n[0], -a / length, 1e-5f) << column << ", " << row;
            EXPECT_NEAR(n[1], 1.0f / length, 1e-5f) << column << ", " << row;
            EXPECT_NEAR(n[2], -c / length, 1e-5f) << column << ", " << row;
        }
    }
    // At an odd border post without an eastern neighbour, the two quads beyond the edge count
    // as level ground.
    const float *n = tilted->posts[Post(16, 5)].normal;
    const float *p1 = tilted->posts[Post(15, 4)].plane[1], *p2 = tilted->posts[Post(15, 5)].plane[1];
    float sum[3] = {p1[0] + p2[0], p1[1] + p2[1] + 2.0f, p1[2] + p2[2]};
    const float sumLength = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    for (int32_t i = 0; i < 3; i++) EXPECT_NEAR(n[i], sum[i] / sumLength, 1e-6f) << i;
    // An even border post: the mean of eight, not normalised.
    const float *e = tilted->posts[Post(16, 4)].normal;
    EXPECT_NEAR(e[1], (4.0f / length + 4.0f) / 8.0f, 1e-6f);
}

TEST_F(TerrainMeshRegions, NormalsAcrossRegionBordersEqualThoseInsideOneCell)
{
    // The cell at the north-east corner of the region in slot 0 borders the three others; the
    // reference cell holds the same surface with the four regions' corner at its centre.
    TerrainCell *corner = CellAt(0, 7, 7);
    ComputeCellNormals(corner, &regionTable[0], kX, kZ, 7, 7);
    auto inside = SampleCell(120, 120);
    ComputeCellNormals(inside.get(), nullptr, 0, 0, 0, 0);
    int32_t tilted = 0;
    for (int32_t k = 9; k <= 16; k++) {
        // Column 16 (the eastern border) and row 16 (the northern border) of the corner cell.
        for (const auto &at : {std::pair{Post(16, k), Post(8, k - 8)}, std::pair{Post(k, 16), Post(k - 8, 8)}}) {
            const float *got = corner->posts[at.first].normal, *want = inside->posts[at.second].normal;
            for (int32_t i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], 1e-5f) << "post " << at.first << " axis " << i;
            if (std::fabs(want[1] - 1.0f) > 1e-3f) tilted++;
        }
    }
    EXPECT_GT(tilted, 8) << "the surface at the corner is not level";

    // The same corner seen from the region in slot 3: post 0 of its south-west cell.
    TerrainCell *north = CellAt(3, 0, 0);
    ComputeCellNormals(north, &regionTable[3], kX + 1, kZ + 1, 0, 0);
    for (int32_t i = 0; i < 3; i++) EXPECT_NEAR(north->posts[0].normal[i], inside->posts[Post(8, 8)].normal[i], 1e-5f);

    // Without the eastern region its quads count as level ground.
    regionTable[1].regionX = 700;
    ComputeCellNormals(corner, &regionTable[0], kX, kZ, 7, 7);
    const float *lone = corner->posts[Post(16, 3)].normal;
    const float *q1 = corner->posts[Post(15, 2)].plane[1], *q2 = corner->posts[Post(15, 3)].plane[1];
    float sum[3] = {q1[0] + q2[0], q1[1] + q2[1] + 2.0f, q1[2] + q2[2]};
    const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    for (int32_t i = 0; i < 3; i++) EXPECT_NEAR(lone[i], sum[i] / length, 1e-6f) << i;
    regionTable[1].regionX = kX + 1;
}

// ---- Flags and references -------------------------------------------------------------------------
TEST_F(TerrainMesh, LevelOfDetailFlagsStartAfresh)
{
    auto cell = CellOf([](int32_t, int32_t) { return 0.0f; });
    // Every evaluation bit set, with the texture orientation, the light mark and the geo mark.
    for (TerrainPost &post : cell->posts) post.lodFlags = 0x1FF0u | 0x5u | LOD_NEAR_LIGHT | LOD_GEO_TEXTURE;
    cell->cellFlags = CELL_PLANES_BUILT;
    InitCellLodFlags(cell.get());
    EXPECT_EQ(cell->cellFlags, CELL_PLANES_BUILT | CELL_LOD_FLAGS_SET);
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        const int32_t column = p % P, row = p / P;
        uint32_t want = 0x5u | LOD_NEAR_LIGHT | LOD_GEO_TEXTURE;
        if (column == 0 || column == 16 || row == 0 || row == 16) want |= LOD_BORDER;
        if (p == 0 || p == 16 || p == 272 || p == 288 || p == 144) want |= LOD_ALWAYS | LOD_PRESENT;
        EXPECT_EQ(cell->posts[p].lodFlags, want) << p;
    }
}

TEST_F(TerrainMesh, TileStateReferencesIndexTheGridsOfFourGeoLevels)
{
    auto cell = CellOf([](int32_t, int32_t) { return 0.0f; });
    // Region (478, 256) is region (8, 6) of its 5-degree grid; cell (3, 5), quad (row 2,
    // column 7): quad column (3 + 64) x 16 + 7 = 1079 and row (5 + 48) x 16 + 2 = 850.
    SetCellTileStateRefs(cell.get(), 478, 256, 3, 5);
    const uint32_t want[4] = {106 * 160 + 134, 53 * 80 + 67, 26 * 40 + 33, 13 * 20 + 16};
    for (int32_t k = 0; k < 4; k++) EXPECT_EQ(cell->posts[Post(7, 2)].geoTileState[k], want[k]) << k;
    // The last quad of the grid's last cell names the grids' last records.
    SetCellTileStateRefs(cell.get(), 719, 359, 7, 7);
    for (int32_t k = 0; k < 4; k++) {
        const uint32_t side = (uint32_t)GeoTileStateSide(3 + k);
        EXPECT_EQ(cell->posts[Post(15, 15)].geoTileState[k], side * side - 1) << k;
        const uint32_t first = (uint32_t)((9 * 8 + 7) * 16 >> (3 + k));  // the cell's first quad
        EXPECT_EQ(cell->posts[Post(0, 0)].geoTileState[k], first * side + first)
            << k;
    }
}

TEST_F(TerrainMesh, TheDefaultCellIsFlatUntilItGetsTheTestPyramid)
{
    const TerrainCell &d = DefaultTerrainCell;
    EXPECT_EQ(d.quadsX, 16u);
    EXPECT_EQ(d.quadsZ, 16u);
    EXPECT_EQ(d.quadSizeX, (uint32_t)TERRAIN_QUAD_SIZE);
    EXPECT_EQ(d.quadSizeZ, (uint32_t)TERRAIN_QUAD_SIZE);
    EXPECT_EQ(d.rowBytes, (uint32_t)(17 * 108));
    EXPECT_EQ(d.cellFlags, 0);
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        EXPECT_EQ(d.posts[p].postIndex, p);
        EXPECT_EQ(d.posts[p].lodFlags, LOD_GEO_TEXTURE);
        EXPECT_EQ(d.posts[p].height, 0.0f);
    }
    // Before the drawer prepares it the default cell answers sea level.
    TerrainPost *quad;
    int32_t fx, fz, side;
    const float *plane;
    EXPECT_EQ(CalcTerrainCellHeight(&DefaultTerrainCell, &quad, &fx, &fz, &side, &plane, 0x200000, 0x200000), 0);

    SetTestCellHeights(&DefaultTerrainCell);
    struct Case {
        int32_t column, row;
        float height;
    };
    const Case cases[] = {
        {8, 8, 64 * 24000.0f}, {7, 8, 56 * 28000.0f}, {4, 6, 24 * 24000.0f}, {3, 3, 9 * 28000.0f},
        {0, 5, 0.0f},          {9, 0, 0.0f},          {16, 8, 0.0f},         {8, 16, 0.0f},
        {15, 15, 1 * 28000.0f},
    };
    for (const Case &c : cases) EXPECT_EQ(d.posts[Post(c.column, c.row)].height, c.height) << c.column << ", " << c.row;
    BuildCellPlanes(&DefaultTerrainCell);
    EXPECT_EQ(CalcTerrainCellHeight(&DefaultTerrainCell, &quad, &fx, &fz, &side, &plane, 0x200000, 0x200000),
              64 * 24000);
    DefaultTerrainCellInit();
}

// ---- Allocation -------------------------------------------------------------------------------
int gRefuseAt = 0, gCalls = 0;
void *RefuseOne(size_t size)
{
    return ++gCalls == gRefuseAt ? nullptr : MemAlloc(size);
}

TEST_F(TerrainMesh, ARefusedTableIsReportedAndTheTablesBeforeItAreFreedAtShutDown)
{
    FreeMeshMemory();
    EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees);
    const char *lines[6] = {
        "insufficient mesh memory\n",         "insufficient memory for parent table\n",
        "insufficient memory for LOD's pattern\n", "insufficient memory for posts\n",
        "insufficient memory for adj vertex table\n", "insufficient memory for xfmrd posts\n",
    };
    for (int32_t n = 1; n <= 6; n++) {
        const int32_t before = MemAllocCount.load(), freedBefore = MemFreeCount.load();
        gRefuseAt = n;
        gCalls = 0;
        MeshMemoryAllocFn = RefuseOne;
        EXPECT_EQ(AllocMeshMemory(), 1) << n;
        EXPECT_EQ(gCalls, n) << "nothing is asked for after the refused table";
        const void *tables[6] = {MeshMemory.trees,     MeshMemory.parents,   MeshMemory.lodPattern,
                                 MeshMemory.templates, MeshMemory.edgeMatch, MeshMemory.xformPosts};
        for (int32_t t = 0; t < 6; t++) EXPECT_EQ(tables[t] != nullptr, t < n - 1) << n << " table " << t;
        const std::string log = TestReadFile(dir + "debug.txt");
        EXPECT_NE(log.find(lines[n - 1]), std::string::npos) << n;
        FreeMeshMemory();
        EXPECT_EQ(MemAllocCount.load() - before, n - 1) << n;
        EXPECT_EQ(MemFreeCount.load() - freedBefore, n - 1) << n;
    }
    MeshMemoryAllocFn = MemAlloc;
    ASSERT_EQ(AllocMeshMemory(), 0);
    EXPECT_NE(MeshMemory.xformDone, nullptr);
    EXPECT_EQ(MeshMemory.xformDone, reinterpret_cast<uint8_t *>(MeshMemory.xformPosts + TERRAIN_POSTS));
}

}  // namespace
