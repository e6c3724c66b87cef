// Flight start and the running flight: the direct road (game0, game0a) and the briefing road
// (game1, game1a, game1b) from select1d, the common road through the start zoom, the fade-in
// and the clock start, the ground-start wait, and FlowRunning, which watches for the player's
// death, a held pause, an end request and a survived crash landing and shows the flight's
// short notices.
#include "app/flightstart.h"

#include <cstdint>

#include "app/clockupdate.h"
#include "app/frame.h"
#include "app/gameflow.h"
#include "app/missionend.h"
#include "cockpit/keycommand.h"
#include "cockpit/panel.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/mobjfields.h"
#include "core/simclock.h"
#include "gfx/drvvect.h"
#include "gfx/g2dpoly.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "world/world.h"

// Flight start runs as a chain of state functions: GameFlowState holds the current one, and a
// state moves on by storing the next or waits by returning without a change. The direct and
// briefing roads meet at game2dd, then pass through the zoom, the fade and the clock start to
// FlowRunning. FlowWaitFrames and FlowSecondsLeft are the shared countdowns, and a state that
// waits on one holds until it is below zero. The notice variables are deadlines compared with
// SimClock.realSeconds, and RunningNotices turns them into queued screens.
int32_t LaunchNoticeUntil;
int32_t OffRecordNoticeUntil;
int32_t RestartNoticeUntil;
int32_t HostNoticeUntil;
int32_t NoFlyUntil;
int32_t NetRestartNoticeUntil;
int32_t NetAloneNoticeUntil;
int8_t AfterDeathRetryCount;

// 0x1b0 is 432, below the 0x360 (864) limit in game5, so a start that copies the player's eye at
// this distance gets zoomMode 4.
void FlowCameraDistanceReset(void) { CameraSelectors.cameraDistance = 0x1b0; }

// An empty slot 0 reads as 0, so every flag test made through this helper fails quietly when there
// is no player object.
static uint8_t PlayerByte(size_t offset)
{
    MOBJ *p = SimObjectSlot(0);
    return p ? MobjGet<uint8_t>(p, offset) : 0;
}

// The screen state is reset before the id is queued, so calling this on every frame of a notice
// does not pile up entries.
static void ShowNotice(uint16_t id)
{
    ScreenStateReset();
    ScreenQueue.show = 1;
    ScreenQueueAdd(id);
}

static bool KeyPressed(void) { return FlowKey > 0; }

// --- the direct road ---------------------------------------------------------------------

void game0(void)
{
    // Zero still counts as waiting; the state goes on only once the count is negative.
    if (FlowWaitFrames >= 0) return;
    DebugMsg(1, 0, "game0()\n");
    // A menu opened from here comes back to game0a.
    FlowMenuNextState = game0a;
    FlowMenuNextActive = 1;
    GameFlowState = game0a;
}

void game0a(void)
{
    DebugMsg(1, 0, "game0a()\n");
    AfterDeathRetryCount = 1;
    PanelFlowVariables.mapOverlayBlink = 1;
    FlowWaitFrames = 3;
    FlowSecondsLeft = -1;
    FlightActive = 1;
    // endzoom takes outsideView 0 as the end of the zoom, so a roster game goes straight through
    // it.
    if (NetFlowFlags.roster) CameraSelectors.outsideView = 0;
    g_driverVect.RenderBufferBack();
    GameFlowState = game2dd;
}

// --- the briefing road -------------------------------------------------------------------

void game1(void)
{
    DebugMsg(1, 0, "game1()\n");
    // Both countdowns must have run out before the briefing is set up.
    if (FlowWaitFrames >= 0 || FlowSecondsLeft >= 0) return;
    PanelFlowVariables.mapOverlayBlink = 0;
    FlightActive = 0;
    BriefingPage = 0;
    GameFlowState = game1a;
}

