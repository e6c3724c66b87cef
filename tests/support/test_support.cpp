// Test helpers: temporary folders, headless runs of the simulator in a copied game tree, and
// log lines checked in order.
#include "tests/support/test_support.h"

#include "tools/mkworld/mkw_cfg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Prepares private copies of the game tree, runs programs in them as child processes and gathers
// their exit status, log and output. A run goes from TestTempDir through TreeCopy and StartInTree
// to WaitRuns, which polls the children, sends requested signals, enforces the time limit and
// fills each SimRun through CollectRun. Single runs do all this in one call, while groups are
// started by TestStartSims and must then be passed to TestWaitSims. The folders are remembered in
// a shared, locked list and removed when the process that made them exits.
const char *kTestIniDebugOn = "[Sim Modes]\r\nsimDebugOutput=1\r\n";

// Every folder a test program made goes when it exits (each holds a copy of the game tree,
// and CTest runs every test in a process of its own), unless ZR4_KEEP_TESTTMP is set to look
// at them afterwards.
static std::mutex s_tempDirsLock;
static std::vector<std::string> s_tempDirs;
static pid_t s_tempDirsOwner;

static void TestTempDirsRemove(void)
{
    if (getpid() != s_tempDirsOwner)
        return;  // a forked child that exits leaves its parent's folders alone
    // Unset, empty or starting with '0' means remove; a value such as "1" keeps the folders.
    const char *keep = getenv("ZR4_KEEP_TESTTMP");
    if (keep && *keep && *keep != '0')
        return;
    std::lock_guard<std::mutex> lock(s_tempDirsLock);
    // The error code form keeps a folder that cannot be deleted from throwing inside an exit
    // handler, and the loop goes on to the next one.
    std::error_code ec;
    for (const std::string &dir : s_tempDirs)
        fs::remove_all(dir, ec);
    s_tempDirs.clear();
}

std::string TestTempDir(const std::string &tag)
{
    static std::atomic<int> counter{0};
    static std::once_flag registered;
    // Records the owner and registers the clean-up once, however many threads ask for folders.
    // Exit handlers run in reverse order, so one registered after s_tempDirs was constructed runs
    // before that list is destroyed.
    std::call_once(registered, [] {
        s_tempDirsOwner = getpid();
        atexit(TestTempDirsRemove);
    });
    fs::path base = fs::path(ZR4_BINARY_DIR) / "testtmp";
    fs::create_directories(base);
    char name[256];
    snprintf(name, sizeof name, "%s-%d-%d", tag.c_str(), (int)getpid(), counter.fetch_add(1));
    fs::path p = base / name;
    // Process ids are reused, so a kept folder of an earlier process may have this very name; the
    // test must start with an empty one.
    fs::remove_all(p);
    fs::create_directories(p);
    std::lock_guard<std::mutex> lock(s_tempDirsLock);
    s_tempDirs.push_back(p.string());
    return p.string();
}

