// The flight overlay texts drawn into an 800 x 600 memory target that keeps every text the 2D
// layer hands to the driver (position, characters, colour, glyph positions) and every line:
// the status words, the view names, the status line, the message line, the scoreboard, the
// outside-view readouts and the player-statistics page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/disptables.h"
#include "app/missionend.h"
#include "cockpit/hudopts.h"
#include "cockpit/keycommand.h"
#include "cockpit/overlays.h"
#include "cockpit/statusline.h"
#include "cockpit/viewcmds.h"
#include "core/flowstate.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/settingsrec.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/simdrawbytes.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "render/worldrender.h"
#include "sim/ainav.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/weapons.h"
#include "sound/sound.h"
#include "sound/tones.h"
#include "tests/support/objtable_fixture.h"

namespace {

// One record for each call of the text hook. The colour and the zero-keeping flag are copied from
// the global text state at the moment of the call, because the drawing code changes them between
// one text and the next.
struct DrawnText {
    int x, y;
    std::string text;
    uint32_t colour;
    std::vector<int> cells;  // each character's pixel offset in the standard glyph cells
    bool keepZeros;          // the texture font shows the leading zeros
};
// Serves both lists below. In g_lines it holds a line's two ends, in g_fills the opposite corners
// of a rectangle.
struct DrawnLine {
    int x0, y0, x1, y1;
    uint32_t colour;
};
// The three logs grow in drawing order until they are cleared, so a test clears them before a draw
// it wants to inspect alone. Pointers returned by Find point into this vector and must not be used
// after a clear or another draw.
std::vector<DrawnText> g_texts;
std::vector<DrawnLine> g_lines;
std::vector<DrawnLine> g_fills;  // the filled rectangles' corners (top left, bottom right)

void FakeText(int x, int y, int xShift, const char *text, const uint8_t *positions)
{
    // A zero charLimit means that no limit is set, and 255 then caps the copy. The loop below also
    // ends at the terminating zero or at a carriage return (13), neither of which is stored.
    const int limit = G2dTextState.charLimit ? G2dTextState.charLimit : 255;
    DrawnText d{x + xShift, y, {}, G2dTextState.colour2d, {}, TextKeepZeros != 0};
    for (int i = 0; i < limit && text[i] && text[i] != 13; i++) {
        d.text += text[i];
        // Each character has two bytes in positions: a glyph cell of 8 pixels and an offset inside
        // it. The pair 1, 2 gives 8 * 1 + 2 = 10.
        d.cells.push_back(8 * positions[2 * i] + positions[2 * i + 1]);
    }
    g_texts.push_back(d);
}
// Takes the colour in force at the call, which lets the frame test tell the black lines from the
// amber ones.
void FakeLine(int x0, int y0, int x1, int y1) { g_lines.push_back({x0, y0, x1, y1, G2dTextState.colour2d}); }
// Stands in for both the lock and the unlock entry, so drawing code can bracket its work with them
// without a real frame buffer.
int FakeLock(void) { return 0; }
int FakePolygon(void)
{
    // The hook has no arguments; the shape is read from the global polygon list. Points 0 and 2
    // are taken as opposite corners, which holds for a rectangle whose points run round its edge.
    // The colour is stored as 0 whatever was drawn, so tests can't check a fill's colour here.
    const G2dPolyListRec &l = g_g2dPolyList;
    g_fills.push_back({l.points[0][0], l.points[0][1], l.points[2][0], l.points[2][1], 0});
    return 0;
}

// Packs 5 bits of red, 6 of green and 5 of blue by dropping the low bits. Amber (255, 210, 40)
// becomes 0xF800 + 0x0680 + 5 = 0xFE85. Expected colours must go through this, as the text state
// holds packed values.
constexpr uint32_t Rgb565(int r, int g, int b) { return (uint32_t)(r & 0xF8) << 8 | (uint32_t)(g & 0xFC) << 3 | b >> 3; }
constexpr uint32_t kWhite = Rgb565(255, 255, 255), kGrey = Rgb565(200, 200, 200), kAmber = Rgb565(255, 210, 40),
                   kRed = Rgb565(255, 40, 40), kBlack = 0;

// The first text drawn with exactly these characters, or null.
const DrawnText *Find(const std::string &text)
{
    // Black copies are passed over because a shadow has the same characters as its text and could
    // be found in its place. The match includes blanks: " 4" and "4" are different texts.
    for (const DrawnText &d : g_texts)
        if (d.text == text && d.colour != kBlack) return &d;
    return nullptr;
}
bool HasShadow(const DrawnText &d)
{
    // A shadow is a black copy of the same characters one pixel right and one down. The drawing
    // order of the two is not checked.
    for (const DrawnText &s : g_texts)
        if (s.text == d.text && s.colour == kBlack && s.x == d.x + 1 && s.y == d.y + 1) return true;
    return false;
}
std::string AllTexts(void)
{
    // Used in failure messages. The brackets make leading and trailing blanks visible, and shadows
    // are listed too.
    std::string all;
    for (const DrawnText &d : g_texts) all += "[" + d.text + "]@" + std::to_string(d.x) + "," + std::to_string(d.y) + " ";
    return all;
}

// Second of the two hooks installed in SetUp. It returns the live buffer and not a copy, so later
// changes to the message line show through the pointer.
const char *TestLineText(void) { return MessageLineBuffer.text; }

// Fixture that points the 2D layer at the fakes and puts the flight state into a known quiet
// condition. The overlays work on globals, so whatever a test changes has to be put back, either
// by TearDown or by the test itself.
class OverlaysTest : public ObjectTableFixture {
protected:
    // The saved copies are member initialisers: they are taken when the fixture object is built,
    // before SetUp overwrites the globals. Moving them behind the assignments in SetUp would save
    // the test's own values.
    DriverVect savedVect = g_driverVect;
    uint8_t savedDriver = g_driverSwitch.currentDriver;
    uint8_t savedMode = g_displayMode.current;
    ScreenMetricsRec savedMetrics = ScreenMetrics;
    G2dTextStateRec savedText = G2dTextState;
    HudOptions savedHud = g_hudOptions;
    NetGameData savedNet = g_netGameData;
    MOBJ *player = nullptr;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        // Clearing the whole table first drops the entries of an earlier driver, leaving just the
        // fakes assigned below.
        g_driverVect = DriverVect{};
        g_driverVect.G2dTextDraw = FakeText;
        g_driverVect.G2dLineDraw = FakeLine;
        g_driverVect.LfbLock = FakeLock;
        g_driverVect.LfbUnlock = FakeLock;
        g_driverVect.DrawPolygon = FakePolygon;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        g_displayMode.current = 1;  // 800 x 600
        // Called after the mode number is set, and TearDown repeats the same order, so that the
        // selected table agrees with g_displayMode.current.
        SelectDisplayModeTable();
        ScreenMetrics.width = 800, ScreenMetrics.height = 600;
        G2dTextState.Draw2dViaDriver = 1;
        G2dTextState.textRowTop = 0, G2dTextState.textRowBottom = 599;
        G2dTextState.windowOriginX = G2dTextState.windowOriginY = 0;
        g_hudOptions.level = 10;
        g_hudOptions.altimeter = 0;
        player = Aircraft(0, 0x203);
        g_viewCore.viewedObject = player;
        // The tests use -1 for an outside view without a named observer, 0 for the cockpit and 1
        // upwards for the observer positions.
        CameraSelectors.outsideView = -1;
        // trackingCamera has to be 1 here: with 0 the view name reads REMOTE. Together with the
        // values around it this state draws no view name.
        g_viewState.flyBy = 0, g_viewState.trackingCamera = 1, g_viewState.steadyCam = 0;
        PodState.viewRequest = 0;
        TargetPodMode = 0;
        SimPaused = 0;
        InFlightMenuActive = 0;
        TimeAccelerationLevel = 0;
        NetFlowFlags = NetFlowFlagsRec{};
        StatusLine = StatusLineState{};
        MessageLineBuffer = MessageLineRec{};
        OverlayTextsFlightStart();
        // Static because its address is handed over and must stay valid after SetUp returns, until
        // TearDown installs null.
        static const OverlayHooks hooks = {MessageLineDrawStep, TestLineText};
        OverlayHooksInstall(&hooks);
        // Cleared last, so that nothing drawn during the set-up counts in a test.
        g_texts.clear();
        g_lines.clear();
        g_fills.clear();
    }
    void TearDown() override
    {
        OverlayHooksInstall(nullptr);
        // Tests expect their first allocated player in slot 0, so the slots must be free again for
        // the next one.
        for (ClientSlot &s : NetClientSlots) s = ClientSlot{};
        // The viewed object belongs to this test's object table; the pointer is dropped before the
        // base fixture tears down.
        g_viewCore.viewedObject = nullptr;
        g_driverVect = savedVect;
        g_driverSwitch.currentDriver = savedDriver;
        g_displayMode.current = savedMode;
        SelectDisplayModeTable();
        ScreenMetrics = savedMetrics;
        G2dTextState = savedText;
        g_hudOptions = savedHud;
        g_netGameData = savedNet;
        NetFlowFlags = NetFlowFlagsRec{};
        SimPaused = 0;
        TimeAccelerationLevel = 0;
        DeadPlayerRequest = 0;
        AiResupplyDeadline = 0;
        NetTimeLimitEnd = 0;
        SimClock.simSeconds = 0, SimClock.realSeconds = 0;
        ObjectTableFixture::TearDown();
    }
};

