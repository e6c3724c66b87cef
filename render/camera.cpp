// External camera: the orbit of the camera point around the viewed object, the placement
// presets, the carrier cameras, the fly-by, the scripted approach, the toward-target rates, the
// flight start's goal set-ups and the view distance.
#include "render/camera.h"

#include <algorithm>
#include <cstdlib>

#include "cockpit/viewcmds.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/simclock.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/renderopts.h"
#include "gfx/viewparams.h"
#include "render/head.h"
#include "render/models.h"
#include "render/worldrender.h"
#include "sim/camerapoint.h"
#include "sim/events.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/simscene.h"
#include "world/world.h"

// Moves the external camera once per update. ViewCameraUpdate picks one source for the camera
// point: a running fly-by, the map view, the scripted approach, a carrier camera or the orbit
// around the viewed object. The orbit turns azimuth, elevation and distance into a body offset,
// converts it into the shared g_bodyPointWorld, copies that to the goal and then moves the camera
// there. The approach instead steps toward its goal stage by stage. This record holds the orbit's
// state between updates, and the toward-target angles computed at the end of one update steer the
// next.
CameraOrbitRec CameraOrbit = {-1,
                              CAMERA_CHASE_ELEVATION,
                              CAMERA_CHASE_AZIMUTH,
                              CAMERA_CHASE_ELEVATION,
                              CAMERA_CHASE_AZIMUTH,
                              CAMERA_CHASE_ELEVATION,
                              CAMERA_CHASE_AZIMUTH};
CameraLatchesRec CameraLatches;

// Current, last and commanded angles are set to the same value, so nothing is left for the
// smoothing to catch up with. The approach countdown, the freeze flag and the view distance are
// not touched.
void CameraOrbitReset(void)
{
    CameraOrbitRec &o = CameraOrbit;
    o.placementMode = -1;
    o.cameraAzimuth = o.cameraAzimuthLast = o.cameraAzimuthCommand = CAMERA_CHASE_AZIMUTH;
    o.cameraElevation = o.cameraElevationLast = o.cameraElevationTarget = CAMERA_CHASE_ELEVATION;
    o.cameraAzimuthRate = o.cameraElevationRate = 0;
    o.swingAzimuthRate = o.swingElevationRate = 0;
    o.cameraZoomDirection = 0;
    CameraSelectors.cameraDistance = CAMERA_DISTANCE_STOP;
    // No heading known yet: the next HeadingJumpStep just records one, so the first update cannot
    // be taken for a jump.
    o.lastObjectHeading = -1;
    o.flipPending = 0;
    o.flipAzimuth = 0;
    o.flipElevationRate = 0;
    o.rollAzimuthOffset = 0;
    o.targetPitchOffset = 0;
}

// --- tables ------------------------------------------------------------------------------------

// Tables A (types 0x200, 0x203, 0x210), B (0x202), C (0x20C to 0x20F) and D (all others) start
// alike but for entry 4 of table C.
enum : int { PRESET_TABLES = 4 };
// Azimuth and elevation in 1/80 degree. Azimuth 0 is ahead of the object and 14400 behind it.
// Elevations past the half turn lie above: 28000 is 10 degrees up, 22400 is 80 degrees up and 6400
// is 80 degrees down. Entries 0 to 7 go round the object so that n and n + 4 face each other,
// which HeadingJumpStep relies on.
static const CameraPresetRec s_presetStart[CAMERA_PRESETS] = {
    {0, 28000},     {26400, 28000}, {21600, 28000}, {16800, 28000}, {14400, 28320},
    {12000, 28000}, {7200, 28000},  {2400, 28000},  {14400, 22400}, {14400, 6400},
};
// Writable, because PresetStep stores the current camera angles here on request.
static CameraPresetRec s_presets[PRESET_TABLES][CAMERA_PRESETS];
static bool s_presetsSet;

// Also discards presets stored since the last reset.
void CameraPresetTablesReset(void)
{
    for (auto &table : s_presets) std::copy(std::begin(s_presetStart), std::end(s_presetStart), table);
    s_presets[2][4].elevation = 28000;
    s_presetsSet = true;
}

// Hands out the live table, not a copy. A preset stored for one type therefore holds for all types
// that share its table.
static CameraPresetRec *PresetTableOf(uint16_t type)
{
    // The tables are filled on first use, so no start-up call has to come before a lookup.
    if (!s_presetsSet) CameraPresetTablesReset();
    if (type == 0x200 || type == 0x203 || type == 0x210) return s_presets[0];
    if (type == 0x202) return s_presets[1];
    if (type >= 0x20C && type <= 0x20F) return s_presets[2];
    return s_presets[3];
}

// Returns a copy, with zeros for a mode outside the table, so the caller cannot change a preset
// through it.
CameraPresetRec CameraPresetOf(uint16_t type, int mode)
{
    return mode >= 0 && mode < CAMERA_PRESETS ? PresetTableOf(type)[mode] : CameraPresetRec{0, 0};
}

// Offsets in the carrier's body axes, z ahead, for ObjectBodyToWorld. The names are all padded to
// 13 characters.
const CarrierCameraRec CarrierCameras[CARRIER_CAMERAS] = {
    {"CONTROL TOWER", 14470, 22976, -19296}, {"CAT OFCR-FORE", -10240, 13312, 61440},
    {" SHOOTER-FORE", 4096, 13312, 67072},   {" CAT OFCR-AFT", -24576, 13312, -8192},
    {" SHOOTER-AFT ", -12288, 13312, -4096}, {" LSO PLATFORM", -14208, 13312, -84480},
    {"  CAMERA 1   ", -79312, 34759, 65536}, {"  CAMERA 2   ", 0, 18245, 148992},
    {"  CAMERA 3   ", 65536, 41152, -163840}, {"  CAMERA 4   ", 32768, 65728, 0},
};

// Selectors count from 1, so selector 1 is entry 0. Zero, negative or too large selectors give
// null.
const CarrierCameraRec *CarrierCameraOf(int selector)
{
    return selector >= 1 && selector <= CARRIER_CAMERAS ? &CarrierCameras[selector - 1] : nullptr;
}

// --- helpers -----------------------------------------------------------------------------------

constexpr int32_t ROLL_LEVEL_BAND = 320;          // 4 degrees
constexpr int32_t FLY_BY_BELOW = -9188;
constexpr int32_t FLY_BY_SIDE = 0x47C7C8;         // 1/256 units: 18,375 or -18,376 once shifted
constexpr int32_t SWING_RATE_LIMIT = 768;
constexpr int32_t FLIP_AZIMUTH_RATE = 864;
constexpr int32_t ELEVATION_HIGH = 22400, ELEVATION_LOW = 6400;  // 80 degrees above and below
// 800 is 10 degrees, the step limit handed to the approach routines; FlipStep uses the same number
// as its arrival distance.
constexpr int32_t ANGLE_STEP_MAX = 800, ANGLE_FRACTION = 32;
constexpr int32_t POD_AZIMUTH = 5632, POD_ELEVATION = 1016;
constexpr int32_t POD_OFFSET[3] = {19844, -5162, 7312};
constexpr int32_t NO_MODEL_SIZE = 0x500;
constexpr int32_t VIEW_DISTANCE_MAX = 0x7FFFFF;

