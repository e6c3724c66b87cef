// Terrain strips. A cell's present posts become one generalised triangle strip: the four
// triangle trees are walked in order and every present apex is emitted once, a swap of the two
// previous vertices (or a change of which of them the next one replaces) keeping the strip on
// the mesh, so the triangles cover the cell once with no T-junction. Each post is transformed,
// morphed and lit once per cell. A chosen geo texture id always lies inside its library's
// slots; a block outside the window, a level that keeps no window or a tile past the block
// falls back to the generic terrain texture.
#include "world/terrainstrip.h"

#include <cstring>

#include "cockpit/editor.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/simconfig.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/texslot.h"
#include "gfx/viewparams.h"
#include "render/lighting.h"
#include "render/lines3d.h"
#include "render/polysubmit.h"
#include "render/projection.h"
#include "render/sky.h"
#include "render/workvert.h"
#include "world/geotex.h"
#include "world/terraincell.h"
#include "world/terrainmesh.h"
#include "world/terrainview.h"
#include "world/world.h"
#include "world/worlddata.h"

// The strip code passes its work from step to step through this one record, so the order of calls
// matters. EmitVertex fills the vertex window a, b, next; DrawTerrainTriangle turns it into tri
// and quad and picks a level; DrawTexturedTriangle builds the polygon from those and submits it;
// SelectGeoTexture leaves the chosen library, texture and tile word behind. The level offsets are
// not set by the cell drawing functions, so SetCellLevelOffsets has to run for a cell before its
// triangles are drawn.
TerrainStripStateRec TerrainStripState;

// Keeps just the name of each list entry, so the table is initialised by position from the list's
// order.
#define TERRAIN_STRIP_CALL_ENTRY(name, ret, args) name,
const TerrainStripCalls TerrainStripCallsDefault = {TERRAIN_STRIP_CALLS(TERRAIN_STRIP_CALL_ENTRY)};
#undef TERRAIN_STRIP_CALL_ENTRY
// Working copy of the default table. EmitVertex and DrawTerrainTriangle make their drawing calls
// through it, so replacing an entry here redirects them.
TerrainStripCalls g_terrainStripCalls = TerrainStripCallsDefault;

// Finds where a 16-quad cell lies inside the 4 x 4 tile block of a level. At index 0 a cell spans
// two tiles a side, at index 1 exactly one, and above that a half, a quarter or an eighth of a
// tile, which is what the u and v offsets express. For column 5, row 2 at index 2: tile (4 >> 1) +
// 2 * 2 = 6, u = 0.5, v = 0. A null output pointer is skipped.
void TerrainLevelOffsets(uint32_t degreeColumn, uint32_t degreeRow, int32_t levelIndex, int32_t *tileOffset,
                         float *uOffset, float *vOffset)
{
    const int32_t c = (int32_t)(degreeColumn & 15), r = (int32_t)(degreeRow & 15);
    int32_t tile = 0;
    float u = 0.0f, v = 0.0f;
    // A negative index counts as 0, and anything past 3 takes the coarsest case.
    switch (levelIndex < 0 ? 0 : levelIndex) {
    case 0: tile = (r & 1) * 8 + (c & 1) * 2; break;
    case 1: tile = (c & 3) + (r & 3) * 4; break;
    case 2:
        tile = ((c & 6) >> 1) + (r & 6) * 2;
        u = (float)(c & 1) * 0.5f, v = (float)(r & 1) * 0.5f;
        break;
    case 3:
        tile = ((c & 12) >> 2) + (r & 12);
        u = (float)(c & 3) * 0.25f, v = (float)(r & 3) * 0.25f;
        break;
    default:
        // A cell column inside a degree is below 16, so bit 4 of the level-7 row is always 0.
        tile = ((c & 24) >> 3) + ((r & 24) >> 1);
        u = (float)(c & 7) * 0.125f, v = (float)(r & 7) * 0.125f;
        break;
    }
    if (tileOffset) *tileOffset = tile;
    if (uOffset) *uOffset = u;
    if (vOffset) *vOffset = v;
}

// Has to run for each cell before it is drawn: SelectGeoTexture adds the tile offsets to the
// template's tile, and DrawTexturedTriangle adds the u and v offsets to every vertex.
void SetCellLevelOffsets(const TerrainCell *cell)
{
    for (int32_t i = 0; i < TERRAIN_OFFSET_LEVELS; i++)
        TerrainLevelOffsets(cell->degreeColumn, cell->degreeRow, i, &TerrainStripState.tileOffset[i],
                            &TerrainStripState.uOffset[i], &TerrainStripState.vOffset[i]);
}


// ---- Tiles of a quad --------------------------------------------------------------------------

uint32_t QuadTileFlags(const TerrainPost *quad, int32_t level)
{
    // A result of 0 covers both a tile with no flag set and a level or index that names no tile,
    // so callers see an invalid level as not loaded and not yet requested.
    if (!quad || level < 0 || level >= GEO_BLOCK_REF_LEVELS) return 0;
    const GeoTileState *grid = GeoTex.tileStates[level];
    const int32_t side = GeoTileStateSide(GEO_FIRST_LEVEL + level);
    // The state grid is square, so side * side is the first index past its end.
    if (!grid || quad->geoTileState[level] >= (uint32_t)(side * side)) return 0;
    return GeoTileFlags(&grid[quad->geoTileState[level]]);
}

