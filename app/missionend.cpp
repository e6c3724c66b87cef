// End of a mission and what comes next: the outcome screens with the continue or auto-land
// choice, the crash-landing and bail-out screens (the bail-out writes the run-result exit
// modes 8 to 11), the network game-over screens, the landing retry, respawn or end after a
// death, the debrief wait, the pause screen, the return to the selection; the message line
// and the store names of the weapon statistics screen.
#include "app/missionend.h"

#include <cstdint>
#include <cstring>

#include "app/flightstart.h"
#include "app/gameflow.h"
#include "cockpit/keycommand.h"
#include "cockpit/panel.h"
#include "cockpit/screens.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/mobjfields.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "world/world.h"

uint8_t OutcomeChoicePending;
uint8_t QuitAnswerFlag;
uint8_t RestartAfterDeathMarker;
MessageLineRec MessageLineBuffer;

enum : int8_t { KEY_1 = 2, KEY_2 = 3 };

// The crash-landing and bail-out states call this each frame while they wait, so the queue is
// rebuilt each time rather than growing.
static void ShowScreen(uint16_t id)
{
    ScreenStateReset();
    ScreenQueue.show = 1;
    ScreenQueueAdd(id);
}

static bool EscOrEnter(void) { return FlowKey == FLOW_KEY_ESC || FlowKey == FLOW_KEY_ENTER; }

// The camera turns slowly around the aircraft behind the end screens.
static void CameraTurn(void)
{
    // The product is taken in 64 bits. A FrameFactor16 of 65536 turns the camera by 40 units, and
    // the heading wraps at 28800: 28790 becomes 30.
    int32_t h = CameraSelectors.cameraHeading + (int32_t)(((int64_t)FrameFactor16 * 40) >> 16);
    CameraSelectors.cameraHeading = (uint16_t)(h % 28800);
}

// The outcome no longer applies once the player flies again, crashed or is gone.
static bool OutcomeDropped(void)
{
    MOBJ *p = SimObjectSlot(0);
    if (!p) return true;
    uint8_t b0 = MobjGet<uint8_t>(p, PLAYER_ACTIVE_BYTE);
    uint8_t b1 = MobjGet<uint8_t>(p, PLAYER_FLAGS1);
    uint8_t b5 = MobjGet<uint8_t>(p, PLAYER_FLAGS5);
    uint8_t ejection = MobjGet<uint8_t>(p, PLAYER_EJECTION);
    // A non-zero low half of the ejection byte keeps the outcome alive even with bit 0x02 set in
    // the first flags byte; the other conditions drop it regardless.
    return !(b0 & PLAYER_BIT_ACTIVE) || (b5 & 0x03) || ((b1 & 0x02) && (ejection & 0x0f) == 0);
}

// --- outcome -------------------------------------------------------------------------------

void FlowOutcomeWait(void)
{
    if (OutcomeDropped()) {
        MissionOutcome = 0;
        GameFlowState = FlowGroundStartWait;
        return;
    }
    // The delay counts unpaused seconds and ends below zero; an end request cuts it short.
    if (FlowSecondsRunning >= 0 && EndRequest == 0) return;
    SoundsStopLoops();
    // The value is negative on purpose: KeyInputFrame offers the resume keys for positive pauses,
    // so the player cannot lift this one. A network game keeps running behind the screen.
    if (!NetFlowFlags.networkGame) SimPaused = -1;
    PanelPageSave();
    ScreenHold = 1;
    // The waiting state tests for a value below zero, so 3 holds it back for three frames and it
    // acts on the fourth.
    FlowWaitFrames = 3;
    GameFlowState = FlowOutcomeScreen;
}

// Kinds 11..150 are missions 1..140. Progress moves when the mission is higher than the last one
// recorded, so flying an earlier mission again changes neither the rating nor the count.
static void RecordMission(void)
{
    if (FlowMode != 1 || FlightKind < 11 || FlightKind > 150) return;
    int mission = (int)FlightKind - 10;
    if (MissionStatsRecord[MSTATS_LAST_MISSION] >= mission) return;
    MissionStatsRecord[MSTATS_LAST_MISSION] = (uint8_t)mission;
    // The per-mission table is indexed by the flight kind, not by the mission number derived
    // above.
    MissionStatsRecord[MSTATS_LAST_RATING] = MissionStatsRecord[MSTATS_PER_MISSION + FlightKind];
    uint16_t count;
    // The count is a 16-bit value inside a byte array, copied out and back so that its position
    // need not be aligned.
    std::memcpy(&count, MissionStatsRecord + MSTATS_COMPLETED, 2);
    count++;
    std::memcpy(MissionStatsRecord + MSTATS_COMPLETED, &count, 2);
}

