// The avionics library in headless runs of the simulator: with it the start-up and shut-down
// log their lines and no box is shown; without "simdata/libzr4mfd.so" the box is shown once and
// the run still ends in order.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace {

const char *kBox = "Zephyrider IV ERROR: Could not initialize ZR4MFD.DLL. A required component of Zephyrider IV "
                   "was not found. Please reinstall and try again.";

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST(AvionicsRun, StartsAndStopsWithTheLibraryAndRunsOnWithout)
{
    const std::map<std::string, std::string> env = {{"ZR4_FRAMES", "3"}, {"ZR4_FRAME_MS", "33"}};
    SimRun with = TestRunSim("avionics_with", kTestIniDebugOn, env);
    EXPECT_EQ(with.status, 0) << with.stderrText;
    ExpectInOrder(with.log, {"Starting up Avionics", "Shutting down Avionics"});
    EXPECT_EQ(Count(with.stderrText, "ZR4MFD.DLL"), 0u) << with.stderrText;

    SimRunExtras extras;
    extras.removed = {"simdata/libzr4mfd.so"};
    SimRun without = TestRunSim("avionics_without", kTestIniDebugOn, env, {}, 120, extras);
    EXPECT_EQ(without.status, 0) << without.stderrText;
    EXPECT_EQ(Count(without.stderrText, kBox), 1u) << without.stderrText;
    EXPECT_EQ(Count(without.stderrText, "ZR4MFD.DLL"), 1u) << without.stderrText;
    ExpectInOrder(without.log, {"Starting up Avionics", "Shutting down Avionics"});
}

}  // namespace
