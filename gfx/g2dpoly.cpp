// 2D polygon lists, the software polygon filler, span-mask insertion and the hour shade.
// The filler walks the polygon's two edge chains from the top vertex down and fills each row
// between them, clipped to the clip rectangle, the target and the row's mask spans.
#include "gfx/g2dpoly.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/framestate.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/polydraw.h"
#include "gfx/skyshade.h"
#include "gfx/spanmask.h"
#include "gfx/vertexlists.h"

// Points placed in the shared list are copied into the current raster vertex list, which then goes
// to the driver or to the software filler. The filler works straight from that vertex list and the
// global draw state, so both must be set before it is called. It asks two edge chains for a left
// and right end on each row, then cuts the resulting span around ranges that the mask insertion
// stored earlier. Textured spans also share a depth array that persists from polygon to polygon
// until it is cleared or the target changes size.
G2dPolyListRec g_g2dPolyList;
G2dPolyStyleRec g_g2dPolyStyle;
uint32_t G2dPolyFlagWord;

void G2dPolyFlagClear(void) { G2dPolyFlagWord = 0; }

// --- 2D polygon lists ---------------------------------------------------------------------

static void PolyListCopy(void) {
    RasterVertexList *list = g_rasterLists.current;
    int n = g_g2dPolyList.count;
    // The count is a plain field set by callers, so it is capped at 64 to keep the loop inside the
    // points array.
    if (n > G2D_POLY_LIST_POINTS) n = G2D_POLY_LIST_POINTS;
    for (int i = 0; i < n; ++i) {
        // Only the screen position is written. Texture coordinates, depth and shade keep whatever
        // the vertex list held before.
        list->v[i].sx = g_g2dPolyList.points[i][0];
        list->v[i].sy = g_g2dPolyList.points[i][1];
    }
    list->count = (uint16_t)n;
}

void G2dPolyRasterDraw(void) {
    g_polyDraw.rasterList = g_rasterLists.current->v;
    // Cleared so that a float polygon set for an earlier draw does not stay in the draw state
    // beside the integer list.
    g_polyDraw.floatPolygon = nullptr;
    g_driverVect.DrawPolygon();
}

void G2dPolyListDraw(void) {
    PolyListCopy();
    g_polyDraw.renderMode = g_g2dPolyStyle.renderMode;
    g_polyDraw.constantColour = g_g2dPolyStyle.colour;
    g_polyPipe.renderState = g_g2dPolyStyle.renderState;
    G2dPolyRasterDraw();
}

void G2dPolyListsReset(void) { g_g2dPolyList.count = 0; }

// Unlike G2dPolyListDraw, this does not apply g_g2dPolyStyle. The filler uses the render mode and
// state already in force, and takes its flat colour from the text state.
void G2dPolyListDrawSoft(void) {
    PolyListCopy();
    G2dPolyDraw_Vga();
}

// --- software filler ----------------------------------------------------------------------

static std::vector<int32_t> s_depth;
static int s_depthWidth, s_depthRows;

// Zero is the far end because SpanPart rejects a pixel only when its depth is below the stored
// one.
void G2dPolyDepthClear(void) { std::fill(s_depth.begin(), s_depth.end(), 0); }

// The depth array for the current target, remade (empty) when the target's size changed.
static int32_t *DepthArray(void) {
    int w = g_g2dRowTable.width, h = g_g2dRowTable.rowCount;
    if (w <= 0 || h <= 0) return nullptr;
    // Both sides are compared, not the area, because the width is also the row stride: 320 x 200
    // and 200 x 320 need different layouts. A target of unchanged size keeps its depths.
    if (w != s_depthWidth || h != s_depthRows) {
        s_depth.assign((size_t)w * (size_t)h, 0);
        s_depthWidth = w;
        s_depthRows = h;
    }
    return s_depth.data();
}

enum SpanKind { SPAN_FLAT, SPAN_TEXTURED, SPAN_TEXTURED_SHADED };

// The interpolated values at one end of a span.
struct SpanEnd {
    int x;
    // Kept in 64 bits because SpanPart multiplies these by 65536 and then by pixel offsets.
    int64_t u, v, w, shade;
};