TEST_F(OverlaysTest, StatusWordsTimeCompressionPausedAndTheMenu)
{
    struct Case {
        int level;
        int8_t paused;
        uint8_t menu;
        const char *compression;  // null: none
        bool pausedWord;
    };
    // The ratio shown is the level plus one: level 1 reads 2:1 and level 3 reads 4:1. Level 0
    // draws no ratio.
    const Case cases[] = {
        {0, 0, 0, nullptr, false},
        {1, 0, 0, "TIME COMPRESSION 2:1", false},
        {3, 0, 0, "TIME COMPRESSION 4:1", false},
        {0, 1, 0, nullptr, true},
        {2, 1, 1, nullptr, false},  // a menu pauses: nothing at all
    };
    for (const Case &c : cases) {
        g_texts.clear();
        TimeAccelerationLevel = (uint8_t)c.level;
        SimPaused = c.paused;
        InFlightMenuActive = c.menu;
        OverlayStatusWordsDraw();
        const DrawnText *t = c.compression ? Find(c.compression) : nullptr;
        if (c.compression) {
            ASSERT_NE(t, nullptr) << AllTexts();
            EXPECT_EQ(t->x, 320);
            EXPECT_EQ(t->y, 24);
            EXPECT_EQ(t->colour, kGrey);
            EXPECT_TRUE(HasShadow(*t));
        }
        const DrawnText *p = Find(" PAUSED ");
        EXPECT_EQ(p != nullptr, c.pausedWord) << c.level << " " << (int)c.paused;
        if (p) {
            EXPECT_EQ(p->x, 2);
            EXPECT_EQ(p->y, 17);
            EXPECT_TRUE(HasShadow(*p));
        }
        if (c.menu) {
            EXPECT_TRUE(g_texts.empty()) << AllTexts();
        }
    }
    // With the letterbox band in use the words are amber and without shadow.
    g_texts.clear();
    // Any non-zero band selects the other style. It is set back right after the draw and before
    // the assertions, since a failing ASSERT leaves the test at once and the fixture does not
    // restore this value.
    g_displayModeParams.letterboxBand = 40;
    InFlightMenuActive = 0;
    TimeAccelerationLevel = 1;
    OverlayStatusWordsDraw();
    g_displayModeParams.letterboxBand = 0;
    const DrawnText *t = Find("TIME COMPRESSION 2:1");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->colour, kAmber);
    EXPECT_FALSE(HasShadow(*t));
}

