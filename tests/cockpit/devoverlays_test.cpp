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
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "mission/misnobj.h"
#include "mission/script.h"
#include "tests/support/objtable_fixture.h"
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
void FakeLine(int, int, int, int) {}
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

}  // namespace