// Set up once per polygon and constant over its rows. The depth pointer stays null for flat fills,
// which never read it.
struct FillState {
    SpanKind kind;
    int table;
    const PolyTexture *texture;
    int32_t *depth;
    int bytes;       // 1 or 2 per pixel
    int xMin, xMax;  // clip rectangle within the target
};

static int SpanTableByMode(void) {
    uint8_t mode = g_spanMasks.spanMode;
    // The lowest tested bit wins when several are set: mode 0x44 gives table C, not D.
    if (mode & 0x01) return SPAN_TABLE_B;
    if (mode & 0x04) return SPAN_TABLE_C;
    if (mode & 0x40) return SPAN_TABLE_D;
    return SPAN_TABLE_A;
}

static inline uint8_t Texel(const PolyTexture *t, int64_t u, int64_t v) {
    int size = t->size;
    // One texel spans 2^17 coordinate units. The double remainder wraps negative coordinates too:
    // with size 32, texel -1 becomes (-1 + 32) % 32 = 31.
    int tu = (int)(((u >> 17) % size + size) % size), tv = (int)(((v >> 17) % size + size) % size);
    return t->pixels[(size_t)tv * (size_t)size + (size_t)tu];
}

static inline void PutPixel(uint8_t *row, int x, int bytes, uint32_t value) {
    if (bytes == 2) {
        uint16_t p = (uint16_t)value;
        std::memcpy(row + (size_t)x * 2, &p, 2);
    } else {
        row[x] = (uint8_t)value;
    }
}

// Draws x0 .. x1 of row y (already inside the clip), the values stepped from the span's ends.
static void SpanPart(const FillState &f, uint8_t *row, int y, int x0, int x1, const SpanEnd &a, const SpanEnd &b) {
    // Flat spans neither test nor update the depth array, so they cover whatever is there and
    // leave its depths unchanged.
    if (f.kind == SPAN_FLAT) {
        uint32_t value = f.bytes == 2 ? G2dTextState.colour2d : G2dTextState.colourIndex;
        if (f.bytes == 1) {
            std::memset(row + x0, (uint8_t)value, (size_t)(x1 - x0 + 1));
            return;
        }
        for (int x = x0; x <= x1; ++x) PutPixel(row, x, 2, value);
        return;
    }
    // The values step in 16.16 from the span's first end; a one-pixel span takes that end.
    int64_t len = b.x - a.x;
    auto step = [len](int64_t from, int64_t to) { return len ? ((to - from) * 65536) / len : 0; };
    int64_t du = step(a.u, b.u), dv = step(a.v, b.v), dw = step(a.w, b.w), ds = step(a.shade, b.shade);
    // Stepping starts at the span's true end, not at x0, so clipping or a mask gap does not shift
    // the texture. With x 10 to 20 and u 0 to 100, a part starting at x 13 begins at u 30.
    int64_t skip = x0 - a.x;
    int64_t u = a.u * 65536 + du * skip, v = a.v * 65536 + dv * skip;
    int64_t w = a.w * 65536 + dw * skip, shade = a.shade * 65536 + ds * skip;
    int32_t *depthRow = f.depth + (size_t)y * (size_t)g_g2dRowTable.width;
    for (int x = x0; x <= x1; ++x, u += du, v += dv, w += dw, shade += ds) {
        int32_t depth = (int32_t)(w >> 16);
        // Equal depth passes, so of two polygons at the same depth the one drawn later shows.
        if (depth < depthRow[x]) continue;
        depthRow[x] = depth;
        uint32_t texel = Texel(f.texture, u >> 16, v >> 16);
        // The vertex shade is itself 16.16 and gained 16 more bits above, hence the shift by 32.
        // The sum wraps within a byte: texel 254 with shade 0x30000 gives 257 & 0xFF = 1.
        if (f.kind == SPAN_TEXTURED_SHADED) texel = (texel + (uint32_t)(shade >> 32)) & 0xFF;
        PutPixel(row, x, f.bytes, texel);
    }
}