static bool TileLoaded(const TerrainPost *quad, int32_t level)
{
    return (QuadTileFlags(quad, level) & GEO_TILE_LOADED) != 0;
}

// The result is inverted against the name: 0 when some level has a loaded tile, 1 when none has.
// Finding one also sets LOD_GEO_TEXTURE on the quad; the flag is not cleared here when nothing is
// found.
int QuadHasGeoTexture(TerrainPost *quad)
{
    const int32_t top = GeoTex.highestCreated < GEO_BLOCK_REF_LEVELS ? GeoTex.highestCreated : GEO_BLOCK_REF_LEVELS - 1;
    for (int32_t i = 0; i <= top; i++) {
        if (TileLoaded(quad, i)) {
            quad->lodFlags |= LOD_GEO_TEXTURE;
            return 0;
        }
    }
    return 1;
}

// A quad is named by its south-west post, so row 16 and column 16 start no quad and are left out.
// The result of each test is dropped because the flag it sets is what counts.
void MarkCellGeoTextures(TerrainCell *cell)
{
    for (int32_t row = 0; row < TERRAIN_QUADS_PER_SIDE; row++)
        for (int32_t column = 0; column < TERRAIN_QUADS_PER_SIDE; column++)
            QuadHasGeoTexture(&cell->posts[row * TERRAIN_POSTS_PER_SIDE + column]);
}

// Spreads LOD_GEO_TEXTURE from the current quad to the part of its tile that lies in this cell, so
// later triangles on the same tile take the geo texture path at once.
void MarkGeoTexturedBlock(int32_t level)
{
    TerrainStripStateRec &st = TerrainStripState;
    if (!st.cell || st.quad < 0 || st.quad >= TERRAIN_POSTS) return;
    // A tile is 8, 16 or 32 quads wide for levels 0, 1 and 2 and up; 32 is then cut to the cell's
    // 16. The size has to stay a power of two for the masks below. Quad 173 (row 10, column 3) at
    // level 0 gives a block starting at row 8, column 0.
    int32_t s = 1 << (level < 0 ? 3 : level > 2 ? 5 : level + 3);
    if (s > TERRAIN_QUADS_PER_SIDE) s = TERRAIN_QUADS_PER_SIDE;
    const int32_t row0 = (st.quad / TERRAIN_POSTS_PER_SIDE) & ~(s - 1);
    const int32_t column0 = (st.quad % TERRAIN_POSTS_PER_SIDE) & ~(s - 1);
    for (int32_t row = row0; row < row0 + s && row < TERRAIN_POSTS_PER_SIDE; row++)
        for (int32_t column = column0; column < column0 + s && column < TERRAIN_POSTS_PER_SIDE; column++)
            st.cell->posts[row * TERRAIN_POSTS_PER_SIDE + column].lodFlags |= LOD_GEO_TEXTURE;
}

// ---- Block references and the texture choice ---------------------------------------------------

static int32_t Wrap(int32_t i, int32_t n) { return ((i % n) + n) % n; }
// Rounds towards minus infinity where plain division rounds towards zero. With b = 4, -1 gives -1
// and -5 gives -2, so cells on either side of 0 do not fall into the same block.
static int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Packs, for each level, the window entries of the cell's own block and its neighbours at +x, +z
// and both into one word, a byte each. The bytes are indices, and SelectGeoTexture does not
// compare block coordinates again, so the references hold only as long as the window entries stay
// where they are.
void SetCellGeoBlockRefs(TerrainCell *cell, int32_t blockX, int32_t blockZ)
{
    // Block side in cells per level. Multiplied by the wrap counts it gives the same 5760 columns
    // and 2880 rows at each level, so all four levels wrap at the same place.
    static const int32_t kSize[GEO_BLOCK_REF_LEVELS] = {2, 4, 8, 16};
    static const int32_t kWrapX[GEO_BLOCK_REF_LEVELS] = {2880, 1440, 720, 360};
    static const int32_t kWrapZ[GEO_BLOCK_REF_LEVELS] = {1440, 720, 360, 180};
    for (int32_t i = 0; i < GEO_BLOCK_REF_LEVELS; i++) {
        const int32_t bx = FloorDiv(blockX + GeoTex.eyeColumnX, kSize[i]);
        const int32_t bz = FloorDiv(blockZ + GeoTex.eyeColumnZ, kSize[i]);
        // Limits the search to the table's size even if the stored count is larger.
        const int32_t count = GeoTex.windowCount[i] < GEO_WINDOW_ENTRIES ? GeoTex.windowCount[i] : GEO_WINDOW_ENTRIES;
        uint32_t word = 0;
        for (int32_t k = 0; k < 4; k++) {
            const int32_t x = Wrap(bx + (k & 1), kWrapX[i]), z = Wrap(bz + (k >> 1), kWrapZ[i]);
            uint32_t ref = GEO_BLOCK_NOT_IN_WINDOW;
            for (int32_t j = 0; j < count; j++) {
                const GeoWindowEntry &e = GeoTex.windows[i][j];
                if (e.blockX == x && e.blockZ == z) {
                    ref = (uint32_t)j;
                    break;
                }
            }
            // Block k goes to byte k: bit 0 of k steps in x, bit 1 in z. The not-in-window mark
            // must also fit in one byte, because it is compared after masking with 0xFF.
            word |= ref << (8 * k);
        }
        cell->geoBlockRef[i] = word;
    }
    // Marks made from the earlier references no longer match, so their flag is dropped in the same
    // step that declares the references set.
    cell->cellFlags = (uint16_t)((cell->cellFlags | CELL_GEO_BLOCKS_SET) & ~CELL_GEO_MARKS_MADE);
}

