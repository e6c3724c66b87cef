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
#include "render/airportlights.h"
#include "render/lighting.h"
#include "render/scene.h"
#include "mission/mission.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/modelslot.h"
#include "render/modelverts.h"
#include "render/shadows.h"
#include "render/worldrender.h"
#include "world/airports.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/sceneworld.h"
#include "world/terraincell.h"
#include "world/streaming.h"
#include "world/terrain.h"
#include "world/terrainview.h"

// Draws the ground and its scenery for one frame, far to near. The eye is first placed in a region
// and a cell; then a loaded region's square is clipped to the view, turned into a polygon of
// cells, scanned into row spans, widened and drawn cell by cell, with a cell's objects after its
// terrain. TerrainPass carries the eye, the region origin and the spans between these steps, and
// SceneCell carries the current cell to the object walks, so the steps depend on their order. Near
// objects are put on a separate list and left out of the cell's own draw. Airport patches and
// runway lights follow the regions.
TerrainPassRec TerrainPass;

// The macro turns the names of TERRAIN_PASS_CALLS into table entries in list order, so a function
// added to that list needs no edit here.
const TerrainPassCalls TerrainPassCallsDefault = {
#define TERRAIN_PASS_CALL_DEFAULT(name, ret, args) name,
    TERRAIN_PASS_CALLS(TERRAIN_PASS_CALL_DEFAULT)
#undef TERRAIN_PASS_CALL_DEFAULT
};
// The pass draws through this writable copy, so an entry can be replaced and later restored from
// the defaults.
TerrainPassCalls g_terrainPassCalls = TerrainPassCallsDefault;

// 256 tan(k x 3.2 degrees) for k = 0 to 26, then the steep entries.
const int32_t TerrainPassTangents[TERRAIN_PASS_TANGENTS] = {
    0,   14,  29,  43,  58,  73,  89,  106, 123, 141,  160,  181,  203,    227,    254,
    284, 318, 358, 403, 458, 525, 609, 719, 870, 1091, 1452, 2147, 4096, 0x7FFF, 0x7FFF,
};

// A zone fraction is 1/256 of a global unit. The sizes fit together: 8 cells of 0x400000 make a
// region of 0x2000000, and 45 regions make a zone of 0x5A000000. The scan sizes are the same
// lengths shifted right by 16, so 0x400000 becomes 0x40.
enum : int32_t {
    REGION_ZONE_FRACTIONS = 0x2000000,  // a region's width and depth in zone fractions
    CELL_ZONE_FRACTIONS = 0x400000,
    CELL_SCAN_DEPTH = 0x40,             // a cell's depth in global units / 256
    REGION_SCAN_DEPTH = 0x200,
    // A turn of 28800 gives 80 pitch units to a degree, so PITCH_GROUND is 44 degrees.
    PITCH_TURN = 28800,
    PITCH_QUARTER = 14400,
    PITCH_GROUND = 3520,
    AIRPORT_PATCH_RENDER_MODE = 10,
    AIRPORT_DEPTH_WORD = 0x100000,
    RUNWAY_LIGHTS_DEPTH_BIAS = 15,
    CELL_OBJECTS_CEILING = 0x800000,     // altitude units: cell objects drawn in cell order
    AIRPORT_PATCHES_CEILING = 0x2000000,
    AIRPORT_STRINGS_CEILING = 0x3000000,
    NEAR_LIMIT_BIG = 0x2000,
    BIG_ANYWHERE_HEIGHT = 0x500,         // a box this high, or a model this big, ignores the object range
    EYE_DISTANCE_CAP = 0x7FFF,
    ZONE_FRACTIONS = 0x5A000000,
    ZONE_GLOBAL_UNITS = 0x5A0000,
    REGIONS_PER_ZONE = 45,
};

static int32_t ScaleByLongitude(int64_t x)
{
    // A 16.16 product rounded to nearest: with a scale of 0x8000, 3 gives 0x18000 + 0x8000 =
    // 0x20000, so 2.
    return (int32_t)((x * (int64_t)g_sceneState.lonScale + 0x8000) >> 16);
}

// ---- the pass ----------------------------------------------------------------------------------

void SceneTerrainEyeSetup(void)
{
    // Splits the eye's position within its zone into a region, a remainder inside that region and
    // a cell. SceneRegionOrigin and the row order read these, so this runs before a region is
    // drawn. An offset of 0x5000000 is region 2 of the zone with remainder 0x1000000.
    TerrainPassRec &t = TerrainPass;
    // Taken as unsigned so that the divisions and remainders below cannot come out negative.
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
    // The quad is given in 1/256 of the range's units, and the cap keeps both r and -r well inside
    // 32 bits.
    const int32_t r = (int32_t)std::min<uint32_t>(g_sceneDistances.cellRange >> 8, 0x7FFFFF);
    if (r <= 0) return;
    d.DepthMaskOff();
    // The flat colour pointer is shared by all polygon drawing, so it is swapped for this one quad
    // and put back.
    const float *flat = g_polyDraw.flatColour;
    g_polyDraw.flatColour = FogColour;
    g_terrainPassCalls.DrawSeaLevelQuad(-r, -r, r, r, 1);
    g_polyDraw.flatColour = flat;
    d.DepthMaskOn();
}

