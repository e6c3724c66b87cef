// Sample-world palettes: each palette is sixteen ramps between a dark and a light stop, with a
// middle stop so that the ramps bend like real materials rather than fading linearly to
// white. The palette files are small PCX swatch images of their own colours.
#include "tools/mkworld/mkw_palette.h"

#include <vector>

#include "tools/mkworld/mkw_image.h"
#include "tools/mkworld/mkworld.h"

namespace {

struct Rgb {
    int r, g, b;
};
struct RampStops {
    Rgb dark, middle, light;
};

// A ramp of 16 shades through three stops (shade 0 dark, 8 middle, 15 light).
void RampFill(MkwPalette &pal, int ramp, const RampStops &s) {
    for (int i = 0; i < 16; ++i) {
        const Rgb &a = i < 8 ? s.dark : s.middle;
        const Rgb &b = i < 8 ? s.middle : s.light;
        int t = i < 8 ? i : i - 8, n = i < 8 ? 8 : 7;
        int idx = ramp * 16 + i;
        pal[idx * 3 + 0] = (uint8_t)(a.r + (b.r - a.r) * t / n);
        pal[idx * 3 + 1] = (uint8_t)(a.g + (b.g - a.g) * t / n);
        pal[idx * 3 + 2] = (uint8_t)(a.b + (b.b - a.b) * t / n);
    }
}

MkwPalette BuildPalette(const RampStops (&ramps)[16]) {
    MkwPalette pal{};
    for (int r = 0; r < 16; ++r) RampFill(pal, r, ramps[r]);
    return pal;
}

const RampStops kTerrain[16] = {
    {{0, 0, 0}, {110, 110, 110}, {252, 252, 252}},      // grey
    {{24, 48, 12}, {78, 122, 40}, {168, 204, 104}},     // grass
    {{8, 28, 10}, {34, 72, 30}, {96, 132, 72}},         // forest
    {{56, 60, 20}, {140, 138, 62}, {222, 210, 140}},    // farmland
    {{40, 26, 14}, {112, 80, 48}, {190, 158, 116}},     // earth
    {{96, 80, 52}, {196, 176, 126}, {246, 236, 200}},   // sand
    {{36, 34, 32}, {108, 100, 92}, {196, 190, 180}},    // rock
    {{120, 132, 150}, {210, 218, 230}, {255, 255, 255}},// snow
    {{4, 16, 44}, {22, 66, 118}, {96, 150, 190}},       // water
    {{60, 60, 58}, {148, 146, 140}, {226, 224, 216}},   // concrete
    {{14, 14, 16}, {52, 52, 56}, {110, 110, 114}},      // asphalt
    {{60, 22, 16}, {150, 70, 50}, {222, 160, 130}},     // roofs
    {{30, 38, 18}, {84, 92, 48}, {150, 156, 104}},      // marsh
    {{70, 56, 36}, {160, 136, 96}, {232, 214, 176}},    // tan
    {{40, 70, 130}, {110, 150, 210}, {200, 222, 246}},  // sky
    {{255, 255, 255}, {255, 200, 40}, {255, 40, 24}},   // lights (overwritten below)
};
const RampStops kMap[16] = {
    {{0, 0, 0}, {120, 120, 120}, {255, 255, 255}},      // grey, text
    {{10, 40, 96}, {50, 110, 180}, {150, 200, 240}},    // water, deep to shallow
    {{40, 100, 40}, {110, 160, 80}, {180, 210, 130}},   // lowland
    {{150, 160, 90}, {196, 180, 110}, {226, 206, 150}}, // hills
    {{150, 110, 60}, {170, 130, 90}, {210, 190, 170}},  // mountains
    {{200, 200, 210}, {230, 230, 236}, {255, 255, 255}},// peaks
    {{90, 60, 30}, {140, 96, 50}, {200, 150, 90}},      // contours
    {{120, 0, 0}, {210, 30, 30}, {255, 140, 120}},      // roads, hostile
    {{0, 40, 120}, {40, 90, 220}, {150, 180, 255}},     // friendly
    {{120, 100, 0}, {230, 200, 0}, {255, 240, 140}},    // highlights
    {{60, 60, 60}, {150, 140, 130}, {220, 210, 200}},   // towns
    {{0, 80, 60}, {20, 150, 110}, {140, 220, 190}},     // airspace
    {{80, 0, 80}, {160, 40, 160}, {230, 150, 230}},     // routes
    {{40, 40, 20}, {100, 100, 60}, {170, 170, 120}},    // grid
    {{20, 30, 50}, {60, 80, 110}, {130, 150, 180}},     // shading
    {{0, 60, 0}, {0, 200, 0}, {160, 255, 160}},         // symbols
};
const RampStops kObjects[16] = {
    {{0, 0, 0}, {118, 118, 118}, {250, 250, 250}},      // grey
    {{30, 36, 44}, {100, 110, 122}, {176, 184, 194}},   // navy grey
    {{20, 34, 16}, {64, 84, 44}, {134, 148, 100}},      // camouflage green
    {{34, 24, 14}, {96, 74, 46}, {170, 146, 110}},      // camouflage brown
    {{80, 66, 44}, {170, 150, 110}, {236, 222, 190}},   // tan
    {{24, 26, 28}, {70, 74, 78}, {140, 144, 148}},      // carrier deck
    {{60, 0, 0}, {176, 24, 20}, {255, 150, 130}},       // red
    {{90, 70, 0}, {220, 180, 20}, {255, 246, 170}},     // yellow
    {{10, 20, 40}, {60, 100, 150}, {190, 220, 250}},    // canopy glass
    {{90, 50, 36}, {190, 140, 110}, {246, 214, 190}},   // skin
    {{50, 20, 6}, {130, 66, 30}, {200, 140, 90}},       // rust
    {{40, 44, 20}, {96, 100, 52}, {164, 168, 112}},     // olive drab
    {{0, 16, 60}, {20, 60, 160}, {130, 170, 240}},      // blue
    {{80, 30, 0}, {220, 110, 20}, {255, 200, 130}},     // orange
    {{150, 150, 150}, {220, 220, 220}, {255, 255, 255}},// white paint
    {{60, 0, 0}, {240, 110, 10}, {255, 250, 200}},      // fire
};

// The terrain palette's last ramp holds the runway and approach lights as single colours.
void TerrainLights(MkwPalette &pal) {
    const Rgb lights[16] = {{255, 255, 255}, {255, 240, 120}, {255, 200, 40}, {255, 140, 0},
                            {255, 40, 24},   {200, 0, 0},     {40, 255, 60},  {0, 170, 40},
                            {80, 120, 255},  {20, 40, 200},   {255, 255, 200}, {230, 230, 255},
                            {255, 120, 200}, {120, 255, 255}, {60, 60, 60},   {0, 0, 0}};
    for (int i = 0; i < 16; ++i) {
        int idx = MKW_TER_LIGHTS * 16 + i;
        pal[idx * 3] = (uint8_t)lights[i].r;
        pal[idx * 3 + 1] = (uint8_t)lights[i].g;
        pal[idx * 3 + 2] = (uint8_t)lights[i].b;
    }
}

// A 16 x 16 swatch image: pixel (x, y) shows colour y * 16 + x.
std::vector<uint8_t> PaletteFileImage(const MkwPalette &pal) {
    std::vector<uint8_t> pixels(256);
    for (int i = 0; i < 256; ++i) pixels[i] = (uint8_t)i;
    return MkwPcxImage(16, 16, pixels.data(), pal.data());
}

}  // namespace

const MkwPalette &MkwTerrainPalette(void) {
    static const MkwPalette pal = [] {
        MkwPalette p = BuildPalette(kTerrain);
        TerrainLights(p);
        return p;
    }();
    return pal;
}
const MkwPalette &MkwMapPalette(void) {
    static const MkwPalette pal = BuildPalette(kMap);
    return pal;
}
const MkwPalette &MkwObjectPalette(void) {
    static const MkwPalette pal = BuildPalette(kObjects);
    return pal;
}

int MkwWritePalettes(const std::string &root) {
    int failed = 0;
    failed |= MkwWriteFile(root, "simdata/TERPAL.PCX", PaletteFileImage(MkwTerrainPalette()));
    failed |= MkwWriteFile(root, "simdata/MAPPAL.PCX", PaletteFileImage(MkwMapPalette()));
    failed |= MkwWriteFile(root, "simdata/OBJPAL.PCX", PaletteFileImage(MkwObjectPalette()));
    return failed ? -1 : 0;
}

MKW_WRITER("palettes", MkwWritePalettes);
