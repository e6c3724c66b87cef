// The editor of developer mode in-process, with the developer setting set by the test: the pick
// radius and the pick between a mission object and an added scenery object, the drag edits
// and their limits, the colour step, the highlight's rhythm, adding into a full buffer, the
// missing model list, the slew camera's limits and the editor's keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/apphooks.h"
#include "cockpit/editor.h"
#include "cockpit/keycommand.h"
#include "core/inputstate.h"
#include "core/keylatches.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/scriptcmd.h"
#include "net/netgame.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

constexpr uint32_t kF22 = 0x1C0004, kPlaced = 0x100001;
int32_t Arc(double degrees) { return (int32_t)(degrees * 3600.0 * 1000.0 + (degrees < 0 ? -0.5 : 0.5)); }

class EditorTest : public ::testing::Test {
protected:
    std::string dir;
    TestMission mission;
    std::vector<uint8_t> supp = std::vector<uint8_t>(4 * SCENERY_OBJECT_BYTES);
    SuppObjectBufferRec savedSupp = SuppObjects;

    void SetUp() override
    {
        dir = TestTempDir("editor");
        TestMission::StartState(dir);
        AppHooksInstall();
        SimClock.simTimeMs = 1000;
        NetFlowFlags.client = 0;
        g_simConfig.simDevMode = 1;
        EditorSlewMode = 1;
        EditMode = 1;
        EditReset();
        EditModel = EditModelStateRec{};
        EditChanges = EditChangesRec{};
        KeyModifierLatches = {};
        InputEventState = InputEventStateRec{};
        supp[0] = supp[1] = 0xFF;
        SuppObjects = {supp.data(), (int32_t)supp.size(), 0};
    }
    void TearDown() override
    {
        SuppObjects = savedSupp;
        EditReset();
        EditMode = 0;
        EditorSlewMode = 0;
        g_simConfig.simDevMode = 0;
        KeyModifierLatches = {};
        InputEventState = InputEventStateRec{};
        mission.Remove();
        FlightKind = 0;
        SimExitCode = 0;
        g_viewCore = ViewCoreParams{};
        SimLogSetOutputs(0);
    }
    // A mission with a record-only object 1 placed at 37.6 N 122.4 W.
    MissionObjectRecord *StartWithPlacedObject()
    {
        MkwMission m;
        m.header.missionNumber = 3;
        m.header.vehicle = kF22;
        m.header.fuel = 9000;
        m.scripts = {TestScript(0, kF22)};
        m.scripts.push_back(TestScript(1, kPlaced, {MkwCmd(OP_SETPOS, 1, {Arc(37.6), Arc(-122.4), 0, 0})}));
        EXPECT_TRUE(mission.Install(dir, m, nullptr, 0));
        EXPECT_EQ(MissionInit(), 0) << TestReadFile(dir + "/debug.txt");
        return MissionRecord(1);
    }
    // The cursor and the camera (`distance` world units west of it, at the same height).
    static void CursorAt(int32_t worldX, int32_t worldZ, int32_t distance)
    {
        WorldPosition &c = EditCursor.position;
        c.ewZone = (uint8_t)(worldX / kZoneWorldWidth), c.ewOffset = (worldX % kZoneWorldWidth) << 8;
        c.nsZone = (uint8_t)(worldZ / kZoneWorldWidth), c.nsOffset = (worldZ % kZoneWorldWidth) << 8;
        EditCursor.ground = 0;
        EditSlewCameraPosition = c;
        const int32_t x = worldX - distance;
        EditSlewCameraPosition.ewZone = (uint8_t)(x / kZoneWorldWidth);
        EditSlewCameraPosition.ewOffset = (x % kZoneWorldWidth) << 8;
        EditSlewCameraPosition.altitude = 0;
    }
    // An added object at the global point, with a model.
    SceneryObject *Added(int index, int32_t worldX, int32_t worldZ)
    {
        SceneryObject *o = reinterpret_cast<SceneryObject *>(supp.data() + index * SCENERY_OBJECT_BYTES);
        std::memset(o, 0, sizeof *o);
        o->size = SCENERY_OBJECT_BYTES;
        o->typeCode = 0x2207;
        o->flags = SCENERY_FULL_OFFSETS;
        o->zoneX = (uint8_t)(worldX / kZoneWorldWidth), o->x = (worldX % kZoneWorldWidth) << 8;
        o->zoneZ = (uint8_t)(worldZ / kZoneWorldWidth), o->z = (worldZ % kZoneWorldWidth) << 8;
        uint8_t *next = supp.data() + (index + 1) * SCENERY_OBJECT_BYTES;
        if (next + 2 <= supp.data() + supp.size()) next[0] = next[1] = 0xFF;
        return o;
    }
    static void Frame(uint8_t buttons, int dx, int dy)
    {
        InputEventState.mouseButtons = buttons;
        InputEventState.mouseDx = (int16_t)dx;
        InputEventState.mouseDy = (int16_t)dy;
        EditFrame();
    }
};

