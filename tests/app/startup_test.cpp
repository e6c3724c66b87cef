// Start-up and shut-down in one process: their log lines in order, the memory failure, the
// results file by exit code, the balance of allocations and the Q switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "app/config.h"
#include "app/frame.h"
#include "app/gameflow.h"
#include "app/settings.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "platform/plcore.h"
#include "sound/sound.h"
#include "tests/support/test_support.h"
#include "world/terrainmesh.h"
#include "world/world.h"

namespace fs = std::filesystem;

// Every reading of the clock moves it 5 ms, so blocking fades end after a few dozen reads.
static uint32_t s_fakeMs;
// The counter is not reset between tests, so time keeps moving forward through the whole process.
static uint32_t FakeTime(void) { return s_fakeMs += 5; }
// Stands in for MemAlloc behind the allocation hooks, so a test can make one group of allocations
// fail without touching the others.
static void *RefuseAlloc(size_t) { return nullptr; }

// Runs the simulator's start and stop inside the test process: Begin prepares a fresh copy of the
// game tree and starts up, the test runs frames, End shuts down and Log reads what was written.
// The state lives in process-wide globals, so Begin and End both reset it. A test that wants a
// failing allocator or a switch must set it before Begin, because start-up happens inside that
// call.
class StartupTest : public ::testing::Test {
protected:
    std::string dir;
    // The counters run on for the whole process, so the tests compare the growth since these
    // readings and not the totals.
    int32_t allocsBefore = 0, freesBefore = 0;

    void Begin(const std::string &tag)
    {
        dir = TestTempDir(tag);
        TestCopyGameTree(dir);
        // With both files gone before the start, finding one later proves that this run wrote it.
        fs::remove(dir + "/ZR4.INI");
        fs::remove(dir + "/simdata/ZR4.RES");
        PlSetTimeFunc(FakeTime);
        // The readings come before the start-up steps, so whatever those allocate has to be
        // matched by a free by the time End returns.
        allocsBefore = MemAllocCount.load();
        freesBefore = MemFreeCount.load();
        // An exit code or failure flag left by an earlier run in this process would otherwise be
        // taken for a result of this one.
        SimExitCode = 0;
        SimInitFailed = 0;
        SimMemoryOk = 0;
        g_runResultBlock.exitMode = 0;
        ClearSimGlobals();
        AppPathSet((dir + "/").c_str());
        DebugLogStart((dir + "/").c_str());
        ResetDataPointers();
        LogVersionBanner();
        BinaryConfigLoad();
        ConfigRead();
        SimStartup();
    }
    // Shuts down first, while the fake clock and any refusing allocator are still in place, and
    // then puts the defaults back. SimExitCode is 0 afterwards, so a test checks it before End or
    // reads it from the log. MeshMemoryAllocFn is not restored here.
    void End()
    {
        SimShutdown();
        SimLogSetOutputs(0);
        PlSetTimeFunc(nullptr);
        SimMemoryAllocFn = MemAlloc;
        g_switchFlags.noSound = 0;
        SimInitFailed = 0;
        SimExitCode = 0;
        GameFlowState = nullptr;
    }
    // Reads the file again at each call and still works after End, which is when the shut-down
    // lines are complete.
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
};