void game1a(void)
{
    DebugMsg(1, 0, "game1a()\n");
    SimPaused = 0;
    AppResumeHook();
    // Kinds 11 to 135 are missions 1 to 125: kind 17 gives mission 7, while kind 10 gives 0 and
    // falls through to the start without a briefing.
    int mission = (int)FlightKind - 10;
    if (mission >= 1 && mission <= 125) {
        ScreenBoxDrawW(0, 319, 137, 199, 30, 30);
        ScreenQueueAdd(0x46);
        ScreenQueueAdd(0x47);
        ScreenQueueAdd((uint16_t)(SCREEN_PAGE_M | mission));
        ScreenQueue.scale = 7;
        // The key that turned the page is dropped here, before game1b can read it as another turn.
        FlowKeyClear();
        // The page stays queued while game1b waits on its done mark: GameFrame resets the
        // screen engine every frame while ScreenHold is 0, which would drop it at once.
        ScreenHold = 1;
        GameFlowState = game1b;
        return;
    }
    // Without a briefing page a non-zero BriefingPage is counted down by one per call while the
    // state stays here: from 2, the third call starts the flight.
    if (BriefingPage == 0) {
        FlightActive = 1;
        FlowWaitFrames = 4;
        GameFlowState = game2dd;
    } else {
        BriefingPage--;
    }
}

void game1b(void)
{
    DebugMsg(1, 0, "game1b()\n");
    bool done = ScreenQueue.done != 0;
    // Page keys count only once the screen has a done mark, while the start keys below work at
    // once. A turn goes back through game1a, which queues the screen again; at page 4 or 0 the
    // number stays put.
    if (done && (FlowKey == 0x51 || FlowKey == 0x50)) {
        if (BriefingPage < 4) BriefingPage++;
        GameFlowState = game1a;
    } else if (done && (FlowKey == 0x49 || FlowKey == 0x48)) {
        if (BriefingPage > 0) BriefingPage--;
        GameFlowState = game1a;
    } else if (FlowKey == 0x39 || FlowKey == FLOW_KEY_ENTER) {
        PanelFlowVariables.menuChosen = 0;
        CameraSelectors.cameraSelector[0] = 0;
        CameraSelectors.viewSelector = 1;
        // A leftover -1 would make FlowRunning end the new flight as soon as it read it.
        EndRequest = 0;
        ScreenStateReset();
        FlightActive = 1;
        PanelFlowVariables.redrawCount = 0;
        FlowWaitFrames = 4;
        ScreenHold = 1;
        FlowKeyConsumedClear();
        GameFlowState = game2dd;
    } else if (EndRequest == -1) {
        // GameFrame opens the menu over the briefing.
        FlowKeyConsumedClear();
        ScreenHold = 1;
    }
}

// --- the common road ---------------------------------------------------------------------

void game2dd(void)
{
    DebugMsg(1, 0, "game2dd()\n");
    MenuFromFlight = 0;
    FlightActive = 1;
    CameraSelectors.viewSelector = 1;
    ScreenStateReset();
    PanelFlowVariables.mapOverlayBlink = 1;
    PanelFlowVariables.menuChosen = 0;
    FlowMenuNextActive = 0;
    // This replaces whatever wait the road before it left, and game5 holds until it has run out.
    FlowWaitFrames = 3;
    GameFlowState = game5;
}

void game5(void)
{
    if (FlowWaitFrames >= 0) return;
    DebugMsg(1, 0, "game5()\n");
    CameraSelectors.cameraSelector[1] = 1;
    CameraSelectors.viewSelector = 6;  // the start zoom
    CameraTargetClear();
    // With a negative viewSequence, kinds other than 3 and 4 take the eye from the view sequence;
    // all others start from the player's eye, with the zoom mode chosen by camera distance.
    if (CameraSelectors.viewSequence < 0 && FlightKind != 3 && FlightKind != 4) {
        ViewSequenceEyeRead();
        CameraSelectors.zoomMode = 0;
    } else {
        CameraEyeCopyPlayer();
        CameraSelectors.zoomMode = CameraSelectors.cameraDistance < 0x360 ? 4 : 3;
    }
    // Releasing the hold lets GameFrame reset the screen engine each frame during the zoom;
    // endzoom sets it again.
    ScreenHold = 0;
    GameFlowState = endzoom;
}

