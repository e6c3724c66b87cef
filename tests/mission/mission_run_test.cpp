// The simulator run headless on the sample world: the mission files load at start-up and the
// mission-object block is freed at shut-down.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace {

TEST(MissionRun, TheSampleMissionLoadsAtStartUpAndTheRecordsAreFreedAtTheEnd)
{
    SimRun run = TestRunSim("mission_run", kTestIniDebugOn, {{"ZR4_FRAMES", "20"}, {"ZR4_FRAME_MS", "50"}});
    EXPECT_EQ(run.status, 0) << run.log;
    // Other files of the world may be missing still; the mission's two never are.
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);) {
        bool error = line.find("FILE READ ERROR") != std::string::npos ||
                     line.find("ERROR: INSUFFICIENT") != std::string::npos;
        EXPECT_FALSE(error && line.find("ZR4X10") != std::string::npos) << line;
    }
    ExpectInOrder(run.log, {"DeAllocReadFiles()", "DeAllocMisnObjVars()"});
}

}  // namespace