TEST_F(OverlaysTest, ViewNamesByPriority)
{
    struct Case {
        uint8_t flyBy, tracking, steady, podRequest;
        int8_t observer;
        const char *name;  // null: nothing
    };
    // The rows run from the strongest condition to the weakest, with weaker ones left on to show
    // that they lose: the first row has every one set and still reads FLY-BY. A tracking value of
    // 0 is what selects REMOTE. The names are padded to 13 characters, the same width as the
    // blanks that erase them further down.
    const Case cases[] = {
        {1, 0, 1, 1, 1, "    FLY-BY   "},
        {0, 0, 1, 0, 1, "    REMOTE   "},
        {0, 1, 1, 0, 1, "  STEADYCAM  "},
        {0, 1, 0, 1, 1, "  TAC VIEW   "},
        {0, 1, 0, 2, 0, " VIEW WINGMAN"},
        {0, 1, 0, 0, 1, "CONTROL TOWER"},
        {0, 1, 0, 0, 6, " LSO PLATFORM"},
        {0, 1, 0, 0, 12, "  CAMERA 6   "},
        {0, 1, 0, 0, -1, nullptr},
    };
    for (const Case &c : cases) {
        g_texts.clear();
        g_viewState.flyBy = c.flyBy, g_viewState.trackingCamera = c.tracking, g_viewState.steadyCam = c.steady;
        PodState.viewRequest = c.podRequest;
        CameraSelectors.outsideView = c.observer;
        OverlayViewNameDraw();
        if (!c.name) {
            EXPECT_TRUE(g_texts.empty()) << AllTexts();
            continue;
        }
        const DrawnText *t = Find(c.name);
        ASSERT_NE(t, nullptr) << c.name << ": " << AllTexts();
        EXPECT_EQ(t->x, 568);
        EXPECT_EQ(t->y, 554);
        EXPECT_EQ(t->colour, kWhite);
        // The observer names are never shadowed, the camera modes' are.
        EXPECT_EQ(HasShadow(*t), c.observer < 1 || c.flyBy || !c.tracking || c.steady || c.podRequest) << c.name;
    }
    // The weapon view: the player's last weapon, an air-to-air missile.
    MOBJ *missile = Aircraft(5, 0x005);
    // The weapon view needs the viewed object to be this very weapon, so both pointers are set to
    // the missile. PlayerLastWeapon is cleared by the test itself because TearDown leaves it
    // alone.
    PlayerLastWeapon = missile;
    g_viewCore.viewedObject = missile;
    CameraSelectors.outsideView = -1;
    PodState.viewRequest = 0;
    g_texts.clear();
    OverlayViewNameDraw();
    EXPECT_NE(Find(" WEAPON VIEW "), nullptr) << AllTexts();
    PlayerLastWeapon = nullptr;
    g_viewCore.viewedObject = player;
    // In the letterbox band 13 blanks erase an old name at the display mode's position.
    g_texts.clear();
    g_displayModeParams.letterboxBand = 40;
    OverlayViewNameDraw();
    g_displayModeParams.letterboxBand = 0;
    const DrawnText *blank = Find("             ");
    ASSERT_NE(blank, nullptr) << AllTexts();
    EXPECT_EQ(blank->x, 520);
    EXPECT_EQ(blank->y, 564);
    // Nothing while the pod is active.
    g_texts.clear();
    TargetPodMode = 3;
    // Fly-by would win over the other names, so an empty list shows that the pod suppresses even
    // the strongest one.
    g_viewState.flyBy = 1;
    OverlayViewNameDraw();
    EXPECT_TRUE(g_texts.empty());
}

