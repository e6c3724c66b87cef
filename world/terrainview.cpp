// Per-frame terrain view parameters and cell refinement. A cell is evaluated again only when it
// is due (by its measure and the eye's motion), when the eye moves away from its watched corner
// or when something forces a fresh start; a post whose presence changes walks up its parents, so
// a present post always has its parents present and the cell's mesh has no T-junctions. The
// texel sampler clamps its row and its three columns to the image, so no u or v reads outside.
#include "world/terrainview.h"

#include <cmath>
#include <cstring>

#include "cockpit/editor.h"
#include "core/approx.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/imgformat.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/viewparams.h"
#include "render/polysubmit.h"
#include "render/projection.h"
#include "render/sprites.h"
#include "render/terrainstep.h"
#include "render/workvert.h"
#include "world/geotex.h"
#include "world/region.h"
#include "world/sceneworld.h"
#include "world/streaming.h"
#include "world/terrain.h"
#include "world/terraincell.h"
#include "world/terrainmesh.h"
#include "world/terrainstrip.h"
#include "world/world.h"
#include "world/worlddata.h"

// Sets up the terrain drawing of a frame, then brings each cell up to date and draws it.
// UpdateTerrainViewParams has to run first: it leaves the scales, load budget, zoom and eye motion
// in TerrainView, which DrawTerrain and RefineCellLod read for the cells that follow. DrawTerrain
// readies heights, planes, tile references and normals, lets RefineCellLod choose the posts, and
// hands the cell to the strip drawers. The remaining functions sample surface colour, match border
// posts between cells, mark posts around a point and draw a flat quad at sea level. TerrainView
// and TerrainStripState are single shared records, so cells must be drawn one after another.
TerrainViewRec TerrainView;

#define TERRAIN_DRAW_CALL_ENTRY(name, ret, args) name,
const TerrainDrawCalls TerrainDrawCallsDefault = {TERRAIN_DRAW_CALLS(TERRAIN_DRAW_CALL_ENTRY)};
#undef TERRAIN_DRAW_CALL_ENTRY
// A writable copy of the default table: DrawTerrain calls the mesh drawers through it, so a
// replaced slot takes effect at the next cell.
TerrainDrawCalls g_terrainDrawCalls = TerrainDrawCallsDefault;

static uint32_t TerrainViewClockTick(void) { return SimClock.tickNow; }
// The load budget and the evaluation times both read this pointer, so replacing it moves both
// clocks together. The budget arithmetic takes the ticks as milliseconds.
uint32_t (*TerrainViewClock)(void) = TerrainViewClockTick;

// Equals 360 cells of 0x400000 fractions.
static constexpr int64_t kZoneFractions = 0x5A000000LL;  // one zone of zone fractions
// Turns a squared distance in fractions into the cell measure. With a fovFactor of 1, a centre one
// cell (0x400000) away measures about 1.1, and the coarse limit of 28 is reached at about five
// cells.
static constexpr float kCellMeasureScale = 6.2654634e-14f;
static constexpr float kMeasureCap = 6.0f;
static constexpr float kReevalMeasureLimit = 20.0f;
static const int32_t kCorners[4] = {0, MESH_CORNER_NW, MESH_CORNER_SE, MESH_CORNER_NE};

static bool RefreshRunning(void) { return RegionWindowRefresh.countdown != 0; }
static float LonScale(void) { return g_viewCore.ewScaleF; }

// ---- Frame parameters -----------------------------------------------------------------------

void UpdateGeoLoadBudget(void)
{
    TerrainViewRec &v = TerrainView;
    geoLoadsThisFrame.store(0);
    if (MapViewFlags.mapView || RefreshRunning()) {
        v.geoLoadBudget = TERRAIN_BUDGET_REFRESH;
        return;
    }
    const uint32_t now = TerrainViewClock();
    // Zero means no grant yet. The first call starts the clock here, so it sees no elapsed time
    // and grants nothing.
    if (v.lastBudgetGrant == 0) v.lastBudgetGrant = now;
    // Time not granted stays in (now - last grant), so a slow rate still grants in the end.
    const float f = (float)(int32_t)(now - v.lastBudgetGrant) * TexLoadsPerMinute * (1.0f / 60000.0f);
    // At 600 loads a minute, a 16 ms frame gives f = 0.16, which ends as a budget of 0. The grant
    // time then stays, and a second such frame starts from 32 ms.
    int32_t n = FloatToInt(f + 0.5f);
    if (n != 0) n -= 1;
    if (n < 0) n = 0;
    if (n > TERRAIN_BUDGET_MAX) n = TERRAIN_BUDGET_MAX;
    // A grant moves the time to now, which drops the unused fraction and whatever the maximum cut
    // off. The refresh and map view return above leaves the time alone, so that period counts
    // towards the next grant, up to the maximum.
    if (n != 0) v.lastBudgetGrant = now;
    v.geoLoadBudget = n;
}

