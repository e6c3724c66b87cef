// Sample-world geo textures: every pixel's colour is a function of its place on the globe
// alone, taken from the terrain's heights and water (bilinear between its posts): water,
// shore sand, the valley's fields and towns, grass and forest on the hills, rock, and snow
// above about 9,000 ft, lightly shaded by slope with the light from the north-west.
#include "tools/mkworld/mkw_geotex.h"

#include <cmath>
#include <cstdio>

#include "tools/mkworld/mkw_airfields.h"
#include "tools/mkworld/mkw_image.h"
#include "tools/mkworld/mkw_palette.h"
#include "tools/mkworld/mkw_terrain.h"
#include "tools/mkworld/mkworld.h"
#include "world/regionname.h"

namespace {

// The map palette's ramps the map images use.
enum { MAP_GREY = 0, MAP_WATER = 1, MAP_LOWLAND = 2, MAP_HILLS = 3, MAP_MOUNTAINS = 4, MAP_PEAKS = 5,
       MAP_TOWNS = 9 };

// The terrain posts around a tile, one post of margin on every side.
struct PostGrid {
    int32_t gx0, gz0, side;
    std::vector<float> height, water;
    PostGrid(int32_t gx, int32_t gz, int32_t n) : gx0(gx - 1), gz0(gz - 1), side(n + 3)
    {
        height.resize((size_t)side * side);
        water.resize((size_t)side * side);
        for (int32_t z = 0; z < side; z++)
            for (int32_t x = 0; x < side; x++) {
                MkwTerrainPost p = MkwTerrainPostAt(gx0 + x, gz0 + z);
                height[(size_t)z * side + x] = p.heightFt;
                water[(size_t)z * side + x] = p.texType == MKW_TEX_WATER ? 1.0f : 0.0f;
            }
    }
    // Bilinear at post coordinates (global, fractional).
    double At(const std::vector<float> &v, double gx, double gz) const
    {
        double x = gx - gx0, z = gz - gz0;
        int32_t ix = (int32_t)std::floor(x), iz = (int32_t)std::floor(z);
        if (ix < 0) ix = 0;
        if (iz < 0) iz = 0;
        if (ix > side - 2) ix = side - 2;
        if (iz > side - 2) iz = side - 2;
        double fx = x - ix, fz = z - iz;
        auto p = [&](int32_t a, int32_t b) { return (double)v[(size_t)b * side + a]; };
        return (p(ix, iz) * (1 - fx) + p(ix + 1, iz) * fx) * (1 - fz) +
               (p(ix, iz + 1) * (1 - fx) + p(ix + 1, iz + 1) * fx) * fz;
    }
};

double Noise(double u, double v, uint32_t key, int cells) { return MkwValueNoise(u, v, cells, key); }

// Value noise at a place in degrees, features `scale` degrees across (tiled over 64 degrees,
// far wider than the sample area).
double GeoNoise(double lon, double lat, double scale, uint32_t key)
{
    const int cells = (int)std::lround(64.0 / scale);
    return Noise((lon + 180.0) / 64.0, (lat + 90.0) / 64.0, key, cells);
}

int Shade(double s) { return s < 0 ? 0 : s > 15 ? 15 : (int)std::lround(s); }

// The palette index of a place (no land colour is bluish, so that only water passes the
// ground's water check): lon, lat in degrees; h and slope light from the posts.
uint8_t GroundColour(double lon, double lat, double h, double water, double light, bool map)
{
    const double n1 = GeoNoise(lon, lat, 0.02, 11), n2 = GeoNoise(lon, lat, 0.005, 12);
    if (water >= 0.5) {
        // Deeper away from the shore, a little ripple.
        double shade = 5.0 + 3.0 * (1.0 - water) * 2.0 + n2 * 1.5;
        return (uint8_t)MkwRampIndex(map ? (int)MAP_WATER : (int)MKW_TER_WATER, Shade(shade));
    }
    const double lit = light * 3.0;
    const bool tahoeShore = std::fabs(h - MKW_TAHOE_FT) < 30.0 && water > 0.2;
    if (map) {
        int ramp = h < 1500 ? MAP_LOWLAND : h < 5000 ? MAP_HILLS : h < 9000 ? MAP_MOUNTAINS : MAP_PEAKS;
        if (h < 500 && n1 > 0.78) ramp = MAP_TOWNS;
        return (uint8_t)MkwRampIndex(ramp, Shade(8 + lit + n2));
    }
    if ((h < 25.0 && water > 0.15) || tahoeShore) return (uint8_t)MkwRampIndex(MKW_TER_SAND, Shade(9 + lit + n2));
    if (h < 600.0) {
        // The valley: towns where the broad noise is high, else fields of a few sizes.
        if (n1 > 0.78) {
            const double block = GeoNoise(lon, lat, 0.002, 13);
            int ramp = block > 0.6 ? (int)MKW_TER_ROOF : block > 0.35 ? (int)MKW_TER_CONCRETE : (int)MKW_TER_GREY;
            return (uint8_t)MkwRampIndex(ramp, Shade(8 + lit + 2 * (block - 0.5)));
        }
        const double field = GeoNoise(lon, lat, 0.004, 14);
        int ramp = field > 0.62 ? MKW_TER_FARM : field > 0.4 ? MKW_TER_GRASS : field > 0.3 ? MKW_TER_TAN : MKW_TER_FARM;
        return (uint8_t)MkwRampIndex(ramp, Shade(7 + lit + 4 * (field - 0.5) + n2));
    }
    if (h > 9000.0 + 600.0 * (n1 - 0.5)) return (uint8_t)MkwRampIndex(MKW_TER_SNOW, Shade(11 + lit + n2));
    if (h > 7000.0 + 800.0 * (n1 - 0.5) || light < -0.9)
        return (uint8_t)MkwRampIndex(MKW_TER_ROCK, Shade(8 + lit + 2 * n2));
    // East of the range's crest lies the dry basin: sage and bare earth.
    if (lon > -120.15 - 0.53 * (lat - 40.0) + 0.1 * (n1 - 0.5)) {
        int ramp = n2 > 0.55 ? MKW_TER_EARTH : MKW_TER_TAN;
        return (uint8_t)MkwRampIndex(ramp, Shade(6 + lit + 2 * n1));
    }
    // Hills: grass low and open, forest higher and in the noise's patches.
    const double forest = n1 + (h - 600.0) / 4000.0;
    if (forest > 0.75) return (uint8_t)MkwRampIndex(MKW_TER_FOREST, Shade(7 + lit + 2 * n2));
    if (h > 3000.0 && n2 > 0.7) return (uint8_t)MkwRampIndex(MKW_TER_EARTH, Shade(7 + lit));
    return (uint8_t)MkwRampIndex(MKW_TER_GRASS, Shade(7 + lit + 2 * n2));
}

int32_t TilesPerDegree(int32_t levelIndex) { return 256 >> (3 + levelIndex); }

}  // namespace