void FlowOutcomeScreen(void)
{
    QuitAnswerFlag = 0;
    // Tested again because the aircraft's state can change during the wait. This path must undo
    // the pause and the screen hold that FlowOutcomeWait set up.
    if (OutcomeDropped()) {
        MissionOutcome = 0;
        SimPaused = 0;
        PanelFlowVariables.refreshByte = 2;
        ScreenHold = 0;
        GameFlowState = FlowGroundStartWait;
        return;
    }
    if (FlowWaitFrames >= 0) return;
    ScreenStateReset();
    ScreenQueue.show = 1;
    FlightActive = 0;
    FlowSecondsLeft = 3;
    GameFlowState = FlowOutcomeKeyWait;
    if (MissionOutcome == -1) {
        MissionStatsRecord[MSTATS_COUNTER12] = 0;
        if (FlightKind != 8 && FlightKind <= 150) {
            ScreenQueueAdd(0x53);
            OutcomeChoicePending = 1;
        }
    } else if (MissionOutcome == -2) {
        ScreenQueueAdd(0x52);
        // FlowOutcomeKeyWait moves on below 3, so 6 keeps this screen for four ticks of the clock,
        // while the default 3 passes on the next one.
        FlowSecondsLeft = 6;
    } else if ((MissionOutcome == -4 || MissionOutcome == -3) && FlightKind <= 150) {
        if (FlightKind == 2) {
            ScreenQueueAdd(0x3a);
            FlowSecondsLeft = 2;
        } else if (MissionOutcome == -4) {
            ScreenQueueAdd(6);
            FlowSecondsLeft = 3;
        } else {
            SimExitCode = -1;
        }
        // Both outcomes become -16, which FlowOutcomeChoice turns into a restart for kind 2 and a
        // debrief for the others. Kinds above 150 skip this branch and keep their value.
        MissionOutcome = -16;
    }
    RecordMission();
    if (FlightKind != 2) MissionStatsFinish();
}

void FlowOutcomeKeyWait(void)
{
    // The next state runs a frame later with a freshly read key, so the Esc that skips the wait
    // does not also answer the choice.
    if (FlowSecondsLeft < 3 || FlowKey == FLOW_KEY_ESC) GameFlowState = FlowOutcomeChoice;
}

void FlowOutcomeChoice(void)
{
    if (MissionOutcome == -1 || MissionOutcome == -2) {
        // Goes back without acknowledging the outcome, so its screen comes up again once
        // FlowOutcomeWait's conditions are met.
        if (QuitAnswerFlag) {
            QuitAnswerFlag = 0;
            FlightActive = 1;
            GameFlowState = FlowOutcomeWait;
            return;
        }
        // Key 2 asks for the auto-landing and continues; 1 or Esc just continues. Other keys are
        // ignored, and this choice has no time limit.
        if (FlowKey == KEY_2) FlowSimMarks.autoLandRequest = 1;
        else if (FlowKey != KEY_1 && FlowKey != FLOW_KEY_ESC) return;
    } else {
        bool timeUp = FlowSecondsLeft < 0 && ScreenQueue.done != 0;
        // Here a key press is enough, or the time running out once the queued screens are done.
        // Releases are negative and do not count.
        if (FlowKey <= 0 && !timeUp) return;
    }
    EndRequest = 0;
    if (MissionOutcome == -1 || MissionOutcome == -2 || MissionOutcome == -4) {
        // The sign marks whether the player has seen the outcome: -1 becomes 1, the value
        // FlowAfterDeath needs for its landing retry.
        MissionOutcome = (int8_t)-MissionOutcome;  // acknowledged
        GameFlowState = FlowGroundStartWait;
        FlightActive = 1;
        PanelFlowVariables.redrawCount = 3;
        ScreenStateReset();
        ScreenHold = 0;
        PanelFlowVariables.playerControlState = -2;
        SimPaused = 0;
        PanelFlowVariables.refreshByte = 2;
    } else if (MissionOutcome == -16 && FlightKind == 2) {
        // A free flight starts again.
        MissionOutcome = 0;
        if (FlowStartMode == 2 || FlowStartMode == 3) PlayerStartAir();
        else PlayerReset();
        FadeLevel = FADE_FULL;
        FadeTarget = FADE_FULL;
        SimPaused = 0;
        PanelFlowVariables.refreshByte = 2;
        ScreenHold = 1;
        PanelFlowVariables.redrawCount = 3;
        GameFlowState = game6;
    } else if (MissionOutcome == -16) {
        // An expired countdown lets FlowDebriefWait pass on its first frame.
        FlowSecondsLeft = -1;
        GameFlowState = FlowDebriefWait;
    }
}

