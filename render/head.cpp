// Cockpit head movement: the heading and pitch steps of the head in their states, the view
// presets, the zoom, the view shake and sag, and the toward-target head angles.
#include "render/head.h"

#include <algorithm>
#include <cstdlib>

#include "cockpit/viewcmds.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/renderopts.h"
#include "gfx/viewparams.h"
#include "render/camera.h"
#include "sim/events.h"
#include "sim/framesteps.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/simscene.h"

// The start values match preset 1: pitch -80 is one degree up at 80 units to the degree, and zoom
// target 256 equals that record's divisor. The other fields start at zero, so no pan, virtual
// cockpit or toward-target view is under way.
static HeadStateRec HeadStateStart(void)
{
    HeadStateRec s{};
    s.viewPresetIndex = 1;
    s.presetPitch = -80;
    s.zoomTarget = 256;
    return s;
}

HeadStateRec HeadState = HeadStateStart();

// --- the preset tables -------------------------------------------------------------------------

// Records 0 to 5 and 10 to 13 are the same in every table, but for record 0 of kind 3; records
// 6 to 9 are the kind's own.
#define VIEW_PRESETS_1_TO_5 \
    {0, 0, 0, 0, -80, 256}, {0, 0, 0, 7200, 0, 256}, {0, 0, 0, -7200, 0, 256}, \
    {0, 0, 0, 13600, 0, 256}, {0, 0, 0, -13600, 0, 256}
#define VIEW_PRESETS_10_TO_13 \
    {-64, -2, 0, 0, 2400, 520}, {64, -2, 0, 0, 2400, 528}, {0, 0, 0, 0, 1200, 512}, \
    {0, 0, 0, 0, 4800, 256}
#define VIEW_PRESET_0 {0, -8, 0, 0, -80, 256}

// Six shared records, four of the kind's own and four shared make 14. A record left out of the
// initialiser would be zero-filled, and its zero zoom divisor would make ViewPresetStep divide by
// zero.
static const ViewPresetRecord s_presetsKind2[VIEW_PRESETS] = {
    VIEW_PRESET_0, VIEW_PRESETS_1_TO_5,
    {0, -72, 0, 0, 2400, 448}, {-80, -48, 0, 0, 2400, 520}, {80, -48, 0, 0, 2400, 528}, {0, -68, 0, 0, 4320, 528},
    VIEW_PRESETS_10_TO_13,
};
static const ViewPresetRecord s_presetsKind1[VIEW_PRESETS] = {
    VIEW_PRESET_0, VIEW_PRESETS_1_TO_5,
    {0, -20, 0, 0, 3680, 576}, {-80, -38, 0, 0, 1792, 558}, {80, -38, 0, 0, 1792, 558}, {0, -66, 0, 0, 3040, 576},
    VIEW_PRESETS_10_TO_13,
};
// Record 0 of the kind-3 table sits far outside the cockpit and looks straight down; the pitch
// step's clamp ends it at 90 degrees.
static const ViewPresetRecord s_presetsKind3[VIEW_PRESETS] = {
    {1088, -704, -2176, 0, 96000, 256}, VIEW_PRESETS_1_TO_5,
    {0, -2, 0, 0, 2400, 558}, {-8, -2, 0, 0, 2400, 528}, {80, -32, 0, 0, 1792, 558}, {0, -20, 0, 0, 3680, 576},
    VIEW_PRESETS_10_TO_13,
};
static const ViewPresetRecord s_presetsOther[VIEW_PRESETS] = {
    VIEW_PRESET_0, VIEW_PRESETS_1_TO_5,
    {0, -20, 0, 0, 3680, 576}, {-80, -18, 0, 0, 1792, 558}, {80, -18, 0, 0, 1792, 558}, {0, -20, 0, 0, 3680, 576},
    VIEW_PRESETS_10_TO_13,
};