// The first status record whose text holds an underscore.
int RecordWithUnderscore(void)
{
    // The search starts at 1 because record 0 is the blank one, and at byte 1 of a record because
    // the text begins there. A result of -1 makes the caller's assertion fail.
    for (int i = 1; i < STATUS_MESSAGES; i++)
        if (std::memchr(StatusMessageTable[i].data() + 1, '_', STATUS_TEXT_CHARS)) return i;
    return -1;
}

TEST_F(OverlaysTest, StatusLineBlanksUnderscoresAndTheForcedBlankCount)
{
    const int id = RecordWithUnderscore();
    ASSERT_GT(id, 0);
    // Built with an explicit length, so zero bytes inside the record are kept and can be turned
    // into blanks below. The expected text therefore has the full fixed width.
    std::string expect((const char *)StatusMessageTable[id].data() + 1, STATUS_TEXT_CHARS);
    for (char &ch : expect)
        if (ch == '_' || ch == 0) ch = ' ';
    StatusLine.shownId = (uint16_t)id;
    StatusLineDraw();
    // Exactly one text also means that the status line has no shadow.
    ASSERT_EQ(g_texts.size(), 1u) << AllTexts();
    EXPECT_EQ(g_texts[0].text, expect);
    EXPECT_EQ(g_texts[0].text.find('_'), std::string::npos);
    EXPECT_EQ(g_texts[0].x, 270);
    EXPECT_EQ(g_texts[0].y, 587);

    // A radar lock: record 0 for three frames, then the message again.
    StatusLineBlankForce();
    std::string blank((const char *)StatusMessageTable[0].data() + 1, STATUS_TEXT_CHARS);
    for (char &ch : blank)
        if (ch == 0 || ch == '_') ch = ' ';
    // Each draw uses up one forced blank: frames 0, 1 and 2 show record 0, and frame 3 shows the
    // message again without shownId having been set anew.
    for (int frame = 0; frame < 4; frame++) {
        g_texts.clear();
        StatusLineDraw();
        ASSERT_EQ(g_texts.size(), 1u) << frame;
        EXPECT_EQ(g_texts[0].text, frame < 3 ? blank : expect) << frame;
    }
    // Id 0 and an id past the table show nothing.
    for (uint16_t none : {(uint16_t)0, (uint16_t)0x00FF}) {
        StatusLine.shownId = none;
        g_texts.clear();
        StatusLineDraw();
        EXPECT_TRUE(g_texts.empty()) << none;
    }
}

