// The mission image's reader: fields at the image's edge, texts, hostile offsets and tables,
// script commands with CK BOUNDS lengths, scenery records, the reload from the first byte and
// the mission text's sections.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "mission/missionimage.h"
#include "mission/scriptcmd.h"
#include "tests/mission/image_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_mission.h"
#include "world/world.h"

namespace {

// Answers with the internal errors counted while `f` ran.
template <typename F>
uint32_t ErrorsOf(F f)
{
    // The count only ever grows here by what f adds: taking the difference keeps errors counted by
    // earlier tests out of the answer, so the expected numbers do not depend on the order of the
    // tests.
    uint32_t before = DebugInternalErrors();
    f();
    return DebugInternalErrors() - before;
}

TEST(MissionImageReader, FieldsMustLieWhollyInsideTheImage)
{
    TestImage img(16);
    // The value fills the last four bytes, 12 to 15, low byte first: 44 33 22 11. The word at 14
    // is therefore 0x1122.
    img.Put32(12, 0x11223344);
    MissionImageRef r = img.Ref();
    uint32_t u32 = 1;
    uint16_t u16 = 1;
    uint8_t u8 = 1;
    EXPECT_TRUE(MissionImageU32(r, 12, &u32));
    EXPECT_EQ(u32, 0x11223344u);
    EXPECT_TRUE(MissionImageU16(r, 14, &u16));
    EXPECT_EQ(u16, 0x1122u);
    // A dword at 13 needs byte 16, one past the end. The two large offsets would wrap in 32 bits,
    // as 0xFFFFFFFD + 4 gives 1, so a plain sum compared with the size would let them through.
    for (uint32_t at : {13u, 16u, 0xFFFFFFFDu, 0xFFFFFFFFu}) {
        EXPECT_FALSE(MissionImageU32(r, at, &u32)) << at;
        // The value held 0x11223344 before the first refused read, so the zero shows that a failed
        // read clears its output.
        EXPECT_EQ(u32, 0u);
    }
    EXPECT_FALSE(MissionImageU16(r, 15, &u16));
    EXPECT_TRUE(MissionImageU8(r, 15, &u8));
    EXPECT_FALSE(MissionImageU8(r, 16, &u8));
    // Both writes must be refused whole. The second would wrap to the front of the image, which is
    // why bytes 0 to 11 are compared with zeros afterwards.
    EXPECT_FALSE(MissionImagePutU32(r, 13, 0xFFFFFFFF));
    EXPECT_FALSE(MissionImagePutU16(r, 0xFFFFFFFF, 0xFFFF));
    EXPECT_EQ(std::vector<uint8_t>(img.b.begin(), img.b.begin() + 12), std::vector<uint8_t>(12, 0));
    EXPECT_TRUE(MissionImagePutU16(r, 14, 0xBEEF));
    EXPECT_EQ(img.b[15], 0xBE);
    // No image at all.
    MissionImageRef none{nullptr, 0};
    EXPECT_FALSE(MissionImageU8(none, 0, &u8));
    // Even an empty range at offset 0 does not fit when there is no image.
    EXPECT_FALSE(MissionImageFits(none, 0, 0));
}

TEST(MissionImageReader, TextsStopAtTheirEndTheLimitOrTheImageEnd)
{
    TestImage img(24);
    // The nine bytes are the eight letters and their zero, so the first text has a terminator of
    // its own at byte 12.
    std::memcpy(img.b.data() + 4, "ALCATRAZ\0", 9);
    std::memcpy(img.b.data() + 18, "NO-NUL", 6);  // runs to the image end
    MissionImageRef r = img.Ref();
    EXPECT_EQ(MissionImageText(r, 4, 48), "ALCATRAZ");
    EXPECT_EQ(MissionImageText(r, 4, 3), "ALC");
    EXPECT_EQ(MissionImageText(r, 18, 48), "NO-NUL");
    // Offset 0 gives an empty text without an error, while an offset at or past the image end
    // gives the same empty text and counts one error.
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(MissionImageText(r, 0, 48), ""); }), 0u);
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(MissionImageText(r, 24, 48), ""); }), 1u);
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(MissionImageText(r, 0x80000000u, 48), ""); }), 1u);
}

