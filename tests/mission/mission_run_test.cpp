// The simulator run headless on the sample world: the mission files load at start-up and the
// mission-object block is freed at shut-down.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

TEST(MissionRun, TheSampleMissionLoadsAtStartUpAndTheRecordsAreFreedAtTheEnd)
{
    SimRun run = TestRunSim("mission_run", kTestIniDebugOn, {{"ZR4_FRAMES", "20"}, {"ZR4_FRAME_MS", "50"}});
    EXPECT_EQ(run.status, 0) << run.log;
    for (const char *name : {"ZR4X10.DAT", "ZR4X10.TXT"})
        EXPECT_EQ(run.log.find(std::string("FILE READ ERROR: ") + run.dir + "/simdata\\" + name), std::string::npos)
            << run.log;
    EXPECT_EQ(run.log.find("ZR4X10"), std::string::npos) << "no line names the mission files\n" << run.log;
    ExpectInOrder(run.log, {"DeAllocReadFiles()", "DeAllocMisnObjVars()"});
}

}  // namespace
