// View modes and eye position: the cockpit and outside view switch with its history and the
// remembered views, the return to the player's aircraft, the eye update and the view-direction
// bytes.
#include "cockpit/views.h"

#include <cstring>

#include "cockpit/editor.h"
#include "cockpit/viewcmds.h"
#include "core/fixmat.h"
#include "core/mobjfields.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/viewparams.h"
#include "render/head.h"
#include "render/worldrender.h"
#include "sim/camerapoint.h"
#include "sim/flightstart.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "sim/weapons.h"

// Decides whether the scene is seen from the cockpit or from outside, and turns that choice into
// the eye position and the view-direction bytes. View changes happen in two steps: ViewReset only
// points the view at the object in slot 0 and raises requests, and ViewOutsideToggle carries them
// out on its next call. ViewEyeUpdate then takes the eye from the viewed object or from an outside
// source, depending on the selector the toggle left, and derives the world and cell coordinates
// from it. Selector 0 is the cockpit; any other value is an outside view.
ViewEyePositionRec ViewEyePrevious;
ViewSectorBytesRec ViewSectorBytes;
ViewModesRec ViewModes;

// ---- View modes ---------------------------------------------------------------------------------

void ViewModesReset(void)
{
    ViewModes = ViewModesRec{};
}

static bool Held(const MOBJ *obj) { return obj && (obj->Flags5 & FLAGS5_HELD); }

// Objects without a slot in the table, and null, are ignored, so the index into remembered stays
// in range.
static void Remember(const MOBJ *obj, int8_t view)
{
    const int slot = obj ? ObjectSlotOf(obj) : -1;
    if (slot >= 0 && slot < OBJECT_TABLE_SLOTS) ViewModes.remembered[slot] = view;
}

void ViewOutsideToggle(void)
{
    ViewModesRec &m = ViewModes;
    // Handled before the early return, so a ViewReset that needs no toggle still resets the flow
    // view mode.
    if (m.replacePending) {
        m.replacePending = 0;
        FlowViewMode = FLOW_VIEW_MODE_RESET;
    }
    if (!ViewOutsideTogglePending) return;
    ViewOutsideTogglePending = 0;
    FlowViewMode = FLOW_VIEW_MODE_RESET;
    // The view timers and the camera offsets start again.
    HeadState.headStepTime = SimClock.tickNow;
    HeadState.pitchStepTime = SimClock.tickNow;
    HeadState.headOffsetX = HeadState.headOffsetY = HeadState.headOffsetZ = 0;
    g_viewState.viewChanged = 1;

    const int8_t from = CameraSelectors.outsideView;
    // From the cockpit (0) the toggle goes outside, from a negative view back in. From a positive
    // view it depends on the history: if the view before it was the cockpit (historyEarlier 0) the
    // toggle returns there, otherwise it goes on to another outside view.
    const bool outside = from > 0 ? m.historyEarlier != 0 : from == 0;
    const MOBJ *viewed = g_viewCore.viewedObject;
    if (!outside) {
        CameraSelectors.outsideView = 0;
        EditMode = 0;
        EditorSlewMode = 0;
        if (!Held(viewed)) Remember(viewed, 0);
        g_viewState.flyBy = 0;
        g_viewState.flyByContinuous = 0;
    } else if (!m.observerRequest) {
        CameraSelectors.outsideView = -1;
        // The chase view of the last weapon is not remembered, nor is any view of a held object.
        if (viewed != PlayerLastWeapon && !Held(viewed)) Remember(viewed, -1);
    } else {
        CameraSelectors.outsideView = (int8_t)m.observerPosition;
        if (!Held(viewed)) Remember(viewed, (int8_t)m.observerPosition);
    }
    m.observerRequest = 0;
    // Shifted only after the selector has its new value. Starting with latest 0, going outside
    // leaves earlier 0 and latest -1; toggling back leaves earlier -1 and latest 0.
    m.historyEarlier = m.historyLatest;
    m.historyLatest = CameraSelectors.outsideView;
    ViewPanelModeRefresh();
}