// Kinds other than 1, 2 and 3 share the last table, and an index out of range falls back to record
// 1, the level forward view. The reference points into static tables, so it stays valid.
const ViewPresetRecord &ViewPresetOf(int cockpitKind, int index)
{
    const ViewPresetRecord *table = cockpitKind == 2   ? s_presetsKind2
                                    : cockpitKind == 1 ? s_presetsKind1
                                    : cockpitKind == 3 ? s_presetsKind3
                                                       : s_presetsOther;
    return table[index >= 0 && index < VIEW_PRESETS ? index : 1];
}

static const ViewPresetRecord &CurrentPreset(void)
{
    return ViewPresetOf(CockpitKind, HeadState.viewPresetIndex);
}

// --- common helpers ----------------------------------------------------------------------------

constexpr int32_t HEAD_RIGHT_LIMIT = 13600, HEAD_LEFT_LIMIT = 15200;   // 170 degrees either way
// 8000 is 100 degrees right; 20800 is 260 degrees, which is 100 degrees left. Headings run from 0
// up to a full turn of 28800, so left limits lie in the upper half.
constexpr int32_t PILOT_RIGHT_LIMIT = 8000, PILOT_LEFT_LIMIT = 20800;  // an ejected pilot's head
// 90 and 70 degrees. Positive pitch looks down, so the pilot's tighter value applies to looking
// down alone.
constexpr int32_t PITCH_LIMIT = 7200, PILOT_PITCH_LIMIT = 5600;        // the pitch target's clamps
// 22400 is 280 degrees, or 80 degrees up, and 6400 is 80 degrees down.
constexpr int32_t PAN_UP_LIMIT = 22400, PAN_DOWN_LIMIT = 6400;         // the pitch keys' limits
constexpr int32_t HEAD_MAX_STEP = 0x5A0, PANEL_TILT_MAX_STEP = 0x80;
constexpr int32_t HEAD_RATE = 0x12, PITCH_RATE = 10, PRESET_RATE = 0x40;
constexpr int32_t SNAP_DEAD_BAND = 80;                                 // one degree
constexpr uint32_t VC_RELEASE_MS = 500;
constexpr int32_t LEAN_LOAD_MIN = 0x480, PITCH_LOAD_MIN = 0x500;
constexpr int32_t LOOK_BACK_RIGHT = 12800, LOOK_BACK_LEFT = 16000;     // 160 and 200 degrees

static uint32_t ClockNow(void)
{
    return (uint32_t)SimClock.elapsedMs;
}

// The signed difference keeps the order right when the 32-bit millisecond clock wraps: now 5
// against t 0xFFFFFFFB gives 10, so the time has passed. It holds while the two times are less
// than 2^31 ms apart.
static bool Before(uint32_t now, uint32_t t)
{
    return (int32_t)(now - t) < 0;
}

// The remainder keeps the sign of its operand, so a negative angle needs the extra turn: -80
// becomes 28720.
static int32_t WrapAngle(int32_t a)
{
    a %= kAngleFullTurn;
    return a < 0 ? a + kAngleFullTurn : a;
}

// The distance of two angles round the circle.
static int32_t AngleApart(int32_t a, int32_t b)
{
    // Angles 28700 and 100 differ by 28600, which is more than half a turn, so the result is 200.
    int32_t d = WrapAngle(a - b);
    return d > kAngleHalfTurn ? kAngleFullTurn - d : d;
}

// The frame factor has 16 fraction bits, so 0x10000 leaves the amount as it is. The 64-bit amount
// keeps the product from overflowing before the shift.
static int32_t ScaledByFrame(int64_t amount)
{
    return (int32_t)((amount * FrameFactor16) >> 16);
}

static bool PodView(void)
{
    return g_viewState.podViewMode != 0;
}

static bool ViewedPilot(void)
{
    const MOBJ *obj = g_viewCore.viewedObject;
    return obj && ObjectCategoryOf(obj) == OBJCAT_PILOT;
}

// The head moves with the load (preset 1's lean and pitch) while the option is on and the
// camera is not held.
static bool HeadMotionGate(void)
{
    return HeadState.viewPresetIndex == 1 && g_renderOptions.headMotion && g_viewState.cameraHold == 0;
}

// Moving the step times to now matters as much as clearing the states: the next key pan measures
// its elapsed time from here and does not jump by the time spent under another control.
static void PanStatesStop(uint32_t now)
{
    HeadStateRec &s = HeadState;
    s.headPanState = s.pitchPanState = 0;
    s.headStepTime = s.pitchStepTime = now;
}

