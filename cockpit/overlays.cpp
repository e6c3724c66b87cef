// In-game overlays: the flight overlay texts over the 3D view, the menus' panels and the
// pause overlay's option actions. Positions are points of the 800 x 600 design scaled into
// g_overlayPositions; numbers in digit cells go through a glyph position list of their own.
#include "cockpit/overlays.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cockpit/editor.h"
#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/keycommand.h"
#include "cockpit/mapview.h"
#include "cockpit/menus.h"
#include "cockpit/optionpages.h"
#include "cockpit/panel.h"
#include "cockpit/readouts.h"
#include "cockpit/screens.h"
#include "cockpit/viewcmds.h"
#include "core/flowstate.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/bmfont.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/simdrawbytes.h"
#include "gfx/tfdfont.h"
#include "gfx/viewparams.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netscore.h"
#include "net/netslots.h"
#include "render/worldrender.h"
#include "sim/ainav.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/weapons.h"
#include "sound/tones.h"

OverlayStateRec g_overlayState;
OverlayTextsRec OverlayTexts;
PlayerStatsPageRec PlayerStatsPage;
static OverlayHooks s_hooks;

// The table is copied, so the caller need not keep its own. A null pointer puts back an empty
// table, with which MessageLineDraw draws nothing.
void OverlayHooksInstall(const OverlayHooks *hooks) { s_hooks = hooks ? *hooks : OverlayHooks{}; }

// The lock and unlock must stay paired: a return added between them would leave the frame buffer
// locked.
void TextScreenFrameDraw(void)
{
    g_driverVect.LfbLock();
    TextScreenOverlayDraw();
    g_driverVect.LfbUnlock();
}
void TextScreenOverlayDraw(void) {}
void MapOverlayDraw(void) { MapViewMarkersDraw(); }

// Walks the panel list up to its first null entry, so the menus must be packed from the front.
// Each entry passed also sets the highlight index, so after the loop it belongs to the last menu
// in the list.
void MenuOverlayDrawAll(void)
{
    for (MenuRecord *m : MenuPanels) {
        if (!m) break;
        if (m->panelX < 0) {
            ScreenEngine.highlightIndex = 0xFF;  // no panel: no highlight
            continue;
        }
        int x1 = m->panelX, x2 = m->panelX + m->panelWidth, y1 = m->panelY, y2 = m->panelY + m->panelHeight;
        // A fill of -1 marks a panel that is not solid. The highlight index below still takes the
        // menu's fill colour in that case.
        int fill = (m->flagsB & MENU_B_SOLID) ? m->fill : -1;
        if (m->flagsA & MENU_A_PLAIN_PANEL) ScreenBoxDrawW(x1, x2, y1, y2, fill, m->frame[0]);
        else ScreenBoxDrawB(x1, x2, y1, y2, fill, m->frame[0]);
        ScreenEngine.highlightIndex = m->fill;
    }
}
void ViewOverlayStub(void) {}
void OverlayMessageLine(void) {}
void OverlayMessageLineA(void) {}
void OverlayMessageLineB(void) {}
void OverlayScreenModeListDraw(void) {}
// The flag is set before the action runs, so the action already sees the overlay as on. The last
// key is cleared afterwards, which also drops one recorded during the action.
void PauseOverlayDraw(uint16_t code)
{
    g_overlayState.pauseOverlayOn = 1;
    MenuAction(code);
    g_menuActions.lastKey = 0;
}
void PauseOverlayOff(uint16_t code)
{
    g_overlayState.pauseOverlayOn = 0;
    MenuAction(code);
    g_menuActions.lastKey = 0;
}

// ---- Drawing helpers -----------------------------------------------------------------------

