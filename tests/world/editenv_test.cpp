// The editor's files: "EDIT.ENV" written and read back (45 N, 6 E), hostile environment files;
// "MISSION.OVR" applied (two moved mission objects and a buffer object), refused for another
// mission or magic, cut to the entries the file holds, names without an end byte; the save with
// its one backup a run, its bytes against the sample-world builder and read back; and a
// headless run with the override switch that leaves the editor's files as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cockpit/editor.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "gfx/cockpitdraw.h"
#include "gfx/viewparams.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "mission/scriptcmd.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_editenv.h"
#include "tools/mkworld/mkw_mission.h"
#include "world/editenv.h"
#include "world/sceneryobj.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

constexpr int16_t kMission = 7;
constexpr uint32_t kTanker = 0x80000123, kTruck = 0x80000456;

std::string Str(const std::vector<uint8_t> &b) { return std::string(b.begin(), b.end()); }
float F32(const uint8_t *p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

class EditorFiles : public ::testing::Test {
protected:
    std::string dir;
    size_t logMark = 0;
    SimConfig configBefore;
    std::vector<uint8_t> image;
    struct Object {
        uint32_t start, name, setpos;
    } objects[3] = {};

    void SetUp() override
    {
        dir = TestTempDir("editenv") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(dir.c_str());
        configBefore = g_simConfig;
        EditEnvFlags = EditEnvFlagsRec{};
        MissionOverrideSaved = 0;
        EditSlewCameraPosition = WorldPosition{};
        EditViewerPitch = EditViewerHeading = 0;
        MapViewFlags.mapView = 0;
        SuppObjects = SuppObjectBufferRec{};
    }
    void TearDown() override
    {
        DeAllocReadFiles();
        DeAllocMisnObjVars();
        if (SuppObjects.data) MemFreeAndNull(&SuppObjects.data);
        SuppObjects = SuppObjectBufferRec{};
        EditEnvFlags = EditEnvFlagsRec{};
        MissionOverrideSaved = 0;
        g_simConfig = configBefore;
        AppPathSet("");
        SimLogSetOutputs(0);
    }
    std::string NewLog()
    {
        std::string log = TestReadFile(dir + "debug.txt");
        std::string fresh = log.substr(std::min(logMark, log.size()));
        logMark = log.size();
        return fresh;
    }
    static size_t Count(const std::string &text, const std::string &what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
        return n;
    }

    // A mission of three objects (0 the player, 1 a tanker, 2 a truck), each with its type, its
    // name and a set-position command, loaded as the world's data block and snapshotted; the
    // records carry what the mission start gives them.
    void LoadMission()
    {
        MkwMission m;
        m.header.missionNumber = kMission;
        const char *names[3] = {"Player", "Tanker one", "Truck"};
        const uint32_t types[3] = {0x80000001, kTanker, kTruck};
        for (int id = 0; id < 3; id++) {
            MkwScript s;
            s.id = id;
            s.commands = {MkwCmd(OP_OBJVAR, (int16_t)id, {0xC0, (int64_t)types[id]}),
                          MkwCmd(OP_OBJVAR, (int16_t)id, {0xE0, MkwText(names[id])}),
                          MkwCmd(OP_SETPOS, (int16_t)id, {136000000 + id, -440000000 - id, 5000 + id, 90 + id, 0})};
            m.scripts.push_back(s);
        }
        std::string error;
        ASSERT_TRUE(MkwMissionImage(m, &image, &error)) << error;
        WorldDataFilesRec &f = WorldDataFiles;
        f.missionDataSize = (int32_t)image.size() + 16;
        f.missionData = static_cast<uint8_t *>(MemAlloc((size_t)f.missionDataSize));
        ASSERT_NE(f.missionData, nullptr);
        std::memset(f.missionData, 0, (size_t)f.missionDataSize);
        std::memcpy(f.missionData, image.data(), image.size());
        f.missionDataEnd = f.missionData + f.missionDataSize;
        ASSERT_EQ(AllocMisnObjVars(), 0);
        MissionImageRef img = MissionImage();
        for (int id = 0; id < 3; id++) {
            ScriptListEntry e;
            ASSERT_EQ(MissionScriptEntryRead(img, id, &e), MISSION_ENTRY);
            ASSERT_EQ(e.id, id);
            Object &o = objects[id];
            o.start = e.position;
            ASSERT_TRUE(MissionImageU32(img, o.start + 12 + 8, &o.name));
            o.setpos = o.start + 24;
            MissionObjectRecord *rec = MissionRecord(id);
            rec->scriptStart = o.start;
            rec->varName = o.name;
            rec->placedBy = o.setpos;
        }
        SnapshotMissionData();
        ASSERT_NE(WorldDataFiles.missionSnapshot, nullptr);
    }
    int32_t SetposI32(int id, uint32_t at)
    {
        int32_t v = 0;
        MissionImageI32(MissionImage(), objects[id].setpos + at, &v);
        return v;
    }
    int16_t SetposHeading(int id)
    {
        int16_t v = 0;
        MissionImageI16(MissionImage(), objects[id].setpos + SETPOS_HEADING_AT, &v);
        return v;
    }
    MissionImageRef Snap() { return {WorldDataFiles.missionSnapshot, (uint32_t)WorldDataFiles.missionSnapshotSize}; }
    void PutOverride(const std::vector<uint8_t> &bytes) { ASSERT_TRUE(TestWriteFile(dir + "MISSION.OVR", Str(bytes))); }
};

TEST_F(EditorFiles, EditEnvWrittenAndReadBackAtTheSamePlace)
{
    WorldPosition &v = EditSlewCameraPosition;
    LatitudeDegToZone(45.0, &v.nsZone, &v.nsOffset);
    LongitudeDegToZone(6.0, &v.ewZone, &v.ewOffset);
    v.altitude = 123456;
    EditViewerPitch = -1200;
    EditViewerHeading = 27000;
    MapViewFlags.mapView = 1;
    const WorldPosition before = v;

    EXPECT_EQ(SaveEditEnv(), 0);  // not active: nothing is written
    EXPECT_FALSE(TestFileExists(dir + "EDIT.ENV"));
    EditEnvFlags.active = 1;
    ASSERT_EQ(SaveEditEnv(), 0);
    const std::string bytes = TestReadFile(dir + "EDIT.ENV");
    ASSERT_EQ(bytes.size(), 24u);
    const uint8_t *b = reinterpret_cast<const uint8_t *>(bytes.data());
    EXPECT_NEAR(F32(b), 162000000.0f, 16.0f);
    EXPECT_NEAR(F32(b + 4), 21600000.0f, 2.0f);
    // The sample world's builder writes the same record.
    const std::string built = Str(MkwEditEnvImage(45.0, 6.0, 123456, -1200, 27000, 1));
    EXPECT_EQ(bytes.substr(8), built.substr(8));
    EXPECT_FALSE(TestFileExists(dir + "EDIT.ENV.tmp"));

    v = WorldPosition{};
    EditViewerPitch = EditViewerHeading = 0;
    MapViewFlags.mapView = 0;
    EditEnvFlags = EditEnvFlagsRec{};
    ASSERT_EQ(LoadEditEnv(), 0);
    EXPECT_EQ(v.nsZone, before.nsZone);
    EXPECT_EQ(v.ewZone, before.ewZone);
    // A float holds 24 bits: 162,000,000 thousandths to about 8, of 18,641 units each.
    EXPECT_NEAR(v.nsOffset, before.nsOffset, 8 * 18641 + 1);
    EXPECT_NEAR(v.ewOffset, before.ewOffset, 1 * 18641 + 1);
    EXPECT_EQ(v.altitude, 123456);
    EXPECT_EQ(EditViewerPitch, -1200);
    EXPECT_EQ(EditViewerHeading, 27000);
    EXPECT_EQ(g_viewParams.outsideViewAngles[0], (uint16_t)-1200);
    EXPECT_EQ(g_viewParams.outsideViewAngles[1], 27000);
    EXPECT_EQ(MapViewFlags.mapView, 1);
    EXPECT_EQ(EditEnvFlags.active, 1);
    EXPECT_EQ(EditEnvFlags.companion[0], 1);
    EXPECT_EQ(EditEnvFlags.companion[1], 1);
}

TEST_F(EditorFiles, HostileEditEnvIsNothingRead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto withCoords = [](float lat, float lon) {
        std::vector<uint8_t> b = MkwEditEnvImage(0, 0, 1, 2, 3, 1);
        std::memcpy(b.data(), &lat, 4);
        std::memcpy(b.data() + 4, &lon, 4);
        return Str(b);
    };
    struct Case {
        const char *what;
        std::string bytes;
        bool present;
    } cases[] = {
        {"missing", "", false},
        {"10 bytes", Str(MkwEditEnvImage(45, 6, 1, 2, 3, 1)).substr(0, 10), true},
        {"23 bytes", Str(MkwEditEnvImage(45, 6, 1, 2, 3, 1)).substr(0, 23), true},
        {"NaN latitude", withCoords(nan, 21600000.0f), true},
        {"NaN longitude", withCoords(162000000.0f, nan), true},
        {"infinite longitude", withCoords(162000000.0f, -inf), true},
        {"beyond the pole", withCoords(4.0e8f, 0.0f), true},
        {"huge longitude", withCoords(0.0f, 1.0e30f), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((dir + "EDIT.ENV").c_str());
        if (c.present) {
            ASSERT_TRUE(TestWriteFile(dir + "EDIT.ENV", c.bytes));
        }
        EditSlewCameraPosition = WorldPosition{};
        EXPECT_EQ(LoadEditEnv(), 1);
        EXPECT_EQ(EditEnvFlags.active, 0);
        EXPECT_EQ(EditSlewCameraPosition.altitude, 0);
    }
}

TEST_F(EditorFiles, OverrideMovesTwoObjectsAndReportsTheBufferObject)
{
    LoadMission();
    // The data block is copied again at the next mission start, into the same snapshot.
    uint8_t *snapshot = WorldDataFiles.missionSnapshot;
    EXPECT_EQ(WorldDataFiles.missionSnapshotSize, WorldDataFiles.missionDataSize + 256);
    WorldDataFiles.missionData[100] ^= 0x5A;
    SnapshotMissionData();
    EXPECT_EQ(WorldDataFiles.missionSnapshot, snapshot);
    EXPECT_EQ(snapshot[100], WorldDataFiles.missionData[100]);

    PutOverride(MkwMissionOverrideImage(
        MISSION_OVR_MAGIC, kMission,
        {{1, 0xA0000777, "Big tanker", 137000000.4f, -441000000.0f, 6000.0f, 181.0f, 0x80, 1},
         {-1, 0x220016, "", 1.0f, 2.0f, 3.0f, 4.0f, 0, 0},
         {2, kTruck, "Truck", 138000000.0f, -442000000.0f, 7000.0f, 270.0f, 0, 0}}));
    NewLog();
    g_simConfig.simUseMissionOvr = 1;
    ASSERT_EQ(LoadMissionOverride(), 0);
    const std::string log = NewLog();
    EXPECT_EQ(Count(log, "ERROR: Override for mission object (-1) "), 1u) << log;

    EXPECT_EQ(SetposI32(1, SETPOS_LATITUDE_AT), 137000000);
    EXPECT_EQ(SetposI32(1, SETPOS_LONGITUDE_AT), -441000000);
    EXPECT_EQ(SetposI32(1, SETPOS_ALTITUDE_AT), 6000);
    EXPECT_EQ(SetposHeading(1), 181);
    EXPECT_EQ(SetposI32(2, SETPOS_LATITUDE_AT), 138000000);
    EXPECT_EQ(SetposHeading(2), 270);
    EXPECT_EQ(SetposI32(0, SETPOS_LATITUDE_AT), 136000000);  // no entry: unchanged
    const MissionObjectRecord *tanker = MissionRecord(1);
    EXPECT_TRUE(tanker->markFlags & MREC_M_EDITED);
    EXPECT_EQ(tanker->invalid, 0x80);
    EXPECT_EQ(tanker->destroyed, 1);
    EXPECT_EQ(tanker->typeIdCopy, 0x80000777u);  // without the selector bit
    EXPECT_FALSE(MissionRecord(0)->markFlags & MREC_M_EDITED);
    // The data word and the name go to the snapshot; the loaded image keeps its own.
    uint32_t word = 0;
    ASSERT_TRUE(MissionImageU32(Snap(), objects[1].start + 8, &word));
    EXPECT_EQ(word, 0xA0000777u);
    EXPECT_EQ(MissionImageText(Snap(), objects[1].name, 31), "Big tanker");
    EXPECT_EQ(MissionImageText(MissionImage(), objects[1].name, 31), "Tanker one");
    // A longer name takes only the room of the one it replaces: the next name stays whole.
    std::vector<uint8_t> longer = MkwMissionOverrideImage(
        MISSION_OVR_MAGIC, kMission, {{1, kTanker, "The biggest tanker", 1.0f, 2.0f, 3.0f, 4.0f, 0, 0}});
    ASSERT_EQ(ApplyMissionOverride(longer.data(), (int32_t)longer.size()), 0);
    EXPECT_EQ(MissionImageText(Snap(), objects[1].name, 31), "The bigges");
    EXPECT_EQ(MissionImageText(Snap(), objects[2].name, 31), "Truck");
}

TEST_F(EditorFiles, OverrideOfAnotherMissionOrMagicIsRefused)
{
    LoadMission();
    const std::vector<MkwOverrideEntry> move = {{1, kTanker, "Tanker", 1.0f, 2.0f, 3.0f, 4.0f, 0, 0}};
    struct Case {
        std::vector<uint8_t> bytes;
        std::string warning;
    } cases[] = {
        {MkwMissionOverrideImage(MISSION_OVR_MAGIC, 8, move), "WARNING: MISSION OVERRIDE (.OVR) IS FOR MISSION:  8 \n"},
        {MkwMissionOverrideImage(MISSION_OVR_MAGIC, -3, move), "WARNING: MISSION OVERRIDE (.OVR) IS FOR MISSION:  -3 \n"},
        {MkwMissionOverrideImage(7231999, kMission, move), "WARNING: MISSION OVERRIDE (.OVR) INCOMPATIBLE:  7231999 \n"},
        {{0xEF, 0x32}, "WARNING: MISSION OVERRIDE (.OVR) INCOMPATIBLE:  13039 \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warning.c_str());
        NewLog();
        EXPECT_EQ(ApplyMissionOverride(c.bytes.data(), (int32_t)c.bytes.size()), 1);
        EXPECT_NE(NewLog().find(c.warning), std::string::npos);
        EXPECT_EQ(SetposI32(1, SETPOS_LATITUDE_AT), 136000001);
        EXPECT_FALSE(MissionRecord(1)->markFlags & MREC_M_EDITED);
    }
}

TEST_F(EditorFiles, HostileOverrideFiles)
{
    LoadMission();
    // A count of 1,000,000 in a 100-byte file: the one entry the file holds applies.
    std::vector<uint8_t> cut = MkwMissionOverrideImage(
        MISSION_OVR_MAGIC, kMission, {{1, kTanker, "Tanker", 137000000.0f, 0.0f, 0.0f, 0.0f, 0, 0}}, 1000000);
    cut.resize(100, 0xCC);
    NewLog();
    EXPECT_EQ(ApplyMissionOverride(cut.data(), (int32_t)cut.size()), 0);
    EXPECT_NE(NewLog().find("ERROR: mission override entry count beyond the file"), std::string::npos);
    EXPECT_EQ(SetposI32(1, SETPOS_LATITUDE_AT), 137000000);

    // A name field without an end byte: 31 characters are taken (and cut to the room of the
    // name they replace).
    const std::string longName(40, 'N');
    std::vector<uint8_t> named = MkwMissionOverrideImage(
        MISSION_OVR_MAGIC, kMission,
        {{-1, 0, longName, 0, 0, 0, 0, 0, 0}, {2, kTruck, longName, 138000000.0f, 0.0f, 0.0f, 0.0f, 0, 0}});
    EXPECT_EQ(ApplyMissionOverride(named.data(), (int32_t)named.size()), 0);
    EXPECT_NE(NewLog().find("ERROR: Override for mission object (-1)  " + std::string(31, 'N') + " \n"), std::string::npos);
    EXPECT_EQ(MissionImageText(Snap(), objects[2].name, 64), "NNNNN");

    // Positions no command can hold: the entry is reported and skipped, the next still applies.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> bad = MkwMissionOverrideImage(
        MISSION_OVR_MAGIC, kMission,
        {{1, kTanker, "Tanker", nan, 0.0f, 0.0f, 0.0f, 0, 0}, {2, kTruck, "Truck", 1.0f, 3.0e9f, 0.0f, 0.0f, 0, 0},
         {0, 0x80000001, "Player", 5.0f, 6.0f, 7.0f, 8.0f, 0, 0}});
    EXPECT_EQ(ApplyMissionOverride(bad.data(), (int32_t)bad.size()), 0);
    EXPECT_EQ(Count(NewLog(), "ERROR: Override for mission object with no usable position: "), 2u);
    EXPECT_EQ(SetposI32(1, SETPOS_LATITUDE_AT), 137000000);
    EXPECT_EQ(SetposI32(0, SETPOS_LATITUDE_AT), 5);
}

TEST_F(EditorFiles, SavesBackUpOncePerRunAndReadBack)
{
    LoadMission();
    SuppObjects.data = static_cast<uint8_t *>(MemAlloc(SUPP_OBJECT_BYTES));
    ASSERT_NE(SuppObjects.data, nullptr);
    SuppObjects.capacity = SUPP_OBJECT_BYTES;
    std::memset(SuppObjects.data, 0, SUPP_OBJECT_BYTES);
    // Two objects in the buffer: one of the mission (flag 0x400000) and one saved with the scenery.
    SceneryObject o[2];
    std::memset(static_cast<void *>(o), 0, sizeof o);
    for (int i = 0; i < 2; i++) {
        o[i].size = SCENERY_OBJECT_BYTES;
        o[i].typeCode = 0x220016 + (uint32_t)i;
        LatitudeDegToZone(37.5, &o[i].zoneZ, &o[i].z);
        LongitudeDegToZone(-122.25, &o[i].zoneX, &o[i].x);
        o[i].altitude = 2048;
        o[i].heading = 7200;
    }
    o[0].flags = SCENERY_NOT_SAVED;
    std::memcpy(SuppObjects.data, o, sizeof o);
    SuppObjects.data[sizeof o] = SuppObjects.data[sizeof o + 1] = 0xFF;

    ASSERT_TRUE(TestWriteFile(dir + "MISSION.OVR", "the file of an earlier run"));
    EXPECT_EQ(SaveMissionOverride(), 1);  // nothing changed: nothing written, no backup
    EXPECT_FALSE(TestFileExists(dir + "MISSION.BAK"));

    MissionRecord(1)->markFlags |= MREC_M_EDITED;
    MissionRecord(1)->invalid = 0x80;
    EditEnvFlags.overrideChanged = 1;
    ASSERT_EQ(SaveMissionOverride(), 0);
    EXPECT_EQ(EditEnvFlags.overrideChanged, 0);
    EXPECT_EQ(TestReadFile(dir + "MISSION.BAK"), "the file of an earlier run");
    float lat, lon;
    ZoneToLatitudeF(o[0].zoneZ, o[0].z, &lat);
    ZoneToLongitudeF(o[0].zoneX, o[0].x, &lon);
    EXPECT_EQ(TestReadFile(dir + "MISSION.OVR"),
              Str(MkwMissionOverrideImage(
                  MISSION_OVR_MAGIC, kMission,
                  {{1, kTanker, "Tanker one", 136000001.0f, -440000001.0f, 5001.0f, 91.0f, 0x80, 0},
                   {-1, 0x220016, "", lat, lon, 2048.0f, 7200.0f, 0, 0}})));

    // The second save of the run replaces the file and keeps the backup.
    MissionRecord(2)->markFlags |= MREC_M_EDITED;
    EditEnvFlags.overrideChanged = 1;
    ASSERT_EQ(SaveMissionOverride(), 0);
    EXPECT_EQ(TestReadFile(dir + "MISSION.BAK"), "the file of an earlier run");
    const std::string second = TestReadFile(dir + "MISSION.OVR");
    ASSERT_EQ(second.size(), 12u + 3 * 72);
    EXPECT_FALSE(TestFileExists(dir + "MISSION.OVR.tmp"));

    // Read back into a fresh start of the mission: the moves and states return.
    const std::vector<uint8_t> saved(second.begin(), second.end());
    DeAllocReadFiles();
    DeAllocMisnObjVars();
    LoadMission();
    MissionImagePutU32(MissionImage(), objects[2].setpos + SETPOS_LATITUDE_AT, 1);
    ASSERT_EQ(ApplyMissionOverride(saved.data(), (int32_t)saved.size()), 0);
    EXPECT_EQ(SetposI32(2, SETPOS_LATITUDE_AT), (int32_t)136000002.0f);  // as a float holds it
    EXPECT_EQ(MissionRecord(1)->invalid, 0x80);
    EXPECT_TRUE(MissionRecord(2)->markFlags & MREC_M_EDITED);
}

TEST(EditorFilesRun, AHeadlessRunWithTheOverrideSwitchChangesNoEditorFile)
{
    // An override of another mission: the run refuses it and leaves it, and writes nothing else.
    const std::string foreign = Str(MkwMissionOverrideImage(MISSION_OVR_MAGIC, 999, {}));
    SimRunExtras extras;
    extras.files["MISSION.OVR"] = foreign;
    // Ten frames reach the menu, whose backdrop mission reads the override.
    SimRun run = TestRunSim("editenv_run", kTestIniDebugOn, {{"ZR4_FRAMES", "10"}, {"ZR4_FRAME_MS", "33"}}, {"M"}, 120,
                            extras);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("WARNING: MISSION OVERRIDE (.OVR) IS FOR MISSION:  999 \n"), std::string::npos) << run.log;
    // The override image and the mission data's copy are freed again.
    const size_t allocs = run.log.find("totMemAllocs = "), frees = run.log.find("totMemFrees = ");
    ASSERT_TRUE(allocs != std::string::npos && frees != std::string::npos) << run.log;
    EXPECT_EQ(std::atoi(run.log.c_str() + allocs + 15), std::atoi(run.log.c_str() + frees + 14));
    EXPECT_EQ(TestReadFile(run.dir + "/MISSION.OVR"), foreign);
    EXPECT_FALSE(TestFileExists(run.dir + "/MISSION.BAK"));
    EXPECT_FALSE(TestFileExists(run.dir + "/EDIT.ENV"));
}

}  // namespace