TEST(MissionImageReader, HeaderFieldsAtTheirOffsets)
{
    TestImage img;
    MissionImageRef r{nullptr, 0};
    MissionHeader h;
    img.b.resize(MHDR_BYTES - 1);
    r = img.Ref();
    EXPECT_FALSE(MissionHeaderRead(r, &h));
    img.b.resize(MHDR_BYTES);
    // The offsets are plain numbers, so a field moved in the reader shows up below as a wrong
    // value.
    img.Put16(0x000, 7);
    img.Put16(0x14A, 600);
    img.Put32(0x154, 3);
    img.Put32(0x158, 0xFFFFFFFE);
    img.Put32(0x164, 4);
    img.Put16(0x17A, 4000);
    img.Put16(0x180, 16000);
    // These words are signed: 0xFFFE must come out as -2 and 0xFFFF as -1, not as 65534 and 65535.
    img.Put16(0x186, 0xFFFE);
    img.Put16(0x188, 0xFFFF);
    img.Put16(0x18A, 22);
    img.Put32(0x194, 0x800001F4);
    img.Put32(0x1A4, 0x1C0004);
    img.Put16(0x1AA, 14500);
    img.Put16(0x1BA, 8);
    img.Put16(0x1C2, 30);
    img.Put16(0x1D2, 0xA5);
    img.Put32(0x1BC, 0x300);
    // The reference is taken again because the resize changed the size and may have moved the
    // bytes.
    r = img.Ref();
    ASSERT_TRUE(MissionHeaderRead(r, &h));
    EXPECT_EQ(h.missionNumber, 7);
    EXPECT_EQ(h.startTime, 600);
    EXPECT_EQ(h.startViewMode, 3);
    EXPECT_EQ(h.startViewA, -2);
    EXPECT_EQ(h.missionKind, 4);
    EXPECT_EQ(h.cloudLower, 4000);
    EXPECT_EQ(h.cloudUpper, 16000);
    EXPECT_EQ(h.playerStart, -2);
    EXPECT_EQ(h.homeRunway, -1);
    EXPECT_EQ(h.deckSpot, 22);
    EXPECT_EQ((uint32_t)h.startAltitude, 0x800001F4u);
    EXPECT_EQ(h.vehicle, 0x1C0004u);
    EXPECT_EQ(h.fuel, 14500);
    EXPECT_EQ(h.stores[7], 8);
    EXPECT_EQ(h.countermeasures[1], 30);
    EXPECT_EQ(h.options, 0xA5);
    EXPECT_EQ(h.netObjects, 0x300);
    EXPECT_EQ(h.scriptList, 0);
}

TEST(MissionImageReader, TableOffsetsOutsideTheImageAreNone)
{
    TestImage img;
    img.Put32(MHDR_SCRIPT_LIST, MHDR_BYTES + 100);  // past the end
    img.Put32(MHDR_NAV_TABLE, 0xFFFFFFF0);          // negative: none, no error
    img.Put32(MHDR_SN_TABLE, MHDR_BYTES - 2);       // not even its first dword fits
    MissionImageRef r = img.Ref();
    // The three bad offsets all answer 0, and only the error count tells them apart: one error for
    // an offset past the end or too near it, none for a negative one.
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(MissionScriptListAt(r), 0u); }), 1u);
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(MissionNavTableAt(r), 0u); }), 0u);
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(MissionSnTableAt(r), 0u); }), 1u);
    ScriptListEntry e;
    // Walking a list whose offset was refused ends at once, as if the list were empty.
    EXPECT_EQ(MissionScriptEntryRead(r, 0, &e), MISSION_TABLE_END);
}