int32_t MkwGeoTileSide(int32_t levelIndex) { return levelIndex == 3 ? 128 : 64; }

std::vector<uint8_t> MkwGeoTilePixels(int32_t tileX, int32_t tileZ, int32_t levelIndex, bool map)
{
    const int32_t side = map ? 64 : MkwGeoTileSide(levelIndex);
    const int32_t posts = 256 / TilesPerDegree(levelIndex);  // posts a tile side spans
    const PostGrid grid(tileX * posts, tileZ * posts, posts);
    std::vector<uint8_t> px((size_t)side * side);
    const double step = (double)posts / side;
    for (int32_t r = 0; r < side; r++) {
        for (int32_t c = 0; c < side; c++) {
            const double gx = tileX * posts + (c + 0.5) * step, gz = tileZ * posts + (r + 0.5) * step;
            const double h = grid.At(grid.height, gx, gz), w = grid.At(grid.water, gx, gz);
            // Slope over one post: feet per post, lit from the north-west (west and north higher
            // faces darker, those facing the light lighter).
            const double dx = grid.At(grid.height, gx + 0.5, gz) - grid.At(grid.height, gx - 0.5, gz);
            const double dz = grid.At(grid.height, gx, gz + 0.5) - grid.At(grid.height, gx, gz - 0.5);
            double light = (dx - dz) / 400.0;
            light = light < -1.0 ? -1.0 : light > 1.0 ? 1.0 : light;
            double lon = gx / 256.0, lat = gz / 256.0 - 90.0;
            if (lon >= 180.0) lon -= 360.0;
            px[(size_t)r * side + c] = GroundColour(lon, lat, h, w, -light, map);
        }
    }
    return px;
}