// --- heading -----------------------------------------------------------------------------------

// The head toward the target: the preset or toward-target heading, or the stick's, clamped so
// the head never turns through the back nor further than its limits.
static void HeadHeadingToTarget(uint32_t now, const VirtualCockpitInputRec &in)
{
    HeadStateRec &s = HeadState;
    ViewParams &v = g_viewParams;
    bool toward = s.towardTargetView != 0;
    bool preset = s.headPanState == 3;
    // The heading opposite the head's present one. The clamps below keep the target just short of
    // it, so the shorter way round leads through the front.
    int32_t behind = WrapAngle(v.headHeading + kAngleHalfTurn);
    // The stick's deflection is squared with its sign kept, which gives fine control near the
    // centre: x of 50 asks for -2500, about 31 degrees left, and x of 100 for -10000, which is 125
    // degrees.
    int32_t t = (preset || toward) ? s.presetHeading : -in.x * std::abs(in.x);
    bool pilot = ViewedPilot();
    if (t < 0) {
        t += kAngleFullTurn;
        // With the head at 1600 (20 degrees right), behind is 16000. A target of -13000 becomes
        // 15800 and is raised to 16001, which is 14399 units away leftward through the front. The
        // bound moves along with the head from frame to frame.
        int32_t low = std::max(behind + 1, pilot ? PILOT_LEFT_LIMIT : HEAD_LEFT_LIMIT);
        if (!PodView() && t < low) t = low;
    } else if (!PodView()) {
        // The mirror case: a head at 27200 has 12800 behind it, so a right-hand target stops at
        // 12799 until the head has come round further.
        int32_t high = std::min(behind - 1, pilot ? PILOT_RIGHT_LIMIT : HEAD_RIGHT_LIMIT);
        if (t > high) t = high;
    }
    t = WrapAngle(t);

    int32_t h = v.headHeading;
    // Within one degree the head locks on to the target instead of trailing it. Beyond that it
    // approaches at a limited step; the 16-bit casts hold because a wrapped angle stays below
    // 28800.
    if (toward && AngleApart(h, t) < SNAP_DEAD_BAND)
        h = t;
    else
        h = ApproachAngleByFrameTime((int16_t)h, (int16_t)t, HEAD_MAX_STEP, (preset || toward) ? PRESET_RATE : HEAD_RATE);
    v.headHeading = (uint16_t)WrapAngle(h);
    s.headStepTime = now;
}

