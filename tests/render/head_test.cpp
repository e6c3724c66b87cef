// Cockpit head movement: the pan keys with their first half step, their rate and their limits,
// the virtual-cockpit control with its clamps, its short tap and the button option, the
// presets' offsets, pitch and zoom, the lean and load pitch of preset 1, the shake and the sag,
// and the toward-target views with their look-back hysteresis, the wingman and the pod.
#include <cmath>
#include <cstdlib>

#include "core/clockfactor.h"
#include "core/inputstate.h"
#include "core/simclock.h"
#include "gfx/renderopts.h"
#include "render/head.h"
#include "sim/pod.h"
#include "tests/render/view_fixture.h"

namespace {

constexpr uint32_t kX = 0x20000000, kZ = 0x1000;  // zone 4: just north of the equator
constexpr int32_t kAltitude = 0x100000;

struct HeadTest : ViewFixture {
    struct HeadGlobals {
        HeadStateRec head;
        InputEventStateRec input;
        uint8_t flightBits;
        SimClockState clock;
        int32_t frameFactor;
        RenderOptions options;
        uint8_t cockpitKind;
        PodStateRec pod;
        MOBJ podAim;
    } kept = {};
    MOBJ *obj = nullptr;

    void SwapHead()
    {
        std::swap(kept.head, HeadState);
        std::swap(kept.input, InputEventState);
        std::swap(kept.flightBits, FlightBits);
        std::swap(kept.clock, SimClock);
        std::swap(kept.frameFactor, FrameFactor16);
        std::swap(kept.options, g_renderOptions);
        std::swap(kept.cockpitKind, CockpitKind);
        std::swap(kept.pod, PodState);
        std::swap(kept.podAim, PodAimPoint);
    }
    void SetUp() override
    {
        ViewFixture::SetUp();
        // A flight runs, one nominal frame a frame; the head rests straight ahead in the
        // cockpit of the player's jet (cockpit kind 2), at the equator, where east-west steps
        // are as long as north-south ones.
        kept.head.viewPresetIndex = 1;
        kept.head.presetPitch = -80;
        kept.head.zoomTarget = 256;
        kept.input.hatDirection = kept.input.hatPrevious = -1;
        kept.flightBits = FLIGHT_BIT_RUNNING;
        kept.clock.elapsedMs = 100000;
        kept.clock.inverseFrameFactor16 = 0x10000;
        kept.frameFactor = 0x10000;
        kept.cockpitKind = 2;
        kept.pod = PodStateRec{0, 0, 0, {-1, 0, 0}, {0, 0}, nullptr, nullptr};
        SwapHead();
        obj = Place(0, 0x203, kX, kAltitude, kZ, 0, 0, 0, 10, 4);
        g_viewCore.viewedObject = obj;
        g_simConfig.cockpitFlag = 0;
    }
    void TearDown() override
    {
        SwapHead();
        ViewFixture::TearDown();
    }

