// The launcher run as a person runs it, in copies of the game tree with a fake "zr4sim" that
// records each start and exits with the codes the test gives: the front end / simulator loop
// and its results, folders with blanks and quotes, the three error boxes, and one run of the
// real simulator. Also the launcher's path split and its DirectX check in-process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "shim/win32/win32_module.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

const char kDirectXCaption[] = "DirectX 7 Check";
const char kDirectXText[] = "\nDirextX 7 not found.\n\nPlease install DirectX 7 and try again.\n\n";
const char kMenudeckCaption[] = "Zephyrider IV ERROR";
const char kMenudeckText[] =
    "Could not initialize MENUDECK.DLL.\n\nA required component of Zephyrider IV was not found.  "
    "Please reinstall and try again.";

// Records its start (argument count, own path, current folder) and exits with the code on the
// line of "sim-codes.txt" that matches the start's number ("kill" ends it by SIGKILL).
const char kFakeSim[] = R"SH(#!/bin/sh
here=$(dirname "$0")
echo "start $# $0 $(pwd)" >> "$here/sim-starts.txt"
n=$(grep -c . "$here/sim-starts.txt")
code=$(sed -n "${n}p" "$here/sim-codes.txt" 2>/dev/null)
[ "$code" = kill ] && kill -9 $$
exit ${code:-0}
)SH";

struct LaunchRun {
    int status = -1;                  // exit status, -1 when it did not exit by itself
    std::string stderrText;
    std::vector<std::string> starts;  // the fake simulator's start lines
};

