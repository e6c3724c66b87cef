// The application shell: the application folder cut from the program name, the loop rules
// (a stopping frame destroys the window once; shut-down only after the quit message;
// WM_USER+1 and the frame limit close through the normal path), the window procedure's
// messages, the exit-code rule, and whole headless runs of zr4sim ended by the frame limit
// and by SIGTERM/SIGINT.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell.h"
#include "core/debuglog.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "platform/plcore.h"
#include "platform/plinput.h"
#include "shim/win32/win32_testctl.h"
#include "sound/sound.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        n++;
    return n;
}

bool EndsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ShellAppPath, CutFromTheProgramName)
{
    std::string deep = "/" + std::string(998, 'd') + "/zr4sim";  // the folder is 1000 characters
    std::string flat = std::string(1000, 'd') + "/zr4sim";        // no separator in the first 1000
    struct Case {
        std::string program;
        std::string folder;
    } cases[] = {
        {"/games/zr4/zr4sim", "/games/zr4/"},
        {"zr4sim", ""},
        {"C:\\Games\\ZR4\\zr4sim.exe", "C:\\Games\\ZR4\\"},
        {"/mixed\\sep/zr4sim", "/mixed\\sep/"},
        {"C:\\ZR4\\zr4sim.exe\r\n", "C:\\ZR4\\"},
        {"/a/b/\rc/d", "/a/b/"},
        {"/zr4sim", "/"},
        {"", ""},
        {deep, deep.substr(0, 1000)},
        {flat, ""},
    };
    for (const Case &c : cases) {
        SimProgramName = c.program.c_str();
        SetAppPathFromArgv();
        EXPECT_EQ(std::string(AppPath), c.folder) << c.program.substr(0, 40);
    }
    SimProgramName = "";
    AppPathSet("");
}

// In-process runs of WinMain, headless, in a copy of the game tree, with the frame and the
// shut-down replaced by recorders.
struct LoopRecord {
    int frames = 0;
    int stopAt = 0;          // the frame from which on the frame asks to stop (0 never)
    int postUserAt = 0;      // the frame that posts WM_USER+1 to the window
    bool postOnStop = false; // the stopping frame also posts WM_USER+1
    int32_t exitMode = 0;    // set by the first frame
    int8_t exitCode = 0;
    int shutdowns = 0;
    bool windowAliveAtShutdown = true;
    bool quitWaitingAtShutdown = true;
    int framesAtShutdown = -1;
};
LoopRecord g_rec;

int RecordFrame(void)
{
    g_rec.frames++;
    if (g_rec.frames == 1) {
        g_runResultBlock.exitMode = g_rec.exitMode;
        SimExitCode = g_rec.exitCode;
    }
    if (g_rec.frames == g_rec.postUserAt)
        PostMessageA(g_plCore.window, WM_USER + 1, 0, 0);
    bool stop = g_rec.stopAt && g_rec.frames >= g_rec.stopAt;
    if (stop && g_rec.postOnStop)
        PostMessageA(g_plCore.window, WM_USER + 1, 0, 0);
    return stop ? 1 : 0;
}

void RecordShutdown(void)
{
    g_rec.shutdowns++;
    g_rec.framesAtShutdown = g_rec.frames;
    g_rec.windowAliveAtShutdown = IsWindow(g_plCore.window);
    MSG m;
    g_rec.quitWaitingAtShutdown = PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
}

class ShellLoop : public ::testing::Test {
protected:
    std::string dir, program;
    std::vector<char *> argv;
    ShellSteps saved{};

