// Application-layer hooks: the graphics layer's, the simulation's and the renderer's tables of
// calls up, which only this floor, knowing both sides, can fill.
#include "app/apphooks.h"

#include <cstring>

#include "app/disptables.h"
#include "app/flightstart.h"
#include "app/frame.h"
#include "app/joystick.h"
#include "app/missionend.h"
#include "app/rendstart.h"
#include "cockpit/hudopts.h"
#include "cockpit/optionpages.h"
#include "cockpit/overlays.h"
#include "gfx/gfxhooks.h"
#include "mission/mission.h"
#include "net/netchat.h"
#include "render/lighting.h"
#include "render/polypipe.h"
#include "render/renderhooks.h"
#include "render/sprites.h"
#include "render/worldrender.h"
#include "sim/simhooks.h"
#include "world/world.h"
#include "world/worldtexlists.h"

// Fills the tables of function pointers through which the layers below call up into the
// application and its neighbours. AppHooksInstall builds one table per receiving module and passes
// each to that module's installer. Most entries name existing functions directly; the small static
// functions here adapt the message line, the outcome choice and the joystick state to the
// signatures the tables expect. Control later comes back through these pointers, so a table has to
// be installed before its module makes a call through it.
static void MessageLineClear(void) { MessageLineBuffer = MessageLineRec{}; }
// A mission's line: its 80 characters (blank-padded) posted as the local line.
static void MessageLineShowLocal(const char *line)
{
    // The whole line is blanked first, so a text shorter than the previous one leaves no old
    // characters behind it.
    std::memset(MessageLineBuffer.text, ' ', MESSAGE_LINE_CHARS);
    // A null line counts as length 0 and posts a blank line; a longer text is cut at
    // MESSAGE_LINE_CHARS.
    const size_t n = line ? strnlen(line, MESSAGE_LINE_CHARS) : 0;
    if (n) std::memcpy(MessageLineBuffer.text, line, n);
    MessageLinePost();
}

static const char *MessageLineText(void) { return MessageLineBuffer.text; }

static int OutcomeChoiceUp(void) { return OutcomeChoicePending != 0; }

static int StickAccepted(void) { return JoyPresent.stick; }
static int ThrottleAccepted(void) { return JoyPresent.throttle; }
static int RudderAccepted(void) { return JoyPresent.rudder; }

void AppHooksInstall(void)
{
    // Entries are matched by position, so their order must follow the struct's members. The tables
    // are static, which keeps the pointers given to the installers valid after this function
    // returns.
    static const OptionInputHooks inputHooks = {
        JoyStickToControls, JoyCalibCentre,     JoyCalibMin,         JoyCalibMax,
        JoyCalibThrottleMax, JoyCalibThrottleMin, JoyCalibRudderCentre, JoyCalibRudderMin,
        JoyCalibRudderMax,  JoyCalibDefaults,   JoyFlagsSetStick,    JoyFlagsSetThrottle,
        JoyFlagsSetRudder,  StickAccepted,      ThrottleAccepted,    RudderAccepted,
        SelectCockpitKind,
    };
    OptionInputHooksInstall(&inputHooks);
    static const GfxHooks hooks = {
        RegionWindowRefreshRequest,
        CreateAllTextureObjLists,
        AmbientFromTimeOfDay,
        SpriteDrawScreen,
        ScreenSquareDraw,
        HudColourUpdate,
        SkyFogColorByTime,
        SceneGroundHeightBlendStep,
    };
    GfxHooksInstall(&hooks);
    // ViewWindowLetterbox also stands in the renderer's table below.
    static const SimHooks simHooks = {FirstFlightFrame, ViewWindowLetterbox, DetailTablesReset};
    SimHooksInstall(&simHooks);
    static const MissionHooks missionHooks = {MessageLineClear, MessageLineExpire, MessageLineShowLocal};
    MissionHooksInstall(&missionHooks);
    static const OverlayHooks overlayHooks = {MessageLineDrawStep, MessageLineText};
    OverlayHooksInstall(&overlayHooks);
    static const RenderHooks renderHooks = {
        RendererParamsApply,
        CockpitPanUpdate,
        CockpitPanelStep,
        PhaseAccumulatorStep,
        ViewWindowLetterbox,
        PlayerTagsPass,
        RadarScopePass,
    };
    RenderHooksInstall(&renderHooks);
    static const NetChatHooks chatHooks = {MessageLinePostRemote, OutcomeChoiceUp};
    NetChatHooksInstall(&chatHooks);
}