TEST_F(OverlaysTest, MessageLineDrawnForThreeFramesLocalAndReceived)
{
    // Kind 1 is a line posted locally through the buffer, kind 2 one received from another player.
    // Both must look the same on the screen and differ in what is sent.
    for (int kind = 1; kind <= 2; kind++) {
        const uint32_t sentBefore = NetTextLinesSent;
        const char *line = kind == 1 ? "WAYPOINT 2 REACHED" : "MAVERICK: NICE SHOT";
        if (kind == 1) {
            // The line has a fixed width, so it is filled with blanks first and the text copied in
            // without its terminating zero. Otherwise the rest of an older message would stay
            // behind it.
            std::memset(MessageLineBuffer.text, ' ', MESSAGE_LINE_CHARS);
            std::memcpy(MessageLineBuffer.text, line, std::strlen(line));
            MessageLinePost();
        } else {
            MessageLinePostRemote(line, std::strlen(line));
        }
        for (int frame = 0; frame < 5; frame++) {
            g_texts.clear();
            g_fills.clear();
            OverlayPlayerNameTags();
            const DrawnText *t = nullptr;
            // Picks the text by its amber colour, which leaves out the black shadow with the same
            // characters.
            for (const DrawnText &d : g_texts)
                if (d.colour == kAmber) t = &d;
            if (frame >= 3) {
                EXPECT_TRUE(g_texts.empty()) << kind << " " << frame;
                continue;
            }
            ASSERT_NE(t, nullptr) << kind << " " << frame;
            EXPECT_EQ(t->x, 0);
            EXPECT_EQ(t->y, 0);
            EXPECT_EQ(t->text.size(), 80u);
            EXPECT_EQ(t->text.compare(0, std::strlen(line), line), 0);
            EXPECT_TRUE(HasShadow(*t));
            // A black band one text line high across the top first.
            ASSERT_EQ(g_fills.size(), 1u);
            EXPECT_EQ(g_fills[0].x0, 0);
            EXPECT_EQ(g_fills[0].y0, 0);
            // The corners are inclusive: 800 pixels end at 799.
            EXPECT_EQ(g_fills[0].x1, 799);
            EXPECT_GE(g_fills[0].y1, 8);
        }
        // Only the local line goes to the other players, once.
        EXPECT_EQ(NetTextLinesSent - sentBefore, kind == 1 ? 1u : 0u);
    }
}

// Adds a hosted network game with one player in slot 0 who has 4 kills and 2 deaths, one shot down
// and one crash. The tests below calculate the remaining lives from those 2 deaths.
class ScoreboardTest : public OverlaysTest {
protected:
    void SetUp() override
    {
        OverlaysTest::SetUp();
        NetFlowFlags.hosting = 1;
        const int slot = NetClientSlotAllocate(7, 0, nullptr, "ACE");
        ASSERT_EQ(slot, 0);
        NetClientSlots[0].kills = 4, NetClientSlots[0].shotDown = 1, NetClientSlots[0].crashes = 1;
        g_netGameData.endCondition = 0;
        DeadPlayerRequest = 0;
        // Keeps the aircraft's own countdown out of the picture until a test sets a lifetime.
        player->lifetime = -1;
    }
};