// Returns 0 when a window entry supplies the texture and 1 for the generic fallback. Either way
// the chosen library, texture and tile word and the quad's stored ids are rewritten, so the state
// never keeps the choice of an earlier quad.
int SelectGeoTexture(TerrainCell *cell, TerrainPost *quad, int32_t level)
{
    TerrainStripStateRec &st = TerrainStripState;
    st.chosenLevel = level;
    GeoWindowEntry *entry = nullptr;
    int32_t tile = 0, library = 0;
    if (level >= 0 && level < GEO_BLOCK_REF_LEVELS && MeshMemory.templates && quad->postIndex < TERRAIN_POSTS &&
        GeoTexLibrary(level)) {
        const PostTexSet &set = MeshMemory.templates[quad->postIndex].set[level];
        // The template gives the tile as if the cell stood at the block's corner; the cell's
        // offset moves it to its real place. At level 0, template tile 5 in a cell of odd column
        // and row becomes 5 + 10 = 15, the last tile of the block.
        tile = (int32_t)set.tile + st.tileOffset[level];
        library = (int32_t)set.library;
        const uint32_t ref = (cell->geoBlockRef[level] >> (8 * (set.block & 3))) & 0xFF;
        const int32_t count = GeoTex.windowCount[level];
        // The reference, tile and slot are each range-checked because the texture id is computed
        // from them: slot and tile inside their limits keep the id inside the library.
        if (ref != GEO_BLOCK_NOT_IN_WINDOW && (int32_t)ref < count && ref < (uint32_t)GEO_WINDOW_ENTRIES &&
            tile >= 0 && tile < GEO_BLOCK_TILES && GeoTex.windows[level][ref].slot < (uint32_t)GEO_WINDOW_ENTRIES)
            entry = &GeoTex.windows[level][ref];
    }
    int result;
    if (entry) {
        st.chosenLibrary = library;
        st.chosenTexture = (int32_t)entry->slot * GEO_BLOCK_TILES + tile;
        // Points into the window entry itself, so a failed submission can clear the tile's low bit
        // in place.
        st.tileWord = &entry->tileWords[tile];
        g_polyDraw.textureReload = (int32_t)(*st.tileWord & 0xFF);
        result = 0;
    } else {
        const uint32_t type = quad->texType;
        // A type beyond the remap table counts as land.
        const bool water = type < (uint32_t)TERRAIN_REMAP_ENTRIES && TerrainTexRemap[type] == 1;
        st.chosenLibrary = 0;
        st.chosenTexture = water ? 0 : 1;
        // A harmless target, so the caller can write through tileWord without testing whether a
        // geo tile was chosen.
        st.tileWord = &st.dummyTileWord;
        result = 1;
    }
    quad->textureIdPlus1 = (uint16_t)(st.chosenTexture + 1);
    quad->libraryId = (uint16_t)st.chosenLibrary;
    return result;
}

// ---- Pipeline vertices ---------------------------------------------------------------------------

void BuildPipelineVertex(const XformPost *post, Vertex3d *vertex, const XformPost *other1, const XformPost *other2)
{
    float *e = vertex->e;
    // Copies four floats in one go, which relies on the depth term's slot directly following x, y
    // and z in the vertex.
    std::memcpy(&e[V3D_X], post->camera, sizeof post->camera);
    // The level is taken from the shared state, so the caller must set chosenLevel first. The
    // clamp matters for the blend pass, which asks for one level more than the base one.
    int32_t level = TerrainStripState.chosenLevel;
    if (level < 0) level = 0;
    if (level >= MESH_TEX_SETS) level = MESH_TEX_SETS - 1;
    const PostTexSet &set = post->tmpl->set[level];
    float u = set.u, v = set.v;
    // An edge post carries 0; on the tile's far edge it stands for 1.
    if (u == 0.0f && (post->x > other1->x || post->x > other2->x)) u = 1.0f;
    // Comparing with the other two vertices tells which side of the tile border the triangle is
    // on. A post at column 8 with a partner at column 7 closes the tile and gets 1 (the same test
    // as for u); with partners at columns 8 and 9 it opens the next tile and keeps 0.
    if (v == 0.0f && (post->z > other1->z || post->z > other2->z)) v = 1.0f;
    e[V3D_U] = u;
    e[V3D_V] = v;
    // The fog slot takes the post's alpha, which TransformPost sets to the fog value. The blend
    // weight travels separately in V3D_SHADE.
    e[V3D_FOG] = post->alpha;
    e[V3D_R] = post->r;
    e[V3D_G] = post->g;
    e[V3D_B] = post->b;
}

