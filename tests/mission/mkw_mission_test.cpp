// The mission writer: the free flight's bytes on every run and in the game tree, read back
// through the mission reader, its dump; labels, texts, sound names and CK BOUNDS lengths laid
// out and resolved; descriptions the writer refuses; and the game tree's sample folder.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "mission/scriptcmd.h"
#include "tests/mission/image_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_mission.h"
#include "tools/mkworld/mkw_terrain.h"

namespace {

// Lays out a mission through MkwMissionImage. The check inside is non-fatal, so a refusal is
// reported with the writer's own message but the function still returns, with whatever the vector
// holds then. That is why the sample tests assert that the result is not empty before they read
// records from it.
std::vector<uint8_t> Image(const MkwMission &m)
{
    std::vector<uint8_t> b;
    std::string error;
    EXPECT_TRUE(MkwMissionImage(m, &b, &error)) << error;
    return b;
}

// Copies by iterator range, not through a C string, so zero bytes inside a mission file survive
// and the length takes part in the comparison.
std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(MissionWriter, TheFreeFlightIsTheSameBytesOnEveryRunAndInTheTree)
{
    // Two separate builds of the same description: a difference would mean that the bytes depend
    // on something besides the description.
    std::vector<uint8_t> a = Image(MkwFreeFlightMission());
    std::vector<uint8_t> b = Image(MkwFreeFlightMission());
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    std::string game = ZR4_GAME_DIR;
    // The free flight lies in the tree twice, in simdata and as a sample. A change to the writer
    // or to this mission therefore has to be carried into both copies, data and text, or these
    // four comparisons fail.
    EXPECT_EQ(Bytes(TestReadFile(game + "/simdata/ZR4X10.DAT")), a);
    EXPECT_EQ(TestReadFile(game + "/simdata/ZR4X10.TXT"), MkwMissionText(MkwFreeFlightMission()));
    EXPECT_EQ(Bytes(TestReadFile(game + "/samples/missions/m01-free/ZR4X10.DAT")), a);
    EXPECT_EQ(TestReadFile(game + "/samples/missions/m01-free/ZR4X10.TXT"),
              MkwMissionText(MkwFreeFlightMission()));
}

TEST(MissionWriter, TheTrainingSampleIsInTheTreeAndReadsBack)
{
    std::vector<uint8_t> a = Image(MkwTrainingMission());
    ASSERT_FALSE(a.empty());
    std::string game = ZR4_GAME_DIR;
    EXPECT_EQ(Bytes(TestReadFile(game + "/samples/missions/m03-training/ZR4X10.DAT")), a);
    EXPECT_EQ(TestReadFile(game + "/samples/missions/m03-training/ZR4X10.TXT"), MkwMissionText(MkwTrainingMission()));
    // Mission 3 from KSFO 01R, the three waypoints by name, the tower's texts in the dump.
    MissionImageRef img{a.data(), (uint32_t)a.size()};
    // The reference is built from the vector's pointer and size, so the vector has to stay alive
    // and unresized while records are read through it.
    MissionHeader h{};
    ASSERT_TRUE(MissionHeaderRead(img, &h));
    EXPECT_EQ(h.missionNumber, 3);
    EXPECT_EQ(h.vehicle, 0x1C0004u);
    EXPECT_EQ(h.fuel, 14500);
    EXPECT_EQ(h.stores[0], 500);
    // Point indices start at 0 while the names start at 1, so index 0 must be WP1. Name and text
    // are reached through offsets in the record, which checks that the writer filled those in as
    // well.
    for (int i = 0; i < 3; i++) {
        NavPointRecord n{};
        ASSERT_EQ(MissionNavPointRead(img, i, &n), MISSION_ENTRY);
        EXPECT_EQ(MissionImageText(img, n.nameOffset, NAV_NAME_CHARS), "WP" + std::to_string(i + 1));
        EXPECT_FALSE(MissionImageText(img, n.textOffset, NAV_TEXT_CHARS).empty());
    }
    // The messages are looked for in the dump, so only their presence is checked here, not their
    // order or the scripts they belong to.
    const std::string dump = MkwMissionDump(a);
    for (const char *text : {"TAKE OFF AND FLY TO WP1", "FLY TO WP2", "FLY TO WP3", "RETURN TO KSFO AND LAND"})
        EXPECT_NE(dump.find(text), std::string::npos) << text;
}

TEST(MissionWriter, TheNetworkSampleIsInTheTreeAndReadsBack)
{
    std::vector<uint8_t> a = Image(MkwNetworkMission());
    ASSERT_FALSE(a.empty());
    std::string game = ZR4_GAME_DIR;
    EXPECT_EQ(Bytes(TestReadFile(game + "/samples/missions/m07-net/ZR4X10.DAT")), a);
    const std::string text = TestReadFile(game + "/samples/missions/m07-net/ZR4X10.TXT");
    EXPECT_EQ(text, MkwMissionText(MkwNetworkMission()));
    // The text file separates its fields with '~', so the part before the first one is the first
    // field. With no separator at all, find returns npos and the whole text would be compared.
    EXPECT_EQ(text.substr(0, text.find('~')), "San Francisco Bay");
    MissionImageRef img{a.data(), (uint32_t)a.size()};
    MissionHeader h{};
    ASSERT_TRUE(MissionHeaderRead(img, &h));
    EXPECT_EQ(h.missionNumber, 7);
    // The host in the air, and four multiplayer starts: types, sides 1, 1, 2, 2, each ending in
    // its wait for a network player. The first a mile behind the host on its heading (the
    // network game's shooter), the second two miles abeam, all at the host's height and heading.
    EXPECT_EQ(h.playerStart, -2);
    EXPECT_EQ(h.startHeading, 270);
    const uint32_t types[4] = {0xA01C0004, 0xA01C0003, 0xA01C0001, 0xA01C000D};  // 0x203, 0x202, 0x200, 0x210
    // Angles are stored as 3,600,000 units to a degree, so a minute of arc, one nautical mile of
    // latitude, is 60,000 units. A mile of longitude needs more units as the meridians close up:
    // at 37.5 degrees it is 60,000 / 0.7934, about 75,600.
    const double mileLon = 60000.0 / std::cos(h.startA / 3600000.0 * 3.14159265358979 / 180.0);
    // Here the place in the script list equals the script's id, so i serves as both. Types and
    // sides are checked for all four starts, positions for the first two only.
    for (int i = 1; i <= 4; i++) {
        ScriptListEntry e;
        ASSERT_EQ(MissionScriptEntryRead(img, i, &e), MISSION_ENTRY);
        EXPECT_EQ(e.id, i);
        uint32_t pos = e.position;
        std::vector<int> ops;
        // Walks the script by each command's own length. The loop ends on any result but OK, a bad
        // command as much as the proper end, so the opcode list compared afterwards is what
        // catches a walk that stopped early.
        for (ScriptCommand c; ScriptCommandRead(img, pos, &c) == SCRIPT_CMD_OK; pos += c.length) {
            ops.push_back(c.opcode);
            int32_t v1 = 0;
            uint16_t var = 0;
            if (c.opcode == OP_OBJVAR) {
                // Argument offsets count bytes from the start of the command: an OBJVAR has its
                // variable at 4 and its value at 8.
                ScriptArgU16(img, c, 4, &var);
                ScriptArgI32(img, c, 8, &v1);
                if (var == 0xC0) {
                    // The value is read as signed, and these types have the top bit set, so it
                    // comes out negative and has to be cast back before the comparison.
                    EXPECT_EQ((uint32_t)v1, types[i - 1]);
                }
                if (var == 0xCC) {
                    EXPECT_EQ(v1, i <= 2 ? 1 : 2);
                }
            }
            if (c.opcode == OP_SETPOS && i <= 2) {
                int32_t at[3];
                uint16_t heading = 0, speed = 0;
                // SETPOS holds latitude, longitude and height as three 32-bit values at 4, 8 and
                // 12, then heading and speed as 16-bit values at 16 and 18.
                for (int k = 0; k < 3; k++) ScriptArgI32(img, c, 4 + 4 * k, &at[k]);
                ScriptArgU16(img, c, 16, &heading);
                ScriptArgU16(img, c, 18, &speed);
                // The host flies west, heading 270. Behind it is therefore east, a larger
                // longitude at the same latitude, and abeam to its left is south: two miles are
                // two minutes of latitude, -120,000 units. Latitude is compared exactly, while
                // longitude gets one unit of tolerance because the cosine makes it a rounded
                // value.
                EXPECT_EQ(at[0] - h.startA, i == 1 ? 0 : -120000) << i;
                EXPECT_NEAR(at[1] - h.startB, i == 1 ? mileLon : 0.0, 1.0) << i;
                EXPECT_EQ(at[2], h.startAltitude);
                EXPECT_EQ(heading, h.startHeading);
                EXPECT_EQ(speed, h.startSpeed);
            }
        }
        EXPECT_EQ(ops, (std::vector<int>{OP_OBJVAR, OP_OBJVAR, OP_MULTIPLAYER, OP_SETPOS})) << i;
    }
    // The carrier at sea is the one network object: its script is the list's only id.
    int32_t id = -1;
    ASSERT_EQ(MissionNetObjectRead(img, 0, &id), MISSION_ENTRY);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(MissionNetObjectRead(img, 1, &id), MISSION_TABLE_END);
    ScriptListEntry carrier;
    ASSERT_EQ(MissionScriptEntryRead(img, 5, &carrier), MISSION_ENTRY);
    EXPECT_EQ(carrier.id, 5);
    ScriptCommand first;
    ASSERT_EQ(ScriptCommandRead(img, carrier.position, &first), SCRIPT_CMD_OK);
    int32_t type = 0;
    // The object's type is the value of the script's first command. The sample missions test
    // counts dynamic objects from that same place, so the type has to stay the first thing a
    // script sets.
    ScriptArgI32(img, first, 8, &type);
    EXPECT_EQ((uint32_t)type, 0xA0130032u) << "the carrier row";
    // The dump prints the network objects just before the script list, so matching both lines
    // together shows that 5 is the last id of that table.
    EXPECT_NE(MkwMissionDump(a).find("  id 5\nscript list at"), std::string::npos);
}

TEST(MissionWriter, TheAirToAirSampleIsInTheTreeAndReadsBack)
{
    std::vector<uint8_t> a = Image(MkwAirToAirMission());
    ASSERT_FALSE(a.empty());
    std::string game = ZR4_GAME_DIR;
    EXPECT_EQ(Bytes(TestReadFile(game + "/samples/missions/m04-air/ZR4X10.DAT")), a);
    EXPECT_EQ(TestReadFile(game + "/samples/missions/m04-air/ZR4X10.TXT"), MkwMissionText(MkwAirToAirMission()));
    MissionImageRef img{a.data(), (uint32_t)a.size()};
    MissionHeader h{};
    ASSERT_TRUE(MissionHeaderRead(img, &h));
    EXPECT_EQ(h.missionNumber, 4);
    EXPECT_EQ(h.playerStart, -2);
    EXPECT_EQ(h.startAltitude, 15000);
    EXPECT_EQ(h.startHeading, 270);
    EXPECT_EQ(h.startSpeed, 420);
    EXPECT_EQ(h.vehicle, 0x1C0004u);
    EXPECT_EQ(h.stores[0], 500);
    EXPECT_EQ(h.stores[1], 4);
    EXPECT_EQ(h.stores[2], 4);
    // Each script's opcodes, and the names, sides, skills, AIM-9L counts and flare and chaff
    // loads (in their record slots) of the fighters; the friendly fighter carries no wingman mark.
    struct Want { int id; std::vector<int> ops; const char *name; int32_t side, skill, aim9, flares = 0, chaff = 0; };
    const Want wants[] = {
        {1, {OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_SETORD, OP_SETORD, OP_SETORD,
             OP_SETPOS_OBJ_REL, OP_COLL_AVOID_ON, OP_SEEKOBJ}, "VIPER 2", 1, 75, 4, 30, 30},
        {2, {OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_SETORD, OP_SETPOS, OP_SEEKOBJ},
         "BANDIT 1", 2, 50, 2},
        {3, {OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_SETORD, OP_SETPOS, OP_SEEKOBJ},
         "BANDIT 2", 2, 50, 2},
        {4, {OP_OBJVAR, OP_WAITVNC, OP_WAITVNC, OP_MESSAGE, OP_DELAY, OP_END_MISSION}, nullptr, 0, 0, 0},
        {5, {OP_OBJVAR, OP_DELAY, OP_END_MISSION}, nullptr, 0, 0, 0},
    };
    // Every value starts at zero for each script, so a command that is absent shows up as 0 and
    // not as the previous script's value.
    for (const Want &w : wants) {
        ScriptListEntry e;
        ASSERT_EQ(MissionScriptEntryRead(img, w.id, &e), MISSION_ENTRY);
        ASSERT_EQ(e.id, w.id);
        std::vector<int> ops;
        std::string name;
        int32_t side = 0, skill = 0, aim9 = 0, mark = 0, flares = 0, chaff = 0;
        // The entry's position itself is the cursor here, so after the loop it no longer points at
        // the start of the script.
        for (ScriptCommand c; ScriptCommandRead(img, e.position, &c) == SCRIPT_CMD_OK; e.position += c.length) {
            ops.push_back(c.opcode);
            uint16_t var = 0, code = 0, count = 0;
            int32_t v = 0;
            // Read for every command before its opcode is looked at. In commands other than
            // OBJVAR, SETORD and WAITVNC these bytes mean something else, so the value is used
            // only under a check of the opcode.
            ScriptArgU16(img, c, 4, &var);
            if (c.opcode == OP_OBJVAR) {
                ScriptArgI32(img, c, 8, &v);
                // The name is not in the command: the value is an offset into the image where the
                // text lies.
                if (var == 0xE0) name = MissionImageText(img, (uint32_t)v, 80);
                if (var == 0xCC) side = v;
                if (var == 0xC4) skill = v;
                if (var == 0xFC) mark = v;
            }
            if (c.opcode == OP_SETORD) {
                ScriptArgU16(img, c, 8, &code);
                ScriptArgU16(img, c, 10, &count);
                if (code == 2002) aim9 = count;
                // Flares and chaff count only when they sit in their own slot. The right number in
                // another slot leaves 0 here, and VIPER 2, which wants 30 of each, then fails.
                if (code == 6001 && var == 0x170) flares = count;
                if (code == 6002 && var == 0x174) chaff = count;
            }
            if (c.opcode == OP_WAITVNC) {
                EXPECT_EQ(var, 0x054);
            }
            if (c.opcode == OP_END_MISSION) {
                ScriptArgI32(img, c, 4, &v);
                // Script 4 ends the mission with 0 once both of its waits are over; script 5 waits
                // for nothing but its delay and ends it with 3.
                EXPECT_EQ(v, w.id == 4 ? 0 : 3);
            }
        }
        EXPECT_EQ(ops, w.ops) << w.id;
        // The controller and timer scripts have no name in the table; for them only the opcodes
        // and the end code are checked.
        if (!w.name) continue;
        EXPECT_EQ(name, w.name);
        EXPECT_EQ(side, w.side);
        EXPECT_EQ(skill, w.skill);
        EXPECT_EQ(aim9, w.aim9);
        EXPECT_EQ(flares, w.flares);
        EXPECT_EQ(chaff, w.chaff);
        // Passes when the variable is never set as well as when it is set to 0, since mark starts
        // at 0.
        EXPECT_EQ(mark, 0);
    }
}

// The air-to-ground sample: the player's start and loadout, the bunker and the SAM site on land
// two miles apart, the striker's attack on the bunker, the controller's wait on the bunker's
// destroyed flag and the timer.
TEST(MissionWriter, TheAirToGroundSampleIsInTheTreeAndReadsBack)
{
    std::vector<uint8_t> a = Image(MkwAirToGroundMission());
    ASSERT_FALSE(a.empty());
    std::string game = ZR4_GAME_DIR;
    EXPECT_EQ(Bytes(TestReadFile(game + "/samples/missions/m05-ground/ZR4X10.DAT")), a);
    EXPECT_EQ(TestReadFile(game + "/samples/missions/m05-ground/ZR4X10.TXT"), MkwMissionText(MkwAirToGroundMission()));
    MissionImageRef img{a.data(), (uint32_t)a.size()};
    MissionHeader h{};
    ASSERT_TRUE(MissionHeaderRead(img, &h));
    EXPECT_EQ(h.missionNumber, 5);
    EXPECT_EQ(h.playerStart, -2);
    EXPECT_EQ(h.startAltitude, 8000);
    EXPECT_EQ(h.startSpeed, 360);
    EXPECT_EQ(h.vehicle, 0x1C0003u);
    const uint16_t stores[8] = {500, 2, 0, 0, 4, 4, 0, 0};  // gun, AIM-9L, AGM-65, MK-82
    for (int i = 0; i < 8; i++) EXPECT_EQ(h.stores[i], stores[i]) << i;
    EXPECT_EQ(h.countermeasures[0], 30);
    EXPECT_EQ(h.countermeasures[1], 30);

    // Each script's OBJVAR values by variable, its SETORD, SETPOS and opcodes.
    struct Read {
        std::vector<int> ops;
        // Keeps the last value set for each variable. The checks below use at(), which throws on a
        // variable the script never sets, so a missing OBJVAR fails the test and is not taken for
        // 0.
        std::map<int, int32_t> vars;
        std::string name;
        uint16_t storeCode = 0, storeCount = 0;
        int32_t lat = 0, lon = 0, alt = 0;
        std::vector<int32_t> args;  // of the last command with arguments read below
    };
    // Uses EXPECT and not ASSERT inside, because a fatal assertion returns without a value and
    // cannot stand in a function that returns a Read.
    auto read = [&](int id) {
        Read r;
        ScriptListEntry e;
        EXPECT_EQ(MissionScriptEntryRead(img, id, &e), MISSION_ENTRY);
        for (ScriptCommand c; ScriptCommandRead(img, e.position, &c) == SCRIPT_CMD_OK; e.position += c.length) {
            r.ops.push_back(c.opcode);
            uint16_t var = 0;
            int32_t v = 0;
            ScriptArgU16(img, c, 4, &var);
            if (c.opcode == OP_OBJVAR) {
                ScriptArgI32(img, c, 8, &v);
                r.vars[var] = v;
                if (var == 0xE0) r.name = MissionImageText(img, (uint32_t)v, 80);
            } else if (c.opcode == OP_SETORD) {
                // One code and one count are kept for each script, so a second SETORD would
                // overwrite the first.
                EXPECT_EQ(var, 0x150);
                ScriptArgU16(img, c, 8, &r.storeCode);
                ScriptArgU16(img, c, 10, &r.storeCount);
            } else if (c.opcode == OP_SETPOS) {
                ScriptArgI32(img, c, 4, &r.lat);
                ScriptArgI32(img, c, 8, &r.lon);
                ScriptArgI32(img, c, 12, &r.alt);
            } else if (c.opcode == OP_TARGET_OBJECT) {
                uint16_t target = 0;
                int16_t speed = 0;
                ScriptArgU16(img, c, 4, &target);
                ScriptArgI16(img, c, 20, &speed);
                r.args = {target, speed};
            } else if (c.opcode == OP_WAIT_MASK_SET) {
                uint32_t mask = 0;
                ScriptArgU32(img, c, 8, &mask);
                r.args = {c.objectId, var, (int32_t)mask};
            } else if (c.opcode == OP_DELAY) {
                // The target and mask branches replace the list, while this one and the end of the
                // mission append to it. The controller's list thus grows from {1, 0x050, 4} by its
                // delay of 50 and its end code 0, and the timer's is just {3000, 3}.
                r.args.push_back(var);
            } else if (c.opcode == OP_END_MISSION) {
                ScriptArgI32(img, c, 4, &v);
                r.args.push_back(v);
            }
        }
        return r;
    };
    const Read bunker = read(1), site = read(2), striker = read(3), controller = read(4), timer = read(5);
    EXPECT_EQ(bunker.vars.at(0xC0), 0x40220017);
    EXPECT_EQ(bunker.name, "BUNKER");
    EXPECT_EQ(bunker.vars.at(0xCC), 2);
    EXPECT_EQ(bunker.vars.at(0xDC), 1);
    EXPECT_EQ(site.vars.at(0xC0), 0x4014805A);
    EXPECT_EQ(site.name, "SAM SITE");
    EXPECT_EQ(site.vars.at(0xCC), 2);
    EXPECT_EQ(site.vars.at(0x100), 1);
    EXPECT_EQ(site.vars.at(0x11C), 8);
    EXPECT_EQ(site.vars.at(0x184), 300);
    EXPECT_EQ(site.storeCode, 2002);
    EXPECT_EQ(site.storeCount, 3);
    // Both on land, placed on the ground there (0 feet with the above-ground flag): at sea
    // level they would stand inside the valley floor.
    for (const Read *r : {&bunker, &site}) {
        // The terrain is asked in degrees, hence the division by 3.6 million units to a degree.
        const MkwTerrainPost post = MkwTerrainAt(r->lat / 3.6e6, r->lon / 3.6e6);
        EXPECT_EQ(post.texType, MKW_TEX_LAND);
        EXPECT_GT(post.heightFt, 0.0f);
        EXPECT_EQ(r->alt, 0x40000000);
    }
    // The first steerpoint is the bunker's record, a navigation target: stepping to it makes the
    // bunker the player's target.
    NavPointRecord nav{};
    ASSERT_EQ(MissionNavPointRead(img, 0, &nav), MISSION_ENTRY);
    EXPECT_EQ(nav.kind, 1);
    // The reference is the bunker's script id, where the free flight's points carry NAV_REF_FIXED.
    // Renumbering the scripts would make the steerpoint lead to another object.
    EXPECT_EQ(nav.reference, 1);
    // Two nautical miles apart, the site east of the bunker (a mile of longitude is a minute of
    // arc over the cosine of the latitude).
    EXPECT_EQ(site.lat, bunker.lat);
    // The inverse of the writer's step: units to minutes of arc, then times the cosine. At 37.5
    // degrees a difference of 151,257 units is 2.521 minutes, and 2.521 x 0.7934 gives 2.0 miles.
    const double miles = (site.lon - bunker.lon) / 60000.0 * std::cos(bunker.lat / 3.6e6 * M_PI / 180);
    EXPECT_NEAR(miles, 2.0, 0.01);
    EXPECT_EQ(striker.vars.at(0xC0), (int32_t)0xA01C0003);
    EXPECT_EQ(striker.vars.at(0xCC), 1);
    EXPECT_EQ(striker.vars.at(0xFC), 0);
    EXPECT_EQ(striker.storeCode, 4001);
    EXPECT_EQ(striker.storeCount, 2);
    EXPECT_EQ(striker.ops, (std::vector<int>{OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_OBJVAR, OP_SETORD,
                                             OP_SETPOS_OBJ_REL, OP_COLL_AVOID_ON, OP_TARGET_OBJECT}));
    // The target is script 1, the bunker, and the attack speed of 360 equals the player's start
    // speed checked above.
    EXPECT_EQ(striker.args, (std::vector<int32_t>{1, 360}));
    EXPECT_EQ(controller.ops, (std::vector<int>{OP_OBJVAR, OP_WAIT_MASK_SET, OP_MESSAGE, OP_DELAY, OP_END_MISSION}));
    EXPECT_EQ(controller.args, (std::vector<int32_t>{1, 0x050, 4, 50, 0}));
    EXPECT_EQ(timer.args, (std::vector<int32_t>{3000, 3}));
}

TEST(MissionWriter, TheFreeFlightReadsBackAsDescribed)
{
    TestImage img;
    img.b = Image(MkwFreeFlightMission());
    // The object lookup further down takes no image argument and works on the loaded mission, so
    // the image has to stay installed for the whole test.
    LoadedImageScope scope(img);
    MissionImageRef r = MissionImage();
    MissionHeader h;
    ASSERT_TRUE(MissionHeaderRead(r, &h));
    EXPECT_EQ(h.missionNumber, 1);
    EXPECT_EQ(h.startTime, 600);
    EXPECT_EQ(h.playerStart, 104);
    EXPECT_EQ(h.homeRunway, 104);
    EXPECT_EQ(h.cloudLower, 4000);
    EXPECT_EQ(h.cloudUpper, 16000);
    EXPECT_EQ(h.vehicle, 0x1C0004u);
    EXPECT_EQ(h.fuel, 14500);
    EXPECT_EQ(std::vector<uint16_t>(h.stores, h.stores + 8), (std::vector<uint16_t>{500, 4, 4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(h.countermeasures[0], 30);
    EXPECT_EQ(h.countermeasures[1], 30);
    EXPECT_EQ(h.snTable, 0);

    // One script, the player's: its type, its side, its end.
    ASSERT_EQ(InitObjectsXrefs(), 0);
    // The lookup goes by script id through the table that InitObjectsXrefs has just filled, so the
    // order of these two lines matters.
    EXPECT_EQ(MissionObjectLookup(0).record, MissionRecord(0));
    ScriptListEntry e;
    ASSERT_EQ(MissionScriptEntryRead(r, 0, &e), MISSION_ENTRY);
    EXPECT_EQ(e.id, 0);
    EXPECT_EQ(MissionScriptEntryRead(r, 1, &e), MISSION_TABLE_END);
    // Reads the first entry again, so that e holds it whatever the read past the end left there.
    MissionScriptEntryRead(r, 0, &e);
    const struct {
        uint16_t var;
        int32_t value;
    } objvars[] = {{0xC0, 0x1C0004}, {0xCC, 1}};
    uint32_t pos = e.position;
    for (const auto &v : objvars) {
        ScriptCommand c;
        ASSERT_EQ(ScriptCommandRead(r, pos, &c), SCRIPT_CMD_OK);
        EXPECT_EQ(c.opcode, OP_OBJVAR);
        EXPECT_EQ(c.objectId, 0);
        uint16_t var;
        int32_t value;
        ScriptArgU16(r, c, 4, &var);
        ScriptArgI32(r, c, 8, &value);
        EXPECT_EQ(var, v.var);
        EXPECT_EQ(value, v.value);
        // Each OBJVAR is 12 bytes, so the walk goes from 0x270 over 0x27C to 0x288, where the end
        // of the script must be.
        pos += c.length;
    }
    ScriptCommand c;
    EXPECT_EQ(ScriptCommandRead(r, pos, &c), SCRIPT_CMD_END);

    // Two fixed points over the bay.
    NavPointRecord n;
    int count = 0;
    // The counter is both the index read next and, once the read stops returning an entry, the
    // number of points found.
    for (; MissionNavPointRead(r, count, &n) == MISSION_ENTRY; count++) {
        EXPECT_EQ(n.reference, NAV_REF_FIXED);
        EXPECT_GT(n.a, 37 * 3600000);  // north of 37 degrees
        EXPECT_LT(n.a, 38 * 3600000);
        EXPECT_LT(n.b, -122 * 3600000);  // west of 122 degrees
        EXPECT_GT(n.b, -123 * 3600000);
    }
    EXPECT_EQ(count, 2);
    MissionNavPointRead(r, 1, &n);
    EXPECT_EQ(MissionImageText(r, n.nameOffset, NAV_NAME_CHARS), "ALCATRAZ");
}

TEST(MissionWriter, TheFreeFlightDumpsAsItsGoldenText)
{
    // The printed offsets fix the layout as well as the content: the script list at 0x200, the
    // navigation points from 0x210, the script right behind them at 0x270. A longer table would
    // shift every later offset and the total of 744 bytes.
    const char *golden =
        "mission 1, 744 bytes\n"
        "start time 600, view 0 (0, 0, 0), kind 0\n"
        "clouds 4000 16000\n"
        "player start 104, home 104, deck 0, at (0, 0, 0), heading 0, speed 0\n"
        "vehicle 0x1C0004, fuel 14500, stores 500 4 4 0 0 0 0 0, countermeasures 30 30\n"
        "options 0x0\n"
        "navigation points at 0x210\n"
        "  1: kind 0, ref 0xFFFF, (135306000, -439920000, 3000), radius 35, flags 0x0, \"SOUTHBAY\" "
        "\"South bay, over the San Mateo bridge\"\n"
        "  2: kind 0, ref 0xFFFF, (136177200, -440722800, 4000), radius 35, flags 0x0, \"ALCATRAZ\" "
        "\"Alcatraz island, north of the city\"\n"
        "scenery records at 0x0\n"
        "network objects at 0x0\n"
        "script list at 0x200\n"
        "  id 0 at 0x270\n"
        "script 0\n"
        "  0x270 OBJVAR 0: 0xC0 0x1C0004\n"
        "  0x27C OBJVAR 0: 0xCC 1\n"
        "  0x288 END\n";
    EXPECT_EQ(MkwMissionDump(Image(MkwFreeFlightMission())), golden);
}

// A mission of the writer's other features: a jump back to a label, a message text, a sound
// name, CK BOUNDS with a stored and with a zero length, a scenery record.
MkwMission FeatureMission()
{
    MkwMission m;
    m.header.missionNumber = 9;
    MkwScript s;
    // An id that differs from the script's place in the list, 0, so mixing up the two would show
    // in the dump.
    s.id = 3;
    // The label "top" lies behind the JVEC that uses it and "end" lies ahead of its JUMP, so the
    // second can only be resolved once the commands after it have their positions.
    s.commands = {
        MkwCmd(OP_OBJVAR, 3, {0xC0, 0x148050}),
        MkwCmd(OP_MESSAGE, 3, {MkwText("Convoy moving")}, "top"),
        MkwCkBounds(3, 0x100, 0, {{{1, 2}, {3, 4}, {5, 6}}}, true),
        MkwCkBounds(3, 0x104, 1, {{{1, 2}, {3, 4}, {5, 6}}, {{7, 8}, {9, 10}, {11, 12}}}, false),
        MkwCmd(OP_PLAYSND, 3, {MkwText("sounds\\horn.wav"), 2, 0}),
        MkwCmd(OP_JVEC, 3, {0x100, 1, MkwLabel("top")}),
        MkwCmd(OP_JUMP, 3, {MkwLabel("end")}),
        MkwCmd(OP_DELAY, 3, {50}, "end"),
    };
    m.scripts = {s};
    m.scenery = {SnRecord{100, 200, 0x42, 0, 1}};
    m.text = {"Map", "", "", "", "Orders", "Objective"};
    return m;
}

TEST(MissionWriter, LabelsTextsAndAreasAreLaidOutAndResolved)
{
    std::vector<uint8_t> b = Image(FeatureMission());
    // The lengths add up to the offsets below: 0x238 + 12 = 0x244, + 12 = 0x250, + 44 = 0x27C, +
    // 72 = 0x2C4, + 140 = 0x350, + 16 = 0x360, + 8 = 0x368, + 6 = 0x36E. Both labels land on such
    // a start, "top" on 0x244 and "end" on 0x368. For the area command stored with length zero the
    // dump works out the 72 itself and marks it as found.
    std::string dump = MkwMissionDump(b);
    // Behind the header, the list of one script and the scenery table of one record: the
    // commands of 12, 12, 12 + 32, 12 + 60, 140, 16, 8 and 6 bytes, the end, then the text.
    const char *script =
        "script list at 0x200\n"
        "  id 3 at 0x238\n"
        "script 3\n"
        "  0x238 OBJVAR 3: 0xC0 0x148050\n"
        "  0x244 MESSAGE 3: \"Convoy moving\"\n"
        "  0x250 CK BOUNDS 3: 0x100 0x0 length 44 area (1, 2) (3, 4) (5, 6)\n"
        "  0x27C CK BOUNDS 3: 0x104 0x1 length 72 (found) area (1, 2) (3, 4) (5, 6) | area (7, 8) (9, 10) (11, 12)\n"
        "  0x2C4 PLAYSND 3: \"sounds\\horn.wav\" 2 0\n"
        "  0x350 JVEC 3: 0x100 1 @0x244\n"
        "  0x360 JUMP 3: @0x368\n"
        "  0x368 DELAY 3: 0x32\n"
        "  0x36E END\n";
    EXPECT_NE(dump.find(script), std::string::npos) << dump;
    EXPECT_NE(dump.find("scenery records at 0x210\n  0: (100, 200), key 0x42, bound 0x0, state 1\n"),
              std::string::npos)
        << dump;
    // The end at 0x36E takes four bytes, so the texts begin at 0x372. The sound name is not among
    // them: it lies inside its own command, 128 of the 140 bytes.
    EXPECT_EQ(MissionImageText(MissionImageRef{b.data(), (uint32_t)b.size()}, 0x372, 64), "Convoy moving");
    // Empty fields keep their separators: three empty ones between "Map" and "Orders" give four
    // '~' in a row, so a field is found by its place.
    EXPECT_EQ(MkwMissionText(FeatureMission()), "Map~~~~Orders~Objective");
}

TEST(MissionWriter, DescriptionsThatCannotBeLaidOutAreRefused)
{
    // Wraps one command in an otherwise plain mission. A refusal counts only when the writer
    // returns false, gives a message and leaves the output empty, so a half-written image would
    // not pass.
    auto Refused = [](MkwCommand c) {
        MkwMission m;
        MkwScript s;
        s.commands = {c};
        m.scripts = {s};
        std::vector<uint8_t> b;
        std::string error;
        bool ok = MkwMissionImage(m, &b, &error);
        return !ok && !error.empty() && b.empty();
    };
    EXPECT_TRUE(Refused(MkwCmd(50, 0)));
    EXPECT_TRUE(Refused(MkwCmd(0, 0)));
    EXPECT_TRUE(Refused(MkwCmd(OP_JUMP, 0, {MkwLabel("nowhere")})));
    EXPECT_TRUE(Refused(MkwCmd(OP_OBJVAR, 0, {0xC0, 1, 2})));       // too many arguments
    // A 16-bit field ends at 65,535, so 70,000 must be refused and not cut down to its low bits.
    EXPECT_TRUE(Refused(MkwCmd(OP_DELAY, 0, {70000})));             // a u16 field
    EXPECT_TRUE(Refused(MkwCmd(OP_OBJVAR, 0, {MkwText("x"), 1})));  // a text in a u16 field
    EXPECT_TRUE(Refused(MkwCmd(OP_PLAYSND, 0, {MkwText(std::string(128, 'a'))})));
    // The limit from both sides: the name field has 128 bytes including the closing zero, so 127
    // characters fit and 128 do not.
    EXPECT_FALSE(Refused(MkwCmd(OP_PLAYSND, 0, {MkwText(std::string(127, 'a'))})));
    MkwMission listed;
    listed.scripts = {MkwScript{}};
    listed.networkObjects = {1000};  // outside the records
    std::vector<uint8_t> b;
    // The default script takes the lack of scripts out of the question, which leaves the listed id
    // as the cause. The null error pointer also checks that a caller may do without the message.
    EXPECT_FALSE(MkwMissionImage(listed, &b, nullptr));
    MkwMission none;
    // A mission with nothing filled in, and so without a single script, is refused too.
    EXPECT_FALSE(MkwMissionImage(none, &b, nullptr));
}

}  // namespace