TEST_F(ScoreboardTest, LivesLineOnlyWithMaxDeathsAndTheCounters)
{
    // A negative maxDeaths means no limit, so there are no lives to show.
    for (int32_t maxDeaths : {-1, 5}) {
        g_texts.clear();
        g_netGameData.maxDeaths = maxDeaths;
        OverlayScoreboardDraw();
        EXPECT_EQ(Find("Lives:") != nullptr, maxDeaths >= 0) << AllTexts();
        const DrawnText *kills = Find("Kills:");
        ASSERT_NE(kills, nullptr);
        EXPECT_EQ(kills->x, 5);
        EXPECT_EQ(kills->y, 547);
        EXPECT_EQ(kills->colour, kGrey);
        const DrawnText *k = Find(" 4");
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->x, 70);
        EXPECT_EQ(k->y, 547);
        ASSERT_NE(Find("Shot Dn:"), nullptr);
        ASSERT_NE(Find("Crashes:"), nullptr);
        if (maxDeaths >= 0) {
            EXPECT_NE(Find(" 3"), nullptr) << "5 - (1 + 1) lives";
        }
    }
    EXPECT_EQ(DeadPlayerRequest, 0);
    // Not a network game: nothing.
    NetFlowFlags.hosting = 0;
    g_texts.clear();
    OverlayScoreboardDraw();
    EXPECT_TRUE(g_texts.empty());
}

TEST_F(ScoreboardTest, NoLivesLeftOnTheHostsOwnAircraftSetsTheDeadPlayerRequest)
{
    // 2 allowed deaths minus 1 shot down and 1 crash leaves 0 lives.
    g_netGameData.maxDeaths = 2;
    // The client case must come first: the request has to be still 0 when it is checked, and the
    // host's draw sets it to 1.
    NetFlowFlags.hosting = 0, NetFlowFlags.client = 1;
    OverlayScoreboardDraw();
    EXPECT_EQ(DeadPlayerRequest, 0) << "a client does not end the mission";
    NetFlowFlags.hosting = 1, NetFlowFlags.client = 0;
    OverlayScoreboardDraw();
    EXPECT_EQ(DeadPlayerRequest, 1);
}

TEST_F(ScoreboardTest, CountdownTonePlaysOncePerSecondFromFive)
{
    g_netGameData.maxDeaths = -1;
    SimClock.simSeconds = 100;
    g_toneChannels.suppression = 0;
    // The fixture does not save this setting, so the test keeps it and puts it back itself.
    const int32_t savedSound = g_settingsRecord.soundMode;
    g_settingsRecord.soundMode = 1;  // no device is open: the tones are only counted
    // The resupply countdown from 7 down to 1, each second drawn on three frames: the tone
    // sounds once at each of 5, 4, 3, 2 and 1.
    const uint32_t before = g_soundManager.toneStarts;
    for (int t = 7; t >= 1; t--) {
        for (int frame = 0; frame < 3; frame++) {
            // The simulation clock stands at 100 and the deadline moves instead: 107 for 7 seconds
            // left, down to 101 for 1. Three draws with the same remaining time must start one
            // tone at most.
            AiResupplyDeadline = SimClock.simSeconds + t;
            g_texts.clear();
            OverlayScoreboardDraw();
        }
        const DrawnText *arm = Find("Arm");
        ASSERT_NE(arm, nullptr) << AllTexts();
        EXPECT_EQ(arm->x, 70);
        EXPECT_EQ(arm->y, 514);
        char text[8];
        std::snprintf(text, sizeof text, "0:%02d", t);
        const DrawnText *clock = Find(text);
        ASSERT_NE(clock, nullptr) << AllTexts();
        EXPECT_TRUE(clock->keepZeros);
    }
    EXPECT_EQ(g_soundManager.toneStarts - before, 5u);
    g_settingsRecord.soundMode = savedSound;

    // A wrecked aircraft's own countdown in the middle of the screen; the time limit's clock.
    AiResupplyDeadline = 0;
    // The aircraft's own countdown needs both the exploding flag and a lifetime; 12 is then drawn
    // right-aligned in four characters.
    player->Flags1 |= FLAGS1_EXPLODING;
    player->lifetime = 12;
    // Selects the time limit, which runs on realSeconds, unlike the resupply countdown on
    // simSeconds.
    g_netGameData.endCondition = 1;
    SimClock.realSeconds = 1000;
    // 3723 seconds are 1 * 3600 + 2 * 60 + 3, shown as 1:02:03.
    NetTimeLimitEnd = 1000 + 3723;
    g_texts.clear();
    OverlayScoreboardDraw();
    const DrawnText *respawn = Find("  12");
    ASSERT_NE(respawn, nullptr) << AllTexts();
    EXPECT_EQ(respawn->x, 385);
    EXPECT_EQ(respawn->y, 400);
    const DrawnText *left = Find("1:02:03");
    ASSERT_NE(left, nullptr) << AllTexts();
    EXPECT_EQ(left->x, 5);
    EXPECT_EQ(left->y, 580);
    EXPECT_FALSE(HasShadow(*left));
    // Past the end time it stays at 0.
    NetTimeLimitEnd = 900;
    g_texts.clear();
    OverlayScoreboardDraw();
    // 900 - 1000 is 100 seconds past the end, and the clock shows zero instead of a negative time.
    EXPECT_NE(Find("0:00:00"), nullptr) << AllTexts();
}