// Turns or mirrors the texture coordinates already in the work polygon, so it has to follow
// BuildPipelineVertex. It is used for the generic texture; geo tiles are tied to their place on
// the ground and keep their coordinates.
void OrientTerrainTexture(void)
{
    const TerrainStripStateRec &st = TerrainStripState;
    if (!st.cell || st.quad < 0 || st.quad >= TERRAIN_POSTS) return;
    const uint32_t orientation = st.cell->posts[st.quad].lodFlags & LOD_TEX_ORIENTATION;
    for (int k = 0; k < 3; k++) {
        float *e = g_workPoly.v[k].e;
        const float u = e[V3D_U], v = e[V3D_V];
        float ou = u, ov = v;
        // 1 and 2 mirror one axis, 3 is a half turn, 5 and 6 mirror across a diagonal, 4 and 7 are
        // opposite quarter turns. For (0.25, 0), 4 gives (1, 0.25) and 7 gives (0, 0.75). Value 0
        // changes nothing.
        switch (orientation) {
        case 1: ou = 1.0f - u, ov = v; break;
        case 2: ou = u, ov = 1.0f - v; break;
        case 3: ou = 1.0f - u, ov = 1.0f - v; break;
        case 4: ou = 1.0f - v, ov = u; break;
        case 5: ou = 1.0f - v, ov = 1.0f - u; break;
        case 6: ou = v, ov = u; break;
        case 7: ou = v, ov = 1.0f - u; break;
        default: break;
        }
        e[V3D_U] = ou;
        e[V3D_V] = ov;
    }
}

// ---- Triangles ------------------------------------------------------------------------------------

void DrawTexturedTriangle(int32_t level, float alpha)
{
    TerrainStripStateRec &st = TerrainStripState;
    TerrainCell *cell = st.cell;
    TerrainPost *quad = &cell->posts[st.quad];
    // Set before the vertices are built, because BuildPipelineVertex picks its coordinate set by
    // it.
    st.chosenLevel = level;
    const XformPost *x[3] = {&MeshMemory.xformPosts[st.tri[0]], &MeshMemory.xformPosts[st.tri[1]],
                             &MeshMemory.xformPosts[st.tri[2]]};
    const int32_t row = level < 0 ? 0 : level < TERRAIN_OFFSET_LEVELS ? level : TERRAIN_OFFSET_LEVELS - 1;
    for (int k = 0; k < 3; k++) {
        Vertex3d &w = g_workPoly.v[k];
        w.e[V3D_SHADE] = alpha;
        // The other two corners are passed along so that a border post can tell 0 from 1.
        BuildPipelineVertex(x[k], &w, x[(k + 1) % 3], x[(k + 2) % 3]);
        w.e[V3D_U] += st.uOffset[row];
        w.e[V3D_V] += st.vOffset[row];
    }
    g_workPoly.count = 3;

    const bool geoOff = g_simConfig.simNoGeoTexture != 0;
    const bool geoQuad = (quad->lodFlags & LOD_GEO_TEXTURE) != 0;
    if (geoOff || !geoQuad) OrientTerrainTexture();
    SelectGeoTexture(cell, quad, level);
    PolyDrawState &p = g_polyDraw;
    if (!geoOff && geoQuad) {
        // A level above the highest created one is submitted with texture number 0 and counted as
        // an error.
        if (level > GeoTex.highestCreated) {
            p.textureNumberPlusOne = 0;
            DebugErrorCount();
        } else {
            p.textureLibrary = st.chosenLibrary;
            p.textureNumberPlusOne = st.chosenTexture + 1;
        }
    } else {
        // A result of 0 means a tile was found. The marks take effect from the next triangle on;
        // this one still gets the generic texture.
        if (QuadHasGeoTexture(quad) == 0) MarkGeoTexturedBlock(level);
        const uint32_t type = quad->texType;
        const bool water = type < (uint32_t)TERRAIN_REMAP_ENTRIES && TerrainTexRemap[type] == 1;
        p.textureLibrary = 0;
        p.textureNumberPlusOne = water ? 1 : 2;
        p.textureReload = 0;
        // SelectGeoTexture may have pointed tileWord at a real tile. Since the generic texture is
        // drawn instead, a failed submission must not change that tile's word.
        st.tileWord = &st.dummyTileWord;
    }
    p.renderMode = 9;
    ScenePolyState.translucentQueue = 1;

    const float fogA = x[0]->fog;
    const bool requests = GeoTex.requestsOn != 0;
    const uint32_t flags = QuadTileFlags(quad, level);
    const bool untouched = !(flags & (GEO_TILE_REQUESTED | GEO_TILE_HAS_IDS));
    // Near triangles (fog below 0.3) ask for their tile even if the submission succeeds; farther
    // ones ask only after it fails. A tile already requested, or one that has ids, is not asked
    // for again.
    bool want = fogA < 0.3f && requests && untouched;
    if (PolySubmit(&g_workPoly, p.textureNumberPlusOne, 0) == 0) {
        *st.tileWord &= ~1u;
        want = want || (requests && untouched);
    }
    if (!want || geoOff) return;
    // Loads are limited per frame and stop at fog 0.8; the nearby option ignores the budget below
    // 0.3. At fog 0.5 a request therefore needs both a failed submission and budget left.
    const bool budget = geoLoadsThisFrame.load() < TerrainView.geoLoadBudget && fogA < 0.8f;
    const bool nearby = g_simConfig.simLoadNearbyTexImmediately != 0 && fogA < 0.3f;
    if (!budget && !nearby) return;
    // The first selection's result was ignored and the generic path may have replaced its tile
    // word. Selecting again stops the request when the quad has no window entry at this level,
    // including levels QuadTileFlags answered with 0.
    if (SelectGeoTexture(cell, quad, level) != 0) return;
    const int32_t library = st.chosenLibrary;
    if (library < 0 || library >= TEX_LIB_COUNT || !TexSlotArrays[library].slots) return;
    const TerrainViewRec &v = TerrainView;
    // The region and cell position come from TerrainView, which must therefore describe the cell
    // being drawn.
    RequestGeoTexture(cell, v.regionX, v.regionZ, v.cellColumn, v.cellRow, level, st.quad % TERRAIN_POSTS_PER_SIDE,
                      st.quad / TERRAIN_POSTS_PER_SIDE, library, st.chosenTexture);
}