namespace {

struct Rgb {
    uint8_t r, g, b, index;  // the 565 colour of the hardware targets, the palette index of 8-bit ones
};
// kRed and kDarkRed share palette index 4, so an 8-bit target shows them alike; only their 565
// colours differ.
constexpr Rgb kWhite = {255, 255, 255, 0xFF}, kGrey = {200, 200, 200, 0xF7}, kAmber = {255, 210, 40, 0xD0},
              kRed = {255, 40, 40, 4}, kDarkRed = {180, 40, 40, 4}, kGreen = {40, 200, 40, 2},
              kBlack = {0, 0, 0, 0};

// Packs 5 bits of red, 6 of green and 5 of blue by dropping the low bits. kAmber (255, 210, 40)
// gives 0xF800 | 0x0680 | 0x0005 = 0xFE85.
uint32_t Pixel565(const Rgb &c) { return (uint32_t)(c.r & 0xF8) << 8 | (uint32_t)(c.g & 0xFC) << 3 | c.b >> 3; }
// Sets both forms of the colour, so the drawing code need not know which kind of target is active.
// The setting stays until the next call, and the line drawing below relies on that.
void Colour(const Rgb &c)
{
    G2dTextState.colour2d = Pixel565(c);
    G2dTextState.colourIndex = c.index;
}
const OverlayPoint &At(int id) { return g_overlayPositions[id]; }
int32_t Letterbox(void) { return g_displayModeParams.letterboxBand; }

// A text of `limit` characters (0: up to its end) at (x, y) in colour c. The dark copy of a
// shadowed text is drawn first, one pixel right and down, so that every driver shows it.
// The texture font hides a number's leading zeros unless asked to keep them (zeros).
void Text(int x, int y, const char *text, const Rgb &c, bool shadow, int limit = 0,
          const uint8_t *positions = G2dPositionList, bool zeros = false)
{
    // A limit is passed on as it is, without looking for the end of the text, so the buffer must
    // hold at least that many characters. Without a limit the length is capped at
    // BMFONT_MAX_CHARS.
    const int n = limit > 0 ? limit : (int)strnlen(text, BMFONT_MAX_CHARS);
    // The head-up display's element between the readouts leaves its own style behind.
    FontStyleOverlay();
    // The text state's own shadow is switched off because the dark copy is drawn here by hand.
    G2dTextState.shadow = 0;
    G2dTextState.backgroundIndex = 0xFF;
    if (shadow) {
        Colour(kBlack);
        TextKeepZeros = zeros ? 1 : 0;
        G2dTextDrawAt(text, n, x + 1, y + 1, positions);
    }
    Colour(c);
    // Set again before the second draw, so that the dark and the coloured copy treat leading zeros
    // alike whatever the first draw left in the flag.
    TextKeepZeros = zeros ? 1 : 0;
    G2dTextDrawAt(text, n, x, y, positions);
}
void TextAt(int anchor, const char *text, const Rgb &c, bool shadow, int limit = 0, bool zeros = false)
{
    Text(At(anchor).x, At(anchor).y, text, c, shadow, limit, G2dPositionList, zeros);
}
// Characters placed at the given cells (pixels of the design's four-pixel character cells).
void CellText(int anchor, const char *text, const uint8_t *cells, int n, const Rgb &c, bool shadow,
              bool zeros = false)
{
    uint8_t positions[2 * 8] = {};
    // The position list has room for eight pairs, so longer texts are cut to eight characters.
    if (n > 8) n = 8;
    for (int i = 0; i < n; i++) {
        // Each cell offset becomes a pair, the quotient and the remainder by 8: offset 14 is
        // stored as 1 and 6.
        positions[2 * i] = (uint8_t)(cells[i] / 8);
        positions[2 * i + 1] = (uint8_t)(cells[i] % 8);
    }
    Text(At(anchor).x, At(anchor).y, text, c, shadow, n, positions, zeros);
}
// The last `digits` decimal digits of v, leading zeros blanked unless zeros is set.
void Digits(char *out, int32_t v, int digits, bool zeros)
{
    // Widened to 64 bits before negating, since the lowest 32-bit value has no positive
    // counterpart. The sign is dropped, so a caller that can have negative values must deal with
    // them first. The buffer needs digits + 1 bytes.
    int64_t a = v < 0 ? -(int64_t)v : v;
    // Filled from the right, and digits that do not fit are cut: 12345 in four digits gives
    // "2345".
    for (int i = digits - 1; i >= 0; i--) {
        out[i] = (char)('0' + a % 10);
        a /= 10;
    }
    if (!zeros)
        for (int i = 0; i < digits - 1 && out[i] == '0'; i++) out[i] = ' ';
    out[digits] = 0;
}

const MOBJ *Viewed(void) { return g_viewCore.viewedObject; }
bool OutsideView(void) { return CameraSelectors.outsideView != 0; }
bool PodActive(void) { return TargetPodMode != 0; }
bool NetworkGame(void) { return NetFlowFlags.hosting || NetFlowFlags.client; }
// The readouts' common gate: the HUD on and the flight readouts enabled.
bool ReadoutsOn(void) { return HudLevelGet() != 0 && OverlayTexts.flightReadouts; }
bool ReadoutCategory(const MOBJ *obj)
{
    // A null object gets category -1, which matches none of the four, so callers need no null
    // check of their own.
    const int c = obj ? ObjectCategoryOf(obj) : -1;
    return c == OBJCAT_AIRCRAFT || c == OBJCAT_HELICOPTER || c == OBJCAT_SHIP || c == OBJCAT_GROUND;
}

}  // namespace

