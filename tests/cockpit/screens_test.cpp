// The text-screen engine: whole-screen and line-by-line drawing, the expiry, the menus' live
// redraw, line codes and id flags, library screens through a counting fake of the reader, and
// input fields over the keyboard frame's key ring.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/gameflow.h"
#include "app/keyboard.h"
#include "cockpit/keycommand.h"
#include "cockpit/menus.h"
#include "cockpit/screens.h"
#include "cockpit/textscreen.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/keystate.h"
#include "core/netgamedata.h"
#include "net/netgame.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/palentry.h"
#include "gfx/tfdfont.h"

namespace {

struct Drawn {
    int x, y;
    std::string text;
    bool framed;
    uint32_t colour;
    int32_t align;
    int shadow;
};
std::vector<Drawn> g_text;
int g_boxes;

void RecordText(int x, int y, const char *t) { g_text.push_back({x, y, t, false, G2dTextState.colour2d, FontState.alignment, FontState.shadow}); }
void RecordFramed(int x, int y, const char *t) { g_text.push_back({x, y, t, true, G2dTextState.colour2d, FontState.alignment, FontState.shadow}); }
int RecordPolygon(void) { return ++g_boxes, 0; }

// The library fake: entries by name, and the names asked for.
std::map<std::string, std::string> g_library;
std::vector<std::string> g_reads;
void FakeLibraryRead(void)
{
    g_reads.push_back(ScreenLibrary.wanted);
    auto it = g_library.find(ScreenLibrary.wanted);
    std::string bytes = it == g_library.end() ? std::string("~") : it->second;
    std::memcpy(ScreenLibrary.buffer, bytes.data(), bytes.size());
    ScreenLibrary.bytesRead = (int32_t)bytes.size();
}

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_driverVect = g_driverNoopSet;
        g_driverVect.ScreenTextDraw = RecordText;
        g_driverVect.ScreenTextDrawFramed = RecordFramed;
        g_driverVect.DrawPolygon = RecordPolygon;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        ScreenMetrics.width = 800;
        ScreenMetrics.height = 600;
        g_menuTransform = {40, 48, 0, 0};
        g_displayMode.currentCode = SCREEN_KIND_OTHER;
        ScreenPixelFormat = -1;
        NamedColorsInit();
        SimPaused = 0;
        InFlightMenuActive = 0;
        WorldBehindScreens = 0;
        BriefingPage = 0;
        KeyRing = KeyRingState{};
        KeyFrame = KeyFrameState{};
        KeySwallowCounter = 1;
        g_library.clear();
        g_reads.clear();
        ScreenLibraryReader = FakeLibraryRead;
        ScreenBufferInit();
        std::memset(ScreenEngine.libName, 0, sizeof ScreenEngine.libName);
        ScreenEngine.expiry = 0;
        ScreenQueue.entryState = 0;
        ScreenQueue.entryStyle = 0;
        std::memset(ScreenQueue.entryParams, 0, sizeof ScreenQueue.entryParams);
        ScreenStateReset();
    }
    void TearDown() override
    {
        ScreenLibraryReader = ScreenLibraryRead;
        ScreenStateReset();
        g_driverVect = DriverVect{};
        SimPaused = 0;
        InFlightMenuActive = WorldBehindScreens = 0;
        BriefingPage = 0;
    }
    // One frame of the engine: the texts it drew.
    std::vector<Drawn> Frame()
    {
        g_text.clear();
        g_boxes = 0;
        ScreenScriptRun();
        return g_text;
    }
    static std::vector<std::string> Texts(const std::vector<Drawn> &d)
    {
        std::vector<std::string> t;
        for (const Drawn &x : d) t.push_back(x.text);
        return t;
    }
    static void Queue(std::initializer_list<uint16_t> ids)
    {
        for (uint16_t id : ids) ScreenQueueAdd(id);
    }
    // A key press as the keyboard frame stores it (one a frame).
    static void Press(uint8_t code)
    {
        KeyFrame.anyKey = 0;
        KeyRingStore(code);
    }
};