TEST(EditorRules, PickRadiusHighlightAndColourStep)
{
    const struct {
        int32_t distance, radius;
    } picks[] = {{50, 20}, {0, 20}, {500, 75}, {2000, 200}, {1 << 30, 200}};
    for (const auto &p : picks) EXPECT_EQ(EditPickRadius(p.distance), p.radius) << p.distance;

    int dummy = 0;
    EditHighlight = {&dummy, 5000, 0};
    const struct {
        int32_t at;
        int lit;
    } glow[] = {{5000, 1}, {5999, 1}, {6000, 0}, {6299, 0}, {6300, 1}, {7049, 1}, {7050, 0}, {7350, 1}, {4999, 0}};
    for (const auto &g : glow) EXPECT_EQ(EditHighlightLit(g.at), g.lit) << g.at;
    EditHighlight = {};

    EXPECT_FLOAT_EQ(EditColourValueStep(0.999f, 10.0f), 1.0f);  // dy = -10 gives delta +10
    EXPECT_FLOAT_EQ(EditColourValueStep(0.002f, -10.0f), 0.0f);
    EXPECT_NEAR(EditColourValueStep(0.5f, 0.04f), 0.5002f, 1e-6);
}

TEST(EditorRules, SlewPitchAndAltitudeAreHeld)
{
    EXPECT_EQ(EditSlewPitchStep(6000, 500), 6400);     // up into 80..180 degrees
    EXPECT_EQ(EditSlewPitchStep(14000, 300), 6400);
    EXPECT_EQ(EditSlewPitchStep(21000, -500), 20800);  // down into 180..260 degrees
    EXPECT_EQ(EditSlewPitchStep(100, -200), 28700);    // wraps below 0
    EXPECT_EQ(EditSlewPitchStep(28700, 200), 100);

    EditorSlewMode = 1;
    EditMode = 0;
    EditSlew = EditSlewRec{};
    EditSlewRequests = EditSlewRequestsRec{};
    EditSlewRequests.verticalAmount = 50000;
    InputEventState = InputEventStateRec{};
    EditSlewCameraPosition = {5, 5, 0x100000, 0x100000, kWorldMaxAltitude - 10};
    EditCursor = EditCursorRec{};
    EditCursor.ground = kWorldMaxAltitude;  // no height: the speed factor is its least
    for (int i = 0; i < 20; i++) EditSlewCamera();
    EXPECT_EQ(EditSlewCameraPosition.altitude, kWorldMaxAltitude);
    EditSlewRequests = EditSlewRequestsRec{};
    EditorSlewMode = 0;
}