// Derives motionFactor, the wait per unit of cell measure, from the distance the eye moved since
// the last call. It must run once per frame, because each call replaces lastEye.
static void UpdateEyeMotion(void)
{
    TerrainViewRec &v = TerrainView;
    const ViewCoreParams &e = g_viewCore;
    // Zone and offset are joined in 64 bits and subtracted before the conversion to float, so a
    // small move stays exact and crossing into another zone shows no jump.
    const int64_t eye[3] = {(int64_t)e.eyeEwZone * kZoneFractions + e.eyeEwOffset, e.eyeAltitude,
                            (int64_t)e.eyeNsZone * kZoneFractions + e.eyeNsOffset};
    float length = 0.0f;
    if (v.eyeKnown) {
        Vec3f d = {(float)(eye[0] - v.lastEye[0]) * LonScale(), (float)(eye[1] - v.lastEye[1]),
                   (float)(eye[2] - v.lastEye[2])};
        length = Vec3fApproxLength(&d);
    }
    // A standing eye (no motion, no division) waits the longest.
    float factor = (float)TERRAIN_MOTION_FACTOR_MAX;
    // A move of 20000 fractions gives a factor of 100, unless the maximum is lower; a cell of
    // measure 3 is then due again 300 ticks later. Faster motion shortens the wait.
    if (length > 0.0f && 2000000.0f / length < factor) factor = 2000000.0f / length;
    v.motionFactor = factor;
    std::memcpy(v.lastEye, eye, sizeof eye);
    v.eyeKnown = 1;
}

void UpdateTerrainViewParams(void)
{
    TerrainViewRec &v = TerrainView;
    // Scales a post's distance in fractions to the value its level is taken from: 0x400000, one
    // cell, becomes 1.6.
    v.lodScale = 0.8f / 2097152.0f;
    v.fogScale = v.lodScale * 0.1f;

    const bool slewing = EditSlewMotion[0] != 0 || EditSlewMotion[1] != 0 || EditSlewMotion[2] != 0;
    // Makes RefineCellLod evaluate cells that are not yet due. Unlike a zoom change, slewing alone
    // does not make DrawTerrain clear the posts' flags first.
    v.forceLod = slewing || RefreshRunning() ? 1 : 0;

    // The scale as UpdateElevScaleFactor applies it (clamped), so that a value outside 0..1
    // counts as changed once and not in every frame.
    v.elevScaleChanged = 0;
    float s = g_simConfig.elevBlend;
    // Written as a negated comparison so that a NaN also becomes 0; otherwise it would differ from
    // the stored blend in every frame.
    if (!(s >= 0.0f)) s = 0.0f;
    if (s > 1.0f) s = 1.0f;
    if (s != TerrainElevScale.blend) {
        UpdateElevScaleFactor();
        v.elevScaleChanged = 1;
    }
    // Reads the blend after UpdateElevScaleFactor may have changed it. A blend of 0.5 gives a
    // scale of 3.
    g_simConfig.elevScale = 1.0f + 4.0f * TerrainElevScale.blend;

    UpdateGeoLoadBudget();

    v.coarseLimit = 28.0f;
    v.blendRamp[0] = 0.6f / 7.0f;
    v.blendRamp[1] = 0.6f / 4.0f;
    v.blendRamp[2] = 0.6f / 3.0f;

    SceneryMapViewStep();

    const int32_t zoom = g_viewCore.scaleZ;
    // A scaleZ of 128 gives 1.0 and 256 gives 1.5. The factor multiplies the distances in
    // RefineCellLod, so a larger one makes cells and posts count as farther away and drawn
    // coarser.
    v.fovFactor = ((float)zoom * (1.0f / 128.0f) + 1.0f) * 0.5f;
    v.fovFactorInt = FloatToInt(v.fovFactor * 256.0f);
    v.fovChanged = zoom != v.previousZoom ? 1 : 0;
    v.previousZoom = zoom;

    UpdateEyeMotion();

    RegionWindow.halfWidth = RegionWindow.width / 2;
    RegionWindow.halfHeight = RegionWindow.height / 2;
    RegionWindow.usedSlots = RegionWindow.width * RegionWindow.height;
}

// ---- One cell ---------------------------------------------------------------------------------

