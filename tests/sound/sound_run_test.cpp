// The simulator's own run with the sound start-up logging switch: the sound and force-feedback
// start and stop lines in the order of the frame's start and end, and a run whose sound pack is
// unusable, which logs its error and still ends with status 0.
#include "tests/sound/sound_fixture.h"

namespace {

const std::vector<std::string> kStartLines = {
    "Preparing to init Sounds\n", "Sounds initializing\n", "Opening SIMSOUND.LIB - success\n", "DigStart - ",
    "DigDriverDir(", "success\n", "DigStreamCreate(", "DigBufferInit()\n", "DigBufferAlloc()\n",
    "LoadResidentSamples()\n", "LoadResidentMusic()\n", "End of SoundsStart()\n", "Preparing to init Network\n"};

TEST(SoundRun, StartAndShutdownLinesOfAHeadlessRun)
{
    SimRun run = TestRunSim("sound_run", kTestIniDebugOn, {{"ZR4_FRAMES", "5"}, {"ZR4_FRAME_MS", "50"}}, {"DS"});
    ASSERT_EQ(run.status, 0) << run.log;
    ExpectInOrder(run.log, kStartLines);
    ExpectInOrder(run.log, {"End of SoundsStart()\n", "Shut down sounds\n", "Sounds shutdown: DigStreamDestroy(0x",
                            "Sounds shutdown: DigStop()\n", "FreeResidentSamples()\n", "DigBufferFree(n)\n",
                            "Freeing sound library\n", "Exit code: 0\n"});
    // Force feedback starts after the network and stops after the sounds, with no joystick.
    ExpectInOrder(run.log, {"Preparing to init Network\n", "Checking force feedback configuration\n",
                            "Starting up force feedback\n", "Freeing sound library\n",
                            "Shutting down force feedback\n", "Exit code: 0\n"});
}

TEST(SoundRun, UnusablePackIsLoggedAndTheRunGoesOn)
{
    SimRunExtras extras;
    extras.files["simdata/simsound.lib"] = "not a pack";
    SimRun run = TestRunSim("sound_run_nopack", kTestIniDebugOn, {{"ZR4_FRAMES", "5"}, {"ZR4_FRAME_MS", "50"}},
                            {"DS"}, 120, extras);
    ASSERT_EQ(run.status, 0) << run.log;
    ExpectInOrder(run.log, {"Sounds initializing\n", "Error opening SIMSOUND.LIB\n", "End of SoundsStart()\n",
                            "DigBufferFree(n)\n", "Exit code: 0\n"});
    EXPECT_EQ(run.log.find("Opening SIMSOUND.LIB - success"), std::string::npos);
    EXPECT_EQ(run.log.find("Freeing sound library"), std::string::npos);
}

}  // namespace