// --- crash landing and bail-out ------------------------------------------------------------

void FlowCrashLandWait(void)
{
    if (FlowWaitFrames >= 0) return;
    ScreenHold = 1;
    SoundsStopLoops();
    FlowSecondsLeftLong = 10;
    GameFlowState = FlowCrashLandScreen;
}

void FlowCrashLandScreen(void)
{
    MOBJ *p = SimObjectSlot(0);
    // Without a player object both bytes read as 0, so the screen is chosen by the outcome alone.
    uint8_t surface = p ? MobjGet<uint8_t>(p, PLAYER_SURFACE) : 0;
    uint8_t b3 = p ? MobjGet<uint8_t>(p, PLAYER_FLAGS3) : 0;
    uint16_t id;
    if (surface & SURFACE_RUNWAY) id = 0x15;
    else if (surface & SURFACE_DECK) id = (b3 & 0xc0) == 0xc0 ? 0x16 : 0x17;
    else id = MissionOutcome == -18 ? 0x5b : 0x5c;
    ShowScreen(id);
    CameraSelectors.viewSequence = -1;
    CameraTurn();
    if (FlowSecondsLeftLong >= 0 && !EscOrEnter()) return;
    // Cleared because FlowDebriefKey and FlowOutcomeChoice take a finished screen plus an expired
    // countdown as their time limit; a leftover value would count for the next screen.
    ScreenQueue.done = 0;
    FlowSecondsLeft = 3;
    if (FlightKind == 2) {
        // Sends a kind 2 flight through the outcome states, where -16 starts it again.
        MissionOutcome = -16;
        GameFlowState = FlowOutcomeKeyWait;
    } else {
        GameFlowState = FlowDebriefWait;
    }
}

void FlowBailoutWait(void)
{
    if (FlowWaitFrames >= 0) return;
    SoundsStopLoops();
    FlowSecondsLeftLong = 10;
    GameFlowState = FlowBailoutScreen;
}

void FlowBailoutScreen(void)
{
    bool survived = FlowSimMarks.bailoutValue < 0x3c000;
    ShowScreen(survived ? 0x4d : 0x4e);
    // Modes 8 and 9 are survival with and without bailoutResult, 10 and 11 the same for not
    // surviving. The mode is rewritten each frame until the screen is left.
    int32_t mode = survived ? 8 : 10;
    if (!FlowSimMarks.bailoutResult) mode++;
    g_runResultBlock.exitMode = mode;
    CameraSelectors.viewSequence = -1;
    CameraTurn();
    if (FlowSecondsLeftLong >= 0 && !EscOrEnter()) return;
    EndRequest = 0;
    MissionOutcome = 0;
    if (FlowMenuStarted) GameFlowState = FlowEndFlight;
    else SimExitCode = -1;
}

void FlowNetGameOver(void)
{
    static const uint16_t screens[4] = {0x2b, 0x2f, 0x30, 0x31};
    // The range test guards the table index. Other link states show nothing here, but the
    // countdown still ends the run.
    if (NetLinkState >= 13 && NetLinkState <= 16) ShowScreen(screens[NetLinkState - 13]);
    if (FlowSecondsLeft < 0) SimExitCode = -1;
}

// --- after a death -------------------------------------------------------------------------

