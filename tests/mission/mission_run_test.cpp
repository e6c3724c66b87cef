// The simulator run headless on the sample world: the mission files load at start-up and the
// mission-object block is freed at shut-down.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_mission.h"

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
    // The menu's backdrop is a free flight, started through the mission start.
    EXPECT_EQ(run.log.find("MISSION INITIALIZATION ERROR"), std::string::npos) << run.log;
}

TEST(MissionRun, AMissionOfNinetyOneDynamicObjectsEndsTheRun)
{
    MkwMission m = MkwFreeFlightMission();
    for (int id = 1; id <= 91; id++) {
        MkwScript s;
        s.id = id;
        s.commands = {MkwCmd(OP_OBJVAR, (int16_t)id, {0xC0, 0xA01C0005})};  // a MiG-25
        m.scripts.push_back(s);
    }
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(MkwMissionImage(m, &image, &error)) << error;
    SimRunExtras extras;
    extras.files["simdata/ZR4X10.DAT"] = std::string(image.begin(), image.end());
    SimRun run = TestRunSim("mission_run_91", kTestIniDebugOn, {{"ZR4_FRAMES", "20"}, {"ZR4_FRAME_MS", "50"}}, {},
                            120, extras);
    // The process's own status follows the run result's exit mode, which the failed start
    // leaves alone; the log carries the exit code.
    EXPECT_EQ(run.status, 0) << run.log;
    ExpectInOrder(run.log, {"TOO MANY DYNAMIC OBJECTS", "MISSION INITIALIZATION ERROR", "Exit code: -1",
                            "Exiting WinMain()"});
}

}  // namespace
