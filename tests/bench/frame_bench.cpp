// The whole simulator frame in the busiest sample scene: the air-to-air sample (m04-air) flown
// by zr4sim's own start-up, message loop and frame routine in-process, in a fresh copy of the
// game tree, headless at a fixed 66 ms a frame, reached through the menus by the key script
// the end-to-end run flies. Past the second AIM-120's launch (four aircraft, two missiles and
// their smoke in the air, the cockpit and HUD up) the frame routine is timed over the next
// frames on the thread's CPU clock: frames a second on one core, the median and the slowest
// frame, and each pass's share from the frame's pass clock. Each driver runs in a child
// process of its own, since a process starts the simulator once: Direct3D as the start sets
// it, and Glide requested before the first frame's mode check opens a driver (the settings
// file cannot choose it). The software driver alone is not offered: the first mode check
// opens Direct3D in its place, which the label would show (", ran Direct3D").
//
// The targets: 150 frames a second or more (the Direct3D path), no frame over twice the
// median.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/shell.h"
#include "core/framepass.h"
#include "core/framestate.h"
#include "gfx/drvswitch.h"
#include "core/simconfig.h"
#include "platform/plcore.h"
#include "shim/win32/win32_module.h"
#include "shim/win32/win32_testctl.h"
#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

enum : int { KS_T = 0x14, TIMED_FRAMES = 300 };

// What a child sends back: the timed frames' CPU times and the passes' sums.
struct Report {
    int32_t frames;        // timed frames
    int32_t flightFrames;  // of them, frames in flight
    int32_t driverUsed;    // the driver open in the last timed frame
    double passMs[FRAME_PASSES];
    double frameMs[TIMED_FRAMES];
};

Report s_report;
int s_frame, s_from, s_to, s_driver;

uint64_t CpuNs(void)
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

// The frame routine, timed inside the window.
int BenchFrame(void)
{
    s_frame++;
    // The start asked for the Direct3D driver; the first frame's mode check opens the one
    // requested.
    if (s_frame == 1 && s_driver != DRIVER_D3D) {
        g_driverSwitch.currentDriver = g_driverSwitch.requestedDriver = (uint8_t)s_driver;
        g_simConfig.simUseGlide = s_driver == DRIVER_GLIDE;
    }
    const bool timed = s_frame > s_from && s_frame <= s_to && s_report.frames < TIMED_FRAMES;
    FramePassClock &c = g_framePassClock;
    c.now = timed ? CpuNs : nullptr;
    const uint64_t a = CpuNs();
    c.last = a;
    const int r = SimRunFrame();
    const uint64_t b = CpuNs();
    if (timed) {
        s_report.frameMs[s_report.frames++] = (double)(b - a) / 1e6;
        s_report.flightFrames += FlightActive != 0;
        s_report.driverUsed = g_driverSwitch.currentDriver;
    }
    return r;
}

// The key script of the end-to-end air-to-air run, to its second launch; `from` is the frame
// after it.
std::string Script(int *from)
{
    KeyScript keys;
    keys.Mission(4)
        .Wait(30).Key(KS_ENTER)   // flying: the AIM-9 selected
        .Wait(10).Key(KS_ENTER)   // the AIM-120
        .Wait(10).Key(KS_T)       // the wingman
        .Wait(4).Key(KS_T)        // BANDIT 1
        .Wait(600).Key(KS_SPACE)  // the first AIM-120
        .Wait(20).Key(KS_T)       // BANDIT 2
        .Wait(40).Key(KS_SPACE);  // the second
    *from = keys.Frame();
    return keys.Text();
}