int DrawTerrain(RegionRecord *region, TerrainCell *cell, int32_t cellX, int32_t cellZ, int32_t blockX,
                int32_t blockZ, int32_t regionX, int32_t regionZ, int32_t cellColumn, int32_t cellRow)
{
    TerrainViewRec &v = TerrainView;
    v.xformCount = 0;
    g_polyDraw.constantColour = (uint32_t)TERRAIN_CONSTANT_COLOUR;
    v.regionX = regionX, v.regionZ = regionZ;
    v.cellColumn = cellColumn, v.cellRow = cellRow;
    v.drawing = 1;

    // A missing cell, or one with too few quads, is replaced by the one shared default cell, so
    // the flags set below then belong to that shared cell.
    const bool defaultCell = !cell || cell->quadsX < (uint32_t)TERRAIN_QUADS_PER_SIDE;
    if (defaultCell) cell = &DefaultTerrainCell;

    if (v.elevScaleChanged || !(cell->cellFlags & CELL_PLANES_BUILT)) {
        // The cell's place in a 16 by 16 block made of two regions each way: region 5 is odd, so
        // its column 3 becomes 11. SetCellLevelOffsets later derives the texture offsets from it.
        cell->degreeColumn = (uint32_t)(cellColumn + 8 * (regionX & 1));
        cell->degreeRow = (uint32_t)(cellRow + 8 * (regionZ & 1));
        if (defaultCell)
            SetTestCellHeights(cell);
        else
            ScaleCellHeights(cell);
        BuildCellPlanes(cell);
        ComputeMorphHeights(cell);
    }
    // One flag covers both the tile references and the normals, so clearing it recomputes both. A
    // changed elevation scale needs the normals again because the heights were just rescaled.
    if (v.elevScaleChanged || !(cell->cellFlags & CELL_TILE_REFS_SET)) {
        SetCellTileStateRefs(cell, regionX, regionZ, cellColumn, cellRow);
        ComputeCellNormals(cell, region, regionX, regionZ, cellColumn, cellRow);
        cell->cellFlags |= CELL_TILE_REFS_SET;
    }
    // Marks need the block references. When SetCellGeoBlockRefs renews those further down it
    // clears the marks flag, so the new marks are made at the cell's next draw.
    if ((cell->cellFlags & CELL_GEO_BLOCKS_SET) && !(cell->cellFlags & CELL_GEO_MARKS_MADE)) {
        MarkCellGeoTextures(cell);
        cell->cellFlags |= CELL_GEO_MARKS_MADE;
    }

    int32_t movingAway = 0;
    WatchCellCorner(cell, cellX, cellZ, &movingAway);
    if (movingAway) cell->reevalRequest = 1;

    // Strips the cell back to its permanent posts so that refinement starts afresh. Each condition
    // here also gets past the due test in RefineCellLod; one added only here would leave the cell
    // stripped until its next evaluation.
    if (g_simConfig.simCalcLodAlways || RefreshRunning() || v.fovChanged || cell->reevalRequest) {
        for (TerrainPost &p : cell->posts)
            if (!(p.lodFlags & LOD_ALWAYS)) p.lodFlags &= ~(LOD_CHILD_BITS | LOD_WANTED | LOD_PRESENT);
    }

    // RefineCellLod sets this again only when it reaches the end of its post loop, so after the
    // call the flag tells whether the posts were evaluated in this draw.
    cell->cellFlags &= (uint16_t)~CELL_REFINED;
    RefineCellLod(region, cell, regionX, regionZ, cellColumn, cellRow, cellX, cellZ);

    // The cell keeps only the low byte of the window stamp, hence the cast on both sides. A
    // difference means the geo window changed since the references were taken.
    if (cell->geoStamp != (uint8_t)GeoTex.windowStamp) {
        cell->geoStamp = (uint8_t)GeoTex.windowStamp;
        SetCellGeoBlockRefs(cell, blockX, blockZ);
    }
    // The offsets live in the shared strip state and still belong to the cell handled before, so
    // they are set on every draw, even when nothing in this cell changed.
    SetCellLevelOffsets(cell);

    g_driverVect.CullPositive();
    g_driverVect.TexClamp();
    g_driverVect.FogOn();
    g_driverVect.DepthMaskOn();
    // The measure may come from an earlier frame, since RefineCellLod leaves it alone while the
    // cell is not due.
    if (cell->lodMeasure < v.coarseLimit)
        g_terrainDrawCalls.DrawCellMesh(cell, cellX, cellZ);
    else
        g_terrainDrawCalls.DrawCellCoarse(cell, cellX, cellZ);
    g_driverVect.TexWrap();
    g_driverVect.CullOff();
    v.drawing = 0;
    return 0;
}

// ---- Refinement ---------------------------------------------------------------------------------