// The pan keys, after the virtual-cockpit control's release: a short tap of the control turns
// the head back to preset 1.
static void HeadHeadingKeys(uint32_t now, const VirtualCockpitInputRec &in)
{
    HeadStateRec &s = HeadState;
    ViewParams &v = g_viewParams;
    // The release is handled here because HeadHeadingStep comes to this function once neither the
    // key nor a button holds the control. HeadPitchStep runs afterwards and already sees the new
    // states.
    if (s.virtualCockpitActive && !in.anyButton) {
        PanStatesStop(now);
        if (Before(now, s.vcReleaseDeadline)) {
            // State 3 hands both axes to the preset. The step time was just set to now, so the key
            // code below adds nothing to the heading in this frame; HeadHeadingStep takes the
            // preset up in the next one.
            s.headPanState = s.pitchPanState = 3;
            s.viewPresetIndex = 1;
            ViewPanelModeRefresh();
            g_simConfig.cockpitHidden = g_simConfig.cockpitFlag;
        }
        s.virtualCockpitActive = 0;
        s.towardTargetView = 0;
    }

    // A reference, so the changes below are kept: 1 or -1 is a fresh press, 2 or -2 a continuing
    // pan, and the sign gives the direction, positive to the right.
    int8_t &st = s.headPanState;
    if (st == 1 || st == -1) s.headRepeatTime = now;
    // While the repeat delay runs the step time still follows the clock; otherwise the whole delay
    // would be added to the first repeated step. A fresh press has just set the repeat time to now
    // and passes.
    if (Before(now, s.headRepeatTime)) {
        s.headStepTime = now;
        return;
    }
    if (st == 0) return;
    // Four units per millisecond before frame scaling: 20 ms gives 80 units, one degree.
    int64_t amount = (int64_t)(int32_t)(now - s.headStepTime) * 4;
    if (st == 1 || st == -1) {
        // A fresh press moves by half the snap step whatever the elapsed time, then becomes a
        // continuing pan.
        amount = g_displayModeParams.headHeadingSnapStep / 2;
        st = st > 0 ? 2 : -2;
    }
    int32_t step = ScaledByFrame(amount);
    int32_t h = v.headHeading;
    bool pod = PodView();
    if (st > 0) {
        // The half is noted before the step, because crossing the front from the left must wrap,
        // not clamp: 28760 plus 80 becomes 40. In the right half 13560 plus 80 stops at 13600 and
        // ends the pan.
        bool leftHalf = h >= kAngleHalfTurn;
        h += step;
        if (leftHalf) {
            if (h >= kAngleFullTurn) h -= kAngleFullTurn;
        } else if (!pod && h > HEAD_RIGHT_LIMIT) {
            h = HEAD_RIGHT_LIMIT;
            st = 0;
        }
    } else {
        // Leftward, 40 minus 80 wraps to 28760. Since the head started in the right half, the left
        // limit is not tested in that step.
        bool leftHalf = h > kAngleHalfTurn;
        h -= step;
        if (h < 0) h += kAngleFullTurn;
        if (leftHalf) {
            if (!pod && h < HEAD_LEFT_LIMIT) {
                h = HEAD_LEFT_LIMIT;
                st = 0;
            }
        } else {
            st = -2;
        }
    }
    v.headHeading = (uint16_t)WrapAngle(h);
    s.headStepTime = now;
}

// Chooses between a target-driven head and the pan keys. It must run before HeadPitchStep, which
// reads the preset pitch and the virtual-cockpit flag that are set on the way through here.
static void HeadHeadingStep(uint32_t now, const VirtualCockpitInputRec &in)
{
    HeadStateRec &s = HeadState;
    bool toTarget;
    if (s.headPanState == 3) {
        // Must come first: it writes the preset heading that HeadHeadingToTarget then follows.
        ViewPresetStep();
        toTarget = true;
    } else {
        bool control;  // the virtual-cockpit control or the toward-target view has the head
        bool button2 = !g_renderOptions.virtualCockpitButton && (in.buttons & VC_BUTTON_2);
        if (s.towardTargetView) {
            control = true;
        } else if (!s.virtualCockpitKey && !in.anyButton) {
            control = false;
        } else if (s.virtualCockpitActive) {
            // Once the control is active, holding some button is enough to keep it; starting it
            // takes the key or button 2.
            control = true;
        } else if (!s.virtualCockpitKey && !button2) {
            control = false;
        } else {
            // The deadline counts from the moment of taking hold, so a release within 500 ms
            // counts as a tap in HeadHeadingKeys.
            s.vcReleaseDeadline = now + VC_RELEASE_MS;
            s.virtualCockpitActive = 1;
            control = true;
        }
        // The target angles are worked out in the toward-target view alone. When that fails, the
        // pan keys get the head in this same frame.
        toTarget = control && (!s.towardTargetView || TowardTargetHeadAngles());
    }
    if (toTarget)
        HeadHeadingToTarget(now, in);
    else
        HeadHeadingKeys(now, in);
}

// --- pitch -------------------------------------------------------------------------------------