void WriteExecutable(const std::string &path, const std::string &text)
{
    TestWriteFile(path, text);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// The launcher's part of the game tree in `dir`: the program, "DDRAW.DLL", the front end, and
// a fake simulator unless `withSim` is false.
void LayTree(const std::string &dir, bool withSim, const std::string &codes = "")
{
    fs::create_directories(dir + "/MdData");
    for (const char *f : {"zr4", "libddraw.so", "MdData/libmenudeck.so"})
        fs::copy_file(std::string(ZR4_GAME_DIR) + "/" + f, dir + "/" + f, fs::copy_options::overwrite_existing);
    if (withSim)
        WriteExecutable(dir + "/zr4sim", kFakeSim);
    TestWriteFile(dir + "/sim-codes.txt", codes);
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Runs `dir`/zr4 from `dir`, headless, with the environment given; argv0 replaces the
// program's first argument when not empty.
LaunchRun RunLauncher(const std::string &dir, const std::map<std::string, std::string> &env,
                      const std::string &argv0 = "", int timeoutSec = 60)
{
    std::string errPath = dir + "/launcher-stderr.txt";
    std::string prog = dir + "/zr4";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("ZR4_HEADLESS", "1", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("ZR4_MD_CHOICES");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const auto &kv : env)
            setenv(kv.first.c_str(), kv.second.c_str(), 1);
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
        std::string first = argv0.empty() ? prog : argv0;
        char *argv[] = {first.data(), nullptr};
        execv(prog.c_str(), argv);
        _exit(127);
    }
    LaunchRun run;
    int st = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSec);
    for (;;) {
        if (waitpid(pid, &st, WNOHANG) == pid) {
            run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.stderrText = TestReadFile(errPath);
    run.starts = Lines(TestReadFile(dir + "/sim-starts.txt"));
    return run;
}

// The line the message-box stand-in prints for the launcher: "zr4: caption: text", with the
// text's line breaks and runs of blanks made one blank.
std::string Box(const char *caption, const char *text)
{
    std::string line = std::string("zr4: ") + caption + ": ";
    bool blank = false;
    for (const char *p = text; *p; ++p) {
        if (*p == '\r' || *p == '\n' || *p == '\t' || *p == ' ') {
            blank = true;
            continue;
        }
        if (blank && line.back() != ' ')
            line += ' ';
        blank = false;
        line += *p;
    }
    return line + "\n";
}

TEST(Launcher, SimulatorResultsDriveTheFrontEndLoop)
{
    struct Case {
        const char *choices;
        const char *codes;  // the fake simulator's exit codes, one a start
        int status;
        size_t starts;
    } cases[] = {
        {"fly", "255\n", 255, 1},             // -1, leave the program: the launcher ends with -1
        {"fly,quit", "0\n", 1, 1},            // 0: back to the front end, which quits
        {"fly,fly,quit", "0\n0\n", 1, 2},
        {"fly,fly,fly", "0\n255\n", 255, 2},  // the second flight leaves
        {"fly,fly", "3\n", 3, 1},             // any other code ends the loop too
        {"fly,fly", "kill\n", 137, 1},        // a simulator killed by a signal is not a 0
        {"fly", "0\n", 1, 1},                 // past the list's end the front end answers 1
        {"quit", "", 1, 0},
        {"", "", 1, 0},
    };
    for (const Case &c : cases) {
        std::string dir = TestTempDir("launcher-loop");
        LayTree(dir, true, c.codes);
        LaunchRun run = RunLauncher(dir, {{"ZR4_MD_CHOICES", c.choices}});
        SCOPED_TRACE(std::string(c.choices) + " / " + c.codes + " / " + run.stderrText);
        EXPECT_EQ(run.status, c.status);
        ASSERT_EQ(run.starts.size(), c.starts);
        // Started from the launcher's folder with no arguments, in the launcher's current folder.
        for (const std::string &s : run.starts)
            EXPECT_EQ(s, "start 0 " + dir + "/zr4sim " + dir);
        fs::remove_all(dir);
    }
}

TEST(Launcher, AFolderWithBlanksStillStartsTheSimulator)
{
    std::string dir = TestTempDir("launcher-blanks") + "/Zephyrider IV  game";
    LayTree(dir, true, "255\n");
    LaunchRun run = RunLauncher(dir, {{"ZR4_MD_CHOICES", "fly"}});
    EXPECT_EQ(run.status, 255) << run.stderrText;
    ASSERT_EQ(run.starts.size(), 1u);
    EXPECT_EQ(run.starts[0], "start 0 " + dir + "/zr4sim " + dir);
    // The same started by a relative name from its own folder, as `make run` does.
    TestWriteFile(dir + "/sim-starts.txt", "");
    run = RunLauncher(dir, {{"ZR4_MD_CHOICES", "fly"}}, "./zr4");
    EXPECT_EQ(run.status, 255) << run.stderrText;
    EXPECT_EQ(run.starts.size(), 1u);
    fs::remove_all(fs::path(dir).parent_path());
}

TEST(Launcher, APathThatCouldEndTheQuotedNameIsNotStarted)
{
    // The quoted command line would read as the program "<base>/a" followed by text; a
    // program of that name waits there and must never run.
    std::string base = TestTempDir("launcher-quote");
    std::string dir = base + "/a\"b";
    LayTree(dir, true, "0\n");
    WriteExecutable(base + "/a", "#!/bin/sh\ntouch \"$(dirname \"$0\")/rogue-ran\"\n");
    LaunchRun run = RunLauncher(dir, {{"ZR4_MD_CHOICES", "fly,quit"}});
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.stderrText.find(Box("CreateProcess() Error", "error code 123\n")), std::string::npos)
        << run.stderrText;
    EXPECT_TRUE(run.starts.empty());
    EXPECT_FALSE(TestFileExists(base + "/rogue-ran"));
    fs::remove_all(base);
}

TEST(Launcher, AVeryLongOwnPathFailsTheStartCleanly)
{
    std::string dir = TestTempDir("launcher-long");
    LayTree(dir, true, "0\n");
    std::string path = dir;
    while (path.size() < 9000)
        path += "/a-folder-name-that-is-rather-long";
    LaunchRun run = RunLauncher(dir, {{"ZR4_MD_CHOICES", "fly"}}, path + "/zr4");
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.stderrText.find("zr4: CreateProcess() Error: error code "), std::string::npos)
        << run.stderrText;
    EXPECT_TRUE(run.starts.empty());
    fs::remove_all(dir);
}