// Runs the whole pass. The sea quad comes before the regions because it writes no depth and must
// be painted over, and the eye setup comes before the first SceneDrawRegion.
void SceneTerrainPass(void)
{
    if (!g_sceneState.terrainPass) return;
    DriverVect &d = g_driverVect;
    d.DepthBias(0);
    g_sceneDrawBytes.vertexShift[0] = g_sceneDrawBytes.vertexShift[1] = 0;
    g_sceneDrawBytes.farScenePoly = 0;
    SceneSeaLevelGround();
    SceneTerrainEyeSetup();
    // Cleared once a frame: the first failed add to the near list sets it, and collection then
    // stops for the remaining cells.
    SceneCell.nearListFull = 0;
    // The object walk reads the slots' models (their radius, their footprint) before any
    // model draw of this frame: a model freed since the last frame is forgotten first.
    ModelSlotsForgetFreed();
    // Row q lists the four near slots from the one opposite the viewer's (3 - q) to the viewer's
    // own, which is drawn last. For slot 1 the order is 2, 0, 3, 1.
    static const int32_t kOrder[4][4] = {{3, 2, 1, 0}, {2, 0, 3, 1}, {1, 3, 0, 2}, {0, 1, 2, 3}};
    const int32_t q = viewerRegionSlot & 3;
    const int32_t used = std::min<int32_t>(RegionWindow.usedSlots, REGION_TABLE_SLOTS);
    // Slots from 4 up go before the four near ones, so the near regions paint over them.
    if (g_sceneState.objectModeBits & 4)
        for (int32_t slot = 4; slot < used; slot++) SceneDrawRegion(slot);
    // With fewer than four slots in use, the order entries beyond them are passed over.
    for (int32_t k = 0; k < 4; k++)
        if (kOrder[q][k] < used) SceneDrawRegion(kOrder[q][k]);
    g_sceneDrawBytes.farScenePoly = 0;
    if (g_sceneState.objectModeBits & 4) {
        g_sceneDrawBytes.polyDrawFlags = 0;
        AirportPlacement.patchMode = AIRPORT_PATCH_RENDER_MODE;
        g_sceneDrawBytes.drawDepthWord = AIRPORT_DEPTH_WORD;
        // Must run before the runway lights: it stores the eye distance and brightness in the
        // airport records that SceneRunwayLightsPass tests.
        SceneAirportLightsPass();
        d.DepthBias(RUNWAY_LIGHTS_DEPTH_BIAS);
        d.FogOff();
        SceneRunwayLightsPass();
        // The bias is driver state that outlives the pass, so it goes back to 0 for the draws that
        // follow.
        d.DepthBias(0);
    }
    d.TexWrap();
    g_sceneDrawBytes.farScenePoly = 0;
    g_polyDraw.textureNumberPlusOne = 0;
}

void SceneRegionOrigin(const RegionRecord *region)
{
    // Places the region's low corner relative to the eye, in zone fractions and again in the
    // coarse scan units. The footprint, the cell terrain and the airport walk all read the result,
    // so it holds for one region at a time.
    TerrainPassRec &t = TerrainPass;
    int32_t dx = region->regionX - t.eyeRegionX;
    // Across the date line the short way round.
    if (dx > REGION_COLUMNS / 2) dx -= REGION_COLUMNS;
    // With the eye in the last column and the region in column 0, dx starts at 1 - REGION_COLUMNS
    // and becomes 1, one region to the east.
    if (dx < -REGION_COLUMNS / 2) dx += REGION_COLUMNS;
    const int32_t dz = region->regionZ - t.eyeRegionZ;
    // Held in 64 bits, since a region 64 columns away is already 0x80000000 zone fractions off,
    // past a signed 32-bit value.
    t.originX = (int64_t)dx * REGION_ZONE_FRACTIONS - t.eyeRemX;
    t.originZ = (int64_t)dz * REGION_ZONE_FRACTIONS - t.eyeRemZ;
    t.originXs = ScaleByLongitude(t.originX >> 16);
    t.originZs = (int32_t)(t.originZ >> 16);
    // Added to a column of this region, this gives the column counted from the eye's own region.
    t.offsetColumns = dx * TERRAIN_PASS_REGION_CELLS;
    t.offsetRows = dz * TERRAIN_PASS_REGION_CELLS;
}

// Finds which cells of one region are in view and draws them towards the eye. A slot that is not
// loaded is passed over quietly, while a loaded one without a mesh traps.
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
    // These three hand over through TerrainPass: clipped corners become cells, cells become row
    // spans, and the spans are widened in place.
    SceneFootprintToCells();
    SceneFootprintScan();
    SceneSpansWiden();
    const int32_t n = TERRAIN_PASS_REGION_CELLS;
    // Gives the row or column of this region nearest the eye. With 8 cells and the eye in row 3, a
    // region one to the north sums to 3 + 8 = 11 and takes row 0, one to the south sums to -5 and
    // takes row 7, and the eye's own region keeps row 3.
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
    // Rows are drawn from both ends inwards, so the eye's row comes last and nearer ground paints
    // over farther. Spans 1 to 6 with start row 4 go 1, 2, 3, then 6, 5, 4.
    for (int32_t row = firstRow; row < startRow && row <= lastRow; row++)
        if (t.spans[row].first >= 0)
            SceneDrawCellRow(region, row, t.spans[row].first, t.spans[row].last, startColumn);
    // The lower bound takes firstRow too, so a start row below the visible rows does not lead the
    // walk outside them.
    for (int32_t row = lastRow; row >= std::max(startRow, firstRow); row--)
        if (t.spans[row].first >= 0)
            SceneDrawCellRow(region, row, t.spans[row].first, t.spans[row].last, startColumn);
}

int32_t SceneReferenceOffset(uint32_t d, uint32_t pitch, int32_t eyeAltitude)
{
    // Estimates the ground height where the view's centre line is at distance d, and returns it
    // relative to the eye in scan units. With d = 0x10000 and pitch 800 (10 degrees down), entry 3
    // is 43, so the height drops by 43 x 65536 and, unless the clamp acts, the result is -43.
    const int32_t p = (int32_t)(pitch % PITCH_TURN);
    // The angle away from level, whether the view points down (below a quarter turn) or up.
    const int32_t folded = p >= PITCH_QUARTER ? PITCH_TURN - p : p;
    // A view pitched past the vertical folds beyond the table: it reads the steepest entry.
    const int32_t index = std::min(folded / 256, TERRAIN_PASS_TANGENTS - 1);
    // The table holds 256 times the tangent, which also turns d from global units into altitude
    // units.
    int64_t h = (int64_t)d * TerrainPassTangents[index];
    if (p < PITCH_QUARTER) h = -h;
    h += eyeAltitude;
    // From 44 degrees down to the vertical the height is taken as sea level. An eye at 0x400000
    // then gives an offset of -64.
    if (p >= PITCH_GROUND && p <= PITCH_QUARTER) h = 0;
    h = std::clamp<int64_t>(h, 0, TERRAIN_PASS_HEIGHT_MAX);
    return (int32_t)((h - eyeAltitude) / 65536);
}

// (x, y, z) times the zoomed view matrix, products and sums wrapping at 32 bits.
static void ViewTransform(int32_t x, int32_t y, int32_t z, RasterVertex *v)
{
    const int32_t *m = g_viewCore.viewMatrix;
    auto dot = [&](const int32_t *row) {
        // Multiplied as unsigned because signed overflow is undefined in C++, while unsigned
        // arithmetic wraps.
        return (int32_t)((uint32_t)row[0] * (uint32_t)x + (uint32_t)row[1] * (uint32_t)y +
                         (uint32_t)row[2] * (uint32_t)z);
    };
    v->x = dot(m);
    v->y = dot(m + 3);
    v->z = dot(m + 6);
}