void FlowBriefWaitA(void)
{
    // A count that is already negative passes at once, as it is also below 3.
    if (FlowSecondsLeft < 3 || FlowKey == FLOW_KEY_ESC) GameFlowState = FlowBriefWaitB;
}

void FlowBriefWaitB(void)
{
    bool timeUp = ScreenQueue.done < 0 && FlowSecondsLeft < 0;
    // The latch is called first, so it is read on every frame, even before the screen has a done
    // mark. A positive FlowKey ends the wait without that mark.
    bool anyKey = FlowAnyKeyLatch() && ScreenQueue.done != 0;
    if (timeUp || anyKey || KeyPressed()) GameFlowState = endzoom;
}

void endzoom(void)
{
    // A restart after death, the editor and a network client skip the zoom; otherwise it lasts
    // until outsideView becomes 0.
    bool zoomOver = RestartAfterDeathMarker || EditorActive || CameraSelectors.outsideView == 0 ||
                    NetFlowFlags.client;
    if (!zoomOver) {
        if (SimPaused == -1) {
            FlowWaitFrames = 3;
            GameFlowState = FlowPauseWait;
        }
        return;
    }
    DebugMsg(1, 0, "endzoom()\n");
    // The marker serves one start only; left set, it would skip the next start's zoom too.
    RestartAfterDeathMarker = 0;
    ViewBufferFlags.colourRefresh = 1;
    HourShadeUpdate();
    CameraSelectors.viewSequence = 4;
    FlowCameraDistanceReset();
    CameraSelectors.cameraSelector[0] = 1;
    CameraSelectors.viewSelector = 0;
    // game6 reads the queue's first id and done mark, so the queue must survive the frames in
    // between.
    ScreenHold = 1;
    MissionScriptGate = 1;
    GameFlowState = game6;
}

void game6(void)
{
    // An empty queue, a negative done mark, a mark of exactly 1 or a key lets the flight go on;
    // other positive marks keep waiting.
    bool ready = ScreenQueue.ids[0] == 0 || ScreenQueue.done < 0 || ScreenQueue.done == 1 ||
                 KeyPressed();
    if (!ready) return;
    SimLog(LOG_CONFIG, "game6()\n");
    ScreenHold = 0;
    MeasureCpuSpeed();
    CameraSelectors.cameraSelector[0] = (uint8_t)-1;
    PanelFlowVariables.redrawCount = 3;
    CameraSelectors.cameraPoint = 1;
    FlightActive = 1;
    HourShadeUpdate();
    // STARTED is set before the fade and RUNNING only after it, in gamefadeIN; PlayerDied clears
    // RUNNING alone.
    FlightBits |= FLIGHT_BIT_STARTED;
    FlightStatusWord = 0;
    GameFlowState = game6a;
}

void game6a(void)
{
    SimLog(LOG_CONFIG, "game6a()\n");
    CameraSelectors.cameraSelector[0] = 1;
    FlightActive = 1;
    ViewBufferFlags.flightStarted = 1;
    MusicStart();
    FadeTarget = 0;  // fade in
    GameFlowState = gamefadeIN;
}

void gamefadeIN(void)
{
    // game6a sets the target to 0, so nothing below runs until the fade level has reached it.
    if (FadeLevel != FadeTarget) return;
    SimLog(LOG_CONFIG, "gamefadeIN()\n");
    if (NetFlowFlags.hosting) HostNoticeUntil = SimClock.realSeconds + 4;
    FlightActive = 1;
    FlightBits |= FLIGHT_BIT_RUNNING;
    // The mark stays set until FlowGroundStartWait sees that no object is still waiting on its
    // ground start.
    FlowSimMarks.firstFrames = 1;
    CameraSelectors.cameraPoint = 1;
    MissionBindSnObjects();
    SceneryStreamingOn[0] = 1;
    SceneryStreamingOn[1] = 1;
    SimLog(LOG_CONFIG, "Initialization complete - game is now running...\n");
    GameFlowState = FlowClockStart;
}

void FlowClockStart(void)
{
    SimClockReset();
    GameFlowState = FlowGroundStartWait;
}

