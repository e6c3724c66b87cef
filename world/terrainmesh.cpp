// Terrain mesh memory and level-of-detail topology. At start-up: the default cell, then the
// tables all cells share, each built once so the per-frame refinement only indexes them: the
// post templates, the four triangle trees, the parents and levels of the posts, the edge
// matches, the post column and row tables. Per cell, from its loaded heights: the scaled
// heights with the cell's extremes, the planes of every quad's two triangles (the height
// queries read them), the morph heights, the vertex normals across the cell's edges, the
// initial level-of-detail flags and the tile-state references. Owns MeshMemory and
// DefaultTerrainCell.
#include "world/terrainmesh.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/debuglog.h"
#include "core/memory.h"
#include "render/terrainstep.h"
#include "world/world.h"

MeshMemoryRec MeshMemory;
void *(*MeshMemoryAllocFn)(size_t size) = MemAlloc;

static_assert(MESH_TREES * MESH_TREE_NODES <= MESH_TREE_ROOM);
static_assert(TERRAIN_QUADS_PER_SIDE == 1 << MESH_LEVEL);

// ---- The default cell ----------------------------------------------------------------------
// Room for 32 x 32 quads: 33 x 33 post records behind the header, of which a 16-quad cell uses
// the first 17 x 17.
static struct {
    TerrainCell cell;
    TerrainPost room[33 * 33 - TERRAIN_POSTS];
} DefaultCellStore;
TerrainCell &DefaultTerrainCell = DefaultCellStore.cell;

void DefaultTerrainCellInit(void)
{
    std::memset(static_cast<void *>(&DefaultCellStore), 0, sizeof DefaultCellStore);
    TerrainCell &c = DefaultTerrainCell;
    c.quadsX = c.quadsZ = TERRAIN_QUADS_PER_SIDE;
    c.quadSizeX = c.quadSizeZ = TERRAIN_QUAD_SIZE;
    c.rowBytes = TERRAIN_ROW_BYTES;
    for (int32_t i = 0; i < TERRAIN_POSTS; i++) {
        c.posts[i].postIndex = (uint16_t)i;
        c.posts[i].lodFlags = LOD_GEO_TEXTURE;
    }
}

// ---- Post templates --------------------------------------------------------------------------
// The refinement level of post (x, z): at even steps it stops where the two have different
// parity, at odd steps where both are odd, else both are halved; 8 when it never stops.
static uint8_t PostTemplateLevel(int32_t x, int32_t z)
{
    for (int32_t s = 0; s < MESH_TREE_LEVELS; s++) {
        if ((s & 1) == 0) {
            if ((x & 1) != (z & 1)) return (uint8_t)s;
        } else {
            if ((x & 1) && (z & 1)) return (uint8_t)s;
            x >>= 1;
            z >>= 1;
        }
    }
    return (uint8_t)MESH_TREE_LEVELS;
}

// The fraction inside a tile: a value of 1 (an edge post) is 0, the start of the next tile.
static float TexFrac(float v)
{
    while (v >= 1.0f) v -= 1.0f;
    return v;
}

static void BuildPostTemplates(PostTemplate *templates)
{
    // Tiles a cell side spans at geo levels 3 to 8 (level 8 is never drawn; it repeats 7's).
    static const float kScale[MESH_TEX_SETS] = {2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.125f};
    const float side = (float)TERRAIN_QUADS_PER_SIDE;
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        const int32_t column = p % TERRAIN_POSTS_PER_SIDE, row = p / TERRAIN_POSTS_PER_SIDE;
        PostTemplate &t = templates[p];
        t.x = (float)(column * TERRAIN_QUAD_SIZE);
        t.z = (float)(row * TERRAIN_QUAD_SIZE);
        for (int32_t k = 0; k < MESH_TEX_SETS; k++) {
            const int32_t sh = k + 3;
            PostTexSet &set = t.set[k];
            set.u = TexFrac((float)column / side * kScale[k]);
            set.v = TexFrac((float)row / side * kScale[k]);
            set.library = (uint32_t)(4 + k);
            set.block = (uint32_t)((row >> (sh + 2)) * (MESH_LEVEL >> sh) + (column >> (sh + 2)));
            set.tile = (uint32_t)(((row >> sh) & 3) * 4 + ((column >> sh) & 3));
            set.step = kScale[k] / side;
        }
        t.level = PostTemplateLevel(column, row);
    }
}

