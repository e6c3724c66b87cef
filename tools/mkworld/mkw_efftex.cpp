// Sample-world effects textures ("TXTEFF.INI"): line t holds the effects texture number t
// (id t - 1) the scene draws: explosion frames, lens-flare elements, smoke puffs, the cloud
// deck and puffs, the beam strip, moon, tracer, sun and glow, with ids 13 to 15 the texture
// fonts' glyph sheets, in formats both hardware drivers draw (alpha-only PCX, 32-bit TGA read
// as 4-4-4-4). The explosion sequence (texture numbers 1 to 10), the smoke puffs (19, 20, 35 to
// 37, in their own greys since the particles draw them in white) and the beam streak (23) are
// the particles'; the cloud deck (22) and the five cumulus puffs (24 to 28) the clouds', the
// tracer streak (31) the tracers'.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx/g2dimage.h"
#include "tools/mkworld/mkw_image.h"
#include "tools/mkworld/mkw_palette.h"
#include "tools/mkworld/mkw_tfdfont.h"

namespace {

// B, G, R, A texels of a disc: colour by radius through `shade`, alpha falling to 0 at the rim.
template <typename Shade>
MkwPixels Disc(int side, Shade shade) {
    MkwPixels p((size_t)side * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double r = std::hypot((x + 0.5) / side * 2 - 1, (y + 0.5) / side * 2 - 1);
            int rgba[4] = {0, 0, 0, 0};
            shade(r, (x + 0.5) / side, (y + 0.5) / side, rgba);
            uint8_t *d = &p[((size_t)y * side + x) * 4];
            for (int i = 0; i < 3; ++i) d[2 - i] = (uint8_t)std::lround(std::fmin(255, std::fmax(0, rgba[i])));
            d[3] = (uint8_t)std::lround(std::fmin(255, std::fmax(0, rgba[3])));
        }
    return p;
}

// Explosion frame f of 10: a white-hot fireball that grows, reddens and turns into dark smoke,
// its rim broken by noise; the later frames are thinner.
MkwPixels ExplosionFrame(int f) {
    double t = f / 9.0;
    return Disc(64, [&](double r, double u, double v, int *c) {
        double n = MkwFbm(u, v, 4, 300 + (uint32_t)f);
        double edge = 0.55 + 0.4 * t + (n - 0.5) * 0.4;
        double k = r >= edge ? 0 : 1 - r / edge;
        double heat = std::fmax(0, 1 - t * 1.3) * std::pow(k, 0.7);
        double mix = std::fmin(1, heat * 2.2 + 0.25 * (1 - t));
        double smoke = 55 + 50 * n;
        const double fire[3] = {255, 120 + 135 * heat, 40 + 200 * heat * heat};
        for (int i = 0; i < 3; ++i) c[i] = (int)(smoke * (1 - mix) + fire[i] * mix);
        c[3] = (int)(255 * std::pow(k, 0.6) * (1 - 0.35 * t));
    });
}

// A smoke puff in one grey: a lumpy mass of soft heaps, lighter on its upper side where the sky
// lights it, its alpha falling to nothing well inside the square. `density` scales the alpha.
MkwPixels SmokePuff(int side, double grey, double density, double lumps, uint32_t key) {
    return Disc(side, [&](double r, double u, double v, int *c) {
        double n = MkwFbm(u, v, 4, key);
        double fine = MkwFbm(u, v, 8, key + 1);
        double edge = 0.78 + (n - 0.5) * 0.5 * lumps;
        double k = r >= edge ? 0 : 1 - r / edge;
        double body = std::pow(k, 0.8) * (0.65 + 0.35 * fine);
        double lit = 1 + 0.25 * (0.5 - v) + 0.2 * (n - 0.5);
        for (int i = 0; i < 3; ++i) c[i] = (int)(grey * lit);
        c[3] = (int)(255 * std::fmin(1, body * density));
    });
}

// Lens-flare element `kind`: 0 a soft disc, 1 a thin ring, 2 a hexagon with a soft rim.
MkwPixels FlareElement(int kind) {
    return Disc(64, [&](double r, double u, double v, int *c) {
        double x = std::fabs(u * 2 - 1), y = std::fabs(v * 2 - 1);
        double hex = std::fmax(y, x * 0.8660254 + y * 0.5);
        double a = kind == 0   ? std::fmax(0, 1 - r)
                   : kind == 1 ? std::fmax(0, 1 - std::fabs(r - 0.8) * 8)
                               : (hex < 0.75 ? 0.8 + 0.2 * (1 - hex / 0.75) : std::fmax(0, 1 - (hex - 0.75) / 0.2) * 0.8);
        c[0] = 255;
        c[1] = kind == 1 ? 200 : 240;
        c[2] = kind == 2 ? 255 : 200;
        c[3] = (int)(255 * a * (kind == 2 ? 0.5 : 0.8));
    });
}

MkwPixels Moon(void) {
    return Disc(64, [](double r, double u, double v, int *c) {
        double n = MkwFbm(u, v, 4, 310);
        int grey = (int)(150 + 90 * n - (MkwValueNoise(u, v, 8, 311) > 0.7 ? 40 : 0));
        c[0] = c[1] = grey;
        c[2] = grey + 10;
        c[3] = r < 0.95 ? 255 : r < 1 ? (int)(255 * (1 - r) / 0.05) : 0;
    });
}

MkwPixels Sun(void) {
    return Disc(64, [](double r, double, double, int *c) {
        c[0] = 255;
        c[1] = 250;
        c[2] = r < 0.5 ? 230 : 160;
        c[3] = r < 0.5 ? 255 : (int)(255 * std::fmax(0, 1 - (r - 0.5) * 2) * 0.6);
    });
}

MkwPixels GlowWhite(void) {
    return Disc(64, [](double r, double, double, int *c) {
        c[0] = c[1] = c[2] = 255;
        c[3] = (int)(255 * std::pow(std::fmax(0, 1 - r), 1.6));
    });
}

MkwPixels Tracer(void) {
    // A tracer streak for the quad drawn from the round's tail (u = 1) to its head (u = 0),
    // v across it: a white-hot core along the middle rows inside a warm halo, brightest at the
    // head and fading out toward the tail, its alpha falling with it. The quad's colour tints it.
    const int R = 32;
    MkwPixels p((size_t)R * R * 4);
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < R; ++x) {
            const double across = std::fabs(y + 0.5 - R / 2.0) / (R / 2.0);  // 0 middle .. 1 edge
            const double u = (x + 0.5) / R;
            const double along = std::pow(1 - u, 0.7) * std::fmin(1.0, (x + 1) / 2.0);  // a rounded head
            const double core = std::fmax(0.0, 1 - across / 0.3), halo = std::pow(std::fmax(0.0, 1 - across), 2.0);
            const double a = along * std::fmin(1.0, 0.45 * halo + core);
            const double white = along * core;  // the core runs white, the halo warm
            uint8_t *q = &p[((size_t)y * R + x) * 4];
            q[0] = (uint8_t)std::lround(255 * std::fmin(1.0, 0.45 + 0.55 * white));  // B
            q[1] = (uint8_t)std::lround(255 * std::fmin(1.0, 0.75 + 0.25 * white));  // G
            q[2] = 255;                                                               // R
            q[3] = (uint8_t)std::lround(255 * a);
        }
    return p;
}