std::string MkwGeoTileName(int32_t tileX, int32_t tileZ, int32_t levelIndex, bool map)
{
    const int32_t n = TilesPerDegree(levelIndex), half = n / 2 > 0 ? n / 2 : 1;
    char chain[96], name[192];
    RegionFolderChain(chain, sizeof chain, tileX / half, tileZ / half);
    snprintf(name, sizeof name, "scenery\\%s\\%s%d\\GEO%02d_%02d.TGA", chain, map ? "GEOMAP" : "GEOTEX",
             (int)(levelIndex + 1), (int)(tileX % n), (int)(tileZ % n));
    std::string s(name);
    for (char &ch : s)
        if (ch == '\\') ch = '/';
    return s;
}

std::vector<std::pair<int32_t, int32_t>> MkwGeoTiles(int32_t levelIndex)
{
    std::vector<std::pair<int32_t, int32_t>> tiles;
    const int32_t n = TilesPerDegree(levelIndex), half = n / 2;
    if (levelIndex >= 2) {
        for (int32_t z = MKW_TERRAIN_Z0 * half; z < (MKW_TERRAIN_Z1 + 1) * half; z++)
            for (int32_t x = MKW_SEA_X0 * half; x < (MKW_TERRAIN_X1 + 1) * half; x++) tiles.push_back({x, z});
        return tiles;
    }
    // The windows around the two start runways, KSFO_01R and KTVL_18, at their default sides:
    // 3 x 3 blocks at level index 0, 5 x 5 at 1.
    const int32_t reach = levelIndex == 0 ? 1 : 2;
    for (int a : {0, 2}) {
        const MkwLatLon &p = MkwAirfields[a].end1;
        const int32_t bx = (int32_t)std::floor((p.lon + 360.0) * n) / 4, bz = (int32_t)std::floor((p.lat + 90.0) * n) / 4;
        for (int32_t z = (bz - reach) * 4; z < (bz + reach + 1) * 4; z++)
            for (int32_t x = (bx - reach) * 4; x < (bx + reach + 1) * 4; x++) tiles.push_back({x, z});
    }
    return tiles;
}

int MkwWriteGeoTextures(const std::string &root)
{
    int failed = 0;
    for (int32_t li = 0; li <= 3; li++) {
        const MkwPalette &pal = MkwTerrainPalette();
        for (const auto &t : MkwGeoTiles(li)) {
            const int32_t side = MkwGeoTileSide(li);
            std::vector<uint8_t> px = MkwGeoTilePixels(t.first, t.second, li, false);
            failed |= MkwWriteFile(root, MkwGeoTileName(t.first, t.second, li, false),
                                   MkwTgaImage(1, side, side, 8, px.data(), false, pal.data()));
            if (li == 3) {
                std::vector<uint8_t> mp = MkwGeoTilePixels(t.first, t.second, li, true);
                failed |= MkwWriteFile(root, MkwGeoTileName(t.first, t.second, li, true),
                                       MkwTgaImage(1, 64, 64, 8, mp.data(), false, MkwMapPalette().data()));
            }
        }
    }
    return failed ? 1 : 0;
}
MKW_WRITER("geotex", MkwWriteGeoTextures);