void ViewReset(void)
{
    MOBJ *player = SimObjectSlot(0);
    g_viewCore.viewedObject = player;
    ViewModes.replacePending = 1;
    if (CameraSelectors.outsideView == 0) {
        ViewPanelModeRefresh();
        return;
    }
    // A toggle is requested only when the view remembered for slot 0 differs from the current one.
    // With 0 remembered and the chase view (-1) showing, the next toggle leads into the cockpit.
    if (ViewModes.remembered[0] != CameraSelectors.outsideView) ViewOutsideTogglePending = 1;
}

void ViewLostObjectCheck(void)
{
    const MOBJ *viewed = g_viewCore.viewedObject;
    // The object in slot 0 is exempt even when inactive, as a reset would only select it again.
    if (!viewed || viewed == SimObjectSlot(0)) return;
    if (!(viewed->Flags0 & FLAGS0_ACTIVE)) ViewReset();
}

// ---- The eye ------------------------------------------------------------------------------------

// The cockpit eye offset (x right, y up, z forward) of a vehicle type.
struct CockpitEyeOffset {
    uint16_t type;
    int32_t x, y, z;
};
static const CockpitEyeOffset s_cockpitEyeOffsets[] = {
    {0x000A, 0, 2, 0}, {0x0201, 0, 8, 36}, {0x0202, 0, 10, 40}, {0x0203, 0, 15, 72},
};
// Used for each type missing from the table; its own type field is never compared.
static const CockpitEyeOffset s_otherEyeOffset = {0, 0, 10, 64};

static const CockpitEyeOffset &CockpitEyeOffsetOf(uint16_t type)
{
    for (const CockpitEyeOffset &o : s_cockpitEyeOffsets)
        if (o.type == type) return o;
    return s_otherEyeOffset;
}

static ViewEyePositionRec EyeNow(void)
{
    const ViewCoreParams &c = g_viewCore;
    return {(uint32_t)c.eyeEwOffset, g_viewParams.eyeXUnscaled, c.eyeAltitude,
            g_viewParams.eyeAltitudeHigh, (uint32_t)c.eyeNsOffset, c.eyeEwZone, c.eyeNsZone};
}

static void EyeStore(const ViewEyePositionRec &e)
{
    ViewCoreParams &c = g_viewCore;
    c.eyeEwOffset = (int32_t)e.x;
    c.eyeAltitude = e.altitude;
    c.eyeNsOffset = (int32_t)e.z;
    c.eyeEwZone = e.zoneX;
    c.eyeNsZone = e.zoneZ;
    g_viewParams.eyeXUnscaled = e.xUnscaled;
    g_viewParams.eyeAltitudeHigh = e.altitudeHigh;
}

// Row i of the object's orientation (2.14, body to world) times the offset, in 64 bits,
// shifted right by 8; x and z round up on the last bit shifted out.
static int64_t OffsetComponent(const Mat32 &m, int i, const CockpitEyeOffset &o, bool roundUp)
{
    // 1.0 is 16384 in 2.14, so after the shift by 8 one offset unit counts 64 position units: 10
    // up on a level object gives 163840 >> 8 = 640.
    int64_t dot = int64_t{m.e[3 * i]} * o.x + int64_t{m.e[3 * i + 1]} * o.y + int64_t{m.e[3 * i + 2]} * o.z;
    return (dot >> 8) + (roundUp ? ((dot >> 7) & 1) : 0);
}

static ViewEyePositionRec CockpitEye(const MOBJ *obj)
{
    const CockpitEyeOffset &o = CockpitEyeOffsetOf((uint16_t)obj->type);
    Mat32 m = MobjGet<Mat32>(obj, kMobjInverseFixed);
    ViewEyePositionRec e{};
    int32_t offset;
    WrapZoneEastWestC(obj->zoneX, (int32_t)((int64_t)obj->positionX + OffsetComponent(m, 0, o, true)), &offset,
                      &e.zoneX);
    e.x = e.xUnscaled = (uint32_t)offset;
    WrapZoneNorthSouthC(obj->zoneZ, (int32_t)((int64_t)obj->positionZ + OffsetComponent(m, 2, o, true)), &offset,
                        &e.zoneZ);
    e.z = (uint32_t)offset;
    // Summed in 64 bits and split into two words; the high word is -1 for a small negative
    // altitude, matching the editor camera's sign extension in OutsideEyeSource.
    int64_t altitude = (int64_t)obj->altitude + OffsetComponent(m, 1, o, false);
    e.altitude = (int32_t)(uint32_t)(uint64_t)altitude;
    e.altitudeHigh = (int32_t)(altitude >> 32);
    return e;
}