// ---- Triangle trees ----------------------------------------------------------------------------
// Nodes are taken from the table in the order the growth asks for them, which lays each tree
// out in pre-order: a node, its whole left subtree, then its whole right subtree.
static int32_t TreeTakeNode(void)
{
    MeshMemoryRec &m = MeshMemory;
    if (m.treeNodes >= MESH_TREE_ROOM) return MESH_NO_POST;
    LodTreeNode &n = m.trees[m.treeNodes];
    n.left = n.right = MESH_NO_POST;
    return m.treeNodes++;
}

static void GrowRight(int32_t d, int32_t top, int32_t node);

static void GrowLeft(int32_t d, int32_t top, int32_t node)
{
    if (node < 0) return;
    LodTreeNode *nodes = MeshMemory.trees;
    if (d != 1 && nodes[node].left < 0) nodes[node].left = TreeTakeNode();
    if (d != 1) GrowLeft(d - 1, top, nodes[node].left);
    if (d != top) GrowRight(d - 1, top, node);
}

static void GrowRight(int32_t d, int32_t top, int32_t node)
{
    if (node < 0) return;
    LodTreeNode *nodes = MeshMemory.trees;
    if (d != 0 && nodes[node].right < 0) nodes[node].right = TreeTakeNode();
    if (d != 0) GrowLeft(d, top, nodes[node].right);
    if (d - 1 > 0) GrowRight(d - 1, top, nodes[node].right);
}

// Both children take the midpoint of the long edge as their apex; which half goes left turns
// with every level (orientation f, 0 at the roots).
static void FillTreeNode(int32_t node, int32_t f)
{
    LodTreeNode *nodes = MeshMemory.trees;
    const int32_t a = nodes[node].apex, b = nodes[node].base[0], c = nodes[node].base[1];
    const int32_t mid = (b + c) / 2;
    const int32_t halves[2][2][2] = {{{a, b}, {c, a}}, {{c, a}, {a, b}}};  // [f][child]
    const int32_t children[2] = {nodes[node].left, nodes[node].right};
    for (int32_t i = 0; i < 2; i++) {
        if (children[i] < 0) continue;
        LodTreeNode &child = nodes[children[i]];
        child.apex = mid;
        child.base[0] = halves[f][i][0];
        child.base[1] = halves[f][i][1];
        FillTreeNode(children[i], f ^ 1);
    }
}

static void BuildTriangleTrees(void)
{
    // Around the centre, with the cell edges at high z, high x, low z and low x as bases.
    static const int32_t kRoots[MESH_TREES][3] = {
        {MESH_CENTRE_POST, MESH_CORNER_NW, MESH_CORNER_NE},
        {MESH_CENTRE_POST, MESH_CORNER_NE, MESH_CORNER_SE},
        {MESH_CENTRE_POST, MESH_CORNER_SE, 0},
        {MESH_CENTRE_POST, 0, MESH_CORNER_NW},
    };
    MeshMemoryRec &m = MeshMemory;
    m.treeNodes = 0;
    for (int32_t k = 0; k < MESH_TREES; k++) {
        const int32_t root = TreeTakeNode();
        m.roots[k] = root;
        m.trees[root].apex = kRoots[k][0];
        m.trees[root].base[0] = kRoots[k][1];
        m.trees[root].base[1] = kRoots[k][2];
        GrowLeft(MESH_TREE_LEVELS, MESH_TREE_LEVELS, root);
        GrowRight(MESH_TREE_LEVELS - 1, MESH_TREE_LEVELS - 1, root);
        FillTreeNode(root, 0);
    }
}

