// Helpers for tests: temporary folders, whole-file reads, running zr4sim headless in a fresh
// copy of the game tree, and log lines checked in order.
#pragma once
#include <map>
#include <string>
#include <vector>

std::string TestTempDir(const std::string &tag);  // fresh folder under the build tree
// Copies the built game tree into dir as the sample world ships it: without the files a run
// writes there (logs, "ZR4.INI", results) and with the sample's own settings record, so what
// a person's runs left in build/game never reaches a test.
void TestCopyGameTree(const std::string &dir);
std::string TestReadFile(const std::string &path);
// The blue, green and red bytes of pixel (x, y), y counted from the top, of the bytes of an
// uncompressed 24-bit TGA file, whichever origin it was written with; null outside it.
const uint8_t *TestTgaPixel(const std::string &tga, int x, int y);
bool TestWriteFile(const std::string &path, const std::string &bytes);
bool TestFileExists(const std::string &path);

struct SimRun {
    std::string dir;    // the copied game tree the program ran in
    int status = -1;    // exit status 0..255, or -1 when it did not exit normally
    std::string log;    // "debug.txt" after the run
    std::string stdoutText;
    std::string stderrText;  // what the program printed on standard error
};

// What a run may need beyond the environment and arguments.
struct SimRunExtras {
    std::map<std::string, std::string> files;  // tree-relative name -> bytes, written before the run
    std::vector<std::string> removed;           // tree-relative names taken out before the run
    int signal = 0;                             // sent once, as soon as `signalAfter` is in debug.txt
    std::string signalAfter;
};

// Copies <build>/game into a fresh folder, writes "ZR4.INI" with `ini` (when not empty),
// runs zr4sim there headless with the extra environment and arguments, and collects the log.
SimRun TestRunSim(const std::string &tag, const std::string &ini,
                  const std::map<std::string, std::string> &env,
                  const std::vector<std::string> &args = {}, int timeoutSec = 120,
                  const SimRunExtras &extras = {});

// Several runs at once, each in its own copy of the game tree with its own "ZR4.INI",
// environment and input: started one after the other (with a pause after each where one is
// asked), then waited for under one time limit; when one ends with a status other than 0 the
// others are killed at once.
struct SimRunPlan {
    std::string tag, ini;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    SimRunExtras extras;
    int startGapMs = 0;  // the wait after this run's start before the next one starts
    // When set, the next run starts only once this run's "debug.txt" holds the text (a host
    // that has started its server), waiting at most a minute.
    std::string nextAfter;
};
struct SimGroup {
    std::vector<SimRun> runs;  // in the order of the plans
    std::vector<int> pids;
    std::vector<SimRunExtras> extras;
};
SimGroup TestStartSims(const std::vector<SimRunPlan> &plans);
void TestWaitSims(SimGroup &group, int timeoutSec = 120);

// What a run of the scene runner leaves: the run, and the captured frames (the paths of the
// "frame%05d.tga" files, in frame order).
struct SceneRun {
    SimRun run;
    std::vector<std::string> frames;
};
// Copies the game tree and the scene runner into a fresh folder, writes "ZR4.INI" with
// simDebugOutput=1 and `iniExtra` after it, and runs the runner there headless on the scene
// (a file name, or the scene's text) for `frames` frames (ZR4_FRAMES) of 33 ms (ZR4_FRAME_MS),
// capturing every frame (ZR4_CAPTURE); `env` adds to or overrides that environment.
SceneRun TestRunScene(const std::string &tag, const std::string &scene, int frames,
                      const std::string &iniExtra = "",
                      const std::map<std::string, std::string> &env = {}, int timeoutSec = 120);

// The default INI text a run needs to keep logging after start-up.
extern const char *kTestIniDebugOn;

// Checks that the lines appear in the log in this order (other lines may lie between them);
// a missing one fails the test with the log.
void ExpectInOrder(const std::string &log, const std::vector<std::string> &lines);