TEST_F(EditorTest, NearerObjectWinsAndTheMissionObjectOnATie)
{
    MissionObjectRecord *r = StartWithPlacedObject();
    ASSERT_NE(r, nullptr);
    EditorSlewMode = 1;  // the mission's start turned the editor off
    EditMode = 1;
    const int32_t x = r->worldX, z = r->worldZ;
    SceneryObject *o = Added(0, x + 10, z);

    CursorAt(x + 8, z, 2000);  // radius 200: the scenery object lies nearer
    Frame(0, 0, 0);
    EXPECT_EQ(EditSelectedScenery, o);
    EXPECT_EQ(EditSelectedMission, nullptr);

    CursorAt(x + 5, z, 2000);  // both 5 away
    Frame(0, 0, 0);
    EXPECT_EQ(EditSelectedMission, r);
    EXPECT_EQ(EditSelectedScenery, nullptr);

    CursorAt(x + 50, z, 50);  // radius 20: nothing near enough
    Frame(0, 0, 0);
    EXPECT_EQ(EditSelectedMission, nullptr);
    EXPECT_EQ(EditSelectedScenery, nullptr);
    EXPECT_STREQ(EditModel.name, "No object selected");
    CursorAt(x + 50, z, 2000);  // radius 200 reaches the scenery object at 40
    Frame(0, 0, 0);
    EXPECT_EQ(EditSelectedScenery, o);
}

TEST_F(EditorTest, MovingAMissionObjectWritesItsPlacingCommandAndTheOverrideFile)
{
    MissionObjectRecord *r = StartWithPlacedObject();
    ASSERT_NE(r, nullptr);
    EditorSlewMode = 1;
    EditMode = 1;
    const int32_t x = r->worldX, z = r->worldZ;
    CursorAt(x, z, 100);
    Frame(0, 0, 0);
    ASSERT_EQ(EditSelectedMission, r);
    Frame(1, 5, 0);  // the press: the cursor takes the object's place
    CursorAt(x + 1000, z, 100);
    Frame(1, 5, 0);
    // The record is placed again from its command, whose thousandths of an arc-second round.
    EXPECT_NEAR(r->worldX, x + 1000, 1);
    EXPECT_NEAR(r->worldZ, z, 1);
    EXPECT_TRUE(r->markFlags & MREC_M_EDITED);
    EXPECT_EQ(EditChanges.mission, 1);
    int32_t lon = 0;
    ASSERT_TRUE(MissionImageI32(MissionImage(), r->placedBy + 8, &lon));
    double mas = 0;
    ZoneToLongitudeD(EditCursor.position.ewZone, EditCursor.position.ewOffset, &mas);
    EXPECT_NEAR(lon, mas, 1.0);
    EXPECT_NE(lon, Arc(-122.4));
    ASSERT_EQ(SaveMissionOverride(), 0);
    EXPECT_FALSE(TestReadFile(dir + "/MISSION.OVR").empty()) << TestReadFile(dir + "/debug.txt");
}

TEST_F(EditorTest, DragScalesTurnsAndRaisesWithinTheirLimits)
{
    SceneryObject *o = Added(0, 100000, 200000);
    o->typeCode = SCENERY_BOX_TYPE;
    o->transform[0] = 19990, o->transform[1] = 5000, o->transform[2] = 300;
    o->heading = 1000;
    CursorAt(100000, 200000, 100);
    Frame(0, 0, 0);
    ASSERT_EQ(EditSelectedScenery, o);

    EditMode = 4;  // height
    Frame(1, 0, -5);
    EXPECT_EQ(o->transform[0], 20000);
    EXPECT_EQ(o->transform[1], 5000);
    EditMode = 2;  // the whole model: depth held at its least
    Frame(1, 0, 30);
    EXPECT_EQ(o->transform[0], 19700);
    EXPECT_EQ(o->transform[2], 200);
    EXPECT_EQ(o->transform[1], 4700);
    EXPECT_TRUE(o->flags & (1u << 18));
    EXPECT_EQ(EditChanges.scenery, 1);

    Frame(2, 3000, 0);  // turn: 1,000 + 30,000 wraps at 28,800
    EXPECT_EQ(o->heading, 2200);
    Frame(3, 0, -2);  // both buttons: height offset
    EXPECT_EQ(o->heightAboveGround, 80);
    KeyModifierLatches.shiftLeft = 1;
    Frame(2, 5, 0);
    EXPECT_EQ(o->heading, 0);
}