// The child: the simulator in a copy of the tree, its report written to `fd`.
[[noreturn]] void RunChild(const std::string &dir, int driver, int fd)
{
    TestCopyGameTree(dir);
    int from = 0;
    TestWriteFile(dir + "/keys.txt", Script(&from));
    // The default log setting: the log is off after start-up, as a person flies.
    TestWriteFile(dir + "/ZR4.INI", "[Sim Cheats]\r\nsimNoCrashes=1\r\nsimInvulnerable=1\r\n");
    const std::string mission = std::string(ZR4_GAME_DIR) + "/samples/missions/m04-air/";
    fs::copy_file(mission + "ZR4X10.DAT", dir + "/simdata/ZR4X10.DAT", fs::copy_options::overwrite_existing);
    fs::copy_file(mission + "ZR4X10.TXT", dir + "/simdata/ZR4X10.TXT", fs::copy_options::overwrite_existing);
    setenv("ZR4_HEADLESS", "1", 1);
    setenv("ZR4_FRAME_MS", "66", 1);
    setenv("ZR4_INPUT", (dir + "/keys.txt").c_str(), 1);
    setenv("ZR4_FRAMES", std::to_string(from + TIMED_FRAMES + 2).c_str(), 1);
    Win32TestControlsReload();
    if (chdir(dir.c_str()) != 0) _exit(2);
    Win32ModuleFolderSet(dir.c_str());
    s_from = from;
    s_to = from + TIMED_FRAMES;
    s_driver = driver;
    std::string program = dir + "/zr4sim";
    char *argv[] = {program.data(), nullptr};
    PlSetArgs(1, argv);
    g_shellSteps.runFrame = BenchFrame;
    char empty[1] = "";
    WinMain(nullptr, nullptr, empty, SW_SHOWDEFAULT);
    for (int p = 0; p < FRAME_PASSES; p++) s_report.passMs[p] = (double)g_framePassClock.ns[p] / 1e6;
    const ssize_t n = write(fd, &s_report, sizeof s_report);
    _exit(n == (ssize_t)sizeof s_report ? 0 : 3);
}

bool RunDriver(int driver, Report *out)
{
    const std::string dir = TestTempDir("frame_bench");
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        RunChild(dir, driver, fds[1]);
    }
    close(fds[1]);
    size_t got = 0;
    char *bytes = reinterpret_cast<char *>(out);
    for (ssize_t n; got < sizeof *out && (n = read(fds[0], bytes + got, sizeof *out - got)) > 0;) got += (size_t)n;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    fs::remove_all(dir);
    return got == sizeof *out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_BusiestSceneFrame(benchmark::State &state)
{
    const int driver = (int)state.range(0);
    Report r{};
    for (auto _ : state) {
        if (!RunDriver(driver, &r) || r.frames == 0) {
            state.SkipWithError("the simulator's run did not finish");
            return;
        }
        double cpu = 0;
        for (int32_t f = 0; f < r.frames; f++) cpu += r.frameMs[f];
        state.SetIterationTime(cpu / 1000.0);  // the timed frames' CPU time
    }
    if (r.flightFrames != r.frames) {
        state.SkipWithError("not every timed frame was a flight frame");
        return;
    }
    std::vector<double> ms(r.frameMs, r.frameMs + r.frames);
    std::sort(ms.begin(), ms.end());
    double total = 0;
    for (double v : ms) total += v;
    const double median = ms[ms.size() / 2];
    state.counters["frames"] = r.frames;
    state.counters["fps_cpu"] = total > 0 ? 1000.0 * r.frames / total : 0;
    state.counters["mean_ms"] = total / r.frames;
    state.counters["median_ms"] = median;
    state.counters["slowest_ms"] = ms.back();
    state.counters["slowest_over_median"] = median > 0 ? ms.back() / median : 0;
    state.counters["over_twice_median"] =
        (double)std::count_if(ms.begin(), ms.end(), [&](double v) { return v > 2 * median; });
    static const char *const kPass[FRAME_PASSES] = {"other", "sim", "world", "scene", "2d", "present"};
    double passes = 0;
    for (double v : r.passMs) passes += v;
    for (int p = 0; p < FRAME_PASSES; p++)
        state.counters[std::string("share_") + kPass[p]] = passes > 0 ? r.passMs[p] / passes : 0;
    auto name = [](int k) { return k == DRIVER_D3D ? "Direct3D" : k == DRIVER_GLIDE ? "Glide" : "software"; };
    state.SetLabel(std::string(name(driver)) + (r.driverUsed == driver ? "" : std::string(", ran ") + name(r.driverUsed)));
}
BENCHMARK(BM_BusiestSceneFrame)
    ->Arg(DRIVER_D3D)
    ->Arg(DRIVER_GLIDE)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
