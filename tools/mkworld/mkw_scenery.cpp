// Sample-world scenery objects. Beside each runway of the airfield table, on the flat field
// on its left seen from the first end: a row of four hangars facing the runway, a control tower, a
// terminal and three fuel tanks, all models of the region's model list. In the town of each
// airfield's region: box buildings on a street grid, taller towards the centre, wherever the
// ground under them is dry and level. Every object stands on the ground (height above ground
// 0) in cell-local coordinates with its states 0. Beside the first airfield's runway also a
// row of tall box buildings; beside the longest runway of every other field a row of hangars.
#include "tools/mkworld/mkw_scenery.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cockpit/editor.h"
#include "tools/mkworld/mkw_airfields.h"
#include "tools/mkworld/mkw_models.h"
#include "tools/mkworld/mkw_runways.h"
#include "tools/mkworld/mkw_terrain.h"
#include "tools/mkworld/mkworld.h"

namespace {

constexpr double kFtPerDegree = 364000.0;
constexpr double kPi = 3.14159265358979323846;
// Model units of the box buildings (scale 4: 16 world units each) to the foot.
constexpr double kBoxUnitsPerFt = 47042.0 / 256.0 / 16.0;

// The airfield buildings' type codes (models of the regions' lists).
enum : uint32_t {
    kHangar = 0x220016,
    kTower = 0x21001D,
    kTerminal = 0x208003,
    kFuelTank = 0x248028,
};

struct Town {
    const char *name;
    MkwLatLon centre;
    double tallFt;  // the extra height of the buildings at the centre
};
const Town kTowns[] = {
    {"San Francisco", {37.7830, -122.4800}, 60},
    {"Sacramento", {38.5780, -121.4930}, 120},
    {"South Lake Tahoe", {38.8950, -119.9815}, 25},
    {"Fallon", {39.4735, -118.7774}, 30},
};

uint32_t Hash(int32_t a, int32_t b, int32_t c)
{
    uint32_t h = (uint32_t)a * 0x9E3779B1u ^ (uint32_t)b * 0x85EBCA77u ^ (uint32_t)c * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// A point `east` and `north` feet from a position.
MkwLatLon Offset(MkwLatLon p, double east, double north)
{
    return {p.lat + north / kFtPerDegree, p.lon + east / (kFtPerDegree * std::cos(p.lat * kPi / 180.0))};
}

// True when every post of the quads under a square of `halfFt` about the point is land and
// their heights differ by at most `spreadFt`.
bool DryAndLevel(MkwLatLon p, double halfFt, double spreadFt)
{
    MkwLatLon lo = Offset(p, -halfFt, -halfFt), hi = Offset(p, halfFt, halfFt);
    auto gx = [](double lon) { return (lon < 0 ? lon + 360.0 : lon) * (double)MKW_TERRAIN_POSTS_PER_DEGREE; };
    auto gz = [](double lat) { return (lat + 90.0) * (double)MKW_TERRAIN_POSTS_PER_DEGREE; };
    float low = 1e9f, high = -1e9f;
    for (int32_t z = (int32_t)std::floor(gz(lo.lat)); z <= (int32_t)std::ceil(gz(hi.lat)); z++)
        for (int32_t x = (int32_t)std::floor(gx(lo.lon)); x <= (int32_t)std::ceil(gx(hi.lon)); x++) {
            MkwTerrainPost post = MkwTerrainPostAt(x, z);
            if (post.texType != MKW_TEX_LAND) return false;
            low = std::min(low, post.heightFt);
            high = std::max(high, post.heightFt);
        }
    return high - low <= spreadFt;
}

int32_t RegionOf(const SceneryObject &o, int32_t *z)
{
    *z = o.cellRow / 8;
    return o.cellColumn / 8;
}

void AirfieldItems(const MkwAirfield &a, std::vector<MkwSceneryItem> &items)
{
    const MkwLatLon mid = {(a.end1.lat + a.end2.lat) / 2, (a.end1.lon + a.end2.lon) / 2};
    const double cosLat = std::cos(mid.lat * kPi / 180.0);
    double ue = (a.end2.lon - a.end1.lon) * cosLat * kFtPerDegree, un = (a.end2.lat - a.end1.lat) * kFtPerDegree;
    const double length = std::hypot(ue, un);
    ue /= length, un /= length;
    // The left of the runway seen from end 1: west or north of the sample runways.
    const double le = -un, ln = ue;
    const double facing = std::atan2(-le, -ln) * 180.0 / kPi;  // towards the runway
    auto at = [&](double along, double left) { return Offset(mid, ue * along + le * left, un * along + ln * left); };
    auto add = [&](uint32_t code, double along, double left) {
        MkwLatLon p = at(along, left);
        items.push_back({MkwSceneryObjectAt(code, p.lat, p.lon, facing), SCENERY_OBJECT_BYTES});
    };
    for (int k = 0; k < 4; k++) add(kHangar, -0.3 * length + k * 260.0, 1000.0);
    add(kTower, 0.05 * length, 800.0);
    add(kTerminal, 0.2 * length, 1150.0);
    for (int k = 0; k < 3; k++) add(kFuelTank, 0.35 * length + k * 140.0, 1250.0);
    // Beside the first airfield's runway, the start runway of the sample missions, a row of
    // tall office blocks behind the hangars, whose shadows fall on the field.
    if (&a != &MkwAirfields[0]) return;
    for (int k = 0; k < 5; k++) {
        const MkwLatLon p = at(-0.25 * length + k * 320.0, 1700.0 + 120.0 * (k % 2));
        if (!DryAndLevel(p, 90.0, 30.0)) continue;
        items.push_back({MkwBoxBuildingAt(p.lat, p.lon, facing, (int16_t)(1 + 2 * k), 110.0 + 25.0 * k, 90.0, 70.0),
                         SCENERY_BOX_OBJECT_BYTES});
    }
}

// Distance in feet from a point to a runway's centre line.
double RunwayDistanceFt(MkwLatLon p, const MkwFieldStrip &r)
{
    const double cosLat = std::cos(p.lat * kPi / 180.0);
    const double ax = (r.end1.lon - p.lon) * cosLat * kFtPerDegree, az = (r.end1.lat - p.lat) * kFtPerDegree;
    const double bx = (r.end2.lon - p.lon) * cosLat * kFtPerDegree, bz = (r.end2.lat - p.lat) * kFtPerDegree;
    const double dx = bx - ax, dz = bz - az;
    const double t = std::clamp(-(ax * dx + az * dz) / (dx * dx + dz * dz), 0.0, 1.0);
    return std::hypot(ax + t * dx, az + t * dz);
}

// Beside the longest runway of each other field inside the area, a row of three hangars facing
// it, on whichever side of it the field's other runways leave free.
void FieldItems(const MkwField &field, std::vector<MkwSceneryItem> &items)
{
    const MkwFieldStrip *longest = nullptr;
    double length = 0;
    for (const MkwFieldStrip &r : field.runways) {
        const double cosLat = std::cos(r.end1.lat * kPi / 180.0);
        const double l = std::hypot((r.end2.lon - r.end1.lon) * cosLat * kFtPerDegree, (r.end2.lat - r.end1.lat) * kFtPerDegree);
        if (l > length) longest = &r, length = l;
    }
    if (!longest) return;
    const MkwFieldStrip &a = *longest;
    const MkwLatLon mid = {(a.end1.lat + a.end2.lat) / 2, (a.end1.lon + a.end2.lon) / 2};
    const double cosLat = std::cos(mid.lat * kPi / 180.0);
    const double ue = (a.end2.lon - a.end1.lon) * cosLat * kFtPerDegree / length, un = (a.end2.lat - a.end1.lat) * kFtPerDegree / length;
    for (double side : {1.0, -1.0}) {
        const double le = -un * side, ln = ue * side;
        const double facing = std::atan2(-le, -ln) * 180.0 / kPi;
        std::vector<MkwSceneryItem> row;
        for (int k = 0; k < 3; k++) {
            const double along = -0.15 * length + k * 260.0;
            const MkwLatLon p = Offset(mid, ue * along + le * 900.0, un * along + ln * 900.0);
            bool clear = DryAndLevel(p, 90.0, 1.0);
            for (const MkwFieldStrip &r : field.runways) clear = clear && RunwayDistanceFt(p, r) > r.widthFt / 2 + 300.0;
            if (!clear) break;
            row.push_back({MkwSceneryObjectAt(kHangar, p.lat, p.lon, facing), SCENERY_OBJECT_BYTES});
        }
        if (row.size() < 3) continue;
        items.insert(items.end(), row.begin(), row.end());
        return;
    }
}

// The fields other than the menu's four whose runways all lie inside the area.
bool OtherFieldInside(const MkwField &f)
{
    for (const MkwAirfield &a : MkwAirfields)
        if (f.code == std::string(a.runway).substr(0, 4)) return false;
    return f.lat0 > 37.0 && f.lat1 < 40.0 && f.lon0 > -123.0 && f.lon1 < -118.0;
}

void TownItems(int32_t t, std::vector<MkwSceneryItem> &items)
{
    const Town &town = kTowns[t];
    constexpr int kBlocks = 9;
    constexpr double kBlockFt = 450.0;
    for (int j = 0; j < kBlocks; j++) {
        for (int i = 0; i < kBlocks; i++) {
            uint32_t h = Hash(t, i, j);
            if (h % 4 == 0) continue;  // an open lot
            const double east = (i - kBlocks / 2) * kBlockFt, north = (j - kBlocks / 2) * kBlockFt;
            const double width = 60.0 + (h >> 4) % 100, depth = 60.0 + (h >> 11) % 80;
            if (!DryAndLevel(Offset(town.centre, east, north), std::max(width, depth), 30.0)) continue;
            const double centre = 1.0 - std::min(1.0, std::hypot(east, north) / (kBlocks / 2 * kBlockFt));
            const double height = 25.0 + (h >> 18) % 50 + town.tallFt * centre * centre;
            MkwLatLon p = Offset(town.centre, east, north);
            items.push_back({MkwBoxBuildingAt(p.lat, p.lon, (h >> 24) % 2 ? 0.0 : 90.0, (int16_t)(h % 11), height,
                                              width, depth),
                             SCENERY_BOX_OBJECT_BYTES});
        }
    }
}

}  // namespace

SceneryObject MkwSceneryObjectAt(uint32_t typeCode, double lat, double lon, double headingDeg)
{
    SceneryObject o;
    std::memset(static_cast<void *>(&o), 0, sizeof o);
    o.typeCode = typeCode;
    const double column = (lon < 0 ? lon + 360.0 : lon) * 16.0, row = (lat + 90.0) * 16.0;
    o.cellColumn = (int16_t)std::floor(column);
    o.cellRow = (int16_t)std::floor(row);
    o.x = std::min((int32_t)((column - o.cellColumn) * (double)SCENERY_CELL_UNITS), SCENERY_CELL_UNITS - 1);
    o.z = std::min((int32_t)((row - o.cellRow) * (double)SCENERY_CELL_UNITS), SCENERY_CELL_UNITS - 1);
    int32_t heading = (int32_t)std::lround(headingDeg / 360.0 * 28800.0) % 28800;
    o.heading = heading < 0 ? heading + 28800 : heading;
    return o;
}

SceneryObject MkwBoxBuildingAt(double lat, double lon, double headingDeg, int16_t style, double heightFt,
                               double widthFt, double depthFt)
{
    SceneryObject o = MkwSceneryObjectAt(SCENERY_BOX_TYPE, lat, lon, headingDeg);
    o.flags = SCENERY_TYPED;
    o.objectWord = style;
    o.transform[0] = (int16_t)std::lround(heightFt * kBoxUnitsPerFt);
    o.transform[1] = (int16_t)std::lround(widthFt * kBoxUnitsPerFt);
    o.transform[2] = (int16_t)std::lround(depthFt * kBoxUnitsPerFt);
    EditObjectReset(&o);
    return o;
}

std::vector<uint8_t> MkwObjectListImage(int32_t x, int32_t z, const std::vector<MkwSceneryItem> &items)
{
    std::vector<uint8_t> b(SCENERY_LIST_TABLE_BYTES, 0);
    for (int32_t cell = 0; cell < 64; cell++) {
        const uint32_t start = (uint32_t)b.size();
        for (int i = 0; i < 4; i++) b[4 * cell + i] = (uint8_t)(start >> (8 * i));
        for (const MkwSceneryItem &item : items) {
            const SceneryObject &o = item.object;
            if (o.cellColumn != x * 8 + cell % 8 || o.cellRow != z * 8 + cell / 8) continue;
            SceneryObject copy = o;
            copy.size = (uint16_t)item.bytes;
            MkwPutBytes(b, &copy, sizeof copy);
            b.resize(b.size() + (size_t)(item.bytes - SCENERY_OBJECT_BYTES), 0);
            // A box building's header vertex count: the four corners, no shadow yet.
            if (item.bytes >= SCENERY_BOX_OBJECT_BYTES) b[b.size() - (size_t)item.bytes + 128] = 4;
        }
        MkwPut16(b, SCENERY_LIST_END);
        MkwPut16(b, 0);
    }
    return b;
}

std::vector<MkwSceneryItem> MkwRegionSceneryItems(int32_t x, int32_t z)
{
    std::vector<MkwSceneryItem> all, mine;
    for (const MkwAirfield &a : MkwAirfields) AirfieldItems(a, all);
    for (const MkwField &f : MkwFields())
        if (OtherFieldInside(f)) FieldItems(f, all);
    for (int32_t t = 0; t < (int32_t)(sizeof kTowns / sizeof kTowns[0]); t++) TownItems(t, all);
    for (const MkwSceneryItem &item : all) {
        int32_t rz, rx = RegionOf(item.object, &rz);
        if (rx == x && rz == z) mine.push_back(item);
    }
    return mine;
}

std::string MkwOrfName(int32_t x, int32_t z)
{
    std::string name = MkwElpName(x, z);
    return name.substr(0, name.size() - 3) + "ORF";
}

std::vector<uint8_t> MkwSceneryObjectFile(uint32_t version, const std::vector<SceneryObject> &objects)
{
    std::vector<uint8_t> b;
    MkwPut32(b, version);
    MkwPut32(b, (uint32_t)objects.size());
    for (const SceneryObject &o : objects) {
        const uint32_t words[26] = {
            1, o.typeCode, (uint32_t)(int32_t)o.objectWord, o.flags & ~(uint32_t)SCENERY_NEVER_STORED,
            0, 0, 0, 0, 0, 0, 0, 0,
            (uint32_t)o.z ^ SCENERY_COORD_MASK, (uint32_t)o.x ^ SCENERY_COORD_MASK,
            (uint32_t)o.heightAboveGround, (uint32_t)o.heading, (uint32_t)o.keyZ, (uint32_t)o.keyX,
            (uint32_t)o.keyHeight, (uint32_t)(int32_t)o.transform[0], (uint32_t)(int32_t)o.transform[1],
            (uint32_t)(int32_t)o.transform[2], (uint32_t)(int32_t)o.cellColumn, (uint32_t)(int32_t)o.cellRow,
            (uint32_t)(int32_t)(int8_t)o.state[0], (uint32_t)(int32_t)(int8_t)o.state[1],
        };
        for (uint32_t w : words) MkwPut32(b, w);
    }
    b.resize(b.size() + SCENERY_STORED_BYTES, 0);
    return b;
}

int MkwWriteScenery(const std::string &root)
{
    int failed = 0;
    for (const auto &[x, z] : MkwAirfieldRegions())
        failed |= MkwWriteFile(root, MkwOrfName(x, z), MkwObjectListImage(x, z, MkwRegionSceneryItems(x, z)));
    return failed ? -1 : 0;
}

MKW_WRITER("scenery", MkwWriteScenery);