// Clips the region's square, laid flat at an estimated ground height, against the view and leaves
// the visible polygon in TerrainPass.footprint. Returns 0 when the region is too far away or
// nothing of it is left, and the region is then not drawn.
int SceneRegionFootprint(const RegionRecord *region)
{
    (void)region;
    TerrainPassRec &t = TerrainPass;
    // The region's centre: 0x10000 global units is half of its 0x20000 width.
    const int32_t cx = (int32_t)((t.originX >> 8) + 0x10000), cz = (int32_t)((t.originZ >> 8) + 0x10000);
    uint32_t d = ApproxDistance2D(cx, cz) / 2;
    if (d > TERRAIN_PASS_DISTANCE_CUT) return 0;
    d = std::max<uint32_t>(d, 0x10000);
    // With a low eye the height is estimated at a quarter of the distance, so d can fall to
    // 0x4000, below the minimum set above.
    if (g_viewCore.eyeAltitude <= 0x200000) d /= 4;
    int32_t offset = SceneReferenceOffset(d, g_viewParams.viewPitchRoll[0], g_viewCore.eyeAltitude);
    // East-west lengths shrink with latitude, so x goes through the longitude scale and z does
    // not.
    const int32_t x0 = t.originXs, x1 = ScaleByLongitude((t.originX >> 16) + REGION_SCAN_DEPTH);
    const int32_t z0 = t.originZs, z1 = z0 + REGION_SCAN_DEPTH;
    const int32_t corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    RasterVertexList *list = nullptr;
    // When nothing survives the clip, the plane is moved halfway towards eye level and tried
    // again, six times in all. An offset of -43 runs through -22, -11, -6, -3 and -2. The offset
    // of the last try stays in referenceOffset, because the loop halves its own copy once more
    // after a success.
    for (int tries = 0; tries < 6 && !list; tries++, offset >>= 1) {
        t.referenceOffset = offset;
        // Fetched afresh for each try, and again after the clip, since the clipper can leave its
        // result in another list and make that one current.
        RasterVertexList *l = g_rasterLists.current;
        for (int k = 0; k < 4; k++) ViewTransform(corners[k][0], offset, corners[k][1], &l->v[k]);
        l->count = 4;
        // The mode is shared with ordinary polygon drawing, so it is set just around the clip and
        // cleared on success and failure alike.
        g_polyClipModes.clipOnly = 1;
        if (G2dPolyClipDraw()) list = g_rasterLists.current;
        g_polyClipModes.clipOnly = 0;
    }
    if (!list || list->count < 3) return 0;
    // The clipper can add corners to the square; those beyond the footprint array's size are
    // dropped.
    t.footprintCount = std::min<int32_t>(list->count, TERRAIN_PASS_FOOTPRINT_MAX);
    for (int32_t i = 0; i < t.footprintCount; i++) {
        RasterVertex *v = &list->v[i];
        RasterVertex *out = v;
        // Takes the clipped corner from view space back to world axes. The output pointer is the
        // vertex itself, so the results are read from v.
        TransformByEyeMatrix(v->x, v->y, v->z, &out);
        t.footprint[i][0] = v->x;
        t.footprint[i][1] = v->z;
    }
    return 1;
}

// Turns the footprint's corners into a polygon of cell numbers. It can shrink to two cells or one,
// which the scan also accepts.
void SceneFootprintToCells(void)
{
    TerrainPassRec &t = TerrainPass;
    // At least 1, because the column is found by dividing by it.
    const int32_t width = std::max<int32_t>(g_sceneState.scaledCellWidth, 1);
    const int32_t last = TERRAIN_PASS_REGION_CELLS - 1;
    t.cellCount = 0;
    for (int32_t i = 0; i < t.footprintCount; i++) {
        // Footprint values are 256 times the scan units. A corner 0x90 units past the region's low
        // edge in z falls in row 0x90 / 0x40 = 2.
        int32_t column = ((t.footprint[i][0] / 256) - t.originXs) / width;
        int32_t row = ((t.footprint[i][1] / 256) - t.originZs) / CELL_SCAN_DEPTH;
        // A corner just outside the region counts as the cell at its edge, so the polygon stays
        // within the region's grid.
        column = std::clamp(column, 0, last);
        row = std::clamp(row, 0, last);
        auto same = [&](int32_t k) { return t.cells[k][0] == column && t.cells[k][1] == row; };
        // Drops a repeat of the last cell, and also of the one before it, so a path that goes from
        // A to B and back to A leaves no spur.
        if (t.cellCount >= 1 && same(t.cellCount - 1)) continue;
        if (t.cellCount >= 2 && same(t.cellCount - 2)) continue;
        t.cells[t.cellCount][0] = column;
        t.cells[t.cellCount][1] = row;
        t.cellCount++;
    }
    // The scan closes the polygon by itself, so a last cell equal to the first is redundant.
    if (t.cellCount > 2 && t.cells[t.cellCount - 1][0] == t.cells[0][0] && t.cells[t.cellCount - 1][1] == t.cells[0][1])
        t.cellCount--;
}

// Every edge of the cell polygon (a single vertex and a pair included) walked row by row in
// 16.16 steps, each row keeping the least and greatest column its edges reach: for a convex
// polygon these are its left and right chains.
void SceneFootprintScan(void)
{
    // Leaves first = -1 in a row the polygon does not touch, which the widening and drawing steps
    // take as empty.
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
        // The modulo joins the last cell to the first. A single cell is paired with itself and
        // marks its own row.
        const int32_t *a = t.cells[i], *b = t.cells[(i + 1) % t.cellCount];
        mark(a[1], a[0]);
        const int32_t rows = std::abs(b[1] - a[1]);
        // A level edge marks both its ends and stops here, which also keeps the division below
        // from having a zero divisor.
        if (rows == 0) {
            mark(b[1], b[0]);
            continue;
        }
        const int32_t dir = b[1] > a[1] ? 1 : -1;
        // From column 1, row 0 to column 4, row 2 the step is 0x18000: row 1 reaches 2.5, which
        // rounds to column 3, and row 2 reaches column 4.
        const int32_t step = (int32_t)(((int64_t)(b[0] - a[0]) << 16) / rows);
        int32_t x = a[0] << 16;
        for (int32_t k = 1; k <= rows; k++) {
            x += step;
            mark(a[1] + dir * k, (x + 0x8000) >> 16);
        }
    }
}