TEST_F(EditorTest, ColourFrameStepsTheSkyAndTheRightButtonTheTint)
{
    EditMode = 9;
    EditColours.sky[0] = 0.999f;
    Frame(1, 0, 0);
    InputEventState.mouseDy = -10;
    EditColourFrame();
    EXPECT_FLOAT_EQ(EditColours.sky[0], 1.0f);
    EXPECT_EQ(EditColours.skyBytes[0], 255);
    EXPECT_FLOAT_EQ(g_simConfig.skyRed, 1.0f);
    EditMode = 19;
    InputEventState = InputEventStateRec{};
    EditColourFrame();
    InputEventState.mouseButtons = 2;
    EditColourFrame();
    EXPECT_EQ(EditMode, 17);
    const float fog[3] = {1.0f, 0.5f, 0.0f};
    EditApplyColourB(fog);
    EXPECT_EQ(EditColours.fogBytes[0], 254);  // red at most 254
    EXPECT_EQ(EditColours.fogCopies[2][1], 128);
}

TEST_F(EditorTest, AddingFillsFreeRecordsAndRefusesAFullBuffer)
{
    CursorAt(300000, 400000, 100);
    EditModel.list = 0;
    EditModel.lastModel[0] = 0x2207;
    EditInput.addRequest = 1;
    Frame(0, 0, 0);
    const SceneryObject *a = reinterpret_cast<const SceneryObject *>(supp.data());
    EXPECT_EQ(a->size, SCENERY_OBJECT_BYTES);
    EXPECT_EQ(a->typeCode, 0x2207u);
    EXPECT_EQ(a->worldX, 300000);
    EXPECT_EQ(supp[SCENERY_OBJECT_BYTES], 0xFF);  // the next record is free
    EXPECT_EQ(EditObjectsAdded, 1);

    for (int i = 1; i < 4; i++) Added(i, 0, 0);  // every record in use
    EditObjectsAdded = 0;
    std::vector<uint8_t> before = supp;
    EXPECT_EQ(EditAddObject(), 0);
    EXPECT_EQ(supp, before);
    EXPECT_EQ(EditObjectsAdded, 0);
    EXPECT_NE(TestReadFile(dir + "/debug.txt").find("OUT OF ROOM FOR NEW OBJECT"), std::string::npos);
}

TEST_F(EditorTest, MissingModelListWarnsOnceAndKeepsTheModel)
{
    SceneryObject *o = Added(0, 100000, 200000);
    CursorAt(100000, 200000, 100);
    Frame(0, 0, 0);
    ASSERT_EQ(EditSelectedScenery, o);
    EditModel.list = 2;  // the region has no model reference list
    regionTable[0].modelList = nullptr;
    EXPECT_EQ(EditModelStep(1), 0);
    EXPECT_EQ(EditModelStep(1), 0);
    EXPECT_EQ(o->typeCode, 0x2207u);
    const std::string log = TestReadFile(dir + "/debug.txt");
    const size_t first = log.find("WARNING: CAN'T CHANGE OBJECT - NO MODEL REF FILE");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("WARNING: CAN'T CHANGE OBJECT", first + 1), std::string::npos);
}

// Tab steps the selection through the model classes: the first model of the next class whose
// change is accepted; = then steps within the class; the class's name follows.
TEST_F(EditorTest, ModelClassStepTakesTheFirstModelOfTheNextClass)
{
    SceneryObject *o = Added(0, 100000, 200000);
    o->typeCode = kF22;
    o->flags |= SCENERY_TYPED;  // list 0, the generic models
    CursorAt(100000, 200000, 100);
    Frame(0, 0, 0);
    ASSERT_EQ(EditSelectedScenery, o);
    EXPECT_EQ(EditModel.list, 0);
    EXPECT_STREQ(EditModelClassName(), "Aircraft");
    const struct {
        int step;        // class step, or 0 for a model step (=)
        uint32_t model;  // the object's model after it
        const char *cls;
    } steps[] = {
        {1, 0x1A0022, "Helicopters"},  // SEA KING, the first helicopter of the list
        {0, 0x1A001E, "Helicopters"},  // the next one: the Mi-24 HIND
        {-1, 0x1C0001, "Aircraft"},    // back: the F-14 heads the aircraft
        {-1, 0x1000000, "Explosions"}, // before Aircraft the class of every model is passed by
    };
    for (const auto &s : steps) {
        if (s.step) EditModelClassStep(s.step);
        else EXPECT_EQ(EditModelStep(1), 1);
        EXPECT_EQ(o->typeCode, s.model) << s.cls;
        EXPECT_STREQ(EditModelClassName(), s.cls);
    }
    EXPECT_EQ(EditChanges.scenery, 1);
}

