// The particle pass with full pools: 20 emitters of 200 puffs each around the eye, moved, aged
// and drawn every frame (the drawers and the driver do nothing), once with every puff near the
// eye (the depth-sorted list of 999 items each frame, the rest drawn at once) and once with all
// of them far (drawn at once, unsorted). No terrain is loaded, so no ground test finds a plane.
#include <benchmark/benchmark.h>

#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/drvvect.h"
#include "render/effects.h"
#include "render/particledesc.h"
#include "render/particles.h"
#include "render/particleupdate.h"

namespace {

void NoBillboard(uint8_t, uint8_t, const double *, int32_t, int32_t, int32_t, float, const float *, float) {}
void NoPuff(uint8_t, uint8_t, const double *, int32_t, int32_t, int32_t, float, const float *, float, float) {}
void NoBeam(const float *, const float *, float, float) {}

void Pass(benchmark::State &state)
{
    const bool near = state.range(0) != 0;
    g_driverVect = g_driverNoopSet;
    g_particleDrawCalls = {NoBillboard, NoPuff, NoBeam};
    SimClock.elapsedMs = 100000;
    SimClock.frameFactor = 0.5;
    g_viewCore.ewScaleF = g_viewCore.ewScaleInverseF = 1.0f;
    g_viewCore.eyeEwZone = g_viewCore.eyeNsZone = 5;
    g_viewCore.eyeEwOffset = g_viewCore.eyeNsOffset = 0x20000000;
    g_viewCore.eyeAltitude = near ? 100000 : 100000 - 4000000;
    ParticlesInit();
    ParticleTypeDesc d{};
    d.type = 99;
    d.flags = PDESC_NO_GROUND;
    d.maxParticles = 200;
    d.rate = 1.0f;
    d.minPerUpdate = 200;
    d.maxPerUpdate = 200;
    d.life = 1000000;
    d.startSize = d.midSize = d.endSize = 50000.0f;
    d.opacity = 1.0f;
    d.spawnRadius = 200000.0;
    d.speed = d.targetSpeed = 10.0;
    d.windFactor = 0.5;
    d.phase[0] = {2, 19, 19, 11, 2, 0, 0};
    d.phase[1] = d.phase[0];
    for (int i = 0; i < 20; i++) {
        ParticlePos at{{(double)0x20000000 + i * 20000.0, 100000.0, (double)0x20000000 + 300000.0}, 5, 5};
        ParticleEmitterCreate(&at, nullptr, nullptr, nullptr, nullptr, nullptr, &d, 1.0f);
    }
    SimClock.elapsedMs += 16;
    ParticlesUpdate();  // the first spawn fills the pool
    for (auto _ : state) {
        SimClock.elapsedMs += 16;
        ParticlesUpdate();
        benchmark::DoNotOptimize(g_particleDrawList.count);
    }
    ParticlesFreeAll();
    ParticlesFree();
    g_particleDrawCalls = ParticleDrawCallsDefault;
}
BENCHMARK(Pass)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
