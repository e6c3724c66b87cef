// The terrain pass: the sea-level ground, then each loaded region's visible cells back to front.
#include "render/terrainpass.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/viewcore.h"
#include "gfx/clip.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "render/lighting.h"
#include "render/scene.h"
#include "world/region.h"
#include "world/streaming.h"
#include "world/terrain.h"
#include "world/terrainview.h"

TerrainPassRec TerrainPass;

const TerrainPassCalls TerrainPassCallsDefault = {
#define TERRAIN_PASS_CALL_DEFAULT(name, ret, args) name,
    TERRAIN_PASS_CALLS(TERRAIN_PASS_CALL_DEFAULT)
#undef TERRAIN_PASS_CALL_DEFAULT
};
TerrainPassCalls g_terrainPassCalls = TerrainPassCallsDefault;

// 256 tan(k x 3.2 degrees) for k = 0 to 26, then the steep entries.
const int32_t TerrainPassTangents[TERRAIN_PASS_TANGENTS] = {
    0,   14,  29,  43,  58,  73,  89,  106, 123, 141,  160,  181,  203,    227,    254,
    284, 318, 358, 403, 458, 525, 609, 719, 870, 1091, 1452, 2147, 4096, 0x7FFF, 0x7FFF,
};

enum : int32_t {
    REGION_ZONE_FRACTIONS = 0x2000000,  // a region's width and depth in zone fractions
    CELL_ZONE_FRACTIONS = 0x400000,
    CELL_SCAN_DEPTH = 0x40,             // a cell's depth in global units / 256
    REGION_SCAN_DEPTH = 0x200,
    PITCH_TURN = 28800,
    PITCH_QUARTER = 14400,
    PITCH_GROUND = 3520,
};

static int32_t ScaleByLongitude(int64_t x)
{
    return (int32_t)((x * (int64_t)g_sceneState.lonScale + 0x8000) >> 16);
}

// ---- the pass ----------------------------------------------------------------------------------

void SceneTerrainEyeSetup(void)
{
    TerrainPassRec &t = TerrainPass;
    const uint32_t x = (uint32_t)g_viewCore.eyeEwOffset, z = (uint32_t)g_viewCore.eyeNsOffset;
    t.eyeRemX = (int32_t)(x % REGION_ZONE_FRACTIONS);
    t.eyeRemZ = (int32_t)(z % REGION_ZONE_FRACTIONS);
    t.eyeRegionX = g_viewCore.eyeEwZone * 45 + (int32_t)(x / REGION_ZONE_FRACTIONS);
    t.eyeRegionZ = g_viewCore.eyeNsZone * 45 + (int32_t)(z / REGION_ZONE_FRACTIONS);
    t.eyeCellColumn = (t.eyeRemX >> 8) / TERRAIN_CELL_UNITS;
    t.eyeCellRow = (t.eyeRemZ >> 8) / TERRAIN_CELL_UNITS;
}

// The ground no region covers: one flat quad in the fog colour at sea level out to the cell
// range, drawn first and without depth writes, so every region draws over it. Without it the
// colour buffer, which the frame's clear keeps, would show the last frame there.
static void SceneSeaLevelGround(void)
{
    DriverVect &d = g_driverVect;
    const int32_t r = (int32_t)std::min<uint32_t>(g_sceneDistances.cellRange >> 8, 0x7FFFFF);
    if (r <= 0) return;
    d.DepthMaskOff();
    const float *flat = g_polyDraw.flatColour;
    g_polyDraw.flatColour = FogColour;
    g_terrainPassCalls.DrawSeaLevelQuad(-r, -r, r, r, 1);
    g_polyDraw.flatColour = flat;
    d.DepthMaskOn();
}

void SceneTerrainPass(void)
{
    if (!g_sceneState.terrainPass) return;
    DriverVect &d = g_driverVect;
    d.DepthBias(0);
    g_sceneDrawBytes.vertexShift[0] = g_sceneDrawBytes.vertexShift[1] = 0;
    g_sceneDrawBytes.farScenePoly = 0;
    SceneSeaLevelGround();
    SceneTerrainEyeSetup();
    static const int32_t kOrder[4][4] = {{3, 2, 1, 0}, {2, 0, 3, 1}, {1, 3, 0, 2}, {0, 1, 2, 3}};
    const int32_t q = viewerRegionSlot & 3;
    const int32_t used = std::min<int32_t>(RegionWindow.usedSlots, REGION_TABLE_SLOTS);
    if (g_sceneState.objectModeBits & 4)
        for (int32_t slot = 4; slot < used; slot++) SceneDrawRegion(slot);
    for (int32_t k = 0; k < 4; k++)
        if (kOrder[q][k] < used) SceneDrawRegion(kOrder[q][k]);
    g_sceneDrawBytes.farScenePoly = 0;
    d.TexWrap();
    g_sceneDrawBytes.farScenePoly = 0;
    g_polyDraw.textureNumberPlusOne = 0;
}