// ---- Parents and the level pattern -----------------------------------------------------------
// From a post, a child lies `step` posts away in direction dir; its own children lie in the two
// next directions, at the step halved where the axis flag says so.
struct MarkDirection {
    int8_t dx, dz;
    int8_t next[2];
    int8_t nextAxis;
};
static const MarkDirection kMarkDirections[8] = {
    {0, -1, {5, 3}, 0}, {1, -1, {6, 4}, 1}, {1, 0, {7, 5}, 0}, {1, 1, {0, 6}, 1},
    {0, 1, {1, 7}, 0},  {-1, 1, {2, 0}, 1}, {-1, 0, {3, 1}, 0}, {-1, -1, {4, 2}, 1},
};

static void MarkChild(int32_t dir, int32_t step, int32_t axisStep, int32_t x, int32_t z, int32_t slot)
{
    const MarkDirection &d = kMarkDirections[dir];
    const int32_t cx = x + d.dx * step, cz = z + d.dz * step;
    if (cx < 0 || cx >= TERRAIN_POSTS_PER_SIDE || cz < 0 || cz >= TERRAIN_POSTS_PER_SIDE) return;
    const int32_t child = cz * TERRAIN_POSTS_PER_SIDE + cx;
    PostParents &p = MeshMemory.parents[child];
    (slot ? p.second : p.first) = z * TERRAIN_POSTS_PER_SIDE + x;
    const int32_t next = step >> axisStep;
    if (next != 0) {
        MarkChild(d.next[0], next, d.nextAxis, cx, cz, 0);
        MarkChild(d.next[1], next, d.nextAxis, cx, cz, 1);
    }
    if (step > 0)
        MeshMemory.lodPattern[child] = (uint8_t)(2 * (std::bit_width((uint32_t)step) - 1) + 1 - axisStep);
}

static void BuildPostParents(void)
{
    PostParents *parents = MeshMemory.parents;
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) parents[p] = PostParents{MESH_NO_POST, 0, MESH_NO_POST, 0};
    const int32_t centre = TERRAIN_QUADS_PER_SIDE / 2;
    for (int32_t dir = 0; dir < 8; dir += 2) MarkChild(dir, centre, 1, centre, centre, (dir >> 1) & 1);
    // A parent's children numbered in ascending post order: child k sets bit 0x10 << k.
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        uint32_t bit = 0x10;
        for (int32_t c = 0; c < TERRAIN_POSTS; c++) {
            PostParents &q = parents[c];
            if (q.first != p && q.second != p) continue;
            if (q.first == p) q.firstBit = bit;
            if (q.second == p) q.secondBit = bit;
            bit <<= 1;
        }
    }
}

// ---- Edge matches ------------------------------------------------------------------------------
static void BuildEdgeMatches(PostEdgeMatch *edges)
{
    const int32_t n = TERRAIN_POSTS_PER_SIDE, last = TERRAIN_QUADS_PER_SIDE;
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        const uint32_t column = (uint32_t)(p % n), row = (uint32_t)(p / n);
        PostEdgeMatch &e = edges[p];
        e = PostEdgeMatch{};
        if (p == 0) {
            e = PostEdgeMatch{EDGE_SOUTH_WEST, {MESH_CORNER_NE, MESH_CORNER_SE, MESH_CORNER_NW}};
        } else if (row == (uint32_t)last) {
            e = PostEdgeMatch{EDGE_NORTH, {column, 0, 0}};
        } else if (row == 0) {
            e = PostEdgeMatch{EDGE_SOUTH, {(uint32_t)(last * n) + column, 0, 0}};
        } else if (column == 0) {
            e = PostEdgeMatch{EDGE_WEST, {row * n + (uint32_t)last, 0, 0}};
        } else if (column == (uint32_t)last) {
            e = PostEdgeMatch{EDGE_EAST, {row * n, 0, 0}};
        }
    }
}

