// The built-in screen scripts: every screen the flow, the menus and the pages queue has one,
// every script reads through the engine without a fault, the flow's texts come back from the
// scripts, the named value fields lie where their writers expect them, and what the flow writes
// into the block is what the engine draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/flightstart.h"
#include "app/gameflow.h"
#include "app/missionend.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/mobjfields.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "net/netgame.h"
#include "sim/simloop.h"

namespace {

// Runs the built-in screen scripts without a real renderer: the fixture puts a recorder into the
// driver table, so text a script draws ends up in g_text. Some tests look only at the script data,
// through the script, line, text and field lookups; the others queue a screen, run the scripts and
// compare the recorded strings. The engine's state is global, so SetUp puts in known values before
// each test and Draw resets the screen state before each screen. Values are written straight into
// the script lines, which is why exact offsets and lengths matter as much as the wording.
std::vector<std::string> g_text;
// Position is dropped and the string is copied, so a recorded line stays as it was drawn even if
// the script text behind the pointer is rewritten later.
void RecordText(int, int, const char *t) { g_text.push_back(t); }

// Fixture that isolates the screen engine: fixed globals, a recording driver table, and a helper
// that runs one screen by itself.
class ScreenTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole table is copied first and the two text entries replaced afterwards; the other
        // way round the copy would wipe out the recorder.
        g_driverVect = g_driverNoopSet;
        g_driverVect.ScreenTextDraw = RecordText;
        // Plain and framed text share one recorder, so a test sees them in one list in drawing
        // order and cannot tell which entry was used.
        g_driverVect.ScreenTextDrawFramed = RecordText;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        ScreenMetrics.width = 800;
        ScreenMetrics.height = 600;
        SimPaused = 1;
        InFlightMenuActive = WorldBehindScreens = 0;
        ScreenQueue.entryParams[0] = 0;
        ScreenStateReset();
    }
    void TearDown() override
    {
        ScreenStateReset();
        // Takes RecordText out of the global table again, so nothing that runs after the test
        // still adds to g_text.
        g_driverVect = DriverVect{};
        SimPaused = 0;
    }
    // Draws one screen alone and returns a copy of its text lines in drawing order. The reset
    // comes before the run and not after it, so a caller can still read the state the run left, as
    // the test of ScreenQueue.done does.
    std::vector<std::string> Draw(uint16_t id)
    {
        ScreenStateReset();
        ScreenQueueAdd(id);
        // Cleared just before the run, so the result holds this run's text and nothing from an
        // earlier draw in the same test.
        g_text.clear();
        ScreenScriptRun();
        return g_text;
    }
};

// Gathers the screen numbers from several lists and asks for each script's start. EXPECT does not
// stop at a failure, so one run names every missing screen.
TEST_F(ScreenTableTest, EveryScreenTheFlowAndThePagesQueueHasAScript)
{
    std::vector<int> ids = {0x15, 0x16, 0x17, 0x19, 0x3a, 0x3b, 0x3c, 0x46, 0x47, 0x49, 0x4a, 0x4d, 0x4e, 0x52,
                            0x53, 0x54, 0x57, 0x5b, 0x5c, 0x5d, 0x79, 0x7a, 0x83, 0x84, 3, 4, 6, 9};
    // 0x1d to 0x34 is 29 to 52, which the range 27 to 56 below covers again. Duplicates do no
    // harm; they only repeat a lookup.
    for (int id = 0x1d; id <= 0x34; ++id) ids.push_back(id);
    // The menus and pages: the title page, the pause panel, the confirmation, the statistics,
    // the help and orders pages, the pause menu's tabs and pages, free flight, weather, the
    // time of day, the calibration pages, the option pages' value lines and the button list.
    const int pages[] = {2,   8,   13,  14,  15,  16,  17,  18,  19,  20,  57,  63,  95,  134, 144, 145, 147,
                         148, 151, 161, 162, 163, 164, 169, 193, 195, 197, 202, 203, 204, 221, 290, 308, 333,
                         352, 369, 382};
    ids.insert(ids.end(), std::begin(pages), std::end(pages));
    // Both ends belong to the range: {284, 290} adds seven numbers, 284 up to and including 290.
    const int ranges[][2] = {{27, 56}, {135, 166}, {235, 245}, {261, 268}, {271, 282}, {284, 290}, {291, 315},
                             {321, 333}, {341, 357}, {361, 369}, {371, 386}, {392, 406}, {168, 180}};
    for (const auto &r : ranges)
        for (int n = r[0]; n <= r[1]; ++n) ids.push_back(n);
    for (int id : ids) EXPECT_NE(ScreenBuiltinScript(id).start, nullptr) << "screen " << id;
    // Numbers without a script must give a null start and not a neighbour's script: 0 lies below
    // the first number, 407 just past the highest one listed above, and 24 is a gap between 0x17
    // and 0x19.
    EXPECT_EQ(ScreenBuiltinScript(0).start, nullptr);
    EXPECT_EQ(ScreenBuiltinScript(407).start, nullptr);
    EXPECT_EQ(ScreenBuiltinScript(24).start, nullptr);
}