// ---- Outside-view readouts -----------------------------------------------------------------

void ThrustReadoutDraw(void)
{
    const MOBJ *obj = Viewed();
    // Only the player's own aircraft has this readout; other viewed objects leave it undrawn.
    if (!ReadoutsOn() || !obj || !ObjectIsPlayer(obj) || ObjectCategoryOf(obj) != OBJCAT_AIRCRAFT) return;
    const int32_t p = ThrustPercent(obj);
    // Above 102 percent the afterburner text and its stage digit replace the number. Values of 101
    // and 102 still count as dry thrust and are capped to 100 below.
    if (p > 102) {
        TextAt(TA_OV_THRUST_VALUE, " AB ", kRed, false);
        char stage[2] = {(char)('0' + AfterburnerStage(p) % 10), 0};
        TextAt(TA_OV_THRUST_STAGE, stage, kWhite, false);
        return;
    }
    // The sign comes from the throttle position, not from the percentage: 85 percent with a
    // negative position shows as "  -85". The fixed width of five matches the limit given to
    // TextAt.
    const int32_t shown = (p > 100 ? 100 : p) * (obj->throttlePosition < 0 ? -1 : 1);
    char text[8];
    std::snprintf(text, sizeof text, "%5d", (int)shown);
    TextAt(TA_OV_THRUST_VALUE, text, kWhite, false, 5);
    TextAt(TA_OV_THRUST_PERCENT, "%", kWhite, false);
}

void OutsideSpeedDraw(void)
{
    const MOBJ *obj = Viewed();
    if (!ReadoutsOn() || !ReadoutCategory(obj)) return;
    // The step after the first digit is six pixels instead of four, which sets the thousands apart
    // from the hundreds.
    static const uint8_t kCells[4] = {0, 6, 10, 14};
    char text[8];
    Digits(text, ViewedReadouts.airspeed, 4, false);
    CellText(TA_OV_SPEED_VALUE, text, kCells, 4, kWhite, false);
    TextAt(TA_OV_SPEED_LABEL, "KTS", kWhite, false);
}

void OutsideHeadingDraw(void)
{
    if (!ReadoutsOn()) return;
    int32_t heading;
    if (EditorSlewMode) {
        // In slew mode the heading is that of the outside view, so no viewed object is needed.
        heading = g_viewParams.outsideViewAngles[1];
    } else {
        const MOBJ *obj = Viewed();
        if (!ReadoutCategory(obj)) return;
        // The cast folds a negative heading into 0..65535 before the conversion to degrees.
        heading = (uint16_t)obj->heading;
    }
    char text[8];
    // Leading zeros are asked for twice, here and in TextAt, because the texture font would
    // otherwise hide them: 7 degrees must show as "007".
    Digits(text, HeadingDegrees(heading), 3, true);
    TextAt(TA_OV_HEADING_LABEL, "HDG", kWhite, false);
    TextAt(TA_OV_HEADING_VALUE, text, kWhite, false, 3, true);
}

void OutsideAltitudeDraw(void)
{
    if (!ReadoutsOn()) return;
    int32_t feet;
    if (EditorSlewMode) {
        const int32_t units = EditSlewCameraPosition.altitude;
        feet = units < 0 ? 0 : UnitsToFeet(units);
    } else {
        if (!Viewed()) return;
        feet = ViewedReadouts.altitudeFeet;
    }
    // The wider step after the third digit splits the thousands from the rest: 12500 feet is drawn
    // as " 12", a gap, then "500".
    static const uint8_t kCells[6] = {0, 4, 8, 14, 18, 22};
    char text[8];
    // Limited to 0 first because Digits drops the sign: -50 feet would otherwise read as 50.
    Digits(text, feet < 0 ? 0 : feet, 6, false);
    CellText(TA_OV_ALTITUDE_VALUE, text, kCells, 6, kWhite, false);
    TextAt(TA_OV_ALTITUDE_LABEL, "FT", kWhite, false);
    // The option only picks the label here; the value drawn above is not converted to match it.
    TextAt(TA_OV_ALTIMETER_LABEL, g_hudOptions.altimeter ? "AGL" : "MSL", kWhite, false);
}