TEST_F(EditorTest, HideAndRestore)
{
    SceneryObject *o = Added(0, 100000, 200000);
    CursorAt(100000, 200000, 100);
    Frame(0, 0, 0);
    EditObjectsDeleted = 0;
    EditHideObject();
    EXPECT_EQ(o->typeCode, 0u);
    EXPECT_EQ(EditObjectsDeleted, 1);
    EditRestoreObject();
    EXPECT_EQ(o->typeCode, 0x2207u);
    EXPECT_EQ(EditObjectsDeleted, 0);
}

// Backspace in the editor toggles the selected scenery object's switchable mark with tone cue
// 11 and marks the object changed: the added objects by their own mark, an object of a region's
// lists also the region (the .OVR mark for its own lists, the .SUP mark for its supplemental
// ones) so that its release saves the edit. The object's model-slot bit is left alone. With no
// scenery object selected, nothing changes and tone cue 15 sounds.
TEST_F(EditorTest, BackspaceTogglesTheSwitchableMarkOfTheSelectedSceneryObject)
{
    static std::vector<std::string> cues;
    cues.clear();
    const EditToneOps savedOps = g_editToneOps;
    g_editToneOps = {[] { cues.emplace_back("11"); }, [] { cues.emplace_back("15"); }};
    EditorSlewMode = 1;
    std::vector<uint8_t> lists(SCENERY_LIST_TABLE_BYTES + 2 * SCENERY_OBJECT_BYTES);
    const RegionRecord savedRegion = regionTable[0];
    auto inList = [&]() {
        SceneryObject *o = reinterpret_cast<SceneryObject *>(lists.data() + SCENERY_LIST_TABLE_BYTES);
        std::memset(o, 0, sizeof *o);
        o->size = SCENERY_OBJECT_BYTES;
        o->typeCode = 0x2207;
        o->flags = SCENERY_TYPED;
        return o;
    };
    struct Case {
        const char *where;
        int list;  // 0 the added objects, 1 a region's own lists, 2 its supplemental lists
        uint32_t regionMark;
    };
    const Case cases[] = {{"added", 0, 0}, {"own list", 1, REGION_OBJECTS_EDITED},
                          {"supplemental list", 2, REGION_SUPPLEMENTAL_EDITED}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        regionTable[0] = RegionRecord{};
        SceneryObject *o = c.list == 0 ? Added(0, 100000, 200000) : inList();
        if (c.list == 1) regionTable[0].objects = lists.data(), regionTable[0].objectsSize = (int32_t)lists.size();
        if (c.list == 2)
            regionTable[0].supplementalObjects = lists.data(),
            regionTable[0].supplementalObjectsSize = (int32_t)lists.size();
        EditSelectedScenery = o;
        EditChanges = EditChangesRec{};
        cues.clear();
        KeyCommand(0x0E);
        EXPECT_EQ(o->flags & SCENERY_SWITCHABLE, (uint32_t)SCENERY_SWITCHABLE);
        EXPECT_EQ(o->flags & SCENERY_STATE_CHANGED, (uint32_t)SCENERY_STATE_CHANGED);
        EXPECT_EQ(o->flags & SCENERY_SLOT_KNOWN, 0u);
        EXPECT_EQ(regionTable[0].stateFlags.load(), c.regionMark);
        EXPECT_EQ(EditChanges.scenery, 1);
        KeyCommand(0x0E);
        EXPECT_EQ(o->flags & SCENERY_SWITCHABLE, 0u);
        EXPECT_EQ(cues, (std::vector<std::string>{"11", "11"}));
    }
    regionTable[0] = savedRegion;

    // Nothing selected, then a mission object: the refusal cue and nothing changed.
    MissionObjectRecord *r = StartWithPlacedObject();
    ASSERT_NE(r, nullptr);
    EditorSlewMode = 1;  // the mission start leaves slew mode
    const uint32_t missionFlags = r->flags;
    for (MissionObjectRecord *selected : {(MissionObjectRecord *)nullptr, r}) {
        EditSelectedScenery = nullptr;
        EditSelectedMission = selected;
        EditChanges = EditChangesRec{};
        cues.clear();
        KeyCommand(0x0E);
        EXPECT_EQ(cues, std::vector<std::string>{"15"});
        EXPECT_EQ(EditChanges.scenery, 0);
        EXPECT_EQ(EditChanges.mission, 0);
    }
    EXPECT_EQ(r->flags, missionFlags);
    g_editToneOps = savedOps;
}