TEST_F(ScreensTest, WholeScreenQueueIsDrawnThreeTimesThenDroppedAndExpires)
{
    Queue({0x3b, 0x22});
    ScreenQueue.show = 1;
    const std::vector<std::string> all = {"Exit ZEPHYRIDER IV . . . Y / N", "Restart Mission . . . . . . R",
                                          "Game is full, please try later "};
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<Drawn> d = Frame();
        EXPECT_EQ(Texts(d), all) << pass;
        EXPECT_EQ(g_boxes, 10) << "two bordered boxes, five polygons each";
        EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
        ASSERT_EQ(d.size(), 3u);
        EXPECT_EQ(d[1].y - d[0].y, 2 * 13) << "the empty line between them advances too";
    }
    EXPECT_EQ(ScreenQueue.ids[0], 0);
    EXPECT_EQ(ScreenQueue.show, 0);
    for (int i = 0; i < 255; ++i) {
        EXPECT_TRUE(Frame().empty());
        ASSERT_EQ(ScreenQueue.done, SCREEN_STATE_DONE) << i;
    }
    Frame();
    EXPECT_LT(ScreenQueue.done, 0) << "256 frames after the queue was dropped";
    EXPECT_EQ((uint8_t)ScreenQueue.done, 0x81);
}

TEST_F(ScreensTest, LiveRedrawKeepsTheQueueAndDrawsItEveryFrame)
{
    InFlightMenuActive = 1;
    WorldBehindScreens = 1;
    SimPaused = 1;
    Queue({0x3b, 0x22});
    ScreenQueue.show = 1;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(Frame().size(), 3u) << i;
    EXPECT_EQ(ScreenQueue.ids[0], 0x3b);
    EXPECT_EQ(ScreenQueue.ids[1], 0x22);
    // Without the menu's world behind it the paused queue is drawn once and dropped.
    WorldBehindScreens = 0;
    EXPECT_EQ(Frame().size(), 3u);
    EXPECT_EQ(ScreenQueue.ids[0], 0);
    EXPECT_TRUE(Frame().empty());
}

TEST_F(ScreensTest, RunningEachLineIsDrawnInThreeConsecutiveFrames)
{
    Queue({0x83});  // "READY TO LAUNCH", "  - Power Up", "  - Release Brake"
    std::vector<Drawn> frames;
    for (int f = 0; f < 9; ++f) {
        std::vector<Drawn> d = Frame();
        ASSERT_EQ(d.size(), 1u) << f;
        frames.push_back(d[0]);
        EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_PRINTING) << f;
    }
    const char *lines[3] = {"READY TO LAUNCH", "  - Power Up", "  - Release Brake"};
    for (int f = 0; f < 9; ++f) {
        EXPECT_EQ(frames[f].text, lines[f / 3]) << f;
        EXPECT_EQ(frames[f].y, frames[0].y + 13 * (f / 3)) << f;
        EXPECT_EQ(frames[f].x, frames[0].x);
    }
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
    EXPECT_EQ(ScreenQueue.ids[0], 0);
    // Paused, the same screen is drawn whole at once.
    SimPaused = -1;
    Queue({0x83});
    EXPECT_EQ(Texts(Frame()), std::vector<std::string>(lines, lines + 3));
}

TEST_F(ScreensTest, LineCodesPlaceAndColourTheText)
{
    // Screen 0x22 "Game is full, please try later ": amber, centred, shadow, its header "088 44".
    Queue({0x22, 0x1022, 0x2022});
    SimPaused = 1;
    std::vector<Drawn> d = Frame();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].x, 44 * 9);
    EXPECT_EQ(d[0].y, 88 * 3);
    EXPECT_EQ(d[0].align, FONT_ALIGN_CENTER);
    EXPECT_EQ(d[0].shadow, 1);
    EXPECT_EQ(d[0].colour, NamedColors.ColorYellow);
    EXPECT_EQ(d[1].text, "*ame is full, please try later ") << "marked: the first character drawn as *";
    EXPECT_EQ(d[2].text, "Game is full, please try later ");
    EXPECT_EQ(d[2].colour, NamedColors.ColorLightGrey) << "selected: the selection colour";
    // At 1024 x 768 the same screen lands 1.28 times further.
    ScreenMetrics.width = 1024;
    ScreenMetrics.height = 768;
    Queue({0x22});
    d = Frame();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].x, 507);
    EXPECT_EQ(d[0].y, 338);
    // The background digit sets the font layer's height factor.
    g_library["T01"] = "010 10\r\nFW211one\r\nFW210two\r\n\xFF";
    FontSetHeightFactor(0.5f);
    Queue({SCREEN_PAGE_T | 1});
    SimPaused = 0;
    ScreenQueue.show = 0;
    Frame();
    EXPECT_FLOAT_EQ(FontHeightFactor, 0.2f);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FLOAT_EQ(FontHeightFactor, 0.0f);
}

