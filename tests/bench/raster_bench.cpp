// A representative in-flight frame at 800 x 600 through the rasteriser: sky, a perspective
// terrain grid (bilinear, fogged), scattered objects (textured and Gouraud), blended clouds and
// the cockpit panels; about 15,000 polygons and 3 Mpixels of fill. Reports frames per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <cstdlib>

#include "shim/raster/presenter.h"
#include "shim/raster/raster.h"
#include "shim/raster/raster_span.h"

namespace {

// Builds one fixed scene of polygons from a seeded generator and times how fast the rasteriser
// replays it, for both depth formats at three span levels. The Frame constructor makes the
// context, palette and textures, then Build fills the polygon list through Add, which also totals
// the on-screen area. Draw walks that list and has Kind switch render state wherever the kind
// changes. List order is therefore part of the scene: it decides what paints over what, and later
// kinds rely on state set by earlier ones.
const int kW = 800, kH = 600;

// The kind picks the render state in Kind. Add copies vertices in without checking the count, so a
// list passed to it may hold at most four.
struct Poly {
    int kind;  // 0 sky, 1 terrain, 2 textured object, 3 Gouraud object, 4 cloud, 5 panel
    int count;
    RastVertex v[4];
};

// The fixed seed gives each Frame the same sequence, so runs with different arguments draw the
// same scene. An extra call anywhere shifts all the values drawn after it.
struct Lcg {
    uint32_t s = 12345u;
    float Next()  // 0..1
    {
        s = s * 1664525u + 1013904223u;
        // Drops the eight low bits, which repeat quickly in a generator of this kind. The 24 bits
        // left fit a float exactly, so the largest result is 16777215 / 16777216, just under 1.
        return (float)(s >> 8) / 16777216.0f;
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

// Area of a polygon after clipping it to the screen, for the fill counter.
double ClippedArea(const RastVertex *v, int n)
{
    std::vector<std::pair<double, double>> p, q;
    for (int i = 0; i < n; ++i)
        p.push_back({v[i].x, v[i].y});
    // Cuts the polygon in p against one screen edge: axis 0 is x and 1 is y, and a distance of 0
    // or less is inside. For the left edge (lim 0, sign -1), x = -10 gives da = 10 and x = 30
    // gives db = -30, so t = 10 / 40 and the new corner is at x = 0.
    auto clip = [&](int axis, double lim, double sign) {
        // After the swap below, q still holds the polygon from before the previous cut.
        q.clear();
        for (size_t i = 0; i < p.size(); ++i) {
            auto a = p[i], b = p[(i + 1) % p.size()];
            double da = sign * ((axis ? a.second : a.first) - lim);
            double db = sign * ((axis ? b.second : b.first) - lim);
            if (da <= 0)
                q.push_back(a);
            // One end is inside and the other is not, so da and db differ and the division cannot
            // be by zero.
            if ((da <= 0) != (db <= 0)) {
                double t = da / (da - db);
                q.push_back(
                    {a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t});
            }
        }
        p.swap(q);
    };
    // Each cut works on the result of the one before. A polygon wholly off screen ends up empty,
    // which makes the sum below 0.
    clip(0, 0, -1);
    clip(0, kW, 1);
    clip(1, 0, -1);
    clip(1, kH, 1);
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        auto a = p[i], b = p[(i + 1) % p.size()];
        area += a.first * b.second - b.first * a.second;
    }
    // The cross products add up to twice the signed area, and the sign depends on the winding, so
    // it is dropped. A 10 x 4 rectangle sums to 80 or -80 and gives 40.
    return fabs(area) / 2;
}

RastVertex Vtx(float x, float y, float z, float oow, float u, float v, float r, float g, float b,
                 float a, float fog)
{
    return RastVertex{x, y, z, oow, u, v, r, g, b, a, fog};
}

// Owns the context, palette and textures and destroys them in its destructor, so it must not be
// copied.
struct Frame {
    RasterContext *ctx = nullptr;
    RasterTexture *terrain = nullptr, *object = nullptr, *cloud = nullptr;
    RasterPalette *pal = nullptr;
    std::vector<Poly> polys;
    // Screen area summed over the polygons as they are added, overlaps included. It is worked out
    // from the geometry and takes no account of pixels rejected by the depth test.
    double pixels = 0;
    bool depth16;  // the 16-bit depth buffer (z x 65535) in place of the float one

