// Eye and view matrix set-up: the view angles of the outside cameras and of the cockpit head,
// and the view matrices built from them once per frame.
#include "render/view.h"

#include "cockpit/editor.h"
#include "cockpit/viewcmds.h"
#include "core/angles.h"
#include "core/fixmat.h"
#include "core/framestate.h"
#include "core/mobjfields.h"
#include "core/simconfig.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/g2dtarget.h"
#include "gfx/viewparams.h"
#include "render/camera.h"
#include "render/head.h"
#include "render/worldrender.h"
#include "sim/camerapoint.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/simscene.h"

// The key of the viewed object and placement preset of the last frame that aimed the outside
// camera; 0xFFFF when none is remembered.
static uint16_t s_rollKey = 0xFFFF;

enum : uint16_t { ROLL_NOT_SET = 0xFFFF, TYPE_EJECTION_SEAT = 0x50A };

static int32_t WrapAngle(int32_t a)
{
    a %= kAngleFullTurn;
    return a < 0 ? a + kAngleFullTurn : a;
}

// Each angle a becomes 28,800 - a; 0 stays 0.
static int32_t NegatedAngle(int32_t a)
{
    return a == 0 ? 0 : kAngleFullTurn - a;
}

// A stored view angle as the matrices use it: the not-yet-set roll mark (-1) counts as 28,799.
static int32_t AngleInUse(uint16_t a)
{
    return WrapAngle((int16_t)a);
}

bool ViewOutsidePathTaken(void)
{
    return g_viewState.podViewMode == 0 && CameraSelectors.outsideView != 0;
}

void ViewAnglesInUse(int32_t out[3])
{
    const uint16_t *a = ViewOutsidePathTaken() ? g_viewParams.outsideViewAngles : g_viewParams.insideViewAngles;
    for (int i = 0; i < 3; i++) out[i] = AngleInUse(a[i]);
}

// --- flags ------------------------------------------------------------------------------------

void ViewLookFlagsUpdate(void)
{
    ViewParams &v = g_viewParams;
    int32_t p = (int16_t)v.headPitch, h = (int16_t)v.headHeading;
    bool cockpit = CameraSelectors.outsideView == 0;
    bool panelShown = !g_simConfig.cockpitHidden;
    const MOBJ *obj = g_viewCore.viewedObject;
    bool pilot = obj && ObjectCategoryOf(obj) == OBJCAT_PILOT;
    bool ahead = h < 3200 || h >= 25600;
    v.panelFillsView = cockpit && !pilot && panelShown && p <= 14400 &&
                       (p > 3200 || (p >= 2000 && ahead));
    v.steepLookDown = cockpit && panelShown && p > 3360 && p <= 14400;
}

// --- outside cameras --------------------------------------------------------------------------

int32_t RollScaleByAngle(int32_t r, int32_t s)
{
    if (s < 0) s = 0;
    if (s > kAngleQuarterTurn) s = kAngleQuarterTurn;
    if (r >= kAngleHalfTurn) return kAngleFullTurn - RollScaleByAngle(kAngleFullTurn - r, s);
    // The product in 32 bits: r < 14,400 and s <= 7,200 stay far below 2^32.
    return (int32_t)((uint32_t)r * (uint32_t)s / 7168u);
}

// An angle folded into 0 .. 14,400 about level, as the distance of the third weakening.
static int32_t FoldedFromLevel(int32_t a)
{
    return a >= kAngleHalfTurn ? kAngleFullTurn - a : a;
}

// The viewed object's low identity word: its slot in the high byte, so the placement preset
// can be OR-ed into the low byte; 0xFF00 for an object outside the table.
static uint16_t ObjectIdentityWord(const MOBJ *obj)
{
    int slot = ObjectSlotOf(obj);
    return (uint16_t)((slot < 0 ? 0xFF : slot) << 8);
}