TEST_F(ScreensTest, ScriptsThatEndEarly)
{
    SimPaused = 1;
    // A style letter outside the table: the boxes and the header are read, no text is drawn.
    g_library["T02"] = "B 010 100 010 050 0WWWW\r\n050 10\r\nZW210HIDDEN\r\nFW210ALSO\r\n\xFF";
    Queue({SCREEN_PAGE_T | 2});
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(g_boxes, 5);
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
    // A header that does not start with a digit: nothing of the text; the next screen follows.
    g_library["T03"] = "x50 10\r\nFW210HIDDEN\r\n\xFF";
    Queue({SCREEN_PAGE_T | 3, 0x3c});
    EXPECT_EQ(Texts(Frame()), std::vector<std::string>{"Exit ZEPHYRIDER IV . . . Y / N"});
    // A missing entry reads "~": nothing drawn, the screen finished.
    Queue({SCREEN_PAGE_T | 4});
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
    // Data that ends inside a line: the line up to there, then the screen ends; no byte past it.
    g_library["T07"] = "010 10\r\nFW210CUT SH";
    Queue({SCREEN_PAGE_T | 7, 0x3c});
    EXPECT_EQ(Texts(Frame()), (std::vector<std::string>{"CUT SH", "Exit ZEPHYRIDER IV . . . Y / N"}));
    // A code cut short by the end of the data ends the screen before its text.
    g_library["T08"] = "010 10\r\nFW2";
    Queue({SCREEN_PAGE_T | 8});
    EXPECT_TRUE(Frame().empty());
    // A line longer than 300 characters is drawn cut to 300.
    g_library["T09"] = "010 10\r\nFW210" + std::string(400, 'A') + "\r\nFW210NEXT\r\n\xFF";
    Queue({SCREEN_PAGE_T | 9});
    std::vector<Drawn> d = Frame();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].text, std::string(300, 'A'));
    EXPECT_EQ(d[1].text, "NEXT");
}

TEST_F(ScreensTest, NumbersWithoutAScriptCountAnInternalError)
{
    SimPaused = 1;
    struct Case { uint16_t id; } cases[] = {{407}, {0x3ff}, {24}, {0x2000}};
    for (const Case &c : cases) {
        uint32_t errors = DebugInternalErrors();
        Queue({c.id, 0x3c});
        EXPECT_EQ(Texts(Frame()), std::vector<std::string>{"Exit ZEPHYRIDER IV . . . Y / N"}) << c.id;
        EXPECT_EQ(DebugInternalErrors(), errors + 1) << c.id;
        EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
    }
}