void TestCopyGameTree(const std::string &dir)
{
    fs::copy(ZR4_GAME_DIR, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    static const char *const kRunWritten[] = {"debug.txt", "PlDebug.txt", "ZR4.INI", "ZR4.RES",
                                              "simdata/ZR4.RES", "ZR3NET.RES", "BDGTEX.TXT", "stdout.txt"};
    // The source tree may have been run in, so files that a run writes are taken out of the copy.
    // A stale debug.txt could otherwise satisfy a wait for a log line. Errors are ignored, as most
    // of these may not exist.
    std::error_code ec;
    for (const char *name : kRunWritten)
        fs::remove(fs::path(dir) / name, ec);
    // The sample's settings record, whatever a person made of the built one.
    fs::remove(fs::path(dir) / "ZR4.CFG", ec);
    MkwWriteCfg(dir + "/");
}

// The result points into `tga`, so it lasts only as long as that string is unchanged. Expects
// uncompressed data right behind the 18-byte header, with no id field or colour map; the three
// bytes are blue, green, red.
const uint8_t *TestTgaPixel(const std::string &tga, int x, int y)
{
    if (tga.size() < 18)
        return nullptr;
    const uint8_t *b = (const uint8_t *)tga.data();
    int w = b[12] | b[13] << 8, h = b[14] | b[15] << 8;
    if (b[16] != 24 || x < 0 || y < 0 || x >= w || y >= h || tga.size() < 18 + (size_t)w * h * 3)
        return nullptr;
    // Without the top-down bit the rows are stored from the bottom up: in a 200-row image y = 0 is
    // then stored row 199.
    int row = (b[17] & 0x20) ? y : h - 1 - y;
    return b + 18 + ((size_t)row * w + x) * 3;
}

// A file that cannot be opened reads as empty, so the waiting loops can search a log before the
// program has created it.
std::string TestReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool TestWriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

bool TestFileExists(const std::string &path) { return fs::exists(path); }

// A fresh copy of the game tree with "ZR4.INI" and the extras' files written into it and its
// removed files taken out.
static SimRun TreeCopy(const std::string &tag, const std::string &ini, const SimRunExtras &extras)
{
    SimRun run;
    run.dir = TestTempDir(tag);
    TestCopyGameTree(run.dir);
    // With an empty `ini` the tree has no ZR4.INI, since the copy removed it. Extras are written
    // afterwards and replace files of the same name, and removals come last, so they win over
    // both.
    if (!ini.empty())
        TestWriteFile(run.dir + "/ZR4.INI", ini);
    for (const auto &f : extras.files)
        TestWriteFile(run.dir + "/" + f.first, f.second);
    for (const auto &name : extras.removed)
        fs::remove(run.dir + "/" + name);
    return run;
}

// A sanitized program runs several times slower than the plain one: its runs get longer to end
// before they count as hung.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
static const int kRunTimeoutScale = 4;
#else
static const int kRunTimeoutScale = 1;
#endif

// Runs `program` (a file of the run's folder) there headless with the arguments and the extra
// environment, waits for it (sending the extras' signal on cue) and collects its log and
// output.
// Starts the program in the run's tree; its process id, or -1.
static pid_t StartInTree(SimRun &run, const std::string &program, const std::map<std::string, std::string> &env,
                         const std::vector<std::string> &args)
{
    std::string outPath = run.dir + "/stdout.txt";
    std::string errPath = run.dir + "/stderr.txt";

    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(run.dir.c_str()) != 0)
            _exit(127);
        setenv("ZR4_HEADLESS", "1", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Applied after the settings above, so the caller's values replace them.
        for (const auto &kv : env)
            setenv(kv.first.c_str(), kv.second.c_str(), 1);
        FILE *o = freopen(outPath.c_str(), "w", stdout);
        FILE *e = freopen(errPath.c_str(), "w", stderr);
        (void)o;
        (void)e;
        std::string prog = run.dir + "/" + program;
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(prog.c_str()));
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the test program; the run then shows status 127.
        _exit(127);
    }
    return pid;
}