// ---- Status line ---------------------------------------------------------------------------

void StatusLineBlankForce(void) { OverlayTexts.statusBlankCount = 3; }

// Draws from a private copy of the message record, which is refreshed only when the shown id
// changes. While the blank count runs, record 0 is drawn in place of the message, one count per
// call.
void StatusLineDraw(void)
{
    OverlayTextsRec &o = OverlayTexts;
    if (o.statusBlankCount > 0) {
        o.statusBlankCount--;
        o.statusRecord = StatusMessageTable[0];
        o.statusShown = 1;
        o.statusCopiedId = 0;  // the message shown before comes back after the blanks
    } else if (StatusLine.shownId != o.statusCopiedId) {
        o.statusCopiedId = StatusLine.shownId;
        // An id whose low byte lies past the table shows nothing.
        const StatusMessageRecord *r = StatusRecordOf(o.statusCopiedId);
        // An id with a low byte of 0 also hides the line, even where a record exists for it.
        o.statusShown = r && (o.statusCopiedId & 0xFF) != 0;
        if (r) o.statusRecord = *r;
    }
    if (!o.statusShown) return;
    char text[STATUS_TEXT_CHARS + 1];
    for (int i = 0; i < STATUS_TEXT_CHARS; i++) {
        // The text starts at byte 1, after the colour byte. Underscores and zero bytes become
        // blanks, so the line keeps its full width of STATUS_TEXT_CHARS.
        const char ch = (char)o.statusRecord[1 + i];
        text[i] = ch == '_' || ch == 0 ? ' ' : ch;
    }
    text[STATUS_TEXT_CHARS] = 0;
    // The high four bits of the first byte choose the colour: 0x47 gives 4 and so dark red. Values
    // other than 0, 4 and 8 give green.
    const uint8_t high = o.statusRecord[0] >> 4;
    const Rgb &c = high == 0 ? kAmber : high == 4 ? kDarkRed : high == 8 ? kRed : kGreen;
    TextAt(TA_OV_STATUS_LINE, text, c, false, STATUS_TEXT_CHARS);
}

void TextPanelReadoutsDraw(void)
{
    if (OutsideView()) {
        // With the pod active in an outside view this return skips the status line as well as the
        // readouts.
        if (PodActive()) return;
        ThrustReadoutDraw();
        OutsideSpeedDraw();
        OutsideAltitudeDraw();
        OutsideHeadingDraw();
        HudElementFromCockpit();
    }
    StatusLineDraw();
}

// ---- View name and autopilot ---------------------------------------------------------------

void OverlayViewNameDraw(void)
{
    if (PodActive()) return;
    static const char *const kObservers[12] = {
        "CONTROL TOWER", "CAT OFCR-FORE", " SHOOTER-FORE", " CAT OFCR-AFT", " SHOOTER-AFT ", " LSO PLATFORM",
        "  CAMERA 1   ", "  CAMERA 2   ", "  CAMERA 3   ", "  CAMERA 4   ", "  CAMERA 5   ", "  CAMERA 6   ",
    };
    // The names are shadowed only where no letterbox band is shown; the observer names are drawn
    // without a shadow in either case.
    const bool shadow = Letterbox() == 0;
    const int8_t observer = CameraSelectors.outsideView;
    const MOBJ *obj = Viewed();
    const char *name = nullptr;
    // The order of the tests is the priority: a fly-by hides every other name, and an observer
    // position is looked at only when no camera mode or view request applies. Each name is padded
    // to 13 characters to match the limit.
    if (g_viewState.flyBy) name = "    FLY-BY   ";
    else if (!g_viewState.trackingCamera) name = "    REMOTE   ";
    else if (g_viewState.steadyCam) name = "  STEADYCAM  ";
    else if (PodState.viewRequest == 1) name = "  TAC VIEW   ";
    else if (PodState.viewRequest == 2) name = " VIEW WINGMAN";
    else if (observer >= 1 && observer <= 12) {
        TextAt(TA_OV_VIEW_NAME, kObservers[observer - 1], kWhite, false, 13);
        return;
    } else if (obj && ObjectCategoryOf(obj) == OBJCAT_MISSILE && obj == PlayerLastWeapon) {
        name = " WEAPON VIEW ";
    }
    if (name) {
        TextAt(TA_OV_VIEW_NAME, name, kWhite, shadow, 13);
    } else if (!shadow) {
        // With a letterbox band and no name to show, 13 blanks are drawn instead; without a band
        // nothing is drawn.
        TextAt(TA_OV_VIEW_NAME_CLEAR, "             ", kWhite, false, 13);
    }
}

