// Cockpit panel: the cockpit step of each flight frame (draw gate, refresh request, the
// navigation-point step and the display pass into the display textures), the information-page
// table, the position of a navigation point and the two rectangle fills. Owns the panel state,
// the navigation-point selection and TargetObject. The view-mode steps are not built yet: the
// pan scales are one. The display walk is cockpit/mfd.cpp's, the page handlers
// cockpit/mfdpages.cpp's.
#include "cockpit/panel.h"

#include "cockpit/overlays.h"

#include "cockpit/keycommand.h"
#include "cockpit/mfd.h"
#include "cockpit/overlays.h"
#include "cockpit/readouts.h"
#include "cockpit/viewcmds.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvvect.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/palette.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "world/terrain.h"

PanelStateRec g_panelState = {1, 1, 0, 0, 0, 0, 0, 0, 0};
ViewConeFlagsRec g_viewConeFlags;
PanelFlowVariablesRec PanelFlowVariables;
uint8_t PanelRefreshCount;
uint8_t GunFireIndication;
uint8_t PanelPageStepOn = 1;
uint8_t MfdDrawActive;
MOBJ *TargetObject;
NavPointResultRec NavPointResult;

int16_t NavSelected, NavSelectedPod, NavLastStepped, NavFirstLine;
int8_t NavStepRequest, NavTargetStep, NavRedraw;
uint8_t NavForceNormal;
// The selected point kept for the head-up display, and the pod's.
static NavPointRecord s_navSelectedRecord, s_navPodRecord;
// The type-specific cockpit option the keys toggle for vehicle type 0x200.
uint8_t PanelType200Option;

void PanelArtStep(void) { PanelStateReset(); }
void PanelRectStep(void) {}
void PanelRefreshStep(void) {}
void ViewModeStep(void) {}
void CockpitObjectDraw(void) {}
void PanelPageSave(void) {}
void PanelKeysClear(void) {}

const PanelPageFn PanelPageTable[PANEL_PAGES] = {
    PageFlightInfo, PageClsIls, PageEmpty,     PageEmpty, PageEmpty,  PageThrustFuelGear,
    PageEmpty,      PageGauges, PageRadarAuto, PageEmpty, PageNavInfo, PageEmpty,
    PageGauges,     PageAirTarget, PageEmpty,  PageEmpty, PageEmpty,  PageEmpty,
};

// ---- The cockpit step ------------------------------------------------------------------------

bool CockpitDrawGate(void)
{
    CockpitDrawnFlag = 1;
    return true;
}

void PanelRefreshRequest(void)
{
    if (PanelRefreshCount == 0) return;
    PanelRefreshCount = 0;
    PanelMarkAll = 1;
    MfdPagesMarkAll();
}

void PanelStateReset(void) { PanelType200Option = 0; }

void PanelDrawInstruments(void)
{
    if (!CockpitDrawGate()) return;
    const int category = ViewedObjectCategory();
    const bool refresh = PanelRefreshCount > 0;
    if (refresh && category != 5 && category != 10) PanelRefreshRequest();
    // The cockpit view is shown while the outside-view selector is 0.
    const bool cockpitView = CameraSelectors.outsideView == 0;
    PanelPageStepOn = (category == 2 || category == 3) && (TargetPodMode != 0 || cockpitView || refresh);
    if (PanelPageStepOn) NavPointSelectStep();
}

void PanelDrawPage(void)
{
    if (!PanelPageStepOn) return;
    // The pages draw into the display textures through the software 2D target; the screen's
    // text path comes back after them.
    const uint8_t viaDriver = G2dTextState.Draw2dViaDriver;
    G2dTextState.Draw2dViaDriver = 0;
    TargetObject = nullptr;
    const MOBJ *v = g_viewCore.viewedObject;
    if (v && v->target != 0xFFFF && (v->target & 0x8000)) TargetObject = SimObjectSlot(v->target & 0x7FFF);
    G2dTextState.shadow = 0;
    MfdDisplaysDraw();
    G2dTextState.Draw2dViaDriver = viaDriver;
}

// ---- Navigation points -----------------------------------------------------------------------

static bool NavRead(int index, NavPointRecord *out)
{
    return index >= 0 && MissionNavPointRead(MissionImage(), index, out) == MISSION_ENTRY && out->number != -1;
}

// The number of points in the list (0: no list).
static int NavCount(void)
{
    NavPointRecord n;
    int count = 0;
    while (count < 0x7FFF && NavRead(count, &n)) count++;
    return count;
}