void FlowGroundStartWait(void)
{
    if (ObjectsNoneGroundStarted() != 1) return;
    FlowSimMarks.firstFrames = 0;
    bool placed = PlayerByte(PLAYER_FLAGS2) & 0x80;
    // A player on the deck bit alone gets no launch notice; the catapult or runway bit is needed.
    if (placed && (PlayerByte(PLAYER_SURFACE) & (SURFACE_CATAPULT | SURFACE_RUNWAY)))
        LaunchNoticeUntil = SimClock.realSeconds + 5;
    GameFlowState = FlowRunning;
}

void FlowIdle(void) {}

// --- the running flight --------------------------------------------------------------------

static bool PlayerIsDead(void)
{
    MOBJ *p = SimObjectSlot(0);
    // An empty slot counts as alive, so PlayerDied is reached only with an object present and can
    // write to it without a test.
    if (!p) return false;
    uint8_t b0 = MobjGet<uint8_t>(p, PLAYER_ACTIVE_BYTE);
    uint8_t b1 = MobjGet<uint8_t>(p, PLAYER_FLAGS1);
    uint8_t b2 = MobjGet<uint8_t>(p, PLAYER_FLAGS2);
    int16_t lives = MobjGet<int16_t>(p, PLAYER_LIVES);
    uint8_t ejection = MobjGet<uint8_t>(p, PLAYER_EJECTION);
    bool gone = !(b0 & PLAYER_BIT_ACTIVE);
    // In kind 2 the lives count is ignored, so a single loss is final.
    bool noLives = lives <= 0 || FlightKind == 2;
    // Either 0x80 bit is enough, and so is a clear 0x10 bit in the first flags byte.
    bool down = (b2 & 0x80) || (b1 & 0x80) || !(b1 & 0x10);
    return gone && noLives && ejection == 0 && down;
}

static void PlayerDied(void)
{
    SimLog(LOG_STARTSTOP, "Player has died - ending mission.\n");
    if (NetFlowFlags.hosting) {
        // The game goes on for the others.
        ShowNotice(0x32);
        // GameFlowState is left alone, so FlowRunning goes on and queues this notice again on each
        // frame the host's player is dead.
        return;
    }
    if (FlowMode == 1) MissionStatsDeathAdd();
    PlayerStateByte &= (uint8_t)~1u;
    FlightBits &= (uint8_t)~FLIGHT_BIT_RUNNING;
    MOBJ *p = SimObjectSlot(0);
    MobjSet<uint8_t>(p, PLAYER_FLAGS1, (uint8_t)(MobjGet<uint8_t>(p, PLAYER_FLAGS1) & ~0x02));
    FlowSimMarks.crashReport = 1;
    MobjSet<int32_t>(p, PLAYER_VSPEED, 0);
    FlightActive = 0;
    SoundsStopLoops();
    FlowSecondsLeft = -1;
    GameFlowState = FlowAfterDeath;
}

// The comparison is strict: a deadline of 105 is over when the clock reads 105.
static bool Pending(int32_t until) { return SimClock.realSeconds < until; }
static int32_t Left(int32_t until) { return until - SimClock.realSeconds; }