void PanelDrawAutopilot(void)
{
    const MOBJ *player = SimObjectSlot(0);
    if (player && (player->Flags2 & FLAGS2_AUTOPILOT)) TextAt(TA_OV_AUTOPILOT, "AUTOPILOT  ", kWhite, false, 11);
}

// ---- Status words --------------------------------------------------------------------------

void OverlayStatusWordsDraw(void)
{
    if (InFlightMenuActive) return;
    const uint8_t replay = NetFlowFlags.replayMode;
    if (replay == 5) {
        TextAt(TA_OV_REPLAY_LABEL, " PLAYBACK", kAmber, false);
    } else if (replay == 6) {
        TextAt(TA_OV_REPLAY_LABEL, " END OF RUN   ", kAmber, false, 14);
        char d[8];
        G2dTenthsToDigits(SimClock.tenthCount, d);
        // Places seven digits as two, two, two and one, with gaps for the marks drawn next: digits
        // "0123456" come out as 01:23:45.6. Leading zeros are kept.
        static const uint8_t kCells[7] = {0, 4, 12, 16, 24, 28, 34};
        CellText(TA_OV_REPLAY_CLOCK, d, kCells, 7, kAmber, false, true);
        // The marks need a call of their own, since seven digits and three marks exceed the eight
        // characters CellText can place.
        static const uint8_t kMarkCells[3] = {8, 20, 31};
        const char marks[4] = {':', ':', '.', 0};
        CellText(TA_OV_REPLAY_CLOCK, marks, kMarkCells, 3, kAmber, false);
    }
    if (SimPaused > 0) TextAt(TA_OV_PAUSED, " PAUSED ", kAmber, true);
    const int level = TimeAccelerationLevel;
    if (level >= 1) {
        char text[24];
        std::snprintf(text, sizeof text, "%s", "TIME COMPRESSION  :1");
        // Index 17 is the blank just before the colon. The factor shown is one more than the
        // level, so level 1 reads "2:1".
        text[17] = (char)('0' + (level + 1) % 10);
        if (Letterbox()) TextAt(TA_OV_TIME_COMPRESSION, text, kAmber, false, 20);
        else TextAt(TA_OV_TIME_COMPRESSION, text, kGrey, true, 20);
    }
}

// ---- Scoreboard ----------------------------------------------------------------------------

namespace {

MOBJ *LauncherOf(const MOBJ *obj)
{
    // An owner reference can name a record instead of an object slot; such an object has no
    // launcher here. An object that owns itself also gives null, which ends the climb in
    // ScoreEntity.
    if (!obj || OwnerIsRecord(obj->ownerRef)) return nullptr;
    MOBJ *owner = SimObjectSlot(OwnerIndex(obj->ownerRef));
    return owner == obj ? nullptr : owner;
}

// The object's entity: its own, or the player's whose client slot flies it.
int32_t EntityOf(const MOBJ *obj)
{
    const int32_t id = NetGetEntityId(obj);
    if (id >= 0) return id;
    const int slot = NetSlotFindByObject(obj);
    return slot < 0 ? -1 : NetClientSlots[slot].entityId;
}
// The network entity of the object, else of its launcher and of that one's launcher.
int32_t ScoreEntity(const MOBJ *obj)
{
    // Three levels cover the object, its launcher and that one's launcher. The bound also ends the
    // search if owner references form a loop.
    for (int level = 0; level < 3 && obj; level++) {
        const int32_t id = EntityOf(obj);
        if (id >= 0) return id;
        obj = LauncherOf(obj);
    }
    return -1;
}

void CountdownTone(int32_t t, int32_t limit, int32_t *last)
{
    // Runs on every draw, so the last value is remembered to sound once per change. With a limit
    // of 5, the values 6, 5, 5, 4 sound at the first 5 and at 4.
    if (t <= limit && t != *last) ToneCue10();
    *last = t;
}

void TwoDigits(int anchor, int32_t v, const Rgb &c, bool shadow)
{
    char text[4];
    Digits(text, v, 2, false);
    TextAt(anchor, text, c, shadow, 2);
}

}  // namespace