void UpdateParentLink(TerrainCell *cell, int32_t parent, uint32_t bit, uint32_t childFlags)
{
    if (bit == 0 || parent < 0 || parent >= TERRAIN_POSTS) return;
    TerrainPost &p = cell->posts[parent];
    if (childFlags & LOD_PRESENT)
        p.lodFlags |= bit;
    else
        p.lodFlags &= ~bit;
    if (p.lodFlags & LOD_ALWAYS) return;
    const PostParents &up = MeshMemory.parents[parent];
    if ((p.lodFlags & LOD_CHILD_BITS) && !(p.lodFlags & LOD_PRESENT)) {
        p.lodFlags |= LOD_PRESENT;
        UpdateParentLink(cell, up.first, up.firstBit, LOD_PRESENT);
        // A post has two parents and both must be told, or the mesh would hold a post without one
        // of its supports.
        UpdateParentLink(cell, up.second, up.secondBit, LOD_PRESENT);
    } else if (!(p.lodFlags & LOD_CHILD_BITS) && !(p.lodFlags & LOD_WANTED) && (p.lodFlags & LOD_PRESENT)) {
        p.lodFlags &= ~LOD_PRESENT;
        UpdateParentLink(cell, up.first, up.firstBit, 0);
        UpdateParentLink(cell, up.second, up.secondBit, 0);
    }
}

// Measures the cell, sets its next evaluation time and, if it is near enough, decides for each
// post whether it is wanted. The presence of a post follows that wish unless a present child holds
// it.
int RefineCellLod(RegionRecord *, TerrainCell *cell, int32_t, int32_t, int32_t, int32_t, int32_t cellX, int32_t cellZ)
{
    const TerrainViewRec &v = TerrainView;
    const uint32_t now = TerrainViewClock();
    // The signed difference keeps the test right when the tick counter wraps.
    const bool due = (int32_t)(cell->nextEvalTime - now) <= 0;
    if (!RefreshRunning() && !v.forceLod && !g_simConfig.simCalcLodAlways && !v.fovChanged && !due &&
        cell->reevalRequest == 0)
        return 0;

    const float lon = LonScale();
    const float eyeAltitude = (float)g_viewCore.eyeAltitude;
    // Half a cell is added in 64 bits so that a far cell cannot overflow. The ground counts as
    // height zero, and the altitude's sign does not matter because only the length is used.
    Vec3f centre = {(float)((int64_t)cellX + 0x200000) * lon, eyeAltitude, (float)((int64_t)cellZ + 0x200000)};
    float l = Vec3fApproxLength(&centre) * v.fovFactor;
    const float measure = l * l * kCellMeasureScale;
    cell->lodMeasure = measure;
    // Set before the distance exits below, so that far cells also wait for their turn instead of
    // being measured in every frame.
    cell->nextEvalTime = now + (uint32_t)FloatToInt((measure < kMeasureCap ? measure : kMeasureCap) * v.motionFactor);

    if (measure > v.coarseLimit) {
        cell->reevalRequest = 0;
        return 0;
    }
    if (cell->reevalRequest && measure > kReevalMeasureLimit) {
        cell->reevalRequest = 0;
        return 0;
    }
    if (!(cell->cellFlags & CELL_LOD_FLAGS_SET)) InitCellLodFlags(cell);

    const bool mapView = MapViewFlags.mapView != 0;
    const int32_t bias = GeoTex.levelBias;
    const uint32_t skip = LOD_CHILD_BITS | LOD_ALWAYS;
    // The loops include the last index because a side has one more post than quads: 16 quads give
    // posts 0 to 16.
    const int32_t rows = cell->quadsZ < 16u ? (int32_t)cell->quadsZ : 16;
    const int32_t columns = cell->quadsX < 16u ? (int32_t)cell->quadsX : 16;
    for (int32_t row = 0; row <= rows; row++) {
        for (int32_t column = 0; column <= columns; column++) {
            const int32_t index = row * TERRAIN_POSTS_PER_SIDE + column;
            TerrainPost &p = cell->posts[index];
            // Permanent posts need no decision, and a post with a present child has to stay
            // whatever its own distance says. If it loses its last child, UpdateParentLink decides
            // from its last recorded wish.
            if (p.lodFlags & skip) continue;
            const PostTemplate &t = MeshMemory.templates[index];
            // In map view the post's own height is left out, so the relief does not influence the
            // chosen levels.
            Vec3f d = {((float)cellX + t.x) * lon, mapView ? -eyeAltitude : p.height - eyeAltitude,
                       (float)cellZ + t.z};
            const float dist = Vec3fApproxLength(&d) * v.lodScale * v.fovFactor;
            // With a fovFactor of 1 and no bias, a post one cell away has dist 1.6 and gets level
            // 1. It is wanted if its lodPattern entry is 1 or more. A higher bias lowers n and so
            // keeps more posts.
            int32_t n = FloatToInt(dist + 0.5f) - 1 - bias;
            if (n < 0) n = 0;
            if (n > TERRAIN_LEVEL_MAX) n = TERRAIN_LEVEL_MAX;
            p.prevMeasure = p.measure;
            p.level = (uint8_t)n;
            p.measure = dist;
            if (n <= (int32_t)MeshMemory.lodPattern[index])
                p.lodFlags |= LOD_WANTED;
            else
                p.lodFlags &= ~LOD_WANTED;
            if (((p.lodFlags & LOD_WANTED) != 0) != ((p.lodFlags & LOD_PRESENT) != 0)) {
                // The post has no present children here, so its presence may simply follow the
                // wish. Both parents are then told, which keeps the chain above it complete.
                p.lodFlags ^= LOD_PRESENT;
                const PostParents &up = MeshMemory.parents[index];
                UpdateParentLink(cell, up.first, up.firstBit, p.lodFlags);
                UpdateParentLink(cell, up.second, up.secondBit, p.lodFlags);
            }
        }
    }
    cell->cellFlags |= CELL_REFINED;
    // Counts down instead of clearing, so a request above 1 forces evaluation in later draws as
    // well.
    if (cell->reevalRequest) cell->reevalRequest--;
    return 0;
}