// One row's span between two ends (in either order), clipped and cut around the mask spans.
static void SpanDraw(const FillState &f, int y, SpanEnd a, SpanEnd b) {
    // The chains carry no left or right meaning; which is which depends on the polygon's winding.
    // The ends are passed by value, so the swap stays local.
    if (a.x > b.x) std::swap(a, b);
    int x0 = a.x < f.xMin ? f.xMin : a.x, x1 = b.x > f.xMax ? f.xMax : b.x;
    if (x0 > x1) return;
    uint8_t *row = G2dRowStart(y);
    if (!row) return;
    if (g_spanMasks.unmaskedDisc || y >= SPAN_MASK_ROWS) {
        SpanPart(f, row, y, x0, x1, a, b);
        return;
    }
    static SpanRange ranges[SPAN_ROW_MAX_RANGES];
    int n = SpanRowRead(SpanMaskRow(f.table, y), ranges, SPAN_ROW_MAX_RANGES);
    // x is the first pixel not yet handled, and the walk relies on ranges in ascending order, as
    // SpanInsert keeps them. For a span 0 to 20 with masks 5 to 8 and 15 to 30, it draws 0 to 4
    // and 9 to 14.
    int x = x0;
    for (int i = 0; i < n && x <= x1; ++i) {
        int s = ranges[i].start, e = ranges[i].end;
        if (e < x) continue;
        if (s > x1) break;
        if (s > x) SpanPart(f, row, y, x, s - 1, a, b);
        x = e + 1;
    }
    if (x <= x1) SpanPart(f, row, y, x, x1, a, b);
}

static SpanEnd VertexEnd(const RasterVertex &v) { return {v.sx, v.u, v.v, v.invDepth, v.shade}; }

// One of the two edge chains from the top vertex to the bottom one.
struct EdgeChain {
    const RasterVertex *v;
    int n, cur, next, step, bottom;

    void Start(const RasterVertex *verts, int count, int top, int dir, int bot) {
        v = verts, n = count, cur = top, step = dir, bottom = bot;
        // Adding n before the remainder keeps the index non-negative when the chain runs backwards
        // from vertex 0.
        next = (top + dir + n) % n;
    }
    // The chain's point on row y, moving to the next vertex once its row is reached.
    SpanEnd At(int y) {
        // The chain only moves forward, so rows must be requested from top to bottom. The loop can
        // pass several vertices at once, which lets a polygon starting above the clip catch up on
        // its first visible row. It stops at the bottom vertex, and guard bounds it to n moves.
        for (int guard = 0; next != bottom && v[next].sy <= y && guard < n; ++guard) {
            cur = next;
            next = (next + step + n) % n;
        }
        const RasterVertex &a = v[cur], &b = v[next];
        int64_t dy = (int64_t)b.sy - a.sy;
        // A horizontal edge has no height to divide by, so its first vertex stands for the row. On
        // a square's last row this gives one bottom corner while the other chain gives the
        // opposite one.
        if (dy <= 0) return VertexEnd(a);
        int64_t t = y - a.sy;
        if (t < 0) t = 0;
        if (t > dy) t = dy;
        // The x position is worked out in 16.16 and rounded to the nearest pixel: halfway down an
        // edge from x 0 to x 3 it is 1.5, which becomes 2.
        int64_t x16 = ((int64_t)a.sx << 16) + t * ((((int64_t)b.sx - a.sx) << 16) / dy);
        return {(int)((x16 + 0x8000) >> 16), a.u + (b.u - (int64_t)a.u) * t / dy, a.v + (b.v - (int64_t)a.v) * t / dy,
                a.invDepth + (b.invDepth - (int64_t)a.invDepth) * t / dy, a.shade + (b.shade - (int64_t)a.shade) * t / dy};
    }
};