void OverlayScoreboardDraw(void)
{
    const MOBJ *obj = Viewed();
    if (!NetworkGame() || !OverlayTexts.scoreboardOn || !obj || ObjectSlotOf(obj) < 0) return;
    const int32_t entity = ScoreEntity(obj);
    struct {
        int lives, kills, crashes, shotDown, fourth;
    } st{};
    // A negative entity is never looked up, and a non-zero result from the lookup leaves the
    // scoreboard undrawn.
    if (entity < 0 || NetGetClientStats(entity, &st.lives, &st.kills, &st.crashes, &st.shotDown, &st.fourth) != 0)
        return;
    const bool shadow = Letterbox() == 0;
    // A negative maximum means that lives are not counted: the lives line is left out, and a count
    // of 0 does not end the player's game.
    const bool countLives = g_netGameData.maxDeaths >= 0;
    OverlayTextsRec &o = OverlayTexts;
    if (countLives && st.lives <= 0) {
        // Raised only on the hosting machine for its own player. A player without lives gets no
        // arming or respawn countdown.
        if (ObjectIsPlayer(obj) && NetFlowFlags.hosting) DeadPlayerRequest = 1;
    } else {
        const int32_t now = SimClock.simSeconds;
        const bool gone = (obj->Flags1 & (FLAGS1_EXPLODING | FLAGS1_DESTROYED)) || (obj->Flags9 & FLAGS9_RETIRED);
        // -1 means that there is nothing to count down. A pending resupply deadline takes
        // precedence over the object's remaining lifetime.
        int32_t t = -1;
        if (AiResupplyDeadline > now) t = AiResupplyDeadline - now;
        else if (obj->lifetime >= 0 && gone) t = obj->lifetime;
        if (t >= 0) {
            CountdownTone(t, 5, &o.lastCountdown);
            char text[16];
            // The layout depends on whether the object is gone, not on where the time came from:
            // 125 seconds shows as "2:05" with the "Arm" label, or as " 125" without one.
            if (!gone) {
                std::snprintf(text, sizeof text, "%d:%02d", (int)(t / 60 % 100), (int)(t % 60));
                TextAt(TA_OV_ARM_TIME, text, kGrey, shadow, 0, true);
                TextAt(TA_OV_ARM_LABEL, "Arm", kGrey, shadow);
            } else {
                Digits(text, t, 4, false);
                TextAt(TA_OV_RESPAWN_TIME, text, kGrey, shadow, 4);
            }
        }
    }
    if (countLives) {
        TextAt(TA_OV_LIVES_LABEL, "Lives:", kGrey, shadow);
        TwoDigits(TA_OV_LIVES_VALUE, st.lives, kGrey, shadow);
    }
    TextAt(TA_OV_KILLS_LABEL, "Kills:", kGrey, shadow);
    TwoDigits(TA_OV_KILLS_VALUE, st.kills, kGrey, shadow);
    TextAt(TA_OV_SHOT_DOWN_LABEL, "Shot Dn:", kGrey, shadow);
    TwoDigits(TA_OV_SHOT_DOWN_VALUE, st.shotDown, kGrey, shadow);
    TextAt(TA_OV_CRASHES_LABEL, "Crashes:", kGrey, shadow);
    TwoDigits(TA_OV_CRASHES_VALUE, st.crashes, kGrey, shadow);
    const uint8_t end = g_netGameData.endCondition;
    // Of the end conditions, only 1 and 3 show the time left.
    if (end == 1 || end == 3) {
        // The subtraction is done in 64 bits so that it cannot overflow. The result is held to
        // 0..359999, which is 99:59:59 at most; 3725 seconds reads "1:02:05".
        const int64_t left64 = (int64_t)NetTimeLimitEnd - SimClock.realSeconds;
        const int32_t left = left64 < 0 ? 0 : left64 > 359999 ? 359999 : (int32_t)left64;
        // This countdown keeps its own last value, so it and the arming or respawn countdown do
        // not retrigger each other's tone.
        CountdownTone(left, 10, &o.lastTimeLeft);
        char text[16];
        std::snprintf(text, sizeof text, "%d:%02d:%02d", (int)(left / 3600), (int)(left / 60 % 60), (int)(left % 60));
        TextAt(TA_OV_TIME_LEFT, text, kGrey, false, 0, true);
    }
}

// ---- Player-versus-player hit statistics ---------------------------------------------------