MkwPixels Spark(void) {
    // A 16-bit 1-5-5-5 star.
    const int R = 32;
    MkwPixels p((size_t)R * R * 2);
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < R; ++x) {
            double dx = std::fabs(x + 0.5 - R / 2.0), dy = std::fabs(y + 0.5 - R / 2.0);
            double t = std::max(0.0, 1 - std::min(dx, dy) / 2.5) * std::max(0.0, 1 - std::max(dx, dy) / 16);
            unsigned r = (unsigned)std::lround(31 * t), g = (unsigned)std::lround(28 * t), b = (unsigned)std::lround(12 * t);
            unsigned w = 0x8000 | (r << 10) | (g << 5) | b;
            p[((size_t)y * R + x) * 2] = (uint8_t)w;
            p[((size_t)y * R + x) * 2 + 1] = (uint8_t)(w >> 8);
        }
    return p;
}

MkwPixels Haze(void) {
    // A grey gradient (type 3).
    const int R = 64;
    MkwPixels p((size_t)R * R);
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < R; ++x)
            p[(size_t)y * R + x] = (uint8_t)std::lround(255.0 * y / (R - 1) * (0.8 + 0.2 * MkwFbm((x + 0.5) / R, (y + 0.5) / R, 4, 48)));
    return p;
}