TEST(MissionImageReader, TableWalksStopAtTheMarkerOrTheImageEnd)
{
    // A script list whose end marker is the image's last dword.
    TestImage list;
    list.AppendScriptList({0, 9}, 0x40);
    // The bytes dropped lie behind the marker. Entry 2 is then no whole entry, yet it must read as
    // the table's end and not as a cut table.
    list.b.resize(list.b.size() - 4);
    MissionImageRef r = list.Ref();
    ScriptListEntry e;
    ASSERT_EQ(MissionScriptEntryRead(r, 1, &e), MISSION_ENTRY);
    EXPECT_EQ(e.id, 9);
    EXPECT_EQ(e.position, 0x40u);
    EXPECT_EQ(MissionScriptEntryRead(r, 2, &e), MISSION_TABLE_END);
    EXPECT_TRUE(MissionScriptPositionPut(r, 1, 0x44));
    // Index 2 is the marker, so there is no position to store and the write is refused.
    EXPECT_FALSE(MissionScriptPositionPut(r, 2, 0x44));
    ASSERT_EQ(MissionScriptEntryRead(r, 1, &e), MISSION_ENTRY);
    EXPECT_EQ(e.position, 0x44u);

    // A navigation table without its end marker: the walk is cut at the image end.
    TestImage nav;
    uint32_t at = nav.Append({1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0});  // a record and a third of one
    nav.Put32(MHDR_NAV_TABLE, at);
    r = nav.Ref();
    NavPointRecord n;
    ASSERT_EQ(MissionNavPointRead(r, 0, &n), MISSION_ENTRY);
    EXPECT_EQ(n.number, 1);
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(MissionNavPointRead(r, 1, &n), MISSION_TABLE_CUT); }), 1u);
    // The record read before had number 1, so the zero shows that a cut read clears the record.
    EXPECT_EQ(n.number, 0);
    EXPECT_FALSE(MissionNavPointPut(r, 1, n));
    // Two records do not fit in the 48 bytes appended, so a record is over 24 bytes and this index
    // times its size exceeds 32 bits. The walk must report a cut instead of wrapping back into the
    // table.
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(MissionNavPointRead(r, 1000000000, &n), MISSION_TABLE_CUT); }), 1u);
}

// The network object list: ids up to its -1, cut at the image end, at most 1000 honoured.
TEST(MissionImageReader, TheNetworkObjectListEndsAtItsMarkerTheImageEndOrAThousand)
{
    TestImage img;
    int32_t id = 0;
    EXPECT_EQ(MissionNetObjectRead(img.Ref(), 0, &id), MISSION_TABLE_END) << "no list";
    EXPECT_EQ(id, -1);
    img.Put32(MHDR_NET_OBJECTS, img.Append({5, 7}));  // no end marker
    // The reference is taken after the append, which may have moved the image's bytes.
    MissionImageRef r = img.Ref();
    ASSERT_EQ(MissionNetObjectRead(r, 1, &id), MISSION_ENTRY);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(MissionNetObjectRead(r, 2, &id), MISSION_TABLE_CUT); }), 1u);
    TestImage many;
    uint32_t at = (uint32_t)many.b.size();
    for (int i = 0; i < 1001; i++) many.Append({3});
    many.Append({-1});
    many.Put32(MHDR_NET_OBJECTS, at);
    r = many.Ref();
    EXPECT_EQ(MissionNetObjectRead(r, 999, &id), MISSION_ENTRY);
    // Index 1000 still holds an id, 3, and the marker only follows at 1001. The end reported here
    // comes from the limit alone.
    EXPECT_EQ(MissionNetObjectRead(r, 1000, &id), MISSION_TABLE_END);
}

TEST(MissionImageReader, SceneryRecordsAndTheirBoundObjects)
{
    TestImage img;
    // Two records of five dwords and the marker. The third dword is the key and the fourth the
    // bound object, 0 until one is stored.
    uint32_t at = img.Append({100, 200, 0x55, 0, 3, 101, 201, 0x56, 0, 4, -1});
    img.Put32(MHDR_SN_TABLE, at);
    LoadedImageScope scope(img);
    SnRecord s;
    ASSERT_EQ(MissionSnRecordRead(MissionImage(), 1, &s), MISSION_ENTRY);
    EXPECT_EQ(s.key, 0x56u);
    s.boundObject = 0x1234;
    ASSERT_TRUE(MissionSnRecordPut(MissionImage(), 1, s));
    EXPECT_EQ(MissionSnObject(1), 0x1234u);
    EXPECT_EQ(MissionSnObject(0x4001), 0x1234u);  // the scenery bit of a target is ignored
    EXPECT_EQ(MissionSnObject(0), 0u);
    // Index 2 is the marker and -1 lies before the table; each answers 0 and counts an error. With
    // no table at all, as below, the same 0 comes without one.
    EXPECT_EQ(ErrorsOf([] { EXPECT_EQ(MissionSnObject(2), 0u); }), 1u);
    EXPECT_EQ(ErrorsOf([] { EXPECT_EQ(MissionSnObject(-1), 0u); }), 1u);
    img.Put32(MHDR_SN_TABLE, 0);
    EXPECT_EQ(ErrorsOf([] { EXPECT_EQ(MissionSnObject(0), 0u); }), 0u);
}