void PlayerStatsSlotStep(int step)
{
    int s = ((int)PlayerStatsPage.slot + step) % NET_CLIENT_SLOTS;
    // The remainder of a negative number is negative in C++, so stepping back from slot 0 needs
    // this to land on the last slot.
    if (s < 0) s += NET_CLIENT_SLOTS;
    PlayerStatsPage.slot = (uint8_t)s;
    // Makes the next draw build the row list again for the new slot.
    PlayerStatsPage.bound = 0;
}

namespace {

enum : int {
    STATS_ROWS = 6, STATS_COLUMN_X = 155, STATS_COLUMN_STEP = 24, STATS_TITLE_Y = 34, STATS_LABEL_X = 5,
    STATS_FRAME_TOP = 53, STATS_FRAME_BOTTOM = 69, STATS_FRAME_WIDTH = 15, STATS_DOT_Y = 72,
};
// Row list: the column numbers, a row for the team dots, the six counters; each row a label
// and one entry per slot, then the end mark.
constexpr int kStatsListRows = STATS_ROWS + 2;
// The extra entry holds the end mark. Anything whose address goes into this list must outlive
// StatsBind, which is why the column numbers and the zero are static too.
intptr_t s_statsRows[kStatsListRows * (1 + NET_CLIENT_SLOTS) + 1];
int16_t s_columnNumbers[NET_CLIENT_SLOTS];  // the 16-bit values of the panel, as the counters
int16_t s_zero;

const char *const kStatsLabels[STATS_ROWS] = {
    "  Hits ON       IR AAM:", "   others       RH AAM:", "   with . . .     Cannon:",
    "  Hits BY       IR AAM:", "   others       RH AAM:", "   with . . .     Cannon:",
};

bool SlotUsed(int j) { return (NetClientSlots[j].flags & CLIENT_SLOT_IN_USE) != 0; }

// Stores the addresses of the counters, not their values, so the page follows the counts without
// binding again. Which slots are in use is settled here, so a change of that shows only after
// page.bound is cleared.
void StatsBind(int selected)
{
    intptr_t *e = s_statsRows;
    const ClientSlot &sel = NetClientSlots[selected];
    for (int row = 0; row < kStatsListRows; row++) {
        *e++ = row >= 2 ? reinterpret_cast<intptr_t>(kStatsLabels[row - 2]) : 0;
        for (int j = 0; j < NET_CLIENT_SLOTS; j++) {
            if (row == 1 || !SlotUsed(j)) {
                *e++ = 0;
            } else if (row == 0) {
                // Row 0 shows slot numbers counted from 1. Rows 2 to 7 map to counters 0 to 5, and
                // the selected slot's entry against itself points to the fixed zero.
                s_columnNumbers[j] = (int16_t)(j + 1);
                *e++ = reinterpret_cast<intptr_t>(&s_columnNumbers[j]);
            } else if (j == selected) {
                *e++ = reinterpret_cast<intptr_t>(&s_zero);
            } else {
                *e++ = reinterpret_cast<intptr_t>(&sel.pairs[j][row - 2]);
            }
        }
    }
    *e = WATCH_END;
}

// A one-pixel rectangle outline in screen pixels, in the current 2D colour.
void Line(int x0, int y0, int x1, int y1)
{
    // A driver without a line function draws no frame and no team dots, while the texts still
    // appear.
    if (g_driverVect.G2dLineDraw) g_driverVect.G2dLineDraw(x0, y0, x1, y1);
}
void Frame(int x0, int y0, int x1, int y1)
{
    // The device leaves out a line's last pixel: each side runs one pixel on.
    Line(x0, y0, x1 + 1, y0);
    Line(x1, y0, x1, y1 + 1);
    Line(x1, y1, x0 - 1, y1);
    Line(x0, y1, x0, y0 - 1);
}

int ScaleX(int v) { return G2dScreenXScale(v); }
int ScaleY(int v) { return G2dScreenYScale(v); }

}  // namespace

