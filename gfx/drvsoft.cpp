// Software driver: installs the software set and draws 8-bit palette indices through the row
// table; keeps the objects textures one byte a pixel behind their software texture records. Every routine bounds x and y by the clip rectangle and by the target's extent, so
// nothing is written outside the target whatever a caller passes.
#include "gfx/drvsoft.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "gfx/bmfont.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/imgformat.h"
#include "gfx/softtex.h"
#include "gfx/texslot.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/palentry.h"
#include "gfx/spanmask.h"

SoftRasterState g_softRaster;

// --- target access ------------------------------------------------------------------------

static inline uint8_t *PixelAddr(int x, int y) {
    if (x < 0 || x >= g_g2dRowTable.width || y < 0 || y >= g_g2dRowTable.rowCount) return nullptr;
    uint8_t *row = G2dRowStart(y);
    return row ? row + x : nullptr;
}

static inline void PlotColour(int x, int y, uint8_t colour) {
    if (x > g_g2dClip.right) return;
    if (uint8_t *p = PixelAddr(x, y)) *p = colour;
}

static inline void Plot(int x, int y) { PlotColour(x, y, G2dTextState.colourIndex); }

static inline bool RowInClip(int y) { return y >= 0 && y <= g_g2dClip.bottom; }

// --- span masks ---------------------------------------------------------------------------

// True when x lies in one of the row's covered ranges (kept in order, so the walk stops at
// the first range starting past x).
static bool SpanCovered(int table, int x, int y) {
    bool covered = false;
    SpanRowWalk(
        SpanMaskRow(table, y),
        [&](uint16_t start, uint16_t end) {
            if (x < start) return false;
            covered = x <= end;
            return !covered;
        },
        [](uint32_t) { return true; });
    return covered;
}

static int SpanTableByMode(void) {
    uint8_t mode = g_spanMasks.spanMode;
    if (mode & 0x01) return SPAN_TABLE_B;
    if (mode & 0x04) return SPAN_TABLE_C;
    if (mode & 0x40) return SPAN_TABLE_D;
    return SPAN_TABLE_A;
}

static void DeferPixel(int x, int y, bool wide) {
    SoftRasterState &s = g_softRaster;
    if (s.deferredCount >= SOFT_DEFERRED_PIXELS) return;
    s.deferred[s.deferredCount++] = {(int16_t)x, (int16_t)y, G2dTextState.colourIndex, (uint8_t)(wide ? 1 : 0)};
}

// --- pixel family -------------------------------------------------------------------------

int PixelPut_Vga(int x, int y) {
    if (!RowInClip(y)) {
        DebugTrap();
        return 1;
    }
    if (x < 0 || x > g_g2dClip.right) return 1;
    Plot(x, y);
    return 0;
}

int PixelPutNoMaxY_Vga(int x, int y) {
    if (y < 0 || x < 0 || x > g_g2dClip.right) return 1;
    Plot(x, y);
    return 0;
}

int PixelPutWide_Vga(int x, int y) {
    if (x >= g_g2dClip.right) {
        // At the right edge only the pixel itself fits.
        if (x < 0 || x > g_g2dClip.right) return 1;
        Plot(x, y < 0 ? 0 : y);
        return 0;
    }
    if (!RowInClip(y)) {
        DebugTrap();
        return 1;
    }
    if (x >= 0) Plot(x, y);
    if (x + 1 >= 0) Plot(x + 1, y);
    return 0;
}

int PixelPutBig_Vga(int x, int *y) {
    PixelPutWide_Vga(x, *y);
    *y += 1;
    if (*y <= g_g2dClip.bottom) PixelPutWide_Vga(x, *y);
    return 0;
}

int PixelPutMasked_Vga(int x, int y) {
    if (y < 0) y = 0;
    if (x < 0 || x > g_g2dClip.right || y > g_g2dClip.bottom) return 0;
    int table = (g_spanMasks.maskSelect & 1) ? SPAN_TABLE_B : SPAN_TABLE_A;
    if (SpanCovered(table, x, y)) return 0;
    if (g_spanMasks.spanMode & 1)
        DeferPixel(x, y, false);
    else
        Plot(x, y);
    return 0;
}