void SceneRegionOrigin(const RegionRecord *region)
{
    TerrainPassRec &t = TerrainPass;
    int32_t dx = region->regionX - t.eyeRegionX;
    // Across the date line the short way round.
    if (dx > REGION_COLUMNS / 2) dx -= REGION_COLUMNS;
    if (dx < -REGION_COLUMNS / 2) dx += REGION_COLUMNS;
    const int32_t dz = region->regionZ - t.eyeRegionZ;
    t.originX = (int64_t)dx * REGION_ZONE_FRACTIONS - t.eyeRemX;
    t.originZ = (int64_t)dz * REGION_ZONE_FRACTIONS - t.eyeRemZ;
    t.originXs = ScaleByLongitude(t.originX >> 16);
    t.originZs = (int32_t)(t.originZ >> 16);
    t.offsetColumns = dx * TERRAIN_PASS_REGION_CELLS;
    t.offsetRows = dz * TERRAIN_PASS_REGION_CELLS;
}

void SceneDrawRegion(int32_t slot)
{
    RegionRecord *region = &regionTable[slot];
    if (!(region->stateFlags.load() & REGION_LOADED)) return;
    if (!region->terrainMesh) {
        DebugTrap();
        return;
    }
    TerrainPassRec &t = TerrainPass;
    SceneRegionOrigin(region);
    if (!SceneRegionFootprint(region)) return;
    SceneFootprintToCells();
    SceneFootprintScan();
    SceneSpansWiden();
    const int32_t n = TERRAIN_PASS_REGION_CELLS;
    auto start = [n](int32_t v) { return v < 0 ? n - 1 : v >= n ? 0 : v; };
    const int32_t startRow = start(t.eyeCellRow + t.offsetRows);
    const int32_t startColumn = start(t.eyeCellColumn + t.offsetColumns);
    int32_t firstRow = n, lastRow = -1;
    for (int32_t row = 0; row < n; row++)
        if (t.spans[row].first >= 0) {
            firstRow = std::min(firstRow, row);
            lastRow = row;
        }
    if (lastRow < 0) return;
    for (int32_t row = firstRow; row < startRow && row <= lastRow; row++)
        if (t.spans[row].first >= 0)
            SceneDrawCellRow(region, row, t.spans[row].first, t.spans[row].last, startColumn);
    for (int32_t row = lastRow; row >= std::max(startRow, firstRow); row--)
        if (t.spans[row].first >= 0)
            SceneDrawCellRow(region, row, t.spans[row].first, t.spans[row].last, startColumn);
}

int32_t SceneReferenceOffset(uint32_t d, uint32_t pitch, int32_t eyeAltitude)
{
    const int32_t p = (int32_t)(pitch % PITCH_TURN);
    const int32_t folded = p >= PITCH_QUARTER ? PITCH_TURN - p : p;
    // A view pitched past the vertical folds beyond the table: it reads the steepest entry.
    const int32_t index = std::min(folded / 256, TERRAIN_PASS_TANGENTS - 1);
    int64_t h = (int64_t)d * TerrainPassTangents[index];
    if (p < PITCH_QUARTER) h = -h;
    h += eyeAltitude;
    if (p >= PITCH_GROUND && p <= PITCH_QUARTER) h = 0;
    h = std::clamp<int64_t>(h, 0, TERRAIN_PASS_HEIGHT_MAX);
    return (int32_t)((h - eyeAltitude) / 65536);
}

// (x, y, z) times the zoomed view matrix, products and sums wrapping at 32 bits.
static void ViewTransform(int32_t x, int32_t y, int32_t z, RasterVertex *v)
{
    const int32_t *m = g_viewCore.viewMatrix;
    auto dot = [&](const int32_t *row) {
        return (int32_t)((uint32_t)row[0] * (uint32_t)x + (uint32_t)row[1] * (uint32_t)y +
                         (uint32_t)row[2] * (uint32_t)z);
    };
    v->x = dot(m);
    v->y = dot(m + 3);
    v->z = dot(m + 6);
}