// Turns the vertex window into one triangle, choosing its texture level and the quad that names
// its texture, then draws it in one pass or two.
void DrawTerrainTriangle(void)
{
    TerrainStripStateRec &st = TerrainStripState;
    int32_t levels[3];
    // Winding alternates along a strip, so odd triangles exchange their last two vertices to keep
    // facing the same way.
    if (st.parity == 0) {
        st.tri[0] = st.a, st.tri[1] = st.b, st.tri[2] = st.next;
        levels[0] = st.levelA, levels[1] = st.levelB, levels[2] = st.levelNext;
    } else {
        st.tri[0] = st.a, st.tri[1] = st.next, st.tri[2] = st.b;
        levels[0] = st.levelA, levels[1] = st.levelNext, levels[2] = st.levelB;
    }
    int32_t hi = levels[0], lo = levels[0];
    for (int32_t l : levels) hi = l > hi ? l : hi, lo = l < lo ? l : lo;
    // The highest of the three vertex levels decides, then the limits apply in this order: levels
    // in use, bias, zero, lowest drawn level. Levels 2, 3, 3 with a bias of 1 and no limit reached
    // give t = 2. Any mixture or forced level sets mixed, which rules out the blend pass.
    int32_t t = hi;
    bool mixed = hi != lo;
    if (t >= GeoTex.levelsInUse) t = GeoTex.levelsInUse, mixed = true;
    t -= GeoTex.levelBias;
    if (t < 0) t = 0;
    if (t < GeoTex.lowestDrawnLevel) t = GeoTex.lowestDrawnLevel, mixed = true;
    if (MapViewFlags.mapView && MapViewFlags.mapTextures) t = 3, mixed = true;

    // Starts one past the last index so that the first post lowers it. The smallest row and column
    // name the quad: posts 18, 19 and 35 give row 1, column 1, quad 18.
    int32_t row = TERRAIN_POSTS_PER_SIDE, column = TERRAIN_POSTS_PER_SIDE;
    for (int32_t post : st.tri) {
        const int32_t r = post / TERRAIN_POSTS_PER_SIDE, c = post % TERRAIN_POSTS_PER_SIDE;
        row = r < row ? r : row;
        column = c < column ? c : column;
    }
    // A triangle on the last row or column still names a quad of the cell.
    if (row >= TERRAIN_QUADS_PER_SIDE) row = TERRAIN_QUADS_PER_SIDE - 1;
    if (column >= TERRAIN_QUADS_PER_SIDE) column = TERRAIN_QUADS_PER_SIDE - 1;
    st.quad = row * TERRAIN_POSTS_PER_SIDE + column;
    const TerrainPost *quad = &st.cell->posts[st.quad];

    if (!TileLoaded(quad, t)) {
        while (t < GeoTex.highestCreated && !TileLoaded(quad, t)) t++;
        // The search moves to coarser levels and ends at the highest created one whether or not
        // that is loaded.
        mixed = true;
    }
    const float alphaA = st.cell->posts[st.tri[0]].blendAlpha;
    // Blending draws the next coarser level opaque, then this level over it with weight 1 - alpha;
    // alpha 0.3 gives the finer texture 0.7. Both passes cover the same triangle at the same
    // depth, so the depth test is switched off for the second.
    if (alphaA > 0.0f && g_simConfig.blendGeoTex && !mixed) {
        g_terrainStripCalls.DrawTexturedTriangle(t + 1, 1.0f);
        g_driverVect.DepthTestOff();
        g_terrainStripCalls.DrawTexturedTriangle(t, 1.0f - alphaA);
        g_driverVect.DepthTestOn();
    } else {
        g_terrainStripCalls.DrawTexturedTriangle(t, 1.0f);
    }
    // DrawTexturedTriangle switches the queue on; it is switched off here once the last pass is
    // done.
    ScenePolyState.translucentQueue = 0;
}