static void HeadPitchKeys(uint32_t now)
{
    HeadStateRec &s = HeadState;
    ViewParams &v = g_viewParams;
    int8_t &st = s.pitchPanState;
    if (st == 1 || st == -1) s.pitchRepeatTime = now;
    if (Before(now, s.pitchRepeatTime)) {
        s.pitchStepTime = now;
        return;
    }
    if (st == 0) return;
    // Three units per millisecond before frame scaling, a little slower than the heading's four.
    int64_t amount = (int64_t)(int32_t)(now - s.pitchStepTime) * 3;
    if (st == 1 || st == -1) {
        amount = g_displayModeParams.headPitchSnapStep / 2;
        st = st > 0 ? 2 : -2;
    }
    int32_t step = ScaledByFrame(amount);
    int32_t p = v.headPitch;
    if (st > 0) {
        // Moving up subtracts. From the lower half, 40 minus 80 wraps to 28760; from the upper
        // half, 22440 minus 80 stops at 22400. Unlike the heading, the pan state stays set at the
        // limit.
        bool lowerHalf = p <= kAngleHalfTurn;
        p -= step;
        if (lowerHalf) {
            if (p < 0) p += kAngleFullTurn;
            st = 2;
        } else if (p < PAN_UP_LIMIT) {
            p = PAN_UP_LIMIT;
        }
    } else {
        bool upperHalf = p > kAngleHalfTurn;
        p += step;
        if (upperHalf) {
            if (p >= kAngleFullTurn) p -= kAngleFullTurn;
        } else if (!PodView() && p > PAN_DOWN_LIMIT) {
            p = PAN_DOWN_LIMIT;
        }
    }
    v.headPitch = (uint16_t)WrapAngle(p);
    s.pitchStepTime = now;
}

static void HeadPitchStep(uint32_t now, const VirtualCockpitInputRec &in)
{
    HeadStateRec &s = HeadState;
    ViewParams &v = g_viewParams;
    int8_t st = s.pitchPanState;
    bool pod = PodView();
    int32_t target;
    // State 3 is a chosen preset. State 6 follows the same record but with the much smaller step
    // limit of 0x80.
    if (st == 3 || st == 6) {
        const ViewPresetRecord &p = CurrentPreset();
        s.headOffsetY = pod ? p.offsetY : SmoothStepShift2(p.offsetY, s.headOffsetY);
        int32_t pitch = p.pitch;
        if (HeadMotionGate() && g_simScene.loadM >= PITCH_LOAD_MIN) pitch += g_simScene.loadA;
        // The 16-bit cast also affects the 96000 of the kind-3 table: it becomes 30464, still
        // positive, so the clamp below brings it to 7200, straight down.
        s.presetPitch = (int16_t)pitch;
        target = s.presetPitch;
    } else if (s.towardTargetView) {
        // TowardTargetHeadAngles left this pitch during the heading step of the same frame.
        target = s.presetPitch;
    } else {
        bool button2 = !g_renderOptions.virtualCockpitButton && (in.buttons & VC_BUTTON_2);
        // The same test as in HeadHeadingStep, so both axes change hands in the same frame. A pod
        // view does not use the pitch keys.
        bool keys = !pod && ((!s.virtualCockpitKey && !in.anyButton) ||
                             (!s.virtualCockpitActive && !s.virtualCockpitKey && !button2));
        if (keys) {
            HeadPitchKeys(now);
            return;
        }
        // Linear, unlike the heading: y of 100 asks for -6400, which is 80 degrees up.
        target = -in.y * 64;
    }

    if (target < 0) {
        // A target of -9000 is held at -7200 and stored as 21600, which is 90 degrees up.
        target = std::max(target, -PITCH_LIMIT) + kAngleFullTurn;
    } else {
        target = std::min(target, ViewedPilot() ? PILOT_PITCH_LIMIT : PITCH_LIMIT);
    }
    // A pending repeat delay holds the pitch still even for a preset or stick target, while the
    // step time below goes on following the clock.
    if (!Before(now, s.pitchRepeatTime)) {
        bool toward = s.towardTargetView != 0;
        int32_t rate = (st == 3 || st == 6 || toward) ? PRESET_RATE : PITCH_RATE;
        int32_t maxStep = st == 6 ? PANEL_TILT_MAX_STEP : HEAD_MAX_STEP;
        int32_t p = v.headPitch;
        if (toward && AngleApart(p, target) < SNAP_DEAD_BAND)
            p = target;
        else
            p = ApproachAngleByFrameTime((int16_t)p, (int16_t)target, maxStep, rate);
        v.headPitch = (uint16_t)WrapAngle(p);
    }
    s.pitchStepTime = now;
}

