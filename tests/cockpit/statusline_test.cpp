// Status message line: the table's records, a blinking warning with its twin and its cues, a
// timed event, the quiet line and the collision warning, an event over a warning, a blinking
// warning's display time, the ejection's end of threats, ids past the table, the re-arm
// transition and the distant blast cue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cockpit/statusline.h"
#include "core/framestate.h"
#include "core/viewcore.h"
#include "sim/mobj.h"
#include "tests/sound/sound_fixture.h"

namespace {

std::string Text(int n)
{
    const StatusMessageRecord &r = StatusMessageTable[(size_t)n];
    return std::string(r.begin() + 1, r.begin() + 1 + STATUS_TEXT_CHARS);
}
// The text centred in 40 characters as the table keeps it.
std::string Centred(const std::string &t)
{
    size_t pad = (STATUS_TEXT_CHARS - t.size()) / 2;
    return std::string(pad, ' ') + t + std::string(STATUS_TEXT_CHARS - pad - t.size(), ' ');
}

class StatusLineTest : public SoundFixture {
protected:
    MOBJ *player = nullptr;
    void SetUp() override
    {
        SoundFixture::SetUp();
        SetLevels(0);
        SoundsStart();
        player = reinterpret_cast<MOBJ *>(table.data());
        player->Flags0 = FLAGS0_ACTIVE;
        player->type = 0x0204;  // an aircraft
        g_viewCore.viewedObject = player;
        StatusLineReset();
        StatusWarnings = {};
    }
    void TearDown() override
    {
        g_viewCore.viewedObject = nullptr;
        StatusLineReset();
        StatusWarnings = {};
        SoundFixture::TearDown();
    }
    // One frame at half-second h of the clock (whole second h / 2): the id the line shows.
    static uint16_t Frame(int32_t h)
    {
        SimClock.halves = h;
        SimClock.simSeconds = h / 2;
        ScreenStatusPick();
        return StatusLine.shownId;
    }
    static uint32_t Beeps() { return SoundResident(SND_BEEP1)->playCount; }
};

TEST_F(StatusLineTest, TableHoldsCentredRecords)
{
    struct Case {
        int n;
        const char *text;
        int time;  // 0 untimed
        int cls;
    } cases[] = {
        {0, "", 0, 0},
        {49, "WARNING: HEAT-SEEK MISSILE", 0, 2},
        {50, "WARNING: _________ MISSILE", 0, 2},
        {56, "WARNING: ENGINE FAILURE", 6, 2},
        {64, "DANGER COLLISION", 3, 2},
        {81, "READY ... RE-FUELED ... RE-ARMED", 4, 0},
        {117, "BANDIT DESTROYED - RETURNING TO YOU", 4, 0},
        {130, "WARNING: FUEL LEAK", 5, 1},
        {136, "MISSFIRE", 3, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Text(c.n), Centred(c.text)) << c.n;
        EXPECT_EQ(StatusMessageTable[(size_t)c.n][0] & STATUS_TIME_MASK, c.time) << c.n;
        EXPECT_EQ(StatusMessageTable[(size_t)c.n][0] >> STATUS_CLASS_SHIFT, c.cls) << c.n;
    }
    for (int n = 0; n < STATUS_MESSAGES; n++) {
        EXPECT_EQ(StatusMessageTable[(size_t)n][STATUS_FLAG_BYTE], n == 56 ? 1 : 0) << n;
        EXPECT_NE(StatusMessageTable[(size_t)n][STATUS_CUE_BYTE], 0) << n << ": a character, so every record cues";
    }
    // A blinking message's off-phase blanks a word and keeps the line where it was.
    for (int n : {47, 49, 51, 53, 56, 65, 67}) {
        std::string on = Text(n), off = Text(n + 1);
        ASSERT_EQ(on.size(), off.size());
        for (size_t i = 0; i < on.size(); i++)
            if (off[i] != on[i]) {
                EXPECT_EQ(off[i], '_') << n << " at " << i;
            }
    }
}

TEST_F(StatusLineTest, HeatSeekerWhileFuelIsLowBlinksEveryHalfSecondWithItsCues)
{
    StatusWarnings.threatBits = THREAT_HEAT_MISSILE;
    StatusWarnings.aircraftBits = AIRCRAFT_FUEL_LOW;
    ToneCue07();  // a continuous tone on channel 3, which the off-phase's cue stops
    ASSERT_GE(g_toneChannels.handle[3], 0);
    uint32_t beeps = Beeps();
    std::vector<uint16_t> shown;
    for (int h = 10; h < 16; h++) {
        shown.push_back(Frame(h));
        shown.push_back(Frame(h));  // a second frame in the same half-second
    }
    EXPECT_EQ(shown, (std::vector<uint16_t>{0x9031, 0x9031, 0x9032, 0x9032, 0x9031, 0x9031, 0x9032, 0x9032, 0x9031,
                                            0x9031, 0x9032, 0x9032}));
    EXPECT_EQ(StatusLine.warningActive, 1);
    EXPECT_EQ(Beeps(), beeps + 3) << "cue 4 once at each on-phase";
    EXPECT_EQ(g_toneChannels.handle[3], -1) << "cue 8 at the off-phase";
    // While the flow holds the simulation the phase stays on.
    SimPaused = -1;
    EXPECT_EQ(Frame(17), 0x9031);
    EXPECT_EQ(Frame(18), 0x9031);
    SimPaused = 0;
    // The missile outranks the fuel; with the missile gone the fuel warning is steady.
    StatusWarnings.threatBits = 0;
    EXPECT_EQ(Frame(19), 0x0C4B);
    EXPECT_EQ(Frame(20), 0x0C4B);
}

TEST_F(StatusLineTest, TimedEventShowsForItsDisplayTimeThenClears)
{
    ScreenIdSet(0x4051);
    for (int h = 20; h <= 29; h++) EXPECT_EQ(Frame(h), 0x4051) << h;  // seconds 10 to 14
    EXPECT_EQ(Frame(30), 0);
    EXPECT_EQ(StatusLine.setId, 0);
    EXPECT_EQ(StatusLine.eventBit, 0);
    EXPECT_EQ(Frame(31), 0);
    // Set again while it shows, with 0x40 in the high byte: its time starts again.
    ScreenIdSet(0x4051);
    EXPECT_EQ(Frame(40), 0x4051);
    ScreenIdSet(0x4051);
    EXPECT_EQ(Frame(48), 0x4051);
    EXPECT_EQ(Frame(57), 0x4051);
    EXPECT_EQ(Frame(58), 0);
}

TEST_F(StatusLineTest, QuietLineAndTheCollisionWarning)
{
    for (int h = 0; h < 4; h++) EXPECT_EQ(Frame(h), 0);
    player->Flags2 |= FLAGS2_HIT_ALERT;
    // Blinking with a blank off-phase for its 3 seconds, then steady while the danger lasts.
    std::vector<uint16_t> shown;
    for (int h = 4; h < 14; h++) shown.push_back(Frame(h));
    EXPECT_EQ(shown, (std::vector<uint16_t>{0xD040, 0, 0xD040, 0, 0xD040, 0, 0xD040, 0, 0x40, 0x40}));
    EXPECT_EQ(StatusLine.warningActive, 0);
    player->Flags2 &= (uint8_t)~FLAGS2_HIT_ALERT;
    EXPECT_EQ(Frame(14), 0);
}

TEST_F(StatusLineTest, EventSetDuringAWarningStaysUntilCleared)
{
    StatusWarnings.threatBits = THREAT_RADAR_MISSILE;
    EXPECT_EQ(Frame(0), 0x902F);
    ScreenIdSet(0x0050);
    for (int h = 1; h < 12; h++) EXPECT_EQ(Frame(h), 0x0050) << h;
    ScreenIdSet(0);
    EXPECT_EQ(Frame(12), 0);
    EXPECT_EQ(StatusLine.eventBit, 0);
    EXPECT_EQ(Frame(13), 0x902F) << "the warning is back";
}

TEST_F(StatusLineTest, BlinkingWarningStopsBlinkingAfterItsDisplayTime)
{
    StatusWarnings.aircraftBits = AIRCRAFT_STALL;
    std::vector<uint16_t> shown;
    for (int h = 2; h < 14; h++) {
        shown.push_back(Frame(h));
        StatusWarnings.aircraftBits = AIRCRAFT_STALL;  // the flight model sets it every frame
    }
    // Second 1 + 4: at the first on-phase past it the flags go and the stall shows steady.
    EXPECT_EQ(shown, (std::vector<uint16_t>{0xC03F, 0, 0xC03F, 0, 0xC03F, 0, 0xC03F, 0, 0xC03F, 0, 0x3F, 0x3F}));
    // The end clears the aircraft bits; the next frame's bits pick the steady stall again.
    StatusWarnings.aircraftBits = AIRCRAFT_STALL;
    Frame(14);
    EXPECT_EQ(StatusLine.setId, 0x3F);
}

TEST_F(StatusLineTest, EjectionEndsTheThreatWarnings)
{
    StatusWarnings.threatBits = THREAT_HEAT_SAM;
    EXPECT_EQ(Frame(0), 0x9041);
    player->ejectionState = 2;
    EXPECT_EQ(Frame(1), 0);
    EXPECT_EQ(StatusWarnings.threatBits, 0);
    // The pilot himself as the viewed object.
    player->ejectionState = 0;
    player->type = 0x0A00;
    StatusWarnings.threatBits = THREAT_RADAR_SAM;
    EXPECT_EQ(Frame(2), 0);
}

TEST_F(StatusLineTest, IdsPastTheTableShowNothingAndCountAnInternalError)
{
    struct Case {
        uint16_t id;
        std::vector<uint16_t> shown;  // over four half-seconds
    } cases[] = {
        {137, {0, 0, 0, 0}},
        {0x80FF, {0, 0, 0, 0}},
        {0x8088, {0x8088, 0, 0x8088, 0}},  // record 136 blinking with a 137th
    };
    int h = 100;
    for (const Case &c : cases) {
        ScreenIdSet(0);
        Frame(h++);
        uint32_t errors = DebugInternalErrors();
        ScreenIdSet(c.id);
        std::vector<uint16_t> shown;
        for (int i = 0; i < 4; i++) shown.push_back(Frame(h++));
        EXPECT_EQ(shown, c.shown) << c.id;
        EXPECT_EQ(DebugInternalErrors(), errors + 1) << c.id << ": counted once";
    }
}

TEST_F(StatusLineTest, TransitionReArmsAndShowsReady)
{
    MOBJ *missile = reinterpret_cast<MOBJ *>(table.data() + 2048);
    missile->Flags0 = FLAGS0_ACTIVE;
    missile->ownerRef = 0;  // the player's
    MOBJ *other = reinterpret_cast<MOBJ *>(table.data() + 2 * 2048);
    other->Flags0 = FLAGS0_ACTIVE;
    other->ownerRef = 5;
    player->weaponsInFlight = 2;
    ScreenTransition();
    EXPECT_EQ(missile->Flags0, 0);
    EXPECT_EQ(other->Flags0, FLAGS0_ACTIVE);
    EXPECT_EQ(player->weaponsInFlight, 0);
    EXPECT_EQ(Frame(0), 0x4051);
}

TEST_F(StatusLineTest, BlastCueLevelVolumeAndDeadline)
{
    struct Case {
        int32_t intensity, distance;
        int level, volume, ahead;
    } cases[] = {
        {0x100, 1024, 127, 127, 0},  // 128 limited to 127: heard now
        {0x100, 8192, 16, 16, 2},    // two half-seconds later
        {0x100, 0, 127, 127, 0},
        {0x100, -5, 127, 127, 0},
        {0xC0, 1024, 127, 95, 0},
        {0x40, 4096, 32, 8, 1},
        {0x100, 1 << 20, 0, 0, 2},
    };
    SimClock.halves = 300;
    for (const Case &c : cases) {
        BlastCue = {};
        BlastSoundCueSet(c.intensity, c.distance);
        EXPECT_EQ(BlastCue.pending, 1) << c.distance;
        EXPECT_EQ(BlastCue.level, c.level) << c.distance;
        EXPECT_EQ(BlastCue.volume, c.volume) << c.distance;
        EXPECT_EQ(BlastCue.startHalves, 300 + c.ahead) << c.distance;
    }
}

}  // namespace