TEST_F(StartupTest, LogLinesInOrderAndBalancedAllocations)
{
    Begin("startup_order");
    EXPECT_EQ(SimInitFailed, 0);
    // A result of 0 means the run goes on; the failure tests below expect 1 for its end.
    for (int i = 0; i < 5; i++) ASSERT_EQ(SimRunFrame(), 0);
    End();
    // Entries that stop before a value, such as "totFrames = ", leave the number open; "Exit code:
    // 0\n" fixes it.
    ExpectInOrder(Log(), {
        "V2.21 13 \n", "code base address =  0x",
        "Preparing to init Sounds\n", "Preparing to init Network\n", "Memory allocated\n",
        "Config'd to use 3D accelerator\n", "Setting up for D3D\n", "Graphics initialization\n",
        "prestart()", "Available memory after sim allocations =  ",
        "Available phys RAM = ", "Creating Loader Thread - successful\n",
        "Shutting down sim\n", "Flushing command buffer\n", "Shut down sounds\n", "Shut down sim\n",
        "Shutting down font system\n", "Destroying Loader Thread\n",
        "numPalCreates = ", "numPalDestroys = ", "numLfbLocks = ", "testLfbLocks = ",
        "testUnLfbLocks = ", "totMemAllocs = ", "totMemFrees = ", "totSceneBegins = ",
        "totSceneEnds = ", "totFrames = ", "Exit code: 0\n", "CritErrorEnable()\n", "Exiting Sim\n",
    });
    EXPECT_EQ(Log().find("Writing log file"), std::string::npos);
    // Equal growth means the counts balance: 40 allocations since Begin need 40 frees.
    EXPECT_EQ(MemAllocCount.load() - allocsBefore, MemFreeCount.load() - freesBefore);
    EXPECT_EQ(MemHeapCheck(), 0);
    EXPECT_TRUE(TestFileExists(dir + "/ZR4.INI"));
    EXPECT_FALSE(TestFileExists(dir + "/simdata/ZR4.RES"));
}

TEST_F(StartupTest, MemoryFailureEndsAtTheFirstFrameWithoutAScene)
{
    // Set before Begin, since the refused request is made during start-up.
    SimMemoryAllocFn = RefuseAlloc;
    Begin("startup_nomem");
    // Start-up returns even though memory was refused; it records the failure, and the first frame
    // acts on it.
    EXPECT_EQ(SimInitFailed, 1);
    EXPECT_EQ(SimMemoryOk, 0);
    // Read after start-up, so the comparison below covers the failing frame alone.
    int32_t scenes = DriverRunStats.totSceneBegins;
    EXPECT_EQ(SimRunFrame(), 1);
    // Checked here because End sets the code back to 0.
    EXPECT_EQ(SimExitCode, -3);
    EXPECT_EQ(DriverRunStats.totSceneBegins, scenes);
    ::testing::internal::CaptureStderr();
    End();
    // The kept text reaches the person at the exit, once, as one line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "test_app: Zephyrider IV ERROR: NOT ENOUGH MEMORY\n");
    std::string log = Log();
    // The log keeps the message's raw ending, \r\n$, whereas the standard error line above ends in
    // a plain newline.
    ExpectInOrder(log, {"Preparing to init Sounds\n", "Preparing to init Network\n",
                        "Setting up for D3D\n", "NOT ENOUGH MEMORY\r\n$", "Shutting down sim\n",
                        "Shut down sounds\n", "Exit code: -3\n", "Exiting Sim\n"});
    // These lines belong to steps that a failed start must not reach, although "Setting up for
    // D3D" is still logged.
    EXPECT_EQ(log.find("Memory allocated"), std::string::npos);
    EXPECT_EQ(log.find("Graphics initialization"), std::string::npos);
    EXPECT_EQ(log.find("Writing log file"), std::string::npos);
    // The slot is still filled after shut-down, so showing the messages does not empty the list.
    EXPECT_EQ(FatalMessages[0] != nullptr, true);
    EXPECT_TRUE(TestFileExists(dir + "/ZR4.INI"));
    EXPECT_EQ(MemAllocCount.load() - allocsBefore, MemFreeCount.load() - freesBefore);
}

// Without its terrain mesh tables the run ends at its first frame instead of drawing
// through null tables later; what was already started is still shut down in order.
TEST_F(StartupTest, MeshMemoryFailureEndsAtTheFirstFrame)
{
    MeshMemoryAllocFn = RefuseAlloc;
    Begin("startup_nomesh");
    // Restored by the test itself, because End resets SimMemoryAllocFn but not this hook.
    MeshMemoryAllocFn = MemAlloc;
    EXPECT_EQ(SimRunFrame(), 1);
    EXPECT_EQ(SimExitCode, -3);
    End();
    std::string log = Log();
    ExpectInOrder(log, {"insufficient mesh memory", "Exit code: -3\n", "Exiting Sim\n"});
}