// --- the frame's step --------------------------------------------------------------------------

void ViewSequenceStep(void)
{
    // A negative hold stops the whole step. A positive one leaves the head movable and stops just
    // the shake, the sag and the load-driven motion.
    if (g_viewState.cameraHold < 0 || !FlightRunning()) return;
    ViewShakeStep();
    // Runs before the preset step, so a zoom target set by ViewPresetStep further down is first
    // approached in the next frame.
    ZoomSmoothStep();

    HeadStateRec &s = HeadState;
    uint32_t now = ClockNow();
    // Read once, so the heading and pitch steps act on the same input.
    VirtualCockpitInputRec in = VirtualCockpitInput();
    bool button2 = !g_renderOptions.virtualCockpitButton && (in.buttons & VC_BUTTON_2);
    if ((!PodView() && s.virtualCockpitKey) || button2) {
        // The virtual-cockpit control takes the head over.
        s.towardTargetView = 0;
        ViewStateResetA();
        PanStatesStop(now);
    } else if (s.towardTargetView) {
        PanStatesStop(now);
    }
    HeadHeadingStep(now, in);
    HeadPitchStep(now, in);
    // In a pod view a pan state lasts one frame: a press gives its half snap step and does not go
    // on to repeat.
    if (PodView()) s.headPanState = s.pitchPanState = 0;
}

void ViewPresetStep(void)
{
    HeadStateRec &s = HeadState;
    const ViewPresetRecord &p = CurrentPreset();
    // Outside the pod view the head slides to the preset's sideways offset; the offset along Z on
    // the next line is taken at once in both cases.
    s.headOffsetX = PodView() ? p.offsetX : SmoothStepShift2(p.offsetX, s.headOffsetX);
    s.headOffsetZ = p.offsetZ;

    int32_t h = p.heading;
    if (!HeadMotionGate()) {
        s.presetHeading = (int16_t)h;
    } else {
        // Preset 1 leans the head into the turn with the lateral and vertical load, less while
        // the object rotates fast, and not at all while it flies inverted.
        const MOBJ *obj = g_viewCore.viewedObject;
        int32_t m = g_simScene.loadM;
        int32_t roll = obj ? (uint16_t)obj->roll : 0;
        if (obj && m >= LEAN_LOAD_MIN && (roll <= kAngleQuarterTurn || roll >= kAngleFullTurn - kAngleQuarterTurn)) {
            int32_t rate = std::max(std::abs((int32_t)obj->yawRate), std::abs((int32_t)obj->rollRate));
            // The rate is capped at 32, and 32 times 128 is 0x1000, a full cancel. A steady rate
            // of 8 gives 1024, which leaves k at 3072, three quarters of the lean.
            s.bankTerm = SmoothStepShift3(std::min(rate, 32) * 128, s.bankTerm);
            int64_t k = 0x1000 - s.bankTerm;
            int32_t a = (int32_t)((g_simScene.loadB * k) >> 12);
            int32_t b = (int32_t)((g_simScene.loadA * k) >> 12);
            int32_t across = std::abs(a);
            if (roll <= kAngleHalfTurn) across = -across;
            int32_t up = roll >= kAngleHalfTurn ? -b : b;
            // With across -200 and up 400 this is (-100 + 50) times 64, or -3200: 40 degrees to
            // the left.
            int64_t lean = (int64_t)((across >> 1) + (up >> 3)) * 64;
            // Fades the lean in from zero at the threshold, so the head does not jump there: with
            // m at 2304, twice the minimum, -3200 becomes -1600. The test above keeps m well away
            // from zero.
            lean -= lean * LEAN_LOAD_MIN / m;
            h += (int32_t)lean;
        }
        s.presetHeading = (int16_t)SmoothStepShift4(h, s.presetHeading);
    }
    // A divisor of 256 gives the base zoom and 512 gives half of it.
    s.zoomTarget = (int32_t)((int64_t)g_viewParams.zoomZBase * 256 / p.zoomDivisor);
}

