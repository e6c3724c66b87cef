// Ground ray tests over the sample world's Lake Tahoe basin (2 x 2 regions built in memory
// from the sample's elevation files): lines of sight across the whole window, the short
// probe rays of a low-flying object, and the near-vertical upward rays that miss at once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/worldpos.h"
#include "render/rays.h"
#include "sim/mobj.h"
#include "tests/support/region_fixture.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"

namespace {

constexpr int64_t kZone = 0x5A000000, kRegion = 0x2000000;

void LoadBasin()
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    DefaultTerrainCellInit();
    int32_t slot = 0;
    for (int32_t z = 258; z <= 259; z++) {
        for (int32_t x = 479; x <= 480; x++, slot++) {
            TestPlaceRegion(slot, x, z, MkwElpFile(x, z), REGION_LOADED);
        }
    }
}

// An object at a point of the window (fractions of it east and north), some feet above the
// ground there.
MOBJ ObjectIn(double east, double north, int32_t feetAbove)
{
    MOBJ o;
    std::memset(static_cast<void *>(&o), 0, sizeof o);
    const int64_t e = 479 * kRegion + (int64_t)(east * 2 * kRegion), n = 258 * kRegion + (int64_t)(north * 2 * kRegion);
    o.zoneX = (uint8_t)(e / kZone), o.positionX = (uint32_t)(e % kZone);
    o.zoneZ = (uint8_t)(n / kZone), o.positionZ = (uint32_t)(n % kZone);
    o.gridCellX = (uint16_t)(e / 0x400000), o.gridCellZ = (uint16_t)(n / 0x400000);
    o.altitude = GetGroundHeight((int32_t)o.positionX, (int32_t)o.positionZ, o.zoneX, o.zoneZ, nullptr) +
                 FeetToUnits(feetAbove);
    return o;
}

int64_t EastOf(const MOBJ &o) { return (int64_t)o.zoneX * kZone + o.positionX; }
int64_t NorthOf(const MOBJ &o) { return (int64_t)o.zoneZ * kZone + o.positionZ; }

std::vector<MOBJ> Objects(int32_t feetAbove)
{
    std::vector<MOBJ> v;
    for (int i = 0; i < 16; i++) v.push_back(ObjectIn(0.05 + 0.06 * i, 0.9 - 0.055 * i, feetAbove));
    return v;
}

void BM_LineOfSightAcrossTheWindow(benchmark::State &state)
{
    LoadBasin();
    const std::vector<MOBJ> from = Objects(200), to = Objects(300);
    size_t i = 0;
    for (auto _ : state) {
        const MOBJ &a = from[i % 16], &b = to[15 - i % 16];
        RayDirection[0] = (int32_t)((EastOf(b) - EastOf(a)) >> 8);
        RayDirection[1] = (b.altitude - a.altitude) >> 8;
        RayDirection[2] = (int32_t)((NorthOf(b) - NorthOf(a)) >> 8);
        int32_t d;
        benchmark::DoNotOptimize(ModelSegmentHit(&a, &d));
        i++;
    }
}
BENCHMARK(BM_LineOfSightAcrossTheWindow);

void BM_ProbeRaysOfALowFlyer(benchmark::State &state)
{
    LoadBasin();
    const std::vector<MOBJ> from = Objects(500);
    const int32_t rays[4][3] = {{0x2500, -0x1000, 0x2500}, {-0x2500, -0x1000, 0x2500}, {0x3000, -0x800, -0x1000},
                                {-0x800, -0x3000, -0x2800}};
    size_t i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; k++) RayDirection[k] = rays[i % 4][k];
        int32_t d;
        benchmark::DoNotOptimize(ModelSegmentHit(&from[i % 16], &d));
        i++;
    }
}
BENCHMARK(BM_ProbeRaysOfALowFlyer);

void BM_NearVerticalUpwardRay(benchmark::State &state)
{
    LoadBasin();
    const std::vector<MOBJ> from = Objects(500);
    RayDirection[0] = 0x800, RayDirection[1] = 0x4000, RayDirection[2] = -0x400;
    size_t i = 0;
    for (auto _ : state) {
        int32_t d;
        benchmark::DoNotOptimize(ModelSegmentHit(&from[i++ % 16], &d));
    }
}
BENCHMARK(BM_NearVerticalUpwardRay);

}  // namespace

BENCHMARK_MAIN();
