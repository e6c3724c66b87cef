// Shake-and-jolt presets: every preset's kick and record values, the jolt by magnitude, the
// viewed-object and pod-view rule, the clears and the heavy shake, the frame-scaled kick, and
// the swing's side by phase after one step of the view's shake advance.
#include <cstdlib>
#include <string>

#include "tests/sound/ffb_fixture.h"

namespace {

// Presets write one of two records in HeadState, heading (A) or pitch (B). The helpers copy them
// into a common shape, so that one table can describe presets of both kinds.
struct ShakeJolt : FfbFixture {
    // The applied records as the presets leave them.
    struct Record {
        int16_t phase, magnitude, count, step;
    };
    static Record A()
    {
        const HeadStateRec &s = HeadState;
        return {s.shakeHeadingPhase, s.shakeHeadingAmplitude, s.shakeHeadingCount, s.shakeHeadingRate};
    }
    static Record B()
    {
        const HeadStateRec &s = HeadState;
        return {s.shakePitchPhase, s.shakePitchAmplitude, s.shakePitchCount, s.shakePitchRate};
    }
    // A record counts as cleared only when all four of its fields are 0.
    static bool Zero(Record r) { return !r.phase && !r.magnitude && !r.count && !r.step; }
};

TEST_F(ShakeJolt, EveryPresetKicksSetsItsRecordAndJoltsByMagnitude)
{
    // The jolt follows from the magnitude as a share of 0x100: 0x40 gives 25 percent, 0x80 gives
    // 50, 0xC0 gives 75 and 0x100 gives 100. Presets 3 to 9 write the heading record and 10 to 19
    // the pitch record. Where a fixed preset kicks, phase 14400 goes with a positive kick and
    // phase 0 with a negative one.
    StartStick();
    struct Case {
        int preset;
        // Presets 9 and 16 take their phase from the caller, so lambdas supply it; the value must
        // reach the record unchanged.
        void (*run)(MOBJ *);
        bool recordB;
        int16_t phase, magnitude, step;
        int16_t yawKick, pitchKick;
        int32_t jolt;  // percent, at level 1
    } cases[] = {
        {3, ShakeJolt03, false, 14400, 0xC0, 0xA00, 128, 0, 75},
        {4, ShakeJolt04, false, 14400, 0x80, 0xA00, 32, 0, 50},
        {5, ShakeJolt05, false, 14400, 0x80, 0xA00, 0, 0, 50},
        {6, ShakeJolt06, false, 0, 0xC0, 0xA00, -128, 0, 75},
        {7, ShakeJolt07, false, 0, 0x80, 0xA00, -32, 0, 50},
        {8, ShakeJolt08, false, 0, 0x80, 0xA00, 0, 0, 50},
        {9, [](MOBJ *o) { ShakeJolt09(o, 7200); }, false, 7200, 0xC0, 0xA00, 0, 0, 75},
        {10, ShakeJolt10, true, 0, 0x40, 0xA00, 0, -32, 25},
        {11, ShakeJolt11, true, 0, 0x40, 0xA00, 0, 0, 25},
        {12, ShakeJolt12, true, 0, 0x80, 0xE00, 0, 0, 50},
        {13, ShakeJolt13, true, 14400, 0x80, 0xE00, 0, 32, 50},
        {14, ShakeJolt14, true, 14400, 0x40, 0xA00, 0, 0, 25},
        {15, ShakeJolt15, true, 14400, 0x80, 0xE00, 0, 0, 50},
        {16, [](MOBJ *o) { ShakeJolt16(o, 100); }, true, 100, 0x40, 0xA00, 0, 0, 25},
        {17, ShakeJolt17, true, 0, 0x100, 0xE00, 0, -128, 100},
        {18, ShakeJolt18, true, 0, 0x100, 0xE00, 0, 0, 100},
        {19, ShakeJolt19, true, 14400, 0x100, 0xE00, 0, 128, 100},
    };
    for (const Case &c : cases) {
        // Both records are cleared before each preset, so that the check of the other record shows
        // that this preset left it alone.
        ShakeJolt01();
        MOBJ *p = Player();
        // The rates begin at 10 and not at 0, which tells a kick that is added from one that
        // overwrites the rate.
        p->yawRate = p->pitchRate = 10;
        int starts = Slot(PL_FX_JOLT).starts;
        c.run(p);
        Record r = c.recordB ? B() : A();
        EXPECT_EQ(r.phase, c.phase) << c.preset;
        EXPECT_EQ(r.magnitude, c.magnitude) << c.preset;
        EXPECT_EQ(r.count, 1) << c.preset;
        EXPECT_EQ(r.step, c.step) << c.preset;
        EXPECT_TRUE(Zero(c.recordB ? A() : B())) << c.preset;
        EXPECT_EQ(p->yawRate, 10 + c.yawKick) << c.preset;
        EXPECT_EQ(p->pitchRate, 10 + c.pitchKick) << c.preset;
        DiTestEffectInfo j = Slot(PL_FX_JOLT);
        EXPECT_EQ(j.starts, starts + 1) << c.preset;
        EXPECT_EQ(j.constant.lMagnitude, c.jolt * 100) << c.preset;
        EXPECT_TRUE(Logged("Jolt(" + std::to_string(c.jolt) + ", 0, 150) - GP\n")) << c.preset;
    }
}

TEST_F(ShakeJolt, PresetTwoHeavyShakeAndTheClears)
{
    StartStick();
    g_viewCore.viewedObject = Player();
    ShakeJolt02();  // preset 12 on the player
    EXPECT_EQ(B().magnitude, 0x80);
    EXPECT_EQ(B().step, 0xE00);

    // The heavy shake replaces the record of the preset before it. Its magnitude 0x190 is 400, and
    // 400 x 100 / 256 is about 156 percent, hence the cap.
    ShakeJolt21Heavy(Player());
    Record b = B();
    EXPECT_EQ(b.phase, 0);
    EXPECT_EQ(b.magnitude, 0x190);
    EXPECT_EQ(b.count, -1);
    EXPECT_EQ(b.step, 0x1000);
    EXPECT_EQ(Slot(PL_FX_JOLT).constant.lMagnitude, 10000);  // capped at 100 percent

    // This fills the heading record, so that there is something for the heading clear to remove.
    ShakeJolt05(Player());
    // The offsets are set after the preset because applying presets resets them too; set earlier,
    // they would not show what the clear does.
    g_viewParams.viewShakeHeading = 40;
    g_viewParams.viewShakePitch = -40;
    ShakeJolt20();
    EXPECT_TRUE(Zero(A()));
    EXPECT_EQ(g_viewParams.viewShakeHeading, 0);
    // ShakeJolt20 clears the heading side alone; the heavy shake's pitch record must survive it.
    EXPECT_EQ(B().magnitude, 0x190);
    // The heading record is filled again so that ShakeJolt22, the clear of the pitch side, can be
    // seen to leave it alone.
    ShakeJolt05(Player());
    ShakeJolt22();
    EXPECT_TRUE(Zero(B()));
    EXPECT_EQ(g_viewParams.viewShakePitch, 0);
    EXPECT_FALSE(Zero(A()));
    // The pitch record was just cleared, so it is filled once more before ShakeJolt01 has to clear
    // both.
    ShakeJolt18(Player());
    ShakeJolt01();
    EXPECT_TRUE(Zero(A()));
    EXPECT_TRUE(Zero(B()));

    // A record applied with magnitude 0 is stored but jolts nothing.
    int starts = Slot(PL_FX_JOLT).starts;
    // The arguments after the object are phase, magnitude, count and step. With magnitude 0 the
    // jolt's share is 0 too, so no jolt starts although the phase 300 is stored.
    ShakeJolt21(Player(), 300, 0, 1, 0xA00);
    EXPECT_EQ(A().phase, 300);
    EXPECT_EQ(Slot(PL_FX_JOLT).starts, starts);
}

TEST_F(ShakeJolt, AnObjectNotViewedOrThePodViewOnlyKicks)
{
    StartStick();
    // Two reasons to leave the view alone are tried: pod 0 with an object that is not viewed, and
    // pod 3 with the player.
    for (int pod : {0, 3}) {
        g_viewState.podViewMode = (uint8_t)pod;
        MOBJ *o = pod ? Player() : Other();  // the pod view on: even the viewed object
        o->yawRate = o->pitchRate = 0;
        g_viewParams.viewShakeHeading = 25;
        g_viewParams.viewShakePitch = 25;
        int starts = Slot(PL_FX_JOLT).starts;
        // One heading and one pitch preset together cover both records, both kicks and both
        // offsets.
        ShakeJolt03(o);
        ShakeJolt19(o);
        EXPECT_EQ(o->yawRate, 128) << pod;
        EXPECT_EQ(o->pitchRate, 128) << pod;
        EXPECT_TRUE(Zero(A())) << pod;
        EXPECT_TRUE(Zero(B())) << pod;
        EXPECT_EQ(Slot(PL_FX_JOLT).starts, starts) << pod;
        // The output offsets are reset all the same.
        EXPECT_EQ(g_viewParams.viewShakeHeading, 0) << pod;
        EXPECT_EQ(g_viewParams.viewShakePitch, 0) << pod;
    }
    EXPECT_FALSE(Logged("- GP"));
    ShakeJolt03(nullptr);  // no object: nothing to kick, nothing viewed
    EXPECT_TRUE(Zero(A()));
}

TEST_F(ShakeJolt, KicksScaleWithTheFrameFactor)
{
    // The factor is 16.16 fixed point, so 65536 is 1.0 and 98304 is 1.5, which turns 128 into 192.
    // At 65535 the product is just under 128 and is cut to 127. The yaw kick is negative and must
    // give -127, so the cut goes toward zero; rounding down would give -128.
    struct Case {
        int32_t factor;
        int16_t large, small;
    } cases[] = {{65536, 128, 32}, {131072, 256, 64}, {32768, 64, 16}, {65535, 127, 31}, {98304, 192, 48}};
    for (const Case &c : cases) {
        FrameFactor16 = c.factor;
        // An object that is not viewed still gets its kicks, and it keeps the shake records and
        // jolts out of this test.
        MOBJ *o = Other();
        o->yawRate = o->pitchRate = 0;
        ShakeJolt06(o);
        ShakeJolt13(o);
        EXPECT_EQ(o->yawRate, -c.large) << c.factor;
        EXPECT_EQ(o->pitchRate, c.small) << c.factor;
    }
}

TEST_F(ShakeJolt, PhasesHalfATurnApartSwingToOppositeSides)
{
    g_renderOptions.headGEffects = 0;
    int sides[2];
    int i = 0;
    // Both presets have magnitude 0x80, step 0xA00 and no kick, and differ in the phase alone,
    // 14400 against 0. The pitch pair further down is matched in the same way with step 0xE00.
    for (void (*preset)(MOBJ *) : {ShakeJolt05, ShakeJolt08}) {
        // Without the clear, the second preset would start from what the first one's shake step
        // left behind.
        ShakeJolt01();
        preset(Player());
        ViewShakeStep();
        sides[i++] = g_viewParams.viewShakeHeading;
    }
    // A product below 0 needs two opposite signs, so it also fails when either side did not swing
    // at all.
    EXPECT_LT(sides[0] * sides[1], 0);
    EXPECT_LE(std::abs(sides[0] + sides[1]), 1);  // the same swing, but for the rounding
    i = 0;
    for (void (*preset)(MOBJ *) : {ShakeJolt15, ShakeJolt12}) {
        ShakeJolt01();
        preset(Player());
        ViewShakeStep();
        sides[i++] = g_viewParams.viewShakePitch;
    }
    EXPECT_LT(sides[0] * sides[1], 0);
    EXPECT_LE(std::abs(sides[0] + sides[1]), 1);  // the same swing, but for the rounding
}

}  // namespace
