// The sample missions flown end to end: zr4sim itself, headless, in a fresh copy of the game
// tree, reached through its own menus by a key script as a player would fly it, ending by the
// quit prompt so that "ZR4.RES" keeps the mission's results. Each script block says what the
// pilot does at that frame and why; the frame time is 66 ms (a frame factor of about 1.0).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/worldpos.h"
#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"
#include "world/worlddata.h"

namespace {

// Scan codes of the flight keys the scripts press.
enum : int { KS_0 = 0x0B, KS_G = 0x22, KS_B = 0x30, KS_1 = 0x02, KS_3 = 0x04, KS_4 = 0x05, KS_9 = 0x0A, KS_T = 0x14 };
enum : int { KS_BACKSLASH = 0x2B, KS_N = 0x31, KS_SHIFT = 0x2A, KS_BACKSPACE = 0x0E, KS_F = 0x21, KS_A = 0x1E };

struct SampleRun {
    SimRun run;
    std::string res;  // "ZR4.RES", empty when the run wrote none
    int32_t Word(int32_t offset) const
    {
        int32_t v = 0;
        if (offset >= 0 && (size_t)offset + 4 <= res.size()) std::memcpy(&v, res.data() + offset, 4);
        return v;
    }
    // What a failed check shows: the end of the log.
    std::string Tail() const
    {
        const size_t n = run.log.size();
        return "debug.txt ends:\n" + run.log.substr(n > 6000 ? n - 6000 : 0) + "\nstderr:\n" + run.stderrText;
    }
};

// Runs the sample `name` of samples/missions/ (empty: the game tree's own mission file) with
// the script, capped well past the script's last frame.
SampleRun FlySample(const std::string &tag, const std::string &name, const KeyScript &keys,
                    const std::string &cheats = "")
{
    SimRunExtras extras;
    if (!name.empty()) {
        const std::string from = std::string(ZR4_GAME_DIR) + "/samples/missions/" + name + "/";
        extras.files["simdata/ZR4X10.DAT"] = TestReadFile(from + "ZR4X10.DAT");
        extras.files["simdata/ZR4X10.TXT"] = TestReadFile(from + "ZR4X10.TXT");
    }
    std::map<std::string, std::string> env = {{"ZR4_FRAMES", std::to_string(keys.Frame() + 400)},
                                              {"ZR4_FRAME_MS", "66"}};
    KeyScriptInstall(keys, &extras, &env);
    const std::string ini = "[Sim Modes]\r\nsimDebugOutput=1\r\n[Sim Cheats]\r\n" + cheats;
    SampleRun r;
    r.run = TestRunSim(tag, ini, env, {}, 240, extras);
    r.res = TestReadFile(r.run.dir + "/simdata/ZR4.RES");
    return r;
}

// The quit every run ends with: Alt+X, then the prompt's yes key.
KeyScript &Quit(KeyScript &keys) { return keys.Chord(KS_ALT, KS_X).Wait(4).Key(KS_Y); }

// What every run that quit shows: the log's closing lines, status 255 (exit code -1) and the
// run-result file with exit mode 4.
void ExpectQuit(const SampleRun &r)
{
    EXPECT_EQ(r.run.status, 255) << r.Tail();
    ExpectInOrder(r.run.log, {"Initialization complete - game is now running...", "Writing log file", "Exit code: -1"});
    ASSERT_EQ(r.res.size(), (size_t)RES_BLOCK_BYTES) << r.Tail();
    EXPECT_EQ(r.Word(RES_EXIT_MODE), 4);
}

TEST(SampleMissions, FreeFlightFromSanFrancisco)
{
    KeyScript keys;
    keys.FreeFlight(1)
        .Wait(30).Key(KS_0)     // full military power; the brakes are off on the runway
        .Wait(250).Hold(KS_DOWN, 7)  // about 150 knots: the stick back to rotate
        .Wait(60).Key(KS_G)     // airborne and climbing: gear up
        .Wait(700);             // the climb through 4,000 feet
    Quit(keys);
    SampleRun r = FlySample("e2e_free", "", keys, "simNoCrashes=1\r\nsimInvulnerable=1\r\n");
    ExpectQuit(r);
    ExpectInOrder(r.run.log, {"Starting player at runway Id: 104", "runway Z:", "runway X:",
                              "Initialization complete - game is now running..."});
    EXPECT_GT(r.Word(RES_END_CLOCK), 0) << "the flight time";
    EXPECT_GT(r.Word(RES_LARGEST_380), FeetToUnits(4000)) << "the largest altitude";
}

TEST(SampleMissions, Training)
{
    // The three waypoints lie some ten to fifteen miles apart around the bay at 3,000 feet; the
    // autopilot flies them in turn and steps the steerpoint at each, and after WP3 goes on to
    // the two steerpoints home: APPR, 12 miles out on the centre line of 01R over the sea, and
    // FINAL, 6 miles out. Near FINAL the pilot takes over and flies the approach by hand.
    KeyScript keys;
    keys.Mission(3)
        .Wait(30).Key(KS_ENTER)         // the briefing page: start the mission on 01R
        .Wait(10).Key(KS_0)             // full military power down the runway
        .Wait(250).Hold(KS_DOWN, 7)     // about 150 knots: the stick back to rotate
        .Wait(60).Key(KS_G)             // airborne and climbing: gear up
        .Wait(100).Chord(KS_SHIFT, KS_A)  // clear of the ground: the autopilot takes WP1
        .Wait(20).Chord(KS_ALT, KS_T)   // time compression for the legs, 2:1
        .Wait(4).Chord(KS_ALT, KS_T)    // and 3:1
        .Wait(1500).Key(KS_1)           // WP3 passed some 1,300 frames on: "OBJECTIVE ACHIEVED!",
                                        // answered "continue and return to base"; the autopilot
                                        // flies on by APPR toward FINAL
        .Wait(1155).Key(KS_A)           // near FINAL at 4,000 feet and 450 knots, 700 feet east of
                                        // the centre line on 017: the autopilot off,
        .Chord(KS_ALT, KS_T)            // time compression off,
        .Key(KS_1)                      // idle power (the "1" answer's 10 percent was the
                                        // autopilot's to change) to slow down,
        .Key(KS_G)                      // and the gear down
        .Wait(2).Hold(KS_RIGHT, 3)      // a 16-degree bank to the right, onto the centre line
        .Wait(73).Key(KS_3)             // slowed to 200 knots: 30 percent power
        .Wait(4).Hold(KS_LEFT, 3)       // wings level on 028, the runway's heading
        .Wait(47).Hold(KS_UP, 2)        // 3,400 feet, 5 miles out: far above the glide path,
        .Wait(2).Hold(KS_UP, 2)         // so the nose 9 degrees down to meet it
        .Wait(624).Hold(KS_DOWN, 2)     // 840 feet, 2.3 miles out, on the 3-degree path: the
        .Wait(2).Hold(KS_DOWN, 2)       // nose up to 3 degrees below the horizon
        .Wait(2).Hold(KS_DOWN, 2)
        .Wait(2).Hold(KS_DOWN, 1)
        .Wait(1).Key(KS_4)              // and 40 percent power: about 235 knots down the path
        .Wait(528).Key(KS_1)            // 50 feet over the runway: idle power
        .Hold(KS_DOWN, 2)               // and the flare, the nose 1 degree up
        .Wait(2).Hold(KS_DOWN, 2)
        .Wait(100);                     // the touchdown some 3,000 feet down the runway at about
                                        // 125 knots; the quit comes during the roll-out
    Quit(keys);
    // Crashes are not cheated away: the touchdown must be a landing.
    SampleRun r = FlySample("e2e_training", "m03-training", keys, "simNoCrashes=0\r\nsimInvulnerable=1\r\n");
    ExpectQuit(r);
    ExpectInOrder(r.run.log, {"redoselect()", "select1c()", "Starting player at runway Id: 104", "runway Z:", "runway X:",
                              "select1d()", "Initialization complete - game is now running..."});
    EXPECT_EQ(r.run.log.find("Player has died - ending mission."), std::string::npos) << r.Tail();
    EXPECT_EQ(r.Word(RES_END_FLAG), 1) << r.Tail();
    // The touchdown on the runway (not a deck) at a landing speed, wings and nose near level.
    EXPECT_EQ(r.Word(RES_LANDING_STATE), 0) << r.Tail();
    EXPECT_GE(r.Word(RES_LANDING_104), 100) << "the touchdown airspeed";
    EXPECT_LE(r.Word(RES_LANDING_104), 180) << "the touchdown airspeed";
    // Roll and pitch are whole degrees of a full turn: 359 is a degree below level.
    const auto fromLevel = [](int32_t degrees) { return std::min(degrees, 360 - degrees); };
    EXPECT_LE(fromLevel(r.Word(RES_LANDING_108)), 10) << "the touchdown roll " << r.Word(RES_LANDING_108);
    EXPECT_LE(fromLevel(r.Word(RES_LANDING_112)), 10) << "the touchdown pitch " << r.Word(RES_LANDING_112);
}

TEST(SampleMissions, CarrierStart)
{
    // The controller's box reaches some thirty miles west along the carrier's track but only
    // about five miles north of it: the way out is a turn to the north.
    KeyScript keys;
    keys.Mission(6)
        .Wait(30).Key(KS_ENTER)       // the briefing page: start the mission
        .Wait(10).Key(KS_9)           // 90 percent power on the catapult
        .Wait(60).Hold(KS_DOWN, 4)    // the catapult has fired: the stick back to climb away
        .Wait(58).Key(KS_G)           // clear of the deck and climbing: gear up
        .Wait(2).Hold(KS_RIGHT, 10)   // a right bank of about 60 degrees
        .Wait(20).Hold(KS_DOWN, 6)    // pulled round through north
        .Wait(120).Hold(KS_LEFT, 10)  // rolled out heading about 340
        .Wait(1700);                  // out of the box, its message, the end 30 s later
    Quit(keys);
    SampleRun r = FlySample("e2e_carrier", "m06-carrier", keys, "simNoCrashes=1\r\nsimInvulnerable=1\r\n");
    ExpectQuit(r);
    // The mission load's two script passes put the player on the deck before the flight starts.
    ExpectInOrder(r.run.log, {"redoselect()", "select1c()", "Starting player on carrier position:  1", "select1d()",
                              "Initialization complete - game is now running..."});
    EXPECT_EQ(r.run.log.find("ERROR: Object not allowed on carrier deck:"), std::string::npos);
    EXPECT_EQ(r.Word(RES_END_FLAG), 1) << r.Tail();
}

TEST(SampleMissions, AirToAir)
{
    // The player flies west at 15,000 feet with VIPER 2 off the right wing; the two bandits come
    // head-on from 25 miles west at 450 knots, so no turn is needed: they close at some 870
    // knots and are inside the AIM-120's range some 40 s after the start. VIPER 2 fires nothing in
    // this run: its AIM-9s are chosen only inside two miles, and at that range in the head-on pass
    // the bandit pointing at it makes it defend; its first shot comes in the turn after the pass
    // (some 68 s in, when the player holds fire), and by then the player's two AIM-120s have shot
    // both bandits down (about 55 s and 61 s in).
    KeyScript keys;
    keys.Mission(4)
        .Wait(30).Key(KS_ENTER)   // flying (an air start takes the road without a briefing): the
                                  // air-to-air weapon cycle selects the AIM-9
        .Wait(10).Key(KS_ENTER)   // and, the next in the cycle, the AIM-120
        .Wait(10).Key(KS_T)       // the first radar contact is the wingman, close off the right wing
        .Wait(4).Key(KS_T)        // the next is BANDIT 1, dead ahead: the seeker locks on it
        .Wait(600).Key(KS_SPACE)  // locked and in range: the first AIM-120, at BANDIT 1
        .Wait(20).Key(KS_T)       // the next contact, BANDIT 2, a mile north of it: the seeker moves
        .Wait(40).Key(KS_SPACE)   // locked again: the second AIM-120, at BANDIT 2
        .Wait(600);               // both hit; "SPLASH TWO", then "OBJECTIVE ACHIEVED!" 5 s later
    Quit(keys);
    SampleRun r = FlySample("e2e_air", "m04-air", keys, "simNoCrashes=1\r\nsimInvulnerable=1\r\n");
    ExpectQuit(r);
    ExpectInOrder(r.run.log, {"redoselect()", "select1c()", "select1d()", "Initialization complete - game is now running...",
                              "   Reset 'command fire' for: ", "   Reset 'command fire' for: "});
    EXPECT_GE(r.Word(RES_MRM_FIRED), 1) << "AIM-120s fired";
    EXPECT_GE(r.Word(RES_MRM_HITS), 1) << "AIM-120 hits";
    EXPECT_GE(r.Word(RES_KILLS_0), 1) << "enemy aircraft destroyed";
    EXPECT_EQ(r.Word(RES_END_FLAG), 1) << r.Tail();
}

TEST(SampleMissions, AirToGround)
{
    // The player flies east at 8,000 feet with HAMMER 2 off the right wing; the bunker is eight
    // miles ahead in the valley, the SAM site two miles beyond it. HAMMER 2's own AGM-65 reaches
    // the bunker some 40 s after the start, and the SAM site sees an aircraft only inside about
    // six miles: the player goes in on the afterburner so that the site engages it first.
    KeyScript keys;
    keys.Mission(5)
        .Wait(30).Key(KS_BACKSLASH)        // flying (an air start has no briefing): afterburner
        .Wait(4).Key(KS_N)                 // the next steerpoint, KSFO
        .Wait(4).Chord(KS_SHIFT, KS_N)     // and back to TARGET: the bunker becomes the target
        .Wait(4).Key(KS_BACKSPACE)         // the first air-to-ground weapon: the AGM-65
        .Wait(300).Key(KS_SPACE);          // "IN RNG" about five miles out: the AGM-65 goes
    for (int i = 0; i < 25; i++)           // inside the SAM site's reach: flares every 1.3 s
        keys.Wait(20).Key(KS_F);           // while its missile is inbound
    keys.Wait(300);                        // the bunker destroyed, "OBJECTIVE ACHIEVED!" 5 s later
    Quit(keys);
    SampleRun r = FlySample("e2e_ground", "m05-ground", keys, "simNoCrashes=1\r\nsimInvulnerable=1\r\n");
    ExpectQuit(r);
    ExpectInOrder(r.run.log, {"redoselect()", "select1c()", "select1d()", "Initialization complete - game is now running...",
                              "   Reset 'command fire' for: "});
    EXPECT_GE(r.Word(RES_AGM_FIRED), 1) << "AGM-65s fired";
    EXPECT_GE(r.Word(RES_AGM_HITS), 1) << "AGM-65 hits";
    EXPECT_GE(r.Word(RES_FLARES_EXPENDED), 1) << "flares";
    // The site launched at the player: a flare drew its missile off, or the missile hit.
    EXPECT_TRUE(r.Word(RES_FLARES_DECOYED) >= 1 || r.Word(RES_EVENT_FLAG_332) != 0 || r.Word(RES_EVENT_FLAG_344) != 0)
        << r.Tail();
    EXPECT_EQ(r.Word(RES_END_FLAG), 1) << r.Tail();
}

}  // namespace