void FlowAfterDeath(void)
{
    // Entered with FlowSecondsLeft -1: acts on the next second tick.
    if (FlowSecondsLeft >= -1) return;
    FlowCameraDistanceReset();
    TimeAccelerationLevel = 0;
    FlightBits2 &= (uint8_t)~1u;
    SpeedCueByte = 0;
    if (FlightKind >= 4 && FlightKind <= 149) {
        // One landing retry when the objective was achieved and the player is near home.
        if (MissionOutcome == 1) {
            // The count drops even when the start place or the distance then refuses the retry. A
            // count of 1 allows one retry: it becomes 0 now and -1 the next time.
            AfterDeathRetryCount--;
            if (AfterDeathRetryCount >= 0 && FlowSimMarks.startPlaceIndex < 0 &&
                FlowSimMarks.homeBaseDistance <= 30) {
                PlayerStartAirDefault();
                ShowScreen(0x57);
                FlowSecondsLeft = 3;
                RestartAfterDeathMarker = 1;
                GameFlowState = FlowBriefWaitA;
                return;
            }
        }
        // Flights of kind 4..149 that get no retry end the run; the restarts below are for the
        // remaining kinds.
        SimExitCode = -1;
        return;
    }
    if (FlowStartMode == 2 || FlowStartMode == 3) {
        CameraSelectors.outsideView = 0;
        PlayerStartAir();
    } else if (FlowStartMode == 1) {
        PlayerReset();
    } else {
        MissionInit();
        RestartNoticeUntil = SimClock.realSeconds + 6;
    }
    // Kind 2 flies again from the fresh start position; the others wait a few frames and return to
    // the selection.
    if (FlightKind == 2) {
        FlowSimMarks.crashReport = 0;
        if (CameraSelectors.outsideView == 0) KeyViewToggleA();
        FlowWaitFrames = 5;
        GameFlowState = FlowRespawnWait;
    } else {
        FlowWaitFrames = 3;
        GameFlowState = FlowEndFlight;
    }
}

void FlowRespawnWait(void)
{
    if (FlowWaitFrames >= 0) return;
    PanelFlowVariables.playerControlState = -2;
    FlightActive = 1;
    PanelFlowVariables.redrawCount = 3;
    GameFlowState = game6;
}

// --- debrief and the return to the selection -------------------------------------------------

void FlowDebriefWait(void)
{
    // A countdown of 3 passes after three ticks, at 0. FlowDebriefKey then needs one more tick to
    // reach its own time limit.
    if (FlowSecondsLeft < 1 || FlowKey == FLOW_KEY_ESC) GameFlowState = FlowDebriefKey;
}

void FlowDebriefKey(void)
{
    bool timeUp = FlowSecondsLeft < 0 && ScreenQueue.done != 0;
    if (EndRequest == 0 && FlowKey <= 0 && !timeUp) return;
    ScreenHold = 0;
    // With this bit clear MessageLineExpire also stops, so a message line is no longer wiped after
    // its time.
    FlightBits &= (uint8_t)~FLIGHT_BIT_RUNNING;
    FlowWaitFrames = 4;
    GameFlowState = FlowDebriefDone;
}

void FlowDebriefDone(void)
{
    if (FlowWaitFrames >= 0) return;
    EndRequest = 0;
    MissionOutcome = 0;
    // Without a flight started from the menu the run ends and the launcher shows its menus.
    if (FlowMenuStarted) GameFlowState = FlowEndFlight;
    else SimExitCode = -1;
}

void FlowEndFlight(void)
{
    // FlowAfterDeath arms this wait with 3 frames; coming from FlowDebriefDone it has already run
    // out.
    if (FlowWaitFrames >= 0) return;
    SoundsStopLoops();
    FlightStart();
    ObjectTablesClear();
    FlowKeyConsumedClear();
    FlowMenuMode();
    if (FlightKind < 11) PanelFlowVariables.menuChosen = 0;
    FlowMode = 0;
    FlowKeyClear();
    // Ends a countdown a crash or bail-out screen may have left running, since -1 means no wait.
    FlowSecondsLeftLong = -1;
    GameFlowState = redoselect;
}

// --- pause ---------------------------------------------------------------------------------

void FlowPauseWait(void)
{
    if (FlowWaitFrames >= 0) return;
    FlightActive = 0;
    ScreenHold = 0;
    ScreenQueue.ids[0] = 0;
    GameFlowState = FlowPauseResume;
}

void FlowPauseResume(void)
{
    // Stays here while the pause value is -1; another part of the program has to change it before
    // the flight goes on.
    if (SimPaused == -1) return;
    FlowMode = 1;
    SimPaused = 0;
    FlightActive = 1;
    PanelFlowVariables.redrawCount = 3;
    PanelFlowVariables.refreshByte = 2;
    ScreenStateReset();
    // A pause during the start zoom goes back to it; otherwise the clock starts again.
    GameFlowState = CameraSelectors.viewSelector == 6 ? endzoom : FlowClockStart;
}

// --- the message line ----------------------------------------------------------------------

void MessageLineTimerArm(void)
{
    // Three draws: MessageLineDrawStep returns 1 for three calls, and the first of them, at 3, is
    // also the moment a local line is sent.
    MessageLineBuffer.drawCountdown = 3;
    MessageLineBuffer.expiry = SimClock.realSeconds + 5;
}