// Picks the corner with the greatest camera z and reports through movingAway whether it is the
// same corner as last time and now farther off. A change of corner reports 0 and only stores the
// new corner and distance. movingAway must not be null.
int WatchCellCorner(TerrainCell *cell, int32_t cellX, int32_t cellZ, int32_t *movingAway)
{
    const float lon = LonScale();
    const float eyeAltitude = (float)g_viewCore.eyeAltitude;
    int32_t corner = kCorners[3];
    float best = 0.0f;
    bool found = false, skipped = false;
    for (int32_t post : kCorners) {
        const PostTemplate &t = MeshMemory.templates[post];
        const float p[3] = {((float)cellX + t.x) * lon, cell->posts[post].height - eyeAltitude, (float)cellZ + t.z};
        float camera[4];
        VecMulMat3(p, &g_viewParams.viewMatrixF, camera);
        // Only the first corner with a negative z is passed over; later ones compete normally, so
        // some corner is always found. Depths of -5, 3, 9 and -2 choose the 9; with -1, -2, -3 and
        // -4 the choice is -2.
        if (camera[2] < 0.0f && !skipped) {
            skipped = true;
            continue;
        }
        if (!found || camera[2] > best) best = camera[2], corner = post, found = true;
    }
    const PostTemplate &t = MeshMemory.templates[corner];
    Vec3f d = {(float)cellX + t.x, cell->posts[corner].height, (float)cellZ + t.z};
    const float distance = Vec3fApproxLength(&d);
    *movingAway = cell->watchedCorner == (uint16_t)corner && cell->watchedCornerDist < distance ? 1 : 0;
    cell->watchedCornerDist = distance;
    cell->watchedCorner = (uint16_t)corner;
    return 1;
}

// ---- Surface colour ---------------------------------------------------------------------------------

// A coordinate in pixels to the nearest pixel index, kept inside 0..size - 1.
static int32_t PixelIndex(float pixels, int32_t size)
{
    const float at = pixels - 0.5f;
    // The negated test sends a NaN to index 0 as well. Both bounds are checked before the
    // conversion, so a huge coordinate never reaches FloatToInt.
    if (!(at > 0.0f)) return 0;
    if (at >= (float)(size - 1)) return size - 1;
    return FloatToInt(at);
}
static int32_t ClampIndex(int32_t i, int32_t size) { return i < 0 ? 0 : i >= size ? size - 1 : i; }

// Reads the texel at u, v and its left and right neighbours in the row as three-byte colours, blue
// first. Returns 1 without writing for an unknown format, an empty image or a pitch shorter than a
// row. All three outputs must be valid.
static int SampleImage(const uint8_t *pixels, int32_t width, int32_t height, int32_t pitch, int32_t format, float u,
                       float v, uint8_t *out[3])
{
    const int32_t bytes = format == IMG_PAL_8 ? 1 : format == IMG_RGB_565 ? 2 : 0;
    if (!pixels || bytes == 0 || width <= 0 || height <= 0 || pitch < width * bytes) return 1;
    const int32_t row = PixelIndex(v * (float)height, height);
    const int32_t column = PixelIndex(u * (float)width, width);
    // At the image's edge the missing neighbour is clamped, so column 0 delivers its own colour
    // twice.
    const int32_t columns[3] = {column, ClampIndex(column - 1, width), ClampIndex(column + 1, width)};
    const uint8_t *line = pixels + (size_t)row * (size_t)pitch;
    for (int k = 0; k < 3; k++) {
        uint8_t *c = out[k];
        if (bytes == 1) {
            const uint8_t *entry = CurrentPalette4 + 4 * line[columns[k]];
            c[0] = entry[0], c[1] = entry[1], c[2] = entry[2];
        } else {
            uint16_t p;
            std::memcpy(&p, line + 2 * columns[k], sizeof p);
            // The 5 or 6 bits move to the top of the byte and the low bits stay 0, so full red is
            // 248 and full green 252, not 255.
            c[2] = (uint8_t)((p & 0xF800) >> 8);
            c[1] = (uint8_t)((p & 0x7E0) >> 3);
            c[0] = (uint8_t)((p & 0x1F) * 8);
        }
    }
    return 0;
}

