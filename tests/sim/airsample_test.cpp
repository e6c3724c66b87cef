// The air-to-air sample flown in-process: the mission file of the game tree loaded as the
// mission image, started, and the simulation pass repeated over the fake world until the
// controller ends the mission.
#include "tests/sim/sample_flight.h"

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

// Not run yet. The end wanted here is the friendly fighter's alone: the player flies straight and
// fires nothing, and its kill counters stay 0. The rules make the first merge an exchange: both
// bandits take VIPER 2, the nearest enemy, as their target; nobody fires head-on (a threat
// pointing at an AI makes it turn away), and once the turn opens the geometry VIPER 2 and BANDIT 1
// launch in the same pass (some 55 s in, 2,770 units apart), since every AI decides on the same
// world steps. No fighter of the sample carries flares or chaff, so a warned target dispenses
// nothing; each AIM-9 flies straight past its target while it may not steer, turns, runs it down
// from behind and hits some 10 s later (most do; the rest run out of guidance after a long chase),
// while the target, breaking off close to the point it evades to, holds a shallow turn for 20 s.
// VIPER 2 and BANDIT 1 fall together; BANDIT 2 spends its missiles on the invulnerable player and,
// with none left, evades for the rest of the flight, and the timer's END MISSION 3 ends it. The
// player's own AIM-120s would end it won, but those kills would be the player's. Other placements
// (VIPER 2 left or right, 500 to 3,000 feet out, above or below; the bandits apart, higher or
// lower, or one behind the other) end the same way, one against one as well; with VIPER 2 also
// some 1,500 feet ahead about two placements in five end won, as the bandits then happen to spend
// their missiles on the player: a coin toss, not a behaviour to test.
// Countermeasures do not settle it either. With the same 30 flares and 30 chaff on all three
// fighters every warned target dispenses, but each missile gets one decoy draw (the low nibble
// of the generator): below 13 of 16 seduces a bandit's AIM-9, below 5 of 16 one of VIPER 2's.
// This flight's generator starts at 1, so the first draw, the bandit's missile at VIPER 2 in
// the merge, is 14 and misses: the same exchange as above. Started from 1 to 32 instead, the
// fight ends won in 16 of 32 with VIPER 2 1,500, 2,000 or 3,000 feet off the right wing, 12 at
// 500, 2 at 1,000 and none at 2,500; on the left 16 at 1,500, 14 at 2,000, 6 at 1,000 and none
// at 500 or 3,000. In the won flights the flare takes the bandit's first missile, VIPER 2 downs
// BANDIT 1, BANDIT 2 spends its missiles on the player and falls to VIPER 2 some 200 s in. And the
// bandits' chaff then takes one of the player's two AIM-120s in the sample flown through the
// menus, which then does not end won; so the sample's fighters carry none.
TEST_F(AirToAirSample, DISABLED_TheFriendlyFighterDestroysBothBandits)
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
