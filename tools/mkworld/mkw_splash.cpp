// The launcher's pictures: a dusk over mountains and a lake with a fighter climbing away and
// the title above, and a small icon of the same fighter. Everything is drawn from integer
// hashes, so the pictures are the same bytes on every build.
#include "tools/mkworld/mkw_splash.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/g2dimage.h"
#include "tools/mkworld/mkw_image.h"

namespace {

// Channels stay floats on a 0 to 255 scale through all the blending, so stacked layers add no
// rounding steps; ToPicture clamps and rounds once at the end.
struct Rgb {
    float r, g, b;
};

// Pixels lie row by row from the top. at() does no bounds check, so its callers must stay on the
// canvas, while blend() drops whatever falls outside and lets shapes overhang the edges.
struct Canvas {
    int w, h;
    std::vector<Rgb> px;
    Canvas(int width, int height) : w(width), h(height), px((size_t)width * height, Rgb{0, 0, 0}) {}
    Rgb &at(int x, int y) { return px[(size_t)y * w + x]; }
    void blend(int x, int y, Rgb c, float a)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
        a = std::min(a, 1.0f);
        Rgb &p = at(x, y);
        p.r += (c.r - p.r) * a;
        p.g += (c.g - p.g) * a;
        p.b += (c.b - p.b) * a;
    }
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Unsigned arithmetic wraps the same way everywhere, which keeps the pictures repeatable. An input
// of 0 gives 0.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}
// The low 24 bits fit a float exactly, so the result runs from 0 up to, but not including, 1.
float Hash01(uint32_t x) { return (float)(Hash(x) & 0xFFFFFF) / 16777216.0f; }

// Smooth 1D value noise and its sum over octaves.
float Noise1(float x, uint32_t seed)
{
    // Floor, unlike a plain cast, keeps negative positions right: -0.3 falls in cell -1 with t =
    // 0.7. The ridge slopes sample left of zero near the picture's edge.
    float fl = std::floor(x);
    int i = (int)fl;
    float t = x - fl;
    // Eases t so the slope is zero at both cell ends and neighbouring cells join without a kink;
    // 0.25 becomes about 0.156.
    t = t * t * (3 - 2 * t);
    float a = Hash01((uint32_t)i * 7919u + seed), b = Hash01((uint32_t)(i + 1) * 7919u + seed);
    return a + (b - a) * t;
}
// Five octaves weigh 0.5 down to 0.03125, together 0.96875; dividing by that sum keeps the result
// between 0 and 1 whatever the octave count.
float Fbm(float x, uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < 5; o++) {
        sum += Noise1(x, seed + (uint32_t)o * 1013u) * amp;
        norm += amp;
        x *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// The sky from the zenith down to the horizon.
Rgb SkyAt(float t)
{
    static const struct {
        float t;
        Rgb c;
    } stops[] = {
        {0.00f, {8, 14, 42}}, {0.40f, {34, 44, 104}}, {0.70f, {120, 78, 118}},
        {0.88f, {228, 128, 92}}, {1.00f, {252, 188, 110}},
    };
    // The first stop at or below which t falls closes the segment. For t = 0.55, halfway between
    // 0.40 and 0.70, the colour is {77, 61, 111}.
    for (size_t i = 1; i < sizeof stops / sizeof stops[0]; i++)
        if (t <= stops[i].t)
            return Mix(stops[i - 1].c, stops[i].c, (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t));
    return stops[4].c;
}

struct Pt {
    float x, y;
};

// Even-odd test: each edge crossed to the right of the point flips the answer. Starting j at the
// last point closes the outline, and an empty polygon never enters the loop.
bool Inside(const std::vector<Pt> &poly, float x, float y)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Pt &a = poly[i], &b = poly[j];
        // The first comparison skips horizontal edges, so the division never sees equal y values,
        // and it counts a vertex shared by two edges consistently.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// A polygon filled with 4 x 4 samples a pixel, so its edges are smooth.
void FillPolygon(Canvas &c, const std::vector<Pt> &poly, Rgb colour, float alpha = 1.0f)
{
    // The box starts inside out, so an empty polygon leaves it that way and the loops below draw
    // nothing.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Pt &p : poly) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    for (int y = std::max(0, (int)y0); y <= std::min(c.h - 1, (int)y1 + 1); y++)
        for (int x = std::max(0, (int)x0); x <= std::min(c.w - 1, (int)x1 + 1); x++) {
            int hits = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                    hits += Inside(poly, x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            // Coverage scales the opacity: 8 of 16 samples inside gives half of alpha.
            if (hits)
                c.blend(x, y, colour, alpha * (float)hits / 16.0f);
        }
}

// The fighter seen from the side, nose along +x, up along +y, about 200 units long.
const std::vector<Pt> kFuselage = {
    {100, 0}, {82, 3}, {60, 6}, {44, 9}, {30, 13}, {16, 11}, {-40, 8}, {-54, 8}, {-80, 38},
    {-93, 38}, {-89, 8}, {-100, 6}, {-105, 2}, {-105, -4}, {-60, -7}, {18, -6}, {58, -4}, {80, -2},
};
const std::vector<Pt> kWing = {{12, -3}, {-46, -24}, {-63, -24}, {-42, -3}};
const std::vector<Pt> kStabiliser = {{-70, 0}, {-99, -11}, {-106, -11}, {-97, 0}};
// The first three points repeat the fuselage's upper outline, so a change to the one needs the
// same change in the other.
const std::vector<Pt> kCanopy = {{44, 9}, {30, 13}, {16, 11}, {26, 8}};

// The shape mirrored to fly to the left, its nose raised by `degrees`, scaled and moved.
std::vector<Pt> Place(const std::vector<Pt> &shape, float cx, float cy, float scale, float degrees)
{
    // Mirroring x turns the sense of rotation, hence the minus sign, and y is subtracted from cy
    // because canvas rows grow downwards. With the splash's values the nose (100, 0) lands near
    // (117, 156), up and left of the centre (206, 178).
    float a = -degrees * 3.14159265f / 180.0f, s = std::sin(a), k = std::cos(a);
    std::vector<Pt> out;
    for (const Pt &p : shape) {
        float x = -p.x;
        out.push_back({cx + (x * k - p.y * s) * scale, cy - (x * s + p.y * k) * scale});
    }
    return out;
}

void DrawFighter(Canvas &c, float cx, float cy, float scale, float degrees, Rgb body, Rgb canopy)
{
    // Wing and stabiliser go first in a darker tone so that the body covers their roots; the
    // canopy must come last to show on top.
    FillPolygon(c, Place(kWing, cx, cy, scale, degrees), Mix(body, Rgb{0, 0, 0}, 0.3f));
    FillPolygon(c, Place(kStabiliser, cx, cy, scale, degrees), Mix(body, Rgb{0, 0, 0}, 0.3f));
    FillPolygon(c, Place(kFuselage, cx, cy, scale, degrees), body);
    FillPolygon(c, Place(kCanopy, cx, cy, scale, degrees), canopy);
}

// Text through FreeType, blended by coverage; `spacing` pixels between letters. Returns the
// width of the text (only measured when there is no canvas).
int Text(Canvas *c, FT_Face face, int px, int x, int baseline, int spacing, Rgb colour, float alpha,
         const char *text)
{
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)px);
    int pen = x;
    for (const char *p = text; *p; p++) {
        // Each byte is taken as one character code, so multi-byte text would not come out as
        // intended. A character that fails to load takes no space.
        if (FT_Load_Char(face, (FT_ULong)(unsigned char)*p, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        if (c)
            for (unsigned by = 0; by < g->bitmap.rows; by++)
                for (unsigned bx = 0; bx < g->bitmap.width; bx++) {
                    // Rows are pitch bytes apart, which may exceed the visible width.
                    float a = g->bitmap.buffer[by * g->bitmap.pitch + bx] / 255.0f;
                    c->blend(pen + g->bitmap_left + (int)bx, baseline - g->bitmap_top + (int)by, colour, a * alpha);
                }
        // The advance is in 64ths of a pixel; adding 32 rounds it, so 672 (10.5 pixels) becomes
        // 11.
        pen += (int)((g->advance.x + 32) >> 6) + spacing;
    }
    // Takes back the spacing added after the last letter, without which centred text would sit too
    // far left. Empty text therefore returns -spacing.
    return pen - x - spacing;
}

void TextCentred(Canvas &c, FT_Face face, int px, int baseline, int spacing, Rgb colour, const char *text,
                 bool shadow)
{
    int w = Text(nullptr, face, px, 0, 0, spacing, colour, 1, text);
    int x = (c.w - w) / 2;
    if (shadow) {
        // Where all three offset copies overlap, the shadow's opacity builds up to about 0.73.
        for (int d = 1; d <= 3; d++)
            Text(&c, face, px, x + d, baseline + d, spacing, Rgb{0, 0, 10}, 0.35f, text);
    }
    Text(&c, face, px, x, baseline, spacing, colour, 1, text);
}

MkwPicture ToPicture(const Canvas &c)
{
    MkwPicture p;
    p.width = c.w;
    p.height = c.h;
    p.bgr.resize((size_t)c.w * c.h * 3);
    for (size_t i = 0; i < c.px.size(); i++) {
        // Clamping comes before the cast, so an overbright 299 becomes 255 instead of wrapping.
        auto q = [](float v) { return (uint8_t)std::lround(std::clamp(v, 0.0f, 255.0f)); };
        p.bgr[i * 3 + 0] = q(c.px[i].b);
        p.bgr[i * 3 + 1] = q(c.px[i].g);
        p.bgr[i * 3 + 2] = q(c.px[i].r);
    }
    return p;
}

const char kBoldFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char kPlainFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

// Layers are painted back to front, and the order matters: the lake copies finished rows above the
// horizon, so sky, clouds, sun and ridges must precede it. The fighter, trail and title come later
// and so have no reflection.
MkwPicture MkwSplashPicture(void)
{
    const int W = 640, H = 480, horizon = 338;
    Canvas c(W, H);
    const float sunX = 468, sunY = 262;

    // Sky with a few stars high up and the glow of the low sun.
    for (int y = 0; y < horizon; y++)
        for (int x = 0; x < W; x++) {
            Rgb s = SkyAt((float)y / horizon);
            float d = std::hypot(x - sunX, (y - sunY) * 1.6f);
            // The wide and the tight glow add up to 1.25 at the sun's centre, hence the limit of 1
            // below.
            float glow = std::exp(-d / 90.0f) * 0.75f + std::exp(-d / 22.0f) * 0.5f;
            c.at(x, y) = Mix(s, Rgb{255, 214, 150}, std::min(glow, 1.0f));
        }
    for (uint32_t i = 0; i < 140; i++) {
        int x = (int)(Hash01(i * 3 + 1) * W), y = (int)(Hash01(i * 3 + 2) * horizon * 0.45f);
        // Stars fade towards the bottom of their band, the top 45 percent of the sky.
        c.blend(x, y, Rgb{235, 235, 255}, 0.25f + 0.6f * Hash01(i * 3 + 3) * (1.0f - (float)y / (horizon * 0.45f)));
    }
    // Thin clouds lit from below.
    for (int y = 200; y < 300; y++)
        for (int x = 0; x < W; x++) {
            float band = std::exp(-std::pow((y - 236 - 18 * Fbm(x / 140.0f, 55)) / 5.0f, 2.0f)) +
                         0.7f * std::exp(-std::pow((y - 268 - 10 * Fbm(x / 90.0f, 77)) / 3.5f, 2.0f));
            // Noise below about 0.31 gives zero density, which breaks the bands into separate
            // clouds.
            float density = std::clamp(Fbm(x / 60.0f, 91) * 1.8f - 0.55f, 0.0f, 1.0f);
            c.blend(x, y, Rgb{250, 160, 130}, band * density * 0.55f);
        }
    // The sun's disc sits on the far ridge.
    for (int y = (int)sunY - 20; y <= (int)sunY + 20; y++)
        for (int x = (int)sunX - 20; x <= (int)sunX + 20; x++) {
            // The disc is solid to 14.5 pixels and gone at 15.5, which smooths its rim; the
            // 20-pixel box holds all of it.
            float d = std::hypot(x - sunX, y - sunY);
            c.blend(x, y, Rgb{255, 244, 214}, std::clamp(15.5f - d, 0.0f, 1.0f));
        }

    // Three mountain ridges, the far ones paler with haze.
    struct Ridge {
        float base, amp, scale;
        uint32_t seed;
        Rgb colour;
    } ridges[] = {
        {318, 74, 210, 11, {112, 82, 122}},
        {332, 58, 130, 23, {62, 46, 86}},
        {344, 42, 80, 37, {26, 22, 44}},
    };
    for (const Ridge &r : ridges)
        for (int x = 0; x < W; x++) {
            float top = r.base - r.amp * Fbm(x / r.scale, r.seed);
            // Slopes that face the sun catch its light near the crest.
            float rise = (Fbm((x + 5) / r.scale, r.seed) - Fbm((x - 5) / r.scale, r.seed)) * r.amp / 10;
            // Positive rise means ground climbing to the right. Left of the sun the slopes that
            // descend to the right face it, so the sign flips there.
            float facing = std::clamp((x < sunX ? -rise : rise) * 1.5f, 0.0f, 1.0f);
            for (int y = std::max(0, (int)top); y < horizon; y++) {
                // The crest row is covered in part: a top of 300.3 gives row 300 an opacity of
                // 0.7.
                float edge = std::clamp(y + 1 - top, 0.0f, 1.0f);
                float lit = facing * std::exp(-(y - top) / 28.0f) * 0.45f;
                c.blend(x, y, Mix(r.colour, Rgb{214, 128, 96}, lit), edge);
            }
        }

    // The lake: the sky and the ridges mirrored, darker, broken by ripples, and the sun's
    // path of light.
    for (int y = horizon; y < H; y++) {
        float depth = (float)(y - horizon) / (H - horizon);
        for (int x = 0; x < W; x++) {
            float ripple = std::sin(y * 0.9f + 6 * Fbm(x / 30.0f + y * 0.13f, 101)) * (1.5f + depth * 6);
            // Row 338 mirrors row 337 when the ripple is zero. The clamp keeps reads above the
            // horizon, so the lake never samples its own pixels.
            int my = std::clamp(2 * horizon - y - 1 + (int)ripple, 0, horizon - 1);
            Rgb m = c.at(std::clamp(x + (int)(ripple * 0.5f), 0, W - 1), my);
            Rgb water = Mix(m, Rgb{10, 16, 36}, 0.35f + depth * 0.4f);
            float path = std::exp(-std::pow((x - sunX) / (14 + depth * 70), 2.0f)) *
                         std::clamp(Fbm(x / 6.0f + y * 1.7f, 131) * 2 - 0.7f, 0.0f, 1.0f);
            c.at(x, y) = Mix(water, Rgb{255, 210, 150}, path * (0.8f - depth * 0.5f));
        }
    }
    for (int x = 0; x < W; x++) c.blend(x, horizon, Rgb{20, 18, 36}, 0.6f);

    // The fighter climbing away to the left, its afterburner and a fading trail.
    const float jx = 206, jy = 178, js = 0.92f, ja = 14;
    for (int i = 0; i < 400; i++) {
        float t = i / 400.0f;
        // The drop of 0.25 a pixel follows the 14 degree flight path. The trail runs past the
        // right edge, where blend() clips it.
        float x = jx + 100 * js * 1.02f + i, y = jy + 26 * js + i * 0.25f;
        float width = 1.5f + 5 * t;
        for (int k = -8; k <= 8; k++) {
            float a = std::clamp(width - std::abs(k - (y - std::floor(y))), 0.0f, 1.0f);
            c.blend((int)x, (int)y + k, Rgb{236, 222, 230}, a * 0.30f * (1 - t) / (1 + t * 2));
        }
    }
    for (int y = -10; y <= 10; y++)
        for (int x = -16; x <= 10; x++) {
            float d = std::hypot(x / 1.6f, (float)y);
            c.blend((int)(jx + 100 * js) + x, (int)(jy + 25 * js) + y, Rgb{255, 170, 80}, std::exp(-d / 3.5f));
        }
    DrawFighter(c, jx, jy, js, ja, Rgb{18, 18, 30}, Rgb{60, 80, 110});

    // The title, its rule and the line below it.
    FT_Library lib;
    if (FT_Init_FreeType(&lib) == 0) {
        FT_Face bold, plain;
        // A font that cannot be opened only leaves out its own lines. Its face is valid only when
        // the flag is true, so every use and release is guarded.
        bool haveBold = FT_New_Face(lib, kBoldFont, 0, &bold) == 0;
        bool havePlain = FT_New_Face(lib, kPlainFont, 0, &plain) == 0;
        if (haveBold) {
            TextCentred(c, bold, 56, 92, 3, Rgb{240, 242, 252}, "ZEPHYRIDER IV", true);
            for (int x = 150; x < W - 150; x++) {
                // The rule is strongest at the centre and fades to nothing at its ends.
                float fade = 1.0f - std::abs(x - W / 2.0f) / (W / 2.0f - 150);
                c.blend(x, 108, Rgb{250, 196, 120}, fade * 0.9f);
            }
        }
        if (havePlain) {
            TextCentred(c, plain, 17, 134, 5, Rgb{250, 214, 170}, "COMBAT FLIGHT SIMULATOR", true);
            Text(&c, plain, 14, 492, 462, 1, Rgb{220, 220, 232}, 0.9f, "Starting up . . .");
        }
        if (haveBold) FT_Done_Face(bold);
        if (havePlain) FT_Done_Face(plain);
        // The library goes last because closing it also frees any faces still open.
        FT_Done_FreeType(lib);
    } else {
        fprintf(stderr, "mkworld: FreeType did not start; the splash has no title\n");
    }

    // A soft darkening towards the corners.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float dx = (x - W / 2.0f) / (W / 2.0f), dy = (y - H / 2.0f) / (H / 2.0f);
            // Nothing darkens until the squared distance passes 0.6; a corner reaches 2, where
            // 0.49 is capped at 0.4.
            c.blend(x, y, Rgb{0, 0, 0}, std::clamp((dx * dx + dy * dy - 0.6f) * 0.35f, 0.0f, 0.4f));
        }
    return ToPicture(c);
}

MkwPicture MkwLauncherIcon(void)
{
    const int S = 32;
    Canvas c(S, S);
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            // A rounded square with the dusk sky in it.
            float dx = std::max(std::abs(x + 0.5f - S / 2.0f) - 11.0f, 0.0f);
            // dx and dy measure how far a pixel lies outside the central 22-pixel square, so only
            // the corners round off: a mid-edge pixel gets 5.5 - 4.5 = 1, a corner pixel 0 and
            // stays black.
            float dy = std::max(std::abs(y + 0.5f - S / 2.0f) - 11.0f, 0.0f);
            float inside = std::clamp(5.5f - std::hypot(dx, dy), 0.0f, 1.0f);
            c.at(x, y) = Mix(Rgb{0, 0, 0}, SkyAt(0.2f + 0.8f * y / S), inside);
        }
    // At this scale the roughly 205-unit fighter spans about 27 of the 32 pixels.
    DrawFighter(c, 16, 17, 0.135f, 14, Rgb{245, 245, 250}, Rgb{90, 120, 170});
    return ToPicture(c);
}

std::vector<uint8_t> MkwPictureTga(const MkwPicture &picture)
{
    return MkwTgaImage(TGA_TYPE_TRUE, picture.width, picture.height, 24, picture.bgr.data(), false);
}