// ---- Vertices -------------------------------------------------------------------------------------

void StripSwap(void)
{
    // Exchanges the vertices together with their levels. The next vertex then replaces the former
    // b instead of a. The winding turns round too, so callers flip parity along with it.
    TerrainStripStateRec &st = TerrainStripState;
    const int32_t a = st.a, la = st.levelA;
    st.a = st.b, st.levelA = st.levelB;
    st.b = a, st.levelB = la;
}

static bool IsCornerPost(int32_t post)
{
    return post == 0 || post == MESH_CORNER_SE || post == MESH_CORNER_NW || post == MESH_CORNER_NE;
}

// The vertex normal of a transformed post as a 3D line, in the editor's normal display.
static void DrawPostNormal(const TerrainCell *cell, int32_t post)
{
    const TerrainPost &p = cell->posts[post];
    const bool selected = &p == EditSelectedTerrainPost;
    // Modes below 3 show just the posts flagged for it and the selected one.
    if (EditNormalDisplayMode < 3 && !(p.lodFlags & LOD_NORMAL_DISPLAY) && !selected) return;
    const TerrainStripStateRec &st = TerrainStripState;
    const PostTemplate &t = MeshMemory.templates[post];
    const float length = (float)(IsCornerPost(post) ? TERRAIN_NORMAL_LENGTH_CORNER : TERRAIN_NORMAL_LENGTH);
    const float eyeAlt = (float)g_viewCore.eyeAltitude;
    const float y = MapViewFlags.mapView ? -eyeAlt : p.height - eyeAlt;
    const float from[3] = {((float)st.cellX + t.x) * g_viewCore.ewScaleF, y, (float)st.cellZ + t.z};
    const float to[3] = {from[0] + p.normal[0] * length, from[1] + p.normal[1] * length,
                         from[2] + p.normal[2] * length};
    TransformToVertexSlot(from, &g_viewParams.viewMatrixF, 0);
    TransformToVertexSlot(to, &g_viewParams.viewMatrixF, 1);
    static const float kWhite[3] = {1.0f, 1.0f, 1.0f}, kYellow[3] = {1.0f, 1.0f, 0.0f};
    // The bias applies to this line alone and is put back to 0 afterwards.
    g_driverVect.DepthBias(TERRAIN_NORMAL_DEPTH_BIAS);
    Line3dSubmit(selected ? kYellow : kWhite);
    g_driverVect.DepthBias(0);
}