int SampleTexel(TerrainCell *cell, int32_t library, int32_t texture, float stepU, float stepV, float u0, float v0,
                int32_t x, int32_t z, uint8_t *c1, uint8_t *c2, uint8_t *c3)
{
    const float quadX = cell->quadSizeX ? (float)cell->quadSizeX : (float)TERRAIN_QUAD_SIZE;
    const float quadZ = cell->quadSizeZ ? (float)cell->quadSizeZ : (float)TERRAIN_QUAD_SIZE;
    // x and z are distances inside the quad: a whole quad advances u by stepU. With a quad of
    // 0x40000, x = 0x20000, stepU 0.25 and u0 0.5, u is 0.625.
    const float u = (float)x * stepU / quadX + u0;
    const float v = (float)z * stepV / quadZ + v0;
    uint8_t *out[3] = {c1, c2, c3};
    if (g_driverSwitch.currentDriver == DRIVER_D3D) {
        void *pixels = nullptr;
        int width = 0, height = 0, pitch = 0, format = 0;
        if (g_driverVect.TextureLock(library, texture, &pixels, &width, &height, &pitch, &format) != 0) return 1;
        const int result = SampleImage(static_cast<const uint8_t *>(pixels), width, height, pitch, format, u, v, out);
        // Runs whether or not the sampling succeeded, so each successful lock is released; a
        // failed lock has returned already.
        g_driverVect.TextureUnlock(library, texture);
        return result;
    }
    // Takes the texture before the library, the reverse of TextureLock.
    const G2dBitmap *image = TexLibEntryPtr(texture, library);
    if (!image) return 1;
    return SampleImage(image->pixels, image->width, image->height, image->pitch, image->format, u, v, out);
}

// The level index a geo-textured quad is sampled at: the first with a loaded tile.
static int32_t SampleLevelOf(const TerrainPost *quad)
{
    for (int32_t i = 0; i < 4; i++)
        if (QuadTileFlags(quad, i) & GEO_TILE_LOADED) return i;
    // With no loaded tile the highest created level is used, or 0 when none exists. The result can
    // exceed 3, so the caller limits it.
    return GeoTex.highestCreated < 0 ? 0 : GeoTex.highestCreated;
}

// Colour of a quad at x, z from its post: the editor's colour first, then the geo tile, then the
// generic texture. Returns 0 when colours were delivered.
int SampleTerrainTile(TerrainCell *cell, TerrainPost *quad, int32_t x, int32_t z, uint8_t *c1, uint8_t *c2,
                      uint8_t *c3)
{
    if (cell && quad && (quad->editColour & TERRAIN_POST_COLOUR_SET)) {
        // The editor's colour of the post stands for its texture's.
        const uint32_t v = quad->editColour;
        for (uint8_t *c : {c1, c2, c3}) {
            if (!c) continue;
            c[0] = (uint8_t)v;  // blue first, as the texel samples
            c[1] = (uint8_t)(v >> 8);
            c[2] = (uint8_t)(v >> 16);
        }
        return 0;
    }
    if (!cell || !quad || quad->postIndex >= TERRAIN_POSTS || !MeshMemory.templates) return 1;
    if (quad->lodFlags & LOD_GEO_TEXTURE) {
        int32_t level = SampleLevelOf(quad);
        if (level >= MESH_TEX_SETS) level = MESH_TEX_SETS - 1;
        // The sampled cell need not be the one being drawn, so its offsets are set here. This and
        // SelectGeoTexture overwrite TerrainStripState; a call in the middle of another cell's
        // drawing would leave it with the wrong values.
        SetCellLevelOffsets(cell);
        const int32_t row = level < TERRAIN_OFFSET_LEVELS ? level : TERRAIN_OFFSET_LEVELS - 1;
        // Must come before the call below, which reads the library and texture chosen here.
        SelectGeoTexture(cell, quad, level);
        const PostTexSet &set = MeshMemory.templates[quad->postIndex].set[level];
        return SampleTexel(cell, TerrainStripState.chosenLibrary, TerrainStripState.chosenTexture, set.step,
                           set.step, set.u + TerrainStripState.uOffset[row], set.v + TerrainStripState.vOffset[row],
                           x, z, c1, c2, c3);
    }
    const uint32_t type = quad->texType;
    const int32_t texture = type < (uint32_t)TERRAIN_REMAP_ENTRIES && TerrainTexRemap[type] == 1 ? 0 : 1;
    const int32_t S = TERRAIN_QUAD_SIZE;
    int32_t ox = x, oz = z;
    // The low two bits mirror the coordinates and values from 4 on also exchange the axes. Input
    // within 0..S stays within 0..S: in case 4 the point x = S/4, z = 0 becomes ox = S, oz = S/4.
    switch (quad->lodFlags & LOD_TEX_ORIENTATION) {
    case 1: ox = S - x, oz = z; break;
    case 2: ox = x, oz = S - z; break;
    case 3: ox = S - x, oz = S - z; break;
    case 4: ox = S - z, oz = x; break;
    case 5: ox = S - z, oz = S - x; break;
    case 6: ox = z, oz = x; break;
    case 7: ox = z, oz = S - x; break;
    default: break;
    }
    return SampleTexel(cell, 0, texture, 1.0f, 1.0f, 0.0f, 0.0f, ox, oz, c1, c2, c3);
}