    void SetUp() override
    {
        setenv("ZR4_HEADLESS", "1", 1);
        setenv("ZR4_FRAME_MS", "10", 1);
        unsetenv("ZR4_FRAMES");
        Win32TestControlsReload();
        Win32FrameReset();
        dir = TestTempDir("shell");
        TestCopyGameTree(dir);
        TestWriteFile(dir + "/ZR4.INI", kTestIniDebugOn);
        program = dir + "/zr4sim";
        g_rec = LoopRecord{};
        g_runResultBlock.exitMode = 0;
        SimExitCode = 0;
        saved = g_shellSteps;
        g_shellSteps = {RecordFrame, RecordShutdown};
    }
    void TearDown() override
    {
        SoundsShutdown();  // what the last run's start-up holds (see Run)
        g_shellSteps = saved;
        SimLogSetOutputs(0);
        PlDebugSetFlags(1);
        AppPathSet("");
        PlSetArgs(0, nullptr);  // argv was this fixture's own
        unsetenv("ZR4_FRAMES");
        unsetenv("ZR4_FRAME_MS");
        Win32TestControlsReload();
    }
    int Run(const std::string &argv0)
    {
        // The recorded shut-down does not stop the sound manager; it goes here, after the
        // earlier run's log was read, or this run's start-up would lose what it holds.
        SoundsShutdown();
        argv = {const_cast<char *>(argv0.c_str()), nullptr};
        PlSetArgs(1, argv.data());
        return WinMain(nullptr, nullptr, const_cast<char *>(""), SW_SHOWDEFAULT);
    }
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
};

TEST_F(ShellLoop, StoppingFrameDestroysOnceAndShutDownFollowsTheQuit)
{
    struct Case {
        int stopAt;
        bool postOnStop;
    } cases[] = {{1, false}, {3, false}, {3, true}};
    for (const Case &c : cases) {
        g_rec = LoopRecord{};
        g_rec.stopAt = c.stopAt;
        g_rec.postOnStop = c.postOnStop;
        Run(program);
        std::string log = Log();
        SCOPED_TRACE(c.stopAt);
        EXPECT_EQ(g_rec.frames, c.stopAt);  // the quit is taken before another idle pass
        EXPECT_EQ(Count(log, "Handling WM_DESTROY\n"), 1);
        // A close queued by the stopping frame went with the window.
        EXPECT_EQ(Count(log, "Handling WM_USER+1\n"), 0);
        EXPECT_EQ(g_rec.shutdowns, 1);
        EXPECT_FALSE(g_rec.windowAliveAtShutdown);
        EXPECT_FALSE(g_rec.quitWaitingAtShutdown);
        EXPECT_LT(log.find("App was created in main thread\n"), log.find("Handling WM_DESTROY\n"));
        EXPECT_TRUE(EndsWith(log, "Handling WM_DESTROY\nExiting WinMain()\n"));
    }
}

TEST_F(ShellLoop, UserPlusOneClosesThroughTheNormalShutDown)
{
    g_rec.postUserAt = 2;
    // One leading double quote of the program name is skipped.
    EXPECT_EQ(Run("\"" + program), 0);
    EXPECT_EQ(std::string(AppPath), dir + "/");
    std::string log = Log();
    EXPECT_EQ(g_rec.frames, 2);
    EXPECT_EQ(g_rec.shutdowns, 1);
    EXPECT_EQ(g_rec.framesAtShutdown, 2);
    EXPECT_FALSE(g_rec.quitWaitingAtShutdown);
    EXPECT_TRUE(EndsWith(log, "Handling WM_USER+1\nHandling WM_DESTROY\nExiting WinMain()\n"));
}

TEST_F(ShellLoop, FrameLimitClosesAfterFrameN)
{
    setenv("ZR4_FRAMES", "5", 1);
    Win32TestControlsReload();
    Run(program);
    EXPECT_EQ(g_rec.frames, 5);
    EXPECT_EQ(g_rec.shutdowns, 1);
    EXPECT_TRUE(EndsWith(Log(), "Handling WM_USER+1\nHandling WM_DESTROY\nExiting WinMain()\n"));
}

TEST_F(ShellLoop, ExitCodeFollowsOnlyTheExitMode)
{
    struct Case {
        int32_t exitMode;
        int8_t exitCode;
        int result;
    } cases[] = {{4, -1, -1}, {4, 0, -1}, {0, -1, 0}, {0, -3, 0}, {1, -8, 0}, {3, -1, 0}};
    for (const Case &c : cases) {
        g_rec = LoopRecord{};
        g_rec.stopAt = 1;
        g_rec.exitMode = c.exitMode;
        g_rec.exitCode = c.exitCode;
        EXPECT_EQ(Run(program), c.result) << c.exitMode << " " << (int)c.exitCode;
    }
}