int PixelPutMaskedWide_Vga(int x, int y) {
    if (x >= g_g2dClip.right) return PixelPutMasked_Vga(x, y);
    if (SpanCovered(SPAN_TABLE_A, x, y) || SpanCovered(SPAN_TABLE_A, x + 1, y)) return 0;
    if (!RowInClip(y)) {
        DebugTrap();
        return 0;
    }
    if (x < 0) return 0;
    if (g_spanMasks.spanMode & 1) {
        DeferPixel(x, y, true);
        return 0;
    }
    Plot(x, y);
    Plot(x + 1, y);
    return 0;
}

int PixelPutMaskedBig_Vga(int x, int *y) {
    PixelPutMaskedWide_Vga(x, *y);
    if (*y + 1 <= g_g2dClip.bottom) PixelPutMaskedWide_Vga(x, *y + 1);
    *y += 1;
    return 0;
}

static bool SmallScreen(void) { return g_displayMode.current == 0x37; }

int PixelPutChecked_Vga(int x, int *y) {
    return SmallScreen() ? PixelPut_Vga(x, *y) : PixelPutBig_Vga(x, y);
}

int PixelPutWideChecked_Vga(int x, int *y) {
    return SmallScreen() ? PixelPutWide_Vga(x, *y) : PixelPutBig_Vga(x, y);
}

int PixelPutBigChecked_Vga(int x, int *y) { return PixelPutBig_Vga(x, y); }

int PixelPutWindow_Vga(int *x, int *y) {
    *x += (int16_t)G2dTextState.windowOriginX;
    *y += G2dTextState.windowOriginY;
    if (*x < 0 || *x > g_g2dClip.right || *y < g_g2dClip.top || *y >= g_g2dClip.bottom) return 1;
    Plot(*x, *y < 0 ? 0 : *y);
    return 0;
}

int PixelGet_Vga(int x, int y) {
    const uint8_t *p = PixelAddr(x, y);
    return p ? *p : 0;
}

void PixelPutIndex(int colour, int x, int y) {
    G2dTextState.colourIndex = (uint8_t)colour;
    if (x < 0) return;
    Plot(x, y < 0 ? 0 : y);
}

// The disc's clipped wide pixel: only where both pixels and the row lie inside the clip.
static void DiscPixelWide(int x, int y) {
    if (x >= 0 && x <= g_g2dClip.right - 1 && y > g_g2dClip.top && y < g_g2dClip.bottom)
        PixelPutMaskedWide_Vga(x, y);
}

// --- lines --------------------------------------------------------------------------------

// One step of a line along its major axis.
static inline void LineStep(int &major, int &minor, int32_t &err, const SoftLineRun &r) {
    if (err > 0) {
        minor += r.minorStep;
        err += r.incStep;
    } else {
        err += r.incNoStep;
    }
    ++major;
}

static void RunAdd(const SoftLineRun &run) {
    SoftRasterState &s = g_softRaster;
    if (run.length == 0 || s.runCount >= SOFT_LINE_RUNS) return;
    s.runs[s.runCount++] = run;
}

static bool LinePixelVisible(int x, int y) {
    if (x < 0 || x > g_g2dClip.right || y < 0 || y > g_g2dClip.bottom) return false;
    return !SpanCovered(SPAN_TABLE_A, x, y);
}

// Steps the whole line and stores each stretch of visible pixels as a run. Pixels outside the
// clip rectangle break runs like masked ones, so a run never leaves the target.
static void MaskedLineRecord(int x, int y, int x2, int y2) {
    if (x2 < x) {
        std::swap(x, x2);
        std::swap(y, y2);
    }
    int dx = x2 - x, dy = y2 - y;
    bool xMajor = (dy < 0 ? -dy : dy) < dx;
    SoftLineRun proto = {};
    proto.colour = G2dTextState.colourIndex;
    proto.xMajor = xMajor ? 1 : 0;
    int major, minor, count, dMaj, dMin;
    if (xMajor) {
        major = x, minor = y, dMaj = dx, dMin = dy < 0 ? -dy : dy;
        proto.minorStep = dy < 0 ? -1 : 1;
    } else {
        if (dy < 0) {
            std::swap(x, x2);
            std::swap(y, y2);
            dx = -dx, dy = -dy;
        }
        major = y, minor = x, dMaj = dy, dMin = dx < 0 ? -dx : dx;
        proto.minorStep = dx < 0 ? -1 : 1;
    }
    count = dMaj + 1;
    proto.incNoStep = 2 * dMin;
    proto.incStep = 2 * (dMin - dMaj);
    int32_t err = 2 * dMin - dMaj;
    SoftLineRun run = {};
    bool inRun = false;
    for (int i = 0; i < count; ++i) {
        int px = xMajor ? major : minor, py = xMajor ? minor : major;
        if (LinePixelVisible(px, py)) {
            if (!inRun) {
                run = proto;
                run.x = (int16_t)px;
                run.y = (int16_t)py;
                run.error = err;
                inRun = true;
            }
            ++run.length;
        } else if (inRun) {
            RunAdd(run);
            inRun = false;
        }
        LineStep(major, minor, err, proto);
    }
    if (inRun) RunAdd(run);
}