int SceneRegionFootprint(const RegionRecord *region)
{
    (void)region;
    TerrainPassRec &t = TerrainPass;
    const int32_t cx = (int32_t)((t.originX >> 8) + 0x10000), cz = (int32_t)((t.originZ >> 8) + 0x10000);
    uint32_t d = ApproxDistance2D(cx, cz) / 2;
    if (d > TERRAIN_PASS_DISTANCE_CUT) return 0;
    d = std::max<uint32_t>(d, 0x10000);
    if (g_viewCore.eyeAltitude <= 0x200000) d /= 4;
    int32_t offset = SceneReferenceOffset(d, g_viewParams.viewPitchRoll[0], g_viewCore.eyeAltitude);
    const int32_t x0 = t.originXs, x1 = ScaleByLongitude((t.originX >> 16) + REGION_SCAN_DEPTH);
    const int32_t z0 = t.originZs, z1 = z0 + REGION_SCAN_DEPTH;
    const int32_t corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    RasterVertexList *list = nullptr;
    for (int tries = 0; tries < 6 && !list; tries++, offset >>= 1) {
        t.referenceOffset = offset;
        RasterVertexList *l = g_rasterLists.current;
        for (int k = 0; k < 4; k++) ViewTransform(corners[k][0], offset, corners[k][1], &l->v[k]);
        l->count = 4;
        g_polyClipModes.clipOnly = 1;
        if (G2dPolyClipDraw()) list = g_rasterLists.current;
        g_polyClipModes.clipOnly = 0;
    }
    if (!list || list->count < 3) return 0;
    t.footprintCount = std::min<int32_t>(list->count, TERRAIN_PASS_FOOTPRINT_MAX);
    for (int32_t i = 0; i < t.footprintCount; i++) {
        RasterVertex *v = &list->v[i];
        RasterVertex *out = v;
        TransformByEyeMatrix(v->x, v->y, v->z, &out);
        t.footprint[i][0] = v->x;
        t.footprint[i][1] = v->z;
    }
    return 1;
}

void SceneFootprintToCells(void)
{
    TerrainPassRec &t = TerrainPass;
    const int32_t width = std::max<int32_t>(g_sceneState.scaledCellWidth, 1);
    const int32_t last = TERRAIN_PASS_REGION_CELLS - 1;
    t.cellCount = 0;
    for (int32_t i = 0; i < t.footprintCount; i++) {
        int32_t column = ((t.footprint[i][0] / 256) - t.originXs) / width;
        int32_t row = ((t.footprint[i][1] / 256) - t.originZs) / CELL_SCAN_DEPTH;
        column = std::clamp(column, 0, last);
        row = std::clamp(row, 0, last);
        auto same = [&](int32_t k) { return t.cells[k][0] == column && t.cells[k][1] == row; };
        if (t.cellCount >= 1 && same(t.cellCount - 1)) continue;
        if (t.cellCount >= 2 && same(t.cellCount - 2)) continue;
        t.cells[t.cellCount][0] = column;
        t.cells[t.cellCount][1] = row;
        t.cellCount++;
    }
    if (t.cellCount > 2 && t.cells[t.cellCount - 1][0] == t.cells[0][0] && t.cells[t.cellCount - 1][1] == t.cells[0][1])
        t.cellCount--;
}

// Every edge of the cell polygon (a single vertex and a pair included) walked row by row in
// 16.16 steps, each row keeping the least and greatest column its edges reach: for a convex
// polygon these are its left and right chains.
void SceneFootprintScan(void)
{
    TerrainPassRec &t = TerrainPass;
    const int32_t last = TERRAIN_PASS_REGION_CELLS - 1;
    for (TerrainPassSpan &s : t.spans) s = {-1, -1};
    auto mark = [&](int32_t row, int32_t column) {
        if (row < 0 || row > last) return;
        column = std::clamp(column, 0, last);
        TerrainPassSpan &s = t.spans[row];
        if (s.first < 0) {
            s = {column, column};
        } else {
            s.first = std::min(s.first, column);
            s.last = std::max(s.last, column);
        }
    };
    for (int32_t i = 0; i < t.cellCount; i++) {
        const int32_t *a = t.cells[i], *b = t.cells[(i + 1) % t.cellCount];
        mark(a[1], a[0]);
        const int32_t rows = std::abs(b[1] - a[1]);
        if (rows == 0) {
            mark(b[1], b[0]);
            continue;
        }
        const int32_t dir = b[1] > a[1] ? 1 : -1;
        const int32_t step = (int32_t)(((int64_t)(b[0] - a[0]) << 16) / rows);
        int32_t x = a[0] << 16;
        for (int32_t k = 1; k <= rows; k++) {
            x += step;
            mark(a[1] + dir * k, (x + 0x8000) >> 16);
        }
    }
}