// ---- Allocation ---------------------------------------------------------------------------------
// One zero-filled table through the module's allocator; its own line on failure.
template <typename T>
static int MeshTableAlloc(T **at, size_t bytes, const char *failure)
{
    void *p = MeshMemoryAllocFn(bytes);
    if (!p) {
        DebugMsg(0, 0, failure);
        return 0;
    }
    std::memset(p, 0, bytes);
    *at = static_cast<T *>(p);
    return 1;
}

int AllocMeshMemory(void)
{
    // A second start-up gives the first one's tables back before it builds its own.
    FreeMeshMemory();
    DefaultTerrainCellInit();
    MeshMemoryRec &m = MeshMemory;
    m.quadsPerSide = TERRAIN_QUADS_PER_SIDE;
    m.postsPerSide = TERRAIN_POSTS_PER_SIDE;
    m.quadShift = 22 - MESH_LEVEL;
    m.halfQuadShift = 21 - MESH_LEVEL;
    m.cornerSE = MESH_CORNER_SE;
    m.cornerNW = MESH_CORNER_NW;
    m.cornerNE = MESH_CORNER_NE;

    if (!MeshTableAlloc(&m.trees, MESH_TREE_ROOM * sizeof(LodTreeNode), "insufficient mesh memory\n")) return 1;
    if (!MeshTableAlloc(&m.parents, TERRAIN_POSTS * sizeof(PostParents), "insufficient memory for parent table\n"))
        return 1;
    if (!MeshTableAlloc(&m.lodPattern, TERRAIN_POSTS, "insufficient memory for LOD's pattern\n")) return 1;
    if (!MeshTableAlloc(&m.templates, TERRAIN_POSTS * sizeof(PostTemplate), "insufficient memory for posts\n"))
        return 1;
    if (!MeshTableAlloc(&m.edgeMatch, TERRAIN_POSTS * sizeof(PostEdgeMatch),
                        "insufficient memory for adj vertex table\n"))
        return 1;
    if (!MeshTableAlloc(&m.xformPosts, TERRAIN_POSTS * sizeof(XformPost) + MESH_XFORM_BYTES,
                        "insufficient memory for xfmrd posts\n"))
        return 1;
    m.xformDone = reinterpret_cast<uint8_t *>(m.xformPosts + TERRAIN_POSTS);

    BuildPostTemplates(m.templates);
    BuildTriangleTrees();
    BuildPostParents();
    BuildEdgeMatches(m.edgeMatch);
    GeoWindowListsClear();
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        m.postColumn[p] = (uint32_t)(p % TERRAIN_POSTS_PER_SIDE);
        m.postRow[p] = (uint32_t)(p / TERRAIN_POSTS_PER_SIDE);
    }
    GeoTileBlockSidesSet(GeoTexRingSizes);
    return 0;
}

void FreeMeshMemory(void)
{
    MeshMemoryRec &m = MeshMemory;
    if (m.xformPosts) MemFreeAndNull(&m.xformPosts);
    m.xformDone = nullptr;
    if (m.edgeMatch) MemFreeAndNull(&m.edgeMatch);
    if (m.templates) MemFreeAndNull(&m.templates);
    if (m.lodPattern) MemFreeAndNull(&m.lodPattern);
    if (m.parents) MemFreeAndNull(&m.parents);
    if (m.trees) MemFreeAndNull(&m.trees);
    m.treeNodes = 0;
}

// ---- One cell's mesh data ---------------------------------------------------------------------
// A height in units of 256 as the cell header keeps it, saturated to its 16 bits.
static int16_t HeaderHeight(double v)
{
    if (std::isnan(v)) return 0;
    if (v < -32768.0) return -32768;
    if (v > 32767.0) return 32767;
    return (int16_t)std::lround(v);
}