    // depth16 has to be set before the body runs, because Build calls Add, which scales z by it.
    explicit Frame(bool use16) : depth16(use16)
    {
        ctx = RasterCreate(kW, kH);
        pal = RasterPaletteCreate();
        uint32_t entries[256];
        // The channels peak at 60 + 85 = 145, 90 + 127 = 217 and 40 + 63 = 103, so none carries
        // into its neighbour.
        for (int i = 0; i < 256; ++i)
            entries[i] = 0xFF000000u | ((uint32_t)(60 + i / 3) << 16) |
                         ((uint32_t)(90 + i / 2) << 8) | (uint32_t)(40 + i / 4);
        RasterPaletteSet(pal, entries);
        terrain = RasterTextureCreate(RASTER_TEX_P8, 256, 256);
        RasterTextureSetPalette(terrain, pal);
        std::vector<uint8_t> p8(256 * 256);
        for (int i = 0; i < 256 * 256; ++i)
            p8[i] = (uint8_t)((i * 7 + (i >> 8) * 13) ^ (i >> 5));
        RasterTextureUpload(terrain, p8.data(), 256);
        object = RasterTextureCreate(RASTER_TEX_RGB565, 128, 128);
        std::vector<uint16_t> t565(128 * 128);
        // Bit 3 of the index makes stripes eight texels wide, and i >> 7 is the row number, which
        // varies the colour down the texture.
        for (int i = 0; i < 128 * 128; ++i)
            t565[i] = (uint16_t)(((i & 8) ? 0xC618 : 0x4208) ^ (i >> 7));
        // The pitch is in bytes: 128 texels of two bytes each. The cloud's 64 texels give 128 in
        // the same way.
        RasterTextureUpload(object, t565.data(), 256);
        cloud = RasterTextureCreate(RASTER_TEX_ARGB4444, 64, 64);
        std::vector<uint16_t> t4444(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                float d = hypotf(x - 31.5f, y - 31.5f) / 32.0f;
                // Alpha falls from the middle to 0 at a radius of 32 texels. The four centre
                // texels have d of about 0.022, so they get (int)14.67 = 14, and the corners lie
                // beyond 1 and get 0.
                int a = d >= 1 ? 0 : (int)((1 - d) * 15);
                t4444[y * 64 + x] = (uint16_t)((a << 12) | 0x0FFF);
            }
        RasterTextureUpload(cloud, t4444.data(), 128);
        Build();
    }
    ~Frame()
    {
        RasterTextureDestroy(terrain);
        RasterTextureDestroy(object);
        RasterTextureDestroy(cloud);
        RasterPaletteDestroy(pal);
        RasterDestroy(ctx);
    }

    void Add(int kind, std::initializer_list<RastVertex> vs)
    {
        // Zeroed so that a triangle's unused fourth vertex holds no stray values.
        Poly p{};
        p.kind = kind;
        p.count = 0;
        for (const RastVertex &v : vs)
            p.v[p.count++] = v;
        pixels += ClippedArea(p.v, p.count);
        // Depths are given as 0 to 1 and stretched to the 16-bit range here, matching the 65535
        // that Draw clears to. A z of 0.5 becomes 32767.5.
        if (depth16)
            for (int i = 0; i < p.count; ++i)
                p.v[i].z *= 65535.0f;
        polys.push_back(p);
    }