MkwPixels Lights(void) {
    // Light points through a colour map (type 1): the object palette's fire ramp.
    const int R = 32;
    MkwPixels p((size_t)R * R);
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < R; ++x) {
            double d = std::hypot(x + 0.5 - R / 2.0, y + 0.5 - R / 2.0) / (R / 2.0);
            p[(size_t)y * R + x] = (uint8_t)MkwRampIndex(MKW_OBJ_FIRE, d >= 1 ? 0 : (int)std::lround(15 * (1 - d)));
        }
    return p;
}

// Octaves of the tileable noise from `cells` up, each half the weight of the one before; 0..1.
double CloudNoise(double u, double v, int cells, int octaves, uint32_t key) {
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o, cells *= 2, weight *= 0.5) {
        sum += MkwValueNoise(u, v, cells, key + (uint32_t)o) * weight;
        total += weight;
    }
    return sum / total;
}

double SmoothStep(double lo, double hi, double x) {
    double t = std::fmin(1, std::fmax(0, (x - lo) / (hi - lo)));
    return t * t * (3 - 2 * t);
}

MkwPixels CloudDeck(void) {
    // A broken layer seen from afar: clumps of cloud with soft edges and gaps of clear sky
    // between them, thicker in their middles. The noise repeats across the texture's edges, so
    // the deck's four repeats a tile and its tiles meet without a seam.
    const int R = 256;
    MkwPixels p((size_t)R * R);
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < R; ++x) {
            double u = (x + 0.5) / R, v = (y + 0.5) / R;
            double cover = SmoothStep(0.43, 0.62, CloudNoise(u, v, 4, 5, 320));
            double body = 0.7 + 0.3 * CloudNoise(u, v, 16, 3, 330);
            p[(size_t)y * R + x] = (uint8_t)std::lround(255 * cover * body);
        }
    return p;
}

MkwPixels CumulusPuff(int k) {
    // A cumulus cloud seen from below or above: a mass of overlapping rounded heaps, the
    // largest near the middle, whose rim the noise breaks into cauliflower edges and wisps,
    // thinner in its gaps. It fades to nothing well inside the square's edges, so no texel at
    // the border shows.
    const int R = 128;
    const uint32_t key = 400 + (uint32_t)k * 13;
    const int heaps = 11 + k % 4;
    double hx[16], hy[16], hr[16];
    auto unit = [&](int i, int j) { return (MkwHash(i, j, key) & 0xFFFF) / 65536.0; };
    for (int i = 0; i < heaps; ++i) {
        double a = unit(i, 1) * 6.2831853, reach = 0.6 * std::sqrt(unit(i, 2));
        hx[i] = reach * std::cos(a);
        hy[i] = reach * std::sin(a) * 0.85;
        hr[i] = (0.25 - 0.14 * reach) * (0.7 + 0.6 * unit(i, 3));
    }
    MkwPixels p((size_t)R * R);
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < R; ++x) {
            double u = (x + 0.5) / R, v = (y + 0.5) / R;
            double dx = u * 2 - 1, dy = v * 2 - 1;
            double dense = 0;
            for (int i = 0; i < heaps; ++i) {
                double q = std::hypot(dx - hx[i], dy - hy[i]) / hr[i];
                dense += std::exp(-q * q);
            }
            double rim = CloudNoise(u, v, 8, 3, key + 7) - 0.5;
            double a = SmoothStep(0.12, 1.1, dense + rim * 0.9);
            a *= 0.6 + 0.4 * CloudNoise(u, v, 16, 2, key + 11);
            // Nothing near the border, whatever the heaps reach.
            double edge = std::fmax(std::fabs(dx), std::fabs(dy));
            a *= SmoothStep(0.97, 0.82, edge);
            p[(size_t)y * R + x] = (uint8_t)std::lround(255 * std::fmin(1, std::fmax(0, a)));
        }
    return p;
}

MkwPixels BeamStrip(void) {
    // The streak of beams and wakes: v runs across it (dense in the middle, nothing at both
    // edges), u along it, where faint streaks that wrap at the image's width break it up, so
    // that it reads as vapour behind a missile and as foam on the water behind a ship.
    const int R = 32;
    const double pi = 3.14159265358979323846;
    MkwPixels p((size_t)R * R);
    for (int y = 0; y < R; ++y) {
        const double v = (y + 0.5) / R;
        const double across = std::pow(std::fmax(0, 1 - std::fabs(v * 2 - 1)), 1.5);
        for (int x = 0; x < R; ++x) {
            const double u = (x + 0.5) / R;
            const double streak = 0.5 + 0.25 * std::sin(2 * pi * (u + 0.37 * y)) + 0.15 * std::sin(2 * pi * (3 * u + 0.11 * y * y)) +
                                  0.1 * std::sin(2 * pi * (5 * u - 0.23 * y));
            p[(size_t)y * R + x] = (uint8_t)std::lround(255 * std::fmin(1, across * (0.55 + 0.45 * streak)));
        }
    }
    return p;
}

}  // namespace