TEST_F(StartupTest, ResultsFileOnlyAfterANormalQuit)
{
    struct Case { int8_t code; bool results; };
    // Code -1 is the normal quit and writes results; -2 and -8 do not, and -8 also logs the data
    // corruption line.
    const Case cases[] = {{-1, true}, {-2, false}, {-8, false}};
    for (const Case &c : cases) {
        // The sign is dropped for the folder name, so code -8 runs in startup_exit8 and no case
        // sees another's files.
        Begin("startup_exit" + std::to_string(-c.code));
        ASSERT_EQ(SimRunFrame(), 0);
        // Set after a good frame, so shut-down finds the code as a quit during play would leave
        // it.
        SimExitCode = c.code;
        End();
        SimExitCode = 0;
        std::string log = Log();
        // The int cast makes the failure text show a number, since an int8_t would be streamed as
        // a character.
        EXPECT_EQ(log.find("Writing log file\n") != std::string::npos, c.results) << int(c.code);
        EXPECT_EQ(TestFileExists(dir + "/simdata/ZR4.RES"), c.results) << int(c.code);
        if (c.results) {
            // Asked for just where the file is expected, because file_size throws on a missing
            // path.
            EXPECT_EQ(fs::file_size(dir + "/simdata/ZR4.RES"), 648u);
        }
        EXPECT_TRUE(TestFileExists(dir + "/ZR4.INI")) << int(c.code);
        EXPECT_NE(log.find("Exit code: " + std::to_string(c.code) + "\n"), std::string::npos);
        bool corrupt = log.find("EXITING DUE TO DATA CORRUPTION DETECTED: -8\n") != std::string::npos;
        EXPECT_EQ(corrupt, c.code == -8);
        if (corrupt) {
            ExpectInOrder(log, {"EXITING DUE TO DATA CORRUPTION DETECTED", "Exit code: -8"});
        }
    }
}

TEST_F(StartupTest, QSwitchSkipsTheSoundStartButNotItsShutDown)
{
    // Set before Begin, which leaves the switch alone; End clears it, so the second start below
    // runs with sound.
    g_switchFlags.noSound = 1;
    Begin("startup_q");
    EXPECT_EQ(SoundsStarted, 0);
    End();
    ExpectInOrder(Log(), {"Preparing to init Sounds\n", "Preparing to init Network\n",
                          "Shut down sounds\n", "Exiting Sim\n"});

    // The same steps without the switch show that the 0 above came from it.
    Begin("startup_sound");
    EXPECT_EQ(SoundsStarted, 1);
    End();
    EXPECT_EQ(SoundsStarted, 0);
}

TEST(FatalMessages, KeepsAHundredAndLogsTheRest)
{
    // The list is process-wide and keeps its texts after a shut-down, so entries from earlier
    // tests must go first.
    FatalMessagesClear();
    static const char kText[] = "TEST FATAL\r\n$";
    // Five calls more than there are slots: the surplus must neither overwrite an entry nor run
    // past the array.
    for (int i = 0; i < FATAL_MESSAGE_SLOTS + 5; i++) FatalMessage(kText);
    // This compares pointers, not characters: a slot keeps the caller's own pointer, so a text
    // passed to FatalMessage must outlive the list's use of it.
    for (const char *slot : FatalMessages) EXPECT_EQ(slot, kText);
    FatalMessagesClear();
    // A text made at run time is kept in storage of its own entry.
    FatalMessageF("FILE READ ERROR: %s\r\n", "simdata\\ZR3X07A.DAT");
    FatalMessageF("%s", std::string(400, 'x').c_str());
    ASSERT_NE(FatalMessages[1], nullptr);
    EXPECT_STREQ(FatalMessages[0], "FILE READ ERROR: simdata\\ZR3X07A.DAT\r\n");
    // The 400 characters are cut to 255.
    EXPECT_EQ(strlen(FatalMessages[1]), 255u);
    ::testing::internal::CaptureStderr();
    // Each text comes out as one line: the first loses its \r\n for a single newline, and the
    // second, which had none, gains one.
    ShowExitMessages();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "test_app: Zephyrider IV ERROR: FILE READ ERROR: simdata\\ZR3X07A.DAT\n"
              "test_app: Zephyrider IV ERROR: " + std::string(255, 'x') + "\n");
    FatalMessagesClear();
}