// The mission-object record a point refers to, or null (fixed, scenery, or outside the records).
static MissionObjectRecord *NavRecordOf(const NavPointRecord &n)
{
    if ((int16_t)n.reference < 0 || (n.reference & NAV_REF_SCENERY)) return nullptr;
    return MissionRecord(n.reference);
}

// A point a target step stops on: kind 1 or 3, with no mission object or one that exists.
static bool NavLiveTarget(const NavPointRecord &n)
{
    if (n.kind != 1 && n.kind != 3) return false;
    if ((int16_t)n.reference <= 0) return true;
    if (n.reference & NAV_REF_SCENERY) return false;
    const MissionObjectRecord *rec = MissionRecord(n.reference);
    if (!rec) return false;
    return rec->objectRef == MREC_OBJECT_PLACED || SimObjectSlot(MissionRefSlot(rec->objectRef)) != nullptr;
}

static bool PodModeActive(void) { return TargetPodMode != 0 && !NavForceNormal; }

void NavPointSelectReset(void)
{
    NavSelected = NavSelectedPod = NavLastStepped = NavFirstLine = 0;
    NavStepRequest = NavTargetStep = 0;
    NavForceNormal = 0;
    s_navSelectedRecord = NavPointRecord{};
    s_navPodRecord = NavPointRecord{};
}

void NavPointSelectStep(void)
{
    const bool pod = PodModeActive();
    int step = NavStepRequest ? NavStepRequest : NavTargetStep;
    const bool targetStep = NavStepRequest == 0 && NavTargetStep != 0;
    bool explicitStep = NavStepRequest != 0;
    if (step == 0) goto done;
    {
        bool useTargetStep = targetStep;
        if (pod && TargetPodMode != 4 && TargetPodMode != 5 && TargetPodMode != 7) {
            // The other pod modes take no step (both requests count as cleared): they keep
            // the current point and re-aim the pod at it.
            step = 0;
            useTargetStep = false;
            explicitStep = false;
        }
        const int count = NavCount();
        if (count == 0) goto done;
        const int current = pod ? NavSelectedPod : NavSelected;
        int index = current + step;
        if (!useTargetStep) {
            NavPointRecord n;
            if (index < 0) {
                index = 0;
            } else if (index >= count) {
                index = current;
            } else if (!pod && step != 0) {
                // A point of kind 3 is passed over in the stepping direction.
                const int dir = step > 0 ? 1 : -1;
                while (index >= 0 && index < count && NavRead(index, &n) && n.kind == 3) index += dir;
                if (index < 0) index = 0;
                else if (index >= count) index = current;
            }
        } else {
            const int dir = step > 0 ? 1 : -1;
            bool found = false;
            NavPointRecord n;
            for (int tries = 0; tries < 2 * count; tries++) {
                if (index < 0) index = count - 1;
                else if (index >= count) index = 0;
                if (NavRead(index, &n) && NavLiveTarget(n)) {
                    found = true;
                    break;
                }
                index += dir;
            }
            if (!found) goto done;
        }
        if (index < 0 || index >= count) index = 0;
        NavPointRecord rec{};
        NavRead(index, &rec);
        if (pod) {
            NavSelectedPod = (int16_t)index;
            s_navPodRecord = rec;
            if (NavPointPosition(&rec) == 0) {
                // The ground height there (altitude units) as a world altitude; 0 off the terrain.
                int32_t ground = 0;
                if (GroundHeightAtGlobal(NavPointResult.global[0], NavPointResult.global[2], &ground) != 1) ground = 0;
                PodAimPointSetLatLong(NavPointResult.global[0], ground >> 8, NavPointResult.global[2]);
            }
            TargetPodMode = 5;
            PodState.viewRequest = 1;
            PodState.subMode = 0;
            ViewKeyStep();
        } else {
            NavSelected = (int16_t)index;
            s_navSelectedRecord = rec;
        }
        if (explicitStep) NavLastStepped = (int16_t)index;
        NavPointTargetSet();
        if (!pod) {
            NavRedraw = 1;
            MfdDisplayDeadlineRestart();
            if (index - NavFirstLine >= 3) NavFirstLine = (int16_t)(index - 2);
            if (index < NavFirstLine) NavFirstLine = (int16_t)index;
        }
    }
done:
    NavStepRequest = 0;
    NavForceNormal = 0;
    NavTargetStep = 0;
}

void NavPointTargetSet(void)
{
    NavPointRecord n;
    if (!NavRead(PodModeActive() ? NavSelectedPod : NavSelected, &n)) return;
    MOBJ *player = SimObjectSlot(0);
    if (!player) return;
    if (n.kind == 1 || n.kind == 3) {
        if ((int16_t)n.reference > 0 && !(n.reference & NAV_REF_SCENERY) && PodState.designatedPoint[0] == -1)
            player->target = n.reference;
    } else {
        player->target = 0xFFFF;
    }
}