// Position, level, morph, blend, camera point, fog and light of one post of the cell.
static void TransformPost(TerrainCell *cell, int32_t post)
{
    const TerrainStripStateRec &st = TerrainStripState;
    TerrainViewRec &view = TerrainView;
    TerrainPost &p = cell->posts[post];
    XformPost &xp = MeshMemory.xformPosts[post];
    const PostTemplate &t = MeshMemory.templates[post];
    const bool mapView = MapViewFlags.mapView != 0;
    const float eyeAlt = (float)g_viewCore.eyeAltitude;
    const float x = ((float)st.cellX + t.x) * g_viewCore.ewScaleF;
    const float z = (float)st.cellZ + t.z;
    float y = mapView ? -eyeAlt : p.height - eyeAlt;

    float d;
    int32_t n;
    // In a refined cell, a post with neither child bits nor the permanent mark keeps its stored
    // level and measure; the others are measured here from their distance to the eye.
    if ((cell->cellFlags & CELL_REFINED) && !(p.lodFlags & (LOD_CHILD_BITS | LOD_ALWAYS))) {
        n = p.level;
        d = p.measure;
    } else {
        Vec3f dv = {x, y, z};
        d = Vec3fApproxLength(&dv) * view.lodScale * view.fovFactor;
        // As the refinement clamps it: a post nearer than half a level is level 0, not -1.
        n = FloatToInt(d + 0.5f) - 1;
        if (n < 0) n = 0;
        if (n > TERRAIN_LEVEL_MAX) n = TERRAIN_LEVEL_MAX;
        // The old measure has to be saved before the new one overwrites it.
        p.prevMeasure = p.measure;
        p.level = (uint8_t)n;
        p.measure = d;
    }

    const float f = d - (float)n;
    // The coarse cell and posts well inside their range use the true height, with no morph.
    if (st.coarse || n < (int32_t)t.level) {
        y = p.height - eyeAlt;
    } else {
        // A post at the edge of its range slides to the height it would have without it.
        float g = f;
        // At level 0 the slide is held back to the second half: f = 0.5 still gives the full
        // height, f = 0.75 gives g = 0.5 and a point halfway to morphHeight.
        if (n == 0) g = 2.0f * g - 1.0f > 0.0f ? 2.0f * g - 1.0f : 0.0f;
        const float w = 1.0f - g > 0.0f ? 1.0f - g : 0.0f;
        y = p.morphHeight + (p.height - p.morphHeight) * w - eyeAlt;
    }
    // Scale minus offset is 1 in each pair, so the ramps all end at 1 but start at 6/7, 3/4 and
    // 2/3. An a of 0.9 gives 0.3, 0.6 or 0.7.
    static const float kScale[3] = {7.0f, 4.0f, 3.0f}, kOffset[3] = {6.0f, 3.0f, 2.0f};
    const int32_t ramp = n < 2 ? n : 2;
    float a = f + view.blendRamp[ramp];
    // Stays just under 1 so that the finer blend pass keeps a weight above zero.
    if (a > 0.999999f) a = 0.999999f;
    a = a * kScale[ramp] - kOffset[ramp];
    p.blendAlpha = a > 0.0f ? a : 0.0f;

    if (mapView) y = -eyeAlt;
    xp.post = (uint32_t)post;
    xp.x = t.x;
    xp.z = t.z;
    const float rel[3] = {x, y, z};
    VecMulMat3(rel, &g_viewParams.viewMatrixF, xp.camera);
    xp.tmpl = &t;

    // Height counts for 0.4 of its value in the fog distance, and fog begins 1,000,000 units out.
    Vec3f fv = {x, 0.4f * y, z};
    float g = Vec3fApproxLength(&fv) - 1000000.0f;
    if (g < 0.0f) g = 0.0f;
    float fog = g * view.fogScale;
    if (fog > 1.0f) fog = 1.0f;
    if (mapView) fog = 0.0f;

    // The 0.4 is a base light that remains when the diffuse term is 0; the sum is scaled by the
    // light level and capped at 1.
    float s = (LightDiffuseTerm(p.normal, g_sceneLightVector.dir, 1.0f) + 0.4f) * LightLevel;
    if (s > 1.0f) s = 1.0f;
    p.lastShade = s;
    float r = s, gr = s, b = s;
    if (p.lodFlags & LOD_NEAR_LIGHT) {
        // The mark is used up here, so it has to be set again for dynamic lights to reach the post
        // at its next transform.
        p.lodFlags &= ~LOD_NEAR_LIGHT;
        const ViewCoreParams &e = g_viewCore;
        // The sums are made in 64 bits because eye offset plus cell position may pass the 32-bit
        // range before the cast.
        const int32_t world[3] = {(int32_t)((int64_t)e.eyeEwOffset + st.cellX + (int64_t)t.x), (int32_t)p.height,
                                  (int32_t)((int64_t)e.eyeNsOffset + st.cellZ + (int64_t)t.z)};
        Vertex3d lit = {};
        lit.e[V3D_R] = lit.e[V3D_G] = lit.e[V3D_B] = s;
        AccumulateDynamicLights(world, p.normal, &lit, LIGHT_TERM_DIFFUSE, 250.0f, 250000.0f, 1.0f);
        r = lit.e[V3D_R] < 1.0f ? lit.e[V3D_R] : 1.0f;
        gr = lit.e[V3D_G] < 1.0f ? lit.e[V3D_G] : 1.0f;
        b = lit.e[V3D_B] < 1.0f ? lit.e[V3D_B] : 1.0f;
    }
    xp.r = r, xp.g = gr, xp.b = b;
    xp.alpha = fog;
    xp.fog = fog;
    view.xformCount++;
}

// Adds one post to the strip. The post is transformed on first use in the cell, or each time while
// the normal display is on, and an index outside the cell is ignored.
void EmitVertex(TerrainCell *cell, int32_t post)
{
    if (post < 0 || post >= TERRAIN_POSTS) return;
    TerrainStripStateRec &st = TerrainStripState;
    if (!MeshMemory.xformDone[post] || EditNormalDisplayMode != 0) {
        MeshMemory.xformDone[post] = 1;
        TransformPost(cell, post);
    }
    // Read after the transform, which may have just changed the post's level.
    const int32_t level = cell->posts[post].level;
    st.next = post, st.levelNext = level;
    // The third vertex draws nothing: it replaces b and raises the count to 3, so triangles begin
    // with the fourth. DrawCellMesh allows for this by emitting its first corner twice,
    // DrawCellCoarse by setting the count itself.
    switch (st.count) {
    case 3:
        g_terrainStripCalls.DrawTerrainTriangle();
        st.parity ^= 1;
        st.a = st.b, st.levelA = st.levelB;
        st.b = post, st.levelB = level;
        break;
    case 2:
    case 1:
        st.b = post, st.levelB = level;
        st.count++;
        break;
    default:
        st.a = post, st.levelA = level;
        st.count = 1;
        break;
    }
    if (EditNormalDisplayMode != 0) DrawPostNormal(cell, post);
}