// The selection's object list for the caption: the mission file's own object, a mission record
// no script entry names (one made at run time), an added scenery object, and an object of a
// region's own list, which has no list caption.
TEST_F(EditorTest, SelectionListNamesTheListOfTheSelectedObject)
{
    MissionObjectRecord *own = StartWithPlacedObject();
    ASSERT_NE(own, nullptr);
    std::vector<uint8_t> lists(SCENERY_LIST_TABLE_BYTES + 2 * SCENERY_OBJECT_BYTES);
    SceneryObject *regionObject = reinterpret_cast<SceneryObject *>(lists.data() + SCENERY_LIST_TABLE_BYTES);
    regionObject->size = SCENERY_OBJECT_BYTES;
    const RegionRecord savedRegion = regionTable[0];
    regionTable[0] = RegionRecord{};
    regionTable[0].objects = lists.data(), regionTable[0].objectsSize = (int32_t)lists.size();
    struct Case {
        const char *what;
        MissionObjectRecord *mission;
        SceneryObject *scenery;
        int list;
    };
    const Case cases[] = {
        {"nothing", nullptr, nullptr, EDIT_LIST_NONE},
        {"the file's own object", own, nullptr, EDIT_LIST_MISSION},
        {"a record no script entry names", MissionRecord(700), nullptr, EDIT_LIST_ADDED_MISSION},
        {"an added scenery object", nullptr, Added(0, 100000, 200000), EDIT_LIST_ADDED_SCENERY},
        {"a region's own object", nullptr, regionObject, EDIT_LIST_NONE},
    };
    for (const Case &c : cases) {
        EditSelectedMission = c.mission;
        EditSelectedScenery = c.scenery;
        EXPECT_EQ(EditSelectionList(), c.list) << c.what;
    }
    regionTable[0] = savedRegion;
}

// The editor's keys through the dispatcher: Shift+F1 enters slew mode, Space chooses the first
// mode, Shift+Space steps it, = steps the model, keypad 0 asks to add.
TEST_F(EditorTest, EditorKeys)
{
    EditorSlewMode = 0;
    EditMode = 0;
    KeyModifierLatches.shiftLeft = 1;
    KeyCommand(0x3B);
    EXPECT_EQ(EditorSlewMode, 1);
    EXPECT_EQ(EditorActive, 1);
    KeyModifierLatches.shiftLeft = 0;
    KeyCommand(0x39);
    EXPECT_EQ(EditMode, 1);
    KeyModifierLatches.shiftLeft = 1;
    KeyCommand(0x39);
    EXPECT_EQ(EditMode, 2);
    KeyModifierLatches.shiftLeft = 0;
    KeyModifierLatches.ctrl = 1;
    KeyCommand(0x39);
    KeyCommand(0x39);
    EXPECT_EQ(EditMode, 20);  // back past 1
    KeyModifierLatches.ctrl = 0;
    KeyCommand(0x0D);
    EXPECT_EQ(EditInput.keyStep, 1);
    KeyCommand(0x52);
    EXPECT_EQ(EditInput.addRequest, 1);
    KeyCommand(0x11);  // W still drives the slew camera
    EXPECT_EQ(EditSlewRequests.forward, 1);
    KeyCommand(0x91);
    EXPECT_EQ(EditSlewRequests.forward, 0);
    KeySlewModeOff();
    EXPECT_EQ(EditMode, 0);
    EXPECT_EQ(EditorActive, 0);
}

}  // namespace
