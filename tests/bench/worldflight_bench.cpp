// The world's per-frame work along the streamed flight from KSFO_01R to KTVL_18 at Mach 1
// (the loader thread on, regions and geo tiles streaming in), each frame timed on its own:
// the counters give the median and the slowest frame and their ratio (the target is no frame
// over twice the median). And the sample world's builder writing the whole tree into an empty
// folder on one core (the target is under 60 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/debuglog.h"
#include "tests/support/worldflight.h"
#include "tools/mkworld/mkworld.h"

namespace {

namespace fs = std::filesystem;

void BM_StreamedFlightFrames(benchmark::State &state)
{
    const fs::path dir = fs::temp_directory_path() / "zr4_worldflight_bench";
    fs::create_directories(dir);
    const std::string log = dir.string() + "/";
    DebugLogStart(log.c_str());
    AppPathSet(ZR4_GAME_DIR "/");
    ImageBuffersAlloc();
    std::vector<double> ms;
    for (auto _ : state) {
        worldflight::Leg leg{};
        if (worldflight::Start("KSFO_01R", "KTVL_18", &leg) != 0) {
            state.SkipWithError("the flight's world did not start");
            break;
        }
        int32_t requests = 0;
        for (int32_t f = 0; f <= leg.frames; f++) {
            const auto a = std::chrono::steady_clock::now();
            worldflight::Frame(&leg, f, &requests);
            const auto b = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(b - a).count());
            std::this_thread::sleep_until(a + std::chrono::milliseconds(1));
        }
        worldflight::Stop();
    }
    if (!ms.empty()) {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2], slowest = sorted.back();
        state.counters["frames"] = (double)ms.size();
        state.counters["median_ms"] = median;
        state.counters["p99_ms"] = sorted[sorted.size() * 99 / 100];
        state.counters["slowest_ms"] = slowest;
        state.counters["slowest_over_median"] = median > 0 ? slowest / median : 0;
        state.counters["over_twice_median"] =
            (double)std::count_if(ms.begin(), ms.end(), [&](double v) { return v > 2 * median; });
    }
    AppPathSet("");
    SimLogSetOutputs(0);
    fs::remove_all(dir);
}
BENCHMARK(BM_StreamedFlightFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildTheWorld(benchmark::State &state)
{
    const fs::path dir = fs::temp_directory_path() / "zr4_mkworld_bench";
    for (auto _ : state) {
        fs::remove_all(dir);
        if (MkwRunAll(dir.string()) != 0) state.SkipWithError("a writer failed");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_BuildTheWorld)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