// ---- Cells -----------------------------------------------------------------------------------------

static void StripStart(TerrainCell *cell, int32_t cellX, int32_t cellZ, uint8_t coarse)
{
    // Parity is left to the callers, which start with different values. The old a and b need no
    // reset, as a count of 0 makes the first vertices overwrite them.
    TerrainStripStateRec &st = TerrainStripState;
    st.coarse = coarse;
    st.cell = cell;
    st.cellX = cellX, st.cellZ = cellZ;
    st.count = 0;
    st.selector = 0;
    st.lastEmitted[0] = st.lastEmitted[1] = MESH_NO_POST;
    st.lastDepth = 0;
}

// Emits the present apices of a tree node's subtree in strip order: the left subtree, the
// apex, the right subtree. An apex equal to one of the two last emitted posts is skipped; a
// swap of A and B where the depths' parity asks for it, else a change of the replaced vertex.
static void TraverseStrip(TerrainCell *cell, int32_t node, int32_t depth)
{
    const LodTreeNode &n = MeshMemory.trees[node];
    // An absent apex ends the whole subtree, which is right only while a present post always has
    // its parents present.
    if (depth <= 0 || !(cell->posts[n.apex].lodFlags & LOD_PRESENT)) return;
    TerrainStripStateRec &st = TerrainStripState;
    if (n.left >= 0) TraverseStrip(cell, n.left, depth - 1);
    if (n.apex != st.lastEmitted[0] && n.apex != st.lastEmitted[1]) {
        // Depths of equal parity need a swap, others a change of slot: depth 6 after 8 swaps, 7
        // after 8 changes the selector. A skipped apex leaves lastDepth alone, so the test
        // compares emitted vertices.
        if (((depth + st.lastDepth) & 1) == 0) {
            StripSwap();
            st.parity ^= 1;
        } else {
            st.selector ^= 1;
        }
        EmitVertex(cell, n.apex);
        // Overwrites the remembered post whose slot the selector names, so the pair follows the
        // two vertices the strip still holds.
        st.lastEmitted[st.selector] = n.apex;
        st.lastDepth = depth;
    }
    if (n.right >= 0) TraverseStrip(cell, n.right, depth - 1);
}

// Draws a cell in full detail as one strip through the four trees. The presence flags must be
// final by now, since they alone decide which apices are emitted.
void DrawCellMesh(TerrainCell *cell, int32_t cellX, int32_t cellZ)
{
    TerrainStripStateRec &st = TerrainStripState;
    StripStart(cell, cellX, cellZ, 0);
    // Without this, posts would keep the position and light of the cell drawn before.
    std::memset(MeshMemory.xformDone, 0, MESH_XFORM_BYTES);
    st.parity = 0;
    const LodTreeNode *trees = MeshMemory.trees;
    const int32_t first = trees[MeshMemory.roots[0]].base[0];
    EmitVertex(cell, first);
    st.lastEmitted[st.selector] = first;
    for (int32_t k = 0; k < MESH_TREES; k++) {
        const LodTreeNode &root = trees[MeshMemory.roots[k]];
        // The same parity rule as in TraverseStrip, with the corner treated as depth 9, one above
        // the root: an odd last depth then means equal parity and a swap.
        if (st.lastDepth & 1) {
            StripSwap();
            st.parity ^= 1;
        } else {
            st.selector ^= 1;
        }
        EmitVertex(cell, root.base[0]);
        st.lastEmitted[st.selector] = root.base[0];
        st.lastDepth = MESH_TREE_LEVELS + 1;
        TraverseStrip(cell, MeshMemory.roots[k], MESH_TREE_LEVELS);
    }
    // Closes the fan around the centre; without this corner the last triangle would not be drawn.
    EmitVertex(cell, trees[MeshMemory.roots[MESH_TREES - 1]].base[1]);
}

// Draws the cell as two triangles from its four corners, at their unmorphed heights.
void DrawCellCoarse(TerrainCell *cell, int32_t cellX, int32_t cellZ)
{
    TerrainStripStateRec &st = TerrainStripState;
    StripStart(cell, cellX, cellZ, 1);
    // Only the corners are used here, so the flags of the other posts can stay as they are.
    for (int32_t post : {0, (int32_t)MESH_CORNER_SE, (int32_t)MESH_CORNER_NW, (int32_t)MESH_CORNER_NE})
        MeshMemory.xformDone[post] = 0;
    st.parity = 1;
    EmitVertex(cell, 0);
    EmitVertex(cell, MESH_CORNER_NW);
    // Skips the step in which a third vertex would just replace b. The south-east corner then
    // draws 0, 16, 272 at parity 1, and the north-east corner draws 272, 16, 288 at parity 0, both
    // wound the same way.
    st.count = 3;
    EmitVertex(cell, MESH_CORNER_SE);
    EmitVertex(cell, MESH_CORNER_NE);
}