// The target roll of a tracking camera: the viewed object's roll folded to within 90 degrees
// of level and quartered, weakened by the camera's azimuth from the object's side, by its
// elevation and, while the object flies freely, by the object's pitch.
static int32_t TrackingTargetRoll(const MOBJ *obj)
{
    int32_t b = (uint16_t)obj->roll;
    int32_t r;
    if (b <= 7200) r = b / 4;
    else if (b < 14400) r = (14400 - b) / 4;
    else if (b < 21600) r = 28800 - (b - 14400) / 4;
    else r = 28800 - (28800 - b) / 4;

    int32_t a = CameraOrbit.cameraAzimuth, s;
    bool negate = false;
    if (a < 7200) s = 7200 - a, negate = true;
    else if (a < 14400) s = a - 7200;
    else if (a <= 21600) s = 21600 - a;
    else s = a - 21600, negate = true;
    r = RollScaleByAngle(r, s);
    if (negate) r = kAngleFullTurn - r;
    r = RollScaleByAngle(r, 7200 - FoldedFromLevel(CameraOrbit.cameraElevation));
    return RollScaleByAngle(r, 7200 - FoldedFromLevel((uint16_t)obj->pitch));
}

// The state bits that let the object's pitch weaken the roll: flying, neither hit nor
// exploding, bit 7 of flag byte 2 clear, no restart pending, not retired.
static bool RollFollowsPitch(const MOBJ *obj)
{
    return (obj->Flags1 & FLAGS1_FLYING) && !(obj->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) &&
           !(obj->Flags2 & FLAGS2_ON_GROUND) && !(obj->Flags9 & (FLAGS9_RESTART_PENDING | FLAGS9_RETIRED));
}

// Direction from the camera point to the target point in world units: the zone differences
// in 64 bits (east-west the short way round the globe), east-west scaled to true length.
static void CameraToTarget(const BodyPointWorld &t, int64_t *d)
{
    const CameraPointRecordRec &c = CameraPointRecord;
    int64_t zx = (int64_t)t.ewZone - (uint8_t)c.zoneX;
    if (zx > 7) zx -= 16;
    if (zx < -8) zx += 16;
    int64_t dx = zx * kZoneWidth + t.ewOffset - (int64_t)c.x;
    d[0] = (dx * (int64_t)g_eastWestScale.scale) >> 16;
    d[1] = (int64_t)t.altitude - c.altitude;
    d[2] = ((int64_t)t.nsZone - (uint8_t)c.zoneZ) * kZoneWidth + t.nsOffset - (int64_t)c.z;
    // Only the direction matters: bring a very long one into 32 bits.
    while (d[0] > INT32_MAX / 2 || d[0] < -(INT32_MAX / 2) || d[1] > INT32_MAX / 2 ||
           d[1] < -(INT32_MAX / 2) || d[2] > INT32_MAX / 2 || d[2] < -(INT32_MAX / 2))
        d[0] /= 2, d[1] /= 2, d[2] /= 2;
}

void ViewOutsideAngles(void)
{
    ViewParams &v = g_viewParams;
    const MOBJ *obj = g_viewCore.viewedObject;
    int8_t aim = (int8_t)CameraSelectors.cameraSelector[0];
    int8_t selector = CameraSelectors.outsideView;
    int8_t scripted = CameraSelectors.viewSelector;
    bool tracking = g_viewState.trackingCamera != 0;
    bool mapView = MapViewFlags.mapView != 0;
    uint16_t &roll = v.outsideViewAngles[2];

    bool anglesKept = mapView || aim == 0 || g_viewState.cameraHold < 0 || EditorSlewMode || EditMode;
    if (obj && !anglesKept) {
        const MOBJ *target = obj;
        const MOBJ *seat = g_simScene.ejectionSeat;
        if (ObjectSlotOf(obj) == 0 && seat && (seat->Flags0 & FLAGS0_ACTIVE) &&
            (uint16_t)seat->type == TYPE_EJECTION_SEAT)
            target = seat;
        int category = ObjectCategoryOf(target);
        int32_t k = (category == OBJCAT_EJECTION || category == OBJCAT_PILOT) ? -4 : scripted == 6 ? 5 : 1;
        ObjectBodyToWorld(target, 0, 0, k);
        int64_t d[3];
        CameraToTarget(g_bodyPointWorld, d);

        // The roll reset: a level object seen anew (another object or placement preset) is
        // marked for the target roll at once; carrier cameras and the remote view never roll.
        int32_t q = (uint16_t)obj->pitch;
        bool reset = true;
        if ((q <= 6560 || q >= 22240) && aim >= 0) {
            if (scripted != 0) {
                reset = false;
            } else {
                uint16_t key = (uint16_t)(ObjectIdentityWord(obj) | (uint8_t)CameraOrbit.placementMode);
                if (key == s_rollKey) reset = false;
                else s_rollKey = key;
            }
        }
        if (reset && tracking) roll = ROLL_NOT_SET;
        if (selector > 0 || !tracking) roll = 0;

        int32_t angles[2];
        DirToAnglesI((int32_t)d[0], (int32_t)d[1], (int32_t)d[2], angles);
        int32_t pitch = angles[0] + (g_viewState.startViewPitch ? 640 : 0);
        v.outsideViewAngles[0] = (uint16_t)WrapAngle(pitch);
        v.outsideViewAngles[1] = (uint16_t)WrapAngle(angles[1]);
    }

    bool rollTracked = obj && !mapView && selector <= 0 && !EditorSlewMode && !g_viewState.podViewMode &&
                       (ObjectCategoryOf(obj) == OBJCAT_AIRCRAFT || obj->target != 0);
    if (rollTracked) {
        bool follows = tracking && RollFollowsPitch(obj);
        int32_t target = follows ? TrackingTargetRoll(obj) : 0;
        int32_t current = (int16_t)roll;
        if (follows && current < 0) {
            current = target;
        } else {
            int32_t d = target - current;
            while (d > kAngleHalfTurn) d -= kAngleFullTurn;
            while (d < -kAngleHalfTurn) d += kAngleFullTurn;
            current += d >> 4;
        }
        roll = (uint16_t)WrapAngle(current);
    }
    if (g_viewState.flyBy) roll = 0;
}

