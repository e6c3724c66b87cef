// The developer and editor overlays in-process, with the developer setting set by the test, on
// a 1024 x 768 screen whose driver keeps every text it is handed: the frame rate of page 1, the
// script state of the viewed object (its opcode name, the DELAY countdown, its name in red on
// side 2, the name kept inside the mission image) and the editor's captions at their scaled
// design points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cockpit/devoverlays.h"
#include "cockpit/editor.h"
#include "cockpit/keycommand.h"
#include "cockpit/overlays.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "mission/misnobj.h"
#include "mission/script.h"
#include "tests/support/objtable_fixture.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "render/earth.h"
#include "render/worldrender.h"
#include "sim/simswitches.h"
#include "world/modellib.h"
#include "world/sceneryobj.h"
#include "world/worlddata.h"

namespace {

struct Drawn {
    int x, y;
    std::string text;
    uint32_t colour;
};
std::vector<Drawn> g_drawn;

void FakeText(int x, int y, int xShift, const char *text, const uint8_t *)
{
    const int limit = G2dTextState.charLimit ? G2dTextState.charLimit : 255;
    Drawn d{x + xShift, y, {}, G2dTextState.colour2d};
    for (int i = 0; i < limit && text[i] && text[i] != 13; i++) d.text += text[i];
    g_drawn.push_back(d);
}
struct Line {
    int x0, y0, x1, y1;
    uint32_t colour;
};
std::vector<Line> g_lines;
void FakeLine(int x0, int y0, int x1, int y1) { g_lines.push_back({x0, y0, x1, y1, G2dTextState.colour2d}); }
// The colours of the lines drawn through the point.
std::vector<uint32_t> ColoursAt(int x, int y)
{
    std::vector<uint32_t> c;
    for (const Line &l : g_lines)
        if (y >= l.y0 && y <= l.y1 && x >= l.x0 && x <= l.x1) c.push_back(l.colour);
    return c;
}
int FakeLock(void) { return 0; }

constexpr uint32_t Rgb565(int r, int g, int b) { return (uint32_t)(r & 0xF8) << 8 | (uint32_t)(g & 0xFC) << 3 | b >> 3; }
constexpr uint32_t kAmber = Rgb565(255, 210, 40), kRed = Rgb565(255, 40, 40), kGrey = Rgb565(200, 200, 200);

const Drawn *Find(const std::string &text)
{
    for (const Drawn &d : g_drawn)
        if (d.text == text && d.colour != 0) return &d;
    return nullptr;
}
std::string All(void)
{
    std::string s;
    for (const Drawn &d : g_drawn) s += "[" + d.text + "]@" + std::to_string(d.x) + "," + std::to_string(d.y) + " ";
    return s;
}
int X(int x) { return x * 1024 / 800; }
int Y(int y) { return y * 768 / 600; }

class DevOverlaysTest : public ObjectTableFixture {
protected:
    DriverVect savedVect = g_driverVect;
    ScreenMetricsRec savedMetrics = ScreenMetrics;
    G2dTextStateRec savedText = G2dTextState;
    std::vector<uint8_t> image = std::vector<uint8_t>(256);
    WorldDataFilesRec savedFiles = WorldDataFiles;
    MOBJ *viewed = nullptr;
    MissionObjectRecord *rec = nullptr;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        g_driverVect = DriverVect{};
        g_driverVect.G2dTextDraw = FakeText;
        g_driverVect.G2dLineDraw = FakeLine;
        g_driverVect.LfbLock = FakeLock;
        g_driverVect.LfbUnlock = FakeLock;
        ScreenMetrics.width = 1024, ScreenMetrics.height = 768;
        G2dTextState.Draw2dViaDriver = 1;
        G2dTextState.textRowTop = 0, G2dTextState.textRowBottom = 767;
        G2dTextState.windowOriginX = G2dTextState.windowOriginY = 0;
        g_displayModeParams.letterboxBand = 0;
        g_simConfig.simDevMode = 1;
        KeyDispatch.debugPage = 0;
        KeyDispatch.scriptDebug = 1;
        ScriptWatchCountdown = 0;
        SimClock.simTimeMs = 10000;
        SimClock.framesPerSecond100 = 2997;
        std::memcpy(image.data() + 100, "TANKER", 7);
        WorldDataFiles.missionData = image.data();
        WorldDataFiles.missionDataSize = (int32_t)image.size();
        WorldDataFiles.missionDataEnd = image.data() + image.size();
        viewed = Aircraft(3, 0x203);
        rec = reinterpret_cast<MissionObjectRecord *>(Link(viewed, 7));
        viewed->target = 0xFFFF;
        g_viewCore.viewedObject = viewed;
        EditorSlewMode = 0;
        EditMode = 0;
        g_drawn.clear();
        g_lines.clear();
    }
    void TearDown() override
    {
        g_driverVect = savedVect;
        ScreenMetrics = savedMetrics;
        G2dTextState = savedText;
        WorldDataFiles = savedFiles;
        g_simConfig.simDevMode = 0;
        KeyDispatch.debugPage = 0;
        KeyDispatch.scriptDebug = 0;
        EditorSlewMode = 0;
        EditMode = 0;
        EditSelectedScenery = nullptr;
        EditSelectedMission = nullptr;
        g_viewCore = ViewCoreParams{};
        WatchedMissionOpcode = 0;
        ObjectTableFixture::TearDown();
    }
};

