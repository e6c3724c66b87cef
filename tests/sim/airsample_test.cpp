// The air-to-air sample flown in-process: the mission file of the game tree loaded as the
// mission image, started, and the simulation pass repeated over the fake world until the
// controller ends the mission.
#include "tests/sim/sample_flight.h"
#include "sim/objtable.h"
#include "gfx/scenestate.h"
#include <cstring>

namespace {

// What a flight of the sample left beyond the log: the state the checks read, taken before
// the flight's tables are put back.
struct AirFlight {
    SampleFlightLog f;
    int8_t outcome = 0;
    int32_t endFlag = 0, kills0 = 0, kills1 = 0;
    uint8_t banditInvalid[2] = {0, 0};
};

class AirToAirSample : public SampleFlightTest {
protected:
    const char *Tag() const override { return "airsample"; }

    void Fly(AirFlight *out)
    {
        // Sea everywhere, which the probes ahead of a diving aircraft see as the world's would.
        WorldFakeSettings world;
        world.waterFromWorldX = INT32_MIN;
        world.raysMeetGround = true;
        FlySample({"airsample-run", "m04-air", MkwAirToAirMission(), world, {}, {}}, &out->f, [out] {
            out->outcome = MissionOutcome;
            out->endFlag = RunResultWord(RES_END_FLAG);
            out->kills0 = RunResultWord(RES_KILLS_0);
            out->kills1 = RunResultWord(RES_KILLS_1);
            for (int i = 0; i < 2; i++) out->banditInvalid[i] = MissionRecord(2 + i)->invalid;
        });
    }
};

// The fighters fly and fight: the friendly fighter and the bandits launch their missiles, a
// bandit is shot down by the friendly fighter ("BANDIT 1 killed by VIPER 2" on the message
// line), and none of it counts as the player's.
TEST_F(AirToAirSample, TheFightersLaunchAndTheFriendlyFighterScores)
{
    AirFlight a;
    ASSERT_NO_FATAL_FAILURE(Fly(&a));
    const SampleFlightLog &f = a.f;
    if (f.skipped) GTEST_SKIP() << "the sample world has no control data for the sample's aircraft types";
    size_t launches = 0;
    for (size_t at = f.log.find("   Reset 'command fire' for: "); at != std::string::npos;
         at = f.log.find("   Reset 'command fire' for: ", at + 1))
        launches++;
    EXPECT_GE(launches, 3u) << f.log.substr(0, 20000);
    EXPECT_NE(f.lines.find("BANDIT 1 killed by VIPER 2"), std::string::npos) << f.lines;
    EXPECT_EQ(a.kills0, 0);
    EXPECT_EQ(a.kills1, 0);
}

// The friendly fighter wins alone: the player flies straight and fires nothing, and its kill
// counters stay 0. Both bandits take VIPER 2, the nearest enemy, and in the first merge VIPER 2
// and BANDIT 1 launch in the same pass; VIPER 2's flares take BANDIT 1's missile (an enemy
// missile is seduced 13 times in 16 at its one decoy draw; the first draw of this flight is 1),
// its own missile downs BANDIT 1, BANDIT 2 spends its missiles on the invulnerable player and
// falls to VIPER 2 later; the controller's SPLASH TWO and END MISSION 0 end the flight won.
TEST_F(AirToAirSample, TheFriendlyFighterDestroysBothBandits)
{
    AirFlight a;
    ASSERT_NO_FATAL_FAILURE(Fly(&a));
    const SampleFlightLog &f = a.f;
    if (f.skipped) GTEST_SKIP() << "the sample world has no control data for the sample's aircraft types";
    EXPECT_NE(f.log.find("   Reset 'command fire' for: "), std::string::npos) << f.log.substr(0, 20000);
    EXPECT_EQ(a.outcome, -1) << f.passes << "\n" << f.lines;
    EXPECT_NE(f.lines.find("killed by"), std::string::npos) << f.lines;
    EXPECT_EQ(a.endFlag, 1);
    for (int i = 0; i < 2; i++) EXPECT_EQ(a.banditInvalid[i], MREC_INVALID_ALL) << i;
    EXPECT_EQ(a.kills0, 0);
    EXPECT_EQ(a.kills1, 0);
}

}  // namespace

