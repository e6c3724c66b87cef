// Mission selection and network game start: redoselect restarts the selection; select1c
// loads the mission and chooses a local flight, hosting (a 5-second listen first) or joining
// (the host search with its 60-second time-out, the data wait, the start wait and the
// silence rule); a network failure shows its link screen for 4 seconds; select1d takes the
// briefing road or the direct road.
#include "app/missionselect.h"

#include <cstdint>

#include "app/flightmenu.h"
#include "app/frame.h"
#include "app/gameflow.h"
#include "cockpit/panel.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/simglobals.h"
#include "gfx/drvvect.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "world/world.h"

uint8_t ReselectMarker;

static uint8_t s_hostFoundLogged;
static uint8_t s_lastJoinPercent;

void redoselect(void)
{
    DebugMsg(1, 0, "redoselect()\n");
    SceneryStreamingOn[0] = 0;
    SceneryStreamingOn[1] = 0;
    // A menu opened now returns to the selection.
    FlowMenuNextState = select1c;
    FlowMenuNextActive = 1;
    GameFlowState = select1c;
    if (!NetFlowFlags.client) NetGameReset();
    if (ReselectMarker) {
        CameraSelectors.viewSelector = -1;
        CameraSelectors.cameraSelector[1] = 0;
        CameraSelectors.sceneMode = 0;
        CameraSelectors.outsideView = 1;
        ReselectMarker = 0;
    }
}

void select1c(void)
{
    DebugMsg(1, 0, "select1c()\n");
    // A mission chosen in the preview starts after a second or on a key.
    if (FlowSecondsLeftLong >= 0 && FlowKey <= 0) return;
    ScreenQueue.positionRestore = 0;
    FlightStart();
    ScreenStateReset();
    FlowStartMode = 0;
    LookingForHost = 0;
    s_hostFoundLogged = 0;
    if ((!NetFlowFlags.hosting && !NetFlowFlags.client && NetFlowFlags.networkUp) ||
        NetFlowFlags.replayMode == 4) {
        if (NetLoadGameData() == 0) LookingForHost = 1;
    }
    if (FlightKind == 2 || MissionInit() != 0) {
        // A failed MissionInit has set the exit code: the run ends after this frame.
        FlightKind = 0;
        FlowMode = 0;
        GameFlowState = FlowMenuOpen;
        return;
    }
    if (NetFlowFlags.replayMode == 5) {
        DebugMsgInt(1, 0, "playback vehicle type = ", g_netGameData.vehicle);
        if (NetIsInvalidVehicleType(g_netGameData.vehicle)) DebugMsg(0, 0, "PLAYBACK VEHICLE ERROR\n");
        else DebugMsg(1, 0, "playback vehicle OK\n");
    }
    SimPaused = 0;
    AppResumeHook();
    FlightActive = 0;
    CameraSelectors.viewSelector = -1;
    PanelFlowVariables.redrawCount = 3;
    ScreenHold = 1;
    FlowWaitFrames = 4;
    if (LookingForHost) {
        DebugMsg(1, 0, "Looking For Host\n");
        GameFlowState = FlowHostSearch;
        NetLinkState = 2;
        FadeTarget = 0;  // fade in
        FlowSecondsLeft = 60;
    } else if (NetFlowFlags.gameDataPresent) {
        if (g_netGameData.nodeType != 0) {
            FlowSecondsLeftLong = 5;
            GameFlowState = FlowHostListen;
            DebugMsg(1, 0, "listening for active games\n");
        } else {
            GameFlowState = select1d;
        }
    } else {
        DebugMsg(1, 0, "no net game data\n");
        GameFlowState = select1d;
    }
}

void FlowHostListen(void)
{
    if (FlowSecondsLeftLong > 0) {
        NetReceiveAll();  // other games announce themselves meanwhile
        return;
    }
    NetHostStart();
    if (NetLinkState == 8) {
        FlowNetFail();
        return;
    }
    DebugMsg(1, 0, "starting server\n");
    GameFlowState = select1d;
}

void FlowHostSearch(void)
{
    // Once the host's reset is in, a join request sent again (its timer may fall due in the
    // same frame) would start the hand-shake over and refuse the image blocks on their way.
    if (NetFlowFlags.hostResetState != 1)
        NetJoinRetry();
    if (EndRequest) {
        NetLinkState = 3;
        SimExitCode = -1;
        FlowNetFail();
        EndRequest = 0;
        return;
    }
    if (FlowSecondsLeft < 0) {
        g_driverVect.ScreenFillBlack();
        NetLinkState = 4;
        DebugMsg(0, 0, "Timed out waiting for a host\n");
        FlowNetFail();
        EndRequest = 0;
        return;
    }
    if (NetLinkState == 18 || NetLinkState == 19) return;  // GameFrame shows the mismatch
    // The link screen counts the seconds down from here on.
    if (NetLinkState != 9) NetLinkState = 9;
    bool answered = NetFlowFlags.entryStatus || NetFlowFlags.hostResetState == 1;
    if (answered && !s_hostFoundLogged) {
        s_hostFoundLogged = 1;
        DebugMsg(1, 0, "Found a host\n");
    }
    if (NetFlowFlags.hostResetState == 1) {
        MissionReset();
        FlowJoinStart();
        NetFlowFlags.hostResetState = 2;
    }
}