TEST_F(ScreenTableTest, EveryScriptReadsThroughWithoutAFault)
{
    // The counter is compared with its value at the start, so errors counted by earlier tests do
    // not matter here.
    uint32_t errors = DebugInternalErrors();
    // Screen numbers start at 1, hence the inclusive upper bound; gaps in the numbering are
    // skipped.
    for (int n = 1; n <= SCREEN_BUILTIN_COUNT; ++n) {
        if (!ScreenBuiltinScript(n).start) continue;
        std::vector<std::string> drawn = Draw((uint16_t)n);
        EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE) << n;
        int lines = 0;
        // A null line marks the end of the script, so the loop needs no line count.
        for (int i = 0; ScreenBuiltinLine(n, i); ++i) {
            int length = 0;
            ScreenBuiltinLine(n, i, &length);
            // The length includes five code characters ahead of the text. A line of length 5 has
            // no text and is not expected in the recording; one of length 6 has a single character
            // and is.
            if (length > 5) ++lines;
        }
        EXPECT_EQ((int)drawn.size(), lines) << "screen " << n << ": every text line drawn";
    }
    EXPECT_EQ(DebugInternalErrors(), errors);
}

// Compares whole texts, with script lines joined by newlines. Leading and trailing blanks count,
// since they are part of the stored lines.
TEST_F(ScreenTableTest, TheFlowsTextsComeFromTheScripts)
{
    // The id is 16 bits wide because flags can sit above the screen number: 0x1022 is screen 0x22
    // with a flag and must give the same text.
    struct Case {
        uint16_t id;
        const char *text;
    } cases[] = {
        {0x1d, "Waiting for game server "},
        {0x1e, "Aborting game link up "},
        {0x1f, "Timed out waiting for Server "},
        {0x20, "Time remaining waiting for the\nZEPHYRIDER IV Game Server: \n\n\n\nPress Esc to abort and exit "},
        {0x21, "\nEntering you into the game \n\n\n\nPress Esc to abort and exit "},
        {0x22, "Game is full, please try later "},
        {0x23, "Team is full, please try later "},
        {0x24, "Entry denied.  Possible Server problem. "},
        {0x25, "Entry failed, check server "},
        {0x26, "The ZEPHYRIDER IV game server you are \ntrying to join is of an older version. \n"
               "Please try joining a different game. \nOkay [Esc] "},
        {0x27, "The ZEPHYRIDER IV game server you are \ntrying to join is of a newer version. \n"
               "Please download a newer version of ZEPHYRIDER IV. \nOkay [Esc] "},
        {0x28, " xxx % "},
        {0x33, "Server has paused the game \nPlease stand by "},
        {0x3b, "Exit ZEPHYRIDER IV . . . Y / N\n\nRestart Mission . . . . . . R"},
        {0x3c, "Exit ZEPHYRIDER IV . . . Y / N"},
        {9, ""},
        {0x46, "ESC TO MENU "},
        {0x47, "TO START MISSION: PRESS ENTER "},
        {0x83, "READY TO LAUNCH\n  - Power Up\n  - Release Brake"},
        {0x84, "CLEAR FOR TAKEOFF"},
        {3, "You are now in a modified \n\"OFF-THE-RECORD\" practice mission "},
        {4, "Restarting the modified \n\"OFF-THE-RECORD\" practice mission "},
        {0x1c, "NETWORK LINK NOT ESTABLISHED"},
        {0x29, "You are now a game SERVER "},
        {0x2a, " Name in use - make another."},
        {0x79, "YOU ARE IN A 'NO-FLY' ZONE! \n   HEAD BACK IMMEDIATELY    "},
        {0x7a, "SUCCESSFUL CARRIER LANDING! \nLift your tail hook to get  \nRe-fueled, Re-armed and \n"
               "Re-positioned for a cat launch "},
        {0x2d, "Hit  [Spacebar]  to restart flight "},
        {0x2e, "Restarting your flight now "},
        {0x2c, "You are the only player in this game "},
        {0x32, "Lives exhausted \nServer remaining active "},
        {0x15, "          NICE BELLY LANDING! \nTHIS PLANE'S GONNA NEED SOME WORK THOUGH. "},
        {0x16, "    FINE ARRESTED BELLY LANDING! \nWHAT HAPPENNED TO YOUR LANDING GEAR? "},
        {0x17, "SAFE BELLY LANDING! \n   DECK IS DIRTY    \nWAVING OFF INCOMING "},
        {0x5b, "   You have survived a belly landing\n      Rescue copter is on the way.   "},
        {0x5c, "    You have survived a water landing\nRescue copter has been dispatched for you.\n"
               "   INFLATE YOUR LIFE VEST.  GOOD LUCK. "},
        {0x4d, "That was a SPECTACULAR BAILOUT! \n  Rescue copter is on the way    "},
        {0x4e, "YOU DID NOT SURVIVE YOUR BAILOUT"},
        {0x2b, "Server has left the game \nGame Over "},
        {0x2f, "Game time has elapsed \nGame Over "},
        {0x30, "Player hit kill limit \nGame Over "},
        {0x31, "Lives exhausted \nGame Over "},
        {0x53, "    OBJECTIVE ACHIEVED!\n\nSELECT:  (press 1 or 2)\n\n1.  Continue and return to base\n"
               "    for full credit.\n\n              or\n\n2.  Auto-land at base now and\n"
               "    receive credit for achieving\n    the mission objective."},
        // The blank second line is the hit prompt's field.
        {0x52, "     MISSION CAN NO LONGER BE ACHIEVED.\n                                            \n\n"
               "       SELECT:  (press 1 or 2)\n\n"
               "         1.  Continue and return to base.\n                  or\n"
               "         2.  Auto-land at base now."},
        {0x3a, "   LANDING SUCCESSFUL! "},
        {6, " MISSION COMPLETE.\nGREAT FLYING, ACE!"},
        {0x57, "YOU WERE SUCCESSFUL IN THE MISSION GOAL, \n       BUT YOUR LANDING... WELL,         \n"
               " GIVE IT ANOTHER GO FOR MISSION CREDIT.  "},
        {0x54, "PREVIEW A MISSION "},
        {0x49, " PGUP,PGDN,<,>,Esc \n OR ENTER MISSION #     "},
        {0x5d, "ARE YOU SURE? (Y/N)"},
        {13, "ARE YOU SURE?\n\nTHIS MISSION RECORD WILL\nBE ERASED!  OK? (Y/N)_"},
        {0x1022, "Game is full, please try later "},  // flags do not change the text
    };
    // EXPECT_STREQ treats null and "" as different, so screen 9 has to return an empty string,
    // while the ids below, which have no text, have to return null.
    for (const Case &c : cases) EXPECT_STREQ(ScreenBuiltinText(c.id), c.text) << std::hex << c.id;
    EXPECT_EQ(ScreenBuiltinText(SCREEN_PAGE_T | 5), nullptr);
    EXPECT_EQ(ScreenBuiltinText(407), nullptr);
    EXPECT_EQ(ScreenBuiltinText(24), nullptr);
}