void SceneSpansWiden(void)
{
    TerrainPassRec &t = TerrainPass;
    const int32_t n = TERRAIN_PASS_REGION_CELLS, last = n - 1;
    TerrainPassSpan wide[TERRAIN_PASS_REGION_CELLS];
    for (int32_t row = 0; row < n; row++) {
        const TerrainPassSpan &s = t.spans[row];
        wide[row] = s.first < 0 ? TerrainPassSpan{-1, -1} : TerrainPassSpan{std::max(s.first - 1, 0), std::min(s.last + 1, last)};
    }
    int32_t firstRow = -1, lastRow = -1;
    for (int32_t row = 0; row < n; row++)
        if (wide[row].first >= 0) {
            if (firstRow < 0) firstRow = row;
            lastRow = row;
        }
    if (firstRow < 0) return;
    if (lastRow < last) wide[lastRow + 1] = wide[lastRow];
    if (firstRow > 0) wide[firstRow - 1] = wide[firstRow];
    // Only the rows of the list (the copies included) take the union.
    for (int32_t row = 0; row < n; row++) {
        TerrainPassSpan u = wide[row];
        if (u.first >= 0)
            for (int32_t k = row - 1; k <= row + 1; k += 2) {
                if (k < 0 || k > last || wide[k].first < 0) continue;
                u.first = std::min(u.first, wide[k].first);
                u.last = std::max(u.last, wide[k].last);
            }
        t.spans[row] = u;
    }
}

void SceneDrawCellRow(RegionRecord *region, int32_t row, int32_t first, int32_t last, int32_t startColumn)
{
    if (first < startColumn)
        for (int32_t column = first; column <= std::min(last, startColumn - 1); column++)
            SceneDrawCellChecked(region, column, row);
    for (int32_t column = last; column >= std::max(first, startColumn); column--) SceneDrawCellChecked(region, column, row);
}

void SceneDrawCellChecked(RegionRecord *region, int32_t column, int32_t row) { SceneDrawCell(region, column, row); }

void SceneDrawCell(RegionRecord *region, int32_t column, int32_t row)
{
    const int32_t n = TERRAIN_PASS_REGION_CELLS;
    if (column < 0 || column >= n || row < 0 || row >= n) return;
    uint32_t offset;
    std::memcpy(&offset, region->terrainMesh + 4 * (row * n + column), sizeof offset);
    if (offset < (uint32_t)REGION_MESH_CELLS_AT || offset > (uint32_t)REGION_MESH_BYTES - (uint32_t)TERRAIN_CELL_BYTES ||
        offset % 4 != 0) {
        DebugTrap();
        return;
    }
    TerrainCell *cell = reinterpret_cast<TerrainCell *>(region->terrainMesh + offset);
    if (cell->quadsX < 10) return;
    if (cell->quadsZ == 0) {
        DebugTrap();
        return;
    }
    SceneDrawCellTerrain(region, cell, column, row);
}

void SceneDrawCellTerrain(RegionRecord *region, TerrainCell *cell, int32_t column, int32_t row)
{
    const TerrainPassRec &t = TerrainPass;
    const int64_t lowX = t.originX + (int64_t)column * CELL_ZONE_FRACTIONS;
    const int64_t lowZ = t.originZ + (int64_t)row * CELL_ZONE_FRACTIONS;
    const int64_t centreX = ((lowX >> 8) + cell->cellWidth / 2) * (int64_t)g_sceneState.lonScale >> 16;
    const int64_t centreZ = (lowZ >> 8) + cell->cellDepth / 2;
    const int64_t ax = std::llabs(centreX), az = std::llabs(centreZ);
    // (2 max + min) of the centre in zone fractions, / 512: about the distance in global units.
    const int64_t planar = (2 * std::max(ax, az) + std::min(ax, az)) * 256 / 512;
    const int64_t distance = planar * TerrainView.fovFactorInt / 256;
    if (distance > (int64_t)g_sceneDistances.cellRange) return;
    g_terrainPassCalls.DrawTerrain(region, cell, (int32_t)lowX, (int32_t)lowZ,
                                   column + t.offsetColumns - t.eyeCellColumn, row + t.offsetRows - t.eyeCellRow,
                                   region->regionX, region->regionZ, column, row);
}

// ---- scenery -----------------------------------------------------------------------------------

void SceneDrawMissionScenery(void) {}
int SceneNearSceneryFill(const SceneNearEntry *, SceneDrawItem *, uint32_t *) { return 1; }