void FlowJoinStart(void)
{
    MusicPause();
    FlowStartChoice = 12;
    FlightKind = 12;
    FlowMenuPump();
    FlowMenuMode();
    GameFlowState = FlowClientDataWait;
}

void FlowClientDataWait(void)
{
    NetAckTest();
    NetFlowFlags.hostSilenceSeconds = 0;
    s_lastJoinPercent = NetFlowFlags.joinPercent;
    FlowSecondsLeft = 20;
    GameFlowState = FlowClientStartWait;
    DebugMsg(1, 0, "Waiting for all data from host\n");
}

void FlowClientStartWait(void)
{
    int8_t link = NetLinkState;
    if (link == 5 || link == 6 || link == 7 || link == 8 || link == 18 || link == 19) {
        FlowNetFail();
        return;
    }
    // The roster can reach a new client before the create of its own aircraft (the host sends
    // each on its own timer); a client that went on then would come back to the selection
    // without being a client, join again, and lose the aircraft the create set up to the second
    // join's mission reset. So a player waits for its own create as well; an observer has none.
    bool ownAircraft = NetFlowFlags.client || NetFlowFlags.observer;
    if (NetFlowFlags.roster && ownAircraft && EndRequest == 0) {
        DebugMsg(1, 0, NetFlowFlags.observer ? "Observer ready to start\n" : "Client ready to start\n");
        MissionLoaded = 1;
        NetLinkState = 10;
        FadeTarget = FADE_FULL;  // fade out
        GameFlowState = FlowFadeWaitReselect;
        return;
    }
    if ((!NetFlowFlags.entryStatus && NetFlowFlags.hostSilenceSeconds > 120) || EndRequest) {
        NetGameReset();
        FlowReturnToMenus();
        GameFlowState = redoselect;
        return;
    }
    if (NetFlowFlags.joinPercent != s_lastJoinPercent) {
        s_lastJoinPercent = NetFlowFlags.joinPercent;
        FlowSecondsLeft = s_lastJoinPercent >= 100 ? 40 : 20;
    }
    if (FlowSecondsLeft < 0) {
        NetLinkState = 4;
        DebugMsg(0, 0, "Timed out waiting to be started\n");
        FlowNetFail();
        return;
    }
    ScreenQueue.show = 1;
    for (int i = SCREEN_QUEUE_IDS; i > 0; i--) ScreenQueue.ids[i] = ScreenQueue.ids[i - 1];
    ScreenQueue.ids[SCREEN_QUEUE_IDS] = 0;
    ScreenQueue.ids[0] = 0x21;  // "Entering you into the game"
    ScreenRefreshCount = 3;
}

void FlowFadeWaitReselect(void)
{
    // No flight frame runs while the client waits, so the fade is stepped here.
    FadeStep();
    if (FadeLevel == FadeTarget) GameFlowState = redoselect;
}

void FlowNetFail(void)
{
    ToneCue14();
    LookingForHost = 0;
    MissionLoaded = 0;
    g_driverVect.ScreenFillBlack();
    ScreenStateReset();
    FadeTarget = 0;
    GameFlowState = FlowNetFailWait;
    FlowSecondsLeft = 4;
}

void FlowNetFailWait(void)
{
    // GameFrame shows the failure's link screen meanwhile.
    if (FlowSecondsLeft < 0) GameFlowState = select1d;
}

void select1d(void)
{
    DebugMsg(1, 0, "select1d()\n");
    if (!LookingForHost && !MissionLoaded) {
        // No mission and no join: a network failure or a failed load ends the run.
        SimExitCode = -1;
        return;
    }
    if (CameraSelectors.viewSequence < 0) {
        GameFlowState = game0;
    } else {
        CameraSelectors.viewSelector = 1;
        CameraSelectors.cameraSelector[0] = (uint8_t)-1;
        CameraSelectors.cameraSelector[1] = 1;
        CameraSelectors.sceneMode = 0;
        ViewCameraUpdate();
        FlowSecondsLeft = 1;
        FlowWaitFrames = 3;
        GameFlowState = game1;
    }
    FlowMode = 1;
}