TEST(Launcher, MissingPiecesShowTheirBoxes)
{
    struct Case {
        const char *what;
        const char *remove;       // tree file taken away
        bool noMdMainLibrary;     // the front end replaced by a library without "MdMain"
        const char *env;          // one variable set to 1
        const char *caption, *text;
        int status;
    } cases[] = {
        {"front end without MdMain", nullptr, true, nullptr, kMenudeckCaption, kMenudeckText, 0},
        {"no front end", "MdData/libmenudeck.so", false, nullptr, kMenudeckCaption, kMenudeckText, 0},
        {"ZR4_NO_D3D", nullptr, false, "ZR4_NO_D3D", kDirectXCaption, kDirectXText, 0},
        {"no DDRAW.DLL", "libddraw.so", false, nullptr, kDirectXCaption, kDirectXText, 0},
        {"no simulator", "zr4sim", false, nullptr, "CreateProcess() Error", "error code 2\n", 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = TestTempDir("launcher-missing");
        LayTree(dir, true);
        if (c.remove)
            fs::remove(dir + "/" + c.remove);
        if (c.noMdMainLibrary)  // any other library of the tree will do: it has no "MdMain"
            fs::copy_file(dir + "/libddraw.so", dir + "/MdData/libmenudeck.so", fs::copy_options::overwrite_existing);
        std::map<std::string, std::string> env = {{"ZR4_MD_CHOICES", "fly,quit"}};
        if (c.env)
            env[c.env] = "1";
        LaunchRun run = RunLauncher(dir, env);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.stderrText.find(Box(c.caption, c.text)), std::string::npos) << run.stderrText;
        EXPECT_TRUE(run.starts.empty());
        fs::remove_all(dir);
    }
}

TEST(Launcher, RunsTheRealSimulatorOnceAndEndsWhenTheFrontEndQuits)
{
    std::string dir = TestTempDir("launcher-real");
    TestCopyGameTree(dir);
    fs::remove(dir + "/debug.txt");
    TestWriteFile(dir + "/ZR4.INI", kTestIniDebugOn);
    LaunchRun run = RunLauncher(dir, {{"ZR4_MD_CHOICES", "fly,quit"}, {"ZR4_FRAMES", "300"}}, "", 240);
    EXPECT_EQ(run.status, 1) << run.stderrText;
    std::string log = TestReadFile(dir + "/debug.txt");
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r' || log.back() == ' '))
        log.pop_back();
    const std::string last = "Exiting WinMain()";
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
    EXPECT_EQ(log.find("Exiting WinMain()"), log.size() - last.size());  // one run
    fs::remove_all(dir);
}

TEST(LauncherPath, SplitsDriveFolderNameAndExtension)
{
    struct Case {
        const char *path, *drive, *folder, *name, *ext;
    } cases[] = {
        {"/opt/zr4/game/zr4", "", "/opt/zr4/game/", "zr4", ""},
        {"./zr4", "", "./", "zr4", ""},
        {"zr4", "", "", "zr4", ""},
        {"C:\\Games\\ZR4\\zr4.exe", "C:", "\\Games\\ZR4\\", "zr4", ".exe"},
        {"/a.b/zr4", "", "/a.b/", "zr4", ""},               // a dot in a folder is no extension
        {"/with space/z.r4.x", "", "/with space/", "z.r4", ".x"},
        {"mixed/seps\\zr4", "", "mixed/seps\\", "zr4", ""},
        {"", "", "", "", ""},
        {"C:", "C:", "", "", ""},
    };
    for (const Case &c : cases) {
        LauncherPathParts p;
        LauncherPathSplit(c.path, &p);
        EXPECT_EQ(p.drive, c.drive) << c.path;
        EXPECT_EQ(p.folder, c.folder) << c.path;
        EXPECT_EQ(p.name, c.name) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
    }
}

TEST(LauncherDirectX, FindsTheStandInUnlessD3DIsOff)
{
    Win32ModuleFolderSet(ZR4_GAME_DIR);
    unsetenv("ZR4_NO_D3D");
    EXPECT_EQ(DirectX7Check(), 1);
    setenv("ZR4_NO_D3D", "1", 1);
    EXPECT_EQ(DirectX7Check(), 0);
    unsetenv("ZR4_NO_D3D");
    Win32ModuleFolderSet(nullptr);
}

}  // namespace