TEST_F(ScreensTest, LibraryScreensByNameSubScreenAndCache)
{
    SimPaused = 1;
    g_library["T05"] = "010 10\r\nFW210PAGE FIVE\r\n\xFF";
    g_library["M018"] = "010 10\r\nFW210FIRST\r\n\xFF\r\n010 10\r\nFW210SECOND\r\n\xFF\r\n010 10\r\nFW210THIRD\r\n\xFF\r\n";
    g_library["M007"] = "010 10\r\nFW210ONE\r\n\xFF\r\n010 10\r\nFW210TWO\r\n\xFF\r\n";
    Queue({0x0805});
    EXPECT_EQ(Texts(Frame()), std::vector<std::string>{"PAGE FIVE"});
    EXPECT_EQ(g_reads, std::vector<std::string>{"T05"});
    // Queued twice in a row: read once (the buffer still holds it).
    Queue({0x0805, 0x0805});
    EXPECT_EQ(Frame().size(), 2u);
    EXPECT_EQ(g_reads.size(), 1u);
    BriefingPage = 2;
    Queue({0x0412});
    EXPECT_EQ(Texts(Frame()), std::vector<std::string>{"THIRD"});
    EXPECT_EQ(g_reads.back(), "M018");
    EXPECT_EQ(BriefingPage, 2);
    // Fewer sub-screens than the page asks for: the last one, and the page goes down by one.
    Queue({SCREEN_PAGE_M | 7});
    EXPECT_EQ(Texts(Frame()), std::vector<std::string>{"TWO"});
    EXPECT_EQ(BriefingPage, 1);
    // "T" is tested before "M", and the number's last digits name the entry.
    Queue({SCREEN_PAGE_T | SCREEN_PAGE_M | 105});
    Frame();
    EXPECT_EQ(g_reads.back(), "T05");
    EXPECT_EQ(g_reads.size(), 4u);
}

TEST_F(ScreensTest, ContinuedScreenGoesOnBelowTheOneBeforeIt)
{
    SimPaused = 1;
    g_library["T10"] = "B 000 319 000 199 0WWWW\r\n020 30\r\nFW110TOP\r\n\xFF";
    g_library["T11"] = "B 000 010 000 010 0WWWW\r\n150 05\r\nFW110BELOW\r\nFW110AND MORE\r\n\xFF";
    Queue({SCREEN_PAGE_T | 10, SCREEN_CONTINUED | SCREEN_PAGE_T | 11});
    std::vector<Drawn> d = Frame();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(g_boxes, 5) << "the continued screen draws no box";
    EXPECT_EQ(d[1].x, d[0].x);
    EXPECT_EQ(d[1].y, d[0].y + 13);
    EXPECT_EQ(d[2].y, d[0].y + 26);
}

TEST_F(ScreensTest, ResetSetsTheLineHeightAndEmptiesTheQueue)
{
    Queue({0x22, 0x3c});
    ScreenQueue.show = 1;
    ScreenQueue.done = 1;
    ScreenQueue.scale = 5;
    ScreenStateReset();
    EXPECT_EQ(ScreenQueue.ids[0], 0);
    EXPECT_EQ(ScreenQueue.ids[1], 0);
    EXPECT_EQ(ScreenQueue.show, 0);
    EXPECT_EQ(ScreenQueue.done, 0);
    EXPECT_EQ(ScreenQueue.scale, 13);
    g_displayMode.currentCode = SCREEN_KIND_SMALL;
    ScreenStateReset();
    EXPECT_EQ(ScreenQueue.scale, 10);
    ScreenStateReset7();
    EXPECT_EQ(ScreenQueue.scale, 7);
    // The 120 entries fill up; a full queue keeps what it holds.
    for (int i = 0; i < SCREEN_QUEUE_IDS + 5; ++i) ScreenQueueAdd(9);
    EXPECT_EQ(ScreenQueue.ids[SCREEN_QUEUE_IDS - 1], 9);
    EXPECT_EQ(ScreenQueue.ids[SCREEN_QUEUE_IDS], 0);
}

// --- input fields ------------------------------------------------------------------------

TEST_F(ScreensTest, FieldOfThreeCharactersBackspaceAndEnter)
{
    SimPaused = 1;
    Queue({0x4a});
    ScreenQueue.entryState = 1;
    ScreenQueue.entryStyle = 3;
    ScreenQueue.entryParams[0] = '_';
    ScreenQueue.done = SCREEN_STATE_INPUT;
    Frame();  // the field is set up: ring, echo buffer and cursor cleared
    const uint8_t keys[] = {0x02, 0x03, 0x04, 0x05};  // 1 2 3 4
    for (uint8_t k : keys) {
        Press(k);
        for (int i = 0; i < 3; ++i) Frame();
    }
    EXPECT_STREQ(KeyRing.entry, "123") << "the fourth digit is not taken";
    EXPECT_EQ(KeyRing.entryMode, 0) << "no characters left";
    std::vector<Drawn> d = Frame();
    ASSERT_EQ(d.size(), 4u) << "the three digits and the cursor";
    EXPECT_EQ(d[1].x - d[0].x, 9) << "one column a character";
    EXPECT_TRUE(d[3].framed);
    EXPECT_EQ(d[3].text, "_");
    Press(0x0e);  // Backspace
    Frame();
    EXPECT_STREQ(KeyRing.entry, "12");
    EXPECT_EQ(KeyRing.entryMode, 1);
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_INPUT);
    Press(0x1c);  // Enter
    Frame();
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_PRINTING) << "printing goes on";
    EXPECT_EQ(KeySwallowCounter, 0) << "the dispatcher drops the next key";
    Frame();
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
    EXPECT_EQ(ParseNumberField(1, 125), 12);
}