TEST_F(OverlaysTest, OutsideViewReadoutsAtTheirScaledPositions)
{
    ViewedReadouts.airspeed = 345;
    ViewedReadouts.altitudeFeet = 12345;
    // The object's heading counts 80 units to a degree, 28800 to the full circle, and runs against
    // the compass. 28800 - 7200 = 21600 therefore reads 090.
    player->heading = 28800 - 8 * 10 * 90;  // 90 degrees
    player->throttlePosition = 80;
    TextPanelReadoutsDraw();
    const DrawnText *kts = Find("KTS"), *hdg = Find("HDG"), *ft = Find("FT"), *msl = Find("MSL");
    ASSERT_TRUE(kts && hdg && ft && msl) << AllTexts();
    EXPECT_EQ(kts->x, 245);
    EXPECT_EQ(kts->y, 568);
    EXPECT_EQ(kts->colour, kWhite);
    EXPECT_EQ(hdg->x, 340);
    EXPECT_EQ(ft->x, 500);
    EXPECT_EQ(msl->x, 526);
    const DrawnText *speed = Find(" 345"), *heading = Find("090"), *altitude = Find(" 12345");
    ASSERT_TRUE(speed && heading && altitude) << AllTexts();
    EXPECT_EQ(speed->x, 210);
    // The digits stand 4 pixels apart, closer than the 8-pixel cells, after a leading blank of 6.
    EXPECT_EQ(speed->cells, (std::vector<int>{0, 6, 10, 14}));
    EXPECT_EQ(heading->x, 376);
    EXPECT_TRUE(heading->keepZeros);
    EXPECT_FALSE(speed->keepZeros);
    EXPECT_EQ(altitude->x, 454);
    // The step from 8 to 14 is 6 pixels instead of 4 and sets the thousands apart: 12 345.
    EXPECT_EQ(altitude->cells, (std::vector<int>{0, 4, 8, 14, 18, 22}));
    const DrawnText *thrust = Find("   80");
    ASSERT_NE(thrust, nullptr) << AllTexts();
    EXPECT_EQ(thrust->x, 130);
    EXPECT_NE(Find("%"), nullptr);

    // Above 102 percent the afterburner word in red and its stage.
    g_texts.clear();
    player->throttlePosition = 110;
    // With this option on, the altitude is labelled AGL in place of MSL.
    g_hudOptions.altimeter = 1;
    ThrustReadoutDraw();
    OutsideAltitudeDraw();
    const DrawnText *ab = Find(" AB ");
    ASSERT_NE(ab, nullptr) << AllTexts();
    EXPECT_EQ(ab->colour, kRed);
    EXPECT_EQ(ab->x, 130);
    // The division is in whole numbers: 9 / 4 gives 2, plus 1 is stage 3.
    const DrawnText *stage = Find("3");  // (110 - 101) / 4 + 1
    ASSERT_NE(stage, nullptr) << AllTexts();
    EXPECT_EQ(stage->x, 154);
    EXPECT_NE(Find("AGL"), nullptr);
    // Up to 102: clamped to 100 with the throttle's sign.
    g_texts.clear();
    // 102 is the last value still shown as a number; it reads 100.
    player->throttlePosition = 102;
    ThrustReadoutDraw();
    EXPECT_NE(Find("  100"), nullptr) << AllTexts();

    // The HUD off, the readouts disabled, or the cockpit view: no readouts.
    for (int k = 0; k < 3; k++) {
        g_texts.clear();
        // Each pass turns off one of the three conditions and sets the other two to their working
        // values, so each is shown to be enough by itself to hide the readouts.
        g_hudOptions.level = k == 0 ? 0 : 10;
        OverlayTexts.flightReadouts = k == 1 ? 0 : 1;
        CameraSelectors.outsideView = k == 2 ? 0 : -1;
        TextPanelReadoutsDraw();
        EXPECT_EQ(Find("KTS"), nullptr) << k;
    }
}