// The branches form one chain, so the first that applies holds back those below it, even on a
// frame when it queues nothing.
static void RunningNotices(void)
{
    bool playback = NetFlowFlags.replayMode == 5;
    if (PanelFlowVariables.overlayPageUp) {
        ScreenStateReset();
        ScreenQueueAdd(9);
    } else if (Pending(LaunchNoticeUntil)) {
        // Set at second 100, the deadline is 105: the notice shows through 103, and at 104 one
        // second is left and nothing is queued.
        if (Left(LaunchNoticeUntil) > 1)
            ShowNotice((PlayerByte(PLAYER_SURFACE) & SURFACE_CATAPULT) ? 0x83 : 0x84);
    } else if (Pending(OffRecordNoticeUntil)) {
        if (Left(OffRecordNoticeUntil) > 1) ShowNotice(3);
        else ScreenRefreshCount = 3;
    } else if (Pending(RestartNoticeUntil)) {
        if (Left(RestartNoticeUntil) > 1) ShowNotice(4);
        else ScreenRefreshCount = 3;
    } else if (Pending(HostNoticeUntil)) {
        if (NetLinkState == 1) ShowNotice(0x1c);
        else if (NetLinkState == 11 && !playback) ShowNotice(0x29);
        else if (NetLinkState == 12) ShowNotice(0x2a);
        ScreenRefreshCount = 3;
    } else if (Pending(NoFlyUntil) && !InFlightMenuActive && !MenuFromFlight) {
        // A deadline 20 seconds off shows the notice while 20 to 17 seconds are left; after that
        // the branch stays silent but still blocks the notices below until the deadline passes.
        if (Left(NoFlyUntil) > 16) ShowNotice(0x79);
        else if (Left(NoFlyUntil) == 15) ScreenRefreshCount = 3;
    } else if (MissionOutcome != -4 && (PlayerByte(PLAYER_FLAGS5) & 0x20) &&
               MobjGet<int16_t>(SimObjectSlot(0), PLAYER_LIVES) <= 0) {
        // The flag test comes first in this branch's condition: PlayerByte gives 0 for an empty
        // slot, so the lives count is never read through a null object.
        ShowNotice(0x7a);
        ScreenRefreshCount = 3;
    } else if (Pending(NetRestartNoticeUntil) && !playback) {
        if (NetFlowFlags.restartState == 1) ShowNotice(0x2d);
        else if (NetFlowFlags.restartState == 2) ShowNotice(0x2e);
        ScreenRefreshCount = 3;
    } else if (Pending(NetAloneNoticeUntil) && !playback && NetLinkState == 11) {
        ShowNotice(0x2c);
        ScreenRefreshCount = 3;
    }
}

void RequestGameEndRemote(void)
{
    // Kind 2 differs from the -1 that FlowRunning tests, so that state does not take it for its
    // own end request.
    EndRequest = 2;
    EndRequestDelay = 5;
}

// The network game's end deadlines: the too-few-players end ends the game as a message line
// from the network does (once: the deadline becomes -1); at the Max Deaths restart deadline
// the restart notice shows its kind (1 or 2) for five seconds.
void FlowNetEndDeadlines(void)
{
    if (!NetFlowFlags.hosting && !NetFlowFlags.client) return;
    int32_t now = SimClock.realSeconds;
    // Zero and negative deadlines mean none is set.
    if (NetEndDeadlines.tooFewEnd > 0 && now >= NetEndDeadlines.tooFewEnd) {
        NetEndDeadlines.tooFewEnd = -1;
        RequestGameEndRemote();
    }
    if (NetEndDeadlines.restartKind && NetEndDeadlines.restartDeadline > 0 && now >= NetEndDeadlines.restartDeadline) {
        // Clearing the deadline makes the restart fire once; otherwise each later frame would push
        // the notice's end further on.
        NetEndDeadlines.restartDeadline = 0;
        NetFlowFlags.restartState = NetEndDeadlines.restartKind;
        NetRestartNoticeUntil = now + 5;
    }
}

void FlowRunning(void)
{
    FlowKeyConsumedClear();
    OutcomeChoicePending = 0;
    // An observer is never tested for death. Death comes before pause, end request and crash
    // landing, and only one of these is handled per frame.
    if (!NetFlowFlags.observer && PlayerIsDead()) {
        PlayerDied();
        // After a real death the deadlines and notices are skipped; a host's death leaves the
        // state unchanged and falls through to them.
        if (GameFlowState == FlowAfterDeath) return;
    } else if (SimPaused < 0) {
        FlowWaitFrames = 3;
        GameFlowState = FlowPauseWait;
    } else if (EndRequest == -1) {
        EndRequest = 0;
        ScreenQueue.done = -1;
        FlowSecondsLeft = -1;
        GameFlowState = FlowDebriefWait;
    } else if (MissionOutcome == -18 || MissionOutcome == -19) {
        PanelPageSave();
        EndRequest = 0;
        FlowWaitFrames = 4;
        GameFlowState = FlowCrashLandWait;
    }
    FlowNetEndDeadlines();
    RunningNotices();
}