TEST_F(ScreensTest, ShiftTranslatesAndStateThreeEndsAccepted)
{
    SimPaused = 1;
    Queue({0x4a});
    ScreenQueue.entryState = 1;
    ScreenQueue.entryStyle = 5;
    ScreenQueue.done = SCREEN_STATE_INPUT_ACCEPT;
    Frame();
    const uint8_t keys[] = {0x2a, 0x02, 0xaa, 0x02, 0x1c};  // Shift, 1, Shift up, 1, Enter
    for (uint8_t k : keys) {
        Press(k);
        for (int i = 0; i < 3; ++i) Frame();
    }
    EXPECT_STREQ(KeyRing.entry, "!1");
    EXPECT_EQ(ScreenEngine.accepted, 1);
    EXPECT_LT(ScreenQueue.done, 0);
}

TEST_F(ScreensTest, PlayerNameFieldKeepsItsTerminator)
{
    SimPaused = 1;
    std::memset(NetNameEntryField, 'X', sizeof NetNameEntryField);
    NetNameEntryField[31] = 0;
    Queue({0x19});
    ScreenQueue.entryState = 9;
    ScreenQueue.entryStyle = 40;
    ScreenQueue.done = SCREEN_STATE_INPUT;
    Frame();
    // Letters, digits and the underscore are taken; other characters are not.
    Press(0x1e);  // A
    Press(0x2a);  // Shift, then "-" is "_"
    for (int i = 0; i < 6; ++i) Frame();
    Press(0x0c);
    for (int i = 0; i < 3; ++i) Frame();
    Press(0x33);  // "<" is not a name character
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_STREQ(NetNameEntryField, "A_");
    for (int i = 0; i < 40; ++i) {
        Press(0x10);  // Q
        Frame();
    }
    EXPECT_EQ(std::strlen(NetNameEntryField), 31u);
    EXPECT_EQ(NetNameEntryField[31], 0);
    EXPECT_EQ(KeyRing.entry[31], 0);
    std::memset(NetNameEntryField, 0, sizeof NetNameEntryField);
}

TEST_F(ScreensTest, PreviewNumberFieldAsTheFlowSetsItUp)
{
    SimPaused = -1;  // the menu holds the simulation
    Queue({0x54, SCREEN_PAGE_T | 0, 0x49});
    Frame();
    ASSERT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
    FlowPreviewInputWait();
    ASSERT_EQ(ScreenQueue.done, SCREEN_STATE_INPUT);
    Frame();
    Press(0x08);  // 7
    for (int i = 0; i < 3; ++i) Frame();
    Press(0x1c);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
    EXPECT_EQ(ParseNumberField(1, 125), 7);
    // With the world drawn behind the menu the queue is kept: the preview's screens are drawn
    // again every frame before the field.
    ScreenStateReset();
    InFlightMenuActive = WorldBehindScreens = 1;
    Queue({0x54, 0x49});
    ScreenQueue.show = 1;
    Frame();
    FlowPreviewInputWait();
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> t = Texts(Frame());
        ASSERT_EQ(t.size(), 4u) << i;
        EXPECT_EQ(t[0], "PREVIEW A MISSION ");
        EXPECT_EQ(t[2], " OR ENTER MISSION #     ");
        EXPECT_EQ(t[3], " ") << "the cursor";
    }
    Press(0x09);  // 8
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_STREQ(KeyRing.entry, "8");
}

}  // namespace