// Gives the spans a margin of one cell on all sides, as the footprint comes from a single flat
// plane while real ground lies above or below it. A lone cell at row 3, column 4 becomes rows 2 to
// 4, columns 3 to 5.
void SceneSpansWiden(void)
{
    TerrainPassRec &t = TerrainPass;
    const int32_t n = TERRAIN_PASS_REGION_CELLS, last = n - 1;
    // A separate copy, so the union below reads its neighbours as they were and the growth does
    // not run on from row to row.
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
    // Nothing was marked, so the spans stay empty and SceneDrawRegion stops.
    if (firstRow < 0) return;
    // Copied outwards from the end rows; at the region's border there is no further row to fill.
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

// Draws a row from both ends towards the eye's column, which comes last, the same way
// SceneDrawRegion orders the rows.
void SceneDrawCellRow(RegionRecord *region, int32_t row, int32_t first, int32_t last, int32_t startColumn)
{
    if (first < startColumn)
        for (int32_t column = first; column <= std::min(last, startColumn - 1); column++)
            SceneDrawCellChecked(region, column, row);
    for (int32_t column = last; column >= std::max(first, startColumn); column--) SceneDrawCellChecked(region, column, row);
}

// Passes straight on; the range and mesh checks are in SceneDrawCell.
void SceneDrawCellChecked(RegionRecord *region, int32_t column, int32_t row) { SceneDrawCell(region, column, row); }

// Draws one cell's terrain, then fills SceneCell for the object walks and draws the cell's two
// object lists. The context has to be complete before collection starts.
void SceneDrawCell(RegionRecord *region, int32_t column, int32_t row)
{
    const int32_t n = TERRAIN_PASS_REGION_CELLS;
    if (column < 0 || column >= n || row < 0 || row >= n) return;
    uint32_t offset;
    // The mesh starts with a table of 32-bit cell offsets, row by row: with 8 cells a side, row 2,
    // column 3 is entry 19 at byte 76.
    std::memcpy(&offset, region->terrainMesh + 4 * (row * n + column), sizeof offset);
    // The offset is data from the mesh, so it must lie past the table, leave room for a whole cell
    // record and be a multiple of 4 before it is used as a pointer.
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
    // Comes first for the depth order, and because it sets cellDistance, which the context takes
    // below even when the terrain itself is out of range.
    SceneDrawCellTerrain(region, cell, column, row);
    SceneCellContextRec &c = SceneCell;
    const TerrainPassRec &t = TerrainPass;
    c.region = region;
    // The slot number plus one, so that 0 can mean no region.
    c.regionHandle = (uint32_t)(region - regionTable) + 1;
    c.cell = cell;
    c.column = column;
    c.row = row;
    c.relColumn = column + t.offsetColumns - t.eyeCellColumn;
    c.relRow = row + t.offsetRows - t.eyeCellRow;
    // The cell's low corner within its zone. The largest value is 359 x 0x400000, which still fits
    // the 32-bit fields it is later copied to.
    c.originX = (int64_t)((region->regionX % REGIONS_PER_ZONE) * TERRAIN_PASS_REGION_CELLS + column) * CELL_ZONE_FRACTIONS;
    c.originZ = (int64_t)((region->regionZ % REGIONS_PER_ZONE) * TERRAIN_PASS_REGION_CELLS + row) * CELL_ZONE_FRACTIONS;
    c.zoneX = (uint8_t)(region->regionX / REGIONS_PER_ZONE);
    c.zoneZ = (uint8_t)(region->regionZ / REGIONS_PER_ZONE);
    c.distance = t.cellDistance;
    c.terrain = 1;
    // Collected before the lists are drawn, because the draw leaves out the records that
    // collection marks as listed.
    if (g_sceneState.objectModeBits & 2) SceneCellObjectsCollect();
    if (!(g_sceneState.objectModeBits & 1) || g_viewCore.eyeAltitude > CELL_OBJECTS_CEILING) return;
    const int32_t index = row * n + column;
    uint8_t *lists[2] = {region->objects, region->supplementalObjects};
    const int32_t sizes[2] = {region->objectsSize, region->supplementalObjectsSize};
    auto drawLists = [&] {
        for (int k = 0; k < 2; k++) {
            SceneryObject *first = lists[k] ? SceneryFirstObject(lists[k], sizes[k], index) : nullptr;
            // The byte count runs from the cell's first record to the end of the region's whole
            // list, and bounds the walk.
            if (first) SceneDrawObjectList(reinterpret_cast<uint8_t *>(first), sizes[k] - (int32_t)(reinterpret_cast<uint8_t *>(first) - lists[k]));
        }
    };
    g_sceneDrawBytes.polyDrawFlags = 2;
    // In this near mode the lists are drawn twice: first without fog and with shadowMode 1, then
    // with fog and shadowMode 2.
    if (g_sceneState.nearPassFlag && g_sceneState.nearMode == 2) {
        DriverVect &d = g_driverVect;
        d.FogOff();
        d.DepthFuncNormal();
        g_modelDraw.tableMode = 1;
        g_modelDraw.shadowMode = 1;
        drawLists();
        g_modelDraw.tableMode = 0;
        g_modelDraw.shadowMode = 2;
        // As in the near pass, the second draw of the lists keeps the normal compare.
        d.FogOn();
    }
    drawLists();
}

void SceneDrawCellTerrain(RegionRecord *region, TerrainCell *cell, int32_t column, int32_t row)
{
    const TerrainPassRec &t = TerrainPass;
    const int64_t lowX = t.originX + (int64_t)column * CELL_ZONE_FRACTIONS;
    const int64_t lowZ = t.originZ + (int64_t)row * CELL_ZONE_FRACTIONS;
    // Longitude scaling applies to the east-west part alone. The centre is used so that the
    // distance does not depend on which corner faces the eye.
    const int64_t centreX = ((lowX >> 8) + cell->cellWidth / 2) * (int64_t)g_sceneState.lonScale >> 16;
    const int64_t centreZ = (lowZ >> 8) + cell->cellDepth / 2;
    const int64_t ax = std::llabs(centreX), az = std::llabs(centreZ);
    // (2 max + min) of the centre in zone fractions, / 512: about the distance in global units.
    const int64_t planar = (2 * std::max(ax, az) + std::min(ax, az)) * 256 / 512;
    const int64_t distance = planar * TerrainView.fovFactorInt / 256;
    // Stored before the range test, since the object walks need it for cells whose terrain is not
    // drawn.
    TerrainPass.cellDistance = distance;
    if (distance > (int64_t)g_sceneDistances.cellRange) return;
    g_terrainPassCalls.DrawTerrain(region, cell, (int32_t)lowX, (int32_t)lowZ,
                                   column + t.offsetColumns - t.eyeCellColumn, row + t.offsetRows - t.eyeCellRow,
                                   region->regionX, region->regionZ, column, row);
}

// ---- scenery -----------------------------------------------------------------------------------

SceneCellContextRec SceneCell;

// Bits in the scenery record that persist between frames. OBJ_EXPANDED, OBJ_CENTRED, OBJ_ON_GROUND
// and OBJ_MET mark work done once on a record, while OBJ_LISTED is decided anew when the record is
// collected.
enum : uint32_t {
    OBJ_LISTED = 0x1,
    OBJ_TYPED = 0x2,
    OBJ_MISSION_MODELS = 0x8,
    OBJ_EXPANDED = 0x10,
    OBJ_SLOT_KNOWN = 0x1000,
    OBJ_ON_GROUND = 0x2000,
    OBJ_NEVER_LISTED = 0x8000,
    OBJ_MET = 0x20000,
    OBJ_CENTRED = 0x1000000,
};

// The record after `rec` in a list of `bytes` bytes from `list`: null at the end mark, at a size
// word below a record or not a multiple of 4, or at a record the list does not hold whole.
static SceneryObject *NextRecord(uint8_t *list, int32_t bytes, SceneryObject *rec)
{
    const int64_t at = reinterpret_cast<uint8_t *>(rec) - list + rec->size;
    // Checked before the next record's size word is read, so the read stays inside the list.
    if (at + SCENERY_OBJECT_BYTES > bytes) return nullptr;
    SceneryObject *next = reinterpret_cast<SceneryObject *>(list + at);
    if (next->size == SCENERY_LIST_END || next->size < SCENERY_OBJECT_BYTES || next->size % 4 != 0 ||
        at + next->size > bytes)
        return nullptr;
    return next;
}

// For such a record typeCode itself picks the model: a built-in slot up to 7, or the box building.
static bool Typed(const SceneryObject *rec) { return (rec->flags & OBJ_TYPED) && !(rec->flags & OBJ_MISSION_MODELS); }

// The model of a slot's variant (0 to 3), or null.
static const uint8_t *SlotModel(uint32_t slot, uint32_t variant)
{
    if (slot >= (uint32_t)MODEL_SLOTS) return nullptr;
    // The remainder keeps a variant byte from the record inside the slot's table.
    return ModelSlotTable.slots[slot].variants[variant % MODEL_SLOT_VARIANTS].model;
}

static int32_t ModelRadiusWord(const uint8_t *model)
{
    uint32_t r;
    std::memcpy(&r, model + MODEL_HDR_RADIUS, sizeof r);
    return (int32_t)r;
}

// Two one-time steps on a record: its cell-relative position becomes a zone position, and its
// world point moves to the model's centre. SceneCell must describe the record's own cell.
void SceneObjectPrepare(SceneryObject *rec)
{
    const SceneCellContextRec &c = SceneCell;
    // The position is overwritten in place, so a second run would shift and offset it again. In
    // cell column 10 of the zone, x = 0x100 becomes 0x2800000 + 0x10000 = 0x2810000.
    if (!(rec->flags & OBJ_EXPANDED)) {
        const int64_t x = c.originX + ((int64_t)rec->x << 8), z = c.originZ + ((int64_t)rec->z << 8);
        rec->x = (int32_t)x;
        rec->z = (int32_t)z;
        rec->zoneX = c.zoneX;
        rec->zoneZ = c.zoneZ;
        rec->worldX = (rec->x >> 8) + rec->zoneX * ZONE_GLOBAL_UNITS;
        rec->worldZ = (rec->z >> 8) + rec->zoneZ * ZONE_GLOBAL_UNITS;
        rec->flags |= OBJ_EXPANDED;
    }
    if (rec->flags & OBJ_CENTRED) return;
    // These typed records keep their own point, and the flag is set so that the step is not
    // repeated.
    if ((rec->flags & OBJ_TYPED) && !(rec->flags & (OBJ_MISSION_MODELS | OBJ_NEVER_LISTED))) {
        rec->flags |= OBJ_CENTRED;
        return;
    }
    // The slot word names a slot only once the model drawer has given the record one.
    if (!(rec->flags & OBJ_SLOT_KNOWN)) return;
    const uint8_t *model = SlotModel(rec->runtime22, rec->state[1]);
    // With no model loaded the flag stays clear, so centring is tried again on a later call.
    if (!model) return;
    // Both offsets count from the start of the model. The vertex block opens with a 16-bit count,
    // and the vertices follow it.
    uint32_t lod, block;
    std::memcpy(&lod, model + MODEL_HDR_LOD_A, sizeof lod);
    std::memcpy(&block, model + lod + MODEL_LOD_VERTICES, sizeof block);
    int16_t count;
    std::memcpy(&count, model + block, sizeof count);
    int32_t ox = 0, oz = 0;
    ModelFootprintCentre(model, model + block + 2, count, &ox, &oz);
    rec->worldX += ox;
    rec->worldZ += oz;
    rec->flags |= OBJ_CENTRED;
}

// The record's eye distance (uncapped), and its word capped at 0x7FFF.
static uint32_t EyeDistance(SceneryObject *rec)
{
    const uint32_t d = SceneGlobalDistance(rec->worldX, rec->altitude, rec->worldZ);
    rec->eyeDistance = (uint16_t)std::min<uint32_t>(d, EYE_DISTANCE_CAP);
    return d;
}

// The near-list limit of a record, or -1 when the walk leaves it (a typed kind above 7, or a
// slot that holds no model).
static int64_t NearLimit(const SceneryObject *rec)
{
    // A limit of 0 admits a record just when its distance is 0.
    if (rec->flags & OBJ_NEVER_LISTED) return 0;
    uint32_t slot;
    if (Typed(rec)) {
        if (rec->typeCode == SCENERY_BOX_TYPE) return rec->transform[0] >= NEAR_LIMIT_BIG ? NEAR_LIMIT_BIG : 0;
        if (rec->typeCode > 7) return -1;
        slot = rec->typeCode;
    } else if (rec->flags & OBJ_SLOT_KNOWN) {
        slot = rec->runtime22;
    } else {
        return 0;
    }
    const uint8_t *model = SlotModel(slot, 0);
    if (!model) return -1;
    return ModelRadiusWord(model) > NEAR_LIMIT_BIG ? NEAR_LIMIT_BIG : 0;
}

// Brings the records up to date and adds the near ones to the near list. The walk goes on to the
// end of the region's list or until the near list is full.
void SceneCellObjectListCollect(uint8_t *list, int32_t bytes, bool first)
{
    SceneCellContextRec &c = SceneCell;
    const RegionRecord *region = c.region;
    for (SceneryObject *rec = reinterpret_cast<SceneryObject *>(list); rec;
         rec = NextRecord(list, bytes, rec)) {
        if (c.nearListFull) return;
        if (rec->typeCode == 0) continue;
        if (!(rec->flags & OBJ_MET)) {
            rec->flags |= OBJ_MET;
            // The position as loaded is kept as the record's key before an override can move it
            // and before SceneObjectPrepare rewrites x and z. It is done for the region's own
            // list, not the supplemental one.
            if (first) {
                rec->keyX = rec->x;
                rec->keyZ = rec->z;
                rec->keyHeight = rec->heightAboveGround;
                rec->keyHeading = rec->heading;
                if (region->overrideObjects)
                    RestoreSceneryObjectPos(region->overrideObjects, region->overrideObjectsSize, rec);
            }
        }
        // Waits until the cell's planes are built; until then the record keeps its altitude and is
        // looked at again next time.
        if (!(rec->flags & OBJ_ON_GROUND) && (c.cell->cellFlags & CELL_PLANES_BUILT)) {
            // Both forms give the offset inside the cell, as cell origins are multiples of
            // 0x400000: 0x2810000 masked and 0x100 shifted are both 0x10000.
            const int32_t x = (rec->flags & OBJ_EXPANDED) ? rec->x & 0x3FFFFF : rec->x << 8;
            const int32_t z = (rec->flags & OBJ_EXPANDED) ? rec->z & 0x3FFFFF : rec->z << 8;
            rec->altitude = GetCellGroundHeight(c.cell, x, z) + rec->heightAboveGround;
            rec->flags |= OBJ_ON_GROUND;
        }
        if (!((rec->flags & OBJ_EXPANDED) && (rec->flags & OBJ_CENTRED))) SceneObjectPrepare(rec);
        const uint32_t distance = EyeDistance(rec);
        if (!(g_sceneState.objectModeBits & 2)) continue;
        // Cleared first, so an object that has moved out of near range is drawn with its cell
        // again.
        rec->flags &= ~OBJ_LISTED;
        const int64_t limit = NearLimit(rec);
        if (limit < 0 || (int64_t)distance > limit) continue;
        // The entry takes its own copy of the cell's values, because SceneCell has moved on by the
        // time the near list is drawn.
        SceneNearEntry e{};
        e.object = rec;
        e.cellOriginX = (int32_t)c.originX;
        e.cellOriginZ = (int32_t)c.originZ;
        e.relColumn = c.relColumn;
        e.relRow = c.relRow;
        e.cellHandle = (uint32_t)(c.row * TERRAIN_PASS_REGION_CELLS + c.column);
        e.regionHandle = c.regionHandle;
        // A record that did not fit is left unmarked, so the cell's own draw still shows it.
        if (SceneNearListAdd(&e, distance) != 0) {
            c.nearListFull = 1;
            return;
        }
        rec->flags |= OBJ_LISTED;
    }
}

void SceneCellObjectsCollect(void)
{
    const SceneCellContextRec &c = SceneCell;
    // The uncapped 64-bit cell distance decides for the whole cell, before its records are looked
    // at.
    if (c.nearListFull || c.distance > (int64_t)g_sceneDistances.objectRange) return;
    const int32_t index = c.row * TERRAIN_PASS_REGION_CELLS + c.column;
    // Supplemental objects go first, so they are offered to a filling near list before the
    // region's own.
    uint8_t *lists[2] = {c.region->supplementalObjects, c.region->objects};
    const int32_t sizes[2] = {c.region->supplementalObjectsSize, c.region->objectsSize};
    for (int k = 0; k < 2; k++) {
        SceneryObject *first = lists[k] ? SceneryFirstObject(lists[k], sizes[k], index) : nullptr;
        if (!first) continue;
        uint8_t *at = reinterpret_cast<uint8_t *>(first);
        SceneCellObjectListCollect(at, sizes[k] - (int32_t)(at - lists[k]), k == 1);
    }
}

// A box building's cached shadow: its corners and count kept after the record's first 128
// bytes (a record without that room keeps none), brought into the item, refreshed there and
// stored back. The stored count is file data: 9 is taken only with the shadow valid, anything
// else as 4 without a shadow, so no transform reads past the 13 header vertices.
static void BoxShadowCached(SceneryObject *rec, SceneDrawItem *item)
{
    constexpr uint32_t kShadowFlags = DRAW_ITEM_SHADOW_VALID | DRAW_ITEM_SHADOW_REFRESHED;
    if (rec->size < SCENERY_BOX_OBJECT_BYTES) {
        rec->flags &= ~kShadowFlags;
        item->drawFlags &= ~kShadowFlags;
        return;
    }
    uint8_t *extra = reinterpret_cast<uint8_t *>(rec) + SCENERY_OBJECT_BYTES;
    // The extra room holds a 16-bit count followed by corners of 6 bytes; the shadow's corners
    // start at BOX_SHADOW_FIRST_CORNER.
    uint8_t *corners = extra + 2 + BOX_SHADOW_FIRST_CORNER * 6;
    int16_t count;
    std::memcpy(&count, extra, sizeof count);
    if (count != BOX_HEADER_COUNT_SHADOW || !(rec->flags & DRAW_ITEM_SHADOW_VALID)) {
        count = BOX_HEADER_COUNT_PLAIN;
        item->drawFlags &= ~DRAW_ITEM_SHADOW_VALID;
    }
    item->headerVertexCount = count;
    std::memcpy(item->headerVertices + BOX_SHADOW_FIRST_CORNER * 6, corners, BOX_SHADOW_CORNERS * 6);
    BoxShadowUpdate(item);
    // Just the two shadow bits return to the record, and its other flags stay as they were.
    rec->flags = (rec->flags & ~kShadowFlags) | (item->drawFlags & kShadowFlags);
    count = item->headerVertexCount;
    std::memcpy(extra, &count, sizeof count);
    std::memcpy(corners, item->headerVertices + BOX_SHADOW_FIRST_CORNER * 6, BOX_SHADOW_CORNERS * 6);
}

// The draw item from a record, its model reference list found (and kept in the record): 1 when
// none can be found.
static int ItemFromScenery(SceneryObject *rec, uint32_t regionHandle)
{
    // Fills the one shared draw item, so a record has to be drawn before the next is prepared. The
    // cell fields are not set here; the callers add them from SceneCell or from a near-list entry.
    SceneDrawItem &item = SceneDynamicItem;
    item.distance = rec->eyeDistance;
    item.drawFlags = rec->flags;
    item.typeCode = rec->typeCode;
    item.variant[0] = rec->state[1];
    item.variant[1] = rec->runtime105;
    item.slotWord = rec->runtime22;
    item.heading = (uint16_t)rec->heading;
    SceneItemPlace(&item, (uint32_t)rec->x, rec->zoneX, rec->altitude, (uint32_t)rec->z, rec->zoneZ);
    item.boxStyle = rec->objectWord;
    item.boxHeight = rec->transform[0];
    item.boxWidth = rec->transform[1];
    item.boxDepth = rec->transform[2];
    std::memcpy(item.boxFootprint, rec->footprint, sizeof item.boxFootprint);
    item.wallNormal[0] = rec->directionX;
    item.wallNormal[1] = rec->directionZ;
    item.headerVertexCount = 0;
    // The header vertices and wall normals are made before the cached shadow is brought in and
    // updated on the same item.
    if (Typed(rec) && rec->typeCode == SCENERY_BOX_TYPE) {
        ModelBoxHeaderVertices(&item);
        ModelBoxWallNormals(&item);
        BoxShadowCached(rec, &item);
    }
    g_sceneDrawBytes.vertexShift[0] = g_sceneDrawBytes.vertexShift[1] = 0;
    ModelRefList *list = nullptr;
    uint32_t handle = regionHandle;
    if (rec->flags & OBJ_MISSION_MODELS) {
        list = MissionModelRefList();
    } else if (rec->flags & OBJ_TYPED) {
        list = BuiltinModelRefList();
    } else {
        // The caller's region comes first, then the handle kept from an earlier draw, then a
        // lookup by the record's cell.
        if (!handle) handle = rec->runtimeWords[0];
        if (!handle) handle = FindLoadedRegion(rec->cellColumn, rec->cellRow);
        list = handle ? RegionModelRefList(handle) : nullptr;
    }
    if (!list) {
        DebugTrap();
        return 1;
    }
    rec->runtimeWords[0] = handle;
    item.modelList = list;
    item.regionHandle = handle;
    return 0;
}

// The draw with the slot and the last drawn variant kept in the record.
static void DrawScenery(SceneryObject *rec)
{
    SceneDrawItem &item = SceneDynamicItem;
    g_sceneCalls.ModelDrawObject(rec->eyeDistance);
    // The model drawer may assign or change the slot, so its answer goes back to the record, where
    // NearLimit and SceneObjectPrepare use it next time.
    rec->flags = (rec->flags & ~OBJ_SLOT_KNOWN) | (item.drawFlags & OBJ_SLOT_KNOWN);
    rec->runtime22 = item.slotWord;
    rec->runtime105 = item.variant[1];
}

static void ItemCellFromContext(void)
{
    const SceneCellContextRec &c = SceneCell;
    SceneDrawItem &item = SceneDynamicItem;
    item.cellOriginX = (int32_t)c.originX;
    item.cellOriginZ = (int32_t)c.originZ;
    item.relColumn = c.relColumn;
    item.relRow = c.relRow;
    item.cellHandle = (uint32_t)(c.row * TERRAIN_PASS_REGION_CELLS + c.column);
}

// Draws a list's records apart from those on the near list. The palette is switched to objects at
// the start and back to terrain at the end, even when the list is empty.
void SceneDrawObjectList(uint8_t *list, int32_t bytes)
{
    const SceneCellContextRec &c = SceneCell;
    g_sceneDrawBytes.farScenePoly = 0;
    g_modelDraw.dynamicObject = 0;
    ScenePaletteObjects();
    g_sceneCalls.HazeFadeCacheInvalidate();
    const bool inRange = c.distance <= (int64_t)g_sceneDistances.objectRange;
    const SceneryObject *head = reinterpret_cast<const SceneryObject *>(list);
    // NextRecord checks the records it steps to, so the head has to be checked here.
    if (bytes < SCENERY_OBJECT_BYTES || head->size == SCENERY_LIST_END || head->size < SCENERY_OBJECT_BYTES ||
        head->size > bytes)
        list = nullptr;
    if (list)
    for (SceneryObject *rec = reinterpret_cast<SceneryObject *>(list); rec; rec = NextRecord(list, bytes, rec)) {
        if (rec->typeCode == 0 || (rec->flags & OBJ_LISTED)) continue;
        // Big objects are drawn even when the cell is beyond the object range: boxes from height
        // 0x500, and models with a radius word above 0x500.
        bool anywhere = false;
        if (Typed(rec) && rec->typeCode == SCENERY_BOX_TYPE) {
            anywhere = rec->transform[0] >= BIG_ANYWHERE_HEIGHT;
        } else if ((Typed(rec) && rec->typeCode <= 7) || (rec->flags & OBJ_SLOT_KNOWN)) {
            const uint8_t *model = SlotModel(Typed(rec) ? rec->typeCode : rec->runtime22, 0);
            anywhere = model && ModelRadiusWord(model) > BIG_ANYWHERE_HEIGHT;
        } else if (Typed(rec)) {
            continue;  // typed kinds above 7 have no model
        }
        if (!anywhere && !inRange) continue;
        if (!(rec->flags & OBJ_EXPANDED)) SceneObjectPrepare(rec);
        if (!(g_sceneState.objectModeBits & 2) || !c.terrain) EyeDistance(rec);
        // The mission's list has no region, so 0 is passed and the handle is worked out from the
        // record.
        if (ItemFromScenery(rec, c.terrain ? c.regionHandle : 0) != 0) continue;
        ItemCellFromContext();
        DrawScenery(rec);
    }
    ScenePaletteTerrain();
}

// Draws one near-list entry with the region and cell saved at collection time, not those now in
// SceneCell.
void SceneNearSceneryDraw(const SceneNearEntry *entry)
{
    SceneryObject *rec = static_cast<SceneryObject *>(entry->object);
    if (!rec || ItemFromScenery(rec, entry->regionHandle) != 0) return;
    SceneDrawItem &item = SceneDynamicItem;
    item.cellOriginX = entry->cellOriginX;
    item.cellOriginZ = entry->cellOriginZ;
    item.relColumn = entry->relColumn;
    item.relRow = entry->relRow;
    item.cellHandle = entry->cellHandle;
    DrawScenery(rec);
}

// The mission's own list: records until a size word of -1, each at least a record long; a
// bound on the walk, since the list comes without a size.
enum : int32_t { MISSION_SCENERY_MAX_BYTES = 1 << 20 };

void SceneDrawMissionScenery(void)
{
    // The const is cast away because drawing writes distances, flags and slots back into the
    // records.
    uint8_t *list = static_cast<uint8_t *>(const_cast<void *>(MissionSceneryList()));
    if (!list) return;
    SceneCellContextRec &c = SceneCell;
    // A zeroed context has no terrain and distance 0, so cell distance does not hold the mission's
    // objects back and their eye distances are worked out during the draw.
    c = SceneCellContextRec{};
    const uint8_t bits = g_sceneState.objectModeBits;
    // The near-list bit is off for this walk alone and restored after it.
    g_sceneState.objectModeBits &= (uint8_t)~2;
    SceneDrawObjectList(list, MISSION_SCENERY_MAX_BYTES);
    g_sceneState.objectModeBits = bits;
}

// ---- airports ----------------------------------------------------------------------------------

// Each loaded region of slots 0 to 3 in the region order, its origin set up first.
template <typename Visit>
static void NearAirportsWalk(Visit visit)
{
    // The same order as in SceneTerrainPass; the two tables have to stay in step for airports to
    // follow their regions' order.
    static const int32_t kOrder[4][4] = {{3, 2, 1, 0}, {2, 0, 3, 1}, {1, 3, 0, 2}, {0, 1, 2, 3}};
    const int32_t q = viewerRegionSlot & 3;
    for (int32_t k = 0; k < 4; k++) {
        RegionRecord *region = &regionTable[kOrder[q][k]];
        if (!(region->stateFlags.load() & REGION_LOADED) || !region->airports) continue;
        // The origin is recomputed here because TerrainPass still holds that of the last region
        // drawn.
        SceneRegionOrigin(region);
        AirportPlacement.offsetX = (int32_t)TerrainPass.originX;
        AirportPlacement.offsetZ = (int32_t)TerrainPass.originZ;
        const int32_t n = AirportImageCount(region->airports, region->airportsSize);
        for (int32_t i = 0; i < n; i++) {
            AirportRecord *a = AirportImageRecord(region->airports, region->airportsSize, i);
            if (a) visit(a);
        }
    }
}

void SceneAirportLightsPass(void)
{
    DriverVect &d = g_driverVect;
    if (g_viewCore.eyeAltitude <= AIRPORT_PATCHES_CEILING) {
        ScenePaletteLights();
        g_sceneDrawBytes.vertexShift[0] = g_sceneDrawBytes.vertexShift[1] = 0;
        d.DepthMaskOff();
        d.TexFilterModeA();
        d.FogOn();
        g_polyDraw.textureLibrary = 1;
        AirportPlacement.xScale = g_viewCore.ewScaleF;
        // The inverse of the 16.16 longitude scale, so 0x8000 gives 2.0; the minimum of 1 avoids a
        // division by zero.
        AirportPlacement.longitudeScale = 65536.0f / (float)std::max<uint32_t>(g_sceneState.lonScale, 1);
        AirportPlacement.forward = 0;
        const SceneDistancesRec &s = g_sceneDistances;
        NearAirportsWalk([&](AirportRecord *a) {
            // The midpoint of the airport's two ends relative to the eye, summed in 64 bits so
            // that it cannot overflow.
            const int64_t cx = (int64_t)AirportPlacement.offsetX + ((int64_t)a->end1X + a->end2X) / 2;
            const int64_t cz = (int64_t)AirportPlacement.offsetZ + ((int64_t)a->end1Z + a->end2Z) / 2;
            // Half the 32-bit range at most, which leaves the distance functions room to add.
            auto clamp = [](int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2); };
            const uint32_t d3 = ApproxDistance3D(clamp(cx), clamp(-(int64_t)g_viewCore.eyeAltitude), clamp(cz));
            AirportPlacement.kind2Only = d3 >= s.lightLod[0] ? 1 : 0;
            const uint32_t planar = ApproxDistance2D(clamp(cx), clamp(cz));
            a->eyeDistance = (int32_t)std::min<uint32_t>(planar, INT32_MAX);
            const int64_t b = ((int64_t)(planar / 128) + s.hazeBase / 65536 + s.altitudeHaze) * s.hazeScale;
            a->brightness = (uint16_t)(b / 65536);
            // Capped at 0xFFFFFF so the byte stops at 255 instead of wrapping, while the record
            // keeps a 16-bit value.
            LightStringBrightness = (uint8_t)(std::clamp<int64_t>(b, 0, 0xFFFFFF) / 65536);
            g_modelDraw.distance = (uint32_t)((b / 65536) / 4);
            g_modelDraw.biasLadder[BIAS_CURRENT] = 0;
            g_modelDraw.biasLadder[BIAS_STEP] = -2;
            if (d3 / 128 <= s.cellRange) g_terrainPassCalls.AirportPatchListDraw(a, AirportPatchTable(a->kind));
        });
    }
    // Outside the altitude test, so depth writing is on at return whether or not patches were
    // drawn.
    d.DepthMaskOn();
}

void SceneRunwayLightsPass(void)
{
    if (g_viewCore.eyeAltitude > AIRPORT_STRINGS_CEILING) return;
    NearAirportsWalk([](AirportRecord *a) {
        // Both values were left in the record by SceneAirportLightsPass; an airport that is too
        // far away or has a brightness above 0x200 shows no light strings.
        if ((uint32_t)a->eyeDistance / 256 <= g_sceneDistances.cellRange && a->brightness <= 0x200)
            g_terrainPassCalls.DrawAirportLightStrings(a);
    });
}