    void Build()
    {
        Lcg rnd;
        // Sky: a gradient down to the horizon.
        Add(0, {Vtx(0, 0, 1, 1, 0, 0, 40, 80, 200, 255, 0),
                Vtx(kW, 0, 1, 1, 0, 0, 40, 80, 200, 255, 0),
                Vtx(kW, 241, 1, 1, 0, 0, 170, 190, 230, 255, 0),
                Vtx(0, 241, 1, 1, 0, 0, 170, 190, 230, 255, 0)});
        // Terrain: a ground grid seen from 60 units up, horizon at row 240; 50 x 80 cells.
        const float f = 400.0f, h = 60.0f, zfar = 4000.0f;
        // Perspective projection with the eye over column 400. A point at distance 20 lands on row
        // 240 + 24000 / 20 = 1440, far below the screen, and one at 100 on row 480.
        auto proj = [&](float wx, float wz, float *sx, float *sy) {
            *sx = 400.0f + f * wx / wz;
            *sy = 240.0f + f * h / wz;
        };
        for (int row = 0; row < 80; ++row) {
            // Each row is 5.5% deeper than the one before, from 20 units out to about 1449. z1
            // equals the next row's z0, so neighbouring rows meet on the same screen line.
            float z0 = 20.0f * powf(1.055f, (float)row), z1 = 20.0f * powf(1.055f, (float)row + 1);
            for (int col = 0; col < 50; ++col) {
                // Scaling the width by z1 makes each row equally wide on screen. The far edge runs
                // from 400 - 400 * 25 / 22, about -55, to about 855, which covers the 800 columns.
                float x0 = (col - 25) * z1 / 22.0f, x1 = (col - 24) * z1 / 22.0f;
                float sx[4], sy[4];
                proj(x0, z0, &sx[0], &sy[0]);
                proj(x1, z0, &sx[1], &sy[1]);
                proj(x1, z1, &sx[2], &sy[2]);
                proj(x0, z1, &sx[3], &sy[3]);
                float fog0 = fminf(z0 / 1500.0f, 1.0f), fog1 = fminf(z1 / 1500.0f, 1.0f);
                float l = 150 + 100 * rnd.Next();
                Add(1,
                    {Vtx(sx[0], sy[0], z0 / zfar, 1 / z0, x0 / 40, z0 / 40, l, l, l, 255, fog0),
                     Vtx(sx[1], sy[1], z0 / zfar, 1 / z0, x1 / 40, z0 / 40, l, l, l, 255, fog0),
                     Vtx(sx[2], sy[2], z1 / zfar, 1 / z1, x1 / 40, z1 / 40, l, l, l, 255, fog1),
                     Vtx(sx[3], sy[3], z1 / zfar, 1 / z1, x0 / 40, z1 / 40, l, l, l, 255, fog1)});
            }
        }
        // Objects: 300 models (aircraft, vehicles, buildings, trees) of 30 small triangles
        // each, drawn model by model as the scene renderer does; half of them textured.
        for (int m = 0; m < 300; ++m) {
            float mx = rnd.Range(40, kW - 40), my = rnd.Range(170, kH - 40), ms = rnd.Range(12, 40);
            float mz = rnd.Range(0.01f, 0.5f);
            for (int i = 0; i < 30; ++i) {
                float cx = mx + rnd.Range(-ms, ms), cy = my + rnd.Range(-ms, ms) * 0.6f,
                      s = rnd.Range(5, 15);
                // The spread of 2% lets triangles of one model hide each other. oow turns the
                // depth back into a distance on the terrain's scale, and all three corners share
                // it.
                float z = mz * rnd.Range(0.98f, 1.02f), oow = 1.0f / (z * zfar);
                float c = rnd.Range(80, 255);
                // Odd models are textured and even ones are not, so the kind changes with each
                // model and Draw switches state once per 30 triangles.
                Add(m & 1 ? 2 : 3,
                    {Vtx(cx - s, cy + s * 0.6f, z, oow, 0, 0, c, c * 0.8f, c * 0.6f, 255, z),
                     Vtx(cx + rnd.Range(-s, s), cy - s, z * 0.99f, oow, 0.5f, 1, c * 0.5f, c, c,
                         255, z),
                     Vtx(cx + s, cy + s * 0.4f, z * 1.01f, oow, 1, 0.2f, c, c, c * 0.3f, 255, z)});
            }
        }
        // Clouds and smoke: blended textured quads.
        for (int i = 0; i < 420; ++i) {
            float cx = rnd.Range(0, kW), cy = rnd.Range(50, 450), s = rnd.Range(18, 34);
            float z = rnd.Range(0.02f, 0.6f), oow = 1.0f / (z * zfar);
            Add(4, {Vtx(cx - s, cy - s, z, oow, 0, 0, 255, 255, 255, 200, z),
                    Vtx(cx + s, cy - s, z, oow, 1, 0, 255, 255, 255, 200, z),
                    Vtx(cx + s, cy + s, z, oow, 1, 1, 255, 255, 255, 200, z),
                    Vtx(cx - s, cy + s, z, oow, 0, 1, 255, 255, 255, 200, z)});
        }
        // Cockpit: panels and instruments in the lower part, drawn last without depth.
        for (int i = 0; i < 1578; ++i) {
            float x = rnd.Range(0, kW - 30), y = rnd.Range(430, kH - 14), w = rnd.Range(8, 30),
                  hh = rnd.Range(4, 14);
            float c = rnd.Range(30, 120);
            Add(5,
                {Vtx(x, y, 0, 1, 0, 0, c, c, c, 255, 0), Vtx(x + w, y, 0, 1, 0, 0, c, c, c, 255, 0),
                 Vtx(x + w, y + hh, 0, 1, 0, 0, c * 0.7f, c * 0.7f, c * 0.7f, 255, 0),
                 Vtx(x, y + hh, 0, 1, 0, 0, c * 0.7f, c * 0.7f, c * 0.7f, 255, 0)});
        }
    }