TEST_F(DevOverlaysTest, PageOneShowsOnlyTheFrameRate)
{
    KeyDispatch.scriptDebug = 0;
    OverlayEngineStatsDraw();
    EXPECT_TRUE(g_drawn.empty()) << All();  // page 0: nothing
    KeyDispatch.debugPage = 1;
    OverlayEngineStatsDraw();
    const Drawn *fps = Find("   29.97");
    ASSERT_NE(fps, nullptr) << All();
    EXPECT_EQ(fps->x, X(6));
    EXPECT_EQ(fps->y, Y(30));
    EXPECT_EQ(fps->colour, kAmber);
    size_t coloured = 0;
    for (const Drawn &d : g_drawn) coloured += d.colour != 0;
    EXPECT_EQ(coloured, 1u) << All();
    g_simConfig.simDevMode = 0;  // without the developer setting nothing at all
    g_drawn.clear();
    OverlayEngineStatsDraw();
    EXPECT_TRUE(g_drawn.empty());
}

TEST_F(DevOverlaysTest, ScriptStateOfTheViewedObject)
{
    WatchedMissionOpcode = 3;  // DELAY with 2.5 seconds left
    rec->delayDeadline = SimClock.simTimeMs + 2500;
    rec->varName = 100;
    rec->varSide = 2;
    OverlayAiDebugDraw();
    EXPECT_EQ(WatchedMissionObject, 7);
    const Drawn *op = Find(" DELAY         ");
    ASSERT_NE(op, nullptr) << All();
    EXPECT_EQ(op->x, X(676));
    EXPECT_EQ(op->y, Y(17));
    const Drawn *left = Find("25.0");
    ASSERT_NE(left, nullptr) << All();
    EXPECT_EQ(left->x, X(736));
    const Drawn *id = Find("07");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->x, X(654));
    const Drawn *name = Find("TANKER");
    ASSERT_NE(name, nullptr) << All();
    EXPECT_EQ(name->colour, kRed);
    EXPECT_NE(Find("OV"), nullptr);

    // A name offset outside the image, side 1: " NO NAME " in amber; an opcode above 46 has no name.
    const struct {
        uint32_t offset;
        const char *shown;
    } names[] = {{0, " NO NAME "}, {5000, " NO NAME "}, {0xFFFFFFF0u, " NO NAME "}, {200, " NO NAME "}, {100, "TANKER"}};
    for (const auto &n : names) {
        char out[24];
        ScriptDebugRecordName(n.offset, out, sizeof out);
        EXPECT_STREQ(out, n.shown) << n.offset;
    }
    EXPECT_EQ(ScriptDebugOpcodeName(47), nullptr);
    EXPECT_EQ(ScriptDebugOpcodeName(0), nullptr);
    EXPECT_STREQ(ScriptDebugOpcodeName(46), " TARGET OBJECT ");
    g_drawn.clear();
    rec->varName = 5000;
    rec->varSide = 1;
    WatchedMissionOpcode = 50;
    OverlayAiDebugDraw();
    EXPECT_EQ(Find(" DELAY         "), nullptr);
    const Drawn *none = Find(" NO NAME ");
    ASSERT_NE(none, nullptr) << All();
    EXPECT_EQ(none->colour, kAmber);
}