// Having just two chains means one span per row, so the polygon must not turn back vertically
// between top and bottom. The result is 0 on every path, whether or not anything was drawn.
int G2dPolyDraw_Vga(void) {
    const RasterVertexList *list = g_rasterLists.current;
    int n = list->count;
    if (n <= 0) return 0;
    if (n > RASTER_LIST_VERTICES) n = RASTER_LIST_VERTICES;
    const RasterVertex *v = list->v;

    FillState f = {};
    f.table = SpanTableByMode();
    f.texture = PolyTextureFind(g_polyPipe.renderState);
    if (f.texture && f.texture->size % 32 != 0) return 0;
    int mode = g_polyDraw.renderMode;
    if (mode < 0 || mode > 2) return 0;  // modes 3 .. 9 have no software routine
    // Without a texture, modes 1 and 2 fall back to a flat fill.
    f.kind = (mode == 0 || !f.texture) ? SPAN_FLAT : mode == 1 ? SPAN_TEXTURED : SPAN_TEXTURED_SHADED;
    if (f.kind != SPAN_FLAT && !(f.depth = DepthArray())) return 0;
    f.bytes = g_g2dRowTable.bytesPerPixel >= 2 ? 2 : 1;
    int width = g_g2dRowTable.width;
    // The pitch may hold fewer 16-bit pixels than the stated width: 600 bytes limit a row to 300
    // pixels.
    if (f.bytes == 2 && (int)(g_g2dRowTable.pitch / 2) < width) width = (int)(g_g2dRowTable.pitch / 2);
    f.xMin = g_g2dClip.left < 0 ? 0 : g_g2dClip.left;
    f.xMax = g_g2dClip.right < width - 1 ? g_g2dClip.right : width - 1;
    int yMin = g_g2dClip.top < 0 ? 0 : g_g2dClip.top;
    int yMax = g_g2dClip.bottom < g_g2dRowTable.rowCount - 1 ? g_g2dClip.bottom : g_g2dRowTable.rowCount - 1;

    int top = 0, bottom = 0;
    for (int i = 1; i < n; ++i) {
        if (v[i].sy < v[top].sy) top = i;
        if (v[i].sy > v[bottom].sy) bottom = i;
    }
    // With all vertices on one row the chains have no height to walk, so the leftmost and
    // rightmost vertices form a single span.
    if (v[top].sy == v[bottom].sy) {
        int lo = 0, hi = 0;
        for (int i = 1; i < n; ++i) {
            if (v[i].sx < v[lo].sx) lo = i;
            if (v[i].sx > v[hi].sx) hi = i;
        }
        if (v[top].sy >= yMin && v[top].sy <= yMax) SpanDraw(f, v[top].sy, VertexEnd(v[lo]), VertexEnd(v[hi]));
        return 0;
    }
    EdgeChain forward, backward;
    forward.Start(v, n, top, 1, bottom);
    backward.Start(v, n, top, -1, bottom);
    int y0 = v[top].sy < yMin ? yMin : v[top].sy, y1 = v[bottom].sy > yMax ? yMax : v[bottom].sy;
    for (int y = y0; y <= y1; ++y) SpanDraw(f, y, forward.At(y), backward.At(y));
    return 0;
}

// --- span masks ---------------------------------------------------------------------------

enum : int { ROW_SLOTS = SPAN_MASK_ROW_BYTES / 4, POOL_SLOTS = SPAN_MASK_BLOCK_BYTES / 4 };

static inline void Store16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }

// The pool blocks a row's list already runs through, in order.
static int RowChain(const uint8_t *row, uint32_t *chain, int max) {
    int n = 0;
    // Ranges are passed over and only links are collected, so that a rewritten list can reuse its
    // blocks before taking new ones.
    SpanRowWalk(
        row, [](uint16_t, uint16_t) { return true; },
        [&](uint32_t index) {
            if (n >= max) return false;
            chain[n++] = index;
            return n < max;
        });
    return n;
}

// Pool blocks a list of n ranges needs: the row block holds 16, or 14 and a link.
static int BlocksNeeded(int n) {
    if (n <= ROW_SLOTS) return 0;
    // This must count exactly as RowWrite fills. Seventeen ranges leave 14 in the row and 3 in one
    // pool block, because the link displaces two slots.
    int rest = n - (ROW_SLOTS - 2), blocks = 1;
    while (rest > POOL_SLOTS) {
        rest -= POOL_SLOTS - 2;
        ++blocks;
    }
    return blocks;
}