void MessageLinePost(void)
{
    MessageLineBuffer.text[MESSAGE_LINE_CHARS] = 0;
    // Kind 1 marks a locally typed line, the kind MessageLineDrawStep sends. Remote lines get kind
    // 2, so they are not echoed back to the network.
    MessageLineBuffer.kind = 1;
    MessageLineTimerArm();
}

void MessageLinePostRemote(const char *text, size_t length)
{
    // A remote line may carry up to 128 characters: the buffer takes 80 of them.
    std::memset(MessageLineBuffer.text, ' ', MESSAGE_LINE_CHARS);
    MessageLineBuffer.text[MESSAGE_LINE_CHARS] = 0;
    // The copy stops at the given length, the end of the buffer or a terminator, whichever comes
    // first. A null text leaves a line of blanks.
    size_t n = 0;
    while (text && n < length && n < (size_t)MESSAGE_LINE_CHARS && text[n]) n++;
    if (n) std::memcpy(MessageLineBuffer.text, text, n);
    MessageLineBuffer.kind = 2;
    MessageLineTimerArm();
}

static bool AllBlank(const char *text)
{
    for (int i = 0; i < MESSAGE_LINE_CHARS && text[i]; i++)
        if (text[i] != ' ') return false;
    return true;
}

int MessageLineDrawStep(void)
{
    MessageLineRec &m = MessageLineBuffer;
    if (m.drawCountdown <= 0) return 0;
    if (m.drawCountdown == 3 && m.kind == 1) {
        m.text[MESSAGE_LINE_CHARS] = 0;
        // Blank lines and repeats of the last line sent are still drawn here but not sent.
        if (!AllBlank(m.text) && std::strncmp(m.text, m.lastSent, MESSAGE_LINE_CHARS) != 0) {
            NetSendTextLine(m.text);
            std::memcpy(m.lastSent, m.text, sizeof m.lastSent);
        }
    }
    m.drawCountdown--;
    return 1;
}

void MessageLineExpire(void)
{
    // A line is cleared once the clock has passed its expiry, and just while a flight is running.
    if (!(FlightBits & FLIGHT_BIT_RUNNING) || SimClock.realSeconds <= MessageLineBuffer.expiry) return;
    std::memset(MessageLineBuffer.text, 0, sizeof MessageLineBuffer.text);
    MessageLineBuffer.kind = 0;
}

// --- store names ---------------------------------------------------------------------------

struct StoreName {
    int line;
    const char *name;
};
static const StoreName kWesternStores[] = {
    {1, "AIM-9L  SIDEWINDERs   "}, {2, "AIM-120 AMRAAMs       "}, {3, "AIM-54  PHOENIX's     "},
    {4, "AGM-65  MAVERICKs     "}, {5, "MK-82   500LB BOMBs   "}, {6, "MK-84   2000LB BOMBs  "},
    {7, "M61     CANNON ROUNDs "},
};
static const StoreName kEasternStores[] = {
    {1, "AA11    ARCHERs (IR)  "}, {2, "AA12    ADDERs  (RH)  "}, {4, "X29L    KEDGEs  (ATG) "},
    {5, "FAB250  500LB BOMBs   "}, {6, "FAB500  2000LB BOMBs  "},
};

// Returns 1 and changes no line when there is no active player aircraft or its type is not listed,
// and 0 after writing the names.
int StoresPageNamesSet(void)
{
    MOBJ *p = SimObjectSlot(0);
    if (!p || !(MobjGet<uint8_t>(p, PLAYER_ACTIVE_BYTE) & PLAYER_BIT_ACTIVE)) return 1;
    uint16_t type = MobjGet<uint16_t>(p, PLAYER_AIRCRAFT_TYPE);
    const StoreName *names;
    size_t count;
    if (type == 0x200 || type == 0x202 || type == 0x203) {
        names = kWesternStores;
        count = sizeof kWesternStores / sizeof kWesternStores[0];
    } else if (type == 0x210) {
        names = kEasternStores;
        count = sizeof kEasternStores / sizeof kEasternStores[0];
    } else {
        return 1;
    }
    for (size_t i = 0; i < count; i++) {
        char *line = WeaponStatsLines[names[i].line];
        const char *name = names[i].name;
        // Overwrites just the characters of the name and adds no terminator, so the rest of the
        // line behind it stays. The last character of the line is never touched.
        for (int c = 0; c < WEAPON_STATS_LINE_CHARS - 1 && name[c] && name[c] != '\r'; c++)
            line[c] = name[c];
    }
    return 0;
}