TEST_F(DevOverlaysTest, EditorCaptions)
{
    EditorSlewMode = 1;
    OverlayEditorCaptionsDraw();
    const Drawn *slew = Find(" Slew Mode ");
    ASSERT_NE(slew, nullptr) << All();
    EXPECT_EQ(slew->x, X(160));
    EXPECT_EQ(slew->y, Y(514));
    EXPECT_EQ(slew->colour, kGrey);

    SceneryObject o{};
    o.flags = SCENERY_FULL_OFFSETS;
    o.zoneX = 5, o.zoneZ = 5;
    o.worldX = 5 * kZoneWorldWidth + 100, o.worldZ = 5 * kZoneWorldWidth + 200;
    o.heading = 80 * 45;
    o.altitude = FeetToUnits(-120);
    EditSelectedScenery = &o;
    EditMode = 4;
    EditModel.list = 1;
    g_drawn.clear();
    OverlayEditorCaptionsDraw();
    EXPECT_NE(Find("  Scale Height "), nullptr) << All();
    EXPECT_NE(Find("New Generic Models"), nullptr);
    EXPECT_NE(Find("(scenery object)"), nullptr);
    const Drawn *heading = Find("045");
    ASSERT_NE(heading, nullptr) << All();
    EXPECT_EQ(heading->x, X(370));
    EXPECT_EQ(heading->y, Y(558));
    const Drawn *alt = Find("0120");
    ASSERT_NE(alt, nullptr) << All();
    EXPECT_GT(alt->y, heading->y);  // one line below the heading
    EXPECT_NE(Find("-"), nullptr);

    const struct {
        uint8_t mode;
        const char *caption;
    } modes[] = {{9, "Edit SKY RED"}, {15, "Elevation Scale"}, {16, "Select Terrain Post"}, {20, "Set Terrain RGB"}};
    for (const auto &m : modes) {
        EditMode = m.mode;
        g_drawn.clear();
        OverlayEditorCaptionsDraw();
        EXPECT_NE(Find(m.caption), nullptr) << (int)m.mode << All();
    }
}

// The status dots: the editor's change flags, the network's, the developer switch's and the
// created entity's in developer mode; the time-of-day pixel over a running flight only (day
// from 4:00 to 20:00), none while frozen or with a menu screen up.
TEST_F(DevOverlaysTest, StatusDots)
{
    uint8_t row[4] = {};
    uint8_t *savedRow = g_g2dRowTable.rows[1];
    g_g2dRowTable.rows[1] = row;
    const NetEntityStatsRec savedStats = NetEntityStats;
    const uint32_t savedTime = TimeOfDaySeconds;
    const uint8_t savedDriver = g_driverSwitch.currentDriver;
    g_driverSwitch.currentDriver = DRIVER_SOFTWARE;  // lines with both ends drawn
    const int h = 15 * 240 / 600;
    auto dotAt = [&](int gx, int gy) { return ColoursAt(gx * 1024 / 320 + 2, gy * 768 / 240); };
    constexpr uint32_t kBlue = Rgb565(60, 80, 150), kGreen = Rgb565(40, 170, 40), kDark = Rgb565(180, 40, 40);
    constexpr uint32_t kDay = Rgb565(255, 255, 160), kNight = Rgb565(40, 60, 160);

    EditChanges.mission = 1;
    NetFlowFlags.client = 1;
    KeyDispatch.devSwitch = 1;
    NetEntityStats.creates = 1;
    TimeOfDaySeconds = 12 * 3600;
    DevStatusDraw();
    EXPECT_EQ(dotAt(0, 0), std::vector<uint32_t>{kDark});
    EXPECT_EQ(dotAt(315, 2 * h), std::vector<uint32_t>{kBlue});
    EXPECT_EQ(dotAt(312, 2 * h), std::vector<uint32_t>{kBlue});
    EXPECT_EQ(dotAt(315, 3 * h), std::vector<uint32_t>{kGreen});
    // The black big pixel with the day pixel on its first point.
    const std::vector<uint32_t> noon = ColoursAt(0, h * 768 / 240);
    ASSERT_EQ(noon.size(), 2u);
    EXPECT_EQ(noon[0], 0u);
    EXPECT_EQ(noon[1], kDay);

    struct Case {
        uint32_t time;
        uint8_t paused, menu, noMotion;
        int expected;  // 0 no pixel, 1 day, 2 night
    } cases[] = {
        {14400, 0, 0, 0, 1}, {72000, 0, 0, 0, 1}, {14399, 0, 0, 0, 2}, {72001, 0, 0, 0, 2},
        {43200, 1, 0, 0, 0}, {43200, 0, 1, 0, 0}, {43200, 0, 0, 1, 0},
    };
    for (const Case &c : cases) {
        g_lines.clear();
        TimeOfDaySeconds = c.time;
        SimPaused = c.paused;
        InFlightMenuActive = c.menu;
        SimSwitches.noMotion = c.noMotion;
        DevStatusDraw();
        const std::vector<uint32_t> at = ColoursAt(0, h * 768 / 240);
        if (c.expected == 0) {
            EXPECT_TRUE(at.empty()) << c.time;
        } else {
            ASSERT_EQ(at.size(), 2u) << c.time;
            EXPECT_EQ(at[1], c.expected == 1 ? kDay : kNight) << c.time;
        }
        // The developer's dots stay while frozen or under a menu.
        EXPECT_EQ(dotAt(0, 0), std::vector<uint32_t>{kDark});
    }
    SimPaused = 0;
    InFlightMenuActive = 0;
    SimSwitches = SimSwitchesDefaults;
    g_g2dRowTable.rows[1] = nullptr;  // the frame buffer's rows not yet known: no time pixel
    g_lines.clear();
    DevStatusDraw();
    EXPECT_TRUE(ColoursAt(0, h * 768 / 240).empty());
    g_g2dRowTable.rows[1] = savedRow;
    EditChanges = EditChangesRec{};
    NetFlowFlags = NetFlowFlagsRec{};
    KeyDispatch.devSwitch = 0;
    NetEntityStats = savedStats;
    TimeOfDaySeconds = savedTime;
    g_driverSwitch.currentDriver = savedDriver;
}