// ---- Neighbours and lights ---------------------------------------------------------------------------

int GetNeighbourCellPlanes(RegionRecord *region, int32_t post, int32_t regionX, int32_t regionZ, int32_t cellColumn,
                           int32_t cellRow, TerrainPost **first, TerrainPost **second, TerrainPost **third)
{
    TerrainPost **out[3] = {first, second, third};
    for (TerrainPost **o : out)
        if (o) *o = nullptr;
    if (!region || !region->terrainMesh || post < 0 || post >= TERRAIN_POSTS || cellColumn < 0 || cellColumn > 7 ||
        cellRow < 0 || cellRow > 7 || !MeshMemory.edgeMatch)
        return 1;
    const TerrainCell *cell = RegionMeshCell(region->terrainMesh, cellRow * 8 + cellColumn);
    if (!cell || !(cell->posts[post].lodFlags & LOD_BORDER)) return 1;
    const PostEdgeMatch &e = MeshMemory.edgeMatch[post];
    const int16_t rx = (int16_t)regionX, rz = (int16_t)regionZ;
    TerrainCell *cells[3] = {nullptr, nullptr, nullptr};
    switch (e.kind) {
    case EDGE_WEST: cells[0] = TerrainStepWest(region, rx, rz, cellColumn, cellRow); break;
    case EDGE_EAST: cells[0] = TerrainStepEast(region, rx, rz, cellColumn, cellRow); break;
    case EDGE_SOUTH: cells[0] = TerrainStepSouth(region, rx, rz, cellColumn, cellRow); break;
    case EDGE_NORTH: cells[0] = TerrainStepNorth(region, rx, rz, cellColumn, cellRow); break;
    // The south-west corner is the one kind with three neighbours. Their order must match that of
    // e.post, because slot k pairs cells[k] with e.post[k].
    case EDGE_SOUTH_WEST:
        cells[0] = TerrainStepSouthWest(region, rx, rz, cellColumn, cellRow);
        cells[1] = TerrainStepWest(region, rx, rz, cellColumn, cellRow);
        cells[2] = TerrainStepSouth(region, rx, rz, cellColumn, cellRow);
        break;
    default: return 1;
    }
    int found = 0;
    for (int k = 0; k < 3; k++) {
        if (!cells[k] || e.post[k] >= (uint32_t)TERRAIN_POSTS) continue;
        if (out[k]) *out[k] = &cells[k]->posts[e.post[k]];
        found = 1;
    }
    return found ? 0 : 1;
}

// Sets a post's editor colour together with its copies in neighbouring cells, so that both sides
// of a border show the same one. Returns 1 on success, unlike the samplers, where 0 means success.
int TerrainPostColourSet(int32_t column, int32_t row, int32_t post, const uint8_t rgb[3])
{
    RegionRecord *region = nullptr;
    int32_t cellColumn = 0, cellRow = 0;
    if (!rgb || post < 0 || post >= TERRAIN_POSTS || !FindLoadedRegion(column, row, &region, &cellColumn, &cellRow) ||
        !region->terrainMesh)
        return 0;
    TerrainCell *cell = RegionMeshCell(region->terrainMesh, cellRow * 8 + cellColumn);
    if (!cell) return 0;
    // Packed with blue in the low byte, as SampleTerrainTile unpacks it: 255, 128, 0 is stored as
    // 0xFF8000 plus the flag.
    const uint32_t colour = TERRAIN_POST_COLOUR_SET | rgb[2] | (uint32_t)rgb[1] << 8 | (uint32_t)rgb[0] << 16;
    cell->posts[post].editColour = colour;
    TerrainPost *match[3] = {};
    // The result is not needed: a post inside the cell has no copies and leaves all three pointers
    // null.
    GetNeighbourCellPlanes(region, post, region->regionX, region->regionZ, cellColumn, cellRow, &match[0], &match[1],
                           &match[2]);
    for (TerrainPost *m : match)
        if (m) m->editColour = colour;
    return 1;
}