// The window procedure on a window of its own class.
class ShellWndProc : public ::testing::Test {
protected:
    HWND hwnd = nullptr;
    void SetUp() override
    {
        setenv("ZR4_HEADLESS", "1", 1);
        Win32TestControlsReload();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = MainWndProc;
        wc.lpszClassName = "shell test";
        RegisterClassExA(&wc);
        hwnd = CreateWindowExA(0, "shell test", "shell test", WS_OVERLAPPEDWINDOW, 0, 0, 808, 627,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(hwnd);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        g_switchFlags.joystickAllowed = 1;
    }
};

TEST_F(ShellWndProc, AltKeysAreSwallowedAndCloseDestroys)
{
    LPARAM alt = (LPARAM)((uint32_t)KF_ALTDOWN << 16 | 1);
    EXPECT_EQ(SendMessageA(hwnd, WM_SYSKEYDOWN, VK_F4, alt), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_SYSKEYDOWN, VK_MENU, alt), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_SYSCHAR, 'x', alt), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 1), 0);
    EXPECT_TRUE(IsWindow(hwnd));
    // The window manager's close takes the default path, which is the normal destroy.
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 0u);
}

TEST_F(ShellWndProc, EveryActivationEnablesInputAndDeactivationNothing)
{
    g_switchFlags.joystickAllowed = 0;
    PlInputEnableKeyboard = PlInputEnableMouse = 0;
    PlInputEnableJoystick = 5;
    SendMessageA(hwnd, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_EQ(PlInputEnableKeyboard, 1u);
    EXPECT_EQ(PlInputEnableMouse, 1u);
    EXPECT_EQ(PlInputEnableJoystick, 0u);

    PlInputEnableKeyboard = PlInputEnableMouse = PlInputEnableJoystick = 7;
    SendMessageA(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(PlInputEnableKeyboard, 7u);
    EXPECT_EQ(PlInputEnableJoystick, 7u);

    g_switchFlags.joystickAllowed = 1;
    SendMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(PlInputEnableKeyboard, 1u);
    EXPECT_EQ(PlInputEnableMouse, 1u);
    EXPECT_EQ(PlInputEnableJoystick, 1u);
}

// Whole runs of the program.
TEST(ShellRun, HeadlessRunEndsByItselfWithFreshLogs)
{
    SimRunExtras extras;
    extras.files = {{"debug.txt", "stale debug line\n"}, {"PlDebug.txt", "stale platform line\n"}};
    SimRun run = TestRunSim("shellrun", kTestIniDebugOn, {{"ZR4_FRAMES", "30"}, {"ZR4_FRAME_MS", "10"}},
                            {}, 120, extras);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.log.find("stale"), std::string::npos);
    EXPECT_EQ(Count(run.log, "App was created in main thread\n"), 1);
    EXPECT_NE(run.log.find("appPath = " + run.dir + "/\n"), std::string::npos);
    EXPECT_TRUE((run.log.find("Handling WM_USER+1\nHandling WM_DESTROY\nShutting down sim\n") != std::string::npos &&
                     EndsWith(run.log, "Exiting Sim\nExiting WinMain()\n")));
    // The platform log is deleted at start; it holds only this run's lines, if any.
    EXPECT_EQ(TestReadFile(run.dir + "/PlDebug.txt").find("stale"), std::string::npos);
}

TEST(ShellRun, TerminationSignalEndsARunInOrder)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SimRunExtras extras;
        extras.signal = sig;
        extras.signalAfter = "App was created in main thread\n";
        SimRun run = TestRunSim("shellsig", kTestIniDebugOn, {{"ZR4_FRAME_MS", "10"}}, {}, 60, extras);
        SCOPED_TRACE(sig);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE((run.log.find("Handling WM_USER+1\nHandling WM_DESTROY\nShutting down sim\n") != std::string::npos &&
                     EndsWith(run.log, "Exiting Sim\nExiting WinMain()\n")));
    }
}

}  // namespace