void ViewOutsideRollReset(void)
{
    g_viewParams.outsideViewAngles[2] = ROLL_NOT_SET;
    s_rollKey = 0xFFFF;
}

// --- cockpit ----------------------------------------------------------------------------------

int32_t HeadAngleSnap(int32_t a, int32_t step)
{
    if (step < 1) return a;
    auto rounded = [step](int32_t x) { return x / step * step + (x % step >= step / 2 ? step : 0); };
    int32_t s = a < kAngleHalfTurn ? rounded(a) : kAngleFullTurn - rounded(kAngleFullTurn - a);
    return WrapAngle(s);
}

int32_t HeadHeadingSnap(int32_t a)
{
    return HeadAngleSnap(a, g_displayModeParams.headHeadingSnapStep);
}

int32_t HeadPitchSnap(int32_t a)
{
    return HeadAngleSnap(a, g_displayModeParams.headPitchSnapStep);
}

void ViewInsideAttitude(void)
{
    ViewParams &v = g_viewParams;
    ViewSequenceStep();
    const MOBJ *obj = g_viewCore.viewedObject;
    bool pod = g_viewState.podViewMode != 0;
    if (obj) {
        MatrixRotY8_8D((uint16_t)obj->heading, &v.objectHeading8_8);
        MatrixFromAnglesFixedAlt((uint16_t)obj->pitch, 0, (uint16_t)obj->roll, &v.objectPitchRollFix16);
    }
    if (g_viewState.lookDirection > 11) g_viewState.lookDirection = 0;

    int32_t p = v.headPitch;
    if (!pod) v.headPitchSnapped = (uint16_t)(p = HeadPitchSnap(p));
    p += v.viewShakePitch + v.viewSagPitch;
    if (p < 0) p += kAngleFullTurn;
    while (p >= kAngleFullTurn) p -= kAngleFullTurn;
    // No further than 90 degrees up or down.
    if (p <= kAngleHalfTurn) {
        if (p > 7200) p = 7200;
    } else if (p < 21600) {
        p = 21600;
    }

    int32_t h = v.headHeading;
    if (!pod) v.headHeadingSnapped = (uint16_t)(h = HeadHeadingSnap(h));
    h = WrapAngle(h + v.viewShakeHeading);

    Mat4fCameraBuild(p, h, 0, &v.headMatrixF);
    ComposedAttitude world = {p, h, 0};
    if (obj) {
        Mat16 attitude = MobjGet<Mat16>(obj, kMobjAttitudeFixed);
        world = AttitudeComposeFixed(p, h, 0, &attitude);
    }
    if (pod) world.roll = 0;
    v.insideViewAngles[0] = (uint16_t)WrapAngle(world.pitch);
    v.insideViewAngles[1] = (uint16_t)WrapAngle(world.heading);
    v.insideViewAngles[2] = (uint16_t)WrapAngle(world.roll);
}

void ViewEyeSetup(void)
{
    ViewParams &v = g_viewParams;
    ViewLookFlagsUpdate();
    const uint16_t *angles;
    if (ViewOutsidePathTaken()) {
        ViewOutsideAngles();
        angles = v.outsideViewAngles;
    } else {
        ViewInsideAttitude();
        angles = v.insideViewAngles;
    }
    v.viewPitchRoll[0] = (uint32_t)AngleInUse(angles[0]);
    v.viewPitchRoll[1] = (uint32_t)AngleInUse(angles[2]);
}