int NavPointCurrentIndex(void)
{
    NavPointRecord n;
    const int index = PodModeActive() ? NavSelectedPod : NavSelected;
    return NavRead(index, &n) ? index : -1;
}

static void NavResultGlobals(void)
{
    const WorldPosition &p = NavPointResult.position;
    NavPointResult.global[0] = (int32_t)p.ewZone * kZoneWorldWidth + p.ewOffset / 256;
    NavPointResult.global[1] = p.altitude;
    NavPointResult.global[2] = (int32_t)p.nsZone * kZoneWorldWidth + p.nsOffset / 256;
}

int NavPointPosition(const NavPointRecord *record)
{
    if (!record) return 1;
    WorldPosition &p = NavPointResult.position;
    if (record->reference == NAV_REF_FIXED) {
        // Mission start turned a fixed point into its zones and offsets; bit 31 of the altitude
        // marks a height above the ground.
        p = WorldPosition{record->zoneX, record->zoneZ, record->b, record->a,
                          (int32_t)((uint32_t)record->altitude & 0x7FFFFFFFu)};
        NavResultGlobals();
        return 0;
    }
    if (record->reference & NAV_REF_SCENERY) return 1;
    MissionObjectRecord *rec = NavRecordOf(*record);
    if (!rec) return 1;
    if (const MOBJ *obj = SimObjectSlot(MissionRefSlot(rec->objectRef))) {
        ObjectBodyToWorld(obj, record->b, record->altitude, record->a);
        const BodyPointWorld &w = g_bodyPointWorld;
        p = WorldPosition{w.ewZone, w.nsZone, w.ewOffset, w.nsOffset, w.altitude};
        NavResultGlobals();
        return 0;
    }
    if (rec->objectRef == MREC_OBJECT_PLACED || (rec->objectRef == MREC_OBJECT_NONE && (rec->fracX | rec->fracZ) != 0)) {
        if (rec->worldX == 0 && rec->worldZ == 0) MissionObjectPlaceOnTerrain(rec);
        p = WorldPosition{rec->zoneX, rec->zoneZ, (int32_t)rec->fracX, (int32_t)rec->fracZ, rec->altitude};
        NavResultGlobals();
        return 0;
    }
    return 1;
}

// ---- Rectangle fills -------------------------------------------------------------------------

static void FillPolygon(int x0, int x1, int y0, int y1, int colour)
{
    G2dTextState.colourIndex = (uint8_t)colour;
    const uint8_t *e = CurrentPalette4 ? CurrentPalette4 + 4 * (uint8_t)colour : nullptr;
    const uint32_t rgba = e ? ((uint32_t)e[2] << 24) | ((uint32_t)e[1] << 16) | ((uint32_t)e[0] << 8) | 0xFFu : 0xFFu;
    G2dPolyListRec &l = g_g2dPolyList;
    const int corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    l.count = 4;
    for (int i = 0; i < 4; ++i) {
        l.points[i][0] = (uint16_t)corners[i][0];
        l.points[i][1] = (uint16_t)corners[i][1];
    }
    g_g2dPolyStyle.renderMode = 0;
    g_g2dPolyStyle.renderState = 0;
    g_g2dPolyStyle.colour = rgba;
    G2dPolyListDraw();
}

void PanelFillRect(int x0, int x1, int y0, int y1, int colour)
{
    // The driver draws polygons only while the frame buffer is unlocked.
    const bool relock = MfdDrawActive && g_driverVect.LfbUnlock && g_driverVect.LfbLock;
    if (relock) g_driverVect.LfbUnlock();
    FillPolygon(x0, x1, y0, y1, colour);
    if (relock) g_driverVect.LfbLock();
}

void PanelFillRectClipped(int x0, int x1, int y0, int y1, int colour)
{
    const int right = ScreenMetrics.width - 1;
    if (x0 > right || x1 < 0 || y0 > g_g2dClip.bottom || y1 < 0) return;
    if (x0 < 0) x0 = 0;
    if (x1 > right) x1 = right;
    if (y0 < g_g2dClip.top) y0 = g_g2dClip.top;
    if (y1 > g_g2dClip.bottom) y1 = g_g2dClip.bottom;
    FillPolygon(x0, x1, y0, y1, colour);
}

void CockpitEjectSelectionsClear(void) {}
void CockpitInstrumentsOff(void) { OverlayTexts.flightReadouts = 0; }