    static uint32_t Now() { return (uint32_t)SimClock.elapsedMs; }
    // One frame of the head, ms after the last.
    static void Frame(uint32_t ms = 50)
    {
        SimClock.elapsedMs += ms;
        ViewSequenceStep();
    }
    static void Frames(int n, uint32_t ms = 50)
    {
        for (int i = 0; i < n; i++) Frame(ms);
    }
    // A pan key pressed now: state plus or minus 1 with the step time at now.
    static void PanHeading(int8_t dir)
    {
        HeadState.headPanState = dir;
        HeadState.headStepTime = Now();
    }
    static void PanPitch(int8_t dir)
    {
        HeadState.pitchPanState = dir;
        HeadState.pitchStepTime = Now();
    }
    static void Stick(int32_t x, int32_t y, uint8_t button = 0)
    {
        InputEventState.stickX = x;
        InputEventState.stickY = y;
        InputEventState.joyButton = button;
    }
    static void ToPreset(uint8_t index)
    {
        HeadState.viewPresetIndex = index;
        HeadState.headPanState = HeadState.pitchPanState = 3;
    }
    static uint16_t Heading() { return g_viewParams.headHeading; }
    static uint16_t Pitch() { return g_viewParams.headPitch; }
    // The global position of the eye at the viewed object.
    void EyeAtObject()
    {
        obj->worldX = ZoneToWorld((int32_t)obj->positionX, obj->zoneX);
        obj->worldZ = ZoneToWorld((int32_t)obj->positionZ, obj->zoneZ);
        obj->worldAltitude = obj->altitude >> 8;
        g_viewParams.eyeGlobalX = obj->worldX;
        g_viewParams.eyeGlobalZ = obj->worldZ;
        g_viewCore.eyeAltitude = obj->altitude;
    }
    // An object in slot 1 at the given direction from the viewed object (0 straight ahead,
    // the heading sense of the body-frame direction angles), 100,000 units away and level.
    MOBJ *TargetAt(double degrees)
    {
        MOBJ *t = SimObjectSlot(1);
        *t = MOBJ{};
        t->Flags0 = FLAGS0_ACTIVE;
        double a = degrees * M_PI / 180.0;
        t->worldX = obj->worldX + (int32_t)std::lround(-100000.0 * std::sin(a));
        t->worldZ = obj->worldZ + (int32_t)std::lround(100000.0 * std::cos(a));
        t->worldAltitude = obj->worldAltitude;
        return t;
    }
};

// Panning right stops at 13,600 and ends the pan, left at 15,200 (from the front, through
// 0); the pitch keys stop at 22,400 up and 6,400 down and go on panning.
TEST_F(HeadTest, PanKeysStopAtTheirLimits)
{
    struct Case {
        bool heading;
        int8_t dir;
        uint16_t start;
        uint16_t limit;
        int8_t stateAtLimit;
    };
    const Case cases[] = {
        {true, 1, 0, 13600, 0},  {true, -1, 0, 15200, 0},  {true, 1, 20000, 13600, 0},
        {true, -1, 5000, 15200, 0},
        {false, 1, 0, 22400, 2}, {false, -1, 0, 6400, -2}, {false, -1, 24000, 6400, -2},
    };
    for (const Case &c : cases) {
        uint16_t &angle = c.heading ? g_viewParams.headHeading : g_viewParams.headPitch;
        g_viewParams.headHeading = g_viewParams.headPitch = 0;
        angle = c.start;
        HeadState.headPanState = HeadState.pitchPanState = 0;
        c.heading ? PanHeading(c.dir) : PanPitch(c.dir);
        for (int i = 0; i < 400; i++) {
            uint16_t before = angle;
            Frame();
            // No frame moves more than its 50 ms: the pan goes round the front, never jumps.
            int32_t moved = std::abs((int32_t)angle - before);
            EXPECT_LE(std::min(moved, 28800 - moved), 200) << c.heading << " " << (int)c.dir << " from " << c.start;
            int8_t st = c.heading ? HeadState.headPanState : HeadState.pitchPanState;
            if (angle == c.limit && st == c.stateAtLimit) break;
        }
        EXPECT_EQ(angle, c.limit) << c.heading << " " << (int)c.dir << " from " << c.start;
        EXPECT_EQ(c.heading ? HeadState.headPanState : HeadState.pitchPanState, c.stateAtLimit);
        Frames(3);
        EXPECT_EQ(angle, c.limit) << "held at the limit";
        // The other angle never moved.
        EXPECT_EQ(c.heading ? g_viewParams.headPitch : g_viewParams.headHeading, 0);
    }
}

// The first frame of a pan moves half a snap step; later frames four (heading) or three
// (pitch) times the milliseconds since the last step, scaled by the frame factor, so a slower
// frame rate pans faster per second.
TEST_F(HeadTest, PanStepsAreHalfASnapThenTimeScaledByTheFrameFactor)
{
    struct Case {
        int32_t factor;
        uint32_t ms;
        int32_t heading;  // the moves of the second and third frames
        int32_t pitch;
    };
    const Case cases[] = {{0x10000, 20, 80, 60}, {0x18000, 20, 120, 90}, {0x20000, 50, 400, 300}};
    for (const Case &c : cases) {
        g_viewParams.headHeading = 100;
        g_viewParams.headPitch = 1000;
        FrameFactor16 = c.factor;
        PanHeading(1);
        PanPitch(-1);
        Frame(c.ms);
        // Snap steps of 7 and 11: half steps of 3 and 5, scaled.
        EXPECT_EQ(Heading(), 100 + (3 * c.factor >> 16)) << c.factor;
        EXPECT_EQ(Pitch(), 1000 + (5 * c.factor >> 16)) << c.factor;
        EXPECT_EQ(HeadState.headPanState, 2);
        EXPECT_EQ(HeadState.pitchPanState, -2);
        for (int k = 1; k <= 2; k++) {
            int32_t h = Heading(), p = Pitch();
            Frame(c.ms);
            EXPECT_EQ(Heading() - h, c.heading) << c.factor << " frame " << k;
            EXPECT_EQ(Pitch() - p, c.pitch) << c.factor << " frame " << k;
        }
    }
    // Panning left from straight ahead wraps through 0.
    FrameFactor16 = 0x10000;
    g_viewParams.headHeading = 1;
    PanHeading(-1);
    Frame();
    EXPECT_EQ(Heading(), 28798);
    EXPECT_EQ(HeadState.headPanState, -2);
}

// Under the virtual-cockpit control the stick steers the head: full deflection reaches the
// clamps (13,600 and 7,200 down; an ejected pilot's 8,000 and 20,800), a centred stick brings
// it back to 0. The head never passes a clamp on its way.
TEST_F(HeadTest, VirtualCockpitStickReachesTheClamps)
{
    FrameFactor16 = 0x40000;  // four nominal frames a frame: the head settles within a unit or two
    struct Case {
        uint16_t type;
        int32_t stickX, stickY;
        int32_t heading, pitch;  // where the head ends
    };
    const Case cases[] = {
        {0x203, -1024, -1024, 13600, 7200},   {0x203, 1024, 1024, 15200, 21600},
        {0x0A00, -1024, -1024, 8000, 5600},   {0x0A00, 1024, 0, 20800, 0},
        {0x203, -512, 512, 3969, 24768},      {0x203, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        obj->type = c.type;
        g_viewParams.headHeading = g_viewParams.headPitch = 0;
        HeadState.virtualCockpitKey = 1;
        Stick(c.stickX, c.stickY);
        int32_t overshoot = 0;
        for (int i = 0; i < 60; i++) {
            Frame();
            int32_t dh = (int32_t)Heading() - c.heading;
            if (c.heading <= 14400 && c.heading > 0 && Heading() <= 14400) overshoot = std::max(overshoot, dh);
            if (c.heading > 14400 && Heading() > 14400) overshoot = std::max(overshoot, -dh);
        }
        EXPECT_LE(std::abs((int32_t)Heading() - c.heading), 4) << std::hex << c.type << " " << c.stickX;
        EXPECT_LE(std::abs((int32_t)Pitch() - c.pitch), 8) << std::hex << c.type << " " << c.stickY;
        EXPECT_LE(overshoot, 0) << "past the clamp";
        EXPECT_EQ(HeadState.virtualCockpitActive, 1);
        EXPECT_EQ(HeadState.headPanState, 0);
    }
    // From far right (13,600) the stick full left turns the head round the front to 15,200,
    // and back: never through the back.
    obj->type = 0x203;
    for (int32_t stick : {1024, -1024}) {
        g_viewParams.headHeading = stick > 0 ? 13600 : 15200;
        Stick(stick, 0);
        for (int i = 0; i < 60; i++) {
            Frame();
            EXPECT_FALSE(Heading() > 13600 && Heading() < 15200) << Heading();
        }
        EXPECT_LE(std::abs((int32_t)Heading() - (stick > 0 ? 15200 : 13600)), 4);
    }
}

// Holding the control for 300 ms and letting go returns to preset 1 (and shows the cockpit
// again as configured); holding it for a second leaves the head where the stick put it. With
// the 0xAF option set, joystick button 2 does not take the head; without it, it does.
TEST_F(HeadTest, VirtualCockpitTapReturnsToPresetOne)
{
    struct Case {
        uint32_t heldMs;
        bool returns;
    };
    for (const Case &c : {Case{300, true}, Case{1000, false}}) {
        g_viewParams.headHeading = g_viewParams.headPitch = 0;
        HeadState.viewPresetIndex = 4;
        g_simConfig.cockpitHidden = 1;
        HeadState.virtualCockpitKey = 1;
        Stick(-1024, 0);
        Frames((int)(c.heldMs / 50));
        uint16_t turned = Heading();
        EXPECT_GT(turned, 3000) << c.heldMs;
        HeadState.virtualCockpitKey = 0;
        Frame();
        EXPECT_EQ(HeadState.virtualCockpitActive, 0);
        if (c.returns) {
            EXPECT_EQ(HeadState.headPanState, 3);
            EXPECT_EQ(HeadState.pitchPanState, 3);
            EXPECT_EQ(HeadState.viewPresetIndex, 1);
            EXPECT_EQ(g_simConfig.cockpitHidden, 0);
            Frames(80);
            EXPECT_LE(std::abs((int32_t)Heading()), 4);
            EXPECT_LE(std::abs((int32_t)Pitch() - 28720), 4);
        } else {
            EXPECT_EQ(HeadState.headPanState, 0);
            EXPECT_EQ(HeadState.viewPresetIndex, 4);
            EXPECT_EQ(g_simConfig.cockpitHidden, 1);
            Frames(20);
            EXPECT_EQ(Heading(), turned);
        }
    }

    // Button 2 held with a pan key pressed: with the option the key pans on; without it the
    // control takes the head, ends the pan and steers with the stick.
    struct ButtonCase {
        uint8_t option;
        bool engages;
    };
    for (const ButtonCase &c : {ButtonCase{1, false}, ButtonCase{0, true}}) {
        g_renderOptions.virtualCockpitButton = c.option;
        g_viewParams.headHeading = 0;
        HeadState.virtualCockpitActive = 0;
        HeadState.headPanState = HeadState.pitchPanState = 0;
        Stick(-1024, 0, 2);
        PanHeading(-1);
        Frames(5);
        EXPECT_EQ(HeadState.virtualCockpitActive, c.engages ? 1 : 0) << (int)c.option;
        EXPECT_EQ(HeadState.headPanState, c.engages ? 0 : -2) << (int)c.option;
        if (c.engages)
            EXPECT_GT(Heading(), 3000);
        else
            EXPECT_EQ(Heading(), 28800 - 3 - 4 * 4 * 50);  // panned left from 0 for 5 frames
        Stick(0, 0);
        Frame();
    }
}

// Preset 6 of cockpit kind 2 lowers the head by 72, pitches it 30 degrees down onto the panel
// and zooms to 256/448 of the base zoom; record 0 of the kind-3 table ends at the pitch clamp.
TEST_F(HeadTest, PresetsMoveTheHeadOffsetsPitchAndZoom)
{
    FrameFactor16 = 0x40000;  // the preset rate then moves the whole way in a frame
    struct Case {
        uint8_t kind, index;
        int32_t offsetX, offsetY, offsetZ;
        uint16_t heading, pitch;
        int32_t zoom;
    };
    const Case cases[] = {
        {2, 6, 0, -72, 0, 0, 2400, 256 * 256 / 448},  {3, 0, 1088, -704, -2176, 0, 7200, 256},
        {1, 9, 0, -66, 0, 0, 3040, 256 * 256 / 576}, {4, 7, -80, -18, 0, 0, 1792, 256 * 256 / 558},
        {2, 4, 0, 0, 0, 13600, 0, 256},               {2, 13, 0, 0, 0, 0, 4800, 256},
    };
    for (const Case &c : cases) {
        CockpitKind = c.kind;
        g_viewParams.headHeading = 0;
        g_viewParams.headPitch = 28720;
        ToPreset(c.index);
        Frames(40);
        const HeadStateRec &s = HeadState;
        EXPECT_EQ(s.headOffsetX, c.offsetX) << (int)c.kind << ":" << (int)c.index;
        EXPECT_EQ(s.headOffsetY, c.offsetY) << (int)c.kind << ":" << (int)c.index;
        EXPECT_EQ(s.headOffsetZ, c.offsetZ) << (int)c.kind << ":" << (int)c.index;
        EXPECT_EQ(Heading(), c.heading) << (int)c.kind << ":" << (int)c.index;
        EXPECT_EQ(Pitch(), c.pitch) << (int)c.kind << ":" << (int)c.index;
        EXPECT_EQ(s.zoomTarget, c.zoom) << (int)c.kind << ":" << (int)c.index;
        EXPECT_EQ(g_viewCore.scaleZ, c.zoom) << (int)c.kind << ":" << (int)c.index;
        // The offsets move in smoothed steps: a quarter of the way while more than 4 away.
        ToPreset(1);
        Frame();
        EXPECT_EQ(s.headOffsetY, c.offsetY + ((0 - c.offsetY) >> 2)) << (int)c.kind << ":" << (int)c.index;
        Frames(40);
    }
    // The view start's slow tilt from the panel: state 6 moves at most 0x80 x 4 a frame.
    CockpitKind = 2;
    ToPreset(1);
    HeadState.pitchPanState = 6;
    g_viewParams.headPitch = 2720;
    Frame();
    EXPECT_EQ(Pitch(), 2720 - 0x200);
    // The preset of an index past the table is preset 1.
    EXPECT_EQ(ViewPresetOf(2, 14).pitch, -80);
    EXPECT_EQ(ViewPresetOf(2, 1).pitch, -80);
}

// Preset 1 leans the head with the load only with headMotion on (and not inverted), and its
// pitch takes the vertical load from a magnitude of 0x500.
TEST_F(HeadTest, PresetOneLeansWithTheLoadOnlyWithHeadMotion)
{
    struct Case {
        uint8_t headMotion;
        int16_t roll;
        int32_t loadM;
        int16_t heading, pitch;  // presetHeading and presetPitch at rest
    };
    // A = 100, B = 200, no rotation. Rolled right (3,000) the lean is ((-200 >> 1) + (100 >> 3))
    // x 64 = -5,632, less 0x480 / M of it; rolled left (27,000) ((200 >> 1) + (-100 >> 3)) x 64
    // = 5,568 less the same share; inverted, none. The pitch takes A from a magnitude of 0x500.
    const Case cases[] = {
        {1, 3000, 0x900, -2816, 20}, {1, 27000, 0x900, 2784, 20}, {0, 3000, 0x900, 0, -80},
        {1, 14400, 0x900, 0, 20},    {1, 3000, 0x4C0, -297, -80},
    };
    g_simScene.loadA = 100;
    g_simScene.loadB = 200;
    for (const Case &c : cases) {
        g_renderOptions.headMotion = c.headMotion;
        g_simScene.loadM = c.loadM;
        obj->roll = c.roll;
        HeadState.presetHeading = 0;
        ToPreset(1);
        Frames(150);
        EXPECT_EQ(HeadState.presetHeading, c.heading) << (int)c.headMotion << " " << c.roll;
        EXPECT_EQ(HeadState.presetPitch, c.pitch) << (int)c.headMotion << " " << c.roll;
    }
    // A fast rotation (32 a step or more) takes the whole lean away.
    g_renderOptions.headMotion = 1;
    g_simScene.loadM = 0x900;
    obj->roll = 3000;
    obj->rollRate = -40;
    Frames(150);
    EXPECT_EQ(HeadState.bankTerm, 32 * 128);
    EXPECT_EQ(HeadState.presetHeading, 0);
}

// The two shake oscillators swing and decay toward 0; phase 14,400 swings the other way first.
// The sag settles at half its target with headGEffects on and is 0 with it off.
TEST_F(HeadTest, ShakeDecaysAndTheSagSettlesAtHalfItsTarget)
{
    for (int16_t phase : {0, 14400}) {
        HeadState.shakeHeadingAmplitude = 0x80;
        HeadState.shakeHeadingRate = 0xA00;
        HeadState.shakeHeadingPhase = phase;
        HeadState.shakePitchAmplitude = 0x100;
        HeadState.shakePitchRate = 0xE00;
        HeadState.shakePitchPhase = phase;
        Frame();
        // sin(2,560 units = 32 degrees) x 0x80 and sin(3,584 = 44.8 degrees) x 0x100.
        int sign = phase == 0 ? 1 : -1;
        EXPECT_NEAR(g_viewParams.viewShakeHeading, sign * 0x80 * std::sin(32.0 * M_PI / 180), 1) << phase;
        EXPECT_NEAR(g_viewParams.viewShakePitch, sign * 0x100 * std::sin(44.8 * M_PI / 180), 1) << phase;
        int16_t last = HeadState.shakeHeadingAmplitude;
        EXPECT_LT(last, 0x80);
        for (int i = 0; i < 200; i++) {
            Frame();
            EXPECT_LE(std::abs(g_viewParams.viewShakeHeading), last);
            EXPECT_LE(HeadState.shakeHeadingAmplitude, last);
            last = HeadState.shakeHeadingAmplitude;
        }
        EXPECT_EQ(HeadState.shakeHeadingAmplitude, 0);
        EXPECT_EQ(HeadState.shakePitchAmplitude, 0);
        Frame();
        EXPECT_EQ(g_viewParams.viewShakeHeading, 0);
        EXPECT_EQ(g_viewParams.viewShakePitch, 0);
    }

    // The vertical kick 100 with an inverse frame factor of 1.0: T = -(100 x 0x380) >> 8 = -350;
    // with a factor of 2.0, -700.
    struct Case {
        uint8_t on;
        int16_t kick;
        int32_t inverse;
        int16_t sag;
    };
    const Case cases[] = {{1, 100, 0x10000, -175}, {1, 100, 0x20000, -350}, {1, -64, 0x10000, 112}, {0, 100, 0x10000, 0}};
    for (const Case &c : cases) {
        g_renderOptions.headGEffects = c.on;
        obj->pitchRate = c.kick;
        SimClock.inverseFrameFactor16 = c.inverse;
        g_viewParams.viewSagPitch = 40;
        Frames(200);
        EXPECT_NEAR(g_viewParams.viewSagPitch, c.sag, 1) << (int)c.on << " " << c.kick;
    }
    // A held camera keeps the shake and the sag as they are.
    g_renderOptions.headGEffects = 1;
    g_viewState.cameraHold = 1;
    HeadState.shakeHeadingAmplitude = 0x80;
    Frame();
    EXPECT_EQ(HeadState.shakeHeadingAmplitude, 0x80);
}

// In the toward-target view a target behind swaps shoulders only past 200 degrees, and back
// only below 160; the head follows the target's side.
TEST_F(HeadTest, TowardTargetLooksBackWithHysteresis)
{
    EyeAtObject();
    obj->target = TargetOfSlot(1);
    HeadState.towardTargetView = 1;
    struct Step {
        double degrees;
        int16_t heading;  // presetHeading
        uint8_t latch;
    };
    const Step steps[] = {
        {90, 7200, 0},     {180, 12800, 0},   {199, 12800, 0},  {201, 16080 - 28800, 1},
        {180, 16000 - 28800, 1}, {161, 16000 - 28800, 1}, {159, 12720, 0}, {180, 12800, 0},
        {300, 24000 - 28800, 1},
    };
    for (const Step &st : steps) {
        TargetAt(st.degrees);
        EXPECT_TRUE(TowardTargetHeadAngles());
        EXPECT_NEAR(HeadState.presetHeading, st.heading, 2) << st.degrees;
        EXPECT_EQ(HeadState.lookBackLatch, st.latch) << st.degrees;
        EXPECT_EQ(HeadState.presetPitch, 0) << st.degrees;
    }
    // A target above the horizon pitches the head up (a negative preset pitch).
    MOBJ *t = TargetAt(0);
    t->worldAltitude += 100000;
    TowardTargetHeadAngles();
    EXPECT_NEAR(HeadState.presetPitch, -3600, 2);

    // Through the frame step the head turns to the target, 20 degrees down, and within a
    // degree settles on it.
    TargetAt(90)->worldAltitude -= 36397;
    g_viewParams.headHeading = g_viewParams.headPitch = 0;
    Frames(40);
    EXPECT_EQ(Heading(), 7200);
    EXPECT_NEAR(HeadState.presetPitch, 1600, 2);
    EXPECT_EQ(Pitch(), HeadState.presetPitch);
    EXPECT_EQ(HeadState.headPanState, 0);
    // Without a target object the head looks toward the destination.
    obj->target = TARGET_NONE;
    obj->destination[0] = obj->worldX + 50000;
    obj->destination[1] = obj->worldAltitude;
    obj->destination[2] = obj->worldZ;
    TowardTargetHeadAngles();
    EXPECT_NEAR(HeadState.presetHeading, 21600 - 28800, 2);

    // At 60 degrees north an east-west step is half as long: a target twice as far east as
    // north lies 45 degrees off the nose.
    obj = Place(0, 0x203, kX, kAltitude, 0x3C000000, 0, 0, 0, 10, 6);
    g_viewCore.viewedObject = obj;
    EyeAtObject();
    obj->destination[0] = obj->worldX + 100000;
    obj->destination[2] = obj->worldZ + 50000;
    obj->destination[1] = obj->worldAltitude;
    TowardTargetHeadAngles();
    EXPECT_NEAR(HeadState.presetHeading, 25200 - 28800, 4);
}

// The wingman view without a wingman switches itself off; the pod views aim at the pod's aim
// point, pod view 1 steps on by the pod's track mode and lock and puts the head there at once,
// and pod view 2 keeps the stored angles.
TEST_F(HeadTest, WingmanAndPodViews)
{
    EyeAtObject();
    HeadState.towardTargetView = 2;
    HeadState.presetHeading = 1234;
    HeadState.presetPitch = 99;
    EXPECT_FALSE(TowardTargetHeadAngles());
    EXPECT_EQ(HeadState.towardTargetView, 0);
    EXPECT_EQ(HeadState.presetHeading, 0);
    EXPECT_EQ(HeadState.presetPitch, -80);

    // The aim point 45 degrees down ahead.
    PodAimPoint.worldX = obj->worldX;
    PodAimPoint.worldZ = obj->worldZ + 50000;
    PodAimPoint.worldAltitude = obj->worldAltitude - 50000;
    HeadState.towardTargetView = 1;
    struct Case {
        uint8_t trackMode;
        uint16_t locked;
        uint8_t next;
    };
    const Case cases[] = {{7, TARGET_NONE, 7}, {3, TARGET_NONE, 3}, {4, TargetOfSlot(5), 4}};
    for (const Case &c : cases) {
        g_viewState.podViewMode = 1;
        TargetPodMode = c.trackMode;
        g_simScene.podLockedTarget = c.locked;
        g_viewParams.headHeading = g_viewParams.headPitch = 0;
        EXPECT_TRUE(TowardTargetHeadAngles());
        EXPECT_EQ(g_viewState.podViewMode, c.next) << (int)c.trackMode;
        EXPECT_NEAR(Pitch(), 3600, 2);
        EXPECT_EQ(Heading(), 0);
        EXPECT_NEAR(HeadState.presetPitch, 3600, 2);
    }
    // Pod view 2 keeps the angles of the last direction, without the look-back limits.
    g_viewState.podViewMode = 2;
    HeadState.presetPitch = 0;
    EXPECT_TRUE(TowardTargetHeadAngles());
    EXPECT_EQ(HeadState.presetHeading, 0);
    EXPECT_NEAR(HeadState.presetPitch, 3600, 2);
    HeadState.podHeading = 15000;
    HeadState.podPitch = 28000;
    g_viewState.podViewMode = 2;
    EXPECT_TRUE(TowardTargetHeadAngles());
    EXPECT_EQ(HeadState.presetHeading, 15000);
    EXPECT_EQ(HeadState.presetPitch, -800);
    // The pod view ends the pans every frame.
    HeadState.towardTargetView = 0;
    PanHeading(1);
    Frame();
    EXPECT_EQ(HeadState.headPanState, 0);
}

// Nothing moves while the camera is held or no flight runs.
TEST_F(HeadTest, HeldCameraOrNoFlightMovesNothing)
{
    for (int which = 0; which < 2; which++) {
        g_viewState.cameraHold = which == 0 ? -1 : 0;
        FlightBits = which == 0 ? FLIGHT_BIT_RUNNING : 0;
        g_viewParams.headHeading = 500;
        PanHeading(1);
        HeadState.shakeHeadingAmplitude = 0x80;
        Frames(3);
        EXPECT_EQ(Heading(), 500) << which;
        EXPECT_EQ(HeadState.headPanState, 1) << which;
        EXPECT_EQ(HeadState.shakeHeadingAmplitude, 0x80) << which;
    }
}

}  // namespace