static ViewEyePositionRec OutsideEyeSource(void)
{
    if (EditorSlewMode) {
        const WorldPosition &s = EditSlewCameraPosition;
        return {(uint32_t)s.ewOffset, (uint32_t)s.ewOffset, s.altitude, s.altitude < 0 ? -1 : 0,
                (uint32_t)s.nsOffset, s.ewZone, s.nsZone};
    }
    const CameraPointRecordRec &c = CameraPointRecord;
    return {c.x, c.xUnscaled, c.altitude, c.altitudeHigh, c.z, (uint8_t)c.zoneX, (uint8_t)c.zoneZ};
}

void ViewEyeUpdate(void)
{
    // Taken before anything is stored, so it holds the eye of the previous call.
    ViewEyePrevious = EyeNow();
    if (CameraSelectors.outsideView != 0) {
        ViewEyePositionRec e = OutsideEyeSource();
        // A source whose north-south offset and zone are both 0 counts as not filled in, and the
        // eye stays where it was.
        if (e.z != 0 || e.zoneZ != 0) EyeStore(e);
    } else if (const MOBJ *obj = g_viewCore.viewedObject) {
        EyeStore(CockpitEye(obj));
    }

    const ViewCoreParams &c = g_viewCore;
    ViewParams &v = g_viewParams;
    uint32_t x = (uint32_t)c.eyeEwOffset, z = (uint32_t)c.eyeNsOffset;
    v.eyeGlobalX = ZoneToWorld((int32_t)x, c.eyeEwZone);
    v.eyeGlobalZ = ZoneToWorld((int32_t)z, c.eyeNsZone);
    v.eyeZoneColumnX = (int16_t)(x >> 22);
    v.eyeZoneColumnZ = (int16_t)(z >> 22);
    // A cell is 0x400000 units and a zone 360 cells. Offset 0xC00005 in zone 2 gives column 2 *
    // 360 + 3 = 723 and a cell offset of -5.
    v.eyeColumnX = (int16_t)(c.eyeEwZone * 360 + (x >> 22));
    v.eyeColumnZ = (int16_t)(c.eyeNsZone * 360 + (z >> 22));
    v.eyeCellOffsetX = -(int32_t)(x & 0x3FFFFF);
    v.eyeCellOffsetZ = -(int32_t)(z & 0x3FFFFF);
    // Negated as unsigned, because negating the lowest int32_t would overflow.
    v.eyeNegAltitude = (int32_t)(0u - (uint32_t)c.eyeAltitude);
    v.eyeNegAltitude8 = v.eyeNegAltitude >> 8;
    // Only ever set here: an eye with all coordinates 0 leaves the flag as it was.
    if (x || z || c.eyeAltitude || c.eyeEwZone || c.eyeNsZone) v.eyeValid = 1;
}

void ViewSectorFlags(int32_t p, int32_t r)
{
    ViewSectorBytesRec &b = ViewSectorBytes;
    if (p > 3920 && p <= 14400) {
        b.LookUpSteep = 1;
        b.SkyBand = 3;
    } else {
        b.LookUpSteep = 0;
        // The first branch has taken 3921 to 14400, so this is true from 14401 to 25600.
        b.LookDown = p > 3920 && p <= 25600;
        // The class is set here as well, so it never depends on an earlier frame.
        b.SkyBand = (p > 2400 && p < 25600) ? 2 : (p > 800 && p <= 2400) ? 1 : 0;
    }
    // Upright when both angles lie in the half from 7200 up to 21600 or both lie outside it: p and
    // r of 10000 cancel out, while p 10000 with r 0 is inverted.
    b.ViewUpright = (p >= 7200 && p < 21600) == (r >= 7200 && r < 21600);
    // The view flag byte is the frame's: the camera's done mark (the end of the start zoom's
    // countdown) holds only for the rest of the frame it was set in.
    g_viewState.viewFlags &= (uint8_t)~VIEW_FLAG_CAMERA_DONE;
}