// Checks that each listed field starts with the expected text and lies inside the line of the
// screen that shows it. A writer that fills a field in place relies on both its address and its
// length.
TEST_F(ScreenTableTest, ValueFieldsLieInTheirLinesWithTheirStartTexts)
{
    struct Case {
        ScreenFieldId id;
        int screen;
        const char *text;
    } cases[] = {
        {SCREEN_FIELD_NUMBER, 0x28, " xxx % "},
        {SCREEN_FIELD_PLAYER_EVENT, 52, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
        {SCREEN_FIELD_GAME_1, 276, "unavailable                "},
        {SCREEN_FIELD_GAME_4, 279, "unavailable                "},
        {SCREEN_FIELD_ORDERS_HEADING, 20, "           "},
        {SCREEN_FIELD_TIME_HOURS, 202, "00"},
        {SCREEN_FIELD_TIME_MINUTES, 203, "00"},
        {SCREEN_FIELD_BANDITS, 139, "0"},
        {SCREEN_FIELD_WEATHER_HIGH_COVER, 236, " OVERCAST"},
        {SCREEN_FIELD_WEATHER_MIDDLE_COVER, 237, "  CLEAR  "},
        {SCREEN_FIELD_WEATHER_LOW_COVER, 238, "SCATTERED"},
        {SCREEN_FIELD_WEATHER_HIGH_LAYER, 239, "37"},
        {SCREEN_FIELD_WEATHER_MIDDLE_LAYER, 240, "15"},
        {SCREEN_FIELD_WEATHER_LOW_LAYER, 241, " 2"},
        {SCREEN_FIELD_WEATHER_VISIBILITY, 242, " 10"},
        {SCREEN_FIELD_WEATHER_WIND_DIRECTION, 243, "360"},
        {SCREEN_FIELD_WEATHER_WIND_SPEED, 244, " 15"},
        {SCREEN_FIELD_WEATHER_GUSTS, 245, " STEADY "},
        {SCREEN_FIELD_SENSITIVITY_X, 193, "100"},
        {SCREEN_FIELD_SENSITIVITY_Y, 193, "100"},
        {SCREEN_FIELD_DEAD_ZONE, 195, " 12"},
        {SCREEN_FIELD_FORCE_FEEDBACK, 197, "FULL"},
        {SCREEN_FIELD_JOYSTICK, 285, "OFF"},
        {SCREEN_FIELD_THROTTLE, 286, "OFF"},
        {SCREEN_FIELD_RUDDER, 287, "OFF"},
        {SCREEN_FIELD_CLOUDS, 322, "BASIC "},
        {SCREEN_FIELD_VISIBILITY, 323, "CLEAR"},
        {SCREEN_FIELD_REDOUT, 328, " ON"},
        {SCREEN_FIELD_BLACKOUT, 329, " ON"},
        {SCREEN_FIELD_SUN_WASH, 330, " ON"},
        {SCREEN_FIELD_LOOK_INTO_TURN, 331, " ON"},
        {SCREEN_FIELD_HEAD_G_EFFECTS, 332, " ON"},
        {SCREEN_FIELD_HUD_BRIGHTNESS, 342, "AUTO"},
        {SCREEN_FIELD_PITCH_LADDER, 343, "NORMAL"},
        {SCREEN_FIELD_VIRTUAL_COCKPIT, 344, " ON"},
        {SCREEN_FIELD_RADAR_AUTO_RANGE, 345, " ON"},
        {SCREEN_FIELD_ONSCREEN_RADAR, 346, "OFF"},
        {SCREEN_FIELD_TARGETING_MODE, 347, "All Signatures"},
        {SCREEN_FIELD_ALTIMETER_MODE, 348, "Above-Grnd-Lev"},
        {SCREEN_FIELD_AUTOPILOT, 349, "OFF"},
        {SCREEN_FIELD_PULL_UP_WARNING, 350, " ON"},
        {SCREEN_FIELD_WARNING_TONES, 351, "OFF"},
        {SCREEN_FIELD_ALL_SOUNDS, 362, " ON"},
        {SCREEN_FIELD_SOUND_EFFECTS, 363, "FULL"},
        {SCREEN_FIELD_MUSIC, 364, "FULL"},
        {SCREEN_FIELD_RADIO_CHATTER, 365, "FULL"},
        {SCREEN_FIELD_WARNING_SIGNALS, 366, "FULL"},
        {SCREEN_FIELD_VOICE_WARNINGS, 367, "FULL"},
        {SCREEN_FIELD_ENGINE_SOUND, 368, "FULL"},
        {SCREEN_FIELD_INVULNERABLE, 374, " NO"},
        {SCREEN_FIELD_NO_GROUND_CRASHES, 375, " NO"},
        {SCREEN_FIELD_NO_COLLISIONS, 376, " NO"},
        {SCREEN_FIELD_NO_SURFACE_DAMAGE, 377, " NO"},
        {SCREEN_FIELD_LANDING_EASE, 378, "REALISTIC"},
        {SCREEN_FIELD_GUN_AIMING_EASE, 379, "REALISTIC"},
        {SCREEN_FIELD_GROUND_TURBULENCE, 380, " ON"},
        {SCREEN_FIELD_TIME_COMPRESSION, 381, " x1"},
        {SCREEN_FIELD_BUTTON_1, 392, "  - - -     AB5               "},
        {SCREEN_FIELD_BUTTON_15, 406, "  - - -     AB5               "},
    };
    for (const Case &c : cases) {
        int length = 0;
        char *f = ScreenFieldText(c.id, &length);
        // Fatal, because building a std::string from a null pointer on the next line would be
        // undefined.
        ASSERT_NE(f, nullptr) << c.id;
        // Built from pointer and length, since a field is a slice of a longer line and other text
        // may follow it: screen 193 holds both sensitivity fields in its first line.
        EXPECT_EQ(std::string(f, (size_t)length), c.text) << c.id;
        // The field lies inside the first text line of its screen.
        int lineLength = 0;
        char *line = ScreenBuiltinLine(c.screen, 0, &lineLength);
        ASSERT_NE(line, nullptr) << c.id;
        // The first five characters are codes and not text; a field starting among them would let
        // a value overwrite the codes.
        EXPECT_GE(f, line + 5) << c.id;
        // Both sides point one past the end, so a field may reach exactly to the end of its line.
        EXPECT_LE(f + length, line + lineLength) << c.id;
    }
    // Also covers the field ids the table above leaves out; the count itself is the first invalid
    // id and must give null.
    for (int i = 0; i < SCREEN_FIELD_COUNT; ++i) EXPECT_NE(ScreenFieldText((ScreenFieldId)i), nullptr) << i;
    EXPECT_EQ(ScreenFieldText(SCREEN_FIELD_COUNT), nullptr);
    // The orders page: 16 lines of 58 characters below its heading.
    for (int i = 1; i <= 16; ++i) {
        int length = 0;
        ASSERT_NE(ScreenBuiltinLine(20, i, &length), nullptr);
        EXPECT_EQ(length, 5 + 58) << i;
    }
    // The button list lines sit at rows 95 to 193 in steps of 7.
    for (int i = 0; i < 15; ++i) {
        ScreenScriptRef s = ScreenBuiltinScript(392 + i);
        char row[12];
        // A script starts with its row as three digits, so the zero padding matters: the first
        // button gives "095", the last 95 + 7 * 14 = "193".
        snprintf(row, sizeof row, "%03d", 95 + 7 * i);
        EXPECT_EQ(std::string((const char *)s.start, 3), row) << i;
        std::string label = std::string("B") + std::to_string(i + 1);
        EXPECT_EQ(std::string(ScreenBuiltinLine(392 + i, 0) + 5, label.size()), label);
    }
}

TEST_F(ScreenTableTest, StatisticsLinesHoldTheCountersAtTheirOffsets)
{
    for (int i = 0; i < WEAPON_STATS_LINES; ++i) {
        ASSERT_NE(WeaponStatsLines[i], nullptr) << i;
        int length = 0;
        char *line = ScreenBuiltinLine(14, i + 2, &length);
        // The pointers skip the two lines above the list and the five code characters, so they
        // count from the text. The fired counter at line + 28 below is therefore at
        // WeaponStatsLines[i] + 23.
        EXPECT_EQ(WeaponStatsLines[i], line + 5) << i;
        EXPECT_GE(length, 5 + WEAPON_STATS_LINE_CHARS - 1) << i;
        if (i == 0) continue;
        // Fired (five digits) ends at 32, hits (four) at 40, the ratio (three) at 50, counting
        // the code characters.
        EXPECT_EQ(std::string(line + 28, 5), "    0") << i;
        EXPECT_EQ(std::string(line + 37, 4), "   0") << i;
        EXPECT_EQ(std::string(line + 48, 3), "  0") << i;
    }
    for (int i = 12; i <= 13; ++i) {  // flares and chaff
        char *line = ScreenBuiltinLine(14, i);
        EXPECT_EQ(std::string(line + 28, 5), "    0") << i;
        EXPECT_EQ(std::string(line + 48, 3), "  0") << i;
    }
}

// Follows values from the flow's variables through the script text to the recorder, first for the
// link screens, then for the store names on screen 14.
TEST_F(ScreenTableTest, WhatTheFlowWritesIsWhatIsDrawn)
{
    // The link screens: the seconds or the percentage in screen 0x28's field.
    NetFlowFlags.joinPercent = 42;
    GameLinking();
    // The order matters: the checks below take the last recorded text as the field of 0x28, which
    // holds only if that screen is drawn after 0x21.
    EXPECT_EQ(ScreenQueue.ids[0], 0x21);
    EXPECT_EQ(ScreenQueue.ids[1], 0x28);
    g_text.clear();
    ScreenScriptRun();
    ASSERT_FALSE(g_text.empty());
    // Seven characters, just like the start text " xxx % ", so the value fits the field exactly.
    EXPECT_EQ(g_text.back(), "   42 %");
    // With no percentage the same field shows the seconds left, and the percent sign has to be
    // blanked or it would remain from the 42 written before.
    NetFlowFlags.joinPercent = 0;
    FlowSecondsLeft = 7;
    GameLinking();
    g_text.clear();
    ScreenScriptRun();
    EXPECT_EQ(g_text.back(), "    7  ");
    FlowSecondsLeft = -1;
    // The statistics page's store names by the player's aircraft.
    std::vector<uint8_t> table(OBJECT_TABLE_SLOTS * kMobjSize);
    // Set before SimObjectSlot, which finds its slot through this base. The vector starts zeroed,
    // so only the two player fields written below differ from zero.
    ObjectTableBase = table.data();
    MOBJ *p = SimObjectSlot(0);
    MobjSet<uint8_t>(p, PLAYER_ACTIVE_BYTE, PLAYER_BIT_ACTIVE);
    MobjSet<uint16_t>(p, PLAYER_AIRCRAFT_TYPE, 0x210);
    EXPECT_EQ(StoresPageNamesSet(), 0);
    std::vector<std::string> drawn = Draw(14);
    ASSERT_GT(drawn.size(), 4u);
    // The 22 characters compared are the name; they stop short of the fired counter, which starts
    // at text column 23.
    EXPECT_EQ(drawn[2].substr(0, 22), "AA11    ARCHERs (IR)  ");
    EXPECT_EQ(drawn[3].substr(0, 22), "AA12    ADDERs  (RH)  ");
    EXPECT_EQ(drawn[4].substr(0, 22), "AIM-54  PHOENIX's     ") << "the eastern list has no third store";
    // Changing the type alone must be enough: the second call has to replace the eastern names
    // that the first one left in the lines.
    MobjSet<uint16_t>(p, PLAYER_AIRCRAFT_TYPE, 0x200);
    EXPECT_EQ(StoresPageNamesSet(), 0);
    drawn = Draw(14);
    EXPECT_EQ(drawn[2].substr(0, 22), "AIM-9L  SIDEWINDERs   ");
    // The table is a local vector, so the global base must not keep pointing at it once the test
    // returns.
    ObjectTableBase = nullptr;
}

}  // namespace
