// Terrain mesh memory: the default cell, and the preparation of a cell's mesh data from its
// loaded heights: the heights scaled by the elevation factor, the cell's lowest and highest
// height with them, and the planes of every quad's two triangles, which the height queries
// read. Owns DefaultTerrainCell. The level-of-detail tables come with the mesh topology.
#include "world/terrainmesh.h"

#include <cmath>
#include <cstring>

#include "core/debuglog.h"
#include "world/world.h"

TerrainCell DefaultTerrainCell;

enum : uint32_t { LOD_GEO_TEXTURE = 0x80000000u };

void DefaultTerrainCellInit(void)
{
    TerrainCell &c = DefaultTerrainCell;
    std::memset(static_cast<void *>(&c), 0, sizeof c);
    c.quadsX = c.quadsZ = TERRAIN_QUADS_PER_SIDE;
    c.quadSizeX = c.quadSizeZ = TERRAIN_QUAD_SIZE;
    c.rowBytes = TERRAIN_ROW_BYTES;
    for (int32_t i = 0; i < TERRAIN_POSTS; i++) {
        c.posts[i].postIndex = (uint16_t)i;
        c.posts[i].lodFlags = LOD_GEO_TEXTURE;
    }
}

int AllocMeshMemory(void)
{
    DefaultTerrainCellInit();
    return 0;
}

void FreeMeshMemory(void) {}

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