void LineRunsDraw(void) {
    SoftRasterState &s = g_softRaster;
    for (int i = 0; i < s.runCount; ++i) {
        const SoftLineRun &r = s.runs[i];
        int major = r.xMajor ? r.x : r.y, minor = r.xMajor ? r.y : r.x;
        int32_t err = r.error;
        for (int n = 0; n < r.length; ++n) {
            if (r.xMajor)
                PlotColour(major, minor, r.colour);
            else
                PlotColour(minor, major, r.colour);
            LineStep(major, minor, err, r);
        }
    }
    s.runCount = 0;
}

void G2dLineDraw_Vga(int x, int y, int x2, int y2) {
    MaskedLineRecord(x, y, x2, y2);
    if (!g_softRaster.lineSuppress && !g_spanMasks.spanMode) LineRunsDraw();
}

void LineFrameFlush(void) {
    LineRunsDraw();
    g_softRaster.lineSuppress = 0;
}

void PixelFrameFlush(void) {
    SoftRasterState &s = g_softRaster;
    for (int i = 0; i < s.deferredCount; ++i) {
        const SoftDeferredPixel &p = s.deferred[i];
        PlotColour(p.x, p.y, p.colour);
        if (p.wide) PlotColour(p.x + 1, p.y, p.colour);
    }
    s.deferredCount = 0;
}

void SoftRasterListsClear(void) {
    g_softRaster.deferredCount = 0;
    g_softRaster.runCount = 0;
}

// --- disc ---------------------------------------------------------------------------------

void DiscSpans(int cx, int cy, int radius) {
    g_softRaster.visibleSamples = 0;
    if (radius <= 0) {
        DiscPixelWide(cx, cy);
        return;
    }
    if (radius > SOFT_DISC_MAX_RADIUS) radius = SOFT_DISC_MAX_RADIUS;
    // Half-width of the disc per row offset, from the integer midpoint circle.
    int half[SOFT_DISC_MAX_RADIUS + 1] = {};
    int inner = 0, outer = radius, d = 3 - 2 * radius;
    while (inner <= outer) {
        if (half[inner] < outer) half[inner] = outer;
        if (half[outer] < inner) half[outer] = inner;
        if (d < 0) {
            d += 4 * inner + 6;
        } else {
            d += 4 * (inner - outer) + 10;
            --outer;
        }
        ++inner;
    }
    int table = SpanTableByMode();
    for (int off = -radius; off <= radius; ++off) {
        int y = cy + off;
        if (y < g_g2dClip.top || y > g_g2dClip.bottom) continue;
        int hw = half[off < 0 ? -off : off];
        int a = cx - hw, b = cx + hw;
        if (a < g_g2dClip.left) a = g_g2dClip.left;
        if (b > g_g2dClip.right) b = g_g2dClip.right;
        if (a > b) continue;
        if (g_spanMasks.unmaskedDisc) {
            g_driverVect.DepthSpanCount(a, y, b - a + 1);
        } else {
            int runStart = -1;
            for (int x = a; x <= b + 1; ++x) {
                bool open = x <= b && !SpanCovered(table, x, y);
                if (open && runStart < 0) runStart = x;
                if (!open && runStart >= 0) {
                    g_driverVect.DepthSpanCount(runStart, y, x - runStart);
                    runStart = -1;
                }
            }
        }
        if (y >= 0 && y < SPAN_MASK_ROWS) {
            if (g_spanMasks.spanMode & 0x02) MaskSpanInsert(g_spanMasks.tables[SPAN_TABLE_B][y], a, b);
            if (g_spanMasks.spanMode & 0x08) MaskSpanInsert(g_spanMasks.tables[SPAN_TABLE_C][y], a, b);
        }
    }
}

// --- present ------------------------------------------------------------------------------