TEST(ScriptCommands, CommandsAndArgumentsStayInsideTheImage)
{
    TestImage img(MHDR_BYTES);
    // The head's low word is the opcode, 2, and its high word the object id, 5. The variable
    // follows at byte 4 and the value at byte 8, 12 bytes in all.
    uint32_t objvar = img.Append({0x00050002, 0xC0, 0x1C0004});  // OBJVAR id 5: 0xC0 = 0x1C0004
    uint32_t end = img.Append({0x0000FFFF});
    uint32_t bad = img.Append({0x00000032});  // opcode 50
    uint32_t cut = img.Append({0x00000006, 0, 0});  // a SETPOS of 20 bytes with 12 in the image
    MissionImageRef r = img.Ref();
    ScriptCommand c;
    ASSERT_EQ(ScriptCommandRead(r, objvar, &c), SCRIPT_CMD_OK);
    EXPECT_EQ(c.opcode, OP_OBJVAR);
    EXPECT_EQ(c.objectId, 5);
    EXPECT_EQ(c.length, 12u);
    uint16_t var = 0;
    int32_t value = 0;
    EXPECT_TRUE(ScriptArgU16(r, c, 4, &var));
    EXPECT_TRUE(ScriptArgI32(r, c, 8, &value));
    EXPECT_EQ(var, 0xC0);
    EXPECT_EQ(value, 0x1C0004);
    // A dword at 10 would take bytes 10 to 13. Bytes 12 and 13 are in the image but belong to the
    // next command, so the limit is the command's length and not the image's end.
    EXPECT_EQ(ErrorsOf([&] { EXPECT_FALSE(ScriptArgI32(r, c, 10, &value)); }), 1u);  // past the command
    EXPECT_EQ(ScriptCommandRead(r, end, &c), SCRIPT_CMD_END);
    // An unknown opcode is told by the result alone, with no error counted. The opcode is kept for
    // the caller, and the length of 0 leaves nothing to step over.
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(ScriptCommandRead(r, bad, &c), SCRIPT_CMD_BAD_OPCODE); }), 0u);
    EXPECT_EQ(c.opcode, 50);
    EXPECT_EQ(c.length, 0u);
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(ScriptCommandRead(r, cut, &c), SCRIPT_CMD_OUTSIDE); }), 1u);
    // A script position past the image end, or one whose head is cut.
    for (uint32_t pos : {(uint32_t)img.b.size(), (uint32_t)img.b.size() - 2, 0xFFFFFFFFu})
        EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(ScriptCommandRead(r, pos, &c), SCRIPT_CMD_OUTSIDE); }), 1u) << pos;
}