// Writes the ranges into the row and the blocks of `chain` (which has what is needed).
static void RowWrite(uint8_t *row, const SpanRange *r, int n, const uint32_t *chain) {
    uint8_t *block = row;
    int slots = ROW_SLOTS, i = 0, link = 0;
    for (;;) {
        int rest = n - i;
        if (rest <= slots) {
            for (int k = 0; k < rest; ++k, ++i) {
                Store16(block + k * 4, r[i].start);
                Store16(block + k * 4 + 2, r[i].end);
            }
            // A block filled to its last slot gets no end marker; its capacity ends the list.
            if (rest < slots) Store16(block + rest * 4, 0xFFFF);
            return;
        }
        for (int k = 0; k < slots - 2; ++k, ++i) {
            Store16(block + k * 4, r[i].start);
            Store16(block + k * 4 + 2, r[i].end);
        }
        // The last two slots hold the link: first the marker word, then the pool index as a full
        // 32-bit value.
        uint32_t index = chain[link++];
        Store16(block + (slots - 2) * 4, (uint16_t)(SPAN_LINK << 8));
        Store16(block + (slots - 2) * 4 + 2, 0);
        std::memcpy(block + (slots - 1) * 4, &index, 4);
        block = g_spanMasks.pool[index];
        slots = POOL_SLOTS;
    }
}

static void SpanInsert(uint8_t *row, int x1, int x2, bool grow) {
    if (!row) return;
    if (x1 > x2) std::swap(x1, x2);
    const int kMaxX = 0xFDFF;  // larger start words mark the list's end and links
    if (x2 < 0 || x1 > kMaxX) return;
    if (x1 < 0) x1 = 0;
    if (x2 > kMaxX) x2 = kMaxX;
    static SpanRange in[SPAN_ROW_MAX_RANGES], out[SPAN_ROW_MAX_RANGES];
    int n = SpanRowRead(row, in, SPAN_ROW_MAX_RANGES), m = 0, i = 0;
    // An insertion can add one range, so a list already at the limit is left alone to keep the
    // output array in bounds.
    if (n >= SPAN_ROW_MAX_RANGES) return;
    while (i < n && in[i].end + 1 < x1) out[m++] = in[i++];
    int lo = x1, hi = x2;
    // Touching ranges merge as well as overlapping ones: 9 to 12 added to 5 to 8 gives 5 to 12. hi
    // grows along the way, so one insertion can absorb several neighbours and the list stays
    // sorted with gaps between ranges.
    for (; i < n && in[i].start <= hi + 1; ++i) {
        if (in[i].start < lo) lo = in[i].start;
        if (in[i].end > hi) hi = in[i].end;
    }
    out[m++] = {(uint16_t)lo, (uint16_t)hi};
    while (i < n) out[m++] = in[i++];

    static uint32_t chain[SPAN_MASK_POOL_BLOCKS];
    int have = RowChain(row, chain, SPAN_MASK_POOL_BLOCKS), need = BlocksNeeded(m);
    if (need > have) {
        // Checked before anything is written, so a dropped insertion leaves both the row and the
        // pool as they were.
        if (!grow || need - have > (int)(SPAN_MASK_POOL_BLOCKS - g_spanMasks.poolNext)) return;
        while (have < need) chain[have++] = g_spanMasks.poolNext++;
    }
    RowWrite(row, out, m, chain);
}

void MaskSpanInsert(uint8_t *row, int x1, int x2) { SpanInsert(row, x1, x2, true); }
void MaskSpanInsertNoGrow(uint8_t *row, int x1, int x2) { SpanInsert(row, x1, x2, false); }

// --- hour shade ---------------------------------------------------------------------------

static uint8_t HourShadeLevel(int hour) {
    // The tests run from the outside of the night inwards, so their order matters: hour 23 gives
    // 3, hour 22 gives 4, hour 20 gives 5 and hours 6 to 17 give 7.
    if (hour <= 1 || hour > 22) return 3;
    if (hour <= 3 || hour >= 21) return 4;
    if (hour <= 5 || hour >= 18) return 5;
    return 7;
}

void HourShadeApply(void) {
    if (g_skyShade.skyMode != SKY_MODE_HOUR_SHADE) return;
    if (g_skyShade.shadeLevel != 0) g_skyShade.shadeLevel = HourShadeLevel(ClockHours);
}

void HourShadeUpdate(void) {
    if (!g_skyShade.shadeHold) HourShadeApply();
}