void ScaleCellHeights(TerrainCell *cell)
{
    if (!cell) {
        DebugTrap();
        return;
    }
    const float factor = TerrainElevScale.factor;
    float lowest = 1e8f, highest = -1e8f;
    for (int32_t i = 0; i < TERRAIN_POSTS; i++) {
        TerrainPost &post = cell->posts[i];
        post.postIndex = (uint16_t)i;
        post.height = post.loadedHeight * factor;
        if (post.loadedHeight < lowest) lowest = post.loadedHeight;
        if (post.loadedHeight > highest) highest = post.loadedHeight;
    }
    // The loaded extremes (in units of 256, as the elevation file's block gives them) times
    // the factor, so a second scaling with a new factor does not compound the first.
    cell->lowest = HeaderHeight((double)HeaderHeight(lowest / 256.0f) * factor);
    cell->highest = HeaderHeight((double)HeaderHeight(highest / 256.0f) * factor);
}

// The plane a x + b h + c z + d = 0 through three points (x, h, z): the normalised normal of
// (p1 - p0) x (p2 - p0) and d = -(normal . p0). Worked in double, kept in single precision.
static void PlaneThrough(const double *p0, const double *p1, const double *p2, float *plane)
{
    const double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0 && std::isfinite(length))
        for (double &e : n) e /= length;
    const double d = -(n[0] * p0[0] + n[1] * p0[1] + n[2] * p0[2]);
    plane[0] = (float)n[0];
    plane[1] = (float)n[1];
    plane[2] = (float)n[2];
    plane[3] = (float)d;
}

void BuildCellPlanes(TerrainCell *cell)
{
    if (!cell) {
        DebugTrap();
        return;
    }
    auto point = [cell](int32_t row, int32_t column, double *p) {
        p[0] = (double)(column * TERRAIN_QUAD_SIZE);
        p[1] = cell->posts[row * TERRAIN_POSTS_PER_SIDE + column].height;
        p[2] = (double)(row * TERRAIN_QUAD_SIZE);
    };
    for (int32_t i = 0; i < TERRAIN_QUADS_PER_SIDE; i++) {
        for (int32_t j = 0; j < TERRAIN_QUADS_PER_SIDE; j++) {
            double a[3], b[3], c[3], d[3];  // south-west, south-east, north-west, north-east
            point(i, j, a);
            point(i, j + 1, b);
            point(i + 1, j, c);
            point(i + 1, j + 1, d);
            TerrainPost &quad = cell->posts[i * TERRAIN_POSTS_PER_SIDE + j];
            if ((i ^ j) & 1) {
                // Split from south-east to north-west: the south-west triangle first.
                PlaneThrough(a, c, b, quad.plane[0]);
                PlaneThrough(d, b, c, quad.plane[1]);
            } else {
                // Split from south-west to north-east: the north-west triangle first.
                PlaneThrough(a, c, d, quad.plane[0]);
                PlaneThrough(a, d, b, quad.plane[1]);
            }
        }
    }
    cell->cellFlags |= CELL_PLANES_BUILT;
}

void SetTestCellHeights(TerrainCell *cell)
{
    if (!cell) {
        DebugTrap();
        return;
    }
    const int32_t h = TERRAIN_QUADS_PER_SIDE / 2;
    for (int32_t z = 0; z < TERRAIN_QUADS_PER_SIDE; z++) {
        for (int32_t x = 0; x < TERRAIN_QUADS_PER_SIDE; x++) {
            const int32_t value = (h - std::abs(x - h)) * (h - std::abs(z - h));
            const int32_t scale = ((x | z) & 1) ? 28000 : 24000;
            cell->posts[z * TERRAIN_POSTS_PER_SIDE + x].height = (float)value * (float)scale;
        }
    }
}