static void CollectRun(SimRun &run, int st)
{
    // A normal exit keeps its code, so exit(3) gives 3; death by a signal gives -1, as do runs
    // that were killed here or not started.
    run.status = (st != -1 && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
    run.log = TestReadFile(run.dir + "/debug.txt");
    run.stdoutText = TestReadFile(run.dir + "/stdout.txt");
    run.stderrText = TestReadFile(run.dir + "/stderr.txt");
}

// Waits for every started run under one time limit. With `killOnFailure` the first run that
// ends with a status other than 0 (or by a signal) ends the others at once.
static void WaitRuns(std::vector<SimRun *> &runs, std::vector<pid_t> &pids, const std::vector<SimRunExtras> &extras,
                     int timeoutSec, bool killOnFailure)
{
    std::vector<bool> signalled(runs.size()), done(runs.size());
    for (size_t i = 0; i < runs.size(); i++) {
        signalled[i] = extras[i].signal == 0;
        // A failed fork counts as ended at once. Its -1 must not reach the calls below, where kill
        // and waitpid take it to mean a whole set of processes.
        done[i] = pids[i] <= 0;
        if (done[i])
            CollectRun(*runs[i], -1);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSec * kRunTimeoutScale);
    // SIGKILL cannot be caught, so the blocking waitpid after it ends soon and also reaps the
    // child. The status it returns is dropped and -1 recorded.
    auto killRest = [&]() {
        for (size_t j = 0; j < runs.size(); j++) {
            if (done[j])
                continue;
            int st = 0;
            kill(pids[j], SIGKILL);
            waitpid(pids[j], &st, 0);
            CollectRun(*runs[j], -1);
            done[j] = true;
        }
    };
    for (;;) {
        bool all = true;
        for (size_t i = 0; i < runs.size(); i++) {
            if (done[i])
                continue;
            int st = 0;
            // WNOHANG gives 0 while the child still runs. Checking for the end before signalling
            // means the signal below goes to a child not yet reaped, whose id cannot belong to
            // another process.
            if (waitpid(pids[i], &st, WNOHANG) == pids[i]) {
                CollectRun(*runs[i], st);
                done[i] = true;
                if (killOnFailure && runs[i]->status != 0)
                    killRest();
                continue;
            }
            all = false;
            if (!signalled[i] &&
                TestReadFile(runs[i]->dir + "/debug.txt").find(extras[i].signalAfter) != std::string::npos) {
                kill(pids[i], extras[i].signal);
                signalled[i] = true;
            }
        }
        if (all)
            break;
        // Checked after a full pass, so a run that has just ended keeps its own status.
        if (std::chrono::steady_clock::now() > deadline) {
            killRest();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

static void RunInTree(SimRun &run, const std::string &program, const std::map<std::string, std::string> &env,
                      const std::vector<std::string> &args, int timeoutSec, const SimRunExtras &extras)
{
    std::vector<SimRun *> runs = {&run};
    std::vector<pid_t> pids = {StartInTree(run, program, env, args)};
    WaitRuns(runs, pids, {extras}, timeoutSec, false);
}

SimGroup TestStartSims(const std::vector<SimRunPlan> &plans)
{
    SimGroup g;
    g.runs.reserve(plans.size());
    for (const SimRunPlan &s : plans) {
        g.runs.push_back(TreeCopy(s.tag, s.ini, s.extras));
        g.extras.push_back(s.extras);
    }
    // Starts only after every tree is copied, so the copying does not stretch the gaps between
    // starts. Runs, extras and pids share one index.
    for (size_t i = 0; i < plans.size(); i++) {
        g.pids.push_back(StartInTree(g.runs[i], "zr4sim", plans[i].env, plans[i].args));
        if (plans[i].startGapMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(plans[i].startGapMs));
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60 * kRunTimeoutScale);
        while (!plans[i].nextAfter.empty() && std::chrono::steady_clock::now() < until &&
               TestReadFile(g.runs[i].dir + "/debug.txt").find(plans[i].nextAfter) == std::string::npos &&
               waitpid(g.pids[i], nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return g;
}

void TestWaitSims(SimGroup &group, int timeoutSec)
{
    std::vector<SimRun *> runs;
    for (SimRun &r : group.runs)
        runs.push_back(&r);
    WaitRuns(runs, group.pids, group.extras, timeoutSec, true);
    // Wait for a group once: a second call would find only these -1 entries and overwrite each
    // status with -1.
    group.pids.assign(group.pids.size(), -1);
}

SimRun TestRunSim(const std::string &tag, const std::string &ini,
                  const std::map<std::string, std::string> &env,
                  const std::vector<std::string> &args, int timeoutSec, const SimRunExtras &extras)
{
    SimRun run = TreeCopy(tag, ini, extras);
    RunInTree(run, "zr4sim", env, args, timeoutSec, extras);
    return run;
}

SceneRun TestRunScene(const std::string &tag, const std::string &scene, int frames,
                      const std::string &iniExtra, const std::map<std::string, std::string> &env,
                      int timeoutSec)
{
    SceneRun result;
    SimRun &run = result.run;
    run = TreeCopy(tag, std::string(kTestIniDebugOn) + iniExtra, {});
    fs::copy_file(ZR4_SCENE_RUN, run.dir + "/scene_run", fs::copy_options::overwrite_existing);
    std::string sceneFile = scene;
    // `scene` is either a path or the scene's text. Text with a line break is not tried as a file
    // name, and a single line counts as text unless such a file exists, so a mistyped path ends up
    // as the content of test.scene.
    if (scene.find('\n') != std::string::npos || !fs::exists(scene)) {
        sceneFile = run.dir + "/test.scene";
        TestWriteFile(sceneFile, scene);
    }
    std::string captureDir = run.dir + "/capture";
    fs::create_directories(captureDir);
    std::map<std::string, std::string> allEnv = {{"ZR4_FRAMES", std::to_string(frames)},
                                                 {"ZR4_FRAME_MS", "33"},
                                                 {"ZR4_CAPTURE", captureDir}};
    for (const auto &kv : env)
        allEnv[kv.first] = kv.second;
    RunInTree(run, "scene_run", allEnv, {sceneFile}, timeoutSec, {});
    for (const auto &e : fs::directory_iterator(captureDir))
        result.frames.push_back(e.path().string());
    // Directory order is unspecified. This sorts names as text, where "10" comes before "2" unless
    // numbers are padded to one width.
    std::sort(result.frames.begin(), result.frames.end());
    return result;
}

void ExpectInOrder(const std::string &log, const std::vector<std::string> &lines)
{
    size_t at = 0;
    for (const std::string &line : lines) {
        // Matches parts of lines and allows other output between them. Each search starts behind
        // the last match, so a line listed twice must occur twice. A failed ASSERT leaves only
        // this function; the calling test goes on.
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found + line.size();
    }
}