// Brings an angle into 0 up to just under a full turn. The remainder keeps the sign in C++, so -80
// first stays -80 and then becomes 28720.
static int32_t Wrap(int32_t a)
{
    a %= kAngleFullTurn;
    return a < 0 ? a + kAngleFullTurn : a;
}

static int32_t Clamp(int32_t v, int32_t limit)
{
    return std::clamp(v, -limit, limit);
}

// The frame factor has 16 fraction bits: 65536 leaves the rate unchanged, 32768 halves it. The
// product is formed in 64 bits.
static int32_t ScaledByFrame(int64_t v)
{
    return (int32_t)((v * FrameFactor16) >> 16);
}

// Pins out-of-range values to the limits instead of letting them wrap to the other sign.
static int32_t Sat32(int64_t v)
{
    return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

static bool PodView(void)
{
    return g_viewState.podViewMode != 0;
}

// The camera-aim mode: the first camera selector byte, read signed.
static int8_t &AimMode(void)
{
    // Returns a reference, so assigning to AimMode() writes the selector byte itself.
    return reinterpret_cast<int8_t &>(CameraSelectors.cameraSelector[0]);
}

// The model size value of the object (its model's radius), or -1 without a model.
static int32_t ModelSizeOf(const MOBJ *obj)
{
    int32_t radius;
    // The radius is read only after the lookup reports success with 0; otherwise it was never set.
    return ModelRadiusOf(obj->modelHandle, &radius) == 0 ? radius : -1;
}

// The stage of the scripted approach.
static uint8_t &Stage(void)
{
    return CameraSelectors.zoomMode;
}

// Camera and goal at the body point the last body-offset routine left.
static void PlaceAtBodyPoint(bool flag)
{
    // The work point is shared by the body conversions, so this has to follow the conversion it
    // belongs to directly.
    const BodyPointWorld &p = g_bodyPointWorld;
    if (flag)
        CameraPointPlace((uint32_t)p.ewOffset, (uint32_t)p.flatEwOffset, p.altitude, (uint32_t)p.nsOffset, p.ewZone,
                         p.nsZone);
    else
        CameraPointStore((uint32_t)p.ewOffset, (uint32_t)p.flatEwOffset, p.altitude, (uint32_t)p.nsOffset, p.ewZone,
                         p.nsZone);
}

// Sets the goal alone; the camera itself moves later, in FinalCopy or GoalMove.
static void GoalAtBodyPoint(void)
{
    const BodyPointWorld &p = g_bodyPointWorld;
    CameraPointRecordRec &c = CameraPointRecord;
    c.goalX = (uint32_t)p.ewOffset;
    c.goalXUnscaled = (uint32_t)p.flatEwOffset;
    c.goalAltitude = p.altitude;
    c.goalZ = (uint32_t)p.nsOffset;
    c.goalZoneX = p.ewZone;
    c.goalZoneZ = p.nsZone;
}

// A position along one axis as one 64-bit number (zones of kZoneWidth), and back.
static int64_t Along(uint32_t zone, uint32_t fraction)
{
    // Only the low byte of the zone counts, and the fraction is read as signed. In 64 bits,
    // positions in different zones can be subtracted directly.
    return (int64_t)(uint8_t)zone * kZoneWidth + (int64_t)(int32_t)fraction;
}

static void Split(int64_t v, int32_t zones, uint32_t *fraction, uint32_t *zone)
{
    // The position wraps round the given number of zones, 16 east-west and 8 north-south in the
    // calls here. With 16 zones, -1 becomes zone 15 at its last unit.
    const int64_t span = (int64_t)zones * kZoneWidth;
    v %= span;
    if (v < 0) v += span;
    *zone = (uint32_t)(v / kZoneWidth);
    *fraction = (uint32_t)(v % kZoneWidth);
}

// --- fly-by ------------------------------------------------------------------------------------

static void FlyByEnd(void)
{
    ViewModeReset();
    ViewSavedRestore();
}

// The fly-by begins (again): the camera waits ahead of the object, below it and to the side its
// roll turns away from, for seven whole seconds.
static void FlyByStart(const MOBJ *obj)
{
    CameraOrbitRec &o = CameraOrbit;
    g_viewState.flyBy = 2;
    // With tracking off ViewCameraUpdate stops before the orbit, so the camera stays where it is
    // put and the object flies past it.
    g_viewState.trackingCamera = 0;
    o.flyByEnd = (uint32_t)SimClock.simSeconds + CAMERA_FLY_BY_SECONDS;
    // Too slow an object would not get past the camera in a useful time, so the view is reset and
    // the saved one restored.
    if (obj->speed < CAMERA_FLY_BY_MIN_SPEED) {
        FlyByEnd();
        return;
    }
    const int32_t r = (uint16_t)obj->roll;
    bool negative;
    // Roll from 4 degrees up to half a turn puts the camera on the negative side, the other half
    // on the positive side. Within 4 degrees of level the parity of the millisecond clock picks
    // one: a roll of 800 gives side -18376, while 28600 leaves it to the clock.
    if (r >= ROLL_LEVEL_BAND && r < kAngleHalfTurn) negative = true;
    else if (r >= kAngleHalfTurn && r < kAngleFullTurn - ROLL_LEVEL_BAND) negative = false;
    else negative = (SimClock.elapsedMs & 1) == 0;
    const int32_t side = (negative ? -FLY_BY_SIDE : FLY_BY_SIDE) >> 8;
    // The lead is proportional to the speed, so at a steady speed fast and slow objects need the
    // same time to reach the camera.
    ObjectBodyToWorld(obj, side, FLY_BY_BELOW, obj->speed * 128);
    PlaceAtBodyPoint(true);
}

static void FlyByStep(const MOBJ *obj)
{
    uint8_t &state = g_viewState.flyBy;
    // State 1 asks for a start, state 2 is a running fly-by. The end is tested through a signed
    // difference, so it still works when the seconds counter wraps.
    if (state == 1) {
        FlyByStart(obj);
    } else if (state == 2 && (int32_t)(CameraOrbit.flyByEnd - (uint32_t)SimClock.simSeconds) <= 0) {
        if (g_viewState.flyByContinuous) FlyByStart(obj);
        else FlyByEnd();
    }
}

// --- carrier cameras ---------------------------------------------------------------------------

bool CarrierCameraPlace(int selector)
{
    const CarrierCameraRec *camera = CarrierCameraOf(selector);
    const MOBJ *carrier = CarrierObject;
    // On false the camera has not been moved.
    if (!camera || g_simScene.playerStartSlot >= 0 || !carrier) return false;
    ObjectBodyToWorld(carrier, camera->x, camera->y, camera->z);
    PlaceAtBodyPoint(false);
    return true;
}

// --- the orbit ---------------------------------------------------------------------------------

// A heading jump of the viewed object of 90 degrees or more turns a side preset to its mirror.
static void HeadingJumpStep(const MOBJ *obj)
{
    CameraOrbitRec &o = CameraOrbit;
    const int32_t heading = (uint16_t)obj->heading;
    if (o.lastObjectHeading < 0) {
        o.lastObjectHeading = (int16_t)heading;
        return;
    }
    // A small turn through north also looks large here: from 28790 to 10 is 28780. The upper bound
    // of 21600 in the test below keeps it from counting as a jump.
    const int32_t d = std::abs(heading - o.lastObjectHeading);
    o.lastObjectHeading = (int16_t)heading;
    const int8_t m = o.placementMode;
    // Adding 4 modulo 8 picks the opposite preset: 1 becomes 5 and 6 becomes 2. Preset 0 becomes
    // 4, but 4 stays, as do the steep presets 8 and 9.
    if (d >= 7200 && d < 21600 && ((m >= 0 && m <= 3) || (m >= 5 && m <= 7))) o.placementMode = (int8_t)((m + 4) % 8);
}

// The pod pair, or a placement preset taken (or, on request, stored).
static void PresetStep(const MOBJ *obj)
{
    CameraOrbitRec &o = CameraOrbit;
    // The pod view has one fixed pair of angles, written again at each step, so swings cannot
    // build up in it.
    if (PodView()) {
        o.cameraAzimuth = o.cameraAzimuthLast = o.cameraAzimuthCommand = POD_AZIMUTH;
        o.cameraElevation = o.cameraElevationTarget = POD_ELEVATION;
        o.cameraAzimuthRate = o.cameraElevationRate = 0;
        return;
    }
    const int mode = o.placementMode;
    if (mode < 0 || mode >= CAMERA_PRESETS) return;
    // A reference into the table: the assignment in the store branch below changes the preset
    // itself.
    CameraPresetRec &entry = PresetTableOf((uint16_t)obj->type)[mode];
    if (g_viewState.storePresetRequest) {
        g_viewState.storePresetRequest = 0;
        g_viewState.presetStored = 1;
        // Leaves the preset, so the next update goes on from the present angles and does not set
        // them again.
        o.placementMode = -1;
        entry = {o.cameraAzimuth, o.cameraElevation};
        o.cameraAzimuthCommand = o.cameraAzimuth;
        o.cameraElevationTarget = o.cameraElevation;
    } else {
        // Current and commanded angles are set together, so the camera jumps to the preset with no
        // smoothing. This repeats while placementMode stays selected, which undoes a swing from
        // the previous update.
        o.cameraAzimuth = o.cameraAzimuthLast = o.cameraAzimuthCommand = entry.azimuth;
        o.cameraElevation = o.cameraElevationTarget = entry.elevation;
    }
    o.cameraAzimuthRate = o.cameraElevationRate = 0;
}

// The virtual-cockpit control swings the camera with the stick; true while it has the camera.
static bool VirtualCockpitStep(const VirtualCockpitInputRec &in)
{
    CameraOrbitRec &o = CameraOrbit;
    HeadStateRec &h = HeadState;
    // Button 2 counts only while the virtualCockpitButton option is off; the key works in either
    // case.
    const bool button2 = !g_renderOptions.virtualCockpitButton && (in.buttons & VC_BUTTON_2);
    if (!PodView() && (h.virtualCockpitKey || button2)) {
        // Runs once, on taking over: any preset is dropped and the elevation starts from the
        // negated outside view angle. An angle of 800 gives 28000.
        if (!h.virtualCockpitActive) {
            h.virtualCockpitActive = 1;
            h.lookBackLatch = 0;
            h.towardTargetView = 0;
            o.placementMode = -1;
            o.cameraElevation = o.cameraElevationTarget = (uint16_t)Wrap(kAngleFullTurn - g_viewParams.outsideViewAngles[0]);
        }
        // The stick sets the rate directly instead of accelerating it, and it reaches the limit of
        // 768 at a deflection of 192.
        o.cameraAzimuthRate = (int16_t)Clamp(-4 * in.x, SWING_RATE_LIMIT);
        o.cameraElevationRate = (int16_t)Clamp(4 * in.y, SWING_RATE_LIMIT);
        return true;
    }
    // If another button is still down the control stays marked active, although the function
    // already returns false. The view resets wait until all buttons are up.
    if (!in.anyButton && h.virtualCockpitActive) {
        h.virtualCockpitActive = 0;
        h.towardTargetView = 0;
        ViewAzimuthReset();
        ViewElevationReset();
        o.cameraAzimuthRate = o.cameraElevationRate = 0;
        h.lookBackLatch = 0;
    }
    return false;
}

// The flip over the top ends once the commanded azimuth is within 800 of the flip's azimuth
// or past it.
static void FlipStep(void)
{
    CameraOrbitRec &o = CameraOrbit;
    if (!o.flipPending) return;
    // The way still to go, measured in the direction of the swing. With a flip azimuth of 14400
    // and a positive rate, command 14000 leaves 400, which is close enough; command 14500 gives
    // 28700, more than half a turn, so it has passed. Exactly half a turn is the starting distance
    // and must go on.
    const int32_t t = o.cameraAzimuthRate >= 0 ? Wrap(o.flipAzimuth - o.cameraAzimuthCommand)
                                               : Wrap(o.cameraAzimuthCommand - o.flipAzimuth);
    if (t <= kAngleHalfTurn && t >= ANGLE_STEP_MAX) return;
    o.cameraAzimuthRate = 0;
    o.cameraAzimuthCommand = o.flipAzimuth;
    // Bit 0x80 in flipPending suppresses handing the elevation rate back.
    if (!(o.flipPending & 0x80)) {
        // The swing goes on down the other side: the keys' rate turns with it.
        o.cameraElevationRate = (int16_t)-o.flipElevationRate;
        // Both rates are needed: ElevationStep copies the swing rate over the camera rate once the
        // flip is over.
        o.swingElevationRate = o.cameraElevationRate;
    }
    o.flipPending = 0;
}

// The azimuth toward its command: the short way, or one way on past the half turn while the
// swing input keeps its sign against the last movement.
static void AzimuthStep(bool toward, bool vc, const VirtualCockpitInputRec &in)
{
    CameraOrbitRec &o = CameraOrbit;
    HeadStateRec &h = HeadState;
    int32_t rate, base;
    // Toward a target the rate is the angle difference left by CameraTargetAngles. It is added to
    // the current azimuth, not to the command, and is not scaled by frame time.
    if (toward) {
        rate = HeadState.presetHeading;
        base = o.cameraAzimuth;
    } else {
        if (!vc) {
            o.swingAzimuthRate = (int16_t)Clamp(o.swingAzimuthRate + g_viewState.swingAzimuthAccel, SWING_RATE_LIMIT);
            // During a flip the azimuth rate belongs to the flip; the keys may go on changing
            // their own rate but must not overwrite it.
            if (!o.flipPending) o.cameraAzimuthRate = o.swingAzimuthRate;
        }
        rate = ScaledByFrame(o.cameraAzimuthRate);
        base = o.cameraAzimuthCommand;
    }
    o.cameraAzimuthCommand = (uint16_t)Wrap(base + rate);

    // The sign is opposite to the rate in both cases: the stick rate is -4 x in.x. So s < 0 means
    // the azimuth is increasing.
    const int32_t s = vc ? in.x : -o.swingAzimuthRate;
    int force = 0;  // 1 increasing, -1 decreasing, 0 the short way
    int8_t latch = (int8_t)h.lookBackLatch;
    if (toward || s == 0) {
        latch = 0;
    } else if (latch == 0) {
        int32_t moved = (int16_t)(o.cameraAzimuth - o.cameraAzimuthLast);
        // A difference of half a turn or more comes from crossing zero, so its sign is turned
        // round. From 28750 to 50 the difference is -28700, but the movement was an increase.
        if (std::abs(moved) >= kAngleHalfTurn) moved = -moved;
        // True when input and last movement go the same way. The direction is then latched, so
        // that a command running more than half a turn ahead does not pull the camera back the
        // short way.
        if ((s > 0) != (moved >= 0)) {
            force = s < 0 ? 1 : -1;
            latch = (int8_t)force;
        }
    } else if ((latch > 0 && s < 0) || (latch < 0 && s > 0)) {
        force = latch;
    } else {
        const int32_t d = o.cameraAzimuthCommand - o.cameraAzimuth;
        // The input now runs against the latch. If the command lies less than half a turn off in
        // the latched direction the latch is dropped and the short way applies; with in.x > 0,
        // command 1000 and azimuth 200 give 800. Otherwise the camera is forced the way of the
        // input.
        const int32_t way = in.x >= 0 ? Wrap(d) : d < 0 ? -d : d >= kAngleHalfTurn ? kAngleFullTurn - d : d + kAngleHalfTurn;
        if (way < kAngleHalfTurn) latch = 0;
        else force = s < 0 ? 1 : -1;
    }
    h.lookBackLatch = (uint8_t)latch;

    const int16_t current = (int16_t)o.cameraAzimuth;
    int32_t next;
    if (force > 0) {
        // The command may lead by half a turn at most. From azimuth 1000 a command of 16000 is
        // 15000 ahead and is pulled back to 15400. The decreasing branch mirrors this.
        if (Wrap(o.cameraAzimuthCommand - current) >= kAngleHalfTurn)
            o.cameraAzimuthCommand = (uint16_t)Wrap(current + kAngleHalfTurn);
        next = o.cameraAzimuthCommand == current
                   ? current
                   : ApproachAngleIncreasing(current, (int16_t)o.cameraAzimuthCommand, ANGLE_STEP_MAX, ANGLE_FRACTION);
    } else if (force < 0) {
        if (Wrap(current - o.cameraAzimuthCommand) >= kAngleHalfTurn)
            o.cameraAzimuthCommand = (uint16_t)Wrap(current - kAngleHalfTurn);
        next = o.cameraAzimuthCommand == current
                   ? current
                   : ApproachAngleDecreasing(current, (int16_t)o.cameraAzimuthCommand, ANGLE_STEP_MAX, ANGLE_FRACTION);
    } else {
        next = ApproachAngleByFrameTime(current, (int16_t)o.cameraAzimuthCommand, ANGLE_STEP_MAX, ANGLE_FRACTION);
    }
    // The next update reads its direction of movement from this pair, so the old value must be
    // saved before it is replaced.
    o.cameraAzimuthLast = (uint16_t)current;
    o.cameraAzimuth = (uint16_t)Wrap(next);
}

// The azimuth offset from the player's roll input, smoothed.
static void RollOffsetStep(const MOBJ *obj)
{
    CameraOrbitRec &o = CameraOrbit;
    // For any object but the player the offset has zero as its goal and fades out.
    int32_t u = 0;
    if (ObjectIsPlayer(obj)) {
        const int32_t a = g_simScene.loadA, b = g_simScene.loadB;
        u = b >= 0 ? b - a : b + a;
        // Dead band of 8: 20 becomes 12, -20 becomes -12 and -5 becomes 0.
        u = u > 8 ? u - 8 : u < -8 ? u + 8 : 0;
        const int32_t r = (uint16_t)obj->roll;
        // The sign turns between 135 and 225 degrees of roll, and in the two quarters beside that
        // depending on the sign of b.
        if ((r >= 10800 && r < 18000) || (r >= 3600 && r < 10800 && b >= 0) || (r >= 18000 && r <= 25200 && b < 0))
            u = -u;
    }
    o.rollAzimuthOffset = ApproachByFrameTime(o.rollAzimuthOffset, u, 8);
}

// The elevation toward its target, clamped 80 degrees above and below; the clamp starts a flip
// over the top while the azimuth stands.
static void ElevationStep(bool toward, bool vc, bool sweeping)
{
    CameraOrbitRec &o = CameraOrbit;
    int32_t rate, base;
    // As in AzimuthStep, the toward-target rate is a finished difference on top of the current
    // angle.
    if (toward) {
        rate = HeadState.presetPitch;
        base = o.cameraElevation;
    } else {
        if (!vc) {
            o.swingElevationRate =
                (int16_t)Clamp(o.swingElevationRate + g_viewState.swingElevationAccel, SWING_RATE_LIMIT);
            if (!o.flipPending) o.cameraElevationRate = o.swingElevationRate;
        }
        rate = ScaledByFrame(o.cameraElevationRate);
        base = o.cameraElevationTarget;
    }
    // A growing elevation lowers the camera. Held at the ground, it may therefore still rise with
    // a negative rate, but standing or sinking stops here and the stored speed is cleared, so the
    // keys do not press on against the ground.
    if (EyeGroundFlags.clamped && rate >= 0) {
        o.cameraElevationRate = o.swingElevationRate = 0;
        g_viewState.swingElevationAccel = 0;
        if (!sweeping) o.cameraElevationTarget = o.cameraElevation;
        return;
    }
    int32_t target = base + rate;
    if (target < 0) {
        target += kAngleFullTurn;
    } else {
        target %= kAngleFullTurn;
        int32_t clamped = target;
        // The forbidden range is split at the half turn: 6401 to 14400 goes back to 6400 and 14401
        // to 22399 to 22400. A step from 22450 by -100 thus ends at 22400.
        if (target > ELEVATION_LOW && target <= kAngleHalfTurn) clamped = ELEVATION_LOW;
        else if (target > kAngleHalfTurn && target < ELEVATION_HIGH) clamped = ELEVATION_HIGH;
        // The flip swings the azimuth round by half a turn while the elevation waits at the limit.
        // FlipStep gives the saved rate back with its sign turned, so -400 at the top becomes +400
        // down the other side. The update calls FlipStep before this method, so a new flip is
        // first checked one update later.
        if (clamped != target && !o.flipPending && o.cameraAzimuthRate == 0) {
            o.flipPending = 1;
            o.flipAzimuth = (uint16_t)Wrap(o.cameraAzimuthCommand + kAngleHalfTurn);
            o.flipElevationRate = o.cameraElevationRate;
            o.cameraElevationRate = 0;
            o.cameraAzimuthRate = FLIP_AZIMUTH_RATE;
        }
        target = clamped;
    }
    o.cameraElevationTarget = (uint16_t)target;
    o.cameraElevationLast = o.cameraElevation;
    o.cameraElevation = (uint16_t)Wrap(ApproachAngleByFrameTime((int16_t)o.cameraElevation, (int16_t)target,
                                                                ANGLE_STEP_MAX, ANGLE_FRACTION));
}

// The zoom keys move the distance out to 0x3000, in to 0x1B0 and, from there, on to 0x150.
static void DistanceStep(void)
{
    CameraOrbitRec &o = CameraOrbit;
    int32_t &distance = CameraSelectors.cameraDistance;
    if (o.cameraZoomDirection == 0) return;
    // A step is 1/32 of the distance at a frame factor of 65536, so zooming is proportional: at
    // 4096 it moves by 128.
    const int32_t s = ScaledByFrame((int64_t)(distance * 8) >> 8);
    if (o.cameraZoomDirection > 0) {
        distance = std::min(distance + s, (int32_t)CAMERA_DISTANCE_FAR);
    } else {
        const int32_t was = distance;
        distance -= s;
        // Coming in from outside, the zoom halts at the stop and the direction is cleared. A new
        // zoom request then starts at the stop, no longer above it, and can go on to the near
        // limit.
        if (was > CAMERA_DISTANCE_STOP && distance <= CAMERA_DISTANCE_STOP) {
            distance = CAMERA_DISTANCE_STOP;
            o.cameraZoomDirection = 0;
        }
    }
    distance = std::max(distance, (int32_t)CAMERA_DISTANCE_NEAR);
}

// The orbit point: the offset of the azimuth a and the elevation e at the distance, turned
// into the world by the object's full orientation or its heading alone.
static void OrbitPoint(const MOBJ *obj, int32_t a, int32_t distance, int32_t factor, bool full, bool goal)
{
    int32_t offset[3];
    if (PodView()) {
        // The pod camera sits at a fixed body offset; distance, factor and angles have no part in
        // it.
        std::copy(std::begin(POD_OFFSET), std::end(POD_OFFSET), offset);
        full = true;
    } else {
        const FixedSinCos sa = SinCosFixed(a), se = SinCosFixed(CameraOrbit.cameraElevation);
        // The y component is the negated sine, hence elevations just under a full turn place the
        // camera above the object.
        const int64_t unit[3] = {((int64_t)sa.sine * se.cosine) >> 14, -(int64_t)se.sine,
                                 ((int64_t)sa.cosine * se.cosine) >> 14};
        for (int i = 0; i < 3; i++) {
            // Distance 8192 leaves the unit vector as it is. Distance 0 stands for doubling it,
            // the same result as 16384.
            const int64_t u = distance ? (unit[i] * distance) >> 13 : unit[i] * 2;
            offset[i] = Sat32(u * factor);
        }
    }
    // With the full orientation the camera banks and pitches with the object; by heading alone the
    // orbit stays level.
    if (full) ObjectOffsetToWorld(obj, offset[0], offset[1], offset[2]);
    else ObjectOffsetToWorldByHeading(obj, offset[0], offset[1], offset[2]);
    // Without the flag the converted point is not used and the camera goes to whatever goal was
    // set before.
    if (goal) GoalAtBodyPoint();
}

// The camera moves to the goal; SteadyCam keeps its altitude while nothing else moved it.
static void FinalCopy(void)
{
    CameraPointRecordRec &c = CameraPointRecord;
    const CameraOrbitRec &o = CameraOrbit;
    c.x = c.goalX;
    c.xUnscaled = c.goalXUnscaled;
    c.z = c.goalZ;
    c.zoneX = c.goalZoneX;
    c.zoneZ = c.goalZoneZ;
    // The altitude is held only while the elevation stood still in this update and the zoom has
    // reached its target; a change of either lets the camera follow the goal again.
    const bool steady = g_viewState.steadyCam && !CameraSelectors.cameraPoint &&
                        o.cameraElevation == o.cameraElevationLast &&
                        (uint16_t)HeadState.zoomTarget == (uint16_t)g_viewCore.scaleZ;
    if (!steady) {
        c.altitude = c.goalAltitude;
        // The high word carries the sign of the altitude and has to be renewed with it.
        c.altitudeHigh = c.altitude < 0 ? -1 : 0;
    }
    CameraPointWorldRefresh();
}

// The order of the exits sets the priority of the sources. Scaling, zoom and the fly-by run before
// the tracking test, so they go on in views where the orbit does not.
void ViewCameraUpdate(void)
{
    CameraOrbitRec &o = CameraOrbit;
    const CameraSelectorsRec &sel = CameraSelectors;
    // 1.
    if (o.cameraFrozen) return;
    if (AimMode() == -1) AimMode() = 1;
    // 2.
    EastWestScaleUpdate(g_viewCore.eyeNsOffset, g_viewCore.eyeNsZone);
    ZoomSmoothStep();
    MOBJ *obj = g_viewCore.viewedObject;
    if (!obj) return;
    // 3.
    FlyByStep(obj);
    // 4.
    ObjectHeadingMatrix(obj);
    // 5.
    const bool running = !SimPaused || WorldBehindScreens;
    // This must come after FlyByStep: a fly-by turns tracking off itself, and its end would
    // otherwise never be noticed.
    if (sel.outsideView == 0 || !g_viewState.trackingCamera || g_viewState.cameraHold < 0 || !running) return;
    // 6.
    const int8_t scripted = sel.viewSelector;
    if (MapViewFlags.mapView && scripted == 0) {
        CameraPointRecordRec &c = CameraPointRecord;
        // The map camera goes straight to the object's position but keeps its own altitude.
        c.goalX = c.goalXUnscaled = obj->positionX;
        c.goalZ = obj->positionZ;
        c.goalAltitude = c.altitude;
        c.goalZoneX = obj->zoneX;
        c.goalZoneZ = obj->zoneZ;
        FinalCopy();
        return;
    }
    // 7.
    if (g_viewState.viewFlags & VIEW_FLAG_CAMERA_DONE) return;
    if (scripted == 5) return;
    if (scripted >= 2) {
        CameraApproachStep();
        return;
    }
    // 8.
    if (scripted == 0 && sel.outsideView > 0) {
        CarrierCameraPlace(sel.outsideView);
        return;
    }
    // 9.
    const bool pod = PodView();
    HeadingJumpStep(obj);
    if (!pod) {
        const int32_t size = ModelSizeOf(obj);
        // The usual size has 0x40 taken off first; the value for an object without a model goes in
        // unchanged.
        o.cameraDistanceFactor = ViewZoomFactor(size < 0 ? NO_MODEL_SIZE : size - 0x40);
    }
    // The preset comes first because the virtual cockpit step may cancel it and set its own
    // elevation and rates. FlipStep follows, so the azimuth and elevation steps see the rates of a
    // finished flip.
    PresetStep(obj);
    const VirtualCockpitInputRec in = VirtualCockpitInput();
    const bool vc = VirtualCockpitStep(in);
    FlipStep();
    const bool sweeping = EyeGroundFlags.collided != 0;
    const bool held = g_viewState.cameraHold < 0;
    const bool toward = HeadState.towardTargetView != 0;
    int32_t azimuth = o.cameraAzimuth;
    // While the eye collides, azimuth, roll offset and zoom stand still; the elevation may still
    // move and so lift the camera clear.
    if (!sweeping && !held) {
        AzimuthStep(toward, vc, in);
        RollOffsetStep(obj);
        // The roll offset is added to a copy, so it does not build up in the stored azimuth. An
        // offset of 12 turns the view by 192, or 2.4 degrees.
        azimuth = Wrap(o.cameraAzimuth + 16 * o.rollAzimuthOffset);
    }
    if (!held) ElevationStep(toward, vc, sweeping);
    // 10.
    int32_t distance = CameraSelectors.cameraDistance, factor = o.cameraDistanceFactor;
    if (pod) {
        distance = CAMERA_POD_DISTANCE;
        factor = CAMERA_POD_FACTOR;
    } else if (!sweeping) {
        DistanceStep();
        distance = CameraSelectors.cameraDistance;
    }
    // 11.
    const bool full = o.placementMode == 0 || o.placementMode == 4;
    OrbitPoint(obj, azimuth, distance, factor, full, scripted == 0);
    // 12.
    FinalCopy();
    // 13.
    if (toward && !pod) CameraTargetAngles();
}

// Linear for small sizes, quadratic from 1024 on: 100 gives 400, 2048 gives 16384. Sizes below 9
// count as 9, so the factor cannot become zero or negative.
int32_t ViewZoomFactor(int32_t r)
{
    const int64_t a = std::max(r, 9);
    const int64_t b = std::max(a, (int64_t)1024);
    return Sat32((a * b) >> 8);
}

// --- toward-target rates -----------------------------------------------------------------------

static int32_t HeadingOf(int64_t x, int64_t z)
{
    while (std::llabs(x) > INT32_MAX / 2 || std::llabs(z) > INT32_MAX / 2) x /= 2, z /= 2;
    // The height is passed as 0, so the angle depends on the horizontal direction alone. Halving
    // both components above brings them into 32 bits without changing the direction noticeably.
    const Vec3i v = VectorScaleToLength((int32_t)x, 0, (int32_t)z, 0x4000);
    int32_t angles[2];
    DirToAnglesI(v.x, v.y, v.z, angles);
    return Wrap(angles[1]);
}

static int32_t PitchOf(int64_t x, int64_t y, int64_t z)
{
    // All three components are halved together; shrinking one alone would tilt the direction.
    while (std::llabs(x) > INT32_MAX / 2 || std::llabs(y) > INT32_MAX / 2 || std::llabs(z) > INT32_MAX / 2)
        x /= 2, y /= 2, z /= 2;
    const Vec3i v = VectorScaleToLength((int32_t)x, (int32_t)y, (int32_t)z, 0x4000);
    int32_t angles[2];
    DirToAnglesI(v.x, v.y, v.z, angles);
    return Wrap(angles[0]);
}

void CameraTargetAngles(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    HeadStateRec &h = HeadState;
    if (!obj) return;
    // 1.
    EastWestScaleUpdate((int32_t)obj->positionZ, obj->zoneZ);
    const MOBJ *aim = nullptr;
    // In mode 2 the player's view aims at the marked mission object. If there is none, the
    // toward-target view is switched off and its rates cleared, so that old values do not go on
    // turning the camera.
    if (h.towardTargetView == 2 && ObjectIsPlayer(obj)) {
        aim = FindMarkedMissionObject();
        if (!aim) {
            h.towardTargetView = 0;
            h.presetHeading = h.presetPitch = 0;
            return;
        }
    } else if (TargetIsSlot(obj->target)) {
        aim = SimObjectSlot(TargetSlot(obj->target));
    }
    // Without a target slot the object's destination is the point to aim at.
    const int32_t target[3] = {aim ? aim->worldX : obj->destination[0], aim ? aim->worldAltitude : obj->destination[1],
                               aim ? aim->worldZ : obj->destination[2]};
    // 2.
    const int64_t v1[3] = {((int64_t)obj->worldX - target[0]) * g_eastWestScale.scale >> 16,
                           (int64_t)obj->worldAltitude - target[1], (int64_t)obj->worldZ - target[2]};
    const CameraPointRecordRec &c = CameraPointRecord;
    // Zone and fraction differences are added in unsigned arithmetic, so an overflow wraps in a
    // defined way before the cast back to signed.
    const int32_t v2[3] = {
        (int32_t)((uint32_t)((int32_t)(uint8_t)c.zoneX - obj->zoneX) * (uint32_t)kZoneWidth + (c.x - obj->positionX)),
        (int32_t)((uint32_t)c.altitude - (uint32_t)obj->altitude),
        (int32_t)((uint32_t)((int32_t)(uint8_t)c.zoneZ - obj->zoneZ) * (uint32_t)kZoneWidth + (c.z - obj->positionZ))};
    // 3.
    const int32_t h1 = HeadingOf(v1[0], v1[2]), h2 = HeadingOf(v2[0], v2[2]);
    // The wanted heading lies 1200, or 15 degrees, off the line from target to object, so the
    // object does not sit exactly on that line. For h1 = 28000 it is 400.
    int32_t d = (int16_t)(h2 - Wrap(h1 + 1200));
    // The short way round either side.
    int32_t heading = d < -kAngleHalfTurn ? d + kAngleFullTurn : d > kAngleHalfTurn ? d - kAngleFullTurn : d;
    // Within 2 degrees the rate is 0, which keeps the camera from hunting around the goal.
    h.presetHeading = (int16_t)(std::abs(heading) <= 160 ? 0 : heading);
    // 4.
    CameraOrbitRec &o = CameraOrbit;
    const int32_t p1 = PitchOf(v1[0], v1[1], v1[2]);
    const int32_t offset = p1 >= kAngleHalfTurn ? 1200 : -1200;
    // The offset moves 1/32 of the remaining way per call, so a change of side glides: from 0
    // toward 1200 the first step is 37.
    o.targetPitchOffset = (int16_t)(o.targetPitchOffset + ((offset - o.targetPitchOffset) >> 5));
    const int32_t q = p1 + o.targetPitchOffset;
    const int32_t p2 = PitchOf(v2[0], v2[1], v2[2]);
    d = (int16_t)(p2 - q);
    const int32_t w = d < 0 ? d + kAngleFullTurn : d > kAngleHalfTurn ? d - kAngleFullTurn : d;
    h.presetPitch = (int16_t)(std::abs(w) <= 160 ? 0 : -w);
}

// --- the scripted approach ---------------------------------------------------------------------

enum class Move { None, Plain, Mid, Behind768, Behind256, Ahead48, Goal };

// The camera-to-goal distance, 32-bit differences with the zones.
static uint32_t GoalDistance(void)
{
    const CameraPointRecordRec &c = CameraPointRecord;
    const int64_t dx = Along(c.goalZoneX, c.goalX) - Along(c.zoneX, c.x);
    const int64_t dz = Along(c.goalZoneZ, c.goalZ) - Along(c.zoneZ, c.z);
    // Saturating keeps a very distant goal distant; a wrapped difference could look like an
    // arrival.
    return ApproxDistance3D(Sat32(dx), Sat32((int64_t)c.goalAltitude - c.altitude), Sat32(dz));
}

static void CountdownStep(void)
{
    CameraOrbitRec &o = CameraOrbit;
    // PlainMove starts the count at 5 and calls this at once, leaving four further calls from
    // stage 6 before the approach ends.
    if (o.approachCountdown > 0) o.approachCountdown--;
    if (o.approachCountdown == 0) {
        g_viewState.viewFlags |= VIEW_FLAG_CAMERA_DONE;
        CameraSelectors.viewSelector = 0;
        MapViewFlags.mapView = 0;
    }
}

// The goal between camera and object: x and z 13/32 of the way, the altitude a quarter.
static void MidGoal(const MOBJ *obj)
{
    CameraPointRecordRec &c = CameraPointRecord;
    uint32_t zone;
    const int64_t cx = Along(c.zoneX, c.x), ox = Along(obj->zoneX, obj->positionX);
    // For a camera at 0 and an object at 3200 the goal is 1300. The goal is worked out again with
    // each such step, so it draws nearer as the camera does.
    Split(cx + (ox - cx) * 13 / 32, 16, &c.goalX, &c.goalZoneX);
    const int64_t cu = Along(c.zoneX, c.xUnscaled);
    // The unscaled x gets its own fraction, but its zone is discarded: the record has one goal
    // zone, taken from the scaled x.
    Split(cu + (ox - cu) * 13 / 32, 16, &c.goalXUnscaled, &zone);
    const int64_t cz = Along(c.zoneZ, c.z), oz = Along(obj->zoneZ, obj->positionZ);
    Split(cz + (oz - cz) * 13 / 32, 8, &c.goalZ, &c.goalZoneZ);
    c.goalAltitude = Sat32((3 * (int64_t)c.altitude + obj->altitude) / 4);
}

// The camera advances by the approach's step toward the goal, 128 long shifted by s (s + 1
// above 1), averaged with the last step.
static void GoalMove(int s)
{
    CameraPointRecordRec &c = CameraPointRecord;
    int64_t d[3] = {Along(c.goalZoneX, c.goalX) - Along(c.zoneX, c.x), (int64_t)c.goalAltitude - c.altitude,
                    Along(c.goalZoneZ, c.goalZ) - Along(c.zoneZ, c.z)};
    // Halving all components together keeps the direction, and only the direction matters, as the
    // length is set to 128 next.
    while (std::llabs(d[0]) > INT32_MAX / 2 || std::llabs(d[1]) > INT32_MAX / 2 || std::llabs(d[2]) > INT32_MAX / 2)
        d[0] /= 2, d[1] /= 2, d[2] /= 2;
    const Vec3i dir = VectorScaleToLength((int32_t)d[0], (int32_t)d[1], (int32_t)d[2], 128);
    // For s = 1 the step is 256, for s = 2 it is already 1024 and for s = 14 about 4.2 million. It
    // is a step per call and does not depend on frame time.
    const int shift = s > 1 ? s + 1 : s;
    const int32_t step[3] = {dir.x * (1 << shift), dir.y * (1 << shift), dir.z * (1 << shift)};
    int32_t *v = c.velocity;
    // A zero velocity marks the first step, which is taken in full. Later steps are averaged with
    // the last one, so turns and changes of speed come in gradually.
    if (v[0] == 0 && v[1] == 0 && v[2] == 0) {
        for (int i = 0; i < 3; i++) v[i] = step[i];
    } else {
        for (int i = 0; i < 3; i++) v[i] = (int32_t)(((int64_t)v[i] + step[i]) / 2);
    }
    uint32_t zone;
    // Must be read before the next line, which replaces the zone this position is built on.
    const int64_t unscaled = Along(c.zoneX, c.xUnscaled) + v[0];
    Split(Along(c.zoneX, c.x) + v[0], 16, &c.x, &c.zoneX);
    Split(unscaled, 16, &c.xUnscaled, &zone);
    c.altitude = Sat32((int64_t)c.altitude + v[1]);
    c.altitudeHigh = c.altitude < 0 ? -1 : 0;
    Split(Along(c.zoneZ, c.z) + v[2], 8, &c.z, &c.zoneZ);
    CameraPointWorldRefresh();
}

// A plain move: arrival near the object ends it (and starts the countdown of the start zoom's
// kinds), else a goal move.
static void PlainMove(const MOBJ *obj, uint32_t d, int s)
{
    CameraPointRecordRec &c = CameraPointRecord;
    // The distance passed in is to the goal. Only when that is short and the zones agree is the
    // real distance to the object measured, and equal zones let plain 32-bit differences do.
    if (d <= 65536 && (uint8_t)c.zoneX == obj->zoneX && (uint8_t)c.zoneZ == obj->zoneZ) {
        d = ApproxDistance3D((int32_t)(obj->positionX - c.x), (int32_t)((uint32_t)obj->altitude - (uint32_t)c.altitude),
                             (int32_t)(obj->positionZ - c.z));
        const int32_t size = ModelSizeOf(obj);
        // The arrival radius grows with the model: size 320 gives 256 x 192 = 49152.
        const int64_t radius = size < 0 ? 16384 : (int64_t)(size - 0x40) * 192;
        if ((int64_t)d <= radius) {
            // Other kinds simply stop moving on arrival, without the countdown.
            if (CameraSelectors.viewSelector >= 6) {
                Stage() = 6;
                CameraOrbit.approachCountdown = 5;
                AimMode() = 0;
                CountdownStep();
            }
            return;
        }
    }
    GoalMove(s);
}

static void DoMove(const MOBJ *obj, Move move, uint32_t d, int s)
{
    // The goals tied to the object are set again at each step because it may be moving. Plain
    // keeps the goal as it stands, and Goal skips the arrival test at the object.
    switch (move) {
    case Move::Mid: MidGoal(obj); break;
    case Move::Behind768: ViewPointFromObjectOffset(0, 0, -768), GoalAtBodyPoint(); break;
    case Move::Behind256: ViewPointFromObjectOffset(0, 0, -256), GoalAtBodyPoint(); break;
    case Move::Ahead48: ViewPointFromObjectOffset(0, 0, 48), GoalAtBodyPoint(); break;
    case Move::Goal: GoalMove(s); return;
    default: break;
    }
    PlainMove(obj, d, s);
}

struct ApproachTest {
    uint32_t over;  // the test holds for d above it
    Move move;
    int s;
};

// The first test that holds, or Move::None.
template <size_t N>
static bool FirstHolding(const ApproachTest (&tests)[N], uint32_t d, ApproachTest *out)
{
    // The first hit wins, so a table must run from the largest threshold to the smallest. In stage
    // 2 a distance of 400000 passes both tests and has to get the faster shift 8.
    for (const ApproachTest &t : tests)
        if (d > t.over) {
            *out = t;
            return true;
        }
    return false;
}

void CameraApproachStep(void)
{
    CameraOrbitRec &o = CameraOrbit;
    CameraPointRecordRec &c = CameraPointRecord;
    const MOBJ *obj = g_viewCore.viewedObject;
    if (!obj) return;
    // Measured once, against the goal of the previous step; all stages passed in this call judge
    // the same distance.
    const uint32_t d = GoalDistance();
    ApproachTest t{0, Move::None, 0};
    bool chosen = false;
    // Each stage's tests, then what its end does: a move of its own or the next stage's tests.
    static const ApproachTest stage1[] = {{2097152, Move::Mid, 11}, {917504, Move::Mid, 9}};
    static const ApproachTest stage2[] = {{393216, Move::Mid, 8}, {196608, Move::Mid, 7}};
    static const ApproachTest stage3[] = {{393216, Move::Behind768, 7}, {196608, Move::Behind768, 5},
                                          {65536, Move::Behind768, 4},  {53248, Move::Behind768, 4},
                                          {32768, Move::Behind768, 3}};
    static const ApproachTest stage4[] = {{16384, Move::Plain, 2}, {10240, Move::Plain, 2}};
    static const ApproachTest stage7[] = {{8388608, Move::Goal, 14}};
    static const ApproachTest stage78[] = {{8388608, Move::Goal, 14}, {1048576, Move::Goal, 12}};
    switch (Stage()) {
    case 0:
        // The map view stays on while the goal is farther than this and is switched off below it.
        if (d > 29360128) {
            t = {0, Move::Plain, 14}, chosen = true;
            break;
        }
        AimMode() = 1;
        MapViewFlags.mapView = 0;
        if (d > 13631488) {
            t = {0, Move::Plain, 12}, chosen = true;
            break;
        }
        Stage() = 1;
        if (d > 7340032) {
            t = {0, Move::Mid, 12}, chosen = true;
            break;
        }
        [[fallthrough]];
    case 1:
        if ((chosen = FirstHolding(stage1, d, &t))) break;
        // The stage is advanced before its closing test, so the approach does not fall back if the
        // distance grows again. In stage 1, 700000 still gets a Mid move with shift 9, while
        // 300000 falls through to stage 2 and gets shift 7.
        Stage() = 2;
        if (d > 655360) {
            t = {0, Move::Mid, 9}, chosen = true;
            break;
        }
        [[fallthrough]];
    case 2:
        if ((chosen = FirstHolding(stage2, d, &t))) break;
        Stage() = 3;
        if (d > 131072) {
            t = {0, Move::Behind768, 7}, chosen = true;
            break;
        }
        [[fallthrough]];
    case 3:
        if ((chosen = FirstHolding(stage3, d, &t))) break;
        Stage() = 4;
        t = {0, Move::Behind256, 3}, chosen = true;
        break;
    case 4:
        if ((chosen = FirstHolding(stage4, d, &t))) break;
        Stage() = 5;
        t = {0, Move::Ahead48, 2}, chosen = true;
        break;
    case 5:
        // Goes on toward the point last set in stage 4 until PlainMove finds the object within its
        // arrival radius.
        t = {0, Move::Plain, 1}, chosen = true;
        break;
    case 6:
        CountdownStep();
        return;
    case 7:
        if (g_viewState.playerOnScreen == 0) {
            if ((chosen = FirstHolding(stage7, d, &t))) break;
            // True for a descent of more than 1048576 units in the last step: such a fall is
            // carried on with a smaller step before the stage may end.
            if ((c.velocity[1] >> 16) < -16 && d > 1048576) {
                t = {0, Move::Goal, 12}, chosen = true;
                break;
            }
        }
        CameraSelectors.viewSelector = 3;
        // The freeze makes ViewCameraUpdate return at its very start, so stage 8 waits until the
        // flag is cleared elsewhere.
        o.cameraFrozen = 1;
        Stage() = 8;
        // Stage 8 approaches the viewed object once the flow lets the camera go again.
        c.goalX = c.goalXUnscaled = obj->positionX;
        c.goalAltitude = obj->altitude;
        c.goalZ = obj->positionZ;
        c.goalZoneX = obj->zoneX;
        c.goalZoneZ = obj->zoneZ;
        return;
    case 8:
        if ((chosen = FirstHolding(stage78, d, &t))) break;
        CameraSelectors.viewSelector = 4;
        o.cameraFrozen = 1;
        return;
    default:
        return;
    }
    if (chosen) DoMove(obj, t.move, d, t.s);
}

// --- the flight start's goal set-ups -----------------------------------------------------------

void ViewSequenceEyeRead(void)
{
    CameraPointRecordRec &c = CameraPointRecord;
    c.goalX = c.x;
    c.goalXUnscaled = c.xUnscaled;
    c.goalZ = c.z;
    // For a camera above zero the goal is three quarters of its altitude at the same place: 4000
    // gives 3000.
    c.goalAltitude = (int32_t)((uint32_t)c.altitude - ((uint32_t)c.altitude >> 2));
    c.goalZoneX = c.zoneX;
    c.goalZoneZ = c.zoneZ;
}

void CameraEyeCopyPlayer(void)
{
    const MOBJ *player = SimObjectSlot(0);
    if (!player) return;
    BodyPointWorld &p = g_bodyPointWorld;
    // Filled by hand in place of a body conversion. With no offset from the player the scaled and
    // the flat x are the same.
    p.flatEwOffset = p.ewOffset = (int32_t)player->positionX;
    p.altitude = player->altitude;
    p.nsOffset = (int32_t)player->positionZ;
    // The work point takes the player's zones as well, so the goal lies at the player.
    p.ewZone = player->zoneX;
    p.nsZone = player->zoneZ;
    GoalAtBodyPoint();
}

void CameraTargetClear(void)
{
    CameraPointRecordRec &c = CameraPointRecord;
    // The goal stays; zero velocity makes the next GoalMove take its first step in full.
    c.velocity[0] = c.velocity[1] = c.velocity[2] = 0;
}

// --- the view distance -------------------------------------------------------------------------

void ViewSequenceEyeOffset(const MOBJ *obj)
{
    if (!obj) return;
    // The distance is taken to a point 5881 behind the object's origin, not to the origin.
    ObjectBodyToWorld(obj, 0, 0, -5881);
    const BodyPointWorld &p = g_bodyPointWorld;
    const ViewParams &v = g_viewParams;
    const int64_t dx = ((int64_t)ZoneToWorld(p.ewOffset, p.ewZone) - v.eyeGlobalX) * g_eastWestScale.scale >> 8;
    // The low byte of both altitudes is dropped and the difference scaled back by 256, which
    // matches the steps of the other two axes.
    const int64_t dy = (((int64_t)p.altitude >> 8) - (g_viewCore.eyeAltitude >> 8)) * 256;
    const int64_t dz = ((int64_t)ZoneToWorld(p.nsOffset, p.nsZone) - v.eyeGlobalZ) * 256;
    const uint32_t d = ApproxDistance3D(Sat32(dx), Sat32(dy), Sat32(dz));
    // Capped at 0x7FFFFF, and compared as unsigned so that a huge distance cannot pass as
    // negative.
    CameraOrbit.viewDistance = (int32_t)std::min<uint32_t>(d, VIEW_DISTANCE_MAX);
}

void ViewSequenceEyeOffsetViewed(void)
{
    ViewSequenceEyeOffset(g_viewCore.viewedObject);
}

void ViewSequenceEyeOffsetC(const void *obj)
{
    // The pointer is untyped, so it is checked against the object pool before the cast; a foreign
    // one traps and leaves the distance unchanged.
    if (IsOutsideObjectPool(obj)) {
        DebugTrap();
        return;
    }
    ViewSequenceEyeOffset(static_cast<const MOBJ *>(obj));
}

Vec3i ViewTransformPoint(Vec3i v, const MOBJ *obj)
{
    ObjectWorldToBodyI(obj, &v.x, &v.y, &v.z);
    return v;
}

// --- the ejection's requests --------------------------------------------------------------------

int CameraNumberedSelected(void) { return 0; }

void CameraChoiceSet(int choice)
{
    // Anything outside the presets means free orbit, and the view counts as changed either way.
    CameraOrbit.placementMode = (int8_t)(choice >= 0 && choice < CAMERA_PRESETS ? choice : -1);
    g_viewState.viewChanged = 1;
}

void CameraOutsideSelect(void)
{
    // Already outside in the orbit view, nothing is marked as changed. The value -1 is nonzero but
    // not positive, so ViewCameraUpdate takes the orbit and no carrier camera.
    if (CameraSelectors.outsideView == -1) return;
    CameraSelectors.outsideView = -1;
    g_viewState.viewChanged = 1;
}

void ViewEjectionStart(void)
{
    HeadStateRec &h = HeadState;
    h.headPanState = h.pitchPanState = 3;
    h.viewPresetIndex = EJECTION_VIEW_PRESET;
}

void ViewRendererFlagClear(void) {}
