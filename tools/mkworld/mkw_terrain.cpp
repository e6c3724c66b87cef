// Sample-world terrain: a coarse hand-made map of the land from the Pacific to the Nevada
// basins between 37 and 40 degrees north, with deterministic fractal noise on top, written as
// one elevation file per half-degree region. The Pacific and the bay are water at sea level,
// the coast ranges rise to about 3,800 ft, the valley is flat below 300 ft, the Sierra climbs
// to a crest of 8,000 to 10,500 ft around Lake Tahoe (water at 6,225 ft), and east of it lie
// basins at about 3,900 to 4,500 ft between ranges up to 8,000 ft. The field around each
// runway of the airfield table is flat at its elevation and blends into the land around it.
//
// Every height is a function of the post's global position only, so posts that cells and
// regions share are identical, and every run writes the same bytes.
#include "tools/mkworld/mkw_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/mkworld/mkw_runways.h"
#include "tools/mkworld/mkworld.h"
#include "world/regionname.h"

namespace {

// ---- Shapes -------------------------------------------------------------------------------
struct Knot {
    double lat, value;
};

template <size_t N>
double Profile(const Knot (&k)[N], double lat)
{
    if (lat <= k[0].lat) return k[0].value;
    for (size_t i = 1; i < N; i++) {
        if (lat <= k[i].lat) {
            double t = (lat - k[i - 1].lat) / (k[i].lat - k[i - 1].lat);
            return k[i - 1].value + (k[i].value - k[i - 1].value) * t;
        }
    }
    return k[N - 1].value;
}

double Clamp01(double t) { return t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t; }
double Smooth(double e0, double e1, double x)
{
    double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}
double Lerp(double a, double b, double t) { return a + (b - a) * t; }

// Kilometres east and north of the area's south-west corner (123 W, 37 N).
constexpr double kKmPerDegLat = 111.2;
constexpr double kKmPerDegLon = 87.5;  // at about 38 degrees north
double KmX(double lon) { return (lon + 123.0) * kKmPerDegLon; }
double KmZ(double lat) { return (lat - 37.0) * kKmPerDegLat; }

// ---- Noise --------------------------------------------------------------------------------
uint32_t Hash(int32_t x, int32_t z, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ (uint32_t)x * 0x85EBCA6Bu ^ (uint32_t)z * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Value noise on the integer lattice, -1 to 1, with a quintic blend.
double Noise(double u, double v, uint32_t seed)
{
    double fu = std::floor(u), fv = std::floor(v);
    int32_t iu = (int32_t)fu, iv = (int32_t)fv;
    double tu = u - fu, tv = v - fv;
    tu = tu * tu * tu * (tu * (tu * 6.0 - 15.0) + 10.0);
    tv = tv * tv * tv * (tv * (tv * 6.0 - 15.0) + 10.0);
    auto at = [&](int32_t du, int32_t dv) { return Hash(iu + du, iv + dv, seed) / 2147483647.5 - 1.0; };
    return Lerp(Lerp(at(0, 0), at(1, 0), tu), Lerp(at(0, 1), at(1, 1), tu), tv);
}

// Octaves of noise, -1 to 1.
double Fbm(double u, double v, uint32_t seed, int octaves)
{
    double sum = 0.0, amplitude = 1.0, total = 0.0;
    for (int i = 0; i < octaves; i++) {
        sum += amplitude * Noise(u, v, seed + (uint32_t)i);
        total += amplitude;
        amplitude *= 0.5;
        u *= 2.03;
        v *= 2.03;
    }
    return sum / total;
}

// Ridges where the noise crosses zero, 0 (valley) to 1 (ridge line).
double Ridged(double u, double v, uint32_t seed, int octaves)
{
    double sum = 0.0, amplitude = 1.0, total = 0.0;
    for (int i = 0; i < octaves; i++) {
        double r = 1.0 - std::fabs(Noise(u, v, seed + (uint32_t)i));
        sum += amplitude * r * r;
        total += amplitude;
        amplitude *= 0.5;
        u *= 2.07;
        v *= 2.07;
    }
    return sum / total;
}

// ---- The map ------------------------------------------------------------------------------
// West of this longitude lies the Pacific.
const Knot kCoast[] = {
    {37.00, -122.15}, {37.15, -122.32}, {37.30, -122.41}, {37.50, -122.50}, {37.70, -122.51},
    {37.80, -122.52}, {37.88, -122.62}, {37.95, -122.80}, {38.00, -123.02}, {38.10, -122.97},
    {38.25, -123.00}, {38.40, -123.12}, {38.60, -123.35}, {39.00, -123.75}, {40.00, -124.30},
};
// The coast ranges end and the valley begins; the valley ends at the Sierra foothills.
const Knot kValleyWest[] = {
    {37.00, -121.35}, {37.30, -121.40}, {37.60, -121.55}, {37.85, -121.75}, {38.00, -121.85},
    {38.20, -121.98}, {38.40, -122.02}, {38.70, -122.10}, {39.00, -122.25}, {39.50, -122.40},
    {40.00, -122.45},
};
const Knot kValleyEast[] = {
    {37.00, -120.55}, {37.50, -120.75}, {38.00, -121.00}, {38.50, -121.10}, {39.00, -121.25},
    {39.50, -121.45}, {40.00, -121.75},
};
// Highest ground of the coast ranges by latitude.
const Knot kCoastPeak[] = {
    {37.00, 3500}, {37.20, 3750}, {37.50, 3100}, {37.70, 2900}, {37.88, 3800}, {38.00, 2900},
    {38.20, 3000}, {38.50, 3400}, {38.80, 3600}, {39.20, 3800}, {39.60, 3500}, {40.00, 3300},
};
// The Sierra's high ground lies between its west crest and its east crest (the Carson Range
// east of Lake Tahoe); east of it the escarpment falls to the basins.
const Knot kCrestWest[] = {
    {37.00, -118.75}, {37.50, -119.05}, {38.00, -119.35}, {38.50, -119.85}, {38.75, -120.05},
    {38.90, -120.15}, {39.10, -120.22}, {39.30, -120.30}, {39.60, -120.35}, {40.00, -120.55},
};
const Knot kCrestEast[] = {
    {37.00, -118.65}, {37.50, -118.95}, {38.00, -119.25}, {38.50, -119.75}, {38.75, -119.86},
    {38.90, -119.88}, {39.30, -119.88}, {39.40, -119.92}, {39.60, -120.20}, {40.00, -120.45},
};
const Knot kCrestHeight[] = {
    {37.00, 10500}, {37.50, 10500}, {38.00, 10200}, {38.50, 9900}, {39.00, 9700}, {39.50, 8900},
    {40.00, 8300},
};
constexpr double kEscarpmentDeg = 0.16;

// The bay as capsules: segments (lat, lon to lat, lon) with a radius in km.
struct Capsule {
    double lat0, lon0, lat1, lon1, radiusKm;
};
const Capsule kBay[] = {
    {37.45, -122.00, 37.55, -122.12, 2.6},  // south bay
    {37.55, -122.13, 37.66, -122.25, 8.5},
    {37.66, -122.25, 37.80, -122.35, 5.5},  // central bay
    {37.80, -122.40, 37.81, -122.50, 1.4},  // Golden Gate
    {37.81, -122.50, 37.80, -122.57, 2.2},
    {37.80, -122.38, 37.93, -122.44, 3.5},  // north bay
    {37.93, -122.44, 38.05, -122.38, 4.0},  // San Pablo Bay
    {38.05, -122.38, 38.06, -122.27, 5.0},
    {38.06, -122.27, 38.05, -122.16, 0.9},  // Carquinez Strait
    {38.05, -122.16, 38.08, -122.03, 2.0},  // Suisun Bay
    {38.08, -122.03, 38.05, -121.90, 1.8},
    {38.05, -121.90, 38.02, -121.75, 0.8},  // into the delta
};

// Distance in km from a point to a segment, lat and lon in degrees.
double SegmentKm(double lat, double lon, double lat0, double lon0, double lat1, double lon1)
{
    double px = KmX(lon), pz = KmZ(lat);
    double ax = KmX(lon0), az = KmZ(lat0), bx = KmX(lon1), bz = KmZ(lat1);
    double dx = bx - ax, dz = bz - az, len2 = dx * dx + dz * dz;
    double t = len2 > 0.0 ? Clamp01(((px - ax) * dx + (pz - az) * dz) / len2) : 0.0;
    double ex = px - (ax + t * dx), ez = pz - (az + t * dz);
    return std::sqrt(ex * ex + ez * ez);
}

// Km from the bay's shore, negative inside the bay.
double BayKm(double lat, double lon)
{
    double best = 1e9;
    for (const Capsule &c : kBay) best = std::min(best, SegmentKm(lat, lon, c.lat0, c.lon0, c.lat1, c.lon1) - c.radiusKm);
    return best;
}

// The ranges between the Nevada basins: from (lat0, lon0) to (lat1, lon1), half a range's
// width in degrees of longitude, and its highest ground.
struct Range {
    double lat0, lon0, lat1, lon1, halfWidth, peakFt;
};
const Range kRanges[] = {
    {38.70, -119.50, 39.25, -119.52, 0.09, 7800},  // Pine Nut Mountains
    {39.30, -119.58, 39.75, -119.45, 0.09, 7600},  // Virginia Range
    {39.70, -119.45, 40.05, -119.40, 0.08, 6800},  // Pah Rah Range
    {38.15, -119.15, 38.60, -119.35, 0.10, 8000},  // Bodie Hills and Sweetwaters
    {38.35, -118.70, 38.95, -118.80, 0.08, 8000},  // Wassuk Range
    {39.00, -119.05, 39.30, -119.00, 0.07, 6200},  // Desert Mountains
    {39.25, -118.25, 40.05, -118.05, 0.09, 7800},  // Stillwater Range
    {38.95, -118.45, 39.30, -118.40, 0.07, 6800},  // Sand Springs Range
    {38.15, -118.45, 38.40, -118.75, 0.08, 7600},  // Excelsior Mountains
    {36.95, -118.20, 37.95, -118.30, 0.11, 8000},  // White Mountains
    {37.60, -118.55, 38.05, -118.65, 0.08, 7400},  // Benton Range
};

// Lake Tahoe: an ellipse around its centre, in degrees.
constexpr double kTahoeLat = 39.095, kTahoeLon = -120.04, kTahoeHalfLat = 0.165, kTahoeHalfLon = 0.105;

// The basins and ranges east of the Sierra.
double EastHeight(double lat, double lon, double detail)
{
    double basin = 4450.0 - 500.0 * Smooth(-119.7, -118.6, lon) + 120.0 * detail;
    basin = std::clamp(basin, 3900.0, 4500.0);
    double rise = 0.0;
    double rock = Ridged(KmX(lon) / 7.0, KmZ(lat) / 7.0, 31, 4);
    for (const Range &r : kRanges) {
        if (lat < r.lat0 - 0.1 || lat > r.lat1 + 0.1) continue;
        double centre = Lerp(r.lon0, r.lon1, Clamp01((lat - r.lat0) / (r.lat1 - r.lat0))) +
                        0.04 * Fbm(KmZ(lat) / 12.0, r.lon0, 51, 3);
        double width = r.halfWidth * (0.8 + 0.35 * Fbm(KmZ(lat) / 9.0, r.lat0, 53, 2));
        double d = std::fabs(lon - centre) / width + 0.25 * detail;
        if (d >= 1.0) continue;
        double bump = (1.0 - d * d) * (1.0 - d * d);
        double ends = Smooth(r.lat0 - 0.08, r.lat0 + 0.08, lat) * (1.0 - Smooth(r.lat1 - 0.08, r.lat1 + 0.08, lat));
        rise = std::max(rise, (r.peakFt - basin) * bump * ends * (0.7 + 0.3 * rock));
    }
    return basin + rise;
}

// The land before the airfields are flattened; water at its level.
MkwTerrainPost NaturalAt(double lat, double lon)
{
    const double kx = KmX(lon), kz = KmZ(lat);
    const double detail = Fbm(kx / 6.0, kz / 6.0, 11, 4);
    const double coast = Profile(kCoast, lat) + 0.012 * Fbm(kx / 4.0, kz / 4.0, 3, 3);
    const double bay = BayKm(lat, lon) + 0.6 * Fbm(kx / 2.5, kz / 2.5, 7, 2);
    if (lon < coast || bay < 0.0) return {MKW_SEA_FT, MKW_TEX_WATER, 0};

    const double valleyWest = Profile(kValleyWest, lat), valleyEast = Profile(kValleyEast, lat);
    const double crestWest = Profile(kCrestWest, lat), crestEast = Profile(kCrestEast, lat);
    const double crestFt = Profile(kCrestHeight, lat);
    double h;
    if (lon < valleyWest) {
        // Coast ranges: ridges running north-west, low towards the sea, the bay and the valley.
        double t = (lon - coast) / (valleyWest - coast);
        double envelope = Smooth(0.0, 0.18, t) * (1.0 - Smooth(0.8, 1.0, t)) * Smooth(0.3, 8.0, bay);
        double warp = 0.6 * Fbm(kx / 15.0, kz / 15.0, 41, 2);
        double u = (kx * 0.819 + kz * 0.574) / 16.0 + warp, v = (-kx * 0.574 + kz * 0.819) / 9.0 - warp;
        double ridges = Ridged(u, v, 5, 5);
        h = 12.0 + (Profile(kCoastPeak, lat) - 12.0) * envelope * (0.12 + 0.88 * ridges);
    } else if (lon < valleyEast) {
        // The valley: nearly flat, rising a little towards the foothills.
        double t = (lon - valleyWest) / (valleyEast - valleyWest);
        h = 8.0 + 40.0 * (0.5 + 0.5 * detail) + 230.0 * Smooth(0.55, 1.0, t);
    } else {
        // The Sierra: foothills, the west slope cut by canyons, the high ground.
        double rock = 0.80 + 0.20 * Ridged(kx / 9.0, kz / 9.0, 17, 5);
        double sierra;
        if (lon < crestWest) {
            double t = (lon - valleyEast) / (crestWest - valleyEast);
            sierra = (270.0 + (crestFt - 270.0) * std::pow(t, 1.35)) * rock + 250.0 * detail * Smooth(0.0, 0.3, t);
        } else {
            sierra = crestFt * rock;
        }
        h = sierra;
        if (lon > crestEast) {
            double t = Smooth(0.0, 1.0, (lon - crestEast) / kEscarpmentDeg);
            h = Lerp(sierra, EastHeight(lat, lon, detail), t);
        }
        // The Tahoe basin: the lake and the land that rises from its shore to the crests.
        double q = std::sqrt(((lat - kTahoeLat) / kTahoeHalfLat) * ((lat - kTahoeLat) / kTahoeHalfLat) +
                             ((lon - kTahoeLon) / kTahoeHalfLon) * ((lon - kTahoeLon) / kTahoeHalfLon)) +
                   0.05 * Fbm(kx / 3.0, kz / 3.0, 21, 3);
        if (q < 1.0) return {MKW_TAHOE_FT, MKW_TEX_WATER, 0};
        if (q < 1.6) h = std::max(6235.0, Lerp(6240.0 + 900.0 * (q - 1.0), h, Smooth(1.0, 1.6, q)));
    }
    return {(float)std::max(h, 3.0), MKW_TEX_LAND, 0};
}

// Flat within 1.3 km of the runway (and its half width), so that the ground under the approach
// lights and the quads around them is flat too, blended over three more.
constexpr double kFieldFlatKm = 1.3, kFieldBlendKm = 3.0;

}  // namespace

MkwTerrainPost MkwNaturalTerrainAt(double lat, double lon) { return NaturalAt(lat, lon); }

// Each field near the post pulls the land towards its elevation with a weight of 1 on the
// field and 0 beyond its blend; where the blends of several fields meet, each field's pull
// is damped by the others' (so that the result is continuous and still exactly flat on each
// field). Water stays water outside the fields.
MkwTerrainPost MkwTerrainAt(double lat, double lon)
{
    MkwTerrainPost post = NaturalAt(lat, lon);
    constexpr double kReachLat = (kFieldFlatKm + kFieldBlendKm + 0.1) / kKmPerDegLat;
    const double reachLon = kReachLat / std::cos(lat * 3.14159265358979323846 / 180.0);
    double weights[8], heights[8];
    int n = 0;
    for (const MkwField &field : MkwFields()) {
        if (lat < field.lat0 - kReachLat || lat > field.lat1 + kReachLat || lon < field.lon0 - reachLon ||
            lon > field.lon1 + reachLon)
            continue;
        double d = 1e9;
        for (const MkwFieldStrip &r : field.runways)
            d = std::min(d, SegmentKm(lat, lon, r.end1.lat, r.end1.lon, r.end2.lat, r.end2.lon) - r.widthFt * 0.0003048 / 2.0);
        if (d <= kFieldFlatKm) return {(float)field.elevationFt, MKW_TEX_LAND, 0};
        if (d < kFieldFlatKm + kFieldBlendKm && n < 8) {
            weights[n] = 1.0 - Smooth(kFieldFlatKm, kFieldFlatKm + kFieldBlendKm, d);
            heights[n++] = field.elevationFt;
        }
    }
    if (n == 0 || post.texType != MKW_TEX_LAND) return post;
    double natural = 1.0, sum = 0.0, total = 0.0;
    for (int i = 0; i < n; i++) natural *= 1.0 - weights[i];
    for (int i = 0; i < n; i++) {
        double w = weights[i];
        for (int j = 0; j < n; j++)
            if (j != i) w *= 1.0 - weights[j];
        sum += w * heights[i];
        total += w;
    }
    post.heightFt = (float)((natural * post.heightFt + sum) / (natural + total));
    return post;
}

MkwTerrainPost MkwTerrainPostAt(int32_t gx, int32_t gz)
{
    double lon = gx / (double)MKW_TERRAIN_POSTS_PER_DEGREE;
    if (lon >= 180.0) lon -= 360.0;
    double lat = gz / (double)MKW_TERRAIN_POSTS_PER_DEGREE - 90.0;
    MkwTerrainPost post = MkwTerrainAt(lat, lon);
    post.orientation = (uint16_t)(Hash(gx, gz, 99) & 7);
    return post;
}

std::vector<uint8_t> MkwElpFile(int32_t x, int32_t z)
{
    // The region's 129 x 129 posts; neighbouring cells share their edge posts.
    const int32_t side = 8 * 16 + 1;
    std::vector<MkwTerrainPost> posts((size_t)side * side);
    for (int32_t pz = 0; pz < side; pz++)
        for (int32_t px = 0; px < side; px++)
            posts[(size_t)pz * side + px] = MkwTerrainPostAt(x * 128 + px, z * 128 + pz);

    const uint32_t blockBytes = 84 + 17 * 17 * 8;
    std::vector<uint8_t> b;
    b.reserve(260 + 64 * blockBytes);
    for (uint32_t i = 0; i < 64; i++) MkwPut32(b, 260 + i * blockBytes);
    MkwPut32(b, 0);
    for (int32_t row = 0; row < 8; row++) {
        for (int32_t column = 0; column < 8; column++) {
            // Header: the structural words of a full cell; every other byte 0.
            MkwPut32(b, 0);
            MkwPut32(b, 0);
            for (uint32_t word : {16u, 16u, 0x40000u, 0x40000u, 0x4000u, 0x4000u, 17u * 108u}) MkwPut32(b, word);
            b.resize(b.size() + 84 - 36, 0);
            for (int32_t qz = 0; qz < 17; qz++) {
                for (int32_t qx = 0; qx < 17; qx++) {
                    const MkwTerrainPost &p = posts[(size_t)(row * 16 + qz) * side + column * 16 + qx];
                    uint32_t bits;
                    std::memcpy(&bits, &p.heightFt, sizeof bits);
                    MkwPut32(b, bits);
                    MkwPut16(b, p.texType);
                    MkwPut16(b, p.orientation);
                }
            }
        }
    }
    return b;
}

std::string MkwElpName(int32_t x, int32_t z)
{
    char path[REGION_PATH_BYTES];
    MakeRegionPath(path, sizeof path, x, z, 0);
    std::string name = std::string("scenery/") + path + ".ELP";
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::vector<std::pair<int32_t, int32_t>> MkwTerrainRegions(void)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t z = MKW_TERRAIN_Z0; z <= MKW_TERRAIN_Z1; z++)
        for (int32_t x = MKW_SEA_X0; x <= MKW_TERRAIN_X1; x++) out.push_back({x, z});
    return out;
}

int MkwWriteTerrain(const std::string &root)
{
    int failed = 0;
    for (const auto &[x, z] : MkwTerrainRegions()) failed |= MkwWriteFile(root, MkwElpName(x, z), MkwElpFile(x, z));
    return failed ? -1 : 0;
}

MKW_WRITER("terrain", MkwWriteTerrain);