    // Each case sets just what differs from the state it expects to find, so it is correct only
    // for the order in Build. Objects take depth testing and fog from the terrain case, and the
    // sky and terrain cases of the next frame put back the alpha combine and depth writes that the
    // clouds changed.
    void Kind(int kind)
    {
        switch (kind) {
        case 0:  // sky
            RasterSetDepthTest(ctx, false);
            RasterSetTexture(ctx, nullptr);
            RasterSetBlend(ctx, RASTER_BLEND_OFF);
            RasterSetFog(ctx, false);
            RasterSetColourCombine(ctx, RASTER_COMBINE_DIFFUSE);
            RasterSetAlphaCombine(ctx, RASTER_COMBINE_DIFFUSE);
            break;
        case 1:  // terrain
            RasterSetDepthTest(ctx, true);
            RasterSetDepthWrite(ctx, true);
            RasterSetDepthFunc(ctx, RASTER_CMP_LEQUAL);
            RasterSetTexture(ctx, terrain);
            RasterSetFilter(ctx, RASTER_FILTER_BILINEAR);
            RasterSetColourCombine(ctx, RASTER_COMBINE_MODULATE);
            RasterSetFog(ctx, true);
            break;
        case 2:  // textured objects
            RasterSetTexture(ctx, object);
            RasterSetFilter(ctx, RASTER_FILTER_POINT);
            RasterSetColourCombine(ctx, RASTER_COMBINE_MODULATE);
            break;
        case 3:  // Gouraud objects
            RasterSetColourCombine(ctx, RASTER_COMBINE_DIFFUSE);
            break;
        case 4:  // clouds
            RasterSetTexture(ctx, cloud);
            RasterSetFilter(ctx, RASTER_FILTER_BILINEAR);
            RasterSetColourCombine(ctx, RASTER_COMBINE_MODULATE);
            RasterSetAlphaCombine(ctx, RASTER_COMBINE_MODULATE);
            RasterSetBlend(ctx, RASTER_BLEND_SRCALPHA);
            // Clouds come in no depth order, so they must not hide one another. The depth test
            // stays on, and nearer ground and objects still cover them.
            RasterSetDepthWrite(ctx, false);
            break;
        default:  // cockpit
            RasterSetDepthTest(ctx, false);
            RasterSetTexture(ctx, nullptr);
            RasterSetBlend(ctx, RASTER_BLEND_OFF);
            RasterSetFog(ctx, false);
            RasterSetColourCombine(ctx, RASTER_COMBINE_DIFFUSE);
            break;
        }
    }

    void Draw()
    {
        // The format is chosen before the clear because the clear value depends on it. Just the
        // depth is cleared; colour from the previous frame stays until it is painted over.
        RasterSetDepthBuffer(ctx, depth16 ? RASTER_DEPTHBUF_U16 : RASTER_DEPTHBUF_FLOAT);
        RasterClear(ctx, RASTER_CLEAR_DEPTH, 0, depth16 ? 65535.0f : 1.0f);
        // Matches no kind, so the first polygon sets its state even though the previous frame
        // ended in the cockpit's.
        int kind = -1;
        for (const Poly &p : polys) {
            if (p.kind != kind) {
                kind = p.kind;
                Kind(kind);
            }
            RasterDrawFan(ctx, p.v, p.count);
        }
    }
};

// First argument: 0 the float depth buffer, 1 the 16-bit one; second: the span level, 2 the
// AVX-512 build, 1 the AVX2 one, 0 the portable spans (skipped where the processor lacks it).
void BM_InFlightFrame(benchmark::State &state)
{
    // The call returns the level put in use, so a different number means that the requested one is
    // not available.
    if (RasterSpanUseLevel((int)state.range(1)) != (int)state.range(1)) {
        state.SkipWithError("the processor lacks this span level");
        return;
    }
    // Built before the timed loop, so textures and polygon set-up do not count towards the frame
    // time.
    Frame frame(state.range(0) == 1);
    for (auto _ : state) {
        frame.Draw();
        benchmark::ClobberMemory();
    }
    // ZR4_BENCH_FRAME=FILE.tga keeps a picture of the frame to look at.
    if (const char *dump = getenv("ZR4_BENCH_FRAME")) {
        int pitch = 0;
        uint16_t *px = RasterColourBuffer(frame.ctx, RASTER_BUFFER_BACK, &pitch);
        PresenterWriteTga(dump, px, kW, kH, pitch);
    }
    state.counters["polygons"] = (double)frame.polys.size();
    state.counters["Mpixels"] = frame.pixels / 1e6;
    // Primitives per frame dropped whole behind the coarse depth (the context is the frame's
    // own, so its count is the benchmark's).
    state.counters["dropped"] =
        (double)RasterDroppedBehind(frame.ctx) / (double)state.iterations();
    // The library divides a rate counter by the measured time, which turns the iteration count
    // into frames per second.
    state.counters["fps"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InFlightFrame)
    ->ArgNames({"depth16", "level"})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