// Runs that end on a fatal error: the person who started the program sees one line on standard
// error naming the file or the cause, and the exit status stays what the launcher expects.
TEST(FatalRun, EachEndShowsOneLineNamingItsCause)
{
    // lineStart and lineEnd are matched at the two ends of the error text, which leaves whatever
    // stands between them open.
    struct Case {
        const char *tag;
        std::vector<std::string> removed;
        std::map<std::string, std::string> env;
        std::string lineStart, lineEnd;
        const char *exitLine;
    } cases[] = {
        {"fatal_bmfont", {"simdata/ZR3X07A.DAT"}, {},
         "zr4sim: Zephyrider IV ERROR: FILE READ ERROR: ", "simdata\\ZR3X07A.DAT\n", "Exit code: -3\n"},
        {"fatal_tfdfont", {"simdata/ARIALC26.TFD"}, {},
         "zr4sim: Zephyrider IV ERROR: Missing font data: ", "ARIALC26.TFD\n", "Exit code: -1\n"},
    };
    for (const Case &c : cases) {
        SimRunExtras extras;
        extras.removed = c.removed;
        std::map<std::string, std::string> env = c.env;
        env["ZR4_FRAMES"] = "20";
        env["ZR4_FRAME_MS"] = "10";
        SimRun run = TestRunSim(c.tag, kTestIniDebugOn, env, {}, 120, extras);
        SCOPED_TRACE(c.tag);
        // The process status is 0 even though the log records -3 or -1, so the cause shows up in
        // the log and on standard error.
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.log.find(c.exitLine), std::string::npos) << run.log;
        ASSERT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
        // Searching backwards from position 0 can match at the very start or not at all, which
        // makes this a starts-with test.
        EXPECT_EQ(run.stderrText.rfind(c.lineStart, 0), 0u) << run.stderrText;
        // Without this guard a shorter text would wrap the unsigned subtraction below, and substr
        // would throw.
        ASSERT_GE(run.stderrText.size(), c.lineEnd.size());
        EXPECT_EQ(run.stderrText.substr(run.stderrText.size() - c.lineEnd.size()), c.lineEnd);
    }
    // A run that ends well says nothing there.
    SimRun run = TestRunSim("fatal_none", kTestIniDebugOn, {{"ZR4_FRAMES", "20"}, {"ZR4_FRAME_MS", "10"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stderrText, "");
}

TEST(SimRunHeadless, StartAndShutDownLinesInOrder)
{
    SimRun run = TestRunSim("startup_run", kTestIniDebugOn, {{"ZR4_FRAMES", "100"}, {"ZR4_FRAME_MS", "10"}});
    EXPECT_EQ(run.status, 0);
    // Here the frame total is fixed too: ZR4_FRAMES asks for 100, and "totFrames = 100" must
    // follow.
    ExpectInOrder(run.log, {
        "Preparing to init Sounds\n", "Preparing to init Network\n", "Memory allocated\n",
        "Setting up for D3D\n", "Graphics initialization\n", "prestart()",
        "Creating Loader Thread - successful\n", "App was created in main thread\n",
        "StartPath()\n", "StartupSim()\n", "gamstart()\n", "cred1()\n",
        "Shutting down sim\n", "Flushing command buffer\n", "Shut down sounds\n", "Shut down sim\n",
        "totFrames = 100\n", "Exit code: 0\n", "CritErrorEnable()\n", "Exiting Sim\n",
        "Exiting WinMain()\n",
    });
    EXPECT_EQ(run.log.find("Writing log file"), std::string::npos);
    EXPECT_TRUE(TestFileExists(run.dir + "/ZR4.INI"));
    // Allocations and frees balance at the end of the run.
    size_t a = run.log.find("totMemAllocs = "), f = run.log.find("totMemFrees = ");
    // Both labels must be found before their positions are used as offsets into the text.
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(f, std::string::npos);
    // 15 and 14 are the lengths of the two labels, so atoi starts at the number and stops at the
    // line's end.
    EXPECT_EQ(std::atoi(run.log.c_str() + a + 15), std::atoi(run.log.c_str() + f + 14));
}