void ZoomSmoothStep(void)
{
    // Only the low 16 bits of the zoom enter the fixed-point matrices; they move, the high
    // bits stay.
    uint32_t zoom = (uint32_t)g_viewCore.scaleZ;
    int32_t low = SmoothStepShift2(HeadState.zoomTarget, (int32_t)(zoom & 0xFFFF));
    g_viewCore.scaleZ = (int32_t)((zoom & 0xFFFF0000u) | ((uint32_t)low & 0xFFFF));
}

// One shake oscillator: its phase steps on, its offset swings with the decaying amplitude.
static int16_t ShakeOscillatorStep(int16_t &amplitude, int16_t rate, int16_t &phase)
{
    phase = (int16_t)WrapAngle(phase + rate);
    // The shift takes the sine as having 14 fraction bits: a sine of 8192 with amplitude 400 gives
    // 200. The offset is taken before the decay, so a new shake begins at its full amplitude.
    int16_t offset = (int16_t)((SinCosFixed(phase).sine * amplitude) >> 14);
    amplitude = (int16_t)ApproachByFrameTime(amplitude, 0, 0x20);
    return offset;
}

void ViewShakeStep(void)
{
    // A held camera keeps its last shake and sag offsets; they are not cleared.
    if (g_viewState.cameraHold != 0) return;
    HeadStateRec &s = HeadState;
    ViewParams &v = g_viewParams;
    v.viewShakeHeading = ShakeOscillatorStep(s.shakeHeadingAmplitude, s.shakeHeadingRate, s.shakeHeadingPhase);
    v.viewShakePitch = ShakeOscillatorStep(s.shakePitchAmplitude, s.shakePitchRate, s.shakePitchPhase);
    if (!g_renderOptions.headGEffects) {
        v.viewSagPitch = 0;
        return;
    }
    // The view sags with the vertical kick. The approach is handed the distance still to go
    // rather than the target itself, so the sag settles at half of it.
    const MOBJ *obj = g_viewCore.viewedObject;
    int64_t kick = obj ? obj->pitchRate : 0;
    // 0x380 over 256 is 3.5: a kick of 100 at an inverse factor of 0x10000 gives -350, and the sag
    // settles near -175. Without a viewed object the kick is 0 and the sag returns to level.
    int64_t t = (-((kick * SimClock.inverseFrameFactor16) >> 16) * 0x380) >> 8;
    int16_t toGo = (int16_t)(t - v.viewSagPitch);
    v.viewSagPitch = (int16_t)ApproachByFrameTime(v.viewSagPitch, toGo, 0x18);
}

// --- toward-target head angles -----------------------------------------------------------------

// The pod's locked-target word names something.
static bool PodHasLockedTarget(void)
{
    uint16_t t = g_simScene.podLockedTarget;
    return t != TARGET_NONE && t != 0;
}

// Stores the pitch with a sign, 28000 as -800, because HeadPitchStep picks its up or down clamp by
// the sign.
static void PresetFromPitch(int32_t pitch)
{
    HeadState.presetPitch = (int16_t)(pitch >= kAngleHalfTurn ? pitch - kAngleFullTurn : pitch);
}