void PresentFrame(void) {
    // Every frame is shown, paused or not: the menus, prompts and end screens are drawn while
    // the flow holds the simulation. Only the display hold keeps the present to a plain swap.
    if (DisplayHold) {
        g_driverVect.BufferSwap();
        return;
    }
    SoftRasterState &s = g_softRaster;
    bool now = s.frozenFrame & 1, before = s.frozenFrameLast & 1;
    s.frozenFrameLast = s.frozenFrame & 1;
    if (now && !before) {
        g_driverVect.BufferSwap();
        g_driverVect.RenderBufferFront();
        g_driverVect.CombineReset();
    } else if (!now && before) {
        g_driverVect.RenderBufferBack();
        g_driverVect.BufferSwap();
    } else if (!now) {
        g_driverVect.BufferSwap();
    }
}

// --- textures -------------------------------------------------------------------------------

// The software set draws no textured models; it keeps the objects library's square textures as
// one byte a pixel for the cockpit pages that draw into them, each behind its software texture
// record: an 8-bit image is copied, any other gets a blank buffer of its size (this set has no
// colour conversion).
struct SoftTexture {
    SoftwareTextureRecord record;
    std::vector<uint8_t> pixels;
};
static std::map<int, SoftTexture> s_softTextures;

static int RegisterTexture_Vga(int lib, int tex, int, G2dBitmap *image, const uint8_t *)
{
    if (!image || !image->pixels) return 1;
    // Other libraries, and images that are not square, have nothing kept.
    if (lib != TEXLIB_OBJECTS || image->width <= 0 || image->width != image->height || image->width > 1024) return 0;
    SoftTexture &t = s_softTextures[tex];
    const int size = image->width;
    t.pixels.assign((size_t)size * size, 0);
    const bool eightBit = image->format == IMG_PAL_8 || image->format == IMG_ALPHA_8 || image->format == IMG_INTENS_8;
    if (eightBit && image->pitch >= size)
        for (int y = 0; y < size; ++y)
            std::memcpy(&t.pixels[(size_t)y * size], image->pixels + (size_t)y * image->pitch, (size_t)size);
    t.record = SoftwareTextureRecord{};
    t.record.rowLength = size;
    t.record.size = size;
    t.record.pixels = t.pixels.data();
    SoftwareTextureRecordSet(lib, tex, &t.record);
    return 0;
}

static int FreeTexture_Vga(int lib, int tex)
{
    if (lib != TEXLIB_OBJECTS) return 0;
    auto it = s_softTextures.find(tex);
    if (it == s_softTextures.end()) return 0;
    SoftwareTextureRecordSet(lib, tex, nullptr);
    s_softTextures.erase(it);
    return 0;
}

// --- the set ------------------------------------------------------------------------------

static void ScreenFillBlack_Vga(void) {}

void VectProcdures_Vga(void) {
    DriverVect set = g_driverNoopSet;
    // No software routine: these keep what they held (zero) until a hardware set arrives.
    set.DepthGet = nullptr;
    set.DrawPoint = nullptr;
    set.DrawLine = nullptr;
    set.ScreenFillBlack = ScreenFillBlack_Vga;
    set.G2dPolyDraw = G2dPolyDraw_Vga;
    set.PalShow = PalShow_Vga;
    set.G2dTextDraw = G2dTextDraw_Vga;
    set.ScreenTextDrawFramed = ScreenTextDrawFramed_Vga;
    set.ScreenTextDraw = ScreenTextDraw_Vga;
    set.PixelPutClip = PixelPutMasked_Vga;
    set.PixelPutClipWide = PixelPutMaskedWide_Vga;
    set.PixelPutClipBig = PixelPutMaskedBig_Vga;
    set.PixelPutNoMaxY = PixelPutNoMaxY_Vga;
    set.PixelPut = PixelPut_Vga;
    set.PixelPutWide = PixelPutWide_Vga;
    set.PixelPutBig = PixelPutBig_Vga;
    set.PixelPutChecked = PixelPutChecked_Vga;
    set.PixelPutWideChecked = PixelPutWideChecked_Vga;
    set.PixelPutBigChecked = PixelPutBigChecked_Vga;
    set.PixelPutWindow = PixelPutWindow_Vga;
    set.PixelGet = PixelGet_Vga;
    set.G2dLineDrawA = G2dLineDraw_Vga;
    set.G2dLineDraw = G2dLineDraw_Vga;
    set.G2dLineDrawFaded = G2dLineDraw_Vga;
    set.RegisterTexture = RegisterTexture_Vga;
    set.FreeTexture = FreeTexture_Vga;
    DriverVectInstall(&set);
}