void OverlayPlayerStatsDraw(void)
{
    PlayerStatsPageRec &page = PlayerStatsPage;
    if (!page.on) return;
    // The remainder keeps the slot within the table whatever the page record holds.
    const int selected = page.slot % NET_CLIENT_SLOTS;
    const ClientSlot &sel = NetClientSlots[selected];
    char heading[64];
    char name[sizeof sel.name + 1];
    std::snprintf(name, sizeof name, "%s", SlotUsed(selected) ? sel.name : "vacancy");
    // The name is padded to 31 characters, so a short name also covers the rest of a longer one.
    std::snprintf(heading, sizeof heading, " Plyr%d: %-31s", selected + 1, name);
    TextAt(TA_OV_STATS_HEADING, heading, kAmber, true);
    if (!page.bound) {
        StatsBind(selected);
        page.bound = 1;
    }
    static const int32_t y = STATS_TITLE_Y, labelX = STATS_LABEL_X, valueX = STATS_COLUMN_X;
    const WatchPanelDef panel = {"    PLAYER vs. PLAYER HIT STATISTICS ...", 25, 3, &y, &labelX, &valueX,
                                 NET_CLIENT_SLOTS, 2, 0, nullptr, nullptr, kStatsListRows, s_statsRows};
    Colour(kAmber);
    G2dWatchPanelDraw(&panel);
    // The frame round the selected column's number, shadowed; two-digit numbers start further left.
    const int left = STATS_COLUMN_X + STATS_COLUMN_STEP * selected - (selected >= 9 ? 3 : 0);
    // Both edges are scaled from design units separately. Slot 2 gives 155 + 48 = 203 to 218; slot
    // 9 gives 155 + 216 - 3 = 368 to 383.
    const int x0 = ScaleX(left), x1 = ScaleX(left + STATS_FRAME_WIDTH);
    const int y0 = ScaleY(STATS_FRAME_TOP), y1 = ScaleY(STATS_FRAME_BOTTOM);
    // The dark frame goes first, one pixel right and down, so that the amber one lies over it.
    Colour(kBlack);
    Frame(x0 + 1, y0 + 1, x1 + 1, y1 + 1);
    Colour(kAmber);
    Frame(x0, y0, x1, y1);
    if (ChatMode == 0) NetPlayerListBoxDraw();
    if (g_netGameData.teamMode == 1) {
        for (int j = 0; j < NET_CLIENT_SLOTS; j++) {
            if (!SlotUsed(j)) continue;
            uint8_t rgb[3];
            NetTeamColour(j, rgb);
            // The team colour reaches only 565 targets; the palette index is the same for every
            // team.
            Colour(Rgb{rgb[0], rgb[1], rgb[2], kWhite.index});
            const int x = ScaleX(STATS_COLUMN_X + STATS_COLUMN_STEP * j + 4), yy = ScaleY(STATS_DOT_Y);
            // As a line's last pixel is left out, the two lines make a dot two pixels wide and two
            // high, at any screen size.
            Line(x, yy, x + 2, yy);
            Line(x, yy + 1, x + 2, yy + 1);
        }
    }
}

// ---- Message line --------------------------------------------------------------------------

// The core's message line: 80 characters, blank-padded.
constexpr int kMessageChars = 80;

void MessageLineDraw(void)
{
    // Both hooks are needed; with either one missing the message line stays off.
    if (!s_hooks.MessageLineDrawStep || !s_hooks.MessageLineText) return;
    // The step runs before the text is fetched, and a zero result ends the draw.
    if (!s_hooks.MessageLineDrawStep()) return;
    const char *line = s_hooks.MessageLineText();
    if (!line) return;
    char text[kMessageChars + 1];
    std::memset(text, ' ', kMessageChars);
    // Longer lines are cut to 80 characters; shorter ones keep the blanks already filled in behind
    // them.
    const size_t n = strnlen(line, kMessageChars);
    std::memcpy(text, line, n);
    text[kMessageChars] = 0;
    // The font must be chosen before its record is read, because its row count sets the height of
    // the band filled below.
    G2dFontSelectByMode();
    const BitmapFont font = BitmapFontGet(G2dTextState.font);
    const int32_t savedTop = G2dTextState.textRowTop;
    // The row offset is zeroed to put the line at the very top, then restored so that later texts
    // keep their place.
    G2dTextState.textRowTop = 0;
    // Filled before the text is drawn, and deeper than the font's rows to take in the dark copy
    // one pixel lower.
    PanelFillRect(0, ScreenMetrics.width - 1, 0, font.rows + 1, 0);
    Text(0, 0, text, kAmber, true, kMessageChars);
    G2dTextState.textRowTop = savedTop;
}

// Draws the message line and no name tags.
void OverlayPlayerNameTags(void) { MessageLineDraw(); }

// Puts both records back to their initial values, which drops the copied status message, the
// countdown memory and the statistics page's slot. The installed hooks are kept.
void OverlayTextsFlightStart(void)
{
    OverlayTexts = OverlayTextsRec{};
    PlayerStatsPage = PlayerStatsPageRec{};
}