// Fills the preset heading and pitch that the heading and pitch steps follow. False means there is
// no direction to follow, and HeadHeadingStep then falls back to the pan keys.
bool TowardTargetHeadAngles(void)
{
    HeadStateRec &s = HeadState;
    ViewStateBytesRec &vs = g_viewState;
    const MOBJ *obj = g_viewCore.viewedObject;
    // Mode 2 repeats the angles kept from the last full calculation. It needs no viewed object, so
    // it comes before the null test.
    if (vs.podViewMode == 2) {
        s.presetHeading = s.podHeading;
        PresetFromPitch(s.podPitch);
        return true;
    }
    if (!obj) return false;

    // The target in global coordinates.
    int32_t target[3];
    if (vs.podViewMode) {
        target[0] = PodAimPoint.worldX;
        target[1] = PodAimPoint.worldAltitude;
        target[2] = PodAimPoint.worldZ;
    } else {
        // Has to precede the east-west scaling of the distance below, which reads the scale set
        // here for the object's latitude.
        EastWestScaleUpdate((int32_t)obj->positionZ, obj->zoneZ);
        const MOBJ *aim = nullptr;
        if (s.towardTargetView == 2 && ObjectSlotOf(obj) == 0) {
            aim = FindMarkedMissionObject();
            if (!aim) {
                // Without a marked object the view ends itself and the head's targets go back to
                // straight ahead, one degree up.
                s.towardTargetView = 0;
                s.presetHeading = 0;
                s.presetPitch = -80;
                return false;
            }
        } else if (TargetIsSlot(obj->target)) {
            aim = SimObjectSlot(TargetSlot(obj->target));
        }
        if (aim) {
            target[0] = aim->worldX;
            target[1] = aim->worldAltitude;
            target[2] = aim->worldZ;
        } else {
            // With no target object the head looks toward the object's destination.
            target[0] = obj->destination[0];
            target[1] = obj->destination[1];
            target[2] = obj->destination[2];
        }
    }

    // The direction from the eye, east-west the short way round the globe and at true length.
    const ViewParams &v = g_viewParams;
    // 94371840 units round. A difference of 90000000 is more than half of that and becomes
    // -4371840, the short way in the other direction.
    const int64_t globe = (int64_t)16 * 0x5A0000;
    int64_t dx = (int64_t)target[0] - v.eyeGlobalX;
    if (dx > globe / 2) dx -= globe;
    if (dx < -globe / 2) dx += globe;
    dx = (dx * (int64_t)g_eastWestScale.scale) >> 16;
    // The eye's altitude carries 8 more fraction bits than the target's, hence the shift.
    int64_t dy = (int64_t)target[1] - (g_viewCore.eyeAltitude >> 8);
    int64_t dz = (int64_t)target[2] - v.eyeGlobalZ;
    // Halving the three together keeps the direction while bringing them into 32-bit range for the
    // casts below.
    while (dx > INT32_MAX / 2 || dx < -(INT32_MAX / 2) || dy > INT32_MAX / 2 || dy < -(INT32_MAX / 2) ||
           dz > INT32_MAX / 2 || dz < -(INT32_MAX / 2))
        dx /= 2, dy /= 2, dz /= 2;
    Vec3i d = VectorScaleToLength((int32_t)dx, (int32_t)dy, (int32_t)dz, 0x4000);
    d = ViewTransformPoint(d, obj);
    int32_t angles[2];
    DirToAnglesI(d.x, d.y, d.z, angles);
    int32_t pitch = WrapAngle(angles[0]);
    int32_t h = WrapAngle(angles[1]);
    // Kept before the shoulder clamps, so pod mode 2 reuses the true direction.
    s.podPitch = (int16_t)pitch;
    s.podHeading = (int16_t)h;

    // A target behind swaps shoulders only past 200 degrees, and back only below 160.
    bool pod = vs.podViewMode != 0;
    // A target at 13600 (170 degrees) with the latch clear is held at 12800 on the right. With the
    // latch set it counts as left and is held at 16000. The gap stops the head swinging to and fro
    // for a target near dead astern.
    bool left = s.lookBackLatch ? h >= LOOK_BACK_RIGHT : h > LOOK_BACK_LEFT;
    if (!left) {
        if (!pod && h > LOOK_BACK_RIGHT) h = LOOK_BACK_RIGHT;
        s.lookBackLatch = 0;
    } else {
        if (!pod && h < LOOK_BACK_LEFT) h = LOOK_BACK_LEFT;
        // Made negative so that HeadHeadingToTarget treats it as a left turn: 16000 becomes
        // -12800.
        h -= kAngleFullTurn;
        s.lookBackLatch = 1;
    }
    s.presetHeading = (int16_t)h;
    PresetFromPitch(pitch);

    // Mode 1 lasts for one calculation: it picks the mode that follows and puts the head on the
    // target at once, with no approach.
    if (vs.podViewMode == 1) {
        vs.podViewMode = TargetPodMode == 7 ? 7 : PodHasLockedTarget() ? 4 : 3;
        g_viewParams.headHeading = (uint16_t)WrapAngle(h);
        g_viewParams.headPitch = (uint16_t)pitch;
    }
    return true;
}
void ViewShakePreset(int) {}