// The panels' values from their keepers: the active objects and the model counts of the
// engine panel, the network's errors and the accepted messages of a kind.
TEST_F(DevOverlaysTest, PanelValuesComeFromTheirKeepers)
{
    Aircraft(5, 0x203);  // with the viewed object of the fixture: two active objects
    const int32_t needed = ModelLibCounters.modelsNeeded.load();
    ModelLibCounters.modelsNeeded = 17;
    const NetStatsRec savedNet = NetStats;
    NetStats.checksumErrors = 4;
    NetStats.acceptedById[7] = 9;
    g_driverVect = g_driverNoopSet;  // the panel's box is filled through the driver
    g_driverVect.G2dTextDraw = FakeText;
    g_driverVect.G2dLineDraw = FakeLine;
    KeyDispatch.debugPage = 2;
    DebugPanelsDraw();
    EXPECT_EQ(DevEngineCounters[11], 2);
    EXPECT_EQ(DevEngineCounters[18], 17);
    EXPECT_EQ(DevNetCounters[8], 4);
    EXPECT_EQ(DevNetCounters[12 + 9], 9);  // " CreateEntity "
    // The row on the screen: the label and its value on one line.
    int labelY = -1, valueY = -2;
    for (const Drawn &d : g_drawn) {
        if (d.text == " Active MOBJS     ") labelY = d.y;
        if (d.text == "         2") valueY = d.y;
    }
    EXPECT_EQ(labelY, valueY) << All();
    ModelLibCounters.modelsNeeded = needed;
    NetStats = savedNet;
}

// The editor's class caption beside the mode, and with the developer switch in slew mode the
// debug view: the view's number and three 4 x 4 matrices of five decimals.
TEST_F(DevOverlaysTest, ClassCaptionAndTheDebugView)
{
    SceneryObject o{};
    o.flags = SCENERY_FULL_OFFSETS;
    EditSelectedScenery = &o;
    EditMode = 1;
    EditModel.classIndex = 2;
    EditorSlewMode = 1;
    OverlayEditorCaptionsDraw();
    const Drawn *cls = Find("Helicopters");
    ASSERT_NE(cls, nullptr) << All();
    EXPECT_EQ(cls->x, X(330));
    EXPECT_EQ(cls->y, Y(514));
    EXPECT_EQ(Find("View 0"), nullptr);

    const EarthEyeState saved = g_earthEye;
    CameraSelectors.outsideView = 0;
    for (int i = 0; i < 16; i++) g_earthEye.globeViewMatrix.e[i] = i == 5 ? -0.5f : (i % 5 == 0 ? 1.0f : 0.0f);
    KeyDispatch.devSwitch = 1;
    g_drawn.clear();
    OverlayEditorCaptionsDraw();
    EXPECT_NE(Find("View 0"), nullptr) << All();
    // The third matrix's second row: 0, -0.5, 0, 0.
    EXPECT_NE(Find("   0.00000  -0.50000   0.00000   0.00000"), nullptr) << All();
    int rows = 0;
    for (const Drawn &d : g_drawn) rows += d.text.size() == 40 && d.colour != 0;
    EXPECT_EQ(rows, 12);
    KeyDispatch.devSwitch = 0;
    g_earthEye = saved;
    EditModel = EditModelStateRec{};
}

}  // namespace