// Below every node: the apex of each child takes the mean of the node's base posts, the height
// the child's apex has while it is left out of the mesh.
static void MorphBelow(TerrainPost *posts, int32_t node)
{
    const LodTreeNode *nodes = MeshMemory.trees;
    const LodTreeNode &n = nodes[node];
    const float mean = (posts[n.base[0]].height + posts[n.base[1]].height) / 2.0f;
    for (int32_t child : {n.left, n.right}) {
        if (child < 0) continue;
        posts[nodes[child].apex].morphHeight = mean;
        MorphBelow(posts, child);
    }
}

void ComputeMorphHeights(TerrainCell *cell)
{
    if (!cell) {
        DebugTrap();
        return;
    }
    TerrainPost *posts = cell->posts;
    for (int32_t p : {0, (int32_t)MESH_CORNER_SE, (int32_t)MESH_CORNER_NW, (int32_t)MESH_CORNER_NE,
                      (int32_t)MESH_CENTRE_POST})
        posts[p].morphHeight = posts[p].height;
    // Without the mesh memory (before start-up has allocated it) there are no trees to follow.
    if (!MeshMemory.trees || MeshMemory.treeNodes < MESH_TREES * MESH_TREE_NODES) return;
    for (int32_t k = 0; k < MESH_TREES; k++) MorphBelow(posts, MeshMemory.roots[k]);
}

// The cell and its eight neighbours, [dz + 1][dx + 1]; null where none is loaded or the
// neighbour has no planes.
struct CellNeighbourhood {
    const TerrainCell *cells[3][3];
};

static const float kLevelNormal[3] = {0.0f, 1.0f, 0.0f};

// The normal of one triangle of quad (qz, qx) of the cell, qx and qz -1..16: a quad beyond an
// edge is the neighbour's quad 15 (low edge) or 0 (high edge) in that axis.
static const float *QuadFaceNormal(const CellNeighbourhood &around, int32_t qz, int32_t qx, int32_t side)
{
    const int32_t last = TERRAIN_QUADS_PER_SIDE - 1;
    const int32_t dx = qx < 0 ? -1 : qx > last ? 1 : 0;
    const int32_t dz = qz < 0 ? -1 : qz > last ? 1 : 0;
    const TerrainCell *c = around.cells[dz + 1][dx + 1];
    if (!c) return kLevelNormal;
    if (dx) qx = dx < 0 ? last : 0;
    if (dz) qz = dz < 0 ? last : 0;
    return c->posts[qz * TERRAIN_POSTS_PER_SIDE + qx].plane[side];
}

void ComputeCellNormals(TerrainCell *cell, RegionRecord *region, int32_t regionX, int32_t regionZ,
                        int32_t cellColumn, int32_t cellRow)
{
    if (!cell) {
        DebugTrap();
        return;
    }
    using StepFn = TerrainCell *(*)(RegionRecord *, int16_t, int16_t, int32_t, int32_t);
    static const StepFn kSteps[3][3] = {
        {TerrainStepSouthWest, TerrainStepSouth, TerrainStepSouthEast},
        {TerrainStepWest, nullptr, TerrainStepEast},
        {TerrainStepNorthWest, TerrainStepNorth, TerrainStepNorthEast},
    };
    CellNeighbourhood around{};
    for (int32_t dz = 0; dz < 3; dz++) {
        for (int32_t dx = 0; dx < 3; dx++) {
            if (!kSteps[dz][dx]) {
                around.cells[dz][dx] = cell;
                continue;
            }
            const TerrainCell *n = kSteps[dz][dx](region, (int16_t)regionX, (int16_t)regionZ, cellColumn, cellRow);
            // A cell without planes has no terrain to lean on: it counts as level ground.
            if (n && (n->quadsX < (uint32_t)TERRAIN_QUADS_PER_SIDE || !(n->cellFlags & CELL_PLANES_BUILT))) n = nullptr;
            around.cells[dz][dx] = n;
        }
    }
    for (int32_t z = 0; z < TERRAIN_POSTS_PER_SIDE; z++) {
        for (int32_t x = 0; x < TERRAIN_POSTS_PER_SIDE; x++) {
            float sum[3] = {0.0f, 0.0f, 0.0f};
            auto add = [&](int32_t qz, int32_t qx, int32_t side) {
                const float *n = QuadFaceNormal(around, qz, qx, side);
                for (int32_t i = 0; i < 3; i++) sum[i] += n[i];
            };
            float *normal = cell->posts[z * TERRAIN_POSTS_PER_SIDE + x].normal;
            if ((x + z) & 1) {
                // The one triangle of each quad around the post that touches it.
                add(z, x, 0);
                add(z - 1, x, 0);
                add(z - 1, x - 1, 1);
                add(z, x - 1, 1);
                const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
                for (int32_t i = 0; i < 3; i++) normal[i] = length > 0.0f ? sum[i] / length : kLevelNormal[i];
            } else {
                // The post lies on the diagonal of all four quads: both triangles of each. The
                // mean is kept as it is, not normalised; the shading is built for its length.
                for (int32_t side = 0; side < 2; side++) {
                    add(z, x, side);
                    add(z - 1, x, side);
                    add(z - 1, x - 1, side);
                    add(z, x - 1, side);
                }
                for (int32_t i = 0; i < 3; i++) normal[i] = sum[i] / 8.0f;
            }
        }
    }
}

