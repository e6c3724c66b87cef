// Line clipping against the line clip rectangle and the view-space polygon clipper: edges,
// long lines, polygons outside, across every plane and with vertices on the planes, the mode
// bytes and the bounded vertex list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "gfx/clip.h"
#include "gfx/g2dpoly.h"
#include "gfx/polydraw.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "gfx_test_target.h"

namespace {

struct LineCase {
    int x, y, x2, y2;
    int visible;
    int ex = 0, ey = 0, ex2 = 0, ey2 = 0;  // expected ends (as a set) when visible
};

void LineRectSet() { g_lineClip = {100, 10, 80, 20}; }  // right, left, bottom, top

bool SameEnds(int x, int y, int x2, int y2, const LineCase &c) {
    return (x == c.ex && y == c.ey && x2 == c.ex2 && y2 == c.ey2) ||
           (x == c.ex2 && y == c.ey2 && x2 == c.ex && y2 == c.ey);
}

TEST(LineClip, Cases) {
    LineRectSet();
    const LineCase cases[] = {
        {30, 30, 60, 50, 1, 30, 30, 60, 50},    // inside: unchanged
        {10, 30, 10, 60, 0},                    // on the left edge: not visible
        {30, 20, 60, 20, 0},                    // on the top edge: not visible
        {50, 50, 150, 50, 1, 50, 50, 100, 50},  // beyond the right edge: ends on it
        {50, 40, 150, 60, 1, 50, 40, 100, 50},  // sloped, exact on the right edge
        {150, 60, 50, 40, 1, 50, 40, 100, 50},  // the same given the other way round
        {40, 50, 40, 200, 1, 40, 50, 40, 80},   // beyond the bottom edge
        {0, 10, 5, 90, 0},                      // both left of the rectangle
        {0, 40, 40, 0, 1, 10, 30, 20, 20},      // in through the left, out through the top
        {15, 0, 0, 25, 0},                      // passes outside the top-left corner
    };
    for (const LineCase &c : cases) {
        int x = c.x, y = c.y, x2 = c.x2, y2 = c.y2;
        int r = G2dLineClip(&x, &y, &x2, &y2);
        EXPECT_EQ(r, c.visible) << c.x << "," << c.y << " " << c.x2 << "," << c.y2;
        if (r && c.visible) {
            EXPECT_TRUE(SameEnds(x, y, x2, y2, c)) << x << "," << y << " " << x2 << "," << y2;
        }
    }
}

TEST(LineClip, LongLinesClipOntoTheEdgesNearTheTrueLine) {
    // Spans of over a thousand pixels: 16-bit arithmetic would overflow here.
    g_lineClip = {1500, 100, 1100, 50};
    struct Long { int x, y, x2, y2; } lines[] = {
        {-2000, 300, 3000, 900}, {3000, 900, -2000, 300}, {700, -3000, 900, 4000}, {-1500, -1200, 2500, 2400},
    };
    for (const Long &l : lines) {
        int x = l.x, y = l.y, x2 = l.x2, y2 = l.y2;
        ASSERT_EQ(G2dLineClip(&x, &y, &x2, &y2), 1);
        for (auto [px, py] : {std::pair{x, y}, std::pair{x2, y2}}) {
            EXPECT_TRUE(px >= 100 && px <= 1500 && py >= 50 && py <= 1100) << px << "," << py;
            // Distance from the true line, in pixels: within the rounding of one coordinate.
            double dx = l.x2 - l.x, dy = l.y2 - l.y;
            double dist = std::fabs(dy * (px - l.x) - dx * (py - l.y)) / std::sqrt(dx * dx + dy * dy);
            EXPECT_LT(dist, 1.0) << px << "," << py;
        }
    }
}

// --- polygon clipper ----------------------------------------------------------------------

int g_polyDraws, g_flatDraws, g_shadedDraws;

// View-space units: the eye's near limit is 2 * 32 * F, so depths are in thousands.
constexpr int kScale = 1000;

struct ClipFixture : ::testing::Test {
    TestTarget target{320, 240};
    void SetUp() override {
        g_viewParams = ViewParams{};
        g_viewParams.focal = 160;
        g_viewParams.centreOffsetX = 0;
        g_viewParams.centreY = 160;
        g_viewParams.offsetY = 120;           // screen y = 120 - F y / z
        g_viewParams.clipAspect = 3 << 14;    // 0.75
        g_polyClipModes = {};
        g_polyPipe = {};
        g_polyDraws = g_flatDraws = g_shadedDraws = 0;
        g_driverVect.G2dPolyDraw = [] { return ++g_polyDraws, 0; };
        g_driverVect.G2dPolyFlat = [] { return ++g_flatDraws, 0; };
        g_driverVect.G2dPolyShaded = [] { return ++g_shadedDraws, 0; };
        g_rasterLists.current = &g_rasterLists.lists[0];
    }
    void Poly(std::initializer_list<std::array<int, 3>> pts) {
        RasterVertexList *l = g_rasterLists.current;
        int i = 0;
        for (auto &p : pts) {
            l->v[i] = RasterVertex{};
            l->v[i].x = p[0] * kScale, l->v[i].y = p[1] * kScale, l->v[i].z = p[2] * kScale;
            l->v[i].u = p[0] * kScale * 8;  // a carried value, linear in x
            ++i;
        }
        l->count = (uint16_t)i;
    }
    RasterVertexList *Cur() { return g_rasterLists.current; }
};

// Signed area in view x, y (the winding).
double Winding(const RasterVertexList *l) {
    double a = 0;
    for (int i = 0; i < l->count; ++i) {
        const RasterVertex &p = l->v[i], &q = l->v[(i + 1) % l->count];
        a += (double)p.x * q.y - (double)q.x * p.y;
    }
    return a;
}

TEST_F(ClipFixture, InsidePolygonIsProjectedAndDrawn) {
    Poly({{0, 0, 100}, {50, 0, 100}, {0, 50, 100}});
    ASSERT_EQ(G2dPolyClipDraw(), 1);
    EXPECT_EQ(g_polyDraws, 1);
    EXPECT_EQ(Cur(), &g_rasterLists.lists[0]);  // nothing clipped, no swap
    EXPECT_EQ(Cur()->v[0].sx, 160);
    EXPECT_EQ(Cur()->v[0].sy, 120);
    EXPECT_EQ(Cur()->v[1].sx, 240);  // 160 * 50 / 100 + 160
    EXPECT_EQ(Cur()->v[2].sy, 40);
    EXPECT_EQ(g_polyDraw.rasterList, Cur()->v);
    // w = 32 F 2^32 / z
    EXPECT_EQ(Cur()->v[0].invDepth, (int32_t)(((int64_t)32 * 160 << 32) / (100 * kScale)));
}

TEST_F(ClipFixture, PolygonWhollyLeftIsRejectedWithoutClipping) {
    Poly({{-300, 0, 100}, {-200, 10, 100}, {-250, -10, 100}});
    g_polyPipe.renderState = 5;
    g_polyPipe.gouraud = 1;
    g_polyClipModes.clipOnly = 1;
    EXPECT_EQ(G2dPolyClipDraw(), 0);
    EXPECT_EQ(Cur(), &g_rasterLists.lists[0]);
    EXPECT_EQ(g_polyDraws, 0);
    EXPECT_EQ(g_polyClipModes.clipOnly, 0);
    EXPECT_EQ(g_polyPipe.renderState, 0u);
    EXPECT_EQ(g_polyPipe.gouraud, 0);
}

TEST_F(ClipFixture, PolygonBehindTheEyeIsRejected) {
    Poly({{0, 0, -100}, {50, 0, -100}, {0, 50, -10}});
    EXPECT_EQ(G2dPolyClipDraw(), 0);
    EXPECT_EQ(g_polyDraws, 0);
}

TEST_F(ClipFixture, PolygonStraddlingEveryPlaneIsCutToThePyramid) {
    Poly({{-300, -300, 100}, {300, -300, 100}, {300, 300, 100}, {-300, 300, 100}});
    double before = Winding(Cur());
    ASSERT_EQ(G2dPolyClipDraw(), 1);
    RasterVertexList *l = Cur();
    ASSERT_EQ(l->count, 4);
    EXPECT_GT(Winding(l) * before, 0);  // vertex order kept
    for (int i = 0; i < l->count; ++i) {
        const RasterVertex &v = l->v[i];
        EXPECT_NEAR(std::abs(v.x), 100 * kScale, 2);
        EXPECT_NEAR(std::abs(v.y), 75 * kScale, 2);
        EXPECT_NEAR(v.u, v.x * 8, 16);  // carried values follow the cut
        EXPECT_TRUE(v.sx == 0 || v.sx == 319) << v.sx;
        EXPECT_TRUE(v.sy == 0 || v.sy == 239) << v.sy;
    }
    EXPECT_EQ(g_polyDraws, 1);
}

TEST_F(ClipFixture, PolygonCrossingTwoPlanesKeepsItsOrder) {
    Poly({{0, 0, 100}, {200, 0, 100}, {200, 200, 100}, {0, 200, 100}});
    double before = Winding(Cur());
    g_polyClipModes.clipOnly = 1;
    ASSERT_EQ(G2dPolyClipDraw(), 1);
    EXPECT_EQ(g_polyDraws, 0);  // clip-only: nothing projected or drawn
    RasterVertexList *l = Cur();
    ASSERT_EQ(l->count, 4);
    EXPECT_GT(Winding(l) * before, 0);
    // The first vertex (inside) stays first in the cyclic order.
    bool found = false;
    for (int i = 0; i < l->count; ++i) found |= l->v[i].x == 0 && l->v[i].y == 0;
    EXPECT_TRUE(found);
    for (int i = 0; i < l->count; ++i) {
        EXPECT_LE(l->v[i].x, l->v[i].z);
        EXPECT_LE(l->v[i].y, (l->v[i].z * 3) / 4 + 1);
    }
}

TEST_F(ClipFixture, VerticesOnThePlanesAreInsideAndNotDoubled) {
    // Every vertex on a plane: nothing to clip.
    Poly({{100, 0, 100}, {0, 75, 100}, {-100, -75, 100}});
    ASSERT_EQ(G2dPolyClipDraw(), 1);
    EXPECT_EQ(Cur()->count, 3);
    // One on the right plane, one beyond it.
    Poly({{100, 0, 100}, {200, 0, 100}, {0, 50, 100}});
    g_polyClipModes.clipOnly = 1;
    ASSERT_EQ(G2dPolyClipDraw(), 1);
    RasterVertexList *l = Cur();
    ASSERT_EQ(l->count, 3);
    for (int i = 0; i < l->count; ++i) {
        const RasterVertex &a = l->v[i], &b = l->v[(i + 1) % l->count];
        EXPECT_FALSE(a.x == b.x && a.y == b.y) << i;
        EXPECT_LE(a.x, a.z);
    }
}

TEST_F(ClipFixture, NoClipByteRejectsACrossingPolygonAndIsCleared) {
    Poly({{0, 0, 100}, {200, 0, 100}, {0, 50, 100}});
    g_polyClipModes.noClip = 1;
    EXPECT_EQ(G2dPolyClipDraw(), 0);
    EXPECT_EQ(g_polyClipModes.noClip, 0);
    // An inside polygon is drawn with the byte set.
    Poly({{0, 0, 100}, {50, 0, 100}, {0, 50, 100}});
    g_polyClipModes.noClip = 1;
    EXPECT_EQ(G2dPolyClipDraw(), 1);
    EXPECT_EQ(g_polyDraws, 1);
}

TEST_F(ClipFixture, TooCloseOrDegeneratePolygonsAreRejected) {
    // 2 * 32 * F = 128000 >= z: too near the eye.
    Poly({{0, 0, 100}, {5, 0, 100}, {0, 5, 100}});
    g_viewParams.focal = 2000;
    EXPECT_EQ(G2dPolyClipDraw(), 0);
    g_viewParams.focal = 160;
    Poly({{0, 0, 100}, {5, 0, 100}});
    EXPECT_EQ(G2dPolyClipDraw(), 0);
    Poly({});
    EXPECT_EQ(G2dPolyClipDraw(), 0);
    Cur()->count = 500;  // a count beyond the list
    EXPECT_EQ(G2dPolyClipDraw(), 0);
    EXPECT_EQ(g_polyDraws, 0);
}

TEST_F(ClipFixture, ClippedOutputNeverPassesTheList) {
    // A 64-vertex polygon with one vertex beyond the right plane: its cut needs a 65th.
    RasterVertexList *l = Cur();
    for (int i = 0; i < RASTER_LIST_VERTICES; ++i) {
        double a = 2 * M_PI * i / (double)RASTER_LIST_VERTICES;
        l->v[i] = RasterVertex{};
        l->v[i].x = 140100 + (int)(60000 * std::cos(a));
        l->v[i].y = (int)(60000 * std::sin(a));
        l->v[i].z = 200 * kScale;
    }
    l->count = RASTER_LIST_VERTICES;
    EXPECT_EQ(G2dPolyClipDraw(), 0);
    EXPECT_EQ(g_polyDraws, 0);
    // With a 63-vertex polygon the same cut fits.
    l = Cur();
    for (int i = 0; i < 63; ++i) {
        double a = 2 * M_PI * i / 63.0;
        l->v[i] = RasterVertex{};
        l->v[i].x = 140100 + (int)(60000 * std::cos(a));
        l->v[i].y = (int)(60000 * std::sin(a));
        l->v[i].z = 200 * kScale;
    }
    l->count = 63;
    EXPECT_EQ(G2dPolyClipDraw(), 1);
    EXPECT_EQ(Cur()->count, 64);
}

TEST_F(ClipFixture, ProjectOnlyProjectsALineAndClampsTheBottom) {
    Poly({{0, 0, 100}, {0, -200, 100}});
    g_polyClipModes.projectOnly = 1;
    g_polyClipModes.noClip = 1;  // the line crosses the bottom plane: rejected
    EXPECT_EQ(G2dPolyClipDraw(), 0);
    Poly({{0, 0, 100}, {0, -200, 100}});
    g_polyClipModes.projectOnly = 1;
    ASSERT_EQ(G2dPolyClipDraw(), 1);
    EXPECT_EQ(g_polyDraws, 0);
    EXPECT_EQ(g_polyClipModes.projectOnly, 0);
    RasterVertexList *l = Cur();
    ASSERT_GE(l->count, 2);
    int maxY = 0;
    for (int i = 0; i < l->count; ++i) maxY = std::max(maxY, l->v[i].sy);
    EXPECT_EQ(maxY, 238);  // the bottom bound minus 1
}

TEST_F(ClipFixture, FlatQuadChoosesShadedOrFlat) {
    Poly({{0, 0, 100}, {50, 0, 100}, {50, 50, 100}, {0, 50, 100}});
    EXPECT_EQ(G2dPolyClipDrawFlat(), 1);
    EXPECT_EQ(g_flatDraws, 1);
    Poly({{0, 0, 100}, {50, 0, 100}, {50, 50, 100}, {0, 50, 100}});
    g_polyPipe.gouraud = 1;
    EXPECT_EQ(G2dPolyClipDrawFlat(), 1);
    EXPECT_EQ(g_shadedDraws, 1);
    // A quad across the right plane is cut; one wholly right of it is rejected.
    Poly({{0, 0, 100}, {300, 0, 100}, {300, 50, 100}, {0, 50, 100}});
    EXPECT_EQ(G2dPolyClipDrawFlat(), 1);
    EXPECT_EQ(Cur()->count, 4);
    Poly({{200, 0, 100}, {300, 0, 100}, {300, 50, 100}, {200, 50, 100}});
    EXPECT_EQ(G2dPolyClipDrawFlat(), 0);
    Poly({{0, 0, 100}, {50, 0, 100}, {0, 50, 100}});
    EXPECT_EQ(G2dPolyClipDrawFlat(), 0);  // not a quad
}

TEST_F(ClipFixture, ClippedPolygonsFillThroughTheSoftwareSet) {
    g_driverVect.G2dPolyDraw = G2dPolyDraw_Vga;
    g_polyDraw.renderMode = 0;
    G2dTextState.colourIndex = 9;
    Poly({{-50, -25, 100}, {50, -25, 100}, {50, 25, 100}, {-50, 25, 100}});
    ASSERT_EQ(G2dPolyClipDraw(), 1);
    EXPECT_EQ(target.Count(9), 161 * 81);
    EXPECT_EQ(target.At(80, 80), 9);
    EXPECT_EQ(target.At(240, 160), 9);
    EXPECT_EQ(target.At(241, 160), 0);
    // Across every plane: the whole view, and nothing outside the target.
    Poly({{-300, -300, 100}, {300, -300, 100}, {300, 300, 100}, {-300, 300, 100}});
    ASSERT_EQ(G2dPolyClipDraw(), 1);
    EXPECT_EQ(target.Count(9), 320 * 240);
    EXPECT_TRUE(target.OutsideUntouched());
}

}  // namespace