// The page's heading: the player's number and name, blank-padded to 31 characters.
std::string Heading(int number, const std::string &name)
{
    // The name may have at most 31 characters, because the subtraction is unsigned. ALPHA gets 26
    // blanks after it.
    return " Plyr" + std::to_string(number) + ": " + name + std::string(31 - name.size(), ' ');
}

TEST_F(OverlaysTest, PlayerStatsSlotWrapsAndTheSelectedColumnsFrame)
{
    g_netGameData.teamMode = 0;
    // The slots form a ring of 20: 19 + 1 gives 0, 0 - 1 gives 19, and 19 + 21 = 40 gives 0 again,
    // so steps larger than the ring wrap too.
    PlayerStatsPage.slot = 19;
    PlayerStatsSlotStep(1);
    EXPECT_EQ(PlayerStatsPage.slot, 0);
    PlayerStatsSlotStep(-1);
    EXPECT_EQ(PlayerStatsPage.slot, 19);
    PlayerStatsSlotStep(21);
    EXPECT_EQ(PlayerStatsPage.slot, 0);

    ASSERT_EQ(NetClientSlotAllocate(1, 0, nullptr, "ALPHA"), 0);
    // Fills slots 1 to 10, which makes 11 players with slot 0 and leaves slot 12 free for the
    // vacancy check at the end.
    for (int i = 1; i < 11; i++) ASSERT_EQ(NetClientSlotAllocate(1 + i, i, nullptr, "P"), i);
    PlayerStatsPage.on = 1;
    // A stale slot number past the table reads as its slot within 0 .. 19.
    PlayerStatsPage.slot = 20;
    PlayerStatsPage.bound = 0;
    OverlayPlayerStatsDraw();
    // Slot 20 wraps to slot 0, and the heading counts from 1.
    EXPECT_NE(Find(Heading(1, "ALPHA")), nullptr) << AllTexts();
    const DrawnText *title = Find("    PLAYER vs. PLAYER HIT STATISTICS ...");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->colour, kAmber);
    // The counters are 16-bit: 263 shows whole, and the selected player's own column 0.
    NetClientSlots[0].pairs[0][2] = 77;
    // 263 does not fit into 8 bits and would show as 7 if it were cut to a byte. The 77 set before
    // it lies in the selected player's own column, which must stay without a number.
    NetClientSlots[0].pairs[10][2] = 263;
    PlayerStatsPage.bound = 0;
    g_texts.clear();
    g_lines.clear();
    OverlayPlayerStatsDraw();
    EXPECT_NE(Find("263"), nullptr) << AllTexts();
    EXPECT_EQ(Find(" 77"), nullptr) << AllTexts();
    EXPECT_NE(Find(" 11"), nullptr) << "the column numbers";
    // The frame: black one pixel right and down, then amber, round column 0 (x 155 .. 170).
    ASSERT_EQ(g_lines.size(), 8u);
    EXPECT_EQ(g_lines[0].colour, kBlack);
    EXPECT_EQ(g_lines[4].colour, kAmber);
    EXPECT_EQ(g_lines[4].x0, 155);
    EXPECT_EQ(g_lines[4].y0, 53);
    EXPECT_EQ(g_lines[5].x0, 170);
    EXPECT_EQ(g_lines[6].y0, 69);
    EXPECT_EQ(g_lines[0].x0, 156);
    // From slot 9 on the frame's left edge moves 3 pixels left; a free slot reads "vacancy".
    g_lines.clear();
    g_texts.clear();
    PlayerStatsSlotStep(12);
    OverlayPlayerStatsDraw();
    ASSERT_EQ(g_lines.size(), 8u);
    // The columns are 24 pixels apart: 155 + 288 - 3 = 440 for slot 12.
    EXPECT_EQ(g_lines[4].x0, 155 + 24 * 12 - 3);
    EXPECT_NE(Find(Heading(13, "vacancy")), nullptr) << AllTexts();
}

}  // namespace