// Sets LOD_NEAR_LIGHT on the 5 by 5 posts around a point given in fractions from the origin of the
// eye's zone. Nothing is marked if the point's own cell is missing; missing neighbours are just
// passed over.
void GatherPosts5x5(const int32_t position[3])
{
    const int32_t x = position[0], z = position[2];
    // The shift rounds down for negative values too, so x = -1 falls in column -1 and not in
    // column 0.
    const int32_t column = (x >> 22) + (int32_t)g_viewCore.eyeEwZone * (TERRAIN_GRID_COLUMNS / 16);
    const int32_t row = (z >> 22) + (int32_t)g_viewCore.eyeNsZone * (TERRAIN_GRID_COLUMNS / 16);
    TerrainCell *cells[3][3] = {};
    bool looked[3][3] = {};
    cells[1][1] = GetTerrainCellC(column, row);
    looked[1][1] = true;
    if (!cells[1][1]) return;
    // The nearest post less two, from the point's offset in half quads.
    const int32_t hx = (x & TERRAIN_CELL_MASK) >> 17, hz = (z & TERRAIN_CELL_MASK) >> 17;
    // Half quad 5 rounds to post 3, so the block covers posts 1 to 5. Half quad 31 gives posts 14
    // to 18, of which 17 and 18 become posts 0 and 1 of the next cell.
    const int32_t px0 = (hx >> 1) + (hx & 1) - 2, pz0 = (hz >> 1) + (hz & 1) - 2;
    for (int32_t j = 0; j < 5; j++) {
        for (int32_t i = 0; i < 5; i++) {
            int32_t px = px0 + i, pz = pz0 + j, dx = 0, dz = 0;
            if (px < 0) px += TERRAIN_POSTS_PER_SIDE, dx = -1;
            if (px > 16) px -= TERRAIN_POSTS_PER_SIDE, dx = 1;
            if (pz < 0) pz += TERRAIN_POSTS_PER_SIDE, dz = -1;
            if (pz > 16) pz -= TERRAIN_POSTS_PER_SIDE, dz = 1;
            // The lookup is remembered even when it yields null, so a cell is asked for once and
            // not for each of its posts. Five posts cannot cross both sides of a cell, so at most
            // four cells are looked up.
            if (!looked[dz + 1][dx + 1]) {
                cells[dz + 1][dx + 1] = GetTerrainCellC(column + dx, row + dz);
                looked[dz + 1][dx + 1] = true;
            }
            TerrainCell *cell = cells[dz + 1][dx + 1];
            if (cell) cell->posts[pz * TERRAIN_POSTS_PER_SIDE + px].lodFlags |= LOD_NEAR_LIGHT;
        }
    }
}

// Submits a horizontal quad at height zero through the shared g_workPoly. Corners are relative to
// the eye in units of 65536 fractions, so 64 units span one cell.
int DrawSeaLevelQuad(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int opaque)
{
    const float y = -(float)g_viewCore.eyeAltitude;
    const int32_t corners[4][2] = {{x0, z0}, {x0, z1}, {x1, z1}, {x1, z0}};
    const float uv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (int k = 0; k < 4; k++) {
        // Widened to 64 bits before the multiplication, which would overflow 32 bits from 32768
        // units on.
        const float p[3] = {(float)((int64_t)corners[k][0] * 65536), y, (float)((int64_t)corners[k][1] * 65536)};
        TransformToVertexSlot(p, &g_viewParams.viewMatrixF, k);
        float *e = g_workPoly.v[k].e;
        e[V3D_U] = uv[k][0];
        e[V3D_V] = uv[k][1];
        e[V3D_SHADE] = opaque ? 1.0f : 0.0f;
    }
    g_workPoly.count = 4;
    g_polyDraw.renderMode = 1;
    g_polyDraw.textureNumberPlusOne = 0;
    ScenePolyState.translucentQueue = opaque ? 0 : 1;
    const int result = PolySubmit(&g_workPoly, 0, 0);
    // The queue choice is global, so it is reset at once; otherwise later polygons would follow
    // this quad into the translucent queue.
    ScenePolyState.translucentQueue = 0;
    return result;
}