TEST(ScriptCommands, CkBoundsTakesItsStoredLengthOrWalksItsAreas)
{
    // Two polygons: a triangle and a square, then the list's end.
    auto Build = [](TestImage &img, uint32_t stored) {
        // Three dwords of head, the last being the stored length, then the points as pairs. Each
        // polygon ends with -1 and one more -1 ends the list.
        uint32_t at = img.Append({0x00000020, 0x0000C0, stored});
        img.Append({1, 2, 3, 4, 5, 6, -1, 7, 8, 9, 10, 11, 12, 13, 14, -1, -1});
        return at;
    };
    // The head, three points of 8 bytes and their marker, four points and theirs, then the list's
    // end: 12 + 24 + 4 + 32 + 4 + 4 = 80.
    const uint32_t walked = 12 + 6 * 4 + 4 + 8 * 4 + 4 + 4;
    TestImage img;
    uint32_t zero = Build(img, 0);
    uint32_t stored = Build(img, 20);       // used as it is
    uint32_t tooLong = Build(img, 0x10000); // runs past the image: walked instead
    MissionImageRef r = img.Ref();
    EXPECT_EQ(ScriptCkBoundsWalk(r, zero), walked);
    ScriptCommand c;
    ASSERT_EQ(ScriptCommandRead(r, zero, &c), SCRIPT_CMD_OK);
    EXPECT_EQ(c.length, walked);
    uint32_t length = 1;
    ASSERT_TRUE(MissionImageU32(r, zero + CKB_LENGTH_AT, &length));
    EXPECT_EQ(length, 0u);  // reading never writes
    ASSERT_EQ(ScriptCommandRead(r, stored, &c), SCRIPT_CMD_OK);
    // The walk would give 80, so the 20 shows that a stored length that is not zero and fits is
    // not compared with the areas.
    EXPECT_EQ(c.length, 20u);
    ASSERT_EQ(ScriptCommandRead(r, tooLong, &c), SCRIPT_CMD_OK);
    EXPECT_EQ(c.length, walked);

    // Without the list's end inside the image nothing is found.
    TestImage open;
    // The first polygon is closed, the second runs into the image end. The walk answers 0, which
    // the command reader turns into a command outside the image.
    uint32_t at = open.Append({0x00000020, 0x0000C0, 0, 1, 2, -1, 3, 4});
    r = open.Ref();
    EXPECT_EQ(ScriptCkBoundsWalk(r, at), 0u);
    EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(ScriptCommandRead(r, at, &c), SCRIPT_CMD_OUTSIDE); }), 1u);
}

// The free flight written into a tree, loaded at start-up and reloaded as a mission starts.
class MissionFiles : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        // The mission is written before the program's path is set to the directory, and both come
        // before the load, which looks for the files under that path.
        dir = TestTempDir("missionimage") + "/";
        MkwMission m = MkwFreeFlightMission();
        ASSERT_EQ(MkwWriteMission(dir, "simdata/", m), 0);
        AppPathSet(dir.c_str());
        ToolMode = 0;
        ASSERT_EQ(LoadWorldDataFiles(), 0);
        ASSERT_NE(WorldDataFiles.missionData, nullptr);
    }
    void TearDown() override
    {
        // The loaded files and the path are global, so both are given up here before another test
        // uses them.
        DeAllocReadFiles();
        AppPathSet("");
    }
};

TEST_F(MissionFiles, TheReloadReadsTheSameHeaderFromTheFirstByte)
{
    MissionHeader first, again;
    ASSERT_TRUE(MissionHeaderRead(MissionImage(), &first));
    // Without these two checks a pair of equally empty headers would pass the comparison below.
    EXPECT_EQ(first.missionNumber, 1);
    EXPECT_GT(first.scriptList, 0);
    // A mission changes its image in place; the next start reads the file again.
    std::memset(WorldDataFiles.missionData, 0x5A, (size_t)WorldDataFiles.missionDataSize);
    ASSERT_EQ(ReloadMissionDataFile(), 0);
    ASSERT_TRUE(MissionHeaderRead(MissionImage(), &again));
    EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
    ScriptListEntry e;
    // An equal header alone would not show that the rest was read again, so the first script entry
    // is followed to its command, which lies further on in the image.
    ASSERT_EQ(MissionScriptEntryRead(MissionImage(), 0, &e), MISSION_ENTRY);
    ScriptCommand c;
    ASSERT_EQ(ScriptCommandRead(MissionImage(), e.position, &c), SCRIPT_CMD_OK);
    EXPECT_EQ(c.opcode, OP_OBJVAR);
}

TEST_F(MissionFiles, TheTextFileGivesItsSections)
{
    EXPECT_EQ(MissionTextSection(MTEXT_MAP_NAME), "San Francisco Bay");
    // Searching backwards from position 0 can only match at the start, so this checks how the
    // orders begin and leaves the rest of their text open.
    EXPECT_EQ(MissionTextSection(MTEXT_ORDERS).rfind("Take off from runway 01R", 0), 0u);
    EXPECT_EQ(MissionTextSection(MTEXT_OBJECTIVE), "None: enjoy the flight over the bay.");
    // A number that has no text, here 6 or -1, gives an empty string.
    EXPECT_EQ(MissionTextSection(6), "");
    EXPECT_EQ(MissionTextSection(-1), "");
}

}  // namespace