std::vector<MkwImageFile> MkwEffectImages(void) {
    const MkwPalette &pal = MkwObjectPalette();
    std::vector<MkwImageFile> v;
    auto puff = [&](const char *name, int side, double edge, uint32_t key) {
        v.push_back(MkwPcx8(name, side, MkwPuff(side, edge, key), pal, true));
    };
    auto tga32 = [&](const char *name, int side, const MkwPixels &p) { v.push_back(MkwTga(name, TGA_TYPE_TRUE, side, 32, p)); };
    char name[24];
    for (int f = 0; f < 10; ++f) {  // ids 0 to 9
        std::snprintf(name, sizeof name, "expl%02d.tga", f + 1);
        tga32(name, 64, ExplosionFrame(f));
    }
    for (int k = 0; k < 3; ++k) {  // ids 10 to 12
        std::snprintf(name, sizeof name, "flare%d.tga", k + 1);
        tga32(name, 64, FlareElement(k));
    }
    for (const MkwImageFile &sheet : MkwTfdFontSheets()) v.push_back(sheet);  // ids 13 to 15
    v.push_back(MkwTga("spark.tga", TGA_TYPE_TRUE, 32, 16, Spark()));        // 16
    puff("splash_.pcx", 64, 1.2, 47);                                        // 17
    tga32("smoke1.tga", 64, SmokePuff(64, 150, 1.3, 1.0, 41));               // 18: grey smoke
    tga32("smoke2.tga", 64, SmokePuff(64, 215, 0.8, 0.8, 52));               // 19: thin light puff
    puff("shadow_.pcx", 64, 0.2, 51);                                        // 20
    v.push_back(MkwPcx8("clouddk_.pcx", 256, CloudDeck(), pal, true));       // 21
    v.push_back(MkwPcx8("beam_.pcx", 32, BeamStrip(), pal, true));           // 22
    for (int k = 0; k < 5; ++k) {                                            // 23 to 27
        std::snprintf(name, sizeof name, "cloud%d_.pcx", k + 1);
        v.push_back(MkwPcx8(name, 128, CumulusPuff(k), pal, true));
    }
    v.push_back(MkwTga("haze.tga", TGA_TYPE_GREY, 64, 8, Haze()));           // 28
    tga32("moon.tga", 64, Moon());                                           // 29
    tga32("tracer.tga", 32, Tracer());                                       // 30
    tga32("sun.tga", 64, Sun());                                             // 31
    tga32("glow.tga", 64, GlowWhite());                                      // 32
    v.push_back(MkwTga("lights.tga", TGA_TYPE_MAPPED, 32, 8, Lights(), pal.data()));  // 33
    tga32("smoke3.tga", 64, SmokePuff(64, 235, 1.4, 0.5, 53));               // 34: white-grey trail
    tga32("smoke4.tga", 64, SmokePuff(64, 70, 1.4, 1.2, 54));                // 35: dark smoke
    tga32("smoke5.tga", 64, SmokePuff(64, 120, 1.3, 1.1, 55));               // 36: mid-grey smoke
    // Full-colour images for the Direct3D driver, drawn by later effects.
    const int fireCore[3] = {255, 250, 200}, fireRim[3] = {200, 40, 0};
    const int boomCore[3] = {255, 230, 150}, boomRim[3] = {120, 30, 10};
    const int flashCore[3] = {255, 255, 220}, flashRim[3] = {255, 160, 40};
    const int glintCore[3] = {255, 255, 255}, glintRim[3] = {160, 200, 255};
    tga32("fire@.tga", 64, MkwGlow(64, 32, fireCore, fireRim, 1.2, 42));      // 37
    tga32("explode@.tga", 128, MkwGlow(128, 32, boomCore, boomRim, 0.8, 43)); // 38
    tga32("muzzle@.tga", 32, MkwGlow(32, 32, flashCore, flashRim, 1.5, 49));  // 39
    tga32("glint.tga", 32, MkwGlow(32, 32, glintCore, glintRim, 3.0, 50));    // 40
    return v;
}