// --- matrices ---------------------------------------------------------------------------------

// The zoom factors of the current display mode (8.8), while the mode gives them.
static void ViewZoomFromMode(void)
{
    if (ScreenMetrics.zoomX > 0) g_viewCore.scaleX = (int16_t)ScreenMetrics.zoomX;
    if (ScreenMetrics.zoomY > 0) g_viewCore.scaleY = (int16_t)ScreenMetrics.zoomY;
}

// viewMatrixF with its unzoomed copy and unzoomed Fix32 form, then its zoom; the horizon pair.
static void ViewFloatMatrices(int32_t p, int32_t h, int32_t r)
{
    ViewParams &v = g_viewParams;
    Mat4fViewFromAngles(p, h, r, &v.viewMatrixF);
    v.viewMatrixFUnzoomed = v.viewMatrixF;
    Mat4fToFixed3x3(&v.viewMatrixF, &v.viewMatrixFix32);
    Mat4fScaleRows(&v.viewMatrixF, g_viewCore.scaleX, g_viewCore.scaleY, g_viewCore.scaleZ);
    Mat4fCameraBuild(p, 0, r, &v.horizonMatrixF);
    Mat4fToFixed3x3(&v.horizonMatrixF, &v.horizonMatrixFix32);
}

static void ViewInverseMatrices(int32_t p, int32_t h, int32_t r)
{
    ViewParams &v = g_viewParams;
    MatrixFromAnglesFixedD(NegatedAngle(p), NegatedAngle(h), NegatedAngle(r), &v.viewInverseFix16);
    MatrixDivideByZoom(&v.viewInverseFix16);
    MatrixWidenFixed(&v.viewInverseFix16, &v.viewInverseFix32);
}

static void ViewMatricesOutside(void)
{
    ViewParams &v = g_viewParams;
    int32_t p = AngleInUse(v.outsideViewAngles[0]), h = AngleInUse(v.outsideViewAngles[1]),
            r = AngleInUse(v.outsideViewAngles[2]);
    MatrixFromAnglesFixed(p, h, r, &ViewMatrix16);
    MatrixScaleByZoom(&ViewMatrix16);
    MatrixRotYFixed16(h, &v.headingMatrixFix16);
    ViewFloatMatrices(p, h, r);
    MatrixRotY8_8(NegatedAngle(h), &v.headingInverse8_8);
    ViewInverseMatrices(p, h, r);
    if (const MOBJ *obj = g_viewCore.viewedObject) MatrixRotY8_8D((uint16_t)obj->heading, &v.objectHeading8_8);
    if (const MOBJ *player = SimObjectSlot(0)) {
        v.insideViewAngles[0] = (uint16_t)player->pitch;
        v.insideViewAngles[1] = (uint16_t)player->heading;
        v.insideViewAngles[2] = (uint16_t)player->roll;
    }
}

static void ViewMatricesInside(void)
{
    ViewParams &v = g_viewParams;
    int32_t p = AngleInUse(v.insideViewAngles[0]), h = AngleInUse(v.insideViewAngles[1]),
            r = AngleInUse(v.insideViewAngles[2]);
    MatrixRotYFixed16(h, &v.headingMatrixFix16);
    Mat4fCameraBuild(p, h, r, &v.cockpitViewMatrixF);
    Mat4fToFixed3x3(&v.cockpitViewMatrixF, &v.cockpitViewMatrixFix32);
    MatrixFromAnglesFixed(p, h, r, &ViewMatrix16);
    ViewFloatMatrices(p, h, r);
    ViewInverseMatrices(p, h, r);
    MatrixFromAnglesFixedB(p, h, r, &v.viewMatrixAltFix16);
    MatrixWidenFixed(&v.viewMatrixAltFix16, &v.viewMatrixAltFix32);
    MatrixRotY8_8(NegatedAngle(h), &v.headingInverse8_8);
    MatrixScaleByZoom(&ViewMatrix16);
}

void ViewMatrixSetup(void)
{
    ViewZoomFromMode();
    if (ViewOutsidePathTaken()) ViewMatricesOutside();
    else ViewMatricesInside();
}

void ViewZoomReset(void) {}
void ViewStateReset(void) { CameraOrbitReset(); }