void InitCellLodFlags(TerrainCell *cell)
{
    if (!cell) {
        DebugTrap();
        return;
    }
    const int32_t last = TERRAIN_QUADS_PER_SIDE;
    for (int32_t p = 0; p < TERRAIN_POSTS; p++) {
        const int32_t column = p % TERRAIN_POSTS_PER_SIDE, row = p / TERRAIN_POSTS_PER_SIDE;
        uint32_t &flags = cell->posts[p].lodFlags;
        flags &= ~(uint32_t)LOD_EVAL_BITS;
        if (row == 0 || row == last || column == 0 || column == last) flags |= LOD_BORDER;
    }
    for (int32_t p : {0, (int32_t)MESH_CORNER_SE, (int32_t)MESH_CORNER_NW, (int32_t)MESH_CORNER_NE,
                      (int32_t)MESH_CENTRE_POST})
        cell->posts[p].lodFlags |= LOD_ALWAYS | LOD_PRESENT;
    cell->cellFlags |= CELL_LOD_FLAGS_SET;
}

void SetCellTileStateRefs(TerrainCell *cell, int32_t regionX, int32_t regionZ, int32_t cellColumn,
                          int32_t cellRow)
{
    if (!cell) {
        DebugTrap();
        return;
    }
    // The grids hold 5 degrees, 10 regions a side: the cell's quads counted inside them. A
    // tile's record wraps by the grid's side as the grids themselves do, so no index leaves a
    // grid even for a column or row outside its region.
    auto wrap = [](int32_t v, int32_t n) { return ((v % n) + n) % n; };
    const int32_t cellsX = cellColumn + wrap(regionX, 10) * TERRAIN_REGION_CELLS_SIDE;
    const int32_t cellsZ = cellRow + wrap(regionZ, 10) * TERRAIN_REGION_CELLS_SIDE;
    for (int32_t i = 0; i < TERRAIN_QUADS_PER_SIDE; i++) {
        for (int32_t j = 0; j < TERRAIN_QUADS_PER_SIDE; j++) {
            const int32_t qx = cellsX * TERRAIN_QUADS_PER_SIDE + j, qz = cellsZ * TERRAIN_QUADS_PER_SIDE + i;
            uint32_t *refs = cell->posts[i * TERRAIN_POSTS_PER_SIDE + j].geoTileState;
            for (int32_t k = 3; k <= 6; k++) {
                const int32_t side = GeoTileStateSide(k);
                refs[k - 3] = (uint32_t)(wrap(qz >> k, side) * side + wrap(qx >> k, side));
            }
        }
    }
}
